// The texture object: its defaults, the rules of its setters (stored values and the
// rebuild they ask for), one bind applying every setting at once, matrices in and out
// of each type, the default images, sub-images, and uploads in place.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_attr_properties.h"
#include "orvane_textures_test_context.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"

namespace {

// Interned by gensym; tests compare the pointers.
symbol *S(const char *text)
{
    return gensym(text);
}

// Functions such as ActiveTexture are reached through this table of loaded entry points and not
// called by name.
tzl_gl_proctable *gl()
{
    return _tzl_gl_get_proctable();
}

// An attribute's values as text ("256 256 0"), read by the attribute's own type.
std::string show(void *x, const char *name)
{
    void *attr = tzl_object_attr_get(x, S(name));
    // A text no attribute holds in the tables, so a misspelt name fails visibly.
    if (!attr) return "(none)";
    symbol *type = static_cast<symbol *>(tzl_object_method(attr, S("gettype")));
    std::string out;
    const auto add = [&out](const std::string &v) { out += (out.empty() ? "" : " ") + v; };
    if (type == S("symbol")) {
        // Eight places are enough for each attribute read in this file; the longest, source and
        // operand, have six values.
        symbol *v[8] = {};
        const long n = tzl_attr_getsym_array(x, S(name), 8, v);
        for (long i = 0; i < n; ++i) add(v[i] && v[i]->name ? v[i]->name : "");
    } else if (type == S("float32")) {
        float v[8] = {};
        const long n = tzl_attr_getfloat_array(x, S(name), 8, v);
        for (long i = 0; i < n; ++i) {
            char text[32];
            // %g drops trailing zeros and rounds to six digits, so a float 0.2 reads "0.2" and 1.0
            // reads "1", as the tables write them.
            std::snprintf(text, sizeof text, "%g", static_cast<double>(v[i]));
            add(text);
        }
    } else {
        // Any other type is read as whole numbers.
        long v[8] = {};
        const long n = tzl_attr_getlong_array(x, S(name), 8, v);
        for (long i = 0; i < n; ++i) add(std::to_string(v[i]));
    }
    return out;
}

// A list of atoms from text: whole numbers, decimals and symbols.
std::vector<atom> atoms(const std::vector<std::string> &words)
{
    std::vector<atom> out(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i];
        char *end = nullptr;
        const long l = std::strtol(w.c_str(), &end, 10);
        // A word is a whole number only if strtol used all of it: "320" does, "0.7" stops at the
        // point and goes on to strtod, "repeat" passes neither and becomes a symbol. Whole numbers
        // must be tried first, since strtod would take them too. The check for an empty word is
        // needed because there the end pointer also stands on the terminator.
        if (!w.empty() && *end == '\0') {
            atom_setlong(&out[i], l);
            continue;
        }
        const double d = std::strtod(w.c_str(), &end);
        if (!w.empty() && *end == '\0')
            atom_setfloat(&out[i], d);
        else
            atom_setsym(&out[i], S(w.c_str()));
    }
    return out;
}

// Sets an attribute by sending its name as a message with the values as arguments, and answers the
// status of that call. The words go through atoms(), so "2.9" arrives as a float even at an
// attribute that stores whole numbers.
long set(void *x, const char *name, const std::vector<std::string> &words)
{
    std::vector<atom> a = atoms(words);
    return tzl_object_method_typed(x, S(name), static_cast<long>(a.size()), a.data(), nullptr);
}

// The caller frees the texture. It can be made and set up without a current GL context, as the two
// tests below do.
tzl_gl_texture *newTexture(const char *drawto = "ctx")
{
    return static_cast<tzl_gl_texture *>(tzl_object_new(S("tzl_gl_texture"), S(drawto)));
}

// Everything is read through the attributes, so the getters are tested along with the defaults. No
// context is needed, since a new texture has nothing in GL yet.
TEST(GuiGlTextureObject, FreshTextureReadsItsDefaults)
{
    orvane_textures_init();
    tzl_gl_texture *x = newTexture();
    ASSERT_NE(x, nullptr);
    const std::pair<const char *, const char *> defaults[] = {
        {"dim", "256 256 0"},
        {"adapt", "1"},
        {"type", "auto"},
        {"colormode", "auto"},
        {"apply", "modulate"},
        {"rectangle", "1"},
        {"correction", "nicest"},
        {"filter", "linear"},
        {"mipmap", "none"},
        {"wrap", "clampedge clampedge clampedge"},
        {"function", "replace replace"},
        {"weight", "1 1"},
        {"offset", "0 0 0"},
        {"source", "texture color texture color texture color"},
        {"operand", "color alpha color alpha color alpha"},
        {"bordercolor", "0.5 0.5 0.5 1"},
        {"blendcolor", "0 0 0 1"},
        {"anisotropy", "0"},
        {"priority", "0"},
        {"flip", "1"},
        {"autoscale", "1"},
        {"defaultimage", "checker"},
        {"capture_depthbits", "16"},
        {"capture_buffer", "color"},
        {"compare_mode", "none"},
        {"compare_func", "lequal"},
        {"texture_mode", "luminance"},
        {"erase_color", "0.2 0.2 0.2 1"},
        {"srcdimstart", "0 0 0"},
        {"srcdimend", "319 239 0"},
        {"dstdimend", "319 239 0"},
        {"usesrcdim", "0"},
        {"usedstdim", "0"},
        {"autoclear", "1"},
        {"width", "256"},
        {"height", "256"},
        {"depth", "0"},
        {"gltarget", "3553"},  // GL_TEXTURE_2D
        {"glinternal", "0"},
        {"glid", "0"},
        {"capturing", "0"},
        {"cubemap_face", "34069"},  // GL_TEXTURE_CUBE_MAP_POSITIVE_X
        {"drawto", "ctx"},
        {"automatic", "0"},
        {"layer", "-999999"},
    };
    for (const auto &[name, value] : defaults) EXPECT_EQ(show(x, name), value) << name;
    // -1 means that no GL texture has been made.
    EXPECT_EQ(x->texture_id, -1);
    // An upload is pending from the start, which is why the first bind shows the default image,
    // while nothing is marked for rebuilding or destroying.
    EXPECT_EQ(x->upload_pending, 1);
    EXPECT_EQ(x->storage_dirty + x->destroy_pending, 0);
    EXPECT_EQ(x->cache_matrix, nullptr);
    t_tzl_matrix_info sub;
    matrixData(x->subimage_matrix, &sub);
    // The sub-image matrix is 320 by 240, in agreement with the default ends 319 and 239, which
    // are inclusive.
    EXPECT_EQ(sub.dim[0], 320);
    EXPECT_EQ(sub.dim[1], 240);
    EXPECT_EQ(sub.planecount, 4);
    tzl_object_free(x);
}

