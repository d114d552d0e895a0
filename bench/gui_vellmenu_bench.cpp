// Speed of a menu box's pictures: 64 SVG files found along the search path and read
// through its "pictures" (the goal is under 30 ms); and its pop-up of the 64 pictures,
// from the click on the box in a locked window to the pop-up window's first paint,
// beside the toolkit's own menu of 64 drawable items shown the same way (the goal is
// at most 1.5 times as long). Under the private X server (make bench).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/canvas_window.h"
#include "graphics/jgraphics/svg_internal.h"
#include "patcher/view/components/box_component.h"
#include "ruv/attr.h"
#include "ruv/jpopupmenu.h"
#include "ruv/jsvg.h"
#include "ruv/path.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace {

constexpr int kPictures = 64;
namespace fs = std::filesystem;

std::string svg(int i)
{
    char colour[8];
    snprintf(colour, sizeof colour, "#%02x%02x%02x", (i * 37) & 0xff, (i * 91) & 0xff, (i * 53) & 0xff);
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\" viewBox=\"0 0 24 16\">"
                       "<rect x=\"1\" y=\"1\" width=\"22\" height=\"14\" rx=\"3\" fill=\"") +
           colour + "\"/><circle cx=\"12\" cy=\"8\" r=\"5\" fill=\"#ffffff\"/></svg>";
}

// The 64 drawings in a folder of their own on the search path; their names.
std::vector<std::string> pictures()
{
    static std::vector<std::string> names = [] {
        const fs::path folder = fs::temp_directory_path() / ("vellmenu-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::vector<std::string> out;
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "vellmenu_bench_" + std::to_string(i) + ".svg";
            std::ofstream(folder / name) << svg(i);
            out.push_back(name);
        }
        path_addnamed(PATH_LIST_SEARCH, folder.string().c_str(), 0, 0);
        return out;
    }();
    return names;
}

std::string document()
{
    std::string items;
    for (int i = 0; i < kPictures; ++i) {
        items += std::string(i ? ", " : "") + "\"p" + std::to_string(i) + "\"";
    }
    return "{\"patcher\": {\"fileversion\": 1, \"rect\": [0, 0, 400, 300], \"boxes\": [{\"box\": {\"id\": \"obj-1\", "
           "\"ruvclass\": \"vell.menu\", \"patching_rect\": [20, 20, 120, 20], \"parameter_enable\": 1, "
           "\"saved_attribute_attributes\": {\"valueof\": {\"parameter_enum\": [" +
           items + "], \"parameter_type\": 2}}}}], \"lines\": []}}";
}

object *menu_box(ruvbench::CanvasWindow &w)
{
    object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(w.patcher));
    return b ? jbox_get_object(b) : nullptr;
}

void set_pictures(object *box)
{
    std::vector<atom> av(kPictures);
    const std::vector<std::string> names = pictures();
    for (int i = 0; i < kPictures; ++i) atom_setsym(&av[i], gensym(names[i].c_str()));
    object_attr_setvalueof(box, gensym("pictures"), kPictures, av.data());
}

// The document's window with its menu box, the bundle found by the class's name; no
// box (and the benchmark skipped) when either is not made.
object *open_menu_window(benchmark::State &state, std::unique_ptr<ruvbench::CanvasWindow> &w)
{
    path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0);
    nametab_add(gensym("vell.menu"), gensym("vellwidgets"), nullptr, 0);
    w = ruvbench::open_canvas_window(document(), 400, 300, false);
    object *box = w ? menu_box(*w) : nullptr;
    if (!box) state.SkipWithError("menu not made");
    return box;
}

void BM_MenuLoadsSixtyFourPictures(benchmark::State &state)
{
    std::unique_ptr<ruvbench::CanvasWindow> w;
    object *box = open_menu_window(state, w);
    if (!box) return;
    object_attr_setlong(box, gensym("usepicture"), 1);
    for (auto _ : state) set_pictures(box);
}

BENCHMARK(BM_MenuLoadsSixtyFourPictures)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

// A one-pixel child put on a menu window before its first paint: painted last of the
// window's children (it stays above the items still to come), it notes when the
// whole window has been painted.
struct PaintMark : juce::Component {
    PaintMark()
    {
        setInterceptsMouseClicks(false, false);
        setAlwaysOnTop(true);
        setBounds(0, 0, 1, 1);
    }
    void paint(juce::Graphics &) override
    {
        if (!painted) at = Clock::now();
        painted = true;
    }
    bool painted = false;
    Clock::time_point at;
};

