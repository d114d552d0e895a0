// Material files: export and import of a drawable's or material's surface description
// (the messages export_material and import_material, and the matfile attribute), and
// the helpers they are made of.
#pragma once

#include "ruv/core.h"
#include "ruv/dictionary.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TZL_MTLFILE_API __attribute__((visibility("default")))

TZL_MTLFILE_API long tzl_ob3d_export_material(void *x, symbol *s, long ac, atom *av);
TZL_MTLFILE_API long tzl_ob3d_import_material(void *x, symbol *s, long ac, atom *av);
// The file's potential path in the folder, slash-separated from the root.
TZL_MTLFILE_API symbol *tzl_ob3d_full_path(const char *name, short path);
TZL_MTLFILE_API void tzl_ob3d_get_material_attr(dictionary *d, void *x, symbol *name);
TZL_MTLFILE_API void tzl_ob3d_set_material_attr(dictionary *d, void *x, symbol *name);
TZL_MTLFILE_API void tzl_ob3d_set_shading_model(dictionary *d, symbol *name, void *x);
TZL_MTLFILE_API dictionary *tzl_ob3d_get_named_dictionary(dictionary *d, symbol *name);
TZL_MTLFILE_API void tzl_ob3d_apply_material_state(void *x, dictionary *d);
// Sends the material "param" with the entry's key and at most 31 of its values.
TZL_MTLFILE_API void tzl_ob3d_set_internal_material_params(dictionary *d, symbol *key, void *material);
TZL_MTLFILE_API void tzl_ob3d_material_setup(void *x);

#ifdef __cplusplus
}
#endif
