// Menus, the menu bar model, toolbar definitions and key commands through their C
// entry points: menus built from interface entries mirror onto platform menus, are
// refreshed from an owner's "updatecommand", cleared by command and run their
// choices; the bar's names, its limit and key presses; toolbar items resolved and
// clicked; the application object's key-command table.
#include "ruv/jmenu.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/jm_menubar.h"
#include "console_capture.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "kernel/containers/entry_atoms.h"
#include "message_recorder.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jpopupmenu.h"
#include "ruv/jtoolbar.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"

using apptest::recorder_lines;

namespace {

// Symbols are compared by pointer in these tests. That works because gensym gives the same symbol
// for the same text, so S("tm_cut") can serve both as a map key and as an expected value.
symbol *S(const char *s)
{
    return gensym(s);
}

// An owner that answers "updatecommand" from a table (absent: enabled) and records
// the commands it receives.
struct Owner {
    // The object header has to be the first field: object_alloc hands back the start of the block,
    // and the methods receive that same pointer as an Owner.
    object ob;
    // Both containers are held by pointer because object_alloc knows only a byte size and runs no
    // C++ constructor. The containers themselves live in TestOwner.
    std::map<symbol *, long> *answers;
    std::vector<std::string> *got;
};

// Builds and registers the class on the first call and returns the same pointer afterwards, so
// each test may call it freely. Registration goes to the "nobox" namespace, which the key-command
// test relies on when it asks about "testmenuowner".
ruvclass *owner_class()
{
    static ruvclass *c = nullptr;
    if (c) return c;
    c = class_new("testmenuowner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
    // A lambda without captures converts to a plain function pointer, which the cast to method
    // needs. A name not in the table answers 1, so a test lists only the commands it wants
    // disabled. The third argument, a pointer, is ignored and left unwritten.
    long (*update)(Owner *, symbol *, long *) = [](Owner *x, symbol *name, long *) -> long {
        auto it = x->answers->find(name);
        return it == x->answers->end() ? 1 : it->second;
    };
    class_addmethod(c, reinterpret_cast<method>(update), "updatecommand", atomtype_cant, 0);
    // As the "anything" method it takes messages that have no method of their own, so any command
    // name sent to the owner ends up here. Only the selector is kept, in order of arrival;
    // arguments are dropped.
    void (*anything)(Owner *, symbol *, long, atom *) = [](Owner *x, symbol *s, long, atom *) {
        x->got->push_back(s->name);
    };
    class_addmethod(c, reinterpret_cast<method>(anything), "anything", atomtype_gimme, 0);
    class_register(S("nobox"), c);
    return c;
}

// Ties the life of the C object to a test's scope and holds the answers and the record it points
// at. A test changes the answers between refreshes and reads the received commands straight from
// the members.
class TestOwner {
public:
    TestOwner()
    {
        // The allocated object receives pointers into this instance, so it must not be sent
        // messages before both are set, nor after this instance is gone.
        x = static_cast<Owner *>(object_alloc(owner_class()));
        x->answers = &answers;
        x->got = &got;
    }
    // The destructor body runs before the members are destroyed, so the map and vector still exist
    // while the object is being freed.
    ~TestOwner() { object_free(x); }
    // A copy would free the same object twice, and its object would still point into the first
    // instance's containers.
    TestOwner(const TestOwner &) = delete;
    TestOwner &operator=(const TestOwner &) = delete;
    object *ob() { return &x->ob; }

    Owner *x;
    std::map<symbol *, long> answers;
    std::vector<std::string> got;
};

struct Window {
    object ob;
    object *assoc;
};

// Makes a new window on each call, which the caller frees with object_free. The associated object
// is only pointed at, so the window and its owner are freed separately.
object *window_for(object *assoc)
{
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("testmenuwindow", nullptr, nullptr, (long)sizeof(Window), nullptr, 0);
        // This is the only link from the window to the owner. A command whose target is "owner" is
        // given just the window, and it reaches the owner through the answer to "getassoc".
        void *(*getassoc)(Window *) = [](Window *x) -> void * { return x->assoc; };
        class_addmethod(c, reinterpret_cast<method>(getassoc), "getassoc", atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    auto *w = static_cast<Window *>(object_alloc(c));
    w->assoc = assoc;
    return &w->ob;
}

// Reads an interface dictionary made from JSON text.
void read_interface(const char *json)
{
    // A failed ASSERT returns from this helper only, not from the calling test, which then goes on
    // without the definitions. The dictionary is freed as soon as it has been read.
    dictionary *d = ruvtest::dictionary_from_json(json);
    ASSERT_NE(d, nullptr) << json;
    jmenu_interface_fromdictionary(d);
    object_free(d);
}

// Indices count from 1, as in the platform menu calls. The buffer starts as an empty string, so an
// item for which no text is written reads as empty.
std::string platform_text(t_jmenu *menu, long index)
{
    char text[JM_TEXT_MAX] = "";
    jm_gettext(menu->sysmenu, index, text);
    return text;
}

// Takes the same 1-based index as the platform calls, while the linked list counts from 0: item 3
// is list entry 2.
t_jm *platform_item(t_jmenu *menu, long index)
{
    return static_cast<t_jm *>(linklist_getindex(menu->sysmenu->items, index - 1));
}

// Shared by several tests, which depend on its details: tm_paint sits in two menus, tm_edit names
// a submenu and an undefined tm_nothing, and tm_list has an "enummsg" instead of fixed entries.
// Adding or moving an entry shifts the item positions those tests use.
const char *kMenus = R"({
    "commands": [
        {"message": "tm_cut", "label": "Cut", "target": "owner", "shortcut": "X"},
        {"message": "tm_paint", "label": "Paint", "target": "owner", "invlabel": "Unpaint", "shortcut": "shift+P"},
        {"message": "tm_help", "label": "Help", "target": "owner", "shortcut": "F2"},
        {"message": "tm_erase", "label": "Erase", "target": "owner", "shortcut": "del"},
        {"message": "tm_list", "label": "List", "target": "owner", "enummsg": "listthings"}
    ],
    "menus": [
        {"id": "tm_sub", "label": "More", "commands": ["tm_help"]},
        {"id": "tm_edit", "label": "Edit", "commands": ["tm_cut", "-", "tm_paint", "tm_sub", "tm_nothing", "tm_list"]},
        {"id": "tm_tools", "label": "Tools", "commands": ["tm_paint", "tm_erase"]}
    ]
})";

TEST(Menus, EntriesMirrorOntoPlatformMenus)
{
    // The capture has to exist before the definitions are read, since the complaint about
    // tm_nothing is posted during that reading.
    ConsoleCapture capture;
    read_interface(kMenus);
    // tm_edit lists six entries. The undefined one is reported and skipped without stopping the
    // rest, which leaves the five items counted below.
    EXPECT_EQ(capture.texts(1),
              std::vector<std::string>{"jmenu: tm_nothing: reference to undefined command or submenu"});
    t_jmenu *edit = jmenu_lookup(S("tm_edit"));
    t_jmenu *tools = jmenu_lookup(S("tm_tools"));
    ASSERT_TRUE(edit && tools);
    // Cut, separator, Paint, the submenu and the enumerated command's stand-in.
    ASSERT_EQ(jm_itemcount(edit->sysmenu), 5);
    EXPECT_EQ(platform_text(edit, 1), "Cut");
    EXPECT_TRUE(platform_item(edit, 2)->separator);
    EXPECT_EQ(platform_text(edit, 4), "More");
    // The parent's item points at the very platform menu of tm_sub, not at a copy, so changes to
    // the submenu show through it.
    EXPECT_EQ(platform_item(edit, 4)->submenu, jmenu_lookup(S("tm_sub"))->sysmenu);
    EXPECT_EQ(edit->defaultcommand, S("tm_cut")) << "the first command added";
    // The platform menu keeps a reference back to the menu it mirrors, so code that has only the
    // platform side can find the other.
    EXPECT_EQ(jm_getreference(edit->sysmenu), edit);

    // One command in two menus: two items, two ids, and the state reaches both.
    t_jmenuitem *a = static_cast<t_jmenuitem *>(linklist_getindex(edit->items, 2));
    // The items list counts from 0 and includes separators: Cut is 0, the separator 1 and Paint 2
    // in tm_edit. The platform calls below therefore name the same items as 3 and, in tm_tools, 1.
    t_jmenuitem *b = static_cast<t_jmenuitem *>(linklist_getindex(tools->items, 0));
    ASSERT_EQ(a->command, b->command);
    EXPECT_NE(a->id, b->id);
    EXPECT_GE(a->id, JCOMMAND_FIRST_ID);
    // Ids belong to items rather than commands, so an id tells which of the two Paint items was
    // chosen.
    EXPECT_EQ(jmenuitem_fromid((long)b->id), b);
    EXPECT_EQ(jmenu_command_setstate(S("tm_paint"), 1), 0);
    EXPECT_EQ(jm_getcheck(edit->sysmenu, 3, nullptr), 1);
    EXPECT_EQ(jm_getcheck(tools->sysmenu, 1, nullptr), 1);
    jmenu_command_setstate(S("tm_paint"), 0);

    // Texts set by name stay until the next refresh brings the label back.
    jmenu_command_invert(S("tm_paint"), 1);
    EXPECT_EQ(platform_text(tools, 1), "Unpaint");
    TestOwner owner;
    // The owner has no entry for tm_paint and so answers that it is enabled. The refresh also
    // rewrites the text, which undoes the inverted label set by name just before.
    jmenu_update(tools, owner.ob());
    EXPECT_EQ(platform_text(tools, 1), "Paint");
}

// The list of a menu or toolbar: "_runtime" forms win, the "_mac" forms stand in only
// for missing plain ones, and a key that holds no list gives way to the next.
TEST(Menus, ListsFollowThePlatformListRule)
{
    // The lists field is a fragment of JSON, spliced unchanged into both a menu and a toolbar, so
    // that one row checks the two readers against the same expectation.
    struct Case {
        const char *lists;
        const char *want;
    };
    // In the fifth row both "_runtime" keys hold numbers, so the search passes them and takes tl_a
    // from the plain key. In the sixth a bare string is not a list either, and with no plain key
    // the "_mac" list is used.
    const Case cases[] = {
        {R"("commands": ["tl_a"], "commands_runtime": ["tl_b"])", "tl_b"},
        {R"("commands": ["tl_a"], "commands_mac": ["tl_b"])", "tl_a"},
        {R"("commands_mac": ["tl_b"])", "tl_b"},
        {R"("commands": ["tl_a"], "commands_runtime_mac": ["tl_b"])", "tl_b"},
        {R"("commands_runtime": 5, "commands_runtime_mac": 6, "commands": ["tl_a"])", "tl_a"},
        {R"("commands_runtime": "tl_b", "commands_mac": ["tl_a"])", "tl_a"},
    };
    read_interface(R"({"commands": [{"message": "tl_a", "label": "A"}, {"message": "tl_b", "label": "B"}]})");
    int n = 0;
    for (const Case &c : cases) {
        // The two names are initialised in order, so the menu uses n before the second initialiser
        // raises it: the first row makes tl_menu0 and tl_bar0, the next tl_menu1 and tl_bar1.
        // Fresh names keep the rows from replacing each other's results.
        const std::string menu = "tl_menu" + std::to_string(n), bar = "tl_bar" + std::to_string(n++);
        read_interface(("{\"menus\": [{\"id\": \"" + menu + "\", " + c.lists +
                        "}], \"toolbars\": [{\"id\": \"" + bar + "\", " + c.lists + "}]}")
                           .c_str());
        t_jmenu *m = jmenu_lookup(S(menu.c_str()));
        ASSERT_NE(m, nullptr) << c.lists;
        ASSERT_EQ(linklist_getsize(m->items), 1) << c.lists;
        EXPECT_EQ(static_cast<t_jmenuitem *>(linklist_getindex(m->items, 0))->command,
                  jcommand_lookup(S(c.want)))
            << c.lists;
        t_jtoolbar *t = jtoolbar_lookup(S(bar.c_str()));
        ASSERT_NE(t, nullptr) << c.lists;
        std::vector<symbol *> names;
        // The callback is a plain function pointer, so the vector travels through the void pointer
        // argument instead of a capture.
        jtoolbar_funall(
            t,
            [](t_jtoolbaritem *i, void *v) { static_cast<std::vector<symbol *> *>(v)->push_back(i->name); },
            &names);
        EXPECT_EQ(names, std::vector<symbol *>{S(c.want)}) << c.lists;
    }
}

// The readers of one key by the platform rule that the interface's other entries
// (menu bars, bundles' own descriptions) go through: the plain key, else its "_mac"
// form, and for lists the "_runtime" forms first; a key of the wrong kind gives way.
TEST(Menus, PlatformReadersFollowThePlatformRule)
{
    struct Case {
        const char *json;
        const char *sym;   // what "label" reads as
        long number;       // what "flags" reads as
        const char *list;  // the first symbol of the "commands" list, or "" for none
    };
    // The third row mixes the cases: "label" is a number and gives way to "label_mac", "flags" is
    // absent and "flags_mac" supplies 5, and no list exists at all. Keys that are found nowhere
    // read as the empty symbol, 0 and a null list.
    const Case cases[] = {
        {R"({"label": "a", "label_mac": "b", "flags": 3, "flags_mac": 4, "commands": ["x"]})", "a", 3, "x"},
        {R"({"label_mac": "b", "flags_mac": 4, "commands_mac": ["y"]})", "b", 4, "y"},
        {R"({"label": 7, "label_mac": "b", "flags_mac": 5})", "b", 5, ""},
        {R"({"commands": ["x"], "commands_runtime_mac": ["z"]})", "", 0, "z"},
        {R"({"commands_runtime": 1, "commands": ["x"]})", "", 0, "x"},
        {R"({})", "", 0, ""},
    };
    for (const Case &c : cases) {
        dictionary *d = ruvtest::dictionary_from_json(c.json);
        ASSERT_NE(d, nullptr) << c.json;
        EXPECT_EQ(jmenu_platform_getsym(d, "label"), S(c.sym)) << c.json;
        EXPECT_EQ(jmenu_platform_getlong(d, "flags"), c.number) << c.json;
        object *list = jmenu_platform_getatomarray(d, "commands");
        // An empty expected name stands for no list, for which the reader returns null rather than
        // an empty list object.
        if (!*c.list) {
            EXPECT_EQ(list, nullptr) << c.json;
        } else {
            ASSERT_NE(list, nullptr) << c.json;
            const std::vector<atom> items = ruv_entry::symbols_of(list);
            ASSERT_FALSE(items.empty()) << c.json;
            EXPECT_EQ(atom_getsym(&items[0]), S(c.list)) << c.json;
        }
        object_free(d);
    }
    // A null dictionary is accepted and gives the same results as one without the keys.
    EXPECT_EQ(jmenu_platform_getsym(nullptr, "label"), S(""));
    EXPECT_EQ(jmenu_platform_getatomarray(nullptr, "commands"), nullptr);
}

// Follows both directions between a menu and its owner: a refresh pulls each command's enabled
// state from the owner, and a choice pushes the command's name to it by way of the window.
TEST(Menus, RefreshAsksTheOwnerAndChoicesReachIt)
{
    read_interface(kMenus);
    t_jmenu *edit = jmenu_lookup(S("tm_edit"));
    TestOwner owner;
    // Cut is answered with 0 and becomes disabled, while Paint has no entry in the table and falls
    // back to enabled. Changing the answer has no effect on the item until the next refresh.
    owner.answers[S("tm_cut")] = 0;
    jmenu_update(edit, owner.ob());
    EXPECT_FALSE(platform_item(edit, 1)->enabled);
    EXPECT_TRUE(platform_item(edit, 3)->enabled);
    owner.answers[S("tm_cut")] = 1;
    jmenu_update(edit, owner.ob());
    EXPECT_TRUE(platform_item(edit, 1)->enabled);
    // Without an owner nobody answers: the state stays.
    owner.answers[S("tm_cut")] = 0;
    jmenu_update(edit, nullptr);
    EXPECT_TRUE(platform_item(edit, 1)->enabled);

    object *window = window_for(owner.ob());
    auto *cut = static_cast<t_jmenuitem *>(linklist_getindex(edit->items, 0));
    // A choice can arrive by item id, as here, or by menu and 1-based position, as in the later
    // call where 3 is Paint. Both end in the owner's record. The owner's table still says 0 for
    // Cut, but the item itself was left enabled and the choice is delivered.
    EXPECT_EQ(interface_process((long)cut->id, window), 0);
    EXPECT_EQ(owner.got, std::vector<std::string>{"tm_cut"});
    EXPECT_EQ(jmenu_processitem(edit, 3, window), 0);
    EXPECT_EQ(owner.got.back(), "tm_paint");
    EXPECT_EQ(interface_process(99999999, window), -1) << "no item has the id";
    object_free(window);
}

TEST(Menus, ClearingACommandRenumbersTheRest)
{
    read_interface(kMenus);
    t_jmenu *tools = jmenu_lookup(S("tm_tools"));
    t_jcommand *paint = jcommand_lookup(S("tm_paint"));
    auto *paintitem = static_cast<t_jmenuitem *>(linklist_getindex(tools->items, 0));
    // The id is copied out first because the item it belongs to is gone after the clearing.
    const long id = (long)paintitem->id;
    jmenu_clearcommands(tools, paint);
    ASSERT_EQ(jm_itemcount(tools->sysmenu), 1);
    EXPECT_EQ(platform_text(tools, 1), "Erase");
    auto *erase = static_cast<t_jmenuitem *>(linklist_getindex(tools->items, 0));
    // Erase was at position 2 and moves up to 1. The stored index has to follow, since it ties the
    // item to its platform position.
    EXPECT_EQ(erase->index, 1);
    EXPECT_EQ(jmenuitem_fromid(id), nullptr);
    // Only one item is left, so position 2 is out of range and the call answers null instead of
    // touching a neighbour.
    EXPECT_EQ(jmenu_checkitem(tools, 2, 1), nullptr) << "past the end";
}

// A freed command leaves both menus that showed it, its name and its items' ids; the
// other commands stay.
TEST(Menus, AFreedCommandLeavesEveryMenuThatShowedIt)
{
    read_interface(kMenus);
    t_jmenu *edit = jmenu_lookup(S("tm_edit"));
    t_jmenu *tools = jmenu_lookup(S("tm_tools"));
    t_jcommand *paint = jcommand_lookup(S("tm_paint"));
    ASSERT_TRUE(edit && tools && paint);
    // Read before the command is freed, as its items go with it. The same number is then looked up
    // both as a command id and as an item id, and neither may find anything.
    const long id = (long)static_cast<t_jmenuitem *>(linklist_getindex(tools->items, 0))->id;
    jcommand_free(paint);
    EXPECT_EQ(jcommand_lookup(S("tm_paint")), nullptr);
    EXPECT_EQ(jcommand_fromid(id), nullptr);
    EXPECT_EQ(jmenuitem_fromid(id), nullptr);
    ASSERT_EQ(jm_itemcount(tools->sysmenu), 1);
    EXPECT_EQ(platform_text(tools, 1), "Erase");
    // Five items lose Paint, so four remain and the submenu moves from position 4 to 3. The
    // separator before Paint stays.
    ASSERT_EQ(jm_itemcount(edit->sysmenu), 4);
    EXPECT_EQ(platform_text(edit, 3), "More");
    EXPECT_NE(jcommand_lookup(S("tm_erase")), nullptr);
}

TEST(MenuBar, NamesLimitAndKeyPresses)
{
    read_interface(kMenus);
    // A bar of its own: an earlier test in the same process may have left menus in one.
    jm_shutdown();
    // Fetched after the shutdown call, so the reference is to the model that the rest of this test
    // uses.
    RuvMenuModel &model = *jm_makemodel();
    t_jm *apple = jm_new(0, "<apple>");
    jm_appenditem(apple, "About");
    EXPECT_TRUE(model.insertMenu(apple));
    EXPECT_TRUE(model.insertMenu(jmenu_lookup(S("tm_edit"))->sysmenu));
    // The menu titled "<apple>" appears under the application's name rather than its own title,
    // and it takes the first place in the bar.
    EXPECT_EQ(model.getMenuBarNames(), juce::StringArray({"Ruv", "Edit"}));
    EXPECT_EQ(model.menuForBarIndex(0), apple);

    std::vector<t_jm *> extra;
    {
        ConsoleCapture capture;
        // The limit is 100 and Edit already counts towards it, but the application menu does not.
        // The loop can therefore add 99 menus, M1 to M99, and the hundredth attempt is refused
        // with one message.
        for (int i = 1; i <= RuvMenuModel::kMaxMenus; ++i) {
            extra.push_back(jm_new(0, ("M" + std::to_string(i)).c_str()));
            const bool taken = model.insertMenu(extra.back());
            EXPECT_EQ(taken, i < RuvMenuModel::kMaxMenus) << i;
        }
        EXPECT_EQ(capture.texts(1),
                  std::vector<std::string>{"menu bar: no room for the menu M100 (at most 100 menus)"});
    }
    // The refused menu is deleted along with the others, since a menu that was not taken still
    // belongs to the test. Deleting a menu removes it from the bar, which leaves Edit as the only
    // one counted.
    for (t_jm *m : extra) jm_delete(m);
    EXPECT_EQ(model.getMenuCount(), 1) << "freed menus leave the bar";

    struct Case {
        long kind, key, modifiers, fkey;
        juce::KeyPress expected;
    };
    const juce::ModifierKeys cmd(juce::ModifierKeys::commandModifier);
    // Kind 1 adds the command modifier and kind 2 does not. Letters are given in upper case and
    // expected in lower case, with shift only when modifier 1 is set: 'P' with 1 becomes
    // command-shift-p. In the last row an fkey of 5 gives F5.
    const Case cases[] = {
        {1, 'X', 0, 0, juce::KeyPress('x', cmd, 0)},
        {1, 'P', 1, 0, juce::KeyPress('p', cmd.withFlags(juce::ModifierKeys::shiftModifier), 0)},
        {1, 'K', 2 | 4, 0,
         juce::KeyPress(
             'k', cmd.withFlags(juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier), 0)},
        {1, 8, 0, 0, juce::KeyPress(juce::KeyPress::backspaceKey, cmd, 0)},
        {2, 16, 1, 5, juce::KeyPress(juce::KeyPress::F5Key, juce::ModifierKeys::shiftModifier, 0)},
    };
    // Raised before each use, so the five rows get 900001 to 900005. The range is meant to be the
    // test's own, because an id keeps the first key press defined for it.
    int64_t id = 900000;
    for (const Case &c : cases) {
        model.defineKeyPress(++id, c.kind, c.key, c.modifiers, c.fkey);
        ASSERT_NE(model.keyPressFor(id), nullptr) << id;
        EXPECT_EQ(*model.keyPressFor(id), c.expected) << model.keyPressFor(id)->getTextDescription();
    }
    // The id is still 900005, the one from the last row, so this second definition is ignored and
    // F5 with shift stays. The next call moves on to a new id, where kind 0 stores no key press.
    model.defineKeyPress(id, 1, 'Q', 0, 0);
    EXPECT_EQ(*model.keyPressFor(id), cases[4].expected) << "the first definition holds";
    model.defineKeyPress(++id, 0, 'Q', 0, 0);
    EXPECT_EQ(model.keyPressFor(id), nullptr) << "no shortcut";

    // The bar is left without the test's menus, for the tests after it in the same process.
    jm_delete(apple);
    // This platform menu belongs to the Edit menu definition, so it is only taken out of the bar.
    // The application menu above was made by the test and is deleted outright.
    jm_forget(jmenu_lookup(S("tm_edit"))->sysmenu);
    EXPECT_EQ(model.getMenuCount(), 0);
}

// Interface definitions read again replace the menus in the bar rather than add to it:
// each menu shows once, where its earlier definition showed, with its newer title,
// also when the newer reading lists no bar; a key press runs the newer item.
TEST(MenuBar, MenusReadAgainTakeTheEarlierOnesPlaces)
{
    // Both menus hold the same command, so its shortcut belongs to two items. Leaving out the
    // "menubar" part gives a reading that redefines the menus without saying anything about the
    // bar.
    auto definitions = [](const char *editlabel, bool bar) {
        return std::string(
                   R"({"commands": [{"message": "tr_cut", "label": "Cut", "target": "owner", "shortcut": "U"}],
            "menus": [{"id": "tr_file", "label": "File", "commands": ["tr_cut"]},
                      {"id": "tr_edit", "label": ")") +
               editlabel + R"(", "commands": ["tr_cut"]}])" +
               (bar ? R"(, "menubar": {"menus_runtime": ["tr_file", "tr_edit"]}})" : "}");
    };
    RuvMenuModel &model = *jm_makemodel();
    // Finds a menu's place by the identity of its platform menu, looked up anew by name each time.
    // After a second reading it therefore gives the place of the newer menu, or -1 if that one is
    // not in the bar.
    auto place = [&](const char *id) {
        for (int i = 0; i < model.getMenuBarNames().size(); ++i)
            if (model.menuForBarIndex(i) == jmenu_lookup(S(id))->sysmenu) return i;
        return -1;
    };
    // Registration comes before the lookup so that the key mappings reflect the latest reading.
    // With two items sharing the shortcut, the key is expected to lead to the one in tr_file, the
    // first of the two in the bar.
    auto commandOfTheKey = [&] {
        model.registerCommands();
        return model.getCommandManager().getKeyMappings()->findCommandForKeyPress(
            juce::KeyPress('u', juce::ModifierKeys::commandModifier, 0));
    };
    auto commandOfTheItem = [&] {
        return static_cast<juce::CommandID>(platform_item(jmenu_lookup(S("tr_file")), 1)->commandid);
    };
    read_interface(definitions("Edit", true).c_str());
    EXPECT_EQ(commandOfTheKey(), commandOfTheItem());
    // The names are kept whole, including any menus other tests left in the bar, so the later
    // comparisons also show that nothing else moved or was added.
    const juce::StringArray first = model.getMenuBarNames();
    const int file = place("tr_file"), edit = place("tr_edit");
    ASSERT_GE(file, 0);
    ASSERT_EQ(edit, file + 1);
    // Kept only to compare addresses; it must not be followed once the definitions have been read
    // again.
    t_jmenu *earlier = jmenu_lookup(S("tr_edit"));

