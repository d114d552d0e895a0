// Looking through a patcher: "find" with each flag over a patcher with subpatchers two
// levels deep, as a table of cases, and the text window "listfiles" fills with the
// abstractions a patcher uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/texteditor/jed.h"
#include "kernel/tests/support/test_files.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_find.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;
using ruvtest::S;

namespace {

// The walk goes newest first, and so do the results. Top: a tracker box "trackA", a message box and a holder
// of a subpatcher with a tracker box and a holder of one more subpatcher with a tracker box and a loadbang
// box "Deep".
const char *kNested = R"({"patcher": {"boxes": [
    {"box": {"ruvclass": "testbox", "id": "A", "inner": "tracker", "varname": "trackA"}},
    {"box": {"ruvclass": "newobj", "id": "B", "text": "nosuchfindclass trackme"}},
    {"box": {"ruvclass": "testsub", "id": "S1", "patchers": [
        {"patcher": {"boxes": [
            {"box": {"ruvclass": "testbox", "id": "C", "inner": "tracker"}},
            {"box": {"ruvclass": "testsub", "id": "S2", "patchers": [
                {"patcher": {"boxes": [
                    {"box": {"ruvclass": "testbox", "id": "D", "inner": "tracker"}},
                    {"box": {"ruvclass": "testbox", "id": "E", "inner": "loadbang", "varname": "Deep"}}
                ]}}]}}
        ]}}]}}
]}})";

// Asks the box for its subpatcher at index 0. The index goes by address, so it needs a variable of
// its own. A box id that is missing is not caught here: the callers check the result for null.
jpatcher *first_sub(jpatcher *p, const char *boxid)
{
    long index = 0;
    return object_subpatcher(jpatcher_getboxfromid(p, S(boxid)), &index, nullptr);
}

// Opens the nested document anew for each test and keeps its two subpatchers, so that results can
// be written with the names outer and inner instead of ids made at load time.
class Find : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = patcher_test::open_document(kNested);
        ASSERT_NE(p, nullptr);
        // The order matters: inner is looked up through outer, and each assertion ends the setup
        // before a null patcher would be used for the next step.
        outer = first_sub(p, "S1");
        ASSERT_NE(outer, nullptr);
        inner = first_sub(outer, "S2");
        ASSERT_NE(inner, nullptr);
    }
    void TearDown() override
    {
        // Teardown also runs when an assertion stopped the setup, so p may still be null. A test
        // may put another document in p, and that one is freed here.
        if (p) object_free(p);
        PatcherTest::TearDown();
    }
    // "found ids | subpatcher:count ..." with the two subpatchers named outer and inner.
    std::string find(const char *text, long flags)
    {
        // Starting at -1 lets a call that leaves its outputs alone be noticed: both arrays would
        // be null while the counts are not 0, and the checks below would fail.
        long count = -1, subcount = -1;
        atom *found = nullptr, *sub = nullptr;
        EXPECT_EQ(jpatcher_find(p, text, flags, &count, &found, &subcount, &sub), 0);
        std::string out;
        for (long i = 0; i < count; ++i) out += (i ? " " : "") + std::string(atom_getsym(found + i)->name);
        out += " |";
        // Subpatcher results come as pairs of atoms, the patcher's id and then its number of hits,
        // so pair i starts at 2 * i. With two pairs, ids are at 0 and 2 and counts at 1 and 3. The
        // ids of outer and inner are asked for only when there is a pair.
        for (long i = 0; i < subcount; ++i) {
            symbol *id = atom_getsym(sub + 2 * i);
            const char *which = id == jpatcher_getpatcherid(outer)   ? "outer"
                                : id == jpatcher_getpatcherid(inner) ? "inner"
                                                                     : "?";
            out += " " + std::string(which) + ":" + std::to_string(atom_getlong(sub + 2 * i + 1));
        }
        // An array is expected exactly when its count is not 0. The caller owns both arrays and
        // frees them once their atoms have been copied into the string.
        EXPECT_EQ(found == nullptr, count == 0);
        EXPECT_EQ(sub == nullptr, subcount == 0);
        if (found) sysmem_freeptr(found);
        if (sub) sysmem_freeptr(sub);
        return out;
    }
    jpatcher *p = nullptr;
    jpatcher *outer = nullptr;
    jpatcher *inner = nullptr;
};

