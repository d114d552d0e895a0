// Typing into a box as one undoable edit: the undo is prepared when editing begins
// (the box with its cords, and its text with its rectangles), and when the text is
// entered the step records either the new text or, when the box became another box,
// the replacement; quick successive entries merge into one step. Applying a box
// prototype replaces the box through the controller.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/string.h"
#include "ruv/sysmem.h"

using namespace jpc;

namespace {

// The text comes back as a copy, so it stays usable after the box is edited or replaced. A box
// with no text field, or a field that hands back no pointer, reads as the empty string.
std::string box_text(object *box)
{
    object *tf = jbox_get_textfield(box);
    if (!tf) return {};
    char *text = nullptr;
    object_method(tf, S("gettextptr"), &text, nullptr);
    return text ? text : "";
}

// The entertext invocation that puts the box's present text back.
invocation *text_invocation(jpatchercontroller *c, object *box, const char *text)
{
    // The box is named by its moniker atom, not by its address, because entering text can put
    // another box in its place. A null result is passed on to add_to, which skips it.
    atom m;
    if (!moniker_atom(c->patcher, box, &m)) return nullptr;
    string *s = string_new(text);
    // The moniker atom is already built at this point, so it is released here before giving up.
    if (!s) {
        std::vector<atom> owned{m};
        free_atoms(owned);
        return nullptr;
    }
    std::vector<atom> a(3);
    a[0] = m;
    // This is the fitwidth argument that ctl_entertext reads from its second atom. Zero means
    // replaying the text never refits the width; the setboxrect invocations recorded beside it
    // bring the size back instead.
    atom_setlong(&a[1], 0);
    atom_setobj(&a[2], s);
    return make(c, S("entertext"), a);
}

// The rectangle is read at the moment of the call, so an undo invocation has to be built before
// the edit and a redo invocation after it.
invocation *rect_invocation(jpatchercontroller *c, object *box, symbol *which)
{
    atom m;
    if (!moniker_atom(c->patcher, box, &m)) return nullptr;
    return make(c, S("setboxrect"), setboxrect_args(which, 1, m, box_rect(box, which)));
}

// A null invocation is skipped, so a builder that failed costs only its own part of the step. Any
// list value other than UNDOABLE_LIST_DO goes to the undo side.
void add_to(undoable_command *cmd, long list, invocation *inv)
{
    if (!inv) return;
    if (list == UNDOABLE_LIST_DO)
        undoable_command_add_do_invocation(cmd, inv, nullptr, nullptr);
    else
        undoable_command_add_undo_invocation(cmd, inv, nullptr, nullptr);
}

// Text arrives as a symbol from jpatchercontroller_entertext and as a string object from
// text_invocation, so both are read. The pointer is borrowed from the atom's value; null means no
// text was given.
const char *text_of_atom(const atom *a)
{
    if (a->type == atomtype_sym && a->value.v_sym) return a->value.v_sym->name;
    if (a->type == atomtype_obj && a->value.v_obj && !object_isnogood(a->value.v_obj) &&
        object_classname(a->value.v_obj) == gensym("string"))
        return string_getptr(static_cast<string *>(a->value.v_obj));
    return nullptr;
}

// Sets the text and lets the box evaluate it: an object box may become a new box of
// another class with the same id.
void enter_text(object *box, const char *text)
{
    // An object box is made from its text, so even with no new text it is given its present text
    // again. That text is copied first because the call may replace the box.
    if (object_classname(box) == S("newobj")) {
        const std::string current = box_text(box);
        jnewobj_settext(box, text ? text : current.c_str());
        return;
    }
    // The field has to hold the new text before "enter" is sent, since that message carries no
    // text itself. With no text given, the box evaluates what the field already holds.
    if (object *tf = jbox_get_textfield(box); tf && text) object_method(tf, S("settext"), text);
    if (zgetfn(box, S("enter"))) object_method(box, S("enter"));
}

// Handles the "entertext" message, both for a first entry and when a recorded invocation is
// replayed. The atoms are the box, the fitwidth flag and, optionally, the text. Bad arguments or
// an unknown box give -1 before anything is opened.
long ctl_entertext(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || argc < 2 || !argv) return -1;
    object *box = jpatcher_boxfromatom(c->patcher, argv);
    if (!box) return -1;
    const long fitwidth = static_cast<long>(atom_getlong(argv + 1));
    const char *given = argc > 2 ? text_of_atom(argv + 2) : nullptr;
    const std::string text = given ? given : box_text(box);
    // The id is taken before the text is entered, because the box pointer may be dead afterwards;
    // the id is what finds the box or its replacement again.
    symbol *id = jbox_get_id(box);
    // During a replay the text is entered but nothing is logged or recorded; otherwise an undo or
    // redo would record itself as a fresh edit.
    const bool inside = replaying(c);
    if (!inside) jpatcher_beginlognewobjects(c->patcher);
    bool opened = false;
    // If a transaction is already open the edit joins it, and only a transaction opened here is
    // closed at the end.
    if (!inside && !c->current) {
        jpatchercontroller_begintransaction_localized(c, S("typing"));
        opened = true;
    }
    enter_text(box, given);
    box = jpatcher_getboxfromid(c->patcher, id);
    // Fitting comes before recording so that the redo rectangles hold the fitted size. An entry
    // with fitwidth 1 is thus recorded as text with fitwidth 0 plus the final rectangles.
    if (box && fitwidth) jpatchercontroller_dofixwidth(c, box, nullptr);
    if (!inside && box) {
        // The log of new objects tells whether entering the text replaced the box. Entries that
        // are not valid boxes are left out, and the array is freed once its pointers are copied.
        const std::vector<object *> made = [&] {
            long n = 0;
            object **boxes = nullptr;
            std::vector<object *> out;
            if (jpatcher_getnewobjects(c->patcher, &n, &boxes) == RUV_ERR_NONE && boxes) {
                for (long i = 0; i < n; ++i)
                    if (jbox_valid(boxes[i])) out.push_back(boxes[i]);
                sysmem_freeptr(boxes);
            }
            return out;
        }();
        if (!made.empty()) {
            // When several boxes were logged, the last one is taken as the replacement.
            object *now = made.back();
            // For a replacement, the do list removes a box and then brings in the new one, saved
            // as it is now. The undo list gets the old box saved by
            // jpatchercontroller_beginentertext, followed by the removal of the new one.
            add_do(c, S("removeobjects"), monikers(c->patcher, {now}));
            atom a;
            atom_setobj(&a, now);
            jpatchercontroller_saveboxes(c, c->current, UNDOABLE_LIST_DO, JPC_NEW_SELECT, 1, &a);
            if (c->savedBox) undoable_command_append_command_undo_invocations(c->current, c->savedBox);
            add_undo(c, S("removeobjects"), monikers(c->patcher, {now}));
        } else {
            undoable_command *cmd = c->current;
            if (cmd) {
                // The box survived, so redo needs only its state after the edit: text and both
                // rectangles. The matching state from before comes from savedText, so
                // jpatchercontroller_beginentertext has to run before the text changes.
                add_to(cmd, UNDOABLE_LIST_DO, text_invocation(c, box, box_text(box).c_str()));
                add_to(cmd, UNDOABLE_LIST_DO, rect_invocation(c, box, jp_syms().patching_rect));
                add_to(cmd, UNDOABLE_LIST_DO, rect_invocation(c, box, jp_syms().presentation_rect));
                if (c->savedText) undoable_command_append_command_undo_invocations(cmd, c->savedText);
            }
        }
    }
    (void)text;
    if (opened) jpatchercontroller_endtransaction(c);
    if (!inside) jpatcher_endlognewobjects(c->patcher);
    return 0;
}

}  // namespace

