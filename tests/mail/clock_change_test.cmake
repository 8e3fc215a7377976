# Runs in a time zone whose clocks change: a spring hour is skipped, an autumn hour repeats.
set_property(TEST ${TEST_NAME} APPEND PROPERTY ENVIRONMENT "TZ=Europe/Berlin")
