# The window tests push real SDL events into SDL's queue to drive the layer from outside.
target_link_libraries(test_window PRIVATE PkgConfig::SDL2)
# The game window on a real (virtual) X display of the size of the smallest screens, without a
# window manager: it lies on the screen whatever size the game asks for (skipped without xvfb-run).
find_program(NX2_XVFB_RUN xvfb-run)
if(NX2_XVFB_RUN)
  foreach(screen 1024x768 1366x768)
    add_test(NAME DesktopWindow.At${screen}
      COMMAND ${NX2_XVFB_RUN} -a -s "-screen 0 ${screen}x24" ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=x11
              SDL_AUDIODRIVER=dummy NX2_REAL_SCREEN=${screen} LC_ALL=C
              LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp
              $<TARGET_FILE:test_window> --gtest_filter=DesktopWindow.*)
    set_tests_properties(DesktopWindow.At${screen} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
