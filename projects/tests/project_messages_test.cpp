// The project object's messages over a small project in a scratch folder: what the tree
// is told about categories and items, the menus it is handed, the inspector's answers
// and the commands; and, under the private X server, the project window made by "vis"
// with its boxes laid out from the view's rectangle and its search field's filter.
#include "projects/project_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gui_display.h"
#include "kernel/tests/support/console_capture.h"
#include "objects/ui/projectview.h"
#include "objects/ui/uiboxes.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// gensym gives the same pointer for the same text, so the tests can compare symbols with EXPECT_EQ
// and == instead of comparing strings.
symbol *S(const char *s)
{
    return gensym(s);
}

using Texts = std::vector<std::string>;

// SetUp only prepares the files. A project exists once a test calls load() or project_load() and
// stores the result in p_, which the fixture then owns.
class ProjectMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project code is set up before a test can call project_load().
        project_init();
        root_ = ruvtest::scratch_folder("ruv-projmsg");
        song_ = root_ / "Song";
        fs::create_directories(song_ / "patchers");
        fs::create_directories(song_ / "code");
        // Of the two patchers that load() lists, only this one gets a file. "gone.ruvpat" is left
        // out on purpose and stands for the missing item in the tests below.
        ruvtest::write_file(song_ / "patchers" / "main.ruvpat", "{\"patcher\": {}}");
        ruvtest::write_file(song_ / "code" / "x.js", "post(1);");
    }
    void TearDown() override
    {
        // The project is freed while its folder still exists. A test whose project was already
        // freed must set p_ to null, or it would be freed twice here.
        if (p_) object_free(p_);
        fs::remove_all(root_);
    }
    // Writes the project file and loads it; hidden decides whether the window is kept shut after
    // the load. p_ is overwritten without a free, so a second call in one test needs the earlier
    // project gone first.
    project *load(bool hidden = true)
    {
        ruvtest::write_file(
            song_ / "Song.ruvproj",
            std::string(R"({"name": "Song", "hideprojectwindow": )") + (hidden ? "1" : "0") +
                R"(, "contents": {"patchers": {"main.ruvpat": {"kind": "patcher", "local": 1,)"
                R"( "toplevel": 1}, "gone.ruvpat": {"kind": "patcher", "local": 1}},)"
                R"( "code": {"x.js": {"kind": "javascript", "local": 1}}}})");
        p_ = project_load("Song.ruvproj", ruvtest::folder_id(song_));
        return p_;
    }
    // Category messages take this opaque reference, not the name. The names used here are the
    // lower-case keys of the project file, not the headers the tree shows.
    void *cat(const char *name) { return project_catref_fromname(S(name)); }
    // Passes five pointer-sized arguments whatever the message reads, with null for those not
    // given. Plain numbers must therefore be cast to void *, results come back through addresses,
    // and the returned pointer is read as a number.
    long ask(const char *message, void *a = nullptr, void *b = nullptr, void *c = nullptr, void *d = nullptr,
             void *e = nullptr)
    {
        return static_cast<long>(reinterpret_cast<intptr_t>(object_method(p_, S(message), a, b, c, d, e)));
    }
    Texts names(const char *message, const char *category)
    {
        // With -1 the loop below does nothing if the message fails without setting the count.
        long count = -1;
        atom *atoms = nullptr;
        const long err = ask(message, cat(category), &count, &atoms);
        Texts out;
        // A failure becomes a list entry, such as "error -1", so the tables of expected names can
        // hold failures beside ordinary results.
        if (err != 0) out.push_back("error " + std::to_string(err));
        for (long i = 0; i < count; ++i) out.push_back(atom_getsym(atoms + i)->name);
        // The array handed back belongs to the caller. The symbols in it do not, so only the array
        // is freed.
        if (atoms) sysmem_freeptr(atoms);
        return out;
    }
    // With a null item this asks for a header menu. That message has no item argument, so the two
    // result addresses move up one place.
    Texts menu(const char *message, const char *category, const char *item)
    {
        long count = 0;
        symbol **entries = nullptr;
        if (item)
            ask(message, cat(category), S(item), &count, &entries);
        else
            ask(message, cat(category), &count, &entries);
        Texts out;
        for (long i = 0; i < count; ++i) out.push_back(entries[i]->name);
        if (entries) sysmem_freeptr(entries);
        return out;
    }

    fs::path root_, song_;
    project *p_ = nullptr;
};

