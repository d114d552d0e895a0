// The view messages that put the canvas's own marks on it: the drop target
// indicator ("showtarget") and the veil of a disabled canvas ("disableui").
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/class.h"
#include "ruv/object.h"

namespace {

void view_showtarget(patcherview *x, long show, long px, long py)
{
    if (!x->canvas) return;
    if (show)
        x->canvas->showTarget(static_cast<int>(px), static_cast<int>(py));
    else
        x->canvas->hideTarget();
}

void view_disableui(patcherview *x, long disabled)
{
    if (x->canvas) x->canvas->setPatcherDisabled(disabled != 0);
}

}  // namespace

void patcherview_register_mark_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(view_showtarget), "showtarget", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_disableui), "disableui", atomtype_cant, 0);
}
