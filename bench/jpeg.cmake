# The JPEG benchmark runs libjpeg-turbo in process at the same tables, and
# takes the page fixtures of the tests.
find_package(JPEG REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE JPEG::JPEG)
target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
