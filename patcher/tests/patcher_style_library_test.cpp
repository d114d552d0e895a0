// Style files and the style library, the style menu and merging: the folders loaded at
// start-up in a private root and HOME, the dictionary form of a style read and written
// back, menu rows, sections and ids, merging a library style into a patcher, unique
// names, equality, the differences a pasted document keeps, and the "styles" list of
// documents read and written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_files.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace patcher_test;
namespace fs = std::filesystem;

namespace {

// One text gives one symbol, so the tests can compare names by pointer.
symbol *S(const char *t)
{
    return gensym(t);
}

// A box class with three style-governed colours.
struct ThreeStyled {
    // The box part comes first, so the record can be handed on as a jbox or an object. Each colour
    // is four doubles, the length its attribute is declared with.
    jbox b;
    double bgcolor[4];
    double textcolor[4];
    double accentcolor[4];
};

ruvclass *g_three = nullptr;

// The order matters: jbox_new sets up the box part, the dictionary then fills in the attributes,
// and only after that is the box declared ready. A failed allocation or jbox_new gives null.
void *three_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<ThreeStyled *>(object_alloc(g_three));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    if (dictionary *d = object_dictionaryarg(argc, argv)) attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void three_free(ThreeStyled *x)
{
    jbox_free(&x->b);
}

// The class stays registered for the whole process, so every call after the first returns at once.
void register_three()
{
    if (g_three) return;
    g_three = class_new("stylelibtestbox", reinterpret_cast<method>(three_new), reinterpret_cast<method>(three_free),
                        sizeof(ThreeStyled), nullptr, atomtype_gimme, 0);
    g_three->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_three, 0);
    // The names have to match the keys used in the styles below, since a style's value reaches the
    // box through the attribute of the same name.
    const std::pair<const char *, long> colours[] = {
        {"bgcolor", static_cast<long>(offsetof(ThreeStyled, bgcolor))},
        {"textcolor", static_cast<long>(offsetof(ThreeStyled, textcolor))},
        {"accentcolor", static_cast<long>(offsetof(ThreeStyled, accentcolor))}};
    for (const auto &[name, offset] : colours) {
        class_addattr(g_three, attr_offset_array_new(name, S("float64"), 4, 0, nullptr,
                                                     reinterpret_cast<method>(jgraphics_attr_setrgba), 0, offset));
        class_attr_addattr_parse(g_three, name, "style", S("symbol"), 0, "rgba");
        // Puts the attribute under the rule of styles. Without it the boxes would not take
        // "bgcolor" from a style, and the checks of inherited values would have nothing to show.
        class_attr_setstyle(g_three, name);
    }
    class_register(S("box"), g_three);
}

// Blanks, newlines and tabs are dropped so that tests can search for exact pieces of text whatever
// the writer's layout. Blanks inside strings go too, so a searched string must not contain any.
std::string json_of(dictionary *d)
{
    jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text = h ? *h : "";
    object_free(w);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; }),
               text.end());
    return text;
}

// The dictionary is freed as soon as the style is made, so the style may not lean on it. The
// caller has to free the style or store it in a table.
t_style *style_of(const char *json)
{
    dictionary *d = parse(json);
    EXPECT_NE(d, nullptr) << json;
    t_style *s = style_fromdictionary(d);
    object_free(d);
    return s;
}

// The key is the style's own name, so a second style of that name would land on the same key.
void put(hashtab *table, const char *json)
{
    t_style *s = style_of(json);
    hashtab_store(table, style_getname(s), reinterpret_cast<object *>(s));
}

// A patcher's own table is keyed by style_hash of the patcher and the name, not by the bare name
// as in the shared tables.
void put_local(jpatcher *p, const char *json)
{
    auto *po = reinterpret_cast<object *>(p);
    t_style *s = style_of(json);
    hashtab_store(style_gethashtab(po, 1), style_hash(po, style_getname(s)), reinterpret_cast<object *>(s));
}

// Sorted, because the order of keys in a hash table is nothing to compare against. An empty table
// may leave keys null, hence the check before freeing.
std::vector<std::string> names(hashtab *table)
{
    std::vector<std::string> out;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(table, &n, &keys);
    for (long i = 0; i < n; ++i) out.emplace_back(keys[i]->name);
    if (keys) sysmem_freeptr(keys);
    std::sort(out.begin(), out.end());
    return out;
}

