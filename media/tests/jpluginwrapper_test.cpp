// The plug-in wrapper "jpluginwrapper" with the in-tree test plug-in: finding it by
// name, by file and through the cache, refusing plug-ins outside the plug-in folders,
// processing in place with MIDI, parameters and their reports, attributes, preset
// files, state blobs, and freeing a wrapper in the middle of a block.
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "media/midi/direct_call.h"
#include "plugin_world.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/lockfreequeue.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;
using plugintest::Owner;

namespace {

constexpr uint32_t kPresetType = RUV_FOURCC('V', '3', 'p', 's');

class PluginWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins_ = plugintest::installed_plugins();
        fs::remove(plugintest::cache_path());
        owner_ = plugintest::new_owner();
    }
    void TearDown() override
    {
        for (object *w : wrappers_) object_free(w);
        plugintest::free_owner(owner_);
    }

    object *make(const char *text = "")
    {
        object *w =
            plugintest::new_wrapper("VST3", "RuvTestPlugin.vst3", ruvtest::folder_id(plugins_), owner_, text);
        if (w) wrappers_.push_back(w);
        return w;
    }
    void drop(object *w)
    {
        wrappers_.erase(std::remove(wrappers_.begin(), wrappers_.end(), w), wrappers_.end());
        object_free(w);
    }

    static std::string text_of(object *w, const char *selector, long index)
    {
        const char *out = nullptr;
        ruv::direct_call_void(w, gensym(selector), index, &out);
        return out ? out : "(null)";
    }
    static double parameter(object *w, long index)
    {
        double value = -1;
        ruv::direct_call_void(w, gensym("getparameter"), index, &value);
        return value;
    }
    static void set_parameter(object *w, long index, double value)
    {
        ruv::direct_call_void(w, gensym("setparameter"), index, value);
    }
    static std::vector<double> attr(object *w, const char *name)
    {
        long ac = 0;
        atom *av = nullptr;
        std::vector<double> values;
        if (object_attr_getvalueof(w, gensym(name), &ac, &av) == 0)
            for (long i = 0; i < ac; ++i) values.push_back(atom_getfloat(av + i));
        if (av) sysmem_freeptr(av);
        return values;
    }

    fs::path plugins_;
    Owner *owner_ = nullptr;
    std::vector<object *> wrappers_;
};

TEST_F(PluginWrapper, OnlyTheVst3FormatExists)
{
    struct Case {
        const char *format;
        bool made;
    } const cases[] = {{"VST", false}, {"AudioUnit", false}, {"vst3", true}, {"VST3", true}};
    for (const Case &c : cases) {
        ConsoleCapture cap;
        object *w =
            plugintest::new_wrapper(c.format, "RuvTestPlugin.vst3", ruvtest::folder_id(plugins_), owner_);
        EXPECT_EQ(w != nullptr, c.made) << c.format;
        if (w) {
            uint32_t types[2] = {0, 0};
            symbol *exts[2] = {nullptr, nullptr};
            short count = -1;
            ruv::direct_call_void(w, gensym("presetfiletypes"), types, exts, &count);
            // The preset record is looked up by the exact name given.
            if (std::strcmp(c.format, "VST3") == 0) {
                EXPECT_EQ(count, 1);
                EXPECT_EQ(types[0], kPresetType);
                EXPECT_STREQ(exts[0]->name, "vst3preset");
            } else {
                EXPECT_EQ(count, 0);
            }
            object_free(w);
        } else {
            EXPECT_EQ(cap.texts(),
                      std::vector<std::string>{std::string(c.format) + ": not a valid plug-in format"});
        }
    }
}

