// A patch that saves itself: its loadbang sends "write" through thispatcher, the
// patcher writes its own file, and its savebang object hears the save; run by the
// program on a copy of the document, twice, the second save giving the same bytes.
#include <filesystem>
#include <sstream>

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

}  // namespace