TEST_F(ProjectMessages, CategoriesAndItemsAsTheTreeAsksForThem)
{
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(ask("getnumcategories"), 6);
    EXPECT_EQ(object_method(p_, S("getcategoryreference"), reinterpret_cast<void *>(1)), cat("media"));
    // An empty category answers with error -1 and not with an empty list, as "media" and "other"
    // show: nothing in the project file is placed in them.
    const struct {
        const char *message, *category;
        Texts names;
    } lists[] = {
        {"getitemsforcategory", "patchers", {"main.ruvpat", "gone.ruvpat"}},
        {"getexplicititemsforcategory", "code", {"x.js"}},
        {"getitemsforcategory", "media", {"error -1"}},
        {"getexplicititemsforcategory", "other", {"error -1"}},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(std::string(l.message) + " " + l.category);
        EXPECT_EQ(names(l.message, l.category), l.names);
    }
    EXPECT_EQ(ask("getnumitemsforcategory", cat("patchers")), 2);

    // Bit 1 marks an item opened on load, bit 2 an explicit item and bit 8 one whose file is
    // missing. So main.ruvpat gives 1 + 2 + 4 = 7, and gone.ruvpat, neither top-level nor on disk,
    // gives 2 + 4 + 8 = 14.
    const struct {
        const char *category, *item, *header, *kind;
        long flags;
    } items[] = {
        {"patchers", "main.ruvpat", "Patchers", "patcher", 1 | 2 | 4},
        {"patchers", "gone.ruvpat", "Patchers", "patcher", 2 | 4 | 8},
        {"code", "x.js", "Code", "javascript", 2 | 4},
        {"code", "nosuch.js", "Code", nullptr, 0},
    };
    for (const auto &i : items) {
        SCOPED_TRACE(i.item);
        char *text = nullptr, *kind = nullptr, *header = nullptr;
        // Starts at a value no row expects, so the unknown item passes only if the message really
        // writes 0.
        long flags = -1;
        EXPECT_EQ(ask("getitemincategory", cat(i.category), S(i.item), &text, &kind, &flags), i.flags);
        EXPECT_EQ(flags, i.flags);
        // An unknown item has no kind to compare, and its text is left unchecked. The header is
        // still checked below, since it depends on the category alone.
        if (i.kind) {
            EXPECT_STREQ(text, i.item);
            EXPECT_STREQ(kind, i.kind);
        }
        ask("getcategoryheadername", cat(i.category), &header);
        EXPECT_STREQ(header, i.header);
    }
}

TEST_F(ProjectMessages, PathsAndDragsOfItems)
{
    ASSERT_NE(load(), nullptr);
    char *text = nullptr;
    ask("getitempathname", cat("code"), S("x.js"), &text);
    ASSERT_NE(text, nullptr);
    // The answer is compared with the canonical path because the scratch folder may be reached
    // through a symbolic link.
    EXPECT_EQ(fs::path(text), fs::canonical(song_ / "code" / "x.js"));
    ask("getitempathname", cat("patchers"), S("gone.ruvpat"), &text);
    EXPECT_STREQ(text, "gone.ruvpat") << "a missing item gives its name";
    symbol *name = nullptr, *role = nullptr;
    EXPECT_EQ(ask("getdragdescription", cat("code"), S("x.js"), &name, &role), 1);
    EXPECT_EQ(name, S("x.js"));
    EXPECT_EQ(role, S("javascript"));
    // The return value tells whether there is anything to drag: 1 for a known item, 0 for an
    // unknown name.
    EXPECT_EQ(ask("getdragdescription", cat("code"), S("nosuch.js"), &name, &role), 0);
}

