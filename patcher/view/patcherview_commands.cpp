// The commands a patcher view takes from menus, toolbar buttons and key presses:
// one dispatcher that offers each command to the view's owner first and then to the
// class's command table, the enablers that answer "updatecommand", the queued
// refresh of the menus after each command, and which toolbar commands a window shows.
#include <cstring>
#include <string>
#include <unordered_map>

#include "graphics/jgraphics/desktop.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_command_table.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/clipboard.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jtoolbar.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Runs commands by name and answers whether they are enabled. A command passes through dispatch,
// which picks the target view, tries its owner, falls back to the class table and queues a
// refresh; updatecommand follows the same order for the enabled state. The edit enablers look at
// text editing and the focused box before the canvas selection. Two maps are shared by all views:
// s_flags, keyed by command name, and s_refresh, which holds a queue element per view until
// patcherview_commands_free removes it.
symbol *S(const char *s)
{
    return gensym(s);
}

// Commands that act on the root view of the view's holder.
constexpr long kRootFlag = 1;
// Created on first use, by registration or by the first flag set, so readers have to allow for
// null.
std::unordered_map<symbol *, long> *s_flags = nullptr;
// One refresh of menus (and toolbars) per view, however many commands an event brings.
std::unordered_map<patcherview *, qelem *> *s_refresh = nullptr;

jpatchercontroller *controller_of(patcherview *x)
{
    if (!x->patcher || !jpatcher_is_patcher(x->patcher)) return nullptr;
    return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(x->patcher));
}

// Commands without the root flag stay with the view that received them. The view also stands in
// for itself when no root view can be found.
patcherview *target_of(patcherview *x, symbol *s)
{
    if (!s_flags) return x;
    auto it = s_flags->find(s);
    if (it == s_flags->end() || !(it->second & kRootFlag)) return x;
    object *root = nullptr;
    object_method(x, S("rootpatcherview"), &root);
    patcherview *r = patcherview_cast(root);
    return r ? r : x;
}

PatcherFrameComponent *frame_of(patcherview *x)
{
    PatcherFrameComponent *frame = nullptr;
    object_method(x, S("getframecomponent"), &frame);
    return frame;
}

// Runs from the queue element, not during the command, with the view as its argument.
void refresh(patcherview *x)
{
    // The window's toolbar buttons show the commands' states as the menus do.
    if (PatcherFrameComponent *frame = frame_of(x)) frame->invalidateToolbar();
    desktop_menubar_update();
}

void queue_refresh(patcherview *x)
{
    if (!s_refresh) s_refresh = new std::unordered_map<patcherview *, qelem *>();
    // A reference into the map, so the element created on the next line is stored and reused for
    // later commands. Setting it again before it has run does not add a second refresh.
    qelem *&q = (*s_refresh)[x];
    if (!q) q = qelem_new(x, M(refresh));
    if (q) qelem_set(q);
}

// True only if the owner is still a valid object and has a method of that name.
bool owner_has(patcherview *x, symbol *s)
{
    return x->owner && !object_isnogood(x->owner) && zgetfn(x->owner, s);
}

// Tells the owner which view is asking while it handles a call; null clears it afterwards. Owners
// without the attribute are left alone. Callers check owner_has first, since x->owner is used here
// untested.
void set_activeview(patcherview *x, patcherview *view)
{
    if (object_attr_get(x->owner, S("activeview"))) object_attr_setobj(x->owner, S("activeview"), view);
}

// ---- the dispatcher ----------------------------------------------------------------

