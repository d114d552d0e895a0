// Drags dropped onto a box: which drags a box takes (attributes and messages it or its
// object understands, colours for its colour attributes, or whatever its object says),
// the highlight while a drag hovers, and the drop actions, each an undoable edit: a
// connected attribute or message box above the box, a message with the dropped name,
// a prototype, a colour.
//
// Dropped names reach the box's object as one symbol each: they are never evaluated
// as message text, so a name holding spaces, semicolons or "$" stays one word.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Symbols are interned, so equal text gives the same pointer. That lets accepts_color compare a
// style with S("rgba") by address alone.
symbol *S(const char *t)
{
    return gensym(t);
}

// The cast drops the handler's signature, so the compiler can't check it any more. Each handler's
// parameters must match by hand what is passed with its message.
template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// The view of each drop in progress (a box takes part in one drop at a time).
std::unordered_map<jbox *, object *> &dropviews()
{
    // Allocated once and never deleted, so no destructor runs at exit and the map stays usable
    // until the process ends.
    static auto *views = new std::unordered_map<jbox *, object *>();
    return *views;
}

object *O(jbox *b)
{
    return reinterpret_cast<object *>(b);
}

bool live(jbox *b)
{
    // The null test must come first, because the two checks after it are given the pointer.
    // Handlers call this on entry and again after steps that can run other code.
    return b && !object_isnogood(b) && jbox_valid(b);
}

// The view's own lock state decides when there is a usable view. Otherwise the patcher's "locked"
// attribute does, and a box without a patcher counts as unlocked.
bool view_locked(jbox *b, object *view)
{
    if (view && !object_isnogood(view)) return patcherview_get_locked(view) != 0;
    return b->patcher && object_attr_getlong(b->patcher, S("locked")) != 0;
}

jpatchercontroller *controller_of(jbox *b)
{
    object *p = b->patcher ? reinterpret_cast<object *>(b->patcher) : nullptr;
    return p ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
}

const char *connect_description()
{
    return str_tr("Connect a message box to this object");
}

// The symbols are copied out and the array is freed here, so callers own nothing but the vector.
// Empty names are dropped, so the result can be shorter than the drag's count, or empty.
std::vector<symbol *> dragged_names(jdrag *d)
{
    long n = 0;
    atom *names = nullptr;
    jdrag_attribute_getnames(d, &n, &names);
    std::vector<symbol *> out;
    for (long i = 0; i < n; ++i)
        if (symbol *s = atom_getsym(names + i); s && *s->name) out.push_back(s);
    if (names) sysmem_freeptr(names);
    return out;
}

// The first name that is not an attribute of the object, or null when all are.
symbol *first_missing(object *o, const std::vector<symbol *> &names)
{
    // A null object lacks every name, so the first one comes back. An empty list gives null, which
    // reads as "all are attributes"; accepts_names therefore rejects an empty list beforehand.
    for (symbol *s : names)
        if (!o || !object_attr_get(o, s)) return s;
    return nullptr;
}

// Attributes are tried first, on the target and then on the box itself; only when both lack a name
// is the target asked whether it understands one as a message. At most one action is added, and
// the return value says whether one was.
long accepts_names(jbox *b, jdrag *d, object *target)
{
    const std::vector<symbol *> names = dragged_names(d);
    if (names.empty()) return 0;
    symbol *missing = first_missing(target, names);
    if (!missing) {
        jdrag_add(d, O(b), S("drag_attr_connectmessage"), connect_description(), target);
        return 1;
    }
    // When the target is the box itself, the search above has already given the answer.
    if (target != O(b)) {
        symbol *boxmissing = first_missing(O(b), names);
        if (!boxmissing) {
            jdrag_add(d, O(b), S("drag_attr_connectmessage"), connect_description(), target);
            return 1;
        }
        missing = boxmissing;
    }
    if (target && zgetfn(target, missing)) {
        jdrag_add(d, O(b), S("drag_connectmessage"), connect_description(), target);
        return 1;
    }
    return 0;
}

