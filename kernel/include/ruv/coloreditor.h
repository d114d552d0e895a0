// The interface colour editor: the object "__coloreditor__" of class "coloreditor",
// with one colour attribute per interface colour (and its "_off" colour) and per
// default style colour, which read and write the colours in use; colour files
// ("<name>.ruvcolors") saved to the user's "customized-interfaces" folder and loaded
// from there or from the interfaces folder. Main thread only.
#pragma once

#include "ruv/core.h"
#include "ruv/jmenu.h"

RUV_BEGIN_C

// Registers the class (its attributes are the colours known now) and makes the one
// instance, bound to "__coloreditor__". Again: nothing.
RUV_API void coloreditor_initclass(void);
// The instance, or null before coloreditor_initclass.
RUV_API object *coloreditor_get(void);
// The application's "listcolorfiles" enumerator: the colour files of the interfaces
// folder, then those of the user's folder, without their suffix.
RUV_API void coloreditor_listcolorfiles(object *x, t_jmenu *menu, t_jcommand *command);

RUV_END_C
