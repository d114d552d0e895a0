// What the corner pin's class, drawing and mouse share: its corners with their
// attributes and units, and the sizes they are measured against.
#pragma once

#include "tzl_glcornerpin.h"

namespace cornerpin {

inline constexpr char kClass[] = "tzl.gl.cornerpin";

// drawcorners values.
enum : long { kCornersOff = 0, kCornersOn = 1, kCornersOnHover = 2, kCornersOnClick = 3 };

// The attribute of corner i (record order) and its field.
symbol *attr_name(long corner);
float *attr_field(t_tzl_gl_cornerpin *x, long corner);

// The corner set from a value in the current unit, against the stored sizes.
void update_corner(t_tzl_gl_cornerpin *x, long corner, const float *value, symbol *unit);
// The four corners at the destination's corners, not grabbed.
void init_corners(t_tzl_gl_cornerpin *x);
// The four corners from their attributes (in the order upper-left, upper-right,
// lower-left, lower-right).
void corners_from_attrs(t_tzl_gl_cornerpin *x);
// The scene graph the pin's destination draws, or null.
void *scenegraph_of(t_tzl_gl_cornerpin *x);

}  // namespace cornerpin
