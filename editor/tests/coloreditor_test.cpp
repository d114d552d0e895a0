// The interface colour editor through its object and messages, in the private home:
// one attribute per interface colour (and its "_off" colour unless it has none) and
// per default style colour, reading and writing the colours in use; colour files saved
// under the name typed in the dialog, listed in the load command's menu without their
// suffix and loaded back; unusable names, files that are not dictionaries and entries
// for colours that no longer exist.
#include "ruv/coloreditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "editor/dialogs/dialog_panels.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

using editortest::attr_doubles;
namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Colours that exist before the class is made: its attributes are fixed then.
object *editor()
{
    // Made on the first call and then shared by the tests of this process. Colours changed by one
    // test stay changed for the next, so a test sets the values it depends on.
    static object *made = [] {
        const jrgba on{0.1, 0.2, 0.3, 1}, off{0.4, 0.5, 0.6, 1};
        jcolor_new(S("cetest_twostate"), &on, &off, 0, "Two State", "Tests");
        // A colour without an off value, label or category. The editor then offers no "_off"
        // attribute for it, uses its name as the label and gives it no category.
        jcolor_new(S("cetest_single"), &on, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr);
        // Values whose text to four places rounds, a half among them.
        const jrgba places_on{0.12345, 0.99995, 1.0 / 3, 0.00005},
            places_off{-0.0, 0.50005, 2.5e-5, 123.45675};
        jcolor_new(S("cetest_places"), &places_on, &places_off, 0, nullptr, nullptr);
        // The style class comes first, because the editor's attributes also cover the default
        // style colours and are fixed when its own class is made.
        style_initclass();
        coloreditor_initclass();
        return coloreditor_get();
    }();
    return made;
}

void set(object *x, const char *attr, std::vector<double> v)
{
    std::vector<atom> av(v.size());
    for (size_t i = 0; i < v.size(); ++i) atom_setfloat(&av[i], v[i]);
    // The count is that of the vector and is not brought up to 4, so a test can send too few
    // values on purpose.
    object_attr_setvalueof(x, S(attr), (long)av.size(), av.data());
}

// The symbol an attribute's own attribute holds, or null.
symbol *attr_attr(object *x, const char *attr, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    symbol *out = nullptr;
    // An attribute that exists but holds no value answers null as well; the first atom is not read
    // then.
    if (object_attr_attr_getvalueof(x, S(attr), S(name), &ac, &av) == RUV_ERR_NONE && ac > 0)
        out = atom_getsym(av);
    if (av) sysmem_freeptr(av);
    return out;
}

