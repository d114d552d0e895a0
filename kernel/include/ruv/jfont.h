// Fonts and text of the drawing API: reference-counted font descriptions, text shown
// at a context's current point or added to its path, text layouts placed in a
// rectangle (justified, wrapped or curtailed with an ellipsis), the installed fonts,
// fixed-width queries and the font of a box. Main thread only.
//
// Font sizes are point heights; heights reported back are the font's height (ascent
// plus descent) in drawing units. Names pass through the font map, and a family that
// is not installed is drawn with the face the system's font matching offers for it.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics.h"

RUV_BEGIN_C

typedef struct _jfont t_jfont;
typedef struct _jtextlayout t_jtextlayout;

// Slant and weight codes.
enum { JGRAPHICS_FONT_SLANT_NORMAL = 0, JGRAPHICS_FONT_SLANT_ITALIC = 1 };
enum { JGRAPHICS_FONT_WEIGHT_NORMAL = 0, JGRAPHICS_FONT_WEIGHT_BOLD = 1 };

// Justification of a layout; sums combine them.
enum {
    JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
    JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
    JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
    JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
    JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
    JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
    JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 36
};

// Layout flags: one line curtailed at the width (no wrapping), and with it an ellipsis.
enum { JGRAPHICS_TEXTLAYOUT_NOWRAP = 1, JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 3 };

// Ascent, descent, height; the two advances are always 0.
typedef struct _jgraphics_font_extents {
    double ascent;
    double descent;
    double height;
    double max_x_advance;
    double max_y_advance;
} t_jgraphics_font_extents;

// ---- fonts ----

// Any non-zero slant is italic, any non-zero weight bold.
RUV_API t_jfont *jfont_create(const char *family, long slant, long weight, double size);
// The legacy font number's name ("Courier" when it has none).
RUV_API t_jfont *jfont_create_from_ruvfont(short number, short size);
RUV_API t_jfont *jfont_reference(t_jfont *f);
RUV_API void jfont_destroy(t_jfont *f);
// 1 when both exist and are the same font.
RUV_API long jfont_isequalto(t_jfont *a, t_jfont *b);
RUV_API void jfont_set_family(t_jfont *f, symbol *family);
// The face drawn; the empty symbol for no font.
RUV_API symbol *jfont_get_family(t_jfont *f);
// Only 1 is italic (bold); any other value makes the font upright (regular).
RUV_API void jfont_set_slant(t_jfont *f, long slant);
RUV_API long jfont_get_slant(t_jfont *f);
RUV_API void jfont_set_weight(t_jfont *f, long weight);
RUV_API long jfont_get_weight(t_jfont *f);
RUV_API void jfont_set_font_size(t_jfont *f, double size);
RUV_API double jfont_get_font_size(t_jfont *f);
RUV_API void jfont_set_underline(t_jfont *f, long underline);
RUV_API long jfont_get_underline(t_jfont *f);
RUV_API void jfont_extents(t_jfont *f, t_jgraphics_font_extents *extents);
// Either out may be null.
RUV_API void jfont_text_measure(t_jfont *f, const char *utf8, double *width, double *height);
RUV_API void jfont_text_measuretext_wrapped(t_jfont *f, const char *utf8, long includewhitespace,
                                            double *width, double *height, long *numlines, double wrapwidth);
RUV_API void jfont_get_em_dimensions(t_jfont *f, double *width, double *height);
RUV_API double jfont_get_heighttocharheightratio(t_jfont *f);
// Shortens the text in place to fit the width, ending it with "…"; a text that fits
// (or a width even the ellipsis does not fit) is left as it is.
RUV_API void jfont_ellipsifytext(t_jfont *f, char *utf8, long bufsize, double width);
RUV_API long jfont_isfixedwidth(const char *family);
// A real installed face, resolved once.
RUV_API const char *jfont_get_default_fixedwidth_name(void);
RUV_API void jfont_copy_juce_default_fontname(char *buf, long size);
// With a null buffer: fills the cached name (once, at start-up).
RUV_API void jfont_copy_juce_platform_fontname(char *buf, long size);
// The installed fonts by their full names, style variants left out; *list is a new
// sysmem_newptr block the caller frees. 0.
RUV_API ruv_err jfont_getfontlist(long *count, symbol ***list);
// Registers the font files of the "fonts" folder of the support folder and of every
// enabled package for this process: their families draw by name until quit.
RUV_API void ruvprivatefonts_init(void);
RUV_API double jgraphics_getfontscale(void);
RUV_API long jgraphics_system_canantialiastexttotransparentbg(void);

// ---- text on a context ----

RUV_API void jgraphics_select_font_face(t_jgraphics *g, const char *family, long slant, long weight);
RUV_API void jgraphics_select_jfont(t_jgraphics *g, t_jfont *f);
RUV_API void jgraphics_set_font_size(t_jgraphics *g, double size);
RUV_API void jgraphics_set_underline(t_jgraphics *g, long underline);
// Baseline at the current point, which then moves right by the text's width.
RUV_API void jgraphics_show_text(t_jgraphics *g, const char *utf8);
RUV_API void jgraphics_text_path(t_jgraphics *g, const char *utf8);
RUV_API void jgraphics_font_extents(t_jgraphics *g, t_jgraphics_font_extents *extents);
RUV_API void jgraphics_text_measure(t_jgraphics *g, const char *utf8, double *width, double *height);
RUV_API void jgraphics_text_measuretext_wrapped(t_jgraphics *g, const char *utf8, long includewhitespace,
                                                double *width, double *height, long *numlines,
                                                double wrapwidth);

// ---- text layouts ----

RUV_API t_jtextlayout *jtextlayout_create(void);
// The same as jtextlayout_create; the arguments are not used.
RUV_API t_jtextlayout *jtextlayout_withbgcolor(t_jgraphics *g, const jrgba *bgcolor);
RUV_API void jtextlayout_destroy(t_jtextlayout *l);
RUV_API void jtextlayout_set(t_jtextlayout *l, const char *utf8, t_jfont *f, double x, double y, double width,
                             double height, long justification, long flags);
// One line with its baseline at (0, 0).
RUV_API void jtextlayout_settext(t_jtextlayout *l, const char *utf8, t_jfont *f);
RUV_API void jtextlayout_settextcolor(t_jtextlayout *l, const jrgba *c);
// A count of -1 measures to the end; every out may be null.
RUV_API void jtextlayout_measuretext(t_jtextlayout *l, long start, long count, long includewhitespace,
                                     double *width, double *height, long *numlines);
RUV_API void jtextlayout_draw(t_jtextlayout *l, t_jgraphics *g);
RUV_API long jtextlayout_getnumchars(t_jtextlayout *l);
// -1 for no layout, no out, or an index that is not a character of the layout.
RUV_API ruv_err jtextlayout_getcharbox(t_jtextlayout *l, long index, rect *box);
RUV_API ruv_err jtextlayout_getchar(t_jtextlayout *l, long index, long *code);
// A new path of every glyph's outline; the caller owns it.
RUV_API t_jpath *jtextlayout_createpath(t_jtextlayout *l);

// ---- fonts of boxes ----

RUV_API void jbox_fontface_to_weight_slant(object *box, long *weight, long *slant);
RUV_API long jbox_get_font_weight(object *box);
RUV_API long jbox_get_font_slant(object *box);
RUV_API t_jfont *jbox_createfont(object *box);

RUV_END_C
