// Speed of the reference bar under a private X server: one filter keystroke over 2,000
// entries in ten categories, with the list's update in the patcher view that shows the
// bar. The keystrokes type and erase "entry_1" so that each one keeps a different set.
// The time per iteration is one keystroke.
#include <benchmark/benchmark.h>

#include <string>

#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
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

void BM_RefbarFilterKeystroke(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    ruvtest::prepare_display();
    jpatcher_api_init();
    refbar_initclass();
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

}  // namespace
