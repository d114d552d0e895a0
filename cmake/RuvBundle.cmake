# Loadable bundles: ruv_add_bundle builds a folder NAME.rvq/ under RUV_BUNDLE_OUTPUT_DIR
# holding the shared object NAME.so, its properties Info.json and its Resources/ folder.
#
#   ruv_add_bundle(NAME
#       SOURCES <files...>
#       [INFO <Info.json>]          copied; without it {"name": "NAME"} is written
#       [RESOURCES <folder>]        copied as Resources/; without it Resources/ is empty
#       [LIBRARIES <targets...>])   linked besides libruv
#
# The shared object links libruv, so its kernel calls bind to the library already
# loaded by the program. Everything in it is hidden except what it marks RUV_API
# (ext_main). The CMake target is left in RUV_BUNDLE_TARGET for further target_* calls.
# Every bundle is part of the target ruv_bundles, which the test programs depend on.

set(RUV_BUNDLE_OUTPUT_DIR "${CMAKE_BINARY_DIR}/bundles")

if(NOT TARGET ruv_bundles)
    add_custom_target(ruv_bundles)
endif()

# Writes a file only when its content changes, so that what depends on it rebuilds
# only then.
function(_ruv_write_if_changed path content)
    if(EXISTS "${path}")
        file(READ "${path}" old)
        if(old STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${content}")
endfunction()

function(ruv_add_bundle name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "INFO;RESOURCES" "SOURCES;LIBRARIES")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "ruv_add_bundle(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "ruv_add_bundle(${name}): no SOURCES")
    endif()

    # Class names may hold characters a target name cannot (e.g. "~").
    string(MAKE_C_IDENTIFIER "bundle_${name}" target)
    if(TARGET ${target})
        message(FATAL_ERROR "ruv_add_bundle(${name}): a bundle with this name (target ${target}) exists already")
    endif()

    set(bundle_dir "${RUV_BUNDLE_OUTPUT_DIR}/${name}.rvq")
    set(work_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")

    # Properties: the given file, else a minimal one naming the bundle.
    if(ARG_INFO)
        get_filename_component(info_source "${ARG_INFO}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT EXISTS "${info_source}")
            message(FATAL_ERROR "ruv_add_bundle(${name}): INFO file ${info_source} does not exist")
        endif()
    else()
        string(REPLACE "\\" "\\\\" json_name "${name}")
        string(REPLACE "\"" "\\\"" json_name "${json_name}")
        set(info_source "${work_dir}/Info.json")
        _ruv_write_if_changed("${info_source}" "{\"name\": \"${json_name}\"}\n")
    endif()
    add_custom_command(
        OUTPUT "${bundle_dir}/Info.json"
        COMMAND ${CMAKE_COMMAND} -E copy "${info_source}" "${bundle_dir}/Info.json"
        DEPENDS "${info_source}"
        COMMENT "Bundle ${name}.rvq: Info.json"
        VERBATIM)

    # Resources are copied afresh whenever one of them changes, so that removed
    # files do not linger in the bundle.
    set(resources_stamp "${work_dir}/resources.stamp")
    if(ARG_RESOURCES)
        get_filename_component(resources_source "${ARG_RESOURCES}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT IS_DIRECTORY "${resources_source}")
            message(FATAL_ERROR "ruv_add_bundle(${name}): RESOURCES folder ${resources_source} does not exist")
        endif()
        file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS "${resources_source}/*")
        # Rewritten only when the set of files changes, which makes removals count too.
        set(resource_list "${work_dir}/resources.list")
        list(JOIN resource_files "\n" resource_lines)
        _ruv_write_if_changed("${resource_list}" "${resource_lines}\n")
        add_custom_command(
            OUTPUT "${resources_stamp}"
            COMMAND ${CMAKE_COMMAND} -E rm -rf "${bundle_dir}/Resources"
            COMMAND ${CMAKE_COMMAND} -E copy_directory "${resources_source}" "${bundle_dir}/Resources"
            COMMAND ${CMAKE_COMMAND} -E touch "${resources_stamp}"
            DEPENDS ${resource_files} "${resource_list}"
            COMMENT "Bundle ${name}.rvq: Resources"
            VERBATIM)
    else()
        add_custom_command(
            OUTPUT "${resources_stamp}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${bundle_dir}/Resources"
            COMMAND ${CMAKE_COMMAND} -E touch "${resources_stamp}"
            COMMENT "Bundle ${name}.rvq: Resources"
            VERBATIM)
    endif()

    add_library(${target} MODULE ${ARG_SOURCES} "${bundle_dir}/Info.json" "${resources_stamp}")
    target_link_libraries(${target} PRIVATE ruv ruv_warnings ${ARG_LIBRARIES})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${name}"
        PREFIX ""
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY "${bundle_dir}"
        INSTALL_RPATH "$ORIGIN/../../lib"
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    add_dependencies(ruv_bundles ${target})
    set(RUV_BUNDLE_TARGET ${target} PARENT_SCOPE)
endfunction()

# A MIDI driver bundle: besides its place among the bundles, a copy of it goes into
# share/ruv/mididrivers/, where the MIDI system looks for its drivers (and the
# install takes it from there).
function(ruv_add_midi_driver name)
    string(MAKE_C_IDENTIFIER "bundle_${name}" target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory "${RUV_BUNDLE_OUTPUT_DIR}/${name}.rvq"
                "${RUV_SHARE_DIR}/mididrivers/${name}.rvq"
        VERBATIM)
endfunction()
