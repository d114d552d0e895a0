// The platform layer's windows: the front-to-back list of top-level windows that
// their activations keep (nothing raises a window by itself without a window
// manager), zooming and minimising, the cursor, and the menu-bar request, which
// only has a state here because each window carries its own menu bar.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

#include "app/shell/platform.h"
#include "graphics/jgraphics/cursor_hiding.h"

namespace {

// Front first. Components are held safely: one that was deleted drops out.
std::vector<juce::Component::SafePointer<juce::Component>> &order()
{
    static std::vector<juce::Component::SafePointer<juce::Component>> list;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto &p) { return p == nullptr; }),
               list.end());
    return list;
}

long index_of(void *view)
{
    auto &list = order();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].getComponent() == view) return (long)i;
    return -1;
}

bool g_menubar_shown = true;

}  // namespace

bool ruv_platform_isforeground()
{
    return ruv_platform_hasdisplay() && juce::Process::isForegroundProcess();
}

void cocoa_utils_window_activated(juce::Component *window)
{
    if (!window) return;
    cocoa_utils_window_removed(window);
    order().insert(order().begin(), juce::Component::SafePointer<juce::Component>(window));
}

void cocoa_utils_window_removed(juce::Component *window)
{
    auto &list = order();
    list.erase(std::remove_if(list.begin(), list.end(), [window](const auto &p) { return p == window; }),
               list.end());
}

// Each window carries its own menu bar with its own window list: there is no system
// list to keep out.
void cocoa_utils_updatewindowsmenu(void) {}

void *cocoa_utils_topwindow(void)
{
    auto &list = order();
    return list.empty() ? nullptr : list.front().getComponent();
}

void *cocoa_utils_bottomwindow(void)
{
    auto &list = order();
    return list.empty() ? nullptr : list.back().getComponent();
}

void *cocoa_utils_nextwindow(void *view)
{
    const long i = index_of(view);
    auto &list = order();
    if (i < 0 || i + 1 >= (long)list.size()) return nullptr;
    return list[(size_t)i + 1].getComponent();
}

void *cocoa_utils_prevwindow(void *view)
{
    const long i = index_of(view);
    auto &list = order();
    if (i < 0) return nullptr;
    // Before the front-most comes the back-most.
    return (i == 0 ? list.back() : list[(size_t)i - 1]).getComponent();
}

void cocoa_utils_zoom(void *view)
{
    auto *c = static_cast<juce::Component *>(view);
    if (!c || index_of(view) < 0) return;
    if (juce::ComponentPeer *peer = c->getPeer()) peer->setFullScreen(!peer->isFullScreen());
}

void cocoa_utils_miniaturizeall(void)
{
    for (auto &p : order())
        if (juce::ComponentPeer *peer = p->getPeer()) peer->setMinimised(true);
}

void cocoa_utils_bringalltofront(void)
{
    // Back to front, so that each window keeps its place among the others; the
    // front-most is activated last.
    const auto list = order();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (juce::Component *c = it->getComponent())
            if (juce::ComponentPeer *peer = c->getPeer()) {
                if (peer->isMinimised()) peer->setMinimised(false);
                peer->toFront(it + 1 == list.rend());
            }
}

void cocoa_utils_showmenubar(long show)
{
    g_menubar_shown = show != 0;
}

long cocoa_utils_menubarshown(void)
{
    return g_menubar_shown ? 1 : 0;
}

void cocoa_utils_hidecursor(void)
{
    if (!ruv_platform_hasdisplay()) return;
    juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}

void cocoa_utils_showcursor(void)
{
    if (!ruv_platform_hasdisplay()) return;
    juce::Desktop::getInstance().getMainMouseSource().revealCursor();
}

namespace {

// The canvas hides the pointer while a box is typed into.
[[maybe_unused]] const bool g_cursor_hooks_installed = [] {
    cursor_hiding_hooks().hide = cocoa_utils_hidecursor;
    cursor_hiding_hooks().show = cocoa_utils_showcursor;
    return true;
}();

}  // namespace
