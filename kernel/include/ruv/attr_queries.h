// Questions the inspector asks about one attribute of one object.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// 1 when the user may read the attribute and it is no alias, not invisible and not
// made on the fly ("dynamicattr"); 0 otherwise or without the attribute.
RUV_API long object_attr_inspectable(void *x, symbol *name);
// 1 when the attribute is marked "unique": it is never edited for several objects at once.
RUV_API long object_attr_unique(void *x, symbol *name);

RUV_END_C
