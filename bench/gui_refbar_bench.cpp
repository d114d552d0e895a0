// Speed of the reference bar and window under a private X server. The bar: one filter
// keystroke over 2,000 entries in ten categories, with the list's update in the patcher
// view that shows the bar; the keystrokes type and erase "entry_1" so that each one
// keeps a different set (the time per iteration is one keystroke). The window: showing
// a class that documents 200 items (100 messages and 100 attributes), reached through
// an "object" link as a click in the window does, with its bar filled and its history
// pushed; two such classes take turns, so that every link shows a class anew (the time
// per iteration is one class shown).
#include <benchmark/benchmark.h>

#include <string>

#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "projects/refbarwindow.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

constexpr int kCategories = 10;
constexpr int kPerCategory = 200;

dictionary *categories()
{
    dictionary *d = dictionary_new();
    for (int c = 0; c < kCategories; ++c) {
        dictionary *entries = dictionary_new();
        for (int i = 0; i < kPerCategory; ++i) {
            dictionary *e = dictionary_new();
            dictionary_appendsym(e, gensym("digest"),
                                 gensym(("what entry " + std::to_string(i) + " does").c_str()));
            const std::string name = "entry_" + std::to_string(c * kPerCategory + i);
            dictionary_appenddictionary(entries, gensym(name.c_str()), reinterpret_cast<object *>(e));
        }
        dictionary_appenddictionary(d, gensym(("category " + std::to_string(c)).c_str()),
                                    reinterpret_cast<object *>(entries));
    }
    return d;
}

// The display and the classes; false (the benchmark skipped) without a display.
bool start(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return false;
    }
    ruvtest::prepare_display();
    jpatcher_api_init();
    refbar_initclass();
    return true;
}

void BM_RefbarFilterKeystroke(benchmark::State &state)
{
    if (!start(state)) return;
    object *patcher =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    object *box = newobject_sprintf(patcher, "@ruvclass refbar @patching_rect 0. 0. 250. 500.");
    object *bar = jbox_get_object(box);
    dictionary *d = categories();
    object_method(bar, gensym("dictionary_categories"), d);
    jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
    const std::string word = "entry_1";
    size_t typed = 0;
    bool typing = true;
    for (auto _ : state) {
        typed = typing ? typed + 1 : typed - 1;
        if (typed == word.size() || typed == 0) typing = !typing;
        atom a;
        atom_setsym(&a, gensym(word.substr(0, typed).c_str()));
        typedmess(bar, gensym("perform_filter_contains"), 1, &a);
    }
    object_free(patcher);
    object_free(d);
}

BENCHMARK(BM_RefbarFilterKeystroke)->Unit(benchmark::kMillisecond);

constexpr int kItems = 100;  // of each kind

dictionary *items(const char *prefix)
{
    dictionary *d = dictionary_new();
    for (int i = 0; i < kItems; ++i) {
        dictionary *e = dictionary_new();
        dictionary_appendsym(e, gensym("digest"), gensym(("what " + std::to_string(i) + " does").c_str()));
        dictionary_appenddictionary(d, gensym((prefix + std::to_string(i)).c_str()),
                                    reinterpret_cast<object *>(e));
    }
    return d;
}

dictionary *provider(symbol *, symbol *classname)
{
    const std::string name = classname->name;
    if (name != "metro" && name != "line") return nullptr;
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("digest"), gensym(("digest of " + name).c_str()));
    dictionary_appendsym(d, gensym("description"), gensym(("all about " + name).c_str()));
    dictionary_appenddictionary(d, gensym("methods"), reinterpret_cast<object *>(items("message_")));
    dictionary_appenddictionary(d, gensym("attributes"), reinterpret_cast<object *>(items("attribute_")));
    return d;
}

void BM_RefbarWindowShowsAClassOf200Items(benchmark::State &state)
{
    if (!start(state)) return;
    refbarwindow_initclass();
    markup_initclass();
    comment_initclass();
    panel_initclass();
    object_refpage_setclassinfoprovider(provider);
    atom av[4];
    for (atom &a : av) atom_setobj(&a, nullptr);
    atom_setsym(av, gensym("metro"));
    auto *window = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("refbarwindow"), 4, av));
    if (!window) {
        state.SkipWithError("no reference window");
        return;
    }
    bool line = true;
    auto *view = static_cast<object *>(object_attr_getobj(window, gensym("view")));
    auto *patcher = view ? static_cast<object *>(object_attr_getobj(view, gensym("patcher"))) : nullptr;
    for (auto _ : state) {
        atom link[2];
        atom_setsym(link, gensym("object"));
        atom_setsym(link + 1, gensym(line ? "line" : "metro"));
        line = !line;
        object_method(window, gensym("linkaction"), reinterpret_cast<void *>(2), link);
    }
    // The last class linked to is on show.
    symbol *title = patcher ? object_attr_getsym(patcher, gensym("title")) : nullptr;
    const std::string expected = std::string(line ? "metro" : "line") + " reference";
    if (!title || title->name != expected) state.SkipWithError("the window did not show the classes");
    object_free(window);
    object_refpage_setclassinfoprovider(nullptr);
}

BENCHMARK(BM_RefbarWindowShowsAClassOf200Items)->Unit(benchmark::kMillisecond);

}  // namespace
