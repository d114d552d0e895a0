// The scripted drawing object by message: its sizes, both coordinate modes, autofill,
// the numbers it makes safe, its console errors, the answers of the return-value
// form and the pattern and SVG wrappers, read back from its own surface.
#include "ruv/mgraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/sketch_image.h"
#include "ruv/symbol.h"
#include "surface_pixels.h"
#include "test_atoms.h"

using namespace ruvtest;

namespace {

// Owns one mgraphics object for the length of a scope and drives it by message name, as a script
// would. Copying is deleted because two copies would both free the same object.
struct Drawer {
    explicit Drawer(std::vector<atom> args = {})
    {
        // The class has to be registered before object_new_typed can find it by name. This runs
        // for each Drawer, so the registration must put up with being called again.
        mgraphics_initclass();
        x = static_cast<t_mgraphics *>(object_new_typed(gensym("nobox"), gensym("mgraphics"),
                                                        static_cast<long>(args.size()), args.data()));
    }
    ~Drawer() { object_free(x); }
    Drawer(const Drawer &) = delete;
    Drawer &operator=(const Drawer &) = delete;

    // Sends a message with no place for an answer. The arguments come by value because the typed
    // call takes a pointer to atoms it may change.
    void send(const char *selector, std::vector<atom> args = {})
    {
        object_method_typed(x, gensym(selector), static_cast<long>(args.size()), args.data(), nullptr);
    }
    // The answer atom of a message of the return-value form, and its status.
    atom ask(const char *selector, std::vector<atom> args = {}, long *status = nullptr)
    {
        atom rv;
        // A preset the tests do not expect: a method that leaves the answer alone shows up as the
        // long -99 and not as whatever was in memory.
        atom_setlong(&rv, -99);
        const long r =
            object_method_typed(x, gensym(selector), static_cast<long>(args.size()), args.data(), &rv);
        if (status) *status = r;
        return rv;
    }
    // An answered atom array as doubles; the array is freed.
    std::vector<double> floats(const char *selector, std::vector<atom> args = {})
    {
        atom rv = ask(selector, std::move(args));
        std::vector<double> out;
        // Without an object answer the result is an empty list, so a comparison with expected
        // numbers fails on its size and nothing is read through a wrong pointer.
        if (atom_gettype(&rv) != atomtype_obj) return out;
        auto *a = static_cast<atomarray *>(atom_getobj(&rv));
        long ac = 0;
        atom *av = nullptr;
        // The atoms are read in place from the array, so they must be copied out before the array
        // is freed below.
        atomarray_getatoms(a, &ac, &av);
        for (long i = 0; i < ac; ++i) {
            // A wrong item type is reported but does not stop the loop, so the array is still
            // freed.
            EXPECT_EQ(atom_gettype(av + i), atomtype_float) << selector << " item " << i;
            out.push_back(atom_getfloat(av + i));
        }
        object_free(a);
        return out;
    }
    void relative(long on) { object_attr_setlong(x, gensym("relative_coords"), on); }
    // Reads the point straight from the context, in the context's own units. The get_current_point
    // message converts back in relative mode: after line_to 2 1 on a 200 × 100 surface this gives
    // 200, 0 while the message answers 2, 1.
    pt current_point()
    {
        pt p{0, 0};
        jgraphics_get_current_point(x->g, &p.x, &p.y);
        return p;
    }

