// What a plain X server leaves undone for our windows when neither a window manager
// nor a compositing manager runs (a bare Xvfb, a kiosk): giving the keyboard focus to
// the window brought to the front, and to our front-most window when the one holding
// the focus goes; and drawing windows with rounded or translucent edges, which such a
// server shows over black. Done through our own X connection; with the managers
// running, they do it and these leave the windows alone. Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ruv/core.h"

// A window manager names a child of the root window in _NET_SUPPORTING_WM_CHECK, and
// that child names itself (a stale property of a manager that has gone does not).
RUV_API bool plainx_window_manager_running();
// A compositing manager owns the selection _NET_WM_CM_S<screen>.
RUV_API bool plainx_compositor_running();

// The X window that holds the input focus, or 0 when none does (no window, the root
// window or the pointer's root).
RUV_API unsigned long plainx_focused_window();
// Without a window manager, sets the X input focus on the peer's window once the
// server shows it. True when the window holds the focus afterwards.
RUV_API bool plainx_take_focus(juce::ComponentPeer &peer);
// From now on, when no window holds the focus after a window of ours went (closed,
// hidden, a dialog ended) and no window manager runs, our front-most window that takes
// keys is brought to the front with the focus. Installing it twice does nothing more.
RUV_API void plainx_keep_focus();
// A window of ours went: look for the focus to hand on, on the message loop.
RUV_API void plainx_focus_front_soon();

// Without a compositing manager, cuts the component's desktop window to the pixels the
// outline (in the component's coordinates) covers at least half, so that the rest of
// its rectangle shows what lies beneath. The window keeps its rectangle while one runs.
RUV_API void plainx_shape_window(juce::Component &component, const juce::Path &outline);
// Makes the component's desktop window take no pointer input at all, so that presses,
// drags and crossings over it go to the window beneath (a window that only leaves
// button events unasked for has them sent on to the root window instead).
RUV_API void plainx_pass_input_through(juce::Component &component);
// Without a compositing manager, paints what our windows behind the component's desktop
// window show there, so that its translucent and antialiased pixels blend with that
// instead of black. Call first in the component's paint.
RUV_API void plainx_paint_beneath(juce::Component &component, juce::Graphics &g);

// ---- windows kept over other windows ----

// The X window of the peer.
RUV_API unsigned long plainx_window_of(const juce::ComponentPeer &peer);
// Makes the peer's window a transient of the other window (0 removes the hint) and,
// with a parent, raises it above that. False when either window is gone.
RUV_API bool plainx_set_transient_for(juce::ComponentPeer &peer, unsigned long parent);
// The window the peer's window is a transient of, or 0.
RUV_API unsigned long plainx_transient_for(juce::ComponentPeer &peer);
// The screen position of the window's inside top-left, false when it is gone.
RUV_API bool plainx_window_origin(unsigned long window, int &x, int &y);
// Raises the window and gives it the input focus. False when it is gone.
RUV_API bool plainx_raise_and_focus(unsigned long window);
// Calls the function on the message loop whenever the window is moved, resized or
// restacked, until unwatched; each watch is told apart by its key.
RUV_API void plainx_watch_window(unsigned long window, const void *key, std::function<void()> moved);
RUV_API void plainx_unwatch_window(const void *key);
