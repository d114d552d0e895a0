// The application object's text windows without a display: "newtext" and
// "runtime_newtext" open owner-less untitled text editors; "openastext" opens the file
// the open dialog chooses as text, and nothing when it is cancelled.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Sends messages to the application object and judges them by the text editors that exist
// afterwards. SetUp notes the editors already registered, and made() subtracts them, so editors
// left by other tests do not count. The dialog provider answers from g_choice and records in
// g_offered how many types it was given, so a test sets g_choice before it sends "openastext".
// TearDown withdraws the provider and frees the new editors before it removes the scratch folder.
symbol *S(const char *s)
{
    return gensym(s);
}

// Walks the names registered in "nobox" and keeps the objects of class "jed". Being a set, it
// counts an object once even if it is registered under two names. Class names are compared as
// symbol pointers, which works because gensym gives one symbol per string.
std::set<object *> text_editors()
{
    std::set<object *> found;
    long count = 0;
    symbol **names = nullptr;
    object_register_getnames(S("nobox"), &count, &names);
    for (long i = 0; i < count; ++i) {
        auto *o = static_cast<object *>(object_findregistered(S("nobox"), names[i]));
        if (o && object_classname(o) == S("jed")) found.insert(o);
    }
    if (names) sysmem_freeptr(names);
    return found;
}

// "gettext" hands over a buffer that the caller frees, so the text is copied out first. A null
// buffer reads as empty text.
std::string text_of(object *x)
{
    char *text = nullptr;
    object_method(x, S("gettext"), &text);
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

fs::path g_choice;  // empty: the dialog is cancelled
long g_offered = 0;

// Returns 0 for a choice and 1 for a cancel; a path that cannot be converted also counts as a
// cancel. The offered count is recorded before either exit, so it is known for cancelled dialogs
// too.
short choose(const dialog_request *request, char *name, short *path, long *type)
{
    g_offered = request ? request->count : 0;
    if (g_choice.empty()) return 1;
    if (path_frompathname(g_choice.c_str(), path, name) != 0) return 1;
    if (type) *type = 0;
    return 0;
}

class AppText : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the test sends anything, or its own editors would be taken for old ones
        // and neither checked nor freed.
        before_ = text_editors();
        folder_ = ruvtest::scratch_folder("ruv-apptext");
        g_choice.clear();
        g_offered = 0;
        dialog_provider provider{choose, nullptr, nullptr};
        dialog_setprovider(&provider);
    }
    void TearDown() override
    {
        dialog_setprovider(nullptr);
        // made() returns a separate vector, so freeing editors does not disturb the loop.
        for (object *o : made()) object_free(o);
        fs::remove_all(folder_);
    }
    // The order follows the objects' addresses, not their creation, so a test with two editors
    // cannot tell which message opened which.
    std::vector<object *> made()
    {
        std::vector<object *> out;
        for (object *o : text_editors())
            if (!before_.count(o)) out.push_back(o);
        return out;
    }

    std::set<object *> before_;
    fs::path folder_;
};

TEST_F(AppText, NewtextOpensUntitledEditorsOfNobody)
{
    typedmess(appobject_get(), S("newtext"), 0, nullptr);
    typedmess(appobject_get(), S("runtime_newtext"), 0, nullptr);
    const std::vector<object *> editors = made();
    ASSERT_EQ(editors.size(), 2u);
    std::set<std::string> titles;
    for (object *x : editors) {
        const std::string title = object_attr_getsym(x, S("title"))->name;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(title.rfind("Untitled", 0), 0u) << title;
        titles.insert(title);
        EXPECT_EQ(text_of(x), "");
        EXPECT_EQ(object_attr_getlong(x, S("dirty")), 0);
        EXPECT_EQ(object_attr_getsym(x, S("filepath")), S("")) << "saving asks for a place";
    }
    EXPECT_EQ(titles.size(), 2u) << "each takes the next untitled name";
}

TEST_F(AppText, OpenastextOpensTheChosenFileAsText)
{
    g_choice = folder_ / "readme.txt";
    ruvtest::write_file(g_choice, "first line\nsecond\n");
    typedmess(appobject_get(), S("openastext"), 0, nullptr);
    EXPECT_GT(g_offered, 0) << "the dialog offers the document types";
    const std::vector<object *> editors = made();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(text_of(editors[0]), "first line\nsecond\n");
    EXPECT_EQ(object_attr_getsym(editors[0], S("title")), S("readme.txt"));
    EXPECT_EQ(fs::path(object_attr_getsym(editors[0], S("filepath"))->name), g_choice);

    g_choice.clear();
    typedmess(appobject_get(), S("openastext"), 0, nullptr);
    // The editor from the first half is still open, so a count of 1 means that nothing was added.
    EXPECT_EQ(made().size(), 1u) << "a cancelled dialog opens nothing";
}

}  // namespace