    t_mgraphics *x = nullptr;
};

// Integer atom; F below makes a floating one. Tests mix the two where a method should take either
// kind of number.
atom L(long v)
{
    return along(v);
}
atom F(double v)
{
    return afloat(v);
}

TEST(Mgraphics, MakesItsOwnSurfaceOrWaitsForItsOwner)
{
    struct Case {
        std::vector<atom> args;
        long width, height;
    };
    // No size gives 64 × 64, a single number serves for both sides, and a side below 1 is raised
    // to 1: -5 becomes 1, and so does the float 0.0.
    const Case cases[] = {{{}, 64, 64}, {{L(100), L(-5)}, 100, 1}, {{L(7)}, 7, 7}, {{F(0.0), F(3.0)}, 1, 3}};
    for (const Case &c : cases) {
        Drawer d(c.args);
        // Fatal, because the checks after it need the object to have made its context.
        ASSERT_NE(d.x->g, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_width(d.x->surface), c.width);
        EXPECT_EQ(jgraphics_image_surface_get_height(d.x->surface), c.height);
        EXPECT_EQ(d.x->size[0], c.width);
        EXPECT_EQ(d.x->size[1], c.height);
        EXPECT_EQ(d.x->autosketch, 1);
        EXPECT_EQ(d.x->autopaint, 0);
    }
    Drawer owner;
    // An object as first argument becomes the owner, and then no context or size is made. The
    // owner is declared first so that it is destroyed last.
    Drawer owned({aobj(owner.x)});
    EXPECT_EQ(owned.x->owner, &owner.x->ob);
    EXPECT_EQ(owned.x->g, nullptr);
    EXPECT_EQ(owned.x->size[0], 0);
    // For an owned object, init leaves the two flags the other way round from those of an object
    // with its own surface.
    owned.send("init");
    EXPECT_EQ(owned.x->autosketch, 0);
    EXPECT_EQ(owned.x->autopaint, 1);
}

TEST(Mgraphics, DrawsInRelativeCoordinates)
{
    Drawer d({L(200), L(100)});
    // In relative mode the origin is the centre, y points up and one unit is half the height. Here
    // that is 50 pixels, so a point maps to x = 100 + 50·x and y = 50 - 50·y; 2, 1 lands on 200,
    // 0, the top right corner.
    d.relative(1);
    d.send("move_to", {L(0), L(0)});
    EXPECT_DOUBLE_EQ(d.current_point().x, 100);
    EXPECT_DOUBLE_EQ(d.current_point().y, 50);
    d.send("line_to", {L(2), L(1)});
    EXPECT_DOUBLE_EQ(d.current_point().x, 200);
    EXPECT_DOUBLE_EQ(d.current_point().y, 0);
    EXPECT_EQ(d.floats("get_current_point"), (std::vector<double>{2, 1}));
    // An offset is scaled and its y flipped, but the centre is not added: -1, 0.5 is -50, -25
    // pixels, taking 200, 0 to 150, -25.
    d.send("rel_line_to", {F(-1), F(0.5)});
    EXPECT_DOUBLE_EQ(d.current_point().x, 150);
    EXPECT_DOUBLE_EQ(d.current_point().y, -25);

    // A translation keeps its sign: downwards on screen.
    d.send("translate", {L(1), L(1)});
    t_jmatrix m;
    jgraphics_get_matrix(d.x->g, &m);
    EXPECT_DOUBLE_EQ(m.x0, 50);
    EXPECT_DOUBLE_EQ(m.y0, 50);
    // The message divides the two offsets by the 50-pixel unit again, so it answers the 1, 1 that
    // was sent.
    EXPECT_EQ(d.floats("get_matrix"), (std::vector<double>{1, 0, 0, 1, 1, 1}));
    // Takes the translation off again, so that the pixel positions checked below are plain surface
    // positions.
    d.send("identity_matrix");

    // Lengths scale by half the height: a square of side 0.2 is 10 pixels.
    d.send("new_path");
    d.send("set_source_rgba", {L(0), L(0), L(1), L(1)});
    // The corner -2, 1 is pixel 0, 0, so the square covers 0 to 10 both ways: pixel 5 is inside
    // and pixel 11 outside.
    d.send("rectangle", {F(-2), F(1), F(0.2), F(0.2)});
    d.send("fill");
    EXPECT_TRUE(pixel_near(d.x->surface, 5, 5, kBlue));
    EXPECT_TRUE(pixel_near(d.x->surface, 11, 5, kClear));
    d.send("set_line_width", {F(0.1)});
    // The width is scaled on the way in, 0.1 × 50 = 5, but is answered in pixels; unlike the
    // current point it is not converted back.
    atom width = d.ask("get_line_width");
    EXPECT_DOUBLE_EQ(atom_getfloat(&width), 5);

    d.relative(0);
    d.send("move_to", {L(3), L(4)});
    EXPECT_EQ(d.floats("get_current_point"), (std::vector<double>{3, 4}));
}

TEST(Mgraphics, AutofillFillsOnlyTheClosedShapes)
{
    Drawer d({L(20), L(20)});
    object_attr_setlong(d.x, gensym("autofill"), 1);
    d.send("set_source_rgb", {L(1), L(0), L(0)});
    d.send("rectangle", {L(0), L(0), L(10), L(10)});
    // The rectangle is already painted although no fill was sent.
    EXPECT_TRUE(pixel_near(d.x->surface, 5, 5, kRed));
    // The arc stops just short of a full turn and is an open shape, so it stays in the path. Its
    // centre is still clear until the explicit fill, which closes the outline.
    d.send("arc", {L(15), L(15), L(4), L(0), F(6.28)});
    EXPECT_TRUE(pixel_near(d.x->surface, 15, 15, kClear));
    d.send("fill");
    EXPECT_TRUE(pixel_near(d.x->surface, 15, 15, kRed));
}

TEST(Mgraphics, NumbersTheCoreCannotTakeBecomeZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double given, taken;
    };
    // The cases sit on both edges of the accepted range. 2^1023 and 2^-1022 become 0, while their
    // neighbours 2^1022 and 2^-1021 pass unchanged. Infinities and NaN become 0 as well, and
    // ordinary numbers and their signs are kept.
    const Case cases[] = {{inf, 0},
                          {-inf, 0},
                          {std::nan(""), 0},
                          {std::ldexp(1.0, 1023), 0},
                          {-std::ldexp(1.5, 1023), 0},
                          {std::ldexp(1.0, -1022), 0},
                          {std::ldexp(1.0, -1021), std::ldexp(1.0, -1021)},
                          {std::ldexp(1.0, 1022), std::ldexp(1.0, 1022)},
                          {-3.5, -3.5},
                          {0.0, 0.0}};
    for (const Case &c : cases) {
        atom a = F(c.given);
        // 77 is not an expected result in the table, so an output that was left unwritten fails
        // the check.
        double out = 77;
        mgraphics_doubles_from_atoms(1, &a, 1, &out);
        // Compared exactly: an accepted number must come through without rounding.
        EXPECT_EQ(out, c.taken) << c.given;
    }
    double kept[3] = {7, 8, 9};
    atom one = L(2);
    // One atom for three slots writes the first slot and leaves the rest as they were, so a caller
    // can put defaults in beforehand.
    mgraphics_doubles_from_atoms(1, &one, 3, kept);
    EXPECT_EQ(kept[0], 2);
    EXPECT_EQ(kept[2], 9);

