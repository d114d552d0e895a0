// The patcher magnifier: a round, always-on-top lens showing the patcher under the
// mouse (or under itself) at twice its size, live. One per process; the application's
// "magnifier" message toggles it. Its component is reached here by the tests and the
// benchmark that drive it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ruv/core.h"

RUV_BEGIN_C

// Shows the magnifier when hidden, hides it when shown (nothing without a display).
RUV_API void magnifier_toggle(void);
// The process-wide magnifier object (class "magnifier"), or null before the first toggle.
RUV_API object *magnifier_get(void);

RUV_END_C

// Makes the class "magnifier" if it is still to be made: at the first toggle, or when
// the name is looked up.
void magnifier_makeclass(void);

class ClippedToPathComponent;

// The magnifier's window component of the process-wide magnifier (made on first use).
RUV_API juce::Component *magnifier_component();
// Re-centres (or re-targets) the lens on a screen point, as a pointer move there does.
RUV_API void magnifier_update_with_screen_position(juce::Point<int> screen);
// The lens: the clip holder that shows the floating view's canvas.
RUV_API ClippedToPathComponent *magnifier_lens();
// 1, 2 or 3; setting another mode updates the lens for the current position.
RUV_API int magnifier_mode();
RUV_API void magnifier_set_mode(int mode);
