// The About window and the support information, through the application object's
// messages: one About patcher at a time with its size, title, boxes and hidden cord;
// the button's click reaching the clipboard through the message box; the support
// information's keys in order with fresh values; and the plain message box sending
// to its outlet and to named receivers.
#include "app/shell/sysabout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/jucewind.h"
#include "app/shell/appobject.h"
#include "app/toplevelwindow.h"
#include "console_capture.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_json.h"
#include "x_input.h"

namespace {

using ruvtest::atoms_text;
using ruvtest::S;

// Goes through typedmess and not a direct call, so each test also covers the application object's
// own handling of the selector.
void send_app(const char *selector)
{
    typedmess(appobject_get(), S(selector), 0, nullptr);
}

// Reads the clipboard as a C string. An error from the clipboard call, or a handle with nothing
// behind it, gives an empty string, and the handle is freed either way.
std::string clipboard_text()
{
    long length = 0;
    // The handle is passed by value, so the clipboard call hands its text back through *h, which
    // is why *h is looked at only after the call.
    char **h = sysmem_newhandle(0);
    std::string text;
    if (systemclip_gettext(&length, h) == 0 && *h) text = *h;
    sysmem_freehandle(h);
    return text;
}

// Returns the first match in the patcher's own box order, or null when no box has the name. Names
// are compared as symbol pointers, not character by character.
object *box_named(object *patcher, const char *varname)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_varname(b) == S(varname)) return b;
    return nullptr;
}

// Names the class of the object inside each box, in the patcher's list order, which runs from the
// last box added to the first.
std::vector<std::string> box_classes(object *patcher)
{
    std::vector<std::string> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(object_classname(jbox_get_object(b))->name);
    return out;
}

// Copies the names into strings, so the result stays valid after the dictionary is freed. A failed
// lookup gives an empty vector.
std::vector<std::string> keys_of(dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    std::vector<std::string> out;
    if (dictionary_getkeys_ordered(d, &n, &keys) != RUV_ERR_NONE) return out;
    for (long i = 0; i < n; ++i) out.push_back(keys[i]->name);
    // The key array is the caller's to free; the symbols it points to are left alone.
    sysmem_freeptr(keys);
    return out;
}

// Collects what reaches it, as "selector atoms".
struct Heard {
    object ob;
};
// One list for all receivers, in order of arrival, so a test can check the order between two
// receivers. It has to be cleared before the messages of interest are sent.
std::vector<std::string> g_heard;

// The receiving instance is ignored: two Heard objects differ only by what they were sent. The
// selector "go" with the atom 3 is stored as "go 3", and a selector without atoms is stored
// without a trailing space.
void *heard_anything(Heard *, symbol *s, long argc, atom *argv)
{
    g_heard.push_back(argc ? std::string(s->name) + " " + atoms_text(argc, argv) : std::string(s->name));
    return nullptr;
}

// The static initializer registers the class on the first call only; later calls return the same
// class, so any test may ask for it.
ruvclass *heard_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("sysabouttest_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        // The basic message types are bound beside "anything" so that a bang, number or list lands
        // in the same handler. All are declared gimme, which matches the handler's selector, count
        // and atoms.
        for (const char *name : {"anything", "bang", "int", "float", "list"})
            class_addmethod(k, ruvtest::as_method(heard_anything), name, atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The About patcher is shared by the whole process, so every test in this fixture must start
// without one left from the test before.
class AboutWindow : public testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
    }
    void TearDown() override
    {
        // Also runs after a test that stopped at a failed assertion. A test that closed the window
        // itself leaves null here, and nothing is freed twice.
        if (object *p = sysabout_getpatcher()) object_free(p);
    }
};

TEST_F(AboutWindow, ShowsOneCentredLockedPatcherAndBuildsItAgainAfterClosing)
{
    send_app("about");
    object *p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_get_title(p), S("About Ruv 8"));
    EXPECT_EQ(jpatcher_get_locked(p), 1);
    EXPECT_EQ(object_attr_getlong(p, S("noedit")), 1);
    rect r{};
    jpatcher_get_defrect(p, &r);
    rect display{};
    jmonitor_getdisplayrect(0, 0, &display);
    EXPECT_DOUBLE_EQ(r.width, 492);
    EXPECT_DOUBLE_EQ(r.height, 444);
    // Centres are compared, not corners, so the check holds for any display size and origin. On a
    // display 1920 wide starting at 0, x would be 714, and 714 + 246 = 960.
    EXPECT_DOUBLE_EQ(r.x + r.width / 2, display.x + display.width / 2);
    EXPECT_DOUBLE_EQ(r.y + r.height / 2, display.y + display.height / 2);

    send_app("about");
    EXPECT_EQ(sysabout_getpatcher(), p) << "a second About shows the same window";

    // Freeing the patcher stands for closing its window. The stored pointer must become null with
    // it, or the next "about" would work on a freed object.
    object_free(p);
    EXPECT_EQ(sysabout_getpatcher(), nullptr) << "closing forgets the window";
    send_app("about");
    // The new pointer is not compared with the old one, because the allocator may hand out the
    // same address again.
    EXPECT_NE(sysabout_getpatcher(), nullptr) << "the next About builds it again";
}

