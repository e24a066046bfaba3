# libjpeg (libjpeg-turbo) decodes the JPEG images and codes the reference
# images at the same tables.
find_package(JPEG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE JPEG::JPEG)
