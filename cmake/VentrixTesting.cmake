include(GoogleTest)

# ventrix_add_gtest(<name> LABELS <label>... SOURCES <file>... [LIBS <lib>...] [RESOURCE_LOCK <name>])
# One GoogleTest program; every test case becomes its own CTest test so ctest -j spreads them.
# RESOURCE_LOCK: its test cases never run at the same time as other tests that name the same resource.
# The shared main (tests/support) runs Qt on the offscreen platform.
function(ventrix_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "LABELS;SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(_extra)
    if(ARG_RESOURCE_LOCK)
        set(_extra RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ventrix_test_support ${ARG_LIBS})
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${_extra})
endfunction()
