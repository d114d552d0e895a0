// The functions an expression may call (arithmetic, the C library's mathematics,
// random numbers, table statistics and storing, the formatter's checksum) and the
// reading of table elements by name and index.
#include <cmath>
#include <cstdint>

#include "objects/expr/expr_language.h"
#include "ruv/dispatch.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/random.h"
#include "ruv/symbol.h"

namespace ruv::expr {

namespace {

// A symbol counts as an integer here: its pointer word is read through v.i, so two symbols compare
// by that word, and arithmetic functions given a symbol compute with it.
bool int_like(const ex_node &v)
{
    return v.kind == K_INT || v.kind == K_SYM;
}

int64_t as_integer(const ex_node &v)
{
    return v.kind == K_FLOAT ? to_integer(v.v.f) : v.v.i;
}

double as_double(const ex_node &v)
{
    return v.kind == K_FLOAT ? v.v.f : static_cast<double>(v.v.i);
}

void set_int(ex_node *r, int64_t v)
{
    r->v.i = v;
    r->kind = K_INT;
}

void set_float(ex_node *r, double v)
{
    r->v.f = v;
    r->kind = K_FLOAT;
}

// ---- numbers ------------------------------------------------------------------

// True when a is less than b: two integers as integers, otherwise as doubles.
bool less(const ex_node &a, const ex_node &b)
{
    if (int_like(a) && int_like(b)) return a.v.i < b.v.i;
    // A mixed pair is compared in double, so an integer beyond 2 to the 53rd may be rounded first.
    // A NaN on either side makes this false.
    return as_double(a) < as_double(b);
}

// The chosen node is copied whole and keeps its kind: min of 2 and 2.5 is the integer 2, min of 3
// and 2.5 the float 2.5. On a tie or with a NaN the second argument is returned, and ex_max does
// the same.
void ex_min(long, ex_node *argv, ex_node *r, Expr *)
{
    *r = less(argv[0], argv[1]) ? argv[0] : argv[1];
}

void ex_max(long, ex_node *argv, ex_node *r, Expr *)
{
    *r = less(argv[1], argv[0]) ? argv[0] : argv[1];
}

void ex_toint(long, ex_node *argv, ex_node *r, Expr *)
{
    set_int(r, as_integer(argv[0]));
}

void ex_tofloat(long, ex_node *argv, ex_node *r, Expr *)
{
    set_float(r, as_double(argv[0]));
}

void ex_pow(long, ex_node *argv, ex_node *r, Expr *)
{
    // The power is always taken in double. For two integers it is then cut back to an integer:
    // pow(3, 2) gives 9, pow(2, -1) gives 0 from 0.5, and pow(2, 64) is clamped to the largest
    // 64-bit integer.
    const double v = std::pow(as_double(argv[0]), as_double(argv[1]));
    if (int_like(argv[0]) && int_like(argv[1]))
        set_int(r, to_integer(v));
    else
        set_float(r, v);
}

// Wraps a double function as an ex_func, chosen at compile time. The result is a float even for an
// integer argument or a whole value, so floor(2.7) is 2.0; outside the domain, as in sqrt(-1), the
// NaN is passed on without a message.
template <double (*F)(double)>
void ex_math(long, ex_node *argv, ex_node *r, Expr *)
{
    set_float(r, F(as_double(argv[0])));
}

// This and the wrappers below give ex_math one plain double-to-double function each, since the std
// names are overload sets.
double c_sqrt(double v)
{
    return std::sqrt(v);
}
double c_exp(double v)
{
    return std::exp(v);
}
double c_log10(double v)
{
    return std::log10(v);
}
// The natural logarithm, reached as both "ln" and "log": log(100) is about 4.605, while log10(100)
// is 2.
double c_log(double v)
{
    return std::log(v);
}
double c_sin(double v)
{
    return std::sin(v);
}
double c_cos(double v)
{
    return std::cos(v);
}
double c_tan(double v)
{
    return std::tan(v);
}
double c_asin(double v)
{
    return std::asin(v);
}
double c_acos(double v)
{
    return std::acos(v);
}
double c_atan(double v)
{
    return std::atan(v);
}
double c_sinh(double v)
{
    return std::sinh(v);
}
double c_cosh(double v)
{
    return std::cosh(v);
}
double c_tanh(double v)
{
    return std::tanh(v);
}
// Halves go away from zero: 2.5 gives 3.0 and -2.5 gives -3.0.
double c_round(double v)
{
    return std::round(v);
}
double c_ceil(double v)
{
    return std::ceil(v);
}
double c_floor(double v)
{
    return std::floor(v);
}

void ex_atan2(long, ex_node *argv, ex_node *r, Expr *)
{
    set_float(r, std::atan2(as_double(argv[0]), as_double(argv[1])));
}

// n! wraps in 64 bits; from 66! on the product holds 2 to the 64th as a factor and
// wraps to 0, so the loop ends there whatever the argument.
void ex_fact(long, ex_node *argv, ex_node *r, Expr *)
{
    const int64_t n = as_integer(argv[0]);
    if (n < 0) {
        set_int(r, 0);
        return;
    }
    uint64_t product = 1;
    // The product is unsigned because signed overflow would be undefined. 20! is the last that
    // fits a signed result; 0 and 1 skip the loop and give 1.
    for (int64_t i = 2; i <= n && product != 0; ++i) product *= static_cast<uint64_t>(i);
    set_int(r, static_cast<int64_t>(product));
}

void ex_random(long, ex_node *argv, ex_node *r, Expr *)
{
    // Both limits are cut to signed 16 bits, so 40000 becomes -25536. This also keeps the product
    // below far from overflow.
    const int64_t lo = static_cast<int16_t>(as_integer(argv[0]));
    const int64_t hi = static_cast<int16_t>(as_integer(argv[1]));
    const int64_t draw = rerand() & 0x7fff;
    // Scales a draw of 0 to 32767 onto the span. For random(0, 10) the largest draw gives 327670
    // >> 15 = 9, so an upper limit above lo is never returned; equal limits give lo.
    set_int(r, lo + ((draw * (hi - lo)) >> 15));
}

// The integer is negated as unsigned, so the most negative value, which has no positive
// counterpart, comes back unchanged instead of overflowing.
void ex_abs(long, ex_node *argv, ex_node *r, Expr *)
{
    const ex_node &a = argv[0];
    if (a.kind == K_FLOAT)
        set_float(r, std::fabs(a.v.f));
    else
        set_int(r, a.v.i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a.v.i)) : a.v.i);
}

