# The peers of the platform and mail tests: pcscd with the virtual card, aiosmtpd.
target_link_libraries(${name} PRIVATE tallyport_platform_test_support tallyport_mail_test_support)
add_dependencies(${name} tallyport_skin_resources tallyport_resources tallyport_loopback_bind)
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${name} PRIVATE Qt6::Test)
# Without namespaces the peer's pcscd takes the machine's /run/pcscd: one such peer at a time.
set_tests_properties(${TEST_NAME} PROPERTIES TIMEOUT 180 RESOURCE_LOCK pcscd)