symbol *attr_attr_sym(object *o, symbol *name, const char *which)
{
    long n = 0;
    atom *v = nullptr;
    symbol *out = nullptr;
    if (object_attr_attr_getvalueof(o, name, S(which), &n, &v) == RUV_ERR_NONE && v && n > 0)
        out = atom_getsym(v);
    // Only the atom array is freed. The symbol taken from it is interned and outlives it.
    if (v) sysmem_freeptr(v);
    return out && *out->name ? out : nullptr;
}

// Offers one "Set ..." action for each visible rgba attribute of the box. If the dragged object's
// label names one of the box's attributes, that name is moved to the front and the menu is not
// forced.
long accepts_color(jbox *b, jdrag *d)
{
    object *dragged = jdrag_getobject(d, 0);
    symbol *label = dragged ? object_attr_getsym(dragged, S("label")) : nullptr;
    long n = 0;
    symbol **all = nullptr;
    if (object_attr_getnames(O(b), &n, &all) != RUV_ERR_NONE || !all) return 0;
    std::vector<symbol *> names(all, all + n);
    sysmem_freeptr(all);
    auto preferred = label && *label->name ? std::find(names.begin(), names.end(), label) : names.end();
    if (preferred == names.end()) {
        // Without a colour attribute to prefer, the user picks one from the menu.
        object_attr_setchar(d, S("forcemenu"), 1);
    } else {
        // Erasing invalidates the iterator, so the insert uses label, which is the same symbol.
        // With names a, b, c and label c the order becomes c, a, b.
        names.erase(preferred);
        names.insert(names.begin(), label);
    }
    long added = 0;
    for (symbol *name : names) {
        if (attr_attr_sym(O(b), name, "style") != S("rgba")) continue;
        if (object_attr_attr_getlong(O(b), name, S("invisible")) ||
            object_attr_attr_get(O(b), name, S("alias")))
            continue;
        symbol *shown = attr_attr_sym(O(b), name, "label");
        char description[2048];
        std::snprintf(description, sizeof description, str_tr("Set %s"), (shown ? shown : name)->name);
        // The attribute's symbol goes along with the action; drag_applycolor takes it as its last
        // parameter.
        jdrag_add(d, O(b), S("drag_applycolor"), description, name);
        ++added;
    }
    return added > 0 ? 1 : 0;
}

