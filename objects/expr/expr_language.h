// The expression language shared by the expr and if boxes and by bundles: the node
// record, its kinds and operator codes, the expression object's fields, the function
// table, and the entry points of the compiler and the evaluator.
#pragma once

#include <cstdint>

#include "ruv/core.h"

namespace ruv::expr {

// Kinds of a node. Values that flow during evaluation are integers, floats or symbols.
enum Kind : long {
    K_END = 0,
    K_INT = 1,
    K_FLOAT = 2,
    K_OP = 3,
    K_NAME = 4,
    K_TABLE = 5,
    K_FUNC = 6,
    K_SYM = 7,
    K_QSYMIN = 8,  // a symbol input written in double quotes
    K_PAREN = 9,
    K_BRACKET = 16,
    K_IIN = 17,
    K_FIN = 18,
    K_SIN = 19,
    K_SIGIN = 20
};

// Operator codes: precedence in the upper 16 bits, the operator's number below.
enum OpCode : long {
    OP_SEMI = 0x10001,
    OP_COMMA = 0x20002,
    OP_LOR = 0x30003,
    OP_LAND = 0x40004,
    OP_BOR = 0x50005,
    OP_XOR = 0x60006,
    OP_BAND = 0x70007,
    OP_NE = 0x80008,
    OP_EQ = 0x80009,
    OP_GE = 0x9000a,
    OP_GT = 0x9000b,
    OP_LE = 0x9000c,
    OP_LT = 0x9000d,
    OP_SR = 0xa000e,
    OP_SL = 0xa000f,
    OP_SUB = 0xb0010,
    OP_ADD = 0xb0011,
    OP_MOD = 0xc0012,
    OP_DIV = 0xc0013,
    OP_MUL = 0xc0014,
    OP_NEG = 0xd0015,
    OP_NOT = 0xd0016,
    OP_LNOT = 0xd0017,
    OP_RB = 0xe0018,
    OP_LB = 0xe0019,
    OP_RP = 0xe001a,
    OP_LP = 0xe001b
};

inline long precedence(long op)
{
    return op >> 16;
}

inline bool is_unary(long op)
{
    return op == OP_NEG || op == OP_NOT || op == OP_LNOT;
}

struct ex_funcdef;

// Two 64-bit words: a value and a kind. Tokens, parsed nodes and evaluated values.
struct ex_node {
    union {
        int64_t i;
        double f;
        symbol *s;
        void *p;
        ex_node *closer;         // groups: the node of the closing ")" or "]"
        const ex_funcdef *func;  // functions
        const char *name;        // names before resolution
    } v;
    long kind;
};
static_assert(sizeof(ex_node) == 16);

struct Expr;

// A function of the language: called with its evaluated arguments, it always fills
// the result; its errors are posted and never stop the evaluation.
using ex_func = void (*)(long argc, ex_node *argv, ex_node *result, Expr *x);

struct ex_funcdef {
    const char *name;
    ex_func fn;
    long nargs;
};

// The table of functions, ended by an entry with a null name.
extern const ex_funcdef g_ex_funcs[];

// The compact form an expression is evaluated from (built once by the compiler).
struct Program;

constexpr int k_inputs = 9;

// The expression object. The evaluator uses only these fields; the box adds its
// behaviour around them.
struct Expr {
    object ob;
    outlet *out;
    ex_node *nodes;            // prefix order, ended by an end node
    ex_node inputs[k_inputs];  // value and declared kind (0, 17, 18, 19 or 20)
    ex_node result;
    Program *program;
};

// Compiles the text into the object's nodes and program: 0, or 1 with the messages
// posted and nothing kept.
long ex_new(Expr *x, const char *text);
// Frees what ex_new made.
void ex_free(Expr *x);
// Evaluates into x->result: true on success.
bool ex_run(Expr *x);

// Writes atoms as expression text (at most size - 1 characters).
void argstostr(long argc, const atom *argv, char *buffer, long size);

// Formats into 256 bytes and posts the text as an error of the object.
void run_err(Expr *x, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Reads element `index` of the named table into result: 0, or 1 on an error.
long ruv_ex_tab(Expr *x, symbol *name, const ex_node *index, ex_node *result);

// The registered class of expression objects.
ruvclass *expr_getclass();

// Float to integer as the kernel converts: truncated, NaN 0, out of range clamped.
int64_t to_integer(double f);

// Adds the method of input k (0-based) under prefix ("in", "ft", "sm") plus its number.
void add_input_method(ruvclass *c, const char *prefix, long k, method m, short type);

}  // namespace ruv::expr
