# The allocation counter of tests/render replaces operator new in this program too.
target_sources(test_audio PRIVATE ${PROJECT_SOURCE_DIR}/tests/render/AllocationCounter.cpp)

nx2_fuzz_target(sound_decode
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/sound_decode
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/SoundDecodeFuzz.cc)
