// Finding boxes, cords and patchers without pointers: the patcher's scripting names
// (with the pvar objects that follow them), name paths ("a::b::c", "parent",
// "::global::x", "poly.3" instances), box paths of box ids, and monikers, the small
// read-only dictionaries by which recorded edits name what they change.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

ruv_err dictionary_readonly(dictionary *x, long readonly);

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// Tells a moniker from a live object. The pointer is checked with object_isnogood before its class
// is asked for.
bool is_dictionary(void *o)
{
    return o && !object_isnogood(o) && object_classname(o) == jp_syms().dictionary;
}

bool empty_name(symbol *s)
{
    return !s || s == jp_syms().empty || !*s->name;
}

// "name.N" with N a positive integer: the name before the last such point and N.
bool split_instance(symbol *name, std::string &base, long &index)
{
    const std::string text = name->name;
    // The last point counts, so "a.b.3" splits into "a.b" and 3. A name that begins with its only
    // point, or ends in a point, is no instance name.
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size()) return false;
    const std::string tail = text.substr(dot + 1);
    // Only digits are accepted, so "osc.2x" and "osc.-1" are ordinary names. At most 18 digits are
    // allowed, which fit in a 64-bit long.
    if (tail.find_first_not_of("0123456789") != std::string::npos || tail.size() > 18) return false;
    index = std::strtol(tail.c_str(), nullptr, 10);
    // Instances are counted from 1, so "poly.0" is refused.
    if (index <= 0) return false;
    base = text.substr(0, dot);
    return true;
}

bool is_poly(object *o)
{
    return o && !object_isnogood(o) && object_classname(o) == S("poly~");
}

jpatcher *enclosing(jpatcher *x)
{
    if (jpatcher *p = jpatcher_getparentpatcher(x)) return p;
    // A poly~ instance knows its patcher through its associated object.
    static symbol *getassoc = S("getassoc"), *parentpatcher = S("parentpatcher");
    // The "getassoc" message is preferred where the patcher has it; the stored field is the
    // fallback.
    object *assoc = zgetfn(x, getassoc) ? static_cast<object *>(object_method(x, getassoc)) : x->assoc;
    // Other kinds of associated object do not count as a way up: the answer is then null, as for a
    // top patcher.
    if (!is_poly(assoc) || !zgetfn(assoc, parentpatcher)) return nullptr;
    void *p = object_method(assoc, parentpatcher);
    return jpatcher_valid(p) ? static_cast<jpatcher *>(p) : nullptr;
}

// Finds the box around an object through the entry the object keeps in its obex. A missing entry
// or an invalid box gives null.
object *obex_box(object *o)
{
    object *box = nullptr;
    if (object_obex_lookup(o, jp_syms().pound_B, &box) != RUV_ERR_NONE) return nullptr;
    return jbox_valid(box) ? box : nullptr;
}

// The validity test comes before the cast, so the resolvers can pass on a null box and get a null
// object back.
object *box_object(object *box)
{
    return jbox_valid(box) ? jbox_getobject(reinterpret_cast<jbox *>(box)) : nullptr;
}

void deferred_varname_set(jpatcher *x, symbol *name, long, atom *)
{
    // This runs later from the queue, when the patcher may have gone or be on its way out, so both
    // are tested again. The unset counterpart does the same.
    if (jpatcher_valid(x) && !x->freed) jpatcher_varname_set(x, name);
}

void deferred_varname_unset(jpatcher *x, symbol *name, long, atom *)
{
    if (jpatcher_valid(x) && !x->freed) jpatcher_varname_unset(x, name);
}

// ---- messages ----

void *getnamedbox_method(jpatcher *x, symbol *name)
{
    return jpatcher_getnamedbox(x, name);
}

void getboxnames_method(jpatcher *x, long *count, symbol ***names)
{
    jpatcher_getboxnames(x, count, names);
}

void addpvar(jpatcher *x, object *pvar)
{
    // Duplicates are not filtered, and deletepvar removes one entry per call, so an object added
    // twice has to be removed twice.
    if (x->pvars && pvar) x->pvars->push_back(pvar);
}

void deletepvar(jpatcher *x, object *pvar)
{
    if (!x->pvars) return;
    auto it = std::find(x->pvars->begin(), x->pvars->end(), pvar);
    if (it != x->pvars->end()) x->pvars->erase(it);
}

}  // namespace