// The menu's rows: "id text", "id text *" when ticked, "---" and "# header".
std::vector<std::string> rows_of(t_jpopupmenu *menu)
{
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(menu)); it.next();) {
        const auto &item = it.getItem();
        if (item.isSeparator)
            out.push_back("---");
        else if (item.isSectionHeader)
            out.push_back("# " + item.text.toStdString());
        else
            out.push_back(std::to_string(item.itemID) + " " + item.text.toStdString() + (item.isTicked ? " *" : ""));
    }
    return out;
}

jpatcher *new_patcher()
{
    return static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
}

// Starts from -1, which no colour component has, so a failed read cannot pass for black.
jrgba colour_of(object *x, const char *name)
{
    jrgba c{-1, -1, -1, -1};
    object_attr_getjrgba(x, S(name), &c);
    return c;
}

class StyleLibrary : public PatcherTest {
protected:
    // The style tables belong to the whole process, so they are emptied before a test as well as
    // after it; menu rows and name lists are compared as complete lists.
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_three();
        clear_tables();
    }
    void TearDown() override
    {
        clear_tables();
        PatcherTest::TearDown();
    }
    static void clear_tables()
    {
        for (hashtab *t : {style_librarytable(), style_factorytable(), style_greenroomtable()}) hashtab_clear(t);
    }
};

const char *kRed = R"({"name": "red", "default": {"bgcolor": [1.0, 0.0, 0.0, 1.0]}})";

TEST_F(StyleLibrary, StartUpLoadsTheFoldersInOrderInAPrivateRoot)
{
    ruvtest::RootKept kept;
    const fs::path root = ruvtest::scratch_folder("stylelib");
    ASSERT_EQ(path_setruvroot(root.c_str()), 0);
    const fs::path factory = root / "share/ruv/styles";
    const fs::path prefs = root / "home/.config/Ruv/styles";
    const fs::path old = root / "usr/local/share/Ruv/Packages/Ruv/styles";
    // std::to_string writes six decimals, so 0.1 goes into the file as 0.100000. The red component
    // tells the files apart.
    auto style = [](const char *name, double red) {
        return std::string(R"({"name": ")") + name + R"(", "default": {"bgcolor": [)" + std::to_string(red) +
               ", 0.0, 0.0, 1.0]}}";
    };
    ruvtest::write_file(factory / "plain.ruvstyle", style("plain", 0.1));
    // Loaded although something follows "ruvstyle", whereas the ".json" file below, with equally
    // good content, is not.
    ruvtest::write_file(factory / "later.ruvstyle.v2", style("later", 0.2));
    // Has no name of its own but is kept under a made one, so it counts among the four factory
    // styles.
    ruvtest::write_file(factory / "unnamed.ruvstyle", R"({"default": {"fontsize": [14.0]}})");
    // Three ways to be unusable: text that does not parse, a list where a dictionary is needed,
    // and an empty file. None may stop the loading of the others.
    ruvtest::write_file(factory / "broken.ruvstyle", "{ not json");
    ruvtest::write_file(factory / "list.ruvstyle", "[1, 2, 3]");
    ruvtest::write_file(factory / "empty.ruvstyle", "");
    ruvtest::write_file(factory / "ignored.json", style("ignored", 0.3));
    ruvtest::write_file(factory / "greenroom/hidden.ruvstyle", style("hidden", 0.4));
    ruvtest::write_file(factory / "greenroom/deeper/deep.ruvstyle", style("deep", 0.5));
    ruvtest::write_file(old / "moved.ruvstyle", style("moved", 0.6));
    ruvtest::write_file(old / "clash.ruvstyle", style("clash", 0.7));
    // The file names "clash" and "clash2" and the style names "clash" and "mine" all differ, so
    // the library ends up with both of these beside "moved".
    ruvtest::write_file(prefs / "clash2.ruvstyle", style("mine", 0.8));

    // Set up just before the loading, so any text about a broken file would be caught.
    ConsoleCapture console;
    style_restorelibrary();
    EXPECT_TRUE(console.texts().empty()) << "broken files are skipped without a word";

    std::vector<std::string> f = names(style_factorytable());
    // Nine files lie under the factory folder. Three are unusable, one has the wrong extension and
    // one belongs to greenroom, which leaves four.
    ASSERT_EQ(f.size(), 4u);  // deep, later, plain and the unnamed one
    EXPECT_EQ(std::count(f.begin(), f.end(), "plain"), 1);
    EXPECT_EQ(std::count(f.begin(), f.end(), "later"), 1);
    EXPECT_EQ(std::count(f.begin(), f.end(), "deep"), 1) << "below greenroom a folder is judged by its own name";
    EXPECT_EQ(names(style_greenroomtable()), (std::vector<std::string>{"hidden"}));
    EXPECT_EQ(names(style_librarytable()), (std::vector<std::string>{"clash", "mine", "moved"}));
    // With no patcher given, the lookup goes through the shared tables, greenroom among them.
    EXPECT_NE(style_lookup(nullptr, S("hidden")), nullptr) << "greenroom styles are found by name";
    // The older location was emptied into the preferences folder and removed.
    EXPECT_TRUE(fs::exists(prefs / "moved.ruvstyle"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(root / "usr/local/share/Ruv/Packages/Ruv"));
    // The clearing goes up one level, from "styles" to the "Ruv" folder that held it, and stops at
    // "Packages".
    EXPECT_TRUE(fs::exists(root / "usr/local/share/Ruv/Packages"));

    // No packages: the list holds the application's own folder only when asked.
    for (long withapp : {0L, 1L}) {
        linklist *list = packages_createsubpathlist("styles", withapp);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(linklist_getsize(list), withapp);
        if (withapp) {
            short found = 0;
            path_sysnameinpath("styles", &found);
            // The list holds short path ids stored as pointers, not objects, so an entry has to be
            // cast back before it is compared.
            EXPECT_EQ(static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, 0))), found);
        }
        object_free(list);
    }
}

