// Drops onto a canvas under the launcher's private X server: the drop point snapped
// to box edges with a guide or to the grid (never a colour, nothing when locked), the
// hand-off to a recording patcher in canvas coordinates with the view on the
// controller, texts from outside kept as one symbol, file drags passed to a view's
// owner, and hint tooltips in locked views only.
#include <string>
#include <vector>

// clang-format off
// The controller record, read for the view it holds, needs the drawing types first.
#include "ruv/jgraphics_types.h"
#include "patcher/document/jpatchercontroller_internal.h"
// clang-format on
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/canvas_snap.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// What the patcher heard of drops.
struct Heard {
    std::string what;
    // Canvas units cut to whole numbers by the casts in patcher_dropped, which is enough here
    // because the test drops at whole coordinates and compares exactly.
    long x = 0, y = 0;
    // Has to be captured while the action runs: the controller's view is null again once
    // itemDropped returns, as the hand-off test checks.
    object *controllerView = nullptr;
    std::vector<std::string> names;
};
// Class methods are plain functions with no room for test state, so what they hear goes through
// this global. SetUp empties it, or entries of an earlier test would be counted.
std::vector<Heard> g_heard;

void record(const char *what, jpatcher *p, jdrag *d, long x, long y)
{
    // The strings are copied into the record, so it does not depend on the drag or its name array
    // after the callback returns.
    Heard h{what, x, y, nullptr, {}};
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    h.controllerView = c ? c->view : nullptr;
    long n = 0;
    atom *names = nullptr;
    // The null pointer and zero count let the call hand back an array of its own, which becomes
    // ours to release with sysmem_freeptr once the names are copied.
    jdrag_attribute_getnames(d, &n, &names);
    for (long i = 0; i < n; ++i) h.names.push_back(atom_getsym(names + i)->name);
    if (names) sysmem_freeptr(names);
    g_heard.push_back(h);
}

// The drop action the tests offer: where the patcher performed the drop.
void patcher_dropped(jpatcher *p, jdrag *d, long, object *, symbol *)
{
    double x = 0, y = 0;
    // The location read here is the point after snapping, in canvas coordinates: a drop at (102,
    // 170) beside the box edge at 100 is heard as (100, 170).
    jdrag_getlocation(d, 0, &x, &y);
    record("dropped", p, d, static_cast<long>(x), static_cast<long>(y));
}

// An owner that takes file drags and records them.
ruvclass *g_owner = nullptr;
std::vector<std::string> g_owner_heard;

// Writes one line per message, such as "dropfiles 50 60 [/tmp/a b.ruvpat] [/tmp/x;y]". The
// brackets show where a name begins and ends, so a name split at a blank or a semicolon would
// change the line.
long owner_files(object *, const char *what, pt *point, long count, atom *names)
{
    std::string line = std::string(what) + " " + std::to_string(static_cast<int>(point->x)) + " " +
                       std::to_string(static_cast<int>(point->y));
    for (long i = 0; i < count; ++i) line += std::string(" [") + atom_getsym(names + i)->name + "]";
    g_owner_heard.push_back(line);
    return 1;
}

long owner_dropfiles(object *o, object *, pt *point, long count, atom *names)
{
    return owner_files(o, "dropfiles", point, count, names);
}

long owner_dragenter(object *o, object *, pt *point, long count, atom *names)
{
    return owner_files(o, "dragenter", point, count, names);
}

