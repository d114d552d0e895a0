// Turning C++ arguments into the pointer-sized words that the kernel's eight-word
// call forms (object_method, object_new, linklist_methodall ...) pass on. Doubles
// are refused at compile time: they go through typed calls.
#pragma once

#ifdef __cplusplus

#include <stdint.h>

#include <type_traits>

namespace ruv_words {
template <typename T>
inline void *to_word(T v)
{
    using U = std::decay_t<T>;
    static_assert(!std::is_floating_point_v<U>,
                  "the kernel's call forms take pointer-sized arguments; pass doubles through typed calls");
    if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return nullptr;
    } else if constexpr (std::is_pointer_v<U> && std::is_function_v<std::remove_pointer_t<U>>) {
        return reinterpret_cast<void *>(v);
    } else if constexpr (std::is_pointer_v<U>) {
        return const_cast<void *>(static_cast<const volatile void *>(v));
    } else {
        static_assert((std::is_integral_v<U> || std::is_enum_v<U>) && sizeof(U) <= sizeof(void *),
                      "the kernel's call forms take pointer-sized arguments");
        return reinterpret_cast<void *>(static_cast<intptr_t>(v));
    }
}
}  // namespace ruv_words

#endif
