// The Ruv program run as a process, as a user runs it without a display: the version
// line, the start-up and shutdown steps in their order (traced), the command line's
// documents, and the orderly quit on SIGTERM and SIGINT with exit status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct ProcessRun {
    std::string out, err;
    int status = -1;  // exit status, or 128 + signal
};

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// This process's environment without the display: the program runs as it does without
// one, also when this test program was given a display.
std::vector<char *> environment_without_display()
{
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XAUTHORITY=", 11) != 0 &&
            std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

// Where the program finds its folders: the test's private root, or (with a home
// folder given) the program's own folders beside it, with that folder as the user's
// home, as a new user starts it; `env` adds to the environment.
struct Folders {
    std::string home;
    std::vector<std::string> env;
};

// Runs Ruv without a display, with the arguments (the test's private root first). Once standard output
// holds `ready`, waits a moment, calls `before_signal` with the process id (when
// given) and sends `sig` (0: none, the program is expected to end by itself). Gives
// up, killing it, after 60 s.
ProcessRun run_ruv(std::vector<std::string> args, const std::string &ready, int sig,
                   const std::function<void(pid_t)> &before_signal = {}, const Folders &folders = {})
{
    const char *home = getenv("RUV_TEST_HOME");
    std::string root = std::string("-ruvroot=") + (home ? home : "/tmp");
    if (folders.home.empty()) args.insert(args.begin(), root);
    args.insert(args.begin(), RUV_PROGRAM);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    ProcessRun run;
    std::vector<char *> env = environment_without_display();
    std::vector<std::string> added = folders.env;
    if (!folders.home.empty()) {
        std::erase_if(env, [](char *e) { return e && std::strncmp(e, "HOME=", 5) == 0; });
        added.push_back("HOME=" + folders.home);
    }
    for (std::string &e : added) env.insert(env.end() - 1, e.data());
    int spawned = posix_spawn(&pid, RUV_PROGRAM, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0) return run;

    const auto start = std::chrono::steady_clock::now();
    bool signalled = false, out_open = true, err_open = true;
    std::chrono::steady_clock::time_point ready_at{};
    while (out_open || err_open) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        poll(fds, 2, 50);
        char buffer[4096];
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                run.out.append(buffer, (size_t)n);
            else
                out_open = false;
        }
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(err[0], buffer, sizeof buffer);
            if (n > 0)
                run.err.append(buffer, (size_t)n);
            else
                err_open = false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (sig && !signalled && run.out.find(ready) != std::string::npos) {
            if (ready_at == std::chrono::steady_clock::time_point{}) ready_at = now;
            if (now - ready_at > std::chrono::milliseconds(300)) {
                if (before_signal) before_signal(pid);
                kill(pid, sig);
                signalled = true;
            }
        }
        if (now - start > std::chrono::seconds(60)) {
            ADD_FAILURE() << "Ruv did not end; output so far:\n" << run.out << run.err;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The index of the first line equal to `line`, or -1.
long index_of(const std::vector<std::string> &lines, const std::string &line)
{
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : (long)(it - lines.begin());
}

const char *kReady = "startup: start eventcontext_end (event contexts)";

TEST(RuvProcess, QuitSignalsShutDownInOrderWithStatusZero)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ProcessRun run = run_ruv({"-trace-startup"}, kReady, sig);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> lines = lines_of(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "startup: start locale (startup)") << "the trace starts before anything else";
        EXPECT_NE(index_of(lines, "Ruv " RUV_VERSION_STRING), -1);

        // "A before B": the start-up order, then the shutdown order.
        const std::pair<const char *, const char *> order[] = {
            {"start locale", "start systhread_init"},
            {"start systhread_init", "start mess_init"},
            {"start mess_init", "start utils_init"},
            {"start utils_init", "start defer_init"},
            {"start defer_init", "start obex_init"},
            {"start obex_init", "start charset_init"},
            {"start charset_init", "start jsonreader_initclass"},
            {"start jsonreader_initclass", "start fileformat_init"},
            {"start fileformat_init", "start path_init"},
            {"start path_init", "start m_obj_init"},
            {"start m_obj_init", "start eventcontext_startup"},
            {"start eventcontext_startup", "start fontinfo_init"},
            {"start fontinfo_init", "start sched_init"},
            {"start sched_init", "start itm_initclass"},
            {"start itm_initclass", "start sched_midiinit"},
            {"start sched_midiinit", "start proxy_initclass"},
            {"start proxy_initclass", "start sched_start"},
            {"start sched_start", "start eventcontext_end"},
            {"start eventcontext_end", "stop ruvapplication_init"},
            {"stop ruvapplication_init", "stop itm_initclass"},
            {"stop itm_initclass", "stop obex_init"},
            {"stop obex_init", "stop sched_init"},
            {"stop sched_init", "stop path_init"},
            {"stop path_init", "stop mainthread_init"},
            {"stop mainthread_init", "stop systhread_init"},
        };
        auto find_step = [&](const std::string &prefix) -> long {
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].rfind("startup: " + prefix + " (", 0) == 0) return (long)i;
            return -1;
        };
        for (const auto &[a, b] : order) {
            long ia = find_step(a), ib = find_step(b);
            EXPECT_NE(ia, -1) << a;
            EXPECT_NE(ib, -1) << b;
            EXPECT_LT(ia, ib) << a << " before " << b;
        }
    }
}

