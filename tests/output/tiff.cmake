# libtiff's PackBits decoder reads the per-line and padded PackBits bands
# back; libjbig (its T.82 decoder and its T.85 encoder) judges the JBIG
# streams.
find_package(TIFF REQUIRED)
find_library(JBIG_LIBRARY jbig REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE TIFF::TIFF ${JBIG_LIBRARY})
