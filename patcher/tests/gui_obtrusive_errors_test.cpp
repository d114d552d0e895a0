// Obtrusive errors under the launcher's private X server: a patcher with a window
// shows its first one in the yellow message bar under the toolbar (the console gets an
// ordinary error when there is no window), keeps one entry per text, tells the owner
// when the user closes the bar, shows a subpatcher's errors in its parent's window,
// follows "ruv:" links as commands and opens web links only; the bar itself paints its
// notice, hides its check box when it is too narrow, and only a press and release on
// its close button clears the notice.
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "patcher/view/canvas_overlays.h"
#include "patcher/view/components/message_bar.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// An owner that records what it is told: "errordismissed 7", "open a b".
struct Recorder {
    // Holds nothing but the object header. What a recorder hears goes into the list shared by all
    // recorders, so a test can still read it after the recorder is freed.
    object ob;
};
ruvclass *g_recorder = nullptr;
// Shared by every recorder in the process and carried from test to test, which is why SetUp
// empties it.
std::vector<std::string> &heard()
{
    static std::vector<std::string> h;
    return h;
}

// The parameter arrives as a raw pointer and is turned back into the number the error was raised
// with: an owner registered with 7 gives "errordismissed 7".
void recorder_dismissed(Recorder *, void *param)
{
    heard().push_back("errordismissed " + std::to_string(reinterpret_cast<long>(param)));
}

// Catches messages that have no handler of their own, with the selector in s. Each argument is
// read as a symbol, so openfile with the arguments lesson and one becomes "openfile lesson one".
void recorder_anything(Recorder *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) line += std::string(" ") + atom_getsym(argv + i)->name;
    heard().push_back(line);
}

object *recorder_new()
{
    // The class is built and registered on the first call only; later recorders reuse it through
    // g_recorder.
    if (!g_recorder) {
        g_recorder = class_new("obtrusive_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0, 0);
        class_addmethod(g_recorder, reinterpret_cast<method>(recorder_dismissed), "errordismissed",
                        atomtype_cant, 0);
        class_addmethod(g_recorder, reinterpret_cast<method>(recorder_anything), "anything", atomtype_gimme,
                        0);
        class_register(S("nobox"), g_recorder);
    }
    return static_cast<object *>(object_alloc(g_recorder));
}

std::vector<juce::URL> &opened()
{
    static std::vector<juce::URL> o;
    return o;
}

// Takes the place of the real opener, so a test that clicks a web link records the URL instead of
// starting a browser.
bool record_open(const juce::URL &url)
{
    opened().push_back(url);
    return true;
}

// Whether a tinge shows anywhere in the component.
bool has_tinge(juce::Component &c)
{
    // The component itself is tested before its children, and the search goes down depth first and
    // stops at the first match.
    if (dynamic_cast<TingeComponent *>(&c)) return true;
    for (juce::Component *child : c.getChildren())
        if (has_tinge(*child)) return true;
    return false;
}

// Calls the component's mouse handlers directly, with both points in its own coordinates. The drag
// and the release carry the press point as well, so the component can tell a release on the spot
// from one that was dragged elsewhere.
void click(juce::Component &c, juce::Point<int> down, juce::Point<int> up)
{
    const auto src = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    c.mouseDown(juce::MouseEvent(src, down.toFloat(), juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0,
                                 0, &c, &c, now, down.toFloat(), now, 1, false));
    c.mouseDrag(juce::MouseEvent(src, up.toFloat(), juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                 &c, &c, now, down.toFloat(), now, 1, false));
    c.mouseUp(juce::MouseEvent(src, up.toFloat(), {}, 1.0f, 0, 0, 0, 0, &c, &c, now, down.toFloat(), now, 1,
                               false));
}

class GuiObtrusiveErrors : public PatcherTest {
protected:
    void SetUp() override
    {
        // Skipping here leaves patcher null, and TearDown still runs after a skip, hence its null
        // check.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        heard().clear();
        opened().clear();
        // The opener is a global setting, so it is replaced for each test and TearDown sets it
        // back to null.
        RuvHyperlinkButton::setOpener(record_open);
        // obj-1 is the box that raises most of the errors; obj-2 carries an embedded patcher for
        // the subpatcher test.
        patcher = open_document(R"({"patcher": {"rect": [50, 50, 500, 300], "boxes": [
            {"box": {"id": "obj-1", "ruvclass": "rectbar", "patching_rect": [20, 40, 100, 6]}},
            {"box": {"id": "obj-2", "ruvclass": "testsub", "patching_rect": [20, 80, 100, 20], "patchers": [
                {"patcher": {"rect": [20, 30, 220, 160], "boxes": []}}]}}]}})");
        ASSERT_NE(patcher, nullptr);
        box = jpatcher_getboxfromid(patcher, S("obj-1"));
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        RuvHyperlinkButton::setOpener(nullptr);
        if (patcher) object_free(patcher);
        PatcherTest::TearDown();
    }
    // Shows the patcher in a window and answers its frame.
    PatcherFrameComponent *show()
    {
        object *view = jpatcher_vis(patcher);
        if (!view) return nullptr;
        PatcherFrameComponent *frame = nullptr;
        object_method(view, S("getframecomponent"), &frame);
        // Opening a window takes turns of the message loop, so this waits until the frame is
        // really showing.
        if (frame) ruvtest::run_loop_until([frame] { return frame->isShowing(); });
        return frame;
    }
    // The deferred notifications and the bar's slide.
    void settle(PatcherFrameComponent *frame)
    {
        // This first run has to come before the animation check: the slide starts from a deferred
        // notification, and until that is delivered isAnimating is false and the wait would end at
        // once.
        ruvtest::run_loop(50);
        ruvtest::run_loop_until([frame] {
            return !juce::Desktop::getInstance().getAnimator().isAnimating(&frame->getMessageSlot());
        });
        ruvtest::run_loop(20);
    }
    jpatcher *patcher = nullptr;
    // Looked up inside the patcher and freed along with it, never on its own.
    object *box = nullptr;
};

}  // namespace

