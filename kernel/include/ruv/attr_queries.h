// Questions the inspector asks about one attribute of one object.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// 1 when the user may read the attribute and it is no alias, not invisible and not
// made on the fly ("dynamicattr"); 0 otherwise or without the attribute.
RUV_API long object_attr_inspectable(void *x, symbol *name);
// 1 when the attribute is marked "unique": it is never edited for several objects at once.
RUV_API long object_attr_unique(void *x, symbol *name);
// 1 when the attribute is a box attribute ("jboxattr").
RUV_API long object_attr_jboxattr(void *x, symbol *name);
// 1 when the attribute is frozen.
RUV_API long object_attr_frozen(void *x, symbol *name);
// 0 without the attribute or for one of several elements; 2 for a float type, 1 for an
// integer type, else 0.
RUV_API long object_attr_numeric(void *x, symbol *name);
// 1 when the attribute is saved with the object ("save", "jboxattr" or "selfsave").
RUV_API long object_attr_saveable(void *x, symbol *name);
// 1 for an attribute of category "Parameter" of an object that has "parameter_enable".
RUV_API long object_attr_isparam(void *x, symbol *name);
// 1 for a parameter attribute of an object whose "parameter_enable" is 0 (other than
// "parameter_enable" and "parameter_mappable").
RUV_API long object_attr_params_purgeable(void *x, symbol *name);
// The attribute's "label" when set and not empty, else the name.
RUV_API symbol *object_attr_getlabel(void *x, symbol *name);
// 1 when the attribute has a "default" or a "defaultname".
RUV_API long object_attr_hasdefault(void *x, symbol *name);
// 1 when the attribute has an "appearance_default".
RUV_API long object_attr_appearancedefault(void *x, symbol *name);
// The editor the inspector edits the attribute with: its "style", or from its type
// and size without one ("text", "flonum", "number", "text_onesymbol"); "fontsize" for
// the enumerated font sizes.
RUV_API symbol *object_attr_geteditortype(void *x, symbol *name);
// The value as text in a new buffer (sysmem_freeptr); an empty text without a value.
RUV_API void object_attr_gettext(void *x, symbol *name, long *length, char **text);
// With frozen 1 the text of the frozen value (empty when not frozen).
RUV_API void object_attr_gettext_frozen(void *x, symbol *name, long frozen, long *length, char **text);
// 1 when the attribute is frozen and its frozen value equals the current one.
RUV_API long frozen_comparevalue(void *x, symbol *name);

RUV_END_C
