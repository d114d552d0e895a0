// The slab: a fixture shader run from an input matrix into its output texture, read back
// cell by cell; its inputs by texture name and by matrix with the outputs adapting to
// input 0; the attributes' clamps and refusals; the geometry of each shape; and a
// description that fails to read retried once at the next draw.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bundles/orvane/shader/tests/orvane_shader_test_support.h"
#include "bundles/orvane/shader/tzl_glshader.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "console_capture.h"
#include "orvane_effects_test_shaders.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "tzl_glslab.h"

using effectstest::kSwap;
using shadertest::num;
using shadertest::sym;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

using Argb = std::array<int, 4>;

// Paints the matrix cell by cell from a function of x and y. The four bytes of a cell are alpha,
// red, green and blue, in that order, the same as in Argb.
void fill(NamedMatrix &m, long width, long height, Argb (*colour)(long, long))
{
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
            const Argb c = colour(x, y);
            unsigned char *cell = m.cell(x, y);
            for (int i = 0; i < 4; ++i) cell[i] = (unsigned char)c[(size_t)i];
        }
}

Argb at(NamedMatrix &m, long x, long y)
{
    const unsigned char *c = m.cell(x, y);
    return {c[0], c[1], c[2], c[3]};
}

// Owns one slab for the length of a test. It cannot be copied, because two copies would free the
// same object.
struct Slab {
    t_tzl_gl_slab *x = nullptr;
    Slab()
    {
        atom a = sym("slabctx");
        // The constructor's arguments go as a count and an atom array, here one atom with the
        // context name.
        x = static_cast<t_tzl_gl_slab *>(tzl_object_new(S("tzl_gl_slab"), (void *)1, &a));
        // gtest's ASSERT macros return from the function and cannot be used in a constructor, so a
        // failure is only recorded here and the destructor checks for null.
        EXPECT_NE(x, nullptr);
    }
    ~Slab()
    {
        if (x) tzl_object_free(x);
    }
    long send(const char *msg, std::vector<atom> args)
    {
        return tzl_object_method_typed(x, S(msg), (long)args.size(), args.data(), nullptr);
    }
    // Trims the vector to the count the getter returns, so an attribute with fewer values than
    // asked for fails the comparison by its length. A slot counted but not written would show as
    // -99.
    std::vector<long> longs(const char *attr, long n)
    {
        std::vector<long> v((size_t)n, -99);
        v.resize((size_t)tzl_attr_getlong_array(x, S(attr), n, v.data()));
        return v;
    }
    // The length of the result is the attribute's own count, which lets the tests use it to see
    // lists such as "capture" grow and shrink.
    std::vector<std::string> names(const char *attr)
    {
        symbol *s[TZL_GL_SLAB_MAX] = {};
        const long n = tzl_attr_getsym_array(x, S(attr), TZL_GL_SLAB_MAX, s);
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i) out.push_back(s[i] ? s[i]->name : "<null>");
        return out;
    }
    tzl_gl_shader *shader() { return static_cast<tzl_gl_shader *>(tzl_object_method(x, S("get_shader"))); }
    Slab(const Slab &) = delete;
    Slab &operator=(const Slab &) = delete;
};

// A texture registered under a name, of a size.
struct Texture {
    void *x;
    // Registering under the name is what lets a slab find the texture from a "tzl_gl_texture"
    // message.
    Texture(const char *name, long width, long height) : x(tzl_object_new(S("tzl_gl_texture"), S("slabctx")))
    {
        const long dim[2] = {width, height};
        tzl_attr_setlong_array(x, S("dim"), 2, dim);
        tzl_object_register(x, S(name));
    }
    ~Texture() { tzl_object_free(x); }
    Texture(const Texture &) = delete;
    Texture &operator=(const Texture &) = delete;
};

