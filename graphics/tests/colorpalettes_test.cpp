// The colour popup's palettes: the list built from the simple preferences, palette
// folders and the built-in palettes; palettes read from patcher documents and palette
// files; cells stored; the palette menu; export and import through the file dialogs.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/colour/colorpopup_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/colorpopup.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"

namespace {

namespace fs = std::filesystem;

// Symbols are unique for each name, so code below can compare them by pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

// The list of names is allocated by the call and freed here; the names are copied into strings
// first.
std::vector<std::string> names()
{
    std::vector<std::string> out;
    long count = 0;
    symbol **list = nullptr;
    colorpopup_getpalettenames(&count, &list);
    for (long i = 0; i < count; ++i) out.push_back(list[i]->name);
    if (list) sysmem_freeptr(list);
    return out;
}

// Returns an empty list both for a null dictionary and for an absent key. The atoms are read where
// they lie in the dictionary and are not freed.
std::vector<double> numbers(dictionary *d, const char *key)
{
    std::vector<double> out;
    long ac = 0;
    atom *av = nullptr;
    if (d && dictionary_getatoms(d, S(key), &ac, &av) == RUV_ERR_NONE)
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    return out;
}

// An absent entry reads as -1, which differs from every count and flag expected in these tests.
long number(dictionary *d, const char *key)
{
    atom_long v = -1;
    if (d) dictionary_getlong(d, S(key), &v);
    return static_cast<long>(v);
}

// The colour information of a cell of a user palette: empty for an empty cell.
std::vector<double> cell_colour(dictionary *palette, long index)
{
    // The colour sits in atoms 4 to 7 of the cell's information. A shorter list is treated as an
    // empty cell, so the loop does not read past its end.
    dictionary *cell = colorpopup_usercell(palette, index);
    long ac = 0;
    atom *av = nullptr;
    if (!cell || dictionary_getatoms(cell, S("colorinfo"), &ac, &av) != RUV_ERR_NONE || ac < 8) return {};
    std::vector<double> out;
    for (long i = 4; i < 8; ++i) out.push_back(atom_getfloat(av + i));
    return out;
}

// A folder of the private HOME with its path id.
struct Folder {
    explicit Folder(const char *name)
    {
        path = fs::path(getenv("HOME")) / name;
        // Removes what an interrupted earlier run may have left, because some tests check exactly
        // which files the folder holds.
        fs::remove_all(path);
        fs::create_directories(path);
        id = ruvtest::folder_id(path);
    }
    // The path id is of no use once the folder is gone, so a Folder has to outlive every call that
    // is given its id.
    ~Folder() { fs::remove_all(path); }
    fs::path path;
    short id = 0;
};

// The items of a popup menu: id, text, ticked, enabled; separators as id 0 "-".
struct Item {
    long id;
    std::string text;
    bool ticked, enabled;
    // Comparison and the output operator below let the test library compare whole menus and print
    // the items that differ.
    bool operator==(const Item &o) const
    {
        return id == o.id && text == o.text && ticked == o.ticked && enabled == o.enabled;
    }
};

std::ostream &operator<<(std::ostream &os, const Item &i)
{
    return os << "{" << i.id << " \"" << i.text << "\" " << i.ticked << " " << i.enabled << "}";
}

std::vector<Item> items(t_jpopupmenu *menu)
{
    std::vector<Item> out;
    // Walks the top level of the menu. The iterator starts before the first item, so next() must
    // succeed before getItem() is called.
    juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(menu));
    while (it.next()) {
        const juce::PopupMenu::Item &i = it.getItem();
        if (i.isSeparator)
            out.push_back({0, "-", false, true});
        else
            out.push_back({i.itemID, i.text.toStdString(), i.isTicked, i.isEnabled});
    }
    return out;
}

