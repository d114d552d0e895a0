// Placeholders for objects that could not be made: "jbogus", the inner object of an
// object box whose text made nothing, and "juibogus", a box of its own for a box
// class that does not exist. Both grow inlets and outlets as cords ask for them; a
// "juibogus" keeps a private copy of its box dictionary and writes every key of it
// back when saved, so a document with missing classes loses nothing.
#include <cstring>

#include "kernel/objects/class_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/typedcall.h"

namespace {

ruvclass *s_jbogus_class = nullptr;
ruvclass *s_juibogus_class = nullptr;

struct juibogus {
    jbox b;
    symbol *realclass;
    dictionary *kept;  // the box dictionary as given, minus the patcher
};

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

void nothing(object *) {}
void nothing_long(object *, atom_long) {}
void nothing_float(object *, double) {}
void nothing_gimme(object *, symbol *, long, atom *) {}

void *jbogus_new(symbol *, long, atom *)
{
    return s_jbogus_class ? object_alloc(s_jbogus_class) : nullptr;
}

void add_basic_methods(ruvclass *c)
{
    class_addmethod(c, M(nothing_long), "int", atomtype_long, 0);
    class_addmethod(c, M(nothing_float), "float", atomtype_float, 0);
    class_addmethod(c, M(nothing), "bang", 0);
    class_addmethod(c, M(nothing_gimme), "list", atomtype_gimme, 0);
    class_addmethod(c, M(nothing_gimme), "anything", atomtype_gimme, 0);
}

void juibogus_postname(juibogus *x, symbol **out)
{
    if (out) *out = x->realclass;
}

void juibogus_jsave(juibogus *x, dictionary *d)
{
    if (!d || !x->kept) return;
    // Every key the box base did not write comes back as the document had it.
    dictionary_copyunique(d, x->kept);
}

void *juibogus_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d || !s_juibogus_class) return nullptr;
    auto *x = static_cast<juibogus *>(object_alloc(s_juibogus_class));
    if (!x) return nullptr;
    x->realclass = nullptr;
    x->kept = nullptr;
    if (jbox_new(&x->b, 0x4B, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    symbol *real = nullptr;
    if (dictionary_getsym(d, jp_syms().realclass, &real) == RUV_ERR_NONE && real && real != jp_syms().empty)
        x->realclass = real;
    x->kept = dictionary_clone(d);
    if (x->kept) {
        dictionary_chuckentry(x->kept, jp_syms().pound_P);
        dictionary_deleteentry(x->kept, jp_syms().realclass);
    }
    x->b.bogus = 1;
    jbox_setinlet(&x->b, reinterpret_cast<object *>(x));
    jbox_ready(&x->b);
    return x;
}

void juibogus_free(juibogus *x)
{
    jbox_setinlet(&x->b, nullptr);
    jbox_free(&x->b);
    if (x->kept) object_free(x->kept);
    x->kept = nullptr;
}

}  // namespace

void jbogus_initclass(void)
{
    DeferredMaker making(jbogus_initclass);
    if (!making.first() || s_jbogus_class) return;
    symbol *box = gensym("box");
    ruvclass *c = class_new("jbogus", M(jbogus_new), nullptr, sizeof(object), nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->nofirstinlet = 1;
    add_basic_methods(c);
    class_register(box, c);
    s_jbogus_class = c;

    ruvclass *u = class_new("juibogus", M(juibogus_new), M(juibogus_free), sizeof(juibogus), nullptr,
                            atomtype_gimme, 0);
    if (!u) return;
    u->flags |= CLASS_FLAG_NEWDICTIONARY;
    u->nofirstinlet = 1;
    jbox_initclass(u, 0);
    add_basic_methods(u);
    class_addmethod(u, M(juibogus_postname), "postname", atomtype_cant, 0);
    class_addmethod(u, M(juibogus_jsave), "jsave", atomtype_cant, 0);
    class_addattr(u, attr_offset_new("realclass", gensym("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(juibogus, realclass))));
    class_register(box, u);
    s_juibogus_class = u;
}

void jbogus_registerdeferred(void)
{
    if (s_jbogus_class) return;
    class_register_deferred(gensym("box"), gensym("jbogus"), jbogus_initclass);
    class_register_deferred(gensym("box"), gensym("juibogus"), jbogus_initclass);
}

object *jpatcher_makejuibogus(jpatcher *x, symbol *classname, dictionary *boxd)
{
    if (!jpatcher_valid(x) || !classname) return nullptr;
    jbogus_initclass();
    const JpSyms &s = jp_syms();
    dictionary *copy = boxd ? dictionary_clone(boxd) : dictionary_new();
    if (!copy) return nullptr;
    if (!dictionary_hasentry(copy, s.patching_rect)) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(copy, gensym("patching_position"), &ac, &av) == RUV_ERR_NONE && ac >= 2 &&
            av) {
            atom r[4];
            atom_setfloat(r, atom_getfloat(av));
            atom_setfloat(r + 1, atom_getfloat(av + 1));
            atom_setfloat(r + 2, 100);
            atom_setfloat(r + 3, 20);
            dictionary_appendatoms(copy, s.patching_rect, 4, r);
        }
    }
    // Making the box gives its entry the placeholder class's own defaults: what it keeps
    // to write back is the entry as the document had it.
    dictionary *kept = dictionary_clone(copy);
    dictionary_appendobject_flags(copy, s.pound_P, reinterpret_cast<object *>(x), ELEMENT_PLAIN);
    dictionary_appendsym(copy, s.realclass, classname);
    atom a;
    atom_setobj(&a, copy);
    auto *box = static_cast<object *>(object_new_typed(s.box, gensym("juibogus"), 1, &a));
    dictionary_chuckentry(copy, s.pound_P);
    object_free(copy);
    if (!box) {
        if (kept) object_free(kept);
        return nullptr;
    }
    auto *placeholder = reinterpret_cast<juibogus *>(box);
    if (kept) {
        if (placeholder->kept) object_free(placeholder->kept);
        placeholder->kept = kept;
    }
    reinterpret_cast<jbox *>(box)->bogus = 1;
    object_error(box, "%s: no such object", classname->name);
    return box;
}

void *jbogus_makeinlet(jbox *b, long n)
{
    if (!b || n < 0 || n > 1000) return nullptr;
    object *o = jbox_getobject(b);
    if (!o) return nullptr;
    while (jbox_numinlets(b) <= n)
        if (!inlet_append(o, o, nullptr, nullptr)) return nullptr;
    jbox_io(b);
    return jbox_getinlet(b, n);
}

outlet *jbogus_makeoutlet(jbox *b, long n)
{
    if (!b || n < 0 || n > 1000) return nullptr;
    object *o = jbox_getobject(b);
    if (!o) return nullptr;
    while (jbox_numoutlets(b) <= n)
        if (!outlet_append(o, nullptr, nullptr)) return nullptr;
    jbox_io(b);
    return jbox_getoutlet(b, n);
}

symbol *juibogus_getrealclass(object *box)
{
    if (!box || !s_juibogus_class || object_isnogood(box) || object_class(box) != s_juibogus_class)
        return nullptr;
    return reinterpret_cast<juibogus *>(box)->realclass;
}
