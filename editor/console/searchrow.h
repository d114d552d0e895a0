// A console search row: criterion, "is", value, over the console list, made of boxes
// inside the console window's patcher (labels with drop-down arrows, click screens
// over them, minus and plus icons, a background and a separator). Rows of one
// criterion are alternatives; different criteria must all hold. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _searchrow t_searchrow;

// Criteria.
enum { SEARCHROW_CLASS = 1, SEARCHROW_PATCHER = 2, SEARCHROW_OBJECT = 3 };

// Registers "searchrow" among the "nobox" classes once.
RUV_API void searchrow_initclass(void);
// A row reading Class is Any, with its boxes made in the controller's patcher.
RUV_API t_searchrow *searchrow_new(object *controller);
// Tells the controller "searchchanged", then sets both labels' texts.
RUV_API void searchrow_update(t_searchrow *row);
// Lays the row's boxes out in its band (30 pixels high, by its place among the rows).
RUV_API void searchrow_resized(t_searchrow *row);
// Frees the row's boxes.
RUV_API void searchrow_freeobjects(t_searchrow *row);
// The translated "Class", "Patcher" or "Object".
RUV_API const char *searchrow_criteriatostring(long criterion);

RUV_API long searchrow_getcriterion(t_searchrow *row);
RUV_API void searchrow_setcriterion(t_searchrow *row, long criterion);
// The value: Any (the integer -1), a class name, a patcher or an object.
RUV_API void searchrow_getvalue(t_searchrow *row, atom *value);
RUV_API void searchrow_setvalue(t_searchrow *row, const atom *value, long follows);
// Whether the value was chosen as "this patcher" and follows the active patcher.
RUV_API long searchrow_follows(t_searchrow *row);
// The box a row part is shown in: "criterion", "is", "value", "minus", "plus",
// "background", "separator", or a click screen "criterion_screen", "value_screen",
// "minus_screen", "plus_screen"; null when that box could not be made.
RUV_API object *searchrow_getbox(t_searchrow *row, symbol *part);

RUV_END_C
