// The animation node "tzl_anim_node": the position, orientation and scale of one
// drawable, its place in a hierarchy of nodes linked by parent name, its look-at, and
// its world transform. Drawables read the fields below; everything else goes through
// the node's attributes and messages (docs/anim-node.md).
#pragma once

#include "platform/tazzle/tazzleapi.h"

// Kinds, from the class name given with "set_type".
enum {
    TZL_ANIM_KIND_PLAIN = 0,
    TZL_ANIM_KIND_RENDER = 1,  // "tzl_gl_render"
    TZL_ANIM_KIND_NODE = 2,    // "tzl_gl_node"
};

typedef struct _tzl_anim_node {
    object ob;
    symbol *name;  // the registered name, unique
    symbol *target;
    symbol *animmode;
    symbol *rotate_order;
    long matrixoutput;
    symbol *anim;  // the parent's name; the empty symbol for none
    float position[3];
    float anchor[3];
    float quat[4];
    float rotatexyz[3];
    float scale[3];
    float lookat[3];
    float up[3];
    long inherit_position;
    long inherit_rotate;
    long inherit_scale;
    long tripod;
    long locklook;
    long kind;
    long changed;  // non-zero: the world transform must be recomputed
    long dirty;    // set by a drawable on a node it has just attached
    float worldpos[3];
    float worldquat[4];
    float worldscale[3];
    float worlddir[3];
    float worldtransform[16];
    unsigned long stamp;         // changes with every recomputation that changes the world values
    unsigned long parent_stamp;  // the parent's stamp the world transform was made from
} t_tzl_anim_node;

// x as an animation node, or null when it is none.
TAZZLE_API t_tzl_anim_node *tzl_anim_node_cast(void *x);
