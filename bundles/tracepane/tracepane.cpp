// The message debug window: one floating window listing the frames of the calling
// thread's message stack (the sends that led to the current one) in an object table
// box, from which the sender or receiver of a frame is revealed or inspected. The
// window's place is a preference; the show function is published in the binding of
// "tracepane_show" for whoever wants the window.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "editor/console/console.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

// C linkage keeps the names unmangled, so they can be found by name, and default visibility keeps
// them exported even when the rest is built hidden.
#define TRACEPANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// There is at most one of these at a time. The patcher and table pointers are cleared together,
// because the table goes away with its window; the selected row is turned into a frame when a
// command needs it, not when the row is clicked.
struct t_tracepane {
    object ob;
    object *patcher;  // the window patcher, owned
    object *stack;    // the followed message stack, not owned
    object *table;    // the tablelens box's object, owned by the window patcher
    long selected;    // row index from 0, -1 for none
    object *refresh;  // sysqelem
};

// Set at the end of ext_main once the class is registered; while it is null tracepane_new makes
// nothing.
ruvclass *s_class = nullptr;
t_tracepane *s_instance = nullptr;
// Left, top, width and height for the next window. The preference fills it, and the closing window
// writes its last place back.
double s_rect[4] = {200, 200, 500, 580};

template <typename F>
method M(F fn)
{
    // The detour through a plain void function pointer lets any signature be stored as a method
    // without a compiler warning about mismatched function types.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

bool live(void *o)
{
    return o && !object_isnogood(o);
}

std::string quoted(const char *text)
{
    // The texts go into attribute strings that are parsed again, where a space would split a title
    // in two. Quotes and backslashes get a backslash in front, so a"b becomes "a\"b"; null gives
    // an empty pair of quotes.
    std::string out = "\"";
    for (const char *c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + '"';
}

object *first_view(t_tracepane *x)
{
    return live(x->patcher) ? jpatcher_get_firstview(x->patcher) : nullptr;
}

void command_update(t_tracepane *x)
{
    // Whether the commands are enabled depends on the selected row, so this is called after each
    // change of it. Without a window there is nothing to update.
    if (object *view = first_view(x)) object_method(view, S("commandupdate"));
}

// ---- the stack ---------------------------------------------------------------------------

void release_stack(t_tracepane *x)
{
    if (!x->stack) return;
    // The client entry and the attachment are undone only on a stack that still exists; the
    // pointer is dropped either way, so calling this twice does no harm.
    if (live(x->stack)) {
        object_method(x->stack, S("removeclient"), x);
        object_detach_byptr(x, x->stack);
    }
    x->stack = nullptr;
}

void hold_stack(t_tracepane *x, object *stack)
{
    // Rebuilding usually finds the same stack again. Leaving early keeps this object from being
    // added twice as a client, which one removeclient might not undo.
    if (stack == x->stack) return;
    release_stack(x);
    if (!live(stack)) return;
    x->stack = stack;
    // The attachment brings the stack's free and modified messages to tracepane_notify, which
    // drops the pointer or asks for a refresh.
    object_attach_byptr_register(x, stack, S("nobox"));
    object_method(stack, S("addclient"), x);
}

object *base_node(t_tracepane *x)
{
    return live(x->stack) ? static_cast<object *>(object_method(x->stack, S("getstackbase"))) : nullptr;
}

// The frame at the selected index, or null.
object *selected_node(t_tracepane *x)
{
    if (x->selected < 0) return nullptr;
    // The base is asked for anew each time, since the frames may have changed since the row was
    // selected.
    object *base = base_node(x);
    if (!live(base)) return nullptr;
    return static_cast<object *>(
        object_method(base, S("getindex"), reinterpret_cast<void *>(static_cast<intptr_t>(x->selected))));
}

// ---- the window -----------------------------------------------------------------------------

void make_patcher(t_tracepane *x)
{
    const std::string title = quoted(str_tr("Debug Window"));
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @toolbarid "
        "tracepane "
        "@noedit 1",
        s_rect[0], s_rect[1], s_rect[2], s_rect[3], title.c_str(), 0.87, 0.87, 0.87, 1.0);
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary has served its purpose once the patcher is made from it, so it is freed
    // before the result is tested and goes on both paths.
    object_free(d);
    if (!p) return;
    object_attr_setlong(p, S("locked"), 1);
    object_attr_setlong(p, S("enablehscroll"), 0);
    object_attr_setlong(p, S("enablevscroll"), 0);
    const ruv_err attached = object_attach_byptr(x, p);
    atom w[2];
    atom_setsym(w, S("flags"));
    atom_setsym(w + 1, S("float"));
    object_method_typed(p, S("window"), 2, w, nullptr);
    atom_setsym(w, S("exec"));
    object_method_typed(p, S("window"), 1, w, nullptr);
    // Without an attachment the window's closing would go unheard and x->patcher would dangle.
    // When the first try failed, the patcher is registered under a unique name and attached again.
    if (attached != RUV_ERR_NONE) {
        object_register(S("nobox"), symbol_unique(), p);
        object_attach_byptr(x, p);
    }
    // Set last, so callers see a failed attempt as a null patcher.
    x->patcher = p;
}

void make_table(t_tracepane *x, object *base)
{
    if (!x->patcher) make_patcher(x);
    if (!x->patcher) return;
    const std::string patcher = quoted(str_tr("Patcher")), sender = quoted(str_tr("Sender")),
                      receiver = quoted(str_tr("Receiver")), message = quoted(str_tr("Message")),
                      arguments = quoted(str_tr("Arguments"));
    // The attribute, label, type and width lists each describe the same seven columns in the same
    // order, so a column must be added to all four. The names senderclasssym and classsym are
    // compared again in the double-click handler. The target and the controller are passed as
    // pointers written out as integers; a null base gives target 0.
    object *box = newobject_sprintf(
        x->patcher,
        "@ruvclass tablelens @autosize 1 @patching_rect 0 0 %.6f %.6f "
        "@columnattr _index_one breakpoint patchersym senderclasssym classsym messagesym arguments "
        "@columnlabel \" \" Wp %s %s %s %s %s "
        "@columntype number text text text text text text @columnwidth 30 40 130 70 70 70 130 "
        "@autosizerightcolumn 1 @headerclueclass tracepane @savecolwidths 1 "
        "@specialrowcolor 0.23 0.71 0.6 1. @rowheight 18 @target %lld @controller %lld",
        s_rect[2], s_rect[3], patcher.c_str(), sender.c_str(), receiver.c_str(), message.c_str(),
        arguments.c_str(), static_cast<long long>(reinterpret_cast<intptr_t>(base)),
        static_cast<long long>(reinterpret_cast<intptr_t>(x)));
    // The table is the object inside the box, not the box. If it could not be made it stays null,
    // and the next rebuild tries again.
    x->table = box ? jbox_get_object(box) : nullptr;
}

void rebuild(t_tracepane *x, bool refresh)
{
    object *base = nullptr;
    using Current = object *(*)();
    // The binding of this symbol holds a function that returns the current message stack. When
    // nothing is bound, base stays null and the table is given no target.
    if (auto current = reinterpret_cast<Current>(S("__MSG_STACK_CURRENT__")->thing)) {
        hold_stack(x, current());
        base = base_node(x);
    }
    if (!x->table) make_table(x, base);
    if (refresh && live(x->table)) {
        object_attr_setlong(x->table, S("target"), static_cast<atom_long>(reinterpret_cast<intptr_t>(base)));
        // The number of frames is also the number of the row drawn in the special colour; with no
        // live base it is 0.
        const long size = live(base) ? reinterpret_cast<long>(object_method(base, S("getsize"))) : 0;
        object_method(x->table, S("setspecialrow"), reinterpret_cast<void *>(static_cast<intptr_t>(size)));
        object_method(x->table, S("refresh"));
    }
    // The same index may now mean another frame, so the selection is dropped and the commands are
    // updated to match.
    x->selected = -1;
    command_update(x);
}

void tracepane_open(t_tracepane *x)
{
    if (!x->patcher) make_patcher(x);
    if (!x->patcher) return;
    // Shown, and owned by this object while it is shown.
    typedmess(x->patcher, S("vis"), 0, nullptr);
    // The owner is set on the view rather than on the patcher, so the view is looked up after the
    // window has been shown.
    if (object *view = first_view(x)) object_attr_setobj(view, S("owner"), &x->ob);
    rebuild(x, true);
}

void refresh_qfn(t_tracepane *x, object *)
{
    // This runs some time after the notification that asked for it, and the window may have been
    // closed in between.
    if (x->patcher) rebuild(x, true);
}

// ---- notifications and row events ---------------------------------------------------------

void *tracepane_notify(t_tracepane *x, symbol *, symbol *msg, void *sender, void *)
{
    if (sender && sender == x->patcher && msg == S("free")) {
        rect r{};
        // The window is on its way out: its place is read while the view can still be found, and
        // kept for the next window.
        if (object *view = first_view(x); view && object_attr_get_rect(view, S("rect"), &r) == RUV_ERR_NONE) {
            s_rect[0] = r.x, s_rect[1] = r.y, s_rect[2] = r.width, s_rect[3] = r.height;
        }
        object_detach_byptr(x, x->patcher);
        // Both pointers go at once, since the table belongs to the window. A null patcher is also
        // what makes tracepane_show open a new window next time.
        x->patcher = nullptr;
        x->table = nullptr;
        release_stack(x);
    } else if (sender && sender == x->stack && msg == S("free")) {
        object_method(x->stack, S("removeclient"), x);
        object_detach_byptr(x, x->stack);
        // From here base_node finds nothing and the commands do nothing, until the next rebuild
        // takes up the current stack.
        x->stack = nullptr;
    } else if (sender && sender == x->stack && msg == S("modified")) {
        // Never inside the notification: stacks change while messages are traced.
        if (x->refresh) sysqelem_set(x->refresh);
    }
    return nullptr;
}

void tracepane_tablelens_selected(t_tracepane *x, object *, symbol *, void *index)
{
    // The row index travels in the pointer argument itself and is not an address.
    x->selected = static_cast<long>(reinterpret_cast<intptr_t>(index));
    command_update(x);
}

void tracepane_tablelens_unselected(t_tracepane *x)
{
    x->selected = -1;
    command_update(x);
}

void tracepane_tablelens_doubleclick(t_tracepane *x, object *, symbol *column, void *index)
{
    const long i = static_cast<long>(reinterpret_cast<intptr_t>(index));
    object *base = base_node(x);
    if (i < 0 || !x->stack || !live(base)) return;
    object *node = static_cast<object *>(object_method(base, S("getindex"), index));
    if (!live(node)) return;
    // Only the sender and receiver columns name an object to reveal. A double click in another
    // column leaves this null and does nothing. The row comes from the event, not from
    // x->selected.
    object *which = nullptr;
    if (column == S("senderclasssym"))
        which = static_cast<object *>(object_method(node, S("getsrc")));
    else if (column == S("classsym"))
        which = static_cast<object *>(object_method(node, S("getdst")));
    if (live(which)) object_show(1, &which, nullptr);
}

// ---- commands -------------------------------------------------------------------------------

object *command_object(t_tracepane *x, bool sender)
{
    object *node = selected_node(x);
    if (!live(node)) return nullptr;
    object *o = static_cast<object *>(object_method(node, S(sender ? "getsrc" : "getdst")));
    return live(o) ? o : nullptr;
}

long command_run(t_tracepane *x, symbol *name, long, atom *, atom *)
{
    // One function serves all four commands: the name first picks which end of the frame is meant,
    // then whether to inspect or reveal it. For reveal_sender, sender is true and the object is
    // shown; without a usable object the answer is -1.
    const bool sender = name == S("dialog_sender") || name == S("reveal_sender");
    object *o = command_object(x, sender);
    if (!o) return -1;
    if (name == S("dialog_sender") || name == S("dialog_receiver"))
        object_inspect(1, &o);
    else
        object_show(1, &o, nullptr);
    return 0;
}

long command_enabled(t_tracepane *x, symbol *)
{
    return x->selected >= 0 ? 1 : 0;
}

long tracepane_updatecommand(t_tracepane *x, symbol *command, long *enabled)
{
    if (enabled) *enabled = 1;
    return object_commandenabled(x, command);
}

// ---- the preference ---------------------------------------------------------------------------

ruv_err rect_get(void *, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    double r[4];
    // The stored place is the answer unless the window is open, in which case its present place
    // wins. s_rect itself is not changed here.
    std::memcpy(r, s_rect, sizeof r);
    if (s_instance)
        if (object *view = first_view(s_instance)) {
            rect vr{};
            if (object_attr_get_rect(view, S("rect"), &vr) == RUV_ERR_NONE)
                r[0] = vr.x, r[1] = vr.y, r[2] = vr.width, r[3] = vr.height;
        }
    *ac = 4;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, r[i]);
    return RUV_ERR_NONE;
}