// Only the lowest bit of the truncated argument counts: 3.7 becomes 3 and gives 127, while 4 gives
// 0.
void ex_bitfill(long, ex_node *argv, ex_node *r, Expr *)
{
    set_int(r, (as_integer(argv[0]) & 1) ? 127 : 0);
}

// ---- tables -------------------------------------------------------------------

// The elements and their count of the named table; a name no table answers counts as
// a table of size 0.
struct Table {
    // Borrowed from the table and used only within one call; every function looks the table up
    // again by name.
    int64_t *elements = nullptr;
    long size = 0;
};

// False when no table answers to the name.
bool find_table(symbol *name, Table *t)
{
    void *handle = nullptr;
    long size = 0;
    if (!name || table_get(name, &handle, &size) != 0) return false;
    // The handle points to the pointer to the elements, hence the one extra dereference.
    t->elements = handle ? *static_cast<int64_t **>(handle) : nullptr;
    // A nonzero size therefore implies a non-null elements pointer, which is why callers test the
    // size alone. The function still returns true for an empty table, so ruv_ex_tab can tell it
    // from a missing one.
    t->size = t->elements && size > 0 ? size : 0;
    return true;
}

// Drops the found flag, so statistics on an unknown name give 0 without a message.
Table table_of(symbol *name)
{
    Table t;
    find_table(name, &t);
    return t;
}

// The table named by the first argument, or null after the message.
symbol *table_name(const ex_node &a, const char *who, Expr *x)
{
    if (a.kind != K_SYM || !a.v.s) {
        run_err(x, "%s: need a table name", who);
        return nullptr;
    }
    return a.v.s;
}

// Needs 0 <= from and to <= t.size, as range_of provides; from at or past to gives 0. The unsigned
// sum wraps on overflow.
int64_t total(const Table &t, long from, long to)
{
    uint64_t sum = 0;
    for (long i = from; i < to; ++i) sum += static_cast<uint64_t>(t.elements[i]);
    return static_cast<int64_t>(sum);
}

