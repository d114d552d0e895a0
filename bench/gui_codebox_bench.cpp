// Speed of finding and of code boxes under a private X server: find next in a text
// window holding 100,000 lines; typing into a 5,000-line code box with 200 annotations
// against the same box without them (each key followed by a repaint of the editor);
// and opening a patcher of 100 code boxes of 200 lines each against the same patcher of
// 100 plain boxes, with 100 bare toolkit code editors loading the same texts as the
// toolkit-direct figure.
#include <benchmark/benchmark.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "editor/texteditor/codebox.h"
#include "editor/texteditor/codeboxcomponent.h"
#include "editor/texteditor/jed.h"
#include "editor/texteditor/jed_internal.h"
#include "editor/texteditor/jedframe.h"
#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using clock_type = std::chrono::steady_clock;

symbol *S(const char *s)
{
    return gensym(s);
}

double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Sets up the display and registers the classes once per process, however many benchmarks call it.
// A missing display is not remembered, so the next benchmark tries again and reports its own
// error.
bool start_up()
{
    static bool ready = false;
    if (ready) return true;
    ruvtest::prepare_display();
    if (!ruvtest::has_display()) return false;
    jpatcher_api_init();
    internals_initclass();
    editorboxes_initclass();
    jed_initclass();
    ready = true;
    return true;
}

std::string lines(long count, long markEvery)
{
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += "\tvar value" + std::to_string(i) + " = compute(" + std::to_string(i % 97) + ");";
        if (markEvery > 0 && i % markEvery == 0) text += " // Needle";
        text += "\n";
    }
    return text;
}

void BM_FindNextIn100000Lines(benchmark::State &state)
{
    if (!start_up()) {
        state.SkipWithError("no display");
        return;
    }
    t_jed *x = jed_new(nullptr, 1);
    const std::string text = lines(100000, 5000);
    object_method(x, S("settext"), text.c_str(), S("utf-8"));
    // The search word is in lower case while the text holds "Needle", so a hit depends on the find
    // ignoring case.
    x->frame->getFindComponent()->setFindText("needle");
    double total = 0;
    long steps = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        object_method(x, S("findnextclicked"));
        total += ms_since(start);
        ++steps;
    }
    state.counters["ms_per_step"] = total / (double)steps;
    object_free(x);
}
BENCHMARK(BM_FindNextIn100000Lines)->Unit(benchmark::kMillisecond);

// Holds an unlocked patcher and a view on it for the length of a scope. The view is freed before
// the patcher it was made from, and either may be null if its making failed.
struct ShownBoxes {
    object *patcher = nullptr;
    object *view = nullptr;
    ShownBoxes()
    {
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object_attr_setlong(patcher, S("locked"), 0);
        atom av[2];
        atom_setobj(av, patcher);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    }
    ~ShownBoxes()
    {
        if (view) object_free(view);
        if (patcher) object_free(patcher);
    }
};

// Describes a code box 400 by 300 at x 10 and the given y. The caller owns the dictionary and must
// free it; making a box from it does not end that duty.
dictionary *codebox_dictionary(const std::string &code, double y)
{
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("ruvclass"), S("codebox"));
    atom r[4];
    atom_setfloat(r, 10);
    atom_setfloat(r + 1, y);
    atom_setfloat(r + 2, 400);
    atom_setfloat(r + 3, 300);
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    dictionary_appendstring(d, S("code"), code.c_str());
    return d;
}

