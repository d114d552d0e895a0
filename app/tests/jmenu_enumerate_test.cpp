// Enumerated commands through their C entry points and the application object:
// the receiver bound to the enumeration target (or the owner it stands for) fills
// the menu, "standin" holds the place without one, a command's own submenu is made
// anew each time behind one kept holder, menus the program made are left alone; the
// recent files fill Open Recent latest first and a choice opens its file.
#include "ruv/jmenu_enumerate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "console_capture.h"
#include "gui_display.h"
#include "message_recorder.h"
#include "x_input.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/internals.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

// Gives the interned symbol for a text. Tests bind a receiver by setting its thing, and must
// unbind it before that receiver is freed.
symbol *S(const char *s)
{
    return gensym(s);
}

// Fills a menu with its list of texts when asked by the enumeration message
// "te_fill", clearing the command's items first; "owner" may name another filler.
struct Filler {
    // The header comes first so that the address serves as an object too. The texts are not copied
    // in: the pointer leads to the list inside a Fill, so a change there shows up at the next
    // filling.
    object ob;
    object *owner;
    std::vector<std::string> *texts;
    long calls;
};

// Clearing first is the receiver's own task. A command can ask again for the same menu, and if the
// old items stayed, a refill from "one", "two" to "three" would show all three.
void filler_fill(Filler *x, t_jmenu *menu, t_jcommand *command)
{
    ++x->calls;
    jmenu_clearenums(menu, command);
    for (const std::string &t : *x->texts) jmenu_addenum(menu, command, t.c_str());
}

// Makes one of two classes that share the struct and the "te_fill" method. They differ in the
// "owner" attribute alone, and having it is what marks an object as standing for another.
ruvclass *filler_class(bool with_owner)
{
    static ruvclass *plain = nullptr, *owned = nullptr;
    // A reference to the slot that belongs to the wanted class, so the assignment below fills that
    // slot and the next call finds it there.
    ruvclass *&c = with_owner ? owned : plain;
    if (c) return c;
    c = class_new(with_owner ? "te_ownedfiller" : "te_filler", nullptr, nullptr, (long)sizeof(Filler),
                  nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(filler_fill), "te_fill", atomtype_cant, 0);
    // The attribute is tied to the field by its offset. A plain filler has the same field but no
    // attribute, so nothing can ask it for an owner.
    if (with_owner)
        class_addattr(
            c, attr_offset_new("owner", S("object"), 0, nullptr, nullptr, (long)offsetof(Filler, owner)));
    class_register(S("nobox"), c);
    return c;
}

// Holds one filler object for the length of a test. The object points into this instance's own
// list of texts, so copying is ruled out: a copy would free the same object a second time and
// leave it pointing into the other instance.
class Fill {
public:
    explicit Fill(std::vector<std::string> texts, bool with_owner = false) : texts_(std::move(texts))
    {
        x = static_cast<Filler *>(object_alloc(filler_class(with_owner)));
        // The memory comes from object_alloc and not from a C++ constructor, so the fields are
        // given their values by hand before the filler can be asked for anything.
        x->owner = nullptr;
        x->texts = &texts_;
        x->calls = 0;
    }
    ~Fill() { object_free(x); }
    Fill(const Fill &) = delete;
    Fill &operator=(const Fill &) = delete;
    // Changes what the next filling gives. Menus already filled keep their items until something
    // is invalidated.
    void set(std::vector<std::string> texts) { texts_ = std::move(texts); }

    Filler *x;

private:
    std::vector<std::string> texts_;
};

