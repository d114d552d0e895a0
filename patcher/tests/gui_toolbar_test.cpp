// Patcher toolbars under the launcher's private X server, in a small frame of the
// test's own around a plain canvas stand-in: the items each edge gets from a toolbar
// group or a plain toolbar, their sizes and places along horizontal and vertical
// toolbars, pin states read from the patcher and the pin rules, unpinned toolbars
// sliding in near their edge and out again, clicks through the X server running
// commands, item states following their commands, menu buttons with a quick click
// and a long press, captions, the edit menu's entries, icons recoloured for the
// theme (pictures/toolbars_window.png), and buttons dragged out of their toolbar onto
// a component that takes drops (pictures/toolbar_drag_image.png).
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/drag_recipient.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jdrag.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "x_input.h"

namespace fs = std::filesystem;
using namespace patcher_test;
using Position = PatcherToolbarComponent::Position;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// ---- the commands' receiver ---------------------------------------------------------

std::vector<std::string> g_calls;
// Commands reported as disabled. Only the presence of a name counts, not the number stored with
// it, so enabling a command again means erasing its entry or clearing the map.
std::map<std::string, long> g_disabled;

struct Target {
    object ob;
};

// One handler serves all the test's commands and tells them apart by the message symbol.
// "tbswitch" also flips its stored command state, 0 to 1 and back, which is what the toggle button
// is expected to show after a click.
void target_command(Target *, symbol *s, long, atom *)
{
    g_calls.push_back(s->name);
    if (s == S("tbswitch")) {
        long state = 0;
        jmenu_command_getstate(s, &state);
        jmenu_command_setstate(s, state ? 0 : 1);
    }
}

// Answers 0 for a disabled command and 1 otherwise. Toolbars ask for this when they update, so a
// test that changes g_disabled has to call updateToolbar before it looks at a button.
long target_updatecommand(Target *, symbol *s, long *)
{
    return g_disabled.count(s->name) ? 0 : 1;
}

object *target()
{
    static object *t = [] {
        ruvclass *c = class_new("toolbartest_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        for (const char *m : {"tbswitch", "tbplain", "tbmenudefault", "tbpermanent", "tbhidden", "tbdrag"})
            class_addmethod(c, reinterpret_cast<method>(target_command), m, atomtype_gimme, 0);
        class_addmethod(c, reinterpret_cast<method>(target_updatecommand), "updatecommand", atomtype_cant, 0);
        class_register(S("nobox"), c);
        auto *o = static_cast<object *>(object_alloc(c));
        // Binds the receiver to a symbol so that it can be reached by name. It is made once and
        // never freed here, so the binding holds for every test in the process.
        S("toolbartarget")->thing = o;
        return o;
    }();
    return t;
}

// A toolbar control class: made with its item and definition, it answers
// "createcomponent" with a component of its own.
struct Control {
    object ob;
    juce::Component *item;
    t_jcontrol *definition;
};

// The two atoms carry plain pointers, first the toolbar item, then the control's definition. With
// fewer than two there is nothing to work with, and null is returned.
void *control_new(symbol *, long argc, atom *argv)
{
    static ruvclass *c = nullptr;
    // The class pointer is local to register_control, so it is looked up by name on first use and
    // kept from then on.
    if (!c) c = class_findbyname(S("nobox"), S("toolbartest_control"));
    if (argc < 2) return nullptr;
    auto *x = static_cast<Control *>(object_alloc(c));
    x->item = static_cast<juce::Component *>(atom_getobj(argv));
    x->definition = static_cast<t_jcontrol *>(atom_getobj(argv + 1));
    return x;
}

// Hands out a newly allocated component and keeps no pointer to it, so whoever asked has to delete
// it. Its name, "control", is how the test recognises it.
void control_createcomponent(Control *, juce::Component **out)
{
    *out = new juce::Component("control");
}

// SetUp calls this for every test; the flag makes all calls after the first do nothing.
void register_control()
{
    static bool done = false;
    if (done) return;
    done = true;
    ruvclass *c = class_new("toolbartest_control", reinterpret_cast<method>(control_new), nullptr,
                            sizeof(Control), nullptr, atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(control_createcomponent), "createcomponent", atomtype_cant,
                    0);
    class_register(S("nobox"), c);
}

// ---- a frame around a canvas stand-in -----------------------------------------------

class Canvas : public juce::Component {
public:
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
};

// Stands in for the patcher window. It owns a toolbar for each edge, indexed by Position (0
// bottom, 1 top, 2 left, 3 right), and gives the canvas the room they leave. Toolbars call back
// through the host interface: a pin change is recorded in pinChanges and followed by a new layout,
// so tests can check both who reported and where things ended up.
class TestFrame : public juce::Component, public PatcherToolbarHost {
public:
    explicit TestFrame(object *view, int mode) : view_(view), mode_(mode)
    {
        // Setting the bounds already calls resized() while the toolbars are still null; resized()
        // checks for that, and layout() is called explicitly once all four exist.
        setBounds(0, 0, 520, 400);
        addAndMakeVisible(canvas);
        for (int p = 0; p < 4; ++p) {
            toolbars[p] = std::make_unique<PatcherToolbarComponent>(this, static_cast<Position>(p));
            addChildComponent(*toolbars[p]);
            toolbars[p]->setVisible(toolbars[p]->hasItems());
        }
        layout();
    }
    ~TestFrame() override
    {
        // Members are destroyed in reverse order, so pinChanges would be gone before the toolbars.
        // Resetting them here lets each one go while its host is still whole.
        for (auto &t : toolbars) t.reset();
    }

    PatcherToolbarComponent &at(Position p) { return *toolbars[p]; }

