// The seventeen two-operand operators (+ - * / > >= < <= == != && & || | % >> <<):
// an integer form each and a floating-point form for the arithmetic, comparison and
// modulo operators, chosen once at creation by the argument's type. The left inlet
// stores its operand and sends the result; the right inlet only stores.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "kernel/messaging/straight.h"
#include "objects/internals_util.h"
#include "patcher/boxes/jbox_internal.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using namespace ruv::internals;
using ruv_messaging::send_float;
using ruv_messaging::send_int;

// The handlers are templates over Op, so each operator gets its own set, with the calculation
// picked at compile time in compute_int and compute_float. obj2_init builds and registers the
// classes; binop_new then picks the integer or the float class, which settles for good how the
// object's operands are held. A value or bang at the left computes with the stored right operand
// and sends at once, while a right value waits for the next such trigger. kOps and the two class
// tables are indexed by Op, so kOps must list its entries in the order of this enum.
enum Op : int {
    PLUS,
    MINUS,
    TIMES,
    DIV,
    GT,
    GE,
    LT,
    LE,
    EQ,
    NE,
    LAND,
    BAND,
    LOR,
    BOR,
    MOD,
    SHR,
    SHL,
    OP_COUNT
};

// Where has_float is false no float class is built, and binop_new refuses a float argument.
struct OpInfo {
    const char *name;
    const char *word;  // file and help name
    bool has_float;
    bool float_result;  // the float form sends floats (else 0 or 1 as integers)
};

constexpr OpInfo kOps[OP_COUNT] = {
    {"+", "plus", true, true},         {"-", "minus", true, true},
    {"*", "times", true, true},        {"/", "div", true, true},
    {">", "greaterthan", true, false}, {">=", "greaterthaneq", true, false},
    {"<", "lessthan", true, false},    {"<=", "lessthaneq", true, false},
    {"==", "equals", true, false},     {"!=", "notequals", true, false},
    {"&&", "logand", false, false},    {"&", "bitand", false, false},
    {"||", "logor", false, false},     {"|", "bitor", false, false},
    {"%", "modulo", true, true},       {">>", "shiftright", false, false},
    {"<<", "shiftleft", false, false},
};

// Float forms are registered after all integer forms, in this order.
constexpr Op kFloatOrder[] = {PLUS, MINUS, TIMES, DIV, GT, GE, LT, LE, EQ, NE, MOD};

// The integer handlers use i and the float handlers use f. Nothing in the object records which one
// is live, so a handler bound to the wrong class would read the bits of a double as an integer or
// the reverse.
union Operand {
    atom_long i;
    double f;
};

// Three pool granules: the object's store (or the word standing for it) is kept in
// its inlet record.
struct Binop {
    object ob;
    Operand left;
    Operand right;  // the float "/" keeps the reciprocal
};
// The two operands take 16 of these bytes. A field added to Binop stops the build here.
static_assert(sizeof(Binop) == 48, "operator layout");

ruvclass *s_int_class[OP_COUNT];
// An entry is null for an operator without a float form, and also when its class could not be
// made.
ruvclass *s_float_class[OP_COUNT];

// Two's-complement arithmetic that wraps instead of overflowing.
inline atom_long wrap(uint64_t v)
{
    return static_cast<atom_long>(v);
}

