// The patcher event objects: "loadbang", "closebang", "savebang" and "freebang" each
// turn one moment of their patcher's life into a bang.
#include <cstddef>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jmouse.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// The four classes share this layout, so the common handlers can take an instance of whichever
// class; which patcher event reaches an object depends on the message names its class was given.
struct PatcherEvent {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    outlet *out;
};

// These stay null until the matching initclass function has finished, and so also serve as the
// mark that the class exists.
ruvclass *s_loadbang_class = nullptr;
ruvclass *s_closebang_class = nullptr;
ruvclass *s_savebang_class = nullptr;
ruvclass *s_freebang_class = nullptr;

// Returns null when the allocation fails. Otherwise the outlet is stored before the object is
// handed out, which is why the handlers use x->out without a check.
PatcherEvent *make(ruvclass *c)
{
    auto *x = static_cast<PatcherEvent *>(object_alloc(c));
    if (x) x->out = outlet_new(x, "bang");
    return x;
}

void *loadbang_new()
{
    return make(s_loadbang_class);
}
void *closebang_new()
{
    return make(s_closebang_class);
}
void *savebang_new()
{
    return make(s_savebang_class);
}
void *freebang_new()
{
    return make(s_freebang_class);
}

// Answers "bang" and "dblclick" in the four classes, and is also the event handler of savebang and
// freebang, which set no conditions of their own.
void event_bang(PatcherEvent *x)
{
    outlet_bang(x->out);
}

// Holding the command and shift keys while a patcher opens keeps its load bangs
// quiet; the keys are read from the X server, so they count while no window of ours
// has the focus (without a display none is held).
bool loadbangs_disabled_by_keys()
{
    const long held = jkeyboard_getcurrentmodifiers();
    return (held & eCommandKey) && (held & eShiftKey);
}

void loadbang_loadbang(PatcherEvent *x)
{
    // Both keys must be down, and a nonzero noloadbangdisable_get() overrules them. The test
    // guards the load event alone: a "bang" message or a double-click goes through event_bang and
    // still fires.
    if (loadbangs_disabled_by_keys() && !noloadbangdisable_get()) return;
    outlet_bang(x->out);
}

void closebang_closebang(PatcherEvent *x, symbol *)
{
    outlet_bang(x->out);
}

void write_assist(long kind, long index, char *text, const char *what)
{
    // Index 0 is the single inlet or the single outlet, and both get the same text; for another
    // index or kind the buffer is left as it was. The text is copied whole, so it has to fit the
    // caller's buffer with its terminating zero.
    if (text && index == 0 && (kind == ASSIST_INLET || kind == ASSIST_OUTLET)) std::strcpy(text, what);
}

void loadbang_assist(PatcherEvent *, void *, long kind, long index, char *text)
{
    write_assist(kind, index, text, " Outputs bang When Patcher Window is Loaded");
}
void closebang_assist(PatcherEvent *, void *, long kind, long index, char *text)
{
    write_assist(kind, index, text, " Sends bang When Patcher Window Is Closed");
}
void savebang_assist(PatcherEvent *, void *, long kind, long index, char *text)
{
    write_assist(kind, index, text, " Sends bang When Patcher Is Saved");
}
void freebang_assist(PatcherEvent *, void *, long kind, long index, char *text)
{
    write_assist(kind, index, text, " Sends bang When Patcher Is Freed");
}

// Makes what the classes have in common. The caller then adds the message of its own event and
// passes the class to finish, so registration comes after the last method.
ruvclass *event_class(const char *name, method mnew, method assist)
{
    ruvclass *c = class_new(name, mnew, nullptr, sizeof(PatcherEvent), nullptr, 0);
    class_obexoffset_set(c, offsetof(PatcherEvent, obex));
    class_addmethod(c, as_method(event_bang), "bang", 0);
    class_addmethod(c, as_method(event_bang), "dblclick", atomtype_cant, 0);
    class_addmethod(c, assist, "assist", atomtype_cant, 0);
    return c;
}

void finish(ruvclass *c)
{
    class_register(gensym("box"), c);
    internals_dblclick_label(c, "Retrigger");
}

}  // namespace

void loadbang_initclass(void)
{
    // A second call leaves the registered class alone. The pointer is stored as the last step, and
    // loadbang_new depends on it.
    if (s_loadbang_class) return;
    ruvclass *c = event_class("loadbang", as_method(loadbang_new), as_method(loadbang_assist));
    class_addmethod(c, as_method(loadbang_loadbang), "loadbang", 0);
    finish(c);
    s_loadbang_class = c;
}

void closebang_initclass(void)
{
    if (s_closebang_class) return;
    ruvclass *c = event_class("closebang", as_method(closebang_new), as_method(closebang_assist));
    class_addmethod(c, as_method(closebang_closebang), "closebang", 0);
    finish(c);
    s_closebang_class = c;
}

void savebang_initclass(void)
{
    if (s_savebang_class) return;
    ruvclass *c = event_class("savebang", as_method(savebang_new), as_method(savebang_assist));
    class_addmethod(c, as_method(event_bang), "savebang", atomtype_cant, 0);
    finish(c);
    s_savebang_class = c;
}

void freebang_initclass(void)
{
    if (s_freebang_class) return;
    ruvclass *c = event_class("freebang", as_method(freebang_new), as_method(freebang_assist));
    class_addmethod(c, as_method(event_bang), "freebang", atomtype_cant, 0);
    finish(c);
    s_freebang_class = c;
}
