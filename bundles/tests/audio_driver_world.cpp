// The audio driver tests' shared world.
#include "audio_driver_world.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"

#ifndef RUV_PROGRAM
#error "RUV_PROGRAM must name the built program"
#endif

namespace fs = std::filesystem;

namespace drivertest {

namespace {

object g_binder_placeholder{};

template <typename F>
F engine_function(const char *name)
{
    // The name is looked up among the globally loaded libraries at each call, so the tests need no
    // link to the engine; the result is null while no loaded library offers the name.
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

bool load_driver(const char *name)
{
    fs::path folder = fs::path(RUV_PROGRAM).parent_path().parent_path() / "share" / "ruv" / "ad";
    std::string bundle = std::string(name) + ".rvq";
    if (!fs::exists(folder / bundle)) return false;
    // A bundle that an earlier test loaded counts as success without loading it again.
    if (external_isloaded(bundle.c_str(), ruvtest::folder_id(folder))) return true;
    return external_load(bundle.c_str(), ruvtest::folder_id(folder), gensym(name)) == 0;
}

_adobj *new_driver(const char *name, long argc, atom *argv, bool bound)
{
    symbol *di2 = gensym("#DI2");
    void *was = di2->thing;
    // The symbol is bound only while the constructor runs, and its former value is put back
    // afterwards, also when no driver was made.
    di2->thing = bound ? &g_binder_placeholder : nullptr;
    auto *d = static_cast<_adobj *>(object_new_typed(gensym("box"), gensym(name), argc, argv));
    di2->thing = was;
    return d;
}

void set_dspstate(bool on)
{
    auto *dsp = static_cast<object *>(gensym("dsp")->thing);
    ASSERT_TRUE(dsp) << "the audio engine stand-in is not loaded";
    atom a;
    atom_setlong(&a, on ? 1 : 0);
    typedmess(dsp, gensym("attr_dspstate"), 1, &a);
    // Reading the log here throws away what the switch itself caused, so the next engine_log call
    // starts with what the test does next.
    engine_log();
}

std::string engine_log()
{
    auto take = engine_function<char *(*)()>("ruvaudio_takelog");
    if (!take) return "(no engine)";
    char *text = take();
    // The text is copied before it is freed, and a null text becomes an empty log.
    std::string log = text ? text : "";
    std::free(text);
    return log;
}

std::string binbuf_text(binbuf *b)
{
    ruv_handle h = sysmem_newhandle(0);
    long size = 0;
    binbuf_totext(b, h, &size);
    std::string text(*h, size_t(size));
    sysmem_freehandle(h);
    return text;
}

ProcessRecord &record()
{
    static ProcessRecord r;
    return r;
}

void record_process(_adobj *driver, long n)
{
    ProcessRecord &r = record();
    if (engine_function<long (*)()>("ruvaudio_getprocessflag")() == 1) r.flagged.fetch_add(1);
    for (int64_t i = 0; i < driver->numoutputs; ++i)
        for (long s = 0; s < n; ++s) driver->outbufs[i][s] = r.level;
    // The length is stored before the count goes up, so a test thread that waits for the count to
    // rise then finds the length of that call or a later one, and not the one before.
    r.frames = n;
    r.calls.fetch_add(1);
}

}  // namespace drivertest