// ---- the name table ----

object *jpatcher_getnamedbox(jpatcher *x, symbol *name)
{
    if (!jpatcher_valid(x) || empty_name(name) || !x->boxnames) return nullptr;
    auto it = x->boxnames->find(name);
    // An entry whose box is no longer valid is treated as missing, so callers need not test the
    // result again.
    return it != x->boxnames->end() && jbox_valid(it->second) ? it->second : nullptr;
}

// On success the array belongs to the caller, who releases it with sysmem_freeptr. A patcher
// without names gives no error, a count of 0 and a null array.
ruv_err jpatcher_getboxnames(jpatcher *x, long *count, symbol ***names)
{
    if (!count || !names) return RUV_ERR_INVALID_PTR;
    *count = 0;
    *names = nullptr;
    if (!jpatcher_valid(x)) return RUV_ERR_INVALID_PTR;
    if (!x->boxnames || x->boxnames->empty()) return RUV_ERR_NONE;
    // Sized by the name table although it is filled from the list of boxes; the test inside the
    // loop keeps the two in step.
    auto *out =
        static_cast<symbol **>(sysmem_newptr(static_cast<long>(x->boxnames->size() * sizeof(symbol *))));
    if (!out) return RUV_ERR_OUT_OF_MEMORY;
    long n = 0;
    // Newest box first, so that the answer does not depend on the table's hashing.
    for (object *box : newest_first(x->boxes)) {
        symbol *name = jbox_varname(reinterpret_cast<jbox *>(box));
        // A box counts only if the table leads back to it. When two boxes carry the name "osc",
        // the one in the table is listed, so the number written does not exceed the table's size.
        if (!empty_name(name) && jpatcher_getnamedbox(x, name) == box) out[n++] = name;
    }
    *count = n;
    *names = out;
    return RUV_ERR_NONE;
}

// Connects the pvar objects first and announces the name afterwards, so listeners find them
// already connected. The loop uses a copy of the list in case connecting changes it.
void jpatcher_varname_set(jpatcher *x, symbol *name)
{
    if (!jpatcher_valid(x) || empty_name(name)) return;
    if (x->pvars)
        if (auto connect = patcher_hooks().pvar_connectsym)
            for (object *pvar : ObjectList(*x->pvars)) connect(pvar, name);
    object_notify(x, jp_syms().varname_set, name);
}

void jpatcher_varname_unset(jpatcher *x, symbol *name)
{
    // No notification is sent here, because jpatcher_names_boxnotify has already sent
    // "varname_unset" before queueing this work.
    if (!jpatcher_valid(x) || empty_name(name) || !x->pvars) return;
    if (auto disconnect = patcher_hooks().pvar_disconnectsym)
        for (object *pvar : ObjectList(*x->pvars)) disconnect(pvar, name);
}

// Called by the patcher's box notifications.
void jpatcher_names_boxnotify(jpatcher *x, jbox *b, symbol *s)
{
    const JpSyms &sy = jp_syms();
    // The name is read from the box, so an unset notification has to arrive while the box still
    // carries its old name.
    symbol *varname = x->boxnames ? jbox_varname(b) : nullptr;
    if (empty_name(varname)) return;
    if (s == sy.varname_unset || s == sy.free) {
        auto it = x->boxnames->find(varname);
        // The name may since have passed to another box. If A and B were both called "osc" and B
        // came last, freeing A must leave B's entry in place.
        if (it == x->boxnames->end() || it->second != reinterpret_cast<object *>(b)) return;
        // Listeners are told before the entry is erased, so they can still look the box up by its
        // name.
        object_notify(x, sy.varname_unset, varname);
        x->boxnames->erase(it);
        // The pvar objects are disconnected later, from the queue. A patcher already being freed
        // queues nothing.
        if (!x->freed) defer_low(x, reinterpret_cast<method>(deferred_varname_unset), varname, 0, nullptr);
    } else if (s == sy.varname_set) {
        (*x->boxnames)[varname] = reinterpret_cast<object *>(b);
        // While the top patcher is still loading, the name goes into the table but no deferred
        // call is queued for it.
        if (!jpatcher_is_tlp_loading(jpatcher_gettoppatcher(x)))
            defer_low(x, reinterpret_cast<method>(deferred_varname_set), varname, 0, nullptr);
    }
}

