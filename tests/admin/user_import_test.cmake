add_dependencies(${name} tallyport_skin_resources tallyport_resources)