    // Room the toolbar takes from the canvas: its full thickness of 34 while it is visible and
    // should be showing, otherwise 0. An unpinned toolbar that has slid in is laid over the canvas
    // and must not push it aside.
    int measure(Position p) const
    {
        const PatcherToolbarComponent &t = *toolbars[p];
        return t.isVisible() && t.shouldToolbarBeShowing() ? PatcherToolbarComponent::kThickness : 0;
    }
    void layout()
    {
        // Top and bottom toolbars run the full width and the side ones fit between them. With all
        // four showing in a frame of 520 by 400, the canvas is 520 - 68 = 452 wide and 400 - 68 =
        // 332 high, placed at 34, 34.
        const int topH = measure(Position::top), bottomH = measure(Position::bottom),
                  leftW = measure(Position::left), rightW = measure(Position::right);
        const int w = getWidth(), h = getHeight();
        canvas.setBounds(leftW, topH, w - leftW - rightW, h - topH - bottomH);
        const int t = PatcherToolbarComponent::kThickness;
        for (int p = 0; p < 4; ++p) {
            PatcherToolbarComponent &bar = *toolbars[p];
            // A toolbar that takes no room decides its own resting place. It is moved there only
            // while hidden; one that is currently slid in keeps its bounds, so a layout does not
            // pull it from under the pointer.
            if (!bar.shouldToolbarBeShowing()) {
                if (!bar.isShown()) bar.setBounds(bar.getBoundsForDynamicLayout());
                continue;
            }
            switch (p) {
                case Position::bottom:
                    bar.setBounds(0, h - t, w, t);
                    break;
                case Position::top:
                    bar.setBounds(0, 0, w, t);
                    break;
                case Position::left:
                    bar.setBounds(0, topH, t, h - topH - bottomH);
                    break;
                default:
                    bar.setBounds(w - t, topH, t, h - topH - bottomH);
                    break;
            }
        }
    }
    void resized() override
    {
        // The first toolbar stands for all of them: the constructor creates them in one go and
        // lays the frame out afterwards.
        if (toolbars[0]) layout();
    }

    juce::Component &getToolbarHostComponent() override { return *this; }
    int getToolbarMode() const override { return mode_; }
    object *getActivePatcherview() override { return view_; }
    juce::Rectangle<int> getBoundsForPatcherAndVisibleBars() override
    {
        // Grows the canvas by the thickness of each showing toolbar. With all four that gives the
        // whole frame: 34 - 34 = 0 and 452 + 68 = 520. When the bottom one is hidden, the canvas
        // already reaches the lower edge, so the area still ends at 400.
        const juce::Rectangle<int> c = canvas.getBounds();
        return {c.getX() - measure(Position::left), c.getY() - measure(Position::top),
                c.getWidth() + measure(Position::left) + measure(Position::right),
                c.getHeight() + measure(Position::top) + measure(Position::bottom)};
    }
    // The frame has no bars besides its four toolbars and never animates, so this and the
    // following answers are constants.
    int getHeightOfAllTopBars() override { return 0; }
    int getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() override { return 0; }
    bool anyTopBarsHaveFocus() override { return false; }
    bool topBarsCoverTabs() override { return false; }
    bool isWindowAnimating() const override { return false; }
    void cancelCurrentWindowAnimation() override {}
    void notifyToolbarPinChanged(PatcherToolbarComponent *t) override
    {
        // Recorded in the order of the calls, which lets a test check both which toolbars changed
        // and in what order.
        pinChanges.push_back(t->getPosition());
        layout();
    }
    PatcherToolbarComponent *getPatcherToolbarComponent(int p) override
    {
        // Any index outside 0 to 3 gives null instead of reading past the array.
        return p >= 0 && p < 4 ? toolbars[p].get() : nullptr;
    }

    Canvas canvas;
    std::unique_ptr<PatcherToolbarComponent> toolbars[4];
    std::vector<int> pinChanges;

private:
    // Borrowed: the fixture creates the view and must keep it until the frame is gone.
    object *view_;
    int mode_;
};

class TestWindow : public juce::TopLevelWindow {
public:
    TestWindow() : juce::TopLevelWindow("toolbars", true) {}
};

// Parses the interface definition the toolbars are built from. The caller owns the dictionary and
// frees it.
dictionary *fixture_interface()
{
    std::ifstream in(fs::path(RUV_FIXTURES_DIR) / "toolbar_interface.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text.c_str());
}

// Each test calls open() to get a patcher, a view on it and a frame with toolbars, optionally in a
// real window. Tests without a window check layout and state directly; those that click, drag or
// look at captions need it. Pointers run from window to frame to view to patcher, and things are
// released in that order.
class GuiToolbar : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        jmenu_init();
        // The interface is loaded into state shared by the whole process, so one load serves all
        // tests. The flag is set only after it worked; a failed parse leaves it false and the next
        // test tries again.
        static bool loaded = false;
        if (!loaded) {
            dictionary *d = fixture_interface();
            ASSERT_NE(d, nullptr);
            jmenu_interface_fromdictionary(d);
            object_free(d);
            loaded = true;
        }
        target();
        register_control();
        g_calls.clear();
        g_disabled.clear();
        // The command's state outlives a test, so it is put back to off here. Otherwise a test
        // that switched it on would change the captions and icons the next one sees.
        jmenu_command_setstate(S("tbswitch"), 0);
        // The shipped icons, and one that cannot be read.
        add_folder(fs::path(RUV_SOURCE_DIR) / "app" / "resources" / "icons");
        const fs::path own = fs::path(getenv("HOME")) / "toolbar_icons";
        fs::create_directories(own);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its folder joins the search path.
        std::ofstream(own / "broken.svg") << "<svg this is not";
        add_folder(own);
    }
    void TearDown() override
    {
        // The window shows the frame, the frame's toolbars ask for the view, and the view was made
        // on the patcher, so each goes before what it points to. After a skipped SetUp all of them
        // are null and nothing is released.
        window.reset();
        frame.reset();
        if (view) object_free(view);
        if (p) object_free(p);
        // Search paths are shared by the process; those added in SetUp are taken out again so that
        // they do not pile up from test to test.
        for (short path : paths_) path_remove(PATH_LIST_SEARCH, path, 0);
        PatcherTest::TearDown();
    }
    void add_folder(const fs::path &folder)
    {
        char sys[MAX_PATH_CHARS];
        // path_frompathname gets a writable buffer, not the string of the path itself. A folder
        // that cannot be resolved fails the assertion and is never recorded, so TearDown does not
        // try to remove it.
        std::snprintf(sys, sizeof sys, "%s", folder.c_str());
        short path = 0;
        ASSERT_EQ(path_frompathname(sys, &path, nullptr), 0);
        path_addpath(path, 0, 0);
        paths_.push_back(path);
    }

