// State-bound parameters under the private X server: matrices from the drawing state,
// GL and a camera (with transforms), viewport, camera, material, light and texture-size
// values, the state flags, and a bind that sends nothing without a scene graph. The
// scene graph, its camera and the drawable are the tests' own.
#include <GL/gl.h>

#include <cmath>
#include <cstddef>

#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "orvane_shader_test_support.h"
#include "platform/tazzle/tazzle_matrix4.h"
#include "tzl_glattrs.h"
#include "tzl_glprocs.h"
#include "tzl_glstate.h"
#include "tzl_ob3d.h"

using namespace shadertest;

namespace {

// What the two scene-graph functions below return. The fixture makes a new state for each test and
// resets the camera to null, which stands for a graph without a camera.
tzl_gl_state *g_state = nullptr;
void *g_camera = nullptr;

// Stands in for a camera object; the shader gets at the fields through the attributes registered
// below, not through this struct. Array attributes carry a count next to them, and a test that
// fills an array must set its count too.
struct Camera {
    object ob;
    float view_matrix[16];
    long view_count;
    float proj_matrix[16];
    long proj_count;
    float position[3];
    long position_count;
    long vp_dim[2];
    long vp_count;
    float near_clip;
};

// Holds texture names and not pointers, so a texture has to be registered under its name before a
// parameter can use its size.
struct Drawable {
    object ob;
    symbol *texture[32];
    long texture_count;
    long dest_dim[2];
    long dest_count;
};

template <typename T>
t_tzl_class *makeClass(const char *name, std::initializer_list<tzl_gl_attr_entry> attrs)
{
    // A static in a template exists once for each T, so each struct gets its own class. A second
    // call returns the first class and ignores its arguments, which lets every SetUp call this.
    static t_tzl_class *c = nullptr;
    if (c) return c;
    // The lambda captures nothing, since c is static, and can therefore become a plain function
    // pointer. It reads c when an object is made, by which time c is set.
    c = tzl_class_new(name, reinterpret_cast<method>(+[]() { return tzl_object_alloc(c); }), nullptr,
                      (long)sizeof(T), (long)TZL_NEW_POINTERS, 0L);
    for (const auto &a : attrs) tzl_gl_add_offset_attr(c, a);
    tzl_class_register(c);
    return c;
}

void registerClasses()
{
    // The array entries end with the offset of the data, the size and the offset of the count. The
    // single near_clip value needs only the first of these.
    makeClass<Camera>("shader_test_camera",
                      {{"view_matrix", "float32", 0, nullptr, nullptr, (long)offsetof(Camera, view_matrix),
                        16, (long)offsetof(Camera, view_count)},
                       {"proj_matrix", "float32", 0, nullptr, nullptr, (long)offsetof(Camera, proj_matrix),
                        16, (long)offsetof(Camera, proj_count)},
                       {"position", "float32", 0, nullptr, nullptr, (long)offsetof(Camera, position), 3,
                        (long)offsetof(Camera, position_count)},
                       {"vp_dim", "long", 0, nullptr, nullptr, (long)offsetof(Camera, vp_dim), 2,
                        (long)offsetof(Camera, vp_count)},
                       {"near_clip", "float32", 0, nullptr, nullptr, (long)offsetof(Camera, near_clip)}});
    makeClass<Drawable>("shader_test_textured",
                        {{"texture", "symbol", 0, nullptr, nullptr, (long)offsetof(Drawable, texture), 32,
                          (long)offsetof(Drawable, texture_count)},
                         {"dest_dim", "long", 0, nullptr, nullptr, (long)offsetof(Drawable, dest_dim), 2,
                          (long)offsetof(Drawable, dest_count)}});
}

}  // namespace

// The scene-graph layer as the shader sees it here.
extern "C" tzl_gl_state *tzl_gl_scenegraph_get_state(void *)
{
    // Ignores the graph it is asked about, as that is a bare object with no state of its own.
    return g_state;
}
extern "C" void *tzl_gl_scenegraph_first_active_camera(void *)
{
    return g_camera;
}

