// The controller's edits that make and remove boxes and cords: boxes from box
// dictionaries with the processing every new box gets (selection, placement,
// collision avoidance, automatic connection, the record of the edit), removal that
// keeps what re-creates the boxes with their ids, stacking places and cords, and
// cords made, completed, connected and removed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/fontmap.h"
#include "ruv/jboxgroup.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/msgdebug.h"
#include "ruv/newobj.h"
#include "ruv/objectcollection.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/string.h"
#include "ruv/sysmem.h"

using namespace jpc;

namespace {

// Copies the patcher's log of new boxes, frees the array it was handed and drops boxes that are no
// longer valid. The result is empty when the log can't be read, so callers test for empty rather
// than for an error. It must run before jpatcher_endlognewobjects closes the log.
std::vector<object *> logged_boxes(jpatcher *p)
{
    long n = 0;
    object **boxes = nullptr;
    std::vector<object *> out;
    if (jpatcher_getnewobjects(p, &n, &boxes) == RUV_ERR_NONE && boxes) {
        out.assign(boxes, boxes + n);
        sysmem_freeptr(boxes);
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](object *b) { return !jbox_valid(b); }), out.end());
    return out;
}

// The smallest rectangle around the boxes, in the rectangle attribute named by `which`. Boxes {10,
// 20, 30, 40} and {50, 10, 20, 20} give left 10, top 10, right 70, bottom 60, so {10, 10, 60, 50}.
rect span_of(const std::vector<object *> &boxes, symbol *which)
{
    double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
    for (object *o : boxes) {
        const rect x = box_rect(o, which);
        l = std::min(l, x.x), t = std::min(t, x.y);
        r = std::max(r, x.x + x.width), b = std::max(b, x.y + x.height);
    }
    // Without boxes the edges are still infinite, so a zero rectangle is returned instead.
    return boxes.empty() ? rect{} : rect{l, t, r - l, b - t};
}

// The comparisons are strict: rectangles that only share an edge don't intersect.
// jpatchercontroller_movetoavoidcollision depends on this, since it puts its test rectangle
// exactly on the right edge of what it hit.
bool intersects(const rect &a, const rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Shifts the boxes together, keeping their places relative to each other. A zero shift returns
// early, so callers can pass a computed distance without testing it and no move is made for
// nothing.
void move_all(jpatchercontroller *c, const std::vector<object *> &boxes, symbol *which, double dx, double dy)
{
    if (boxes.empty() || (dx == 0 && dy == 0)) return;
    std::vector<atom> a = object_atoms(boxes);
    jpatchercontroller_moveboxes(c, static_cast<long>(a.size()), a.data(), which, dx, dy);
}

// The box classes that may open for text editing as soon as they are made;
// jpatchercontroller_processnewobjects asks this only when a single box was made.
bool autoedit_class(object *box)
{
    symbol *cls = object_classname(box);
    return cls == S("newobj") || cls == S("message") || cls == S("comment");
}

// Declared ahead because line_dictionaries uses it before its definition.
std::vector<atom> packed(std::vector<atom> items, symbol *key);

dictionary *box_dictionary(object *box)
{
    return jbox_savedform(box);
}

// Builds {patchline: {...}}, the form jpatcher_newpatchline is given in ctl_newlines. The cord
// writes itself into the inner dictionary. The caller owns the result, which is null if either
// dictionary couldn't be made.
dictionary *line_dictionary(object *line)
{
    dictionary *inner = dictionary_new();
    dictionary *entry = dictionary_new();
    if (!inner || !entry) {
        // One of the two may have been made even though the other failed, so each is freed on its
        // own.
        if (inner) object_free(inner);
        if (entry) object_free(entry);
        return nullptr;
    }
    object_method(line, jp_syms().appendtodictionary, inner);
    dictionary_appenddictionary(entry, jp_syms().patchline, reinterpret_cast<object *>(inner));
    return entry;
}

// The recorded form of cords, ready as arguments for "newlines". Cords without a dictionary are
// left out. One cord stays a dictionary atom, while two or more come back as a single text atom,
// so the size of the result is not the number of cords.
std::vector<atom> line_dictionaries(const std::vector<object *> &lines)
{
    std::vector<atom> out;
    for (object *l : lines)
        if (dictionary *d = line_dictionary(l)) {
            atom a;
            atom_setobj(&a, d);
            out.push_back(a);
        }
    return packed(out, jp_syms().lines);
}

// Many box or cord dictionaries are kept as one JSON text {key: [...]}: an undo step
// of a large paste or removal then holds about as much as the text of what it
// re-creates. The dictionaries are freed.
std::vector<atom> packed(std::vector<atom> items, symbol *key)
{
    // None or one gains nothing from being text and is returned as it is; unpacked accepts both
    // forms.
    if (items.size() < 2) return items;
    dictionary *d = dictionary_new();
    atomarray *a = d ? atomarray_new(static_cast<long>(items.size()), items.data()) : nullptr;
    if (!a) {
        if (d) object_free(d);
        // Without a container the items are handed back unpacked, still alive and still usable as
        // arguments.
        return items;
    }
    // Makes the array own the item dictionaries, so freeing `d` below also frees them. After this
    // point the atoms in `items` must not be used again.
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, key, reinterpret_cast<object *>(a));
    jsonwriter *w = jsonwriter_new();
    std::string text;
    if (w && jsonwriter_writedictionary(w, d) == 0) {
        ruv_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        if (h && *h) text = *h;
    }
    if (w) object_free(w);
    object_free(d);
    // If nothing was written there is no string, and the result is an empty list rather than an
    // atom with no content.
    string *str = text.empty() ? nullptr : string_new(text.c_str());
    std::vector<atom> out;
    if (str) {
        atom t;
        atom_setobj(&t, str);
        out.push_back(t);
    }
    return out;
}

