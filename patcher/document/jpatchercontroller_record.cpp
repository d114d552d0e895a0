// What the controller's edits share: invocations of the controller's own messages,
// recorded into the open command; boxes and cords named by moniker; the view's
// selection; and the recorders of rectangles, stacking order, attributes and cord
// shapes that undo lists are made of.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace jpc {

// Gives the controller's edits their common ground for recording. Objects are turned into atoms
// that outlast them, a message and its arguments become an invocation on the controller, and the
// invocation goes into the do or undo list of the open command, c->current. The save functions
// read the present state and record the message that would set it again, so they are called before
// a change for undo and after it for redo. The match and key functions tell whether two
// invocations set the same thing on the same target, whatever the values.
symbol *S(const char *t)
{
    return gensym(t);
}

// False for a null controller. Edits ask this before recording, since a replayed command already
// holds its steps.
bool replaying(jpatchercontroller *c)
{
    return c && undomanager_inside_undo_or_redo(c->manager);
}

bool loading_log(jpatchercontroller *c)
{
    return c && undomanager_inside_loadfromlogfile(c->manager);
}

// Takes over the objects inside args: if no invocation can be made they are freed here, so a
// caller must not free or reuse them after the call. The vector is copied because invocation_new
// wants writable atoms.
invocation *make(jpatchercontroller *c, symbol *message, const std::vector<atom> &args)
{
    std::vector<atom> copy(args);
    invocation *inv = invocation_new(reinterpret_cast<object *>(c), message, static_cast<long>(copy.size()),
                                     copy.empty() ? nullptr : copy.data());
    if (!inv) free_atoms(copy);
    return inv;
}

// Takes over inv as well. With no open command it is freed, so callers may record without checking
// first. A list other than UNDOABLE_LIST_DO means the undo list.
void add(jpatchercontroller *c, long list, invocation *inv, invocation_match_fn match, invocation_key_fn key)
{
    if (!inv) return;
    if (!c || !c->current) {
        object_free(inv);
        return;
    }
    if (list == UNDOABLE_LIST_DO)
        undoable_command_add_do_invocation(c->current, inv, match, key);
    else
        undoable_command_add_undo_invocation(c->current, inv, match, key);
}

void add_do(jpatchercontroller *c, symbol *message, const std::vector<atom> &args, invocation_match_fn match,
            invocation_key_fn key)
{
    add(c, UNDOABLE_LIST_DO, make(c, message, args), match, key);
}

void add_undo(jpatchercontroller *c, symbol *message, const std::vector<atom> &args,
              invocation_match_fn match, invocation_key_fn key)
{
    add(c, UNDOABLE_LIST_UNDO, make(c, message, args), match, key);
}

bool moniker_atom(jpatcher *p, object *o, atom *out)
{
    // A box is named by its id, which outlives it as a moniker would and costs far
    // less to keep; cords, patchers and the objects inside boxes get monikers.
    if (o && jbox_valid(o)) {
        symbol *id = jbox_get_id(o);
        // A box without an id cannot be found again later, so it is refused and callers leave it
        // out.
        if (!id || id == jp_syms().empty) return false;
        atom_setsym(out, id);
        return true;
    }
    dictionary *m = o ? jpatcher_monikerforobject(p, o) : nullptr;
    if (!m) return false;
    // The dictionary in this atom is new and belongs to whoever takes the atom, unlike a box id,
    // which needs no freeing.
    atom_setobj(out, m);
    return true;
}

namespace {

object *line_from_atom(jpatcher *p, atom *a)
{
    if (a->type != atomtype_obj || !a->value.v_obj || object_isnogood(a->value.v_obj)) return nullptr;
    object *o = jpatcher_objectformoniker(p, static_cast<object *>(a->value.v_obj));
    // A moniker may resolve to something other than a cord or to a cord elsewhere; it counts only
    // if its first box lies in p.
    return o && jpatchline_valid(o) && jpatchline_get_box1(o) &&
                   jbox_get_patcher(jpatchline_get_box1(o)) == reinterpret_cast<object *>(p)
               ? o
               : nullptr;
}

}  // namespace

namespace {

// What the atoms name, each once, in the order first named: a set tells what was taken
// already, so that the thousands of boxes of a large selection do not each look
// through all those before them.
template <typename Resolve>
std::vector<object *> resolve_each_once(long argc, atom *argv, Resolve resolve)
{
    std::vector<object *> out;
    PointerSet seen;
    for (long i = 0; i < argc && argv; ++i) {
        object *o = resolve(argv + i);
        // Atoms that resolve to nothing are dropped, as are repeats: A, B, A gives A, B. The
        // result can thus be shorter than argc, and a null argv gives an empty one.
        if (!o || seen.contains(o)) continue;
        // Without room for the set, the list itself tells.
        if (!seen.insert(o) && std::find(out.begin(), out.end(), o) != out.end()) continue;
        out.push_back(o);
    }
    return out;
}

}  // namespace

