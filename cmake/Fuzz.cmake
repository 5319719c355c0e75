# Fuzz targets. Under clang with libFuzzer each target is a real fuzzer; otherwise the same
# entry point (LLVMFuzzerTestOneInput) is linked with a replay main. Either way a ctest case
# runs the target once over its small checked-in corpus, so the corpus never regresses.
include(CheckCXXSourceCompiles)

set(NX2_HAVE_LIBFUZZER OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
]] NX2_LIBFUZZER_WORKS)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NX2_LIBFUZZER_WORKS)
    set(NX2_HAVE_LIBFUZZER ON)
  endif()
endif()

# libFuzzer steers by the coverage of the code under test, which lives in our libraries: they are
# instrumented too (every program that links them then links the coverage hooks).
if(NX2_HAVE_LIBFUZZER)
  foreach(library nx2_platform nx2_engine nx2_game)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${library} INTERFACE -fsanitize=fuzzer-no-link)
  endforeach()
endif()

# nx2_fuzz_target(<name> CORPUS <folder> SOURCES <files...>)
function(nx2_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "CORPUS" "SOURCES" ${ARGN})
  set(target fuzz_${name})
  if(NX2_HAVE_LIBFUZZER)
    add_executable(${target} ${FUZZ_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(replay_args -runs=0 ${FUZZ_CORPUS})
  else()
    add_executable(${target} ${FUZZ_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cc)
    set(replay_args ${FUZZ_CORPUS})
  endif()
  nx2_warnings(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE nx2_game nx2_testpaths)
  add_test(NAME ${target}_corpus COMMAND ${target} ${replay_args})
  set_tests_properties(${target}_corpus PROPERTIES ENVIRONMENT "${NX2_TEST_ENV}" TIMEOUT 300)
endfunction()