void jpatcher_objectname(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return;
    // The box to be named is the newest one, held by a global symbol. It may belong to another
    // patcher, in which case the message is ignored.
    object *box = static_cast<object *>(jp_syms().g_ruv_newest_box->thing);
    if (!jbox_valid(box) || reinterpret_cast<jbox *>(box)->patcher != x) return;
    // Set through the attribute, so that the box's notification brings the name table up to date.
    object_attr_setsym(box, jp_syms().varname, atom_getsym(argv));
}

void jpatcher_forceboxname(jpatcher *x, object *o, symbol *name)
{
    if (!jpatcher_valid(x) || !o || empty_name(name)) return;
    // o may be a box or an object inside one.
    object *box = jbox_valid(o) ? o : obex_box(o);
    if (!jbox_valid(box)) return;
    object *holder = jpatcher_getnamedbox(x, name);
    // The earlier holder gives up the name before the new box takes it, so the two do not share it
    // in between. A box that already holds the name is not cleared first.
    if (holder && holder != box) object_attr_setsym(holder, jp_syms().varname, jp_syms().empty);
    object_attr_setsym(box, jp_syms().varname, name);
}

namespace {

// Returns the name itself if it is free, otherwise the first free numbered form: with "osc" and
// "osc[1]" taken the answer is "osc[2]". The taken test is supplied by the caller, so box names
// and global patcher names share the numbering.
template <typename Taken>
symbol *unique_name(symbol *name, Taken taken)
{
    // A missing or overlong name gives null, so callers have to be ready for that.
    if (!name || std::strlen(name->name) > JPATCHER_MAXNAMELENGTH) return nullptr;
    if (!taken(name)) return name;
    for (long n = 1;; ++n) {
        // The 32 extra characters hold the brackets, the digits of a long and the closing zero, so
        // a name of full length is not cut.
        char candidate[JPATCHER_MAXNAMELENGTH + 32];
        std::snprintf(candidate, sizeof candidate, "%s[%ld]", name->name, n);
        symbol *s = gensym(candidate);
        if (!taken(s)) return s;
    }
}

}  // namespace

symbol *jpatcher_uniqueboxname(jpatcher *x, symbol *name)
{
    if (!jpatcher_valid(x)) return nullptr;
    // No exception is made for a box that already has the name: asking for its own "osc" gives
    // "osc[1]".
    return unique_name(name, [x](symbol *s) { return jpatcher_getnamedbox(x, s) != nullptr; });
}

symbol *jpatcher_uniqueglobalpatchername(jpatcher *x, symbol *name)
{
    return unique_name(name, [x](symbol *s) {
        jpatcher *holder = jpatcher_globalpatcher(s);
        // A name held by x itself counts as free, so a patcher can keep the one it has.
        return holder && holder != x;
    });
}

// ---- name paths ----

long jpatcher_namepath_symarray_new(symbol *path, symbol ***elements)
{
    if (!elements) return -1;
    *elements = nullptr;
    if (!path) return -1;
    std::vector<symbol *> found;
    const char *p = path->name;
    // A leading colon stands for the global level: "::x::y" becomes "global", "x", "y". The added
    // element counts towards the limit on elements.
    if (*p == ':') found.push_back(S("global"));
    while (*p) {
        while (*p == ':') ++p;
        // A run of colons is one separator and trailing ones are dropped, so "a:b", "a::b" and
        // "a::b::" give the same two elements.
        if (!*p) break;
        const char *start = p;
        while (*p && *p != ':') ++p;
        const size_t length = static_cast<size_t>(p - start);
        if (length > JPATCHER_MAXNAMELENGTH) {
            error("name path element longer than %d characters", JPATCHER_MAXNAMELENGTH);
            return -1;
        }
        if (found.size() >= JPATCHER_MAXPATHELEMENTS) {
            error("name path of more than %d elements", JPATCHER_MAXPATHELEMENTS);
            return -1;
        }
        found.push_back(gensym(std::string(start, length).c_str()));
    }
    // One slot more than there are elements, for the null that ends the array. The caller releases
    // the array; the returned count leaves the null out.
    auto *out =
        static_cast<symbol **>(sysmem_newptr(static_cast<long>((found.size() + 1) * sizeof(symbol *))));
    if (!out) return -1;
    for (size_t i = 0; i < found.size(); ++i) out[i] = found[i];
    out[found.size()] = nullptr;
    *elements = out;
    return static_cast<long>(found.size());
}

