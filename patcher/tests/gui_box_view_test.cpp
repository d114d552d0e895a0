// Boxes that show a patcher view inside themselves, and patcher views in popup
// holders, under the launcher's private X server: an embedded patcher box shows its
// inner patcher through the view-holder component, its eight view attributes are
// saved in order and read back, its sizes follow hiding and showing the view, its
// contents are drag-scrolled with Command and Shift through the X server and it lets
// presses through to the canvas below with click-through; a popup holder takes its
// attributes, sits beside its owner's toolbar button, stays on the screen, follows
// its owner window, grows open and shrinks away animated, and closes on an outside
// click, leaving its bounds in the patcher's "defrect".
#include <algorithm>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/components/viewholder_box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/popup_holder.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jboxview.h"
#include "ruv/jbpatcher.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"
#include "test_json.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Many expectations below are worked from these numbers: the 200 by 120 box, the offset 5, 7, the
// background 0.2, 0.6, 0.9 and the small inner box near the top left, which leaves the rest of the
// rectangle empty for pressing, dragging and colour sampling. Change one and the tests that use it
// must follow.
const char *kOuter = R"({"patcher": {"rect": [80, 60, 420, 320],
 "boxes": [
    {"box": {"ruvclass": "bpatcher", "id": "held", "embed": 1, "patching_rect": [40, 40, 200, 120],
      "offset": [5, 7], "border": 1, "enablevscroll": 0,
      "patcher": {"bgcolor": [0.2, 0.6, 0.9, 1.0], "boxes": [
        {"box": {"ruvclass": "newobj", "id": "p", "text": "inside", "patching_rect": [10, 10, 60, 22]}}]}}}]}})";

// Walks the box's own keys and keeps those in the list, so the result has the order of the
// dictionary, not of the list. Comparing it with a full list therefore checks both presence and
// order; a missing key gives a shorter result.
std::vector<std::string> view_keys(dictionary *box)
{
    const std::vector<std::string> eight{"viewvisibility", "offset",        "lockeddragscroll",
                                         "clickthrough",   "enablehscroll", "enablevscroll",
                                         "bgmode",         "border"};
    std::vector<std::string> found;
    for (const std::string &k : keys_of(box))
        if (std::find(eight.begin(), eight.end(), k) != eight.end()) found.push_back(k);
    return found;
}

