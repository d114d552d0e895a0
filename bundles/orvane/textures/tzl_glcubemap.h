// The cube-map texture class "tzl_gl_cubemap": six square faces of `edge_length`
// texels kept in main memory and uploaded as one GL cube-map texture at the next bind.
// Its faces are filled from an equirectangular panorama in a matrix ("panorama_matrix")
// and it writes its panorama back into a matrix ("to_panorama_matrix"). It binds and
// unbinds on a texture unit as a texture does.
#pragma once

#include "platform/tazzle/tazzleapi.h"
#include "tzl_glcontext.h"

#pragma GCC visibility push(default)

#ifdef __cplusplus
extern "C" {
#endif

// The largest edge the faces take; larger requests are clamped to it.
#define TZL_GL_CUBEMAP_MAX_EDGE 1024L
// The texture units whose previous binding the cube map puts back on unbinding.
#define TZL_GL_CUBEMAP_UNITS 32

typedef struct _tzl_gl_cubemap {
    object ob;
    void *ob3d;  // the 3D-object record: destination name and context
    long edge_length;
    symbol *wrap[3];
    float bordercolor[4];
    symbol *filter;
    symbol *mipmap;
    // Six faces in GL's order (+x, -x, +y, -y, +z, -z), each face_edge rows of face_edge
    // texels of red, green, blue, alpha bytes; row 0 is the face's t = 0 (owned).
    unsigned char *faces;
    long face_edge;
    // The size of the panorama last given (0 0 before any).
    long panorama_dim[2];
    long texture_id;  // -1 when there is no GL texture
    tzl_gl_context *gl_context;
    long upload_pending;
    long params_pending;
    long capturing;  // never captures: read by the drawables' texture binding
    long shader_bound;
    tzl_gl_support *support;
    // What each unit had bound and enabled before this cube map was bound on it.
    uint32_t saved_binding[TZL_GL_CUBEMAP_UNITS];
    unsigned char saved_enabled[TZL_GL_CUBEMAP_UNITS];
} tzl_gl_cubemap;

long tzl_gl_cubemap_init(void);
tzl_gl_cubemap *tzl_gl_cubemap_new(symbol *drawto);
void tzl_gl_cubemap_free(tzl_gl_cubemap *x);
// Sets the edge: clamped to 1 .. TZL_GL_CUBEMAP_MAX_EDGE (with a console error when it
// had to be); the faces are resampled to it.
long tzl_gl_cubemap_set_edge_length(tzl_gl_cubemap *x, long edge);

// Binding on a unit (none: the active unit), in the current context.
long tzl_gl_cubemap_bind(tzl_gl_cubemap *x, symbol *s, long argc, atom *argv);
long tzl_gl_cubemap_unbind(tzl_gl_cubemap *x, symbol *s, long argc, atom *argv);
// Releases the GL texture in the current context.
long tzl_gl_cubemap_destroy(tzl_gl_cubemap *x);

// Fills the faces from a 4-plane char matrix holding an equirectangular panorama (the
// matrix's row 0 looks up, its middle column looks along -z); refuses any other matrix.
long tzl_gl_cubemap_panorama_matrix(tzl_gl_cubemap *x, symbol *s, long argc, atom *argv);
// Writes the panorama of the faces into the matrix: 4 planes of char, of the size of
// the panorama last given, else 4 by 2 edges.
long tzl_gl_cubemap_to_panorama_matrix(tzl_gl_cubemap *x, symbol *s, long argc, atom *argv);

// The unit direction of a point (s, t in 0 .. 1) of a face, and the face and point a
// direction meets (the cube-map lookup of GL).
void tzl_gl_cubemap_face_direction(long face, double s, double t, double *dir);
long tzl_gl_cubemap_direction_face(const double *dir, double *s, double *t);

#ifdef __cplusplus
}
#endif

#pragma GCC visibility pop
