# The administrator window opened through the real station window (offscreen) on the large
# data set; QTest clicks the administrator button.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${name} PRIVATE tallyport_bench_station Qt6::Test)
