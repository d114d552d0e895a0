// The trigger object ("t"): sends one input out of each of its outlets from right to
// left, each outlet turning the input into its own kind (integer, float, message,
// list, bang, the input's own type, or a constant).
#include <cmath>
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

// Element kinds, by what made them.
enum : short {
    KIND_BANG = -1,       // "b"
    KIND_ANY = 0,         // "#" and a digit: the input by its own type
    KIND_CONSTLONG = 1,   // an integer
    KIND_CONSTFLOAT = 2,  // a float
    KIND_CONSTSYM = 3,    // any other symbol
    KIND_INT = 5,         // "i"
    KIND_FLOAT = 6,       // "f"
    KIND_SYMBOL = 7,      // "s"
    KIND_LIST = 8         // "l"
};

struct TriggerElem {
    short kind;
    atom_word constant;
    outlet *out;
};

struct Trigger {
    object ob;
    int64_t count;
    TriggerElem *elems;
    void *obex;
};

ruvclass *s_trigger_class = nullptr;

// What one input gives every element to work with.
struct Input {
    atom_long n = 0;
    double f = 0;
    symbol *sym = nullptr;
    symbol *selector = nullptr;
    long argc = 0;  // -1 for an int input, -2 for a float input
    atom *argv = nullptr;
    long kind = 0;
};

bool one_letter(symbol *s, char c)
{
    return s->name[0] == c && s->name[1] == 0;
}

// What an argument makes: false for an argument that makes no element.
bool element_from(const atom &a, TriggerElem &e)
{
    e.constant.v_long = 0;
    switch (a.type) {
        case atomtype_long:
            e.kind = KIND_CONSTLONG;
            e.constant.v_long = a.value.v_long;
            return true;
        case atomtype_float:
            e.kind = KIND_CONSTFLOAT;
            e.constant.v_float = a.value.v_float;
            return true;
        case atomtype_sym: {
            symbol *s = a.value.v_sym;
            if (!s) return false;
            if (one_letter(s, 'i'))
                e.kind = KIND_INT;
            else if (one_letter(s, 'f'))
                e.kind = KIND_FLOAT;
            else if (one_letter(s, 'l'))
                e.kind = KIND_LIST;
            else if (one_letter(s, 's'))
                e.kind = KIND_SYMBOL;
            else if (one_letter(s, 'b'))
                e.kind = KIND_BANG;
            else if (s->name[0] == '#' && s->name[1] >= '0' && s->name[1] <= '9')
                e.kind = KIND_ANY;
            else {
                e.kind = KIND_CONSTSYM;
                e.constant.v_sym = s;
            }
            return true;
        }
        default:
            return false;
    }
}

const char *outlet_type(const TriggerElem &e)
{
    switch (e.kind) {
        case KIND_CONSTLONG:
        case KIND_INT:
            return "int";
        case KIND_CONSTFLOAT:
        case KIND_FLOAT:
            return "float";
        case KIND_BANG:
            return "bang";
        case KIND_CONSTSYM:
            return std::strncmp(e.constant.v_sym->name, "get", 3) == 0 ? nullptr : e.constant.v_sym->name;
        default:
            return nullptr;
    }
}

void *trigger_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Trigger *>(object_alloc(s_trigger_class));
    if (!x) return nullptr;
    long n = argc > 0 ? argc : 2;
    x->elems = static_cast<TriggerElem *>(sysmem_newptrclear(n * static_cast<long>(sizeof(TriggerElem))));
    if (!x->elems) {
        object_free(x);
        return nullptr;
    }
    if (argc <= 0) {
        x->elems[0].kind = x->elems[1].kind = KIND_INT;
        x->count = 2;
    } else {
        for (long i = 0; i < argc; ++i)
            if (element_from(argv[i], x->elems[x->count])) ++x->count;
    }
    // Untyped outlets for the default pair: whatever the input, they send integers.
    for (int64_t i = x->count - 1; i >= 0; --i)
        x->elems[i].out = outlet_new(x, argc > 0 ? outlet_type(x->elems[i]) : nullptr);
    return x;
}

void trigger_free(Trigger *x)
{
    sysmem_freeptr(x->elems);
}

// The input as a message: its selector with its arguments, or its symbol alone.
void send_as_message(outlet *out, const Input &in)
{
    if (in.argc > 0)
        outlet_anything(out, in.selector, in.argc, in.argv);
    else
        send_selector(out, in.sym);
}