long dispatch(patcherview *x, symbol *s, long argc, atom *argv, atom *rv)
{
    // The generic form carries the command's name as its first atom: "command copy 3" becomes copy
    // with one argument, 3. Without a leading symbol nothing runs.
    if (s == S("command")) {
        if (argc < 1 || argv[0].type != atomtype_sym) return 0;
        s = atom_getsym(argv);
        ++argv;
        --argc;
    }
    jpatchercontroller *c = controller_of(x);
    // A command arriving in the middle of a transaction is dropped here, before a refresh is
    // queued and with rv untouched.
    if (c && jpatchercontroller_insidetransaction(c)) return 0;
    patcherview *target = target_of(x, s);
    atom result;
    atom_setlong(&result, 0);
    bool handled = false;
    if (owner_has(target, s)) {
        set_activeview(target, target);
        const ruv_err err = object_method_typed(target->owner, s, argc, argv, &result);
        set_activeview(target, nullptr);
        // The owner has to succeed and also answer nonzero to claim the command. An owner that
        // does the work but answers 0 lets the class table run it as well.
        handled = err == RUV_ERR_NONE && atom_getlong(&result) != 0;
    }
    if (!handled) {
        // Clears whatever the owner left, so that an unhandled command reports 0.
        atom_setlong(&result, 0);
        object_handlecommand(target, s, argc, argv, &result);
    }
    if (rv) *rv = result;
    // Queued whether or not anything handled the command, and on the target, which for a root
    // command is not the view that was asked.
    queue_refresh(target);
    return (long)atom_getlong(&result);
}

long updatecommand(patcherview *x, symbol *s, long *)
{
    patcherview *target = target_of(x, s);
    if (owner_has(target, S("updatecommand"))) {
        void *component = nullptr;
        set_activeview(target, target);
        const long answer = (long)(intptr_t)object_method(target->owner, S("updatecommand"), s, &component);
        set_activeview(target, nullptr);
        // The owner's answer counts only if it also filled in a component. Otherwise its return
        // value is ignored and the class table's enabler decides.
        if (component) return answer;
    }
    return object_commandenabled(target, s);
}

void commandupdate(patcherview *x)
{
    queue_refresh(x);
}

// Toolbars lay their items out again once commands were shown or hidden.
void updatevisibletoolbarcommands(patcherview *x)
{
    PatcherFrameComponent *frame = x->frame;
    if (!frame) return;
    // Covers positions 0 to 3 and skips those without a toolbar. Calling resized directly forces
    // the layout although no size has changed.
    for (int p = 0; p < 4; ++p)
        if (PatcherFrameToolbar *t =
                frame->getPatcherToolbarComponent(static_cast<PatcherFrameToolbar::Position>(p)))
            t->getComponent().resized();
}

// ---- commands and their enablers ------------------------------------------------------

long cmd_undo(patcherview *x, symbol *, long, atom *, atom *)
{
    // The check for a step to take back is repeated here, so the command returns 0 without one
    // even if its enabler was not asked first.
    jpatchercontroller *c = controller_of(x);
    if (!c || !jpatchercontroller_canundo(c)) return 0;
    jpatchercontroller_setpatcherview(c, reinterpret_cast<object *>(x));
    jpatchercontroller_undo(c);
    return 1;
}

long cmd_redo(patcherview *x, symbol *, long, atom *, atom *)
{
    jpatchercontroller *c = controller_of(x);
    if (!c || !jpatchercontroller_canredo(c)) return 0;
    jpatchercontroller_setpatcherview(c, reinterpret_cast<object *>(x));
    jpatchercontroller_redo(c);
    return 1;
}

// The item reads "Undo " or "Redo " and the name of the step it would take back.
long step_enabler(patcherview *x, bool undo)
{
    jpatchercontroller *c = controller_of(x);
    const bool can = c && (undo ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c));
    // The text is set even when there is no step, so a name from an earlier one does not linger:
    // the item then reads just "Undo " or "Redo ".
    const char *name =
        can ? (undo ? jpatchercontroller_topundoname(c) : jpatchercontroller_topredoname(c)) : "";
    const std::string text = std::string(undo ? "Undo " : "Redo ") + (name ? name : "");
    jmenu_command_settext(S(undo ? "undo" : "redo"), text.c_str());
    return can ? 1 : 0;
}

long en_undo(patcherview *x, symbol *)
{
    return step_enabler(x, true);
}

long en_redo(patcherview *x, symbol *)
{
    return step_enabler(x, false);
}

