// The model's importer "tzl_gl_model_assimp": reads a model file through Assimp on the
// caller's thread and keeps the result aside, hands it to the model as its scene when the
// model loads (on the main thread, between frames), makes one node record per scene
// node with its local and world transforms, fits the scene into a unit cube centred on
// the origin when normalising, makes the textures named by materials from the files
// beside the model, fills materials, and moves nodes on request.
#include <assimp/cimport.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/models/orvane_glmodel_internal.h"
#include "platform/tazzle/tazzle_anim_node.h"
#include "ruv/atom.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

using namespace tzl_glmodel;

namespace {

// A scene and how it goes back: read scenes to the library, built ones by delete.
struct SceneHold {
    // Null after release, so releasing the same hold twice does nothing the second time.
    aiScene *scene = nullptr;
    bool built = false;
    std::string folder{'.'};  // where the file's textures are looked for
};

// The two ways back must not be mixed: a scene from the library has to go through aiReleaseImport,
// and one the caller made with new has to be deleted. Only the scene goes here; the caller deletes
// the hold itself afterwards.
void release(SceneHold &h)
{
    if (!h.scene) return;
    if (h.built) delete h.scene;
    else aiReleaseImport(h.scene);
    h.scene = nullptr;
}

struct Importer {
    object ob;
    void *model;
    // These and smoothing_angle are written through the class attributes and used only while a
    // file is read, so a change takes effect at the next "read" and leaves a scene already held as
    // it is.
    long gen_normals, gen_tangents, fix_normals, optimize, find_instances;
    float smoothing_angle;
    // Not an attribute: load_scene sets it from its argument and "normalize" may change it between
    // loads.
    long normalize;
    // Read on the caller's thread, taken by the next load on the main thread.
    std::atomic<SceneHold *> pending;
    SceneHold *current;  // the scene the nodes are made from, kept across unloads
    // Owns the node records. Parents come before their children, so front() is the root, which is
    // where update_world has to start.
    std::vector<model_node *> *nodes;
    // Finds a record by its node name. Where several nodes share a name it holds one of them, so
    // only the vector reaches them all.
    hashtab *table;
    linklist *names;
    // Holds a uniform scale and a translation, no rotation. load_scene hands out a pointer to this
    // array, not a copy, so a later change shows through info->normalization.
    float normalization[16];
    // Undoes the root node's own transform, so that positions are measured relative to the root.
    float root_inverse[16];
    float *invxform;  // the model's, from the last getinvxform
    // Keyed by the full path built in importer_create_mesh_texture. A null value marks a file that
    // was missing and has been reported.
    std::map<std::string, void *> *textures;
};

t_tzl_class *g_class = nullptr;

// A directory with the wanted name does not count, nor does a path that stat can't reach.
bool is_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file for a name from a patch: as given, else found along the search path.
std::string resolve(const char *name)
{
    // An empty result means not found; importer_read tests for it and reports the name.
    if (!name || !*name) return {};
    if (is_file(name)) return name;
    char found[4096];
    snprintf(found, sizeof found, "%s", name);
    short path = 0;
    long type = 0;
    // Zero means found. The hit is turned into an absolute system path and tested once more,
    // because Assimp and the texture folder both work from a plain path on disk.
    if (locatefile_extended(found, &path, &type, nullptr, 0) == 0) {
        char full[4096] = {0};
        if (path_toabsolutesystempath(path, found, full) == 0 && is_file(full)) return full;
    }
    return {};
}

// Triangles are asked for whatever the attributes say, because the mesh code draws only faces with
// three indices. Sorting by primitive type goes with the SBP_REMOVE setting in importer_read,
// which drops the point and line meshes that the sorting separates out.
unsigned read_flags(const Importer *x)
{
    unsigned flags = aiProcess_Triangulate | aiProcess_SortByPType;
    if (x->gen_normals) flags |= aiProcess_GenSmoothNormals;
    if (x->gen_tangents) flags |= aiProcess_CalcTangentSpace;
    if (x->fix_normals) flags |= aiProcess_FixInfacingNormals;
    if (x->optimize) flags |= aiProcess_OptimizeMeshes | aiProcess_JoinIdenticalVertices;
    if (x->find_instances) flags |= aiProcess_FindInstances;
    return flags;
}

// Puts a hold in the pending slot and frees the one it pushes out, which no load has taken. The
// atomic exchange lets a read on one thread meet a load on another with each hold going to exactly
// one of them. Passing null just empties the slot.
void offer(Importer *x, SceneHold *hold)
{
    SceneHold *old = x->pending.exchange(hold);
    if (old) {
        release(*old);
        delete old;
    }
}

// "read": the selector, atom count, atoms and a two-atom reply; 0 when the file was read.
long importer_read(Importer *x, symbol *, long argc, atom *argv, atom *reply)
{
    symbol *name = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : S("");
    // The reply is filled in before anything can fail, so each early return leaves the name with a
    // 0 beside it. The caller must provide room for two atoms.
    if (reply) {
        atom_setsym(reply, name);
        atom_setlong(reply + 1, 0);
    }
    const std::string file = resolve(name->name);
    if (file.empty()) {
        object_error(nullptr, "tzl.gl.model: can't find file %s", name->name);
        return TZL_ERR_GENERIC;
    }
    aiPropertyStore *props = aiCreatePropertyStore();
    aiSetImportPropertyFloat(props, AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, x->smoothing_angle);
    aiSetImportPropertyInteger(props, AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene *scene = aiImportFileExWithProperties(file.c_str(), read_flags(x), nullptr, props);
    // The properties matter only during the import, so they are released before the result is
    // looked at, on success and failure alike.
    aiReleasePropertyStore(props);
    if (!scene || !scene->mRootNode) {
        object_error(nullptr, "tzl.gl.model: error reading %s: %s", name->name, aiGetErrorString());
        // A scene can come back without a root node. It still belongs to the library and is
        // released here, since nothing later would own it.
        if (scene) aiReleaseImport(scene);
        return TZL_ERR_GENERIC;
    }
    auto *hold = new SceneHold;
    hold->scene = const_cast<aiScene *>(scene);
    // For "/models/cat/cat.obj" the folder is "/models/cat", where relative texture names are then
    // looked for. A path with no slash gives ".", the working directory.
    const size_t slash = file.find_last_of('/');
    hold->folder = slash == std::string::npos ? "." : file.substr(0, slash);
    offer(x, hold);
    if (reply) atom_setlong(reply + 1, 1);
    return 0;
}

// The child lists, the table and the name list all keep their elements, so freeing them leaves the
// records alone and the vector deletes each record once. Pointers given out by the last load
// (info->nodes, info->nodenames, info->root) are dead after this.
void free_nodes(Importer *x)
{
    for (model_node *n : *x->nodes) {
        if (n->children) object_free(n->children);
        delete n;
    }
    x->nodes->clear();
    if (x->table) object_free(x->table);
    if (x->names) object_free(x->names);
    x->table = nullptr;
    x->names = nullptr;
}

// Makes the record for one node, then recurses into its children, so records are numbered depth
// first. A root with children A and B, where A has a child C, gives root 0, A 1, C 2, B 3. The
// table and name list must exist before the first call.
model_node *make_nodes(Importer *x, const aiNode *ai, model_node *parent)
{
    auto *n = new model_node();
    n->name = S(ai->mName.C_Str());
    // Points into the scene, so a record is of use only while that scene is held.
    n->ainode = ai;
    n->parent = parent;
    n->index = (int64_t)x->nodes->size();
    n->animenable = 1;
    n->children = linklist_new();
    linklist_flags(n->children, ELEMENT_KEEP);
    aimat_to_columns(&ai->mTransformation, n->local);
    // The file's own transform is the first initial one; "nodereset" returns to it until
    // "nodesetinitial" replaces it.
    std::memcpy(n->initial, n->local, sizeof n->initial);
    // Has to come before the recursion: the index was taken from the current size, and the root
    // must end up at the front.
    x->nodes->push_back(n);
    // The first node of a name is the one found by it.
    void *there = nullptr;
    if (hashtab_lookup(x->table, n->name, &there) != 0) {
        hashtab_store(x->table, n->name, n);
        linklist_append(x->names, n->name);
    }
    for (unsigned i = 0; ai->mChildren && i < ai->mNumChildren; ++i)
        if (ai->mChildren[i]) linklist_append(n->children, make_nodes(x, ai->mChildren[i], n));
    return n;
}

// The box of every mesh under the nodes that place it, relative to the root; the
// normalisation maps it into the cube of side 1 about the origin.
void make_normalization(Importer *x, const aiScene *scene)
{
    // Stays the identity when the scene has no vertices to measure.
    tzl_mat4_identity(x->normalization);
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (model_node *n : *x->nodes) {
        float rel[16];
        // Taking the root's transform out first makes the box match the order in write_invxform,
        // where the normalisation is applied after the inverse root.
        tzl_mat4_mult(rel, x->root_inverse, n->world);
        for (unsigned k = 0; n->ainode->mMeshes && k < n->ainode->mNumMeshes; ++k) {
            const unsigned mi = n->ainode->mMeshes[k];
            // A node may name a mesh index that the scene does not have; it is skipped.
            if (!scene->mMeshes || mi >= scene->mNumMeshes || !scene->mMeshes[mi]) continue;
            const aiMesh *m = scene->mMeshes[mi];
            for (unsigned v = 0; v < m->mNumVertices; ++v) {
                const float p[4] = {m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z, 1};
                float q[4];
                tzl_mat4_transform4(q, rel, p);
                for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], q[a]), hi[a] = std::max(hi[a], q[a]);
            }
        }
    }
    // With no vertex seen, lo is still +infinity and hi -infinity, and the identity set above is
    // kept.
    if (!(lo[0] <= hi[0])) return;
    // One scale for all three axes keeps the proportions, so only the longest side reaches 1. A
    // box of x 2..6, y 0..2, z 0..1 has extent 4 and scale 0.25; x moves by -(2+6)/2*0.25 = -1, so
    // x runs from -0.5 to 0.5 and y from -0.25 to 0.25. A single point has extent 0 and is only
    // centred.
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const float s = extent > 0 ? 1.0f / extent : 1.0f;
    const float scale[3] = {s, s, s};
    const float move[3] = {-(lo[0] + hi[0]) / 2 * s, -(lo[1] + hi[1]) / 2 * s, -(lo[2] + hi[2]) / 2 * s};
    tzl_mat4_set_scale(x->normalization, scale);
    tzl_mat4_set_translation(x->normalization, move);
}

