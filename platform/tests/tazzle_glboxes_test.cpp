// The engine's box layer for GL: one box class per registered GL class, made from its
// arguments and "@" attributes, taking messages as the object's methods or attributes
// and sending out what the object tells its clients; the box glue answering a box's
// object; and, under the private X server, a render box filling a window box and a
// "tzl.pwindow" box inside a shown patcher, following the box when it moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "pictures.h"
#include "program_run.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systimer.h"
#include "ruv/typedcall.h"
#include "tazzle_recorder.h"
#include "test_atoms.h"
#include "test_json.h"
#include "x_input.h"

namespace {

// The view's event record as the pwindow hands it out (the view's own layout).
struct tzl_gl_event_record_view {
    // The slots are read by position: the pointer test finds x and y in the first two and the
    // button state in the third, which is 1 while pressed and 0 after release.
    atom atoms[8];
    // The number of slots in use; a reader loops up to this count rather than over the whole
    // array.
    int32_t count;
    symbol *kind;
};

using ruvtest::parse_atoms;
using ruvtest::S;

// The GL bundle is found along the search path, as the application's externals are.
void search_bundles()
{
    // A function-local static runs the call once per process, on first use. The stored result is
    // checked on each later call, so a path that could not be added fails each test that needs the
    // bundle and not just the first.
    static const bool searched = path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0) == 0;
    EXPECT_TRUE(searched);
}

// Makes a box as a patch would, from a class name and its typed text. The result may be null, so
// the tests that go on to use the box assert on it first.
object *make_box(const char *cls, const std::string &args)
{
    search_bundles();
    // The name table entry ties the class to the engine's bundle, so that asking for the box can
    // load it. It has to be there before object_new_typed looks the class up.
    nametab_add(S(cls), S("tazzle"), nullptr, 0);
    std::vector<atom> argv = parse_atoms(args);
    return static_cast<object *>(object_new_typed(S("box"), S(cls), (long)argv.size(), argv.data()));
}

// Sends a message with its arguments parsed from text. The result is dropped, so a message the box
// does not understand shows only as a console row, which is why the tests end by comparing
// errors(console).
void send(object *box, const char *msg, const std::string &args = "")
{
    std::vector<atom> argv = parse_atoms(args);
    object_method_typed(box, S(msg), (long)argv.size(), argv.data(), nullptr);
}

std::vector<float> floats(void *x, const char *attr)
{
    float v[8];
    // The attribute's own count decides the length of the vector, up to 8, so comparing it with an
    // expected list also checks how many values the attribute has.
    const long n = tzl_attr_getfloat_array(x, S(attr), 8, v);
    return std::vector<float>(v, v + n);
}

using tazzletest::make_recorder;

// Console rows other than the software renderer's notice.
std::vector<std::string> errors(const ConsoleCapture &console)
{
    // Capturing rows as a list and comparing the whole of it makes an unexpected extra message
    // fail a test as surely as a missing one.
    std::vector<std::string> out;
    for (const std::string &text : console.texts())
        if (text.find("software renderer") == std::string::npos) out.push_back(text);
    return out;
}

TEST(TazzleGlBoxes, EachBoxableGlClassHasABoxThatMakesItsObjectFromItsArguments)
{
    ConsoleCapture console;
    // The first plain word becomes the object's drawto and the "@" words set attributes. The
    // unknown @nosuch is there to show that it costs one console row and does not stop the box
    // from being made.
    object *box = make_box("tzl.gl.render", "tbx_render @erase_color 1 0 0.5 1 @nosuch 3");
    ASSERT_NE(box, nullptr);
    void *ob = ruv_tzl_obex_tzlob_get(box);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(tzl_object_classname(ob), S("tzl_gl_render"));
    EXPECT_EQ(tzl_attr_getsym(ob, S("drawto")), S("tbx_render"));
    EXPECT_EQ(floats(ob, "erase_color"), (std::vector<float>{1, 0, 0.5f, 1}));
    EXPECT_EQ(errors(console), std::vector<std::string>{"tzl.gl.render: no attribute nosuch"});

    // The box classes come from the registered classes: those made from their
    // arguments have one, the others none.
    for (const char *name : {"tzl.gl.render", "tzl.gl.texture", "tzl.gl.info"})
        EXPECT_NE(class_findbyname(S("box"), S(name)), nullptr) << name;
    // These names must have no box: two engine classes not made from box arguments, and the bare
    // prefix with nothing after it.
    for (const char *name : {"tzl.gl.context_view", "tzl.gl.window_impl", "tzl.gl."})
        EXPECT_EQ(class_findbyname(S("box"), S(name)), nullptr) << name;

    // A second class goes through the same path, so the link from box to object is not tied to the
    // render class. Its dim must come back as the 16 by 8 typed here.
    object *texture = make_box("tzl.gl.texture", "tbx_tex @dim 16 8");
    ASSERT_NE(texture, nullptr);
    void *tex = ruv_tzl_obex_tzlob_get(texture);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tzl_object_classname(tex), S("tzl_gl_texture"));
    long dim[2] = {0, 0};
    tzl_attr_getlong_array(tex, S("dim"), 2, dim);
    EXPECT_EQ(std::vector<long>(dim, dim + 2), (std::vector<long>{16, 8}));

    object_free(texture);
    object_free(box);
    EXPECT_EQ(ruv_tzl_obex_tzlob_get(box), nullptr);
    EXPECT_EQ(ruv_tzl_obex_tzlob_get(nullptr), nullptr);
}

