// Tests of the small system services: quit tasks, alerts without a display (on the
// main thread and waiting from another), the tick count, system information, the
// symbol FIFO and the retired entry points.
#include "ruv/sysservices.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// The quit tasks log here in the order they run. The log outlives a single test run, so the test
// clears it before each round it checks.
std::vector<std::string> g_ran;

void task_a(void *)
{
    g_ran.push_back("A");
}

void task_b(void *arg)
{
    g_ran.push_back("B");
    // A task installed while the tasks run runs too.
    if (arg) quittask_install(task_a, nullptr);
}

void task_c(void *arg)
{
    g_ran.push_back(std::string("C") + static_cast<const char *>(arg));
}

TEST(QuitTasks, NewestFirstAndRemovable)
{
    g_ran.clear();
    static const char one[] = "1", two[] = "2";
    quittask_install(task_a, nullptr);
    // The value 1 is only a non-null flag that makes task_b install task_a while the list is
    // running. It is never dereferenced.
    quittask_install(task_b, reinterpret_cast<void *>(1));
    quittask_install(task_c, const_cast<char *>(one));
    quittask_install(task_c, const_cast<char *>(two));
    quittask_install(task_c, const_cast<char *>(one));
    // At this point the list holds A, B, C1, C2, C1. Removing by function and argument takes the
    // last C1, and removing by function alone then takes C2, which leaves A, B, C1.
    quittask_remove2(task_c, const_cast<char *>(one));  // the newest C1
    quittask_remove(task_c);                            // then C2
    quittask_exec();
    // C1 and B run first, then the A that B installed and the A from the start. Both log the same
    // letter, so the check does not tell which A came first.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"C1", "B", "A", "A"}));
    g_ran.clear();
    // The first run used up every task, including the one added during it, so a second run logs
    // nothing.
    quittask_exec();
    EXPECT_TRUE(g_ran.empty());
}

void run_low_queue()
{
    // The bound ends the loop even if an event keeps putting itself back in the queue. A caller
    // then fails on its expectations instead of hanging.
    for (int i = 0; i < 1000 && sched_queuecount() > 0; ++i) sched_dequeue();
}

TEST(Alerts, WithoutADisplayTheTextIsPosted)
{
    if (ruvtest::has_display()) GTEST_SKIP() << "runs without a display";
    ConsoleCapture cap;
    ouchstring("Disk %s is full", "one");
    EXPECT_EQ(advise("Quit %d?", 2), 1) << "the first button";
    // This call with a null first argument answers 0 and posts nothing, which is why the six calls
    // up to the check leave only five texts.
    EXPECT_EQ(advise_explain(nullptr, "x", "a", "b", "c"), 0);
    EXPECT_EQ(wind_advise(nullptr, "Save %s?", "it"), 1);
    memouch();
    readerror("notes.txt");
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"Disk one is full", "Quit 2?", "Save it?",
                                                     "Out of memory", "notes.txt: read failed"}));
    cap.clear();
    const std::string longtext(600, 'w');
    ouchstring("%s", longtext.c_str());
    ASSERT_EQ(cap.texts().size(), 1u);
    // The text is cut, not refused: of 600 characters the first 255 arrive.
    EXPECT_EQ(cap.texts()[0], longtext.substr(0, 255));
}

TEST(Alerts, AnotherThreadsWarningWaitsForTheMainThreadAndASecondIsDropped)
{
    ConsoleCapture cap;
    ruvtest::AlertAnswers alerts;
    // The alerts' texts: posted without a display, in their windows with one.
    auto alerted = [&] { return ruvtest::has_display() ? alerts.texts() : cap.texts(); };
    // The thread is joined before the queue runs, so the second warning surely arrives while the
    // first is still waiting, and is dropped.
    std::thread([] {
        ouchstring("first %d%%", 1);
        ouchstring("second");
    }).join();
    EXPECT_TRUE(alerted().empty()) << "nothing shows off the main thread";
    run_low_queue();
    EXPECT_EQ(alerted(), std::vector<std::string>{"first 1%"})
        << "shown as it was, never read as a format again";
    std::thread([] { ouchstring("third"); }).join();
    run_low_queue();
    EXPECT_EQ(alerted(), (std::vector<std::string>{"first 1%", "third"})) << "the buffer is free again";
}

TEST(InputState, TicksRiseAndKeysAreUpWithoutAPlatform)
{
    unsigned long t[4];
    // The calls follow each other closely, so several usually fall within one tick. The strict
    // comparison below therefore needs each call to give a new value, even when the clock has not
    // moved.
    for (unsigned long &v : t) v = UniqueTickCount();
    for (int i = 1; i < 4; ++i) EXPECT_GT(t[i], t[i - 1]);
    // Four consecutive values span 3. The limit of 6 leaves room for a tick to pass between the
    // calls.
    EXPECT_LE(t[3] - t[0], 6u) << "within a tick the values are consecutive";
    EXPECT_EQ(AnyKeyDown(), 0);
    EXPECT_EQ(CurrentOptionKeysDown(), 0);
    EXPECT_EQ(CmdPeriodDown(), 0);
}

