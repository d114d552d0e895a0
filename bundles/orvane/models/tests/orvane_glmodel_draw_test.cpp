// The model drawn by a render object into a matrix on the private X server, in each
// drawing mode and group, its meshes sent out as matrices, and a read from another
// thread swapped in on the main thread.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "bundles/orvane/drawables/tests/orvane_drawables_test_support.h"
#include "bundles/orvane/render/tzl_glrender.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "console_capture.h"
#include "orvane_glmodel_test_support.h"
#include "pictures.h"
#include "ruv/defer.h"
#include "ruv/jgraphics.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using modeltest::Model;
using modeltest::S;
using ruvtest::along;
using ruvtest::asym;

namespace {

// A red square on the left and a green triangle on the right, side by side in z = 0.
const char *kPair = R"(mtllib pair.mtl
o square
v -2 -1 0
v 0 -1 0
v 0 1 0
v -2 1 0
vn 0 0 1
usemtl red
f 1//1 2//1 3//1 4//1
o triangle
v 1 -1 0
v 2 -1 0
v 1.5 1 0
usemtl green
f 5//1 6//1 7//1
)";

const char *kPairMaterials = "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n";

struct GuiGlModel : ::testing::Test {
    RootContext root;
    void *render = nullptr;
    NamedMatrix target{"model_target", 64, 64};
    std::string dir = modeltest::folder();
    std::string file = (modeltest::write(dir, "pair.mtl", kPairMaterials), modeltest::write(dir, "pair.obj", kPair));

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(orvane_view_init(), 0);
        ASSERT_EQ(orvane_render_init(), 0);
        atom a = asym("model_target");
        render = tzl_object_new(S("tzl_gl_render"), (void *)1, &a);
        ASSERT_NE(render, nullptr);
    }
    void TearDown() override
    {
        if (render) tzl_object_free(render);
    }
    void frame()
    {
        // The model joined its destination's scene graph.
        ASSERT_NE(tzl_gl_scenegraph_getscenegraph_if_exists(S("model_target")), nullptr);
        const float black[4] = {0, 0, 0, 1};
        tzl_attr_setfloat_array(render, S("erase_color"), 4, black);
        tzl_object_method_typed(render, S("erase"), 0, nullptr, nullptr);
        tzl_object_method_typed(render, S("drawswap"), 0, nullptr, nullptr);
    }
    // Red and green at a point of the unit square from (-1, -1) to (1, 1), y up.
    std::pair<bool, bool> colour(double x, double y)
    {
        const long cx = std::lround((x + 1) * 32 - 0.5), cy = std::lround((y + 1) * 32 - 0.5);
        const unsigned char *c = target.cell(cx, 63 - cy);
        return {c[1] > 128 && c[2] < 64, c[2] > 128 && c[1] < 64};
    }
    long lit()
    {
        long n = 0;
        for (long y = 0; y < 64; ++y)
            for (long x = 0; x < 64; ++x) {
                const unsigned char *c = target.cell(x, y);
                n += c[1] > 64 || c[2] > 64 || c[3] > 64;
            }
        return n;
    }
    void picture(const std::string &name)
    {
        juce::Image image(juce::Image::ARGB, 64, 64, true);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const unsigned char *c = target.cell(x, y);
                image.setPixelAt(x, y, juce::Colour(c[1], c[2], c[3]));
            }
        ruvtest::write_picture(image, name);
    }
    void close(Model &m)
    {
        if (tzl_gl_render_enter(static_cast<t_tzl_gl_render *>(render)) == 0) {
            tzl_object_method(m.x, S("dest_closing"));
            tzl_gl_render_leave(static_cast<t_tzl_gl_render *>(render));
        }
    }
};

}  // namespace

