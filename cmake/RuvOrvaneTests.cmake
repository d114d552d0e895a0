# The test program of one folder of the orvane bundle: orvane_<folder>_tests from the
# folder's tests/*.cpp, linked with the folder's library orvane_<folder>, label
# orvane_<folder>; its suites run under the test launcher's private X server.
include_guard(GLOBAL)

function(orvane_define_test_program folder dir)
    if(NOT RUV_TEST_PROGRAMS OR NOT TARGET ruv_test_main)
        return()
    endif()
    set(target orvane_${folder}_tests)
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
    if(NOT sources)
        message(FATAL_ERROR "orvane_${folder}: no tests in ${dir}/tests")
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE
        orvane_${folder} ruv_test_main ruv_test_support ruv ruv_warnings GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
        CROSSCOMPILING_EMULATOR "${RUV_TEST_ENV}")
    # The engine's library lives in the frameworks folder.
    set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "$ORIGIN/../lib/frameworks")
    gtest_discover_tests(${target}
        TEST_PREFIX "orvane_${folder}."
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS orvane_${folder} TIMEOUT 300)
endfunction()

# The test support and the launcher are defined after the bundles: the program is
# defined once the top-level list has read them. (A deferred call reads its arguments
# when it runs: the folder is written in now.)
function(orvane_add_test_program folder)
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL orvane_define_test_program \"${folder}\" \"${CMAKE_CURRENT_SOURCE_DIR}\")")
endfunction()
