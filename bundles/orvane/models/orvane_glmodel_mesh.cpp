// The model's meshes: one record per scene mesh with its index cache, positions and
// normals, the chunk for matrix output, bones, tangents and the nodes that place it;
// the skeleton of bone nodes; skinning; the four ways a mesh is drawn; and the bones and
// node axes drawn for inspection.
#include <GL/gl.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>
#include <new>

#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/models/orvane_glmodel_internal.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

// Answers 0 when the chunk was drawn, which is how tzl_gl_model_mesh_drawchunk reads it.
extern "C" long tzl_ob3d_draw_chunk(void *ob3d, void *chunk);

using namespace tzl_glmodel;

namespace {

// The name that goes in front of bone names. An owner without a name gives the empty symbol, and
// the same value must be used for storing and for finding.
symbol *model_name(const tzl_gl_model_mesh *mesh)
{
    const t_ob3d *o = static_cast<const t_ob3d *>(mesh->owner);
    return o && o->name ? o->name : S("");
}

// A face is drawn when it has three indices, all of vertices the mesh has.
bool drawn(const aiMesh *m, const aiFace &f)
{
    // Every walk over faces goes through this test, so the counts, the index cache and the chunk
    // agree on which faces exist.
    if (f.mNumIndices != 3 || !f.mIndices) return false;
    for (unsigned k = 0; k < 3; ++k)
        if (f.mIndices[k] >= m->mNumVertices) return false;
    return true;
}

// Calls fn with a running corner number and the vertex index at that corner. Faces (0 1 2), (2 3)
// and (2 3 0) give corners 0 to 5 with vertices 0 1 2 2 3 0: the two-index face is passed over and
// leaves no gap in the numbering.
template <typename Fn>
void each_vertex(const aiMesh *m, Fn fn)
{
    long out = 0;
    for (unsigned f = 0; m->mFaces && f < m->mNumFaces; ++f) {
        if (!drawn(m, m->mFaces[f])) continue;
        for (unsigned k = 0; k < 3; ++k) fn(out++, m->mFaces[f].mIndices[k]);
    }
}

// Makes a writable copy, 12 bytes a vertex, that doskinning can overwrite while the scene keeps
// the original pose. Null means no vectors or no memory, so users test for it. The mesh owns the
// copy.
float *copy_vectors(const aiVector3D *v, unsigned n)
{
    if (!v || n == 0) return nullptr;
    auto *out = static_cast<float *>(sysmem_newptr((long)n * 12));
    if (out)
        for (unsigned i = 0; i < n; ++i) out[i * 3] = v[i].x, out[i * 3 + 1] = v[i].y, out[i * 3 + 2] = v[i].z;
    return out;
}

void build_buffers(tzl_gl_model_mesh *mesh)
{
    const aiMesh *m = mesh->mesh;
    mesh->faces = 0;
    for (unsigned f = 0; m->mFaces && f < m->mNumFaces; ++f) mesh->faces += drawn(m, m->mFaces[f]);
    tzl_gl_cache *c = mesh->indices;
    // The size is three indices for each face counted above, exactly what each_vertex then writes.
    // If the resize fails nothing is written.
    if (c && tzl_gl_cache_resize(c, 3 * (long)mesh->faces, (long)c->planes, (long)c->data_type, 0) == 0 && c->data) {
        auto *idx = static_cast<uint32_t *>(c->data);
        each_vertex(m, [&](long i, unsigned v) { idx[i] = v; });
    }
    mesh->positions = copy_vectors(m->mVertices, m->mNumVertices);
    mesh->normals = copy_vectors(m->mNormals, m->mNumVertices);
}

// The chunk's cells: its data and the bytes from one vertex to the next.
char *chunk_cells(tzl_glchunk *chunk, long *stride)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(chunk->vertex_matrix, S("getinfo"), &info);
    tzl_object_method(chunk->vertex_matrix, S("getdata"), &data);
    *stride = info.dimstride[0];
    return data;
}