ruv_err rect_set(void *, void *, long ac, atom *av)
{
    // A shorter list is ignored without an error. The new place is used when the next window is
    // made; an open one does not move.
    if (ac < 4 || !av) return RUV_ERR_NONE;
    for (int i = 0; i < 4; ++i) s_rect[i] = atom_getfloat(av + i);
    return RUV_ERR_NONE;
}

// ---- life -------------------------------------------------------------------------------------

void *tracepane_new(symbol *, long, atom *)
{
    // A second instance is refused, as is one asked for before the class is registered.
    if (s_instance || !s_class) return nullptr;
    auto *x = static_cast<t_tracepane *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->patcher = x->stack = x->table = nullptr;
    // Row 0 is a real row, so no selection has to be set explicitly.
    x->selected = -1;
    sysqelem_initclass();
    x->refresh = sysqelem_new(x, M(refresh_qfn), nullptr, nullptr);
    s_instance = x;
    return x;
}

void tracepane_free(t_tracepane *x)
{
    // Done first, so that the stack no longer has this object as a client when its memory goes.
    release_stack(x);
    if (object *p = x->patcher) {
        // Detaching before freeing keeps the patcher's free message from coming back into
        // tracepane_notify while this object is being torn down.
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        x->table = nullptr;
        if (live(p)) object_free(p);
    }
    if (x->refresh) object_free(x->refresh);
    x->refresh = nullptr;
    if (s_instance == x) s_instance = nullptr;
}

}  // namespace

