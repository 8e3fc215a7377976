# The other copy of the program in the two-process tests.
add_executable(single_instance_peer ${CMAKE_CURRENT_SOURCE_DIR}/support/peer/single_instance_peer.cpp)
set_target_properties(single_instance_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/platform)
target_link_libraries(single_instance_peer PRIVATE tallyport_platform tallyport_warnings)
add_dependencies(single_instance_test single_instance_peer)
set_tests_properties(${TEST_NAME} PROPERTIES TIMEOUT 120)
