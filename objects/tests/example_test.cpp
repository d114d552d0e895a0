// The first example patch, examples/hello.ruvpat: a valid patcher document that names
// only classes that exist, whose cords join outlets and inlets its boxes have, and
// which prints its greeting and its table of squares when loaded.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "headless_run.h"
#include "loadbang_fixture.h"
#include "ruv/atomarray.h"
#include "ruv/msgobjects.h"
#include "test_files.h"

namespace {

using namespace builtins_test;

// The fixtures folder of this program is <root>/objects/tests/fixtures.
const std::string kExample =
    (std::filesystem::path(RUV_FIXTURES_DIR).parent_path().parent_path().parent_path() / "examples" /
     "hello.ruvpat")
        .string();

using ruvtest::read_file;

// A null dictionary or a missing key gives null, so a caller can pass on the result of one lookup
// and test only the last. What comes back stays part of the document: the tests free the document
// alone.
dictionary *subdict(dictionary *d, const char *key)
{
    object *o = nullptr;
    if (!d || dictionary_getdictionary(d, gensym(key), &o) != 0) return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// The one-entry dictionaries of an array ("boxes", "lines"), unwrapped.
std::vector<dictionary *> entries(dictionary *patcher, const char *key, const char *inner)
{
    std::vector<dictionary *> out;
    long ac = 0;
    atom *av = nullptr;
    // A missing key gives an empty vector, and a loop over that checks nothing. The counts of 10
    // boxes and 16 cords in the test below are what make such a document fail.
    if (dictionary_getatoms(patcher, gensym(key), &ac, &av) != 0) return out;
    // Elements that are not objects are skipped, but an object without the inner key is kept as
    // null, so that the caller's ASSERT_NE can fail on it.
    for (long i = 0; i < ac; ++i)
        if (atom_gettype(av + i) == atomtype_obj)
            out.push_back(subdict(static_cast<dictionary *>(atom_getobj(av + i)), inner));
    return out;
}

// The counts a box declares in the document, kept by box id. They are exclusive upper bounds for
// cord indexes: with 2 outlets, 0 and 1 pass.
struct BoxInfo {
    long inlets;
    long outlets;
};

TEST_F(BuiltinsTest, HelloExampleIsAValidDocumentOfExistingClasses)
{
    const std::string text = read_file(kExample);
    ASSERT_FALSE(text.empty()) << kExample;
    dictionary *doc = dictionary_from_json(text.c_str());
    ASSERT_NE(doc, nullptr) << "not JSON";
    dictionary *patcher = subdict(doc, "patcher");
    ASSERT_NE(patcher, nullptr);

    std::map<std::string, BoxInfo> boxes;
    for (dictionary *box : entries(patcher, "boxes", "box")) {
        ASSERT_NE(box, nullptr);
        symbol *id = nullptr, *ruvclass = nullptr;
        const char *boxtext = nullptr;
        ASSERT_EQ(dictionary_getsym(box, gensym("id"), &id), 0);
        ASSERT_EQ(dictionary_getsym(box, gensym("ruvclass"), &ruvclass), 0);
        EXPECT_STREQ(ruvclass->name, "newobj");
        ASSERT_EQ(dictionary_getstring(box, gensym("text"), &boxtext), 0);
        // Sized by the characters of the text, plus two, since a word takes at least one
        // character; this also keeps data() valid for an empty text.
        std::vector<atom> words(std::string(boxtext).size() + 2);
        short n = 0;
        text_toatoms(boxtext, &n, words.data());
        ASSERT_GT(n, 0);
        ASSERT_EQ(words[0].type, atomtype_sym);
        EXPECT_NE(class_findbyname(gensym("box"), words[0].value.v_sym), nullptr) << boxtext;

        // The box's inlet and outlet counts are those of the object its text makes.
        auto *made = static_cast<object *>(
            object_new_typed(gensym("box"), words[0].value.v_sym, n - 1, words.data() + 1));
        ASSERT_NE(made, nullptr) << boxtext;
        atom_long inlets = 0, outlets = 0;
        dictionary_getlong(box, gensym("numinlets"), &inlets);
        dictionary_getlong(box, gensym("numoutlets"), &outlets);
        EXPECT_EQ(outlets, outlet_count(made)) << boxtext;
        // An object that reports no inlets is still expected to have one in the document, hence
        // the lower bound of 1.
        EXPECT_EQ(inlets, std::max<long>(1, inlet_count(made))) << boxtext;
        object_free(made);
        // A second box with the same id would replace the first here, leaving fewer than 10
        // entries for the check after the loop.
        boxes[id->name] = {static_cast<long>(inlets), static_cast<long>(outlets)};
    }
    EXPECT_EQ(boxes.size(), 10u);

    size_t cords = 0;
    for (dictionary *line : entries(patcher, "lines", "patchline")) {
        ASSERT_NE(line, nullptr);
        for (const char *end : {"source", "destination"}) {
            long ac = 0;
            atom *av = nullptr;
            ASSERT_EQ(dictionary_getatoms(line, gensym(end), &ac, &av), 0);
            ASSERT_EQ(ac, 2);
            std::string id = atom_getsym(av)->name;
            // Checked before the lookup below, because operator[] on the map would add an unknown
            // id with zero counts.
            ASSERT_TRUE(boxes.count(id)) << id;
            const long index = static_cast<long>(atom_getlong(av + 1));
            EXPECT_LT(index, std::string(end) == "source" ? boxes[id].outlets : boxes[id].inlets) << id;
        }
        ++cords;
    }
    EXPECT_EQ(cords, 16u);
    // Freed last, since the box and line dictionaries used above point into it.
    object_free(doc);
}

// Loaded as a document is, the patch prints its lines.
TEST_F(BuiltinsTest, HelloExamplePrintsItsGreetingAndTable)
{
    std::string text = read_file(kExample);
    ASSERT_FALSE(text.empty());
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    dictionary *doc = dictionary_from_json(text.c_str());
    ASSERT_NE(doc, nullptr);
    // Capturing starts before the patcher is made, because the patch prints while it loads.
    ConsoleCapture cap;
    atom a;
    atom_setobj(&a, doc);
    lowload_preload();
    auto *p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    lowload_postload();
    // Freed once loading is over and before the assertion, so a failed load does not leak it. The
    // patcher lives on without it.
    object_free(doc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cap.texts(), (Texts{"Hello from Ruv", "1 squared 1", "2 squared 4", "3 squared 9",
                                  "4 squared 16", "5 squared 25"}));
    object_free(p);
}

// The same rows with the name of their source in front, as the program writes them. The last one
// also serves as the text to run until.
const Texts kHelloLines{"hello: Hello from Ruv", "table: 1 squared 1",  "table: 2 squared 4",
                        "table: 3 squared 9",    "table: 4 squared 16", "table: 5 squared 25"};

TEST_F(BuiltinsTest, HelloExampleRunByTheProgram)
{
    const std::string text = run_program_until(kExample, kHelloLines.back());
    Texts lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Must hold before front() and begin() + 1 are used below, which an empty vector does not
    // allow.
    ASSERT_FALSE(lines.empty()) << text;
    EXPECT_EQ(lines.front().rfind("Ruv ", 0), 0u) << "the version line comes first";
    // Where no MIDI driver is installed, the MIDI system says so as the program starts.
    std::erase(lines, "No midi driver folder or default driver");
    EXPECT_EQ(Texts(lines.begin() + 1, lines.end()), kHelloLines) << text;
}

}  // namespace
