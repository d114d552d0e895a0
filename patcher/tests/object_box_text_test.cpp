// The typed text of object boxes of every length: short texts held in the box record
// itself and longer ones in a block of their own read, save, open again and are
// retyped from one kind to the other unchanged, and whether a text made its object is
// kept beside the text whichever way it is held.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "patcher_test_support.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"

using patcher_test::PatcherTest;
using patcher_test::document_text;

namespace {

struct Text {
    const char *text;
    long failed;  // 1 when the text names no class
};

// Lengths around the longest text a box holds in its record (six bytes).
const Text kTexts[] = {
    {"+ 1", 0},                                 // the usual short text
    {"+ 123", 0},                               // five bytes
    {"+ 1234", 0},                              // six: the longest held in the record
    {"+ 12345", 0},                             // seven: the shortest in a block
    {"p caf\xc3\xa9", 0},                       // seven bytes, six characters
    {"zl.nosuch", 1},                           // a missing class, in a block
    {"nosuch", 1},                              // a missing class, in the record
    {"p a rather longer name for the box", 0},  // well past it
};

std::string text_of(object *box)
{
    char *t = jnewobj_gettext(box);
    std::string out = t ? t : "";
    if (t) sysmem_freeptr(t);
    return out;
}

std::string document(const char *text)
{
    return std::string(R"({"patcher": {"fileversion": 1, "boxes": [{"box": {"id": "obj-1", "ruvclass": )"
                       R"("newobj", "text": ")") +
           text + R"(", "patching_rect": [10.0, 10.0, 120.0, 22.0]}}], "lines": []}})";
}

object *only_box(jpatcher *p)
{
    return jpatcher_get_firstobject(reinterpret_cast<object *>(p));
}

class ObjectBoxText : public PatcherTest {};

}  // namespace

TEST_F(ObjectBoxText, EveryLengthReadsSavesAndOpensAgainUnchanged)
{
    for (const Text &c : kTexts) {
        jpatcher *p = patcher_test::open_document(document(c.text).c_str());
        ASSERT_NE(p, nullptr) << c.text;
        object *box = only_box(p);
        ASSERT_NE(box, nullptr) << c.text;
        EXPECT_EQ(text_of(box), c.text);
        EXPECT_EQ(jnewobj_creationfailed(box), c.failed) << c.text;
        const std::string saved = document_text(p);
        EXPECT_NE(saved.find(std::string("\"text\" : \"") + c.text + "\""), std::string::npos)
            << c.text << " saved as " << saved;
        object_free(p);

        jpatcher *again = patcher_test::open_document(saved.c_str());
        ASSERT_NE(again, nullptr) << c.text;
        EXPECT_EQ(text_of(only_box(again)), c.text) << "opened again";
        EXPECT_EQ(jnewobj_creationfailed(only_box(again)), c.failed) << c.text << " opened again";
        EXPECT_EQ(document_text(again), saved) << c.text;
        object_free(again);
    }
}

TEST_F(ObjectBoxText, RetypingMovesTheTextBetweenRecordAndBlock)
{
    jpatcher *p = patcher_test::open_document(document("+ 1").c_str());
    ASSERT_NE(p, nullptr);
    object *box = only_box(p);
    // Every text after every other, forwards then backwards: short after long, long
    // after short, failed after made and the other way round.
    for (int pass = 0; pass < 2; ++pass) {
        const long n = static_cast<long>(std::size(kTexts));
        for (long k = 0; k < n; ++k) {
            const Text &c = kTexts[pass == 0 ? k : n - 1 - k];
            box = jnewobj_settext(box, c.text);
            ASSERT_NE(box, nullptr) << c.text;
            EXPECT_EQ(text_of(box), c.text);
            EXPECT_EQ(jnewobj_creationfailed(box), c.failed) << c.text;
            EXPECT_EQ(jpatcher_getboxcount(p), 1) << c.text;
        }
    }
    // Given its own text again, a box keeps it (the text passed may be the box's own).
    char *own = jnewobj_gettext(box);
    box = jnewobj_settext(box, own);
    sysmem_freeptr(own);
    EXPECT_EQ(text_of(box), kTexts[0].text);
    object_free(p);
}