std::vector<object *> resolve_boxes(jpatcher *p, long argc, atom *argv)
{
    return resolve_each_once(argc, argv, [p](atom *a) { return jpatcher_boxfromatom(p, a); });
}

std::vector<object *> resolve_lines(jpatcher *p, long argc, atom *argv)
{
    return resolve_each_once(argc, argv, [p](atom *a) { return line_from_atom(p, a); });
}

// These atoms point at the live objects without owning them, so they must not be given to
// free_atoms.
std::vector<atom> object_atoms(const std::vector<object *> &items)
{
    std::vector<atom> out(items.size());
    for (size_t i = 0; i < items.size(); ++i) atom_setobj(&out[i], items[i]);
    return out;
}

// Objects that cannot be named are left out, so positions in the result need not match those in
// items. Dictionaries in it belong to the caller until an invocation takes them.
std::vector<atom> monikers(jpatcher *p, const std::vector<object *> &items)
{
    std::vector<atom> out;
    out.reserve(items.size());
    for (object *o : items) {
        atom a;
        if (moniker_atom(p, o, &a)) out.push_back(a);
    }
    return out;
}

// Meant for atoms that own their objects, such as entries and monikers; on atoms from object_atoms
// it would free the patcher's own boxes.
void free_atoms(std::vector<atom> &atoms)
{
    for (atom &a : atoms)
        if (a.type == atomtype_obj && a.value.v_obj && !object_isnogood(a.value.v_obj))
            object_free(static_cast<object *>(a.value.v_obj));
    atoms.clear();
}

// Null when there is no view or the stored one has become invalid, so callers test the result
// instead of c->view.
object *view(jpatchercontroller *c)
{
    return c && c->view && !object_isnogood(c->view) ? c->view : nullptr;
}

// Tells which rectangle an edit in this view concerns; a null view or one without the attribute
// means the patching rectangle.
symbol *rect_name_for_view(object *v)
{
    if (v && !object_isnogood(v) && object_attr_get(v, S("presentation")) &&
        object_attr_getlong(v, S("presentation")))
        return jp_syms().presentation_rect;
    return jp_syms().patching_rect;
}

bool view_locked(object *v)
{
    return v && object_attr_get(v, S("locked")) && object_attr_getlong(v, S("locked"));
}

void add_to_selection(jpatchercontroller *c, symbol *attrname, const std::vector<object *> &items)
{
    object *v = view(c);
    object *attribute = v && !items.empty() ? object_attr_get(v, attrname) : nullptr;
    if (!attribute) return;
    if (auto add = patcher_hooks().view_addtoselection) {
        std::vector<atom> given(items.size());
        for (size_t i = 0; i < items.size(); ++i) atom_setobj(&given[i], items[i]);
        // The view adds them without the whole selection read and written back; its
        // clients hear the attribute set all the same.
        if (add(v, attrname, static_cast<long>(given.size()), given.data())) {
            attr_setflags(attribute, attr_getflags(attribute) | ATTR_FLAG_CHANGED);
            object_notify(v, S("attr_modified"), attribute);
            return;
        }
    }
    // Reached when there is no hook or the hook declines. The attribute is read as a whole,
    // extended and set again; the array read is a copy that is freed here.
    long ac = 0;
    atom *av = nullptr;
    std::vector<atom> all;
    if (object_attr_getvalueof(v, attrname, &ac, &av) == RUV_ERR_NONE && av) {
        all.assign(av, av + ac);
        sysmem_freeptr(av);
    }
    for (object *o : items) {
        // Compared by pointer, so an object that is selected already is not listed twice: A, B
        // with B, C added gives A, B, C.
        const bool there =
            std::any_of(all.begin(), all.end(), [o](const atom &a) { return a.value.v_obj == o; });
        if (there) continue;
        atom a;
        atom_setobj(&a, o);
        all.push_back(a);
    }
    object_attr_setvalueof(v, attrname, static_cast<long>(all.size()), all.data());
}

