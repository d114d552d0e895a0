// Named interface colours and themes through their C entry points and the
// application object: colour values of entries, changes announced at once to linked
// attributes and themecolor boxes, theme files written and read back, the theme list
// of the shipped and the user's folders, the shipped default theme, and bad files.
#include "ruv/jcolor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "console_capture.h"
#include "message_recorder.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"
#include "window_support.h"

namespace fs = std::filesystem;
using apptest::record_outlet;
using apptest::recorder_lines;

namespace {

// Equal names give the same symbol, so the tests can compare labels, categories and theme names by
// address.
symbol *S(const char *s)
{
    return gensym(s);
}

// Feeds one colour entry to the table and frees the dictionary at once, so the tests also rely on
// the table keeping nothing that points into it. A failed ASSERT here leaves only this helper; the
// calling test goes on.
void define(const char *json)
{
    dictionary *d = ruvtest::dictionary_from_json(json);
    ASSERT_NE(d, nullptr) << json;
    jcolor_fromdictionary(d);
    object_free(d);
}

// An unknown name gives an empty vector, which differs from every colour. The -1 values would show
// up if the call reported success without filling the colour in.
std::vector<double> on_of(const char *name)
{
    jrgba c{-1, -1, -1, -1};
    if (jcolor_getcolor(S(name), &c, nullptr) != 0) return {};
    return {c.red, c.green, c.blue, c.alpha};
}

// The class is set up before each box, so a test does not depend on another one having done it. An
// empty argument list makes a box without a colour name.
object *themecolor(std::vector<atom> args)
{
    themecolor_initclass();
    return static_cast<object *>(object_new_typed(S("box"), S("themecolor"), (long)args.size(), args.data()));
}

atom A(const char *s)
{
    atom a;
    atom_setsym(&a, S(s));
    return a;
}

// Numbers must be written as doubles: A(0) does not compile, because 0 converts equally well to a
// null pointer and to a double.
atom A(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

// Integers are divided by 255 and floats stand as they are, so [255, 128, 0] gives 1, 0.50196, 0.
// An absent alpha is 1, too few numbers give opaque black, and a fifth number is ignored.
TEST(Colors, EntriesGiveValuesByTheColourRule)
{
    struct Case {
        const char *oncolor;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"[255, 128, 0]", {1.0, 128 / 255.0, 0.0, 1.0}},
        {"[1.0, 0.5, 0.0, 0.5]", {1.0, 0.5, 0.0, 0.5}},
        {"[1, 0, 0]", {1 / 255.0, 0, 0, 1}},  // integers count in 255ths
        {"[12]", {0, 0, 0, 1}},
        {"[0.25, 0.5, 0.75, 1.0, 9]", {0.25, 0.5, 0.75, 1.0}},
    };
    for (const Case &c : cases) {
        // The same name is defined again for each case, so a rejected value cannot pass by leaving
        // the old one. Before [12] the red is 1/255, and the expected 0 can only come from the new
        // entry.
        define((std::string(R"({"id": "test_rule", "oncolor": )") + c.oncolor + "}").c_str());
        const std::vector<double> got = on_of("test_rule");
        ASSERT_EQ(got.size(), 4u) << c.oncolor;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[(size_t)i], c.expected[(size_t)i], 1e-12) << c.oncolor;
    }
    define(R"({"id": "test_missing"})");
    EXPECT_EQ(on_of("test_missing"), (std::vector<double>{0, 0, 0, 1}));
    // Entries without a name are skipped.
    long before = 0;
    // The list is fetched only for its count, but it is allocated for the caller both times and
    // has to be freed both times.
    symbol **names = nullptr;
    jcolor_getnames(&before, &names);
    sysmem_freeptr(names);
    define(R"({"oncolor": [1, 1, 1]})");
    long after = 0;
    jcolor_getnames(&after, &names);
    sysmem_freeptr(names);
    EXPECT_EQ(after, before);
    // Both colour pointers may be null, which turns the call into a plain test of whether the name
    // exists.
    EXPECT_EQ(jcolor_getcolor(S("test_never_defined"), nullptr, nullptr), -1);
    EXPECT_EQ(jcolor_lookup(S("test_never_defined")), nullptr);
}

