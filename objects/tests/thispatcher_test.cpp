// Objects that reach their own patcher: thispatcher passes messages to it on the main
// thread and writes itself into legacy patcher text; pvar stands in for the box of a
// scripting name.
#include "loadbang_fixture.h"
#include "ruv/binbuf.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/mainthread.h"
#include "ruv/msgobjects.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sysmem.h"

namespace {

using namespace builtins_test;

std::string binbuf_text_of(binbuf *b)
{
    ruv_handle h = sysmem_newhandle(0);
    long size = 0;
    std::string text;
    if (h && binbuf_totext(b, h, &size) == 0 && *h) text.assign(*h, static_cast<size_t>(size));
    if (h) sysmem_freehandle(h);
    for (char &ch : text)
        if (ch == '\r') ch = '\n';  // lines of message text end in carriage returns
    return text;
}

TEST_F(BuiltinsTest, ThispatcherPassesMessagesToItsPatcher)
{
    jpatcher *p = patcher_from({R"("text": "thispatcher", "varname": "tp")"});
    ASSERT_NE(p, nullptr);
    object *tp = named(p, "tp");
    ASSERT_NE(tp, nullptr);
    EXPECT_EQ(gensym("#Q")->thing, tp);

    // "bgcolor" is the patcher's locked background colour; it runs at once here.
    std::vector<atom> colour{A(0.25), A(0.5), A(0.75), A(1.0)};
    typedmess(tp, gensym("bgcolor"), 4, colour.data());
    jrgba c{};
    ASSERT_EQ(jpatcher_get_bgcolor(reinterpret_cast<object *>(p), &c), 0);
    EXPECT_DOUBLE_EQ(c.red, 0.25);
    EXPECT_DOUBLE_EQ(c.blue, 0.75);

    typedmess(tp, gensym("end"), 0, nullptr);
    EXPECT_EQ(gensym("#Q")->thing, nullptr);
    object_free(p);
}

TEST_F(BuiltinsTest, ThispatcherWindowMessagesWaitForTheQueue)
{
    jpatcher *p = patcher_from({R"("text": "thispatcher", "varname": "tp")"});
    ASSERT_NE(p, nullptr);
    object *tp = named(p, "tp");
    ASSERT_NE(tp, nullptr);
    typedmess(tp, gensym("end"), 0, nullptr);

    // Other messages run at once on the main thread.
    std::vector<atom> title{A("now")};
    typedmess(tp, gensym("title"), 1, title.data());
    EXPECT_STREQ(jpatcher_get_title(reinterpret_cast<object *>(p))->name, "now");

    // "window" and "wclose" wait for the low-priority queue, even on the main thread:
    // what the patcher does with them comes only once the queue runs. Without a view
    // the window command waits in the patcher until it is shown.
    ConsoleCapture cap;
    typedmess(tp, gensym("wclose"), 0, nullptr);
    std::vector<atom> flags{A("flags"), A("nogrow")};
    typedmess(tp, gensym("window"), 2, flags.data());
    EXPECT_TRUE(cap.rows().empty());
    EXPECT_EQ(jpatcher_vismessagecount(p), 0);
    for (int i = 0; i < 100 && jpatcher_vismessagecount(p) < 1; ++i) ruvapplication_runfor(5);
    // The patcher closes its windows on "wclose" (it has none here) and keeps "window".
    EXPECT_EQ(cap.texts(), Texts{});
    EXPECT_EQ(jpatcher_vismessagecount(p), 1);
    object_free(p);
}

TEST_F(BuiltinsTest, ThispatcherWindowGetsizeAnswersWithoutAView)
{
    jpatcher *p = patcher_from(
        {R"("text": "thispatcher", "varname": "tp", "id": "obj-1")", R"("text": "print", "id": "obj-2")"},
        false,
        {R"("defrect": [10.0, 20.0, 300.0, 200.0])",
         R"("lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}])"});
    ASSERT_NE(p, nullptr);
    object *tp = named(p, "tp");
    ASSERT_NE(tp, nullptr);
    typedmess(tp, gensym("end"), 0, nullptr);
    ConsoleCapture cap;
    std::vector<atom> getsize{A("getsize")};
    typedmess(tp, gensym("window"), 1, getsize.data());
    for (int i = 0; i < 100 && cap.rows().empty(); ++i) ruvapplication_runfor(5);
    ASSERT_EQ(cap.rows().size(), 1u);
    EXPECT_EQ(cap.rows()[0].source, "print");
    EXPECT_EQ(cap.rows()[0].text, "window size 10 20 310 220");
    EXPECT_EQ(jpatcher_vismessagecount(p), 0) << "getsize is answered, not kept";
    object_free(p);
}

