// Every box class saved from a window under the private X server: documents holding
// boxes at their starting values and boxes that give every saved attribute a value of
// their own are opened in a window and saved, and every box keeps exactly its keys
// and values (keys of a later version too); the same documents opened with no window
// and saved give the same bytes, also when their boxes hold texts longer than a
// symbol, which come back whole; text boxes take their texts' heights either way, and
// the first example keeps its boxes' rectangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// One document per box class (a placeholder stands for a class that is not there).
const char *const kDocuments[] = {"newobj",   "comment",       "panel",      "closebutton", "clickscreen",
                                  "svgcolor", "uiplaceholder", "textbutton", "umenu",       "tab",
                                  "fpic",     "attrui",        "markup"};

// A box's entries, each value as text with numbers compared as numbers (the writer
// keeps 20 and 20.0 apart, a reader does not).
using Entries = std::map<std::string, std::string>;

std::string value_text(dictionary *d, symbol *key)
{
    if (dictionary_entryisdictionary(d, key)) {
        object *sub = nullptr;
        dictionary_getdictionary(d, key, &sub);
        return ruvtest::json_text(reinterpret_cast<dictionary *>(sub));
    }
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != 0) return "(unreadable)";
    std::string text;
    for (long i = 0; i < ac; ++i) {
        char piece[64];
        if (atom_gettype(av + i) == atomtype_long || atom_gettype(av + i) == atomtype_float)
            std::snprintf(piece, sizeof piece, "%.17g", atom_getfloat(av + i));
        else if (atom_gettype(av + i) == atomtype_sym)
            std::snprintf(piece, sizeof piece, "'%s'", atom_getsym(av + i)->name);
        else
            std::snprintf(piece, sizeof piece, "(type %ld)", static_cast<long>(atom_gettype(av + i)));
        text += (i ? " " : "") + std::string(piece);
    }
    return text;
}

// The boxes of a document by id, each with its entries.
std::map<std::string, Entries> boxes_of(const std::string &json)
{
    std::map<std::string, Entries> boxes;
    dictionary *doc = ruvtest::dictionary_from_json(json.c_str());
    if (!doc) return boxes;
    object *patcher = nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getdictionary(doc, S("patcher"), &patcher) == 0 &&
        dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), S("boxes"), &ac, &av) == 0) {
        for (long i = 0; i < ac; ++i) {
            object *wrapper = nullptr, *box = nullptr;
            wrapper = static_cast<object *>(atom_getobj(av + i));
            if (!wrapper ||
                dictionary_getdictionary(reinterpret_cast<dictionary *>(wrapper), S("box"), &box) != 0)
                continue;
            auto *d = reinterpret_cast<dictionary *>(box);
            Entries entries;
            long n = 0;
            symbol **keys = nullptr;
            dictionary_getkeys(d, &n, &keys);
            for (long k = 0; k < n; ++k) entries[keys[k]->name] = value_text(d, keys[k]);
            dictionary_freekeys(d, n, keys);
            boxes[entries["id"]] = entries;
        }
    }
    object_free(doc);
    return boxes;
}

class GuiBoxAttributesSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        interface_init();
        jpatcher_api_init();
        jmenu_startup();
        editorboxes_initclass();
        internals_initclass();
    }

    // The document of the table to work on next.
    void take(const char *document)
    {
        file_ = std::string(document) + ".ruvpat";
        original_ = ruvtest::read_file(fs::path(RUV_FIXTURES_DIR) / "box_attributes" / file_);
    }

    const std::string &file() const { return file_; }

    // The document copied into its own folder and opened, with a window or without.
    object *open(const char *folder, bool window)
    {
        const fs::path copy = fs::path(std::getenv("HOME")) / folder / file();
        ruvtest::write_file(copy, original_);
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(copy.c_str(), &path, name) != 0) return nullptr;
        return static_cast<object *>(lowload_type(name, path, RUV_FOURCC('J', 'S', 'O', 'N'), 0, nullptr,
                                                  window ? 0 : LOWLOAD_INVISIBLE));
    }

    void save_in_window();
    // The document saved from a window, checked to be what it saves without one.
    std::string saved_with_and_without_a_window();
    void check_saves();
    std::string saved(const char *folder)
    {
        return ruvtest::read_file(fs::path(std::getenv("HOME")) / folder / file());
    }

    std::string file_, original_;
};

