// Benchmarks of popup menus with 200 items: building one, and the time from asking
// for it to be shown (jpopupmenu_popup) to its first paint, against the toolkit's own
// menu with the same items and look shown directly. The showing benchmarks need a
// display: `make bench` runs this program under a private X server of its own (run
// by hand without one, they are skipped).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "ruv/jpopupmenu.h"

namespace {

constexpr int kItems = 200;

std::string item_text(int i)
{
    return "Menu item number " + std::to_string(i);
}

void BM_Build200(benchmark::State &state)
{
    std::vector<std::string> texts;
    for (int i = 0; i < kItems; ++i) texts.push_back(item_text(i));
    for (auto _ : state) {
        t_jpopupmenu *m = jpopupmenu_create();
        for (int i = 0; i < kItems; ++i)
            jpopupmenu_additem(m, i + 1, texts[size_t(i)].c_str(), nullptr, i % 7 == 0, 0, nullptr);
        benchmark::DoNotOptimize(m);
        jpopupmenu_destroy(m);
    }
    state.counters["menus/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Build200)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;

// The menu look, noting the first paint of each showing and closing the menu then.
class TimedLook : public JPopupMenuLookAndFeel {
public:
    void drawPopupMenuBackground(juce::Graphics &g, int width, int height) override
    {
        JPopupMenuLookAndFeel::drawPopupMenuBackground(g, width, height);
        if (painted) return;
        painted = true;
        at = Clock::now();
        juce::MessageManager::callAsync([] { juce::PopupMenu::dismissAllActiveMenus(); });
    }
    bool painted = false;
    Clock::time_point at;
};

// With a display, the toolkit's X error handlers too (it installs them only for its
// own application object; a bare server's first error would end the process).
bool have_display()
{
    const char *d = std::getenv("DISPLAY");
    if (!d || !*d) return false;
    static const bool handlers = [] {
        juce::JUCEApplicationBase::createInstance = [] {
            return static_cast<juce::JUCEApplicationBase *>(nullptr);
        };
        return true;
    }();
    return handlers;
}

// Fonts warm and the window classes made: one showing before timing.
template <typename Show>
void time_showings(benchmark::State &state, TimedLook &look, Show show)
{
    look.painted = false;
    show();
    for (auto _ : state) {
        look.painted = false;
        const Clock::time_point start = Clock::now();
        show();
        if (!look.painted) {
            state.SkipWithError("the menu never painted");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(look.at - start).count());
    }
}

void BM_PopupFirstPaint(benchmark::State &state)
{
    if (!have_display()) {
        state.SkipWithError("no display");
        return;
    }
    t_jpopupmenu *m = jpopupmenu_create();
    for (int i = 0; i < kItems; ++i)
        jpopupmenu_additem(m, i + 1, item_text(i).c_str(), nullptr, 0, 0, nullptr);
    auto look = std::make_unique<TimedLook>();
    TimedLook &timed = *look;
    m->menu.setLookAndFeel(look.get());
    m->lookandfeel = std::move(look);
    time_showings(state, timed, [m] { jpopupmenu_popup(m, 0, 100, 100); });
    jpopupmenu_destroy(m);
}
BENCHMARK(BM_PopupFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ToolkitMenuFirstPaint(benchmark::State &state)
{
    if (!have_display()) {
        state.SkipWithError("no display");
        return;
    }
    TimedLook look;
    juce::PopupMenu menu;
    for (int i = 0; i < kItems; ++i) menu.addItem(i + 1, item_text(i));
    menu.setLookAndFeel(&look);
    time_showings(state, look, [&] {
        bool done = false;
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({100, 100, 1, 1}),
                           [&](int) { done = true; });
        // As the drawing API does, so that the bare server does not drop the menu.
        if (auto *modal = juce::ModalComponentManager::getInstance(); modal->getNumModalComponents() > 0)
            if (auto *peer = modal->getModalComponent(0)->getPeer()) peer->grabFocus();
        while (!done) juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    });
    menu.setLookAndFeel(nullptr);
}
BENCHMARK(BM_ToolkitMenuFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