void select_target(jpatchercontroller *c, object *target)
{
    // Nothing is selected while a log is being loaded or when there is no view to show it.
    if (!target || loading_log(c) || !view(c)) return;
    if (jpatchline_valid(target)) {
        add_to_selection(c, S("selectedlines"), {target});
        return;
    }
    // The target may be the object inside a box; what gets selected then is the box around it.
    object *box = jbox_valid(target) ? target : jpatcher_getjboxfromobj(nullptr, target);
    if (box) add_to_selection(c, S("selectedboxes"), {box});
}

rect box_rect(object *box, symbol *which)
{
    rect r{};
    jbox_get_rect_for_sym(box, which, &r);
    return r;
}

// Lays out name, flags, box, x, y, width, height. The box must stay at index 2 and the name at
// index 0, where the match and key functions look for them.
std::vector<atom> setboxrect_args(symbol *which, long flags, const atom &item, const rect &r)
{
    std::vector<atom> a(7);
    atom_setsym(&a[0], which);
    atom_setlong(&a[1], flags);
    a[2] = item;
    atom_setfloat(&a[3], r.x);
    atom_setfloat(&a[4], r.y);
    atom_setfloat(&a[5], r.width);
    atom_setfloat(&a[6], r.height);
    return a;
}

// Makes one invocation per box, so that a repeated save of the same box and rectangle can be
// matched on its own.
void saveboxrects(jpatchercontroller *c, long list, symbol *which, const std::vector<object *> &boxes)
{
    for (object *b : boxes) {
        atom m;
        if (!moniker_atom(c->patcher, b, &m)) continue;
        add(c, list, make(c, S("setboxrect"), setboxrect_args(which, 1, m, box_rect(b, which))),
            jpatchercontroller_match_setboxrect_invocation, jpatchercontroller_key_setboxrect_invocation);
    }
}

// Records the order as pairs of a box and the one just in front of it, in a single message. With A
// in front of B the pairs are B, A and then A with the empty symbol, which marks the frontmost.
void savezorders(jpatchercontroller *c, long list, const std::vector<object *> &boxes)
{
    std::vector<atom> pairs;
    for (object *b : boxes) {
        symbol *id = jbox_get_id(b);
        if (!id) continue;
        object *next = jbox_get_nextobject(b);  // the box drawn just in front
        atom a[2];
        atom_setsym(a, id);
        atom_setsym(a + 1, next ? jbox_get_id(next) : jp_syms().empty);
        pairs.push_back(a[0]);
        pairs.push_back(a[1]);
    }
    if (!pairs.empty()) add(c, list, make(c, S("setzorder"), pairs));
}

// Records one "setattr" per target, with the value it has now. Targets that lack the attribute,
// cannot be read or cannot be named are skipped, and the result is still 0.
long saveattr(jpatchercontroller *c, long list, const std::vector<object *> &targets, symbol *attrname)
{
    if (!c || !c->current || targets.empty() || !attrname) return -1;
    for (object *t : targets) {
        if (!object_attr_get(t, attrname)) continue;
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(t, attrname, &ac, &av) != RUV_ERR_NONE) continue;
        atom m;
        if (!moniker_atom(c->patcher, t, &m)) {
            if (av) sysmem_freeptr(av);
            continue;
        }
        // The layout is name, inherited state, value count, values, target. A four-number value
        // gives 3 + 4 + 1 = 8 atoms; the count at index 2 lets the match and key functions find
        // where the targets begin.
        std::vector<atom> args(3);
        atom_setsym(&args[0], attrname);
        // For an attribute that is not a style attribute, -1 stands where the inherited state
        // would be.
        atom_setlong(&args[1],
                     object_attr_isstyleattr(t, attrname) ? object_attr_getinherited(t, attrname) : -1);
        atom_setlong(&args[2], ac);
        if (av) args.insert(args.end(), av, av + ac);
        args.push_back(m);
        if (av) sysmem_freeptr(av);
        add(c, list, make(c, S("setattr"), args), jpatchercontroller_match_setattr_invocation,
            jpatchercontroller_key_setattr_invocation);
    }
    return 0;
}

void savemidpoints(jpatchercontroller *c, long list, const std::vector<object *> &lines)
{
    saveattr(c, list, lines, S("midpoints"));
}

void saveselections(jpatchercontroller *c)
{
    // Cleared first, so that without a view the saved lists are empty and not left from an earlier
    // edit.
    freesavedselections(c);
    object *v = view(c);
    if (!v) return;
    for (auto [name, into] :
         {std::pair{"selectedboxes", c->savedBoxes}, std::pair{"selectedlines", c->savedLines}}) {
        if (!object_attr_get(v, S(name))) continue;
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(v, S(name), &ac, &av) == RUV_ERR_NONE && av) {
            into->assign(av, av + ac);
            sysmem_freeptr(av);
        }
    }
}

