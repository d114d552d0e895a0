// The drawables' GL helpers on a context of the private X server: the draw-info record
// and its refusals, texture coordinates read back per unit, binding and capturing
// registered textures by name (GL bindings read back), errors posted for a drawable,
// the placeholder class, and the gateway running these helpers by name.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "bundles/orvane/view/tzl_glview.h"
#include "ruv/atom.h"
#include "ruv/object.h"
#include "tzl_glgateway.h"
#include "tzl_glutil.h"

namespace {

// The object header comes first, since the engine treats a pointer to the whole as a pointer to an
// object. The engine is told where ob3d lies by the offsetof in make_class, so the field can move
// as long as it stays a member.
struct Drawable {
    object ob;
    t_ob3d *ob3d;
};

// Null until make_class has made the class, then kept for the rest of the process. They are
// globals because their addresses serve as template arguments below.
t_tzl_class *g_plain = nullptr;
t_tzl_class *g_no_texture_method = nullptr;

// The constructor receives just the creation arguments, not its class, so the class variable's
// address is a template parameter: each class gets a constructor of its own. *C is read when an
// object is made, by which time make_class has filled it.
template <t_tzl_class **C>
void *drawable_new(long argc, atom *argv)
{
    auto *x = static_cast<Drawable *>(tzl_object_alloc(*C));
    if (x) tzl_ob3d_new(x, argc > 0 ? atom_getsym(argv) : gensym(""));
    return x;
}

// The counterpart of the tzl_ob3d_new in drawable_new; the memory of x itself is not released
// here.
void drawable_free(Drawable *x)
{
    tzl_ob3d_free(x);
}

// Makes and registers a drawable class whose 3D flags are `flags`. It returns void because the
// ASSERT macros need that; a failed one leaves this function but not its caller.
template <t_tzl_class **C>
void make_class(const char *name, long flags)
{
    // Every test's SetUp comes through here, while the class is made and registered once per
    // process.
    if (*C) return;
    *C = tzl_class_new(name, reinterpret_cast<method>(drawable_new<C>),
                       reinterpret_cast<method>(drawable_free), (long)sizeof(Drawable), (long)TZL_NEW_ATOMS,
                       0L);
    ASSERT_NE(*C, nullptr);
    // Done before the class is registered, so that objects have their 3D part from the first one
    // on. The offset tells the engine where in Drawable to find the ob3d pointer.
    ASSERT_NE(tzl_ob3d_setup(*C, (long)offsetof(Drawable, ob3d), flags), nullptr);
    tzl_class_register(*C);
}

// Answers a drawable with the destination "glutil_ctx", which the caller must free with
// tzl_object_free. Both classes are made on the first call, whichever one is asked for.
Drawable *new_drawable(bool noTextureMethod = false)
{
    make_class<&g_plain>("glutil_drawable", 0);
    make_class<&g_no_texture_method>("glutil_drawable_8000", TZL_OB3D_NO_TEXTURE_METHOD);
    atom a;
    atom_setsym(&a, gensym("glutil_ctx"));
    symbol *cls = tzl_class_name(noTextureMethod ? g_no_texture_method : g_plain);
    // The two arguments are the count and the atoms that drawable_new receives as argc and argv.
    return static_cast<Drawable *>(tzl_object_new(cls, (void *)1L, &a));
}

using Coords = std::array<float, 4>;

// Reads the current texture coordinates of one unit. The unit stays active afterwards, unlike in
// boundOn and enabledOn, which go back to unit 0.
Coords coordsOn(long unit)
{
    Coords c{};
    _tzl_gl_get_proctable()->ActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, c.data());
    return c;
}

// Answers the GL name bound to the target on the unit. A target other than GL_TEXTURE_2D is read
// as the rectangle binding, so this does not serve cube maps.
GLint boundOn(long unit, GLenum target)
{
    _tzl_gl_get_proctable()->ActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint name = 0;
    glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE_ARB, &name);
    // Binding and enabling act on the active unit, so unit 0 is made active again before the next
    // helper call.
    _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE0);
    return name;
}

// Whether the target is enabled on the unit: an unbound texture disables its target and
// leaves the name bound.
bool enabledOn(long unit, GLenum target)
{
    _tzl_gl_get_proctable()->ActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
    const bool on = glIsEnabled(target) == GL_TRUE;
    _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE0);
    return on;
}