// Checks the wiring that a click relies on: the button is the cord's source, the message box its
// destination, and both the cord and the message box are hidden.
TEST_F(AboutWindow, HoldsTheButtonAndTheHiddenMessageJoinedByAHiddenCord)
{
    send_app("about");
    object *p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    object *button = box_named(p, "about_tb"), *message = box_named(p, "about_mm");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(button)), S("textbutton"));
    EXPECT_EQ(object_attr_getsym(button, S("text")), S("Copy support information to clipboard"));
    EXPECT_EQ(jbox_get_hidden(message), 1);
    // The leading semicolon leaves nothing for the outlet and addresses the rest by name: "ruv" is
    // the receiver and "copysupportinfotoclipboard" the message it gets.
    EXPECT_EQ(object_attr_getsym(message, S("text")), S("; ruv copysupportinfotoclipboard"));
    object *line = jpatcher_get_firstline(p);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatchline_get_box1(line), button);
    EXPECT_EQ(jpatchline_get_box2(line), message);
    EXPECT_EQ(jpatchline_get_hidden(line), 1);
    EXPECT_EQ(jpatchline_get_nextline(line), nullptr);
    // The version, legal notice and picture join the window when their classes exist.
    std::vector<std::string> expected;
    // The list is built in the order the boxes are added and compared in reverse. With both
    // optional classes present, the patcher must list svgcolor, comment, message, textbutton,
    // comment.
    if (class_findbyname(S("box"), S("comment"))) expected.push_back("comment");
    expected.insert(expected.end(), {"textbutton", "message"});
    if (class_findbyname(S("box"), S("comment"))) expected.push_back("comment");
    if (class_findbyname(S("box"), S("svgcolor"))) expected.push_back("svgcolor");
    // The patcher lists its boxes from the last added.
    EXPECT_EQ(box_classes(p), std::vector<std::string>(expected.rbegin(), expected.rend()));
    // The picture covering the window is drawn under the text and the button.
    for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        if (object_classname(jbox_get_object(b)) != S("svgcolor")) continue;
        EXPECT_EQ(object_attr_getlong(b, S("background")), 1);
    }
}

TEST_F(AboutWindow, ClickingTheButtonCopiesTheSupportInformation)
{
    send_app("about");
    object *button = box_named(sysabout_getpatcher(), "about_tb");
    ASSERT_NE(button, nullptr);
    // A known marker, 6 characters long, lets the test tell an untouched clipboard from one that
    // was written.
    systemclip_puttext("before", 6);
    using Mouse = void (*)(object *, object *, double, double, long);
    // zgetfn returns an untyped function, so the cast must match the real parameters of the mouse
    // methods. The assertion below stops the test before a missing method could be called.
    auto down = reinterpret_cast<Mouse>(zgetfn(button, S("mousedown")));
    auto up = reinterpret_cast<Mouse>(zgetfn(button, S("mouseup")));
    ASSERT_TRUE(down && up);
    up(button, nullptr, 5, 5, 0);
    EXPECT_EQ(clipboard_text(), "before") << "a release without a press is no click";
    // The press and release at one point make a click, which runs from the button over the hidden
    // cord to the message box, and from there to the receiver "ruv".
    down(button, nullptr, 5, 5, 0);
    up(button, nullptr, 5, 5, 0);
    dictionary *d = ruvtest::dictionary_from_json(clipboard_text().c_str());
    ASSERT_NE(d, nullptr) << clipboard_text();
    EXPECT_EQ(keys_of(d).front(), "version");
    object_free(d);
}

