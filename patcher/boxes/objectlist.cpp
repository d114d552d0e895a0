// Object lists: the class "objectlist" (made on first use, in no namespace), an array
// of object pointers it owns (the objects it does not), and what the inspector and the
// editor do with several objects at once.
#include "ruv/objectlist.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "patcher/boxes/jpatchline_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// Keeps an ordered array of object pointers and carries questions and edits over to the objects in
// it. The functions reach the array through items() or after asking objectlist_count(), and both
// read a null list, a missing array and a zero count as empty. Lists are kernel objects of a class
// made on first use, whose free method gives back the array. Attribute changes go two ways:
// straight to the objects inside an event context, or through a jpatchercontroller.
struct _objectlist {
    object ob;
    // Taking out the last entry sets this to 0 but leaves the array in place, so a non-null array
    // does not mean a non-empty list.
    int64_t count;
    object **objects;
};

namespace {

ruvclass *g_class = nullptr;

symbol *S(const char *t)
{
    return gensym(t);
}

void objectlist_freemethod(objectlist *x)
{
    // objectlist_new also comes here, through object_free, when the array could not be had, so a
    // null array has to pass.
    if (x->objects) sysmem_freeptr(x->objects);
    x->objects = nullptr;
    x->count = 0;
}

ruvclass *list_class()
{
    // A failed class_new leaves this null, so the next call tries again.
    if (!g_class)
        g_class = class_new("objectlist", nullptr, reinterpret_cast<method>(objectlist_freemethod),
                            sizeof(objectlist), nullptr, 0);
    return g_class;
}

// The objects of a list, none for an absent one.
struct Items {
    object **begin;
    object **end;
};

Items items(objectlist *x)
{
    // Both ends null make an empty range, so the loops that use it need no null test of their own.
    if (!x || !x->objects || x->count <= 0) return {nullptr, nullptr};
    return {x->objects, x->objects + x->count};
}

bool is_patcher(object *o)
{
    return jpatcher_valid(o);
}

// The patcher an object of the list lies in: a patcher's own parent, a box's or cord's
// patcher, or the patcher of the box an object is shown in.
jpatcher *patcher_of(object *o)
{
    // A patcher answers with itself, so objectlist_attr_setvalueof opens the event context on that
    // patcher's own top patcher.
    if (is_patcher(o)) return reinterpret_cast<jpatcher *>(o);
    if (jpatchline_valid(o)) return reinterpret_cast<jpatchline *>(o)->patcher;
    jbox *b = jbox_fromobject(o);
    return b ? reinterpret_cast<jpatcher *>(jbox_get_patcher(reinterpret_cast<object *>(b))) : nullptr;
}

void free_names(symbol **names)
{
    if (names) sysmem_freeptr(names);
}

// The caller frees the result with sysmem. Null stands both for no names and for failed memory,
// and the callers then report a count of 0.
symbol **copy_names(const std::vector<symbol *> &names)
{
    if (names.empty()) return nullptr;
    auto **out = static_cast<symbol **>(sysmem_newptr(static_cast<long>(names.size() * sizeof(symbol *))));
    if (out) std::memcpy(out, names.data(), names.size() * sizeof(symbol *));
    return out;
}

}  // namespace

// Copies `count` entries from `objects`, or leaves them null for the caller to fill in when
// `objects` is null. A negative count or failed memory gives null.
objectlist *objectlist_new(long count, object **objects)
{
    ruvclass *c = list_class();
    if (!c || count < 0) return nullptr;
    auto *x = static_cast<objectlist *>(object_alloc(c));
    if (!x) return nullptr;
    x->count = count;
    // Cleared before anything can fail, since object_free below runs the free method, which reads
    // this field.
    x->objects = nullptr;
    if (count > 0) {
        x->objects = static_cast<object **>(sysmem_newptrclear(count * static_cast<long>(sizeof(object *))));
        if (!x->objects) {
            object_free(x);
            return nullptr;
        }
        if (objects) std::memcpy(x->objects, objects, static_cast<size_t>(count) * sizeof(object *));
    }
    return x;
}

