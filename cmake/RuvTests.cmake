# Test programs: one GoogleTest program <folder>_tests for every top-level folder with a
# tests/ folder, from tests/*.cpp and tests/*/*.cpp (tests/fixtures/ holds data only;
# kernel/tests/support/ is the shared support library, a folder's own tests/support/
# joins its program). New files and folders are picked up at the next build.
#
# Tests whose suite name begins with "Gui" (and every test when RUV_TEST_DISPLAY=1) get a
# private X server: the launcher starts an Xvfb of their own on a free display number,
# reachable only through a local socket and a cookie in the private HOME, and stops it
# when the test ends: the launcher returns only once that server is gone. Every other
# test runs with no display at all.
#
# Each program gets RUV_BUNDLES_DIR (the built bundles), RUV_FIXTURES_DIR (its
# tests/fixtures/), RUV_PROGRAM (the built Ruv program), RUV_SOURCE_DIR (the
# source tree) and RUV_TEST_ENV (the launcher below) as string macros. ctest runs
# every test through ruv-test-env, which gives it a fresh private HOME (and working
# directory) under test-home/ in the build tree, named after the program and the
# test (a run of the same name while another runs gets one of its own beside it), and
# the sanitizer options.

find_package(GTest CONFIG REQUIRED)
include(GoogleTest)

set(RUV_TEST_HOME_ROOT "${CMAKE_BINARY_DIR}/test-home")
file(MAKE_DIRECTORY "${RUV_TEST_HOME_ROOT}")

# The kernel frees everything it made by the time ruv_shutdown returns, so a
# test that leaks fails.
option(RUV_DETECT_LEAKS "Let LeakSanitizer fail tests that leak (with RUV_SANITIZE)" ON)
if(RUV_DETECT_LEAKS)
    set(ruv_detect_leaks 1)
else()
    set(ruv_detect_leaks 0)
endif()

# The sanitizer does not follow the dynamic TLS of libraries loaded at run time
# (intercept_tls_get_addr=0): with this system's C library it misreads the bounds of
# such a block allocated for a thread (a 16-byte block taken for one of 64 GB at an
# address near 0), and the leak check at exit then crashes on it ("Tracer caught
# signal 11"). The URL streams load libcurl that way, and GnuTLS with it, whose
# thread-local state the main thread comes to use.
if(RUV_SANITIZE STREQUAL "thread")
    set(RUV_ASAN_OPTIONS "")
    set(RUV_UBSAN_OPTIONS "")
elseif(RUV_SANITIZE)
    set(RUV_ASAN_OPTIONS "halt_on_error=1:detect_leaks=${ruv_detect_leaks}:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0")
    set(RUV_UBSAN_OPTIONS "halt_on_error=1:print_stacktrace=1")
else()
    set(RUV_ASAN_OPTIONS "")
    set(RUV_UBSAN_OPTIONS "")
endif()