// The root context is a member of the fixture, so it outlives the Slab and Texture locals of a
// test body and is still there when their destructors run.
struct GuiSlab : ::testing::Test {
    RootContext root;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        ASSERT_EQ(tzl_gl_slab_init(), 0);
    }
    // What the drawing sequence does around the slab's draw: the drawing captured into
    // its output 0 and its input 0 bound to unit 0 (after the capture has begun, which
    // binds the output).
    long draw(Slab &s)
    {
        auto *in = static_cast<tzl_gl_texture *>(s.x->input_textures[0]);
        auto *out = static_cast<tzl_gl_texture *>(tzl_object_method(s.x, S("get_output")));
        EXPECT_EQ(tzl_gl_texture_begin_capture(out, nullptr, 0, nullptr), 0);
        atom unit;
        atom_setlong(&unit, 0);
        EXPECT_EQ(tzl_gl_texture_bind(in, nullptr, 1, &unit), 0);
        // The draw method returns its error code as a pointer, so null means success and becomes
        // 0.
        const long result = tzl_object_method(s.x, S("ob3d_draw")) ? 1 : 0;
        // Undone in the reverse order: the input is released before the capture into the output
        // ends.
        tzl_gl_texture_unbind(in, nullptr, 1, &unit);
        tzl_gl_texture_end_capture(out);
        return result;
    }
};

TEST_F(GuiSlab, AShaderRunsFromTheInputMatrixIntoTheOutput)
{
    Slab s;
    tzl_attr_setlong(s.x, S("rectangle"), 0);
    ASSERT_EQ(tzl_gl_shader_read_buffer(s.shader(), kSwap), 0);
    // The second component scales green: 200 * 0.5 = 100 in the right half, while the other three
    // channels keep their strength.
    ASSERT_EQ(s.send("param", {sym("gain"), num(1), num(0.5), num(1), num(1)}), 0);
    NamedMatrix in("slab_in", 16, 8), out("slab_out", 16, 8);
    // The left half is pure red and the right half has green 200 and blue 60. With red and blue
    // swapped and green halved, {255, 255, 0, 0} must come out as {255, 0, 0, 255}, and {255, 0,
    // 200, 60} as {255, 60, 100, 0}.
    fill(in, 16, 8, [](long x, long) { return x < 8 ? Argb{255, 255, 0, 0} : Argb{255, 0, 200, 60}; });
    ASSERT_EQ(s.send("tzl_matrix", {sym("slab_in")}), 0);
    // The output follows input 0.
    EXPECT_EQ(s.longs("dim", 2), (std::vector<long>{16, 8}));
    // An empty capture shows that building the program and drawing with it printed nothing.
    ConsoleCapture cap;
    EXPECT_EQ(draw(s), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    EXPECT_NE(s.shader()->built_program, 0);
    void *output = tzl_object_method(s.x, S("get_output"));
    atom o = sym("slab_out");
    ASSERT_EQ(tzl_object_method_typed(output, S("tomatrix"), 1, &o, nullptr), 0);
    // Red comes out blue; the green is halved.
    for (long y : {0L, 4L, 7L}) {
        EXPECT_EQ(at(out, 2, y), (Argb{255, 0, 0, 255})) << y;
        const Argb right = at(out, 13, y);
        EXPECT_EQ(right[1], 60) << y;
        // One step of tolerance for the rounding of the scaled value back to a byte.
        EXPECT_NEAR(right[2], 100, 1) << y;
        EXPECT_EQ(right[3], 0) << y;
    }
}

TEST_F(GuiSlab, TextureInputsTakeUnitsInOrderAndInputZeroSizesTheOutputs)
{
    Slab s;
    Texture a("slab_a", 640, 480), b("slab_b", 100, 50), c("slab_c", 8, 8);
    const double half[2] = {0.5, 0.5};
    atom scale[2] = {num(half[0]), num(half[1])};
    // Set before any input arrives, so the first texture already sizes the outputs by it: 640 *
    // 0.5 = 320 and 480 * 0.5 = 240.
    tzl_object_method_typed(s.x, S("dimscale"), 2, scale, nullptr);
    tzl_attr_setlong(s.x, S("outputs"), 2);
    // Three names in one message raise the number of inputs to three; inputs is never set by hand
    // here.
    ASSERT_EQ(s.send("tzl_gl_texture", {sym("slab_a"), sym("slab_b"), sym("slab_c")}), 0);
    EXPECT_EQ(tzl_attr_getlong(s.x, S("inputs")), 3);
    EXPECT_EQ(s.names("texture"), (std::vector<std::string>{"slab_a", "slab_b", "slab_c"}));
    EXPECT_EQ(s.longs("dim", 2), (std::vector<long>{320, 240}));
    for (void *out : {s.x->output_textures[0], s.x->output_textures[1]}) {
        long dim[2] = {0, 0};
        tzl_attr_getlong_array(out, S("dim"), 2, dim);
        // Both sizes are folded into one number, 320240, so that a single comparison covers width
        // and height.
        EXPECT_EQ(dim[0] * 1000 + dim[1], 320 * 1000 + 240);
    }
    // Through activeinput, one name to one input; input 1 sizes nothing.
    tzl_attr_setlong(s.x, S("activeinput"), 2);
    ASSERT_EQ(s.send("tzl_gl_texture", {sym("slab_a")}), 0);
    EXPECT_EQ(s.names("texture"), (std::vector<std::string>{"slab_a", "slab_b", "slab_a"}));
    tzl_attr_setlong(s.x, S("activeinput"), 1);
    // slab_c is 8 by 8. Had input 1 sized the outputs, dim would now be 4 by 4.
    ASSERT_EQ(s.send("tzl_gl_texture", {sym("slab_c")}), 0);
    EXPECT_EQ(s.longs("dim", 2), (std::vector<long>{320, 240}));

    // A name of nothing: the inputs before it keep theirs, the list is not refreshed.
    tzl_attr_setlong(s.x, S("activeinput"), 0);
    ConsoleCapture cap;
    atom names[2] = {sym("slab_c"), sym("slab_nothing")};
    // Called directly, not as a message, to check the error code itself. The first name is
    // accepted before the second one fails.
    EXPECT_EQ(tzl_gl_slab_tzl_gl_texture(s.x, S("tzl_gl_texture"), 2, names), TZL_ERR_GENERIC);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"tzl.gl.slab: couldn't get texture object!"}));
    // The two views differ after the failure: input_names already holds slab_c, while the texture
    // attribute still reports slab_a.
    EXPECT_EQ(s.x->input_names[0], S("slab_c"));
    EXPECT_EQ(s.names("texture")[0], "slab_a");
}

