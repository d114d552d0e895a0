// The canvas of a patcher view: the fixed tree of viewport, content component,
// world component and six layers that hold one component per box and per cord,
// the tables from boxes and cords to their components, the visibility pass that
// follows the view's locked and presentation states, coordinates, zoom, scrolling
// and the handlers of the notifications the view hands on.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graphics/jgraphics/lookandfeel.h"
#include "patcher/view/canvas_connect.h"
#include "patcher/view/canvas_gesture.h"
#include "patcher/view/canvas_listeners.h"
#include "patcher/view/component_factories.h"
#include "patcher/view/components/drag_recipient.h"
#include "patcher/view/patcher_viewport.h"
#include "patcher/view/selection_set.h"
#include "patcher/view/zoom.h"
#include "ruv/core.h"
#include "ruv/qelem.h"

class AlignmentGuideComponent;
class BoxScalingComponent;
class InspectorButtonComponent;
class BoxSizingComponent;
class PatchlineHandleComponent;
class PatchlineDeleterComponent;

// The look of canvas scroll bars, one shared instance.
class RUV_API PatcherLookAndFeel : public RuvLookAndFeel, public juce::DeletedAtShutdown {
public:
    static PatcherLookAndFeel *getInstance();
    ~PatcherLookAndFeel() override;

    int getDefaultScrollbarWidth() override;
    // How long an overlay scroll bar takes to fade (0: it does not fade).
    virtual int getScrollbarFadeOutTime();
};

class TingeComponent;
class PaletteTargetComponent;
class PatcherComponentDisableScreen;

class RUV_API PatcherLayerComponent : public juce::Component {
public:
    // The layer's pixels kept in one image: a paint repaints only what was
    // invalidated since the last one, within the part of the layer that is both
    // covered by children and visible through the layer's ancestors.
    class RUV_API PatcherLayerComponentImage : public juce::CachedComponentImage {
    public:
        explicit PatcherLayerComponentImage(PatcherLayerComponent &owner) : owner_(owner) {}
        ~PatcherLayerComponentImage() override = default;

        void paint(juce::Graphics &g) override;
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int> &area) override;
        void releaseResources() override;

        juce::Rectangle<int> getBounds() const;
        juce::Rectangle<int> getBoundsOfChildComponents() const;
        juce::Rectangle<int> getVisibleBoundsOfOwner() const;
        int countChildrenInView() const;

        const juce::Image &getImage() const { return image_; }
        const juce::RectangleList<int> &getValidArea() const { return validArea_; }
        float getScale() const { return scale_; }

    private:
        juce::Image image_;
        // Whether the children were painted directly while there was no image.
        bool paintedDirectly_ = false;
        juce::RectangleList<int> validArea_;
        PatcherLayerComponent &owner_;
        // Where the image's top-left corner lies in the layer: the image's pixels
        // mean nothing at another place.
        juce::Point<int> imageOrigin_;
        float scale_ = 1.0f;
    };

    ~PatcherLayerComponent() override = default;

    // On: a fresh image cache replaces any old one; off: the children paint directly.
    void setBufferLayerToImage(bool on);
    PatcherLayerComponentImage *getLayerImage() const;

    // With fewer children than this in view, the cache keeps no image and the children
    // paint directly: drawing a few hundred cached box images costs less than keeping
    // and drawing an image of the whole visible layer. 0 caches always.
    void setFewestChildrenForImage(int count) { fewestChildrenForImage_ = count; }
    int getFewestChildrenForImage() const { return fewestChildrenForImage_; }
    // On: a cache without an image paints the children directly once and makes its
    // image on the next paint. Children that keep images of their own then draw the
    // first paint once instead of twice (into the layer's image, then from it), and a
    // window that is painted only once never holds the layer's image.
    void setImageFromSecondPaint(bool on) { imageFromSecondPaint_ = on; }
    bool getImageFromSecondPaint() const { return imageFromSecondPaint_; }

private:
    int fewestChildrenForImage_ = 0;
    bool imageFromSecondPaint_ = false;
};

class RUV_API PatcherContentComponent : public juce::Component, public juce::TooltipClient {
public:
    explicit PatcherContentComponent(PatcherComponent &owner);
    ~PatcherContentComponent() override = default;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    juce::String getTooltip() override;

    PatcherComponent &getOwner() const { return owner_; }

