// The "toolbarsnapshotmenu" box: a click area over the box in each patcher view that
// lists the snapshots of its snapshot object, restores the one chosen, or adds one
// under a proposed name with "New...".
#include <cstdint>

#include "editor/components/basicmenu.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using namespace toolbarcontrol;

namespace {

// Connects a box, the menu component that a patcher view shows for it, and a snapshot object.
// Setting the snapshot object or making a component fills the menu, and a "snapshotlistchanged"
// notification refills it while the view is visible. A choice goes from the component to the box
// as an "itemselected" message, and the box then restores or adds a snapshot. Item values are
// snapshot indices, apart from one negative value for "New...". The box attaches to the snapshot
// object and the visible view, and drops its pointer when either is freed.
template <typename T>
method M(T fn)
{
    return reinterpret_cast<method>(fn);
}

// The menu lists no more snapshots than this; choices past it are no snapshots.
constexpr long kMaxSnapshots = 10000;
// Negative, so it cannot collide with a snapshot index, which runs from 0 to 9999.
constexpr long kNewSnapshot = -99;
// The kind of user-interface event that adds a snapshot from the menu.
constexpr long kAddSnapshotVariant = 772;

ruvclass *g_class = nullptr;
// The notify method that jbox_initclass gave the class, called at the end of the handler that
// replaces it.
method g_box_notify = nullptr;

struct t_toolbarsnapshotmenu {
    jbox b;
    ToolbarSnapshotMenuComponent *component;  // the view owns it
    object *componentview;                    // the view that shows the component
    object *view;                             // attached while visible there
    char visible;
    object *snapshotobject;  // attached
};

long ask(object *o, const char *message, long argument = 0, bool withArgument = false)
{
    // A dead object or one without the method answers 0, which callers cannot tell from a real 0.
    if (!live(o) || !zgetfn(o, S(message))) return 0;
    void *r = withArgument
                  ? object_method(o, S(message), reinterpret_cast<void *>(static_cast<intptr_t>(argument)))
                  : object_method(o, S(message));
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

void fillmenu(t_toolbarsnapshotmenu *x)
{
    object *s = x->snapshotobject;
    if (!live(s)) return;
    // Comes before the count is read, so that the count and names below reflect the update. It
    // runs even when there is no component to fill.
    if (zgetfn(s, S("updatefilesnapshots"))) object_method(s, S("updatefilesnapshots"));
    ToolbarSnapshotMenuComponent *c = x->component;
    if (!c) return;
    const long n = ask(s, "getnumsnapshots"), current = ask(s, "getcurrentsnapshot");
    c->clearMenu();
    for (long i = 0; i < n && i < kMaxSnapshots; ++i) {
        symbol *name = nullptr;
        if (zgetfn(s, S("getsnapshotname")))
            name = static_cast<symbol *>(
                object_method(s, S("getsnapshotname"), reinterpret_cast<void *>(static_cast<intptr_t>(i))));
        // The value is the index used to fetch the name, and "restore" later gets the same number.
        // Three snapshots give items 0, 1 and 2, followed by -99 for "New...". A missing name
        // still gets an item, so the indices stay aligned.
        c->addMenuItem(name ? name->name : "", static_cast<double>(i));
    }
    // Selected before "New..." is added, so the current snapshot can match none but a snapshot
    // item.
    c->setSelectedItemByValue(static_cast<double>(current));
    c->addMenuItem(gensym_tr("New...")->name, static_cast<double>(kNewSnapshot));
    c->repaint();
}

void snapshotmenu_newpatcherview(t_toolbarsnapshotmenu *x, object *view)
{
    if (!view) return;
    auto *c = new ToolbarSnapshotMenuComponent(&x->b.ob, view);
    c->setAlwaysOnTop(true);
    // The attribute may have been set before any view existed, so a new component takes up the
    // stored flag.
    c->setVisible(x->visible != 0);
    // A view that takes the component owns it from then on. If it cannot or refuses, the component
    // is still ours and is deleted, and the fields keep their earlier values.
    if (!zgetfn(view, S("setcontainedcomponent")) || !object_method(view, S("setcontainedcomponent"), x, c)) {
        delete c;
        return;
    }
    x->component = c;
    x->componentview = view;
    fillmenu(x);
}

void snapshotmenu_freepatcherview(t_toolbarsnapshotmenu *x, object *view)
{
    // Another view closing must not clear the pointers. The component is not deleted, as its view
    // owns it.
    if (view != x->componentview) return;
    x->component = nullptr;
    x->componentview = nullptr;
}

void snapshotmenu_vis(t_toolbarsnapshotmenu *x, object *view)
{
    if (!live(view)) return;
    // One view is attached at a time, so an earlier one is released before its pointer is
    // overwritten.
    if (live(x->view) && x->view != view) object_detach_byptr(x, x->view);
    x->view = view;
    object_attach_byptr_register(x, view, S("nobox"));
}

void snapshotmenu_invis(t_toolbarsnapshotmenu *x, object *view)
{
    if (view != x->view) return;
    if (live(x->view)) object_detach_byptr(x, x->view);
    x->view = nullptr;
}

ruv_err snapshotmenu_visible_set(t_toolbarsnapshotmenu *x, void *, long argc, atom *argv)
{
    // A call without a value leaves the flag as it was.
    if (argc < 1 || !argv) return RUV_ERR_NONE;
    x->visible = atom_getlong(argv) != 0 ? 1 : 0;
    // Without a visible view just the flag is stored.
    if (x->view && x->component) x->component->setVisible(x->visible != 0);
    return RUV_ERR_NONE;
}

ruv_err snapshotmenu_snapshotobject_set(t_toolbarsnapshotmenu *x, void *, long argc, atom *argv)
{
    // The old object is released first, whatever the argument is, so a call without a live object
    // clears the link. Setting the same object again detaches and reattaches it.
    if (live(x->snapshotobject)) object_detach_byptr(x, x->snapshotobject);
    x->snapshotobject = nullptr;
    object *s = argc > 0 && argv && atom_gettype(argv) == atomtype_obj
                    ? static_cast<object *>(atom_getobj(argv))
                    : nullptr;
    if (!live(s)) return RUV_ERR_NONE;
    x->snapshotobject = s;
    object_attach_byptr_register(x, s, S("nobox"));
    fillmenu(x);
    return RUV_ERR_NONE;
}

void snapshotmenu_notify(t_toolbarsnapshotmenu *x, symbol *sendername, symbol *message, void *sender,
                         void *data)
{
    if (sender && sender == x->snapshotobject) {
        if (message == S("snapshotlistchanged") && x->view && x->component) {
            fillmenu(x);
        } else if (message == S("free")) {
            // The object is going away, so its pointer must be dropped before fillmenu or
            // itemselected could use it.
            x->snapshotobject = nullptr;
        }
    } else if (sender && sender == x->view && message == S("free")) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    }
    // The box's own handling runs for every message, including those dealt with above.
    if (g_box_notify)
        reinterpret_cast<ruv_err (*)(void *, symbol *, symbol *, void *, void *)>(g_box_notify)(
            x, sendername, message, sender, data);
}

void snapshotmenu_itemselected(t_toolbarsnapshotmenu *x, long v)
{
    object *s = x->snapshotobject;
    if (!live(s)) return;
    if (v == kNewSnapshot) {
        const long current = ask(s, "getcurrentsnapshot");
        symbol *name =
            zgetfn(s, S("proposename"))
                ? static_cast<symbol *>(object_method(
                      s, S("proposename"), reinterpret_cast<void *>(static_cast<intptr_t>(current))))
                : nullptr;
        // The count is the first index not in use: with snapshots 0 to 2 it is 3, so the new one
        // goes after the last.
        const long n = ask(s, "getnumsnapshots");
        atom av[2];
        atom_setlong(av, n);
        atom_setsym(av + 1, name ? name : S(""));
        // Begin and end must stay paired, so nothing between them may return early.
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, kAddSnapshotVariant, nullptr, s);
        object_method_typed(s, S("addsnapshot"), 2, av, nullptr);
        eventcontext_end();
        return;
    }
    // Matches the limit in fillmenu, which stops at index 9999.
    if (v > kMaxSnapshots - 1) return;
    atom a;
    atom_setlong(&a, v);
    object_method_typed(s, S("restore"), 1, &a, nullptr);
}

