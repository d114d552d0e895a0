// The search entry box through its messages, its key filter and its mouse, with a
// recorder on its outlet and a recording client; the queued output, display and menu
// run when the test runs the redraw queue. The painted box is checked at points, and
// in a patcher window under the launcher's private X server, whose picture goes to the
// build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The cast goes through void (*)(void), the generic function type, and drops all checking of the
// signature. The argument types given to class_addmethod must therefore match what the function
// really takes.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The recorder and the client append to this one list, so the position of a line also tells
// whether the output or the notification came first.
std::vector<std::string> &heard()
{
    static std::vector<std::string> lines;
    return lines;
}

struct Recorder {
    object ob;
};

// The text is expected as the message's selector, not as an argument. "out bar" means that a
// message named bar came with no arguments, while a message with arguments would read "out bar
// +args" and fail the comparison.
void recorder_anything(Recorder *, symbol *s, long argc, atom *)
{
    heard().push_back("out " + std::string(s->name) + (argc ? " +args" : ""));
}

struct Client {
    object ob;
};

// Notifications other than these three are dropped, so the exact comparisons in the tests do not
// depend on them. The data pointer is read as a symbol for searchtext alone.
void client_notify(Client *, symbol *, symbol *msg, void *, void *data)
{
    const std::string m = msg->name;
    if (m == "searchtext")
        heard().push_back(m + " [" + static_cast<symbol *>(data)->name + "]");
    else if (m == "searchentry_enter" || m == "openquery")
        heard().push_back(m);
}

// Stands in for a patcher view when a box is painted off screen. Its fields are registered as
// attributes by their offsets, so they can be read by name without knowing this struct.
struct View {
    object ob;
    char locked;
    char presentation;
    object *jgraphics;
};

