# The UI toolkit: JUCE from Debian's juce-modules-source, compiled once into libruv.
#
#   ruv_juce         object library with the toolkit's module sources (no warnings of ours)
#   ruv_juce_config  include path and settings every file that includes a module header needs
#
# Debian strips the bundled codecs from the modules, so they are linked from the system
# (RUV_JUCE_SYSTEM_LIBS). To use another module, add it to RUV_JUCE_MODULES and its
# packages to scripts/install-deps.
#
# The few additions of ours that can only live inside the toolkit are patches under
# third_party/juce-patches/ (applied in name order). The modules we compile are copied
# into the build tree and patched there at configure time; the system copy is never
# touched, and editing a patch reconfigures.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

set(RUV_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_audio_basics juce_audio_formats)
# The audio devices and the plug-in hosting: compiled whole, with their settings given
# to their own translation units only (no header of theirs depends on them), so that
# the rest of the library compiles as it does without them.
set(RUV_JUCE_AUDIO_MODULES juce_audio_devices juce_audio_processors)
# Modules of which only some files are compiled, by translation units of ours under
# third_party/ (the text editor window's code editor from juce_gui_extra): copied and
# patched like the others, but not declared available, so that the modules above
# compile as they do without them.
set(RUV_JUCE_PARTIAL_MODULES juce_gui_extra)
set(RUV_JUCE_PARTIAL_SOURCES "${PROJECT_SOURCE_DIR}/third_party/juce-code-editor/juce_code_editor.cpp"
    # the XEmbed host that shows the web view's page
    "${PROJECT_SOURCE_DIR}/third_party/juce-xembed/juce_xembed.cpp")
set(RUV_JUCE_COPIED_MODULES ${RUV_JUCE_MODULES} ${RUV_JUCE_AUDIO_MODULES} ${RUV_JUCE_PARTIAL_MODULES})

find_program(RUV_PATCH_PROGRAM patch REQUIRED)
set(RUV_JUCE_PATCH_DIR "${PROJECT_SOURCE_DIR}/third_party/juce-patches")
file(GLOB RUV_JUCE_PATCHES "${RUV_JUCE_PATCH_DIR}/*.patch")
list(SORT RUV_JUCE_PATCHES)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${RUV_JUCE_PATCH_DIR}" ${RUV_JUCE_PATCHES})
set(RUV_JUCE_SYSTEM_MODULES_DIR "${JUCE_MODULES_DIR}")
set(RUV_JUCE_PATCHED_DIR "${CMAKE_BINARY_DIR}/juce-modules")

# The copy is made again only when the toolkit, the module list or a patch changed.
function(ruv_juce_prepare_modules)
    set(stamp "JUCE ${JUCE_VERSION} ${RUV_JUCE_SYSTEM_MODULES_DIR} ${RUV_JUCE_COPIED_MODULES}")
    foreach(patch_file IN LISTS RUV_JUCE_PATCHES)
        file(SHA256 "${patch_file}" digest)
        get_filename_component(patch_name "${patch_file}" NAME)
        string(APPEND stamp " ${patch_name}=${digest}")
    endforeach()
    set(stamp_file "${RUV_JUCE_PATCHED_DIR}/.ruv-patched")
    if(EXISTS "${stamp_file}")
        file(READ "${stamp_file}" old_stamp)
        if(old_stamp STREQUAL stamp)
            return()
        endif()
    endif()

    message(STATUS "Copying and patching the JUCE modules into ${RUV_JUCE_PATCHED_DIR}")
    file(REMOVE_RECURSE "${RUV_JUCE_PATCHED_DIR}")
    file(MAKE_DIRECTORY "${RUV_JUCE_PATCHED_DIR}")
    foreach(module IN LISTS RUV_JUCE_COPIED_MODULES)
        file(COPY "${RUV_JUCE_SYSTEM_MODULES_DIR}/${module}" DESTINATION "${RUV_JUCE_PATCHED_DIR}")
    endforeach()
    foreach(patch_file IN LISTS RUV_JUCE_PATCHES)
        file(STRINGS "${patch_file}" targets REGEX "^\\+\\+\\+ b/")
        list(TRANSFORM targets REPLACE "^\\+\\+\\+ b/([^\t]*).*$" "\\1")
        # A patch of a module we do not compile yet waits until the module joins the list.
        set(missing)
        foreach(target IN LISTS targets)
            string(REGEX REPLACE "/.*$" "" target_module "${target}")
            if(NOT target_module IN_LIST RUV_JUCE_COPIED_MODULES)
                list(APPEND missing "${target_module}")
            endif()
        endforeach()
        if(missing)
            list(REMOVE_DUPLICATES missing)
            message(STATUS "Not applying ${patch_file}: it patches ${missing}, which is not compiled")
            continue()
        endif()
        # The toolkit's sources have CRLF line ends; our patches are plain text.
        foreach(target IN LISTS targets)
            set(target_path "${RUV_JUCE_PATCHED_DIR}/${target}")
            if(EXISTS "${target_path}")
                file(READ "${target_path}" text)
                string(REPLACE "\r\n" "\n" text "${text}")
                file(WRITE "${target_path}" "${text}")
            endif()
        endforeach()
        execute_process(
            COMMAND "${RUV_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
                    -d "${RUV_JUCE_PATCHED_DIR}" -i "${patch_file}"
            RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE "${RUV_JUCE_PATCHED_DIR}")
            message(FATAL_ERROR "The JUCE patch ${patch_file} does not apply:\n${out}${err}")
        endif()
    endforeach()
    file(WRITE "${stamp_file}" "${stamp}")