    // A view of a new patcher with the toolbar id and pin attributes, in a frame.
    void open(const char *toolbarid, int mode = PatcherToolbarHost::alwaysShown,
              const std::map<std::string, long> &pins = {}, bool shown = false)
    {
        // A test may open several toolbars in turn. The earlier set is released first, in the same
        // order as in TearDown, so toolbar and item pointers taken before a call to open() must
        // not be used after it.
        window.reset();
        frame.reset();
        if (view) object_free(view);
        if (p) object_free(p);
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object_attr_setsym(p, S("toolbarid"), S(toolbarid));
        // Pins have to be set before the frame is built, because the toolbars read them while they
        // are constructed.
        for (const auto &[name, value] : pins) object_attr_setlong(p, S(name.c_str()), value);
        atom av[2];
        atom_setobj(av, p);
        atom_setsym(av + 1, S(""));
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        object_attr_setsym(view, S("toolbarid"), S(toolbarid));
        frame = std::make_unique<TestFrame>(view, mode);
        // Without a window the toolbars still have their items, sizes and pins. Clicks, focus and
        // screen positions need the part below.
        if (!shown) return;
        window = std::make_unique<TestWindow>();
        window->setBounds(40, 40, frame->getWidth(), frame->getHeight());
        // Passed by reference, so the window shows the frame without owning it; the frame stays
        // with its unique_ptr.
        window->addAndMakeVisible(*frame);
        window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window->setVisible(true);
        window->toFront(true);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return window->isShowing(); }));
        ruvtest::run_loop(100);
        // X delivers focus and activation some time after they are asked for, so the test waits
        // until the window reports being active. A failed assertion here only leaves open(), not
        // the test that called it.
        if (auto *peer = window->getPeer()) peer->grabFocus();
        frame->canvas.setWantsKeyboardFocus(true);
        frame->canvas.grabKeyboardFocus();
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return window->isActiveWindow(); }));
        // Command states are read again now that the window is active and the canvas has been
        // given the focus.
        for (auto &t : frame->toolbars) t->updateToolbar();
        ruvtest::run_loop(50);
    }

    // Item ids in toolbar order, including negative ones, so a comparison checks content and
    // sequence at once.
    std::vector<int> ids(Position pos)
    {
        std::vector<int> out;
        PatcherToolbarComponent &t = frame->at(pos);
        for (int i = 0; i < t.getNumItems(); ++i) out.push_back(t.getItemId(i));
        return out;
    }
    // Null when the toolbar has no item of that name, so callers check the result before using it.
    PatcherToolbarItemComponent *item(Position pos, const char *name)
    {
        return frame->at(pos).getToolbarItemComponent(S(name));
    }
    void click(juce::Component &c, int button = 1) { ruvtest::click_middle(input, c, button); }

    ruvtest::XInput input;
    jpatcher *p = nullptr;
    object *view = nullptr;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<TestWindow> window;

private:
    std::vector<short> paths_;
};

// Builds a mouse event for calling a component's handler directly, without going through the X
// server: a single press at 2, 2 in the component, with the given modifiers and no drag.
juce::MouseEvent event_on(juce::Component &c, juce::ModifierKeys mods)
{
    const juce::Point<float> pos(2.0f, 2.0f);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0, 0, 0, 0, 0, &c,
                            &c, now, pos, now, 1, false);
}

TEST_F(GuiToolbar, AGroupFillsTheFourEdgesAPlainToolbarTheBottomAndAnUnknownIdNothing)
{
    using V = std::vector<int>;
    struct Case {
        const char *toolbarid;
        V bottom, top, left, right;
    };
    const Case cases[] = {
        {"tb_group", V{1, 2, -3, 4, 5, 6}, V{1, -1, 3, 4, -100, -2, 7}, V{-101, 1, -3, 3, -101},
         V{-101, 1, -101}},
        {"tb_alone", V{1, 2}, V{}, V{}, V{}},
        {"no_such_toolbar", V{}, V{}, V{}, V{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toolbarid);
        open(c.toolbarid);
        // Listed in the order of the Position values, so that the loop index serves both as
        // position and as index.
        const V *expected[] = {&c.bottom, &c.top, &c.left, &c.right};
        for (int pos = 0; pos < 4; ++pos) {
            SCOPED_TRACE(pos);
            PatcherToolbarComponent &t = frame->at(static_cast<Position>(pos));
            EXPECT_EQ(ids(static_cast<Position>(pos)), *expected[pos]);
            EXPECT_EQ(t.getPinButton() != nullptr, !expected[pos]->empty()) << "a pin button only with items";
            EXPECT_EQ(frame->measure(static_cast<Position>(pos)),
                      expected[pos]->empty() ? 0 : PatcherToolbarComponent::kThickness);
        }
    }
}

TEST_F(GuiToolbar, ItemsAreSizedAndPlacedAlongHorizontalAndVerticalToolbars)
{
    open("tb_group");
    struct Case {
        Position pos;
        const char *name;
        // A start of -1 means that the place is not checked. On the 332 high left toolbar,
        // "tbswitch" comes last before the end margin, so it starts at 332 - 34 - 29 = 269.
        int start, length;  // along the toolbar
        bool visible;
    };
    // Side toolbars start and end with a margin as thick as the toolbar. Where a
    // flexible spacer takes the room left, the first item is 34 long and the others 29;
    // without one they stretch to their longest, 37.
    const Case cases[] = {
        {Position::bottom, "tbswitch", 0, 34, true},
        {Position::bottom, "tbplain", 34, 29, true},
        {Position::left, "tbplain", 34, 34, true},
        {Position::left, "tbswitch", 332 - 34 - 29, 29, true},
        {Position::right, "tbswitch", 34, 37, true},
        {Position::top, "tbswitch", -1, 37, true},
        {Position::bottom, "tbpermanent", -1, 29, true},
        {Position::bottom, "tbhidden", -1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.pos));
        PatcherToolbarItemComponent *i = item(c.pos, c.name);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->isVisible(), c.visible);
        // A hidden item is checked for visibility only; the length in its row is not compared.
        if (!c.visible) continue;
        const bool vertical = c.pos == Position::left || c.pos == Position::right;
        EXPECT_EQ(vertical ? i->getHeight() : i->getWidth(), c.length);
        EXPECT_EQ(vertical ? i->getWidth() : i->getHeight(), PatcherToolbarComponent::kThickness);
        if (c.start >= 0) {
            EXPECT_EQ(vertical ? i->getY() : i->getX(), c.start);
        }
    }
    // The frame is 400 high and loses 34 at the top and 34 at the bottom.
    EXPECT_EQ(frame->at(Position::left).getHeight(), 332) << "between the top and bottom toolbars";
}

