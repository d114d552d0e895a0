// Patcher documents opened from their files as a user's documents are, whose built-in
// objects connect and run: trigger's fan-out at load time and on input, unpack into
// pack, chains of integer and float operators, and a bus name joining two documents
// that each run on their own scheduler. What reaches the recording boxes of each
// document is compared in order.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "builtins_support.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "test_files.h"
#include "test_json.h"

namespace {

using namespace builtins_test;

const std::string kDocuments = RUV_FIXTURES_DIR "/documents/";

// "docfixture_rec TAG": a box class that logs what reaches its inlet under its tag.
void register_document_recorder()
{
    static bool done = [] {
        register_box_recorder_class("docfixture_rec", as_method(+[](symbol *tag) -> void * {
                                        auto *x = static_cast<Recorder *>(object_alloc(
                                            class_findbyname(gensym("box"), gensym("docfixture_rec"))));
                                        if (!x) return nullptr;
                                        std::snprintf(x->name, sizeof x->name, "%s",
                                                      tag && *tag->name ? tag->name : "rec");
                                        return x;
                                    }));
        return true;
    }();
    (void)done;
}

// The number of entries of one of the document's arrays ("boxes", "lines").
long document_entries(dictionary *doc, const char *key)
{
    object *patcher = nullptr;
    if (!doc || dictionary_getdictionary(doc, gensym("patcher"), &patcher) != 0 || !patcher) return -1;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), gensym(key), &ac, &av) != 0) return -1;
    return ac;
}

// Sends a message to whatever is bound to the name (a bus, once a receive of that name
// exists), as a message box or a script does.
void send_to(const char *name, const char *selector, std::vector<atom> args = {})
{
    auto *bound = static_cast<object *>(gensym(name)->thing);
    if (!bound) {
        ADD_FAILURE() << "nothing is bound to " << name;
        return;
    }
    typedmess(bound, gensym(selector), static_cast<long>(args.size()), args.data());
}

class DocumentFixture : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        jnewobj_initclass();
        register_document_recorder();
    }
    void TearDown() override
    {
        for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) object_free(*it);
        opened_.clear();
        BuiltinsTest::TearDown();
    }

    // Opens the fixture through the loader by its folder and file name, as a document
    // named on the command line is. It must open whole: every box and every cord of
    // the file made, and nothing posted.
    jpatcher *open(const char *file)
    {
        const std::string full = kDocuments + file;
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(full.c_str(), &path, name) != 0) {
            ADD_FAILURE() << "no such fixture " << full;
            return nullptr;
        }
        ConsoleCapture cap;
        auto *p = static_cast<jpatcher *>(fileload(name, path));
        EXPECT_EQ(cap.texts(), Texts{}) << file;
        if (!p) {
            ADD_FAILURE() << file << " did not open";
            return nullptr;
        }
        opened_.push_back(p);
        EXPECT_TRUE(jpatcher_is_patcher(p)) << file;
        EXPECT_EQ(object_classname(p), gensym("jpatcher")) << file;
        dictionary *doc = ruvtest::dictionary_from_json(ruvtest::read_file(full).c_str());
        EXPECT_NE(doc, nullptr) << file;
        EXPECT_EQ(jpatcher_getboxcount(p), document_entries(doc, "boxes")) << file;
        EXPECT_EQ(jpatcher_getlinecount(p), document_entries(doc, "lines")) << file;
        if (doc) object_free(doc);
        return p;
    }

    // Closes a document before the end of the test.
    void close(jpatcher *p)
    {
        std::erase(opened_, p);
        object_free(p);
    }

    static Texts take()
    {
        Texts t = log();
        Log::get().clear();
        return t;
    }

private:
    std::vector<jpatcher *> opened_;
};

