// The face of a colour well in one patcher view: a circle of the well's colour or
// fill, or the well's icon with its black recoloured. A click opens or closes the
// well's colour chooser popup; hovering shows the well's caption; a drag carries the
// well when it is draggable.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "graphics/jgraphics/drawableremapper.h"
#include "ruv/boxstyle.h"
#include "ruv/core.h"

class RUV_API ColorWellComponent : public juce::Component {
public:
    explicit ColorWellComponent(object *box);
    ~ColorWellComponent() override;

    void setFill(const t_fillspec &fill) { fill_ = fill; }
    const t_fillspec &getFill() const { return fill_; }
    void setHighlight(bool on, bool repaintNow);
    bool getHighlight() const { return highlight_; }
    bool hasIcon() const { return icon_ != nullptr; }

    void paint(juce::Graphics &g) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void getPreview();

    object *box_;
    bool highlight_ = false;
    int pressX_ = 0;
    const juce::Drawable *icon_ = nullptr;  // the drawing cache's
    std::unique_ptr<DrawableRemapper> remapper_;
    juce::Colour background_;
    t_fillspec fill_{};
};
