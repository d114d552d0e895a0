// Skinning, the skeleton and animation of scenes built by hand and handed to the
// importer.
#include <gtest/gtest.h>

#include <cmath>

#include "orvane_glmodel_test_support.h"
#include "test_atoms.h"

using namespace modeltest;
using ruvtest::afloat;
using ruvtest::along;

namespace {

// root
//   body (mesh 0): a triangle at z 0
//     hip: at (1, 0, 0)
//       knee: (0, 2, 0) from the hip
//   loose: a bone node outside the body's tree
// Vertex 0 follows the hip, vertex 1 half the hip and half the knee, vertex 2 no bone.
aiScene *skinned_scene(bool with_animation = false)
{
    aiNode *root = node("root", nullptr);
    aiNode *body = node("body", root, {0});
    aiNode *hip = node("hip", body);
    hip->mTransformation = translation(1, 0, 0);
    aiNode *knee = node("knee", hip);
    knee->mTransformation = translation(0, 2, 0);
    node("loose", root);
    aiMesh *m = mesh({{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}});
    auto bone = [](const char *name, std::vector<std::pair<unsigned, float>> weights) {
        auto *b = new aiBone;
        b->mName = aiString(name);
        b->mNumWeights = (unsigned)weights.size();
        b->mWeights = new aiVertexWeight[weights.size()];
        for (size_t i = 0; i < weights.size(); ++i) b->mWeights[i] = aiVertexWeight(weights[i].first, weights[i].second);
        return b;
    };
    m->mNumBones = 4;
    m->mBones = new aiBone *[4];
    m->mBones[0] = bone("hip", {{0, 1.0f}, {1, 0.5f}});
    m->mBones[1] = bone("knee", {{1, 0.5f}});
    m->mBones[2] = bone("nowhere", {{2, 1.0f}});  // no node of the name: dropped
    m->mBones[3] = bone("", {{2, 1.0f}});
    aiScene *s = scene(root, {m});
    if (with_animation) {
        auto *a = new aiAnimation;
        a->mName = aiString("walk");
        a->mDuration = 10;
        a->mTicksPerSecond = 10;
        a->mNumChannels = 1;
        a->mChannels = new aiNodeAnim *[1];
        auto *ch = a->mChannels[0] = new aiNodeAnim;
        ch->mNodeName = aiString("hip");
        ch->mNumPositionKeys = 2;
        ch->mPositionKeys = new aiVectorKey[2];
        ch->mPositionKeys[0] = aiVectorKey(0, aiVector3D(1, 0, 0));
        ch->mPositionKeys[1] = aiVectorKey(10, aiVector3D(11, 0, 0));
        s->mNumAnimations = 1;
        s->mAnimations = new aiAnimation *[1];
        s->mAnimations[0] = a;
    }
    return s;
}

void expect_vertex(const tzl_gl_model_mesh &mesh, long v, float x, float y, float z)
{
    EXPECT_NEAR(mesh.positions[v * 3], x, 1e-5) << "vertex " << v;
    EXPECT_NEAR(mesh.positions[v * 3 + 1], y, 1e-5) << "vertex " << v;
    EXPECT_NEAR(mesh.positions[v * 3 + 2], z, 1e-5) << "vertex " << v;
}

}  // namespace

TEST(GlModelSkin, VerticesFollowTheirBonesByWeight)
{
    Model m;
    tzl_attr_setlong(m.x, S("normalize"), 0);
    m.take(skinned_scene());
    EXPECT_EQ(tzl_attr_getlong(m.x, S("hasbones")), 1);
    tzl_gl_model_mesh &mesh = m.x->meshes[0];
    // The bone without a node and the nameless one are dropped.
    EXPECT_EQ(linklist_getsize(mesh.bonenames), 2);
    tzl_object_method(m.x->importer, S("getinvxform"), m.x->invxform);
    tzl_gl_model_mesh_doskinning(&mesh, m.x->info.nodes, m.x->invxform);
    // The hip stands at (1, 0, 0) and the knee at (1, 2, 0), offsets the identity.
    expect_vertex(mesh, 0, 1, 0, 0);
    expect_vertex(mesh, 1, 0.5f * (1 + 1) + 0.5f * (1 + 1), 0.5f * 1 + 0.5f * (1 + 2), 0);
    expect_vertex(mesh, 2, 0, 0, 0);
    // Matrix output of a skinned mesh carries the skinned positions.
    tzl_gl_model_mesh_drawchunk(&mesh, nullptr);
    const float *v1 = chunk_vertex(mesh.chunk, 1);
    EXPECT_NEAR(v1[0], 2, 1e-5);
    EXPECT_NEAR(v1[1], 2, 1e-5);

    // An offset matrix moves the mesh into the bone's space first.
    void *found = nullptr;
    ASSERT_EQ(hashtab_lookup(mesh.bones, symbol_from_name_and_string(m.x->ob3d->name, "hip"), &found), 0);
    auto *bone = static_cast<tzl_gl_model_bone *>(found);
    tzl_mat4_identity(bone->offset);
    const float back[3] = {-1, 0, 0};
    tzl_mat4_set_translation(bone->offset, back);
    tzl_gl_model_mesh_doskinning(&mesh, m.x->info.nodes, m.x->invxform);
    expect_vertex(mesh, 0, 0, 0, 0);
}

