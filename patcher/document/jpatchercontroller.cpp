// The editing controller every patcher owns: transactions that nest, merge a named
// edit repeated within 200 ms into the command on top of the undo stack, cancel with
// or without reverting what they recorded, and push one numbered command when the
// outermost one ends; undo and redo through the undo manager; the dirty state of
// the patcher refreshed after each of them.
#include "ruv/jpatchercontroller.h"

#include <cstring>
#include <string>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/fontmap.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/systimer.h"

namespace {

// Null until registration has succeeded: jpatchercontroller_initclass tests it to register once,
// and jpatchercontroller_new returns null while it is unset.
ruvclass *s_controller_class = nullptr;
// Stands in for the system timer while set. Its readings are compared with lastEnd plus the merge
// time, so it must count in the same unit as systimer_gettime.
jpatchercontroller_clock_fn g_clock = nullptr;
jpatchercontroller_label_fn g_labels = nullptr;

double now()
{
    return g_clock ? g_clock() : systimer_gettime();
}

symbol *S(const char *t)
{
    return gensym(t);
}

// Also runs on a controller whose undo manager could not be created, because
// jpatchercontroller_new hands that one to object_free. Each pointer is therefore tested or may be
// null. The patcher and the view are only referred to, so they are not freed here.
void controller_free(jpatchercontroller *c)
{
    jpatchercontroller_deletelogfile(c, 0);
    if (c->current) object_free(c->current);
    c->current = nullptr;
    for (undoable_command **saved : {&c->savedBox, &c->savedText}) {
        if (*saved) object_free(*saved);
        *saved = nullptr;
    }
    delete c->savedBoxes;
    delete c->savedLines;
    c->savedBoxes = c->savedLines = nullptr;
    if (c->manager) object_free(c->manager);
    c->manager = nullptr;
}

// Called after whatever moves the top of the undo stack: a pushed command, undo, redo, or a
// cancelled merge. The validity test covers a patcher that can no longer be asked to update.
void refresh_dirty(jpatchercontroller *c)
{
    if (c->patcher && jpatcher_valid(c->patcher)) jpatcher_updatedirty(c->patcher);
}

// The serial number travels back inside a pointer-sized result, as this function is reached as a
// message; a controller without a patcher answers 0.
void *get_saved_serial(jpatchercontroller *c)
{
    return reinterpret_cast<void *>(c->patcher ? static_cast<intptr_t>(jpatcher_getsavedserial(c->patcher))
                                               : 0);
}

// Frees the open command, or gives a reopened one back to the stack untouched.
void drop_current(jpatchercontroller *c)
{
    // The reopened flag decides who owns the command. One popped from the undo stack for a merge
    // goes back to the manager, while one made for this transaction belongs to the controller
    // alone and is freed. Either way the controller ends with no open transaction and depth 0.
    if (c->reopened && c->current) {
        undomanager_returnundoablecommand(c->manager, c->current);
    } else if (c->current) {
        object_free(c->current);
    }
    c->current = nullptr;
    c->reopened = 0;
    c->depth = 0;
}

// Messages carry the flag as a long; the C call takes a byte.
void delete_log_method(jpatchercontroller *c, long notify)
{
    jpatchercontroller_deletelogfile(c, notify ? 1 : 0);
}

const char *localized(symbol *key)
{
    return jpc::localized_transaction(key);
}

}  // namespace

// Without a translation the key's own name is used, and a null key gives an empty string, so
// callers can pass the result on without testing for null.
const char *jpc::localized_transaction(symbol *key)
{
    const char *text = nullptr;
    localize_lookupstring(S("transactions"), key, &text);
    return text ? text : (key ? key->name : "");
}

