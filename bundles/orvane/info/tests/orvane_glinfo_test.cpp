// The GL info object on the private X server: its support and GL-string attributes,
// "glget" over the limits table, and the renderer report of this server.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bundles/orvane/context/tests/orvane_test_context.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "tzl_glinfo.h"

namespace {

// A destination registered under a name: "make_current" makes its context current.
struct Destination {
    // The object header stands first, so a pointer to a Destination can be handed to the object
    // calls as it is.
    object ob;
    // Not owned: it points at a context on a test's stack, which has to outlive the last
    // "make_current" sent to this object.
    TestContext *context;
};
// Made on first use by new_destination and then kept for the whole process, so the class is
// registered under its name once.
t_tzl_class *g_destination_class = nullptr;

// Without a context nothing is set and whatever was current stays so. With one, the address of its
// record becomes the current context, the same pointer that tzl_gl_get_context answers.
void *destination_make_current(Destination *d)
{
    if (d->context) tzl_gl_set_context(&d->context->record);
    return nullptr;
}

// Builds the object in steps: class on first use, allocation, context, then the name. The class
// has no constructor and no destructor, so the fields are filled here by hand and the caller
// unregisters and frees the result.
Destination *new_destination(TestContext *context, const char *name)
{
    if (!g_destination_class) {
        g_destination_class = tzl_class_new("tzl_test_gl_destination", nullptr, nullptr,
                                            (long)sizeof(Destination), (long)TZL_NEW_POINTERS, 0L);
        tzl_class_addmethod(g_destination_class, reinterpret_cast<method>(destination_make_current),
                            "make_current", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(g_destination_class);
    }
    auto *d = static_cast<Destination *>(tzl_object_alloc(g_destination_class));
    // Set before the name is registered, so a lookup by name cannot meet an object whose context
    // is still unset.
    d->context = context;
    tzl_object_register(d, gensym(name));
    return d;
}

// "glget" of one enumerant: the answered atoms, none when nothing is answered.
std::vector<atom> glget(tzl_gl_info *info, long enumerant)
{
    atom arg, answer;
    atom_setlong(&arg, enumerant);
    // A null object stands for "no answer": if the message leaves the atom alone, the test below
    // fails and the vector stays empty.
    atom_setobj(&answer, nullptr);
    EXPECT_EQ(tzl_object_method_typed(info, gensym("glget"), 1, &arg, &answer), 0);
    std::vector<atom> out;
    if (auto *values = reinterpret_cast<atomarray *>(atom_getobj(&answer))) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(values, &ac, &av);
        // The atoms are copied out before the array is freed, as the array is a new one that
        // belongs to the caller.
        out.assign(av, av + ac);
        object_free(values);
    }
    return out;
}

// The keys come in the dictionary's own order, so comparing the result with a list checks the
// order of the entries as well as their names.
std::vector<std::string> keys(dictionary *d)
{
    long count = 0;
    symbol **names = nullptr;
    dictionary_getkeys_ordered(d, &count, &names);
    std::vector<std::string> out;
    for (long i = 0; i < count; ++i) out.push_back(names[i]->name);
    // The strings were copied above, so the array of names can go back before the result is used.
    if (names) dictionary_freekeys(d, count, names);
    return out;
}

// Answers null if no dictionary is found under the key, since the pointer starts as null. The
// result is borrowed from d and is not freed by the callers.
dictionary *sub(dictionary *d, const char *key)
{
    object *o = nullptr;
    dictionary_getdictionary(d, gensym(key), &o);
    return reinterpret_cast<dictionary *>(o);
}

class GuiGlInfo : public ::testing::Test {
protected:
    // Runs once before the tests of the suite; make() finds the class by its name and therefore
    // depends on it.
    static void SetUpTestSuite() { ASSERT_EQ(tzl_gl_info_init(), 0); }
    tzl_gl_info *make(const char *name)
    {
        auto *info = static_cast<tzl_gl_info *>(tzl_object_new(gensym("tzl_gl_info"), gensym(name)));
        EXPECT_NE(info, nullptr);
        return info;
    }
};

}  // namespace