// Setters never touch GL. They store a cleaned value and, where the GL texture has to be made
// anew, raise two flags that the next bind acts on. A value equal to the stored one raises
// neither, as with dim 256 256.
TEST(GuiGlTextureObject, SettersStoreAndOnlyRaiseFlags)
{
    orvane_textures_init();
    struct Case {
        const char *attr;
        std::vector<std::string> given;
        long status;
        // The stored text shows the cleaning. dim 0 becomes 1; 2.9 is cut to 2; switches are
        // limited to 0 and 1, so 5 gives 1 and -1 gives 0. A single wrap fills all three axes, two
        // leave the third alone. When a later value is bad, the earlier ones stay: function "add
        // nothing" leaves "add replace". A fifth colour value is ignored.
        const char *stored;
        // True when both destroy_pending and storage_dirty are raised. Settings that can be
        // applied to the existing texture, such as filter or apply, leave them down.
        bool rebuild;
        const char *post;  // the error line, or null
    } cases[] = {
        {"dim", {"0"}, 0, "1 0 0", true, nullptr},
        {"dim", {"320", "240"}, 0, "320 240 0", true, nullptr},
        {"dim", {"320", "240", "1"}, 0, "320 240 1", true, nullptr},
        {"dim", {"256", "256"}, 0, "256 256 0", false, nullptr},
        {"priority", {"0.7"}, 0, "0", false, nullptr},
        {"priority", {"2.9"}, 0, "2", true, nullptr},
        {"anisotropy", {"5.9"}, 0, "5", true, nullptr},
        {"weight", {"4"}, 0, "1 1", false, nullptr},
        {"weight", {"2", "0"}, 0, "2 1", false, nullptr},
        {"wrap", {"repeat"}, 0, "repeat repeat repeat", true, nullptr},
        {"wrap", {"clampedge"}, 0, "clampedge clampedge clampedge", false, nullptr},
        {"wrap", {"clamp", "repeat"}, 0, "clamp repeat clampedge", true, nullptr},
        {"filter", {"nearest"}, 0, "nearest", false, nullptr},
        {"filter",
         {"blurry"},
         TZL_ERR_GENERIC,
         "linear",
         false,
         "tzl.gl.texture: invalid filter mode 'blurry'"},
        {"correction", {"fastest"}, 0, "fastest", false, nullptr},
        {"mipmap", {"trilinear"}, 0, "trilinear", true, nullptr},
        {"function",
         {"add", "nothing"},
         TZL_ERR_GENERIC,
         "add replace",
         false,
         "tzl.gl.texture: combine function 'nothing' not supported by hardware"},
        {"source",
         {"constant", "previous"},
         0,
         "constant previous texture color texture color",
         false,
         nullptr},
        {"operand",
         {"x"},
         TZL_ERR_GENERIC,
         "color alpha color alpha color alpha",
         false,
         "tzl.gl.texture: invalid combine op 'x'"},
        {"rectangle", {"5"}, 0, "1", false, nullptr},
        {"rectangle", {"-1"}, 0, "0", true, nullptr},
        {"flip", {"3"}, 0, "1", false, nullptr},
        {"type", {"float32"}, 0, "float32", true, nullptr},
        {"colormode", {"luminance"}, 0, "luminance", true, nullptr},
        {"compress", {"dxt1"}, 0, "dxt1", true, nullptr},
        {"apply", {"decal"}, 0, "decal", false, nullptr},
        {"bordercolor", {"1"}, 0, "1 0.5 0.5 1", true, nullptr},
        {"blendcolor", {"1", "0.5"}, 0, "1 0.5 0 1", false, nullptr},
        {"erase_color", {"1", "0", "0", "1", "0.5"}, 0, "1 0 0 1", false, nullptr},
        {"mode", {"dynamic"}, 0, "", false, nullptr},
    };
    for (const Case &c : cases) {
        // A new texture for each row, so each starts from the defaults and the flags show the
        // effect of one setter.
        tzl_gl_texture *x = newTexture();
        ASSERT_NE(x, nullptr);
        // Opened after the texture is made, so only the setter's own posts are compared.
        ConsoleCapture console;
        EXPECT_EQ(set(x, c.attr, c.given), c.status) << c.attr;
        EXPECT_EQ(show(x, c.attr), c.stored) << c.attr;
        EXPECT_EQ(x->destroy_pending == 1 && x->storage_dirty == 1, c.rebuild) << c.attr;
        EXPECT_EQ(console.texts(1), c.post ? std::vector<std::string>{c.post} : std::vector<std::string>{})
            << c.attr;
        EXPECT_EQ(x->texture_id, -1) << c.attr;  // nothing made in GL by a setter
        tzl_object_free(x);
    }
    // erase_color without values clears with the render context's colour again.
    tzl_gl_texture *x = newTexture();
    set(x, "erase_color", {"1", "0", "0", "1"});
    // Giving a colour turns off the use of the render context's colour.
    EXPECT_EQ(x->erase_color_from_context, 0);
    // Sent straight as a message with a count of 0, the form that asks for the context's colour
    // again.
    EXPECT_EQ(tzl_object_method_typed(x, S("erase_color"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(x->erase_color_from_context, 1);
    tzl_object_free(x);
}

// Reads the properties an inspector builds its rows from: label, style, list of choices and the
// mark for the basic tab.
TEST(GuiGlTextureObject, AttributesTellTheInspectorTheirLabelsStylesAndChoices)
{
    orvane_textures_init();
    tzl_gl_texture *x = newTexture();
    ASSERT_NE(x, nullptr);
    const auto property = [x](const char *attr, const char *name) {
        return orvanetest::attr_property(x, attr, name);
    };
    struct Case {
        // An empty text means the attribute has no such property; width, which has no label, style
        // or choices, is the example.
        const char *attr, *label, *style, *enumvals, *basic;
    } cases[] = {
        {"dim", "Dim", "", "", ""},
        {"adapt", "Adapt", "onoff", "", "1"},
        {"type", "Type", "enum", "auto char long half float float16 float32", "1"},
        {"mipmap", "Mimap", "enum", "none nearest linear bilinear trilinear", ""},
        {"bordercolor", "Border Color", "rgba", "", ""},
        {"dstdimend", "Destination Dim End", "", "", ""},
        {"width", "", "", "", ""},  // for code only
    };
    for (const Case &c : cases) {
        EXPECT_EQ(property(c.attr, "label"), c.label) << c.attr;
        EXPECT_EQ(property(c.attr, "style"), c.style) << c.attr;
        EXPECT_EQ(property(c.attr, "enumvals"), c.enumvals) << c.attr;
        EXPECT_EQ(property(c.attr, "basic"), c.basic) << c.attr;
    }
    // The retired ones stay, out of sight.
    for (const char *retired : {"mode", "debug"}) {
        // Old patches can still set these attributes; the two properties together mark them as
        // obsolete and hide them.
        EXPECT_EQ(property(retired, "obsolete"), "1") << retired;
        EXPECT_EQ(property(retired, "invisible"), "1") << retired;
    }
    // Of the two retired attributes only debug has a label.
    EXPECT_EQ(property("mode", "label"), "");
    EXPECT_EQ(property("debug", "label"), "Debug");
    tzl_object_free(x);
}

// Gives each test a current GL context and a new texture drawn to "ctx". Members are destroyed
// after TearDown, so the context is still there when the texture is freed.
struct GuiGlTextureBind : ::testing::Test {
    RootContext root;
    tzl_gl_texture *x = nullptr;
    void SetUp() override
    {
        ASSERT_NE(root.ctx, nullptr);
        x = newTexture();
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        if (x) tzl_object_free(x);
        // glGetError hands out one recorded error at a time, so it is called until none is left;
        // otherwise an error from this test could be taken for one of the next.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    // A negative unit sends no argument at all, which is a different request from unit 0.
    long bind(long unit = -1)
    {
        atom a;
        atom_setlong(&a, unit);
        return tzl_gl_texture_bind(x, nullptr, unit < 0 ? 0 : 1, &a);
    }
    // Takes the same unit as the bind it undoes.
    long unbind(long unit = -1)
    {
        atom a;
        atom_setlong(&a, unit);
        return tzl_gl_texture_unbind(x, nullptr, unit < 0 ? 0 : 1, &a);
    }
    // GL answers for the texture bound on the active unit, so this is only meaningful between
    // bind() and unbind(). The target is read anew because a rebuild can change it from 2D to
    // rectangle.
    GLint param(GLenum name)
    {
        GLint v = 0;
        glGetTexParameteriv(static_cast<GLenum>(x->gltarget), name, &v);
        return v;
    }
    // Passes the matrix by name, the way a patch message does; tests with unnamed matrices pass
    // the object itself.
    long send(const char *message, NamedMatrix &m)
    {
        atom a;
        atom_setsym(&a, m.name);
        return tzl_object_method_typed(x, S(message), 1, &a, nullptr);
    }
};

// The settings are changed while a GL texture already exists. That is the costly case: if each
// setter acted on its own, there would be a rebuild for each of them.
TEST_F(GuiGlTextureBind, OneBindAppliesEverySettingAtOnce)
{
    ASSERT_EQ(bind(), 0);  // the default image, made once
    unbind();
    // The counter runs on across tests, so only differences are compared.
    const long images = tzl_gl_texture_counters.image;
    set(x, "rectangle", {"0"});
    set(x, "wrap", {"clampborder", "mirroredrepeat"});
    set(x, "bordercolor", {"1", "0", "0.5", "1"});
    set(x, "filter", {"nearest"});
    set(x, "mipmap", {"bilinear"});
    set(x, "priority", {"1"});
    set(x, "anisotropy", {"5"});
    set(x, "apply", {"replace"});
    set(x, "dim", {"64", "32"});
    EXPECT_EQ(x->texture_id >= 0, true);  // the old GL texture stays until the bind
    ASSERT_EQ(bind(), 0);
    EXPECT_EQ(tzl_gl_texture_counters.image - images, 1);  // one rebuild for all of them
    // The flags are added up so that one check shows that the bind left none of the three
    // standing.
    EXPECT_EQ(x->destroy_pending + x->storage_dirty + x->upload_pending, 0);
    EXPECT_EQ(x->gltarget, GL_TEXTURE_2D);
    EXPECT_EQ(show(x, "width") + " " + show(x, "height"), "64 32");
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // The mipmap setting alone decides the minifying filter here, while the filter setting shows
    // in the magnifying one.
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    GLfloat border[4] = {}, priority = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, &priority);
    EXPECT_EQ((std::vector<float>(border, border + 4)), (std::vector<float>{1, 0, 0.5f, 1}));
    EXPECT_EQ(priority, 1.0f);
    // GL knows this parameter only with the extension, and asking without it would raise an error.
    if (root.ctx->support->texture_anisotropic) {
        GLfloat aniso = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        EXPECT_EQ(aniso, 4.0f);  // 5 asks for the level below
    }
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_REPLACE);
    // The flip turns matrix rows (top first) upright through the texture matrix.
    GLfloat m[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // The matrix is in column order: m[5] scales t and m[13] moves it. With -1 and 1, t becomes 1
    // - t, so the first matrix row lands at the top.
    EXPECT_EQ(m[5], -1.0f);
    EXPECT_EQ(m[13], 1.0f);
    // 1 while bound and 0 after the unbind, which shows that the texture transform is undone.
    EXPECT_EQ(x->transform_depth, 1);
    EXPECT_EQ(unbind(), 0);
    EXPECT_EQ(x->transform_depth, 0);
    // Leaves the target disabled, so later drawing is not textured by accident.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Fixed-function GL and shaders have different unit limits. A unit past the limit in force is not
// an error; the texture is bound on the unit that is active.
TEST_F(GuiGlTextureBind, UnitsBeyondTheLimitBindOnTheActiveUnit)
{
    const long units = root.ctx->support->texture_units;
    // Unit 2 and not 0, so that falling back to the active unit can be told from falling back to
    // the first one.
    gl()->ActiveTexture(GL_TEXTURE2);
    // Three past the limit, so a unit number that is out of range.
    ASSERT_EQ(bind(units + 3), 0);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE2);
    unbind(units + 3);
    // With a shader bound the image units count.
    x->shader_bound = 1;
    const long images = root.ctx->support->texture_image_units;
    // The rest makes sense only where shaders have more units than the fixed pipeline.
    if (images > units) {
        // Units count from 0, so this number is the first beyond the fixed limit and still a valid
        // image unit.
        ASSERT_EQ(bind(units), 0);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(active, GL_TEXTURE2);  // a unit other than 0 was active: put back
        GLint bound = 0;
        // The binding can only be queried on the active unit, so the test goes there to see that
        // the texture really was bound on it.
        gl()->ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + units));
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
        EXPECT_EQ(bound, x->glid);
        unbind(units);
    }
    gl()->ActiveTexture(GL_TEXTURE0);
}

// Forces a creation failure, then checks three things: the active unit is restored, the error is
// posted, and the texture can recover.
TEST_F(GuiGlTextureBind, AFailingBindPutsTheActiveUnitBackAndCreateReportsTheRefusal)
{
    set(x, "adapt", {"0"});
    set(x, "rectangle", {"0"});
    GLint most = 0;
    // Twice the limit is a size GL is bound to refuse. It is asked for and not fixed, since it
    // differs between machines. adapt and rectangle are off, so the size comes from dim on a plain
    // 2D target.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    set(x, "dim", {std::to_string(most * 2), "2"});
    gl()->ActiveTexture(GL_TEXTURE0);
    ConsoleCapture console;
    // The bind moves to unit 3 before it fails, so unit 0 active afterwards means that the failing
    // way out also restores it.
    EXPECT_EQ(bind(3), TZL_ERR_GENERIC);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    const std::vector<std::string> errors = console.texts(1);
    ASSERT_FALSE(errors.empty());
    // Only the last line is compared, as other errors may be posted before it.
    EXPECT_EQ(errors.back(), "tzl.gl.texture: unable to create texture!");
    EXPECT_EQ(tzl_gl_texture_create(x), TZL_ERR_GENERIC);
    EXPECT_EQ(x->storage_dirty, 1);  // the next bind tries again
    // A size GL takes makes it whole again.
    set(x, "dim", {"16", "16"});
    // Drops the captured failures before the attempt that is meant to succeed.
    console.clear();
    EXPECT_EQ(bind(), 0);
    EXPECT_EQ(show(x, "width"), "16");
    unbind();
}

// Sends char, float32 and long matrices through one texture, switching it between rectangle and
// 2D, and checks which GL formats each one gives and whether the cells come back.
TEST_F(GuiGlTextureBind, MatricesOfEachTypeMakeTheirTextures)
{
    NamedMatrix m("gltexobj_640", 640, 480);
    for (long y = 0; y < 480; ++y)
        for (long c = 0; c < 640; ++c) {
            unsigned char *cell = m.cell(c, y);
            // Alpha stays 255 and the other planes follow from the position, cut to a byte: column
            // 300, row 5 gives 44, 5, 41. A shifted or flipped image therefore differs.
            cell[0] = 255;
            cell[1] = static_cast<unsigned char>(c);
            cell[2] = static_cast<unsigned char>(y);
            cell[3] = static_cast<unsigned char>(c ^ y);
        }
    ASSERT_EQ(send("tzl_matrix", m), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    // 640 by 480 is not a power of two, and with rectangle on the texture keeps exactly that size.
    EXPECT_EQ(x->gltarget, GL_TEXTURE_RECTANGLE_ARB);
    EXPECT_EQ(show(x, "width") + " " + show(x, "height") + " " + show(x, "type"), "640 480 char");
    NamedMatrix back("gltexobj_640_back", 640, 480);
    ASSERT_EQ(send("tomatrix", back), 0);
    long differing = 0;
    for (long y = 0; y < 480; ++y)
        for (long c = 0; c < 640; ++c) differing += std::memcmp(m.cell(c, y), back.cell(c, y), 4) != 0;
    // Counted over all 307200 cells and checked once, so a failure prints one number.
    EXPECT_EQ(differing, 0);

    set(x, "rectangle", {"0"});
    ASSERT_EQ(send("tzl_matrix", m), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    EXPECT_EQ(x->gltarget, GL_TEXTURE_2D);
    // On the 2D target the sides grow to the next powers of two, 640 to 1024 and 480 to 512. As
    // adapt is on, dim follows.
    EXPECT_EQ(show(x, "width") + " " + show(x, "height") + " " + show(x, "dim"), "1024 512 1024 512 0");

    // float32 cells make a float texture and come back exactly, in argb order.
    set(x, "rectangle", {"1"});
    void *f = newCharMatrix(5, 3, 4, "float32");
    t_tzl_matrix_info info;
    char *fd = reinterpret_cast<char *>(matrixData(f, &info));
    for (long y = 0; y < 3; ++y)
        for (long c = 0; c < 5; ++c) {
            auto *cell = reinterpret_cast<float *>(fd + y * info.dimstride[1] + c * info.dimstride[0]);
            // Negative values and values above 1 are included on purpose: they come back only if
            // nothing on the way clamps them. Column 4, row 1 holds {1, 1, -1.5, 1000}.
            const float v[4] = {1.0f, 0.25f * c, -2.5f + y, 1e3f};
            std::memcpy(cell, v, sizeof v);
        }
    atom fa;
    atom_setobj(&fa, f);
    ASSERT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &fa), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    // A 32-bit float internal format; the data goes in as GL_RGBA and still comes back in
    // alpha-first order.
    EXPECT_EQ(x->glinternal, GL_RGBA32F_ARB);
    EXPECT_EQ(x->glformat, GL_RGBA);
    EXPECT_EQ(x->gldatatype, GL_FLOAT);
    EXPECT_EQ(show(x, "type"), "float32");
    void *fb = newCharMatrix(5, 3, 4, "float32");
    atom fba;
    atom_setobj(&fba, fb);
    ASSERT_EQ(tzl_gl_texture_tomatrix(x, nullptr, 1, &fba), 0);
    t_tzl_matrix_info binfo;
    char *bd = reinterpret_cast<char *>(matrixData(fb, &binfo));
    for (long y = 0; y < 3; ++y)
        for (long c = 0; c < 5; ++c)
            for (long p = 0; p < 4; ++p) {
                float want, got;
                std::memcpy(&want, fd + y * info.dimstride[1] + c * info.dimstride[0] + p * 4, 4);
                std::memcpy(&got, bd + y * binfo.dimstride[1] + c * binfo.dimstride[0] + p * 4, 4);
                // Exact equality is right here, because a 32-bit float texture stores the values
                // without conversion.
                EXPECT_EQ(got, want) << c << "," << y << " plane " << p;
            }
    tzl_object_free(fb);
    tzl_object_free(f);

    // long cells: the texture type reads char, the upload takes GL_INT.
    void *l = newCharMatrix(4, 4, 1, "long");
    atom la;
    atom_setobj(&la, l);
    ASSERT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &la), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    EXPECT_EQ(show(x, "type"), "char");
    EXPECT_EQ(x->gldatatype, GL_INT);
    // A single plane gives a luminance texture.
    EXPECT_EQ(x->glformat, GL_LUMINANCE);
    tzl_object_free(l);
}

TEST_F(GuiGlTextureBind, ReadBackCopiesPlanesTimesTypeSizeAndHonoursStrides)
{
    // One plane of chars into a one-plane matrix: nothing beyond its cells is written.
    void *in = newCharMatrix(6, 2, 1);
    t_tzl_matrix_info info;
    unsigned char *d = matrixData(in, &info);
    for (long y = 0; y < 2; ++y)
        for (long c = 0; c < 6; ++c) d[y * info.dimstride[1] + c] = static_cast<unsigned char>(10 * y + c);
    atom a;
    atom_setobj(&a, in);
    ASSERT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &a), 0);
    void *out = newCharMatrix(6, 2, 1);
    t_tzl_matrix_info oinfo;
    unsigned char *o = matrixData(out, &oinfo);
    // Fills both rows, padding included, with 238. The largest value expected back is 15, so a
    // cell the read-back missed cannot pass by chance.
    std::memset(o, 0xEE, static_cast<size_t>(oinfo.dimstride[1] * 2));
    atom b;
    atom_setobj(&b, out);
    // There is no bind before this call: reading back has to carry out the pending upload itself.
    ASSERT_EQ(tzl_gl_texture_tomatrix(x, nullptr, 1, &b), 0);
    for (long y = 0; y < 2; ++y)
        for (long c = 0; c < 6; ++c) EXPECT_EQ(o[y * oinfo.dimstride[1] + c], 10 * y + c) << c << "," << y;
    tzl_object_free(out);
    tzl_object_free(in);
}

