// The model read from small OBJ files: replies, groups, attributes and their clamps,
// queries, material dictionaries, bad files, faces that are not triangles, and the
// node boxes' text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "console_capture.h"
#include "orvane_glmodel_test_support.h"
#include "ruv/clipboard.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/patcher.h"
#include "ruv/dictobj.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace modeltest;
using ruvtest::along;
using ruvtest::asym;

namespace {

// Two objects, a unit quad (two triangles after the importer) and a triangle standing
// beside it, with their materials.
const char *kTwoObjects = R"(mtllib two.mtl
o quad
v 0 0 0
v 2 0 0
v 2 1 0
v 0 1 0
vn 0 0 1
usemtl red
f 1//1 2//1 3//1 4//1
o tri
v 3 0 0
v 4 0 0
v 3 1 0
usemtl green
f 5//1 6//1 7//1
)";

// The picture that green names is not written to the folder, so reading the two objects meets one
// texture that cannot be found.
const char *kTwoMaterials = R"(newmtl red
Kd 1 0 0
Ks 0.5 0.5 0.5
Ns 20
newmtl green
Kd 0 1 0
map_Kd missing_picture.png
)";

// Members are initialised in the order they are declared, so dir must stay above two, whose
// initialiser writes into it.
struct Files {
    std::string dir = folder();
    // The comma operator writes the material file first and keeps only the path of the OBJ, which
    // finds two.mtl by its bare name in the same folder.
    std::string two = (write(dir, "two.mtl", kTwoMaterials), write(dir, "two.obj", kTwoObjects));
};

}  // namespace

// One model goes through a good read, four bad ones, a nameless one and the file attribute, so
// each step also shows that the state of the step before is replaced: fileread goes from 1 to 0
// and back to 1.
TEST(GlModel, ReadRepliesWithTheNameAndWhetherItWorked)
{
    Files f;
    Model m;
    ConsoleCapture console;
    EXPECT_EQ(m.read(f.two), (std::vector<std::string>{f.two, "1"}));
    EXPECT_EQ(m.x->fileread, 1);
    EXPECT_EQ(m.x->sceneloaded, 1);
    EXPECT_EQ(tzl_attr_getlong(m.x, S("numgroups")), 2);
    EXPECT_EQ(tzl_attr_getlong(m.x, S("hasbones")), 0);
    EXPECT_EQ(tzl_attr_getlong(m.x, S("numanimations")), 0);
    // The missing texture of the second material: one line, and no texture.
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"tzl.gl.model: can't find texture file missing_picture.png, drawing untextured"});
    EXPECT_TRUE(m.ask("gettexnames").empty());

    // Missing, empty, truncated and nonsense files: the name and 0, and nothing drawn.
    const std::string truncated = write(f.dir, "cut.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 90\n"
                                                          "property float x\nproperty float y\nend_header\n\x01\x02");
    // The length is given because the text starts with a zero byte; built from the bare literal
    // the string would be empty and the case would repeat the empty file.
    const std::string nonsense = write(f.dir, "junk.obj", std::string("\x00\xff\x13 f 9 9 9\n", 12));
    const std::string empty = write(f.dir, "empty.obj", "");
    // The cut PLY promises 90 vertices of two floats, 720 bytes, and holds two bytes.
    for (const std::string &bad : {f.dir + "/no_such.obj", truncated, nonsense, empty}) {
        // A capture for each file, so a line posted about one cannot satisfy the check of the
        // next.
        ConsoleCapture errors;
        EXPECT_EQ(m.read(bad), (std::vector<std::string>{bad, "0"})) << bad;
        EXPECT_EQ(m.x->fileread, 0) << bad;
        EXPECT_FALSE(errors.texts(1).empty()) << bad;
        // The same model held two meshes after the good read, and drawing it must still return 0
        // once a read has failed.
        EXPECT_EQ(tzl_gl_model_draw(m.x), 0);
    }
    // Without a name: the empty symbol.
    EXPECT_EQ(m.ask("read"), (std::vector<std::string>{"", "0"}));
    // The file attribute reads the same way and keeps the name.
    atom file = asym(f.two.c_str());
    // Sent without a reply atom, so the outcome shows only in fileread and in the attribute
    // itself.
    tzl_object_method_typed(m.x, S("file"), 1, &file, nullptr);
    EXPECT_EQ(m.x->fileread, 1);
    EXPECT_EQ(tzl_attr_getsym(m.x, S("file")), S(f.two.c_str()));
}

