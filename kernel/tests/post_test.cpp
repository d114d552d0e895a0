// Console posting: texts, kinds, flags and sources of rows, the error count,
// the system log and mirroring, the post queue and its drain onto standard
// output, and the post and error listeners.
#include "ruv/post.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;

// Line ends are dropped and blank lines stay as empty strings, while a final line end adds no
// entry: "a\n\nb\n" gives "a", "" and "b". The row counts below depend on this.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the low-priority queue, which drains the console a chunk a pass, until
// nothing is left in it.
void run_queue()
{
    // The bound on the passes keeps a queue that refills itself from hanging the test run.
    for (int i = 0; i < 100000 && sched_queuecount() > 0; i++) sched_dequeue();
}

// Empties the post queue of rows left by earlier tests.
void discard_queue()
{
    // Draining writes the rows to standard output, so that is captured and thrown away. Otherwise
    // old rows would turn up in the next test's captured text.
    testing::internal::CaptureStdout();
    run_queue();
    testing::internal::GetCapturedStdout();
}

// Returns what the drain writes for the rows now waiting, or an empty string if there are none.
// The rows are gone from the queue afterwards.
std::string drained_stdout()
{
    testing::internal::CaptureStdout();
    run_queue();
    return testing::internal::GetCapturedStdout();
}

// A listener object: keeps the messages it receives as text.
struct Listener {
    // Holds nothing but the object header. What is heard goes to g_heard instead, so that several
    // listeners write into one list and their order against each other can be checked.
    object ob;
};
// Points to a list local to the running test and is null outside it, which is why listener_list
// checks it first.
std::vector<std::string> *g_heard = nullptr;
// Makes the listener post while it is being told of a post.
bool g_listener_posts = false;

// Keeps a message as its selector followed by its atoms as text: "list" with the single symbol
// "plain" becomes "list plain".
void listener_list(Listener *, symbol *selector, long argc, atom *argv)
{
    std::string text = selector->name;
    for (long i = 0; i < argc; i++) text += std::string(" ") + atom_string(&argv[i]);
    if (g_heard) g_heard->push_back(text);
    if (g_listener_posts) post("listener heard %ld atoms", argc);
}

// A placeholder constructor for the classes; the tests make their objects with object_alloc and do
// not go through it.
void *plain_new(void)
{
    return nullptr;
}

// Gives each test a fresh source object of the class "postsource", the name expected as the source
// of rows posted for it. The two classes are shared by all the tests and stay registered.
class PostTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The suite's setup runs again when the tests are repeated in one process; the check keeps
        // the classes from being made twice.
        if (!s_source) {
            s_source = class_new("postsource", as_method(plain_new), nullptr, sizeof(object), nullptr, 0);
            class_register(gensym("nobox"), s_source);
            s_listener =
                class_new("postlistener", as_method(plain_new), nullptr, sizeof(Listener), nullptr, 0);
            class_addmethod(s_listener, as_method(listener_list), "list", atomtype_gimme, 0);
            class_register(gensym("nobox"), s_listener);
        }
    }
    void SetUp() override
    {
        source_ = static_cast<object *>(object_alloc(s_source));
        ASSERT_NE(source_, nullptr);
    }
    void TearDown() override { object_free(source_); }

    static ruvclass *s_source;
    static ruvclass *s_listener;
    object *source_ = nullptr;
};
ruvclass *PostTest::s_source = nullptr;
ruvclass *PostTest::s_listener = nullptr;

// One posting function with what it should leave behind. The lambdas in the table capture nothing,
// so they convert to the plain function pointer held here.
struct KindCase {
    const char *name;
    void (*send)(object *obj, const char *text);
    long kind;
    int errors;  // how much the error count grows
};

