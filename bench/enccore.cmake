# The EncCore benchmark sets the coder beside zlib and CharLS (JPEG-LS,
# lossless) on the same bands; each is left out when its package is missing.
bench_use_zlib(${BENCH_TARGET})
bench_use_pkg_config(${BENCH_TARGET} charls TVRA_BENCH_CHARLS)
target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
