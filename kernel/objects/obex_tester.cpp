// The demonstration classes "obex_tester" and "obex_tester_subclass": internal
// "nobox" classes that exercise the class machinery end to end (every method type,
// method attributes, sticky attributes, offset and array attributes with
// attributes of their own, a dictionary constructor, a subclass with super and
// this calls). Every method says on the console what it received.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"

namespace {

// The object header comes first, so a pointer to an instance is also an object pointer. The
// attribute fields are reached through the offsetof values handed over in make_tester, so a
// field's type has to agree with the type name given there. Each array of four goes with a count
// of the elements in use.
struct ObexTester {
    object ob;
    void *obex;
    char attrchar;
    atom_long attrint;
    float attrfloat;
    symbol *attrsym;
    atom_long attrintarray[4];
    atom_long attrintarray_count;
    atom attratomarray[4];
    atom_long attratomarray_count;
};

// The parent's whole struct is the first member, so the offsets registered for obex_tester, and
// its methods, work unchanged on a subclass instance. A field placed before base would shift them
// all.
struct ObexTesterSubclass {
    ObexTester base;
    atom_long anotherattrint;
};

// Null until the end of make_tester; make_subclass and obex_tester_init both test it.
ruvclass *g_tester = nullptr;
ruvclass *g_subclass = nullptr;

// Goes through void (*)(void), the neutral function pointer type that compilers let unlike
// signatures be cast to without a warning. Nothing checks the signature here, so the argument
// types given to class_addmethod have to be kept in step with the function by hand.
template <typename F>
method M(F *f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// ---- methods of obex_tester ----------------------------------------------------------

void tester_cant(ObexTester *)
{
    post("obex tester CANT");
    cpost("obex tester CANT\n");
}

void tester_gimme(ObexTester *, symbol *, long ac, atom *)
{
    post("obex tester gimme: ac %d", static_cast<int>(ac));
    cpost("obex tester gimme: ac %d\n", static_cast<int>(ac));
}

long tester_gimmeback(ObexTester *, symbol *, long ac, atom *av, atom *rv)
{
    // With the argument 7 this posts 7 and returns 49 in rv; with no arguments it posts 0 and
    // returns -1, so the caller can tell an empty message from a real 0.
    const atom_long first = ac > 0 && av ? atom_getlong(av) : 0;
    post("obex tester gimmeback av = %d", static_cast<int>(first));
    cpost("obex tester gimmeback av = %d\n", static_cast<int>(first));
    if (rv) atom_setlong(rv, ac > 0 && av ? first * first : -1);
    return 0;
}

void tester_bang(ObexTester *)
{
    post("obex tester bang");
    cpost("obex tester bang\n");
}

void tester_int(ObexTester *, atom_long n)
{
    // The cast makes the argument match %lld whatever integer type atom_long is.
    post("obex tester int %lld", static_cast<long long>(n));
    cpost("obex tester int %lld\n", static_cast<long long>(n));
}

void tester_float(ObexTester *, double f)
{
    post("obex tester float %f", f);
    cpost("obex tester float %f\n", f);
}

void tester_symbol(ObexTester *, symbol *s)
{
    post("obex tester symbol %s", s && s->name ? s->name : "");
    cpost("obex tester symbol %s\n", s && s->name ? s->name : "");
}

// Bound to two selectors, "anything" and "myhiddenmess"; the printed symbol tells which one
// arrived.
void tester_anything(ObexTester *, symbol *s, long, atom *)
{
    post("obex tester anything: %s", s && s->name ? s->name : "");
    cpost("obex tester anything: %s\n", s && s->name ? s->name : "");
}

void tester_task(ObexTester *, symbol *, long, atom *)
{
    post("obex tester starting backgroundtask");
    const double start = systimer_gettime();
    // The length of a unit vector is 1, so the loop settles at 1 whatever it starts
    // from; it is there to take time. volatile keeps it from being folded away.
    volatile double c = 0.74;
    // All fifty million rounds run inside this call, so the thread that sends "task" is held until
    // they are done.
    for (long i = 0; i < 50000000; ++i) {
        const double s = std::hypot(std::sin(c), std::cos(c));
        c = std::hypot(std::sin(s), std::cos(s));
    }
    const double result = c;
    post("obex tester finished backgroundtask result=%f time=%f", result, systimer_gettime() - start);
}

// Frees its own receiver: x is gone when this returns, and the sender must not use it again.
void tester_complete(ObexTester *x, symbol *, long, atom *)
{
    post("obex tester backgroundtask COMPLETE");
    object_free(x);
}

void tester_notify(ObexTester *, symbol *s, symbol *msg, void *sender, void *data)
{
    // The class name is asked only of a sender that passes object_isnogood; otherwise the class
    // prints as empty text while the pointer is still shown.
    symbol *cls = sender && !object_isnogood(sender) ? object_classname(sender) : nullptr;
    post("obex tester NOTIFY: sender=%s, msg=%s, class=%s, obj=%p, data=%x", s && s->name ? s->name : "",
         msg && msg->name ? msg->name : "", cls && cls->name ? cls->name : "", sender,
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
}

// Nothing to release: the symbols are interned and the arrays lie inside the struct. Both classes
// use it as their free method.
void tester_free(ObexTester *) {}

// "attrchar" is read and written as an integer, not through the default char path.
ruv_err attrchar_get(ObexTester *x, object *, long *ac, atom **av)
{
    char alloc = 0;
    // On failure *av must not be written, so the error goes back before the value is stored.
    if (atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, x->attrchar);
    return RUV_ERR_NONE;
}

ruv_err attrchar_set(ObexTester *x, object *, long ac, atom *av)
{
    // An empty message leaves the old value and still reports success. The integer is narrowed to
    // a char, so 300 is stored as 44.
    if (ac > 0 && av) x->attrchar = static_cast<char>(atom_getlong(av));
    return RUV_ERR_NONE;
}

// Starting values, with three of the four integers in use. tester_new calls this before it applies
// the dictionary, so values given there win.
void tester_init_fields(ObexTester *x)
{
    x->attrint = 0;
    x->attrsym = S("");
    x->attrintarray[0] = 10;
    x->attrintarray[1] = 20;
    x->attrintarray[2] = 30;
    x->attrintarray_count = 3;
}

void *tester_new(symbol *, long ac, atom *av)
{
    // Without a dictionary there is no object: the constructor gives up before it allocates
    // anything.
    dictionary *d = object_dictionaryarg(ac, av);
    if (!d) return nullptr;
    auto *x = static_cast<ObexTester *>(object_alloc(g_tester));
    if (!x) return nullptr;
    tester_init_fields(x);
    attr_dictionary_process(x, d);
    return x;
}

// ---- obex_tester_subclass --------------------------------------------------------------

void *subclass_new(symbol *s, long ac, atom *av)
{
    // The parent's constructor runs first and may return null. The subclass's own field is not
    // touched by tester_init_fields, so it gets its value here.
    auto *x = static_cast<ObexTesterSubclass *>(class_super_construct(g_subclass, s, ac, av));
    if (x) x->anotherattrint = 93;
    return x;
}

// Shows both ways of calling on. For 5 the console reads "SUBCLASS int 5", "SUBCLASS calling super
// int", "obex tester int 5" from tester_int, "SUBCLASS calling fakebang", and last "obex tester
// bang", since "fakebang" is bound to tester_bang.
void subclass_int(ObexTesterSubclass *x, atom_long n)
{
    post("SUBCLASS int %lld", static_cast<long long>(n));
    post("SUBCLASS calling super int");
    object_super_method(x, S("int"), n);
    post("SUBCLASS calling fakebang");
    object_this_method(x, S("fakebang"));
}

// ---- set-up ----------------------------------------------------------------------------

void method_attr(ruvclass *c, const char *selector, const char *attrname)
{
    // The text "1" is parsed as a long, which turns the named attribute on. The method has to be
    // in the class already, so make_tester calls this after its class_addmethod calls.
    class_method_addattr_parse(c, S(selector), attrname, S("long"), 0, "1");
}

void sticky(ruvclass *c, const char *name, const char *value)
{
    object *a = attribute_new_format(name, S("symbol"), 0, "s", S(value));
    // Once accepted, the attribute belongs to the class; only a refused one is freed here.
    // offset_attr and array_attr follow the same rule.
    if (a && class_sticky(c, S("sticky_attr"), S(name), a) != RUV_ERR_NONE) object_free(a);
}

void offset_attr(ruvclass *c, const char *name, const char *type, long offset)
{
    if (object *a = attr_offset_new(name, S(type), 0, nullptr, nullptr, offset))
        if (class_addattr(c, a) != RUV_ERR_NONE) object_free(a);
}

// size is the capacity and has to equal the length of the array in the struct; countoffset locates
// the field that holds the number of elements in use.
void array_attr(ruvclass *c, const char *name, const char *type, long size, long countoffset, long offset)
{
    if (object *a = attr_offset_array_new(name, S(type), size, 0, nullptr, nullptr, countoffset, offset))
        if (class_addattr(c, a) != RUV_ERR_NONE) object_free(a);
}

void make_tester()
{
    ruvclass *c = class_new("obex_tester", M(tester_new), M(tester_free), sizeof(ObexTester), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(ObexTester, obex));
    // Goes with tester_new, which builds an object only from a dictionary argument.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;

    class_addmethod(c, M(tester_cant), "cant", atomtype_cant, 0);
    class_addmethod(c, M(tester_gimme), "gimme", atomtype_gimme, 0);
    class_addmethod(c, M(tester_gimmeback), "gimmeback", atomtype_gimmeback, 0);
    class_addmethod(c, M(tester_bang), "bang", 0);
    class_addmethod(c, M(tester_int), "int", atomtype_long, 0);
    class_addmethod(c, M(tester_float), "float", atomtype_float, 0);
    class_addmethod(c, M(tester_symbol), "symbol", atomtype_sym, 0);
    class_addmethod(c, M(tester_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, M(tester_anything), "myhiddenmess", atomtype_gimme, 0);
    class_addmethod(c, M(tester_task), "task", atomtype_gimme, 0);
    class_addmethod(c, M(tester_complete), "complete", atomtype_gimme, 0);
    class_addmethod(c, M(tester_notify), "notify", atomtype_cant, 0);
    method_attr(c, "myhiddenmess", "undocumented");
    method_attr(c, "myhiddenmess", "obsolete");
    method_attr(c, "cant", "documentable");

    symbol *sticky_attr = S("sticky_attr");
    sticky(c, "category", "group1");
    sticky(c, "anotherthing", "so damn sticky");

    if (object *a =
            attr_offset_new("attrchar", S("char"), 0, nullptr, nullptr, offsetof(ObexTester, attrchar))) {
        // The accessors are set on the attribute before it joins the class, which is why
        // offset_attr is not used for this one.
        object_method(a, S("setmethod"), S("get"), M(attrchar_get));
        object_method(a, S("setmethod"), S("set"), M(attrchar_set));
        if (class_addattr(c, a) != RUV_ERR_NONE) object_free(a);
    }
    // The type is taken from the attribute just added, so the default "5" is read in whatever type
    // attrchar was declared with.
    class_attr_addattr_parse(c, "attrchar", "default", attr_gettype(class_attr_get(c, S("attrchar"))), 0,
                             "5");
    class_attr_addattr_parse(c, "attrchar", "save", S("long"), 0, "1");

    // Sticky attributes go to the attributes added while they stand, so the order matters from
    // here on: attrchar was added under "group1", and attrint, attrfloat and attrsym come under
    // "group2".
    class_sticky_clear(c, sticky_attr, S("category"));
    sticky(c, "category", "group2");
    offset_attr(c, "attrint", "long", offsetof(ObexTester, attrint));
    class_attr_addattr_parse(c, "attrint", "save", S("long"), 0, "1");

    offset_attr(c, "attrfloat", "float32", offsetof(ObexTester, attrfloat));
    class_attr_addattr_parse(c, "attrfloat", "default", S("float32"), 0, "27.");
    offset_attr(c, "attrsym", "symbol", offsetof(ObexTester, attrsym));

    // attrintarray gets no category but still carries "anotherthing".
    class_sticky_clear(c, sticky_attr, S("category"));
    array_attr(c, "attrintarray", "long", 4, offsetof(ObexTester, attrintarray_count),
               offsetof(ObexTester, attrintarray));

    // A null name clears every sticky attribute that is left, so attratomarray gets none.
    class_sticky_clear(c, sticky_attr, nullptr);
    array_attr(c, "attratomarray", "atom", 4, offsetof(ObexTester, attratomarray_count),
               offsetof(ObexTester, attratomarray));
    // Four elements of mixed type (symbol, integer, float, symbol), which just fill the array.
    class_attr_addattr_parse(c, "attratomarray", "default", S("atom"), 0, "wacky 2 39. stuff");
    double doubles[] = {1., 2., 3., 4.};
    // Each format letter takes its own arguments: D a count and an array of doubles, s a symbol, p
    // a text to parse. The value is eight atoms: 1. 2. 3. 4. five 6 seven 8.
    class_attr_addattr_format(c, "attratomarray", "squigglestuff", S("atom"), 0, "Dsp", 4, doubles, S("five"),
                              "6 seven 8.");

    class_register(S("nobox"), c);
    class_buildprototype(c);
    g_tester = c;
}

void make_subclass()
{
    if (!g_tester) return;
    ruvclass *c = class_new("obex_tester_subclass", M(subclass_new), M(tester_free),
                            sizeof(ObexTesterSubclass), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // The parent is linked before the subclass adds its own "int", which then stands in front of
    // the inherited one.
    class_subclass(g_tester, c);
    class_addmethod(c, M(tester_bang), "fakebang", 0);
    class_addmethod(c, M(subclass_int), "int", 0);
    offset_attr(c, "anotherattrint", "long", offsetof(ObexTesterSubclass, anotherattrint));
    class_register(S("nobox"), c);
    class_buildprototype(c);
    g_subclass = c;
}

}  // namespace

void obex_tester_init(void)
{
    DeferredMaker making(obex_tester_init);
    if (!making.first()) return;
    // The classes are made once; a later call finds g_tester set and leaves. The parent has to be
    // made before the subclass, which needs it.
    if (g_tester) return;
    make_tester();
    make_subclass();
}