// Kinds are 0 for posts, 1 for errors, 2 for warnings and 3 for bugs, with or without an object.
// Only the kind 1 functions raise the error count.
const KindCase kKindCases[] = {
    {"post", [](object *, const char *t) { post("%s", t); }, 0, 0},
    {"error", [](object *, const char *t) { error("%s", t); }, 1, 1},
    {"warn", [](object *, const char *t) { warn("%s", t); }, 2, 0},
    {"bug", [](object *, const char *t) { bug("%s", t); }, 3, 0},
    {"object_post", [](object *o, const char *t) { object_post(o, "%s", t); }, 0, 0},
    {"object_error", [](object *o, const char *t) { object_error(o, "%s", t); }, 1, 1},
    {"object_warn", [](object *o, const char *t) { object_warn(o, "%s", t); }, 2, 0},
    {"object_bug", [](object *o, const char *t) { object_bug(o, "%s", t); }, 3, 0},
    {"object_error_obtrusive", [](object *o, const char *t) { object_error_obtrusive(o, "%s", t); }, 1, 1},
};

}  // namespace

TEST_F(PostTest, KindsFlagsSourcesAndErrorCount)
{
    for (const KindCase &c : kKindCases) {
        for (object *obj : {(object *)nullptr, source_}) {
            // Names that begin with "object_" take an object and are tried with null and with
            // source_. The others would ignore it, so they run only once.
            bool takesobj = std::string(c.name).rfind("object_", 0) == 0;
            if (!takesobj && obj) continue;
            SCOPED_TRACE(std::string(c.name) + (obj ? " with object" : " without object"));
            ConsoleCapture cap;
            // The error count and the row counts go on from earlier tests, so the values before
            // the call are kept and only the growth is compared.
            int64_t errors = errorcount_get();
            int64_t rows = console_rowcount(c.kind);
            c.send(obj, "text 42");
            ASSERT_EQ(cap.rows().size(), 1u);
            CapturedRow row = cap.rows()[0];
            EXPECT_EQ(row.kind, c.kind);
            EXPECT_EQ(row.flags, 7);
            EXPECT_EQ(row.text, "text 42");
            EXPECT_EQ(row.obj, obj);
            EXPECT_EQ(row.source, obj ? "postsource" : "");
            EXPECT_EQ(errorcount_get() - errors, c.errors);
            // The row count of kind 0 does not move when a plain post arrives; the counts of the
            // other kinds grow by one for each row.
            EXPECT_EQ(console_rowcount(c.kind) - rows, c.kind == 0 ? 0 : 1);
        }
    }
    // Setting the count replaces it instead of adding to it. It is put back to 0 for the tests
    // that follow.
    errorcount_set(17);
    EXPECT_EQ(errorcount_get(), 17);
    errorcount_set(0);
}

TEST_F(PostTest, TextIsCutAt2047Characters)
{
    std::string big;
    for (int i = 0; i < 3000; i++) big += (char)('a' + i % 26);
    ConsoleCapture cap;
    post("%s", big.c_str());
    object_error(source_, "%s", big.c_str());
    poststring(big.c_str());
    // The formatted calls and poststring, which takes its text as it is, share the limit: each of
    // the three rows keeps the first 2047 of 3000 characters.
    EXPECT_EQ(cap.texts(), std::vector<std::string>(3, big.substr(0, 2047)));

    cap.clear();
    // The two sides of the limit: 2047 characters pass whole, and with a "y" after them the text
    // is 2048 long and loses just the "y", so both rows are equal.
    std::string exact(2047, 'x');
    post("%s", exact.c_str());
    post("%sy", exact.c_str());
    EXPECT_EQ(cap.texts(), std::vector<std::string>(2, exact));
}

TEST_F(PostTest, PercentSignsInTextsArriveUnchanged)
{
    // The texts would change, or read arguments that were not passed, if the finished text were
    // used as a format a second time on its way to the row.
    for (const char *text : {"100%", "%s %d %n %%", "50% off %x%", "%"}) {
        SCOPED_TRACE(text);
        ConsoleCapture cap;
        post("%s", text);
        error("%s", text);
        object_warn(source_, "%s", text);
        poststring(text);
        EXPECT_EQ(cap.texts(), std::vector<std::string>(4, text));
        // The error call above raises the count in every round.
        errorcount_set(0);
    }
    ConsoleCapture cap;
    post("%d-%s-%.1f", 3, "x", 2.5);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"3-x-2.5"});
}