TEST_F(GuiToolbar, PinStatesComeFromThePatcherAttributesThenFromTheLastSave)
{
    // In the attribute 0 is not set, 1 is pinned and 2 is unpinned. The last save's value holds
    // flags for unpinned toolbars: 1 unpins the left one and 8 the bottom one. The flags count
    // only where the attribute is 0.
    struct Case {
        const char *what;
        long left, lastSave;
        bool leftPinned, bottomPinned;
    };
    const Case cases[] = {
        {"unpinned by its attribute, whatever the last save says", 2, 0, false, true},
        {"pinned by its attribute, whatever the last save says", 1, 1, true, true},
        {"not set: the last save's left flag unpins it", 0, 1, false, true},
        {"not set and no flags: pinned", 0, 0, true, true},
        {"the bottom flag unpins the bottom toolbar only", 0, 8, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both attributes are always written, also as 0, so every row starts from a known state
        // instead of the patcher's defaults.
        open("tb_group", PatcherToolbarHost::pinnable,
             {{"lefttoolbarpinned", c.left}, {"toolbars_unpinned_last_save", c.lastSave}});
        EXPECT_EQ(frame->at(Position::left).isPinned(), c.leftPinned);
        EXPECT_EQ(frame->at(Position::bottom).isPinned(), c.bottomPinned);
        EXPECT_TRUE(frame->pinChanges.empty()) << "the state read at construction moves nothing";
    }
}

TEST_F(GuiToolbar, AltClickingAPinUnpinsAllFourAndToolbarsWithoutItemsStayPinned)
{
    open("tb_group", PatcherToolbarHost::pinnable);
    PatcherToolbarComponent &bottom = frame->at(Position::bottom);
    ASSERT_NE(bottom.getPinButton(), nullptr);
    // The handler is called directly, so this needs no window. All four toolbars have items here,
    // and each reports its change once, in position order.
    bottom.getPinButton()->mouseDown(event_on(*bottom.getPinButton(), juce::ModifierKeys::altModifier));
    for (int pos = 0; pos < 4; ++pos) EXPECT_FALSE(frame->at(static_cast<Position>(pos)).isPinned()) << pos;
    EXPECT_EQ(frame->pinChanges, (std::vector<int>{0, 1, 2, 3}));
    frame->pinChanges.clear();
    bottom.getPinButton()->mouseDown(event_on(*bottom.getPinButton(), {}));
    EXPECT_TRUE(bottom.isPinned());
    EXPECT_FALSE(frame->at(Position::top).isPinned()) << "a plain click pins its own toolbar only";
    EXPECT_EQ(frame->pinChanges, std::vector<int>{0});

    // This toolbar fills the bottom edge only, so the top has no items. The request to unpin it is
    // ignored, and the host hears nothing. The references taken before this call belong to the old
    // frame.
    open("tb_alone", PatcherToolbarHost::pinnable);
    PatcherToolbarComponent &top = frame->at(Position::top);
    top.setToolbarPinned(false, true);
    EXPECT_TRUE(top.isPinned());
    EXPECT_TRUE(frame->pinChanges.empty());

    // The same plain click is made in two modes. Where toolbars can be pinned it unpins the top
    // one, which shows that the click itself works.
    open("tb_group", PatcherToolbarHost::pinnable);
    frame->at(Position::top)
        .getPinButton()
        ->mouseDown(event_on(*frame->at(Position::top).getPinButton(), {}));
    EXPECT_FALSE(frame->at(Position::top).isPinned());
    // Here the click must have no effect, since this mode keeps toolbars showing.
    open("tb_group", PatcherToolbarHost::alwaysShown);
    frame->at(Position::top)
        .getPinButton()
        ->mouseDown(event_on(*frame->at(Position::top).getPinButton(), {}));
    EXPECT_TRUE(frame->at(Position::top).isPinned()) << "pins work only where toolbars can be pinned";
}

TEST_F(GuiToolbar, AnUnpinnedToolbarSlidesInNearItsEdgeAndOutAgain)
{
    ASSERT_TRUE(input.ok());
    // The value 2 unpins the bottom toolbar, which therefore starts hidden while the other three
    // keep their places.
    open("tb_group", PatcherToolbarHost::pinnable, {{"bottomtoolbarpinned", 2}}, true);
    PatcherToolbarComponent &bottom = frame->at(Position::bottom);
    // Taken while the bottom toolbar is hidden: the canvas then reaches the frame's lower edge, so
    // the area ends at 400, and the parked toolbar is expected at y 400.
    const juce::Rectangle<int> area = frame->getBoundsForPatcherAndVisibleBars();
    ASSERT_FALSE(bottom.isShown());
    EXPECT_EQ(bottom.getY(), area.getBottom()) << "hidden just below the visible area";
    const juce::Point<int> middle = frame->localPointToGlobal(area.getCentre());
    // Two pixels above the lower edge, so the pointer is still over the canvas but close enough to
    // call the toolbar in.
    const juce::Point<int> nearEdge =
        frame->localPointToGlobal(juce::Point<int>(area.getCentreX(), area.getBottom() - 2));
    // isShown() can already have changed while the slide is still running, so bounds are compared
    // only after the animation has ended.
    auto settled = [&] { return !bottom.isAnimating(); };

    // Holding the left button while moving in does not slide it in.
    input.move(middle.x, middle.y);
    ruvtest::run_loop(50);
    input.button(1, true);
    input.move(nearEdge.x, nearEdge.y);
    // There is no event to wait for when nothing should happen, so the loop simply runs for a
    // while before the check.
    ruvtest::run_loop(400);
    EXPECT_FALSE(bottom.isShown());
    // The button is released and the pointer taken back to the middle, so that the next move to
    // the edge is a fresh approach without a button held.
    input.button(1, false);
    input.move(middle.x, middle.y);
    ruvtest::run_loop(50);

    input.move(nearEdge.x, nearEdge.y);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return bottom.isShown() && settled(); }));
    // Slid in, it covers the lowest 34 pixels of the area, from y 366 to 400, over the canvas and
    // without resizing it.
    EXPECT_EQ(bottom.getBounds(),
              juce::Rectangle<int>(area.getX(), area.getBottom() - 34, area.getWidth(), 34));
    input.move(middle.x, middle.y);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !bottom.isShown() && settled(); }));
    EXPECT_EQ(bottom.getY(), area.getBottom());

    // A locked toolbar stays.
    input.move(nearEdge.x, nearEdge.y);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return bottom.isShown() && settled(); }));
    // The pointer leaves just as it did before, so only the lock can keep the toolbar in. It is
    // released at the end so that the frame is not torn down with a locked toolbar.
    bottom.lockDynamicToolbar(true);
    input.move(middle.x, middle.y);
    ruvtest::run_loop(700);
    EXPECT_TRUE(bottom.isShown());
    bottom.lockDynamicToolbar(false);
}

