// Conversions between the toolkit's keys and modifiers and the kernel's, and the
// display list the monitor calls read (replaceable, since a test server cannot show
// several displays side by side or at double density).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

#include "ruv/jmouse.h"

// Flags of our own in juce::ModifierKeys (values the toolkit leaves free on Linux):
// the Super key, which plays the control role, and caps lock.
constexpr int kRuvSuperModifier = 8;
constexpr int kRuvCapsLockModifier = 0x80;

// Found by their plain names, like the rest of the library's calls, also the one that
// returns a toolkit class (only C++ callers use it, which clang is told).
extern "C" {
RUV_API long ruv_modifiers_from_juce_modifier_keys(juce::ModifierKeys mods, long autorepeat);
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
RUV_API juce::ModifierKeys juce_modifiers_from_ruv_modifiers(long modifiers);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
RUV_API long ruv_keycode_from_juce_keycode(long keycode);
RUV_API long juce_keycode_from_ruv_keycode(long keycode);
RUV_API long ruv_character_from_juce_keypress(juce::KeyPress key);
RUV_API long juce_textcharacter_from_ruv_character(long character);
}

struct JMonitorDisplay {
    juce::Rectangle<int> total;
    juce::Rectangle<int> work;
    double scale = 1.0;
};
// The displays as the monitor calls see them now.
RUV_API std::vector<JMonitorDisplay> jmonitor_displays(void);
// Replaces the displays the monitor calls see; none gives the real ones back.
RUV_API void jmonitor_set_displays(std::optional<std::vector<JMonitorDisplay>> displays);
// The screen point of a canvas point of the view, through the view's "canvastoscreen";
// false when the view has none.
RUV_API bool jmouse_canvas_to_screen(object *view, double cx, double cy, long *sx, long *sy);
// Ends, once the X server says no button is held, a press the toolkit takes for held
// although it may never hear the release (a press outside our windows that a read of
// the server's buttons told it of): the release reaches the component that had the
// press then, instead of the next event finding the button still held. Main thread
// only; nothing happens when the toolkit holds no button.
RUV_API void jmouse_end_press_once_released(void);
// The X server's work area of the current desktop, when a window manager sets one.
RUV_API std::optional<juce::Rectangle<int>> jmonitor_x_workarea(void);
