// Posting a dictionary: its "key: value" text form (sub-dictionaries indented by
// three blanks a level), posted as one console row of kind 0 with the dictionary flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console_capture.h"
#include "editor/console/console.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Returns the text form as a string and frees the buffer, which belongs to the caller. A null
// result becomes "<null>", so that it cannot be taken for the empty text of an empty dictionary.
std::string stringified(dictionary *d)
{
    char *text = nullptr;
    EXPECT_EQ(dictionary_stringify(d, &text), 0);
    std::string out = text ? text : "<null>";
    sysmem_freeptr(text);
    return out;
}

// Makes a small dictionary to be put into another one. The tests free only the outermost
// dictionary.
dictionary *sized(long w, long h)
{
    dictionary *size = dictionary_new();
    dictionary_appendlong(size, gensym("w"), w);
    dictionary_appendlong(size, gensym("h"), h);
    return size;
}

}  // namespace

TEST(PostDictionary, TextForms)
{
    const struct {
        const char *name;
        std::function<void(dictionary *)> fill;
        const char *text;
    } cases[] = {
        {"empty", [](dictionary *) {}, ""},
        {"symbol and sub-dictionary",
         [](dictionary *d) {
             dictionary_appendsym(d, gensym("name"), gensym("foo"));
             // A sub-dictionary starts on the line after its key, and the blank after the colon
             // stays: "size: " and then "   w: 10".
             dictionary_appenddictionary(d, gensym("size"), reinterpret_cast<object *>(sized(10, 20)));
         },
         "name: foo\nsize: \n   w: 10\n   h: 20"},
        {"empty atom list",
         [](dictionary *d) {
             // A list without atoms still gives its key, colon and blank, and the next key starts
             // on its own line.
             dictionary_appendatoms(d, gensym("none"), 0, nullptr);
             dictionary_appendlong(d, gensym("after"), 1);
         },
         "none: \nafter: 1"},
        {"several atoms on one line",
         [](dictionary *d) {
             atom av[3];
             atom_setlong(&av[0], 1);
             atom_setfloat(&av[1], 2.5);
             atom_setsym(&av[2], gensym("three"));
             dictionary_appendatoms(d, gensym("list"), 3, av);
         },
         "list: 1 2.5 three"},
        {"sub-dictionary then a number",
         [](dictionary *d) {
             atom av[2];
             // Within one value, the entries of a dictionary atom take lines of their own, and the
             // number after it goes on a new line without indentation.
             atom_setobj(&av[0], sized(1, 2));
             atom_setlong(&av[1], 7);
             dictionary_appendatoms(d, gensym("mixed"), 2, av);
         },
         "mixed: \n   w: 1\n   h: 2\n7"},
        {"nested two deep",
         [](dictionary *d) {
             // Two levels give twice three blanks, so "w" and "h" stand behind six.
             dictionary *outer = dictionary_new();
             dictionary_appenddictionary(outer, gensym("inner"), reinterpret_cast<object *>(sized(3, 4)));
             dictionary_appenddictionary(d, gensym("outer"), reinterpret_cast<object *>(outer));
         },
         "outer: \n   inner: \n      w: 3\n      h: 4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dictionary *d = dictionary_new();
        c.fill(d);
        EXPECT_EQ(stringified(d), c.text);

        // Made anew for each case, so that the rows counted are only those of this dictionary.
        ConsoleCapture cap;
        object_postdictionary(nullptr, d);
        auto rows = cap.rows();
        if (!c.text[0]) {
            EXPECT_TRUE(rows.empty()) << "an empty dictionary posts nothing";
        } else {
            // All lines of the text stay together in one row instead of becoming a row each.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].kind, 0);
            EXPECT_EQ(rows[0].flags, POST_FLAGS_DICTIONARY);
            EXPECT_EQ(rows[0].text, c.text);
        }
        object_free(d);
    }
}

TEST(PostDictionary, NullDictionaryPostsNothing)
{
    ConsoleCapture cap;
    object_postdictionary(nullptr, nullptr);
    EXPECT_TRUE(cap.rows().empty());
    // Starts as a pointer that is not null, to show that the failing call clears it and does not
    // leave it as it was.
    char *text = reinterpret_cast<char *>(1);
    EXPECT_NE(dictionary_stringify(nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
}