TEST_F(AboutWindow, SupportInformationKeepsItsKeyOrderAndTakesFreshValuesOnEachCopy)
{
    char version[256];
    sysabout_getversion(version);
    EXPECT_EQ(std::string(version), std::string("Version ") + RUV_VERSION_STRING + " (64-bit mac)");

    // The setting belongs to the shared application object, so its value is kept for the
    // comparison and put back at the end.
    const long saved = object_attr_getlong(appobject_get(), S("eventinterval"));
    send_app("copysupportinfotoclipboard");
    dictionary *first = ruvtest::dictionary_from_json(clipboard_text().c_str());
    ASSERT_NE(first, nullptr);
    // Whole vectors are compared, so a missing, added or swapped key fails the test, for the
    // second copy as well as the first.
    const std::vector<std::string> order{
        "version",       "platform",      "arch",         "osversion",     "eventinterval",
        "schedinterval", "overdrive",     "pollthrottle", "queuethrottle", "sysqelemthrottle",
        "refreshrate",   "schedslop",     "eventprobing", "mixerparallel", "mixercrossfade",
        "mixerlatency",  "mixerramptime", "videoengine",  "glengine",      "packages"};
    EXPECT_EQ(keys_of(first), order);
    const char *text = nullptr;
    ASSERT_EQ(dictionary_getstring(first, S("version"), &text), RUV_ERR_NONE);
    EXPECT_STREQ(text, version);
    ASSERT_EQ(dictionary_getstring(first, S("platform"), &text), RUV_ERR_NONE);
    EXPECT_STREQ(text, "mac");
    ASSERT_EQ(dictionary_getstring(first, S("arch"), &text), RUV_ERR_NONE);
    EXPECT_STREQ(text, "x64");
    atom_long interval = 0;
    ASSERT_EQ(dictionary_getlong(first, S("eventinterval"), &interval), RUV_ERR_NONE);
    EXPECT_EQ(interval, saved);
    object_free(first);

    // Any value other than the first would do. Information kept from the first copy would still
    // show the old interval and fail below.
    object_attr_setlong(appobject_get(), S("eventinterval"), saved + 3);
    send_app("copysupportinfotoclipboard");
    dictionary *second = ruvtest::dictionary_from_json(clipboard_text().c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(keys_of(second), order);
    ASSERT_EQ(dictionary_getlong(second, S("eventinterval"), &interval), RUV_ERR_NONE);
    EXPECT_EQ(interval, saved + 3);
    object_free(second);
    object_attr_setlong(appobject_get(), S("eventinterval"), saved);
}

TEST_F(AboutWindow, MessageBoxSendsItsFirstLineOutAndEachSemicolonLineToItsReceiver)
{
    send_app("about");
    object *p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    // The text has three parts: "hello 1 2" for the outlet, "go 3" for the receiver abouttest_rcv,
    // and "x" for a name that nothing is bound to.
    object *box =
        newobject_sprintf(p, "@ruvclass message @text \"%s\"", "hello 1 2; abouttest_rcv go 3; nobody x");
    ASSERT_NE(box, nullptr);
    auto *sink = static_cast<Heard *>(object_alloc(heard_class()));
    // Binding the object to the symbol's thing makes it reachable by name. The symbol outlives the
    // object, so the binding is cleared before the object is freed.
    S("abouttest_rcv")->thing = sink;
    object *through = static_cast<object *>(object_alloc(heard_class()));
    outlet *out = static_cast<outlet *>(jbox_getoutlet((jbox *)box, 0));
    ASSERT_NE(out, nullptr);
    outlet_add(out, through);
    // Emptied only after the wiring is done, so the list holds just what the bang causes.
    g_heard.clear();
    ConsoleCapture cap;
    typedmess(jbox_get_object(box), S("bang"), 0, nullptr);
    // The outlet's message comes first, then the named receiver's. The name without an object puts
    // one line in the console and does not stop the parts before it.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"hello 1 2", "go 3"}));
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"nobody: no such object"});
    outlet_rm(out, through);
    S("abouttest_rcv")->thing = nullptr;
    object_free(sink);
    object_free(through);
}

}  // namespace

namespace {

// The skip returns from SetUp before the base setup runs. TearDown is still called and finds no
// patcher to free.
class GuiAboutWindow : public AboutWindow {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        AboutWindow::SetUp();
    }
};

TEST_F(GuiAboutWindow, OpensCentredOnTheDisplayWithTheAboutObjectAsItsOwner)
{
    ConsoleCapture cap;
    send_app("about");
    object *p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    object *view = jpatcher_get_firstview(p);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object_attr_getobj(view, S("owner")), sysabout_get());
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(view, S("windowrect"), 4, r);
    rect display{};
    jmonitor_getdisplayrect(0, 0, &display);
    // The patcher is centred; the native window also holds the menu bar above it, when
    // an earlier test left one to show.
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    ASSERT_NE(jwind_gettoplevel(wind), nullptr);
    const int bar = jwind_gettoplevel(wind)->getMenuBarHeightShown();
    // 246 and 222 are half of 492 and 444. With a bar 24 high, the window starts 24 higher and is
    // 468 high, so the patcher below the bar stays centred.
    EXPECT_EQ(std::vector<double>(r, r + 4),
              (std::vector<double>{display.x + display.width / 2 - 246,
                                   display.y + display.height / 2 - 222 - bar, 492, 444.0 + bar}));
    // The loop runs before the console is checked, so complaints that come only once the window
    // handles its events are caught too.
    ruvtest::run_loop(50);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << "the window's flags are taken without complaint";
}

// Here the click comes from the X server as pointer input and must find the button through the
// window and its components, instead of calling the mouse methods directly.
TEST_F(GuiAboutWindow, AClickOnTheButtonInTheWindowCopiesTheSupportInformation)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok()) << "the launcher's X server and the XTEST extension";
    send_app("about");
    object *p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    object *view = jpatcher_get_firstview(p);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    BoxComponent *button = canvas->boxComponentFromBox(box_named(p, "about_tb"));
    ASSERT_NE(button, nullptr);
    systemclip_puttext("before", 6);
    // Lets the window settle on the screen before the pointer aims at the button. The loop after
    // the click is needed as well, since the click is handled only while events are processed.
    ruvtest::run_loop(100);
    ruvtest::click_middle(input, *button);
    ruvtest::run_loop(100);
    dictionary *d = ruvtest::dictionary_from_json(clipboard_text().c_str());
    ASSERT_NE(d, nullptr) << clipboard_text();
    EXPECT_EQ(keys_of(d).front(), "version");
    object_free(d);
}

}  // namespace
