// The box view holder: one per box that can show a patcher view inside itself (an
// embedded patcher box), kept in the box's extension store. It owns the contained
// view of every outer view that shows the box, holds the box's eight view attributes
// (added to the box itself, saved with it in a fixed order and held back while a
// saved box is made until the box is ready), remembers the box's sizes while the
// view is shown and while it is hidden, passes zoom, offset and presentation changes
// of the outer views on, and scrolls the contents on a command-shift drag.
#include "ruv/jboxview.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "kernel/objects/class_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

// Made by make_holder and found again through holder_of, which looks in the box's store under
// "jboxview". The box field points back without owning: holder_free releases the contained views
// and the map, but not the box.
struct _jboxview {
    object ob;
    object *box;
    // The box's own growboth and drawinlast as they stood when the holder was made; hiding the
    // view puts them back.
    char savedGrowboth, savedDrawinlast;
    char viewvisibility;
    // Outer view -> contained view; the holder frees the contained views.
    std::unordered_map<object *, object *> *views;
    // Horizontal then vertical shift of the contents. It is kept once per box, so all contained
    // views of the box share it.
    double offset[2];
    char dragging;
    double lastX, lastY;
    // set_char reduces these to 0 or 1, except bgmode, which keeps the number it is given as an
    // index into the mode names.
    char lockeddragscroll, clickthrough, enablehscroll, enablevscroll, bgmode, border;
    // Shown: patching width, height, presentation width, height; then the same hidden.
    double sizes[8];
};

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

ruvclass *s_class = nullptr;
// Null until a writer is set through jboxview_setcluewriter, so a drag must test it before showing
// its text.
void (*s_clue)(const char *, const char *) = nullptr;

// The fixed order of enabling, saving and restoring.
const char *const kOrder[8] = {"viewvisibility", "offset",        "lockeddragscroll", "clickthrough",
                               "enablehscroll",  "enablevscroll", "bgmode",           "border"};

jbox *B(object *box)
{
    return reinterpret_cast<jbox *>(box);
}

// The object that answers for the box: the box itself when it has the method, else
// its object.
object *answerer(object *box, symbol *s)
{
    if (zgetfn(box, s)) return box;
    object *o = jbox_get_object(box);
    return o && zgetfn(o, s) ? o : nullptr;
}

// The method's pointer-sized result is read as a number. A box and object that both lack the
// method give 0, so an unanswered question counts as "no".
long ask_long(object *box, symbol *message)
{
    object *o = answerer(box, message);
    return o ? reinterpret_cast<long>(object_method(o, message)) : 0;
}

void *holder_new(object *box)
{
    auto *x = static_cast<t_jboxview *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->box = box;
    x->views = new std::unordered_map<object *, object *>();
    // -1 means that no size is known yet. Zero can't serve for that, because
    // jboxview_viewvisibilitychanged accepts 0 as a real width or height.
    for (double &s : x->sizes) s = -1;
    return x;
}

void holder_free(t_jboxview *x)
{
    if (!x->views) return;
    for (auto &[outer, inner] : *x->views) {
        // The holder stops listening to the outer view before the contained view goes. Clearing
        // the map pointer at the end makes a second call return at once and makes holder_notify
        // ignore late messages.
        object_detach_byptr(x, outer);
        object_free(inner);
    }
    delete x->views;
    x->views = nullptr;
}

// Looks the holder up without making one, and gives null for a null box or one without a holder.
// Callers that need a holder to exist go through jbox_init_jboxview instead.
t_jboxview *holder_of(object *box)
{
    object *h = nullptr;
    if (!box || object_obex_lookup(box, S("jboxview"), &h) != RUV_ERR_NONE) return nullptr;
    return reinterpret_cast<t_jboxview *>(h);
}