TEST_F(GuiObtrusiveErrors, WithoutAWindowTheErrorGoesToTheConsole)
{
    ConsoleCapture console;
    // No test window has been opened at this point, which is what sends the formatted text to the
    // console and leaves the patcher's count at 0.
    object_error_obtrusive(box, "file %s not found", "x.wav");
    EXPECT_EQ(console.texts(1), std::vector<std::string>{"file x.wav not found"});
    EXPECT_EQ(jpatcher_get_obtrusiveerrorcount(patcher), 0);
}

TEST_F(GuiObtrusiveErrors, TheWindowShowsTheFirstErrorOnceAndClosingItTellsTheOwner)
{
    PatcherFrameComponent *frame = show();
    ASSERT_NE(frame, nullptr);
    object *owner = recorder_new();
    ConsoleCapture console;
    // The two calls differ only in their parameter, 7 and 8. The first entry is the one kept, as
    // the "errordismissed 7" heard on closing shows further down.
    jpatcher_error_obtrusive_owner(patcher, box, "cannot open the device", owner, 7, nullptr, nullptr,
                                   nullptr);
    jpatcher_error_obtrusive_owner(patcher, box, "cannot open the device", owner, 8, nullptr, nullptr,
                                   nullptr);
    object_error_obtrusive(box, "second trouble");
    EXPECT_TRUE(console.texts().empty()) << "shown in the window, not in the console";
    EXPECT_EQ(jpatcher_get_obtrusiveerrorcount(patcher), 2) << "the same text is kept once";
    settle(frame);

    MessageBarComponent &bar = frame->getMessageBar();
    // The title is the class name of the object that raised the error, here the rectbar box.
    EXPECT_EQ(bar.getTitle(), "rectbar");
    EXPECT_EQ(bar.getMessage(), "cannot open the device");
    EXPECT_TRUE(frame->getMessageSlot().countsAsShown());
    EXPECT_EQ(frame->getMessageSlot().getHeight(), MessageBarComponent::kHeight);
    ruvtest::write_component_picture(bar, "message_bar.png");

    // A click on the bar tinges the object's box in this window.
    const int w = bar.getWidth(), h = bar.getHeight();
    PatcherComponent *canvas = frame->getActivePatcherComponent();
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(has_tinge(*canvas));
    // 40 pixels from the left is well away from the close button at the right end, so this counts
    // as a click on the notice itself.
    click(bar, {40, h / 2}, {40, h / 2});
    EXPECT_TRUE(has_tinge(*canvas));

    // A press on the close button, dragged off it and released there, clears nothing.
    click(bar, {w - 8, h / 2}, {w - 60, h / 2});
    EXPECT_EQ(jpatcher_get_obtrusiveerrorcount(patcher), 2);
    EXPECT_TRUE(heard().empty());

    // The release is one pixel away from the press but still on the button, so it closes the
    // notice; the two points need not be equal.
    click(bar, {w - 8, h / 2}, {w - 9, h / 2});
    settle(frame);
    EXPECT_EQ(heard(), std::vector<std::string>{"errordismissed 7"});
    // Closing removes just the entry on show, so the count goes from 2 to 1 and the bar moves on.
    EXPECT_EQ(bar.getMessage(), "second trouble") << "the next error takes its place";
    click(bar, {w - 8, h / 2}, {w - 8, h / 2});
    settle(frame);
    EXPECT_EQ(jpatcher_get_obtrusiveerrorcount(patcher), 0);
    EXPECT_FALSE(frame->getMessageSlot().countsAsShown()) << "nothing left to show";
    EXPECT_EQ(heard().size(), 1u) << "an error without owner tells nobody";
    // Freed only after both notices are closed, so the owner is alive when it is told about its
    // own.
    object_free(owner);
}