TEST_F(GuiBoxAttributesSave, EveryBoxKeepsItsKeysAndValuesAndNoWindowSavesTheSameBytes)
{
    for (const char *document : kDocuments) {
        SCOPED_TRACE(document);
        take(document);
        ASSERT_FALSE(original_.empty());
        check_saves();
    }
}

// The same documents as written by a later version, with keys this one does not know
// in the patcher and in every box: each comes back whole from a window and without one.
TEST_F(GuiBoxAttributesSave, KeysThisVersionDoesNotReadComeBackFromAWindow)
{
    auto replace_all = [](std::string text, const std::string &from, const std::string &to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    for (const char *document : kDocuments) {
        SCOPED_TRACE(document);
        take(document);
        ASSERT_FALSE(original_.empty());
        original_ =
            replace_all(original_, "{\"box\": {", "{\"box\": {\"later_note\": [1, \"two\", {\"deep\": 3}], ");
        original_ = replace_all(original_, "{\"patcher\": {", "{\"patcher\": {\"later_layout\": \"wide\", ");
        check_saves();
        const std::string fromwindow = saved("window");
        EXPECT_NE(fromwindow.find("\"later_layout\" : \"wide\""), std::string::npos) << fromwindow;
    }
}

// Each class whose text lives in a text field, and the text button's label, with a text
// too long for a symbol.
TEST_F(GuiBoxAttributesSave, TextsLongerThanASymbolComeBackWholeFromAWindow)
{
    const char *const classes[] = {"message", "comment", "newobj", "textbutton"};
    auto long_text = [](const std::string &ruvclass) {
        std::string text = ruvclass == "newobj" ? "print long" : ruvclass;
        while (text.size() < 50000) text += " w" + std::to_string(text.size());
        return text;
    };
    file_ = "long_texts.ruvpat";
    original_ = "{\"patcher\": {\"fileversion\": 1, \"rect\": [100, 100, 640, 480], \"boxes\": [";
    for (const char *c : classes)
        original_ += std::string(c == classes[0] ? "" : ", ") + "{\"box\": {\"id\": \"" + c +
                     "\", \"ruvclass\": \"" + c + "\", \"text\": \"" + long_text(c) +
                     "\", \"patching_rect\": [20, 20, 200, 22]}}";
    original_ += "], \"lines\": []}}";
    // Only the texts are compared: a box in a window takes the height its text wraps to.
    save_in_window();
    dictionary *doc = ruvtest::dictionary_from_json(saved("window").c_str());
    ASSERT_NE(doc, nullptr);
    object *patcher = nullptr;
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, S("patcher"), &patcher), 0);
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), S("boxes"), &ac, &av), 0);
    ASSERT_EQ(ac, static_cast<long>(std::size(classes)));
    for (long i = 0; i < ac; ++i) {
        object *box = nullptr;
        dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(av + i)), S("box"), &box);
        ASSERT_NE(box, nullptr);
        const char *id = "", *text = "";
        dictionary_getstring(reinterpret_cast<dictionary *>(box), S("id"), &id);
        dictionary_getstring(reinterpret_cast<dictionary *>(box), S("text"), &text);
        // Sizes first: a failure shows how much was lost, not two copies of the text.
        const std::string got = text, want = long_text(id);
        EXPECT_EQ(got.size(), want.size()) << id;
        EXPECT_TRUE(got == want) << id << ": the text differs";
    }
    object_free(doc);
}