// Call this before the text changes. Both snapshots are taken because it is not yet known whether
// the box will survive; ctl_entertext later uses savedBox or savedText. Nothing is added to the
// current transaction here.
long jpatchercontroller_beginentertext(jpatchercontroller *c, atom *boxatom)
{
    if (!c || !boxatom) return -1;
    object *box = jpatcher_boxfromatom(c->patcher, boxatom);
    if (!box) return -1;
    // Snapshots from an earlier typing would restore the wrong state, so they are freed. Clearing
    // the pointers keeps a failed start from leaving them dangling.
    for (undoable_command **saved : {&c->savedBox, &c->savedText}) {
        if (*saved) object_free(*saved);
        *saved = nullptr;
    }
    c->savedBox = undoable_command_new("savebox");
    c->savedText = undoable_command_new("savetext");
    if (!c->savedBox || !c->savedText) return -1;
    atom a;
    atom_setobj(&a, box);
    jpatchercontroller_saveboxes(c, c->savedBox, UNDOABLE_LIST_UNDO, JPC_NEW_SELECT, 1, &a);
    add_to(c->savedText, UNDOABLE_LIST_UNDO, text_invocation(c, box, box_text(box).c_str()));
    add_to(c->savedText, UNDOABLE_LIST_UNDO, rect_invocation(c, box, jp_syms().patching_rect));
    add_to(c->savedText, UNDOABLE_LIST_UNDO, rect_invocation(c, box, jp_syms().presentation_rect));
    return 0;
}

