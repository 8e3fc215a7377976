# The station reads the pictures, sounds and data files laid beside the program by the build;
# QTest drives its keys and mouse.
add_dependencies(${name} tallyport_skin_resources tallyport_resources)
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${name} PRIVATE Qt6::Test)
