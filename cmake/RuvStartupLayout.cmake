# The layout of libruv's code in the optimised builds: the functions a start-up runs
# (cmake/libruv-startup-functions.txt, written by scripts/startup-functions) lie side by
# side at the front of the code. Spread over the library, they touch every part of
# its eight megabytes, and the system maps each touched part whole (up to half a
# megabyte of file cache a fault); together they take about one megabyte, so the
# start-up maps less, faults less and is resident in less. Each function gets a section
# of its own to be placed by name; a name the list no longer matches places nothing.
# The Debug and sanitized builds (the test and fuzz trees) are left as they are: their
# code is another, and nothing measures their start-up.
#
#   ruv_startup_layout(<library> <object library>...)

function(ruv_startup_layout library)
    if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR RUV_SANITIZE)
        return()
    endif()
    set(list_file "${PROJECT_SOURCE_DIR}/cmake/libruv-startup-functions.txt")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/libruv-startup-layout.ld")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
    file(STRINGS "${list_file}" names)
    # Static constructors come in a section of their own kind (.text.startup.NAME).
    list(TRANSFORM names REPLACE "^(.+)$" "    *(.text.\\1 .text.startup.\\1)")
    # The code of the compiler's own start-up object, which the loader runs first (the
    # registration of the library's frames), has no section of its own name.
    list(PREPEND names "    *crtbeginS.o(.text)")
    list(JOIN names "\n" rules)
    file(CONFIGURE OUTPUT "${script}" CONTENT
"/* Generated from cmake/libruv-startup-functions.txt: the start-up's functions first. */
SECTIONS
{
  .text.ruvstartup :
  {
${rules}
  }
}
INSERT BEFORE .text;
")
    foreach(target IN ITEMS ${library} ${ARGN})
        target_compile_options(${target} PRIVATE -ffunction-sections)
    endforeach()
    target_link_options(${library} PRIVATE "LINKER:-T,${script}")
    set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS "${script}")
    # The layout holds: the listed functions lie together, and the list is not stale.
    add_test(NAME layout.StartupFunctionsLieTogether
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/check-startup-layout" "$<TARGET_FILE:${library}>" "${list_file}")
    set_tests_properties(layout.StartupFunctionsLieTogether PROPERTIES LABELS layout TIMEOUT 60)
endfunction()
