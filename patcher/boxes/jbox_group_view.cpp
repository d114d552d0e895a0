// What a patcher view asks of box groups: which groups hold some boxes, what
// removing boxes would leave, grouping, ungrouping, extending and reducing through
// the editing controller, and the view methods the controller's group edits call to
// do the work itself.
#include <algorithm>
#include <vector>

#include "patcher/boxes/jbox_group_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jboxgroup.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Null comes back for a missing or dead view, and also when the lookup finds no "#P", because p
// starts null. Callers have to expect a null patcher.
object *patcher_of(object *view)
{
    if (!view || object_isnogood(view)) return nullptr;
    object *p = nullptr;
    object_obex_lookup(view, S("#P"), &p);
    return p;
}

// Null when the view has no patcher. Functions that edit through the controller test this before
// going on.
jpatchercontroller *controller_of(object *view)
{
    object *p = patcher_of(view);
    return p ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
}

// Turns an atom array into a plain list, dropping atoms that are not objects and null objects.
// Order and duplicates are kept: box A, the number 3, box A gives two entries, both A. A null
// array gives an empty list whatever the count.
std::vector<object *> box_objects(long count, atom *boxes)
{
    std::vector<object *> out;
    for (long i = 0; i < count && boxes; ++i)
        if (atom_gettype(boxes + i) == atomtype_obj && atom_getobj(boxes + i))
            out.push_back(static_cast<object *>(atom_getobj(boxes + i)));
    return out;
}

bool holds(jboxgroup *g, object *box)
{
    const std::vector<object *> &b = jboxgroup_boxlist(g);
    return std::find(b.begin(), b.end(), box) != b.end();
}

// False for an empty list of boxes, so a call whose atoms held no boxes matches no group.
bool holds_any(jboxgroup *g, const std::vector<object *> &boxes)
{
    return std::any_of(boxes.begin(), boxes.end(), [g](object *b) { return holds(g, b); });
}

// Groups of the view's patcher holding any of the boxes, the last group first.
std::vector<jboxgroup *> holding(object *view, const std::vector<object *> &boxes)
{
    std::vector<jboxgroup *> out;
    // This is a separate list of pointers, so callers can remove groups from the patcher while
    // they walk the result.
    std::vector<jboxgroup *> all = jboxgroup_groups_of(patcher_of(view));
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (holds_any(*it, boxes)) out.push_back(*it);
    return out;
}

std::vector<atom> atoms_of(const std::vector<object *> &boxes)
{
    std::vector<atom> a(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&a[i], boxes[i]);
    return a;
}

// The array is allocated with sysmem and handed to the caller, as nothing here keeps or frees it.
// Null means either no boxes or no memory, so callers set their count only after testing the
// pointer.
atom *new_array(const std::vector<object *> &boxes)
{
    if (boxes.empty()) return nullptr;
    auto *a = static_cast<atom *>(sysmem_newptrclear(static_cast<long>(boxes.size() * sizeof(atom))));
    if (a)
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(a + i, boxes[i]);
    return a;
}

// ---- what the controller's group edits call ----

long view_creategroup_withboxes(object *view, long count, atom *boxes, long *, atom **)
{
    return patcherview_creategroup_withboxes(view, count, boxes);
}

// Deletes the groups that hold all of the boxes.
long view_deletegroup_withboxes(object *view, long count, atom *boxes, long *, atom **)
{
    object *p = patcher_of(view);
    const std::vector<object *> b = box_objects(count, boxes);
    std::vector<jboxgroup *> doomed = holding(view, b);
    // holding matched groups with at least one of the boxes; this keeps those with all of them.
    // With groups {A, B, C} and {A, D} and boxes A and B, both are found, but the second lacks B
    // and is left alone. An empty box list finds no group in the first place, so it deletes
    // nothing.
    doomed.erase(std::remove_if(doomed.begin(), doomed.end(),
                                [&b](jboxgroup *g) {
                                    return !std::all_of(b.begin(), b.end(),
                                                        [g](object *x) { return holds(g, x); });
                                }),
                 doomed.end());
    if (doomed.empty()) return -1;
    for (jboxgroup *g : doomed) jpatcher_freegroup(reinterpret_cast<jpatcher *>(p), g);
    // Renumbering waits until the last group is freed, so the gaps are closed in one pass.
    jboxgroup_renumber(p);
    return 0;
}

long view_appendtogroup_withboxes(object *view, long count, atom *boxes, long *outcount, atom **outboxes)
{
    return patcherview_appendtogroup_withboxes(view, count, boxes, outcount, outboxes);
}

