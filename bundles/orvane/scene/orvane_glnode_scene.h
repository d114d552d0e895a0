// What the nodes read of their scene graphs' records.
#pragma once

namespace node_scene {

// Calls fn for each draw client of the scene graph, under its client-list mutex, when
// clients joined or left since its lists were last sorted; else nothing.
void each_new_draw_client(void *scenegraph, void (*fn)(void *client, void *arg), void *arg);

}  // namespace node_scene
