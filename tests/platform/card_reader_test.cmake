# The PC/SC peer runs pcscd in namespaces of its own (no fixed port, no shared socket), so
# nothing needs to be locked against other tests.
set_tests_properties(${TEST_NAME} PROPERTIES TIMEOUT 120)
