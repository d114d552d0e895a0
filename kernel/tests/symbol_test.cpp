// Tests of the symbol table: interning, the static table, hashing into chains, long
// texts, concurrent interning, the local-name context and the symbol utilities.
#include "ruv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/symbol_context_fixture.h"
#include "ruv/atom.h"
#include "ruv/common_symbols.h"

namespace {

// Names no other test interns, so each test sees them new.
std::string fresh(const std::string &stem)
{
    // One counter serves all stems, so two calls with the same stem still differ. It is a plain
    // int, so call this from one thread at a time; the threaded tests here build their names
    // before starting workers.
    static int counter = 0;
    // The increment comes before the use: if the third call in the program is fresh("race"), it
    // gives "symtest.race.3".
    return "symtest." + stem + "." + std::to_string(++counter);
}

TEST(Symbol, SameTextGivesSameRecordAndRecordHoldsText)
{
    const std::string text = fresh("same");
    symbol *a = gensym(text.c_str());
    ASSERT_NE(a, nullptr);
    // The temporary string puts the same characters at another address, so getting `a` back shows
    // that the match is by content, not by pointer.
    EXPECT_EQ(gensym(std::string(text).c_str()), a);
    EXPECT_STREQ(a->name, text.c_str());
    EXPECT_NE(a->name, text.c_str());  // the table owns a copy
    EXPECT_EQ(a->thing, nullptr);
    EXPECT_NE(gensym((text + "x").c_str()), a);
}

TEST(Symbol, EmptyTextIsTheStaticEmptySymbol)
{
    ASSERT_NE(ps_, nullptr);
    EXPECT_EQ(gensym(""), ps_);
    EXPECT_STREQ(ps_->name, "");
    const long n = symtab_static_count();
    // The empty text must stay the last static record, at index n - 1; a name added to the table
    // after it breaks this check.
    EXPECT_EQ(symtab_static_record(n - 1), ps_);
}

TEST(Symbol, EveryStaticNameInternsToItsStaticRecord)
{
    const long n = symtab_static_count();
    // The size of the static table is pinned. The distinct-text check below and the line expected
    // from symtab_total repeat the number, so they change together with the table.
    ASSERT_EQ(n, 533);
    // The set compares texts, not pointers, so two records holding equal text would leave it
    // smaller than the table.
    std::set<std::string> texts;
    for (long i = 0; i < n; ++i) {
        symbol *rec = symtab_static_record(i);
        ASSERT_NE(rec, nullptr);
        texts.insert(rec->name);
        EXPECT_EQ(gensym(rec->name), rec) << "static name \"" << rec->name << "\"";
        // A chain index is a remainder and so not negative, which lets -1 show whether lookupsym
        // wrote to the variable.
        long chain = -1;
        EXPECT_EQ(lookupsym(rec->name, &chain), rec);
        EXPECT_EQ(chain, -1) << "a found name leaves the chain index alone";
        // The same text at another address (one buffer for every name) is looked up
        // by its hash, not found again by where it lies.
        char copy[64];
        // The check has to come before strcpy: the buffer takes at most 63 characters and the
        // terminator.
        ASSERT_LT(std::strlen(rec->name), sizeof copy);
        std::strcpy(copy, rec->name);
        EXPECT_EQ(gensym(copy), rec) << "static name \"" << rec->name << "\" from a copy";
        EXPECT_EQ(lookupsym(copy, nullptr), rec) << "static name \"" << rec->name << "\" from a copy";
    }
    EXPECT_EQ(texts.size(), 533u) << "static texts are distinct";
    // Valid indexes run from 0 to n - 1; the first index past either end gives null, not a
    // neighbouring record.
    EXPECT_EQ(symtab_static_record(-1), nullptr);
    EXPECT_EQ(symtab_static_record(n), nullptr);
}

TEST(Symbol, PremadePointersAreStaticRecords)
{
    struct Case {
        symbol *sym;
        const char *text;
    };
    const Case cases[] = {
        {ps_int, "int"},       {ps_bang, "bang"},       {ps_float, "float"},       {ps_list, "list"},
        {ps_set, "set"},       {ps_in1, "in1"},         {ps_in2, "in2"},           {ps_ft1, "ft1"},
        {ps_ft2, "ft2"},       {ps_assist, "assist"},   {ps_anything, "anything"}, {ps_dblclick, "dblclick"},
        {ps_click, "click"},   {ps_enable, "enable"},   {ps_update, "update"},     {ps_, ""},
        {ps_symbol, "symbol"}, {ps_monitor, "monitor"}, {g_ruv_ports[0], "a"},     {g_ruv_ports[1], "b"},
        {g_ruv_ports[2], "c"}, {g_ruv_ports[3], "d"},   {g_ruv_ports[4], "e"},     {g_ruv_ports[5], "f"},
    };
    // The first and last records serve as address bounds. This relies on the static records lying
    // in one contiguous array in index order.
    symbol *first = symtab_static_record(0);
    symbol *last = symtab_static_record(symtab_static_count() - 1);
    for (const Case &c : cases) {
        ASSERT_NE(c.sym, nullptr) << c.text;
        EXPECT_STREQ(c.sym->name, c.text);
        EXPECT_EQ(gensym(c.text), c.sym) << c.text;
        // Equality with gensym alone would also hold for a record made at run time; the address
        // range proves that the pointer leads into the static table.
        EXPECT_TRUE(c.sym >= first && c.sym <= last) << c.text << " is a static record";
    }
}

TEST(Symbol, OldVocabularyIsStatic)
{
    const char *names[] = {"ruv", "new", "#N", "#P", "#T", "#B", "patcher", "newobj",
                           "in9", "ft9", "+",  "-",  "*",  "/",  "a",       "f"};
    symbol *first = symtab_static_record(0);
    symbol *last = symtab_static_record(symtab_static_count() - 1);
    for (const char *name : names) {
        symbol *s = gensym(name);
        // No premade pointer is compared here, so the address range tells a static record from one
        // that gensym has just created for the name.
        EXPECT_TRUE(s >= first && s <= last) << name;
    }
}

TEST(Symbol, LookupDoesNotCreate)
{
    const std::string text = fresh("lookup");
    long chain = -1;
    EXPECT_EQ(lookupsym(text.c_str(), &chain), nullptr);
    // A miss reports the chain where the name would belong: the hash modulo 32749, hence 0 to
    // 32748.
    EXPECT_EQ(chain, static_cast<long>(rawhash(text.c_str()) % 32749));
    // The second miss shows that the first look-up left no record behind, and that the chain
    // argument may be null.
    EXPECT_EQ(lookupsym(text.c_str(), nullptr), nullptr);
    symbol *s = gensym(text.c_str());
    EXPECT_EQ(lookupsym(text.c_str(), nullptr), s);
}

TEST(Symbol, HashReadsSixteenCharactersAsSignedBytes)
{
    // h = 1; h = (h + c) * c per character, c a signed byte.
    EXPECT_EQ(rawhash(""), 1u);
    // Worked through, "a" gives (1 + 97) * 97 = 9506, and "ab" carries on from there: (9506 + 98)
    // * 98 = 941192.
    EXPECT_EQ(rawhash("a"), (1u + 97u) * 97u);
    EXPECT_EQ(rawhash("ab"), ((1u + 97u) * 97u + 98u) * 98u);
    // 0xC3 is 195 unsigned and 195 - 256 = -61 signed. Unsigned arithmetic wraps, so (1 - 61) *
    // -61 still comes out as 3660; reading the byte as 195 would give another hash.
    const uint64_t neg = static_cast<uint64_t>(-61);  // byte 0xC3 read as signed
    EXPECT_EQ(rawhash("\xC3"), (1u + neg) * neg);

    // An independent version of the hash to compare with. It takes the first 16 characters and
    // knows nothing of the "obj:" rule, so the cases pass it the characters already selected.
    auto reference = [](const std::string &part) {
        uint64_t h = 1;
        for (size_t i = 0; i < part.size() && i < 16; ++i) {
            // The cast to signed char makes the result independent of whether plain char is signed
            // on the platform; widening through int64_t then extends the sign before the value
            // becomes unsigned.
            const auto c = static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(part[i])));
            h = (h + c) * c;
        }
        return h;
    };
    struct Case {
        const char *text;
        const char *hashed;  // the characters that count
    };
    // The cases sit on both sides of the length limit. "obj:1234567890abc" has 17 characters, so
    // its last 16 count and the leading "o" drops out; "objx..." lacks the colon and is hashed
    // from the front.
    const Case cases[] = {
        {"0123456789abcdefXYZ", "0123456789abcdef"},
        {"obj:0123456789abcdef", "0123456789abcdef"},  // "obj:" and longer than 16: last 16
        {"obj:1234567890ab", "obj:1234567890ab"},      // exactly 16: the whole text
        {"obj:1234567890abc", "bj:1234567890abc"},
        {"obj:", "obj:"},
        {"objx0123456789abcdef", "objx0123456789ab"},
    };
    for (const Case &c : cases) EXPECT_EQ(rawhash(c.text), reference(c.hashed)) << c.text;
}