    read_interface(definitions("Edit Again", true).c_str());
    EXPECT_NE(jmenu_lookup(S("tr_edit")), earlier);
    EXPECT_EQ(place("tr_file"), file);
    EXPECT_EQ(place("tr_edit"), edit);
    // Only the retitled entry differs from the first list. An added duplicate or a changed order
    // would make the comparison fail.
    juce::StringArray expected = first;
    expected.set(edit, "Edit Again");
    EXPECT_EQ(model.getMenuBarNames(), expected);
    EXPECT_EQ(commandOfTheKey(), commandOfTheItem());

    // Without a "menubar" entry the newer menu still has to take over the place its predecessor
    // held.
    read_interface(definitions("Edit Once More", false).c_str());
    EXPECT_EQ(place("tr_edit"), edit);
    expected.set(edit, "Edit Once More");
    EXPECT_EQ(model.getMenuBarNames(), expected);
    // The bar is left as the test found it, for the tests after it in the same process.
    for (const char *id : {"tr_file", "tr_edit"}) object_free(jmenu_lookup(S(id)));
    // Freeing a menu definition also takes its platform menu out of the bar, so the two test menus
    // account for the whole difference.
    EXPECT_EQ(model.getMenuBarNames().size(), first.size() - 2);
}

// The key commands shipped in the application's "init" folder, read as start-up reads
// them: each single key inserts its box.
TEST(KeyCommands, TheShippedKeysInsertTheirBoxes)
{
    // The application object hangs on this symbol. It is checked first so that a missing
    // application shows up here and not as a list of unknown keys.
    ASSERT_NE(S("ruv")->thing, nullptr);
    const std::string text = ruvtest::read_file(RUV_SOURCE_DIR "/init/ruv-keycommands.txt");
    ASSERT_FALSE(text.empty());
    binbuf *b = binbuf_new();
    // The handle is exactly as long as the text, with no closing zero, so the length must be
    // passed along with it. The characters are copied to *h because a handle is a pointer to the
    // data pointer.
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    binbuf_text(b, h, static_cast<long>(text.size()));
    sysmem_freehandle(h);
    // Parsing only fills the binbuf; the key commands take effect when it is evaluated here. No
    // target object is passed, so the messages in the text must name their own receivers.
    binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
    const std::map<std::string, std::string> keys = {{"newobj", "n"}, {"message", "m"}, {"button", "b"},
                                                     {"toggle", "t"}, {"number", "i"},  {"flonum", "f"},
                                                     {"comment", "c"}};
    for (const auto &[cls, key] : keys) {
        symbol *found = interface_lookupinsertobj(S(cls.c_str()));
        // A class without a key gives a null symbol. It is turned into "(none)" so that the
        // comparison fails with a readable text instead of reading through null.
        EXPECT_EQ(found ? found->name : "(none)", key) << cls;
    }
}

