// The pop-up patcher holder under the launcher's private X server, driven through
// XTEST: what makes a holder, the controller's options and resize limits, clicks on a
// box, on the background and in another window, keys, hovering, the prototype button,
// the requests and their atoms as a recording controller hears them, and a holder freed
// while it is shown.
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "graphics/jgraphics/jmouse_internal.h"
#include "console_capture.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/jpatcherholder.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Names of the objects the recordings mention.
std::map<const void *, std::string> g_names;
// What the controller, the target and the boxes heard, in order.
std::vector<std::string> g_heard;
// The controller's answers by request, its options and its resize limits.
std::map<std::string, atom> g_answers;
// Option bits that ctl_holderoptions hands out. Set them before make_holder: the test that uses 1
// | 4 finds its constrainer as soon as the holder is made.
int32_t g_options = 0;
// In order: minimum width, minimum height, maximum width, maximum height. A first number of -1
// means that no limits are asked for.
double g_limits[4] = {-1, 0, 0, 0};

// Looks the address up without following it, so a pointer to a freed object can still be named. An
// address not listed in g_names reads "?", a null one "null".
std::string name_of(const void *o)
{
    const auto it = g_names.find(o);
    return it == g_names.end() ? (o ? "?" : "null") : it->second;
}

// Puts a space before each atom, so the text can be joined straight to a selector: "clickaction"
// with three objects gives "clickaction T V A", and no atoms leave the bare "invisaction".
std::string describe(long ac, const atom *av)
{
    std::string text;
    for (long i = 0; i < ac; ++i) {
        text += ' ';
        switch (atom_gettype(av + i)) {
        case atomtype_obj: text += name_of(atom_getobj(av + i)); break;
        case atomtype_long: text += std::to_string(atom_getlong(av + i)); break;
        case atomtype_float: {
            char b[32];
            // %g drops a zero fraction: a width of 300.0 reads "300", the same text as the integer
            // 300.
            std::snprintf(b, sizeof b, "%g", atom_getfloat(av + i));
            text += b;
            break;
        }
        case atomtype_sym: text += atom_getsym(av + i)->name; break;
        // An atom of another type still takes a place in the line, so the ones after it keep their
        // position.
        default: text += "-";
        }
    }
    return text;
}

// Has no state of its own: answers, options and limits are in the globals above. One class can
// therefore serve as controller and as target, told apart by their names in g_names.
struct Controller {
    object ob;
};

// One method for nine requests. The selector is both the start of the recorded line and the key of
// the prepared answer, so a test scripts a reply by setting g_answers["clickaction"] before the
// click.
long ctl_request(Controller *, symbol *s, long ac, atom *av, atom *rv)
{
    g_heard.push_back(std::string(s->name) + describe(ac, av));
    // Without a prepared answer rv stays as the caller left it. An answer is not used up: the same
    // request gets it again until the test replaces it.
    if (const auto it = g_answers.find(s->name); it != g_answers.end() && rv) *rv = it->second;
    return 0;
}

// Registered as atomtype_cant, so it gets the caller's raw pointer and writes the flags through
// it; no atoms are involved.
void ctl_holderoptions(Controller *, int32_t *flags)
{
    *flags = g_options;
}

// Fills the caller's array, which must have room for four doubles. The numbers go out unchecked,
// NaN and infinity too, because judging them is the holder's part.
void ctl_resizelimits(Controller *, double *limits)
{
    std::copy(g_limits, g_limits + 4, limits);
}

// Records who received the message. The controller is of the same class, so "showtarget to C"
// would appear if the message went to the wrong object.
void target_showtarget(Controller *x)
{
    g_heard.push_back("showtarget to " + name_of(x));
}

