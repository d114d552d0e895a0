// The menubar object with the shipped interface: its script and the errors that refuse
// a line, the "#X" text it saves and reads back, and, while its menus are shown, the
// numbers it sends for the items and commands chosen from them, until the
// application's menus come back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/tests/builtins_support.h"
#include "ruv/binbuf.h"
#include "ruv/dialogs.h"
#include "ruv/jcommand.h"
#include "ruv/jdialog.h"
#include "ruv/jmenu.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "ruv/sysmenu.h"
#include "shipped_interface.h"

namespace {

using namespace builtins_test;
namespace fs = std::filesystem;

// Gives the tests the shipped menus, a sample script, the saved text of a box, and ways to find a
// menu item or to act as the application's menu commands.
class MenubarObject : public BuiltinsTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, because reading the interface comes on top of it. The
        // static makes the reading happen once per process, yet a failure still stops each test.
        BuiltinsTest::SetUp();
        static const bool read = ruvtest::read_shipped_interface();
        ASSERT_TRUE(read);
    }

    // The script of the menus a small application might have.
    static void script(Box &b)
    {
        // The order matters: "about" opens the script and "end" closes it, and menu 5 needs its
        // title before it can take items.
        b.direct("about", {A("My"), A("App")});
        b.direct("file", {A(1), A("Export/E")});
        b.direct("menutitle", {A(5), A("Tools")});
        b.direct("item", {A(5), A(1), A("(Reset")});
        b.direct("end");
    }

    // Returns what the object writes when its document is saved. The text is copied by its
    // reported length before the handle and the binbuf, both owned here, are freed.
    static std::string saved(Box &b)
    {
        binbuf *buf = binbuf_new();
        object_method(b.obj(), gensym("save"), buf);
        ruv_handle h = sysmem_newhandle(0);
        long size = 0;
        binbuf_totext(buf, h, &size);
        std::string text(*h, static_cast<size_t>(size));
        sysmem_freehandle(h);
        object_free(buf);
        return text;
    }

    // Searches by the label of the item's command, which can differ from the text shown: the item
    // labelled "About Ruv" shows "My App". Entries without a command are passed over. The result
    // belongs to the menu and is null when the menu or the item is missing.
    static t_jmenuitem *item_labelled(const char *menu, const char *label)
    {
        t_jmenu *m = jmenu_lookup(gensym(menu));
        if (!m) return nullptr;
        for (long i = 0; i < linklist_getsize(m->items); ++i) {
            auto *it = static_cast<t_jmenuitem *>(linklist_getindex(m->items, i));
            if (it && it->command && std::string(jcommand_getlabel(it->command)->name) == label) return it;
        }
        return nullptr;
    }

    // Sends to whatever object is bound to the name "menubar", the way a chosen menu command
    // arrives. Something has to be bound there when this is called.
    static void tell_receiver(const char *message, atom_long n = 1)
    {
        atom a;
        atom_setlong(&a, n);
        typedmess(static_cast<object *>(gensym("menubar")->thing), gensym(message), 1, &a);
    }
};

TEST_F(MenubarObject, OutletsFollowTheMenuCount)
{
    // The count is held between 4 and 64: 2 becomes 4, 6 stays, 100 becomes 64.
    for (auto [asked, made] : {std::pair{2, 4}, {6, 6}, {100, 64}}) {
        Box b("menubar", {A(asked)});
        ASSERT_TRUE(b);
        EXPECT_EQ(b.outlets(), made) << asked;
    }
    Box b("menubar", {A(6)});
    b.direct("about", {A("x")});
    b.direct("menutitle", {A(6), A("Tools")});
    // Outlets count from 0 and menus from 1, so outlet 5 belongs to menu 6, which has a title.
    // Menu 5 has none and is named by its number, while File has a name without any script line.
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 5), "Tools Menu Item Index Chosen");
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 4), "Menu 5 Item Index Chosen");
    EXPECT_EQ(b.assist(ASSIST_OUTLET, 1), "File Menu Item Index Chosen");
}