// Symbols are compared by address, which works because gensym gives one symbol per name. "offset"
// yields null, since it is a pair of doubles with its own getter and setter.
char *field_of(t_jboxview *x, symbol *name)
{
    if (name == S("viewvisibility")) return &x->viewvisibility;
    if (name == S("lockeddragscroll")) return &x->lockeddragscroll;
    if (name == S("clickthrough")) return &x->clickthrough;
    if (name == S("enablehscroll")) return &x->enablehscroll;
    if (name == S("enablevscroll")) return &x->enablevscroll;
    if (name == S("bgmode")) return &x->bgmode;
    if (name == S("border")) return &x->border;
    return nullptr;
}

// Views take their offset as two doubles, which only a direct call can pass.
void send_offset(object *view, const double offset[2])
{
    if (method m = view ? zgetfn(view, S("updateoffset")) : nullptr)
        reinterpret_cast<void (*)(object *, double, double)>(m)(view, offset[0], offset[1]);
}

void tell_offset(t_jboxview *x)
{
    for (auto &[outer, inner] : *x->views) send_offset(inner, x->offset);
}

ruv_err get_char(object *box, object *attr, long *ac, atom **av)
{
    t_jboxview *x = holder_of(box);
    char *f = x ? field_of(x, attr_getname(attr)) : nullptr;
    char alloc = 0;
    // The atom must exist before it is written, so a failed allocation returns its error first. A
    // box without a holder then reads as 0.
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, f ? *f : 0);
    return RUV_ERR_NONE;
}

ruv_err set_char(object *box, object *attr, long ac, atom *av)
{
    t_jboxview *x = holder_of(box);
    symbol *name = attr_getname(attr);
    char *f = x ? field_of(x, name) : nullptr;
    // A missing holder or an empty value changes nothing and still reports success.
    if (!f || ac < 1 || !av) return RUV_ERR_NONE;
    const long v = static_cast<long>(atom_getlong(av));
    // The mode isn't folded to 0 or 1, since 2 is a valid choice. The background is told even when
    // the same mode is set again.
    if (name == S("bgmode")) {
        *f = static_cast<char>(v);
        jboxview_notifybgcolor(box);
        return RUV_ERR_NONE;
    }
    const char on = v ? 1 : 0;
    // Compared after folding, so setting 5 on a field that holds 1 is no change and the box isn't
    // resized again.
    const bool changed = *f != on;
    *f = on;
    // While a saved box is being made its rectangles are already those of its state.
    const bool ready = (B(box)->state & JBOX_STATE_READY) != 0;
    if (name == S("viewvisibility") && changed && B(box)->patcher && !ready) {
        // Just the enabling is brought up to date here. Running the size exchange as well would
        // record a saved box's shown size as its hidden size.
        jboxview_enable_containedviewattrs(box, on);
    } else if (name == S("viewvisibility") && changed && B(box)->patcher) {
        jboxview_enable_containedviewattrs(box, on);
        jboxview_viewvisibilitychanged(box);
        // Sent after the exchange, so that the patcher is told once the rectangles have their new
        // sizes.
        jpatcher_boxnotify(B(box)->patcher, box, S("viewvisibilitychanged"));
    } else if ((name == S("enablehscroll") || name == S("enablevscroll")) && changed) {
        jboxview_updatescrollbars(box);
    }
    return RUV_ERR_NONE;
}

ruv_err get_offset(object *box, object *, long *ac, atom **av)
{
    t_jboxview *x = holder_of(box);
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(2, ac, av, &alloc)) return e;
    atom_setfloat(*av, x ? x->offset[0] : 0);
    atom_setfloat(*av + 1, x ? x->offset[1] : 0);
    *ac = 2;
    return RUV_ERR_NONE;
}

ruv_err set_offset(object *box, object *, long ac, atom *av)
{
    t_jboxview *x = holder_of(box);
    // Anything but exactly two values is ignored without an error, so the offset can't be left
    // half set.
    if (!x || ac != 2 || !av) return RUV_ERR_NONE;
    x->offset[0] = atom_getfloat(av);
    x->offset[1] = atom_getfloat(av + 1);
    // Scrolling through one outer view thus moves the contents in the others that show this box
    // too.
    tell_offset(x);
    return RUV_ERR_NONE;
}