// A patch may name any GL box before the render box that would load the engine: every
// box the layer makes is in the engine bundle's line of the name table.
TEST(TazzleGlBoxes, EveryBoxIsInTheNameTableSoAPatchMayNameItFirst)
{
    // Making one GL box loads the engine and registers its classes; without it the walk below
    // would find no boxes. It is kept until the end of the test.
    object *render = make_box("tzl.gl.render", "tbx_names");
    ASSERT_NE(render, nullptr);
    std::vector<std::string> boxes;
    // The callback is a lambda without captures, since it is passed as a plain function pointer.
    // The result list therefore travels through the void pointer argument and is cast back inside.
    tzl_class_funall(
        [](t_tzl_class *c, void *arg) {
            // The prefix "tzl_gl_" is 7 characters long, so "tzl_gl_texture" gives
            // "tzl.gl.texture". Underscores after the prefix stay as they are:
            // "tzl_gl_context_view" would give "tzl.gl.context_view". Classes without a box of
            // that name are left out.
            const std::string name = tzl_class_name(c)->name;
            if (name.rfind("tzl_gl_", 0) != 0) return;
            const std::string box = "tzl.gl." + name.substr(7);
            if (class_findbyname(gensym("box"), gensym(box.c_str())))
                static_cast<std::vector<std::string> *>(arg)->push_back(box);
        },
        &boxes);
    // Guards the loop below, which would pass without checking anything if the list were empty.
    EXPECT_GT(boxes.size(), 20u);
    // The search text ends in " tazzle;" right after the name, so a longer name that merely starts
    // with the same letters cannot stand in for a missing entry.
    const std::string table = ruvtest::read_text_file(std::string(RUV_SOURCE_DIR) + "/init/tazzle-objects.txt");
    for (const std::string &box : boxes)
        EXPECT_NE(table.find("ruv objectfile " + box + " tazzle;"), std::string::npos) << box;
    object_free(render);
}

// The generator, which the GL start leaves out, is registered by the box layer through
// the bundle's exported registration before the boxes are made.
TEST(TazzleGlBoxes, TheBasisFunctionGeneratorHasABoxToo)
{
    ConsoleCapture console;
    object *box = make_box("tzl.gl.bfg", "tbx_bfg @basis noise.cell @dim 32 16");
    ASSERT_NE(box, nullptr);
    void *ob = ruv_tzl_obex_tzlob_get(box);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(tzl_object_classname(ob), S("tzl_gl_bfg"));
    long dim[2] = {0, 0};
    tzl_attr_getlong_array(ob, S("dim"), 2, dim);  // the slab's, through the generator
    EXPECT_EQ(std::vector<long>(dim, dim + 2), (std::vector<long>{32, 16}));
    EXPECT_EQ(errors(console), std::vector<std::string>{});
    object_free(box);
}