class GuiBoxView : public PatcherTest {
protected:
    void SetUp() override
    {
        // Checked first because GTEST_SKIP returns from this function at once: without a display
        // neither the base set-up nor the test body runs.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        // The box classes are set up here, before a test body parses a patcher whose boxes name
        // bpatcher and newobj.
        jbogus_initclass();
        jnewobj_initclass();
        jbpatcher_initclass();
    }
    void TearDown() override
    {
        // The patcher goes first, then the message loop runs so that work left over from closing
        // its windows is handled before the base class tears down. The view is not freed here; a
        // test that makes a popup view frees it itself.
        if (patcher_) object_free(patcher_);
        ruvtest::run_loop(30);
        PatcherTest::TearDown();
    }
    // Returns nothing and leaves its result in patcher_ because the ASSERT macros only work in
    // void functions. A failed ASSERT ends this helper, not the calling test.
    void open(const char *json)
    {
        dictionary *d = parse(json);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // Freed before the check on the patcher, so the dictionary is released on the failing path
        // too.
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
    }
    // Needs open() first. Fills in view_ and canvas_, and comes back only once the canvas is on
    // the screen.
    void show()
    {
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // The window appears through the message loop, not within the call above. Screen positions
        // and X input mean nothing until the canvas is showing and has a native peer.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->isShowing() && canvas_->getPeer(); }));
        ruvtest::run_loop(30);
    }
    object *box(const char *id) { return jpatcher_getboxfromid(patcher_, S(id)); }
    // A view of the patcher in a popup holder made with the attributes (the
    // dictionary is freed); the holder's component, or null.
    JPopupHolderComponent *open_popup(dictionary *attributes)
    {
        // The arguments go by position: the patcher to view, the class of the holder, then the
        // holder's attributes.
        atom args[3];
        atom_setobj(args, patcher_);
        atom_setsym(args + 1, S("jpopupholder"));
        atom_setobj(args + 2, attributes);
        view_ = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, args));
        object_free(attributes);
        // Starts as null so that a view that was not made, or one that reports no holder, ends in
        // a null result. Callers check for that before touching the popup.
        object *holder = nullptr;
        if (view_) object_method(view_, S("getholder"), &holder);
        return holder ? jpopupholder_getcomponent(holder) : nullptr;
    }
    // The embedded patcher box of kOuter shown in a locked view: its component, the
    // inner canvas and the inner box's component.
    struct Held {
        BoxComponent *box = nullptr;
        PatcherComponent *inner = nullptr;
        BoxComponent *innerBox = nullptr;
    };
    // Returns a value, so it cannot use ASSERT itself; it may come back partly filled, and callers
    // assert all three pointers first.
    Held show_locked_held()
    {
        Held h;
        open(kOuter);
        show();
        // Locks the outer view, not the patcher, and runs the loop before the components are
        // looked up.
        object_attr_setlong(view_, S("locked"), 1);
        ruvtest::run_loop(50);
        h.box = canvas_->boxComponentFromBox(box("held"));
        if (!h.box) return h;
        h.inner = dynamic_cast<PatcherComponent *>(h.box->getContainedComponent());
        // The box's object is the inner patcher, so the id "p" is searched there and not in the
        // outer patcher. The component is then asked of the inner canvas, which is the one that
        // shows that box.
        object *p = jpatcher_getboxfromid(reinterpret_cast<jpatcher *>(jbox_get_object(box("held"))), S("p"));
        if (h.inner) h.innerBox = h.inner->boxComponentFromBox(p);
        return h;
    }

    // Owned by the fixture: made by open() and freed in TearDown.
    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    // Set only by show(), so it stays null in the popup tests.
    PatcherComponent *canvas_ = nullptr;
};

}  // namespace

TEST_F(GuiBoxView, TheEightViewAttributesAreReadFromTheSavedFormAndSavedInOrder)
{
    open(kOuter);
    object *held = box("held");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(jbox_get_jboxview(held), nullptr) << "a saved box gets its holder when ready";
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(held, S("offset"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getfloat(av), 5);
    EXPECT_EQ(atom_getfloat(av + 1), 7);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getlong(held, S("border")), 1);
    EXPECT_EQ(object_attr_getlong(held, S("viewvisibility")), 1) << "an embedded patcher box shows its view";
    EXPECT_EQ(jboxview_display_containingview(held), 1);

    // The offset is a pair. Had the single 50 been accepted, the first number read back would be
    // 50 instead of the saved 5.
    atom one;
    atom_setfloat(&one, 50);
    object_attr_setvalueof(held, S("offset"), 1, &one);
    // av still holds the address freed above, so pointer and count are cleared before the getter
    // sees them again.
    av = nullptr;
    ac = 0;
    object_attr_getvalueof(held, S("offset"), &ac, &av);
    EXPECT_EQ(atom_getfloat(av), 5) << "one value is not an offset";
    sysmem_freeptr(av);

    dictionary *outer = nullptr;
    dictionary *entry = saved_box(patcher_, 0, &outer);
    ASSERT_NE(entry, nullptr);
    // kOuter names only offset, border and enablevscroll, in that order. Finding all eight here
    // shows that defaults are written too, and that the order is the saver's own, not that of the
    // source text.
    EXPECT_EQ(view_keys(entry),
              (std::vector<std::string>{"viewvisibility", "offset", "lockeddragscroll", "clickthrough",
                                        "enablehscroll", "enablevscroll", "bgmode", "border"}));
    object_free(outer);
}

