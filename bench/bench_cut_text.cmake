# Cuts texts on a page canvas (QPainter on an image) with the page font of the printed lists.
target_link_libraries(${name} PRIVATE tallyport_output tallyport_platform)
