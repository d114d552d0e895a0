// Box groups of a patcher: the group object with its boxes and frame components, the
// patcher's group list, membership questions, the group's notifications, the saved
// form under "boxgroups", and the log of groups made while it runs.
#include <algorithm>
#include <vector>

#include "patcher/boxes/jbox_group_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxgroup.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Null until jboxgroup_initclass has registered the class; up to then is_group answers false for
// any pointer.
ruvclass *g_group_class = nullptr;
// Present only between jboxgroup_beginlognewgroups and jboxgroup_endlognewgroups.
std::vector<jboxgroup *> *g_log = nullptr;

symbol *list_key()
{
    static symbol *s = gensym("##jboxgrouplist##");
    return s;
}

bool is_group(void *x)
{
    return x && g_group_class && !object_isnogood(x) && object_classname(x) == S("jboxgroup");
}

// The list hangs on the patcher under its own key. With make false, a patcher without groups gives
// null and stays as it is, so asking about groups doesn't create a list.
linklist *group_list(object *patcher, bool make)
{
    if (!patcher || object_isnogood(patcher)) return nullptr;
    object *found = nullptr;
    if (object_obex_lookup(patcher, list_key(), &found) == RUV_ERR_NONE && found)
        return reinterpret_cast<linklist *>(found);
    if (!make) return nullptr;
    linklist *l = linklist_new();
    if (!l) return nullptr;
    object_obex_store(patcher, list_key(), reinterpret_cast<object *>(l));
    return l;
}

// Returns a copy in list order, leaving out entries that fail is_group. Callers loop over the
// copy, so a change to the patcher's list doesn't disturb them.
std::vector<jboxgroup *> groups_of(object *patcher)
{
    std::vector<jboxgroup *> out;
    if (linklist *l = group_list(patcher, false)) {
        const long n = linklist_getsize(l);
        for (long i = 0; i < n; ++i)
            if (auto *g = static_cast<jboxgroup *>(linklist_getindex(l, i)); is_group(g)) out.push_back(g);
    }
    return out;
}

bool holds(const jboxgroup *g, object *box)
{
    return std::find(g->boxes->begin(), g->boxes->end(), box) != g->boxes->end();
}

atom *new_atoms(const std::vector<object *> &boxes)
{
    auto *a = static_cast<atom *>(sysmem_newptrclear(static_cast<long>(boxes.size() * sizeof(atom))));
    if (!a) return nullptr;
    for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(a + i, boxes[i]);
    return a;
}

// Ends the notifications from the box and drops it from the list. A group left with a single box
// is not dealt with here; both callers check the size afterwards.
void detach_box(jboxgroup *g, object *box)
{
    object_detach_byptr(g, box);
    g->boxes->erase(std::remove(g->boxes->begin(), g->boxes->end(), box), g->boxes->end());
}

// The views list guards against attaching twice, since jboxgroup_updaterect and
// jboxgroup_attach_patcherview can both come here for the same view.
void attach_view(jboxgroup *g, object *view)
{
    if (!view || object_isnogood(view)) return;
    if (std::find(g->views->begin(), g->views->end(), view) != g->views->end()) return;
    object_attach_byptr(g, view);
    g->views->push_back(view);
}

void detach_view(jboxgroup *g, object *view)
{
    if (BoxGroupComponent *c = jboxgroup_component_for(g, view)) jboxgroup_faces().destroy(c);
    auto it = std::find(g->views->begin(), g->views->end(), view);
    if (it == g->views->end()) return;
    g->views->erase(it);
    object_detach_byptr(g, view);
}

bool view_attr(void *data, const char *name)
{
    return data && attr_getname(static_cast<object *>(data)) == S(name);
}

