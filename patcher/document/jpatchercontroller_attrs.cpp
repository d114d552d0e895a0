// The controller's attribute edits (boxes, cords, the patcher, bound objects, the
// parameter banks, defaults), snapshot edits through an object's snapshot list, box
// group edits through the patcher's first view, and parameter mapping edits through
// the mappings' hooks.
#include <cstdint>
#include <cstdio>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/newobj.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace jpc;

namespace {

// A target of an attribute edit: a box, the object in a box, or a cord.
object *target_from_atom(jpatcher *p, atom *a)
{
    // A symbol is looked up as a box. An object is checked before it is resolved, and the result
    // is checked again, since the resolved object may be a different one.
    if (a->type == atomtype_sym) return jpatcher_boxfromatom(p, a);
    if (a->type != atomtype_obj || !a->value.v_obj || object_isnogood(a->value.v_obj)) return nullptr;
    object *o = jpatcher_objectformoniker(p, static_cast<object *>(a->value.v_obj));
    return o && !object_isnogood(o) ? o : nullptr;
}

// Targets that cannot be resolved are left out without an error, so the result can be shorter than
// argc, or empty. The order of the rest is kept.
std::vector<object *> resolve_targets(jpatcher *p, long argc, atom *argv)
{
    std::vector<object *> out;
    for (long i = 0; i < argc && argv; ++i)
        if (object *o = target_from_atom(p, argv + i)) out.push_back(o);
    return out;
}

// The message is laid out as attribute name, inherited flag, value count n, n values, then the
// targets. For "hidden", -1, 1, 1 and one box, argc is 5 and n is 1: the value sits at index 3,
// and 5 - 3 - 1 = 1 target begins at index 4.
long ctl_setattr(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc <= 3 || !argv || argv[0].type != atomtype_sym) return -1;
    symbol *name = argv[0].value.v_sym;
    const long inherited = static_cast<long>(atom_getlong(argv + 1));
    const long n = static_cast<long>(atom_getlong(argv + 2));
    // At least one target must follow the values, hence >= and not >. Four atoms with n = 1 give 3
    // + 1 >= 4 and are refused.
    if (n < 0 || 3 + n >= argc) return -1;
    atom *values = argv + 3;
    const std::vector<object *> targets = resolve_targets(c->patcher, argc - 3 - n, argv + 3 + n);
    // During undo or redo the same handler carries out the recorded message, so it must neither
    // open a transaction nor record again.
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction(c, "setattr");
        // The old values have to be saved before the loop overwrites them; the matching save for
        // redo comes after the loop and reads what the attributes really hold by then.
        saveattr(c, UNDOABLE_LIST_UNDO, targets, name);
    }
    for (object *t : targets) {
        // Only a replay selects what it touches. A direct edit leaves the selection as the user
        // has it.
        if (inside) select_target(c, t);
        object_attr_setvalueof(t, name, n, values);
        // -1 means that the inherited state is left alone; any other value is written after the
        // attribute itself, so setting the value cannot override it.
        if (inherited != -1) object_attr_setinherited(t, name, inherited, 1);
    }
    if (!inside) {
        saveattr(c, UNDOABLE_LIST_DO, targets, name);
        jpatchercontroller_endtransaction(c);
    }
    return 0;
}

// Turns a menu command into a setattr message with one value and no change to the inherited flag.
// The transaction opened here is the outer one, so the one in ctl_setattr only raises the depth to
// 2 and back, and the undo entry shows the command's label instead of "setattr". Without targets
// ctl_setattr answers -1, nothing is recorded, and the empty command is dropped.
long flag_edit(jpatchercontroller *c, symbol *command, const char *attr, long value, long argc, atom *argv)
{
    if (!c) return -1;
    const bool inside = replaying(c);
    if (!inside) jpatchercontroller_begintransaction_command(c, command);
    std::vector<atom> a(4);
    atom_setsym(&a[0], S(attr));
    atom_setlong(&a[1], -1);
    atom_setlong(&a[2], 1);
    atom_setlong(&a[3], value);
    // The targets follow the single value, at index 4, where ctl_setattr expects them for a count
    // of 1.
    if (argc > 0 && argv) a.insert(a.end(), argv, argv + argc);
    const long result = ctl_setattr(c, S("setattr"), static_cast<long>(a.size()), a.data());
    if (!inside) jpatchercontroller_endtransaction(c);
    return result;
}

long ctl_hide(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return flag_edit(c, S("hide"), "hidden", 1, argc, argv);
}

// Hide and show write 1 and 0 to the same attribute and differ otherwise only in the command
// label.
long ctl_show(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return flag_edit(c, S("show"), "hidden", 0, argc, argv);
}

long ctl_ignoreclick(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return flag_edit(c, S("ignoreclick"), "ignoreclick", 1, argc, argv);
}

// Clears the flag that ctl_ignoreclick sets; there is no separate attribute for responding.
long ctl_respondtoclick(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return flag_edit(c, S("respondtoclick"), "ignoreclick", 0, argc, argv);
}

// The label is looked up under the selector that arrived, so the undo name follows the message as
// it was sent.
long ctl_addtopresentation(jpatchercontroller *c, symbol *s, long argc, atom *argv)
{
    return flag_edit(c, s, "presentation", 1, argc, argv);
}

long ctl_removefrompresentation(jpatchercontroller *c, symbol *s, long argc, atom *argv)
{
    return flag_edit(c, s, "presentation", 0, argc, argv);
}

