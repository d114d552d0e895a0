// Speed of text and styles: 10,000 text runs (5 to 30 characters, "Arial" 12) set and
// drawn as layouts into a 1600 × 1000 image against the same through the toolkit's
// glyph arrangement and graphics directly; the 10,000 reads of style-governed
// attributes one paint makes (1,000 boxes with 10 attributes each, in patchers nested
// 5 deep, style chains 3 deep, every value from the global style); and a text field's
// measurement answered from its cache against one measured afresh (40 characters).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Both text benchmarks loop over this count, so their runs_per_s figures can be compared directly.
constexpr int kRuns = 10000;

// The fixed seed makes each call return the same texts, so the two text benchmarks draw identical
// strings from run to run.
std::vector<std::string> run_texts()
{
    std::mt19937 random(7);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::string> texts;
    for (int i = 0; i < kRuns; ++i) {
        std::string t;
        // The remainder is 0 to 25, so lengths run from 5 to 30: a draw of 51 gives 51 % 26 = 25
        // and a text of 30 characters.
        const int n = 5 + static_cast<int>(random() % 26);
        for (int k = 0; k < n; ++k) t += letters[random() % letters.size()];
        texts.push_back(t);
    }
    return texts;
}

// Lays the runs out in 8 columns of 200 by 60 rows of 16 and starts again at the top after 480
// runs. Run 489 has column 489 % 8 = 1 and row 61 % 60 = 1, so it lands at (200, 16). The last
// cell starts at (1400, 944); with the 190 by 16 box used for a run it ends at (1590, 960), inside
// the 1600 × 1000 image. A wider column or more rows would need a larger image in both benchmarks.
void place(int i, float &x, float &y)
{
    x = static_cast<float>((i % 8) * 200);
    y = static_cast<float>((i / 8) % 60 * 16);
}

void BM_TextLayoutsSetAndDrawn(benchmark::State &state)
{
    const auto texts = run_texts();
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 1600, 1000);
    t_jgraphics *g = jgraphics_create(s);
    t_jfont *font = jfont_create("Arial", 0, 0, 12);
    // One layout serves all the runs and is set again for each, so creating and destroying it
    // stays outside the timed loop. The toolkit's counterpart builds a fresh arrangement for every
    // run.
    t_jtextlayout *layout = jtextlayout_create();
    const jrgba black{0, 0, 0, 1};
    jtextlayout_settextcolor(layout, &black);
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            float x, y;
            place(i, x, y);
            jtextlayout_set(layout, texts[static_cast<size_t>(i)].c_str(), font, x, y, 190, 16, 1, 0);
            jtextlayout_draw(layout, g);
        }
    }
    // The counter is multiplied by the iterations and divided by the time: 10 iterations in 0.5 s
    // give 10 × 10,000 / 0.5 = 200,000 runs per second.
    state.counters["runs_per_s"] =
        benchmark::Counter(static_cast<double>(kRuns), benchmark::Counter::kIsIterationInvariantRate);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

void BM_TextThroughTheToolkit(benchmark::State &state)
{
    const auto texts = run_texts();
    juce::Image image(juce::Image::ARGB, 1600, 1000, true);
    juce::Graphics graphics(image);
    // withPointHeight replaces the height given to the constructor, so the 12 that counts is in
    // points.
    const juce::Font font = juce::Font("Liberation Sans", 12.0f, juce::Font::plain).withPointHeight(12.0f);
    graphics.setColour(juce::Colours::black);
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            float x, y;
            place(i, x, y);
            juce::GlyphArrangement glyphs;
            // addJustifiedText takes the y of the baseline, not of the top, so the ascent is added
            // to the cell's y. Rounding puts the baseline on a whole pixel.
            glyphs.addJustifiedText(font, juce::String::fromUTF8(texts[static_cast<size_t>(i)].c_str()), x,
                                    std::round(y + font.getAscent()), 190, juce::Justification(1));
            glyphs.draw(graphics);
        }
    }
    state.counters["runs_per_s"] =
        benchmark::Counter(static_cast<double>(kRuns), benchmark::Counter::kIsIterationInvariantRate);
}

