# The whole-page benchmark draws the tests' mixed-content page and runs the
# driver stand-in as a process of its own.
target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(${BENCH_TARGET} tvra_driver)
target_compile_definitions(${BENCH_TARGET} PRIVATE TVRA_DRIVER_PATH="$<TARGET_FILE:tvra_driver>")
