# Without libFuzzer: every target becomes fuzz_replay_<name>, run by CTest over
# its seed corpus, so the sanitizer build checks the corpus on every run.
file(GLOB FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER FUZZ_TARGETS EXCLUDE REGEX "replay_main.cpp$")
foreach(src ${FUZZ_TARGETS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(fuzz_replay_${name} ${src} ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  target_link_libraries(fuzz_replay_${name} PRIVATE brevanta_core)
  add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
endforeach()
