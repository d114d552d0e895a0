# The fuzz targets, for both trees that build them (the test tree with the replay main,
# the fuzz tree with libFuzzer): ruv_fuzz_targets(OUT) sets OUT to the names <name> of
# every fuzz/<name>_fuzz.cpp, sorted, and stops the configuration when one has no seed
# corpus in fuzz/corpus/<name>/.

set(RUV_FUZZ_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(ruv_fuzz_targets out)
    file(GLOB sources CONFIGURE_DEPENDS RELATIVE "${RUV_FUZZ_DIR}" "${RUV_FUZZ_DIR}/*_fuzz.cpp")
    list(SORT sources)
    set(names)
    foreach(source IN LISTS sources)
        string(REGEX REPLACE "_fuzz\\.cpp$" "" name "${source}")
        if(NOT IS_DIRECTORY "${RUV_FUZZ_DIR}/corpus/${name}")
            message(FATAL_ERROR "The fuzz target ${source} has no seed corpus: fuzz/corpus/${name}/")
        endif()
        list(APPEND names ${name})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# What a fuzz target needs beyond libruv, for both trees: ruv_fuzz_target_libraries(name
# target). The quick markup reader is checked against the XML parser itself.
function(ruv_fuzz_target_libraries name target)
    if(name STREQUAL "markup_quickparse")
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(RUV_FUZZ_EXPAT REQUIRED IMPORTED_TARGET expat)
        target_link_libraries(${target} PRIVATE PkgConfig::RUV_FUZZ_EXPAT)
    endif()
endfunction()
