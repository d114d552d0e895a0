# Every fuzz target (fuzz/<name>_fuzz.cpp) built into the ordinary test tree with the
# replay main beside this file, linked against libruv with the tree's compiler and
# sanitizers, and run by ctest once over its seed corpus (fuzz/corpus/<name>) as the
# test fuzz.<name>. A target that no longer compiles breaks the test build, and a seed
# that crashes, trips a sanitizer or leaks fails its test. The libFuzzer build of the
# same sources (fuzz/CMakeLists.txt, `make fuzz`) is the one that searches.

set(RUV_FUZZ_DIR "${PROJECT_SOURCE_DIR}/fuzz")
file(GLOB ruv_fuzz_sources CONFIGURE_DEPENDS "${RUV_FUZZ_DIR}/*_fuzz.cpp")
list(SORT ruv_fuzz_sources)

add_library(ruv_fuzz_replay_main OBJECT "${RUV_FUZZ_DIR}/replay/fuzz_replay_main.cpp")
target_link_libraries(ruv_fuzz_replay_main PRIVATE ruv_warnings)

add_custom_target(ruv_fuzz_replays)
foreach(source IN LISTS ruv_fuzz_sources)
    get_filename_component(base "${source}" NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name "${base}")
    set(corpus "${RUV_FUZZ_DIR}/corpus/${name}")
    if(NOT IS_DIRECTORY "${corpus}")
        message(FATAL_ERROR "The fuzz target ${base}.cpp has no seed corpus: fuzz/corpus/${name}/")
    endif()
    set(target ${base}_replay)
    add_executable(${target} "${source}")
    target_link_libraries(${target} PRIVATE ruv_fuzz_replay_main ruv ruv_warnings)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-replay")
    add_dependencies(ruv_fuzz_replays ${target})
    add_test(NAME fuzz.${name} COMMAND "${RUV_TEST_ENV}" "$<TARGET_FILE:${target}>" "${corpus}")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()
