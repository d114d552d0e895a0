// The enumeration tables of the sketch's GL commands: lower-case names without "GL_"
// (and, for most tables, integer codes) to GL enumerants, each with the value it gives
// for anything it does not list.
#pragma once

#include <GL/gl.h>

#include "ruv/atom.h"

enum class SketchEnum {
    primitive,
    blend_factor,
    clear_buffer,
    clip_plane,
    face,
    cull_face,
    material_parameter,
    capability,
    hint_target,
    hint_mode,
    light_model_parameter,
    light,
    light_parameter,
    logic_op,
    polygon_mode,
    shade_model,
    texture_env_mode,
    texture_coordinate,
    texture_gen_parameter,
    texture_gen_mode,
    texture_parameter_name,
    texture_parameter_value,
    fog_mode,
};

// The enumerant of the atom by the table: a symbol by its name, any other atom as an
// integer code; a missing atom (null) gives the table's default. The capability table
// answers 0 for anything it does not list (the command then does nothing).
GLenum sketch_enum(SketchEnum table, const atom *a);
// The enumerant of argument i, or the table's default when the list is shorter.
GLenum sketch_enum_arg(SketchEnum table, long argc, atom *argv, long i);
