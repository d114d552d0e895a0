// The box text field through a box made with the text flag in a patcher: setting
// text, fitting the box to it (held width, leading and trailing newlines, empty
// text, no wrapping), a box whose sizing waits for a visible view, the measurement
// cache emptied by a change of margins, painting through a view whose context draws
// into an image, and a text field made without an owner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// The jbox has to stay the first member: the same pointer is handed out as a TextBox, a jbox and
// an object, and the casts in the fixture rely on all three sharing one address. The count goes up
// by one for each "textchanged" message the box gets.
struct TextBox {
    jbox b;
    long changes;
};

// Both classes are made once and kept for the whole run; a non-null g_box is the sign that both
// have been registered.
ruvclass *g_box = nullptr;
ruvclass *g_view = nullptr;

// The object header comes first so that a View pointer can be passed wherever an object is
// expected. The tests write the other members directly, and the field under test gets the view
// only as an object.
struct View {
    object ob;
    char locked;
    char presentation;
    object *jgraphics;
};

void *textbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<TextBox *>(object_alloc(g_box));
    if (!x) return nullptr;
    if (jbox_new(&x->b, boxflag_textfield, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Zeroed after jbox_new, so whatever was counted while the box was being built is dropped. The
    // tests then expect exactly 1 after the first new text.
    x->changes = 0;
    jbox_ready(&x->b);
    return x;
}

void textbox_free(TextBox *x)
{
    jbox_free(&x->b);
}

void textbox_textchanged(TextBox *x)
{
    ++x->changes;
}

void make_classes()
{
    // SetUp calls this before each test, so without the early return the second test would
    // register both classes again.
    if (g_box) return;
    g_box = class_new("tftestbox", reinterpret_cast<method>(textbox_new),
                      reinterpret_cast<method>(textbox_free), sizeof(TextBox), nullptr, atomtype_gimme, 0);
    jbox_initclass(g_box, boxflag_textfield);
    class_addmethod(g_box, reinterpret_cast<method>(textbox_textchanged), "textchanged", atomtype_cant, 0);
    class_register(S("box"), g_box);
    g_view = class_new("tftestview", nullptr, nullptr, sizeof(View), nullptr, 0);
    // The attributes point at View's own members by offset, so a plain assignment such as
    // view->locked = 1 is what a reader of the attribute gets.
    class_addattr(g_view, attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(View, locked)));
    class_addattr(g_view, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr,
                                          offsetof(View, presentation)));
    class_addattr(g_view,
                  attr_offset_new("jgraphics", S("object"), 0, nullptr, nullptr, offsetof(View, jgraphics)));
    class_register(S("nobox"), g_view);
}

class TextField : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        make_classes();
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override { object_free(patcher); }

    // Makes a box at 10, 10 that is 22 high. The class takes its arguments as a list, here the
    // patcher followed by the dictionary with the saved keys; the dictionary belongs to this
    // helper and is freed once the box is made. With shown false the deferred state bit is left as
    // the box set it. The caller frees the box before TearDown frees the patcher.
    TextBox *box(double width = 100, bool shown = true)
    {
        dictionary *d = dictionary_new();
        atom r[4];
        atom_setfloat(r, 10);
        atom_setfloat(r + 1, 10);
        atom_setfloat(r + 2, width);
        atom_setfloat(r + 3, 22);
        dictionary_appendatoms(d, S("patching_rect"), 4, r);
        atom a[2];
        atom_setobj(a, patcher);
        atom_setobj(a + 1, d);
        auto *b = static_cast<TextBox *>(object_new_typed(S("box"), S("tftestbox"), 2, a));
        object_free(d);
        // The patcher has no window here; a shown box sizes itself at once.
        if (b && shown) b->b.state &= ~JBOX_STATE_TEXTDEFERRED;
        return b;
    }
    static object *field(TextBox *b) { return jbox_get_textfield(reinterpret_cast<object *>(b)); }
    static rect rect_of(TextBox *b)
    {
        rect r{};
        jbox_get_rect_for_sym(reinterpret_cast<object *>(b), S("patching_rect"), &r);
        return r;
    }
    static double line_height(TextBox *b)
    {
        t_jfont *f = jbox_createfont(reinterpret_cast<object *>(b));
        t_jgraphics_font_extents e{};
        jfont_extents(f, &e);
        jfont_destroy(f);
        return e.height;
    }
    // Measures with the box's own font, so the expected heights follow whatever font the machine
    // supplies instead of fixed numbers. The width and line count are needed only as places to
    // write to.
    static double measured_height(TextBox *b, const char *text, double wrap)
    {
        t_jfont *f = jbox_createfont(reinterpret_cast<object *>(b));
        double w = 0, h = 0;
        long n = 0;
        jfont_text_measuretext_wrapped(f, text, 1, &w, &h, &n, wrap);
        jfont_destroy(f);
        return h;
    }
    object *patcher = nullptr;
};

