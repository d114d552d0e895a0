// Snippets through the file index, in a window: a selection saved by name lands in the
// user's snippet folder and in the index, a search finds it, and dropping it by name
// pastes its boxes into another patcher. The index finds a snippet by its folder in the
// index's own path form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_drag.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/ruvdb.h"
#include "ruv/snippet.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

long box_count(object *patcher)
{
    long n = 0;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) ++n;
    return n;
}

fs::path snippet_folder()
{
    char folder[MAX_PATH_CHARS];
    path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
    return fs::path(folder) / "snippets";
}

class GuiSnippets : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        internals_initclass();
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        ruvdb_waitforindex();
    }
    void TearDown() override
    {
        for (object *p : patchers_) object_free(p);
        ruvdb_waitforindex();
        std::error_code ec;
        fs::remove_all(snippet_folder(), ec);
    }
    object *patcher()
    {
        patchers_.push_back(static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr)));
        return patchers_.back();
    }
    std::vector<object *> patchers_;
};

TEST_F(GuiSnippets, ASavedSelectionIsFoundAndDropsBackIn)
{
    object *source = patcher();
    object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(source));
    ASSERT_NE(view, nullptr);
    object *a = newobject_sprintf(source, "@ruvclass newobj @text \"t b b\" @patching_rect 20 20 50 22");
    object *b = newobject_sprintf(source, "@ruvclass newobj @text \"t i\" @patching_rect 20 80 40 22");
    ASSERT_TRUE(a && b);
    jpatcher_doconnectobj(reinterpret_cast<jpatcher *>(source), a, 0, b, 0);
    atom selection[2];
    atom_setobj(selection, a);
    atom_setobj(selection + 1, b);
    patcherview_addboxestoselection(view, 2, selection);

    long id = -1;
    ASSERT_EQ(patcherview_savesnippetwithname(view, "pairtrigger", 0, &id), 0);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(fs::exists(snippet_folder() / "pairtrigger.ruvsnip"));
    EXPECT_EQ(id, snippet_file_to_dbid("pairtrigger.ruvsnip", snippet_getuserfolder()));
    EXPECT_EQ(snippet_pathisreadonly(snippet_getuserfolder()), 0);

    // Found by the search and by the snippet page, whose description carries the id.
    dictionary *result = dictionary_new();
    ASSERT_EQ(unibrowser_search_dosearch("kind:snippet pairtrigger", result), 0);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(result, S("sqlresult"), &ac, &av);
    ASSERT_EQ(ac, 1);
    const char *file = nullptr;
    dictionary_getstring(static_cast<dictionary *>(atom_getobj(av)), S("_filename"), &file);
    EXPECT_STREQ(file, "pairtrigger.ruvsnip");
    object_free(result);
    result = dictionary_new();
    ASSERT_EQ(unibrowser_search_snippets_dosearch(0, "pairtrigger", result, 1), 0);
    object *info = nullptr;
    ASSERT_EQ(dictionary_getdictionary(result, S("pairtrigger.ruvsnip"), &info), 0);
    atom_long found = 0;
    dictionary_getlong(reinterpret_cast<dictionary *>(info), S("id"), &found);
    EXPECT_EQ(found, id);
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<dictionary *>(info), S("readonly")));
    object_free(result);

    // Dropped by its bare name into a patcher of its kind.
    object *target = patcher();
    object *targetview = jpatcher_vis(reinterpret_cast<jpatcher *>(target));
    jdrag *drag = jdrag_new();  // the one drag record of the process
    jpatcher_snippet_drop(target, reinterpret_cast<object *>(drag), 0, targetview, "pairtrigger");
    EXPECT_EQ(box_count(target), 2);

    // Dragged as a snippet file: a standard patcher offers to insert it and the drop
    // pastes it; a Yaz patcher refuses a snippet without a type.
    atom name;
    atom_setsym(&name, S((snippet_folder() / "pairtrigger.ruvsnip").c_str()));
    long isnew = 0;
    jdrag *filedrag = jdrag_filedrag(1, &name, &isnew);
    ASSERT_NE(filedrag, nullptr);
    object_attr_setsym(jdrag_getobject(filedrag, 0), S("dragrole"), S("snippetfile"));
    object *third = patcher();
    object *thirdview = jpatcher_vis(reinterpret_cast<jpatcher *>(third));
    // Drops onto an editable patcher.
    object_attr_setlong(thirdview, S("locked"), 0);
    ASSERT_EQ(patcherview_get_locked(thirdview), 0);
    ASSERT_EQ(jpatcher_acceptsdrag(third, filedrag, thirdview), 1);
    symbol *message = nullptr;
    ASSERT_EQ(jdrag_getaction(filedrag, 0, &message, nullptr, nullptr), 0);
    EXPECT_EQ(message, S("drag_snippet"));
    jpatcher_dragdrop_at(third, filedrag, thirdview, 60, 60);
    EXPECT_EQ(box_count(third), 2);
    object *yaz = patcher();
    object_attr_setsym(yaz, S("classnamespace"), S("dsp.yaz"));
    jdrag_clearactions(filedrag);
    EXPECT_EQ(jpatcher_acceptsdrag(yaz, filedrag, nullptr), 0);

    // A name that would leave the folder is refused and nothing is written.
    EXPECT_EQ(patcherview_savesnippetwithname(view, "../outside", 0, &id), -1);
    EXPECT_FALSE(fs::exists(snippet_folder().parent_path() / "outside.ruvsnip"));
}

}  // namespace