// The dragged name (a file name, perhaps with its folder and suffix) as the name of a
// prototype.
std::string prototype_name(jdrag *d, long index)
{
    std::string name = jdrag_getitemstring(d, index, 0, 0);
    // The folder goes first, so a dot in a folder name can't be mistaken for the suffix:
    // "v1.2/plain" gives "plain", and "sets/big.red.json" gives "big.red". A dot in first place is
    // kept, so ".plain" stays whole.
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

long accepts_prototype(jbox *b, jdrag *d, object *target)
{
    auto getnamed = patcher_hooks().prototype_getnamed;
    const std::string name = prototype_name(d, 0);
    // The hook may be unset and the target null, so both are tested before the call. The prototype
    // must exist for the class of the drag target.
    if (!getnamed || !target || name.empty() || !getnamed(object_classname(target), S(name.c_str()))) return 0;
    char description[2048];
    std::snprintf(description, sizeof description, str_tr("Apply the %s prototype to this object"), name.c_str());
    jdrag_add(d, O(b), S("drag_applyprototype"), description, nullptr);
    return 1;
}

long ask_target(object *target, jdrag *d, object *view, bool locked)
{
    symbol *question = S(locked ? "acceptsdrag_locked" : "acceptsdrag_unlocked");
    if (!target || !zgetfn(target, question)) return 0;
    // The reply comes back pointer-wide; anything but zero counts as yes.
    return reinterpret_cast<intptr_t>(object_method(target, question, d, view)) ? 1 : 0;
}

// A locked box offers none of the built-in edits, only what its target answers. Unlocked, the
// first matching role decides: an attribute, message, prototype or colour drag that is turned down
// returns 0 without the target being asked.
long box_acceptsdrag(jbox *b, jdrag *d, object *view)
{
    if (!live(b) || !d) return 0;
    const bool locked = view_locked(b, view);
    object *target = jbox_get_dragtarget(O(b), locked ? 1 : 0);
    if (locked) return ask_target(target, d, view, true);
    if (jdrag_matchdragrole(d, S("attribute"), 0) || jdrag_matchdragrole(d, S("message"), 0))
        return accepts_names(b, d, target);
    if (jdrag_matchdragrole(d, S("prototype"), 0)) return accepts_prototype(b, d, target);
    if (jdrag_matchdragrole(d, S("color"), 0)) return accepts_color(b, d);
    return ask_target(target, d, view, false);
}

void box_dragenter(jbox *b, jdrag *, object *)
{
    if (!live(b)) return;
    b->draghilite = 1;
    jbox_redraw(b);
}

void box_dragexit(jbox *b, jdrag *, object *)
{
    if (!live(b)) return;
    b->draghilite = 0;
    jbox_redraw(b);
}

void box_dragmove(jbox *, jdrag *, object *) {}

void box_dragdrop(jbox *b, jdrag *d, object *view, void *, long x, long y)
{
    if (!live(b) || !d) return;
    // Stored before the drop is processed, so that actions run by it can find the view through
    // jbox_get_dropview. The entry is removed afterwards using the pointer only as a key, which
    // works even if the box is gone.
    dropviews()[b] = view;
    jdrag_process_drop(d, O(b), view, S("dropaction"), static_cast<double>(x), static_cast<double>(y));
    // An action may have replaced the box: only a box that still exists is touched.
    dropviews().erase(b);
    if (!live(b)) return;
    b->draghilite = 0;
    jbox_redraw(b);
}

// A box made by `make` next to this box, connected from its outlet 0 to inlet 0, as one
// undoable edit.
template <typename Make>
void insert_connected(jbox *b, jdrag *d, object *view, Make make)
{
    jpatchercontroller *c = controller_of(b);
    if (!c) return;
    // Every path from here must reach the matching end call, so a failed make() skips the
    // connection but doesn't return early.
    jpatchercontroller_begintransaction(c, str_tr("insertobject"));
    jdrag_setboxlocation(d, O(b));
    object *made = make();
    // Making the new box runs other code, so this box is checked again before it is connected.
    if (made && live(b)) {
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_connectobjects(c, made, 0, O(b), 0, nullptr);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    jpatchercontroller_endtransaction(c);
}

// Returns null when the patcher is missing or has no such handler; insert_connected then makes no
// connection. The index is cast because it travels as a pointer-sized argument.
object *ask_patcher(jbox *b, const char *handler, jdrag *d, long index, object *view)
{
    object *p = reinterpret_cast<object *>(b->patcher);
    if (!p || !zgetfn(p, S(handler))) return nullptr;
    return static_cast<object *>(
        object_method(p, S(handler), d, reinterpret_cast<void *>(index), view, nullptr));
}

void drag_attr_connectmessage(jbox *b, jdrag *d, long index, object *view, void *)
{
    if (!live(b) || !d) return;
    // Capturing by reference is fine here, since insert_connected calls the lambda before it
    // returns.
    insert_connected(b, d, view, [&] { return ask_patcher(b, "drag_attr_attrui", d, index, view); });
}

void drag_connectmessage(jbox *b, jdrag *d, long index, object *view, void *)
{
    if (!live(b) || !d) return;
    insert_connected(b, d, view, [&] { return ask_patcher(b, "drag_message", d, index, view); });
}

void connect_message_of(jbox *b, jdrag *d, long index, object *view, symbol *message, long argc, atom *argv)
{
    if (!live(b) || !d || !message) return;
    insert_connected(b, d, view, [&] { return jdrag_createmessage(d, view, message, argc, argv, index); });
}

void drag_generic_connectmessage(jbox *b, jdrag *d, long index, object *view, symbol *message)
{
    connect_message_of(b, d, index, view, message, 0, nullptr);
}

// Item i's name as one symbol atom.
atom item_atom(jdrag *d, long i)
{
    atom a;
    atom_setsym(&a, S(jdrag_getitemstring(d, i, 0, 0)));
    return a;
}

// Each dragged item gets its own message box and its own transaction, with the item's name as the
// single argument. Three items make three separate edits.
void drag_jbox_connect(jbox *b, jdrag *d, long, object *view, symbol *message)
{
    if (!d) return;
    for (long i = 0, n = jdrag_itemcount(d); i < n && live(b); ++i) {
        atom a = item_atom(d, i);
        connect_message_of(b, d, i, view, message, 1, &a);
    }
}

void send_items(object *receiver, jdrag *d, symbol *message)
{
    if (!receiver || !d || !message) return;
    // A message can delete its receiver, so it is checked before each item.
    for (long i = 0, n = jdrag_itemcount(d); i < n && !object_isnogood(receiver); ++i) {
        atom a = item_atom(d, i);
        typedmess(receiver, message, 1, &a);
    }
}

void drag_jbox_message(jbox *b, jdrag *d, long, object *, symbol *message)
{
    if (live(b)) send_items(O(b), d, message);
}

// Differs from drag_jbox_message only in the receiver: the object held by the box rather than the
// box itself.
void drag_newobj_message(jbox *b, jdrag *d, long, object *, symbol *message)
{
    if (live(b)) send_items(jbox_getobject(b), d, message);
}

void drag_applyprototype(jbox *b, jdrag *d, long index, object *view, void *)
{
    jpatchercontroller *c = live(b) ? controller_of(b) : nullptr;
    if (!c || !d) return;
    const std::string name = prototype_name(d, index);
    // The view is set just for the edit and cleared straight after, so it doesn't carry over to
    // later edits on the same controller.
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_applyboxprototype(c, O(b), S(name.c_str()), 0);
    jpatchercontroller_setpatcherview(c, nullptr);
}

void drag_applycolor(jbox *b, jdrag *d, long, object *view, symbol *attribute)
{
    jpatchercontroller *c = live(b) ? controller_of(b) : nullptr;
    object *dragged = d ? jdrag_getobject(d, 0) : nullptr;
    if (!c || !dragged || !attribute) return;
    long n = 0;
    atom *color = nullptr;
    // Three values are enough, so a colour without alpha is accepted. All n values are passed on.
    if (object_attr_getvalueof(dragged, S("color"), &n, &color) == RUV_ERR_NONE && color && n >= 3) {
        atom target;
        // The target is the box, not its object, because accepts_color picked the attribute from
        // the box.
        atom_setobj(&target, O(b));
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_setattr(c, 1, &target, attribute, 0, n, color);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    // Outside the test above, so an array with too few values is freed too.
    if (color) sysmem_freeptr(color);
}

}  // namespace

// Null when no drop is in progress on this box, or when the drop came without a view.
object *jbox_get_dropview(jbox *b)
{
    auto it = dropviews().find(b);
    return it == dropviews().end() ? nullptr : it->second;
}

// The "drag_" names must stay the same as the symbols given to jdrag_add, or a chosen action finds
// no method.
void jbox_add_drag_methods(ruvclass *c)
{
    class_addmethod(c, M(box_acceptsdrag), "acceptsdrag", atomtype_cant, 0);
    class_addmethod(c, M(box_dragenter), "dragenter", atomtype_cant, 0);
    class_addmethod(c, M(box_dragexit), "dragexit", atomtype_cant, 0);
    class_addmethod(c, M(box_dragmove), "dragmove", atomtype_cant, 0);
    class_addmethod(c, M(box_dragdrop), "dragdrop", atomtype_cant, 0);
    class_addmethod(c, M(drag_attr_connectmessage), "drag_attr_connectmessage", atomtype_cant, 0);
    class_addmethod(c, M(drag_connectmessage), "drag_connectmessage", atomtype_cant, 0);
    class_addmethod(c, M(drag_generic_connectmessage), "drag_generic_connectmessage", atomtype_cant, 0);
    class_addmethod(c, M(drag_jbox_connect), "drag_jbox_connect", atomtype_cant, 0);
    class_addmethod(c, M(drag_jbox_message), "drag_jbox_message", atomtype_cant, 0);
    class_addmethod(c, M(drag_newobj_message), "drag_newobj_message", atomtype_cant, 0);
    class_addmethod(c, M(drag_applyprototype), "drag_applyprototype", atomtype_cant, 0);
    class_addmethod(c, M(drag_applycolor), "drag_applycolor", atomtype_cant, 0);
}