TEST_F(DocumentFixture, TriggerFansOutRightToLeftAtLoadAndOnInput)
{
    jpatcher *p = open("trigger_fanout.ruvpat");
    ASSERT_NE(p, nullptr);
    // The load bang went out once the document was built: "t 3 2 1" from its right.
    EXPECT_EQ(take(), (Texts{"lb int 1", "lb int 2", "lb int 3"}));

    // Outlet 1 has two cords: the receiver further right hears it first.
    send_to("docfx_trigger", "int", {A(5)});
    EXPECT_EQ(take(), (Texts{"o5 foo", "o4 int 3", "o3 int 5", "o2 float 5", "o1right int 5", "o1 int 5",
                             "o0 bang"}));
    send_to("docfx_trigger", "list", {A(1.5), A("x")});
    EXPECT_EQ(take(), (Texts{"o5 foo", "o4 int 3", "o3 list 1.5 x", "o2 float 1.5", "o1right int 1",
                             "o1 int 1", "o0 bang"}));
    send_to("docfx_trigger", "bar", {A(2)});
    EXPECT_EQ(take(), (Texts{"o5 foo", "o4 int 3", "o3 bar 2", "o2 float 0", "o1right int 0", "o1 int 0",
                             "o0 bang"}));

    // Closed, the document's receive lets go of the name and nothing more arrives.
    close(p);
    EXPECT_EQ(gensym("docfx_trigger")->thing, nullptr);
    EXPECT_EQ(take(), Texts{});
}

TEST_F(DocumentFixture, UnpackSplitsAListThatPackRebuilds)
{
    ASSERT_NE(open("pack_unpack.ruvpat"), nullptr);
    EXPECT_EQ(take(), Texts{});

    // unpack fires from its right; each element reaches its recorder (further right)
    // before pack stores it, and the leftmost makes pack send the whole list.
    send_to("docfx_split", "list", {A(1.9), A(2), A("foo")});
    EXPECT_EQ(take(), (Texts{"u2 foo", "u1 float 2", "u0 int 1", "joined list 1 2.0 foo"}));
    // A shorter list leaves the last element as it was.
    send_to("docfx_split", "list", {A(7), A(0.25)});
    EXPECT_EQ(take(), (Texts{"u1 float 0.25", "u0 int 7", "joined list 7 0.25 foo"}));
    // bang repeats what unpack holds.
    send_to("docfx_split", "bang");
    EXPECT_EQ(take(), (Texts{"u2 foo", "u1 float 0.25", "u0 int 7", "joined list 7 0.25 foo"}));

    // A pack whose first element is a word sends a message of that selector; its
    // right inlet only stores.
    send_to("docfx_tag_right", "int", {A(7)});
    EXPECT_EQ(take(), Texts{});
    send_to("docfx_tag_left", "bang");
    send_to("docfx_tag_left", "symbol", {A("bar")});
    send_to("docfx_tag_right", "float", {A(3.9)});
    send_to("docfx_tag_left", "bang");
    EXPECT_EQ(take(), (Texts{"tagged tag 7", "tagged bar 7", "tagged bar 3"}));
}

struct ChainCase {
    const char *label;
    std::function<void()> drive;
    Texts expected;
};

void PrintTo(const ChainCase &c, std::ostream *os)
{
    *os << c.label;
}

class OperatorChains : public DocumentFixture, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(OperatorChains, ReachTheirRecordersInBothForms)
{
    const ChainCase &c = GetParam();
    ASSERT_NE(open("operators_chain.ruvpat"), nullptr);
    c.drive();
    EXPECT_EQ(take(), c.expected) << c.label;
}

