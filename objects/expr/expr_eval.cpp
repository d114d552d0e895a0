// The expression evaluator: the prefix nodes translated once into stack instructions,
// and the run of those instructions against the object's inputs, with wrapping
// integer arithmetic, the division rules and the run-time messages.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/expr/expr_language.h"
#include "objects/expr/expr_program.h"
#include "objects/internals_util.h"
#include "ruv/post.h"

namespace ruv::expr {

int64_t to_integer(double f)
{
    return ruv::internals::truncate_long(f);
}

// The text is cut to 255 characters plus the terminator, and it reaches object_error through "%s"
// so that a percent sign in it is not read as a format again.
void run_err(Expr *x, const char *fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    object_error(&x->ob, "%s", text);
}

namespace {

// ---- operators on values ------------------------------------------------------------

inline bool int_like(long kind)
{
    return kind == K_INT || kind == K_SYM;
}

// A symbol counts as an integer here: its value word is read through v.i, just as for K_INT.
inline double as_double(const ex_node &v)
{
    return v.kind == K_FLOAT ? v.v.f : static_cast<double>(v.v.i);
}

inline int64_t as_integer(const ex_node &v)
{
    return v.kind == K_FLOAT ? to_integer(v.v.f) : v.v.i;
}

// Signed overflow is undefined in C++, so callers compute on uint64_t and convert back here. The
// largest integer plus 1 comes out as the smallest one.
inline int64_t wrap(uint64_t v)
{
    return static_cast<int64_t>(v);
}

// OP is a template argument, so each operator compiles to its own branch alone. x is used just to
// post the zero-divisor message; the run goes on afterwards with the value returned here.
template <long OP>
inline int64_t int_op(int64_t l, int64_t r, Expr *x)
{
    const uint64_t ul = static_cast<uint64_t>(l), ur = static_cast<uint64_t>(r);
    if constexpr (OP == OP_ADD) return wrap(ul + ur);
    if constexpr (OP == OP_SUB) return wrap(ul - ur);
    if constexpr (OP == OP_MUL) return wrap(ul * ur);
    if constexpr (OP == OP_DIV) {
        // The left operand is the result of a division by zero, so 7 / 0 posts the message and
        // gives 7. The remainder below gives 0 instead.
        if (r == 0) {
            run_err(x, "divide by zero detected");
            return l;
        }
        if (r == -1) return wrap(0 - ul);  // the smallest integer stays itself
        return l / r;
    }
    if constexpr (OP == OP_MOD) {
        if (r == 0) {
            run_err(x, "divide by zero detected");
            return 0;
        }
        // The remainder by -1 is 0 for any left operand; dividing the smallest integer by -1 would
        // overflow and can trap on some processors.
        if (r == -1) return 0;
        return l % r;
    }
    if constexpr (OP == OP_EQ) return l == r;
    if constexpr (OP == OP_NE) return l != r;
    if constexpr (OP == OP_LT) return l < r;
    if constexpr (OP == OP_LE) return l <= r;
    if constexpr (OP == OP_GT) return l > r;
    if constexpr (OP == OP_GE) return l >= r;
    if constexpr (OP == OP_LAND) return l != 0 && r != 0;
    if constexpr (OP == OP_LOR) return l != 0 || r != 0;
    if constexpr (OP == OP_BAND) return l & r;
    if constexpr (OP == OP_BOR) return l | r;
    if constexpr (OP == OP_XOR) return l ^ r;
    // The mask keeps the count in 0 to 63, as a shift by 64 or more, or by a negative count, is
    // undefined. A count of 64 therefore shifts by 0, and -1 shifts by 63.
    if constexpr (OP == OP_SR) return l >> (r & 63);
    if constexpr (OP == OP_SL) return wrap(ul << (r & 63));
    return 0;
}

// Operators whose result is an integer whatever the operands.
constexpr bool integer_only(long op)
{
    return op == OP_MOD || op == OP_LAND || op == OP_LOR || op == OP_BAND || op == OP_BOR || op == OP_XOR ||
           op == OP_SR || op == OP_SL;
}

// The general path for operands that are not both K_INT: it checks the kinds, chooses integer or
// floating arithmetic and leaves the result in l. Being noinline, it stays out of the instruction
// bodies of ex_run. False means a message was posted and the run must stop.
template <long OP>
__attribute__((noinline)) bool binary_slow(ex_node &l, const ex_node &r, Expr *x)
{
    if (l.kind != K_INT && l.kind != K_FLOAT && l.kind != K_SYM) {
        object_error(&x->ob, "ex_eval(%d): bad left type %ld", static_cast<int>(OP & 0xffff), l.kind);
        return false;
    }
    if (r.kind != K_INT && r.kind != K_FLOAT && r.kind != K_SYM) {
        object_error(&x->ob, "ex_eval(%d): bad right type %ld", static_cast<int>(OP & 0xffff), r.kind);
        return false;
    }
    // Symbols take the integer path along with integers. For integer-only operators a float
    // operand goes through to_integer first; for the others a single float is enough to move the
    // work to doubles below.
    if (integer_only(OP) || (int_like(l.kind) && int_like(r.kind))) {
        l.v.i = int_op<OP>(as_integer(l), as_integer(r), x);
        l.kind = K_INT;
        return true;
    }
    const double a = as_double(l), b = as_double(r);
    double v = 0;
    if constexpr (OP == OP_ADD) v = a + b;
    if constexpr (OP == OP_SUB) v = a - b;
    if constexpr (OP == OP_MUL) v = a * b;
    if constexpr (OP == OP_DIV) {
        double d = b;
        // A zero divisor is replaced by 1, which gives the left operand back: 7 / 0.0 yields 7.0.
        // The message is posted just when the left operand is an integer or symbol.
        if (d == 0) {
            if (int_like(l.kind)) run_err(x, "divide by zero detected");
            d = 1;
        }
        v = a / d;
    }
    if constexpr (OP == OP_EQ) v = a == b;
    if constexpr (OP == OP_NE) v = a != b;
    if constexpr (OP == OP_LT) v = a < b;
    if constexpr (OP == OP_LE) v = a <= b;
    if constexpr (OP == OP_GT) v = a > b;
    if constexpr (OP == OP_GE) v = a >= b;
    // Comparisons land here too, so 1.5 < 2 gives the float 1.0 while 1 < 2 gives the integer 1.
    // known_result relies on this.
    l.v.f = v;
    l.kind = K_FLOAT;
    return true;
}

// With two K_INT operands the kind of l is already right and only its value changes; anything else
// goes to binary_slow.
template <long OP>
inline bool binary(ex_node &l, const ex_node &r, Expr *x)
{
    if (__builtin_expect(l.kind == K_INT && r.kind == K_INT, 1)) {
        l.v.i = int_op<OP>(l.v.i, r.v.i, x);
        return true;
    }
    return binary_slow<OP>(l, r, x);
}

// Shared body of the three unary instructions, working in place on v. Negation keeps a float a
// float; in the other cases the result is K_INT, and the default branch is the logical not.
bool unary_at(uint8_t op, ex_node &v, Expr *x)
{
    if (v.kind != K_INT && v.kind != K_FLOAT && v.kind != K_SYM) {
        object_error(&x->ob, "ex_eval(%d): bad left type %ld", static_cast<int>(op), v.kind);
        return false;
    }
    switch (op) {
        case I_NEG:
            if (v.kind == K_FLOAT) {
                v.v.f = -v.v.f;
            } else {
                // Negating through uint64_t keeps the smallest integer defined: it stays itself.
                v.v.i = wrap(0 - static_cast<uint64_t>(v.v.i));
                v.kind = K_INT;
            }
            return true;
        case I_NOT:
            v.v.i = ~as_integer(v);
            v.kind = K_INT;
            return true;
        default:
            v.v.i = v.kind == K_FLOAT ? v.v.f == 0 : v.v.i == 0;
            v.kind = K_INT;
            return true;
    }
}

// ---- translation ------------------------------------------------------------------

// What is known of a value when the expression is compiled.
enum Known : long { KNOWN_ANY = 0, KNOWN_INT = 1, KNOWN_FLOAT = 2 };

// A symbol constant is KNOWN_ANY, not KNOWN_INT, since the integer-only instructions never look at
// the kind and would leave K_SYM on their result.
long known_of(const ex_node &constant)
{
    return constant.kind == K_INT ? KNOWN_INT : constant.kind == K_FLOAT ? KNOWN_FLOAT : KNOWN_ANY;
}

// Collects the instructions while imitating the run-time stack: known holds the expected kind of
// each value that would be on it at that point, and deepest the greatest height reached.
struct Builder {
    Expr *x;
    std::vector<Instr> code;
    std::vector<long> known;  // one entry per value the stack will hold
    long deepest = 0;