// Laid out as name, count n, then n values. There are no targets, so the message may end with its
// last value: two atoms with n = 0 are accepted and set the attribute to an empty list.
long ctl_setpatcherattr(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 2 || !argv || argv[0].type != atomtype_sym) return -1;
    symbol *name = argv[0].value.v_sym;
    const long n = static_cast<long>(atom_getlong(argv + 1));
    if (n < 0 || 2 + n > argc) return -1;
    object *p = reinterpret_cast<object *>(c->patcher);
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction_localized(c, S("patcherattrchange"));
        // Selector 0 records the present value for undo. It must run before the change, and the
        // call with selector 1 after it.
        jpatchercontroller_savepatcherattr(c, 0, name);
    }
    object_attr_setvalueof(p, name, n, argv + 2);
    // Sent on a replay too, so listeners hear of an undone or redone change just as they do of the
    // first one.
    jpatcher_patchernotify(c->patcher, jp_syms().patcherattrchange);
    if (!inside) {
        jpatchercontroller_savepatcherattr(c, 1, name);
        jpatchercontroller_endtransaction(c);
    }
    return 0;
}

// Reaches an object through the symbol it is bound to: the symbol's thing is the target, and the
// atoms are symbol, attribute, count n and n values. The empty symbol, an unbound one or an object
// no longer valid gives -1 before a transaction is opened.
long ctl_setglobalattr(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 3 || !argv || argv[0].type != atomtype_sym || argv[1].type != atomtype_sym) return -1;
    symbol *name = argv[0].value.v_sym, *attr = argv[1].value.v_sym;
    const long n = static_cast<long>(atom_getlong(argv + 2));
    if (name == jp_syms().empty || n < 0 || 3 + n > argc) return -1;
    auto *bound = static_cast<object *>(name->thing);
    if (!bound || object_isnogood(bound)) return -1;
    jpatchercontroller_begintransaction(c, "setglobalattr");
    object_attr_setvalueof(bound, attr, n, argv + 3);
    jpatchercontroller_endtransaction(c);
    return 0;
}

// The parameter of that long name in the patcher's tree, through the parameter layer.
long ctl_setparameterattr(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc <= 2 || !argv || argv[0].type != atomtype_sym || argv[1].type != atomtype_sym) return -1;
    symbol *name = argv[0].value.v_sym, *attr = argv[1].value.v_sym;
    const long n = static_cast<long>(atom_getlong(argv + 2));
    if (n < 0 || 3 + n > argc) return -1;
    // The lookup is a hook that may not be installed; without it, or without a parameter of that
    // name, the edit is refused with -1.
    auto find = patcher_hooks().parameter_find;
    object *param = find ? find(reinterpret_cast<object *>(c->patcher), name) : nullptr;
    if (!param || object_isnogood(param)) return -1;
    if (replaying(c)) {
        object_attr_setvalueof(param, attr, n, argv + 3);
        return 0;
    }
    jpatchercontroller_begintransaction_localized(c, S("parameterattrchange"));
    long oc = 0;
    atom *ov = nullptr;
    object_attr_getvalueof(param, attr, &oc, &ov);
    // The undo message has the layout of the message itself: parameter, attribute, old count, old
    // values. Its first atom is replaced below, once the edit has been made.
    std::vector<atom> undo = {argv[0], argv[1], atom{}};
    atom_setlong(&undo[2], oc);
    undo.insert(undo.end(), ov, ov + oc);
    sysmem_freeptr(ov);
    object_attr_setvalueof(param, attr, n, argv + 3);
    // The undo finds the parameter by the name it has once this edit is made: a Name
    // edit has changed it.
    symbol *longname = object_attr_getsym(param, S("parameter_longname"));
    // For a rename from "Gain" to "Level" the undo is addressed to "Level" and carries the value
    // "Gain", while the redo is addressed to "Gain" and carries "Level". Either one then finds the
    // parameter under the name it has at that moment.
    atom_setsym(&undo[0], longname ? longname : name);
    add_undo(c, S("setparameterattr"), undo);
    // Only the 3 + n atoms the message accounts for are recorded; anything after them is left out.
    add_do(c, S("setparameterattr"), std::vector<atom>(argv, argv + 3 + n));
    jpatchercontroller_endtransaction(c);
    return 0;
}

// The hub is found in the patcher's own object table; null means that the patcher has none, or one
// that is no longer valid.
object *parameter_hub(jpatchercontroller *c)
{
    object *hub = nullptr;
    object_obex_lookup(c->patcher, S("_parameter_hub"), &hub);
    return hub && !object_isnogood(hub) ? hub : nullptr;
}

// The hub's banks state as a new dictionary atom (a copy), or false.
bool banks_state(object *hub, atom *out)
{
    auto *d = static_cast<object *>(object_attr_getobj(hub, S("parameterbanks_state")));
    if (!d || object_isnogood(d) || object_classname(d) != jp_syms().dictionary) return false;
    dictionary *copy = dictionary_clone(reinterpret_cast<dictionary *>(d));
    if (!copy) return false;
    atom_setobj(out, copy);
    return true;
}