// The dictionaries of recorded arguments: dictionaries as they are, JSON texts read
// back. Dictionaries read from text go to `owned`, which the caller frees.
std::vector<atom> unpacked(long argc, atom *argv, symbol *key, std::vector<object *> &owned)
{
    std::vector<atom> out;
    for (long i = 0; i < argc && argv; ++i) {
        if (atomisdictionary(argv + i)) {
            out.push_back(argv[i]);
            continue;
        }
        // The object is checked for being alive before its class is asked for.
        if (argv[i].type != atomtype_obj || !argv[i].value.v_obj || object_isnogood(argv[i].value.v_obj) ||
            object_classname(argv[i].value.v_obj) != S("string"))
            continue;
        const char *text = string_getptr(static_cast<string *>(argv[i].value.v_obj));
        jsonreader *r = jsonreader_new();
        atom parsed{};
        if (r && text && jsonreader_parse(r, text, &parsed) == 0 && atomisdictionary(&parsed)) {
            auto *d = static_cast<dictionary *>(parsed.value.v_obj);
            // Only the outer dictionary is listed for freeing; the entries taken from it below go
            // with it.
            owned.push_back(reinterpret_cast<object *>(d));
            long ac = 0;
            atom *av = nullptr;
            if (dictionary_getatoms(d, key, &ac, &av) == RUV_ERR_NONE && av)
                for (long k = 0; k < ac; ++k)
                    if (atomisdictionary(av + k)) out.push_back(av[k]);
        } else if (parsed.type == atomtype_obj && parsed.value.v_obj) {
            object_free(static_cast<object *>(parsed.value.v_obj));
        }
        if (r) object_free(r);
    }
    return out;
}

// Call this once the boxes or cords have been made from the unpacked dictionaries, not before.
// Clearing the list makes a second call harmless.
void free_owned(std::vector<object *> &owned)
{
    for (object *o : owned) object_free(o);
    owned.clear();
}

// The patcher hands back an allocated atom array, which is copied and freed here. An empty box
// list asks nothing and gives no cords.
std::vector<object *> touching_lines(jpatcher *p, const std::vector<object *> &boxes)
{
    std::vector<atom> a = object_atoms(boxes);
    long n = 0;
    atom *lines = nullptr;
    std::vector<object *> out;
    if (!a.empty() &&
        jpatcher_getsemiconnectedlines(p, static_cast<long>(a.size()), a.data(), &n, &lines) ==
            RUV_ERR_NONE &&
        lines) {
        for (long i = 0; i < n; ++i) out.push_back(static_cast<object *>(atom_getobj(lines + i)));
        sysmem_freeptr(lines);
    }
    return out;
}

// The groups that lose some of the boxes: undoing the removal makes again each group
// it deletes (fewer than two members left) and puts the boxes back into each group
// that stays. Recorded ahead of the boxes' own undo, which records at the front of
// the list and so runs first: the boxes are back when their groups are made.
void save_groups(jpatchercontroller *c, const std::vector<object *> &boxes)
{
    linklist *groups = jpatcher_getboxgroups(c->patcher);
    for (long i = 0; groups && i < linklist_getsize(groups); ++i) {
        auto *g = static_cast<jboxgroup *>(linklist_getindex(groups, i));
        long n = 0;
        atom *av = nullptr;
        if (jboxgroup_boxes_forgroup(g, &n, &av) != 0 || !av) continue;
        std::vector<object *> members;
        for (long k = 0; k < n; ++k) members.push_back(static_cast<object *>(atom_getobj(av + k)));
        sysmem_freeptr(av);
        // Counts the members that are not being removed.
        const auto left = std::count_if(members.begin(), members.end(), [&boxes](object *m) {
            return std::find(boxes.begin(), boxes.end(), m) == boxes.end();
        });
        // The group loses none of its members, so undo has nothing to do for it.
        if (left == static_cast<long>(members.size())) continue;
        // Both messages name the full membership, not just the removed boxes. Removing two boxes
        // of a group of three leaves one, so undo makes the group again from all three; removing
        // one leaves two, so undo appends to the group that stayed.
        add_undo(c, S(left < 2 ? "boxgroup_create" : "boxgroup_append"), monikers(c->patcher, members));
    }
}

void remove_boxes(jpatchercontroller *c, const std::vector<object *> &boxes)
{
    std::vector<atom> a = object_atoms(boxes);
    if (!a.empty()) jpatcher_remove(c->patcher, S("remove"), static_cast<long>(a.size()), a.data());
}

