# The stamp-record page's search, sort and delete (tallyport_admin), the CSV export
# (tallyport_output), and SQLite (libsqlite3-dev) answering the same questions side by side.
find_package(SQLite3 REQUIRED)
target_link_libraries(${name} PRIVATE tallyport_admin tallyport_output SQLite::SQLite3)
