// What the model's files share besides the records: the importer's private messages,
// the node walks, and the conversion of Assimp matrices.
#pragma once

#include <string>

#include "bundles/orvane/models/tzl_glmodel.h"
#include "ruv/symbol.h"

namespace tzl_glmodel {

inline symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// A row-major Assimp 4 x 4 as the engine's column-major 16 floats.
void aimat_to_columns(const void *aimat, float *out);

// Every node's world transform and position again from the local transforms, the root
// first.
void update_world(model_node *root);

// The local transform of translation, unit quaternion (x y z w) and scale.
void compose(float *out, const float *position, const float *quat, const float *scale);

// Hands a scene the caller built to the importer as if it had read it from a file
// (the importer takes it and frees it with `delete`); answers 0 when it was taken.
long model_importer_take_scene(void *importer, aiScene *scene);

// Sends a mesh's material "bind" or "unbind" for the model, which goes as an object atom:
// the material's messages take atom lists.
void send_to_material(void *material, symbol *message, t_tzl_gl_model *model);

// The text of the animation-node box of a node: the class, "@name" and the name as one
// symbol (quoted where it needs to be).
std::string node_box_text(symbol *name);

}  // namespace tzl_glmodel
