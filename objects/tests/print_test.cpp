// The console object "print": its exact lines for every kind of message, float
// precisions, time prefixes, the name it answers the console with, and the popup's
// queue element; and "error", which turns posted errors into messages.
#include <functional>

#include "builtins_support.h"
#include "editor/console/console.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using namespace builtins_test;

struct PrintCase {
    const char *label;
    std::vector<atom> args;
    const char *source;  // what the console shows as the line's source
    std::function<void(Box &)> drive;
    Texts lines;
};

class PrintLines : public BuiltinsTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintLines, ExactConsoleLines)
{
    const PrintCase &c = GetParam();
    Box p("print", c.args);
    ASSERT_TRUE(p) << c.label;
    ConsoleCapture cap;
    c.drive(p);
    EXPECT_EQ(cap.texts(POST_KIND_POST), c.lines) << c.label;
    // Every captured row, of whatever kind, has to lead back to this box and show its name.
    for (const CapturedRow &row : cap.rows()) {
        EXPECT_EQ(row.obj, p.obj()) << c.label;
        EXPECT_EQ(row.source, c.source) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Print, PrintLines,
    ::testing::Values(
        PrintCase{"numbers, bang, lists and messages",
                  {},
                  "print",
                  [](Box &b) {
                      // A lone float is printed with six decimals, 1.000000, while in a list it
                      // takes the short form, "1." without zeros. A message keeps its selector in
                      // front, the word symbol included.
                      b.send(0, 5);
                      b.send(0, 1.0);
                      b.bang();
                      b.list(0, {A(1.0), A(2), A("x")});
                      b.message(0, "foo", {A(2.5), A("bar")});
                      b.message(0, "foo");
                      b.message(0, "symbol", {A("hello world")});
                  },
                  {"5", "1.000000", "bang", "1. 2 x", "foo 2.5 bar", "foo", "symbol hello world"}},
        PrintCase{"low precision",
                  {A("p"), A("@floatprecision"), A(1)},
                  "p",
                  [](Box &b) {
                      b.send(0, 1.0);
                      b.list(0, {A(1.0), A(2)});
                      b.list(0, {A(1.5), A(2.25)});
                  },
                  {"1.00", "1. 2", "1.5 2.25"}},
        PrintCase{"high precision",
                  {A("@floatprecision"), A(2)},
                  "print",
                  [](Box &b) {
                      // Precision 2 gives a lone float twelve decimals, and the float in the list
                      // keeps its twelve as well.
                      b.send(0, 0.1);
                      b.list(0, {A(0.123456789012), A(3)});
                  },
                  {"0.100000000000", "0.123456789012 3"}},
        PrintCase{"a huge float is cut at 63 characters", {A(7)}, "7", [](Box &b) { b.send(0, 1e100); }, {[] {
                      // In full 1e100 takes 108 characters: 101 digits, the point and six
                      // decimals. The expected line is the first 63 of them.
                      char text[400];
                      std::snprintf(text, sizeof text, "%f", 1e100);
                      return std::string(text, 63);
                  }()}}),
    [](const auto &info) { return std::to_string(info.index); });

// The prefixes read the time of the box's scheduler: here one the test drives, so that
// the time cannot move between the test's reading and the print's.
TEST_F(BuiltinsTest, PrintTimePrefixes)
{
    // Declared before the boxes, so it is destroyed after them and no box outlives its scheduler.
    // The destructor also frees it when an assertion leaves the test early.
    struct TestScheduler {
        scheduler *s = scheduler_new();
        ~TestScheduler() { object_free(s); }
    } clock;
    ASSERT_NE(clock.s, nullptr);
    scheduler_is_run_by_pluginterface(clock.s);
    auto driven = [&](const Box &box) {
        // The box finds its scheduler under #S, so this entry must be in place before the first
        // message asks for the time.
        object_obex_store(box.obj(), gensym("#S"), reinterpret_cast<object *>(clock.s));
    };

    Box p("print", {A("@time"), A(1), A("@deltatime"), A(1)});
    ASSERT_TRUE(p);
    driven(p);
    ConsoleCapture cap;
    scheduler_settime(clock.s, 1234.5);
    p.send(0, 1);
    scheduler_settime(clock.s, 1240);
    p.send(0, 2);
    // The time comes first, then the time since the last line, then the dash. The first difference
    // is 1234.5 - 0, the second 1240 - 1234.5 = 5.5.
    EXPECT_EQ(cap.texts(), (Texts{"1234.5 ms 1234.5 ms - 1", "1240.0 ms 5.5 ms - 2"}));

    // A second box keeps its own last time: its first line shows 1240 - 0, the repeat at the same
    // moment 0 and the last 1242.5 - 1240 = 2.5.
    Box only("print", {A("@deltatime"), A(1)});
    ASSERT_TRUE(only);
    driven(only);
    cap.clear();
    only.bang();
    only.bang();
    scheduler_settime(clock.s, 1242.5);
    only.bang();
    // The last time starts at 0.
    EXPECT_EQ(cap.texts(), (Texts{"1240.0 ms - bang", "0.0 ms - bang", "2.5 ms - bang"}));
}

TEST_F(BuiltinsTest, PrintDictionary)
{
    Box p("print");
    ASSERT_TRUE(p);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("answer"), 42);
    symbol *name = gensym("printtest_dict");
    // Registering may hand back another dictionary and another name, so both are taken over and
    // the name is read from the symbol afterwards.
    d = dictobj_register(d, &name);
    ASSERT_NE(d, nullptr);
    char *expected = nullptr;
    ASSERT_EQ(dictionary_stringify(d, &expected), 0);
    ConsoleCapture cap;
    p.message(0, "dictionary", {A(name->name)});
    // An unknown name prints its header line and nothing more.
    p.message(0, "dictionary", {A("printtest_nosuchdict")});
    EXPECT_EQ(cap.texts(),
              (Texts{std::string("dictionary ") + name->name, expected, "dictionary printtest_nosuchdict"}));
    sysmem_freeptr(expected);
    dictobj_release(d);
}

