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
# The program's first start in full screen on a virtual X display without a window manager, at the
# full screens of most computers: the test reads the display's screen (skipped without xvfb-run).
target_link_libraries(test_demo PRIVATE PkgConfig::X11)
find_program(NX2_XVFB_RUN xvfb-run)
if(NX2_XVFB_RUN)
  foreach(screen 1600x900 1920x1080)
    add_test(NAME FullScreenFirstStart.At${screen}
      COMMAND ${NX2_XVFB_RUN} -a -s "-screen 0 ${screen}x24" ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=x11
              SDL_AUDIODRIVER=dummy NX2_REAL_SCREEN=${screen} LC_ALL=C
              $<TARGET_FILE:test_demo> --gtest_filter=FullScreenFirstStart.*)
    set_tests_properties(FullScreenFirstStart.At${screen} PROPERTIES TIMEOUT 240)
  endforeach()
endif()
