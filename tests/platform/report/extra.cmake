# The reference images of the report designer's canvas live beside the tests; VENTRIX_UPDATE_GOLDEN=1
# rewrites them.
if(TARGET platform_report_tests)
    target_compile_definitions(platform_report_tests PRIVATE REPORT_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
endif()
