// The window rest check over the toolkit's own X connection (see window_quiet.h),
// reached through the toolkit's table of X calls. A marker event the window sends
// itself comes back behind every event the server made before it; seeing the marker
// leave the toolkit's queue proves those were dispatched, the notices that the server
// has taken an image among them. Events the toolkit reads during a round trip of its
// own can sit in the client's queue with nothing left on the socket to wake the loop;
// a marker wakes it too.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "window_quiet.h"

#include "gui_display.h"

namespace ruvtest {

namespace {

::Display *g_display = nullptr;
Atom g_marker = 0;
bool g_markerSeen = false;
juce::X11Symbols::XQueryPointer g_queryPointer = nullptr;
juce::X11Symbols::XNextEvent g_nextEvent = nullptr;

Bool query_pointer_noting_the_display(::Display *display, ::Window window, ::Window *root, ::Window *child,
                                      int *rootX, int *rootY, int *x, int *y, unsigned int *mask)
{
    g_display = display;
    return g_queryPointer(display, window, root, child, rootX, rootY, x, y, mask);
}

int next_event_noting_the_marker(::Display *display, XEvent *event)
{
    const int result = g_nextEvent(display, event);
    if (event->type == ClientMessage && event->xclient.message_type == g_marker) g_markerSeen = true;
    return result;
}

// The toolkit's connection, as its next pointer query names it.
::Display *toolkit_display()
{
    auto *x = juce::X11Symbols::getInstance();
    g_queryPointer = x->xQueryPointer;
    x->xQueryPointer = query_pointer_noting_the_display;
    g_display = nullptr;
    (void)juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    x->xQueryPointer = g_queryPointer;
    return g_display;
}

// Sends the marker to the window through the toolkit's connection, behind all it sent.
void send_marker(::Display *display, ::Window window)
{
    auto *x = juce::X11Symbols::getInstance();
    x->xLockDisplay(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = g_marker;
    event.xclient.format = 32;
    x->xSendEvent(display, window, False, NoEventMask, &event);
    x->xFlush(display);
    x->xUnlockDisplay(display);
}

}  // namespace

bool wait_until_window_quiet(juce::Component &top, const std::function<int()> &paints, int milliseconds)
{
    juce::ComponentPeer *peer = top.getPeer();
    ::Display *display = toolkit_display();
    if (!peer || !display) return false;
    auto *x = juce::X11Symbols::getInstance();
    const auto window = reinterpret_cast<::Window>(peer->getNativeHandle());
    x->xLockDisplay(display);
    g_marker = x->xInternAtom(display, "RUV_TEST_WINDOW_MARKER", False);
    x->xUnlockDisplay(display);
    g_nextEvent = x->xNextEvent;
    x->xNextEvent = next_event_noting_the_marker;

    // Each round paints what the events before its marker asked for; rest is a round
    // whose repaint pass finds nothing to paint.
    bool quiet = false;
    const int perRound = milliseconds / 10;
    for (int round = 0; round < 10 && !quiet; ++round) {
        g_markerSeen = false;
        // A round trip of the toolkit's can read the marker into the client's queue
        // before the loop sees the socket ready; the next marker wakes the loop, and
        // any marker seen is behind every event from before the round.
        if (!run_loop_until(
                [&] {
                    if (!g_markerSeen) send_marker(display, window);
                    return g_markerSeen;
                },
                perRound))
            break;
        const int before = paints();
        peer->performAnyPendingRepaintsNow();
        quiet = paints() == before;
    }
    x->xNextEvent = g_nextEvent;
    return quiet;
}

}  // namespace ruvtest