// Where the eight attributes go: onto one box, or onto a class whose every box shows a
// view, so that its boxes are made without attributes of their own.
struct Target {
    // One of the two pointers is set and the other left null. The box is tested first in the
    // methods below, so a target with both would act on the box alone.
    object *box = nullptr;
    ruvclass *c = nullptr;

    void add(object *attribute) const
    {
        if (box)
            object_addattr(box, attribute);
        else
            class_addattr(c, attribute);
    }
    void attrattr(const char *name, const char *which, const char *type, const char *text) const
    {
        if (box)
            object_attr_addattr_parse(box, name, which, S(type), 0, text);
        else
            class_attr_addattr_parse(c, name, which, S(type), 0, text);
    }
    void hide(const char *name) const
    {
        if (box)
            object_attr_setinvisible(box, S(name), 1);
        else
            attrattr(name, "invisible", "char", "1");
    }
};

void describe(const Target &t, const char *name, const char *label, const char *category, const char *style)
{
    char quoted[256];
    // The label can hold spaces, as in "Show View in Patcher"; the quotes keep it one symbol when
    // the text is parsed. The category names are single words and go without.
    std::snprintf(quoted, sizeof quoted, "\"%s\"", str_tr(label));
    t.attrattr(name, "label", "symbol", quoted);
    t.attrattr(name, "category", "symbol", category);
    t.attrattr(name, "save", "long", "1");
    if (style) t.attrattr(name, "style", "symbol", style);
}

// A plugin box gets five attributes, leaving out lockeddragscroll and the two scroll bar ones;
// other boxes get all eight. Code that walks kOrder must therefore ask whether the box has an
// attribute before using it.
void add_attributes(const Target &t, bool plugin, bool bpatcher)
{
    auto add_char = [&](const char *name) {
        t.add(attribute_new(name, S("char"), 0, M(get_char), M(set_char)));
    };
    add_char("viewvisibility");
    describe(t, "viewvisibility", plugin ? "Show Controls in Patcher" : "Show View in Patcher", "Appearance",
             "onoff");
    if (bpatcher) t.hide("viewvisibility");
    t.add(attribute_new("offset", S("float64"), 0, M(get_offset), M(set_offset)));
    describe(t, "offset", "Offset", "Appearance", nullptr);
    add_char("clickthrough");
    describe(t, "clickthrough", "Click-through", "Behavior", "onoff");
    if (plugin) t.hide("clickthrough");
    if (!plugin) {
        add_char("lockeddragscroll");
        describe(t, "lockeddragscroll", "Enable Drag-Scrolling when Locked", "Behavior", "onoff");
        add_char("enablehscroll");
        describe(t, "enablehscroll", "Enable Horizontal Scrollbar", "Behavior", "onoff");
        add_char("enablevscroll");
        describe(t, "enablevscroll", "Enable Vertical Scrollbar", "Behavior", "onoff");
    }
    add_char("bgmode");
    describe(t, "bgmode", "Background Mode", "Appearance", "enumindex");
    char values[512];
    std::snprintf(values, sizeof values, "\"%s\" \"%s\" \"%s\"", str_tr("Transparent"),
                  str_tr("Patcher Background Color"), str_tr("Override Background Color"));
    // The position in this list is the stored value: 0 is transparent, 1 the patcher's color and 2
    // the override color. jboxview_notifybgcolor tests for 2, so the order must not change.
    t.attrattr("bgmode", "enumvals", "atom", values);
    if (plugin) t.hide("bgmode");
    add_char("border");
    describe(t, "border", "Border", "Appearance", "onoff");
}

// Name of a method that marks a class as already holding the attributes.
symbol *class_held_marker()
{
    static symbol *const s = S("jboxview_classattributes");
    return s;
}

// Empty because its address alone matters: make_holder and jboxview_class_addattributes compare
// the method found under the marker name with it.
void class_held(void) {}

void holder_notify(t_jboxview *x, symbol *, symbol *msg, void *sender, void *data);