class ColourPalettes : public testing::Test {
protected:
    // Gives each test the same starting list. The saved palettes must be deleted from the
    // preferences before the list is built, because the list is read from them.
    void SetUp() override
    {
        jpatcher_api_init();
        dictionary_deleteentry(simpleprefs_dictionary(), S("userpalettes"));
        colorpopup_initpalettes();
        colorpopup_setcurrentpaletteindex(0);
        owner_ = dictionary_new();
        // The popup takes three arguments: its owner object and two numbers, both 0 here.
        atom a[3];
        atom_setobj(a, owner_);
        atom_setlong(a + 1, 0);
        atom_setlong(a + 2, 0);
        popup_ = static_cast<object *>(object_new_typed(S("nobox"), S("colorpopup"), 3, a));
        ASSERT_NE(popup_, nullptr);
    }
    void TearDown() override
    {
        // The tests install providers that are local variables, so the pointer must be dropped
        // when a test is over.
        dialog_setprovider(nullptr);
        // The popup goes before the owner that was passed to it. The preferences and the list are
        // then reset, so nothing a test saved reaches the next one.
        if (popup_) object_free(popup_);
        object_free(owner_);
        dictionary_deleteentry(simpleprefs_dictionary(), S("userpalettes"));
        colorpopup_initpalettes();
        colorpopup_setcurrentpaletteindex(0);
    }
    // Builds a fresh menu for each call. The items are copied out before the menu is destroyed, so
    // the result can be kept.
    std::vector<Item> palette_menu()
    {
        t_jpopupmenu *menu = jpopupmenu_create();
        EXPECT_TRUE(colorpopup_buildmenu(popup_, ColorPopupMenu::Palette, menu));
        std::vector<Item> out = items(menu);
        jpopupmenu_destroy(menu);
        return out;
    }

    dictionary *owner_ = nullptr;
    object *popup_ = nullptr;
};

TEST_F(ColourPalettes, WithoutSavedPalettesTheListHoldsThreeUserPalettesAndTheBuiltInOnes)
{
    EXPECT_EQ(names(), (std::vector<std::string>{"user palette 1", "user palette 2", "user palette 3",
                                                 "Vell Colors 1", "Vell Colors 2", "Style Colors"}));
    struct Case {
        long index;
        long readonly;
        long count;  // colours of a colour palette, -1 for a grid of cells
        long first;  // its first colour in the host palette
    };
    const long host = vell_default_color_count();
    ASSERT_EQ(host, 42);
    // Index 0 is a user palette, 3 and 4 share out the 42 host colours as 30 + 12, and 5 is the
    // style palette, a grid that is nevertheless read-only.
    for (const Case &c : {Case{0, 0, -1, 0}, Case{3, 1, 30, 0}, Case{4, 1, 12, 30}, Case{5, 1, -1, 0}}) {
        SCOPED_TRACE(c.index);
        dictionary *d = colorpopup_getpalette(c.index);
        ASSERT_NE(d, nullptr);
        colorpopup_setcurrentpaletteindex(c.index);
        EXPECT_EQ(colorpopup_currentpaletteisreadonly(), c.readonly);
        if (c.count < 0) {
            // A palette holds either "colors" or "usercolors"; the absence of the first marks it
            // as a grid of 30 cells.
            EXPECT_FALSE(dictionary_hasentry(d, S("colors")));
            long ac = 0;
            atom *av = nullptr;
            ASSERT_EQ(dictionary_getatoms(d, S("usercolors"), &ac, &av), RUV_ERR_NONE);
            EXPECT_EQ(ac, 30);
            continue;
        }
        EXPECT_EQ(number(d, "count"), c.count);
        const std::vector<double> colours = numbers(d, "colors");
        // Four numbers for each colour, so colour i starts at 4 * i, with red there and blue two
        // further on.
        ASSERT_EQ(colours.size(), static_cast<size_t>(4 * c.count));
        for (long i = 0; i < c.count; ++i) {
            jrgba want{};
            // The second built-in palette starts at host colour 30, where the first one ends.
            vell_default_color_rgba(&want, c.first + i);
            EXPECT_DOUBLE_EQ(colours[4 * i], want.red) << i;
            EXPECT_DOUBLE_EQ(colours[4 * i + 2], want.blue) << i;
        }
    }
    // The global style's colours (twelve at most) fill the first cells, "color" and "bgcolor"
    // among them.
    dictionary *style = colorpopup_getpalette(5);
    std::vector<std::vector<double>> cells;
    for (long i = 0; i < 30; ++i)
        if (!cell_colour(style, i).empty()) cells.push_back(cell_colour(style, i));
    EXPECT_LE(cells.size(), 12u) << "one cell for each of its colours that has a value";
    // Cells count from 0, so with twelve colours at most the thirteenth cell must be empty.
    EXPECT_TRUE(cell_colour(style, 12).empty());
    for (const char *name : {"color", "bgcolor"}) {
        jrgba c{};
        // Checks against the live global style and not against fixed numbers, so the test still
        // holds when the default colours change.
        ASSERT_EQ(object_attr_getjrgba(reinterpret_cast<object *>(style_getglobal()), S(name), &c),
                  RUV_ERR_NONE);
        const std::vector<double> want{c.red, c.green, c.blue, c.alpha};
        EXPECT_NE(std::find(cells.begin(), cells.end(), want), cells.end()) << name;
    }
}