TEST_F(GuiToolbar, ClicksRunCommandsAndButtonsFollowTheirCommandsStates)
{
    ASSERT_TRUE(input.ok());
    open("tb_group", PatcherToolbarHost::alwaysShown, {}, true);
    PatcherToolbarItemComponent *plain = item(Position::bottom, "tbplain");
    PatcherToolbarItemComponent *toggle = item(Position::bottom, "tbswitch");
    ASSERT_TRUE(plain && toggle);
    ASSERT_TRUE(plain->isEnabled());

    click(*plain);
    EXPECT_EQ(g_calls, std::vector<std::string>{"tbplain"});
    // The caption follows the command's state: it offers to turn on while the state is 0. The
    // click reaches target_command, which stores 1, and button and caption are then read again.
    EXPECT_EQ(toggle->getCaption(), "Turn on");
    click(*toggle);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"tbplain", "tbswitch"}));
    EXPECT_TRUE(toggle->getToggleState()) << "the button shows the state its command took";
    EXPECT_EQ(toggle->getCaption(), "Turn off");

    // Changing the map alone does nothing to the button; updateToolbar makes the toolbar ask the
    // receiver again. The same holds for enabling it below.
    g_disabled["tbplain"] = 1;
    frame->at(Position::bottom).updateToolbar();
    EXPECT_FALSE(plain->isEnabled());
    // Emptied first, so any entry after the click would come from the disabled button.
    g_calls.clear();
    click(*plain);
    EXPECT_TRUE(g_calls.empty()) << "a disabled button runs nothing";
    g_disabled.clear();
    frame->at(Position::bottom).updateToolbar();
    EXPECT_TRUE(plain->isEnabled());
}