struct MenuWatch {
    int depth = 0;
    juce::Component::SafePointer<juce::Component> window;
    PaintMark mark;
    bool done = false, polling = false;
    Clock::time_point started = Clock::now();
};

// The menu window opened above the modal depth the watch started at.
juce::Component *menu_window(int depth)
{
    auto *modal = juce::ModalComponentManager::getInstance();
    if (modal->getNumModalComponents() <= depth) return nullptr;
    juce::Component *c = modal->getModalComponent(0);
    return c && c->isOnDesktop() ? c : nullptr;
}

void watch_menu(const std::shared_ptr<MenuWatch> &watch);

void mark_window(const std::shared_ptr<MenuWatch> &watch, juce::Component *w)
{
    if (watch->window || !w) return;
    watch->window = w;
    w->addAndMakeVisible(watch->mark);
}

// Looks every millisecond until the mark has been painted, then closes the menus;
// gives up after two seconds.
void poll_mark(const std::shared_ptr<MenuWatch> &watch)
{
    if (watch->polling) return;
    watch->polling = true;
    juce::Timer::callAfterDelay(1, [watch] {
        watch->polling = false;
        watch_menu(watch);
    });
}

void watch_menu(const std::shared_ptr<MenuWatch> &watch)
{
    if (watch->done) return;
    mark_window(watch, menu_window(watch->depth));
    if (!watch->mark.painted && Clock::now() - watch->started < std::chrono::seconds(2)) {
        if (watch->window)
            poll_mark(watch);
        else
            juce::MessageManager::callAsync([watch] { watch_menu(watch); });
        return;
    }
    if (watch->window) watch->window->removeChildComponent(&watch->mark);
    watch->done = true;
    juce::PopupMenu::dismissAllActiveMenus();
}

// The drawing API's menus tell their highlighted item as the window is being made
// (a menu box's current item is highlighted from the start): the newest window on the
// desktop is the menu's, marked before anything can paint it.
void mark_newest_window(void *data, const char *, long, long, long, long, void *)
{
    auto &watch = *static_cast<std::shared_ptr<MenuWatch> *>(data);
    if (!watch || watch->window) return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    const int n = desktop.getNumComponents();
    if (n > 0) mark_window(watch, desktop.getComponent(n - 1));
}

// A click that opens a menu: the press (which may wait for the menu to close, as a
// menu box's does), then the release once the menu has closed. Answers the time from
// the press to the first paint of the menu window, negative when none painted. The
// window is marked as it is made (the menu box's through the item callback, the
// toolkit's by the component that opens it); the watch queued before the press looks
// for the paint from whichever loop runs next.
double click_to_first_paint(const std::function<void()> &press, const std::function<void()> &release,
                            const std::shared_ptr<MenuWatch> &watch)
{
    watch->depth = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    juce::MessageManager::callAsync([watch] { watch_menu(watch); });
    const Clock::time_point start = Clock::now();
    press();
    auto *mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 4000 && (!watch->done || menu_window(watch->depth)); ++i) mm->runDispatchLoopUntil(1);
    release();
    if (!watch->mark.painted) return -1;
    return std::chrono::duration<double, std::milli>(watch->mark.at - start).count();
}

// The pictures as the toolkit's drawables.
std::vector<std::unique_ptr<juce::Drawable>> drawables()
{
    std::vector<std::unique_ptr<juce::Drawable>> out;
    for (int i = 0; i < kPictures; ++i) {
        t_jsvg *parsed = jsvg_create_from_xmlstring(svg(i).c_str());
        if (juce::Drawable *d = parsed ? jsvg_get_drawable(parsed) : nullptr) out.push_back(d->createCopy());
        if (parsed) jsvg_destroy(parsed);
    }
    return out;
}

// Presses and releases the left button at a point of a window.
struct Clicker {
    juce::ComponentPeer *peer = nullptr;
    juce::Point<float> where;
    juce::int64 time = 1000000;
    void press()
    {
        time += 1000;  // never a double click
        const juce::ModifierKeys down(juce::ModifierKeys::leftButtonModifier);
        juce::ModifierKeys::currentModifiers = down;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where, down, 0.0f, 0.0f, time);
    }
    void release()
    {
        time += 10;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(),
                               0.0f, 0.0f, time);
    }
};

