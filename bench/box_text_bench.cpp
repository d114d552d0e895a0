// Speed of re-flowing a box's text to a line count ("reline"): a text that its
// 2-unit steps would walk some 300 widths to reach, against one text layout at a
// new width; the ratio is the layouts a re-flow costs.
#include <benchmark/benchmark.h>

#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jbox_text.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

ruvclass *g_class = nullptr;

void *textbox_new(symbol *, long argc, atom *argv)
{
    auto *b = static_cast<jbox *>(object_alloc(g_class));
    if (!b || jbox_new(b, boxflag_textfield, argc, argv) != RUV_ERR_NONE) return nullptr;
    jbox_ready(b);
    return b;
}

void textbox_free(jbox *b)
{
    jbox_free(b);
}

struct Fixture {
    jpatcher *p = nullptr;
    jbox *b = nullptr;
    std::string text;
    Fixture()
    {
        jpatcher_api_init();
        if (!g_class) {
            g_class =
                class_new("relinebench", reinterpret_cast<method>(textbox_new),
                          reinterpret_cast<method>(textbox_free), sizeof(jbox), nullptr, atomtype_gimme, 0);
            jbox_initclass(g_class, boxflag_textfield | boxflag_fontattrs);
            class_register(gensym("box"), g_class);
        }
        p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        dictionary *d = dictionary_new();
        atom r[4];
        atom_setfloat(r, 0);
        atom_setfloat(r + 1, 0);
        atom_setfloat(r + 2, 400);
        atom_setfloat(r + 3, 400);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        atom a[2];
        atom_setobj(a, p);
        atom_setobj(a + 1, d);
        b = static_cast<jbox *>(object_new_typed(gensym("box"), gensym("relinebench"), 2, a));
        object_free(d);
        if (!b) return;
        b->state &= ~JBOX_STATE_TEXTDEFERRED;
        // Words that fill about 1,000 units on one line: laid out over several lines
        // at 400, they need some 300 widening steps of 2 units to fit on one.
        for (int k = 0; k < 24; ++k) text += "melody ";
        jbox_settext(b, text.c_str());
    }
    ~Fixture()
    {
        if (p) object_free(p);
    }
    void reset() { jbox_setrect(b, gensym("patching_rect"), 0, 0, 400, 400); }
};

void BM_RelineToOneLine(benchmark::State &state)
{
    Fixture f;
    if (!f.b) {
        state.SkipWithError("box not made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        state.ResumeTiming();
        jbox_reline(f.b, gensym("patching_rect"), 1);
    }
}
BENCHMARK(BM_RelineToOneLine)->Unit(benchmark::kMicrosecond);

// One layout of the same text at a width it was not laid out at before.
void BM_OneTextLayout(benchmark::State &state)
{
    Fixture f;
    if (!f.b) {
        state.SkipWithError("box not made");
        return;
    }
    object *field = jbox_get_textfield(reinterpret_cast<object *>(f.b));
    double width = 400;
    for (auto _ : state) {
        width = width >= 1200 ? 400 : width + 2;
        double w = width, h = 400, minw = 0, minh = 0;
        long lines = 0;
        object_method(field, gensym("getlayoutinfo"), reinterpret_cast<void *>(0L), &w, &h, &lines, &minw,
                      &minh);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_OneTextLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
