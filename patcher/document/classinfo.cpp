// Where class information comes from: the provider the documentation registers.
#include "ruv/classinfo.h"

namespace {

classinfo_provider g_provider = nullptr;

}  // namespace

dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *name_space, symbol *classname)
{
    return g_provider && classname ? g_provider(name_space, classname) : nullptr;
}

classinfo_provider object_refpage_setclassinfoprovider(classinfo_provider provider)
{
    classinfo_provider old = g_provider;
    g_provider = provider;
    return old;
}