// The names of an attribute's own attributes, sorted.
std::vector<std::string> own_attribute_names(object *x, const char *attr)
{
    std::vector<std::string> out;
    // An attribute is itself an object, so its own attributes are listed with the same call that
    // lists those of the editor.
    object *attribute = static_cast<object *>(object_attr_get(x, S(attr)));
    long count = 0;
    symbol **names = nullptr;
    if (attribute && object_attr_getnames(attribute, &count, &names) == RUV_ERR_NONE)
        for (long i = 0; i < count; ++i) out.push_back(names[i]->name);
    // The array is freed and the symbols are not: they belong to the symbol table.
    if (names) sysmem_freeptr(names);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<double> record(const char *name, bool off = false)
{
    // Reads the colour's own record past the editor, so that a write through an attribute can be
    // checked where the colour is kept. The name must be a registered colour, because the lookup's
    // answer is used without a test for null.
    const t_jcolor *c = jcolor_lookup(S(name));
    const double *v = off ? c->offcolor : c->oncolor;
    return {v[0], v[1], v[2], v[3]};
}

fs::path save_folder()
{
    // When the folder cannot be found, the buffer stays empty and the answer is an empty path.
    short folder = 0;
    char full[MAX_PATH_CHARS] = "";
    if (preferences_path("customized-interfaces", 1, &folder) == 0) path_topathname(folder, "", full);
    return full;
}

// The text prompt answers with a name, as if the user typed it.
class TypedName {
public:
    // The present dialog function is saved before it is replaced, and the destructor puts it back.
    // Where two of these are nested, the inner one must end first, as scopes ensure.
    explicit TypedName(const char *name) : saved_(dialog_panels().textdialog)
    {
        // The pointer is kept and the text is not copied, so the name has to outlive this object.
        s_name = name;
        dialog_panels().textdialog = [](const char *message, const char *initial, char **out) -> long {
            // Records the prompt and the suggested name as one string, such as "Color
            // Filename|untitled", for the test to look at afterwards.
            s_asked = std::string(message) + "|" + initial;
            // A null name plays the user who cancels: the answer is 0 and the output pointer is
            // left alone. An empty name is different and counts as typed.
            if (!s_name) return 0;
            *out = static_cast<char *>(sysmem_newptr((long)std::strlen(s_name) + 1));
            std::strcpy(*out, s_name);
            return 1;
        };
    }
    ~TypedName() { dialog_panels().textdialog = saved_; }
    // Static, because the dialog is a plain function pointer: the lambda that goes there can
    // capture nothing, this pointer included.
    static inline const char *s_name = nullptr;
    static inline std::string s_asked;

private:
    long (*saved_)(const char *, const char *, char **);
};

void savecolors(object *x)
{
    // The message carries no name. The object asks for one through the text dialog, so a TypedName
    // should be in place before this is called.
    object_method_typed(x, S("savecolors"), 0, nullptr, nullptr);
}

void loadcolorfile(object *x, const char *name)
{
    atom a;
    atom_setsym(&a, S(name));
    object_method_typed(x, S("loadcolorfile"), 1, &a, nullptr);
}

}  // namespace

TEST(ColorEditor, HasOneAttributePerColourAndItsOffColourUnlessItHasNone)
{
    object *x = editor();
    ASSERT_NE(x, nullptr);
    // The object hangs on this symbol, which is also the name given as the receiver of the load
    // command further down.
    EXPECT_EQ(S("__coloreditor__")->thing, x);
    EXPECT_NE(object_attr_get(x, S("cetest_twostate")), nullptr);
    EXPECT_NE(object_attr_get(x, S("cetest_twostate_off")), nullptr);
    EXPECT_NE(object_attr_get(x, S("cetest_single")), nullptr);
    EXPECT_EQ(object_attr_get(x, S("cetest_single_off")), nullptr) << "a colour without an off colour";
    struct Labelled {
        const char *attr, *label, *category;
    };
    // The off attribute takes the colour's label with " (off)" added and shares its category. The
    // last row is the colour made without either, so its label is its name.
    for (const Labelled &l : {Labelled{"cetest_twostate", "Two State", "Tests"},
                              Labelled{"cetest_twostate_off", "Two State (off)", "Tests"},
                              Labelled{"cetest_single", "cetest_single", nullptr}}) {
        symbol *label = attr_attr(x, l.attr, "label");
        EXPECT_EQ(label, S(l.label)) << l.attr;
        symbol *category = attr_attr(x, l.attr, "category");
        if (l.category) {
            EXPECT_EQ(category, S(l.category)) << l.attr;
        }
        EXPECT_EQ(attr_attr(x, l.attr, "style"), S("rgba")) << l.attr;
        // Those four, the category only where the colour has one, and nothing else.
        std::vector<std::string> want = {"default", "label", "style"};
        if (l.category) want.push_back("category");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(own_attribute_names(x, l.attr), want) << l.attr;
    }
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    bool any_style = false;
    for (long i = 0; i < count; ++i) {
        EXPECT_EQ(std::string(names[i]->name).find("bgfillcolor_"), std::string::npos) << names[i]->name;
        // One of the two names is enough here; the full list of style colours is compared in the
        // next test.
        any_style = any_style || std::string(names[i]->name) == "textcolor_inverse" ||
                    std::string(names[i]->name) == "color";
    }
    if (names) sysmem_freeptr(names);
    EXPECT_TRUE(any_style) << "the default style colours are offered";
    symbol *title = nullptr;
    object_method(x, S("inspector_title"), &title);
    EXPECT_EQ(title, S("Interface Colors"));
    symbol *toolbar = nullptr;
    object_method(x, S("inspector_toolbarid"), &toolbar);
    EXPECT_EQ(toolbar, S("coloreditorwindow"));
}

