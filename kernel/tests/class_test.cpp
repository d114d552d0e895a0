// Classes: the record and method list class_new makes, adding and replacing methods,
// registration and its status codes and warnings, lookup by name, method lookup
// (linear and through method objects), subclassing, and the per-class extras.
#include "ruv/class.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// The object header has to stay the first member, because the pointer that object_alloc returns is
// used both as an object * and as a Thing *. The value field is the counter that thing_add_one and
// thing_add_ten change, and its offset also serves as a sample obex offset in the subclass test.
struct Thing {
    object ob;
    long value;
};

// Used here as an address to compare with newentry->fn. The tests make their instances with
// object_alloc rather than through this constructor, so its null result plays no part.
void *thing_new()
{
    return nullptr;
}
// thing_a, thing_b and thing_c do the same nothing and are told apart by address alone, so they
// have to remain three distinct functions.
void *thing_a(Thing *)
{
    return nullptr;
}
void *thing_b(Thing *)
{
    return nullptr;
}
void *thing_c(Thing *)
{
    return nullptr;
}

// Unlike the empty handlers above, this one and thing_add_ten leave a trace in the object, so a
// test can tell which function a message really reached and not just which address a look-up
// returned.
void *thing_add_one(Thing *x)
{
    x->value += 1;
    return nullptr;
}
void *thing_add_ten(Thing *x)
{
    x->value += 10;
    return nullptr;
}

// Writes the codes as decimal numbers, each followed by a comma, up to the first zero: {1, 2, 0}
// gives "1,2," and an entry without arguments gives "". The bound of 8 keeps the loop inside the
// array when no zero ends it.
std::string types_of(const messlist *m)
{
    std::string out;
    for (int i = 0; i < 8 && m->types[i]; i++) out += std::to_string((int)m->types[i]) + ",";
    return out;
}

// A unique class name per call, since namespaces live for the whole program.
std::string unique(const char *base)
{
    // The counter has no lock, so call this from the test's main thread, as the threaded tests do
    // before they start their threads. The number depends on which tests ran earlier, so keep the
    // returned string rather than writing a name out by hand.
    static int n = 0;
    return std::string("class_test_") + base + "_" + std::to_string(++n);
}

// The argument type 0 ends the type list at once, so the constructor entry takes no arguments. The
// class comes back unregistered: the calling test decides whether to register it, free it, or do
// both.
ruvclass *new_class(const std::string &name)
{
    return class_new(name.c_str(), as_method(thing_new), nullptr, sizeof(Thing), nullptr, 0);
}

// Tells by address where an entry came from: inside the class's own array, or elsewhere, as with
// the copy held in a method object. Comparing the contents would not show this, since both hold
// the same selector and function.
bool in_list(const ruvclass *c, const messlist *m)
{
    return m >= c->mlist && m < c->mlist + c->messcount;
}

}  // namespace

// ---- class_new -------------------------------------------------------------------

TEST(ClassNew, FreshClassHasHeaderClassnameAndTerminator)
{
    ruvclass *c = new_class(unique("fresh"));
    ASSERT_NE(c, nullptr);
    // The three entries are the header, "classname" and the terminator. Other tests build on this:
    // a class with n added methods has messcount n + 3, and its first added method stands at index
    // 2.
    EXPECT_EQ(c->messcount, 3);
    // Entry 0 is no method. Its selector slot holds the pointer back to the class and its type
    // bytes hold a 32-bit kind tag, which is read with memcpy because the array has another
    // element type.
    EXPECT_EQ(reinterpret_cast<ruvclass *>(c->mlist[0].sel), c);
    uint32_t kind = 0;
    std::memcpy(&kind, c->mlist[0].types, sizeof kind);
    EXPECT_EQ(kind, (uint32_t)RUV_KIND_OBEX);
    EXPECT_EQ(c->mlist[1].sel, S("classname"));
    EXPECT_EQ(c->mlist[2].sel, nullptr);
    EXPECT_EQ(c->filename, c->name);
    ASSERT_EQ(class_register(S("nobox"), c), 0);

    auto *x = static_cast<object *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    // An object points at entry 1, just past the header, so the entry right before its list is the
    // one that holds the class pointer.
    EXPECT_EQ(x->mlist, c->mlist + 1);
    EXPECT_EQ(static_cast<symbol *>(object_method(x, S("classname"))), c->name);
    object_free(x);
}

TEST(ClassNew, ConstructorTypesStopAtZeroAtGimmeAndAfterSix)
{
    // One row is one call of class_new: the leading type, the codes after it, and the text
    // types_of should give for the stored constructor entry.
    struct Case {
        std::vector<int> codes;  // passed after `type`, already ending in 0
        short type;
        std::string expected;
    };
    // A leading gimme or cant ends the list by itself, so {1, 2, 0} after atomtype_gimme leaves
    // just "8,". In the last row the type 1 is followed by seven codes, of which five are kept: 1,
    // 5, 6, 7, 1, 2 makes six.
    const Case cases[] = {
        {{0}, 0, ""},
        {{2, 3, 0}, 1, "1,2,3,"},
        {{1, 2, 0}, atomtype_gimme, "8,"},
        {{1, 0}, atomtype_cant, "9,"},
        {{5, 6, 7, 1, 2, 3, 4, 0}, 1, "1,5,6,7,1,2,"},
    };
    for (const Case &k : cases) {
        const auto &v = k.codes;
        // A vector can't be spread into variable arguments, so the call below passes eight values
        // for each row and this fills the places past the row's end with 0. The row's own 0 comes
        // first, so the padding isn't part of the list.
        auto at = [&](size_t i) { return i < v.size() ? v[i] : 0; };
        ruvclass *c = class_new(unique("ctor").c_str(), as_method(thing_new), nullptr, sizeof(Thing), nullptr,
                                k.type, at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(types_of(c->newentry), k.expected) << "type " << k.type;
        EXPECT_EQ(c->newentry->fn, as_method(thing_new));
        EXPECT_EQ(c->newentry->sel, c->name);
        // Checked for the overlong row too: a list cut at six codes still has a zero after the
        // sixth, so a reader that stops at zero stops there.
        EXPECT_EQ(c->newentry->types[6], 0);
        class_free(c);
    }
}

// ---- methods ------------------------------------------------------------------------

TEST(ClassMethods, SameSelectorReplacesInPlaceAndKeepsTheCount)
{
    ruvclass *c = new_class(unique("replace"));
    class_addmethod(c, as_method(thing_a), "a", atomtype_long, 0);
    class_addmethod(c, as_method(thing_b), "b", 0);
    // Three entries of a fresh class plus two methods. The first method takes index 2, where the
    // terminator stood, and the terminator moves towards the end with each addition.
    ASSERT_EQ(c->messcount, 5);
    EXPECT_EQ(c->mlist[2].sel, S("a"));

    // The second "a" differs in function and in types, which shows that the whole entry is
    // rewritten: the old long (1) is gone and the codes read 2, 3. "b" must stay at index 3, so
    // nothing was removed and appended again.
    class_addmethod(c, as_method(thing_c), "a", atomtype_float, atomtype_sym, 0);
    EXPECT_EQ(c->messcount, 5);
    EXPECT_EQ(c->mlist[2].sel, S("a"));
    EXPECT_EQ(c->mlist[2].fn, as_method(thing_c));
    EXPECT_EQ(types_of(&c->mlist[2]), "2,3,");
    EXPECT_EQ(c->mlist[3].sel, S("b"));

    // class_getmethod_object returns a plain object *. The cast reaches the entry and the
    // overridden mark that a method_object holds behind its header.
    auto *mo = reinterpret_cast<method_object *>(class_getmethod_object(c, S("a")));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->entry.fn, as_method(thing_c));
    EXPECT_EQ(mo->overridden, 0) << "a class without a superclass overrides nothing";
    class_free(c);
}