TEST_F(ProjectMessages, FilesDroppedOnTheTreeJoinTheirCategory)
{
    ASSERT_NE(load(), nullptr);
    const fs::path outside = root_ / "outside";
    ruvtest::write_file(outside / "beat.txt", "1 2 3");
    ruvtest::write_file(outside / "tune.ruvpat", "{\"patcher\": {}}");
    // Both drop messages take the same arguments: category, the item dropped on, the number of
    // files and an array of atoms. One file path travels as a symbol in a single atom, hence the
    // count of 1.
    auto drop = [&](const char *message, const char *category, const char *name, const fs::path &file) {
        atom a;
        atom_setsym(&a, S(file.c_str()));
        return ask(message, category ? cat(category) : nullptr, name ? S(name) : nullptr,
                   reinterpret_cast<void *>(1), &a);
    };
    // The kind of file decides: a text file fits "data" but not "patchers". Asking adds nothing,
    // since tune.ruvpat appears only once in the list after the real drop below.
    struct Case {
        const char *category;
        const char *file;
        long accepted;
    } cases[] = {{"data", "beat.txt", 1}, {"patchers", "beat.txt", 0}, {"patchers", "tune.ruvpat", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(drop("candropfiles", c.category, nullptr, outside / c.file), c.accepted) << c.file;
    EXPECT_EQ(drop("dropfiles", "patchers", "main.ruvpat", outside / "tune.ruvpat"), 1);
    // In before the item it was dropped on.
    EXPECT_EQ(names("getitemsforcategory", "patchers"), (Texts{"tune.ruvpat", "main.ruvpat", "gone.ruvpat"}));
}

TEST_F(ProjectMessages, MenusOfItemsAndHeaders)
{
    ASSERT_NE(load(), nullptr);
    // An entry starting with "(" is disabled and "-" is a separator. A missing item gets a short
    // menu in which only removal can be chosen, as there is no file to open or reveal.
    EXPECT_EQ(menu("getcontextualmenu", "patchers", "gone.ruvpat"),
              (Texts{"(Open", "(Reveal in Finder", "-", "Remove From Project"}));
    EXPECT_EQ(menu("getcontextualmenu", "patchers", "main.ruvpat"),
              (Texts{"Open", "Reveal in Finder", "-", "Remove From Project", "Don't Open on Project Load",
                     "(Use Global Version", "(Copy to Project Folder, Overwriting Existing",
                     "Update Dependencies"}));
    // A script can be neither opened on load nor updated, so those entries are disabled. They keep
    // their places, and each index means the same action as in the patcher's menu.
    EXPECT_EQ(menu("getcontextualmenu", "code", "x.js"),
              (Texts{"Open", "Reveal in Finder", "-", "Remove From Project", "(Open on Project Load",
                     "(Use Global Version", "(Copy to Project Folder, Overwriting Existing",
                     "(Update Dependencies"}));
    EXPECT_EQ(menu("getheadercontextualmenu", "media", nullptr),
              (Texts{"Add Existing File...", "Add New File..."}));

    // "Don't Open on Project Load" takes the item off the load list, "Remove From
    // Project" takes it out.
    ask("contextualmenuresult", cat("patchers"), S("main.ruvpat"), reinterpret_cast<void *>(4));
    long flags = 0;
    char *text = nullptr, *kind = nullptr;
    // Only bit 1 is tested: the item must still be in the project but no longer opened on load.
    EXPECT_EQ(ask("getitemincategory", cat("patchers"), S("main.ruvpat"), &text, &kind, &flags) & 1, 0);
    // Choices are counted from 0 and the separator counts too: Open is 0, Reveal 1, the separator
    // 2 and Remove 3.
    ask("contextualmenuresult", cat("patchers"), S("gone.ruvpat"), reinterpret_cast<void *>(3));
    EXPECT_EQ(names("getitemsforcategory", "patchers"), (Texts{"main.ruvpat"}));
}

// The item menu's global and project copies: "Copy To Project Folder" on a global item
// copies the file into its category folder, "Use Global Version" goes back to the
// global copy, and "Copy to Project Folder, Overwriting Existing" refreshes the copy.
TEST_F(ProjectMessages, MenuChoicesMoveAnItemBetweenItsGlobalAndProjectCopies)
{
    const fs::path global = root_ / "global";
    ruvtest::write_file(global / "tone.txt", "global tone");
    // An item that is not local is found through the search path, so the folder has to be on it
    // before the project is loaded.
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, global.c_str(), 0, 0), 0);
    ruvtest::write_file(song_ / "Song.ruvproj",
                        R"({"name": "Song", "hideprojectwindow": 1, "contents": {"data": {"tone.txt":)"
                        R"( {"kind": "textfile", "local": 0}}}})");
    p_ = project_load("Song.ruvproj", ruvtest::folder_id(song_));
    ASSERT_NE(p_, nullptr);
    // Describes where the item is found in two words: the first is the local flag after the
    // lookup, the second the folder. "project data" means a local item in the project's data
    // folder. The lookup gets a copy of the flag, so asking does not change the item.
    auto where = [&] {
        dataspec *s =
            project_spec_from_cat_item_impl(p_, project_catref_fromname(S("data")), S("tone.txt"), 0);
        char full[MAX_PATH_CHARS];
        short folder = 0;
        long local = s->local;
        if (project_locate_dataspec(p_, s, full, &folder, &local) != 0) return std::string("missing");
        return std::string(local ? "project " : "global ") + (folder == ruvtest::folder_id(global) ? "global"
                                                              : folder == ruvtest::folder_id(song_ / "data")
                                                                  ? "data"
                                                                  : "elsewhere");
    };
    auto choose = [&](long index) {
        ask("contextualmenuresult", cat("data"), S("tone.txt"), reinterpret_cast<void *>(index));
    };
    EXPECT_EQ(where(), "global global");
    // Entry 5 changes its title with the state of the item. The same index therefore copies to the
    // project the first time and goes back to the global file the second time.
    EXPECT_EQ(menu("getcontextualmenu", "data", "tone.txt")[5], "Copy To Project Folder");
    choose(5);
    EXPECT_EQ(ruvtest::read_file(song_ / "data" / "tone.txt"), "global tone");
    EXPECT_EQ(where(), "project data");
    EXPECT_EQ(menu("getcontextualmenu", "data", "tone.txt")[5], "Use Global Version");
    choose(5);
    EXPECT_EQ(where(), "global global");
    EXPECT_TRUE(fs::exists(song_ / "data" / "tone.txt")) << "the project's copy stays";

    // The two copies now differ, so the read below can tell a fresh copy from the one left by the
    // first choice. Entry 6 also makes the item local again.
    ruvtest::write_file(global / "tone.txt", "newer tone");
    choose(6);
    EXPECT_EQ(ruvtest::read_file(song_ / "data" / "tone.txt"), "newer tone");
    EXPECT_EQ(where(), "project data");
    // The search path is shared by the whole process and would otherwise keep a folder that
    // TearDown deletes.
    path_remove(PATH_LIST_SEARCH, ruvtest::folder_id(global), 1);
}

