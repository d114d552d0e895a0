// Outside libraries that only some features use (text encodings, digests, compressed
// streams, image codecs, fonts, regular expressions, XML, YAML and the file index's
// database), opened on their first call instead of at start-up. Each function of such a
// library that libruv calls gets a small entry of the same name inside libruv; its first
// call opens the library, finds the real function, keeps its address and jumps to it, so
// later calls cost one indirect jump. Callers are unchanged: they call the function by
// its usual name.
//
//   RUV_LAZY_LIBRARY(crypto, RUV_SONAME_CRYPTO);
//   RUV_LAZY_FUNCTION(crypto, EVP_Digest);
//
// A library that cannot be opened, or lacks a function, ends the program with a line on
// standard error naming both: the dynamic loader did the same at start-up before.
#pragma once

namespace ruv::lazy {

struct Library {
    const char *soname;
    void *handle;
    int state;  // 0 not tried yet, 1 open, -1 failed
};

// One function of a library: the address once found (read by its entry), where to
// find it, and under which name.
struct Function {
    void *address;
    Library *library;
    const char *name;
};

// The library's handle, opening it on the first call; null when it cannot be opened.
void *open(Library &library);

// True when the library has been opened (by a call of one of its functions or by open).
bool is_open(const Library &library);

}  // namespace ruv::lazy

#define RUV_LAZY_STR2(x) #x
#define RUV_LAZY_STR(x) RUV_LAZY_STR2(x)
#define RUV_LAZY_CAT2(a, b) a##b
#define RUV_LAZY_CAT(a, b) RUV_LAZY_CAT2(a, b)

#define RUV_LAZY_LIBRARY(id, soname) static ::ruv::lazy::Library ruv_lazy_library_##id{soname, nullptr, 0}

// The entry is written in assembly so that it forwards any signature untouched: it
// reads the kept address and jumps; the first time, it hands its record to the common
// resolver (r11 is free at a call boundary in the x86-64 calling convention).
#define RUV_LAZY_FUNCTION(id, function)                                                               \
    extern "C" {                                                                                      \
    __attribute__((visibility("hidden"), used))::ruv::lazy::Function RUV_LAZY_CAT(ruv_lazy_fn_,        \
                                                                                  function){          \
        nullptr, &ruv_lazy_library_##id, RUV_LAZY_STR(function)};                                     \
    }                                                                                                 \
    asm(".text\n"                                                                                     \
        ".globl " RUV_LAZY_STR(function) "\n"                                                         \
        ".hidden " RUV_LAZY_STR(function) "\n"                                                        \
        ".type " RUV_LAZY_STR(function) ", @function\n" RUV_LAZY_STR(function) ":\n"                  \
        "    movq " RUV_LAZY_STR(RUV_LAZY_CAT(ruv_lazy_fn_, function)) "(%rip), %r11\n"               \
        "    testq %r11, %r11\n"                                                                      \
        "    jz 1f\n"                                                                                 \
        "    jmpq *%r11\n"                                                                            \
        "1:  leaq " RUV_LAZY_STR(RUV_LAZY_CAT(ruv_lazy_fn_, function)) "(%rip), %r11\n"               \
        "    jmp ruv_lazy_resolve_and_jump\n"                                                         \
        ".size " RUV_LAZY_STR(function) ", .-" RUV_LAZY_STR(function) "\n")
