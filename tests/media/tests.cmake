# The colour test decodes its clip itself, as the oracle of the conversion.
target_link_libraries(test_media PRIVATE PkgConfig::THEORA PkgConfig::OGG)

nx2_fuzz_target(video_open
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/video_open
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/VideoOpenFuzz.cc)
