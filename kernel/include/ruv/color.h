// Colours of the drawing API: the colour record and its plain operations, the colour
// arithmetic on 8-bit channels (brighter, darker, contrasting, overlay, blend, HSB,
// hexadecimal text), conversions to and from atoms, colour attributes and their
// legacy RGB aliases, the edit command ids and the retired drawing settings.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

// ---- plain record operations ----

RUV_API void jrgba_set(jrgba *c, double r, double g, double b, double a);
RUV_API void jrgba_copy(jrgba *dst, const jrgba *src);
// 1 when all four values are exactly equal (NaN is never equal); 0 otherwise or for null.
RUV_API long jrgba_compare(const jrgba *a, const jrgba *b);
// Clamps the four values to 0..1 in place; NaN stays.
RUV_API void jgraphics_clip_rgba(jrgba *c);

// ---- colour arithmetic (every result quantised to steps of 1/255) ----

RUV_API jrgba jgraphics_jrgba_brighter(const jrgba *c, double amount);
RUV_API jrgba jgraphics_jrgba_darker(const jrgba *c, double amount);
// amount > 0: brighter by amount; otherwise darker by -amount.
RUV_API void jgraphics_jrgba_set_brightness(jrgba *c, double amount);
// Black or white at alpha `amount` over the colour, whichever contrasts.
RUV_API jrgba jgraphics_jrgba_contrasting(const jrgba *c, double amount);
// A colour that contrasts with both.
RUV_API jrgba jgraphics_jrgba_contrastwith(const jrgba *c1, const jrgba *c2);
// c2 composited over c1.
RUV_API jrgba jgraphics_jrgba_overlay(const jrgba *c1, const jrgba *c2);
// c1 blended towards c2: 0 or less gives c1, 1 or more c2.
RUV_API jrgba jgraphics_jrgba_interpolate(const jrgba *c1, const jrgba *c2, double proportion);
// Hue, saturation and brightness, each 0 to 1; none of the outs may be null.
RUV_API void jgraphics_jrgba_gethsb(const jrgba *c, double *h, double *s, double *b);
RUV_API jrgba jgraphics_jrgba_fromhsb(double h, double s, double b, double a);
// "RRGGBB" or, with includealpha, "AARRGGBB", upper case. One static buffer that the
// next call overwrites (main thread).
RUV_API const char *jgraphics_jrgba_tohexstring(const jrgba *c, long includealpha);

// ---- atoms and attributes ----

// Four float atoms red, green, blue, alpha.
RUV_API void jrgba_to_atoms(const jrgba *c, atom *argv);
// -1 (no change) for fewer than three atoms; alpha 1 when there are three. 0.
RUV_API ruv_err atoms_to_jrgba(long argc, atom *argv, jrgba *c);
// Setter of a colour attribute stored as a jrgba at the attribute's offset: passes the
// value on to an "alias" attribute that has a "style"; stores missing colour channels
// as 0 and a missing alpha as 1, unclamped. 0.
RUV_API ruv_err jgraphics_attr_setrgba(void *x, void *attr, long argc, atom *argv);
// Setter of a legacy attribute taking three integers 0..255 for a colour attribute:
// the colour goes to the attribute its "stylealias" names, else through this one.
RUV_API ruv_err jgraphics_attr_setrgb_alias(void *x, void *attr, long argc, atom *argv);
// The attribute's value as four numbers; the read's error (out untouched) otherwise.
// Channels the attribute does not provide read as 0, a missing alpha as 1.
RUV_API ruv_err object_attr_getjrgba(void *x, symbol *name, jrgba *c);
RUV_API ruv_err object_attr_setjrgba(void *x, symbol *name, const jrgba *c);

// ---- edit commands and retired settings ----

// The standard command id of "cut", "copy", "paste", "selectall", "undo", "redo";
// 0 for anything else.
RUV_API long jmenu_jucecommandid(symbol *command);

// Retired drawing settings, kept as message handlers: the first three post that the
// message is no longer supported; the last two do nothing.
RUV_API void jgraphics_setdebugrepaints(void *x, long on);
RUV_API void jgraphics_setcoalescerepaintrectangles(void *x, long on);
RUV_API void jgraphics_settriggerrepaintsfrommainthread(void *x, long on);
RUV_API void jgraphics_setscrollmultiplier(void *x, double m);
RUV_API void jgraphics_setwindowrefreshperiod(void *x, long period);

RUV_END_C