void group_notify(jboxgroup *g, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    const bool fromBox = from && holds(g, from);
    if (msg == S("free")) {
        if (fromBox) {
            detach_box(g, from);
            // A group of one is no group: the box left would stay "grouped" alone.
            object *p = g->patcher;
            // While the patcher is itself being freed, the group isn't dissolved and its frames
            // aren't updated. Otherwise jpatcher_freegroup frees g, so the return must follow at
            // once and nothing may touch the group after it.
            if (g->boxes->size() <= 1 && p && !jpatcher_getfreed(reinterpret_cast<jpatcher *>(p))) {
                jpatcher_freegroup(reinterpret_cast<jpatcher *>(p), g);
                return;
            }
            // The frames scale and outline the boxes they hold: none may keep the one gone.
            if (g->components && p && !jpatcher_getfreed(reinterpret_cast<jpatcher *>(p)))
                for (BoxGroupComponent *c : *g->components) jboxgroup_faces().set_boxes(c, *g->boxes);
        }
        if (std::find(g->views->begin(), g->views->end(), from) != g->views->end()) detach_view(g, from);
        return;
    }
    if (msg == S("moved_or_resized")) {
        if (fromBox) jboxgroup_show(g, static_cast<object *>(data));
        return;
    }
    // From here on the sender is taken as a view and data as the attribute that changed; attribute
    // changes of the group's own boxes are passed over.
    if (msg != S("attr_modified") || fromBox) return;
    // What a view changed.
    if (view_attr(data, "selectedboxes")) {
        // Looked up before jboxgroup_show, which may make a new component. Only a component that
        // was there before and is still the view's gets its selected state set here.
        BoxGroupComponent *had = jboxgroup_component_for(g, from);
        const bool selected = jboxgroup_intersects_selection(g, from) != 0;
        if (selected) jboxgroup_show(g, from);
        if (had && had == jboxgroup_component_for(g, from)) jboxgroup_faces().set_selected(had, selected);
    } else if (view_attr(data, "locked")) {
        BoxGroupComponent *c = jboxgroup_component_for(g, from);
        if (!c) return;
        if (object_attr_getlong(from, S("locked"))) {
            jboxgroup_faces().fade(c);
        } else {
            // Locking cleared the selection without telling each box.
            jboxgroup_faces().set_selected(c, jboxgroup_intersects_selection(g, from) != 0);
            jboxgroup_updaterect(g, from);
            jboxgroup_show(g, from);
        }
    } else if (view_attr(data, "presentation")) {
        jboxgroup_show(g, from);
    }
}

long group_componentnotify(jboxgroup *g, symbol *msg, BoxGroupComponent *c)
{
    // Only the pointer is dropped from the list; the component isn't destroyed here.
    // jboxgroup_forget_component comes through this function as well.
    if (msg == S("free"))
        g->components->erase(std::remove(g->components->begin(), g->components->end(), c),
                             g->components->end());
    return 0;
}

long group_getindex(jboxgroup *g)
{
    return g->index;
}

long group_getboxes(jboxgroup *g, long *count, atom **boxes)
{
    if (!count || !boxes) return -1;
    // A group without boxes isn't an error for this message: the failure becomes count 0 with a
    // null array, and the result is still 0.
    if (jboxgroup_boxes_forgroup(g, count, boxes) != 0) {
        *count = 0;
        *boxes = nullptr;
    }
    return 0;
}

void *group_new(void *ignored, long count, atom *boxes)
{
    return jboxgroup_new(ignored, count, boxes);
}

void group_free(jboxgroup *g)
{
    jboxgroup_free(g);
}

// Resolves box atoms: objects that are boxes of the patcher, or box ids.
std::vector<atom> resolve(object *patcher, long count, atom *boxes)
{
    std::vector<atom> out;
    for (long i = 0; i < count; ++i) {
        object *b = nullptr;
        if (atom_gettype(boxes + i) == atomtype_obj)
            b = static_cast<object *>(atom_getobj(boxes + i));
        else if (atom_gettype(boxes + i) == atomtype_sym && patcher)
            b = jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(patcher), atom_getsym(boxes + i));
        // Atoms that lead to no valid box are dropped without an error. Duplicates stay in the
        // result and are left out later by jboxgroup_appendbox.
        if (b && jbox_valid(b)) {
            atom a;
            atom_setobj(&a, b);
            out.push_back(a);
        }
    }
    return out;
}

long patcher_newboxgroup(jpatcher *p, symbol *, long argc, atom *argv)
{
    auto *po = reinterpret_cast<object *>(p);
    std::vector<atom> boxes = resolve(po, argc, argv);
    if (boxes.empty()) return 0;
    jboxgroup_newforpatcherview(jpatcher_getnthview(p, 0), po, static_cast<long>(boxes.size()), boxes.data());
    return 0;
}