long ctl_setparameterbanks_state(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 1 || !argv || !atomisdictionary(argv)) return -1;
    object *hub = parameter_hub(c);
    if (!hub) return -1;
    // On a replay the recorded dictionary goes straight to the hub and nothing is recorded.
    if (replaying(c)) {
        object_attr_setobj(hub, S("parameterbanks_state"), static_cast<object *>(argv[0].value.v_obj));
        return 0;
    }
    jpatchercontroller_begintransaction_localized(c, S("parameterbanks_state"));
    atom old;
    // banks_state hands over a clone, so the undo keeps the old state even when the hub's
    // dictionary changes. It must be taken before the new state is set.
    if (banks_state(hub, &old)) add_undo(c, S("setparameterbanks_state"), {old});
    object_attr_setobj(hub, S("parameterbanks_state"), static_cast<object *>(argv[0].value.v_obj));
    // The redo gets a copy of its own, since the dictionary in the message belongs to the caller.
    if (dictionary *copy = dictionary_clone(static_cast<dictionary *>(argv[0].value.v_obj))) {
        atom a;
        atom_setobj(&a, copy);
        add_do(c, S("setparameterbanks_state"), {a});
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

// ---- snapshots ----

object *snapshot_list(jpatchercontroller *c, atom *a, object **owner)
{
    *owner = nullptr;
    if (!a) return nullptr;
    object *o = target_from_atom(c->patcher, a);
    if (!o) return nullptr;
    *owner = o;
    // The owner is already set at this point, even if it turns out to have no list. The method is
    // looked up before it is called, so an object without snapshots gives null instead of an
    // unanswered message.
    static symbol *snapshotlist = gensym("snapshotlist");
    if (!zgetfn(o, snapshotlist)) return nullptr;
    auto *list = static_cast<object *>(object_method(o, snapshotlist));
    return list && !object_isnogood(list) ? list : nullptr;
}

// A dictionary atom holding a copy, or false.
bool dict_copy(object *d, atom *out)
{
    if (!d || object_isnogood(d) || object_classname(d) != jp_syms().dictionary) return false;
    dictionary *copy = dictionary_clone(reinterpret_cast<dictionary *>(d));
    if (!copy) return false;
    atom_setobj(out, copy);
    return true;
}

// What the snapshot handlers share: controller, owner, list and whether this is a replay. A
// handler records inside "if (e.open(...))" and performs the edit after that block, so the edit
// happens in both cases but is recorded only the first time.
struct SnapshotEdit {
    jpatchercontroller *c;
    object *owner;
    object *list;
    bool inside;
    // True means that a transaction was opened and the caller must record and end it. False means
    // a replay, in which nothing may be recorded or ended.
    bool open(const char *key)
    {
        if (inside) return false;
        jpatchercontroller_begintransaction_localized(c, S(key));
        // begintransaction can fail and leave no command, so the category is set only if there is
        // one.
        if (c->current) undoable_command_set_category(c->current, S("snapshotlist"));
        return true;
    }
    // Recorded invocations refer to the owner by the moniker the patcher gives, or by the empty
    // symbol when there is none.
    atom owner_moniker() const
    {
        atom m;
        if (!moniker_atom(c->patcher, owner, &m)) atom_setsym(&m, jp_syms().empty);
        return m;
    }
};

// Takes owner, snapshot id and the new dictionary. The old contents must be copied before
// replacecontainer runs at the end, as the list no longer offers them under that id afterwards.
long ctl_replacesnapshot(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 3 || !argv || !atomisdictionary(argv + 2)) return 0;
    object *owner = nullptr, *list = snapshot_list(c, argv, &owner);
    if (!list) return 0;
    SnapshotEdit e{c, owner, list, replaying(c)};
    symbol *id = atom_getsym(argv + 1);
    auto *d = static_cast<object *>(argv[2].value.v_obj);
    if (e.open("snapshot")) {
        atom copy;
        if (dict_copy(d, &copy)) add_do(c, S("replacesnapshot"), {e.owner_moniker(), argv[1], copy});
        auto *newid = static_cast<symbol *>(object_method(list, S("getcontainerid"), d));
        auto *held = static_cast<object *>(object_method(list, S("getcontainerbyid"), id));
        atom idatom, old;
        // The undo has to find the snapshot under the id it will have after the replacement. If
        // "a" is replaced by a dictionary whose id is "b", the undo says: replace "b" with the old
        // contents. Without an id in the new dictionary the old one is used.
        atom_setsym(&idatom, newid ? newid : id);
        if (dict_copy(held, &old)) add_undo(c, S("replacesnapshot"), {e.owner_moniker(), idatom, old});
        jpatchercontroller_endtransaction(c);
    }
    object_method(list, S("replacecontainer"), id, d);
    return 0;
}

// Takes owner, dictionary and position. The opposite message is deletesnapshot, which gets the
// same position so that it can in turn record where to put the snapshot back.
long ctl_addsnapshot(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 3 || !argv || !atomisdictionary(argv + 1)) return 0;
    object *owner = nullptr, *list = snapshot_list(c, argv, &owner);
    if (!list) return 0;
    SnapshotEdit e{c, owner, list, replaying(c)};
    auto *d = static_cast<object *>(argv[1].value.v_obj);
    const long position = static_cast<long>(atom_getlong(argv + 2));
    if (e.open("snapshot")) {
        atom copy;
        if (dict_copy(d, &copy)) add_do(c, S("addsnapshot"), {e.owner_moniker(), copy, argv[2]});
        // Asked of the dictionary itself, because the snapshot is not in the list yet.
        auto *id = static_cast<symbol *>(object_method(list, S("getcontainerid"), d));
        atom idatom;
        atom_setsym(&idatom, id ? id : jp_syms().empty);
        add_undo(c, S("deletesnapshot"), {e.owner_moniker(), idatom, argv[2]});
        jpatchercontroller_endtransaction(c);
    }
    // The position and the flag are widened to pointer size for the untyped call. The flag is 1 on
    // a replay, so the list can tell a restored snapshot from a new one.
    object_method(list, S("insertcontainer"), d, reinterpret_cast<void *>(static_cast<intptr_t>(position)),
                  reinterpret_cast<void *>(static_cast<intptr_t>(e.inside ? 1 : 0)));
    return 0;
}