TEST(ClassMethods, LongListsReplaceInPlaceWhereverTheEntryStands)
{
    // Lists long enough to be looked up by selector rather than walked, across the
    // list's growth: each selector added again keeps its place and the count, and one
    // added once more after growth still lands at the end.
    for (int count : {20, 40, 100, 300, 1000}) {
        SCOPED_TRACE(count);
        ruvclass *c = new_class(unique("long"));
        for (int i = 0; i < count; ++i)
            class_addmethod(c, as_method(thing_a), ("m" + std::to_string(i)).c_str(), atomtype_long, 0);
        ASSERT_EQ(c->messcount, count + 3);
        // The two first, the middle and the two last selectors. With count 20 these are m0, m1,
        // m10, m18 and m19, and m19 stands at index 21, right before the terminator at 22.
        for (int i : {0, 1, count / 2, count - 2, count - 1}) {
            const std::string sel = "m" + std::to_string(i);
            class_addmethod(c, as_method(thing_b), sel.c_str(), 0);
            EXPECT_EQ(c->messcount, count + 3) << sel << " appended a second time";
            EXPECT_EQ(c->mlist[2 + i].sel, S(sel.c_str()));
            EXPECT_EQ(c->mlist[2 + i].fn, as_method(thing_b)) << sel;
        }
        // The first "after" takes the terminator's old index, count + 2, and raises the count to
        // count + 4. The second has to find that fresh entry and replace it, so the count stays
        // there.
        class_addmethod(c, as_method(thing_c), "after", 0);
        class_addmethod(c, as_method(thing_b), "after", 0);
        EXPECT_EQ(c->messcount, count + 4);
        EXPECT_EQ(c->mlist[count + 2].sel, S("after"));
        EXPECT_EQ(c->mlist[count + 2].fn, as_method(thing_b));
        // m1 was among the selectors replaced above and m3 was not, for every count in the list,
        // so the pair shows that a replacement changed its own entry and left a neighbour alone.
        EXPECT_EQ(class_method(c, S("m1")), as_method(thing_b));
        EXPECT_EQ(class_method(c, S("m3")), as_method(thing_a));
        class_free(c);
    }
}

TEST(ClassMethods, ReplacingMarksOverriddenOnlyWithASuperclass)
{
    ruvclass *base = new_class(unique("base"));
    class_addmethod(base, as_method(thing_a), "a", 0);
    ruvclass *sub = new_class(unique("sub"));
    // Subclassing comes before the subclass adds its own "a". The inherited entry is then already
    // in the list of sub, so the addition replaces it and sets the overridden mark; base keeps
    // thing_a in its own list.
    class_subclass(base, sub);
    class_addmethod(sub, as_method(thing_b), "a", 0);

    auto *mo = reinterpret_cast<method_object *>(class_getmethod_object(sub, S("a")));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->entry.fn, as_method(thing_b));
    EXPECT_EQ(mo->overridden, 1);
    EXPECT_EQ(class_method(sub, S("a")), as_method(thing_b));
    EXPECT_EQ(class_method(base, S("a")), as_method(thing_a));
    // The subclass goes first, since its superclass field still points at base.
    class_free(sub);
    class_free(base);
}

TEST(ClassMethods, SeventhTypeCodeIsReportedAndKept)
{
    ruvclass *c = new_class(unique("many"));
    // The capture starts after the class is made, so it holds just what the two additions print.
    // Six codes must print nothing, and the seventh brings exactly one message.
    ConsoleCapture cap;
    class_addmethod(c, as_method(thing_a), "six", 1, 1, 1, 1, 1, 1, 0);
    EXPECT_TRUE(cap.texts().empty());
    class_addmethod(c, as_method(thing_a), "seven", 1, 2, 3, 4, 5, 6, 7, 0);
    EXPECT_EQ(cap.texts(POST_KIND_BUG), std::vector<std::string>{"class_addmethod: too many args!"});
    // The report doesn't refuse the method. The entry has eight type slots, so seven codes and the
    // closing zero fit, in contrast to a constructor's list, which is cut after six.
    EXPECT_EQ(types_of(class_fastmess(c, S("seven"))), "1,2,3,4,5,6,7,");
    class_free(c);
}

