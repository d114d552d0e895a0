// The early start-up as the test program ran it: the steps in their order with their
// owners, and the environment they leave (locale, LANG unset, the names bound).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/startup.h"
#include "ruv/symbol.h"

namespace {

// Reads the trace by index up to its count and copies each line into a string of its own. The
// tests search these copies, so a later start-up call cannot change what they compare.
std::vector<std::string> trace_lines()
{
    std::vector<std::string> lines;
    for (long i = 0; i < ruv_startup_tracecount(); ++i) lines.push_back(ruv_startup_traceline(i));
    return lines;
}

// Gives the index of the first line that begins with "start ", the step's name and " (". The
// opening bracket ends the name, so a step whose name merely begins with the one sought does not
// match. A missing step gives -1.
long position(const std::vector<std::string> &lines, const std::string &step)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("start " + step + " (", 0) == 0) return (long)i;
    return -1;
}

TEST(Startup, EarlyStepsRunInOrderOnceEach)
{
    const std::vector<std::string> lines = trace_lines();
    const char *order[] = {"locale",        "systhread_init",       "mainthread_init", "mess_init",
                           "utils_init",    "defer_init",           "obex_init",       "charset_init",
                           "jsonreader_initclass", "fileformat_init", "path_init",     "m_obj_init",
                           "eventcontext_startup"};
    // Starting at -1 lets the first step sit at index 0. A missing step also gives -1, which is
    // never greater than previous, so it fails here as well as in the count below.
    long previous = -1;
    for (const char *step : order) {
        long at = position(lines, step);
        EXPECT_GT(at, previous) << step << " runs after the step before it";
        previous = at;
        long count = 0;
        for (const std::string &line : lines)
            if (line.rfind(std::string("start ") + step + " (", 0) == 0) ++count;
        EXPECT_EQ(count, 1) << step;
    }
    EXPECT_EQ(lines.front(), "start locale (startup)");
    // The count itself is one past the last index; both it and -1 must answer null instead of a
    // line.
    EXPECT_EQ(ruv_startup_traceline(ruv_startup_tracecount()), nullptr);
    EXPECT_EQ(ruv_startup_traceline(-1), nullptr);
}

TEST(Startup, EarlyStartupLeavesItsEnvironment)
{
    EXPECT_EQ(getenv("LANG"), nullptr) << "LANG is unset";
    const char *locale = setlocale(LC_ALL, nullptr);
    ASSERT_NE(locale, nullptr);
    EXPECT_TRUE(!std::strcmp(locale, "en_US.UTF-8") || !std::strcmp(locale, "C.UTF-8")) << locale;
    EXPECT_EQ(ruv_kernel_started(), 1);
    EXPECT_NE(gensym("#N")->thing, nullptr) << "the new-object table is bound";
    EXPECT_NE(gensym("ruv")->thing, nullptr) << "the application object is bound";
    EXPECT_NE(gensym("ruvapplication")->thing, nullptr) << "the application's loop object is bound";
    // A second call changes nothing.
    const long before = ruv_startup_tracecount();
    // The test program has already started the kernel, so this call must return without adding a
    // line to the trace.
    ruv_early_startup();
    EXPECT_EQ(ruv_startup_tracecount(), before);
}

}  // namespace
