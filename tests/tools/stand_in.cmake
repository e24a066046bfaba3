# The stand-in's tests run the built program.
add_dependencies(${TEST_TARGET} tvra_driver)
target_compile_definitions(${TEST_TARGET} PRIVATE TVRA_DRIVER_PATH="$<TARGET_FILE:tvra_driver>")
