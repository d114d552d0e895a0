// Watches on the components that built-in boxes hand to their views: the view deletes
// them, and a box asks its watch before it talks to one.
#include <juce_gui_basics/juce_gui_basics.h>

#include "objects/ui/uiface_boxes.h"

namespace {

using Watch = juce::Component::SafePointer<juce::Component>;

[[maybe_unused]] const bool g_watch_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    faces.watch = [](void *c) -> void * { return new Watch(static_cast<juce::Component *>(c)); };
    faces.watched = [](void *w) -> void * { return w ? static_cast<Watch *>(w)->getComponent() : nullptr; };
    faces.forget = [](void *w) { delete static_cast<Watch *>(w); };
    faces.free_component = [](void *c) { delete static_cast<juce::Component *>(c); };
    return true;
}();

}  // namespace
