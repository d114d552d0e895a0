// The model drawable "tzl_gl_model": a scene of meshes read by the importer
// "tzl_gl_model_assimp", placed by its node records, skinned to bones, moved by the
// animator "tzl_gl_model_animator", drawn per node in one of four ways and sent out as
// matrices. The records here are shared by the model, its meshes, the importer and the
// animator, and read by the folder's tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "bundles/orvane/entry/tzl_glutil.h"
#include "bundles/orvane/geometry/tzl_glcache.h"
#include "bundles/orvane/geometry/tzl_glchunk.h"
#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/hashtab.h"
#include "ruv/linklist.h"

struct aiScene;
struct aiNode;
struct aiMesh;
struct aiBone;
struct aiMaterial;

// Filled by the importer's `load_scene`, cleared by unloading: nine words.
typedef struct _model_scene_info {
    const aiScene *scene;
    int64_t numgroups;
    int64_t normals;  // a mesh has normals: the normal client array is used
    int64_t hasbones;
    hashtab *nodes;       // node name -> model_node
    linklist *nodenames;  // node name symbols in the importer's order
    struct _model_node *root;
    float *normalization;  // 16 float32, column-major
    int64_t reserved;
} model_scene_info;

// One per scene node, made and owned by the importer. The model reads the fields at
// their fixed offsets; the others are the importer's and the animator's.
typedef struct _model_node {
    object ob;                   // 0: unused header
    symbol *name;                // 32
    const aiNode *ainode;        // 40
    const aiBone *bone;          // 48: written by the skeleton building
    struct _model_node *parent;  // 56
    int64_t index;               // 64: in the importer's order
    int64_t animenable;          // 72: the animator may move the node
    int64_t marked;              // 80: copied to the clipboard
    int64_t bound;               // 88: follows an animation node (nodebind)
    linklist *children;          // 96: child node records
    int64_t boneflag;            // 104
    symbol *bound_name;          // 112: the animation node followed
    float reserved[10];          // 120
    float world_position[3];     // 160
    float pad;                   // 172
    float local[16];             // 176: transform relative to the parent
    float world[16];             // 240
    float initial[16];           // 304: the local transform nodereset goes back to
} model_node;

// The node record's fixed places.
static_assert(offsetof(model_node, name) == 32, "node name");
static_assert(offsetof(model_node, ainode) == 40, "node ainode");
static_assert(offsetof(model_node, bone) == 48, "node bone");
static_assert(offsetof(model_node, parent) == 56, "node parent");
static_assert(offsetof(model_node, marked) == 80, "node marked");
static_assert(offsetof(model_node, children) == 96, "node children");
static_assert(offsetof(model_node, boneflag) == 104, "node bone flag");
static_assert(offsetof(model_node, world_position) == 160, "node world position");
static_assert(offsetof(model_node, world) == 240, "node world transform");

// Render flags (shared with the importer's `getmtlmode`).
enum : int64_t {
    TZL_MODEL_MTL_IGNORE = 0x4,
    TZL_MODEL_MTL_DIFFUSE = 0x8,
    TZL_MODEL_MTL_ALL = 0x10,
    TZL_MODEL_MTL_MATERIAL = 0x20,
    TZL_MODEL_TEX_NONE = 0x40,
    TZL_MODEL_TEX_OWN = 0x80,
    TZL_MODEL_TEX_GROUP = 0x100,
    TZL_MODEL_SHADOW = 0x200,
    TZL_MODEL_MANY_TARGETS = 0x400,
};

// One per scene material.
typedef struct _tzl_gl_model_mat {
    object ob;
    symbol *modelname;
    const aiMaterial *aimat;
    void *material;  // tzl_gl_material made in the model's destination, or null
    void *dict;      // kernel dictionary
    symbol *dictname;
    // The colours `mat_build` gave the material, also where no material object exists.
    float diffuse[4], specular[4], ambient[4], emission[4];
    float shininess;
} tzl_gl_model_mat;

typedef struct _tzl_gl_model_bone {
    object ob;
    symbol *name;
    const aiNode *node;
    const aiBone *bone;
    float offset[16];
    float skin[16];
    float normal[9];
} tzl_gl_model_bone;

typedef struct _tzl_gl_model_mesh {
    void *owner;  // the model's t_ob3d
    const aiMesh *mesh;
    void *importer;
    symbol *grouptexture;
    linklist *texnames;
    tzl_gl_model_mat *material;
    tzl_glchunk *chunk;
    tzl_gl_cache *indices;
    tzl_gl_vbo *vbos[4];  // index, vertex, texture coordinates, normals
    tzl_gl_cache *tangents;
    tzl_gl_cache *bitangents;
    int64_t texmode;
    int64_t hasmattex;
    int64_t indisplaylist;
    linklist *nodenames;
    hashtab *bones;
    linklist *bonenames;
    float *positions;
    float *normals;
    int64_t normalize;
    float normalization[16];
    float prev_modelview[16];
    int64_t faces;  // faces of three indices, the only ones drawn
} tzl_gl_model_mesh;

