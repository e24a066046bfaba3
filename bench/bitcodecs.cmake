# libjbig's T.85 encoder is the JBIG peer; the band fixtures come from the
# tests.
find_library(JBIG_LIBRARY jbig REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE ${JBIG_LIBRARY})
target_include_directories(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