// An enumerated command that asks its target with "te_fill". The label "Listed" and the navigation
// key 'L' matter only when it has its own submenu, which takes both over.
t_jcommand *command(const char *message, const char *target, long flags = 0)
{
    return jcommand_new(S(message), S("Listed"), nullptr, S(target), S("te_fill"), nullptr, nullptr, nullptr,
                        flags, 'L', nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

t_jmenu *menu(const char *id, long flags = 0)
{
    return jmenu_new(S(id), S(id), S(""), nullptr, nullptr, nullptr, nullptr, nullptr, 0, flags, 0, nullptr);
}

// Copies the item pointers, not the items. A refill may replace the items, so the result is good
// only until the menu is next enumerated.
std::vector<t_jmenuitem *> items(t_jmenu *m)
{
    std::vector<t_jmenuitem *> out;
    for (long i = 0; i < linklist_getsize(m->items); ++i)
        out.push_back(static_cast<t_jmenuitem *>(linklist_getindex(m->items, i)));
    return out;
}

std::vector<std::string> texts(t_jmenu *m)
{
    std::vector<std::string> out;
    for (t_jmenuitem *item : items(m)) out.push_back(jmenuitem_gettext(item)->name);
    return out;
}

TEST(EnumeratedMenus, TheBoundReceiverFillsTheMenuAndFillsItAgainWhenInvalidated)
{
    Fill fill({"one", "two"});
    S("te_target1")->thing = fill.x;
    t_jmenu *m = menu("te_menu1");
    t_jcommand *c = command("te_list1", "te_target1");
    // Adding the command already asks the receiver, so the menu is filled by the time this
    // returns. That is why the receiver is bound before and not after.
    EXPECT_EQ(jmenu_add(m, c), nullptr) << "an enumerated command has no item of its own";
    EXPECT_EQ(texts(m), (std::vector<std::string>{"one", "two"}));
    fill.set({"three"});
    // With null for the menu, the refill reaches the menus the command enumerates into without
    // naming one. Below, jmenu_invalidate goes the other way and starts from a menu without naming
    // a command.
    EXPECT_EQ(jmenu_command_invalidate(S("te_list1"), nullptr, nullptr), 0);
    EXPECT_EQ(texts(m), std::vector<std::string>{"three"}) << "every menu it enumerates into";
    fill.set({"four", "five"});
    jmenu_invalidate(m, nullptr);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"four", "five"}));
    EXPECT_EQ(jmenu_command_invalidate(S("te_nosuchcommand"), nullptr, nullptr), -1);
    // Unbound here because the Fill frees its object at the end of the test while the symbol lives
    // on.
    S("te_target1")->thing = nullptr;
    jmenu_free(m);
}

TEST(EnumeratedMenus, WithoutAReceiverAKeptStandinHoldsThePlace)
{
    t_jmenu *m = menu("te_menu2");
    jmenu_add(m, command("te_list2", "te_nobody"));
    ASSERT_EQ(texts(m), std::vector<std::string>{"standin"});
    // The low bit of keep marks an item that is to stay, so the place in the menu is still there
    // when a receiver turns up later.
    EXPECT_EQ(items(m).front()->keep & 1, 1);
    jmenu_free(m);
}

TEST(EnumeratedMenus, AnObjectStandingForItsOwnerLetsTheOwnerFill)
{
    Fill owner({"from owner"});
    Fill bound({"from bound"}, true);
    // Both objects could fill the menu, and each would give a different text. The result and the
    // call count of 0 together show that the bound one was passed over for its owner, not asked
    // first.
    bound.x->owner = &owner.x->ob;
    S("te_target3")->thing = bound.x;
    t_jmenu *m = menu("te_menu3");
    jmenu_add(m, command("te_list3", "te_target3"));
    EXPECT_EQ(texts(m), std::vector<std::string>{"from owner"});
    EXPECT_EQ(bound.x->calls, 0);
    S("te_target3")->thing = nullptr;
    jmenu_free(m);
}

TEST(EnumeratedMenus, AnOwnSubmenuIsMadeAnewBehindOneKeptHolder)
{
    Fill fill({"a", "b"});
    S("te_target4")->thing = fill.x;
    t_jmenu *m = menu("te_menu4");
    // The flag gives the command a submenu of its own. The menu then holds a single item for it,
    // however many texts the filler gives.
    jmenu_add(m, command("te_list4", "te_target4", JCOMMAND_FLAG_ENUM_SUBMENU));
    ASSERT_EQ(items(m).size(), 1u);
    t_jmenuitem *holder = items(m).front();
    t_jmenu *first = holder->submenu;
    ASSERT_NE(first, nullptr);
    // The submenu can be found by name: its id is the command's message followed by "_submenu",
    // here te_list4_submenu.
    EXPECT_EQ(jmenu_lookup(S("te_list4_submenu")), first);
    EXPECT_EQ(first->label, S("Listed"));
    EXPECT_EQ(first->navkey, 'L');
    EXPECT_TRUE(first->flags & JMENU_FLAG_MADE);
    EXPECT_EQ(texts(first), (std::vector<std::string>{"a", "b"}));

    fill.set({"c"});
    // The holder survives this call but its submenu does not, so the new one has to be read from
    // the holder again. The pointer in first is not to be used from here on.
    jmenu_command_invalidate(S("te_list4"), m, nullptr);
    ASSERT_EQ(items(m).size(), 1u) << "one holder";
    EXPECT_EQ(items(m).front(), holder);
    t_jmenu *second = holder->submenu;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(jmenu_lookup(S("te_list4_submenu")), second);
    EXPECT_EQ(texts(second), std::vector<std::string>{"c"});

    // A menu the program made is not enumerated into.
    const long calls = fill.x->calls;
    // The second command has the same live receiver as the first, so an unchanged count shows that
    // the menu itself, marked JMENU_FLAG_MADE, stopped the request.
    jmenu_enumerate(second, command("te_list4b", "te_target4"));
    EXPECT_EQ(fill.x->calls, calls);
    S("te_target4")->thing = nullptr;
    jmenu_free(m);
}