// Reads only the diagonal and the translation of the matrix, which is enough because the
// normalisation is a scale and a move. A matrix with rotation would need the full product.
void put_position(float *cell, const float *p, long normalize, const float *n)
{
    if (normalize) {
        cell[0] = p[0] * n[0] + n[12];
        cell[1] = p[1] * n[5] + n[13];
        cell[2] = p[2] * n[10] + n[14];
    } else {
        cell[0] = p[0], cell[1] = p[1], cell[2] = p[2];
    }
}

void build_chunk(tzl_gl_model_mesh *mesh)
{
    const aiMesh *m = mesh->mesh;
    if (mesh->faces == 0) return;
    // Eight floats a cell: position in 0 to 2, texture coordinate in 3 and 4, normal in 5 to 7.
    // The chunk has no indices, so shared vertices are written once per corner and two triangles
    // make six cells.
    tzl_glchunk *chunk = tzl_glchunk_new(S("triangles"), 8, int32_t(3 * mesh->faces), 0);
    if (!chunk) {
        object_error(nullptr, "tzl.gl.model: out of memory.");
        return;
    }
    long stride = 0;
    char *data = chunk_cells(chunk, &stride);
    if (data) {
        const aiVector3D *tex = m->mTextureCoords[0];
        each_vertex(m, [&](long i, unsigned v) {
            auto *cell = reinterpret_cast<float *>(data + i * stride);
            const float p[3] = {m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z};
            put_position(cell, p, mesh->normalize, mesh->normalization);
            cell[3] = tex ? tex[v].x : 0;
            cell[4] = tex ? tex[v].y : 0;
            cell[5] = m->mNormals ? m->mNormals[v].x : 0;
            cell[6] = m->mNormals ? m->mNormals[v].y : 0;
            cell[7] = m->mNormals ? m->mNormals[v].z : 0;
        });
    }
    mesh->chunk = chunk;
}

// Leaves out the translation, since normals are directions and must not move with the bone.
void mat3_from_mat4(float *out, const float *m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = m[c * 4 + r];
}

// Makes a record for each named bone that has a node in the scene. The table finds a bone by name
// and the list keeps their order, so both must be filled together. Needs the mesh's owner for the
// name and its importer for the matrix.
void build_bones(tzl_gl_model_mesh *mesh, const aiScene *scene)
{
    const aiMesh *m = mesh->mesh;
    symbol *model = model_name(mesh);
    for (unsigned i = 0; i < m->mNumBones; ++i) {
        const aiBone *b = m->mBones ? m->mBones[i] : nullptr;
        if (!b || b->mName.length == 0) continue;
        // Bones are stored under the model's name joined with the bone's, while the node table
        // uses the bare node name; looking in one with the other's key finds nothing.
        symbol *name = symbol_from_name_and_string(model, b->mName.C_Str());
        const aiNode *node = find_node_with_name(scene->mRootNode, name, model);
        if (!node) continue;  // a bone without its node moves nothing
        auto *bone = static_cast<tzl_gl_model_bone *>(tzl_object_new(S("tzl_gl_model_bone")));
        if (!bone) continue;
        bone->name = name;
        bone->node = node;
        bone->bone = b;
        tzl_object_method(mesh->importer, S("aimat4_to_tzlmat4"), &b->mOffsetMatrix, bone->offset);
        // The starting value, used until doskinning multiplies in the node's transform.
        std::memcpy(bone->skin, bone->offset, sizeof bone->skin);
        mat3_from_mat4(bone->normal, bone->skin);
        void *there = nullptr;
        if (hashtab_lookup(mesh->bones, name, &there) == 0) {
            tzl_object_free(bone);  // the first bone of a name serves
            continue;
        }
        hashtab_store(mesh->bones, name, bone);
        linklist_append(mesh->bonenames, name);
    }
}

// Leaves the cache as it was made when the mesh has no such vectors, as with a file imported
// without tangents.
void fill_vectors(tzl_gl_cache *cache, const aiVector3D *v, unsigned n)
{
    if (!cache || !v || n == 0) return;
    cache->buffer_target = GL_ARRAY_BUFFER;
    if (tzl_gl_cache_resize(cache, (long)n, 3, GL_FLOAT, 0) != 0 || !cache->data) return;
    auto *out = static_cast<float *>(cache->data);
    for (unsigned i = 0; i < n; ++i) out[i * 3] = v[i].x, out[i * 3 + 1] = v[i].y, out[i * 3 + 2] = v[i].z;
}