void jpatchercontroller_initclass(void)
{
    // A second call returns at once. If class_new fails, the static pointer stays null and a later
    // call tries again.
    if (s_controller_class) return;
    undomanager_initclass();
    ruvclass *c = class_new("jpatchercontroller", nullptr, reinterpret_cast<method>(controller_free),
                            sizeof(jpatchercontroller), nullptr, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(jpatchercontroller, obex));
    struct Direct {
        const char *name;
        method fn;
    };
    // These are plain C functions with their own parameter lists, so they are registered as
    // atomtype_cant and cast to method. The edit messages that take a list of atoms come from the
    // register functions called below.
    const Direct direct[] = {
        {"begintransaction", reinterpret_cast<method>(jpatchercontroller_begintransaction)},
        {"endtransaction", reinterpret_cast<method>(jpatchercontroller_endtransaction)},
        {"canceltransaction", reinterpret_cast<method>(jpatchercontroller_canceltransaction)},
        {"canundo", reinterpret_cast<method>(jpatchercontroller_canundo)},
        {"canredo", reinterpret_cast<method>(jpatchercontroller_canredo)},
        {"topundoname", reinterpret_cast<method>(jpatchercontroller_topundoname)},
        {"topredoname", reinterpret_cast<method>(jpatchercontroller_topredoname)},
        {"topserialnumber", reinterpret_cast<method>(jpatchercontroller_topserialnumber)},
        {"topundocategory", reinterpret_cast<method>(jpatchercontroller_topundocategory)},
        {"topredocategory", reinterpret_cast<method>(jpatchercontroller_topredocategory)},
        {"undo", reinterpret_cast<method>(jpatchercontroller_undo)},
        {"redo", reinterpret_cast<method>(jpatchercontroller_redo)},
        {"getsavedserialnumber", reinterpret_cast<method>(get_saved_serial)},
        {"getlogfilepath", reinterpret_cast<method>(jpatchercontroller_getlogfilepath)},
        {"createlogfile", reinterpret_cast<method>(jpatchercontroller_createlogfile)},
        {"deletelogfile", reinterpret_cast<method>(delete_log_method)},
    };
    for (const Direct &d : direct) class_addmethod(c, d.fn, d.name, atomtype_cant, 0);
    // Each group adds its messages to the same class, and all of them must be in place before
    // class_register below.
    jpatchercontroller_register_geometry(c);
    jpatchercontroller_register_attrs(c);
    jpatchercontroller_register_dependencies(c);
    jpatchercontroller_register_boxes(c);
    jpatchercontroller_register_paste(c);
    jpatchercontroller_register_text(c);
    class_register(S("nobox"), c);
    s_controller_class = c;
}

jpatchercontroller *jpatchercontroller_new(jpatcher *patcher)
{
    jpatchercontroller_initclass();
    if (!s_controller_class) return nullptr;
    auto *c = static_cast<jpatchercontroller *>(object_alloc(s_controller_class));
    if (!c) return nullptr;
    // Every field gets its value before the undo manager is made, because a failure there sends
    // the object through controller_free, which reads these pointers.
    c->patcher = patcher;
    c->current = nullptr;
    c->depth = 0;
    c->lastEnd = 0;
    c->view = nullptr;
    c->reopened = 0;
    c->changesAtReopen = 0;
    c->log.path = 0;
    c->log.name[0] = 0;
    c->savedBox = c->savedText = nullptr;
    c->savedBoxes = new std::vector<atom>();
    c->savedLines = new std::vector<atom>();
    c->pasteOffset[0] = c->pasteOffset[1] = 0;
    c->offsetDisabled = 0;
    c->autoEditNext = 0;
    c->keepNewObjects = 0;
    c->prototypeName = nullptr;
    c->assignedPosition[0] = c->assignedPosition[1] = 0;
    c->manager = undomanager_new(reinterpret_cast<object *>(c));
    // object_free runs controller_free, which releases the two vectors as well.
    if (!c->manager) {
        object_free(c);
        return nullptr;
    }
    return c;
}

jpatcher *jpatchercontroller_getpatcher(jpatchercontroller *c)
{
    return c ? c->patcher : nullptr;
}

EditorLogFile *jpatchercontroller_logfile(jpatchercontroller *c)
{
    return c ? &c->log : nullptr;
}

undomanager *jpatchercontroller_getundomanager(jpatchercontroller *c)
{
    return c ? c->manager : nullptr;
}

undoable_command *jpatchercontroller_currentcommand(jpatchercontroller *c)
{
    return c ? c->current : nullptr;
}

void jpatchercontroller_setclock(jpatchercontroller_clock_fn fn)
{
    g_clock = fn;
}

void jpatchercontroller_setlabelsource(jpatchercontroller_label_fn source)
{
    g_labels = source;
}

// ---- transactions ----

long jpatchercontroller_begintransaction(jpatchercontroller *c, const char *name)
{
    // Only the outermost call picks or creates a command. While one is open, a further call just
    // raises the depth, and its name is ignored, so the undo entry carries the name given by the
    // outermost caller.
    if (!c) return -1;
    if (c->current) {
        ++c->depth;
        return 0;
    }
    const char *topname = undomanager_canundo(c->manager) ? undomanager_topundoname(c->manager) : nullptr;
    // A merge needs the same name and a start strictly inside the window counted from the last
    // push. With 200 ms and a last end at 1000, a start at 1150 continues the old command and one
    // at 1200 makes a new one. Each push moves lastEnd forward, so a steady run of equal edits can
    // go on growing a single command. A null name never merges.
    if (name && topname && std::strcmp(name, topname) == 0 &&
        now() < c->lastEnd + JPATCHERCONTROLLER_MERGETIME) {
        c->current = undomanager_popundoablecommand(c->manager);
        c->reopened = 1;
        // jpatchercontroller_endtransaction compares this count with the one at the end to see
        // whether the merged edit recorded anything.
        c->changesAtReopen = undoable_command_getchangecount(c->current);
    } else {
        c->current = undoable_command_new(name);
        c->reopened = 0;
        // The depth is still 0 here, so an end or cancel that follows is refused with -1.
        if (!c->current) return -1;
    }
    c->depth = 1;
    jpatcher_notifybegintransaction(c->patcher, c->view);
    return 0;
}