// "Update Dependencies" saves a patcher item's document again in the current form: a
// backup keeps the old file (".bak" before its suffix), and the item takes the new name.
TEST_F(ProjectMessages, UpdatingAPatcherItemSavesItAgainBesideABackup)
{
    // Updating an item loads and saves a patcher, which needs the patcher classes registered.
    jpatcher_api_init();
    // A bare document, so that saving it in the current form must give different text. The checks
    // below rely on that difference to show the file was written again.
    const std::string patcher = R"({"patcher": {"boxes": []}})";
    // Files of the older suffixes have no registered kind: organising keeps them in "other".
    const struct Case {
        // The folder column is where the file lies after the load. Each file is first written to
        // "patchers", yet the older suffixes are looked for in "other".
        const char *file, *folder, *backup, *saved;
    } cases[] = {
        {"old.pat", "other", "old.bak.pat", "old.ruvpat"},
        {"tut.help", "other", "tut.bak.help", "tut.ruvhelp"},
        {"main.ruvpat", "patchers", "main.bak.ruvpat", "main.ruvpat"},
    };
    // Collects the JSON entries of the project file, with a comma before each one but the first.
    std::string items;
    for (const Case &c : cases) {
        ruvtest::write_file(song_ / "patchers" / c.file, patcher);
        items +=
            std::string(items.empty() ? "" : ", ") + "\"" + c.file + R"(": {"kind": "patcher", "local": 1})";
    }
    ruvtest::write_file(song_ / "Song.ruvproj", R"({"name": "Song", "hideprojectwindow": 1, "contents":)"
                                                R"( {"patchers": {)" +
                                                    items + "}}}");
    p_ = project_load("Song.ruvproj", ruvtest::folder_id(song_));
    ASSERT_NE(p_, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Index 7 is the last entry of the item menu, counted from 0 with the separator included.
        ask("contextualmenuresult", cat("patchers"), S(c.file), reinterpret_cast<void *>(7));
        EXPECT_EQ(ruvtest::read_file(song_ / c.folder / c.backup), patcher);
        EXPECT_TRUE(fs::exists(song_ / c.folder / c.saved));
        EXPECT_NE(ruvtest::read_file(song_ / c.folder / c.saved), patcher) << "written again";
        const Texts now = names("getitemsforcategory", "patchers");
        EXPECT_NE(std::find(now.begin(), now.end(), c.saved), now.end());
        // main.ruvpat keeps its name when saved, so only the renamed items must have lost their
        // old entry.
        if (std::string(c.file) != c.saved) {
            EXPECT_EQ(std::find(now.begin(), now.end(), c.file), now.end());
        }
    }
}