TEST_F(PostTest, AtomsStringsAndRetiredCalls)
{
    ConsoleCapture cap;
    atom a;
    atom_setsym(&a, gensym("hello world"));
    postatom(&a);
    atom_setlong(&a, 42);
    postatom(&a);
    // An empty symbol posts no row, unlike xsetpost below, which posts a row with an empty text.
    atom_setsym(&a, gensym(""));
    postatom(&a);  // empty text: nothing
    std::string longname(5000, 's');
    atom_setsym(&a, gensym(longname.c_str()));
    postatom(&a);
    postatom(nullptr);
    poststring(nullptr);
    xsetpost();
    post_displayrecent();
    post_init();
    std::vector<std::string> texts = cap.texts();
    // The five rows are the two short atoms, the cut symbol, the empty row of xsetpost and the
    // notice of post_displayrecent. The empty symbol, the two null arguments and post_init add
    // none.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "hello world");
    EXPECT_EQ(texts[1], "42");
    EXPECT_EQ(texts[2], longname.substr(0, 2047)) << "a long symbol is cut like any text";
    EXPECT_EQ(texts[3], "") << "a row holds no trailing line ends";
    EXPECT_EQ(texts[4], "post_displayrecent: deprecated and no longer supported");
    EXPECT_EQ(cap.rows()[4].kind, 3);

    // The values start different from 0 to show that the call writes both of them.
    short x = 5, y = 6;
    post_getpos(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(PostTest, ObtrusiveErrorsGoToThePatcherWhenOneShowsThem)
{
    // The handler is passed as a plain function, so its lambda cannot capture; static variables
    // are how it reaches the list and the object. They outlive the test, hence the clearing below.
    static std::vector<std::string> shown;
    static object *shows = nullptr;
    shown.clear();
    shows = source_;
    // A result other than 0 means that the error has been shown and no console row follows. With 0
    // the error goes to the console like any other.
    post_setobtrusivehandler([](object *obj, const char *text) -> long {
        if (obj != shows) return 0;
        shown.push_back(text);
        return 1;
    });
    object *other = static_cast<object *>(object_alloc(s_source));
    ConsoleCapture cap;
    object_error_obtrusive(source_, "big %s", "trouble");
    object_error_obtrusive(other, "not shown");
    object_error_obtrusive(nullptr, "no object");
    // Taken out before the checks, so that later tests do not reach this handler.
    post_setobtrusivehandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"big trouble"});
    // The error shown by the handler left no row of kind 1; the one for another object and the one
    // without an object did.
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"not shown", "no object"}));
    object_free(other);
    errorcount_set(0);
}

TEST_F(PostTest, FreedObjectsLeaveNoSource)
{
    object *gone = static_cast<object *>(object_alloc(s_source));
    object_free(gone);
    ConsoleCapture cap;
    // The text is still posted for an object that has been freed; only its source name is missing
    // from the row.
    object_post(gone, "after free");
    ASSERT_EQ(cap.rows().size(), 1u);
    EXPECT_EQ(cap.rows()[0].source, "");
    EXPECT_EQ(cap.rows()[0].text, "after free");
}

TEST(SystemLog, CpostWritesOnlyToTheLog)
{
    ConsoleCapture cap;
    testing::internal::CaptureStderr();
    cpost("log %d", 7);
    cpost("with line end\n");
    cpost("%s", std::string(3000, 'z').c_str());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "log 7\nwith line end\n" + std::string(2047, 'z') + "\n");
    EXPECT_TRUE(cap.rows().empty());

    testing::internal::CaptureStderr();
    hate("hated");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hated\n");
}