TEST_F(TextField, SettingTheSameTextChangesNothing)
{
    TextBox *b = box();
    ASSERT_NE(field(b), nullptr);
    EXPECT_EQ(object_method(field(b), S("settext"), "abc"), nullptr);
    EXPECT_EQ(b->changes, 1);
    EXPECT_EQ(object_method(field(b), S("settext"), "abc"), nullptr);
    EXPECT_EQ(b->changes, 1);
    // A null text is refused with -1 and leaves the old text in place, which the next line checks;
    // an accepted text returns null, even when it is the same as before.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(field(b), S("settext"), nullptr)), -1);
    EXPECT_STREQ(static_cast<const char *>(object_method(field(b), S("getptr"))), "abc");
    object_method(field(b), S("appendtext"), "de");
    object_method(field(b), S("prependtext"), ">");
    EXPECT_STREQ(static_cast<const char *>(object_method(field(b), S("getptr"))), ">abcde");
    // Far longer than the six characters held so far, so the stored text has to grow and still
    // come back whole.
    std::string longer(200, 'x');
    EXPECT_EQ(object_method(field(b), S("settext"), longer.c_str()), nullptr);
    EXPECT_EQ(std::string(static_cast<const char *>(object_method(field(b), S("getptr")))), longer);
    object_free(b);
}

TEST_F(TextField, TheBoxFitsItsTextWithItsWidthHeld)
{
    // For the second text the extra lines are the two newlines before "abc" and the one after it.
    // They are added to the measured height as whole font lines.
    struct Case {
        const char *text;
        long extra_lines;  // newlines before and after the text
    } cases[] = {{"one\ntwo\nthree", 0}, {"\n\nabc\n", 3}, {"", 0}};
    for (const Case &c : cases) {
        TextBox *b = box(100);
        object_attr_setchar(field(b), S("editwhenunlocked"), 1);
        object_method(field(b), S("settext"), c.text);
        const rect r = rect_of(b);
        EXPECT_EQ(r.width, 100) << c.text;
        if (*c.text) {
            // The margins take 8 of the width and 6 of the height, so text in a box 100 wide wraps
            // at 92. Taking off 0.0001 before rounding up keeps float noise from adding a pixel:
            // 40.00005 gives 40, not 41.
            const double expect =
                std::ceil(measured_height(b, c.text, 92) + c.extra_lines * line_height(b) - 0.0001) + 6;
            EXPECT_NEAR(r.height, expect, 1e-6) << c.text;
        } else {
            // An empty text still keeps room for one line plus the margins. This is only a lower
            // bound, as the box may stay higher.
            EXPECT_GE(r.height, std::ceil(line_height(b) - 0.0001) + 6);
        }
        object_free(b);
    }
}

TEST_F(TextField, WithoutWrappingALongParagraphStaysOnOneLine)
{
    TextBox *b = box(100);
    object *f = field(b);
    object_attr_setchar(f, S("wordwrap"), 0);
    const char *text = "a paragraph much longer than the box it sits in";
    object_method(f, S("settext"), text);
    // Width and height go in as the size on offer and come back as the size the text needs, so
    // they must be set before the call.
    double w = 100, h = 22, minw = 0, minh = 0;
    long lines = 0;
    object_method(f, S("getlayoutinfo"), reinterpret_cast<void *>(1), &w, &h, &lines, &minw, &minh);
    t_jfont *font = jbox_createfont(reinterpret_cast<object *>(b));
    double whole = 0;
    jfont_text_measure(font, text, &whole, nullptr);
    jfont_destroy(font);
    EXPECT_EQ(lines, 1);
    // With wrapping off the width asked for is the whole paragraph plus the 8 of side margins,
    // well past the 100 offered. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(w, std::ceil(whole - 0.0001) + 8, 1.0);
    object_free(b);
}