// Connects the new box to the one box, or into the one cord, that was selected.
void autoconnect(jpatchercontroller *c, object *box)
{
    jpatcher *p = c->patcher;
    std::vector<object *> selboxes, sellines;
    // Saved boxes may have gone since, and the new box must not be connected to itself.
    for (atom &a : *c->savedBoxes)
        if (a.type == atomtype_obj && jbox_valid(a.value.v_obj) && a.value.v_obj != box)
            selboxes.push_back(static_cast<object *>(a.value.v_obj));
    for (atom &a : *c->savedLines)
        if (a.type == atomtype_obj && jpatchline_valid(a.value.v_obj))
            sellines.push_back(static_cast<object *>(a.value.v_obj));
    if (selboxes.size() == 1) {
        object *sel = selboxes[0];
        const rect rs = box_rect(sel, jp_syms().patching_rect), rn = box_rect(box, jp_syms().patching_rect);
        // The box with the smaller y feeds the other, from its first outlet into the first inlet.
        // A new box at y 50 with the selected one at 120 becomes the source; at equal y the
        // selected box is the source.
        const bool above = rn.y < rs.y;
        object *upper = above ? box : sel, *lower = above ? sel : box;
        jpatcher_connectobj(p, upper, 0, lower, 0, 0, 0, 0);
        // The connection may not have been made, so the cord is looked up and only one that is
        // found is recorded.
        if (object *l = jpatcher_findpatchline(p, upper, 0, lower, 0)) {
            std::vector<atom> d = line_dictionaries({l});
            add_do(c, S("newlines"), d);
            add_undo(c, S("removelines"), monikers(p, {l}));
        }
        return;
    }
    if (!selboxes.empty() || sellines.size() != 1) return;
    object *line = sellines[0];
    object *src = jpatchline_get_box1(line), *dst = jpatchline_get_box2(line);
    // Ends and numbers are read now because the cord is freed below, before the two new cords are
    // made.
    const long outnum = jpatchline_get_outletnum(line), innum = jpatchline_get_inletnum(line);
    if (!src || !dst) return;
    const rect r1 = box_rect(src, jp_syms().patching_rect), r2 = box_rect(dst, jp_syms().patching_rect);
    rect rn = box_rect(box, jp_syms().patching_rect);
    // Halfway between the tops of the two ends: tops at 100 and 200 put the new box at y 150. Its
    // x is left alone here.
    rn.y = (r1.y + r2.y) / 2;
    jbox_set_rect_for_sym(box, jp_syms().patching_rect, &rn);
    // Taken before the cord is removed, as the only remaining source of its color and flags.
    dictionary *format = line_dictionary(line);
    std::vector<atom> old;
    atom a;
    atom_setobj(&a, line);
    old.push_back(a);
    // Removal goes through the controller so that undo can bring the old cord back.
    jpatchercontroller_removelines(c, 1, old.data());
    // The first cord runs from the old outlet to the new box's inlet 0, the second from the new
    // box's outlet 0 to the old inlet. Each is recorded on its own, so one that can't be made
    // doesn't stop the other.
    for (auto [from, outlet, to, inlet] :
         {std::tuple{src, outnum, box, 0L}, std::tuple{box, 0L, dst, innum}}) {
        jpatcher_connectobj(p, from, outlet, to, inlet, 0, 0, 0);
        object *made = jpatcher_findpatchline(p, from, outlet, to, inlet);
        if (!made) continue;
        // The new cords take the old cord's look.
        object *inner = nullptr;
        if (format && dictionary_getdictionary(format, jp_syms().patchline, &inner) == RUV_ERR_NONE &&
            inner) {
            long ac = 0;
            atom *av = nullptr;
            for (const char *key : {"color", "hidden", "disabled"})
                if (dictionary_getatoms(reinterpret_cast<dictionary *>(inner), S(key), &ac, &av) ==
                    RUV_ERR_NONE)
                    object_attr_setvalueof(made, S(key), ac, av);
        }
        add_do(c, S("newlines"), line_dictionaries({made}));
        add_undo(c, S("removelines"), monikers(p, {made}));
    }
    if (format) object_free(format);
    std::vector<atom> two = object_atoms({src, box});
    // Placement comes after both cords: the source and new box are aligned first, then all three
    // boxes are distributed vertically.
    jpatchercontroller_alignconnections_imp(c, 2, two.data());
    std::vector<atom> three = object_atoms({src, box, dst});
    jpatchercontroller_distribute(c, jp_syms().patching_rect, S("distribute_vertically"), 3, three.data());
}

