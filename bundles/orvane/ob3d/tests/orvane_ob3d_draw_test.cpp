// The drawing sequence on a drawable class of the tests' own whose "ob3d_draw" writes
// down the GL state it sees: the preamble's attributes as GL state, the draw messages'
// flags and failures; the override word and its setters; the waiting list of drawables
// without destination (default context, throttle, search through patchers).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_test_context.h"
#include "bundles/orvane/context/tzl_glattrs.h"
#include "bundles/orvane/context/tzl_glprocs.h"
#include "bundles/orvane/entry/tzl_glgateway.h"
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "tests/orvane_ob3d_test_boxes.h"
#include "tests/orvane_ob3d_test_drawable.h"
#include "tzl_ob3d.h"
#include "tzl_ob3d_draw.h"

namespace {

using namespace ob3d_test;

// ---- Preamble ----

struct PreambleCase {
    // Goes to SCOPED_TRACE, so a failing check names its case.
    const char *what;
    // Set on the drawable in this order before the preamble runs; an empty list leaves the class
    // defaults.
    std::vector<std::pair<const char *, std::vector<atom>>> attrs;
    // Only the keys listed here are compared. State a case does not mention goes unchecked, so a
    // new side effect of the preamble shows up only if some case lists its key.
    std::map<std::string, std::vector<float>> expected;
};

// Table test: each case sets attributes on a new drawable, runs the preamble and reads the GL
// state back. The snapshot is taken directly after the preamble; no draw message is sent.
TEST(GuiOb3dPreamble, AttributesBecomeTheGlStateTheDrawableSees)
{
    // Needs a current context for the GL calls to have any effect; the ASSERT below ends the test
    // if there is none.
    TestContext gl;
    ASSERT_TRUE(gl.current());
    // The snapshot holds floats, so the enumerations are compared as floats too.
    const float line = GL_LINE, point = GL_POINT, fill = GL_FILL;
    // Out-of-range values are treated differently per attribute. A blend destination of 10 is
    // clamped to index 9, GL_ONE_MINUS_DST_ALPHA, while a source of 11 becomes GL_ZERO. Sizes of 0
    // and -3 both become 0.001, a fog density of -1 becomes 0 and a shininess of 200 becomes 128.
    // The seven fog_params are four colour values, the density, then the two ends of the range:
    // 0.1 0.2 0.3 1, -1, 2 50. The inherit cases set attributes that must not reach GL.
    const std::vector<PreambleCase> cases = {
        {"defaults",
         {},
         {{"poly_mode", {fill, fill}},
          {"cull", {0}},
          {"depth_test", {1}},
          {"depth_write", {1}},
          {"blend", {0}},
          {"fog", {0}},
          {"color", {0.5f, 0.5f, 0.5f, 1}},
          {"lighting", {0}},
          {"shade_model", {(float)GL_FLAT}},
          {"point_smooth", {0}}}},
        {"poly_mode 1 2", {{"poly_mode", {num(1), num(2)}}}, {{"poly_mode", {line, point}}}},
        {"cull_face 1 culls back faces",
         {{"cull_face", {num(1)}}},
         {{"cull", {1}}, {"cull_face", {(float)GL_BACK}}}},
        {"cull_face 2 culls front faces",
         {{"cull_face", {num(2)}}},
         {{"cull", {1}}, {"cull_face", {(float)GL_FRONT}}}},
        {"point_size 0 is drawn as 0.001",
         {{"point_size", {num(0)}}, {"line_width", {num(-3)}}},
         {{"point_size", {0.001f}}, {"line_width", {0.001f}}}},
        {"antialias", {{"antialias", {num(1)}}}, {{"point_smooth", {1}}, {"line_smooth", {1}}}},
        {"depth off",
         {{"depth_enable", {num(0)}}, {"depth_write", {num(0)}}},
         {{"depth_test", {0}}, {"depth_write", {0}}}},
        {"blend_mode 6 10 caps the destination at 9",
         {{"blend_enable", {num(1)}}, {"blend_mode", {num(6), num(10)}}},
         {{"blend", {1}}, {"blend_func", {(float)GL_SRC_ALPHA, (float)GL_ONE_MINUS_DST_ALPHA}}}},
        {"a source index above 10 is GL_ZERO",
         {{"blend_enable", {num(1)}}, {"blend_mode", {num(11), num(1)}}},
         {{"blend_func", {(float)GL_ZERO, (float)GL_ONE}}}},
        {"fog with a negative density",
         {{"fog", {num(1)}},
          {"fog_params", {num(0.1), num(0.2), num(0.3), num(1), num(-1), num(2), num(50)}}},
         {{"fog", {1}}, {"fog_density", {0}}, {"fog_color", {0.1f, 0.2f, 0.3f, 1}}, {"fog_range", {2, 50}}}},
        {"colour and smooth shading",
         {{"color", {num(1), num(0), num(0.25), num(1)}}, {"smooth_shading", {num(1)}}},
         {{"color", {1, 0, 0.25f, 1}}, {"shade_model", {(float)GL_SMOOTH}}}},
        {"shininess 200 without automatic material is 128",
         {{"lighting_enable", {num(1)}}, {"auto_material", {num(0)}}, {"shininess", {num(200)}}},
         {{"lighting", {1}}, {"light0", {1}}, {"normalize", {1}}, {"shininess", {128}}}},
        {"automatic material takes the colour",
         {{"lighting_enable", {num(1)}}, {"color", {num(0.2), num(0.4), num(0.6), num(1)}}},
         {{"mat_diffuse", {0.2f, 0.4f, 0.6f, 1}}, {"shininess", {0}}}},
        {"sphere map", {{"tex_map", {num(2)}}}, {{"texgen_s", {1}}, {"texgen_mode", {(float)GL_SPHERE_MAP}}}},
        {"inherit_all sets nothing",
         {{"inherit_all", {num(1)}}, {"cull_face", {num(1)}}, {"blend_enable", {num(1)}}},
         {{"cull", {0}}, {"blend", {0}}}},
        {"inherit_poly keeps the polygon state",
         {{"inherit_poly", {num(1)}}, {"poly_mode", {num(1), num(1)}}},
         {{"poly_mode", {fill, fill}}}},
    };
    for (const PreambleCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from GL's own defaults.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // Created inside the loop so that no attribute of an earlier case carries over.
        Drawable d;
        for (const auto &[name, values] : c.attrs) d.set(name, values);
        EXPECT_EQ(ob3d_draw_preamble(d.r()), 0);
        // Must be read before glPopAttrib, which discards what the preamble set.
        const GlState seen = gl_state();
        for (const auto &[key, want] : c.expected) {
            // The size is asserted first because the loop below indexes both vectors by the
            // expected length. A key missing from the snapshot makes at() throw instead of reading
            // as zero.
            ASSERT_EQ(seen.at(key).size(), want.size()) << key;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(seen.at(key)[i], want[i], 1e-5f) << key << " " << i;
        }
        // Balances the push above. Without it the state of one case would leak into the next and
        // the attribute stack would fill up.
        glPopAttrib();
    }
    // Checked once after the loop: an error raised by any case, or by an unbalanced push and pop,
    // stays pending until here.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The preamble's GL errors are posted under the step that makes them, whatever the
// checks cost: none for a drawable whose steps make none.
TEST(GuiOb3dPreamble, AGlErrorIsPostedUnderTheStepThatMakesIt)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    Drawable d;
    ConsoleCapture console;
    ob3d_draw_preamble(d.r());
    // The baseline: with default attributes no step posts anything, so each text seen later comes
    // from the error provoked just before.
    EXPECT_TRUE(console.texts().empty());
    // One left by others before the preamble.
    glEnable(0x1234);
    // 0x1234 is no GL capability, so the glEnable above leaves GL_INVALID_ENUM pending. The
    // preamble checks before its first step and posts it as "initial", which keeps an older error
    // from being blamed on a step.
    ob3d_draw_preamble(d.r());
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"ob3d_draw_preamble initial: GL Error: Invalid enumeration"}));
    // The depth clear of a step in the middle, into a framebuffer GL calls incomplete.
    console.clear();
    GLuint empty = 0;
    // A generated framebuffer without attachments is incomplete, so clearing it raises
    // GL_INVALID_FRAMEBUFFER_OPERATION. That gives an error which belongs to one known step.
    _tzl_gl_get_proctable()->GenFramebuffersEXT(1, &empty);
    _tzl_gl_get_proctable()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, empty);
    // Off until now; turning it on makes the preamble clear the depth buffer, the one step
    // expected to fail here.
    d.set("depth_clear", {num(1)});
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    ob3d_draw_preamble(d.r());
    glPopAttrib();
    // Back to the default framebuffer before the temporary one is deleted, so nothing later draws
    // into it.
    _tzl_gl_get_proctable()->BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    _tzl_gl_get_proctable()->DeleteFramebuffersEXT(1, &empty);
    // A single text: the check that reports the error also takes it from GL, so the steps after
    // depth_clear do not report it again.
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "ob3d_draw_preamble depth_clear: GL Error: Invalid Framebuffer Operation"}));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Each case builds a drawable whose class leaves out one attribute group, sets attributes of
// several groups, and checks that the preamble left the state of the left-out group as it was.
TEST(GuiOb3dPreamble, ClassFlagsLeaveTheirGroupsAlone)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    struct Case {
        long flags;
        const char *key;
        // The value the state has before the preamble, and must still have after it.
        float untouched;
    } const cases[] = {
        {TZL_OB3D_NO_POLY, "cull", 0},
        {TZL_OB3D_NO_BLEND, "blend", 0},
        {TZL_OB3D_NO_DEPTH, "depth_test", 0},
        {TZL_OB3D_NO_FOG, "fog", 0},
        {TZL_OB3D_NO_LIGHTING_MATERIAL, "lighting", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        Drawable d(c.flags);
        // Every case asks for the opposite of the GL default in these groups, so a group that was
        // applied by mistake would read 1 instead of 0.
        d.set("cull_face", {num(1)});
        d.set("blend_enable", {num(1)});
        d.set("fog", {num(1)});
        d.set("lighting_enable", {num(1)});
        // Depth testing is on by default in the attributes but off here, so for TZL_OB3D_NO_DEPTH
        // a remaining 0 shows that the group was skipped.
        glDisable(GL_DEPTH_TEST);
        ob3d_draw_preamble(d.r());
        EXPECT_EQ(gl_state().at(c.key)[0], c.untouched);
        glPopAttrib();
    }
}

