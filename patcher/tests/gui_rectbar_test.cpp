// The "rectbar" box through its messages and mouse methods, in a canvas on the
// launcher's private X server: segments by name (at most 49), their states and
// colours, hovering, clicks and the notifications its clients hear, bad input that
// changes nothing, and the caption object it shows over a segment with a value.
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/caption.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shown_canvas.h"
#include "test_atoms.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// Shared log of what the bar told its client, in order. client_notify appends to it, SetUp empties
// it, and a test clears it before a phase so that the comparison covers that phase alone.
std::vector<std::string> g_heard;

struct Client {
    object ob;
};

// Turns a notification into one line of the log. For "rectbar_modified" the data is read as the
// symbol naming the changed segment, which gives "rectbar_modified font"; for other messages the
// data is not touched, so nothing is assumed about it.
void client_notify(Client *, symbol *, symbol *msg, void *, void *data)
{
    std::string line = msg->name;
    if (msg == S("rectbar_modified")) line += std::string(" ") + static_cast<symbol *>(data)->name;
    g_heard.push_back(line);
}

ruvclass *client_class()
{
    // The lambda runs on the first call only, so the class is registered once per process however
    // many tests allocate a client.
    static ruvclass *c = [] {
        ruvclass *r = class_new("gui_rectbar_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), r);
        return r;
    }();
    return c;
}

using MouseFn = void (*)(object *, object *, double, double, long);

class GuiRectBar : public PatcherTest {
protected:
    void SetUp() override
    {
        // The skip returns before the base SetUp and before the bar and client exist. googletest
        // still runs TearDown after a skip, which is why the client is tested for null there.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        g_heard.clear();
        ASSERT_TRUE(w.open(300, 120));
        bar = make_box(w.p, R"({"ruvclass": "rectbar", "patching_rect": [20, 20, 200, 12]})");
        ASSERT_NE(bar, nullptr);
        client = static_cast<object *>(object_alloc(client_class()));
        object_attach_byptr_register(client, bar, S("nobox"));
        ruvtest::run_loop(30);
    }
    void TearDown() override
    {
        // The client lets go of the bar before it is freed, and both steps come before the window
        // closes, because the detach still needs the bar pointer.
        if (client) {
            object_detach_byptr(client, bar);
            object_free(client);
        }
        w.close();
        PatcherTest::TearDown();
    }
    // Sends "addrect" with name, start, end and state. The span uses the same horizontal scale as
    // the x of the mouse methods: a segment from 10 to 60 is hit at x 30.
    void add(const char *name, double start, double end, long state)
    {
        atom av[4];
        atom_setsym(av, S(name));
        atom_setfloat(av + 1, start);
        atom_setfloat(av + 2, end);
        atom_setlong(av + 3, state);
        object_method_typed(bar, S("addrect"), 4, av, nullptr);
    }
    // The bar writes the state through the pointer, and -99 is no state used here, so a call that
    // writes nothing is noticed. An unknown name reads 0, the same as a segment whose state is 0,
    // so tests store a state other than 0 where they need to tell the two apart.
    long value(const char *name)
    {
        long v = -99;
        object_method(bar, S("getvalue"), S(name), &v);
        return v;
    }
    // The coordinates are doubles, so the method is looked up and called through a typed pointer;
    // MouseFn has to match the signature of the bar's mouse methods. Coordinates are relative to
    // the bar, not to the canvas.
    void mouse(const char *message, double x, double y)
    {
        auto fn = reinterpret_cast<MouseFn>(zgetfn(bar, S(message)));
        ASSERT_NE(fn, nullptr);
        fn(bar, w.view, x, y, 0);
    }
    // Index of the hovered segment in the order they were added, or -1 when the pointer is over
    // none.
    long hovered() { return object_attr_getlong(bar, S("mouseover")); }
    juce::Image picture(const char *name)
    {
        // The loop runs after the repaint request so that pending work is done before the picture
        // is taken. Without a component for the bar the result is an invalid image, which a caller
        // can test with isValid().
        w.canvas->repaint();
        ruvtest::run_loop(30);
        BoxComponent *c = w.canvas->boxComponentFromBox(bar);
        return c ? ruvtest::write_component_picture(*c, name) : juce::Image();
    }

    CanvasWindow w;
    object *bar = nullptr, *client = nullptr;
};

}  // namespace