// Drags of items onto the tree's categories: from this project's own tree (reordering,
// refused while the tree is sorted) or from elsewhere (the old item replaced).
class ProjectDrags : public ProjectMessages {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it makes the song_ folder. The classes are
        // registered before the patcher and the two trees are made from them.
        ProjectMessages::SetUp();
        jpatcher_api_init();
        projectview_initclass();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        for (object **tree : {&own_, &other_}) {
            *tree = newobject_sprintf(patcher_, "@ruvclass projectview @patching_rect 0 0 200 200");
            ASSERT_NE(*tree, nullptr);
        }
        for (const char *name : {"b.ruvpat", "c.ruvpat", "d.ruvpat"})
            ruvtest::write_file(song_ / "patchers" / name, "{\"patcher\": {}}");
        ruvtest::write_file(
            song_ / "Song.ruvproj",
            R"({"name": "Song", "hideprojectwindow": 1, "contents": {"patchers": {)"
            R"("main.ruvpat": {"kind": "patcher", "local": 1}, "b.ruvpat": {"kind": "patcher",)"
            R"( "local": 1}, "c.ruvpat": {"kind": "patcher", "local": 1}, "d.ruvpat": {"kind":)"
            R"( "patcher", "local": 1}}, "code": {"x.js": {"kind": "javascript", "local": 1}}}})");
        p_ = project_load("Song.ruvproj", ruvtest::folder_id(song_));
        ASSERT_NE(p_, nullptr);
        // Only own_ gets the project as its model. That is the sole difference between the trees,
        // and it makes a drag from other_ count as one from elsewhere.
        object_attr_setobj(own_, S("model"), &p_->ob);
    }
    void TearDown() override
    {
        // The patcher goes before the project because own_, which is in it, still has the project
        // as its model.
        if (patcher_) object_free(patcher_);
        ProjectMessages::TearDown();
    }
    // A drag of one item out of a tree.
    jdrag *drag(object *tree, const char *name, const char *role)
    {
        // The item's name and role are kept in the tree, and the drag only names the tree as its
        // source. The name need not belong to an item of the project.
        projectview_setdrag(tree, S(name), S(role));
        jdrag *d = jdrag_new();
        jdrag_addsource(d, tree, nullptr);
        return d;
    }
    long accepts(const char *category, jdrag *d)
    {
        return ask("item_acceptsdrag", category ? cat(category) : nullptr, nullptr, d);
    }
    long drop(const char *category, const char *before, jdrag *d)
    {
        // A null category leaves the choice to the project, and a null before means the end of the
        // category.
        return ask("item_dragdrop", category ? cat(category) : nullptr, before ? S(before) : nullptr, d);
    }

    object *patcher_ = nullptr, *own_ = nullptr, *other_ = nullptr;
};

TEST_F(ProjectDrags, ACategoryTakesTheKindsItHolds)
{
    // "other" is not a catch-all: it refuses a patcher, which has a category of its own, but takes
    // a plain file. With no category, one that accepts the role is enough.
    const struct Case {
        const char *category, *role;
        long accepted;
    } cases[] = {
        {"patchers", "patcher", 1}, {"media", "patcher", 0},    {"other", "patcher", 0}, {"other", "file", 1},
        {"code", "javascript", 1},  {nullptr, "javascript", 1}, {"patchers", "file", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.category ? c.category : "none") + " " + c.role);
        EXPECT_EQ(accepts(c.category, drag(own_, "x", c.role)), c.accepted);
    }
    // A sorted tree has no order to drag in; a drag from elsewhere still lands.
    object_attr_setlong(p_, S("sortmode"), 1);
    EXPECT_EQ(accepts("patchers", drag(own_, "b.ruvpat", "patcher")), 0);
    EXPECT_EQ(accepts("patchers", drag(other_, "b.ruvpat", "patcher")), 1);
}

