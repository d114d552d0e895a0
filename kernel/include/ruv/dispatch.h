// Typed message dispatch and native-argument calls: typedmess with its lookup,
// argument conversion and native call, object_method and its typed forms, the
// direct method getters, per-object methods, super and this calls, the value
// protocol and the binding to the outside video library's objects.
#pragma once

#include <stdint.h>

#include "ruv/core.h"

RUV_BEGIN_C

// ---- typed messages --------------------------------------------------------

// Finds x's method for the selector and calls it with the atoms converted to the
// method's declared types. The method's result, or null when nothing was delivered.
RUV_API void *typedmess(void *x, symbol *selector, long argc, atom *argv);

// The entry that would receive the message, or null (failures are posted). A
// non-zero `exact` skips the registered-object and "anything" fallbacks.
RUV_API messlist *typedmess_lookup(void *x, symbol *selector, long exact);

// Converts the atoms for the entry and calls its function.
RUV_API void *typedmess_fun(void *x, messlist *entry, symbol *selector, long argc, atom *argv);

// Converts argv to the entry's declared types into out (room for 8 atoms).
// 0, -1 (bad atom), -2 (extra atoms; *count holds those used), -3 (missing atoms).
RUV_API long typedmess_checkandconverttypes(messlist *entry, long argc, atom *argv, int *count, atom *out);

// Native calls with converted atoms: every float atom becomes a double argument,
// every other atom a pointer-sized one. Up to four atoms in any mix, five to eight
// atoms only without floats; other mixes are refused with a console error and null.
RUV_API void *funcall(method fn, symbol *selector, long count, atom *atoms);
RUV_API void *ob_funcall(method fn, void *x, symbol *selector, long count, atom *atoms);

// ---- getters ---------------------------------------------------------------

// The do-nothing function the getters give when there is no method; answers 0.
RUV_API void *nullfn(void);

// The function for the selector: getfn posts "doesn't understand" and gives nullfn
// when there is none, egetfn gives nullfn silently, zgetfn gives null.
RUV_API method getfn(void *x, symbol *selector);
RUV_API method egetfn(void *x, symbol *selector);
RUV_API method zgetfn(void *x, symbol *selector);

// The entry of x's own method list for the selector, or null (scans the list).
RUV_API messlist *getml(void *x, symbol *selector);

// ---- native-argument calls -------------------------------------------------

// Calls x's method for the selector with eight pointer-sized arguments. Attribute
// methods, decorators, legacy objects, object boxes and the video library's objects
// are served too. 0 when nothing answered.
RUV_API void *object_method_imp(void *x, symbol *selector, void *a1, void *a2, void *a3, void *a4, void *a5,
                                void *a6, void *a7, void *a8);

// Typed call with a result atom (methods of type 14 fill it). A null selector is
// taken from a leading symbol atom (else "list"). The result, or -1.
RUV_API long object_method_typed(void *x, symbol *selector, long argc, atom *argv, atom *result);
RUV_API long object_method_typedfun(void *x, messlist *entry, symbol *selector, long argc, atom *argv,
                                    atom *result);

// The function x runs for the selector, or method_false.
RUV_API method object_getmethod(void *x, symbol *selector);

// The function and the object a native call would reach directly (through a
// decorator when x has none itself). Attribute methods and the default value
// protocol are refused: nullfn.
RUV_API method object_method_direct_getmethod(void *x, symbol *selector);
RUV_API void *object_method_direct_getobject(void *x, symbol *selector);

// The entry of x for the selector: the built-in "nonmethod" entry for objects
// without methods, the built-in "free" entry for "free", null when missing.
RUV_API messlist *object_mess(void *x, symbol *selector);

// The method object for the selector: x's own "methods" table, then its class's.
RUV_API object *object_getmethod_object(void *x, symbol *selector);

// ---- per-object methods ----------------------------------------------------

// Gives x a method of its own; type codes (at most seven) follow and end with 0.
// 0, or -2 for a null object, function or name.
RUV_API ruv_err object_addmethod(void *x, method fn, const char *name, ...);
// Removes x's own method: deletemethod frees the method object, chuckmethod does
// not. 0, -1 (x has no such method) or -2 (null argument).
RUV_API ruv_err object_deletemethod(void *x, symbol *selector);
RUV_API ruv_err object_chuckmethod(void *x, symbol *selector);

// ---- super and this calls --------------------------------------------------

// Runs the method of the superclass of the class whose methods are running on x
// (x's class at first), or of that class itself, with eight pointer-sized
// arguments. The method's result, or null.
RUV_API void *object_super_method_imp(void *x, symbol *selector, void *a1, void *a2, void *a3, void *a4,
                                      void *a5, void *a6, void *a7, void *a8);
RUV_API void *object_this_method_imp(void *x, symbol *selector, void *a1, void *a2, void *a3, void *a4,
                                     void *a5, void *a6, void *a7, void *a8);

// ---- value protocol --------------------------------------------------------