namespace {

// The order of the members matters: the shader is made after the context and destroyed before it.
// TearDown runs earlier still, so the drawing state is already gone when the shader is destroyed.
struct GuiShaderState : ::testing::Test {
    RootContext root;
    object graph{};
    Shader s;
    symbol *slot = gensym("tzl_r3nd3r_shader_state_test");

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        registerClasses();
        g_state = tzl_gl_state_create(nullptr);
        g_camera = nullptr;
        slot->thing = &graph;
        // Ties the shader to this fixture's symbol, through which it reaches the graph; one test
        // clears the symbol's object to take the graph away.
        auto *ob3d = static_cast<t_ob3d *>(s.x->ob3d);
        ob3d->render_sym = slot;
    }
    void TearDown() override
    {
        slot->thing = nullptr;
        tzl_gl_state_destroy(g_state);
        g_state = nullptr;
        g_camera = nullptr;
    }
    // One parameter of each state named, all on the fragment program.
    tzl_gl_shader_param *param(const char *type, const char *state, const char *transform = nullptr)
    {
        tzl_gl_shader_program *fp = s.x->programs[TZL_SHADER_SLOT_FRAGMENT];
        const long n = fp->param_count;
        // Grows the program's own pointer array by one slot. On the first call a null array makes
        // realloc act as malloc. The new pointer is stored at once, because the old array may have
        // moved.
        auto **grown = static_cast<tzl_gl_shader_param **>(realloc(fp->params, sizeof(void *) * (n + 1)));
        fp->params = grown;
        tzl_gl_shader_param *p = tzl_gl_shader_param_new(gensym(state));
        p->type = gensym(type);
        p->state = gensym(state);
        if (transform) p->transform = gensym(transform);
        // Setting no values gives the parameter its shape from the type and state and fills it, so
        // a later check can tell an untouched value from a computed one.
        tzl_gl_shader_param_setvalueof(p, nullptr, 0, nullptr);
        fp->params[n] = p;
        // Raised last, when the slot holds a finished parameter. From here on the parameter hangs
        // on the program, and the tests do not free it.
        fp->param_count = n + 1;
        return p;
    }
};

// Column by column, as GL stores matrices: the offsets are elements 12, 13 and 14.
std::vector<float> translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

void expectNear(const std::vector<float> &got, const std::vector<float> &want)
{
    // Stops before the loop when the sizes differ, so it can't read past the shorter vector. It
    // also catches a matrix of the wrong shape, such as 16 values where nine are expected.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "element " << i;
}

TEST_F(GuiShaderState, MatricesOfTheDrawingStateAndOfGl)
{
    const auto mv = translation(1, 2, 3);
    // Loaded before any matrix_mode call, so it goes to the model-view matrix; the projection is
    // loaded after the switch.
    tzl_gl_state_load_matrix(g_state, mv.data());
    tzl_gl_state_matrix_mode(g_state, ps_tzl_gl_scenegraph_projection);
    std::vector<float> proj(16, 0);
    proj[0] = 2, proj[5] = 3, proj[10] = -1, proj[11] = -1, proj[14] = -0.5f;
    tzl_gl_state_load_matrix(g_state, proj.data());
    glMatrixMode(GL_MODELVIEW);
    // Differs from the model-view matrix of the drawing state on purpose, so the results show
    // which of the two a parameter was taken from.
    const float scale2[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 5, 5, 5, 1};
    glLoadMatrixf(scale2);

    auto *modelview = param("mat4", "MODELVIEW_MATRIX");
    auto *inverse = param("mat4", "MODELVIEW_MATRIX", "INVERSE");
    auto *projection = param("mat4", "PROJECTION_MATRIX");
    auto *mvp = param("mat4", "MODELVIEW_PROJECTION_MATRIX");
    auto *normal = param("mat4", "NORMAL_MATRIX");
    auto *view = param("mat4", "VIEW_MATRIX");
    ASSERT_EQ(tzl_gl_shader_compute_state_params(s.x), 0);
    expectNear(floats(modelview), mv);
    expectNear(floats(inverse), translation(-1, -2, -3));
    expectNear(floats(projection), proj);
    float product[16];
    // The projection is the left factor; with the factors swapped the expected matrix would be
    // another one.
    tzl_mat4_mult(product, proj.data(), mv.data());
    expectNear(floats(mvp), std::vector<float>(product, product + 16));
    // Comes from GL's matrix and not from the drawing state: the inverse transpose of the scale 2,
    // 4, 8 is 1/2, 1/4, 1/8, and the offset of 5 drops out. The state makes it 3 by 3 although the
    // type says mat4.
    expectNear(floats(normal), {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f});  // nine values
    expectNear(floats(view), std::vector<float>(16, 0));                  // no camera: left as it was
}