TEST_F(GuiObtrusiveErrors, FreedObjectsAndOwnersAreNeverUsed)
{
    // The window matters even though its frame is not used: without one the error would go to the
    // console and there would be no entry to read back.
    ASSERT_NE(show(), nullptr);
    object *raiser = recorder_new();
    object *owner = recorder_new();
    jpatcher_error_obtrusive_owner(patcher, raiser, "gone soon", owner, 1, nullptr, nullptr, nullptr);
    // Both objects go while the entry still refers to them. The entry has to drop the two pointers
    // and keep its text and parameter.
    object_free(raiser);
    object_free(owner);
    // The outputs start with values that are neither null nor 1 for the parameter, so the checks
    // below prove that the call wrote them.
    object *obj = reinterpret_cast<object *>(1), *own = reinterpret_cast<object *>(1);
    const char *message = nullptr;
    long param = -1;
    jpatcher_get_obtrusiveerror(patcher, 0, &obj, &message, &own, &param, nullptr, nullptr, nullptr);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(own, nullptr);
    EXPECT_STREQ(message, "gone soon");
    EXPECT_EQ(param, 1);
    // Clearing an entry normally tells its owner; with the owner gone it must remove the entry and
    // send nothing.
    jpatcher_clear_obtrusiveerror(patcher, 0);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(jpatcher_get_obtrusiveerrorcount(patcher), 0);

    // Missing entries leave the object and the message null.
    jpatcher_get_obtrusiveerror(patcher, 3, &obj, &message, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The list is empty by now, so index 3 is out of range. message still held "gone soon" before
    // the call, so its null shows that outputs are reset for a missing entry too.
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(message, nullptr);
    // A null patcher must be accepted quietly; the test passes if the call simply returns.
    jpatcher_clear_obtrusiveerror(nullptr, 0);
}

TEST_F(GuiObtrusiveErrors, ASubpatcherWithoutAWindowShowsItsErrorsInItsParents)
{
    PatcherFrameComponent *frame = show();
    ASSERT_NE(frame, nullptr);
    object *holder = jpatcher_getboxfromid(patcher, S("obj-2"));
    auto *sub = static_cast<jpatcher *>(object_method(holder, S("subpatcher"), 0L, nullptr));
    ASSERT_NE(sub, nullptr);
    // Only the parent has been shown. The entry is stored with the parent and not merely displayed
    // there, so the counts are 0 for the subpatcher and 1 for the parent.
    jpatcher_error_obtrusive(sub, reinterpret_cast<object *>(sub), "inside trouble", nullptr, nullptr,
                             nullptr);
    EXPECT_EQ(jpatcher_get_obtrusiveerrorcount(sub), 0);
    EXPECT_EQ(jpatcher_get_obtrusiveerrorcount(patcher), 1);
    settle(frame);
    EXPECT_EQ(frame->getMessageBar().getMessage(), "inside trouble");
}

TEST_F(GuiObtrusiveErrors, CommandLinksGoToTheApplicationAndOnlyWebLinksOpen)
{
    object *app = recorder_new();
    // The object bound to this symbol receives the commands. Symbols are global, so the old
    // binding is saved and put back before app is freed; otherwise later messages would reach a
    // dead object.
    void *saved = S("ruv")->thing;
    S("ruv")->thing = app;
    struct Case {
        const char *link;
        std::vector<std::string> heard;
    };
    // The prefix must stand at the very start and in lower case, and something other than blanks
    // must follow it. The first word after it becomes the selector and the rest become arguments.
    const Case cases[] = {
        {"ruv:openfile lesson one", {"openfile lesson one"}},
        {"ruv:", {}},
        {"ruv:   ", {}},
        {"http://example.org/ruv:x", {}},
        {"RUV:openfile", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        heard().clear();
        jpatcher_obtrusiveerror_linkclicked(patcher, nullptr, c.link);
        EXPECT_EQ(heard(), c.heard);
    }
    S("ruv")->thing = saved;
    object_free(app);

    struct Web {
        const char *text, *url;
        bool opens;
    };
    // The scheme has to match as a whole, so httpx is refused although it begins with http. With
    // an empty URL the text itself is taken as the address, as in the second entry.
    const Web links[] = {
        {"help", "https://example.org/help", true},
        {"http://example.org/a", "", true},
        {"run", "javascript:alert(1)", false},
        {"files", "file:///etc/passwd", false},
        {"sneaky", "httpx://example.org", false},
        // Opened as one argument of the opener, never read by a shell.
        {"shell", "http://example.org/$(touch x);ls", true},
    };
    for (const Web &l : links) {
        SCOPED_TRACE(l.text);
        opened().clear();
        RuvHyperlinkButton link(l.text, juce::URL(l.url));
        link.triggerClick();
        // triggerClick only posts the click, so the loop must run while the button still exists,
        // or nothing would be opened.
        ruvtest::run_loop(10);
        // An assertion rather than an expectation, because the line that reads the first element
        // relies on it.
        ASSERT_EQ(opened().size(), l.opens ? 1u : 0u);
        if (l.opens) {
            EXPECT_EQ(opened()[0].toString(true), *l.url ? l.url : l.text);
        }
    }
}

TEST_F(GuiObtrusiveErrors, AWebLinkAsksTheApplicationToLaunchTheBrowser)
{
    // Removes the recording opener from SetUp, so that the button falls back on sending
    // launchbrowser to the application.
    RuvHyperlinkButton::setOpener(nullptr);
    object *app = recorder_new();
    void *saved = S("ruv")->thing;
    S("ruv")->thing = app;
    RuvHyperlinkButton web("help", juce::URL("https://example.org/help"));
    web.triggerClick();
    RuvHyperlinkButton other("run", juce::URL("javascript:alert(1)"));
    other.triggerClick();
    // Delivers both posted clicks. The list then holds a single entry, so the javascript link sent
    // nothing.
    ruvtest::run_loop(10);
    EXPECT_EQ(heard(), std::vector<std::string>{"launchbrowser https://example.org/help"});
    S("ruv")->thing = saved;
    object_free(app);
}

TEST_F(GuiObtrusiveErrors, TheBarsLinkAndCheckBox)
{
    MessageBarComponent bar;
    bar.setSize(600, MessageBarComponent::kHeight);
    juce::String none;
    symbol *pref = S("obtrusive_test_dontshow");
    // Starts from 0 so that the notice is not suppressed; the entry is deleted at the end because
    // the preferences outlive the test.
    dictionary_appendlong(simpleprefs_dictionary(), pref, 0);

    // setMessage answers true when there is nothing to show, either for want of a message or
    // because the preference is set, and false when the notice is up.
    EXPECT_TRUE(bar.setMessage("print", "", "more", "https://example.org", pref, none)) << "no message";
    EXPECT_FALSE(bar.setMessage("print", "needs a file", "more", "", pref, none));
    ASSERT_NE(bar.getLinkButton(), nullptr);
    EXPECT_EQ(bar.getLinkButton()->getURL().toString(false), "more") << "the text is the link without a URL";
    ASSERT_NE(bar.getCheckBox(), nullptr);
    EXPECT_EQ(bar.getCheckBox()->getButtonText(), "Don't show again");
    EXPECT_TRUE(bar.getCheckBox()->isVisible());
    ruvtest::write_component_picture(bar, "message_bar_link.png");

    // Narrowing from 600 to 200 pixels hides the check box without destroying it, so its state can
    // still be changed.
    bar.setSize(200, MessageBarComponent::kHeight);
    ASSERT_NE(bar.getCheckBox(), nullptr) << "a narrow bar keeps its check box";
    EXPECT_FALSE(bar.getCheckBox()->isVisible());

    // Ticked, the choice is kept, and the notice stays away from then on.
    bar.getCheckBox()->setToggleState(true, juce::sendNotificationSync);
    // The synchronous notification has already run the handler, so the preference can be read
    // without a turn of the loop.
    atom_long seen = 0;
    dictionary_getlong(simpleprefs_dictionary(), pref, &seen);
    EXPECT_EQ(seen, 1);
    // The same title and message gave false earlier; now the stored 1 suppresses the notice, and
    // the old link and check box are removed.
    EXPECT_TRUE(bar.setMessage("print", "needs a file", "", "", pref, none));
    EXPECT_EQ(bar.getCheckBox(), nullptr);
    EXPECT_EQ(bar.getLinkButton(), nullptr);
    dictionary_deleteentry(simpleprefs_dictionary(), pref);
}

TEST_F(GuiObtrusiveErrors, TheBarPaintsItsNotice)
{
    MessageBarComponent bar;
    bar.setSize(400, MessageBarComponent::kHeight);
    juce::String none;
    bar.setMessage("sfplay", "cannot read the file", "", "", nullptr, none);
    const juce::Image image = ruvtest::write_component_picture(bar, "message_bar_notice.png");
    // Both samples are taken in the middle column, away from the close button: row 1 near the top
    // of the fill and row 23 near its end, just above the line at row 25.
    const juce::Colour top = image.getPixelAt(200, 1), bottom = image.getPixelAt(200, 23);
    EXPECT_NEAR(top.getRed(), 255, 3);
    EXPECT_NEAR(top.getBlue(), 180, 6);
    EXPECT_LT(bottom.getBlue(), top.getBlue()) << "the fill darkens downwards";
    EXPECT_EQ(image.getPixelAt(200, 25), juce::Colour(182, 186, 192)) << "the bottom line";
    // Works out to pixel (388, 8). The fill has a red of about 255 at the top, so a value under
    // 200 shows that the disc was painted over it.
    const juce::Colour disc = image.getPixelAt(400 - 7 - 6 + 1, 7 + 1);
    EXPECT_LT(disc.getRed(), 200) << "the close button's grey disc";
}

TEST_F(GuiObtrusiveErrors, APatcherTheDebuggerIsStoppedInRefusesToClose)
{
    EXPECT_EQ(jpatcher_forbidclose(patcher), nullptr) << "nothing on the debugger's stack";
    msg_stack_init();
    t_msg_stack *stack = msg_stack_current();
    ASSERT_NE(stack, nullptr);
    // Makes it look as if box were in the middle of handling a bang, which is what the close check
    // searches the stack for.
    msg_stack_push(stack, box, S("bang"), 0, nullptr);
    ConsoleCapture console;
    // The answer is the object that stands in the way, not a flag; null means the patcher may
    // close.
    EXPECT_EQ(jpatcher_forbidclose(patcher), box);
    // Popped before TearDown frees the patcher, so the stack keeps no pointer to a freed box, and
    // the last check sees that closing is allowed again.
    msg_stack_pop(stack);
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"patcher cannot be closed because objects are in use by debugger"});
    EXPECT_EQ(jpatcher_forbidclose(patcher), nullptr);
}
