# The real QVN measures the first-generation demo vessel's engine against the RT40 simulator of this process.
ventrix_add_gtest(app_rt40_e2e_tests LABELS e2e device RESOURCE_LOCK ventrix_user_lock
    SOURCES QVNProcessEnv.h QVNRt6000Env.h QVNRt40EndToEndTest.cpp
    LIBS QVNForms QVNW_DataModule QVNCalculation Corvel QVNSchema ventrix_sim_rt6000 ventrix_sim_rt40 demo_vessel
         SQLite::SQLite3)
target_compile_definitions(app_rt40_e2e_tests PRIVATE
    DEMO_VESSEL_DATA="${CMAKE_SOURCE_DIR}/tools/demo_vessel/demo-vessel.json"
    DEMO_SCENARIO="${CMAKE_SOURCE_DIR}/tests/sim/rt6000/scenarios/demo.json"
    DEMO_RT40_VESSEL_DATA="${CMAKE_SOURCE_DIR}/tools/demo_vessel/demo-vessel-rt40.json"
    DEMO_RT40_SCENARIO="${CMAKE_SOURCE_DIR}/tests/sim/rt40/scenarios/demo.json")
add_dependencies(app_rt40_e2e_tests QVN QVNDLog_RT40 QVNHelp)
