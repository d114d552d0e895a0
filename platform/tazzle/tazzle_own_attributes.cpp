// Attributes of one engine object alone: kernel attribute objects the object owns, read
// and written through the kernel (their filters apply) where the class has no attribute
// of the name.
#include <algorithm>
#include <vector>

#include "platform/tazzle/tazzle_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/attr.h"
#include "ruv/sysmem.h"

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

ruv_err write_own_attr(void *x, symbol *s, long ac, atom *av)
{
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
