# The STARTTLS and SMTPS cases bind the fixed ports 587 and 465 on 127.0.0.1.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK smtp_fixed_ports)