// A texture that was never given a matrix uploads the image named by defaultimage, in the colour
// mode it has.
TEST_F(GuiGlTextureBind, BindWithoutDataShowsTheDefaultImage)
{
    struct Case {
        const char *image, *colormode;
        unsigned char first[4], next[4];  // cells (0, 0) and (32, 0)
        const char *picture;
    } cases[] = {
        {"checker", "auto", {255, 127, 127, 127}, {255, 255, 255, 255}, "gl_texture_default_checker.png"},
        {"white", "auto", {255, 255, 255, 255}, {255, 255, 255, 255}, nullptr},
        {"black", "argb", {255, 0, 0, 0}, {255, 0, 0, 0}, "gl_texture_default_black.png"},
        {"black", "luminance", {255, 0, 0, 0}, {255, 0, 0, 0}, nullptr},  // plane 0 is 1: white
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.colormode);
        // A texture of its own for each row; the fixture's texture is not used here.
        tzl_gl_texture *t = newTexture();
        set(t, "defaultimage", {c.image});
        set(t, "colormode", {c.colormode});
        // This bind makes the default image at the default size of 256 by 256, which the output
        // matrix matches.
        ASSERT_EQ(tzl_gl_texture_bind(t, nullptr, 0, nullptr), 0);
        tzl_gl_texture_unbind(t, nullptr, 0, nullptr);
        NamedMatrix out(("gltexobj_default_" + std::string(c.image) + c.colormode).c_str(), 256, 256);
        atom a;
        atom_setsym(&a, out.name);
        ASSERT_EQ(tzl_gl_texture_tomatrix(t, nullptr, 1, &a), 0);
        // Luminance rows check plane 1 only, since a one-channel texture cannot return the four
        // planes the table lists. The black image reads white there because the luminance is taken
        // from plane 0, the alpha of 255.
        const bool lum = std::string(c.colormode) == "luminance";
        const unsigned char *first = out.cell(0, 0), *next = out.cell(32, 0);
        if (lum) {
            EXPECT_EQ(first[1], 255);
            EXPECT_EQ(next[1], 255);
        } else {
            EXPECT_EQ(std::vector<int>(first, first + 4), std::vector<int>(c.first, c.first + 4));
            EXPECT_EQ(std::vector<int>(next, next + 4), std::vector<int>(c.next, c.next + 4));
            // One square right and one down has the colour of the first again, which fixes the
            // checker squares at 32 cells. On plain images all three cells are equal.
            EXPECT_EQ(std::vector<int>(out.cell(32, 32), out.cell(32, 32) + 4),
                      std::vector<int>(c.first, c.first + 4));
        }
        if (c.picture) {
            juce::Image image(juce::Image::ARGB, 256, 256, true);
            for (int y = 0; y < 256; ++y)
                for (int col = 0; col < 256; ++col) {
                    const unsigned char *cell = out.cell(col, y);
                    // Matrix cells have alpha first and juce::Colour takes it last.
                    image.setPixelAt(col, y, juce::Colour(cell[1], cell[2], cell[3], cell[0]));
                }
            ruvtest::write_picture(image, c.picture);
        }
        tzl_object_free(t);
    }
}

