# LittleCMS 2 is the comparison, linked as for the colour benchmark.
include(${CMAKE_CURRENT_SOURCE_DIR}/colour.cmake)
