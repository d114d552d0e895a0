// The markup view's parts and the markup box's face: made for each patcher view of
// the box, configured and laid out through the box faces' table.
#include "editor/components/markup_component.h"

#include "objects/ui/uiface_boxes.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// With a viewport, the view is the viewport's content and this component's grandchild; without one
// it is a direct child. The false passed to setViewedComponent leaves ownership with view_, so the
// viewport never deletes it.
MarkupComponent::MarkupComponent(object *owner, bool withViewport) : owner_(owner)
{
    if (withViewport) {
        viewport_ = std::make_unique<juce::Viewport>(juce::String());
        addAndMakeVisible(*viewport_);
        view_ = std::make_unique<HypertextComponent>(viewport_.get());
        viewport_->setViewedComponent(view_.get(), false);
        viewport_->setWantsKeyboardFocus(false);
    } else {
        view_ = std::make_unique<HypertextComponent>(nullptr);
        addAndMakeVisible(*view_);
    }
    view_->addLinkListener(this);
}

// Fonts are kept only while the generation matches: a new number empties the list before it is
// returned. The reference is to the member itself, so fonts the caller adds stay for the next
// text.
std::vector<MarkupComponent::MadeFont> &MarkupComponent::madeFonts(unsigned long generation)
{
    if (generation != fontsGeneration_) {
        fonts_.clear();
        fontsGeneration_ = generation;
    }
    return fonts_;
}

// The viewport lets go of the view and is destroyed first, since each holds a pointer to the
// other.
MarkupComponent::~MarkupComponent()
{
    view_->removeLinkListener(this);
    if (viewport_) viewport_->setViewedComponent(nullptr, false);
    viewport_.reset();
    view_.reset();
}

void MarkupComponent::setBorderSize(int n)
{
    border_ = n;
    view_->setBorder(n, n);
    resized();
    repaint();
}

void MarkupComponent::paint(juce::Graphics &g)
{
    g.fillAll(background_);
}

void MarkupComponent::resized()
{
    if (viewport_) viewport_->setBounds(0, 0, getWidth(), getHeight());
    view_->setBounds(0, 0, getWidth(), getHeight());
    // setBounds does nothing when the size is unchanged, so the explicit relayout is what takes in
    // a new border or new text.
    view_->relayout();
}

void MarkupComponent::linkClicked(HypertextComponent *, juce::String &target)
{
    // The receiver gets a pointer into target's own storage, so it must copy the text to keep it
    // after the call.
    if (owner_ && !object_isnogood(owner_)) object_method(owner_, gensym("action"), target.toRawUTF8());
}

namespace {

// markup_new hands out a MarkupComponent pointer as void*, read back here as a juce::Component.
// That relies on Component being the first base. Null or another kind of component gives null,
// which the entries below skip.
MarkupComponent *markup(void *c)
{
    return dynamic_cast<MarkupComponent *>(static_cast<juce::Component *>(c));
}

// The flag exists so that its initialiser fills the table during static initialisation.
[[maybe_unused]] const bool g_faces_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    faces.markup_new = [](object *owner, long withviewport) -> void * {
        // The caller owns the new component.
        return new MarkupComponent(owner, withviewport != 0);
    };
    faces.markup_setborder = [](void *c, long border) {
        if (MarkupComponent *m = markup(c)) m->setBorderSize(static_cast<int>(border));
    };
    faces.markup_setjustification = [](void *c, long justification) {
        MarkupComponent *m = markup(c);
        if (!m) return;
        const int flags = justification == 1   ? juce::Justification::centred
                          : justification == 2 ? juce::Justification::right
                                               : juce::Justification::left;
        m->getLayout()->setJustification(juce::Justification(flags));
    };
    faces.markup_resized = [](void *c) {
        if (MarkupComponent *m = markup(c)) {
            m->resized();
            m->repaint();
        }
    };
    faces.markup_test = [](void *c) {
        MarkupComponent *m = markup(c);
        if (!m) return;
        HypertextComponent *view = m->getLayout();
        view->clear();
        const juce::Font plain("Arial", 13.0f, juce::Font::plain), bold("Arial", 13.0f, juce::Font::bold);
        view->appendText("foo", plain, juce::Colours::black);
        view->appendText("bar", bold, juce::Colours::black);
        view->appendText("bas", plain, juce::Colours::black);
        m->resized();
        m->repaint();
    };
    faces.markup_showtargets = [](void *c) {
        if (MarkupComponent *m = markup(c)) m->getLayout()->showTargetsAsTooltips();
    };
    faces.markup_layout_initclass = layout_initclass;
    return true;
}();

}  // namespace