object *jpatcher_getnamedbox_ex(jpatcher *x, symbol *name, jpatcher **subpatcher)
{
    if (subpatcher) *subpatcher = nullptr;
    if (!jpatcher_valid(x) || empty_name(name)) return nullptr;
    // The whole name is tried before it is split, so a box actually named "poly.3" wins over
    // instance 3 of "poly".
    if (object *box = jpatcher_getnamedbox(x, name)) return box;
    std::string base;
    long index = 0;
    if (!split_instance(name, base, index)) return nullptr;
    object *box = jpatcher_getnamedbox(x, gensym(base.c_str()));
    if (!box) return nullptr;
    object *o = box_object(box);
    if (is_poly(o)) {
        // Instance names count from 1 and object_subpatcher from 0, so "poly.3" asks for index 2.
        long i = index - 1;
        jpatcher *instance = object_subpatcher(o, &i, nullptr);
        // The box is returned even when no instance was found or its object is not a poly~; a null
        // subpatcher is how the caller can tell.
        if (instance && subpatcher) *subpatcher = instance;
    }
    return box;
}

jpatcher *jpatcher_subpatcherfrombox_withindex(object *box, long index)
{
    object *o = box_object(box);
    if (!o) return nullptr;
    // If the box's object is a patcher itself, that patcher is the answer whatever the index.
    if (jpatcher_valid(o)) return reinterpret_cast<jpatcher *>(o);
    return object_subpatcher(o, &index, nullptr);
}

// There are three kinds of answer: a box with the patcher it was found in, a box with the
// attribute named last, or null with found set when the path names a patcher instead of a box. A
// null box alone therefore does not mean failure.
object *jpatcher_resolvebox_symarray_ex(jpatcher *x, symbol **elements, symbol **attrname, jpatcher **found)
{
    if (attrname) *attrname = nullptr;
    if (found) *found = nullptr;
    if (!jpatcher_valid(x) || !elements || !elements[0]) return nullptr;
    static symbol *parent = S("parent"), *global = S("global");
    long count = 0;
    while (elements[count]) ++count;

    jpatcher *current = x;
    // Walks every element but the last, moving current one patcher on at each step. The last is
    // looked up below, since it need not contain anything.
    for (long i = 0; i + 1 < count; ++i) {
        symbol *e = elements[i];
        jpatcher *next = nullptr;
        if (e == parent) {
            // Inside a path "parent" goes up one level and may be repeated. A box of that name is
            // not considered here.
            next = enclosing(current);
        } else if (e == global && i == 0) {
            // The loop condition guarantees at least two elements, so the name after "global"
            // exists.
            next = jpatcher_globalpatcher(elements[1]);
            if (!next) return nullptr;
            // "global::x" has nothing after the patcher's name, so the patcher itself is reported
            // through found.
            if (count == 2) {
                if (found) *found = next;
                return nullptr;
            }
            ++i;  // the name of the global patcher is used up
        } else {
            jpatcher *instance = nullptr;
            object *box = jpatcher_getnamedbox_ex(current, e, &instance);
            if (!box) return nullptr;
            next = instance ? instance : jpatcher_subpatcherfrombox_withindex(box, 0);
            const bool boxspace = next && next->classnamespace == jp_syms().box;
            // Tried on the element before the last: "gain::mult" gives the box "gain" with
            // attribute "mult" if its object has one. This comes before descending, so an
            // attribute wins over an inner box of the same name. Poly~ instances and patchers in
            // the box class namespace are left out.
            if (!instance && !boxspace && i + 2 == count) {
                object *o = box_object(box);
                if (o && object_attr_get(o, elements[i + 1])) {
                    if (attrname) *attrname = elements[i + 1];
                    if (found) *found = current;
                    return box;
                }
            }
        }
        if (!next) return nullptr;
        current = next;
    }