void *snapshotmenu_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_toolbarsnapshotmenu *>(object_alloc(g_class));
    if (!x) return nullptr;
    // These are set before jbox_new because the failure path frees the object, and
    // snapshotmenu_free reads the attached pointers.
    x->component = nullptr;
    x->componentview = x->view = x->snapshotobject = nullptr;
    x->visible = 1;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Runs after the defaults are set, so saved attributes override them, and after jbox_new,
    // since the snapshotobject setter attaches to the box.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void snapshotmenu_free(t_toolbarsnapshotmenu *x)
{
    // Detach before jbox_free, while the box is still intact. The component is left to its view.
    if (live(x->snapshotobject)) object_detach_byptr(x, x->snapshotobject);
    if (live(x->view)) object_detach_byptr(x, x->view);
    x->snapshotobject = x->view = nullptr;
    jbox_free(&x->b);
}

}  // namespace

ToolbarSnapshotMenuComponent::ToolbarSnapshotMenuComponent(object *box, object *view)
    : BasicMenu(this, nullptr, view), box_(box)
{
    arrowMode_ = arrowAtRightEnd;
    textX_ = 1;
    ellipsis_ = true;
    textHeight_ = toolbarcontrol::systemFont("Regular", 13.0f, juce::Font::bold).getHeight();
}