// Writes straight into the model's matrix, and does nothing until getinvxform has supplied the
// address. With unit set, or with normalising off, only the inverse root is written and the model
// keeps the size it has in the file.
void write_invxform(Importer *x, bool unit)
{
    if (!x->invxform) return;
    if (x->normalize && !unit) tzl_mat4_mult(x->invxform, x->normalization, x->root_inverse);
    else std::memcpy(x->invxform, x->root_inverse, sizeof x->root_inverse);
}

long importer_unload_scene(Importer *x)
{
    free_nodes(x);
    // Forgotten so that a later "normalize" or "updateunitnode" can't write through the address
    // before the next getinvxform gives it again.
    x->invxform = nullptr;
    x->textures->clear();  // the model frees the texture objects
    return 0;
}

long importer_load_scene(Importer *x, model_scene_info *info, long normalize, long verbose)
{
    if (!info) return TZL_ERR_INVALID_PTR;
    std::memset(info, 0, sizeof *info);
    // Takes a newly read scene if one waits; otherwise the current one is used again, so a model
    // can be unloaded and loaded without reading its file twice. The old records still point into
    // the scene freed here, but free_nodes does not follow those pointers.
    if (SceneHold *fresh = x->pending.exchange(nullptr)) {
        if (x->current) {
            release(*x->current);
            delete x->current;
        }
        x->current = fresh;
    }
    free_nodes(x);
    if (!x->current || !x->current->scene) return TZL_ERR_GENERIC;
    const aiScene *scene = x->current->scene;
    x->normalize = normalize;
    x->table = hashtab_new(0);
    hashtab_flags(x->table, ELEMENT_KEEP);
    x->names = linklist_new();
    linklist_flags(x->names, ELEMENT_KEEP);
    model_node *root = make_nodes(x, scene->mRootNode, nullptr);
    update_world(root);
    // A root transform that can't be inverted, such as one with a zero scale, is treated as if it
    // were the identity.
    if (!tzl_mat4_invert(x->root_inverse, root->world)) tzl_mat4_identity(x->root_inverse);
    // Needs the world transforms and the inverse root, so it must follow both.
    make_normalization(x, scene);
    info->scene = scene;
    // Counts null entries too, because group i has to stay scene mesh i: nodes refer to meshes by
    // that index.
    info->numgroups = scene->mMeshes ? scene->mNumMeshes : 0;
    for (unsigned i = 0; i < info->numgroups; ++i) {
        const aiMesh *m = scene->mMeshes[i];
        if (!m) continue;
        if (m->mNormals) info->normals = 1;
        if (m->mNumBones) info->hasbones = 1;
    }
    info->nodes = x->table;
    info->nodenames = x->names;
    info->root = root;
    info->normalization = x->normalization;
    if (verbose)
        object_post(nullptr, "tzl.gl.model: %u meshes, %u materials, %u animations, %ld nodes", scene->mNumMeshes,
                    scene->mNumMaterials, scene->mNumAnimations, (long)x->nodes->size());
    return 0;
}

