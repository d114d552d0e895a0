// The drawing API: reference-counted drawing contexts over image surfaces, the user
// matrix and the state stack, paths and shapes, paint sources (solid colours, images,
// gradients), painting, groups, clips and the fast pixel-snapped operations, and the
// image surfaces themselves. Main thread only.
//
// Coordinates: callers pass user coordinates; the user matrix maps them to path
// coordinates as points enter the current path; the device transform maps path
// coordinates to the surface when painting. Angles are radians, 0 along +x, growing
// clockwise on screen (y grows downwards). Geometry is single precision inside.
// Constructors return null on failure; destroy functions ignore null.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

typedef struct _jgraphics t_jgraphics;
typedef struct _jsurface t_jsurface;
typedef struct _jpattern t_jpattern;
typedef struct _jpath t_jpath;

// x' = xx·x + xy·y + x0, y' = yx·x + yy·y + y0.
typedef struct _jmatrix {
    double xx;
    double yx;
    double xy;
    double yy;
    double x0;
    double y0;
} t_jmatrix;

typedef enum _jgraphics_format {
    JGRAPHICS_FORMAT_ARGB32 = 0,  // premultiplied, bytes blue, green, red, alpha
    JGRAPHICS_FORMAT_RGB24 = 1,
    JGRAPHICS_FORMAT_A8 = 2,  // and any other value
} t_jgraphics_format;

typedef enum _jgraphics_pattern_type {
    JGRAPHICS_PATTERN_TYPE_SOLID = 0,
    JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
    JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
    JGRAPHICS_PATTERN_TYPE_RADIAL = 3,
} t_jgraphics_pattern_type;

typedef enum _jgraphics_extend {
    JGRAPHICS_EXTEND_NONE = 0,
    JGRAPHICS_EXTEND_REPEAT = 1,
    JGRAPHICS_EXTEND_REFLECT = 2,
    JGRAPHICS_EXTEND_PAD = 3,
} t_jgraphics_extend;

typedef enum _jgraphics_fill_rule {
    JGRAPHICS_FILL_RULE_WINDING = 0,
    JGRAPHICS_FILL_RULE_EVEN_ODD = 1,
} t_jgraphics_fill_rule;

typedef enum _jgraphics_line_cap {
    JGRAPHICS_LINE_CAP_BUTT = 0,
    JGRAPHICS_LINE_CAP_ROUND = 1,
    JGRAPHICS_LINE_CAP_SQUARE = 2,
} t_jgraphics_line_cap;

typedef enum _jgraphics_line_join {
    JGRAPHICS_LINE_JOIN_MITER = 0,
    JGRAPHICS_LINE_JOIN_ROUND = 1,
    JGRAPHICS_LINE_JOIN_BEVEL = 2,
} t_jgraphics_line_join;

typedef enum _jgraphics_bubble_side {
    JGRAPHICS_BUBBLE_SIDE_TOP = 0,
    JGRAPHICS_BUBBLE_SIDE_LEFT = 1,
    JGRAPHICS_BUBBLE_SIDE_BOTTOM = 2,
    JGRAPHICS_BUBBLE_SIDE_RIGHT = 3,
} t_jgraphics_bubble_side;

typedef enum _jgraphics_path_type {
    JGRAPHICS_PATH_MOVETO = 0,
    JGRAPHICS_PATH_LINETO = 1,
    JGRAPHICS_PATH_QUADTO = 2,
    JGRAPHICS_PATH_CUBICTO = 3,
    JGRAPHICS_PATH_CLOSEPATH = 4,
} t_jgraphics_path_type;

// One element of an exported path; coordinates an element does not use are 0.
// Read by bundles, so its layout is fixed.
typedef struct _jgraphics_path_elem {
    float x1;
    float y1;
    float x2;
    float y2;
    float x3;
    float y3;
    int32_t type;  // t_jgraphics_path_type
} t_jgraphics_path_elem;

