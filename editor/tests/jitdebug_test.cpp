// The debugger's hook for generated code: the descriptor and the registration
// function are exported by their fixed names, the descriptor starts as the debuggers
// expect it, and the callback copies the record it is given before it calls the
// function the debugger breaks on.
#include "ruv/jitdebug.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(JitDebugHook, TheCallbackHandsTheRecordToTheDebuggersDescriptor)
{
    void *descriptor = dlsym(RTLD_DEFAULT, "__jit_debug_descriptor");
    void *function = dlsym(RTLD_DEFAULT, "__jit_debug_register_code");
    ASSERT_EQ(descriptor, &__jit_debug_descriptor) << "exported under its own name";
    ASSERT_NE(function, nullptr) << "kept out of line and exported";
    EXPECT_EQ(__jit_debug_descriptor.version, 1u);

    jit_code_entry entry{nullptr, nullptr, "ELF", 3};
    for (uint32_t action : {JIT_REGISTER_FN, JIT_UNREGISTER_FN}) {
        jit_descriptor given{7, action, &entry, action == JIT_REGISTER_FN ? &entry : nullptr};
        jitdebugcallback(given);
        EXPECT_EQ(__jit_debug_descriptor.version, 7u);
        EXPECT_EQ(__jit_debug_descriptor.action_flag, action);
        EXPECT_EQ(__jit_debug_descriptor.relevant_entry, &entry);
        EXPECT_EQ(__jit_debug_descriptor.first_entry, given.first_entry);
    }
    jitdebugcallback(jit_descriptor{1, JIT_NOACTION, nullptr, nullptr});
}