TEST_F(BuiltinsTest, ThispatcherLegacyText)
{
    Box tp("thispatcher");
    ASSERT_TRUE(tp);
    EXPECT_EQ(tp.outlets(), 2);
    binbuf *b = binbuf_new();
    object_method(tp.obj(), gensym("save"), b);
    EXPECT_EQ(binbuf_text_of(b), "#N thispatcher;\n#Q end;\n");
    object_free(b);
    EXPECT_EQ(tp.assist(ASSIST_OUTLET, 1), " Pathname If patcher Is a File");
    EXPECT_EQ(tp.assist(ASSIST_INLET, 0), " Messages (write,dispose,etc.) to Send to Patcher");
}

TEST_F(BuiltinsTest, PvarForwardsToTheNamedBoxAndTakesItsOutput)
{
    jpatcher *p = patcher_from(
        {R"("text": "int 5", "varname": "target")", R"("text": "pvar target 2", "varname": "pv")"});
    ASSERT_NE(p, nullptr);
    Box pv(named(p, "pv"));
    ASSERT_TRUE(pv);
    ASSERT_EQ(pv.outlets(), 2);
    // Straight to the object: in a patcher its only inlet is its leftmost one.
    pv.direct("bang");
    pv.direct("int", {A(8)});
    EXPECT_EQ(log(), (Texts{"o0 int 5", "o0 int 8"}));
    EXPECT_EQ(pv.assist(ASSIST_INLET, 0), "Messages for Object target (Connected)");
    EXPECT_EQ(pv.assist(ASSIST_OUTLET, 0), "Object target (Connected) output 1 (In Use)");
    EXPECT_EQ(pv.assist(ASSIST_OUTLET, 1), "Object target (Connected) output 2 (Not In Use)");

    // Renamed to a name no box has: disconnected, messages dropped.
    Log::get().clear();
    pv.direct("setname", {A("nobody")});
    pv.direct("bang");
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(pv.assist(ASSIST_INLET, 0), "Messages for Object nobody (Disconnected)");
    object_free(p);
}

TEST_F(BuiltinsTest, PvarMadeBeforeItsBoxConnectsAtLoad)
{
    jpatcher *p = patcher_from(
        {R"("text": "pvar later", "varname": "pv")", R"("text": "int 3", "varname": "later")"}, true);
    ASSERT_NE(p, nullptr);
    Box pv(named(p, "pv"));
    ASSERT_TRUE(pv);
    pv.direct("bang");
    EXPECT_EQ(log(), Texts{"o0 int 3"});

    // The patcher says a name went away, and came back.
    Log::get().clear();
    pvar_disconnectsym(pv.obj(), gensym("later"));
    typedmess(named(p, "later"), gensym("bang"), 0, nullptr);
    EXPECT_TRUE(log().empty());
    pvar_connectsym(pv.obj(), gensym("other"));
    typedmess(named(p, "later"), gensym("bang"), 0, nullptr);
    EXPECT_TRUE(log().empty());
    pvar_connectsym(pv.obj(), gensym("later"));
    typedmess(named(p, "later"), gensym("bang"), 0, nullptr);
    EXPECT_EQ(log(), Texts{"o0 int 3"});
    object_free(p);
}

// Naming a box later connects the pvars of its patcher at low priority, and taking
// the name away disconnects them.
TEST_F(BuiltinsTest, PvarFollowsAScriptingNameGivenAndTakenAfterLoading)
{
    jpatcher *p =
        patcher_from({R"("text": "pvar later", "varname": "pv")", R"("text": "int 3", "id": "obj-9")"});
    ASSERT_NE(p, nullptr);
    Box pv(named(p, "pv"));
    ASSERT_TRUE(pv);
    object *box = jpatcher_getboxfromid(p, gensym("obj-9"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(jbox_set_varname(box, gensym("later")), 0);
    sched_dequeue();
    pv.direct("bang");
    EXPECT_EQ(log(), Texts{"o0 int 3"});

    Log::get().clear();
    ASSERT_EQ(jbox_set_varname(box, gensym("")), 0);
    sched_dequeue();
    typedmess(jbox_get_object(box), gensym("bang"), 0, nullptr);
    EXPECT_TRUE(log().empty()) << "the pvar no longer hears the box's outlet";
    object_free(p);
}

TEST_F(BuiltinsTest, PvarWithANegativeCount)
{
    ConsoleCapture cap;
    Box pv("pvar", {A("x"), A(-1)});
    ASSERT_TRUE(pv);
    EXPECT_EQ(pv.outlets(), 0);
    EXPECT_EQ(cap.texts(1), Texts{"pvar: bad outlet count argument"});
    pv.direct("bang");  // no patcher, no object: dropped
}

}  // namespace
