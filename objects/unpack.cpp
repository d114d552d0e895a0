// The unpack object: spreads a list (or a message) over its outlets from right to
// left, each outlet converting to its element's type, and repeats the last values on
// a bang.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;

// The atom is kept as it arrived, and the conversion to type happens in output each time it is
// sent.
struct UnpackElem {
    atom last;
    short type;  // atomtype_long, atomtype_float, atomtype_sym, or another argument's type
    outlet *out;
};

struct Unpack {
    object ob;
    int64_t count;
    UnpackElem *elems;
    void *obex;
};

ruvclass *s_unpack_class = nullptr;

// The letters "i" and "f" stand for a typed zero, while other arguments give both the type and the
// first value. Arguments "i f foo 5" make an int 0, a float 0.0, the symbol foo and an int 5.
void element_from(const atom &a, UnpackElem &e)
{
    e.last = a;
    e.type = a.type;
    if (a.type != atomtype_sym || !a.value.v_sym) return;
    if (std::strcmp(a.value.v_sym->name, "i") == 0) {
        e.type = atomtype_long;
        atom_setlong(&e.last, 0);
    } else if (std::strcmp(a.value.v_sym->name, "f") == 0) {
        e.type = atomtype_float;
        atom_setfloat(&e.last, 0.0);
    }
}

const char *outlet_type(short type)
{
    if (type == atomtype_long) return "int";
    if (type == atomtype_float) return "float";
    return nullptr;
}

void *unpack_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Unpack *>(object_alloc(s_unpack_class));
    if (!x) return nullptr;
    // Without arguments there are two int outlets. The count is therefore at least 1, which
    // unpack_int, unpack_float and unpack_anything rely on when they use elems[0].
    x->count = argc > 0 ? argc : 2;
    x->elems =
        static_cast<UnpackElem *>(sysmem_newptrclear(x->count * static_cast<long>(sizeof(UnpackElem))));
    if (!x->elems) {
        object_free(x);
        return nullptr;
    }
    for (int64_t i = 0; i < x->count; ++i) {
        if (argc > 0) {
            element_from(argv[i], x->elems[i]);
        } else {
            x->elems[i].type = atomtype_long;
            atom_setlong(&x->elems[i].last, 0);
        }
    }
    // A new outlet is placed to the left of those already made, so going from last to first puts
    // element 0 leftmost.
    for (int64_t i = x->count - 1; i >= 0; --i)
        x->elems[i].out = outlet_new(x, outlet_type(x->elems[i].type));
    return x;
}

void unpack_free(Unpack *x)
{
    sysmem_freeptr(x->elems);
}

void output(UnpackElem &e)
{
    const atom &a = e.last;
    switch (e.type) {
        case atomtype_long:
            outlet_int(e.out, atom_toint(&a));
            break;
        case atomtype_float:
            outlet_float(e.out, atom_tofloat(&a));
            break;
        // A symbol element also passes on numbers unconverted, since its outlet has no fixed type.
        // Atoms of other kinds send nothing.
        case atomtype_sym:
            if (a.type == atomtype_sym)
                send_selector(e.out, a.value.v_sym);
            else if (a.type == atomtype_long)
                outlet_int(e.out, a.value.v_long);
            else if (a.type == atomtype_float)
                outlet_float(e.out, a.value.v_float);
            break;
        default:
            break;
    }
}

void store_and_output(UnpackElem &e, const atom &a)
{
    e.last = a;
    output(e);
}

// Elements beyond the list keep their value and stay silent, and atoms beyond the last outlet are
// dropped. With three outlets, "7 8" sends 8 from the second, then 7 from the first.
void unpack_list(Unpack *x, symbol *, long argc, atom *argv)
{
    int64_t n = argc < x->count ? argc : x->count;
    // Each element is stored just before its own output, so a bang caused by a right outlet still
    // finds the old values in the elements to its left.
    for (int64_t i = n - 1; i >= 0; --i) store_and_output(x->elems[i], argv[i]);
}

void unpack_int(Unpack *x, atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    store_and_output(x->elems[0], a);
}

// The float is stored whole even when the first element is an int; only what goes out is
// converted.
void unpack_float(Unpack *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    store_and_output(x->elems[0], a);
}

// The selector counts as element 0 and the arguments follow from element 1. On three outlets "foo
// 1 2" sends 2, then 1, and foo last, which keeps the order from right to left.
void unpack_anything(Unpack *x, symbol *s, long argc, atom *argv)
{
    int64_t n = argc < x->count - 1 ? argc : x->count - 1;
    for (int64_t i = n - 1; i >= 0; --i) store_and_output(x->elems[i + 1], argv[i]);
    atom a;
    atom_setsym(&a, s ? s : empty_symbol());
    store_and_output(x->elems[0], a);
}

void unpack_bang(Unpack *x)
{
    for (int64_t i = x->count - 1; i >= 0; --i) output(x->elems[i]);
}

void unpack_assist(Unpack *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    // Outlets are counted from 0 but described from 1, so outlet 0 reads "Element 1 of List".
    if (kind == ASSIST_OUTLET && index >= 0 && index < x->count)
        std::snprintf(text, ASSIST_BUFSIZE, "Element %ld of List", index + 1);
    else if (kind == ASSIST_INLET && index == 0)
        std::snprintf(text, ASSIST_BUFSIZE, "List to be Unpacked");
}

}  // namespace

void unpack_initclass(void)
{
    // A repeated call changes nothing, because the class pointer is set once the class is
    // registered.
    if (s_unpack_class) return;
    ruvclass *c = class_new("unpack", as_method(unpack_new), as_method(unpack_free),
                            static_cast<long>(sizeof(Unpack)), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(Unpack, obex));
    class_addmethod(c, as_method(unpack_bang), "bang", 0);
    class_addmethod(c, as_method(unpack_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(unpack_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(unpack_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(unpack_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(unpack_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    s_unpack_class = c;
}
