// Shared pieces of the editor's box tests: a patcher shown in a patcher view without
// a window, the component of a box in that view, and a box component painted into an
// image that is also written to pictures/ in the build tree.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "ruv/core.h"

class BoxComponent;

namespace editortest {

// A new locked patcher and a view of it; both freed by the destructor (view first).
class ShownPatcher {
public:
    explicit ShownPatcher(bool locked = true);
    ~ShownPatcher();
    ShownPatcher(const ShownPatcher &) = delete;
    ShownPatcher &operator=(const ShownPatcher &) = delete;

    object *patcher() const { return patcher_; }
    object *view() const { return view_; }
    // A box made from attribute text ("@ruvclass comment @patching_rect ...").
    object *box(const char *text) const;
    BoxComponent *component(object *box) const;
    // Frees the view now (the destructor then frees the patcher only).
    void closeView();

private:
    object *patcher_ = nullptr;
    object *view_ = nullptr;
};

// The component painted over white, written as pictures/<name>.png.
juce::Image snapshot(juce::Component *c, const char *name);

// The values of an object's attribute as numbers (none when it cannot be read).
std::vector<double> attr_doubles(object *x, const char *name);

// The pixel at (x, y) of the box's own area (the component's margin left out).
juce::Colour box_pixel(const juce::Image &image, BoxComponent *c, int x, int y);

}  // namespace editortest
