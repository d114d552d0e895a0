// The GL model's reading and skinning: "read" of an OBJ file of 100,000 triangles
// (the import and the scene loaded into meshes) against the asset importer's import
// with the same flags alone, and the skinning of a mesh of 50,000 vertices on 30 bones.
// The goals: a read at most 1.3 times the plain import, skinning at most 5 ms a frame.
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bundles/orvane/models/orvane_glmodel_internal.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

// A grid of 224 x 224 vertices, 2 x 223 x 223 = 99,458 triangles, with normals.
const std::string &grid_file()
{
    // A static initialised by a lambda: the first call writes the file and later calls only return
    // its path. The stream closes as the lambda returns, so the text is flushed before a caller
    // can use the path. The process id keeps concurrent runs apart.
    static const std::string path = [] {
        const std::string p = "/tmp/ruv_glmodel_bench_" + std::to_string(getpid()) + ".obj";
        std::ofstream out(p);
        const int n = 224;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) out << "v " << x * 0.01 << ' ' << y * 0.01 << ' ' << ((x * y) % 7) * 0.001 << '\n';
        out << "vn 0 0 1\n";
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x) {
                // OBJ counts vertices from 1, hence the + 1. The first cell has a = 1, b = 2, c =
                // 225, d = 226 and gives the triangles 1 2 226 and 1 226 225, which share the
                // diagonal from a to d.
                const int a = y * n + x + 1, b = a + 1, c = a + n, d = c + 1;
                out << "f " << a << "//1 " << b << "//1 " << d << "//1\n";
                out << "f " << a << "//1 " << d << "//1 " << c << "//1\n";
            }
        return p;
    }();
    return path;
}

t_tzl_gl_model *new_model()
{
    // Null means the class could not be set up or the object not made, so callers need one test.
    if (tzl_gl_model_init()) return nullptr;
    atom a;
    atom_setsym(&a, gensym(""));
    return static_cast<t_tzl_gl_model *>(tzl_object_new(gensym("tzl_gl_model"), (void *)1, &a));
}

void BM_ModelRead100kTriangles(benchmark::State &state)
{
    t_tzl_gl_model *x = new_model();
    if (!x) {
        state.SkipWithError("no model class");
        return;
    }
    atom file;
    // The file is written here if it does not exist yet, ahead of the loop, so its writing is not
    // part of the read time.
    atom_setsym(&file, gensym(grid_file().c_str()));
    for (auto _ : state)
        if (tzl_gl_model_read(x, gensym("read"), 1, &file) != 0) state.SkipWithError("read failed");
    tzl_object_free(x);
}

void BM_PlainImport100kTriangles(benchmark::State &state)
{
    // The grid file brings its own normals, so the smooth normals step finds them present and
    // generates none.
    const unsigned flags = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_GenSmoothNormals;
    for (auto _ : state) {
        aiPropertyStore *props = aiCreatePropertyStore();
        aiSetImportPropertyFloat(props, AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 80);
        const aiScene *s = aiImportFileExWithProperties(grid_file().c_str(), flags, nullptr, props);
        // The properties matter only during the import and can go before the scene is looked at.
        // Releasing a null scene does nothing, so a failed import needs no branch of its own.
        aiReleasePropertyStore(props);
        if (!s) state.SkipWithError("import failed");
        aiReleaseImport(s);
    }
}