// Runs the lighting step alone with two drawables. Only attributes whose bit is set in the word
// come from the imposer; the others come from the drawable itself. With the lighting bit alone,
// lighting is on but the shininess is the drawable's 20; with the shininess bit added it is the
// imposer's 90.
TEST(GuiOb3dPreamble, AnOverrideSourceImposesOnlyTheAttributesOfItsWord)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    Drawable own, imposer;
    imposer.set("lighting_enable", {num(1)});
    imposer.set("two_sided", {num(1)});
    // Automatic material is off on both drawables, so the shininess read back is one of the two
    // values set here.
    imposer.set("auto_material", {num(0)});
    imposer.set("shininess", {num(90)});
    own.set("auto_material", {num(0)});
    own.set("shininess", {num(20)});
    struct Case {
        long word;
        float lighting, shininess;
    } const cases[] = {
        {0, 0, 0},
        {TZL_OVERRIDE_LIGHTING_ENABLE, 1, 20},
        {TZL_OVERRIDE_LIGHTING_ENABLE | TZL_OVERRIDE_SHININESS, 1, 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // Called directly, without the rest of the preamble, so that the word is the only thing
        // that differs between cases.
        ob3d_preamble_lighting(own.r(), 0, nullptr, imposer.r(), c.word, nullptr);
        const GlState s = gl_state();
        EXPECT_EQ(s.at("lighting")[0], c.lighting);
        // With the word 0 lighting stays off, as the drawable's own attribute says, and the
        // shininess in that row is not compared.
        if (c.lighting) {
            EXPECT_EQ(s.at("shininess")[0], c.shininess);
        }
        glPopAttrib();
    }
}