// Reached both through the deferred registration and directly from make_holder, so it must not
// make the class again once s_class is set.
void make_class()
{
    DeferredMaker making(make_class);
    if (!making.first() || s_class) return;
    ruvclass *c =
        class_new("jboxview", M(holder_new), M(holder_free), sizeof(t_jboxview), nullptr, atomtype_cant, 0);
    if (!c) return;
    // Through this method the holder hears attribute changes of the outer views it attaches to.
    class_addmethod(c, M(holder_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    // Set last, so a non-null s_class means that the class is complete and registered. If
    // class_new fails it stays null and make_holder gives no holder.
    s_class = c;
}

t_jboxview *make_holder(object *box)
{
    make_class();
    if (!s_class) return nullptr;
    auto *x = static_cast<t_jboxview *>(holder_new(box));
    if (!x) return nullptr;
    jbox *b = B(box);
    x->savedGrowboth = b->growboth;
    x->savedDrawinlast = b->drawinlast;
    // Written straight to the field, not through the attribute, so a box that starts out visible
    // goes through no size exchange or notification here.
    x->viewvisibility = ask_long(box, S("defaultvisibility")) ? 1 : 0;
    if (ask_long(box, S("isvrvdtilde"))) x->bgmode = 1;
    // Stored before the attributes are added, because their getters and setters find the holder
    // through the box's store.
    object_obex_store(box, S("jboxview"), reinterpret_cast<object *>(x));
    // A class marked by jboxview_class_addattributes already supplies the attributes; adding them
    // here too would double them on the box.
    if (zgetfn(box, class_held_marker()) != M(class_held))
        add_attributes(Target{box, nullptr}, jbox_containsvsttilde(b) != 0, jbox_containsbpatcher(b) != 0);
    return x;
}

// Sets the width and height of one of the box's rectangles, keeping its position.
void set_size(object *box, symbol *which, double w, double h)
{
    rect r{};
    if (jbox_get_rect_for_sym(box, which, &r) != RUV_ERR_NONE) return;
    r.width = w;
    r.height = h;
    jbox_set_rect_for_sym(box, which, &r);
}

// Null for a missing view and also for a view whose "patcher" is absent or isn't a patcher, so
// callers can use it to tell patcher views from other kinds.
object *contained_patcher(object *view)
{
    object *p = view ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
    return p && jpatcher_is_patcher(p) ? p : nullptr;
}

// ---- the box's methods -------------------------------------------------------------

long box_internalnewpatcherview(object *box, object *outer)
{
    if (!jboxview_display_containingview(box)) return 0;
    t_jboxview *x = holder_of(box);
    if (!x || !outer) return 0;
    object *inner = nullptr;
    auto found = x->views->find(outer);
    // A view already made for this outer view is reused and merely set up again. Asking for
    // another would lose track of the first and attach twice.
    if (found != x->views->end()) {
        inner = found->second;
    } else if (object *o = answerer(box, S("getboxview"))) {
        inner = static_cast<object *>(object_method(o, S("getboxview")));
        if (inner) object_attach_byptr(x, outer);
    }
    // Nothing to show (an embedded patcher box with nothing loaded): the box keeps its
    // rectangle, so that a document shown in a window saves as it was read.
    if (!inner) return 0;
    // The contained view is locked whatever the state of the outer one; its zoom is copied from
    // the outer view and kept equal later by holder_notify.
    object_attr_setlong(inner, S("locked"), 1);
    object_attr_setlong(inner, S("enablehscroll"), x->enablehscroll);
    object_attr_setlong(inner, S("enablevscroll"), x->enablevscroll);
    object_attr_setfloat(inner, S("zoomfactor"), patcherview_get_zoomfactor(outer));
    (*x->views)[outer] = inner;
    void *component = nullptr;
    // The view fills in the pointer. It stays null if the view has no such method, and the outer
    // view is then given no component.
    if (zgetfn(inner, S("patchercomponent"))) object_method(inner, S("patchercomponent"), &component);
    if (component) object_method(outer, S("setcontainedcomponent"), box, component);
    send_offset(inner, x->offset);
    if (object *o = answerer(box, S("notify_presentation")))
        object_method(o, S("notify_presentation"),
                      reinterpret_cast<void *>(static_cast<intptr_t>(patcherview_get_presentation(outer))),
                      inner);
    // Comes after the zoom, component, offset and presentation are set, so that the view becomes
    // visible with them in place.
    object_method(inner, S("vis"));
    if (contained_patcher(inner)) jboxview_updatescrollbars(box);
    return 1;
}

void box_freepatcherview(object *box, object *outer)
{
    // A view the holder made is freed also once the box has let go of its object (a
    // box being deleted): its canvas is the outer view's contained component, which the
    // outer canvas would otherwise delete under the view.
    t_jboxview *x = holder_of(box);
    if (!x) return;
    auto found = x->views->find(outer);
    if (found == x->views->end()) return;
    // Copied out now, because erasing the entry makes the iterator unusable. The entry and the
    // attachment go before the view itself is freed, so holder_notify can't find a view that is
    // being torn down.
    object *inner = found->second;
    object *holder = nullptr;
    if (zgetfn(inner, S("getholder"))) object_method(inner, S("getholder"), &holder);
    if (holder && zgetfn(holder, S("release"))) object_method(holder, S("release"));
    x->views->erase(found);
    object_detach_byptr(x, outer);
    object_free(inner);
}

long box_displaycontainingview(object *box)
{
    return jboxview_display_containingview(box);
}

// The mouse messages come as every box's do: (view, x, y, modifiers).
long box_mousedown(object *box, object *outer, double x, double y, long modifiers)
{
    t_jboxview *h = holder_of(box);
    if (!h || !jboxview_find_containedview(box, outer)) return 0;
    // Both low modifier bits must be set: 1 or 2 alone is refused, while 3 or 7 passes.
    if ((modifiers & 3) != 3) return 0;
    // An unlocked outer view needs no further leave; a locked one lets the drag start when
    // lockeddragscroll is on.
    if (patcherview_get_locked(outer) && !h->lockeddragscroll) return 0;
    h->lastX = x;
    h->lastY = y;
    h->dragging = 1;
    jmouse_setcursor(outer, box, 7);
    return 1;
}

long box_mousedrag(object *box, object *, double x, double y, long)
{
    t_jboxview *h = holder_of(box);
    if (!h || !h->dragging) return 0;
    atom a[2];
    // Adds the movement since the last message. With offset 10 and lastX 50, a drag to 57 gives
    // 17; the next, to 60, adds 3 and gives 20.
    atom_setfloat(a, h->offset[0] + (x - h->lastX));
    atom_setfloat(a + 1, h->offset[1] + (y - h->lastY));
    // Goes through the attribute, so set_offset stores the pair and sends it to the contained
    // views. The text below then reads the new offset, cut to whole numbers: 12.9 shows as 12.
    object_attr_setvalueof(box, S("offset"), 2, a);
    if (s_clue) {
        char text[128];
        std::snprintf(text, sizeof text, "X Offset %ld, Y Offset %ld", static_cast<long>(h->offset[0]),
                      static_cast<long>(h->offset[1]));
        s_clue(str_tr("Move bpatcher Contents"), text);
    }
    // The reference point must move along with the pointer, or the next message would add the same
    // distance again.
    h->lastX = x;
    h->lastY = y;
    return 1;
}

long box_mouseup(object *box, object *outer, double, double, long)
{
    t_jboxview *h = holder_of(box);
    // A release without a drag of this box is left alone, so the cursor isn't touched.
    if (!h || !h->dragging) return 0;
    jmouse_setcursor(outer, box, 1);
    h->dragging = 0;
    return 1;
}

// Forgets shown and hidden sizes alike, so the next time the view is shown the box is asked for
// its default size again.
void box_clearsizecache(object *box)
{
    if (t_jboxview *x = holder_of(box))
        for (double &s : x->sizes) s = -1;
}

// The holder hears its outer views.
void holder_notify(t_jboxview *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg != S("attr_modified") || !x->views) return;
    // Messages from a sender that isn't one of the outer views in the map are dropped.
    auto found = x->views->find(static_cast<object *>(sender));
    if (found == x->views->end()) return;
    symbol *name = data ? attr_getname(static_cast<object *>(data)) : nullptr;
    object *outer = found->first, *inner = found->second;
    if (name == S("zoomfactor")) {
        object_attr_setfloat(inner, S("zoomfactor"), patcherview_get_zoomfactor(outer));
        // The offset is sent again after the zoom has changed, even though its stored value is the
        // same.
        tell_offset(x);
    } else if (name == S("presentation")) {
        if (object *o = answerer(x->box, S("notify_presentation")))
            object_method(
                o, S("notify_presentation"),
                reinterpret_cast<void *>(static_cast<intptr_t>(patcherview_get_presentation(outer))), inner);
    }
}

}  // namespace