tzl_gl_model_bone *bone_named(tzl_gl_model_mesh *mesh, symbol *name)
{
    void *b = nullptr;
    return mesh->bones && hashtab_lookup(mesh->bones, name, &b) == 0 ? static_cast<tzl_gl_model_bone *>(b)
                                                                      : nullptr;
}

model_node *node_named(hashtab *nodes, symbol *name)
{
    void *n = nullptr;
    return nodes && name && hashtab_lookup(nodes, name, &n) == 0 ? static_cast<model_node *>(n) : nullptr;
}

// Answers 0 without adding when the thing is already in the list.
long append_unique(linklist *list, void *thing)
{
    if (linklist_objptr2index(list, thing) >= 0) return 0;
    return linklist_append(list, thing);
}

tzl_gl_proctable *procs()
{
    return _tzl_gl_get_proctable();
}

// Without the entry point this does nothing and unit 0 stays current, which fits
// tzl_gl_model_texunits answering 1 when there is no multitexture.
void client_texture_unit(long unit)
{
    tzl_gl_proctable *p = procs();
    if (p && p->ClientActiveTexture) p->ClientActiveTexture((GLenum)(GL_TEXTURE0 + unit));
}

// The pointer has two meanings in OpenGL: an address in memory when no element buffer is bound, as
// in drawvar, and an offset into the bound buffer in drawvbo, where null means its start.
void draw_range(tzl_gl_model_mesh *mesh, const void *indices)
{
    tzl_gl_proctable *p = procs();
    const GLsizei count = (GLsizei)(mesh->indices ? mesh->indices->vertex_count : 0);
    if (count <= 0) return;
    if (p && p->DrawRangeElements)
        p->DrawRangeElements(GL_TRIANGLES, 0, mesh->mesh->mNumVertices, count, GL_UNSIGNED_INT, indices);
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
}

void bind_buffer(GLenum target, GLuint id)
{
    tzl_gl_proctable *p = procs();
    if (p && p->BindBuffer) p->BindBuffer(target, id);
}

// Buffer 0 holds indices, 1 positions, 2 texture coordinates and 3 normals. The first draw makes
// them and sends everything. After that, positions and normals are sent again at each draw, as
// skinning may have changed them, unless the mesh is in a display list, when nothing more is sent.
void submit_buffers(tzl_gl_model_mesh *mesh)
{
    const aiMesh *m = mesh->mesh;
    const long bytes = 12L * m->mNumVertices;
    tzl_gl_vbo *const *b = mesh->vbos;
    // An id above zero means the buffers were made by an earlier draw.
    const bool existed = b[0]->id > 0;
    if (!existed) {
        // The hint follows the use: sent once for a display list, otherwise sent again at each
        // draw.
        const long moving = mesh->indisplaylist ? GL_STATIC_DRAW : GL_STREAM_DRAW;
        tzl_gl_vbo_create(b[0], GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW);
        tzl_gl_vbo_create(b[1], GL_ARRAY_BUFFER, moving);
        tzl_gl_vbo_create(b[2], GL_ARRAY_BUFFER, GL_STATIC_DRAW);
        tzl_gl_vbo_create(b[3], GL_ARRAY_BUFFER, moving);
        if (m->mTextureCoords[0]) tzl_gl_vbo_submit(b[2], bytes, m->mTextureCoords[0]);
        if (mesh->indices && mesh->indices->data)
            tzl_gl_vbo_submit(b[0], mesh->indices->vertex_count * 4, mesh->indices->data);
    }
    if (!(existed && mesh->indisplaylist)) {
        tzl_gl_vbo_submit(b[1], bytes, mesh->positions);
        if (mesh->normals) tzl_gl_vbo_submit(b[3], bytes, mesh->normals);
    }
}

