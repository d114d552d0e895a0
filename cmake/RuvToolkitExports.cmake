# libruv's exports of the UI toolkit in the optimised builds. The toolkit's headers mark
# its classes for export whole: some fifteen thousand names, most of the library's
# dynamic symbol table and its strings, which the loader's look-ups read all through at
# every start-up. Only the names that the program, the bundles, the tests and the
# benchmarks refer to stay exported (cmake/libruv-toolkit-exports.txt, written by
# scripts/toolkit-exports), with the toolkit's data that the dynamic list keeps
# interposable; the kernel's API and the library's other names are exported as before.
# A link that stops at an undefined name of the toolkit asks for the list to be made
# anew. The Debug and sanitized builds export the toolkit whole: their code refers to
# names of it that the optimised code does not (assertions, unfolded inline functions).
#
#   ruv_toolkit_exports(<library> <dynamic list>)   after the step that writes the list

function(ruv_toolkit_exports library dynamic_list)
    if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR RUV_SANITIZE)
        return()
    endif()
    set(list_file "${PROJECT_SOURCE_DIR}/cmake/libruv-toolkit-exports.txt")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/libruv-exports.map")
    add_custom_command(TARGET ${library} PRE_LINK
        COMMAND "${PROJECT_SOURCE_DIR}/cmake/toolkit-version-script" "${list_file}" "${dynamic_list}" "${script}"
        VERBATIM)
    target_link_options(${library} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS "${list_file}")
endfunction()
