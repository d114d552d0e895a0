// The matching object "select" ("sel"): bangs the outlet of the first value equal to
// its input, else passes the input out of its rightmost outlet. Made through the
// legacy creator; its class is defined on first use.
#include <cstdio>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/proxy.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using namespace ruv::internals;

// Three arrays of count entries run in parallel: values[i] is compared, outlets[i] is banged on a
// match, and proxies[i] is the right inlet, numbered i + 1, that replaces values[i]. Input that
// matches no value goes to reject.
struct Select {
    object ob;
    outlet *reject;
    void **proxies;
    outlet **outlets;
    atom *values;
    long count;
    // Nonzero lets a float value match by its whole part. It starts set when the object is made
    // without arguments, and a number at a right inlet sets it later.
    char loose;
};

messlist *s_select_class = nullptr;

long select_inlet(Select *x)
{
    return proxy_getinlet(&x->ob);
}

void bang_match(Select *x, long i)
{
    outlet_bang(x->outlets[i]);
}

// The search runs from index 0 and stops at the first hit, so with values 3 and 3 an input of 3
// bangs outlet 0 alone.
void test_int(Select *x, atom_long n)
{
    for (long i = 0; i < x->count; ++i) {
        const atom &v = x->values[i];
        // Without loose a float value can't match an int. With it, a value of 2.5 is cut to 2 and
        // matches an input of 2.
        if ((v.type == atomtype_long && v.value.v_long == n) ||
            (x->loose && v.type == atomtype_float && truncate_long(v.value.v_float) == n)) {
            bang_match(x, i);
            return;
        }
    }
    outlet_int(x->reject, n);
}

void test_float(Select *x, double f)
{
    for (long i = 0; i < x->count; ++i) {
        const atom &v = x->values[i];
        // An int value matches on the whole part even without loose, so 2 accepts 2.9. A float
        // value needs the exact number unless loose is set, when 2.5 accepts 2.9 too.
        if ((v.type == atomtype_long && v.value.v_long == truncate_long(f)) ||
            (v.type == atomtype_float && v.value.v_float == f) ||
            (x->loose && v.type == atomtype_float && truncate_long(v.value.v_float) == truncate_long(f))) {
            bang_match(x, i);
            return;
        }
    }
    outlet_float(x->reject, f);
}

// Symbols are compared by pointer, which works because gensym gives one symbol per name. A miss is
// only reported, since the callers each forward an unmatched symbol in a different form.
bool test_symbol(Select *x, symbol *s)
{
    for (long i = 0; i < x->count; ++i)
        if (x->values[i].type == atomtype_sym && x->values[i].value.v_sym == s) {
            bang_match(x, i);
            return true;
        }
    return false;
}

// A message to a right inlet sets that inlet's value (a number there makes the
// comparison of ints and floats loose); true when it was one.
bool set_from_inlet(Select *x, const atom &a)
{
    const long k = select_inlet(x);
    if (!k) return false;
    // Inlet 0 is the one that tests, so inlet k belongs to values[k - 1]. The range check keeps
    // other numbers from writing outside the array.
    if (k >= 1 && k <= x->count) x->values[k - 1] = a;
    if (a.type == atomtype_long || a.type == atomtype_float) x->loose = 1;
    return true;
}

void select_int(Select *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    if (!set_from_inlet(x, a)) test_int(x, n);
}

void select_float(Select *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    if (!set_from_inlet(x, a)) test_float(x, f);
}

void select_symbol(Select *x, symbol *s)
{
    if (!s) s = empty_symbol();
    atom a;
    atom_setsym(&a, s);
    // The inlet check must come first: a symbol at a right inlet is stored and must be neither
    // tested nor passed on.
    if (set_from_inlet(x, a) || test_symbol(x, s)) return;
    outlet_anything(x->reject, gensym("symbol"), 1, &a);
}

// A bang is handled as the symbol bang, so it can match a value of that name or be stored through
// a right inlet.
void select_bang(Select *x)
{
    select_symbol(x, bang_symbol());
}

void select_list(Select *x, symbol *, long argc, atom *argv)
{
    if (select_inlet(x) || argc <= 0 || !argv) return;
    // With loose set, the second element becomes the first value before the test, so the list 5 5
    // matches at once.
    if (x->loose && argc >= 2) x->values[0] = argv[1];
    switch (argv[0].type) {
        case atomtype_long:
            test_int(x, argv[0].value.v_long);
            break;
        case atomtype_float:
            test_float(x, argv[0].value.v_float);
            break;
        // Only the first element is tested. If it is an unmatched symbol it goes out alone,
        // without the rest of the list.
        case atomtype_sym:
            if (!test_symbol(x, argv[0].value.v_sym))
                outlet_anything(x->reject, argv[0].value.v_sym, 0, nullptr);
            break;
        default:
            break;
    }
}

