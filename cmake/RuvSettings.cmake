# Settings shared by every target of the tree: language standard, build type,
# compiler cache, warnings, sanitizers and the layout of the build folder.

if(CMAKE_SOURCE_DIR STREQUAL CMAKE_BINARY_DIR)
    message(FATAL_ERROR "Build Ruv out of the source tree, e.g. `make run` (build/release) or `make test` (build/test).")
endif()

# ON: AddressSanitizer and UndefinedBehaviorSanitizer; "thread": ThreadSanitizer, for
# the tests of code that other threads read while one changes it (a folder of its own,
# as the two cannot be mixed).
set(RUV_SANITIZE OFF CACHE STRING "Build everything with sanitizers: OFF, ON (address and undefined) or thread")
option(RUV_USE_CCACHE "Use ccache as the compiler launcher when it is installed" ON)
option(RUV_WERROR "Turn warnings in our own code into errors" OFF)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    if(RUV_SANITIZE)
        set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
    else()
        set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
    endif()
endif()

# Release is -O2: -O3 buys little for this code and costs build time and code size.
foreach(lang C CXX)
    if(CMAKE_${lang}_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
        set(CMAKE_${lang}_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds" FORCE)
    endif()
endforeach()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_C_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(RUV_USE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(RUV_CCACHE_PROGRAM ccache)
    if(RUV_CCACHE_PROGRAM)
        set(CMAKE_C_COMPILER_LAUNCHER "${RUV_CCACHE_PROGRAM}")
        set(CMAKE_CXX_COMPILER_LAUNCHER "${RUV_CCACHE_PROGRAM}")
    endif()
endif()

# Build tree layout, the same as an install: bin/Ruv finds lib/libruv.so through
# $ORIGIN, and resources sit in share/ruv beside the program.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
# The build tree gets the install's relative RPATH as it is: a separate build RPATH
# would be padded with ':' for the later rewrite, and an empty entry means the
# current folder.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")
set(RUV_SHARE_DIR "${CMAKE_BINARY_DIR}/share/ruv")
file(MAKE_DIRECTORY "${RUV_SHARE_DIR}")

# Sanitizers cover everything that is compiled or linked here (the toolkit too), so
# that a fault is caught wherever the faulty pointer travels.
if(RUV_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(RUV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for our own code only; the toolkit's sources are compiled with -w.
# Methods are stored as the generic `method` type and cast back to their real
# signature when called: that cast is how the kernel API works, so GCC's warning
# about it (in -Wextra) would only drown the others.
add_library(ruv_warnings INTERFACE)
target_compile_options(ruv_warnings INTERFACE
    -Wall -Wextra -Wno-cast-function-type $<$<BOOL:${RUV_WERROR}>:-Werror>)

find_package(Threads REQUIRED)