// Times kShowings clicks after one that warms fonts, pictures and window classes.
template <typename Click>
void time_clicks(benchmark::State &state, Click click, const char *counter)
{
    if (click() < 0) {
        state.SkipWithError("the menu never painted");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double ms = click();
        if (ms < 0) {
            state.SkipWithError("the menu never painted");
            return;
        }
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters[counter] = total / static_cast<double>(state.iterations());
}

constexpr int kShowings = 20;

// The menu box's figure, for the ratio printed beside the toolkit's.
double g_menu_box_ms = 0;

// The menu box's click in a locked window: the box builds its pop-up of the pictures
// and waits for the choice.
void BM_MenuPopupFirstPaint(benchmark::State &state)
{
    std::unique_ptr<ruvbench::CanvasWindow> w;
    object *box = open_menu_window(state, w);
    if (!box) return;
    object_attr_setlong(w->view, gensym("locked"), 1);
    object_attr_setlong(box, gensym("usepicture"), 1);
    set_pictures(box);
    // A window with a title bar closes the open menus on every move the server reports
    // (a drag of the title bar), and the bare server's reports of where the new window
    // went can still be on their way at the first click: a plain window.
    w->window->addToDesktop(0);
    for (int i = 0; i < 2000 && w->window->paints < 2; ++i) {
        ruvbench::paint_now(*w->window);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    BoxComponent *c =
        w->canvas->boxComponentFromBox(jpatcher_get_firstobject(reinterpret_cast<object *>(w->patcher)));
    if (!c || !w->window->getPeer()) {
        state.SkipWithError("no box component");
        return;
    }
    Clicker clicker{w->window->getPeer(), w->window->getLocalPoint(c, c->getLocalBounds().getCentre()).toFloat()};
    std::shared_ptr<MenuWatch> watch;
    jpopupmenu_setitemcallback(mark_newest_window, &watch);
    time_clicks(
        state,
        [&] {
            watch = std::make_shared<MenuWatch>();
            return click_to_first_paint([&] { clicker.press(); }, [&] { clicker.release(); }, watch);
        },
        "click_to_paint_ms");
    jpopupmenu_setitemcallback(nullptr, nullptr);
    g_menu_box_ms = state.counters["click_to_paint_ms"];
}
BENCHMARK(BM_MenuPopupFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kShowings);

// A component that makes the toolkit's menu of the same 64 pictures as drawable items
// on a press and shows it with showMenuAsync, the focus taken as the drawing API's
// menus take it.
struct ToolkitMenuButton : juce::Component {
    std::vector<std::unique_ptr<juce::Drawable>> pictures = drawables();
    std::shared_ptr<MenuWatch> watch;
    void mouseDown(const juce::MouseEvent &) override
    {
        juce::PopupMenu menu;
        for (size_t i = 0; i < pictures.size(); ++i)
            menu.addItem(static_cast<int>(i) + 1, "", true, false, pictures[i]->createCopy());
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [](int) {});
        if (juce::Component *w = menu_window(watch->depth)) {
            if (auto *p = w->getPeer()) p->grabFocus();
            mark_window(watch, w);
        }
    }
};

void BM_ToolkitDrawableMenuFirstPaint(benchmark::State &state)
{
    ruvtest::prepare_display();
    ToolkitMenuButton button;
    if (button.pictures.size() != static_cast<size_t>(kPictures)) {
        state.SkipWithError("pictures not parsed");
        return;
    }
    juce::Component host;
    host.setBounds(0, 0, 400, 300);
    host.addAndMakeVisible(button);
    button.setBounds(20, 20, 120, 20);
    host.addToDesktop(0);
    host.setVisible(true);
    auto *mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 2000 && !host.isShowing(); ++i) mm->runDispatchLoopUntil(1);
    Clicker clicker{host.getPeer(), button.getBounds().getCentre().toFloat()};
    if (!clicker.peer) {
        state.SkipWithError("no window");
        return;
    }
    time_clicks(
        state,
        [&] {
            button.watch = std::make_shared<MenuWatch>();
            return click_to_first_paint([&] { clicker.press(); }, [&] { clicker.release(); }, button.watch);
        },
        "click_to_paint_ms");
    if (g_menu_box_ms > 0 && state.counters["click_to_paint_ms"] > 0)
        state.counters["menu_box_times_this"] = g_menu_box_ms / state.counters["click_to_paint_ms"];
    host.removeFromDesktop();
}
BENCHMARK(BM_ToolkitDrawableMenuFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kShowings);

}  // namespace
