// Saving a document through its window under the private X server: an untitled one
// asks for a place once, is written there, takes the file's name and heads the
// recent files; later saves write the same file without asking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

// Equal text gives the same symbol pointer, which is why the test can compare names with
// EXPECT_EQ.
symbol *S(const char *s)
{
    return gensym(s);
}

fs::path g_folder;
// Counts every question, including one that answer_save fails to answer.
int g_asked = 0;

// Stands in for a user who picks "saved.ruvpat" in g_folder. Returning 0 means a place was chosen,
// 1 that none was.
short answer_save(const dialog_request *, char *name, short *path, long *type)
{
    ++g_asked;
    char unused[MAX_FILENAME_CHARS];
    // Only the folder's path id is wanted from this call; the name it splits off is dropped and
    // the fixed one copied below.
    if (path_frompotentialpathname((g_folder / "saved.ruvpat").c_str(), path, unused) != 0) return 1;
    std::strcpy(name, "saved.ruvpat");
    if (type) *type = 0;
    return 0;
}

// A file that cannot be opened reads as empty text, so a search in it finds nothing and the check
// fails.
std::string read_file(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GuiWindowSave : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        internals_initclass();
        // The process id keeps test programs running at the same time out of each other's folders.
        g_folder = fs::temp_directory_path() / ("ruv-windowsave-" + std::to_string(getpid()));
        fs::create_directories(g_folder);
        // The counter is a global and outlives a test, so each one starts it again from 0.
        g_asked = 0;
        // With the list emptied first, an entry at its head can only come from this test's save.
        recent_clear();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        ASSERT_NE(newobject_sprintf(patcher_, "@ruvclass newobj @text \"t b\" @patching_rect 20 20 40 22"),
                  nullptr);
        object_method(patcher_, S("vis"));
        object *view = jpatcher_get_firstview(patcher_);
        ASSERT_NE(view, nullptr);
        // The window object is handed back through the pointer argument and stays null if nobody
        // answers.
        object_method(view, S("getwind"), &wind_);
        ASSERT_NE(wind_, nullptr);
        dialog_provider provider{nullptr, answer_save, nullptr};
        dialog_setprovider(&provider);
    }
    void TearDown() override
    {
        // The provider is global, so it is taken out before later tests could be answered by it.
        dialog_setprovider(nullptr);
        if (patcher_) object_free(patcher_);
        // Keeps the recent files from naming a file in the folder removed next.
        recent_clear();
        fs::remove_all(g_folder);
    }

    object *patcher_ = nullptr;
    object *wind_ = nullptr;
};

TEST_F(GuiWindowSave, AnUntitledDocumentAsksOnceIsWrittenAndTakesTheFilesName)
{
    EXPECT_EQ((long)(intptr_t)object_method(wind_, S("save")), 0);
    EXPECT_EQ(g_asked, 1);
    const fs::path file = g_folder / "saved.ruvpat";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(read_file(file).find("\"patcher\""), std::string::npos) << "a patcher document";
    EXPECT_EQ(jpatcher_get_filename(patcher_), S("saved.ruvpat"));
    EXPECT_EQ(object_attr_getlong(patcher_, S("dirty")), 0);
    atomarray *recent = recent_getlist();
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(recent, &ac, &av);
    // Must stop the test here, as the first atom is read next.
    ASSERT_GT(ac, 0);
    EXPECT_EQ(fs::path(atom_getsym(av)->name), file) << "the file heads the recent files";
    // The list is the caller's to free, and only after its atoms have been read.
    object_free(recent);

    // "t b b" does not occur in the first save, so finding it in the file proves that the second
    // save wrote it again.
    ASSERT_NE(newobject_sprintf(patcher_, "@ruvclass newobj @text \"t b b\" @patching_rect 20 80 40 22"),
              nullptr);
    EXPECT_EQ((long)(intptr_t)object_method(wind_, S("save")), 0);
    EXPECT_EQ(g_asked, 1) << "a named document saves without asking";
    EXPECT_NE(read_file(file).find("t b b"), std::string::npos) << "the second save wrote the new box";
}

}  // namespace