TEST(Symbol, TextsSharingTheHashedPartShareAChainAndStayDistinct)
{
    struct Case {
        std::string a, b;
    };
    const std::string tag = fresh("chain");
    // The first pair agrees in its first 16 characters, exactly "sixteen-prefix!!". The second
    // starts with "obj:" and agrees in its last 16, "ame-last-sixteen", while the differing "one"
    // and "two" lie before them.
    const Case cases[] = {
        {"sixteen-prefix!!" + tag + "-one", "sixteen-prefix!!" + tag + "-two"},
        {"obj:" + tag + "-one:same-last-sixteen", "obj:" + tag + "-two:same-last-sixteen"},
    };
    for (const Case &c : cases) {
        long ca = -1, cb = -1;
        // Both look-ups must run before either name is interned, because the chain index is
        // reported on a miss and left alone on a hit.
        ASSERT_EQ(lookupsym(c.a.c_str(), &ca), nullptr);
        ASSERT_EQ(lookupsym(c.b.c_str(), &cb), nullptr);
        EXPECT_EQ(ca, cb) << c.a << " / " << c.b;
        symbol *sa = gensym(c.a.c_str());
        symbol *sb = gensym(c.b.c_str());
        EXPECT_NE(sa, sb);
        EXPECT_STREQ(sa->name, c.a.c_str());
        EXPECT_STREQ(sb->name, c.b.c_str());
        // Asking again once both records exist makes the search tell apart two entries of one
        // chain by their full text.
        EXPECT_EQ(gensym(c.a.c_str()), sa);
        EXPECT_EQ(gensym(c.b.c_str()), sb);
    }
}

