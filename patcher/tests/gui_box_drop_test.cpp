// A drag dropped onto a box in a window, under the launcher's private X server: the
// box's component takes it from the toolkit (not the canvas behind it), highlights the
// box while it hovers, and the drop sets the colour on the box as one undo step.
#include <string>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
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

// A window that starts the drag of a colour taken from a "bgcolor" attribute.
class ColourSource : public juce::Component, public juce::DragAndDropContainer {
public:
    // The toolkit calls this again for each movement while the button is down, so a drag already
    // under way must not be started a second time.
    void mouseDrag(const juce::MouseEvent &) override
    {
        if (isDragAndDropActive()) return;
        const juce::String description = jdrag_color_tostring(S("bgcolor"), 0, 0, 1, 1);
        // The last argument lets the drag leave this window. It is needed because the canvas is a
        // desktop window of its own, not a child of this component.
        startDragging(description, this, juce::ScaledImage(juce::Image(juce::Image::ARGB, 8, 8, true)), true);
    }
};

// Reads the third component of the box's colour, or -1 when there are fewer than three values,
// which cannot be mistaken for the full blue of 1.0. The array filled in by the attribute call is
// freed here.
double bgcolor_blue(object *box)
{
    long n = 0;
    atom *c = nullptr;
    object_attr_getvalueof(box, S("bgcolor"), &n, &c);
    const double blue = n >= 3 ? atom_getfloat(c + 2) : -1;
    if (c) sysmem_freeptr(c);
    return blue;
}

// Adds only the display check to the base fixture; the test makes and frees its own patcher, view
// and windows.
class GuiBoxDrop : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
    }
};

}  // namespace

TEST_F(GuiBoxDrop, AColourDraggedOntoABoxInAWindowSetsItsColourAsOneUndoStep)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    // Comes before make_box, which needs the newobj class for the box below.
    jnewobj_initclass();
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object_attr_setlong(p, S("locked"), 0);
    atom av[3];
    atom_setobj(av, p);
    atom_setobj(av + 1, nullptr);
    atom_setobj(av + 2, nullptr);
    object *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, av));
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    object *box =
        make_box(p, R"({"ruvclass": "newobj", "text": "+ 1", "patching_rect": [100, 100, 60, 22]})");
    ASSERT_NE(box, nullptr);
    const double before = bgcolor_blue(box);
    // A box that was already fully blue would make the check after the drop meaningless.
    ASSERT_NE(before, 1.0);

    // The canvas covers x from 300 to 700 and the source 20 to 120, so the two windows do not
    // overlap and the pointer has to cross from one to the other.
    canvas->setSize(400, 300);
    canvas->setTopLeftPosition(300, 100);
    canvas->addToDesktop(0);
    canvas->setVisible(true);
    ColourSource source;
    source.setBounds(20, 100, 100, 100);
    source.addToDesktop(0);
    source.setVisible(true);
    // Gives the windows time to appear before their screen positions are used to aim real pointer
    // input.
    ruvtest::run_loop(200);

    BoxComponent *component = canvas->boxComponentFromBox(box);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getDragReceiver(), box);
    EXPECT_EQ(component->getDragReference(), view);
    const juce::Point<int> from = source.getScreenBounds().getCentre();
    const juce::Point<int> to = component->getScreenBounds().getCentre();
    // The button stays down after this call, so the hover state can be read before the release
    // below makes the drop.
    ruvtest::press_and_move(input, from, to);
    EXPECT_EQ(int{reinterpret_cast<jbox *>(box)->draghilite}, 1) << "the box shows it would take the drag";
    EXPECT_FALSE(canvas->getDragAndDropActive()) << "the canvas behind the box is not asked";
    input.button(1, false);
    // The release arrives through the event loop, so the drag is waited for, and the short run
    // after it lets what follows the drop finish before the box is read.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return !source.isDragAndDropActive(); }));
    ruvtest::run_loop(60);

    EXPECT_EQ(bgcolor_blue(box), 1.0);
    EXPECT_EQ(int{reinterpret_cast<jbox *>(box)->draghilite}, 0) << "no highlight after the drop";
    EXPECT_EQ(jpatcher_get_count(reinterpret_cast<object *>(p)), 1) << "a colour makes no box";
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    jpatchercontroller_undo(c);
    EXPECT_EQ(bgcolor_blue(box), before) << "one undo step gives the colour back";

    // Both windows leave the desktop while their components still exist; the canvas comes from the
    // view, so it is not used after the view is freed.
    source.removeFromDesktop();
    canvas->removeFromDesktop();
    object_free(view);
    object_free(p);
}