TEST_F(GuiSlab, AUyvyMatrixDoublesTheOutputWidth)
{
    Slab s;
    // A uyvy cell packs two pixels into its four bytes, so 320 cells across make 640 pixels while
    // the height stays 240. The mode has to be set before the matrix arrives.
    tzl_attr_setsym(s.x, S("colormode"), S("uyvy"));
    NamedMatrix in("slab_uyvy", 320, 240);
    ASSERT_EQ(s.send("tzl_matrix", {sym("slab_uyvy")}), 0);
    EXPECT_EQ(s.longs("dim", 2), (std::vector<long>{640, 240}));
    // The input refers to the slab's own texture now.
    EXPECT_EQ(s.names("texture")[0], tzl_object_findregisteredname(s.x->input_textures[0])->name);
    ConsoleCapture cap;
    atom none = sym("slab_no_matrix");
    EXPECT_EQ(tzl_gl_slab_tzl_matrix(s.x, S("tzl_matrix"), 1, &none), TZL_ERR_GENERIC);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"tzl.gl.slab: couldn't get matrix object!"}));
}

TEST_F(GuiSlab, AttributesClampAndRefuse)
{
    Slab s;
    // Every case runs on the same slab, so the order counts: inputs goes to 32 and then back to 1,
    // and the drawto check below needs that 1. For edges, a nonzero value is stored as 1, so {2,
    // 0, -1, 1} reads back as {1, 0, 0, 1}... with the stored list in the table as the reference.
    struct Case {
        const char *attr;
        std::vector<long> given, stored;
    };
    const Case cases[] = {
        {"dim", {0, -5}, {1, 1}}, {"inputs", {40}, {32}},     {"inputs", {0}, {1}},
        {"outputs", {0}, {1}},    {"subdiv", {0, 3}, {1, 3}}, {"edges", {2, 0, -1, 1}, {1, 0, 0, 1}},
        {"adapt", {5}, {1}},
    };
    for (const Case &c : cases) {
        tzl_attr_setlong_array(s.x, S(c.attr), (long)c.given.size(), c.given.data());
        EXPECT_EQ(s.longs(c.attr, (long)c.stored.size()), c.stored) << c.attr;
    }
    // Unknown names keep the old value and say so.
    struct Refused {
        const char *attr, *value, *kept, *message;
    };
    for (const Refused &r :
         {Refused{"shape", "circle", "quad", "tzl.gl.slab: invalid shape specified."},
          Refused{"colormode", "rgba", "argb", "tzl.gl.slab: invalid colormode specified."}}) {
        // A new capture for each case, so that the message of the first refusal is not counted in
        // the second.
        ConsoleCapture cap;
        tzl_attr_setsym(s.x, S(r.attr), S(r.value));
        EXPECT_EQ(tzl_attr_getsym(s.x, S(r.attr)), S(r.kept)) << r.attr;
        EXPECT_EQ(cap.texts(), (std::vector<std::string>{r.message})) << r.attr;
    }
    // Outputs made and freed; the capture list follows.
    tzl_attr_setlong(s.x, S("outputs"), 3);
    ASSERT_EQ(s.names("capture").size(), 3u);
    EXPECT_NE(s.x->output_textures[2], nullptr);
    // Lowering the count frees the surplus outputs and nulls their slots, so no stale pointer is
    // left in output_textures.
    tzl_attr_setlong(s.x, S("outputs"), 1);
    EXPECT_EQ(s.names("capture").size(), 1u);
    EXPECT_EQ(s.x->output_textures[1], nullptr);
    EXPECT_EQ(s.x->output_textures[2], nullptr);
    EXPECT_EQ(tzl_attr_getlong(s.x, S("automatic")), 0);

    // sendinput reaches input n - 1 only, or every input; 0 and 33 reach none.
    auto rectangles = [&] {
        std::vector<long> r;
        for (long i = 0; i < 2; ++i) r.push_back(tzl_attr_getlong(s.x->input_textures[i], S("rectangle")));
        return r;
    };
    tzl_attr_setlong(s.x, S("rectangle"), 0);
    ASSERT_EQ(rectangles(), (std::vector<long>{0, 0}));
    // sendinput counts inputs from 1, and there are 32 of them: 0 would mean index -1 and 33 index
    // 32, both outside the range, so neither may change a texture.
    for (double n : {0.0, 33.0}) {
        s.send("sendinput", {num(n), sym("rectangle"), num(1)});
        EXPECT_EQ(rectangles(), (std::vector<long>{0, 0})) << n;
    }
    s.send("sendinput", {num(2), sym("rectangle"), num(1)});
    EXPECT_EQ(rectangles(), (std::vector<long>{0, 1}));
    // Without a leading number the message goes to every input, so input 0 now changes too.
    s.send("sendinput", {sym("rectangle"), num(1)});
    EXPECT_EQ(rectangles(), (std::vector<long>{1, 1}));

    // A new destination reaches the shader and the textures in use (one input now).
    ASSERT_EQ(tzl_attr_getlong(s.x, S("inputs")), 1);
    tzl_attr_setsym(s.x, S("drawto"), S("slab_elsewhere"));
    for (void *t : {s.x->input_textures[0], s.x->output_textures[0]})
        EXPECT_EQ(tzl_attr_getsym(t, S("drawto")), S("slab_elsewhere"));
    // Input 1 exists but is not in use, so it keeps the context it was created with.
    EXPECT_EQ(tzl_attr_getsym(s.x->input_textures[1], S("drawto")), S("slabctx"));

    // out_name names the outputs.
    tzl_attr_setlong(s.x, S("outputs"), 2);
    symbol *names[2] = {S("slab_out_a"), S("slab_out_b")};
    tzl_attr_setsym_array(s.x, S("out_name"), 2, names);
    EXPECT_EQ(s.names("out_name"), (std::vector<std::string>{"slab_out_a", "slab_out_b"}));
    EXPECT_EQ(tzl_object_findregistered(S("slab_out_b")), s.x->output_textures[1]);
}

