# The import routine lives with the administrator window.
target_link_libraries(${name} PRIVATE tallyport_admin)
