// The text object's record and the steps of its drawing, for the folder and its tests.
#pragma once

#include <stdint.h>

#include "bundles/orvane/gl.text/tzl_glfont.h"
#include "bundles/orvane/gl.text/tzl_gltext.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzleapi.h"

class FTSimpleLayout;

namespace tzl_gltext {
class TextOwner;
}

// The text buffers hold 1,023 characters and a terminator.
#define TZL_GL_TEXT_BUFFER_SIZE 1024
#define TZL_GL_TEXT_MAX_ARGS 256

typedef struct _tzl_gl_text {
    object ob;
    t_ob3d *ob3d;
    symbol *mode;
    long screenmode;
    symbol *fontname;
    long displaylists;
    float depth;
    float leadscale;
    float tracking;
    long layout_dirty;
    long font_dirty;
    char *text_buffer;  // engine allocator
    char *line_buffer;  // kernel allocator
    long line_buffer_size;
    const char *text;
    int32_t columns, rows, column_stride, row_stride;
    float precision;
    long align;
    long plane;
    long floatchomp;
    long floatplaces;
    float line_length;
    long fontsize;
    void *matrix_copy;
    char *matrix_data;
    char matrix_text;
    t_tzl_matrix_info matrix_info;
    tzl_glchunk *chunks;  // collected during one draw
    tzl_gltext::TrackedFont *font;
    FTSimpleLayout *layout;
    tzl_gltext::TextOwner *owner;
    long slant, weight;
    float screen_override[3];
    long screen_override_count;
} t_tzl_gl_text;

// The largest face size of "2d" text; larger sizes are drawn at it.
#define TZL_GL_TEXT_MAX_FONTSIZE 1000

// Appends message arguments to the text buffer.
void tzl_gl_text_doappend(t_tzl_gl_text *x, long argc, atom *argv);
// The messages.
long tzl_gl_text_text(t_tzl_gl_text *x, symbol *s, long argc, atom *argv);
long tzl_gl_text_append(t_tzl_gl_text *x, symbol *s, long argc, atom *argv);
long tzl_gl_text_tzl_matrix(t_tzl_gl_text *x, symbol *s, long argc, atom *argv);
// Makes the font for the mode; 'EROR' after its message when it cannot.
long tzl_gl_text_newftglfont(t_tzl_gl_text *x);
// Steps 1 to 5 of a draw: the font and layout brought up to date and the text drawn;
// answers the glyph chunks collected (the caller's), with *err the draw's status.
tzl_glchunk *tzl_gl_text_render(t_tzl_gl_text *x, long *err);
// The whole draw.
extern "C" __attribute__((visibility("default"))) long tzl_gl_text_draw(t_tzl_gl_text *x);
// The glyph code's hand-over: a moved, flattened copy of the glyph's chain appended.
extern "C" __attribute__((visibility("default"))) void tzl_gl_text_addchunks(t_tzl_gl_text *x,
                                                                             tzl_glchunk *chain, double pen_x,
                                                                             double pen_y);