// Classes outlive a single test, so the static flag keeps later SetUps from adding the methods and
// registering the owner class again. The jpatcher class must already exist, which is why SetUp
// calls this after PatcherTest::SetUp.
void register_classes()
{
    static bool done = false;
    if (done) return;
    done = true;
    ruvclass *p = class_findbyname(S("nobox"), S("jpatcher"));
    // This name is the link between the two halves of the hand-off test: it gives the same symbol
    // to jdrag_add, and the drop then sends it to the patcher. The method takes raw pointers
    // rather than atoms, hence atomtype_cant.
    class_addmethod(p, reinterpret_cast<method>(patcher_dropped), "droptest_dropped", atomtype_cant, 0);
    // There is no constructor and no data beyond the object header. SetUp makes the instance with
    // object_alloc, and what it hears goes to g_owner_heard.
    g_owner = class_new("fileowner", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addmethod(g_owner, reinterpret_cast<method>(owner_dropfiles), "dropfiles", atomtype_cant, 0);
    class_addmethod(g_owner, reinterpret_cast<method>(owner_dragenter), "dragenter", atomtype_cant, 0);
    class_register(S("nobox"), g_owner);
}

// A window that starts a drag of one name with the object role when the mouse drags.
class NameSource : public juce::Component, public juce::DragAndDropContainer {
public:
    explicit NameSource(const char *name) : name_(name) {}
    void mouseDrag(const juce::MouseEvent &) override
    {
        // The toolkit sends mouseDrag for every movement while the button is down; without this
        // check each one would try to start another drag.
        if (isDragAndDropActive()) return;
        const juce::String description = jdrag_url_tostring(("object:" + name_).c_str());
        // Onto other windows of the program, as the application's drag sources do.
        startDragging(description, this, juce::ScaledImage(juce::Image(juce::Image::ARGB, 8, 8, true)), true);
    }

private:
    std::string name_;
};

// Gives every test an unlocked patcher with one box at (100, 100) sized 40 by 22, shown by a view
// that has a file-taking owner. The box's edges are therefore at x 100 and 140 and y 100 and 122,
// which the snapping numbers rely on.
class GuiCanvasDrop : public PatcherTest {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once, but the framework still runs TearDown, so the members must
        // stay null until they are made.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        // The box made below is a newobj, so its class has to be set up before make_box runs.
        jnewobj_initclass();
        register_classes();
        g_heard.clear();
        g_owner_heard.clear();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object_attr_setlong(p, S("locked"), 0);
        owner = static_cast<object *>(object_alloc(g_owner));
        // The view takes its patcher, its owner and its holder by position. The owner is allocated
        // first because the view needs it at construction.
        atom av[3];
        atom_setobj(av, p);
        atom_setobj(av + 1, owner);
        atom_setobj(av + 2, nullptr);  // no holder
        view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, av));
        // The view answers by writing its component through the pointer. The fixture never deletes
        // the canvas itself, it frees the view.
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        canvas->setSize(500, 400);
        box = make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "id": "obj-1", "hint": "adds one",
                               "patching_rect": [100, 100, 40, 22]})");
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        // The view goes first because it was built on both the patcher and the owner, which must
        // still exist while it is taken down. The null checks cover a skipped or half-finished
        // SetUp.
        if (view) object_free(view);
        if (p) object_free(p);
        if (owner) object_free(owner);
        PatcherTest::TearDown();
    }
    // Goes from canvas units to whole pixels of the canvas component, the form in which the
    // toolkit delivers drag positions. canvas_point is the way back; the whole pixels are the
    // reason the snapping test allows about half a unit.
    juce::Point<int> at(double cx, double cy)
    {
        int x = 0, y = 0;
        canvas->canvasToComponentPosition(canvas, cx, cy, x, y);
        return {x, y};
    }
    juce::Point<double> canvas_point(juce::Point<int> c)
    {
        double x = 0, y = 0;
        canvas->componentPositionToCanvas(canvas, c.x, c.y, x, y);
        return {x, y};
    }
    // The source component is null, so the canvas has nothing but the description string from
    // which to tell what is being dragged.
    static juce::DragAndDropTarget::SourceDetails details(const char *description, juce::Point<int> point)
    {
        return {juce::String(description), nullptr, point};
    }
    jpatcher *p = nullptr;
    object *owner = nullptr;
    object *view = nullptr;
    object *box = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace

TEST_F(GuiCanvasDrop, TheDropPointSnapsToABoxEdgeOrTheGridButNeverForAColour)
{
    // With a 25 by 25 grid the drop at (102, 160) lies nearest to (100, 150). The second
    // coordinate therefore tells the two kinds of snapping apart, since both move x to 100.
    object_attr_setdouble_array(p, S("gridsize"), 2, std::vector<double>{25, 25}.data());
    // Every case drops at the same point. Only x is near a box edge, 2 units from 100, while y 160
    // is far from 100 and 122. When objects and grid are both on, y stays 160, so a hit on one
    // axis keeps the grid from moving the other.
    struct Case {
        const char *name;
        bool objects, grid, colour, locked;
        double x, y;          // dropped at
        double wantX, wantY;  // handed on at
        bool vertical;        // a vertical guide shows
    } cases[] = {
        {"2 right of the left edge", true, false, false, false, 102, 160, 100, 160, true},
        {"grid alone", false, true, false, false, 102, 160, 100, 150, false},
        {"objects win over the grid", true, true, false, false, 102, 160, 100, 160, true},
        {"a colour never snaps", true, true, true, false, 102, 160, 102, 160, false},
        {"locked: unchanged", true, true, false, true, 102, 160, 102, 160, false},
        {"nothing on", false, false, false, false, 102, 160, 102, 160, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A guide left by the case before would make the check for no guide fail, so each case
        // starts without one.
        canvas->freeAlignmentGuides();
        object_attr_setlong(view, S("snaptoobjects"), k.objects);
        object_attr_setlong(view, S("gridsnap"), k.grid);
        object_attr_setlong(view, S("locked"), k.locked);
        const std::string description =
            k.colour ? jdrag_color_tostring(S("bgcolor"), 1, 0, 0, 1) : jdrag_url_tostring("a text");
        juce::Point<int> point = at(k.x, k.y);
        // The point goes in twice: inside the details as the drop position, and by reference as
        // the value the canvas rewrites with the snapped position.
        canvas->itemSnapDragPosition(details(description.c_str(), point), point);
        const juce::Point<double> got = canvas_point(point);
        EXPECT_NEAR(got.x, k.wantX, 0.51);
        EXPECT_NEAR(got.y, k.wantY, 0.51);
        EXPECT_EQ(canvas->getDropVerticalGuide() != nullptr, k.vertical);
        if (k.vertical) {
            EXPECT_EQ(canvas->getDropVerticalGuide()->getParentComponent(), canvas->getToolsLayer());
            // The guide joins the box and the drop point: it starts at the box's top, y 100,
            // although the drop is below the box at y 160.
            EXPECT_DOUBLE_EQ(canvas->getDropVerticalGuide()->getStart().y, 100) << "up to the box's top";
        }
    }
    object_attr_setlong(view, S("locked"), 0);
    // The last case of the table switched object snapping off, and the exit check needs a guide to
    // remove.
    object_attr_setlong(view, S("snaptoobjects"), 1);
    const std::string description = jdrag_url_tostring("a text");
    juce::Point<int> point = at(102, 160);
    canvas->itemSnapDragPosition(details(description.c_str(), point), point);
    ASSERT_NE(canvas->getDropVerticalGuide(), nullptr);
    canvas->itemDragExit(details(description.c_str(), point));
    EXPECT_EQ(canvas->getDropVerticalGuide(), nullptr) << "leaving the canvas removes the guides";
}

TEST_F(GuiCanvasDrop, ADropReachesThePatcherInCanvasCoordinatesWithTheViewOnTheController)
{
    object_attr_setlong(view, S("snaptoobjects"), 1);
    // Text from another program: one name, whatever it holds.
    const std::string description = jdrag_url_tostring("object:print hello; send bad 1");
    // The string stands for one and the same drag. The action added to d below is performed by a
    // drop that is given nothing but the string, and the drop's global position can be read back
    // from d.
    jdrag *d = jdrag_fromstring(description.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jdrag_matchdragrole(d, S("object"), 0), 1);
    // Added by hand because this test calls itemDropped directly, without first asking the canvas
    // whether it is interested, so no other step here offers an action.
    jdrag_add(d, nullptr, S("droptest_dropped"), "Make %s", nullptr);

    canvas->itemDropped(details(description.c_str(), at(102, 170)));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].what, "dropped");
    EXPECT_EQ(g_heard[0].x, 100) << "snapped to the box's edge";
    EXPECT_EQ(g_heard[0].y, 170);
    EXPECT_EQ(g_heard[0].controllerView, view);
    // The role prefix is gone, and the semicolon and blanks have not divided the rest into several
    // names or messages.
    EXPECT_EQ(g_heard[0].names, (std::vector<std::string>{"print hello; send bad 1"}));
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    EXPECT_EQ(c->view, nullptr) << "cleared afterwards";
    EXPECT_EQ(canvas->getDropVerticalGuide(), nullptr);
    long gx = 0, gy = 0;
    jdrag_getglobalcoords(d, &gx, &gy);
    // The global position is also that of the snapped point: canvas x 100, not the 102 at which
    // the mouse let go.
    EXPECT_EQ(juce::Point<int>(static_cast<int>(gx), static_cast<int>(gy)),
              canvas->localPointToGlobal(at(100, 170)));

    // Without actions the drop fails and nothing is performed; an unknown description
    // does nothing at all.
    jdrag_clearactions(d);
    canvas->itemDropped(details(description.c_str(), at(10, 10)));
    canvas->itemDropped(details("0x1234", at(10, 10)));
    canvas->itemDropped(details("", at(10, 10)));
    // The single entry is the first drop's, so none of the three later drops reached
    // patcher_dropped.
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 1) << "only the box it began with";
}