// Before every draw: bound nodes follow their animation nodes, the world transforms are
// brought up to date, and the transform every node transform is multiplied by is written.
long importer_getinvxform(Importer *x, float *out)
{
    if (!out) return TZL_ERR_INVALID_PTR;
    // Kept so that "normalize" and "updateunitnode" can rewrite the matrix between draws. The
    // address must stay valid until the scene is unloaded.
    x->invxform = out;
    if (x->nodes->empty()) {
        tzl_mat4_identity(out);
        return 0;
    }
    for (model_node *n : *x->nodes) {
        if (!n->bound || !n->bound_name) continue;
        // Looked up by name at each draw, so the animation node may be made after the binding or
        // go away later. While none is found, the node keeps the local transform it last had.
        t_tzl_anim_node *a = tzl_anim_node_cast(tzl_object_findregistered(n->bound_name));
        if (a) compose(n->local, a->position, a->quat, a->scale);
    }
    update_world(x->nodes->front());
    write_invxform(x, false);
    return 0;
}

long importer_normalize(Importer *x, long value)
{
    x->normalize = value;
    write_invxform(x, false);
    return 0;
}

// Zero leaves out the normalisation for the moment and any other value puts it back, without
// touching the stored setting. With normalising off there is nothing to switch.
long importer_updateunitnode(Importer *x, long value)
{
    if (x->normalize) write_invxform(x, value == 0);
    return 0;
}

