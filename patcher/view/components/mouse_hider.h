// Hides the mouse pointer while a box is typed into, so that it does not cover the
// text, and shows it again once the mouse is moved more than a little, pressed or
// dragged, or the program quits. One instance for the whole program. Main thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "ruv/core.h"

class RUV_API MouseHider : public juce::MouseListener, public juce::DeletedAtShutdown, private juce::Timer {
public:
    static MouseHider *getInstance();
    ~MouseHider() override;

    // Hides the pointer and listens to the whole desktop's mouse until it is shown.
    void hideUntilMouseMoves();
    void showCursor();
    // Shows the pointer once it is more than 3 pixels from where it was hidden.
    void showIfMoved();
    bool isHidden() const { return hidden_; }

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;

    // The pointer moved this far (straight line) still counts as not moved.
    static constexpr float kStillDistance = 3.0f;
    static bool movedFar(juce::Point<float> from, juce::Point<float> to);

private:
    MouseHider() = default;
    // The toolkit shows the pointer again whenever the component under it changes,
    // which sends no mouse event here: while hidden, it is hidden again at this pace.
    void timerCallback() override;
    bool hidden_ = false;
    float x_ = 0, y_ = 0;
    // The toolkit keeps its blank pointer only while someone holds it, and otherwise
    // makes it again (an image and its requests to the server) for every hide: held
    // while hidden.
    std::optional<juce::MouseCursor> blank_;
    static inline MouseHider *s_instance = nullptr;
};
