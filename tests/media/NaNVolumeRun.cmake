# The program on a copy of the built data folder whose sound entries give NaN (0/0) as volume and
# pan, on a computer it never ran on: it starts, shows its first screens with their sounds, ends
# with 0, and names each sound that keeps its default.
#   PROGRAM   the program
#   DATA      the built data folder
string(RANDOM LENGTH 8 suffix)
set(folder "$ENV{TMPDIR}")
if(NOT folder)
  set(folder /tmp)
endif()
set(folder "${folder}/nx2-nanvolume-${suffix}")
file(MAKE_DIRECTORY "${folder}/home")
file(COPY "${DATA}/" DESTINATION "${folder}/data")
file(APPEND "${folder}/data/script/resources.lua"
  "\nfor _, entry in pairs(resourceList) do\n"
  "\tif entry.class == 'Sound' then entry.volume = 0/0 entry.panning = 0/0 end\n"
  "end\n")
foreach(kind DATA CONFIG CACHE)
  string(TOLOWER ${kind} name)
  set(ENV{XDG_${kind}_HOME} "${folder}/home/${name}")
endforeach()
set(ENV{HOME} "${folder}/home")
set(ENV{XDG_RUNTIME_DIR} "${folder}/home/run")
file(MAKE_DIRECTORY "${folder}/home/run")
set(ENV{NX2_DEMO_FRAMES} 120)
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${folder}/data"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
file(REMOVE_RECURSE "${folder}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "the program ended with '${result}'\n${out}${err}")
endif()
foreach(expected "Sound 'SOUND_DIALOG_SHOW': volume is not a number (NaN); it keeps 1"
                 "Sound 'SOUND_DIALOG_SHOW': panning is not a number (NaN); it keeps 1")
  string(FIND "${out}${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line '${expected}' in:\n${out}${err}")
  endif()
endforeach()