void freesavedselections(jpatchercontroller *c)
{
    if (!c) return;
    c->savedBoxes->clear();
    c->savedLines->clear();
}

long send(jpatchercontroller *c, const char *message, std::vector<atom> &args)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(
        typedmess(c, S(message), static_cast<long>(args.size()), args.empty() ? nullptr : args.data())));
}

}  // namespace jpc

using namespace jpc;

// ---- match and key functions ----

namespace {

jpatcher *patcher_of(invocation *inv)
{
    auto *c = reinterpret_cast<jpatchercontroller *>(invocation_gettarget(inv));
    return c ? c->patcher : nullptr;
}

// The identity of a box atom: its id when it is a moniker or an id, else the pointer.
void *identity(const atom &a)
{
    // An id symbol and a moniker dictionary holding that id give the same pointer, so both ways of
    // naming a box lead to one key.
    if (a.type == atomtype_sym) return a.value.v_sym;
    if (a.type != atomtype_obj || !a.value.v_obj) return nullptr;
    auto *o = static_cast<object *>(a.value.v_obj);
    if (object_isnogood(o) || object_classname(o) != jp_syms().dictionary) return o;
    symbol *id = nullptr;
    auto *d = reinterpret_cast<dictionary *>(o);
    if (dictionary_getsym(d, jp_syms().id, &id) == RUV_ERR_NONE && id) return id;
    // A moniker without an id is told apart by its ends: both box names, outlet and inlet are
    // mixed into one number. Two cords may share it; the match functions do the full comparison.
    symbol *b1 = nullptr, *b2 = nullptr;
    atom_long on = 0, in = 0;
    dictionary_getsym(d, S("box1"), &b1);
    dictionary_getsym(d, S("box2"), &b2);
    dictionary_getlong(d, S("outletnum"), &on);
    dictionary_getlong(d, S("inletnum"), &in);
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(b1) * 31 ^
                                    reinterpret_cast<uintptr_t>(b2) * 17 ^ static_cast<uintptr_t>(on) << 8 ^
                                    static_cast<uintptr_t>(in));
}

// Depends on the order of its arguments, so combining a name with two targets differs from
// combining it with the same two swapped. A result of 0 becomes 1, because the key functions
// return null for an invocation without a usable key.
void *combine(void *a, void *b)
{
    const uintptr_t h =
        reinterpret_cast<uintptr_t>(a) * 0x9e3779b97f4a7c15ull ^ reinterpret_cast<uintptr_t>(b);
    return reinterpret_cast<void *>(h ? h : 1);
}

}  // namespace

// Same message, same rectangle name and same box are enough. The coordinates are left out on
// purpose, since two moves of one box are steps on the same thing.
long jpatchercontroller_match_setboxrect_invocation(invocation *a, invocation *b)
{
    if (!a || !b || invocation_getmessage(a) != invocation_getmessage(b)) return 0;
    atom *x = nullptr, *y = nullptr;
    if (invocation_getargs(a, &x) <= 2 || invocation_getargs(b, &y) <= 2) return 0;
    if (atom_getsym(x) != atom_getsym(y)) return 0;
    return jpatcher_compareboxatoms(patcher_of(a), x + 2, y + 2) ? 1 : 0;
}

// Built from the name and box that the match function compares, so a change to one calls for the
// same change in the other.
void *jpatchercontroller_key_setboxrect_invocation(invocation *inv)
{
    atom *x = nullptr;
    if (invocation_getargs(inv, &x) <= 2) return nullptr;
    return combine(atom_getsym(x), identity(x[2]));
}

long jpatchercontroller_match_setattr_invocation(invocation *a, invocation *b)
{
    static symbol *setattr = gensym("setattr");
    if (!a || !b || invocation_getmessage(a) != setattr || invocation_getmessage(b) != setattr) return 0;
    atom *x = nullptr, *y = nullptr;
    const long nx = invocation_getargs(a, &x), ny = invocation_getargs(b, &y);
    if (nx <= 2 || ny <= 2 || atom_getsym(x) != atom_getsym(y)) return 0;
    // What remains after the three leading atoms and the values is the number of targets: 8 atoms
    // with 4 values leave 1. The value counts may differ between the two, but the target counts
    // must agree.
    const long tx = nx - 3 - atom_getlong(x + 2), ty = ny - 3 - atom_getlong(y + 2);
    if (tx != ty || tx < 1) return 0;
    jpatcher *p = patcher_of(a);
    for (long i = 0; i < tx; ++i) {
        // Targets are counted from the end, so values of different length do not shift them: with
        // 8 atoms and 1 target, the target is at index 7.
        atom *ma = x + nx - tx + i, *mb = y + ny - ty + i;
        // A symbol on either side is a box id, which may stand against a moniker of the same box,
        // so both go to the box comparison.
        if (ma->type == atomtype_sym || mb->type == atomtype_sym) {
            if (!jpatcher_compareboxatoms(p, ma, mb)) return 0;
            continue;
        }
        if (ma->type != atomtype_obj || mb->type != atomtype_obj) return 0;
        if (!jpatcher_comparemonikers(p, static_cast<object *>(ma->value.v_obj),
                                      static_cast<object *>(mb->value.v_obj)))
            return 0;
    }
    return 1;
}

