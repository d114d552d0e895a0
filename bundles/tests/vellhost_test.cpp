// The host-application helpers the widget bundle exports: the two host tests against
// stand-in device objects, and the text conversions as tables of texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bundles/vellwidgets/vellhost.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;

// Looks up an exported function by its own name and gives it the type declared in the header, so a
// changed signature shows up when the tests are compiled. The lookup needs the bundle loaded,
// which the fixture does, and the tests check the result before calling it.
#define VH(fn) (vell_exported<decltype(&fn)>(#fn))

// Copies a literal, with its terminator, into memory from the kernel's allocator, for functions
// whose buffers are released with sysmem_freeptr.
char *kernel_copy(const char *text)
{
    auto *p = static_cast<char *>(sysmem_newptr(static_cast<long>(std::strlen(text) + 1)));
    std::strcpy(p, text);
    return p;
}

// Takes over a returned buffer: copies the text, then frees it. A null result becomes "<null>", so
// a comparison fails readably instead of crashing.
std::string take(char *text)
{
    std::string s = text ? text : "<null>";
    sysmem_freeptr(text);
    return s;
}

class VellHost : public VellBoxes {
protected:
    void SetUp() override
    {
        VellBoxes::SetUp();
        // The bundle is loaded by its first box.
        box = dial();
        ASSERT_NE(box, nullptr);
    }
    object *box = nullptr;
};

TEST_F(VellHost, TheHostTestsAskTheObjectsPatcher)
{
    auto in_vell = VH(is_host_vell);
    auto in_tilde = VH(is_host_ruvtilde);
    ASSERT_TRUE(in_vell && in_tilde);
    object *patcher = reinterpret_cast<object *>(patcher_);
    EXPECT_EQ(in_vell(box), 0);
    EXPECT_EQ(in_tilde(box), 0);

    Device *host = device_new("vellowner");
    set_device(patcher, host);
    EXPECT_EQ(in_vell(box), 1);
    EXPECT_EQ(in_tilde(box), 0);

    Device *tilde = device_new("ruvtilde_plugdevice");
    // Replacing the device changes both answers at once for the same box, so a result from the
    // earlier device must not be remembered.
    set_device(patcher, tilde);
    EXPECT_EQ(in_vell(box), 0);
    EXPECT_EQ(in_tilde(box), 1);
    // The patcher is detached before either device is freed, so it does not keep a dangling
    // pointer.
    set_device(patcher, nullptr);
    object_free(host);
    object_free(tilde);

    // An object that no patcher holds, and none at all.
    Device *loose = device_new("vellowner");
    EXPECT_EQ(in_vell(&loose->ob), 0);
    EXPECT_EQ(in_tilde(&loose->ob), 0);
    EXPECT_EQ(in_vell(nullptr), 0);
    object_free(loose);
}

// One row of a conversion table: the text given and the text expected.
struct TextCase {
    const char *in;
    const char *out;
};

TEST_F(VellHost, RestringToTheHostDropsOnlyTheEscapesOfSeparators)
{
    auto fn = VH(vell_api_restring_tovell);
    ASSERT_TRUE(fn);
    // Backslashes are doubled in these literals, so the first input is really a\, b\; c. A
    // backslash goes only when a comma or semicolon follows; before another character or at the
    // end it stays.
    const TextCase cases[] = {{"a\\, b\\; c", "a, b; c"},
                              {"keep \\x and \\\\", "keep \\x and \\\\"},
                              {"end\\", "end\\"},
                              {"", ""}};
    // The input buffer is handed over and only the result is freed here.
    for (const TextCase &c : cases) EXPECT_EQ(take(fn(kernel_copy(c.in))), c.out) << c.in;
    EXPECT_EQ(fn(nullptr), nullptr);
}

TEST_F(VellHost, RestringFromTheHostEscapesSeparatorsAndQuotes)
{
    auto fn = VH(vell_api_restring_fromvell);
    ASSERT_TRUE(fn);
    // An entity counts only when complete: &quot; turns into a backslash and a quote, while &quot
    // without its semicolon passes through unchanged.
    const TextCase cases[] = {{"a, b; c", "a\\, b\\; c"},
                              {"say &quot;hi&quot;", "say \\\"hi\\\""},
                              {"fish & chips &amp", "fish & chips &amp"},
                              {"&quot;&quot;,", "\\\"\\\"\\,"},
                              {"&quot", "&quot"}};
    for (const TextCase &c : cases) {
        const char *in = c.in;
        EXPECT_EQ(take(fn(in)), c.out) << c.in;
    }
    EXPECT_EQ(fn(nullptr), nullptr);
}