TEST(Symbol, LongTextsAreCutAt32767Characters)
{
    const std::string tag = fresh("long");
    std::string longtext = tag + std::string(40000, 'q');
    symbol *s = gensym(longtext.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::strlen(s->name), 32767u);
    EXPECT_EQ(std::string(s->name), longtext.substr(0, 32767));
    EXPECT_EQ(gensym(longtext.c_str()), s);
    // The cut text itself, and the text one character longer, must lead to the same record as the
    // 40,000-odd characters did.
    EXPECT_EQ(gensym(longtext.substr(0, 32767).c_str()), s);
    EXPECT_EQ(gensym(longtext.substr(0, 32768).c_str()), s);
    // One character below the limit nothing is cut, so this is a name of its own although it is a
    // prefix of the longer one.
    symbol *shorter = gensym(longtext.substr(0, 32766).c_str());
    EXPECT_NE(shorter, s);
    EXPECT_EQ(std::strlen(shorter->name), 32766u);

    // The same rule holds for "obj:" names, whose hash depends on the cut end.
    std::string objtext = "obj:" + tag + std::string(40000, 'r') + "tail";
    symbol *o = gensym(objtext.c_str());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(o->name), objtext.substr(0, 32767));
    // An "obj:" name is hashed from its end, so the cut has to come first. Hashing the uncut text
    // would read "rrrrrrrrrrrrtail", while the cut text ends in sixteen "r", and the two would not
    // agree on a chain.
    EXPECT_EQ(gensym(objtext.substr(0, 32767).c_str()), o);
    EXPECT_EQ(gensym(objtext.c_str()), o);
}

TEST(Symbol, ManyRecordsAndTextBlocks)
{
    // Enough names and text to need fresh record and text blocks several times. The
    // number leads so that the names spread over many chains.
    const std::string tag = fresh("bulk");
    std::vector<symbol *> made;
    // The padding varies the text length from 0 to 96 extra dots: name 96 gets 96 dots, name 97
    // none and name 98 one. The leading number keeps the names distinct whatever the padding.
    for (int i = 0; i < 2000; ++i)
        made.push_back(
            gensym((std::to_string(i) + tag + std::string(static_cast<size_t>(i % 97), '.')).c_str()));
    std::set<symbol *> distinct(made.begin(), made.end());
    EXPECT_EQ(distinct.size(), made.size());
    // This second pass starts after the last name is made, so it would notice if a later block had
    // moved or overwritten an earlier record or its text.
    for (int i = 0; i < 2000; ++i) {
        const std::string text = std::to_string(i) + tag + std::string(static_cast<size_t>(i % 97), '.');
        ASSERT_STREQ(made[static_cast<size_t>(i)]->name, text.c_str());
        ASSERT_EQ(gensym(text.c_str()), made[static_cast<size_t>(i)]);
    }
}

