// A patch that saves itself: its loadbang sends "write" through thispatcher, the
// patcher writes its own file, and its savebang object hears the save; run by the
// program on a copy of the document, twice, the second save giving the same bytes; and
// box texts longer than a symbol holds come back whole from such a save.
#include <filesystem>
#include <sstream>
#include <string>

#include "headless_run.h"
#include "loadbang_fixture.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "test_files.h"

namespace {

using namespace builtins_test;
namespace fs = std::filesystem;

long count_of(dictionary *patcher, const char *key)
{
    long ac = 0;
    atom *av = nullptr;
    return dictionary_getatoms(patcher, gensym(key), &ac, &av) == 0 ? ac : -1;
}

TEST_F(BuiltinsTest, APatchSavesItselfThroughThispatcherWrite)
{
    const fs::path folder = ruvtest::scratch_folder("ruv-saveitself");
    ASSERT_FALSE(folder.empty());
    const fs::path doc = folder / "save_itself.ruvpat";
    const std::string original =
        ruvtest::read_file(fs::path(RUV_FIXTURES_DIR) / "documents" / "save_itself.ruvpat");
    ASSERT_FALSE(original.empty());
    ruvtest::write_file(doc, original);

    std::string out = run_program_until(doc.string(), "saved: bang");
    EXPECT_NE(out.find("\nsaved: bang\n"), std::string::npos) << out;
    const std::string saved = ruvtest::read_file(doc);
    EXPECT_NE(saved, original) << "the file was written again in the saved form";
    dictionary *d = nullptr;
    short path = ruvtest::folder_id(folder);
    ASSERT_EQ(dictionary_read("save_itself.ruvpat", path, &d), 0);
    object *p = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &p), 0);
    EXPECT_EQ(count_of(reinterpret_cast<dictionary *>(p), "boxes"), 5);
    EXPECT_EQ(count_of(reinterpret_cast<dictionary *>(p), "lines"), 3);
    object_free(d);

    out = run_program_until(doc.string(), "saved: bang");
    EXPECT_NE(out.find("\nsaved: bang\n"), std::string::npos) << out;
    EXPECT_EQ(ruvtest::read_file(doc), saved) << "opened and saved unchanged: the same bytes";
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// The saving patch with one more box of each class whose text lives in a text field,
// and a text button, each holding a text too long for a symbol.
TEST_F(BuiltinsTest, BoxTextsLongerThanASymbolComeBackWholeFromASave)
{
    struct Case {
        const char *id, *ruvclass, *start;
    };
    const Case cases[] = {{"long-message", "message", "word"},
                          {"long-comment", "comment", "note"},
                          {"long-newobj", "newobj", "print long"},
                          {"long-textbutton", "textbutton", "label"}};
    auto long_text = [](const char *start) {
        std::string text = start;
        while (text.size() < 50000) text += " w" + std::to_string(text.size());
        return text;
    };
    const fs::path folder = ruvtest::scratch_folder("ruv-longtext");
    ASSERT_FALSE(folder.empty());
    std::string original =
        ruvtest::read_file(fs::path(RUV_FIXTURES_DIR) / "documents" / "save_itself.ruvpat");
    const size_t lines = original.find("\"lines\"");
    ASSERT_NE(lines, std::string::npos) << original;
    std::string more;
    for (const Case &c : cases)
        more += std::string(",\n      {\"box\": {\"id\": \"") + c.id + "\", \"ruvclass\": \"" + c.ruvclass +
                "\", \"text\": \"" + long_text(c.start) + "\", \"patching_rect\": [300, 10, 200, 22]}}";
    original.insert(original.rfind(']', lines), more);
    ruvtest::write_file(folder / "long_texts.ruvpat", original);

    const std::string out = run_program_until((folder / "long_texts.ruvpat").string(), "saved: bang");
    EXPECT_NE(out.find("\nsaved: bang\n"), std::string::npos) << out;
    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("long_texts.ruvpat", ruvtest::folder_id(folder), &d), 0);
    object *p = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &p), 0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(p), gensym("boxes"), &ac, &av), 0);
    for (const Case &c : cases) {
        const char *text = "(no box)";
        for (long i = 0; i < ac; ++i) {
            object *box = nullptr;
            const char *id = nullptr;
            dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(av + i)), gensym("box"), &box);
            auto *b = reinterpret_cast<dictionary *>(box);
            if (b && dictionary_getstring(b, gensym("id"), &id) == 0 && id && std::string(id) == c.id)
                dictionary_getstring(b, gensym("text"), &text);
        }
        // Sizes first: a failure shows how much was lost, not two copies of the text.
        const std::string got = text, want = long_text(c.start);
        EXPECT_EQ(got.size(), want.size()) << c.ruvclass;
        EXPECT_TRUE(got == want) << c.ruvclass << ": the text differs";
    }
    object_free(d);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