TEST(KeyCommands, DefineLookUpAndInstructions)
{
    object *app = static_cast<object *>(S("ruv")->thing);
    ASSERT_NE(app, nullptr);
    // Sends a typed message to the application object and returns its answer. The result atom is
    // preset to the number -1, so it has a defined type and value even if the method writes
    // nothing.
    auto send = [&](const char *selector, std::vector<atom> args) {
        atom rv;
        atom_setlong(&rv, -1);
        object_method_typed(app, S(selector), (long)args.size(), args.data(), &rv);
        return rv;
    };
    auto sym = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    // The argument order differs between the messages: defining takes the key first and then the
    // context, while looking up, and setting or reading instructions, takes the context first and
    // then the key.
    send("definecommand", {sym("n"), sym("tk_patcher"), sym("insertobj"), sym("tk_class")});
    send("definecommand", {sym("n"), sym("tk_patcher")});  // too few atoms: nothing
    // The answer comes as an object atom, but what it points at is an array of atoms. Slot 2 holds
    // the message and slot 3 its argument, so the pointer has to be cast before reading.
    atom first = send("lookupcommand", {sym("tk_patcher"), sym("n")});
    ASSERT_EQ(first.type, atomtype_obj);
    auto *entry = static_cast<atom *>(atom_getobj(&first));
    EXPECT_EQ(atom_getlong(entry), 1);
    EXPECT_EQ(atom_getsym(entry + 2), S("insertobj"));
    EXPECT_EQ(atom_getsym(entry + 3), S("tk_class"));
    // The search also works backwards, from the class a key inserts to the key itself.
    EXPECT_EQ(interface_lookupinsertobj(S("tk_class")), S("n"));

    // Same key and same context, so the entry is replaced rather than joined by a second one.
    send("definecommand", {sym("n"), sym("tk_patcher"), sym("zoomkey")});
    atom second = send("lookupcommand", {sym("tk_patcher"), sym("n")});
    EXPECT_EQ(atom_getsym(static_cast<atom *>(atom_getobj(&second)) + 2), S("zoomkey")) << "replaced";
    // An undefined key answers with a symbol instead of an object. Callers must check the type
    // before treating the answer as an entry.
    EXPECT_EQ(send("lookupcommand", {sym("tk_patcher"), sym("m")}).type, atomtype_sym);
    atom none = send("lookupcommandinstructions", {sym("tk_patcher"), sym("n")});
    EXPECT_EQ(atom_getsym(&none), S(""));
    send("definecommandinstructions", {sym("tk_patcher"), sym("n"), sym("Zoom in")});
    atom told = send("lookupcommandinstructions", {sym("tk_patcher"), sym("n")});
    EXPECT_EQ(atom_getsym(&told), S("Zoom in"));

    // Which kinds may run where.
    atom insert[4];
    // Built by hand in the layout that "lookupcommand" returns, and passed cast to an object
    // pointer in the same way.
    atom_setlong(insert, 1);
    atom_setlong(insert + 1, 0);
    atom_setsym(insert + 2, S("insertobj"));
    atom_setsym(insert + 3, S("tk_no_such_class"));
    // In "box" the insert command is enabled even for a class nobody has registered. In "nobox" it
    // is enabled only once the named class is registered there.
    EXPECT_EQ(interface_keycommand_enabled(reinterpret_cast<object *>(insert), S("box")), 1);
    EXPECT_EQ(interface_keycommand_enabled(reinterpret_cast<object *>(insert), S("nobox")), 0);
    atom_setsym(insert + 3, S("testmenuowner"));
    // Registers the class in case no earlier test has done so; without it the result would depend
    // on which tests ran before.
    owner_class();
    EXPECT_EQ(interface_keycommand_enabled(reinterpret_cast<object *>(insert), S("nobox")), 1);
}

