// A box component's hint and annotation: the tip a locked view shows over a box with
// a hint (its delay and its place under the box), and what the clue window shows
// when the pointer enters a box: the box's own annotation with its title, or else the
// one-line description of its class.
#include <algorithm>
#include <cstring>
#include <string>

#include "patcher/view/components/box_component.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/patcher_component.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

constexpr size_t kMaxTitle = 1023;

std::string cut(std::string text, size_t most)
{
    if (text.size() > most) text.resize(most);
    return text;
}

bool has_text(symbol *s)
{
    return s && s->name[0];
}

}  // namespace

juce::TooltipClient *BoxComponent::getTooltipClientUnderMouse()
{
    object *box = box_;
    if (canvas_.getAutoLockUnselected(this)) {
        const juce::Point<int> mouse = juce::Desktop::getMousePosition();
        double cx = 0, cy = 0;
        canvas_.screenToCanvas(mouse.x, mouse.y, cx, cy);
        long hit = 0, index = 0;
        jbox_hittest(reinterpret_cast<jbox *>(box), canvas_.getView(), 0, &hit, &index, cx, cy);
        if (hit != PatcherComponent::HitBox) return nullptr;
    } else if (!canvas_.getLocked()) {
        return nullptr;
    }
    if (object_attr_getchar(box, S("hint_disabled")) || object_attr_getchar(box, S("hidden"))) return nullptr;
    const char *hint = jbox_get_hintstring(box);
    if (hint && *hint) return this;
    // Hint objects, which give the tip of what lies under them, are not made here.
    return nullptr;
}

juce::String BoxComponent::getTooltip()
{
    juce::TooltipClient *client = getTooltipClientUnderMouse();
    if (!client) return {};
    if (client != this) return client->getTooltip();
    return juce::String::fromUTF8(jbox_get_hintstring(box_));
}

int BoxComponent::getDelayBeforeTipAppears()
{
    if (getTooltipClientUnderMouse() != this) return 0;
    long delay = 0;
    if (zgetfn(box_, S("gethintdelay"))) object_method(box_, S("gethintdelay"), &delay);
    return static_cast<int>(delay);
}

juce::Rectangle<int> BoxComponent::updateTooltipBounds(const juce::String &, juce::Point<int>,
                                                       juce::Rectangle<int> parentArea,
                                                       juce::Rectangle<int> bounds)
{
    const int w = std::min(bounds.getWidth(), parentArea.getWidth());
    const int h = std::min(bounds.getHeight(), parentArea.getHeight());
    const juce::Rectangle<int> screen = getScreenBounds();
    int x = screen.getCentreX() - w / 2;
    int y = screen.getBottom() + h / 2;
    x = std::max(x, parentArea.getX());
    y = std::max(y, parentArea.getY());
    x = std::min(x, parentArea.getRight() - w);
    y = std::min(y, parentArea.getBottom() - h);
    return {x, y, w, h};
}

void BoxComponent::showAnnotation()
{
    annotationShowing_ = true;
    object *box = box_;
    object *inner = jbox_get_object(box);
    const char *annotation = jbox_get_annotation(box);
    if (annotation && *annotation) {
        symbol *name = inner ? object_attr_getsym(inner, S("annotation_name")) : nullptr;
        std::string title;
        bool user = true;
        if (has_text(name)) {
            title = name->name;
            object *attr = object_attr_get(inner, S("annotation_name"));
            if (attr && object_attr_getlong(attr, S("invisible"))) user = false;
        } else {
            symbol *varname = jbox_get_varname(box);
            if (has_text(varname) && inner)
                title = std::string(object_classname(inner)->name) + " (" + varname->name + ")";
            else if (symbol *description = object_attr_getsym(box, S("description")))
                title = description->name;
        }
        jclue_writetext(user ? 1 : 0, cut(title, kMaxTitle).c_str(), annotation);
        return;
    }
    // A class's description comes from the reference documents, which this system
    // does not have: such boxes show nothing.
}

void BoxComponent::clearAnnotation()
{
    annotationShowing_ = false;
    jclue_clear();
}
