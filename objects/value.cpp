// The shared value "value" ("v"): one message-shaped value per name, held by the
// name's bus master, so every value object of the name reads and sets the same data.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// Each object holds its own attachment to the bus, taken by through_new in value_new and given
// back by through_detach in value_free.
struct Value {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    through *bus;
    outlet *out;
};

ruvclass *s_value_class = nullptr;

void *value_new(symbol *, long argc, atom *argv)
{
    // The first argument must be a symbol, the shared name. Otherwise the error is posted for the
    // object bound to "#B" and no object is made.
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) {
        object_error(static_cast<object *>(gensym("#B")->thing), "value: new: missing or bad arguments");
        return nullptr;
    }
    through *bus = through_new(atom_getsym(argv));
    if (!bus) return nullptr;
    auto *x = static_cast<Value *>(object_alloc(s_value_class));
    if (!x) {
        // The bus was attached before the object existed, so value_free will not run for it and
        // the attachment has to be given back here.
        through_detach(bus);
        return nullptr;
    }
    x->bus = bus;
    x->out = outlet_new(x, nullptr);
    // Arguments after the name replace the data for every object of that name: "value foo 1 2"
    // sets foo to 1 2, while "value foo" leaves it as it is.
    if (argc > 1) through_setdata(bus, argc - 1, argv + 1);
    return x;
}

void value_free(Value *x)
{
    if (x->bus) through_detach(x->bus);
}

// The shape of the data decides the message. One atom goes out as an int, a float or a bare
// selector. Several atoms go out as a message when the first is a symbol, and as a list otherwise.
// No data sends nothing.
void value_bang(Value *x)
{
    long argc = 0;
    atom *shared = nullptr;
    through_getdata(x->bus, &argc, &shared);
    if (argc <= 0 || !shared) return;
    // A copy: what the output causes may set the value and remake the shared array.
    std::vector<atom> copy(shared, shared + argc);
    atom *argv = copy.data();
    if (argc == 1) {
        switch (argv[0].type) {
            case atomtype_long:
                outlet_int(x->out, argv[0].value.v_long);
                return;
            case atomtype_float:
                outlet_float(x->out, argv[0].value.v_float);
                return;
            case atomtype_sym:
                send_selector(x->out, argv[0].value.v_sym);
                return;
            default:
                return;
        }
    }
    if (argv[0].type == atomtype_sym)
        outlet_anything(x->out, argv[0].value.v_sym, argc - 1, argv + 1);
    else
        outlet_list(x->out, gensym("list"), argc, argv);
}

// Setting the value sends nothing; only a bang does.
void value_int(Value *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    through_setdata(x->bus, 1, &a);
}

void value_float(Value *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    through_setdata(x->bus, 1, &a);
}

// The word "symbol" is stored in front, so that a later bang repeats "symbol foo" and not the
// message foo.
void value_symbol(Value *x, symbol *s)
{
    atom a[2];
    atom_setsym(a, gensym("symbol"));
    atom_setsym(a + 1, s ? s : empty_symbol());
    through_setdata(x->bus, 2, a);
}

void value_list(Value *x, symbol *, long argc, atom *argv)
{
    through_setdata(x->bus, argc, argv);
}

void value_anything(Value *x, symbol *s, long argc, atom *argv)
{
    if (argc < 0) argc = 0;
    // The limit leaves room for the selector, so at most 32767 atoms are stored in all. Further
    // arguments are dropped.
    if (argc > 32766) argc = 32766;
    std::vector<atom> all(static_cast<size_t>(argc) + 1);
    // The selector becomes the first atom, which value_bang turns back into the selector: "foo 1
    // 2" is stored as three atoms and sent as foo with two arguments.
    atom_setsym(all.data(), s);
    for (long i = 0; i < argc; ++i) all[i + 1] = argv[i];
    through_setdata(x->bus, argc + 1, all.data());
}

void value_dblclick(Value *) {}

void value_assist(Value *x, void *, long kind, long index, char *text)
{
    // The object has one inlet and one outlet, so only index 0 has a text.
    if (!text || index != 0) return;
    if (kind == ASSIST_INLET) std::strcpy(text, "int or float Sets Value, bang Causes Output");
    if (kind == ASSIST_OUTLET) {
        symbol *name = through_getname(x->bus);
        std::snprintf(text, ASSIST_BUFSIZE, "Value Shared by All value %s Objects", name ? name->name : "");
    }
}

}  // namespace

void value_initclass(void)
{
    // A second call returns here, as s_value_class is set at the end of the first.
    if (s_value_class) return;
    ruvclass *c = class_new("value", as_method(value_new), as_method(value_free), sizeof(Value), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(value_bang), "bang", 0);
    class_addmethod(c, as_method(value_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(value_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(value_symbol), "symbol", atomtype_sym, 0);
    class_addmethod(c, as_method(value_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(value_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(value_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, as_method(value_assist), "assist", atomtype_cant, 0);
    class_obexoffset_set(c, offsetof(Value, obex));
    class_register(gensym("box"), c);
    class_alias(c, gensym("v"));
    s_value_class = c;
}