TEST_F(GuiRectBar, SegmentsByNameUpToFortyNine)
{
    // Fills the bar with s0 to s48, the last spanning 192 to 195 on a bar 200 wide. Odd ones get
    // state 1, so s1 and s3 start with a state that can be seen to change.
    for (int i = 0; i < 49; ++i) add(("s" + std::to_string(i)).c_str(), i * 4, i * 4 + 3, i % 2);
    // Given state 1, so that it would read 1 if the bar had taken it.
    add("fiftieth", 0, 10, 1);
    EXPECT_EQ(value("fiftieth"), 0) << "a bar of 49 takes no more";
    add("s3", 100, 120, 5);
    EXPECT_EQ(value("s3"), 5) << "one of the 49 is still updated by name";

    add("s3", 10, 20, -1);
    EXPECT_EQ(value("s3"), 5) << "state -1 moves the span and keeps the state";
    object_method(bar, S("removerect"), S("s3"));
    EXPECT_EQ(value("s3"), 0);
    add("new", 0, 5, -1);
    EXPECT_EQ(value("new"), 0) << "a new segment given -1 starts without a state";

    // s1 had state 1 until here, so reading 0 shows that it went.
    object_method(bar, S("clear"));
    EXPECT_EQ(value("s1"), 0);
}

TEST_F(GuiRectBar, BadInputChangesNothing)
{
    add("a", 10, 40, 2);
    // Two atoms carry a name and a start but no end, so the message must leave "a" as it was.
    atom two[2];
    atom_setsym(two, S("a"));
    atom_setfloat(two + 1, 99);
    object_method_typed(bar, S("addrect"), 2, two, nullptr);
    // The count is right this time, but a number stands where the name belongs.
    atom notname[3];
    atom_setlong(notname, 1);
    atom_setfloat(notname + 1, 0);
    atom_setfloat(notname + 2, 9);
    object_method_typed(bar, S("addrect"), 3, notname, nullptr);
    // Setting a name the bar does not hold must not create it: "unknown" has to read 0 below, not
    // the 3 sent here.
    atom set[2];
    atom_setsym(set, S("unknown"));
    atom_setlong(set + 1, 3);
    object_method_typed(bar, S("set"), 2, set, nullptr);
    object_method(bar, S("removerect"), S("unknown"));
    EXPECT_EQ(value("a"), 2);
    EXPECT_EQ(value("unknown"), 0);

    // States without a colour of their own paint in "color", never past the list.
    add("high", 50, 80, 200);
    add("low", 90, 120, -7);
    object_attr_setlong(bar, S("gradient"), 1);
    const juce::Image image = picture("rectbar_states.png");
    ASSERT_TRUE(image.isValid());
}

TEST_F(GuiRectBar, HoveringAndClicksTellTheClients)
{
    // "size" becomes index 0 and "font" index 1; the gap between 60 and 80 belongs to neither.
    add("size", 10, 60, 0);
    add("font", 80, 120, 1);
    // Tracking runs on mouse down, enter and move.
    mouse("mousemove", 30, 2);
    EXPECT_EQ(hovered(), 0);
    // Still inside "size", so the two moves together leave a single "rectbar_track" in the log.
    mouse("mousemove", 31, 3);
    EXPECT_EQ(g_heard, std::vector<std::string>{"rectbar_track"}) << "only a change is told";
    // x 10 is exactly the start of "size" and does not count as inside it.
    mouse("mousemove", 10, 2);
    EXPECT_EQ(hovered(), -1) << "the ends are outside";

    // With "expand" on, a point below the normal height hits only the hovered one.
    mouse("mousemove", 90, 9);
    EXPECT_EQ(hovered(), -1);
    // The same point at y 9 that found nothing a moment ago is accepted once y 3 has made "font"
    // the hovered segment.
    mouse("mousemove", 90, 3);
    mouse("mousemove", 90, 9);
    EXPECT_EQ(hovered(), 1);

    // The pointer is already on "font", so the press adds no "rectbar_track" and the log holds the
    // click followed by the change.
    g_heard.clear();
    mouse("mousedown", 90, 3);
    mouse("mouseup", 90, 3);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"rectbar_click", "rectbar_modified font"}));
    EXPECT_EQ(value("font"), 0) << "a click toggles the state";
    picture("rectbar_hovered.png");

    object_attr_setlong(bar, S("toggle"), 0);
    g_heard.clear();
    mouse("mousedown", 90, 3);
    mouse("mouseup", 90, 3);
    EXPECT_EQ(g_heard, std::vector<std::string>{"rectbar_click"}) << "without toggle nothing changes";
    EXPECT_EQ(value("font"), 0);

    g_heard.clear();
    mouse("mouseleave", 0, 0);
    EXPECT_EQ(hovered(), -1);
    EXPECT_EQ(g_heard, std::vector<std::string>{"rectbar_track"});
}

