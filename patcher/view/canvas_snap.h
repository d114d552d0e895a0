// Snapping of moved and sized boxes: the canvas listener that corrects each step of a
// move or resize (to the grid, to the edges and centres of other boxes, next to
// neighbours at the box snap margin, and so that a cord becomes vertical), the thin
// alignment guides it draws on the tools layer, the readouts of the change, and the
// snapping of a single canvas point (a drop) to box edges or the grid.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

#include "patcher/view/canvas_listeners.h"
#include "patcher/view/zoom.h"
#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

typedef struct _jpatcher jpatcher;
class MyBubbleMessageComponent;

// A solid line one canvas unit thick between two canvas points, on the canvas's
// tools layer.
class RUV_API AlignmentGuideComponent : public ZoomableComponent {
public:
    AlignmentGuideComponent(PatcherComponent *canvas, juce::Point<double> from, juce::Point<double> to);

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;

    // The theme's guide colour, read at each paint.
    static juce::Colour colour();
    juce::Point<double> getStart() const { return {x1_, y1_}; }
    juce::Point<double> getEnd() const { return {x2_, y2_}; }

private:
    double x1_, y1_, x2_, y2_;
};

// Edge flags of a snap request.
enum SnapEdge { SnapLeft = 1, SnapTop = 2, SnapRight = 4, SnapBottom = 8, SnapWhole = 16 };

class RUV_API SizingPatcherComponentListener : public PatcherComponentListener, private juce::Timer {
public:
    explicit SizingPatcherComponentListener(PatcherComponent *canvas) : canvas_(canvas) {}
    ~SizingPatcherComponentListener() override;

    void moveBoxBegin(PatcherComponent *canvas, bool fromMouse) override;
    void movedBox(PatcherComponent *canvas) override;
    void moveBoxEnd(PatcherComponent *canvas) override { gestureEnd(canvas); }
    void sizeBoxBegin(PatcherComponent *canvas, bool fromMouse) override;
    void sizedBox(PatcherComponent *canvas) override;
    void sizeBoxEnd(PatcherComponent *canvas) override { gestureEnd(canvas); }
    void sizeOpenRectBegin(PatcherComponent *canvas) override;
    void sizedOpenRect(PatcherComponent *canvas) override;
    void sizeOpenRectEnd(PatcherComponent *canvas) override;

    // Corrects the boxes after a step so that the reference box snaps; flags are
    // SnapEdge bits of the edges that move.
    void snapBoxes(PatcherComponent *canvas, long count, atom *boxes, object *reference, int flags);
    // The boxes whose rectangle meets the box's grown by 10 on every side (an
    // allocated list the caller frees).
    static void getNearBoxes(jpatcher *patcher, bool presentation, object *box, long *count, atom **boxes);
    // Shows the readout bubble next to a canvas rectangle.
    void showAt(PatcherComponent *canvas, rect *r, const char *text);
    void makeAssistanceComponent();
    void freeAssistanceComponent();
    void freeAlignmentGuides(bool fade);

    AlignmentGuideComponent *getVerticalGuide() const { return vertical_.get(); }
    AlignmentGuideComponent *getHorizontalGuide() const { return horizontal_.get(); }
    MyBubbleMessageComponent *getReadoutBubble() const;
    // How long guides stay after a keyboard move; 0 when no such wait runs.
    int getPendingGuideDelay() const { return isTimerRunning() ? getTimerInterval() : 0; }

    // The flags of the edges a sizing mode moves.
    static int flagsForSizingMode(int mode);

    static constexpr int kGuideDelayMs = 950;

private:
    void gestureBegin(bool fromMouse);
    void gestureEnd(PatcherComponent *canvas);
    void showReadout(PatcherComponent *canvas, rect *span, const char *text, const char *title);
    void timerCallback() override;

    juce::Component::SafePointer<juce::Component> bubble_;
    PatcherComponent *canvas_;
    bool fromMouse_ = false;
    std::unique_ptr<AlignmentGuideComponent> vertical_;
    std::unique_ptr<AlignmentGuideComponent> horizontal_;
    int32_t guideDelay_ = kGuideDelayMs;
};

// Snaps a canvas point, as for a drop: with object snapping its x to a box's left
// edge and its y to a box's top (within 3 units), each match shown by a guide that
// replaces the one given; when neither matched and grid snapping is on, to the grid.
// Reads the canvas's effective snap settings. Whether the point changed.
RUV_API bool snap_canvas_point(PatcherComponent &canvas, double &x, double &y,
                               std::unique_ptr<AlignmentGuideComponent> &vertical,
                               std::unique_ptr<AlignmentGuideComponent> &horizontal);

// The box snap margin preference, defined once.
void define_box_snap_margin();
