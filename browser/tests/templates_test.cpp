// Patcher templates in a temporary home: saving (names, the refused ones, the default),
// the template folders in order, copying a template's settings onto a patcher with the
// keys it renames, a patcher read from a namespace's default template, and the second
// class name the save-as-template window's registration gives way on.
#include "ruv/templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/calendar.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/saveastemplatewindow.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Exercises the template functions against real files below the user's product folder. The fixture
// works out the user's and a package's template folders, and the tests fill them either by saving
// a patcher or by writing small JSON files, then look at the files, names or patcher attributes
// that result. The default template's name outlives a single patcher, so it is cleared between
// tests along with the folders.
symbol *S(const char *s)
{
    return gensym(s);
}

// Reads a colour attribute as doubles so that it can be compared as a vector. The null pointer and
// zero count let the attribute call allocate the atoms, which are then freed here. An attribute
// that yields no values gives an empty vector.
std::vector<double> color(object *o, const char *name)
{
    long n = 0;
    atom *v = nullptr;
    std::vector<double> out;
    object_attr_getvalueof(o, S(name), &n, &v);
    for (long i = 0; i < n; ++i) out.push_back(atom_getfloat(v + i));
    if (v) sysmem_freeptr(v);
    return out;
}

class Templates : public ::testing::Test {
protected:
    // The two paths are only computed here. Neither folder is created, so a test that saves or
    // writes nothing may find them missing.
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        user_ = ruvtest::standard_folder(PATH_FOLDER_USERPRODUCT) / "Templates";
        package_ = ruvtest::standard_folder(PATH_FOLDER_USERPRODUCT) / "Packages" / "Kit" / "templates";
    }
    // Removing the parent of the package's template folder takes the whole Kit package away, so a
    // later test does not list its templates. The error_code overloads report a failed removal
    // without throwing.
    void TearDown() override
    {
        for (object *p : patchers_) object_free(p);
        std::error_code ec;
        fs::remove_all(user_, ec);
        fs::remove_all(package_.parent_path(), ec);
        templates_setdefaultname(S(""), S("box"));
    }
    // The fixture keeps ownership and frees the patcher in TearDown, so callers must not free it
    // themselves.
    object *patcher()
    {
        patchers_.push_back(static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr)));
        return patchers_.back();
    }
    fs::path user_, package_;
    std::vector<object *> patchers_;
};

TEST_F(Templates, SavedUnderTheirNameAndMadeDefault)
{
    object *p = patcher();
    object_attr_setlong(p, S("gridsize"), 25);
    templates_savepatcher(p, S("Basic"), 0);
    ASSERT_TRUE(fs::exists(user_ / "Basic.ruvpat"));
    const auto size = fs::file_size(user_ / "Basic.ruvpat");
    EXPECT_GT(size, 0u);
    // The suffix given or not, the same file; the default keeps the name as given.
    templates_savepatcher(p, S("Basic.ruvpat"), 1);
    // Counts the directory's entries: still one after the second save, so "Basic" and
    // "Basic.ruvpat" ended up in the same file.
    EXPECT_EQ(std::distance(fs::directory_iterator(user_), fs::directory_iterator()), 1);
    EXPECT_EQ(templates_getdefaultname(S("box")), S("Basic.ruvpat"));

    // The default template gives a new patcher read from the file.
    object *made = templates_loaddefault(S("box"));
    ASSERT_NE(made, nullptr);
    // The loaded patcher belongs to the caller. Adding it to the list has TearDown free it, even
    // if a later check fails.
    patchers_.push_back(made);
    EXPECT_EQ(object_attr_getlong(made, S("gridsize")), 25);

    templates_setdefaultname(S(str_tr("<none>")), S("box"));
    EXPECT_EQ(templates_getdefaultname(S("box")), S(""));
    EXPECT_EQ(templates_loaddefault(S("box")), nullptr);
}

TEST_F(Templates, NamesThatAreNoPlainFileNameAreRefused)
{
    object *p = patcher();
    const char *refused[] = {"../Escape", "a/b", "a\\b", ".hidden", "tab\tname", "x..y"};
    for (const char *name : refused) {
        // A new capture per name makes the count start from zero, so every refused name must
        // report exactly one message of its own.
        ConsoleCapture cap;
        templates_savepatcher(p, S(name), 1);
        EXPECT_EQ(cap.texts().size(), 1u) << name;
    }
    ConsoleCapture cap;
    templates_savepatcher(p, S(""), 0);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"can't create template with a blank name"}));
    std::error_code ec;
    // The folder may not exist, as nothing was saved. With the error_code the iterator then equals
    // the end iterator and the distance is 0, where the plain constructor would throw.
    EXPECT_EQ(std::distance(fs::directory_iterator(user_, ec), fs::directory_iterator()), 0);
    // "../Escape" would have landed here, one level above the template folder, where the count
    // above cannot see it.
    EXPECT_FALSE(fs::exists(user_.parent_path() / "Escape.ruvpat"));
    EXPECT_EQ(templates_getdefaultname(S("box")), S(""));
}