// These four answer a null class with a status code. The look-ups class_method and class_mess
// behave differently: they hand back something that can be called, as a later test shows.
TEST(ClassMethods, NullClassIsRefused)
{
    EXPECT_EQ(class_addmethod(nullptr, as_method(thing_a), "a", 0), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(class_addattr(nullptr, nullptr), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(class_register(S("nobox"), nullptr), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(class_free(nullptr), RUV_ERR_INVALID_PTR);
}

// A registered class that is freed leaves its namespace: a look-up by its name finds
// nothing (not the freed record), and the name can be registered again; a class of that
// name registered by someone else stays where it is when a refused duplicate is freed.
TEST(ClassRegistration, AFreedClassLeavesItsNamespace)
{
    // One name is shared by three records in turn, so that the look-ups below tell by pointer
    // which record the namespace holds.
    const std::string name = unique("freed");
    ruvclass *first = new_class(name);
    ASSERT_EQ(class_register(S("box"), first), RUV_ERR_NONE);
    ASSERT_EQ(class_findbyname(S("box"), S(name.c_str())), first);
    EXPECT_EQ(class_free(first), RUV_ERR_NONE);
    // The exact and the case-free look-up are both asked, as an entry left behind for either would
    // lead to the freed record.
    EXPECT_EQ(class_getifloaded(S("box"), S(name.c_str())), nullptr);
    EXPECT_EQ(class_getifloaded_casefree(S("box"), S(name.c_str())), nullptr);

    ruvclass *again = new_class(name);
    ASSERT_EQ(class_register(S("box"), again), RUV_ERR_NONE);
    EXPECT_EQ(class_findbyname(S("box"), S(name.c_str())), again);
    ruvclass *duplicate = new_class(name);
    EXPECT_EQ(class_register(S("box"), duplicate), RUV_ERR_DUPLICATE);
    EXPECT_EQ(class_free(duplicate), RUV_ERR_NONE);
    EXPECT_EQ(class_findbyname(S("box"), S(name.c_str())), again);
    EXPECT_EQ(class_free(again), RUV_ERR_NONE);
}

TEST(ClassMethods, FreeIsAlwaysObjectFreeAndMissingIsMethodFalse)
{
    ruvclass *c = new_class(unique("free"));
    // The class never added "free", yet the look-up gives object_free. For a selector that is
    // missing, class_method gives method_false, so its result can be called without a null test.
    EXPECT_EQ(class_method(c, S("free")), as_method(object_free));
    EXPECT_EQ(class_method(c, S("nosuch")), as_method(method_false));
    EXPECT_EQ(class_method(nullptr, S("nosuch")), as_method(method_false));
    EXPECT_EQ(class_mess(c, S("free"))->fn, as_method(object_free));
    EXPECT_EQ(class_mess(nullptr, S("a"))->sel, S("nonmethod"));
    EXPECT_EQ(class_mess(nullptr, S("a"))->fn, as_method(method_false));
    EXPECT_EQ(class_fastmess(c, S("nosuch")), nullptr);
    class_free(c);
}

TEST(ClassMethods, LongListsAreServedFromMethodObjectsAfterRegistration)
{
    ruvclass *c = new_class(unique("long"));
    std::vector<std::string> sels;
    for (int i = 0; i < 25; i++) {
        sels.push_back("m" + std::to_string(i));
        class_addmethod(c, as_method(thing_a), sels.back().c_str(), atomtype_long, 0);
    }
    // 25 methods plus the three fixed entries make 28. If the limit were raised to 28 or more, the
    // class would count as short and the checks below would not reach the method objects, so the
    // test stops here instead.
    ASSERT_GT(c->messcount, CLASS_FASTMESS_SCAN_LIMIT);

    messlist *before = class_fastmess(c, S("m24"));
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(in_list(c, before)) << "unregistered classes are scanned";

    ASSERT_EQ(class_register(S("nobox"), c), 0);
    for (const std::string &s : sels) {
        // After registration the same question gives an address outside the array: the entry
        // inside the selector's method object. It has to be that very entry, not an equal one,
        // which is why the pointers are compared.
        messlist *after = class_fastmess(c, S(s.c_str()));
        ASSERT_NE(after, nullptr) << s;
        EXPECT_FALSE(in_list(c, after)) << s;
        EXPECT_EQ(after, &reinterpret_cast<method_object *>(class_getmethod_object(c, S(s.c_str())))->entry);
        EXPECT_EQ(after->sel, S(s.c_str()));
    }
    // m24 is the last selector added, so m25 is a miss and the long path answers it with null.
    EXPECT_EQ(class_fastmess(c, S("m25")), nullptr);

    // A short registered list is still scanned.
    ruvclass *small = new_class(unique("short"));
    class_addmethod(small, as_method(thing_a), "only", 0);
    ASSERT_EQ(class_register(S("nobox"), small), 0);
    EXPECT_TRUE(in_list(small, class_fastmess(small, S("only"))));
}

// A long registered list answers a selector it found before without searching again,
// until a method changes: the replacing method is the one the next message calls.
TEST(ClassMethods, AMethodReplacedAfterRegistrationAnswersTheNextMessage)
{
    ruvclass *c = new_class(unique("replaced"));
    for (int i = 0; i < 25; i++) class_addmethod(c, as_method(thing_a), ("r" + std::to_string(i)).c_str(), 0);
    // Adding r7 a second time puts a counting function in place of thing_a while the class is
    // still unregistered. From here on the object's value shows which function the message called.
    class_addmethod(c, as_method(thing_add_one), "r7", 0);
    ASSERT_EQ(class_register(S("nobox"), c), 0);
    auto *x = static_cast<Thing *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    // Set by hand, so that the sums below start from a known number.
    x->value = 0;
    const auto send = [x] { typedmess(x, S("r7"), 0, nullptr); };
    send();
    // The same message is sent twice before anything changes, so the second one can be answered
    // from a remembered find. Both have to reach thing_add_one, giving 2.
    send();
    EXPECT_EQ(x->value, 2);
    // The new function adds ten, so 2 becomes 12. A remembered thing_add_one would give 3 instead.
    // Changing back afterwards gives 13, where a stale thing_add_ten would give 22.
    class_addmethod(c, as_method(thing_add_ten), "r7", 0);
    send();
    EXPECT_EQ(x->value, 12) << "the replacing method";
    class_addmethod(c, as_method(thing_add_one), "r7", 0);
    send();
    EXPECT_EQ(x->value, 13);
    object_free(x);
}

TEST(ClassMethods, ClassesAddedToInTurnAndMadeAgainAfterOthersWereFreedKeepEveryMethod)
{
    // Methods go to two classes in turn, each list growing at its own pace; then classes
    // of many sizes are freed and new ones made, which may take the records and lists
    // of the freed ones at the same addresses with other capacities. Every method lands
    // once, at the end of its own class's list, and is found there.
    auto check = [](ruvclass *c, const std::string &prefix, int count) {
        // A failed ASSERT inside a lambda leaves the lambda and not the test. A wrong count
        // therefore skips the loop below, which indexes the list by that count, and the test goes
        // on with its next step.
        ASSERT_EQ(c->messcount, count + 3);
        for (int i = 0; i < count; ++i) {
            const std::string sel = prefix + std::to_string(i);
            EXPECT_EQ(c->mlist[2 + i].sel, S(sel.c_str())) << sel;
            EXPECT_EQ(class_method(c, S(sel.c_str())), as_method(i % 2 ? thing_a : thing_b)) << sel;
        }
        EXPECT_EQ(c->mlist[count + 2].sel, nullptr);
    };
    // Odd numbers get thing_a and even ones thing_b, the same rule that check uses. Change both
    // together, or every look-up in check will seem wrong.
    auto add = [](ruvclass *c, const std::string &prefix, int i) {
        class_addmethod(c, as_method(i % 2 ? thing_a : thing_b), (prefix + std::to_string(i)).c_str(), 0);
    };
    ruvclass *one = new_class(unique("turn"));
    ruvclass *two = new_class(unique("turn"));
    // Class one gets a method in each of the 70 steps. Class two gets one when i divides by 3,
    // that is at 0, 3, and so on to 69, which makes 24 methods numbered 0 to 23.
    for (int i = 0; i < 70; ++i) {
        add(one, "t1_", i);
        if (i % 3 == 0) add(two, "t2_", i / 3);
    }
    check(one, "t1_", 70);
    check(two, "t2_", 24);
    class_free(one);
    class_free(two);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Gives the sizes 1, 8, 15, 22, 29, 36, 3, 10, 17, 24, 31 and 38. Short lists follow long
        // ones and the other way round, so a reused block rarely fits the size it had before.
        const int count = (round * 7) % 40 + 1;
        ruvclass *c = new_class(unique("again"));
        for (int i = 0; i < count; ++i) add(c, "r_", i);
        check(c, "r_", count);
        class_free(c);
    }
}

TEST(ClassMethods, MethodsAddedFromTwoThreadsInTurnReplaceWhatTheOtherAdded)
{
    // Two threads add methods to one class in turn, each addition between two of the
    // other's; then each adds its own first selector again, and every selector the other
    // added but its last: each of those replaces its entry in place, whoever appended
    // it, at every length of list (walked, and looked up by selector).
    for (int count : {6, 40, 400}) {
        SCOPED_TRACE(count);
        ruvclass *c = new_class(unique("threads"));
        std::mutex turn_lock;
        std::condition_variable turn_changed;
        int turn = 0;
        // turn is shared by both threads: even values belong to side 0 and odd ones to side 1, and
        // turn / 2 is the step number. Turn 5, for example, is step 2 of side 1. Each side takes 2
        // * count turns.
        const auto in_turn = [&](int side, auto &&step) {
            for (int round = 0; round < 2 * count; ++round) {
                // The lock is held while the step runs, so two additions never overlap and the
                // order of the entries is fixed. It is released at the end of the round, which
                // lets the other side, woken by notify_all, take its turn.
                std::unique_lock<std::mutex> hold(turn_lock);
                turn_changed.wait(hold, [&] { return turn % 2 == side; });
                step(turn / 2);
                ++turn;
                turn_changed.notify_all();
            }
        };
        const auto sel = [](int side, int i) { return "s" + std::to_string(side) + "_" + std::to_string(i); };
        const auto work = [&](int side) {
            // With count 6, steps 0 to 5 append the side's own selectors, step 6 adds its first
            // one again with thing_c, and steps 7 to 11 replace the other side's selectors 0 to 4.
            // The other side's number 5 is left untouched.
            in_turn(side, [&](int i) {
                if (i < count)
                    class_addmethod(c, as_method(thing_a), sel(side, i).c_str(), 0);
                else if (i == count)
                    class_addmethod(c, as_method(thing_c), sel(side, 0).c_str(), 0);
                else
                    class_addmethod(c, as_method(thing_b), sel(1 - side, i - count - 1).c_str(), 0);
            });
        };
        std::thread first(work, 0), second(work, 1);
        first.join();
        second.join();
        // Both threads are joined before the list is read. Had any replacement been appended
        // instead, the count would be above 2 * count + 3.
        ASSERT_EQ(c->messcount, 2 * count + 3);
        for (int i = 0; i < count; ++i)
            for (int side : {0, 1}) {
                const std::string s = sel(side, i);
                // The sides alternated, so their entries alternate too: s1_2 stands at index 2 + 4
                // + 1 = 7.
                EXPECT_EQ(c->mlist[2 + 2 * i + side].sel, S(s.c_str())) << s;
                // The thing_c entries don't last, because the other side replaces selector 0 in
                // its next step. In the end thing_b stands everywhere except at each side's last
                // selector, which keeps thing_a.
                EXPECT_EQ(class_method(c, S(s.c_str())), as_method(i < count - 1 ? thing_b : thing_a)) << s;
            }
        class_free(c);
    }
}

TEST(ClassMethods, ObjectsMadeBeforeTheListGrewStillFindTheirClass)
{
    ruvclass *c = new_class(unique("grow"));
    // Made while the list has its three first entries. The object keeps a pointer to that list,
    // and thirty further methods make the list grow after this, possibly to another address.
    auto *early = static_cast<object *>(object_alloc(c));
    for (int i = 0; i < 30; i++) class_addmethod(c, as_method(thing_a), ("g" + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(object_class(early), c);
    // g29 was added long after the object was made, so the object has to see the class's present
    // list and not the one it started with.
    EXPECT_EQ(object_getmethod(early, S("g29")), as_method(thing_a));
    object_free(early);
    class_free(c);
}

// Method objects are made when first asked for; what they hold must be what
// making them at once would have given.
TEST(ClassMethods, MethodObjectsMadeLaterHoldTheLatestEntries)
{
    ruvclass *c = new_class(unique("later"));
    for (int i = 0; i < 25; i++) class_addmethod(c, as_method(thing_a), ("p" + std::to_string(i)).c_str(), 0);
    // Replaces p3 with another function and an added type before any method object is made, so an
    // object built from the first entry would show thing_a and no types.
    class_addmethod(c, as_method(thing_b), "p3", atomtype_sym, 0);
    ASSERT_EQ(class_register(S("nobox"), c), 0);

    // A miss answers null; a hit answers from the table.
    EXPECT_EQ(class_fastmess(c, S("nosuch")), nullptr);
    messlist *m = class_fastmess(c, S("p3"));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(in_list(c, m)) << "a registered long list answers from its method objects";
    EXPECT_EQ(m->fn, as_method(thing_b)) << "the replacing entry, not the first one";
    EXPECT_EQ(types_of(m), "3,");
    EXPECT_EQ(m, &reinterpret_cast<method_object *>(class_getmethod_object(c, S("p3")))->entry);

    auto *methods = static_cast<hashtab *>(class_extra_lookup(c, S("methods")));
    ASSERT_NE(methods, nullptr);
    // 25 selectors, not 26 for the 26 additions: the repeated p3 shares one object, and the fixed
    // "classname" entry has none in this table.
    EXPECT_EQ(hashtab_getsize(methods), 25);
    EXPECT_EQ(class_getmethod_object(c, S("nosuch")), nullptr);

    // A method added after the objects were made gets its own at once.
    class_addmethod(c, as_method(thing_c), "late", 0);
    object *late = class_getmethod_object(c, S("late"));
    ASSERT_NE(late, nullptr);
    // The look-up has to return the entry inside the new object, so a method added late is served
    // from the same table as the others.
    EXPECT_EQ(class_fastmess(c, S("late")), &reinterpret_cast<method_object *>(late)->entry);
}

// A short class is asked for its method objects only by name.
TEST(ClassMethods, AShortClassMakesItsMethodObjectsWhenOneIsAskedFor)
{
    ruvclass *c = new_class(unique("shortlater"));
    class_addmethod(c, as_method(thing_a), "one", atomtype_long, 0);
    class_addmethod(c, as_method(thing_b), "two", 0);
    ASSERT_EQ(class_register(S("nobox"), c), 0);
    // Four or five entries are a short list, so this look-up returns a pointer into the array and
    // needs no method object.
    EXPECT_TRUE(in_list(c, class_fastmess(c, S("two"))));
    auto *mo = reinterpret_cast<method_object *>(class_getmethod_object(c, S("one")));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(mo->entry.fn, as_method(thing_a));
    EXPECT_EQ(types_of(&mo->entry), "1,");
    // The attribute is set on the method object itself. Reading it back through a second
    // class_getmethod_object call shows that the same object is returned again, as a freshly made
    // one would lack it.
    ASSERT_EQ(object_addattr_parse(mo, "undocumented", S("long"), 0, "1"), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, S("one")), S("undocumented")), 1);
    EXPECT_NE(class_getmethod_object(c, S("two")), nullptr);
}

// Asking whether an object answers a message (zgetfn) wants only the function: a
// long registered class answers from its list and leaves its method objects to the
// first look-up that needs them, as the application's class of hundreds is asked at
// start-up.
TEST(ClassMethods, AskingForAFunctionLeavesTheMethodObjectsUnmade)
{
    ruvclass *c = new_class(unique("fnonly"));
    for (int i = 0; i < 25; i++) class_addmethod(c, as_method(thing_a), ("f" + std::to_string(i)).c_str(), 0);
    class_addmethod(c, as_method(thing_b), "f7", 0);
    ASSERT_EQ(class_register(S("nobox"), c), 0);
    object *x = static_cast<object *>(object_alloc(c));
    ASSERT_NE(x, nullptr);

    EXPECT_EQ(zgetfn(x, S("f7")), as_method(thing_b)) << "the replacing entry";
    EXPECT_EQ(zgetfn(x, S("f24")), as_method(thing_a));
    // zgetfn answers a missing selector with null, while class_method below answers the same
    // question with method_false.
    EXPECT_EQ(zgetfn(x, S("nosuch")), nullptr);
    EXPECT_EQ(class_method(c, S("f7")), as_method(thing_b));
    EXPECT_EQ(class_method(c, S("nosuch")), as_method(method_false));
    // This has to be checked before class_fastmess is called for the first time, since that call
    // makes the method objects.
    EXPECT_EQ(c->methodobjects, nullptr);

    // A message's look-up makes them, and the answers stay the same.
    messlist *m = class_fastmess(c, S("f7"));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(c->methodobjects, nullptr);
    EXPECT_FALSE(in_list(c, m));
    EXPECT_EQ(zgetfn(x, S("f7")), as_method(thing_b));
    EXPECT_EQ(zgetfn(x, S("nosuch")), nullptr);
    object_free(x);
}

TEST(ClassMethods, StickyMethodAttributesReachOnlyTheMethodsAddedWhileSet)
{
    ruvclass *c = new_class(unique("stickylater"));
    class_addmethod(c, as_method(thing_a), "before", 0);
    object *mark = attribute_new_parse("undocumented", S("long"), 0, "1");
    // From this call until class_sticky_clear, methods added to the class take a copy of the
    // attribute. It is not applied to "before", which is already in the list.
    ASSERT_EQ(class_sticky(c, S("sticky_method"), S("undocumented"), mark), RUV_ERR_NONE);
    class_addmethod(c, as_method(thing_a), "during", 0);
    class_sticky_clear(c, S("sticky_method"), S("undocumented"));
    class_addmethod(c, as_method(thing_a), "after", 0);
    ASSERT_EQ(class_register(S("nobox"), c), 0);
    // The objects are asked for after the attribute was cleared, so "during" can read 1 only if
    // its mark was kept from the time it was added.
    for (auto [sel, marked] : {std::pair{"before", 0L}, {"during", 1L}, {"after", 0L}}) {
        object *mo = class_getmethod_object(c, S(sel));
        ASSERT_NE(mo, nullptr) << sel;
        EXPECT_EQ(object_attr_getlong(mo, S("undocumented")), marked) << sel;
    }
}

// A long class keeps its methods' objects for their first look-up even while sticky
// method attributes are set: each object made then carries copies of the sticky
// attributes in force when its method was last added (their values then, though the
// attributes set later replaced or cleared them, and the ones given were freed).
TEST(ClassMethods, StickyMethodAttributesReachMethodObjectsMadeOnTheirFirstLookUp)
{
    ruvclass *c = new_class(unique("stickydeferred"));
    // These 25 methods make the class long before the first sticky attribute is set, and they must
    // end up without attributes.
    for (int i = 0; i < 25; i++)
        class_addmethod(c, as_method(thing_a), ("plain" + std::to_string(i)).c_str(), 0);
    auto sticky = [&](const char *name, symbol *type, const char *value) {
        object *a = attribute_new_parse(name, type, 0, value);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(class_sticky(c, S("sticky_method"), S(name), a), RUV_ERR_NONE);
    };
    sticky("undocumented", S("long"), "1");
    class_addmethod(c, as_method(thing_a), "a1", 0);
    class_addmethod(c, as_method(thing_a), "a2", 0);
    sticky("undocumented", S("long"), "2");  // replaces (and frees) the first
    class_addmethod(c, as_method(thing_a), "b1", 0);
    sticky("label", S("symbol"), "Open");
    class_addmethod(c, as_method(thing_a), "c1", 0);
    class_sticky_clear(c, S("sticky_method"), S("label"));
    class_addmethod(c, as_method(thing_a), "d1", 0);
    class_addmethod(c, as_method(thing_b), "a1", 0);  // added again: as of now
    class_sticky_clear(c, S("sticky_method"), S("all"));
    class_addmethod(c, as_method(thing_a), "e1", 0);
    ASSERT_EQ(class_register(S("nobox"), c), 0);
    EXPECT_EQ(c->methodobjects, nullptr) << "made before anything asked for one";

    // The expected values follow the order above: a2 was added while the value was 1 and keeps it.
    // a1 was added again when it was 2 and the label had been cleared, so it has 2 and no label.
    // c1 alone falls in the label's span, and e1 comes after everything was cleared.
    const struct {
        const char *sel;
        long undocumented;  // 0: none
        const char *label;  // null: none
    } cases[] = {
        {"plain3", 0, nullptr}, {"a1", 2, nullptr}, {"a2", 1, nullptr}, {"b1", 2, nullptr},
        {"c1", 2, "Open"},      {"d1", 2, nullptr}, {"e1", 0, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.sel);
        object *mo = class_getmethod_object(c, S(k.sel));
        ASSERT_NE(mo, nullptr);
        // object_attr_getlong gives 0 for the rows that have no such attribute, so the value alone
        // would not tell a missing attribute from one set to 0. Presence is therefore checked on
        // its own.
        EXPECT_EQ(object_attr_get(mo, S("undocumented")) != nullptr, k.undocumented != 0);
        EXPECT_EQ(object_attr_getlong(mo, S("undocumented")), k.undocumented);
        EXPECT_EQ(object_attr_get(mo, S("label")) != nullptr, k.label != nullptr);
        if (k.label) {
            EXPECT_EQ(object_attr_getsym(mo, S("label")), S(k.label));
        }
    }
    EXPECT_EQ(reinterpret_cast<method_object *>(class_getmethod_object(c, S("a1")))->entry.fn,
              as_method(thing_b));
    // Each object has copies of its own.
    EXPECT_NE(object_attr_get(class_getmethod_object(c, S("b1")), S("undocumented")),
              object_attr_get(class_getmethod_object(c, S("c1")), S("undocumented")));
}

TEST(ClassMethods, SubclassesAliasesAndCopiesSeeTheMethodObjectsOfTheirSource)
{
    ruvclass *base = new_class(unique("srcbase"));
    for (int i = 0; i < 22; i++)
        class_addmethod(base, as_method(thing_a), ("s" + std::to_string(i)).c_str(), 0);
    ASSERT_EQ(class_register(S("nobox"), base), 0);

    symbol *alias = S(unique("srcalias").c_str());
    ASSERT_EQ(class_alias(base, alias), 0);
    ruvclass *a = class_getifloaded(S("nobox"), alias);
    ASSERT_NE(a, nullptr);
    // Same pointer, not an equal copy: an alias and its class share their method objects. The
    // subclass made further down behaves differently and gets objects of its own.
    EXPECT_EQ(class_getmethod_object(a, S("s1")), class_getmethod_object(base, S("s1")));
    EXPECT_EQ(class_fastmess(a, S("s21")), class_fastmess(base, S("s21")));

    // The attribute has to be on the base's method object before class_subclass runs, because that
    // call is what copies the method and its attribute to the subclass.
    object_addattr_parse(class_getmethod_object(base, S("s1")), "undocumented", S("long"), 0, "1");
    // No constructor is passed, as a subclass can take its superclass's.
    ruvclass *sub = class_new(unique("srcsub").c_str(), nullptr, nullptr, sizeof(Thing), nullptr, 0);
    ASSERT_EQ(class_subclass(base, sub), 0);
    object *inherited = class_getmethod_object(sub, S("s1"));
    ASSERT_NE(inherited, nullptr);
    EXPECT_NE(inherited, class_getmethod_object(base, S("s1")));
    EXPECT_EQ(object_attr_getlong(inherited, S("undocumented")), 1)
        << "the property is copied with the method";
    class_free(sub);
}

// An alias made before its class's method objects are: whichever of the two, or an
// alias of the alias, is asked first, each answers with the class's one table, and an
// object made by the alias's name answers the class's messages.
TEST(ClassAlias, AnAliasMadeBeforeItsClassHasMethodObjectsSharesThemWhoeverAsksFirst)
{
    enum class First { Class, Alias, AliasOfAlias, AMessageToAnAliasObject };
    // Each way of asking needs a new class. Once anyone has asked, the table exists and the
    // question of who comes first is settled for that class.
    for (First first : {First::Class, First::Alias, First::AliasOfAlias, First::AMessageToAnAliasObject}) {
        SCOPED_TRACE(static_cast<int>(first));
        ruvclass *c = new_class(unique("waits"));
        for (int i = 0; i < 30; i++)
            class_addmethod(c, as_method(thing_a), ("w" + std::to_string(i)).c_str(), 0);
        class_addmethod(c, as_method(thing_b), "w7", 0);
        ASSERT_EQ(class_register(S("nobox"), c), 0);
        ASSERT_EQ(c->methodobjects, nullptr);
        symbol *alias = S(unique("waitalias").c_str()), *second = S(unique("waitalias2").c_str());
        ASSERT_EQ(class_alias(c, alias), 0);
        ruvclass *a = class_getifloaded(S("nobox"), alias);
        ASSERT_NE(a, nullptr);
        // An alias is aliased in turn, so b reaches the class through a, and its look-ups have to
        // end at the same table all the same.
        ASSERT_EQ(class_alias(a, second), 0);
        ruvclass *b = class_getifloaded(S("nobox"), second);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->methodobjects, nullptr) << "nothing made for the alias alone";

        object *x = nullptr;
        switch (first) {
        case First::Class: EXPECT_NE(class_getmethod_object(c, S("w3")), nullptr); break;
        case First::Alias: EXPECT_NE(class_getmethod_object(a, S("w3")), nullptr); break;
        case First::AliasOfAlias: EXPECT_NE(class_fastmess(b, S("w3")), nullptr); break;
        case First::AMessageToAnAliasObject:
            x = static_cast<object *>(object_alloc(a));
            ASSERT_NE(x, nullptr);
            // zgetfn is asked first, while no method objects exist, and has to find the replacing
            // function through the alias's list.
            EXPECT_EQ(zgetfn(x, S("w7")), as_method(thing_b));
            EXPECT_NE(object_getmethod(x, S("w7")), nullptr);
            break;
        }
        // The class and both aliases get the same questions, and the answers are compared by
        // pointer with those of the class. Equal contents in separate tables would fail here.
        for (ruvclass *k : {c, a, b}) {
            for (const char *sel : {"w0", "w7", "w29"})
                EXPECT_EQ(class_getmethod_object(k, S(sel)), class_getmethod_object(c, S(sel))) << sel;
            EXPECT_EQ(class_fastmess(k, S("w7")), class_fastmess(c, S("w7")));
            EXPECT_EQ(class_fastmess(k, S("w7"))->fn, as_method(thing_b));
            EXPECT_EQ(class_fastmess(k, S("nosuch")), nullptr);
            EXPECT_EQ(class_extra_lookup(k, S("methods")), class_extra_lookup(c, S("methods")));
        }
        EXPECT_EQ(a->methodobjects, c->methodobjects);
        EXPECT_NE(c->methodobjects, nullptr);
        if (x) object_free(x);
    }
}

// The first look-ups of a registered class may come from several threads at once:
// each must find the one method object of its selector.
TEST(ClassMethods, FirstLookupsFromSeveralThreadsFindTheSameMethodObjects)
{
    // A clash between threads shows up just now and then, so the attempt is repeated. Each round
    // takes a new class, because the objects are made once, on the first look-up.
    for (int round = 0; round < 20; round++) {
        ruvclass *c = new_class(unique("threads"));
        for (int i = 0; i < 30; i++)
            class_addmethod(c, as_method(thing_a), ("t" + std::to_string(i)).c_str(), 0);
        ASSERT_EQ(class_register(S("nobox"), c), 0);
        // The vector has its full size before the threads start and thread t writes slot t alone,
        // so the results need no lock. The joins below come before the slots are read.
        std::vector<messlist *> found(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < found.size(); t++)
            threads.emplace_back(
                [&, t] { found[t] = class_fastmess(c, S(("t" + std::to_string(t)).c_str())); });
        for (auto &t : threads) t.join();
        for (size_t t = 0; t < found.size(); t++) {
            symbol *sel = S(("t" + std::to_string(t)).c_str());
            auto *mo = reinterpret_cast<method_object *>(class_getmethod_object(c, sel));
            ASSERT_NE(mo, nullptr);
            EXPECT_EQ(found[t], &mo->entry) << "round " << round << ", " << sel->name;
        }
        // Thirty selectors give thirty entries, however many threads asked at the same time.
        EXPECT_EQ(hashtab_getsize(static_cast<hashtab *>(class_extra_lookup(c, S("methods")))), 30);
    }
}

// ---- registration ------------------------------------------------------------------------

TEST(ClassRegister, StatusCodesAndTheFirstClassStays)
{
    // Four records under one name, two for each namespace, so a look-up's result tells by pointer
    // which registration won.
    const std::string name = unique("dup");
    ruvclass *first = new_class(name);
    ruvclass *second = new_class(name);
    ruvclass *boxfirst = new_class(name);
    ruvclass *boxsecond = new_class(name);

    struct Case {
        const char *ns;
        ruvclass *c;
        ruv_err expected;
    };
    // The rows run in this order and depend on it: second is refused because first already holds
    // the name in "nobox". The same name is accepted in "box", since a name has to be unique
    // within one namespace only.
    const Case cases[] = {
        {nullptr, first, RUV_ERR_NONE},  // null namespace is "nobox"
        {"nobox", second, RUV_ERR_DUPLICATE},  {"box", boxfirst, RUV_ERR_NONE},
        {"box", boxsecond, RUV_ERR_DUPLICATE}, {"nobox", nullptr, RUV_ERR_INVALID_PTR},
    };
    for (const Case &k : cases)
        EXPECT_EQ(class_register(k.ns ? S(k.ns) : nullptr, k.c), k.expected) << (k.ns ? k.ns : "(null)");

    EXPECT_EQ(class_getifloaded(S("nobox"), S(name.c_str())), first);
    EXPECT_EQ(class_getifloaded(nullptr, S(name.c_str())), first);
    EXPECT_EQ(class_getifloaded(S("box"), S(name.c_str())), boxfirst);
    EXPECT_TRUE(class_is_box(boxfirst));
    EXPECT_EQ(class_namespace(first), S("nobox"));
    EXPECT_EQ(class_namespace(boxfirst), S("box"));
    EXPECT_EQ(class_namespace(second), ps_) << "a refused class records no namespace";
}

TEST(ClassRegister, ALookUpFollowsItsTableWhenTheNameIsGivenAnotherClassOrTakenOut)
{
    // Found classes are remembered by the table entry that held them: a name that
    // changes hands, leaves the table and comes back must be answered as it is now.
    const std::string name = unique("changing");
    // A namespace of the tests' own, because its table is edited directly below.
    symbol *space = S("class_test_space");
    ruvclass *first = new_class(name);
    ruvclass *other = new_class(name);
    ASSERT_EQ(class_register(space, first), 0);
    // Asked twice, so that the second answer can come from the remembered find that the following
    // steps then make stale.
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(class_getifloaded(space, S(name.c_str())), first);
    hashtab *table = class_namespace_fromsym(space);
    // The table is changed directly and not through class_register, so the look-up has to notice
    // the change from the table itself.
    ASSERT_EQ(hashtab_storeflags(table, S(name.c_str()), other, ELEMENT_PLAIN), 0);
    EXPECT_EQ(class_getifloaded(space, S(name.c_str())), other);
    ASSERT_EQ(hashtab_chuckkey(table, S(name.c_str())), 0);
    EXPECT_EQ(class_getifloaded(space, S(name.c_str())), nullptr);
    ASSERT_EQ(hashtab_storeflags(table, S(name.c_str()), first, ELEMENT_PLAIN), 0);
    EXPECT_EQ(class_getifloaded(space, S(name.c_str())), first);
}

TEST(ClassRegister, SecondRegistrationOfOneRecordWarns)
{
    const std::string name = unique("twice");
    ruvclass *c = new_class(name);
    ASSERT_EQ(class_register(S("nobox"), c), 0);
    ConsoleCapture cap;
    // Registering one record again succeeds with a warning. RUV_ERR_DUPLICATE is for another
    // record under a name already taken in the same namespace, and this name was free in
    // class_test_space.
    ASSERT_EQ(class_register(S("class_test_space"), c), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"warning duplicate class registration for " + name +
                                                    " (was nobox, registering class_test_space)"});
    // The record holds one namespace, the latest.
    EXPECT_EQ(class_namespace(c), S("class_test_space"));
    EXPECT_EQ(class_getifloaded(S("class_test_space"), S(name.c_str())), c);

    // With the debug switch every registration is announced.
    const std::string other = unique("announced");
    // The switch is global and adds a line to the console for each registration. Tests that
    // compare the console text exactly depend on its being put back.
    char saved = g_ruv_debug;
    g_ruv_debug = 1;
    // Drops the earlier warning, so the comparison below sees the announcement alone.
    cap.clear();
    ASSERT_EQ(class_register(nullptr, new_class(other)), 0);
    g_ruv_debug = saved;
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"registering class " + other + " in nobox"});
}

