// One-line helpers kept for bundles written against the older interface: questions to
// object boxes, the old patcher constructor, and wrappers over clocks, logical time,
// the default path and versions (those over patchers are the patcher model's).
#include <cstdint>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/legacy.h"
#include "ruv/legacyhelpers.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// The external time: nothing in this system sets it.
double g_exttime = 0;
short g_noworrymove = 0;

}  // namespace

// Answers -1 for yes and 0 for no. A dead box, one that is not a "newobj", or a failed call all
// read as no.
long newex_knows(object *box, symbol *selector)
{
    if (!box || object_isnogood(box) || !selector || !isnewex(box)) return 0;
    atom arg, result;
    atom_setsym(&arg, selector);
    // The preset 0 makes a method that succeeds without writing a result read as no.
    atom_setlong(&result, 0);
    if (object_method_typed(box, gensym("understands"), 1, &arg, &result) != RUV_ERR_NONE) return 0;
    return atom_getlong(&result) != 0 ? -1 : 0;
}

object *vpatcher_new(long left, long top, long right, long bottom)
{
    // A patcher already bound to this symbol is handed over in place of a new one, and the
    // rectangle is ignored. Clearing the binding first means it is handed out once, so the next
    // call builds its own.
    symbol *po = gensym("#PO");
    if (po->thing) {
        auto *bound = static_cast<object *>(po->thing);
        po->thing = nullptr;
        return bound;
    }
    atom a[6];
    atom_setfloat(a, static_cast<float>(left));
    atom_setfloat(a + 1, static_cast<float>(top));
    // The constructor is given a width and height rather than corners: left 100 and right 500 give
    // 400.
    atom_setfloat(a + 2, static_cast<float>(right - left));
    atom_setfloat(a + 3, static_cast<float>(bottom - top));
    atom_setlong(a + 4, 1);
    atom_setlong(a + 5, 0);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 6, a));
}

void *newobject(void *classvar)
{
    if (!classvar) return nullptr;
    auto *list = static_cast<messlist *>(classvar);
    // obj_new is passed the address of a class pointer, not the pointer itself, so the local
    // variable supplies that address.
    return obj_new(&list, nullptr);
}

void clock_xdelay(ruv_clock *c, long ms)
{
    clock_delay(c, ms);
}

void clock_xset(ruv_clock *c, long ms)
{
    clock_set(c, ms);
}

void clock_xunset(ruv_clock *c)
{
    clock_unset(c);
}

long getschedtime(void)
{
    return static_cast<long>(clock_returntime());
}

long gettime(void)
{
    return static_cast<long>(clock_returntime());
}

double gettime_forobject(object *x)
{
    // Starting at 0 gives a defined answer even if the call leaves the variable alone.
    double t = 0;
    object_getftime(x, &t);
    return t;
}

long getexttime(void)
{
    // The cast drops the fraction, so 12.9 would read as 12.
    return static_cast<long>(g_exttime);
}

long clock_getextfmt(void)
{
    return 0;
}

long lockout_set(long)
{
    return 0;
}

short defvolume(void)
{
    return path_getdefault();
}

void wind_noworrymove(short flag)
{
    g_noworrymove = flag;
}

void assist_string(void)
{
    error("assist_string: function no longer supported");
}