// The first argument is the flags for jpatchercontroller_processnewobjects; the rest are box
// dictionaries or packed texts. The same method serves new edits and replayed ones: during a
// replay no transaction is opened, because the running command already holds the record.
long ctl_newobjects(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 1 || !argv) return -1;
    const long flags = static_cast<long>(atom_getlong(argv));
    // Has to come before the boxes are made, since processing may add them to the selection and
    // autoconnect needs the one from before.
    if (flags & JPC_NEW_AUTOCONNECT) saveselections(c);
    std::vector<object *> owned;
    std::vector<atom> dicts = unpacked(argc - 1, argv + 1, jp_syms().boxes, owned);
    const bool inside = replaying(c);
    if (!inside)
        jpatchercontroller_begintransaction_localized(
            c, S(dicts.size() == 1 ? "insertobject" : "insertobjects"));
    // The log is how the boxes made in the loop reach jpatchercontroller_processnewobjects;
    // results in `rv` are not used.
    jpatcher_beginlognewobjects(c->patcher);
    for (atom &d : dicts) {
        atom rv{};
        jpatcher_newobject(c->patcher, nullptr, 1, &d, &rv);
    }
    free_owned(owned);
    jpatchercontroller_processnewobjects(c, view(c), flags);
    freesavedselections(c);
    // jpatchercontroller_createobject sets keepNewObjects because it reads the log after this
    // returns, and then ends the log itself.
    if (!c->keepNewObjects) jpatcher_endlognewobjects(c->patcher);
    if (!inside) jpatchercontroller_endtransaction(c);
    return 0;
}

long ctl_removeobjects(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 1 || !argv) return -1;
    long refresh = 1;
    // An optional leading number turns off the refresh during a replay when it is 0. Without it
    // the refresh is on.
    if (argv[0].type == atomtype_long) {
        refresh = static_cast<long>(argv[0].value.v_long);
        ++argv, --argc;
    }
    const std::vector<object *> boxes = resolve_boxes(c->patcher, argc, argv);
    const char *key = boxes.size() == 1 ? "removeobject" : "removeobjects";
    std::vector<atom> a = object_atoms(boxes);
    // Asked before a transaction opens, so a refusal leaves neither a change nor an empty undo
    // step.
    if (jpatchercontroller_checkdebugstack(c, static_cast<long>(a.size()), a.data(), key) != 0) return -1;
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction_localized(c, S(key));
        add_do(c, S("removeobjects"), monikers(c->patcher, boxes));
        save_groups(c, boxes);
    }
    if (inside) {
        undoable_command *running = undomanager_currentcommand(c->manager);
        // The boxes may have changed since they were recorded, so the opposite list gets their
        // present state just before they go. While undoing, the do list is refreshed, so redo
        // makes the boxes as they are now; while redoing, it is the undo list.
        if (refresh && running)
            jpatchercontroller_refreshboxes(
                c, running, undomanager_insideundo(c->manager) ? UNDOABLE_LIST_DO : UNDOABLE_LIST_UNDO,
                JPC_NEW_SELECT, static_cast<long>(a.size()), a.data());
        remove_boxes(c, boxes);
    } else if (jpatchercontroller_saveboxes(c, c->current, UNDOABLE_LIST_UNDO, JPC_NEW_SELECT,
                                            static_cast<long>(a.size()), a.data()) == 0) {
        remove_boxes(c, boxes);
    }
    if (!inside) jpatchercontroller_endtransaction(c);
    return 0;
}

// Makes cords from dictionaries or packed text. The result is that of the last cord tried, or -1
// when there were no dictionaries, so it doesn't tell whether earlier ones failed.
long ctl_newlines(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c) return -1;
    const bool inside = replaying(c);
    std::vector<object *> owned;
    std::vector<atom> dicts = unpacked(argc, argv, jp_syms().lines, owned);
    if (!inside)
        jpatchercontroller_begintransaction_localized(c, S(dicts.size() == 1 ? "insertline" : "insertlines"));
    std::vector<object *> made;
    long result = -1;
    for (atom &d : dicts) {
        atom rv{};
        result = jpatcher_newpatchline(c->patcher, nullptr, 1, &d, &rv);
        auto *l = static_cast<object *>(atom_getobj(&rv));
        // Only cords that really exist are selected and recorded.
        if (l && jpatchline_valid(l)) made.push_back(l);
    }
    free_owned(owned);
    if (!loading_log(c)) add_to_selection(c, S("selectedlines"), made);
    // Recorded after the making, because the undo arguments name the cords just made.
    if (!inside) {
        add_undo(c, S("removelines"), monikers(c->patcher, made));
        add_do(c, S("newlines"), line_dictionaries(made));
        jpatchercontroller_endtransaction(c);
    }
    return result;
}

// Frees the cords after recording them. Unlike box removal it goes ahead whether or not a cord
// could be recorded.
long ctl_removelines(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c) return -1;
    const std::vector<object *> lines = resolve_lines(c->patcher, argc, argv);
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction_localized(c, S(argc == 1 ? "removeline" : "removelines"));
        add_do(c, S("removelines"), monikers(c->patcher, lines));
        // The dictionaries must be built while the cords still exist, so this comes before the
        // loop that frees them.
        add_undo(c, S("newlines"), line_dictionaries(lines));
    }
    for (object *l : lines)
        if (jpatchline_valid(l)) object_free(l);
    if (!inside) jpatchercontroller_endtransaction(c);
    return 0;
}

