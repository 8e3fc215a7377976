# No print server: the pages go to PDF files.
set_property(TEST ${TEST_NAME} APPEND PROPERTY ENVIRONMENT "CUPS_SERVER=127.0.0.1:9")