// The rows run in order on one model and build on each other. "same group" expects no rebuild only
// because the row before it clamped 7 to 2, and "same normalize" leans on "normalize off" in the
// same way. Moving a row can change the recalc it should expect.
TEST(GlModel, AttributesClampStoreAndMarkRebuilds)
{
    Files f;
    Model m;
    // Before a model is read the group is stored as given.
    tzl_attr_setlong(m.x, S("drawgroup"), 5);
    // There is no group count to clamp to yet, so 5 stays; after the read the limit is 2.
    EXPECT_EQ(tzl_attr_getlong(m.x, S("drawgroup")), 5);
    m.read(f.two);
    struct Case {
        const char *what;
        // These capture the model by reference and run in the loop below, so building the table
        // changes nothing.
        std::function<void()> change;
        std::function<bool()> holds;
        // The exact value of the model's recalc after the change; 0 means the built data may stay.
        long recalc;
    };
    const Case cases[] = {
        {"group above the count", [&] { tzl_attr_setlong(m.x, S("drawgroup"), 7); },
         [&] { return tzl_attr_getlong(m.x, S("drawgroup")) == 2; }, 1},
        {"same group", [&] { tzl_attr_setlong(m.x, S("drawgroup"), 2); },
         [&] { return tzl_attr_getlong(m.x, S("drawgroup")) == 2; }, 0},
        {"negative group", [&] { tzl_attr_setlong(m.x, S("drawgroup"), -1); },
         [&] { return tzl_attr_getlong(m.x, S("drawgroup")) == 0; }, 1},
        {"vertexarray", [&] { tzl_attr_setsym(m.x, S("mode"), S("vertexarray")); },
         [&] { return tzl_attr_getsym(m.x, S("mode")) == S("var"); }, 0},
        {"vertexbuffer", [&] { tzl_attr_setsym(m.x, S("cache_mode"), S("vertexbuffer")); },
         [&] { return tzl_attr_getsym(m.x, S("mode")) == S("vbo"); }, 1},
        {"other mode", [&] { tzl_attr_setsym(m.x, S("mode"), S("sideways")); },
         [&] { return tzl_attr_getsym(m.x, S("mode")) == S("sideways"); }, 1},
        {"material mode 3", [&] { tzl_attr_setlong(m.x, S("material_mode"), 3); },
         [&] { return tzl_attr_getlong(m.x, S("lighting_enable")) == 1; }, 1},
        {"normalize off", [&] { tzl_attr_setlong(m.x, S("normalize"), 0); },
         [&] { return m.x->normalize == 0; }, 1},
        {"same normalize", [&] { tzl_attr_setlong(m.x, S("normalize"), 0); },
         [&] { return m.x->normalize == 0; }, 0},
        {"displaylist", [&] { tzl_attr_setlong(m.x, S("displaylist"), 1); },
         [&] { return m.x->displaylist == 1; }, 1},
        {"importer's angle", [&] { tzl_attr_setfloat(m.x, S("smoothing_angle"), 33); },
         [&] { return tzl_attr_getfloat(m.x, S("smoothing_angle")) == 33; }, 0},
        {"importer's switch", [&] { tzl_attr_setlong(m.x, S("gen_tangents"), 1); },
         [&] { return tzl_attr_getlong(m.x->importer, S("gen_tangents")) == 1; }, 0},
        {"counts are not set", [&] { tzl_attr_setlong(m.x, S("numgroups"), 9); },
         [&] { return tzl_attr_getlong(m.x, S("numgroups")) == 2; }, 0},
    };
    // The "vertexarray" row is stored as var, so with var already set it changes nothing and
    // expects recalc 0. Starting from another mode would break that row.
    tzl_attr_setsym(m.x, S("mode"), S("var"));
    for (const Case &c : cases) {
        // Cleared before each row, since a mark left by an earlier row or by the mode set above
        // would hide a row that marks nothing.
        m.x->recalc = 0;
        c.change();
        EXPECT_TRUE(c.holds()) << c.what;
        EXPECT_EQ(m.x->recalc, c.recalc) << c.what;
    }
}