void trigger_output(Trigger *x, const Input &in)
{
    for (int64_t i = x->count - 1; i >= 0; --i) {
        const TriggerElem &e = x->elems[i];
        switch (e.kind) {
            case KIND_CONSTLONG:
                outlet_int(e.out, e.constant.v_long);
                break;
            case KIND_CONSTFLOAT:
                outlet_float(e.out, e.constant.v_float);
                break;
            case KIND_CONSTSYM:
                send_selector(e.out, e.constant.v_sym);
                break;
            case KIND_INT:
                outlet_int(e.out, in.n);
                break;
            case KIND_FLOAT:
                outlet_float(e.out, in.f);
                break;
            case KIND_SYMBOL:
                send_as_message(e.out, in);
                break;
            case KIND_LIST:
                if (in.argc > 0) {
                    if (in.selector == empty_symbol())
                        outlet_list(e.out, gensym("list"), in.argc, in.argv);
                    else
                        outlet_anything(e.out, in.selector, in.argc, in.argv);
                } else if (in.argc == -1) {
                    outlet_int(e.out, in.n);
                } else if (in.argc == -2) {
                    outlet_float(e.out, in.f);
                } else {
                    send_selector(e.out, in.selector);
                }
                break;
            case KIND_ANY:
                if (in.kind == atomtype_float)
                    outlet_float(e.out, in.f);
                else if (in.kind == atomtype_long)
                    outlet_int(e.out, in.n);
                else if (in.kind == atomtype_sym)
                    send_as_message(e.out, in);
                break;
            default:
                outlet_bang(e.out);
                break;
        }
    }
}

void trigger_int(Trigger *x, atom_long n)
{
    Input in;
    in.n = n;
    in.f = static_cast<double>(n);
    in.sym = in.selector = empty_symbol();
    in.argc = -1;
    in.kind = atomtype_long;
    trigger_output(x, in);
}

void trigger_float(Trigger *x, double f)
{
    Input in;
    in.n = truncate_long(f);
    in.f = f;
    in.sym = in.selector = empty_symbol();
    in.argc = -2;
    in.kind = atomtype_float;
    trigger_output(x, in);
}

void trigger_list(Trigger *x, symbol *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return;
    Input in;
    const atom &first = argv[0];
    if (first.type == atomtype_long) {
        in.n = first.value.v_long;
        in.f = static_cast<double>(first.value.v_long);
    } else if (first.type == atomtype_float) {
        in.n = truncate_long(first.value.v_float);
        in.f = first.value.v_float;
    }
    in.sym = first.type == atomtype_sym && first.value.v_sym ? first.value.v_sym : empty_symbol();
    in.selector = empty_symbol();
    in.argc = argc;
    in.argv = argv;
    in.kind = first.type;
    trigger_output(x, in);
}

void trigger_anything(Trigger *x, symbol *s, long argc, atom *argv)
{
    Input in;
    in.sym = in.selector = s ? s : empty_symbol();
    in.argc = argc > 0 ? argc : 0;
    in.argv = argv;
    in.kind = atomtype_sym;
    trigger_output(x, in);
}

void trigger_bang(Trigger *x)
{
    trigger_anything(x, gensym("bang"), 0, nullptr);
}

void trigger_assist(Trigger *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET) {
        std::snprintf(text, ASSIST_BUFSIZE, "Message to be Fanned to Multiple Outputs");
        return;
    }
    if (kind != ASSIST_OUTLET) return;
    char what[256];
    short k = index >= 0 && index < x->count ? x->elems[index].kind : static_cast<short>(KIND_BANG);
    switch (k) {
        case KIND_INT:
            std::snprintf(what, sizeof what, "int");
            break;
        case KIND_FLOAT:
            std::snprintf(what, sizeof what, "float");
            break;
        case KIND_SYMBOL:
            std::snprintf(what, sizeof what, "symbol");
            break;
        case KIND_LIST:
            std::snprintf(what, sizeof what, "list");
            break;
        case KIND_ANY:
            std::snprintf(what, sizeof what, "anything");
            break;
        case KIND_CONSTLONG:
            std::snprintf(what, sizeof what, "%lld", static_cast<long long>(x->elems[index].constant.v_long));
            break;
        case KIND_CONSTFLOAT:
            std::snprintf(what, sizeof what, "%f", x->elems[index].constant.v_float);
            break;
        case KIND_CONSTSYM:
            std::snprintf(what, sizeof what, "%s", x->elems[index].constant.v_sym->name);
            break;
        default:
            std::snprintf(what, sizeof what, "bang");
            break;
    }
    std::snprintf(text, ASSIST_BUFSIZE, "Output Order %ld (%s)", static_cast<long>(x->count - index), what);
}

}  // namespace

void trigger_initclass(void)
{
    if (s_trigger_class) return;
    ruvclass *c = class_new("trigger", as_method(trigger_new), as_method(trigger_free),
                            static_cast<long>(sizeof(Trigger)), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(Trigger, obex));
    class_addmethod(c, as_method(trigger_bang), "bang", 0);
    class_addmethod(c, as_method(trigger_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(trigger_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(trigger_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(trigger_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(trigger_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("t"));
    s_trigger_class = c;
}