// Expects a cord, a box and an inlet number, in that order and of exactly these types. It finishes
// a cord that already exists by calling the cord's own method.
long ctl_completeconnection(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 3 || !argv || argv[0].type != atomtype_obj || argv[1].type != atomtype_obj ||
        argv[2].type != atomtype_long)
        return -1;
    auto *line = static_cast<object *>(argv[0].value.v_obj);
    auto *box = static_cast<object *>(argv[1].value.v_obj);
    static symbol *complete = gensym("completeconnection");
    if (!jpatchline_valid(line) || !zgetfn(line, complete)) return -1;
    const bool inside = replaying(c);
    if (!inside) jpatchercontroller_begintransaction_localized(c, S("connect"));
    const long r = static_cast<long>(reinterpret_cast<intptr_t>(object_method(
        line, complete, box, reinterpret_cast<void *>(static_cast<intptr_t>(argv[2].value.v_long)))));
    // A result of 0 counts as connected. The cord is checked again because the call may have done
    // away with it, and during a replay nothing is recorded.
    if (r == 0 && !inside && jpatchline_valid(line)) {
        add_do(c, S("newlines"), line_dictionaries({line}));
        add_undo(c, S("removelines"), monikers(c->patcher, {line}));
    }
    if (!inside) jpatchercontroller_endtransaction(c);
    return r;
}

}  // namespace

// Puts the flags ahead of the dictionaries, the layout ctl_newobjects reads. A count of 0 is
// accepted and makes no boxes.
long jpatchercontroller_newobjects(jpatchercontroller *c, long flags, long count, atom *dictionaries)
{
    if (!c || count < 0 || (count && !dictionaries)) return -1;
    std::vector<atom> a(1);
    atom_setlong(&a[0], flags);
    if (count) a.insert(a.end(), dictionaries, dictionaries + count);
    return ctl_newobjects(c, S("newobjects"), static_cast<long>(a.size()), a.data());
}

// Makes one box from a bare box dictionary and returns it, or null if none was made. The
// dictionary is cloned, so the caller still owns `d`, and the clone goes with the wrapper.
object *jpatchercontroller_createobject(jpatchercontroller *c, dictionary *d, long flags)
{
    if (!c || !d) return nullptr;
    dictionary *wrap = dictionary_new();
    dictionary *copy = dictionary_clone(d);
    if (!wrap || !copy) {
        if (wrap) object_free(wrap);
        if (copy) object_free(copy);
        return nullptr;
    }
    dictionary_appenddictionary(wrap, jp_syms().box, reinterpret_cast<object *>(copy));
    // Keeps the log open past ctl_newobjects, which is what lets logged_boxes find the new box.
    // The flag is cleared and the log ended below, or later boxes would be logged with this one.
    c->keepNewObjects = 1;
    atom a;
    atom_setobj(&a, wrap);
    jpatchercontroller_newobjects(c, flags, 1, &a);
    const std::vector<object *> made = logged_boxes(c->patcher);
    c->keepNewObjects = 0;
    jpatcher_endlognewobjects(c->patcher);
    object_free(wrap);
    return made.empty() ? nullptr : made.front();
}