    // Presses on empty canvas reach the canvas's own handlers.
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    // Keys reach the canvas's own key handling.
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    // The background, the device area and the grid.
    void paint(juce::Graphics &g) override;
    // Whether the canvas paints every pixel of its bounds opaque (locked, in an opaque
    // colour): then it claims to be opaque, and what lies behind it is not painted.
    bool coversWhatIsBehind() const;
    void updateOpaque();
    // The rubber band of a drag selection.
    void paintOverChildren(juce::Graphics &g) override;
    // Brings the grid tile in step with the patcher's grid size, the zoom, the view's
    // grid style and the editing colour; remade only when one of them changed.
    void makeGridBrushImageCurrent();
    void paintGridWithTiledImage(juce::Graphics &g);
    const juce::Image &getGridBrushImage() const { return gridBrush_; }
    double getGridSpacingX() const { return spacingX_; }
    double getGridSpacingY() const { return spacingY_; }
    double getGridDriftX() const { return driftX_; }
    double getGridDriftY() const { return driftY_; }

private:
    PatcherComponent &owner_;
    juce::Image gridBrush_;
    double spacingX_ = 0, spacingY_ = 0;
    double driftX_ = 0, driftY_ = 0;
    juce::Colour brushColour_;
    bool brushIsLines_ = false;
    // Which axes have a grid: an axis whose step is 0 has none.
    bool brushAxisX_ = true, brushAxisY_ = true;
};

// Tab moves the keyboard focus along the boxes' "nextfocus" and "prevfocus" names.
class RUV_API PatcherKeyboardFocusTraverser : public juce::KeyboardFocusTraverser {
public:
    explicit PatcherKeyboardFocusTraverser(PatcherComponent &canvas) : canvas_(canvas) {}
    juce::Component *getNextComponent(juce::Component *current) override;
    juce::Component *getPreviousComponent(juce::Component *current) override;
    juce::Component *getDefaultComponent(juce::Component *) override { return nullptr; }

private:
    juce::Component *follow(juce::Component *current, const char *attribute, juce::Component *fallback);
    PatcherComponent &canvas_;
};

