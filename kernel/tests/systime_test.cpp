// Tests of dates and seconds, relative dates,
// regular expressions (matches, groups, substitution, empty matches, bad patterns)
// and user gestures.
#include "ruv/systime.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/object.h"
#include "ruv/ruvpcre.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/usergesture.h"

namespace {

TEST(SysTime, SecondsAndDatesRoundTrip)
{
    const uint64_t now = systime_seconds();
    t_datetime d{};
    systime_secondstodate(now, &d);
    // Going to a date and back loses nothing, because both sides count whole seconds. That is also
    // why the millisecond field must come out as 0.
    EXPECT_EQ(systime_datetoseconds(&d), now);
    t_datetime local{};
    systime_datetime(&local);
    // The second reading is taken a little later than now, so a finer field could differ by
    // chance. The year differs only when the run crosses New Year.
    EXPECT_EQ(d.year, local.year);
    EXPECT_GE(d.month, 1);
    EXPECT_LE(d.month, 12);
    EXPECT_EQ(d.millisecond, 0);

    // 1 January 1904 is second 0; 1 January 1970 is the epoch offset.
    t_datetime epoch{1970, 1, 1, 0, 0, 0, 0};
    // From 1904 to 1970 there are 66 years with 17 leap days: 24107 days of 86400 seconds, or
    // 2082844800.
    EXPECT_EQ(systime_datetoseconds(&epoch), SYSTIME_EPOCH_OFFSET);
    t_datetime start{};
    systime_secondstodate(0, &start);
    EXPECT_EQ(start.year, 1904);
    EXPECT_EQ(start.month, 1);
    EXPECT_EQ(start.day, 1);

    t_datetime parsed{};
    sysdateformat_strftimetodatetime("2012-02-29 13:14:15", &parsed);
    EXPECT_EQ(parsed.year, 2012);
    EXPECT_EQ(parsed.day, 29);
    EXPECT_EQ(parsed.second, 15);
    // The same record is parsed into again, so the 0 expected for the day shows that the 29 left
    // from the first text is overwritten, not kept.
    sysdateformat_strftimetodatetime("2012-02", &parsed);
    EXPECT_EQ(parsed.month, 2);
    EXPECT_EQ(parsed.day, 0) << "what the text does not give is 0";
    const long first = sysdateformat_getfirstweekday();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 7);
}

// Relative dates compare with the present, so the cases are built from today.
TEST(SysTime, TodayAndYesterday)
{
    // The calendar sums below use timegm and gmtime_r, which work in UTC. The local zone must be
    // UTC as well, or today's date could differ from theirs near midnight.
    setenv("TZ", "UTC", 1);
    tzset();
    t_datetime today{};
    systime_datetime(&today);
    t_datetime r = today;
    EXPECT_EQ(sysdateformat_relative(&r), 1);
    std::tm t{};
    t.tm_year = today.year - 1900;
    t.tm_mon = today.month - 1;
    // On the first of a month this is day 0, which timegm turns into the last day of the month
    // before. On 1 March it gives 28 or 29 February.
    t.tm_mday = today.day - 1;
    t.tm_hour = 12;
    const std::time_t y = timegm(&t);
    std::tm yt{};
    gmtime_r(&y, &yt);
    t_datetime yesterday{yt.tm_year + 1900, yt.tm_mon + 1, yt.tm_mday, 12, 0, 0, 0};
    EXPECT_EQ(sysdateformat_relative(&yesterday), -1);
    t_datetime old{2001, 5, 5, 0, 0, 0, 0};
    // The answer is 1 for today, -1 for yesterday and 0 for this date, which is neither.
    EXPECT_EQ(sysdateformat_relative(&old), 0);

    char buffer[128];
    sysdateformat_formatdatetime(&r, SYSDATEFORMAT_RELATIVE, nullptr, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer).rfind("Today ", 0), 0u) << buffer;
    sysdateformat_formatdatetime(&old, 0, nullptr, buffer, sizeof buffer);
    EXPECT_NE(std::string(buffer).find("2001"), std::string::npos) << buffer;
    char tiny[4];
    sysdateformat_formatdatetime(&old, 0, nullptr, tiny, sizeof tiny);
    // Four bytes hold three characters and the terminator.
    EXPECT_EQ(std::strlen(tiny), 3u) << "cut to the buffer";
    unsetenv("TZ");
    tzset();
}