// A texture registered under a name, of a destination.
struct NamedTexture {
    // Owns the texture: it is made and registered in the constructor and freed in the destructor.
    // x is public so that tests can compare its fields with GL's state.
    tzl_gl_texture *x;
    symbol *name;
    NamedTexture(const char *text, const char *drawto) : name(gensym(text))
    {
        x = static_cast<tzl_gl_texture *>(tzl_object_new(gensym("tzl_gl_texture"), gensym(drawto)));
        // The size matches the 16 x 16 matrix that the capture test reads a texture into.
        const long dims[2] = {16, 16};
        tzl_attr_setlong_array(x, gensym("dim"), 2, dims);
        // The helpers are given names, not pointers, so the texture must be registered before they
        // can find it.
        tzl_object_register(x, name);
    }
    ~NamedTexture() { tzl_object_free(x); }
    // A copy would free the same texture a second time.
    NamedTexture(const NamedTexture &) = delete;
    NamedTexture &operator=(const NamedTexture &) = delete;
};

// Gives each test a context, a drawable and a filled draw-info record. TearDown frees the drawable
// before the members are destroyed, so the context still exists at that moment.
struct GuiGlUtil : ::testing::Test {
    RootContext root;
    Drawable *drawable = nullptr;
    tzl_gl_drawinfo di{};

    // Needed by the tests that call helpers by name; it runs once for the suite.
    static void SetUpTestSuite() { orvanestatus_gl_function_init(); }
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs, which is why the
        // drawable is checked for null there.
        ASSERT_NE(root.ctx, nullptr);
        drawable = new_drawable();
        ASSERT_NE(drawable, nullptr);
        ASSERT_EQ(tzl_gl_drawinfo_setup(drawable, &di), 0);
        // Empties GL's error record, so that an error found in a test was raised by that test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        if (drawable) tzl_object_free(drawable);
    }
    // The same record as drawable->ob3d, not a copy: what a test writes here is what the helpers
    // see through di.
    t_ob3d *record() { return static_cast<t_ob3d *>(di.ob3d); }
};

}  // namespace