// Only the selector is tested or stored; on a miss the message goes out whole, with its arguments.
void select_anything(Select *x, symbol *s, long argc, atom *argv)
{
    atom a;
    atom_setsym(&a, s);
    if (set_from_inlet(x, a)) return;
    if (!test_symbol(x, s)) outlet_anything(x->reject, s, argc, argv);
}

void select_in1(Select *x, atom_long n)
{
    atom_setlong(&x->values[0], n);
}

void select_assist(Select *x, void *, long kind, long index, char *text)
{
    if (!text) return;
    char buffer[ASSIST_BUFSIZE];
    // The returned text can point into buffer, so it is valid only during this call and until the
    // next use of the lambda.
    auto value_text = [x, &buffer](long i) {
        char *t = buffer;
        long size = ASSIST_BUFSIZE;
        buffer[0] = 0;
        if (atom_gettext(1, &x->values[i], &size, &t, 0) != 0) return static_cast<const char *>("");
        return static_cast<const char *>(t);
    };
    if (kind == ASSIST_OUTLET && index >= 0 && index < x->count)
        std::snprintf(text, ASSIST_BUFSIZE, "bang if Input Matches %s", value_text(index));
    else if (kind == ASSIST_OUTLET && index == x->count)
        std::strcpy(text, "Input if Input Doesn't Match");
    else if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, "Value to be Tested");
    else if (kind == ASSIST_INLET && index >= 1 && index <= x->count)
        std::snprintf(text, ASSIST_BUFSIZE, "Set Value (%s) to Match", value_text(index - 1));
}

void select_free(Select *x)
{
    // Creation can fail before the array exists or before its entries are filled, so both the
    // array and each entry are checked.
    if (x->proxies)
        for (long i = 0; i < x->count; ++i)
            if (x->proxies[i]) object_free(x->proxies[i]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->outlets);
    sysmem_freeptr(x->values);
}

void select_setup()
{
    c_new(gensym("select"), as_method(select_free), sizeof(Select), 0, 0);
    c_addmess(as_method(select_bang), gensym("bang"), 0);
    c_addmess(as_method(select_int), gensym("int"), atomtype_long, 0);
    c_addmess(as_method(select_float), gensym("float"), atomtype_float, 0);
    c_addmess(as_method(select_symbol), gensym("symbol"), atomtype_defsym, 0);
    c_addmess(as_method(select_list), gensym("list"), atomtype_gimme, 0);
    c_addmess(as_method(select_anything), gensym("anything"), atomtype_gimme, 0);
    c_addmess(as_method(select_in1), gensym("in1"), atomtype_long, 0);
    c_addmess(as_method(stdinletinfo), gensym("inletinfo"), atomtype_cant, 0);
    c_addmess(as_method(select_assist), gensym("assist"), atomtype_cant, 0);
}

}  // namespace

void *select_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Select *>(box_obj_new(&s_select_class, as_method(select_setup)));
    if (!x) return nullptr;
    const bool loose = argc <= 0 || !argv;
    const long n = loose ? 1 : argc;
    // The count is set before the arrays are allocated because select_free loops up to it.
    x->count = n;
    x->loose = loose;
    x->values = static_cast<atom *>(sysmem_newptrclear(n * static_cast<long>(sizeof(atom))));
    x->outlets = static_cast<outlet **>(sysmem_newptrclear(n * static_cast<long>(sizeof(outlet *))));
    x->proxies = static_cast<void **>(sysmem_newptrclear(n * static_cast<long>(sizeof(void *))));
    if (!x->values || !x->outlets || !x->proxies) {
        object_free(x);
        return nullptr;
    }
    if (loose)
        atom_setlong(&x->values[0], 0);
    else
        for (long i = 0; i < n; ++i) x->values[i] = argv[i];
    // Made from the highest number down to 1, so that the entry at i - 1 serves inlet i.
    for (long i = n; i >= 1; --i) x->proxies[i - 1] = proxy_new(x, i, nullptr);
    // The reject outlet is made first and outlet 0 last, as outlets are added from right to left.
    // That puts reject at index count, where select_assist expects it.
    x->reject = outlet_new(x, nullptr);
    for (long i = n - 1; i >= 0; --i) x->outlets[i] = outlet_new(x, "bang");
    return x;
}
