// Shared values: every value object of a name reads and sets one value kept by the
// name's bus, in the shapes of the messages that set it.
#include <functional>

#include "builtins_support.h"
#include "ruv/msgobjects.h"
#include "ruv/post.h"

namespace {

using namespace builtins_test;

// The expected texts are the whole log, which takes output from the setter as well as the reader.
// A case with one line therefore also shows that storing a value sends nothing.
struct ValueCase {
    const char *label;
    std::function<void(Box &setter)> set;
    Texts expected;
};

class Values : public BuiltinsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(Values, AnotherObjectOfTheNameOutputsWhatWasStored)
{
    const ValueCase &c = GetParam();
    // Every case uses this one name, so the first case passes only if no value is already kept
    // under it.
    Box setter("value", {A("valuetest_shared")});
    Box reader("v", {A("valuetest_shared")});
    ASSERT_TRUE(setter && reader) << c.label;
    c.set(setter);
    reader.bang();
    EXPECT_EQ(log(), c.expected) << c.label;
}

// Tests are named by index because gtest allows only letters, digits and underscores in a name,
// and the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Values,
    ::testing::Values(
        ValueCase{"nothing stored, nothing sent", [](Box &) {}, {}},
        ValueCase{"an integer", [](Box &b) { b.send(0, 5); }, {"o0 int 5"}},
        ValueCase{"a float", [](Box &b) { b.send(0, 2.5); }, {"o0 float 2.5"}},
        ValueCase{"a symbol message", [](Box &b) { b.message(0, "symbol", {A("hi")}); }, {"o0 symbol hi"}},
        ValueCase{"another message",
                  [](Box &b) {
                      b.message(0, "foo", {A(1), A("x")});
                  },
                  {"o0 foo 1 x"}},
        ValueCase{"a bare selector", [](Box &b) { b.message(0, "foo"); }, {"o0 foo"}},
        ValueCase{"a list",
                  [](Box &b) {
                      b.list(0, {A(1), A(2.5)});
                  },
                  {"o0 list 1 2.5"}},
        ValueCase{"an empty list empties it",
                  [](Box &b) {
                      // The 5 goes in first, so a silent reader shows that the empty list cleared
                      // a kept value.
                      b.send(0, 5);
                      b.direct("list");
                  },
                  {}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(BuiltinsTest, ValueArgumentsResetTheSharedValue)
{
    Box first("value", {A("valuetest_reset"), A(1)});
    ASSERT_TRUE(first);
    first.bang();
    {
        // Making this object is enough to replace the 1; it is never banged itself. Two arguments
        // come back out of first as a list, where the single 1 came out as an int.
        Box second("value", {A("valuetest_reset"), A(2), A(3)});
        ASSERT_TRUE(second);
        first.bang();
    }
    first.bang();  // the value outlives the object that set it
    EXPECT_EQ(log(), (Texts{"o0 int 1", "o0 list 2 3", "o0 list 2 3"}));
}

TEST_F(BuiltinsTest, ValueKeepsItsDataBesideTheBus)
{
    Box value("value", {A("valuetest_bus"), A(9)});
    Box receive("receive", {A("valuetest_bus")});
    Box send("send", {A("valuetest_bus")});
    ASSERT_TRUE(value && receive && send);
    send.send(0, 4);
    // Drops what receive put out for the 4, leaving only the answer to the bang: still 9, so a
    // message sent to the name does not touch the value.
    Log::get().clear();
    value.bang();
    EXPECT_EQ(log(), Texts{"o0 int 9"});
}

TEST_F(BuiltinsTest, ValueNeedsASymbolName)
{
    ConsoleCapture cap;
    std::vector<atom> args{A(3)};
    // A number in place of the name and no arguments at all both give null, with the same console
    // error.
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("value"), 1, args.data()), nullptr);
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("value"), 0, nullptr), nullptr);
    EXPECT_EQ(cap.texts(1),
              (Texts{"value: new: missing or bad arguments", "value: new: missing or bad arguments"}));
}

TEST_F(BuiltinsTest, ValueTexts)
{
    Box v("value", {A("valuetest_texts")});
    ASSERT_TRUE(v);
    EXPECT_EQ(v.assist(ASSIST_INLET, 0), "int or float Sets Value, bang Causes Output");
    EXPECT_EQ(v.assist(ASSIST_OUTLET, 0), "Value Shared by All value valuetest_texts Objects");
}

}  // namespace
