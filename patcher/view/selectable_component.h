// The base of the canvas components that can be selected (boxes and patch cords):
// each answers the kernel object it shows and its kind, and carries its selected
// state as the component property "selected", which only the selection sets change.
#pragma once

#include "patcher/view/zoom.h"
#include "ruv/core.h"

class RUV_API SelectableComponent : public ZoomableComponent {
public:
    using ZoomableComponent::ZoomableComponent;

    virtual object *getObject() const = 0;
    // The symbol "box" or "patchline".
    virtual symbol *getType() const = 0;
    virtual bool canSelect() { return true; }
    virtual void selectionStatusChanged(bool) {}

    bool isSelected() const { return static_cast<bool>(getProperties()[selectedProperty()]); }
    static const juce::Identifier &selectedProperty()
    {
        static const juce::Identifier id("selected");
        return id;
    }
};
