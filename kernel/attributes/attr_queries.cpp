// The attribute questions of the inspector, answered from the attribute and its own
// attributes as the object uses them now (its own copy, else its class's).
#include "ruv/attr_queries.h"

#include "ruv/attr.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

long object_attr_inspectable(void *x, symbol *name)
{
    if (!x || !name || !object_attr_get(x, name) || !object_attr_usercanget(x, name)) return 0;
    static symbol *alias = gensym("alias");
    static symbol *invisible = gensym("invisible");
    static symbol *dynamicattr = gensym("dynamicattr");
    if (object_attr_attr_get(x, name, alias)) return 0;
    return !object_attr_attr_getlong(x, name, invisible) && !object_attr_attr_getlong(x, name, dynamicattr);
}

long object_attr_unique(void *x, symbol *name)
{
    static symbol *unique = gensym("unique");
    return x && name && object_attr_get(x, name) && object_attr_attr_getlong(x, name, unique) ? 1 : 0;
}
