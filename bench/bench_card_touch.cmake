# The card touch runs through the real station window (offscreen), so it needs the windows.
target_link_libraries(${name} PRIVATE tallyport_station tallyport_widgets tallyport_platform)
target_compile_definitions(${name} PRIVATE TALLYPORT_BINARY_DIR="${CMAKE_BINARY_DIR}")
