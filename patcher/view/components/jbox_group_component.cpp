// The frame of a box group on one canvas: the scaling overlay in its spacing mode,
// outlining the span of the group's boxes in the canvas's view in a colour that
// contrasts with the editing background, moving between the tools and
// hide-when-dragging layers as the group is selected.
#include "patcher/view/components/jbox_group_component.h"

#include "patcher/boxes/jbox_group_internal.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/object.h"

namespace {

std::vector<atom> atoms_of(const std::vector<object *> &boxes)
{
    std::vector<atom> a(boxes.size());
    for (size_t i = 0; i < a.size(); ++i) atom_setobj(&a[i], boxes[i]);
    return a;
}

}  // namespace

BoxGroupComponent::BoxGroupComponent(PatcherComponent *canvas, jboxgroup *group,
                                     const std::vector<object *> &boxes)
    : BoxScalingComponent(canvas, ScaleSpacingMode, static_cast<long>(boxes.size()), atoms_of(boxes).data(),
                          false),
      canvas_(canvas),
      listenedCanvas_(canvas),
      view_(canvas->getView()),
      group_(group)
{
    // Until the group is selected it shows no handles and nothing of it takes a click.
    setWantsRectangles(false);
    setAllowMoveSizingMode(false);
    setInterceptsMouseClicks(false, false);
    canvas->addComponentListener(this);
    canvas->updateSelectedBoxesForView();
}

BoxGroupComponent::~BoxGroupComponent()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    if (group_) jboxgroup_forget_component(group_, this);
    if (PatcherComponent *canvas = canvas_.getComponent()) {
        canvas->removeComponentListener(this);
        canvas->updateSelectedBoxesForView();
    }
}

void BoxGroupComponent::componentBeingDeleted(juce::Component &c)
{
    // The canvas goes first: its frames go with it.
    if (&c == listenedCanvas_) {
        listenedCanvas_ = nullptr;
        canvas_ = nullptr;
        delete this;
    }
}

PatcherComponent *BoxGroupComponent::getCanvas() const
{
    return canvas_.getComponent();
}

object *BoxGroupComponent::getView() const
{
    return view_;
}

void BoxGroupComponent::setBoxes(const std::vector<object *> &boxes)
{
    std::vector<atom> a = atoms_of(boxes);
    updateBoxes(static_cast<long>(a.size()), a.data());
    updateComponentBounds();
    repaint();
}

void BoxGroupComponent::show()
{
    PatcherComponent *canvas = canvas_.getComponent();
    if (selected_ || !canvas) return;
    PatcherLayerComponent *layer = canvas->getHideWhenDraggingLayer();
    if (getParentComponent() == layer && isVisible()) {
        updateComponentBounds();
        return;
    }
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    layer->addAndMakeVisible(*this);
    updateComponentBounds();
    setAlpha(0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn(this, PatcherComponent::s_boxfadetime);
}

void BoxGroupComponent::fade()
{
    auto &animator = juce::Desktop::getInstance().getAnimator();
    if (PatcherComponent::s_boxfadetime > 0 && isVisible() && isShowing() && canvas_can_fade_out(*this))
        animator.fadeOut(this, PatcherComponent::s_boxfadetime);
    else
        setVisible(false);
    if (juce::Component *parent = getParentComponent()) parent->removeChildComponent(this);
}

void BoxGroupComponent::setSelected(bool selected)
{
    PatcherComponent *canvas = canvas_.getComponent();
    selected_ = selected;
    if (canvas) {
        PatcherLayerComponent *layer =
            selected ? canvas->getHideWhenDraggingLayer() : canvas->getToolsLayer();
        handles_ = selected && !canvas->getGroupIndividualSelection();
        setWantsRectangles(handles_);
        setInterceptsMouseClicks(handles_, false);
        // Shown at once at full strength, whatever fade was under way.
        juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
        if (getParentComponent() != layer) layer->addAndMakeVisible(*this);
        setVisible(true);
        setAlpha(1.0f);
        updateComponentBounds();
    }
    repaint();
}

juce::Colour BoxGroupComponent::getFrameColour() const
{
    PatcherComponent *canvas = canvas_.getComponent();
    const juce::Colour bg = canvas ? canvas->getEditingBackgroundColour() : juce::Colours::white;
    return bg.contrasting(0.75f).withAlpha(selected_ ? 0.75f : 0.25f);
}

void BoxGroupComponent::mouseDown(const juce::MouseEvent &e)
{
    // The cords among the boxes as they are now: some may have come or gone since.
    std::vector<atom> a = atoms_of(getBoxes());
    updateBoxes(static_cast<long>(a.size()), a.data());
    BoxScalingComponent::mouseDown(e);
}

bool BoxGroupComponent::hitTest(int x, int y)
{
    return handles_ && BoxScalingComponent::hitTest(x, y);
}

void BoxGroupComponent::paint(juce::Graphics &g, const juce::AffineTransform &transform)
{
    setCustomColour(getFrameColour());
    BoxScalingComponent::paint(g, transform);
}

namespace {

// The group records below keep these frames through the table.
[[maybe_unused]] const bool g_faces_installed = [] {
    BoxGroupFaces &faces = jboxgroup_faces();
    faces.make = [](void *canvas, jboxgroup *g, const std::vector<object *> &boxes) {
        return new BoxGroupComponent(static_cast<PatcherComponent *>(canvas), g, boxes);
    };
    faces.destroy = [](BoxGroupComponent *c) { delete c; };
    faces.view = [](BoxGroupComponent *c) { return c->getView(); };
    faces.set_selected = [](BoxGroupComponent *c, bool selected) { c->setSelected(selected); };
    faces.set_boxes = [](BoxGroupComponent *c, const std::vector<object *> &boxes) { c->setBoxes(boxes); };
    faces.show = [](BoxGroupComponent *c) { c->show(); };
    faces.fade = [](BoxGroupComponent *c) { c->fade(); };
    faces.repaint = [](BoxGroupComponent *c) { c->repaint(); };
    return true;
}();

}  // namespace