// Packs its arguments in the atom layout ctl_entertext expects. A null text leaves the third atom
// out, so the box evaluates the text it already has.
long jpatchercontroller_entertext(jpatchercontroller *c, atom *box, long fitwidth, symbol *text)
{
    if (!c || !box) return -1;
    std::vector<atom> a(2);
    a[0] = *box;
    atom_setlong(&a[1], fitwidth);
    if (text) {
        atom t;
        atom_setsym(&t, text);
        a.push_back(t);
    }
    return ctl_entertext(c, S("entertext"), static_cast<long>(a.size()), a.data());
}

// Needs an open transaction and a box with a text field. It records the text as it stands now, so
// call it for the undo list before a change and for the do list after it. Rectangles are not
// recorded.
long jpatchercontroller_savetext(jpatchercontroller *c, long list, atom *boxatom)
{
    if (!c || !c->current || !boxatom) return -1;
    object *box = jpatcher_boxfromatom(c->patcher, boxatom);
    if (!box || !jbox_get_textfield(box)) return -1;
    add_to(c->current, list, text_invocation(c, box, box_text(box).c_str()));
    return 0;
}

namespace {

// The first box of a prototype kept as message text, as a "boxes" dictionary: the text
// is pasted into a patcher of its own that no window shows.
dictionary *first_box_of(binbuf *text)
{
    jpatcher *scratch = jpatcher_new(S("jpatcher"), 0, nullptr);
    if (!scratch) return nullptr;
    dictionary *d = nullptr;
    jpatcher_pastefrombinbuf(scratch, text, 0);
    // Success is judged by whether a box turned up, not by the paste's return value; with none,
    // the result stays null.
    if (object *first = jpatcher_get_firstobject(reinterpret_cast<object *>(scratch))) {
        atom a;
        atom_setobj(&a, first);
        auto *scratchctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(
            reinterpret_cast<object *>(scratch)));
        if (scratchctl) jpatchercontroller_copytodictionary(scratchctl, 1, &a, &d);
    }
    // The first box belongs to the scratch patcher, so it has to be copied into the dictionary
    // before this.
    object_free(scratch);
    return d;
}

}  // namespace