// Applies the flagged steps to every box in the open log. The order matters: boxes get their
// attributes and selection, then their places, then cords, and only then are they recorded, so
// redo re-creates the final state. Each path returns -1, and ctl_newobjects ignores it.
long jpatchercontroller_processnewobjects(jpatchercontroller *c, object *v, long flags)
{
    if (!c) return -1;
    const std::vector<object *> boxes = logged_boxes(c->patcher);
    if (boxes.empty()) {
        // The request to edit the next box is dropped even when no box was made, so it can't carry
        // over to a later edit.
        c->autoEditNext = 0;
        return -1;
    }
    const bool inside = replaying(c);
    const bool autoedit = c->autoEditNext && boxes.size() == 1 && autoedit_class(boxes[0]);
    std::vector<atom> a = object_atoms(boxes);
    const long n = static_cast<long>(a.size());
    if (v) {
        // A box made while the view shows the presentation is added to the presentation. A replay
        // skips this, as the recorded dictionaries already carry the box's state.
        if (!inside && rect_name_for_view(v) == jp_syms().presentation_rect) {
            atom on;
            atom_setlong(&on, 1);
            jpatchercontroller_setattr(c, n, a.data(), jp_syms().presentation, -1, 1, &on);
        }
        // A box about to be opened for editing is not selected here, nor are boxes made while a
        // log loads or in a locked view.
        if ((flags & JPC_NEW_SELECT) && !loading_log(c) && !autoedit && !view_locked(v))
            add_to_selection(c, S("selectedboxes"), boxes);
    }
    if ((flags & JPC_NEW_FRONT) && !inside) {
        atom rv{};
        object_method_typed(c->patcher, S("bringtofront"), n, a.data(), &rv);
    }
    if (flags & JPC_NEW_FIXWIDTH)
        for (object *b : boxes) jpatchercontroller_dofixwidth(c, b, nullptr);
    if ((flags & JPC_NEW_PROTOTYPE) && c->prototypeName) {
        for (object *b : boxes) jbox_set_prototypename(b, c->prototypeName);
        // The prototype name serves one batch of boxes and is then forgotten.
        c->prototypeName = nullptr;
    }
    if (flags & JPC_NEW_RECENT) {
        symbol *name_space = c->patcher->classnamespace ? c->patcher->classnamespace : S("box");
        for (object *b : boxes) objectcollection_addobject(name_space, S("recent"), b);
    }
    if (v) {
        symbol *which = rect_name_for_view(v);
        if ((flags & JPC_NEW_KEEPONSCREEN) && !loading_log(c) && zgetfn(v, S("getvisiblecanvasrect"))) {
            rect visible{};
            object_method(v, S("getvisiblecanvasrect"), &visible);
            // The offset starts over at 15, 15 once it comes within 50 of the right or bottom
            // edge. With a visible area from 0 to 800 across, an x offset of 760 is past 750, so
            // both values are reset.
            if (c->pasteOffset[0] > visible.x + visible.width - 50 ||
                c->pasteOffset[1] > visible.y + visible.height - 50)
                c->pasteOffset[0] = c->pasteOffset[1] = 15;
            const rect span = span_of(boxes, which);
            // Only boxes wholly outside the visible area are moved, as a group, so that their top
            // left corner lands at the paste offset within it.
            if (!intersects(span, visible))
                move_all(c, boxes, which, visible.x + c->pasteOffset[0] - span.x,
                         visible.y + c->pasteOffset[1] - span.y);
        }
        if (flags & JPC_NEW_OFFSET) {
            pt o{};
            jpatcher_getoffset(c->patcher, &o);
            // The span is measured again because the step above may have moved the boxes.
            const rect span = span_of(boxes, which);
            move_all(c, boxes, which, o.x - span.x, o.y - span.y);
        }
        // A replay scrolls to the boxes even without the flag, so that undo and redo show what
        // they brought back.
        if (!loading_log(c) && (inside || (flags & JPC_NEW_SCROLL)) && zgetfn(v, S("scrollviewtoshow"))) {
            rect span = span_of(boxes, which);
            object_method(v, S("scrollviewtoshow"), &span, reinterpret_cast<void *>(1));
        }
        if (flags & JPC_NEW_ASSIGNPOSITION)
            jpatchercontroller_assignboxposition(c, n, a.data(), which, c->assignedPosition[0],
                                                 c->assignedPosition[1]);
    }
    // Runs after the placing steps, as it tests the places the boxes ended up in.
    if (flags & JPC_NEW_AVOIDCOLLISION) jpatchercontroller_movetoavoidcollision(c, n, a.data(), v);
    if (flags & JPC_NEW_AUTOCONNECT) autoconnect(c, boxes[0]);
    if (!(flags & JPC_NEW_NORECORD) && c->current && !inside) {
        add_undo(c, S("removeobjects"), monikers(c->patcher, boxes));
        // The offset flag is left out of the record: the saved dictionaries hold the final places,
        // and redo would otherwise shift the boxes away from them.
        jpatchercontroller_saveboxes(c, c->current, UNDOABLE_LIST_DO, flags & ~JPC_NEW_OFFSET, n, a.data());
    }
    if (v && autoedit) {
        atom box;
        atom_setobj(&box, boxes[0]);
        object_method_typed(v, S("begineditbox"), 1, &box, nullptr);
    }
    c->autoEditNext = 0;
    return -1;
}

// Copies the atoms and runs the same path as the "removeobjects" message. No leading number is
// added, so the refresh stays on.
long jpatchercontroller_removeobjects(jpatchercontroller *c, long count, atom *boxes)
{
    if (!c || count < 1 || !boxes) return -1;
    std::vector<atom> a(boxes, boxes + count);
    return ctl_removeobjects(c, S("removeobjects"), count, a.data());
}

// Accepts a count of 0, which resolves to no cords.
long jpatchercontroller_removelines(jpatchercontroller *c, long count, atom *lines)
{
    if (!c || count < 0 || (count && !lines)) return -1;
    std::vector<atom> a(lines, lines + count);
    return ctl_removelines(c, S("removelines"), count, a.data());
}

long jpatchercontroller_completeconnection(jpatchercontroller *c, object *line, object *box, long inlet)
{
    atom a[3];
    atom_setobj(a, line);
    atom_setobj(a + 1, box);
    atom_setlong(a + 2, inlet);
    return ctl_completeconnection(c, S("completeconnection"), 3, a);
}

// Connects two boxes and records the cord under the transaction name `key`, or "insertobject" if
// it is null. Invalid boxes, an existing cord and a connection that wasn't made all return 0
// without a record; -1 means only that there is no controller.
long jpatchercontroller_connectobjects(jpatchercontroller *c, object *source, long outlet,
                                       object *destination, long inlet, symbol *key)
{
    if (!c) return -1;
    jpatcher *p = c->patcher;
    if (!jbox_valid(source) || !jbox_valid(destination)) return 0;
    // An identical cord is left as it is, so that undoing this edit can't remove a cord made by an
    // earlier one.
    if (jpatcher_findpatchline(p, source, outlet, destination, inlet)) return 0;
    jpatcher_connectobj(p, source, outlet, destination, inlet, 0, 0, 0);
    if (replaying(c)) return 0;
    object *line = jpatcher_findpatchline(p, source, outlet, destination, inlet);
    if (!line) return 0;
    jpatchercontroller_begintransaction_localized(c, key ? key : S("insertobject"));
    add_do(c, S("newlines"), line_dictionaries({line}));
    add_undo(c, S("removelines"), monikers(p, {line}));
    jpatchercontroller_endtransaction(c);
    return 0;
}

