// The text editor window under the private X server: its window and title, typing
// through the window's own key events, automatic indentation on Return by syntax,
// Command-V offered to the owner, the status line's lines and its clickable error
// status, an annotation's place, and a picture of the window written as a PNG.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <string>
#include <vector>

#include "console_support.h"
#include "editor/texteditor/jed.h"
#include "editor/texteditor/jed_internal.h"
#include "editor/texteditor/jedframe.h"
#include "gui_display.h"
#include "jed_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using jedtest::M;
using jedtest::Owner;
using jedtest::S;

// What the owner's methods answer with. They are globals because the methods are plain functions
// called by the editor; SetUp clears them, and a test sets them before open() when the new editor
// is to find them.
const char *g_syntax = nullptr;
const char *g_status = nullptr;
std::vector<long> g_pastes;  // the argument count of each "paste" offered

// With no syntax set, the out pointer is left untouched, which stands for plain text.
void owner_getsyntax(Owner *, symbol **out, void *)
{
    if (g_syntax) *out = S(g_syntax);
}

// Hands out g_status itself, not a copy, so the text stays the test's and must outlive the
// editor's use of it; the tests point it at string literals.
void owner_geterrorstatus(Owner *, char **text)
{
    if (g_status) *text = const_cast<char *>(g_status);
}

// Records 1 when the first argument is an object and 0 otherwise, so the entry tells what was
// offered and the vector's size tells how often. The 1 put into the result says that the owner
// took the paste, and the editor then leaves its text alone.
long owner_paste(Owner *, symbol *, long argc, atom *argv, atom *result)
{
    g_pastes.push_back(argc && atom_gettype(argv) == atomtype_obj ? 1 : 0);
    atom_setlong(result, 1);
    return 0;
}

ruvclass *owner_class()
{
    static ruvclass *c = jedtest::owner_class_new("guijedtest_owner",
                                                  {{M(owner_getsyntax), "getsyntax", atomtype_cant},
                                                   {M(owner_geterrorstatus), "geterrorstatus", atomtype_cant},
                                                   {M(owner_paste), "paste", atomtype_gimmeback}});
    return c;
}

// The "gettext" message allocates the text and the caller frees it; a null answer reads as an
// empty string.
std::string text_of(t_jed *x)
{
    char *text = nullptr;
    object_method(x, S("gettext"), &text);
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

class GuiJed : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        g_syntax = g_status = nullptr;
        g_pastes.clear();
        owner_ = static_cast<object *>(object_alloc(owner_class()));
    }
    void TearDown() override
    {
        // The editor may already be gone, since closing its window frees it, so the pointer is
        // checked before it is freed. It goes before the owner, which it may still call.
        if (x_ && !object_isnogood(x_)) object_free(x_);
        if (owner_) object_free(owner_);
        // The editor's window was the last with the menu bar: its going opens the console.
        if (ruvtest::has_display()) consoletest::close_standalone();
    }
    // A shown editor of the owner, its text set and the code editor focused.
    void open(const char *text)
    {
        // The ASSERTs in this helper leave only open() itself; the calling test goes on after a
        // failure.
        x_ = jed_new(owner_, 0);
        ASSERT_NE(x_, nullptr);
        ASSERT_EQ((long)(intptr_t)object_method(x_, S("settext"), text, S("utf-8")), 0);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return window() && window()->isShowing(); }));
        editor().grabKeyboardFocus();
        // The outcome is not checked, because focus may never arrive on a private display; press()
        // has a way round for that case.
        ruvtest::run_loop_until([&] { return editor().hasKeyboardFocus(true); }, 1000);
    }
    // Null as long as the editor has no window, which is why open() tests the result before asking
    // whether it is showing.
    juce::Component *window()
    {
        juce::Component *c = nullptr;
        if (x_->window) object_method(x_->window, S("getcomponent"), &c);
        return c;
    }
    JedCodeEditorComponent &editor() { return x_->frame->getTextEditor()->getEditor(); }
    void caret_to(long index)
    {
        // The same index at both ends puts the caret there.
        object_method(x_, S("scroll"), (void *)(intptr_t)index, (void *)(intptr_t)index);
    }
    // Through the window, as the window system delivers keys.
    void press(const juce::KeyPress &key)
    {
        juce::ComponentPeer *peer = window() ? window()->getPeer() : nullptr;
        ASSERT_NE(peer, nullptr);
        // The peer passes a key to whichever component has the focus, so without focus the key
        // would miss the code editor; it is then given to the editor directly.
        if (editor().hasKeyboardFocus(true))
            peer->handleKeyPress(key);
        else
            editor().keyPressed(key);
    }
    void type(const std::string &text)
    {
        // One key press for each byte, so only ASCII text can be typed this way.
        for (char c : text) press(juce::KeyPress(c, 0, (juce::juce_wchar)c));
    }

    object *owner_ = nullptr;
    t_jed *x_ = nullptr;
};