template <Op O>
inline atom_long compute_int(atom_long l, atom_long r)
{
    // Sums, differences, products and left shifts are done on unsigned values, because signed
    // overflow is undefined. The largest value plus 1 comes out as the most negative one.
    const uint64_t ul = static_cast<uint64_t>(l), ur = static_cast<uint64_t>(r);
    if constexpr (O == PLUS) return wrap(ul + ur);
    if constexpr (O == MINUS) return wrap(ul - ur);
    if constexpr (O == TIMES) return wrap(ul * ur);
    if constexpr (O == DIV) {
        // Dividing by 0 gives the left operand, as dividing by 1 would. This agrees with the
        // creation argument and the right inlet, which both turn a 0 into 1.
        if (r == 0) return l;
        // The most negative value divided by -1 does not fit the type and is undefined for /, so
        // -1 is handled as an unsigned negation.
        if (r == -1) return wrap(0 - ul);  // the most negative value stays itself
        // Rounds towards zero: -7 / 2 gives -3.
        return l / r;
    }
    if constexpr (O == MOD) {
        // A remainder by 1 or -1 is 0 for every left operand, and 0 is treated like 1. The -1 case
        // must not reach %, which is undefined for the most negative value.
        if (r == 0 || r == -1) return 0;
        // The result takes the sign of the left operand: -7 % 3 gives -1.
        return l % r;
    }
    if constexpr (O == GT) return l > r;
    if constexpr (O == GE) return l >= r;
    if constexpr (O == LT) return l < r;
    if constexpr (O == LE) return l <= r;
    if constexpr (O == EQ) return l == r;
    if constexpr (O == NE) return l != r;
    if constexpr (O == LAND) return l != 0 && r != 0;
    if constexpr (O == BAND) return l & r;
    if constexpr (O == LOR) return l != 0 || r != 0;
    if constexpr (O == BOR) return l | r;
    // The mask keeps the count between 0 and 63, as a negative or larger count is undefined. A
    // count of 65 shifts by 1 and a count of -1 by 63.
    if constexpr (O == SHR) return l >> (r & 63);
    if constexpr (O == SHL) return wrap(ul << (r & 63));
    return 0;
}

template <Op O>
inline double compute_float(double l, double r)
{
    if constexpr (O == PLUS) return l + r;
    if constexpr (O == MINUS) return l - r;
    if constexpr (O == TIMES) return l * r;
    // Multiplies because r already holds the reciprocal: 10 / 4 is computed as 10 * 0.25 = 2.5. A
    // divisor of 0 is held as infinity, which gives an infinite result, or NaN when the left
    // operand is 0.
    if constexpr (O == DIV) return l * r;
    // fmod keeps the sign of the left operand, so -7.5 and 2 give -1.5; a right operand of 0 gives
    // NaN.
    if constexpr (O == MOD) return std::fmod(l, r);
    if constexpr (O == GT) return l > r;
    if constexpr (O == GE) return l >= r;
    if constexpr (O == LT) return l < r;
    if constexpr (O == LE) return l <= r;
    if constexpr (O == EQ) return l == r;
    if constexpr (O == NE) return l != r;
    // Reached for the operators without a float form, whose float handlers are still compiled by
    // make_all.
    return 0;
}

// ---- integer form -----------------------------------------------------------------

template <Op O>
void int_bang(Binop *x)
{
    // binop_new gives the object a single outlet, so the head of the outlet list is the one to
    // send to.
    send_int(x->ob.outlets, compute_int<O>(x->left.i, x->right.i));
}

template <Op O>
void int_int(Binop *x, atom_long n)
{
    // Kept so that a later bang repeats the calculation with this operand.
    x->left.i = n;
    send_int(x->ob.outlets, compute_int<O>(n, x->right.i));
}

template <Op O>
void int_float(Binop *x, double f)
{
    // The fraction goes before the calculation and not after it, so the integer form works on
    // integers throughout.
    int_int<O>(x, truncate_long(f));
}

// Stores without sending; the next bang uses the new value.
void int_set(Binop *x, atom_long n)
{
    x->left.i = n;
}

void int_in1(Binop *x, atom_long n)
{
    x->right.i = n;
}

// The divisor of "/" and "%" is never 0.
void int_in1_nonzero(Binop *x, atom_long n)
{
    x->right.i = n ? n : 1;
}

// ---- float form -------------------------------------------------------------------

template <Op O>
void float_send(Binop *x)
{
    double v = compute_float<O>(x->left.f, x->right.f);
    // A comparison arrives here as 1.0 or 0.0 and leaves as the integer 1 or 0.
    if constexpr (kOps[O].float_result)
        send_float(x->ob.outlets, v);
    else
        send_int(x->ob.outlets, static_cast<atom_long>(v));
}