// ---- Draw messages ----

TEST(GuiOb3dDraw, MessagesDrawOnlyWhatTheirFlagsAndStateAllow)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    ConsoleCapture console;
    struct Case {
        const char *what;
        long flags;
        const char *message;
        // Value given to the "enable" attribute. With 0 the message still answers 0, so the answer
        // alone does not tell whether anything was drawn.
        long enable;
        long answer;
        // How many times the class's "ob3d_draw" ran, counted by the snapshots it leaves in
        // g_draws.
        size_t draws;
    } const cases[] = {
        {"a class without destination answers draw with 0", TZL_OB3D_NO_DEST, "draw", 1, 0, 0},
        {"draw without a render destination", 0, "draw", 1, TZL_OB3D_ERR_GENERIC, 0},
        {"drawraw sets nothing and draws", 0, "drawraw", 1, 0, 1},
        {"drawimmediate without scene graph", 0, "drawimmediate", 1, TZL_OB3D_ERR_GENERIC, 0},
        {"drawimmediate without begin and end", TZL_OB3D_DRAW_NO_BEGIN_END, "drawimmediate", 1, 0, 1},
        {"enable off draws nothing", 0, "drawraw", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // g_draws is shared by all tests and cases, so it is emptied before each message for the
        // count to mean this case alone.
        g_draws.clear();
        Drawable d(c.flags);
        d.set("enable", {num((double)c.enable)});
        // Culling is off in GL at this point. If a message applied the attributes, the snapshot
        // would show culling on and differ from the one taken before.
        d.set("cull_face", {num(1)});
        const GlState before = gl_state();
        long answer = -1;
        if (!strcmp(c.message, "draw")) answer = tzl_ob3d_draw(d.x);
        if (!strcmp(c.message, "drawraw")) answer = tzl_ob3d_drawraw(d.x);
        if (!strcmp(c.message, "drawimmediate")) answer = tzl_ob3d_drawimmediate(d.x);
        EXPECT_EQ(answer, c.answer);
        // An ASSERT, since the check below reads g_draws[0].
        ASSERT_EQ(g_draws.size(), c.draws);
        // Without begin no state is touched: the drawable sees what was there.
        if (c.draws) {
            EXPECT_EQ(g_draws[0], before);
        }
    }
    // A null drawable is answered with 0 here, whereas ob3d_draw_preamble and ob3d_draw_end answer
    // null with an error.
    EXPECT_EQ(tzl_ob3d_draw(nullptr), 0);
}

// Follows one drawable through the error check: the first draw empties GL's pending errors
// silently, later draws post them under the name of the message, and a change of destination makes
// the next draw a silent one again.
TEST(GuiOb3dDraw, TheFirstDrawDropsStaleGlErrorsAndLaterOnesReportThemWithTheirLabel)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    Drawable d;
    ConsoleCapture console;
    glEnable(0x1234);  // an invalid enumeration
    EXPECT_EQ(tzl_ob3d_drawraw(d.x), 0);
    EXPECT_TRUE(console.texts().empty()) << "stale errors go unreported";
    glEnable(0x1234);
    tzl_ob3d_drawraw(d.x);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"tzl_ob3d_drawraw: GL Error: Invalid enumeration"}));
    // A new destination primes the check again.
    console.clear();
    // Only the change of "drawto" matters; the name need not belong to an existing context, since
    // drawraw draws without one.
    d.set("drawto", {sym("ob3d_draw_primed")});
    glEnable(0x1234);
    tzl_ob3d_drawraw(d.x);
    EXPECT_TRUE(console.texts().empty());
    // The silent draw still takes the error from GL, so nothing is left for the next check to
    // find.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // With matrix output on, a drawable without destination still gives its geometry.
    Drawable out;
    out.set("matrixoutput", {num(1)});
    g_draws.clear();
    // The answer is the same error as without matrix output, yet "ob3d_draw" runs once. A caller
    // cannot read the error as "nothing was drawn".
    EXPECT_EQ(tzl_ob3d_draw(out.x), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ(g_draws.size(), 1u);
}