TEST(Symbol, ThreadsInterningTheSameNewNamesGetOneRecordEach)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 3000;
    const std::string tag = fresh("race");
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back(std::to_string(i) + "." + tag);

    // symtab_total posts a console line when it counts, and the capture receives it.
    ConsoleCapture cap;
    const long before = symtab_total();
    std::vector<std::vector<symbol *>> results(kThreads, std::vector<symbol *>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Each thread walks the names from a different start so they collide.
            for (int j = 0; j < kNames; ++j) {
                // Starts are 3000 / 8 = 375 names apart: thread 3 begins at 1125 and wraps to 0
                // after 2999, so every thread still visits each name once.
                const int i = (j + t * (kNames / kThreads)) % kNames;
                // Each thread writes to its own row, sized beforehand, so the results need no
                // lock; they are read after the join.
                results[static_cast<size_t>(t)][static_cast<size_t>(i)] =
                    gensym(names[static_cast<size_t>(i)].c_str());
            }
        });
    }
    for (auto &th : threads) th.join();
    const long after = symtab_total();

    // Eight threads make 24,000 calls for 3,000 names. A second record made by a losing thread
    // would raise the total even if no caller received it.
    EXPECT_EQ(after - before, kNames);
    for (int i = 0; i < kNames; ++i) {
        symbol *s = results[0][static_cast<size_t>(i)];
        ASSERT_NE(s, nullptr);
        ASSERT_STREQ(s->name, names[static_cast<size_t>(i)].c_str());
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(results[static_cast<size_t>(t)][static_cast<size_t>(i)], s);
    }
}

// Far more names than chains, made by threads racing over the same names: past a
// few names per chain the table finds names another way, made and enlarged while
// other threads look names up. Every name still has one record, found again by its
// text, and names sharing their hashed part stay apart.
TEST(Symbol, HundredsOfThousandsOfNamesFromRacingThreadsStayUnique)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 150000;
    const std::string tag = fresh("many");
    std::vector<std::string> names;
    names.reserve(kNames);
    // The number falls within the 16 hashed characters ("obj-149999.symte"), and "obj-" is not the
    // "obj:" prefix, so the names spread over the chains. 150,000 names over 32,749 chains average
    // about 4.6 each.
    for (int i = 0; i < kNames; ++i) names.push_back("obj-" + std::to_string(i) + "." + tag);

    ConsoleCapture cap;
    const long before = symtab_total();
    std::vector<std::vector<symbol *>> results(kThreads, std::vector<symbol *>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int j = 0; j < kNames; ++j) {
                // Starts are 37,500 names apart, so a thread reaches the next one's starting point
                // after a quarter of its walk and meets names already made there.
                const int i = (j + t * (kNames / kThreads)) % kNames;
                results[static_cast<size_t>(t)][static_cast<size_t>(i)] =
                    gensym(names[static_cast<size_t>(i)].c_str());
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(symtab_total() - before, kNames);
    for (int i = 0; i < kNames; ++i) {
        symbol *s = results[0][static_cast<size_t>(i)];
        ASSERT_NE(s, nullptr);
        ASSERT_STREQ(s->name, names[static_cast<size_t>(i)].c_str());
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(results[static_cast<size_t>(t)][static_cast<size_t>(i)], s);
        // lookupsym is checked apart from gensym, since it must find the record without being able
        // to create one.
        ASSERT_EQ(lookupsym(names[static_cast<size_t>(i)].c_str(), nullptr), s);
    }

    const std::string absent = fresh("absent");
    long chain = -1;
    EXPECT_EQ(lookupsym(absent.c_str(), &chain), nullptr);
    // However the table finds names at this size, a miss must still report the chain given by the
    // plain remainder.
    EXPECT_EQ(chain, static_cast<long>(rawhash(absent.c_str()) % 32749));
    // These two share their first 16 characters and so their hash; in the enlarged table too, the
    // full text has to decide between them.
    const std::string a = "sixteen-prefix!!" + tag + "-one", b = "sixteen-prefix!!" + tag + "-two";
    symbol *sa = gensym(a.c_str());
    symbol *sb = gensym(b.c_str());
    EXPECT_NE(sa, sb);
    EXPECT_EQ(gensym(a.c_str()), sa);
    EXPECT_EQ(gensym(b.c_str()), sb);
    EXPECT_STREQ(sb->name, b.c_str());
}

