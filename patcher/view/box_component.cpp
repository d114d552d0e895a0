// Box and cord components on the canvas: their canvas rectangles, their reactions
// to changes of their box or cord, and the factories.
#include "patcher/view/box_component.h"

#include "patcher/view/patcher_component.h"
#include "ruv/jbox.h"
#include "ruv/jpatchline.h"

BoxComponent::BoxComponent(PatcherComponent &canvas, object *box)
    : ZoomableComponent(canvas.getZoomController()), canvas_(canvas), box_(box)
{
    setWantsKeyboardFocus(true);
    // Boxes paint inside their bounds (the margin holds their frame): the canvas then
    // skips clipping each one against its siblings, which grows with the square of
    // the boxes in a layer.
    setPaintingIsUnclipped(true);
}

BoxComponent::~BoxComponent() = default;

void BoxComponent::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    auto *b = reinterpret_cast<jbox *>(box_);
    const rect &r = b->presentation && canvas_.getPresentation() ? b->presentation_rect : b->patching_rect;
    x = r.x - kMargin;
    y = r.y - kMargin;
    width = r.width + 2 * kMargin;
    height = r.height + 2 * kMargin;
}

void BoxComponent::notify_rect()
{
    updateComponentBounds();
    repaint();
}

void BoxComponent::notify_presentation_rect()
{
    if (canvas_.getPresentation()) notify_rect();
}

void BoxComponent::notify_presentation()
{
    updateComponentBounds();
    setVisible(!jbox_hiddenforview(reinterpret_cast<jbox *>(box_), canvas_.getView()));
}

void BoxComponent::notify_canhilite(bool) {}

void BoxComponent::notify_locked(bool)
{
    repaint();
}

void BoxComponent::notify_textchanged()
{
    repaint();
}

void BoxComponent::notify_textcolor()
{
    repaint();
}

void BoxComponent::notify_textmargins()
{
    repaint();
}

void BoxComponent::notify_readonly() {}
void BoxComponent::notify_wordwrap()
{
    repaint();
}

void BoxComponent::notify_useellipsis()
{
    repaint();
}

void BoxComponent::notify_autoscroll() {}
void BoxComponent::notify_wantsreturn() {}
void BoxComponent::notify_wantstab() {}
void BoxComponent::notify_editonclick() {}

void BoxComponent::invalidateFrame()
{
    repaint();
}

void BoxComponent::invalidateAllLayers()
{
    repaint();
}

void BoxComponent::endEdit() {}

void BoxComponent::repaintCanvasInset(double inset)
{
    const double z = getZoomController().getZoomFactor();
    const int d = juce::roundToInt((kMargin + inset) * z);
    repaint(getLocalBounds().reduced(std::max(0, d)));
}

PatchlineComponent::PatchlineComponent(PatcherComponent &canvas, object *line)
    : ZoomableComponent(canvas.getZoomController()), canvas_(canvas), line_(line)
{
    // A cord's bounds hold everything its paint draws.
    setPaintingIsUnclipped(true);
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
