// The pointer hidden while typing: hidden through the desktop shell's cursor service,
// shown again by the first far enough move, press or drag anywhere on our windows.
#include "patcher/view/components/mouse_hider.h"

#include "graphics/jgraphics/cursor_hiding.h"
#include "graphics/jgraphics/desktop.h"

MouseHider *MouseHider::getInstance()
{
    if (!s_instance) s_instance = new MouseHider();
    return s_instance;
}

MouseHider::~MouseHider()
{
    showCursor();
    if (s_instance == this) s_instance = nullptr;
}

bool MouseHider::movedFar(juce::Point<float> from, juce::Point<float> to)
{
    return from.getDistanceFrom(to) > kStillDistance;
}

void MouseHider::hideUntilMouseMoves()
{
    // The toolkit shows the pointer again whenever the component under it changes (the
    // editor that opens under it, a box that grows while typed into): while hidden, each
    // call only hides it again.
    if (hidden_) {
        desktop_cursor_hide();
        return;
    }
    juce::Desktop &desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener(this);
    const juce::Point<float> at = desktop.getMainMouseSource().getScreenPosition();
    x_ = at.x;
    y_ = at.y;
    if (ruv_platform_hasdisplay()) blank_.emplace(juce::MouseCursor::NoCursor);
    desktop_cursor_hide();
    hidden_ = true;
    startTimer(50);
}

void MouseHider::showCursor()
{
    if (!hidden_) return;
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    desktop_cursor_show();
    hidden_ = false;
    blank_.reset();
}

void MouseHider::timerCallback()
{
    showIfMoved();
    if (hidden_) desktop_cursor_hide();
}

void MouseHider::showIfMoved()
{
    const juce::Point<float> now = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    if (movedFar({x_, y_}, now)) showCursor();
}

void MouseHider::mouseMove(const juce::MouseEvent &)
{
    showIfMoved();
    // A move the toolkit made up, or one too small to count, may have shown it.
    if (hidden_) desktop_cursor_hide();
}

void MouseHider::mouseDown(const juce::MouseEvent &)
{
    showCursor();
}

void MouseHider::mouseDrag(const juce::MouseEvent &)
{
    showCursor();
}
