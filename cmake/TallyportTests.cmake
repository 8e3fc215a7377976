# Every tests/<subsystem>/*_test.cpp becomes one GoogleTest executable and one CTest test,
# linked with the subsystem's library and with tests/<subsystem>/support/*.cpp (shared
# fixtures). A file tests/<subsystem>/<name>.cmake, when present, is included after the
# test is defined, to set properties of that test (resource locks, time-outs, environment).
#
# Under -DTALLYPORT_TSAN=ON every test runs with the one suppression file tests/tsan.supp (Qt's
# own internal copies) and fails on any other report.
set(TALLYPORT_TSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/tsan.supp)
function(tallyport_add_subsystem_tests subsystem)
  set(libs ${ARGN})
  # Window tests set TALLYPORT_TEST_MAIN to tallyport_test_main_gui before calling.
  if(NOT TALLYPORT_TEST_MAIN)
    set(TALLYPORT_TEST_MAIN tallyport_test_main)
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  set(support_target "")
  if(support_sources)
    set(support_target tallyport_${subsystem}_test_support)
    add_library(${support_target} STATIC ${support_sources})
    target_include_directories(${support_target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support
                               ${CMAKE_SOURCE_DIR}/tests/common)
    target_link_libraries(${support_target} PUBLIC ${libs} GTest::gtest Qt6::Core tallyport_sanitizers
                          PRIVATE tallyport_warnings)
    target_compile_definitions(${support_target} PUBLIC
      TALLYPORT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALLYPORT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${subsystem})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
    target_link_libraries(${name} PRIVATE ${libs} ${support_target} GTest::gtest GTest::gmock
                          ${TALLYPORT_TEST_MAIN} tallyport_sanitizers tallyport_warnings)
    target_compile_definitions(${name} PRIVATE
      TALLYPORT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALLYPORT_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${subsystem}.${name} COMMAND ${name})
    set_tests_properties(${subsystem}.${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALLYPORT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 300)
    if(TALLYPORT_TSAN)
      set_property(TEST ${subsystem}.${name} APPEND PROPERTY ENVIRONMENT
        "TSAN_OPTIONS=die_after_fork=0 suppressions=${TALLYPORT_TSAN_SUPPRESSIONS}")
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cmake)
      set(TEST_NAME ${subsystem}.${name})
      include(${CMAKE_CURRENT_SOURCE_DIR}/${name}.cmake)
    endif()
  endforeach()
endfunction()