TEST(EnumeratedMenus, AGivenOwnerStandsInForTheOwnerNameWhileItFills)
{
    Fill saved({"saved"}), given({"given"});
    symbol *owner = S("owner");
    // The name "owner" is shared by the whole program and may be bound already, so the old binding
    // is put back at the end.
    void *before = owner->thing;
    owner->thing = saved.x;
    t_jmenu *m = menu("te_menu5");
    jmenu_add(m, command("te_list5", "owner"));
    EXPECT_EQ(texts(m), std::vector<std::string>{"saved"});
    // The third argument is bound to "owner" only for this one filling. The texts show that the
    // given object was asked, and the check after it shows that the earlier binding was restored.
    jmenu_command_invalidate(S("te_list5"), m, &given.x->ob);
    EXPECT_EQ(texts(m), std::vector<std::string>{"given"});
    EXPECT_EQ(owner->thing, saved.x) << "the binding comes back";
    owner->thing = before;
    jmenu_free(m);
}

// ---- the recent files -----------------------------------------------------------------

class RecentMenu : public testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        // Documents open at once, as they do once the program has started.
        loader_setready(1);
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder.
        folder_ = fs::temp_directory_path() / ("ruv-recentmenu-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        for (const char *name : {"first.ruvpat", "second.ruvpat"})
            fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "loaded.ruvpat", folder_ / name,
                          fs::copy_options::overwrite_existing);
        // The list of recent files is shared by the process, so it is emptied first. The order of
        // adding matters: first.ruvpat goes in before second.ruvpat, so the latest, second.ruvpat,
        // heads the list and the menu.
        recent_clear();
        recent_add((folder_ / "first.ruvpat").c_str(), 0, 0, 0);
        recent_add((folder_ / "second.ruvpat").c_str(), 0, 0, 0);
        // The choice goes to the application object as "openrecent".
        c_ = jcommand_lookup(S("openrecent"));
        // The command may exist already if an interface file was read in this process. It is then
        // used as it is, since a new definition would take the name away from it.
        if (!c_)
            c_ = jcommand_new(S("openrecent"), S("Open Recent"), nullptr, S("ruv"), S("listrecent"), nullptr,
                              nullptr, nullptr, JCOMMAND_FLAG_ENUM_SUBMENU, 0, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, nullptr);
        m_ = menu("te_filemenu");
        // The files must be on the list by now, because adding the command fills its submenu at
        // once.
        jmenu_add(m_, c_);
        ASSERT_EQ(items(m_).size(), 1u);
        sub_ = items(m_).front()->submenu;
        ASSERT_NE(sub_, nullptr);
    }
    void TearDown() override
    {
        jmenu_free(m_);
        recent_clear();
        fs::remove_all(folder_);
    }
    // Reads the file names from the list itself and not from a menu, so a test can tell a changed
    // list from a refilled menu. The list returned is the caller's to free, which is done after
    // the names have been copied.
    std::vector<std::string> recent_names()
    {
        std::vector<std::string> out;
        atomarray *list = recent_getlist();
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(list, &ac, &av);
        for (long i = 0; i < ac; ++i) out.push_back(fs::path(atom_getsym(av + i)->name).filename().string());
        object_free(list);
        return out;
    }

    fs::path folder_;
    t_jcommand *c_ = nullptr;
    t_jmenu *m_ = nullptr;
    t_jmenu *sub_ = nullptr;
};

