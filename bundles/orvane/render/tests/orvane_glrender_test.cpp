// The render object without a context: its attributes and their defaults, the setters
// that clip or refuse values, the destination name with its render key and implicit
// state, and the destinations that give no context (missing, or of another class).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/orvane/render/tzl_glrender.h"
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"

namespace {

// Holds one render object for the length of a test. The constructor registers the class and makes
// the object from the given atoms, the helpers reach it by message or attribute, and the
// destructor frees it. Tests also read the object's fields through `x` to check what an attribute
// or message stored.
struct Render {
    t_tzl_gl_render *x = nullptr;

    explicit Render(std::vector<atom> args = {})
    {
        // Runs for each Render, so a test with two of them relies on a repeated init still
        // returning 0.
        EXPECT_EQ(tzl_gl_render_init(), 0);
        // The atom count travels in a pointer-sized argument, hence the cast through long; without
        // atoms it is 0.
        x = static_cast<t_tzl_gl_render *>(
            tzl_object_new(gensym("tzl_gl_render"), (void *)(long)args.size(), args.data()));
    }
    explicit Render(const char *drawto) : Render(std::vector<atom>{sym(drawto)}) {}
    ~Render()
    {
        // A failed creation leaves `x` null after EXPECT has let the constructor run on.
        if (x) tzl_object_free(x);
    }
    // A copy would hold the same `x` and free it a second time.
    Render(const Render &) = delete;
    Render &operator=(const Render &) = delete;

