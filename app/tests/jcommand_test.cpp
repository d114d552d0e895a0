// Commands and the interface definition file through their C entry points: the
// shortcut syntax, command entries with their platform keys, running commands for
// their receivers (bound names, the window, its owner), check states, enablers, the
// sections of an interface dictionary and the shipped interface file.
#include "ruv/jcommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "message_recorder.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_files.h"
#include "test_json.h"

namespace fs = std::filesystem;
using apptest::recorder_lines;

namespace {

// Symbols are interned, so equal texts give one pointer. The tests rely on this: they compare
// names with EXPECT_EQ on the pointers, and bind a receiver by writing the thing field of the
// symbol returned here.
symbol *S(const char *s)
{
    return gensym(s);
}

// Builds a command the way the interface reader does, from a dictionary entry. The dictionary is
// freed before the command is returned, so the getters called on the result read the command's own
// record. An entry that defines no command comes back as null, which is why most callers with a
// new entry shape assert first.
t_jcommand *from_json(const char *json)
{
    dictionary *d = ruvtest::dictionary_from_json(json);
    EXPECT_NE(d, nullptr) << json;
    t_jcommand *c = jcommand_fromdictionary(d);
    object_free(d);
    return c;
}

TEST(Shortcuts, TextsGiveKeysAndModifiers)
{
    // One text and the five fields it must parse to. For function keys the number goes to fkey
    // while key holds the same 16, so F3 and F5 differ only in fkey.
    struct Case {
        const char *text;
        short kind;
        int64_t key;
        short fkey, modifiers, glyph;
    };
    // The rows around "F" fix where a letter ends and a function key begins: "F" alone is the
    // character, "F5" is function 5, and "F0" and "Fx" are no shortcut at all rather than the
    // letter F. The row "ctrl-opt F3" mixes a hyphen and a blank as separators and must still give
    // fkey 3 with both modifier bits set.
    const Case cases[] = {
        {"shift+F5", JSHORTCUT_FUNCTION, 16, 5, JSHORTCUT_SHIFT, 0},
        {"F", JSHORTCUT_CHARACTER, 'F', 0, 0, 0},
        {"F0", JSHORTCUT_NONE, 0, 0, 0, 0},
        {"Fx", JSHORTCUT_NONE, 0, 0, 0, 0},
        {"ctrl+alt+K", JSHORTCUT_CHARACTER, 'K', 0, JSHORTCUT_CONTROL | JSHORTCUT_OPTION, 0},
        {"ctrl-opt F3", JSHORTCUT_FUNCTION, 16, 3, JSHORTCUT_CONTROL | JSHORTCUT_OPTION, 0},
        // The toolkit's Backspace key, never Tab (character 9).
        {"delete", JSHORTCUT_CHARACTER, 8, 0, 0, 23},
        {"shift+S", JSHORTCUT_CHARACTER, 'S', 0, JSHORTCUT_SHIFT, 0},
        {"", JSHORTCUT_NONE, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The struct starts out full of 99, a value no row expects. A field the parser left
        // untouched would keep it and fail the comparison, so even an expected 0 shows that the
        // parser wrote the field.
        t_jshortcut s{99, 99, 99, 99, 99};
        jmenu_parseshortcut(c.text, &s);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        // When there is no shortcut, kind is the only field the test pins down. Callers have to
        // look at kind before they read the others.
        if (c.kind == JSHORTCUT_NONE) continue;
        EXPECT_EQ(s.key, c.key) << c.text;
        EXPECT_EQ(s.fkey, c.fkey) << c.text;
        EXPECT_EQ(s.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(s.glyph, c.glyph) << c.text;
    }
}

TEST(Commands, EntriesUseTheirPlatformKeysAndDefaults)
{
    // The two shortcut texts share the letter and differ in the modifier, so the result tells
    // which was read: modifiers 0 can come only from the plain "E", as "shift+E" would set
    // JSHORTCUT_SHIFT. The flags are given in the suffixed form alone.
    t_jcommand *both = from_json(R"({"message": "test_both", "label": "Both", "shortcut": "E",
                                     "shortcut_mac": "shift+E", "flags_mac": 16})");
    ASSERT_NE(both, nullptr);
    t_jshortcut s;
    jcommand_getshortcut(both, &s);
    EXPECT_EQ(s.key, 'E');
    EXPECT_EQ(s.modifiers, 0);
    EXPECT_EQ(jcommand_getflags(both), 16) << "the suffixed key stands in for a missing plain one";
    EXPECT_EQ(jcommand_getcheckstate(both), 1);
    // The entry names no target, so the command gets "ruv", the name the application object is
    // bound to.
    EXPECT_EQ(jcommand_gettarget(both), S("ruv"));
    EXPECT_EQ(jcommand_getlabel(both), S("Both"));
    EXPECT_EQ(jcommand_lookup(S("test_both")), both);

    t_jcommand *mac = from_json(R"({"message": "test_mac", "shortcut_mac": "alt+M", "target": "window"})");
    jcommand_getshortcut(mac, &s);
    EXPECT_EQ(s.key, 'M');
    EXPECT_EQ(s.modifiers, JSHORTCUT_OPTION);
    EXPECT_EQ(jcommand_gettarget(mac), S("window"));
    // The message is the one key an entry cannot do without. A label alone gives null and no
    // command.
    EXPECT_EQ(from_json(R"({"label": "No Message"})"), nullptr);

    // A second definition wins the name; the system log says so.
    testing::internal::CaptureStderr();
    // The earlier command stays reachable through its own pointer, but the name now leads to this
    // one. Code that keeps a command by name has to look it up again after a definition is
    // repeated.
    t_jcommand *again = from_json(R"({"message": "test_both", "label": "Again"})");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("jcommand_new: duplicate command for test_both"), std::string::npos) << log;
    EXPECT_EQ(jcommand_lookup(S("test_both")), again);

    // Ids: one holder each.
    EXPECT_EQ(jmenu_command_setid(S("test_mac"), 777001), 0);
    // Two different refusals answer -1 here. The id 777001 is already held by test_mac, so
    // test_both cannot take it; 777002 is free, but no command is called test_never. The first
    // holder keeps its id in both cases.
    EXPECT_EQ(jcommand_fromid(777001), mac);
    EXPECT_EQ(jmenu_command_setid(S("test_both"), 777001), -1);
    EXPECT_EQ(jmenu_command_setid(S("test_never"), 777002), -1);
    EXPECT_GE(jcommand_nextid(), JCOMMAND_FIRST_ID);
}

// Entries with more keys than a reader notes at once, and platform keys whose plain
// form holds no symbol: every key is still found, and the suffixed key stands in.
TEST(Commands, EntriesWithManyKeysOrUnreadablePlainKeysReadAsTheirKeysSay)
{
    // The text is left open so that the loop can append to it. With the message in front, 40
    // fillers and five keys behind them, the entry has 46 keys, and the ones that matter come
    // last, where a reader that stopped early would miss them.
    std::string many = R"({"message": "test_manykeys")";
    for (int i = 0; i < 40; ++i) many += ", \"filler" + std::to_string(i) + "\": " + std::to_string(i);
    many += R"(, "label": "Late", "shortcut_mac": "alt+L", "flags": 16, "target": "window", "navkey": "q"})";
    struct Case {
        std::string json;
        const char *message, *label, *target;
        int64_t key;
        short modifiers;
        long flags;
    };
    // In the second row label 3 and shortcut 5 are numbers and hold no symbol, so "Mac" and
    // "shift+P" are taken from the suffixed keys. The flags behave differently: the plain key is
    // present, its text "none" reads as 0, and that 0 stands although flags_mac offers 16.
    const Case cases[] = {
        {many, "test_manykeys", "Late", "window", 'L', JSHORTCUT_OPTION, 16},
        {R"({"message": "test_numberkeys", "label": 3, "label_mac": "Mac", "shortcut": 5,
             "shortcut_mac": "shift+P", "flags": "none", "flags_mac": 16})",
         "test_numberkeys", "Mac", "ruv", 'P', JSHORTCUT_SHIFT, 0},
    };
    for (const Case &c : cases) {
        t_jcommand *command = from_json(c.json.c_str());
        ASSERT_NE(command, nullptr) << c.message;
        EXPECT_EQ(jcommand_getmessage(command), S(c.message));
        EXPECT_EQ(jcommand_getlabel(command), S(c.label)) << c.message;
        EXPECT_EQ(jcommand_gettarget(command), S(c.target)) << c.message;
        t_jshortcut s;
        jcommand_getshortcut(command, &s);
        EXPECT_EQ(s.key, c.key) << c.message;
        EXPECT_EQ(s.modifiers, c.modifiers) << c.message;
        EXPECT_EQ(jcommand_getflags(command), c.flags)
            << c.message << ": a string reads as 0, as it is there";
    }
}