TEST(SystemLog, MirroringWritesEachRowOnce)
{
    ConsoleCapture cap;
    EXPECT_EQ(ruv_getmirrortoconsole(), 0);
    // The switch holds for the whole process, so it is turned off again below; the row "quiet"
    // then reaches the console but not the log.
    ruv_setmirrortoconsole(1);
    EXPECT_EQ(ruv_getmirrortoconsole(), 1);
    testing::internal::CaptureStderr();
    post("mirrored %d", 1);
    warn("and %s", "this");
    std::string log = testing::internal::GetCapturedStderr();
    ruv_setmirrortoconsole(0);
    EXPECT_EQ(log, "mirrored 1\nand this\n");

    testing::internal::CaptureStderr();
    post("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"mirrored 1", "and this", "quiet"}));
}

TEST_F(PostTest, DrainWritesSourceAndTextLines)
{
    discard_queue();
    post("plain row");
    object_warn(source_, "with source");
    xsetpost();
    object_post(nullptr, "100%% %s", "done");
    // A row with a source is written as "source: text", a row without one as its text alone. The
    // row of xsetpost becomes the blank line, and "%%" in the format has become one percent sign.
    EXPECT_EQ(drained_stdout(), "plain row\npostsource: with source\n\n100% done\n");
    EXPECT_EQ(drained_stdout(), "") << "rows are drained once";
}

TEST(ConsoleQueue, RowsFromManyThreadsBelowTheBoundAreAllKeptInOrder)
{
    discard_queue();
    constexpr int kThreads = 8, kEach = 1000;
    // 8 * 1000 = 8000 rows stay below the queue size, so no row may be lost even though nothing is
    // drained while the threads post.
    static_assert(kThreads * kEach < RUVWINDOW_QUEUESIZE);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; i++) post("t%d n%d", t, i);
        });
    for (auto &th : threads) th.join();
    std::vector<std::string> lines = lines_of(drained_stdout());
    ASSERT_EQ(lines.size(), (size_t)kThreads * kEach);
    // Rows of different threads may mix in any way. The next number is therefore kept for each
    // thread, and every thread must give 0, 1, 2 and so on without a gap.
    std::vector<int> next(kThreads, 0);
    for (const std::string &line : lines) {
        int t = -1, n = -1;
        ASSERT_EQ(sscanf(line.c_str(), "t%d n%d", &t, &n), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(n, next[t]++) << "each thread's rows arrive in its order";
    }
}

TEST(ConsoleQueue, OverflowIsReportedOncePerFlood)
{
    discard_queue();
    // One slot of the queue stays empty: 9,999 rows fit.
    for (int i = 0; i < RUVWINDOW_QUEUESIZE + 7; i++) post("row %d", i);
    const std::string notice =
        "Too many lines (more than 10000) were posted to the Ruv Console at once; output truncated.";
    std::vector<std::string> lines = lines_of(drained_stdout());
    // Of the 10,007 rows posted, 9,999 fit and eight are lost. With the single notice at the end
    // that makes 10,000 lines again, the last kept row being "row 9998" at index 9998.
    ASSERT_EQ(lines.size(), (size_t)RUVWINDOW_QUEUESIZE);
    EXPECT_EQ(lines.front(), "row 0");
    EXPECT_EQ(lines[RUVWINDOW_QUEUESIZE - 2], "row " + std::to_string(RUVWINDOW_QUEUESIZE - 2));
    EXPECT_EQ(lines.back(), notice) << "a notice without an object still comes";
    EXPECT_EQ(drained_stdout(), "");
    post("after");
    // After a full drain the queue takes rows again and no second notice follows.
    EXPECT_EQ(drained_stdout(), "after\n");
    // 10,001 rows, two more than fit, overflow the queue a second time.
    for (int i = 0; i < RUVWINDOW_QUEUESIZE + 1; i++) post("again %d", i);
    lines = lines_of(drained_stdout());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), notice), 1) << "a new flood gives a new notice";
    errorcount_set(0);
}