TEST_F(StyleLibrary, AnOlderFolderWithAFolderInsideIsKept)
{
    ruvtest::RootKept kept;
    const fs::path root = ruvtest::scratch_folder("stylelib-old");
    ASSERT_EQ(path_setruvroot(root.c_str()), 0);
    const fs::path old = root / "usr/local/share/Ruv/Packages/Ruv/styles";
    ruvtest::write_file(old / "a.ruvstyle", kRed);
    // The inner folder is not moved, and its presence keeps the old folder from being removed.
    ruvtest::write_file(old / "set/b.ruvstyle", kRed);
    // Asking for the path is enough to start the move; style_restorelibrary is not called here.
    const short prefs = style_getlibrarypath();
    ASSERT_NE(prefs, 0);
    EXPECT_TRUE(fs::exists(root / "home/.config/Ruv/styles/a.ruvstyle"));
    EXPECT_TRUE(fs::exists(old / "set/b.ruvstyle")) << "what could not be moved stays where it was";
}

TEST_F(StyleLibrary, TheUsersStylesWinOverAPackagesOfTheSameName)
{
    ruvtest::RootKept kept;
    const fs::path root = ruvtest::scratch_folder("stylelib-packages");
    ASSERT_EQ(path_setruvroot(root.c_str()), 0);
    char user[MAX_PATH_CHARS] = "";
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_USERPRODUCT, user), 0);
    const fs::path package = fs::path(user) / "Packages/shades";
    auto style = [](const char *name, double red) {
        return std::string(R"({"name": ")") + name + R"(", "default": {"bgcolor": [)" + std::to_string(red) +
               ", 0.0, 0.0, 1.0]}}";
    };
    ruvtest::write_file(package / "styles/clash.ruvstyle", style("clash", 0.3));
    ruvtest::write_file(package / "styles/theirs.ruvstyle", style("theirs", 0.4));
    // The file is called "mine" but the style in it is "clash", so the collision with the package
    // is one of style names and not of file names.
    ruvtest::write_file(root / "home/.config/Ruv/styles/mine.ruvstyle", style("clash", 0.8));
    // The package was written after start-up, so the search has to be built anew before the
    // library can find it.
    packages_path_build();

    style_restorelibrary();
    EXPECT_EQ(names(style_librarytable()), (std::vector<std::string>{"clash", "theirs"}));
    struct Case {
        const char *name;
        double red;
    };
    // "clash" has to show the user's 0.8 and not the package's 0.3, while "theirs", which has no
    // rival, keeps 0.4.
    for (const Case &c : {Case{"clash", 0.8}, Case{"theirs", 0.4}}) {
        auto *st = style_lookup(nullptr, S(c.name));
        ASSERT_NE(st, nullptr) << c.name;
        long n = 0;
        atom *v = nullptr;
        // The values come back in an array that the caller frees. At least four atoms are asked
        // for before the first, the red component, is read.
        ASSERT_EQ(style_getvalueof(st, S("bgcolor"), S(c.name), nullptr, &n, &v, nullptr), 0) << c.name;
        ASSERT_GE(n, 4) << c.name;
        EXPECT_NEAR(atom_getfloat(v), c.red, 1e-6) << c.name;
        sysmem_freeptr(v);
    }

    std::error_code ec;
    // The form with an error code does not throw, so the rebuild after it still runs and later
    // tests do not find the package.
    fs::remove_all(package, ec);
    packages_path_build();
}