// A window stand-in that answers "getassoc" with its owner.
struct FakeWindow {
    // The object header has to be the first member, because the same address is used both as a
    // FakeWindow and as a plain object.
    object ob;
    object *owner;
};

// Gives a new window whose "getassoc" answers the given owner. The owner is only pointed to, so
// the test frees both, and the owner must be alive while a command is run through the window.
object *fake_window(object *owner)
{
    // The class is made and registered on the first call and then shared by later windows, so its
    // name is registered once in the process.
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("testcommandwindow", nullptr, nullptr, (long)sizeof(FakeWindow), nullptr, 0);
        // The lambda captures nothing, which is what lets it turn into a plain function pointer
        // that can be cast to method.
        void *(*getassoc)(FakeWindow *) = [](FakeWindow *x) -> void * { return x->owner; };
        class_addmethod(c, reinterpret_cast<method>(getassoc), "getassoc", atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    auto *w = static_cast<FakeWindow *>(object_alloc(c));
    w->owner = owner;
    return &w->ob;
}

TEST(Commands, RunningSendsTheMessageToItsReceiver)
{
    object *bound = apptest::recorder_new();
    // The name becomes a receiver once its thing points to an object. The commands below with this
    // target reach the recorder through that binding.
    S("test_receiver")->thing = bound;
    object *owner = apptest::recorder_new();
    object *window = fake_window(owner);
    t_jcommand *plain = from_json(R"({"message": "test_plain", "target": "test_receiver"})");
    t_jcommand *owned = from_json(R"({"message": "test_owned", "target": "owner"})");
    // The enummsg key makes this an enumerated command, and such a command sends more than the id
    // when it is run. The recorder line below shows an extra empty place before 4402 and a 0 after
    // it, where the plain command shows the id alone.
    t_jcommand *enumerated =
        from_json(R"({"message": "test_enum", "target": "test_receiver", "enummsg": "list"})");
    t_jcommand *toggle = from_json(R"({"message": "test_toggle", "target": "owner", "flags": 3})");
    t_jcommand *orphan = from_json(R"({"message": "test_orphan", "target": "test_nobody_bound"})");

    // The result is 0 when the message found a receiver and -1 when there was none. For "owner"
    // the receiver comes from the window's "getassoc", so the same command succeeds with the
    // window and fails with null. A window does not help test_orphan, whose target is a name with
    // nothing bound to it.
    EXPECT_EQ(jmenuitem_process(plain, nullptr, 4400, nullptr), 0);
    EXPECT_EQ(recorder_lines(bound), std::vector<std::string>{"test_plain 4400"});
    EXPECT_EQ(jmenuitem_process(owned, nullptr, 4401, window), 0);
    EXPECT_EQ(recorder_lines(owner), std::vector<std::string>{"test_owned 4401"});
    EXPECT_EQ(jmenuitem_process(owned, nullptr, 4401, nullptr), -1) << "an owner needs a window";
    EXPECT_EQ(jmenuitem_process(orphan, nullptr, 1, window), -1);
    // The recorder keeps its lines until they are cleared, and recorder_lines hands out the list
    // itself, so clearing it here empties the recorder. Otherwise "test_plain 4400" would still
    // head the next comparison.
    recorder_lines(bound).clear();
    jmenuitem_process(enumerated, nullptr, 4402, nullptr);
    EXPECT_EQ(recorder_lines(bound), std::vector<std::string>{"test_enum  4402 0"});
    // A toggle clicked with no item sends nothing; from an item, the flipped state.
    recorder_lines(owner).clear();
    jmenuitem_process(toggle, nullptr, 4403, window);
    EXPECT_TRUE(recorder_lines(owner).empty());
    // The line ends in 1, the state flipped from 0, and not in the id 4403: a toggle reports its
    // new state where other commands report the id.
    jmenuitem_process(toggle, reinterpret_cast<object *>(toggle), 4403, window);
    EXPECT_EQ(recorder_lines(owner), std::vector<std::string>{"test_toggle 1"});

    // By id, inside a user-interface event context.
    ASSERT_EQ(jmenu_command_setid(S("test_plain"), 778001), 0);
    recorder_lines(bound).clear();
    // Only an id is given here, so the command is found through the id assigned just before, and
    // the same number is what the receiver gets. The unused 778999 finds no command and answers
    // -1.
    EXPECT_EQ(jmenu_process(778001, nullptr), 0);
    EXPECT_EQ(recorder_lines(bound), std::vector<std::string>{"test_plain 778001"});
    EXPECT_EQ(jmenu_process(778999, nullptr), -1);
    EXPECT_EQ(jmenu_gettargetwind(), nullptr);
    // The name is unbound before the recorder is freed. Left bound, it would point to freed memory
    // for whichever test uses it next.
    S("test_receiver")->thing = nullptr;
    for (object *o : {bound, owner, window}) object_free(o);
}

TEST(Commands, CheckStatesAndEnablers)
{
    // The returned pointer is not kept. The command stays registered under its message, and the
    // calls below reach it by that name.
    from_json(R"({"message": "test_state", "target": "test_enabler"})");
    // Starting at -1 shows that the 0 expected below was written by the call.
    long state = -1;
    EXPECT_EQ(jmenu_command_getstate(S("test_state"), &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(jmenu_command_setstate(S("test_state"), 1), 0);
    jmenu_command_getstate(S("test_state"), &state);
    EXPECT_EQ(state, 1);
    // While updates are inhibited a change is refused with -1, not put off until later: after the
    // 0 the state is still 1. The switch is not tied to one command, so it has to be turned off
    // again before other states can be set.
    jmenu_inhibitupdates(1);
    EXPECT_EQ(jmenu_command_setstate(S("test_state"), 0), -1);
    jmenu_inhibitupdates(0);
    jmenu_command_getstate(S("test_state"), &state);
    EXPECT_EQ(state, 1) << "unchanged while inhibited";
    // The unary plus turns each lambda into a plain function pointer. The lambdas have four
    // different types, and only as pointers do they share the one the loop variable declares.
    for (long (*op)(symbol *) : {+[](symbol *n) { return jmenu_command_setstate(n, 1); },
                                 +[](symbol *n) { return jmenu_command_enable(n, 1); },
                                 +[](symbol *n) { return jmenu_command_settext(n, "x"); },
                                 +[](symbol *n) { return jmenu_command_invert(n, 1); }})
        EXPECT_EQ(op(S("test_never_registered")), -1);

    // The receiver's "updatecommand" decides; without one there is no answer.
    object *plain = apptest::recorder_new();
    // The target is looked up when the question is asked, not when the command is made. The
    // command was defined while this name was unbound; it answers -1 with the recorder bound and 1
    // once the enabler takes its place, with no change to the command.
    S("test_enabler")->thing = plain;
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(S("test_state")), nullptr), -1);
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("testenabler", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
        // Says yes to one name only, so the 1 expected below also shows that the command's own
        // message was passed as the name.
        long (*update)(object *, symbol *, long *) = [](object *, symbol *name, long *) -> long {
            return name == gensym("test_state") ? 1 : 0;
        };
        class_addmethod(c, reinterpret_cast<method>(update), "updatecommand", atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    object *enabler = static_cast<object *>(object_alloc(c));
    S("test_enabler")->thing = enabler;
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(S("test_state")), nullptr), 1);
    S("test_enabler")->thing = nullptr;
    object_free(enabler);
    object_free(plain);
}

TEST(Commands, TheApplicationKeepsShortcutEntriesAndSetsOptions)
{
    // The application object is reached as message senders reach it, through the symbol it is
    // bound to.
    object *app = static_cast<object *>(S("ruv")->thing);
    ASSERT_NE(app, nullptr);
    const long before = shortcut_count();
    atom a[3];
    atom_setsym(a, S("k"));
    // A shortcut entry needs three atoms. The count of 1 covers just the first, so the other two,
    // still unset at this point, are not part of the message.
    typedmess(app, S("shortcut"), 1, a);
    EXPECT_EQ(shortcut_count(), before) << "too few atoms";
    atom_setsym(a + 1, S("open"));
    atom_setlong(a + 2, 3);
    typedmess(app, S("shortcut"), 3, a);
    EXPECT_EQ(shortcut_count(), before + 1);

    // The option belongs to the whole application, so its value is kept and put back. Setting the
    // opposite value, 1 for 0 and 0 for anything else, makes the change visible whatever it was
    // before.
    const long overdrive = object_attr_getlong(app, S("overdrive"));
    atom o[2];
    atom_setsym(o, S("overdrive"));
    atom_setlong(o + 1, overdrive ? 0 : 1);
    typedmess(app, S("setoption"), 2, o);
    EXPECT_EQ(object_attr_getlong(app, S("overdrive")), overdrive ? 0 : 1);
    atom_setlong(o + 1, overdrive);
    typedmess(app, S("setoption"), 2, o);
    atom_setsym(o, S("test_unknown_option"));
    typedmess(app, S("setoption"), 2, o);
    EXPECT_EQ(object_attr_getlong(app, S("overdrive")), overdrive);
}

// The JSON names the commands before the colours, so the order of reading cannot come from the
// order in the file. The 7 and "x" in the command list are no dictionaries; they are passed over
// and the result is still 0.
TEST(InterfaceFile, SectionsAreReadInOrderAndTheDictionaryIsKept)
{
    // Colours come before commands: a command's colour exists when it is made.
    dictionary *d = ruvtest::dictionary_from_json(R"({
        "commands": [{"message": "test_section_command", "color": "test_section_colour"}, 7, "x"],
        "colors": [{"id": "test_section_colour", "oncolor": [1.0, 0.0, 0.0]}]})");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jmenu_interface_fromdictionary(d), 0);
    object_free(d);
    // The lookups come after the dictionary was freed, so the command and the colour must have
    // records of their own.
    EXPECT_NE(jcommand_lookup(S("test_section_command")), nullptr);
    EXPECT_EQ(jcommand_getcolor(jcommand_lookup(S("test_section_command"))), S("test_section_colour"));
    EXPECT_NE(jcolor_lookup(S("test_section_colour")), nullptr);

