# The program copied into a folder of its own, started on a data folder that cannot start it:
# it ends before any window with a message saying why and a status other than 0.
#   CASE=nodata     no application script anywhere: the message names the folders searched
#   CASE=syntax     an application script that does not compile
#   CASE=nocore     an application script but no engine core script
string(RANDOM LENGTH 8 suffix)
set(folder "$ENV{TMPDIR}")
if(NOT folder)
  set(folder /tmp)
endif()
set(folder "${folder}/nx2-failedstart-${suffix}")
file(MAKE_DIRECTORY "${folder}/bin/app" "${folder}/elsewhere")
if(CASE STREQUAL "syntax")
  file(WRITE "${folder}/bin/app/script/Application.lua" "return { { name = \"TaskManager\" }, \n")
  file(COPY "${SOURCE_DIR}/data/engine" DESTINATION "${folder}/bin/app")
  set(expected "must name a task manager and a game window")
elseif(CASE STREQUAL "nocore")
  file(WRITE "${folder}/bin/app/script/Application.lua"
    "return { { name = \"TaskManager\" }, { name = \"GameWindow\", width = 640, height = 480 } }\n")
  set(expected "holds no 'engine/core.lua'")
else()
  set(expected "Couldn't find 'script/Application.lua' nor 'main.dat' in any of these folders: ${folder}/elsewhere, ${folder}/bin/app, ${folder}/package, ${folder}/bin/package, ${folder}/bin/app/package")
endif()
file(COPY "${PROGRAM}" DESTINATION "${folder}/bin/app")
get_filename_component(name "${PROGRAM}" NAME)
execute_process(COMMAND "${folder}/bin/app/${name}" WORKING_DIRECTORY "${folder}/elsewhere"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
file(REMOVE_RECURSE "${folder}")
if(result STREQUAL "0" OR NOT result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the program ended with '${result}', not a failure status\n${out}${err}")
endif()
string(FIND "${out}${err}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no message '${expected}' in:\n${out}${err}")
endif()
