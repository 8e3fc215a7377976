# A private CUPS server (cupsd, lpadmin from cups-daemon and cups-client; gziptoany from
# cups-core-drivers) started by the test itself; pdftoppm and pdfinfo read what it printed.
set_tests_properties(${TEST_NAME} PROPERTIES RUN_SERIAL FALSE TIMEOUT 180)
if(TARGET tallyport_skin_resources)
  add_dependencies(${name} tallyport_skin_resources)
endif()
