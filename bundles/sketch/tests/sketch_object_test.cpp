// The sketch object: its sizes and supersampling, the premultiplied surface it hands
// out, the coordinate conversions, creation failures and the sharing of root contexts.
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/sketch_image.h"
#include "sketch_test_support.h"

namespace {

using namespace sketchtest;

// Compared exactly with Picture::at, so the order is blue, green, red, alpha. Drawn full-strength
// red is likewise expected as 254 with an alpha of 255.
const Bytes kWhite{254, 254, 254, 255};

TEST(GuiSketchObject, SizesAreClampedAndSupersamplingDoublesTheSurface)
{
    // The cases below leave out the third argument, so they share this sketch's root. It has to
    // stay alive through the loop.
    Sketch owner("32 32 1");
    ASSERT_NE(owner.x, nullptr);
    struct Case {
        const char *args;
        // An empty text keeps the default 32 by 32. "4 5000" is raised to 8 and cut to 2048, "7 9"
        // has only its width raised, and "100" keeps the default height.
        long width, height;
    } cases[] = {{"", 32, 32}, {"4 5000", 8, 2048}, {"7 9", 8, 9}, {"100", 100, 32}};
    for (const Case &c : cases) {
        Sketch s(c.args);
        ASSERT_NE(s.x, nullptr) << c.args;
        atom *av = nullptr;
        long ac = 0;
        object_attr_getvalueof(s, S("size"), &ac, &av);
        ASSERT_EQ(ac, 2) << c.args;
        EXPECT_EQ(atom_getlong(av), c.width) << c.args;
        EXPECT_EQ(atom_getlong(av + 1), c.height) << c.args;
        // The values come back in memory the caller has to release, once per case.
        sysmem_freeptr(av);
    }
    EXPECT_EQ(attr_long(owner, "fsaa"), 1);
    Picture p = surface_of(owner);
    ASSERT_NE(p.surface, nullptr);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 64);
    // The message is the inverse of the attribute: nofsaa 1 turns fsaa to 0. The surface shrinks
    // from 64 to 32 a side, so it is fetched again rather than reused.
    object_method(owner, S("nofsaa"), (void *)1);
    EXPECT_EQ(attr_long(owner, "fsaa"), 0);
    p = surface_of(owner);
    ASSERT_NE(p.surface, nullptr);
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 32);
}

TEST(GuiSketchObject, AFreshOrResizedSketchIsPremultipliedWhite)
{
    Sketch s("16 16 1");
    ASSERT_NE(s.x, nullptr);
    Picture p = surface_of(s);
    ASSERT_NE(p.surface, nullptr);
    EXPECT_EQ(p.at(0, 0), kWhite);
    // Supersampling makes the surface 32 by 32, so this is its last pixel.
    EXPECT_EQ(p.at(31, 31), kWhite);
    // The nominal size becomes 2048 by 8, which supersampling doubles to 4096 by 16.
    send(s, "size", "5000 3");
    p = surface_of(s);
    ASSERT_NE(p.surface, nullptr);
    // The attribute clamps as the constructor does.
    EXPECT_EQ(p.width, 4096);
    EXPECT_EQ(p.height, 16);
    EXPECT_EQ(p.at(4095, 15), kWhite);
    keep_picture(p, "sketch_fresh");
}

TEST(GuiSketchObject, WorldAndScreenMeetAtTheCentreInNominalPixels)
{
    // Both runs expect the same numbers. With supersampling on, the surface's centre is at 32, yet
    // the answer has to stay 16.
    for (const char *fsaa : {"1", "0"}) {
        Sketch s("32 32 1");
        ASSERT_NE(s.x, nullptr);
        // The text "0" sends nofsaa 1 and the text "1" sends nofsaa 0.
        object_method(s, S("nofsaa"), (void *)(long)(fsaa[0] == '0'));
        std::vector<double> screen = ask(s, "worldtoscreen", "0 0 0");
        ASSERT_EQ(screen.size(), 3u);
        EXPECT_NEAR(screen[0], 16, 1e-3) << fsaa;
        EXPECT_NEAR(screen[1], 16, 1e-3) << fsaa;
        // No depth is given here, and the answer still has three values, with z at 0.
        std::vector<double> world = ask(s, "screentoworld", "16 16");
        ASSERT_EQ(world.size(), 3u);
        EXPECT_NEAR(world[0], 0, 1e-3) << fsaa;
        EXPECT_NEAR(world[1], 0, 1e-3) << fsaa;
        EXPECT_NEAR(world[2], 0, 1e-3) << fsaa;
        // The top-left corner of the 2D mode's world.
        screen = ask(s, "worldtoscreen", "-1 1 0");
        // World y points up and screen y points down, so world y 1 is screen row 0.
        EXPECT_NEAR(screen[0], 0, 1e-3) << fsaa;
        EXPECT_NEAR(screen[1], 0, 1e-3) << fsaa;
    }
}