// Before any theme is read, and again after the table is freed, a cold inlet has its
// own colour (the default theme's), not the hot inlet's look that painting falls back
// to without one.
TEST(Colors, TheColdInletHasItsOwnColourWithoutATheme)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after the table was freed" : "before any theme");
        // The 9s are a marker: an off colour that is still 9 after the call was not written,
        // although the call succeeded.
        jrgba cold{0, 0, 0, 0}, off{9, 9, 9, 9};
        ASSERT_EQ(jcolor_getcolor(S("patcher_cool_inlet"), &cold, &off), 0);
        EXPECT_NEAR(cold.red, 0.153, 1e-9);
        EXPECT_NEAR(cold.green, 0.459, 1e-9);
        EXPECT_NEAR(cold.blue, 0.788, 1e-9);
        EXPECT_EQ(cold.alpha, 1.0);
        EXPECT_EQ(off.red, 9.0) << "no off colour";
        const t_jcolor *c = jcolor_lookup(S("patcher_cool_inlet"));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->label, S("Cold Inlet"));
        EXPECT_EQ(c->category, S("Patcher"));
        // Frees the table, so the second round has to find the colour without help from the first.
        // The record in c is gone from here on.
        jcolor_shutdown();
    }
}

TEST(Colors, AColourWithoutAnOffColourNeverReportsOrTakesOne)
{
    define(
        R"({"id": "test_single", "oncolor": [0.1, 0.2, 0.3, 1.0], "label": "Single", "category": "Tests"})");
    define(R"({"id": "test_pair", "oncolor": [0.1, 0.2, 0.3], "offcolor": [0.4, 0.5, 0.6]})");
    t_jcolor *single = jcolor_lookup(S("test_single"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->label, S("Single"));
    EXPECT_EQ(single->category, S("Tests"));
    EXPECT_TRUE(single->flags & JCOLOR_FLAG_NOOFFCOLOR);

    jrgba on{}, off{9, 9, 9, 9};
    ASSERT_EQ(jcolor_getcolor(S("test_single"), &on, &off), 0);
    EXPECT_EQ(off.red, 9) << "left untouched";
    const jrgba newon{0.9, 0.8, 0.7, 1}, newoff{0.3, 0.3, 0.3, 1};
    // The off colour is offered and must be dropped: the on colour changes while the flag stays
    // set.
    jcolor_setcolor(S("test_single"), &newon, &newoff);
    EXPECT_TRUE(single->flags & JCOLOR_FLAG_NOOFFCOLOR);
    EXPECT_EQ(on_of("test_single"), (std::vector<double>{0.9, 0.8, 0.7, 1}));

    // A null on colour means "leave it", so only the off half of the pair changes and red stays at
    // 0.1.
    jcolor_setcolor(S("test_pair"), nullptr, &newoff);
    ASSERT_EQ(jcolor_getcolor(S("test_pair"), &on, &off), 0);
    EXPECT_EQ(off.red, 0.3);
    EXPECT_NEAR(on.red, 0.1, 1e-12);
    // A name defined again keeps its record.
    define(R"({"id": "test_single", "oncolor": [0.0, 1.0, 0.0]})");
    EXPECT_EQ(jcolor_lookup(S("test_single")), single);
    // The second definition has no label, and the old one does not survive it: the record stays at
    // its address, but its contents are replaced as a whole.
    EXPECT_EQ(single->label, nullptr);
    // Setting changes existing colours only; an unknown name is ignored and creates no record.
    jcolor_setcolor(S("test_never_defined"), &newon, nullptr);
    EXPECT_EQ(jcolor_lookup(S("test_never_defined")), nullptr);
}

TEST(Colors, LinkedAttributesFollowTheirColourAtOnce)
{
    RecordingOwner *o = windowtest::new_owner();
    // Linked before the colour exists: recorded, not set.
    EXPECT_EQ(jcolor_linkcolor(&o->ob, S("test_link_later"), S("bgcolor")), RUV_ERR_NONE);
    // The owner starts with 1.0 here, so the 0.25 further down can only come from the definition
    // that follows the link.
    EXPECT_EQ(o->bgcolor[0], 1.0);
    define(R"({"id": "test_link_later", "oncolor": [0.25, 0.5, 0.75, 1.0]})");
    EXPECT_EQ(o->bgcolor[0], 0.25);
    EXPECT_EQ(o->bgcolor[2], 0.75);

    define(R"({"id": "test_link_now", "oncolor": [0.1, 0.1, 0.1, 1.0]})");
    // windowrect merely serves as a second attribute with four numbers. Linking to a colour that
    // already exists sets it straight away, with no change of the colour needed.
    EXPECT_EQ(jcolor_linkcolor(&o->ob, S("test_link_now"), S("windowrect")), RUV_ERR_NONE);
    EXPECT_NEAR(o->windowrect[0], 0.1, 1e-6);
    const jrgba c{0.6, 0.6, 0.6, 0.5};
    jcolor_setcolor(S("test_link_now"), &c, nullptr);
    EXPECT_EQ(o->windowrect[3], 0.5);
    EXPECT_EQ(o->bgcolor[0], 0.25) << "only the attributes of the changed colour";
    windowtest::free_owner(o);
    // The owner's listener went with it: a change reaches nobody.
    jcolor_setcolor(S("test_link_now"), &c, nullptr);
}

TEST(ThemeColorBox, ReportsSetsAndFollowsItsColour)
{
    define(R"({"id": "test_box", "oncolor": [0.5, 0.25, 0.125, 1.0]})");
    object *box = themecolor({A("test_box")});
    ASSERT_NE(box, nullptr);
    object *left = record_outlet(box, 0);
    object *right = record_outlet(box, 1);
    typedmess(box, S("bang"), 0, nullptr);
    EXPECT_EQ(recorder_lines(left), std::vector<std::string>{"list 0.5 0.25 0.125 1"});

    // A change bangs the right outlet first, then the value goes out.
    std::vector<atom> four{A(0.1), A(0.2), A(0.3), A(0.4)};
    // recorder_lines() gives access to the recorder's own list, so clearing it here makes the next
    // comparison cover only what comes afterwards.
    recorder_lines(left).clear();
    typedmess(box, S("list"), 4, four.data());
    EXPECT_EQ(on_of("test_box"), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(recorder_lines(right), std::vector<std::string>{"bang"});
    EXPECT_EQ(recorder_lines(left), std::vector<std::string>{"list 0.1 0.2 0.3 0.4"});

    // Other colours by selector: four numbers set, none reads, other counts nothing.
    define(R"({"id": "test_other", "oncolor": [1.0, 1.0, 1.0, 1.0]})");
    recorder_lines(left).clear();
    recorder_lines(right).clear();
    typedmess(box, S("test_other"), 4, four.data());
    EXPECT_EQ(on_of("test_other"), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_TRUE(recorder_lines(right).empty()) << "not the box's colour";
    // Without arguments the selector reads that colour. The left outlet was cleared before the
    // set, so a single line also shows that setting another colour sent nothing out.
    typedmess(box, S("test_other"), 0, nullptr);
    EXPECT_EQ(recorder_lines(left), std::vector<std::string>{"list 0.1 0.2 0.3 0.4"});
    typedmess(box, S("test_other"), 2, four.data());
    typedmess(box, S("list"), 3, four.data());
    // Still the one line from the read: two numbers by selector and a list of three had no effect
    // on the output.
    EXPECT_EQ(recorder_lines(left).size(), 1u);

    char text[512] = "";
    // The message takes its arguments as pointers, so the inlet or outlet kind and the index are
    // passed as casted integers. The text goes into the caller's buffer.
    object_method(box, S("assist"), nullptr, (void *)ASSIST_INLET, (void *)0, text);
    EXPECT_STREQ(text, "list Sets Color, bang Reports Color");
    object_method(box, S("assist"), nullptr, (void *)ASSIST_OUTLET, (void *)0, text);
    EXPECT_STREQ(text, "(list) Color Value");
    object_method(box, S("assist"), nullptr, (void *)ASSIST_OUTLET, (void *)1, text);
    EXPECT_STREQ(text, "bang When Color Changes");
    // The box is freed before the recorders on its outlets.
    for (object *o : {box, left, right}) object_free(o);
}

// A box without a name takes a change of toolbar_background_active as the sign of a new theme. Of
// the three steps below, the unrelated colour and the bang message must stay silent and only the
// redefinition may bang, which leaves exactly one line on the right and none on the left.
TEST(ThemeColorBox, AnUnnamedBoxBangsOnceWhenTheThemeChangesAndNeverOutputs)
{
    // Defined before the boxes exist, so this first announcement is not among those recorded.
    define(R"({"id": "toolbar_background_active", "oncolor": [0.8, 0.8, 0.8]})");
    object *unnamed = themecolor({});
    object *named = themecolor({A("@color"), A("test_attr_named")});
    ASSERT_NE(unnamed, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(object_attr_getsym(named, S("color")), S("test_attr_named"));
    object *left = record_outlet(unnamed, 0);
    object *right = record_outlet(unnamed, 1);
    define(R"({"id": "test_unrelated", "oncolor": [0.1, 0.1, 0.1]})");
    define(R"({"id": "toolbar_background_active", "oncolor": [0.7, 0.7, 0.7]})");
    typedmess(unnamed, S("bang"), 0, nullptr);
    EXPECT_EQ(recorder_lines(right), std::vector<std::string>{"bang"});
    EXPECT_TRUE(recorder_lines(left).empty());
    for (object *o : {unnamed, named, left, right}) object_free(o);
}

// A private interfaces folder with the shipped default theme and a second theme,
// and the user's themes folder. The second theme's own colour takes a fresh name in
// each test: a theme's colours stay once loaded, also into later tests.
class Themes : public ::testing::Test {
protected:
    void SetUp() override
    {
        char resources[MAX_PATH_CHARS];
        ASSERT_EQ(path_standardfolder(PATH_FOLDER_RESOURCES, resources), 0);
        interfaces_ = fs::path(resources) / "interfaces";
        fs::create_directories(interfaces_ / "themes");
        fs::copy_file(fs::path(RUV_SOURCE_DIR) / "interfaces/themes/default.ruvtheme",
                      interfaces_ / "themes/default.ruvtheme", fs::copy_options::overwrite_existing);
        // Counts the tests of this process, so the first one uses test_only_in_night_1 and the
        // next test_only_in_night_2. A fixed name would already be in the table when the second
        // test checks that it is absent.
        static int tests = 0;
        night_only_ = "test_only_in_night_" + std::to_string(++tests);
        ruvtest::write_file(interfaces_ / "themes/night.ruvtheme",
                            R"({"colors": [{"id": "toolbar_background_active", "oncolor": [0.1, 0.1, 0.1]},
                                           {"id": ")" +
                                night_only_ + R"(", "oncolor": [1, 2, 3]}]})");
        // The user's folder as at a first start: the tests here save themes into it.
        user_ = ruvtest::settings_folder() / "themes";
        fs::remove_all(user_);
        fs::create_directories(user_);
        ruvtest::write_file(user_ / "mine.ruvtheme", R"({"colors": []})");
        // Has to come last: it lists the theme files and loads the default one, so the folders
        // must be complete by now. If an ASSERT above fails, the body of the test is not run.
        jcolor_initthemes(ruvtest::folder_id(interfaces_));
    }

    fs::path interfaces_;
    fs::path user_;
    std::string night_only_;
};

TEST_F(Themes, StartUpListsBothFoldersAndLoadsTheShippedDefault)
{
    char *names = nullptr;
    jcolor_theme_getenumstring(&names);
    ASSERT_NE(names, nullptr);
    // Names from the interfaces folder come first, then those from the user's folder, separated by
    // spaces. The string is the caller's to free.
    EXPECT_STREQ(names, "default night mine");
    sysmem_freeptr(names);
    EXPECT_EQ(jcolor_current_theme(), S("default"));
    object *app = appobject_get();
    EXPECT_EQ(object_attr_getsym(app, S("colortheme")), S("default"));
    object *attribute = class_attr_get(class_findbyname(S("nobox"), S("ruv")), S("colortheme"));
    ASSERT_NE(attribute, nullptr);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(attribute, S("enumvals"), &ac, &av), RUV_ERR_NONE);
    // An ASSERT and not an EXPECT, because the second atom is read next.
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getsym(av + 1), S("night"));
    sysmem_freeptr(av);
    // The shipped theme defines every colour the interface asks for.
    for (const char *name :
         {"toolbar_background_active", "menu_background", "ruvwindow_posttext", "patcher_active_tab",
          "scrollbar_fading_nonmouseover", "jed_linenumber_text", "yellowpin"})
        EXPECT_NE(jcolor_lookup(S(name)), nullptr) << name;
    // night is in the list but was not loaded: listing a theme must not bring in its colours.
    EXPECT_EQ(jcolor_lookup(S(night_only_.c_str())), nullptr);
}

