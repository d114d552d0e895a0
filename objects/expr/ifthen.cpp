// The "if" box: a condition in the expression language chooses between a then-message
// and an optional else-message, each sent out of the left or the right outlet or to
// a named receiver, with the inputs standing in for the messages' dollar arguments.
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/expr/expr_language.h"
#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

using ruv::internals::as_method;
using ruv::internals::truncate_long;

constexpr long k_inputs = ruv::expr::k_inputs;

// Declared kinds of the inputs.
enum : char { KIND_NONE = 0, KIND_INT = 1, KIND_FLOAT = 2, KIND_SYMBOL = 3, KIND_SIGNAL = 4 };

// The object header must stay first, since the kernel handles the box through a pointer to it. The
// condition and both message parts are owned and released in ifthen_free.
struct IfThen {
    object ob;
    void *condition;
    // Null when the part is missing or has no words to send.
    binbuf *then_part;
    // Null for a part sent to a named receiver, whose destination is inside the message itself.
    outlet *then_out;
    binbuf *else_part;
    outlet *else_out;
    atom result;
    // The highest input number used by the condition or either message, at least 1. It sets how
    // many inlets are made and how many inputs expr_eval receives.
    long n;
    // Index n - 1 holds input n. The values are compared directly with atom types, so the KIND
    // constants must stay equal to those.
    char kinds[k_inputs];
    atom inputs[k_inputs];
};

ruvclass *s_if_class = nullptr;

// Where a part's message goes.
enum class Route { empty, left, right, send };

// A route can be set while the message is null: "then out2" with nothing after it still asks for
// the right outlet.
struct Part {
    Route route = Route::empty;
    binbuf *message = nullptr;
};

bool is_symbol(const atom &a, const char *text)
{
    return a.type == atomtype_sym && a.value.v_sym && std::strcmp(a.value.v_sym->name, text) == 0;
}

// "$i2", "$f1x", "$s9": the input number, else 0.
long input_reference(const atom &a, char *letter)
{
    if (a.type != atomtype_sym || !a.value.v_sym) return 0;
    const char *t = a.value.v_sym->name;
    // The tests run left to right and stop at the first mismatch, so a short name is not read past
    // its end. Only one digit counts: "$i12" refers to input 1.
    if (t[0] != '$' || (t[1] != 'i' && t[1] != 'f' && t[1] != 's') || t[2] < '1' || t[2] > '9') return 0;
    *letter = t[1];
    return t[2] - '0';
}

// Turns the words after "then" or "else" into a message, working on a copy so the caller's atoms
// stay unchanged. It may also declare inputs: "out2 $f2" gives the right route, a dollar atom 2,
// kind float for input 2 if still undeclared, and x->n of at least 2.
Part make_part(IfThen *x, long argc, atom *argv)
{
    Part part;
    if (argc <= 0) return part;
    std::vector<atom> atoms(argv, argv + argc);
    size_t first = 0;
    part.route = Route::left;
    if (is_symbol(atoms[0], "out2")) {
        part.route = Route::right;
        first = 1;
    } else if (is_symbol(atoms[0], "send")) {
        // The keyword is replaced, not skipped: "send foo 5" is stored as a semicolon followed by
        // "foo 5", the form in which a message buffer addresses a receiver.
        part.route = Route::send;
        atoms[0].type = atomtype_semi;
        atoms[0].value.v_long = 0;
    }
    for (size_t i = first; i < atoms.size(); ++i) {
        char letter = 0;
        const long n = input_reference(atoms[i], &letter);
        if (!n) continue;
        atoms[i].type = atomtype_dollar;
        atoms[i].value.v_long = n;
        // The first declaration wins. The condition's kinds are set earlier, so "$f1" in a message
        // does not change an input the condition reads as "$i1".
        char &kind = x->kinds[n - 1];
        if (kind == KIND_NONE) kind = letter == 'i' ? KIND_INT : letter == 'f' ? KIND_FLOAT : KIND_SYMBOL;
        if (n > x->n) x->n = n;
    }
    if (atoms.size() > first) {
        part.message = binbuf_new();
        if (part.message)
            binbuf_insq(part.message, static_cast<long>(atoms.size() - first), atoms.data() + first, 0, 0);
    }
    return part;
}

// Gives each input a zero value of its declared kind, so the box can be evaluated before anything
// has arrived. An undeclared input starts as integer 0.
void init_input(atom *a, char kind)
{
    switch (kind) {
        case KIND_FLOAT:
            atom_setfloat(a, 0);
            break;
        case KIND_SYMBOL:
            a->type = atomtype_sym;
            a->value.v_sym = nullptr;
            break;
        case KIND_SIGNAL:
            a->type = atomtype_obj;
            a->value.v_obj = nullptr;
            break;
        default:
            atom_setlong(a, 0);
    }
}

