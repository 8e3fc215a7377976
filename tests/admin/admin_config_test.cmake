# The window runs inside the real station, which reads the pictures and data files laid beside
# the program by the build; QTest drives the mouse and keys.
add_dependencies(${name} tallyport_skin_resources tallyport_resources)
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${name} PRIVATE Qt6::Test)