TEST_F(BuiltinsTest, PrintAnswersItsName)
{
    struct Case {
        std::vector<atom> args;
        const char *name;
    } cases[] = {{{}, ""}, {{A("foo")}, "foo"}, {{A(3)}, "3"}, {{A("foo"), A("@time"), A(1)}, "foo"}};
    for (const Case &c : cases) {
        Box p("print", c.args);
        ASSERT_TRUE(p);
        symbol *name = nullptr;
        // The reply is written through the pointer. Only the leading argument counts, an int in
        // its printed form; attributes are left out, and without an argument the answer is an
        // empty symbol, not the class name.
        object_method(p.obj(), gensym("postname"), &name);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->name, c.name);
    }
}

TEST_F(BuiltinsTest, PrintPopupAttribute)
{
    Box p("print");
    ASSERT_TRUE(p);
    EXPECT_EQ(object_attr_getlong(p.obj(), gensym("popup")), 0);
    for (int on : {1, 0, 1}) {
        object_attr_setlong(p.obj(), gensym("popup"), on);
        EXPECT_EQ(object_attr_getlong(p.obj(), gensym("popup")), on);
        ConsoleCapture cap;
        p.send(0, on);  // the queue element runs later on the main thread; a line still posts now
        EXPECT_EQ(cap.texts(), Texts{std::to_string(on)});
    }
    EXPECT_EQ(p.assist(ASSIST_INLET, 0), " Anything to be Printed in Ruv Window");
}

TEST_F(BuiltinsTest, ErrorObjectHearsPostedErrors)
{
    Box e("error", {A(1)});
    Box p("print", {A("foo")});
    ASSERT_TRUE(e && p);
    // The argument 1 already turned listening on. Were the box listed a second time, each error
    // below would be heard twice.
    e.send(0, 1);  // listed once
    {
        ConsoleCapture cap;
        object_error(p.obj(), "three small words");
        error("plain");
    }
    // An error from an object starts with its name and a colon; one from no object has just its
    // text.
    EXPECT_EQ(log(), (Texts{"o0 error foo: three small words", "o0 error plain"}));

    Log::get().clear();
    e.send(0, 0);
    {
        ConsoleCapture cap;
        object_error(p.obj(), "not heard");
    }
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(e.assist(ASSIST_INLET, 0), " 1 Turns Error Listening On, 0 Turns It Off");
}

TEST_F(BuiltinsTest, ErrorSourcesWithoutAName)
{
    Box e("error", {A(1)});
    Box plain("int");
    ASSERT_TRUE(e && plain);
    {
        ConsoleCapture cap;
        // The int box has no name of its own, so its class name stands in, and the text arrives
        // already formatted.
        object_error(plain.obj(), "bad %d", 3);
    }
    EXPECT_EQ(log(), Texts{"o0 error int: bad 3"});
}

TEST_F(BuiltinsTest, ErrorSubscribersHoldAtMost256Atoms)
{
    Box e("error", {A(1)});
    ASSERT_TRUE(e);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "w ";
    {
        ConsoleCapture cap;
        object_error(e.obj(), "%s", text.c_str());
    }
    Texts heard = log();
    ASSERT_EQ(heard.size(), 1u);
    // The limit counts the source too: "error:" is one atom, so 255 of the 300 words fit and 45
    // are dropped.
    std::string expected = "o0 error error:";
    for (int i = 0; i < 255; ++i) expected += " w";
    EXPECT_EQ(heard[0], expected);
}

}  // namespace