TEST(ClassRegister, BoxClassesGetSendboxAndTheBoxFlag)
{
    ruvclass *c = new_class(unique("boxy"));
    ASSERT_EQ(class_register(S("box"), c), 0);
    EXPECT_TRUE(c->flags & CLASS_FLAG_BOX);
    // The test never added "sendbox": registering in "box" put it into the class.
    messlist *m = class_fastmess(c, S("sendbox"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->types[0], atomtype_gimme);
}

TEST(ClassRegister, ValueClassesInBoxBecomeParameterClasses)
{
    ruvclass *value = new_class(unique("valued"));
    class_addmethod(value, as_method(thing_a), "getvalueof", atomtype_cant, 0);
    class_addmethod(value, as_method(thing_b), "setvalueof", atomtype_cant, 0);
    // This class has "getvalueof" but no "setvalueof". One of the pair isn't enough for the
    // parameter flag, even in "box".
    ruvclass *half = new_class(unique("halfvalued"));
    class_addmethod(half, as_method(thing_a), "getvalueof", atomtype_cant, 0);
    ASSERT_EQ(class_register(S("box"), value), 0);
    ASSERT_EQ(class_register(S("box"), half), 0);
    EXPECT_TRUE(value->flags & CLASS_FLAG_PARAMETER);
    EXPECT_FALSE(half->flags & CLASS_FLAG_PARAMETER);
}

TEST(ClassRegister, NamespaceListsItsClassNames)
{
    // A namespace name used by no other test, so the count is exactly the two classes registered
    // here.
    symbol *ns = S(unique("space").c_str());
    ruvclass *a = new_class(unique("member"));
    ruvclass *b = new_class(unique("member"));
    class_register(ns, a);
    class_register(ns, b);
    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(class_namespace_getclassnames(ns, &count, &names), 0);
    ASSERT_EQ(count, 2);
    // Copied out before the array is freed. The test accepts either order of the two names, so
    // don't rely on the order of registration.
    std::vector<symbol *> got(names, names + count);
    EXPECT_TRUE((got == std::vector<symbol *>{a->name, b->name}) ||
                (got == std::vector<symbol *>{b->name, a->name}));
    // The array of names belongs to the caller and has to be released with sysmem_freeptr.
    sysmem_freeptr(names);
}

// ---- lookup by name ----------------------------------------------------------------------

TEST(ClassFind, SuffixAndCaseFreeLookups)
{
    const std::string name = unique("findme");
    ruvclass *c = new_class(name);
    ASSERT_EQ(class_register(S("box"), c), 0);

    std::string capital = name;
    // The generated names begin with "class_test_", so this changes the case of one letter and
    // nothing else.
    capital[0] = 'C';
    struct Case {
        std::string asked;
        bool casefree;
        ruvclass *expected;
    };
    // The suffix .rvq is dropped before the name is compared, in both kinds of look-up. Another
    // suffix counts as part of the name, so name + ".other" is not found even without regard to
    // case.
    const Case cases[] = {
        {name, false, c},   {name + ".rvq", false, c},   {capital, false, nullptr},
        {capital, true, c}, {capital + ".rvq", true, c}, {name + ".other", true, nullptr},
    };
    for (const Case &k : cases) {
        ruvclass *got = k.casefree ? class_getifloaded_casefree(S("box"), S(k.asked.c_str()))
                                   : class_getifloaded(S("box"), S(k.asked.c_str()));
        EXPECT_EQ(got, k.expected) << k.asked << (k.casefree ? " (case-free)" : "");
    }
    EXPECT_EQ(class_findbyname(S("box"), S(name.c_str())), c);
    EXPECT_EQ(class_findbyname_casefree(S("box"), S(capital.c_str())), c);
    // A look-up keeps to the namespace it is given: the class stands in "box" and isn't found in
    // "nobox".
    EXPECT_EQ(class_getifloaded(S("nobox"), S(name.c_str())), nullptr);
}

TEST(ClassFind, MissingClassesAndPatcherNamesGiveNull)
{
    EXPECT_EQ(class_findbyname(S("box"), nullptr), nullptr);
    // Two names that class_findbyname answers with null in "box", like the null name above.
    EXPECT_EQ(class_findbyname(S("box"), S("patcher")), nullptr);
    EXPECT_EQ(class_findbyname(S("box"), S("p")), nullptr);
    EXPECT_EQ(class_findbyname(S("nobox"), S("class_test_never_defined")), nullptr);
    // Here a status is returned instead of a pointer, and anything but 0 means that the class was
    // not loaded.
    EXPECT_NE(class_load(S("class_test_never_defined")), 0);
}

// ---- aliases and copies ------------------------------------------------------------------

TEST(ClassAlias, AliasSharesTheMethodListAndFollowsTheBoxFlag)
{
    ruvclass *c = new_class(unique("original"));
    class_addmethod(c, as_method(thing_a), "a", 0);
    ASSERT_EQ(class_register(S("box"), c), 0);
    symbol *alias = S(unique("alias").c_str());
    ASSERT_EQ(class_alias(c, alias), 0);
    ruvclass *a = class_getifloaded(S("box"), alias);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, c);
    // The alias is a record of its own but points at the same array as the class, so there is one
    // list of methods between them.
    EXPECT_EQ(a->mlist, c->mlist);
    EXPECT_TRUE(a->flags & CLASS_FLAG_ALIAS);
    // The alias took the name in the class's namespace, so asking for the same alias again is
    // refused like a duplicate registration.
    EXPECT_EQ(class_alias(c, alias), RUV_ERR_DUPLICATE);

    symbol *copy = S(unique("copy").c_str());
    // The arguments are the source namespace and name, then the target namespace and name. The box
    // flag comes from the source class, which is why the copy has it although it is registered in
    // "nobox".
    ASSERT_EQ(class_copy(S("box"), c->name, S("nobox"), copy), 0);
    ruvclass *k = class_getifloaded(S("nobox"), copy);
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->flags & CLASS_FLAG_BOX) << "a copy of a box class stays one";
    EXPECT_EQ(class_method(k, S("a")), as_method(thing_a));
    EXPECT_EQ(class_copy(S("box"), S("class_test_nothing_here"), nullptr, copy), RUV_ERR_GENERIC);
}