// Writes the skinned positions and normals over the cells made by build_chunk. Both use
// each_vertex, so corner i is the same cell in each; the texture coordinates in floats 3 and 4 are
// left alone.
void skin_chunk(tzl_gl_model_mesh *mesh)
{
    long stride = 0;
    char *data = chunk_cells(mesh->chunk, &stride);
    if (!data || !mesh->positions) return;
    each_vertex(mesh->mesh, [&](long i, unsigned v) {
        auto *cell = reinterpret_cast<float *>(data + i * stride);
        put_position(cell, mesh->positions + v * 3, mesh->normalize, mesh->normalization);
        if (mesh->normals) std::memcpy(cell + 5, mesh->normals + v * 3, 12);
    });
}

void free_bone(hashtab_entry *e, void *)
{
    if (e && e->value) tzl_object_free(e->value);
}

// Frees what the record owns. The Assimp mesh it points to belongs to the importer's scene and is
// left alone.
void free_mesh(tzl_gl_model_mesh *mesh)
{
    tzl_gl_cache_free(mesh->indices);
    tzl_gl_cache_free(mesh->tangents);
    tzl_gl_cache_free(mesh->bitangents);
    for (tzl_gl_vbo *v : mesh->vbos)
        if (v) tzl_object_free(v);
    if (mesh->texnames) object_free(mesh->texnames);
    if (mesh->positions) sysmem_freeptr(mesh->positions);
    if (mesh->normals) sysmem_freeptr(mesh->normals);
    if (mesh->nodenames) object_free(mesh->nodenames);
    if (mesh->bones) {
        // The table keeps its elements, so the bones have to be freed one by one before the table
        // goes.
        hashtab_funall(mesh->bones, reinterpret_cast<hashtab_fn>(free_bone), nullptr);
        object_free(mesh->bones);
    }
    if (mesh->bonenames) object_free(mesh->bonenames);
}

}  // namespace