// Splits the arguments at the keywords. For "$i1 > 3 then 1 else out2 $i2", then_at is 3 and
// else_at 5: the condition takes 3 atoms, the then-part 1 from index 4, the else-part 2 from index
// 6.
void *ifthen_new(symbol *, long argc, atom *argv)
{
    long then_at = -1;
    for (long i = 0; i < argc && then_at < 0; ++i)
        if (is_symbol(argv[i], "then")) then_at = i;
    if (then_at < 0) {
        // No box exists yet, so the error is posted for the object bound to "#B".
        object_error(static_cast<object *>(gensym("#B")->thing), "if: missing then");
        return nullptr;
    }
    atom types[k_inputs] = {};
    // Compiled before the box is allocated, so a bad condition leaves nothing to undo; types
    // receives the kinds of the inputs it uses. If the allocation then fails, the condition has to
    // be freed by hand.
    void *condition = expr_new(then_at, argv, types);
    if (!condition) return nullptr;
    auto *x = static_cast<IfThen *>(object_alloc(s_if_class));
    if (!x) {
        object_free(condition);
        return nullptr;
    }
    x->condition = condition;
    x->n = 1;
    for (long i = 0; i < k_inputs; ++i) {
        x->kinds[i] = static_cast<char>(types[i].type);
        if (x->kinds[i] != KIND_NONE && i + 1 > x->n) x->n = i + 1;
    }
    long else_at = -1;
    for (long i = then_at + 1; i < argc && else_at < 0; ++i)
        if (is_symbol(argv[i], "else")) else_at = i;
    const long then_end = else_at < 0 ? argc : else_at;
    Part then_part = make_part(x, then_end - then_at - 1, argv + then_at + 1);
    Part else_part = else_at < 0 ? Part{} : make_part(x, argc - else_at - 1, argv + else_at + 1);
    // Must follow both make_part calls, which can still give kinds to undeclared inputs.
    for (long i = 0; i < k_inputs; ++i) init_input(&x->inputs[i], x->kinds[i]);

    const bool right = then_part.route == Route::right || else_part.route == Route::right;
    // A right outlet brings the left one with it, even if no part uses the left, so "out2" is the
    // second outlet. With only "send" parts there are none.
    const bool left = then_part.route == Route::left || else_part.route == Route::left || right;
    // Outlets are created from right to left, so the left one must be made last.
    outlet *right_out = right ? outlet_new(x, nullptr) : nullptr;
    outlet *left_out = left ? outlet_new(x, nullptr) : nullptr;
    auto destination = [&](Route r) {
        return r == Route::left ? left_out : r == Route::right ? right_out : nullptr;
    };
    x->then_part = then_part.message;
    x->then_out = destination(then_part.route);
    x->else_part = else_part.message;
    x->else_out = destination(else_part.route);

    // Extra inlets are also made from right to left, down to input 2; input 1 uses the box's own
    // left inlet.
    for (long n = x->n; n >= 2; --n) {
        // The digit is one less than the input number: input 2 listens on "in1", "ft1" or "sm1",
        // matching the names add_numbered registers. A signal input gets no inlet here.
        char selector[4] = {0, 0, static_cast<char>('0' + n - 1), 0};
        switch (x->kinds[n - 1]) {
            case KIND_FLOAT:
                std::memcpy(selector, "ft", 2);
                inlet4(x, x, "float", selector);
                break;
            case KIND_SYMBOL:
                std::memcpy(selector, "sm", 2);
                inlet4(x, x, "symbol", selector);
                break;
            case KIND_SIGNAL:
                break;
            default:
                std::memcpy(selector, "in", 2);
                inlet4(x, x, "int", selector);
        }
    }
    return x;
}

void ifthen_free(IfThen *x)
{
    if (x->then_part) object_free(x->then_part);
    if (x->else_part) object_free(x->else_part);
    if (x->condition) object_free(x->condition);
}

// Stores atoms into the inputs from `first` (counted from 0) on, by their declared kinds.
void ifthen_lst(IfThen *x, long first, long argc, const atom *argv)
{
    // Atoms beyond the ninth input are dropped, and a null list stores nothing. On a type conflict
    // the input keeps its old value and the loop goes on with the next atom.
    for (long i = 0; i < argc && argv && first + i < k_inputs; ++i) {
        const long n = first + i;
        const atom &a = argv[i];
        const char kind = x->kinds[n];
        if (kind == KIND_NONE || a.type == kind)
            x->inputs[n] = a;
        else if (kind == KIND_INT && a.type == atomtype_float)
            atom_setlong(&x->inputs[n], truncate_long(a.value.v_float));
        else if (kind == KIND_FLOAT && a.type == atomtype_long)
            atom_setfloat(&x->inputs[n], static_cast<double>(a.value.v_long));
        else
            object_error(&x->ob, "type conflict, %ld, if %d, in %d", n, kind, static_cast<int>(a.type));
    }
}

