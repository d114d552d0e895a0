// The clue window under the private X server: the clue table of "ruvclues.json",
// texts written before and after the window opens, its colours, read-only texts,
// its place and start-up option, closing, the application's "showclue", and the
// commands' clues.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "console_support.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/clue.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace consoletest;
namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

std::string attr_text(object *o, const char *name)
{
    symbol *s = o ? object_attr_getsym(o, S(name)) : nullptr;
    return s ? s->name : "(none)";
}

object *clue_view()
{
    object *p = jclue_getpatcher();
    return p ? jpatcher_get_firstview(p) : nullptr;
}

std::vector<double> clue_bgcolor()
{
    std::vector<double> c(4, -1);
    if (object *p = jclue_getpatcher()) object_attr_getdouble_array(p, S("bgcolor"), 4, c.data());
    return c;
}

juce::Component *window_of(object *view)
{
    object *wind = nullptr;
    if (view) object_method(view, S("getwind"), &wind);
    juce::Component *c = nullptr;
    if (wind) object_method(wind, S("getcomponent"), &c);
    return c;
}

// The clue file the process reads on its first look-up: the shipped one unless a
// test writes its own first.
fs::path clue_file()
{
    char resources[MAX_PATH_CHARS];
    if (path_standardfolder(PATH_FOLDER_RESOURCES, resources) != 0) return {};
    const fs::path interfaces = fs::path(resources) / "interfaces";
    fs::create_directories(interfaces);
    return interfaces / "ruvclues.json";
}

class GuiClue : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        fs::copy_file(fs::path(RUV_SOURCE_DIR) / "interfaces/ruvclues.json", clue_file(),
                      fs::copy_options::overwrite_existing);
        jpatcher_api_init();
        editorboxes_initclass();
        appobject_init();
        jclue_initclass();
        run_all();
    }
    void TearDown() override
    {
        jclue_shutdown();
        jclue_writetext(0, "", "");
        run_all();
        // The clue window was the last with the menu bar: its going opens the console.
        if (ruvtest::has_display()) close_standalone();
    }
};

}  // namespace

TEST_F(GuiClue, LooksCluesUpByClassAndMessageLeavingTheOutputsAloneWhenMissing)
{
    struct Case {
        const char *cls, *message;
        const char *answer;  // "found", "zero" or "missing class"
        std::string head, text;
    } cases[] = {
        {"jpatcher", "growbox", "found", "Resize",
         "Drag to change the size of the box. Hold Shift to keep its proportions."},
        {"commands", "lock", "found", "Lock",
         "Switches between editing the patcher and using it. Locked, clicks reach the boxes' objects."},
        {"jpatcher", "nosuchclue", "zero", "untouched", "untouched"},
        {"nosuchclass", "growbox", "missing class", "untouched", "untouched"},
    };
    for (const Case &c : cases) {
        char untouched[] = "untouched";
        char *head = untouched, *text = untouched;
        const char *answer = jclue_getmessage(c.cls, c.message, &head, &text);
        if (std::string(c.answer) == "found") {
            ASSERT_NE(answer, nullptr) << c.cls << " " << c.message;
            ASSERT_NE(answer, reinterpret_cast<const char *>(-1)) << c.cls << " " << c.message;
            EXPECT_EQ(std::string(answer), c.text);
        } else if (std::string(c.answer) == "zero") {
            EXPECT_EQ(answer, nullptr) << c.cls << " " << c.message;
        } else {
            EXPECT_EQ(answer, reinterpret_cast<const char *>(-1)) << c.cls << " " << c.message;
        }
        EXPECT_EQ(head, c.head) << c.cls << " " << c.message;
        EXPECT_EQ(text, c.text) << c.cls << " " << c.message;
    }
    // A missing clue shows nothing; a found one shows as a system text.
    jclue_writetext(1, "kept", "kept text");
    jclue_writemessage("jpatcher", "nosuchclue");
    EXPECT_EQ(jclue_lastheadline(), "kept");
    jclue_writemessage("jpatcher", "inspectorbutton");
    EXPECT_EQ(jclue_lastheadline(), "Inspector");
    EXPECT_FALSE(jclue_lastisusertext());
}