TEST_F(VellHost, EnquotingWritesQuotesAsEntities)
{
    auto fn = VH(vell_api_enquote_string);
    ASSERT_TRUE(fn);
    char *out = kernel_copy("stale");
    // The call overwrites the pointer with null when there is nothing to convert, so the old
    // buffer is remembered here and freed by the test.
    char *stale = out;
    // A text without quotes gives -1 and no copy; 0 means a new buffer that the caller must free.
    EXPECT_EQ(fn("no quotes", &out), -1);
    EXPECT_EQ(out, nullptr);
    sysmem_freeptr(stale);
    ASSERT_EQ(fn("a \"b\" c", &out), 0);
    // Each quote grows from one character to the six of &quot;, so two quotes add 10.
    EXPECT_EQ(std::strlen(out), std::strlen("a \"b\" c") + 10);
    EXPECT_EQ(take(out), "a &quot;b&quot; c");

    auto atoms = VH(vell_api_enquote_atoms);
    ASSERT_TRUE(atoms);
    atom in[3];
    atom_setsym(in, gensym("say \"x\""));
    atom_setlong(in + 1, 7);
    atom_setsym(in + 2, gensym("plain"));
    long count = 0;
    atom *copy = nullptr;
    // A count of zero produces no array at all.
    atoms(0, in, &count, &copy);
    EXPECT_EQ(copy, nullptr);
    atoms(3, in, &count, &copy);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(count, 3);
    // Only symbols containing quotes are rewritten; the number and the plain symbol come through
    // as they were.
    EXPECT_STREQ(atom_getsym(copy)->name, "say &quot;x&quot;");
    EXPECT_EQ(atom_getlong(copy + 1), 7);
    EXPECT_EQ(atom_getsym(copy + 2), gensym("plain"));
    sysmem_freeptr(copy);
}

TEST_F(VellHost, UnquoteStripsTheOuterQuotesAndEscapes)
{
    auto fn = VH(vell_api_unquote);
    ASSERT_TRUE(fn);
    // A lone quote gives empty text, an escaped character loses its backslash, and a backslash at
    // the very end is dropped. Text without outer quotes is still unescaped, so two backslashes
    // and an x become one backslash and an x.
    const TextCase cases[] = {{"\"", ""},
                              {"\"say \\\"hi\\\" now\"", "say \"hi\" now"},
                              {"plain", "plain"},
                              {"cut\\", "cut"},
                              {"\\\\x", "\\x"},
                              {"", ""}};
    for (const TextCase &c : cases) EXPECT_EQ(take(fn(c.in)), c.out) << c.in;
}

TEST_F(VellHost, AQuotedJsonObjectBecomesARegisteredDictionary)
{
    auto fn = VH(vell_api_dictionary_fromstring);
    ASSERT_TRUE(fn);
    dictionary *d = nullptr;
    symbol *name = gensym("");
    // The JSON arrives inside outer quotes with its inner quotes escaped, so it has to be unquoted
    // before it can be parsed.
    ASSERT_EQ(fn("\"{\\\"gain\\\": 3, \\\"name\\\": \\\"x y\\\"}\"", &d, &name), 0);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(name->name[0], 0);
    atom_long gain = 0;
    EXPECT_EQ(dictionary_getlong(d, gensym("gain"), &gain), 0);
    EXPECT_EQ(gain, 3);
    // The name handed back must be the one the dictionary is registered under.
    EXPECT_EQ(dictobj_namefromptr(d), name);
    object_free(d);

    // In order: an object without outer quotes, an array instead of an object, broken JSON, a bare
    // word and empty text. Each must give -1 and leave the dictionary pointer null.
    const char *failures[] = {"{\"a\": 1}", "\"[1, 2]\"", "\"{broken\"", "\"x\"", ""};
    for (const char *text : failures) {
        d = nullptr;
        name = gensym("");
        EXPECT_EQ(fn(text, &d, &name), -1) << text;
        EXPECT_EQ(d, nullptr) << text;
    }
}

TEST_F(VellHost, FirstTokenCopiesAQuotedOrPlainWord)
{
    auto fn = VH(vell_api_firsttoken);
    ASSERT_TRUE(fn);
    struct Case {
        // A token counts only if more text follows it, so "single" gives null just as an unclosed
        // quote does. An empty quoted token is valid.
        const char *text;
        const char *token;  // null: no token, the buffer is untouched
        const char *rest;
    } cases[] = {{"\"two words\"   and more", "two words", "and more"},
                 {"first second", "first", "second"},
                 {"single", nullptr, nullptr},
                 {"\"unterminated", nullptr, nullptr},
                 {"\"\" tail", "", "tail"}};
    for (const Case &c : cases) {
        // The buffer is as long as the whole text plus a terminator, which is enough for any token
        // in it. The # filling exposes stray writes: after "single" fails, six # must still be
        // there.
        std::vector<char> buffer(std::strlen(c.text) + 1, '#');
        buffer.back() = 0;
        const char *rest = fn(c.text, buffer.data());
        if (!c.token) {
            EXPECT_EQ(rest, nullptr) << c.text;
            EXPECT_EQ(std::string(buffer.data()), std::string(std::strlen(c.text), '#')) << c.text;
            continue;
        }
        ASSERT_NE(rest, nullptr) << c.text;
        EXPECT_STREQ(buffer.data(), c.token) << c.text;
        // The returned pointer is past the spaces after the token, so the three spaces in the
        // first case are not part of the rest.
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

}  // namespace
