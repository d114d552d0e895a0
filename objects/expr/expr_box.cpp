// The "expr" box: one expression over up to nine inputs, an inlet for each input it
// names, a hot left inlet that stores and evaluates, cold inlets that only store; and
// the exported pair that lets bundles compile and evaluate expressions without a box.
#include <cstdio>
#include <cstring>
#include <utility>

#include "kernel/objects/class_internal.h"
#include "objects/expr/expr_language.h"
#include "objects/expr/expr_program.h"
#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace ruv::expr {

namespace {

using ruv::internals::as_method;

// Room for the expression text and its terminating zero. argstostr keeps whole pieces up to 255
// characters, reports the cut and leaves out the rest.
constexpr long k_text_size = 256;

ruvclass *s_expr_class = nullptr;

// The kind of input n, counted from 1; 0 means that the expression does not name it. read_input
// sets these kinds while the text is read.
long declared(const Expr *x, long n)
{
    return x->inputs[n - 1].kind;
}

// ---- storing by type (n counts inputs from 1) -----------------------------------

void store_int(Expr *x, long n, atom_long v)
{
    if (n > k_inputs) {
        object_error(&x->ob, "expr_integer: inlet out of range %ld", n);
        return;
    }
    ex_node &slot = x->inputs[n - 1];
    switch (slot.kind) {
        case K_FIN:
            slot.v.f = static_cast<double>(v);
            break;
        case K_IIN:
            slot.v.i = v;
            break;
        case K_SIN:
        case K_SIGIN:
            // Input 1 stays silent: a number in the hot inlet then just evaluates with what is
            // stored. A cold inlet reports the mismatch.
            if (n > 1) object_error(&x->ob, "expr_integer: bad type for inlet %ld", n);
            break;
        default:
            break;
    }
}

void store_float(Expr *x, long n, double f)
{
    if (n > k_inputs) {
        object_error(&x->ob, "expr_flt: inlet out of range %ld", n);
        return;
    }
    ex_node &slot = x->inputs[n - 1];
    switch (slot.kind) {
        case K_IIN:
            slot.v.i = to_integer(f);
            break;
        case K_FIN:
            slot.v.f = f;
            break;
        case K_SIN:
        case K_SIGIN:
            if (n > 1) object_error(&x->ob, "expr_flt: bad type for inlet %ld", n);
            break;
        default:
            break;
    }
}

void store_symbol(Expr *x, long n, long argc, const atom *argv)
{
    if (n > k_inputs) {
        object_error(&x->ob, "list: inlet out of range %ld", n);
        return;
    }
    ex_node &slot = x->inputs[n - 1];
    const atom *first = argc > 0 && argv ? argv : nullptr;
    if (slot.kind == K_SIN) {
        if (first && first->type == atomtype_sym)
            slot.v.s = first->value.v_sym;
        else
            object_error(&x->ob, "list: inlet %ld expects a symbol", n);
        return;
    }
    // From here on the slot is not a symbol input. Cold inlets refuse what came; the left inlet
    // goes on to accept a number carried by the list.
    if (n > 1) {
        if (slot.kind) object_error(&x->ob, "list: bad type for inlet %ld", n);
        return;
    }
    if (slot.kind != K_IIN && slot.kind != K_FIN) return;
    if (first && (first->type == atomtype_long || first->type == atomtype_float)) {
        const double f = atom_getfloat(first);
        // An integer atom is copied directly into an integer input; going through f would round
        // values beyond 53 bits.
        if (slot.kind == K_FIN)
            slot.v.f = f;
        else
            slot.v.i = first->type == atomtype_long ? first->value.v_long : to_integer(f);
        return;
    }
    object_error(&x->ob, "set: bad type for inlet %d", 1);
}

// ---- evaluation and output ------------------------------------------------------

void expr_bang(Expr *x)
{
    // A failed run sends nothing, and a result that is neither integer nor float is reported
    // instead of sent.
    if (!ex_run(x)) return;
    switch (x->result.kind) {
        case K_INT:
            outlet_int(x->out, x->result.v.i);
            break;
        case K_FLOAT:
            outlet_float(x->out, x->result.v.f);
            break;
        default:
            object_error(&x->ob, "bang: unrecognized result %ld", x->result.kind);
    }
}

// Stores before evaluating, so the result uses the new value; evaluation follows even when
// store_int refused it.
void expr_int(Expr *x, atom_long v)
{
    store_int(x, 1, v);
    expr_bang(x);
}

void expr_float(Expr *x, double f)
{
    store_float(x, 1, f);
    expr_bang(x);
}

void expr_symbol(Expr *x, symbol *, long argc, atom *argv)
{
    store_symbol(x, 1, argc, argv);
    expr_bang(x);
}

// K is the digit of the selector, one less than the input number: "in1" runs expr_in<1>, which
// stores input 2. Input 1 has no such method, because it enters by the plain int, float and symbol
// messages.
template <long K>
void expr_in(Expr *x, atom_long v)
{
    store_int(x, K + 1, v);
}

template <long K>
void expr_ft(Expr *x, double f)
{
    store_float(x, K + 1, f);
}

template <long K>
void expr_sm(Expr *x, symbol *, long argc, atom *argv)
{
    store_symbol(x, K + 1, argc, argv);
}

// Fills the inputs from right to left without evaluating: "set 3 2.5" stores 2.5 in input 2, then
// 3 in input 1. Atoms of other types are skipped, and positions past k_inputs are reported by the
// store functions.
void expr_set(Expr *x, symbol *, long argc, atom *argv)
{
    for (long i = argc - 1; i >= 0 && argv; --i) {
        const atom &a = argv[i];
        if (a.type == atomtype_long)
            store_int(x, i + 1, a.value.v_long);
        else if (a.type == atomtype_float)
            store_float(x, i + 1, a.value.v_float);
        else if (a.type == atomtype_sym)
            store_symbol(x, i + 1, 1, &a);
    }
}

void expr_assist(Expr *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " Evaluate Expression, int $i1, float $f1, table $s1");
    else if (kind == ASSIST_INLET && index > 0 && index < k_inputs)
        std::snprintf(text, ASSIST_BUFSIZE, "int $i%ld, float $f%ld, table $s%ld", index + 1, index + 1,
                      index + 1);
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Expression Result");
}

