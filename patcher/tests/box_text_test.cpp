// Text of boxes with a text field: justification into the field's code, the font
// size floor and the old documents' size rule, a font change keeping a text's line
// count and the share of its width, and re-flowing to a line count landing where
// the 2-unit steps of the width would, and a box scaled with its font ending where a
// font change followed by the new rectangle would take it.
#include <cmath>
#include <string>

#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jbox_text.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::S;

// Made by the first SetUp and kept for the tests after it; textbox_new allocates from it, so it
// must be set before a box is created.
ruvclass *g_textbox = nullptr;

// Builds in a fixed order: allocate, jbox_new with the creation arguments, then jbox_ready once
// that succeeded. A failure on the way returns null, with the allocated object freed.
void *textbox_new(symbol *, long argc, atom *argv)
{
    auto *b = static_cast<jbox *>(object_alloc(g_textbox));
    if (!b) return nullptr;
    if (jbox_new(b, boxflag_textfield, argc, argv) != RUV_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    jbox_ready(b);
    return b;
}

void textbox_free(jbox *b)
{
    jbox_free(b);
}

// Width and height work both ways in lay_out: they go in as the size offered to the text and hold
// what the field answered afterwards.
struct Layout {
    double width = 0, height = 0, minwidth = 0;
    long lines = 0;
};

class BoxText : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        if (!g_textbox) {
            g_textbox =
                class_new("boxtexttest", reinterpret_cast<method>(textbox_new),
                          reinterpret_cast<method>(textbox_free), sizeof(jbox), nullptr, atomtype_gimme, 0);
            jbox_initclass(g_textbox, boxflag_textfield | boxflag_fontattrs | boxflag_textjustification);
            class_register(S("box"), g_textbox);
        }
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    // Creates the box as a document would, from a dictionary with its rectangle, at a fixed
    // position of 10, 10. The patcher and the dictionary are the two creation arguments. Null
    // comes back if creation fails.
    jbox *box(const char *text, double width, double height = 22)
    {
        dictionary *d = dictionary_new();
        atom r[4];
        atom_setfloat(r, 10);
        atom_setfloat(r + 1, 10);
        atom_setfloat(r + 2, width);
        atom_setfloat(r + 3, height);
        dictionary_appendatoms(d, S("patching_rect"), 4, r);
        atom a[2];
        atom_setobj(a, p);
        atom_setobj(a + 1, d);
        auto *b = static_cast<jbox *>(object_new_typed(S("box"), S("boxtexttest"), 2, a));
        // Freed before the null check, so a failed creation releases the dictionary too.
        object_free(d);
        if (!b) return nullptr;
        b->state &= ~JBOX_STATE_TEXTDEFERRED;  // no window here: sized at once
        jbox_settext(b, text);
        return b;
    }
    static rect rect_of(jbox *b)
    {
        rect r{};
        jbox_get_rect_for_sym(reinterpret_cast<object *>(b), S("patching_rect"), &r);
        return r;
    }
    // Asks the text field how the box's text falls into a given size. The minimum height is
    // collected because the message has a place for it, and then dropped.
    static Layout lay_out(jbox *b, double w, double h)
    {
        Layout l;
        l.width = w;
        l.height = h;
        double minheight = 0;
        object_method(jbox_get_textfield(reinterpret_cast<object *>(b)), S("getlayoutinfo"),
                      reinterpret_cast<void *>(0L), &l.width, &l.height, &l.lines, &l.minwidth, &minheight);
        return l;
    }
    // The re-flow as a walk of every 2-unit step: the width and height it ends at.
    static std::pair<double, double> stepped(jbox *b, long n)
    {
        const rect r = rect_of(b);
        const Layout first = lay_out(b, r.width, r.height);
        // Too many lines means widening, otherwise narrowing. A box 300 wide with one line, asked
        // for two, is tried at 298, then 296, and so on.
        const double step = first.lines > n ? 2 : -2;
        for (double w = std::max(first.minwidth, r.width) + step;; w += step) {
            const Layout l = lay_out(b, w, r.height);
            if (l.lines == n) return {w, l.height};
            // The walk gives up past 1200 when widening, or below the text's minimum width when
            // narrowing. It then answers the box's own width, or the minimum width if that is
            // larger.
            if (w > 1200 || l.minwidth > w) return {std::max(l.minwidth, r.width), l.height};
        }
    }
    jpatcher *p = nullptr;
};

