// The patcher event objects: loadbang, closebang, savebang and freebang turn their
// patcher's moments into bangs; load bangs reach a whole patcher tree, and wait while
// load bangs are suspended.
#include "loadbang_fixture.h"
#include "ruv/mainthread.h"
#include "ruv/msgobjects.h"
#include "ruv/typedcall.h"

namespace {

using namespace builtins_test;

TEST_F(BuiltinsTest, EventObjectsBangOnTheirMessages)
{
    struct Case {
        const char *classname;
        const char *event;
        bool typed;  // reachable by a message in a patch
        const char *assist;
    } cases[] = {{"loadbang", "loadbang", true, " Outputs bang When Patcher Window is Loaded"},
                 {"closebang", "closebang", true, " Sends bang When Patcher Window Is Closed"},
                 {"savebang", "savebang", false, " Sends bang When Patcher Is Saved"},
                 {"freebang", "freebang", false, " Sends bang When Patcher Is Freed"}};
    for (const Case &c : cases) {
        Log::get().clear();
        Box b(c.classname);
        ASSERT_TRUE(b) << c.classname;
        b.bang();
        object_method(b.obj(), gensym("dblclick"), nullptr);
        b.direct(c.event);  // a message, as from a message box
        EXPECT_EQ(log(), Texts(c.typed ? 3 : 2, "o0 bang")) << c.classname;
        Log::get().clear();
        object_method(b.obj(), gensym(c.event), gensym(c.event));  // the patcher's direct call
        EXPECT_EQ(log(), Texts{"o0 bang"}) << c.classname;
        EXPECT_EQ(b.assist(ASSIST_INLET, 0), c.assist) << c.classname;
        EXPECT_EQ(b.assist(ASSIST_OUTLET, 0), c.assist) << c.classname;

        object *dbl = class_getmethod_object(object_class(b.obj()), gensym("dblclick"));
        ASSERT_NE(dbl, nullptr);
        EXPECT_STREQ(object_attr_getsym(dbl, gensym("label"))->name, "Retrigger") << c.classname;
    }
}

// A patcher's print objects record the order of events through the console.
TEST_F(BuiltinsTest, LoadbangReachesEveryPatcherAfterALoad)
{
    ConsoleCapture cap;
    jpatcher *p = patcher_from({R"("text": "loadbang", "varname": "lb")"}, true);
    ASSERT_NE(p, nullptr);
    object *lb = named(p, "lb");
    ASSERT_NE(lb, nullptr);
    Box heard(lb);
    // A patcher hears "loadbang" once per event: let the main thread's handler run.
    const int64_t served = ruvapplication_servicecount();
    ruvapplication_triggersysqelemdequeue();
    for (int i = 0; i < 100 && ruvapplication_servicecount() == served; ++i) ruvapplication_runfor(5);
    loadbang_patcher(reinterpret_cast<object *>(p));
    EXPECT_EQ(log(), Texts{"o0 bang"});
    Log::get().clear();
    loadbang_patcher(nullptr);
    EXPECT_TRUE(log().empty());
    object_free(p);
}

// [loadbang] -> [int k] -> right inlet of [int 0] ("held"): hearing its load bang
// stores k in the held int.
jpatcher *counting_patcher(int k)
{
    return patcher_from({R"("id": "obj-1", "text": "loadbang")",
                         R"("id": "obj-2", "varname": "counter", "text": "int )" + std::to_string(k) + "\"",
                         R"("id": "obj-3", "varname": "held", "text": "int 0")"},
                        true,
                        {R"("lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
                                      {"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 1]}}])"});
}

TEST_F(BuiltinsTest, LoadBangsWaitWhileSuspendedAndKeepTheirOrder)
{
    jpatcher *alone = counting_patcher(7);
    ASSERT_NE(alone, nullptr);
    {
        Box held(named(alone, "held"));
        held.bang();
        EXPECT_EQ(log(), Texts{"o0 int 7"}) << "a load that is not suspended bangs at its end";
    }
    Log::get().clear();

    loadbang_suspend();
    jpatcher *p1 = counting_patcher(1);
    loadbang_suspend();
    jpatcher *p2 = counting_patcher(2);
    loadbang_resume();  // nested: nothing yet
    jpatcher *p3 = counting_patcher(3);
    ASSERT_TRUE(p1 && p2 && p3);
    // The counters' outlets also reach recorders, which log in the order of the bangs.
    Box c1(named(p1, "counter")), c2(named(p2, "counter")), c3(named(p3, "counter"));
    EXPECT_TRUE(log().empty());
    loadbang_resume();
    EXPECT_EQ(log(), (Texts{"o0 int 1", "o0 int 2", "o0 int 3"}));
    for (jpatcher *p : {alone, p1, p2, p3}) object_free(p);
}

TEST_F(BuiltinsTest, CloseAndFreeBangsFromThePatcher)
{
    jpatcher *p =
        patcher_from({R"("text": "closebang", "varname": "cb")", R"("text": "freebang", "varname": "fb")"});
    ASSERT_NE(p, nullptr);
    Box closeheard(named(p, "cb"));
    Box freeheard(named(p, "fb"));
    ASSERT_TRUE(closeheard && freeheard);
    jpatcher_closebang(p);
    EXPECT_EQ(log(), Texts{"o0 bang"});
    Log::get().clear();
    jpatcher_freebang(p);
    EXPECT_EQ(log(), Texts{"o0 bang"});
    // The boxes own the objects: the Box wrappers must not free them.
    object_free(p);
}

}  // namespace
