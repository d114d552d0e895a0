// The component of one box in one patcher view: placed at the box's rectangle for
// the view grown by a margin, opaque or buffered to an image as the box asks (never
// buffered above zoom 4 or beyond 16 million pixels), following the view's lock
// state, holding what the box puts inside it (a contained component, a progress
// bar) and relaying plain mouse events to the patcher's box listeners.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

#include "patcher/view/zoom.h"
#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

class PatcherComponent;

class RUV_API BoxComponent : public ZoomableComponent {
public:
    BoxComponent(PatcherComponent &canvas, object *box);
    ~BoxComponent() override;

    object *getBox() const { return box_; }
    object *getObject() const { return box_; }
    symbol *getType() const;
    PatcherComponent &getCanvas() const { return canvas_; }

    // The box's rectangle where the view shows it, grown by the margin.
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override;
    static constexpr double kMargin = 7.0;
    double getMargin() const { return kMargin; }
    // The margin in component pixels at the current zoom.
    int getMarginForScreen() const;
    // Above this many pixels a box paints directly instead of through an image.
    static constexpr double kMaxBufferedPixels = 16.0 * 1024 * 1024;

    virtual void notify_rect();
    virtual void notify_presentation_rect();
    virtual void notify_presentation();
    virtual void notify_canhilite(bool locked);
    virtual void notify_locked(bool locked);
    virtual void notify_textchanged();
    virtual void notify_textcolor();
    virtual void notify_textmargins();
    virtual void notify_readonly();
    virtual void notify_wordwrap();
    virtual void notify_useellipsis();
    virtual void notify_autoscroll();
    virtual void notify_wantsreturn();
    virtual void notify_wantstab();
    virtual void notify_editonclick();
    virtual void invalidateFrame();
    // The box's cached layers in this view, by name.
    object *getLayer(symbol *name, bool create);
    long removeLayer(symbol *name);
    long invalidateLayer(symbol *name);
    virtual void invalidateAllLayers();
    virtual void endEdit();
    virtual bool doesDisplayPatcherView() const { return false; }
    virtual void forgetContainedComponent();
    // Repaints the box's area inset by the zoomed inset (canvas units) within the margin.
    void repaintCanvasInset(double inset);

    juce::Component *getContainedComponent() const { return contained_.getComponent(); }
    void setContainedComponent(juce::Component *c);
    void startProgress(double *value);
    void stopProgress();
    bool hasProgress() const { return progress_ != nullptr; }
    void setHilitedInletOutlet(int index, bool outlet);
    int getHilitedInlet() const { return hilitedInlet_; }
    int getHilitedOutlet() const { return hilitedOutlet_; }
    bool boxWantsDoubleClick() const;

    // Painting: the cached background and the box's own "paint" before the children,
    // then "paintoverchildren", the selection outline, frame and ports, drag highlight
    // and the marks of an unlocked view over them.
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    virtual void paintFrame(struct _jgraphics *g, struct _jboxdrawparams *params);
    // Interaction flags the canvas's listeners set.
    void setHover(bool on) { hover_ = on; }
    void setEditHover(bool on) { editHover_ = on; }
    void setInspectorButton(bool on) { inspectorButton_ = on; }

    void moved() override;
    void resized() override;
    // Buffers the component to an image exactly when the box asks for it, the zoom
    // is 4 or less and the image would stay within the pixel bound.
    void applyBuffering();
    // Turns the component's image buffering on or off.
    void setBuffered(bool on);

private:
    class MouseRelay;
    class BufferedImage;
    class MovementWatcher;
    void placeChildren();

    PatcherComponent &canvas_;
    object *box_;
    std::unique_ptr<MouseRelay> mouseRelay_;
    juce::Component::SafePointer<juce::Component> contained_;
    bool containedClicks_ = true, containedChildClicks_ = true;
    std::unique_ptr<MovementWatcher> watcher_;
    std::unique_ptr<juce::ProgressBar> progress_;
    int hilitedInlet_ = -1, hilitedOutlet_ = -1;
    std::unordered_map<symbol *, object *> layers_;
    bool hover_ = false, editHover_ = false, inspectorButton_ = false;
    // What the cached background and frame were drawn with.
    jrgba lastFill_{-1, -1, -1, -1};
    double lastBgCorner_ = -1;
    jrgba lastBorder_{-1, -1, -1, -1};
    double lastThickness_ = -1, lastFrameCorner_ = -1;
};

// Whether the box's component is selected in the view (0 in a locked view).
RUV_API long jbox_is_selected_in_view(object *box, object *view);