// Makes and registers the class on the first call and gives the same one from then on, so each
// test can call it without registering the name twice.
ruvclass *controller_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("holdertest_controller", nullptr, nullptr, sizeof(Controller), nullptr, 0);
        // atomtype_gimmeback passes the selector, the atoms and a place for the answer, which is
        // the parameter list of ctl_request. A request missing from this list would be neither
        // recorded nor answered.
        for (const char *r : {"trackaction", "clickaction", "doubleclickaction", "keyaction", "caption",
                              "specialcount", "specialclick", "invisaction", "resizeaction"})
            class_addmethod(k, reinterpret_cast<method>(ctl_request), r, atomtype_gimmeback, 0);
        class_addmethod(k, reinterpret_cast<method>(ctl_holderoptions), "holderoptions", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(ctl_resizelimits), "resizelimits", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(target_showtarget), "showtarget", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A box that tells its mouse messages.
struct HeldBox {
    // Must stay the first member: the same address is used as object, as jbox and as HeldBox, and
    // hb_new casts between them.
    jbox b;
};
// Null until register_heldbox has run; hb_new allocates from it.
ruvclass *g_heldbox = nullptr;

// Leaves out position and modifiers, so a line such as "mousedown A" can be compared exactly
// wherever in the box the pointer was.
long hb_mouse(HeldBox *x, const char *what)
{
    g_heard.push_back(std::string(what) + " " + name_of(x));
    return 0;
}
long hb_down(HeldBox *x, object *, double, double, long)
{
    return hb_mouse(x, "mousedown");
}
long hb_up(HeldBox *x, object *, double, double, long)
{
    return hb_mouse(x, "mouseup");
}
long hb_double(HeldBox *x, object *, double, double, long)
{
    return hb_mouse(x, "mousedoubleclick");
}

// Builds the box in steps: memory from the class, the jbox part from the arguments, the box itself
// as its inlet's object, and jbox_ready last, when the rest is in place.
HeldBox *hb_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<HeldBox *>(object_alloc(g_heldbox));
    if (!x) return nullptr;
    // A box whose jbox part could not be made is given back here, and the caller gets null instead
    // of a half-built box.
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    jbox_setinlet(&x->b, reinterpret_cast<object *>(x));
    jbox_ready(&x->b);
    return x;
}

// The jbox part is all there is to release; HeldBox adds no members of its own.
void hb_free(HeldBox *x)
{
    jbox_free(&x->b);
}

void register_heldbox()
{
    // SetUp calls this for each test, but the class lasts as long as the program, so later calls
    // must do nothing.
    if (g_heldbox) return;
    g_heldbox = class_new("heldbox", reinterpret_cast<method>(hb_new), reinterpret_cast<method>(hb_free),
                          sizeof(HeldBox), nullptr, atomtype_gimme, 0);
    g_heldbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_heldbox, 0);
    class_addmethod(g_heldbox, reinterpret_cast<method>(hb_down), "mousedown", atomtype_cant, 0);
    class_addmethod(g_heldbox, reinterpret_cast<method>(hb_up), "mouseup", atomtype_cant, 0);
    class_addmethod(g_heldbox, reinterpret_cast<method>(hb_double), "mousedoubleclick", atomtype_cant, 0);
    // Registered under "box", unlike the controller's "nobox", as it is a class that patchers make
    // boxes from: make_box names it in "ruvclass".
    class_register(S("box"), g_heldbox);
}

