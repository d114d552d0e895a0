// Texture formats over support records put in place of the context's own: each float
// family, GL 1.3 without extensions, no float, no depth textures; the attribute
// mappings with their hardware tests; pixel formats, mipmap counts, half conversion.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvane_textures_test_context.h"
#include "tzl_gltexformat.h"

namespace {

// Interned by gensym, so the same text gives the same pointer each time.
symbol *S(const char *text)
{
    return gensym(text);
}

// The first four values are stored as they stand in pixel_float_target, so their numbers matter.
// The others only pick a record: GL13 is bare, NOFLOAT lacks the float fields, NODEPTH lacks those
// and depth textures.
enum Family { ARB = 1, ATI = 2, NV = 3, APPLE = 4, GL13, NOFLOAT, NODEPTH };

// A filled record as the context's fill would leave it for the family.
tzl_gl_support record(Family family)
{
    // Value initialisation zeroes the record, so a feature not set below reads as absent.
    tzl_gl_support s{};
    s.valid = 1;
    s.version_major = 1;
    s.version_minor = 3;
    // Leaves before the features are filled in: only valid and version 1.3 are set, which lets
    // tests see what needs no extension.
    if (family == GL13) return s;
    s.multitexture = s.texture_env_combine = s.texture_env_add = s.texture_env_dot3 = 1;
    s.texture_depth = family == NODEPTH ? 0 : 1;
    s.texture_rect = 1;
    s.texture_compression_s3tc = 1;
    // The range test relies on the enumerators ARB to APPLE being consecutive; GL13 has already
    // returned, and NOFLOAT and NODEPTH fall outside it with their float fields at 0.
    if (family >= ARB && family <= APPLE) {
        s.pixel_float_target = family;
        s.pixel_float32 = 1;
        // The APPLE record offers 32-bit floats only, which is why half requests are refused for
        // it and its float pixel formats stay at 32 bits a channel.
        s.pixel_float16 = family == APPLE ? 0 : 1;
        s.texture_float = 1;
    }
    return s;
}

// A current context whose record answers with the injected support record.
struct GuiGlTexFormat : ::testing::Test {
    RootContext root;
    // The context's own record, kept so that TearDown can put it back.
    tzl_gl_support *own = nullptr;
    // A member and not a local, because the context points at it until TearDown. Tests may also
    // change single fields after use() and the context sees the change at once.
    tzl_gl_support injected{};

    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        own = root.ctx->support;
    }
    // Runs before the members are destroyed, so the context never outlives the record it points
    // at.
    void TearDown() override { root.ctx->support = own; }
    // Overwrites the same record each time, so it can be called for every row of a table and also
    // undoes single fields changed by hand.
    void use(Family family)
    {
        injected = record(family);
        root.ctx->support = &injected;
    }
    // Reads the depth of the framebuffer in use from GL itself, as the injected record has no such
    // number.
    GLint depthBits()
    {
        GLint bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        return bits;
    }
};

// One answer of the format choice: the status and the three GL constants, compared as a whole so
// that a refused request also has its partial outputs checked.
struct Choice {
    long status;
    uint32_t internal, format, datatype;
    bool operator==(const Choice &) const = default;
};

// gtest prints a failed comparison with this operator. Hexadecimal makes the GL constants easy to
// find in the GL headers; the status is printed in hexadecimal too.
std::ostream &operator<<(std::ostream &os, const Choice &c)
{
    return os << std::hex << "{" << c.status << ", 0x" << c.internal << ", 0x" << c.format << ", 0x"
              << c.datatype << "}";
}

// The outputs start at 0, so one the call leaves alone compares as 0 in the tables. The flags
// default to 0, which gives an unknown mode name nothing to fall back on.
Choice choose(const char *mode, const char *type, long flags = 0)
{
    Choice c{0, 0, 0, 0};
    c.status =
        tzl_gl_texture_choose_internal_format(S(mode), S(type), &c.internal, &c.format, &c.datatype, flags);
    return c;
}

// Short names for the two refusals, to keep the table rows on one line.
constexpr long EROR = TZL_ERR_GENERIC;
constexpr long INVP = TZL_ERR_INVALID_PTR;