TEST_F(GuiCanvasDrop, FileDragsGoToTheViewsOwnerWithEachNameOneSymbol)
{
    // One name holds a blank and the other a semicolon, the characters at which message text would
    // be divided.
    const juce::StringArray files{"/tmp/a b.ruvpat", "/tmp/x;y"};
    ASSERT_TRUE(canvas->isInterestedInFileDrag(files)) << "the owner has dropfiles";
    const juce::Point<int> enter = at(20, 30), drop = at(50, 60);
    // The canvas receives component pixels while the owner gets canvas units, so the expected
    // lines show the numbers given to at(), not the converted ones.
    canvas->fileDragEnter(files, enter.x, enter.y);
    canvas->filesDropped(files, drop.x, drop.y);
    EXPECT_EQ(g_owner_heard, (std::vector<std::string>{"dragenter 20 30 [/tmp/a b.ruvpat] [/tmp/x;y]",
                                                       "dropfiles 50 60 [/tmp/a b.ruvpat] [/tmp/x;y]"}));

    // Without an owner a view takes no file drags and answers 0.
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(""));
    object *plain = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    // This view is sent the messages directly, so the test builds the arguments itself: a point,
    // the count passed in a pointer-sized argument, and an atom array. The answer 0 comes back as
    // a null pointer.
    pt point{1, 2};
    atom name;
    atom_setsym(&name, S("/tmp/a"));
    EXPECT_EQ(object_method(plain, S("isinterestedinfiledrag"), &point, reinterpret_cast<void *>(1), &name),
              nullptr);
    EXPECT_EQ(object_method(plain, S("dropfiles"), &point, reinterpret_cast<void *>(1), &name), nullptr);
    object_free(plain);
}

TEST_F(GuiCanvasDrop, HintTooltipsShowOnlyInLockedViews)
{
    // The two boxes share one rectangle; the one behind is in the background and has a hint, the
    // one in front has none. The search for a tooltip must go on past the front box.
    make_box(p, R"({"ruvclass": "newobj", "text": "+ 2", "id": "obj-2", "background": 1, "hint": "behind",
                    "patching_rect": [300, 100, 60, 40]})");
    make_box(p,
             R"({"ruvclass": "newobj", "text": "+ 3", "id": "obj-3", "patching_rect": [300, 100, 60, 40]})");
    // The tooltip is looked up from the pointer's place on the screen, so the canvas needs a real
    // window for its points to have screen positions.
    canvas->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    canvas->setVisible(true);
    auto point_on_screen = [this](double cx, double cy) { return canvas->localPointToGlobal(at(cx, cy)); };

    juce::Desktop::setMousePosition(point_on_screen(110, 110));
    EXPECT_EQ(canvas->getTooltip(), "") << "unlocked";
    EXPECT_EQ(canvas->getDelayBeforeTipAppears(), 0);
    object_attr_setlong(view, S("locked"), 1);
    EXPECT_EQ(canvas->getTooltip(), "adds one");
    EXPECT_EQ(canvas->getDelayBeforeTipAppears(),
              canvas->boxComponentFromBox(box)->getDelayBeforeTipAppears());
    EXPECT_EQ(canvas->getContentComponent()->getTooltip(), "adds one");
    juce::Desktop::setMousePosition(point_on_screen(320, 120));
    EXPECT_EQ(canvas->getTooltip(), "behind") << "the front box has no hint; the background box has";
    // (250, 300) is outside all three boxes, so even a locked view has nothing to show.
    juce::Desktop::setMousePosition(point_on_screen(250, 300));
    EXPECT_EQ(canvas->getTooltip(), "");
    canvas->removeFromDesktop();
}