    Drawer d({L(20), L(20)});
    // The same rule reached through messages: the bad x becomes 0 and the good y beside it is
    // kept, so the message is not dropped as a whole.
    d.send("move_to", {F(inf), F(5)});
    EXPECT_DOUBLE_EQ(d.current_point().x, 0);
    EXPECT_DOUBLE_EQ(d.current_point().y, 5);
    d.send("set_line_width", {F(std::nan(""))});
    EXPECT_DOUBLE_EQ(jgraphics_get_line_width(d.x->g), 0);
}

TEST(Mgraphics, ReportsWhatItCannotDraw)
{
    Drawer d({L(20), L(20)});
    Drawer owner;
    // An owned object has no context until it is handed one, which is what the two "no jgraphics
    // context" cases rely on.
    Drawer owned({aobj(owner.x)});
    struct Case {
        Drawer *to;
        const char *selector;
        std::vector<atom> args;
        std::string console;
    };
    const Case cases[] = {
        {&d, "rectangle", {L(1), L(2), L(3)}, "mgraphics: not enough arguments for rectangle"},
        {&d, "set_dash", {L(4)}, "mgraphics: not enough arguments for set_dash"},
        {&d, "curve_to", {}, "mgraphics: not enough arguments for curve_to"},
        {&owned, "move_to", {L(1), L(2)}, "mgraphics: no jgraphics context"},
        {&owned, "fill", {}, "mgraphics: no jgraphics context"},
        {&d, "in_fill", {L(1)}, "mgraphics: in_fill needs x and y args"},
    };
    for (const Case &c : cases) {
        // A new capture for each case, so that the comparison with a one-line list also fails on a
        // second or leftover message.
        ConsoleCapture cap;
        c.to->ask(c.selector, c.args);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{c.console}) << c.selector;
    }
    ConsoleCapture cap;
    // Calls the drawing dispatcher directly with a name it does not know, to reach its own error
    // and not that of the message lookup.
    mgraphics_call_jgraphics_method(d.x, gensym("draw_a_dragon"), 0, nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"mgraphics: draw_a_dragon is an unrecognized method"});
}

