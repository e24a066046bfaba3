# Jobs of the driver stand-in are read back by the printer-language readers.
add_dependencies(${TEST_TARGET} tvra_driver)
target_compile_definitions(${TEST_TARGET} PRIVATE TVRA_DRIVER_PATH="$<TARGET_FILE:tvra_driver>")
