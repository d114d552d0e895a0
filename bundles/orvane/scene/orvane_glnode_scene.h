// What the nodes and render targets read of their scene graphs' records.
#pragma once

extern "C" {
// The passes and materials of the scene graph's typed lists; 0 or none for no scene graph.
long tzl_gl_scenegraph_pass_count(void *scenegraph);
void *tzl_gl_scenegraph_get_pass(void *scenegraph, long n);
long tzl_gl_scenegraph_material_count(void *scenegraph);
}

namespace node_scene {

// Calls fn for each draw client of the scene graph, under its client-list mutex, when
// clients joined or left since its lists were last sorted; else nothing.
void each_new_draw_client(void *scenegraph, void (*fn)(void *client, void *arg), void *arg);

}  // namespace node_scene