TEST_F(GuiBoxView, AnEmbeddedPatcherBoxShowsItsInnerPatcherInItsRectangle)
{
    open(kOuter);
    // The outer patcher is unlocked on purpose: the inner view found locked below cannot then have
    // taken that state from it.
    jpatcher_set_locked(reinterpret_cast<object *>(patcher_), 0);
    show();
    BoxComponent *c = canvas_->boxComponentFromBox(box("held"));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<ViewHolderBoxComponent *>(c), nullptr);
    EXPECT_TRUE(c->doesDisplayPatcherView());
    auto *inner = dynamic_cast<PatcherComponent *>(c->getContainedComponent());
    ASSERT_NE(inner, nullptr) << "the inner patcher's canvas is the box's contained component";
    EXPECT_EQ(inner->getPatcher(), jbox_get_object(box("held")));
    EXPECT_TRUE(inner->getLocked()) << "the contained view is locked";
    EXPECT_EQ(object_attr_getlong(jboxview_find_containedview(box("held"), view_), S("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(box("held"), S("enablehscroll")), 0);
    EXPECT_FALSE(inner->getViewport()->isHorizontalScrollBarShown()) << "scroll bars only when asked for";
    EXPECT_FALSE(inner->getViewport()->isVerticalScrollBarShown());
    EXPECT_NE(jboxview_find_containedview(box("held"), view_), nullptr);
    ruvtest::run_loop(50);
    const juce::Image picture = ruvtest::write_component_picture(*canvas_, "box_view.png");
    // Inside the box, away from its inner box, the inner patcher's background shows.
    const juce::Point<int> at = canvas_->getLocalPoint(c, c->getLocalBounds().getCentre().translated(60, 30));
    const juce::Colour seen = picture.getPixelAt(at.x, at.y);
    // The tolerance of 0.05 leaves room for rounding to 8-bit colour and is still far too narrow
    // for a white or grey background to pass.
    EXPECT_NEAR(seen.getFloatBlue(), 0.9f, 0.05f) << seen.toString();
    EXPECT_NEAR(seen.getFloatRed(), 0.2f, 0.05f) << seen.toString();
}

// Works on the box alone, without show(): the sizes are part of the box's patching rectangle and
// change with the attribute, with no window open.
TEST_F(GuiBoxView, HidingTheViewKeepsTheWidthAndShowingItAgainRestoresTheShownSize)
{
    open(kOuter);
    object *held = box("held");
    rect r{};
    object_attr_setlong(held, S("viewvisibility"), 0);
    jbox_get_patching_rect(held, &r);
    EXPECT_EQ(r.width, 200);
    EXPECT_LE(r.height, 10) << "never-recorded hidden sizes give the smallest height";
    EXPECT_EQ(jboxview_display_containingview(held), 0);
    EXPECT_EQ(object_attr_getdisabled(held, S("border")), 1) << "the other attributes follow the visibility";
    object_attr_setlong(held, S("viewvisibility"), 1);
    jbox_get_patching_rect(held, &r);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 120) << "the first shown size comes back";
    EXPECT_EQ(object_attr_getdisabled(held, S("border")), 0);
}

namespace {

// An owner view standing in for a window with one toolbar button.
struct Owner {
    object ob;
    rect button;
    long bar;
};
ruvclass *g_owner = nullptr;

// Ignores the symbol, so whichever item is asked for gets the same button. The arguments arrive as
// raw pointers, so this parameter list must match the way the message is sent.
void owner_bounds(Owner *x, symbol *, rect *r, long *bar)
{
    *r = x->button;
    *bar = x->bar;
}

object *make_owner(rect button, long bar)
{
    // The class is registered once per process and kept in g_owner; later calls only allocate. The
    // caller frees the object returned.
    if (!g_owner) {
        g_owner = class_new("popupowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(g_owner, reinterpret_cast<method>(owner_bounds), "gettoolbaritemscreenboundsandbar",
                        atomtype_cant, 0);
        class_register(S("nobox"), g_owner);
    }
    auto *o = static_cast<Owner *>(object_alloc(g_owner));
    o->button = button;
    o->bar = bar;
    return &o->ob;
}

}  // namespace

TEST_F(GuiBoxView, APopupHolderSitsBesideItsToolbarButtonAndClosesOnAnOutsideClick)
{
    EXPECT_EQ(object_new_typed(S("nobox"), S("jpopupholder"), 0, nullptr), nullptr)
        << "a popup holder without a view is not made";

    open(R"({"patcher": {"rect": [0, 0, 100, 60], "boxes": []}})");
    // The button spans x 300 to 700 and y 200 to 224. The position checks below are worked out
    // from these edges.
    object *owner = make_owner(rect{300, 200, 400, 24}, 1);
    dictionary *d = ruvtest::dictionary_from_json(
        R"({"autodismiss": 1, "borderthickness": 1, "bordercornersize": 8, "toolbaroffset": 3,
            "toolbarcmd": "palette", "positioninsidetoolbar": 1, "drawarrow": 0})");
    ASSERT_NE(d, nullptr);
    dictionary_appendobject_flags(d, S("ownerview"), owner, 1);  // the owner outlives the dictionary
    JPopupHolderComponent *popup = open_popup(d);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->borderThickness, 1.0f);
    EXPECT_EQ(popup->borderCornerSize, 8.0f);
    EXPECT_EQ(popup->toolbarGap, 3);
    EXPECT_EQ(popup->getBorderSize().getTop(), 1);
    // A top toolbar with the popup inside it: below the button, centred on it.
    EXPECT_EQ(popup->getY(), 224 + 3);
    // Twice the button's width of 400. The centring checked next applies only below that limit, so
    // a wider popup stops the test here. The centre is 300 + 400 / 2 = 500.
    ASSERT_LT(popup->getWidth(), 800);
    EXPECT_EQ(popup->getX() + popup->getWidth() / 2, 500)
        << "a popup narrower than twice its button is centred on it";
    EXPECT_EQ(popup->arrowSide, 0);

    object_method(view_, S("vis"));
    ASSERT_TRUE(ruvtest::run_loop_until([popup] { return popup->isShowing(); }));
    EXPECT_TRUE(popup->isCurrentlyModal()) << "an auto-dismissing popup is modal";
    // Taken while the popup is open, to compare with what closing it writes into the patcher.
    const juce::Rectangle<int> shown = popup->getBounds();
    // JUCE calls this on a modal component when a click lands outside it. Calling it directly
    // gives the same path without X input.
    popup->inputAttemptWhenModal();
    EXPECT_FALSE(popup->isVisible()) << "a click outside closes it";
    double defrect[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher_, S("defrect"), 4, defrect);
    EXPECT_EQ(juce::Rectangle<int>(int(defrect[0]), int(defrect[1]), int(defrect[2]), int(defrect[3])),
              shown);
    // The view is freed while the owner named in its holder's attributes still exists; the owner
    // goes last.
    object_free(view_);
    view_ = nullptr;
    object_free(owner);
}