// Null atoms give an empty list, not null. `asintegers` chooses whether an entry is read as a
// pointer held in an integer atom or as an object atom.
objectlist *objectlist_new_fromatoms(long count, atom *atoms, long asintegers)
{
    objectlist *x = objectlist_new(atoms ? count : 0, nullptr);
    if (!x) return nullptr;
    for (long i = 0; i < x->count; ++i)
        x->objects[i] = asintegers
                            ? reinterpret_cast<object *>(static_cast<intptr_t>(atom_getlong(atoms + i)))
                            : static_cast<object *>(atom_getobj(atoms + i));
    return x;
}

void objectlist_free(objectlist *x)
{
    if (x) object_free(x);
}

object **objectlist_objects(objectlist *x)
{
    return items(x).begin;
}

// The caller frees the atoms with sysmem_freeptr. An empty list, a missing output or failed memory
// leaves the outputs at 0 and null.
void objectlist_toatoms(objectlist *x, long *count, atom **atoms)
{
    if (count) *count = 0;
    if (atoms) *atoms = nullptr;
    const long n = objectlist_count(x);
    if (!count || !atoms || n == 0) return;
    *atoms = static_cast<atom *>(sysmem_newptr(n * static_cast<long>(sizeof(atom))));
    if (!*atoms) return;
    for (long i = 0; i < n; ++i) atom_setobj(*atoms + i, x->objects[i]);
    *count = n;
}

long objectlist_count(objectlist *x)
{
    return x && x->objects ? static_cast<long>(x->count) : 0;
}

object *objectlist_getfirst(objectlist *x)
{
    return objectlist_count(x) ? x->objects[0] : nullptr;
}

// Compares pointers by position, so the same objects in another order make a different list. Empty
// and null lists are the same; n == 0 is tested first because the arrays may then be null.
long objectlist_same(objectlist *a, objectlist *b)
{
    const long n = objectlist_count(a);
    if (n != objectlist_count(b)) return 0;
    return n == 0 || std::memcmp(a->objects, b->objects, static_cast<size_t>(n) * sizeof(object *)) == 0;
}

long objectlist_contains(objectlist *x, object *o)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin)
        if (*it.begin == o) return 1;
    return 0;
}

// Unlike objectlist_same, order does not count: a list of A, B is matched by B, A. Lengths are
// compared first, so A alone does not match it.
long objectlist_matchlist(objectlist *x, long count, object **objects)
{
    if (count != objectlist_count(x)) return 0;
    if (count == 0) return 1;
    if (!objects) return 0;
    // Long lists are asked through a set of their entries, so that the question costs
    // one probe per object given rather than a walk of the list.
    if (count > 16) {
        std::unordered_set<object *> held(x->objects, x->objects + count);
        for (long i = 0; i < count; ++i)
            if (!held.count(objects[i])) return 0;
        return 1;
    }
    for (long i = 0; i < count; ++i)
        if (!objectlist_contains(x, objects[i])) return 0;
    return 1;
}

// The objects must come in the list's own order. A count of 0 matches an empty list before the
// atoms are looked at, so they may be null then.
long objectlist_atom_sameobjects(objectlist *x, long count, atom *atoms)
{
    if (count != objectlist_count(x)) return 0;
    for (long i = 0; i < count; ++i)
        if (!atoms || atom_getobj(atoms + i) != x->objects[i]) return 0;
    return 1;
}

long objectlist_sameclass(objectlist *x)
{
    return objectlist_classname(x) != nullptr;
}

// Null for an empty or a mixed list, which objectlist_sameclass turns into a no. Class names are
// symbols, so comparing pointers is enough.
symbol *objectlist_classname(objectlist *x)
{
    Items it = items(x);
    if (it.begin == it.end) return nullptr;
    symbol *first = object_classname(*it.begin);
    for (; it.begin != it.end; ++it.begin)
        if (object_classname(*it.begin) != first) return nullptr;
    return first;
}

objectlist *objectlist_fromboxobjectlist(objectlist *boxes)
{
    const long n = objectlist_count(boxes);
    objectlist *x = objectlist_new(n, nullptr);
    if (!x) return nullptr;
    for (long i = 0; i < n; ++i) x->objects[i] = jbox_get_object(boxes->objects[i]);
    return x;
}