TEST_F(ColourPalettes, SavedUserPalettesComeFirstAndEntriesOfTheWrongKindAreSkipped)
{
    // Two of the four entries must be skipped: the number 7 is no dictionary, and "no cells" has
    // no "usercolors". An empty list of cells, as in "theirs", is enough to be accepted.
    dictionary *saved = ruvtest::dictionary_from_json(R"({"palettes": [
        {"label": "mine", "usercolors": [{"colorinfo": [1, 0, 0, 1, 1, 0, 0, 1, "mix with black", 0, 0.0]}, {}]},
        7,
        {"label": "no cells"},
        {"label": "theirs", "usercolors": [], "readonly": 1}]})");
    ASSERT_NE(saved, nullptr);
    // The dictionary is handed to the preferences and is not freed here; the fixture removes it
    // with the entry.
    dictionary_appenddictionary(simpleprefs_dictionary(), S("userpalettes"),
                                reinterpret_cast<object *>(saved));
    colorpopup_initpalettes();
    EXPECT_EQ(names(),
              (std::vector<std::string>{"mine", "theirs", "Vell Colors 1", "Vell Colors 2", "Style Colors"}));
    EXPECT_EQ(cell_colour(colorpopup_getpalette(0), 0), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_NE(colorpopup_getpalette(0), nullptr);
    object *kept = nullptr;
    dictionary_getdictionary(simpleprefs_dictionary(), S("userpalettes"), &kept);
    // The same pointer as before: building the list must neither take the saved dictionary out of
    // the preferences nor replace it.
    EXPECT_EQ(kept, reinterpret_cast<object *>(saved)) << "the preferences keep their own copy";
}

TEST_F(ColourPalettes, StoringACellAndSavingTheStoreIntoThePreferences)
{
    dictionary *user = colorpopup_getpalette(1);
    const jrgba red{1, 0, 0, 0.5};
    // The alpha of 0.5 makes sure that all four channels are stored, not just an opaque colour.
    colorpopup_store(user, 2, &red);
    colorpopup_store(user, 30, &red);                     // past the grid: nothing
    colorpopup_store(colorpopup_getpalette(3), 0, &red);  // no cells: nothing
    EXPECT_EQ(cell_colour(user, 2), (std::vector<double>{1, 0, 0, 0.5}));
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(colorpopup_usercell(user, 2), S("colorinfo"), &ac, &av), RUV_ERR_NONE);
    // A stored cell has eleven atoms, the same layout as the saved cell in the test above, with
    // the text at index 8.
    ASSERT_EQ(ac, 11);
    EXPECT_EQ(atom_getsym(av + 8), S("mix with black"));
    // A refused store must not add a grid to a colour palette, which would then hold both kinds of
    // entry.
    EXPECT_FALSE(dictionary_hasentry(colorpopup_getpalette(3), S("usercolors")));

    colorpopup_saveuserpalettes();
    object *saved = nullptr;
    ASSERT_EQ(dictionary_getdictionary(simpleprefs_dictionary(), S("userpalettes"), &saved), RUV_ERR_NONE);
    // If the preferences held the store itself, later edits of cells would change the saved
    // palettes without a save.
    EXPECT_NE(saved, reinterpret_cast<object *>(colorpopup_userpalettes())) << "a copy, not the store itself";
    colorpopup_initpalettes();
    EXPECT_EQ(cell_colour(colorpopup_getpalette(1), 2), (std::vector<double>{1, 0, 0, 0.5}))
        << "the list built anew reads the saved store";
}

