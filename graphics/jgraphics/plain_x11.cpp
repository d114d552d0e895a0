// The focus and the window edges on a plain X server (see plain_x11.h). The toolkit
// talks to the server over a connection of its own: before we act on one of its
// windows, a round trip on its connection (a focus query of the peer) makes sure the
// server has what it asked for (the window made, mapped or moved).
#include "graphics/jgraphics/plain_x11.h"

#include <X11/Xatom.h>
#include <X11/extensions/shapeconst.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/jgraphics/x11_connection.h"

namespace {

// Errors of our requests (a window the toolkit destroyed meanwhile) are counted, not
// fatal; the handler before is back once the requests were answered.
class ErrorTrap {
public:
    explicit ErrorTrap(RuvX11 &x) : x_(x)
    {
        x_.sync(x_.display, False);
        display_ = x_.display;
        errors_ = 0;
        previous_ = x_.setErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap()
    {
        x_.sync(x_.display, False);
        x_.setErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;
    bool failed()
    {
        x_.sync(x_.display, False);
        return errors_ != 0;
    }

private:
    static int handle(Display *display, XErrorEvent *event)
    {
        if (display == display_) ++errors_;
        return previous_ && display != display_ ? previous_(display, event) : 0;
    }
    RuvX11 &x_;
    static inline Display *display_ = nullptr;
    static inline int errors_ = 0;
    static inline XErrorHandler previous_ = nullptr;
};

Window native_window(const juce::ComponentPeer &peer)
{
    return static_cast<Window>(reinterpret_cast<uintptr_t>(peer.getNativeHandle()));
}

// The toolkit's requests so far reach the server before ours.
void settle(juce::ComponentPeer &peer)
{
    (void)peer.isFocused();
}

// A window named by a window property, or 0.
Window window_property(RuvX11 &x, Window w, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window named = 0;
    if (x.getWindowProperty(x.display, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                            &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        named = static_cast<Window>(*reinterpret_cast<unsigned long *>(data));
    if (data) x.free(data);
    return named;
}

juce::ComponentPeer *own_peer(juce::Component &c)
{
    juce::ComponentPeer *peer = c.isOnDesktop() ? c.getPeer() : nullptr;
    return peer && &peer->getComponent() == &c ? peer : nullptr;
}

// Our front-most window that takes keys: not a bubble or caption, not minimised.
juce::Component *front_window_for_keys()
{
    auto &desktop = juce::Desktop::getInstance();
    constexpr int kNoKeys =
        juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
    for (int i = desktop.getNumComponents() - 1; i >= 0; --i) {
        juce::Component *c = desktop.getComponent(i);
        juce::ComponentPeer *peer = c ? own_peer(*c) : nullptr;
        if (peer && c->isShowing() && !peer->isMinimised() && !(peer->getStyleFlags() & kNoKeys)) return c;
    }
    return nullptr;
}

class FocusKeeper : private juce::FocusChangeListener, private juce::AsyncUpdater {
public:
    static FocusKeeper &get()
    {
        static FocusKeeper *keeper = new FocusKeeper;
        return *keeper;
    }
    void install()
    {
        if (installed_) return;
        installed_ = true;
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    void soon() { triggerAsyncUpdate(); }

private:
    void globalFocusChanged(juce::Component *) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override
    {
        juce::Component *front = front_window_for_keys();
        juce::ComponentPeer *peer = front ? own_peer(*front) : nullptr;
        if (!peer) return;
        settle(*peer);
        if (plainx_focused_window() != 0 || plainx_window_manager_running()) return;
        front->toFront(true);
        if (juce::ComponentPeer *shown = own_peer(*front)) plainx_take_focus(*shown);
    }
    bool installed_ = false;
};

}  // namespace

bool plainx_window_manager_running()
{
    RuvX11 *x = ruv_x11();
    if (!x) return false;
    const Atom check = x->internAtom(x->display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    ErrorTrap trap(*x);
    const Window child = window_property(*x, x->defaultRootWindow(x->display), check);
    return child != 0 && window_property(*x, child, check) == child && !trap.failed();
}

bool plainx_compositor_running()
{
    RuvX11 *x = ruv_x11();
    if (!x) return false;
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", x->defaultScreen(x->display));
    return x->getSelectionOwner(x->display, x->internAtom(x->display, name, False)) != None;
}

unsigned long plainx_focused_window()
{
    RuvX11 *x = ruv_x11();
    if (!x) return 0;
    Window focus = None;
    int revert = 0;
    x->getInputFocus(x->display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == x->defaultRootWindow(x->display)) return 0;
    return focus;
}

bool plainx_take_focus(juce::ComponentPeer &peer)
{
    RuvX11 *x = ruv_x11();
    if (!x) return false;
    settle(peer);
    if (plainx_window_manager_running()) return peer.isFocused();
    const Window w = native_window(peer);
    ErrorTrap trap(*x);
    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    if (!x->getWindowAttributes(x->display, w, &attributes) || attributes.map_state != IsViewable)
        return false;
    x->setInputFocus(x->display, w, RevertToParent, CurrentTime);
    return !trap.failed() && plainx_focused_window() == w;
}

void plainx_keep_focus()
{
    if (ruv_x11()) FocusKeeper::get().install();
}

void plainx_focus_front_soon()
{
    if (ruv_x11()) FocusKeeper::get().soon();
}

void plainx_shape_window(juce::Component &component, const juce::Path &outline)
{
    RuvX11 *x = ruv_x11();
    juce::ComponentPeer *peer = own_peer(component);
    if (!x || !x->shapeCombineRectangles || !peer || plainx_compositor_running()) return;
    const float scale =
        static_cast<float>(peer->getPlatformScaleFactor()) * component.getDesktopScaleFactor();
    const int width = juce::roundToInt(component.getWidth() * scale);
    const int height = juce::roundToInt(component.getHeight() * scale);
    if (width <= 0 || height <= 0) return;
    juce::Image mask(juce::Image::SingleChannel, width, height, true);
    {
        juce::Graphics g(mask);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.setColour(juce::Colours::white);
        g.fillPath(outline);
    }
    // One rectangle per run of pixels at least half covered in a row, rows from the
    // top: the bands the server wants. (A pixel barely touched by a small rounding
    // would keep the whole corner.)
    std::vector<XRectangle> runs;
    const juce::Image::BitmapData pixels(mask, juce::Image::BitmapData::readOnly);
    auto inside = [&pixels](int column, int row) { return *pixels.getPixelPointer(column, row) >= 128; };
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width;) {
            if (!inside(column, row)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < width && inside(column, row)) ++column;
            runs.push_back({static_cast<short>(start), static_cast<short>(row),
                            static_cast<unsigned short>(column - start), 1});
        }
    }
    settle(*peer);
    ErrorTrap trap(*x);
    x->shapeCombineRectangles(x->display, native_window(*peer), ShapeBounding, 0, 0, runs.data(),
                              static_cast<int>(runs.size()), ShapeSet, YXBanded);
}

void plainx_pass_input_through(juce::Component &component)
{
    RuvX11 *x = ruv_x11();
    juce::ComponentPeer *peer = own_peer(component);
    if (!x || !x->shapeCombineRectangles || !peer) return;
    settle(*peer);
    ErrorTrap trap(*x);
    // An empty input region: the window still shows, and the pointer passes through it.
    x->shapeCombineRectangles(x->display, native_window(*peer), ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                              Unsorted);
}

void plainx_paint_beneath(juce::Component &component, juce::Graphics &g)
{
    if (!own_peer(component) || plainx_compositor_running()) return;
    auto &desktop = juce::Desktop::getInstance();
    const juce::Rectangle<int> area = component.getScreenBounds();
    int self = desktop.getNumComponents();
    while (--self >= 0 && desktop.getComponent(self) != &component) {
    }
    // From the back to the window just behind this one, so that the nearer cover the
    // farther as on screen.
    for (int i = 0; i < self; ++i) {
        juce::Component *under = desktop.getComponent(i);
        if (!under || !under->isShowing() || !own_peer(*under)) continue;
        const juce::Rectangle<int> common = under->getScreenBounds().getIntersection(area);
        if (common.isEmpty()) continue;
        const juce::Image picture = under->createComponentSnapshot(
            under->getLocalArea(nullptr, common), true, g.getInternalContext().getPhysicalPixelScaleFactor());
        g.drawImage(picture, component.getLocalArea(nullptr, common).toFloat());
    }
}

// ---- windows kept over other windows ----

namespace {

struct Watch {
    Window window;
    const void *key;
    std::function<void()> moved;
};

std::vector<Watch> &watches()
{
    static std::vector<Watch> list;
    return list;
}

bool g_fd_registered = false;

// The structure events of watched windows, read from our connection; nothing else
// listens for events on it.
void drain_events()
{
    RuvX11 *x = ruv_x11();
    if (!x) return;
    std::vector<Window> changed;
    while (x->pending(x->display) > 0) {
        XEvent event;
        x->nextEvent(x->display, &event);
        if (event.type == ConfigureNotify)
            changed.push_back(event.xconfigure.window);
        else if (event.type == ReparentNotify)
            changed.push_back(event.xreparent.window);
    }
    for (Window w : changed) {
        // A callback may unwatch: work from a copy of the keys.
        std::vector<const void *> keys;
        for (const Watch &watch : watches())
            if (watch.window == w) keys.push_back(watch.key);
        for (const void *key : keys) {
            auto &list = watches();
            auto it = std::find_if(list.begin(), list.end(), [&](const Watch &v) { return v.key == key; });
            if (it == list.end()) continue;
            const std::function<void()> moved = it->moved;
            if (moved) moved();
        }
    }
}

}  // namespace

unsigned long plainx_window_of(const juce::ComponentPeer &peer)
{
    return native_window(peer);
}

bool plainx_set_transient_for(juce::ComponentPeer &peer, unsigned long parent)
{
    RuvX11 *x = ruv_x11();
    if (!x) return false;
    settle(peer);
    const Window window = native_window(peer);
    ErrorTrap trap(*x);
    if (parent) {
        x->setTransientForHint(x->display, window, parent);
        x->raiseWindow(x->display, window);
    } else {
        x->deleteProperty(x->display, window, x->internAtom(x->display, "WM_TRANSIENT_FOR", False));
    }
    return !trap.failed();
}

unsigned long plainx_transient_for(juce::ComponentPeer &peer)
{
    RuvX11 *x = ruv_x11();
    if (!x) return 0;
    settle(peer);
    const Window window = native_window(peer);
    ErrorTrap trap(*x);
    Window parent = 0;
    if (!x->getTransientForHint(x->display, window, &parent)) parent = 0;
    return trap.failed() ? 0 : parent;
}

bool plainx_window_origin(unsigned long window, int &left, int &top)
{
    RuvX11 *x = ruv_x11();
    if (!x || !window) return false;
    ErrorTrap trap(*x);
    Window child = 0;
    int sx = 0, sy = 0;
    const bool ok =
        x->translateCoordinates(x->display, window, x->defaultRootWindow(x->display), 0, 0, &sx, &sy, &child);
    if (trap.failed() || !ok) return false;
    left = sx;
    top = sy;
    return true;
}

bool plainx_raise_and_focus(unsigned long window)
{
    RuvX11 *x = ruv_x11();
    if (!x || !window) return false;
    ErrorTrap trap(*x);
    x->raiseWindow(x->display, window);
    x->setInputFocus(x->display, window, RevertToParent, CurrentTime);
    return !trap.failed();
}

void plainx_watch_window(unsigned long window, const void *key, std::function<void()> moved)
{
    RuvX11 *x = ruv_x11();
    if (!x || !window) return;
    plainx_unwatch_window(key);
    {
        ErrorTrap trap(*x);
        x->selectInput(x->display, window, StructureNotifyMask);
        if (trap.failed()) return;
    }
    watches().push_back({window, key, std::move(moved)});
    if (!g_fd_registered) {
        g_fd_registered = true;
        juce::LinuxEventLoop::registerFdCallback(x->connectionNumber(x->display),
                                                 [](int) { drain_events(); });
    }
    // Events our own round trips read into the queue are not seen by the poll.
    juce::MessageManager::callAsync(drain_events);
}

void plainx_unwatch_window(const void *key)
{
    auto &list = watches();
    const auto it = std::find_if(list.begin(), list.end(), [&](const Watch &w) { return w.key == key; });
    if (it == list.end()) return;
    const Window window = it->window;
    list.erase(it);
    const bool still =
        std::any_of(list.begin(), list.end(), [&](const Watch &w) { return w.window == window; });
    RuvX11 *x = ruv_x11();
    if (still || !x) return;
    ErrorTrap trap(*x);
    x->selectInput(x->display, window, NoEventMask);
}
