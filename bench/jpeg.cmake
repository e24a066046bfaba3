# The JPEG benchmark runs libjpeg-turbo in process at the same tables through
# the tests' libjpeg helpers, and takes the page fixtures of the tests.
find_package(JPEG REQUIRED)
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/output/compress/jpeg/jpeg_judge.cpp)
target_link_libraries(${BENCH_TARGET} PRIVATE JPEG::JPEG)
target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