long view_removefromgroup_withboxes(object *view, long count, atom *boxes, long *outcount, atom **outboxes)
{
    return patcherview_removefromgroup_withboxes(view, count, boxes, outcount, outboxes);
}

void view_appendgroupstodictionary(object *view, dictionary *d, long count, atom *boxes)
{
    patcherview_appendgroupstodictionary(view, d, count, boxes);
}

}  // namespace

// The "freegroup_withboxes" message is bound to the function that deletes groups directly.
// patcherview_freegroup_withboxes is the other way in, which asks the controller for the edit;
// binding that one here would send the controller's own call back to the controller.
void patcherview_register_group_methods(ruvclass *c)
{
    jboxgroup_initclass();
    class_addmethod(c, reinterpret_cast<method>(view_creategroup_withboxes), "creategroup_withboxes",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_deletegroup_withboxes), "freegroup_withboxes",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_appendtogroup_withboxes), "appendtogroup_withboxes",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_removefromgroup_withboxes), "removefromgroup_withboxes",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_appendgroupstodictionary), "appendgroupstodictionary",
                    atomtype_cant, 0);
}

long patcherview_creategroup_withboxes(object *view, long count, atom *boxes)
{
    return jboxgroup_newforpatcherview(view, patcher_of(view), count, boxes);
}

// Null, not an empty list, when no group holds any of the boxes. Otherwise the list is made for
// this call, with the last group first.
linklist *patcherview_getgroupsforboxes(object *view, long count, atom *boxes)
{
    const std::vector<jboxgroup *> found = holding(view, box_objects(count, boxes));
    if (found.empty()) return nullptr;
    linklist *l = linklist_new();
    if (!l) return nullptr;
    linklist_flags(l, ELEMENT_PLAIN);
    for (jboxgroup *g : found) linklist_append(l, g);
    return l;
}

void patcherview_iterategroupsforboxes(object *view, jboxgroup_iterfn fn, void *data, long count, atom *boxes)
{
    if (!fn) return;
    const std::vector<object *> b = box_objects(count, boxes);
    std::vector<jboxgroup *> all = jboxgroup_groups_of(patcher_of(view));
    // The callback gets every pairing of group and box, whether or not that group holds the box,
    // until it returns nonzero, which ends the whole walk and not just the current group. Two
    // groups and three boxes make at most six calls.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        for (object *box : b)
            if (fn(*it, box, view, data)) return;
}

long patcherview_removalwoulddeletegroup(object *view, long count, atom *boxes, linklist **groups)
{
    const std::vector<object *> b = box_objects(count, boxes);
    long n = 0;
    for (jboxgroup *g : jboxgroup_groups_of(patcher_of(view))) {
        const std::vector<object *> &members = jboxgroup_boxlist(g);
        const long left = std::count_if(members.begin(), members.end(), [&b](object *m) {
            return std::find(b.begin(), b.end(), m) == b.end();
        });
        // A group counts when the removal touches it and leaves fewer than two boxes. From {A, B,
        // C}, taking A and B leaves 1 and counts; taking only A leaves 2 and does not; taking an
        // outside box leaves all 3, so the group is skipped as untouched.
        if (left >= 2 || left == static_cast<long>(members.size())) continue;
        ++n;
        if (groups) {
            // The list is made at the first group found, so the caller must start with a null
            // pointer or a list to add to. It stays null when nothing is found, and the count goes
            // up even if no list could be made.
            if (!*groups) {
                *groups = linklist_new();
                if (*groups) linklist_flags(*groups, ELEMENT_PLAIN);
            }
            if (*groups) linklist_append(*groups, g);
        }
    }
    return n;
}

long patcherview_freegroup_withboxes(object *view, long count, atom *boxes)
{
    object *p = patcher_of(view);
    jpatchercontroller *c = controller_of(view);
    if (!jpatcher_getboxgroups(reinterpret_cast<jpatcher *>(p)) || !c) return 0;
    linklist *doomed = nullptr;
    const long n = patcherview_removalwoulddeletegroup(view, count, boxes, &doomed);
    long result = 0;
    // Copies the group's boxes into atoms of their own, since the edit that receives them may free
    // the group and its list.
    auto group_boxes = [doomed](long i) {
        return atoms_of(jboxgroup_boxlist(static_cast<jboxgroup *>(linklist_getindex(doomed, i))));
    };
    // With no group falling below two boxes, the boxes are simply taken out. Otherwise the groups
    // that would fall below are deleted whole.
    if (n == 0) {
        jpatchercontroller_jboxgroup_remove(c, count, boxes);
    } else if (n == 1) {
        // All of the group's boxes, so that undoing makes the whole group again.
        std::vector<atom> all = group_boxes(0);
        jpatchercontroller_jboxgroup_delete(c, static_cast<long>(all.size()), all.data());
    } else {
        jpatchercontroller_wrapper_begin(c, S("boxgroup_delete_wrapper"));
        // Stops at the first deletion that fails. The wrapper is closed either way, and is told
        // whether there was a failure.
        for (long i = 0; i < n && result == 0; ++i) {
            std::vector<atom> all = group_boxes(i);
            result = jpatchercontroller_jboxgroup_delete(c, static_cast<long>(all.size()), all.data());
        }
        jpatchercontroller_wrapper_end(c, result != 0);
    }
    if (doomed) object_free(doomed);
    jboxgroup_renumber(p);
    return result;
}