TEST(Mgraphics, RelativeModeWithoutAHeightDoesNothingAndSaysSo)
{
    // An owner's object starts at 0 × 0; here it has been handed a context but no size.
    Drawer painter({L(20), L(20)});
    Drawer owned({aobj(painter.x)});
    // The context is borrowed: painter still owns it, and the size of owned stays 0 × 0.
    owned.x->g = painter.x->g;
    owned.relative(1);
    ConsoleCapture cap;
    owned.send("move_to", {L(0), L(0)});
    owned.send("set_source_rgb", {L(1), L(0), L(0)});
    owned.send("rectangle", {L(0), L(0), L(1), L(1)});
    owned.send("paint");
    // Two lines for four messages: move_to and rectangle carry coordinates that need the height,
    // while the colour and the paint do not and go through in silence.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "mgraphics: relative coordinates need a height; set the size first",
                               "mgraphics: relative coordinates need a height; set the size first"}));
    // The unconverted messages still ran.
    EXPECT_TRUE(pixel_near(painter.x->surface, 3, 3, kRed));
    // The borrowed context is handed back before the two objects are destroyed, so that painter
    // alone is left holding it.
    owned.x->g = nullptr;
}

TEST(Mgraphics, LineCapsJoinsAndDashesByName)
{
    Drawer d({L(10), L(10)});
    struct Case {
        const char *name;
        long cap, join;
    };
    // Each name is sent both as a cap and as a join. A name that belongs to the other setting, or
    // to neither, selects 0: "square" is cap 2 but join 0. The order matters too: "nothing"
    // follows "bevel", so join must go from 2 back to 0 and not keep its old value.
    const Case cases[] = {{"butt", 0, 0},  {"round", 1, 1}, {"square", 2, 0},
                          {"miter", 0, 0}, {"bevel", 0, 2}, {"nothing", 0, 0}};
    for (const Case &c : cases) {
        d.send("set_line_cap", {asym(c.name)});
        d.send("set_line_join", {asym(c.name)});
        EXPECT_EQ(jgraphics_get_line_cap(d.x->g), c.cap) << c.name;
        EXPECT_EQ(jgraphics_get_line_join(d.x->g), c.join) << c.name;
    }
    d.send("set_line_cap", {asym("round")});
    atom cap = d.ask("get_line_cap");
    EXPECT_EQ(atom_getsym(&cap), gensym("round"));

    Drawer owner;
    Drawer owned({aobj(owner.x)});
    // Without a context the getters still answer, with the default names butt and miter. The width
    // has no such default and answers -1, with -1 as status too.
    cap = owned.ask("get_line_cap");
    atom join = owned.ask("get_line_join");
    long status = 0;
    atom width = owned.ask("get_line_width", {}, &status);
    EXPECT_EQ(atom_getsym(&cap), gensym("butt"));
    EXPECT_EQ(atom_getsym(&join), gensym("miter"));
    EXPECT_EQ(atom_getfloat(&width), -1);
    EXPECT_EQ(status, -1);

    // A dash of 4 on, 4 off leaves a gap in a line drawn across.
    d.send("set_source_rgb", {L(0), L(0), L(0)});
    d.send("set_line_width", {L(2)});
    // The cap was left at round above. With a width of 2, round ends would reach one pixel into
    // the gap from either side.
    d.send("set_line_cap", {asym("butt")});
    // The line is drawn from 0 to 4, skipped from 4 to 8 and drawn again from 8, so pixel 2 is
    // black and pixel 6 clear. At width 2 around y = 5 the stroke covers rows 4 and 5.
    d.send("set_dash", {L(4), L(4)});
    d.send("move_to", {L(0), L(5)});
    d.send("line_to", {L(10), L(5)});
    d.send("stroke");
    EXPECT_TRUE(pixel_near(d.x->surface, 2, 5, kBlack));
    EXPECT_TRUE(pixel_near(d.x->surface, 6, 5, kClear));
    // Lengths of zero turn dashing off: pixel 6, which fell in the gap before, is now painted.
    d.send("set_dash", {L(0), L(0)});
    d.send("move_to", {L(0), L(8)});
    d.send("line_to", {L(10), L(8)});
    d.send("stroke");
    EXPECT_TRUE(pixel_near(d.x->surface, 6, 8, kBlack));
}