TEST_F(RecentMenu, ListsTheFilesLatestFirstAndAChoiceOpensItsFile)
{
    EXPECT_EQ(texts(sub_), (std::vector<std::string>{"second.ruvpat", "first.ruvpat"}));
    ConsoleCapture cap;
    // Index 1 is first.ruvpat, the older of the two. Choosing the one at the head would leave the
    // order unchanged and could not show that an opened file moves up.
    EXPECT_EQ(jmenu_process((long)items(sub_)[1]->id, nullptr), 0);
    std::vector<std::string> loaded;
    object *document = nullptr;
    // The loaded document posts a row from the source "loaded". The object that posted it leads
    // back, through "#P", to its patcher, which is the only handle the test has on a document
    // opened by a menu choice.
    for (const CapturedRow &r : cap.rows()) {
        if (r.source != "loaded") continue;
        loaded.push_back(r.text);
        if (r.obj && !document) object_obex_lookup(r.obj, S("#P"), &document);
    }
    EXPECT_EQ(loaded, std::vector<std::string>{"bang"}) << "the chosen document was loaded";
    // The document goes with the test, so that its window is not listed by the tests after it.
    ASSERT_NE(document, nullptr);
    object_free(jpatcher_gettoppatcher(reinterpret_cast<jpatcher *>(document)));
    EXPECT_EQ(recent_names(), (std::vector<std::string>{"first.ruvpat", "second.ruvpat"}))
        << "the opened file heads the list";
    jmenu_command_invalidate(S("openrecent"), m_, nullptr);
    // The refill made a new submenu behind the same holder, so the pointer from SetUp is stale and
    // is fetched again.
    sub_ = items(m_).front()->submenu;
    EXPECT_EQ(texts(sub_), (std::vector<std::string>{"first.ruvpat", "second.ruvpat"}));
}

TEST_F(RecentMenu, AFileThatHasGoneIsReportedAndKept)
{
    // The file goes away after SetUp has filled the menu, so its item is still there to be chosen.
    // The choice gives a single message, and the unchanged order shows that a failed opening
    // neither drops the file nor moves it to the head.
    fs::remove(folder_ / "first.ruvpat");
    ConsoleCapture cap;
    jmenu_process((long)items(sub_)[1]->id, nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"recent files: " + (folder_ / "first.ruvpat").string() +
                                                    ": no such file"});
    EXPECT_EQ(recent_names(), (std::vector<std::string>{"second.ruvpat", "first.ruvpat"}));
}

}  // namespace

// ---- the Window menu ------------------------------------------------------------------

namespace {

// Splits the full path into a folder id and a file name, as fileload takes them separately. Null
// means that the path did not resolve.
object *open_document(const char *file)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    const std::string full = std::string(RUV_FIXTURES_DIR "/") + file;
    if (path_frompathname(full.c_str(), &path, name) != 0) return nullptr;
    return static_cast<object *>(fileload(name, path));
}

// Follows a patcher to its first view and on to the window, which "getwind" writes through the
// pointer. With no patcher or no view the result stays null, so callers can chain this and check
// once.
object *window_of(object *patcher)
{
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    object *wind = nullptr;
    if (view) object_method(view, S("getwind"), &wind);
    return wind;
}

class GuiWindowMenu : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp early and the test body does not run, but TearDown still does. The
        // menu is therefore null until the last line of SetUp, and TearDown checks it.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        internals_initclass();
        for (const char *file : {"nested.ruvpat", "loaded.ruvpat"}) {
            // The order counts: docs_[0] is the nested document and docs_[1] the loaded one, which
            // the test below relies on.
            object *doc = open_document(file);
            ASSERT_NE(doc, nullptr) << file;
            docs_.push_back(doc);
        }
        c_ = jcommand_lookup(S("window"));
        if (!c_)
            c_ =
                jcommand_new(S("window"), S("Windows"), nullptr, S("ruv"), S("listwindows"), nullptr, nullptr,
                             nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        m_ = menu("te_windowmenu");
    }
    void TearDown() override
    {
        if (m_) jmenu_free(m_);
        for (object *d : docs_) object_free(d);
    }

    std::vector<object *> docs_;
    t_jcommand *c_ = nullptr;
    t_jmenu *m_ = nullptr;
};

TEST_F(GuiWindowMenu, ListsTheListedVisibleWindowsByTitleAndAChoiceBringsOneToTheFront)
{
    object *inner = window_of(static_cast<object *>(
        object_method(jpatcher_get_firstobject(docs_[0]), S("subpatcher"), 0L, nullptr)));
    ASSERT_NE(inner, nullptr);
    // The window inside the nested document is taken off the list before the command is added,
    // because adding it already fills the menu.
    object_attr_setlong(inner, S("listwindow"), 0);
    jmenu_add(m_, c_);
    EXPECT_EQ(texts(m_), (std::vector<std::string>{"loaded", "nested"}))
        << "by title; unlisted windows left out";

    object *nested = window_of(docs_[0]);
    ASSERT_NE(nested, nullptr);
    // The other document is raised first and the loop runs until nested is no longer active. If
    // nested were in front already, the final check would pass even if the choice did nothing.
    object_method(window_of(docs_[1]), S("bringtofront"));
    ruvtest::run_loop_until([&] { return object_attr_getobj(appobject_get(), S("activewindow")) != nested; });
    EXPECT_EQ(jmenu_process((long)items(m_)[1]->id, nullptr), 0);
    // A window is activated by events that arrive later, so the loop has to run before the active
    // window can be compared.
    EXPECT_TRUE(ruvtest::run_loop_until([&] {
        return object_attr_getobj(appobject_get(), S("activewindow")) == nested;
    })) << "choosing the nested document raises its window";
}

}  // namespace