// Connects the first logged box. It needs a log that is still open and the selections saved by
// saveselections, so it belongs between those steps and their cleanup.
void jpatchercontroller_autoconnectnewobjects(jpatchercontroller *c)
{
    if (!c) return;
    const std::vector<object *> boxes = logged_boxes(c->patcher);
    if (!boxes.empty()) autoconnect(c, boxes[0]);
}

// Moves the boxes to the right, as a group, until they are clear of all others; y never changes.
// Returns 0 when they are clear or there is nothing to test, otherwise the number of boxes still
// in the way.
long jpatchercontroller_movetoavoidcollision(jpatchercontroller *c, long count, atom *boxes, object *v)
{
    if (!c) return 0;
    const std::vector<object *> mine = resolve_boxes(c->patcher, count, boxes);
    if (mine.empty()) return 0;
    symbol *which = rect_name_for_view(v);
    std::vector<object *> others;
    for (object *b : newest_first(c->patcher->boxes))
        if (std::find(mine.begin(), mine.end(), b) == mine.end()) others.push_back(b);
    if (others.empty()) return 0;
    rect test = span_of(mine, which);
    // Leaves a margin of 3 on each side. A box at x 100, width 50, is tested from 97 to 153.
    test.x -= 3, test.y -= 3, test.width += 6, test.height += 6;
    const double start = test.x;
    long result = 0;
    for (;;) {
        std::vector<object *> hit;
        for (object *o : others)
            if (intersects(test, box_rect(o, which))) hit.push_back(o);
        result = static_cast<long>(hit.size());
        if (hit.empty()) break;
        const rect over = span_of(hit, which);
        // Jumps to the right edge of everything hit. If the box at 100 meets one reaching from 120
        // to 180, the test goes from 97 to 180, and the box moves by 83 to 183, 3 clear of the
        // other. Each jump goes strictly right, so the loop ends.
        test.x = over.x + over.width;
        // Past 500 the search gives up, and the boxes stay where they were.
        if (test.x - start > 500) return result;
    }
    move_all(c, mine, which, test.x - start, 0);
    return result;
}

// Builds the "newobjects" call that makes the given boxes again, with their stacking places. If
// `lines` is given it receives a second call for the cords touching them, or null if there are
// none; the caller owns both. Returns null when no box is resolved.
invocation *jpatchercontroller_create_newobjects_invocation(jpatchercontroller *c, long flags, long count,
                                                            atom *boxes, invocation **lines)
{
    if (lines) *lines = nullptr;
    if (!c) return nullptr;
    jpatcher *p = c->patcher;
    const std::vector<object *> given = resolve_boxes(p, count, boxes);
    if (given.empty()) return nullptr;
    // The given boxes are marked so that the walk below can follow the patcher's order instead of
    // the caller's. Push and pop bracket the marks, so marks set by others survive; nothing
    // between them returns early.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    for (object *b : given) jpatcher_box_settemp(p, reinterpret_cast<jbox *>(b), 1);
    std::vector<atom> args(1);
    atom_setlong(&args[0], flags);
    const ObjectList &list = *p->boxes;  // front to back
    for (size_t i = 0; i < list.size(); ++i) {
        object *b = list[i];
        if (!jpatcher_box_checktemp(p, reinterpret_cast<jbox *>(b))) continue;
        dictionary *inner = box_dictionary(b);
        dictionary *entry = inner ? dictionary_new() : nullptr;
        if (!entry) {
            if (inner) object_free(inner);
            continue;
        }
        dictionary_deleteentry(inner, S("orderbefore"));
        dictionary_deleteentry(inner, S("orderfront"));
        // Each box names the one directly in front of it. For A, B, C from the front, saving B and
        // C gives B before A and C before B. B is made first, so the neighbour C refers to exists
        // by then. The frontmost box has no neighbour and gets "orderfront".
        if (i > 0)
            dictionary_appendsym(inner, S("orderbefore"), jbox_get_id(list[i - 1]));
        else
            dictionary_appendlong(inner, S("orderfront"), 1);
        dictionary_appenddictionary(entry, jp_syms().box, reinterpret_cast<object *>(inner));
        atom a;
        atom_setobj(&a, entry);
        args.push_back(a);
    }
    jpatcher_box_poptemp(p);
    if (lines) {
        const std::vector<object *> cords = touching_lines(p, given);
        if (!cords.empty()) *lines = make(c, S("newlines"), line_dictionaries(cords));
    }
    // Only the dictionaries are packed. The flags stay a plain first atom, where ctl_newobjects
    // reads them.
    std::vector<atom> all(1, args[0]);
    for (atom &a : packed(std::vector<atom>(args.begin() + 1, args.end()), jp_syms().boxes)) all.push_back(a);
    return make(c, S("newobjects"), all);
}

invocation *jpatchercontroller_create_newlines_invocation(jpatchercontroller *c, long count, atom *lines)
{
    if (!c || count < 1) return nullptr;
    return make(c, S("newlines"), line_dictionaries(resolve_lines(c->patcher, count, lines)));
}

invocation *jpatchercontroller_create_removelines_invocation(jpatchercontroller *c, long count, atom *lines)
{
    if (!c || count < 1) return nullptr;
    return make(c, S("removelines"), monikers(c->patcher, resolve_lines(c->patcher, count, lines)));
}

