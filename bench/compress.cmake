# The compression benchmark compares the band coders with zlib and LZ4 on the
# same bands; each is left out when its development package is missing.
bench_use_zlib(${BENCH_TARGET})
bench_use_pkg_config(${BENCH_TARGET} liblz4 TVRA_BENCH_LZ4)
# The band fixtures of the compression tests.
target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