TEST_F(GuiGlTexFormat, IntegerTypesNeedNoExtension)
{
    // The bare GL 1.3 record: whatever passes here passes without any extension field set.
    use(GL13);
    struct Case {
        const char *mode, *type;
        // Colour mode flags decide when the mode name is unknown: "nothing" with TZL_GL_LUMINANCE
        // gives a luminance texture, while "nothing" with 0 is refused.
        long flags;
        // A refused row can still carry a format. The format follows from the mode, so uyvy with
        // long keeps GL_YCBCR_422_APPLE while the internal format and data type stay 0; an unknown
        // mode leaves all three at 0.
        Choice want;
    } cases[] = {
        {"auto", "auto", 0, {0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8}},
        {"argb", "char", 0, {0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8}},
        {"argb", "long", 0, {0, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT}},
        {"rgb", "char", 0, {0, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE}},
        {"rgb", "long", 0, {0, GL_RGB, GL_RGB, GL_UNSIGNED_INT}},
        {"alpha", "char", 0, {0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}},
        {"alpha", "char", TZL_GL_RGBA, {0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}},  // alpha is tested first
        {"intensity", "long", 0, {0, GL_INTENSITY, GL_INTENSITY, GL_UNSIGNED_INT}},
        {"luminance", "char", 0, {0, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE}},
        {"lumalpha", "long", 0, {0, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_INT}},
        {"nothing", "char", TZL_GL_LUMINANCE, {0, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE}},
        {"uyvy", "char", 0, {0, GL_RGB8, GL_YCBCR_422_APPLE, GL_UNSIGNED_SHORT_8_8_APPLE}},
        {"uyvy", "long", 0, {EROR, 0, GL_YCBCR_422_APPLE, 0}},
        {"depth", "char", 0, {EROR, 0, GL_DEPTH_COMPONENT, 0}},
        {"depth", "long", 0, {EROR, 0, GL_DEPTH_COMPONENT, 0}},  // GL 1.3 has no depth textures
        {"nothing", "char", 0, {EROR, 0, 0, 0}},
        {"argb", "float32", 0, {EROR, 0, GL_RGBA, 0}},
    };
    for (const Case &c : cases) {
        // A new capture for each row, so the count below belongs to this row alone.
        ConsoleCapture console;
        EXPECT_EQ(choose(c.mode, c.type, c.flags), c.want) << c.mode << " " << c.type;
        // Each refusal posts exactly one line and each success posts nothing.
        EXPECT_EQ(console.texts().size(), c.want.status ? 1u : 0u) << c.mode << " " << c.type;
    }
    // The loop only counted lines; here four refusals are repeated to check their wording and
    // order. The half request is reported as "float", the same word the 32-bit type gets.
    ConsoleCapture console;
    choose("nothing", "char");
    choose("depth", "char");
    choose("uyvy", "long");
    choose("lumalpha", "half");
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{
                  "tzl.gl.texture: unknown texture format.",
                  "tzl.gl.texture: 8bit char depth textures not supported by hardware",
                  "tzl.gl.texture: long uyvy textures not supported by hardware!",
                  "tzl.gl.texture: float luminance alpha textures not supported by hardware!",
              }));
}

