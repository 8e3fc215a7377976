# The program whose saves the crash test kills.
add_executable(crash_saver ${CMAKE_CURRENT_SOURCE_DIR}/support/peer/crash_saver.cpp)
set_target_properties(crash_saver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/records)
target_link_libraries(crash_saver PRIVATE tallyport_records tallyport_warnings)
add_dependencies(crash_save_test crash_saver)
