# The real-window smoke test: a visible window on a virtual X display (skipped without xvfb-run).
find_program(NX2_XVFB_RUN xvfb-run)
if(NX2_XVFB_RUN)
  add_test(NAME gpu_real_window_smoke
    COMMAND ${NX2_XVFB_RUN} -a ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=x11 NX2_REAL_WINDOW=1 LC_ALL=C
            $<TARGET_FILE:test_gpu> --gtest_filter=GpuRealWindow.*)
  set_tests_properties(gpu_real_window_smoke PROPERTIES TIMEOUT 120)
endif()