// The first object gives the names, and the others strike out those they lack or do not show. With
// several objects a name that one of those examined marks as unique goes too; a single object
// keeps its unique ones.
void objectlist_getcommonboxattributes(objectlist *x, long *count, symbol ***names)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    const long n = objectlist_count(x);
    if (!count || !names || n == 0) return;
    long ac = 0;
    symbol **all = nullptr;
    object_attr_getnames(x->objects[0], &ac, &all);
    std::vector<symbol *> kept;
    for (long i = 0; i < ac; ++i) {
        symbol *name = all[i];
        bool keep = true;
        // One object examines itself; several are examined from the second on, the
        // first giving the names.
        for (long k = n == 1 ? 0 : 1; k < n && keep; ++k) {
            object *o = x->objects[k];
            keep = object_attr_get(o, name) && object_attr_inspectable(o, name) &&
                   !(n > 1 && object_attr_unique(o, name));
        }
        if (keep) kept.push_back(name);
    }
    // Only the array goes; the symbols stay in the symbol table, so `kept` can still use them.
    free_names(all);
    *names = copy_names(kept);
    *count = *names ? static_cast<long>(kept.size()) : 0;
}

// A mixed list, or one of patchers, gives no names. Otherwise the objects share a class, and the
// first is asked for them all.
void objectlist_getcommonobjattributes(objectlist *x, long *count, symbol ***names)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    symbol *cls = objectlist_classname(x);
    if (!count || !names || !cls || cls == S("jpatcher")) return;
    long ac = 0;
    symbol **all = nullptr;
    object_attr_getnames(x->objects[0], &ac, &all);
    std::vector<symbol *> kept;
    for (long i = 0; i < ac; ++i)
        if (object_attr_inspectable(x->objects[0], all[i])) kept.push_back(all[i]);
    free_names(all);
    *names = copy_names(kept);
    *count = *names ? static_cast<long>(kept.size()) : 0;
}

// objectlist_detach walks the list as it then stands, so an object taken out in between keeps its
// attachment.
void objectlist_attach(objectlist *x, object *client)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin)
        object_attach_byptr_register(client, *it.begin, S("box"));
}

void objectlist_detach(objectlist *x, object *client)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin) object_detach_byptr(client, *it.begin);
}

void objectlist_attr_setvalueof(objectlist *x, symbol *name, long count, atom *atoms)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin) {
        object *o = *it.begin;
        jpatcher *in = patcher_of(o);
        // Begin and end must stay paired for each object, so the loop body must not be left
        // between them.
        eventcontext_begin(0, 0, nullptr,
                           in ? reinterpret_cast<object *>(jpatcher_gettoppatcher(in)) : nullptr);
        if (is_patcher(o)) {
            auto *c = reinterpret_cast<jpatchercontroller *>(reinterpret_cast<jpatcher *>(o)->controller);
            if (c) jpatchercontroller_setpatcherattr(c, name, count, atoms);
        } else {
            object_attr_setvalueof(o, name, count, atoms);
        }
        eventcontext_end();
    }
}

// Hands the whole list to the controller in one call, where objectlist_attr_setvalueof sets one
// object at a time. A value of exactly one dictionary atom takes the dictionary call.
void objectlist_setattr(objectlist *x, symbol *name, jpatchercontroller *c, long count, atom *atoms)
{
    long n = 0;
    atom *targets = nullptr;
    objectlist_toatoms(x, &n, &targets);
    // Nothing was allocated when n is 0, so leaving here loses no memory.
    if (!n) return;
    if (count == 1 && atoms && atomisdictionary(atoms))
        jpatchercontroller_dictionary_setattr(c, name, static_cast<dictionary *>(atom_getobj(atoms)), -1, n,
                                              targets);
    else
        jpatchercontroller_setattr(c, n, targets, name, -1, count, atoms);
    sysmem_freeptr(targets);
}

// Each object's present value is read and set again with `flag`, so each keeps its own value
// rather than sharing one.
void objectlist_setinherited(objectlist *x, symbol *name, jpatchercontroller *c, long flag)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin) {
        object *o = *it.begin;
        symbol *mapped = object_attr_attrname_forstylemap(o, name);
        // The mapped name, where there is one, must serve both the read and the write, or the
        // value would land on another attribute.
        symbol *attr = mapped ? mapped : name;
        long ac = 0;
        atom *av = nullptr;
        object_attr_getvalueof(o, attr, &ac, &av);
        atom target;
        atom_setobj(&target, o);
        jpatchercontroller_setattr(c, 1, &target, attr, flag, ac, av);
        if (av) sysmem_freeptr(av);
    }
}

