// The code-generation interface of the generated-code pass, as far as this system has
// it: the generator itself (code-generating patchers compiled to shader descriptions) is
// not here. In its place the interface reads a prepared shader description,
// "NAME.tzs" for the `yaz` name NAME, found by its bare name on the search path, and
// hands it to its owner's compiler, with the owner's "cache_params" before (and
// "build_reset" when the name is not the one compiled last, so that the same
// description read again keeps the values the user set) and "compare_params" after.
// Expressions, expression code and code export
// report "not available".
#pragma once

#include "ruv/core.h"

// The interface is answered from the bundle, under its own names, as the framework's is.
#define TZL_YAZ_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _tzl_yaz_interface tzl_yaz_interface;

TZL_YAZ_API tzl_yaz_interface *tzl_yaz_interface_new(void);
TZL_YAZ_API void tzl_yaz_interface_free(tzl_yaz_interface *x);
TZL_YAZ_API void tzl_yaz_interface_set_owner(tzl_yaz_interface *x, void *owner);
TZL_YAZ_API void *tzl_yaz_interface_get_owner(tzl_yaz_interface *x);

// `yaz`: setting a name loads and compiles its description (the empty symbol clears it).
TZL_YAZ_API symbol *tzl_yaz_interface_get_yaz(tzl_yaz_interface *x);
TZL_YAZ_API void tzl_yaz_interface_set_yaz(tzl_yaz_interface *x, symbol *name);
TZL_YAZ_API symbol *tzl_yaz_interface_get_title(tzl_yaz_interface *x);
TZL_YAZ_API void tzl_yaz_interface_set_title(tzl_yaz_interface *x, symbol *title);
TZL_YAZ_API symbol *tzl_yaz_interface_get_exportfolder(tzl_yaz_interface *x);
TZL_YAZ_API void tzl_yaz_interface_set_exportfolder(tzl_yaz_interface *x, symbol *folder);
// 1 while a name is set whose description has not been compiled.
TZL_YAZ_API long tzl_yaz_interface_get_dirty(tzl_yaz_interface *x);
TZL_YAZ_API void *tzl_yaz_interface_get_patcher(tzl_yaz_interface *x);

// The back end, mode and output description the owner asks for.
TZL_YAZ_API void tzl_yaz_interface_set_backend(tzl_yaz_interface *x, symbol *backend, symbol *mode);
TZL_YAZ_API void tzl_yaz_interface_update_domain(tzl_yaz_interface *x);
TZL_YAZ_API void tzl_yaz_interface_set_output(tzl_yaz_interface *x, long planecount, symbol *type,
                                              long dimcount);

// "load" with a name: as setting `yaz`. "compile": reads the current name's
// description again. 0, or 'EROR' when there is nothing to read.
TZL_YAZ_API long tzl_yaz_interface_load(tzl_yaz_interface *x, long argc, atom *argv);
TZL_YAZ_API long tzl_yaz_interface_compile(tzl_yaz_interface *x);
// Not available here: each reports so.
TZL_YAZ_API long tzl_yaz_interface_expr(tzl_yaz_interface *x, symbol *expression);
TZL_YAZ_API long tzl_yaz_interface_exprcode(tzl_yaz_interface *x, long argc, atom *argv);
TZL_YAZ_API long tzl_yaz_interface_exportcode(tzl_yaz_interface *x, long argc, atom *argv);
TZL_YAZ_API long tzl_yaz_interface_fullcode(tzl_yaz_interface *x, long argc, atom *argv);

#ifdef __cplusplus
}
#endif
