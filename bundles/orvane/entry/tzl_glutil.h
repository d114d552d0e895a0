// The drawables' GL helpers: the draw-info record of one drawing pass, texture
// coordinates on every active unit, binding and capturing the textures a drawable
// names, errors posted on behalf of a drawable, and the placeholder drawable class
// "tzl_gl_implicit".
#pragma once

#include "bundles/orvane/context/tzl_glcontext.h"
#include "ruv/core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Filled for one drawing pass of a drawable: the current context and the drawable's
// 3D-object record (a t_ob3d).
typedef struct _tzl_gl_drawinfo {
    tzl_gl_context *context;
    void *ob3d;
} tzl_gl_drawinfo;

// 0, 'INVP' without a record to fill, 'EROR' without a current context or a 3D-object
// record; the error is posted for the drawable.
long tzl_gl_drawinfo_setup(void *drawable, tzl_gl_drawinfo *di);
// The units a drawable's textures use: the smaller of the context's texture units and
// the drawable's texture count.
long tzl_gl_drawinfo_active_textures(tzl_gl_drawinfo *di);

// The current texture coordinate, on the fixed-function unit and on each active unit.
void tzl_gl_texcoord1f(tzl_gl_drawinfo *di, float s);
void tzl_gl_texcoord2f(tzl_gl_drawinfo *di, float s, float t);
void tzl_gl_texcoord3f(tzl_gl_drawinfo *di, float s, float t, float r);
void tzl_gl_texcoord1fv(tzl_gl_drawinfo *di, float *v);
void tzl_gl_texcoord2fv(tzl_gl_drawinfo *di, float *v);
void tzl_gl_texcoord3fv(tzl_gl_drawinfo *di, float *v);

// A drawable's textures by registered name: with a name that one on `unit`; without,
// each of the drawable's texture names on its own unit. Names of nothing, or of objects
// that are no texture, are skipped.
long tzl_gl_bindtexture(tzl_gl_drawinfo *di, symbol *name, long unit);
long tzl_gl_unbindtexture(tzl_gl_drawinfo *di, symbol *name, long unit);
long tzl_gl_dobindtexture(void *ob3d, symbol *name, long unit);
long tzl_gl_dounbindtexture(void *ob3d, symbol *name, long unit);

// Drawing into the named texture, or into the first `count` of the drawable's capture
// names (the first texture captures, the others are its further targets).
long tzl_gl_begincapture(tzl_gl_drawinfo *di, symbol *name, long count);
long tzl_gl_endcapture(tzl_gl_drawinfo *di, symbol *name, long count);
long tzl_gl_dobegincapture(tzl_gl_drawinfo *di, symbol *name);
long tzl_gl_doendcapture(tzl_gl_drawinfo *di, symbol *name);

// Errors for a drawable: posted on the box its 3D-object record names, else on the
// active error object, else on the engine's current error object, else on the drawable.
void tzl_gl_object_error(void *obj, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The GL error check, posted as the drawable's.
long tzl_gl_object_report_error(void *obj, const char *label);

// The texture class's name, "tzl_gl_texture", and whether an object is of that class.
symbol *tzl_gl_texture_classname(void);
long tzl_gl_object_is_texture(void *obj);
// Makes sure *slot holds a texture: an object of another class there is freed; a texture
// there stays (0); else a new texture of the destination `name` is stored (1; 0 and an
// empty slot when none can be made).
long tzl_gl_texture_get(void **slot, symbol *name);

// An object of a GL class made by name in the destination `dest`, whichever way the
// class takes its arguments (the name alone, or as one atom); null when the class is
// not there or refuses.
void *tzl_gl_new_in_destination(symbol *classname, symbol *dest);

// Registers "tzl_gl_implicit" (once); the scene graph's class registration calls it.
long tzl_gl_implicit_init(void);

#ifdef __cplusplus
}
#endif
