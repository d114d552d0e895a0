// The render-target interface on an owner class of the tests' own: the capture count
// making and freeing textures and naming them in the owner's capture list, the size,
// type, erase colour and multisampling reaching the right textures, renaming, and the
// messages.
#include <gtest/gtest.h>
#include <stddef.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bundles/orvane/ob3d/tzl_ob3d.h"
#include "bundles/orvane/scene/tzl_glscenegraph.h"
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "tzl_glmrt.h"

namespace {

// Registers a small owner class carrying an ob3d and a render-target interface, then sends it
// attributes and messages and checks what reaches the textures and the ob3d's capture list. Each
// test makes its owner through Fixture, which sets up the texture and interface classes first and
// registers the owner class once for the whole run. Texture 0 exists at all counts, while the
// others come and go with the capture count. The owners draw to the destination mrtctx, and the
// last test puts objects into that scene graph to limit the count.
struct Owner {
    object ob;
    t_ob3d *ob3d;
    t_tzl_gl_mrt_interface *iface;
};

// Null until the first Fixture registers the class; later fixtures reuse it, so the name is
// registered once.
t_tzl_class *g_owner_class = nullptr;

// The ob3d is made before the interface, whose texture 0 is already named in the ob3d's capture
// list when the new object is handed out.
void *owner_new(symbol *dest)
{
    auto *x = static_cast<Owner *>(tzl_object_alloc(g_owner_class));
    if (!x) return nullptr;
    tzl_ob3d_new(x, dest);
    x->iface = tzl_gl_mrt_interface_new(x, dest);
    return x;
}

// Takes things down in the reverse order of owner_new: the interface goes while the ob3d is still
// there.
void owner_free(Owner *x)
{
    if (x->iface) tzl_object_free(x->iface);
    tzl_ob3d_free(x);
}

struct Fixture {
    Owner *x = nullptr;