// ---- style reads ----

constexpr int kAttrs = 10;
// The position of a name here is also the row of StyledBox::colors that holds its value. Keep
// kAttrs equal to the number of names: a shorter list would leave null pointers that are later
// passed to gensym.
const char *const kNames[kAttrs] = {"bgcolor",        "color",       "elementcolor", "accentcolor",
                                    "selectioncolor", "stripecolor", "textcolor",    "textcolor_inverse",
                                    "patchlinecolor", "clearcolor"};

// The jbox has to stay the first member, because pointers to this struct are handed around as
// plain object pointers.
struct StyledBox {
    jbox b;
    double colors[kAttrs][4];
};

ruvclass *g_styled = nullptr;

void *styled_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<StyledBox *>(object_alloc(g_styled));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    jbox_ready(&x->b);
    return x;
}

void styled_free(StyledBox *x)
{
    jbox_free(&x->b);
}

// The benchmark library may call a benchmark function several times while it settles the iteration
// count, so the class is made on the first call only.
void make_styled_class()
{
    if (g_styled) return;
    g_styled =
        class_new("benchstyledbox", reinterpret_cast<method>(styled_new),
                  reinterpret_cast<method>(styled_free), sizeof(StyledBox), nullptr, atomtype_gimme, 0);
    jbox_initclass(g_styled, 0);
    for (int i = 0; i < kAttrs; ++i) {
        // Each attribute is four doubles, 32 bytes, at its own row of colors: for i = 3 the offset
        // is that of colors plus 96.
        class_addattr(g_styled,
                      attr_offset_array_new(kNames[i], gensym("float64"), 4, 0, nullptr,
                                            reinterpret_cast<method>(jgraphics_attr_setrgba), 0,
                                            static_cast<long>(offsetof(StyledBox, colors) +
                                                              sizeof(double) * 4 * static_cast<size_t>(i))));
        class_attr_setstyle(g_styled, kNames[i]);
    }
    class_register(gensym("box"), g_styled);
}

// A new patcher finds its parent through the value bound to "#P", so the parent is bound just for
// the creation and the former value put back afterwards. A null parent gives a top-level patcher.
object *nested_patcher(object *parent)
{
    symbol *p = gensym("#P");
    void *saved = p->thing;
    p->thing = parent;
    auto *made = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    p->thing = saved;
    return made;
}

