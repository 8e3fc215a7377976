# The dialog.s buttons load their pictures from the skin laid beside the program.
if(TARGET tallyport_skin_resources)
  add_dependencies(${name} tallyport_skin_resources)
endif()
set_property(TEST ${TEST_NAME} APPEND PROPERTY ENVIRONMENT "CUPS_SERVER=127.0.0.1:9")
