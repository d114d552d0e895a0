// The window's sidebar drawer as its patcher view runs it: the drawer controller each
// view gets from the editor, toggling a tab, opening the drawer with a tool view and
// closing it (the view's "patcherdraweropen" tells clients each time), the width a
// drawer opens with, and which toolbars are left unpinned.
#include <algorithm>

#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher/view/patcherview_command_table.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace {

// Keeps one drawer controller per view, made by a function that the editor registers, and lets
// that controller's "activeview" say which tool view the drawer holds. Opening hides the previous
// view, hands the new view's component to the frame and then records it; closing hides the shown
// view and activates the current tab's patcher view again. Both send a notice for
// "patcherdraweropen", whose getter asks the frame, so the frame has to change before the notice
// goes out. Toggling and the lesson browser act on the root view, whichever view got the call.
patcherview_drawermaker g_maker = nullptr;
patcherview_drawermaker g_lessonbrowser = nullptr;
constexpr const char *kLessonBrowser = "lessonbrowser";

bool live(object *x)
{
    return x && !object_isnogood(x);
}

// Falls back to the view itself when the message leaves no patcher view in root, so the callers
// get a usable view for any non-null x.
patcherview *root_of(patcherview *x)
{
    object *root = nullptr;
    object_method(x, gensym("rootpatcherview"), &root);
    patcherview *r = patcherview_cast(root);
    return r ? r : x;
}

// Made on first use and kept in the view. With no maker registered nothing is stored, so a later
// call tries again; a stored controller that has gone bad is answered as null and is not made
// anew.
object *controller_of(patcherview *x)
{
    if (!x->drawercontroller && g_maker) x->drawercontroller = g_maker(reinterpret_cast<object *>(x));
    return live(x->drawercontroller) ? x->drawercontroller : nullptr;
}

object *active_view(object *controller)
{
    return controller ? static_cast<object *>(object_attr_getobj(controller, gensym("activeview"))) : nullptr;
}

void hide_view(object *v)
{
    if (!live(v)) return;
    object_method(v, gensym("deactivate"));
    object_method(v, gensym("invis"));
}

bool view_visible(object *v)
{
    return live(v) && object_attr_getlong(v, gensym("visible")) != 0;
}

// A d that is null or dead means the view the controller already has active. If that is gone too,
// the controller is asked for a tab instead, the reference for a help patcher and the default tab
// otherwise, and nothing more is done here.
void opendrawerwithpatcherview(patcherview *x, object *d)
{
    PatcherFrameComponent *frame = x->frame;
    object *controller = controller_of(x);
    if (!frame || !controller) return;
    object *current = active_view(controller);
    if (!live(d)) d = current;
    if (!live(d)) {
        object *patcher = x->patcher;
        const bool help = live(patcher) && object_attr_getlong(patcher, gensym("ishelpfile"));
        object_method(controller, gensym(help ? "reference" : "defaulttab"));
        return;
    }
    // The replaced view is hidden first. When d is already the active view it must not be, or it
    // would be deactivated just before it is shown again.
    if (live(current) && current != d && view_visible(current)) hide_view(current);
    juce::Component *component = nullptr;
    object_method(d, gensym("getcomponent"), &component);
    if (!component) return;
    frame->openDrawer(component);
    component->setVisible(true);
    object_attr_setobj(controller, gensym("activeview"), d);
    patcherview_notify_attr(x, gensym("patcherdraweropen"));
    object_notify(d, gensym("indrawer"), x->patcher);
}

void deactivatedrawerview(patcherview *x)
{
    object *v = active_view(controller_of(x));
    if (view_visible(v)) hide_view(v);
}

void getdrawerwidth(patcherview *x, long *width)
{
    if (width) *width = x->frame ? x->frame->getDrawerWidth() : 0;
}

ruv_err get_patcherdraweropen(patcherview *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // A caller can pass an atom of its own by giving both a count and a pointer; otherwise one is
    // allocated, which the caller then has to free.
    if (!*ac || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    atom_setlong(*av, x->frame && x->frame->isDrawerOpen() ? 1 : 0);
    return RUV_ERR_NONE;
}

// Toolbar position bits: 1 left, 2 top, 4 right, 8 bottom.
PatcherFrameToolbar *toolbar_for_bit(patcherview *x, long bit)
{
    if (!x->frame) return nullptr;
    switch (bit) {
        case 1:
            return x->frame->getPatcherToolbarComponent(PatcherFrameToolbar::left);
        case 2:
            return x->frame->getPatcherToolbarComponent(PatcherFrameToolbar::top);
        case 4:
            return x->frame->getPatcherToolbarComponent(PatcherFrameToolbar::right);
        case 8:
            return x->frame->getPatcherToolbarComponent(PatcherFrameToolbar::bottom);
        default:
            return nullptr;
    }
}

// The lesson browser belongs to the window: it opens in the drawer of the root view.
long cmd_lessonbrowser(patcherview *x, symbol *, long, atom *, atom *)
{
    patcherview *root = root_of(x);
    object *browserview = g_lessonbrowser ? g_lessonbrowser(reinterpret_cast<object *>(root)) : nullptr;
    if (!live(browserview)) return 0;
    opendrawerwithpatcherview(root, browserview);
    return 1;
}

long en_lessonbrowser(patcherview *, symbol *)
{
    return g_lessonbrowser ? 1 : 0;
}

}  // namespace