TEST(RuvProcess, MissingDocumentIsReportedAndTheProgramGoesOn)
{
    ProcessRun run = run_ruv(
        {"-trace-startup", "/no/such/folder/missing.ruvpat", "-psn_0_1234", "/zqk", "/no/such/after.ruvpat"},
        kReady, SIGTERM);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> err = lines_of(run.err);
    EXPECT_EQ(std::count(err.begin(), err.end(), "Ruv: unable to open /no/such/folder/missing.ruvpat"), 1)
        << run.err;
    EXPECT_EQ(run.err.find("after.ruvpat"), std::string::npos) << "the scan stops at /zqk";
    EXPECT_EQ(run.err.find("psn"), std::string::npos) << "options are skipped";
}

TEST(RuvProcess, HostMarkerStopsTheScanButOnlyWithDigits)
{
    ProcessRun run =
        run_ruv({"-trace-startup", "/no/such/qzv_abc", "qzv_12", "/no/such/later.ruvpat"}, kReady, SIGTERM);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("Ruv: unable to open /no/such/qzv_abc"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("later.ruvpat"), std::string::npos) << run.err;
}

}  // namespace

namespace {

void write_file(const std::string &path, const std::string &text)
{
    std::string folder = path.substr(0, path.rfind('/'));
    std::string command = "mkdir -p '" + folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
}

// A folder that the test writes and removes when it ends: the tests of one run share
// the root, and start-up files left there would run in every later program.
struct RemovedAtEnd {
    std::filesystem::path folder;
    ~RemovedAtEnd() { std::filesystem::remove_all(folder); }
};

// The application's "init" folder (the resources folder under the test root): its
// message files reach the application object, sub-folders are loaded too, a folder
// named "disabled" is skipped. The quit comes from a start-up file, so the program
// ends by itself.
TEST(RuvProcess, InitFolderFilesReachTheApplicationObject)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string init = std::string(home) + "/share/ruv/init";
    const RemovedAtEnd removed{init};
    write_file(init + "/disabled/never.txt", "ruv neverdeliveredmessage;\n");
    write_file(init + "/a-first.txt", "ruv nosuchselector 1 2;\n");
    write_file(init + "/later/quit.txt", "ruv quit;\n");

    ProcessRun run = run_ruv({}, "", 0);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("nosuchselector"), std::string::npos) << "a-first.txt was read:\n" << run.out;
    EXPECT_EQ(run.out.find("neverdeliveredmessage"), std::string::npos) << "disabled/ was skipped:\n"
                                                                        << run.out;
}

}  // namespace

namespace {

std::string read_all(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

// A start-up that stops part-way is followed by a complete shutdown: what started is
// undone, what never started is left alone, and a preference file that was never
// read is never written over.
TEST(RuvProcess, FailedStartupShutsDownWhatRanAndKeepsThePreferenceFile)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string prefs = std::string(home) + "/home/.config/Ruv/ruvpreferences.ruvpref";
    const std::string old = "{\n\t\"slop\" : 25.0,\n\t\"somebodyelses\" : \"kept as it is\"\n}\n";
    write_file(prefs, old);

    ProcessRun run = run_ruv({"-trace-startup", "-startup-fail-after=m_obj_init"}, "", 0);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("Ruv: start-up stopped after m_obj_init"), std::string::npos) << run.err;
    std::vector<std::string> lines = lines_of(run.out);
    EXPECT_NE(index_of(lines, "startup: start m_obj_init (application)"), -1);
    EXPECT_EQ(index_of(lines, "startup: start preferences_load (preferences)"), -1) << run.out;
    EXPECT_EQ(index_of(lines, "startup: start sched_init (scheduler)"), -1) << "the main start-up never ran";
    for (const char *stop : {"stop m_obj_init (application)", "stop path_init (paths)",
                             "stop obex_init (objects)", "stop systhread_init (threads)"})
        EXPECT_NE(index_of(lines, std::string("startup: ") + stop), -1) << stop;
    EXPECT_EQ(index_of(lines, "startup: stop preferences_load (preferences)"), -1);
    EXPECT_EQ(index_of(lines, "startup: stop sched_init (scheduler)"), -1);
    EXPECT_EQ(read_all(prefs), old) << "the preference file is unchanged";