long ctl_deletesnapshot(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 3 || !argv) return 0;
    object *owner = nullptr, *list = snapshot_list(c, argv, &owner);
    if (!list) return 0;
    SnapshotEdit e{c, owner, list, replaying(c)};
    symbol *id = atom_getsym(argv + 1);
    if (e.open("deletesnapshot")) {
        // The position plays no part in the deletion, which goes by id. It is recorded so that the
        // undo can insert the snapshot at its old place.
        add_do(c, S("deletesnapshot"), {e.owner_moniker(), argv[1], argv[2]});
        atom old;
        // The contents are copied while the list still has them; the deletion below takes the file
        // along with the container.
        if (dict_copy(static_cast<object *>(object_method(list, S("getcontainerbyid"), id)), &old))
            add_undo(c, S("addsnapshot"), {e.owner_moniker(), old, argv[2]});
        jpatchercontroller_endtransaction(c);
    }
    object_method(list, S("deletecontainerandfile"), id);
    return 0;
}

long ctl_movesnapshot(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 3 || !argv) return 0;
    object *owner = nullptr, *list = snapshot_list(c, argv, &owner);
    if (!list) return 0;
    SnapshotEdit e{c, owner, list, replaying(c)};
    symbol *id = atom_getsym(argv + 1);
    const long position = static_cast<long>(atom_getlong(argv + 2));
    if (e.open("deletesnapshot")) {
        add_do(c, S("movesnapshot"), {e.owner_moniker(), argv[1], argv[2]});
        atom old;
        // The old position is read before the move. A snapshot going from position 0 to 2 records
        // 2 for redo and 0 for undo, both under the same id.
        atom_setlong(&old, reinterpret_cast<intptr_t>(object_method(list, S("getcontainerposition"), id)));
        add_undo(c, S("movesnapshot"), {e.owner_moniker(), argv[1], old});
        jpatchercontroller_endtransaction(c);
    }
    object_method(list, S("movecontainer"), id, reinterpret_cast<void *>(static_cast<intptr_t>(position)));
    return 0;
}

long ctl_namesnapshot(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 4 || !argv) return 0;
    object *owner = nullptr, *list = snapshot_list(c, argv, &owner);
    if (!list) return 0;
    SnapshotEdit e{c, owner, list, replaying(c)};
    if (e.open("deletesnapshot")) {
        // The atoms are owner, id, old name and new name. Redo keeps that order and undo swaps the
        // last two, so the handler can apply the fourth atom in either direction: "A" to "B" is
        // undone by a message that names "B" first and "A" last.
        add_do(c, S("namesnapshot"), {e.owner_moniker(), argv[1], argv[2], argv[3]});
        add_undo(c, S("namesnapshot"), {e.owner_moniker(), argv[1], argv[3], argv[2]});
        jpatchercontroller_endtransaction(c);
    }
    object_method(list, S("namecontainer"), atom_getsym(argv + 1), atom_getsym(argv + 3));
    return 0;
}

long ctl_autosavesnapshot(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 2 || !argv) return 0;
    object *o = target_from_atom(c->patcher, argv);
    // This is an attribute of the owner, not of its snapshot list, so an object needs the
    // attribute but no list. It is recorded like any attribute edit, before and after the change.
    if (!o || !object_attr_get(o, S("autosavesnapshot"))) return 0;
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction_localized(c, S("autosavesnapshot"));
        if (c->current) undoable_command_set_category(c->current, S("snapshotlist"));
        saveattr(c, UNDOABLE_LIST_UNDO, {o}, S("autosavesnapshot"));
    }
    object_attr_setlong(o, S("autosavesnapshot"), atom_getlong(argv + 1));
    if (!inside) {
        saveattr(c, UNDOABLE_LIST_DO, {o}, S("autosavesnapshot"));
        jpatchercontroller_endtransaction(c);
    }
    return 0;
}

// ---- box groups, through the patcher's first view ----

// Asks the view to do a group operation; answers the view's result and, for append
// and remove, the boxes it acted on.
long view_group_op(object *view, const char *op, std::vector<atom> &boxes, std::vector<atom> *acted)
{
    symbol *s = S(op);
    // A missing view, or one that does not know the operation, counts as a failure, and group_edit
    // then discards its command.
    if (!view || !zgetfn(view, s)) return -1;
    long n = 0;
    atom *out = nullptr;
    // The two output pointers are null when the caller has no use for the list of boxes acted on.
    // The count is pointer-sized, as the call is untyped.
    const long r = static_cast<long>(reinterpret_cast<intptr_t>(
        object_method(view, s, reinterpret_cast<void *>(static_cast<intptr_t>(boxes.size())), boxes.data(),
                      acted ? &n : nullptr, acted ? &out : nullptr)));
    if (acted && out) {
        // The array comes from the view but is the caller's to release, so it is copied into the
        // vector first.
        acted->assign(out, out + n);
        sysmem_freeptr(out);
    }
    return r;
}