TEST_F(Themes, LoadingAThemeAnnouncesItsColoursAndAddsNewOnes)
{
    object *unnamed = themecolor({});
    object *right = record_outlet(unnamed, 1);
    object *app = appobject_get();
    std::vector<atom> night{A("night")};
    typedmess(app, S("loadtheme"), 1, night.data());
    // The theme brings two colours but the box bangs once, since only one of them is the colour it
    // watches.
    EXPECT_EQ(recorder_lines(right), std::vector<std::string>{"bang"});
    EXPECT_EQ(on_of("toolbar_background_active"), (std::vector<double>{0.1, 0.1, 0.1, 1}));
    EXPECT_EQ(on_of(night_only_.c_str()), (std::vector<double>{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}));
    for (object *o : {unnamed, right}) object_free(o);
}

TEST_F(Themes, ASavedThemeReadsBackWithItsStyleDefaultsAndNeverOverwritesTheShippedOne)
{
    define(R"({"id": "test_saved_pair", "oncolor": [0.1, 0.2, 0.3, 0.4], "offcolor": [0.5, 0.6, 0.7, 0.8],
               "label": "Pair", "category": "Tests"})");
    define(R"({"id": "test_saved_single", "oncolor": [0.9, 0.8, 0.7, 0.6]})");
    // A default that differs from the built-in state gives the saved file something to carry. The
    // text taken below is compared again after loading.
    std::vector<atom> bg{A(0.2), A(0.3), A(0.4), A(1.0)};
    style_setdefaultvalue(S("bgcolor"), 4, bg.data());
    dictionary *before = dictionary_new();
    style_defaultcolors_appendtodictionary(before);
    const std::string defaults = ruvtest::json_text(before);
    object_free(before);

    object *app = appobject_get();
    std::vector<atom> mine{A("saved")};
    const std::string shipped = ruvtest::read_file(interfaces_ / "themes/default.ruvtheme");
    typedmess(app, S("savetheme"), 1, mine.data());
    ASSERT_TRUE(fs::exists(user_ / "saved.ruvtheme"));
    // Without a name the theme is saved as default, but into the user's folder. SetUp emptied that
    // folder, so the file found there must come from this call.
    typedmess(app, S("savetheme"), 0, nullptr);
    EXPECT_TRUE(fs::exists(user_ / "default.ruvtheme"));
    EXPECT_EQ(ruvtest::read_file(interfaces_ / "themes/default.ruvtheme"), shipped);
    {
        ConsoleCapture cap;
        // Goes past the application object and aims at jcolor_themes_folder() directly. The save
        // must fail with one console line and leave the shipped file as it was.
        EXPECT_EQ(jcolor_savetheme("default.ruvtheme", jcolor_themes_folder(), 0), -1);
        EXPECT_EQ(cap.texts().size(), 1u);
    }
    EXPECT_EQ(ruvtest::read_file(interfaces_ / "themes/default.ruvtheme"), shipped);

    // The file: sorted by name, an off colour only where there is one.
    dictionary *written = nullptr;
    ASSERT_EQ(dictionary_read("saved.ruvtheme", ruvtest::folder_id(user_), &written), 0);
    const std::string text = ruvtest::json_text(written);
    object_free(written);
    EXPECT_LT(text.find("\"test_saved_pair\""), text.find("\"test_saved_single\""));
    const std::string single = text.substr(text.find("\"test_saved_single\""));
    // Looks only from the name to the next closing brace, the end of this entry, so the off colour
    // of another entry cannot disturb the check.
    EXPECT_EQ(single.substr(0, single.find('}')).find("offcolor"), std::string::npos);
    EXPECT_NE(text.find("styledefaults"), std::string::npos);

    // Changed, then read back.
    const jrgba other{0, 0, 0, 0};
    // Both colours and the style defaults are moved away from their saved state, so the checks
    // below pass only if loading really brings the values back.
    jcolor_setcolor(S("test_saved_pair"), &other, &other);
    jcolor_setcolor(S("test_saved_single"), &other, nullptr);
    style_resetdefault();
    typedmess(app, S("loadtheme"), 1, mine.data());
    EXPECT_EQ(on_of("test_saved_pair"), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    jrgba off{};
    jcolor_getcolor(S("test_saved_pair"), nullptr, &off);
    EXPECT_EQ(off.alpha, 0.8);
    EXPECT_EQ(on_of("test_saved_single"), (std::vector<double>{0.9, 0.8, 0.7, 0.6}));
    EXPECT_EQ(jcolor_lookup(S("test_saved_pair"))->label, S("Pair"));
    EXPECT_EQ(jcolor_lookup(S("test_saved_pair"))->category, S("Tests"));
    dictionary *after = dictionary_new();
    style_defaultcolors_appendtodictionary(after);
    EXPECT_EQ(ruvtest::json_text(after), defaults);
    object_free(after);
    // Style defaults are shared by the whole process, so the bgcolor set above would otherwise
    // reach later tests.
    style_resetdefault();
}

