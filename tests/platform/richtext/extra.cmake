# The rich-text reader's tool: reads one text in a process of its own, so a test can bound its time.
add_executable(rtf_read_tool ${CMAKE_CURRENT_LIST_DIR}/tool/RtfReadTool.cpp)
target_link_libraries(rtf_read_tool PRIVATE QVNPlatform Qt6::Gui)
set_target_properties(rtf_read_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/richtext_tools)
if(TARGET platform_richtext_tests)
    add_dependencies(platform_richtext_tests rtf_read_tool)
    target_compile_definitions(platform_richtext_tests PRIVATE RTF_READ_TOOL="$<TARGET_FILE:rtf_read_tool>")
endif()

# A coverage-guided fuzz target for the reader, built only on request and only with clang:
#   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVENTRIX_FUZZ=ON
#   cmake --build build-fuzz --target rtf_reader_fuzz && build-fuzz/bin/rtf_reader_fuzz -max_total_time=60
option(VENTRIX_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(VENTRIX_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VENTRIX_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
    endif()
    file(GLOB _richtext_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/richtext/*.cpp)
    list(FILTER _richtext_sources EXCLUDE REGEX "ToolBar\\.cpp$")
    add_executable(rtf_reader_fuzz EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/fuzz/RtfReaderFuzz.cpp
                                                    ${_richtext_sources})
    target_include_directories(rtf_reader_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(rtf_reader_fuzz PRIVATE Qt6::Gui)
    target_compile_options(rtf_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(rtf_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