TEST(Mgraphics, AnswersWithNewObjects)
{
    Drawer d({L(20), L(20)});
    // The answer is a new object that belongs to the caller, as are the path and the font list
    // further down; the test frees each of them.
    atom rv = d.ask("pattern_create_linear", {L(0), L(0), L(20), L(0)});
    ASSERT_EQ(atom_gettype(&rv), atomtype_obj);
    auto *pattern = static_cast<object *>(atom_getobj(&rv));
    EXPECT_EQ(object_classname(pattern), gensym("mgraphics_pattern"));
    atom type;
    object_method_typed(pattern, gensym("get_type"), 0, nullptr, &type);
    EXPECT_EQ(atom_getsym(&type), gensym("linear"));
    // A stop is an offset followed by red, green, blue and alpha: red at the left end, blue at the
    // right.
    atom stop1[5] = {F(0), F(1), F(0), F(0), F(1)}, stop2[5] = {F(1), F(0), F(0), F(1), F(1)};
    object_method_typed(pattern, gensym("add_color_stop_rgba"), 5, stop1, nullptr);
    object_method_typed(pattern, gensym("add_color_stop_rgba"), 5, stop2, nullptr);
    atom extend = asym("reflect");
    object_method_typed(pattern, gensym("set_extend"), 1, &extend, nullptr);
    object_method_typed(pattern, gensym("get_extend"), 0, nullptr, &extend);
    EXPECT_EQ(atom_getsym(&extend), gensym("reflect"));
    d.send("set_source", {aobj(pattern)});
    object_free(pattern);  // the context keeps the pattern while it is the source
    d.send("paint");
    // The wide tolerance is for the gradient itself. The centre of pixel 0 lies at 0.5 of 20, or
    // 2.5 % of the way, so its red is already about 6 of 255 below full; pixel 19 mirrors this.
    EXPECT_TRUE(pixel_near(d.x->surface, 0, 10, kRed, 16));
    EXPECT_TRUE(pixel_near(d.x->surface, 19, 10, kBlue, 16));

    // Three numbers are enough here; alpha may be left out.
    rv = d.ask("pattern_create_rgba", {F(0), F(1), F(0)});
    pattern = static_cast<object *>(atom_getobj(&rv));
    object_method_typed(pattern, gensym("get_type"), 0, nullptr, &type);
    EXPECT_EQ(atom_getsym(&type), gensym("solid"));
    d.send("set_source", {aobj(pattern)});
    // The green pattern has to survive this message, which the fill of the copied path below
    // confirms by its colour.
    d.send("set_source", {L(3)});  // ignored
    object_free(pattern);

    d.send("new_path");
    d.send("rectangle", {L(2), L(3), L(4), L(5)});
    // Copying leaves the current path in place: the extents and the hit tests that follow still
    // see the rectangle.
    rv = d.ask("copy_path");
    auto *path = static_cast<object *>(atom_getobj(&rv));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(object_classname(path), gensym("mgraphics_path"));
    // The answer is two corners, not a corner and a size: 2 + 4 = 6 and 3 + 5 = 8.
    EXPECT_EQ(d.floats("fill_extents"), (std::vector<double>{2, 3, 6, 8}));
    atom inside = d.ask("in_fill", {L(3), L(4)});
    atom outside = d.ask("in_fill", {L(9), L(4)});
    EXPECT_EQ(atom_gettype(&inside), atomtype_long);
    EXPECT_EQ(atom_getlong(&inside), 1);
    EXPECT_EQ(atom_getlong(&outside), 0);
    d.send("new_path");
    // The path was emptied just before, so the pixel filled next can come only from the copy.
    d.send("append_path", {aobj(path)});
    d.send("fill");
    EXPECT_TRUE(pixel_near(d.x->surface, 4, 5, kGreen));
    object_free(path);

    d.send("scale", {L(2), L(3)});
    // The scale is 2 across and 3 down, so 1, 1 goes to 2, 3 on the device and 4, 6 comes back as
    // 2, 2.
    EXPECT_EQ(d.floats("user_to_device", {L(1), L(1)}), (std::vector<double>{2, 3}));
    EXPECT_EQ(d.floats("device_to_user", {L(4), L(6)}), (std::vector<double>{2, 2}));

    rv = d.ask("getfontlist");
    ASSERT_EQ(atom_gettype(&rv), atomtype_obj);
    auto *fonts = static_cast<atomarray *>(atom_getobj(&rv));
    EXPECT_GT(atomarray_getsize(fonts), 0);
    EXPECT_LE(atomarray_getsize(fonts), 512);
    atom first;
    atomarray_getindex(fonts, 0, &first);
    EXPECT_EQ(atom_gettype(&first), atomtype_sym);
    object_free(fonts);
    d.send("select_font_face", {asym("Arial"), asym("italic"), asym("bold")});
    d.send("set_font_size", {L(20)});
    const std::vector<double> extents = d.floats("font_extents");
    ASSERT_EQ(extents.size(), 3u);
    // A loose lower bound at size 20, because exact metrics depend on the font the machine
    // supplies. The text width below is treated the same way.
    EXPECT_GT(extents[2], 15);
    const std::vector<double> size = d.floats("text_measure", {asym("wide text")});
    ASSERT_EQ(size.size(), 2u);
    EXPECT_GT(size[0], 40);
}