TEST_F(GuiGlModel, EveryModeDrawsTheMeshesInTheirColours)
{
    Model m("model_target");
    ASSERT_EQ(m.read(file)[1], "1");
    struct Case {
        const char *mode;
        long displaylist;
    };
    const Case cases[] = {{"var", 0}, {"vbo", 0}, {"immediate", 0}, {"displaylist", 0}, {"var", 1}, {"vbo", 1}};
    long first = -1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.displaylist ? " in a list" : ""));
        tzl_attr_setsym(m.x, S("mode"), S(c.mode));
        tzl_attr_setlong(m.x, S("displaylist"), c.displaylist);
        frame();
        frame();  // the second frame draws the list or buffers made by the first
        if (first < 0) picture("gl_model_pair.png");
        // Normalised: the pair spans -0.5 .. 0.5; the square on the left, the triangle
        // on the right.
        EXPECT_EQ(colour(-0.25, 0), std::make_pair(true, false));
        EXPECT_EQ(colour(0.37, -0.1), std::make_pair(false, true));
        EXPECT_EQ(colour(0.1, 0), std::make_pair(false, false));
        EXPECT_EQ(colour(-0.8, 0.8), std::make_pair(false, false));
        if (first < 0) first = lit();
        EXPECT_NEAR(lit(), first, 4);
        EXPECT_NE(m.x->displaylist_id, 0u);
    }
    // One group alone.
    tzl_attr_setlong(m.x, S("drawgroup"), 2);
    frame();
    EXPECT_EQ(colour(-0.25, 0), std::make_pair(false, false));
    EXPECT_EQ(colour(0.37, -0.1), std::make_pair(false, true));
    // The model's own colour when materials are ignored.
    tzl_attr_setlong(m.x, S("drawgroup"), 0);
    tzl_attr_setlong(m.x, S("material_mode"), 0);
    const float blue[4] = {0, 0, 1, 1};
    tzl_attr_setfloat_array(m.x, S("color"), 4, blue);
    frame();
    const unsigned char *c = target.cell(16, 32);
    EXPECT_GT(c[3], 200);
    EXPECT_LT(c[1], 30);
    // Material mode 7 becomes 2 at the rebuild; normalisation off draws the pair at its
    // size, wider than the view.
    tzl_attr_setlong(m.x, S("material_mode"), 7);
    tzl_attr_setlong(m.x, S("normalize"), 0);
    frame();
    EXPECT_EQ(tzl_attr_getlong(m.x, S("material_mode")), 2);
    picture("gl_model_pair_unnormalised.png");
    EXPECT_GT(lit(), first * 2);
    close(m);
}

// A stand-in material class: its "bind" and "unbind" are written down with what their
// atoms say of the drawable ("model" when it came as the one object atom).
struct StandInMaterial {
    object ob;
};
std::vector<std::string> g_material_calls;
void *g_material_drawable = nullptr;

std::string material_call(const char *message, long argc, atom *argv)
{
    const bool model = argc == 1 && argv && atom_gettype(argv) == atomtype_obj &&
                       atom_getobj(argv) == g_material_drawable;
    return std::string(message) + (model ? " model" : " with " + std::to_string(argc) + " atoms");
}
void material_bind(StandInMaterial *, symbol *, long argc, atom *argv)
{
    g_material_calls.push_back(material_call("bind", argc, argv));
}
void material_unbind(StandInMaterial *, symbol *, long argc, atom *argv)
{
    g_material_calls.push_back(material_call("unbind", argc, argv));
}
t_tzl_class *g_material_class = nullptr;
void *material_new(long, atom *)
{
    return tzl_object_alloc(g_material_class);
}

// In material mode 3 each mesh binds its material around its drawing, naming the model.
TEST_F(GuiGlModel, EachMeshBindsItsMaterialForTheModel)
{
    if (!tzl_class_findbyname(S("tzl_gl_material"))) {
        g_material_class = tzl_class_new("tzl_gl_material", reinterpret_cast<method>(material_new), nullptr,
                                         (long)sizeof(StandInMaterial), (long)TZL_NEW_ATOMS, 0L);
        tzl_class_addmethod(g_material_class, reinterpret_cast<method>(material_bind), "bind",
                            (long)TZL_METHOD_DEFER_LOW, 0L);
        tzl_class_addmethod(g_material_class, reinterpret_cast<method>(material_unbind), "unbind",
                            (long)TZL_METHOD_DEFER_LOW, 0L);
        tzl_class_register(g_material_class);
    }
    Model m("model_target");
    ASSERT_EQ(m.read(file)[1], "1");
    g_material_drawable = m.x;
    tzl_attr_setlong(m.x, S("material_mode"), 3);
    g_material_calls.clear();
    frame();
    // Each of the two meshes, in every drawing of the frame.
    ASSERT_FALSE(g_material_calls.empty());
    EXPECT_EQ(g_material_calls.size() % 4, 0u);
    for (size_t i = 0; i < g_material_calls.size(); ++i)
        EXPECT_EQ(g_material_calls[i], i % 2 ? "unbind model" : "bind model") << i;
    close(m);
}

