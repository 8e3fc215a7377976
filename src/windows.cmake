# The window code of the station, the administration and the output shares one target; the
# executable is the program entry alone.
file(GLOB WINDOWS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/widgets/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/widgets/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/station/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/station/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/admin/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/admin/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/output/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/output/*.h)
list(FILTER WINDOWS_SOURCES EXCLUDE REGEX ".*/src/station/main\\.cpp$")
if(WINDOWS_SOURCES AND TARGET tallyport_platform)
  add_library(tallyport_windows STATIC ${WINDOWS_SOURCES})
  target_include_directories(tallyport_windows PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}/src/widgets ${CMAKE_CURRENT_SOURCE_DIR}/src/station
    ${CMAKE_CURRENT_SOURCE_DIR}/src/admin ${CMAKE_CURRENT_SOURCE_DIR}/src/output)
  target_link_libraries(tallyport_windows
    PUBLIC tallyport_platform Qt6::Widgets Qt6::PrintSupport Qt6::Multimedia PRIVATE tallyport_warnings)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/station/main.cpp)
    add_executable(tallyport src/station/main.cpp)
    target_link_libraries(tallyport PRIVATE tallyport_windows tallyport_warnings)
  endif()
endif()
