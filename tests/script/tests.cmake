# The data-only reader of saved files, replayed over its corpus.
nx2_fuzz_target(luadata CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/script/fuzz/corpus/luadata
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/script/fuzz/LuaDataFuzz.cc)

# The class look-up's notes of missing fields must not allocate once warm: counted as the render
# tests count a steady frame's allocations.
target_sources(test_script PRIVATE ${PROJECT_SOURCE_DIR}/tests/render/AllocationCounter.cpp)