#ifdef __cplusplus
static_assert(sizeof(t_jgraphics_path_elem) == 28, "path element layout");
static_assert(offsetof(t_jgraphics_path_elem, type) == 24, "path element layout");
#endif

// The enumerations name the values; the calls take and give plain integers, since any
// other value is accepted (and stored) where the comments say so.

// ---- start-up and shutdown ----

// Makes the shared checkerboard pattern; called once as the patcher classes are set up.
// Needs no display.
RUV_API void jgraphics_init(void);
// The quit task: frees the shared checkerboard pattern.
RUV_API void jgraphics_cleanup(void);
// Everything the drawing API holds process-wide is released.
RUV_API void jgraphics_shutdown(void);
RUV_API void jgraphics_initpatterns(void);
RUV_API void jgraphics_freepatterns(void);

// ---- contexts ----

// A null target is replaced by a new 1 × 1 ARGB32 surface that the context owns.
RUV_API t_jgraphics *jgraphics_create(t_jsurface *target);
RUV_API t_jgraphics *jgraphics_create_zoomed(t_jsurface *target, double zoom);
RUV_API t_jgraphics *jgraphics_reference(t_jgraphics *g);
RUV_API void jgraphics_destroy(t_jgraphics *g);
// The surface the context was made on; no reference added.
RUV_API t_jsurface *jgraphics_get_target(t_jgraphics *g);

RUV_API void jgraphics_save(t_jgraphics *g);
// With nothing saved: nothing.
RUV_API void jgraphics_restore(t_jgraphics *g);

// ---- the user matrix (later operations apply first) ----

RUV_API void jgraphics_translate(t_jgraphics *g, double tx, double ty);
RUV_API void jgraphics_scale(t_jgraphics *g, double sx, double sy);
RUV_API void jgraphics_rotate(t_jgraphics *g, double angle);
RUV_API void jgraphics_transform(t_jgraphics *g, const t_jmatrix *m);
RUV_API void jgraphics_set_matrix(t_jgraphics *g, const t_jmatrix *m);
RUV_API void jgraphics_get_matrix(t_jgraphics *g, t_jmatrix *out);
RUV_API void jgraphics_identity_matrix(t_jgraphics *g);
// "Device" here means path coordinates: the device transform is not included.
RUV_API void jgraphics_user_to_device(t_jgraphics *g, double *x, double *y);
RUV_API void jgraphics_device_to_user(t_jgraphics *g, double *x, double *y);

// ---- the matrix record ----

// The init family stores the doubles as given; every other operation gives values
// rounded to single precision.
RUV_API void jgraphics_matrix_init(t_jmatrix *m, double xx, double yx, double xy, double yy, double x0,
                                   double y0);
RUV_API void jgraphics_matrix_init_identity(t_jmatrix *m);
RUV_API void jgraphics_matrix_init_translate(t_jmatrix *m, double tx, double ty);
RUV_API void jgraphics_matrix_init_scale(t_jmatrix *m, double sx, double sy);
RUV_API void jgraphics_matrix_init_rotate(t_jmatrix *m, double angle);
// These apply m first, then the operation.
RUV_API void jgraphics_matrix_translate(t_jmatrix *m, double tx, double ty);
RUV_API void jgraphics_matrix_scale(t_jmatrix *m, double sx, double sy);
RUV_API void jgraphics_matrix_rotate(t_jmatrix *m, double angle);
// A singular matrix is left unchanged.
RUV_API void jgraphics_matrix_invert(t_jmatrix *m);
// result applies a first, then b.
RUV_API void jgraphics_matrix_multiply(t_jmatrix *result, const t_jmatrix *a, const t_jmatrix *b);
RUV_API void jgraphics_matrix_transform_point(const t_jmatrix *m, double *x, double *y);

// x + 1.5e-8 rounded to the nearest integer, ties to even: halves round up.
RUV_API long jgraphics_round(double x);

