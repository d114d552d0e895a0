// Instanced drawing with a GL context current: a test target records, at each "drawraw",
// the model-view translation, the current colour and its point size, so the tests see the
// instance order (x fastest, the last dimension outermost), matrices wrapped to the
// driving size, colours by plane count, attribute glparams, and the glparams and
// dimparam rules; in rendered frames, targetmode 0 against 1 and a node as target.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "console_capture.h"
#include "orvane_glui_test_support.h"
#include "orvane_scene_test_new.h"
#include "orvane_scene_test_view.h"
#include "tzl_glmultiple.h"
#include "tzl_glnode.h"

using namespace scenetest;
using namespace uitest;
using Log = std::vector<std::string>;

namespace {

struct Target {
    object ob;
    t_ob3d *ob3d;
};

// The x translation of the model-view each instance was given as its last frame's.
std::vector<float> &previous_x()
{
    static std::vector<float> v;
    return v;
}

void *target_drawraw(Target *x)
{
    previous_x().push_back(x->ob3d->last_modelview[12]);
    float m[16], c[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_CURRENT_COLOR, c);
    events().push_back(num(m[12]) + "," + num(m[13]) + "," + num(m[14]) + " " + num(c[0]) + "," + num(c[1]) +
                       "," + num(c[2]) + "," + num(c[3]) + " p" + num(x->ob3d->point_size));
    return nullptr;
}

void *target_new(long, atom *)
{
    static t_tzl_class *c = nullptr;
    if (!c) {
        c = tzl_class_new("mult_test_target", reinterpret_cast<method>(target_new),
                          reinterpret_cast<method>(tzl_ob3d_free), (long)sizeof(Target), (long)TZL_NEW_ATOMS,
                          0L);
        tzl_ob3d_setup(c, (long)offsetof(Target, ob3d), 0);
        // Drawn as an instance ("drawraw") or as a drawable of a scene ("ob3d_draw").
        for (const char *m : {"drawraw", "ob3d_draw"})
            tzl_class_addmethod(c, reinterpret_cast<method>(target_drawraw), m, (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(c);
        return nullptr;
    }
    auto *x = static_cast<Target *>(tzl_object_alloc(c));
    if (x) tzl_ob3d_new(x, gensym(""));
    return x;
}

// A float32 matrix registered under a name, each cell's planes filled by fn(index).
struct Values {
    void *m;
    symbol *name;
    Values(const char *n, long planes, std::vector<long> dims, std::function<std::vector<float>(long)> fn)
        : name(S(n))
    {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.type = S("float32");
        info.planecount = planes;
        info.dimcount = (long)dims.size();
        for (size_t i = 0; i < dims.size(); ++i) info.dim[i] = dims[i];
        m = tzl_object_new(S("tzl_matrix"), &info);
        tzl_object_register(m, name);
        tzl_object_method(m, S("getinfo"), &info);
        char *data = nullptr;
        tzl_object_method(m, S("getdata"), &data);
        long total = 1;
        for (long d : dims) total *= d;
        for (long i = 0; i < total; ++i) {
            // Packed: cell i at i times the cell's size.
            const std::vector<float> v = fn(i);
            for (long p = 0; p < planes && p < (long)v.size(); ++p)
                reinterpret_cast<float *>(data + i * info.dimstride[0])[p] = v[(size_t)p];
        }
    }
    ~Values() { tzl_object_free(m); }
};

struct GuiMultiple : ::testing::Test {
    RootContext root;
    void *target = nullptr, *multiple = nullptr;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(tzl_gl_scenegraph_init(), 0);
        ASSERT_EQ(tzl_gl_multiple_init(), 0);
        target_new(0, nullptr);
        target = tzl_object_new(S("mult_test_target"), 0L, nullptr);
        ASSERT_NE(target, nullptr);
        tzl_attr_setsym(target, S("name"), S("mult_target"));
        multiple = tzl_object_new(S("tzl_gl_multiple"), 0L, nullptr);
        ASSERT_NE(multiple, nullptr);
        tzl_attr_setsym(multiple, S("targetname"), S("mult_target"));
        tzl_attr_setlong(multiple, S("targetmode"), 1);
    }
    void TearDown() override
    {
        if (multiple) tzl_object_free(multiple);
        if (target) tzl_object_free(target);
    }
    void glparams(std::vector<const char *> names)
    {
        std::vector<symbol *> s;
        for (const char *n : names) s.push_back(S(n));
        tzl_attr_setsym_array(multiple, S("glparams"), (long)s.size(), s.data());
    }
    void give(const char *message, symbol *matrix)
    {
        atom a;
        atom_setsym(&a, matrix);
        tzl_object_method_typed(multiple, S(message), 1, &a, nullptr);
    }
    Log draw()
    {
        events().clear();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ(scenegraph_internal::as_long(tzl_object_method(multiple, S("ob3d_draw"))), 0);
        return events();
    }
};

TEST_F(GuiMultiple, ATenByTenDriverDrawsAHundredInstancesXFastestWithAWrappedColour)
{
    glparams({"position", "color"});
    Values position("mult_pos", 3, {10, 10}, [](long i) {
        return std::vector<float>{(float)(i % 10), (float)(i / 10), 0};
    });
    Values colour("mult_col", 3, {1, 1}, [](long) { return std::vector<float>{1, 0, 0.25f}; });
    give("position_matrix", position.name);
    give("color_matrix", colour.name);
    const Log got = draw();
    ASSERT_EQ(got.size(), 100u);
    for (long i = 0; i < 100; ++i)
        EXPECT_EQ(got[(size_t)i], num((double)(i % 10)) + "," + num((double)(i / 10)) + ",0 1,0,0.25,1 p1")
            << i;
}

TEST_F(GuiMultiple, AThreeDimensionalDriverDrawsItsLastDimensionOutermost)
{
    glparams({"position"});
    Values position("mult_pos3", 3, {4, 3, 2}, [](long i) {
        return std::vector<float>{(float)(i % 4), (float)(i / 4 % 3), (float)(i / 12)};
    });
    give("position_matrix", position.name);
    const Log got = draw();
    ASSERT_EQ(got.size(), 24u);
    for (long i = 0; i < 24; ++i)
        EXPECT_EQ(got[(size_t)i].substr(0, got[(size_t)i].find(' ')),
                  num((double)(i % 4)) + "," + num((double)(i / 4 % 3)) + "," + num((double)(i / 12)))
            << i;
}

TEST_F(GuiMultiple, ColourPlanesSetTheAlphaAndAttributeGlparamsReachTheTarget)
{
    struct Case {
        long planes;
        const char *colour;
    } cases[] = {{1, "0.5,0,0,0"}, {2, "0.5,0.75,0,0"}, {3, "0.5,0.75,1,1"}, {4, "0.5,0.75,1,0.25"}};
    for (const Case &c : cases) {
        glparams({"color", "attr_point_size"});
        Values colour("mult_c", c.planes, {2}, [](long) {
            return std::vector<float>{0.5f, 0.75f, 1, 0.25f};
        });
        Values size("mult_s", 1, {2}, [](long i) { return std::vector<float>{(float)(3 + i)}; });
        give("color_matrix", colour.name);
        tzl_attr_setlong(multiple, S("inlet"), 1);
        give("tzl_matrix", size.name);
        EXPECT_EQ(draw(),
                  (Log{std::string("0,0,0 ") + c.colour + " p3", std::string("0,0,0 ") + c.colour + " p4"}))
            << c.planes;
    }
}

TEST_F(GuiMultiple, GlparamsKeepDimparamAmongThemAndMatricesGoToTheirGlparam)
{
    EXPECT_EQ(tzl_attr_getsym(multiple, S("dimparam")), S(""));
    glparams({"color", "position"});
    EXPECT_EQ(tzl_attr_getsym(multiple, S("dimparam")), S("position"));
    EXPECT_EQ(tzl_attr_getlong(multiple, S("numattribs")), 2);
    glparams({"scale"});
    EXPECT_EQ(tzl_attr_getsym(multiple, S("dimparam")), S(""));
    ConsoleCapture cap;
    tzl_attr_setsym(multiple, S("dimparam"), S("color"));
    EXPECT_EQ(cap.texts(1),
              (std::vector<std::string>{"tzl.gl.multiple: dimparam color is not present in glparams!"}));
    EXPECT_EQ(tzl_attr_getsym(multiple, S("dimparam")), S(""));
    // A matrix for a glparam that is not active: inlet points past the active ones.
    Values position("mult_p1", 3, {1}, [](long) { return std::vector<float>{1, 2, 3}; });
    give("position_matrix", position.name);
    EXPECT_EQ(tzl_attr_getlong(multiple, S("inlet")), 1);
    atom missing = sym_atom("mult_no_such_matrix");
    tzl_object_method_typed(multiple, S("tzl_matrix"), 1, &missing, nullptr);
    EXPECT_EQ(cap.texts(1).back(), "tzl.gl.multiple: couldn't get matrix object!");
    // A glparam of 100 characters or more is no attribute or parameter name: ignored.
    const std::string overlong = "attr_" + std::string(95, 'x');
    glparams({"position", overlong.c_str()});
    Values one("mult_p0", 3, {1}, [](long) { return std::vector<float>{0, 0, 0}; });
    give("position_matrix", one.name);
    tzl_attr_setlong(multiple, S("inlet"), 1);
    give("tzl_matrix", one.name);
    const size_t said = cap.texts(1).size();
    EXPECT_EQ(draw(), (Log{"0,0,0 0.5,0.5,0.5,0.5 p1"}));
    EXPECT_EQ(cap.texts(1).size(), said);
    // Colour before position, in glparams order: the colour is the first transform-free step.
    glparams({"color", "position"});
    Values colour("mult_c2", 4, {2}, [](long) { return std::vector<float>{0, 1, 0, 1}; });
    Values pos("mult_p2", 3, {2}, [](long i) { return std::vector<float>{(float)i * 2, 0, 0}; });
    give("color_matrix", colour.name);
    give("position_matrix", pos.name);
    EXPECT_EQ(draw(), (Log{"0,0,0 0,1,0,1 p1", "2,0,0 0,1,0,1 p1"}));
}

TEST_F(GuiMultiple, ATargetThatIsNoDrawableIsSaidAndNothingIsDrawn)
{
    void *plain = plain_new();
    tzl_object_register(plain, S("mult_plain"));
    tzl_attr_setsym(multiple, S("targetname"), S("mult_plain"));
    ConsoleCapture cap;
    events().clear();
    EXPECT_EQ(scenegraph_internal::as_long(tzl_object_method(multiple, S("ob3d_draw"))), TZL_ERR_GENERIC);
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"mult_plain exists and is not an ob3d"}));
    EXPECT_TRUE(events().empty());
    tzl_object_free(plain);
    // A target that is not there draws nothing and says nothing.
    tzl_attr_setsym(multiple, S("targetname"), S("mult_nobody"));
    EXPECT_EQ(draw(), Log{});
}