TEST_F(GuiGlModel, MatrixOutputSendsOneTrianglesMatrixPerMesh)
{
    Model m("model_target");
    m.read(file);
    // The first frame after loading calls the new list once; then only matrices.
    frame();
    drawtest::Listener listener(m.x);
    tzl_attr_setlong(m.x, S("matrixoutput"), 1);
    frame();
    ASSERT_EQ(listener.heard.size(), 2u);
    for (long i = 0; i < 2; ++i)
        EXPECT_EQ(listener.heard[(size_t)i], std::string("tzl_matrix ") + m.x->meshes[i].chunk->vertex_name->name +
                                                 " triangles");
    // The chain of chunks is whole again after the output.
    EXPECT_EQ(m.x->meshes[0].chunk->next, m.x->meshes[1].chunk);
    // Nothing is drawn.
    EXPECT_EQ(lit(), 0);
    // One group: one matrix.
    listener.heard.clear();
    tzl_attr_setlong(m.x, S("drawgroup"), 1);
    frame();
    EXPECT_EQ(listener.heard.size(), 1u);
    close(m);
}

TEST_F(GuiGlModel, AReadFromAnotherThreadIsSwappedInOnTheMainThread)
{
    Model m("model_target");
    m.read(file);
    frame();
    const long before = lit();
    ASSERT_GT(before, 0);
    const std::string one = modeltest::write(dir, "one.obj", "o one\nv -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n");
    std::vector<std::string> reply;
    std::thread reader([&] { reply = m.read(one); });
    reader.join();
    // The reply came at once; the scene drawn is still the old one until the main thread
    // takes the new one in.
    EXPECT_EQ(reply, (std::vector<std::string>{one, "1"}));
    EXPECT_EQ(m.x->sceneloaded, 0);
    frame();
    EXPECT_EQ(m.x->sceneloaded, 1);
    EXPECT_EQ(tzl_attr_getlong(m.x, S("numgroups")), 1);
    picture("gl_model_one_triangle.png");
    EXPECT_NE(lit(), before);
    close(m);
}

TEST_F(GuiGlModel, SkeletonAndNodeAxesAreDrawnForInspection)
{
    Model m("model_target");
    tzl_attr_setlong(m.x, S("normalize"), 0);
    aiNode *root = modeltest::node("root", nullptr);
    // Seen orthographically, the frame shows -1 to 1 on each side.
    tzl_attr_setlong(render, S("ortho"), 2);
    aiNode *body = modeltest::node("body", root, {0});
    aiNode *hip = modeltest::node("hip", body);
    hip->mTransformation = modeltest::translation(0.5f, -0.5f, 0);
    aiNode *knee = modeltest::node("knee", hip);
    knee->mTransformation = modeltest::translation(0, 1, 0);
    // A sliver of a mesh far outside the view, skinned to both bones.
    aiMesh *mesh = modeltest::mesh({{5, 5, 0}, {5.01f, 5, 0}, {5, 5.01f, 0}}, {{0, 1, 2}});
    mesh->mNumBones = 2;
    mesh->mBones = new aiBone *[2];
    for (int i = 0; i < 2; ++i) {
        auto *b = mesh->mBones[i] = new aiBone;
        b->mName = aiString(i ? "knee" : "hip");
        b->mNumWeights = 1;
        b->mWeights = new aiVertexWeight[1]{aiVertexWeight(0, 1)};
    }
    m.take(modeltest::scene(root, {mesh}));
    frame();
    EXPECT_EQ(lit(), 0);
    // Where pixels of a colour are, in the unit square's coordinates.
    struct Spread {
        long count = 0;
        double x0 = 9, x1 = -9, y0 = 9, y1 = -9;
    };
    auto spread = [&](int channel) {
        Spread s;
        for (long py = 0; py < 64; ++py)
            for (long px = 0; px < 64; ++px) {
                const unsigned char *c = target.cell(px, py);
                const int v[3] = {c[1], c[2], c[3]};
                if (v[channel] < 100 || v[(channel + 1) % 3] > 60 || v[(channel + 2) % 3] > 60) continue;
                const double x = (px + 0.5) / 32 - 1, y = (63 - py + 0.5) / 32 - 1;
                ++s.count;
                s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x);
                s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
            }
        return s;
    };
    tzl_attr_setlong(m.x, S("drawskeleton"), 1);
    frame();
    picture("gl_model_skeleton.png");
    // The red bone from the hip up to the knee, right of the middle.
    Spread bone = spread(0);
    EXPECT_GT(bone.count, 10);
    EXPECT_GT(bone.x0, 0.2);
    EXPECT_LT(bone.y0, -0.3);
    EXPECT_GT(bone.y1, 0.3);
    EXPECT_LT(bone.x1 - bone.x0, 0.15);
    EXPECT_EQ(spread(1).count, 0);
    // The node axes of every node (the root and the body at the origin, the hip, the
    // knee): red along x, green along y from each.
    tzl_attr_setlong(m.x, S("drawskeleton"), 0);
    tzl_attr_setlong(m.x, S("nodeaxes"), 1);
    frame();
    picture("gl_model_node_axes.png");
    long red = 0, green = 0;
    auto near_one = [](double v, std::initializer_list<double> at) {
        for (double a : at)
            if (std::fabs(v - a) < 0.06) return true;
        return false;
    };
    for (long py = 0; py < 64; ++py)
        for (long px = 0; px < 64; ++px) {
            const unsigned char *c = target.cell(px, py);
            const double x = (px + 0.5) / 32 - 1, y = (63 - py + 0.5) / 32 - 1;
            if (c[1] > 100 && c[2] < 60) {
                ++red;
                EXPECT_TRUE(near_one(y, {0, -0.5, 0.5}) && x > -0.06) << x << "," << y;
            }
            if (c[2] > 100 && c[1] < 60) {
                ++green;
                EXPECT_TRUE(near_one(x, {0, 0.5}) && y > -0.56) << x << "," << y;
            }
        }
    EXPECT_GT(red, 30);
    EXPECT_GT(green, 30);
    close(m);
}

