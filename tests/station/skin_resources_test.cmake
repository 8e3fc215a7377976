# The pictures, sounds and data files this test reads are laid beside the program by the build.
add_dependencies(skin_resources_test tallyport_skin_resources tallyport_resources)