// A listener of a texture's name, keeping the attributes it is told changed.
std::vector<std::string> &touched()
{
    // A function-local static, because the notify callback is a plain function and has no test
    // object to store into. Tests clear it before the part they watch.
    static std::vector<std::string> t;
    return t;
}

void *heardTouch(object *, symbol *, symbol *msg, void *, void *data)
{
    // For attr_modified the data is the attribute's symbol; all other notifications pass unheard.
    if (msg == S("attr_modified") && data) touched().push_back(static_cast<symbol *>(data)->name);
    return nullptr;
}

TEST_F(GuiGlTextureBind, TheDimAndTypeATextureTakesAreAnnounced)
{
    // Built once by the static initialiser, so the class is registered a single time even if the
    // test is repeated in one process.
    static ruvclass *k = [] {
        ruvclass *c = class_new("gltexobj_listener", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(heardTouch), "notify", atomtype_cant, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    auto *listener = static_cast<object *>(object_alloc(k));
    // Answers the texture itself when it was registered; another pointer would mean that the name
    // was already taken by an object.
    ASSERT_EQ(tzl_object_register(x, S("gltexobj_touched")), x);
    tzl_object_attach(S("gltexobj_touched"), listener);
    NamedMatrix m("gltexobj_touch", 64, 32);
    touched().clear();
    ASSERT_EQ(send("tzl_matrix", m), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    // Taking a 64 by 32 matrix changes both type and dim, and listeners hear of them in this
    // order.
    EXPECT_EQ(touched(), (std::vector<std::string>{"type", "dim"}));
    EXPECT_EQ(show(x, "dim"), "64 32 0");
    // The same image again: nothing new to announce about the size.
    touched().clear();
    ASSERT_EQ(send("tzl_matrix", m), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    // The type is announced for each matrix, the size only when it changes.
    EXPECT_EQ(touched(), (std::vector<std::string>{"type"}));
    // Detached before it is freed, so that no notification can reach a dead object.
    tzl_object_detach(S("gltexobj_touched"), listener);
    object_free(listener);
}

// The counters tell the two kinds of GL upload apart: image for one that makes new storage,
// subimage for one that writes into storage already there.
TEST_F(GuiGlTextureBind, SubImagesUploadTheirRegionOnlyAndSteadyBindsUpdateInPlace)
{
    NamedMatrix base("gltexobj_base", 32, 32), patch("gltexobj_patch", 8, 8);
    for (long y = 0; y < 32; ++y)
        for (long c = 0; c < 32; ++c) {
            const unsigned char v[4] = {255, 10, 20, 30};
            std::memcpy(base.cell(c, y), v, 4);
        }
    for (long y = 0; y < 8; ++y)
        for (long c = 0; c < 8; ++c) {
            // Each patch cell holds its own column and row, so a shifted or flipped patch is
            // noticed against the uniform base.
            const unsigned char v[4] = {255, 200, static_cast<unsigned char>(c),
                                        static_cast<unsigned char>(y)};
            std::memcpy(patch.cell(c, y), v, 4);
        }
    ASSERT_EQ(send("tzl_matrix", base), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    // The same size again: an update in place, no new image.
    long images = tzl_gl_texture_counters.image, updates = tzl_gl_texture_counters.subimage;
    ASSERT_EQ(send("tzl_matrix", base), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    EXPECT_EQ(tzl_gl_texture_counters.image - images, 0);
    // With size and format unchanged, the whole image is written in place by one update.
    EXPECT_EQ(tzl_gl_texture_counters.subimage - updates, 1);

    set(x, "usedstdim", {"1"});
    set(x, "dstdimstart", {"16", "4"});
    set(x, "dstdimend", {"23", "11"});
    // The region ends are inclusive: 16 to 23 and 4 to 11 are 8 cells each, the size of the patch.
    ASSERT_EQ(send("subtex_matrix", patch), 0);
    // The message only stores the patch and raises this flag; the bind does the upload.
    EXPECT_EQ(x->subimage_ready, 1);
    images = tzl_gl_texture_counters.image;
    updates = tzl_gl_texture_counters.subimage;
    ASSERT_EQ(bind(), 0);
    unbind();
    EXPECT_EQ(tzl_gl_texture_counters.image - images, 0);
    EXPECT_EQ(tzl_gl_texture_counters.subimage - updates, 1);
    // The upload leaves the start of the region in the offset attribute.
    EXPECT_EQ(show(x, "offset"), "16 4 0");
    NamedMatrix out("gltexobj_sub_out", 32, 32);
    ASSERT_EQ(send("tomatrix", out), 0);
    long wrong = 0;
    for (long y = 0; y < 32; ++y)
        for (long c = 0; c < 32; ++c) {
            const bool inside = c >= 16 && c < 24 && y >= 4 && y < 12;
            // Inside the region the patch is looked up relative to its start: output cell (18, 5)
            // must equal patch cell (2, 1), which is {255, 200, 2, 1}. Outside it the base must be
            // untouched.
            const unsigned char *want = inside ? patch.cell(c - 16, y - 4) : base.cell(c, y);
            wrong += std::memcmp(out.cell(c, y), want, 4) != 0;
        }
    EXPECT_EQ(wrong, 0);

    // Before GL 1.4 no part of an image is updated: a pending sub-image is dropped.
    tzl_gl_support old = *root.ctx->support;
    old.version_major = 1;
    old.version_minor = 3;
    tzl_gl_support *own = root.ctx->support;
    x->support = &old;
    ASSERT_EQ(send("subtex_matrix", patch), 0);
    x->support = &old;
    updates = tzl_gl_texture_counters.subimage;
    images = tzl_gl_texture_counters.image;
    ASSERT_EQ(bind(), 0);
    unbind();
    // The flag goes down although nothing was uploaded, so the patch is not tried again on each
    // later bind.
    EXPECT_EQ(x->subimage_ready, 0);
    EXPECT_EQ(tzl_gl_texture_counters.subimage - updates, 0);
    EXPECT_EQ(tzl_gl_texture_counters.image - images, 0);
    // The copy lives on this function's stack and the texture is freed later, in TearDown, so the
    // pointer must be put back.
    x->support = own;
}

// A refused matrix must change nothing. Each refusal comes from the message itself and not from a
// later bind, and is followed by a check that the 4 by 4 image is still there and still binds.
TEST_F(GuiGlTextureBind, BadMatricesAreRefusedAndTheOldImageStays)
{
    NamedMatrix good("gltexobj_good", 4, 4);
    ASSERT_EQ(send("tzl_matrix", good), 0);
    ASSERT_EQ(bind(), 0);
    unbind();
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    // One dimension more than a texture can have; the small sides rule out size as the cause.
    info.dimcount = 4;
    info.dim[0] = info.dim[1] = info.dim[2] = info.dim[3] = 2;
    void *fourD = tzl_object_new(S("tzl_matrix"), &info);
    ASSERT_NE(fourD, nullptr);
    ConsoleCapture console;
    atom a;
    atom_setobj(&a, fourD);
    EXPECT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &a), TZL_ERR_GENERIC);
    info.dimcount = 2;
    // Just one cell over the limit and a single row high, so the matrix stays small while it still
    // crosses the limit.
    info.dim[0] = root.ctx->support->texture_max_size + 1;
    info.dim[1] = 1;
    void *wide = tzl_object_new(S("tzl_matrix"), &info);
    ASSERT_NE(wide, nullptr);
    atom_setobj(&a, wide);
    EXPECT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &a), TZL_ERR_GENERIC);
    EXPECT_EQ(console.texts(1),
              (std::vector<std::string>{"tzl.gl.texture: matrices of 4 dimensions can't become a texture",
                                        "tzl.gl.texture: matrix size " + std::to_string(info.dim[0]) +
                                            " exceeds the largest texture size " +
                                            std::to_string(root.ctx->support->texture_max_size)}));
    // Neither refusal has touched the stored size.
    EXPECT_EQ(show(x, "width") + " " + show(x, "height"), "4 4");
    EXPECT_EQ(bind(), 0);
    unbind();
    // A 3-D matrix where the context has no 3-D textures.
    tzl_gl_support flat = *root.ctx->support;
    // A copy of the record with 3D textures switched off, so the refusal can be tested on hardware
    // that has them.
    flat.texture_3d = 0;
    tzl_gl_support *own = root.ctx->support;
    x->support = &flat;
    info.dimcount = 3;
    info.dim[0] = info.dim[1] = info.dim[2] = 2;
    void *cube = tzl_object_new(S("tzl_matrix"), &info);
    ASSERT_NE(cube, nullptr);
    atom_setobj(&a, cube);
    EXPECT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &a), TZL_ERR_GENERIC);
    // The capture still holds the two earlier errors, so only the newest is compared.
    EXPECT_EQ(console.texts(1).back(), "tzl.gl.texture: 3D textures not supported by hardware");
    // The copy is a local variable; the texture gets the context's record back before the copy
    // goes away.
    x->support = own;
    EXPECT_EQ(show(x, "width") + " " + show(x, "height") + " " + show(x, "depth"), "4 4 0");
    EXPECT_EQ(bind(), 0);
    unbind();
    tzl_object_free(cube);
    tzl_object_free(wide);
    tzl_object_free(fourD);
}

}  // namespace