// Neither step can work before the drawable has a scene graph. Both answer an error and post the
// reason themselves.
TEST(GuiOb3dDraw, BeginAndEndWithoutSceneGraphAnswerAnError)
{
    TestContext gl;
    ASSERT_TRUE(gl.current());
    Drawable d;
    ConsoleCapture console;
    EXPECT_EQ(ob3d_draw_begin(d.r(), 1), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ(ob3d_draw_end(d.r(), 1), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ(ob3d_draw_end(nullptr, 1), TZL_OB3D_ERR_GENERIC);
    // Three failing calls but two texts: the call with a null record has no object to name and
    // posts nothing.
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"ob3d.draw.test.0: ob3d has no scenegraph",
                                                         "ob3d.draw.test.0: ob3d has no scenegraph"}));
    EXPECT_EQ(ob3d_draw_preamble(nullptr), TZL_OB3D_ERR_GENERIC);
}

// Setting and getting the record are checked together: what was set must come back as the same
// pointer, and a null object or a null record is refused with its own error code.
TEST(Ob3dDraw, SettingARecordAnswersZeroOnSuccess)
{
    Drawable d;
    t_ob3d *r = d.r();
    EXPECT_EQ(tzl_ob3d_set(d.x, r), 0);
    EXPECT_EQ(tzl_ob3d_get_ob3d(d.x), r);
    EXPECT_EQ(tzl_ob3d_set(nullptr, r), TZL_OB3D_ERR_INVALID_PTR);
    EXPECT_EQ(tzl_ob3d_set(d.x, nullptr), TZL_OB3D_ERR_INVALID_PTR);
}

TEST(Ob3dDraw, TheGatewayRunsTheDrawingSteps)
{
    // Registers the functions the gateway looks up by name; it has to run before the first step
    // below.
    orvanestatus_gl_function_init();
    using Step = long (*)(symbol *, void *, long);
    // Gives the gateway a fixed three-argument form, so that name, pointer and number are passed
    // with exactly these types.
    auto step = reinterpret_cast<Step>(&orvanestatus_gl_function);
    ConsoleCapture console;
    Drawable d;
    // A name without its function would answer 0.
    EXPECT_EQ(step(S("ob3d_draw_preamble"), nullptr, 0), TZL_OB3D_ERR_GENERIC);
    // No GL context is needed: without a scene graph end and begin fail, which is enough to show
    // that the name reached its function. The order of the two does not matter here.
    EXPECT_EQ(step(S("ob3d_draw_end"), d.r(), 1), TZL_OB3D_ERR_GENERIC);
    EXPECT_EQ(step(S("ob3d_draw_begin"), d.r(), 1), TZL_OB3D_ERR_GENERIC);
    // A new drawable is enabled, so 1 is the real value of the attribute and cannot be confused
    // with the 0 of an unknown name.
    EXPECT_EQ(step(S("ob3d_enable_get"), d.r(), 0), 1);
}

// ---- Animation node by name ----

struct AnimNode {
    // Owned by this struct and freed in its destructor, so an AnimNode must not be copied: both
    // copies would free the same node.
    void *node = tzl_object_new(S("tzl_anim_node"));
    ~AnimNode() { tzl_object_free(node); }
    // Read from the node at each call, never cached, so the checks see what the last attach or
    // detach did.
    symbol *name() const { return tzl_attr_getsym(node, S("name")); }
    // Name of the drawable the node moves, or the empty name while the node is free.
    symbol *target() const { return tzl_attr_getsym(node, S("target")); }
};