TEST_F(ColourPalettes, PatcherDocumentsAndPaletteFilesInAPalettesFolder)
{
    Folder folder("palettes-read");
    // Three panels give three colours, while the comment box named "label" gives the palette its
    // name. The third panel's colour starts with a word where a number belongs.
    ruvtest::write_file(folder.path / "sea.ruvpat", R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "panel", "bgcolor": [0.0, 0.2, 0.4, 1.0]}},
        {"box": {"ruvclass": "comment", "varname": "label", "text": "Sea"}},
        {"box": {"ruvclass": "panel", "bgcolor": ["blue", 1, 1, 1]}},
        {"box": {"ruvclass": "panel", "bgcolor": [0.5, 0.5, 0.5, 0.5]}}]}})");
    ruvtest::write_file(folder.path / "bare.ruvpat", R"({"title": "no patcher"})");
    ruvtest::write_file(folder.path / "broken.ruvpat", R"({"patcher": )");
    ruvtest::write_file(folder.path / "grid.ruvpalette", R"({"label": "grid", "usercolors": [{}, {}]})");
    ruvtest::write_file(folder.path / "flat.ruvpalette", R"({"label": "flat", "colors": [1, 0, 0, 1]})");
    ruvtest::write_file(folder.path / "notes.txt", "not a palette");

    const long before = colorpopup_palettecount();
    struct Case {
        const char *file;
        bool document;
        long answer;
    };
    for (const Case &c : {Case{"sea.ruvpat", true, 0}, Case{"bare.ruvpat", true, 0},
                          Case{"broken.ruvpat", true, -1}, Case{"missing.ruvpat", true, -1},
                          Case{"grid.ruvpalette", false, 0}, Case{"flat.ruvpalette", false, -1}}) {
        SCOPED_TRACE(c.file);
        // Documents and palette files go through different readers, and both answer 0 when a
        // palette was added and -1 when not.
        const long answer = c.document ? colorpopup_readpalette(c.file, folder.id)
                                       : colorpopup_readuserpalette(c.file, folder.id);
        // A document without a patcher is accepted, but one that does not parse is refused. A
        // palette file needs "usercolors", so the one with flat "colors" is refused too.
        EXPECT_EQ(answer, c.answer);
    }
    // Three of the six calls succeed, and a failed one must not leave a half-made palette in the
    // list. New palettes go to the end, which is why they are found from index before onwards.
    ASSERT_EQ(colorpopup_palettecount(), before + 3);
    dictionary *sea = colorpopup_getpalette(before);
    EXPECT_EQ(std::string(colorpopup_palettename(before)->name), "Sea");
    EXPECT_EQ(number(sea, "count"), 3);
    EXPECT_EQ(numbers(sea, "colors"), (std::vector<double>{0, 0.2, 0.4, 1, 1, 1, 1, 1, 0.5, 0.5, 0.5, 0.5}))
        << "in box order, a colour that cannot be read as opaque white";
    EXPECT_EQ(number(sea, "readonly"), 1);
    EXPECT_EQ(std::string(colorpopup_palettename(before + 1)->name), "bare.ruvpat")
        << "a document without boxes gives an empty palette named by its file";
    EXPECT_EQ(number(colorpopup_getpalette(before + 1), "count"), 0);
    EXPECT_EQ(std::string(colorpopup_palettename(before + 2)->name), "grid");

    // A folder is read by the file names it holds.
    colorpopup_initpalettes();
    // Counted after the list is rebuilt, so the palettes added one by one above are gone and the
    // folder starts from the same base.
    const long fresh = colorpopup_palettecount();
    colorpopup_readpalettesfromfolder(folder.id);
    std::vector<std::string> added = names();
    // Drops the names that were there already, leaving those the folder added.
    added.erase(added.begin(), added.begin() + fresh);
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // they are compared.
    std::sort(added.begin(), added.end());
    // The text file, the broken document and the flat palette are passed over without stopping the
    // others.
    EXPECT_EQ(added, (std::vector<std::string>{"Sea", "bare.ruvpat", "grid"}));
}