namespace {

// These messages have no use in a patch. They are sent with raw pointers, so the caller's
// variables must have exactly the type that the method expects.
TEST_F(GuiGlTextureBind, CodeMessagesReportCreateAndDraw)
{
    // "getinfo": colour mode, type, size and dimension count.
    tzl_gl_texture_info info{};
    // Asked before any bind, so the answers are the settings of a new texture. A depth of 0 makes
    // it two-dimensional.
    tzl_object_method(x, S("getinfo"), &info);
    EXPECT_EQ(info.colormode, S("auto"));
    EXPECT_EQ(info.type, S("auto"));
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.height, 256);
    EXPECT_EQ(info.depth, 0);
    EXPECT_EQ(info.dimcount, 2);
    // "force_create" makes the GL texture at once; a refusal says so.
    tzl_object_method(x, S("force_create"));
    // An id of 0 or more shows that the texture was made without a bind.
    EXPECT_GE(x->texture_id, 0);
    set(x, "adapt", {"0"});
    GLint most = 0;
    // Twice the largest side, a size GL must refuse, to see the message report the failure.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    set(x, "dim", {std::to_string(most * 2), "1", "0"});
    tzl_gl_texture_create_default_matrix(x);
    {
        ConsoleCapture console;
        tzl_object_method(x, S("force_create"));
        const std::vector<std::string> errors = console.texts(1);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "tzl.gl.texture: unable to create texture!");
    }
    // The refused creation may leave GL errors behind, which must not reach the steps that follow.
    while (glGetError() != GL_NO_ERROR) {
    }
    // "get_gl_context" answers the current context when no render context is reachable.
    tzl_gl_context *ctx = nullptr;
    tzl_object_method(x, S("get_gl_context"), &ctx);
    EXPECT_EQ(ctx, root.ctx);
    // "ob3d_draw" draws the texture over the whole view only while debug is on.
    NamedMatrix red("gltexobj_debug_red", 4, 4);
    for (long yy = 0; yy < 4; ++yy)
        for (long c = 0; c < 4; ++c) {
            // Opaque red cannot be confused with the grey the capture is cleared to.
            const unsigned char v[4] = {255, 255, 0, 0};
            std::memcpy(red.cell(c, yy), v, 4);
        }
    set(x, "adapt", {"1"});
    set(x, "dim", {"4", "4"});
    ASSERT_EQ(send("tzl_matrix", red), 0);
    auto *target = newTexture();
    set(target, "dim", {"8", "8"});
    // The same capture runs twice, so the debug switch is the only difference between the two
    // pictures.
    for (long debug : {0L, 1L}) {
        set(x, "debug", {std::to_string(debug)});
        // Between begin and end of the capture, drawing goes into the target texture, where it can
        // be read back.
        ASSERT_EQ(tzl_gl_texture_begin_capture(target, nullptr, 0, nullptr), 0);
        EXPECT_EQ(tzl_object_method(x, S("ob3d_draw")), nullptr);
        ASSERT_EQ(tzl_gl_texture_end_capture(target), 0);
        NamedMatrix out(debug ? "gltexobj_debug_on" : "gltexobj_debug_off", 8, 8);
        atom a;
        atom_setsym(&a, out.name);
        ASSERT_EQ(tzl_gl_texture_tomatrix(target, nullptr, 1, &a), 0);
        // A cell near the middle of the 8 by 8 target, well away from the edges.
        const unsigned char *c = out.cell(4, 4);
        // With debug off only the clearing colour is left: 0.2 x 255 = 51 in each colour channel.
        // With it on, the red texture covers the view.
        EXPECT_EQ(std::vector<int>(c, c + 4),
                  debug ? (std::vector<int>{255, 255, 0, 0}) : (std::vector<int>{255, 51, 51, 51}))
            << debug;
    }
    tzl_object_free(target);
}

}  // namespace