// Takes one drawable through the whole life of an attachment in a fixed order: unknown name,
// attach, move, reset, detach, refusal. Each stage builds on the one before; the x position of 2
// checked after the detach comes from 1 set at the start plus the move by 1.
TEST(Ob3dAnim, ANodeNamedByAnimIsAttachedAtTheNextUpdateAndDetachedByTheEmptyName)
{
    Drawable d, other;
    // The rest of the test compares against the own node's name, so it has to exist.
    ASSERT_NE(d.r()->own_node, nullptr);
    symbol *own = d.r()->node_name;
    const std::string who = "ob3d.draw.test.0: ";
    ConsoleCapture console;

    // A name of nothing: the own node stays, and every update says so.
    d.set("anim", {sym("ob3d_no_such_node")});
    // Updated twice on purpose: an unknown name is kept and looked up again at each update, which
    // gives one text per update.
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{who + "tzl.anim.node ob3d_no_such_node not found",
                                                         who + "tzl.anim.node ob3d_no_such_node not found"}));
    EXPECT_EQ(d.r()->node_name, own);

    // A free node: attached, with the drawable's transform.
    console.clear();
    // Set before the attachment, while the own node is still in charge, to show that the free node
    // takes this transform over.
    d.set("position", {num(1), num(2), num(3)});
    AnimNode free_node;
    d.set("anim", {sym(free_node.name()->name)});
    // Setting "anim" only records the wish. The node is looked up and attached here, so checks
    // made before this update would still see the own node.
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    EXPECT_EQ(d.r()->node_name, free_node.name());
    EXPECT_EQ(free_node.target(), d.r()->name);
    EXPECT_EQ(d.r()->world_transform[12], 1.f) << "the world transform comes from the attached node";
    // Entries 12 and 14 of the 4x4 matrix are the x and z of the translation, here 1 and 3 from
    // the position set above.
    EXPECT_EQ(d.r()->world_transform[14], 3.f);
    // Moved through the drawable, the attached node moves.
    tzl_object_method_typed(d.x, S("anim_move"), 3, std::vector<atom>{num(1), num(0), num(0)}.data(),
                            nullptr);
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    // x was 1 and the move adds 1.
    EXPECT_EQ(d.r()->world_transform[12], 2.f);

    // Reset to the own node, then attached again at the next update.
    tzl_ob3d_anim_resettointernal(d.x);
    EXPECT_EQ(d.r()->node_name, own);
    EXPECT_EQ(free_node.target(), S(""));
    // The reset empties the node's target but keeps the name in "anim", which is why this update
    // attaches the same node again.
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    EXPECT_EQ(d.r()->node_name, free_node.name());

    // Detached: the own node takes the attached node's state back.
    d.set("anim", {sym("")});
    // Detaching does not wait for an update: the own node is back as soon as the empty name is
    // set.
    EXPECT_EQ(d.r()->node_name, own);
    EXPECT_EQ(free_node.target(), S(""));
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    EXPECT_EQ(d.r()->world_transform[12], 2.f);
    EXPECT_TRUE(console.texts().empty());

    // A node that animates another drawable refuses; the request is dropped.
    tzl_attr_setsym(free_node.node, S("target"), other.r()->name);
    d.set("anim", {sym(free_node.name()->name)});
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    // The second update adds no text. Unlike an unknown name, a refused one is forgotten after the
    // first try.
    ob3d_update_from_anim_node(d.r(), nullptr, 0);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{who + "tzl.anim.node does not allow multiple ob3d attachments"}));
    EXPECT_EQ(d.r()->node_name, own);
    // The refusal leaves the node with the drawable it already animates.
    EXPECT_EQ(free_node.target(), other.r()->name);
}

// ---- Override word ----

TEST(Ob3dOverride, NamesOfTheSetBitsInTheirOrder)
{
    // The names come in a fixed order that is not the numeric order of the bits: "depth_write" has
    // the bit 0x1000000, above the 0x200000 of "fog_color", yet it is named before the fog
    // attributes. The axes bit has no name, so the 25 bits of 0x1FFFFFF without it give 24 names.
    struct Case {
        long word;
        std::vector<std::string> names;
    } const cases[] = {
        {0, {}},
        {TZL_OVERRIDE_AXES, {}},
        {TZL_OVERRIDE_FOG_RANGE | TZL_OVERRIDE_COLOR | TZL_OVERRIDE_DEPTH_WRITE,
         {"color", "depth_write", "fog_range"}},
        {0x1FFFFFF & ~TZL_OVERRIDE_AXES,
         {"color",        "smooth_shading",  "poly_mode",     "cull_face",  "point_size",   "line_width",
          "depth_enable", "depth_write",     "depth_clear",   "blend_mode", "blend_enable", "antialias",
          "two_sided",    "lighting_enable", "auto_material", "shininess",  "mat_ambient",  "mat_diffuse",
          "mat_specular", "mat_emission",    "fog_params",    "fog_color",  "fog_density",  "fog_range"}},
    };
    Drawable d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // Written straight into the record, bypassing the setters, so any combination of bits can
        // be tried.
        d.r()->override = c.word;
        // Zeroed for each case, since unused slots are recognised by being null.
        symbol *slots[TZL_OVERRIDE_NAME_SLOTS] = {};
        tzl_gl_attr_names_from_override(d.x, slots);
        std::vector<std::string> got;
        for (symbol *s : slots)
            if (s) got.push_back(s->name);
        EXPECT_EQ(got, c.names);
        if (c.names.size() == 24) {
            // With all 24 names present, the slot after the last one must still be null.
            EXPECT_EQ(slots[24], nullptr);
        }
    }
}

// A count above 0 sets the bit of the attribute and 0 clears it; the other bits stay. For example
// 0x1 with "fog_color" and count 1 becomes 0x200001, and count 0 takes it back to 0x1.
TEST(Ob3dOverride, SetOverrideAttrSetsAndClearsOneBit)
{
    struct Case {
        const char *attr;
        // The count only matters as zero or not zero: 4 for "color" and 1 for "fog_color" both
        // just set a bit. "position" and unknown names have no bit, so the word stays as it was.
        long count, before, after;
    } const cases[] = {
        {"color", 4, 0, 0x1},
        {"fog_color", 1, 0x1, 0x200001},
        {"fog_color", 0, 0x200001, 0x1},
        {"depth_write", 1, 0, 0x1000000},
        {"axes", 1, 0, 0x80000},
        {"position", 3, 0x5, 0x5},
        {"no_such_attribute", 0, 0x7, 0x7},
    };
    Drawable d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attr);
        d.r()->override = c.before;
        tzl_ob3d_set_override_attr(d.x, S(c.attr), c.count);
        EXPECT_EQ(d.r()->override, c.after);
    }
}