TEST(GlModel, TexgroupNeedsAModelAndAnExistingGroup)
{
    Files f;
    Model m;
    struct Case {
        std::vector<atom> args;
        std::vector<std::string> posts;
        long recalc;
    };
    {
        // With no model read the message posts its line and leaves recalc alone, unlike a wrong
        // group on a loaded model below.
        ConsoleCapture console;
        m.x->recalc = 0;
        m.send("texgroup", {along(1), asym("tex")});
        EXPECT_EQ(console.texts(0), std::vector<std::string>{"tzl.gl.model: texgroup requires loaded model"});
        EXPECT_EQ(m.x->recalc, 0);
    }
    m.read(f.two);
    // Two groups are loaded, so 0 and 3 fall outside 1 to 2 and post a line, yet they still mark a
    // rebuild. No arguments at all is silent and marks one too.
    const Case cases[] = {
        {{along(2), asym("tex")}, {}, 1},
        {{along(0), asym("tex")}, {"tzl.gl.model: non-existent group 0"}, 1},
        {{along(3)}, {"tzl.gl.model: non-existent group 3"}, 1},
        {{}, {}, 1},
    };
    for (const Case &c : cases) {
        ConsoleCapture console;
        m.x->recalc = 0;
        m.send("texgroup", c.args);
        EXPECT_EQ(console.texts(0), c.posts);
        EXPECT_EQ(m.x->recalc, c.recalc);
    }
    // Groups count from 1, so group 2 is meshes[1]. Its texture also outlived the three later
    // rows.
    EXPECT_EQ(m.x->meshes[1].grouptexture, S("tex"));
    // A valid group without a texture name clears the group's texture to null.
    m.send("texgroup", {along(2)});
    EXPECT_EQ(m.x->meshes[1].grouptexture, nullptr);
}

TEST(GlModel, MeshesHoldTheirTrianglesNormalisedIntoTheUnitCube)
{
    Files f;
    Model m;
    m.read(f.two);
    // Stops here on a wrong count, because the checks below index both meshes.
    ASSERT_EQ(m.x->meshcount, 2);
    // The quad became two triangles, the triangle stayed one.
    EXPECT_EQ(m.x->meshes[0].indices->vertex_count, 6);
    EXPECT_EQ(m.x->meshes[1].indices->vertex_count, 3);
    ASSERT_NE(m.x->meshes[0].chunk, nullptr);
    // The chunks are linked in mesh order, so the first chunk leads on to the second mesh's.
    EXPECT_EQ(m.x->meshes[0].chunk->next, m.x->meshes[1].chunk);
    EXPECT_EQ(chunk_vertices(m.x->meshes[0].chunk), 6);
    // The scene spans x 0..4, y 0..1: scaled by 1/4 about its centre (2, 0.5, 0).
    float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (long i = 0; i < 2; ++i)
        for (long v = 0; v < chunk_vertices(m.x->meshes[i].chunk); ++v) {
            // Floats 0 to 2 are the position and float 7 is the z of the normal, which is 1
            // because the file's one normal is 0 0 1.
            const float *c = chunk_vertex(m.x->meshes[i].chunk, v);
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
            EXPECT_FLOAT_EQ(c[7], 1.0f);  // the normal
        }
    // For x, (0 - 2) / 4 is -0.5 and (4 - 2) / 4 is 0.5; for y, (0 - 0.5) / 4 is -0.125. Both axes
    // share the factor of the widest one, which keeps the proportions.
    EXPECT_FLOAT_EQ(lo[0], -0.5f);
    EXPECT_FLOAT_EQ(hi[0], 0.5f);
    EXPECT_FLOAT_EQ(lo[1], -0.125f);
    EXPECT_FLOAT_EQ(hi[1], 0.125f);
    // The material colours the importer gave.
    ASSERT_NE(m.x->meshes[0].material, nullptr);
    // Red shows in component 0 and green in component 1, so swapped materials would fail here.
    EXPECT_FLOAT_EQ(m.x->meshes[0].material->diffuse[0], 1);
    EXPECT_FLOAT_EQ(m.x->meshes[1].material->diffuse[1], 1);
    EXPECT_FLOAT_EQ(m.x->meshes[0].material->shininess, 20);
    EXPECT_FALSE(m.ask("getnodenames").empty());
    EXPECT_TRUE(m.ask("getbonenames").empty());
}

