// What the set-up and the record's handlers share: the names they use.
#pragma once

#include "ruv/core.h"
#include "tzl_ob3d.h"

namespace ob3d_internal {

struct Names {
    symbol *empty, *finder, *get_offset, *get, *getoffset, *gettype, *getsize, *getoffsetcount, *ob3d_ui,
        *render, *camera_class, *node_class, *context_view, *anim_node, *name, *target, *set_type,
        *alphablend, *deflt, *none, *rebuild_geometry, *mat_diffuse, *color, *gl_color, *blend, *blend_mode,
        *drawto, *parent, *local, *autos, *scalefactor, *setup, *get_render_ptr, *lighting_enable,
        *auto_material, *fog, *patcher_key, *reg, *enable, *matrix_class, *getcontextview, *get_root_owner;
};

const Names &names();

// The `shininess` setter: the value clipped to 0..255.
long shininess_set(void *x, void *attr, long ac, atom *av);

}  // namespace ob3d_internal