// The style colours: one per default style colour but the fill's, labelled with
// their names, in the "Style" category.
TEST(ColorEditor, OffersEachDefaultStyleColourButTheFill)
{
    object *x = editor();
    ASSERT_NE(x, nullptr);
    // The expected names come from the style defaults themselves and not from a written list, so a
    // default added later is covered too.
    dictionary *d = dictionary_new();
    style_defaultcolors_appendtodictionary(d);
    long key_count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &key_count, &keys);
    std::vector<symbol *> want;
    for (long i = 0; i < key_count; ++i)
        if (!std::strstr(keys[i]->name, "bgfillcolor_")) want.push_back(keys[i]);
    if (keys) sysmem_freeptr(keys);
    object_free(d);
    // Guards against an empty success: two empty lists would compare as equal below. The symbols
    // stay valid although the dictionary they came from is freed.
    ASSERT_GE(want.size(), 10u);
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    std::vector<symbol *> got;
    for (long i = 0; i < count; ++i)
        if (attr_attr(x, names[i]->name, "category") == S("Style")) got.push_back(names[i]);
    if (names) sysmem_freeptr(names);
    // Sorts a copy by name, since the order of symbol pointers can differ between runs. The
    // comparison itself can use pointers, because equal names are the same symbol.
    auto sorted = [](std::vector<symbol *> v) {
        std::sort(v.begin(), v.end(), [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
        return v;
    };
    EXPECT_EQ(sorted(got), sorted(want));
    for (symbol *name : want) {
        SCOPED_TRACE(name->name);
        EXPECT_EQ(attr_attr(x, name->name, "label"), name);
        EXPECT_EQ(attr_attr(x, name->name, "style"), S("rgba"));
        std::vector<std::string> own = {"category", "default", "label", "style"};
        EXPECT_EQ(own_attribute_names(x, name->name), own);
        long n = 0;
        atom *v = nullptr;
        ASSERT_EQ(object_attr_attr_getvalueof(x, name, S("default"), &n, &v), RUV_ERR_NONE);
        EXPECT_EQ(n, 4);
        // The type matters as well as the number: an alpha of 1 has to be kept as the float 1.0
        // and not as an integer.
        for (long i = 0; i < n; ++i) EXPECT_EQ(v[i].type, atomtype_float) << i;
        sysmem_freeptr(v);
    }
}

// A colour's default is its value when the class was made, as its text to four
// places reads back.
TEST(ColorEditor, EachColoursDefaultIsItsValueToFourPlaces)
{
    object *x = editor();
    struct Case {
        const char *attr;
        jrgba value;
    };
    // The values are those given when the colours were made, not the ones in use. Other tests
    // change cetest_twostate, and its default must not follow.
    for (const Case &c :
         {Case{"cetest_twostate", {0.1, 0.2, 0.3, 1}}, Case{"cetest_twostate_off", {0.4, 0.5, 0.6, 1}},
          Case{"cetest_places", {0.12345, 0.99995, 1.0 / 3, 0.00005}},
          Case{"cetest_places_off", {-0.0, 0.50005, 2.5e-5, 123.45675}}}) {
        SCOPED_TRACE(c.attr);
        char text[256];
        // The expected value takes the same way through text: a third becomes "0.3333", 2.5e-5
        // becomes "0.0000" and -0.0 becomes "-0.0000". Parsing that text then gives the number to
        // compare with.
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", c.value.red, c.value.green, c.value.blue,
                      c.value.alpha);
        long want_count = 0, count = 0;
        atom *want = nullptr, *got = nullptr;
        atom_setparse(&want_count, &want, text);
        ASSERT_EQ(object_attr_attr_getvalueof(x, S(c.attr), S("default"), &count, &got), RUV_ERR_NONE);
        // Both counts are checked fatally, because the loop reads four atoms from each array.
        ASSERT_EQ(count, 4);
        ASSERT_EQ(want_count, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].type, atomtype_float) << i;
            const double g = atom_getfloat(got + i), w = atom_getfloat(want + i);
            // Compares the bytes of the doubles. With == a lost minus sign would pass, as -0.0 ==
            // 0.0 is true.
            EXPECT_EQ(std::memcmp(&g, &w, sizeof g), 0)
                << i << ": " << g << " against " << w << " (" << text << ")";
        }
        sysmem_freeptr(want);
        sysmem_freeptr(got);
    }
}

