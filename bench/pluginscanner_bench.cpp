// The plug-in scanner program's partial rescan of 50 plug-ins that its list already
// holds, up to date: the program starts, walks the plug-in folder, sends a status line
// for each plug-in through its pipe, and loads none of them (budget: under 1 s a scan).
// The bundles are empty folders: were one loaded, it would drop out of the list, and the
// benchmark stops with an error.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/pluginscanner/knownplugins_file.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

constexpr int kPlugins = 50;

fs::path scanner_program()
{
    return fs::path(RUV_PROGRAM).parent_path() / "RuvPlugInScanner";
}

// A home of its own: ~/.vst3 with the plug-in bundles, the preferences folder with the
// list naming each of them as it is now.
struct World {
    fs::path home, prefs, pipe;

    World()
    {
        char pattern[] = "/tmp/ruv-scanner-bench-XXXXXX";
        home = ::mkdtemp(pattern);
        prefs = home / ".config/Ruv";
        pipe = home / "status";
        fs::create_directories(prefs);
        ::mkfifo(pipe.c_str(), 0600);
        juce::KnownPluginList list;
        for (int i = 0; i < kPlugins; i++) {
            const std::string name = "Plug" + std::to_string(i);
            const fs::path bundle = home / ".vst3/Bench" / (name + ".vst3");
            fs::create_directories(bundle / "Contents/x86_64-linux");
            juce::PluginDescription d;
            d.name = name;
            d.descriptiveName = name;
            d.pluginFormatName = "VST3";
            d.category = "Fx";
            d.manufacturerName = "Bench";
            d.version = "1.0.0";
            d.fileOrIdentifier = bundle.string();
            d.lastFileModTime = juce::File(bundle.string()).getLastModificationTime();
            d.uniqueId = d.deprecatedUid = 1000 + i;
            d.numInputChannels = d.numOutputChannels = 2;
            list.addType(d);
        }
        const juce::File file((prefs / "VST3_Scanned_64.xml").string());
        knownplugins::update(file, [&](juce::KnownPluginList &on) {
            for (const auto &t : list.getTypes()) on.addType(t);
        });
    }
    ~World()
    {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    int listed() const
    {
        juce::KnownPluginList list;
        knownplugins::read(juce::File((prefs / "VST3_Scanned_64.xml").string()), list);
        return list.getNumTypes();
    }
};

// Runs the scanner once as the scan link does, reading its status lines meanwhile;
// answers its exit status and counts the lines.
int scan(const World &world, long &lines)
{
    const int reader = ::open(world.pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "RUV_SCANNER_PIPE=", 17) != 0)
            env.emplace_back(*e);
    env.push_back("HOME=" + world.home.string());
    env.push_back("RUV_SCANNER_PIPE=" + world.pipe.string());
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = scanner_program().string();
    const std::string prefs = world.prefs.string();
    std::vector<char *> argv = {const_cast<char *>(program.c_str()), const_cast<char *>(prefs.c_str()),
                                const_cast<char *>("--partial"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        ::close(reader);
        return -1;
    }
    std::atomic<bool> done{false};
    std::thread drain([&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) {
                for (ssize_t i = 0; i < n; i++) lines += buffer[i] == '\n';
            } else if (done) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    int status = 0;
    ::waitpid(pid, &status, 0);
    done = true;
    drain.join();
    ::close(reader);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void BM_PartialRescanOf50ListedPlugins(benchmark::State &state)
{
    if (!fs::exists(scanner_program())) {
        state.SkipWithError("the scanner program is not built");
        return;
    }
    World world;
    long lines = 0;
    for (auto _ : state) {
        lines = 0;
        if (scan(world, lines) != 0) {
            state.SkipWithError("the scanner failed");
            return;
        }
    }
    if (world.listed() != kPlugins) state.SkipWithError("the partial rescan loaded listed plug-ins");
    state.counters["status_lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PartialRescanOf50ListedPlugins)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