    symbol *last = elements[count - 1];
    jpatcher *instance = nullptr;
    object *box = jpatcher_getnamedbox_ex(current, last, &instance);
    if (box) {
        // For a poly~ instance found is the instance, not the patcher holding the box;
        // jpatcher_resolvepatcher relies on that difference.
        if (found) *found = instance ? instance : current;
        return box;
    }
    // In last place "parent" is first looked up as a box name. If no box has it, it names the
    // enclosing patcher, reported through found with a null box.
    if (last == parent && found) *found = enclosing(current);
    return nullptr;
}

object *jpatcher_resolvebox_ex(jpatcher *x, symbol *path, symbol **attrname, jpatcher **found)
{
    if (attrname) *attrname = nullptr;
    if (found) *found = nullptr;
    if (!jpatcher_valid(x) || empty_name(path)) return nullptr;
    // A name holding the separator may itself be a name.
    jpatcher *instance = nullptr;
    if (object *box = jpatcher_getnamedbox_ex(x, path, &instance)) {
        if (found) *found = instance ? instance : x;
        return box;
    }
    symbol **elements = nullptr;
    if (jpatcher_namepath_symarray_new(path, &elements) < 1) {
        if (elements) sysmem_freeptr(elements);
        return nullptr;
    }
    object *box = jpatcher_resolvebox_symarray_ex(x, elements, attrname, found);
    // The box and the attribute name do not point into the array, so they stay valid after it is
    // released.
    sysmem_freeptr(elements);
    return box;
}

object *jpatcher_resolvebox(jpatcher *x, symbol *path, symbol **attrname)
{
    return jpatcher_resolvebox_ex(x, path, attrname, nullptr);
}

object *jpatcher_resolveobj(jpatcher *x, symbol *path, symbol **attrname)
{
    return box_object(jpatcher_resolvebox(x, path, attrname));
}

jpatcher *jpatcher_resolvepatcher(jpatcher *x, symbol *path)
{
    if (!jpatcher_valid(x) || empty_name(path)) return nullptr;
    jpatcher *instance = nullptr;
    // An instance is a patcher already; for an ordinary box its first subpatcher is taken.
    if (object *box = jpatcher_getnamedbox_ex(x, path, &instance))
        return instance ? instance : jpatcher_subpatcherfrombox_withindex(box, 0);
    jpatcher *found = nullptr;
    symbol *attrname = nullptr;
    object *box = jpatcher_resolvebox_ex(x, path, &attrname, &found);
    if (box) {
        // A path that ends in an attribute names no patcher.
        if (attrname) return nullptr;
        // A poly~ instance named by the last element is the patcher found.
        if (found && found != reinterpret_cast<jbox *>(box)->patcher) return found;
        return jpatcher_subpatcherfrombox_withindex(box, 0);
    }
    // With no box, found may still be set, as for "parent" or "global::x". Otherwise it is null.
    return found;
}

// ---- box paths ----

object *jpatcher_resolvebox_boxpath_symarray(jpatcher *x, symbol **elements)
{
    // Follows box ids downward. Unlike a name path it knows no "parent", "global" or attributes.
    if (!jpatcher_valid(x) || !elements || !elements[0]) return nullptr;
    jpatcher *current = x;
    for (long i = 0; elements[i]; ++i) {
        jpatcher *instance = nullptr;
        object *box = jpatcher_getboxfromid_ex(current, elements[i], &instance);
        if (!box) return nullptr;
        // Returned before descending, so the last box need not hold a patcher, while the boxes
        // before it must.
        if (!elements[i + 1]) return box;
        current = instance ? instance : jpatcher_subpatcherfrombox_withindex(box, 0);
        if (!current) return nullptr;
    }
    return nullptr;
}

object *jpatcher_resolvebox_boxpath(jpatcher *x, symbol *path)
{
    if (!jpatcher_valid(x) || empty_name(path)) return nullptr;
    // The whole text is tried as one id first, so the common path of a single element needs no
    // array.
    if (object *box = jpatcher_getboxfromid(x, path)) return box;
    symbol **elements = nullptr;
    if (jpatcher_namepath_symarray_new(path, &elements) < 1) {
        if (elements) sysmem_freeptr(elements);
        return nullptr;
    }
    object *box = jpatcher_resolvebox_boxpath_symarray(x, elements);
    sysmem_freeptr(elements);
    return box;
}

object *jpatcher_resolveobj_boxpath(jpatcher *x, symbol *path)
{
    return box_object(jpatcher_resolvebox_boxpath(x, path));
}

