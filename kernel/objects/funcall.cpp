// Native calls with converted atoms: funcall and ob_funcall pick one of a fixed set
// of function signatures (up to four arguments in any mix of double and
// pointer-sized words, five to eight pointer-sized words) and call the method
// through a pointer of exactly that type, so that doubles land in floating-point
// registers and words in integer registers as the callee expects.
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "kernel/objects/dispatch_internal.h"
#include "ruv/atom.h"
#include "ruv/core.h"
#include "ruv/dispatch.h"
#include "ruv/post.h"

namespace {

// Function pointers change type through the generic function type, which is how
// the compiler is told that the conversion is intended.
template <typename To, typename From>
inline To fn_cast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
}

using Word = void *;

// Bit i of Mask set: argument i is a double.
template <unsigned Mask, size_t I>
using Arg = std::conditional_t<((Mask >> I) & 1u) != 0, double, Word>;

template <unsigned Mask, size_t I>
inline Arg<Mask, I> arg(const atom *a)
{
    if constexpr (((Mask >> I) & 1u) != 0)
        return a[I].value.v_float;
    else
        return a[I].value.v_obj;
}

using ObCaller = void *(*)(method, void *, const atom *);
using FreeCaller = void *(*)(method, const atom *);

template <unsigned Mask, size_t... I>
void *call_with_object(method fn, void *x, const atom *a, std::index_sequence<I...>)
{
    using F = void *(*)(void *, Arg<Mask, I>...);
    return fn_cast<F>(fn)(x, arg<Mask, I>(a)...);
}

template <unsigned Mask, size_t... I>
void *call_without_object(method fn, const atom *a, std::index_sequence<I...>)
{
    using F = void *(*)(Arg<Mask, I>...);
    return fn_cast<F>(fn)(arg<Mask, I>(a)...);
}

template <size_t N, unsigned Mask>
void *ob_caller(method fn, void *x, const atom *a)
{
    return call_with_object<Mask>(fn, x, a, std::make_index_sequence<N>{});
}

template <size_t N, unsigned Mask>
void *free_caller(method fn, const atom *a)
{
    return call_without_object<Mask>(fn, a, std::make_index_sequence<N>{});
}

// Every mix of N arguments, indexed by the double mask.
template <size_t N, unsigned... M>
constexpr std::array<ObCaller, sizeof...(M)> ob_table(std::integer_sequence<unsigned, M...>)
{
    return {&ob_caller<N, M>...};
}
template <size_t N, unsigned... M>
constexpr std::array<FreeCaller, sizeof...(M)> free_table(std::integer_sequence<unsigned, M...>)
{
    return {&free_caller<N, M>...};
}

constexpr auto kOb1 = ob_table<1>(std::make_integer_sequence<unsigned, 2>{});
constexpr auto kOb2 = ob_table<2>(std::make_integer_sequence<unsigned, 4>{});
constexpr auto kOb3 = ob_table<3>(std::make_integer_sequence<unsigned, 8>{});
constexpr auto kOb4 = ob_table<4>(std::make_integer_sequence<unsigned, 16>{});
constexpr ObCaller kObWords[4] = {&ob_caller<5, 0>, &ob_caller<6, 0>, &ob_caller<7, 0>, &ob_caller<8, 0>};

constexpr auto kFree1 = free_table<1>(std::make_integer_sequence<unsigned, 2>{});
constexpr auto kFree2 = free_table<2>(std::make_integer_sequence<unsigned, 4>{});
constexpr auto kFree3 = free_table<3>(std::make_integer_sequence<unsigned, 8>{});
constexpr auto kFree4 = free_table<4>(std::make_integer_sequence<unsigned, 16>{});
constexpr FreeCaller kFreeWords[4] = {&free_caller<5, 0>, &free_caller<6, 0>, &free_caller<7, 0>,
                                      &free_caller<8, 0>};

constexpr const ObCaller *kObMixed[5] = {nullptr, kOb1.data(), kOb2.data(), kOb3.data(), kOb4.data()};
constexpr const FreeCaller *kFreeMixed[5] = {nullptr, kFree1.data(), kFree2.data(), kFree3.data(),
                                             kFree4.data()};

// The double mask of the atoms and whether a signature exists for them. The
// combination number (one hex digit per atom, first atom lowest, 1 word, 2 double)
// is what the refusal reports.
struct Shape {
    unsigned mask = 0;
    bool supported = false;
};

Shape shape_of(long count, const atom *atoms)
{
    Shape s;
    if (count < 0 || (count > 0 && !atoms)) return s;
    if (count > 8) return s;
    for (long i = 0; i < count; ++i)
        if (atoms[i].type == atomtype_float) s.mask |= 1u << i;
    s.supported = count <= 4 || s.mask == 0;
    return s;
}

void refuse(symbol *selector, long count, const atom *atoms)
{
    long long number = 0;
    if (count > 0 && atoms) {
        const long digits = count < 15 ? count : 15;
        for (long i = 0; i < digits; ++i)
            number |= static_cast<long long>(atoms[i].type == atomtype_float ? 2 : 1) << (4 * i);
    }
    error("%s: %lld: unknown argument combination", selector && selector->name ? selector->name : "(null)",
          number);
}

}  // namespace

// The call of typed dispatch, which knows the double mask from its conversion.
namespace ruv_dispatch_internal {

void *call_converted(method fn, void *x, bool with_object, symbol *selector, long count, atom *atoms,
                     unsigned mask)
{
    if (count > 8 || (count > 4 && mask != 0)) {
        refuse(selector, count, atoms);
        return nullptr;
    }
    if (with_object) {
        if (count == 0) return fn_cast<void *(*)(void *)>(fn)(x);
        if (count <= 4) return kObMixed[count][mask](fn, x, atoms);
        return kObWords[count - 5](fn, x, atoms);
    }
    if (count == 0) return fn_cast<void *(*)()>(fn)();
    if (count <= 4) return kFreeMixed[count][mask](fn, atoms);
    return kFreeWords[count - 5](fn, atoms);
}

}  // namespace ruv_dispatch_internal

extern "C" {

void *ob_funcall(method fn, void *x, symbol *selector, long count, atom *atoms)
{
    if (!fn) return nullptr;
    const Shape s = shape_of(count, atoms);
    if (!s.supported) {
        refuse(selector, count, atoms);
        return nullptr;
    }
    if (count == 0) return fn_cast<void *(*)(void *)>(fn)(x);
    if (count <= 4) return kObMixed[count][s.mask](fn, x, atoms);
    return kObWords[count - 5](fn, x, atoms);
}

void *funcall(method fn, symbol *selector, long count, atom *atoms)
{
    if (!fn) return nullptr;
    const Shape s = shape_of(count, atoms);
    if (!s.supported) {
        refuse(selector, count, atoms);
        return nullptr;
    }
    if (count == 0) return fn_cast<void *(*)()>(fn)();
    if (count <= 4) return kFreeMixed[count][s.mask](fn, atoms);
    return kFreeWords[count - 5](fn, atoms);
}

}  // extern "C"
