// The component of one box in one patcher view: placed at the box's rectangle for
// the view grown by a margin, opaque or buffered to an image as the box asks (never
// buffered above zoom 4 or beyond 16 million pixels), following the view's lock
// state, holding what the box puts inside it (a contained component, a progress
// bar) and relaying plain mouse events to the patcher's box listeners.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "patcher/view/selectable_component.h"
#include "ruv/core.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics_types.h"

class PatcherComponent;
class TextfieldComponent;
class BoxDropRecipient;

class RUV_API BoxComponent : public SelectableComponent,
                             public juce::TooltipClient,
                             public juce::DragAndDropTarget,
                             public juce::FileDragAndDropTarget,
                             public juce::TextDragAndDropTarget {
public:
    BoxComponent(PatcherComponent &canvas, object *box);
    ~BoxComponent() override;

    // Drags over the box go to the box, with the view as their reference, through the
    // drop recipient the component keeps; a box that takes none of a drag leaves it to
    // the canvas below.
    object *getDragReceiver() const { return box_; }
    void *getDragReference() const;
    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    bool isInterestedInTextDrag(const juce::String &text) override;
    void textDragEnter(const juce::String &text, int x, int y) override;
    void textDragMove(const juce::String &text, int x, int y) override;
    void textDragExit(const juce::String &text) override;
    void textDropped(const juce::String &text, int x, int y) override;

    object *getBox() const { return box_; }
    object *getObject() const override { return box_; }
    symbol *getType() const override;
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
    // ---- editing the box's text in place ----
    bool isEditing() const;
    // Whether an edit may open now: the box's text is box text, or the view is
    // locked, or an unselected box is used as in a locked view.
    bool canEdit() const;
    // Opens an edit when one may open; the first key, when given, is typed.
    bool beginEdit(const juce::KeyPress *firstKey);
    // Closes an open edit and hands its text back; this component may be gone after.
    virtual void endEdit();
    // A negative length selects to the end of the text.
    void setTextHighlightedRegion(int start, int length);
    void setTextCaretPosition(int position);
    // Replaces the editor's text with the UTF-8 text, the caret at its end.
    void insertText(const char *text);
    bool canCutOrCopyTextEditing() const;
    void menu_cut();
    void menu_copy();
    void menu_paste();
    void menu_clear();
    // From the editor: the text as it stands after every change, and a press on a
    // character of a non-empty text.
    void textfieldComponentNotifyTextChanged(const char *text);
    void textfieldComponentMouseDownOnCharacter(int caret, int character, const juce::String &word);
    virtual bool doesDisplayPatcherView() const { return false; }
    virtual void forgetContainedComponent();
    // Repaints the box's area inset by the zoomed inset (canvas units) within the margin.
    void repaintCanvasInset(double inset);

    // The box's text inside the component, when the box has a text field.
    TextfieldComponent *getTextfield() const { return textfield_.get(); }
    juce::Component *getContainedComponent() const { return contained_.getComponent(); }
    void setContainedComponent(juce::Component *c);
    void startProgress(double *value);
    void stopProgress();
    bool hasProgress() const { return progress_ != nullptr; }
    void setHilitedInletOutlet(int index, bool outlet);
    int getHilitedInlet() const { return hilitedInlet_; }
    int getHilitedOutlet() const { return hilitedOutlet_; }
    bool boxWantsDoubleClick() const;
    // ---- hint and annotation ----
    // The client whose tip shows now: this box when it has a hint and the view is
    // locked (or the box is used as in a locked view at the mouse), else none.
    juce::TooltipClient *getTooltipClientUnderMouse();
    juce::String getTooltip() override;
    // Milliseconds: what the box's "gethintdelay" gives, else 0.
    int getDelayBeforeTipAppears();
    // Where this box's tip goes: its own size (at most the area's), centred under the
    // box, kept inside the area.
    juce::Rectangle<int> updateTooltipBounds(const juce::String &tip, juce::Point<int> point,
                                             juce::Rectangle<int> parentArea, juce::Rectangle<int> bounds);
    // Writes the box's annotation, or its class's one-line description, to the clue
    // window.
    void showAnnotation();
    void clearAnnotation();
    bool isAnnotationShowing() const { return annotationShowing_; }

    // Painting: the cached background and the box's own "paint" before the children,
    // then "paintoverchildren", the selection outline, frame and ports, drag highlight
    // and the marks of an unlocked view over them.
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void paintOverChildren(juce::Graphics &g, const juce::AffineTransform &transform) override;
    virtual void paintFrame(struct _jgraphics *g, struct _jboxdrawparams *params);
    // Interaction flags the canvas's listeners set.
    void setHover(bool on) { hover_ = on; }
    bool getHover() const { return hover_; }
    void setEditHover(bool on) { editHover_ = on; }
    void setInspectorButton(bool on) { inspectorButton_ = on; }

    // ---- input: the canvas has its say first, then the box's object gets the event ----
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;

    // Sends a mouse message (view, x, y, modifiers) in box points; the method's answer.
    long sendMouseMessage(const juce::MouseEvent &e, symbol *message);
    long sendMultitouchMouseMessage(const juce::MouseEvent &e, symbol *message);
    long sendMouseWheelMessage(const juce::MouseEvent &e, double dx, double dy);
    // The event's point in canvas units from the box's corner and the kernel's modifiers.
    void getMouseCoordinatesAndModifiers(const juce::MouseEvent &e, object *view, pt *point, long *modifiers);
    void beginMouseDown(const juce::MouseEvent &e);
    void endMouseDown(const juce::MouseEvent &e);
    bool boxWasSentMouseDownForEvent(const juce::MouseEvent &e) const;
    void handleFocusGained(FocusChangeType cause);
    void handleFocusLost(FocusChangeType cause);
    // Lets the box's "keyfilter" see (and change) a key its text editor is about to take.
    bool keyPressedFilter(juce::KeyPress &key);
    bool isFocusReported() const { return focusReported_; }
    bool isEditHover() const { return editHover_; }
    juce::Component *getInteractionTarget() const { return interactionTarget_.getComponent(); }
    // The box keys down now, shared by every box component, oldest first.
    static const std::vector<juce::KeyPress> &getKeysDown();

    void moved() override;
    void resized() override;
    // Buffers the component to an image exactly when the box asks for it, the zoom
    // is 4 or less and the image would stay within the pixel bound.
    void applyBuffering();
    // Turns the component's image buffering on or off.
    void setBuffered(bool on);
    // Draws again, at the current zoom, a box shown from an image of an earlier zoom;
    // false when the box is not buffered.
    bool refreshZoomedImage();
    // Whether the box's buffering holds an image yet: it is made when the box is drawn
    // a second time.
    bool holdsBufferedImage() const;

private:
    class MouseRelay;
    class BufferedImage;
    class MovementWatcher;
    void placeChildren();
    void paintBackgroundAndBox(juce::Graphics &g, const juce::AffineTransform &transform);
    using Source = std::pair<int, int>;
    static Source sourceOf(const juce::MouseEvent &e);
    bool sourceActive(const juce::MouseEvent &e) const;
    void releaseKeys(bool onlyReleased);

    PatcherComponent &canvas_;
    object *box_;
    // Made with the component, freed with it (box_drop.cpp).
    BoxDropRecipient *drop_ = nullptr;
    std::unique_ptr<MouseRelay> mouseRelay_;
    std::unique_ptr<TextfieldComponent> textfield_;
    juce::Component::SafePointer<juce::Component> contained_;
    bool containedClicks_ = true, containedChildClicks_ = true;
    std::unique_ptr<MovementWatcher> watcher_;
    std::unique_ptr<juce::ProgressBar> progress_;
    int hilitedInlet_ = -1, hilitedOutlet_ = -1;
    std::unordered_map<symbol *, object *> layers_;
    bool hover_ = false, editHover_ = false, inspectorButton_ = false;
    bool annotationShowing_ = false;
    // Interaction under way.
    juce::Component::SafePointer<juce::Component> interactionTarget_;
    juce::MouseCursor savedCursor_;
    bool focusReported_ = false;
    std::vector<Source> activeSources_;
    bool gestureOpened_ = false;
    juce::Point<int> lastDragPosition_;
    juce::Point<int> deltaDragScreenStart_;
    // What the cached background and frame were drawn with.
    jrgba lastFill_{-1, -1, -1, -1};
    double lastBgCorner_ = -1, lastBgThickness_ = -1;
    jrgba lastBorder_{-1, -1, -1, -1};
    double lastThickness_ = -1, lastFrameCorner_ = -1;
    // Which ports had a cord when the frame layer was drawn (inlets, then outlets).
    std::vector<char> lastConnected_;
    // Where the component was last placed, to tell a zoom from a change of the box.
    juce::Rectangle<double> lastPlace_;
    double lastZoom_ = 0;
};

// The drop recipient of a box component: turns the toolkit's drags over the component
// into drag messages to its box.
BoxDropRecipient *box_drop_new(BoxComponent &component);
void box_drop_free(BoxDropRecipient *recipient);
