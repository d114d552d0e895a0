// The scripting object "thispatcher": passes every message it does not answer itself
// to the patcher that holds it, on the main thread, while the patcher's answers come
// out of its own outlets; and writes itself into legacy patcher text.
#include <cstddef>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

struct ThisPatcher {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    object *patcher;
    outlet *left;
    outlet *right;
    char savewindow;
};

ruvclass *s_thispatcher_class = nullptr;

// The outlets of the thispatcher whose message is running; the patcher's answering
// methods reach them through the symbols bound to these places. Main thread only.
outlet *g_thispatcher_out = nullptr;
outlet *g_thispatcher_out2 = nullptr;

symbol *sym_q()
{
    static symbol *s = gensym("#Q");
    return s;
}

void thispatcher_dopass(ThisPatcher *x, symbol *s, long argc, atom *argv)
{
    if (!x->patcher || object_isnogood(x->patcher)) return;
    outlet *kept = g_thispatcher_out, *kept2 = g_thispatcher_out2;
    g_thispatcher_out = x->left;
    g_thispatcher_out2 = x->right;
    // The patcher's answering methods find the outlets through these names.
    static symbol *out = gensym("g_thispatcher_out"), *out2 = gensym("g_thispatcher_out2");
    out->thing = &g_thispatcher_out;
    out2->thing = &g_thispatcher_out2;
    typedmess(x->patcher, s == gensym("bgcolor") ? gensym("locked_bgcolor") : s, argc, argv);
    g_thispatcher_out = kept;
    g_thispatcher_out2 = kept2;
}

void *thispatcher_new()
{
    auto *x = static_cast<ThisPatcher *>(object_alloc(s_thispatcher_class));
    if (!x) return nullptr;
    x->patcher = static_cast<object *>(gensym("#P")->thing);
    x->right = outlet_new(x, nullptr);
    x->left = outlet_new(x, nullptr);
    sym_q()->thing = x;
    return x;
}

void thispatcher_free(ThisPatcher *x)
{
    if (sym_q()->thing == x) sym_q()->thing = nullptr;
}

// Window changes, closing, replacing and new patchers always wait for the
// low-priority queue: they may free or rebuild what is running now.
void thispatcher_anything(ThisPatcher *x, symbol *s, long argc, atom *argv)
{
    const bool reading_legacy_text = sym_q()->thing == x;
    const bool later = (s == gensym("window") && !reading_legacy_text) || s == gensym("wclose") ||
                       s == gensym("replace") || s == gensym("patcher");
    if (later)
        defer_low(x, as_method(thispatcher_dopass), s, argc, argv);
    else
        defer_medium(x, as_method(thispatcher_dopass), s, argc, argv);
}

void thispatcher_savewindow(ThisPatcher *x, atom_long on)
{
    x->savewindow = on != 0;
}

void thispatcher_end(ThisPatcher *x)
{
    if (sym_q()->thing == x) sym_q()->thing = nullptr;
}

void thispatcher_setactivetab(ThisPatcher *x, symbol *, long argc, atom *argv)
{
    if (!x->patcher || object_isnogood(x->patcher) || argc < 1 || !argv) return;
    object *top = jpatcher_get_toppatcher(x->patcher);
    if (!top) top = x->patcher;
    object *tab = nullptr;
    if (atom_gettype(argv) == atomtype_long)
        tab = static_cast<object *>(object_method(top, gensym("gettabpatcherbyindex"), atom_getlong(argv)));
    else if (atom_gettype(argv) == atomtype_sym)
        tab = static_cast<object *>(object_method(top, gensym("gettabpatcherbyname"), atom_getsym(argv)));
    if (!tab || object_isnogood(tab)) return;
    if (object *view = jpatcher_get_firstview(tab)) object_method(view, gensym("showtab"));
}

void thispatcher_save(ThisPatcher *x, binbuf *b)
{
    if (!b) return;
    binbuf_vinsert(b, "ss", gensym("#N"), gensym("thispatcher"));
    if (x->savewindow) {
        if (x->patcher && !object_isnogood(x->patcher))
            object_method(x->patcher, gensym("savewindow"), b, sym_q());
        binbuf_vinsert(b, "ssl", sym_q(), gensym("savewindow"), 1);
    }
    binbuf_vinsert(b, "ss", sym_q(), gensym("end"));
}

void thispatcher_assist(ThisPatcher *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " Messages (write,dispose,etc.) to Send to Patcher");
    if (kind == ASSIST_OUTLET && index == 0) std::strcpy(text, " Output From window info Messages");
    if (kind == ASSIST_OUTLET && index == 1) std::strcpy(text, " Pathname If patcher Is a File");
}

}  // namespace

void thispatcher_initclass(void)
{
    if (s_thispatcher_class) return;
    ruvclass *c = class_new("thispatcher", as_method(thispatcher_new), as_method(thispatcher_free),
                            sizeof(ThisPatcher), nullptr, 0);
    class_addmethod(c, as_method(thispatcher_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(thispatcher_savewindow), "savewindow", atomtype_long, 0);
    class_addmethod(c, as_method(thispatcher_end), "end", 0);
    class_addmethod(c, as_method(thispatcher_setactivetab), "setactivetab", atomtype_gimme, 0);
    class_addmethod(c, as_method(thispatcher_save), "save", atomtype_cant, 0);
    class_addmethod(c, as_method(thispatcher_assist), "assist", atomtype_cant, 0);
    class_obexoffset_set(c, offsetof(ThisPatcher, obex));
    class_register(gensym("box"), c);
    gensym("g_thispatcher_out")->thing = &g_thispatcher_out;
    gensym("g_thispatcher_out2")->thing = &g_thispatcher_out2;
    s_thispatcher_class = c;
}
