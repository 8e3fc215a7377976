# The walk runs through the recorder's mail clients.
target_link_libraries(${name} PRIVATE tallyport_mail)
