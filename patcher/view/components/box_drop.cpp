// Drags over a box component: the component's drop target calls go to a drop
// recipient whose receiver is the box and whose reference is the view, with the
// component as the place the drop points are given in.
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"

class BoxDropRecipient : public DragRecipient {
public:
    explicit BoxDropRecipient(BoxComponent &c) : DragRecipient(&c), component_(c) {}
    object *getDragReceiver() override { return component_.getDragReceiver(); }
    void *getDragReference() override { return component_.getDragReference(); }

private:
    BoxComponent &component_;
};

BoxDropRecipient *box_drop_new(BoxComponent &component)
{
    return new BoxDropRecipient(component);
}

void box_drop_free(BoxDropRecipient *recipient)
{
    delete recipient;
}

void *BoxComponent::getDragReference() const
{
    return getCanvas().getView();
}

bool BoxComponent::isInterestedInDragSource(const SourceDetails &details)
{
    return drop_ && drop_->isInterestedInDragSource(details);
}

void BoxComponent::itemDragEnter(const SourceDetails &details)
{
    if (drop_) drop_->itemDragEnter(details);
}

void BoxComponent::itemDragMove(const SourceDetails &details)
{
    if (drop_) drop_->itemDragMove(details);
}

void BoxComponent::itemDragExit(const SourceDetails &details)
{
    if (drop_) drop_->itemDragExit(details);
}

void BoxComponent::itemDropped(const SourceDetails &details)
{
    if (drop_) drop_->itemDropped(details);
}

bool BoxComponent::isInterestedInFileDrag(const juce::StringArray &files)
{
    return drop_ && drop_->isInterestedInFileDrag(files);
}

void BoxComponent::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    if (drop_) drop_->fileDragEnter(files, x, y);
}

void BoxComponent::fileDragMove(const juce::StringArray &files, int x, int y)
{
    if (drop_) drop_->fileDragMove(files, x, y);
}

void BoxComponent::fileDragExit(const juce::StringArray &files)
{
    if (drop_) drop_->fileDragExit(files);
}

void BoxComponent::filesDropped(const juce::StringArray &files, int x, int y)
{
    if (drop_) drop_->filesDropped(files, x, y);
}

bool BoxComponent::isInterestedInTextDrag(const juce::String &text)
{
    return drop_ && drop_->isInterestedInTextDrag(text);
}

void BoxComponent::textDragEnter(const juce::String &text, int x, int y)
{
    if (drop_) drop_->textDragEnter(text, x, y);
}

void BoxComponent::textDragMove(const juce::String &text, int x, int y)
{
    if (drop_) drop_->textDragMove(text, x, y);
}

void BoxComponent::textDragExit(const juce::String &text)
{
    if (drop_) drop_->textDragExit(text);
}

void BoxComponent::textDropped(const juce::String &text, int x, int y)
{
    if (drop_) drop_->textDropped(text, x, y);
}