// Common path of the four group edits. With partial false, both directions name all the boxes.
// With partial true the view may act on fewer boxes than asked, so recording waits for its answer.
// If three boxes are appended and the view acts on two, redo names all three but undo removes just
// those two.
long group_edit(jpatchercontroller *c, long argc, atom *argv, long minimum, const char *key, const char *op,
                const char *redo, const char *undo, bool partial)
{
    if (!c) return -1;
    const std::vector<object *> boxes = resolve_boxes(c->patcher, argc, argv);
    // Counted after resolving, so atoms that match no box do not help to reach the minimum: two
    // for creating and appending, one for deleting and removing.
    if (static_cast<long>(boxes.size()) < minimum) return -1;
    object *v = jpatcher_getnthview(c->patcher, 0);
    if (!v || object_isnogood(v)) return -1;
    const bool inside = replaying(c);
    if (!inside) jpatchercontroller_begintransaction_localized(c, S(key));
    if (!inside && !partial) {
        // Recorded before the view acts. If the operation then fails, the discard at the end
        // throws these invocations away.
        add_do(c, S(redo), monikers(c->patcher, boxes));
        add_undo(c, S(undo), monikers(c->patcher, boxes));
    }
    std::vector<atom> a = object_atoms(boxes), acted;
    const long r = view_group_op(v, op, a, partial ? &acted : nullptr);
    // A partial operation that changed no box records nothing, and its empty command is dropped
    // when the transaction ends.
    if (!inside && partial && r == 0 && !acted.empty()) {
        add_do(c, S(redo), monikers(c->patcher, boxes));
        add_undo(
            c, S(undo),
            monikers(c->patcher, resolve_boxes(c->patcher, static_cast<long>(acted.size()), acted.data())));
    }
    // Any result other than 0 discards the command. The view's result is returned unchanged.
    if (!inside) jpatchercontroller_wrapper_end(c, r != 0);
    return r;
}

// Create and delete are each other's undo, as are append and remove; each passes its own message
// name for redo and its partner's for undo.
long ctl_boxgroup_create(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return group_edit(c, argc, argv, 2, "boxgroup_create", "creategroup_withboxes", "boxgroup_create",
                      "boxgroup_delete", false);
}

long ctl_boxgroup_delete(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return group_edit(c, argc, argv, 1, "boxgroup_delete", "freegroup_withboxes", "boxgroup_delete",
                      "boxgroup_create", false);
}

long ctl_boxgroup_append(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return group_edit(c, argc, argv, 2, "boxgroup_append", "appendtogroup_withboxes", "boxgroup_append",
                      "boxgroup_remove", true);
}

long ctl_boxgroup_remove(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return group_edit(c, argc, argv, 1, "boxgroup_remove", "removefromgroup_withboxes", "boxgroup_remove",
                      "boxgroup_append", true);
}

}  // namespace

// Packs its arguments into the atom layout that ctl_setattr reads, so direct calls and messages
// share one path for recording. A count of 0 with null values is allowed and sets an empty list; a
// missing target is not.
long jpatchercontroller_setattr(jpatchercontroller *c, long count, atom *targets, symbol *attrname,
                                long inherited, long valuecount, atom *values)
{
    if (!c || !attrname || valuecount < 0 || (valuecount && !values) || count < 1 || !targets) return -1;
    std::vector<atom> a(3);
    atom_setsym(&a[0], attrname);
    atom_setlong(&a[1], inherited);
    atom_setlong(&a[2], valuecount);
    // The values must go in before the targets, since ctl_setattr finds the first target by
    // counting past the values.
    if (valuecount) a.insert(a.end(), values, values + valuecount);
    a.insert(a.end(), targets, targets + count);
    return ctl_setattr(c, S("setattr"), static_cast<long>(a.size()), a.data());
}

// The same packing for the patcher itself, without the inherited flag and without targets.
long jpatchercontroller_setpatcherattr(jpatchercontroller *c, symbol *attrname, long count, atom *values)
{
    if (!c || !attrname || count < 0 || (count && !values)) return -1;
    std::vector<atom> a(2);
    atom_setsym(&a[0], attrname);
    atom_setlong(&a[1], count);
    if (count) a.insert(a.end(), values, values + count);
    return ctl_setpatcherattr(c, S("setpatcherattr"), static_cast<long>(a.size()), a.data());
}

// Records the attribute's present value in the open command: selector 0 puts it on the undo list,
// any other selector on the do list. The caller must bracket the change with the two calls, as
// ctl_setpatcherattr does; without an open transaction the answer is -1.
long jpatchercontroller_savepatcherattr(jpatchercontroller *c, long selector, symbol *attrname)
{
    if (!c || !c->current || !attrname) return -1;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(c->patcher, attrname, &ac, &av) != RUV_ERR_NONE) return -1;
    std::vector<atom> a(2);
    atom_setsym(&a[0], attrname);
    atom_setlong(&a[1], ac);
    long copied = 0;
    atom *copy = nullptr;
    // The values are cloned because the atoms read from the attribute are freed below, while the
    // invocation lives on in the undo stack.
    if (ac > 0 && av && cloneatoms(ac, av, &copied, &copy) == RUV_ERR_NONE && copy) {
        a.insert(a.end(), copy, copy + copied);
        sysmem_freeptr(copy);
    }
    if (av) sysmem_freeptr(av);
    add(c, selector ? UNDOABLE_LIST_DO : UNDOABLE_LIST_UNDO, make(c, S("setpatcherattr"), a),
        jpatchercontroller_match_setpatcherattr_invocation);
    return 0;
}

long jpatchercontroller_setparameterattr(jpatchercontroller *c, symbol *parameter, symbol *attrname, long count,
                                        atom *values)
{
    if (!parameter || !attrname || count < 0 || (count && !values)) return -1;
    std::vector<atom> args(3);
    atom_setsym(&args[0], parameter);
    atom_setsym(&args[1], attrname);
    atom_setlong(&args[2], count);
    args.insert(args.end(), values, values + count);
    // The selector is not read by the handler, so null will do. The controller itself is tested
    // there.
    return ctl_setparameterattr(c, nullptr, static_cast<long>(args.size()), args.data());
}

