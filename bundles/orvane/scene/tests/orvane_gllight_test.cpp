// Lights in frames of a render object: what each kind of light loads into its GL light
// (read back inside the frame, where a drawable has the scene graph set up its lights),
// the ninth light of a context refused, the index following the place in the lighting
// list, and the attributes with their defaults, filters and quality table.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bundles/orvane/shader/tzl_glshader.h"
#include "console_capture.h"
#include "orvane_gllight_internal.h"
#include "orvane_scene_frame_fixture.h"
#include "orvane_scene_test_support.h"
#include "tzl_glcamera.h"
#include "tzl_gllight.h"

using namespace scenetest;

namespace {

// A drawable whose draw runs the test's probe inside the frame.
struct Probe {
    // The object header comes first, so a Probe pointer can be handed to the object calls as an
    // object.
    object ob;
    // tzl_ob3d_setup is told this member's offset when the class is made, and the "drawraw" method
    // reads the shadow pass mark through it.
    t_ob3d *ob3d;
};

// One action shared by every probe. An empty function means a probe draws nothing, which is the
// state outside frame_and_read.
std::function<void()> &probe_action()
{
    static std::function<void()> action;
    return action;
}

// Gets one entry per "drawraw" call of any probe, in drawing order, so a test has to clear it
// before the frames it wants to count.
std::vector<int> &caster_marks()
{
    static std::vector<int> marks;
    return marks;
}

// The first call registers the class and then goes on to make an object as well. The first atom,
// if there is one, names the destination; the result is null when the allocation fails.
void *probe_new(long argc, atom *argv)
{
    static t_tzl_class *c = nullptr;
    if (!c) {
        c = tzl_class_new("light_test_probe", reinterpret_cast<method>(probe_new),
                          reinterpret_cast<method>(tzl_ob3d_free), (long)sizeof(Probe), (long)TZL_NEW_ATOMS,
                          0L);
        tzl_class_addmethod(c, reinterpret_cast<method>(+[](Probe *) -> void * {
                                // Frames also run with no action set, and calling an empty
                                // std::function would throw.
                                if (probe_action()) probe_action()();
                                return nullptr;
                            }),
                            "ob3d_draw", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_ob3d_setup(c, (long)offsetof(Probe, ob3d), 0);
        // Drawn as a shadow caster: a quad over the whole shadow map, its mark noted.
        tzl_class_addmethod(c, reinterpret_cast<method>(+[](Probe *x) -> void * {
                                // The mark is taken while the draw runs: the shadow test expects 1
                                // here and 0 once the frame is over.
                                caster_marks().push_back(x->ob3d->shadow_pass);
                                glBegin(GL_QUADS);
                                glVertex3f(-1, -1, -1), glVertex3f(1, -1, -1), glVertex3f(1, 1, -1),
                                    glVertex3f(-1, 1, -1);
                                glEnd();
                                return nullptr;
                            }),
                            "drawraw", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(c);
    }
    auto *x = static_cast<Probe *>(tzl_object_alloc(c));
    if (x) tzl_ob3d_new(x, argc > 0 ? atom_getsym(argv) : gensym(""));
    return x;
}

// Owns one light for the length of a scope. Copying is deleted because two copies would free the
// same object. A failed creation is reported by EXPECT_NE, which does not stop the test, so the
// destructor checks for null.
struct Light {
    t_tzl_gl_light *x = nullptr;
    explicit Light(const char *drawto)
    {
        atom a = sym_atom(drawto);
        x = static_cast<t_tzl_gl_light *>(tzl_object_new(S("tzl_gl_light"), (void *)1, &a));
        EXPECT_NE(x, nullptr);
    }
    ~Light()
    {
        if (x) tzl_object_free(x);
    }
    void floats(const char *attr, std::vector<float> v)
    {
        tzl_attr_setfloat_array(x, S(attr), (long)v.size(), v.data());
    }
    std::vector<float> floats(const char *attr, long n)
    {
        // Filled with -99 first, so that a getter writing fewer than n values shows up as a
        // mismatch and not as a plausible zero.
        std::vector<float> v((size_t)n, -99);
        tzl_attr_getfloat_array(x, S(attr), n, v.data());
        return v;
    }
    Light(const Light &) = delete;
    Light &operator=(const Light &) = delete;
};

struct GuiLight : GuiSceneGraph {
    void SetUp() override
    {
        GuiSceneGraph::SetUp();
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        ASSERT_EQ(tzl_gl_camera_init(), 0);
        ASSERT_EQ(tzl_gl_light_init(), 0);
    }
    void TearDown() override
    {
        // The action holds references to locals of frame_and_read. Dropping it before the base
        // class tears down keeps a late draw from reaching them.
        probe_action() = nullptr;
        GuiSceneGraph::TearDown();
    }
    // Runs a frame (in which lights made since the last one join, when the pass reaches
    // them), then a frame whose probe drawable has the scene graph load its lights into
    // GL under an identity model-view, and reads GL light `index` back.
    struct Seen {
        std::array<float, 4> position, ambient, diffuse, specular;
        std::array<float, 3> spot_direction;
        float cutoff, exponent, constant, linear, quadratic;
        GLboolean enabled;
        long loaded;
    };
    Seen frame_and_read(const char *name, long index)
    {
        // Zeroed, so if no probe draws in the frame, `loaded` stays 0 and the caller's checks fail
        // on known values.
        Seen seen{};
        frame();
        // Captures by reference, which holds only because the frame() below runs the action before
        // this function returns. With several probes in the scene, the last one drawn would
        // overwrite what the others read.
        probe_action() = [&] {
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            // GL multiplies a light's position and spot direction by the model-view current when
            // they are set, and hands back the result. With the identity there, the values read
            // are the ones the light passed in.
            glLoadIdentity();
            void *s = tzl_gl_scenegraph_getscenegraph_if_exists(S(name));
            seen.loaded = tzl_gl_scenegraph_setup_lights(s);
            // Lights are enabled only between here and the disable call below, so the enabled flag
            // has to be read in between, and the rest of the frame is not lit by this.
            tzl_gl_scenegraph_enable_lights(s);
            const GLenum l = GL_LIGHT0 + (GLenum)index;
            glGetLightfv(l, GL_POSITION, seen.position.data());
            glGetLightfv(l, GL_AMBIENT, seen.ambient.data());
            glGetLightfv(l, GL_DIFFUSE, seen.diffuse.data());
            glGetLightfv(l, GL_SPECULAR, seen.specular.data());
            glGetLightfv(l, GL_SPOT_DIRECTION, seen.spot_direction.data());
            glGetLightfv(l, GL_SPOT_CUTOFF, &seen.cutoff);
            glGetLightfv(l, GL_SPOT_EXPONENT, &seen.exponent);
            glGetLightfv(l, GL_CONSTANT_ATTENUATION, &seen.constant);
            glGetLightfv(l, GL_LINEAR_ATTENUATION, &seen.linear);
            glGetLightfv(l, GL_QUADRATIC_ATTENUATION, &seen.quadratic);
            seen.enabled = glIsEnabled(l);
            tzl_gl_scenegraph_disable_lights(s);
            glPopMatrix();
        };
        frame();
        // Cleared at once, so later frames of the same test do not write into a `seen` that no
        // longer exists.
        probe_action() = nullptr;
        return seen;
    }
    void *probe(const char *name)
    {
        atom a = sym_atom(name);
        return probe_new(1, &a);
    }
};

using F4 = std::array<float, 4>;
using F3 = std::array<float, 3>;

TEST_F(GuiLight, EachKindOfLightLoadsItsGlLight)
{
    struct Case {
        const char *type;
        float spot_angle, spot_falloff, atten_const, atten_linear, atten_quad;
        F4 position;  // light at 0 2 0 looking along -z (direction 0 0 -1)
        float cutoff, exponent, constant, linear, quadratic;
        F3 spot_direction;
    };
    // A directional light loads its reversed direction with w 0: direction 0 0 -1 becomes 0 0 1 0
    // and the position 0 2 0 plays no part. The other kinds load the position with w 1. The cutoff
    // is half the spot angle held to 0..90, so 60 gives 30, 200 gives 90 and -10 gives 0; for
    // other kinds it is 180, GL's value for no cone. Negative falloff and attenuation become 0.
    const Case cases[] = {
        {"directional", 30, 2, 0.5f, 0.25f, 0.125f, {0, 0, 1, 0}, 180, 0, 0.5f, 0.25f, 0.125f, {0, 0, -1}},
        {"point", 30, 2, -1, -2, 3, {0, 2, 0, 1}, 180, 0, 0, 0, 3, {0, 0, -1}},
        {"spot", 60, 5, 1, 0, 0, {0, 2, 0, 1}, 30, 5, 1, 0, 0, {0, 0, -1}},
        {"spot", 200, -3, 1, 0, 0, {0, 2, 0, 1}, 90, 0, 1, 0, 0, {0, 0, -1}},
        {"spot", -10, 1, 1, 0, 0, {0, 2, 0, 1}, 0, 1, 1, 0, 0, {0, 0, -1}},
    };
    make("light_kinds");
    void *p = probe("light_kinds");
    ASSERT_NE(p, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.spot_angle));
        // Made inside the loop so that it is freed before the next case; each light is then alone
        // in the scene and sits at GL index 0.
        Light l("light_kinds");
        tzl_attr_setsym(l.x, S("type"), S(c.type));
        l.floats("position", {0, 2, 0});
        l.floats("direction", {0, 0, -1});
        l.floats("ambient", {0.1f, 0.2f, 0.3f, 1});
        l.floats("diffuse", {0.4f, 0.5f, 0.6f, 1});
        l.floats("specular", {0.7f, 0.8f, 0.9f, 1});
        tzl_attr_setfloat(l.x, S("spot_angle"), c.spot_angle);
        tzl_attr_setfloat(l.x, S("spot_falloff"), c.spot_falloff);
        tzl_attr_setfloat(l.x, S("atten_const"), c.atten_const);
        tzl_attr_setfloat(l.x, S("atten_linear"), c.atten_linear);
        tzl_attr_setfloat(l.x, S("atten_quad"), c.atten_quad);
        const Seen seen = frame_and_read("light_kinds", 0);
        EXPECT_EQ(seen.loaded, 1);
        EXPECT_TRUE(seen.enabled);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(seen.position[(size_t)i], c.position[(size_t)i], 1e-5) << i;
        // Colours must come back exactly, while position and direction get a tolerance because
        // they pass through a matrix.
        EXPECT_EQ(seen.ambient, (F4{0.1f, 0.2f, 0.3f, 1}));
        EXPECT_EQ(seen.diffuse, (F4{0.4f, 0.5f, 0.6f, 1}));
        EXPECT_EQ(seen.specular, (F4{0.7f, 0.8f, 0.9f, 1}));
        EXPECT_FLOAT_EQ(seen.cutoff, c.cutoff);
        // GL ignores the spot exponent and direction at a cutoff of 180, so those columns are
        // compared for spots alone.
        if (std::string(c.type) == "spot") {
            EXPECT_FLOAT_EQ(seen.exponent, c.exponent);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(seen.spot_direction[(size_t)i], c.spot_direction[(size_t)i], 1e-5) << i;
        }
        EXPECT_FLOAT_EQ(seen.constant, c.constant);
        EXPECT_FLOAT_EQ(seen.linear, c.linear);
        EXPECT_FLOAT_EQ(seen.quadratic, c.quadratic);
    }
    tzl_object_free(p);
}

TEST_F(GuiLight, TheNinthLightIsRefusedAndIndicesFollowTheList)
{
    make("light_nine");
    void *p = probe("light_nine");
    GLint max = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &max);
    // GL promises at least 8 lights but may offer more; the message and the indices below are
    // written for exactly 8.
    ASSERT_EQ(max, 8);
    std::vector<std::unique_ptr<Light>> lights;
    // Runs to max inclusive, which makes nine lights. Each carries its number as linear
    // attenuation, so a value read back from GL tells which light holds an index.
    for (GLint i = 0; i <= max; ++i) {
        lights.push_back(std::make_unique<Light>("light_nine"));
        tzl_attr_setfloat(lights.back()->x, S("atten_linear"), (float)i);
    }
    // Capturing starts before the frame because lights join during it, and that is when the ninth
    // is turned away.
    ConsoleCapture cap;
    frame();
    const std::vector<std::string> texts = cap.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "the maximum supported lights is 8"), 1);
    void *s = tzl_gl_scenegraph_getscenegraph_if_exists(S("light_nine"));
    ASSERT_EQ(tzl_gl_scenegraph_nlights(s), 8);
    for (long i = 0; i < 8; ++i) EXPECT_EQ(tzl_gl_scenegraph_get_light(s, i), lights[(size_t)i]->x) << i;
    EXPECT_FLOAT_EQ(frame_and_read("light_nine", 7).linear, 7);

    // Switching the first off renumbers the others; the one refused joins when switched on.
    tzl_attr_setlong(lights[0]->x, S("enable"), 0);
    // No frame is needed between: switching a light off takes it out of the list at once, and
    // lights[1] moves from index 1 to 0.
    EXPECT_EQ(tzl_gl_scenegraph_get_light(s, 0), lights[1]->x);
    EXPECT_FLOAT_EQ(frame_and_read("light_nine", 0).linear, 1);
    tzl_attr_setlong(lights[8]->x, S("enable"), 0);
    tzl_attr_setlong(lights[8]->x, S("enable"), 1);
    // With lights[0] out, lights 1 to 7 fill indices 0 to 6, so the one joining lands at the end,
    // index 7.
    EXPECT_EQ(tzl_gl_scenegraph_get_light(s, 7), lights[8]->x);
    // A light freed leaves the list.
    lights[3].reset();
    // The list was 1 2 3 4 5 6 7 8; without 3, index 2 belongs to lights[4].
    EXPECT_EQ(tzl_gl_scenegraph_nlights(s), 7);
    EXPECT_EQ(tzl_gl_scenegraph_get_light(s, 2), lights[4]->x);
    tzl_object_free(p);
}