TEST_F(StyleLibrary, TheDictionaryFormReadsAndWritesBack)
{
    // Besides ordinary values this holds an attribute no class declares ("wobble"), an entry
    // without atoms, a fill given as a dictionary, and a key outside "default" ("stray").
    t_style *s = style_of(R"({"name": "look", "parentstyle": "base", "multi": 0, "classname": "message",
        "default": {"bgcolor": [0.1, 0.2, 0.3, 1.0], "fontsize": [12.5], "wobble": [7],
                    "textcolor": [],
                    "bgfillcolor": {"type": "gradient", "color1": [1.0, 1.0, 1.0, 1.0],
                                    "color2": [0.0, 0.0, 0.0, 1.0], "angle": 90.0}},
        "stray": 5})");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(style_getname(s), S("look"));
    EXPECT_EQ(style_getparentname(s), S("base"));
    EXPECT_EQ(s->classname, S("message"));
    auto *so = reinterpret_cast<object *>(s);
    // The lowest flag bit tells whether the style itself holds a value for the attribute.
    EXPECT_EQ(inheritab_getflags(so, S("bgcolor")) & 1, 1);
    EXPECT_EQ(inheritab_getflags(so, S("wobble")) & 1, 1) << "kept in memory though the class lacks it";
    EXPECT_EQ(inheritab_getflags(so, S("textcolor")) & 1, 0) << "an entry without atoms is not stored";
    dictionary *out = dictionary_new();
    // Writing is stricter than reading: "wobble" is held in memory but left out of the dictionary,
    // and "stray" is lost as well.
    style_appendtodictionary(s, out);
    const std::string text = json_of(out);
    EXPECT_EQ(text.find("wobble"), std::string::npos) << text;
    EXPECT_EQ(text.find("stray"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("bgcolor":[0.1,0.2,0.3,1.0])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("fontsize":[12.5])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("bgfillcolor":{"type":"gradient")"), std::string::npos) << text;
    // The name, the parent and the multi flag follow the values here; the order is part of the
    // searched text.
    EXPECT_NE(text.find(R"("parentstyle":"base","name":"look","multi":0)"), std::string::npos) << text;
    // The style answers the message too.
    dictionary *by_message = dictionary_new();
    object_method(s, S("appendtodictionary"), by_message);
    EXPECT_EQ(json_of(by_message), text);
    object_free(by_message);
    // Read again and written, it writes the same; it lacks what the form left out.
    t_style *again = style_fromdictionary(out);
    EXPECT_EQ(style_equal(s, again), 0) << "the undeclared attribute is gone";
    dictionary *twice = dictionary_new();
    style_appendtodictionary(again, twice);
    EXPECT_EQ(json_of(twice), text);
    object_free(twice);
    object_free(out);
    object_free(again);
    object_free(s);

    // A multi-class style keeps one dictionary per class; a style without a name gets one.
    t_style *multi = style_of(R"({"multi": 1, "newobj": {"bgcolor": [0.0, 0.0, 1.0, 1.0]},
        "message": {"bgcolor": [0.0, 1.0, 0.0, 1.0]}})");
    ASSERT_NE(multi, nullptr);
    EXPECT_NE(style_getname(multi), S(""));
    out = dictionary_new();
    style_appendtodictionary(multi, out);
    EXPECT_NE(json_of(out).find(R"("newobj":{"bgcolor":[0.0,0.0,1.0,1.0]},"message":{"bgcolor":[0.0,1.0,0.0,1.0]})"),
              std::string::npos)
        << json_of(out);
    object_free(out);
    object_free(multi);
}

TEST_F(StyleLibrary, MenuRowsSectionsAndIds)
{
    // The three lists fill the patcher's table and the two shared ones. The row counts every line
    // of the menu from 0, separator and headers included; the section counts only the sections
    // that are shown.
    struct Case {
        const char *what;
        std::vector<const char *> local, library, factory;
        const char *current;
        long flags;
        std::vector<std::string> rows;
        long row, section;
    };
    // Ids are a base for the section plus the place in sorted order: 2000 local, 4000 library,
    // 6000 factory. The flags are added to each id, so 0x10000 turns 1 into 65537 and 6001 into
    // 71537. With all sections shown, "fb" stands in row 8; with only factory styles, "q" stands
    // in row 3 of section 1.
    const std::vector<Case> cases = {
        {"factory only, no style chosen", {}, {}, {"f2", "f1"}, "", 0,
         {"1 No Style", "---", "# Factory Styles:", "6000 f1", "6001 f2"}, 0, 0},
        {"two locals, the second current", {"b", "a"}, {}, {}, "b", 0,
         {"1 No Style", "---", "# Local Styles:", "2000 a", "2001 b *"}, 4, 1},
        {"every section, a factory style current", {"a"}, {"lib"}, {"fa", "fb"}, "fb", 0x10000,
         {"65537 No Style", "---", "# Local Styles:", "67536 a", "# Library Styles:", "69536 lib",
          "# Factory Styles:", "71536 fa", "71537 fb *"},
         8, 3},
        {"library and factory, a library name is never ticked", {}, {"x"}, {"x"}, "x", 0,
         {"1 No Style", "---", "# Library Styles:", "4000 x", "# Factory Styles:", "6000 x *"}, 5, 2},
        {"a factory style current without others", {}, {}, {"q"}, "q", 0,
         {"1 No Style", "---", "# Factory Styles:", "6000 q *"}, 3, 1},
        {"nothing to choose", {}, {}, {}, "", 0, {}, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jpatcher *p = new_patcher();
        for (const char *n : c.local) put_local(p, (std::string(R"({"name": ")") + n + "\"}").c_str());
        for (const char *n : c.library) put(style_librarytable(), (std::string(R"({"name": ")") + n + "\"}").c_str());
        for (const char *n : c.factory) put(style_factorytable(), (std::string(R"({"name": ")") + n + "\"}").c_str());
        // Starts at values no case expects, so an output left unset would show.
        long row = 99, section = 99;
        t_jpopupmenu *menu = style_getmenu(reinterpret_cast<object *>(p), S(c.current), c.flags, &row, &section);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(rows_of(menu), c.rows);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(section, c.section);
        jpopupmenu_destroy(menu);
        object_free(p);
        // The shared tables outlast the patcher, so they are emptied here, or the next case would
        // show this one's styles too.
        clear_tables();
    }
    long row = 0, section = 0;
    // Without an object there is no menu at all, unlike the last case above, where the menu exists
    // but has no rows.
    EXPECT_EQ(style_getmenu(nullptr, S(""), 0, &row, &section), nullptr);
}

TEST_F(StyleLibrary, TitlesNameTheParentAtAnyLengthAndCyclesEndNowhere)
{
    // Longer than a title is likely to be, so a title cut at some fixed length would fail the
    // comparison.
    const std::string longname(600, 'n');
    put(style_librarytable(), (R"({"name": ")" + longname + R"(", "parentstyle": "base"})").c_str());
    // A style that is its own parent: a search that kept climbing to the parent would never end.
    put(style_librarytable(),
        R"({"name": "self", "parentstyle": "self", "default": {"accentcolor": [0.0, 0.0, 1.0, 1.0]}})");
    const char *title = nullptr;
    style_menutitle(nullptr, S(longname.c_str()), &title);
    // "base" is in none of the tables, yet the title names it; the parent need not exist.
    EXPECT_EQ(std::string(title), longname + " (based on base)");
    style_menutitle(nullptr, S("self"), &title);
    EXPECT_EQ(std::string(title), "self (based on self)");
    jpatcher *p = new_patcher();
    auto *po = reinterpret_cast<object *>(p);
    // style_merge gets the address because it may put another name there. The patcher had no
    // "self" yet, so the name stays as it is.
    symbol *chosen = S("self");
    style_merge(po, &chosen);
    EXPECT_EQ(chosen, S("self"));
    EXPECT_EQ(style_equal(style_lookup(po, S("self")), style_lookup(nullptr, S("self"))), 1);
    object *box = make_box(p, R"({"box": {"ruvclass": "stylelibtestbox", "style": "self"}})");
    ASSERT_NE(box, nullptr);
    // The value is found on the style itself, before the parent matters.
    EXPECT_DOUBLE_EQ(colour_of(box, "accentcolor").blue, 1.0) << "the style's own value, its parent cycle aside";
    object_free(p);
}

TEST_F(StyleLibrary, ChoosingALibraryStyleMergesItOnceUntilThePatchersCopyChanges)
{
    put(style_librarytable(), kRed);
    put(style_librarytable(), R"({"name": "blue", "default": {"bgcolor": [0.0, 0.0, 1.0, 1.0]}})");
    jpatcher *p = new_patcher();
    auto *po = reinterpret_cast<object *>(p);
    object *box = make_box(p, R"({"box": {"ruvclass": "stylelibtestbox"}})");
    ASSERT_NE(box, nullptr);
    symbol *name = nullptr;
    style_handlemenu(box, STYLE_MENU_LIBRARY + 1, &name);  // "red", second in sorted order
    EXPECT_EQ(name, S("red"));
    // The patcher's copy still equals the library's style, so it is used again and the count below
    // stays at one.
    style_handlemenu(box, STYLE_MENU_LIBRARY + 1, &name);
    EXPECT_EQ(name, S("red"));
    long n = 0;
    symbol **local = nullptr;
    style_getnames(po, &n, &local);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(local[0], S("red"));
    sysmem_freeptr(local);
    t_style *copy = style_lookup(po, S("red"));
    ASSERT_NE(copy, nullptr);
    // The merge makes a separate style, so changes to the patcher's copy leave the library alone.
    EXPECT_NE(copy, style_lookup(nullptr, S("red")));
    atom green[4];
    const jrgba g{0, 1, 0, 1};
    jrgba_to_atoms(&g, green);
    // Makes the patcher's "red" green, so it no longer equals the library's red and cannot stand
    // in for it.
    style_setvalueof(copy, S("bgcolor"), nullptr, 4, green);
    // Each further choice makes another copy while the patcher's "red" differs.
    for (const char *expected : {"red-1", "red-2"}) {
        style_handlemenu(box, STYLE_MENU_LIBRARY + 1, &name);
        EXPECT_EQ(name, S(expected));
    }
    // The names "red", "red-1" and "red-2" are taken, so the next free number is 3.
    EXPECT_EQ(style_uniquename(po, S("red")), S("red-3"));
    // The other sections: local names of the patcher, "No Style", nothing for a negative id.
    style_handlemenu(box, STYLE_MENU_LOCAL + 1, &name);
    EXPECT_EQ(name, S("red-1"));
    style_handlemenu(box, STYLE_MENU_NONE, &name);
    EXPECT_EQ(name, S(""));
    // An id that means nothing gives null, while "No Style" gives the empty symbol; a caller can
    // tell "take the style away" from "nothing chosen".
    style_handlemenu(box, -1, &name);
    EXPECT_EQ(name, nullptr);
    style_handlemenu(box, STYLE_MENU_LOCAL + 50, &name);
    EXPECT_EQ(name, nullptr) << "an id past its section names nothing";
    object_free(p);
}

TEST_F(StyleLibrary, EqualityOfStyles)
{
    // Both styles of a pair get the same name, so a difference can come only from the values or
    // the multi flag.
    auto with = [](const char *values, int multi = 0) {
        return std::string(R"({"name": "e", "multi": )") + std::to_string(multi) + R"(, "default": {)" + values +
               "}}";
    };
    // One step of 255 is about 0.0039. 0.5 against 0.501 differs by 0.001 and is equal; 0.5
    // against 0.51 differs by 0.01 and is not. That tolerance is for colours: font sizes 12.0 and
    // 12.5 differ.
    const struct {
        const char *what;
        std::string a, b;
        long equal;
    } cases[] = {
        {"a component within one step of 255", with(R"("bgcolor": [0.5, 0, 0, 1])"),
         with(R"("bgcolor": [0.501, 0, 0, 1])"), 1},
        {"a component a step away", with(R"("bgcolor": [0.5, 0, 0, 1])"), with(R"("bgcolor": [0.51, 0, 0, 1])"),
         0},
        {"font sizes", with(R"("fontsize": [12.0])"), with(R"("fontsize": [12.5])"), 0},
        {"the same font size", with(R"("fontsize": [12.0])"), with(R"("fontsize": [12.0])"), 1},
        {"different attributes", with(R"("fontsize": [12.0])"), with(R"("fontface": [12.0])"), 0},
        {"one attribute more", with(R"("fontsize": [12.0])"), with(R"("fontsize": [12.0], "fontface": [1])"), 0},
        {"multi differs", with(R"("fontsize": [12.0])", 0), with(R"("fontsize": [12.0])", 1), 0},
        {"fills by their colour", with(R"("bgfillcolor": {"type": "gradient", "color": [1, 0, 0, 1]})"),
         with(R"("bgfillcolor": {"type": "color", "color": [1, 0, 0, 1]})"), 1},
        {"fills of other colours", with(R"("bgfillcolor": {"color": [1, 0, 0, 1]})"),
         with(R"("bgfillcolor": {"color": [0, 0, 1, 1]})"), 0},
        {"names", with(R"("fontname": ["Arial"])"), with(R"("fontname": ["Courier"])"), 0},
        {"classes in another order",
         R"({"multi": 1, "newobj": {"bgcolor": [1, 0, 0, 1]}, "message": {"bgcolor": [0, 1, 0, 1]}})",
         R"({"multi": 1, "message": {"bgcolor": [0, 1, 0, 1]}, "newobj": {"bgcolor": [1, 0, 0, 1]}})", 1},
        {"one class's value differs",
         R"({"multi": 1, "newobj": {"bgcolor": [1, 0, 0, 1]}, "message": {"bgcolor": [0, 1, 0, 1]}})",
         R"({"multi": 1, "message": {"bgcolor": [0, 1, 0, 1]}, "newobj": {"bgcolor": [1, 0, 1, 1]}})", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        t_style *a = style_of(c.a.c_str());
        t_style *b = style_of(c.b.c_str());
        EXPECT_EQ(style_equal(a, b), c.equal);
        // Compared both ways round, because a check that only looked up a's attributes in b would
        // miss the extra attribute when b has one more.
        EXPECT_EQ(style_equal(b, a), c.equal);
        object_free(a);
        object_free(b);
    }
    atom x[2], y[2];
    atom_setfloat(x, 1.0);
    // A difference of 0.0009 still counts as equal and the 0.002 set further down does not. The
    // symbols in the second place have to match as well.
    atom_setfloat(y, 1.0009);
    atom_setsym(x + 1, S("s"));
    atom_setsym(y + 1, S("s"));
    EXPECT_EQ(style_diff_equal(2, x, 2, y), 1);
    // Lists of different lengths are unequal, even though the atoms they share agree.
    EXPECT_EQ(style_diff_equal(1, x, 2, y), 0);
    atom_setfloat(y, 1.002);
    EXPECT_EQ(style_diff_equal(2, x, 2, y), 0);
    // A symbol that reads like the number is still not the number.
    atom_setsym(y, S("1.0"));
    EXPECT_EQ(atom_approx_equal(x, y), 0) << "other pairs are compared as atoms";
}

TEST_F(StyleLibrary, DocumentsWriteTheirStylesAndPastedBoxesKeepTheirLook)
{
    put(style_factorytable(), R"({"name": "house", "default": {"fontsize": [10.0]}})");
    jpatcher *p = new_patcher();
    auto *po = reinterpret_cast<object *>(p);
    put_local(p, R"({"name": "mine", "default": {"bgcolor": [1.0, 0.0, 0.0, 1.0],
        "textcolor": [0.0, 0.0, 0.0, 1.0], "accentcolor": [0.5, 0.5, 0.5, 1.0]}})");
    // Written: the "styles" list holds the style's dictionary form with its name.
    dictionary *outer = nullptr;
    // The text is taken from the inner dictionary while outer is kept, since the whole document is
    // needed to build the second patcher.
    dictionary *written = write_patcher(p, &outer);
    ASSERT_NE(written, nullptr);
    const std::string text = json_of(written);
    EXPECT_NE(text.find(R"("styles":[{"name":"mine","default":{)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("bgcolor":[1.0,0.0,0.0,1.0])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("accentcolor":[0.5,0.5,0.5,1.0])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(},"parentstyle":"","multi":0}])"), std::string::npos) << text;
    // Read into a new patcher, the style is its own.
    atom doc;
    // The whole document goes in as the constructor's only argument, so the style is read the way
    // a file would be.
    atom_setobj(&doc, outer);
    jpatcher *q = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &doc));
    ASSERT_NE(q, nullptr);
    t_style *read = style_lookup(reinterpret_cast<object *>(q), S("mine"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(style_equal(read, style_lookup(po, S("mine"))), 1);
    object_free(q);
    object_free(outer);

    // Pasted with other definitions: the box keeps the name and gets local values for
    // exactly the attributes that differ; a factory name is never taken in.
    dictionary *paste = parse(R"({"boxes": [
        {"box": {"ruvclass": "stylelibtestbox", "id": "obj-1", "style": "mine"}},
        {"box": {"ruvclass": "stylelibtestbox", "id": "obj-2"}}],
      "styles": [
        {"name": "mine", "default": {"bgcolor": [0.0, 1.0, 0.0, 1.0], "textcolor": [0.0, 0.0, 0.0, 1.0],
                                     "accentcolor": [0.25, 0.5, 0.5, 1.0]}},
        {"name": "house", "default": {"fontsize": [30.0]}},
        {"name": "fresh", "default": {"fontsize": [8.0]}},
        "not a dictionary"]})");
    ASSERT_NE(paste, nullptr);
    jpatcher_pastefromdictionary(p, paste);
    object_free(paste);
    object *box = nullptr;
    // Found through its style, because obj-1 is the only box in the patcher that names "mine".
    for (object *b = jpatcher_get_firstobject(po); b; b = jbox_get_nextobject(b))
        if (object_attr_getsym(b, S("style")) == S("mine")) box = b;
    ASSERT_NE(box, nullptr);
    // 0 means the box holds a value of its own and 1 that the value comes from the style.
    // Textcolor is the same in both definitions, so it goes on following the style.
    EXPECT_EQ(object_attr_getinherited(box, S("bgcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(box, S("accentcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(box, S("textcolor")), 1);
    const jrgba bg = colour_of(box, "bgcolor");
    EXPECT_DOUBLE_EQ(bg.green, 1.0);
    EXPECT_DOUBLE_EQ(colour_of(box, "accentcolor").red, 0.25);
    EXPECT_DOUBLE_EQ(colour_of(box, "textcolor").red, 0.0);
    // A name the patcher does not know is simply added, with no box needing it.
    EXPECT_NE(style_lookup(po, S("fresh")), nullptr);
    t_style *house = style_lookup(po, S("house"));
    // The same pointer comes back with and without the patcher, so no local copy hides the factory
    // style.
    EXPECT_EQ(house, style_lookup(nullptr, S("house"))) << "the factory style stays the one found";
    long n = 0;
    symbol **local = nullptr;
    style_getnames(po, &n, &local);
    std::vector<std::string> localnames;
    for (long i = 0; i < n; ++i) localnames.emplace_back(local[i]->name);
    if (local) sysmem_freeptr(local);
    // "mine" appears once and under its old name: a pasted definition that differs neither
    // replaces the patcher's style nor adds a numbered copy.
    EXPECT_EQ(localnames, (std::vector<std::string>{"fresh", "mine"}));
    object_free(p);
}

TEST_F(StyleLibrary, CopiedBoxesTakeThePatchersStylesTheyNameToAnotherPatcher)
{
    jpatcher *from = new_patcher();
    put_local(from, R"({"name": "mine", "default": {"bgcolor": [0.0, 0.0, 1.0, 1.0]}})");
    // No box uses this one, so it must not travel with the copy.
    put_local(from, R"({"name": "unused", "default": {"bgcolor": [0.0, 1.0, 0.0, 1.0]}})");
    object *box = make_box(from, R"({"box": {"ruvclass": "stylelibtestbox", "style": "mine"}})");
    ASSERT_NE(box, nullptr);
    auto *controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(from)));
    ASSERT_NE(controller, nullptr);
    atom a;
    atom_setobj(&a, box);
    dictionary *copied = nullptr;
    // The call hands over a new dictionary, which the test frees after pasting.
    ASSERT_EQ(jpatchercontroller_copytodictionary(controller, 1, &a, &copied), 0);
    const std::string text = json_of(copied);
    EXPECT_NE(text.find(R"("styles":[{"name":"mine")"), std::string::npos) << text;
    EXPECT_EQ(text.find("unused"), std::string::npos) << "only the styles the boxes name: " << text;

    jpatcher *to = new_patcher();
    jpatcher_pastefromdictionary(to, copied);
    // Freed before the pasted box is looked at, so the box and its style have to stand on their
    // own by then.
    object_free(copied);
    object *pasted = jpatcher_get_firstobject(reinterpret_cast<object *>(to));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(object_attr_getsym(pasted, S("style")), S("mine"));
    // The target patcher started without styles and the shared tables are empty, so the blue can
    // only have come with the copied dictionary.
    EXPECT_DOUBLE_EQ(colour_of(pasted, "bgcolor").blue, 1.0) << "the look came along";
    object_free(to);
    object_free(from);
}

}  // namespace
