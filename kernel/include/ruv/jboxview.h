// The box view holder: what a box needs to show a whole patcher view inside its
// rectangle (an embedded patcher box showing its contents). One holder per box, in the
// box's extension store under "jboxview"; it makes one contained view per patcher view
// that shows the box, adds the box's eight view attributes ("viewvisibility",
// "offset", "lockeddragscroll", "clickthrough", "enablehscroll", "enablevscroll",
// "bgmode", "border"), keeps the box's sizes for the shown and hidden states and
// scrolls the contents on a command-shift drag. Main thread only.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _jboxview;
typedef struct _jboxview t_jboxview;

// Registers the "jboxview" class by name (once); it is made at its first look-up or
// with the first holder. Every box class calls it.
RUV_API void jboxview_init(void);
// The box's holder, made when missing; null for a null box.
RUV_API t_jboxview *jbox_init_jboxview(object *box);
// The box's holder, or null.
RUV_API t_jboxview *jbox_get_jboxview(object *box);
// 1 when the box's object answers "candisplayview" with non-zero (the holder is made
// then), else 0.
RUV_API long jboxview_can_display_containingview(object *box);
// 1 when the box can display a view and its "viewvisibility" is on.
RUV_API long jboxview_display_containingview(object *box);
// The box's sizes after "viewvisibility" changed.
RUV_API void jboxview_viewvisibilitychanged(object *box);
RUV_API void jboxview_enable_containedviewattrs(object *box, long flag);
// Saving: the eight attributes in their fixed order.
RUV_API void jboxview_dictionary_appendattributes(object *box, struct _dictionary *d);
// Loading: the saved attributes are kept until the box is ready, then applied.
RUV_API void jboxview_cachejboxviewattributes(object *box, struct _dictionary *d);
RUV_API void jboxview_restorejboxviewattributes(object *box);
RUV_API void jboxview_notifybgcolor(object *box);
RUV_API void jboxview_updatescrollbars(object *box);
// The contained view shown in an outer view, or null.
RUV_API object *jboxview_find_containedview(object *box, object *outerview);
// Hit-tests the contained patcher at the outer canvas point (relative to the box).
RUV_API long jboxview_hittest(object *box, object *outerview, long *part, object **hitbox, long *extra,
                              double x, double y);
// Adds the holder's box methods to a box class (jbox_initclass with the contained-view flag).
RUV_API void jboxview_addmethods(struct ruvclass *c);
// Gives a class whose every box is an embedded patcher the eight view attributes, as
// its boxes would each get them, so that its boxes are made without their own.
RUV_API void jboxview_class_addattributes(struct ruvclass *c);
// The clue window's text while the contents are drag-scrolled (installed by the canvas).
RUV_API void jboxview_setcluewriter(void (*writer)(const char *headline, const char *text));

RUV_END_C