// state.range(0): the number of annotations.
void BM_TypeIntoCodeBox(benchmark::State &state)
{
    if (!start_up()) {
        state.SkipWithError("no display");
        return;
    }
    ShownBoxes shown;
    dictionary *d = codebox_dictionary(lines(5000, 0), 10);
    object *box = newobject_fromdictionary(shown.patcher, d);
    object_free(d);
    // The component belongs to the pairing of this box with this view, so the view must already
    // exist, and a null result ends the run.
    CodeBoxComponent *c = codebox_component_for_view(box, shown.view);
    if (!c) {
        state.SkipWithError("no code box component");
        return;
    }
    c->setSize(400, 300);
    for (long i = 0; i < state.range(0); ++i) {
        dictionary *e = dictionary_new();
        dictionary_appendlong(e, S("line"), 1 + i * 25);
        dictionary_appendstring(e, S("msg"), "an error that the compiler reported");
        atom a, result;
        atom_setobj(&a, e);
        object_method_typed(box, S("seterror"), 1, &a, &result);
        // The dictionary is still the caller's after the message, so each round frees its own.
        object_free(e);
    }
    JedCodeEditorComponent &editor = c->getEditor();
    // Positions count from zero, so the caret lands in the line of value1000, after the tab and
    // two letters of "var". Every key goes into this one line, which grows by a character with
    // each step.
    editor.moveCaretTo(juce::CodeDocument::Position(c->getTextEditor().getDocument(), 1000, 3), false);
    juce::Image image(juce::Image::ARGB, 400, 300, true);
    double total = 0;
    long keys = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        editor.keyPressed(juce::KeyPress('x', 0, 'x'));
        // Painting goes straight into an image of the component's size, so a step measures the key
        // and the drawing without waiting for a window's refresh.
        juce::Graphics g(image);
        c->paintEntireComponent(g, true);
        total += ms_since(start);
        ++keys;
    }
    state.counters["ms_per_key"] = total / (double)keys;
}
BENCHMARK(BM_TypeIntoCodeBox)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

// state.range(0): 1 code boxes, 0 plain boxes.
void BM_OpenPatcherOf100Boxes(benchmark::State &state)
{
    if (!start_up()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string code = lines(200, 0);
    // The descriptions are built before the timing and used again in every round, so the figure
    // covers making the patcher, the view and the boxes, but not the dictionaries.
    std::vector<dictionary *> boxes;
    for (int i = 0; i < 100; ++i) {
        if (state.range(0)) {
            boxes.push_back(codebox_dictionary(code, 10 + i * 310));
        } else {
            dictionary *d = dictionary_new();
            dictionary_appendsym(d, S("ruvclass"), S("comment"));
            atom r[4];
            atom_setfloat(r, 10);
            // The rectangles are those of the code boxes, so both variants have the same layout:
            // each box is 300 high, the next starts 310 lower, and the last is at y 30,700.
            atom_setfloat(r + 1, 10 + i * 310);
            atom_setfloat(r + 2, 400);
            atom_setfloat(r + 3, 300);
            dictionary_appendatoms(d, S("patching_rect"), 4, r);
            boxes.push_back(d);
        }
    }
    double total = 0;
    long opened = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        {
            ShownBoxes shown;
            for (dictionary *d : boxes) newobject_fromdictionary(shown.patcher, d);
            // The total is taken while the boxes still exist, and the pause comes before the scope
            // closes. Freeing the view and the patcher thus stays out of both the counter and the
            // library's own time, which resumes only after the block.
            total += ms_since(start);
            state.PauseTiming();
        }
        state.ResumeTiming();
        ++opened;
    }
    state.counters["ms_per_patcher"] = total / (double)opened;
    for (dictionary *d : boxes) object_free(d);
}
BENCHMARK(BM_OpenPatcherOf100Boxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The toolkit-direct figure: 100 bare code editors loading the same texts.
void BM_Toolkit100CodeEditors(benchmark::State &state)
{
    if (!start_up()) {
        state.SkipWithError("no display");
        return;
    }
    const juce::String code = juce::String::fromUTF8(lines(200, 0).c_str());
    // Shared by all the editors, which keep a pointer to it, so it must outlive them.
    juce::CPlusPlusCodeTokeniser tokeniser;
    double total = 0;
    long opened = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        {
            // Each editor refers to its document, so the documents are declared first and the
            // editors are destroyed before them.
            std::vector<std::unique_ptr<juce::CodeDocument>> documents;
            std::vector<std::unique_ptr<juce::CodeEditorComponent>> editors;
            for (int i = 0; i < 100; ++i) {
                documents.push_back(std::make_unique<juce::CodeDocument>());
                editors.push_back(std::make_unique<juce::CodeEditorComponent>(*documents.back(), &tokeniser));
                editors.back()->setBounds(0, 0, 392, 268);
                // The editors are built, sized and loaded but never shown or painted, so this
                // figure holds construction and loading alone.
                editors.back()->loadContent(code);
            }
            total += ms_since(start);
            state.PauseTiming();
            // Clearing the editors here, with the timing paused, keeps their destruction out of
            // the measurement; the documents follow as the block ends.
            editors.clear();
        }
        state.ResumeTiming();
        ++opened;
    }
    state.counters["ms_per_100"] = total / (double)opened;
}
BENCHMARK(BM_Toolkit100CodeEditors)->Unit(benchmark::kMillisecond);

}  // namespace