// The range of "Sum" and "Avg": from lo (0 when negative) up to hi (the count when hi
// is -1 or beyond it).
void range_of(const Table &t, int64_t lo, int64_t hi, long *from, long *to)
{
    *from = lo < 0 ? 0 : (lo > t.size ? t.size : static_cast<long>(lo));
    *to = (hi == -1 || hi > t.size) ? t.size : static_cast<long>(hi < 0 ? 0 : hi);
}

void ex_size(long, ex_node *argv, ex_node *r, Expr *x)
{
    symbol *name = table_name(argv[0], "size", x);
    set_int(r, name ? table_of(name).size : 0);
}

void ex_sum(long, ex_node *argv, ex_node *r, Expr *x)
{
    symbol *name = table_name(argv[0], "sum", x);
    if (!name) return set_int(r, 0);
    const Table t = table_of(name);
    set_int(r, total(t, 0, t.size));
}

void ex_avg(long, ex_node *argv, ex_node *r, Expr *x)
{
    symbol *name = table_name(argv[0], "avg", x);
    if (!name) return set_int(r, 0);
    const Table t = table_of(name);
    // The size test prevents a division by zero. The integer quotient drops its fraction: elements
    // 1 and 2 average to 1.
    set_int(r, t.size ? total(t, 0, t.size) / t.size : 0);
}

// Floats are refused even when whole, because the callers read v.i directly afterwards.
bool bounds(const ex_node *argv, const char *who, Expr *x)
{
    if (argv[1].kind == K_INT && argv[2].kind == K_INT) return true;
    run_err(x, "%s: boundries have to be int values", who);
    return false;
}

// The upper bound is excluded: bounds 2 and 5 add elements 2, 3 and 4.
void ex_Sum(long, ex_node *argv, ex_node *r, Expr *x)
{
    symbol *name = table_name(argv[0], "Sum", x);
    if (!name || !bounds(argv, "Sum", x)) return set_int(r, 0);
    const Table t = table_of(name);
    long from = 0, to = 0;
    range_of(t, argv[1].v.i, argv[2].v.i, &from, &to);
    set_int(r, total(t, from, to));
}

void ex_Avg(long, ex_node *argv, ex_node *r, Expr *x)
{
    symbol *name = table_name(argv[0], "Avg", x);
    if (!name || !bounds(argv, "Avg", x)) return set_int(r, 0);
    const int64_t lo = argv[1].v.i, hi = argv[2].v.i;
    // The width in wider arithmetic: the bounds are any two 64-bit integers.
    const __int128 width = static_cast<__int128>(hi) - lo;
    // Returns before the division for equal or reversed bounds, so the divisor below is at least 1
    // and the quotient fits 64 bits.
    if (width <= 0) return set_int(r, 0);
    const Table t = table_of(name);
    long from = 0, to = 0;
    range_of(t, lo, hi, &from, &to);
    set_int(r, static_cast<int64_t>(static_cast<__int128>(total(t, from, to)) / width));
}

void ex_store(long, ex_node *argv, ex_node *r, Expr *x)
{
    symbol *name = table_name(argv[0], "store", x);
    if (!name) return set_int(r, 0);
    if (argv[1].kind != K_INT || argv[2].kind != K_INT) {
        run_err(x, "store: arguments have to be integer");
        return set_int(r, 0);
    }
    *r = argv[2];
    const Table t = table_of(name);
    // The result already holds the value to store, so an unknown or empty table still returns it,
    // silently.
    if (!t.size) return;
    const int64_t i = argv[1].v.i;
    // A negative index writes element 0 and a large one wraps: index 10 in a table of 8 writes
    // element 2.
    t.elements[i < 0 ? 0 : i % t.size] = argv[2].v.i;
    table_dirty(name);
}

// ---- the formatter's checksum ---------------------------------------------------

void ex_checksum(long, ex_node *argv, ex_node *r, Expr *x)
{
    // Set first so that the early return below leaves a valid result.
    set_int(r, 0);
    auto *formatter = static_cast<object *>(gensym("__sxformat__")->thing);
    if (!formatter || object_isnogood(formatter)) {
        object_error(&x->ob, "checksum: no current object");
        return;
    }
    // The method is called directly through a cast, so the argument list must match its real
    // signature. It answers through the byte pointer; without such a method the byte stays 0.
    method m = getfn(formatter, gensym("checksum"));
    unsigned char byte = 0;
    if (m)
        reinterpret_cast<void *(*)(object *, long, long, long, unsigned char *)>(m)(
            formatter, static_cast<long>(as_integer(argv[0])), static_cast<long>(as_integer(argv[1])),
            static_cast<long>(as_integer(argv[2])), &byte);
    set_int(r, byte);
}

}  // namespace

