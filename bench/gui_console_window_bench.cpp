// Speed of the console window under a private X server: 100,000 rows posted in one
// burst to the open standalone console (queue 100,001), from the last post until a
// paint shows the last row; one page of scrolling with its paint; beside them a plain
// toolkit list box of 100,000 one-line rows painting its first frame. And a 24-pixel
// SVG button painted with a global and a state list against drawing its cached
// drawing directly.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell/appobject.h"
#include "editor/console/console.h"
#include "editor/console/eventviewercomponent.h"
#include "editor/console/ruvviewerbox.h"
#include "editor/console/ruvwindowcontroller.h"
#include "kernel/tests/support/gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/svgbutton_component.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Takes a steady clock reading, which does not jump when the system time is set, and returns
// fractional milliseconds. Callers that pass the result to SetIterationTime divide by 1000,
// because that call takes seconds.
double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Called at the head of the benchmarks that need the library, so any of them can be run alone
// through a filter. The static flag lets the setup happen once per process, and the display is
// prepared before the classes are set up.
void start_up()
{
    static bool done = false;
    if (done) return;
    done = true;
    ruvtest::prepare_display();
    jpatcher_api_init();
    ruvviewerbox_initclass();
    editorboxes_initclass();
    appobject_init();
    ruvwindowcontroller_initclass();
}

// Runs the scheduler's queue by hand until it is empty, so no message loop has to turn in between.
// The bound of 1,000,000 steps ends the loop even if queued work keeps adding more.
void drain()
{
    for (int i = 0; i < 1000000 && sched_queuecount() > 0; ++i) sched_dequeue();
}