// Owns a patcher with two boxes, its view, a controller and a target. A test sets g_answers, makes
// a holder itself or through show(), sends input and then compares the lines in g_heard.
class GuiPatcherHolder : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_heldbox();
        // The recording and the scripted replies are globals that outlive the fixture; without
        // this reset one test's answers would steer the next.
        g_heard.clear();
        g_answers.clear();
        g_names.clear();
        g_options = 0;
        std::fill(g_limits, g_limits + 4, 0.0);
        // Back to "not asked", so a holder gets limits just in the test that sets them.
        g_limits[0] = -1;
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object_attr_setlong(p, S("locked"), 1);
        // Dark, so that the white highlight frame shows.
        object_attr_setparse(p, S("bgcolor"), "0.2 0.2 0.3 1");
        // Both colours are set so that the background is the same dark one whether the view is
        // locked or not.
        object_attr_setparse(p, S("locked_bgcolor"), "0.2 0.2 0.3 1");
        atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        // A covers x 20 to 80 and y 20 to 40, B the same columns from y 70 to 90. The point (200,
        // 140) used below as empty background is clear of both.
        a = make_box(p, R"({"ruvclass": "heldbox", "patching_rect": [20, 20, 60, 20]})");
        b = make_box(p, R"({"ruvclass": "heldbox", "patching_rect": [20, 70, 60, 20]})");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        controller = static_cast<object *>(object_alloc(controller_class()));
        target = static_cast<object *>(object_alloc(controller_class()));
        // Filled once all five objects exist, since their addresses are the keys. The recorded "T
        // V A" thus reads target, view, box A.
        g_names = {{a, "A"}, {b, "B"}, {view, "V"}, {controller, "C"}, {target, "T"}};
    }
    // Frees the holder first, as it was made from the view, the target and the controller, and the
    // view before its patcher. The null checks matter because this also runs when SetUp stopped
    // early or skipped.
    void TearDown() override
    {
        if (holder) object_free(holder);
        if (other) delete other;
        if (view) object_free(view);
        if (p) object_free(p);
        if (controller) object_free(controller);
        if (target) object_free(target);
        PatcherTest::TearDown();
    }

    // Gives null when the holder refuses its atoms. Otherwise the caller owns the result, and
    // storing it in the member holder leaves the freeing to TearDown.
    object *make_holder(std::vector<atom> args)
    {
        return static_cast<object *>(
            object_new_typed(S("nobox"), S("jpatcherholder"), long(args.size()), args.data()));
    }
    // Asks the holder for its window by message. The result is null if nothing was filled in or
    // the component is of another type. The window goes away with its holder, so don't keep the
    // pointer longer.
    JPatcherHolderComponent *window_of(object *h)
    {
        juce::Component *c = nullptr;
        object_method(h, S("getdefaultfocuscomponent"), &c);
        return dynamic_cast<JPatcherHolderComponent *>(c);
    }
    // A shown holder at (100, 100) with a 240 x 160 canvas.
    void show()
    {
        // The pointer away from where the window comes, so that no hover meets it.
        if (input.ok()) input.move(5, 5);
        holder = make_holder({ruvtest::aobj(view), ruvtest::aobj(target), ruvtest::aobj(controller)});
        ASSERT_NE(holder, nullptr);
        window = window_of(holder);
        ASSERT_NE(window, nullptr);
        rect r{100, 100, 240, 160};
        // The rectangle is set before the window is shown, so that it comes up at the known place,
        // clear of the pointer parked at (5, 5).
        object_method(holder, S("setrect"), &r);
        object_method(holder, S("vis"));
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return window->isShowing() && window->getPeer(); }));
        ASSERT_TRUE(window->isCurrentlyModal(false));
        // Keys sent through the X server go to the focused window, so the tests that type need the
        // focus to have arrived.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return window->hasKeyboardFocus(true); }));
        // Lets late events of the opening arrive before the recording is emptied; a test then
        // starts with no lines.
        ruvtest::run_loop(100);
        g_heard.clear();
    }
    // In screen coordinates, which is what the simulated pointer takes. A box without a component
    // gives (0, 0).
    juce::Point<int> centre_of(object *box)
    {
        BoxComponent *c = canvas->boxComponentFromBox(box);
        return c ? c->getScreenBounds().getCentre() : juce::Point<int>();
    }
    void click(juce::Point<int> at, int count = 1) { input.clicks(at.x, at.y, count); }
    // Compares whole lines: "mouseup" alone does not match "mouseup A".
    bool heard(const std::string &line) const
    {
        return std::find(g_heard.begin(), g_heard.end(), line) != g_heard.end();
    }
    // Runs the loop until the line was heard.
    bool hears(const std::string &line)
    {
        // Input travels through the X server and comes back as events, so a line can't be expected
        // right after the click. False means it did not come in time.
        return ruvtest::run_loop_until([&] { return heard(line); });
    }
    bool hides()
    {
        return ruvtest::run_loop_until([&] { return !window->isVisible(); });
    }
    // What was heard from the first line of the kind on.
    std::string heard_from(const std::string &first) const
    {
        // Skips what came earlier, such as "trackaction" lines from the pointer crossing a box on
        // its way to the click. The text is empty if the first line was not heard.
        std::string text;
        bool on = false;
        for (const auto &line : g_heard) {
            on = on || line == first;
            if (on) text += line + "\n";
        }
        return text;
    }
    std::string all_heard() const
    {
        std::string text;
        for (const auto &line : g_heard) text += line + "\n";
        return text;
    }

    ruvtest::XInput input;
    jpatcher *p = nullptr;
    object *view = nullptr;
    PatcherComponent *canvas = nullptr;
    object *a = nullptr, *b = nullptr;
    object *controller = nullptr, *target = nullptr;
    // A test that frees the holder itself must set this to null, or TearDown frees it a second
    // time.
    object *holder = nullptr;
    // Belongs to the holder and dangles once that is freed.
    JPatcherHolderComponent *window = nullptr;
    // Owned by the fixture and deleted in TearDown, so it is removed even if the test stops early.
    juce::Component *other = nullptr;
};

