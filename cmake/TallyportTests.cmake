# How tests are registered. Every test folder (tests/<folder>/CMakeLists.txt) lists its tests,
# one call each:
#
#   tallyport_add_test(NAME station_test LIBS tallyport_station NEEDS gui qtest resources)
#
# builds tests/<folder>/station_test.cpp into build/tests/<folder>/station_test, links it with
# LIBS, GoogleTest, the shared test main and the folder's support library (when the folder
# made one with tallyport_add_test_support), and registers it with CTest as
# "<folder>.station_test". Arguments:
#
#   NAME      the test; its source is <NAME>.cpp unless SOURCES names others
#   SOURCES   the test's own source files
#   LIBS      the layers (and other libraries) it tests
#   NEEDS     what it needs around it, from this list:
#               gui               a QApplication (fonts, windows, audio) instead of a
#                                 QCoreApplication; offscreen under CTest
#               qtest             Qt's QTest (keys, mouse clicks on widgets)
#               resources         the pictures, sounds and data files the build lays beside
#                                 the program (build/bin/img, sound, data)
#               program           the built program itself (with its resources)
#               smtp-fixed-ports  binds 465 and 587 on 127.0.0.1: one such test at a time
#               pcscd             a PC/SC daemon that may take the machine's /run/pcscd:
#                                 one such test at a time
#               no-sound          no audio output at all (the sound server is a socket that
#                                 does not exist)
#   DEPENDS   further targets built before the test (a peer program of tests/<folder>/support)
#   TIMEOUT   seconds before CTest stops it (default 300)
#   ENVIRONMENT  further VAR=value settings for its run
#
# Every test runs with QT_QPA_PLATFORM=offscreen and TALLYPORT_SOURCE_DIR set, and is compiled
# with TALLYPORT_SOURCE_DIR and TALLYPORT_BINARY_DIR defined. tests/common (the seam guards) is
# on its include path. Tests and support libraries are built with the sanitizer of the build
# (tallyport_sanitizers). Under -DTALLYPORT_TSAN=ON every test fails on any report, with the
# Qt-internal reports listed in the one suppression file tests/tsan.supp ignored; under
# -DTALLYPORT_SANITIZE=ON the leaks Qt makes by itself are listed in tests/lsan.supp.

find_package(Qt6 REQUIRED COMPONENTS Test)

set(TALLYPORT_TSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/tsan.supp)
set(TALLYPORT_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/lsan.supp)

# The support library of the calling test folder: tests/<folder>/support/*.cpp (shared
# fixtures and peers), linked into every test of the folder.
function(tallyport_add_test_support)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "LIBS")
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  if(NOT sources)
    message(FATAL_ERROR "tallyport_add_test_support: ${CMAKE_CURRENT_SOURCE_DIR}/support holds no sources")
  endif()
  set(target tallyport_${folder}_test_support)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support
                             ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} GTest::gtest Qt6::Core tallyport_sanitizers
                        PRIVATE tallyport_warnings)
  target_compile_definitions(${target} PUBLIC
    TALLYPORT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALLYPORT_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

function(tallyport_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "NAME;TIMEOUT" "SOURCES;LIBS;NEEDS;DEPENDS;ENVIRONMENT")
  if(NOT ARG_NAME)
    message(FATAL_ERROR "tallyport_add_test: NAME is missing")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tallyport_add_test(${ARG_NAME}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(name ${ARG_NAME})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(test ${folder}.${name})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${name}.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()

  set(main tallyport_test_main)
  set(libs ${ARG_LIBS})
  set(deps ${ARG_DEPENDS})
  set(env QT_QPA_PLATFORM=offscreen TALLYPORT_SOURCE_DIR=${CMAKE_SOURCE_DIR})
  set(locks "")
  foreach(need ${ARG_NEEDS})
    if(need STREQUAL "gui")
      set(main tallyport_test_main_gui)
    elseif(need STREQUAL "qtest")
      list(APPEND libs Qt6::Test)
    elseif(need STREQUAL "resources")
      list(APPEND deps tallyport_skin_resources tallyport_resources)
    elseif(need STREQUAL "program")
      list(APPEND deps tallyport tallyport_skin_resources tallyport_resources)
    elseif(need STREQUAL "smtp-fixed-ports")
      list(APPEND locks smtp_fixed_ports)
    elseif(need STREQUAL "pcscd")
      list(APPEND locks pcscd)
    elseif(need STREQUAL "no-sound")
      list(APPEND env PULSE_SERVER=unix:/nonexistent/tallyport-no-sound/native)
    else()
      message(FATAL_ERROR "tallyport_add_test(${name}): unknown NEEDS ${need}")
    endif()
  endforeach()
  list(APPEND env ${ARG_ENVIRONMENT})
  if(TALLYPORT_TSAN)
    list(APPEND env "TSAN_OPTIONS=die_after_fork=0 suppressions=${TALLYPORT_TSAN_SUPPRESSIONS}")
  endif()
  if(TALLYPORT_SANITIZE)
    list(APPEND env "LSAN_OPTIONS=suppressions=${TALLYPORT_LSAN_SUPPRESSIONS} print_suppressions=0")
  endif()

  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${folder})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  if(TARGET tallyport_${folder}_test_support)
    list(APPEND libs tallyport_${folder}_test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gmock ${main} tallyport_sanitizers
                        tallyport_warnings)
  target_compile_definitions(${name} PRIVATE
    TALLYPORT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TALLYPORT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(deps)
    list(REMOVE_DUPLICATES deps)
    add_dependencies(${name} ${deps})
  endif()

  add_test(NAME ${test} COMMAND ${name})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
  if(locks)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()