void jboxview_init(void)
{
    // Every box class registers it; most documents hold no box that shows a view.
    static bool deferred = false;
    if (s_class || deferred) return;
    // Set at the first call, so later calls from other box classes don't register the maker again.
    deferred = true;
    class_register_deferred(S("nobox"), S("jboxview"), make_class);
}

// The mouse methods return 0 when the box has no contained view or drag, so a class can have them
// even if a given box shows nothing.
void jboxview_addmethods(ruvclass *c)
{
    if (!c) return;
    class_addmethod(c, M(box_internalnewpatcherview), "internalnewpatcherview", atomtype_cant, 0);
    class_addmethod(c, M(box_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, M(box_displaycontainingview), "displaycontainingview", atomtype_cant, 0);
    class_addmethod(c, M(box_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, M(box_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, M(box_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, M(box_clearsizecache), "clearsizecache", atomtype_cant, 0);
}

void jboxview_setcluewriter(void (*writer)(const char *, const char *))
{
    s_clue = writer;
}

void jboxview_class_addattributes(ruvclass *c)
{
    if (!c || class_method(c, class_held_marker()) == M(class_held)) return;
    // Adds the full set as for an embedded patcher box, with viewvisibility hidden. The marker
    // method that follows makes a repeated call do nothing and tells make_holder to skip the
    // attributes.
    add_attributes(Target{nullptr, c}, false, true);
    class_addmethod(c, M(class_held), class_held_marker()->name, atomtype_cant, 0);
}

// Can be called repeatedly: an existing holder is returned as it is, with its views and settings.
// Null means a null box or a holder that couldn't be made.
t_jboxview *jbox_init_jboxview(object *box)
{
    if (!box) return nullptr;
    if (t_jboxview *x = holder_of(box)) return x;
    return make_holder(box);
}

t_jboxview *jbox_get_jboxview(object *box)
{
    return holder_of(box);
}

// More than a question: a box that answers "candisplayview" with yes gets its holder here, and
// with it its attributes.
long jboxview_can_display_containingview(object *box)
{
    // Asked of every box that has the view messages as it is made.
    static symbol *const candisplayview = gensym("candisplayview");
    if (!box || !ask_long(box, candisplayview)) return 0;
    return jbox_init_jboxview(box) ? 1 : 0;
}

long jboxview_display_containingview(object *box)
{
    if (!jboxview_can_display_containingview(box)) return 0;
    t_jboxview *x = holder_of(box);
    return x && x->viewvisibility ? 1 : 0;
}

// Must run after viewvisibility has its new value, since it takes the direction from that field.
// The current size is filed under the state being left, then the size of the state being entered
// is applied.
void jboxview_viewvisibilitychanged(object *box)
{
    t_jboxview *x = holder_of(box);
    if (!x) return;
    // Each half holds two pairs, index 2k for width and 2k + 1 for height, with k = 0 for patching
    // and 1 for presentation.
    double *shown = x->sizes, *hidden = x->sizes + 4;
    symbol *names[2] = {S("patching_rect"), S("presentation_rect")};
    if (x->viewvisibility) {
        // The default is asked for when none of the four shown sizes is known, so a size the user
        // gave the view earlier isn't overwritten.
        if (shown[0] < 0 && shown[1] < 0 && shown[2] < 0 && shown[3] < 0)
            if (object *o = answerer(box, S("boxview_getdefaultsize")))
                object_method(o, S("boxview_getdefaultsize"), shown, shown + 2);
        for (int k = 0; k < 2; ++k) {
            rect r{};
            if (jbox_get_rect_for_sym(box, names[k], &r) != RUV_ERR_NONE) continue;
            // Recorded before the resize. A box of 100 by 20 with a shown size of 300 by 200
            // stores 100 and 20 here and grows; hiding it later stores the size it has by then and
            // returns to 100 by 20.
            hidden[2 * k] = r.width;
            hidden[2 * k + 1] = r.height;
            if (shown[2 * k] >= 0 && shown[2 * k + 1] >= 0)
                set_size(box, names[k], shown[2 * k], shown[2 * k + 1]);
        }
    } else {
        B(box)->growboth = x->savedGrowboth;
        B(box)->drawinlast = x->savedDrawinlast;
        for (int k = 0; k < 2; ++k) {
            rect r{};
            if (jbox_get_rect_for_sym(box, names[k], &r) != RUV_ERR_NONE) continue;
            shown[2 * k] = r.width;
            shown[2 * k + 1] = r.height;
            if (hidden[2 * k] >= 0 && hidden[2 * k + 1] >= 0)
                set_size(box, names[k], hidden[2 * k], hidden[2 * k + 1]);
            else
                set_size(box, names[k], r.width, 0);
        }
    }
    jboxview_enable_containedviewattrs(box, x->viewvisibility);
}

void jboxview_enable_containedviewattrs(object *box, long flag)
{
    // Starts at 1 to leave out viewvisibility: if it were disabled along with the rest, the view
    // could not be turned on again through it. The flag is inverted because the call takes
    // "disabled".
    for (int i = 1; i < 8; ++i)
        if (object_attr_get(box, S(kOrder[i]))) object_attr_setdisabled(box, S(kOrder[i]), flag ? 0 : 1);
}

void jboxview_dictionary_appendattributes(object *box, dictionary *d)
{
    // Without a holder the dictionary is left untouched, so entries from the saved form remain in
    // it.
    if (!box || !d || !holder_of(box)) return;
    // Entries kept from the box's saved form give way, so that the eight stand together
    // in their order.
    for (const char *name : kOrder)
        if (dictionary_hasentry(d, S(name))) dictionary_deleteentry(d, S(name));
    for (const char *name : kOrder) {
        if (!object_attr_get(box, S(name))) continue;
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(box, S(name), &ac, &av) == RUV_ERR_NONE && ac > 0) {
            // The offset is written as a list of two, the other attributes as a single value.
            if (ac > 1)
                dictionary_appendatoms(d, S(name), ac, av);
            else
                dictionary_appendatom(d, S(name), av);
        }
        // The getter allocated the atoms because av began as null, so they are freed here for each
        // attribute, whether or not they were written.
        if (av) sysmem_freeptr(av);
    }
}

void jboxview_cachejboxviewattributes(object *box, dictionary *d)
{
    // Values are held back just for a box without a holder; one that has its holder already has
    // the attributes to take them.
    if (!box || !d || holder_of(box)) return;
    dictionary *cache = nullptr;
    for (const char *name : kOrder) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, S(name), &ac, &av) != RUV_ERR_NONE || ac < 1) continue;
        // Made at the first entry found, so a box saved without any of the eight stores no cache.
        if (!cache) cache = dictionary_new();
        if (cache) dictionary_appendatoms(cache, S(name), ac, av);
    }
    if (cache) object_obex_store(box, S("cached_jboxview_attributes"), reinterpret_cast<object *>(cache));
}