TEST(TazzleGlBoxes, MessagesReachTheObjectsAttributesAndWhatItTellsGoesOut)
{
    object *box = make_box("tzl.gl.render", "tbx_messages");
    ASSERT_NE(box, nullptr);
    void *ob = ruv_tzl_obex_tzlob_get(box);
    ConsoleCapture console;
    // A message named like an attribute sets that attribute on the object behind the box, which is
    // then read directly from the object rather than through the box.
    send(box, "erase_color", "0 1 0 1");
    send(box, "drawto", "tbx_elsewhere");
    send(box, "nosuch", "1 2");
    EXPECT_EQ(floats(ob, "erase_color"), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(tzl_attr_getsym(ob, S("drawto")), S("tbx_elsewhere"));
    EXPECT_EQ(errors(console), std::vector<std::string>{"tzl.gl.render: doesn't understand nosuch"});

    object *recorder = make_recorder();
    outlet_add(outlet_nth(box, 0), recorder);
    // The list of heard messages is shared between tests, so it is emptied once the recorder is
    // connected and before anything is told.
    tazzletest::heard().clear();
    std::vector<atom> said = parse_atoms("matrixoutput tbx_m 2");
    atomarray *data = atomarray_new((long)said.size(), said.data());
    // Both notices carry the same atoms, but only "typedmess" may leave the outlet. The single
    // expected entry proves that the first was passed on and that "other" was not.
    tzl_object_notify(ob, S("typedmess"), data);
    tzl_object_notify(ob, S("other"), data);
    object_free(data);
    EXPECT_EQ(tazzletest::heard(), std::vector<std::string>{"matrixoutput tbx_m 2"});
    // The box goes before the recorder, because its outlet is still connected to it.
    object_free(box);
    object_free(recorder);
}

TEST(TazzleGlBoxes, AHandlesBoxSendsWhereItIsAndHowItIsTurned)
{
    object *box = make_box("tzl.gl.handle", "tbx_handle @radius 2");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(floats(ruv_tzl_obex_tzlob_get(box), "radius"), std::vector<float>{2});
    object *recorder = make_recorder();
    outlet_add(outlet_nth(box, 0), recorder);
    tazzletest::heard().clear();
    // No loop runs between the message and the check, so both lines must go out during the call
    // itself, position first and rotate second.
    send(box, "reset");
    EXPECT_EQ(tazzletest::heard(), (std::vector<std::string>{"position 0. 0. 0.", "rotate 0. 0. 0. 1."}));
    object_free(box);
    object_free(recorder);
}

// --- under the private X server ---

// The screen's pixels in a rectangle, as the server has them.
juce::Image read_screen(int x, int y, int width, int height)
{
    // The pixels come from the server and not from the view's own buffer, so a surface that is
    // misplaced, covered or never presented is noticed.
    ruvtest::XInput input;
    return input.screen({x, y, width, height});
}

// Fully opaque, and compared exactly with the pixels read back, with no tolerance.
const juce::Colour kRed(255, 0, 0);

class GuiTazzleGlBoxes : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp, so without a display the patcher interface is not set up and
    // the test body does not run.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        jpatcher_api_init();
    }
};

// A window box of 160 x 120 pixels for the context name.
object *window_box(const char *name)
{
    nametab_add(S("tzl.window"), S("orvane"), nullptr, 0);
    // The four numbers are left, top, right and bottom: 260 - 100 gives the width of 160 and 220 -
    // 100 the height of 120.
    std::vector<atom> args = parse_atoms(std::string(name) + " 100 100 260 220");
    return static_cast<object *>(object_new_typed(S("box"), S("tzl.window"), (long)args.size(), args.data()));
}

// What the window of the context name shows once the render box has erased, drawn and
// swapped, kept as a picture.
juce::Image drawn_window(object *render, const char *name, const char *picture)
{
    send(render, "erase");
    send(render, "drawswap");
    // The loop has to run after the swap so that the new frame can reach the screen before it is
    // read.
    ruvtest::run_loop(50);
    void *view = tzl_object_findregistered(S(name));
    EXPECT_NE(view, nullptr);
    // EXPECT_NE records the failure but does not leave the function. The empty image returned here
    // is what callers catch with isValid().
    if (!view) return {};
    int64_t r[4] = {0, 0, 0, 0};
    tzl_object_method(tzl_object_method(view, S("gettarget")), S("getrect"), r);
    // Only the position is taken from the view's target. The size is fixed to that of window_box,
    // so pixel coordinates in the tests count from the window's top left.
    const juce::Image seen = read_screen(int(r[0]), int(r[1]), 160, 120);
    // The picture is written before any pixel is judged, so a failing run still leaves the frame
    // to look at.
    ruvtest::write_picture(seen, picture);
    return seen;
}