TEST(Toolbars, ItemsResolveAndAnswer)
{
    // Several entries are deliberately incomplete or ambiguous: tt_lock names both a command and a
    // menu, tt_broken has no class name, tt_empty lists nothing and tt_unknown is defined nowhere.
    // The checks below follow each of them.
    read_interface(R"({
        "commands": [
            {"message": "tt_lock", "label": "Lock", "target": "owner", "flags": 16},
            {"message": "tt_zoom", "label": "Zoom", "target": "owner"}
        ],
        "menus": [
            {"id": "tt_lock", "label": "Locks", "commands": ["tt_zoom"]},
            {"id": "tt_views", "label": "Views", "defaultcommand": "tt_missing", "commands": []}
        ],
        "controls": [
            {"id": "tt_slider", "classname": "slider", "enabler": "tt_zoom", "length": 80},
            {"id": "tt_broken"}
        ],
        "commandgroups": [{"id": "tt_group", "commands": ["tt_lock"]}],
        "toolbars": [
            {"id": "tt_bar", "commands": ["tt_lock", "tt_views", "tt_slider", "tt_unknown"], "flags": 3},
            {"id": "tt_empty", "commands": []}
        ],
        "toolbargroups": [{"id": "tt_edges", "toolbar": "tt_bar"}, {"toolbar": "tt_bar"}]
    })");
    t_jtoolbar *bar = jtoolbar_lookup(S("tt_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->flags, 3);
    // An empty command list produces no toolbar at all, so looking it up gives null.
    EXPECT_EQ(jtoolbar_lookup(S("tt_empty")), nullptr);
    std::vector<t_jtoolbaritem *> items;
    jtoolbar_funall(
        bar,
        [](t_jtoolbaritem *i, void *v) { static_cast<std::vector<t_jtoolbaritem *> *>(v)->push_back(i); },
        &items);
    // The unresolved tt_unknown still takes a place in the bar, unlike an undefined entry in a
    // menu, which is skipped.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->command, jcommand_lookup(S("tt_lock"))) << "a command wins over a menu";
    EXPECT_EQ(items[0]->menu, nullptr);
    EXPECT_EQ(items[1]->menu, jmenu_lookup(S("tt_views")));
    EXPECT_EQ(items[1]->command, nullptr);
    EXPECT_EQ(items[2]->control, jcontrol_lookup(S("tt_slider")));
    EXPECT_EQ(items[2]->control->length, 80);
    // The description gives no minimum, so 100 is the default. It is not lowered to fit the length
    // of 80.
    EXPECT_EQ(items[2]->control->minlength, 100);
    EXPECT_EQ(jcontrol_lookup(S("tt_broken")), nullptr);
    EXPECT_EQ(jcommandgroup_contains(S("tt_group"), S("tt_lock")), 1);
    EXPECT_EQ(jcommandgroup_contains(S("tt_group"), S("tt_zoom")), 0);
    t_jtoolbargroup *edges = jtoolbargroup_lookup(S("tt_edges"));
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->toolbar, S("tt_bar"));
    EXPECT_EQ(edges->lefttoolbar, nullptr);

    symbol *label = nullptr;
    // This item has no command, so its label comes from the menu it resolved to.
    jtoolbaritem_getlabel(items[1], &label);
    EXPECT_EQ(label, S("Views"));

    TestOwner owner;
    object *window = window_for(owner.ob());
    {
        ConsoleCapture capture;
        // The views menu names a default command that is not defined, and the last item resolved
        // to nothing. Either way a click finds no command, posts one message and sends nothing to
        // the owner.
        jtoolbaritem_processclick(items[1], window, owner.ob(), 0, 0, 0);
        jtoolbaritem_processclick(items[3], window, owner.ob(), 0, 0, 0);
        EXPECT_EQ(capture.texts(0), std::vector<std::string>(2, "click, but no command object!"));
    }
    jtoolbaritem_processclick(items[0], window, owner.ob(), 0, 0, 0);
    EXPECT_EQ(owner.got, std::vector<std::string>{"tt_lock"});

    // Both start at -1, a value outside the expected answers, so the checks show that the call
    // really wrote them.
    long state = -1, enabled = -1;
    owner.answers[S("tt_zoom")] = 0;
    // A control has no command of its own to ask about. Its "enabler" names tt_zoom, so the
    // owner's answer of 0 for that command disables the slider.
    jtoolbaritem_getstatus(items[2], owner.ob(), &state, &enabled);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(state, 0);
    jtoolbaritem_getstatus(items[0], owner.ob(), &state, &enabled);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(state, 1) << "checked at creation";
    object_free(window);
}

}  // namespace