// ---- making and freeing ------------------------------------------------------------

// A new expression object of the text, with no inlets or outlet; null on failure
// (the messages posted). The object is freed on failure.
Expr *compile(long argc, atom *argv, char (&text)[k_text_size])
{
    // Emptied before the first return, because expr_new prints this text when compile fails.
    text[0] = 0;
    ruvclass *c = expr_getclass();
    auto *x = c ? static_cast<Expr *>(object_alloc(c)) : nullptr;
    if (!x) return nullptr;
    argstostr(argc, argv, text, k_text_size);
    // Kind 0 marks an input that is not typed yet; read_input depends on that to let the first
    // mention choose the type.
    for (ex_node &slot : x->inputs) slot = {};
    x->result = {};
    if (ex_new(x, text) != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void *c_expr_new(symbol *, long argc, atom *argv)
{
    if (argc <= 0) {
        object_error(static_cast<object *>(gensym("#B")->thing), "missing an expression");
        return nullptr;
    }
    char text[k_text_size];
    Expr *x = compile(argc, argv, text);
    if (!x) return nullptr;
    // Inlets go up to the highest input named, and an unnamed one in between gets an int inlet.
    // For $i1 + $f4 highest is 4 and the loop makes "ft3", "in2" and "in1"; input 1 uses the
    // object's own left inlet.
    long highest = 0;
    for (long n = k_inputs; n >= 1 && !highest; --n)
        if (declared(x, n)) highest = n;
    for (long n = highest; n >= 2; --n) {
        char selector[4] = {0, 0, static_cast<char>('0' + n - 1), 0};
        switch (declared(x, n)) {
            case K_FIN:
                std::memcpy(selector, "ft", 2);
                inlet4(x, x, "float", selector);
                break;
            case K_SIN:
                std::memcpy(selector, "sm", 2);
                inlet4(x, x, "symbol", selector);
                break;
            // A $~ input gets a message and no inlet; the box itself is still made.
            case K_SIGIN:
                object_error(&x->ob, "bad type (%lx) inlet = %ld\n", static_cast<unsigned long>(K_SIGIN),
                             n - 1);
                break;
            default:
                std::memcpy(selector, "in", 2);
                inlet4(x, x, "int", selector);
                break;
        }
    }
    // An expression whose results are always integers (or always floats) declares
    // its outlet so: each cord then keeps the receiver's method instead of looking it
    // up for every result. Any other expression has an untyped outlet.
    const long known = x->program ? x->program->result : 0;
    x->out = outlet_new(x, known == K_INT ? "int" : known == K_FLOAT ? "float" : nullptr);
    return x;
}

void expr_free(Expr *x)
{
    ex_free(x);
}

// Registers in, ft and sm methods for the digits 1 to k_inputs. The highest digit leads to input
// k_inputs + 1, which the store functions answer with their out-of-range message.
template <long... K>
void add_numbered(ruvclass *c, std::integer_sequence<long, K...>)
{
    const auto add = [c](const char *prefix, long k, method m, short type) {
        ruv::expr::add_input_method(c, prefix, k, m, type);
    };
    (add("in", K, as_method(expr_in<K + 1>), atomtype_long), ...);
    (add("ft", K, as_method(expr_ft<K + 1>), atomtype_float), ...);
    (add("sm", K, as_method(expr_sm<K + 1>), atomtype_gimme), ...);
}

}  // namespace

// Makes the class on first use, so expr_new works before any box has been created.
ruvclass *expr_getclass()
{
    if (!s_expr_class) expr_initclass();
    return s_expr_class;
}

// Builds names such as "in1" from a two-letter prefix and k counted from 0; one digit is written,
// so k has to stay below 9.
void add_input_method(ruvclass *c, const char *prefix, long k, method m, short type)
{
    const char name[4] = {prefix[0], prefix[1], static_cast<char>('1' + k), 0};
    class_addmethod(c, m, name, type, 0);
}

}  // namespace ruv::expr

