// The box classes with a face that windows built in code and users' patchers make by
// name: the text button, the pop-up menu, the tab bar, the picture and the attribute
// box. Tables of (box, messages in, what the outlets send); the clicks and drags a
// view hands the boxes; the notices attached clients hear; pictures found or not; and
// every attribute of the creation texts read back and saved; a menu's items chosen
// with a click under the test launcher's private X server. Faces are written to
// pictures/ of the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builtins_support.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "pictures.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/loader.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"
#include "x_input.h"

namespace {

using namespace builtins_test;

// Interns the text with gensym, which gives the same symbol pointer for equal text. That is why
// the tests can compare names with == or EXPECT_EQ on pointers, as in msg == S("attr_modified").
symbol *S(const char *s)
{
    return gensym(s);
}

// Sends "selector atoms..." parsed from the text straight to the box.
void send(object *box, const std::string &message)
{
    long ac = 0;
    atom *av = nullptr;
    // The parse allocates the atoms, which are freed at the end. A failed ASSERT returns from this
    // helper alone, so the calling test runs on.
    ASSERT_EQ(atom_setparse(&ac, &av, message.c_str()), RUV_ERR_NONE) << message;
    ASSERT_GT(ac, 0) << message;
    // A text that starts with a number has no selector of its own, so one is picked from the
    // number's type: "5" goes in as "int" with 5 as its argument.
    symbol *selector =
        av[0].type == atomtype_sym ? av[0].value.v_sym : S(av[0].type == atomtype_long ? "int" : "float");
    // A leading symbol is the selector and is stepped over, while a leading number stays as the
    // first argument. For "int 3" there are two atoms and skip is 1, so the box gets the selector
    // "int" and the single atom 3.
    const long skip = av[0].type == atomtype_sym ? 1 : 0;
    typedmess(box, selector, ac - skip, av + skip);
    sysmem_freeptr(av);
}

// A view that draws into an image and answers whether it is locked.
struct View {
    // The object header has to stay the first member, because object_alloc's result is cast
    // straight to this struct and back.
    object ob;
    char locked;
    char presentation;
    // Carries a t_jgraphics pointer cast to object. The view does not own it: paint creates the
    // context and destroys it.
    object *jgraphics;
};

ruvclass *view_class()
{
    // The class is built and registered on the first call and reused after that, so the name is
    // registered once however many views a test makes.
    static ruvclass *c = [] {
        ruvclass *k = class_new("faceboxes_test_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        // These attributes read the struct's memory at the given offset, so the type named here
        // must match the field: "char" for locked and presentation, "object" for the pointer.
        class_addattr(k, attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(View, locked)));
        class_addattr(
            k, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr, offsetof(View, presentation)));
        class_addattr(
            k, attr_offset_new("jgraphics", S("object"), 0, nullptr, nullptr, offsetof(View, jgraphics)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The notices an attached client hears, as "message" or "attr_modified name".
struct Client {
    object ob;
    // A pointer, because object_alloc hands out sizeof(Client) bytes and runs no C++ constructor;
    // a vector held by value would never be constructed. listen allocates it and TearDown deletes
    // it.
    std::vector<std::string> *heard;
};

// Runs for each notice an attached object sends, and adds one line of text to the client's list,
// so tests can compare both the kind and the order of notices.
void client_notify(Client *x, symbol *, symbol *msg, void *, void *data)
{
    std::string text = msg->name;
    // With "attr_modified" the data is the attribute object, which is asked for its name. The
    // result is a line such as "attr_modified activetab"; without data or a name the bare message
    // is kept.
    if (msg == S("attr_modified") && data) {
        if (symbol *name = static_cast<symbol *>(object_method(static_cast<object *>(data), S("getname"))))
            text += std::string(" ") + name->name;
    }
    x->heard->push_back(text);
}

ruvclass *client_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("faceboxes_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        // Registered as atomtype_cant, so the arguments arrive as raw C values and not as atoms.
        // The parameter list of client_notify must therefore match what a notifier passes.
        class_addmethod(k, ruvtest::as_method(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Gives each test an empty patcher to make boxes in, and keeps the clients attached to those boxes
// until the test is over.
class FaceBoxes : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        // Comes before the patcher is made, since "jpatcher" is looked up by name on the next
        // line.
        jpatcher_api_init();
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        // The vectors live until this point, so a reference from listen stays good for the whole
        // test body, even after the box it listens to has been freed.
        for (Client *c : clients) {
            delete c->heard;
            object_free(c);
        }
        object_free(patcher);
        BuiltinsTest::TearDown();
    }
    // The text goes in as an argument and not as the format, so a percent sign in it is taken
    // literally. The box is made in the fixture's patcher.
    object *make(const std::string &text) { return newobject_sprintf(patcher, "@ruvclass %s", text.c_str()); }
    // A client attached to the box; its notices are in the vector.
    std::vector<std::string> &listen(object *box)
    {
        auto *c = static_cast<Client *>(object_alloc(client_class()));
        c->heard = new std::vector<std::string>();
        // Stored before attaching, so TearDown frees the client whatever the attach returns.
        clients.push_back(c);
        // Attaching by pointer works on registered objects. A box that is not registered yet is
        // registered here under a unique name, which cannot clash with that of another box, and is
        // then attached to again.
        if (object_attach_byptr(c, box) != RUV_ERR_NONE) {
            object_register(S("nobox"), symbol_unique(), box);
            object_attach_byptr(c, box);
        }
        // The vector is on the heap and clients holds pointers, so this reference survives further
        // calls of listen that make clients grow.
        return *c->heard;
    }
    object *patcher = nullptr;
    std::vector<Client *> clients;
};

// One row of the table. The box text leaves out the class key that make adds, and expected is the
// whole log in order, where "o1 symbol rtt" means that outlet 1 sent "symbol rtt".
struct FaceCase {
    const char *label;
    const char *box;
    std::vector<std::string> messages;
    Texts expected;
};

class FaceMessages : public FaceBoxes, public ::testing::WithParamInterface<FaceCase> {};

// The log is compared once, after the last message, so a silent message shows by adding no line.
// The order of lines matters too: the item or name leaves outlet 1 before the index leaves outlet
// 0.
TEST_P(FaceMessages, MessagesInAndOut)
{
    const FaceCase &c = GetParam();
    // Starts before the box is made, so a complaint about the creation text fails the case as well
    // as one about a message.
    ConsoleCapture cap;
    object *made = make(c.box);
    ASSERT_NE(made, nullptr) << c.label;
    // Recording begins here, so it has to come before the messages are sent.
    Box b(made);
    for (const std::string &m : c.messages) send(made, m);
    EXPECT_EQ(log(), c.expected) << c.label;
    EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << c.label;
}

// Two rows traced. The toggle starts at 0: bang gives 1, bang gives 0, "int 5" counts as on and
// gives 1, "set 0" changes it silently, and the last bang gives 1, so five messages make four
// lines. The three-item menu is set to 1 silently, and the bang sends rtt and 1. "int 2" sends ctt
// and 2, while 7 and -1 lie outside 0 to 2 and leave the choice alone, so the last bang sends ctt
// and 2 again.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceMessages,
    ::testing::Values(
        FaceCase{"a text button bangs for a bang or any number",
                 "textbutton @text go",
                 {"bang", "int 3", "float 2.5"},
                 {"o0 bang", "o0 bang", "o0 bang"}},
        FaceCase{"a toggling text button flips on a bang, follows a number, and set is silent",
                 "textbutton @mode 1",
                 {"bang", "bang", "int 5", "set 0", "bang"},
                 {"o0 int 1", "o0 int 0", "o0 int 1", "o0 int 1"}},
        FaceCase{
            "a menu sends the item, then its index; set is silent; indexes outside change nothing",
            "umenu",
            {"append fbo", "append rtt", "append ctt", "set 1", "bang", "int 2", "int 7", "int -1", "bang"},
            {"o1 symbol rtt", "o0 int 1", "o1 symbol ctt", "o0 int 2", "o1 symbol ctt", "o0 int 2"}},
        FaceCase{"menu items go out as their own messages, a dash entry as a dash",
                 "umenu",
                 {"append 1 2", "append go 3", "append 7", "append \\\\-", "int 0", "int 1", "int 2", "int 3",
                  "int 4"},
                 {"o1 list 1 2", "o0 int 0", "o1 go 3", "o0 int 1", "o1 int 7", "o0 int 2", "o1 symbol -",
                  "o0 int 3"}},
        FaceCase{"a menu chooses by an item's text; after clear it has nothing to send",
                 "umenu",
                 {"append fbo", "append rtt", "symbol rtt", "symbol none", "clear", "bang", "int 0"},
                 {"o1 symbol rtt", "o0 int 1"}},
        FaceCase{"a tab bar sends the name, then the index; set and tabs outside change nothing out",
                 "tab @tabs Basic Layout Recent \"All \xe2\x96\xbe\"",
                 {"int 1", "int 5", "int -1", "symbol \"All \xe2\x96\xbe\"", "set 0", "bang", "symbol Other"},
                 {"o1 symbol Layout", "o0 int 1", "o1 symbol All \xe2\x96\xbe", "o0 int 3", "o1 symbol Basic",
                  "o0 int 0"}}));

TEST_F(FaceBoxes, AMenuTellsItsClientsOfEachChangeThatGoesOutAndAnswersItsActiveIndex)
{
    object *menu = make("umenu @patching_rect 5 24 130 20");
    ASSERT_NE(menu, nullptr);
    // An index of -1 stands for no choice, which sets it apart from 0, the first item.
    EXPECT_EQ(object_attr_getlong(menu, S("activeindex")), -1) << "nothing chosen yet";
    // Attached after the box is made, so notices from its creation are not in the list.
    std::vector<std::string> &heard = listen(menu);
    for (const char *m : {"append \"(Objects:)\"", "append line", "append <separator>", "set 1"})
        send(menu, m);
    EXPECT_EQ(object_attr_getlong(menu, S("activeindex")), 1);
    EXPECT_EQ(heard, std::vector<std::string>{}) << "set is silent";
    send(menu, "int 0");
    // The menu has items 0 to 2, so 9 is refused: the index stays 0 and the list below holds one
    // "modified", the one from "int 0".
    send(menu, "int 9");
    EXPECT_EQ(object_attr_getlong(menu, S("activeindex")), 0);
    EXPECT_EQ(heard, std::vector<std::string>{"modified"});
    atom v[2];
    atom_setlong(v, 1);
    // The refused write also has to leave the index alone, which the value read back just below
    // confirms: still 0 and not 1.
    EXPECT_EQ(object_attr_setvalueof(menu, S("activeindex"), 1, v), RUV_ERR_GENERIC) << "read only";
    // A zero count and a null pointer ask the call to allocate the atoms, which the caller then
    // frees with sysmem_freeptr.
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_getvalueof(menu, &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 0);
    sysmem_freeptr(av);
    // Recording starts only now, so the output of "int 0" above is not in the log and the two
    // lines expected below come from object_setvalueof alone.
    Box b(menu);
    atom_setlong(v, 2);
    EXPECT_EQ(object_setvalueof(menu, 1, v), RUV_ERR_NONE);
    EXPECT_EQ(log(), (Texts{"o1 symbol <separator>", "o0 int 2"})) << "setvalueof sets and sends";
    // One "modified" from "int 0" and one from object_setvalueof. Counting that word leaves room
    // for other kinds of notice in the list.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "modified"), 2);
    // Emptying the menu takes the choice away too, so the index goes back to -1 and does not point
    // at an item that is gone.
    send(menu, "clear");
    EXPECT_EQ(object_attr_getlong(menu, S("activeindex")), -1);
}

// Drives a box's mouse methods as a view does.
long mouse(object *box, const char *what, object *view, double x, double y)
{
    using Fn = long (*)(object *, object *, double, double, long);
    // Looks the method up and calls it through its real signature, so that the two coordinates are
    // passed as doubles. The last argument, the modifiers, is 0 throughout.
    method fn = zgetfn(box, S(what));
    EXPECT_NE(fn, nullptr) << what;
    // EXPECT is used because ASSERT cannot return from a function that yields a value. A missing
    // method fails the test and gives 0, so no null pointer is called.
    return fn ? reinterpret_cast<Fn>(fn)(box, view, x, y, 0) : 0;
}

// Filled by drag_callback through the pointer given at registration, so it must outlive the drags
// that a test makes.
struct DragHeard {
    std::vector<std::string> calls;
};

// Writes one line for each call. A null tab is written as "(none)", and %g drops a trailing
// fraction, so an offset of 200.0 reads "200".
void drag_callback(void *arg, object *, symbol *tab, double offset)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s %g", tab ? tab->name : "(none)", offset);
    static_cast<DragHeard *>(arg)->calls.push_back(text);
}

TEST_F(FaceBoxes, ATabBarChosenByClickTellsItsClientsAndItsDragCallback)
{
    // Four tabs share a width of 400, so each is 100 wide: Basic covers x from 0, Layout from 100,
    // Recent from 200 and All from 300. The x values below rely on this.
    object *tabs = make(
        "tab @patching_rect 0 0 400 30 @tabs Basic Layout Recent All @mode 1 @valign 1 "
        "@segmented 1 @colorselectedtext 1");
    ASSERT_NE(tabs, nullptr);
    Box b(tabs);
    std::vector<std::string> &heard = listen(tabs);
    DragHeard drag;
    using SetCallback = void (*)(object *, void (*)(void *, object *, symbol *, double), void *);
    // The method takes a function pointer and the argument to hand back to it, so it is called
    // through its own signature.
    reinterpret_cast<SetCallback>(zgetfn(tabs, S("setdragcallback")))(tabs, drag_callback, &drag);
    auto *view = static_cast<View *>(object_alloc(view_class()));
    view->locked = 1;
    object *v = &view->ob;

    mouse(tabs, "mousedown", v, 250, 10);  // the third tab, 100 wide each
    EXPECT_EQ(object_attr_getlong(tabs, S("activetab")), 2);
    EXPECT_EQ(object_attr_getsym(tabs, S("activetabname")), S("Recent"));
    // One click changes two attributes, the index and the name, and each has its own notice, the
    // index first.
    EXPECT_EQ(heard, (std::vector<std::string>{"attr_modified activetab", "attr_modified activetabname"}));
    EXPECT_EQ(log(), (Texts{"o1 symbol Recent", "o0 int 2"}));
    mouse(tabs, "mousedrag", v, 260, 12);
    mouse(tabs, "mousedrag", v, 270, 12);  // still over the same tab: told once
    mouse(tabs, "mousedrag", v, 330, 12);
    mouse(tabs, "mouseup", v, 330, 12);
    // At x 260 the drag is over Recent, which starts at 200. At 270 it is still there and nothing
    // is added. At 330 it is over All, which starts at 300. The release ends the drag with a null
    // tab and 0.
    EXPECT_EQ(drag.calls, (std::vector<std::string>{"Recent 200", "All 300", "(none) 0"}));
    // The release was over tab 3, yet the choice made by the press on tab 2 stands.
    EXPECT_EQ(object_attr_getlong(tabs, S("activetab")), 2) << "a drag chooses nothing";

    // The bar ends at x 400, so a press at 500 meets no tab and the earlier choice stays.
    mouse(tabs, "mousedown", v, 500, 10);  // outside the tabs
    EXPECT_EQ(object_attr_getlong(tabs, S("activetab")), 2);
    // The view was allocated by the test and is not in the patcher, so the test frees it.
    object_free(view);
}

TEST_F(FaceBoxes, ATextButtonClickIsAReleaseOverItAfterAPressThatItsClientsHear)
{
    object *button = make("textbutton @patching_rect 0 0 100 20 @text Save");
    ASSERT_NE(button, nullptr);
    Box b(button);
    std::vector<std::string> &heard = listen(button);
    auto *view = static_cast<View *>(object_alloc(view_class()));
    view->locked = 1;
    object *v = &view->ob;
    mouse(button, "mouseup", v, 5, 5);
    EXPECT_EQ(log(), Texts{}) << "a release without a press is no click";
    mouse(button, "mousedown", v, 5, 5);
    // Clients hear the press itself, before it is known whether a click will come of it.
    EXPECT_EQ(heard, std::vector<std::string>{"mousedown"});
    // The release is one pixel away from the press: it needs to be over the button, not at the
    // same point.
    mouse(button, "mouseup", v, 6, 5);
    EXPECT_EQ(log(), Texts{"o0 bang"});
    mouse(button, "mousedown", v, 5, 5);
    // The button is 100 wide, so x 150 is off it. The press is still announced to the clients, but
    // the release sends no bang.
    mouse(button, "mousedrag", v, 150, 5);
    mouse(button, "mouseup", v, 150, 5);
    EXPECT_EQ(log(), Texts{"o0 bang"}) << "released away from the button";
    EXPECT_EQ(heard, (std::vector<std::string>{"mousedown", "mousedown"}));
    object_free(view);
    // Freed here, ahead of the patcher, so that the notice it sends on going can be read. The list
    // belongs to the client and outlasts the button.
    object_free(button);
    EXPECT_EQ(heard.back(), "free") << "its clients hear it go";
}

TEST_F(FaceBoxes, AnAttributeBoxSendsToTheObjectItFeedsOrToItsBox)
{
    // The test uses two connected pairs and a loner: attr feeds the tab bar, boxonly feeds an
    // object box with a trigger in it, and plain feeds nothing.
    object *shown = make("tab @patching_rect 100 100 200 24 @varname shown");
    object *attr = make("attrui @patching_rect 100 50 150 22 @attr fontsize @varname attr");
    object *boxonly = make("attrui @patching_rect 300 50 150 22 @attr hidden @varname boxonly");
    object *trigger = newobject_sprintf(patcher, "@ruvclass newobj @text \"t b\" @varname trigger");
    object *plain = make("attrui @attr anything");
    ASSERT_TRUE(shown && attr && boxonly && plain && trigger);
    for (const char *from : {"attr", "boxonly"}) {
        // Builds "script connect from 0 to 0", which joins the first outlet to the first inlet.
        // The patcher finds the boxes by their @varname, so the names must match those given at
        // creation.
        atom line[5];
        atom_setsym(line, S("connect"));
        atom_setsym(line + 1, S(from));
        atom_setlong(line + 2, 0);
        atom_setsym(line + 3, S(std::string(from) == "attr" ? "shown" : "trigger"));
        atom_setlong(line + 4, 0);
        typedmess(patcher, S("script"), 5, line);
    }
    // Without a connection an attribute box just sends the plain message, so the checks below
    // depend on a line having been made.
    ASSERT_NE(jpatcher_get_firstline(patcher), nullptr);
    Box a(attr), h(boxonly), p(plain);
    send(attr, "int 15");
    // The value reaches the attribute of the connected box, besides going out of the outlet as a
    // message.
    EXPECT_EQ(object_attr_getfloat(shown, S("fontsize")), 15);
    send(attr, "bang");
    // "int 15" goes out as it came in, as 15. The bang reads the attribute back from the tab bar,
    // and since that is a float it goes out as 15.0.
    EXPECT_EQ(log(), (Texts{"o0 fontsize 15", "o0 fontsize 15.0"}));
    // The log keeps growing over the test, so it is emptied before each new group of checks.
    Log::get().clear();
    send(plain, "list 1 2");
    send(plain, "go on");
    // The attribute's name goes in front of the message. The selector "list" is dropped, giving
    // "anything 1 2", while another selector is kept, giving "anything go on".
    EXPECT_EQ(log(), (Texts{"o0 anything 1 2", "o0 anything go on"})) << "nothing fed: the plain message";
    Log::get().clear();

    // Typed in a locked view, which gives the keys only to a box that can take them:
    // Return sends, Escape drops what was typed.
    EXPECT_EQ(object_attr_getchar(attr, S("canhilite")), 1);
    using Key = long (*)(object *, object *, long, long, long);
    auto key = reinterpret_cast<Key>(zgetfn(attr, S("key")));
    ASSERT_NE(key, nullptr);
    // A result of 0 means that the key was not taken, so the view may use it for something else.
    EXPECT_EQ(key(attr, nullptr, '2', 0, '2'), 0) << "not typing before a click";
    // This click, at x 90 of a box 150 wide, starts the typing.
    mouse(attr, "mousedown", nullptr, 90, 5);
    // Keys "2" and "1" give "21", the backspace leaves "2", and "0" makes it "20", which Return
    // sends as the single value 20.
    for (char c : std::string("21")) key(attr, nullptr, c, 0, c);
    key(attr, nullptr, -7, 0, 8);  // backspace
    key(attr, nullptr, '0', 0, '0');
    key(attr, nullptr, -4, 0, 13);  // return
    mouse(attr, "mousedown", nullptr, 90, 5);
    key(attr, nullptr, '9', 0, '9');
    // Escape throws the 9 away and ends the typing, so the Return after it has nothing to send and
    // the log still holds one line.
    key(attr, nullptr, -3, 0, 27);  // escape
    key(attr, nullptr, -4, 0, 13);
    EXPECT_EQ(log(), Texts{"o0 fontsize 20"});
    EXPECT_EQ(object_attr_getfloat(shown, S("fontsize")), 20);
    Log::get().clear();

    // "hidden" belongs to the object box, not to the trigger inside it.
    send(boxonly, "int 1");
    // The word "sendbox" in front directs the message at the box holding the object. Compare "o0
    // fontsize 15" above, where the attribute belongs to the connected box itself.
    EXPECT_EQ(log(), Texts{"o0 sendbox hidden 1"});
}

// Boxes fed by attribute boxes: "underline" of a text button is on or off, "mode" one
// of two choices.
struct FedButton {
    // The pointers stay null if a box could not be made, and the tests check all three before
    // using them. The boxes are made in the patcher passed to fed_button.
    object *button = nullptr, *onoff = nullptr, *choice = nullptr;
};

FedButton fed_button(object *patcher)
{
    FedButton f;
    f.button = newobject_sprintf(patcher, "@ruvclass textbutton @patching_rect 200 200 100 20 @varname fed");
    // Both attribute boxes have the same rectangle. That does no harm here, because the tests call
    // a box's methods directly and do not search for a box by position.
    f.onoff = newobject_sprintf(patcher,
                                "@ruvclass attrui @patching_rect 40 60 150 22 @attr underline @varname a1");
    f.choice =
        newobject_sprintf(patcher, "@ruvclass attrui @patching_rect 40 60 150 22 @attr mode @varname a2");
    // Connects each attribute box to the button by name, with the same script message as in the
    // test above.
    for (const char *from : {"a1", "a2"}) {
        atom line[5];
        atom_setsym(line, S("connect"));
        atom_setsym(line + 1, S(from));
        atom_setlong(line + 2, 0);
        atom_setsym(line + 3, S("fed"));
        atom_setlong(line + 4, 0);
        typedmess(patcher, S("script"), 5, line);
    }
    return f;
}

TEST_F(FaceBoxes, AClickOnAnAttributeBoxFlipsAnOnOffAttribute)
{
    const FedButton f = fed_button(patcher);
    ASSERT_TRUE(f.button && f.onoff && f.choice);
    Box b(f.onoff);
    // An on/off attribute has no text field: each press reads the present value and sends the
    // opposite, so two presses go from 0 to 1 and back to 0.
    mouse(f.onoff, "mousedown", nullptr, 90, 5);
    EXPECT_EQ(object_attr_getlong(f.button, S("underline")), 1);
    mouse(f.onoff, "mousedown", nullptr, 90, 5);
    EXPECT_EQ(object_attr_getlong(f.button, S("underline")), 0);
    EXPECT_EQ(log(), (Texts{"o0 underline 1", "o0 underline 0"}));
    using Key = long (*)(object *, object *, long, long, long);
    EXPECT_EQ(reinterpret_cast<Key>(zgetfn(f.onoff, S("key")))(f.onoff, nullptr, '1', 0, '1'), 0)
        << "no typing for an on/off attribute";
}

// A picture file of one colour in the test's home.
std::string write_png(const char *name, juce::Colour colour, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    const std::string path = std::string(getenv("HOME") ? getenv("HOME") : "/tmp") + "/" + name;
    juce::File file(path);
    // A JUCE FileOutputStream opens an existing file at its end, so a file left by an earlier run
    // must go first or the new picture would be appended to it.
    file.deleteFile();
    // The stream is flushed and closed as the function returns, so the picture is complete on disk
    // by the time the caller uses the path.
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return path;
}

// Lets the box draw itself once into a fresh transparent image of w by h and returns the pixels.
// Callers pass the size of the box's own rectangle, so image coordinates are box coordinates.
juce::Image paint(object *box, int w, int h, const char *picture)
{
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    t_jgraphics *g = jgraphics_create(surface);
    auto *view = static_cast<View *>(object_alloc(view_class()));
    view->locked = 1;
    // The attribute only carries a pointer, so the drawing context is cast to object for the trip
    // and is not used as one.
    view->jgraphics = reinterpret_cast<object *>(g);
    object_method(box, S("paint"), view);
    object_free(view);
    jgraphics_destroy(g);
    // A juce::Image is a shared handle to its pixels. The copy has pixels of its own, so the
    // result does not depend on the surface, which is destroyed next.
    juce::Image image = surface->image.createCopy();
    jgraphics_surface_destroy(surface);
    ruvtest::write_picture(image, picture);
    return image;
}

TEST_F(FaceBoxes, APictureComesFromItsFullPathOrTheSearchPathAndIsFittedToTheBox)
{
    // The picture is 10 wide and 20 high, neither square nor the shape of the 40 by 40 boxes, so
    // the three ways of fitting it give different pixels.
    const std::string red = write_png("faceboxes_red.png", juce::Colours::red, 10, 20);
    const std::string svg = std::string(getenv("HOME")) + "/faceboxes_blue.svg";
    // The stream is a temporary that closes at the end of this statement, so the drawing is fully
    // written before a box opens it.
    std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                          "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>";
    ConsoleCapture cap;
    object *natural = make("fpic @patching_rect 0 0 40 40 @pic " + red);
    object *fitted = make("fpic @patching_rect 0 0 40 40 @autofit 1 @pic " + red);
    object *aspect = make("fpic @patching_rect 0 0 40 40 @autofit 1 @forceaspect 1 @pic " + red);
    object *drawing = make("fpic @patching_rect 0 0 40 40 @autofit 1 @pic " + svg);
    ASSERT_TRUE(natural && fitted && aspect && drawing);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    const juce::Image n = paint(natural, 40, 40, "fpic_natural.png");
    // Unfitted, the picture covers x 0 to 9 and y 0 to 19. The point (5, 10) is inside it, and
    // (20, 10) lies to its right, where nothing is drawn.
    EXPECT_EQ(n.getPixelAt(5, 10), juce::Colours::red);
    EXPECT_EQ(n.getPixelAt(20, 10).getAlpha(), 0u) << "its own size from the top left";
    const juce::Image f = paint(fitted, 40, 40, "fpic_autofit.png");
    // Autofit alone stretches both sides to 40, so (35, 35), far outside the natural size, is red.
    EXPECT_EQ(f.getPixelAt(35, 35), juce::Colours::red);
    const juce::Image a = paint(aspect, 40, 40, "fpic_forceaspect.png");
    // Keeping the shape allows a scale of 2, the smaller of 40/10 and 40/20. The picture becomes
    // 20 by 40 and is centred over x 10 to 29, so (20, 20) is red and (3, 20) is clear.
    EXPECT_EQ(a.getPixelAt(20, 20), juce::Colours::red);
    EXPECT_EQ(a.getPixelAt(3, 20).getAlpha(), 0u) << "half as wide as high, centred";
    const juce::Image d = paint(drawing, 40, 40, "fpic_svg.png");
    EXPECT_EQ(d.getPixelAt(35, 35), juce::Colours::blue);

    // Along the search path, by name.
    short home = 0;
    char file[1024];
    ASSERT_EQ(path_frompathname(getenv("HOME"), &home, file), 0);
    // Puts the test's home folder on the search path, so that the bare file name below can be
    // found without a folder in front.
    path_addpath(home, 0, 0);
    object_attr_setsym(natural, S("pic"), S("faceboxes_red.png"));
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    // A name that is not found is still kept as the attribute's value, and the console gets a line
    // about it.
    object_attr_setsym(natural, S("pic"), S("faceboxes_missing.png"));
    const std::string longname(3000, 'a');
    send(natural, "pic " + longname);
    // The overlong name is turned down before it is stored, so the attribute still holds the value
    // from the step before.
    EXPECT_EQ(object_attr_getsym(natural, S("pic")), S("faceboxes_missing.png")) << "a long name is refused";
    std::vector<std::string> rows;
    for (const CapturedRow &r : cap.rows()) rows.push_back(r.source + ": " + r.text);
    EXPECT_EQ(rows, (std::vector<std::string>{"fpic: can't find faceboxes_missing.png",
                                              "fpic: picture name too long"}));
}

// The texts windows built in code make these boxes from: each attribute given is
// accepted (no console line), reads back, and is saved with the box unless it holds
// the class's default.
TEST_F(FaceBoxes, EveryAttributeOfTheCreationTextsIsAcceptedReadBackAndSaved)
{
    // A creation text, and the attributes to look for afterwards. An attribute that is in the text
    // but not in keys, such as @annotation of the tab bar, is checked only for raising no console
    // line.
    struct Made {
        const char *text;
        std::vector<const char *> keys;
    };
    const Made made[] = {
        {"textbutton @varname about_tb @patching_rect 240 0 227 20 @text \"Copy support information to "
         "clipboard\" @selectioncolor 0.55 0.55 0.55 1 @bgcolor 0 0 0 0 @textcolor 0.8 0.8 0.8 1 @color 0.96 "
         "0.82 0.15 1 @bgcolor 0 0 0 0 @fontname Arial",
         {"text", "selectioncolor", "bgcolor", "textcolor", "color", "fontname", "patching_rect"}},
        {"textbutton @text \"Drop a Folder / Soundfile\" @fontname Lato @fontsize 24 @fontface 1 "
         "@ignoreclick 1 "
         "@patching_rect 0 0 400 300 @textcolor 1.0 1.0 1.0 1.0",
         {"text", "fontname", "fontsize", "fontface", "ignoreclick", "textcolor"}},
        {"textbutton @patching_rect 0 0 20 20 @fontlink 1 @underline 1 @spacing_x 0 @spacing_y 0 "
         "@bordercolor 0 0 0 "
         "0 @bgovercolor 0 0 0 0 @bgoveroncolor 0 0 0 0 @bgoncolor 0 0 0 0 @textoncolor 0.27 0.35 0.47 1 "
         "@textovercolor 0.4 0.5 0.65 1 @fontsize 12.754705 @fontface 3",
         {"fontlink", "underline", "spacing_x", "spacing_y", "bordercolor", "bgovercolor", "bgoveroncolor",
          "bgoncolor", "textoncolor", "textovercolor", "fontsize", "fontface"}},
        {"umenu @patching_rect 270 7 64 17 @fontsize 14 @bgfillcolor_type 1 @bgcolor 0.2 0.2 0.2 1",
         {"fontsize", "bgfillcolor_type", "bgcolor"}},
        {"umenu @autopopulate 1 @depth 2 @prefix /tmp", {"autopopulate", "depth", "prefix"}},
        {"tab @patching_rect 0. 0. 400 30 @fontsize 11.6 @fontname Arial @fontface 1 @tabs Basic Layout "
         "Recent \"All \xe2\x96\xbe\" @mode 1 @valign 1 @segmented 1 @colorselectedtext 1 @annotation_name "
         "\"View Selector\" @annotation \"Use this tab\" @tabcolor 0.3 0.3 0.3 1 @htabcolor 0.5 0.5 0.9 1",
         {"fontsize", "fontname", "fontface", "tabs", "mode", "valign", "segmented", "colorselectedtext",
          "annotation_name", "tabcolor", "htabcolor"}},
        {"fpic @patching_rect 14 11 23 23 @autofit 1 @forceaspect 1 @embed 1",
         {"autofit", "forceaspect", "embed"}},
        {"attrui @patching_position 10 10 @attr fontsize", {"attr"}},
    };
    for (const Made &m : made) {
        ConsoleCapture cap;
        object *box = make(m.text);
        ASSERT_NE(box, nullptr) << m.text;
        EXPECT_EQ(cap.texts(), std::vector<std::string>{}) << m.text;
        dictionary *d = dictionary_new();
        jbox_appendtodictionary(reinterpret_cast<jbox *>(box), d);
        // The keys may sit at the top of the dictionary or inside an entry named "box", so saved
        // is pointed at whichever holds them. The inner one belongs to d, so freeing d is enough.
        dictionary *saved = d;
        dictionary *inner = nullptr;
        if (dictionary_getdictionary(d, S("box"), reinterpret_cast<object **>(&inner)) == RUV_ERR_NONE &&
            inner)
            saved = inner;
        for (const char *key : m.keys) {
            // A value equal to the class's default is left out of the saved form.
            EXPECT_TRUE(dictionary_hasentry(saved, S(key)) || jbox_isdefaultattribute(box, S(key)))
                << key << " of " << m.text;
            // Fresh for each key, so that every read allocates its own atoms, which are freed
            // before the next one.
            long ac = 0;
            atom *av = nullptr;
            EXPECT_EQ(object_attr_getvalueof(box, S(key), &ac, &av), RUV_ERR_NONE) << key;
            EXPECT_GT(ac, 0) << key << " of " << m.text;
            if (av) sysmem_freeptr(av);
        }
        object_free(d);
    }
    object *tabs = make("tab @tabs Basic \"All \xe2\x96\xbe\"");
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(tabs, S("tabs"), &ac, &av), RUV_ERR_NONE);
    // The list has three words but two tabs: the quotes keep the second name together, space
    // included.
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av + 1), S("All \xe2\x96\xbe")) << "a quoted name is one tab";
    sysmem_freeptr(av);
}

}  // namespace

