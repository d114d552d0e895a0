// Where a patcher view is: its rectangle on screen, its native window's
// rectangle, the canvas area its content spans and the part of it that is visible,
// and the rectangle kept in the patcher when the view hides.
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

void put(double r[4], const juce::Rectangle<int> &b)
{
    r[0] = b.getX();
    r[1] = b.getY();
    r[2] = b.getWidth();
    r[3] = b.getHeight();
}

void default_rect(patcherview *x, double r[4])
{
    r[0] = r[1] = 0;
    r[2] = 640;
    r[3] = 480;
    object_attr_getdouble_array(x->patcher, S("defrect"), 4, r);
}

// An owner that answers the question (non-zero) decides.
bool owner_answers(patcherview *x, const char *message, double r[4])
{
    if (!x->owner || object_isnogood(x->owner) || !zgetfn(x->owner, S(message))) return false;
    rect out{0, 0, 0, 0};
    if (!object_method(x->owner, S(message), &out)) return false;
    r[0] = out.x, r[1] = out.y, r[2] = out.width, r[3] = out.height;
    return true;
}

}  // namespace

void patcherview_get_viewrect(patcherview *x, double r[4])
{
    if (owner_answers(x, "getrect", r)) return;
    if (!x->canvas) {
        default_rect(x, r);
        return;
    }
    put(r, x->canvas->getScreenBounds());
}

void patcherview_get_windowrect_imp(patcherview *x, double r[4])
{
    if (owner_answers(x, "getwindowrect", r)) return;
    juce::Component *c = x->frame ? static_cast<juce::Component *>(x->frame) : x->canvas;
    if (!c) {
        default_rect(x, r);
        return;
    }
    juce::Component *top = c->getTopLevelComponent();
    if (juce::ComponentPeer *peer = top ? top->getPeer() : nullptr) {
        put(r, peer->getBounds());
        return;
    }
    put(r, c->getScreenBounds());
}

void patcherview_get_saverect(patcherview *x, double r[4])
{
    object *w = nullptr;
    if (zgetfn(x, S("getwind"))) object_method(x, S("getwind"), &w);
    if (w && w != reinterpret_cast<object *>(x) && !object_isnogood(w) &&
        object_attr_get(w, S("fullscreen")) && object_attr_getlong(w, S("fullscreen"))) {
        default_rect(x, r);
        return;
    }
    patcherview_get_viewrect(x, r);
}

void patcherview_get_viewspan_imp(patcherview *x, double r[4])
{
    PatcherComponent *canvas = x->canvas;
    juce::Component *viewed = canvas ? canvas->getViewport()->getViewedComponent() : nullptr;
    if (!viewed) return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas->componentPositionToCanvas(viewed, 0, 0, x0, y0);
    canvas->componentPositionToCanvas(viewed, viewed->getWidth(), viewed->getHeight(), x1, y1);
    r[0] = x0, r[1] = y0, r[2] = x1 - x0, r[3] = y1 - y0;
}

void patcherview_get_visiblecanvasrect_imp(patcherview *x, double r[4])
{
    PatcherComponent *canvas = x->canvas;
    if (!canvas) return;
    juce::Component *content = canvas->getContentComponent();
    juce::Rectangle<int> area = content->getBounds();
    juce::Component *current = content->getParentComponent();
    while (current) {
        juce::Component *next = current->getParentComponent();
        if (!next) {
            area = area.getIntersection(current->getLocalBounds());
            break;
        }
        area = next->getLocalArea(current, area).getIntersection(current->getBounds());
        current = next;
    }
    const juce::Rectangle<int> local =
        current ? content->getLocalArea(current, area) : area.withPosition(0, 0);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    canvas->componentPositionToCanvas(content, local.getX(), local.getY(), x0, y0);
    canvas->componentPositionToCanvas(content, local.getRight(), local.getBottom(), x1, y1);
    r[0] = x0, r[1] = y0, r[2] = x1 - x0, r[3] = y1 - y0;
}
