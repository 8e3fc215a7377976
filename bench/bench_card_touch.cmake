# The card touch runs through the real station window (offscreen), so it needs the windows.
target_link_libraries(${name} PRIVATE tallyport_bench_station)