long jpatchercontroller_endtransaction(jpatchercontroller *c)
{
    // Only the call that brings the depth to 0 finishes the command. With three nested begins the
    // first two ends just return 0 and the third one pushes. An end without a matching begin
    // answers -1 and changes nothing.
    if (!c || c->depth <= 0 || !c->current) return -1;
    if (--c->depth > 0) return 0;
    undoable_command *cmd = c->current;
    // A reopened command that gained nothing goes back as it was: same serial number,
    // redo stack kept, nothing for the dirty state to follow.
    if (c->reopened && undoable_command_getchangecount(cmd) == c->changesAtReopen) {
        drop_current(c);
        return 0;
    }
    if (undoable_command_getdocount(cmd) == 0) {
        // Nothing to redo: the command leaves no trace (a reopened one, emptied,
        // cannot happen; its earlier do invocations stay).
        c->reopened = 0;
        // With the flag cleared, drop_current frees the command instead of returning it to the
        // stack.
        drop_current(c);
        return 0;
    }
    undoable_command_discardkeys(cmd);
    // Cleared before the push, so that jpatchercontroller_insidetransaction already answers 0
    // while the manager, the dirty state and the notification run. From here the manager holds the
    // command.
    c->current = nullptr;
    c->reopened = 0;
    undomanager_pushundoablecommand(c->manager, cmd);
    // The merge window counts from the end of an edit, not from its beginning, so a long drag can
    // still be continued afterwards.
    c->lastEnd = now();
    refresh_dirty(c);
    jpatcher_notifyendtransaction(c->patcher, c->view);
    return 0;
}

long jpatchercontroller_canceltransaction(jpatchercontroller *c, char undo)
{
    if (!c || !c->current || c->depth <= 0) return -1;
    // The outermost level alone decides. A cancel at depth 3 lowers it to 2 and returns, whatever
    // its undo argument says, and the edits of that inner level stay in the open command.
    if (c->depth-- != 1) return 0;
    if (!undo) {
        // The edits stay as they are; a reopened command keeps them undoable.
        drop_current(c);
        return 0;
    }
    // The command is undone directly rather than through undomanager_undo, so the flag has to be
    // raised by hand. While it is up, jpatchercontroller_wrapper_begin and
    // jpatchercontroller_wrapper_end do nothing, and the reverting edits are not recorded as new
    // ones.
    undomanager_setinsideundo(c->manager, 1);
    undoable_command_undo(c->current);
    undomanager_setinsideundo(c->manager, 0);
    const bool reopened = c->reopened;
    // After the revert the command has nothing left to undo, so even a reopened one is freed and
    // does not go back to the stack it was popped from.
    object_free(c->current);
    c->current = nullptr;
    c->reopened = 0;
    c->depth = 0;
    // A cancelled merge also reverted the edits of the command it continued.
    if (reopened) refresh_dirty(c);
    return 0;
}

// The translated text becomes the command's name, so it is also what the merge test in
// jpatchercontroller_begintransaction compares.
long jpatchercontroller_begintransaction_localized(jpatchercontroller *c, symbol *key)
{
    return jpatchercontroller_begintransaction(c, localized(key));
}

namespace {

// The text the interface shows for a command or menu. Without one the bare name
// stands for it: an empty name would let unrelated edits merge.
std::string label_of(symbol *name, long kind)
{
    if (!name || !name->name) return "";
    symbol *label = g_labels ? g_labels(name, kind) : nullptr;
    // An empty label counts as no label and falls back to the bare name.
    return label && label->name && *label->name ? label->name : name->name;
}

}  // namespace

long jpatchercontroller_begintransaction_command(jpatchercontroller *c, symbol *command)
{
    // The temporary string lives until the call returns, so the pointer is valid for the whole of
    // jpatchercontroller_begintransaction.
    return jpatchercontroller_begintransaction(c,
                                               label_of(command, JPATCHERCONTROLLER_LABEL_COMMAND).c_str());
}