// The box that takes the edit commands: the focused one in a locked view (or one that
// keeps its focus unlocked); null when there is none.
object *deciding_box(patcherview *x)
{
    BoxComponent *focused = x->canvas ? x->canvas->getFocusedChildBoxComponent() : nullptr;
    object *o = focused ? jbox_get_object(focused->getBox()) : nullptr;
    // Any focused box decides in a locked view. In an unlocked one the box needs the continuous
    // focus method and a nonzero answer from it.
    const bool decides = o && (x->locked || (zgetfn(o, S("unlockedinteraction_continuousfocus")) &&
                                             object_method(o, S("unlockedinteraction_continuousfocus"))));
    return decides ? o : nullptr;
}

// A box with its own edit commands answers "getcommandenabled" with the command's
// name ("cut", "copy", "paste", "selectall"): -1 when the box has no such answer.
long box_command_enabled(object *o, const char *command)
{
    // Also -1 for a null box or command, which lets callers pass on the results of deciding_box
    // and command_of unchecked.
    if (!o || !command || !zgetfn(o, S("getcommandenabled"))) return -1;
    return object_method(o, S("getcommandenabled"), S(command)) ? 1 : 0;
}

// Only an answer of 1 hands the command to the box. With 0 or -1 the canvas selects its contents
// instead, provided the view is unlocked.
long cmd_selectall(patcherview *x, symbol *, long, atom *, atom *)
{
    PatcherComponent *canvas = x->canvas;
    // A focused box with its own edit commands selects its own contents.
    if (object *o = canvas ? deciding_box(x) : nullptr; box_command_enabled(o, "selectall") == 1) {
        object_method(o, S("selectall"));
        return 1;
    }
    if (!canvas || x->locked) return 0;
    // Everything the view shows, boxes and cords alike.
    canvas->selectWithin(true, true, nullptr, false);
    return 1;
}

long en_selectall(patcherview *x, symbol *)
{
    PatcherComponent *canvas = x->canvas;
    if (object *o = canvas ? deciding_box(x) : nullptr) {
        const long own = box_command_enabled(o, "selectall");
        // Here 0 from the box is final and disables the item; only -1 goes on to the canvas test.
        if (own != -1) return own;
    }
    if (!canvas || x->locked) return 0;
    return canvas->getBoxComponents().empty() && canvas->getLineComponents().empty() ? 0 : 1;
}

// ---- the edit commands --------------------------------------------------------------

bool text_editor_focused(patcherview *x)
{
    // Climbs from the focused component through its parents, so focus on a child inside a text
    // editor counts too. With no editor found, a canvas blocked by a modal component gives the
    // same result.
    for (juce::Component *c = juce::Component::getCurrentlyFocusedComponent(); c; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor *>(c)) return true;
    return x->canvas && x->canvas->isCurrentlyBlockedByAnotherModalComponent();
}

// Skips the leading b: "bcopy" gives "copy". Other messages, such as "bclear", give null, which
// makes box_command_enabled answer -1. The result points into the argument and lives as long as it
// does.
const char *command_of(const char *message)
{
    if (!message) return nullptr;
    for (const char *m : {"bcut", "bcopy", "bpaste"})
        if (!std::strcmp(message, m)) return message + 1;
    return nullptr;
}

// A focused box decides in a locked view (or when it keeps its focus unlocked): its
// "getcommandenabled" answer for the edit command, its "menuitem_enable" answer for
// the message, else whether it has the message. A locked view without one answers 0.
// -1: the rule does not decide.
long focused_box_rule(patcherview *x, const char *message)
{
    if (object *o = deciding_box(x)) {
        // A null message stands for a command that boxes have no message for, such as
        // copycompressed or dup, so a deciding box disables it.
        if (!message) return 0;
        const long own = box_command_enabled(o, command_of(message));
        if (own != -1) return own;
        if (zgetfn(o, S("menuitem_enable")))
            return object_method(o, S("menuitem_enable"), S(message)) ? 1 : 0;
        // Last resort: having a method for the message is enough to enable the command.
        return zgetfn(o, S(message)) ? 1 : 0;
    }
    return x->locked ? 0 : -1;
}