TEST_F(GuiToolbar, AMenuButtonRunsItsDefaultOnAClickAndOpensItsMenuWhenHeld)
{
    ASSERT_TRUE(input.ok());
    open("tb_group", PatcherToolbarHost::alwaysShown, {}, true);
    PatcherToolbarItemComponent *menu = item(Position::bottom, "tbmenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getCaption(), "Menu caption");
    // Press and release follow each other quickly here, so the default command runs and no menu
    // opens.
    click(*menu);
    EXPECT_EQ(g_calls, std::vector<std::string>{"tbmenudefault"});

    g_calls.clear();
    bool sawMenu = false;
    const juce::Point<int> at = menu->getScreenBounds().getCentre();
    input.move(at.x, at.y);
    // Gives the button time to notice the pointer before the press begins.
    ruvtest::run_loop(60);
    input.button(1, true);
    // The menu runs modally once the press has lasted; close it from inside.
    std::function<void()> closeWhenOpen = [&] {
        // While the menu is up its modal loop holds the test, so the lines below cannot close it.
        // This callback runs from a timer inside that loop: it checks every 50 milliseconds,
        // closes the menu once it is showing and then stops scheduling itself.
        if (menu->isMenuShowing()) {
            sawMenu = true;
            jpopupmenu_closeall();
        } else {
            juce::Timer::callAfterDelay(50, closeWhenOpen);
        }
    };
    juce::Timer::callAfterDelay(50, closeWhenOpen);
    // Waits for both, because the menu must have been seen open and be closed again. Checking only
    // that it is closed would succeed before it ever opened.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return sawMenu && !menu->isMenuShowing(); }));
    input.button(1, false);
    ruvtest::run_loop(100);
    EXPECT_TRUE(g_calls.empty()) << "the release after a long press is no click";
}

TEST_F(GuiToolbar, CaptionsNameTheCommandAndStayInsideTheFrame)
{
    struct Place {
        const char *what;
        Position pos;
        juce::Rectangle<int> anchor;
        juce::Point<int> expected;  // the caption's top left
    };
    // Stands for a frame from 100 to 500 across and 100 to 400 down, which the captions may not
    // leave.
    const juce::Rectangle<int> limit(100, 100, 400, 300);
    // The width depends on the text and font, so it is taken from a throwaway caption instead of
    // being written down. The height is 26: above an anchor at y 360 a caption starts at 334, and
    // beside one whose middle is at y 215 it starts at 215 - 13 = 202.
    const int w = ToolbarCaptionComponent(nullptr, "Caption", {}, 0, limit, {}, {}, false).getWidth();
    const Place places[] = {
        {"bottom: centred above", Position::bottom, {200, 360, 30, 34}, {215 - w / 2, 334}},
        {"top: centred below", Position::top, {200, 100, 30, 34}, {215 - w / 2, 134}},
        {"left: to the right", Position::left, {100, 200, 34, 30}, {134, 202}},
        {"right: to the left", Position::right, {466, 200, 34, 30}, {466 - w, 202}},
        {"the right end of the bottom toolbar: moved left",
         Position::bottom,
         {480, 366, 20, 34},
         {500 - w, 340}},
        {"the left end of the top toolbar: moved right", Position::top, {100, 100, 20, 34}, {100, 134}},
    };
    for (const Place &c : places) {
        SCOPED_TRACE(c.what);
        ToolbarCaptionComponent caption(nullptr, "Caption", c.anchor, c.pos, limit, {}, {}, false);
        EXPECT_EQ(caption.getPosition(), c.expected);
        EXPECT_EQ(caption.getHeight(), ToolbarCaptionComponent::kHeight);
    }

    open("tb_group", PatcherToolbarHost::alwaysShown, {}, true);
    PatcherToolbarItemComponent *plain = item(Position::bottom, "tbplain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getCaption(), "Plain Thing") << "without a caption, the label";
    EXPECT_EQ(plain->getTooltip(), "");
    // Right after leaving another item the caption shows at once; otherwise it waits.
    frame->at(Position::bottom).lastItemExitTime = 0;
    plain->showCaption();
    ASSERT_NE(plain->caption, nullptr);
    EXPECT_FALSE(plain->caption->isVisible());
    // With an exit just now, the same call shows the caption at once, as when the pointer moves
    // along the toolbar from item to item.
    frame->at(Position::bottom).lastItemExitTime = juce::Time::currentTimeMillis();
    plain->showCaption();
    ASSERT_NE(plain->caption, nullptr);
    EXPECT_TRUE(plain->caption->isVisible());
    // The item sits on the lower edge and its caption opens upwards, so it has to fit within the
    // frame on the screen.
    EXPECT_TRUE(frame->getScreenBounds().contains(plain->caption->getScreenBounds()));
    plain->setVisible(false);
    EXPECT_EQ(plain->caption, nullptr) << "a hidden item takes its caption with it";
}

TEST_F(GuiToolbar, TheEditMenuRemovesWhatMayGoAndOffersWhatTheViewHides)
{
    using Entries = std::vector<std::pair<long, juce::String>>;
    open("tb_group");
    PatcherToolbarComponent &bottom = frame->at(Position::bottom);
    // Filled along with the entries: the choice numbered n adds the item at index n - 1. Each call
    // replaces the earlier content, so a choice has to be applied with the list from the latest
    // call. The number 5000 removes the clicked item instead.
    std::vector<t_jtoolbaritem *> toAdd;
    EXPECT_EQ(bottom.getEditMenuEntries(item(Position::bottom, "tbplain"), toAdd),
              (Entries{{5000, "Remove Plain Thing from Toolbar"}, {0, ""}, {1, "Add Hidden One"}}));
    ASSERT_EQ(toAdd.size(), 1u);
    EXPECT_EQ(toAdd[0]->name, S("tbhidden"));
    EXPECT_EQ(bottom.getEditMenuEntries(item(Position::bottom, "tbpermanent"), toAdd),
              (Entries{{1, "Add Hidden One"}}))
        << "a permanent item cannot be removed";
    EXPECT_EQ(frame->at(Position::right).getEditMenuEntries(nullptr, toAdd), Entries{})
        << "nothing to remove, nothing to add: no menu";

    // Removing an item hides it in this patcher, which keeps the change with its
    // document; adding it back shows it again.
    ASSERT_TRUE(bottom.applyEditMenuChoice(5000, item(Position::bottom, "tbplain"), toAdd));
    EXPECT_FALSE(item(Position::bottom, "tbplain")->isVisible());
    // The removed item now comes first in the list, so choice 1 means "tbplain" here and no longer
    // "tbhidden".
    EXPECT_EQ(bottom.getEditMenuEntries(nullptr, toAdd),
              (Entries{{1, "Add Plain Thing"}, {2, "Add Hidden One"}}));
    dictionary *outer = nullptr;
    // The returned dictionary lies within the outer one, as do the atoms read from it. Only the
    // outer one is freed, and only after the last check.
    dictionary *saved = write_patcher(p, &outer);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(saved, S("toolbarexclusions"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("tbplain"));
    EXPECT_FALSE(dictionary_hasentry(saved, S("toolbaradditions"))) << "an empty list is not written";
    object_free(outer);
    // Adding the item back takes it off the exclusions and does not list it as an addition, so the
    // next save has no exclusions entry at all.
    ASSERT_TRUE(bottom.applyEditMenuChoice(1, nullptr, toAdd));
    EXPECT_TRUE(item(Position::bottom, "tbplain")->isVisible());
    saved = write_patcher(p, &outer);
    EXPECT_FALSE(dictionary_hasentry(saved, S("toolbarexclusions")))
        << "adding back an excluded item undoes it";
    object_free(outer);
    // A document's lists are read with it.
    dictionary *d = parse(R"({"toolbaradditions": ["tbhidden"], "toolbarexclusions": ["tbswitch", 3]})");
    ASSERT_NE(d, nullptr);
    atom a;
    atom_setobj(&a, d);
    object *read = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // Freed before the lists are asked for, so the patcher must have taken what it needs while it
    // was created.
    object_free(d);
    ASSERT_NE(read, nullptr);
    // The second argument selects the list: 1 for additions and 0 for exclusions. The name
    // "tbhidden" is in the first only, so the last of these checks expects 0.
    EXPECT_EQ(jpatcher_toolbaritem_listed(read, 1, S("tbhidden")), 1);
    EXPECT_EQ(jpatcher_toolbaritem_listed(read, 0, S("tbswitch")), 1);
    EXPECT_EQ(jpatcher_toolbaritem_listed(read, 0, S("tbhidden")), 0);
    object_free(read);

    // Any object that is not a window of the expected kind will do as owner here; with it the same
    // item that offered two choices above offers none. The owner is cleared again before the view
    // is freed.
    object_attr_setobj(view, S("owner"), target());
    EXPECT_EQ(bottom.getEditMenuEntries(item(Position::bottom, "tbplain"), toAdd), Entries{})
        << "no menu for a view owned by another kind of object";
    object_attr_setobj(view, S("owner"), nullptr);
}

TEST_F(GuiToolbar, ControlItemsHostTheComponentTheirClassMakes)
{
    open("tb_controls", PatcherToolbarHost::alwaysShown, {}, true);
    PatcherToolbarItemComponent *control = item(Position::bottom, "tbcontrol");
    PatcherToolbarItemComponent *absent = item(Position::bottom, "tbnocontrol");
    ASSERT_TRUE(control && absent);
    // The component went from control_createcomponent through the item to here. It fills the item,
    // so its bounds equal the item's local bounds.
    juce::Component *made = control->getControlComponent();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "control");
    EXPECT_EQ(control->getWidth(), 60) << "as long as the control's definition says";
    EXPECT_EQ(made->getBounds(), control->getLocalBounds());
    EXPECT_EQ(control->getCaption(), "A Control");
    EXPECT_EQ(absent->getControlComponent(), nullptr) << "a class that is not there leaves the item empty";
    EXPECT_FALSE(absent->hasIcon());
    // The control follows its enabler command.
    g_disabled["tbplain"] = 1;
    frame->at(Position::bottom).updateToolbar();
    EXPECT_FALSE(made->isEnabled());
    g_disabled.clear();
    frame->at(Position::bottom).updateToolbar();
    EXPECT_TRUE(made->isEnabled());
}

// How many pixels of the area are near the colour.
int count_near(const juce::Image &image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // Each channel may differ by less than 40 and alpha is ignored. For pure blue (0, 0,
            // 255), a pixel of (30, 30, 220) counts and one of (50, 0, 255) does not, so strongly
            // blended edge pixels are left out.
            if (std::abs(c.getRed() - colour.getRed()) < 40 &&
                std::abs(c.getGreen() - colour.getGreen()) < 40 &&
                std::abs(c.getBlue() - colour.getBlue()) < 40)
                ++n;
        }
    return n;
}

TEST_F(GuiToolbar, IconsAreRecolouredForTheirStateAndMissingOnesDrawNothing)
{
    open("tb_group", PatcherToolbarHost::alwaysShown, {}, true);
    struct Case {
        const char *name;
        bool hasIcon;
    };
    for (const Case &c :
         {Case{"tbplain", true}, Case{"tbnoicon", false}, Case{"tbbroken", false}, Case{"tbswitch", true}}) {
        SCOPED_TRACE(c.name);
        // Null would mean that the item is missing. An item whose icon is absent or unreadable
        // still exists; it only has no icon.
        PatcherToolbarItemComponent *i = item(Position::top, c.name);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->hasIcon(), c.hasIcon);
    }
    const juce::Colour off(0, 0, 255), on(255, 0, 0), disabled(0, 255, 0), black(0, 0, 0);
    PatcherToolbarItemComponent *plain = item(Position::top, "tbplain");
    auto picture = [&] {
        // The picture is taken from the toolbar and cut to the item, so it holds the toolbar's
        // background as well as the icon.
        return frame->at(Position::top).createComponentSnapshot(plain->getBounds(), true, 1.0f);
    };
    struct State {
        const char *what;
        bool toggled, enabled;
        juce::Colour colour;
    };
    for (const State &s : {State{"off", false, true, off}, State{"on", true, true, on},
                           State{"disabled", false, false, disabled}}) {
        SCOPED_TRACE(s.what);
        // State and enabled flag are set on the item directly, so the colours are tested apart
        // from commands and their receiver.
        plain->setState(s.toggled ? 1 : 0);
        plain->setEnabled(s.enabled);
        const juce::Image image = picture();
        const juce::Rectangle<int> all = image.getBounds();
        // Only a lower bound, since the exact number of pixels depends on how the icon's edges are
        // smoothed. The checks for black and for the other two colours ask for exactly none.
        EXPECT_GT(count_near(image, all, s.colour), 20);
        EXPECT_EQ(count_near(image, all, black), 0) << "no black is left of the icon";
        for (juce::Colour other : {off, on, disabled})
            if (other != s.colour) {
                EXPECT_EQ(count_near(image, all, other), 0);
            }
    }
    plain->setState(0);
    plain->setEnabled(true);
    // Toggled on with an icon of its own for that state: that icon, in the off colour.
    PatcherToolbarItemComponent *toggle = item(Position::top, "tbswitch");
    // This item is toggled on as well, yet it must show the off colour: the separate icon already
    // tells the state, so no change of colour is needed.
    toggle->setState(1);
    const juce::Image down =
        frame->at(Position::top).createComponentSnapshot(toggle->getBounds(), true, 1.0f);
    EXPECT_GT(count_near(down, down.getBounds(), off), 20);
    EXPECT_EQ(count_near(down, down.getBounds(), on), 0);
    toggle->setState(0);
    PatcherToolbarItemComponent *empty = item(Position::top, "tbnoicon");
    const juce::Image nothing =
        frame->at(Position::top).createComponentSnapshot(empty->getBounds(), true, 1.0f);
    EXPECT_EQ(count_near(nothing, nothing.getBounds(), off), 0);

    // For the picture the state is set through the command and reaches the buttons by an update,
    // the way it does in use.
    jmenu_command_setstate(S("tbswitch"), 1);
    for (auto &t : frame->toolbars) t->updateToolbar();
    ruvtest::run_loop(50);
    ruvtest::write_picture(window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f),
                           "toolbars_window.png");
}