// The functions ignore argc and index argv directly, so each count here must cover the arguments
// its function reads. "sum" and "Sum" are separate entries: the whole table against a range.
const ex_funcdef g_ex_funcs[] = {
    {"min", ex_min, 2},           {"max", ex_max, 2},
    {"int", ex_toint, 1},         {"float", ex_tofloat, 1},
    {"pow", ex_pow, 2},           {"sqrt", ex_math<c_sqrt>, 1},
    {"exp", ex_math<c_exp>, 1},   {"log10", ex_math<c_log10>, 1},
    {"ln", ex_math<c_log>, 1},    {"log", ex_math<c_log>, 1},
    {"sin", ex_math<c_sin>, 1},   {"cos", ex_math<c_cos>, 1},
    {"tan", ex_math<c_tan>, 1},   {"asin", ex_math<c_asin>, 1},
    {"acos", ex_math<c_acos>, 1}, {"atan", ex_math<c_atan>, 1},
    {"atan2", ex_atan2, 2},       {"sinh", ex_math<c_sinh>, 1},
    {"cosh", ex_math<c_cosh>, 1}, {"tanh", ex_math<c_tanh>, 1},
    {"fact", ex_fact, 1},         {"random", ex_random, 2},
    {"abs", ex_abs, 1},           {"size", ex_size, 1},
    {"sum", ex_sum, 1},           {"Sum", ex_Sum, 3},
    {"avg", ex_avg, 1},           {"Avg", ex_Avg, 3},
    {"store", ex_store, 3},       {"checksum", ex_checksum, 3},
    {"bitfill", ex_bitfill, 1},   {"round", ex_math<c_round>, 1},
    {"ceil", ex_math<c_ceil>, 1}, {"floor", ex_math<c_floor>, 1},
    {nullptr, nullptr, 0},
};

long ruv_ex_tab(Expr *x, symbol *name, const ex_node *index, ex_node *result)
{
    // Copied before the result is written, so index and result may be the same node.
    const ex_node at = *index;
    result->kind = K_INT;
    Table t;
    if (!find_table(name, &t)) {
        result->v.i = 0;
        run_err(x, "no such table \"%s\"", name ? name->name : "");
        return 1;
    }
    if (!t.size) {
        result->v.i = 0;
        return 0;
    }
    if (at.kind == K_INT) {
        // Index -1 yields the table's own name as a symbol; any other negative integer reads
        // element 0.
        if (at.v.i == -1) {
            result->v.s = name;
            result->kind = K_SYM;
            return 0;
        }
        result->v.i = t.elements[at.v.i < 0 ? 0 : at.v.i % t.size];
        return 0;
    }
    if (at.kind == K_FLOAT) {
        int64_t i = to_integer(at.v.f);
        i = i < 0 ? 0 : i % t.size;
        // Interpolates towards the next element: at 2.25 between 10 and 20 the step is 10, and 2.5
        // truncated adds 2, giving 12. The last element has no neighbour and is returned as it is.
        // A NaN or infinite index makes the fraction NaN, which to_integer turns into 0.
        const double fraction = at.v.f - std::trunc(at.v.f);
        int64_t v = t.elements[i];
        if (i != t.size - 1) {
            const int64_t step =
                static_cast<int64_t>(static_cast<uint64_t>(t.elements[i + 1]) - static_cast<uint64_t>(v));
            v = static_cast<int64_t>(static_cast<uint64_t>(v) +
                                     static_cast<uint64_t>(to_integer(static_cast<float>(step) * fraction)));
        }
        result->v.i = v;
        return 0;
    }
    // Reached by an index that is neither integer nor float, such as a symbol. The name is
    // non-null here because the lookup succeeded.
    result->v.i = 0;
    run_err(x, "bad argument for table \"%s\"", name->name);
    return 1;
}

}  // namespace ruv::expr