TEST(Mgraphics, DrawsImagesAndRecolouredDrawings)
{
    sketch_image_init();
    atom two[2] = {L(2), L(2)};
    auto *image =
        static_cast<t_sketch_image *>(object_new_typed(gensym("nobox"), gensym("sketch_image"), 2, two));
    atom white[4] = {F(1), F(1), F(1), F(1)};
    object_method_typed(image, gensym("clear"), 4, white, nullptr);
    Drawer d({L(20), L(20)});
    // After the image come the source rectangle and then the target, each as x, y, width, height.
    // The 2 × 2 image is stretched over the lower right quarter, so 15, 15 is white and 5, 5
    // untouched.
    d.send("image_surface_draw", {aobj(image), L(0), L(0), L(2), L(2), L(10), L(10), L(10), L(10)});
    EXPECT_TRUE(pixel_near(d.x->surface, 15, 15, kWhite));
    EXPECT_TRUE(pixel_near(d.x->surface, 5, 5, kClear));
    object_free(image);

    const char *square =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
        "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
    // The markup itself is the argument here; the last part of the test passes a file name in the
    // same place.
    atom text = asym(square);
    auto *svg =
        static_cast<t_mgraphics_svg *>(object_new_typed(gensym("nobox"), gensym("mgraphics_svg"), 1, &text));
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->loaded, 1);
    double size[2] = {0, 0};
    object_attr_getdouble_array(svg, gensym("size"), 2, size);
    EXPECT_EQ(size[0], 10);
    EXPECT_EQ(size[1], 10);
    // Two colours of four numbers each, the one to replace and its replacement: opaque red becomes
    // opaque blue.
    atom map[8] = {F(1), F(0), F(0), F(1), F(0), F(0), F(1), F(1)};
    object_method_typed(svg, gensym("mapcolor"), 8, map, nullptr);
    // With no rectangle given, the drawing appears at the origin in its own size of 10 × 10.
    d.send("svg_render", {aobj(svg)});
    EXPECT_TRUE(pixel_near(d.x->surface, 5, 5, kBlue));
    // Drops the colour map, so the second rendering, placed in the right half, shows the original
    // red. The blue one before it shows that the map acts when rendering and leaves the loaded
    // drawing as it was.
    object_method_typed(svg, gensym("mapreset"), 0, nullptr, nullptr);
    d.send("svg_render", {aobj(svg), L(10), L(0), L(10), L(10)});
    EXPECT_TRUE(pixel_near(d.x->surface, 15, 5, kRed));
    object_free(svg);

    ConsoleCapture cap;
    atom missing = asym("no-such-drawing.svg");
    object *none =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("mgraphics_svg"), 1, &missing));
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"could not locate svg file: no-such-drawing.svg"});
    object_free(none);
}