TEST_F(GuiLight, AttributesKeepTheirDefaultsAndFilters)
{
    Light l("light_attrs");
    struct Row {
        const char *attr;
        std::vector<float> value;
    };
    const Row defaults[] = {
        {"ambient", {0, 0, 0, 1}}, {"diffuse", {1, 1, 1, 1}}, {"specular", {1, 1, 1, 1}},
        {"spot_angle", {90}},      {"spot_falloff", {0}},     {"atten_const", {1}},
        {"atten_linear", {0}},     {"atten_quad", {0}},       {"shadowrange", {50}},
        {"shadowblur", {0.2f}},    {"position", {1, 1, 1}},   {"lookat", {0, 0, 0}},
    };
    for (const Row &r : defaults) EXPECT_EQ(l.floats(r.attr, (long)r.value.size()), r.value) << r.attr;
    // The default direction runs from the position 1 1 1 to the lookat point 0 0 0, and is not
    // normalised.
    EXPECT_EQ(l.floats("direction", 3), (std::vector<float>{-1, -1, -1}));
    EXPECT_EQ(tzl_attr_getsym(l.x, S("type")), S("directional"));
    EXPECT_EQ(tzl_attr_getsym(l.x, S("shadowquality")), S("med"));
    EXPECT_EQ(tzl_attr_getlong(l.x, S("shadows")), 0);
    // Both sides are packed into one number, 10241024, so a wrong width or height fails the same
    // check.
    EXPECT_EQ(l.x->shadow_size[0] * 10000 + l.x->shadow_size[1], 1024 * 10000 + 1024);

    // Looking at a point turns the light: its direction follows, read back from the node.
    l.floats("lookat", {1, 1, 0});
    // From the default position 1 1 1 to the point 1 1 0 only z changes, so x and y are 0 and z
    // has length 1; either sign is accepted.
    const std::vector<float> towards = l.floats("direction", 3);
    EXPECT_NEAR(towards[0], 0, 1e-5);
    EXPECT_NEAR(towards[1], 0, 1e-5);
    EXPECT_NEAR(std::fabs(towards[2]), 1, 1e-5);
    l.floats("direction", {0, -1, 0});
    EXPECT_NEAR(l.floats("direction", 3)[1], -1, 1e-5);

    // A new destination reaches the shadow members; a deferred move ignores none and nothing.
    tzl_attr_setsym(l.x, S("drawto"), S("light_elsewhere"));
    EXPECT_EQ(tzl_attr_getsym(l.x->shadow_texture, S("drawto")), S("light_elsewhere"));
    for (const char *ignored : {"none", ""}) {
        atom a = sym_atom(ignored);
        tzl_gl_light_setdest_defered(l.x, nullptr, 1, &a);
        EXPECT_EQ(tzl_attr_getsym(l.x, S("drawto")), S("light_elsewhere")) << ignored;
    }
    atom root = sym_atom("light_root");
    tzl_gl_light_setdest_defered(l.x, nullptr, 1, &root);
    EXPECT_EQ(tzl_attr_getsym(l.x, S("drawto")), S("light_root"));
    EXPECT_EQ(tzl_attr_getsym(l.x->shadow_texture, S("drawto")), S("light_root"));

    // The parameter list holds values by name.
    atom args[3];
    // The first atom is the parameter's name and the rest are its values.
    atom_setsym(args, S("strength"));
    atom_setfloat(args + 1, 0.5);
    atom_setfloat(args + 2, 2);
    tzl_object_method_typed(l.x, S("param"), 3, args, nullptr);
    void *list = nullptr;
    tzl_object_method(l.x, S("get_params"), &list);
    atom got[2];
    // The result is the number of values, without the name, so got[1] is the second value, 2.
    ASSERT_EQ(tzl_gl_light_params_get(static_cast<tzl_gl_light_params *>(list), S("strength"), 2, got), 2);
    EXPECT_EQ(atom_getfloat(got + 1), 2);
}

