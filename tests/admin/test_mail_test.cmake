# Real mail servers from the mail tests' peers; the STARTTLS and SMTPS cases bind the fixed
# ports 587 and 465 on 127.0.0.1.
target_link_libraries(${name} PRIVATE tallyport_mail_test_support)
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK smtp_fixed_ports)