// ---- paths and shapes (user coordinates) ----

RUV_API void jgraphics_new_path(t_jgraphics *g);
RUV_API void jgraphics_move_to(t_jgraphics *g, double x, double y);
RUV_API void jgraphics_line_to(t_jgraphics *g, double x, double y);
RUV_API void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                                double y3);
RUV_API void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy);
RUV_API void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy);
RUV_API void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2,
                                    double dx3, double dy3);
RUV_API void jgraphics_close_path(t_jgraphics *g);
// Either output may be null.
RUV_API void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y);
RUV_API void jgraphics_arc(t_jgraphics *g, double xc, double yc, double radius, double angle1, double angle2);
RUV_API void jgraphics_arc_negative(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                                    double angle2);
RUV_API void jgraphics_ovalarc(t_jgraphics *g, double xc, double yc, double radiusx, double radiusy,
                               double angle1, double angle2);
RUV_API void jgraphics_piesegment(t_jgraphics *g, double xc, double yc, double radius, double angle1,
                                  double angle2, double innercircleproportionalsize);
RUV_API void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height);
// ovalwidth and ovalheight are the diameters of the corner ellipses.
RUV_API void jgraphics_rectangle_rounded(t_jgraphics *g, double x, double y, double width, double height,
                                         double ovalwidth, double ovalheight);
RUV_API void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height);
// As an ellipse, but added without the user matrix.
RUV_API void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height);
RUV_API void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                                double y3);
RUV_API void jgraphics_bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth, double bodyheight,
                              double cornersize, double arrowtipx, double arrowtipy, long side,
                              double arrowedgeprop, double arrowwidth);
RUV_API void jgraphics_path_roundcorners(t_jgraphics *g, double radius);

// ---- stored paths (path coordinates; the receiver owns them) ----

RUV_API t_jpath *jgraphics_copy_path(t_jgraphics *g);
RUV_API void jgraphics_append_path(t_jgraphics *g, t_jpath *p);
RUV_API void jgraphics_path_destroy(t_jpath *p);
// join 0 miter, 1 round, 2 bevel; cap 0 butt, 1 round, 2 square.
RUV_API t_jpath *jgraphics_path_createstroked(t_jpath *p, double thickness, long join, long cap);
RUV_API long jgraphics_path_intersectsline(t_jpath *p, double x1, double y1, double x2, double y2);
RUV_API double jgraphics_path_getlength(t_jpath *p);
RUV_API void jgraphics_path_getpointalongpath(t_jpath *p, double distance, double *x, double *y);
RUV_API double jgraphics_path_getnearestpoint(t_jpath *p, double x, double y, double *nearx, double *neary);
// The count; *elems is a new block (sysmem_freeptr), also when the count is 0.
RUV_API long jgraphics_path_getpathelems(t_jpath *p, t_jgraphics_path_elem **elems);

// ---- tests on the current path ----

RUV_API long jgraphics_in_fill(t_jgraphics *g, double x, double y);
RUV_API long jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2);
// In user coordinates; outputs may be null.
RUV_API void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2);

// ---- geometry without a context ----

RUV_API long jgraphics_ptinrect(pt p, rect r);
// ovalwidth and ovalheight are corner radii here.
RUV_API long jgraphics_ptinroundedrect(pt p, rect r, double ovalwidth, double ovalheight);
// -1 when they overlap, else 0.
RUV_API long jgraphics_rectintersectsrect(const rect *a, const rect *b);
// -1 when inner lies inside outer, else 0.
RUV_API long jgraphics_rectcontainsrect(const rect *outer, const rect *inner);
RUV_API long jgraphics_lines_intersect(double x1, double y1, double x2, double y2, double x3, double y3,
                                       double x4, double y4, double *ix, double *iy);
RUV_API long jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, rect r, double *ix,
                                            double *iy);