TEST_F(GuiGlUtil, DrawInfoIsTheCurrentContextAndTheDrawablesRecord)
{
    EXPECT_EQ(di.context, root.ctx);
    EXPECT_EQ(di.ob3d, drawable->ob3d);

    // A matrix is a valid object with no 3D part, so it must be refused just as a null object is.
    void *matrix = newCharMatrix(2, 2);
    // Each row has one thing wrong and the rest right, so the message names the cause under test.
    // withRecord says whether a draw-info pointer is passed, withContext whether a context is
    // current.
    struct Case {
        void *object;
        bool withRecord;
        bool withContext;
        long result;
        const char *text;
    };
    const Case cases[] = {
        {drawable, false, true, TZL_ERR_INVALID_PTR, "tzl_gl_drawinfo_setup: invalid drawinfo pointer"},
        {drawable, true, false, TZL_ERR_GENERIC, "tzl_gl_drawinfo_setup: no context"},
        {matrix, true, true, TZL_ERR_GENERIC, "tzl_gl_drawinfo_setup: no ob3d"},
        {nullptr, true, true, TZL_ERR_GENERIC, "tzl_gl_drawinfo_setup: no ob3d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ConsoleCapture console;
        if (!c.withContext) tzl_gl_set_context(nullptr);
        tzl_gl_drawinfo filled{};
        EXPECT_EQ(tzl_gl_drawinfo_setup(c.object, c.withRecord ? &filled : nullptr), c.result);
        // Puts the context back right after the call, before the checks, so the next row begins
        // with one whatever this row did.
        tzl_gl_set_context(root.ctx);
        EXPECT_EQ(console.texts(1), std::vector<std::string>{c.text});
    }
    tzl_object_free(matrix);
}

// The answer is the drawable's texture count held between 0 and the context's number of units.
// With 8 units, a count of 2 gives 2, -3 gives 0, and 9 or 1000 gives 8.
TEST_F(GuiGlUtil, ActiveTexturesAreTheFewerOfUnitsAndTextures)
{
    const long units = root.ctx->support->texture_units;
    // The case with count 2 must lie below the limit to test the count and not the limit.
    ASSERT_GE(units, 4);
    const std::pair<long, long> cases[] = {{0, 0}, {2, 2}, {-3, 0}, {units + 1, units}, {1000, units}};
    for (const auto &[count, active] : cases) {
        record()->texturecount = count;
        EXPECT_EQ(tzl_gl_drawinfo_active_textures(&di), active) << count;
    }
    EXPECT_EQ(tzl_gl_drawinfo_active_textures(nullptr), 0);
}

// The per-unit calls, as the context's entry points receive them: unit and values.
struct UnitCall {
    // Counted from 0: record_call subtracts GL_TEXTURE0, so GL_TEXTURE2 is stored as 2.
    long unit;
    std::vector<float> values;
    bool operator==(const UnitCall &o) const { return unit == o.unit && values == o.values; }
};
// A global, because the recorders are plain function pointers and cannot carry a list of their
// own.
std::vector<UnitCall> g_unit_calls;

void record_call(GLenum unit, std::vector<float> values)
{
    g_unit_calls.push_back({static_cast<long>(unit - GL_TEXTURE0), std::move(values)});
}

// The context's own multitexture entry points replaced by recorders for a while, so that
// GL's unit 0 shows only what the fixed-function call set.
struct RecordedUnits {
    // The table belongs to the context, so the recorders are in force for everything that calls
    // through it until the destructor runs.
    tzl_gl_proctable *procs;
    tzl_gl_proctable saved;
    // The whole table is copied in the initialiser list, before the body replaces any entry; the
    // destructor can then restore it in one assignment.
    explicit RecordedUnits(tzl_gl_proctable *table) : procs(table), saved(*table)
    {
        g_unit_calls.clear();
        // A lambda without captures converts to the plain function pointer the table holds. The
        // recorders do not pass the call on to GL.
        procs->MultiTexCoord1fARB = [](GLenum u, GLfloat s) { record_call(u, {s}); };
        procs->MultiTexCoord2fARB = [](GLenum u, GLfloat s, GLfloat t) { record_call(u, {s, t}); };
        procs->MultiTexCoord3fARB = [](GLenum u, GLfloat s, GLfloat t, GLfloat r) {
            record_call(u, {s, t, r});
        };
        // The vector forms copy the values out at once, so the record does not depend on the
        // caller's array.
        procs->MultiTexCoord1fvARB = [](GLenum u, const GLfloat *v) { record_call(u, {v[0]}); };
        procs->MultiTexCoord2fvARB = [](GLenum u, const GLfloat *v) { record_call(u, {v[0], v[1]}); };
        procs->MultiTexCoord3fvARB = [](GLenum u, const GLfloat *v) { record_call(u, {v[0], v[1], v[2]}); };
    }
    ~RecordedUnits() { *procs = saved; }
    // The destructor of a copy would write the saved table back while the recorders are still
    // wanted.
    RecordedUnits(const RecordedUnits &) = delete;
    RecordedUnits &operator=(const RecordedUnits &) = delete;
};

// Runs each of the six forms with and without multitexture, and with 0 and 3 textures: 24 rounds.
// Each checks two paths, the per-unit calls caught by the recorders and the fixed-function call,
// which shows in GL's own unit 0.
TEST_F(GuiGlUtil, TextureCoordinatesReachTheUnitsTheirFormSays)
{
    float v[3] = {0.25f, 0.5f, 0.75f};
    struct Case {
        const char *name;
        void (*call)(tzl_gl_drawinfo *, float *);
        long size;
        bool fixed;        // the fixed-function call is made (without multitexture always)
        bool withoutFlag;  // the per-unit calls are made without multitexture too
        long leastUnits;   // with multitexture, at least this many units take it
    };
    const Case cases[] = {
        {"1f", [](tzl_gl_drawinfo *d, float *p) { tzl_gl_texcoord1f(d, p[0]); }, 1, true, true, 0},
        {"2f", [](tzl_gl_drawinfo *d, float *p) { tzl_gl_texcoord2f(d, p[0], p[1]); }, 2, false, false, 1},
        {"3f", [](tzl_gl_drawinfo *d, float *p) { tzl_gl_texcoord3f(d, p[0], p[1], p[2]); }, 3, true, false,
         0},
        {"1fv", [](tzl_gl_drawinfo *d, float *p) { tzl_gl_texcoord1fv(d, p); }, 1, true, false, 0},
        {"2fv", [](tzl_gl_drawinfo *d, float *p) { tzl_gl_texcoord2fv(d, p); }, 2, true, false, 0},
        {"3fv", [](tzl_gl_drawinfo *d, float *p) { tzl_gl_texcoord3fv(d, p); }, 3, true, false, 0},
    };
    // The flag is changed on the context's support record, so its own value is kept and put back
    // after the loop.
    const long had = root.ctx->support->multitexture;
    for (const Case &c : cases) {
        for (long flag : {1L, 0L}) {
            for (long textures : {0L, 3L}) {
                SCOPED_TRACE(std::string(c.name) + " multitexture " + std::to_string(flag) + " textures " +
                             std::to_string(textures));
                root.ctx->support->multitexture = flag;
                record()->texturecount = textures;
                // Fills unit 0 with 9, a value no form sets, so an untouched coordinate can be
                // told from a written one. It must come before the recorders, which take over
                // other entries of the same table.
                _tzl_gl_get_proctable()->MultiTexCoord4fARB(GL_TEXTURE0, 9, 9, 9, 9);
                {
                    // The braces end the recorders' life right after the call, so the real entry
                    // points are back for the next round.
                    RecordedUnits recorded(root.ctx->procs);
                    c.call(&di, v);
                }
                const bool perUnit = flag || c.withoutFlag;
                // The units that should have received a call. For "2f" with multitexture and no
                // textures this is max(0, 1) = 1; for "1f" without multitexture and with 3
                // textures it is max(3, 0) = 3; for "3f" without multitexture it is 0.
                const long units = perUnit ? std::max(textures, flag ? c.leastUnits : 0L) : 0;
                std::vector<UnitCall> expected;
                for (long u = 0; u < units; ++u) expected.push_back({u, std::vector<float>(v, v + c.size)});
                EXPECT_EQ(g_unit_calls.size(), expected.size());
                EXPECT_TRUE(g_unit_calls == expected);
                const Coords unit0 = coordsOn(0);
                // With multitexture, "2f" makes no fixed-function call, so unit 0 must still hold
                // 9; the per-unit values went to the recorder and not to GL.
                const bool fixed = c.fixed || !flag;
                for (long i = 0; i < c.size; ++i) EXPECT_EQ(unit0[i], fixed ? v[i] : 9.0f) << i;
            }
        }
    }
    root.ctx->support->multitexture = had;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiGlUtil, TexturesBindWhereTheDrawableCanSeeThem)
{
    // The drawable draws to "glutil_ctx", so the first texture has its destination and the second
    // does not.
    NamedTexture shared("glutil_tex_shared", "glutil_ctx"), other("glutil_tex_other", "glutil_elsewhere");
    // The context views' answer, which the helpers ask (and which links the views in).
    ASSERT_EQ(tzl_gl_context_view_are_shared(gensym("glutil_ctx"), gensym("glutil_elsewhere")), 0);
    // The rest of the test rests on this destination; without it a refused binding would prove
    // nothing.
    ASSERT_EQ(record()->drawto[0], gensym("glutil_ctx"));
    ConsoleCapture console;
    // Of the same destination: bound on the unit; of another, unshared one: not bound,
    // though "shader_bound" is set and the check runs.
    EXPECT_EQ(tzl_gl_bindtexture(&di, shared.name, 2), 0);
    EXPECT_GT(shared.x->texture_id, 0);
    // The texture picks its own target, 2D or rectangle, so the test asks it instead of assuming
    // one.
    EXPECT_EQ(boundOn(2, static_cast<GLenum>(shared.x->gltarget)), shared.x->texture_id);
    EXPECT_TRUE(enabledOn(2, static_cast<GLenum>(shared.x->gltarget)));
    EXPECT_EQ(tzl_gl_bindtexture(&di, other.name, 3), 0);
    // The id is still negative, which shows that the skipped texture was not given a GL name
    // either. The call answers 0 all the same: a texture that cannot be seen is no error.
    EXPECT_LT(other.x->texture_id, 0);
    EXPECT_EQ(tzl_attr_getlong(other.x, gensym("shader_bound")), 0);
    EXPECT_EQ(tzl_gl_unbindtexture(&di, shared.name, 2), 0);
    EXPECT_FALSE(enabledOn(2, static_cast<GLenum>(shared.x->gltarget)));
    // The check runs for the unbound texture too: an error left queued is its answer.
    glEnable(0xFFFF);
    // 0xFFFF is no capability, so glEnable leaves GL_INVALID_ENUM behind. The helper hands back
    // that GL code as its result and posts it once.
    EXPECT_EQ(tzl_gl_bindtexture(&di, other.name, 3), GL_INVALID_ENUM);
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"tzl_gl_bind_texture: GL Error: Invalid enumeration"});
    // The check for an empty console at the end of the test should cover what comes after this
    // point.
    console.clear();

    // Names of nothing bind nothing.
    void *matrix = tzl_object_register(newCharMatrix(2, 2), gensym("glutil_a_matrix"));
    // The last name is registered, but to a matrix; an object that is no texture is passed over in
    // the same way as an unknown name, without a message.
    for (const char *name : {"", "none", "glutil_nothing", "glutil_a_matrix"}) {
        EXPECT_EQ(tzl_gl_bindtexture(&di, gensym(name), 1), 0) << name;
        EXPECT_EQ(tzl_gl_unbindtexture(&di, gensym(name), 1), 0) << name;
    }
    tzl_object_free(matrix);

    // Without a name: every texture of the drawable on its own unit.
    record()->texture[0] = other.name;
    record()->texture[1] = shared.name;
    record()->texturecount = 2;
    // With a null name the unit argument is not the one used: texture i goes to unit i. Here
    // shared is texture 1 and lands on unit 1, while unit 0 stays disabled because its texture has
    // another destination.
    EXPECT_EQ(tzl_gl_bindtexture(&di, nullptr, 0), 0);
    EXPECT_EQ(boundOn(1, static_cast<GLenum>(shared.x->gltarget)), shared.x->texture_id);
    EXPECT_TRUE(enabledOn(1, static_cast<GLenum>(shared.x->gltarget)));
    EXPECT_FALSE(enabledOn(0, static_cast<GLenum>(shared.x->gltarget)));
    EXPECT_EQ(tzl_gl_unbindtexture(&di, nullptr, 0), 0);
    EXPECT_FALSE(enabledOn(1, static_cast<GLenum>(shared.x->gltarget)));
    // A missing record is refused with an error code, and the next line shows that this happens
    // without a message.
    EXPECT_EQ(tzl_gl_bindtexture(nullptr, nullptr, 0), TZL_ERR_INVALID_PTR);
    EXPECT_TRUE(console.texts().empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiGlUtil, ACubeMapBindsOnTheUnitAsATextureDoes)
{
    atom dest;
    atom_setsym(&dest, gensym("glutil_ctx"));
    void *cube = tzl_object_new(gensym("tzl_gl_cubemap"), (void *)1, &dest);
    ASSERT_NE(cube, nullptr);
    tzl_attr_setlong(cube, gensym("edge_length"), 4);
    // The cube map is not given a name by the test, so the one it already has is read from it and
    // used for the lookup.
    symbol *name = tzl_attr_getsym(cube, gensym("name"));
    // Cube maps have a binding point of their own, which boundOn does not read. Like boundOn, it
    // returns to unit 0.
    const auto boundCube = [](long unit) {
        _tzl_gl_get_proctable()->ActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + unit));
        GLint id = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &id);
        _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE0);
        return id;
    };
    EXPECT_EQ(tzl_gl_bindtexture(&di, name, 2), 0);
    EXPECT_GT(tzl_attr_getlong(cube, gensym("glid")), 0);
    EXPECT_EQ(boundCube(2), tzl_attr_getlong(cube, gensym("glid")));
    EXPECT_TRUE(enabledOn(2, GL_TEXTURE_CUBE_MAP));
    // The binding must land on unit 2 alone, not on the unit that was active before the call.
    EXPECT_EQ(boundCube(0), 0);
    EXPECT_EQ(tzl_gl_unbindtexture(&di, name, 2), 0);
    // Unbinding a cube map clears the binding as well as the enable, whereas a 2D or rectangle
    // texture leaves its name bound.
    EXPECT_EQ(boundCube(2), 0);
    EXPECT_FALSE(enabledOn(2, GL_TEXTURE_CUBE_MAP));
    tzl_object_free(cube);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiGlUtil, ShaderBoundTellsWhetherTheDrawableShades)
{
    // Its destination is not the drawable's, yet "shader_bound" is expected to be set: the
    // attribute is written whether or not the texture is bound.
    NamedTexture texture("glutil_tex_shading", "glutil_elsewhere");
    Drawable *noTextureMethod = new_drawable(true);
    ASSERT_NE(noTextureMethod, nullptr);
    struct Case {
        void *ob3d;
        const char *shader;
        long bound;
    };
    // The first and last rows use the same shader value and differ in the class: one made with
    // TZL_OB3D_NO_TEXTURE_METHOD counts as shading without naming a shader.
    const Case cases[] = {
        {drawable->ob3d, "", 0},
        {drawable->ob3d, "glutil_shader", 1},
        {noTextureMethod->ob3d, "", 1},
    };
    for (const Case &c : cases) {
        static_cast<t_ob3d *>(c.ob3d)->shader = gensym(c.shader);
        // Starts from the opposite of the expected value, so the test passes only if the call
        // really writes the attribute.
        tzl_attr_setlong(texture.x, gensym("shader_bound"), 1 - c.bound);
        // This helper takes the 3D record itself, not a draw-info record.
        EXPECT_EQ(tzl_gl_dobindtexture(c.ob3d, texture.name, 0), 0);
        EXPECT_EQ(tzl_attr_getlong(texture.x, gensym("shader_bound")), c.bound) << c.shader;
    }
    tzl_object_free(noTextureMethod);
}