// ---- regular expressions -------------------------------------------------------------

std::string render(atomarray *a)
{
    long n = 0;
    atom *av = nullptr;
    // The atoms are read where they are and not freed here; the array stays the caller's.
    atomarray_getatoms(a, &n, &av);
    std::string out;
    for (long i = 0; i < n; ++i) {
        if (i) out += " ";
        switch (av[i].type) {
            case atomtype_long:
                out += std::to_string(av[i].value.v_long);
                break;
            case atomtype_sym:
                // The quotes keep an empty symbol visible: a group that matched nothing shows as
                // ''.
                out += "'" + std::string(av[i].value.v_sym->name) + "'";
                break;
            case atomtype_obj:
                // Groups arrive as an array nested after their match, so "1-2" with two groups
                // renders as '1-2' [1 2].
                out += "[" + render(static_cast<atomarray *>(av[i].value.v_obj)) + "]";
                break;
            default:
                out += "?";
        }
    }
    return out;
}

TEST(RuvPcre, MatchesGroupsAndSubstitutions)
{
    // Groups of digits come back as numbers. x* finds an empty match before each letter of "ab"
    // but none at its end. The two é are one match, so + repeats the whole character and not its
    // last byte. A group that took no part keeps its place as an empty symbol. In substitutions %0
    // writes nothing, %% writes one percent sign and the unknown %q stays as it is.
    const struct {
        const char *pattern, *subject, *substitution;
        long answer;
        const char *matches, *result;
    } cases[] = {
        {"(\\d+)-(\\d+)", "a 1-2 b 30-40 c", "%2:%1", 0, "'1-2' [1 2] '30-40' [30 40]", "a 2:1 b 40:30 c"},
        {"x*", "ab", nullptr, 0, "'' '' ", nullptr},
        {"\\d+", "no digits", nullptr, -1, "", nullptr},
        {"b", "abcb", "[%0%%]", 0, "'b' 'b'", "a[%]c[%]"},
        {"é+", "caféé!", "E", 0, "'éé'", "cafE!"},
        {"(a)|(b)", "b", "<%1|%2>", 0, "'b' ['' 'b']", "<|b>"},
        {"a", "a", "%q", 0, "'a'", "%q"},
    };
    for (const auto &c : cases) {
        t_ruvpcre *x = ruvpcre_new(c.pattern, c.substitution);
        ASSERT_NE(x, nullptr) << c.pattern;
        atomarray *matches = nullptr;
        string *result = nullptr;
        EXPECT_EQ(ruvpcre_execute(x, c.subject, &matches, &result), c.answer) << c.pattern;
        if (c.answer == 0) {
            ASSERT_NE(matches, nullptr);
            std::string got = render(matches);
            // The expected text of this row ends in a space, which render does not write after the
            // last atom.
            if (std::string(c.pattern) == "x*") got += " ";
            EXPECT_EQ(got, c.matches) << c.pattern;
            object_free(matches);
        } else {
            EXPECT_EQ(matches, nullptr);
        }
        if (c.result) {
            ASSERT_NE(result, nullptr) << c.pattern;
            EXPECT_STREQ(string_getptr(result), c.result) << c.pattern;
        }
        if (result) object_free(result);
        object_free(x);
    }
}