TEST_F(MenubarObject, ScriptLinesAreRefusedWithTheirErrors)
{
    // One script line and the console text it must cause.
    struct Line {
        const char *selector;
        std::vector<atom> args;
        const char *error;  // null: accepted
    };
    // The lines run in order on a single box, so each depends on those before it. "file" fails at
    // first because no script is open. The refused "about" still opens one, as the next lines are
    // judged by their arguments. Title numbers run from 5 to the menu count, 6. Once menu 5 has
    // its title, the item refused earlier is accepted, and after "end" the script is closed again.
    const std::vector<Line> lines = {
        {"file", {A(1), A("Early")}, "file: not reading a script"},
        {"about", {}, "about: bad or missing arguments"},
        {"menutitle", {A(4), A("Window")}, "menutitle: index must be >= 5 (was 4)"},
        {"menutitle", {A(9), A("Far")}, "menutitle: index must be <= 6 (was 9)"},
        {"menutitle", {A("x"), A("y")}, "menutitle: bad or missing arguments"},
        {"item", {A(5), A(1), A("Early")}, "item: menu 5 not initialized with menutitle message"},
        {"item", {A(3), A(1), A("Edit")}, "item: 3 illegal as item number"},
        {"item", {A(5), A(1)}, "item: bad or missing arguments"},
        {"file", {A("a"), A("b")}, "file: bad or missing arguments"},
        {"menutitle", {A(5), A("Tools")}, nullptr},
        {"item", {A(5), A(1), A("Fine")}, nullptr},
        {"append", {A(7), A(1), A("X")}, "append: 7 illegal as item number"},
        {"append", {A(6), A(1), A("X")}, "append: menu 6 not initialized"},
        {"end", {}, nullptr},
        {"edit", {A(1), A("Late")}, "edit: not reading a script"},
    };
    Box b("menubar", {A(6)});
    ASSERT_TRUE(b);
    for (const Line &l : lines) {
        // A new capture for each line keeps one line's error from being counted for the next.
        ConsoleCapture cap;
        b.direct(l.selector, l.args);
        EXPECT_EQ(cap.texts(1), l.error ? Texts{l.error} : Texts{}) << l.selector;
    }
}

TEST_F(MenubarObject, SavedScriptReadsBackTheSame)
{
    Box b("menubar", {A(6), A(3)});
    ASSERT_TRUE(b);
    script(b);
    // Sent after "end" and still accepted: this setting does not need an open script.
    b.direct("saveas", {A(7)});
    const std::string text = saved(b);
    // The save has an order of its own: "saveas" came last but is written second, and "closeitem"
    // appears without having been sent. The two words of "about" come back joined by a space.
    EXPECT_EQ(text,
              "#N menubar 6 3;\r#X about My App;\r#X saveas 7;\r#X closeitem;\r#X file 1 Export/E;\r"
              "#X menutitle 5 Tools;\r#X item 5 1 (Reset;\r#X end;\r");
    // A new menubar hears the "#X" lines that follow its own.
    Box again("menubar", {A(6), A(3)});
    // Drops everything up to the first semicolon, the "#N" line, since the box it would create has
    // just been made with the same arguments.
    const std::string lines = text.substr(text.find(';') + 1);
    binbuf *buf = binbuf_new();
    // The handle has exactly the length of the text with no terminator, so the length is passed
    // along.
    ruv_handle h = sysmem_newhandle(static_cast<long>(lines.size()));
    std::memcpy(*h, lines.data(), lines.size());
    binbuf_text(buf, h, static_cast<long>(lines.size()));
    // Each line goes to the object bound to "#X", which is the new menubar.
    binbuf_eval(buf, 0, nullptr, nullptr);
    sysmem_freehandle(h);
    object_free(buf);
    EXPECT_EQ(saved(again), text);
    // Both boxes are still alive here, so it was the "end" line that gave the name up, not a
    // destructor.
    EXPECT_EQ(gensym("#X")->thing, nullptr);
}