TEST_F(GuiShaderState, CameraViewportAndWhatGlHolds)
{
    auto *camera = static_cast<Camera *>(tzl_object_new(gensym("shader_test_camera")));
    ASSERT_NE(camera, nullptr);
    const auto view = translation(0, 0, -5);
    std::copy(view.begin(), view.end(), camera->view_matrix);
    camera->view_count = 16;
    // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity, and the view-projection
    // matrix must equal the view matrix.
    for (int i = 0; i < 16; ++i) camera->proj_matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    camera->proj_count = 16;
    camera->position[0] = 1, camera->position[1] = 2, camera->position[2] = 3;
    camera->position_count = 3;
    camera->vp_dim[0] = 64, camera->vp_dim[1] = 32;
    camera->vp_count = 2;
    camera->near_clip = 0.25f;
    // From here on the graph has a camera, so view, viewport and clip values come from it.
    g_camera = camera;
    const float light[4] = {4, 5, 6, 1};
    glLightfv(GL_LIGHT2, GL_POSITION, light);  // in eye coordinates: the model-view applies
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);

    auto *position = param("vec4", "CAMERA_POSITION");
    auto *viewport = param("vec2", "VIEWPORT");
    auto *inverse = param("vec2", "INVERSE_VIEWPORT");
    auto *nearClip = param("float", "NEAR_CLIP");
    auto *viewMatrix = param("mat4", "VIEW_MATRIX");
    auto *viewProj = param("mat4", "VIEW_PROJECTION_MATRIX");
    auto *lightPos = param("vec4", "LIGHT2_POSITION");
    auto *material = param("vec4", "AMBIENT");
    // Spreads 9 over all four components first. The expected 1 2 3 0 then shows that the last
    // component is really rewritten, though the camera has only three values to give.
    tzl_gl_shader_param_setvalueof(position, nullptr, 1, std::vector<atom>{num(9)}.data());
    ASSERT_EQ(tzl_gl_shader_compute_state_params(s.x), 0);
    EXPECT_EQ(floats(position), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(floats(viewport), (std::vector<float>{64, 32}));
    // One over each side of the camera's 64 by 32 viewport.
    EXPECT_EQ(floats(inverse), (std::vector<float>{1.0f / 64, 1.0f / 32}));
    EXPECT_EQ(floats(nearClip), std::vector<float>{0.25f});
    expectNear(floats(viewMatrix), view);
    expectNear(floats(viewProj), view);  // the identity projection
    float eye[4];
    // Asks GL for the position instead of expecting 4 5 6 1, because GL stored it already
    // multiplied by the model-view matrix in force at the glLightfv call.
    glGetLightfv(GL_LIGHT2, GL_POSITION, eye);
    expectNear(floats(lightPos), std::vector<float>(eye, eye + 4));
    expectNear(floats(material), {0.1f, 0.2f, 0.3f, 0.4f});
    tzl_object_free(camera);
}