void *jpatchercontroller_key_setattr_invocation(invocation *inv)
{
    atom *x = nullptr;
    const long n = invocation_getargs(inv, &x);
    if (n <= 2) return nullptr;
    const long t = n - 3 - atom_getlong(x + 2);
    void *k = atom_getsym(x);
    // Folds the targets in one by one, in the order in which the match function pairs them.
    for (long i = 0; i < t; ++i) k = combine(k, identity(x[n - t + i]));
    return k;
}

// The first argument, the attribute's name, is the whole identity here, as no target is named
// among the arguments.
long jpatchercontroller_match_setpatcherattr_invocation(invocation *a, invocation *b)
{
    if (!a || !b || invocation_getmessage(a) != invocation_getmessage(b)) return 0;
    atom *x = nullptr, *y = nullptr;
    if (invocation_getargs(a, &x) < 1 || invocation_getargs(b, &y) < 1) return 0;
    return atom_getsym(x) == atom_getsym(y) ? 1 : 0;
}

namespace {

// Null for an entry that holds no box, such as a cord.
symbol *box_id_of(const atom &a)
{
    if (!atomisdictionary(&a)) return nullptr;
    object *inner = nullptr;
    auto *d = static_cast<dictionary *>(a.value.v_obj);
    if (dictionary_getdictionary(d, jp_syms().box, &inner) != RUV_ERR_NONE || !inner) return nullptr;
    symbol *id = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(inner), jp_syms().id, &id);
    return id;
}

}  // namespace

long jpatchercontroller_match_newobjects(invocation *a, invocation *b)
{
    static symbol *newobjects = gensym("newobjects");
    if (!a || !b || invocation_getmessage(a) != newobjects || invocation_getmessage(b) != newobjects)
        return 0;
    atom *x = nullptr, *y = nullptr;
    const long n = invocation_getargs(a, &x);
    if (n != invocation_getargs(b, &y)) return 0;
    // Entries are compared in pairs, so the same boxes in another order do not match. Cords have
    // no box id on either side and so do not tell two lists apart.
    for (long i = 0; i < n; ++i)
        if (atomisdictionary(x + i) && atomisdictionary(y + i) && box_id_of(x[i]) != box_id_of(y[i]))
            return 0;
    return 1;
}

// ---- direct recorders ----

void jpatchercontroller_saveselections(jpatchercontroller *c)
{
    if (c) saveselections(c);
}

void jpatchercontroller_freesavedselections(jpatchercontroller *c)
{
    freesavedselections(c);
}

// The form for callers that hold atoms: targets may be ids or monikers, and those that no longer
// resolve are dropped. A selector other than 0 means the do list, 0 the undo list. Returns -1
// without an open command.
long jpatchercontroller_saveattr(jpatchercontroller *c, long selector, long count, atom *targets,
                                 symbol *attrname)
{
    if (!c || !c->current || count < 1 || !targets || !attrname) return -1;
    std::vector<object *> items;
    for (long i = 0; i < count; ++i)
        if (targets[i].type == atomtype_obj || targets[i].type == atomtype_sym) {
            object *o =
                targets[i].type == atomtype_obj
                    ? jpatcher_objectformoniker(c->patcher, static_cast<object *>(targets[i].value.v_obj))
                    : jpatcher_boxfromatom(c->patcher, targets + i);
            if (o && !object_isnogood(o)) items.push_back(o);
        }
    return saveattr(c, selector ? UNDOABLE_LIST_DO : UNDOABLE_LIST_UNDO, items, attrname);
}

void jpatchercontroller_savezorders(jpatchercontroller *c, long list, long count, atom *boxes)
{
    if (!c) return;
    savezorders(c, list, resolve_boxes(c->patcher, count, boxes));
}