// Builds the path of the box holding this patcher, going through the associated object when no box
// holds it directly. Where no box can be found the answer is the empty symbol, not null.
symbol *jpatcher_get_boxpath(jpatcher *x)
{
    const JpSyms &s = jp_syms();
    if (!jpatcher_valid(x)) return s.empty;
    object *holder = jpatcher_get_box_loadsafe(reinterpret_cast<object *>(x));
    if (jbox_valid(holder)) {
        symbol *path = jbox_get_boxpath(reinterpret_cast<jbox *>(holder));
        return path ? path : s.empty;
    }
    object *owner = x->assoc && !object_isnogood(x->assoc) ? x->assoc : nullptr;
    if (!owner) return s.empty;
    object *box = obex_box(owner);
    // The associated object may have no box of its own. In that case the object in its "owner"
    // attribute is asked for one.
    if (!jbox_valid(box) && object_attr_get(owner, s.owner)) {
        auto *o = static_cast<object *>(object_attr_getobj(owner, s.owner));
        if (o && !object_isnogood(o)) box = obex_box(o);
    }
    if (!jbox_valid(box)) return s.empty;
    symbol *path = jbox_get_boxpath(reinterpret_cast<jbox *>(box));
    if (!path) return s.empty;
    static symbol *getindex = S("getindex");
    if (zgetfn(owner, getindex)) {
        const long long index = reinterpret_cast<long long>(object_method(owner, getindex, x));
        // The index goes on as a suffix: path "a" with index 2 becomes "a.2". A negative index
        // leaves the path without one.
        if (index >= 0) {
            const std::string text = std::string(path->name) + "." + std::to_string(index);
            return gensym(text.c_str());
        }
    }
    return path;
}

// ---- monikers ----

dictionary *jpatcher_monikerforobject(jpatcher *x, object *o)
{
    if (!o || object_isnogood(o)) return nullptr;
    (void)x;
    static symbol *type = S("type"), *jboxtype = S("jbox"), *isfirstin = S("isfirstin");
    const JpSyms &s = jp_syms();
    dictionary *d = nullptr;
    if (jpatchline_valid(o)) {
        object *b1 = jpatchline_get_box1(o), *b2 = jpatchline_get_box2(o);
        // A cord is described by its two boxes and port numbers, so both ends must be valid for a
        // moniker to be made.
        if (!jbox_valid(b1) || !jbox_valid(b2)) return nullptr;
        d = dictionary_new();
        if (!d) return nullptr;
        dictionary_appendsym(d, type, s.jpatchline);
        dictionary_appendsym(d, S("box1"), jbox_idsymbol(reinterpret_cast<jbox *>(b1)));
        dictionary_appendlong(d, S("outletnum"), jpatchline_get_outletnum(o));
        dictionary_appendsym(d, S("box2"), jbox_idsymbol(reinterpret_cast<jbox *>(b2)));
        dictionary_appendlong(d, S("inletnum"), jpatchline_get_inletnum(o));
    } else if (jpatcher_valid(o)) {
        d = dictionary_new();
        if (!d) return nullptr;
        dictionary_appendsym(d, type, s.jpatcher);
        dictionary_appendsym(d, s.id, reinterpret_cast<jpatcher *>(o)->patcherid);
    } else {
        symbol *id = nullptr;
        bool inner = false;
        if (jbox_valid(o)) {
            id = jbox_idsymbol(reinterpret_cast<jbox *>(o));
        } else {
            object *box = obex_box(o);
            if (jbox_valid(box)) {
                id = jbox_idsymbol(reinterpret_cast<jbox *>(box));
                // An object inside a box is recorded by the box's id plus this mark, from which
                // jpatcher_objectformoniker knows to return the object and not the box.
                inner = true;
            }
        }
        // Tested before the dictionary is made, so this way out leaves nothing to release.
        if (empty_name(id)) return nullptr;
        d = dictionary_new();
        if (!d) return nullptr;
        dictionary_appendsym(d, type, jboxtype);
        dictionary_appendsym(d, s.id, id);
        if (inner) dictionary_appendlong(d, isfirstin, 1);
    }
    // Made read-only after the last entry, since the entries have to be written while it is still
    // open.
    dictionary_readonly(d, 1);
    return d;
}