TEST_F(GuiShaderState, TextureSizesOfTheBoundDrawable)
{
    auto *drawable = static_cast<Drawable *>(tzl_object_new(gensym("shader_test_textured")));
    tzl_gl_texture *texture = tzl_gl_texture_new(gensym(""));
    // The drawable knows the texture only by this name, so the size can't be found without the
    // registration.
    ASSERT_NE(tzl_object_register(texture, gensym("shader_state_tex")), nullptr);
    // The sizes are written to the fields directly; no image is needed to read them.
    texture->width = 640, texture->height = 480, texture->depth = 1;
    drawable->texture[0] = gensym("shader_state_tex");
    drawable->texture_count = 1;
    drawable->dest_dim[0] = 320, drawable->dest_dim[1] = 200;
    drawable->dest_count = 2;
    // Makes the drawable the one the shader works for, which is where it looks for textures and
    // the destination size.
    s.x->bound = drawable;
    auto *dim = param("vec4", "TEXDIM0");
    auto *viewport = param("vec2", "INVERSE_VIEWPORT");
    ASSERT_EQ(tzl_gl_shader_compute_state_params(s.x), 0);
    // Width, height and depth, then a 1 in the fourth place.
    EXPECT_EQ(floats(dim), (std::vector<float>{640, 480, 1, 1}));
    // The size is stored as the parameter's default too, so restoring the default would give 640
    // 480 1 1 and not zeros.
    ASSERT_EQ(dim->default_count, 4);
    EXPECT_EQ(atom_getfloat(dim->default_atoms), 640);
    EXPECT_EQ(floats(viewport), (std::vector<float>{1.0f / 320, 1.0f / 200}));  // no camera: the destination
    // The second texture is not there: the step fails and the value stays.
    auto *second = param("vec4", "TEXDIM1");
    // One value spread to four sevens, a mark that must survive the failed step.
    tzl_gl_shader_param_setvalueof(second, nullptr, 1, std::vector<atom>{num(7)}.data());
    EXPECT_EQ(tzl_gl_shader_compute_state_params(s.x), TZL_SHADER_EROR);
    EXPECT_EQ(floats(second), (std::vector<float>{7, 7, 7, 7}));
    // The shader lives until the fixture ends, so it must let go of the drawable before that is
    // freed.
    s.x->bound = nullptr;
    tzl_object_free(texture);
    tzl_object_free(drawable);
}

TEST_F(GuiShaderState, NothingWithoutAScenegraph)
{
    // The symbol is still set on the shader but has no object behind it. The step then reports an
    // error instead of working without a state.
    slot->thing = nullptr;
    param("mat4", "MODELVIEW_MATRIX");
    EXPECT_EQ(tzl_gl_shader_compute_state_params(s.x), TZL_SHADER_EROR);
}

// Each state with a flag has one bit, and the texture coordinates follow one another: TEXCOORD0 is
// 0x8000, and seven places further left TEXCOORD7 is 0x400000.
TEST(ShaderStateFlags, Table)
{
    const struct {
        const char *state;
        long flag;
        long answer;
    } cases[] = {{"", 0, 0},
                 {"MODELVIEW_MATRIX", 0x1, 0},
                 {"TEXTURE_MATRIX", 0x8, 0},
                 {"POSITION", 0x20, 0},
                 {"FOGCOORD", 0x4000, 0},
                 {"TEXCOORD0", 0x8000, 0},
                 {"TEXCOORD7", 0x400000, 0},
                 {"CAMERA_POSITION", 0, TZL_SHADER_MSTP}};
    for (const auto &c : cases) {
        // Starts at -1, so the cases that expect 0 prove that the function writes the flag even
        // when there is none to report.
        long flag = -1;
        EXPECT_EQ(tzl_gl_shader_get_flag_from_state(gensym(c.state), &flag), c.answer) << c.state;
        EXPECT_EQ(flag, c.flag) << c.state;
    }
    long flag = 0;
    // A null state gets its own error code, apart from the one for a state without a flag.
    EXPECT_EQ(tzl_gl_shader_get_flag_from_state(nullptr, &flag), TZL_SHADER_INVP);
}

TEST(ShaderStateTransform, TransposeAndInverseTranspose)
{
    tzl_gl_shader_param *p = tzl_gl_shader_param_new(gensym("m"));
    p->type = gensym("mat4");
    const auto t = translation(1, 2, 3);
    std::vector<atom> a;
    for (float v : t) a.push_back(num(v));
    tzl_gl_shader_param_setvalueof(p, nullptr, 16, a.data());
    p->transform = gensym("INVERSE_TRANSPOSE");
    tzl_gl_shader_apply_matrix_transform_to_param(p);
    // The inverse moves by -1 -2 -3, and the transpose takes these from elements 12 to 14 to
    // elements 3, 7 and 11.
    expectNear(floats(p), {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3, 0, 0, 0, 1});
    p->transform = gensym("TRANSPOSE");
    // Works on the result of the first transform, since the value is changed in place: transposing
    // the inverse transpose leaves the plain inverse.
    tzl_gl_shader_apply_matrix_transform_to_param(p);
    expectNear(floats(p), translation(-1, -2, -3));
    p->transform = nullptr;
    // Without a transform the call reports an error and is not taken as "leave the matrix as it
    // is".
    EXPECT_EQ(tzl_gl_shader_apply_matrix_transform_to_param(p), TZL_SHADER_INVP);
    tzl_gl_shader_param_free(p);
}

}  // namespace