TEST_F(MenubarObject, ShownMenusReportTheirChoices)
{
    // Kept from before the menus are shown, to tell later whether the same bar has returned.
    void *application_bar = sysmenu_getbar();
    Box b("menubar", {A(6)});
    ASSERT_TRUE(b);
    script(b);
    b.direct("saveas", {A(7)});
    // A 1 in the inlet shows the object's menus; a 0 brings the application's back.
    b.send(0, 1);
    EXPECT_NE(sysmenu_getbar(), application_bar);
    t_jmenuitem *about = item_labelled("customhelpmenu", "About Ruv");
    ASSERT_NE(about, nullptr);
    EXPECT_STREQ(jmenuitem_gettext(about)->name, "My App");
    t_jmenuitem *exported = item_labelled("customfilemenu", "Export");
    ASSERT_NE(exported, nullptr);
    t_jshortcut key{};
    jcommand_getshortcut(exported->command, &key);
    // "Export/E" has been split into the label "Export" and the shortcut key E.
    EXPECT_EQ(key.key, 'E');
    // Chooses the item by its id, as a real menu choice would.
    jmenu_process(static_cast<long>(exported->id), nullptr);
    tell_receiver("customsaveas");
    tell_receiver("customsave");
    tell_receiver("customabout");
    tell_receiver("windowmenuindex", 3);
    tell_receiver("customclose");
    // Six choices, five numbers. Export is item 1 of File on outlet 1, "saveas" gives the 7 set
    // above, save gives 6, about goes to outlet 0 and the window index to outlet 3. "customclose"
    // sends nothing, as the script names no close item.
    EXPECT_EQ(log(), (Texts{"o1 int 1", "o1 int 7", "o1 int 6", "o0 int 1", "o3 int 3"}));
    // Back to the application's menus: the choices reach nobody.
    b.send(0, 0);
    EXPECT_EQ(sysmenu_getbar(), application_bar);
    // The log still holds the five entries from above, so it is emptied before checking for
    // silence.
    Log::get().clear();
    tell_receiver("customabout");
    EXPECT_EQ(log(), Texts{});
    // Hiding the menus does not remove their items; these stay until the menus are built again or
    // the object goes.
    EXPECT_EQ(item_labelled("customfilemenu", "Export") != nullptr, true);
}

// The commands made for the items go with the menus they were made for: when the
// menus are built again and when the object goes, none of them can be found by name or
// by the id of its item any more, and the menus show none of their items.
TEST_F(MenubarObject, MenuBarsFreedLeaveNoCommandsOfTheirItems)
{
    // Only the message names and ids are kept, not the items, because the items are gone by the
    // time these are looked up.
    std::vector<symbol *> messages;
    std::vector<long> ids;
    // Tries both labels in both menus. Export is found only under File and Tidy only under Edit,
    // so each call adds two entries.
    auto take_items = [&] {
        for (const char *menu : {"customfilemenu", "customeditmenu"})
            for (const char *label : {"Export", "Tidy"})
                if (t_jmenuitem *it = item_labelled(menu, label)) {
                    messages.push_back(jcommand_getmessage(it->command));
                    ids.push_back(static_cast<long>(it->id));
                }
    };
    for (int i = 0; i < 100; ++i) {
        Box b("menubar", {A(6)});
        ASSERT_TRUE(b);
        b.direct("about", {A("My"), A("App")});
        b.direct("file", {A(1), A("Export/E")});
        b.direct("edit", {A(1), A("Tidy")});
        b.direct("menutitle", {A(5), A("Tools")});
        b.direct("item", {A(5), A(1), A("(Reset")});
        b.direct("end");
        b.send(0, 1);
        take_items();
        // Shown again: the menus are built anew.
        b.send(0, 0);
        b.send(0, 1);
        take_items();
        b.send(0, 0);
    }
    // 100 rounds, shown twice each, with two items each time, make 400. A smaller number would
    // mean that some items were never found, and the checks below would have less to prove.
    ASSERT_EQ(messages.size(), size_t{400});
    for (symbol *m : messages) EXPECT_EQ(jcommand_lookup(m), nullptr) << m->name;
    for (long id : ids) EXPECT_EQ(jcommand_fromid(id), nullptr) << id;
    for (const char *menu : {"customfilemenu", "customeditmenu"})
        for (const char *label : {"Export", "Tidy"}) EXPECT_EQ(item_labelled(menu, label), nullptr) << label;
}

TEST_F(MenubarObject, FreedInItsScriptLeavesTheScriptName)
{
    {
        // The inner block frees the box while its script is still open, with no "end" sent.
        Box b("menubar");
        ASSERT_TRUE(b);
        b.direct("about", {A("Half")});
        EXPECT_EQ(gensym("#X")->thing, b.obj());
    }
    // A pointer left here would send the next "#X" line to a freed object.
    EXPECT_EQ(gensym("#X")->thing, nullptr);
}

