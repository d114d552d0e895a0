// What the toggle, button, menu, drop area, arrows and line boxes keep when saved and
// reopened: each class made with settings, written to its box dictionary, and made
// again from a document holding that dictionary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sysmem.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;

// Checks that box classes write their settings to their dictionary and take the same ones back.
// The test makes a box from a table row, wraps its dictionary in a document with one box entry,
// opens a patcher from that document and reads the listed attributes from both boxes. text_of
// turns an attribute into one string, so that numbers, colours and symbols are compared alike, and
// gives an empty string when no text comes back.
std::string text_of(object *box, const char *attr)
{
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(box, S(attr), &ac, &av);
    long size = 0;
    char *text = nullptr;
    atom_gettext(ac, av, &size, &text, 0);
    std::string s = text ? text : "";
    // The text and the atoms are both allocated for the caller, who frees them once the string
    // holds its own copy.
    sysmem_freeptr(text);
    sysmem_freeptr(av);
    return s;
}

struct SaveCase {
    const char *cls;
    const char *rect;
    const char *attrs;
    std::vector<const char *> checked;
};

TEST_F(VellBoxes, SettingsSurviveSavingAndReopening)
{
    // The arrows row also checks patching_rect: 52.5 is three cells of 17.5, what a 70-unit box
    // keeps with one arrow hidden. Scaling the saved width once more on reopening would show up as
    // a different rectangle.
    const SaveCase cases[] = {
        {"vell.toggle", "10 10 20 20", "@appearance 1 @outputmode 1 @rounded 4 @lcdcolor 0.1 0.2 0.3 1",
         {"appearance", "outputmode", "rounded", "lcdcolor"}},
        {"vell.button", "10 10 20 20", "@transition 2 @blinktime 300 @activebgoncolor 1 0 0 1",
         {"transition", "blinktime", "activebgoncolor"}},
        {"vell.menu", "10 10 100 15", "@appearance 1 @usepicture 1 @remapsvgcolors 1 @lcdbgcolor 0 0 1 1",
         {"appearance", "usepicture", "remapsvgcolors", "lcdbgcolor"}},
        {"vell.drop", "10 10 140 60", "@legend \"Put it here\" @decodemode 0 @textcolor 0 1 0 1",
         {"legend", "decodemode", "textcolor"}},
        {"vell.arrows", "10 10 52.5 15", "@leftarrow 0 @blinktime 400 @arrowcolor 1 1 0 1",
         {"leftarrow", "blinktime", "arrowcolor", "patching_rect"}},
        {"vell.line", "10 10 100 20", "@justification 3 @border 2.5 @arrows 2 @linecolor 1 0 1 1",
         {"justification", "border", "arrows", "linecolor"}},
    };
    for (const SaveCase &c : cases) {
        object *box = make(c.cls, c.rect, c.attrs);
        ASSERT_NE(box, nullptr) << c.cls;
        dictionary *d = dictionary_new();
        jbox_appendtodictionary(reinterpret_cast<jbox *>(box), d);
        // A setting that was not written could still match after reopening if it equals the
        // default, so its presence is checked apart from its value.
        for (const char *attr : c.checked) EXPECT_TRUE(dictionary_hasentry(d, S(attr))) << c.cls << " " << attr;
        dictionary *doc = dictionary_new();
        dictionary *patcher = dictionary_new();
        atomarray *boxes = atomarray_new(0, nullptr);
        atomarray_flags(boxes, 1);  // it frees the box entries with it
        dictionary *wrap = dictionary_new();
        dictionary_appenddictionary(wrap, S("box"), reinterpret_cast<object *>(d));
        atom a;
        atom_setobj(&a, wrap);
        atomarray_appendatom(boxes, &a);
        dictionary_appendlong(patcher, S("fileversion"), 1);
        dictionary_appendatomarray(patcher, S("boxes"), reinterpret_cast<object *>(boxes));
        dictionary_appenddictionary(doc, S("patcher"), reinterpret_cast<object *>(patcher));
        atom pa;
        atom_setobj(&pa, doc);
        auto *reopened = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &pa));
        ASSERT_NE(reopened, nullptr) << c.cls;
        sched_dequeue();
        object *again = jpatcher_get_firstobject(reinterpret_cast<object *>(reopened));
        ASSERT_NE(again, nullptr) << c.cls;
        again = jbox_get_object(again);
        // The first box is still alive in its own patcher, so the two are compared with each other
        // and the table needs no exact spelling of 2.5 or a colour.
        for (const char *attr : c.checked)
            EXPECT_EQ(text_of(again, attr), text_of(box, attr)) << c.cls << " " << attr;
        object_free(reopened);
        object_free(doc);  // the patcher copied what it took
    }
}

}  // namespace