namespace {

// A uyvy cell packs two neighbouring pixels that share their colour, so the texture is twice as
// wide as the matrix.
TEST_F(GuiGlTextureBind, UyvyCellsMakeATextureOfTwoPixelsEach)
{
    // Two cells: u y0 v y1 light, then dark.
    void *m = newCharMatrix(2, 1);
    t_tzl_matrix_info info;
    unsigned char *d = matrixData(m, &info);
    // Chroma of 128 is neutral, so the pixels are grey. Luma 235 and 16 are the white and black of
    // video range.
    const unsigned char cells[8] = {128, 235, 128, 235, 128, 16, 128, 16};
    std::memcpy(d, cells, 4);
    // The second cell is found through the stride of dimension 0.
    std::memcpy(d + info.dimstride[0], cells + 4, 4);
    set(x, "colormode", {"uyvy"});
    set(x, "filter", {"nearest"});
    atom a;
    atom_setobj(&a, m);
    ASSERT_EQ(tzl_gl_texture_tzl_matrix(x, nullptr, 1, &a), 0);
    ConsoleCapture console;
    ASSERT_EQ(bind(), 0);
    unbind();
    // Two cells of two pixels each.
    EXPECT_EQ(x->width, 4);
    EXPECT_EQ(x->glformat, GL_YCBCR_422_APPLE);
    EXPECT_EQ(x->gldatatype, GL_UNSIGNED_SHORT_8_8_APPLE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Drawn over a view of the same size: light pixels left, dark right.
    auto *target = newTexture();
    set(target, "dim", {"4", "1"});
    ASSERT_EQ(tzl_gl_texture_begin_capture(target, nullptr, 0, nullptr), 0);
    // With both matrices at identity, the quad from -1 to 1 covers the whole target, so each
    // texture pixel falls on one target pixel. Nearest filtering keeps light and dark from mixing
    // at the border.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ASSERT_EQ(bind(), 0);
    tzl_gl_texture_draw_quad(-1, -1, 1, 1);
    unbind();
    ASSERT_EQ(tzl_gl_texture_end_capture(target), 0);
    NamedMatrix out("gltexobj_uyvy_out", 4, 1);
    atom o;
    atom_setsym(&o, out.name);
    ASSERT_EQ(tzl_gl_texture_tomatrix(target, nullptr, 1, &o), 0);
    for (long c = 0; c < 4; ++c) {
        const unsigned char *p = out.cell(c, 0);
        // Starts at 1 to leave out alpha. The limits of 200 and 40 leave room for differences in
        // how drivers convert to RGB.
        for (int i = 1; i < 4; ++i) {
            if (c < 2)
                EXPECT_GT(p[i], 200) << c;
            else
                EXPECT_LT(p[i], 40) << c;
        }
    }
    EXPECT_TRUE(console.texts(1).empty());
    tzl_object_free(target);
    tzl_object_free(m);
}

}  // namespace

namespace {

// Goes through the state a bind sets beyond the image itself, one group after another on the same
// texture, so each group also shows that the one before was left cleanly.
TEST_F(GuiGlTextureBind, BindingSetsTheTextureMatrixCombinersTexgenAndComparison)
{
    NamedMatrix m("gltexobj_state", 8, 4);
    ASSERT_EQ(send("tzl_matrix", m), 0);
    const auto matrix = [] {
        GLfloat t[16];
        glGetFloatv(GL_TEXTURE_MATRIX, t);
        // Column order again: the scales of s and t, then their offsets.
        return std::vector<float>{t[0], t[5], t[12], t[13]};
    };
    // A rectangle in texels, flipped: s by the width, t by minus the height, then down one.
    ASSERT_EQ(bind(), 0);
    // Rectangle textures are addressed in texels, so the 0 to 1 range is stretched to 8 by 4. With
    // -4 and 4, t = 0 gives 4 and t = 1 gives 0, which is the flip.
    EXPECT_EQ(matrix(), (std::vector<float>{8, -4, 0, 4}));
    unbind();
    // Without autoscale the flip turns both axes.
    set(x, "autoscale", {"0"});
    ASSERT_EQ(bind(), 0);
    EXPECT_EQ(matrix(), (std::vector<float>{-1, -1, 0, 0}));
    unbind();
    // Projected coordinates replace the matrix and generate all four coordinates.
    set(x, "texgen", {"projected"});
    ASSERT_EQ(bind(), 0);
    // Scaling by 0.5 and adding 0.5 takes the projected range of -1 to 1 to the texture range of 0
    // to 1.
    EXPECT_EQ(matrix(), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    // S and Q are the first and the last of the four generated coordinates.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_Q));
    unbind();
    // Generated coordinates would spoil whatever is drawn next, so the unbind has to switch them
    // off.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S) || glIsEnabled(GL_TEXTURE_GEN_Q));
    // Combiners from function, source, operand and weight.
    set(x, "texgen", {"none"});
    set(x, "apply", {"combine"});
    set(x, "function", {"add", "modulate"});
    set(x, "source", {"previous", "constant"});
    set(x, "operand", {"oneminuscolor"});
    set(x, "weight", {"2", "3"});
    // Function, source and weight hold colour first and alpha second, which is why "add modulate"
    // shows up as GL_ADD for RGB and GL_MODULATE for alpha. Only the first operand is set, so the
    // others keep their defaults.
    ASSERT_EQ(bind(), 0);
    const auto env = [](GLenum name) {
        GLint v = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, name, &v);
        return v;
    };
    EXPECT_EQ(env(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(env(GL_COMBINE_RGB), GL_ADD);
    EXPECT_EQ(env(GL_COMBINE_ALPHA), GL_MODULATE);
    EXPECT_EQ(env(GL_SOURCE0_RGB), GL_PREVIOUS);
    EXPECT_EQ(env(GL_SOURCE0_ALPHA), GL_CONSTANT);
    EXPECT_EQ(env(GL_OPERAND0_RGB), GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(env(GL_RGB_SCALE), 2);
    // The weight of 2 above is taken as it is, while 3 is not a scale GL accepts and goes up to 4.
    EXPECT_EQ(env(GL_ALPHA_SCALE), 4);  // GL scales by 1, 2 or 4
    unbind();
    // Depth comparison where the context has shadow textures.
    if (root.ctx->support->texture_shadow) {
        set(x, "compare_mode", {"compare_r_to_texture"});
        set(x, "compare_func", {"greater"});
        ASSERT_EQ(bind(), 0);
        EXPECT_EQ(param(GL_TEXTURE_COMPARE_MODE), GL_COMPARE_R_TO_TEXTURE);
        // Read while bound, since the comparison belongs to the texture object and not to the
        // unit.
        EXPECT_EQ(param(GL_TEXTURE_COMPARE_FUNC), GL_GREATER);
        unbind();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// With GL error checking on, a GL error the bind meets is posted under the label of the
// step that finds it, and binding goes on; with checking off the error passes unseen.
TEST_F(GuiGlTextureBind, WithErrorCheckingABindPostsTheGlErrorItMeetsUnderItsLabel)
{
    NamedMatrix image("gltexobj_checked", 4, 4);
    ASSERT_EQ(send("tzl_matrix", image), 0);
    // Makes the texture beforehand, so the binds in the loop have no creation or upload left to
    // do.
    ASSERT_EQ(bind(), 0);
    unbind();
    // The switch is global; it is saved here and put back at the end for the other tests.
    const long checking = _tzl_glerrorcheck;
    struct Case {
        long check;
        // The first checking step reads the waiting error and posts it under its own label, and
        // reading clears it. That is why there is one line and not one for each step.
        std::vector<std::string> posts;
    } cases[] = {
        {1, {"tzl.gl.texture: setting active texture target.: GL Error: Invalid enumeration"}},
        {0, {}},
    };
    for (const Case &c : cases) {
        _tzl_glerrorcheck = c.check;
        ConsoleCapture console;
        glEnable(0x1234);  // no capability: GL_INVALID_ENUM waits to be read
        // An error left behind by other code does not make the bind fail, whether checking is on
        // or off.
        EXPECT_EQ(bind(), 0) << c.check;
        unbind();
        EXPECT_EQ(console.texts(), c.posts) << c.check;
        // With checking off the bad enumeration is still waiting, so it is cleared before the next
        // round.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    _tzl_glerrorcheck = checking;
}

}  // namespace