namespace {

// The fragment source uses the names samplerTzl0 and textureTzl0, which GLSL does not know. The
// shader puts a #define for them in front of the source, and that line is what the test reads.
const char *kSampling = R"(<tazzleshader><texture name="shader_state_sampled" unit="0"/>
  <param name="tex" type="int" default="0"/>
  <language name="glsl" version="1.2"><bind param="tex" program="fp"/>
  <program name="vp" type="vertex"><![CDATA[void main(){ gl_Position = ftransform(); }]]></program>
  <program name="fp" type="fragment"><![CDATA[uniform samplerTzl0 tex;
void main(){ gl_FragColor = textureTzl0(tex, gl_TexCoord[0].st); }]]></program>
  </language></tazzleshader>)";

// The sampler line the fragment program was built with.
std::string samplerLine(tzl_gl_shader *x)
{
    // The dump writes to the console, so the capture has to be in place before it.
    ConsoleCapture cap;
    atom a = sym("source");
    tzl_gl_shader_dump(x, nullptr, 1, &a);
    for (const auto &t : cap.texts())
        if (t.rfind("#define samplerTzl0 ", 0) == 0) return t;
    return "";
}

TEST_F(GuiShaderState, SamplersFollowTheTexturesBoundWhereTheShaderDraws)
{
    tzl_gl_texture *texture = tzl_gl_texture_new(gensym(""));
    // Registered before the description is read, so that the texture element finds this object by
    // its name.
    ASSERT_NE(tzl_object_register(texture, gensym("shader_state_sampled")), nullptr);
    ASSERT_EQ(s.read(kSampling), 0);
    ASSERT_EQ(s.x->textures[0], texture);
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_EQ(texture->shader_bound, 1);
    EXPECT_EQ(samplerLine(s.x), "#define samplerTzl0 sampler2DRect");  // nothing recorded at unit 0 yet
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
    EXPECT_EQ(texture->shader_bound, 1);  // unbind leaves it

    // A 2D texture recorded at unit 0: the next bind builds again with a 2D sampler.
    texture->rectangle = 0;
    // Records the texture in the drawing state, where the bind looks up the target of each unit.
    // The count has to cover the unit as well.
    g_state->textures[0] = texture;
    g_state->texture_count = 1;
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_EQ(samplerLine(s.x), "#define samplerTzl0 sampler2D");
    // The shader remembers the target it was built for; comparing this with the next bind's
    // textures tells it whether to build again.
    EXPECT_EQ(s.x->rectangle[0], 0);
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
    // The same targets again: no rebuild.
    const long program = s.x->built_program;
    const long fragment = s.x->programs[TZL_SHADER_SLOT_FRAGMENT]->gl_object;
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_EQ(s.x->built_program, program);
    EXPECT_EQ(s.x->programs[TZL_SHADER_SLOT_FRAGMENT]->gl_object, fragment);
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);

    // A closing destination drops the GL program; the next bind builds it again.
    ASSERT_EQ(tzl_gl_shader_dest_closing(s.x), 0);
    EXPECT_EQ(s.x->built_program, 0);
    // The two fields mark "nothing built" differently: 0 for the linked program, -1 for a single
    // program's object.
    EXPECT_EQ(s.x->programs[TZL_SHADER_SLOT_FRAGMENT]->gl_object, -1);
    ASSERT_EQ(tzl_gl_shader_bind(s.x, nullptr, 0, nullptr), 0);
    EXPECT_NE(s.x->built_program, 0);
    tzl_gl_shader_unbind(s.x, nullptr, 0, nullptr);
    // Taken out of the drawing state before the texture is freed, since the state lives until
    // TearDown.
    g_state->textures[0] = nullptr;
    g_state->texture_count = 0;
    // Replaces the description while the texture still exists, as the shader outlives it.
    s.read("<tazzleshader/>");
    tzl_object_free(texture);
}

}  // namespace