// Sized the same with a window and without one: what a document holds must not
// depend on whether it was seen.
TEST_F(TextField, ABoxWithoutAVisibleViewResizesAsAShownOne)
{
    TextBox *hidden = box(100, false), *shown = box(100, true);
    for (TextBox *b : {hidden, shown}) {
        object_attr_setchar(field(b), S("editwhenunlocked"), 1);
        object_method(field(b), S("settext"), "one\ntwo\nthree\nfour");
    }
    // Checked first because the equality below would also hold if neither box had resized.
    EXPECT_GT(rect_of(shown).height, 22);
    EXPECT_EQ(rect_of(hidden).height, rect_of(shown).height);
    object_free(hidden);
    object_free(shown);
}

TEST_F(TextField, AChangeOfMarginsEmptiesTheCache)
{
    TextBox *b = box(100);
    object *f = field(b);
    object_method(f, S("settext"), "abc");
    double w1 = 100, h1 = 22;
    object_method(f, S("getlayoutinfo"), reinterpret_cast<void *>(1), &w1, &h1, nullptr, nullptr, nullptr);
    atom m[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(m + i, 10);
    object_attr_setvalueof(f, S("textmargins"), 4, m);
    // Starts again from the same 100 by 22, since the first call wrote its answer into its own
    // pair; the two results then differ only by the margins.
    double w2 = 100, h2 = 22;
    object_method(f, S("getlayoutinfo"), reinterpret_cast<void *>(1), &w2, &h2, nullptr, nullptr, nullptr);
    // Margins of 10 on each side add up to 20 both ways. The defaults add up to 8 across and 6
    // down, so the differences are 20 - 8 = 12 and 20 - 6 = 14. A measurement kept from the first
    // call would make both 0.
    EXPECT_NEAR(w2 - w1, 12, 1e-6);
    EXPECT_NEAR(h2 - h1, 14, 1e-6);
    object_free(b);
}

TEST_F(TextField, PaintsIntoTheViewsContextButNotWhereItIsEdited)
{
    TextBox *b = box(100);
    object_method(field(b), S("settext"), "HHHH");
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 22);
    t_jgraphics *g = jgraphics_create(surface);
    auto *view = static_cast<View *>(object_alloc(g_view));
    view->locked = 1;
    view->jgraphics = reinterpret_cast<object *>(g);
    // Counts the pixels of the 100 by 22 image that are more than half opaque, so faint edges of
    // the letters don't count.
    auto inked = [surface] {
        int n = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 100; ++x) n += surface->image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
        return n;
    };
    // The edited view has to be tried first: nothing clears the image between the two paints, so
    // ink from a normal paint would spoil the check for 0.
    object_method(field(b), S("seteditview"), view);
    object_method(field(b), S("paint"), view);
    EXPECT_EQ(inked(), 0);
    EXPECT_EQ(object_attr_getchar(field(b), S("isediting")), 1);
    // A null view ends the editing, after which the same paint call draws the text.
    object_method(field(b), S("seteditview"), nullptr);
    object_method(field(b), S("paint"), view);
    EXPECT_GT(inked(), 20);
    t_jtextlayout *layout = nullptr;
    // The layout comes back through the last argument and is the caller's to destroy; the null
    // result means success.
    EXPECT_EQ(object_method(field(b), S("newtextlayout"), view, &layout), nullptr);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(jtextlayout_getnumchars(layout), 4);
    jtextlayout_destroy(layout);
    // Released in the reverse order of making: the view holds a bare pointer to the context, and
    // the context draws into the surface.
    object_free(view);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    object_free(b);
}

TEST_F(TextField, AFieldNeedsItsOwner)
{
    // The capture has to exist before the field is asked for, or the error line would be missed.
    // Comparing the whole list also shows that nothing else was posted.
    ConsoleCapture cap;
    EXPECT_EQ(object_new_typed(S("nobox"), S("textfield"), 0, nullptr), nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"textfield_new: first parameter needs to be the owner."});
}

}  // namespace