// Each expected value is read from GL directly in the same context, so the test does not depend on
// one driver's numbers. It covers the three shapes of an answer: two integers, one integer and one
// float.
TEST_F(GuiGlInfo, GlgetAnswersTheLimitsOfTheTableOnly)
{
    TestContext context;
    ASSERT_TRUE(context.current());
    tzl_gl_info *info = make("glget_info");
    GLint viewport[2] = {};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    GLfloat granularity = 0;
    glGetFloatv(GL_LINE_WIDTH_GRANULARITY, &granularity);

    const std::vector<atom> dims = glget(info, GL_MAX_VIEWPORT_DIMS);
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_EQ(atom_gettype(&dims[0]), atomtype_long);
    EXPECT_EQ(atom_getlong(&dims[0]), viewport[0]);
    EXPECT_EQ(atom_getlong(&dims[1]), viewport[1]);
    const std::vector<atom> texture = glget(info, GL_MAX_TEXTURE_SIZE);
    ASSERT_EQ(texture.size(), 1u);
    EXPECT_EQ(atom_getlong(&texture[0]), size);
    const std::vector<atom> line = glget(info, GL_LINE_WIDTH_GRANULARITY);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(atom_gettype(&line[0]), atomtype_float);
    EXPECT_FLOAT_EQ((float)atom_getfloat(&line[0]), granularity);

    // Outside the table, and an enumerant GL refuses: nothing, and no GL error left.
    EXPECT_TRUE(glget(info, GL_MAX_LIGHTS).empty());
    EXPECT_TRUE(glget(info, 0x8A10).empty());
    // The refused queries must consume their own GL error, or it would surface at some later,
    // unrelated glGetError.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // No arguments, or two: nothing.
    atom answer, args[2];
    atom_setobj(&answer, nullptr);
    atom_setlong(&args[0], GL_MAX_TEXTURE_SIZE);
    atom_setlong(&args[1], 1);
    // Calls the C function directly with both wrong argument counts. The answer atom was preset to
    // null and must still be null after the two calls.
    tzl_gl_info_glget(info, gensym("glget"), 0, nullptr, &answer);
    tzl_gl_info_glget(info, gensym("glget"), 2, args, &answer);
    EXPECT_EQ(atom_getobj(&answer), nullptr);
    tzl_object_free(info);
}

// Follows one info object through its life: no destination, then a destination registered under
// the object's own name, "setup", the attribute reads, and "disable".
TEST_F(GuiGlInfo, AttributesReadTheSupportRecordAndTheDestinationsStrings)
{
    tzl_gl_info *info = make("info_destination");
    // Before any context filled the support record, and without a destination.
    EXPECT_EQ(tzl_attr_getlong(info, gensym("texture_units")), 0);
    // gensym gives one symbol per text, so comparing the pointers is enough.
    EXPECT_EQ(tzl_attr_getsym(info, gensym("renderer")), gensym(""));
    // No object is registered under "info_destination" yet, so there is no context that could be
    // made current.
    EXPECT_EQ(tzl_gl_info_setup(info), TZL_ERR_GENERIC);

    TestContext context(1 | 2, false);
    // Registered under the very name the info object was made with, which is how "setup" gets from
    // the name to the context.
    Destination *destination = new_destination(&context, "info_destination");
    ASSERT_EQ(tzl_gl_info_setup(info), 0);
    ASSERT_TRUE(context.current());
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    const std::string renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const std::string version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    EXPECT_EQ(tzl_attr_getlong(info, gensym("texture_units")), units);
    // Takes the first character as the major version: a text starting with "4." gives '4' - '0' =
    // 4. This holds for one-digit major versions.
    EXPECT_EQ(tzl_attr_getlong(info, gensym("version_major")), version[0] - '0');
    // One side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(tzl_attr_getsym(info, gensym("renderer"))->name, renderer);
    EXPECT_EQ(tzl_attr_getsym(info, gensym("version"))->name, version);
    // Read-only: a write changes nothing.
    tzl_attr_setlong(info, gensym("texture_units"), units + 5);
    // units + 5 differs from units whatever the driver reports, so a write that got through would
    // show here.
    EXPECT_EQ(tzl_attr_getlong(info, gensym("texture_units")), units);

    // "disable" makes the context current again that was current at "setup" (none).
    EXPECT_EQ(tzl_gl_info_disable(info), 0);
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    tzl_object_free(info);
    // The name is given up before the object is freed, so no lookup can return a dead pointer.
    tzl_object_unregister(destination);
    tzl_object_free(destination);
}