void jboxview_restorejboxviewattributes(object *box)
{
    object *cached = nullptr;
    if (!box || object_obex_lookup(box, S("cached_jboxview_attributes"), &cached) != RUV_ERR_NONE || !cached)
        return;
    // Taken out of the store first, so a second call finds nothing and this function alone frees
    // the dictionary at its end, even if no holder could be made.
    object_obex_chuck(box, S("cached_jboxview_attributes"));
    auto *cache = reinterpret_cast<dictionary *>(cached);
    if (jbox_init_jboxview(box)) {
        for (const char *name : kOrder) {
            long ac = 0;
            atom *av = nullptr;
            if (!object_attr_get(box, S(name))) continue;
            if (dictionary_getatoms(cache, S(name), &ac, &av) == RUV_ERR_NONE && ac > 0)
                object_attr_setvalueof(box, S(name), ac, av);
        }
        // Needed because set_char updates the enabling just when visibility changes. A box that
        // starts hidden and was saved hidden sees no change, and its other attributes would stay
        // enabled.
        if (t_jboxview *x = holder_of(box)) jboxview_enable_containedviewattrs(box, x->viewvisibility);
    }
    object_free(cache);
}

void jboxview_notifybgcolor(object *box)
{
    t_jboxview *x = holder_of(box);
    object *o = box ? jbox_get_object(box) : nullptr;
    // While the view is hidden nothing is redrawn and bgcolor keeps its present enabled state.
    if (!x || !o || !jboxview_display_containingview(box)) return;
    // The box's object is either the patcher itself or something that is asked for its patcher.
    object *p =
        jpatcher_is_patcher(o) ? o : static_cast<object *>(object_method(o, S("subpatcher"), 0L, nullptr));
    if (p && jpatcher_is_patcher(p)) jpatcher_patchernotify(reinterpret_cast<jpatcher *>(p), S("redraw"));
    // The box's own color can be edited in mode 2 alone, the mode that overrides the patcher's
    // color.
    if (object_attr_get(box, S("bgcolor")))
        object_attr_setdisabled(box, S("bgcolor"), x->bgmode == 2 ? 0 : 1);
}