TEST_F(ProjectDrags, DraggingWithinTheTreeMovesTheItem)
{
    // The item is taken out first and then put in before the named one. Moving main before d goes
    // from main, b, c, d to b, c, d and then b, c, main, d. An item dropped on itself stays put,
    // and "C.RUVPAT" finds c.ruvpat, which keeps its stored spelling.
    const struct Case {
        const char *item, *before;
        Texts after;
    } cases[] = {
        {"main.ruvpat", "d.ruvpat", {"b.ruvpat", "c.ruvpat", "main.ruvpat", "d.ruvpat"}},
        {"d.ruvpat", "b.ruvpat", {"main.ruvpat", "d.ruvpat", "b.ruvpat", "c.ruvpat"}},
        {"b.ruvpat", "b.ruvpat", {"main.ruvpat", "b.ruvpat", "c.ruvpat", "d.ruvpat"}},
        {"b.ruvpat", nullptr, {"main.ruvpat", "c.ruvpat", "d.ruvpat", "b.ruvpat"}},
        {"C.RUVPAT", "main.ruvpat", {"c.ruvpat", "main.ruvpat", "b.ruvpat", "d.ruvpat"}},
    };
    // Dropping these names one after another at the end rebuilds this order from any other, which
    // is how each case is reset.
    const Texts start = names("getitemsforcategory", "patchers");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " before " + (c.before ? c.before : "the end"));
        // Back to the first order: each case starts from it.
        for (const std::string &name : start) drop("patchers", nullptr, drag(own_, name.c_str(), "patcher"));
        ASSERT_EQ(names("getitemsforcategory", "patchers"), start);
        dataspec *moving =
            project_spec_from_cat_item_impl(p_, project_catref_fromname(S("patchers")), S(c.item), 1);
        EXPECT_EQ(drop("patchers", c.before, drag(own_, c.item, "patcher")), 1);
        EXPECT_EQ(names("getitemsforcategory", "patchers"), c.after);
        // The same pointer before and after shows that the entry was moved, not removed and made
        // again.
        EXPECT_EQ(
            project_spec_from_cat_item_impl(p_, project_catref_fromname(S("patchers")), moving->name, 0),
            moving)
            << "the item itself moved";
    }
}

TEST_F(ProjectDrags, AnItemDroppedFromElsewhereReplacesTheOneOfItsName)
{
    dataspec *old =
        project_spec_from_cat_item_impl(p_, project_catref_fromname(S("patchers")), S("c.ruvpat"), 0);
    ASSERT_NE(old, nullptr);
    // Marks the old item so that the flags below would show if it had been kept: the new one must
    // have bit 2 without bit 1.
    old->toplevel = 1;
    // Taking c out leaves main, b, d, and the new c goes in before b. The old pointer must not be
    // used after this drop.
    EXPECT_EQ(drop("patchers", "b.ruvpat", drag(other_, "c.ruvpat", "patcher")), 1);
    EXPECT_EQ(names("getitemsforcategory", "patchers"),
              (Texts{"main.ruvpat", "c.ruvpat", "b.ruvpat", "d.ruvpat"}));
    long flags = 0;
    char *text = nullptr, *kind = nullptr;
    ask("getitemincategory", cat("patchers"), S("c.ruvpat"), &text, &kind, &flags);
    EXPECT_EQ(flags & (1 | 2), 2) << "a new explicit item, not the old top-level one";
    EXPECT_STREQ(kind, "patcher");
    // The item taken out stood before the insertion point.
    EXPECT_EQ(drop("patchers", "d.ruvpat", drag(other_, "main.ruvpat", "patcher")), 1);
    EXPECT_EQ(names("getitemsforcategory", "patchers"),
              (Texts{"c.ruvpat", "b.ruvpat", "main.ruvpat", "d.ruvpat"}));
    // Without a category the first that takes the drag is used, at its end.
    EXPECT_EQ(drop(nullptr, "x.js", drag(other_, "y.js", "javascript")), 1);
    // The drop named x.js as the item to go before, but without a category that is ignored and
    // y.js lands last.
    EXPECT_EQ(names("getitemsforcategory", "code"), (Texts{"x.js", "y.js"}));
    EXPECT_EQ(drop(nullptr, nullptr, drag(other_, "z.vrvd", "device")), 1) << "taken by \"other\"";
    EXPECT_EQ(names("getitemsforcategory", "other"), (Texts{"z.vrvd"}));
}

