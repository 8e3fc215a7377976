# Builds and draws the printed pages offscreen and prints them into PDF files.
target_link_libraries(${name} PRIVATE tallyport_output)