// A box takes a prototype of its object's class from the browser's prototype store:
// its dictionary form, else its message text; the box is replaced by it as one edit.
long jpatchercontroller_applyboxprototype(jpatchercontroller *c, object *box, symbol *prototype, long flags)
{
    const PatcherHooks &hooks = patcher_hooks();
    if (!c || !box || !prototype || !*prototype->name) return -1;
    object *o = jbox_get_object(box);
    // Prototypes are looked up by the class of the object inside the box, or by the box's own
    // class when it holds none.
    symbol *classname = object_classname(o ? o : box);
    dictionary *d = nullptr;
    // A nonzero status means failure even if a dictionary was handed back; it is dropped so that
    // the message text below gets its turn.
    if (hooks.prototype_getdictionary && hooks.prototype_getdictionary(classname, prototype, &d) != 0 && d) {
        object_free(d);
        d = nullptr;
    }
    if (!d && hooks.prototype_getbinbuf) {
        binbuf *text = nullptr;
        if (hooks.prototype_getbinbuf(classname, prototype, &text) == 0 && text) d = first_box_of(text);
        if (text) object_free(text);
    }
    // Leaving before the transaction opens keeps a missing prototype from producing an empty undo
    // step.
    if (!d) return -1;
    char name[256];
    // A long prototype name is cut to fit the buffer, which affects only the transaction's title.
    std::snprintf(name, sizeof name, "%s (%s)", localized_transaction(S("applyprototype")), prototype->name);
    jpatchercontroller_begintransaction(c, name);
    atom a;
    atom_setobj(&a, box);
    // The result is kept until the end, so the transaction is closed and the dictionary freed even
    // when the replacement fails.
    const long result = jpatchercontroller_replaceboxes(c, d, 1, &a, flags);
    jpatchercontroller_endtransaction(c);
    object_free(d);
    return result;
}

// The name registered here has to match the one text_invocation records, since that is the message
// a replay sends.
void jpatchercontroller_register_text(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(ctl_entertext), "entertext", atomtype_gimme, 0);
}

namespace {

// Only membership counts, not order. An edit message missing from this table is not recognised by
// jpatchercontroller_is_edit_message.
const char *const kEditMessages[] = {"moveboxes",
                                     "sizeboxes",
                                     "setboxrect",
                                     "fixwidth",
                                     "alignboxes",
                                     "alignboxes_specific",
                                     "distribute",
                                     "setzorder",
                                     "bringtofront",
                                     "sendtoback",
                                     "bringforward",
                                     "sendbackward",
                                     "includebg",
                                     "excludebg",
                                     "alignlines",
                                     "route",
                                     "newobjects",
                                     "removeobjects",
                                     "newlines",
                                     "removelines",
                                     "completeconnection",
                                     "entertext",
                                     "copy",
                                     "cut",
                                     "paste",
                                     "pastereplace",
                                     "replace",
                                     "duplicate",
                                     "disableoffset",
                                     "hide",
                                     "show",
                                     "ignoreclick",
                                     "respondtoclick",
                                     "addtopresentation",
                                     "removefrompresentation",
                                     "setattr",
                                     "setpatcherattr",
                                     "setglobalattr",
                                     "setparameterattr",
                                     "adddependency",
                                     "setdependency",
                                     "removedependency",
                                     "restoredependencies",
                                     "replacesnapshot",
                                     "addsnapshot",
                                     "deletesnapshot",
                                     "movesnapshot",
                                     "namesnapshot",
                                     "autosavesnapshot",
                                     "setparameterbanks_state",
                                     "boxgroup_create",
                                     "boxgroup_delete",
                                     "boxgroup_append",
                                     "boxgroup_remove",
                                     "mapping_state",
                                     "mapping_update",
                                     "mapping_delete",
                                     "mapping_create"};

}  // namespace

// Symbols are unique for each text, so comparing pointers is an exact, case-sensitive name match.
// A null symbol is no edit message.
bool jpatchercontroller_is_edit_message(symbol *s)
{
    if (!s) return false;
    for (const char *name : kEditMessages)
        if (s == gensym(name)) return true;
    return false;
}