// Boxes whose saved heights are not those of their texts: from a window and without
// one they take the same heights, their texts' heights, and save the same bytes.
TEST_F(GuiBoxAttributesSave, TextBoxesTakeTheHeightsOfTheirTextsWithOrWithoutAWindow)
{
    struct Box {
        const char *ruvclass, *text;
        double width, height, expected;
    };
    const Box boxes[] = {
        {"newobj", "print hello", 75, 22, 22}, {"newobj", "print hello", 75, 100, 22},
        {"newobj", "print hello", 75, 4, 22},  {"newobj", "loadbang", 60, 22, 22},
        {"newobj", "pack 3 4 5", 50, 22, 35},  {"message", "hello", 50, 22, 22},
        {"message", "hello", 50, 60, 22},      {"comment", "a note", 100, 20, 20},
        {"comment", "a note", 100, 3, 10},     {"comment", "a note on two lines", 80, 50, 50},
    };
    file_ = "text_heights.ruvpat";
    original_ = "{\"patcher\": {\"fileversion\": 1, \"rect\": [100, 100, 640, 480], \"boxes\": [";
    for (size_t i = 0; i < std::size(boxes); ++i) {
        const Box &b = boxes[i];
        original_ += std::string(i ? ", " : "") + "{\"box\": {\"id\": \"obj-" + std::to_string(i + 1) +
                     "\", \"ruvclass\": \"" + b.ruvclass + "\", \"text\": \"" + b.text +
                     "\", \"patching_rect\": [20, " + std::to_string(20 + 40 * i) + ", " +
                     std::to_string(b.width) + ", " + std::to_string(b.height) + "]}}";
    }
    original_ += "], \"lines\": []}}";
    const std::string fromwindow = saved_with_and_without_a_window();
    const auto after = boxes_of(fromwindow);
    for (size_t i = 0; i < std::size(boxes); ++i) {
        const Box &b = boxes[i];
        const std::string id = "obj-" + std::to_string(i + 1);
        char rect[128];
        std::snprintf(rect, sizeof rect, "20 %.17g %.17g %.17g", 20.0 + 40 * i, b.width, b.expected);
        const auto found = after.find("'" + id + "'");
        ASSERT_NE(found, after.end()) << id;
        EXPECT_EQ(found->second.at("patching_rect"), rect) << b.ruvclass << " \"" << b.text << "\"";
    }
}

// The first example saves the same from a window as without one, every box at the
// rectangle it was given.
TEST_F(GuiBoxAttributesSave, TheFirstExampleKeepsItsRectanglesWithOrWithoutAWindow)
{
    file_ = "hello.ruvpat";
    original_ = ruvtest::read_file(fs::path(RUV_SOURCE_DIR) / "examples" / file_);
    ASSERT_FALSE(original_.empty());
    const std::string fromwindow = saved_with_and_without_a_window();
    const auto before = boxes_of(original_), after = boxes_of(fromwindow);
    ASSERT_EQ(after.size(), before.size());
    for (const auto &[id, entries] : before) {
        const auto found = after.find(id);
        ASSERT_NE(found, after.end()) << id;
        EXPECT_EQ(found->second.at("patching_rect"), entries.at("patching_rect")) << id;
    }
}

void GuiBoxAttributesSave::save_in_window()
{
    object *shown = open("window", true);
    ASSERT_NE(shown, nullptr);
    object *view = jpatcher_get_firstview(shown);
    ASSERT_NE(view, nullptr) << "the document opened in a window";
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    ASSERT_NE(wind, nullptr);
    ruvtest::run_loop(200);
    EXPECT_EQ((long)(intptr_t)object_method(wind, S("save")), 0);
    object_free(shown);
}

std::string GuiBoxAttributesSave::saved_with_and_without_a_window()
{
    save_in_window();
    object *hidden = open("headless", false);
    EXPECT_NE(hidden, nullptr);
    if (!hidden) return {};
    EXPECT_EQ(jpatcher_get_firstview(hidden), nullptr);
    object_method(hidden, S("write"));
    object_free(hidden);
    const std::string fromwindow = saved("window");
    EXPECT_EQ(saved("headless"), fromwindow) << "saved with no window";
    return fromwindow;
}

void GuiBoxAttributesSave::check_saves()
{
    const std::string fromwindow = saved_with_and_without_a_window();
    const auto before = boxes_of(original_), after = boxes_of(fromwindow);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size()) << fromwindow;
    for (const auto &[id, entries] : before) {
        const auto found = after.find(id);
        ASSERT_NE(found, after.end()) << id;
        for (const auto &[key, value] : entries) {
            const auto kept = found->second.find(key);
            if (kept == found->second.end())
                ADD_FAILURE() << id << " lost \"" << key << "\"";
            else
                EXPECT_EQ(kept->second, value) << id << " \"" << key << "\"";
        }
        for (const auto &[key, value] : found->second)
            if (!entries.count(key)) ADD_FAILURE() << id << " gained \"" << key << "\": " << value;
    }
}

}  // namespace
