// Components shown inside a window of another program: the component's own window is
// made a child of the host's X window, placed at the component's position in it, and
// the host gets the keyboard focus back when asked.
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/shell/platform.h"
#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/x11_connection.h"

namespace {

const juce::Identifier &host_key()
{
    static const juce::Identifier key("ruv_hostwindow");
    return key;
}

}  // namespace

void AddAsChildWindow(juce::Component *component, unsigned long host)
{
    if (!component || !host || !ruv_platform_hasdisplay()) return;
    if (component->isOnDesktop()) component->removeFromDesktop();
    component->getProperties().set(host_key(), static_cast<juce::int64>(host));
    // The toolkit makes the window inside the native parent it is given.
    component->addToDesktop(0, reinterpret_cast<void *>(host));
    component->setVisible(true);
    component->setWantsKeyboardFocus(true);
}

void MakeParentKeyWindow(juce::Component *component)
{
    if (!component || !component->isOnDesktop()) return;
    const juce::var host = component->getProperties()[host_key()];
    if (host.isVoid()) return;
    RuvX11 *x = ruv_x11();
    if (!x || !x->setInputFocus) return;
    x->setInputFocus(x->display, static_cast<Window>(static_cast<juce::int64>(host)), RevertToParent,
                     CurrentTime);
    if (x->flush) x->flush(x->display);
}

namespace {

[[maybe_unused]] const bool g_hooks_installed = [] {
    DesktopHooks &hooks = desktop_hooks();
    hooks.add_as_child_window = [](void *c, unsigned long host) {
        AddAsChildWindow(static_cast<juce::Component *>(c), host);
    };
    hooks.make_parent_key_window = [](void *c) { MakeParentKeyWindow(static_cast<juce::Component *>(c)); };
    return true;
}();

}  // namespace