TEST_F(ColourPalettes, ThePaletteMenuOffersExportOnlyForAPaletteThatCanChange)
{
    const long n = colorpopup_palettecount();
    std::vector<Item> want;
    const std::vector<std::string> all = names();
    // Item ids are the palette index plus one, because 0 is what a separator reports. With six
    // palettes they run from 1 to 6, Import is 7 and Export is 8.
    for (long i = 0; i < n; ++i) want.push_back({i + 1, all[static_cast<size_t>(i)], i == 1, true});
    want.push_back({0, "-", false, true});
    want.push_back({n + 1, "Import...", false, true});
    std::vector<Item> user = want;
    user.push_back({n + 2, "Export user palette 2...", false, true});
    colorpopup_setcurrentpaletteindex(1);
    EXPECT_EQ(palette_menu(), user);
    colorpopup_setcurrentpaletteindex(3);
    // Moves the tick to the current palette. This list has no Export item, so the comparison also
    // shows that the item is left out and not just disabled.
    for (long i = 0; i < n; ++i) want[static_cast<size_t>(i)].ticked = i == 3;
    EXPECT_EQ(palette_menu(), want) << "a built-in palette cannot be exported";

    // Id 2 selects index 1.
    colorpopup_choose(popup_, ColorPopupMenu::Palette, 2);
    EXPECT_EQ(colorpopup_currentpaletteindex(), 1);
    // Ids n + 1 and n + 2 belong to Import and Export, so this one lies past every item.
    colorpopup_choose(popup_, ColorPopupMenu::Palette, n + 5);
    EXPECT_EQ(colorpopup_currentpaletteindex(), 1) << "an item past the list changes nothing";
}

// The dialog callbacks are plain functions without a context argument, so a test passes them the
// folder and the answer, and reads back what they were asked, through these variables.
Folder *g_folder = nullptr;
std::string g_proposed;
const char *g_answer = nullptr;
std::vector<long> g_types;

// Stands in for the save dialog. The name buffer holds the proposed name on entry and the chosen
// name on return, so the proposal has to be copied before it is overwritten.
short answer_save(const dialog_request *r, char *name, short *path, long *type)
{
    g_proposed = name;
    g_types.assign(r->types, r->types + r->count);
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", g_answer);
    *path = g_folder->id;
    *type = RUV_FOURCC('r', 'v', 'P', 'L');
    return 0;
}

// Stands in for the open dialog; it records the file types but not a proposed name.
short answer_open(const dialog_request *r, char *name, short *path, long *type)
{
    g_types.assign(r->types, r->types + r->count);
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", g_answer);
    *path = g_folder->id;
    *type = RUV_FOURCC('r', 'v', 'P', 'L');
    return 0;
}

// Any answer other than 0 means that the user gave up, and the output arguments are left
// unwritten.
short cancel(const dialog_request *, char *, short *, long *)
{
    return 1;
}

TEST_F(ColourPalettes, AnExportedPaletteComesBackAtTheEndOfTheListUnderTheFilesName)
{
    Folder folder("palettes-export");
    g_folder = &folder;
    const jrgba teal{0, 0.5, 0.5, 1};
    // A cell with a known colour, so that the palette read back can be told from an empty one.
    colorpopup_store(colorpopup_getpalette(0), 4, &teal);
    // Exporting acts on the current palette, so the one just changed has to be selected first.
    colorpopup_setcurrentpaletteindex(0);

    dialog_provider cancelling{cancel, cancel, nullptr};
    dialog_setprovider(&cancelling);
    const long before = colorpopup_palettecount();
    colorpopup_exportpalette();
    colorpopup_importpalette();
    EXPECT_EQ(colorpopup_palettecount(), before) << "a cancelled dialog does nothing";
    // A cancelled export must not create a file, not even an empty one.
    EXPECT_TRUE(fs::is_empty(folder.path));

    // Both callbacks give this name, so the import below reads the very file that the export
    // wrote.
    g_answer = "reef.ruvpalette";
    dialog_provider answering{answer_open, answer_save, nullptr};
    dialog_setprovider(&answering);
    // With before palettes in the list, before + 2 is the Export item and before + 1 the Import
    // item.
    colorpopup_choose(popup_, ColorPopupMenu::Palette, before + 2);
    EXPECT_EQ(g_proposed, "untitled");
    EXPECT_EQ(g_types, (std::vector<long>{RUV_FOURCC('r', 'v', 'P', 'L')}));
    ASSERT_TRUE(fs::exists(folder.path / "reef.ruvpalette"));
    // Checks the first entry of the folder, where a temporary file left by the writing could show
    // up.
    EXPECT_EQ(fs::directory_iterator(folder.path)->path().filename(), "reef.ruvpalette")
        << "nothing left beside it";
    EXPECT_EQ(std::string(colorpopup_palettename(0)->name), "user palette 1") << "the palette keeps its name";

    colorpopup_choose(popup_, ColorPopupMenu::Palette, before + 1);
    ASSERT_EQ(colorpopup_palettecount(), before + 1);
    // The file holds a palette that was called "user palette 1"; on import the name comes from the
    // file, without its extension.
    EXPECT_EQ(std::string(colorpopup_palettename(before)->name), "reef");
    EXPECT_EQ(cell_colour(colorpopup_getpalette(before), 4), (std::vector<double>{0, 0.5, 0.5, 1}));
    EXPECT_EQ(colorpopup_currentpaletteindex(), 0) << "importing keeps the current palette";
    // The folder is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    g_folder = nullptr;
}

