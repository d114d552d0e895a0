// A key typed into an object box whose completion list is open, with 5,000 names in
// the object name table and 1,000 typing-history entries: from the key to the list
// shown again for the longer text, beside the box's query for the same text alone (its
// name-table and history look-ups). Under the private X server (make bench).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/canvas_window.h"
#include "bench/support/completion_names.h"
#include "editor/components/autocompletion_component.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "ruv/hashtab.h"
#include "ruv/newobj_info.h"
#include "ruv/sysmem.h"

namespace {

using Clock = std::chrono::steady_clock;

// The measured key on its own, so that an instruction count can be limited to it
// (valgrind --tool=callgrind --toggle-collect=*type_measured_key*).
[[gnu::noinline]] void type_measured_key(juce::ComponentPeer &peer)
{
    peer.handleKeyPress(juce::KeyPress('T', 0, 't'));
}

[[gnu::noinline]] double query_ms(const char *text)
{
    constexpr int kRounds = 50;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        long count = 0;
        symbol **names = nullptr, **kinds = nullptr;
        hashtab *history = nullptr;
        jnewobj_autocompletion_query(nullptr, text, 0, &count, &names, &kinds, &history);
        if (names) sysmem_freeptr(names);
        if (kinds) sysmem_freeptr(kinds);
        if (history) object_free(history);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRounds;
}

void BM_KeyToCompletionList(benchmark::State &state)
{
    if (!ruvtest::has_display()) {
        state.SkipWithError("no display");
        return;
    }
    ruvbench::fill_completion_tables();
    auto w = ruvbench::open_canvas_window("{\"patcher\": {\"fileversion\": 1, \"boxes\": [], \"lines\": []}}", 600, 400,
                                          true);
    if (!w) {
        state.SkipWithError("no canvas window");
        return;
    }
    object *box =
        newobject_sprintf(reinterpret_cast<object *>(w->patcher), "@ruvclass newobj @patching_rect 20. 20. 120. 22.");
    w->canvas->grabKeyboardFocus();
    atom a;
    atom_setobj(&a, box);
    object_method_typed(w->view, gensym("begineditbox"), 1, &a, nullptr);
    auto *mm = juce::MessageManager::getInstance();
    TextfieldTextEditor *editor = nullptr;
    for (int i = 0; i < 200 && !editor; ++i) {
        mm->runDispatchLoopUntil(5);
        if (BoxComponent *c = w->canvas->getCurrentEditBox())
            if (TextfieldComponent *f = c->getTextfield()) editor = f->getEditor();
    }
    auto *peer = w->window->getPeer();
    if (!editor || !peer) {
        state.SkipWithError("no box editor");
        return;
    }
    auto press = [&](const juce::KeyPress &k) { peer->handleKeyPress(k); };
    press(juce::KeyPress('M', 0, 'm'));
    press(juce::KeyPress('E', 0, 'e'));
    auto popup = [&]() -> AutoCompletionComponent * {
        BoxComponent *c = w->canvas->getCurrentEditBox();
        TextfieldComponent *f = c ? c->getTextfield() : nullptr;
        return f ? dynamic_cast<AutoCompletionComponent *>(f->getAutoCompletion()) : nullptr;
    };
    if (!popup() || !popup()->listBoxVisible()) {
        state.SkipWithError("the completion list did not open");
        return;
    }
    long shown = 0;
    double keys_ms = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        type_measured_key(*peer);
        keys_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        shown = popup() ? popup()->getTextCompletion().count() : 0;
        state.PauseTiming();
        // Back to "me": the filled-in rest goes, then the typed letter.
        press(juce::KeyPress(juce::KeyPress::backspaceKey));
        press(juce::KeyPress(juce::KeyPress::backspaceKey));
        state.ResumeTiming();
    }
    const double alone = query_ms("met");
    state.counters["names_shown"] = static_cast<double>(shown);
    state.counters["query_alone_ms"] = alone;
    const double key_ms = keys_ms / static_cast<double>(state.iterations());
    state.counters["key_to_list_ms"] = key_ms;
    state.counters["times_the_query"] = alone > 0 ? key_ms / alone : 0;
    object_method_typed(w->view, gensym("endeditbox"), 0, nullptr, nullptr);
}
BENCHMARK(BM_KeyToCompletionList)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