TEST_F(GuiPatcherHolder, IsMadeOnlyFromAViewWithACanvasATargetAndAController)
{
    atom bare = ruvtest::along(3);
    // The last case passes the target where the view belongs: a real object, but one that has no
    // canvas to give.
    const std::vector<std::pair<const char *, std::vector<atom>>> refused = {
        {"no atoms", {}},
        {"two atoms", {ruvtest::aobj(view), ruvtest::aobj(target)}},
        {"a number first", {bare, ruvtest::aobj(target), ruvtest::aobj(controller)}},
        {"a null view", {ruvtest::aobj(nullptr), ruvtest::aobj(target), ruvtest::aobj(controller)}},
        {"a view without a canvas", {ruvtest::aobj(target), ruvtest::aobj(target), ruvtest::aobj(controller)}},
    };
    for (const auto &[what, args] : refused) EXPECT_EQ(make_holder(args), nullptr) << what;
    // A refused holder must not have sent the controller anything either.
    EXPECT_TRUE(g_heard.empty()) << all_heard();

    holder = make_holder({ruvtest::aobj(view), ruvtest::aobj(target), ruvtest::aobj(controller)});
    ASSERT_NE(holder, nullptr);
    window = window_of(holder);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getContentComponent(), canvas);
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(object_method(holder, S("paintsbackground")), reinterpret_cast<void *>(1));
    const int flags = window->getDesktopWindowStyleFlags();
    EXPECT_EQ(flags & (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow), 0);
    // The screen covers the canvas and follows it, telling the controller its new size.
    PatcherClickScreen *screen = window->getClickScreen();
    ASSERT_NE(screen, nullptr);
    // JUCE reports a size change within setSize, so the screen's bounds and the request can be
    // checked without running the loop.
    canvas->setSize(300, 200);
    EXPECT_EQ(screen->getBounds(), canvas->getLocalBounds());
    EXPECT_TRUE(heard("resizeaction 300 200")) << all_heard();

    // The content rectangle comes back as it was set.
    rect r{110.4, 90, 250, 170}, back{};
    object_method(holder, S("setrect"), &r);
    object_method(holder, S("getrect"), &back);
    // Joined into one text so that a failure shows all four numbers. The fraction of 110.4 is not
    // kept: 110 is expected.
    EXPECT_EQ(std::to_string(int(back.x)) + " " + std::to_string(int(back.y)) + " " +
                  std::to_string(int(back.width)) + " " + std::to_string(int(back.height)),
              "110 90 250 170");
}

TEST_F(GuiPatcherHolder, AControllerWithoutTheRequestsAnswersNothingQuietly)
{
    // Same struct as the recording controller but with no methods, so each request the holder
    // sends meets an object that does not know it.
    static ruvclass *quiet = [] {
        ruvclass *k = class_new("holdertest_quiet", nullptr, nullptr, sizeof(Controller), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    object *bare = static_cast<object *>(object_alloc(quiet));
    // Starts before the holder is made, so that complaints about the messages sent while making it
    // are caught too.
    ConsoleCapture console;
    holder = make_holder({ruvtest::aobj(view), ruvtest::aobj(target), ruvtest::aobj(bare)});
    ASSERT_NE(holder, nullptr);
    window = window_of(holder);
    object_method(holder, S("vis"));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return window->isShowing(); }));
    canvas->setSize(200, 120);
    window->closeByController();
    EXPECT_FALSE(window->isVisible());
    // The target is still of the recording class and hears its message; requests to the bare
    // controller leave no line.
    EXPECT_EQ(all_heard(), "showtarget to T\n");
    // The text after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(console.texts().empty()) << console.texts().front();
    // Freed here instead of in TearDown because the holder must go before its controller, which is
    // local to this test.
    object_free(holder);
    holder = nullptr;
    object_free(bare);
}

