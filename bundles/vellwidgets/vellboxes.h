// The toggle, button, menu, drop area, arrows, line and device toolbar boxes: their
// class set-up, called by the bundle's entry, and the routines the bundle exports
// beside them.
#pragma once

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/dictionary.h"

VELL_API void vellline_initclass(void);
VELL_API void velltoggle_initclass(void);
VELL_API void vellbutton_initclass(void);
VELL_API void vellarrows_initclass(void);
VELL_API void velltoolbar_initclass(void);
VELL_API void velldrop_initclass(void);
VELL_API void vellmenu_initclass(void);

// ---- class set-up shared by these boxes (internal to the bundle) ---------------------

// The record's attributes "hasfocus", "active" and "learning", the parameter
// attributes and methods, and the focus messages.
void vellbox_class_addparam(ruvclass *c, long common_offset);
// A char or long attribute at `offset`: type "char" or "long", with its label,
// category, default text and, when given, style "enumindex" and enumeration.
object *vellbox_class_addnumber(ruvclass *c, const char *name, const char *type, long offset, const char *label,
                                const char *category, const char *deflt, const char *enumvals = nullptr,
                                method set = nullptr);
// One attribute attribute from text.
void vellbox_attrattr(ruvclass *c, const char *attr, const char *name, const char *type, const char *value);
// Sets the class's parameter maximum (7) and enumeration (8) for a two-state widget.
void vellbox_class_onoff(ruvclass *c);
// Whether the host holds the widget's value (automation bit 4).
inline bool vellbox_locked(const vellutils_common *c)
{
    return (c->automation_state & VELL_MACRO_HELD) != 0;
}
// The box dictionary's parameter switch set, as every widget is a parameter.
void vellbox_enable_parameter(object *x, dictionary *d);