typedef struct _tzl_gl_model {
    object ob;
    t_ob3d *ob3d;
    void *importer;
    model_scene_info info;
    uint32_t displaylist_id;
    int64_t material_mode;
    int64_t renderflags;
    int64_t displaylist;
    int64_t verbose;
    int64_t recalc;
    symbol *lasttexture;
    int64_t lasttexmap;
    int64_t drawgroup;
    int64_t curmesh;
    symbol *file;
    symbol *mode;
    tzl_gl_model_mesh *meshes;
    int64_t normalize;
    float invxform[16];
    int64_t nodeaxes;
    int64_t drawskeleton;
    linklist *skeleton;
    void *animator;
    int64_t animblendmode;
    int64_t numanimations;
    linklist *textures;
    linklist *materials;
    int64_t destchanged;
    int64_t defer_set_file;
    int64_t sceneloaded;
    int64_t fileread;
    void *clipboard_patcher;
    int64_t meshcount;  // meshes in `meshes`
} t_tzl_gl_model;

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

long tzl_gl_model_init(void);
long tzl_gl_model_assimp_init(void);
long tzl_gl_model_animator_init(void);

// The model's steps, for the folder and its tests.
t_tzl_gl_model *tzl_gl_model_new(symbol *dest_name);
void tzl_gl_model_free(t_tzl_gl_model *x);
void *tzl_gl_model_read_typed(t_tzl_gl_model *x, symbol *s, long argc, atom *argv, atom *rv);
void model_init_groups(t_tzl_gl_model *x, symbol *dest);
void model_bindtexture(t_tzl_gl_model *x, tzl_gl_drawinfo *di, symbol *name, long unit);
void model_begin_buffer(t_tzl_gl_model *x);
void model_end_buffer(t_tzl_gl_model *x, tzl_gl_drawinfo *di);
long model_build_display_lists(t_tzl_gl_model *x, bool compile);
void tzl_gl_model_mat_apply(t_tzl_gl_model *x, tzl_gl_model_mat *m, int64_t flags, bool matrixoutput);
void tzl_gl_model_mat_write_dict(tzl_gl_model_mat *m, dictionary *d);
void recursive_createnodeobtree(object *patcher, model_node *node, object *parent_box, long x, long &y);
long tzl_gl_model_read(t_tzl_gl_model *x, symbol *s, long argc, atom *argv);
long tzl_gl_model_draw(t_tzl_gl_model *x);
long model_load_scene(t_tzl_gl_model *x);
void model_unload_scene(t_tzl_gl_model *x);
long model_matrixoutput(t_tzl_gl_model *x);

// The meshes.
tzl_gl_model_mesh *tzl_gl_model_mesh_new_list(void *owner, void *importer, long count);
void tzl_gl_model_mesh_free_list(long count, tzl_gl_model_mesh *meshes);
void tzl_gl_model_mesh_build_groups(tzl_gl_model_mesh *meshes, long count, const aiScene *scene,
                                    long normalize, const float *normalization);
void recursive_meshattachnode(model_node *node, t_tzl_gl_model *x);
void model_build_skeleton(model_node *node, t_tzl_gl_model *x);
void tzl_gl_model_mesh_doskinning(tzl_gl_model_mesh *mesh, hashtab *nodes, const float *invxform);
typedef void (*tzl_gl_model_mesh_drawfn)(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di);
void model_render_mesh(t_tzl_gl_model *x, tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di,
                       tzl_gl_model_mesh_drawfn draw, hashtab *nodes, const float *invxform);
void model_render_scene(t_tzl_gl_model *x, tzl_gl_drawinfo *di, tzl_gl_model_mesh_drawfn draw,
                        bool matrixoutput);
void tzl_gl_model_mesh_drawimmediate(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di);
void tzl_gl_model_mesh_drawvar(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di);
void tzl_gl_model_mesh_drawvbo(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di);
void tzl_gl_model_mesh_drawchunk(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di);
void tzl_gl_model_node_drawbones(model_node *node, const float *parent_position);
void tzl_gl_model_node_drawaxes(model_node *node);
const aiNode *find_node_with_name(const aiNode *node, symbol *name, symbol *modelname);
// The texture units a mesh's coordinates feed: `texturecount` limited to the context's
// units, at least 1.
long tzl_gl_model_texunits(tzl_gl_drawinfo *di);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