TEST_F(GuiBoxView, PopupGeometryKeepsOnScreenFollowsItsOwnerAndGrowsFromAnEdge)
{
    // Made on the stack without a patcher component, so only the geometry methods are exercised.
    JPopupHolderComponent popup(nullptr);
    popup.setBounds(-5000, -5000, 100, 80);
    popup.adjustBoundsToKeepOnScreen();
    const juce::Rectangle<int> screen =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_EQ(popup.getPosition(), screen.getPosition()) << "pulled back to the display's left and top edges";
    // Only 30 of the 100 pixels are on the display and the popup still stays where it is, so the
    // method accepts a partial overhang and does not force the whole popup into view.
    popup.setBounds(screen.getRight() - 30, 100, 100, 80);
    popup.adjustBoundsToKeepOnScreen();
    EXPECT_EQ(popup.getX(), screen.getRight() - 30) << "its inset middle is still on the display";

    popup.animationGrowPos = 1;
    popup.setBounds(10, 20, 100, 80);
    EXPECT_EQ(popup.collapsedBounds(), juce::Rectangle<int>(10, 20, 100, 1))
        << "opens downwards from its top";
    EXPECT_TRUE(popup.setupBorderPath().isEmpty()) << "no patcher component, no outline";

    juce::Component window;
    window.setBounds(100, 100, 400, 300);
    popup.setBounds(520, 90, 100, 80);
    // Declared after the popup and the window it points to, so it is destroyed before either of
    // them.
    WindowFollower follower(&popup, &window, WindowFollower::kRight | WindowFollower::kTop);
    // The right edge goes from 500 to 600 and the top from 100 to 130, so the popup moves from
    // 520, 90 by 100 and 30 to 620, 120. The left edge moves by only 50, which tells the two edges
    // apart.
    window.setBounds(150, 130, 450, 300);
    EXPECT_EQ(popup.getPosition(), juce::Point<int>(620, 120))
        << "keeps its distance to the right and top edges";
}