TEST_F(GuiJed, TheWindowShowsTheFrameAndTypedKeysEditTheText)
{
    open("");
    EXPECT_TRUE(x_->frame->isShowing());
    EXPECT_EQ(x_->frame->getTopLevelComponent(), window()) << "the frame is the window's content";
    object_attr_setsym(x_, S("title"), S("Untitled7"));
    EXPECT_EQ(window()->getName(), "Untitled7") << "the window's title is the editor's";
    type("hi there");
    EXPECT_EQ(text_of(x_), "hi there");
    EXPECT_EQ(object_attr_getlong(x_, S("dirty")), 1);
    // A single undo takes back all eight characters, and with the text as it was the editor counts
    // as clean again.
    press(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(text_of(x_), "") << "undo takes the typing back";
    EXPECT_EQ(object_attr_getlong(x_, S("dirty")), 0);
}

TEST_F(GuiJed, ReturnIndentsBySyntaxAndTheCaretsLine)
{
    // The new line repeats the leading tabs of the caret's line and adds one for each opening
    // brace in it. In the first case two tabs and one brace give three tabs; in the last, caret 3
    // is the end of "{ {", where no tabs and two braces give two.
    struct Case {
        const char *syntax;
        const char *text;
        long caret;
        const char *expected;
    } const cases[] = {
        {".cpp", "\t\tif (x) {", 10, "\t\tif (x) {\n\t\t\t"},
        {".js", "\t}", 2, "\t}\n\t"},                // closing braces are not counted
        {".lua", "abc", 1, "a\nbc"},                 // inside a word: a plain break
        {".cpp", "\tab", 2, "\ta\n\tb"},             // last line without a break
        {"", "\t\tif (x) {", 10, "\t\tif (x) {\n"},  // plain text never indents
        {".yazexpr", "{ {\n", 3, "{ {\n\t\t\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.syntax) + " " + c.text);
        // An empty syntax becomes null, so the owner answers nothing and the editor must have no
        // tokeniser.
        g_syntax = *c.syntax ? c.syntax : nullptr;
        open(c.text);
        EXPECT_EQ(x_->frame->getTextEditor()->getTokeniser() != nullptr, *c.syntax != 0);
        caret_to(c.caret);
        press(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_EQ(text_of(x_), c.expected);
        object_free(x_);
        // Each case has an editor of its own; the pointer is cleared so that TearDown does not
        // free it a second time if a later open() fails.
        x_ = nullptr;
    }
}

TEST_F(GuiJed, CommandVIsOfferedToTheOwnerAndShiftCommandVIsNot)
{
    open("text");
    press(juce::KeyPress('v', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(g_pastes, std::vector<long>{1}) << "with the code editor as its argument";
    EXPECT_EQ(text_of(x_), "text") << "the owner took it";
    press(juce::KeyPress('v', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(g_pastes.size(), 1u);
    // Called on the editor directly, since press() drops the return value that matters here.
    EXPECT_TRUE(editor().keyPressed(
        juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0)))
        << "Command-Return is consumed";
    EXPECT_EQ(text_of(x_), "text");
}

TEST_F(GuiJed, TheStatusLineFollowsTheCaretAndItsErrorStatusSelectsItsLine)
{
    std::string text;
    // Twenty lines counted from 1 in the text, while the document and the status line count from
    // 0.
    for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\n";
    g_status = "error at line 12: missing bracket";
    open(text.c_str());
    JedLineComponent *status = x_->frame->getStatusLine();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getBounds(),
              juce::Rectangle<int>(0, x_->frame->getHeight() - 20, x_->frame->getWidth(), 20));
    EXPECT_EQ(status->getCaretLine(), 0);
    press(juce::KeyPress(juce::KeyPress::downKey));
    press(juce::KeyPress(juce::KeyPress::downKey));
    ruvtest::run_loop_until([&] { return status->getCaretLine() == 2; }, 1000);
    EXPECT_EQ(status->getCaretLine(), 2) << "a key that moves the caret tells the status line";

    EXPECT_EQ(status->getErrorStatus(), "error at line 12: missing bracket");
    status->selectErrorStatusLine();
    EXPECT_EQ(editor().getCaretPos().getLineNumber(), 11);
    EXPECT_EQ(editor().getHighlightedRegion().getLength(), 7) << "\"line 12\" is selected";

    struct Case {
        const char *status;
        long line;  // the line selected, 0: none
    } const cases[] = {{"see line 3", 3}, {"see Line 3", 0}, {"", 0}, {"line x", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        caret_to(0);
        g_status = c.status;
        status->selectErrorStatusLine();
        EXPECT_EQ(editor().getCaretPos().getLineNumber(), c.line ? c.line - 1 : 0);
    }
    g_status = "a status much wider than half of the status line, written on and on and on and on to the end";
    // A status too wide for half of the line is given the whole width, while a short one stays
    // under half.
    EXPECT_EQ(status->errorStatusWidth(status->getErrorStatus()), status->getWidth());
    EXPECT_LT(status->errorStatusWidth("short"), status->getWidth() / 2);
}

TEST_F(GuiJed, AnAnnotationSitsOnTheRowBelowItsLineAndHidesWhenScrolledAway)
{
    std::string text;
    // Enough lines that the view can scroll well past the annotated one.
    for (int i = 1; i <= 200; ++i) text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    g_syntax = ".cpp";
    g_status = "error at line 3";
    open(text.c_str());
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("line"), 3);
    dictionary_appendstring(d, S("msg"), "expected a declaration");
    atom a, result;
    atom_setobj(&a, d);
    object_method_typed(x_, S("seterror"), 1, &a, &result);
    // The dictionary remains the test's after the call and is freed before the checks, so the
    // annotation has to hold what it needs by itself.
    object_free(d);
    ruvtest::run_loop(200);
    const auto &annotations = x_->frame->getTextEditor()->getContainer().getAnnotations();
    ASSERT_EQ(annotations.size(), 1u);
    JedCodeAnnotation &note = *annotations[0];
    ASSERT_TRUE(note.bar->isVisible());
    const juce::Rectangle<int> row =
        editor().getCharacterBounds(juce::CodeDocument::Position(editor().getDocument(), 3, 0));
    EXPECT_EQ(note.bar->getY(), row.getY()) << "the row of line 4";
    EXPECT_EQ(note.marker->getX(), 4);

    const juce::Image picture = window()->createComponentSnapshot(window()->getLocalBounds());
    ruvtest::write_picture(picture, "jed_window_annotation.png");
    // The marker's bounds are relative to its parent and the picture to the window, so the offsets
    // in between are added.
    const juce::Point<int> inMarker = note.marker->getBounds().getCentre() +
                                      x_->frame->getTextEditor()->getContainer().getPosition() +
                                      x_->frame->getPosition();
    juce::Colour errorBackground;
    EXPECT_NE(picture.getPixelAt(inMarker.x, inMarker.y),
              editor().findColour(juce::CodeEditorComponent::lineNumberBackgroundId))
        << "the marker is painted over the gutter";

    editor().scrollToLine(10);
    ruvtest::run_loop_until([&] { return !note.bar->isVisible(); }, 1000);
    EXPECT_FALSE(note.bar->isVisible()) << "line 3 scrolled above the first line shown";
}

TEST_F(GuiJed, ClosingTheWindowFreesTheEditorAndItsPlaceIsRememberedUnderItsTitle)
{
    open("");
    object_attr_setsym(x_, S("title"), S("Notes for the place test"));
    atom r[4];
    const double place[4] = {120, 140, 420, 260};
    for (int i = 0; i < 4; ++i) atom_setfloat(r + i, place[i]);
    ASSERT_EQ(object_attr_setvalueof(x_, S("windowrect"), 4, r), RUV_ERR_NONE);
    // Lets the window take its new place before it is closed.
    ruvtest::run_loop(100);
    object_method(x_->window, S("close"));
    // No text was typed, so there is nothing to ask about. The old pointer is only tested here and
    // then replaced by a new editor.
    EXPECT_TRUE(object_isnogood(x_)) << "a clean editor closes without asking and is freed";
    x_ = jed_new(owner_, 1);
    ASSERT_NE(x_, nullptr);
    // The new editor finds the remembered place through its title, so the title is set before the
    // rectangle is read.
    object_attr_setsym(x_, S("title"), S("Notes for the place test"));
    double back[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x_, S("windowrect"), 4, back);
    // A rectangle left at its zeros would miss by at least 120, far outside the tolerance of 2.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], place[i], 2) << i;
}

}  // namespace