template <Op O>
void float_bang(Binop *x)
{
    float_send<O>(x);
}

template <Op O>
void float_float(Binop *x, double f)
{
    x->left.f = f;
    float_send<O>(x);
}

template <Op O>
void float_int(Binop *x, atom_long n)
{
    // A double holds integers exactly only up to 2 to the 53rd, so a larger n may be rounded.
    float_float<O>(x, static_cast<double>(n));
}

void float_set(Binop *x, double f)
{
    x->left.f = f;
}

void float_ft1(Binop *x, double f)
{
    x->right.f = f;
}

void float_ft1_reciprocal(Binop *x, double f)
{
    // The division is done once here, and each later result costs only a multiplication. Whatever
    // writes the right operand of the float "/" must store it this way.
    x->right.f = 1.0 / f;
}

// ---- editor hooks -----------------------------------------------------------------

// The text of the box that holds the object: an object box's typed text, else the
// text atoms of the box base. Empty when there is none.
std::string box_text(object *box)
{
    std::string text;
    if (char *t = jnewobj_gettext(box)) {
        // The text is copied before the buffer is released, which is this function's job.
        text = t;
        sysmem_freeptr(t);
    }
    if (!text.empty()) return text;
    atombuf *ab = jbox_atombuf(reinterpret_cast<jbox *>(box));
    if (!ab || ab->count <= 0) return text;
    ruv_handle h = sysmem_newhandle(0);
    if (!h) return text;
    long size = 0;
    // The handle starts with 0 bytes and grows during the call, so *h may be read only afterwards.
    // The length comes from size.
    if (atombuf_totext(ab, h, &size) == 0 && size > 0) text.assign(*h, static_cast<size_t>(size));
    sysmem_freehandle(h);
    return text;
}

// The operator name as typed in the box: the first word of the box's text. The buffer
// must hold 256 bytes. 0, or -1 (nothing written) without a box or text.
long binop_opname(Binop *x, char *buffer)
{
    if (!buffer) return -1;
    object *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) != RUV_ERR_NONE || !box || object_isnogood(box)) return -1;
    std::string text = box_text(box);
    if (text.empty()) return -1;
    size_t n = std::min<size_t>(text.find(' '), 255);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return 0;
}

void binop_assist(Binop *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET) {
        if (index == 0)
            std::snprintf(text, ASSIST_BUFSIZE, "Set Left Operand, Trigger the Calculation");
        else if (index == 1)
            std::snprintf(text, ASSIST_BUFSIZE, "Set Right Operand");
        else
            text[0] = 0;
    } else if (kind == ASSIST_OUTLET) {
        char name[256];
        if (binop_opname(x, name) == 0)
            std::snprintf(text, ASSIST_BUFSIZE, "Result = Left %s Right", name);
        else
            std::snprintf(text, ASSIST_BUFSIZE, "Result");
    }
}

// ---- construction -----------------------------------------------------------------

void *binop_new(Op op, long argc, atom *argv)
{
    atom arg;
    if (argc > 0 && argv)
        arg = argv[0];
    else
        atom_setlong(&arg, 0);
    const OpInfo &info = kOps[op];
    if (arg.type == atomtype_float) {
        if (!s_float_class[op]) {
            // No object is made in this case. The error is tied to the box held by the symbol "#B"
            // if that is valid, else to no object.
            void *box = gensym("#B")->thing;
            object_error(box && !object_isnogood(box) ? static_cast<object *>(box) : nullptr, "int only");
            return nullptr;
        }
        auto *x = static_cast<Binop *>(object_alloc(s_float_class[op]));
        if (!x) return nullptr;
        x->left.f = 0.0;
        x->right.f = op == DIV ? 1.0 / arg.value.v_float : arg.value.v_float;
        // An inlet made by floatin delivers its values as the message "ft1", and one made by intin
        // as "in1"; the classes bind their right operand handlers to those names.
        floatin(x, 1);
        outlet_new(x, info.float_result ? "float" : "int");
        return x;
    }
    auto *x = static_cast<Binop *>(object_alloc(s_int_class[op]));
    if (!x) return nullptr;
    x->left.i = 0;
    // A symbol argument counts as 0. For "/" and "%" the next line turns that into 1, so a bare
    // "/" divides by 1.
    x->right.i = arg.type == atomtype_long ? arg.value.v_long : 0;
    if ((op == DIV || op == MOD) && x->right.i == 0) x->right.i = 1;
    intin(x, 1);
    outlet_new(x, "int");
    return x;
}

