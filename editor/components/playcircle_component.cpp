// The play circle's painting and clicks, and its maker for the "playcircle" box.
#include "editor/components/playcircle_component.h"

#include <algorithm>
#include <cmath>

#include "graphics/jgraphics/jcolor_juce.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// Draws a progress ring around a play or pause symbol and turns presses into messages to the
// owner. The setters, the resets and the press handler write state_ and progress_ and ask for a
// repaint, and paint() works out the whole picture from those two, the bounds and the colours. A
// state set through the box faces changes just the look, while a mouse press also sends resume or
// pause. The faces installed at the end pass the component about as a void pointer.
PlayCircleComponent::PlayCircleComponent(object *owner) : owner_(owner) {}

void PlayCircleComponent::setState(int state)
{
    if (state == state_) return;
    state_ = state;
    repaint();
}

void PlayCircleComponent::setProgress(double progress)
{
    if (progress == progress_) return;
    progress_ = progress;
    repaint();
}

void PlayCircleComponent::reset()
{
    state_ = 0;
    progress_ = 0;
    repaint();
}

void PlayCircleComponent::initializePreview()
{
    if (state_ != 0) {
        state_ = 0;
        repaint();
    }
    if (progress_ != 0) {
        progress_ = 0;
        repaint();
    }
}

void PlayCircleComponent::paint(juce::Graphics &g)
{
    // The 3 pixel stroke is centred on its path, so the radii give up 1.5 pixels a side. At 40 by
    // 40, rx is 18.5 and cx is 20, which puts the outer edges on 0 and 40.
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float rx = (w - 3) * 0.5f, ry = (h - 3) * 0.5f;
    const float cx = rx + 1.5f, cy = ry + 1.5f;
    const juce::PathStrokeType stroke(3.0f);

    juce::Path ring;
    ring.addEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
    g.setColour(juce::Colour(160, 160, 160));
    g.strokePath(ring, stroke);

    g.setColour(jcolor_juce("toolbar_enabled_off", juce::Colour(0xff8c8c8c)));
    // 0 and values from 1 up colour the whole ring. 0.25 sweeps a quarter turn clockwise from the
    // top, and a negative value sweeps the other way.
    if ((progress_ > 0 && progress_ < 1) || progress_ < 0) {
        juce::Path arc;
        // The toolkit's angles start at the top and grow clockwise.
        arc.addCentredArc(cx, cy, rx, ry, 0.0f, 0.0f,
                          static_cast<float>(progress_ * juce::MathConstants<double>::twoPi), true);
        g.strokePath(arc, stroke);
    } else {
        g.strokePath(ring, stroke);
    }

    const float left = 0.28f * w + 1.5f, top = 0.25f * h + 1.5f;
    const float bw = std::max(0.0f, (w - 3) - 2 * 0.28f * w), bh = std::max(0.0f, (h - 3) - 2 * 0.25f * h);
    if (state_) {
        g.fillRect(juce::Rectangle<float>(left, top, 0.4f * bw, bh));
        g.fillRect(juce::Rectangle<float>(left + 0.6f * bw, top, 0.4f * bw, bh));
    } else {
        juce::Path play;
        play.addTriangle(left + 0.1f * bw, top, left + bw, top + 0.5f * bh, left + 0.1f * bw, top + bh);
        g.fillPath(play);
    }
}

void PlayCircleComponent::mouseDown(const juce::MouseEvent &)
{
    pressed_ = true;
    // The state flips before the owner is told, so the message fits the new symbol: from 0 it is
    // resume, from 1 it is pause.
    state_ = state_ ? 0 : 1;
    repaint();
    if (!owner_ || object_isnogood(owner_)) return;
    if (state_)
        object_method(owner_, gensym("resume"), gensym(getName().toRawUTF8()), this);
    else
        object_method(owner_, gensym("pause"));
}

void PlayCircleComponent::mouseUp(const juce::MouseEvent &)
{
    pressed_ = false;
    repaint();
}

namespace {

PlayCircleComponent *circle(void *c)
{
    return dynamic_cast<PlayCircleComponent *>(static_cast<juce::Component *>(c));
}

[[maybe_unused]] const bool g_faces_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    faces.playcircle_new = [](object *owner) -> void * { return new PlayCircleComponent(owner); };
    faces.playcircle_set = [](void *c, long state, double progress) {
        if (PlayCircleComponent *p = circle(c)) {
            p->setState(static_cast<int>(state));
            p->setProgress(progress);
        }
    };
    faces.playcircle_setstate = [](void *c, long state) {
        if (PlayCircleComponent *p = circle(c)) p->setState(static_cast<int>(state));
    };
    faces.playcircle_setprogress = [](void *c, double progress) {
        if (PlayCircleComponent *p = circle(c)) p->setProgress(progress);
    };
    return true;
}();

}  // namespace