RUV_API long jgraphics_points_on_same_side_of_line(double ax, double ay, double bx, double by, double lx1,
                                                   double ly1, double lx2, double ly2);

// ---- surfaces ----

// 0 becomes 1; pixels cleared.
RUV_API t_jsurface *jgraphics_image_surface_create(long format, long width, long height);
RUV_API t_jsurface *jgraphics_surface_reference(t_jsurface *s);
RUV_API void jgraphics_surface_destroy(t_jsurface *s);
RUV_API long jgraphics_image_surface_get_width(t_jsurface *s);
RUV_API long jgraphics_image_surface_get_height(t_jsurface *s);

// ---- patterns ----

RUV_API t_jpattern *jgraphics_pattern_create_rgba(double red, double green, double blue, double alpha);
RUV_API t_jpattern *jgraphics_pattern_create_for_surface(t_jsurface *s);
RUV_API t_jpattern *jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2);
// Painted as one circle centred on the first point reaching the second; the radii are kept.
RUV_API t_jpattern *jgraphics_pattern_create_radial(double x0, double y0, double r0, double x1, double y1,
                                                    double r1);
RUV_API t_jpattern *jgraphics_pattern_reference(t_jpattern *p);
RUV_API void jgraphics_pattern_destroy(t_jpattern *p);
RUV_API long jgraphics_pattern_get_type(t_jpattern *p);
RUV_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern *p, double offset, double red, double green,
                                                   double blue, double alpha);
RUV_API void jgraphics_pattern_add_color_for_proportion(t_jpattern *p, double proportion);
RUV_API void jgraphics_pattern_set_extend(t_jpattern *p, long extend);
RUV_API long jgraphics_pattern_get_extend(t_jpattern *p);
RUV_API void jgraphics_pattern_set_matrix(t_jpattern *p, const t_jmatrix *m);
RUV_API void jgraphics_pattern_get_matrix(t_jpattern *p, t_jmatrix *out);
RUV_API void jgraphics_pattern_translate(t_jpattern *p, double tx, double ty);
RUV_API void jgraphics_pattern_scale(t_jpattern *p, double sx, double sy);
RUV_API void jgraphics_pattern_rotate(t_jpattern *p, double angle);
RUV_API void jgraphics_pattern_identity_matrix(t_jpattern *p);
// The surface of an image pattern, else null; no reference added.
RUV_API t_jsurface *jgraphics_pattern_get_surface(t_jpattern *p);

// ---- sources ----

RUV_API void jgraphics_set_source_rgba(t_jgraphics *g, double red, double green, double blue, double alpha);
RUV_API void jgraphics_set_source_rgb(t_jgraphics *g, double red, double green, double blue);
RUV_API void jgraphics_set_source_jrgba(t_jgraphics *g, const jrgba *c);
// Later solid sources: each channel × factor + addend.
RUV_API void jgraphics_scale_source_rgba(t_jgraphics *g, double fr, double fg, double fb, double fa);
RUV_API void jgraphics_translate_source_rgba(t_jgraphics *g, double ar, double ag, double ab, double aa);
RUV_API void jgraphics_set_source(t_jgraphics *g, t_jpattern *p);
// The image's top-left corner at user point (x, y).
RUV_API void jgraphics_set_source_surface(t_jgraphics *g, t_jsurface *s, double x, double y);
// The shared checkerboard.
RUV_API void jgraphics_set_source_shared(t_jgraphics *g);

// ---- groups ----

RUV_API void jgraphics_push_group(t_jgraphics *g);
// The caller owns one reference of the result.
RUV_API t_jpattern *jgraphics_pop_group(t_jgraphics *g);
RUV_API void jgraphics_pop_group_to_source(t_jgraphics *g);
RUV_API t_jsurface *jgraphics_pop_group_surface(t_jgraphics *g);
// The surface drawn into now; no reference added.
RUV_API t_jsurface *jgraphics_get_group_target(t_jgraphics *g);

// ---- stroke and fill settings ----