TEST_F(GuiPatcherHolder, TheControllersOptionsAndOnlyUsableResizeLimitsAreTaken)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        double limits[4];
        bool taken;
    } cases[] = {
        {"usable", {100, 80, 400, 300}, true},      {"not asked", {-1, 0, 0, 0}, false},
        {"not finite", {100, nan, 400, 300}, false}, {"infinite", {100, 80, inf, 300}, false},
        {"not positive", {0, 80, 400, 300}, false},  {"minimum above maximum", {500, 80, 400, 300}, false},
    };
    for (const Case &c : cases) {
        std::copy(c.limits, c.limits + 4, g_limits);
        object *h = make_holder({ruvtest::aobj(view), ruvtest::aobj(target), ruvtest::aobj(controller)});
        ASSERT_NE(h, nullptr) << c.what;
        JPatcherHolderComponent *w = window_of(h);
        juce::ComponentBoundsConstrainer *limits = w->getConstrainer();
        // Checks the minimum width and the maximum height. In the NaN and infinity cases both of
        // these are usable numbers, so the check also shows that one bad number drops the whole
        // set.
        EXPECT_EQ(limits != nullptr && limits->getMinimumWidth() == 100 && limits->getMaximumHeight() == 300,
                  c.taken)
            << c.what;
        // Freed before the next round, since a component can have one parent at a time and each
        // holder takes the same canvas.
        object_free(h);
    }

    // Resizable with its own constrainer: the limits go there, and a new rectangle
    // fixes its aspect ratio.
    g_options = 1 | 4;
    const double usable[4] = {100, 80, 400, 300};
    std::copy(usable, usable + 4, g_limits);
    holder = make_holder({ruvtest::aobj(view), ruvtest::aobj(target), ruvtest::aobj(controller)});
    ASSERT_NE(holder, nullptr);
    window = window_of(holder);
    ASSERT_NE(window->getOwnConstrainer(), nullptr);
    EXPECT_EQ(window->getConstrainer(), window->getOwnConstrainer());
    EXPECT_EQ(window->getOwnConstrainer()->getMinimumHeight(), 80);
    EXPECT_TRUE(window->isResizable());
    rect r{0, 0, 200, 100};
    object_method(holder, S("setrect"), &r);
    // 200 by 100 gives 2.0.
    EXPECT_DOUBLE_EQ(window->getOwnConstrainer()->getFixedAspectRatio(), 2.0);
}

TEST_F(GuiPatcherHolder, AClickOnABoxGoesToItOrClosesAsTheControllerSays)
{
    ASSERT_TRUE(input.ok());
    show();
    g_answers["clickaction"] = ruvtest::along(-1);
    click(centre_of(a));
    // The release is the last of the expected lines; once it is heard, the whole sequence can be
    // compared.
    EXPECT_TRUE(hears("mouseup A")) << all_heard();
    EXPECT_EQ(heard_from("clickaction T V A"), "clickaction T V A\nmousedown A\nmouseup A\n");
    EXPECT_TRUE(window->isVisible());

    // The background takes no request and closes nothing; a press there drags the window.
    g_heard.clear();
    const juce::Point<int> start = window->getPosition();
    const juce::Point<int> empty = canvas->getScreenPosition() + juce::Point<int>(200, 140);
    ruvtest::press_and_move(input, empty, empty + juce::Point<int>(30, 20));
    // The window must follow the pointer by the same (30, 20). The button is still down during
    // this wait and is released below.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return window->getPosition() == start + juce::Point<int>(30, 20); }))
        << window->getPosition().toString();
    input.button(1, false);
    // Gives the release time to arrive; otherwise the missing "clickaction" below would prove
    // nothing.
    ruvtest::run_loop(50);
    EXPECT_EQ(all_heard().find("clickaction"), std::string::npos) << all_heard();
    EXPECT_TRUE(window->isVisible());

    // An answer of 1 closes: the controller is told, the view hides, and the target
    // hears "showtarget".
    g_heard.clear();
    g_answers["clickaction"] = ruvtest::along(1);
    click(centre_of(b));
    EXPECT_TRUE(hides()) << all_heard();
    EXPECT_EQ(heard_from("clickaction T V B"), "clickaction T V B\ninvisaction\nshowtarget to T\n");
    EXPECT_FALSE(window->isCurrentlyModal(false));
    EXPECT_EQ(patcherview_get_visible(view), 0);
}