// 50,000 vertices, each weighted by two of 30 bones, the bones a chain of nodes.
aiScene *skinned(unsigned vertices, unsigned bones)
{
    // Everything is made with new or new[] because the destructors of the scene, nodes, meshes and
    // bones release it with delete and delete[].
    auto *root = new aiNode("root");
    auto *body = new aiNode("body");
    root->addChildren(1, &body);
    body->mNumMeshes = 1;
    body->mMeshes = new unsigned[1]{0};
    aiNode *parent = body;
    auto *m = new aiMesh;
    m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    m->mNumVertices = vertices;
    m->mVertices = new aiVector3D[vertices];
    m->mNormals = new aiVector3D[vertices];
    for (unsigned i = 0; i < vertices; ++i) {
        m->mVertices[i] = aiVector3D(float(i % 100), float(i / 100), 0);
        m->mNormals[i] = aiVector3D(0, 0, 1);
    }
    // Each face takes three vertices of its own, so a count that is a multiple of 3 leaves none
    // over: 50,001 vertices make 16,667 faces.
    m->mNumFaces = vertices / 3;
    m->mFaces = new aiFace[m->mNumFaces];
    for (unsigned f = 0; f < m->mNumFaces; ++f) {
        m->mFaces[f].mNumIndices = 3;
        m->mFaces[f].mIndices = new unsigned[3]{f * 3, f * 3 + 1, f * 3 + 2};
    }
    m->mNumBones = bones;
    m->mBones = new aiBone *[bones];
    for (unsigned b = 0; b < bones; ++b) {
        const std::string name = "bone" + std::to_string(b);
        auto *node = new aiNode(name);
        // Each node is moved 0.1 from its parent, so the shifts add up along the chain: bone0 lies
        // at 0.1 and bone29 at 3.0.
        aiMatrix4x4::Translation(aiVector3D(0.1f, 0, 0), node->mTransformation);
        parent->addChildren(1, &node);
        parent = node;
        auto *bone = m->mBones[b] = new aiBone;
        // A bone is tied to its node by name alone, so the two names must be equal.
        bone->mName = aiString(name);
        // Vertex v is weighted by bones v % 30 and (v + 1) % 30.
        std::vector<aiVertexWeight> weights;
        for (unsigned v = b; v < vertices; v += bones) weights.emplace_back(v, 0.5f);
        // Adding bones before taking 1 away keeps the unsigned value from wrapping at b = 0: (0 +
        // 30 - 1) % 30 = 29. Bone 0 thus gets vertices 0, 30, 60 and 29, 59, 89, and the two
        // weights of each vertex sum to 1.
        for (unsigned v = (b + bones - 1) % bones; v < vertices; v += bones) weights.emplace_back(v, 0.5f);
        bone->mNumWeights = (unsigned)weights.size();
        bone->mWeights = new aiVertexWeight[weights.size()];
        std::copy(weights.begin(), weights.end(), bone->mWeights);
    }
    auto *s = new aiScene;
    s->mRootNode = root;
    s->mNumMeshes = 1;
    s->mMeshes = new aiMesh *[1]{m};
    s->mNumMaterials = 1;
    // The mesh keeps its default material index of 0, so the scene needs this one empty material.
    s->mMaterials = new aiMaterial *[1]{new aiMaterial};
    return s;
}

void BM_Skin50kVerticesOn30Bones(benchmark::State &state)
{
    t_tzl_gl_model *x = new_model();
    if (!x || tzl_glmodel::model_importer_take_scene(x->importer, skinned(50001, 30))) {
        state.SkipWithError("no model");
        return;
    }
    // The scene was handed to the importer rather than read from a file, so the flag is set by
    // hand before the scene is loaded into meshes.
    x->fileread = 1;
    if (model_load_scene(x) || x->meshcount != 1) {
        state.SkipWithError("no scene");
        return;
    }
    // Fetched once before the loop, since the pose stays the same from round to round.
    tzl_object_method(x->importer, gensym("getinvxform"), x->invxform);
    for (auto _ : state) {
        tzl_gl_model_mesh_doskinning(&x->meshes[0], x->info.nodes, x->invxform);
        // Uses a skinned position so that the compiler cannot drop the work as unused.
        benchmark::DoNotOptimize(x->meshes[0].positions[3]);
    }
    tzl_object_free(x);
}

BENCHMARK(BM_ModelRead100kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainImport100kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Skin50kVerticesOn30Bones)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
