# The restore routine of the backup page.
target_link_libraries(${name} PRIVATE tallyport_admin)
