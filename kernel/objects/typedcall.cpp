// Typed sends, direct calls and object creation from C values: the atoms are
// built with the kernel's atom builders, handed to object_method_typed, to the
// function itself or to object_new_typed, and freed again.
#include "ruv/typedcall.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "kernel/objects/dispatch_internal.h"
#include "kernel/objects/typedcall_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace {

using ruv_dispatch_internal::fn_cast;

// Room for the array forms: a local block for up to 2,048 values, else the heap.
class ArgAtoms {
public:
    // The comparison is strict: 2,048 values still use the local block and leave heap_ empty,
    // while 2,049 allocate a vector of 2,049 atoms. A negative n also ends up with size 0, so the
    // cast never sees a negative number.
    explicit ArgAtoms(long n) : heap_(n > kLocal ? static_cast<size_t>(n) : 0) {}
    // An empty heap_ is the sign that the local block is in use, so no separate flag is kept. The
    // pointer is valid only as long as this object lives.
    atom *data() { return heap_.empty() ? local_ : heap_.data(); }

private:
    static constexpr long kLocal = 2048;
    // This block is part of the object, so each array call puts all 2,048 atoms on the stack, even
    // for one value. Methods that make array calls of their own stack up further blocks.
    atom local_[kLocal];
    std::vector<atom> heap_;
};

using ruv_typedcall::Built;

// A call target: a typed send or a direct call of a function.
struct Target {
    method fn;  // null: send through object_method_typed
    // This flag picks the path, not a null fn: a direct call with a null function still goes to
    // call_method_typed and is refused there, rather than turning into a send.
    bool direct;
    void *x;
    // In a direct call the selector does not choose the function; it is merely passed along as an
    // argument.
    symbol *selector;

    ruv_err operator()(long count, atom *values, atom *result) const
    {
        // Here result goes through unchanged, so a directly called function receives null if the
        // caller gave null.
        if (direct) return call_method_typed(fn, x, selector, count, values, result);
        // The result is optional for the caller; methods that answer through one get one.
        atom scratch{};
        // The scratch atom dies with this call, so an answer nobody asked for is dropped.
        return object_method_typed(x, selector, count, values, result ? result : &scratch);
    }
};

// Shared body of the array forms: convert turns the C values into atoms in temporary storage, then
// the target is called with them. T is deduced from values and has to fit the converter passed in.
template <typename T, typename Convert>
ruv_err with_array(const Target &t, long count, T *values, atom *result, Convert convert)
{
    // Must come before the storage is sized and the values are converted; a negative count becomes
    // a call without values.
    if (count < 0) count = 0;
    ArgAtoms atoms(count);
    if (count > 0 && values) convert(count, atoms.data(), count, values);
    // With null values nothing was converted, so the count must drop to 0: a count of 5 with null
    // values arrives as 0 atoms. The atoms vanish on return, so a receiver may not keep the
    // pointer.
    return t(values ? count : 0, atoms.data(), result);
}

// The atom is a by-value parameter, so its address is good only until the target returns.
ruv_err one(const Target &t, atom a, atom *result)
{
    return t(1, &a, result);
}