TEST(ConsoleQueue, PostingWhileDrainingKeepsEveryArrivingRowWholeAndInOrder)
{
    discard_queue();
    constexpr int kThreads = 4, kEach = 20000;
    // Counts the threads still posting. This thread keeps draining until it reaches 0, so rows are
    // added and taken out at the same time.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &running] {
            for (int i = 0; i < kEach; i++)
                post("busy %d %d with a longer text %s", t, i, std::string(i % 300, 'q').c_str());
            running--;
        });
    while (running.load() > 0) sched_dequeue();
    for (auto &th : threads) th.join();
    // Rows posted after the last pass of the loop are still waiting once the threads have ended.
    run_queue();
    std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    std::vector<int> last(kThreads, -1);
    long rows = 0, notices = 0;
    for (const std::string &line : lines) {
        int t = -1, i = -1;
        if (sscanf(line.c_str(), "busy %d %d", &t, &i) == 2) {
            ASSERT_TRUE(t >= 0 && t < kThreads) << line;
            // The numbers of one thread must grow but may skip, because a row that finds the queue
            // full is dropped. Asking for the exact next number would fail on such a gap.
            EXPECT_GT(i, last[t]) << "no row twice, none out of order";
            last[t] = i;
            // The whole line is built again from its two numbers. The row lengths change with i %
            // 300, so a row that was cut or mixed with another does not match.
            EXPECT_EQ(line, "busy " + std::to_string(t) + " " + std::to_string(i) + " with a longer text " +
                                std::string(i % 300, 'q'));
            rows++;
        } else {
            EXPECT_EQ(line.rfind("Too many lines", 0), 0u) << line;
            notices++;
        }
    }
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, (long)kThreads * kEach);
    // Either all 4 * 20,000 = 80,000 rows arrive or at least one notice does; how many are lost
    // depends on the timing of the threads.
    if (rows < (long)kThreads * kEach) {
        EXPECT_GT(notices, 0) << "lost rows are announced";
    }
    errorcount_set(0);
}

TEST_F(PostTest, ListenersHearTheirKindWithTheSourceName)
{
    std::vector<std::string> heard;
    g_heard = &heard;
    object *errors = static_cast<object *>(object_alloc(s_listener));
    object *posts = static_cast<object *>(object_alloc(s_listener));
    // The two objects are of the same class; what each hears depends on the list it was added to.
    // Errors go to the first and posts to the second, while warnings and bugs reach neither.
    error_addlistener(errors);
    post_addlistener(posts);
    ConsoleCapture cap;
    object_error(source_, "bad thing %d", 3);
    error("plain");
    warn("nobody hears warnings");
    bug("nor bugs");
    object_post(source_, "posted %s", "text");
    // The text reaches the listener as a single atom, with the source name and a colon already in
    // front when there is an object.
    EXPECT_EQ(heard, (std::vector<std::string>{"list postsource: bad thing 3", "list plain",
                                               "list postsource: posted text"}));

    // A listener that posts in turn does not set off another round.
    heard.clear();
    g_listener_posts = true;
    post("once");
    g_listener_posts = false;
    // The listener's own post becomes a console row but is not sent to the listeners. Without this
    // a listener that posts would call itself without end.
    EXPECT_EQ(heard, std::vector<std::string>{"list once"});
    EXPECT_EQ(cap.texts().back(), "listener heard 1 atoms");

    // Both are removed before they are freed, so that no later post is sent to an object that is
    // gone.
    error_removelistener(errors);
    post_removelistener(posts);
    heard.clear();
    error("unheard");
    post("unheard");
    EXPECT_TRUE(heard.empty());
    // The list is local to this test, so the pointer must not outlive it.
    g_heard = nullptr;
    object_free(errors);
    object_free(posts);
    errorcount_set(0);
}