namespace {

// Counts pixels close to a colour. Text is checked this way because its edges are blended with the
// background and the place of a given pixel depends on the font.
int pixels_near(const juce::Image &image, juce::Colour colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // Each channel may differ by up to 39. The alpha test matters for black: a clear pixel
            // has zero in all channels and would otherwise be counted as black text.
            if (std::abs(c.getRed() - colour.getRed()) < 40 &&
                std::abs(c.getGreen() - colour.getGreen()) < 40 &&
                std::abs(c.getBlue() - colour.getBlue()) < 40 && c.getAlpha() > 200)
                ++n;
        }
    return n;
}

TEST_F(FaceBoxes, FacesPaintTheirColoursAndTheirText)
{
    // Each state has a colour of its own: blue at rest, green under the pointer, red when pressed.
    // With no border and no rounding, the corner point (2, 2) shows the plain background.
    object *button = make(
        "textbutton @patching_rect 0 0 100 20 @text Save @rounded 0 @border 0 "
        "@bgcolor 0 0 1 1 @bgovercolor 0 1 0 1 @selectioncolor 1 0 0 1 @textcolor 1 1 1 1");
    ASSERT_NE(button, nullptr);
    juce::Image face = paint(button, 100, 20, "textbutton.png");
    EXPECT_EQ(face.getPixelAt(2, 2), juce::Colours::blue);
    EXPECT_GT(pixels_near(face, juce::Colours::white), 15) << "the text";
    mouse(button, "mouseenter", nullptr, 5, 5);
    // Written as a number because juce::Colours::green is the darker 0xff008000, not full green.
    EXPECT_EQ(paint(button, 100, 20, "textbutton_over.png").getPixelAt(2, 2), juce::Colour(0xff00ff00));
    mouse(button, "mousedown", nullptr, 5, 5);
    // The pointer is still over the button here, so this also shows that the pressed colour wins
    // over the one for hovering.
    EXPECT_EQ(paint(button, 100, 20, "textbutton_pressed.png").getPixelAt(2, 2), juce::Colours::red);
    mouse(button, "mouseup", nullptr, 5, 5);
    // The release and the leaving both have to be taken in before the button shows its resting
    // colour again.
    mouse(button, "mouseleave", nullptr, 200, 5);
    EXPECT_EQ(paint(button, 100, 20, "textbutton_left.png").getPixelAt(2, 2), juce::Colours::blue);

    object *menu = make("umenu @patching_rect 0 0 100 20 @bgcolor 0.2 0.2 0.2 1 @textcolor 1 1 0 1");
    ASSERT_NE(menu, nullptr);
    for (const char *m : {"append fbo", "append rtt", "set 1"}) send(menu, m);
    face = paint(menu, 100, 20, "umenu.png");
    EXPECT_EQ(face.getPixelAt(50, 2), juce::Colour::fromFloatRGBA(0.2f, 0.2f, 0.2f, 1));
    EXPECT_GT(pixels_near(face, juce::Colours::yellow), 10) << "the chosen item";
    send(menu, "clear");
    // With the items gone no yellow is left, which shows that the yellow counted before was the
    // item's text.
    EXPECT_EQ(pixels_near(paint(menu, 100, 20, "umenu_empty.png"), juce::Colours::yellow), 0);

    object *tabs = make(
        "tab @patching_rect 0 0 300 24 @tabs a b c @segmented 1 @tabcolor 0.5 0.5 0.5 1 "
        "@htabcolor 0 0 1 1 @textcolor 0 0 0 1 @colorselectedtext 1 @selectedtextcolor 1 1 1 1");
    ASSERT_NE(tabs, nullptr);
    // Three tabs on 300 pixels are 100 wide each. Tab 1 covers x 100 to 199, so (110, 2) has the
    // chosen colour, while 20 and 220 fall in its neighbours.
    send(tabs, "set 1");
    face = paint(tabs, 300, 24, "tab.png");
    EXPECT_EQ(face.getPixelAt(110, 2), juce::Colours::blue);
    EXPECT_EQ(face.getPixelAt(20, 2), juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(face.getPixelAt(220, 2), juce::Colour::fromFloatRGBA(0.5f, 0.5f, 0.5f, 1));

    object *attr =
        make("attrui @patching_rect 0 0 150 22 @attr fontsize @bgcolor 1 1 1 1 @textcolor 0 0 0 1");
    ASSERT_NE(attr, nullptr);
    face = paint(attr, 150, 22, "attrui.png");
    EXPECT_EQ(face.getPixelAt(140, 2), juce::Colours::white);
    EXPECT_GT(pixels_near(face, juce::Colours::black), 10) << "the attribute's name";
}

}  // namespace

