# The stand-in's tests run the built program.
add_dependencies(${TEST_TARGET} tvra_driver)
target_compile_definitions(${TEST_TARGET} PRIVATE TVRA_DRIVER_PATH="$<TARGET_FILE:tvra_driver>")
# Its documents are judged by the outside readers the document tests use.
find_package(JPEG REQUIRED)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/output/documents/document_judges.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE JPEG::JPEG)