object *jpatcher_objectformoniker(jpatcher *x, object *moniker)
{
    if (!moniker) return nullptr;
    // Whatever is not a dictionary is taken to be the object itself and returned unchanged, so
    // callers may pass either form.
    if (!is_dictionary(moniker)) return moniker;
    auto *d = reinterpret_cast<dictionary *>(moniker);
    static symbol *type = S("type"), *jboxtype = S("jbox"), *isfirstin = S("isfirstin");
    const JpSyms &s = jp_syms();
    symbol *t = nullptr;
    if (dictionary_getsym(d, type, &t) != RUV_ERR_NONE || !t) return nullptr;
    if (t == jboxtype) {
        symbol *id = nullptr;
        if (!jpatcher_valid(x) || dictionary_getsym(d, s.id, &id) != RUV_ERR_NONE) return nullptr;
        object *box = jpatcher_getboxfromid(x, id);
        if (!box) return nullptr;
        atom_long inner = 0;
        // The result is not checked: a moniker for a box has no such entry, and inner then keeps
        // its 0.
        dictionary_getlong(d, isfirstin, &inner);
        return inner ? box_object(box) : box;
    }
    if (t == s.jpatchline) {
        symbol *b1 = nullptr, *b2 = nullptr;
        atom_long outlet = 0, inlet = 0;
        // The four entries are needed together; if one is missing, the cord cannot be told from
        // others between the same boxes.
        if (!jpatcher_valid(x) || dictionary_getsym(d, S("box1"), &b1) != RUV_ERR_NONE ||
            dictionary_getsym(d, S("box2"), &b2) != RUV_ERR_NONE ||
            dictionary_getlong(d, S("outletnum"), &outlet) != RUV_ERR_NONE ||
            dictionary_getlong(d, S("inletnum"), &inlet) != RUV_ERR_NONE)
            return nullptr;
        object *box1 = jpatcher_getboxfromid(x, b1), *box2 = jpatcher_getboxfromid(x, b2);
        if (!box1 || !box2) return nullptr;
        return jpatcher_findpatchline(x, box1, static_cast<long>(outlet), box2, static_cast<long>(inlet));
    }
    if (t == s.jpatcher) {
        symbol *id = nullptr;
        if (dictionary_getsym(d, s.id, &id) != RUV_ERR_NONE) return nullptr;
        // Patcher ids are looked up without x, so this kind of moniker resolves even when x is not
        // valid.
        return reinterpret_cast<object *>(jpatcher_frompatcherid(id));
    }
    return nullptr;
}

// Returns 1 for equal and 0 for different. The same pointer counts as equal at once; otherwise
// both must be dictionaries of the same type.
long jpatcher_comparemonikers(jpatcher *, object *a, object *b)
{
    if (a == b) return 1;
    if (!is_dictionary(a) || !is_dictionary(b)) return 0;
    auto *da = reinterpret_cast<dictionary *>(a), *db = reinterpret_cast<dictionary *>(b);
    static symbol *type = S("type"), *jboxtype = S("jbox");
    symbol *ta = nullptr, *tb = nullptr;
    if (dictionary_getsym(da, type, &ta) != RUV_ERR_NONE ||
        dictionary_getsym(db, type, &tb) != RUV_ERR_NONE || ta != tb)
        return 0;
    if (ta == jboxtype) {
        symbol *ia = nullptr, *ib = nullptr;
        // Only the id is compared, not "isfirstin", so the monikers of a box and of the object in
        // it are equal.
        return dictionary_getsym(da, jp_syms().id, &ia) == RUV_ERR_NONE &&
                       dictionary_getsym(db, jp_syms().id, &ib) == RUV_ERR_NONE && ia && ia == ib
                   ? 1
                   : 0;
    }
    if (ta == jp_syms().jpatchline) {
        for (const char *key : {"box1", "box2"}) {
            symbol *va = nullptr, *vb = nullptr;
            if (dictionary_getsym(da, S(key), &va) != RUV_ERR_NONE ||
                dictionary_getsym(db, S(key), &vb) != RUV_ERR_NONE || va != vb)
                return 0;
        }
        for (const char *key : {"outletnum", "inletnum"}) {
            atom_long va = 0, vb = 0;
            if (dictionary_getlong(da, S(key), &va) != RUV_ERR_NONE ||
                dictionary_getlong(db, S(key), &vb) != RUV_ERR_NONE || va != vb)
                return 0;
        }
        return 1;
    }
    return 0;
}

