// Mouse listeners of a patcher view: each event over the canvas (or anything inside
// it) becomes a direct call of the target's method of the event's name with the
// view, the canvas point and the kernel's modifier flags.
#include "patcher/view/patcherview_mouselistener.h"

#include <algorithm>
#include <vector>

#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// Ties one target object to one canvas by a listener on the heap, held in the view's list, which
// is made when the first target is added. Each JUCE event is turned into a canvas point and
// modifier flags, then handed to the target if it has a method for it. Listeners leave the list
// when their target is removed or all at once when the view is freed, and their destructor unhooks
// them from the canvas, so that has to run while JUCE could still call them.
PatcherviewMouseListener::PatcherviewMouseListener(patcherview *view, object *target)
    : view_(view), target_(target), canvas_(view ? view->canvas : nullptr)
{
    if (canvas_) canvas_->addMouseListener(this, true);
}

PatcherviewMouseListener::~PatcherviewMouseListener()
{
    // The pointer turns null by itself when the canvas is deleted, so a listener that outlives it
    // has nothing to unhook from.
    if (canvas_) canvas_->removeMouseListener(this);
}

void PatcherviewMouseListener::getMouseCoordinatesAndModifiers(const juce::MouseEvent &e,
                                                               juce::Point<double> &point,
                                                               long &modifiers) const
{
    point = {};
    if (canvas_) {
        // The event may come from a component nested in the canvas, with a position relative to
        // that component, so it is made relative to the canvas before the zoom controller converts
        // it.
        const juce::MouseEvent relative = e.getEventRelativeTo(canvas_.getComponent());
        const juce::Point<int> p = relative.getPosition();
        canvas_->getZoomController().componentPositionToCanvas(canvas_.getComponent(), p.x, p.y, point.x,
                                                               point.y);
    }
    modifiers = ruv_modifiers_from_juce_modifier_keys(e.mods, 0);
}

void PatcherviewMouseListener::sendMouseMessage(const juce::MouseEvent &e, const char *selector)
{
    symbol *s = gensym(selector);
    if (!target_ || object_isnogood(target_)) return;
    // A target needs methods only for the events it wants; the others end here.
    method m = zgetfn(target_, s);
    if (!m) return;
    juce::Point<double> p;
    long modifiers = 0;
    getMouseCoordinatesAndModifiers(e, p, modifiers);
    using Handler = void (*)(object *, object *, double, double, long);
    // The cast checks nothing: a handler must take exactly these types in this order. It may
    // remove its own listener, which deletes this object, so no member may be used after the call.
    reinterpret_cast<Handler>(m)(target_, reinterpret_cast<object *>(view_), p.x, p.y, modifiers);
}

void PatcherviewMouseListener::sendMouseWheelMessage(const juce::MouseEvent &e,
                                                     const juce::MouseWheelDetails &wheel)
{
    if (!target_ || object_isnogood(target_)) return;
    method m = zgetfn(target_, gensym("mousewheel"));
    if (!m) return;
    juce::Point<double> p;
    long modifiers = 0;
    getMouseCoordinatesAndModifiers(e, p, modifiers);
    using Handler = void (*)(object *, object *, double, double, long, double, double);
    reinterpret_cast<Handler>(m)(target_, reinterpret_cast<object *>(view_), p.x, p.y, modifiers,
                                 static_cast<double>(wheel.deltaX), static_cast<double>(wheel.deltaY));
}

namespace {

long view_addmouselistener(patcherview *x, object *o)
{
    if (!x || !o || !x->canvas) return -1;
    if (!x->mouselisteners) x->mouselisteners = new std::vector<PatcherviewMouseListener *>();
    // Nothing looks for an earlier entry: an object added twice hears each event twice, and one
    // removal takes out both.
    x->mouselisteners->push_back(new PatcherviewMouseListener(x, o));
    return 0;
}

// Takes out the listeners whose target is the object.
long view_removemouselistener(patcherview *x, object *o)
{
    if (!x || !o || !x->mouselisteners) return -1;
    auto &list = *x->mouselisteners;
    long removed = -1;
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->getTarget() == o) {
            delete *it;
            // The listener is deleted before its slot is erased, and erase gives the next
            // position, so the loop steps forward only in the other branch.
            it = list.erase(it);
            removed = 0;
        } else {
            ++it;
        }
    }
    return removed;
}

}  // namespace

void patcherview_free_mouselisteners(patcherview *x)
{
    if (!x->mouselisteners) return;
    for (PatcherviewMouseListener *l : *x->mouselisteners) delete l;
    delete x->mouselisteners;
    // With the pointer null, a second call does nothing and a later removal answers -1.
    x->mouselisteners = nullptr;
}

void patcherview_register_mouselisteners(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(view_addmouselistener), "addmouselistener", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_removemouselistener), "removemouselistener",
                    atomtype_cant, 0);
}