RUV_API void jgraphics_set_line_width(t_jgraphics *g, double width);
RUV_API double jgraphics_get_line_width(t_jgraphics *g);
RUV_API void jgraphics_set_line_cap(t_jgraphics *g, long cap);
RUV_API long jgraphics_get_line_cap(t_jgraphics *g);
RUV_API void jgraphics_set_line_join(t_jgraphics *g, long join);
RUV_API long jgraphics_get_line_join(t_jgraphics *g);
RUV_API void jgraphics_set_fill_rule(t_jgraphics *g, long rule);
RUV_API long jgraphics_get_fill_rule(t_jgraphics *g);
// A count of 0 or less: solid lines.
RUV_API void jgraphics_set_dash(t_jgraphics *g, const double *dashes, long count, double offset);

// ---- painting (the _preserve forms keep the path) ----

RUV_API void jgraphics_fill(t_jgraphics *g);
RUV_API void jgraphics_fill_preserve(t_jgraphics *g);
RUV_API void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha);
RUV_API void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha);
RUV_API void jgraphics_stroke(t_jgraphics *g);
RUV_API void jgraphics_stroke_preserve(t_jgraphics *g);
RUV_API void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha);
RUV_API void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha);
RUV_API void jgraphics_paint(t_jgraphics *g);
RUV_API void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha);
// Narrows the clip to the whole-pixel rectangle of the two mapped corners; undone by a
// restore.
RUV_API void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height);

// ---- fast operations: whole pixels, the last solid colour, no path ----

RUV_API void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width, double height);
RUV_API void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width, double height,
                                           double thickness);
RUV_API void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                      double thickness);
// 45° hatching down to the left, `pixels` wide, 2.5 × `pixels` apart.
RUV_API void jgraphics_diagonal_line_fill(t_jgraphics *g, double pixels, double x, double y, double width,
                                          double height);

// ======================================================================================
// ---- image surfaces ----
// Reading and writing image files, memory and base64, pixel access, drawing surfaces
// into contexts and the shared surfaces of files.
// ======================================================================================

// Releases the caller's pixel memory of a surface made over it; it is given the release
// argument that came with the pixels.
typedef void (*jgraphics_image_release_fn)(void *arg);

// Wraps the caller's pixels without copying them (A8 pixels sit 4 bytes apart, the
// value in the first); the release function runs when the pixels are let go. Null
// for no data, a size of 0 or less or beyond the bounds, or rows shorter than a line
// (the memory then stays the caller's, unreleased).
RUV_API t_jsurface *jgraphics_image_surface_create_for_data(unsigned char *data, long format, long width,
                                                            long height, long rowbytes,
                                                            jgraphics_image_release_fn release, void *arg);
// The same, premultiplying ARGB32 pixels in place first.
RUV_API t_jsurface *jgraphics_image_surface_create_for_data_premult(unsigned char *data, long format,
                                                                    long width, long height, long rowbytes,
                                                                    jgraphics_image_release_fn release,
                                                                    void *arg);
// An image file by name in a folder (ARGB32); null for path id 0 or an unreadable file.
RUV_API t_jsurface *jgraphics_image_surface_create_from_file(const char *filename, short path);
// The one surface shared by everybody who reads this file of this folder.
RUV_API t_jsurface *jgraphics_image_surface_create_referenced(const char *filename, short path);
// PNG, JPEG or GIF bytes, in the format decoded (an opaque image is RGB24).
RUV_API t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long datalen);
// Base64 text of image file data; text that decodes to no image gives the placeholder.
RUV_API t_jsurface *jgraphics_image_surface_create_from_base64(const char *base64, unsigned long datalen);
// A bundle's image resource "NAME.rvq/Resources/<name>.png", else ".jpg". The bundle is
// its folder's absolute path, or its name ("NAME" or "NAME.rvq") found along the
// search path.
RUV_API t_jsurface *jgraphics_image_surface_create_from_resource(const char *bundle, const char *resname);
// Through the picture service bound at run time; null while there is none.
RUV_API t_jsurface *jgraphics_image_surface_create_from_qtfile(const char *filename, short path);
// The first frame of a movie through the outside video library; null without it.
RUV_API t_jsurface *jgraphics_image_surface_create_from_tzl_movie(const char *fullpath);

