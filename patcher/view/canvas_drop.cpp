// Drops onto a canvas: the drop point snapped to box edges (with alignment guides) or
// to the grid, then handed to the patcher in canvas coordinates with this view set on
// the patcher's controller, so that what the drop makes is this view's edit; and the
// hint tooltips a locked view shows for the box under the mouse.
#include <cmath>

#include "patcher/view/canvas_snap.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

void *word(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

}  // namespace

void PatcherComponent::freeAlignmentGuides()
{
    dropGuides_[0].reset();
    dropGuides_[1].reset();
}

void PatcherComponent::setDragAndDropActive(bool active)
{
    if (dropActive_ == active) return;
    dropActive_ = active;
    content_->repaint();
}

void PatcherComponent::itemDragExit(const SourceDetails &details)
{
    DragRecipient::itemDragExit(details);
    freeAlignmentGuides();
}

void PatcherComponent::itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &point)
{
    jdrag *drag = getDrag(details.description.toString());
    if (drag && jdrag_matchdragrole(drag, gensym("color"), 0)) return;
    freeAlignmentGuides();
    if (getLocked()) return;
    double x = 0, y = 0;
    componentPositionToCanvas(this, point.x, point.y, x, y);
    snap_canvas_point(*this, x, y, dropGuides_[0], dropGuides_[1]);
    for (auto &guide : dropGuides_)
        if (guide) {
            getToolsLayer()->addAndMakeVisible(*guide);
            guide->updateComponentBounds();
        }
    int cx = 0, cy = 0;
    canvasToComponentPosition(this, x, y, cx, cy);
    point = {cx, cy};
}

void PatcherComponent::itemDropped(const SourceDetails &details)
{
    juce::Point<int> point = details.localPosition;
    itemSnapDragPosition(details, point);
    if (jdrag *drag = getDrag(details.description.toString())) {
        const juce::Point<int> screen = localPointToGlobal(point);
        object_method(drag, gensym("setglobalcoords"), word(screen.x), word(screen.y));
    }
    double x = 0, y = 0;
    componentPositionToCanvas(this, point.x, point.y, x, y);
    const SourceDetails inCanvas(details.description, details.sourceComponent.get(),
                                 {static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))});
    auto *c = reinterpret_cast<jpatchercontroller *>(controller_);
    if (c) jpatchercontroller_setpatcherview(c, view_);
    // The screen place is set above: the point handed on is no longer this
    // component's, so it must not be converted again.
    dropDrag(inCanvas, false);
    if (c) jpatchercontroller_setpatcherview(c, nullptr);
    freeAlignmentGuides();
}

BoxComponent *PatcherComponent::getTooltipClientForHintObjectUnderMouse()
{
    if (!getLocked()) return nullptr;
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    for (PatcherLayerComponent *layer : {getBoxLayer(), getBackgroundBoxLayer()}) {
        for (int i = layer->getNumChildComponents(); --i >= 0;) {
            auto *box = dynamic_cast<BoxComponent *>(layer->getChildComponent(i));
            if (!box || !box->isShowing() || !box->getScreenBounds().contains(mouse)) continue;
            const char *hint = jbox_get_hintstring(box->getBox());
            if (hint && *hint) return box;
        }
    }
    return nullptr;
}

juce::String PatcherComponent::getTooltip()
{
    BoxComponent *client = getTooltipClientForHintObjectUnderMouse();
    return client ? client->getTooltip() : juce::String();
}

int PatcherComponent::getDelayBeforeTipAppears()
{
    BoxComponent *client = getTooltipClientForHintObjectUnderMouse();
    return client ? client->getDelayBeforeTipAppears() : 0;
}

juce::Rectangle<int> PatcherComponent::updateTooltipBounds(const juce::String &tip, juce::Point<int> point,
                                                           juce::Rectangle<int> area,
                                                           juce::Rectangle<int> bounds)
{
    BoxComponent *client = getTooltipClientForHintObjectUnderMouse();
    return client ? client->updateTooltipBounds(tip, point, area, bounds) : bounds;
}

juce::String PatcherContentComponent::getTooltip()
{
    return owner_.getTooltip();
}