// Shows the window: made when missing; an open one is refreshed, and brought to the
// front too when flag is 0.
TRACEPANE_EXPORT void tracepane_show(long flag)
{
    // The new object is picked up through s_instance, which tracepane_new sets, so a failed
    // creation shows as null below.
    if (!s_instance) object_new_typed(S("nobox"), S("tracepane"), 0, nullptr);
    t_tracepane *x = s_instance;
    if (!x) return;
    if (x->patcher && first_view(x)) {
        rebuild(x, true);
        if (flag == 0) typedmess(x->patcher, S("vis"), 0, nullptr);
    } else {
        tracepane_open(x);
    }
}

TRACEPANE_EXPORT void ext_main(void *)
{
    common_symbols_init();
    ruvclass *c = class_new("tracepane", M(tracepane_new), M(tracepane_free), sizeof(t_tracepane), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, M(tracepane_open), "open", 0);
    const std::pair<const char *, method> direct[] = {
        {"notify", M(tracepane_notify)},
        {"tablelens_selected", M(tracepane_tablelens_selected)},
        {"tablelens_unselected", M(tracepane_tablelens_unselected)},
        {"tablelens_doubleclick", M(tracepane_tablelens_doubleclick)},
        {"updatecommand", M(tracepane_updatecommand)},
    };
    for (const auto &[name, fn] : direct) class_addmethod(c, fn, name, atomtype_cant, 0);
    // These names must match the ones command_run compares with; a name it does not know would be
    // treated as revealing the receiver.
    for (const char *command : {"dialog_sender", "dialog_receiver", "reveal_sender", "reveal_receiver"})
        class_addcommand(c, M(command_run), M(command_enabled), nullptr, command);
    class_register(S("nobox"), c);
    s_class = c;
    // The function's address is stored as if it were an object; whoever reads the binding must
    // cast it back to a function taking a long.
    S("tracepane_show")->thing = reinterpret_cast<object *>(reinterpret_cast<void *>(&tracepane_show));
    preferences_define("tracepane_rect", "atom", "Debug Window Location", "rect", "Windows", 0, M(rect_get),
                       M(rect_set), 0);
}
