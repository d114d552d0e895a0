// Attributes of one engine object alone: kernel attribute objects the object owns, read
// and written through the kernel (their filters apply) where the class has no attribute
// of the name. A write from another thread to one flagged for deferred writes (0x8000000)
// runs on the main thread, as the class attributes' do.
#include <algorithm>
#include <vector>

#include "platform/tazzle/tazzle_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/attr.h"
#include "ruv/defer.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace tazzle_internal {

bool has_own_attr(void *x, symbol *s)
{
    return tzl_object_is(x) && object_attr_get_own(x, s);
}

std::vector<atom> read_own_attr(void *x, symbol *s, long max)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (!object_attr_getvalueof(x, s, &ac, &av) && av) out.assign(av, av + std::clamp(ac, 0L, max));
    if (av) sysmem_freeptr(av);
    return out;
}

namespace {

// The deferred write: the attribute is looked up again by its name, so one removed
// meanwhile is not written.
void write_own_attr_later(void *x, symbol *s, long ac, atom *av)
{
    if (has_own_attr(x, s)) object_attr_setvalueof(x, s, ac, av);
}

}  // namespace

ruv_err write_own_attr(void *x, symbol *s, long ac, atom *av)
{
    object *attr = object_attr_get_own(x, s);
    if (attr && (attr_getflags(attr) & TZL_ATTR_DEFER_SET) && !systhread_ismainthread()) {
        defer_low(x, reinterpret_cast<method>(write_own_attr_later), s, ac, av);
        return 0;
    }
    return object_attr_setvalueof(x, s, ac, av) ? TZL_ERR_GENERIC : 0;
}

}  // namespace tazzle_internal

extern "C" {

ruv_err tzl_object_addattr(void *x, void *attr)
{
    if (!tzl_object_is(x) || !attr) return TZL_ERR_INVALID_PTR;
    return object_addattr(x, static_cast<object *>(attr)) ? TZL_ERR_GENERIC : 0;
}

ruv_err tzl_object_deleteattr(void *x, symbol *name)
{
    if (!tzl_object_is(x) || !name) return TZL_ERR_INVALID_PTR;
    return object_deleteattr(x, name) ? TZL_ERR_GENERIC : 0;
}

}  // extern "C"
