// Object transforms: named operations a box class offers for turning one of its boxes
// into a different box. Each is a method of the class that, given a box, makes a new
// dictionary describing the replacement box; its method object carries the
// transform's dictionary-syntax text ("transform"), label ("transformlabel") and the
// name of the method that says whether it is available ("transformenabler"). The
// standard transform turns changed attribute values into "@" arguments of the box text.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

// Longest box text a transform makes, terminating zero included.
#define TRANSFORM_TEXT_MAX 2048

// A transform function: fn(box, transform name, &result) -> status; the result is a
// new dictionary the caller owns (or null).
typedef long (*transform_fn)(object *box, symbol *name, dictionary **result);

// Adds the transform `name` to the class with fn (object_transform_parse when null);
// the method object gets "transform" (when text is given), "transformlabel" and
// "transformenabler" (when given). The status of the last step.
RUV_API ruv_err class_addtransform(ruvclass *c, method fn, const char *name, const char *enabler,
                                   const char *label, const char *transformtext);
// The default transform: the dictionary of the method object's "transform" text.
// Non-zero with *result set; 0 and a null result when there is no text.
RUV_API long object_transform_parse(object *box, symbol *name, dictionary **result);

// Registers "transform_changedattrs" ("Changed Attributes to Arguments") on the class.
RUV_API void jnewobj_addstandardtransforms(ruvclass *c);
// The standard transform of a box: its object and its text, through the box layer.
// 0 and no result when the box has no object or text.
RUV_API long object_transform_changedattrs(object *box, symbol *name, dictionary **result);
// The same for an object and the text of its box, for callers that hold both:
// {"ruvclass": "newobj", "text": the new text}. The status of storing the text; -1
// (with a console error and no result) when the new text would not fit in
// TRANSFORM_TEXT_MAX bytes.
RUV_API long object_transform_changedattrs_fortext(object *obj, const char *text, dictionary **result);

// 2 for a text beginning with "tzl.gl.", 1 for "tzl.", else 0.
RUV_API long get_object_name_class(const char *text);
// True when kind is 2 and name is "boundcalc" or "bounds".
RUV_API long object_attr_isblacklisted(object *x, symbol *name, long kind);
// Removes "rotate" and "quat" from d and, when d has no "rotatexyz", adds the object's.
RUV_API void ob3d_consolodate_rotation_attributes(object *x, dictionary *d);

RUV_END_C