TEST(SysInfo, FactsFromTheSystem)
{
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(std::string(sysinfo_getosversionstring()), std::string("Linux ") + u.release + " " + u.machine);
    long major = -1, minor = -1, bugfix = -1;
    sysinfo_getosversion(&major, &minor, &bugfix);
    // The zeros stand in for parts that the release string lacks: "6.1" fills m and n and leaves b
    // at 0. Text after the numbers is ignored.
    long m = 0, n = 0, b = 0;
    std::sscanf(u.release, "%ld.%ld.%ld", &m, &n, &b);
    EXPECT_EQ(major, m);
    EXPECT_EQ(minor, n);
    EXPECT_EQ(bugfix, b);
    // Puts each decimal digit in its own four bits: 15 becomes 1 * 16 + 5 = 0x15, so release
    // 5.15.3 is expected as 0x051503.
    auto bcd = [](long v) { return (v / 10) * 16 + v % 10; };
    EXPECT_EQ(sysinfo_gestalt_get_sysv(), (bcd(m) << 16) | (bcd(n) << 8) | bcd(b));
    EXPECT_EQ(sysinfo_gestalt_get_systemversion(), gensym(u.release));
    EXPECT_EQ(sysinfo_gestalt_get_pid(), static_cast<long>(getpid()));
    EXPECT_GE(sysinfo_gestalt_get_processorcount(), 1);
    EXPECT_GT(sysinfo_gestalt_get_physicalmemory(), 0);
    EXPECT_NE(sysinfo_gestalt_get_hostname(), gensym(""));

    atomarray *args = sysinfo_gestalt_get_arguments();
    ASSERT_NE(args, nullptr);
    long count = 0;
    atom *av = nullptr;
    atomarray_getatoms(args, &count, &av);
    ASSERT_GE(count, 1);
    // The name is copied into a std::string because it is still used after the array's atoms have
    // been read through av, which is not freed separately from args.
    const std::string first = string_getptr(static_cast<string *>(atom_getobj(&av[0])));
    // This ties the test to the name of its program: the path it is started by must contain
    // "kernel_tests".
    EXPECT_NE(first.find("kernel_tests"), std::string::npos) << first;
    object_free(args);

    dictionary *env = sysinfo_gestalt_get_environment();
    ASSERT_NE(env, nullptr);
    long hc = 0;
    atom *home = nullptr;
    EXPECT_EQ(dictionary_getatoms(env, gensym("HOME"), &hc, &home), 0);
    ASSERT_EQ(hc, 1);
    // HOME must be set in the environment the tests run in, since getenv answers null otherwise.
    EXPECT_EQ(atom_getsym(home), gensym(getenv("HOME")));
    object_free(env);

    sysinfo_getappname();
    EXPECT_STREQ(static_cast<const char *>(gensym("appname")->thing), "Ruv");
}

TEST(Fifo, KeepsTheNewestUpToItsCapacity)
{
    t_fifo *f = fifo_new(3);
    symbol *a = gensym("a"), *b = gensym("b"), *c = gensym("c"), *d = gensym("d");
    EXPECT_EQ(fifo_add(f, a), nullptr);
    EXPECT_EQ(fifo_add(f, b), nullptr);
    EXPECT_EQ(fifo_add(f, c), nullptr);
    // Once three symbols are held, an add pushes out the oldest and returns it. The adds before
    // returned null because there was still room.
    EXPECT_EQ(fifo_add(f, d), a);
    auto items = [f] {
        long n = 0;
        symbol **s = nullptr;
        fifo_getall_newestfirst(f, &n, &s);
        std::string out;
        for (long i = 0; i < n; ++i) out += s[i]->name;
        // The array that the FIFO hands out belongs to the caller. The symbols in it do not, so
        // only the array is freed.
        sysmem_freeptr(s);
        return out;
    };
    EXPECT_EQ(items(), "dcb");
    fifo_add_unique(f, d);
    EXPECT_EQ(items(), "dcb");
    // A symbol already held moves to the front instead of being stored twice, so "dcb" becomes
    // "bdc" and nothing is pushed out.
    fifo_add_unique(f, b);
    EXPECT_EQ(items(), "bdc");
    EXPECT_EQ(fifo_contains(f, c), 1);
    EXPECT_EQ(fifo_contains(f, a), 0);
    // Index 0 is the newest entry, here b.
    fifo_deleteindex(f, 0);
    EXPECT_EQ(items(), "dc");

    long n = 0;
    atom *atoms = nullptr;
    fifo_symbols_toatoms_newestfirst(f, &n, &atoms);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(&atoms[0]), d);
    fifo_clear(f);
    EXPECT_EQ(fifo_getitemcount(f), 0);
    // The atoms are d, c. Without the flag they go in from last to first, so d is added last; with
    // the forward flag c is added last and the order turns round.
    fifo_symbols_fromatoms(f, 2, atoms, 0);
    EXPECT_EQ(items(), "dc") << "the first atom ends up newest";
    fifo_clear(f);
    fifo_symbols_fromatoms(f, 2, atoms, FIFO_FROMATOMS_FORWARD);
    EXPECT_EQ(items(), "cd");
    sysmem_freeptr(atoms);
    fifo_clear(f);
    // Both outputs still hold old values here, and atoms points to freed memory. An empty FIFO
    // must overwrite them with 0 and null, so there is nothing to free afterwards.
    fifo_symbols_toatoms_newestfirst(f, &n, &atoms);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(atoms, nullptr);
    object_free(f);
}

TEST(RetiredCalls, SayWhatTheyNoLongerDo)
{
    ConsoleCapture cap;
    plug_setloopfun(nullptr);
    // The three cursor calls together leave a single "not supported" line in the list checked
    // below.
    wind_setcursor(3);
    wind_setcursor(11);
    wind_setcursor(0);
    EXPECT_EQ(ed_new(nullptr), nullptr);
    EXPECT_EQ(ruvupdatechecker_new(), nullptr);
    EXPECT_EQ(ruv_cef_isavailable(), 0);
    EXPECT_EQ(ruv_cef_startup(), -1);
    EXPECT_EQ(cap.texts(3), (std::vector<std::string>{"plug_setloopfun: no longer supported in ruv 5.",
                                                      "editcursor: not supported"}));
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"ed_new: no longer supported"});
}

}  // namespace
