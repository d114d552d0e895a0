// The height of boxes that show text, in a patcher without a window: a box read from
// its saved keys and a box given a new rectangle both take the height of their text
// laid out in their width, taller or shorter than asked, and a new text gives a new
// height. One line of the default font is 22 high in object and message boxes;
// comments, which grow both ways, keep the size they are given.
#include <string>
#include <utility>
#include <vector>

#include "boxes_in_patcher.h"
#include "objects/ui/uiboxes.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"

namespace {

using namespace builtins_test;

class TextBoxHeight : public BoxesInPatcher {
protected:
    void SetUp() override
    {
        BoxesInPatcher::SetUp();
        comment_initclass();
    }
    object *made(const char *ruvclass, const char *text, double width, double height, double fontsize)
    {
        dictionary *box = dictionary_new();
        dictionary_appendsym(box, gensym("ruvclass"), gensym(ruvclass));
        dictionary_appendstring(box, gensym("text"), text);
        const double r[4] = {10, 10, width, height};
        atom a[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(a + i, r[i]);
        dictionary_appendatoms(box, gensym("patching_rect"), 4, a);
        if (fontsize > 0) dictionary_appendfloat(box, gensym("fontsize"), fontsize);
        return BoxesInPatcher::made(box);
    }
    static rect rect_of(object *box)
    {
        rect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    static void set_height(object *box, double height)
    {
        rect r = rect_of(box);
        r.height = height;
        jbox_set_patching_rect(box, &r);
    }
};

TEST_F(TextBoxHeight, ABoxTakesTheHeightOfItsTextReadOrSet)
{
    struct Case {
        const char *ruvclass, *text;
        double width, asked, fontsize, expected;
    };
    const Case cases[] = {
        {"newobj", "print hello", 75, 22, 0, 22},
        {"newobj", "print hello", 75, 100, 0, 22},
        {"newobj", "print hello", 75, 4, 0, 22},
        // Standard widths hold their texts on one line.
        {"newobj", "loadbang", 60, 22, 0, 22},
        {"newobj", "t b", 60, 20, 0, 22},
        {"newobj", "pack 3 4 5", 50, 22, 0, 35},
        {"newobj", "print out", 70, 22, 14, 24},
        {"newobj", "", 60, 50, 0, 22},
        {"message", "hello", 50, 22, 0, 22},
        {"message", "hello", 50, 100, 0, 22},
        {"message", "hello", 50, 4, 0, 22},
        {"message", "one two three four five", 80, 22, 0, 49},
        // A comment grows both ways: it keeps the size it is given, within the least.
        {"comment", "a note", 100, 100, 0, 100},
        {"comment", "a note", 100, 4, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ruvclass) + " \"" + c.text + "\" " + std::to_string(c.width) + " x " +
                     std::to_string(c.asked));
        // Read from a document with the asked height...
        object *box = made(c.ruvclass, c.text, c.width, c.asked, c.fontsize);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(object_classname(box), gensym(c.ruvclass));
        EXPECT_EQ(rect_of(box).height, c.expected);
        EXPECT_EQ(rect_of(box).width, c.width);
        // ...and given it later, after another one.
        set_height(box, c.expected + 40);
        set_height(box, c.asked);
        EXPECT_EQ(rect_of(box).height, c.expected);
        EXPECT_EQ(rect_of(box).width, c.width);
        jpatcher_deleteobj(patcher_, box);
    }
}

TEST_F(TextBoxHeight, ANewTextGivesTheHeightOfTheNewText)
{
    struct Case {
        const char *ruvclass, *before, *after;
        double width, expected;
    };
    const Case cases[] = {
        {"message", "hello", "set one two three four five", 80, 49},
        {"message", "one two three four five", "set short", 80, 22},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ruvclass) + " " + c.after);
        object *box = made(c.ruvclass, c.before, c.width, 22, 0);
        ASSERT_NE(box, nullptr);
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&ac, &av, c.after), RUV_ERR_NONE);
        typedmess(box, atom_getsym(av), ac - 1, av + 1);
        sysmem_freeptr(av);
        EXPECT_EQ(rect_of(box).height, c.expected);
        EXPECT_EQ(rect_of(box).width, c.width);
        jpatcher_deleteobj(patcher_, box);
    }
}

// Boxes read one after another are measured before they make their fields: each stands
// as high as its own field then makes it, whatever box was measured before it (another
// class, margins, font size or text), in a patcher of tall object boxes and in one of
// standard ones.
TEST_F(TextBoxHeight, BoxesReadInTurnStandAsHighAsTheirOwnFieldsMakeThem)
{
    struct Case {
        const char *ruvclass, *text;
        double width, fontsize, expected, tallexpected;
    };
    const Case cases[] = {
        {"newobj", "print hello", 75, 0, 22, 26},
        {"newobj", "hello", 50, 0, 22, 26},
        // The same text in the same width, with other margins.
        {"message", "hello", 50, 0, 22, 22},
        {"newobj", "print out", 70, 0, 22, 26},
        {"newobj", "print out", 70, 14, 24, 28},
        {"message", "one two three four five", 80, 0, 49, 49},
        {"message", "one two three four five", 80, 14, 0, 0},
        {"newobj", "pack 3 4 5", 50, 0, 35, 39},
        {"newobj", "", 60, 0, 22, 26},
        {"message", "", 50, 0, 22, 22},
    };
    for (const long tall : {1L, 0L}) {
        object_attr_setlong(patcher_, gensym("tallnewobj"), tall);
        const auto named = [tall](const Case &c) {
            return std::string(c.ruvclass) + " \"" + c.text + "\" at " + std::to_string(c.fontsize) +
                   (tall ? ", tall" : "");
        };
        std::vector<object *> boxes;
        for (const Case &c : cases) {
            SCOPED_TRACE(named(c));
            object *box = made(c.ruvclass, c.text, c.width, 30, c.fontsize);
            ASSERT_NE(box, nullptr);
            const double read = rect_of(box).height;
            const double expected = tall ? c.tallexpected : c.expected;
            if (expected > 0) {
                EXPECT_EQ(read, expected);
            }
            boxes.push_back(box);
        }
        // Their own fields, made now, measure them again.
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(named(cases[i]));
            const double read = rect_of(boxes[i]).height;
            ASSERT_NE(jbox_get_textfield(boxes[i]), nullptr);
            set_height(boxes[i], read + 40);
            EXPECT_EQ(rect_of(boxes[i]).height, read);
            EXPECT_EQ(rect_of(boxes[i]).width, cases[i].width);
            jpatcher_deleteobj(patcher_, boxes[i]);
        }
    }
}

// Tall object boxes have 6 above and below their text instead of 4.
TEST_F(TextBoxHeight, ObjectBoxesOfATallPatcherStandTallerByTheirMargins)
{
    object *box = made("newobj", "print hello", 75, 22, 0);
    object *message = made("message", "hello", 50, 22, 0);
    ASSERT_TRUE(box && message);
    for (const auto &[tall, expected] : {std::pair{1L, 26.0}, std::pair{0L, 22.0}}) {
        SCOPED_TRACE(tall);
        object_attr_setlong(patcher_, gensym("tallnewobj"), tall);
        EXPECT_EQ(rect_of(box).height, expected);
        EXPECT_EQ(rect_of(message).height, 22) << "only object boxes";
    }
}

}  // namespace
