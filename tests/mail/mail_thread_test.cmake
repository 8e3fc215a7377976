# Under ThreadSanitizer: fail on any report; Qt's own internal copies are ignored (see the file).
if(TALLYPORT_TSAN)
  set_property(TEST ${TEST_NAME} APPEND PROPERTY ENVIRONMENT
    "TSAN_OPTIONS=die_after_fork=0 suppressions=${CMAKE_CURRENT_SOURCE_DIR}/support/RecorderMailFixture.tsan")
endif()