// Follows the `capturing` field through begin and end: 3 while a capture is open and 2 once it has
// ended. It covers capture by name first, then through the drawable's own list of names.
TEST_F(GuiGlUtil, CapturesGoIntoTheNamedTexturesAndTheirFurtherTargets)
{
    NamedTexture first("glutil_cap_first", "glutil_elsewhere"),
        second("glutil_cap_second", "glutil_elsewhere");
    ConsoleCapture console;
    EXPECT_EQ(tzl_gl_dobegincapture(&di, first.name), 0);
    EXPECT_EQ(first.x->capturing, 3);
    // Clears to blue while the capture is open, so the colour should end up in the texture and can
    // be looked for there.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(tzl_gl_doendcapture(&di, first.name), 0);
    EXPECT_EQ(first.x->capturing, 2);
    NamedMatrix out("glutil_cap_out", 16, 16);
    atom a;
    atom_setsym(&a, out.name);
    ASSERT_EQ(tzl_object_method_typed(first.x, gensym("tomatrix"), 1, &a, nullptr), 0);
    // A matrix cell holds alpha, red, green, blue in that order, so opaque blue reads 255, 0, 0,
    // 255.
    EXPECT_EQ(std::vector<int>(out.cell(4, 4), out.cell(4, 4) + 4), (std::vector<int>{255, 0, 0, 255}));

    // A capture that was drawn into is capturing: bound though its context is not shared.
    EXPECT_EQ(tzl_gl_bindtexture(&di, first.name, 1), 0);
    EXPECT_EQ(boundOn(1, static_cast<GLenum>(first.x->gltarget)), first.x->texture_id);
    tzl_gl_unbindtexture(&di, first.name, 1);

    // By the drawable's capture names: one, then two at once.
    record()->capture[0] = first.name;
    record()->capture[1] = second.name;
    // With a null name the number is how many of the drawable's capture names to use, starting
    // from the first.
    EXPECT_EQ(tzl_gl_begincapture(&di, nullptr, 1), 0);
    EXPECT_EQ(first.x->capturing, 3);
    EXPECT_EQ(tzl_gl_endcapture(&di, nullptr, 1), 0);
    EXPECT_EQ(tzl_gl_begincapture(&di, nullptr, 2), 0);
    EXPECT_EQ(first.x->capturing, 3);
    EXPECT_GT(second.x->capturing, 0);
    // Textures captured together must have the same size.
    EXPECT_EQ(second.x->width, first.x->width);
    EXPECT_EQ(tzl_gl_endcapture(&di, nullptr, 2), 0);
    EXPECT_EQ(first.x->capturing, 2);
    EXPECT_TRUE(console.texts().empty());

    // A name that is no texture is reported; the others still capture.
    record()->capture[1] = gensym("glutil_cap_nothing");
    // The result is 0 in spite of the invalid name, so a caller learns of it from the console and
    // not from the return value.
    EXPECT_EQ(tzl_gl_begincapture(&di, nullptr, 2), 0);
    EXPECT_EQ(first.x->capturing, 3);
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"tzl_gl_begincapture: invalid texture"});
    // Ends one capture, since the second name had no texture to begin with.
    EXPECT_EQ(tzl_gl_endcapture(&di, nullptr, 1), 0);
    EXPECT_EQ(first.x->capturing, 2);

    // No names: nothing happens.
    console.clear();
    EXPECT_EQ(tzl_gl_endcapture(&di, nullptr, 0), 0);
    EXPECT_EQ(tzl_gl_begincapture(&di, nullptr, 0), 0);
    // "none" is taken as no capture at all: the count of 5 is not acted on and nothing is posted.
    EXPECT_EQ(tzl_gl_begincapture(&di, gensym("none"), 5), 0);
    EXPECT_EQ(first.x->capturing, 2);
    EXPECT_TRUE(console.texts().empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GuiGlUtil, ErrorsGoToTheDrawablesBoxElseTheActiveObjectElseTheDrawable)
{
    void *box = object_new(gensym("nobox"), gensym("dictionary"));
    ASSERT_NE(box, nullptr);
    void *active = object_new(gensym("nobox"), gensym("dictionary"));
    struct Case {
        void *box;
        void *active;
        void *expected;
    };
    // Each row takes away the receiver that came first in the row before, so the next one in order
    // must get the message.
    const Case cases[] = {{box, active, box}, {nullptr, active, active}, {nullptr, nullptr, drawable}};
    for (const Case &c : cases) {
        ConsoleCapture console;
        record()->box = c.box;
        tzl_gl_set_active_error_object(static_cast<object *>(c.active));
        // The text is a printf format: %d takes the 5 and %% becomes a single percent sign.
        tzl_gl_object_error(drawable, "glutil: %d%%", 5);
        // The active object is shared by the whole process, so it is cleared before the assertion
        // that could leave the test.
        tzl_gl_set_active_error_object(nullptr);
        const std::vector<CapturedRow> rows = console.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, "glutil: 5%");
        EXPECT_EQ(rows[0].obj, c.expected);
    }

    // The check for a drawable posts on its box, and leaves no active object behind.
    record()->box = box;
    ConsoleCapture console;
    glEnable(0xFFFF);
    // The GL error is both returned as a code and posted as text after the given prefix.
    EXPECT_EQ(tzl_gl_object_report_error(drawable, "glutil"), GL_INVALID_ENUM);
    const std::vector<CapturedRow> rows = console.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "glutil: GL Error: Invalid enumeration");
    EXPECT_EQ(rows[0].obj, box);
    EXPECT_EQ(tzl_gl_get_active_error_object(), nullptr);
    // The record must let go of the box before the box is freed, because the drawable lives on
    // until TearDown.
    record()->box = nullptr;
    object_free(static_cast<object *>(box));
    object_free(static_cast<object *>(active));
}