// The same request gives different constants in each family. ARB and NV upload halves as
// GL_HALF_FLOAT, ATI uploads them as GL_FLOAT; NV has internal formats of its own; APPLE uses the
// plain GL_RGB and GL_RGBA for its 32-bit floats. Float depth and float uyvy are refused even
// where the family has floats.
TEST_F(GuiGlTexFormat, FloatTypesByFamily)
{
    struct Case {
        Family family;
        const char *mode, *type;
        Choice want;
    } cases[] = {
        {ARB, "rgb", "float32", {0, GL_RGB32F_ARB, GL_RGB, GL_FLOAT}},
        {ARB, "argb", "float", {0, GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT}},
        {ARB, "argb", "half", {0, GL_RGBA16F_ARB, GL_RGBA, GL_HALF_FLOAT}},
        {ARB, "luminance", "float16", {0, GL_LUMINANCE16F_ARB, GL_LUMINANCE, GL_HALF_FLOAT}},
        {ARB, "alpha", "float32", {0, GL_ALPHA32F_ARB, GL_ALPHA, GL_FLOAT}},
        {ATI, "argb", "half", {0, GL_RGBA16F_ARB, GL_RGBA, GL_FLOAT}},
        {ATI, "intensity", "half", {0, GL_INTENSITY16F_ARB, GL_INTENSITY, GL_FLOAT}},
        {ATI, "lumalpha", "float32", {0, GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA, GL_FLOAT}},
        {NV, "luminance", "half", {0, GL_FLOAT_R16_NV, GL_LUMINANCE, GL_HALF_FLOAT}},
        {NV, "luminance", "float32", {0, GL_FLOAT_R32_NV, GL_LUMINANCE, GL_FLOAT}},
        {NV, "lumalpha", "half", {0, GL_FLOAT_RG16_NV, GL_LUMINANCE_ALPHA, GL_HALF_FLOAT}},
        {NV, "rgb", "float", {0, GL_FLOAT_RGB32_NV, GL_RGB, GL_FLOAT}},
        {NV, "argb", "half", {0, GL_FLOAT_RGBA16_NV, GL_RGBA, GL_HALF_FLOAT}},
        {APPLE, "rgb", "float32", {0, GL_RGB, GL_RGB, GL_FLOAT}},
        {APPLE, "argb", "float32", {0, GL_RGBA, GL_RGBA, GL_FLOAT}},
        {APPLE, "intensity", "float32", {0, GL_INTENSITY32F_ARB, GL_INTENSITY, GL_FLOAT}},
        {APPLE, "argb", "half", {EROR, 0, GL_RGBA, 0}},
        {NOFLOAT, "argb", "float32", {EROR, 0, GL_RGBA, 0}},
        {NOFLOAT, "rgb", "half", {EROR, 0, GL_RGB, 0}},
        {ARB, "depth", "float32", {EROR, 0, GL_DEPTH_COMPONENT, 0}},
        {ARB, "uyvy", "half", {EROR, 0, GL_YCBCR_422_APPLE, 0}},
    };
    for (const Case &c : cases) {
        // Swaps the record before the call; the choice reads it through the current context.
        use(c.family);
        // Takes the posts of the refused rows, whose wording is checked after the loop.
        ConsoleCapture console;
        EXPECT_EQ(choose(c.mode, c.type), c.want) << c.family << " " << c.mode << " " << c.type;
    }
    use(ARB);
    ConsoleCapture console;
    choose("depth", "half");
    choose("uyvy", "float32");
    // The record changes while the capture goes on, so the third line comes from a context without
    // floats and the first two from one with them.
    use(NOFLOAT);
    choose("argb", "float32");
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{
                                    "tzl.gl.texture: float16 depth textures not supported by hardware!",
                                    "tzl.gl.texture: float32 uyvy textures not supported by hardware!",
                                    "tzl.gl.texture: float rgba textures not supported by hardware!",
                                }));
}

TEST_F(GuiGlTexFormat, DepthTexturesFollowTheDepthBuffer)
{
    use(ARB);
    // The expected format depends on the framebuffer the test happens to run with, so it is asked
    // for and not written down.
    const GLint bits = depthBits();
    // 16 and 24 bits have formats of their own and everything else takes the 32-bit one. The
    // assertion below then rejects a depth that is none of the three, so the last branch stands
    // for 32 only.
    const uint32_t want = bits == 16   ? GL_DEPTH_COMPONENT16
                          : bits == 24 ? GL_DEPTH_COMPONENT24
                                       : GL_DEPTH_COMPONENT32;
    ASSERT_TRUE(bits == 16 || bits == 24 || bits == 32) << bits;
    EXPECT_EQ(choose("depth", "long"), (Choice{0, want, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}));
    // An unknown mode name with the depth flag takes the same way as the name "depth".
    EXPECT_EQ(choose("nothing", "long", TZL_GL_DEPTH),
              (Choice{0, want, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}));
    use(NODEPTH);
    ConsoleCapture console;
    // Only the status is compared here, as the outputs of a refused depth request are covered by
    // the GL 1.3 table.
    EXPECT_EQ(choose("depth", "long").status, EROR);
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"tzl.gl.texture: depth textures not supported by hardware!"});
}

