# The program copied into a data folder of its own that holds an application script but not the
# engine's core script: start-up ends before any window and the program exits with 0.
string(RANDOM LENGTH 8 suffix)
set(folder "$ENV{TMPDIR}")
if(NOT folder)
  set(folder /tmp)
endif()
set(folder "${folder}/nx2-nocore-${suffix}")
file(MAKE_DIRECTORY "${folder}/script")
file(WRITE "${folder}/script/Application.lua"
  "return { { name = \"TaskManager\" }, { name = \"GameWindow\", width = 640, height = 480 } }\n")
file(COPY "${PROGRAM}" DESTINATION "${folder}")
get_filename_component(name "${PROGRAM}" NAME)
execute_process(COMMAND "${folder}/${name}" WORKING_DIRECTORY "${folder}" RESULT_VARIABLE result TIMEOUT 60)
file(REMOVE_RECURSE "${folder}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "the program ended with '${result}', not 0")
endif()