// A constructor is not told which operator was typed, so each operator has an instantiation that
// carries it. The integer and float classes of an operator share this one.
template <Op O>
void *op_new(symbol *, long argc, atom *argv)
{
    return binop_new(O, argc, argv);
}

void add_hooks(ruvclass *c)
{
    class_addmethod(c, as_method(binop_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(binop_opname), "opname", atomtype_cant, 0);
}

void finish(ruvclass *c, const OpInfo &info)
{
    symbol *word = gensym(info.word);
    c->filename = word;
    class_register(gensym("box"), c);
    nametab_add(gensym(info.name), word, word, 0);
}

template <Op O>
ruvclass *make_int_class()
{
    ruvclass *c = class_new(kOps[O].name, as_method(op_new<O>), nullptr, static_cast<long>(sizeof(Binop)),
                            nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    class_addmethod(c, as_method(int_int<O>), "int", atomtype_long, 0);
    class_addmethod(c, as_method(int_bang<O>), "bang", 0);
    class_addmethod(c, as_method(int_set), "set", atomtype_long, 0);
    class_addmethod(c, as_method(int_float<O>), "float", atomtype_float, 0);
    class_addmethod(c, as_method(int_in1), "in1", atomtype_long, 0);
    add_hooks(c);
    // Keep this after the int_in1 binding: it registers "in1" again with the handler that turns 0
    // into 1.
    if (O == DIV || O == MOD) class_addmethod(c, as_method(int_in1_nonzero), "in1", atomtype_long, 0);
    return c;
}

template <Op O>
ruvclass *make_float_class()
{
    ruvclass *c = class_new(kOps[O].name, as_method(op_new<O>), nullptr, static_cast<long>(sizeof(Binop)),
                            nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    class_addmethod(c, as_method(float_int<O>), "int", atomtype_long, 0);
    class_addmethod(c, as_method(float_bang<O>), "bang", 0);
    class_addmethod(c, as_method(float_set), "set", atomtype_float, 0);
    class_addmethod(c, as_method(float_float<O>), "float", atomtype_float, 0);
    class_addmethod(c, as_method(O == DIV ? float_ft1_reciprocal : float_ft1), "ft1", atomtype_float, 0);
    add_hooks(c);
    return c;
}

// Fills both tables in enum order, integer classes first. The conditional picks null at run time
// but still compiles make_float_class for every operator, so the float templates must accept
// operators such as "&&" too.
template <int... I>
void make_all(std::integer_sequence<int, I...>)
{
    ((s_int_class[I] = make_int_class<static_cast<Op>(I)>()), ...);
    ((s_float_class[I] = kOps[I].has_float ? make_float_class<static_cast<Op>(I)>() : nullptr), ...);
}

}  // namespace

void obj2_init(void)
{
    static bool done = false;
    if (done) return;
    done = true;
    make_all(std::make_integer_sequence<int, OP_COUNT>{});
    // Registration starts only when all classes are built, and a class that could not be made is
    // skipped.
    for (int i = 0; i < OP_COUNT; ++i)
        if (s_int_class[i]) finish(s_int_class[i], kOps[i]);
    // "box" refuses the float forms by name, as it keeps the integer class of the same
    // name; each is reached only through its operator's constructor.
    for (Op op : kFloatOrder)
        if (s_float_class[op]) finish(s_float_class[op], kOps[op]);
}
