// Value boxes in a locked window under the launcher's private X server, clicked
// through the window's peer as a user clicks them: the toggle turns on and says so to
// its clients, the number box takes the keyboard focus from the click and sends what
// is typed into it with Return.
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "shown_canvas.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// The fixture opens a window with two boxes, attaches a client to the toggle's object and locks
// the view. The test then sends mouse events to the window's peer and key presses to the number's
// component. Results come back two ways: notifications collect in g_heard, and value_of asks the
// box's object directly. The list is file-wide because Client holds no pointer to the fixture, so
// SetUp empties it before each test.
std::vector<std::string> g_heard;

struct Client {
    object ob;
};

void client_notify(Client *, symbol *, symbol *msg, void *, void *)
{
    // Other messages are dropped, so the test can compare the whole list with a single "modified".
    if (msg == S("modified")) g_heard.push_back(msg->name);
}

ruvclass *client_class()
{
    // The static initialiser runs once per process, so later tests reuse the class instead of
    // registering it again.
    static ruvclass *c = [] {
        ruvclass *r = class_new("gui_valuebox_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), r);
        return r;
    }();
    return c;
}

// Returns the first atom as a number, or -999 on an error or empty value, which can't pass for the
// expected 1 or 38. The value is copied out before the atoms are freed.
long value_of(object *box)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_getvalueof(jbox_get_object(box), &ac, &av) != RUV_ERR_NONE || ac < 1) return -999;
    const long v = static_cast<long>(atom_getlong(av));
    sysmem_freeptr(av);
    return v;
}

using Mods = juce::ModifierKeys;

class GuiValueBoxClick : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        internals_initclass();
        g_heard.clear();
        ASSERT_TRUE(w.open(300, 200));
        toggle = make_box(w.p, R"({"ruvclass": "toggle", "patching_rect": [20, 20, 24, 24]})");
        number = make_box(w.p, R"({"ruvclass": "number", "patching_rect": [80, 20, 50, 22]})");
        ASSERT_TRUE(toggle && number);
        client = static_cast<object *>(object_alloc(client_class()));
        object_attach_byptr_register(client, jbox_get_object(toggle), S("nobox"));
        object_attr_setlong(w.view, S("locked"), 1);
    }
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        // GoogleTest runs TearDown even after a skip or a failed assertion in SetUp, so either
        // pointer may still be null. Detach comes before the client is freed and the window
        // closed.
        if (client && toggle) object_detach_byptr(client, jbox_get_object(toggle));
        if (client) object_free(client);
        w.close();
        PatcherTest::TearDown();
    }
    // The peer point of a point inside the box.
    juce::Point<float> at(object *box, double bx, double by)
    {
        BoxComponent *c = w.canvas->boxComponentFromBox(box);
        EXPECT_NE(c, nullptr);
        if (!c) return {};
        const int m = c->getMarginForScreen();
        // Box coordinates start inside the component's margin m: (12, 12) in the 24 by 24 toggle
        // becomes (m + 12, m + 12), its centre, then is converted to the host's space.
        return w.host.getLocalPoint(c, juce::Point<int>(m + static_cast<int>(bx), m + static_cast<int>(by)))
            .toFloat();
    }
    void click(juce::Point<float> where)
    {
        time += 1000;  // never a double click
        juce::ModifierKeys::currentModifiers = Mods(Mods::leftButtonModifier);
        w.host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where,
                                           Mods(Mods::leftButtonModifier), 0.0f, 0.0f, time);
        time += 10;
        // Empty modifiers mark the second event as the release; the global state is changed first
        // so both agree.
        juce::ModifierKeys::currentModifiers = {};
        w.host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, where, Mods(),
                                           0.0f, 0.0f, time);
    }

    CanvasWindow w;
    object *toggle = nullptr, *number = nullptr, *client = nullptr;
    juce::int64 time = 1000000;
};

}  // namespace

TEST_F(GuiValueBoxClick, AClickFlipsTheToggleAndTypingFillsTheNumberBox)
{
    click(at(toggle, 12, 12));
    EXPECT_EQ(value_of(toggle), 1);
    EXPECT_EQ(g_heard, std::vector<std::string>{"modified"});

    click(at(number, 25, 11));
    BoxComponent *c = w.canvas->boxComponentFromBox(number);
    ASSERT_NE(c, nullptr);
    for (const juce::KeyPress &key : {juce::KeyPress('3', 0, '3'), juce::KeyPress('8', 0, '8'),
                                      juce::KeyPress(juce::KeyPress::returnKey)})
        c->keyPressed(key);
    EXPECT_EQ(value_of(number), 38);
    // Still 1, so the second click and the typing left the toggle alone.
    EXPECT_EQ(value_of(toggle), 1);
}