namespace {

// One look-up as text: "head | text", "zero" or "missing class".
std::string look_up(const char *cls, const char *message)
{
    char *head = nullptr, *text = nullptr;
    const char *answer = jclue_getmessage(cls, message, &head, &text);
    if (!answer) return "zero";
    if (answer == reinterpret_cast<const char *>(-1)) return "missing class";
    if (!head || !text || std::string(answer) != text) return "the answer is not the text";
    return std::string(head) + " | " + text;
}

// The clue file is read once per process, on its first look-up, so this runs in a fresh
// process that writes its own file first. Its exit code is the number of mismatches,
// each one said on standard error.
int clue_file_mismatches()
{
    std::ofstream(clue_file()) << R"({
  "clues" : [
    "not a dictionary",
    { "elements" : [ { "id" : "noclass", "head" : "H", "text" : "T" } ] },
    { "class" : "fixture", "elements" : [
        { "head" : "no id", "text" : "skipped" },
        7,
        { "id" : "nohead", "text" : "only a text" },
        { "id" : "both", "head" : "Both", "text" : "head and text" } ] }
  ]
})";
    std::vector<std::string> wrong;
    auto expect = [&wrong](const std::string &what, const std::string &got, const std::string &want) {
        if (got != want) wrong.push_back(what + ": got \"" + got + "\", want \"" + want + "\"");
    };
    const struct {
        const char *cls, *message, *want;
    } cases[] = {
        {"fixture", "nohead", " | only a text"},     {"fixture", "no id", "zero"},
        {"fixture", "both", "Both | head and text"}, {"noclass", "noclass", "missing class"},
        {"jpatcher", "growbox", "missing class"},
    };
    for (const auto &c : cases)
        expect(std::string(c.cls) + " " + c.message, look_up(c.cls, c.message), c.want);

    // A clue without a headline still shows, with an empty headline.
    jclue_show();
    jclue_writetext(1, "old", "old");
    jclue_writemessage("fixture", "nohead");
    expect("shown headline", attr_text(jclue_get(), "headline"), "");
    expect("shown text", attr_text(jclue_get(), "text"), "only a text");
    expect("kind", jclue_lastisusertext() ? "user" : "system", "system");
    for (const std::string &w : wrong) std::fprintf(stderr, "%s\n", w.c_str());
    return static_cast<int>(wrong.size());
}

}  // namespace

TEST_F(GuiClue, TheClueFileSkipsWhatIsNotAClueAndKeepsTextsWithoutHeadlines)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(clue_file_mismatches()), ::testing::ExitedWithCode(0), "");
}

TEST_F(GuiClue, TextsWrittenBeforeTheWindowOpensShowWhenItOpensAndFollowLaterWrites)
{
    jclue_writetext(1, "Before", "written while closed");
    EXPECT_EQ(jclue_get(), nullptr) << "writing opens nothing";
    jclue_show();
    object *x = jclue_get();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(attr_text(x, "headline"), "Before");
    EXPECT_EQ(attr_text(x, "text"), "written while closed");
    const std::vector<double> user = {255 / 255., 227 / 255., 167 / 255., 1};
    std::vector<double> bg = clue_bgcolor();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bg[i], user[i], 1e-6) << "user background " << i;

    // Clearing keeps the kind and empties both boxes; a system text turns the colour.
    jclue_clear();
    EXPECT_EQ(attr_text(x, "headline"), "");
    EXPECT_EQ(attr_text(x, "text"), "");
    bg = clue_bgcolor();
    EXPECT_NEAR(bg[2], user[2], 1e-6) << "the kind stays";
    jclue_writetext(0, "System", "a system text");
    bg = clue_bgcolor();
    EXPECT_NEAR(bg[2], 206 / 255., 1e-6);
    EXPECT_EQ(attr_text(x, "text"), "a system text");

    // The texts are the boxes' own: they cannot be set from outside.
    EXPECT_NE(object_attr_setsym(x, S("headline"), S("other")), 0);
    EXPECT_EQ(attr_text(x, "headline"), "System");

    // One window, which is not listed among the windows and never takes the focus.
    jclue_show();
    EXPECT_EQ(jclue_get(), x);
    object *view = clue_view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getobj(view, S("owner")), x);
    EXPECT_EQ(object_attr_getlong(view, S("listwindow")), 0);
}