TEST(Symbol, SymtabTotalPostsStaticCountAndCountsNewRecords)
{
    ConsoleCapture cap;
    const long before = symtab_total();
    // The whole list is compared, so this stands ahead of the later symtab_total calls, which may
    // post as well.
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"533 static symbols"});
    EXPECT_GE(before, 533);
    // "int" is a static name, so interning it adds no record and the total stays put.
    gensym("int");
    EXPECT_EQ(symtab_total(), before);
    gensym(fresh("total").c_str());
    EXPECT_EQ(symtab_total(), before + 1);
}

using SymbolContext = ruvtest::SymbolContextFixture;

TEST_F(SymbolContext, ThreeDashesTakeTheContextDigits)
{
    struct Case {
        bool inuse;
        long number;
        const char *text;
        const char *interned;
    };
    // The number is padded to three digits, so 7 gives "007". Exactly three leading dashes are
    // replaced: a fourth dash, only two, or dashes further in leave the text as it is.
    const Case cases[] = {
        {true, 7, "---bar", "007bar"},  {true, 7, "----bar", "----bar"}, {true, 7, "--bar", "--bar"},
        {true, 7, "---", "007"},        {true, 123, "---x-y", "123x-y"}, {true, 45, "a---b", "a---b"},
        {false, 7, "---bar", "---bar"},
    };
    for (const Case &c : cases) {
        // Number and flag are both set before gensym, which applies the context in force at the
        // time of the call.
        utils_setcontext(c.number);
        utils_usecontext(c.inuse);
        symbol *s = gensym(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, c.interned) << c.text;
    }
}

TEST_F(SymbolContext, FlagAndNumberAccessors)
{
    // The test relies on the fixture handing it a context that is switched off.
    EXPECT_EQ(utils_contextinuse(), 0);
    // utils_usecontext returns the previous flag, and any nonzero argument such as 5 is stored as
    // 1.
    EXPECT_EQ(utils_usecontext(5), 0);
    EXPECT_EQ(utils_contextinuse(), 1);
    EXPECT_EQ(utils_usecontext(0), 1);
    EXPECT_EQ(utils_contextinuse(), 0);
    utils_setcontext(42);
    EXPECT_EQ(utils_getcontextnumber(), 42);
    utils_setcontext(999);
    EXPECT_EQ(utils_getcontextnumber(), 999);
    utils_setcontext(0);
    EXPECT_EQ(utils_getcontextnumber(), 0);
}

TEST(Symbol, DollarSymbolsExpandWithArgumentsCountedFromOne)
{
    atom args[3];
    atom_setlong(&args[0], 5);
    atom_setfloat(&args[1], 6.5);
    atom_setsym(&args[2], gensym("foo"));
    struct Case {
        const char *text;
        long argc;
        const char *expanded;  // null: no expansion
    };
    // The leading number picks the argument and the rest is appended: "2-x" takes args[1], 6.5
    // written as "6.50", then "-x". Number 0, a number above argc, or no leading digit gives null.
    const Case cases[] = {
        {"2-x", 3, "6.50-x"}, {"1", 3, "5"},     {"3bar", 3, "foobar"}, {"2-x", 1, nullptr},
        {"4", 3, nullptr},    {"1", 0, nullptr}, {"0-x", 3, nullptr},   {"/x", 3, nullptr},
    };
    for (const Case &c : cases) {
        symbol *s = getdollsym(gensym(c.text), c.argc, args);
        if (!c.expanded) {
            EXPECT_EQ(s, nullptr) << c.text << " with " << c.argc;
        } else {
            EXPECT_EQ(s, gensym(c.expanded)) << c.text << " with " << c.argc;
        }
    }
    // The joined text stops at 1,023 characters.
    const std::string longrest = "1" + std::string(2000, 'z');
    symbol *joined = getdollsym(gensym(longrest.c_str()), 3, args);
    ASSERT_NE(joined, nullptr);
    // The limit counts the expanded argument too: "1" becomes "5", one character, which leaves
    // room for 1,022 of the 2,000 "z".
    EXPECT_EQ(std::string(joined->name), "5" + std::string(1022, 'z'));
}