// A theme is taken as a whole or not at all. In numbers.ruvtheme the first entry is good and the 5
// after it is not, so red must stay 0.5; applying entries while still checking would leave 1/255.
TEST_F(Themes, BadThemeFilesChangeNothingAndSayWhichFile)
{
    define(R"({"id": "test_untouched", "oncolor": [0.5, 0.5, 0.5, 1.0]})");
    struct Case {
        const char *name;
        const char *text;  // null: no file
    };
    const Case cases[] = {
        {"missing.ruvtheme", nullptr},
        {"notjson.ruvtheme", "{\"colors\": [ {\"id\": "},
        {"numbers.ruvtheme", R"({"colors": [{"id": "test_untouched", "oncolor": [1, 1, 1]}, 5]})"},
        {"scalar.ruvtheme", R"({"colors": 5})"},
    };
    const short folder = ruvtest::folder_id(user_);
    for (const Case &c : cases) {
        if (c.text) ruvtest::write_file(user_ / c.name, c.text);
        // A new capture for each case, so the count of one message belongs to this file alone.
        ConsoleCapture cap;
        EXPECT_NE(jcolor_loadtheme(c.name, folder, JCOLOR_THEME_STYLEDEFAULTS), 0) << c.name;
        const std::vector<std::string> texts = cap.texts();
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_NE(texts[0].find(c.name), std::string::npos) << texts[0];
        EXPECT_EQ(on_of("test_untouched"), (std::vector<double>{0.5, 0.5, 0.5, 1})) << c.name;
    }
    // Entries without "id" are skipped; the rest load.
    ruvtest::write_file(
        user_ / "partial.ruvtheme",
        R"({"colors": [{"oncolor": [0, 0, 0]}, {"id": "test_untouched", "oncolor": [0.0, 1.0, 0.0]}]})");
    EXPECT_EQ(jcolor_loadtheme("partial.ruvtheme", folder, 0), 0);
    EXPECT_EQ(on_of("test_untouched"), (std::vector<double>{0, 1, 0, 1}));
    // Theme names that would leave the folder are refused.
    ConsoleCapture cap;
    // The name is checked before a path is made from it: no file appears next to the themes
    // folder, and the refusal is the only console line.
    std::vector<atom> sneaky{A("../escape")};
    typedmess(appobject_get(), S("savetheme"), 1, sneaky.data());
    EXPECT_FALSE(fs::exists(user_.parent_path() / "escape.ruvtheme"));
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"../escape: not a theme name"});
}

// A name with three numbers is ignored and the colour stays black; there is no default alpha here,
// unlike in theme entries. With the fourth number the same message sets all four values.
TEST(Colors, SetColorOnTheApplicationTakesExactlyAColourNameAndFourNumbers)
{
    define(R"({"id": "test_app_set", "oncolor": [0.0, 0.0, 0.0, 1.0]})");
    object *app = appobject_get();
    std::vector<atom> four{A("test_app_set"), A(0.5), A(0.25), A(1.0)};
    typedmess(app, S("setcolor"), 4, four.data());
    EXPECT_EQ(on_of("test_app_set"), (std::vector<double>{0, 0, 0, 1}));
    four.push_back(A(0.5));
    typedmess(app, S("setcolor"), 5, four.data());
    EXPECT_EQ(on_of("test_app_set"), (std::vector<double>{0.5, 0.25, 1.0, 0.5}));
}

}  // namespace