TEST_F(PluginWrapper, FoundByNameIsCachedAndThenTakenFromTheCache)
{
    ASSERT_TRUE(make());
    std::string cache = ruvtest::read_file(plugintest::cache_path());
    ASSERT_NE(cache.find("<KNOWNPLUGINS>"), std::string::npos) << cache;
    EXPECT_NE(cache.find("name=\"RuvTestPlugin\""), std::string::npos) << cache;
    struct stat before {};
    ASSERT_EQ(stat(plugintest::cache_path().c_str(), &before), 0);

    // By its file, the description comes from the cache, which is not written again.
    std::string file = (plugins_ / "RuvTestPlugin.vst3").string();
    object *w = make(file.c_str());
    ASSERT_TRUE(w);
    struct stat after {};
    ASSERT_EQ(stat(plugintest::cache_path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ruvtest::read_file(plugintest::cache_path()), cache);
    const char *name = nullptr;
    ruv::direct_call_void(w, gensym("getpluginname"), &name);
    ASSERT_TRUE(name);
    EXPECT_STREQ(name, "RuvTestPlugin");
    symbol *title = object_attr_getsym(w, gensym("title"));
    EXPECT_STREQ(title->name, file.c_str());
}

TEST_F(PluginWrapper, LoadsOnlyFromThePluginFoldersOrTheCache)
{
    fs::path elsewhere = ruvtest::scratch_folder("plugins-elsewhere");
    fs::copy(plugintest::built_plugin(), elsewhere / "RuvTestPlugin.vst3", fs::copy_options::recursive);
    fs::create_symlink(elsewhere / "RuvTestPlugin.vst3", plugins_ / "Linked.vst3");
    std::string outside = (elsewhere / "RuvTestPlugin.vst3").string();
    struct Case {
        const char *name;
        short folder;
        std::string text;
    } const cases[] = {
        {"RuvTestPlugin.vst3", 0, outside},
        {"RuvTestPlugin.vst3", ruvtest::folder_id(elsewhere), ""},
        {"Linked.vst3", ruvtest::folder_id(plugins_), ""},
        {"Missing.vst3", ruvtest::folder_id(plugins_), ""},
    };
    for (const Case &c : cases) {
        ConsoleCapture cap;
        EXPECT_EQ(plugintest::new_wrapper("VST3", c.name, c.folder, owner_, c.text.c_str()), nullptr)
            << c.name;
        EXPECT_EQ(cap.texts(), std::vector<std::string>{std::string(c.name) + ": plugin file not found"});
    }
    // A file the cache lists loads from where the cache says it is.
    ASSERT_TRUE(make());
    std::string cache = ruvtest::read_file(plugintest::cache_path());
    std::string listed = (plugins_ / "RuvTestPlugin.vst3").string();
    size_t at = cache.find(listed);
    ASSERT_NE(at, std::string::npos);
    cache.replace(at, listed.size(), outside);
    ruvtest::write_file(plugintest::cache_path(), cache);
    EXPECT_TRUE(make(outside.c_str()));
    fs::remove(plugins_ / "Linked.vst3");
    fs::remove_all(elsewhere);
}

TEST_F(PluginWrapper, ProcessesInPlaceAndPassesMidiThrough)
{
    object *w = make();
    ASSERT_TRUE(w);
    ruv::direct_call_void(w, gensym("setsamplerateandvectorsize"), 48000L, 64L);
    set_parameter(w, 0, 0.5);
    std::vector<float> left(64, 1.0f), right(64, -0.5f);
    float *channels[2] = {left.data(), right.data()};
    lockfreequeue *in = lockfreequeue_new(16, 4);
    lockfreequeue *out = lockfreequeue_new(16, 4);
    const uint8_t on[4] = {0x90, 60, 100, 0}, off[4] = {0x80, 60, 0, 0};
    lockfreequeue_push(in, on);
    lockfreequeue_push(in, off);
    ruv::direct_call_void(w, gensym("perform"), channels, 2L, 64L, in, out);
    EXPECT_FLOAT_EQ(left[0], 0.5f);
    EXPECT_FLOAT_EQ(left[63], 0.5f);
    EXPECT_FLOAT_EQ(right[10], -0.25f);
    EXPECT_EQ(lockfreequeue_count(in), 0);
    std::vector<std::vector<int>> got;
    uint8_t item[4];
    while (lockfreequeue_pop(out, item) == LOCKFREEQUEUE_OK)
        got.push_back({item[0], item[1], item[2], item[3]});
    std::vector<std::vector<int>> expected = {{0x90, 60, 100, 0}, {0x80, 60, 0, 0}};
    EXPECT_EQ(got, expected);
    // The play head asked the owner for its transport during the block.
    EXPECT_GT(owner_->timeupdates, 0);

    // Without double precision, perform64 leaves the samples alone.
    EXPECT_EQ(ruv::direct_call<long>(w, gensym("canperform64"), -1L), 0);
    std::vector<double> wide(64, 1.0);
    double *wides[2] = {wide.data(), wide.data()};
    ruv::direct_call_void(w, gensym("perform64"), wides, 2L, 64L, in, out);
    EXPECT_EQ(wide[5], 1.0);
    lockfreequeue_free(in);
    lockfreequeue_free(out);
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own entry (its header does not come with this compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                          void (*)(const volatile void *));

// Allocations of the thread that counts, through the sanitizer's allocator hooks
// (installed once: they cannot be taken out again). An allocation made by code of the
// plug-in itself is the plug-in's business; any other is the host's, and is noted with
// the functions it came through.
thread_local bool t_counting = false;
thread_local std::vector<std::string> *t_host_allocations = nullptr;

void count_allocation(const volatile void *, size_t)
{
    if (!t_counting) return;
    t_counting = false;  // backtrace and dladdr may allocate themselves
    void *frames[48];
    const int n = backtrace(frames, 48);
    bool plugin = false;
    std::string where;
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname) continue;
        if (std::strstr(info.dli_fname, "RuvTestPlugin")) plugin = true;
        if (i < 2 || i > 12) continue;
        char frame[320];
        if (info.dli_sname)
            snprintf(frame, sizeof frame, "%s < ", info.dli_sname);
        else  // a function of no exported name: its library and offset, for addr2line
            snprintf(frame, sizeof frame, "%s+0x%lx < ", info.dli_fname,
                     static_cast<unsigned long>(static_cast<const char *>(frames[i]) -
                                                static_cast<const char *>(info.dli_fbase)));
        where += frame;
    }
    if (!plugin && t_host_allocations) t_host_allocations->push_back(where);
    t_counting = true;
}
void ignore_free(const volatile void *) {}
#endif

