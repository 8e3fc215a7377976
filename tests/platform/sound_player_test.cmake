# No audio output for this test: the sound server is a socket that does not exist.
set_property(TEST ${TEST_NAME} APPEND PROPERTY ENVIRONMENT
  "PULSE_SERVER=unix:/nonexistent/tallyport-no-sound/native")