// Ask and set an object's value as atoms. -2 when a count or array argument is null.
RUV_API ruv_err object_getvalueof(void *x, long *ac, atom **av);
RUV_API ruv_err object_setvalueof(void *x, long ac, atom *av);
RUV_API ruv_err object_getvalueof_ext(void *x, long *ac, atom **av, void *ext);
RUV_API ruv_err object_setvalueof_ext(void *x, long ac, atom *av, void *ext);
// The answer of objects without a value: one symbol "object (classname)". Allocates
// one atom with sysmem_newptr when the caller gave no array.
RUV_API ruv_err object_getvalueof_default(void *x, long *ac, atom **av);

// ---- the outside video library ---------------------------------------------

// Binds the twelve entry points of the object bound to "tazzle". True once all
// twelve were found; until then every call tries again.
RUV_API long obex_tzl_init(void);

// The bound entry points, in the order of their method names:
// "exp_tzl_object_method", "exp_tzl_object_getmethod", "exp_tzl_object_findregistered",
// "exp_ruv_tzl_obex_tzlob_get", "exp_ruv_tzl_method_is_attr",
// "exp_ruv_tzl_method_is_undocumented", "exp_ruv_tzl_method_is_groupreference",
// "exp_ruv_tzl_obex_attrlist_get", "exp_tzl_mop_ioproc_tosym", "exp_ruv_tzl_classex_get",
// "exp_ruv_defer_method", "exp_ruv_tzl_usurp_method".
enum {
    TZL_ENTRY_OBJECT_METHOD = 0,
    TZL_ENTRY_OBJECT_GETMETHOD,
    TZL_ENTRY_OBJECT_FINDREGISTERED,
    TZL_ENTRY_OBEX_TZLOB_GET,
    TZL_ENTRY_METHOD_IS_ATTR,
    TZL_ENTRY_METHOD_IS_UNDOCUMENTED,
    TZL_ENTRY_METHOD_IS_GROUPREFERENCE,
    TZL_ENTRY_OBEX_ATTRLIST_GET,
    TZL_ENTRY_MOP_IOPROC_TOSYM,
    TZL_ENTRY_CLASSEX_GET,
    TZL_ENTRY_DEFER_METHOD,
    TZL_ENTRY_USURP_METHOD,
    TZL_ENTRY_COUNT
};
// The entry point (binding first when needed), or null while the library is unbound.
RUV_API method obex_tzl_entry(long which);
// The method name the kernel looks up for entry `which`, or null out of range.
RUV_API const char *obex_tzl_entry_name(long which);

RUV_END_C

// ---- object_method, object_super_method, object_this_method ----------------
//
// The convenience forms take 0 to 8 extra pointer-sized arguments (pointers,
// integers, enums) and pad the rest with 0. The exported C functions of the same
// names read eight pointer-sized variadic arguments; they are there for callers
// that need a function address and are declared only for C.

#ifdef __cplusplus

#include <type_traits>

#include "ruv/words.h"

namespace ruv_dispatch_detail {
using ruv_words::to_word;

template <typename F, typename... A>
inline void *call8(F f, void *x, symbol *s, A... a)
{
    static_assert(sizeof...(A) <= 8, "at most eight arguments");
    void *w[8] = {to_word(a)...};
    return f(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}
}  // namespace ruv_dispatch_detail

template <typename... A>
inline void *object_method(void *x, symbol *s, A... a)
{
    return ruv_dispatch_detail::call8(object_method_imp, x, s, a...);
}
template <typename... A>
inline void *object_super_method(void *x, symbol *s, A... a)
{
    return ruv_dispatch_detail::call8(object_super_method_imp, x, s, a...);
}
template <typename... A>
inline void *object_this_method(void *x, symbol *s, A... a)
{
    return ruv_dispatch_detail::call8(object_this_method_imp, x, s, a...);
}

#else  // C

RUV_API void *object_method(void *x, symbol *s, ...);
RUV_API void *object_super_method(void *x, symbol *s, ...);
RUV_API void *object_this_method(void *x, symbol *s, ...);

#define RUV_DISPATCH_W(a) ((void *)(intptr_t)(a))
#define RUV_DISPATCH_PAD(f, x, s, a1, a2, a3, a4, a5, a6, a7, a8, ...)                          \
    f((x), (s), RUV_DISPATCH_W(a1), RUV_DISPATCH_W(a2), RUV_DISPATCH_W(a3), RUV_DISPATCH_W(a4), \
      RUV_DISPATCH_W(a5), RUV_DISPATCH_W(a6), RUV_DISPATCH_W(a7), RUV_DISPATCH_W(a8))
#define object_method(...) RUV_DISPATCH_PAD(object_method_imp, __VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, ~)
#define object_super_method(...) \
    RUV_DISPATCH_PAD(object_super_method_imp, __VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, ~)
#define object_this_method(...) \
    RUV_DISPATCH_PAD(object_this_method_imp, __VA_ARGS__, 0, 0, 0, 0, 0, 0, 0, 0, ~)

#endif