TEST_F(GuiClue, TheWindowKeepsItsPlaceAndStartUpOptionAcrossClosing)
{
    atom place[4];
    const double small[4] = {300, 250, 20, 200};
    for (int i = 0; i < 4; ++i) atom_setfloat(place + i, small[i]);
    ASSERT_EQ(preferences_setatoms(S("cluewindow_rect"), 4, place), 0);
    long ac = 0;
    atom *av = nullptr;
    preferences_getatoms(S("cluewindow_rect"), &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av + 2), 50) << "a width under 50 is raised";
    EXPECT_EQ(atom_getfloat(av + 3), 200);
    sysmem_freeptr(av);

    // Opened through the application object, as the Window menu does.
    typedmess(appobject_get(), S("showclue"), 0, nullptr);
    ASSERT_NE(jclue_get(), nullptr);
    object *view = clue_view();
    ASSERT_NE(view, nullptr);
    juce::Component *window = window_of(view);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return window->isShowing(); }));
    EXPECT_EQ(window->getName(), "Clue");
    {
        // The system background (no theme here), with the headline; kept as a picture.
        jclue_writetext(0, "Head", "");
        ruvtest::run_loop(200);
        const juce::Image shot = window->createComponentSnapshot(window->getLocalBounds());
        const juce::Colour c = shot.getPixelAt(shot.getWidth() / 2, shot.getHeight() - 10);
        EXPECT_EQ(c.getRed(), 250);
        EXPECT_EQ(c.getGreen(), 255);
        EXPECT_EQ(c.getBlue(), 206);
        ruvtest::write_picture(shot, "clue_window.png");
    }
    EXPECT_EQ(preferences_getlong(S("cluewindow_startup")), 1);
    double r[4];
    object_attr_getdouble_array(view, S("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{300, 250, 50, 200}));

    // The text box is laid out under the headline, across the window.
    jclue_writetext(0, "Head", "text");
    run_all();
    object *textbox = nullptr;
    for (object *b = jpatcher_get_firstobject(jclue_getpatcher()); b; b = jbox_get_nextobject(b))
        if (attr_text(jbox_get_object(b), "text") == "text") textbox = b;
    ASSERT_NE(textbox, nullptr);
    rect tr{};
    jbox_get_rect_for_view(textbox, view, &tr);
    EXPECT_EQ(tr.x, 0);
    EXPECT_GE(tr.y, 20);
    EXPECT_EQ(tr.width, 50);

    // The window sits in its clue object as in a box: closing hides it, clears the
    // option and keeps its place; the next show brings the same one back.
    object *x = jclue_get();
    window->setTopLeftPosition(window->getX() + 40, window->getY() + 30);
    ruvtest::run_loop(100);
    object_attr_getdouble_array(view, S("rect"), 4, r);
    const std::vector<double> moved(r, r + 4);
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    ASSERT_NE(wind, nullptr);
    object_method(wind, S("close"));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !window->isShowing(); }));
    EXPECT_EQ(preferences_getlong(S("cluewindow_startup")), 0);
    preferences_getatoms(S("cluewindow_rect"), &ac, &av);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(atom_getfloat(av), moved[0]);
    EXPECT_EQ(atom_getfloat(av + 1), moved[1]);
    sysmem_freeptr(av);
    jclue_show();
    EXPECT_EQ(jclue_get(), x);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return window->isShowing(); }));
    EXPECT_EQ(preferences_getlong(S("cluewindow_startup")), 1);

    // Freeing its patcher frees the clue object; the texts outlive it.
    object_free(jclue_getpatcher());
    EXPECT_EQ(jclue_get(), nullptr);
    EXPECT_EQ(jclue_lastheadline(), "Head");
    jclue_show();
    ASSERT_NE(jclue_get(), nullptr);
    EXPECT_EQ(attr_text(jclue_get(), "headline"), "Head");
}

TEST_F(GuiClue, CommandsExplainThemselvesOnlyWhileTheWindowIsOpen)
{
    t_jcommand *lock = jcommand_new(S("lock"), S("Lock"), S(""), S(""), S(""), S(""), S(""), S(""), 0, 0,
                                    S(""), S(""), S(""), S(""), S(""), S(""), 0, nullptr);
    t_jcommand *plain = jcommand_new(S("nocluecommand"), S("Plain Label"), S(""), S(""), S(""), S(""), S(""),
                                     S(""), 0, 0, S(""), S(""), S(""), S(""), S(""), S(""), 0, nullptr);
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(plain, nullptr);
    jclue_writetext(0, "old", "old text");
    jcommand_showclue(lock, nullptr);
    EXPECT_EQ(jclue_lasttext(), "") << "no window: the clue is cleared";

    jclue_show();
    struct Case {
        t_jcommand *command;
        const char *fallback;
        std::string head, text;
    } cases[] = {
        {lock, "unused", "Lock",
         "Switches between editing the patcher and using it. Locked, clicks reach the boxes' objects."},
        {plain, "a fallback", "Plain Label", "a fallback"},
        {plain, nullptr, "Plain Label", "Plain Label"},
    };
    for (const Case &c : cases) {
        jcommand_showclue(c.command, c.fallback);
        EXPECT_EQ(attr_text(jclue_get(), "headline"), c.head);
        EXPECT_EQ(attr_text(jclue_get(), "text"), c.text);
    }
}

TEST_F(GuiClue, OpeningLeavesTheFocusWithTheActiveWindow)
{
    object *patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher, nullptr);
    typedmess(patcher, S("vis"), 0, nullptr);
    juce::Component *document = window_of(jpatcher_get_firstview(patcher));
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(
        ruvtest::run_loop_until([&] { return document->getPeer() && document->getPeer()->isFocused(); }));

    jclue_show();
    juce::Component *clue = window_of(clue_view());
    ASSERT_NE(clue, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return clue->isShowing(); }));
    ruvtest::run_loop(300);
    EXPECT_TRUE(document->getPeer()->isFocused());
    EXPECT_FALSE(clue->getPeer()->isFocused());
    object_free(patcher);
}
