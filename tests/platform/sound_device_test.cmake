# Starts a PulseAudio server of its own; give it room when the machine is busy.
set_tests_properties(${TEST_NAME} PROPERTIES TIMEOUT 120)