long patcherview_removefromgroup_withboxes(object *view, long count, atom *boxes, long *outcount,
                                           atom **outboxes)
{
    const std::vector<object *> b = box_objects(count, boxes);
    if (outcount && outboxes) {
        *outcount = 0;
        *outboxes = nullptr;
        // Taken before any removal, so the caller gets the full membership: removing A from {A, B,
        // C} reports all three. When no group or several hold the boxes, the outputs stay 0 and
        // null.
        const std::vector<jboxgroup *> found = holding(view, b);
        if (found.size() == 1) {
            const std::vector<object *> &members = jboxgroup_boxlist(found[0]);
            *outboxes = new_array(members);
            if (*outboxes) *outcount = static_cast<long>(members.size());
        }
    }
    // Groups are looked up afresh for each box, and each is checked before use, because an earlier
    // removal may have done away with a group.
    for (object *box : b) {
        for (jboxgroup *g : holding(view, {box}))
            if (jboxgroup_valid(g)) jboxgroup_removebox(g, box, view);
    }
    return 0;
}

long patcherview_appendtogroup_withboxes(object *view, long count, atom *boxes, long *outcount,
                                         atom **outboxes)
{
    if (outcount) *outcount = 0;
    if (outboxes) *outboxes = nullptr;
    const std::vector<object *> b = box_objects(count, boxes);
    if (b.empty()) return -1;
    const std::vector<jboxgroup *> found = holding(view, b);
    // Exactly one group must hold some of the boxes, as it is the one to extend. None, or two or
    // more, leaves no single target and fails.
    if (found.size() != 1) return -1;
    jboxgroup *g = found[0];
    std::vector<object *> added;
    // Only boxes new to the group join and are reported. Given A and C with the group {A, B}, C is
    // added and the count out is 1; given only A and B, nothing is added and the result is -1.
    for (object *box : b)
        if (!holds(g, box)) {
            jboxgroup_appendbox(g, box);
            added.push_back(box);
        }
    if (added.empty()) return -1;
    if (outcount && outboxes) {
        *outboxes = new_array(added);
        if (*outboxes) *outcount = static_cast<long>(added.size());
    }
    jboxgroup_show(g, view);
    return 0;
}

long patcherview_appendtogroup(object *view)
{
    jpatchercontroller *c = controller_of(view);
    long ac = 0;
    atom *av = nullptr;
    // Without a controller the attribute is not read and av stays null. The failing path still
    // tests av, since an array may have been handed over along with an error or a zero count.
    if (!c || object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) != RUV_ERR_NONE || ac < 1) {
        if (av) sysmem_freeptr(av);
        return -1;
    }
    const long r = jpatchercontroller_jboxgroup_append(c, ac, av);
    sysmem_freeptr(av);
    return r;
}

long patcherview_newgroup_fromnewobjects(object *view)
{
    // Extending an existing group with the selected boxes comes first; a new group is made only
    // when that fails.
    if (patcherview_appendtogroup(view) == 0) return 0;
    auto *p = reinterpret_cast<jpatcher *>(patcher_of(view));
    jpatchercontroller *c = controller_of(view);
    if (!p || !c) return -1;
    long n = 0;
    object **made = nullptr;
    // A new group needs at least two new objects. The array is released on this path too if one
    // was returned.
    if (jpatcher_getnewobjects(p, &n, &made) != RUV_ERR_NONE || n < 2 || !made) {
        if (made) sysmem_freeptr(made);
        return -1;
    }
    // The controller takes atoms, not object pointers, so the boxes are copied over and the
    // patcher's array can be freed before the edit runs.
    std::vector<atom> a(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) atom_setobj(&a[i], made[i]);
    sysmem_freeptr(made);
    return jpatchercontroller_jboxgroup_create(c, n, a.data());
}