// The report is governed by one global flag. Each choice posts a heading, then format, type and
// internal format; a type of "auto" adds a line that says what was picked.
TEST_F(GuiGlTexFormat, DiagnosticsNameTheChoiceWhenSwitchedOn)
{
    use(ATI);
    ConsoleCapture console;
    choose("argb", "auto");
    // With the flag at its starting value a successful choice is silent.
    EXPECT_TRUE(console.texts().empty());
    tzl_gl_texture_verbose = 1;
    choose("argb", "auto");
    // The internal line names two constants here because the ARB and ATI names share one value.
    choose("argb", "half");
    const uint32_t odd = 0x1234;
    // Called directly, the report posts its three lines without the heading. A constant it has no
    // name for is posted as a decimal number: 0x1234 is 4660.
    tzl_gl_texture_internal_format_report(&odd, &odd, &odd);
    // The flag is global, so it is switched off again for the tests that expect silence.
    tzl_gl_texture_verbose = 0;
    // These are ordinary posts, not errors, hence level 0. The list is 5 lines for "auto", 4 for
    // "half" and 3 for the direct report.
    EXPECT_EQ(console.texts(0), (std::vector<std::string>{
                                    "** tzl_gl_texture_choose_internal_format",
                                    "automatic data type: char",
                                    "format: GL_BGRA",
                                    "type: GL_UNSIGNED_INT_8_8_8_8",
                                    "internal: GL_RGBA8",
                                    "** tzl_gl_texture_choose_internal_format",
                                    "format: GL_RGBA",
                                    "type: GL_FLOAT",
                                    "internal: GL_RGBA16F_ARB, GL_RGBA_FLOAT16_ATI",
                                    "format: 4660",
                                    "type: 4660",
                                    "internal: 4660",
                                }));
}

TEST(GuiGlTexFormatNoContext, NullsAndNoContextAreInvalidPointersWithoutAPost)
{
    // No fixture sets up a context here, so the library is initialised by hand.
    orvane_textures_init();
    // Makes sure no context is current, even if an earlier test left one.
    tzl_gl_set_context(nullptr);
    uint32_t a = 0, b = 0, c = 0;
    ConsoleCapture console;
    // All pointers are valid here, so the missing context alone makes the call fail. The next two
    // calls pass a null type and a null output.
    EXPECT_EQ(tzl_gl_texture_choose_internal_format(S("auto"), S("char"), &a, &b, &c, 0), INVP);
    EXPECT_EQ(tzl_gl_texture_choose_internal_format(S("auto"), nullptr, &a, &b, &c, 0), INVP);
    EXPECT_EQ(tzl_gl_texture_choose_internal_format(S("auto"), S("char"), nullptr, &b, &c, 0), INVP);
    EXPECT_TRUE(console.texts().empty());
    // Without a valid record every mapping passes its hardware test.
    tzl_gl_texture t{};
    uint32_t out = 0;
    // The texture is zeroed and no context is current, so there is no record to test "combine"
    // against.
    EXPECT_EQ(tzl_gl_texture_get_apply_from_symbol(&t, S("combine"), &out), 0);
    EXPECT_EQ(out, static_cast<uint32_t>(GL_COMBINE));
}