void *importer_getmtlmode(Importer *x, long flags)
{
    // Without a material in the scene there is nothing to apply.
    const aiScene *scene = x->current ? x->current->scene : nullptr;
    // For example, flags with only the diffuse bit set come back with only the ignore bit set;
    // other bits pass through unchanged.
    if (scene && scene->mNumMaterials == 0 && (flags & (TZL_MODEL_MTL_DIFFUSE | TZL_MODEL_MTL_ALL))) {
        flags &= ~(TZL_MODEL_MTL_DIFFUSE | TZL_MODEL_MTL_ALL);
        flags |= TZL_MODEL_MTL_IGNORE;
    }
    return reinterpret_cast<void *>(flags);
}

// Indexed by the slot number given to importer_create_mesh_texture, so the order is part of that
// message's meaning and slots run from 0 to 6.
const aiTextureType kSlots[7] = {aiTextureType_DIFFUSE,  aiTextureType_SPECULAR, aiTextureType_AMBIENT,
                                 aiTextureType_EMISSIVE, aiTextureType_NORMALS,  aiTextureType_HEIGHT,
                                 aiTextureType_SHININESS};

// The texture of a material's slot from the file beside the model, made once per file.
void *importer_create_mesh_texture(Importer *x, const aiMaterial *mat, long slot, symbol *drawto)
{
    if (!mat || slot < 0 || slot > 6 || !x->current) return nullptr;
    aiString path;
    if (aiGetMaterialTexture(mat, kSlots[slot], 0, &path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
        aiReturn_SUCCESS)
        return nullptr;
    std::string name = path.C_Str();
    if (name.empty() || name[0] == '*') return nullptr;  // embedded textures are not read
    // Files written on Windows may name textures with backslashes, which would not split into
    // folders here.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string file = name;
    if (name[0] != '/') {
        file = x->current->folder;
        file += '/';
        file += name;
    }
    // The path alone is the key, so two materials naming one file share the texture made by the
    // first call, whatever drawto the second one passes.
    if (auto it = x->textures->find(file); it != x->textures->end()) return it->second;
    if (!is_file(file)) {
        object_error(nullptr, "tzl.gl.model: can't find texture file %s, drawing untextured", name.c_str());
        // Remembering the miss keeps the error to one per file until the scene is unloaded; later
        // calls get the null from the map.
        x->textures->emplace(file, nullptr);
        return nullptr;
    }
    void *t = tzl_gl_new_in_destination(S("tzl_gl_texture"), drawto);
    if (!t) return nullptr;
    tzl_attr_setsym(t, S("name"), symbol_unique());
    tzl_attr_setsym(t, S("file"), S(file.c_str()));
    x->textures->emplace(file, t);
    return t;
}

// The AI_MATKEY macros expand to key, type and index together, which is how the calls below fill
// three parameters with one name. Without the property the colour is grey at the fallback level
// with alpha 1.
void colour(const aiMaterial *mat, const char *key, unsigned type, unsigned index, float *out, float fallback)
{
    aiColor4D c(fallback, fallback, fallback, 1);
    if (aiGetMaterialColor(mat, key, type, index, &c) != aiReturn_SUCCESS) c = aiColor4D(fallback, fallback, fallback, 1);
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

long importer_mat_build(Importer *, tzl_gl_model_mat *m)
{
    if (!m || !m->aimat) return TZL_ERR_INVALID_PTR;
    float d[4], s[4], a[4], e[4], shininess = 0;
    colour(m->aimat, AI_MATKEY_COLOR_DIFFUSE, d, 0.8f);
    colour(m->aimat, AI_MATKEY_COLOR_SPECULAR, s, 0);
    colour(m->aimat, AI_MATKEY_COLOR_AMBIENT, a, 0.2f);
    colour(m->aimat, AI_MATKEY_COLOR_EMISSIVE, e, 0);
    float opacity = 1;
    // Opacity is a separate property in Assimp and replaces the diffuse alpha when it is given.
    if (aiGetMaterialFloatArray(m->aimat, AI_MATKEY_OPACITY, &opacity, nullptr) == aiReturn_SUCCESS) d[3] = opacity;
    if (aiGetMaterialFloatArray(m->aimat, AI_MATKEY_SHININESS, &shininess, nullptr) != aiReturn_SUCCESS) shininess = 0;
    // 0 to 128 is the range fixed-function OpenGL accepts for shininess.
    shininess = std::clamp(shininess, 0.0f, 128.0f);
    // Kept in the record, and given to the material object when there is one.
    const std::pair<const char *, float *> colours[] = {
        {"mat_diffuse", d}, {"mat_specular", s}, {"mat_ambient", a}, {"mat_emission", e}};
    std::memcpy(m->diffuse, d, sizeof d);
    std::memcpy(m->specular, s, sizeof s);
    std::memcpy(m->ambient, a, sizeof a);
    std::memcpy(m->emission, e, sizeof e);
    m->shininess = shininess;
    if (m->material) {
        for (const auto &[name, v] : colours) tzl_attr_setfloat_array(m->material, S(name), 4, v);
        tzl_attr_setfloat(m->material, S("shininess"), shininess);
    }
    return 0;
}

model_node *node_named(Importer *x, symbol *name)
{
    void *n = nullptr;
    if (!x->table || hashtab_lookup(x->table, name, &n) != 0) return nullptr;
    return static_cast<model_node *>(n);
}

// "nodemessage": nodebind node animnode, nodereset [node], nodesetinitial [node],
// nodeanimenable node onoff. A node name of a node not there is reported.
long importer_nodemessage(Importer *x, symbol *s, long argc, atom *argv)
{
    // The root is needed at the end for update_world, so nothing is accepted before a scene is
    // loaded.
    if (!s || x->nodes->empty()) return TZL_ERR_GENERIC;
    model_node *named = nullptr;
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_sym) {
        named = node_named(x, atom_getsym(argv));
        if (!named) {
            object_error(nullptr, "tzl.gl.model: %s: no node %s", s->name, atom_getsym(argv)->name);
            return TZL_ERR_GENERIC;
        }
    }
    // Applies a change to the named node, or to every record when no name was given; "nodereset"
    // alone therefore resets the whole model.
    auto each = [&](auto fn) {
        if (named) fn(named);
        else
            for (model_node *n : *x->nodes) fn(n);
    };
    if (s == S("nodereset")) {
        // On a bound node this lasts until the next draw, when getinvxform writes the animation
        // node's transform over it.
        each([](model_node *n) { std::memcpy(n->local, n->initial, sizeof n->local); });
    } else if (s == S("nodesetinitial")) {
        each([](model_node *n) { std::memcpy(n->initial, n->local, sizeof n->initial); });
    } else if (s == S("nodeanimenable")) {
        const long on = argc > 1 ? (long)atom_getlong(argv + 1) : 1;
        each([on](model_node *n) { n->animenable = on != 0; });
    } else if (s == S("nodebind")) {
        // Binding all nodes to one animation node is not offered, so a node name is required here.
        if (!named) return TZL_ERR_GENERIC;
        // Without a second symbol the name is empty and the node is unbound: "nodebind arm" undoes
        // "nodebind arm myanim".
        symbol *to = argc > 1 && atom_gettype(argv + 1) == atomtype_sym ? atom_getsym(argv + 1) : S("");
        named->bound = to != S("");
        named->bound_name = named->bound ? to : nullptr;
    } else {
        return TZL_ERR_GENERIC;
    }
    // Brings world transforms and positions up to date at once, so they can be read before the
    // next draw.
    update_world(x->nodes->front());
    return 0;
}

// Whether a scene read waits for the next load.
void *importer_haspending(Importer *x)
{
    return reinterpret_cast<void *>((intptr_t)(x->pending.load() != nullptr));
}

long importer_aimat4_to_tzlmat4(Importer *, const aiMatrix4x4 *m, float *out)
{
    if (!m || !out) return TZL_ERR_INVALID_PTR;
    aimat_to_columns(m, out);
    return 0;
}

// Ownership passes only on success: a scene refused for want of a root still belongs to the
// caller. The hold's folder stays ".", so relative texture names are looked for in the working
// directory.
long importer_take(Importer *x, aiScene *scene)
{
    if (!scene || !scene->mRootNode) return TZL_ERR_GENERIC;
    auto *hold = new SceneHold;
    hold->scene = scene;
    hold->built = true;
    offer(x, hold);
    return 0;
}

void *importer_new(void *model)
{
    auto *x = static_cast<Importer *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    x->model = model;
    x->gen_normals = 1;
    x->smoothing_angle = 80;
    x->normalize = 1;
    // The object's memory comes from the class system and no constructor runs on it, so the atomic
    // is constructed in place and the containers live on the heap behind pointers.
    new (&x->pending) std::atomic<SceneHold *>(nullptr);
    x->current = nullptr;
    x->nodes = new std::vector<model_node *>;
    x->textures = new std::map<std::string, void *>;
    tzl_mat4_identity(x->normalization);
    tzl_mat4_identity(x->root_inverse);
    return x;
}

void importer_free(Importer *x)
{
    // Walks the vector, so it has to run before the vector is deleted.
    free_nodes(x);
    delete x->nodes;
    delete x->textures;
    // Frees a scene that was read but never loaded.
    offer(x, nullptr);
    if (x->current) {
        release(*x->current);
        delete x->current;
    }
}

}  // namespace