long jpatchercontroller_begintransaction_submenu_command(jpatchercontroller *c, symbol *menu, symbol *command)
{
    // Joins the two labels with a space: a menu shown as "Arrange" and a command shown as "Align"
    // give "Arrange Align". Without a menu label there is no leading space, and without a command
    // the menu label stands alone.
    std::string name = label_of(menu, JPATCHERCONTROLLER_LABEL_MENU);
    if (command && *command->name)
        name += (name.empty() ? "" : " ") + label_of(command, JPATCHERCONTROLLER_LABEL_COMMAND);
    // Names are cut to 2047 bytes, so two longer ones that agree up to there count as equal for
    // merging.
    if (name.size() > 2047) name.resize(2047);
    return jpatchercontroller_begintransaction(c, name.c_str());
}

// Renames the open command only; -1 if there is none. The new name is what the undo entry shows
// and what a following transaction is compared with.
long jpatchercontroller_renametransaction_localized(jpatchercontroller *c, symbol *key)
{
    if (!c || !c->current) return -1;
    undoable_command_setname(c->current, localized(key));
    return 0;
}

long jpatchercontroller_wrapper_begin(jpatchercontroller *c, symbol *key)
{
    // Lets the same editing code run for the user and for a replay. During undo or redo neither
    // this nor jpatchercontroller_wrapper_end touches the depth, so the pair stays balanced.
    if (!c || undomanager_inside_undo_or_redo(c->manager)) return 0;
    return jpatchercontroller_begintransaction_localized(c, key);
}

long jpatchercontroller_wrapper_end(jpatchercontroller *c, long discard)
{
    if (!c || undomanager_inside_undo_or_redo(c->manager)) return 0;
    if (!discard) {
        jpatchercontroller_endtransaction(c);
        return 0;
    }
    // Discarding forgets the record but does not revert the edits. At an inner level it only
    // lowers the depth, and what was recorded so far stays in the command of the outer level.
    if (c->current && c->depth > 0 && --c->depth == 0) drop_current(c);
    return 0;
}

long jpatchercontroller_insidetransaction(jpatchercontroller *c)
{
    return c && c->current ? 1 : 0;
}

// Looks at the do invocations only, the same test by which jpatchercontroller_endtransaction
// decides to push nothing. Without an open transaction the answer is 1.
long jpatchercontroller_currenttransactionisempty(jpatchercontroller *c)
{
    return !c || !c->current || undoable_command_getdocount(c->current) == 0 ? 1 : 0;
}

// ---- the stacks ----

long jpatchercontroller_canundo(jpatchercontroller *c)
{
    // The queries from here to jpatchercontroller_topredocategory accept a null controller and
    // answer 0, an empty string or the empty symbol.
    return c ? undomanager_canundo(c->manager) : 0;
}

long jpatchercontroller_canredo(jpatchercontroller *c)
{
    return c ? undomanager_canredo(c->manager) : 0;
}

const char *jpatchercontroller_topundoname(jpatchercontroller *c)
{
    return c ? undomanager_topundoname(c->manager) : "";
}

const char *jpatchercontroller_topredoname(jpatchercontroller *c)
{
    return c ? undomanager_topredoname(c->manager) : "";
}

int64_t jpatchercontroller_topserialnumber(jpatchercontroller *c)
{
    return c ? undomanager_topserialnumber(c->manager) : 0;
}

symbol *jpatchercontroller_topundocategory(jpatchercontroller *c)
{
    return c ? undomanager_topundocategory(c->manager) : S("");
}

symbol *jpatchercontroller_topredocategory(jpatchercontroller *c)
{
    return c ? undomanager_topredocategory(c->manager) : S("");
}

namespace {

// Sets both selection attributes to an empty list. A view that lacks one of them is left alone,
// and a view that is no longer a valid object is not touched.
void clear_selection(jpatchercontroller *c)
{
    if (!c->view || object_isnogood(c->view)) return;
    for (const char *name : {"selectedboxes", "selectedlines"})
        if (object_attr_get(c->view, S(name))) object_attr_setvalueof(c->view, S(name), 0, nullptr);
}

}  // namespace

// The order matters: the old selection goes first, because replayed edits may select their own
// targets, and the dirty state comes last, because it follows the stack as the replay leaves it.
void jpatchercontroller_undo(jpatchercontroller *c)
{
    if (!c) return;
    clear_selection(c);
    undomanager_undo(c->manager);
    refresh_dirty(c);
}

void jpatchercontroller_redo(jpatchercontroller *c)
{
    if (!c) return;
    clear_selection(c);
    undomanager_redo(c->manager);
    refresh_dirty(c);
}