TEST_F(GuiPatcherHolder, ADoubleClickOnABoxGoesToItOrCloses)
{
    ASSERT_TRUE(input.ok());
    show();
    // An answer of 0 neither passes the click on nor closes, so the window is still there for the
    // second click and the box hears no "mousedown" from the first.
    g_answers["clickaction"] = ruvtest::along(0);
    g_answers["doubleclickaction"] = ruvtest::along(-1);
    click(centre_of(a), 2);
    EXPECT_TRUE(hears("mousedoubleclick A")) << all_heard();
    EXPECT_EQ(heard_from("doubleclickaction T V A"), "doubleclickaction T V A\nmousedoubleclick A\n");
    EXPECT_TRUE(window->isVisible());

    g_heard.clear();
    g_answers["doubleclickaction"] = ruvtest::along(1);
    click(centre_of(a), 2);
    EXPECT_TRUE(hides()) << all_heard();
    EXPECT_EQ(heard_from("doubleclickaction T V A"), "doubleclickaction T V A\ninvisaction\nshowtarget to T\n");
}

TEST_F(GuiPatcherHolder, AClickInAnotherWindowClosesWithoutTellingTheController)
{
    ASSERT_TRUE(input.ok());
    // Made before the holder is shown, so the holder comes up last with the focus. It starts at x
    // 500, well past the holder's canvas, which ends at x 340.
    other = new juce::Component;
    other->setBounds(500, 100, 120, 100);
    other->addToDesktop(0);
    other->setVisible(true);
    show();
    click(other->getScreenBounds().getCentre());
    EXPECT_TRUE(hides());
    // The exact text also rules out "clickaction" and "invisaction".
    EXPECT_EQ(all_heard(), "showtarget to T\n");
    EXPECT_FALSE(window->isOnDesktop());
    EXPECT_EQ(patcherview_get_visible(view), 0);
}