// ---- subclassing -------------------------------------------------------------------------

TEST(ClassSubclass, MethodsFlagsAndConstructorComeFromTheSuperclass)
{
    ruvclass *base =
        class_new(unique("sbase").c_str(), as_method(thing_new), nullptr, sizeof(Thing), nullptr, 0);
    class_addmethod(base, as_method(thing_a), "a", atomtype_long, atomtype_sym, 0);
    class_addmethod(base, as_method(thing_b), "b", atomtype_gimme, 0);
    // The flag and the obex offset are set before class_subclass runs, as that call hands them on
    // to the subclass.
    base->flags |= CLASS_FLAG_DONT_ZERO;
    class_obexoffset_set(base, offsetof(Thing, value));
    // Made without a constructor, so the newentry function checked below can only have come from
    // base. The instances are eight bytes larger, as a subclass may add data after its
    // superclass's.
    ruvclass *sub = class_new(unique("ssub").c_str(), nullptr, nullptr, sizeof(Thing) + 8, nullptr, 0);
    ASSERT_EQ(class_subclass(base, sub), 0);

    EXPECT_EQ(sub->superclass, base);
    EXPECT_TRUE(sub->flags & CLASS_FLAG_DONT_ZERO);
    EXPECT_EQ(class_obexoffset_get(sub), (long)offsetof(Thing, value));
    EXPECT_EQ(sub->newentry->fn, as_method(thing_new));
    // Both counts are 5. The header and "classname" are not added a second time when the two
    // methods come over.
    EXPECT_EQ(sub->messcount, base->messcount);
    for (const char *sel : {"a", "b"}) {
        messlist *m = class_fastmess(sub, S(sel));
        ASSERT_NE(m, nullptr) << sel;
        EXPECT_EQ(m->fn, class_fastmess(base, S(sel))->fn);
        EXPECT_EQ(types_of(m), types_of(class_fastmess(base, S(sel))));
        auto *mo = reinterpret_cast<method_object *>(class_getmethod_object(sub, S(sel)));
        ASSERT_NE(mo, nullptr);
        // derived holds the name of the class that an inherited method came from.
        EXPECT_EQ(mo->derived, base->name);
    }
    class_free(sub);
    class_free(base);
}