namespace {

TEST(Menus, PopupMenusMadeFromDescriptionsShowWhatThePlatformMenuShows)
{
    read_interface(kMenus);
    t_jmenu *edit = jmenu_lookup(S("tm_edit"));
    ASSERT_NE(edit, nullptr);
    // Both changes are made by command name and no refresh follows, so the popup has to pick them
    // up from the menu items as they stand: Paint ticked and Cut disabled.
    jmenu_command_setstate(S("tm_paint"), 1);
    jmenu_command_enable(S("tm_cut"), 0);
    const jrgba red = {1, 0, 0, 1};
    t_jpopupmenu *menu = jpopupmenu_makefromjmenu(edit, &red, nullptr);
    ASSERT_NE(menu, nullptr);
    struct Row {
        bool separator;
        int id;
        const char *text;
        // Ids are positions in the menu with separators counted, so Paint is 3 even though it is
        // the second choice. A choice from the popup can thus be mapped back to the menu item.
        bool enabled, ticked;
    };
    // Submenu items show as plain items of their position here.
    const Row expected[] = {{false, 1, "Cut", false, false},
                            {true, 0, "", true, false},
                            {false, 3, "Paint", true, true},
                            {false, 4, "More", true, false},
                            {false, 5, "standin", true, false}};
    juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(menu));
    size_t n = 0;
    while (it.next()) {
        // Stops before the table would be read past its end if the popup has too many items. The
        // count after the loop catches the opposite case, too few.
        ASSERT_LT(n, std::size(expected));
        // The counter moves on here, so the numbers printed with failures count from 1 and match
        // the item positions.
        const Row &row = expected[n++];
        const juce::PopupMenu::Item &item = it.getItem();
        EXPECT_EQ(item.isSeparator, row.separator) << n;
        // Only the kind is compared for a separator, because its id, text and colour carry nothing
        // to check.
        if (row.separator) continue;
        EXPECT_EQ(item.itemID, row.id) << n;
        EXPECT_EQ(item.text, juce::String(row.text)) << n;
        EXPECT_EQ(item.isEnabled, row.enabled) << n;
        EXPECT_EQ(item.isTicked, row.ticked) << n;
        EXPECT_EQ(item.colour, juce::Colours::red) << n;
    }
    EXPECT_EQ(n, std::size(expected));
    jpopupmenu_destroy(menu);
}

}  // namespace