// 0, or -1 for no surface, an empty image or a failed write. With dots per inch above
// 0 the PNG carries that pixel density.
RUV_API long jgraphics_image_surface_writepng(t_jsurface *s, const char *filename, short path, long dpi);
// At the highest quality, alpha dropped.
RUV_API long jgraphics_image_surface_writejpeg(t_jsurface *s, const char *filename, short path);
// Types of the writers to memory.
enum { JGRAPHICS_FILEDATA_PNG = 0, JGRAPHICS_FILEDATA_JPEG = 1 };
// A new sysmem_newptr block the caller frees; size 0 for another type.
RUV_API void jgraphics_write_image_surface_to_filedata(t_jsurface *s, long type, void **data, long *datalen);
RUV_API void jgraphics_write_image_surface_to_base64(t_jsurface *s, long type, char **base64, long *datalen);

RUV_API void jgraphics_surface_set_device_offset(t_jsurface *s, double x, double y);
// Either out may be null.
RUV_API void jgraphics_surface_get_device_offset(t_jsurface *s, double *x, double *y);
// Colours unpremultiplied; points outside the image are ignored (read as 0).
RUV_API void jgraphics_image_surface_set_pixel(t_jsurface *s, long x, long y, const jrgba *color);
RUV_API void jgraphics_image_surface_get_pixel(t_jsurface *s, long x, long y, jrgba *color);
// The first byte of the rectangle, with the strides to use; one lock per surface (a
// new lock ends the last). Null for no surface, an empty image or a rectangle that is
// not inside the image.
RUV_API unsigned char *jgraphics_image_surface_lockpixels_readonly(t_jsurface *s, long x, long y, long width,
                                                                   long height, long *linestride,
                                                                   long *pixelstride);
RUV_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface *s, unsigned char *data);
RUV_API unsigned char *jgraphics_image_surface_lockpixels(t_jsurface *s, long x, long y, long width,
                                                          long height, long *linestride, long *pixelstride);
RUV_API void jgraphics_image_surface_unlockpixels(t_jsurface *s, unsigned char *data);
// Transparent black.
RUV_API void jgraphics_image_surface_clear(t_jsurface *s, long x, long y, long width, long height);
// Moves the section by (dx, dy); with a path asked for, *path is a new path (the
// caller's) of the area the move leaves to be repainted.
RUV_API void jgraphics_image_surface_scroll(t_jsurface *s, long x, long y, long width, long height, long dx,
                                            long dy, t_jpath **path);
RUV_API t_jsurface *jgraphics_image_from_surface(t_jsurface *s);

// 1 when image files of the name's kind are read.
RUV_API long jgraphics_image_file_supported(const char *filename, void *unused);
// The readable image types; *alloc 0: the list is not the caller's to free.
RUV_API void jgraphics_getfiletypes(void *unused, short *count, long **types, char *alloc);
// Always 0; the outs are set when the resource was found (a sysmem_newptr block).
RUV_API long jgraphics_get_resource_data(const char *bundle, const char *name, long ntypes, atom *types,
                                         void **data, unsigned long *datasize);

// Scaled from the source rectangle into the destination one, axis-aligned, at the
// opacity of the current colour.
RUV_API void jgraphics_image_surface_draw(t_jgraphics *g, t_jsurface *s, const rect *src, const rect *dest);
// Unscaled, its top-left corner at the user origin.
RUV_API void jgraphics_image_surface_draw_fast(t_jgraphics *g, t_jsurface *s);

RUV_END_C