TEST_F(Templates, TheUsersFolderComesFirstThenThePackages)
{
    ruvtest::write_file(package_ / "Shared.ruvpat", R"({"patcher": {"gridsize": 7.0}})");
    ruvtest::write_file(package_ / "Mine.ruvpat", R"({"patcher": {"gridsize": 9.0}})");
    ruvtest::write_file(user_ / "Mine.ruvpat", R"({"patcher": {"gridsize": 11.0}})");
    // Called after the files are written, so that the Kit package is there to be found when the
    // package paths are built.
    packages_path_build();
    char file[MAX_FILENAME_CHARS];
    short folder = 0;
    // "Mine" exists in both places, so the folder that comes back shows which one wins. The name
    // is given without its suffix and comes back with it.
    ASSERT_EQ(templates_find("Mine", file, &folder), 0);
    EXPECT_STREQ(file, "Mine.ruvpat");
    char full[MAX_PATH_CHARS] = "";
    path_toabsolutesystempath(folder, "", full);
    EXPECT_EQ(fs::path(full).lexically_normal(), user_.lexically_normal());
    ASSERT_EQ(templates_find("Shared.ruvpat", file, &folder), 0);
    EXPECT_EQ(templates_find("Absent", file, &folder), -1);

    long n = 0;
    symbol **names = nullptr;
    templates_getfilenames(&n, &names);
    ASSERT_EQ(n, 4);
    std::vector<std::string> listed;
    for (long i = 0; i < n; ++i) listed.push_back(names[i]->name);
    EXPECT_EQ(listed, (std::vector<std::string>{str_tr("<none>"), "Mine", "Mine", "Shared"}));
    // Frees the array alone; the symbols in it are not the caller's to free.
    sysmem_freeptr(names);
}

TEST_F(Templates, SettingsCopiedWithTheirRenamedKeys)
{
    ruvtest::write_file(user_ / "Look.ruvpat", R"({"patcher": {
        "default_bgcolor": [0.1, 0.2, 0.3, 1.0], "bgcolor": [0.4, 0.5, 0.6, 1.0],
        "gridonopen": 2, "gridsnaponopen": 1, "gridsize": 12.0, "title": "not copied"}})");
    object *p = patcher();
    // Taken before the template is applied, as the background of an untouched patcher, to compare
    // with the second patcher at the end.
    const std::vector<double> bg = color(p, "bgcolor");
    object_attr_setsym(p, S("title"), S("mine"));
    templates_applyattributes(p, "Look");
    // Two keys shift by one place: the template's "default_bgcolor" becomes "bgcolor", and its
    // "bgcolor" becomes "locked_bgcolor". The two grid settings arrive one lower than written, 2
    // as 1 and 1 as 0, while "gridsize" is copied unchanged.
    EXPECT_EQ(color(p, "bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1.0}));
    EXPECT_EQ(color(p, "locked_bgcolor"), (std::vector<double>{0.4, 0.5, 0.6, 1.0}));
    EXPECT_EQ(object_attr_getlong(p, S("gridonopen")), 1);
    EXPECT_EQ(object_attr_getlong(p, S("gridsnaponopen")), 0);
    EXPECT_EQ(object_attr_getfloat(p, S("gridsize")), 12.0);
    EXPECT_EQ(object_attr_getsym(p, S("title")), S("mine"));

    // A template that is not there changes nothing.
    object *q = patcher();
    templates_applyattributes(q, "Absent");
    EXPECT_EQ(color(q, "bgcolor"), bg);
}

// The order matters: calendar_init takes the name "calendar" first, so the window's registration
// meets it already in use. It must leave that class in place, print nothing and still register its
// own box class.
TEST_F(Templates, TheCalendarKeepsItsClass)
{
    calendar_init();
    ruvclass *before = class_findbyname(S("nobox"), S("calendar"));
    ASSERT_NE(before, nullptr);
    ConsoleCapture cap;
    saveastemplatewindow_initclass();
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_EQ(class_findbyname(S("nobox"), S("calendar")), before);
    EXPECT_NE(class_findbyname(S("box"), S("saveastemplatewindow")), nullptr);
}

}  // namespace
