# cmake -DSOURCE_DIR=<repo> -DWORK=<scratch folder> -DCXX=<compiler> -DGUARDS=<build>/layer_guards
#   -P refuses_upward_include.cmake
# Plants includes that break the layering in copies of src/ and requires both
# gates to refuse them: the include check the build runs, and the guard folder
# a layer compiles with.
cmake_minimum_required(VERSION 3.25)

function(expect_refused what result output needle)
  if(result EQUAL 0)
    message(FATAL_ERROR "${what}: accepted, expected a refusal naming \"${needle}\"")
  endif()
  string(FIND "${output}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: refused, but without \"${needle}\":\n${output}")
  endif()
endfunction()

function(check_tree src result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${src} -P ${SOURCE_DIR}/cmake/check_layers.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# The tree as it is passes.
check_tree(${SOURCE_DIR}/src result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the tree itself breaks the layering:\n${output}")
endif()

# file that gets the line | line | what the refusal must say
set(cases
  "core/events.hpp|#include \"commands/command.hpp\"|src/core/events.hpp includes commands/command.hpp: commands/ is in a higher layer than core/"
  "chart/song_folder.cpp|#include \"sng/sng_song.hpp\"|src/chart/song_folder.cpp includes sng/sng_song.hpp: sng/ is in a higher layer than chart/"
  "sng/sng_index.hpp|#include <stfs/package.hpp>|src/sng/sng_index.hpp includes stfs/package.hpp: stfs/ is beside sng/ in the same layer"
  "extra/thing.hpp|#include \"core/result.hpp\"|src/extra/ belongs to no layer")
set(tree ${WORK}/tree)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 needle)
  file(REMOVE_RECURSE ${tree})
  file(COPY ${SOURCE_DIR}/src DESTINATION ${tree})
  file(APPEND ${tree}/src/${file} "\n${line}\n")
  check_tree(${tree}/src result output)
  expect_refused("include check, ${line} in ${file}" "${result}" "${output}" "${needle}")
endforeach()
file(REMOVE_RECURSE ${tree})

# The compile of a layer's own file stops at a higher layer's header; the same
# file with a header of its own layer compiles, so the refusal is the guard's.
file(WRITE ${WORK}/upward.cpp "#include \"library/app_state.hpp\"\n")
file(WRITE ${WORK}/level.cpp "#include \"core/result.hpp\"\n")
foreach(probe upward level)
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${GUARDS}/chart -I${SOURCE_DIR}/src ${WORK}/${probe}.cpp
                  RESULT_VARIABLE ${probe}_result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${probe}_output "${out}${err}")
endforeach()
if(NOT level_result EQUAL 0)
  message(FATAL_ERROR "a chart file including core/result.hpp did not compile:\n${level_output}")
endif()
expect_refused("compile of a chart file including library/app_state.hpp" "${upward_result}" "${upward_output}"
               "library/app_state.hpp belongs to the library layer, above chart")
