# The colour test decodes its clip itself, as the oracle of the conversion.
target_link_libraries(test_media PRIVATE PkgConfig::THEORA PkgConfig::OGG)

nx2_fuzz_target(video_open
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/video_open
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/VideoOpenFuzz.cc)

# The program itself on a data folder whose sounds are described with NaN volumes and pans.
add_test(NAME media.SoundsWithNaNVolumesStartAndPlay
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:restaurant> -DDATA=${PROJECT_BINARY_DIR}/data
          -P ${CMAKE_CURRENT_LIST_DIR}/NaNVolumeRun.cmake)
set_tests_properties(media.SoundsWithNaNVolumesStartAndPlay PROPERTIES TIMEOUT 360 ENVIRONMENT "${NX2_TEST_ENV}")
