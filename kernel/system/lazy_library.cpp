// Opening the outside libraries that are loaded on first use, and the common step of
// their function entries: find the real function, keep its address, jump to it with
// the caller's arguments untouched.
#include "kernel/system/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ruv::lazy {

namespace {

std::mutex g_lock;

}  // namespace

[[noreturn]] void cannot_go_on(const char *soname, const char *function, const char *why)
{
    std::fprintf(stderr, "Ruv: %s%s%s cannot be loaded (%s): the program cannot go on\n",
                 function ? function : "", function ? " of " : "", soname, why ? why : "unknown reason");
    std::fflush(stderr);
    std::abort();
}

void *open(Library &library)
{
    if (__atomic_load_n(&library.state, __ATOMIC_ACQUIRE) == 1) return library.handle;
    std::lock_guard guard(g_lock);
    if (library.state == 0) {
        library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
        __atomic_store_n(&library.state, library.handle ? 1 : -1, __ATOMIC_RELEASE);
    }
    return library.handle;
}

bool is_open(const Library &library)
{
    return __atomic_load_n(&library.state, __ATOMIC_ACQUIRE) == 1;
}

}  // namespace ruv::lazy

// Called from the entries' common step with the entry's record; answers the address
// to jump to.
extern "C" __attribute__((visibility("hidden"), used)) void *ruv_lazy_resolve(ruv::lazy::Function *f)
{
    void *address = __atomic_load_n(&f->address, __ATOMIC_ACQUIRE);
    if (address) return address;
    void *handle = ruv::lazy::open(*f->library);
    if (!handle) ruv::lazy::cannot_go_on(f->library->soname, nullptr, dlerror());
    dlerror();
    address = dlsym(handle, f->name);
    if (!address) ruv::lazy::cannot_go_on(f->library->soname, f->name, dlerror());
    __atomic_store_n(&f->address, address, __ATOMIC_RELEASE);
    return address;
}

// Entered by a jump from a function entry, with r11 holding its record and every
// argument register as the caller left it: those are saved around the resolver and
// restored before the jump, so the real function sees the original call. The frame
// keeps the stack 16-byte aligned at the inner call.
asm(".text\n"
    ".globl ruv_lazy_resolve_and_jump\n"
    ".hidden ruv_lazy_resolve_and_jump\n"
    ".type ruv_lazy_resolve_and_jump, @function\n"
    "ruv_lazy_resolve_and_jump:\n"
    "    pushq %rbp\n"
    "    movq %rsp, %rbp\n"
    "    pushq %rdi\n"
    "    pushq %rsi\n"
    "    pushq %rdx\n"
    "    pushq %rcx\n"
    "    pushq %r8\n"
    "    pushq %r9\n"
    "    pushq %rax\n"
    "    pushq %r10\n"
    "    subq $128, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    movq %r11, %rdi\n"
    "    call ruv_lazy_resolve\n"
    "    movq %rax, %r11\n"
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    addq $128, %rsp\n"
    "    popq %r10\n"
    "    popq %rax\n"
    "    popq %r9\n"
    "    popq %r8\n"
    "    popq %rcx\n"
    "    popq %rdx\n"
    "    popq %rsi\n"
    "    popq %rdi\n"
    "    popq %rbp\n"
    "    jmpq *%r11\n"
    ".size ruv_lazy_resolve_and_jump, .-ruv_lazy_resolve_and_jump\n");