// Standard output is the console's mirror without a window: kept quiet meanwhile.
struct QuietStdout {
    QuietStdout() : saved(dup(1)) { std::freopen("/dev/null", "w", stdout); }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

// Goes from the standalone controller to its view, from the view to its window and from the window
// to its component. The two messages answer through the pointer passed in, which starts as null,
// so a missing view or window gives null and callers must test for it.
juce::Component *console_window()
{
    object *view = ruvwindowcontroller_getview(ruvwindowcontroller_getstandalone());
    object *wind = nullptr;
    if (view) object_method(view, gensym("getwind"), &wind);
    juce::Component *c = nullptr;
    if (wind) object_method(wind, gensym("getcomponent"), &c);
    return c;
}

// Returns null while the standalone console has no viewer box.
EventViewerComponent *console_list()
{
    object *box = ruvwindowcontroller_getviewerbox(ruvwindowcontroller_getstandalone());
    return box ? ruvviewerbox_getcomponent(box) : nullptr;
}

// Paints at once into memory instead of waiting for a repaint from the message loop, so the cost
// falls inside the caller's timing. Passing true ignores the component's own alpha level.
void paint_once(juce::Component &c, juce::Image &image)
{
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
}

// Posting is left out of the time: the clock starts after the last post and stops when the painted
// image is finished. The window has to be open before its component and list can be fetched.
void BM_BurstOfRowsToThePaintOfTheLast(benchmark::State &state)
{
    start_up();
    ruvwindowcontroller_showstandalone();
    // The queue takes one row more than the 100,000 posted.
    ruvwindow_setqueuesize(100001);
    juce::Component *window = console_window();
    EventViewerComponent *list = console_list();
    if (!window || !list) {
        state.SkipWithError("no console window");
        return;
    }
    // The message loop gets a turn before the window's width and height are read for the image.
    ruvtest::run_loop(200);
    juce::Image image(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    for (auto _ : state) {
        // Rows of the previous iteration, or of an earlier benchmark, are cleared and the queue is
        // emptied before the burst, so that this work stays out of the measured time.
        object_method(ruvwindow_get(), gensym("clear"));
        drain();
        for (int i = 0; i < 100000; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, "row %d of the burst", i);
            object_poststring(nullptr, 0, POST_FLAGS_TEXT, text);
        }
        const auto start = clock_type::now();
        drain();
        // The list's one update for the passes (the message loop would run it next).
        ruvviewerbox_numselectedrows(ruvwindowcontroller_getviewerbox(ruvwindowcontroller_getstandalone()));
        // Painting comes after the list's update; before it, the frame could miss the new rows.
        paint_once(*window, image);
        state.SetIterationTime(ms_since(start) / 1000.0);
        juce::Viewport *viewport = list->getList().getViewport();
        // The list is at its end when the top of the view plus its height reaches the height of
        // the content. With a content of 1000 pixels and a view of 400, position 600 passes and
        // 599 is reported as an error.
        if (viewport->getViewPositionY() + viewport->getViewHeight() <
            viewport->getViewedComponent()->getHeight())
            state.SkipWithError("the last row is not in view");
    }
    state.counters["rows"] = static_cast<double>(ruvwindow_getsize(ruvwindow_get()));
}
// Manual time makes the benchmark use the values given to SetIterationTime. The count is fixed at
// three because an iteration also posts 100,000 rows outside the measured time.
BENCHMARK(BM_BurstOfRowsToThePaintOfTheLast)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PageScrollAndPaint(benchmark::State &state)
{
    start_up();
    ruvwindowcontroller_showstandalone();
    juce::Component *window = console_window();
    EventViewerComponent *list = console_list();
    if (!window || !list) {
        state.SkipWithError("no console window");
        return;
    }
    // Rows left by the burst benchmark are used again if there are enough of them; otherwise, as
    // when this benchmark runs alone, the console is filled here, before the timing.
    if (ruvwindow_getsize(ruvwindow_get()) < 100000) {
        ruvwindow_setqueuesize(100001);
        for (int i = 0; i < 100000; ++i)
            object_poststring(nullptr, 0, POST_FLAGS_TEXT, "a row to scroll past");
        drain();
    }
    juce::Image image(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    juce::Viewport *viewport = list->getList().getViewport();
    int y = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        // Moves on by one view height and wraps at the content height: with a view of 400 and a
        // content of 1000, y runs 400, 800, 200. The max with 1 prevents a division by zero when
        // the content has no height.
        y = (y + viewport->getViewHeight()) % std::max(1, viewport->getViewedComponent()->getHeight());
        viewport->setViewPosition(0, y);
        paint_once(*window, image);
        state.SetIterationTime(ms_since(start) / 1000.0);
    }
}
BENCHMARK(BM_PageScrollAndPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// The toolkit's own list box with 100,000 one-line rows: its first frame.
struct PlainRows : juce::ListBoxModel {
    int getNumRows() override { return 100000; }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool) override
    {
        // Row numbers start at 0, so even rows are grey and odd rows white.
        g.setColour(row % 2 ? juce::Colours::white : juce::Colour(0xfff2f2f2));
        g.fillRect(0, 0, width, height);
        g.setColour(juce::Colours::black);
        // Starting at 4 and taking 8 off the width leaves a margin of 4 pixels on both sides: in a
        // row 575 wide the text runs from 4 to 571.
        g.drawText("row " + juce::String(row) + " of the list", 4, 0, width - 8, height,
                   juce::Justification::centredLeft);
    }
};

void BM_ToolkitListBoxFirstFrame(benchmark::State &state)
{
    start_up();
    PlainRows rows;
    juce::Image image(juce::Image::ARGB, 575, 480, true);
    for (auto _ : state) {
        const auto start = clock_type::now();
        // Built anew inside the timed part, so construction, layout and scrolling count towards
        // the first frame. The model is declared outside the loop and outlives the list that
        // points to it.
        juce::ListBox list("plain", &rows);
        list.setRowHeight(22);
        list.setBounds(0, 0, 575, 480);
        // Rows count from 0, so 99999 is the last one. At 22 pixels a row, the 480-pixel list
        // shows about 22 rows.
        list.scrollToEnsureRowIsOnscreen(99999);
        paint_once(list, image);
        state.SetIterationTime(ms_since(start) / 1000.0);
    }
}
BENCHMARK(BM_ToolkitListBoxFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the SVG button -----------------------------------------------------------------------

const char *kIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="14" height="14" viewBox="0 0 14 14">
<circle cx="7" cy="7" r="6.25" fill="none" stroke="#000000" stroke-width="1.5"/>
<rect x="3.5" y="6.25" width="7" height="1.5" fill="#000000"/>
<rect x="6.25" y="3.5" width="1.5" height="7" fill="#ffffff"/>
</svg>)";

// Keeps the icon on the search path for as long as the object lives, so that the file can be found
// by its bare name.
struct IconFolder {
    IconFolder()
    {
        // The process id keeps runs going on at the same time from sharing a folder.
        folder = std::filesystem::temp_directory_path() / ("ruv-svgbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // The temporary stream is closed at the end of this statement, so the icon is fully
        // written before its folder is put on the search path.
        std::ofstream(folder / "benchicon.svg") << kIcon;
        path_frompathname(folder.c_str(), &path, nullptr);
        path_addpath(path, 0, 0);
    }
    ~IconFolder()
    {
        // The folder leaves the search path before it is deleted, so the path does not point to a
        // folder that is gone.
        path_remove(PATH_LIST_SEARCH, path, 0);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    short path = 0;
};

// Turns the numbers into float atoms and sends them as the arguments of one message; eight values
// give an argument count of 8. The reply is not asked for.
void send(object *box, const char *selector, std::initializer_list<double> values)
{
    std::vector<atom> av;
    for (double v : values) {
        atom a;
        atom_setfloat(&a, v);
        av.push_back(a);
    }
    object_method_typed(box, gensym(selector), static_cast<long>(av.size()), av.data(), nullptr);
}

void BM_SvgButton24(benchmark::State &state)
{
    start_up();
    // Declared first and so destroyed last: the icon's folder outlives the button.
    IconFolder icons;
    const bool direct = state.range(0) != 0;
    object *patcher =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    object *box =
        newobject_sprintf(patcher, "@ruvclass svgcolor @patching_rect 0 0 24 24 @filename benchicon.svg");
    // Both lists are set on the box before the button component is made from it.
    send(box, "remap_global", {1, 1, 1, 1, 1, 1, 1, 0});
    send(box, "remap_off", {0, 0, 0, 1, 0.9, 0.9, 0.9, 1});
    SvgButtonComponent button(box, nullptr, gensym("benchicon.svg"));
    button.setSize(24, 24);
    // Stays null if nothing is loaded; the fit is then the identity and the direct run paints the
    // button instead.
    void *found = nullptr;
    jsvg_load_drawable(gensym("benchicon.svg"), &found);
    auto *drawing = static_cast<juce::Drawable *>(found);
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    // Scales the drawing to the button's area and keeps its proportions: bounds of 14 by 14 grow
    // by 24/14, about 1.71. It is worked out once, outside the timed loop.
    const juce::AffineTransform fit =
        drawing ? juce::RectanglePlacement(juce::RectanglePlacement::centred)
                      .getTransformToFit(drawing->getDrawableBounds(), {0, 0, 24, 24})
                : juce::AffineTransform();
    for (auto _ : state) {
        // Both variants build the graphics context inside the loop, so its cost is the same on
        // either side.
        juce::Graphics g(image);
        if (direct && drawing)
            drawing->draw(g, 1.0f, fit);
        else
            button.paint(g);
    }
    object_free(patcher);
}
// Registers two runs: direct:0 calls the button's paint and direct:1 draws the drawing itself.
BENCHMARK(BM_SvgButton24)->Arg(0)->Arg(1)->ArgName("direct")->Unit(benchmark::kMicrosecond);

}  // namespace