TEST(LightTables, ShadowQualityAndSpotCutoff)
{
    struct Q {
        const char *name;
        long size;
        const char *type;
    };
    // The last row is a name outside the table: it gets the same size and type as "lo".
    for (const Q &q : {Q{"lo", 512, "float16"}, Q{"med-lo", 1024, "float16"}, Q{"med", 1024, "float32"},
                       Q{"med-hi", 2048, "float32"}, Q{"hi", 4096, "float32"}, Q{"ultra", 512, "float16"}}) {
        symbol *type = nullptr;
        EXPECT_EQ(tzl_gl_light_quality_size(gensym(q.name), &type), q.size) << q.name;
        EXPECT_EQ(type, gensym(q.type)) << q.name;
    }
    // Half the angle, held to 0..90: 200 would give 100 and stops at 90, -10 would give -5 and
    // stops at 0.
    for (auto [angle, cutoff] :
         {std::pair{200.0f, 90.0f}, {180.0f, 90.0f}, {90.0f, 45.0f}, {-10.0f, 0.0f}, {0.0f, 0.0f}})
        EXPECT_FLOAT_EQ(tzl_gl_light_spot_cutoff(angle), cutoff) << angle;
}

TEST(LightTables, ShadowCameraPlacement)
{
    using namespace light_internal;
    // For a directional light the range of 50 has no effect: the last argument counts, capped at
    // 1000. Point and spot lights take the range. Fractions are cut off, 100.7 to 100 and 50.9 to
    // 50.
    EXPECT_EQ(shadow_far(gensym("directional"), 50, 5000), 1000);
    EXPECT_EQ(shadow_far(gensym("directional"), 50, 100.7), 100);
    EXPECT_EQ(shadow_far(gensym("point"), 50.9f, 5000), 50);
    EXPECT_EQ(shadow_far(gensym("spot"), 20, 100), 20);
    // The lens is a fifth wider than the cone, 60 giving 72, and held to 1..175: 200 would give
    // 240, and 0.5 would give 0.6.
    for (auto [angle, lens] : {std::pair{200.0f, 175.0f}, {-10.0f, 1.0f}, {60.0f, 72.0f}, {0.5f, 1.0f}})
        EXPECT_FLOAT_EQ(spot_lens_angle(angle), lens) << angle;

    // Axes at right angles to the direction toward the light; straight above, up is z.
    const std::array<float, 3> directions[] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0.6f, 0, 0.8f}};
    for (const auto &ld : directions) {
        float right[3], up[3];
        shadow_axes(ld.data(), right, up);
        auto dot = [](const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        EXPECT_NEAR(dot(right, ld.data()), 0, 1e-6);
        EXPECT_NEAR(dot(up, ld.data()), 0, 1e-6);
        EXPECT_NEAR(dot(up, right), 0, 1e-6);
        EXPECT_NEAR(dot(up, up), 1, 1e-6);
        // Exact comparison works here because the vertical directions are written as literal 1 and
        // -1. The sign of up along z is left open.
        if (std::fabs(ld[1]) == 1) {
            EXPECT_NEAR(std::fabs(up[2]), 1, 1e-6);
        }
    }
    const float identity[4] = {0, 0, 0, 1};
    float pos[3] = {1.3f, 2.7f, 5.1f};
    // x and y go down to a multiple of the 0.5 step, 1.3 to 1.0 and 2.7 to 2.5. With no rotation z
    // is the depth along the view, and it is left as it was.
    snap_to_texels(pos, identity, 0.5);
    EXPECT_NEAR(pos[0], 1.0, 1e-6);
    EXPECT_NEAR(pos[1], 2.5, 1e-6);
    EXPECT_NEAR(pos[2], 5.1, 1e-6);
}