namespace {

// The offset attribute of a box as two numbers.
std::vector<double> offset_of(object *box)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(box, S("offset"), &ac, &av) == RUV_ERR_NONE)
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    if (av) sysmem_freeptr(av);
    return out;
}

}  // namespace

TEST_F(GuiBoxView, ACommandShiftDragInALockedViewScrollsTheContentsOnlyWhenDragScrollingIsOn)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    const Held h = show_locked_held();
    ASSERT_TRUE(h.box && h.inner && h.innerBox);
    object *held = box("held");
    BoxComponent *c = h.box, *innerBox = h.innerBox;
    // Away from the inner box, inside the outer one.
    const juce::Point<int> from = c->getScreenBounds().getTopLeft() + juce::Point<int>(150, 90);
    // The loop runs between the steps so that the pointer's arrival and the modifier keys are
    // handled before the button goes down. The button is released before the keys, which keeps the
    // whole drag under both modifiers.
    auto drag = [&] {
        input.move(from.x, from.y);
        ruvtest::run_loop(50);
        input.key(ruvtest::kControlL, true);
        input.key(ruvtest::kShiftL, true);
        ruvtest::run_loop(50);
        ruvtest::press_and_move(input, from, from + juce::Point<int>(30, 20));
        input.button(1, false);
        ruvtest::run_loop(50);
        input.key(ruvtest::kShiftL, false);
        input.key(ruvtest::kControlL, false);
        ruvtest::run_loop(100);
    };

    const juce::Point<int> start = innerBox->getScreenPosition();
    drag();
    // The same drag is made twice. This first pass shows that the modifiers alone do nothing, so
    // the second differs by one attribute only.
    EXPECT_EQ(offset_of(held), (std::vector<double>{5, 7})) << "locked, without drag-scrolling allowed";
    EXPECT_EQ(innerBox->getScreenPosition(), start);

    object_attr_setlong(held, S("lockeddragscroll"), 1);
    drag();
    // 5 + 30 = 35 and 7 + 20 = 27: the drag's distance is added to the saved offset.
    EXPECT_EQ(offset_of(held), (std::vector<double>{35, 27})) << "the offset grows by the drag";
    EXPECT_EQ(jclue_lastheadline(), "Move bpatcher Contents");
    EXPECT_EQ(jclue_lasttext(), "X Offset 35, Y Offset 27");
    // Waits instead of comparing at once, since the inner box may be moved by a later turn of the
    // message loop than the one that changed the attribute.
    EXPECT_TRUE(ruvtest::run_loop_until([&] {
        return innerBox->getScreenPosition() == start + juce::Point<int>(30, 20);
    })) << "the contents follow";
    ruvtest::write_component_picture(*canvas_, "box_view_scrolled.png");
    juce::ModifierKeys::getCurrentModifiersRealtime();
}

