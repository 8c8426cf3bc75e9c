# The real QVN measures the demo vessel with a shaft-power driver configured, against the RT6000 and QXV
# simulators of this process (included from this folder's CMakeLists.txt).
ventrix_add_gtest(app_shaft_e2e_tests LABELS e2e device RESOURCE_LOCK ventrix_user_lock
    SOURCES QVNProcessEnv.h QVNRt6000Env.h QVNShaftQxvEndToEndTest.cpp
    LIBS QVNForms QVNW_DataModule QVNCalculation Corvel QVNSchema ventrix_sim_rt6000 ventrix_sim_qxv demo_vessel
         SQLite::SQLite3)
target_compile_definitions(app_shaft_e2e_tests PRIVATE
    DEMO_VESSEL_DATA="${CMAKE_SOURCE_DIR}/tools/demo_vessel/demo-vessel.json"
    DEMO_SCENARIO="${CMAKE_SOURCE_DIR}/tests/sim/rt6000/scenarios/demo.json")
add_dependencies(app_shaft_e2e_tests QVN QVNDLog_RT6000 QVNShaft_QXV QVNHelp)