// ---- extras ---------------------------------------------------------------------------------

TEST(ClassExtras, StickyAdornmentsTypedWrappersAndPath)
{
    ruvclass *c = new_class(unique("extras"));
    // Lends its name to the adornments: class_adornment_get finds an adornment by the name of the
    // adornment's own class, so a class with a name of its own makes the look-up unmistakable.
    ruvclass *probe = new_class(unique("adornment"));
    auto *adornment = static_cast<object *>(object_alloc(probe));
    auto *sticky = static_cast<object *>(object_alloc(probe));

    EXPECT_EQ(class_sticky(c, S("sticky_attr"), S("category"), sticky), 0);
    auto *table = static_cast<hashtab *>(class_extra_lookup(c, S("sticky_attr")));
    ASSERT_NE(table, nullptr);
    void *got = nullptr;
    EXPECT_EQ(hashtab_lookup(table, S("category"), &got), 0);
    EXPECT_EQ(got, sticky);
    // "all" removes the whole table, so the extra is gone afterwards and not merely empty.
    EXPECT_EQ(class_sticky_clear(c, S("sticky_attr"), S("all")), 0);
    EXPECT_EQ(class_extra_lookup(c, S("sticky_attr")), nullptr);
    EXPECT_EQ(class_sticky_clear(c, S("sticky_attr"), nullptr), RUV_ERR_GENERIC);
    EXPECT_EQ(class_sticky(nullptr, S("sticky_attr"), S("x"), nullptr), RUV_ERR_INVALID_PTR);

    EXPECT_EQ(class_addadornment(c, adornment), 0);
    EXPECT_EQ(class_adornment_get(c, probe->name), adornment);
    EXPECT_EQ(class_adornment_get(c, S("nothing")), nullptr);

    EXPECT_EQ(class_addtypedwrapper(c, as_method(thing_b), "wrapped", atomtype_long, atomtype_float, 0), 0);
    messlist *w = class_typedwrapper_get(c, S("wrapped"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fn, as_method(thing_b));
    EXPECT_EQ(types_of(w), "1,2,");
    auto *x = static_cast<object *>(object_alloc(c));
    // Asking through an object gives the very entry that the class holds, not a copy.
    EXPECT_EQ(object_typedwrapper_get(x, S("wrapped")), w);
    EXPECT_EQ(object_typedwrapper_get(x, S("other")), nullptr);
    object_free(x);

    EXPECT_EQ(class_getpath(c), 0);
    EXPECT_FALSE(class_isexternal(c));
    // A path that was never set reads 0 and the class counts as not external. Setting -5 makes it
    // external, so a negative value is a path like any other here.
    EXPECT_EQ(class_setpath(c, -5), 0);
    EXPECT_EQ(class_getpath(c), -5);
    EXPECT_TRUE(class_isexternal(c));

    EXPECT_FALSE(class_is_ui(c));
    class_set_ui(c, 1);
    EXPECT_TRUE(class_is_ui(c));
    class_set_multitouch(c, 1);
    EXPECT_TRUE(class_is_multitouch(c));
    EXPECT_FALSE(class_is_box(nullptr));

    class_free(c);  // frees the extras, the adornment with them
    EXPECT_TRUE(object_isnogood(adornment));
}

namespace {

// Stands in for an attribute object: it answers "getname", "usercanget" and
// "object_clone", which is all classes ask of attributes.
struct FakeAttr {
    // The header comes first, so the same pointer serves as an object * for the class functions
    // and as a FakeAttr * for the handlers below.
    object ob;
    symbol *name;
    long readable;
};

// Methods return void *, so the symbol is handed back as a plain pointer. It is null for the
// nameless attribute, which class_addattr then refuses.
void *fakeattr_getname(FakeAttr *x)
{
    return x->name;
}
void *fakeattr_usercanget(FakeAttr *x)
{
    // The number itself travels in the pointer: 0 reads as null and means that the user can't get
    // the attribute.
    return reinterpret_cast<void *>(x->readable);
}

ruvclass *fakeattr_class()
{
    // Built and registered on the first call and shared from then on. The name is fixed, so a
    // second registration would be refused as a duplicate.
    static ruvclass *c = [] {
        ruvclass *k =
            class_new("class_test_fakeattr", as_method(thing_new), nullptr, sizeof(FakeAttr), nullptr, 0);
        class_addmethod(k, as_method(fakeattr_getname), "getname", atomtype_cant, 0);
        class_addmethod(k, as_method(fakeattr_usercanget), "usercanget", atomtype_cant, 0);
        // Needed for sticky attributes: class_addattr puts a clone of each one on the attribute
        // being added, and the clone is made through this message.
        class_addmethod(k, as_method(object_clone_generic), "object_clone", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The caller owns the result until class_addattr or class_sticky accepts it; a refused one still
// has to be freed by the caller.
object *fakeattr(const char *name, long readable)
{
    auto *a = static_cast<FakeAttr *>(object_alloc(fakeattr_class()));
    a->name = name ? S(name) : nullptr;
    a->readable = readable;
    return &a->ob;
}

}  // namespace

TEST(ClassAttributes, StoredByTheirOwnNameWithStickyAttributesAndDumpoutGetters)
{
    ruvclass *c = new_class(unique("attrs"));
    EXPECT_EQ(class_dumpout_wrap(c), RUV_ERR_GENERIC) << "no attributes yet";
    object *category = fakeattr("category", 0);
    // The sticky attribute has to be in place before the others are added, since the clones are
    // made at the moment of adding.
    ASSERT_EQ(class_sticky(c, S("sticky_attr"), S("category"), category), 0);

    object *size = fakeattr("size", 1);
    object *secret = fakeattr("secret", 0);
    object *nameless = fakeattr(nullptr, 1);
    EXPECT_EQ(class_addattr(c, size), 0);
    EXPECT_EQ(class_addattr(c, secret), 0);
    EXPECT_EQ(class_addattr(c, nameless), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(class_attr_get(c, S("size")), size);
    EXPECT_EQ(class_attr_get(c, S("secret")), secret);

    // Each added attribute got its own clone of the sticky attribute.
    object *own = nullptr;
    // The attributes of an attribute hang on the object itself, as a table stored under
    // "attributes", and the clone is found there under the sticky attribute's name.
    ASSERT_EQ(object_obex_lookup(size, S("attributes"), &own), 0);
    void *stuck = nullptr;
    ASSERT_EQ(hashtab_lookup(reinterpret_cast<hashtab *>(own), S("category"), &stuck), 0);
    EXPECT_NE(stuck, category);
    EXPECT_EQ(object_classname(stuck), S("class_test_fakeattr"));

    EXPECT_EQ(class_dumpout_wrap(c), 0);
    // The getter's name is "get" followed by the attribute's name. The attribute "secret" answers
    // 0 to "usercanget", so it gets none.
    messlist *getter = class_fastmess(c, S("getsize"));
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(getter->types[0], atomtype_gimme);
    EXPECT_EQ(class_fastmess(c, S("getsecret")), nullptr);
    // Refused by class_addattr, so the class's table doesn't hold it and class_free won't reach
    // it.
    object_free(nameless);
    class_free(c);
    EXPECT_TRUE(object_isnogood(size)) << "the attribute table owns its attributes";
}

TEST(ClassMethodObjects, MakingCopyingAndChangingEntries)
{
    object *mo = method_object_new(as_method(thing_a), "hello", atomtype_long, atomtype_sym, 0);
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(object_classname(mo), S("method_object"));
    EXPECT_EQ(method_object_getname(mo), S("hello"));
    EXPECT_EQ(method_object_getmethod(mo), as_method(thing_a));
    EXPECT_EQ(types_of(method_object_getmesslist(mo)), "1,3,");
    EXPECT_EQ(static_cast<symbol *>(object_method(mo, S("getname"))), S("hello"));

    // An entry can be written out by hand as selector, function and types, with the zero that ends
    // the types.
    messlist entry = {S("other"), as_method(thing_b), {2, 0}};
    object *copy = method_object_new_messlist(&entry);
    EXPECT_EQ(method_object_getname(copy), S("other"));
    // Replaces the selector and the function together, so mo no longer answers to "hello". The
    // copy made above from the same entry is a separate object.
    method_object_setmesslist(mo, &entry);
    EXPECT_EQ(method_object_getmethod(mo), as_method(thing_b));
    method_object_setname(mo, S("renamed"));
    EXPECT_EQ(method_object_getname(mo), S("renamed"));

    // Without a function the object is still made, but the name passed with it isn't kept: getname
    // gives null, not "x".
    object *empty = method_object_new(nullptr, "x", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(method_object_getname(empty), nullptr);
    EXPECT_TRUE(object_clonable(mo));
    // Cloned after the changes above, so it carries the present name "renamed" and not the one mo
    // was made with.
    auto *clone = object_clone(mo);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(method_object_getname(clone), S("renamed"));
    // These four belong to no class, so the test has to free them itself.
    for (object *o : {mo, copy, empty, clone}) object_free(o);
}
