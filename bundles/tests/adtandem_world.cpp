// The tandem audio driver tests' world.
#include "adtandem_world.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ruv/internals.h"
#include "ruv/itm.h"
#include "ruv/loader.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"
#include "test_files.h"

extern char **environ;

namespace fs = std::filesystem;

namespace adtandemtest {

namespace {

fs::path build_folder()
{
    return fs::path(RUV_PROGRAM).parent_path().parent_path();
}

void copy_bundle(const fs::path &from, const fs::path &to)
{
    if (fs::exists(from)) fs::copy(from, to, fs::copy_options::recursive);
}

World make_world()
{
    World w;
    w.root = ruvtest::scratch_folder("adtandem");
    w.drivers = w.root / "ad";
    w.rewire = w.root / "data" / "Propellerhead Software" / "ReWire";
    w.name = "rwt" + std::to_string(getpid());
    fs::create_directories(w.drivers);
    fs::create_directories(w.root / "mididrivers");
    const fs::path ad = build_folder() / "share" / "ruv" / "ad";
    copy_bundle(ad / "ad_tandem.rvq", w.drivers / "ad_tandem.rvq");
    copy_bundle(ad / "GubReWireDevice.bundle", w.drivers / "GubReWireDevice.bundle");
    copy_bundle(build_folder() / "share" / "ruv" / "mididrivers" / "midi_tandem.rvq",
                w.root / "mididrivers" / "midi_tandem.rvq");
    setenv("XDG_DATA_HOME", (w.root / "data").c_str(), 1);
    gensym("__#appname#__")->thing = reinterpret_cast<object *>(gensym(w.name.c_str()));

    // The copies no longer find the frameworks folder by their own path.
    EXPECT_TRUE(
        dlopen((build_folder() / "lib" / "frameworks" / "libRuvReWire.so").c_str(), RTLD_NOW | RTLD_GLOBAL))
        << dlerror();
    EXPECT_EQ(audioengine_load(), 0);
    EXPECT_EQ(path_addpath(ruvtest::folder_id(w.root), 1, 0), 0);
    internals_initclass();
    // The program's transports are there before the engine loads its drivers.
    itm_initclass();
    sysmidi_init();
    EXPECT_EQ(external_load("ad_tandem.rvq", ruvtest::folder_id(w.drivers), gensym("ad_tandem")), 0);
    return w;
}

}  // namespace

World &world()
{
    static World w = make_world();
    return w;
}

void install_rewire()
{
    fs::create_directories(world().rewire);
}

fs::path registration()
{
    return world().rewire / (world().name + " Rewire Device");
}

_adobj *make_driver()
{
    atom a;
    atom_setlong(&a, 1);
    return drivertest::new_driver("ad_tandem", 1, &a);
}

_linksync *hostsync()
{
    using Fn = _linksync *(*)();
    void *bundle =
        dlopen((world().drivers / "ad_tandem.rvq" / "ad_tandem.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto fn = bundle ? reinterpret_cast<Fn>(dlsym(bundle, "gubconnector_hostsync")) : nullptr;
    return fn ? fn() : nullptr;
}

Mixer::Mixer()
{
    const std::string program = (build_folder() / "bin" / "rewire_mixer").string();
    const std::string device = (world().drivers / "GubReWireDevice.bundle" / "GubReWireDevice.so").string();
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, down[0], 0);
    posix_spawn_file_actions_adddup2(&actions, up[1], 1);
    posix_spawn_file_actions_addclose(&actions, down[1]);
    posix_spawn_file_actions_addclose(&actions, up[0]);
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(device.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(down[0]);
    close(up[1]);
    in_ = down[1];
    out_ = fdopen(up[0], "r");
    EXPECT_GT(pid_, 0) << "the stand-in mixer " << program << " did not start";
}

Mixer::~Mixer()
{
    quit();
}

std::string Mixer::ask(const std::string &command)
{
    if (pid_ <= 0) return "";
    const std::string line = command + "\n";
    if (write(in_, line.data(), line.size()) != ssize_t(line.size())) return "";
    std::string answer;
    for (int ch; (ch = fgetc(out_)) != EOF && ch != '\n';) answer += char(ch);
    return answer;
}

bool Mixer::link(long rate, long frames)
{
    if (ask("open " + std::to_string(rate)) != "open 1") return false;
    for (int i = 0; i < 300; ++i) {
        ask("block " + std::to_string(frames));
        if (ask("launched") == "launched 1") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Mixer::quit()
{
    if (pid_ <= 0) return;
    ask("close");
    (void)!write(in_, "quit\n", 5);
    close(in_);
    int status = 0;
    waitpid(pid_, &status, 0);
    fclose(out_);
    pid_ = -1;
}

}  // namespace adtandemtest