TEST_F(GuiCanvasDrop, ANameDraggedOntoTheCanvasMakesItsBoxWhereItIsDroppedAsOneUndoStep)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    panel_initclass();
    // With both kinds of snapping off, the new box can be expected at the very point of the drop.
    object_attr_setlong(view, S("snaptoobjects"), 0);
    object_attr_setlong(view, S("gridsnap"), 0);
    // The canvas starts at x 300 while the source window ends at x 120, so the pointer really
    // crosses from one window to another.
    canvas->setTopLeftPosition(300, 100);
    canvas->addToDesktop(0);
    canvas->setVisible(true);
    NameSource source("panel");
    source.setBounds(20, 100, 100, 100);
    source.addToDesktop(0);
    source.setVisible(true);
    ruvtest::run_loop(200);

    const juce::Point<int> from = source.getScreenBounds().getCentre();
    const juce::Point<int> to = canvas->localPointToGlobal(at(200, 150));
    // The button is still down when this returns, which lets the test look at the highlight before
    // the separate release below performs the drop.
    ruvtest::press_and_move(input, from, to);
    EXPECT_TRUE(canvas->getDragAndDropActive()) << "the canvas shows it would take the drag";
    input.button(1, false);
    // The release travels through the X server and the event loop, so the test waits for the drag
    // to end and then gives the loop a little more time for the drop's results.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !source.isDragAndDropActive(); }));
    ruvtest::run_loop(60);

    object *made = nullptr;
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); b; b = jbox_get_nextobject(b))
        if (jbox_get_ruvclass(b) == S("panel")) made = b;
    ASSERT_NE(made, nullptr);
    rect r{};
    jbox_get_patching_rect(made, &r);
    EXPECT_NEAR(r.x, 200, 1.01);
    EXPECT_NEAR(r.y, 150, 1.01);
    EXPECT_FALSE(canvas->getDragAndDropActive()) << "no highlight after the drop";
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 1) << "one undo step takes it away";
    source.removeFromDesktop();
    canvas->removeFromDesktop();
}

TEST_F(GuiCanvasDrop, HoldingOptionOverALockedCanvasUnlocksItAndTheDragIsAskedAgain)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    object_attr_setlong(view, S("locked"), 1);
    const std::string description = jdrag_url_tostring("object:print");
    jdrag *d = jdrag_fromstring(description.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(canvas->isInterestedInDragSource(details(description.c_str(), at(20, 20))))
        << "a locked view of an unlocked patcher takes no names";
    // Asking is what adds actions to a drag, so a refusal leaves the count at 0. The later count
    // of 1 can then come only from the second asking.
    EXPECT_EQ(jdrag_actioncount(d), 0);
    canvas->itemDragMove(details(description.c_str(), at(20, 20)));
    EXPECT_EQ(patcherview_get_locked(view), 1) << "without Option nothing changes";

    input.key(ruvtest::kAltL, true);
    // The key press arrives as an event; moving the drag before the program has seen the modifier
    // would test the case without Option again.
    EXPECT_TRUE(ruvtest::run_loop_until([] { return (jkeyboard_getcurrentmodifiers() & eAltKey) != 0; }));
    canvas->itemDragMove(details(description.c_str(), at(20, 20)));
    // Released before the checks, so the key is not still held when another test runs on the same
    // display.
    input.key(ruvtest::kAltL, false);
    ruvtest::run_loop(30);
    EXPECT_EQ(patcherview_get_locked(view), 0);
    EXPECT_TRUE(canvas->getDragAndDropActive());
    EXPECT_EQ(jdrag_actioncount(d), 1) << "asked again once unlocked";
    canvas->itemDragExit(details(description.c_str(), at(20, 20)));
    EXPECT_FALSE(canvas->getDragAndDropActive());
}

TEST_F(GuiCanvasDrop, AnInsertedDragMakesItsBoxInTheMiddleOfAnUnlockedViewOnly)
{
    panel_initclass();
    jdrag *d = jdrag_fromstring(jdrag_url_tostring("object:panel"));
    ASSERT_NE(d, nullptr);
    object_attr_setlong(view, S("locked"), 1);
    object_method(p, S("insertdrag"), d, view);
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 1) << "locked: nothing";
    object_attr_setlong(view, S("locked"), 0);
    object_method(p, S("insertdrag"), d, view);
    ASSERT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 2);
    rect viewrect{}, r{};
    patcherview_get_rect(view, &viewrect);
    // The test does not rely on where a new box stands in the list: with two boxes, if the first
    // is not the panel, the next one must be.
    object *made = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    if (jbox_get_ruvclass(made) != S("panel")) made = jbox_get_nextobject(made);
    ASSERT_EQ(jbox_get_ruvclass(made), S("panel"));
    jbox_get_patching_rect(made, &r);
    // It is the box's top left corner that lands in the middle of the view, not the box's centre.
    EXPECT_NEAR(r.x, viewrect.width / 2, 0.51);
    EXPECT_NEAR(r.y, viewrect.height / 2, 0.51);
    // With an empty view rectangle the middle would be 0, and a box left at the origin would pass
    // the two checks above.
    EXPECT_GT(viewrect.width, 0);
}