    // Stopped after the main start-up's scheduler: preferences were read, so they are
    // written back, and the scheduler is closed after the object layer's workers.
    run = run_ruv({"-trace-startup", "-startup-fail-after=sched_init"}, "", 0);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    lines = lines_of(run.out);
    long workers = index_of(lines, "startup: stop obex_init (objects)");
    long sched = index_of(lines, "startup: stop sched_init (scheduler)");
    EXPECT_NE(workers, -1);
    EXPECT_LT(workers, sched);
    EXPECT_EQ(index_of(lines, "startup: start fileutils_init (preferences)"), -1);
    EXPECT_NE(read_all(prefs).find("somebodyelses"), std::string::npos)
        << "a preference nobody defined survives the save";
}

}  // namespace

namespace {

// A document named relative to the working folder opens (the test runs in its
// private HOME) and its patch runs.
TEST(RuvProcess, ADocumentNamedRelativeToTheWorkingFolderOpensAndRuns)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string example = read_all(std::string(RUV_SOURCE_DIR) + "/examples/hello.ruvpat");
    ASSERT_NE(example, "<missing>");
    write_file(std::string(home) + "/docs/hello.ruvpat", example);
    ProcessRun run = run_ruv({"docs/hello.ruvpat"}, "table: 5 squared 25", SIGTERM);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("unable to open"), std::string::npos) << run.err;
    std::vector<std::string> lines = lines_of(run.out);
    EXPECT_NE(index_of(lines, "hello: Hello from Ruv"), -1) << run.out;
    EXPECT_NE(index_of(lines, "table: 3 squared 9"), -1) << run.out;
}

// A document's load bang runs once the document has loaded, and what it prints
// reaches standard output while the program runs: the quit signal is sent only once
// the line has arrived, so a line held back until the shutdown's last flush never
// lets the program end here.
TEST(RuvProcess, WhatALoadBangPrintsArrivesWhileTheProgramRuns)
{
    ProcessRun run = run_ruv({std::string(RUV_FIXTURES_DIR) + "/loaded.ruvpat"}, "loaded: bang\n", SIGTERM);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "loaded: bang"), 1) << run.out;
    EXPECT_LT(index_of(lines, "Ruv " RUV_VERSION_STRING), index_of(lines, "loaded: bang")) << run.out;
}

// The plug-in scan bundle is loaded at start-up: a document's "vstscan" box starts a
// scan, which without an installed scanner program stops at once and says so.
TEST(RuvProcess, ADocumentsPluginScanBoxFollowsAScan)
{
    ProcessRun run = run_ruv({std::string(RUV_FIXTURES_DIR) + "/plugin_scan.ruvpat"}, "shutdown", SIGTERM);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_NE(index_of(lines, "scan: -1. shutdown <none> <none>"), -1) << run.out;
}

