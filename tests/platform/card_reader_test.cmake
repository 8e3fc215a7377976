# Where the PC/SC test peer cannot make namespaces, pcscd runs in the machine's own and this
# library keeps vpcd's listener on loopback. Built without the sanitizers: it is preloaded
# into pcscd, which has none.
add_library(tallyport_loopback_bind SHARED ${CMAKE_CURRENT_SOURCE_DIR}/support/peer/loopback_bind.cpp)
set_target_properties(tallyport_loopback_bind PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/platform)
target_compile_options(tallyport_loopback_bind PRIVATE -Wall -Wextra -Wpedantic)
target_link_libraries(tallyport_loopback_bind PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(card_reader_test tallyport_loopback_bind)
# Without namespaces the peer's pcscd takes the machine's /run/pcscd: one such peer at a time.
set_tests_properties(${TEST_NAME} PROPERTIES TIMEOUT 120 RESOURCE_LOCK pcscd)