extern "C" {

tzl_gl_model_mesh *tzl_gl_model_mesh_new_list(void *owner, void *importer, long count)
{
    if (count <= 0) return nullptr;
    // Cleared memory makes the pointers not set below null, which the drawing and freeing code
    // tests for.
    auto *meshes = static_cast<tzl_gl_model_mesh *>(sysmem_newptrclear(count * (long)sizeof(tzl_gl_model_mesh)));
    if (!meshes) return nullptr;
    for (long i = 0; i < count; ++i) {
        tzl_gl_model_mesh &m = meshes[i];
        m.owner = owner;
        m.importer = importer;
        m.texnames = linklist_new();
        linklist_flags(m.texnames, ELEMENT_KEEP);
        m.indices = tzl_gl_cache_new(1, 1, GL_UNSIGNED_INT);
        // Only the objects are made here; submit_buffers makes the buffers behind them at the
        // first draw.
        for (tzl_gl_vbo *&v : m.vbos) v = tzl_gl_vbo_new();
        m.tangents = tzl_gl_cache_new(1, 1, GL_FLOAT);
        m.bitangents = tzl_gl_cache_new(1, 1, GL_FLOAT);
        m.indisplaylist = 1;
        m.nodenames = linklist_new();
        linklist_flags(m.nodenames, ELEMENT_KEEP);
        m.bones = hashtab_new(0);
        hashtab_flags(m.bones, ELEMENT_KEEP);
        m.bonenames = linklist_new();
        linklist_flags(m.bonenames, ELEMENT_KEEP);
        m.normalize = 1;
        tzl_mat4_identity(m.normalization);
        tzl_mat4_identity(m.prev_modelview);
    }
    return meshes;
}

// The count has to be the one given to tzl_gl_model_mesh_new_list, or records are left unfreed or
// memory past the list is read.
void tzl_gl_model_mesh_free_list(long count, tzl_gl_model_mesh *meshes)
{
    if (!meshes) return;
    for (long i = 0; i < count; ++i) free_mesh(meshes + i);
    sysmem_freeptr(meshes);
}

// Fills record i from scene mesh i, the index by which nodes refer to meshes. Meant for a list
// fresh from tzl_gl_model_mesh_new_list, because the position and normal copies are stored without
// freeing earlier ones.
void tzl_gl_model_mesh_build_groups(tzl_gl_model_mesh *meshes, long count, const aiScene *scene, long normalize,
                                    const float *normalization)
{
    if (!meshes || !scene) return;
    tzl_glchunk *previous = nullptr;
    for (long i = 0; i < count && i < (long)scene->mNumMeshes; ++i) {
        tzl_gl_model_mesh *mesh = meshes + i;
        mesh->mesh = scene->mMeshes[i];
        if (!mesh->mesh || !mesh->mesh->mVertices) {
            // A null mesh marks an unusable record, which the node walks and the draw functions
            // pass over.
            mesh->mesh = nullptr;
            continue;
        }
        mesh->normalize = normalize;
        if (normalization) std::memcpy(mesh->normalization, normalization, sizeof mesh->normalization);
        build_buffers(mesh);
        build_chunk(mesh);
        if (mesh->chunk) {
            // Links the chunks in mesh order. Meshes without one are stepped over, so the chain
            // has no holes.
            if (previous) previous->next = mesh->chunk;
            previous = mesh->chunk;
        }
        build_bones(mesh, scene);
        fill_vectors(mesh->tangents, mesh->mesh->mTangents, mesh->mesh->mNumVertices);
        fill_vectors(mesh->bitangents, mesh->mesh->mBitangents, mesh->mesh->mNumVertices);
    }
}

// Compares symbols, which are unique per text, so pointer equality is enough. The search is depth
// first and the first match wins, the same choice the importer's node table makes. modelname must
// be the one the wanted name was joined with.
const aiNode *find_node_with_name(const aiNode *node, symbol *name, symbol *modelname)
{
    if (!node) return nullptr;
    if (symbol_from_name_and_string(modelname, node->mName.C_Str()) == name) return node;
    for (unsigned i = 0; node->mChildren && i < node->mNumChildren; ++i)
        if (const aiNode *found = find_node_with_name(node->mChildren[i], name, modelname)) return found;
    return nullptr;
}

// Lists under each mesh the nodes that place it; model_render_mesh then draws the mesh once for
// each name, so a wheel placed by four nodes is drawn four times. Run it after
// tzl_gl_model_mesh_build_groups, since records without a mesh are skipped.
void recursive_meshattachnode(model_node *node, t_tzl_gl_model *x)
{
    if (!node || !node->ainode) return;
    for (unsigned k = 0; node->ainode->mMeshes && k < node->ainode->mNumMeshes; ++k) {
        const unsigned i = node->ainode->mMeshes[k];
        if ((long)i < x->meshcount && x->meshes[i].mesh) linklist_append(x->meshes[i].nodenames, node->name);
    }
    const long n = node->children ? linklist_getsize(node->children) : 0;
    for (long i = 0; i < n; ++i)
        recursive_meshattachnode(static_cast<model_node *>(linklist_getindex(node->children, i)), x);
}

// For each node that places a mesh with bones, finds the bones' nodes and collects the topmost
// node of each bone chain in x->skeleton.
void model_build_skeleton(model_node *node, t_tzl_gl_model *x)
{
    if (!node || !node->ainode || !x->skeleton) return;
    for (unsigned k = 0; node->ainode->mMeshes && k < node->ainode->mNumMeshes; ++k) {
        const unsigned mi = node->ainode->mMeshes[k];
        if ((long)mi >= x->meshcount || !x->meshes[mi].mesh) continue;
        tzl_gl_model_mesh *mesh = x->meshes + mi;
        const long bones = linklist_getsize(mesh->bonenames);
        for (long b = 0; b < bones; ++b) {
            tzl_gl_model_bone *bone = bone_named(mesh, static_cast<symbol *>(linklist_getindex(mesh->bonenames, b)));
            model_node *B = bone ? node_named(x->info.nodes, S(bone->bone->mName.C_Str())) : nullptr;
            if (!B) continue;
            B->bone = bone->bone;
            // When the bone sits on the mesh's own node there is no chain to climb, and that node
            // itself is the root.
            model_node *root = node;
            if (B != node) {
                root = nullptr;
                // Climbs from the bone and flags the nodes on the way, stopping at the mesh's node
                // or that node's parent. With Body and Hips under one parent, Spine under Hips and
                // Arm under Spine, the bone Arm of a mesh on Body flags Arm, Spine and Hips, and
                // Hips becomes the root.
                for (model_node *up = B; up && up != node && up != node->parent; up = up->parent) {
                    up->boneflag = 1;
                    root = up;
                }
            }
            // Many bones share one root, so it is added only the first time. It is null when the
            // climb stopped before its first step.
            if (root) append_unique(x->skeleton, root);
        }
    }
    const long n = node->children ? linklist_getsize(node->children) : 0;
    for (long i = 0; i < n; ++i) model_build_skeleton(static_cast<model_node *>(linklist_getindex(node->children, i)), x);
}

// Rebuilds positions and normals as the weighted sum over the bones, starting each time from the
// vertices in the scene and never from the last result. The nodes' world transforms and invxform
// must be current.
void tzl_gl_model_mesh_doskinning(tzl_gl_model_mesh *mesh, hashtab *nodes, const float *invxform)
{
    const aiMesh *m = mesh ? mesh->mesh : nullptr;
    if (!m || !m->mNumBones || !mesh->positions) return;
    const size_t bytes = (size_t)m->mNumVertices * 12;
    // Cleared because the loops below add each bone's share.
    std::memset(mesh->positions, 0, bytes);
    if (mesh->normals) std::memset(mesh->normals, 0, bytes);
    const long count = linklist_getsize(mesh->bonenames);
    for (long i = 0; i < count; ++i) {
        tzl_gl_model_bone *bone = bone_named(mesh, static_cast<symbol *>(linklist_getindex(mesh->bonenames, i)));
        if (!bone) continue;
        std::memcpy(bone->skin, bone->offset, sizeof bone->skin);
        if (model_node *node = node_named(nodes, S(bone->bone->mName.C_Str()))) {
            float M[16];
            tzl_mat4_mult(M, invxform, node->world);
            // Read from the right: the offset takes a vertex from the mesh into the bone's space,
            // the node's world transform places it, and invxform takes it to the model's space. A
            // bone whose node is not found keeps the offset alone.
            tzl_mat4_mult(bone->skin, M, bone->offset);
        }
        mat3_from_mat4(bone->normal, bone->skin);
        const float *s = bone->skin, *nm = bone->normal;
        for (unsigned w = 0; bone->bone->mWeights && w < bone->bone->mNumWeights; ++w) {
            const aiVertexWeight &vw = bone->bone->mWeights[w];
            if (vw.mVertexId >= m->mNumVertices) continue;
            const aiVector3D &p = m->mVertices[vw.mVertexId];
            float *out = mesh->positions + vw.mVertexId * 3;
            const float wt = vw.mWeight;
            // Two bones that put a vertex at x = 4 and x = 8, with weights 0.75 and 0.25, give
            // 0.75*4 + 0.25*8 = 5.
            out[0] += wt * (s[0] * p.x + s[4] * p.y + s[8] * p.z + s[12]);
            out[1] += wt * (s[1] * p.x + s[5] * p.y + s[9] * p.z + s[13]);
            out[2] += wt * (s[2] * p.x + s[6] * p.y + s[10] * p.z + s[14]);
            if (mesh->normals && m->mNormals) {
                const aiVector3D &n = m->mNormals[vw.mVertexId];
                float *o = mesh->normals + vw.mVertexId * 3;
                o[0] += wt * (nm[0] * n.x + nm[3] * n.y + nm[6] * n.z);
                o[1] += wt * (nm[1] * n.x + nm[4] * n.y + nm[7] * n.z);
                o[2] += wt * (nm[2] * n.x + nm[5] * n.y + nm[8] * n.z);
            }
        }
    }
}

// Draws the mesh once for each node that places it, each time under that node's transform. The
// draw function is one of the four below and doesn't have to know about nodes.
void model_render_mesh(t_tzl_gl_model *x, tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di,
                       tzl_gl_model_mesh_drawfn draw, hashtab *nodes, const float *invxform)
{
    const long n = mesh->nodenames ? linklist_getsize(mesh->nodenames) : 0;
    for (long i = 0; i < n; ++i) {
        model_node *node = node_named(nodes, static_cast<symbol *>(linklist_getindex(mesh->nodenames, i)));
        if (!node) continue;
        float M[16];
        tzl_mat4_mult(M, invxform, node->world);
        glPushMatrix();
        glMultMatrixf(M);
        void *material = mesh->material ? mesh->material->material : nullptr;
        if ((x->renderflags & 0x600) == TZL_MODEL_MANY_TARGETS && material && x->ob3d) {
            // Has to come before "bind", so that the object holds this mesh's matrix from its
            // previous draw while the material is bound.
            std::memcpy(x->ob3d->last_modelview, mesh->prev_modelview, sizeof mesh->prev_modelview);
            send_to_material(material, S("bind"), x);
            draw(mesh, di);
            send_to_material(material, S("unbind"), x);
            // Read before glPopMatrix, while the matrix still includes the node's transform; it
            // serves as the previous one next time.
            glGetFloatv(GL_MODELVIEW_MATRIX, mesh->prev_modelview);
        } else {
            draw(mesh, di);
        }
        glPopMatrix();
    }
}

// How many texture units get coordinates: the object's texture count, limited by what the context
// offers and never below 1. Three textures on eight units give 3; no textures give 1.
long tzl_gl_model_texunits(tzl_gl_drawinfo *di)
{
    const t_ob3d *o = di ? static_cast<const t_ob3d *>(di->ob3d) : nullptr;
    const tzl_gl_support *support = di && di->context ? di->context->support : nullptr;
    if (!support || !support->multitexture) return 1;
    const long n = std::min(o ? o->texturecount : 0L, support->texture_units);
    return n > 0 ? n : 1;
}

void tzl_gl_model_mesh_drawimmediate(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di)
{
    const aiMesh *m = mesh->mesh;
    if (!m || !mesh->positions) return;
    const aiColor4D *colours = m->mColors[0];
    const aiVector3D *tex = m->mTextureCoords[0];
    glBegin(GL_TRIANGLES);
    each_vertex(m, [&](long, unsigned v) {
        if (colours) glColor4fv(&colours[v].r);
        if (m->mNormals && mesh->normals) glNormal3fv(mesh->normals + v * 3);
        if (tex) {
            float st[2] = {tex[v].x, tex[v].y};
            tzl_gl_texcoord2fv(di, st);
        }
        // Comes last because glVertex sends the vertex with the colour, normal and coordinate set
        // before it.
        glVertex3fv(mesh->positions + v * 3);
    });
    glEnd();
}

// Draws from memory through client arrays. The vertex and normal arrays are not enabled here, so
// they must be on already; the texture coordinate arrays are enabled here and left on.
void tzl_gl_model_mesh_drawvar(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di)
{
    const aiMesh *m = mesh->mesh;
    if (!m || !mesh->positions || !mesh->indices) return;
    if (mesh->normals) glNormalPointer(GL_FLOAT, 0, mesh->normals);
    if (m->mTextureCoords[0]) {
        const long units = tzl_gl_model_texunits(di);
        for (long i = 0; i < units; ++i) {
            client_texture_unit(i);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Unit i takes coordinate set i, or set 0 where the mesh has none. The limit is tested
            // first because there can be more units than sets. Each set has three floats a vertex,
            // the layout of aiVector3D.
            const aiVector3D *set = i < AI_MAX_NUMBER_OF_TEXTURECOORDS && m->mTextureCoords[i] ? m->mTextureCoords[i]
                                                                                                : m->mTextureCoords[0];
            glTexCoordPointer(3, GL_FLOAT, 0, set);
        }
        // Later calls expect unit 0 to be the current one.
        client_texture_unit(0);
    }
    glVertexPointer(3, GL_FLOAT, 0, mesh->positions);
    draw_range(mesh, mesh->indices->data);
}

void tzl_gl_model_mesh_drawvbo(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *di)
{
    const aiMesh *m = mesh->mesh;
    if (!m || !mesh->positions || !mesh->indices || !mesh->vbos[0]) return;
    submit_buffers(mesh);
    if (mesh->normals) {
        // glNormalPointer and the other pointer calls remember the buffer bound at that moment, so
        // each bind must come just before its pointer call; null then means the start of that
        // buffer.
        bind_buffer(GL_ARRAY_BUFFER, mesh->vbos[3]->id);
        glNormalPointer(GL_FLOAT, 0, nullptr);
    }
    if (m->mTextureCoords[0]) {
        bind_buffer(GL_ARRAY_BUFFER, mesh->vbos[2]->id);
        // Only set 0 is held in a buffer, so every unit reads the same coordinates here.
        const long units = tzl_gl_model_texunits(di);
        for (long i = 0; i < units; ++i) {
            client_texture_unit(i);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(3, GL_FLOAT, 0, nullptr);
        }
        client_texture_unit(0);
    }
    bind_buffer(GL_ARRAY_BUFFER, mesh->vbos[1]->id);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    bind_buffer(GL_ELEMENT_ARRAY_BUFFER, mesh->vbos[0]->id);
    draw_range(mesh, nullptr);
}

void tzl_gl_model_mesh_drawchunk(tzl_gl_model_mesh *mesh, tzl_gl_drawinfo *)
{
    if (!mesh->chunk) return;
    // The chunk is taken out of its chain so that this call draws one mesh and not those linked
    // after it. The link is put back below, also after an error, or the rest of the chain would be
    // lost.
    tzl_glchunk *next = mesh->chunk->next;
    mesh->chunk->next = nullptr;
    // Only meshes with bones change after build_chunk, so the others keep the cells they have.
    if (mesh->mesh && mesh->mesh->mNumBones) skin_chunk(mesh);
    if (tzl_ob3d_draw_chunk(mesh->owner, mesh->chunk) != 0) {
        const t_ob3d *o = static_cast<const t_ob3d *>(mesh->owner);
        tzl_gl_object_error(o ? o->owner : nullptr, "tzl.gl.model: error drawing chunk.");
    }
    mesh->chunk->next = next;
}

// Draws a line from the parent and a small ball at each flagged node, then visits the children
// even where the node itself is not flagged. Positions are world positions, so no matrix is
// multiplied in here.
void tzl_gl_model_node_drawbones(model_node *node, const float *parent_position)
{
    if (!node) return;
    const float *p = node->world_position;
    if (node->boneflag) {
        if (parent_position && node->parent) {
            glDisable(GL_LIGHTING);
            glDisable(GL_TEXTURE_2D);
            glBegin(GL_LINES);
            glColor3f(4, 0, 0);
            glVertex3fv(parent_position);
            glVertex3fv(p);
            glEnd();
        }
        const double r = (double)0.05f;
        glBegin(GL_TRIANGLE_STRIP);
        glColor3f(4, 4, 4);
        // i goes from pole to pole and j once around, in steps of a tenth. At i = 5 and j = 0 the
        // point lies 0.05 from the centre along x.
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j)
                glVertex3d(std::cos(j * 2 * M_PI / 10) * std::sin(i * M_PI / 10) * r + p[0],
                           std::sin(j * 2 * M_PI / 10) * std::sin(i * M_PI / 10) * r + p[1],
                           std::cos(i * M_PI / 10) * r + p[2]);
        glEnd();
    }
    const long n = node->children ? linklist_getsize(node->children) : 0;
    for (long i = 0; i < n; ++i) tzl_gl_model_node_drawbones(static_cast<model_node *>(linklist_getindex(node->children, i)), p);
}

void tzl_gl_model_node_drawaxes(model_node *node)
{
    if (!node) return;
    glPushMatrix();
    glMultMatrixf(node->world);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    // Each row serves as both colour and end point, so x is red, y green and z blue, each two
    // units long.
    const float axes[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (const float *a : axes) {
        glColor3fv(a);
        glVertex3f(0, 0, 0);
        glVertex3fv(a);
    }
    glEnd();
    // Popped before the children are visited: their world transforms already include this node's,
    // and drawing them inside it would apply it twice.
    glPopMatrix();
    const long n = node->children ? linklist_getsize(node->children) : 0;
    for (long i = 0; i < n; ++i) tzl_gl_model_node_drawaxes(static_cast<model_node *>(linklist_getindex(node->children, i)));
}

}  // extern "C"