TEST_F(GuiGlUtil, ATextureSlotEndsHoldingATexture)
{
    EXPECT_EQ(tzl_gl_texture_classname(), gensym("tzl_gl_texture"));
    void *slot = nullptr;
    // Answers 1 when it had to make a texture and 0 when the slot already held one. Either way the
    // caller owns what is in the slot and frees it.
    EXPECT_EQ(tzl_gl_texture_get(&slot, gensym("glutil_slot_ctx")), 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(tzl_gl_object_is_texture(slot), 1);
    EXPECT_EQ(tzl_attr_getsym(slot, gensym("drawto")), gensym("glutil_slot_ctx"));
    void *kept = slot;
    // An existing texture is kept even though another destination is asked for, so the name
    // matters just when a texture is made.
    EXPECT_EQ(tzl_gl_texture_get(&slot, gensym("glutil_other_ctx")), 0);
    EXPECT_EQ(slot, kept);
    tzl_object_free(slot);

    // An object of another class gives its place to a new texture (freed, as the
    // sanitizer would say otherwise).
    for (void *other : {newCharMatrix(2, 2), object_new(gensym("nobox"), gensym("dictionary"))}) {
        EXPECT_EQ(tzl_gl_object_is_texture(other), 0);
        // The slot takes over the object: tzl_gl_texture_get frees it, and the test must not use
        // `other` afterwards. The two objects come from different makers, newCharMatrix and
        // object_new, and both must be replaced.
        slot = other;
        EXPECT_EQ(tzl_gl_texture_get(&slot, nullptr), 1);
        EXPECT_EQ(tzl_gl_object_is_texture(slot), 1);
        tzl_object_free(slot);
    }
    EXPECT_EQ(tzl_gl_texture_get(nullptr, nullptr), 0);
    EXPECT_EQ(tzl_gl_object_is_texture(nullptr), 0);
}

TEST_F(GuiGlUtil, ThePlaceholderIsADrawableOfNoDestination)
{
    ASSERT_EQ(tzl_gl_implicit_init(), 0);
    // A second call is harmless and answers 0 again, so callers need not track whether the class
    // exists.
    EXPECT_EQ(tzl_gl_implicit_init(), 0);
    void *x = tzl_object_new(gensym("tzl_gl_implicit"));
    ASSERT_NE(x, nullptr);
    const auto *r = static_cast<const t_ob3d *>(tzl_ob3d_get(x));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->drawto[0], gensym(""));
    EXPECT_EQ(tzl_ob3d_class3d(x)->flags, 0x1947BF);
    // Both destination messages answer null on this object.
    EXPECT_EQ(tzl_object_method(x, gensym("dest_closing")), nullptr);
    EXPECT_EQ(tzl_object_method(x, gensym("dest_changed")), nullptr);
    EXPECT_EQ(tzl_object_method(x, gensym("register"), gensym("glutil_implicit")), x);
    EXPECT_EQ(tzl_object_findregistered(gensym("glutil_implicit")), x);
    tzl_object_free(x);
    // Freeing the object also takes its name out of the registry, so a later lookup finds nothing.
    EXPECT_EQ(tzl_object_findregistered(gensym("glutil_implicit")), nullptr);
}