// In these cases 0x1 compares the class name, 0x2 the box text and 0x4 the varname; 0x10000 makes
// case count and 0x20000 wants the whole text to match. Hits at the top are listed by id, deeper
// ones only counted per subpatcher. For "track" with 0x1, outer counts C but not D, which belongs
// to inner. With all three fields, A matches by class and varname yet is listed once.
TEST_F(Find, FlagsChooseWhatIsComparedAndHow)
{
    const struct {
        const char *text;
        long flags;
        const char *result;
    } cases[] = {
        {"track", 0x1, "A | inner:1 outer:1"},
        {"TRACK", 0x1, "A | inner:1 outer:1"},
        {"track", 0x1 | 0x20000, " |"},
        {"tracker", 0x1 | 0x20000, "A | inner:1 outer:1"},
        {"TRACKER", 0x1 | 0x10000, " |"},
        {"bogus", 0x1, "B |"},  // the placeholder of a class no program has, whatever a test before loaded
        {"trackme", 0x2, "B |"},
        {"nosuchfindclass trackme", 0x2 | 0x20000, "B |"},
        {"trackme", 0x1, " |"},
        {"TRACKA", 0x4, "A |"},
        {"TRACKA", 0x4 | 0x10000, " |"},
        {"deep", 0x4, " | inner:1"},
        {"load", 0x1, " | inner:1"},
        {"track", 0x1 | 0x2 | 0x4, "B A | inner:1 outer:1"},
        {"track", 0, " |"},
        {"", 0x7, " |"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.flags));
        // Inner stands before outer in the expected strings because S2, the newest box of outer,
        // is entered before C is reached.
        EXPECT_EQ(find(c.text, c.flags), c.result);
    }
}

// Each call leaves out one argument: the patcher, the text, the pointer for the count, or the
// pointer for the subpatcher array. The answer -1 is distinct from 0, which a search without hits
// also gives.
TEST_F(Find, MissingArgumentsAnswerMinusOne)
{
    long count = 7, subcount = 7;
    atom *found = nullptr, *sub = nullptr;
    EXPECT_EQ(jpatcher_find(nullptr, "a", 1, &count, &found, &subcount, &sub), -1);
    EXPECT_EQ(jpatcher_find(p, nullptr, 1, &count, &found, &subcount, &sub), -1);
    EXPECT_EQ(jpatcher_find(p, "a", 1, nullptr, &found, &subcount, &sub), -1);
    EXPECT_EQ(jpatcher_find(p, "a", 1, &count, &found, &subcount, nullptr), -1);
}

TEST_F(Find, ATextLongerThanTheLimitIsCutBeforeItIsCompared)
{
    // The fixture's document is replaced, and p must hold the new one because teardown frees
    // whatever p points to.
    object_free(p);
    const std::string doc = R"({"patcher": {"boxes": [{"box": {"ruvclass": "newobj", "id": "L", "text": ")" +
                            std::string(3000, 'q') + R"("}}]}})";
    p = patcher_test::open_document(doc.c_str());
    ASSERT_NE(p, nullptr);
    // Both sides are cut to 2047 characters: the box's 3000 and the 2050 searched for, which lose
    // their "zzz". They are then equal, as the whole match asks. The 2046 characters of the next
    // line stay one short and do not match.
    EXPECT_EQ(find(std::string(2047, 'q').append("zzz").c_str(), 0x2 | 0x20000), "L |");
    EXPECT_EQ(find(std::string(2046, 'q').c_str(), 0x2 | 0x20000), " |");
}