TEST_F(GuiGlModel, MaterialTexturesFromFilesBesideTheModelAreDrawn)
{
    // A blue picture on the square's material.
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    const jrgba blue{0, 0, 1, 1};
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 2; ++x) jgraphics_image_surface_set_pixel(surface, x, y, &blue);
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(surface, JGRAPHICS_FILEDATA_PNG, &data, &size);
    jgraphics_surface_destroy(surface);
    ASSERT_GT(size, 0);
    modeltest::write(dir, "blue.png", std::string(static_cast<const char *>(data), (size_t)size));
    sysmem_freeptr(data);
    modeltest::write(dir, "square.mtl", "newmtl pictured\nKd 1 1 1\nmap_Kd blue.png\n");
    const std::string square = modeltest::write(dir, "square.obj", R"(mtllib square.mtl
v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl pictured
f 1/1 2/2 3/3 4/4
)");
    Model m("model_target");
    ASSERT_EQ(m.read(square)[1], "1");
    const std::vector<std::string> names = m.ask("gettexnames");
    ASSERT_EQ(names.size(), 1u);
    void *texture = tzl_object_findregistered(S(names[0].c_str()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(tzl_object_classname(texture), S("tzl_gl_texture"));
    EXPECT_EQ(m.x->meshes[0].hasmattex, 1);
    frame();
    picture("gl_model_textured.png");
    EXPECT_EQ(m.x->meshes[0].texmode, 3);
    const unsigned char *c = target.cell(32, 32);
    EXPECT_GT(c[3], 200);
    EXPECT_LT(c[1], 40);
    EXPECT_LT(c[2], 40);
    // Messages reach the model's own textures only.
    {
        ConsoleCapture console;
        m.send("sendtexture", {asym("no_such_texture_here"), asym("dim"), along(4)});
        EXPECT_EQ(console.texts(1), std::vector<std::string>{"can't find file texture no_such_texture_here"});
    }
    m.send("sendtexture", {asym(names[0].c_str()), asym("flip"), along(1)});
    EXPECT_EQ(tzl_attr_getlong(texture, S("flip")), 1);
    // A texture of the drawable's own replaces the material's.
    tzl_attr_setsym(m.x, S("texture"), S("model_no_such_texture"));
    frame();
    EXPECT_EQ(m.x->meshes[0].texmode, 1);
    close(m);
}