endfunction()
ruv_juce_prepare_modules()

# The codecs the Debian modules expect from the system, compiled against here. None
# is linked: libruv opens them on first use (RuvLazyLibraries.cmake) and the toolkit's
# calls go to its own entries for them.
pkg_check_modules(RUV_JUCE_CODECS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisenc vorbisfile ogg zlib)
# The audio devices module talks to ALSA directly, which libruv opens on its first use
# (RuvLazyLibraries.cmake); JACK needs only its headers.
pkg_check_modules(RUV_JUCE_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(RUV_JUCE_JACK REQUIRED jack)
# Text in the graphics module goes through FreeType; the X11 libraries of the GUI
# module are opened at run time, so only their headers are needed to compile.
pkg_check_modules(RUV_JUCE_GRAPHICS REQUIRED IMPORTED_TARGET freetype2 fontconfig x11)
# The URL streams speak HTTP and HTTPS through libcurl, opened at the first request:
# its own dependencies (TLS, Kerberos, LDAP, SSH...) took most of the program's
# start-up when they were loaded with the library. Only its headers are compiled in.
pkg_check_modules(RUV_CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(ruv_juce_config INTERFACE)
target_include_directories(ruv_juce_config SYSTEM INTERFACE "${RUV_JUCE_PATCHED_DIR}")
target_compile_definitions(ruv_juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    # The library hosts the whole application (not a plug-in).
    JUCE_STANDALONE_APPLICATION=1
    # The application runs nested dispatch loops.
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_WEB_BROWSER=0
    # Debian's modules come without the codecs' sources: FLAC and Ogg Vorbis are read
    # and written through the system libraries found below.
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    LINUX=1)
foreach(module IN LISTS RUV_JUCE_MODULES)
    target_compile_definitions(ruv_juce_config INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
# The windows route XEmbed events to the host component only when the extra GUI
# module is declared available to the GUI module's own translation unit; of the extra
# module only the code editor and the XEmbed host are compiled (above), and its web
# browser stays off.
set_source_files_properties("${RUV_JUCE_PATCHED_DIR}/juce_gui_basics/juce_gui_basics.cpp"
    "${PROJECT_SOURCE_DIR}/third_party/juce-xembed/juce_xembed.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_MODULE_AVAILABLE_juce_gui_extra=1)

# The modules' own translation units, as the JUCE package lists them.
set(ruv_juce_sources)
foreach(module IN LISTS RUV_JUCE_MODULES RUV_JUCE_AUDIO_MODULES)
    get_target_property(module_sources ${module} INTERFACE_SOURCES)
    if(NOT module_sources)
        message(FATAL_ERROR "The JUCE package lists no sources for ${module}")
    endif()
    # Compiled from the patched copy.
    foreach(module_source IN LISTS module_sources)
        string(FIND "${module_source}" "${RUV_JUCE_SYSTEM_MODULES_DIR}/" prefix_at)
        if(NOT prefix_at EQUAL 0)
            message(FATAL_ERROR "JUCE source ${module_source} is outside ${RUV_JUCE_SYSTEM_MODULES_DIR}")
        endif()
        string(LENGTH "${RUV_JUCE_SYSTEM_MODULES_DIR}/" prefix_length)
        string(SUBSTRING "${module_source}" ${prefix_length} -1 relative)
        list(APPEND ruv_juce_sources "${RUV_JUCE_PATCHED_DIR}/${relative}")
    endforeach()
endforeach()

add_library(ruv_juce OBJECT ${ruv_juce_sources} ${RUV_JUCE_PARTIAL_SOURCES})
target_link_libraries(ruv_juce PUBLIC ruv_juce_config PRIVATE PkgConfig::RUV_JUCE_GRAPHICS)
target_include_directories(ruv_juce SYSTEM PRIVATE ${RUV_JUCE_ALSA_INCLUDE_DIRS} ${RUV_JUCE_JACK_INCLUDE_DIRS}
    "${RUV_JUCE_PATCHED_DIR}/juce_audio_processors/format_types/VST3_SDK")
target_compile_definitions(ruv_juce PRIVATE
    # Audio devices through ALSA and a JACK server (libjack is opened at run time).
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_JACK_CLIENT_NAME="Ruv"
    # Plug-ins are hosted in the VST3 format only (Debian's modules carry its SDK).
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_ARA=0)
target_include_directories(ruv_juce SYSTEM PRIVATE ${RUV_CURL_INCLUDE_DIRS})
# Inside libruv the toolkit's classes are exported (JUCE_DLL_BUILD), so that the
# program, tests and bundles share the library's single copy of the toolkit.
target_compile_definitions(ruv_juce PRIVATE JUCE_DLL_BUILD=1)
# The toolkit is used under its GPL licence, which lets the application's windows
# go without the toolkit's start-up logo; nor does it report usage anywhere.
target_compile_definitions(ruv_juce PRIVATE JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0)
target_compile_options(ruv_juce PRIVATE -w)
set_target_properties(ruv_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden)

# juce_core records its compile date (__DATE__, __TIME__), which ccache would not
# cache otherwise: the longest compile of the tree would rerun on every cold build.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(ruv_juce PROPERTIES CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
endif()

set(RUV_JUCE_SYSTEM_LIBS PkgConfig::RUV_JUCE_GRAPHICS Threads::Threads ${CMAKE_DL_LIBS} rt)