// The view is remembered, not owned. It receives the begin and end notifications and loses its
// selection on undo and redo.
void jpatchercontroller_setpatcherview(jpatchercontroller *c, object *view)
{
    if (c) c->view = view;
}

namespace {

// Copies one stack's commands, keeping only invocations of the controller's edits:
// a document may carry recorded edits, never messages to anything else.
void filter_stack(jpatchercontroller *c, dictionary *from, dictionary *to, const char *key)
{
    // The atoms read here stay the property of the source dictionary, so they are not freed;
    // whatever goes into the result is a new dictionary or a clone.
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(from, S(key), &ac, &av) != RUV_ERR_NONE || !av) return;
    std::vector<atom> commands;
    for (long i = 0; i < ac; ++i) {
        if (!atomisdictionary(av + i)) continue;
        auto *cmd = static_cast<dictionary *>(av[i].value.v_obj);
        // The command is rebuilt from four entries: name, serial number and the two invocation
        // lists. Anything else stored with it does not reach the manager.
        dictionary *kept = dictionary_new();
        if (!kept) continue;
        const char *name = nullptr;
        if (dictionary_getstring(cmd, S("name"), &name) == RUV_ERR_NONE && name)
            dictionary_appendstring(kept, S("name"), name);
        atom_long serial = 0;
        if (dictionary_getlong(cmd, S("serialnumber"), &serial) == RUV_ERR_NONE)
            dictionary_appendlong(kept, S("serialnumber"), serial);
        for (const char *list : {"do_invocations", "undo_invocations"}) {
            long n = 0;
            atom *inv = nullptr;
            if (dictionary_getatoms(cmd, S(list), &n, &inv) != RUV_ERR_NONE || !inv) continue;
            std::vector<atom> invocations;
            for (long k = 0; k < n; ++k) {
                if (!atomisdictionary(inv + k)) continue;
                auto *e = static_cast<dictionary *>(inv[k].value.v_obj);
                symbol *message = nullptr;
                dictionary_getsym(e, S("message"), &message);
                if (!jpatchercontroller_is_edit_message(message)) {
                    object_error(reinterpret_cast<object *>(c->patcher),
                                 "undo: recorded message %s is no edit, dropped",
                                 message ? message->name : "?");
                    continue;
                }
                // A clone leaves the document's dictionary independent of the undo stack, which
                // may outlive it.
                if (dictionary *copy = dictionary_clone(e)) {
                    atom a;
                    atom_setobj(&a, copy);
                    invocations.push_back(a);
                }
            }
            // A list left empty is not written, but the command itself is kept with its name and
            // serial number. Three commands of which one lost all its invocations still give a
            // stack of three.
            if (!invocations.empty())
                dictionary_appendatoms(kept, S(list), static_cast<long>(invocations.size()),
                                       invocations.data());
        }
        atom a;
        atom_setobj(&a, kept);
        commands.push_back(a);
    }
    if (!commands.empty())
        dictionary_appendatoms(to, S(key), static_cast<long>(commands.size()), commands.data());
}

}  // namespace

void jpatchercontroller_restoreundofromdictionary(jpatchercontroller *c, dictionary *d)
{
    // Rebuilds the "undo" entry in a dictionary of the same shape and gives that to the manager,
    // so that nothing from the document reaches it without passing filter_stack. Without an "undo"
    // entry the manager is left as it is.
    if (!c || !c->manager || !d) return;
    object *u = nullptr;
    if (dictionary_getdictionary(d, S("undo"), &u) != RUV_ERR_NONE || !u) return;
    auto *undo = reinterpret_cast<dictionary *>(u);
    dictionary *filtered = dictionary_new();
    dictionary *outer = dictionary_new();
    if (!filtered || !outer) {
        if (filtered) object_free(filtered);
        if (outer) object_free(outer);
        return;
    }
    // Copied only if present, so that the manager can tell a missing saved serial number from a
    // saved 0.
    atom_long saved = 0;
    if (dictionary_getlong(undo, S("savedserialnumber"), &saved) == RUV_ERR_NONE)
        dictionary_appendlong(filtered, S("savedserialnumber"), saved);
    filter_stack(c, undo, filtered, "undostack");
    filter_stack(c, undo, filtered, "redostack");
    dictionary_appenddictionary(outer, S("undo"), reinterpret_cast<object *>(filtered));
    undomanager_fromdictionary(c->manager, outer);
    // filtered became part of outer when it was appended, so freeing outer releases both.
    object_free(outer);
}

void jpatchercontroller_undo_or_redo_to_position(jpatchercontroller *, double) {}
