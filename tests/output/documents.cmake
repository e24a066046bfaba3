# The document tests make their JPEG images with libjpeg and judge the
# documents with qpdf, poppler and mupdf (run as programs).
find_library(JPEG_TURBO_LIBRARY jpeg REQUIRED)
find_path(JPEG_TURBO_INCLUDE_DIR jpeglib.h REQUIRED)
target_include_directories(${TEST_TARGET} PRIVATE ${JPEG_TURBO_INCLUDE_DIR})
target_link_libraries(${TEST_TARGET} PRIVATE ${JPEG_TURBO_LIBRARY})