TEST_F(GuiSlab, EachShapeBuildsOnlyItsVertices)
{
    Slab s;
    tzl_attr_setsym(s.x, S("shape"), S("grid"));
    const long subdiv[2] = {4, 3};
    tzl_attr_setlong_array(s.x, S("subdiv"), 2, subdiv);
    // 4 by 3 cells make 12 quads, and 12 * 4 = 48 vertices. The counts are read without calling
    // tzl_gl_slab_make_points here, so setting the attributes must have rebuilt them.
    ASSERT_EQ(s.x->quad_count, 12);
    ASSERT_EQ(s.x->vertex_count, 48);
    // The cells' coordinates cover each set's group exactly once: their areas add up to it.
    const float group[4] = {0.25f, 0, 0.75f, 2};
    // Eight values are two groups of four, left, bottom, right and top in coordinate order, one
    // group for each of the first two coordinate sets.
    tzl_attr_setfloat_array(s.x, S("texrect"), 8, (const float[]){0, 0, 1, 1, 0.25f, 0, 0.75f, 2});
    for (long set = 0; set < 2; ++set) {
        const float *g = set ? group : (const float[]){0, 0, 1, 1};
        double area = 0;
        for (long q = 0; q < 12; ++q) {
            // A quad takes eight floats, four corners of two coordinates, so quad q starts at q *
            // 8. Corners 0 and 2 are opposite, which makes c[4] - c[0] and c[5] - c[1] its sides.
            // For set 1 that is 0.125 * 2/3 per cell, and twelve cells give 1, the area of 0.5 by
            // 2.
            const float *c = s.x->coords[set] + q * 8;
            area += (double)(c[4] - c[0]) * (double)(c[5] - c[1]);
            for (int k = 0; k < 8; k += 2) {
                // The area alone would miss cells that lie outside the group, so each corner is
                // also held within its bounds.
                EXPECT_GE(c[k], g[0] - 1e-6f);
                EXPECT_LE(c[k], g[2] + 1e-6f);
            }
        }
        EXPECT_NEAR(area, (g[2] - g[0]) * (g[3] - g[1]), 1e-5) << set;
    }
    struct Case {
        const char *shape;
        std::vector<long> edges;
        long vertices, quads;
    };
    // An enabled edge is a line of two vertices: four edges give 8, two give 4. The slab is reused
    // from the grid, so counts left over from an earlier shape would show, above all for tri,
    // which must end with none.
    for (const Case &c : {Case{"edges", {1, 1, 1, 1}, 8, 0}, Case{"edges", {1, 0, 0, 1}, 4, 0},
                          Case{"tri", {1, 1, 1, 1}, 0, 0}, Case{"quad", {1, 1, 1, 1}, 4, 1}}) {
        tzl_attr_setlong_array(s.x, S("edges"), 4, c.edges.data());
        tzl_attr_setsym(s.x, S("shape"), S(c.shape));
        tzl_gl_slab_make_points(s.x);
        EXPECT_EQ(s.x->vertex_count, c.vertices) << c.shape;
        EXPECT_EQ(s.x->quad_count, c.quads) << c.shape;
    }
    // Drawing the edges draws lines of their vertices only, with no GL error.
    tzl_attr_setsym(s.x, S("shape"), S("edges"));
    tzl_gl_slab_make_points(s.x);
    EXPECT_EQ(s.x->primitive, GL_LINES);
    // glGetError clears one recorded error per call, so older ones are drained first and what
    // remains after the draw belongs to it.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(draw(s), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GuiSlab, ADescriptionThatFailsToCompileIsRetriedOnceAtTheNextDraw)
{
    Slab s;
    // The text breaks off in the middle of a tag, so it cannot be read.
    string *bad = string_new("<tazzleshader><language name=\"glsl\" version=\"1.2\"><program name=");
    string *good = string_new(kSwap);
    ConsoleCapture cap;
    // compile returns its error as a pointer: non-null for the bad text, null for the good one
    // below.
    EXPECT_NE(tzl_object_method(s.x, S("compile"), bad), nullptr);
    EXPECT_NE(s.x->pending_text, nullptr);
    // The capture runs through the whole test and its texts add up, so a larger count means that
    // another attempt was made and reported.
    const size_t first = cap.texts().size();
    draw(s);
    // The retry fails as well, yet the text is dropped. That is why the second draw prints nothing
    // more.
    EXPECT_EQ(s.x->pending_text, nullptr);
    EXPECT_GT(cap.texts().size(), first);
    const size_t second = cap.texts().size();
    draw(s);
    EXPECT_EQ(cap.texts().size(), second);
    // A good text reads at once and leaves nothing pending.
    EXPECT_EQ(tzl_object_method(s.x, S("compile"), good), nullptr);
    EXPECT_EQ(s.x->pending_text, nullptr);
    EXPECT_NE(tzl_gl_shader_getshaderparam(s.shader(), S("gain")), nullptr);
    object_free(bad);
    object_free(good);
}

}  // namespace
