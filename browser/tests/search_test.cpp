// Search texts run over fixture rows: the normalised text, the elements and the rows a
// text selects, completion, the collections a search names, and the object of the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/search/unibrowser_search_query.h"
#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/collection.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/unibrowser_search.h"
#include "search_fixture.h"

namespace fs = std::filesystem;

namespace {

// Several rows exist to be confused with another. 50abcoff fits the pattern 50%_off if % and _ act
// as wildcards, with "ab" for the first and "c" for the second. xoscy holds osc in its middle,
// kick has drone as a tag but not in its name, and orphan is the one row with a status. The texts
// expected by the tests below depend on these values, so a new row can change the result of
// several cases.
const FixtureRow kRows[] = {
    {"kick.wav", "audiofile", "~/Music", "kick", "Punchy kick drum", "Drums, drone", "", "",
     "2020-01-01 00:00:00", "2019-05-01 10:00:00"},
    {"drone-pad.aif", "audiofile", "~/Music", "drone-pad", "A long pad", "hard drive", "", "",
     "2024-07-01 00:00:00", "2021-01-01 10:00:00"},
    {"oscillator.ruvpat", "patcher", "~/Patches", "oscillator", "tone maker", "", "MyPkg", "",
     "2020-01-01 00:00:00", "2022-01-01 10:00:00"},
    {"osc_bank.ruvpat", "patcher", "~/Patches", "osc_bank", "many tones", "", "", "", "2020-01-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"xoscy.txt", "textfile", "~/Text", "xoscy", "", "", "", "", "2020-01-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"movie.mov", "moviefile", "~/Movies", "movie", "", "", "", "", "2024-05-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"photo.png", "imagefile", "~/Pictures", "photo", "", "", "", "", "2024-06-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"cycle.reffile", "reffile", "Q31:/docs/refpages", "cycle", "oscillator page", "", "Ruv", "",
     "2020-01-01 00:00:00", "2022-01-01 10:00:00"},
    {"factory.ruvpat", "patcher", "Q31:/examples", "factory", "", "", "", "", "2020-01-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"50%_off.txt", "textfile", "~/Text", "50%_off", "", "", "", "", "2020-01-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"50abcoff.txt", "textfile", "~/Text", "50abcoff", "", "", "", "", "2020-01-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"it's.json", "json", "~/Text", "it's", "", "", "", "", "2020-01-01 00:00:00", "2022-01-01 10:00:00"},
    {"back\\slash.txt", "textfile", "~/Text", "back\\slash", "", "", "", "", "2020-01-01 00:00:00",
     "2022-01-01 10:00:00"},
    {"orphan.ruvpat", "patcher", "~/Patches", "orphan", "", "", "", "orphan", "2020-01-01 00:00:00",
     "2022-01-01 10:00:00"},
};

// Reads both shapes a result can have: rows as dictionaries, from which the value of key is taken,
// and bare symbols, as tag completion returns them. Entries that are neither, or that lack the
// key, are skipped, and duplicates are kept. The list is sorted by byte value, so expected rows
// must be written in that order: a leading space first, then capitals, then small letters.
std::vector<std::string> column(dictionary *result, const char *key = "_filename")
{
    std::vector<std::string> out;
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(result, gensym("sqlresult"), &ac, &av);
    for (long i = 0; i < ac; ++i) {
        const char *v = nullptr;
        if (atomisdictionary(av + i) &&
            dictionary_getstring(static_cast<dictionary *>(atom_getobj(av + i)), gensym(key), &v) == 0 && v)
            out.emplace_back(v);
        else if (atom_gettype(av + i) == atomtype_sym)
            out.emplace_back(atom_getsym(av + i)->name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Writes the elements as one line, keys parted by ";" and values by ",", such as
// "kind=reffile;factory=true". A result without an elements dictionary gives "?", so it can't pass
// for an empty one, which gives "".
std::string elements_text(dictionary *result)
{
    object *e = nullptr;
    if (dictionary_getdictionary(result, gensym("elements"), &e) != 0 || !e) return "?";
    auto *d = reinterpret_cast<dictionary *>(e);
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::string out;
    for (long i = 0; i < count; ++i) {
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(d, keys[i], &ac, &av);
        out += std::string(i ? ";" : "") + keys[i]->name + "=";
        for (long j = 0; j < ac; ++j) out += std::string(j ? "," : "") + atom_getsym(av + j)->name;
    }
    // The key array is a separate allocation handed to the caller, so it goes back here; the
    // pointer is still null when no array came.
    if (keys) dictionary_freekeys(d, count, keys);
    return out;
}

// GoogleTest makes a new fixture object for each test, so each one starts with a new database
// holding just kRows. Rows that one test adds don't reach another.
class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        unibrowser_search_initclass();
        collection_initclass();
        for (const FixtureRow &r : kRows) db_.add(r);
    }
    SearchFixtureDb db_;
};

// One text and what it should give. The rows stand in the sorted order column() returns. With a
// status of -1 the search fails and the other expected values aren't compared.
struct SearchCase {
    const char *text;
    const char *normalised;
    const char *elements;
    std::vector<std::string> rows;
    long status = 0;
};

// The cases show the matching rules by their rows. osc is found inside xoscy, but the shorter os
// and o are not. drone NOT pad leaves kick.wav, which has the tag drone, and drops drone-pad.
// lastadded:5 gives three rows, those added after the builddate of 2024-01-01 in the fixture; the
// rows of 2020 don't fill the two places left. A row under Q31: stays out of a plain search such
// as factory until factory:true or a path asks for it.
TEST_F(Search, TextsSelectRows)
{
    const SearchCase cases[] = {
        {"osc", "osc", "other=osc", {"osc_bank.ruvpat", "oscillator.ruvpat", "xoscy.txt"}},
        {"os", "os", "other=os", {"osc_bank.ruvpat", "oscillator.ruvpat"}},
        {"o", "o", "other=o", {"osc_bank.ruvpat", "oscillator.ruvpat"}},
        {"NOT osc", "NOT osc", "", {"osc_bank.ruvpat", "oscillator.ruvpat", "xoscy.txt"}},
        {"drone NOT pad", "drone NOT pad", "other=drone", {"kick.wav"}},
        {"kind:sound", "kind:sound", "kind=sound", {"drone-pad.aif", "kick.wav"}},
        {"kind:audio kind:video",
         "kind:(video OR audio)",
         "kind=video,audio",
         {"drone-pad.aif", "kick.wav", "movie.mov"}},
        {"kind:picture", "kind:picture", "kind=picture", {"photo.png"}},
        {"kind:reffile", "kind:reffile", "kind=reffile", {}},
        {"kind:reffile factory:true",
         "kind:reffile factory:true",
         "kind=reffile;factory=true",
         {"cycle.reffile"}},
        {"oscillator", "oscillator", "other=oscillator", {"oscillator.ruvpat"}},
        {"factory", "factory", "other=factory", {}},
        {"factory factory:true", "factory factory:true", "other=factory;factory=true", {"factory.ruvpat"}},
        {"path:examples", "path:examples", "path=examples", {"factory.ruvpat"}},
        {"package:MyPkg", "package:MyPkg", "package=MyPkg", {"oscillator.ruvpat"}},
        {"package:MyPkg factory:false",
         "package:MyPkg factory:false",
         "package=MyPkg;factory=false",
         {"oscillator.ruvpat"}},
        {"tag:drone", "tag:drone", "tags=drone", {"kick.wav"}},
        {"name:pad", "name:pad", "name=pad", {"drone-pad.aif"}},
        {"before:2020/3/5", "before:2020/3/5", "before=2020/3/5", {"kick.wav"}},
        {"after:2020-6-1 kind:audio",
         "after:2020-6-1 kind:audio",
         "after=2020-6-1;kind=audio",
         {"drone-pad.aif"}},
        {"(osc OR kick)",
         "(osc OR kick)",
         "other=osc,kick",
         {"kick.wav", "osc_bank.ruvpat", "oscillator.ruvpat", "xoscy.txt"}},
        {"lastadded:5", "lastadded:5", "lastadded=5", {"drone-pad.aif", "movie.mov", "photo.png"}},
        {"drone lastadded:5", "drone lastadded:5", "other=drone;lastadded=5", {"drone-pad.aif"}},
        {"50%_off", "50%_off", "other=50%_off", {"50%_off.txt"}},
        {"it's", "it's", "other=it's", {"it's.json"}},
        {"back\\slash", "back\\slash", "other=back\\slash", {"back\\slash.txt"}},
        {"nosuchfield:x", "nosuchfield:x", "", {}, -1},
        {"", "", "", {}, -1},
    };
    for (const SearchCase &c : cases) {
        dictionary *result = dictionary_new();
        const long status = unibrowser_search_dosearch_in(db_.db(), c.text, result);
        EXPECT_EQ(status, c.status) << c.text;
        // A failed search is judged by its status alone, since its result need not hold a
        // normalised text or elements.
        if (status == 0) {
            const char *optimized = nullptr;
            dictionary_getstring(result, gensym("optimized"), &optimized);
            EXPECT_STREQ(optimized, c.normalised) << c.text;
            EXPECT_EQ(elements_text(result), c.elements) << c.text;
            EXPECT_EQ(column(result), c.rows) << c.text;
        }
        // The test owns the result dictionary and frees it in each round, after failed searches
        // too.
        object_free(result);
    }
}

TEST_F(Search, WithoutADatabaseSaysSo)
{
    // The capture has to exist before the search runs, or the message would be posted before
    // anything records it.
    ConsoleCapture cap;
    dictionary *result = dictionary_new();
    EXPECT_EQ(unibrowser_search_dosearch_in(nullptr, "osc", result), -1);
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"browser error: can't open the database."});
    object_free(result);
}

// In the cases below, mode 0 completes to rows, read by their file names, and mode 1 to tags,
// which arrive as bare symbols.
struct CompletionCase {
    long mode;
    const char *text;
    std::vector<std::string> rows;
};

// The shorter the word, the stricter the place where it may match. osc is found anywhere, so xoscy
// counts; os must begin a word, which still admits my_osc after its underscore; o must begin the
// name, which leaves osc_bank and oscillator.
TEST_F(Search, CompletesTheLastWord)
{
    // These rows add what kRows lacks: a word that starts after an underscore, a second audio name
    // beginning with dr, and a name whose underscore LIKE would read as a wildcard.
    db_.add({"my_osc.txt", "textfile", "~/Text", "my_osc", "", "", "", "", "2020-01-01 00:00:00",
             "2022-01-01 10:00:00"});
    db_.add({"drumkit.wav", "audiofile", "~/Music", "drumkit", "", "Drums, drone", "", "",
             "2020-01-01 00:00:00", "2022-01-01 10:00:00"});
    db_.add({"a_b.wav", "audiofile", "~/Music", "a_b", "", "Drums, a_b", "", "", "2020-01-01 00:00:00",
             "2022-01-01 10:00:00"});
    // Text before the last comma is context and the rest is the word to complete: kind:audio,dr
    // keeps the audio rows and then the names beginning with dr. The tag " drone" keeps its
    // leading space because the list "Drums, drone" is cut at the comma alone.
    const CompletionCase cases[] = {
        {0, "osc", {"my_osc.txt", "osc_bank.ruvpat", "oscillator.ruvpat", "xoscy.txt"}},
        {0, "os", {"my_osc.txt", "osc_bank.ruvpat", "oscillator.ruvpat"}},
        {0, "o", {"osc_bank.ruvpat", "oscillator.ruvpat"}},
        {0, "kind:audio,dr", {"drone-pad.aif", "drumkit.wav"}},
        // Context pieces are escaped once, by the builder: a_b finds itself.
        {0, "a_b,a", {"a_b.wav"}},
        // The partial word is a condition of the context too: the rows that give their
        // tags are those whose names begin with it.
        {1, "dr", {" drone", "Drums", "hard drive"}},
        {1, "dri", {"hard drive"}},
    };
    for (const CompletionCase &c : cases) {
        dictionary *result = dictionary_new();
        EXPECT_EQ(unibrowser_search_autocomplete_in(db_.db(), c.mode, c.text, result), 0) << c.text;
        EXPECT_EQ(column(result), c.rows) << c.text;
        object_free(result);
    }
    // An empty text and an unknown mode are both refused with -1.
    dictionary *result = dictionary_new();
    EXPECT_EQ(unibrowser_search_autocomplete_in(db_.db(), 0, "", result), -1);
    EXPECT_EQ(unibrowser_search_autocomplete_in(db_.db(), 7, "x", result), -1);
    object_free(result);
}

fs::path user_collections()
{
    char folder[MAX_PATH_CHARS];
    path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
    return fs::path(folder) / "collections";
}

// A filelist collection selects the files it names, and a query collection selects what its stored
// search finds. The suffix after @ narrows where the collection is looked for: Loops@user finds
// the file written here, while Loops@ostrel finds none and fails with -1.
TEST_F(Search, CollectionsNameTheirMembers)
{
    // Collections left by an earlier run could answer to the same names, so the folder starts
    // empty.
    fs::remove_all(user_collections());
    fs::create_directories(user_collections());
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a search reads it. The member it's.json checks that a quote in a file name survives
    // the way into the query.
    std::ofstream(user_collections() / "Loops.ruvcoll")
        << R"({"name": "Loops", "type": "filelist", "contents": ["kick.wav", "movie.mov", "it's.json"]})";
    std::ofstream(user_collections() / "Pics.ruvcoll")
        << R"({"name": "Pics", "type": "query", "contents": ["kind:picture"]})";
    // Loop1 asks for Loop2 and Loop2 for Loop1, so following them without a check would never end.
    std::ofstream(user_collections() / "Loop1.ruvcoll")
        << R"({"name": "Loop1", "type": "query", "contents": ["collection:Loop2"]})";
    std::ofstream(user_collections() / "Loop2.ruvcoll")
        << R"({"name": "Loop2", "type": "query", "contents": ["collection:Loop1"]})";
    const SearchCase cases[] = {
        {"collection:Loops", "collection:Loops", "collection=Loops", {"it's.json", "kick.wav", "movie.mov"}},
        {"collection:Loops@user",
         "collection:Loops@user",
         "collection=Loops@user",
         {"it's.json", "kick.wav", "movie.mov"}},
        {"collection:Loops@ostrel", "", "", {}, -1},
        {"collection:Pics", "collection:Pics", "collection=Pics", {"photo.png"}},
    };
    for (const SearchCase &c : cases) {
        dictionary *result = dictionary_new();
        EXPECT_EQ(unibrowser_search_dosearch_in(db_.db(), c.text, result), c.status) << c.text;
        if (c.status == 0) EXPECT_EQ(column(result), c.rows) << c.text;
        object_free(result);
    }
    // A stored search that names itself through another ends with a message.
    ConsoleCapture cap;
    dictionary *result = dictionary_new();
    EXPECT_EQ(unibrowser_search_dosearch_in(db_.db(), "collection:Loop1", result), -1);
    // Freed before the ASSERT below, which leaves the function when it fails.
    object_free(result);
    // Must stop the test when no line was posted, because reading element 0 of an empty vector is
    // undefined.
    ASSERT_FALSE(cap.texts(1).empty());
    // The message names Loop1, where the circle Loop1, Loop2, Loop1 closes.
    EXPECT_EQ(cap.texts(1)[0], "browser error: the collection Loop1 names itself through other collections");
    fs::remove_all(user_collections());
}

}  // namespace
