# The outside libraries that libruv opens on their first use rather than at start-up
# (kernel/system/lazy_library_functions.cpp lists them with the functions it calls).
# libruv is compiled against their headers but not linked with them; each is opened by
# the file name (soname) read here from the library the build finds, so that the
# program opens the same version it was compiled against.
#
#   ruv_lazy_libraries(<target>)   add the headers' folders to the target and the
#                                  libraries' names to the list's compile definitions

find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(RUV_ICU REQUIRED icu-uc icu-i18n)
pkg_check_modules(RUV_EXPAT REQUIRED expat)
pkg_check_modules(RUV_PCRE2 REQUIRED libpcre2-8)
pkg_check_modules(RUV_YAML REQUIRED yaml-0.1)
pkg_check_modules(RUV_LAZY_GRAPHICS REQUIRED libpng libjpeg freetype2 fontconfig)
pkg_check_modules(RUV_LAZY_CODECS REQUIRED flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(RUV_LAZY_SQLITE REQUIRED sqlite3)
pkg_check_modules(RUV_LAZY_ZLIB REQUIRED zlib)

if(NOT CMAKE_OBJDUMP)
    find_program(CMAKE_OBJDUMP objdump REQUIRED)
endif()

# The soname of the first library found by one of `names`, as a definition
# RUV_SONAME_<define>="<soname>".
function(ruv_lazy_soname out define)
    find_library(RUV_LAZY_${define}_FILE NAMES ${ARGN}
        HINTS ${RUV_ICU_LIBRARY_DIRS} ${RUV_EXPAT_LIBRARY_DIRS} ${RUV_PCRE2_LIBRARY_DIRS}
              ${RUV_YAML_LIBRARY_DIRS} ${RUV_LAZY_GRAPHICS_LIBRARY_DIRS} ${RUV_LAZY_CODECS_LIBRARY_DIRS}
              ${RUV_LAZY_SQLITE_LIBRARY_DIRS} ${RUV_LAZY_ZLIB_LIBRARY_DIRS}
        REQUIRED)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${RUV_LAZY_${define}_FILE}"
        OUTPUT_VARIABLE dump RESULT_VARIABLE result ERROR_QUIET)
    string(REGEX MATCH "SONAME[ \t]+([^ \t\r\n]+)" found "${dump}")
    if(NOT result EQUAL 0 OR NOT found)
        message(FATAL_ERROR "No library name (SONAME) in ${RUV_LAZY_${define}_FILE}")
    endif()
    set(${out} "RUV_SONAME_${define}=\"${CMAKE_MATCH_1}\"" PARENT_SCOPE)
endfunction()

function(ruv_lazy_libraries target)
    set(definitions)
    foreach(entry IN ITEMS "CRYPTO;crypto" "ICUUC;icuuc" "ICUI18N;icui18n" "PNG;png16;png" "JPEG;jpeg"
                           "FREETYPE;freetype" "FONTCONFIG;fontconfig" "EXPAT;expat" "PCRE2;pcre2-8"
                           "YAML;yaml-0;yaml" "ASOUND;asound" "FLAC;FLAC" "OGG;ogg" "VORBIS;vorbis"
                           "VORBISENC;vorbisenc" "VORBISFILE;vorbisfile" "SQLITE;sqlite3" "Z;z")
        list(POP_FRONT entry define)
        ruv_lazy_soname(definition ${define} ${entry})
        list(APPEND definitions "${definition}")
    endforeach()
    set_property(SOURCE "${PROJECT_SOURCE_DIR}/kernel/system/lazy_library_functions.cpp"
        TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${definitions})
    target_include_directories(${target} SYSTEM PRIVATE
        ${OPENSSL_INCLUDE_DIR} ${RUV_ICU_INCLUDE_DIRS} ${RUV_EXPAT_INCLUDE_DIRS} ${RUV_PCRE2_INCLUDE_DIRS}
        ${RUV_YAML_INCLUDE_DIRS} ${RUV_LAZY_GRAPHICS_INCLUDE_DIRS} ${RUV_LAZY_CODECS_INCLUDE_DIRS}
        ${RUV_LAZY_ZLIB_INCLUDE_DIRS})
endfunction()