TEST(ColorEditor, AttributesReadAndWriteTheColoursInUse)
{
    object *x = editor();
    // Both sides are read now, so the check holds whatever colour an earlier test left behind.
    EXPECT_EQ(attr_doubles(x, "cetest_twostate"), record("cetest_twostate"));
    EXPECT_EQ(attr_doubles(x, "cetest_twostate_off"), record("cetest_twostate", true));
    set(x, "cetest_twostate", {1, 0, 0, 1});
    set(x, "cetest_twostate_off", {0, 0, 1, 0.5});
    // The numbers in this test, such as 1, 0 and 0.5, have exact binary forms, so whole vectors
    // can be compared without a tolerance.
    EXPECT_EQ(record("cetest_twostate"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(record("cetest_twostate", true), (std::vector<double>{0, 0, 1, 0.5}));
    set(x, "cetest_twostate", {0.5});
    EXPECT_EQ(record("cetest_twostate"), (std::vector<double>{1, 0, 0, 1}))
        << "too few values change nothing";
}

TEST(ColorEditor, SavesUnderTheTypedNameAndLoadsItBack)
{
    object *x = editor();
    set(x, "cetest_twostate", {0.25, 0.5, 0.75, 1});
    {
        // The inner scope gives the real dialog back as soon as the save is done.
        TypedName typed("mine");
        savecolors(x);
        EXPECT_EQ(TypedName::s_asked, "Color Filename|untitled");
    }
    const fs::path file = save_folder() / "mine.ruvcolors";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(ruvtest::read_file(file).find("\"cetest_twostate\""), std::string::npos);

    // Listed in the load command's menu without the suffix.
    t_jcommand *load = jcommand_new(S("loadcolorfile"), S("Load Colors"), S("__coloreditor__"), S("ruv"),
                                    S("listcolorfiles"), nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_jmenu *menu = jmenu_new(S("cetest_menu"), S("Colors"), S(""), nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, 0, 0, nullptr);
    // Adding the command is what fills the menu: its items are read straight afterwards, without
    // the menu being opened.
    jmenu_add(menu, load);
    std::vector<std::string> listed;
    for (long i = 0; i < linklist_getsize(menu->items); ++i)
        listed.push_back(
            jmenuitem_gettext(static_cast<t_jmenuitem *>(linklist_getindex(menu->items, i)))->name);
    // Looks for one entry and not for a whole list, since files saved by other tests may be listed
    // beside it.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "mine"), listed.end());

    set(x, "cetest_twostate", {0, 0, 0, 1});
    // The colour was set to black just before, so the saved values can come from the file alone.
    loadcolorfile(x, "mine");
    EXPECT_EQ(record("cetest_twostate"), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    set(x, "cetest_twostate", {0, 0, 0, 1});
    loadcolorfile(x, "mine.ruvcolors");
    EXPECT_EQ(record("cetest_twostate"), (std::vector<double>{0.25, 0.5, 0.75, 1}))
        << "the suffix is optional";

    // Cancelled: nothing is written.
    TypedName cancelled(nullptr);
    savecolors(x);
    // "untitled" is the name the dialog suggests. A cancel mistaken for accepting the suggestion
    // would leave this file behind.
    EXPECT_FALSE(fs::exists(save_folder() / "untitled.ruvcolors"));
}

// The save folder can be removed while the program runs: the next save makes it again.
TEST(ColorEditor, ASaveAfterItsFolderWasRemovedMakesTheFolderAgain)
{
    object *x = editor();
    // The first turn ends by removing the folder, so the second save starts without it and has to
    // make it before it can write.
    for (const char *name : {"first", "second"}) {
        {
            TypedName typed(name);
            savecolors(x);
        }
        // Asked for after the save, so that this lookup cannot be what prepared the folder for it.
        const fs::path folder = save_folder();
        EXPECT_TRUE(fs::exists(folder / (std::string(name) + ".ruvcolors"))) << name;
        std::error_code ec;
        // Takes the colour files of earlier tests along too, so no test may count on finding them.
        // With the error code passed, a failed removal does not throw.
        fs::remove_all(folder, ec);
    }
}

TEST(ColorEditor, NamesThatLeaveTheColourFoldersAreRefused)
{
    object *x = editor();
    const fs::path outside = save_folder().parent_path() / "escaped.ruvcolors";
    // A real, valid file one level above the folder. If "../escaped" were followed, the colour
    // would turn yellow, so a refusal cannot be confused with a file that is merely absent.
    ruvtest::write_file(outside, "{\"cetest_single\": [1.0, 1.0, 0.0, 1.0]}");
    set(x, "cetest_single", {0, 0, 0, 1});
    for (const char *name : {"../escaped", "sub/escaped", "..", ""}) {
        ConsoleCapture cap;
        loadcolorfile(x, name);
        // One row for the refused load. The same capture goes on through the save, which adds its
        // own row and makes two.
        EXPECT_EQ(cap.texts(1).size(), 1u) << name;
        EXPECT_EQ(record("cetest_single"), (std::vector<double>{0, 0, 0, 1})) << name;
        TypedName typed(name);
        savecolors(x);
        EXPECT_EQ(cap.texts(1).size(), 2u) << name << ": the typed name is refused too";
    }
    EXPECT_FALSE(fs::exists(save_folder().parent_path() / "escaped.ruvcolors.ruvcolors"));
    // The file lies outside the folder that the tests empty, so it is removed by name.
    fs::remove(outside);
}

TEST(ColorEditor, BadFilesChangeNothingAndUnknownEntriesAreIgnored)
{
    object *x = editor();
    set(x, "cetest_single", {0, 0, 0, 1});
    struct Case {
        const char *file, *text;
        // The number of console rows the load must give; after is the colour expected once it is
        // done.
        size_t errors;
        std::vector<double> after;
    };
    // The colour is not reset between the rows. The first two must leave it black; the third turns
    // it green although the entry before it names a colour that does not exist. The "broken" text
    // stops in the middle of the colour's values, so nothing of a half-read file may be applied.
    const Case cases[] = {
        {"list", "[1, 2, 3]", 1, {0, 0, 0, 1}},
        {"broken", "{\"cetest_single\": [1.0, ", 1, {0, 0, 0, 1}},
        {"older",
         "{\"gone_colour\": [1.0, 0.0, 0.0, 1.0], \"cetest_single\": [0.0, 1.0, 0.0, 1.0]}",
         0,
         {0, 1, 0, 1}},
    };
    for (const Case &c : cases) {
        ruvtest::write_file(save_folder() / (std::string(c.file) + ".ruvcolors"), c.text);
        ConsoleCapture cap;
        loadcolorfile(x, c.file);
        EXPECT_EQ(cap.texts(1).size(), c.errors) << c.file;
        EXPECT_EQ(record("cetest_single"), c.after) << c.file;
    }
    ConsoleCapture cap;
    loadcolorfile(x, "nowhere");
    // The message names the file with the suffix added, although the name was given without it.
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"can't find colour file nowhere.ruvcolors"});
}