TEST_F(Find, TheFindMessageAnswersAsTheFunction)
{
    long count = 0, subcount = 0;
    atom *found = nullptr, *sub = nullptr;
    // Arguments of an untyped message travel as pointers, so the flags are cast to one, and the
    // returned pointer is turned back into a number through intptr_t.
    const long r = static_cast<long>(reinterpret_cast<intptr_t>(
        object_method(p, S("find"), const_cast<char *>("deep"), reinterpret_cast<void *>(0x4L), &count,
                      &found, &subcount, &sub)));
    EXPECT_EQ(r, 0);
    // Only box E, two levels down, has the varname "Deep". The top level has no hit, so there is
    // one subpatcher pair and no array of found ids to free.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(subcount, 1);
    if (sub) sysmem_freeptr(sub);
}

// The text window of that title (text windows register under names of their own).
object *editor_titled(symbol *title)
{
    long count = 0;
    symbol **names = nullptr;
    object *found = nullptr;
    object_register_getnames(S("nobox"), &count, &names);
    for (long i = 0; i < count && !found; ++i) {
        auto *o = static_cast<object *>(object_findregistered(S("nobox"), names[i]));
        // The class is tested first, so the title is read from text windows only. Titles are
        // symbols, and comparing the pointers compares the names.
        if (o && object_classname(o) == S("jed") && object_attr_getsym(o, S("title")) == title) found = o;
    }
    // The array of names belongs to the caller; the objects it names do not, so the window found
    // is returned without being owned.
    if (names) sysmem_freeptr(names);
    return found;
}

// Sends "listfiles" to a patcher and reads the result back from the text window it opens, found by
// its title.
class ListFiles : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        // Sets up the text window class before a test asks a patcher to open such a window. It
        // runs for each test, so it must bear being called again.
        jed_initclass();
    }
    // What "listfiles" puts in the window of that title ("(no window)" without one);
    // whether the window is left clean goes to *clean.
    static std::string listed(jpatcher *p, const char *title, bool *clean)
    {
        object_method(p, S("listfiles"));
        object *ed = editor_titled(S(title));
        // Without a window *clean is not written, so callers start it at false and cannot take a
        // missing window for a clean one.
        if (!ed) return "(no window)";
        char *text = nullptr;
        object_method(ed, S("gettext"), &text);
        std::string out = text ? text : "(no text)";
        if (text) sysmem_freeptr(text);
        *clean = object_attr_getchar(ed, S("dirty")) == 0;
        // The window is closed after its text and dirty flag were read. Left open, it would stay
        // registered and could be found by a later search for the same title.
        object_free(ed);
        return out;
    }
};

