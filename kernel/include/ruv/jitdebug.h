// Telling an attached debugger about machine code made at run time. The descriptor
// and the empty registration function follow the debuggers' published interface for
// run-time-compiled code: a code generator links its entries (each naming an object
// file in memory) and calls jitdebugcallback, and a debugger with a breakpoint on the
// registration function reads the descriptor there.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

// Actions of the descriptor.
enum { JIT_NOACTION = 0, JIT_REGISTER_FN = 1, JIT_UNREGISTER_FN = 2 };

struct jit_code_entry {
    struct jit_code_entry *next_entry;
    struct jit_code_entry *prev_entry;
    const char *symfile_addr;
    uint64_t symfile_size;
};

struct jit_descriptor {
    uint32_t version;
    uint32_t action_flag;
    struct jit_code_entry *relevant_entry;
    struct jit_code_entry *first_entry;
};

// The record the debugger reads (version 1, no action, no entries at start).
RUV_API extern struct jit_descriptor __jit_debug_descriptor;
// Does nothing; the debugger's breakpoint sits here.
RUV_API void __jit_debug_register_code(void);
// Copies the four fields into __jit_debug_descriptor and calls the registration
// function.
RUV_API void jitdebugcallback(struct jit_descriptor descriptor);

RUV_END_C