atom long_atom(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

// Takes a double so that the float and double forms can share it; widening a float loses nothing.
atom float_atom(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

atom sym_atom(symbol *v)
{
    atom a;
    atom_setsym(&a, v);
    return a;
}

atom obj_atom(void *v)
{
    atom a;
    atom_setobj(&a, v);
    return a;
}

ruv_err parse_call(const Target &t, const char *text, atom *result)
{
    Built b;
    atom_setparse(&b.count, &b.values, text);
    // The target runs before b goes out of scope, so the built atoms are still there during the
    // call. The other builder-based helpers rely on the same order.
    return t(b.count, b.values, result);
}

ruv_err binbuf_call(const Target &t, void *bb, atom *result)
{
    Built b;
    atom_setbinbuf(&b.count, &b.values, bb);
    return t(b.count, b.values, result);
}

ruv_err attrval_call(const Target &t, symbol *attrname, void *source, atom *result)
{
    Built b;
    atom_setattrval(&b.count, &b.values, attrname, source);
    return t(b.count, b.values, result);
}

ruv_err objval_call(const Target &t, void *source, atom *result)
{
    Built b;
    atom_setobjval(&b.count, &b.values, source);
    return t(b.count, b.values, result);
}

// The caller owns args and must pair va_start with va_end itself; after this call the list is used
// up and may only be ended.
ruv_err format_call(const Target &t, atom *result, const char *format, va_list args)
{
    Built b;
    atom_setformat_va(&b.count, &b.values, format, args);
    return t(b.count, b.values, result);
}

Target send(void *x, symbol *s)
{
    return Target{nullptr, false, x, s};
}

Target direct(method fn, void *x, symbol *s)
{
    return Target{fn, true, x, s};
}

}  // namespace

// ---- typed sends -------------------------------------------------------------------

ruv_err object_method_char(void *x, symbol *s, unsigned char v, atom *result)
{
    // The unsigned char widens without a sign change, so 255 is sent as 255 and not as -1.
    return one(send(x, s), long_atom(v), result);
}
ruv_err object_method_long(void *x, symbol *s, atom_long v, atom *result)
{
    return one(send(x, s), long_atom(v), result);
}
ruv_err object_method_float(void *x, symbol *s, float v, atom *result)
{
    return one(send(x, s), float_atom(v), result);
}
ruv_err object_method_double(void *x, symbol *s, double v, atom *result)
{
    return one(send(x, s), float_atom(v), result);
}
ruv_err object_method_sym(void *x, symbol *s, symbol *v, atom *result)
{
    return one(send(x, s), sym_atom(v), result);
}
ruv_err object_method_obj(void *x, symbol *s, void *v, atom *result)
{
    return one(send(x, s), obj_atom(v), result);
}
ruv_err object_method_char_array(void *x, symbol *s, long count, unsigned char *values, atom *result)
{
    return with_array(send(x, s), count, values, result, atom_setchar_array);
}
ruv_err object_method_long_array(void *x, symbol *s, long count, atom_long *values, atom *result)
{
    return with_array(send(x, s), count, values, result, atom_setlong_array);
}
ruv_err object_method_float_array(void *x, symbol *s, long count, float *values, atom *result)
{
    return with_array(send(x, s), count, values, result, atom_setfloat_array);
}
ruv_err object_method_double_array(void *x, symbol *s, long count, double *values, atom *result)
{
    return with_array(send(x, s), count, values, result, atom_setdouble_array);
}
ruv_err object_method_sym_array(void *x, symbol *s, long count, symbol **values, atom *result)
{
    return with_array(send(x, s), count, values, result, atom_setsym_array);
}
ruv_err object_method_obj_array(void *x, symbol *s, long count, void **values, atom *result)
{
    return with_array(send(x, s), count, values, result, atom_setobj_array);
}
ruv_err object_method_parse(void *x, symbol *s, const char *text, atom *result)
{
    return parse_call(send(x, s), text, result);
}
ruv_err object_method_binbuf(void *x, symbol *s, void *b, atom *result)
{
    return binbuf_call(send(x, s), b, result);
}
// Two objects can be involved: the atoms are built from source, while x receives the message.
ruv_err object_method_attrval(void *x, symbol *s, symbol *attrname, void *source, atom *result)
{
    return attrval_call(send(x, s), attrname, source, result);
}
ruv_err object_method_objval(void *x, symbol *s, void *source, atom *result)
{
    return objval_call(send(x, s), source, result);
}
ruv_err object_method_format(void *x, symbol *s, atom *result, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is held in r because va_end has to run in this function before it returns.
    const ruv_err r = format_call(send(x, s), result, format, args);
    va_end(args);
    return r;
}

// ---- direct calls --------------------------------------------------------------------

ruv_err call_method_typed(method fn, void *x, symbol *s, long count, atom *values, atom *result)
{
    // All direct forms pass through here, so this one test covers them; by then their atoms have
    // already been built.
    if (!fn) return RUV_ERR_INVALID_PTR;
    // The compiler cannot check this cast: fn must really have the typedcall_fn signature, or the
    // call is undefined behaviour.
    return fn_cast<typedcall_fn>(fn)(x, s, count, values, result);
}
ruv_err call_method_char(method fn, void *x, symbol *s, unsigned char v, atom *result)
{
    return one(direct(fn, x, s), long_atom(v), result);
}
ruv_err call_method_long(method fn, void *x, symbol *s, atom_long v, atom *result)
{
    return one(direct(fn, x, s), long_atom(v), result);
}
ruv_err call_method_float(method fn, void *x, symbol *s, float v, atom *result)
{
    return one(direct(fn, x, s), float_atom(v), result);
}
ruv_err call_method_double(method fn, void *x, symbol *s, double v, atom *result)
{
    return one(direct(fn, x, s), float_atom(v), result);
}
ruv_err call_method_sym(method fn, void *x, symbol *s, symbol *v, atom *result)
{
    return one(direct(fn, x, s), sym_atom(v), result);
}
ruv_err call_method_obj(method fn, void *x, symbol *s, void *v, atom *result)
{
    return one(direct(fn, x, s), obj_atom(v), result);
}
ruv_err call_method_char_array(method fn, void *x, symbol *s, long count, unsigned char *values, atom *result)
{
    return with_array(direct(fn, x, s), count, values, result, atom_setchar_array);
}
ruv_err call_method_long_array(method fn, void *x, symbol *s, long count, atom_long *values, atom *result)
{
    return with_array(direct(fn, x, s), count, values, result, atom_setlong_array);
}
ruv_err call_method_float_array(method fn, void *x, symbol *s, long count, float *values, atom *result)
{
    return with_array(direct(fn, x, s), count, values, result, atom_setfloat_array);
}
ruv_err call_method_double_array(method fn, void *x, symbol *s, long count, double *values, atom *result)
{
    return with_array(direct(fn, x, s), count, values, result, atom_setdouble_array);
}
ruv_err call_method_sym_array(method fn, void *x, symbol *s, long count, symbol **values, atom *result)
{
    return with_array(direct(fn, x, s), count, values, result, atom_setsym_array);
}
ruv_err call_method_obj_array(method fn, void *x, symbol *s, long count, void **values, atom *result)
{
    return with_array(direct(fn, x, s), count, values, result, atom_setobj_array);
}
ruv_err call_method_parse(method fn, void *x, symbol *s, const char *text, atom *result)
{
    return parse_call(direct(fn, x, s), text, result);
}
ruv_err call_method_binbuf(method fn, void *x, symbol *s, void *b, atom *result)
{
    return binbuf_call(direct(fn, x, s), b, result);
}
ruv_err call_method_attrval(method fn, void *x, symbol *s, symbol *attrname, void *source, atom *result)
{
    return attrval_call(direct(fn, x, s), attrname, source, result);
}
ruv_err call_method_objval(method fn, void *x, symbol *s, void *source, atom *result)
{
    return objval_call(direct(fn, x, s), source, result);
}
ruv_err call_method_format(method fn, void *x, symbol *s, atom *result, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const ruv_err r = format_call(direct(fn, x, s), result, format, args);
    va_end(args);
    return r;
}

// ---- object creation -------------------------------------------------------------------

void *object_new_parse(symbol *ns, symbol *classname, const char *text)
{
    Built b;
    atom_setparse(&b.count, &b.values, text);
    return object_new_typed(ns, classname, b.count, b.values);
}

void *object_new_binbuf(symbol *ns, symbol *classname, void *bb)
{
    Built b;
    atom_setbinbuf(&b.count, &b.values, bb);
    return object_new_typed(ns, classname, b.count, b.values);
}

// attrname and source only supply the arguments; the class to create is named by ns and classname.
void *object_new_attrval(symbol *ns, symbol *classname, symbol *attrname, void *source)
{
    Built b;
    atom_setattrval(&b.count, &b.values, attrname, source);
    return object_new_typed(ns, classname, b.count, b.values);
}

void *object_new_objval(symbol *ns, symbol *classname, void *source)
{
    Built b;
    atom_setobjval(&b.count, &b.values, source);
    return object_new_typed(ns, classname, b.count, b.values);
}

void *object_new_format(symbol *ns, symbol *classname, const char *format, ...)
{
    Built b;
    va_list args;
    va_start(args, format);
    atom_setformat_va(&b.count, &b.values, format, args);
    // The list can be ended before the object is created, since the arguments are already atoms in
    // b by now.
    va_end(args);
    return object_new_typed(ns, classname, b.count, b.values);
}