// "r docfx_ints" + 3, * 2, - 1, / 4, % 4 (heard as "mod"), > 1 (heard as "gt").
// "r docfx_mixed" + 0.5, * 3 (right inlet from "r docfx_factor"), / 2., - 1.5.
// "r docfx_zero" % 0 (heard as "rem"), and through "t f f": / 0. ("fdiv"), / 0 ("div").
INSTANTIATE_TEST_SUITE_P(
    Documents, OperatorChains,
    ::testing::Values(
        ChainCase{"integer chain",
                  [] {
                      for (int n : {5, 10, -7}) send_to("docfx_ints", "int", {A(n)});
                  },
                  {"mod int 3", "gt int 1", "mod int 2", "gt int 1", "mod int -2", "gt int 0"}},
        ChainCase{"a float into the integer chain is truncated at its first box",
                  [] { send_to("docfx_ints", "float", {A(-2.9)}); },
                  // -2 + 3 = 1, * 2 = 2, - 1 = 1, / 4 = 0
                  {"mod int 0", "gt int 0"}},
        ChainCase{"the form changes at every box",
                  [] {
                      send_to("docfx_mixed", "int", {A(2)});
                      send_to("docfx_mixed", "float", {A(2.9)});
                  },
                  // 2.5 -> 2 * 3 = 6 -> 3.0 -> 1.5; 3.4 -> 3 * 3 = 9 -> 4.5 -> 3.0
                  {"mixed float 1.5", "mixed float 3"}},
        ChainCase{"a cord into a cold inlet only stores",
                  [] {
                      send_to("docfx_factor", "int", {A(10)});
                      send_to("docfx_mixed", "int", {A(2)});
                      send_to("docfx_mixed", "int", {A(-1)});
                      send_to("docfx_factor", "float", {A(-2.5)});
                      send_to("docfx_mixed", "int", {A(4)});
                  },
                  // 2.5 -> 20 -> 10 -> 8.5; -0.5 -> 0 -> 0 -> -1.5; 4.5 -> 4 * -2 = -8 -> -4 -> -5.5
                  {"mixed float 8.5", "mixed float -1.5", "mixed float -5.5"}},
        ChainCase{"division and remainder by zero",
                  [] {
                      send_to("docfx_zero", "int", {A(7)});
                      send_to("docfx_zero", "float", {A(-7.5)});
                      send_to("docfx_zero", "int", {A(0)});
                  },
                  {"rem int 0", "fdiv float inf", "div int 7", "rem int 0", "fdiv float -inf", "div int -7",
                   "rem int 0", "fdiv float nan", "div int 0"}}),
    [](const ::testing::TestParamInfo<ChainCase> &info) { return "case" + std::to_string(info.index); });

class TwoDocuments : public DocumentFixture {
protected:
    // Each document's scheduler driven by the test, as a host drives a plug-in's: the
    // sender's at 100 ms, the receiver's at 40 ms.
    void drive_schedulers()
    {
        ASSERT_EQ(scheduler_chaintoglobal(s1_, 0), RUV_ERR_NONE);
        ASSERT_EQ(scheduler_chaintoglobal(s2_, 0), RUV_ERR_NONE);
        scheduler_is_run_by_pluginterface(s1_);
        scheduler_is_run_by_pluginterface(s2_);
        scheduler_settime(s1_, 100.0);
        scheduler_settime(s2_, 40.0);
    }

    void SetUp() override
    {
        DocumentFixture::SetUp();
        sender_ = open("bus_sender.ruvpat");
        receiver_ = open("bus_receiver.ruvpat");
        ASSERT_TRUE(sender_ && receiver_);
        s1_ = scheduler_fromobject(sender_);
        s2_ = scheduler_fromobject(receiver_);
    }

    // Runs fn on a thread of its own with the scheduler as its current one.
    static std::thread::id on_thread(scheduler *s, const std::function<void()> &fn)
    {
        std::thread::id id;
        std::thread t([&] {
            id = std::this_thread::get_id();
            scheduler_set(s);
            fn();
            scheduler_set(nullptr);
        });
        t.join();
        return id;
    }

    jpatcher *sender_ = nullptr;
    jpatcher *receiver_ = nullptr;
    scheduler *s1_ = nullptr;
    scheduler *s2_ = nullptr;
};