TEST(RuvPcre, TooFewGroupsAndBadPatternsAreSaid)
{
    ConsoleCapture cap;
    t_ruvpcre *x = ruvpcre_new("(a)(b)", "%3!");
    atomarray *matches = nullptr;
    string *result = nullptr;
    // The pattern does match, but %3 asks for a third group where there are two, and that alone
    // makes the answer -1.
    EXPECT_EQ(ruvpcre_execute(x, "ab", &matches, &result), -1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"only 2 backreferences in result"});
    object_free(matches);
    object_free(result);
    // Cleared so that the compile error is the only line counted next.
    cap.clear();
    // A pattern that does not compile leaves the old one in place.
    EXPECT_EQ(ruvpcre_set(x, "(unclosed"), -1);
    ASSERT_EQ(cap.texts().size(), 1u);
    EXPECT_EQ(cap.texts()[0].rfind("PCRE compile error ", 0), 0u) << cap.texts()[0];
    ruvpcre_set_substitution_string(x, nullptr);
    // Both pointers still hold freed objects here, so the null result checked below shows that
    // execute resets it when there is no substitution. The match itself shows that (a)(b) outlived
    // the bad pattern.
    EXPECT_EQ(ruvpcre_execute(x, "xxab", &matches, &result), 0);
    EXPECT_EQ(render(matches), "'ab' ['a' 'b']");
    EXPECT_EQ(result, nullptr);
    object_free(matches);
    object_free(x);
}

TEST(RuvPcre, FirstMatchAloneReadAsExecuteReadsIt)
{
    // Here the groups follow the match in one flat list, without a nested array. An empty match in
    // "ab" counts as found, while an empty subject answers -1.
    const struct {
        const char *pattern, *subject;
        long answer;
        const char *atoms;
    } cases[] = {
        {"(\\d+)-(\\d+)", "a 1-2 b 30-40 c", 0, "'1-2' 1 2"},
        {"x*", "ab", 0, "''"},
        {"x*", "", -1, ""},
        {"\\d+", "no digits", -1, ""},
        {"(a)|(b)", "b", 0, "'b' '' 'b'"},
        {"([-+]?[0-9]*\\.?[0-9]+|) *(HZ|)", "25 HZ", 0, "'25 HZ' 25 'HZ'"},
    };
    for (const auto &c : cases) {
        t_ruvpcre *x = ruvpcre_new(c.pattern, nullptr);
        ASSERT_NE(x, nullptr) << c.pattern;
        long n = 0;
        atom *av = nullptr;
        EXPECT_EQ(ruvpcre_execute_first(x, c.subject, &n, &av), c.answer) << c.pattern;
        // When nothing matches, n stays 0 and the empty array renders as "". The array and av are
        // each released below, so the atoms of execute_first are the caller's to free.
        atomarray *got = atomarray_new(n, av);
        EXPECT_EQ(render(got), c.atoms) << c.pattern;
        object_free(got);
        sysmem_freeptr(av);
        object_free(x);
    }
}

// ---- user gestures ------------------------------------------------------------------

std::vector<int> g_called;

TEST(UserGesture, SubscribersRunOnceEachAtTheEnd)
{
    g_called.clear();
    // No gesture is open yet, so the subscriber is refused with 0. The final list without a 0 in
    // it shows that it was not run either.
    EXPECT_EQ(usergesture_add_vell_undo_subscriber([](void *) { g_called.push_back(0); }, nullptr), 0);
    void *id = reinterpret_cast<void *>(1);
    t_usergesture *g = usergesture_begin(id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(usergesture_get(), g);
    EXPECT_EQ(usergesture_isopen(id), 1);
    EXPECT_EQ(usergesture_isopen(nullptr), 0);
    auto push = [](void *arg) { g_called.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg))); };
    EXPECT_EQ(usergesture_add_vell_undo_subscriber(push, reinterpret_cast<void *>(1)), 1);
    EXPECT_EQ(usergesture_add_vell_undo_subscriber(push, reinterpret_cast<void *>(2)), 1);
    // A repeat is the same function with the same argument. The call with argument 2 was accepted
    // although its function was already there.
    EXPECT_EQ(usergesture_add_vell_undo_subscriber(push, reinterpret_cast<void *>(1)), 0);
    usergesture_end();
    // The subscribers run inside usergesture_end, in the order they were added.
    EXPECT_EQ(g_called, (std::vector<int>{1, 2}));
    EXPECT_EQ(usergesture_get(), nullptr);
    EXPECT_EQ(usergesture_isopen(id), 0);
}

}  // namespace
