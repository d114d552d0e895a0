// Support of the model tests: model files written into a fresh folder, the model object
// with its typed messages and replies, and scenes built by hand for the importer.
#pragma once

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bundles/orvane/models/orvane_glmodel_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "ruv/symbol.h"

namespace modeltest {

// Equal text gives the same symbol pointer, which is why the tests can compare symbols with ==.
inline symbol *S(const char *s)
{
    return gensym(s);
}

// A folder of its own for each test's files.
inline std::string folder()
{
    // This is null outside a running test, so the folder can only be asked for from within one.
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = testing::TempDir() + "ruv_models_" + t->test_suite_name() + "_" + t->name();
    // With -p an existing folder is no error, so repeated runs and several calls in one test share
    // it and overwrite files of the same name.
    std::string cmd = "mkdir -p '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return dir;
}

inline std::string write(const std::string &dir, const std::string &name, const std::string &text)
{
    const std::string path = dir + "/" + name;
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The atoms of a typed reply as text.
inline std::vector<std::string> words(const atom &rv)
{
    std::vector<std::string> out;
    // A reply that is not an object gives an empty list; ask relies on this by starting the reply
    // as the number 0.
    if (atom_gettype(&rv) != atomtype_obj) return out;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(static_cast<atomarray *>(atom_getobj(&rv)), &ac, &av);
    // Symbols keep their text and other atoms are read as integers, so a reply flag of 1 becomes
    // "1".
    for (long i = 0; i < ac; ++i)
        out.push_back(atom_gettype(av + i) == atomtype_sym ? atom_getsym(av + i)->name
                                                           : std::to_string(atom_getlong(av + i)));
    // The array is released here, after its text is copied, so a reply may be passed through only
    // once.
    object_free(atom_getobj(&rv));
    return out;
}

struct Model {
    t_tzl_gl_model *x = nullptr;
    explicit Model(const char *dest = "")
    {
        // Runs for every Model, also for a second one in the same test, and must return 0 each
        // time.
        EXPECT_EQ(tzl_gl_model_init(), 0);
        atom a;
        atom_setsym(&a, S(dest));
        x = static_cast<t_tzl_gl_model *>(tzl_object_new(S("tzl_gl_model"), (void *)1, &a));
        EXPECT_NE(x, nullptr);
    }
    ~Model()
    {
        if (x) tzl_object_free(x);
    }
    // A copy would free the same object twice.
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;
    std::vector<std::string> ask(const char *msg, std::vector<atom> args = {})
    {
        atom rv;
        atom_setlong(&rv, 0);
        tzl_object_method_typed(x, S(msg), (long)args.size(), args.data(), &rv);
        return words(rv);
    }
    void send(const char *msg, std::vector<atom> args = {})
    {
        tzl_object_method_typed(x, S(msg), (long)args.size(), args.data(), nullptr);
    }
    std::vector<std::string> read(const std::string &file)
    {
        atom a;
        atom_setsym(&a, S(file.c_str()));
        return ask("read", {a});
    }
    // Hands a built scene to the importer and loads it as a read would.
    void take(aiScene *scene)
    {
        // A failed ASSERT leaves only this function, and the calling test goes on. The tests do
        // not delete the scene after handing it over.
        ASSERT_EQ(tzl_glmodel::model_importer_take_scene(x->importer, scene), 0);
        x->fileread = 1;
        ASSERT_EQ(model_load_scene(x), 0);
    }
};

// Nodes and meshes of a scene built by hand.
inline aiNode *node(const char *name, aiNode *parent, std::vector<unsigned> meshes = {})
{
    auto *n = new aiNode(name);
    n->mParent = parent;
    // The parent appends the node, so the order of the calls is the order of the children, and
    // deleting the root deletes the whole tree.
    if (parent) parent->addChildren(1, &n);
    if (!meshes.empty()) {
        n->mNumMeshes = (unsigned)meshes.size();
        // Allocated with new[] because the node's destructor releases it with delete[].
        n->mMeshes = new unsigned[meshes.size()];
        for (size_t i = 0; i < meshes.size(); ++i) n->mMeshes[i] = meshes[i];
    }
    return n;
}

inline aiMatrix4x4 translation(float x, float y, float z)
{
    aiMatrix4x4 m;
    // The importer's matrix keeps the offset in its fourth column; the model's column-major
    // transforms hold it at 12 to 14.
    aiMatrix4x4::Translation(aiVector3D(x, y, z), m);
    return m;
}

// A mesh of the given vertices and faces (each face its index list).
inline aiMesh *mesh(std::vector<aiVector3D> vertices, std::vector<std::vector<unsigned>> faces, bool normals = true)
{
    auto *m = new aiMesh;
    // Set whatever the face lengths are, so a test can pass quads and lines in a mesh that claims
    // to be triangles.
    m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    m->mNumVertices = (unsigned)vertices.size();
    m->mVertices = new aiVector3D[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), m->mVertices);
    if (normals) {
        m->mNormals = new aiVector3D[vertices.size()];
        for (size_t i = 0; i < vertices.size(); ++i) m->mNormals[i] = aiVector3D(0, 0, 1);
    }
    m->mNumFaces = (unsigned)faces.size();
    m->mFaces = new aiFace[faces.size()];
    for (size_t f = 0; f < faces.size(); ++f) {
        m->mFaces[f].mNumIndices = (unsigned)faces[f].size();
        m->mFaces[f].mIndices = new unsigned[faces[f].size()];
        std::copy(faces[f].begin(), faces[f].end(), m->mFaces[f].mIndices);
    }
    return m;
}

inline aiScene *scene(aiNode *root, std::vector<aiMesh *> meshes)
{
    auto *s = new aiScene;
    s->mRootNode = root;
    s->mNumMeshes = (unsigned)meshes.size();
    s->mMeshes = new aiMesh *[meshes.size()];
    std::copy(meshes.begin(), meshes.end(), s->mMeshes);
    // One blank material is enough, because a new mesh refers to material 0.
    s->mNumMaterials = 1;
    s->mMaterials = new aiMaterial *[1];
    s->mMaterials[0] = new aiMaterial;
    return s;
}

// Vertex i of a chunk.
inline const float *chunk_vertex(tzl_glchunk *chunk, long i)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    char *data = nullptr;
    tzl_object_method(chunk->vertex_matrix, S("getinfo"), &info);
    tzl_object_method(chunk->vertex_matrix, S("getdata"), &data);
    // The stride counts bytes, so it is added before the cast to float. The index is not checked
    // and must be below chunk_vertices.
    return reinterpret_cast<const float *>(data + i * info.dimstride[0]);
}

inline long chunk_vertices(tzl_glchunk *chunk)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    tzl_object_method(chunk->vertex_matrix, S("getinfo"), &info);
    // A chunk holds one vertex for each drawn index, so a quad of two triangles counts 6, not 4.
    return info.dim[0];
}

}  // namespace modeltest