    const fs::path folder = ruvtest::scratch_folder("ruv-interface");
    // The files differ in one respect each. The content of picture.png would define a command if
    // it were read, so only its type can keep test_picture out, and that counts as success. In
    // nokey.json the sections lack the "interface" key around them, which is an error.
    ruvtest::write_file(folder / "good.json",
                        R"({"interface": {"commands": [{"message": "test_from_file"}]}})");
    ruvtest::write_file(folder / "nokey.json", R"({"commands": [{"message": "test_no_key"}]})");
    ruvtest::write_file(folder / "picture.png",
                        R"({"interface": {"commands": [{"message": "test_picture"}]}})");
    const short id = ruvtest::folder_id(folder);
    EXPECT_EQ(jmenu_interface_fromfile("good.json", id), 0);
    EXPECT_NE(jcommand_lookup(S("test_from_file")), nullptr);
    ASSERT_NE(jmenu_interface_getdictionary(), nullptr);
    // What is kept is the value of the "interface" key, so the sections are found directly in it.
    EXPECT_TRUE(dictionary_hasentry(jmenu_interface_getdictionary(), S("commands")));
    EXPECT_NE(jmenu_interface_fromfile("nokey.json", id), 0);
    EXPECT_EQ(jcommand_lookup(S("test_no_key")), nullptr);
    EXPECT_EQ(jmenu_interface_fromfile("picture.png", id), 0) << "another type is not read";
    EXPECT_EQ(jcommand_lookup(S("test_picture")), nullptr);
    EXPECT_EQ(jmenu_interface_fromfile("missing.json", id), -1);
    fs::remove_all(folder);
}