TEST_F(TwoDocuments, EachTopLevelDocumentHasItsOwnScheduler)
{
    ASSERT_TRUE(s1_ && s2_);
    EXPECT_NE(s1_, s2_);
    EXPECT_NE(s1_, scheduler_getglobal());
    EXPECT_NE(s2_, scheduler_getglobal());
    EXPECT_EQ(scheduler_getowner(s1_), reinterpret_cast<object *>(sender_));
    EXPECT_EQ(scheduler_getowner(s2_), reinterpret_cast<object *>(receiver_));
    // Their boxes run on them.
    object *box = jpatcher_getboxfromid(receiver_, gensym("obj-1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(scheduler_fromobject(jbox_get_object(box)), s2_);
}

TEST_F(TwoDocuments, FromTheMainThreadBothDocumentsHearTheSendAtOnce)
{
    send_to("docfx_bus_in", "int", {A(5)});
    send_to("docfx_bus_in", "float", {A(0.5)});
    Texts here, there;
    for (const Event &e : Log::get().events()) {
        EXPECT_EQ(e.thread, std::this_thread::get_id()) << e.text;
        (e.text.rfind("here", 0) == 0 ? here : there).push_back(e.text);
    }
    EXPECT_EQ(here, (Texts{"here int 105", "here int 100"}));
    EXPECT_EQ(there, (Texts{"there int 210", "there int 200"}));

    // With the receiving document closed, only the sender's own receive hears it.
    close(receiver_);
    Log::get().clear();
    send_to("docfx_bus_in", "int", {A(1)});
    EXPECT_EQ(take(), (Texts{"here int 101"}));
}

TEST_F(TwoDocuments, TwoCopiesOfADocumentShareTheNameUntilTheLastCloses)
{
    jpatcher *copy = open("bus_receiver.ruvpat");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, receiver_);
    EXPECT_NE(scheduler_fromobject(copy), s2_);
    send_to("docfx_bus_in", "int", {A(1)});
    Texts there;
    for (const std::string &t : take())
        if (t.rfind("there", 0) == 0) there.push_back(t);
    EXPECT_EQ(there, (Texts{"there int 202", "there int 202"}));

    close(receiver_);
    send_to("docfx_bus_in", "int", {A(2)});
    Texts got = take();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Texts{"here int 102", "there int 204"}));
    close(sender_);
    close(copy);
    EXPECT_EQ(gensym("docfx_bus")->thing, nullptr);
    EXPECT_EQ(gensym("docfx_bus_in")->thing, nullptr);
}

TEST_F(TwoDocuments, AcrossSchedulersTheReceivingDocumentHearsItByItsClockAtTheSendersTime)
{
    drive_schedulers();

    const std::thread::id sender = on_thread(s1_, [] {
        send_to("docfx_bus_in", "int", {A(5)});
        send_to("docfx_bus_in", "float", {A(2.5)});
    });
    // The sender's own document heard it at once on the sending thread, the other
    // document nothing yet.
    std::vector<Event> events = Log::get().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, "here int 105");
    EXPECT_EQ(events[1].text, "here int 102");
    for (const Event &e : events) EXPECT_EQ(e.thread, sender);
    Log::get().clear();

    on_thread(s2_, [this] { scheduler_run(s2_, 99.0); });
    EXPECT_EQ(log(), Texts{});
    const std::thread::id receiver = on_thread(s2_, [this] { scheduler_run(s2_, 100.0); });
    events = Log::get().events();
    Texts texts;
    for (const Event &e : events) {
        texts.push_back(e.text);
        EXPECT_EQ(e.thread, receiver) << e.text;
        EXPECT_DOUBLE_EQ(e.time, 100.0) << e.text;
    }
    EXPECT_EQ(texts, (Texts{"there int 210", "there int 204"}));
}

// A delivery waiting for the receiving document's clock outlives the sending
// document; closing the receiving document drops the deliveries it was waiting for.
TEST_F(TwoDocuments, PendingDeliveriesOutliveTheSenderAndDieWithTheReceiver)
{
    drive_schedulers();
    on_thread(s1_, [] { send_to("docfx_bus_in", "int", {A(5)}); });
    EXPECT_EQ(take(), (Texts{"here int 105"}));
    close(sender_);
    on_thread(s2_, [this] { scheduler_run(s2_, 100.0); });
    EXPECT_EQ(take(), (Texts{"there int 210"}));

    // A second receiving document, its delivery pending when it closes.
    jpatcher *sender = open("bus_sender.ruvpat");
    ASSERT_NE(sender, nullptr);
    scheduler *s3 = scheduler_fromobject(sender);
    ASSERT_EQ(scheduler_chaintoglobal(s3, 0), RUV_ERR_NONE);
    scheduler_is_run_by_pluginterface(s3);
    scheduler_settime(s3, 200.0);
    on_thread(s3, [] { send_to("docfx_bus_in", "int", {A(6)}); });
    EXPECT_EQ(take(), (Texts{"here int 106"}));
    close(receiver_);
    jpatcher *again = open("bus_receiver.ruvpat");
    ASSERT_NE(again, nullptr);
    scheduler *s4 = scheduler_fromobject(again);
    ASSERT_EQ(scheduler_chaintoglobal(s4, 0), RUV_ERR_NONE);
    scheduler_is_run_by_pluginterface(s4);
    on_thread(s4, [s4] { scheduler_run(s4, 300.0); });
    EXPECT_EQ(take(), Texts{});
}

}  // namespace