TEST_F(BoxText, JustificationGoesIntoTheFieldsLowBits)
{
    jbox *b = box("hello", 100);
    ASSERT_NE(b, nullptr);
    object *field = jbox_get_textfield(reinterpret_cast<object *>(b));
    ASSERT_NE(field, nullptr);
    // A bit above the justification code is set first, to show that writing the code leaves the
    // rest of the field's value alone.
    object_attr_setlong(field, S("justification"), 0x10);
    struct Case {
        long set, stored, code;
    };
    // Setting 1 must give 0x14 and setting 2 after it 0x12, not 0x16, so the old code has to be
    // cleared each time. The out-of-range 5 is stored as 0.
    for (const Case c : {Case{0, 0, 1}, Case{1, 1, 4}, Case{2, 2, 2}, Case{5, 0, 1}}) {
        SCOPED_TRACE(c.set);
        object_attr_setlong(b, S("textjustification"), c.set);
        EXPECT_EQ(object_attr_getlong(b, S("textjustification")), c.stored);
        EXPECT_EQ(object_attr_getlong(field, S("justification")), 0x10 | c.code);
    }
}

TEST_F(BoxText, FontSizesHaveAFloorAndOldDocumentsConvertTheirs)
{
    jbox *b = box("hello", 100);
    ASSERT_NE(b, nullptr);
    object_attr_setfloat(b, S("fontsize"), 2);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(b, S("fontsize")), 4);
    // The file version has to be set before the size, because the conversion is applied as the
    // size is set.
    object_attr_setlong(p, S("fileversion"), 0);
    object_attr_setfloat(b, S("fontsize"), 9);
    // A font of the same name and size supplies the ratio the expected value divides by. With a
    // ratio of 1.2, for example, 9 would become 10.
    t_jfont *f = jfont_create(jbox_get_fontname(reinterpret_cast<object *>(b))->name, 0, 0, 9);
    ASSERT_NE(f, nullptr);
    const double ratio = jfont_get_heighttocharheightratio(f);
    jfont_destroy(f);
    EXPECT_NEAR(object_attr_getfloat(b, S("fontsize")), 9 * 1.333333333333 / ratio, 1e-9);
}

TEST_F(BoxText, AFontChangeKeepsTheLineCountAndTheShareOfTheWidth)
{
    jbox *b = box("one two three four five six seven eight nine ten", 90, 60);
    ASSERT_NE(b, nullptr);
    long before = 0, after = 0;
    double ratio = 0, ratio_after = 0;
    jbox_measuretext(b, S("patching_rect"), &before, &ratio);
    // The text must really wrap at width 90; with a single line, keeping the count would prove
    // little.
    ASSERT_GE(before, 3);
    const double size = object_attr_getfloat(b, S("fontsize"));
    object_attr_setfloat(b, S("fontsize"), 2 * size);
    jbox_measuretext(b, S("patching_rect"), &after, &ratio_after);
    EXPECT_EQ(after, before);
    EXPECT_GT(rect_of(b).width, 90 * 1.5) << "widened with the text";
    EXPECT_NEAR(ratio_after, ratio, 0.05);
}

TEST_F(BoxText, RelineLandsWhereTheTwoUnitStepsWould)
{
    struct Case {
        const char *text;
        double width;
        long lines;
    };
    const Case cases[] = {
        {"a short text that fits", 300, 2},                                   // narrows
        {"alpha beta gamma delta epsilon zeta eta theta iota", 80, 2},        // widens
        {"alpha beta gamma delta epsilon zeta eta theta iota kappa", 60, 1},  // widens to one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        jbox *b = box(c.text, c.width, 200);
        ASSERT_NE(b, nullptr);
        // Computed before the re-flow, since stepped starts from the box's present rectangle,
        // which jbox_reline changes.
        const std::pair<double, double> want = stepped(b, c.lines);
        jbox_reline(b, S("patching_rect"), c.lines);
        // The expected width never goes under 10, even if the steps end at a narrower one.
        EXPECT_DOUBLE_EQ(rect_of(b).width, std::max(want.first, 10.0));
        object_free(b);
    }
    // Text that no width up to the limit puts on one line keeps its own width.
    std::string longtext;
    // Sixty words of six characters each, spaces included, make 360 characters.
    for (int k = 0; k < 60; ++k) longtext += "wordy ";
    jbox *b = box(longtext.c_str(), 100, 200);
    ASSERT_NE(b, nullptr);
    jbox_reline(b, S("patching_rect"), 1);
    const Layout l = lay_out(b, 100, 200);
    EXPECT_DOUBLE_EQ(rect_of(b).width, std::max(l.minwidth, 100.0));
}