    static atom sym(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static atom num(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    // `args` is taken by value so that data() gives atoms the call may write to.
    void send(const char *msg, std::vector<atom> args = {})
    {
        tzl_object_method_typed(x, gensym(msg), (long)args.size(), args.data(), nullptr);
    }
    long getlong(const char *attr) { return tzl_attr_getlong(x, gensym(attr)); }
    std::string getsym(const char *attr) { return tzl_attr_getsym(x, gensym(attr))->name; }
    // Cuts the result to the count the getter reports, so comparing with a vector checks the
    // length as well as the values: erase_color gives four floats, point_atten three. The buffer
    // has room for eight.
    std::vector<float> getfloats(const char *attr)
    {
        float v[8] = {};
        long n = tzl_attr_getfloat_array(x, gensym(attr), 8, v);
        return std::vector<float>(v, v + n);
    }
};

TEST(GlRenderAttributes, DefaultsOfANewObject)
{
    Render r;
    ASSERT_NE(r.x, nullptr);
    struct LongCase {
        const char *name;
        long value;
    };
    // implicit_context is 1 here because no destination name was given; an object made with a name
    // reads 0.
    const LongCase longs[] = {{"geom_rows", 0},   {"sync", 1},         {"verbose", 1},       {"uicache", 1},
                              {"high_res", 0},    {"fsaa", 0},         {"aux_buffers", 0},   {"stereo", 0},
                              {"quality", 0},     {"doublebuffer", 1}, {"accelerated", 1},   {"is_sketch", 0},
                              {"hide_implicit", 0}, {"implicit_context", 1}};
    for (const auto &c : longs) EXPECT_EQ(r.getlong(c.name), c.value) << c.name;
    struct SymCase {
        const char *name;
        const char *value;
    };
    const SymCase syms[] = {{"drawto", ""},       {"primitive", "tri_grid"}, {"copy_texture", ""},
                            {"shared_context", ""}, {"draw_buffer", "default"}, {"erase_mode", "default"}};
    for (const auto &c : syms) EXPECT_EQ(r.getsym(c.name), c.value) << c.name;
    EXPECT_EQ(r.getfloats("erase_color"), (std::vector<float>{0.2f, 0.2f, 0.2f, 1.0f}));
    EXPECT_EQ(r.getfloats("point_atten"), (std::vector<float>{1.0f, 0.0f, 0.1f}));
    EXPECT_FLOAT_EQ((float)tzl_attr_getfloat(r.x, gensym("point_fade")), 60.0f);
    EXPECT_EQ(r.x->draw_buffer_mode, 0);
    EXPECT_EQ(r.x->report_missing, 1);
    // Symbols are compared as pointers: gensym gives the same symbol for the same text.
    EXPECT_EQ(r.x->render_key, gensym(""));
    EXPECT_EQ(r.x->pixelformat.color_bits, 32);
    EXPECT_EQ(r.x->view, nullptr);
    // Stops the test on a null list, since the size is read from it next.
    ASSERT_NE(r.x->texturelist, nullptr);
    EXPECT_EQ(linklist_getsize(r.x->texturelist), 0);
}

// The render object's record is a 3D-object record of its class's flag word, with the
// name the object was made with as its first destination name.
TEST(GlRenderAttributes, ThreeDRecordOfTheRenderObject)
{
    // Nothing is registered as "rec_ctx" here; the object and its 3D record are made without a
    // context.
    Render r("rec_ctx");
    ASSERT_NE(r.x->ob3d, nullptr);
    EXPECT_EQ(tzl_ob3d_get(r.x), r.x->ob3d);
    EXPECT_EQ(r.x->ob3d->owner, r.x);
    EXPECT_EQ(r.x->ob3d->class3d->flags, TZL_GL_RENDER_OB3D_FLAGS);
    EXPECT_EQ(r.x->ob3d->drawto[0], gensym("rec_ctx"));
    // The object does not carry the full set of 3D attributes: depth_clear is absent while camera
    // is present.
    EXPECT_EQ(tzl_object_attr_get(r.x, gensym("depth_clear")), nullptr);
    EXPECT_NE(tzl_object_attr_get(r.x, gensym("camera")), nullptr);
    EXPECT_EQ(r.getsym("blend"), "alphablend");
    tzl_attr_setlong(r.x, gensym("implicit_context"), 1);  // hidden from users, set by code
    // An object made with a name starts at 0, so the 1 comes from the write, seen both in the
    // record and through the getter.
    EXPECT_EQ(r.x->ob3d->implicit_context, 1);
    EXPECT_EQ(r.getlong("implicit_context"), 1);
}

TEST(GlRenderAttributes, PixelFormatValuesAreClippedOrMadeOnOff)
{
    Render r;
    struct Case {
        const char *name;
        long given, stored;
    };
    // aux_buffers is held to 0..32, so 40 becomes 32 and -3 becomes 0. The on/off values go by
    // sign, not by being non-zero: 5 gives 1, but -1 and -4 give 0. Order matters, as the field
    // checks after the loop read what the last aux_buffers and doublebuffer cases left.
    const Case cases[] = {{"aux_buffers", 40, 32}, {"aux_buffers", -3, 0}, {"aux_buffers", 7, 7},
                          {"stereo", 5, 1},        {"stereo", -1, 0},      {"quality", 2, 1},
                          {"doublebuffer", 0, 0},  {"doublebuffer", 9, 1}, {"accelerated", -4, 0},
                          {"accelerated", 1, 1}};
    for (const auto &c : cases) {
        tzl_attr_setlong(r.x, gensym(c.name), c.given);
        EXPECT_EQ(r.getlong(c.name), c.stored) << c.name << " " << c.given;
    }
    EXPECT_EQ(r.x->pixelformat.aux_buffers, 7);
    EXPECT_EQ(r.x->pixelformat.double_buffer, 1);
    // Read-only: the writes are refused.
    EXPECT_NE(tzl_attr_setlong(r.x, gensym("uicache"), 5), 0);
    EXPECT_EQ(r.getlong("uicache"), 1);
}

TEST(GlRenderAttributes, DrawBufferNamesMapToGlBuffersAndOthersAreIgnored)
{
    Render r;
    struct Case {
        const char *name;
        long mode;
    };
    // The modes are OpenGL's buffer constants written as numbers; "default" is stored as 0, the
    // same as in a new object.
    const Case cases[] = {{"back", 0x0405},      {"front", 0x0404},       {"back_left", 0x0402},
                          {"back_right", 0x0403}, {"front_left", 0x0400},  {"front_right", 0x0401},
                          {"left", 0x0406},      {"right", 0x0407},       {"front_and_back", 0x0408},
                          {"default", 0}};
    for (const auto &c : cases) {
        // Starts each case from "back", so a name that was ignored would leave 0x0405 behind and
        // fail. Without it "default" could pass merely by following an object still in its initial
        // state.
        tzl_attr_setsym(r.x, gensym("draw_buffer"), gensym("back"));
        tzl_attr_setsym(r.x, gensym("draw_buffer"), gensym(c.name));
        EXPECT_EQ(r.getsym("draw_buffer"), c.name);
        EXPECT_EQ(r.x->draw_buffer_mode, c.mode) << c.name;
    }
    tzl_attr_setsym(r.x, gensym("draw_buffer"), gensym("front"));
    // An unknown name must leave both the name and the mode alone, not just one of them.
    tzl_attr_setsym(r.x, gensym("draw_buffer"), gensym("sideways"));
    EXPECT_EQ(r.getsym("draw_buffer"), "front");
    EXPECT_EQ(r.x->draw_buffer_mode, 0x0404);
}

TEST(GlRenderAttributes, EraseModeTakesOnlyItsTwoNames)
{
    Render r;
    // The cases share one object and build on each other: "blend" comes after "clearcolor" and
    // must keep it, which shows that a refused name does not fall back to "default".
    const struct {
        const char *given, *stored;
    } cases[] = {{"clearcolor", "clearcolor"}, {"blend", "clearcolor"}, {"default", "default"}, {"", "default"}};
    for (const auto &c : cases) {
        tzl_attr_setsym(r.x, gensym("erase_mode"), gensym(c.given));
        EXPECT_EQ(r.getsym("erase_mode"), c.stored) << c.given;
    }
}

TEST(GlRenderAttributes, StoredValuesAndArrays)
{
    Render r;
    const float colour[4] = {0.1f, 0.5f, 0.9f, 0.25f};
    tzl_attr_setfloat_array(r.x, gensym("erase_color"), 4, colour);
    EXPECT_EQ(r.getfloats("erase_color"), (std::vector<float>{0.1f, 0.5f, 0.9f, 0.25f}));
    // Values above 1 are stored as given, without clipping.
    const float atten[3] = {2, 3, 4};
    tzl_attr_setfloat_array(r.x, gensym("point_atten"), 3, atten);
    EXPECT_EQ(r.getfloats("point_atten"), (std::vector<float>{2, 3, 4}));
    // With no view yet, high_res and shared_context are simply kept in the object.
    tzl_attr_setlong(r.x, gensym("high_res"), 1);
    EXPECT_EQ(r.getlong("high_res"), 1);
    tzl_attr_setsym(r.x, gensym("shared_context"), gensym("other"));
    EXPECT_EQ(r.getsym("shared_context"), "other");
}

TEST(GlRenderDestination, ConstructorNameGivesTheRenderKey)
{
    Render named("stage");
    EXPECT_EQ(named.getsym("drawto"), "stage");
    // The key is a fixed prefix followed by the destination name.
    EXPECT_EQ(named.x->render_key, gensym("tzl_r3nd3r_stage"));
    EXPECT_EQ(named.getlong("implicit_context"), 0);

    // A non-zero second atom leaves the key to "make".
    Render later(std::vector<atom>{Render::sym("stage"), Render::num(1)});
    EXPECT_EQ(later.x->render_key, gensym(""));
    // "make" builds the key from the name the constructor was given, so it ends up the same as
    // that of `named`.
    tzl_object_method(later.x, gensym("make"));
    EXPECT_EQ(later.x->render_key, gensym("tzl_r3nd3r_stage"));
}

TEST(GlRenderDestination, ChangingDrawtoFollowsTheNameAndImplicitState)
{
    Render r("first");
    r.send("drawto", {Render::sym("second")});
    EXPECT_EQ(r.getsym("drawto"), "second");
    EXPECT_EQ(r.x->render_key, gensym("tzl_r3nd3r_second"));
    EXPECT_EQ(r.getlong("implicit_context"), 0);
    // The changing flag must be clear again once the message has returned.
    EXPECT_EQ(r.x->flags & TZL_GL_RENDER_CHANGING, 0);
    // Without an argument the name and the key are emptied and the object counts as implicit
    // again.
    r.send("drawto");
    EXPECT_EQ(r.getsym("drawto"), "");
    EXPECT_EQ(r.x->render_key, gensym(""));
    EXPECT_EQ(r.getlong("implicit_context"), 1);
}

TEST(GlRenderDestination, ContextNameLongerThanTheRenderSymbolTakesIsRefused)
{
    ConsoleCapture console;
    // The prefix has 11 characters, so a name of 243 gives a key of 254, the longest accepted; one
    // more "n" is refused.
    const std::string longest(243, 'n');
    Render fits(longest.c_str());
    EXPECT_EQ(fits.x->render_key, gensym(("tzl_r3nd3r_" + longest).c_str()));
    // Nothing is registered under this name either, yet creation alone prints nothing; a missing
    // destination is reported only when a context is needed.
    EXPECT_TRUE(console.texts().empty());
    Render over((longest + "n").c_str());
    // A refused name costs only the key: the object is still made.
    EXPECT_EQ(over.x->render_key, gensym(""));
    ASSERT_EQ(console.texts(1).size(), 1u);
    // rfind from position 0 checks the start of the message only, leaving its remaining text open.
    EXPECT_EQ(console.texts(1)[0].rfind("tzl.gl.context: context name of 244 characters is longer than 243", 0), 0u);
}

TEST(GlRenderDestination, MissingDestinationIsReportedOnceUntilDrawtoChanges)
{
    // Made before the render object, so messages from its creation are captured too.
    ConsoleCapture console;
    Render r("nowhere");
    // Four attempts follow, two by call and two by message, and together they print one line; the
    // calls go on returning the error after the report has fallen silent.
    EXPECT_EQ(tzl_gl_render_setup(r.x), TZL_ERR_GENERIC);
    EXPECT_EQ(tzl_gl_render_erase(r.x), TZL_ERR_GENERIC);
    r.send("erase");
    r.send("drawswap");
    EXPECT_EQ(console.texts(), std::vector<std::string>{"tzl.gl.render: couldn't get context for destination nowhere!"});
    EXPECT_EQ(r.x->view, nullptr);
    EXPECT_EQ(tzl_object_method(r.x, gensym("getcontextview")), nullptr);

    // Even the same name counts as a change and allows one more report: drawswap prints it, erase
    // stays silent, which makes two lines in all.
    r.send("drawto", {Render::sym("nowhere")});
    r.send("drawswap");
    r.send("erase");
    EXPECT_EQ(console.texts().size(), 2u);
    EXPECT_EQ(console.texts().back(), "tzl.gl.render: couldn't get context for destination nowhere!");
}

TEST(GlRenderDestination, DestinationOfAnotherClassIsReportedEachTime)
{
    ConsoleCapture console;
    // Serves as the wrong kind of destination: a render object registered under the name. Declared
    // before `r`, it is freed after it.
    Render other;
    ASSERT_EQ(tzl_object_method(other.x, gensym("register"), gensym("not_a_view")), other.x);
    Render r("not_a_view");
    // Unlike a missing destination, a wrong class is not silenced after the first report, so setup
    // and erase give one line each.
    EXPECT_EQ(tzl_gl_render_setup(r.x), TZL_ERR_GENERIC);
    r.send("erase");
    const std::string text = "tzl.gl.render: not_a_view is not a valid context, it is a tzl_gl_render";
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{text, text}));
    EXPECT_EQ(r.x->view, nullptr);
}

TEST(GlRenderTextures, MessagesWithoutContextOrArguments)
{
    ConsoleCapture console;
    Render r("absent");
    r.send("texture");  // no arguments: nothing
    EXPECT_TRUE(console.texts().empty());
    r.send("texture", {Render::sym("tex")});
    EXPECT_EQ(console.texts(1), std::vector<std::string>{
                                    "tzl.gl.render: could not create texture. uninitialized renderer or invalid context."});
    // Only the name is stored: no texture "tex" exists, as its creation has just failed.
    r.send("usetexture", {Render::sym("tex")});
    EXPECT_EQ(r.x->current_texture, gensym("tex"));
    // A number in place of a name clears the current texture.
    r.send("usetexture", {Render::num(0)});
    EXPECT_EQ(r.x->current_texture, gensym(""));
    console.clear();
    r.send("deletetexture", {Render::sym("tex")});
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"tzl.gl.render: can't delete texture named tex"});
    // Looking up a name with no texture behind it gives null.
    EXPECT_EQ(tzl_gl_render_lookuptexture(r.x, gensym("absent")), nullptr);
}

}  // namespace
