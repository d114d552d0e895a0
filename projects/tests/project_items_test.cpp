// Tests of project items in temporary project folders: the categories' order and the
// items' display order, finding items by name, walking and reordering them, and how a
// document's items are read and written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "projects/project_internal.h"
#include "projects/tests/project_items_fixture.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/symbol.h"

namespace {

// Checks how items are kept in one ordered dictionary for each category, from reading a document
// to writing it back. The first test needs just the category table; the others load a document and
// compare the order in names with the order in written, which must agree. Lookups go through
// project_itemname_is_unique, which answers 1 for a free name, and 0 together with the item for a
// taken one. Tests that load once per case free the previous project first, because load
// overwrites p_.
TEST_F(ProjectItems, EachKindGoesToTheFirstCategoryThatTakesIt)
{
    ASSERT_NE(project_catref_getindex(0), nullptr);
    struct Case {
        const char *kind;
        const char *category;
    };
    // A kind that no earlier category claims falls through to "other", even one like "unheardof"
    // that is not known at all.
    const Case cases[] = {
        {"patcher", "patchers"}, {"helpfile", "patchers"}, {"audiofile", "media"}, {"model", "media"},
        {"javascript", "code"},  {"yazdsp", "code"},       {"json", "data"},       {"textfile", "data"},
        {"object", "externals"}, {"file", "other"},        {"folder", "other"},    {"unheardof", "other"},
    };
    for (const Case &c : cases) {
        project_catref *cat = project_category_forkind(gensym(c.kind));
        ASSERT_NE(cat, nullptr) << c.kind;
        EXPECT_STREQ(project_catref_getname(cat)->name, c.category) << c.kind;
    }
    // "other" is not a catch-all when asked directly: it refuses a patcher, which an earlier
    // category takes.
    EXPECT_FALSE(project_category_accepts_file(project_catref_fromname(gensym("other")), gensym("patcher")));
    // Category names are found ignoring case, and media is second in the order. The valid indices
    // are 0 to 5, so 6 gives null.
    EXPECT_EQ(project_catref_fromname(gensym("MEDIA")), project_catref_getindex(1));
    EXPECT_EQ(project_catref_getindex(6), nullptr);
}

TEST_F(ProjectItems, ADocumentsOrderIsTheDisplayOrderAndIsWrittenBackSo)
{
    ASSERT_NE(load(R"({"name": "Song", "readonly": 0, "contents": {"data": {)"
                   R"("c.txt": {"kind": "textfile"}, "a.txt": {"kind": "textfile"},)"
                   R"( "b.txt": {"kind": "textfile"}}}})"),
              nullptr);
    // The order c, a, b is not alphabetical, so it shows that reading keeps the document's order
    // and does not sort.
    EXPECT_EQ(names("data"), (Names{"c.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(written("data"), (Names{"c.txt", "a.txt", "b.txt"}));
    for (const char *cat : {"patchers", "media", "code", "externals", "other"})
        EXPECT_TRUE(names(cat).empty()) << "every category has its dictionary: " << cat;
}

TEST_F(ProjectItems, ReorderingMovesAnItemBeforeTheOneAtTheIndex)
{
    struct Case {
        const char *name;
        long index;
        long result;
        Names after;
    };
    // The index counts positions before the item is taken out. Moving a.txt to 2 in a, b, c, d
    // puts it before c.txt and gives b, a, c, d. An index past the end, such as 9, moves the item
    // last, and its own index changes nothing. A negative index or an unknown name answers -1 and
    // leaves the order alone.
    const Case cases[] = {
        {"d.txt", 0, 0, {"d.txt", "a.txt", "b.txt", "c.txt"}},
        {"a.txt", 2, 0, {"b.txt", "a.txt", "c.txt", "d.txt"}},
        {"b.txt", 3, 0, {"a.txt", "c.txt", "b.txt", "d.txt"}},
        {"a.txt", 9, 0, {"b.txt", "c.txt", "d.txt", "a.txt"}},
        {"c.txt", 2, 0, {"a.txt", "b.txt", "c.txt", "d.txt"}},
        {"a.txt", -1, -1, {"a.txt", "b.txt", "c.txt", "d.txt"}},
        {"z.txt", 0, -1, {"a.txt", "b.txt", "c.txt", "d.txt"}},
    };
    for (const Case &c : cases) {
        // Each case starts from a freshly loaded a, b, c, d, so no row depends on the move before
        // it.
        if (p_) object_free(p_);
        ASSERT_NE(load(R"({"name": "Song", "contents": {"data": {"a.txt": {"kind": "textfile"},)"
                       R"( "b.txt": {"kind": "textfile"}, "c.txt": {"kind": "textfile"},)"
                       R"( "d.txt": {"kind": "textfile"}}}})"),
                  nullptr);
        dictionary *data = project_category_dictionary(p_, project_catref_fromname(gensym("data")));
        EXPECT_EQ(project_reorderitem(p_, data, gensym(c.name), c.index), c.result) << c.name << c.index;
        EXPECT_EQ(names("data"), c.after) << c.name << " " << c.index;
        EXPECT_EQ(written("data"), c.after) << c.name << " " << c.index;
        dataspec *moved = nullptr;
        if (c.result == 0) {
            EXPECT_EQ(project_itemname_is_unique(p_, c.name, &moved), 0);
            ASSERT_NE(moved, nullptr);
            EXPECT_STREQ(dataspec_getname(moved)->name, c.name) << "the item moves with its key";
        }
    }
}

TEST_F(ProjectItems, NamesAreFoundExactlyFirstThenIgnoringCase)
{
    ruvtest::write_file(song_ / "data" / "Notes.txt", "x");
    ruvtest::write_file(song_ / "media" / "Loop.wav", "x");
    ASSERT_NE(load(R"({"name": "Song", "contents": {"data": {"Notes.txt": {"kind": "textfile"},)"
                   R"( "notes.TXT": {"kind": "textfile"}}, "media": {"Loop.wav": {"kind": "audiofile"}}}})"),
              nullptr);
    // The document lists Notes.txt and notes.TXT; the first one read keeps its spelling and the
    // second adds nothing.
    EXPECT_EQ(names("data"), (Names{"Notes.txt"})) << "a name read twice in other case is one item";
    struct Case {
        const char *name;
        long unique;
        const char *found;
    };
    // The whole name must match apart from case, so "Loop" does not find Loop.wav.
    const Case cases[] = {
        {"Notes.txt", 0, "Notes.txt"},
        {"NOTES.TXT", 0, "Notes.txt"},
        {"loop.WAV", 0, "Loop.wav"},
        {"Loop", 1, nullptr},
        {"", 1, nullptr},
    };
    for (const Case &c : cases) {
        // Starts as a non-null marker, so the null expected for a free name proves that the call
        // cleared the pointer and did not just leave it alone.
        dataspec *spec = reinterpret_cast<dataspec *>(1);
        EXPECT_EQ(project_itemname_is_unique(p_, c.name, &spec), c.unique) << c.name;
        if (c.found) {
            ASSERT_NE(spec, nullptr) << c.name;
            EXPECT_STREQ(dataspec_getname(spec)->name, c.found) << c.name;
        } else {
            EXPECT_EQ(spec, nullptr) << c.name;
        }
    }
    project_catref *data = project_catref_fromname(gensym("data"));
    // The last argument chooses the comparison: 0 wants the exact spelling, 1 ignores case.
    EXPECT_EQ(project_spec_from_cat_item_impl(p_, data, gensym("NOTES.txt"), 0), nullptr);
    EXPECT_NE(project_spec_from_cat_item_impl(p_, data, gensym("NOTES.txt"), 1), nullptr);
    EXPECT_EQ(
        project_spec_from_cat_item_impl(p_, project_catref_fromname(gensym("media")), gensym("Notes.txt"), 1),
        nullptr)
        << "a category answers only its own items";
}

TEST_F(ProjectItems, AWalkGoesCategoryByCategoryFromTheLastItemAndItsAnswersRemoveOrStop)
{
    // The document lists data ahead of patchers on purpose: the walk has to follow the category
    // order, not the document's.
    const std::string doc =
        R"({"name": "Song", "contents": {"data": {"a.txt": {"kind": "textfile"},)"
        R"( "b.txt": {"kind": "textfile"}}, "patchers": {"p.ruvpat": {"kind": "patcher"}},)"
        R"( "other": {"x.bin": {"kind": "file"}}}})";
    struct Walk {
        std::vector<std::string> seen;
        std::string answer_at;
        long answer = 0;
    };
    // Records each visit as "category/name" and gives its special answer at one chosen item only.
    // The lambda captures nothing, so it can be passed as a plain function, and its state travels
    // through data.
    auto fn = [](project *, dataspec *spec, project_catref *cat, void *data) -> long {
        auto *w = static_cast<Walk *>(data);
        w->seen.push_back(std::string(project_catref_getname(cat)->name) + "/" +
                          dataspec_getname(spec)->name);
        return w->seen.back() == w->answer_at ? w->answer : 0;
    };
    struct Case {
        const char *answer_at;
        long answer;
        long result;
        Names seen;
        Names data_after;
    };
    // The answer 0 goes on, 1 removes the item and goes on, and 2 stops the walk with -1. Another
    // value, such as 7, counts as 0. In row two b.txt is removed and a.txt is still visited: going
    // from the last item to the first, a removal does not shift those still to come.
    const Case cases[] = {
        {"", 0, 0, {"patchers/p.ruvpat", "data/b.txt", "data/a.txt", "other/x.bin"}, {"a.txt", "b.txt"}},
        {"data/b.txt", 1, 0, {"patchers/p.ruvpat", "data/b.txt", "data/a.txt", "other/x.bin"}, {"a.txt"}},
        {"data/b.txt", 2, -1, {"patchers/p.ruvpat", "data/b.txt"}, {"a.txt", "b.txt"}},
        {"data/a.txt",
         7,
         0,
         {"patchers/p.ruvpat", "data/b.txt", "data/a.txt", "other/x.bin"},
         {"a.txt", "b.txt"}},
    };
    for (const Case &c : cases) {
        if (p_) object_free(p_);
        ASSERT_NE(load(doc), nullptr);
        Walk w{{}, c.answer_at, c.answer};
        EXPECT_EQ(project_iterate_specs(p_, fn, &w), c.result) << c.answer_at << c.answer;
        EXPECT_EQ(w.seen, c.seen) << c.answer_at << c.answer;
        EXPECT_EQ(names("data"), c.data_after) << c.answer_at << c.answer;
    }
}

// An item whose file was not found is not repaired in place. Reading an entry of the same name
// again, once the file exists, makes a new item instead.
TEST_F(ProjectItems, ItemsAreLocatedWhenMadeAndAMissingOneIsReplacedWhenReadAgain)
{
    ruvtest::write_file(song_ / "media" / "loop.wav", "x");
    ASSERT_NE(
        load(R"({"name": "Song", "contents": {"media": {"loop.wav": {"kind": "audiofile", "local": 1}},)"
             R"( "data": {"gone.txt": {"kind": "textfile", "local": 1}}}})"),
        nullptr);
    dataspec *loop = nullptr, *gone = nullptr;
    ASSERT_EQ(project_itemname_is_unique(p_, "loop.wav", &loop), 0);
    ASSERT_EQ(project_itemname_is_unique(p_, "gone.txt", &gone), 0);
    EXPECT_EQ(loop->missing, 0);
    EXPECT_EQ(gone->missing, 1);
    char full[MAX_PATH_CHARS];
    short folder = 0;
    EXPECT_EQ(project_locate_dataspec(p_, loop, full, &folder, nullptr), 0);
    // The result comes in two parts, the bare file name and the id of the folder it was found in.
    EXPECT_STREQ(full, "loop.wav");
    EXPECT_EQ(folder, ruvtest::folder_id(song_ / "media"));
    EXPECT_EQ(project_locate_dataspec(p_, gone, full, &folder, nullptr), -1);
    // folder still held the id of media from the call before, so 0 shows that a failed search
    // resets it.
    EXPECT_EQ(folder, 0);

    ruvtest::write_file(song_ / "data" / "gone.txt", "x");
    // Without this the search would still go by what the cache knew before gone.txt was written.
    project_pathcache_rebuild(p_);
    // Builds by hand what a document holds under "contents": a category, in it the file name, and
    // under that the entry with its kind and local.
    dictionary *again = dictionary_new();
    dictionary *cat = dictionary_new();
    dictionary *entry = dictionary_new();
    dictionary_appendsym(entry, gensym("kind"), gensym("textfile"));
    dictionary_appendlong(entry, gensym("local"), 1);
    dictionary_appenddictionary(cat, gensym("gone.txt"), reinterpret_cast<object *>(entry));
    dictionary_appenddictionary(again, gensym("data"), reinterpret_cast<object *>(cat));
    project_deserialize_contents(p_, again);
    object_free(again);
    // Looked up again because the old pointer belonged to the item that was replaced and must not
    // be used any more.
    ASSERT_EQ(project_itemname_is_unique(p_, "gone.txt", &gone), 0);
    EXPECT_EQ(gone->missing, 0) << "the missing item was made anew";
    // One name, not two: the new item took the place of the missing one.
    EXPECT_EQ(names("data"), (Names{"gone.txt"}));
}

}  // namespace