void jboxview_updatescrollbars(object *box)
{
    t_jboxview *x = holder_of(box);
    if (!x) return;
    for (auto &[outer, inner] : *x->views) {
        object_attr_setlong(inner, S("enablehscroll"), x->enablehscroll);
        object_attr_setlong(inner, S("enablevscroll"), x->enablevscroll);
    }
}

object *jboxview_find_containedview(object *box, object *outer)
{
    t_jboxview *x = holder_of(box);
    if (!x) return nullptr;
    auto found = x->views->find(outer);
    return found == x->views->end() ? nullptr : found->second;
}

long jboxview_hittest(object *box, object *outer, long *part, object **hitbox, long *extra, double x,
                      double y)
{
    // Cleared first, so the early return below leaves defined results. Any of the three pointers
    // may be null.
    if (part) *part = 0;
    if (hitbox) *hitbox = nullptr;
    if (extra) *extra = 0;
    t_jboxview *h = holder_of(box);
    object *inner = jboxview_find_containedview(box, outer);
    object *p = contained_patcher(inner);
    if (!h || !p) return 0;
    // Turns a point in the box into one in the contents: with an offset of 30, a click at 50 lands
    // on 20.
    x -= h->offset[0];
    y -= h->offset[1];
    long code = 0, ex = 0;
    object *found = nullptr;
    const long hit = jpatcher_hittest(reinterpret_cast<jpatcher *>(p), inner, &code, &found, &ex, x, y);
    // A hit on a box with a holder of its own is passed down, and the inner answer replaces this
    // level's. The point is made relative to that box: 120 with the box at 100 becomes 20.
    if (found && holder_of(found)) {
        rect r{};
        jbox_get_rect_for_view(found, inner, &r);
        return jboxview_hittest(found, inner, part, hitbox, extra, x - r.x, y - r.y);
    }
    if (part) *part = code;
    if (hitbox) *hitbox = found;
    if (extra) *extra = ex;
    return hit;
}
