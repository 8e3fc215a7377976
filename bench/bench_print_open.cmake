# The station, the administrator window and the print dialog offscreen on the large data set;
# QTest clicks the print button and the output-type box's OK.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${name} PRIVATE tallyport_bench_station Qt6::Test)
