// The key objects "key" and "keyup", fed through two process-wide sets of forwarding
// outlets, the functions the patcher views hand every key event to, and the global
// event notifier that other parts attach to for input events.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using namespace ruv::internals;

// Spreads keyboard events to the key objects without keeping a list of them. Each class has a set
// of outlets that belong to no object; key_make connects them to the matching outlets of every new
// object, and the free methods disconnect them. An event is first announced to the notifier and
// then pushed by send through the set for its direction. Its four values travel in the order of
// Role, so one index names both a value and its outlet.
enum Role { kCharacter = 0, kCode = 1, kModifiers = 2, kIndependent = 3, kRoles = 4 };

struct Key {
    object ob;
    void *obex;
    outlet *out[kRoles];  // from the left: character, code, modifiers, independent code
};

// Made by the first object of each class; they last for the whole process.
struct Forwarding {
    outlet *out[kRoles] = {};
    bool made = false;
};
// g_down feeds the "key" objects and g_up the "keyup" objects.
Forwarding g_down, g_up;

ruvclass *s_key_class = nullptr;
ruvclass *s_keyup_class = nullptr;
object *g_notifier = nullptr;

void *key_make(ruvclass *c, Forwarding &f)
{
    auto *x = static_cast<Key *>(object_alloc(c));
    if (!x) return nullptr;
    if (!f.made) {
        for (outlet *&o : f.out) o = outlet_new(nullptr, "int");
        f.made = true;
    }
    // Made from the right: the outlet made last is the leftmost.
    for (int i = kRoles - 1; i >= 0; --i) x->out[i] = outlet_new(x, "int");
    for (int i = 0; i < kRoles; ++i)
        if (f.out[i] && x->out[i]) outlet_add(f.out[i], x->out[i]);
    return x;
}

// Has to run while the object's outlets still exist: the forwarding outlets outlive the object and
// would otherwise go on sending to freed ones.
void key_unlink(Key *x, Forwarding &f)
{
    for (int i = 0; i < kRoles; ++i)
        if (f.out[i] && x->out[i]) outlet_rm(f.out[i], x->out[i]);
}

void *key_new(symbol *, long, atom *)
{
    return key_make(s_key_class, g_down);
}

void *keyup_new(symbol *, long, atom *)
{
    return key_make(s_keyup_class, g_up);
}

void key_free(Key *x)
{
    key_unlink(x, g_down);
}

void keyup_free(Key *x)
{
    key_unlink(x, g_up);
}

void assist_text(long kind, long index, char *text, const char *verb)
{
    static const char *const what[kRoles] = {"ASCII Code of Key", "Platform-Specific Keyboard Code of Key",
                                             "Modifier Keys of Key",
                                             "Platform-Independent Keyboard Code of Key"};
    if (!text || kind != ASSIST_OUTLET || index < 0 || index >= kRoles) return;
    snprintf(text, ASSIST_BUFSIZE, "%s %s", what[index], verb);
}

void key_assist(Key *, void *, long kind, long index, char *text)
{
    assist_text(kind, index, text, "Pressed");
}

void keyup_assist(Key *, void *, long kind, long index, char *text)
{
    assist_text(kind, index, text, "Released");
}

long key_keyboard(Key *)
{
    return 1;
}

// The modifier mask of the key objects' modifier outlet.
atom_long modifier_mask(long bits)
{
    // Command and shift together come in as 3 and go out as 256 + 512 = 768. Bits without a line
    // here are dropped, among them 512, which send reads as the auto-repeat mark.
    atom_long mask = 0;
    if (bits & 1) mask |= 256;     // command
    if (bits & 2) mask |= 512;     // shift
    if (bits & 4) mask |= 4096;    // control
    if (bits & 8) mask |= 2048;    // option
    if (bits & 256) mask |= 1024;  // caps lock
    return mask;
}

