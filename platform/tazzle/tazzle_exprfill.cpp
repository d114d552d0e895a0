// The matrix's expression fill "exprfill": every cell of one plane (or of all) takes the
// value of an expression of its coordinates `cell[i]` and the matrix's sizes `dim[i]`,
// written as in C: numbers, + - * / %, comparisons, ! && ||, unary minus and brackets.
// Whole numbers stay whole (5 / 2 is 2) until a number with a point or a fraction meets
// them; a whole division or remainder by 0 gives 0. The expression is read once, then
// evaluated for each cell; one that cannot be read changes nothing.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tazzle/tazzle_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// Turns an expression into numbers in two stages: Reader builds a vector of Nodes by recursive
// descent, then eval walks that tree once for each cell. The tree holds indexes, not pointers, so
// it can grow while it is read. tzl_matrix_exprfill ties the stages together, asking the matrix
// for its info and data by message and writing results through store. Reading is finished before
// the first cell is written. Values are doubles with a flag for whole numbers, which decides how
// division and remainder behave.
struct Value {
    double v;
    bool whole;
};

enum class Op { Number, Cell, Dim, Neg, Not, Add, Sub, Mul, Div, Mod, Lt, Le, Gt, Ge, Eq, Ne, And, Or };

// Operands come before their operator, so the root of a good expression is the last node. "1 + 2 *
// 3" gives 0: 1, 1: 2, 2: 3, 3: Mul(1, 2), 4: Add(0, 3). An operand that an operator lacks stays
// -1, and eval must not follow it.
struct Node {
    Op op;
    double number;
    bool whole;
    int a, b;  // operands by place in the tree
};

// Reads the expression into a tree; `error` names the place where reading stopped.
class Reader {
public:
    explicit Reader(const char *text) : s_(text) {}
    // Works once per Reader, since the position and failure flag are not reset. The text is
    // borrowed and must outlive the call.
    bool read(std::vector<Node> &tree, int &root, std::string &error)
    {
        root = disjunction();
        skip();
        // Text left after a full expression is an error too: "2 3" stops at character 3.
        if (!failed_ && s_[at_]) fail();
        if (failed_) {
            error = "can't read the expression at character " + std::to_string(where_ + 1);
            return false;
        }
        tree.swap(tree_);
        return true;
    }

private:
    const char *s_;
    size_t at_ = 0, where_ = 0;
    bool failed_ = false;
    int depth_ = 0;
    std::vector<Node> tree_;

    void skip()
    {
        while (s_[at_] && isspace((unsigned char)s_[at_])) ++at_;
    }
    // Matches a plain prefix after white space and moves on only when it matches, so callers can
    // try one token after another.
    bool take(const char *token)
    {
        skip();
        const size_t n = strlen(token);
        if (strncmp(s_ + at_, token, n)) return false;
        at_ += n;
        return true;
    }
    // Keeps the first place of failure, since callers may fail again while unwinding. The 0 only
    // fills the place of a node index; read drops the tree once failed_ is set.
    int fail()
    {
        if (!failed_) where_ = at_;
        failed_ = true;
        return 0;
    }
    int node(Op op, int a = -1, int b = -1, double number = 0, bool whole = false)
    {
        tree_.push_back({op, number, whole, a, b});
        return (int)tree_.size() - 1;
    }
    // One level of precedence: operands come from the next tighter level, and each result becomes
    // the left operand of the next operator. Thus "10 - 3 - 2" is (10 - 3) - 2, or 5.
    template <typename Next>
    int binary(Next next, std::initializer_list<std::pair<const char *, Op>> ops)
    {
        int left = (this->*next)();
        for (bool more = true; more && !failed_;) {
            more = false;
            for (const auto &[token, op] : ops)
                if (take(token)) {
                    left = node(op, left, (this->*next)());
                    more = true;
                    break;
                }
        }
        return left;
    }
    int disjunction() { return binary(&Reader::conjunction, {{"||", Op::Or}}); }
    int conjunction() { return binary(&Reader::comparison, {{"&&", Op::And}}); }
    // The six comparisons share one level and give 1 or 0, so "1 < 2 < 3" compares 1 with 3.
    int comparison()
    {
        // Two-character tokens first, so that ">=" is not read as ">".
        return binary(
            &Reader::sum,
            {{">=", Op::Ge}, {"<=", Op::Le}, {"==", Op::Eq}, {"!=", Op::Ne}, {">", Op::Gt}, {"<", Op::Lt}});
    }
    int sum() { return binary(&Reader::product, {{"+", Op::Add}, {"-", Op::Sub}}); }
    int product() { return binary(&Reader::unary, {{"*", Op::Mul}, {"/", Op::Div}, {"%", Op::Mod}}); }
    // Signs bind tighter than any binary operator, and a unary plus adds no node. Brackets and
    // indexes come back through here as well, so depth_ counts them along with repeated signs.
    int unary()
    {
        // A bound on nesting keeps a hostile expression from exhausting the stack.
        if (++depth_ > 200) return fail();
        int n;
        if (take("-"))
            n = node(Op::Neg, unary());
        else if (take("!"))
            n = node(Op::Not, unary());
        else if (take("+"))
            n = unary();
        else
            n = primary();
        --depth_;
        return n;
    }
    // The index is a full expression, so "cell[cell[1] + 1]" can be read.
    int index(Op op)
    {
        if (!take("[")) return fail();
        const int i = disjunction();
        if (!take("]")) return fail();
        return node(op, i);
    }
    int primary()
    {
        skip();
        if (take("(")) {
            const int n = disjunction();
            return take(")") ? n : fail();
        }
        if (take("cell")) return index(Op::Cell);
        if (take("dim")) return index(Op::Dim);
        const char *start = s_ + at_;
        // strtod would also take signs, "inf" and "nan"; this test leaves it only text that starts
        // with a digit or a point.
        if (!isdigit((unsigned char)*start) && *start != '.') return fail();
        char *end = nullptr;
        const double v = strtod(start, &end);
        if (end == start) return fail();
        // An exponent makes a number fractional as a point does: "1e3" is not whole, "1000" is.
        const bool whole = !memchr(start, '.', size_t(end - start)) &&
                           !memchr(start, 'e', size_t(end - start)) &&
                           !memchr(start, 'E', size_t(end - start));
        at_ += size_t(end - start);
        return node(Op::Number, -1, -1, v, whole);
    }
};