TEST(GlModelSkin, SkeletonRootsAreTheTopmostBonesBelowTheMeshNode)
{
    Model m;
    m.take(skinned_scene());
    ASSERT_NE(m.x->skeleton, nullptr);
    ASSERT_EQ(linklist_getsize(m.x->skeleton), 1);
    auto *root = static_cast<model_node *>(linklist_getindex(m.x->skeleton, 0));
    EXPECT_EQ(root->name, S("hip"));
    EXPECT_EQ(m.ask("getbonenames"), (std::vector<std::string>{"hip", "knee"}));
    EXPECT_EQ(m.ask("getnodenames"), (std::vector<std::string>{"root", "body", "hip", "knee", "loose"}));
    // The mesh is drawn under the one node that holds it.
    EXPECT_EQ(linklist_getsize(m.x->meshes[0].nodenames), 1);
}

TEST(GlModelSkin, AnimationsMoveNodesAtTheirTime)
{
    Model m;
    tzl_attr_setlong(m.x, S("normalize"), 0);
    m.take(skinned_scene(true));
    EXPECT_EQ(tzl_attr_getlong(m.x, S("numanimations")), 1);
    ASSERT_NE(m.x->animator, nullptr);
    EXPECT_EQ(m.ask("getanimnames"), std::vector<std::string>{"walk"});
    void *hip_found = nullptr;
    ASSERT_EQ(hashtab_lookup(m.x->info.nodes, S("hip"), &hip_found), 0);
    auto *hip = static_cast<model_node *>(hip_found);
    struct Case {
        const char *msg;
        std::vector<atom> args;
        float x;  // the hip's world x after an update
    };
    const Case cases[] = {
        {"animenable", {along(0)}, 1},
        {"animtime", {afloat(0.5)}, 6},
        {"animtime", {afloat(0.25)}, 3.5f},
        {"animtime", {afloat(1.5)}, 6},  // looped back to 0.5
        {"animloop", {along(0)}, 6},
        {"animtime", {afloat(4)}, 11},  // held at the end
        {"animweight", {along(0), afloat(0)}, 11},  // no weight: nothing moves it
        {"animreset", {}, 1},
    };
    for (const Case &c : cases) {
        m.send(c.msg, c.args);
        tzl_object_method(m.x->animator, S("update"));
        EXPECT_NEAR(hip->world[12], c.x, 1e-4) << c.msg;
    }
    // Skinning follows the moved node.
    m.send("animweight", {afloat(1)});
    m.send("animtime", {afloat(0.5)});
    tzl_object_method(m.x->animator, S("update"));
    tzl_object_method(m.x->importer, S("getinvxform"), m.x->invxform);
    tzl_gl_model_mesh_doskinning(&m.x->meshes[0], m.x->info.nodes, m.x->invxform);
    expect_vertex(m.x->meshes[0], 0, 6, 0, 0);
    // Nodes may be held still, reset and given a new start.
    m.send("nodeanimenable", {ruvtest::asym("hip"), along(0)});
    m.send("animtime", {afloat(0.9)});
    tzl_object_method(m.x->animator, S("update"));
    EXPECT_NEAR(hip->world[12], 6, 1e-4);
    m.send("nodereset", {ruvtest::asym("hip")});
    EXPECT_NEAR(hip->world[12], 1, 1e-4);
    const std::vector<std::string> dict = m.ask("getanim_dict");
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict[0], "dictionary");
}
