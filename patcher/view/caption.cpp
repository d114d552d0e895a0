// The "caption" object: lets objects that are not toolbar items show the small
// caption a toolbar button shows on hover, beside a rectangle of the screen. It
// appears after a short delay and goes when the pointer leaves the rectangle.
#include "ruv/caption.h"

#include <cmath>
#include <mutex>

#include "graphics/jgraphics/jcolor_juce.h"
#include "objects/ui/faces.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

struct t_caption {
    object ob;
    ToolbarCaptionContainer *container;
};

ruvclass *g_class = nullptr;

juce::Colour colour_or_theme(const jrgba *given, const char *theme)
{
    if (given)
        return juce::Colour::fromFloatRGBA(static_cast<float>(given->red), static_cast<float>(given->green),
                                           static_cast<float>(given->blue), static_cast<float>(given->alpha));
    juce::Colour c = juce::Colours::black;
    jcolor_getjucecolor(gensym(theme), c);
    return c;
}

juce::Rectangle<int> truncated(const rect &r)
{
    return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
            static_cast<int>(r.height)};
}

void *caption_make(symbol *, long, atom *)
{
    auto *x = static_cast<t_caption *>(object_alloc(g_class));
    if (x) x->container = new ToolbarCaptionContainer;
    return x;
}

void caption_free(t_caption *x)
{
    delete x->container;
    x->container = nullptr;
}

void caption_show(t_caption *x, object *owner, rect *anchor, char *text, jrgba *textColour, jrgba *background,
                  long side, long border)
{
    if (!x->container || !anchor) return;
    rect limits{0, 0, 0, 0};
    if (owner && !object_isnogood(owner) && object_attr_get(owner, gensym("windowrect")))
        object_attr_get_rect(owner, gensym("windowrect"), &limits);
    juce::Rectangle<int> bounds = truncated(limits);
    // An owner without a window keeps the caption on the anchor's display.
    if (bounds.isEmpty())
        if (const auto *d =
                juce::Desktop::getInstance().getDisplays().getDisplayForPoint(truncated(*anchor).getCentre()))
            bounds = d->userArea;
    auto *caption = new ToolbarCaptionComponent(
        x->container, juce::String::fromUTF8(text ? text : ""), truncated(*anchor), static_cast<int>(side),
        bounds, colour_or_theme(textColour, "toolbar_enabled_off"),
        colour_or_theme(background, "toolbar_background_active"), border != 0);
    x->container->hideCaption();
    x->container->caption = caption;
    caption->show(false);
}

void caption_hide(t_caption *x)
{
    if (x->container) x->container->hideCaption();
}

void make_class()
{
    ruvclass *c = class_new("caption", reinterpret_cast<method>(caption_make),
                            reinterpret_cast<method>(caption_free), sizeof(t_caption), nullptr, 0, 0);
    class_addmethod(c, reinterpret_cast<method>(caption_show), "show", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(caption_hide), "hide", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

}  // namespace

void caption_initclass(void)
{
    static std::once_flag once;
    std::call_once(once, make_class);
}

object *caption_new(void)
{
    caption_initclass();
    return static_cast<object *>(object_new(gensym("nobox"), gensym("caption")));
}

namespace {

// The colour well and the segment bar make their captions through the boxes' faces.
[[maybe_unused]] const bool g_caption_face_installed = (ui_faces().caption_new = caption_new, true);

}  // namespace
