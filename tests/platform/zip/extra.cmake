# The hostile archives are written byte by byte with zlib's deflate and CRC.
if(TARGET platform_zip_tests)
    find_package(ZLIB REQUIRED)
    target_link_libraries(platform_zip_tests PRIVATE ZLIB::ZLIB)
endif()
