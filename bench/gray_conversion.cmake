# LittleCMS 2 is the comparison: the same 27-node table through its optimised 8-bit path.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 IMPORTED_TARGET lcms2)
if(LCMS2_FOUND)
  target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::LCMS2)
  target_compile_definitions(${BENCH_TARGET} PRIVATE TVRA_BENCH_WITH_LCMS=1)
  target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/colour)
endif()