void register_helpers()
{
    // The static initialiser runs once per process, so the classes are registered and the bundle
    // is loaded by the first test, and later tests find them by name.
    static bool done = [] {
        ruvclass *r = class_new("searchtest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(r, as_method(recorder_anything), "anything", atomtype_gimme, 0);
        class_addmethod(r, as_method(recorder_anything), "bang", atomtype_gimme, 0);
        class_register(S("nobox"), r);
        ruvclass *c = class_new("searchtest_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        // The notify method takes raw pointers rather than atoms, hence atomtype_cant in place of
        // a gimme signature.
        class_addmethod(c, as_method(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), c);
        ruvclass *v = class_new("searchtest_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addattr(v, attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(View, locked)));
        class_addattr(
            v, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr, offsetof(View, presentation)));
        class_addattr(
            v, attr_offset_new("jgraphics", S("object"), 0, nullptr, nullptr, offsetof(View, jgraphics)));
        class_register(S("nobox"), v);
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        // external_load takes a folder id and a file name, so the bundle folder's path is turned
        // into an id first.
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
            external_load("findwell.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

// Runs the queued work first, then hands over the lines and empties the list. Each call thus
// returns just what was heard since the last one, and Lines{} from it means that the queue had
// nothing to tell either.
std::vector<std::string> take()
{
    sysqelem_dequeue();
    std::vector<std::string> lines = heard();
    heard().clear();
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

// Gives each test its own patcher, client and recorder. Tests make entries with make(), act on
// them with send(), type(), key() or mousedown(), and compare take() and shown() with what is
// expected.
class SearchEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        register_helpers();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        client_ = static_cast<object *>(object_alloc(class_findbyname(S("nobox"), S("searchtest_client"))));
        recorder_ =
            static_cast<object *>(object_alloc(class_findbyname(S("nobox"), S("searchtest_recorder"))));
        heard().clear();
    }
    void TearDown() override
    {
        // The order matters: the client lets go of the objects while they still exist, the queue
        // is drained before the patcher is freed, and the recorder goes after the patcher because
        // the outlets point to it until then. Draining can add lines, so the list is cleared last.
        for (object *x : made_) object_detach_byptr(client_, x);
        sysqelem_dequeue();
        if (patcher_) object_free(patcher_);
        object_free(recorder_);
        object_free(client_);
        heard().clear();
    }
    // Returns the object inside the new box, not the box itself. The attributes in attrs are
    // appended to the box's description. A failure is reported with EXPECT and a null return,
    // since gtest's ASSERT macros work only in functions that return void.
    object *make(const char *attrs = "")
    {
        object *box =
            newobject_sprintf(patcher_, "@ruvclass searchentry @patching_rect 0 0 120 21 %s", attrs);
        EXPECT_NE(box, nullptr) << attrs;
        if (!box) return nullptr;
        object *x = jbox_get_object(box);
        outlet_add(outlet_nth(x, 0), recorder_);
        object_attach_byptr_register(client_, x, S("box"));
        made_.push_back(x);
        // Drops whatever the creation itself queued, so a test starts with an empty list.
        take();
        return x;
    }
    // The first word becomes the selector and the rest its arguments: "go bar" sends go with one
    // atom, "bgcolor 1 0 0 1" sends bgcolor with four. The parser allocates the atoms, and they
    // are freed here after the call.
    static void send(object *x, const char *text)
    {
        long argc = 0;
        atom *argv = nullptr;
        atom_setparse(&argc, &argv, text);
        if (argc > 0) typedmess(x, atom_getsym(argv), argc - 1, argv + 1);
        if (argv) sysmem_freeptr(argv);
    }
    // Reads the field directly and leaves the queue alone, so a test can see the text both before
    // and after the queued work runs.
    static std::string shown(object *x)
    {
        char *text = nullptr;
        long size = 0;
        object_method(jbox_get_textfield(x), S("gettextptr"), &text, &size);
        return text ? text : "";
    }
    // What the user typing into the field does: the field's text changes.
    static void type(object *x, const char *text)
    {
        object_method(jbox_get_textfield(x), S("settext"), text);
    }
    // Calls the key filter as the text field would: 1 lets the key through to the field, 0
    // swallows it. The same number serves as key code and character, with no modifiers.
    static long key(object *x, long character)
    {
        using Fn = long (*)(object *, object *, long *, long *, long *);
        long code = character, mods = 0, c = character;
        return reinterpret_cast<Fn>(zgetfn(x, S("keyfilter")))(x, nullptr, &code, &mods, &c);
    }
    // The function pointer is cast to its real type so that the coordinates travel as doubles. The
    // height is fixed at 10, about the middle of the 21-high box, so px alone decides which part
    // is hit.
    static void mousedown(object *x, double px)
    {
        using Fn = void (*)(object *, object *, double, double, long);
        reinterpret_cast<Fn>(zgetfn(x, S("mousedown")))(x, nullptr, px, 10, 0);
    }

    object *patcher_ = nullptr;
    object *client_ = nullptr;
    object *recorder_ = nullptr;
    std::vector<object *> made_;
};

TEST_F(SearchEntry, MessagesShowOutputAndNotifyFromTheirQueues)
{
    object *x = make();
    ASSERT_NE(x, nullptr);
    send(x, "set foo");
    EXPECT_EQ(shown(x), "") << "shown later, from the display element";
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(shown(x), "foo");
    send(x, "go bar");
    EXPECT_EQ(take(), (Lines{"out bar", "searchtext [bar]"}));
    EXPECT_EQ(shown(x), "bar");
    // Requests before the queue runs make one output with the text current then.
    send(x, "bang");
    // The first bang is sent while the text is still "bar", yet "bar" is not put out again: the
    // three requests merge, and the output reads the text when the queue runs.
    send(x, "go baz");
    send(x, "bang");
    EXPECT_EQ(take(), (Lines{"out baz", "searchtext [baz]"}));
    send(x, "setimmediate now");
    EXPECT_EQ(shown(x), "now");
    EXPECT_EQ(take(), Lines{});
    send(x, "clear");
    EXPECT_EQ(shown(x), "");
    EXPECT_EQ(take(), Lines{"searchtext []"}) << "a clear notifies and outputs nothing";
    send(x, "set gone");
    // The set is still queued when safeclear arrives. The earlier text must not reappear when the
    // queue runs, and unlike clear, safeclear sends no notification.
    send(x, "safeclear");
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(shown(x), "");
}

TEST_F(SearchEntry, TypingOutputsPerChangeOrOnReturn)
{
    object *eager = make();
    type(eager, "a");
    // Both changes come before the queue runs, so only the later text is put out.
    type(eager, "ab");
    EXPECT_EQ(take(), (Lines{"out ab", "searchtext [ab]"}));

    object *patient = make("@output_on_keypress 0");
    type(patient, "two words");
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(key(patient, 'x'), 1) << "other keys go to the field";
    EXPECT_EQ(key(patient, 13), 0) << "Return is swallowed";
    // Return notifies searchentry_enter before the output, and the text with a space goes out as
    // one selector.
    EXPECT_EQ(take(), (Lines{"searchentry_enter", "out two words", "searchtext [two words]"}));
}

// The left margins add up from a base of 6, plus 15 for the magnifier, 7 for the popup's triangle
// and the indent. The default is 6 + 15 + 7 = 28, and an indent of 4 makes it 32. A rectangular
// entry has no icons, so an indent of 2 gives 6 + 2 = 8.
TEST_F(SearchEntry, TheTextMarginLeavesRoomForTheIcons)
{
    struct Case {
        const char *attrs;
        double left;
    } const cases[] = {
        {"", 28},
        {"@indent 4", 32},
        {"@showmagnifier 0", 13},
        {"@has_history_popup 0", 21},
        {"@has_history_popup 0 @showmagnifier 0", 6},
        {"@shape rectangular @indent 2", 8},
    };
    for (const Case &c : cases) {
        object *x = make(c.attrs);
        double left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_EQ(textfield_get_textmargins(jbox_get_textfield(x), &left, &top, &right, &bottom), 0);
        EXPECT_EQ(left, c.left) << c.attrs;
        EXPECT_EQ(top, 3) << c.attrs;
        // The right margin is the same in every case, the rectangular one included.
        EXPECT_EQ(right, 20) << c.attrs;
        EXPECT_EQ(bottom, 3) << c.attrs;
    }
}

TEST_F(SearchEntry, TheMouseClearsAndRectangularEntriesIgnoreIt)
{
    object *x = make();
    send(x, "setimmediate text");
    // The box is 120 wide with margins of 28 and 20, so 60 falls in the text, 10 on the icons at
    // the left and 110 on the clear button.
    mousedown(x, 60);
    EXPECT_EQ(shown(x), "text") << "the middle belongs to the field";
    // Without a display the history popup closes at once: nothing is chosen.
    mousedown(x, 10);
    EXPECT_EQ(take(), Lines{});
    mousedown(x, 110);
    // The click empties the field at once; only the notification waits for the queue.
    EXPECT_EQ(shown(x), "");
    EXPECT_EQ(take(), Lines{"searchtext []"});

    object *plain = make("@shape rectangular");
    send(plain, "setimmediate text");
    mousedown(plain, 110);
    EXPECT_EQ(shown(plain), "text");
}

TEST_F(SearchEntry, HidingClearsTheTextOnceAndStopsEditing)
{
    object *x = make();
    send(x, "setimmediate hidden");
    take();
    object_attr_setlong(x, S("invisible"), 1);
    EXPECT_EQ(shown(x), "");
    EXPECT_EQ(take(), Lines{"searchtext []"});
    EXPECT_EQ(textfield_get_editonclick(jbox_get_textfield(x)), 0);
    // Showing the entry again brings back editing but not the text, and tells the client nothing.
    object_attr_setlong(x, S("invisible"), 0);
    EXPECT_EQ(textfield_get_editonclick(jbox_get_textfield(x)), 1);
    EXPECT_EQ(take(), Lines{});
}

namespace {

// Paints the object once into an image of the size make() gives its box, and keeps the image for
// at() until the Picture goes.
struct Picture {
    t_jsurface *surface;
    explicit Picture(object *x)
    {
        surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 120, 21);
        t_jgraphics *g = jgraphics_create(surface);
        auto *view = static_cast<View *>(object_alloc(class_findbyname(S("nobox"), S("searchtest_view"))));
        view->jgraphics = reinterpret_cast<object *>(g);
        object_method(x, S("paint"), view);
        // The view's class has no free function, so freeing the view leaves the graphics context
        // alone, and the context is destroyed separately.
        object_free(view);
        jgraphics_destroy(g);
    }
    ~Picture() { jgraphics_surface_destroy(surface); }
    // Sorts a pixel into coarse names, so small differences in blending do not matter: (0.9, 0.1,
    // 0.1) is "red", and an even mix of red and blue is "other". The points tested must lie well
    // inside a shape.
    std::string at(long px, long py) const
    {
        jrgba c{};
        jgraphics_image_surface_get_pixel(surface, px, py, &c);
        if (c.alpha < 0.5) return "none";
        if (c.red > 0.8 && c.green < 0.2 && c.blue < 0.2) return "red";
        if (c.blue > 0.8 && c.red < 0.2 && c.green < 0.2) return "blue";
        return "other";
    }
    // The destructor destroys the surface, so a copy would destroy it twice.
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
};

}  // namespace

TEST_F(SearchEntry, PaintsBackgroundIconsAndTheClearButton)
{
    object *x = make();
    send(x, "bgcolor 1 0 0 1");
    send(x, "textcolor 0 0 1 1");
    {
        Picture p(x);
        EXPECT_EQ(p.at(60, 10), "red");
        EXPECT_EQ(p.at(6, 9), "blue") << "the magnifier's ring";
        EXPECT_EQ(p.at(21, 11), "blue") << "the popup's triangle";
        EXPECT_EQ(p.at(104, 10), "red") << "no clear button without text";
    }
    send(x, "setimmediate t");
    {
        Picture p(x);
        EXPECT_EQ(p.at(104, 10), "blue") << "the clear button";
    }
    object *plain = make("@shape rectangular");
    send(plain, "bgcolor 1 0 0 1");
    send(plain, "textcolor 0 0 1 1");
    send(plain, "setimmediate t");
    Picture p(plain);
    EXPECT_EQ(p.at(6, 9), "red");
    EXPECT_EQ(p.at(104, 10), "red");
    // Even the rectangular shape leaves its corner pixel unpainted.
    EXPECT_EQ(p.at(0, 0), "none");
}

// The same fixture under another name, so the window test can be picked or left out by a gtest
// filter.
class GuiSearchEntry : public SearchEntry {};

TEST_F(GuiSearchEntry, PaintsInAPatcherWindow)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *box = newobject_sprintf(patcher_,
                                    "@ruvclass searchentry @patching_rect 20 20 160 21 @bgcolor 1 0 0 1 "
                                    "@textcolor 0 0 1 1 @emptytext Find");
    ASSERT_NE(box, nullptr);
    object *x = jbox_get_object(box);
    send(x, "bgcolor 1 0 0 1");
    send(x, "textcolor 0 0 1 1");
    send(x, "setimmediate found");
    object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher_));
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    // A snapshot is of use only once the window is up, so the loop runs until the canvas shows and
    // has a native peer, and then a little longer.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); }));
    ruvtest::run_loop(200);
    const juce::Image image = canvas->createComponentSnapshot(canvas->getLocalBounds());
    ruvtest::write_picture(image, "searchentry_box.png");
    // Points are relative to the box. This box is 160 wide, so the clear button at 144 is 16 from
    // the right edge, just as 104 is in the 120-wide box.
    const struct {
        double bx, by;
        juce::Colour want;
    } points[] = {
        {6, 9, juce::Colours::blue},     // the magnifier's ring
        {144, 10, juce::Colours::blue},  // the clear button
        {120, 17, juce::Colours::red},   // the background past the text
    };
    for (const auto &p : points) {
        int px = 0, py = 0;
        // Adds the box's corner at 20, 20 and converts from canvas to component coordinates, as
        // the image is indexed by the latter. The ring at 6, 9 is thus canvas point 26, 29.
        canvas->canvasToComponentPosition(canvas, 20 + p.bx, 20 + p.by, px, py);
        const juce::Colour c = image.getPixelAt(px, py);
        EXPECT_NEAR(c.getFloatRed(), p.want.getFloatRed(), 0.1) << p.bx << "," << p.by;
        EXPECT_NEAR(c.getFloatGreen(), p.want.getFloatGreen(), 0.1) << p.bx << "," << p.by;
        EXPECT_NEAR(c.getFloatBlue(), p.want.getFloatBlue(), 0.1) << p.bx << "," << p.by;
    }
}