// One entry of the saved form: an array of ids, or a dictionary holding "boxes".
std::vector<atom> saved_ids(const atom &e)
{
    std::vector<atom> out;
    if (atom_gettype(&e) != atomtype_obj || !atom_getobj(&e)) return out;
    auto *o = static_cast<object *>(atom_getobj(&e));
    if (object_isnogood(o)) return out;
    long ac = 0;
    atom *av = nullptr;
    if (object_classname(o) == S("dictionary")) {
        if (dictionary_getatoms(reinterpret_cast<dictionary *>(o), S("boxes"), &ac, &av) != RUV_ERR_NONE)
            ac = 0;
    } else if (object_classname(o) == S("atomarray")) {
        if (atomarray_getatoms(reinterpret_cast<atomarray *>(o), &ac, &av) != RUV_ERR_NONE) ac = 0;
    }
    for (long i = 0; i < ac && av; ++i) {
        atom id = av[i];
        // Texts inside a nested array are read as string objects.
        if (atom_gettype(&id) == atomtype_obj) {
            auto *t = static_cast<object *>(atom_getobj(&id));
            if (!t || object_isnogood(t) || object_classname(t) != S("string")) continue;
            const char *text = string_getptr(reinterpret_cast<string *>(t));
            if (!text) continue;
            atom_setsym(&id, gensym(text));
        }
        // Only symbols leave this function, so the caller can read each entry with atom_getsym
        // without testing its type.
        if (atom_gettype(&id) == atomtype_sym) out.push_back(id);
    }
    return out;
}

void append_groups(dictionary *d, const std::vector<jboxgroup *> &groups)
{
    std::vector<atom> entries;
    for (jboxgroup *g : groups) {
        std::vector<atom> ids;
        for (object *b : *g->boxes)
            if (symbol *id = jbox_get_id(b)) {
                atom a;
                atom_setsym(&a, id);
                ids.push_back(a);
            }
        // Boxes without an id are left out, and a group in which none has one writes no entry. If
        // no entries remain at all, the dictionary gets no boxgroups key.
        if (ids.empty()) continue;
        dictionary *e = dictionary_new();
        if (!e) continue;
        dictionary_appendatoms(e, S("boxes"), static_cast<long>(ids.size()), ids.data());
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    if (entries.empty()) return;
    atomarray *arr = atomarray_new(static_cast<long>(entries.size()), entries.data());
    if (!arr) {
        // No array took over the entry dictionaries, so they are freed one by one.
        for (atom &e : entries) object_free(atom_getobj(&e));
        return;
    }
    // With this flag the array frees the entry dictionaries along with itself, which is why they
    // aren't freed here after a success.
    atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, S("boxgroups"), reinterpret_cast<object *>(arr));
}

}  // namespace

// ---- internal ------------------------------------------------------------------

BoxGroupFaces &jboxgroup_faces()
{
    // constinit demands that the table needs no initialisation at run time, so even a call from
    // another file's static initialiser finds it ready. Its members start out zero, which is why
    // jboxgroup_updaterect tests make before calling it.
    static constinit BoxGroupFaces faces{};
    return faces;
}

BoxGroupComponent *jboxgroup_component_for(jboxgroup *g, object *view)
{
    if (!is_group(g) || !view) return nullptr;
    for (BoxGroupComponent *c : *g->components)
        if (jboxgroup_faces().view(c) == view) return c;
    return nullptr;
}

void jboxgroup_forget_component(jboxgroup *g, BoxGroupComponent *c)
{
    if (is_group(g)) group_componentnotify(g, S("free"), c);
}

const std::vector<object *> &jboxgroup_boxlist(jboxgroup *g)
{
    return *g->boxes;
}

std::vector<jboxgroup *> jboxgroup_groups_of(object *patcher)
{
    return groups_of(patcher);
}

bool jboxgroup_valid(void *g)
{
    return is_group(g);
}