namespace {

// The tables of menus and toolbars are made again once a shutdown has freed them.
TEST(Menus, ReadingAgainAfterAShutdownBuildsEverythingAnew)
{
    const char *json = R"({
        "commands": [{"message": "ta_cut", "label": "Cut", "target": "owner"}],
        "menus": [{"id": "ta_menu", "label": "Edit", "commands": ["ta_cut", "-", "ta_cut"]}],
        "toolbars": [{"id": "ta_bar", "commands": ["ta_cut"]}]
    })";
    // One round shows that a shutdown empties the tables; the second shows that they can be filled
    // again afterwards. Menus from earlier tests go too, so later tests have to read their own
    // definitions.
    for (int round = 0; round < 2; ++round) {
        read_interface(json);
        t_jmenu *menu = jmenu_lookup(S("ta_menu"));
        ASSERT_NE(menu, nullptr) << round;
        EXPECT_EQ(jm_itemcount(menu->sysmenu), 3) << round;
        ASSERT_NE(jtoolbar_lookup(S("ta_bar")), nullptr) << round;
        EXPECT_EQ(jmenu_lookup(S("ta_menu")), menu);
        // Frees the toolbars as well as the menus. The menu pointer from this round must not be
        // used after it.
        jmenu_shutdown();
        EXPECT_EQ(jmenu_lookup(S("ta_menu")), nullptr) << round;
        EXPECT_EQ(jtoolbar_lookup(S("ta_bar")), nullptr) << round;
    }
}

}  // namespace