// An object of the outside video library's namespace that hands out a new 4 × 2
// green surface each time it is asked: the caller owns it (the leak check sees one
// that is not released).
struct FakeFrame {
    // The object header comes first, so that a pointer to the frame can be used as a pointer to an
    // object.
    object ob;
};
t_jsurface *fake_frame_surface(FakeFrame *)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 2);
    const jrgba green{0, 1, 0, 1};
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 4; ++x) jgraphics_image_surface_set_pixel(s, x, y, &green);
    return s;
}

TEST(Mgraphics, FindsImagesInTheVideoLibrarysNamespaceOnlyWhenThereAreSome)
{
    Drawer d({L(8), L(8)});
    long status = 0;
    {
        // Nothing registered: the name is taken as a file for a temporary image buffer,
        // which stays blank at its default size.
        ConsoleCapture cap;
        // The same message is sent again once a frame is registered. The width tells which path
        // was taken: 32 for the blank buffer, 4 for the surface of the frame.
        atom rv = d.ask("pattern_create_for_surface", {asym("tzl_matrix"), asym("frame")}, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"sketch_image: can't find file frame"});
        auto *blank = static_cast<t_mgraphics_pattern *>(atom_getobj(&rv));
        EXPECT_EQ(jgraphics_image_surface_get_width(jgraphics_pattern_get_surface(blank->pattern)), 32);
        object_free(blank);
    }

    // A static local, so the class is made and registered once per process even if the test is run
    // repeatedly.
    static ruvclass *c = [] {
        ruvclass *k = class_new("mgraphicstest_frame", nullptr, nullptr, sizeof(FakeFrame), nullptr, 0);
        class_addmethod(k, as_method(fake_frame_surface), "get_image_surface", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *frame = static_cast<FakeFrame *>(object_alloc(c));
    object_register(gensym("tazzle"), gensym("frame"), frame);
    // Both spellings must find the frame: its bare name, and its name after tzl_matrix.
    for (auto args :
         {std::vector<atom>{asym("frame")}, std::vector<atom>{asym("tzl_matrix"), asym("frame")}}) {
        atom rv = d.ask("pattern_create_for_surface", args, &status);
        ASSERT_EQ(status, 0);
        auto *pattern = static_cast<t_mgraphics_pattern *>(atom_getobj(&rv));
        t_jsurface *s = jgraphics_pattern_get_surface(pattern->pattern);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(jgraphics_image_surface_get_width(s), 4);
        object_free(pattern);
    }
    // Drawn at the origin without scaling: the frame ends at x = 4, so pixel 3 is green and pixel
    // 5 still clear.
    d.send("image_surface_draw_fast", {asym("frame")});
    EXPECT_TRUE(pixel_near(d.x->surface, 3, 1, kGreen));
    EXPECT_TRUE(pixel_near(d.x->surface, 5, 1, kClear));
    // The name is taken back before the object is freed, so that it cannot lead to freed memory in
    // a later lookup.
    object_unregister(frame);
    object_free(frame);
}

// An owner that paints a green square and counts its paints and the views it got.
struct Painter {
    object ob;
    int paints;
    object *view;
};
// The paint method receives just the owner and the view, so this tells it which scripted object to
// draw through. It must be set before the first parentpaint.
t_mgraphics *g_painted_by = nullptr;
void painter_paint(Painter *p, object *view)
{
    // The count shows whether a paint got through, and the stored view shows that it was passed on
    // unchanged.
    ++p->paints;
    p->view = view;
    // The owner's drawing goes to the context the scripted object was handed.
    jgraphics_set_source_rgba(g_painted_by->g, 0, 1, 0, 1);
    jgraphics_rectangle(g_painted_by->g, 0, 0, 4, 4);
    jgraphics_fill(g_painted_by->g);
    jgraphics_scale(g_painted_by->g, 3, 3);  // undone by the restore around the paint
}

TEST(Mgraphics, PaintsThroughItsOwnerOnlyWithAContextAndAView)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("mgraphicstest_painter", nullptr, nullptr, sizeof(Painter), nullptr, 0);
        class_addmethod(k, as_method(painter_paint), "paint", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *owner = static_cast<Painter *>(object_alloc(c));
    owner->paints = 0;
    Drawer canvas({L(10), L(10)});
    Drawer d({aobj(owner)});
    g_painted_by = d.x;
    object *view = &canvas.x->ob;  // any object stands for the view here

    // The three sends add one condition at a time: neither context nor view, then a context alone,
    // then both. Only the last one reaches the owner.
    d.send("parentpaint");
    EXPECT_EQ(owner->paints, 0) << "no context yet";
    // Borrowed from canvas, so what the owner paints can be read from the surface of canvas.
    d.x->g = canvas.x->g;
    d.send("parentpaint");
    EXPECT_EQ(owner->paints, 0) << "no view yet";
    d.x->view = view;
    d.send("parentpaint");
    EXPECT_EQ(owner->paints, 1);
    EXPECT_EQ(owner->view, view);
    EXPECT_TRUE(pixel_near(canvas.x->surface, 2, 2, kGreen));
    t_jmatrix m;
    jgraphics_get_matrix(canvas.x->g, &m);
    // The owner left a scale of 3 behind; a 1 here means that the state was saved before the paint
    // and restored after it.
    EXPECT_EQ(m.xx, 1);
    // An owner that is no box has nothing to redraw; the own surface is cleared.
    d.send("redraw");
    canvas.send("clear_surface");
    EXPECT_TRUE(pixel_near(canvas.x->surface, 2, 2, kClear));
    // The borrowed context and view are let go before d is destroyed; both belong to canvas.
    d.x->g = nullptr;
    d.x->view = nullptr;
    object_free(owner);
}

TEST(Mgraphics, AnImageBufferTakesItsPixelsUnpremultiplied)
{
    Drawer d({L(3), L(2)});
    // Half-transparent red is held premultiplied on the surface, with red scaled down to about 128
    // along with alpha.
    d.send("set_source_rgba", {L(1), L(0), L(0), F(0.5)});
    d.send("paint");
    sketch_image_init();
    atom from = aobj(d.x);
    // Given a scripted object in place of a size, the buffer takes both its size, 3 × 2, and its
    // pixels from that object.
    auto *image =
        static_cast<t_sketch_image *>(object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, &from));
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    long stride = 0, pixel = 0;
    unsigned char *p =
        jgraphics_image_surface_lockpixels_readonly(image->surface, 0, 0, 3, 2, &stride, &pixel);
    ASSERT_NE(p, nullptr);
    // The bytes of a pixel are read here as blue, green, red, alpha, so alpha is at 3 and red at
    // 2.
    const int alpha = p[3];
    // 0.5 × 255 is 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(alpha, 128, 1);
    // Dividing by alpha brings red back to full: 128 × 255 / 128 = 255, with one step allowed for
    // rounding.
    EXPECT_GE(p[2], 254);  // red, back from about 128
    EXPECT_EQ(p[1], 0);
    // The pointer is valid only while the pixels are locked, so the checks come first; the unlock
    // then comes before the image is freed.
    jgraphics_image_surface_unlockpixels_readonly(image->surface, p);
    object_free(image);
}

}  // namespace