// With these setters a camera stores the value and the bit in its own record only. Setting an
// attribute without values clears the bit and also zeroes the stored values, unlike the setters of
// a node, tested below, which keep them.
TEST(Ob3dOverride, CameraSettersKeepTheValuesAndTheBitInTheirOwnRecord)
{
    t_tzl_class *c = test_class(0, "ob3d_draw_test_camera");
    // Has to run before the camera is created, so that the object finds these setters on its
    // class.
    tzl_ob3d_attr_propagate_init(c, reinterpret_cast<method>(tzl_gl_propagate_restore_setattr_ob3d),
                                 reinterpret_cast<method>(tzl_gl_propagate_restore_setattr_array_ob3d));
    Drawable camera(0, "", "ob3d_draw_test_camera"), other;
    camera.set("fog_color", {num(0.1), num(0.2), num(0.3), num(0.4)});
    // "fog_color" has no field of its own here: its four values are the first four of fog_params.
    EXPECT_EQ(std::vector<float>(camera.r()->fog_params, camera.r()->fog_params + 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(camera.r()->override, TZL_OVERRIDE_FOG_COLOR);
    EXPECT_EQ(other.r()->fog_params[0], 0.5f) << "no other object changes";
    camera.set("fog_color", {});
    EXPECT_EQ(std::vector<float>(camera.r()->fog_params, camera.r()->fog_params + 4),
              (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(camera.r()->override, 0);
    // The propagated colour is the raw store: the material colour stays.
    camera.set("color", {num(1), num(0), num(0), num(1)});
    EXPECT_EQ(camera.r()->color[0], 1.f);
    // Still the default 0.5, although the red of the colour is now 1.
    EXPECT_EQ(camera.r()->mat_diffuse[0], 0.5f);
    EXPECT_EQ(camera.r()->override, TZL_OVERRIDE_COLOR);
}

// The other pair of setters: with no values the colour loses its bit but stays 1 0 0 1 in the
// record, and the bit and value of point_size are untouched.
TEST(Ob3dOverride, ANodeSetterWithoutValuesClearsOnlyItsBit)
{
    t_tzl_class *c = test_class(0, "ob3d_draw_test_node");
    tzl_ob3d_attr_propagate_init(c, reinterpret_cast<method>(tzl_gl_propagate_setattr_ob3d),
                                 reinterpret_cast<method>(tzl_gl_propagate_setattr_array_ob3d));
    Drawable node(0, "", "ob3d_draw_test_node");
    node.set("color", {num(1), num(0), num(0), num(1)});
    node.set("point_size", {num(3)});
    EXPECT_EQ(node.r()->override, TZL_OVERRIDE_COLOR | TZL_OVERRIDE_POINT_SIZE);
    node.set("color", {});
    EXPECT_EQ(node.r()->override, TZL_OVERRIDE_POINT_SIZE);
    EXPECT_EQ(std::vector<float>(node.r()->color, node.r()->color + 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(node.r()->point_size, 3.f);
}

// ---- Waiting drawables ----

double g_now = 0;
// Given to the waiting list in place of the real time, in milliseconds. It moves only when a test
// changes g_now, so the throttle can be tested without sleeping.
double test_clock()
{
    return g_now;
}

// Fixture for the tests that share the list of waiting drawables. The list, its timing and the
// default context preference outlive a single test, so each test starts and ends with them reset.
struct Waiting : ::testing::Test {
    void SetUp() override
    {
        tzl_ob3d_define_preferences();
        tzl_gl_ob3d_freelist_reset_timing(test_clock);
        g_now = 100000;
    }
    void TearDown() override
    {
        // A name left here would be taken by the waiting drawables of later tests.
        preferences_setsym(S("defaultglcontext"), S(""));
        tzl_gl_ob3d_freelist_reset_timing(nullptr);
    }
    // Each check starts well apart from the last one unless a test says otherwise.
    long check_later()
    {
        // 5000 ms is well past the longest interval between checks, and the reset below also
        // restarts the throttle, so this check always runs.
        g_now += 5000;
        tzl_gl_ob3d_freelist_reset_timing(test_clock);
        return tzl_gl_ob3d_freelist_check();
    }
};

// Covers the whole round trip: created without destination and listed, given the default context
// at a check and unlisted, then released and listed again. A drawable with an explicit destination
// is never touched.
TEST_F(Waiting, EveryWaitingDrawableTakesTheDefaultContextAtTheNextCheck)
{
    Drawable a, b, given(0, "mine");
    EXPECT_TRUE(tzl_gl_ob3d_freelist_contains(a.x));
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(given.x));
    check_later();
    EXPECT_EQ(a.drawto(), "") << "no default context yet";
    preferences_setsym(S("defaultglcontext"), S("everyone"));
    EXPECT_EQ(check_later(), 0) << "the default context is not a find";
    for (Drawable *d : {&a, &b}) {
        EXPECT_EQ(d->drawto(), "everyone");
        // Marks the destination as assigned, not chosen by the user; this is what lets it be
        // released again below.
        EXPECT_EQ(d->r()->implicit_context, 1);
        EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(d->x));
    }
    EXPECT_EQ(given.drawto(), "mine");
    // Given back, it waits again.
    tzl_ob3d_release_implicit(a.x);
    EXPECT_EQ(a.drawto(), "");
    EXPECT_TRUE(tzl_gl_ob3d_freelist_contains(a.x));
}

// The run at 1000 is followed by one at 1020, 20 ms later and past the 15 ms limit, while 1005 is
// too early. From then on a full second is needed: 1040 and 1900 are skipped, 2020 runs exactly
// 1000 ms after 1020, and 2500 is skipped again.
TEST_F(Waiting, ChecksAreThrottledToFifteenMillisecondsThenToOneASecond)
{
    preferences_setsym(S("defaultglcontext"), S("ctx"));
    struct Step {
        // Milliseconds after the fixture's starting time of 100000.
        double at;
        bool runs;
    } const steps[] = {
        {1000, true}, {1005, false}, {1020, true}, {1040, false}, {1900, false}, {2020, true}, {2500, false},
    };
    g_now = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.at);
        g_now = 100000 + s.at;
        Drawable d;  // one drawable waits at each step
        tzl_gl_ob3d_freelist_check();
        // The destination tells whether the check ran: a skipped check leaves the drawable without
        // one.
        EXPECT_EQ(d.drawto(), s.runs ? "ctx" : "");
    }
}

// Drawables whose "render_ptr" (sent when their destination changes) notes which of the
// watched drawables are in the waiting list at that moment.
std::vector<void *> g_watched;
// One entry per watched drawable for each "render_ptr" received, in the order they come.
std::vector<long> g_listed;

long watch_render_ptr(TestDrawable *x, void *render)
{
    for (void *w : g_watched) g_listed.push_back(tzl_gl_ob3d_freelist_contains(w));
    // Still does the ordinary work of the message, so the drawables behave normally while being
    // watched.
    ob3d_render_ptr_set(x->ob3d, render);
    return 0;
}

// The list is walked while the drawables in it change destination. Taking an entry out at that
// moment would change the list under the walk, so removal waits until the walk is over.
TEST_F(Waiting, DrawablesTakenOutDuringACheckStayListedUntilTheWalkEnds)
{
    t_tzl_class *c = test_class(0, "ob3d_draw_test_watch");
    // Added before the two drawables are created, so they answer "render_ptr" with the watching
    // version.
    tzl_class_addmethod(c, reinterpret_cast<method>(watch_render_ptr), "render_ptr", (long)TZL_METHOD_PRIVATE,
                        0L);
    Drawable a(0, "", "ob3d_draw_test_watch"), b(0, "", "ob3d_draw_test_watch");
    // Filled only after both drawables exist, so messages sent during their creation note nothing.
    g_watched = {a.x, b.x};
    g_listed.clear();
    preferences_setsym(S("defaultglcontext"), S("later"));
    // Two drawables each receive one "render_ptr", and each time both are looked up, which makes
    // the four entries expected below.
    check_later();
    // When a took its context and when b took its own, both were still listed.
    EXPECT_EQ(g_listed, (std::vector<long>{1, 1, 1, 1}));
    EXPECT_EQ(a.drawto(), "later");
    EXPECT_EQ(b.drawto(), "later");
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(a.x));
    EXPECT_FALSE(tzl_gl_ob3d_freelist_contains(b.x));
    // The drawables are destroyed at the end of the test; no later message may look up their
    // pointers.
    g_watched.clear();
}

// ---- Searching the patchers ----

}  // namespace

