// The patcher's "window" message: the legacy line count and font, window commands
// forwarded to the first view, and, while the patcher has no view, "getsize"
// answered from the default rectangle and every other command kept, in order, to
// run when the patcher is shown; "wclose", which closes the patcher's windows; and
// "fullscreen", which takes the first view's window into full screen and back.
#include <cmath>
#include <cstring>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/fontmap.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/outlet.h"
#include "ruv/undomanager.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// The pending messages: a command of the undo manager's kind, whose do list runs
// them in the order they came; kept in the patcher's extension store, which frees it
// with the patcher.
symbol *pending_key()
{
    static symbol *s = gensym("##vismessages##");
    return s;
}

undoable_command *pending(jpatcher *x, bool create)
{
    object *held = nullptr;
    object_obex_lookup(x, pending_key(), &held);
    if (held && !object_isnogood(held)) return reinterpret_cast<undoable_command *>(held);
    if (!create) return nullptr;
    undoable_command *cmd = undoable_command_new("vismessages");
    if (cmd) object_obex_store(x, pending_key(), reinterpret_cast<object *>(cmd));
    return cmd;
}

// The legacy font of old documents: its name, number and size, kept in the patcher's
// extension store. Fonts have no numbers here: -100 stands for "none", -200 for a
// name the font map replaced.
void set_legacy_font(jpatcher *x, long argc, atom *argv)
{
    if (argc < 2 || argv[1].type != atomtype_sym) return;
    symbol *name = argv[1].value.v_sym;
    long number = -100;
    if (name == S("Sans Serif")) {
        name = x->fontname ? x->fontname : name;
    } else {
        long found = 0;
        symbol *mapped = fontmap_getmapping(name, &found);
        if (mapped) name = mapped;
        if (found) number = -200;
    }
    object_obex_storesym(x, S("##legacyfont##"), name);
    object_obex_storelong(x, S("##legacyfontnumber##"), number);
    if (argc > 2 && (argv[2].type == atomtype_long || argv[2].type == atomtype_float))
        object_obex_storelong(x, S("##legacyfontsize##"), static_cast<atom_long>(atom_getfloat(argv + 2)));
}

// The outlet of the thispatcher object whose message is running, or null.
outlet *thispatcher_outlet()
{
    auto **place = static_cast<outlet **>(S("g_thispatcher_out")->thing);
    return place ? *place : nullptr;
}

void answer_size(jpatcher *x)
{
    outlet *out = thispatcher_outlet();
    if (!out) return;
    rect r{};
    jpatcher_get_defrect(reinterpret_cast<object *>(x), &r);
    atom a[5];
    atom_setsym(a, S("size"));
    atom_setlong(a + 1, static_cast<atom_long>(std::lround(r.x)));
    atom_setlong(a + 2, static_cast<atom_long>(std::lround(r.y)));
    atom_setlong(a + 3, static_cast<atom_long>(std::lround(r.x + r.width)));
    atom_setlong(a + 4, static_cast<atom_long>(std::lround(r.y + r.height)));
    outlet_anything(out, S("window"), 5, a);
}

void patcher_window(jpatcher *x, symbol *s, long argc, atom *argv)
{
    jpatcher_window(x, s, argc, argv);
}

}  // namespace

void jpatcher_window(jpatcher *x, symbol *s, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 1 || !argv || argv[0].type != atomtype_sym) return;
    symbol *command = argv[0].value.v_sym;
    if (command == S("linecount")) {
        if (argc > 1 && (argv[1].type == atomtype_long || argv[1].type == atomtype_float))
            x->legacylinecount = static_cast<long>(atom_getlong(argv + 1));
        return;
    }
    if (command == S("setfont")) {
        set_legacy_font(x, argc, argv);
        return;
    }
    object *view = x->views && !x->views->empty() ? x->views->front() : nullptr;
    if (view && !object_isnogood(view)) {
        typedmess(view, S("window"), argc, argv);
        return;
    }
    if (command == S("getsize")) {
        answer_size(x);
        return;
    }
    jpatcher_appendvismessage(x, s ? s : S("window"), argc, argv);
    if (x->importing || x->legacyimport)
        for (long i = 1; i < argc; ++i)
            if (argv[i].type == atomtype_sym && argv[i].value.v_sym == S("nogrow")) {
                x->statusbarvisible = 0;
                x->toolbarvisible = 0;
            }
}

void jpatcher_appendvismessage(jpatcher *x, symbol *s, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || !s) return;
    undoable_command *cmd = pending(x, true);
    if (!cmd) return;
    undoable_command_add_do_invocation(cmd, invocation_new(reinterpret_cast<object *>(x), s, argc, argv),
                                       nullptr, nullptr);
}

void jpatcher_runvismessages(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    undoable_command *cmd = pending(x, false);
    if (!cmd) return;
    // Taken out first: a message run here may keep a new one.
    object_obex_chuck(x, pending_key());
    undoable_command_do(cmd);
    object_free(cmd);
}

long jpatcher_vismessagecount(jpatcher *x)
{
    undoable_command *cmd = jpatcher_valid(x) ? pending(x, false) : nullptr;
    return cmd ? undoable_command_getdocount(cmd) : 0;
}

// Closes the patcher's windows (pcontrol's "close"): each view in a window of its own
// closes it.
static void patcher_wclose(jpatcher *x)
{
    std::vector<object *> views;
    for (long i = 0, n = jpatcher_getviewcount(x); i < n; ++i)
        if (object *v = jpatcher_getnthview(x, i)) views.push_back(v);
    for (object *v : views)
        if (!object_isnogood(v)) object_method(v, S("wclose"));
}

// Full screen (1) or back (0) for the window of the patcher's first view; nothing while
// the patcher has no window.
static void patcher_fullscreen(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 1 || !argv) return;
    object *view = x->views && !x->views->empty() ? x->views->front() : nullptr;
    if (!view || object_isnogood(view)) return;
    object *window = nullptr;
    object_method(view, S("getwind"), &window);
    if (window && !object_isnogood(window))
        object_method(window, S("fullscreen"), reinterpret_cast<void *>(atom_getlong(argv) != 0));
}

void jpatcher_register_window_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(patcher_window), "window", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(patcher_wclose), "wclose", 0);
    class_addmethod(c, reinterpret_cast<method>(patcher_fullscreen), "fullscreen", atomtype_gimme, 0);
}
