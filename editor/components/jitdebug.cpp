// The debugger's hook for code generated at run time: the descriptor it reads and the
// function it breaks on. The names and layout are fixed by the debuggers, so they are
// exported with C linkage exactly as they stand.
#include "ruv/jitdebug.h"

#include <cstddef>

static_assert(sizeof(jit_descriptor) == 24, "the debuggers read this layout");
static_assert(offsetof(jit_descriptor, action_flag) == 4);
static_assert(offsetof(jit_descriptor, relevant_entry) == 8);
static_assert(offsetof(jit_descriptor, first_entry) == 16);
static_assert(offsetof(jit_code_entry, symfile_size) == 24);

RUV_BEGIN_C

struct jit_descriptor __jit_debug_descriptor = {1, JIT_NOACTION, nullptr, nullptr};

// Kept out of line and with a side effect the optimiser may not drop, so that the
// breakpoint has a place to stop in every build.
__attribute__((noinline, used)) void __jit_debug_register_code(void)
{
    __asm__ __volatile__("" ::: "memory");
}

void jitdebugcallback(struct jit_descriptor descriptor)
{
    __jit_debug_descriptor.version = descriptor.version;
    __jit_debug_descriptor.action_flag = descriptor.action_flag;
    __jit_debug_descriptor.relevant_entry = descriptor.relevant_entry;
    __jit_debug_descriptor.first_entry = descriptor.first_entry;
    __jit_debug_register_code();
}

RUV_END_C