// Both arrays are borrowed and hold at least dimcount entries. cell points at the counter of the
// fill loop, so one Context serves the whole walk.
struct Context {
    const long *cell;
    const long *dim;
    long dimcount;
};

Value eval(const std::vector<Node> &t, int n, const Context &c)
{
    const Node &k = t[(size_t)n];
    auto arg = [&](int i) { return eval(t, i, c); };
    auto truth = [](bool b) { return Value{b ? 1.0 : 0.0, true}; };
    switch (k.op) {
        case Op::Number:
            return {k.number, k.whole};
        case Op::Cell:
        case Op::Dim: {
            // A fractional index is cut, so cell[1.9] is cell[1], and an axis the matrix lacks
            // reads as 0. The result is whole: with dim[0] of 4, "cell[0] / dim[0]" is 0 in each
            // cell, while "1. * cell[0] / dim[0]" gives 0.25 at cell 1.
            const long i = (long)arg(k.a).v;
            const long *from = k.op == Op::Cell ? c.cell : c.dim;
            return {i >= 0 && i < c.dimcount ? (double)from[i] : 0.0, true};
        }
        case Op::Neg: {
            const Value v = arg(k.a);
            return {-v.v, v.whole};
        }
        case Op::Not:
            return truth(arg(k.a).v == 0);
        case Op::And:
            return truth(arg(k.a).v != 0 && arg(k.b).v != 0);
        case Op::Or:
            return truth(arg(k.a).v != 0 || arg(k.b).v != 0);
        default:
            break;
    }
    const Value a = arg(k.a), b = arg(k.b);
    const bool whole = a.whole && b.whole;
    switch (k.op) {
        case Op::Add:
            return {a.v + b.v, whole};
        case Op::Sub:
            return {a.v - b.v, whole};
        case Op::Mul:
            return {a.v * b.v, whole};
        case Op::Div:
            // Cut towards zero as in C: -7 / 2 is -3, and the remainder below is -1. With a
            // fractional operand a division by 0 gives infinity or NaN, which store writes as 0.
            if (whole) return {b.v == 0 ? 0.0 : std::trunc(a.v / b.v), true};
            return {a.v / b.v, false};
        case Op::Mod:
            if (whole) return {b.v == 0 ? 0.0 : std::fmod(a.v, b.v), true};
            return {std::fmod(a.v, b.v), false};
        case Op::Lt:
            return truth(a.v < b.v);
        case Op::Le:
            return truth(a.v <= b.v);
        case Op::Gt:
            return truth(a.v > b.v);
        case Op::Ge:
            return truth(a.v >= b.v);
        case Op::Eq:
            return truth(a.v == b.v);
        default:
            return truth(a.v != b.v);
    }
}

