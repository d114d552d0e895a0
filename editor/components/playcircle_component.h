// The play circle: a round button with a progress ring and a play or pause symbol. A
// press toggles the symbol and tells the owner "resume" (the component's name and the
// component) or "pause".
#pragma once

#include "editor/components/previewcomponent.h"

class RUV_API PlayCircleComponent : public PreviewComponent {
public:
    explicit PlayCircleComponent(object *owner);

    void setState(int state);
    void setProgress(double progress);
    void reset();
    void initializePreview() override;

    int getState() const { return state_; }
    double getProgress() const { return progress_; }

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;

private:
    object *owner_;
    bool pressed_ = false;
    int state_ = 0;
    double progress_ = 0;
};
