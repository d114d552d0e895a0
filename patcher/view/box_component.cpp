// Cord components on the canvas: their canvas rectangles and their reactions to
// changes of their cord; and the factories of box and cord components.
#include "patcher/view/box_component.h"

#include "patcher/view/patcher_component.h"
#include "ruv/jbox.h"
#include "ruv/jpatchline.h"
#include "ruv/symbol.h"

PatchlineComponent::PatchlineComponent(PatcherComponent &canvas, object *line)
    : SelectableComponent(canvas.getZoomController()), canvas_(canvas), line_(line)
{
    // A cord's bounds hold everything its paint draws.
    setPaintingIsUnclipped(true);
}

symbol *PatchlineComponent::getType() const
{
    return gensym("patchline");
}

void PatchlineComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    rect r{0, 0, 0, 0};
    jpatchline_getbounds(line_, &r);
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
}

void PatchlineComponent::notify_linechanged()
{
    updateComponentBounds();
    repaint();
}

void PatchlineComponent::updateBadge()
{
    repaint();
}

void PatchlineComponent::updatePulsation()
{
    repaint();
}

void PatchlineComponent::watchpointGotMessage()
{
    repaint();
}

BoxComponent *make_box_component(PatcherComponent &canvas, object *box)
{
    return new BoxComponent(canvas, box);
}

PatchlineComponent *make_patchline_component(PatcherComponent &canvas, object *line)
{
    return new PatchlineComponent(canvas, line);
}
