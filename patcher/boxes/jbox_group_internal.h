// The box group record and what the group files share about it.
#pragma once

#include <vector>

#include "ruv/core.h"
#include "ruv/jboxgroup.h"

class BoxGroupComponent;

struct _jboxgroup {
    object ob;
    long index;                                    // position in the patcher's list, from 1
    std::vector<object *> *boxes;                  // in the order they joined; not owned
    std::vector<BoxGroupComponent *> *components;  // at most one per view
    std::vector<object *> *views;                  // the views the group hears
    object *patcher;
};

BoxGroupComponent *jboxgroup_component_for(jboxgroup *g, object *view);
// A frame component being destroyed leaves its group's list.
void jboxgroup_forget_component(jboxgroup *g, BoxGroupComponent *c);
const std::vector<object *> &jboxgroup_boxlist(jboxgroup *g);
// The patcher's groups in list order.
std::vector<jboxgroup *> jboxgroup_groups_of(object *patcher);
bool jboxgroup_valid(void *g);
// Numbers the groups 1, 2, 3 ... in list order and repaints their frames.
void jboxgroup_renumber(object *patcher);

// What a group asks of the frames it keeps on the canvases above it, which the canvas
// fills in as the library loads. `make` is null until then, so no frame exists
// without the rest.
struct BoxGroupFaces {
    // A frame on the canvas (a patcher component) around the boxes.
    BoxGroupComponent *(*make)(void *canvas, jboxgroup *g, const std::vector<object *> &boxes);
    void (*destroy)(BoxGroupComponent *c);
    object *(*view)(BoxGroupComponent *c);
    void (*set_selected)(BoxGroupComponent *c, bool selected);
    void (*set_boxes)(BoxGroupComponent *c, const std::vector<object *> &boxes);
    void (*show)(BoxGroupComponent *c);
    void (*fade)(BoxGroupComponent *c);
    void (*repaint)(BoxGroupComponent *c);
};
RUV_API BoxGroupFaces &jboxgroup_faces();
