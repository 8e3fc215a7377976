# No audio output for this test: the sound server is a socket that does not exist.
set_tests_properties(${TEST_NAME} PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PULSE_SERVER=unix:/nonexistent/tallyport-no-sound/native")