// Names that once answered 0 now run their helpers; floats arrive as floats.
TEST_F(GuiGlUtil, TheGatewayRunsTheHelpersByName)
{
    using Setup = long (*)(symbol *, void *, tzl_gl_drawinfo *);
    tzl_gl_drawinfo filled{};
    // Called through a cast to the helper's own signature, with the name in front, so the pointers
    // arrive with their exact types.
    EXPECT_EQ(reinterpret_cast<Setup>(&orvanestatus_gl_function)(gensym("tzl_gl_drawinfo_setup"), drawable,
                                                                 &filled),
              0);
    // The record filled through the gateway must point to the same 3D record as the one SetUp
    // filled directly.
    EXPECT_EQ(filled.ob3d, di.ob3d);
    record()->texturecount = 1;
    EXPECT_EQ(orvanestatus_gl_function(gensym("tzl_gl_drawinfo_active_textures"), &di), 1);

    // Without a record the texture helpers refuse, where a missing function answers 0.
    for (const char *name :
         {"tzl_gl_bindtexture", "tzl_gl_unbindtexture", "tzl_gl_begincapture", "tzl_gl_endcapture"})
        EXPECT_EQ(orvanestatus_gl_function(gensym(name), (void *)nullptr, (void *)nullptr, 2L),
                  TZL_ERR_INVALID_PTR)
            << name;
    glEnable(0xFFFF);
    {
        // Catches the message that the check posts, which is tested elsewhere; here the returned
        // code matters.
        ConsoleCapture quiet;
        EXPECT_EQ(orvanestatus_gl_function(gensym("tzl_gl_object_report_error"), drawable, "glutil"),
                  GL_INVALID_ENUM);
    }

    // With multitexture on, the two-component form takes the per-unit path and the others make the
    // fixed-function call. With one texture, unit 0 gets the values either way, so one check
    // serves all six.
    root.ctx->support->multitexture = 1;
    float v[3] = {0.375f, 0.625f, 0.125f};
    using F1 = void (*)(symbol *, tzl_gl_drawinfo *, float);
    using F2 = void (*)(symbol *, tzl_gl_drawinfo *, float, float);
    using F3 = void (*)(symbol *, tzl_gl_drawinfo *, float, float, float);
    using Fv = void (*)(symbol *, tzl_gl_drawinfo *, float *);
    // Kept as a plain pointer because each form is called through a different function type;
    // calling with the wrong one would put the floats where the helper does not look.
    const auto gw = reinterpret_cast<void *>(&orvanestatus_gl_function);
    struct Case {
        const char *name;
        long size;  // the coordinates it sets
    };
    const Case cases[] = {
        {"tzl_gl_texcoord1f", 1},  {"tzl_gl_texcoord2f", 2},  {"tzl_gl_texcoord3f", 3},
        {"tzl_gl_texcoord1fv", 1}, {"tzl_gl_texcoord2fv", 2}, {"tzl_gl_texcoord3fv", 3},
    };
    for (const Case &c : cases) {
        // As in the direct test, 9 marks coordinates that were not written.
        _tzl_gl_get_proctable()->MultiTexCoord4fARB(GL_TEXTURE0, 9, 9, 9, 9);
        // Makes another unit active, so that a value found on unit 0 was sent there and did not
        // just follow the active unit.
        _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE7);
        // A string, so that the comparisons below compare text and not addresses.
        const std::string name = c.name;
        symbol *s = gensym(c.name);
        if (name.back() == 'v')
            reinterpret_cast<Fv>(gw)(s, &di, v);
        else if (name == "tzl_gl_texcoord1f")
            reinterpret_cast<F1>(gw)(s, &di, v[0]);
        else if (name == "tzl_gl_texcoord2f")
            reinterpret_cast<F2>(gw)(s, &di, v[0], v[1]);
        else
            reinterpret_cast<F3>(gw)(s, &di, v[0], v[1], v[2]);
        const Coords unit0 = coordsOn(0);
        for (long i = 0; i < c.size; ++i) EXPECT_EQ(unit0[i], v[i]) << c.name << " " << i;
    }
    _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE0);
}

