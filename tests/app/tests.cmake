# The program itself, started headless in the built data folder (with the generated content): it
# runs frames until its demo script calls exitApp, shuts down and exits with 0. Its user folders
# lie in the build tree.
set(app_home ${PROJECT_BINARY_DIR}/tests/app-home)
file(MAKE_DIRECTORY ${app_home})
add_test(NAME app.RunsFramesUntilTheScriptExits COMMAND restaurant WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/data)
set_tests_properties(app.RunsFramesUntilTheScriptExits PROPERTIES TIMEOUT 120 ENVIRONMENT
  "${NX2_TEST_ENV};NX2_DEMO_FRAMES=30;HOME=${app_home};XDG_DATA_HOME=${app_home}/data;XDG_CONFIG_HOME=${app_home}/config;XDG_CACHE_HOME=${app_home}/cache;XDG_RUNTIME_DIR=${app_home}/run")

foreach(case nodata syntax nocore)
  add_test(NAME app.AFailedStartExitsWithAMessage.${case}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:restaurant> -DCASE=${case} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${CMAKE_CURRENT_LIST_DIR}/FailedStart.cmake)
  set_tests_properties(app.AFailedStartExitsWithAMessage.${case} PROPERTIES TIMEOUT 120 ENVIRONMENT
    "${NX2_TEST_ENV};HOME=${app_home};XDG_DATA_HOME=${app_home}/data;XDG_CONFIG_HOME=${app_home}/config;XDG_CACHE_HOME=${app_home}/cache;XDG_RUNTIME_DIR=${app_home}/run")
endforeach()

# The saved files read end to end by the program's own readers, replayed over their corpora.
set(app_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz)
nx2_fuzz_target(players CORPUS ${app_fuzz}/corpus/players SOURCES ${app_fuzz}/PlayersFuzz.cc)
nx2_fuzz_target(registry CORPUS ${app_fuzz}/corpus/registry SOURCES ${app_fuzz}/RegistryFuzz.cc)
