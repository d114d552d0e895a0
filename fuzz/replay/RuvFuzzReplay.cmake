# Every fuzz target (fuzz/<name>_fuzz.cpp) built into the ordinary test tree with the
# replay main beside this file, linked against libruv with the tree's compiler and
# sanitizers, and run by ctest once over its seed corpus (fuzz/corpus/<name>) as the
# test fuzz.<name>. A target that no longer compiles breaks the test build, and a seed
# that crashes, trips a sanitizer or leaks fails its test. The libFuzzer build of the
# same sources (fuzz/CMakeLists.txt, `make fuzz`) is the one that searches.

include("${PROJECT_SOURCE_DIR}/fuzz/RuvFuzzTargets.cmake")
ruv_fuzz_targets(ruv_fuzz_names)

add_library(ruv_fuzz_replay_main OBJECT "${RUV_FUZZ_DIR}/replay/fuzz_replay_main.cpp")
target_link_libraries(ruv_fuzz_replay_main PRIVATE ruv_warnings)

add_custom_target(ruv_fuzz_replays)
foreach(name IN LISTS ruv_fuzz_names)
    set(source "${RUV_FUZZ_DIR}/${name}_fuzz.cpp")
    set(corpus "${RUV_FUZZ_DIR}/corpus/${name}")
    set(target ${name}_fuzz_replay)
    add_executable(${target} "${source}")
    target_link_libraries(${target} PRIVATE ruv_fuzz_replay_main ruv ruv_warnings)
    ruv_fuzz_target_libraries(${name} ${target})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-replay")
    add_dependencies(ruv_fuzz_replays ${target})
    add_test(NAME fuzz.${name} COMMAND "${RUV_TEST_ENV}" "$<TARGET_FILE:${target}>" "${corpus}")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()