// Atoms of different types are unequal. Two objects match as the same pointer or as dictionaries
// with the same id, two symbols by pointer, and other types do not match at all.
long jpatcher_compareboxatoms(jpatcher *, atom *a, atom *b)
{
    if (!a || !b) return 0;
    if (a->type == atomtype_obj && b->type == atomtype_obj) {
        void *oa = a->value.v_obj, *ob = b->value.v_obj;
        if (oa == ob) return 1;
        if (!is_dictionary(oa) || !is_dictionary(ob)) return 0;
        symbol *ia = nullptr, *ib = nullptr;
        return dictionary_getsym(static_cast<dictionary *>(oa), jp_syms().id, &ia) == RUV_ERR_NONE &&
                       dictionary_getsym(static_cast<dictionary *>(ob), jp_syms().id, &ib) == RUV_ERR_NONE &&
                       ia == ib
                   ? 1
                   : 0;
    }
    if (a->type == atomtype_sym && b->type == atomtype_sym) return a->value.v_sym == b->value.v_sym ? 1 : 0;
    return 0;
}

// ---- the patcher's file, list helpers ----

namespace {

void deferred_filechanged(jpatcher *x, symbol *, long, atom *)
{
    static symbol *filechanged = S("filechanged");
    // Tested again because the patcher may have been freed between queueing and running.
    if (jpatcher_valid(x) && !x->freed && zgetfn(x, filechanged)) object_method(x, filechanged);
}

}  // namespace

// Looks for the patcher's file again by name and returns 1 if it now lies elsewhere than previous,
// in which case "filechanged" has been queued.
long jpatcher_resolvepath(jpatcher *x, short previous)
{
    if (!jpatcher_valid(x) || empty_name(x->filename)) return 0;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", x->filename->name);
    short path = 0;
    long type = 0;
    // If the file is not found, the stored name and path stay as they were.
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return 0;
    // The search may have altered the name in the buffer, so it is stored again. Name and path are
    // updated even when the method goes on to return 0.
    x->filename = gensym(name);
    x->path = path;
    if (path == previous || path == 0x7fff) return 0;
    // Deferred, so that the handler runs after the caller has finished with the patcher.
    defer_low(x, reinterpret_cast<method>(deferred_filechanged), nullptr, 0, nullptr);
    return 1;
}

long jpatcher_findnamedpatcher(jpatcher *p, jpatcher *other)
{
    if (!jpatcher_valid(p) || !jpatcher_valid(other)) return 0;
    return p->name == other->name ? 1 : 0;
}

// Collects patchers that come from files, one for each name. A second patcher with the same name
// is not appended, even if its file lies in another folder, because the comparison uses the name
// alone.
void jpatcher_checkunique(linklist *list, jpatcher *p)
{
    if (!list || !jpatcher_valid(p) || !p->path || empty_name(p->filename)) return;
    const long n = linklist_getsize(list);
    for (long i = 0; i < n; ++i)
        if (jpatcher_findnamedpatcher(static_cast<jpatcher *>(linklist_getindex(list, i)), p)) return;
    linklist_append(list, p);
}

long jpatcher_findnamedextern(object *o, symbol *classname)
{
    return o && !object_isnogood(o) && object_classname(o) == classname ? 1 : 0;
}

// Sends a message packed in a struct, so one pointer can carry the name and arguments. An object
// that is no longer good is skipped.
void jpatcher_call_object_method_typed(object *o, jpatcher_typedmessage *m)
{
    if (!o || !m || !m->s || object_isnogood(o)) return;
    typedmess(o, m->s, m->argc, m->argv);
}

void jpatcher_register_name_methods(ruvclass *c)
{
    // "objectname" takes a list of atoms, as its handler's signature requires; the others take
    // plain C arguments and are registered as untyped.
    class_addmethod(c, reinterpret_cast<method>(jpatcher_objectname), "objectname", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(getnamedbox_method), "getnamedbox", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(getboxnames_method), "getboxnames", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(addpvar), "addpvar", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(deletepvar), "deletepvar", atomtype_cant, 0);
}