// Each mapping turns a symbol into a GL constant, checked against the context's record where the
// feature is optional. A refusal returns an error, posts one line and leaves the output alone.
TEST_F(GuiGlTexFormat, MappingsAndTheirRefusals)
{
    using Mapping = long (*)(tzl_gl_texture *, symbol *, uint32_t *);
    struct Case {
        // The mappings share one signature, so a single loop can drive them all.
        Mapping map;
        Family family;
        const char *symbol;
        long status;
        // The output starts at 0 and a refusal must not write to it, so refused rows expect 0.
        uint32_t value;
        const char *post;  // the error line, or null
    } cases[] = {
        {tzl_gl_texture_get_correction_from_symbol, ARB, "fastest", 0, GL_FASTEST, nullptr},
        {tzl_gl_texture_get_correction_from_symbol, ARB, "slow", EROR, 0,
         "tzl.gl.texture: invalid correction mode 'slow'"},
        {tzl_gl_texture_get_apply_from_symbol, ARB, "decal", 0, GL_DECAL, nullptr},
        {tzl_gl_texture_get_apply_from_symbol, ARB, "combine", 0, GL_COMBINE, nullptr},
        {tzl_gl_texture_get_apply_from_symbol, GL13, "modulate", EROR, 0,
         "tzl.gl.texture: apply mode 'modulate' not supported by hardware"},
        {tzl_gl_texture_get_apply_from_symbol, ARB, "", EROR, 0,
         "tzl.gl.texture: invalid apply mode '<null>'"},
        {tzl_gl_texture_get_wrap_from_symbol, ARB, "clampborder", 0, GL_CLAMP_TO_BORDER, nullptr},
        {tzl_gl_texture_get_wrap_from_symbol, ARB, "mirroredrepeat", 0, GL_MIRRORED_REPEAT, nullptr},
        {tzl_gl_texture_get_wrap_from_symbol, ARB, "wrap", EROR, 0,
         "tzl.gl.texture: invalid wrap mode 'wrap'"},
        {tzl_gl_texture_get_function_from_symbol, ARB, "dot3rgba", 0, GL_DOT3_RGBA, nullptr},
        {tzl_gl_texture_get_function_from_symbol, ARB, "multiply", EROR, 0,
         "tzl.gl.texture: combine function 'multiply' not supported by hardware"},
        {tzl_gl_texture_get_function_from_symbol, GL13, "replace", EROR, 0,
         "tzl.gl.texture: combine function 'replace' not supported by hardware"},
        {tzl_gl_texture_get_source_from_symbol, ARB, "color", 0, GL_PRIMARY_COLOR, nullptr},
        {tzl_gl_texture_get_source_from_symbol, ARB, "x", EROR, 0,
         "tzl.gl.texture: invalid combine source 'x'"},
        {tzl_gl_texture_get_operand_from_symbol, ARB, "oneminusalpha", 0, GL_ONE_MINUS_SRC_ALPHA, nullptr},
        {tzl_gl_texture_get_operand_from_symbol, ARB, "x", EROR, 0, "tzl.gl.texture: invalid combine op 'x'"},
        {tzl_gl_texture_get_filter_from_symbol, ARB, "none", 0, GL_NEAREST, nullptr},
        {tzl_gl_texture_get_filter_from_symbol, ARB, "trilinear", EROR, 0,
         "tzl.gl.texture: invalid filter mode 'trilinear'"},
        {tzl_gl_texture_get_mipmap_from_symbol, ARB, "bilinear", 0, GL_LINEAR_MIPMAP_NEAREST, nullptr},
        {tzl_gl_texture_get_mipmap_from_symbol, ARB, "trilinear", 0, GL_LINEAR_MIPMAP_LINEAR, nullptr},
        {tzl_gl_texture_get_mipmap_from_symbol, ARB, "x", EROR, 0, "tzl.gl.texture: invalid mipmap mode 'x'"},
        {tzl_gl_texture_get_compare_mode_from_symbol, ARB, "compare_r_to_texture", 0, GL_COMPARE_R_TO_TEXTURE,
         nullptr},
        {tzl_gl_texture_get_compare_mode_from_symbol, ARB, "x", EROR, 0,
         "tzl.gl.texture: invalid compare mode 'x'"},
        {tzl_gl_texture_get_compare_func_from_symbol, ARB, "notequal", 0, GL_NOTEQUAL, nullptr},
        {tzl_gl_texture_get_compare_func_from_symbol, ARB, "x", EROR, 0,
         "tzl.gl.texture: invalid compare func 'x'"},
        {tzl_gl_texture_get_texture_mode_from_symbol, ARB, "intensity", 0, GL_INTENSITY, nullptr},
        {tzl_gl_texture_get_texture_mode_from_symbol, ARB, "x", EROR, 0,
         "tzl.gl.texture: invalid texture mode 'x'"},
    };
    // Each row gets its own record, texture, output and capture, so no row can lean on the one
    // before.
    for (const Case &c : cases) {
        use(c.family);
        tzl_gl_texture t{};
        uint32_t out = 0;
        ConsoleCapture console;
        EXPECT_EQ(c.map(&t, S(c.symbol), &out), c.status) << c.symbol;
        EXPECT_EQ(out, c.value) << c.symbol;
        // A null post asks for an empty list, so a stray error line on a successful row fails as
        // well.
        EXPECT_EQ(console.texts(1), c.post ? std::vector<std::string>{c.post} : std::vector<std::string>{})
            << c.symbol;
    }
    // Without the add and dot3 extensions only the plain combine functions pass.
    use(ARB);
    // The context points at this record, so the change takes effect at once; the next use() would
    // undo it.
    injected.texture_env_add = injected.texture_env_dot3 = 0;
    tzl_gl_texture t{};
    uint32_t out = 0;
    // Holds back the refusal lines, whose wording is covered by the table.
    ConsoleCapture quiet;
    // "interpolate" needs neither of the two fields just cleared, "subtract" and "dot3rgb" do not
    // pass without them.
    EXPECT_EQ(tzl_gl_texture_get_function_from_symbol(&t, S("interpolate"), &out), 0);
    EXPECT_EQ(tzl_gl_texture_get_function_from_symbol(&t, S("subtract"), &out), EROR);
    EXPECT_EQ(tzl_gl_texture_get_function_from_symbol(&t, S("dot3rgb"), &out), EROR);
    injected.texture_env_combine = 0;
    EXPECT_EQ(tzl_gl_texture_get_apply_from_symbol(&t, S("combine"), &out), EROR);
    // "blend" still passes with combine, add and dot3 all cleared, though the bare GL 1.3 record
    // in the table refuses even "modulate".
    EXPECT_EQ(tzl_gl_texture_get_apply_from_symbol(&t, S("blend"), &out), 0);
}

