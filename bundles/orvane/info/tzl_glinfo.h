// The GL info object "tzl_gl_info": the support record's fields and the GL strings of a
// named drawing destination as read-only attributes, single GL limits by enumerant
// ("glget"), and a report of every renderer of the online displays.
#pragma once

#include "bundles/orvane/context/tzl_glcontext.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/dictionary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _tzl_gl_info {
    object ob;
    symbol *name;                   // the destination reported on
    tzl_gl_support *support;        // the process-wide support record (not owned)
    tzl_gl_context *saved_context;  // current when "setup" ran
} tzl_gl_info;

// Registers the class "tzl_gl_info".
long tzl_gl_info_init(void);
tzl_gl_info *tzl_gl_info_new(symbol *name);
void tzl_gl_info_free(tzl_gl_info *info);

// Makes the destination's context current (kept until "disable") and fills the support
// record from it: 0, or 'EROR' without a destination or without extensions.
long tzl_gl_info_setup(tzl_gl_info *info);
// Makes the context current again that was current at "setup"; 0.
long tzl_gl_info_disable(tzl_gl_info *info);

// Puts the report of every renderer of the online displays into dict, under each
// renderer's GL_RENDERER text; 0.
long tzl_gl_info_query_renderers(tzl_gl_info *info, dictionary *dict);
long tzl_gl_info_query_renderers_osx(tzl_gl_info *info, dictionary *dict);

// One GL limit of the current context: for an enumerant of the limits table, result
// holds a new "atomarray" of one or two integers or one float; else it is left alone.
void *tzl_gl_info_glget(tzl_gl_info *info, symbol *selector, long argc, atom *argv, atom *result);

ruv_err tzl_gl_info_getattr_support(tzl_gl_info *info, void *attr, long *count, atom **atoms);
ruv_err tzl_gl_info_getattr_gl(tzl_gl_info *info, void *attr, long *count, atom **atoms);

// The limits of one group as a dictionary, and all groups under "OpenGL Limits" in dict.
dictionary *glstatus_build_enum_dictionary(tzl_gl_info *info, long group);
long tzl_gl_info_append_opengl_limits(tzl_gl_info *info, dictionary *dict);

#ifdef __cplusplus
}
#endif
