// Attribute lookups that message dispatch rests on: finding an object's attribute
// by name (its own table, its class's table, its class's "attr_get" hook), asking
// whether users may read or set it, and the getter or setter a message selector
// names ("getfoo" reads foo, "foo" sets it). Attributes are objects.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// The attribute named `name`: x's own "attributes" table first, then its class's
// attribute table, then the class's "attr_get" method called as hook(x, name).
// Null when none gives one.
RUV_API object *object_attr_get(void *x, symbol *name);

// The attribute's answer to "usercanget" / "usercanset"; 0 without an attribute.
RUV_API long object_attr_usercanget(void *x, symbol *name);
RUV_API long object_attr_usercanset(void *x, symbol *name);

// The getter (selector "get" + name: *isget = 1) or setter (selector = name:
// *isget = 0) that a message selector names, as the attribute answers "getmethod"
// "get" / "set". *attribute receives the attribute found in x's own table or, failing
// that, in its class's table (null when neither has one). Classes without
// attributes (flag CLASS_FLAG_NOATTRIBUTES) have none. Null when there is no
// attribute or it has no such function. Either output may be null.
RUV_API method object_attr_method(void *x, symbol *selector, object **attribute, long *isget);
// The same in the class's attribute table only.
RUV_API method class_attr_method(ruvclass *c, symbol *selector, object **attribute, long *isget);

RUV_END_C