// A scan by the scanner program leaves the next start's plug-in scan to that program:
// the choice is kept in the preferences, and the start-up scan then starts the scanner
// (in its default mode) instead of walking the plug-in folders, deleting no info file.
TEST(RuvProcess, AfterAScannerProgramScanTheNextStartLeavesThePluginsToIt)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string state = std::string(home) + "/scanner";
    const std::string prefs = std::string(home) + "/home/.config/Ruv";
    write_file(state + "/scanner.sh", "#!/bin/sh\necho \"$*\" >> \"" + state +
                                          "/args\"\nls \"$1/VST3s\" > \"" + state + "/listed\"\nexit 0\n");
    std::filesystem::permissions(state + "/scanner.sh", std::filesystem::perms::owner_all);
    const Folders scanner = {{}, {"RUV_PLUGIN_SCANNER=" + state + "/scanner.sh"}};

    ProcessRun run =
        run_ruv({std::string(RUV_FIXTURES_DIR) + "/plugin_scan.ruvpat"}, "shutdown", SIGTERM, {}, scanner);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(index_of(lines_of(run.out), "scan: 1. finished <none> <none>"), -1) << run.out;
    EXPECT_EQ(read_all(state + "/args"), prefs + "\n");

    write_file(prefs + "/VST3s/Stale.vst3info",
               R"({"plug_name": "Stale", "manu_name": "", "juce_id": "/s"})");
    run = run_ruv({std::string(RUV_FIXTURES_DIR) + "/plugin_list.ruvpat"}, "shutdown", SIGTERM, {}, scanner);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_all(state + "/args"), prefs + "\n" + prefs + "\n")
        << "the listing's start-up scan ran the scanner";
    EXPECT_EQ(read_all(state + "/listed"), "Stale.vst3info\n") << "and deleted nothing before it";
}