namespace {

struct SearchCase {
    const char *what;
    // Fills the outer patcher before the drawable is created.
    std::function<void(Patch &)> build;
    // Puts the drawable one level down, while the boxes stay in the outer patcher.
    bool in_subpatcher;
    // Empty when the search should find nothing; the drawable then has to stay in the waiting
    // list.
    std::string expected;
};

// Searches for one drawable at a time. A world is found by its box alone, but a window counts only
// if a render object in the patcher names it as its destination and does not hide it.
TEST_F(Waiting, EachDrawableSearchesItsPatcherAndThoseAbove)
{
    // Registers the box classes that the patches below are made of, so it comes before the first
    // box.
    make_box_classes();
    const std::vector<SearchCase> cases = {
        {"a world", [](Patch &p) { p.box("tzl.world w1"); }, false, "w1"},
        {"a world above", [](Patch &p) { p.box("tzl.world w1"); }, true, "w1"},
        {"a window a render object draws into",
         [](Patch &p) {
             p.wrapping("tzl.window win", "tzl_window");
             p.wrapping("tzl.gl.render", "tzl_gl_render", S("win"));
         },
         false, "win"},
        {"a window the render object hides",
         [](Patch &p) {
             p.wrapping("tzl.window win", "tzl_window");
             // Differs from the case before only in the last argument, which makes the render
             // object hide its window.
             p.wrapping("tzl.gl.render", "tzl_gl_render", S("win"), 1);
         },
         false, ""},
        {"a window no render object draws into",
         [](Patch &p) {
             p.wrapping("tzl.window win", "tzl_window");
             p.wrapping("tzl.gl.render", "tzl_gl_render", S("elsewhere"));
         },
         false, ""},
        {"nothing", [](Patch &) {}, false, ""},
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.what);
        Patch patch;
        c.build(patch);
        object *home = c.in_subpatcher ? patch.subpatcher("inner") : patch.p;
        ASSERT_NE(home, nullptr);
        DrawableIn d(home);
        long found = 0;
        // The answer and the found argument report the same thing, and both are checked.
        EXPECT_EQ(tzl_gl_ob3d_find_context_name(d.x, &found), c.expected.empty() ? 0 : 1);
        EXPECT_EQ(found, c.expected.empty() ? 0 : 1);
        EXPECT_EQ(d.drawto(), c.expected);
        EXPECT_EQ(tzl_gl_ob3d_freelist_contains(d.x), c.expected.empty() ? 1 : 0);
        if (!c.expected.empty()) {
            EXPECT_EQ(d.r()->implicit_context, 1);
        }
    }
}