// Evaluates with the stored inputs and sends at most one message. A failed evaluation sends
// nothing, and neither does a false condition without an else-part.
void ifthen_bang(IfThen *x)
{
    if (!expr_eval(x->condition, x->n, x->inputs, &x->result)) return;
    int64_t word = 0;
    // Tests the raw bits of the value whatever its type: integer 0, float 0.0 and a null symbol
    // choose the else-part, while 0.5 counts as true, which a conversion to integer would lose.
    std::memcpy(&word, &x->result.value, sizeof word);
    binbuf *part = word ? x->then_part : x->else_part;
    outlet *out = word ? x->then_out : x->else_out;
    // All nine inputs are passed, whatever x->n is, since a message may name any of them.
    if (part) binbuf_eval_dynamic(part, k_inputs, x->inputs, out, 0);
}

// An integer sent to a symbol or signal input is not stored, but the box still evaluates with what
// it holds. ifthen_float follows the same rule.
void ifthen_int(IfThen *x, atom_long v)
{
    switch (x->kinds[0]) {
        case KIND_FLOAT:
            atom_setfloat(&x->inputs[0], static_cast<double>(v));
            break;
        case KIND_SYMBOL:
        case KIND_SIGNAL:
            break;
        default:
            atom_setlong(&x->inputs[0], v);
    }
    ifthen_bang(x);
}

void ifthen_float(IfThen *x, double f)
{
    switch (x->kinds[0]) {
        case KIND_INT:
            atom_setlong(&x->inputs[0], truncate_long(f));
            break;
        case KIND_SYMBOL:
        case KIND_SIGNAL:
            break;
        default:
            atom_setfloat(&x->inputs[0], f);
    }
    ifthen_bang(x);
}

// Stores a whole list from input 1 on and then evaluates; ifthen_set stores in the same way
// without sending anything.
void ifthen_symbol(IfThen *x, symbol *, long argc, atom *argv)
{
    ifthen_lst(x, 0, argc, argv);
    ifthen_bang(x);
}

void ifthen_set(IfThen *x, symbol *, long argc, atom *argv)
{
    ifthen_lst(x, 0, argc, argv);
}

// K is the index into x->inputs, fixed at compile time because the method receives only the value.
// These inlets store without evaluating; the box fires from its left inlet.
template <long K>
void ifthen_in(IfThen *x, atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    ifthen_lst(x, K, 1, &a);
}

template <long K>
void ifthen_ft(IfThen *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    ifthen_lst(x, K, 1, &a);
}

// Takes only the first atom; an empty message leaves the input unchanged.
template <long K>
void ifthen_sm(IfThen *x, symbol *, long argc, atom *argv)
{
    ifthen_lst(x, K, argc > 0 ? 1 : 0, argv);
}

// Registered for "in9" and "ft9", which would stand for a tenth input: the messages are accepted
// and dropped.
void ifthen_ignore_int(IfThen *, atom_long) {}
void ifthen_ignore_float(IfThen *, double) {}

void ifthen_assist(IfThen *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index >= 0 && index < k_inputs)
        std::snprintf(text, ASSIST_BUFSIZE, "int = $i%ld, float = $f%ld", index + 1, index + 1);
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Message Following \"then\" or \"else\"");
    else if (kind == ASSIST_OUTLET && index == 1)
        std::strcpy(text, " Message if \"out2\" Follows then or else");
}

// K runs from 0 to 7 and yields the methods for indexes 1 to 8. Index 0 is left out because the
// "int", "float" and "symbol" methods fill it.
template <long... K>
void add_numbered(ruvclass *c, std::integer_sequence<long, K...>)
{
    const auto add = [c](const char *prefix, long k, method m, short type) {
        ruv::expr::add_input_method(c, prefix, k, m, type);
    };
    (add("in", K, as_method(ifthen_in<K + 1>), atomtype_long), ...);
    (add("ft", K, as_method(ifthen_ft<K + 1>), atomtype_float), ...);
    (add("sm", K, as_method(ifthen_sm<K + 1>), atomtype_gimme), ...);
}

}  // namespace

// Made when a patch or a look-up first names it, or its code first needs it.
void ifthen_initclass(void)
{
    DeferredMaker making(ifthen_initclass);
    // Returns if the class already exists, so it is registered once.
    if (!making.first() || s_if_class) return;
    ruvclass *c = class_new("if", as_method(ifthen_new), as_method(ifthen_free), sizeof(IfThen), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(ifthen_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(ifthen_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(ifthen_bang), "bang", 0);
    class_addmethod(c, as_method(ifthen_symbol), "symbol", atomtype_gimme, 0);
    class_addmethod(c, as_method(ifthen_set), "set", atomtype_gimme, 0);
    add_numbered(c, std::make_integer_sequence<long, k_inputs - 1>{});
    class_addmethod(c, as_method(ifthen_ignore_int), "in9", atomtype_long, 0);
    class_addmethod(c, as_method(ifthen_ignore_float), "ft9", atomtype_float, 0);
    class_addmethod(c, as_method(ifthen_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // ifthen_new allocates from this pointer, so it must be set before a box is made.
    s_if_class = c;
}