TEST_F(ListFiles, AbstractionsAreListedOnceEachSortedWithTheirPaths)
{
    const std::filesystem::path folder = ruvtest::scratch_folder("listfiles");
    short vol = 0;
    char rest[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(folder.c_str(), &vol, rest), 0);
    // Builds an embedded patcher that says which file it came from. The files themselves are never
    // written: the listing has to work from the names and the folder id in the document.
    auto abstraction = [&](const char *file, const char *name) {
        return std::string(R"({"patcher": {"filename": ")") + file + R"(", "vol": )" + std::to_string(vol) +
               R"(, "name": ")" + name + R"(", "boxes": []}})";
    };
    // Box X holds zeta before alpha and box Y holds zeta again, so the expected two lines show
    // both the sorting and the dropping of the duplicate.
    const std::string doc = std::string(R"({"patcher": {"name": "top.ruvpat", "boxes": [
        {"box": {"ruvclass": "testsub", "id": "X", "patchers": [)") +
                            abstraction("zeta.ruvpat", "zeta.ruvpat") + ", " +
                            abstraction("alpha-long-name.ruvpat", "alpha-long-name.ruvpat") + R"(]}},
        {"box": {"ruvclass": "testsub", "id": "Y", "patchers": [)" +
                            abstraction("zeta.ruvpat", "zeta.ruvpat") + R"(]}}]}})";
    jpatcher *p = patcher_test::open_document(doc.c_str());
    ASSERT_NE(p, nullptr);
    ASSERT_STREQ(jpatcher_get_name(reinterpret_cast<object *>(p))->name, "top.ruvpat");
    bool clean = false;
    const std::string text = listed(p, "File List (top.ruvpat)", &clean);
    const std::string base = folder.string() + "/";
    const std::string longest = "alpha-long-name.ruvpat";
    auto line = [&](const std::string &name) {
        std::string l = "Abstraction    " + name;
        // Paths start in one column: 15 characters of kind, the longest name and 4 spaces. Here
        // that is 15 + 22 + 4 = 41, so "zeta.ruvpat", at 26, gets 15 spaces. The sizes are
        // unsigned, so a name must not be more than 4 characters longer than the longest.
        l.append(longest.size() + 19 - l.size(), ' ');
        return l + base + name + "\n";
    };
    EXPECT_EQ(text, "Externals and subpatcher files for top.ruvpat:\n" + line(longest) + line("zeta.ruvpat"));
    EXPECT_TRUE(clean);
    object_free(p);
    std::filesystem::remove_all(folder);
}

TEST_F(ListFiles, APatcherThatUsesNoFilesShowsTheHeadingOnly)
{
    jpatcher *p = patcher_test::open_document(R"({"patcher": {"name": "plain.ruvpat", "boxes": [
        {"box": {"ruvclass": "testbox", "id": "one", "inner": "tracker"}}]}})");
    ASSERT_NE(p, nullptr);
    bool clean = false;
    EXPECT_EQ(listed(p, "File List (plain.ruvpat)", &clean),
              "Externals and subpatcher files for plain.ruvpat:\n");
    object_free(p);
}

TEST_F(ListFiles, ExternalsAreListedOnceEachAfterTheAbstractionsWithTheirFolders)
{
    short bundles = 0;
    char rest[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(RUV_BUNDLES_DIR, &bundles, rest), 0);
    // The external is loaded before the document is opened, so that its class exists when the two
    // boxes are made from their text.
    ASSERT_EQ(external_load("ruvprobe.rvq", bundles, S("ruvprobe")), 0);
    jpatcher *p = patcher_test::open_document(R"({"patcher": {"name": "ext.ruvpat", "boxes": [
        {"box": {"ruvclass": "newobj", "id": "one", "text": "ruvprobe 1"}},
        {"box": {"ruvclass": "newobj", "id": "two", "text": "ruvprobe 2"}},
        {"box": {"ruvclass": "testbox", "id": "three", "inner": "tracker"}}]}})");
    ASSERT_NE(p, nullptr);
    // Makes sure the box holds the real class and not the placeholder that stands in for an
    // unknown one, which would make the listing meaningless.
    ASSERT_EQ(object_classname(jbox_get_object(jpatcher_getboxfromid(p, S("one")))), S("ruvprobe"));
    bool clean = false;
    const std::string text = listed(p, "File List (ext.ruvpat)", &clean);
    std::string line = "Gub64 Object   ruvprobe.rvq";  // the probe class has a "dsp64" method
    // The same column rule with one name: 15 + 12 characters are filled up to 31, which leaves 4
    // spaces before the folder.
    line.append(std::string("ruvprobe.rvq").size() + 19 - line.size(), ' ');
    // Two boxes of the class give one line. Unlike an abstraction's line, it ends with the folder
    // alone, without the file name; the path is normalized as text to match the form listed.
    EXPECT_EQ(text, "Externals and subpatcher files for ext.ruvpat:\n" + line +
                        std::filesystem::path(RUV_BUNDLES_DIR).lexically_normal().string() + "\n");
    object_free(p);
}

}  // namespace
