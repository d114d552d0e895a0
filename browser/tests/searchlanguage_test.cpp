// The search language: reading texts into token trees, regrouping the choice fields,
// the normalised text and the elements, and the text helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/search/searchterm_token.h"
#include "browser/search/unibrowser_search_text.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/unibrowser_search.h"

namespace {

// A tree as text: a term is [field:]text/flags, a group [field:](children)/flags.
std::string dump(linklist *list)
{
    std::string out;
    const long n = linklist_getsize(list);
    for (long i = 0; i < n; ++i) {
        auto *t = static_cast<t_searchterm_token *>(linklist_getindex(list, i));
        if (i) out += ' ';
        if (t->fieldname) out += std::string(t->fieldname) + ":";
        // A term prints its text; a group calls dump again on its children, so nesting in the
        // output follows nesting in the tree.
        if (t->tokentype == SEARCHTERM_TERM)
            out += t->termtext;
        else
            out += "(" + dump(t->children) + ")";
        // The number is a set of bits, as the cases show: 1 for NOT, 2 for AND and 4 for OR. An
        // operator marks the token after it, so "a OR b" prints "a/0 b/4".
        out += "/" + std::to_string(t->flags);
    }
    return out;
}

// Elements as "key=a,b;key2=c" in dictionary order.
std::string dump(dictionary *d)
{
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::string out;
    for (long i = 0; i < count; ++i) {
        if (i) out += ';';
        out += std::string(keys[i]->name) + "=";
        object *o = nullptr;
        // Each value is read as an atom array, even for a key with a single word, so one loop
        // serves both.
        dictionary_getatomarray(d, keys[i], &o);
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(reinterpret_cast<atomarray *>(o), &ac, &av);
        for (long j = 0; j < ac; ++j) out += (j ? "," : "") + std::string(atom_getsym(av + j)->name);
    }
    if (keys) dictionary_freekeys(d, count, keys);
    return out;
}

// Reading and normalising work on text alone, so these tests register the classes but open no
// database.
class SearchLanguage : public ::testing::Test {
protected:
    void SetUp() override { unibrowser_search_initclass(); }
};

struct ReadCase {
    const char *text;
    const char *tree;
};

// Faulty texts still give a tree. A stray ")" is dropped, open groups and phrases end with the
// text, and a NOT before an empty phrase is used up without touching the next word. A group of one
// becomes its child, so "(a)" prints "a/0". A field or NOT before a larger group marks both the
// group and its first child: "NOT (a b)" gives "(a/1 b/0)/1".
TEST_F(SearchLanguage, ReadsTextsIntoTrees)
{
    const ReadCase cases[] = {
        {"kind:audio", "kind:audio/0"},
        {"kind: audio", "kind:audio/0"},
        {"kind:", "kind:/0"},
        {"\"two words\" x", "two words/0 x/0"},
        {"NOT:\"\" x", "x/0"},
        {"NOT \"\" x", "x/0"},
        {"NOTE ORANGE ANDROID", "NOTE/0 ORANGE/0 ANDROID/0"},
        {"NOT x", "x/1"},
        {"a OR b", "a/0 b/4"},
        {"a AND b", "a/0 b/2"},
        {"(a)", "a/0"},
        {"(a b)", "(a/0 b/0)/0"},
        {") a", "a/0"},
        {"(a (b c", "(a/0 (b/0 c/0)/0)/0"},
        {"NOT (a b)", "(a/1 b/0)/1"},
        {"kind:(audio video)", "kind:(kind:audio/0 video/0)/0"},
        {"AND:x", "AND:x/0"},
        {"kind:name:x", "kind:name:x/0"},
        {"kind:(audio)", "kind:audio/0"},
        {"\"unclosed phrase", "unclosed phrase/0"},
        {"  \t ", ""},
    };
    for (const ReadCase &c : cases) {
        linklist *list = unibrowser_search_searchstring_to_tokenlist(c.text);
        EXPECT_EQ(dump(list), c.tree) << c.text;
        object_free(list);
    }
}

// A field of 600 letters and a word of 5000 must come through both reading and normalising without
// being cut.
TEST_F(SearchLanguage, KeepsLongWordsAndFieldsWhole)
{
    const std::string word(5000, 'w');
    const std::string field(600, 'f');
    linklist *list = unibrowser_search_searchstring_to_tokenlist((field + ":" + word).c_str());
    EXPECT_EQ(dump(list), field + ":" + word + "/0");
    string *text = string_new("");
    dictionary *elements = dictionary_new();
    unibrowser_search_optimize(list, text, elements, nullptr);
    // The normalised text ends each token with a space, so the expected text has one at its end.
    EXPECT_EQ(std::string(string_getptr(text)), field + ":" + word + " ");
    object_free(elements);
    object_free(text);
    object_free(list);
}

// Here tree is the state after normalising, which rearranges the token list itself.
struct NormaliseCase {
    const char *text;
    const char *normalised;
    const char *elements;
    const char *tree;
};

// Repeated choice fields are gathered into one group at the place of the first, with the later
// term in front. "x package:A y package:B" becomes "x package:(B OR A) y": both terms get flag 4,
// the group gets 2, and the elements list B before A. A lone kind:audio stays as it was. tag and
// tags aren't regrouped but share the key tags, and a negated word leaves no element.
TEST_F(SearchLanguage, NormalisesAndRecordsElements)
{
    const NormaliseCase cases[] = {
        {"kind:audio kind:video foo", "kind:(video OR audio) foo", "kind=video,audio;other=foo",
         "kind:(kind:video/4 kind:audio/4)/2 foo/0"},
        {"tag:a tags:b", "tag:a tags:b", "tags=a,b", "tag:a/0 tags:b/0"},
        {"NOT foo", "NOT foo", "", "foo/1"},
        {"a OR b", "a OR b", "other=a,b", "a/0 b/4"},
        {"NOT (a b)", "NOT (NOT a b)", "", "(a/1 b/0)/1"},
        {"kind:(audio video)", "kind:(audio OR video)", "kind=audio,video", "kind:(kind:audio/4 video/4)/0"},
        {"x package:A y package:B", "x package:(B OR A) y", "package=B,A;other=x,y",
         "x/0 package:(package:B/4 package:A/4)/2 y/0"},
        {"kind:audio kind:(video image)", "kind:(video OR image OR audio)", "kind=video,image,audio",
         "kind:(kind:video/4 image/4 kind:audio/4)/0"},
        {"kind:audio x", "kind:audio x", "kind=audio;other=x", "kind:audio/0 x/0"},
    };
    for (const NormaliseCase &c : cases) {
        linklist *list = unibrowser_search_searchstring_to_tokenlist(c.text);
        string *text = string_new("");
        dictionary *elements = dictionary_new();
        unibrowser_search_optimize(list, text, elements, nullptr);
        // Removes the space after the last token, so the cases can be written without it.
        string_chop(text, 1);
        EXPECT_EQ(std::string(string_getptr(text)), c.normalised) << c.text;
        EXPECT_EQ(dump(elements), c.elements) << c.text;
        EXPECT_EQ(dump(list), c.tree) << c.text;
        object_free(elements);
        object_free(text);
        object_free(list);
    }
}

TEST_F(SearchLanguage, TextHelpers)
{
    using namespace searchtext;
    // LIKE wildcards and the backslash itself get a backslash in front, while a single quote is
    // doubled for the SQL literal.
    EXPECT_EQ(escape_forlike("50%_off"), "50\\%\\_off");
    EXPECT_EQ(escape_forlike("it's"), "it''s");
    EXPECT_EQ(escape_forlike("a\\b"), "a\\\\b");
    // The ESCAPE clause is needed only when the escaped text holds a backslash; without the
    // clause, SQLite takes a backslash in a LIKE pattern as a plain character.
    EXPECT_STREQ(escape_suffix(escape_forlike("plain")), " ");
    EXPECT_STREQ(escape_suffix(escape_forlike("a_b")), " ESCAPE '\\' ");
    EXPECT_STREQ(escape_suffix(escape_forlike("a\\b")), " ESCAPE '\\' ");
    // A closing quote is removed even when no opening one matches it, and a text that is a single
    // quote becomes empty.
    const struct {
        const char *in, *out;
    } quotes[] = {{"'abc'", "abc"}, {"abc'", "abc"}, {"\"abc\"", "abc"}, {"", ""}, {"'", ""}};
    for (const auto &q : quotes) {
        std::string s = q.in;
        unquote(s);
        EXPECT_EQ(s, q.out) << q.in;
    }
    // Empty pieces are dropped, so doubled and trailing separators add nothing. An empty separator
    // returns the text whole.
    EXPECT_EQ(split("a,,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split("a, b", ""), (std::vector<std::string>{"a, b"}));
    EXPECT_EQ(split("x, y, z", ", "), (std::vector<std::string>{"x", "y", "z"}));
    std::string t = " \t Hello World\n";
    trim(t);
    tolower(t);
    EXPECT_EQ(t, "hello world");
}

}  // namespace