TEST_F(GuiTazzleGlBoxes, RenderBoxErasesAWindowBoxRed)
{
    ConsoleCapture console;
    object *render = make_box("tzl.gl.render", "tbx_w");
    ASSERT_NE(render, nullptr);
    object *window = window_box("tbx_w");
    ASSERT_NE(window, nullptr);
    ruvtest::run_loop(50);
    // The colour is set after the window exists, so it must take effect on the next erase rather
    // than when the context is made.
    send(render, "erase_color", "1 0 0 1");
    const juce::Image seen = drawn_window(render, "tbx_w", "tzl_gl_render_box_window.png");
    ASSERT_TRUE(seen.isValid());
    // The centre and two opposite corners, each 2 pixels in from the edges of 160 x 120, show that
    // the erase covers the whole window and not just a part.
    EXPECT_EQ(seen.getPixelAt(80, 60), kRed);
    EXPECT_EQ(seen.getPixelAt(2, 2), kRed);
    EXPECT_EQ(seen.getPixelAt(157, 117), kRed);
    EXPECT_EQ(errors(console), std::vector<std::string>{});
    object_free(window);
    object_free(render);
}

// The engine's own boxes, as a patcher would hold them: a grid shape under a render
// object drawing into a window shows its torus, a ring around a dark hole.
TEST_F(GuiTazzleGlBoxes, AGridShapeBoxUnderARenderBoxShowsATorusInAWindowBox)
{
    ConsoleCapture console;
    object *render = make_box("tzl.gl.render", "tbx_torus @erase_color 0 0 0 1");
    ASSERT_NE(render, nullptr);
    object *window = window_box("tbx_torus");
    ASSERT_NE(window, nullptr);
    object *shape = make_box("tzl.gl.gridshape", "tbx_torus @shape torus @rad_minor 0.2 @scale 0.5 0.5 0.5");
    ASSERT_NE(shape, nullptr);
    ruvtest::run_loop(50);
    const juce::Image seen = drawn_window(render, "tbx_torus", "tzl_gl_gridshape_box_torus.png");
    ASSERT_TRUE(seen.isValid());
    // A threshold on brightness is used because the ring's exact shade is not the point here; the
    // black erase colour keeps the background well below it.
    const auto lit = [&](int x, int y) { return seen.getPixelAt(x, y).getBrightness() > 0.25f; };
    // The ring lies 0.4 to 0.6 from the centre: about 24 to 36 pixels up and down here.
    EXPECT_FALSE(lit(80, 60)) << "the hole";
    EXPECT_FALSE(lit(62, 60)) << "the hole";
    // Measured from the centre (80, 60), these lie 35 pixels right and left and 32 up and down,
    // within the ring. The hole was probed at 0 and 18 pixels, and the points below lie well
    // outside.
    for (auto [x, y] : {std::pair{115, 60}, {45, 60}, {80, 28}, {80, 92}})
        EXPECT_TRUE(lit(x, y)) << x << " " << y;
    for (auto [x, y] : {std::pair{2, 2}, {157, 117}, {80, 5}, {150, 60}})
        EXPECT_FALSE(lit(x, y)) << x << " " << y;
    EXPECT_EQ(errors(console), std::vector<std::string>{});
    object_free(shape);
    object_free(window);
    object_free(render);
}

// Makes a patcher from attribute text and opens its window; returns null if it could not be made.
// The caller frees it.
object *shown_patcher()
{
    std::vector<atom> atoms = parse_atoms("@defrect 60 60 460 360 @toolbarvisible 0 @statusbarvisible 0");
    dictionary *d = dictionary_new();
    attr_args_dictionary(d, static_cast<short>(atoms.size()), atoms.data());
    atom arg;
    atom_setobj(&arg, d);
    auto *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &arg));
    // The patcher is made from the dictionary but does not take it over, so it is released here
    // whether or not the patcher was made.
    object_free(d);
    if (patcher) object_method(patcher, S("vis"));
    return patcher;
}

// The box's area on the screen.
std::vector<long> screen_rect(object *box, object *view)
{
    rect r{};
    jbox_get_rect_for_view(box, view, &r);
    // Both corners are converted, and the size is their difference, so the width and height are in
    // screen pixels even where the view's scale differs from the canvas.
    long x = 0, y = 0, right = 0, bottom = 0;
    patcherview_canvas_to_screen(view, r.x, r.y, &x, &y);
    patcherview_canvas_to_screen(view, r.x + r.width, r.y + r.height, &right, &bottom);
    return {x, y, right - x, bottom - y};
}