void ToolbarSnapshotMenuComponent::itemSelected()
{
    // The box may be gone while its component remains. The menu keeps values as doubles, so -99.0
    // is turned back into the integer that itemselected compares.
    if (live(box_))
        object_method(box_, S("itemselected"),
                      reinterpret_cast<void *>(static_cast<intptr_t>(static_cast<long>(getSelectedValue()))));
}

void toolbarsnapshotmenu_initclass()
{
    DeferredMaker making(toolbarsnapshotmenu_initclass);
    if (!making.first() || g_class) return;
    S("snapshotlistchanged");
    ruvclass *c = class_new("toolbarsnapshotmenu", M(snapshotmenu_new), M(snapshotmenu_free),
                            sizeof(t_toolbarsnapshotmenu), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // Must be looked up after jbox_initclass and before the methods below are added; otherwise it
    // would find snapshotmenu_notify, which would then call itself without end.
    g_box_notify = class_method(c, S("notify"));
    // method_false stands for "no such method" here, so it is replaced by null and the handler
    // skips the call.
    if (g_box_notify == reinterpret_cast<method>(method_false)) g_box_notify = nullptr;
    struct Entry {
        const char *name;
        method fn;
    } methods[] = {
        {"notify", M(snapshotmenu_notify)},
        {"patcherview_vis", M(snapshotmenu_vis)},
        {"patcherview_invis", M(snapshotmenu_invis)},
        {"newpatcherview", M(snapshotmenu_newpatcherview)},
        {"freepatcherview", M(snapshotmenu_freepatcherview)},
        {"itemselected", M(snapshotmenu_itemselected)},
    };
    for (const Entry &e : methods) class_addmethod(c, e.fn, e.name, atomtype_cant, 0);
    class_addattr(c, attr_offset_new("visible", S("char"), 0, nullptr, M(snapshotmenu_visible_set),
                                     offsetof(t_toolbarsnapshotmenu, visible)));
    class_addattr(
        c, attr_offset_new("snapshotobject", S("object"), 0, nullptr, M(snapshotmenu_snapshotobject_set),
                           offsetof(t_toolbarsnapshotmenu, snapshotobject)));
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 200. 200.");
    // g_class is set after a successful registration, so it also records that the class exists.
    if (class_register(S("box"), c) == RUV_ERR_NONE) g_class = c;
}