// A node named n1 in the outer patcher is a destination for a node in the subpatcher, but not for
// another node beside it in the same patcher.
TEST_F(Waiting, ANodeTakesANodeAboveButNotItsSibling)
{
    make_box_classes();
    Patch patch;
    TestBox *box = patch.box("tzl.gl.node n1");
    DrawableIn sibling_node(patch.p, 0, "tzl_gl_node");
    // Connects the box to the real node object, so that the search can get from the box to the
    // node.
    box->inner = sibling_node.x;
    tzl_attr_setsym(sibling_node.x, S("name"), S("n1"));
    object *inner = patch.subpatcher("inner");
    DrawableIn sibling(patch.p, 0, "tzl_gl_node"), below(inner, 0, "tzl_gl_node");
    long found = 0;
    EXPECT_EQ(tzl_gl_ob3d_find_context_name(sibling.x, &found), 0);
    TestBox *shape = patch.box("tzl.gl.shape s", inner);
    Drawable implicit;
    shape->inner = implicit.x;
    // Besides taking n1 as its destination, the node below hands its own name to the waiting
    // drawable in its patcher. This single call therefore sets two destinations, and the shape
    // must be in place before it.
    EXPECT_EQ(tzl_gl_ob3d_find_context_name(below.x, &found), 1);
    EXPECT_EQ(below.drawto(), "n1");
    EXPECT_EQ(implicit.drawto(), below.r()->name->name) << "the node's patcher draws into its sub-scene";
    // The drawable is destroyed before the patcher, so its box lets go of it first.
    shape->inner = nullptr;
}

// A render object looks for windows only and needs no other render object to point at them. The
// name is returned as a symbol, which is the empty one if no window is found.
TEST_F(Waiting, ARenderObjectTakesTheFirstWindowOfItsPatchersAsItsImplicitDestination)
{
    make_box_classes();
    struct Case {
        const char *what;
        const char *box;  // in the outer patcher
        bool in_subpatcher;
        std::string expected;
    } const cases[] = {
        {"a window", "tzl.window win", false, "win"},
        {"a window above", "tzl.window win", true, "win"},
        {"a patcher-box window", "tzl.pwindow pw", false, "pw"},
        {"nothing", nullptr, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Patch patch;
        // A "tzl.window" is wrapped in its box as an object of its own class, whereas
        // "tzl.pwindow" is itself the box. The first ten characters are enough to tell them apart.
        if (c.box && !strncmp(c.box, "tzl.window", 10))
            patch.wrapping(c.box, "tzl_window");
        else if (c.box)
            patch.box(c.box);
        object *home = c.in_subpatcher ? patch.subpatcher("inner") : patch.p;
        DrawableIn render(home);
        // Cleared first, so that the 1 checked below can only come from the call. It is set even
        // if no window was found.
        render.r()->implicit_context = 0;
        EXPECT_EQ(tzl_ob3d_init_jpatcher_render(render.x), S(c.expected.c_str()));
        EXPECT_EQ(render.r()->implicit_context, 1);
    }
}

// Grabbing walks the patcher and its subpatchers and gives the name to drawables that did not
// choose a destination. A patcher that has a context of its own, here a world, is left alone as a
// whole.
TEST_F(Waiting, ANodeHandsItsSubSceneToTheImplicitDrawablesOfItsPatcher)
{
    make_box_classes();
    Patch patch;
    TestBox *own = patch.box("tzl.gl.shape a");
    object *inner = patch.subpatcher("inner");
    TestBox *nested = patch.box("tzl.gl.shape b", inner);
    TestBox *given = patch.box("tzl.gl.shape c");
    Drawable a, b, c(0, "chosen"), node(0, "", "tzl_gl_node");
    // Connects each box to its drawable; the walk reaches drawables through their boxes.
    own->inner = a.x, nested->inner = b.x, given->inner = c.x;
    tzl_ob3d_patcher_grab(patch.p, node.x, S("sub"));
    EXPECT_EQ(a.drawto(), "sub");
    EXPECT_EQ(b.drawto(), "sub") << "through the subpatcher";
    EXPECT_EQ(a.r()->implicit_context, 1);
    EXPECT_EQ(c.drawto(), "chosen") << "an explicit destination stays";

    // A patcher with a context of its own keeps its drawables.
    Patch other;
    other.box("tzl.world w");
    TestBox *shape = other.box("tzl.gl.shape d");
    Drawable d;
    shape->inner = d.x;
    // The world box is enough to count as a context, which is why the grab after this changes
    // nothing.
    EXPECT_EQ(tzl_ob3d_patcher_has_context(other.p, node.x), 1);
    tzl_ob3d_patcher_grab(other.p, node.x, S("sub"));
    EXPECT_EQ(d.drawto(), "");
    // The boxes outlive the drawables, which are destroyed first, so all four let go of them here.
    for (TestBox *box : {own, nested, given, shape}) box->inner = nullptr;
}

}  // namespace