// The program's own scanner, beside it, scans the plug-ins of the user's ~/.vst3 when
// no other scanner is named: the document's scan box follows it plug-in by plug-in,
// and the plug-in gets its info file.
TEST(RuvProcess, TheScannerBesideTheProgramScansTheUsersPlugins)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path user = std::filesystem::path(home) / "scanning-user";
    std::filesystem::path built;
    for (const char *config : {"Debug", "Release", "RelWithDebInfo", "MinSizeRel"}) {
        const std::filesystem::path p = std::filesystem::path(RUV_BUNDLES_DIR) /
                                        "testing/ruvtestplugin/RuvTestPlugin_artefacts" / config /
                                        "VST3/RuvTestPlugin.vst3";
        if (std::filesystem::exists(p)) built = p;
    }
    ASSERT_FALSE(built.empty()) << "the test plug-in is not built";
    std::filesystem::create_directories(user / ".vst3");
    std::filesystem::copy(built, user / ".vst3/RuvTestPlugin.vst3", std::filesystem::copy_options::recursive);

    ProcessRun run = run_ruv({std::string(RUV_FIXTURES_DIR) + "/plugin_scan.ruvpat"}, "shutdown", SIGTERM, {},
                             {user.string(), {}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    const long scanning = index_of(lines, "scan: 0. <none> VST3 RuvTestPlugin");
    EXPECT_NE(scanning, -1) << run.out << run.err;
    EXPECT_LT(scanning, index_of(lines, "scan: 1. finished <none> <none>")) << run.out;
    EXPECT_NE(
        read_all((user / ".config/Ruv/VST3s/RuvTestPlugin.vst3info").string()).find("\"RuvTestPlugin\""),
        std::string::npos);
    std::filesystem::remove_all(user);
}

// The outside libraries that only some features use are opened on their first use,
// not at start-up (the file index's database engine too: nothing asks the index
// anything), and without a display the toolkit's window system is not started:
// a program that has started and run a first document has mapped none of them, the
// font libraries with the image, XML and compression libraries they link included.
TEST(RuvProcess, AFirstDocumentRunsWithoutTheLibrariesOpenedOnFirstUse)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string example = read_all(std::string(RUV_SOURCE_DIR) + "/examples/hello.ruvpat");
    ASSERT_NE(example, "<missing>");
    write_file(std::string(home) + "/docs/hello.ruvpat", example);
    std::string maps;
    ProcessRun run = run_ruv({"docs/hello.ruvpat"}, "table: 5 squared 25", SIGTERM,
                             [&](pid_t pid) { maps = read_all("/proc/" + std::to_string(pid) + "/maps"); });
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(maps.find("libruv.so"), std::string::npos) << maps;
    for (const char *library : {"libcrypto.so", "libicuuc.so", "libicui18n.so", "libjpeg.so", "libpcre2-8.so",
                                "libyaml-0.so", "libX11.so", "libasound.so", "libFLAC.so", "libogg.so",
                                "libvorbis.so", "libvorbisenc.so", "libvorbisfile.so", "libsqlite3.so",
                                "libfontconfig.so", "libfreetype.so", "libpng16.so", "libexpat.so",
                                "libbrotlidec.so", "libz.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
}

// With the program's own folders, its MIDI driver loads, and with no JACK server to
// answer it leaves the JACK client library (and the database library that comes with
// it) unopened; where the ALSA sequencer's device does not open, the ALSA library too.
TEST(RuvProcess, TheMidiDriverLoadsWithoutTheJackLibraryWhenNoServerAnswers)
{
    const int seq = open("/dev/snd/seq", O_RDWR | O_CLOEXEC);
    if (seq >= 0) close(seq);
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string user = std::string(home) + "/ownfolders";
    std::filesystem::create_directories(user);
    std::string maps;
    ProcessRun run = run_ruv({std::string(RUV_FIXTURES_DIR) + "/loaded.ruvpat"}, "loaded: bang\n", SIGTERM,
                             [&](pid_t pid) { maps = read_all("/proc/" + std::to_string(pid) + "/maps"); },
                             {user, {"JACK_DEFAULT_SERVER=ruvtest-nobody-" + std::to_string(getpid())}});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(maps.find("/portmesh.so"), std::string::npos) << run.out << maps;
    std::vector<const char *> unopened = {"libjack.so", "libdb-"};
    if (seq < 0) {
        unopened.push_back("libasound.so");
        EXPECT_NE(run.out.find(
                      "portmesh: ALSA sequencer: /dev/snd/seq does not open; JACK: no JACK server answers"),
                  std::string::npos)
            << run.out;
    }
    for (const char *library : unopened)
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
    std::filesystem::remove_all(user);
}

}  // namespace

namespace {

// The command line's words: "qzv_" with letters is a document name, not the host
// edition's marker; a quoted name padded with blanks is trimmed and unquoted; a
// folder is no document.
TEST(RuvProcess, CommandLineWordsAreTrimmedUnquotedAndOnlyDigitMarkersStop)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string example = read_all(std::string(RUV_SOURCE_DIR) + "/examples/hello.ruvpat");
    ASSERT_NE(example, "<missing>");
    write_file(std::string(home) + "/docs/hello.ruvpat", example);

    const struct {
        std::vector<std::string> args;
        const char *error;  // the one line about a name that cannot be opened, or ""
        bool opens;         // the example runs
    } cases[] = {
        {{"qzv_ab"}, "Ruv: unable to open qzv_ab", false}, {{"docs"}, "Ruv: unable to open docs", false},
        {{"  \"docs/hello.ruvpat\"  "}, "", true},         {{"qzv_12", "docs/hello.ruvpat"}, "", false},
        {{"-anything", "docs/hello.ruvpat"}, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        ProcessRun run =
            run_ruv(c.args, c.opens ? "table: 5 squared 25" : "Ruv " RUV_VERSION_STRING, SIGTERM);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> err = lines_of(run.err);
        if (*c.error)
            EXPECT_EQ(std::count(err.begin(), err.end(), c.error), 1) << run.err;
        else
            EXPECT_EQ(run.err.find("unable to open"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("no document name"), std::string::npos) << run.out;
        EXPECT_EQ(index_of(lines_of(run.out), "hello: Hello from Ruv") != -1, c.opens) << run.out;
    }
}

}  // namespace

namespace {

// A quit signal while the message debugger holds a stop ends the program in order:
// the stop is aborted, so the rest of the stopped chain never runs, and the shutdown
// follows. Start-up files turn tracing on and pause, so that the example's first
// delivery stops; the folder goes again, since the tests of one run share the root.
TEST(RuvProcess, AQuitSignalWhileTheDebuggerHoldsAStopEndsTheProgram)
{
    const char *home = getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::string example = read_all(std::string(RUV_SOURCE_DIR) + "/examples/hello.ruvpat");
    ASSERT_NE(example, "<missing>");
    write_file(std::string(home) + "/docs/hello.ruvpat", example);
    const std::filesystem::path init = std::filesystem::path(home) / "share/ruv/init";
    const RemovedAtEnd removed{init};
    write_file((init / "debug.txt").string(), "ruv traceenable;\nruv tracepause;\n");
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ProcessRun run = run_ruv({"-trace-startup", "docs/hello.ruvpat"}, "Ruv " RUV_VERSION_STRING, sig);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        std::vector<std::string> lines = lines_of(run.out);
        EXPECT_EQ(index_of(lines, "hello: Hello from Ruv"), -1) << "the stopped chain went on:\n" << run.out;
        EXPECT_EQ(run.out.find("Quitting is not possible now"), std::string::npos) << run.out;
        EXPECT_NE(index_of(lines, "startup: stop ruvapplication_init (application)"), -1) << run.out;
        if (HasFailure()) break;  // a program that outlives the signal costs a minute each
    }
}

}  // namespace
