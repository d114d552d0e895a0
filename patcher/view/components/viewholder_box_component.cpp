// The view-holder box component: transparent to clicks but for its children, drawn
// by its contained view, framed light blue while unlocked (black with a border).
#include "patcher/view/components/viewholder_box_component.h"

#include "patcher/view/components/clue.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxview.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

bool attr_on(object *box, const char *name)
{
    return object_attr_get(box, S(name)) && object_attr_getlong(box, S(name)) != 0;
}

// The clue window's texts while the contents are drag-scrolled.
[[maybe_unused]] const bool g_clue_installed = [] {
    jboxview_setcluewriter(
        [](const char *headline, const char *text) { jclue_writetext(0, headline, text); });
    return true;
}();

}  // namespace

ViewHolderBoxComponent::ViewHolderBoxComponent(PatcherComponent &canvas, object *box)
    : BoxComponent(canvas, box)
{
    object_attr_setlong(box, S("growboth"), 1);
    setInterceptsMouseClicks(false, true);
    if (TextfieldComponent *field = getTextfield()) field->setVisible(false);
}

ViewHolderBoxComponent::~ViewHolderBoxComponent() = default;

bool ViewHolderBoxComponent::displaysContainingView(object *box)
{
    return box && zgetfn(box, S("displaycontainingview")) && jboxview_display_containingview(box);
}

bool ViewHolderBoxComponent::lockedDragScroll() const
{
    return attr_on(getBox(), "lockeddragscroll");
}

void ViewHolderBoxComponent::forgetContainedComponent()
{
    holdingContentClicks_ = false;
    BoxComponent::forgetContainedComponent();
}

bool ViewHolderBoxComponent::hitTest(int x, int y)
{
    PatcherComponent &canvas = getCanvas();
    const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
    if (!canvas.getLocked()) {
        // Locking again gives the contents back their clicks.
        holdingContentClicks_ = false;
        // Unlocked, the box is edited as a whole: its own hit test decides.
        const juce::Point<int> w = canvas.getWorldComponent()->getLocalPoint(this, juce::Point<int>(x, y));
        double cx = 0, cy = 0;
        canvas.worldToCanvas(w.x, w.y, cx, cy);
        long hit = 0, index = 0;
        jbox_hittest(reinterpret_cast<jbox *>(getBox()), canvas.getView(), 0, &hit, &index, cx, cy);
        return hit != 0;
    }
    if (lockedDragScroll() && mods.isShiftDown() && mods.isCommandDown()) {
        // The press scrolls the contents: it is the box's, not the contents' own.
        holdContentClicks(true);
        return true;
    }
    holdContentClicks(false);
    juce::Component *inner = getContainedComponent();
    if (attr_on(getBox(), "clickthrough") && inner) {
        auto *innerCanvas = dynamic_cast<PatcherComponent *>(inner);
        if (innerCanvas) {
            const juce::Point<int> p = innerCanvas->getLocalPoint(this, juce::Point<int>(x, y));
            double cx = 0, cy = 0;
            innerCanvas->componentPositionToCanvas(innerCanvas, p.x, p.y, cx, cy);
            long code = 0, extra = 0;
            object *found = nullptr;
            jpatcher_hittest(reinterpret_cast<jpatcher *>(innerCanvas->getPatcher()), innerCanvas->getView(),
                             &code, &found, &extra, cx, cy);
            if (!found) return false;
        }
    }
    return juce::Component::hitTest(x, y);
}

void ViewHolderBoxComponent::holdContentClicks(bool hold)
{
    juce::Component *inner = getContainedComponent();
    if (!inner || hold == holdingContentClicks_) return;
    if (hold) {
        inner->getInterceptsMouseClicks(savedClicks_, savedChildClicks_);
        inner->setInterceptsMouseClicks(false, false);
    } else {
        inner->setInterceptsMouseClicks(savedClicks_, savedChildClicks_);
    }
    holdingContentClicks_ = hold;
}

void ViewHolderBoxComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    // The contained view draws the box; a box with no view to show (an embedded patcher
    // box with nothing loaded) keeps its own face, so that it is still seen.
    if (!getContainedComponent()) BoxComponent::paint(g, transform);
}

void ViewHolderBoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform)
{
    if (getContainedComponent()) {
        const juce::Rectangle<int> frame = getLocalBounds().reduced(getMarginForScreen());
        if (attr_on(getBox(), "viewvisibility") && attr_on(getBox(), "border")) {
            g.setColour(juce::Colours::black);
            g.drawRect(frame, 1);
        } else if (!getCanvas().getLocked()) {
            g.setColour(juce::Colours::lightblue);
            g.drawRect(frame, 1);
        }
    }
    BoxComponent::paintOverChildren(g, transform);
}