invocation *jpatchercontroller_create_removeobjects_invocation(jpatchercontroller *c, long count, atom *boxes)
{
    if (!c || count < 1) return nullptr;
    return make(c, S("removeobjects"), monikers(c->patcher, resolve_boxes(c->patcher, count, boxes)));
}

// Records in `list` of the command what makes the boxes and their cords again. Returns -1 if no
// box could be saved, which ctl_removeobjects takes as a reason not to remove.
long jpatchercontroller_saveboxes(jpatchercontroller *c, undoable_command *cmd, long list, long flags,
                                  long count, atom *boxes)
{
    if (!c || !cmd) return -1;
    invocation *lines = nullptr;
    invocation *made = jpatchercontroller_create_newobjects_invocation(c, flags, count, boxes, &lines);
    if (!made) {
        if (lines) object_free(lines);
        return -1;
    }
    // Boxes are made before the cords between them: the undo list runs from its front.
    if (list == UNDOABLE_LIST_DO) {
        undoable_command_add_do_invocation(cmd, made, nullptr, nullptr);
        if (lines) undoable_command_add_do_invocation(cmd, lines, nullptr, nullptr);
    } else {
        // Undo records go to the front of the list, so the one added last runs first: cords are
        // added before boxes here, the reverse of the do list.
        if (lines) undoable_command_add_undo_invocation(cmd, lines, nullptr, nullptr);
        undoable_command_add_undo_invocation(cmd, made, nullptr, nullptr);
    }
    return 0;
}

// Puts the boxes' present state into a command that is already recorded, with
// jpatchercontroller_match_newobjects to find the matching call. Cords are not asked for, so their
// record is not touched here.
long jpatchercontroller_refreshboxes(jpatchercontroller *c, undoable_command *cmd, long list, long flags,
                                     long count, atom *boxes)
{
    if (!c || !cmd) return -1;
    invocation *made = jpatchercontroller_create_newobjects_invocation(c, flags, count, boxes, nullptr);
    if (!made) return -1;
    undoable_command_add_invocation(cmd, list,
                                    list == UNDOABLE_LIST_DO ? UNDOABLE_FLAG_DOLIST : UNDOABLE_FLAG_UNDOLIST,
                                    made, jpatchercontroller_match_newobjects, nullptr);
    return 0;
}

// Needs an open transaction, as it records into the current command. It returns 0 even when there
// was no call to add.
long jpatchercontroller_savelines(jpatchercontroller *c, long list, long count, atom *lines)
{
    if (!c || !c->current) return -1;
    invocation *inv = jpatchercontroller_create_newlines_invocation(c, count, lines);
    if (inv) add(c, list, inv);
    return 0;
}

// An object on the message stack that the debugger is stopped in is still running:
// removing its box then is refused.
long jpatchercontroller_checkdebugstack(jpatchercontroller *c, long count, atom *boxes, const char *name)
{
    if (!c) return -1;
    // Without a debugger that can step, no box is held back.
    if (!msg_debug_canstep()) return 0;
    for (object *b : resolve_boxes(c->patcher, count, boxes)) {
        object *o = jbox_get_object(b);
        // The test is on the object inside the box, since that is what receives messages. One such
        // object refuses the whole removal, not just its own box.
        if (o && msg_stack_contains_object(o)) {
            const char *text = nullptr;
            localize_lookupstring(S("transactions"), S(name ? name : "removeobjects"), &text);
            // Falls back to the plain key when there is no localized text.
            object_error(o, "%s: object in use by debugger", text ? text : (name ? name : "removeobjects"));
            return -1;
        }
    }
    return 0;
}

// Applies to the next batch only: jpatchercontroller_processnewobjects clears it each time,
// whether or not a box opened for editing.
void jpatchercontroller_setautoeditnextbox(jpatchercontroller *c, long on)
{
    if (c) c->autoEditNext = on;
}

// While this is on, ctl_newobjects leaves the log of new boxes open, and ending it falls to
// whoever turned this on.
void jpatchercontroller_setkeepnewobjects(jpatchercontroller *c, long on)
{
    if (c) c->keepNewObjects = on;
}

void jpatchercontroller_register_boxes(ruvclass *c)
{
    struct Entry {
        const char *name;
        long (*fn)(jpatchercontroller *, symbol *, long, atom *);
    };
    const Entry entries[] = {
        {"newobjects", ctl_newobjects},
        {"removeobjects", ctl_removeobjects},
        {"newlines", ctl_newlines},
        {"removelines", ctl_removelines},
        {"completeconnection", ctl_completeconnection},
    };
    // These take a flags, object or text list as atoms, so recorded calls can be replayed by
    // message name with the stored arguments.
    for (const Entry &e : entries)
        class_addmethod(c, reinterpret_cast<method>(e.fn), e.name, atomtype_gimme, 0);
    // These two take typed C arguments, not atoms, and are therefore registered as atomtype_cant.
    class_addmethod(c, reinterpret_cast<method>(jpatchercontroller_createobject), "createobject",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatchercontroller_connectobjects), "connectobjects",
                    atomtype_cant, 0);
}
