// What the buffer collection's tests share: the engine and the bundles loaded once,
// small WAV files written into a scratch folder, a probe object that counts "done"
// and "dirty" and records the collection's notices, and readers of the collection's
// answers as text.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace crate_test {

inline symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A 16-bit PCM WAV file of `frames` frames of a quiet ramp.
inline void write_wav(const std::filesystem::path &p, int channels, int frames, int rate = 44100)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    const uint32_t data = uint32_t(frames) * uint32_t(channels) * 2;
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data);
    for (int i = 0; i < frames * channels; ++i) u16(uint16_t(i % 100));
}

// Counts "done" and "dirty"; as a client of a collection's name, records its notices.
struct Probe {
    object ob;
    long done;
    long dirty;
    std::vector<std::string> *heard;
};

inline void probe_done(Probe *x)
{
    ++x->done;
}

inline void probe_dirty(Probe *x)
{
    ++x->dirty;
}

inline void *probe_notify(Probe *x, symbol *, symbol *msg, void *, void *)
{
    if (msg != gensym("globalsymbol_binding") && msg != gensym("globalsymbol_unbinding"))
        x->heard->push_back(msg->name);
    return nullptr;
}

inline void probe_free(Probe *x)
{
    delete x->heard;
}

inline Probe *new_probe()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("crateprobe", nullptr, as_method(probe_free), sizeof(Probe), nullptr, 0);
        class_addmethod(k, as_method(probe_done), "done", 0);
        class_addmethod(k, as_method(probe_dirty), "dirty", 0);
        class_addmethod(k, as_method(probe_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *p = static_cast<Probe *>(object_alloc(c));
    p->heard = new std::vector<std::string>;
    return p;
}

inline void load_bundle(const char *name)
{
    char file[MAX_FILENAME_CHARS];
    short bundles = 0;
    if (path_frompathname(RUV_BUNDLES_DIR, &bundles, file) == 0) external_load(name, bundles, nullptr);
}

inline void load_everything()
{
    static bool done = [] {
        jpatcher_api_init();
        globalsymbol_initclass();
        internals_initclass();
        comment_initclass();
        panel_initclass();
        jdataview_initclass();
        EXPECT_EQ(audioengine_load(), 0);
        load_bundle("findwell.rvq");
        load_bundle("wavecrate.rvq");
        return true;
    }();
    (void)done;
}

// What the engine's log took since the last call.
inline std::string engine_log()
{
    using Take = char *(*)();
    auto take = reinterpret_cast<Take>(dlsym(RTLD_DEFAULT, "ruvaudio_takelog"));
    if (!take) return "?";
    char *text = take();
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// Atoms as text: integers as they are, floats with two decimals, symbols as they are.
inline std::string text_of(long argc, const atom *argv)
{
    std::string out;
    char n[64];
    for (long i = 0; i < argc; ++i) {
        if (i) out += " ";
        const atom &a = argv[i];
        if (a.type == atomtype_sym)
            out += a.value.v_sym->name;
        else if (a.type == atomtype_long)
            out += std::to_string(a.value.v_long);
        else if (a.type == atomtype_float) {
            std::snprintf(n, sizeof n, "%.2f", a.value.v_float);
            out += n;
        } else
            out += "?";
    }
    return out;
}

// A collection made by class name, and its messages.
class Crate {
public:
    explicit Crate(const char *name)
    {
        atom a;
        atom_setsym(&a, S(name));
        obj_ = static_cast<object *>(object_new_typed(S("nobox"), S("wavecrate"), 1, &a));
    }
    ~Crate()
    {
        if (obj_) object_free(obj_);
    }
    Crate(const Crate &) = delete;
    Crate &operator=(const Crate &) = delete;
    object *obj() const { return obj_; }

    // A message with atoms made from the format letters of atom_setformat.
    void send(const char *selector, const char *format = "", ...)
    {
        va_list ap;
        va_start(ap, format);
        long ac = 0;
        atom *av = nullptr;
        atom_setformat_va(&ac, &av, format, ap);
        va_end(ap);
        object_method_typed(obj_, S(selector), ac, av, nullptr);
        if (av) sysmem_freeptr(av);
    }
    // The atoms of an array answer, as text; "none" without an answer.
    std::string answer(const char *selector)
    {
        atom rv;
        atom_setobj(&rv, nullptr);
        object_method_typed(obj_, S(selector), 0, nullptr, &rv);
        auto *array = static_cast<atomarray *>(atom_getobj(&rv));
        if (!array) return "none";
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(array, &ac, &av);
        std::string out = text_of(ac, av);
        object_free(array);
        return out;
    }
    long count() { return long(object_attr_getlong(obj_, S("count"))); }
    long size() { return long(object_attr_getlong(obj_, S("size"))); }

private:
    object *obj_ = nullptr;
};

class CrateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        load_everything();
        dir_ = ruvtest::scratch_folder("wavecrate");
        engine_log();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

}  // namespace crate_test