// The order sets the precedence: a focused text editor disables, an open edit box enables, then
// the focused box or the lock decides, and only then the box selection. Selected cords do not
// count.
long copy_rule(patcherview *x, const char *message)
{
    if (!x->canvas || text_editor_focused(x)) return 0;
    if (x->canvas->getCurrentEditBox()) return 1;
    const long focused = focused_box_rule(x, message);
    if (focused != -1) return focused;
    return x->canvas->getBoxSelection().size() > 0 ? 1 : 0;
}

long en_copy(patcherview *x, symbol *s)
{
    // This enabler also serves copycompressed, which passes null.
    return copy_rule(x, s == S("copy") ? "bcopy" : nullptr);
}

long en_cut(patcherview *x, symbol *)
{
    // Nothing is cut while the message debugger holds a message.
    if (msg_debug_canstep()) return 0;
    return copy_rule(x, "bcut");
}

long en_dup(patcherview *x, symbol *)
{
    // Tested before copy_rule, which would first refuse because of a focused text editor. An open
    // edit box therefore enables dup in any case.
    if (x->canvas && x->canvas->getCurrentEditBox()) return 1;
    return copy_rule(x, nullptr);
}

long en_paste(patcherview *x, symbol *)
{
    if (!x->canvas || text_editor_focused(x)) return 0;
    const long kinds = jclipboard_datatypes();
    // Inside an edit box the masked kinds have to equal text exactly; merely including it is not
    // enough.
    if (x->canvas->getCurrentEditBox()) return (kinds & 5) == CLIPBOARD_TEXT ? 1 : 0;
    const long focused = focused_box_rule(x, "bpaste");
    if (focused != -1) return focused;
    return (kinds & (CLIPBOARD_LEGACY | CLIPBOARD_PATCHER)) ? 1 : 0;
}

long cmd_cut(patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->canvas) x->canvas->menu_cut();
    return 1;
}

long cmd_copy(patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->canvas) x->canvas->menu_copy(false);
    return 1;
}

long cmd_copycompressed(patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->canvas) x->canvas->menu_copy(true);
    return 1;
}

long cmd_paste(patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->canvas) x->canvas->menu_paste(false);
    return 1;
}

long en_clr(patcherview *x, symbol *)
{
    if (!x->canvas || msg_debug_canstep()) return 0;
    if (x->canvas->getCurrentEditBox()) return 1;
    // "bclear" has no edit command name, so the box is not asked through getcommandenabled;
    // menuitem_enable or the presence of the method decides.
    const long focused = focused_box_rule(x, "bclear");
    if (focused != -1) return focused;
    // Unlike copying, clearing also works on cords, so either selection is enough.
    return x->canvas->getBoxSelection().size() > 0 || x->canvas->getLineSelection().size() > 0 ? 1 : 0;
}

long cmd_clr(patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->canvas && !msg_debug_canstep()) x->canvas->menu_clear();
    return 1;
}

long cmd_dup(patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->canvas) x->canvas->menu_dup();
    return 1;
}

long cmd_lock(patcherview *x, symbol *, long, atom *, atom *)
{
    object_attr_setlong(x, S("locked"), x->locked ? 0 : 1);
    // The field is read again after the attribute is set, so the check mark shows the state the
    // view really holds.
    jmenu_command_setstate(S("lock"), x->locked);
    return 1;
}

// Called for its side effect as well: it brings the menu's check mark in line with this view. The
// item itself is always enabled.
long en_lock(patcherview *x, symbol *)
{
    jmenu_command_setstate(S("lock"), x->locked);
    return 1;
}

// ---- toolbar command visibility ------------------------------------------------------

bool in_group(const char *group, symbol *c)
{
    return jcommandgroup_contains(S(group), c) != 0;
}

bool has_attr_flag(object *o, const char *name)
{
    return object_attr_get(o, S(name)) && object_attr_getlong(o, S(name)) != 0;
}