namespace {

TEST_F(FaceBoxes, AnAutoPopulatedMenuListsItsPrefixFolder)
{
    const std::string folder = std::string(getenv("HOME")) + "/faceboxes_menu";
    juce::File(folder).createDirectory();
    // Written in the order b, a, c, while the menu is expected to list a, b, c, so the items must
    // come out sorted by name.
    for (const char *name : {"b.txt", "a.ruvpat", "c.png"})
        juce::File(folder + "/" + name).replaceWithText("x");
    object *menu = make("umenu @autopopulate 1 @depth 1 @prefix " + folder);
    ASSERT_NE(menu, nullptr);
    Box b(menu);
    // Three files give the indexes 0 to 2. "int 3" is one past the end and sends nothing, so there
    // are four lines and not six.
    for (const char *m : {"int 0", "int 2", "int 3"}) send(menu, m);
    EXPECT_EQ(log(), (Texts{"o1 symbol a.ruvpat", "o0 int 0", "o1 symbol c.png", "o0 int 2"}));
    Log::get().clear();
    juce::File(folder + "/d.txt").replaceWithText("x");
    // The prefix gets the value it already has. Setting it must read the folder again even so,
    // which makes d.txt the item at index 3.
    object_attr_setsym(menu, S("prefix"), S(folder.c_str()));
    send(menu, "int 3");
    EXPECT_EQ(log(), (Texts{"o1 symbol d.txt", "o0 int 3"})) << "read again when the prefix is set";
}

// A view whose canvas starts at (100, 50) on the screen.
struct ShiftedView {
    object ob;
};

// Turns a point of the canvas into a point of the screen by a fixed shift: canvas (5, 5) becomes
// screen (105, 55).
void shiftedview_canvastoscreen(ShiftedView *, long *x, long *y, double cx, double cy)
{
    *x = long(cx) + 100;
    *y = long(cy) + 50;
}

ruvclass *shifted_view_class()
{
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("faceboxes_test_shiftedview", nullptr, nullptr, sizeof(ShiftedView), nullptr, 0);
        // The arguments are raw pointers and doubles, so the function's parameters must match the
        // caller's exactly.
        class_addmethod(k, ruvtest::as_method(shiftedview_canvastoscreen), "canvastoscreen", atomtype_cant,
                        0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The launcher gives suites named Gui* a private X server.
class GuiFaceBoxes : public FaceBoxes {
protected:
    void SetUp() override
    {
        // Skips before the fixture is set up, so a machine without a display reports the test as
        // skipped and not as failed.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        FaceBoxes::SetUp();
        ASSERT_TRUE(x.ok()) << "the launcher's X server and the XTEST extension";
        // Called as an item of an open menu lights up. Each id is stored in highlighted, greyed
        // items included, while enabled_seen takes the enabled ones alone, so a test can tell the
        // two apart.
        jpopupmenu_setitemcallback(
            [](void *data, const char *, long id, long enabled, long, long, void *) {
                auto *self = static_cast<GuiFaceBoxes *>(data);
                if (enabled) self->enabled_seen.insert(id);
                self->highlighted.store(id);
            },
            this);
        x.move(5, 5);
    }
    void TearDown() override
    {
        // The callback holds a pointer to this fixture, so it is removed before anything is torn
        // down.
        jpopupmenu_setitemcallback(nullptr, nullptr);
        // Destroying a thread that is still joinable ends the program, so it is joined here in
        // case a test left before its own join.
        if (driver.joinable()) driver.join();
        FaceBoxes::TearDown();
    }
    // Presses the box in the view; once its menu shows, moves down it until the item
    // lights up and clicks it.
    void click_and_choose(object *box, object *view, long id)
    {
        using namespace std::chrono_literals;
        // Made before the press, so that the menu's window counts as new and is not missed. The
        // thread uses it by reference, which is why the join comes before the end of this
        // function.
        const ruvtest::MenuWindowWatch watch;
        // The pointer has to be moved from a second thread, because the press below does not
        // return until the menu is done with.
        driver = std::thread([&] {
            const juce::Rectangle<int> shown = watch.wait();
            std::this_thread::sleep_for(100ms);
            // Goes down the middle of the menu two pixels at a time, with a pause for the
            // highlight to follow. It stops at the wanted item, or at the bottom if that item
            // never lights up.
            for (int y = shown.getY() + 2; y < shown.getBottom() && highlighted != id; y += 2) {
                x.move(shown.getCentreX(), y);
                std::this_thread::sleep_for(10ms);
            }
            std::this_thread::sleep_for(100ms);
            // Pressed and released wherever the pointer stopped, which chooses the item lit at
            // that moment.
            x.button(1, true);
            std::this_thread::sleep_for(60ms);
            x.button(1, false);
        });
        mouse(box, "mousedown", view, 5, 5);
        driver.join();
    }
    ruvtest::XInput x;
    // Written by the menu's callback and read by the driver thread, hence atomic. It starts at 0,
    // which is no item's id, since ids count from 1.
    std::atomic<long> highlighted{0};
    std::set<long> enabled_seen;  // main thread only
    std::thread driver;
};

TEST_F(GuiFaceBoxes, AClickOnAMenuPopsItsItemsAndTheOneChosenGoesOut)
{
    object *menu = make("umenu @patching_rect 40 60 130 20");
    ASSERT_NE(menu, nullptr);
    Box b(menu);
    std::vector<std::string> &heard = listen(menu);
    for (const char *m : {"append \"(Objects:)\"", "append line", "append <separator>", "append metro"})
        send(menu, m);
    object *view = static_cast<object *>(object_alloc(shifted_view_class()));
    // Item ids are one more than the menu's indexes and the separator takes a place too, so id 4
    // is "metro" at index 3.
    click_and_choose(menu, view, 4);
    object_free(view);
    // The entry in parentheses has id 1. It is shown in the menu but must not be reported as
    // enabled.
    EXPECT_EQ(enabled_seen.count(1), 0u) << "the greyed entry is not enabled";
    EXPECT_EQ(enabled_seen.count(2), 1u) << "passed on the way down";
    EXPECT_EQ(log(), (Texts{"o1 symbol metro", "o0 int 3"}));
    EXPECT_EQ(heard, std::vector<std::string>{"modified"});
    EXPECT_EQ(object_attr_getlong(menu, S("activeindex")), 3);
}

TEST_F(GuiFaceBoxes, AClickOnAnAttributeBoxOfChoicesPopsThemUp)
{
    const FedButton f = fed_button(patcher);
    ASSERT_TRUE(f.button && f.onoff && f.choice);
    Box b(f.choice);
    object *view = static_cast<object *>(object_alloc(shifted_view_class()));
    // The choices count from 1 as menu items and from 0 as values, so id 2 sets "mode" to 1.
    click_and_choose(f.choice, view, 2);
    object_free(view);
    EXPECT_EQ(log(), Texts{"o0 mode 1"}) << "the second choice, by its place";
    EXPECT_EQ(object_attr_getlong(f.button, S("mode")), 1);
}

}  // namespace

namespace {

// The boxes of a document's patcher, in their order.
std::vector<dictionary *> boxes_of(dictionary *doc)
{
    // The pointers collected here are borrowed from the document, so they are good until it is
    // freed. A document without a patcher or boxes gives an empty list.
    std::vector<dictionary *> out;
    object *patcher = nullptr;
    if (!doc || dictionary_getdictionary(doc, S("patcher"), &patcher) != RUV_ERR_NONE || !patcher) return out;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), S("boxes"), &ac, &av) != RUV_ERR_NONE)
        return out;
    for (long i = 0; i < ac; ++i) {
        auto *entry = static_cast<object *>(atom_getobj(av + i));
        object *box = nullptr;
        // Each element of "boxes" is a wrapper whose "box" entry holds the keys. An element
        // without one is left out of the result.
        if (entry && dictionary_getdictionary(reinterpret_cast<dictionary *>(entry), S("box"), &box) == 0 &&
            box)
            out.push_back(reinterpret_cast<dictionary *>(box));
    }
    return out;
}

