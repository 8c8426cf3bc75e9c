# Second processes for the table-engine tests, each a small program beside the test program.

# db_table_tool: writes to a table file while the test's cursors are open.
add_executable(db_table_tool ${CMAKE_CURRENT_LIST_DIR}/tool/TableTool.cpp)
target_link_libraries(db_table_tool PRIVATE QVNPlatform)

# CrashWriter: posts rows until the crash-safety test kills it.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tools/CrashWriter.cpp)
    add_executable(db_crash_writer ${CMAKE_CURRENT_LIST_DIR}/tools/CrashWriter.cpp)
    target_link_libraries(db_crash_writer PRIVATE QVNPlatform)
endif()

if(TARGET platform_db_tests)
    # The repair tests damage and lock table files through SQLite directly.
    target_link_libraries(platform_db_tests PRIVATE SQLite::SQLite3)
    add_dependencies(platform_db_tests db_table_tool)
    target_compile_definitions(platform_db_tests PRIVATE VENTRIX_TABLE_TOOL="$<TARGET_FILE:db_table_tool>")
    if(TARGET db_crash_writer)
        add_dependencies(platform_db_tests db_crash_writer)
        target_compile_definitions(platform_db_tests PRIVATE DB_CRASH_WRITER="$<TARGET_FILE:db_crash_writer>")
    endif()
endif()

# RepairTool: verifies, rebuilds or opens a table in a process of its own, where the test bounds the time
# or sends a termination signal.
add_executable(db_repair_tool ${CMAKE_CURRENT_LIST_DIR}/tools/RepairTool.cpp)
target_link_libraries(db_repair_tool PRIVATE QVNPlatform)
if(TARGET platform_db_tests)
    add_dependencies(platform_db_tests db_repair_tool)
    target_compile_definitions(platform_db_tests PRIVATE DB_REPAIR_TOOL="$<TARGET_FILE:db_repair_tool>")
endif()
