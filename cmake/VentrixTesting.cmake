include(GoogleTest)

# ventrix_add_gtest(<name> LABELS <label>... SOURCES <file>... [LIBS <lib>...] [RESOURCE_LOCK <name>]
#                   [TEST_PREFIX <prefix>])
# One GoogleTest program; every test case becomes its own CTest test so ctest -j spreads them.
# RESOURCE_LOCK: its test cases never run at the same time as other tests that name the same resource.
# TEST_PREFIX: put in front of every test name, so one ctest -R picks a whole area.
# The shared main (tests/support) runs Qt on the offscreen platform.
function(ventrix_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK;TEST_PREFIX" "LABELS;SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(_extra)
    if(ARG_RESOURCE_LOCK)
        set(_extra RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    set(_prefix)
    if(ARG_TEST_PREFIX)
        set(_prefix TEST_PREFIX ${ARG_TEST_PREFIX})
    endif()
    # The discovery writes a property's list as separate words, which would break every property after it, so
    # the tests get the first label there and all of them from a script that CTest reads after the
    # discovered tests (the discovery leaves their names in <name>_TESTS).
    list(GET ARG_LABELS 0 _first_label)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ventrix_test_support ${ARG_LIBS})
    # The tests are listed when ctest starts, not while the build links: a program that starts slowly on a
    # busy machine cannot fail the build, and the generous bound only catches a program that hangs.
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 ${_prefix}
        PROPERTIES LABELS ${_first_label} TIMEOUT ${ARG_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${_extra})
    list(LENGTH ARG_LABELS _label_count)
    if(_label_count GREATER 1)
        set(_labels_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
        file(WRITE "${_labels_script}"
            "foreach(_test IN LISTS ${name}_TESTS)\n"
            "    set_tests_properties(\"\${_test}\" PROPERTIES LABELS \"${ARG_LABELS}\")\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_labels_script}")
    endif()
endfunction()
