# The data-only reader of saved files, replayed over its corpus.
nx2_fuzz_target(luadata CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/script/fuzz/corpus/luadata
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/script/fuzz/LuaDataFuzz.cc)