// Each object gets an attribute of its own. Objects where it cannot be made or added are passed
// over; the result is the first one added, still owned by its object, or null.
object *objectlist_addattr(objectlist *x, symbol *name, symbol *type, long flags, long count, atom *atoms)
{
    object *first = nullptr;
    if (!name || !type) return nullptr;
    for (Items it = items(x); it.begin != it.end; ++it.begin) {
        object *o = *it.begin;
        object *a = attribute_new_atoms(name->name, type, flags, 0, nullptr);
        if (!a) continue;
        if (object_addattr(o, a) != RUV_ERR_NONE) {
            // The object did not take it, so it is still ours to free.
            object_free(a);
            continue;
        }
        // Set by name, which works only once the attribute is on the object.
        object_attr_setvalueof(o, name, count, atoms);
        atom one;
        atom_setlong(&one, 1);
        object_attr_addattr(o, name, attribute_new_atoms("instanceattr", S("long"), 0, 1, &one));
        if (!first) first = a;
    }
    return first;
}

void objectlist_deleteattr(objectlist *x, symbol *name)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin) object_deleteattr(*it.begin, name);
}

// Takes out one entry, the last that holds `o`: A, B, A without A leaves A, B. An unknown object
// or failed memory leaves the list as it was.
void objectlist_remove(objectlist *x, object *o)
{
    const long n = objectlist_count(x);
    long at = -1;
    for (long i = n - 1; i >= 0 && at < 0; --i)
        if (x->objects[i] == o) at = i;
    if (at < 0) return;
    if (n == 1) {
        x->count = 0;
        return;
    }
    auto *shorter = static_cast<object **>(sysmem_newptr((n - 1) * static_cast<long>(sizeof(object *))));
    if (!shorter) return;
    // Copies what lies on either side of the gap: with n = 4 and at = 1, one entry, then two from
    // index 2. The old array must last until both are done.
    std::memcpy(shorter, x->objects, static_cast<size_t>(at) * sizeof(object *));
    std::memcpy(shorter + at, x->objects + at + 1, static_cast<size_t>(n - at - 1) * sizeof(object *));
    sysmem_freeptr(x->objects);
    x->objects = shorter;
    x->count = n - 1;
}

void objectlist_show(objectlist *x)
{
    auto show = patcher_hooks().view_showboxes;
    if (!show) return;
    // Each patcher's boxes are shown together in its first view.
    std::vector<jpatcher *> patchers;
    for (Items it = items(x); it.begin != it.end; ++it.begin) {
        jbox *b = jbox_fromobject(*it.begin);
        jpatcher *p = b ? patcher_of(reinterpret_cast<object *>(b)) : nullptr;
        // Repeats are left out, so each patcher gets a single show call. Entries with no box, or
        // with a box in no patcher, drop out here.
        if (p && std::find(patchers.begin(), patchers.end(), p) == patchers.end()) patchers.push_back(p);
    }
    for (jpatcher *p : patchers) {
        object *view = jpatcher_get_firstview(reinterpret_cast<object *>(p));
        if (!view) continue;
        std::vector<atom> boxes;
        for (Items it = items(x); it.begin != it.end; ++it.begin) {
            jbox *b = jbox_fromobject(*it.begin);
            if (!b || patcher_of(reinterpret_cast<object *>(b)) != p) continue;
            atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
        show(view, static_cast<long>(boxes.size()), boxes.data(), nullptr, 1, 1, 1, 0);
    }
}

void objectlist_notify(objectlist *x, symbol *message, void *data)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin) object_notify(*it.begin, message, data);
}

void objectlist_redraw(objectlist *x)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin) {
        object *o = *it.begin;
        if (is_patcher(o)) {
            jpatcher_redraw(reinterpret_cast<jpatcher *>(o));
        } else if (jpatchline_valid(o)) {
            // The path is let go before the change is announced, so that a listener drawing at
            // once does not meet the old one.
            jpatchline_freepath(o);
            jpatchline_notifychanged(o);
        } else if (jbox_valid(o)) {
            jbox_redraw(reinterpret_cast<jbox *>(o));
        }
    }
}

// An empty list answers yes here, while objectlist_anyhasstyle answers no.
long objectlist_allhavestyle(objectlist *x)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin)
        if (!object_hasstyle(*it.begin)) return 0;
    return 1;
}

long objectlist_anyhasstyle(objectlist *x)
{
    for (Items it = items(x); it.begin != it.end; ++it.begin)
        if (object_hasstyle(*it.begin)) return 1;
    return 0;
}