TEST_F(GuiGlTexFormat, RectangleTexturesClampInsteadOfRepeating)
{
    use(ARB);
    tzl_gl_texture t{};
    // Set directly, as the mapping reads the field from the texture it is given.
    t.rectangle = 1;
    uint32_t out = 0;
    ConsoleCapture console;
    // GL does not allow repeating on rectangle textures. The request still succeeds, with a
    // clamping constant in place of the one asked for.
    EXPECT_EQ(tzl_gl_texture_get_wrap_from_symbol(&t, S("repeat"), &out), 0);
    EXPECT_EQ(out, static_cast<uint32_t>(GL_CLAMP));
    EXPECT_EQ(tzl_gl_texture_get_wrap_from_symbol(&t, S("clampedge"), &out), 0);
    EXPECT_EQ(out, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    // The substitution is an ordinary post and not an error. A single line also shows that
    // "clampedge", which is allowed, passes without comment.
    EXPECT_EQ(console.texts(0),
              std::vector<std::string>{
                  "tzl.gl.texture @rectangle 1: doesn't support repeat wrap mode, reverting to 'clamp'"});
    EXPECT_TRUE(console.texts(1).empty());
}

TEST_F(GuiGlTexFormat, CompressionNeedsColourAndS3tc)
{
    struct Case {
        Family family;
        // The colour mode decides both whether compression is allowed and which constant "dxt1"
        // gives, as DXT1 has an RGB and an RGBA form. DXT3 and DXT5 only have RGBA forms, so
        // "dxt5" on an RGB texture gives the RGBA constant. "none" is accepted in any colour mode
        // and gives 0.
        long flags;
        const char *codec;
        long status;
        uint32_t value;
        const char *post;
    } cases[] = {
        {ARB, TZL_GL_RGB, "dxt1", 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, nullptr},
        {ARB, TZL_GL_RGBA, "dxt1", 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, nullptr},
        {ARB, TZL_GL_RGB, "dxt5", 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, nullptr},
        {ARB, TZL_GL_RGBA, "dxt3", 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, nullptr},
        {ARB, TZL_GL_LUMINANCE, "none", 0, 0, nullptr},
        {ARB, TZL_GL_LUMINANCE, "dxt1", EROR, 0,
         "tzl.gl.texture: compression only available for RGB and RGBA colormodes!"},
        {ARB, TZL_GL_RGBA, "zip", EROR, 0, "tzl.gl.texture: invalid compression codec 'zip'"},
        {GL13, TZL_GL_RGBA, "dxt5", EROR, 0, "tzl.gl.texture: compression 'dxt5' not supported by hardware"},
    };
    for (const Case &c : cases) {
        use(c.family);
        tzl_gl_texture t{};
        // The mapping looks at the flags and not at the colormode symbol, so setting the flags is
        // enough.
        t.colormode_flags = c.flags;
        uint32_t out = 0;
        ConsoleCapture console;
        EXPECT_EQ(tzl_gl_texture_get_compress_from_symbol(&t, S(c.codec), &out), c.status) << c.codec;
        EXPECT_EQ(out, c.value) << c.codec;
        EXPECT_EQ(console.texts(1), c.post ? std::vector<std::string>{c.post} : std::vector<std::string>{});
    }
}

// The pixel format gets a colour mode, a total number of colour bits and the family's float kind.
// Total bits are channels times bits a channel: rgb with long gives 3 x 32 = 96.
TEST_F(GuiGlTexFormat, PixelFormatsForOffscreenSurfaces)
{
    struct Case {
        Family family;
        const char *mode, *type;
        // Floats are asked for according to this GL data type and not the type symbol: the APPLE
        // row with 0 here still counts 4 x 32 = 128 bits but keeps float_color at 0.
        uint32_t gldatatype;
        long rectangle;
        // Where a family offers 16-bit floats they are preferred even for float32, so NV argb
        // gives 4 x 16 = 64 bits; APPLE has none and gives 4 x 32 = 128.
        long status, pixeltype, colorBits, floatColor, floatKind;
    } cases[] = {
        {ARB, "argb", "char", GL_UNSIGNED_BYTE, 1, 0, 4, 32, 0, 8},
        {ARB, "rgb", "long", GL_UNSIGNED_INT, 0, 0, 3, 96, 0, 8},
        {ARB, "lumalpha", "float32", GL_FLOAT, 0, 0, 2, 32, 1, TZL_GL_PF_PIXEL_FLOAT_ARB},  // halves first
        {NV, "argb", "float32", GL_FLOAT, 0, 0, 4, 64, 1, TZL_GL_PF_PIXEL_FLOAT_NV},
        {ATI, "luminance", "half", GL_FLOAT, 0, 0, 1, 16, 1, TZL_GL_PF_PIXEL_FLOAT_ATI},
        {APPLE, "argb", "float32", GL_FLOAT, 0, 0, 4, 128, 1, TZL_GL_PF_PIXEL_FLOAT_APPLE},
        {APPLE, "argb", "float32", 0, 0, 0, 4, 128, 0, 8},
        {NOFLOAT, "argb", "float32", GL_FLOAT, 0, EROR, 4, 32, 0, 8},
        {ARB, "depth", "float32", GL_FLOAT, 0, EROR, 5, 32, 1, 1},
        {ARB, "odd", "char", GL_UNSIGNED_BYTE, 0, EROR, 4, 32, 0, 8},
    };
    for (const Case &c : cases) {
        use(c.family);
        tzl_gl_texture t{};
        t.colormode = S(c.mode);
        t.type = S(c.type);
        // Normally the result of the format choice; set by hand because this test never binds the
        // texture.
        t.gldatatype = c.gldatatype;
        t.rectangle = c.rectangle;
        tzl_gl_pixelformat *pf = tzl_gl_pixelformat_new();
        ConsoleCapture quiet;
        EXPECT_EQ(tzl_gl_texture_choose_pixelformat(&t, pf), c.status) << c.mode << " " << c.type;
        // The colour mode and bits count only when the call succeeds, so the values in refused
        // rows are not compared. The float fields below are compared in every row.
        if (!c.status) {
            EXPECT_EQ(pf->color_mode, c.pixeltype) << c.mode << " " << c.type;
            EXPECT_EQ(pf->color_bits, c.colorBits) << c.mode << " " << c.type;
            // Only the total is requested; the separate channel sizes stay at 0.
            EXPECT_EQ(pf->red_bits + pf->green_bits + pf->blue_bits + pf->alpha_bits, 0);
        }
        EXPECT_EQ(pf->float_color, c.floatColor) << c.mode << " " << c.type;
        EXPECT_EQ(pf->float_kind, c.floatKind) << c.mode << " " << c.type;
        tzl_gl_pixelformat_free(pf);
    }
    // Depth is tested outside the table because its expected bits come from the current
    // framebuffer and are not a constant.
    use(ARB);
    tzl_gl_texture t{};
    t.colormode = S("depth");
    t.type = S("long");
    t.gldatatype = GL_UNSIGNED_INT;
    tzl_gl_pixelformat *pf = tzl_gl_pixelformat_new();
    EXPECT_EQ(tzl_gl_texture_choose_pixelformat(&t, pf), 0);
    EXPECT_EQ(pf->color_mode, TZL_GL_PF_PIXELTYPE_DEPTH);
    EXPECT_EQ(pf->depth_bits, depthBits());
    tzl_gl_pixelformat_free(pf);
}

// The largest dimension decides. 9 halves to 4, 2, 1, which is three steps, so 5x3x9 gives 3; 256
// takes eight. The answer is at least 1, also for sizes of 1, 0 or below, so no caller gets a
// count of zero.
TEST(GlTexFormatMipmaps, CountHalvesUntilEveryDimensionIsOne)
{
    struct Case {
        long w, h, d, count;
    } cases[] = {{256, 256, 1, 8}, {1, 1, 1, 1},  {256, 64, 1, 8},
                 {512, 512, 0, 9}, {0, -3, 0, 1}, {5, 3, 9, 3}};
    for (const Case &c : cases) {
        tzl_gl_texture t{};
        t.width = c.w;
        t.height = c.h;
        t.depth = c.d;
        EXPECT_EQ(tzl_gl_texture_calc_max_mipmap_count(&t), c.count) << c.w << "x" << c.h << "x" << c.d;
    }
}

// Fills a float matrix, lets the parallel calculator convert it into the texture's half buffer,
// then compares each value with the single conversion function.
TEST(GlTexFormatHalf, ParallelConversionFillsTheWholeFirstSliceInMatrixOrder)
{
    orvane_textures_init();
    // An odd number of rows cannot be shared out evenly among an even number of workers, so uneven
    // splits are covered too.
    const long width = 300, height = 257, planes = 3;
    void *m = newCharMatrix(width, height, planes, "float32");
    ASSERT_NE(m, nullptr);
    t_tzl_matrix_info info;
    char *data = reinterpret_cast<char *>(matrixData(m, &info));
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            for (long p = 0; p < planes; ++p) {
                // The value tells where it came from: row 2, column 256, plane 1 gives 2 + 0.5 +
                // 0.25 = 2.75. Halves grow coarser with size, but even in row 256 they are 0.25
                // apart, so the planes stay distinct.
                const float v =
                    static_cast<float>(y) + static_cast<float>(x) / 512.0f + static_cast<float>(p) * 0.25f;
                // memcpy avoids reading raw matrix bytes through a float pointer.
                std::memcpy(data + y * info.dimstride[1] + x * info.dimstride[0] + p * 4, &v, 4);
            }
    tzl_gl_texture t{};
    // The buffer belongs to the texture and must be there before the calculation, which writes
    // into it; it is freed at the end of the test.
    ASSERT_EQ(tzl_gl_texture_alloc_half_buffer(&t, width, height, planes), 0);
    // The texture travels as the calculator's user data and the matrix as its single operand, so
    // the function is cast to the generic calculator type.
    tzl_parallel_ndim_simplecalc1(
        reinterpret_cast<tzl_parallel_ndim_fn>(tzl_gl_texture_convert_f32_to_f16_calc), &t, info.dimcount,
        info.dim, info.planecount, &info, data, 0);
    // Mismatches are counted and checked once; an expectation for each of the 231300 values would
    // flood the log on a failure.
    long wrong = 0;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            for (long p = 0; p < planes; ++p) {
                float v;
                std::memcpy(&v, data + y * info.dimstride[1] + x * info.dimstride[0] + p * 4, 4);
                // The half buffer is packed without row padding while the matrix goes by its
                // strides. Row 1, column 2, plane 1 is at (300 + 2) x 3 + 1 = 907.
                if (t.half_buffer[(y * width + x) * planes + p] != tzl_float_to_half(v)) ++wrong;
            }
    EXPECT_EQ(wrong, 0);
    // Half layout is one sign bit, five exponent bits with a bias of 15 and ten fraction bits. 1.0
    // has exponent 15, and 15 shifted left by ten is 0x3C00.
    EXPECT_EQ(tzl_float_to_half(1.0f), 0x3C00);
    // The sign bit 0x8000 plus exponent 16, which is 0x4000.
    EXPECT_EQ(tzl_float_to_half(-2.0f), 0xC000);
    // 65504 is the largest finite half; the next line shows a larger number becoming infinity,
    // 0x7C00, and not wrapping round.
    EXPECT_EQ(tzl_float_to_half(65504.0f), 0x7BFF);
    EXPECT_EQ(tzl_float_to_half(1e6f), 0x7C00);
    // One third has no exact half. The nearest is 0x3555, and both sides are turned back to float
    // for the comparison.
    EXPECT_EQ(tzl_half_to_float(0x3555), tzl_half_to_float(tzl_float_to_half(1.0f / 3.0f)));
    tzl_gl_texture_free_half_buffer(&t);
    // The pointer is cleared as well as freed, so a later check for a buffer does not find a stale
    // one.
    EXPECT_EQ(t.half_buffer, nullptr);
    tzl_object_free(m);
}

}  // namespace