// ---- dragging buttons out -------------------------------------------------------------

// What a component taking drops heard: the item a drag offered, and each drop.
std::string g_offered;
// One entry per drop, with the item's name and the position. A drag that is refused or brought
// back must leave it empty.
std::vector<std::string> g_dropped;

long drops_acceptsdrag(object *, jdrag *d, void *)
{
    // Overwritten each time a drag is offered, so it holds the latest offer. The suffix tells
    // whether the item came with the "object" role.
    g_offered = std::string(jdrag_getitemstring(d, 0, 0, 0)) +
                (jdrag_matchdragrole(d, S("object"), 0) ? " as object" : " without its role");
    // Adds an action for the drop and returns 1 to accept the drag; the drop itself then arrives
    // in drops_dragdrop.
    jdrag_add(d, nullptr, S("drag_object_new"), "Create %s", nullptr);
    return 1;
}

// The coordinates are local to the component that takes the drop, which the test confirms by
// converting the drop point itself.
void drops_dragdrop(object *, jdrag *d, void *, void *, long x, long y)
{
    g_dropped.push_back(std::string(jdrag_getitemstring(d, 0, 0, 0)) + " at " + std::to_string(x) + " " +
                        std::to_string(y));
}

object *drops_receiver()
{
    static object *o = [] {
        ruvclass *c = class_new("toolbartest_drops", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(drops_acceptsdrag), "acceptsdrag", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(drops_dragdrop), "dragdrop", atomtype_cant, 0);
        class_register(S("nobox"), c);
        return static_cast<object *>(object_alloc(c));
    }();
    return o;
}

// Joins a JUCE component to the object that answers for it: a drag over the area is passed to the
// receiver's "acceptsdrag", and a release there to its "dragdrop". The receiver is shared and
// outlives every area.
class DropArea : public juce::Component, public DragRecipient {
public:
    DropArea() : DragRecipient(this) {}
    object *getDragReceiver() override { return drops_receiver(); }
    void *getDragReference() override { return nullptr; }
};

// The picture that follows the mouse during a drag: the one desktop window of its size.
juce::Component *drag_picture()
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        // The picture is recognised by its size alone, 24 by 24, so the test must have no other
        // desktop window of that size. Null means that no drag picture is up.
        juce::Component *c = desktop.getComponent(i);
        if (c->getWidth() == PatcherToolbarItemComponent::kDragImageSize &&
            c->getHeight() == PatcherToolbarItemComponent::kDragImageSize)
            return c;
    }
    return nullptr;
}

