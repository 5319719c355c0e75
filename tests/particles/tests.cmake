# The allocation counter of tests/render replaces operator new in this program too.
target_sources(test_particles PRIVATE ${PROJECT_SOURCE_DIR}/tests/render/AllocationCounter.cpp)

nx2_fuzz_target(particle_file
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/particle_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/ParticleFileFuzz.cc)
