// The class information of the reference documentation: for a class of a namespace,
// a dictionary with "digest", "description", "description_xml", "objargs" (one
// dictionary per argument) and "attributes" (one dictionary per attribute). The
// documentation registers where it comes from; until it does there is none.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// A new dictionary the caller frees, or null when nothing describes the class.
typedef dictionary *(*classinfo_provider)(symbol *name_space, symbol *classname);

RUV_API dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *name_space, symbol *classname);
// Replaces the provider (null: none); answers the one it replaces. Main thread.
RUV_API classinfo_provider object_refpage_setclassinfoprovider(classinfo_provider provider);

RUV_END_C
