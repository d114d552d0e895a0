// Waits until the X server has handled what the toolkit queued on its own connection,
// so that a request made on ours afterwards lands after it (two connections' requests
// reach the server in no set order).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/jgraphics/x11_connection.h"

void ruv_x11_toolkit_sync()
{
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (!system) return;
    if (::Display *d = system->getDisplay()) {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync(d, False);
    }
}