void jboxgroup_renumber(object *patcher)
{
    // Numbers run from 1 in list order: after the second of three groups is gone, 1 and 3 become 1
    // and 2. Frames are repainted once their group has its new number.
    long i = 1;
    for (jboxgroup *g : groups_of(patcher)) {
        g->index = i++;
        for (BoxGroupComponent *c : *g->components) jboxgroup_faces().repaint(c);
    }
}

// ---- the class ---------------------------------------------------------------------

void jboxgroup_initclass(void)
{
    if (g_group_class) return;
    ruvclass *c =
        class_new("jboxgroup", reinterpret_cast<method>(group_new), reinterpret_cast<method>(group_free),
                  sizeof(jboxgroup), nullptr, atomtype_cant, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(group_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(group_componentnotify), "componentnotify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(group_getindex), "getindex", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(group_getboxes), "getboxes", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_group_class = c;
    list_key();
    S("boxgroups");
    // The jpatcher class has to be registered before the first successful call, as later calls
    // return at the top and don't reach this line.
    if (ruvclass *p = class_findbyname(S("nobox"), S("jpatcher")))
        class_addmethod(p, reinterpret_cast<method>(patcher_newboxgroup), "newboxgroup", atomtype_gimme, 0);
}

jboxgroup *jboxgroup_new(void *, long count, atom *boxes)
{
    jboxgroup_initclass();
    auto *g = static_cast<jboxgroup *>(object_alloc(g_group_class));
    if (!g) return nullptr;
    // The lists must exist before the first box is added: jboxgroup_appendbox gives up on a group
    // without a box list.
    g->boxes = new std::vector<object *>();
    g->components = new std::vector<BoxGroupComponent *>();
    g->views = new std::vector<object *>();
    for (long i = 0; i < count && boxes; ++i)
        if (atom_gettype(boxes + i) == atomtype_obj && atom_getobj(boxes + i))
            jboxgroup_appendbox(g, static_cast<object *>(atom_getobj(boxes + i)));
    if (g_log) g_log->push_back(g);
    return g;
}

void jboxgroup_free(jboxgroup *g)
{
    // The box list doubles as the mark that the group is still whole; it is set to null below, so
    // a second call does nothing.
    if (!g || !g->boxes) return;
    // A group freed during logging leaves the log, which would otherwise hand out a pointer to it.
    if (g_log) g_log->erase(std::remove(g_log->begin(), g_log->end(), g), g_log->end());
    // The loop runs over a copy, so a detach that leads back into the group can't upset the
    // iteration.
    for (object *b : std::vector<object *>(*g->boxes)) object_detach_byptr(g, b);
    delete g->boxes;
    g->boxes = nullptr;
    // Each component takes itself out of the list as it goes.
    for (BoxGroupComponent *c : std::vector<BoxGroupComponent *>(*g->components))
        jboxgroup_faces().destroy(c);
    delete g->components;
    g->components = nullptr;
    for (object *v : *g->views)
        if (!object_isnogood(v)) object_detach_byptr(g, v);
    delete g->views;
    g->views = nullptr;
}

long jboxgroup_newforpatcherview(object *view, object *patcher, long count, atom *boxes)
{
    if (!patcher || count < 1 || !boxes || !jpatcher_valid(patcher)) return -1;
    jboxgroup *g = jboxgroup_new(nullptr, count, boxes);
    if (!g) return -1;
    linklist *l = group_list(patcher, true);
    if (!l) {
        object_free(g);
        return -1;
    }
    // Set before jboxgroup_show, which measures the boxes through this patcher.
    g->patcher = patcher;
    linklist_append(l, g);
    // Taken after the append, so the first group gets 1; 0 is what jboxgroup_getindex answers for
    // something that isn't a group.
    g->index = linklist_getsize(l);
    if (view && !object_isnogood(view)) {
        attach_view(g, view);
        jboxgroup_show(g, view);
        if (BoxGroupComponent *c = jboxgroup_component_for(g, view)) jboxgroup_faces().set_selected(c, true);
    }
    return 0;
}

void jboxgroup_appendbox(jboxgroup *g, object *box)
{
    // A box already in the group is passed over, so it is attached once and a single detach ends
    // its notifications.
    if (!is_group(g) || !g->boxes || !box || holds(g, box)) return;
    g->boxes->push_back(box);
    object_attach_byptr_register(g, box, S("box"));
}

// A result of 1 means that one box or none was left and the group has been freed, so the caller
// must not use g again. In the other cases the result is 0.
long jboxgroup_removebox(jboxgroup *g, object *box, object *view)
{
    if (!is_group(g) || !box || !holds(g, box)) return 0;
    detach_box(g, box);
    if (g->boxes->size() <= 1) {
        jpatcher_freegroup(reinterpret_cast<jpatcher *>(g->patcher), g);
        return 1;
    }
    jboxgroup_show(g, view);
    return 0;
}

void jpatcher_freegroup(jpatcher *p, jboxgroup *g)
{
    if (!is_group(g)) return;
    // The group leaves the list before it is freed, so the list keeps no pointer to a freed group.
    // If the patcher has no list, the group is still freed.
    if (linklist *l = group_list(reinterpret_cast<object *>(p), false)) linklist_chuckobject(l, g);
    object_free(g);
}

long jboxgroup_boxes_forgroup(jboxgroup *g, long *count, atom **boxes)
{
    if (!is_group(g) || !count || !boxes || !g->boxes || g->boxes->empty()) return -1;
    // The array is new memory that the caller must free. Both outputs are written only on success.
    atom *a = new_atoms(*g->boxes);
    if (!a) return -1;
    *count = static_cast<long>(g->boxes->size());
    *boxes = a;
    return 0;
}

long jboxgroup_boxes_forbox(object *box, long *count, atom **boxes)
{
    if (!box || !jbox_valid(box)) return -1;
    const std::vector<jboxgroup *> groups = groups_of(jbox_get_patcher(box));
    // Searched from the end, so the group added last wins when a box is in several: with the box
    // in the first and third group, the third answers.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        if (!holds(*it, box)) continue;
        if (count && boxes) return jboxgroup_boxes_forgroup(*it, count, boxes);
        return 0;
    }
    return -1;
}

long jboxgroup_boxisgrouped(object *box)
{
    return jboxgroup_boxes_forbox(box, nullptr, nullptr) == 0 ? 1 : 0;
}

linklist *jpatcher_getboxgroups(jpatcher *p)
{
    return group_list(reinterpret_cast<object *>(p), false);
}

long jboxgroup_getindex(jboxgroup *g)
{
    return is_group(g) ? g->index : 0;
}

// ---- saved form ------------------------------------------------------------------

void jboxgroup_appendtodictionary(jpatcher *p, dictionary *d)
{
    if (!d) return;
    append_groups(d, groups_of(reinterpret_cast<object *>(p)));
}

void patcherview_appendgroupstodictionary(object *view, dictionary *d, long count, atom *boxes)
{
    if (!d || count < 1 || !boxes) return;
    linklist *held = patcherview_getgroupsforboxes(view, count, boxes);
    if (!held) return;
    std::vector<jboxgroup *> groups;
    const long n = linklist_getsize(held);
    // Saved in the patcher's order, whatever order the question found them in.
    for (long i = n - 1; i >= 0; --i) groups.push_back(static_cast<jboxgroup *>(linklist_getindex(held, i)));
    // The list is freed before its groups are written, so it must not own them.
    object_free(held);
    append_groups(d, groups);
}

void jboxgroup_restorefromdictionary(jpatcher *p, dictionary *d)
{
    if (!d || !jpatcher_valid(reinterpret_cast<object *>(p))) return;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S("boxgroups"), &ac, &av) != RUV_ERR_NONE || !av) return;
    const std::vector<atom> entries(av, av + ac);
    for (const atom &e : entries) {
        std::vector<atom> found;
        for (const atom &id : saved_ids(e)) {
            // If a name change is recorded for the saved id, the box is looked up under its new
            // id, otherwise under the saved one.
            symbol *now = jpatcher_getnamechange(p, atom_getsym(&id));
            object *b = jpatcher_getboxfromid(p, now ? now : atom_getsym(&id));
            if (!b) continue;
            atom a;
            atom_setobj(&a, b);
            found.push_back(a);
        }
        // Ids without a box are skipped. A group of which no box is found isn't made, since
        // jboxgroup_newforpatcherview needs at least one.
        if (found.empty()) continue;
        jboxgroup_newforpatcherview(jpatcher_getnthview(p, 0), reinterpret_cast<object *>(p),
                                    static_cast<long>(found.size()), found.data());
    }
}