namespace {

TEST(WindowMenuReport, ACustomMenuBarHearsThePlaceOfTheChosenWindowCommand)
{
    object *bar = apptest::recorder_new();
    // The receiver the built-in objects bound to the name comes back afterwards.
    void *receiver = S("menubar")->thing;
    S("menubar")->thing = bar;
    t_jmenu *m = menu("te_reportmenu");
    // The commands have no enumeration message, so each gives one ordinary item, and the item's
    // place in the menu is also the place that is reported.
    for (const char *name : {"te_report_a", "te_report_b"})
        jmenu_add(m, jcommand_new(S(name), S(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                  0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    ASSERT_EQ(items(m).size(), 2u);
    atom id;
    atom_setlong(&id, (long)items(m)[1]->id);
    // The place is counted from one: the item at index 1 is reported as 2. The message without an
    // id and the one with an unknown id add no line, so the recorder ends with a single one.
    typedmess(appobject_get(), S("hidesubs"), 1, &id);
    typedmess(appobject_get(), S("hidesubs"), 0, nullptr);
    atom_setlong(&id, 999999);
    typedmess(appobject_get(), S("hidesubs"), 1, &id);
    EXPECT_EQ(apptest::recorder_lines(bar), std::vector<std::string>{"windowmenuindex 2"})
        << "only a known item, and only when an id is given";
    S("menubar")->thing = receiver;
    object_free(bar);
    jmenu_free(m);
}

}  // namespace

// ---- menus from folders, providers and lists -------------------------------------------

namespace {

// A small folder tree on disk that lives as long as the fixture. Its id stands for the folder
// itself, as jmenu_enumerate_path expects, and is of use only while the fixture exists.
struct FolderFixture {
    FolderFixture()
    {
        root = fs::temp_directory_path() / ("ruv-enumfolder-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // Each file has its part: a patcher, a file of another type, a name starting with a dot
        // that no listing shows, a subfolder with one of each kind, and a folder whose only file,
        // two levels down, is no patcher. Creating the parent folders first makes the nested
        // entries possible.
        for (const char *f : {"alpha.ruvpat", "notes.dat", ".hidden.ruvpat", "sub/beta.ruvpat", "sub/skip.dat",
                              "empty/inner/none.dat"}) {
            fs::create_directories((root / f).parent_path());
            std::ofstream(root / f) << "{}";
        }
        char name[MAX_FILENAME_CHARS];
        path_frompathname(root.c_str(), &id, name);
    }
    ~FolderFixture() { fs::remove_all(root); }
    fs::path root;
    short id = 0;
};

// Names in the menu, a submenu as "name>[its names]".
std::string shown(t_jmenu *m)
{
    // Calls itself for submenus, so one string compares the whole tree: a patcher beside a folder
    // with beta in it reads "alpha sub>[beta]".
    std::string out;
    for (t_jmenuitem *item : items(m)) {
        if (!out.empty()) out += " ";
        if (item->submenu)
            out += std::string(item->submenu->label->name) + ">[" + shown(item->submenu) + "]";
        else
            out += jmenuitem_gettext(item)->name;
    }
    return out;
}

// The target is a name that nothing is bound to, so no receiver adds items of its own and the
// menus show just what the functions under test put there. A command made earlier is used again,
// which avoids a duplicate definition.
t_jcommand *plain_enum(const char *message)
{
    if (t_jcommand *c = jcommand_lookup(S(message))) return c;
    return jcommand_new(S(message), S(message), nullptr, S("te_nofiller"), S("te_fill"), nullptr, nullptr, nullptr,
                        0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

// A filter answers nonzero for an entry to be left out.
long leave_out_notes(long, const char *name, short)
{
    return std::string(name) == "notes.dat";
}

TEST(FolderMenus, ListTheFolderWithTheAskedFlagsMasksAndFilters)
{
    FolderFixture f;
    // The type masks in the cases depend on the file types being known, so these are set up before
    // the first listing.
    fileformat_init();
    const struct {
        const char *what;
        long flags;
        long mask;
        jmenu_enumfilter filter;
        // In the third case "empty" is missing because nothing beneath it passes the patcher mask,
        // while "sub" stays for the sake of beta. In the first case, with no subfolder flag, both
        // folders appear as ordinary items.
        const char *menu;
    } cases[] = {
        {"every entry, folders as items", 0, 0, nullptr, "alpha.ruvpat empty notes.dat sub"},
        {"patchers, suffix off, dots after", JMENU_ENUM_STRIPSUFFIX | JMENU_ENUM_ELLIPSIS, TYPELIST_PATCHERS,
         nullptr, "alpha..."},
        {"with subfolders that list something", JMENU_ENUM_SUBFOLDERS | JMENU_ENUM_STRIPSUFFIX, TYPELIST_PATCHERS,
         nullptr, "alpha sub>[beta]"},
        {"a filter leaves entries out", 0, 0, leave_out_notes, "alpha.ruvpat empty sub"},
    };
    t_jcommand *c = plain_enum("te_folderlist");
    t_jmenu *m = menu("te_foldermenu", JMENU_FLAG_MADE);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // A listing replaces what the menu held unless it is told to keep it, so the cases can
        // share one menu without clearing it between them.
        jmenu_enumerate_path(m, c, f.id, k.flags, k.filter, k.mask, nullptr, "te");
        EXPECT_EQ(shown(m), k.menu);
    }
    // Flag 8 adds to what is there.
    jmenu_enumerate_path(m, c, f.id, JMENU_ENUM_KEEPITEMS | JMENU_ENUM_STRIPSUFFIX, nullptr, TYPELIST_PATCHERS,
                         nullptr, "te");
    // The first three names are left from the filter case, and the new "alpha" follows them
    // without being sorted in.
    EXPECT_EQ(shown(m), "alpha.ruvpat empty sub alpha");
    // A folder that cannot be opened lists nothing.
    jmenu_enumerate_path(m, c, PATH_NONE, 0, nullptr, 0, nullptr, "te");
    // The old items are gone as well: a failed listing leaves an empty menu, not the earlier one.
    EXPECT_EQ(shown(m), "");
    jmenu_free(m);
}

TEST(FolderMenus, KeepEachListedFileUnderItsItemsId)
{
    FolderFixture f;
    t_jcommand *c = plain_enum("te_filetable");
    t_jmenu *m = menu("te_filetablemenu", JMENU_FLAG_MADE);
    hashtab *table = hashtab_new(0);
    jmenu_enumerate_path(m, c, f.id, JMENU_ENUM_SUBFOLDERS, nullptr, TYPELIST_PATCHERS, table, "tt");
    // Two items, because the mask leaves out notes.dat and the folder with no patcher in it:
    // alpha.ruvpat and the holder of "sub".
    ASSERT_EQ(items(m).size(), 2u);
    long type = 0;
    symbol *name = nullptr;
    short path = 0;
    // Starts as a pointer that is not null, so the null expected below must have been written by
    // the call.
    void *data = reinterpret_cast<void *>(1);
    ASSERT_EQ(jmenu_enumerate_getfile(table, (long)items(m)[0]->id, &type, &name, &path, &data), 0);
    EXPECT_EQ(name, S("alpha.ruvpat"));
    EXPECT_EQ(path, f.id);
    EXPECT_EQ(data, nullptr);
    short sub = 0;
    ASSERT_EQ(path_getpath(f.id, "sub", &sub), 0);
    // The table covers the submenu's files too, and the folder is stored with each file. Joining
    // beta.ruvpat to the top folder would give a path that does not exist. The data pointer may be
    // null when the caller does not want it.
    ASSERT_EQ(jmenu_enumerate_getfilebyname(table, S("beta.ruvpat"), &type, &name, &path, nullptr), 0);
    EXPECT_EQ(path, sub) << "a file of a submenu keeps its own folder";
    EXPECT_EQ(jmenu_enumerate_getfilebyname(table, S("nothing.ruvpat"), &type, &name, &path, nullptr), -1);
    EXPECT_NE(jmenu_enumerate_getfile(table, 999999, &type, &name, &path, nullptr), 0);
    object_free(table);
    jmenu_free(m);
}

// Answers one text for each position and 0 past the end, which stops the enumeration. For three
// names the positions 0 to 2 give items and position 3 ends the list. Only position 1 gets data,
// so the test can tell items with data from items without.
long provide(long i, void *arg, char *text, void **data)
{
    auto *names = static_cast<std::vector<std::string> *>(arg);
    if (i >= (long)names->size()) return 0;
    std::snprintf(text, 512, "%s", (*names)[i].c_str());
    *data = i == 1 ? arg : nullptr;
    return 1;
}

TEST(FolderMenus, AProviderFillsTheMenuUntilItAnswersNothing)
{
    std::vector<std::string> names{"red", "green", "blue"};
    t_jcommand *c = plain_enum("te_provided");
    t_jmenu *m = menu("te_providedmenu", JMENU_FLAG_MADE);
    // The item put in beforehand must be gone afterwards, which shows that the provider's texts
    // replace the old content.
    jmenu_addenum(m, c, "old");
    hashtab *table = hashtab_new(0);
    jmenu_enumerate_data(m, c, nullptr, provide, &names, table);
    EXPECT_EQ(texts(m), names);
    void *data = nullptr;
    // The outputs that are not wanted are passed as null. The data comes back as the very pointer
    // the provider gave for "green"; "red" had none, so its id is not in the table.
    EXPECT_EQ(jmenu_enumerate_getfile(table, (long)items(m)[1]->id, nullptr, nullptr, nullptr, &data), 0);
    EXPECT_EQ(data, &names);
    EXPECT_NE(jmenu_enumerate_getfile(table, (long)items(m)[0]->id, nullptr, nullptr, nullptr, &data), 0)
        << "only items with data are kept";
    object_free(table);
    jmenu_free(m);
}

TEST(FolderMenus, ACommandKnowsTheFoldersItWatches)
{
    FolderFixture f;
    short sub = 0;
    ASSERT_EQ(path_getpath(f.id, "sub", &sub), 0);
    t_jcommand *c = plain_enum("te_watching");
    EXPECT_EQ(jcommand_iswatchingpath(c, f.id), 0);
    // The watch covers the folder itself and not the ones beneath it, and it belongs to the one
    // command: "sub" and the second command both still answer 0.
    jcommand_watchpath(c, f.id, 0);
    EXPECT_EQ(jcommand_iswatchingpath(c, f.id), 1);
    EXPECT_EQ(jcommand_iswatchingpath(c, sub), 0);
    EXPECT_EQ(jcommand_iswatchingpath(plain_enum("te_notwatching"), f.id), 0);
}

TEST(ProxyPopup, WithoutAWindowShowsNothingAndLeavesTheNameAsItWas)
{
    symbol *names[] = {S("A"), S("-"), S("(B"), S("C")};
    void *before = S("__jmenu_proxy__")->thing;
    EXPECT_EQ(jmenu_proxy_popup(4, names, nullptr, 0, 0), -1);
    // This owner is a real object but has no window to show a popup in, so it is refused with -1
    // just as null is.
    Fill owner({});
    EXPECT_EQ(jmenu_proxy_popup(4, names, &owner.x->ob, 0, 0), -1) << "an owner without a window";
    EXPECT_EQ(S("__jmenu_proxy__")->thing, before);
}

// ---- the application object's lists ----------------------------------------------------------

t_jcommand *app_enum(const char *message, const char *enummsg)
{
    // Makes a command whose receiver is the application object; the enumeration message picks
    // which of its lists fills the menu. The first command made under a message is used again,
    // whatever enummsg a later call gives.
    if (t_jcommand *c = jcommand_lookup(S(message))) return c;
    return jcommand_new(S(message), S(message), nullptr, S("ruv"), S(enummsg), nullptr, nullptr, nullptr, 0, 0,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

TEST(ApplicationLists, ColoursGiveSeventeenEmptyItemsAndFontsNone)
{
    t_jmenu *colours = menu("te_colours");
    jmenu_add(colours, app_enum("te_colour", "listcolors"));
    // Asks for the list a second time. A count of 17 and not 34 shows that the application clears
    // its old items before it adds new ones.
    jmenu_command_invalidate(S("te_colour"), colours, nullptr);
    EXPECT_EQ(texts(colours), std::vector<std::string>(17, ""));
    t_jmenu *fonts = menu("te_fonts");
    jmenu_add(fonts, app_enum("te_font", "listfonts"));
    // Not even "standin" appears, since that is for a missing receiver; here the application is
    // bound and simply adds nothing.
    EXPECT_TRUE(texts(fonts).empty());
    jmenu_free(colours);
    jmenu_free(fonts);
}

TEST(ApplicationLists, SnippetMenusListTheUsersSnippetsOfEachKind)
{
    char user[MAX_PATH_CHARS] = "";
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_USERPRODUCT, user), 0);
    const fs::path snippets = fs::path(user) / "snippets";
    // The folder is emptied before and removed after, so the expected menus depend only on the
    // files written below.
    fs::remove_all(snippets);
    // The text of a snippet that states its type, which decides the menu it is listed in. The file
    // name extension is the same for all of them.
    auto snippet = [](const char *type) {
        return std::string("{\"patcher\": {\"snippetinfo\": {\"type\": \"") + type + "\"}, \"boxes\": []}}";
    };
    const struct {
        const char *file;
        std::string text;
    } files[] = {
        {"plain.ruvpat", "{}"},
        {"boxes.ruvsnip", "{\"patcher\": {\"boxes\": []}}"},
        {"audio.ruvsnip", snippet("yazaudio")},
        {"video.ruvsnip", snippet("yaztazzle")},
        {"tone.yaz.dsp", "{}"},
        {"notes.dat", "x"},
        {"more/deep.ruvpat", "{}"},
    };
    for (const auto &f : files) {
        fs::create_directories((snippets / f.file).parent_path());
        std::ofstream(snippets / f.file) << f.text;
    }
    fileformat_init();
    // Each file turns up in one menu at most. A snippet without a stated type counts as a box, as
    // do plain patchers, so boxes, plain and the nested deep share the first menu. The audio and
    // video snippets appear only under their own kind, while tone.yaz.dsp and notes.dat are listed
    // nowhere.
    const struct {
        const char *enummsg;
        const char *menu;
    } kinds[] = {
        {"listclippings_box", "User Snippets>[boxes more>[deep] plain]"},
        {"listclippings_dsp.yaz", "User Snippets>[audio]"},
        {"listclippings_tzl.yaz", "User Snippets>[video]"},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.enummsg);
        // The id is built from the message, so every kind gets a command and a menu of its own and
        // one kind cannot refill another's menu.
        const std::string id = std::string("te_") + k.enummsg;
        t_jmenu *m = menu((id + "_menu").c_str());
        jmenu_add(m, app_enum(id.c_str(), k.enummsg));
        jmenu_command_invalidate(S(id.c_str()), m, nullptr);
        EXPECT_EQ(shown(m), k.menu);
        jmenu_free(m);
    }
    fs::remove_all(snippets);
}

}  // namespace

// ---- the proxy popup on screen ----------------------------------------------------------------

namespace {

TEST(GuiProxyPopup, AnswersThePositionOfTheChosenNameAndLeavesNoTrace)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    jpatcher_api_init();
    internals_initclass();
    object *doc = open_document("loaded.ruvpat");
    ASSERT_NE(doc, nullptr);
    object *view = jpatcher_get_firstview(doc);
    ASSERT_NE(view, nullptr);
    // A command of the program's own named "invoke" is neither replaced nor reached.
    t_jcommand *invoke = jcommand_lookup(S("invoke"));
    // The command must exist before the popup opens, so that the check in the loop can compare the
    // pointer and would notice a replacement under the same name.
    if (!invoke)
        invoke = jcommand_new(S("invoke"), S("Invoke"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    // A pointer resting on an item would take over from the keys.
    input.move(0, 0);
    // Gives the pointer's move time to arrive before the first popup opens.
    ruvtest::run_loop(50);

    symbol *names[] = {S("A"), S("-"), S("(B"), S("C")};
    const int down = juce::KeyPress::downKey, enter = juce::KeyPress::returnKey;
    const struct {
        const char *what;
        // The answer is the position in the whole list of names, skipped ones included. The first
        // press of the down key lands on A; the second passes "-" and "(B" and lands on C, which
        // is 3 and not 1. Escape answers -1, so that a dismissed popup differs from a choice of
        // the first name.
        std::vector<int> keys;
        long chosen;
    } cases[] = {
        {"the first name", {down, enter}, 0},
        {"past the separator and the disabled name", {down, down, enter}, 3},
        {"dismissed", {juce::KeyPress::escapeKey}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The keys have to be arranged before the popup opens, because the call below returns only
        // after a name is chosen or the popup is dismissed.
        ruvtest::press_in_menu(c.keys);
        EXPECT_EQ(jmenu_proxy_popup(4, names, view, 0, 0), c.chosen);
        EXPECT_EQ(S("__jmenu_proxy__")->thing, nullptr) << "unbound afterwards";
        EXPECT_EQ(jcommand_lookup(S("invoke")), invoke);
    }
    object_free(doc);
}

}  // namespace