// The 3D-object record's accessors are there too (a null record answers 0 everywhere).
TEST_F(GuiGlUtil, TheGatewayRunsTheRecordsAccessorsByName)
{
    // Passes the arguments straight to the gateway without a cast. That suits these accessors,
    // which are given pointers and longs but no floats.
    const auto call = [](const char *name, auto... args) {
        return orvanestatus_gl_function(gensym(name), args...);
    };
    // The gateway's answer is an integer wide enough for a pointer, so it is cast back. The next
    // line goes the other way, from the record to its drawable.
    EXPECT_EQ(reinterpret_cast<void *>(call("tzl_ob3d_get", (void *)drawable)), drawable->ob3d);
    EXPECT_EQ(reinterpret_cast<void *>(call("ob3d_tzlob_get", di.ob3d)), (void *)drawable);
    // texture_count is a separate field from the texturecount that the other tests set.
    record()->texture_count = 4;
    EXPECT_EQ(call("ob3d_texture_count", di.ob3d), 4);
    call("ob3d_dest_dim_set", di.ob3d, 640L, 480L);
    long width = 0, height = 0;
    // The two results come back through the pointers, which start at 0 so that values left
    // unwritten would fail the checks.
    call("ob3d_dest_dim_get", di.ob3d, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    call("ob3d_dirty_set", di.ob3d, 1L);
    EXPECT_EQ(call("ob3d_dirty_get", di.ob3d), 1);
    for (const char *name : {"ob3d_texture_count", "ob3d_dirty_get", "ob3d_enable_get", "ob3d_tzlob_get"})
        EXPECT_EQ(call(name, (void *)nullptr), 0) << name;
}