// A style of 40 attributes, 35 of them colours of the style, and a palette of 30 cells.
struct ManyColours {
    object ob;
    // One colour for each attribute; attribute i is placed at i * sizeof(jrgba) from the start of
    // this array.
    jrgba colours[40];
};

TEST_F(ColourPalettes, AStyleWithMoreColoursThanCellsFillsEveryCellOnce)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("palettetest_manycolours",
                                reinterpret_cast<method>(+[]() -> void * { return nullptr; }), nullptr,
                                sizeof(ManyColours), nullptr, 0);
        // Attributes 3, 11, 19, 27 and 35 get no "style" entry, which leaves 35 colours for 30
        // cells.
        for (int i = 0; i < 40; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "colour%02d", i);
            class_addattr(k, attr_offset_array_new(
                                 name, S("float64"), 4, 0, nullptr, nullptr, 0,
                                 static_cast<long>(offsetof(ManyColours, colours) + i * sizeof(jrgba))));
            // Five are not colours of the style.
            if (i % 8 != 3) class_attr_addattr_parse(k, name, "style", S("symbol"), 0, "rgba");
        }
        class_register(S("nobox"), k);
        return k;
    }();
    // Allocated directly from the class, since its constructor returns null and an ordinary
    // creation would give no object.
    auto *style = static_cast<ManyColours *>(object_alloc(c));
    ASSERT_NE(style, nullptr);
    // The red channel identifies the attribute: 0.07 can come from attribute 7 alone.
    for (int i = 0; i < 40; ++i) style->colours[i] = {i / 100.0, 0, 0, 1};
    // Some attributes have had their own attributes asked for already, the others not:
    // both kinds read alike.
    for (int i = 0; i < 40; i += 3) {
        char name[32];
        std::snprintf(name, sizeof name, "colour%02d", i);
        // Called for its effect on the attribute and not for its answer, which is ignored. It
        // touches every third attribute, among them 3 and 27, which are not colours of the style.
        object_attr_attr_get(&style->ob, S(name), S("style"));
    }
    dictionary *palette = dictionary_new();
    // The cells have to exist before the style's colours can be stored in them.
    colorpopup_initpalette(palette, S("many"));
    colorpopup_setstylecolors(&style->ob, palette);
    std::vector<double> reds;
    for (long i = 0; i < 30; ++i) {
        const std::vector<double> cell = cell_colour(palette, i);
        // An empty cell is recorded as -1, which is not among the colours, so the last check below
        // fails on it.
        reds.push_back(cell.empty() ? -1 : cell[0]);
    }
    // Every cell filled, each with another of the 35 colours of the style.
    std::vector<double> colours;
    // Uses the same division as the colours above, so the doubles are identical and can be
    // searched for without a tolerance.
    for (int i = 0; i < 40; ++i)
        if (i % 8 != 3) colours.push_back(i / 100.0);
    // Equal values become neighbours once sorted, which adjacent_find needs to detect a colour
    // stored twice.
    std::sort(reds.begin(), reds.end());
    EXPECT_EQ(std::adjacent_find(reds.begin(), reds.end()), reds.end()) << "no colour twice";
    for (double r : reds) EXPECT_NE(std::find(colours.begin(), colours.end(), r), colours.end()) << r;
    object_free(palette);
    object_free(style);
}

}  // namespace
