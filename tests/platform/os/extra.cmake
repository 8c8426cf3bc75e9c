# Helpers for the os tests: a program that holds the single-instance lock from a second process.
# They are built beside the tests, never into the program folder.
set(_os_helper_dir ${CMAKE_CURRENT_BINARY_DIR}/os_helpers)

add_executable(os_lock_holder ${CMAKE_CURRENT_SOURCE_DIR}/os/helpers/LockHolder.cpp)
target_link_libraries(os_lock_holder PRIVATE QVNPlatform)
set_target_properties(os_lock_holder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_os_helper_dir})

add_dependencies(platform_os_tests os_lock_holder)
target_compile_definitions(platform_os_tests PRIVATE OS_LOCK_HOLDER="$<TARGET_FILE:os_lock_holder>")