TEST_F(ProjectMessages, InspectorAnswersAndCommands)
{
    ASSERT_NE(load(), nullptr);
    symbol *title = nullptr;
    ask("inspector_title", &title);
    EXPECT_EQ(title, S("Project Inspector"));
    double w = 0, h = 0;
    // The two size results are the third and fourth arguments, so two nulls go first.
    ask("inspector_rect", nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 280);
    EXPECT_EQ(ask("buildtohandle"), 0);

    // Must exist before the command runs, since it collects what the command prints to the
    // console.
    ConsoleCapture console;
    long handled = 0;
    // The command is reported as available although running it only prints a message.
    EXPECT_EQ(ask("updatecommand", S("savecoll"), &handled), 1);
    EXPECT_EQ(handled, 1);
    object_handlecommand(p_, S("savecoll"), 0, nullptr, nullptr);
    EXPECT_EQ(console.texts(), (Texts{"Building an application from a project is not supported."}));
    object_handlecommand(p_, S("projectviewmode"), 0, nullptr, nullptr);
    // The project was loaded hidden, so these two commands change its fields with no window open.
    EXPECT_EQ(p_->viewmode, 1);
    object_handlecommand(p_, S("showitemdetails"), 0, nullptr, nullptr);
    EXPECT_EQ(p_->detailsvisible, 1);
}

class GuiProjectWindow : public ProjectMessages {
protected:
    void SetUp() override
    {
        // The window is built from boxes of these classes, so they are registered before a test
        // sends "vis". The search field's class is not among them, and box("searchentry") may give
        // null.
        ProjectMessages::SetUp();
        jpatcher_api_init();
        projectview_initclass();
        panel_initclass();
        markup_initclass();
    }
    // The boxes of the window patcher by class name.
    object *box(const char *classname)
    {
        object *patcher = project_getwindow(p_);
        // The class is asked of the object inside the box. Without a window the loop has nothing
        // to visit and the result is null.
        for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S(classname)) return b;
        return nullptr;
    }
    std::vector<double> rect_of(object *b)
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return {r.x, r.y, r.width, r.height};
    }
};

TEST_F(GuiProjectWindow, VisMakesTheWindowOnceAndHideKeepsItShut)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(load(true), nullptr);
    EXPECT_EQ(project_getwindow(p_), nullptr) << "hidden after the load";
    object_method(p_, S("vis"));
    object *window = project_getwindow(p_);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object_attr_getsym(window, S("title")), S("Song"));
    object_method(p_, S("vis"));
    EXPECT_EQ(project_getwindow(p_), window) << "brought forward, not made again";
    object *tree = box("projectview");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(projectview_model(jbox_get_object(tree)), &p_->ob);
    object_method(p_, S("unvis"));
    EXPECT_EQ(project_getwindow(p_), nullptr);

    // load() would overwrite p_, so the first project is freed here. p_ is null in between, which
    // keeps TearDown from freeing it again if the second load fails.
    object_free(p_);
    p_ = nullptr;
    ASSERT_NE(load(false), nullptr);
    EXPECT_NE(project_getwindow(p_), nullptr) << "shown after the load";
}

TEST_F(GuiProjectWindow, TheLayoutFollowsTheViewAndTheSearchFieldFilters)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(load(true), nullptr);
    // Elements 2 and 3 are the width and height. They are set before "vis" because the window is
    // laid out from them.
    p_->viewrect[2] = 300;
    p_->viewrect[3] = 500;
    object_method(p_, S("vis"));
    ASSERT_NE(project_getwindow(p_), nullptr);
    object *tree = box("projectview"), *details = box("markup"), *divider = box("panel");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(details, nullptr);
    ASSERT_NE(divider, nullptr);
    const double w = p_->viewrect[2], h = p_->viewrect[3];
    // For a view of 300 by 500 the tree is at 0, 26 and measures 300 by 475. Showing the details
    // below takes 120 from its height, leaving 355.
    EXPECT_EQ(rect_of(tree), (std::vector<double>{0, 26, w, h - 25}));
    EXPECT_TRUE(jbox_get_hidden(details));
    object_handlecommand(p_, S("showitemdetails"), 0, nullptr, nullptr);
    EXPECT_EQ(rect_of(tree), (std::vector<double>{0, 26, w, h - 145}));
    // The panel keeps a height of its own minimum: the details box, made later, covers
    // all of it but its top line.
    const std::vector<double> line = rect_of(divider);
    EXPECT_EQ((std::vector<double>{line[0], line[1], line[2]}), (std::vector<double>{0, h - 118, w + 1}));
    // With a height of 500 the divider starts at 382 and the details at 383, so one line of the
    // divider stays visible.
    EXPECT_EQ(rect_of(details), (std::vector<double>{0, h - 117, w + 1, 119}));
    EXPECT_FALSE(jbox_get_hidden(details));
    if (object *search = box("searchentry")) {
        // The search field takes half the width, at most 200. A width of 300 gives c = 150, so the
        // field starts at 150 and is 147 wide.
        const double c = std::min(200.0, static_cast<double>(static_cast<long>(w / 2)));
        EXPECT_EQ(rect_of(search), (std::vector<double>{w - c, 3, c - 3, 22}));
    }
    // The search field's text is the tree's filter.
    object_method(p_, S("notify"), S("x"), S("searchtext"), jbox_get_object(box("searchentry")), S("foo"));
    // The filter is checked only when the window has a search field, as without one the
    // notification has no sender.
    if (box("searchentry")) {
        EXPECT_EQ(projectview_filtertext(jbox_get_object(tree)), S("foo"));
    }
}