// Sets one attribute for each key, named after the prefix and the key: prefix "grid" and key
// "size" set "grid_size". Names are cut to 511 characters. Each key makes its own setattr
// transaction, so callers who want one undo step for certain should open a transaction around the
// call; otherwise it depends on the merge window.
long jpatchercontroller_dictionary_setattr(jpatchercontroller *c, symbol *prefix, dictionary *d,
                                           long inherited, long count, atom *targets)
{
    if (!c || !d || !prefix) return 0;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != RUV_ERR_NONE || !keys) return 0;
    for (long i = 0; i < n; ++i) {
        char name[512];
        std::snprintf(name, sizeof name, "%s_%s", prefix->name, keys[i]->name);
        long ac = 0;
        atom *av = nullptr;
        // The atoms stay with the dictionary and are not freed; only the array of keys is released
        // at the end.
        if (dictionary_getatoms(d, keys[i], &ac, &av) != RUV_ERR_NONE) continue;
        jpatchercontroller_setattr(c, count, targets, gensym(name), inherited, ac, av);
    }
    dictionary_freekeys(d, n, keys);
    return 0;
}

// Reads the "style" attribute of an attribute, that is, the kind of value it holds. Null if it has
// none.
symbol *style_kind(object *o, symbol *name)
{
    long n = 0;
    atom *v = nullptr;
    symbol *kind = nullptr;
    if (object_attr_attr_getvalueof(o, name, gensym("style"), &n, &v) == RUV_ERR_NONE && v && n > 0)
        kind = atom_getsym(v);
    if (v) sysmem_freeptr(v);
    return kind;
}

// Numbers are compared as floats, so an integer 1 equals 1.0 and a mere change of type does not
// count as a difference. Symbols are compared by pointer, which is enough because gensym gives one
// symbol for each name.
bool same_values(long ac, atom *av, long bc, atom *bv)
{
    if (ac != bc) return false;
    for (long i = 0; i < ac; ++i) {
        if (av[i].type == atomtype_sym || bv[i].type == atomtype_sym) {
            if (atom_getsym(av + i) != atom_getsym(bv + i)) return false;
        } else if (atom_getfloat(av + i) != atom_getfloat(bv + i)) {
            return false;
        }
    }
    return true;
}

