# The reference images of the chart renderer live beside the tests; VENTRIX_UPDATE_GOLDEN=1 rewrites them.
if(TARGET platform_chart_tests)
    target_compile_definitions(platform_chart_tests PRIVATE CHART_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
endif()
