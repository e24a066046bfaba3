# The compression benchmark compares the band coders with zlib and LZ4 on the
# same bands; each is left out when its development package is missing.
find_package(ZLIB QUIET)
if(ZLIB_FOUND)
  target_link_libraries(${BENCH_TARGET} PRIVATE ZLIB::ZLIB)
  target_compile_definitions(${BENCH_TARGET} PRIVATE TVRA_BENCH_ZLIB=1)
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LZ4 QUIET IMPORTED_TARGET liblz4)
  if(LZ4_FOUND)
    target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::LZ4)
    target_compile_definitions(${BENCH_TARGET} PRIVATE TVRA_BENCH_LZ4=1)
  endif()
endif()
# The band fixtures of the compression tests.
target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