// Resets boxes to their defaults in a single undo step: the inner setattr calls nest in the
// transaction opened here. Attributes that belong to a style are marked as inherited, and others
// get their declared default if they differ from it.
long jpatchercontroller_setdefaults(jpatchercontroller *c, long count, atom *boxes, long keepstyle)
{
    if (!c) return 0;
    static symbol *style = gensym("style"), *parentstyle = gensym("parentstyle"), *rgba = gensym("rgba"),
                  *deflt = gensym("default"), *jboxattr = gensym("jboxattr");
    jpatchercontroller_begintransaction_command(c, S("setdefaults"));
    for (object *b : resolve_boxes(c->patcher, count, boxes)) {
        atom target;
        atom_setobj(&target, b);
        // Comes before the loop over the attributes, so that the styled values read there are read
        // with the style already cleared. keepstyle skips this step.
        if (!keepstyle && object_attr_get(b, style)) {
            atom empty;
            atom_setsym(&empty, jp_syms().empty);
            jpatchercontroller_setattr(c, 1, &target, style, 0, 1, &empty);
            jpatchercontroller_setattr(c, 1, &target, parentstyle, 0, 1, &empty);
        }
        long n = 0;
        symbol **names = nullptr;
        if (object_attr_getnames(b, &n, &names) != RUV_ERR_NONE || !names) continue;
        for (long i = 0; i < n; ++i) {
            symbol *name = names[i];
            // The two style attributes were dealt with above and must not be reset again as
            // ordinary ones, least of all when keepstyle asks to keep them.
            if (name == style || name == parentstyle || !object_attr_get(b, name)) continue;
            long ac = 0;
            atom *av = nullptr;
            if (object_attr_isstyleattr(b, name)) {
                if (object_attr_getvalueof(b, name, &ac, &av) != RUV_ERR_NONE) continue;
                // A colour counts four components at most, so anything after the fourth is not
                // written back.
                if (style_kind(b, name) == rgba && ac > 4) ac = 4;
                // The present value is written again with the inherited flag set to 1. The flag is
                // the point of this call, since it makes the attribute follow its style.
                jpatchercontroller_setattr(c, 1, &target, name, 1, ac, av);
                if (av) sysmem_freeptr(av);
                continue;
            }
            // The box base's own attributes keep their values.
            if (object_attr_attr_getlong(b, name, jboxattr) || !object_attr_attr_get(b, name, deflt))
                continue;
            long dc = 0;
            atom *dv = nullptr;
            if (object_attr_attr_getvalueof(b, name, deflt, &dc, &dv) != RUV_ERR_NONE || !dv) {
                object_error(b, "%s: %s attr uses defaultname, no longer supported",
                             object_classname(b)->name, name->name);
                continue;
            }
            // Values equal to the default are skipped, so the undo step holds real changes only.
            // The -1 leaves the inherited state of these attributes alone.
            if (object_attr_getvalueof(b, name, &ac, &av) == RUV_ERR_NONE && !same_values(ac, av, dc, dv))
                jpatchercontroller_setattr(c, 1, &target, name, -1, dc, dv);
            if (av) sysmem_freeptr(av);
            sysmem_freeptr(dv);
        }
        sysmem_freeptr(names);
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

namespace {

// Puts the owner in front of the other arguments, which is where the snapshot handlers look for
// it, and sends the message to the controller.
long snapshot_call(jpatchercontroller *c, const char *message, object *o, std::vector<atom> rest)
{
    if (!c || !o) return 0;
    std::vector<atom> a(1);
    atom_setobj(&a[0], o);
    a.insert(a.end(), rest.begin(), rest.end());
    return send(c, message, a);
}

atom sym_atom(symbol *s)
{
    // A null symbol becomes the empty symbol, so handlers never meet a null one in these atoms.
    atom a;
    atom_setsym(&a, s ? s : jp_syms().empty);
    return a;
}

atom long_atom(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom obj_atom(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

long direct_group(jpatchercontroller *c, const char *message, long count, atom *boxes)
{
    // A count of 0 passes this test but resolves to no boxes, so group_edit refuses it through its
    // minimum.
    if (!c || count < 0 || (count && !boxes)) return -1;
    std::vector<atom> a(boxes, boxes + count);
    return send(c, message, a);
}

}  // namespace

long jpatchercontroller_replacesnapshot(jpatchercontroller *c, object *o, symbol *id, dictionary *d)
{
    return snapshot_call(c, "replacesnapshot", o, {sym_atom(id), obj_atom(d)});
}

long jpatchercontroller_addsnapshot(jpatchercontroller *c, object *o, dictionary *d, long position)
{
    return snapshot_call(c, "addsnapshot", o, {obj_atom(d), long_atom(position)});
}

// The position must be the one the snapshot has now, because undo inserts it there again.
long jpatchercontroller_deletesnapshot(jpatchercontroller *c, object *o, symbol *id, long position)
{
    return snapshot_call(c, "deletesnapshot", o, {sym_atom(id), long_atom(position)});
}

long jpatchercontroller_movesnapshot(jpatchercontroller *c, object *o, symbol *id, long position)
{
    return snapshot_call(c, "movesnapshot", o, {sym_atom(id), long_atom(position)});
}

// oldname must be the present name: the edit itself does not use it, but undo sets it back.
long jpatchercontroller_namesnapshot(jpatchercontroller *c, object *o, symbol *id, symbol *oldname,
                                     symbol *newname)
{
    return snapshot_call(c, "namesnapshot", o, {sym_atom(id), sym_atom(oldname), sym_atom(newname)});
}

long jpatchercontroller_autosavesnapshot(jpatchercontroller *c, object *o, long flag)
{
    return snapshot_call(c, "autosavesnapshot", o, {long_atom(flag)});
}

long jpatchercontroller_jboxgroup_create(jpatchercontroller *c, long count, atom *boxes)
{
    return direct_group(c, "boxgroup_create", count, boxes);
}

long jpatchercontroller_jboxgroup_delete(jpatchercontroller *c, long count, atom *boxes)
{
    return direct_group(c, "boxgroup_delete", count, boxes);
}

long jpatchercontroller_jboxgroup_append(jpatchercontroller *c, long count, atom *boxes)
{
    return direct_group(c, "boxgroup_append", count, boxes);
}

long jpatchercontroller_jboxgroup_remove(jpatchercontroller *c, long count, atom *boxes)
{
    return direct_group(c, "boxgroup_remove", count, boxes);
}

namespace {

// ---- parameter mappings ----

// A copy of a dictionary atom for a recorded invocation, or false.
bool mapping_copy(dictionary *d, atom *out)
{
    return d && dict_copy(reinterpret_cast<object *>(d), out);
}

dictionary *dict_arg(long argc, atom *argv, long i)
{
    // A missing atom or one of another type gives null, which the mapping functions answer with
    // -1.
    return argc > i && argv && atomisdictionary(argv + i) ? static_cast<dictionary *>(argv[i].value.v_obj)
                                                        : nullptr;
}

object *mapping_patcher(jpatchercontroller *c)
{
    return reinterpret_cast<object *>(c->patcher);
}

// Opens a mapping step under its translated name and the mappings' undo category.
void mapping_open(jpatchercontroller *c, const char *key)
{
    // The caller has to end the transaction. The category lets jpatchercontroller_topundocategory
    // tell mapping steps from others.
    jpatchercontroller_begintransaction_localized(c, S(key));
    if (c->current) undoable_command_set_category(c->current, S("parameter_map"));
}

// "mapping_create" and "mapping_delete": a mapping's full form; each is the other's undo.
long mapping_edit(jpatchercontroller *c, bool creating, dictionary *d, bool perform)
{
    auto apply = creating ? patcher_hooks().mapping_create : patcher_hooks().mapping_delete;
    if (!c || !d || !apply) return -1;
    // A replay performs the edit whatever perform says, as nobody else has done it by then.
    if (replaying(c)) return apply(mapping_patcher(c), d);
    // With perform false the caller has already changed the mapping and wants only the undo step,
    // so the result counts as success. A failed edit still opens and ends a transaction, but
    // records nothing, and the empty command is dropped.
    const long r = perform ? apply(mapping_patcher(c), d) : 0;
    mapping_open(c, creating ? "mapping_create" : "mapping_delete");
    atom forward, backward;
    // Two copies are made because each invocation keeps a dictionary of its own; one dictionary
    // shared by both would be released twice.
    if (r == 0 && mapping_copy(d, &forward) && mapping_copy(d, &backward)) {
        add_do(c, S(creating ? "mapping_create" : "mapping_delete"), {forward});
        add_undo(c, S(creating ? "mapping_delete" : "mapping_create"), {backward});
    }
    jpatchercontroller_endtransaction(c);
    return r;
}

// Update is its own opposite with the arguments exchanged. A change from A to B records (A, B) for
// redo and (B, A) for undo.
long mapping_update(jpatchercontroller *c, dictionary *from, dictionary *to)
{
    auto apply = patcher_hooks().mapping_update;
    if (!c || !from || !to || !apply) return -1;
    if (replaying(c)) return apply(mapping_patcher(c), from, to);
    const long r = apply(mapping_patcher(c), from, to);
    mapping_open(c, "mapping_update");
    atom f1, t1, f2, t2;
    // Four copies, two for each direction, and nothing is recorded unless the edit succeeded and
    // all of them could be made. That way a step never has a redo without its undo.
    if (r == 0 && mapping_copy(from, &f1) && mapping_copy(to, &t1) && mapping_copy(from, &f2) &&
        mapping_copy(to, &t2)) {
        add_do(c, S("mapping_update"), {f1, t1});
        add_undo(c, S("mapping_update"), {t2, f2});
    }
    jpatchercontroller_endtransaction(c);
    return r;
}

// "mapping_state": the whole set of mappings replaced; the undo holds the set before.
long mapping_state(jpatchercontroller *c, dictionary *d)
{
    auto read = patcher_hooks().mapping_read;
    auto write = patcher_hooks().mapping_write;
    if (!c || !d || !read || !write) return -1;
    if (replaying(c)) {
        read(mapping_patcher(c), d, 1);
        return 0;
    }
    dictionary *before = dictionary_new();
    // The present set must be written out before the new one is read in below, since that replaces
    // it.
    write(mapping_patcher(c), before);
    // A patcher without mappings is restored to an empty set.
    if (!dictionary_hasentry(before, S("parameter_map")))
        dictionary_appenddictionary(before, S("parameter_map"), reinterpret_cast<object *>(dictionary_new()));
    mapping_open(c, "mapping_state");
    atom undo, forward;
    atom_setobj(&undo, before);
    // The dictionary was made here for this purpose, so it goes into the invocation without
    // another copy. The incoming one belongs to the caller and is cloned for redo.
    add_undo(c, S("mapping_state"), {undo});
    if (mapping_copy(d, &forward)) add_do(c, S("mapping_state"), {forward});
    read(mapping_patcher(c), d, 1);
    jpatchercontroller_endtransaction(c);
    return 0;
}

// Messages always perform the edit; only the direct C calls further down can ask for recording
// alone.
long ctl_mapping_create(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return mapping_edit(c, true, dict_arg(argc, argv, 0), true);
}

long ctl_mapping_delete(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return mapping_edit(c, false, dict_arg(argc, argv, 0), true);
}

long ctl_mapping_update(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return mapping_update(c, dict_arg(argc, argv, 0), dict_arg(argc, argv, 1));
}

long ctl_mapping_state(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return mapping_state(c, dict_arg(argc, argv, 0));
}

}  // namespace

long jpatchercontroller_mapping_state(jpatchercontroller *c, dictionary *d)
{
    return mapping_state(c, d);
}

long jpatchercontroller_mapping_update(jpatchercontroller *c, dictionary *from, dictionary *to)
{
    return mapping_update(c, from, to);
}

// Pass 0 for perform when the mapping already exists and only needs its undo step.
long jpatchercontroller_mapping_create(jpatchercontroller *c, dictionary *d, long perform)
{
    return mapping_edit(c, true, d, perform != 0);
}

long jpatchercontroller_mapping_delete(jpatchercontroller *c, dictionary *d, long perform)
{
    return mapping_edit(c, false, d, perform != 0);
}

void jpatchercontroller_register_attrs(ruvclass *c)
{
    struct Entry {
        const char *name;
        long (*fn)(jpatchercontroller *, symbol *, long, atom *);
    };
    // These names are also the ones that add_do and add_undo record, so a name changed here must
    // be changed there too, or undo and redo will send messages the controller does not know.
    // Saved documents can carry recorded names as well.
    const Entry entries[] = {
        {"hide", ctl_hide},
        {"show", ctl_show},
        {"ignoreclick", ctl_ignoreclick},
        {"respondtoclick", ctl_respondtoclick},
        {"addtopresentation", ctl_addtopresentation},
        {"removefrompresentation", ctl_removefrompresentation},
        {"setattr", ctl_setattr},
        {"setpatcherattr", ctl_setpatcherattr},
        {"setglobalattr", ctl_setglobalattr},
        {"setparameterattr", ctl_setparameterattr},
        {"replacesnapshot", ctl_replacesnapshot},
        {"addsnapshot", ctl_addsnapshot},
        {"deletesnapshot", ctl_deletesnapshot},
        {"movesnapshot", ctl_movesnapshot},
        {"namesnapshot", ctl_namesnapshot},
        {"autosavesnapshot", ctl_autosavesnapshot},
        {"setparameterbanks_state", ctl_setparameterbanks_state},
        {"boxgroup_create", ctl_boxgroup_create},
        {"boxgroup_delete", ctl_boxgroup_delete},
        {"boxgroup_append", ctl_boxgroup_append},
        {"boxgroup_remove", ctl_boxgroup_remove},
        {"mapping_state", ctl_mapping_state},
        {"mapping_update", ctl_mapping_update},
        {"mapping_delete", ctl_mapping_delete},
        {"mapping_create", ctl_mapping_create},
    };
    // Registered as atomtype_gimme, so every handler gets the selector, a count and an array of
    // atoms and has to check count and types itself.
    for (const Entry &e : entries)
        class_addmethod(c, reinterpret_cast<method>(e.fn), e.name, atomtype_gimme, 0);
}