TEST_F(GuiGlInfo, RendererReportDescribesThisServersRenderer)
{
    std::string renderer;
    {
        // Lives in its own block, so it is gone before the context used for the report is made.
        TestContext probe;
        ASSERT_TRUE(probe.current());
        renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    }
    TestContext context;
    ASSERT_TRUE(context.current());
    tzl_gl_info *info = make("report_info");
    dictionary *report = dictionary_new();
    ASSERT_EQ(tzl_gl_info_query_renderers(info, report), 0);
    // One renderer on the one screen, under its GL_RENDERER text.
    ASSERT_EQ(keys(report), std::vector<std::string>{renderer});
    dictionary *d = sub(report, renderer.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"Vendor Name", "Version", "GLSL Version",
                                                 "Renderer Properties", "OpenGL Limits"}));
    dictionary *props = sub(d, "Renderer Properties");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(keys(props),
              (std::vector<std::string>{"OffScreen",     "FullScreen",       "RendererID",   "Accelerated",
                                        "Robust",        "BackingStore",     "Safe",         "Window",
                                        "MultiScreen",   "Compliant",        "DisplayMask",  "BufferModes",
                                        "ColorModes",    "AccumModes",       "DepthModes",   "StencilModes",
                                        "MaxAuxBuffers", "MaxSampleBuffers", "MaxSamples",   "SampleModes",
                                        "SampleAlpha",   "VideoMemory",      "TextureMemory", "GPUVertProcCapable",
                                        "GPUFragProcCapable", "Online"}));
    // These properties have known values here; the others are checked by the presence of their
    // keys alone.
    const std::vector<std::pair<const char *, long>> fixed = {{"Online", 1}, {"DisplayMask", 1}, {"Window", 1}};
    for (const auto &[key, value] : fixed) {
        // -1 is none of the expected values, so a key that leaves v untouched fails the
        // comparison.
        atom_long v = -1;
        dictionary_getlong(props, gensym(key), &v);
        EXPECT_EQ(v, value) << key;
    }
    atom_long id = 0;
    dictionary_getlong(props, gensym("RendererID"), &id);
    EXPECT_NE(id, 0);

    dictionary *limits = sub(d, "OpenGL Limits");
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(keys(limits),
              (std::vector<std::string>{"Framebuffers", "Points and Lines", "Stacks", "Textures", "Shaders"}));
    // A limit GL refuses is left out; the others are there.
    const std::vector<std::string> framebuffers = keys(sub(limits, "Framebuffers"));
    EXPECT_EQ(std::count(framebuffers.begin(), framebuffers.end(), "MIN_PBUFFER_VIEWPORT_DIMS_APPLE"), 0);
    EXPECT_EQ(std::count(framebuffers.begin(), framebuffers.end(), "MAX_VIEWPORT_DIMS"), 1);
    object *dims = nullptr;
    dictionary_getatomarray(sub(limits, "Framebuffers"), gensym("MAX_VIEWPORT_DIMS"), &dims);
    ASSERT_NE(dims, nullptr);
    // A limit with two values is stored as an array of two, the same shape "glget" answers for it.
    EXPECT_EQ(atomarray_getsize(reinterpret_cast<atomarray *>(dims)), 2);

    // No native context is left current: GL work needs the context set again.
    EXPECT_EQ(tzl_gl_get_context(), nullptr);
    tzl_gl_set_context(&context.record);
    EXPECT_EQ(tzl_gl_get_context(), &context.record);
    // Only the report itself is freed; the dictionaries and the array fetched from it are borrowed
    // and must not be used after this.
    object_free((object *)report);
    tzl_object_free(info);
}