TEST_F(GuiToolbar, AButtonDraggedOutCarriesItsItemToWhereItIsDroppedAndClicksOnlyBackOnItsIcon)
{
    ASSERT_TRUE(input.ok());
    enum End { onCanvas, backOnIcon, onButtonEdge };
    struct Case {
        const char *what;
        const char *name;
        bool disabled;
        End end;
        // A drag that ends on the icon it came from counts as a click, so one row expects both. A
        // release on the button but beside the icon is neither a click nor a drop.
        bool drags, clicks;
    };
    const Case cases[] = {
        {"dropped onto the canvas", "tbdrag", false, onCanvas, true, false},
        {"brought back onto its icon", "tbdrag", false, backOnIcon, true, true},
        {"released on its button beside the icon", "tbdrag", false, onButtonEdge, true, false},
        {"a button whose command may not leave", "tbplain", false, onCanvas, false, false},
        {"a disabled button", "tbdrag", true, onCanvas, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open("tb_drag", PatcherToolbarHost::alwaysShown, {}, true);
        // Lives for one case only. It is destroyed at the end of the loop body, while the canvas
        // that holds it still exists; the next open() then deletes the frame.
        DropArea area;
        area.setBounds(frame->canvas.getLocalBounds());
        frame->canvas.addAndMakeVisible(area);
        g_calls.clear();
        g_offered.clear();
        g_dropped.clear();
        // The command is disabled before the update, so the button is already disabled when
        // canBeDraggedOut is asked and the press comes.
        if (c.disabled) g_disabled[c.name] = 1;
        frame->at(Position::bottom).updateToolbar();
        PatcherToolbarItemComponent *button = item(Position::bottom, c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->canBeDraggedOut(), c.drags);
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(button);
        ASSERT_NE(container, nullptr);

        const juce::Rectangle<int> bounds = button->getScreenBounds();
        const juce::Point<int> centre = bounds.getCentre();
        input.move(centre.x, centre.y);
        ruvtest::run_loop(60);
        input.button(1, true);
        ruvtest::run_loop(30);
        // The first step sets where the picture holds the mouse: 2 right of the middle.
        input.move(centre.x + 2, centre.y);
        ruvtest::run_loop(30);
        const juce::Point<int> drop = area.getScreenBounds().getCentre();
        for (int step = 1; step <= 4; ++step) {
            // The path is cut into quarters, each followed by a run of the loop, so the button
            // sees a movement and not a single jump. The last step, 4 / 4, lands exactly on the
            // drop point whatever the rounding before it.
            input.move(centre.x + (drop.x - centre.x) * step / 4, centre.y + (drop.y - centre.y) * step / 4);
            ruvtest::run_loop(30);
        }
        EXPECT_EQ(container->isDragAndDropActive(), c.drags);
        if (c.drags) {
            juce::Component *picture = drag_picture();
            ASSERT_NE(picture, nullptr);
            // The mouse holds the picture 2 pixels right of its middle, and the middle of a
            // 24-pixel picture is at 12. Its left edge is therefore 14 pixels left of the pointer
            // and its top 12 above it.
            EXPECT_EQ(picture->getScreenPosition(), drop - juce::Point<int>(2 + 12, 12));
            EXPECT_EQ(g_offered, std::string(c.name) + " as object");
        } else {
            EXPECT_EQ(drag_picture(), nullptr);
        }
        // Every case is first dragged out to the drop point. Only then do the two return cases go
        // back to the button, so they test the place of release and not the lack of a drag.
        juce::Point<int> end = drop;
        if (c.end == backOnIcon) end = centre + juce::Point<int>(3, 3);
        if (c.end == onButtonEdge) end = bounds.getTopLeft() + juce::Point<int>(2, 2);
        input.move(end.x, end.y);
        ruvtest::run_loop(30);
        input.button(1, false);
        ruvtest::run_loop(100);
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return !container->isDragAndDropActive(); }));

        // A null source means screen coordinates, so this is the drop point as the area itself
        // sees it.
        const juce::Point<int> at = area.getLocalPoint(nullptr, drop);
        const std::vector<std::string> dropped =
            c.drags && c.end == onCanvas
                ? std::vector<std::string>{std::string(c.name) + " at " + std::to_string(at.x) + " " +
                                           std::to_string(at.y)}
                : std::vector<std::string>{};
        EXPECT_EQ(g_dropped, dropped);
        EXPECT_EQ(g_calls, c.clicks ? std::vector<std::string>{c.name} : std::vector<std::string>{});
        // Done inside the loop because the next case opens new toolbars, which must not find the
        // command still disabled.
        g_disabled.clear();
    }
}

TEST_F(GuiToolbar, TheDragPictureIsTheButtonOnADarkSquareSlightlySeeThrough)
{
    open("tb_drag", PatcherToolbarHost::alwaysShown, {}, true);
    PatcherToolbarItemComponent *button = item(Position::bottom, "tbdrag");
    ASSERT_NE(button, nullptr);
    // Made on request, without any drag under way, so the pixels can be checked directly.
    const juce::Image image = button->createDragImage();
    EXPECT_EQ(image.getWidth(), 24);
    EXPECT_EQ(image.getHeight(), 24);
    const juce::Colour corner = image.getPixelAt(0, 0);
    // 229 of 255 is about nine tenths opaque.
    EXPECT_NEAR(corner.getAlpha(), 229, 1);
    // Premultiplied pixels come back within a level or two.
    EXPECT_NEAR(corner.getRed(), 83, 2);
    EXPECT_NEAR(corner.getGreen(), 88, 2);
    EXPECT_NEAR(corner.getBlue(), 95, 2);
    const juce::Colour off(0, 0, 255);
    // Taking 4 pixels off each side of the 24 leaves the middle 16 by 16, where the icon is drawn.
    // The strip checked next is the top 4 rows, which must hold none of its colour.
    EXPECT_GT(count_near(image, image.getBounds().reduced(4), off), 10) << "the icon in its off colour";
    EXPECT_EQ(count_near(image, {0, 0, 24, 4}, off), 0) << "the 16-pixel icon sits in the middle";
    ruvtest::write_picture(image, "toolbar_drag_image.png");
}

}  // namespace