TEST_F(GuiPatcherHolder, KeysMoveTheHighlightShowTheButtonAndClose)
{
    ASSERT_TRUE(input.ok());
    show();
    PatcherClickScreen *screen = window->getClickScreen();
    ASSERT_NE(screen, nullptr);
    const long returnCode = ruv_keycode_from_juce_keycode(juce::KeyPress::returnKey);

    // An object answer highlights it, with its caption and its prototype button.
    g_answers["keyaction"] = ruvtest::aobj(b);
    g_answers["caption"] = ruvtest::asym("Bee");
    g_answers["specialcount"] = ruvtest::along(3);
    // 0xff0d is the X keysym for Return; the controller hears it as returnCode.
    input.key(0xff0d, true);
    input.key(0xff0d, false);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return screen->getTrackingBox() == b; })) << all_heard();
    // The box is "null" because nothing was highlighted yet when the key came.
    EXPECT_TRUE(heard("keyaction T V null " + std::to_string(returnCode))) << all_heard();
    EXPECT_TRUE(heard("specialcount T V B")) << all_heard();
    EXPECT_TRUE(heard("caption T V B")) << all_heard();
    EXPECT_EQ(screen->getTrackingCaption(), S("Bee"));
    PrototypeButtonComponent *button = screen->getPrototypeButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getCount(), 3);
    // Centred on the box, across its top edge.
    const juce::Rectangle<int> boxArea = canvas->boxComponentFromBox(b)->getScreenBounds();
    const juce::Rectangle<int> buttonArea = button->getScreenBounds();
    EXPECT_NEAR(buttonArea.getCentreX(), boxArea.getCentreX(), 2);
    // The box is 20 high, so its top edge lies 10 above its centre.
    EXPECT_NEAR(buttonArea.getCentreY(), centre_of(b).y - 10, 2);
    ruvtest::run_loop(100);
    const juce::Image shot = ruvtest::write_component_picture(*window, "patcherholder_highlight.png");
    // The highlight frame is white, 4 pixels outside the box's left edge (x 20, y 70 to 90).
    int left = 0, middle = 0;
    // (20, 80) is the middle of B's left edge on the canvas. It goes to the click screen's
    // coordinates and then to the window's, because the picture is of the window.
    canvas->getZoomController().canvasToComponentPosition(screen, 20, 80, left, middle);
    const juce::Point<int> edge = window->getLocalPoint(screen, juce::Point<int>(left, middle));
    EXPECT_GT(shot.getPixelAt(edge.x - 4, edge.y).getBrightness(), 0.9f);
    // Ten pixels out the frame has ended and the background shows, whose brightness is its largest
    // part, 0.3.
    EXPECT_LT(shot.getPixelAt(edge.x - 10, edge.y).getBrightness(), 0.5f);

    // A click on the button asks the controller and drops the highlight.
    g_heard.clear();
    g_answers["specialclick"] = ruvtest::along(1);
    // Uses the rectangle saved earlier, as the button itself is gone after the click.
    click(buttonArea.getCentre());
    EXPECT_TRUE(hears("specialclick T V B")) << all_heard();
    EXPECT_EQ(screen->getPrototypeButton(), nullptr);
    EXPECT_EQ(screen->getTrackingBox(), nullptr);

    // A long other than 1 is not used; 1 closes.
    g_heard.clear();
    g_answers["keyaction"] = ruvtest::along(1);
    input.key(0xff0d, true);
    input.key(0xff0d, false);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !window->isVisible(); })) << all_heard();
    EXPECT_TRUE(heard("invisaction")) << all_heard();
    EXPECT_TRUE(heard("showtarget to T")) << all_heard();
}

TEST_F(GuiPatcherHolder, HoveringABoxWithACaptionHighlightsIt)
{
    ASSERT_TRUE(input.ok());
    show();
    PatcherClickScreen *screen = window->getClickScreen();
    g_answers["trackaction"] = ruvtest::asym("Ay");
    const juce::Point<int> at = centre_of(a);
    // Two moves with the loop run between them: the pointer first enters the box 5 pixels left of
    // its centre, then moves within it, as a hand would.
    input.move(at.x - 5, at.y);
    ruvtest::run_loop(50);
    input.move(at.x, at.y);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return screen->getTrackingBox() == a; })) << all_heard();
    EXPECT_TRUE(heard("trackaction T V A")) << all_heard();
    EXPECT_EQ(screen->getTrackingCaption(), S("Ay"));
    ruvtest::write_component_picture(*window, "patcherholder_caption.png");

    // Off the boxes: nothing highlighted.
    const juce::Point<int> empty = canvas->getScreenPosition() + juce::Point<int>(200, 140);
    input.move(empty.x, empty.y);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return screen->getTrackingBox() == nullptr; }));
}

TEST_F(GuiPatcherHolder, AHolderFreedWhileShownLeavesTheModalStateAndHides)
{
    show();
    // Becomes null when the window is deleted, so the deletion can be checked without touching the
    // member window, which dangles by then.
    juce::Component::SafePointer<juce::Component> w(window);
    object_free(holder);
    holder = nullptr;
    EXPECT_EQ(w.getComponent(), nullptr);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // The canvas belongs to the view and outlives the window; it must be detached, not deleted.
    EXPECT_EQ(canvas->getParentComponent(), nullptr);
    // The canvas no longer holds a click screen.
    for (juce::Component *c : canvas->getChildren())
        EXPECT_EQ(dynamic_cast<PatcherClickScreen *>(c), nullptr);
    // Lets messages still queued for the freed window run out here, where a crash would count
    // against this test.
    ruvtest::run_loop(50);
}

}  // namespace