// A project goes once nothing of it is shown: neither its window nor a patcher of an
// item. It goes from the low-priority queue, and not while either is still open.
TEST_F(GuiProjectWindow, AProjectFreesItselfWhenItsWindowAndItsLastItemPatcherAreGone)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    const struct Case {
        const char *name;
        bool window_first;  // else the item's patcher goes first
        bool reopen;        // the item is opened again before the queue runs
    } cases[] = {
        {"window, then item", true, false},
        {"item, then window", false, false},
        {"window, item, item again", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(load(false), nullptr);
        sched_dequeue();  // the top-level item opens from the queue
        dataspec *main =
            project_spec_from_cat_item_impl(p_, project_catref_fromname(S("patchers")), S("main.ruvpat"), 0);
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->patcher, nullptr);
        object *window = project_getwindow(p_), *item = main->patcher;
        ASSERT_NE(window, nullptr);
        object_free(c.window_first ? window : item);
        // Runs whatever the first close has queued, so the next check shows that the project
        // survives it.
        sched_dequeue();
        ASSERT_FALSE(object_isnogood(p_)) << "the other is still open";
        object_free(c.window_first ? item : window);
        // The item is opened after the last close but before the queue runs. The decision to free
        // must therefore be made when the queued task runs, not when it is queued.
        if (c.reopen) project_open_dataspec_vis(p_, main, 0);
        sched_dequeue();
        if (c.reopen) {
            ASSERT_FALSE(object_isnogood(p_)) << "shown again";
            object_free(main->patcher);
            sched_dequeue();
        }
        EXPECT_TRUE(object_isnogood(p_));
        // The project has freed itself. Clearing p_ stops TearDown from freeing it again and makes
        // it ready for the next case.
        p_ = nullptr;
        sched_dequeue();  // nothing of the project is left to run
    }
}

// "Update Dependencies" on an item whose patcher is open closes it for the update and
// opens it again from the saved file; the project, with no window, does not take the
// moment for its end.
TEST_F(GuiProjectWindow, UpdatingAnOpenPatcherItemOpensItAgain)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    const std::string before = R"({"patcher": {"boxes": [], "rect": [10.0, 10.0, 200.0, 100.0]}})";
    // Replaces the file from SetUp before the load, so the open patcher and the backup both come
    // from this text.
    ruvtest::write_file(song_ / "patchers" / "main.ruvpat", before);
    ASSERT_NE(load(true), nullptr);
    // The same item is used to the end: the update closes its patcher and puts a new one in it.
    dataspec *main =
        project_spec_from_cat_item_impl(p_, project_catref_fromname(S("patchers")), S("main.ruvpat"), 0);
    sched_dequeue();  // the top-level item opens from the queue
    ASSERT_NE(main->patcher, nullptr);
    ask("contextualmenuresult", cat("patchers"), S("main.ruvpat"), reinterpret_cast<void *>(7));
    ASSERT_NE(main->patcher, nullptr) << "open again";
    // The window is hidden, so only this patcher keeps the project alive. A check queued by the
    // short close would run here and must find the patcher open again.
    sched_dequeue();
    ASSERT_FALSE(object_isnogood(p_));
    EXPECT_EQ(ruvtest::read_file(song_ / "patchers" / "main.bak.ruvpat"), before);
    EXPECT_NE(ruvtest::read_file(song_ / "patchers" / "main.ruvpat"), before) << "saved again";
    // The close and the reopening must balance. A count of 2 would keep the project alive after
    // its last patcher closes, and 0 would let it go too early.
    EXPECT_EQ(p_->openitems, 1);
    object_free(main->patcher);
    sched_dequeue();
    EXPECT_TRUE(object_isnogood(p_)) << "its last patcher closed";
    p_ = nullptr;
}

}  // namespace
