// The number bag: adding and removing by the flag of the right inlet, duplicates,
// dump order, cut, length, clear and send.
#include <functional>

#include "builtins_support.h"
#include "ruv/msgobjects.h"
#include "ruv/post.h"

namespace {

using namespace builtins_test;

// Each row makes a bag from its arguments, drives it through its inlets and compares all that its
// outlet logged, in order. The left inlet takes numbers or a pair of number and flag, and the
// right inlet sets the flag that later single numbers use. The separate test at the end needs a
// second object, bound to a symbol, to receive what the bag sends.
struct BagCase {
    const char *label;
    std::vector<atom> args;
    std::function<void(Box &)> drive;
    Texts expected;
};

class Bags : public BuiltinsTest, public ::testing::WithParamInterface<BagCase> {};

TEST_P(Bags, MessagesInAndOut)
{
    const BagCase &c = GetParam();
    Box b("bag", c.args);
    // Stops here when no bag was made, since the drive function would feed inlets that do not
    // exist.
    ASSERT_TRUE(b) << c.label;
    c.drive(b);
    EXPECT_EQ(log(), c.expected) << c.label;
}

// The row index serves as the test name because the labels hold spaces, which GoogleTest does not
// accept in names. The label appears in failure messages instead.
INSTANTIATE_TEST_SUITE_P(
    Bag, Bags,
    ::testing::Values(BagCase{"a new bag removes what it gets",
                              {},
                              [](Box &b) {
                                  // Nothing has set the flag, so this 3 is taken as a removal and
                                  // the length stays 0.
                                  b.send(0, 3);
                                  b.message(0, "length");
                              },
                              {"o0 int 0"}},
                      BagCase{"without argument a number is held once",
                              {},
                              [](Box &b) {
                                  b.list(0, {A(3), A(1)});
                                  b.list(0, {A(4), A(1)});
                                  // This second 3 changes nothing: the dump runs from newest to
                                  // oldest, and 4 still comes before 3.
                                  b.list(0, {A(3), A(1)});
                                  b.bang();
                              },
                              {"o0 int 4", "o0 int 3"}},
                      BagCase{"with an argument duplicates are kept; cut takes the oldest",
                              {A("dup")},
                              [](Box &b) {
                                  b.list(0, {A(3), A(1)});
                                  b.list(0, {A(4), A(1)});
                                  b.list(0, {A(3), A(1)});
                                  b.bang();
                                  // The bag holds 3, 4, 3 and cut sends out the oldest 3, which
                                  // leaves a length of 2.
                                  b.message(0, "cut");
                                  b.message(0, "length");
                              },
                              {"o0 int 3", "o0 int 4", "o0 int 3", "o0 int 3", "o0 int 2"}},
                      BagCase{"a list with 0 removes the first equal number; clear empties",
                              {A("dup")},
                              [](Box &b) {
                                  b.send(1, 1);
                                  b.send(0, 5);
                                  // Held as 6, the fraction being dropped.
                                  b.send(0, 6.7);
                                  b.send(0, 5);
                                  // Of 5, 6, 5 the newest 5 goes, as the dump of 6 then 5 shows.
                                  // Removing the oldest would have given 5 then 6.
                                  b.list(0, {A(5), A(0)});
                                  b.bang();
                                  b.message(0, "clear");
                                  // On an empty bag cut sends nothing, so the next event logged is
                                  // the length 0.
                                  b.message(0, "cut");
                                  b.message(0, "length");
                              },
                              {"o0 int 6", "o0 int 5", "o0 int 0"}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(BuiltinsTest, BagSendCallsTheBoundReceiver)
{
    Box bag("bag");
    Box receiver("int");
    ASSERT_TRUE(bag && receiver);
    bag.send(1, 1);
    bag.send(0, 8);
    bag.send(0, 9);
    // The bag finds its target through the symbol's thing, so the binding has to exist before the
    // first send.
    gensym("bagtest_receiver")->thing = receiver.obj();
    ConsoleCapture cap;
    bag.message(0, "send", {A("bagtest_receiver")});
    // With a selector after the name, the answer to that message goes to the receiver: here the
    // length, 2.
    bag.message(0, "send", {A("bagtest_receiver"), A("length")});
    // Neither this call nor the next adds to the log, and the two together post a single console
    // message.
    bag.message(0, "send", {A("bagtest_receiver"), A("other")});
    bag.message(0, "send", {A(1)});
    // Unbound before the boxes are destroyed, because the symbol outlives them and would keep
    // pointing at a freed object.
    gensym("bagtest_receiver")->thing = nullptr;
    EXPECT_EQ(log(), (Texts{"o0 int 9", "o0 int 8", "o0 int 2"}));
    EXPECT_EQ(cap.texts(1), Texts{"missing or incorrect arguments to send"});
}

}  // namespace
