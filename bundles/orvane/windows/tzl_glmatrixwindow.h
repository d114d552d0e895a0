// The matrix window: shows matrices in a GL window of its own, upright, through one
// textured quad over the window or a destination rectangle of it; with the software
// renderer it hands a 4-plane char copy to the window's display box instead.
#pragma once

#include <stdint.h>

#include "platform/tazzle/tazzleapi.h"

#ifdef __cplusplus
extern "C" {
#endif

// Read in place by the bundle's status object: keep the field order.
typedef struct _tzl_window {
    object ob;
    symbol *name;
    void *window;
    void *box_object;
    int64_t make_visible;
    int64_t frame_rect[4];
    void *uyvy_converter;
    void *uyvy_matrix;
    void *conversion_wrapper;
    void *texture;
    symbol *colormode;
    int64_t noaccel;
    int64_t interp;
    int64_t clamp;
    int64_t usesrcrect;
    int64_t usedstrect;
    int64_t srcrect[4];
    int64_t dstrect[4];
    int64_t planemap[4];
    // Counts of the array attributes.
    long srcrect_count;
    long dstrect_count;
    long planemap_count;
} tzl_window;

long tzl_window_init(void);
long tzl_window_make(tzl_window *x);
long tzl_window_tzl_matrix(tzl_window *x, symbol *s, long argc, atom *argv);
long tzl_window_update_texture(tzl_window *x);
long tzl_window_draw_texquad(tzl_window *x, void *matrix, long argc, atom *argv);
// The copy a matrix is shown through: for the texture (at most 8192 by 8192) or for the
// display box (no upper limit); null when the copy cannot be made.
void *tzl_window_convert_matrix_for_tex(tzl_window *x, void *matrix);
void *tzl_window_convert_matrix(tzl_window *x, void *matrix);
// The plane map of a conversion: output plane i takes source plane out[i].
void tzl_window_conversion_planemap(const int64_t *planemap, long planecount, long *out);
long tzl_window_updatecommand(tzl_window *x, symbol *command, void **answered);
long tzl_window_close(tzl_window *x);
long tzl_window_destroy_texture(tzl_window *x);

#ifdef __cplusplus
}
#endif