// A block, MIDI in and out included, allocates nothing on the audio thread on the
// host's side (the wrapper, the toolkit's hosting). The test plug-in, built with the
// toolkit's plug-in side, makes an allocation of its own in each block; that one is
// the plug-in's and is left to it.
TEST_F(PluginWrapper, ABlockAllocatesNothingOnTheHostsSide)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks";
#else
    static const int installed = __sanitizer_install_malloc_and_free_hooks(count_allocation, ignore_free);
    ASSERT_NE(installed, 0);
    object *w = make();
    ASSERT_TRUE(w);
    ruv::direct_call_void(w, gensym("setsamplerateandvectorsize"), 48000L, 64L);
    std::vector<float> left(64, 1.0f), right(64, -0.5f);
    float *channels[2] = {left.data(), right.data()};
    lockfreequeue *in = lockfreequeue_new(16, 4);
    lockfreequeue *out = lockfreequeue_new(16, 4);
    const uint8_t on[4] = {0x90, 60, 100, 0};
    // The first block may set things up.
    ruv::direct_call_void(w, gensym("perform"), channels, 2L, 64L, in, out);
    method perform = object_method_direct_getmethod(w, gensym("perform"));
    ASSERT_NE(perform, nullptr);
    auto fn = reinterpret_cast<void (*)(object *, float **, long, long, lockfreequeue *, lockfreequeue *)>(perform);
    std::vector<std::string> host;
    host.reserve(64);
    t_host_allocations = &host;
    // The count works: an allocation of the test's own is seen.
    t_counting = true;
    int *volatile seen = new int(3);
    t_counting = false;
    delete seen;
    ASSERT_EQ(host.size(), 1u);
    host.clear();
    for (int block = 0; block < 20; ++block) {
        uint8_t item[4];
        while (lockfreequeue_pop(out, item) == LOCKFREEQUEUE_OK) {
        }
        lockfreequeue_push(in, on);
        t_counting = true;
        fn(w, channels, 2, 64, in, out);
        t_counting = false;
    }
    t_host_allocations = nullptr;
    EXPECT_EQ(host, std::vector<std::string>{});
    lockfreequeue_free(in);
    lockfreequeue_free(out);
#endif
}

TEST_F(PluginWrapper, ParametersByIndexAndName)
{
    object *w = make();
    ASSERT_TRUE(w);
    EXPECT_EQ(text_of(w, "getparametername", 0), "Gain");
    EXPECT_EQ(text_of(w, "getparametername", 1), "Sleep");
    EXPECT_EQ(text_of(w, "getparametername", 99), "");
    EXPECT_EQ(text_of(w, "getparametername", -1), "");
    EXPECT_EQ(parameter(w, 99), 0.0);
    EXPECT_DOUBLE_EQ(parameter(w, 0), 1.0);
    EXPECT_EQ(ruv::direct_call<long>(w, gensym("getparameterindex"), -9L, gensym("Sleep")), 1);
    EXPECT_EQ(ruv::direct_call<long>(w, gensym("getparameterindex"), -9L, gensym("sleep")), -1);

    // A change made by the owner comes back to it, on the same thread.
    set_parameter(w, 0, 0.25);
    EXPECT_NEAR(parameter(w, 0), 0.25, 1e-6);
    ASSERT_FALSE(owner_->changes->empty());
    EXPECT_EQ(owner_->changes->front().first, 0);
    EXPECT_NEAR(owner_->changes->front().second, 0.25f, 1e-6);
}

