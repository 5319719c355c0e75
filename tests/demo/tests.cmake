# The end-to-end runs move the desktop's pointer itself (what a hover reads every frame) through SDL.
target_link_libraries(test_demo PRIVATE PkgConfig::SDL2)
# The interruption runs start the program itself as a child process and kill it.
add_dependencies(test_demo restaurant)
# The whole game's road, first start to the finale, is one long test: it runs here with room for a
# loaded machine, and its discovered copy (named DISABLED_ so the discovered list holds it without
# running it) stays out of the per-test limit.
add_test(NAME GameRoadRun.TheWholeRoad
  COMMAND test_demo --gtest_filter=GameRoadRun.* --gtest_also_run_disabled_tests)
set_tests_properties(GameRoadRun.TheWholeRoad PROPERTIES ENVIRONMENT "${NX2_TEST_ENV}" TIMEOUT 1500)
