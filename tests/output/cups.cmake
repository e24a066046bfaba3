# libcups' raster reader checks the PWG raster streams. Debian's libcups2-dev
# ships no pkg-config file, so the library is found directly.
find_library(CUPS_LIBRARY cups REQUIRED)
find_path(CUPS_INCLUDE_DIR cups/raster.h REQUIRED)
target_include_directories(${TEST_TARGET} PRIVATE ${CUPS_INCLUDE_DIR})
target_link_libraries(${TEST_TARGET} PRIVATE ${CUPS_LIBRARY})