// The x of each recorded draw ("x,y,z colour p<point size>") with its colour and point
// size: in a rendered frame the camera's view adds the same to every draw.
Log x_and_colour(const Log &drawn)
{
    Log out;
    for (const std::string &e : drawn)
        out.push_back(e.substr(0, e.find(',')) + " " + e.substr(e.find(' ') + 1));
    return out;
}

// In a rendered frame, with targetmode 0 every instance is drawn inside the target's own
// transform and colour; with targetmode 1 only the multiple's set-up and the instance's
// values apply. The target itself is not drawn on its own (automatic 0).
TEST(GuiMultipleFrame, TargetModeZeroDrawsEachInstanceInsideTheTargetsOwnTransform)
{
    const char *dest_name = "mult_frame_dest";
    scenetest::RenderedDestination dest(dest_name, 16, 16);
    ASSERT_NE(dest.render, nullptr);
    ASSERT_EQ(tzl_gl_multiple_init(), 0);
    target_new(0, nullptr);
    void *target = tzl_object_new(S("mult_test_target"), 0L, nullptr);
    void *multiple = scenetest::new_with_destination<void>("tzl_gl_multiple", dest_name);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(multiple, nullptr);
    tzl_attr_setsym(target, S("name"), S("mult_frame_target"));
    tzl_attr_setsym(target, S("drawto"), S(dest_name));
    tzl_attr_setlong(target, S("automatic"), 0);
    const float own[3] = {5, 0, 0}, green[4] = {0, 1, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    tzl_attr_setfloat_array(target, S("position"), 3, own);
    tzl_attr_setfloat_array(target, S("color"), 4, green);
    tzl_attr_setfloat_array(multiple, S("color"), 4, grey);
    tzl_attr_setsym(multiple, S("targetname"), S("mult_frame_target"));
    symbol *only[1] = {S("position")};
    tzl_attr_setsym_array(multiple, S("glparams"), 1, only);
    Values position("mult_frame_pos", 3, {2}, [](long i) { return std::vector<float>{(float)i, 0, 0}; });
    atom a;
    atom_setsym(&a, position.name);
    tzl_object_method_typed(multiple, S("position_matrix"), 1, &a, nullptr);
    auto frame = [&](long mode) {
        tzl_attr_setlong(multiple, S("targetmode"), mode);
        events().clear();
        dest.frame();
        EXPECT_EQ(static_cast<t_ob3d *>(tzl_ob3d_get(target))->apply_transform, 1) << mode;
        return events();
    };
    EXPECT_EQ(x_and_colour(frame(1)), (Log{"0 0.5,0.5,0.5,1 p1", "1 0.5,0.5,0.5,1 p1"}));
    EXPECT_EQ(x_and_colour(frame(0)), (Log{"5 0,1,0,1 p1", "6 0,1,0,1 p1"}));
    EXPECT_EQ(x_and_colour(frame(1)), (Log{"0 0.5,0.5,0.5,1 p1", "1 0.5,0.5,0.5,1 p1"}));
    tzl_object_free(multiple);
    tzl_object_free(target);
}

// A node as target is drawn whole once per instance: its sub-scene's drawable is drawn
// inside the node's position and colour set from the instance's cells.
TEST(GuiMultipleFrame, ANodeTargetIsDrawnWholeOncePerInstanceWithItsAttributesFromTheCells)
{
    const char *dest_name = "mult_node_dest";
    scenetest::RenderedDestination dest(dest_name, 16, 16);
    ASSERT_NE(dest.render, nullptr);
    ASSERT_EQ(tzl_gl_multiple_init(), 0);
    ASSERT_EQ(tzl_gl_node_init(), 0);
    target_new(0, nullptr);
    void *node = scenetest::new_with_destination<void>("tzl_gl_node", dest_name);
    void *inside = tzl_object_new(S("mult_test_target"), 0L, nullptr);
    void *multiple = scenetest::new_with_destination<void>("tzl_gl_multiple", dest_name);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(multiple, nullptr);
    tzl_attr_setsym(node, S("name"), S("mult_node_sub"));
    tzl_attr_setlong(node, S("automatic"), 0);
    tzl_attr_setlong(node, S("capture"), 0);
    tzl_attr_setsym(inside, S("drawto"), S("mult_node_sub"));
    tzl_attr_setsym(multiple, S("targetname"), S("mult_node_sub"));
    symbol *params[2] = {S("position"), S("color")};
    tzl_attr_setsym_array(multiple, S("glparams"), 2, params);
    Values position("mult_node_pos", 3, {3}, [](long i) { return std::vector<float>{(float)i * 2, 0, 0}; });
    Values colour("mult_node_col", 4, {3}, [](long i) {
        return std::vector<float>{1, (float)i * 0.5f, 0, 1};
    });
    for (auto [message, m] :
         {std::pair{"position_matrix", position.name}, std::pair{"color_matrix", colour.name}}) {
        atom a;
        atom_setsym(&a, m);
        tzl_object_method_typed(multiple, S(message), 1, &a, nullptr);
    }
    dest.frame();
    events().clear();
    dest.frame();
    // The node takes each instance's position and colour and passes the colour on to
    // the drawable it draws.
    EXPECT_EQ(x_and_colour(events()), (Log{"0 1,0,0,1 p1", "2 1,0.5,0,1 p1", "4 1,1,0,1 p1"}));
    tzl_object_free(multiple);
    tzl_object_free(inside);
    tzl_object_free(node);
}

// A char matrix of one cell per entry, every plane holding the entry's values.
struct Indices {
    void *m;
    symbol *name;
    Indices(const char *n, long planes, std::vector<std::vector<unsigned char>> cells) : name(S(n))
    {
        t_tzl_matrix_info info;
        tzl_matrix_info_default(&info);
        info.type = S("char");
        info.planecount = planes;
        info.dimcount = 1;
        info.dim[0] = (long)cells.size();
        m = tzl_object_new(S("tzl_matrix"), &info);
        tzl_object_register(m, name);
        tzl_object_method(m, S("getinfo"), &info);
        char *data = nullptr;
        tzl_object_method(m, S("getdata"), &data);
        for (size_t i = 0; i < cells.size(); ++i)
            for (long p = 0; p < planes; ++p)
                data[(long)i * info.dimstride[0] + p] =
                    (char)cells[i][(size_t)std::min<long>(p, cells[i].size() - 1)];
    }
    ~Indices() { tzl_object_free(m); }
};

TEST_F(GuiMultiple, ATextureMatrixGivesTheTargetItsFirstTextureNames)
{
    symbol *names[3] = {S("tex_a"), S("tex_b"), S("tex_c")};
    tzl_attr_setsym_array(multiple, S("texture"), 3, names);
    glparams({"position", "texture"});
    Values position("mult_tp", 3, {2}, [](long i) { return std::vector<float>{(float)i, 0, 0}; });
    give("position_matrix", position.name);
    // Index 7 lies past the names: that plane binds nothing.
    Indices picks("mult_ti", 2, {{1, 7}, {0, 2}});
    give("texture_matrix", picks.name);
    // The target takes as many names as the matrix has planes.
    symbol *given[4] = {};
    EXPECT_EQ(tzl_attr_getsym_array(target, S("texture"), 4, given), 2);
    EXPECT_EQ(given[0], S("tex_a"));
    EXPECT_EQ(given[1], S("tex_b"));
    EXPECT_EQ(draw(), (Log{"0,0,0 0.5,0.5,0.5,0.5 p1", "1,0,0 0.5,0.5,0.5,0.5 p1"}));
    // Two texture matrices of 20 planes ask for 40 units of one instance: past 32 the
    // planes are left out, and every instance is still drawn once.
    glparams({"texture", "texture"});
    Indices many("mult_tm", 20, {{0}, {1}});
    give("texture_matrix", many.name);
    tzl_attr_setlong(multiple, S("inlet"), 1);
    give("tzl_matrix", many.name);
    EXPECT_EQ(draw().size(), 2u);
}

void *material_bind(Plain *, void *)
{
    events().push_back("bind");
    return nullptr;
}

void *material_unbind(Plain *, void *)
{
    events().push_back("unbind");
    return nullptr;
}

void *material_param(Plain *, symbol *, long argc, atom *argv)
{
    std::string heard = "param";
    for (long i = 0; i < argc; ++i)
        heard += " " + (atom_gettype(argv + i) == atomtype_sym ? std::string(atom_getsym(argv + i)->name)
                                                               : num(atom_getfloat(argv + i)));
    events().push_back(heard);
    return nullptr;
}

TEST_F(GuiMultiple, InsideANodeOfManyTargetsTheMaterialGetsParametersAndInstancesTheirLastFrame)
{
    if (!tzl_class_findbyname(S("tzl_gl_material"))) {
        t_tzl_class *k = tzl_class_new("tzl_gl_material", nullptr, nullptr, (long)sizeof(Plain),
                                       (long)TZL_NEW_POINTERS, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(material_bind), "bind", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(material_unbind), "unbind", (long)TZL_METHOD_PRIVATE,
                            0L);
        tzl_class_addmethod(k, reinterpret_cast<method>(material_param), "param", (long)TZL_METHOD_ATOMS, 0L);
        tzl_class_register(k);
    }
    void *material = tzl_object_new(S("tzl_gl_material"));
    ASSERT_NE(material, nullptr);
    tzl_object_register(material, S("mult_material"));
    auto *own = static_cast<t_ob3d *>(tzl_ob3d_get(multiple));
    own->many_targets = 1;
    own->material = S("mult_material");
    glparams({"position"});
    float shift = 0;
    auto frame = [&](float by) {
        shift = by;
        Values moved("mult_pm", 3, {3}, [&](long i) { return std::vector<float>{(float)i + shift, 0, 0}; });
        give("position_matrix", moved.name);
        previous_x().clear();
        draw();
        return previous_x();
    };
    // The first frame has no last one: each instance is given where it is.
    EXPECT_EQ(frame(0), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(frame(10), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(frame(20), (std::vector<float>{10, 11, 12}));
    // A "shader" glparam gives the material the parameter named after its separator,
    // with up to four of the cell's values, before the material binds for the instance.
    glparams({"position", "shader_gain"});
    Values at("mult_pa", 3, {2}, [](long i) { return std::vector<float>{(float)i, 0, 0}; });
    Values gains("mult_gain", 5, {2}, [](long i) { return std::vector<float>{(float)i, 0.5f, 1, 2, 9}; });
    give("position_matrix", at.name);
    tzl_attr_setlong(multiple, S("inlet"), 1);
    give("tzl_matrix", gains.name);
    EXPECT_EQ(draw(), (Log{"param gain 0 0.5 1 2", "bind", "0,0,0 0.5,0.5,0.5,0.5 p1", "unbind",
                           "param gain 1 0.5 1 2", "bind", "1,0,0 0.5,0.5,0.5,0.5 p1", "unbind"}));
    own->many_targets = 0;
    own->material = S("");
    tzl_object_free(material);
}

}  // namespace
