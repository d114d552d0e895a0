// The row component through which a tree item takes the mouse.
#include "browser/views/mousehooktreeitem.h"

namespace {

// Mouse-down settles the gesture: the item's answer is kept in taken_ until mouse-up, and the drag
// and up handlers follow it without asking about the click again. A press the item does not take
// selects and clicks it here, and moving far enough then starts one drag-and-drop for that press.
// The wishes for drags and moves are asked anew on each event.
class MouseHookRow : public juce::Component, public juce::TooltipClient {
public:
    explicit MouseHookRow(MouseHookTreeItem &item) : item_(item)
    {
        // The item paints the row beneath; this only hears the mouse.
        setOpaque(false);
        setRepaintsOnMouseActivity(false);
    }

    juce::String getTooltip() override { return item_.getTooltip(); }

    void mouseDown(const juce::MouseEvent &e) override
    {
        dragging_ = false;
        const juce::MouseEvent inContent = relativeToContent(e);
        taken_ = item_.wantsMouseClick(inContent);
        if (taken_) {
            item_.itemMouseDown(inContent);
            return;
        }
        if (!isEnabled()) return;
        juce::TreeView *tree = item_.getOwnerView();
        const bool multiple = tree && tree->isMultiSelectEnabled();
        // The second argument says whether the other items are deselected first. It is false only
        // for Command or Shift in a multi-select tree, where the row joins the existing selection.
        item_.setSelected(true, !(multiple && (e.mods.isCommandDown() || e.mods.isShiftDown())));
        item_.itemClicked(e);
    }

    void mouseUp(const juce::MouseEvent &e) override
    {
        if (taken_) item_.itemMouseUp(relativeToContent(e));
        taken_ = false;
        dragging_ = false;
    }

    void mouseDoubleClick(const juce::MouseEvent &e) override
    {
        // A third quick click arrives here as a double click too, and is dropped so that a triple
        // click acts once.
        if (e.getNumberOfClicks() != 3) item_.itemDoubleClicked(e);
    }

    void mouseDrag(const juce::MouseEvent &e) override
    {
        if (item_.wantsMouseDrag(e)) {
            item_.itemDrag(e);
            return;
        }
        // Drag events repeat while the button is held, so dragging_ keeps one press from starting
        // a second drag. A movement of 4 pixels starts nothing, one of 5 may.
        if (taken_ || dragging_ || e.mouseWasClicked() || e.getDistanceFromDragStart() < 5 ||
            e.mods.isPopupMenu())
            return;
        dragging_ = true;
        startDrag(e);
    }

    void mouseEnter(const juce::MouseEvent &e) override
    {
        if (item_.wantsMouseMove(e)) item_.itemMouseEnter(e);
    }
    void mouseMove(const juce::MouseEvent &e) override
    {
        if (item_.wantsMouseMove(e)) item_.itemMouseMove(e);
    }
    void mouseExit(const juce::MouseEvent &e) override
    {
        if (item_.wantsMouseMove(e)) item_.itemMouseExit(e);
    }

private:
    juce::MouseEvent relativeToContent(const juce::MouseEvent &e) const
    {
        juce::TreeView *tree = item_.getOwnerView();
        juce::Component *content = tree ? tree->getViewport()->getViewedComponent() : nullptr;
        return content ? e.getEventRelativeTo(content) : e;
    }

    void startDrag(const juce::MouseEvent &e)
    {
        const juce::var description = item_.getDragSourceDescription();
        if (description.isVoid() || (description.isString() && description.toString().isEmpty())) return;
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (!container) return;
        juce::Image image = item_.getDragImage();
        if (!image.isValid()) {
            // This row paints nothing itself: the picture is the toolkit's row beneath.
            juce::Component *row = getParentComponent() ? getParentComponent() : this;
            image = row->createComponentSnapshot(row == this ? getLocalBounds() : getBoundsInParent(), true);
            image.multiplyAllAlphas(0.6f);
        }
        // The offset runs from the pointer to the picture's corner: a press at (30, 8) gives (-30,
        // -8), so the row's picture stays where it was grabbed.
        const juce::Point<int> offset = -e.getMouseDownPosition();
        container->startDragging(description, item_.getOwnerView(), juce::ScaledImage(image), true, &offset,
                                 &e.source);
    }

    // Held by reference, so the item must outlive its row.
    MouseHookTreeItem &item_;
    bool taken_ = false;
    bool dragging_ = false;
};

}  // namespace

std::unique_ptr<juce::Component> MouseHookTreeItem::createItemComponent()
{
    return std::make_unique<MouseHookRow>(*this);
}