TEST_F(GuiBoxView, WithClickThroughOnlyTheContentsBoxesTakePressesInALockedView)
{
    const Held h = show_locked_held();
    ASSERT_TRUE(h.box && h.inner && h.innerBox);
    object *held = box("held");
    BoxComponent *c = h.box, *innerBox = h.innerBox;
    // The inner box's centre is converted to the outer box's coordinates, because hitTest expects
    // points local to the component it is called on.
    const juce::Point<int> onBox = c->getLocalPoint(innerBox, innerBox->getLocalBounds().getCentre());
    const juce::Point<int> empty(150, 90);
    struct Case {
        long clickthrough;
        juce::Point<int> at;
        bool taken;
    } cases[] = {{0, onBox, true}, {0, empty, true}, {1, onBox, true}, {1, empty, false}};
    for (const Case &k : cases) {
        object_attr_setlong(held, S("clickthrough"), k.clickthrough);
        EXPECT_EQ(c->hitTest(k.at.x, k.at.y), k.taken)
            << "click-through " << k.clickthrough << " at " << k.at.toString();
    }
    // What the outer canvas finds under an empty spot of the box with click-through on.
    const juce::Point<int> spot = canvas_->getLocalPoint(c, empty);
    juce::Component *under = canvas_->getComponentAt(spot);
    // getComponentAt returns the deepest component, so a hit on something inside the box has to be
    // ruled out as well as the box itself.
    EXPECT_TRUE(under != c && !c->isParentOf(under)) << "the press goes past the box";
}

TEST_F(GuiBoxView, AnAnimatedPopupGrowsFromItsTopRowAndShrinksAwayThroughAStandIn)
{
    open(R"({"patcher": {"rect": [0, 0, 160, 90], "boxes": []}})");
    dictionary *d = ruvtest::dictionary_from_json(R"({"animationtime": 150, "animationgrowpos": 1})");
    ASSERT_NE(d, nullptr);
    JPopupHolderComponent *popup = open_popup(d);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->animationTime, 150);
    // Read before the view is shown, because opening sets the bounds to a single row.
    const juce::Rectangle<int> final = popup->getBounds();
    // At least 3 rows are needed for a height strictly between the first row and the full size to
    // exist.
    ASSERT_GT(final.getHeight(), 2);

    auto &animator = juce::Desktop::getInstance().getAnimator();
    object_method(view_, S("vis"));
    // Checked before the message loop runs again, so the animator has had no chance to advance.
    EXPECT_EQ(popup->getBounds(), juce::Rectangle<int>(final.getX(), final.getY(), final.getWidth(), 1))
        << "it starts as its top row";
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(animator.isAnimating(popup));
    // Sampled while it grows: always the top row's place and width, never shrinking.
    int last = 1;
    bool grew = true, inBetween = false;
    // The condition doubles as the sampler: it looks at the bounds on each pass and ends the wait
    // when the animation does. grew stays false once it fails, so heights of 1, 30, 29 would be
    // caught even if the popup later reached full size.
    ruvtest::run_loop_until([&] {
        const juce::Rectangle<int> b = popup->getBounds();
        grew = grew && b.getHeight() >= last && b.getPosition() == final.getPosition() &&
               b.getWidth() == final.getWidth();
        inBetween = inBetween || (b.getHeight() > 1 && b.getHeight() < final.getHeight());
        last = b.getHeight();
        return !animator.isAnimating(popup);
    });
    EXPECT_TRUE(grew);
    EXPECT_TRUE(inBetween) << "seen part-way open";
    EXPECT_EQ(popup->getBounds(), final);

    const int before = juce::Desktop::getInstance().getNumComponents();
    object_method(view_, S("invis"));
    EXPECT_FALSE(popup->isVisible()) << "the holder itself hides at once";
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), before)
        << "an image of it takes its place on the desktop while it shrinks";
    EXPECT_TRUE(ruvtest::run_loop_until([before] {
        return juce::Desktop::getInstance().getNumComponents() == before - 1;
    })) << "and goes when the animation ends";
    object_free(view_);
    view_ = nullptr;
}
