# Starts the built program itself, twice.
add_dependencies(${name} tallyport tallyport_skin_resources tallyport_resources)