// The context names of a patcher's pwindow boxes, sorted.
std::vector<std::string> pwindow_names(object *patcher)
{
    std::vector<std::string> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_ruvclass(b) == S("tzl.pwindow")) out.push_back(object_attr_getsym(b, S("name"))->name);
    // Sorting makes the result independent of the order in which the patcher keeps its boxes,
    // which may differ after reopening.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(GuiTazzleGlBoxes, APwindowTypedWithAContextNameKeepsItSavedAndReopened)
{
    ConsoleCapture console;
    search_bundles();
    nametab_add(S("tzl.pwindow"), S("tazzle"), nullptr, 0);
    object *patcher = shown_patcher();
    ASSERT_NE(patcher, nullptr);
    // Typed into an object box, the name comes first; an attribute given after it wins.
    object *typed = newobject_sprintf(
        patcher, "@ruvclass newobj @text \"tzl.pwindow tbx_typed\" @patching_rect 10. 10. 40. 22.");
    object *later = newobject_sprintf(
        patcher,
        "@ruvclass newobj @text \"tzl.pwindow tbx_first @name tbx_second\" @patching_rect 200. 10. 40. 22.");
    ASSERT_TRUE(typed && later);
    EXPECT_EQ(pwindow_names(patcher), (std::vector<std::string>{"tbx_second", "tbx_typed"}));
    // The box that replaced the typed object box holds the pwindow of that context.
    void *pw = nullptr;
    // Found by its name and not through the pointer that newobject_sprintf returned, since typing
    // the text replaces the object box with another.
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_attr_getsym(b, S("name")) == S("tbx_typed")) pw = ruv_tzl_obex_tzlob_get(b);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(tzl_attr_getsym(pw, S("name")), S("tbx_typed"));
    char **h = nullptr;
    ASSERT_EQ(jpatcher_savetohandle(reinterpret_cast<jpatcher *>(patcher), &h), 0);
    ASSERT_NE(h, nullptr);
    // The handle's size counts the closing zero byte, which is left out of the string.
    const std::string text(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
    sysmem_freehandle(h);
    // Freed before the text is opened again, so the names checked below can come only from what
    // was saved.
    object_free(patcher);
    dictionary *d = ruvtest::dictionary_from_json(text.c_str());
    ASSERT_NE(d, nullptr);
    atom arg;
    atom_setobj(&arg, d);
    auto *again = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &arg));
    object_free(d);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pwindow_names(again), (std::vector<std::string>{"tbx_second", "tbx_typed"}));
    object_free(again);
}