// A cell's plane takes v: char cells as levels (1 is 255), the others as they are.
void store(char *p, symbol *type, double v)
{
    static symbol *const char_ = gensym("char"), *const long_ = gensym("long"),
                         *const float32 = gensym("float32");
    // Converting a NaN or infinity to an integer is undefined, so it becomes 0 first. Char then
    // scales, limits and rounds (0.5 is 127.5, stored as 128); long limits and cuts (2.9 is stored
    // as 2).
    if (!std::isfinite(v)) v = 0;
    if (type == char_)
        *reinterpret_cast<unsigned char *>(p) =
            (unsigned char)std::lround(std::fmin(std::fmax(v * 255, 0), 255));
    else if (type == long_)
        *reinterpret_cast<int32_t *>(p) = (int32_t)std::fmin(std::fmax(v, -2147483648.0), 2147483647.0);
    else if (type == float32)
        *reinterpret_cast<float *>(p) = (float)v;
    else
        *reinterpret_cast<double *>(p) = v;
}

long cell_size(symbol *type)
{
    if (type == gensym("char")) return 1;
    if (type == gensym("long") || type == gensym("float32")) return 4;
    return 8;
}

void *exprfill_method(void *x, symbol *, long argc, atom *argv)
{
    // "exprfill [plane] expression"
    long plane = -1;
    // A number counts as the plane only when something follows it. The expression has to arrive as
    // one symbol.
    if (argc > 1 && atom_gettype(argv) != atomtype_sym) {
        plane = atom_getlong(argv);
        --argc, ++argv;
    }
    symbol *text = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : nullptr;
    if (!text) {
        object_error(nullptr, "tzl.matrix: exprfill needs an expression");
        return nullptr;
    }
    tzl_matrix_exprfill(x, plane, text->name);
    return nullptr;
}

}  // namespace

namespace tazzle_internal {

void add_exprfill(t_tzl_class *c)
{
    tzl_class_addmethod(c, as_method(exprfill_method), "exprfill", (long)TZL_METHOD_ATOMS);
}

}  // namespace tazzle_internal

extern "C" long tzl_matrix_exprfill(void *matrix, long plane, const char *expression)
{
    if (!matrix || !expression) return TZL_ERR_INVALID_PTR;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(matrix, gensym("getinfo"), &info);
    tzl_object_method(matrix, gensym("getdata"), &data);
    if (!data || info.dimcount < 1) return TZL_ERR_GENERIC;
    // A negative plane passes, as it stands for all planes.
    if (plane >= info.planecount) {
        object_error(nullptr, "tzl.matrix: exprfill: no plane %ld in a matrix of %ld", plane,
                     info.planecount);
        return TZL_ERR_GENERIC;
    }
    std::vector<Node> tree;
    int root = 0;
    std::string error;
    if (!Reader(expression).read(tree, root, error)) {
        object_error(nullptr, "tzl.matrix: exprfill: %s: %s", error.c_str(), expression);
        return TZL_ERR_GENERIC;
    }
    const long size = cell_size(info.type);
    const long first = plane < 0 ? 0 : plane, last = plane < 0 ? info.planecount - 1 : plane;
    long at[TZL_MATRIX_MAX_DIMCOUNT] = {};
    const Context c{at, info.dim, info.dimcount};
    // The walk below writes a cell before it tests any bound, so an axis without cells must end
    // the call here.
    for (long d = 0; d < info.dimcount; ++d)
        if (info.dim[d] < 1) return 0;
    // The coordinates count like an odometer, first axis fastest: with sizes 3 and 2 they run
    // (0,0), (1,0), (2,0), (0,1) and so on. When the last axis wraps, d reaches dimcount and the
    // fill is done.
    for (;;) {
        char *cell = data;
        for (long d = 0; d < info.dimcount; ++d) cell += at[d] * info.dimstride[d];
        // Evaluated once per cell; the planes of a cell lie side by side and share the value.
        const double v = eval(tree, root, c).v;
        for (long p = first; p <= last; ++p) store(cell + p * size, info.type, v);
        long d = 0;
        while (d < info.dimcount && ++at[d] >= info.dim[d]) at[d++] = 0;
        if (d == info.dimcount) return 0;
    }
}
