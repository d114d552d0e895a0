// The compact form an expression is evaluated from: the prefix nodes turned once into
// a flat run of stack instructions, with a constant right operand folded into its
// operator, so that an evaluation is one pass that allocates nothing.
#pragma once

#include <cstdint>

#include "objects/expr/expr_language.h"

namespace ruv::expr {

// The binary operators, in the order of their instruction codes.
#define RUV_EXPR_BINARY_OPS(X) \
    X(LOR)                     \
    X(LAND)                    \
    X(BOR)                     \
    X(XOR)                     \
    X(BAND)                    \
    X(NE)                      \
    X(EQ)                      \
    X(GE)                      \
    X(GT)                      \
    X(LE)                      \
    X(LT)                      \
    X(SR)                      \
    X(SL)                      \
    X(SUB)                     \
    X(ADD)                     \
    X(MOD)                     \
    X(DIV)                     \
    X(MUL)

enum Opcode : uint8_t {
    I_END,
    I_PUSH,    // the constant imm
    I_LOADI,   // input aux as an integer
    I_LOADF,   // input aux as a float
    I_LOADQS,  // input aux as a symbol
    I_SIGNAL,  // a signal input: never evaluated here
    I_TAB,     // element of the table imm.s at the index on the stack
    I_TABIN,   // the same for the table named by input aux
    I_CALL,    // the function imm.func with aux arguments from the stack
    I_NEG,
    I_NOT,
    I_LNOT,
// Each binary operator has four forms: both operands on the stack, or the right one
// a constant in the instruction; and each of those again for operands known to be
// integers when the expression is compiled, which then need no look at the kinds.
#define RUV_EXPR_OPCODE(name) I_##name, I_##name##_K, I_##name##_II, I_##name##_KII,
    RUV_EXPR_BINARY_OPS(RUV_EXPR_OPCODE)
#undef RUV_EXPR_OPCODE
        I_COUNT
};

struct Instr {
    uint8_t op;
    uint8_t pad;
    uint16_t aux;
    uint32_t pad2;
    ex_node imm;
};

// The deepest stack any expression can need: every value pushed comes from one node,
// and a text of 255 characters holds fewer nodes than this.
constexpr long k_max_depth = 256;

struct Program {
    long count;
    long depth;
    long result;  // the kind the result is known to have (1, 2), or 0 when only a run tells
    Instr code[1];
};

// The program of the prefix nodes, or null with the message posted.
Program *program_build(Expr *x, const ex_node *nodes);
void program_free(Program *p);

}  // namespace ruv::expr