TEST(GlModel, MaterialDictionariesAreNamedAfterTheModel)
{
    Files f;
    Model m;
    // The name is set before the read because the dictionaries take it when the scene is loaded.
    tzl_attr_setsym(m.x, S("name"), S("duck"));
    m.read(f.two);
    const std::vector<std::string> reply = m.ask("getmaterial_dict", {along(1)});
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0], "dictionary");
    const std::string first = reply[1];
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
    // the rest of the name is left open.
    EXPECT_EQ(first.rfind("duck_material_", 0), 0u) << first;
    // The lookup retains the dictionary, which the release further down balances.
    dictionary *d = dictobj_findregistered_retain(S(first.c_str()));
    ASSERT_NE(d, nullptr);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("mat_diffuse"), &ac, &av), 0);
    // The file's Kd has three numbers; the stored colour has four.
    ASSERT_EQ(ac, 4);
    EXPECT_FLOAT_EQ(atom_getfloat(av), 1);
    EXPECT_FLOAT_EQ(atom_getfloat(av + 1), 0);
    double shininess = 0;
    EXPECT_EQ(dictionary_getfloat(d, S("shininess"), &shininess), 0);
    EXPECT_DOUBLE_EQ(shininess, 20);
    dictobj_release(d);
    // Groups outside the meshes answer nothing; the group defaults to drawgroup.
    EXPECT_TRUE(m.ask("getmaterial_dict", {along(3)}).empty());
    // Here drawgroup has not been set, and the default group gives no material.
    EXPECT_TRUE(m.ask("getmaterial_dict").empty());
    tzl_attr_setlong(m.x, S("drawgroup"), 1);
    // The whole reply matches the earlier one, so asking again neither makes nor renames a
    // dictionary.
    EXPECT_EQ(m.ask("getmaterial_dict"), reply);
    // A new name unloads the scene; loading again names the dictionaries anew.
    tzl_attr_setsym(m.x, S("name"), S("goose"));
    EXPECT_EQ(m.x->sceneloaded, 0);
    // The old name must be gone from the registry; a null result also means there is nothing to
    // release.
    EXPECT_EQ(dictobj_findregistered_retain(S(first.c_str())), nullptr);
    // No second read is needed: loading alone brings the materials back under the new name.
    ASSERT_EQ(model_load_scene(m.x), 0);
    const std::vector<std::string> again = m.ask("getmaterial_dict", {along(1)});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].rfind("goose_material_", 0), 0u) << again[1];
}

TEST(GlModel, FacesOfOtherThanThreeIndicesAreSkipped)
{
    Model m;
    aiNode *root = node("root", nullptr, {0});
    // A triangle, a quad, a line and a face pointing past the vertices.
    aiMesh *mesh = modeltest::mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                   {{0, 1, 2}, {0, 1, 3, 2}, {1, 2}, {0, 1, 9}, {1, 3, 2}});
    m.take(scene(root, {mesh}));
    ASSERT_EQ(m.x->meshcount, 1);
    // Of five faces {0, 1, 2} and {1, 3, 2} remain. The quad and the line have the wrong number of
    // indices, and 9 is past the four vertices.
    EXPECT_EQ(m.x->meshes[0].faces, 2);
    EXPECT_EQ(m.x->meshes[0].indices->vertex_count, 6);
    const auto *idx = static_cast<const uint32_t *>(m.x->meshes[0].indices->data);
    // The kept faces lie next to each other in their original order, with no gap where one was
    // skipped.
    EXPECT_EQ(std::vector<uint32_t>(idx, idx + 6), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(chunk_vertices(m.x->meshes[0].chunk), 6);

    // Scenes with lists missing behind their counts load what there is.
    Model broken;
    // The scene has one mesh, so index 7 points past its list.
    aiNode *top = node("top", nullptr, {0, 7});
    aiMesh *faceless = modeltest::mesh({{0, 0, 0}}, {});
    // The builder allocated this array, so it is freed before the pointer is cleared; afterwards
    // nothing else could reach it.
    delete[] faceless->mFaces;
    faceless->mFaces = nullptr;
    faceless->mNumFaces = 4;  // and no faces
    auto *bone = new aiBone;
    // Named after a node that exists, so a missing node cannot be the reason its weights go
    // unread.
    bone->mName = aiString("top");
    bone->mNumWeights = 9;  // and no weights
    faceless->mNumBones = 1;
    faceless->mBones = new aiBone *[1]{bone};
    aiScene *s = scene(top, {faceless});
    s->mNumAnimations = 2;  // and no animations
    // Deleted by hand because the scene will only see the null left in its place.
    delete s->mMaterials[0];
    s->mMaterials[0] = nullptr;
    broken.take(s);
    EXPECT_EQ(broken.x->meshcount, 1);
    EXPECT_EQ(broken.x->meshes[0].faces, 0);
    // No face can be drawn, so no chunk is made.
    EXPECT_EQ(broken.x->meshes[0].chunk, nullptr);
    EXPECT_EQ(tzl_attr_getlong(broken.x, S("numanimations")), 0);
    // Skinning runs with a bone that claims nine weights and has no list; the vertex must stay
    // where it was.
    tzl_gl_model_mesh_doskinning(&broken.x->meshes[0], broken.x->info.nodes, broken.x->invxform);
    EXPECT_EQ(broken.x->meshes[0].positions[0], 0.0f);
}