TEST(GuiSketchObject, DepthAtPixelReadsTheDepthBufferAtNominalPixels)
{
    Sketch s("32 32 1");
    ASSERT_NE(s.x, nullptr);
    send(s, "default3d");
    // Nothing is drawn yet, so the buffer holds its far value, 1.
    EXPECT_NEAR(ask(s, "depthatpixel", "16 16")[0], 1, 1e-6);
    // The corners stay within half a unit of the centre, which leaves pixel 2, 2 uncovered for the
    // check further down.
    send(s, "quad", "-0.5 0.5 0 0.5 0.5 0 0.5 -0.5 0 -0.5 -0.5 0");
    // The quad at z = 0 seen from 2 units away, between near 0.1 and far 100.
    const double at_quad = ask(s, "depthatpixel", "16 16")[0];
    // Perspective depth crowds towards 1: (1/0.1 - 1/2) / (1/0.1 - 1/100) = 9.5 / 9.99, about
    // 0.951.
    EXPECT_GT(at_quad, 0.5);
    EXPECT_LT(at_quad, 1);
    EXPECT_NEAR(ask(s, "depthatpixel", "2 2")[0], 1, 1e-6);
    // The third value of worldtoscreen is on the same scale as the depth buffer, so projecting the
    // quad's centre must agree with what was drawn there.
    EXPECT_NEAR(ask(s, "worldtoscreen", "0 0 0")[2], at_quad, 1e-3);
}

TEST(GuiSketchObject, ASharingSketchNeedsARootButAFailureDoesNotBlockWhenNoneIsAlive)
{
    // In place before the first creation, so that its error message is caught.
    ConsoleCapture console;
    EXPECT_EQ(make_sketch("32 32 0"), nullptr);
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"sketch: could not create context"});
    // Emptied so that the last expectation sees only what the two later creations print.
    console.clear();
    // No sketch is alive: the failure of the last creation blocks nothing.
    Sketch owner("32 32 1");
    ASSERT_NE(owner.x, nullptr);
    Sketch sharing("24 24");
    ASSERT_NE(sharing.x, nullptr);
    EXPECT_EQ(console.texts(1), std::vector<std::string>{});
}

TEST(GuiSketchObject, SharingSketchesDrawThroughTheirRootAfterTheOwnerIsFreed)
{
    // A plain pointer instead of a Sketch, because the owner is freed in the middle of the test.
    object *owner = make_sketch("32 32 1");
    ASSERT_NE(owner, nullptr);
    std::vector<object *> sharing;
    for (int i = 0; i < 6; ++i) sharing.push_back(make_sketch("20 20"));
    for (object *s : sharing) ASSERT_NE(s, nullptr);
    // The owner goes while six sketches still use its root. Every surface asked for below depends
    // on the root outliving it.
    object_free(owner);
    for (object *s : sharing) {
        Picture p = surface_of(s);
        ASSERT_NE(p.surface, nullptr);
        // 20 nominal pixels doubled, so 39, 39 is the last pixel.
        EXPECT_EQ(p.width, 40);
        EXPECT_EQ(p.at(39, 39), kWhite);
    }
    // A new sharing sketch still finds the root.
    object *late = make_sketch("20 20");
    EXPECT_NE(late, nullptr);
    if (late) object_free(late);
    for (object *s : sharing) object_free(s);
}

TEST(GuiSketchObject, TheSketchMadeCurrentLastIsPublishedUntilItLeaves)
{
    Sketch a("16 16 1");
    Sketch b("16 16");
    ASSERT_NE(a.x, nullptr);
    ASSERT_NE(b.x, nullptr);
    send(a, "setcontext");
    EXPECT_EQ(S("###_t_sketch_###")->thing, a.x);
    // The second setcontext replaces the first sketch without a leavecontext in between.
    send(b, "setcontext");
    EXPECT_EQ(S("###_t_sketch_###")->thing, b.x);
    // Leaving publishes nothing at all; the sketch that was current before does not come back.
    object_method(b, S("leavecontext"));
    EXPECT_EQ(S("###_t_sketch_###")->thing, nullptr);
}