namespace tzl_glmodel {

// Assimp keeps the translation in a4, b4 and c4, the last column; here it lands in out[12],
// out[13] and out[14], which is where update_world reads a position.
void aimat_to_columns(const void *aimat, float *out)
{
    const aiMatrix4x4 &m = *static_cast<const aiMatrix4x4 *>(aimat);
    const float rows[4][4] = {{m.a1, m.a2, m.a3, m.a4}, {m.b1, m.b2, m.b3, m.b4}, {m.c1, m.c2, m.c3, m.c4},
                              {m.d1, m.d2, m.d3, m.d4}};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = rows[r][c];
}

// Goes down from the parent to the children, because each world transform is the parent's times
// the local one. Started below the root, it relies on the parent's world transform being current
// already.
void update_world(model_node *root)
{
    if (!root) return;
    if (root->parent) tzl_mat4_mult(root->world, root->parent->world, root->local);
    else std::memcpy(root->world, root->local, sizeof root->world);
    root->world_position[0] = root->world[12];
    root->world_position[1] = root->world[13];
    root->world_position[2] = root->world[14];
    const long n = root->children ? linklist_getsize(root->children) : 0;
    for (long i = 0; i < n; ++i) update_world(static_cast<model_node *>(linklist_getindex(root->children, i)));
}

void compose(float *out, const float *position, const float *quat, const float *scale)
{
    tzl_mat4_identity(out);
    tzl_mat4_set_quat(out, quat);
    // Scaling the columns of the rotation makes the scale act first, then the rotation, then the
    // translation. With no rotation, scale (2, 1, 1) and position (5, 0, 0), the point x = 1 goes
    // to 7.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 4 + r] *= scale[c];
    tzl_mat4_set_translation(out, position);
}

long model_importer_take_scene(void *importer, aiScene *scene)
{
    // The class name is checked because the cast below would accept an object of any class.
    if (!importer || tzl_object_classname(importer) != S("tzl_gl_model_assimp")) return TZL_ERR_INVALID_PTR;
    return importer_take(static_cast<Importer *>(importer), scene);
}

}  // namespace tzl_glmodel