// ---- the new-group log ----------------------------------------------------------

void jboxgroup_beginlognewgroups(void)
{
    // Starting again while a log is running drops the old one; on a first start the pointer is
    // null, which delete accepts.
    delete g_log;
    g_log = new std::vector<jboxgroup *>();
}

void jboxgroup_endlognewgroups(void)
{
    delete g_log;
    g_log = nullptr;
}

long jboxgroup_loggedgroupscount(void)
{
    return g_log ? static_cast<long>(g_log->size()) : 0;
}

long jboxgroup_boxes_forloggedgroup(long index, long *count, atom **boxes)
{
    // The index counts the logged groups that still exist: freeing one moves the later ones down,
    // so an index kept from before may mean another group.
    if (!g_log || index < 0 || index >= static_cast<long>(g_log->size())) return -1;
    return jboxgroup_boxes_forgroup((*g_log)[index], count, boxes);
}

// ---- views ---------------------------------------------------------------------

void jboxgroup_attach_patcherview(object *view)
{
    if (!view || object_isnogood(view)) return;
    object *patcher = nullptr;
    object_obex_lookup(view, S("#P"), &patcher);
    for (jboxgroup *g : groups_of(patcher)) {
        attach_view(g, view);
        jboxgroup_show(g, view);
    }
}