// The interface dictionary is kept for other readers: the keys the readers took hold
// symbols from then on, and the keys no reader knows keep what the file gave them.
TEST(InterfaceFile, TheKeptDictionaryHoldsWhatItsReadersMadeOfIt)
{
    dictionary *d = ruvtest::dictionary_from_json(R"({
        "colors": [{"id": "test_kept_colour", "label": "Kept", "note": "colour"}],
        "commands": [{"message": "test_kept_command", "label_mac": "Kept", "icon": "k", "note": "command"}],
        "menus": [{"id": "test_kept_menu", "label": "Kept", "commands": ["test_kept_command"],
                   "note": "menu"}]})");
    ASSERT_NE(d, nullptr);
    // Gives the first entry of a section, or null for an empty one. The entry still belongs to the
    // outer dictionary, so it must not be freed here or used after that one is gone.
    auto first = [d](const char *section) {
        long ac = 0;
        atom *av = nullptr;
        dictionary_getatoms(d, S(section), &ac, &av);
        return ac > 0 ? static_cast<dictionary *>(atom_getobj(av)) : nullptr;
    };
    struct Case {
        const char *section, *key;
        bool symbol_after;
    };
    // A key turns into a symbol when a reader asks for it as one. The label shows that this goes
    // by section: it is converted in a menu but stays a string in a colour.
    const Case cases[] = {
        {"colors", "id", true},        {"colors", "label", false},      {"colors", "note", false},
        {"commands", "message", true}, {"commands", "label_mac", true}, {"commands", "icon", true},
        {"commands", "note", false},   {"menus", "id", true},           {"menus", "label", true},
        {"menus", "note", false},
    };
    // All the keys have to be strings beforehand. Only then does a symbol found after the reading
    // prove that a reader converted it.
    for (const Case &c : cases)
        ASSERT_TRUE(dictionary_entryisstring(first(c.section), S(c.key))) << "the reader gives strings";
    EXPECT_EQ(jmenu_interface_fromdictionary(d), 0);
    // Asked without converting, as a getter of symbols would convert what it reads.
    for (const Case &c : cases)
        EXPECT_EQ(dictionary_entryisstring(first(c.section), S(c.key)), !c.symbol_after)
            << c.section << " " << c.key;
    long ac = 0;
    atom *av = nullptr;
    dictionary *menu = first("menus");
    object *items = nullptr;
    // The list gives one atom per name. An object atom means the string is still as the file gave
    // it; a symbol atom would mean that reading the menu had rewritten the kept list.
    ASSERT_EQ(dictionary_getatomarray(menu, S("commands"), &items), RUV_ERR_NONE);
    atomarray_getatoms(reinterpret_cast<atomarray *>(items), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].type, atomtype_obj) << "a menu's list is read without changing it";
    EXPECT_EQ(jcommand_getlabel(jcommand_lookup(S("test_kept_command"))), S("Kept"));
    object_free(d);
}