TEST_F(PluginWrapper, Attributes)
{
    object *w = make();
    ASSERT_TRUE(w);
    struct Case {
        const char *name;
        double value;
    } const cases[] = {{"dirty", 0},          {"listwindow", 1},  {"acceptsmidi", 1},
                       {"producesmidi", 1},   {"haseditor", 1},   {"issynth", 0},
                       {"numinputs", 2},      {"numoutputs", 2},  {"nummaininputs", 2},
                       {"nummainoutputs", 2}, {"presetcount", 0}, {"savesuserpresets", 0},
                       {"initialdelay", 0},   {"programcount", 0}};
    for (const Case &c : cases) EXPECT_EQ(attr(w, c.name), std::vector<double>{c.value}) << c.name;
    ASSERT_EQ(attr(w, "parametercount").size(), 1u);
    EXPECT_GE(attr(w, "parametercount")[0], 2);
    EXPECT_EQ(attr(w, "windowrect"), (std::vector<double>{0, 0, 500, 200}));
    atom three[3], four[4];
    for (atom &a : three) atom_setfloat(&a, 7);
    for (atom &a : four) atom_setfloat(&a, 7);
    EXPECT_NE(object_attr_setvalueof(w, gensym("windowrect"), 3, three), 0);
    EXPECT_EQ(object_attr_setvalueof(w, gensym("windowrect"), 4, four), 0);
    EXPECT_EQ(attr(w, "windowrect"), (std::vector<double>{0, 0, 500, 200}));
    // Read-only attributes take no value.
    atom one;
    atom_setlong(&one, 5);
    object_attr_setvalueof(w, gensym("parametercount"), 1, &one);
    EXPECT_NE(attr(w, "parametercount")[0], 5);
}

TEST_F(PluginWrapper, StateTravelsAsBlobAndPresetFile)
{
    object *w = make();
    ASSERT_TRUE(w);
    set_parameter(w, 0, 0.25);
    uint64_t length = 0;
    char *bank = nullptr, *program = nullptr;
    ruv::direct_call_void(w, gensym("getpresetblobbase64"), 1L, &length, &bank);
    ASSERT_TRUE(bank);
    EXPECT_EQ(length, std::strlen(bank) + 1);
    // A VST3 plug-in's program state is its bank state.
    ruv::direct_call_void(w, gensym("getpresetblobbase64"), 0L, &length, &program);
    ASSERT_TRUE(program);
    EXPECT_STREQ(bank, program);
    set_parameter(w, 0, 1.0);
    ruv::direct_call_void(w, gensym("setpresetblobbase64"), 1L, static_cast<const char *>(bank));
    EXPECT_NEAR(parameter(w, 0), 0.25, 1e-6);
    sysmem_freeptr(bank);
    sysmem_freeptr(program);

    fs::path folder = ruvtest::scratch_folder("presets");
    short id = ruvtest::folder_id(folder);
    struct Case {
        const char *given;
        long bankflag;
        const char *written;
    } const cases[] = {{"chorus", 0, "chorus.vst3preset"},
                       {"verse...", 0, "verse.vst3preset"},
                       {"bridge.vst3preset", 0, "bridge.vst3preset"},
                       {"coda", 1, "coda."}};
    for (const Case &c : cases) {
        ruv::direct_call_void(w, gensym("savepresetfile"), c.given, long(id), c.bankflag);
        EXPECT_TRUE(fs::exists(folder / c.written)) << c.given;
    }
    set_parameter(w, 0, 0.75);
    ruv::direct_call_void(w, gensym("loadpresetfile"), "chorus.vst3preset", long(id), 0L);
    EXPECT_NEAR(parameter(w, 0), 0.25, 1e-6);

    // A file too large to be a preset is refused before it is read.
    set_parameter(w, 0, 0.75);
    {
        FILE *f = fopen((folder / "huge.vst3preset").c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(ftruncate(fileno(f), (off_t(64) << 20) + 1), 0);
        fclose(f);
    }
    ConsoleCapture cap;
    ruv::direct_call_void(w, gensym("loadpresetfile"), "huge.vst3preset", long(id), 0L);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"huge.vst3preset: preset file larger than 64 MiB, not loaded"});
    EXPECT_NEAR(parameter(w, 0), 0.75, 1e-6);
    fs::remove_all(folder);
}

TEST_F(PluginWrapper, FreeingWaitsForTheBlockUnderWay)
{
    object *w = make();
    ASSERT_TRUE(w);
    ruv::direct_call_void(w, gensym("setsamplerateandvectorsize"), 48000L, 64L);
    set_parameter(w, 1, 1.0);  // every block sleeps 300 ms
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    float *channels[2] = {left.data(), right.data()};
    std::thread audio([&] {
        ruv::direct_call_void(w, gensym("perform"), channels, 2L, 64L, static_cast<lockfreequeue *>(nullptr),
                              static_cast<lockfreequeue *>(nullptr));
    });
    // The play head is asked inside the block, before the plug-in sleeps.
    while (__atomic_load_n(&owner_->timeupdates, __ATOMIC_SEQ_CST) == 0) std::this_thread::yield();
    auto before = std::chrono::steady_clock::now();
    drop(w);
    auto waited = std::chrono::steady_clock::now() - before;
    audio.join();
    EXPECT_GE(waited, std::chrono::milliseconds(100));
}

}  // namespace