TEST(GlModel, NodeBoxTextKeepsAnyNameOneSymbol)
{
    // Spaces, quotes, @, semicolons and commas can split a name or turn part of it into an
    // attribute when the text is parsed.
    for (const char *name : {"hip", "left arm", "a\"b @color 1 0 0", "semi;colon, comma"}) {
        const std::string text = tzl_glmodel::node_box_text(S(name));
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&ac, &av, text.c_str()), 0) << text;
        ASSERT_EQ(ac, 3) << text;
        EXPECT_EQ(atom_getsym(av), S("tzl.anim.node"));
        EXPECT_EQ(atom_getsym(av + 1), S("@name"));
        EXPECT_EQ(atom_getsym(av + 2), S(name)) << text;
        // The parser allocated the atoms, as av went in null, so each pass frees its own.
        sysmem_freeptr(av);
    }
}

TEST(GlModel, TheNodeTreeGoesToTheClipboardAsAnimationNodeBoxes)
{
    jpatcher_api_init();
    // The model is never handed this object; the message below has to find the clipboard itself,
    // so it must exist first.
    object *clip = clipboard_new();
    ASSERT_NE(clip, nullptr);
    Model m;
    aiNode *root = node("root", nullptr, {0});
    aiNode *hip = node("hip", root);
    node("a\"b @color 1 0 0", hip);
    m.take(scene(root, {modeltest::mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})}));
    m.send("copynodestoclipboard");
    dictionary *d = nullptr;
    ASSERT_EQ((long)(intptr_t)object_method(clip, S("todictionary"), &d), 0);
    ASSERT_NE(d, nullptr);
    object *patcher = nullptr, *boxes = nullptr, *lines = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("patcher"), &patcher), 0);
    ASSERT_EQ(dictionary_getatomarray(reinterpret_cast<dictionary *>(patcher), S("boxes"), &boxes), 0);
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(boxes), &ac, &av);
    // One box for each node of the chain root, hip and the oddly named one.
    ASSERT_EQ(ac, 3);
    std::vector<std::string> names;
    for (long i = 0; i < ac; ++i) {
        // Each element of boxes is a dictionary that holds the real box under the key "box".
        object *entry = nullptr, *box = nullptr;
        entry = static_cast<object *>(atom_getobj(av + i));
        ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(entry), S("box"), &box), 0);
        const char *text = nullptr;
        ASSERT_EQ(dictionary_getstring(reinterpret_cast<dictionary *>(box), S("text"), &text), 0);
        long wc = 0;
        atom *wv = nullptr;
        ASSERT_EQ(atom_setparse(&wc, &wv, text), 0);
        ASSERT_EQ(wc, 3) << text;
        EXPECT_EQ(atom_getsym(wv), S("tzl.anim.node"));
        names.push_back(atom_getsym(wv + 2)->name);
        sysmem_freeptr(wv);
    }
    // Parents come before their children, and the quoted name survives being written as text and
    // parsed back.
    EXPECT_EQ(names, (std::vector<std::string>{"root", "hip", "a\"b @color 1 0 0"}));
    // Each box is joined to its parent's.
    if (dictionary_getatomarray(reinterpret_cast<dictionary *>(patcher), S("lines"), &lines) == 0) {
        atomarray_getatoms(reinterpret_cast<atomarray *>(lines), &ac, &av);
        // Three nodes in a chain have two parent links, and the root adds none.
        EXPECT_EQ(ac, 2);
    } else {
        // Unlike an ASSERT this does not leave the test, so the objects at the end are still
        // freed.
        ADD_FAILURE() << "no lines";
    }
    // Every node was marked.
    void *n = nullptr;
    ASSERT_EQ(hashtab_lookup(m.x->info.nodes, S("hip"), &n), 0);
    EXPECT_EQ(static_cast<model_node *>(n)->marked, 1);
    object_free(d);
    object_free(clip);
}