using namespace ruv::expr;

// Made when a patch or a look-up first names it, or its code first needs it.
void expr_initclass(void)
{
    DeferredMaker making(expr_initclass);
    // A call that is not the first maker, or that finds the class made, returns without
    // registering anything.
    if (!making.first() || s_expr_class) return;
    ruvclass *c = class_new("expr", as_method(c_expr_new), as_method(expr_free), sizeof(Expr), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(expr_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(expr_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(expr_bang), "bang", 0);
    class_addmethod(c, as_method(expr_symbol), "symbol", atomtype_gimme, 0);
    add_numbered(c, std::make_integer_sequence<long, k_inputs>{});
    class_addmethod(c, as_method(expr_set), "set", atomtype_gimme, 0);
    class_addmethod(c, as_method(expr_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // Published after the methods are in, so expr_getclass does not hand out a half-made class.
    s_expr_class = c;
}

// Compiles for a caller without a box and gives it the object, or null. types, when given, needs
// room for k_inputs atoms; just their type fields are written, with 0 for an unused input and 1 to
// 4 for $i, $f, $s and $~.
void *expr_new(long argc, atom *argv, atom *types)
{
    char text[k_text_size];
    Expr *x = compile(argc, argv, text);
    if (!x) {
        error("bad expression %s", text);
        return nullptr;
    }
    if (types) {
        for (long i = 0; i < k_inputs; ++i) {
            short type = 0;
            switch (x->inputs[i].kind) {
                case 0:
                    type = 0;
                    break;
                case K_IIN:
                    type = 1;
                    break;
                case K_FIN:
                    type = 2;
                    break;
                case K_SIN:
                    type = 3;
                    break;
                case K_SIGIN:
                    type = 4;
                    break;
                default:
                    object_error(&x->ob, "expr: bad type (%lx) inlet = %ld",
                                 static_cast<unsigned long>(x->inputs[i].kind), i + 1);
                    object_free(x);
                    return nullptr;
            }
            types[i].type = type;
        }
    }
    return x;
}

// Stores an atom into a slot whose declared kind agrees with its type: 1, else 0.
static long atoex(const atom *a, ex_node *slot)
{
    // Types have to match exactly: unlike store_int, no conversion is made, so an integer for a $f
    // input gives 0 and leaves the slot's value alone.
    if (a->type == atomtype_long && slot->kind == K_IIN) {
        slot->v.i = a->value.v_long;
        return 1;
    }
    if (a->type == atomtype_float && slot->kind == K_FIN) {
        slot->v.f = a->value.v_float;
        return 1;
    }
    if (a->type == atomtype_sym && slot->kind == K_SIN) {
        slot->v.s = a->value.v_sym;
        return 1;
    }
    return 0;
}

// Writes a value as an atom. An end marker becomes an empty atom, and an unknown kind is reported
// and becomes integer 0, so the atom is set in every case.
static void extoa(const ex_node *v, atom *a)
{
    switch (v->kind) {
        case K_INT:
            atom_setlong(a, v->v.i);
            break;
        case K_FLOAT:
            atom_setfloat(a, v->v.f);
            break;
        case K_SYM:
            atom_setsym(a, v->v.s);
            break;
        case K_END:
            a->type = atomtype_none;
            a->value.v_long = 0;
            break;
        default:
            error("extoa: unknown expr type %ld", v->kind);
            atom_setlong(a, 0);
    }
}

// Returns 1 after a successful run, with the value in result if one was given, and 0 otherwise.
// The arguments go into the object's own input slots, so one object serves one evaluation at a
// time.
long expr_eval(void *ob, long argc, atom *argv, atom *result)
{
    auto *x = static_cast<Expr *>(ob);
    static symbol *const s_expr = gensym("expr");
    if (!x || object_isnogood(x) || object_classname(x) != s_expr) {
        error("invalid object for expr_eval");
        return 0;
    }
    // A null argv or a negative count means no arguments, and arguments past k_inputs are ignored.
    if (!argv || argc < 0) argc = 0;
    if (argc > k_inputs) argc = k_inputs;
    // Inputs without an argument are cleared, so they do not keep a value from the evaluation
    // before.
    for (long i = 0; i < k_inputs; ++i) {
        if (i < argc)
            atoex(argv + i, &x->inputs[i]);
        else
            x->inputs[i].v.i = 0;
    }
    if (!ex_run(x)) return 0;
    if (result) extoa(&x->result, result);
    return 1;
}
