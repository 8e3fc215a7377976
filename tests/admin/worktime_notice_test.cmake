# Real SMTP peers (aiosmtpd and the fault server) from the mail tests' support.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${name} PRIVATE Qt6::Test tallyport_mail_test_support)
set_tests_properties(${TEST_NAME} PROPERTIES TIMEOUT 180)