TEST(Symbol, StripQuotes)
{
    struct Case {
        const char *text;
        const char *result;
    };
    // Quotes are removed when the text both starts and ends with one. A lone quote is first and
    // last character at once, so it gives the empty text.
    const Case cases[] = {
        {"\"a b\"", "a b"}, {"\"", ""}, {"\"\"", ""}, {"abc", "abc"}, {"\"abc", "\"abc"}, {"abc\"", "abc\""},
    };
    for (const Case &c : cases) EXPECT_EQ(symbol_stripquotes(gensym(c.text)), gensym(c.result)) << c.text;
    symbol *abc = gensym("abc");
    EXPECT_EQ(symbol_stripquotes(abc), abc);
}

TEST(Symbol, CompareAndSortByText)
{
    EXPECT_TRUE(symbol_compare(gensym("apple"), gensym("banana")));
    // Equal texts compare as true, so this is "not after" rather than "before"; it is no strict
    // ordering and must not be handed to std::sort as its predicate.
    EXPECT_TRUE(symbol_compare(gensym("apple"), gensym("apple")));
    EXPECT_FALSE(symbol_compare(gensym("banana"), gensym("apple")));
    EXPECT_TRUE(symbol_compare(gensym("Zed"), gensym("apple"))) << "byte-wise, upper case first";

    // The accented text starts with byte 0xC3, which must sort after "pear" as 195. Compared as a
    // signed byte it would come before the ASCII letters, and the empty text still goes first.
    const char *texts[] = {"pear", "apple", "", "Zed", "apple2", "banana", "\xC3\xA9t\xC3\xA9", "a"};
    std::vector<symbol *> syms;
    for (const char *t : texts) syms.push_back(gensym(t));
    EXPECT_EQ(symbolarray_sort(static_cast<long>(syms.size()), syms.data()), 0);
    std::vector<std::string> sorted;
    for (symbol *s : syms) sorted.push_back(s->name);
    std::vector<std::string> expected(std::begin(texts), std::end(texts));
    std::sort(expected.begin(), expected.end());  // std::string compares bytes as unsigned
    EXPECT_EQ(sorted, expected);
    // A count of zero succeeds without an array.
    EXPECT_EQ(symbolarray_sort(0, nullptr), 0);
}

TEST(Symbol, ErrorSymAndPostSymPostTheTextVerbatim)
{
    ConsoleCapture cap;
    // The percent sequences would be altered or would read absent arguments if the text were used
    // as a format string.
    error_sym(nullptr, gensym("100%s done %d"));
    post_sym(nullptr, gensym("plain %n line"));
    const auto rows = cap.rows();
    ASSERT_EQ(rows.size(), 2u);
    // The row kind separates the two calls: 1 for the error, 0 for the ordinary post.
    EXPECT_EQ(rows[0].kind, 1);
    EXPECT_EQ(rows[0].text, "100%s done %d");
    EXPECT_EQ(rows[1].kind, 0);
    EXPECT_EQ(rows[1].text, "plain %n line");
}

TEST(CommonSymbols, TableHoldsInternedSymbolsInTextOrder)
{
    common_symbols_init();  // a second call changes nothing
    common_symbols_table *table = common_symbols_gettable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, _common_symbols);
    EXPECT_EQ(CSYM(list), gensym("list"));
    EXPECT_EQ(CSYM(list), ps_list);
    EXPECT_EQ(CSYM(attr_modified), gensym("attr_modified"));
    EXPECT_EQ(CSYM(_preset), gensym("_preset"));
    EXPECT_EQ(CSYM(), ps_);

    std::vector<std::pair<symbol *, std::string>> entries;
// RUV_COMMON_SYMBOLS applies the macro to its member and text pairs, so entries follow the list's
// own order, and a symbol added to the list is tested without a change here.
#define COLLECT(member, text) entries.emplace_back(table->member, text);
    RUV_COMMON_SYMBOLS(COLLECT)
#undef COLLECT
    ASSERT_GT(entries.size(), 100u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, gensym(entries[i].second.c_str())) << entries[i].second;
        if (i > 0) {
            // Strictly less covers order and uniqueness together, so a new entry has to go at its
            // byte-wise place in the list.
            EXPECT_LT(entries[i - 1].second, entries[i].second) << "sorted and distinct";
        }
    }
    const char *named[] = {"bang",    "int",  "float",    "list",          "symbol",   "anything", "set",
                           "append",  "long", "modified", "attr_modified", "getname",  "active",   "settext",
                           "default", "free", "notify",   "willfree",      "classname"};
    for (const char *n : named) {
        // The search is by text in the collected list: gensym would create a missing name and so
        // could not show its absence.
        const bool present =
            std::any_of(entries.begin(), entries.end(), [&](const auto &e) { return e.second == n; });
        EXPECT_TRUE(present) << n;
    }
}

}  // namespace
