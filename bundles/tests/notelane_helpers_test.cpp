// The patcher-building helpers the piano-roll bundle exports for test code, driven
// with a recording test object: what they log and assert, the patcher, boxes and
// cords they make, and their failures, which go only to the test object.
#include <cstdint>

#include "console_capture.h"
#include "notelane_support.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"

using namespace notelane_test;

namespace {

// The object header comes first, so a TestObject pointer also serves as an object pointer. The
// struct holds a pointer to a vector, not a vector, because memory from object_alloc gets no C++
// constructor call.
struct TestObject {
    object ob;
    std::vector<std::string> *heard;
};

void test_object_log(TestObject *x, const char *text)
{
    x->heard->push_back(std::string("log ") + text);
}

void test_object_assert(TestObject *x, void *a, long b, void *c, void *d)
{
    char text[128];
    // What %p prints, above all for null, is up to the C library, so the test builds its expected
    // text with the same format instead of spelling it out.
    std::snprintf(text, sizeof text, "assert %p %ld %p %p", a, b, c, d);
    x->heard->push_back(text);
}

ruvclass *test_object_class()
{
    // The static runs the lambda once per process, so the class is registered a single time
    // however many tests use the fixture.
    static ruvclass *c = [] {
        ruvclass *k = class_new("notelane_test_object", nullptr, nullptr, sizeof(TestObject), nullptr, 0);
        class_addmethod(k, as_method(test_object_log), "log", atomtype_cant, 0);
        class_addmethod(k, as_method(test_object_assert), "assert", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

class NoteLaneHelpers : public NoteLaneTest {
protected:
    void SetUp() override
    {
        NoteLaneTest::SetUp();
        internals_initclass();
        test = static_cast<TestObject *>(object_alloc(test_object_class()));
        // This has to be set before a helper is called, since both methods write through the
        // pointer unchecked.
        test->heard = &log;
    }
    void TearDown() override
    {
        object_free(test);
        NoteLaneTest::TearDown();
    }
    object *t() { return &test->ob; }
    TestObject *test = nullptr;
    std::vector<std::string> log;
};

TEST_F(NoteLaneHelpers, BuildConnectAndFreeAPatcher)
{
    ConsoleCapture console;
    object *p = NL(test_patcher_create)(t());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), S("jpatcher"));
    EXPECT_EQ(object_attr_getsym(p, S("title")), S("TestPatcher"));
    object *plus = NL(test_patcher_object_add)(t(), p, "+ 5");
    object *times = NL(test_patcher_object_add)(t(), p, "* 2");
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(object_classname(plus), S("+"));
    object *cord = NL(test_patcher_object_connect)(t(), p, plus, 0, times, 1);
    ASSERT_NE(cord, nullptr);
    EXPECT_EQ(jpatchline_get_outletnum(cord), 0);
    EXPECT_EQ(jpatchline_get_inletnum(cord), 1);
    NL(test_assert)(t(), reinterpret_cast<void *>(0x10), -3, nullptr, reinterpret_cast<void *>(0x20));
    NL(test_log)(t(), "%s %d", "done", 7);
    // The address is turned into text while the patcher still exists, because the last expected
    // log line names it after it is freed.
    char at[32];
    std::snprintf(at, sizeof at, "%p", static_cast<void *>(p));
    NL(test_patcher_destroy)(t(), p);
    char assert_text[128];
    std::snprintf(assert_text, sizeof assert_text, "assert %p %ld %p %p", reinterpret_cast<void *>(0x10), -3L,
                  nullptr, reinterpret_cast<void *>(0x20));
    // One comparison covers texts and order: each helper logs before it acts, and the assert
    // arrives as its own message between the cord and "done 7".
    EXPECT_EQ(log, (std::vector<std::string>{
                       "log Creating new test patcher", "log Adding object to patcher: + 5",
                       "log Adding object to patcher: * 2", "log Connecting objects in patcher", assert_text,
                       "log done 7", std::string("log freeing patcher ") + at}));
    // The helpers report through the test object alone, so a run without failures leaves the
    // console empty.
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
}

TEST_F(NoteLaneHelpers, FailuresGoToTheTestObjectWithANullResult)
{
    object *p = NL(test_patcher_create)(t());
    ASSERT_NE(p, nullptr);
    object *plus = NL(test_patcher_object_add)(t(), p, "+ 5");
    // Drops the lines from the set-up above, so the comparison below holds just the two failing
    // calls, each with its normal line followed by its "!!!" line.
    log.clear();
    EXPECT_EQ(NL(test_patcher_object_add)(t(), p, "notelane_no_such_class"), nullptr);
    EXPECT_EQ(NL(test_patcher_object_connect)(t(), p, plus, 0, nullptr, 0), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"log Adding object to patcher: notelane_no_such_class",
                                             "log !!! Failed to create object in patcher.",
                                             "log Connecting objects in patcher",
                                             "log !!! Failed to connect objects in patcher"}));
    NL(test_patcher_destroy)(t(), p);
}

TEST_F(NoteLaneHelpers, ALongLogIsCutAt2047Characters)
{
    const std::string text(5000, 'x');
    // The text goes in through "%s", so it is the formatted result that gets cut. 2047 characters
    // and the closing zero fill 2048 bytes; the "log " in front is added by the recorder and
    // doesn't count.
    NL(test_log)(t(), "%s", text.c_str());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "log " + std::string(2047, 'x'));
}

}  // namespace