void BM_StyleReadsOfOnePaint(benchmark::State &state)
{
    jpatcher_api_init();
    make_styled_class();
    const char *chain[] = {"benchstyle1", "benchstyle2", "benchstyle3"};
    std::vector<t_style *> styles;
    for (int i = 0; i < 3; ++i) {
        t_style *s = style_new(gensym(chain[i]));
        // The first style names the second and the second the third, before the named one exists;
        // the last has no successor, hence i < 2. No colour is set on any of them, so a read finds
        // nothing in the chain.
        if (i < 2) object_attr_setsym(s, gensym("style"), gensym(chain[i + 1]));
        hashtab_store(style_factorytable(), gensym(chain[i]), reinterpret_cast<object *>(s));
        styles.push_back(s);
    }
    std::vector<object *> patchers{nested_patcher(nullptr)};
    // Each patcher is made inside the one before it; the boxes below all go into the innermost,
    // the longest way up.
    for (int i = 1; i < 5; ++i) patchers.push_back(nested_patcher(patchers.back()));
    std::vector<object *> boxes;
    for (int i = 0; i < 1000; ++i) {
        // The constructor gets two atoms, the patcher and a dictionary. The dictionary is empty
        // and is freed as soon as the box exists.
        atom a[2];
        atom_setobj(a, patchers.back());
        dictionary *d = dictionary_new();
        atom_setobj(a + 1, d);
        auto *box = static_cast<object *>(object_new_typed(gensym("box"), gensym("benchstyledbox"), 2, a));
        object_free(d);
        object_attr_setsym(box, gensym("style"), gensym("benchstyle1"));
        boxes.push_back(box);
    }
    std::vector<symbol *> names;
    for (const char *n : kNames) names.push_back(gensym(n));
    atom values[4];
    for (auto _ : state) {
        double sum = 0;
        for (object *box : boxes)
            for (symbol *name : names) {
                // Count and pointer are passed by address, so both are set again before each read.
                // Pointing at the local array lets the value be written there instead of into new
                // memory.
                long ac = 4;
                atom *av = values;
                object_attr_getvalueof(box, name, &ac, &av);
                // Adding up the first component gives the reads a result that is used.
                sum += atom_getfloat(values);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["reads_per_paint"] = static_cast<double>(boxes.size() * names.size());
    // Boxes go before the patcher that holds them, and the styles leave the factory table before
    // they are freed, so the table never keeps a pointer to a freed style.
    for (object *box : boxes) object_free(box);
    object_free(patchers.front());
    for (int i = 0; i < 3; ++i) hashtab_chuckkey(style_factorytable(), gensym(chain[i]));
    for (t_style *s : styles) object_free(s);
}

// ---- text-field measurements ----

struct TextBox {
    jbox b;
};

ruvclass *g_textbox = nullptr;

void *textbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<TextBox *>(object_alloc(g_textbox));
    // The same text field flag is given to jbox_initclass for this class; keep the two in step.
    if (!x || jbox_new(&x->b, boxflag_textfield, argc, argv) != RUV_ERR_NONE) return nullptr;
    jbox_ready(&x->b);
    return x;
}

void textbox_free(TextBox *x)
{
    jbox_free(&x->b);
}

// The class and the patcher are made once and shared by later calls; each call returns a new box,
// which the caller frees.
object *text_box()
{
    jpatcher_api_init();
    if (!g_textbox) {
        g_textbox =
            class_new("benchtextbox", reinterpret_cast<method>(textbox_new),
                      reinterpret_cast<method>(textbox_free), sizeof(TextBox), nullptr, atomtype_gimme, 0);
        jbox_initclass(g_textbox, boxflag_textfield);
        class_register(gensym("box"), g_textbox);
    }
    static object *patcher =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    atom a[2];
    atom_setobj(a, patcher);
    dictionary *d = dictionary_new();
    atom_setobj(a + 1, d);
    auto *box = static_cast<object *>(object_new_typed(gensym("box"), gensym("benchtextbox"), 2, a));
    object_free(d);
    object_method(jbox_get_textfield(box), gensym("settext"), "a text field with forty characters in it");
    return box;
}

void measure(object *field)
{
    // The sizes are passed by address, so they start afresh on each call and every measurement
    // asks the same question.
    double w = 200, h = 20, mw = 0, mh = 0;
    long lines = 0;
    object_method(field, gensym("getlayoutinfo"), reinterpret_cast<void *>(1), &w, &h, &lines, &mw, &mh);
    benchmark::DoNotOptimize(w);
}

void BM_TextFieldMeasurementCached(benchmark::State &state)
{
    object *box = text_box();
    object *field = jbox_get_textfield(box);
    // This first measurement fills the cache before timing starts, so that no iteration pays for
    // the miss.
    measure(field);
    for (auto _ : state) measure(field);
    object_free(box);
}

// The time per iteration includes the "getptr" call as well as the measurement.
void BM_TextFieldMeasurementAfresh(benchmark::State &state)
{
    object *box = text_box();
    object *field = jbox_get_textfield(box);
    for (auto _ : state) {
        object_method(field, gensym("getptr"));  // handing out the text empties the cache
        measure(field);
    }
    object_free(box);
}

BENCHMARK(BM_TextLayoutsSetAndDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextThroughTheToolkit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleReadsOfOnePaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFieldMeasurementCached);
BENCHMARK(BM_TextFieldMeasurementAfresh);

}  // namespace