namespace {

// A window that takes a command only as a call still gets it from its menu item.
TEST(Menus, ACommandAWindowTakesOnlyAsACallIsCalled)
{
    // Static because the method is a lambda without captures, which can reach only variables with
    // static storage.
    static int calls = 0;
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("testcallwindow", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
        long (*save)(object *) = [](object *) -> long {
            ++calls;
            return 0;
        };
        // The atomtype_cant signature marks a method that cannot be reached by a typed message.
        // The menu item therefore has to call it directly, and the window has no "anything" method
        // that could take the name instead.
        class_addmethod(c, reinterpret_cast<method>(save), "tc_save", atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    read_interface(R"({
        "commands": [{"message": "tc_save", "label": "Save", "target": "window"}],
        "menus": [{"id": "tc_file", "label": "File", "commands": ["tc_save"]}]
    })");
    auto *window = static_cast<object *>(object_alloc(c));
    auto *item = static_cast<t_jmenuitem *>(linklist_getindex(jmenu_lookup(S("tc_file"))->items, 0));
    // With the target "window" the command goes to the window itself, so this class needs no
    // "getassoc" method, unlike the window used for owner commands.
    EXPECT_EQ(interface_process((long)item->id, window), 0);
    EXPECT_EQ(calls, 1);
    object_free(window);
}

}  // namespace