    // Pops are applied before the push, so deepest records the height after the instruction. A
    // nonzero pushes adds exactly one entry. pops must not exceed the size of known, or the
    // unsigned subtraction wraps.
    void emit(uint8_t op, long aux = 0, ex_node imm = {}, long pushes = 1, long pops = 0,
              long kind = KNOWN_ANY)
    {
        Instr in{};
        in.op = op;
        in.aux = static_cast<uint16_t>(aux);
        in.imm = imm;
        code.push_back(in);
        known.resize(known.size() - static_cast<size_t>(pops));
        if (pushes) known.push_back(kind);
        if (static_cast<long>(known.size()) > deepest) deepest = static_cast<long>(known.size());
    }
    // Needs more than from_top entries on the stack; top(1) is the value just below the top.
    long top(size_t from_top = 0) const { return known[known.size() - 1 - from_top]; }
};

// What a binary operator gives for operands of the known kinds.
long known_result(long op, long left, long right)
{
    // The answers must match what int_op and binary_slow produce, because a wrong KNOWN_INT would
    // select instructions that skip the kind checks. Two integers give an integer even for
    // division, and an integer with a float gives a float, comparisons included.
    if (left == KNOWN_INT && right == KNOWN_INT) return KNOWN_INT;
    if (integer_only(op)) return KNOWN_INT;
    if (left != KNOWN_ANY && right != KNOWN_ANY) return KNOWN_FLOAT;
    return KNOWN_ANY;
}

// Gives the first of the operator's four consecutive instruction codes; translate adds 0 to 3 to
// choose the variant. An operator outside the list gives -1.
int binary_opcode(long op)
{
    switch (op) {
#define RUV_EXPR_CASE(name) \
    case OP_##name:         \
        return I_##name;
        RUV_EXPR_BINARY_OPS(RUV_EXPR_CASE)
#undef RUV_EXPR_CASE
        default:
            return -1;
    }
}

bool is_constant(const ex_node *p)
{
    return p->kind == K_INT || p->kind == K_FLOAT || p->kind == K_SYM;
}

// Emits the subtree at p; the node after it, or null with the message posted.
const ex_node *translate(Builder &b, const ex_node *p)
{
    Expr *x = b.x;
    switch (p->kind) {
        case K_INT:
        case K_FLOAT:
        case K_SYM:
            b.emit(I_PUSH, 0, *p, 1, 0, known_of(*p));
            return p + 1;
        case K_IIN:
        case K_FIN:
        case K_QSYMIN:
        case K_SIGIN:
            // Checked once here, before the number is narrowed into aux, so that the load
            // instructions can index x->inputs without a test on each run.
            if (p->v.i < 0 || p->v.i >= k_inputs) {
                object_error(&x->ob, "ex_eval: inlet number not set\n");
                return nullptr;
            }
            // The integer and float loads can promise a kind because ex_run tags the value itself,
            // whatever kind the input carries. I_SIGNAL translates without complaint and stops the
            // run with a message when it is reached.
            b.emit(p->kind == K_IIN      ? I_LOADI
                   : p->kind == K_FIN    ? I_LOADF
                   : p->kind == K_QSYMIN ? I_LOADQS
                                         : I_SIGNAL,
                   static_cast<long>(p->v.i), {}, 1, 0,
                   p->kind == K_IIN   ? KNOWN_INT
                   : p->kind == K_FIN ? KNOWN_FLOAT
                                      : KNOWN_ANY);
            return p + 1;
        case K_TABLE:
        case K_SIN: {
            // The index expression is emitted first, so its value is on top when the table
            // instruction replaces it with the element.
            const ex_node *next = translate(b, p + 1);
            if (!next) return nullptr;
            // A table named in the expression travels in the instruction; one named by an inlet is
            // looked up in x->inputs on each run.
            if (p->kind == K_TABLE)
                b.emit(I_TAB, 0, *p, 1, 1);
            else
                b.emit(I_TABIN, static_cast<long>(p->v.i), {}, 1, 1);
            return next;
        }
        case K_FUNC: {
            const long n = p->v.func->nargs;
            if (n > 10) {
                object_error(&x->ob, "eval_func: asking too many arguments");
                return nullptr;
            }
            const ex_node *next = p + 1;
            // Arguments are emitted in order, so the first lies deepest and becomes args[0] in
            // ex_run. Each translate call returns the node where the next argument starts.
            for (long i = 0; i < n; ++i) {
                if (next->kind == K_END) {
                    object_error(&x->ob, "ex_eval: not enough nodes %d\n", 1);
                    return nullptr;
                }
                next = translate(b, next);
                if (!next) return nullptr;
            }
            // The call pops n values and pushes one. Its kind stays unknown, as the function
            // receives the result node and may set the kind.
            b.emit(I_CALL, n, *p, 1, n);
            return next;
        }
        case K_OP: {
            const long op = p->v.i;
            if (is_unary(op)) {
                if ((p + 1)->kind == K_END) {
                    object_error(&x->ob, "ex_eval: not enough nodes 1\n");
                    return nullptr;
                }
                const ex_node *next = translate(b, p + 1);
                if (!next) return nullptr;
                // Read before emit, which pops this entry. Negation keeps a known kind; an unknown
                // one stays unknown, since a symbol turns into an integer but a float does not.
                const long operand = b.top();
                b.emit(op == OP_NEG   ? I_NEG
                       : op == OP_NOT ? I_NOT
                                      : I_LNOT,
                       0, {}, 1, 1,
                       op == OP_NEG && operand != KNOWN_ANY ? operand
                       : op == OP_NEG                       ? KNOWN_ANY
                                                            : KNOWN_INT);
                return next;
            }
            const int code = binary_opcode(op);
            if (code < 0) {
                object_error(&x->ob, "ex_print: bad op 0x%p", reinterpret_cast<void *>(op));
                return nullptr;
            }
            if ((p + 1)->kind == K_END) {
                object_error(&x->ob, "ex_eval: not enough nodes 2\n");
                return nullptr;
            }
            // In prefix order the left operand follows the operator directly, and the node
            // returned after it begins the right operand.
            const ex_node *right = translate(b, p + 1);
            if (!right) return nullptr;
            if (right->kind == K_END) {
                object_error(&x->ob, "ex_eval: not enough nodes 2\n");
                return nullptr;
            }
            // A constant right operand travels in the operator's instruction.
            if (is_constant(right)) {
                // The constant has not been emitted, so the top is the left operand. For an
                // integer inlet times 3 the code is I_LOADI and then the multiply at offset 3, two
                // instructions and a stack height of 1. Offset 1 is the same form with kind
                // checks.
                const long left = b.top(), constant = known_of(*right);
                const bool ints = left == KNOWN_INT && constant == KNOWN_INT;
                b.emit(static_cast<uint8_t>(code + (ints ? 3 : 1)), 0, *right, 1, 1,
                       known_result(op, left, constant));
                return right + 1;
            }
            const ex_node *next = translate(b, right);
            if (!next) return nullptr;
            // Both operands are on the stack now, the right one on top. Offset 2 is the variant
            // for two known integers, offset 0 the one that checks kinds.
            const long left = b.top(1), value = b.top();
            const bool ints = left == KNOWN_INT && value == KNOWN_INT;
            b.emit(static_cast<uint8_t>(code + (ints ? 2 : 0)), 0, {}, 1, 2, known_result(op, left, value));
            return next;
        }
        default:
            object_error(&x->ob, "ex_eval: unexpected type %d", static_cast<int>(p->kind));
            return nullptr;
    }
}

}  // namespace

// Returns one malloc block that the caller owns and releases with program_free, or null after a
// message. x->program is not set here.
Program *program_build(Expr *x, const ex_node *nodes)
{
    Builder b{x, {}, {}};
    b.code.reserve(32);
    // An empty list never reaches translate, so it gets its own message; otherwise translate has
    // already posted one.
    if (nodes->kind == K_END || !translate(b, nodes)) {
        if (nodes->kind == K_END) object_error(&x->ob, "ex_eval: not enough nodes 1\n");
        return nullptr;
    }
    // ex_run has no length check and stops on success just at this instruction.
    b.emit(I_END, 0, {}, 0, 0);
    // This bound is what lets ex_run use a fixed stack array without testing for overflow.
    if (b.deepest > k_max_depth) {
        object_error(&x->ob, "out of memory");
        return nullptr;
    }
    // The instructions lie directly behind the header in the same block, so a single free releases
    // both.
    const size_t size = sizeof(Program) + sizeof(Instr) * b.code.size();
    auto *p = static_cast<Program *>(std::malloc(size));
    if (!p) {
        object_error(&x->ob, "out of memory");
        return nullptr;
    }
    p->count = static_cast<long>(b.code.size());
    p->depth = b.deepest;
    // After a complete translation one entry remains, the kind of the whole expression.
    p->result = b.known.empty() ? KNOWN_ANY : b.known.front();
    std::memcpy(p->code, b.code.data(), sizeof(Instr) * b.code.size());
    return p;
}

void program_free(Program *p)
{
    std::free(p);
}

// The value on top of the stack stays in two registers, its value word and its kind;
// the stack memory holds the values below it, sp pointing past the last of them. Each
// instruction jumps to the next one's code itself (the jump of each is predicted on
// its own), through a table in the order of the instruction codes. The pair of
// registers is kept out of vector registers, which would cost a move at every step
// (GCC's vectoriser put them there; clang has no such setting for one function).
#if defined(__clang__)
#define RUV_EXPR_SCALAR_REGISTERS
#else
#define RUV_EXPR_SCALAR_REGISTERS __attribute__((optimize("no-tree-slp-vectorize")))
#endif
// Returns false if there is no program or an instruction fails; x->result is written here just at
// L_END, so a failed run does not store a new one. A zero divisor alone does not fail the run.
RUV_EXPR_SCALAR_REGISTERS bool ex_run(Expr *x)
{
    const Program *program = x->program;
    if (!program) return false;
// The four labels must keep this order, as translate reaches them by the offsets 0 to 3 from the
// operator's first code.
#define RUV_EXPR_LABELS(name) &&L_##name, &&L_##name##_K, &&L_##name##_II, &&L_##name##_KII,
    static const void *const labels[] = {&&L_END,
                                         &&L_PUSH,
                                         &&L_LOADI,
                                         &&L_LOADF,
                                         &&L_LOADQS,
                                         &&L_SIGNAL,
                                         &&L_TAB,
                                         &&L_TABIN,
                                         &&L_CALL,
                                         &&L_NEG,
                                         &&L_NOT,
                                         &&L_LNOT,
                                         RUV_EXPR_BINARY_OPS(RUV_EXPR_LABELS)};
#undef RUV_EXPR_LABELS
    // Catches a missing or extra label, but not two in the wrong order.
    static_assert(sizeof labels / sizeof labels[0] == I_COUNT);
    // With d values on the stack sp is stack + d, because the first push also saves the starting
    // placeholder in stack[0]. I_CALL writes the top to *sp, which at full depth is index
    // k_max_depth, hence the extra slot.
    ex_node stack[k_max_depth + 1];
    ex_node *sp = stack;
    int64_t tv = 0;
    long tk = K_END;
    const Instr *ip = program->code;
    auto top = [&] {
        ex_node n;
        n.v.i = tv;
        n.kind = tk;
        return n;
    };
    auto set_top = [&](const ex_node &n) {
        tv = n.v.i;
        tk = n.kind;
    };
    // The old top goes to memory before the registers take the new value. On the first push that
    // old top is the K_END placeholder.
    auto push = [&](int64_t value, long kind) {
        sp->v.i = tv;
        sp->kind = tk;
        ++sp;
        tv = value;
        tk = kind;
    };
// Advances ip before the jump, so the first dispatch below has to be written out without it.
#define RUV_EXPR_NEXT() goto *labels[(++ip)->op]
    goto *labels[ip->op];
L_END:
    x->result.v.i = tv;
    x->result.kind = tk;
    return true;
L_PUSH:
    push(ip->imm.v.i, ip->imm.kind);
    RUV_EXPR_NEXT();
L_LOADI:
    // The raw value word is copied through v.i for floats and symbols as well; the kind set beside
    // it tells later instructions how to read it.
    push(x->inputs[ip->aux].v.i, K_INT);
    RUV_EXPR_NEXT();
L_LOADF:
    push(x->inputs[ip->aux].v.i, K_FLOAT);
    RUV_EXPR_NEXT();
L_LOADQS:
    push(x->inputs[ip->aux].v.i, K_SYM);
    RUV_EXPR_NEXT();
L_SIGNAL:
    object_error(&x->ob, "ex_eval: unexpected type %d", static_cast<int>(K_SIGIN));
    return false;
L_TAB:
L_TABIN : {
    symbol *name = ip->op == I_TAB ? ip->imm.v.s : x->inputs[ip->aux].v.s;
    if (!name) {
        object_error(&x->ob, "no string for inlet %ld", static_cast<long>(ip->aux) + 1);
        return false;
    }
    const ex_node index = top();
    ex_node r;
    // A nonzero return ends the run, and r is used just when the call returns zero.
    if (ruv_ex_tab(x, name, &index, &r)) return false;
    set_top(r);
    RUV_EXPR_NEXT();
}
L_CALL : {
    // The arguments side by side in memory: those below the top, then it.
    const long n = ip->aux;
    *sp = top();
    // With two arguments args is sp - 1, and the result then takes the place of both. With none,
    // args is sp + 1: the old top just saved at *sp stays below the result as an ordinary stack
    // value.
    ex_node *args = sp - (n - 1);
    ex_node r{};
    // A function that leaves r untouched yields the integer 0.
    r.kind = K_INT;
    ip->imm.v.func->fn(n, args, &r, x);
    sp = args;
    set_top(r);
    RUV_EXPR_NEXT();
}
L_NEG:
L_NOT:
L_LNOT : {
    // unary_at needs an addressable node, so the register pair is copied out and back.
    ex_node v = top();
    if (!unary_at(ip->op, v, x)) return false;
    set_top(v);
    RUV_EXPR_NEXT();
}
// Four bodies per operator. The plain one takes the left operand from memory and the right from
// the registers, and _K takes the right from the instruction; both check kinds. _II and _KII
// compute on the value words alone and leave tk as it is, which is correct just because translate
// chose them when both operands were known integers, so tk is already K_INT. The two forms without
// a constant lower sp by one, while the constant forms leave it, since nothing was pushed for the
// right operand.
#define RUV_EXPR_RUN(name)                                               \
    L_##name:                                                            \
    {                                                                    \
        --sp;                                                            \
        const ex_node r = top();                                         \
        if (!binary<OP_##name>(*sp, r, x)) return false;                 \
        set_top(*sp);                                                    \
        RUV_EXPR_NEXT();                                                 \
    }                                                                    \
    L_##name##_K:                                                        \
    {                                                                    \
        if (__builtin_expect(tk == K_INT && ip->imm.kind == K_INT, 1)) { \
            tv = int_op<OP_##name>(tv, ip->imm.v.i, x);                  \
        } else {                                                         \
            ex_node v = top();                                           \
            if (!binary_slow<OP_##name>(v, ip->imm, x)) return false;    \
            set_top(v);                                                  \
        }                                                                \
        RUV_EXPR_NEXT();                                                 \
    }                                                                    \
    L_##name##_II:                                                       \
    {                                                                    \
        --sp;                                                            \
        tv = int_op<OP_##name>(sp->v.i, tv, x);                          \
        RUV_EXPR_NEXT();                                                 \
    }                                                                    \
    L_##name##_KII:                                                      \
    {                                                                    \
        tv = int_op<OP_##name>(tv, ip->imm.v.i, x);                      \
        RUV_EXPR_NEXT();                                                 \
    }
    // Expands the bodies from the same operator list as the label table, so an operator added to
    // the list gets both.
    RUV_EXPR_BINARY_OPS(RUV_EXPR_RUN)
#undef RUV_EXPR_RUN
#undef RUV_EXPR_NEXT
}

}  // namespace ruv::expr