TEST(InterfaceFile, TheShippedFileDefinesTheCommandsOthersName)
{
    // Read twice: every command is defined again, and the newer records win their
    // names and the fixed ids of the platform's own menu items alike.
    ASSERT_TRUE(ruvtest::read_shipped_interface());
    interface_init();
    for (const char *name : {"new",
                             "open",
                             "close",
                             "save",
                             "saveas",
                             "quit",
                             "undo",
                             "redo",
                             "cut",
                             "copy",
                             "copycompressed",
                             "paste",
                             "clr",
                             "dup",
                             "selectall",
                             "lock",
                             "ruvwindow",
                             "about",
                             "preferences",
                             "reference",
                             "overdrive",
                             "align_left",
                             "distribute_vertically"})
        EXPECT_NE(jcommand_lookup(S(name)), nullptr) << name;
    // The id is packed from four characters. Both sides have to lead to the record of the second
    // reading: had the first record held on to its id while the name moved on, the two lookups
    // would give different commands.
    EXPECT_EQ(jcommand_fromid((long)RUV_FOURCC('q', 'u', 'i', 't')), jcommand_lookup(S("quit")));
    EXPECT_EQ(jcommand_fromid((long)RUV_FOURCC('a', 'b', 'o', 'u')), jcommand_lookup(S("about")));
    EXPECT_EQ(jcommand_fromid((long)RUV_FOURCC('p', 'r', 'e', 'f')), jcommand_lookup(S("preferences")));
    EXPECT_EQ(jcommand_gettarget(jcommand_lookup(S("save"))), S("window"));
    EXPECT_EQ(jcommand_gettarget(jcommand_lookup(S("undo"))), S("owner"));
    t_jshortcut s;
    jcommand_getshortcut(jcommand_lookup(S("redo")), &s);
    EXPECT_EQ(s.key, 'Z');
    EXPECT_EQ(s.modifiers, JSHORTCUT_SHIFT);
    EXPECT_NE(jcolor_lookup(S("toolbar_background_active")), nullptr) << "the themes were read too";
}

}  // namespace