TEST_F(GuiRectBar, TheCaptionReplacesItselfAndHidesOnRequest)
{
    object *caption = caption_new();
    ASSERT_NE(caption, nullptr);
    object_method(caption, S("hide"));  // nothing shown: nothing happens
    // Spans y 400 to 412, so a caption below it must start at 412 or lower.
    rect anchor{400, 400, 60, 12};
    auto show = [&](const char *text, long side) {
        // Without an owner's window the caption stays on the anchor's display.
        object_method(caption, S("show"), nullptr, &anchor, const_cast<char *>(text), nullptr, nullptr,
                      reinterpret_cast<void *>(side), reinterpret_cast<void *>(1));
    };
    // Searches the desktop anew on each call and returns null when no caption is up, so no pointer
    // to a replaced or deleted caption is kept.
    auto shown = []() -> ToolbarCaptionComponent * {
        auto &desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto *c = dynamic_cast<ToolbarCaptionComponent *>(desktop.getComponent(i))) return c;
        return nullptr;
    };
    // The pointer rests over the anchor, so the caption stays once it showed.
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    input.move(420, 405);
    // The pointer moves in the X server first; the test goes on only once JUCE reports the new
    // position.
    ASSERT_TRUE(ruvtest::run_loop_until(
        [] { return juce::Desktop::getMousePosition() == juce::Point<int>(420, 405); }));
    show("Set to Default Value", 0);
    show("Second", 1);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return shown() != nullptr; }, 2000));
    EXPECT_EQ(shown()->getText(), "Second") << "the second replaced the first";
    EXPECT_GE(shown()->getY(), 412) << "side 1 is below the anchor";
    // No loop runs between the request and the check, so the caption has to be gone when "hide"
    // returns.
    object_method(caption, S("hide"));
    EXPECT_EQ(shown(), nullptr);
    object_free(caption);
}

namespace {

long g_asked_id = -1;

struct Supplier {
    object ob;
};

// Remembers the id it was asked for, which arrives as an integer in a pointer argument, and
// answers state 3 the same way.
void *supplier_getstate(Supplier *, void *id, void *)
{
    g_asked_id = reinterpret_cast<long>(id);
    return reinterpret_cast<void *>(3);
}

// Writes the patcher into a dictionary and that into JSON text. The text is copied out, using the
// writer's own length, before writer and dictionary are freed; without output the result is empty.
std::string saved_text(jpatcher *p)
{
    dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(p, d);
    jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    char **h = nullptr;
    jsonwriter_getoutput(w, &h);
    const std::string text =
        h ? std::string(*h, static_cast<size_t>(jsonwriter_getlength(w))) : std::string();
    object_free(w);
    object_free(d);
    return text;
}

}  // namespace

TEST_F(GuiRectBar, TheBoxKeepsItsOwnIdWhileTheStateSupplierGetsTheBars)
{
    symbol *boxid = jbox_get_id(bar);
    ASSERT_NE(boxid, nullptr);
    // The bar has a number called "id" besides the box's symbol of that name. Setting the number
    // must change neither the box's id, nor what reading the attribute gives, nor the id that is
    // saved.
    object_attr_setlong(bar, S("id"), 5);
    EXPECT_EQ(jbox_get_id(bar), boxid);
    EXPECT_EQ(object_attr_getsym(bar, S("id")), boxid);
    const std::string text = saved_text(w.p);
    EXPECT_NE(text.find(std::string("\"id\" : \"") + boxid->name + "\""), std::string::npos) << text;

    static ruvclass *c = [] {
        ruvclass *r = class_new("gui_rectbar_supplier", nullptr, nullptr, sizeof(Supplier), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(supplier_getstate), "getstate", atomtype_cant, 0);
        class_register(S("nobox"), r);
        return r;
    }();
    auto *supplier = static_cast<object *>(object_alloc(c));
    atom a;
    atom_setobj(&a, supplier);
    object_attr_setvalueof(bar, S("statesupplier"), 1, &a);
    add("from supplier", 10, 60, 0);
    // Reset right before the picture, so that the 5 checked below comes from a request made while
    // the bar was drawn.
    g_asked_id = -1;
    picture("rectbar_supplied.png");
    EXPECT_EQ(g_asked_id, 5) << "the supplier hears the bar's id";
    // The bar drops its supplier before that object is freed, as it would otherwise keep a pointer
    // to freed memory while the window is still open.
    atom_setobj(&a, nullptr);
    object_attr_setvalueof(bar, S("statesupplier"), 1, &a);
    object_free(supplier);
}