TEST_F(GuiLight, AShadowMapIsDrawnFromTheCastersOnly)
{
    make("light_shadow");
    Light l("light_shadow");
    tzl_attr_setfloat(l.x, S("shadowblur"), 0);
    tzl_attr_setsym(l.x, S("type"), S("point"));
    l.floats("position", {0, 0, 5});
    l.floats("direction", {0, 0, -1});
    // Unblurred, the map is the shadow texture itself.
    EXPECT_EQ(tzl_attr_getsym(l.x, S("shadowtexoutname")),
              tzl_object_findregisteredname(l.x->shadow_texture));
    void *caster = probe("light_shadow");
    void *bystander = probe("light_shadow");
    void *unlit = probe("light_shadow");
    // The three probes separate the two conditions: the caster meets both, the bystander is lit
    // but has casting switched off again, and the last casts but never has lighting switched on.
    for (void *p : {caster, bystander, unlit}) tzl_attr_setlong(p, S("shadow_caster"), 1);
    tzl_attr_setlong(caster, S("lighting_enable"), 1);
    tzl_attr_setlong(bystander, S("lighting_enable"), 1);
    tzl_attr_setlong(bystander, S("shadow_caster"), 0);
    caster_marks().clear();
    frame();
    // Shadows are off by default, so a frame with casters in it makes no "drawraw" call yet.
    EXPECT_TRUE(caster_marks().empty());
    tzl_attr_setlong(l.x, S("shadows"), 1);
    frame();
    // A single entry shows that one probe was drawn, and drawn once, with its shadow pass mark
    // set.
    EXPECT_EQ(caster_marks(), (std::vector<int>{1}));
    EXPECT_EQ(static_cast<Probe *>(caster)->ob3d->shadow_pass, 0);
    // The shadow camera looked from the point light over the shadow range.
    void *cam = l.x->shadow_camera;
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(cam, S("far_clip")), 50);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(cam, S("lens_angle")), 120);
    float pos[3] = {};
    tzl_attr_getfloat_array(cam, S("position"), 3, pos);
    EXPECT_EQ((std::array<float, 3>{pos[0], pos[1], pos[2]}), (std::array<float, 3>{0, 0, 5}));
    long viewport[4] = {};
    tzl_attr_getlong_array(cam, S("viewport"), 4, viewport);
    EXPECT_EQ(viewport[2] * 10000 + viewport[3], 1024 * 10000 + 1024);
    EXPECT_EQ(tzl_attr_getsym(l.x, S("shadowcamoutname")), tzl_attr_getsym(cam, S("name")));
    // The caster's quad, 6 units in front of the light, landed in the middle of the map with
    // the caster shader's (d, d², 1, 1), d the distance over the range; the rest is far.
    NamedMatrix back("light_shadow_map", 1024, 1024);
    atom a = sym_atom("light_shadow_map");
    tzl_object_method_typed(l.x->shadow_texture, S("tomatrix"), 1, &a, nullptr);
    // With a lens of 120 degrees the view at 6 units reaches 6 tan 60, about 10.4, to each side.
    // The quad from -1 to 1 therefore covers roughly the middle 98 of 1024 cells: cell 512 lies on
    // it, cell 2 does not.
    const unsigned char *c = back.cell(512, 512), *corner = back.cell(2, 2);
    // Plane 0 is alpha, so the shader's first value is in plane 1: 6 / 50 is 0.12, about 31 of
    // 255, and its square about 4.
    EXPECT_NEAR(c[1], 6.0 / 50 * 255, 2);
    EXPECT_NEAR(c[2], 6.0 / 50 * 6.0 / 50 * 255, 2);
    EXPECT_EQ(c[3], 255);
    EXPECT_EQ((std::vector<int>{corner[1], corner[2], corner[3]}), (std::vector<int>{255, 255, 255}));
    for (void *p : {caster, bystander, unlit}) tzl_object_free(p);
}

}  // namespace