class RUV_API PatcherComponent : public juce::Component,
                                 public juce::DragAndDropContainer,
                                 public DragRecipient,
                                 public juce::TooltipClient {
public:
    PatcherComponent(object *patcher, object *view);
    ~PatcherComponent() override;

    // ---- the tree ----
    void initBoundsAndVisibility();
    void updateVisibilityOfContent(bool animate);
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void focusGained(FocusChangeType type) override;
    bool hitTest(int x, int y) override;
    void freeCachedImages();

    // ---- drops and hint tooltips ----
    object *getDragReceiver() override { return patcher_; }
    void *getDragReference() override { return view_; }
    void itemDragExit(const SourceDetails &details) override;
    // Snapped, then handed on in canvas coordinates with this view on the controller.
    void itemDropped(const SourceDetails &details) override;
    // To a box edge with a guide, else to the grid; never a colour, nothing locked.
    void itemSnapDragPosition(const SourceDetails &details, juce::Point<int> &point) override;
    void freeAlignmentGuides();
    AlignmentGuideComponent *getDropVerticalGuide() const { return dropGuides_[0].get(); }
    AlignmentGuideComponent *getDropHorizontalGuide() const { return dropGuides_[1].get(); }
    // Files go to the view's owner when it takes them, else to the patcher.
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void fileDragEnter(const juce::StringArray &files, int x, int y) override;
    void fileDragMove(const juce::StringArray &files, int x, int y) override;
    void fileDragExit(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    void setDragAndDropActive(bool active);
    bool getDragAndDropActive() const { return dropActive_; }
    // In a locked view, the hint of the front-most box under the mouse.
    juce::String getTooltip() override;
    int getDelayBeforeTipAppears();
    // Where the tip goes; the bounds unchanged without a hint under the mouse.
    juce::Rectangle<int> updateTooltipBounds(const juce::String &tip, juce::Point<int> point,
                                             juce::Rectangle<int> area, juce::Rectangle<int> bounds);
    // The box component whose box has a hint under the mouse, locked views only.
    BoxComponent *getTooltipClientForHintObjectUnderMouse();

    object *getPatcher() const { return patcher_; }
    object *getView() const { return view_; }
    object *getController() const { return controller_; }
    PatcherViewport *getViewport() const { return viewport_.get(); }
    PatcherContentComponent *getContentComponent() const { return content_.get(); }
    juce::Component *getWorldComponent() const { return world_.get(); }
    PatcherLayerComponent *getBackgroundBoxLayer() const { return layers_[kBackgroundBoxes].get(); }
    PatcherLayerComponent *getBoxLayer() const { return layers_[kBoxes].get(); }
    PatcherLayerComponent *getPatchlineLayer() const { return layers_[kPatchlines].get(); }
    PatcherLayerComponent *getToolsLayer() const { return layers_[kTools].get(); }
    PatcherLayerComponent *getHideWhenDraggingLayer() const { return layers_[kHideWhenDragging].get(); }
    PatcherLayerComponent *getPatchingToolsLayer() const { return layers_[kPatchingTools].get(); }
    juce::Component *getMappingOverlayComponent() const;
    bool getLocked() const;
    bool getPresentation() const;
    bool getAutoLockUnselected(BoxComponent *box) const;
    BoxComponent *boxComponentFromBox(object *box) const;
    PatchlineComponent *lineComponentFromLine(object *line) const;
    const std::deque<std::unique_ptr<BoxComponent>> &getBoxComponents() const { return boxComponents_; }
    const std::deque<std::unique_ptr<PatchlineComponent>> &getLineComponents() const
    {
        return lineComponents_;
    }
    SelectedComponentSet &getBoxSelection() { return boxSelection_; }
    SelectedComponentSet &getLineSelection() { return lineSelection_; }
    void deleteAllDragoverFeedbackBadges();

    // ---- painting ----
    // The patcher's background colour when locked, else its editing colour.
    juce::Colour getCurrentBackgroundColour() const;
    // The patcher's editing colour, white when it gives none.
    juce::Colour getEditingBackgroundColour() const;
    static juce::Colour getAssistanceBackgroundColor();
    static juce::Colour getAssistanceTextColor();
    // An image of the canvas (of the canvas rectangle, or all of it for none), with no
    // selection shown; with hideUnselected only the selection and the cords between
    // selected boxes show.
    juce::Image createPatcherSnapshot(const juce::Rectangle<double> *area, bool hideUnselected, bool noFade);

    // ---- marks over the canvas ----
    // The tinge when kept, else none (it fades by itself).
    TingeComponent *tinge(const juce::Rectangle<double> &r, bool hilite, bool scroll, bool animate,
                          bool keep);
    // Only for a kept tinge of this canvas: at once for a negative time, else fading.
    void fadeTingeAndDelete(TingeComponent *tinge, int milliseconds);
    void forgetTinge(TingeComponent *tinge);
    const std::vector<TingeComponent *> &getKeptTinges() const { return keptTinges_; }
    void showTarget(int x, int y);
    void hideTarget();
    PaletteTargetComponent *getPaletteTarget() const { return paletteTarget_.get(); }
    // The box's action menu, opened from its inspector button.
    void showCircleMenuFor(BoxComponent *box);
    InspectorButtonComponent *getInspectorButton() const { return inspectorButton_.get(); }
    void removeInspectorButton();
    void setPatcherDisabled(bool disabled);
    PatcherComponentDisableScreen *getDisableScreen() const { return disableScreen_.get(); }

    // ---- listeners and the near-mouse state ----
    // What is under the mouse: a HitTestResult kind, the box or cord component, and
    // the inlet or outlet number or the cord's segment. A change tells the listeners
    // (last added first) the exit of the old kind, then the enter of the new one.
    void updateMouseNearParameters(long state, juce::Component *component, long index);
    long getNearState() const { return nearState_; }
    juce::Component *getNearComponent() const { return nearComponent_.getComponent(); }
    long getNearIndex() const { return nearIndex_; }
    void addPatcherComponentListener(std::unique_ptr<PatcherComponentListener> listener);
    // Calls f(listener) on every listener, the last added first.
    template <typename F>
    void notifyListeners(F f)
    {
        for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) f(**it);
    }
    template <typename L>
    L *findListener() const
    {
        for (auto &l : listeners_)
            if (auto *found = dynamic_cast<L *>(l.get())) return found;
        return nullptr;
    }

    // ---- input on boxes ----
    // What a point of a box is over, as the canvas sees it.
    enum HitTestResult {
        HitNone = 0,
        HitBox = 1,
        HitInlet = 2,
        HitOutlet = 3,
        HitSizeHandle = 4,
        HitLine = 5,
        HitLineLocked = 6,
        HitBoxEdit = 7
    };
    // The box components hand their events here first: each answers true when the
    // box's object is to get the event, false when the canvas took it.
    using juce::Component::focusGained;
    using juce::Component::keyPressed;
    using juce::Component::mouseDoubleClick;
    using juce::Component::mouseDown;
    using juce::Component::mouseDrag;
    using juce::Component::mouseEnter;
    using juce::Component::mouseExit;
    using juce::Component::mouseMove;
    using juce::Component::mouseUp;
    bool mouseDown(const juce::MouseEvent &e, BoxComponent *box, long hit, long index, bool mayEdit,
                   bool wantsInteraction);
    bool mouseDrag(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseUp(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseDoubleClick(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseEnter(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseMove(const juce::MouseEvent &e, BoxComponent *box);
    bool mouseExit(const juce::MouseEvent &e, BoxComponent *box);
    // The mouse came onto (or left) a sizing handle of the box, which lies on a layer
    // of its own over the box's edge.
    void mouseOverSizingHandle(BoxComponent *box, bool over);
    bool mouseWheelMoveOverBox(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel,
                               BoxComponent *box);
    bool keyPressed(const juce::KeyPress &key, BoxComponent *box);
    // Sends the object the key as (view, key code, modifiers, character) when it has
    // the method; whether it answered non-zero.
    bool sendKeyMessageToObject(object *o, const juce::KeyPress &key, symbol *selector);
    // Whether a box component that gained the focus hands it to its object.
    bool focusGained(FocusChangeType cause, BoxComponent *box);
    // Whether the event comes from the source that began the gesture under way.
    bool insideMouseDownForEvent(const juce::MouseEvent &e) const;
    bool isGestureActive() const { return gestureActive_; }
    BoxComponent *getCurrentUseBox() const;
    void setCurrentUseBox(BoxComponent *box);
    // Gives the keyboard focus to the content component when it shows.
    void grabKeyboardFocus();

    // ---- keys ----
    // A press on the content component: editing keys of the unlocked canvas, the
    // view's key delegate, and the kernel's key events; whether it was used.
    bool keyPressedFromContentComponent(const juce::KeyPress &key);
    // Sends the kernel a key-up for every press no longer held; answers false.
    bool keyStateChangedFromContentComponent(bool isKeyDown);
    // The canvas itself leaves keys to its content component.
    bool keyPressed(const juce::KeyPress &) override { return false; }
    bool keyStateChanged(bool) override { return false; }
    // The presses for which the kernel got a key-down and no key-up yet (all canvases).
    static const std::vector<juce::KeyPress> &getCurrentKeysDown();
    // The one selected box begins an edit with the key typed into it: whether it did.
    bool beginEditOfSelectedBox(const juce::KeyPress &key);
    // Removes the selected boxes, then the selected cords, as one undo step "delete"
    // when both; with shift held a lone extractable box is bridged first ("extract").
    void deleteSelection();
    // The view's "clr": the edited text, a focused interacting box, or the selection.
    void menu_clear();

    // ---- box groups and extraction ----
    // Whether the box's group decided the selection: the whole group, or this box
    // alone once a member was chosen by a double click. With a list, the components
    // are appended to it instead of selected.
    bool handleBoxGroup(BoxComponent *box, std::vector<SelectableComponent *> *list);
    BoxComponent *getGroupIndividualSelection() const { return groupIndividual_.getComponent(); }
    void setGroupIndividualSelection(BoxComponent *box) { groupIndividual_ = box; }
    void updateSelectedBoxesForView() { boxSelection_.updateSelectionForView(); }
    // One inlet and outlet at least, cords in and out, all at inlet 0 and outlet 0,
    // and every source able to reach every destination.
    bool canBoxBeExtracted(object *patcher, object *box) const;
    // Wires each source straight to each destination and removes the box's cords.
    void extractBox(object *patcher, object *box);

    // ---- coordinates, zoom, scrolling ----
    ZoomController &getZoomController() const { return *zoom_; }
    double getZoomFactor() const { return zoom_->getZoomFactor(); }
    void componentPositionToCanvas(const juce::Component *c, int x, int y, double &cx, double &cy) const;
    void canvasToComponentPosition(const juce::Component *c, double cx, double cy, int &x, int &y) const;
    void worldToCanvas(int x, int y, double &cx, double &cy) const;
    void screenToCanvas(int x, int y, double &cx, double &cy) const;
    void canvasToScreen(double cx, double cy, int &x, int &y) const;
    void doUpdateBounds();
    static void updateBoundsForPatcherComponent(PatcherComponent *canvas);
    void setBoundsTask();
    void setBoundsUpdateSuppressed(bool on) { boundsUpdateSuppressed_ = on; }
    // False (and nothing changes) for a factor that is not a finite number above 0.
    bool ZoomTo(double zoom);
    void scrollViewportTo(const juce::Point<double> *point, bool animate);
    void scrollViewportToShow(const juce::Rectangle<double> &r, bool animate);
    long reveal(const juce::Rectangle<double> &r, bool scroll, bool animate);
    void updateOffset(double x, double y);

    // ---- notifications ----
    void patchernotify_rect() {}
    void patchernotify_bgcolor();
    void patchernotify_free() {}
    void patchernotify_bglocked();
    void patcherviewnotify_presentation() { updateVisibilityOfContent(true); }
    void patcherviewnotify_viewspan() { doUpdateBounds(); }
    void patcherviewnotify_activate(bool active);
    void boxnotify_newobject(object *box);
    void boxnotify_free(object *box);
    void boxnotify_rect(object *box);
    void boxnotify_presentation_rect(object *box);
    void boxnotify_hidden(object *box);
    void boxnotify_canhilite(object *box);
    void boxnotify_background(object *box);
    void boxnotify_ignoreclick(object *box);
    void boxnotify_presentation(object *box);
    void boxnotify_zorder(object *box);
    void boxnotify_redraw(object *box) { boxnotify_redrawcontents(box); }
    void boxnotify_redrawcontents(object *box);
    void boxnotify_color(object *box);
    void boxnotify_textmargins(object *box);
    void boxnotify_textchanged(object *box);
    void boxnotify_textcolor(object *box);
    void boxnotify_readonly(object *box);
    void boxnotify_wordwrap(object *box);
    void boxnotify_useellipsis(object *box);
    void boxnotify_autoscroll(object *box);
    void boxnotify_wantsreturn(object *box);
    void boxnotify_wantstab(object *box);
    void boxnotify_editonclick(object *box);
    void boxnotify_grabfocus(object *box);
    void boxnotify_outline(object *box);
    void boxnotify_inletoutlet(object *box);
    void boxnotify_annotation(object *box);
    void boxnotify_opaque(object *box);
    void boxnotify_useimagebuffer(object *box);
    void boxnotify_showcaption(object *) {}
    void boxnotify_hidecaption(object *) {}
    void linenotify_newobject(object *line);
    void linenotify_free(object *line);
    void linenotify_hidden(object *line);
    void linenotify_linechanged(object *line);
    void linenotify_color(object *line);
    void linenotify_addwiretap(object *line);
    void linenotify_removewiretap(object *line);
    void linenotify_pulsate(object *line);
    void linenotify_watchpoint_gotmessage(object *line);

    // The view's initial population runs in list order, where every new component
    // belongs at the front of its layer.
    void setPopulating(bool on) { populating_ = on; }

    // ---- selection and edit commands ----
    // Mapping mode answers -1 with no atoms; else 0 with the selected boxes between
    // `leading` and `trailing` empty atoms (allocated when *count is 0).
    long getSelectedBoxes(long *count, atom **atoms, long leading = 0, long trailing = 0);
    long getSelectedLines(long *count, atom **atoms);
    // Atoms naming nothing of this patcher are skipped.
    void setSelectedBoxes(long count, atom *atoms);
    void setSelectedLines(long count, atom *atoms);
    void addBoxesToSelection(long count, atom *atoms);
    void addLinesToSelection(long count, atom *atoms);
    bool isBoxSelected(object *box) const;
    // 0 when nothing is selected; else 1 and the colour of the first selected cord, or
    // else of the first selected box (the attribute its "colorattrname" names, else
    // "color", else the one its style map names for "color").
    long getColorOfSelection(jrgba *colour) const;
    long boxselectcount() const { return boxSelection_.size(); }
    long lineselectcount() const { return lineSelection_.size(); }
    long getHiddenBoxes(long *count, atom **atoms);
    long getHiddenLines(long *count, atom **atoms);
    long setHiddenBoxes(long count, atom *atoms);
    long setHiddenLines(long count, atom *atoms);
    // After every change of a selection; `changed` is the component that came or went,
    // when one is known. Its cord's badge is refreshed at once; the badges of the other
    // selected cords, which the change leaves as they were, once after a run of changes.
    void notifySelectionChanged(symbol *type, SelectableComponent *changed = nullptr);
    void deselectAll();
    BoxSizingComponent *createBoxSizingComponent(BoxComponent *box, int mode, int position);
    void freeBoxSizingComponentsForBoxComponent(BoxComponent *box);
    // Takes a cord's handle that goes with its cord's selection: hidden, it is deleted
    // with the other freed handles.
    void retirePatchlineHandle(std::unique_ptr<PatchlineHandleComponent> handle);
    // Deletes the sizing and cord handles freed since the last time; the message loop
    // does it too.
    void deleteRetiredHandles();
    // Every sizing handle of the canvas, in the order they were made.
    const std::list<std::unique_ptr<BoxSizingComponent>> &getBoxSizingComponents()
    {
        deleteRetiredHandles();
        return sizingComponents_;
    }
    // The scaling overlay of the mode: a second request of the same mode removes it,
    // another mode replaces it.
    void handle_scale_menu(int mode);
    BoxScalingComponent *getScalingComponent() const { return scaling_.get(); }
    void deleteScalingComponent();
    bool isScaleActive() const;
    bool isScaleSpaceActive() const;
    void setCurrentEditBox(BoxComponent *box);
    BoxComponent *getCurrentEditBox() const { return editBox_.getComponent(); }
    BoxComponent *getFocusedChildBoxComponent() const;
    // The box being edited in this canvas or in any canvas inside it (asked of the
    // outermost canvas), or none.
    BoxComponent *getEditBoxAnywhere() const;
    // ---- editing box text ----
    // Opens the box's text for editing, all else deselected; a text, when given,
    // replaces the text being edited.
    void beginEditBox(object *box, const char *text);
    // Ends the edit: the component that shows the edited box afterwards (the box may
    // have been made again from its text), or none.
    BoxComponent *endEditBox();
    // A negative end selects to the end of the text.
    void setEditBoxHighlightedRegion(int start, int end);
    void setEditBoxCaretPosition(int position);
    void menu_cut();
    void menu_copy(bool compressed);
    void menu_paste(bool atMouse);
    void menu_dup();
    // Whether the box's parameter has a mapping of that source type.
    bool isBoxMapped(BoxComponent *box, symbol *srctype) const;
    PatcherComponent *getTopLevelPatcherComponent();

    // ---- moving and sizing boxes ----
    void beginMoveSelectedBoxes(bool fromMouse);
    void beginMoveBoxes(long count, atom *boxes, const char *actionName, bool fromMouse);
    void moveBoxes(double dx, double dy);
    void endMoveBoxes();
    void beginSizeSelectedBoxes(bool fromMouse, int mode);
    void beginSizeBoxes(long count, atom *boxes, bool fromMouse, int mode);
    void sizeBoxes(double dx, double dy);
    void endSizeBoxes();
    // Adjusts the edges in place so the box keeps the start rectangle's proportions.
    static void constrainAspectRatio(int mode, double &left, double &top, double &right, double &bottom,
                                     const rect &start);
    void finishMoveOrSizeObjects();
    long getCurrentBoxes(long *count, atom **atoms) const;
    void updateDragoverFeedback(bool final);
    void addDragoverFeedbackBadge(BoxComponent *box, object *target);
    void scrollSelectedObjectsIntoView(bool animate);
    void getEffectiveSnapSettings(bool &grid, bool &objects) const;
    bool isMoving() const { return gesture_.moving; }
    bool isSizing() const { return gesture_.sizing; }
    static const juce::Identifier PROP_START_X, PROP_START_Y, PROP_START_WIDTH, PROP_START_HEIGHT,
        PROP_START_FONTSIZE, PROP_SELECTED_AT_DRAG_START;

    // ---- mouse on the canvas ----
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    // Leaving the canvas leaves whatever the mouse was near.
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &) override {}
    void selectWithin(bool boxes, bool lines, const juce::Rectangle<int> *worldRect, bool toggle);
    void repaintDragRect();
    void handleDragScroll(const juce::MouseEvent &e);
    void handleDragAutoScroll(const juce::MouseEvent &e);
    // The viewport's step for one auto-scroll repeat with the mouse at (x, y) in
    // viewport coordinates.
    static juce::Point<int> autoScrollStep(int x, int y, int visibleWidth, int visibleHeight);
    bool canSizeOpenRect(const juce::MouseEvent &e, bool &width, bool &height, bool &device);
    void addMousePositionToHistory(const juce::MouseEvent &e);
    const CanvasGesture &getGesture() const { return gesture_; }
    // The canvas point of the last press on the canvas.
    juce::Point<double> getLastMouseDownCanvasPoint() const;

    // ---- connecting cords by mouse ----
    // A cord from the box's outlet (or to its inlet) whose free end follows the mouse;
    // null when it cannot be made.
    object *startConnecting(BoxComponent *box, long index, bool fromOutlet);
    // The point is in world-component pixels.
    void updatePendingLinesEndpoint(juce::Point<int> world);
    void insertPendingLineEndpoint(object *line, juce::Point<int> world);
    void finishPendingLine(const juce::MouseEvent &e);
    void abandonPendingLine(bool cancelled);
    // The inlet or outlet nearest the canvas point that could take every pending cord
    // becomes the near state.
    void updateHighlightedInletOrOutlet(double x, double y);
    // The line the recent mouse motion points along, in canvas units.
    bool getMouseDragLine(juce::Line<double> &line) const;
    bool hasPendingLines() const { return !connect_.pending.empty(); }
    const std::vector<PendingLine> &getPendingLines() const { return connect_.pending; }
    const CanvasConnecting &getConnecting() const { return connect_; }
    PatchlineComponent *getPatchLineForMouseEvent(const juce::MouseEvent &e, int *part);
    void handleClickOnPatchline(const juce::MouseEvent &e, PatchlineComponent *line, int part);
    void handleDragPatchline(const juce::MouseEvent &e);
    void handleDragConnection(const juce::MouseEvent &e);
    void lineContextualMenu(const juce::MouseEvent &) {}
    PatchlineHandleComponent *getActivePatchlineHandleComponent() const;
    void setActivePatchlineHandleComponent(PatchlineHandleComponent *handle);
    // A single unconnected box moved with shift over a cord that could take it.
    void handleDragBoxOverLineHitTest();
    void clearDragBoxOverLineState();
    void handleDragBoxOverLineMouseUp();
    PatchlineComponent *getDragBoxOverLine() const { return connect_.overLine.getComponent(); }
    // In a locked view whose patcher allows it, a button over the cord under the mouse
    // deletes the cord.
    void lockedLineEditMouseMove(const juce::MouseEvent &e);
    void makeDeleterDisappear(PatchlineDeleterComponent *deleter, PatchlineComponent *line);
    // A pending cord freed by someone else (its fixed box went) leaves the list; the
    // connection gesture ends when none is left.
    void forgetPendingLine(object *line);

    // Snapshots that must show no fades set it to 0 while they render.
    static inline int s_boxfadetime = 200;
    // The gap kept between a box and a neighbour it snaps next to, never below 0.
    static inline int s_boxsnapmargin = 2;
    static constexpr int s_scrollanimatetime = 200;

private:
    enum Layer {
        kBackgroundBoxes,
        kBoxes,
        kPatchlines,
        kTools,
        kHideWhenDragging,
        kPatchingTools,
        kLayerCount
    };

    // Into the layer of its kind, at the end of its children (in front) or at `at`.
    void placeBoxComponent(BoxComponent *c, bool background, int at = -1);
    juce::Point<int> worldPoint(const juce::MouseEvent &e) const;
    void startGesture(const juce::MouseEvent &e, juce::Component *on);
    void endGesture();
    void rubberBandStep(const juce::MouseEvent &e);
    void openRectStep(const juce::MouseEvent &e);
    void autoScrollTick();
    void duplicateForAltDrag();
    void extractForShiftDrag();
    bool unlockedInteraction(const juce::MouseEvent &e, BoxComponent *box, long hit, bool wantsInteraction);
    void endEditingBelow();
    void fadeOutAndHide(ZoomableComponent *c, int ms);
    void deleteAllTinges();
    void applyIgnoreClick(BoxComponent *c, bool locked);
    bool lineShown(object *line, bool locked, bool presentation) const;

    object *patcher_;
    object *view_;
    object *controller_ = nullptr;
    std::unique_ptr<PatcherContentComponent> content_;
    std::unique_ptr<juce::Component> world_;
    std::unique_ptr<PatcherLayerComponent> layers_[kLayerCount];
    std::unique_ptr<ZoomController> zoom_;
    std::unique_ptr<PatcherViewport> viewport_;
    std::unordered_map<object *, BoxComponent *> boxTable_;
    std::unordered_map<object *, PatchlineComponent *> lineTable_;
    // In the order made; deques, so that many leaving from either end (a delete of
    // everything, its undo) leave in constant time each.
    std::deque<std::unique_ptr<BoxComponent>> boxComponents_;
    std::deque<std::unique_ptr<PatchlineComponent>> lineComponents_;
    SelectedComponentSet boxSelection_;
    SelectedComponentSet lineSelection_;
    qelem *boundsTask_ = nullptr;
    bool boundsUpdateSuppressed_ = false;
    bool populating_ = false;
    // The gesture a press on a box began.
    bool gestureActive_ = false;
    juce::MouseInputSource::InputSourceType gestureSourceType_ =
        juce::MouseInputSource::InputSourceType::mouse;
    int gestureSourceIndex_ = -1;
    juce::Component::SafePointer<juce::Component> mouseDownComponent_;
    bool lockedAtPress_ = false;
    juce::Component::SafePointer<BoxComponent> currentUseBox_;
    CanvasGesture gesture_;
    std::list<std::unique_ptr<BoxSizingComponent>> sizingComponents_;
    // Work left for the message loop to do once after a run of changes.
    struct Deferred : juce::AsyncUpdater {
        std::function<void()> run;
        ~Deferred() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override
        {
            if (run) run();
        }
    };
    // Refreshes the badges of the selected cords.
    Deferred badgeRefresh_;
    void refreshSelectedBadges();
    // Freed handles, retired and hidden, wait here to be deleted together: one by one
    // each would be looked for among all the children of their layer.
    std::vector<std::list<std::unique_ptr<BoxSizingComponent>>::iterator> retiredSizing_;
    std::vector<std::unique_ptr<PatchlineHandleComponent>> retiredLineHandles_;
    Deferred retiredDeletion_;
    // Each box component's handles, oldest first, so that freeing them visits only its own.
    std::unordered_map<BoxComponent *, std::vector<std::list<std::unique_ptr<BoxSizingComponent>>::iterator>>
        sizingByBox_;
    std::unique_ptr<BoxScalingComponent> scaling_;
    std::unique_ptr<InspectorButtonComponent> inspectorButton_;
    // Shows or removes the inspector button as the mouse moves over a box.
    void updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box, long hit);
    juce::Component::SafePointer<BoxComponent> editBox_;
    PatcherComponent *editBoxOwner_ = nullptr;
    juce::Point<double> lastMouseDown_;
    std::unique_ptr<juce::MouseEvent> autoScrollEvent_;
    class AutoScrollTimer;
    std::unique_ptr<juce::Timer> autoScroll_;
    std::vector<TingeComponent *> tinges_;
    std::vector<TingeComponent *> keptTinges_;
    std::unique_ptr<PaletteTargetComponent> paletteTarget_;
    std::unique_ptr<PatcherComponentDisableScreen> disableScreen_;
    std::vector<std::unique_ptr<PatcherComponentListener>> listeners_;
    CanvasConnecting connect_;
    // The gesture helpers of connecting: whether the press or drag was taken by them.
    bool connectOnBoxPress(const juce::MouseEvent &e, BoxComponent *box, long hit, long index);
    bool connectOnCanvasPress(const juce::MouseEvent &e);
    bool connectOnDrag(const juce::MouseEvent &e, bool canvasDrag);
    // At a box release: whether pending cords or a box over a cord were handled.
    bool connectOnBoxRelease(const juce::MouseEvent &e);
    bool connectOnCanvasRelease(const juce::MouseEvent &e);
    void connectAfterCanvasRelease(const juce::MouseEvent &e);
    bool connectOnMove(const juce::MouseEvent &e);
    void endConnectGesture();
    long nearState_ = 0;
    juce::Component::SafePointer<juce::Component> nearComponent_;
    long nearIndex_ = 0;
    juce::Component::SafePointer<BoxComponent> groupIndividual_;
    std::unique_ptr<AlignmentGuideComponent> dropGuides_[2];
    bool dropActive_ = false;
    bool filesToOwner_ = false;
};