extern "C" long tzl_gl_model_assimp_init(void)
{
    // A second call finds the class registered and does nothing.
    if (g_class) return 0;
    t_tzl_class *c = tzl_class_new("tzl_gl_model_assimp", M(importer_new), M(importer_free), (long)sizeof(Importer),
                                   (long)TZL_NEW_POINTERS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    using X = Importer;
    const long user = TZL_ATTR_DEFER_SET | TZL_ATTR_DEFER_GET;
    const tzl_gl_attr_entry attrs[] = {
        {"gen_normals", "long", user, nullptr, nullptr, offsetof(X, gen_normals)},
        {"gen_tangents", "long", user, nullptr, nullptr, offsetof(X, gen_tangents)},
        {"fix_normals", "long", user, nullptr, nullptr, offsetof(X, fix_normals)},
        {"optimize", "long", user, nullptr, nullptr, offsetof(X, optimize)},
        {"find_instances", "long", user, nullptr, nullptr, offsetof(X, find_instances)},
        {"smoothing_angle", "float32", user, nullptr, nullptr, offsetof(X, smoothing_angle)},
    };
    for (const tzl_gl_attr_entry &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_method_entry privates[] = {
        {M(importer_read), "read"},
        {M(importer_load_scene), "load_scene"},
        {M(importer_unload_scene), "unload_scene"},
        {M(importer_getinvxform), "getinvxform"},
        {M(importer_normalize), "normalize"},
        {M(importer_updateunitnode), "updateunitnode"},
        {M(importer_getmtlmode), "getmtlmode"},
        {M(importer_create_mesh_texture), "create_mesh_texture"},
        {M(importer_mat_build), "mat_build"},
        {M(importer_nodemessage), "nodemessage"},
        {M(importer_aimat4_to_tzlmat4), "aimat4_to_tzlmat4"},
        {M(importer_haspending), "haspending"},
    };
    tzl_gl_add_methods(c, privates, (long)TZL_METHOD_PRIVATE);
    tzl_class_register(c);
    // importer_new allocates from g_class, so it is set once the class is complete.
    g_class = c;
    return 0;
}