// Does nothing while no object is bound to the name. The values lie in the caller's local array,
// so a listener that needs them after the call must copy them.
void notify(const char *message, const int64_t values[4])
{
    static symbol *name = gensym("##eventnotifier##");
    if (name->thing) object_notify(name->thing, gensym(message), const_cast<int64_t *>(values));
}

long send(Forwarding &f, const int64_t values[4])
{
    // No object of this class has been made yet, so 0 tells the caller the key went nowhere. The
    // flag is never cleared, and the result stays 1 even after the last object is freed.
    if (!f.made) return 0;
    // Counts as handled but sends nothing; the notifier has already heard of the repeat by then.
    if (values[2] & 512) return 1;  // an auto-repeated key
    // Sent from right to left, so the character arrives last, when the other values are already in
    // place downstream. A code of -1 and a character of 0 mean there is none: character 0, code 5,
    // modifiers 2 and independent code 7 send 7, 512 and 5, and the leftmost outlet stays silent.
    outlet_int(f.out[kIndependent], values[3]);
    outlet_int(f.out[kModifiers], modifier_mask(long(values[2])));
    if (values[1] != -1) outlet_int(f.out[kCode], values[1]);
    if (values[0] != 0) outlet_int(f.out[kCharacter], values[0]);
    return 1;
}

ruvclass *key_class(const char *name, method make, method release, method assist)
{
    ruvclass *c = class_new(name, make, release, sizeof(Key), nullptr, atomtype_gimme, 0);
    class_addmethod(c, assist, "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(key_keyboard), "(keyboard)", atomtype_cant, 0);
    if (object *mo = class_getmethod_object(c, gensym("(keyboard)")))
        object_addattr_parse(mo, "documentable", gensym("long"), 0, "1");
    class_obexoffset_set(c, offsetof(Key, obex));
    // The objects take no messages from cords; their input comes through the forwarding outlets.
    class_setnoinlet(c);
    class_register(gensym("box"), c);
    return c;
}

}  // namespace

void key_initclass(void)
{
    if (s_key_class) return;
    s_key_class = key_class("key", as_method(key_new), as_method(key_free), as_method(key_assist));
}

void keyup_initclass(void)
{
    if (s_keyup_class) return;
    s_keyup_class = key_class("keyup", as_method(keyup_new), as_method(keyup_free), as_method(keyup_assist));
}

long ruv_unicodekeydown_flags(long character, long code, long modifiers, long independent, long flags)
{
    const int64_t values[4] = {character, code, modifiers, independent};
    notify("key", values);
    // With bit 0 set the event stops at the notifier: it is reported as handled and the key
    // objects do not see it.
    if (flags & 1) return 1;
    return send(g_down, values);
}

long ruv_unicodekeydown(long character, long code, long modifiers, long independent)
{
    return ruv_unicodekeydown_flags(character, code, modifiers, independent, 0);
}

long ruv_unicodekeyup(long character, long code, long modifiers, long independent)
{
    const int64_t values[4] = {character, code, modifiers, independent};
    notify("keyup", values);
    return send(g_up, values);
}

// May be called repeatedly: once the notifier exists it returns 1 at once. A 0 means the class or
// the object could not be made; nothing is bound then, and a later call tries again.
long global_eventnotifier_init(void)
{
    if (g_notifier) return 1;
    symbol *classname = gensym("##global_eventnotifier##");
    // Registered or not; no bundle of that name is looked for on the disk.
    ruvclass *c = class_getifloaded(gensym("nobox"), classname);
    if (!c) {
        c = class_new(classname->name, nullptr, nullptr, sizeof(object), nullptr, 0, 0);
        if (!c) return 0;
        class_register(gensym("nobox"), c);
    }
    g_notifier = static_cast<object *>(object_alloc(c));
    if (!g_notifier) return 0;
    // notify finds the object through this binding, so the name here and the one there must be
    // identical.
    gensym("##eventnotifier##")->thing = g_notifier;
    return 1;
}