void jboxgroup_updaterect(jboxgroup *g, object *view)
{
    if (!is_group(g) || !view || object_isnogood(view) || g->boxes->empty()) return;
    std::vector<atom> a(g->boxes->size());
    for (size_t i = 0; i < a.size(); ++i) atom_setobj(&a[i], (*g->boxes)[i]);
    rect span{};
    // Written as negated comparisons, so a width or height that is not a number is turned away as
    // well as zero or less.
    if (jpatcher_boxspan(reinterpret_cast<jpatcher *>(g->patcher), view, static_cast<long>(a.size()),
                         a.data(), &span) != 0 ||
        !(span.width > 0) || !(span.height > 0))
        return;
    // A view has one component for each group: an existing one only gets the current boxes, and a
    // new one is made further down.
    if (BoxGroupComponent *c = jboxgroup_component_for(g, view)) {
        jboxgroup_faces().set_boxes(c, *g->boxes);
        return;
    }
    void *canvas = nullptr;
    // With no make function in the table, or a view that can't name its canvas, the group simply
    // stays without a frame there.
    if (!jboxgroup_faces().make || !zgetfn(view, S("patchercomponent"))) return;
    object_method(view, S("patchercomponent"), &canvas);
    if (!canvas) return;
    // Attached before the component is made, so that the group hears when the view is freed and
    // destroys the frame with it.
    attach_view(g, view);
    g->components->push_back(jboxgroup_faces().make(canvas, g, *g->boxes));
}

void jboxgroup_show(jboxgroup *g, object *view)
{
    if (!is_group(g) || !view) return;
    jboxgroup_updaterect(g, view);
    BoxGroupComponent *c = jboxgroup_component_for(g, view);
    // In a locked view the component is made or updated but not shown, so callers can come here
    // without testing the lock themselves.
    if (c && !object_attr_getlong(view, S("locked"))) jboxgroup_faces().show(c);
}

void *jboxgroup_componentforpatcherview(jboxgroup *g, object *view)
{
    return jboxgroup_component_for(g, view);
}

// An attribute that can't be read counts as no selection. One selected box of the group is enough,
// and the array is freed before returning.
long jboxgroup_intersects_selection(jboxgroup *g, object *view)
{
    if (!is_group(g) || !view || object_isnogood(view)) return 0;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) != RUV_ERR_NONE) return 0;
    bool any = false;
    for (long i = 0; i < ac && av && !any; ++i)
        any = atom_gettype(av + i) == atomtype_obj && holds(g, static_cast<object *>(atom_getobj(av + i)));
    if (av) sysmem_freeptr(av);
    return any ? 1 : 0;
}
