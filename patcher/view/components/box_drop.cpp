// Drags over a box component: the component's drop target calls go to a drop
// recipient whose receiver is the box and whose reference is the view, with the
// component as the place the drop points are given in. Files from other programs go
// straight to a box whose object takes them ("candropfiles", then "dropfiles" with
// the view, the canvas point, the count and the file names).
#include <cstdint>
#include <vector>

#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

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

namespace {

// Asks the box's object about the files at a point of the component; the object
// that answers "candropfiles" with non-zero takes them.
long ask_object(BoxComponent &c, const char *message, const juce::StringArray &files, int x, int y)
{
    object *o = jbox_get_object(c.getBox());
    if (!o || object_isnogood(o) || !zgetfn(o, gensym("candropfiles"))) return 0;
    std::vector<atom> names = DragRecipient::fileNames(files);
    if (names.empty()) return 0;
    pt point{};
    c.getCanvas().componentPositionToCanvas(&c, x, y, point.x, point.y);
    symbol *s = gensym(message);
    if (!zgetfn(o, s)) return 0;
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(
        o, s, c.getCanvas().getView(), &point, reinterpret_cast<void *>(names.size()), names.data())));
}

bool takes_files(BoxComponent &c, const juce::StringArray &files)
{
    return ask_object(c, "candropfiles", files, 0, 0) != 0;
}

}  // namespace

bool BoxComponent::isInterestedInFileDrag(const juce::StringArray &files)
{
    if (takes_files(*this, files)) return true;
    return drop_ && drop_->isInterestedInFileDrag(files);
}

void BoxComponent::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    if (takes_files(*this, files)) return;
    if (drop_) drop_->fileDragEnter(files, x, y);
}

void BoxComponent::fileDragMove(const juce::StringArray &files, int x, int y)
{
    if (takes_files(*this, files)) return;
    if (drop_) drop_->fileDragMove(files, x, y);
}

void BoxComponent::fileDragExit(const juce::StringArray &files)
{
    if (takes_files(*this, files)) return;
    if (drop_) drop_->fileDragExit(files);
}

void BoxComponent::filesDropped(const juce::StringArray &files, int x, int y)
{
    if (takes_files(*this, files)) {
        ask_object(*this, "dropfiles", files, x, y);
        return;
    }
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