TEST_F(GuiTazzleGlBoxes, PwindowBoxShowsTheRenderedFrameAtTheBoxAndFollowsItWhenMoved)
{
    ConsoleCapture console;
    search_bundles();
    nametab_add(S("tzl.pwindow"), S("tazzle"), nullptr, 0);
    object *patcher = shown_patcher();
    ASSERT_NE(patcher, nullptr);
    object *pbox =
        newobject_sprintf(patcher, "@ruvclass tzl.pwindow @patching_rect 40 30 200 150 @name tbx_p");
    ASSERT_NE(pbox, nullptr);
    send(pbox, "size", "200 150");
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    // Waits for the box to say it is ready instead of for a fixed time; messages and frames before
    // that would have no view to work on.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_attr_getlong(pbox, S("ready")) != 0; }));
    void *pw = ruv_tzl_obex_tzlob_get(pbox);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(tzl_object_classname(pw), S("tzl_pwindow"));
    EXPECT_EQ(tzl_attr_getsym(pw, S("name")), S("tbx_p"));
    long size[2] = {0, 0};
    long n = 2;
    atom *got = nullptr;
    // With got null on entry the call allocates the atoms and hands them over, hence the
    // sysmem_freeptr. If nothing comes back, size stays 0 by 0 and the check below fails.
    object_attr_getvalueof(pbox, S("size"), &n, &got);
    if (got) {
        size[0] = atom_getlong(got);
        size[1] = atom_getlong(got + 1);
        sysmem_freeptr(got);
    }
    EXPECT_EQ(std::vector<long>(size, size + 2), (std::vector<long>{200, 150}));

    // Without GL the box paints the last matrix it was sent.
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.dimcount = 2;
    info.dim[0] = 4;
    info.dim[1] = 3;
    void *matrix = tzl_object_register(tzl_object_new(S("tzl_matrix"), &info), S("tbx_p_matrix"));
    ASSERT_NE(matrix, nullptr);
    char *cells = nullptr;
    // The info is read back from the matrix because the cell addresses need its dimstride, the
    // byte steps between cells and rows, which the matrix sets itself.
    tzl_object_method(matrix, S("getinfo"), &info);
    tzl_object_method(matrix, S("getdata"), &cells);
    for (long y = 0; y < 3; ++y)
        for (long px = 0; px < 4; ++px) {
            unsigned char *c =
                reinterpret_cast<unsigned char *>(cells + y * info.dimstride[1] + px * info.dimstride[0]);
            // The planes are alpha, red, green and blue in that order, so 255, 0, 0, 255 is opaque
            // blue, the colour looked for on the screen.
            c[0] = 255, c[1] = 0, c[2] = 0, c[3] = 255;
        }
    send(pbox, "tzl_matrix", "tbx_p_matrix");
    ruvtest::run_loop(150);
    {
        const std::vector<long> box = screen_rect(pbox, view);
        const juce::Image painted = read_screen(int(box[0]), int(box[1]), int(box[2]), int(box[3]));
        ruvtest::write_picture(painted, "tzl_pwindow_box_matrix.png");
        // Blue at the middle and near the corner of the 200 x 150 box shows that the 4 x 3 matrix
        // is stretched over it and not painted cell for pixel.
        EXPECT_EQ(painted.getPixelAt(100, 75), juce::Colour(0, 0, 255));
        EXPECT_EQ(painted.getPixelAt(5, 5), juce::Colour(0, 0, 255));
    }

    // The render box is made only now, after the painted matrix has been checked, because its
    // frames will cover what the box paints.
    object *render = make_box("tzl.gl.render", "tbx_p @erase_color 1 0 0 1");
    ASSERT_NE(render, nullptr);
    auto frame = [&] {
        // The first run of the loop lets a move, scroll or change of visibility reach the surface
        // before drawing; the last one lets the frame reach the screen.
        ruvtest::run_loop(100);
        send(render, "erase");
        send(render, "drawswap");
        ruvtest::run_loop(100);
    };
    frame();
    std::vector<long> at = screen_rect(pbox, view);
    ASSERT_EQ(at[2], 200);
    ASSERT_EQ(at[3], 150);
    // The picture takes in 20 pixels around the box, hence 240 x 190, and the box's own top left
    // is at (20, 20) in it. The point (10, 10) is therefore outside.
    juce::Image seen = read_screen(int(at[0]) - 20, int(at[1]) - 20, 240, 190);
    ruvtest::write_picture(seen, "tzl_pwindow_box.png");
    EXPECT_EQ(seen.getPixelAt(20 + 100, 20 + 75), kRed);
    EXPECT_EQ(seen.getPixelAt(20 + 1, 20 + 1), kRed);
    EXPECT_EQ(seen.getPixelAt(20 + 198, 20 + 148), kRed);
    EXPECT_NE(seen.getPixelAt(10, 10), kRed) << "outside the box";

    // The pointer over the box reaches the view as its mouse events, in pixels from the
    // box's top left, with the engine's modifier word (shift).
    using Mouse = long (*)(object *, object *, double, double, long);
    // The method is called through a pointer of its full type, so the coordinates arrive as
    // doubles; the cast has to match the method's real parameters.
    auto mousedown = reinterpret_cast<Mouse>(zgetfn(pbox, S("mousedown")));
    ASSERT_NE(mousedown, nullptr);
    EXPECT_EQ(mousedown(pbox, view, 12, 34, 2), 1);
    tzl_gl_event_record_view *record = nullptr;
    tzl_object_method(pw, S("get_mouse_info"), &record);
    ASSERT_NE(record, nullptr);
    std::vector<long> mouse;
    for (int i = 0; i < record->count; ++i) mouse.push_back(atom_getlong(&record->atoms[i]));
    EXPECT_EQ(mouse, (std::vector<long>{12, 34, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(record->kind, S("mouse"));
    reinterpret_cast<Mouse>(zgetfn(pbox, S("mouseup")))(pbox, view, 13, 35, 0);
    // Read through the pointer obtained before the release, without asking again: the view keeps
    // one record and updates it in place.
    EXPECT_EQ(atom_getlong(&record->atoms[2]), 0);

    // Moved: the surface goes with the box.
    std::vector<atom> moved = parse_atoms("140 120 200 150");
    object_attr_setvalueof(pbox, S("patching_rect"), (long)moved.size(), moved.data());
    frame();
    std::vector<long> now = screen_rect(pbox, view);
    EXPECT_EQ(now[0] - at[0], 100);
    // Read from the old top left. The box moved from (40, 30) to (140, 120), so its centre is now
    // at (200, 165) here, while (50, 40) lies in the old place and outside the new one.
    seen = read_screen(int(at[0]), int(at[1]), 340, 260);
    ruvtest::write_picture(seen, "tzl_pwindow_box_moved.png");
    EXPECT_EQ(seen.getPixelAt(100 + 100, 90 + 75), kRed);
    EXPECT_NE(seen.getPixelAt(50, 40), kRed) << "the old place is left";

    // Scrolled partly out of sight: the surface covers the visible part only.
    rect visible{};
    object_method(view, S("getvisiblecanvasrect"), &visible);
    std::vector<atom> low = parse_atoms("140 0 200 150");
    // The box's top is put 50 above the bottom of the visible area, so 50 of its 150 rows show and
    // the offset must be 50 - 150 = -100.
    atom_setfloat(&low[1], visible.y + visible.height - 50);
    object_attr_setvalueof(pbox, S("patching_rect"), (long)low.size(), low.data());
    frame();
    long patch[4] = {0, 0, 0, 0};
    tzl_attr_getlong_array(pw, S("patch_rect"), 4, patch);
    EXPECT_EQ(patch[2], 200);
    EXPECT_EQ(patch[3], 50);
    long offset[2] = {0, 0};
    tzl_attr_getlong_array(pw, S("vpoffset"), 2, offset);
    EXPECT_EQ(offset[1], -100) << "the box keeps its coordinates: its lower part lies below";
    now = screen_rect(pbox, view);
    seen = read_screen(int(now[0]), int(now[1]), 200, 80);
    ruvtest::write_picture(seen, "tzl_pwindow_box_clipped.png");
    EXPECT_EQ(seen.getPixelAt(100, 25), kRed);
    EXPECT_NE(seen.getPixelAt(100, 70), kRed) << "nothing of the surface below the visible area";

    // The view scrolled down by 40: more of the box shows, and the surface follows.
    std::vector<atom> scrolled(4);
    atom_setfloat(&scrolled[0], visible.x);
    // Scrolling down shows up to 40 more rows. The checks below ask only for more than 50 and less
    // than the whole height, but the relation between height and offset must hold exactly.
    atom_setfloat(&scrolled[1], visible.y + 40);
    atom_setfloat(&scrolled[2], visible.width);
    atom_setfloat(&scrolled[3], visible.height);
    ASSERT_EQ(object_attr_setvalueof(view, S("visiblecanvasrect"), 4, scrolled.data()), 0);
    frame();
    tzl_attr_getlong_array(pw, S("patch_rect"), 4, patch);
    tzl_attr_getlong_array(pw, S("vpoffset"), 2, offset);
    now = screen_rect(pbox, view);
    EXPECT_GT(patch[3], 50) << "more of the box shows";
    EXPECT_LT(patch[3], now[3]);
    // Before the scroll this was 50 - (-100) = 150. With 90 rows showing, the offset would have to
    // be -60 to give the same 150.
    EXPECT_EQ(patch[3] - offset[1], now[3]) << "the viewport still spans the whole box";
    seen = read_screen(int(now[0]), int(now[1]), int(now[2]), int(now[3]));
    ruvtest::write_picture(seen, "tzl_pwindow_box_scrolled.png");
    // Three pixels above and below the surface's lower edge, so the clip must follow the scroll
    // closely.
    EXPECT_EQ(seen.getPixelAt(int(now[2] / 2), int(patch[3]) - 3), kRed);
    EXPECT_NE(seen.getPixelAt(int(now[2] / 2), int(patch[3]) + 3), kRed);

    // Hidden: the box shows again what it paints.
    send(pbox, "visible", "0");
    ruvtest::run_loop(150);
    // Row 25 lies in the part the surface covered a moment ago, so the change of colour is due to
    // hiding it and not to the clipping.
    EXPECT_NE(read_screen(int(now[0]), int(now[1]), 200, 50).getPixelAt(100, 25), kRed);
    send(pbox, "visible", "1");
    frame();
    EXPECT_EQ(read_screen(int(now[0]), int(now[1]), 200, 50).getPixelAt(100, 25), kRed);

    EXPECT_EQ(errors(console), std::vector<std::string>{});
    object_free(render);
    object_free(patcher);
    // The matrix goes last, after the patcher whose box was told to paint it.
    tzl_object_free(matrix);
}

// Counts the frames presented in a context: the view's "swap" notices.
struct SwapCounter {
    // The object header must stay the first member, since the same pointer is used both as a plain
    // object and as a SwapCounter.
    object ob;
    long swaps;
};

void *swapcounter_notify(SwapCounter *x, symbol *, symbol *msg, void *, void *)
{
    if (msg == S("swap")) ++x->swaps;
    return nullptr;
}

SwapCounter *new_swapcounter(symbol *context)
{
    // The class is made and registered once, on the first call, and reused by later counters.
    static ruvclass *c = [] {
        ruvclass *made = class_new("tazzle_swapcounter", nullptr, nullptr, sizeof(SwapCounter), nullptr, 0);
        class_addmethod(made, ruvtest::as_method(swapcounter_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), made);
        return made;
    }();
    auto *x = static_cast<SwapCounter *>(object_alloc(c));
    // Attaching by the context's name is what brings the view's notices to swapcounter_notify.
    // Whoever made the counter must detach it from the same name before freeing it.
    tzl_object_attach(context, x);
    return x;
}

// The main loop with the scheduler's timer running, as in the application.
struct RunningTimer {
    // Tying the timer to a scope stops it even when a failed ASSERT leaves the test early, so it
    // does not run on into the next test.
    RunningTimer() { systimer_start(); }
    ~RunningTimer() { systimer_stop(); }
};

TEST_F(GuiTazzleGlBoxes, WorldDrawsItselfInItsOwnWindowWhileEnabled)
{
    ConsoleCapture console;
    RunningTimer timer;
    object *world = make_box("tzl.world", "tbx_world @erase_color 0 1 0 1 @fps 30 @nosuch 1");
    ASSERT_NE(world, nullptr);
    void *node = ruv_tzl_obex_tzlob_get(world);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tzl_object_classname(node), S("tzl_gl_node"));
    EXPECT_EQ(tzl_attr_getlong(node, S("tzl_world")), 1);
    EXPECT_EQ(tzl_attr_getsym(node, S("name")), S("tbx_world")) << "drawables of the world's name draw in it";
    EXPECT_EQ(object_attr_getfloat(world, S("fps")), 30.0);
    EXPECT_EQ(object_attr_getlong(world, S("enable")), 0);
    symbol *context = tzl_attr_getsym(node, S("drawto"));
    ASSERT_NE(context, nullptr);
    void *view = tzl_object_findregistered(context);
    ASSERT_NE(view, nullptr) << "the world's window is registered under the node's destination";
    SwapCounter *counter = new_swapcounter(context);

    ruvtest::run_loop(200);
    // The counter is attached before anything is enabled, so a frame drawn too early would be
    // counted here.
    EXPECT_EQ(counter->swaps, 0) << "nothing drawn while not enabled";
    send(world, "enable", "1");
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return counter->swaps >= 5; }));
    int64_t r[4] = {0, 0, 0, 0};
    tzl_object_method(tzl_object_method(view, S("gettarget")), S("getrect"), r);
    // The window's size is not given in the test, so it is taken from the view's target and only
    // the middle pixel is checked.
    const juce::Image seen = read_screen(int(r[0]), int(r[1]), int(r[2]), int(r[3]));
    ruvtest::write_picture(seen, "tzl_world_window.png");
    EXPECT_EQ(seen.getPixelAt(int(r[2] / 2), int(r[3] / 2)), juce::Colour(0, 255, 0));

    send(world, "enable", "0");
    ruvtest::run_loop(100);
    // The baseline is taken after a short run of the loop, so a frame already under way when the
    // world was disabled is not held against it.
    const long stopped = counter->swaps;
    ruvtest::run_loop(300);
    EXPECT_EQ(counter->swaps, stopped) << "no frame once disabled";
    send(world, "bang");
    // The loop does not run between the bang and this check, so the frame must be presented within
    // the call, even though the world is disabled.
    EXPECT_EQ(counter->swaps, stopped + 1) << "a bang draws one frame at once";

    // The world reports an unknown "@" word as a message it does not understand, unlike the render
    // box, which says "no attribute".
    EXPECT_EQ(errors(console), std::vector<std::string>{"tzl.world: doesn't understand nosuch"});
    tzl_object_detach(context, counter);
    object_free(counter);
    object_free(world);
    // The window belongs to the world: freeing the box must also take its context name out of the
    // registry.
    EXPECT_EQ(tzl_object_findregistered(context), nullptr);
}

}  // namespace