TEST(GuiSketchObject, AnImageBufferCopiesASupersampledSketchAtItsNominalSize)
{
    Sketch s("16 8 1");
    ASSERT_NE(s.x, nullptr);
    send(s, "glcolor", "1 0 0");
    // A 16 by 8 sketch shows world x from -2 to 2, so this quad covers exactly the left half.
    send(s, "quad", "-2 1 0 0 1 0 0 -1 0 -2 -1 0");
    atom side;
    // The image starts with a size other than 16 by 8, so the copy has to change it.
    atom_setlong(&side, 4);
    auto *image = static_cast<t_sketch_image *>(object_new_typed(S("nobox"), S("sketch_image"), 1, &side));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(sketch_image_fromobject(image, s), 0);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 8);
    // The picture only borrows the image's surface and is of no use once the image is freed.
    Picture p{image->surface, image->width, image->height};
    // Column 3 has its centre at world x -2 + 3.5 / 4 = -1.125, inside the quad. Column 12 is at
    // 1.125, outside it.
    EXPECT_EQ(p.at(3, 4), (Bytes{0, 0, 254, 255}));
    EXPECT_EQ(p.at(12, 4), (Bytes{254, 254, 254, 255}));
    object_free(image);
}

TEST(GuiSketchObject, ThePrivateCoreRegistersItsClassesWithTheSuffix)
{
    // Making a sketch also runs find_bundles, which sets the search path and the name-table lines,
    // so it comes before the class lookups.
    Sketch s("16 16 1");
    ASSERT_NE(s.x, nullptr);
    for (const char *name : {"tzl_gl_info_sketch", "tzl_gl_texture_sketch", "tzl_gl_context_view_sketch",
                             "tzl_gl_readback_sketch", "tzl_gl_fbo_sketch", "tzl_gl_scenegraph_sketch",
                             "tzl_gl_camera_sketch", "tzl_gl_render_sketch", "tzl_gl_text_sketch"})
        EXPECT_NE(tzl_class_findbyname(S(name)), nullptr) << name;
    // orvane's own classes are there beside them, and the render class of the copy has
    // only the attributes and messages a sketch uses.
    t_tzl_class *own = tzl_class_findbyname(S("tzl_gl_render"));
    t_tzl_class *copy = tzl_class_findbyname(S("tzl_gl_render_sketch"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(own, copy);
    EXPECT_NE(tzl_class_attr_get(copy, S("drawto")), nullptr);
    EXPECT_NE(tzl_class_attr_get(copy, S("hide_implicit")), nullptr);
    // The attribute is missing from the copy and present in orvane's class, which shows that the
    // two lookups reach different definitions.
    EXPECT_EQ(tzl_class_attr_get(copy, S("fsaa")), nullptr);
    EXPECT_NE(tzl_class_attr_get(own, S("fsaa")), nullptr);
}

TEST(GuiSketchObject, AnOrvaneRenderDestinationEndsTheSketchBeforeItDraws)
{
    Sketch s("16 16 1");
    ASSERT_NE(s.x, nullptr);
    send(s, "glcolor", "1 0 0");
    send(s, "quad", "-1 1 0 1 1 0 1 -1 0 -1 -1 0");
    // Drawing alone made the sketch current; no setcontext was sent.
    EXPECT_EQ(S("###_t_sketch_###")->thing, s.x);
    // orvane's own render destination, drawing into a matrix of its own.
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dim[0] = info.dim[1] = 8;
    void *matrix = tzl_object_new(S("tzl_matrix"), &info);
    ASSERT_NE(matrix, nullptr);
    // The render takes its destination by name, so the matrix has to be registered before the
    // render is made.
    tzl_object_register(matrix, S("sketch_test_orvane_target"));
    atom name;
    atom_setsym(&name, S("sketch_test_orvane_target"));
    void *render = tzl_object_new(S("tzl_gl_render"), 1L, &name);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(tzl_object_classname(render), S("tzl_gl_render"));
    EXPECT_EQ(tzl_object_method(render, S("setup")), nullptr);
    // The render's setup has ended the sketch's turn, so nothing is published any more.
    EXPECT_EQ(S("###_t_sketch_###")->thing, nullptr);
    // The render goes before the matrix it draws into.
    tzl_object_free(render);
    tzl_object_free(matrix);
    // The sketch's drawing was finished and is still there.
    EXPECT_EQ(surface_of(s).at(16, 16), (Bytes{0, 0, 254, 255}));
}

}  // namespace