    Fixture()
    {
        orvane_textures_init();
        // Has to come before the class is built, which looks the interface up by name.
        tzl_gl_mrt_interface_init();
        if (!g_owner_class) {
            t_tzl_class *c = tzl_class_new("mrt_test_owner", reinterpret_cast<method>(owner_new),
                                           reinterpret_cast<method>(owner_free), (long)sizeof(Owner),
                                           (long)TZL_NEW_OPTIONAL_SYMBOL, 0L);
            // The offsets tell the ob3d and interface code where in Owner their pointers are, so
            // they follow the struct if its fields move.
            tzl_ob3d_setup(c, (long)offsetof(Owner, ob3d), 0xA0018);
            tzl_class_addinterface(c, tzl_class_findbyname(gensym("tzl_gl_mrt_interface")),
                                   (long)offsetof(Owner, iface), 0);
            tzl_class_register(c);
            // Set before the object below is made, because owner_new allocates from this pointer.
            g_owner_class = c;
        }
        x = static_cast<Owner *>(tzl_object_new(gensym("mrt_test_owner"), gensym("mrtctx")));
    }
    ~Fixture()
    {
        if (x) tzl_object_free(x);
    }
    // A copy would free the same owner a second time.
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    // Sends the values as one message and expects 0 back. That doesn't prove the value was taken:
    // a refused capture count answers 0 as well, so tests read the count back. A failing ASSERT
    // here leaves only this helper, not the test.
    void set(const char *attr, std::vector<long> values)
    {
        std::vector<atom> a(values.size());
        for (size_t i = 0; i < values.size(); ++i) atom_setlong(&a[i], values[i]);
        ASSERT_EQ(tzl_object_method_typed(x, gensym(attr), (long)a.size(), a.data(), nullptr), 0) << attr;
    }
    // Null for a slot without a texture, so dim may only be asked for slots that are in use.
    tzl_gl_texture *texture(long i) { return x->iface->capture_textures[i]; }
    long textures()
    {
        long n = 0;
        for (tzl_gl_texture *t : x->iface->capture_textures) n += t != nullptr;
        return n;
    }
    std::vector<long> dim(long i) { return {texture(i)->dim[0], texture(i)->dim[1]}; }
};

TEST(GlMrt, TextureZeroIsThereFromTheStartAndNamedInTheCaptureList)
{
    Fixture f;
    ASSERT_NE(f.x, nullptr);
    ASSERT_NE(f.texture(0), nullptr);
    EXPECT_EQ(f.textures(), 1);
    EXPECT_EQ(f.texture(0)->flip, 0);
    EXPECT_EQ(f.texture(0)->drawto, gensym("mrtctx"));
    symbol *name = tzl_gl_mrt_interface_texture_name(f.x->iface, 0);
    EXPECT_NE(name, gensym(""));
    EXPECT_EQ(tzl_object_findregistered(name), f.texture(0));
    EXPECT_EQ(f.x->ob3d->capture[0], name);
    EXPECT_EQ(tzl_attr_getsym(f.x, gensym("out_name")), name);
    // Texture 0 being named in the list is not enough to capture; that depends on the count, still
    // 0.
    EXPECT_FALSE(ob3d_is_capturing(f.x->ob3d));
}

TEST(GlMrt, CaptureCountMakesAndFreesTextures)
{
    Fixture f;
    struct Step {
        long capture;
        long textures;
    };
    // Counts beyond the 32 slots are clamped, negative ones capture nothing.
    const Step steps[] = {{2, 2}, {3, 3}, {1, 1}, {40, 32}, {-4, 1}, {0, 1}};
    // The steps share one owner, so each starts from the textures the last one left: going from 3
    // to 1 frees two, and going from 40, clamped to 32, to -4 frees 31.
    for (const Step &s : steps) {
        f.set("capture", {s.capture});
        EXPECT_EQ(f.textures(), s.textures) << s.capture;
        // Read back instead of using the step's own number, which may have been clamped.
        const long count = f.x->iface->capture;
        // Starts at 1 because entry 0 keeps its name even at count 0.
        for (long i = 1; i < 32; ++i)
            EXPECT_EQ(f.x->ob3d->capture[i],
                      i < count ? tzl_gl_mrt_interface_texture_name(f.x->iface, i) : gensym(""))
                << "entry " << i << " at capture " << s.capture;
        EXPECT_EQ(f.x->ob3d->capture_count, count);
        EXPECT_EQ(ob3d_is_capturing(f.x->ob3d) != 0, count > 0) << s.capture;
    }
}

TEST(GlMrt, SizeReachesTheCaptureTexturesAndAdaptationUnsetsTextureZero)
{
    Fixture f;
    // One value sets the width alone; the height stays at 240.
    f.set("dim", {640});
    EXPECT_EQ(f.dim(0), (std::vector<long>{640, 240}));
    f.set("capture", {2});
    EXPECT_EQ(f.texture(0)->width, -1) << "adapting: the size comes from the destination again";
    EXPECT_EQ(f.texture(0)->height, -1);
    // Texture 1 exists by now and follows the new size. The second fixture turns this around,
    // setting the size first, and the textures made afterwards take it.
    f.set("dim", {100, 50});
    EXPECT_EQ(f.dim(1), (std::vector<long>{100, 50}));

    Fixture fixed;
    fixed.set("adapt", {0});
    fixed.set("dim", {64, 32});
    fixed.set("capture", {3});
    EXPECT_EQ(fixed.dim(1), (std::vector<long>{64, 32}));
    EXPECT_EQ(fixed.dim(2), (std::vector<long>{64, 32}));
    EXPECT_EQ(fixed.texture(0)->width, 256) << "not adapting: texture 0 keeps its size";
}

TEST(GlMrt, TypeEraseColourAndMultisamplingReachTheCountedTextures)
{
    Fixture f;
    atom half;
    atom_setsym(&half, gensym("half"));
    ASSERT_EQ(tzl_object_method_typed(f.x, gensym("type"), 1, &half, nullptr), 0);
    EXPECT_EQ(f.texture(0)->type, gensym("half")) << "capture 0 reaches texture 0";
    f.set("capture", {2});
    EXPECT_EQ(f.texture(1)->type, gensym("half")) << "a new texture takes texture 0's type";
    atom float32;
    atom_setsym(&float32, gensym("float32"));
    ASSERT_EQ(tzl_object_method_typed(f.x, gensym("type"), 1, &float32, nullptr), 0);
    EXPECT_EQ(f.texture(1)->type, gensym("float32"));
    EXPECT_EQ(tzl_attr_getsym(f.x, gensym("type")), gensym("float32"));

    atom rg[2];
    atom_setfloat(rg, 0.5);
    atom_setfloat(rg + 1, 0.25);
    // Two of four components are given: blue is filled with 0 and alpha with 1, so 0.5 0.25
    // becomes 0.5 0.25 0 1 on both textures.
    ASSERT_EQ(tzl_object_method_typed(f.x, gensym("erase_color"), 2, rg, nullptr), 0);
    for (long i = 0; i < 2; ++i) {
        const float *c = f.texture(i)->erase_color;
        EXPECT_FLOAT_EQ(c[0], 0.5f);
        EXPECT_FLOAT_EQ(c[1], 0.25f);
        EXPECT_FLOAT_EQ(c[2], 0);
        EXPECT_FLOAT_EQ(c[3], 1);
    }
    f.set("fsaa", {1});
    EXPECT_EQ(f.texture(0)->fsaa, 1);
    EXPECT_EQ(f.texture(1)->fsaa, 1);
}

TEST(GlMrt, RenamingAndTheNamesLists)
{
    Fixture f;
    atom n;
    atom_setsym(&n, gensym("mrt_first_out"));
    // Renaming has to change two places together, the name the texture is registered under and
    // entry 0 of the capture list; otherwise the list would name a texture that can't be found.
    ASSERT_EQ(tzl_object_method_typed(f.x, gensym("out_name"), 1, &n, nullptr), 0);
    EXPECT_EQ(tzl_object_findregistered(gensym("mrt_first_out")), f.texture(0));
    EXPECT_EQ(f.x->ob3d->capture[0], gensym("mrt_first_out"));

    atom rv{};
    tzl_object_method(f.x, gensym("gettargetnames"), &rv);
    EXPECT_EQ(atom_gettype(&rv), atomtype_none) << "capture 0: no targets";
    f.set("capture", {3});
    tzl_object_method(f.x, gensym("gettargetnames"), &rv);
    // The caller owns this list. av points into it, so the names are compared before it is freed.
    auto *list = static_cast<atomarray *>(atom_getobj(&rv));
    ASSERT_NE(list, nullptr);
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(list, &ac, &av);
    ASSERT_EQ(ac, 3);
    for (long i = 0; i < 3; ++i) EXPECT_EQ(atom_getsym(av + i), f.x->ob3d->capture[i]);
    object_free(list);

    // Room for all 32 slots; the result is the number of names written, here 3.
    symbol *names[32];
    ASSERT_EQ(tzl_attr_getsym_array(f.x, gensym("out_names"), 32, names), 3);
    EXPECT_EQ(names[0], gensym("mrt_first_out"));
}

TEST(GlMrt, SendOutputReachesEveryCaptureTexture)
{
    Fixture f;
    f.set("capture", {3});
    // The first atom names the message to pass on and the rest are its arguments, so each texture
    // gets dim 64 64.
    atom msg[3];
    atom_setsym(msg, gensym("dim"));
    atom_setlong(msg + 1, 64);
    atom_setlong(msg + 2, 64);
    ASSERT_EQ(tzl_object_method_typed(f.x, gensym("sendoutput"), 3, msg, nullptr), 0);
    for (long i = 0; i < 3; ++i) EXPECT_EQ(f.dim(i), (std::vector<long>{64, 64})) << i;
}

// A material or pass object of the tests: only its presence in the lists counts.
void *plain_object()
{
    // The static local registers the class on the first call only; materials and passes of the
    // tests share it.
    static t_tzl_class *c = [] {
        t_tzl_class *k = tzl_class_new("mrt_test_plain", nullptr, nullptr, (long)sizeof(object),
                                       (long)TZL_NEW_POINTERS, 0L);
        tzl_class_register(k);
        return k;
    }();
    return tzl_object_alloc(c);
}

bool said(const ConsoleCapture &console, const std::string &text)
{
    // Kept in a local so that begin and end belong to the same vector.
    const auto texts = console.texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(GlMrt, MaterialsBoundTheCountAndABoundPassKeepsIt)
{
    Fixture f;
    void *sg = tzl_gl_scenegraph_getscenegraph(gensym("mrtctx"));
    ASSERT_NE(sg, nullptr);
    void *material = plain_object();
    tzl_gl_scenegraph_add_material(sg, material);
    {
        ConsoleCapture console;
        // Over the limit the whole change is refused and the count stays 0. It is not cut down to
        // 3, unlike 40, which becomes 32 when no material is there.
        f.set("capture", {4});
        EXPECT_EQ(f.x->iface->capture, 0);
        EXPECT_TRUE(said(console, "when context contains material objects, max capture count is 3"));
        f.set("capture", {3});
        EXPECT_EQ(f.x->iface->capture, 3);
    }
    // Taken out before the pass goes in, so that the next refusal can only come from the pass.
    tzl_gl_scenegraph_remove_material(sg, material);
    void *pass = plain_object();
    tzl_gl_scenegraph_add_pass(sg, pass);
    {
        ConsoleCapture console;
        // 1 is within the limits, yet a bound pass blocks the change and the count stays 3. The
        // same value is accepted below once the pass is removed.
        f.set("capture", {1});
        EXPECT_EQ(f.x->iface->capture, 3);
        EXPECT_TRUE(said(console, "capture cannot be changed when bound to tzl.gl.pass"));
    }
    tzl_gl_scenegraph_remove_pass(sg, pass);
    f.set("capture", {1});
    EXPECT_EQ(f.x->iface->capture, 1);
    // Both objects have left the scene graph's lists by now, so no list points at them when they
    // are freed.
    tzl_object_free(material);
    tzl_object_free(pass);
}

}  // namespace
