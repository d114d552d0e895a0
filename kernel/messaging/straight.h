// The straight call of an outlet's only connection: the two checks a send of a bang,
// an int or a float makes first, and the call of the cached method when they pass.
// The sending entries make it, and a built-in box whose method ends in a send makes it
// inline, so that a hop down a chain of such boxes is one call; whatever the checks
// do not let through goes to the entry, which sends it as always.
#pragma once

#include <atomic>
#include <cstdint>

#include "ruv/outlet.h"

namespace ruv_messaging {

// Which sending entry an outlet's cached methods serve.
enum : char { KIND_OTHER = 0, KIND_BANG = 1, KIND_INT = 2, KIND_FLOAT = 3, KIND_LIST = 4 };

// What every send reads, on one cache line. expect[kind] is the image of the flags
// word (magic, flags, kind, fastkey) of an outlet whose sends of that kind may skip
// every check that is not in use; ~0 while a check is in use everywhere.
struct alignas(64) Hot {
    std::atomic<uint64_t> expect[5];
    std::atomic<int32_t> overflow;  // threads unwinding from an overflow + disabled patchers
    std::atomic<uint32_t> epoch;    // changes when a class starts using proxies
    std::atomic<bool> trace;
    // Changes with every change of connections, records' targets, outlets' flags and
    // the values above: what was worked out from them before is out of date. Never 0,
    // the stamp of an outlet that kept nothing.
    std::atomic<uint64_t> topology;
};

extern Hot g_hot __attribute__((visibility("hidden")));

// What a straight call compares the stack with: the thread's stack limit while a
// counted send runs on it, the highest address while none does. A straight call
// nested in a counted send needs no count of its own (the outermost one frees what
// was removed and ends an overflow's unwinding); the outermost one fails the
// comparison and goes to the entry, which counts it.
extern __thread uintptr_t t_straight_limit __attribute__((tls_model("initial-exec"), visibility("hidden")));

inline uintptr_t stack_pointer()
{
#if defined(__x86_64__)
    uintptr_t sp;
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    return sp;
#elif defined(__aarch64__)
    uintptr_t sp;
    asm volatile("mov %0, sp" : "=r"(sp));
    return sp;
#else
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
}

// The flags word, read as one over fields of other types (the magic and the flags).
typedef uint64_t __attribute__((may_alias)) word_alias;

// Whether a send of that kind through x may call its only connection straight. Each
// comparison reads its memory operand itself (the flags word as one, as every read of
// it does), so that the checks cost no load of their own.
inline bool straight_checks(const outlet *x, unsigned kind)
{
    const uint64_t expect = g_hot.expect[kind].load(std::memory_order_relaxed);
    // The thread checker sees the reads as the atomic loads they are.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    bool same;
    asm("cmpq %[word], %[expect]"
        : "=@ccz"(same)
        : [word] "m"(*reinterpret_cast<const word_alias *>(&x->magic)), [expect] "r"(expect));
    if (!same) return false;
    bool room;
    asm("cmpq %[limit], %%rsp" : "=@cca"(room) : [limit] "m"(t_straight_limit));
    return room;
#else
    if (__atomic_load_n(reinterpret_cast<const word_alias *>(&x->magic), __ATOMIC_RELAXED) != expect)
        return false;
    return stack_pointer() > t_straight_limit;
#endif
}

// The single-connection cache: its method (null while there is none) and its
// receiver. The two are written apart, the method cleared before the count of changes
// moves and set again after the receiver, so a send reads the count, then the method,
// then the receiver, and calls only when the count is still what it read: a method
// and a receiver read that way were cached together, never one of an old connection
// with the other of a new one (or with none).
inline uint64_t straight_stamp()
{
    return g_hot.topology.load(std::memory_order_acquire);
}

inline method straight_method(const outlet *x)
{
    return __atomic_load_n(&x->fast_fn, __ATOMIC_ACQUIRE);
}

// Acquired, so that the count is read again after it.
inline void *straight_receiver(const outlet *x)
{
    return __atomic_load_n(&x->fast_receiver, __ATOMIC_ACQUIRE);
}

// The same for the call that follows: read straight into the register of the call's
// first argument, where the receiver goes, while the outlet stays where it was for
// the entry a failed comparison goes to.
inline void *straight_receiver_for_call(const outlet *x)
{
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    void *receiver;
    asm volatile("movq %[cached], %[receiver]" : [receiver] "=D"(receiver) : [cached] "m"(x->fast_receiver));
    return receiver;
#else
    return straight_receiver(x);
#endif
}

inline bool straight_unchanged(uint64_t stamp)
{
    // As the checks do, the comparison reads the count itself; kept after the read of
    // the receiver, which x86 does not reorder with it.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    bool same;
    asm volatile("cmpq %[now], %[stamp]" : "=@ccz"(same) : [now] "m"(g_hot.topology), [stamp] "r"(stamp));
    return __builtin_expect(same, 1);
#else
    return __builtin_expect(g_hot.topology.load(std::memory_order_relaxed) == stamp, 1);
#endif
}

// Keeps the call before it from becoming a jump: every hop stands on the stack as a
// call does, so that a loop of boxes still reaches the stack's limit and stops there.
inline void stay_on_stack()
{
    asm volatile("");
}

// Calls x's only connection, as Fn, when the checks let a send of that kind do so;
// false, with nothing done, when they do not.
template <class Fn, class... Args>
__attribute__((always_inline)) inline bool call_straight(outlet *x, unsigned kind, Args... args)
{
    const uint64_t stamp = straight_stamp();
    method fn = x ? straight_method(x) : nullptr;
    if (__builtin_expect(fn == nullptr || !straight_checks(x, kind), 0)) return false;
    void *receiver = straight_receiver_for_call(x);
    if (!straight_unchanged(stamp)) return false;
    reinterpret_cast<Fn>(fn)(receiver, args...);
    return true;
}

// outlet_int and outlet_float for a sender that does not use their answer, made inline.
inline void send_int(outlet *x, atom_long n)
{
    if (!call_straight<void (*)(void *, atom_long)>(x, KIND_INT, n)) outlet_int(x, n);
    stay_on_stack();
}

inline void send_float(outlet *x, double v)
{
    if (!call_straight<void (*)(void *, double)>(x, KIND_FLOAT, v)) outlet_float(x, v);
    stay_on_stack();
}

}  // namespace ruv_messaging
