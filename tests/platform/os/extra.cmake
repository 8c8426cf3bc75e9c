# Helpers for the os tests, built beside the tests and never into the program folder:
# a program that holds the single-instance lock from a second process, and fixture plug-ins.
set(_os_helper_dir ${CMAKE_CURRENT_BINARY_DIR}/os_helpers)

add_executable(os_lock_holder ${CMAKE_CURRENT_SOURCE_DIR}/os/helpers/LockHolder.cpp)
target_link_libraries(os_lock_holder PRIVATE QVNPlatform)
set_target_properties(os_lock_holder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_os_helper_dir})
# A program's block with every value given, so the version tests also cover explicit arguments.
ventrix_version_block(os_lock_holder
    COMPANY_NAME "Vesk Marine" FILE_DESCRIPTION "Lock holder" FILE_VERSION "6.0.1.2" INTERNAL_NAME "LockHolder"
    LEGAL_COPYRIGHT "(c) 2026" LEGAL_TRADEMARKS "Ventrix(TM)" ORIGINAL_FILENAME "holder.exe"
    PRODUCT_NAME "Ventrix Tests" COMMENTS "two\nlines")

# Named like a real plug-in file, under a target name of its own, so it cannot clash with the plug-in.
add_library(os_fixture_library MODULE ${CMAKE_CURRENT_SOURCE_DIR}/os/fixtures/FixtureLibrary.cpp)
set_target_properties(os_fixture_library PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME "QVNDLog_RT40" LIBRARY_OUTPUT_DIRECTORY ${_os_helper_dir})
ventrix_version_block(os_fixture_library
    FILE_DESCRIPTION "Datalogger RT40 test fixture"
    COMMENTS "Quotes \" and backslash \\ and $<not a genex> and ü stay as written")

add_library(os_unresolved_library MODULE ${CMAKE_CURRENT_SOURCE_DIR}/os/fixtures/UnresolvedLibrary.cpp)
set_target_properties(os_unresolved_library PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME "QVNBroken" LIBRARY_OUTPUT_DIRECTORY ${_os_helper_dir})

add_dependencies(platform_os_tests os_lock_holder os_fixture_library os_unresolved_library)
target_compile_definitions(platform_os_tests PRIVATE
    OS_LOCK_HOLDER="$<TARGET_FILE:os_lock_holder>"
    OS_FIXTURE_LIBRARY="$<TARGET_FILE:os_fixture_library>"
    OS_UNRESOLVED_LIBRARY="$<TARGET_FILE:os_unresolved_library>"
    OS_PROJECT_VERSION="${CMAKE_PROJECT_VERSION}")
