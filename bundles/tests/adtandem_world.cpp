// The tandem audio driver tests' world.
#include "adtandem_world.h"

#include <dlfcn.h>
#include <stdlib.h>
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

namespace fs = std::filesystem;

namespace adtandemtest {

namespace {

fs::path build_folder()
{
    // Each parent_path drops one level: with the program at build/bin/ruv, the first gives
    // build/bin and the second build, beneath which share and lib are looked up.
    return fs::path(RUV_PROGRAM).parent_path().parent_path();
}

void copy_bundle(const fs::path &from, const fs::path &to)
{
    // A bundle that was not built is passed over without an exception, so its absence shows up
    // later, when external_load for ad_tandem.rvq does not return 0.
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
    // This has to come before the engine and the driver load, and has to name the same data folder
    // that w.rewire was built under, or registration() would point at a different place from the
    // one the loaded code uses.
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
    // The world is built on the first call and kept for the whole process, so a failed expectation
    // inside make_world is reported in whichever test asks for it first.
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
    // RTLD_NOLOAD hands back the copy that is already in the process and never loads a second one,
    // whose record would be separate from the driver's. Before the world has loaded the bundle,
    // the answer is null.
    void *bundle =
        dlopen((world().drivers / "ad_tandem.rvq" / "ad_tandem.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto fn = bundle ? reinterpret_cast<Fn>(dlsym(bundle, "gubconnector_hostsync")) : nullptr;
    return fn ? fn() : nullptr;
}

std::string device()
{
    return (world().drivers / "GubReWireDevice.bundle" / "GubReWireDevice.so").string();
}

bool link(tandemtest::Mixer &mixer, long rate, long frames)
{
    if (mixer.ask("open " + std::to_string(rate)) != "open 1") return false;
    // Each turn runs one block before asking, since the driver links while blocks are running. 300
    // turns with 10 ms of sleep make at least 3 seconds before giving up.
    for (int i = 0; i < 300; ++i) {
        mixer.block(int(frames));
        if (mixer.ask("launched") == "launched 1") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void close_mixer(tandemtest::Mixer &mixer)
{
    // A mixer that never started, as in a test that stopped early, has nobody to answer "close",
    // so nothing is sent.
    if (!mixer.started()) return;
    mixer.ask("close");
    mixer.quit();
}

}  // namespace adtandemtest
