# The UI toolkit: JUCE from Debian's juce-modules-source, compiled once into libruv.
#
#   ruv_juce         object library with the toolkit's module sources (no warnings of ours)
#   ruv_juce_config  include path and settings every file that includes a module header needs
#
# Debian strips the bundled codecs from the modules, so they are linked from the system
# (RUV_JUCE_SYSTEM_LIBS). To use another module, add it to RUV_JUCE_MODULES and its
# packages to scripts/install-deps.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

set(RUV_JUCE_MODULES juce_core juce_events)

# The codecs the Debian modules expect from the system. Linked with --as-needed, so
# only those the compiled modules use end up as dependencies of libruv.
pkg_check_modules(RUV_JUCE_CODECS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisenc vorbisfile ogg zlib)

add_library(ruv_juce_config INTERFACE)
target_include_directories(ruv_juce_config SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(ruv_juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    # The library hosts the whole application (not a plug-in).
    JUCE_STANDALONE_APPLICATION=1
    # The application runs nested dispatch loops.
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    LINUX=1)
foreach(module IN LISTS RUV_JUCE_MODULES)
    target_compile_definitions(ruv_juce_config INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# The modules' own translation units, as the JUCE package lists them.
set(ruv_juce_sources)
foreach(module IN LISTS RUV_JUCE_MODULES)
    get_target_property(module_sources ${module} INTERFACE_SOURCES)
    if(NOT module_sources)
        message(FATAL_ERROR "The JUCE package lists no sources for ${module}")
    endif()
    list(APPEND ruv_juce_sources ${module_sources})
endforeach()

add_library(ruv_juce OBJECT ${ruv_juce_sources})
target_link_libraries(ruv_juce PUBLIC ruv_juce_config)
# Inside libruv the toolkit's classes are exported (JUCE_DLL_BUILD), so that the
# program, tests and bundles share the library's single copy of the toolkit.
target_compile_definitions(ruv_juce PRIVATE JUCE_DLL_BUILD=1)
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

set(RUV_JUCE_SYSTEM_LIBS PkgConfig::RUV_JUCE_CODECS Threads::Threads ${CMAKE_DL_LIBS} rt)
