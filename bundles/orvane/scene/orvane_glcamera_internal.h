// What the camera's class and its geometry share.
#pragma once

#include "ruv/core.h"
#include "tzl_glcamera.h"

namespace camera_internal {

struct Names {
    symbol *empty, *standard, *frustum, *normalized, *absolute, *worldpos, *worldquat, *lookat, *locklook,
        *tripod, *position, *capture, *fsaa, *node_class, *is_valid, *scalefactor, *drawto, *erase_color,
        *dim;
};

const Names &names();

// The world position and quaternion of the camera's animation node.
void node_world(t_tzl_gl_camera *x, float *pos, float *quat);
// The `fsaa` of the node that owns the camera's scene graph while that node captures;
// else 0.
long node_fsaa(t_tzl_gl_camera *x);

}  // namespace camera_internal