# Leaks inside system libraries that no caller can free (fontconfig keeps parts of
# its configuration files unreachable once read).
set(RUV_LSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/cmake/lsan-suppressions.txt")

set(RUV_TEST_ENV "${CMAKE_BINARY_DIR}/ruv-test-env")
file(CONFIGURE OUTPUT "${RUV_TEST_ENV}" @ONLY CONTENT [=[
#!/bin/sh
# Runs a test program of this build tree with a fresh private HOME (also its working
# folder), so that no test reads or writes the user's settings and tests running in
# parallel do not share files: @RUV_TEST_HOME_ROOT@/<program>/<test>. Tests of the
# suites named Gui* get a private X server of their own for the time they run.
set -e
# Where the machine allows it (as root), each test also gets a /dev/shm and System V
# IPC of its own, its X server with it: JACK keeps its servers' sockets, its clients'
# semaphores and its one registry of servers there, and that registry keeps a place for
# every server that was killed (a test stopped on a time-out, say) until one of the
# same name starts again; a handful of such places and no test of the machine gets a
# server any more.
if [ -z "${RUV_TEST_OWN_SHM:-}" ]; then
    RUV_TEST_OWN_SHM=0
    if [ "$(id -u)" = 0 ] && unshare --mount --ipc --propagation private true 2>/dev/null; then
        RUV_TEST_OWN_SHM=1
    fi
    export RUV_TEST_OWN_SHM
    if [ $RUV_TEST_OWN_SHM = 1 ]; then
        exec unshare --mount --ipc --propagation private sh -c \
            'mount -t tmpfs -o mode=1777 tmpfs /dev/shm || export RUV_TEST_OWN_SHM=0; exec "$0" "$@"' "$0" "$@"
    fi
fi
root='@RUV_TEST_HOME_ROOT@'
name=_list
for arg in "$@"; do
    case $arg in
        --gtest_filter=*) name=${arg#--gtest_filter=} ;;
    esac
done
# Only name characters, and no way up out of the root.
name=$(printf '%s' "$name" | tr -c 'A-Za-z0-9_./-' '_' | sed 's#\.\.#__#g')
umask 077
# A home belongs to one run: a second run under the same name while the first still
# runs (the test list that a build of the program asks for while the whole program runs
# by hand, say: both are named _list) takes the next free name beside it, instead of
# emptying the first one's home, its settings and the X authority its server checks.
# The lock stays held (descriptor 9) while the program or anything it started runs.
base="$root/$(basename "$1")/$name"
mkdir -p "$(dirname "$base")"
home=$base
copy=1
while :; do
    exec 9>>"$home.lock"
    if flock -n 9; then break; fi
    copy=$((copy + 1))
    home="$base.$copy"
done
rm -rf "$home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache" "$home/.run"
export HOME="$home" RUV_TEST_HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/.run"
asan='@RUV_ASAN_OPTIONS@'
ubsan='@RUV_UBSAN_OPTIONS@'
if [ -n "$asan" ]; then export ASAN_OPTIONS="$asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"; fi
if [ -n "$ubsan" ]; then export UBSAN_OPTIONS="$ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"; fi
if [ -n "$asan" ]; then export LSAN_OPTIONS="suppressions=@RUV_LSAN_SUPPRESSIONS@${LSAN_OPTIONS:+:$LSAN_OPTIONS}"; fi
# No test sees the user's display.
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY
display=0
case $name in
    Gui*) display=1 ;;
esac
if [ "${RUV_TEST_DISPLAY:-0}" = 1 ]; then display=1; fi
if [ $display = 0 ]; then
    umask 022
    cd "$home"
    exec "$@"
fi

# The server's display number is chosen here, not with -displayfd: in that mode the
# server takes no lock file, so servers started at the same moment all took :0. A
# number whose lock another server holds makes ours exit at once, and the next one is
# tried.
run="$home/.run"
# Each step of the start, with the time, so that a run that hangs shows where.
note() {
    printf '%s %s\n' "$(date +%T.%N)" "$*" >>"$run/launcher.log"
}
auth="$home/.Xauthority"
xvfb=
number=
started=
# The start time (clock ticks after boot) of process $1 while it runs; nothing once it
# has exited. The name in parentheses comes first in its stat line.
start_time() {
    stat=
    read -r stat 2>/dev/null <"/proc/$1/stat" || true
    set -- ${stat##*") "}
    if [ $# -ge 20 ] && [ "$1" != Z ]; then echo "${20}"; fi
}
# Whether $xvfb is still our server. Once the shell has reaped it, its process id can
# belong to any other process (ids wrap around quickly on a busy machine), but not with
# the start time it had when we started it. Its command line tells nothing until the
# forked shell has gone on to run the server, which on a loaded machine can come after
# our first look: taken for another's then, the server was never stopped and waited
# for forever.
ours() {
    [ -n "$xvfb" ] && [ -n "$started" ] && [ "$(start_time "$xvfb")" = "$started" ]
}
# The process id in the lock file of our display number, if any.
lock_holder() {
    holder=
    read -r holder 2>/dev/null <"/tmp/.X$number-lock" || true
    echo "$holder"
}
# Stops our server and waits until it is gone, so that its number, lock file and
# socket are free again when this returns. A server still exiting after ten seconds is
# killed, and the lock file and socket that it could not remove go with it.
stop_server() {
    [ -n "$xvfb" ] || return 0
    if ours; then kill "$xvfb" 2>/dev/null || true; fi
    waited=0
    while ours && [ $waited -lt 200 ]; do
        sleep 0.05
        waited=$((waited + 1))
    done
    if ours; then
        kill -KILL "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        if [ "$(lock_holder)" = "$xvfb" ]; then rm -f "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"; fi
    fi
    wait "$xvfb" 2>/dev/null || true
    xvfb=
    started=
}
trap 'stop_server' EXIT
trap 'exit 130' INT TERM
# RUV_TEST_FIRST_DISPLAY (for the launcher's own tests) names the first number tried.
if [ -n "${RUV_TEST_FIRST_DISPLAY:-}" ]; then
    number=$((RUV_TEST_FIRST_DISPLAY - 1))
else
    number=$(( $(od -An -N2 -tu2 /dev/urandom) % 4000 + 200 ))
fi
attempts=0
while :; do
    if [ $attempts -ge 50 ]; then
        echo "ruv-test-env: the private X server did not start:" >&2
        cat "$run/xvfb.log" >&2
        exit 1
    fi
    attempts=$((attempts + 1))
    note "attempt $attempts: display :$((number + 1))"
    number=$((number + 1))
    : >"$auth"
    xauth -q -f "$auth" add ":$number" . "$(mcookie)"
    # Should this script be killed (by a time-out, say) before it can stop the server,
    # the server is told to end as its parent goes. Keys do not repeat (-r): a key that
    # a test presses and releases would repeat whenever the release came later than
    # the repeat delay, as it does when the machine is loaded.
    setpriv --pdeathsig TERM Xvfb ":$number" -r -noreset -nolisten tcp -nolisten local -auth "$auth" \
        -screen 0 1280x1024x24 >"$run/xvfb.log" 2>&1 &
    xvfb=$!
    started=$(start_time "$xvfb")
    # The number is ours only once the lock file names our server (it takes the lock
    # before it listens). Before that, a client could reach another test's server on
    # the same number: a slow or stopped one that never answers would hold this
    # script forever. A minute is allowed, for a loaded machine; no answer ever hangs.
    since=$(date +%s)
    while ours && [ $(($(date +%s) - since)) -lt 60 ]; do
        if [ "$(lock_holder)" = "$xvfb" ] &&
            DISPLAY=":$number" XAUTHORITY="$auth" timeout 10 xprop -root -len 0 _NET_SUPPORTED >/dev/null 2>&1; then
            break 2
        fi
        sleep 0.05
    done
    # A server that found its number taken has already exited; one that never
    # answered is stopped before the next number is tried.
    note "display :$number did not answer; stopping its server"
    stop_server
done
note "display :$number answers"
export DISPLAY=":$number" XAUTHORITY="$auth"
# The server keeps its atoms while no client is connected (-noreset above). There is no
# window manager: the window-protocol atoms that the toolkit only looks up
# (and would find missing) are interned here.
if ! timeout 10 xprop -root -f _RUV_TEST_ATOMS 32a -set _RUV_TEST_ATOMS \
    "WM_PROTOCOLS,WM_TAKE_FOCUS,WM_DELETE_WINDOW,_NET_WM_PING,WM_CHANGE_STATE,WM_STATE,_NET_WM_WINDOW_TYPE,_NET_WM_WINDOW_TYPE_NORMAL,_NET_WM_STATE,_NET_WM_STATE_HIDDEN,_NET_WM_NAME,_NET_SUPPORTED,_NET_FRAME_EXTENTS,_MOTIF_WM_HINTS"; then
    echo "ruv-test-env: the private X server on :$number stopped answering" >&2
    exit 1
fi
umask 022
cd "$home"
set +e
note "running $1"
"$@"
status=$?
note "the test program ended with status $status"
exit $status
]=])
file(CHMOD "${RUV_TEST_ENV}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# The fuzz tree (fuzz/CMakeLists.txt) builds none of the programs below: it takes only
# the launcher, for tests of its own.
option(RUV_TEST_PROGRAMS "Define the test programs, the layer check and the fuzz replays" ON)
if(NOT RUV_TEST_PROGRAMS)
    return()
endif()

# Shared support: test_main.cpp (the main of every test program) and the helpers
# beside it (console capture and the like), whose headers are found both as
# "kernel/tests/support/x.h" and as "x.h".
set(RUV_TEST_SUPPORT_DIR "${PROJECT_SOURCE_DIR}/kernel/tests/support")
add_library(ruv_test_main OBJECT "${RUV_TEST_SUPPORT_DIR}/test_main.cpp")
target_link_libraries(ruv_test_main PRIVATE ruv ruv_warnings GTest::gtest)

file(GLOB ruv_test_support_sources CONFIGURE_DEPENDS
    "${RUV_TEST_SUPPORT_DIR}/*.cpp" "${RUV_TEST_SUPPORT_DIR}/*.c")
list(REMOVE_ITEM ruv_test_support_sources "${RUV_TEST_SUPPORT_DIR}/test_main.cpp")
if(ruv_test_support_sources)
    add_library(ruv_test_support STATIC ${ruv_test_support_sources})
    target_link_libraries(ruv_test_support PUBLIC ruv GTest::gtest GTest::gmock PRIVATE ruv_warnings)
    target_include_directories(ruv_test_support PUBLIC "${PROJECT_SOURCE_DIR}" "${RUV_TEST_SUPPORT_DIR}")
    # Where the tests leave pictures for a person to look at.
    target_compile_definitions(ruv_test_support PRIVATE RUV_PICTURES_DIR="${CMAKE_BINARY_DIR}/pictures"
        RUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
else()
    add_library(ruv_test_support INTERFACE)
    target_link_libraries(ruv_test_support INTERFACE ruv GTest::gtest GTest::gmock)
    target_include_directories(ruv_test_support INTERFACE "${PROJECT_SOURCE_DIR}" "${RUV_TEST_SUPPORT_DIR}")
endif()

function(ruv_add_test_program folder)
    set(tests_dir "${PROJECT_SOURCE_DIR}/${folder}/tests")
    file(GLOB sources CONFIGURE_DEPENDS RELATIVE "${tests_dir}"
        "${tests_dir}/*.cpp" "${tests_dir}/*/*.cpp" "${tests_dir}/*.c" "${tests_dir}/*/*.c")
    list(FILTER sources EXCLUDE REGEX "^fixtures/")
    # tests/tsan/ holds programs built alone under the thread sanitizer (below).
    list(FILTER sources EXCLUDE REGEX "^tsan/")
    if(folder STREQUAL "kernel")
        list(FILTER sources EXCLUDE REGEX "^support/")
    endif()
    list(TRANSFORM sources PREPEND "${tests_dir}/")
    if(NOT sources)
        return()
    endif()

    set(target ${folder}_tests)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE
        ruv_test_main ruv_test_support ruv ruv_warnings GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${target} PRIVATE
        RUV_BUNDLES_DIR="${RUV_BUNDLE_OUTPUT_DIR}"
        RUV_FIXTURES_DIR="${tests_dir}/fixtures"
        RUV_PROGRAM="$<TARGET_FILE:Ruv>"
        RUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        RUV_TEST_ENV="${RUV_TEST_ENV}")
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
        # gtest_discover_tests runs discovery and every test through this launcher.
        CROSSCOMPILING_EMULATOR "${RUV_TEST_ENV}")
    add_dependencies(${target} ruv_bundles Ruv)
    gtest_discover_tests(${target}
        TEST_PREFIX "${folder}."
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS ${folder} TIMEOUT 300)
endfunction()

# Every top-level folder with a tests/ folder, except the build trees.
file(GLOB test_dirs CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE "${PROJECT_SOURCE_DIR}"
    "${PROJECT_SOURCE_DIR}/*/tests")
list(SORT test_dirs)
foreach(test_dir IN LISTS test_dirs)
    get_filename_component(folder "${test_dir}" DIRECTORY)
    if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${test_dir}" AND NOT folder MATCHES "^(build|\\.)")
        ruv_add_test_program(${folder})
    endif()
endforeach()

# The parameter hub's set publishing and the mapping tables' lookup cache, built on
# their own under the thread sanitizer (without libruv and its address sanitizer), run
# by `make test` with the others.
add_executable(params_tsan_tests "${PROJECT_SOURCE_DIR}/params/tests/tsan/param_sets_tsan_test.cpp"
    "${PROJECT_SOURCE_DIR}/params/tests/tsan/map_lookup_cache_tsan_test.cpp")
set_property(TARGET params_tsan_tests PROPERTY COMPILE_OPTIONS -fsanitize=thread -g -O1 -Wall -Wextra)
set_property(TARGET params_tsan_tests PROPERTY LINK_OPTIONS -fsanitize=thread)
target_include_directories(params_tsan_tests PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(params_tsan_tests PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
set_target_properties(params_tsan_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
add_test(NAME params.ThreadSanitizer COMMAND params_tsan_tests)
set_tests_properties(params.ThreadSanitizer PROPERTIES LABELS "params;tsan" TIMEOUT 300
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# The MIDI packet ring between driver threads and the poll, built on its own under the
# thread sanitizer with stand-ins for the kernel services it calls.
add_executable(media_tsan_tests "${PROJECT_SOURCE_DIR}/media/tests/tsan/packet_ring_tsan_test.cpp"
    "${PROJECT_SOURCE_DIR}/kernel/sched/packet_ring.cpp")
set_property(TARGET media_tsan_tests PROPERTY COMPILE_OPTIONS -fsanitize=thread -g -O1 -Wall -Wextra)
set_property(TARGET media_tsan_tests PROPERTY LINK_OPTIONS -fsanitize=thread)
target_include_directories(media_tsan_tests PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/kernel/include")
target_link_libraries(media_tsan_tests PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
set_target_properties(media_tsan_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
add_test(NAME media.ThreadSanitizer COMMAND media_tsan_tests)
set_tests_properties(media.ThreadSanitizer PROPERTIES LABELS "media;tsan" TIMEOUT 300
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# The kernel's notifications, method look-ups and interning while other threads change
# clients, methods and names: the kernel and the toolkit modules it uses, compiled on
# their own under the thread sanitizer (libruv here carries the address sanitizer,
# which cannot share a process with it), with the kernel tests that run those paths on
# several threads.
# Built in the address-sanitized test tree only: a tree built wholly under the thread
# sanitizer runs these tests in kernel_tests, and a release tree runs no tests.
if(RUV_SANITIZE AND NOT RUV_SANITIZE STREQUAL "thread")
    set(ruv_tsan_juce_modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics)
    set(ruv_tsan_juce_sources)
    foreach(juce_source IN LISTS ruv_juce_sources)
        foreach(module IN LISTS ruv_tsan_juce_modules)
            if(juce_source MATCHES "/${module}/[^/]+$")
                list(APPEND ruv_tsan_juce_sources "${juce_source}")
            endif()
        endforeach()
    endforeach()
    add_library(ruv_tsan_juce OBJECT ${ruv_tsan_juce_sources}
        "${PROJECT_SOURCE_DIR}/third_party/juce-xembed/juce_xembed.cpp")
    target_link_libraries(ruv_tsan_juce PUBLIC ruv_juce_config PRIVATE PkgConfig::RUV_JUCE_GRAPHICS)
    target_compile_definitions(ruv_tsan_juce PRIVATE JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0)
    target_include_directories(ruv_tsan_juce SYSTEM PRIVATE ${RUV_CURL_INCLUDE_DIRS})
    set_property(TARGET ruv_tsan_juce PROPERTY COMPILE_OPTIONS -fsanitize=thread -g -O1 -w)
    get_target_property(ruv_juce_launcher ruv_juce CXX_COMPILER_LAUNCHER)
    if(ruv_juce_launcher)
        set_target_properties(ruv_tsan_juce PROPERTIES CXX_COMPILER_LAUNCHER "${ruv_juce_launcher}")
    endif()

    file(GLOB_RECURSE ruv_tsan_kernel_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/kernel/*.cpp")
    list(FILTER ruv_tsan_kernel_sources EXCLUDE REGEX "/kernel/tests/")
    add_executable(kernel_tsan_tests ${ruv_tsan_kernel_sources} $<TARGET_OBJECTS:ruv_tsan_juce>
        "${PROJECT_SOURCE_DIR}/kernel/tests/concurrent_lookup_test.cpp"
        "${PROJECT_SOURCE_DIR}/kernel/tests/outlet_cache_race_test.cpp"
        "${PROJECT_SOURCE_DIR}/kernel/tests/connection_reclaim_test.cpp"
        "${PROJECT_SOURCE_DIR}/kernel/tests/outlet_probe_race_test.cpp"
        "${PROJECT_SOURCE_DIR}/kernel/tests/symbol_race_test.cpp"
        "${PROJECT_SOURCE_DIR}/kernel/tests/container_race_test.cpp"
        "${PROJECT_SOURCE_DIR}/kernel/tests/tsan/kernel_tsan_main.cpp")
    set_property(TARGET kernel_tsan_tests PROPERTY COMPILE_OPTIONS -fsanitize=thread -g -O1)
    set_property(TARGET kernel_tsan_tests PROPERTY LINK_OPTIONS -fsanitize=thread)
    target_compile_definitions(kernel_tsan_tests PRIVATE RUV_VERSION_STRING="${PROJECT_VERSION}")
    target_include_directories(kernel_tsan_tests PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/kernel/include"
        "${RUV_TEST_SUPPORT_DIR}")
    target_link_libraries(kernel_tsan_tests PRIVATE ruv_warnings ruv_juce_config ${RUV_JUCE_SYSTEM_LIBS} ZLIB::ZLIB
        GTest::gtest)
    set_target_properties(kernel_tsan_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    add_test(NAME kernel.ThreadSanitizer COMMAND "${RUV_TEST_ENV}" $<TARGET_FILE:kernel_tsan_tests>)
    set_tests_properties(kernel.ThreadSanitizer PROPERTIES LABELS "kernel;tsan" TIMEOUT 300
        ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()

# The system clipboard's tests play another X program that owns the selection.
if(TARGET app_tests)
    target_link_libraries(app_tests PRIVATE X11)
endif()

# Each folder includes only its own layer and those below (the script names them).
add_test(NAME layers.IncludesPointDown COMMAND "${PROJECT_SOURCE_DIR}/scripts/check-layers" "${PROJECT_SOURCE_DIR}")
set_tests_properties(layers.IncludesPointDown PROPERTIES LABELS layers TIMEOUT 300)
# No object file of libruv refers to a symbol of a layer above its own: read from the
# built object files, so it runs once libruv is built.
add_test(NAME layers.LinksPointDown COMMAND "${PROJECT_SOURCE_DIR}/scripts/check-layers"
    --links-only "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
set_tests_properties(layers.LinksPointDown PROPERTIES LABELS layers TIMEOUT 60)
# The link check itself, on two object files of its own: one calls up, one calls down.
set(ruv_layers_fixture_dir "${PROJECT_SOURCE_DIR}/scripts/tests/fixtures/layers")
add_library(ruv_layers_fixture OBJECT "${ruv_layers_fixture_dir}/kernel/layers_fixture_low.c"
    "${ruv_layers_fixture_dir}/app/layers_fixture_high.c")
add_test(NAME layers.LinkCheckFindsUpwardCall
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/tests/check-links-fixture"
    "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/ruv_layers_fixture.dir/scripts/tests/fixtures/layers")
set_tests_properties(layers.LinkCheckFindsUpwardCall PROPERTIES LABELS layers TIMEOUT 60)

# The fuzz targets, each run once over its seed corpus.
include("${PROJECT_SOURCE_DIR}/fuzz/replay/RuvFuzzReplay.cmake")