TEST_F(MenubarObject, SuppressedEditorChangesNothing)
{
    Box b("menubar", {A(6)});
    ASSERT_TRUE(b);
    script(b);
    const std::string before = saved(b);
    // The switch is global, so it is turned off again right after the double-click; otherwise
    // later tests would get no dialogs either.
    dialog_setsuppress(1);
    object_method(b.obj(), gensym("dblclick"));
    dialog_setsuppress(0);
    EXPECT_EQ(saved(b), before);
    // No box to edit over: the editor does not open either.
    EXPECT_EQ(jdialog_boxeditorwindow(nullptr, nullptr, "menubar script", "x", 0, nullptr), -1);
}

// A document holding a menubar with its script saves the script with the box, and
// opened from that save it saves the same bytes again.
TEST_F(MenubarObject, ADocumentKeepsTheScriptThroughASave)
{
    jpatcher_api_init();
    jnewobj_initclass();
    // Splits the full path into a folder id and a file name, then loads the document without
    // showing it. Returns null when the path cannot be resolved; otherwise the caller frees the
    // patcher.
    auto open = [](const std::string &file) {
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(file.c_str(), &path, name) != 0) return static_cast<jpatcher *>(nullptr);
        return static_cast<jpatcher *>(
            lowload_type(name, path, RUV_FOURCC('J', 'S', 'O', 'N'), 0, nullptr, LOWLOAD_INVISIBLE));
    };
    auto save = [](jpatcher *p) {
        char **h = nullptr;
        if (jpatcher_savetohandle(p, &h) != 0 || !h) return std::string();
        // The handle's size counts one closing byte that is not part of the text. A failed save
        // gives an empty string, which the searches below then report.
        std::string text(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
        sysmem_freehandle(h);
        return text;
    };
    ConsoleCapture cap;
    jpatcher *first = open(RUV_FIXTURES_DIR "/menubar_box.ruvpat");
    ASSERT_NE(first, nullptr);
    const std::string saved = save(first);
    object_free(first);
    // The words must appear as quoted JSON strings, including the one with an opening bracket and
    // the one with a slash.
    for (const char *kept : {"\"about\", \"My\", \"App\"", "\"(Reset\"", "\"Export/E\""})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    // HOME has to be set for this, as the copy is written there.
    const fs::path copy = fs::path(std::getenv("HOME")) / "menubar_saved.ruvpat";
    {
        // Binary mode keeps the bytes as they are, and the inner block closes the stream so that
        // the whole file is on disk before it is opened again.
        std::ofstream out(copy, std::ios::binary);
        out << saved;
    }
    jpatcher *again = open(copy.string());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(save(again), saved);
    object_free(again);
    EXPECT_EQ(cap.texts(1), Texts{});
}

// Item texts come from documents: any length is kept whole, and only a text longer
// than two characters gives up its last two for a shortcut.
TEST_F(MenubarObject, ItemTextsOfAnyLengthAreKept)
{
    // Far longer than a usual menu text, so a buffer of fixed size would cut it short.
    const std::string longtext(5000, 'x');
    Box b("menubar", {A(6)});
    ASSERT_TRUE(b);
    b.direct("about", {A("App")});
    b.direct("file", {A(1), A((longtext + "/L").c_str())});
    // Two characters are too few to split: the item is labelled "/E" and keeps its slash. "A/B",
    // with three, is the shortest text that splits, into "A" and the key B.
    b.direct("file", {A(2), A("/E")});
    b.direct("file", {A(3), A("A/B")});
    b.direct("end");
    const std::string text = saved(b);
    // The save holds the text as it was sent, slash and key included; only the label in the shown
    // menu loses them.
    EXPECT_NE(text.find("#X file 1 " + longtext + "/L;"), std::string::npos);
    EXPECT_NE(text.find("#X file 2 /E;"), std::string::npos);
    EXPECT_NE(text.find("#X file 3 A/B;"), std::string::npos);
    b.send(0, 1);
    EXPECT_NE(item_labelled("customfilemenu", longtext.c_str()), nullptr);
    EXPECT_NE(item_labelled("customfilemenu", "/E"), nullptr);
    t_jmenuitem *a = item_labelled("customfilemenu", "A");
    ASSERT_NE(a, nullptr);
    t_jshortcut key{};
    jcommand_getshortcut(a->command, &key);
    EXPECT_EQ(key.key, 'B');
    b.send(0, 0);
}

}  // namespace