void patcherview_setlessonbrowsermaker(patcherview_drawermaker maker)
{
    g_lessonbrowser = maker;
}

void patcherview_setdrawercontrollermaker(patcherview_drawermaker maker)
{
    g_maker = maker;
}

void patcherview_makedrawercontroller(patcherview *x)
{
    if (x) controller_of(x);
}

void patcherview_closepatcherdrawer(object *view)
{
    patcherview *x = patcherview_cast(view);
    if (!x || !x->frame) return;
    object *tab = nullptr;
    object_method(x, gensym("currenttabpatcherview"), &tab);
    x->frame->closeDrawer();
    object *controller = controller_of(x);
    object *shown = active_view(controller);
    // The current tab's view may itself be the controller's active view; it then stays visible and
    // is only activated.
    if (live(shown) && shown != tab) hide_view(shown);
    if (live(tab)) object_method(tab, gensym("activate"), reinterpret_cast<void *>(1));
    patcherview_notify_attr(x, gensym("patcherdraweropen"));
}

// Symbols are unique per text, so comparing the pointers compares the names. With the drawer open
// on name, a keepopen of 0 closes it and another value leaves it alone; with the drawer closed or
// on another tab, the tab function is called, whatever keepopen is.
void patcherview_togglesidebar(object *view, patcherview_tabfn tab, void *userdata, symbol *name,
                               long keepopen)
{
    patcherview *v = patcherview_cast(view);
    if (!v) return;
    patcherview *root = root_of(v);
    object *controller = controller_of(root);
    const bool showing = root->frame && root->frame->isDrawerOpen() && controller &&
                         object_attr_getsym(controller, gensym("activeviewname")) == name;
    if (!showing) {
        if (tab && controller) tab(controller, userdata);
    } else if (!keepopen) {
        patcherview_closepatcherdrawer(reinterpret_cast<object *>(root));
    }
}

void *patcherview_getpatchertoolbarcomponent(object *view, long bit)
{
    patcherview *x = patcherview_cast(view);
    return x ? toolbar_for_bit(x, bit) : nullptr;
}

void patcherview_unlockunpinnedtoolbar(object *view, long bit)
{
    patcherview *x = patcherview_cast(view);
    if (auto *t = dynamic_cast<PatcherToolbarComponent *>(x ? toolbar_for_bit(x, bit) : nullptr))
        t->lockDynamicToolbar(false);
}

void patcherview_update_jpatcher_toolbars_unpinned_last_save_attr(object *view)
{
    patcherview *x = patcherview_cast(view);
    if (!x || !x->frame || !live(x->patcher)) return;
    // The position bits add up: with the left and bottom toolbars unpinned the value is 1 + 8 = 9,
    // and with every toolbar pinned or absent it is 0.
    long bits = 0;
    for (long bit : {1L, 2L, 4L, 8L})
        if (PatcherFrameToolbar *t = toolbar_for_bit(x, bit); t && !t->isPinned()) bits += bit;
    // Unchanged, the patcher is left as it is.
    if (object_attr_getlong(x->patcher, gensym("toolbars_unpinned_last_save")) != bits)
        object_attr_setlong(x->patcher, gensym("toolbars_unpinned_last_save"), bits);
}

// The width a drawer opens with: the stored one, except for a window without a grow
// box, where it is the room right of the window less 40 (never below 0).
ruv_err patcherview_drawerwidth_get(patcherview *x, void *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    if (!*ac || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    long width = x->drawerwidth;
    object *window = nullptr;
    object_method(x, gensym("getwind"), &window);
    // The attribute is looked up first, so a window that has no "hasgrow" keeps the stored width
    // rather than being taken for one without a grow box.
    if (live(window) && object_attr_get(window, gensym("hasgrow")) &&
        !object_attr_getlong(window, gensym("hasgrow"))) {
        // The rect holds left, top, width and height, and its top right corner picks the display.
        // With a left of 100, a width of 800 and a display ending at 1440 the result is 1440 - 940
        // = 500. When no display is found for the corner, the stored width stands.
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(x, gensym("rect"), 4, r);
        const juce::Point<int> corner(static_cast<int>(r[0] + r[2]), static_cast<int>(r[1]));
        if (const juce::Displays::Display *d =
                juce::Desktop::getInstance().getDisplays().getDisplayForPoint(corner))
            width = std::max(0L, static_cast<long>(d->totalArea.getRight() - (r[0] + r[2] + 40)));
    }
    atom_setlong(*av, width);
    return RUV_ERR_NONE;
}

void patcherview_register_drawer_methods(ruvclass *c)
{
    class_addmethod(c, M(opendrawerwithpatcherview), "opendrawerwithpatcherview", atomtype_obj, 0);
    class_addmethod(c, M(deactivatedrawerview), "deactivatedrawerview", 0);
    class_addmethod(c, M(getdrawerwidth), "getdrawerwidth", atomtype_cant, 0);
    add_command<&kLessonBrowser>(c, M(cmd_lessonbrowser), M(en_lessonbrowser));
    // Read-only: both no-set flags are given and there is no setter, since the value follows the
    // frame's drawer.
    class_addattr(c,
                  attr_offset_new("patcherdraweropen", gensym("long"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                  M(get_patcherdraweropen), nullptr, 0));
}