// A key's saved value as text.
std::string saved_value(dictionary *box, symbol *key)
{
    long ac = 0;
    atom *av = nullptr;
    // A key that is absent gives a marker text, so a lost key shows up as a difference from the
    // value it had. The atoms belong to the dictionary and are not freed here.
    if (dictionary_getatoms(box, key, &ac, &av) != RUV_ERR_NONE) return "(missing)";
    // A null text and a size of 0 make atom_gettext allocate the string, which is copied into out
    // and then freed.
    char *text = nullptr;
    long size = 0;
    std::string out;
    if (atom_gettext(ac, av, &size, &text, 0) == RUV_ERR_NONE && text) out = text;
    if (text) sysmem_freeptr(text);
    return out;
}

TEST_F(FaceBoxes, ADocumentOfEachBoxOpensAndSavesEveryKeyItWasSavedWith)
{
    const std::string file = RUV_FIXTURES_DIR "/documents/faceboxes.ruvpat";
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    // Splits the full path into a folder id and a file name, the two things that fileload takes.
    ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
    ConsoleCapture cap;
    auto *doc = static_cast<object *>(fileload(name, path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    char **h = nullptr;
    ASSERT_EQ(jpatcher_savetohandle(reinterpret_cast<jpatcher *>(doc), &h), 0);
    // The handle's size counts the closing zero byte, which is left out of the string. The copy
    // lets the handle and the document go before the comparison starts.
    const std::string saved(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
    sysmem_freehandle(h);
    object_free(doc);

    // Both sides pass through the same JSON reader and the same text form, so differences in
    // layout or spacing between the two files do not count.
    dictionary *before = ruvtest::dictionary_from_json(ruvtest::read_file(file).c_str());
    dictionary *after = ruvtest::dictionary_from_json(saved.c_str());
    ASSERT_TRUE(before && after) << saved;
    const std::vector<dictionary *> was = boxes_of(before), is = boxes_of(after);
    ASSERT_EQ(was.size(), 5u);
    // Must hold before the loop, which pairs the boxes by position and indexes both lists with the
    // same i. It follows that saving has to keep their order.
    ASSERT_EQ(is.size(), was.size());
    for (size_t i = 0; i < was.size(); ++i) {
        long n = 0;
        symbol **keys = nullptr;
        ASSERT_EQ(dictionary_getkeys(was[i], &n, &keys), RUV_ERR_NONE);
        // Walks the keys of the opened file, so a key that saving adds is allowed, while one that
        // it drops or changes fails.
        for (long k = 0; k < n; ++k)
            EXPECT_EQ(saved_value(is[i], keys[k]), saved_value(was[i], keys[k]))
                << keys[k]->name << " of " << saved_value(was[i], S("ruvclass"));
        // Frees the array of keys only; the symbols in it are interned and stay.
        if (keys) sysmem_freeptr(keys);
    }
    object_free(before);
    object_free(after);
}

}  // namespace

namespace {

// Dropping an attribute on a patcher makes an object box of the text "attrui", as
// typing the name into an object box does; a box class named by an object box's
// text makes a box of that class, the rest of the text giving its attributes.
TEST_F(FaceBoxes, AnObjectBoxNamingABoxClassIsABoxOfThatClass)
{
    ConsoleCapture cap;
    object *attr = newobject_sprintf(patcher, "@ruvclass newobj @text attrui @patching_rect 10 10 150 22");
    object *menu = newobject_sprintf(patcher, "@ruvclass newobj @text \"umenu @fontsize 14 @depth 2\"");
    object *plain = newobject_sprintf(patcher, "@ruvclass newobj @text \"t b\"");
    ASSERT_TRUE(attr && menu && plain);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{});
    EXPECT_EQ(object_classname(attr), S("attrui"));
    // The box's own attribute must agree with its real class: neither may still say "newobj".
    EXPECT_EQ(object_attr_getsym(attr, S("ruvclass")), S("attrui"));
    EXPECT_EQ(object_classname(menu), S("umenu"));
    // The words after the class name in the text act as attributes of the new box, just as if they
    // had been given at creation.
    EXPECT_EQ(object_attr_getfloat(menu, S("fontsize")), 14);
    EXPECT_EQ(object_attr_getlong(menu, S("depth")), 2);
    EXPECT_EQ(object_classname(plain), S("newobj"));
    // "t b" names no box class, so the box stays an object box and the object is inside it. That
    // object reports its full class name, "trigger", although the text used the short one.
    EXPECT_STREQ(object_classname(jbox_get_object(plain))->name, "trigger");
}

}  // namespace