// Scaling a box's rectangle with its font gives what changing the font, setting the
// rectangle and re-flowing the text to its old line count give, in both of the box's
// views, whichever view is scaled.
TEST_F(BoxText, ScalingWithTheFontEndsWhereAFontChangeAndTheNewRectangleWould)
{
    struct Case {
        const char *text;
        double width, height;
        bool presentation;
        const char *which;
        double factor;
    };
    // The cases mix growing and shrinking, one line and several, and boxes with and without a
    // presentation view.
    const Case cases[] = {
        {"+ 1", 40, 22, false, "patching_rect", 1.5},
        {"+ 1", 40, 22, true, "patching_rect", 0.6},
        {"one two three four five six seven eight nine ten", 90, 60, false, "patching_rect", 1.7},
        {"one two three four five six seven eight nine ten", 90, 60, true, "patching_rect", 0.7},
        {"one two three four five six seven eight nine ten", 90, 60, true, "presentation_rect", 1.4},
        {"alpha beta gamma delta", 300, 22, true, "presentation_rect", 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.which + " x" + std::to_string(c.factor));
        // Two equal boxes: one is scaled in a single call, the other is taken through the separate
        // steps, and the two are compared.
        jbox *scaled = box(c.text, c.width, c.height), *changed = box(c.text, c.width, c.height);
        ASSERT_NE(scaled, nullptr);
        ASSERT_NE(changed, nullptr);
        symbol *which = S(c.which);
        for (jbox *b : {scaled, changed}) {
            if (!c.presentation) continue;
            object_attr_setlong(b, S("presentation"), 1);
            // The presentation width is 0.8 of the patching width, 72 for 90, so a mix-up of the
            // two views shows in the numbers.
            rect pr{200, 50, c.width * 0.8, c.height};
            jbox_set_rect_for_sym(reinterpret_cast<object *>(b), S("presentation_rect"), &pr);
        }
        rect now{};
        jbox_get_rect_for_sym(reinterpret_cast<object *>(scaled), which, &now);
        // The target also moves by 5 and 7, so the position is tested along with the size. A 40 by
        // 22 box scaled by 1.5 becomes 60 by 33.
        rect to{now.x + 5, now.y + 7, now.width * c.factor, now.height * c.factor};
        const double font = jbox_get_fontsize(reinterpret_cast<object *>(scaled));

        jbox_setrect_scalefontsize(reinterpret_cast<object *>(scaled), which, &to);

        long lines = 0;
        // The line count is taken before anything changes, because it is the old count that the
        // re-flow must restore.
        jbox_measuretext(changed, which, &lines, nullptr);
        // The font follows the height's ratio, 33 / 22 = 1.5 in the first case. It comes before
        // the rectangle because a font change alters the box's width by itself, which would spoil
        // a rectangle set earlier.
        jbox_setfontsize(changed, font * to.height / now.height);
        jbox_set_rect_for_sym(reinterpret_cast<object *>(changed), which, &to);
        jbox_reline(changed, which, lines);

        EXPECT_DOUBLE_EQ(jbox_get_fontsize(reinterpret_cast<object *>(scaled)),
                         jbox_get_fontsize(reinterpret_cast<object *>(changed)));
        // Without this, two boxes that both ignored the scaling would agree and pass.
        EXPECT_NE(jbox_get_fontsize(reinterpret_cast<object *>(scaled)), font);
        // Both views are compared although only one was scaled, since they share the font and a
        // change of it can resize the other.
        for (const char *view : {"patching_rect", "presentation_rect"}) {
            SCOPED_TRACE(view);
            rect got{}, want{};
            jbox_get_rect_for_sym(reinterpret_cast<object *>(scaled), S(view), &got);
            jbox_get_rect_for_sym(reinterpret_cast<object *>(changed), S(view), &want);
            EXPECT_DOUBLE_EQ(got.x, want.x);
            EXPECT_DOUBLE_EQ(got.y, want.y);
            EXPECT_DOUBLE_EQ(got.width, want.width);
            EXPECT_DOUBLE_EQ(got.height, want.height);
        }
        object_free(scaled);
        object_free(changed);
    }
}

}  // namespace