// An owner with this method decides alone. Otherwise the command groups give a default, and a
// nonzero flag also applies the patcher's own two lists.
long toolbarcommandvisible(patcherview *x, symbol *c, long flag)
{
    if (owner_has(x, S("toolbarcommandvisible")))
        return (long)(intptr_t)object_method(x->owner, S("toolbarcommandvisible"), c, (void *)(intptr_t)flag);
    if (!c) return 0;
    object *p = x->patcher;
    // An abstraction counts as read-only until it is marked as edited.
    const bool readonly = has_attr_flag(p, "abstraction") && !has_attr_flag(p, "editedabstraction");
    bool hidden = in_group("patchereditor_hidden", c) || (readonly && in_group("readonlypatcher_hidden", c));
    // For a read-only patcher, membership in the readonlypatcher group overrides both hiding
    // groups.
    if (hidden && readonly && in_group("readonlypatcher", c)) hidden = false;
    if (!flag) return hidden ? 0 : 1;
    if (!hidden) hidden = in_group("default_excluded", c);
    // List 1 brings hidden commands back and list 0 takes visible ones away. A command in
    // default_excluded that is on list 1 returns 1; a visible one on list 0 returns 0. Only the
    // list that could change the default is consulted.
    if (hidden)
        hidden = !jpatcher_toolbaritem_listed(p, 1, c);
    else
        hidden = jpatcher_toolbaritem_listed(p, 0, c);
    return hidden ? 0 : 1;
}

constexpr const char *kCut = "cut", *kCopy = "copy", *kCopyCompressed = "copycompressed", *kPaste = "paste",
                     *kDup = "dup", *kClr = "clr", *kUndo = "undo", *kRedo = "redo",
                     *kSelectAll = "selectall", *kLock = "lock";

}  // namespace

long patcherview_dispatch_command(patcherview *x, symbol *s, long argc, atom *argv, atom *rv)
{
    return dispatch(x, s, argc, argv, rv);
}

// Replaces the flags stored for the name; it does not add to them.
void patcherview_set_command_flags(symbol *name, long flags)
{
    if (!s_flags) s_flags = new std::unordered_map<symbol *, long>();
    (*s_flags)[name] = flags;
}

long patcherview_always_enable(void *, symbol *)
{
    return 1;
}

long patcherview_donothing_enabler(void *, symbol *)
{
    return 0;
}

void patcherview_register_commands(ruvclass *c)
{
    if (!s_flags) s_flags = new std::unordered_map<symbol *, long>();
    add_command<&kCut>(c, M(cmd_cut), M(en_cut));
    add_command<&kCopy>(c, M(cmd_copy), M(en_copy));
    add_command<&kCopyCompressed>(c, M(cmd_copycompressed), M(en_copy));
    add_command<&kPaste>(c, M(cmd_paste), M(en_paste));
    add_command<&kDup>(c, M(cmd_dup), M(en_dup));
    add_command<&kClr>(c, M(cmd_clr), M(en_clr));
    add_command<&kUndo>(c, M(cmd_undo), M(en_undo));
    add_command<&kRedo>(c, M(cmd_redo), M(en_redo));
    add_command<&kSelectAll>(c, M(cmd_selectall), M(en_selectall));
    add_command<&kLock>(c, M(cmd_lock), M(en_lock));
    patcherview_register_arrange_commands(c);
    patcherview_register_zoom_commands(c);
    patcherview_register_mapping_methods(c);
    patcherview_register_drawer_methods(c);
    // The generic entry, which dispatch unwraps. The names added above arrive through their own
    // methods and reach the same function.
    class_addmethod(c, M(dispatch), "command", atomtype_gimmeback, 0);
    class_addmethod(c, M(updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(c, M(commandupdate), "commandupdate", 0);
    class_addmethod(c, M(updatevisibletoolbarcommands), "updatevisibletoolbarcommands", 0);
    class_addmethod(c, M(toolbarcommandvisible), "toolbarcommandvisible", atomtype_cant, 0);
}

// Has to run while the view is being freed: the queue element holds the view as its argument and
// the map holds it as a key. A view that never queued a refresh has no entry, and nothing more is
// done for it.
void patcherview_commands_free(patcherview *x)
{
    patcherview_mapping_free(x);
    if (!s_refresh) return;
    auto it = s_refresh->find(x);
    if (it == s_refresh->end()) return;
    qelem_free(it->second);
    s_refresh->erase(it);
}
