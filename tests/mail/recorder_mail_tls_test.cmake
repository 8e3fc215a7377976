# The STARTTLS and SMTPS cases bind the fixed ports 587 and 465 on 127.0.0.1.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK smtp_fixed_ports)

# Under ThreadSanitizer: fail on any report; Qt's own internal copies are ignored (see the file).
if(TALLYPORT_TSAN)
  set_property(TEST ${TEST_NAME} APPEND PROPERTY ENVIRONMENT
    "TSAN_OPTIONS=die_after_fork=0 suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/RecorderMailFixture.tsan")
endif()
