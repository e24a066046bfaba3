# LittleCMS 2 judges the gray conversion and the adjusted tables independently.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::LCMS2)
