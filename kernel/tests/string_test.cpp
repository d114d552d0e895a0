// Tests of string objects through their C API and methods: the growth rule of
// appends, chopping, reserving, the value-text copies, adopting a block, the blob
// form, strings as the atom layer sees them, and the text kept in the object's own
// block through every change of buffer.
#include "ruv/string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "support/object_block.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// Methods answer through a pointer-sized value. Casting it to intptr_t lets the tests compare
// status codes and signed results, such as the length left by chop, with plain numbers.
intptr_t R(void *w)
{
    return reinterpret_cast<intptr_t>(w);
}

TEST(StringObjects, NewStringsHoldACopyWithRoomForTheTextOnly)
{
    char text[] = "abc";
    string *x = string_new(text);
    // Changing the source after the call shows that the string does not keep the caller's pointer.
    // The capacity counts the terminator: three letters and a zero make 4.
    text[0] = 'z';
    EXPECT_STREQ(string_getptr(x), "abc");
    EXPECT_EQ(x->capacity, 4);
    object_free(x);

    // A null text is kept apart from an empty one: the pointer stays null rather than pointing at
    // "". The first append must therefore create the buffer instead of looking for the end of an
    // existing text.
    string *empty = string_new(nullptr);
    EXPECT_EQ(string_getptr(empty), nullptr);
    EXPECT_EQ(string_append(empty, "later"), 0);
    EXPECT_STREQ(string_getptr(empty), "later");
    object_free(empty);
}

TEST(StringObjects, AppendsGrowByTheTextPlus512WhenTheCapacityIsReached)
{
    // The old length, the appended length and the zero must fit together. With 8 + 10 + 1 = 19, a
    // capacity of 19 is enough, while 18 grows to 18 + 10 + 512 = 540. Growth adds to the old
    // capacity, not to the old length. In the last row the empty text starts with a capacity of 1,
    // so one letter gives 514.
    struct Case {
        const char *text;
        long reserve;
        const char *appended;
        long capacity;
    } cases[] = {
        {"12345678", 16, "abcdefghij", 16 + 10 + 512},  // 8 + 10 reaches 16
        {"12345678", 19, "abcdefghij", 19},             // 8 + 10 fits in 19 with its zero
        {"12345678", 18, "abcdefghij", 18 + 10 + 512},  // no room for the zero
        {"", 0, "x", 1 + 1 + 512},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reserve);
        string *x = string_new(c.text);
        // A reserve of 0 in the last row changes nothing, because reserving never shrinks; the
        // capacity stays at the 1 that string_new gave it.
        string_reserve(x, c.reserve);
        EXPECT_EQ(string_append(x, c.appended), 0);
        EXPECT_EQ(x->capacity, c.capacity);
        EXPECT_EQ(std::string(string_getptr(x)), std::string(c.text) + c.appended);
        object_free(x);
    }
}

TEST(StringObjects, AppendingTheStringsOwnTextWorks)
{
    string *x = string_new("abc");
    // The source lies in the buffer that has to grow: 3 + 3 + 1 = 7 does not fit in 4. The append
    // must still read the old text after choosing a new buffer, and must fix the source length
    // before it overwrites the old terminator.
    EXPECT_EQ(string_append(x, string_getptr(x)), 0);
    EXPECT_STREQ(string_getptr(x), "abcabc");
    object_free(x);
}

TEST(StringObjects, ReserveOnlyGrows)
{
    string *x = string_new("hello");
    EXPECT_EQ(string_reserve(x, 100), 0);
    EXPECT_EQ(x->capacity, 100);
    EXPECT_EQ(string_reserve(x, 10), 0);
    EXPECT_EQ(x->capacity, 100);
    EXPECT_STREQ(string_getptr(x), "hello");
    object_free(x);
}

TEST(StringObjects, ChopRemovesFromTheEndAndAnswersWhatIsLeft)
{
    // The answer is the old length less n and is not held at zero: chopping 10 from "abc" answers
    // 3 - 10 = -7 while the text becomes empty. A negative answer thus tells how far the request
    // went past the start.
    struct Case {
        const char *text;
        long n;
        long answer;
        const char *left;
    } cases[] = {
        {"abc", 10, -7, ""},
        {"hello", 2, 3, "hel"},
        {"hello", 5, 0, ""},
        {"x", 0, 1, "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        string *x = string_new(c.text);
        EXPECT_EQ(string_chop(x, c.n), c.answer);
        EXPECT_STREQ(string_getptr(x), c.left);
        object_free(x);
    }
}

TEST(StringObjects, MethodsEditTheText)
{
    auto *x = static_cast<string *>(object_new(S("nobox"), S("string"), "Hello hello"));
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(static_cast<const char *>(object_method(x, S("getptr"))), "Hello hello");
    // The last argument asks for a match without regard to case, so "Hello" and "hello" are both
    // replaced and the capital is not carried over.
    EXPECT_EQ(R(object_method(x, S("substitute"), "hello", "bye", 1)), 0);
    EXPECT_STREQ(string_getptr(x), "bye bye");
    object_method(x, S("append"), "!");
    EXPECT_STREQ(string_getptr(x), "bye bye!");
    object_method(x, S("replace"), "new");
    EXPECT_STREQ(string_getptr(x), "new");
    object_method(x, S("clear"));
    EXPECT_STREQ(string_getptr(x), "");
    object_method(x, S("setvaluetext"), "set");
    EXPECT_STREQ(string_getptr(x), "set");
    // Setting the value text sizes the buffer to the new text, three letters and a zero, whatever
    // room the earlier edits had left.
    EXPECT_EQ(x->capacity, 4);
    EXPECT_EQ(R(object_method(x, S("chop"), 1)), 2);

    auto *clone = static_cast<string *>(object_method(x, S("object_clone")));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(string_getptr(clone), "se");
    EXPECT_NE(string_getptr(clone), string_getptr(x));
    // The clone is sized by its text, "se" and a zero, and not by its source's capacity. It also
    // has a buffer of its own, so the two objects can be freed in either order.
    EXPECT_EQ(clone->capacity, 3);
    object_free(clone);
    object_free(x);
}

TEST(StringObjects, ValueTextGoesIntoTheCallersBufferOrANewBlock)
{
    string *x = string_new("abcdef");
    char small[4];
    // size goes in as the room in the caller's buffer, terminator included. Four bytes therefore
    // take "abc" and a zero, and the rest of the text is cut without an error status.
    long size = sizeof small;
    char *buffer = small;
    EXPECT_EQ(R(object_method(x, S("getvaluetext"), &size, &buffer)), 0);
    EXPECT_STREQ(small, "abc");

    // A zero size with a null buffer asks the method to allocate. It then writes back both the
    // pointer and the size, 6 letters and a zero, and the block belongs to the caller, who must
    // free it.
    size = 0;
    buffer = nullptr;
    EXPECT_EQ(R(object_method(x, S("getvaluetext"), &size, &buffer)), 0);
    EXPECT_EQ(size, 7);
    EXPECT_STREQ(buffer, "abcdef");
    sysmem_freeptr(buffer);
    object_free(x);
}

TEST(StringObjects, AnAdoptedBlockBringsItsSizeAsTheCapacity)
{
    string *x = string_new("old");
    auto *block = static_cast<char *>(sysmem_newptr(64));
    std::strcpy(block, "adopted");
    // The string takes over the block itself and not a copy, as the equal pointers below show.
    // From here on the block is the string's to free, so the test must not free it.
    EXPECT_EQ(R(object_method(x, S("setptr"), block)), 0);
    EXPECT_EQ(string_getptr(x), block);
    // The capacity is held between two bounds and not to one number: it must cover "adopted" and
    // its zero, 8 bytes, and must not claim more than the block has.
    EXPECT_GE(x->capacity, 8);
    EXPECT_LE(x->capacity, sysmem_ptrsize(block));
    string_append(x, " and more");
    EXPECT_STREQ(string_getptr(x), "adopted and more");
    object_free(x);
}

TEST(StringObjects, TheBlobFormCopiesAndCutsToItsLength)
{
    string *x = string_new("blob text");
    ruv_handle h = nullptr;
    ASSERT_EQ(R(object_method(x, S("serializeblob"), &h)), 0);
    EXPECT_STREQ(*h, "blob text");
    // The length counts the terminator, so 5 keeps four letters and puts a zero in the fifth byte:
    // "blob text" becomes "blob" with a capacity of 5. The handle still belongs to the caller
    // after both calls.
    EXPECT_EQ(R(object_method(x, S("deserializeblob"), 5, *h)), 0);
    EXPECT_STREQ(string_getptr(x), "blob");
    EXPECT_EQ(x->capacity, 5);
    sysmem_freehandle(h);
    object_free(x);
}

TEST(StringObjects, TheAtomLayerReadsStringsByTheirText)
{
    atom a;
    atom_setobj(&a, string_new("as symbol"));
    EXPECT_TRUE(atomisstring(&a));
    // The object is not a symbol, so its text is looked up in the symbol table. Comparing pointers
    // is enough, since equal names give the same symbol.
    EXPECT_EQ(atom_getsym(&a), S("as symbol"));
    object_free(a.value.v_obj);
}

// ---- the text in the object's own block ---------------------------------------------

// The block of a string with a text also holds the text; the block of an empty one holds the record only.
TEST(StringObjects, AStringWithATextIsOneBlock)
{
    for (const char *text : {"", "abc", "a somewhat longer text of a string"}) {
        SCOPED_TRACE(text);
        string *x = string_new(text);
        // The expected size is the record, the text and its zero. Even "" needs one byte past the
        // record, which sets it apart from the null text at the end of this test.
        const long one_block = static_cast<long>(sizeof(string) + std::strlen(text) + 1);
        EXPECT_EQ(ruvtest::block_bytes(x, one_block), one_block);
        const char *p = string_getptr(x);
        // The text pointer must fall inside the object's own allocation. This is why a change of
        // buffer may not free or resize that pointer as if it were a separate block.
        EXPECT_TRUE(p >= reinterpret_cast<char *>(x) && p < reinterpret_cast<char *>(x) + one_block);
        auto *clone = static_cast<string *>(object_method(x, S("object_clone")));
        EXPECT_EQ(ruvtest::block_bytes(clone, one_block), one_block);
        EXPECT_STREQ(string_getptr(clone), text);
        object_free(clone);
        object_free(x);
    }
    string *empty = string_new(nullptr);
    EXPECT_EQ(ruvtest::block_bytes(empty, sizeof(string)), static_cast<long>(sizeof(string)));
    object_free(empty);
}

// A method's answer as a number.
template <typename... Args>
intptr_t M(string *x, const char *name, Args... args)
{
    return R(object_method(x, S(name), args...));
}

// A buffer wrongly freed or resized as a block of its own shows as a "bad ptr" line on
// stderr, or under the address checker as a bad free, which ends the run (its report
// then lies in the captured stream, so the last test started is the one at fault).
class InlineText : public ::testing::Test {
protected:
    // Capturing starts before the test body and is checked after it, so a complaint raised by the
    // last object_free is caught along with those raised by an edit.
    void SetUp() override { testing::internal::CaptureStderr(); }
    void TearDown() override { EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); }
};

TEST_F(InlineText, EveryChangeOfTheBufferLeavesTheObjectsBlockAlone)
{
    // Each change starts from "abc" held inside the object's block with a capacity of 4. Edits
    // that follow the growth rule add the new length and 512 to that 4, while those that size the
    // buffer to their text end with its length and a zero, such as 10 for "set value".
    struct Case {
        const char *name;
        std::function<intptr_t(string *)> change;
        const char *text;
        long capacity;  // 0: whatever the block's size is
    } cases[] = {
        {"append beyond", [](string *x) { return string_append(x, "defghij"); }, "abcdefghij", 4 + 7 + 512},
        {"append itself", [](string *x) { return string_append(x, string_getptr(x)); }, "abcabc",
         4 + 3 + 512},
        {"reserve", [](string *x) { return string_reserve(x, 100); }, "abc", 100},
        {"replace longer", [](string *x) { return M(x, "replace", "longer text"); }, "longer text",
         4 + 11 + 512},
        {"replace by its own tail", [](string *x) { return M(x, "replace", string_getptr(x) + 1); }, "bc", 3},
        {"setvaluetext", [](string *x) { return M(x, "setvaluetext", "set value"); }, "set value", 10},
        {"setptr",
         [](string *x) {
             // The block passes to the string, which frees it later. The other rows move from the
             // object's block to a buffer the string made itself; this one moves to a buffer made
             // by the caller.
             auto *block = static_cast<char *>(sysmem_newptr(32));
             std::strcpy(block, "adopted");
             return M(x, "setptr", block);
         },
         "adopted", 32},
        {"substitute", [](string *x) { return M(x, "substitute", "b", "BBBB", 0); }, "aBBBBc", 0},
        {"deserializeblob", [](string *x) { return M(x, "deserializeblob", 3, "xyz"); }, "xy", 3},
        {"chop and append within",
         [](string *x) {
             // Chopping keeps the capacity of 4, so "ab", "d" and the zero fit without a new
             // buffer and the text can stay in the object's block. The chop answers 2, the length
             // left, so only the append's status is returned as the result.
             string_chop(x, 1);
             return string_append(x, "d");
         },
         "abd", 4},
        {"clear and append",
         [](string *x) {
             // Clearing empties the text but keeps its capacity of 4. Ten digits and a zero do not
             // fit, so the buffer grows to 4 + 10 + 512 = 526 and not by a rule for new strings.
             M(x, "clear");
             return string_append(x, "0123456789");
         },
         "0123456789", 4 + 10 + 512},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        string *x = string_new("abc");
        ASSERT_EQ(c.change(x), 0);
        EXPECT_STREQ(string_getptr(x), c.text);
        if (c.capacity) {
            EXPECT_EQ(x->capacity, c.capacity);
        }
        // Whatever block the text went to grows again on its own terms.
        const std::string longer = std::string(c.text) + std::string(600, 'z');
        // Six hundred letters exceed the spare room of every capacity listed above, so the text
        // must move or resize once more. After "replace longer", for instance, 11 + 600 + 1 = 612
        // is needed and 527 is there. This second growth must treat a separate buffer differently
        // from the object's block.
        EXPECT_EQ(string_append(x, std::string(600, 'z').c_str()), 0);
        EXPECT_EQ(std::string(string_getptr(x)), longer);
        object_free(x);
    }
}

// A subclass whose own fields follow the string record.
struct Labelled {
    // The string record must come first: the string functions are given its address, and the
    // object's address is the same one.
    string s;
    long own[4];
};
ruvclass *g_labelled = nullptr;

void *labelled_new(const char *text)
{
    // The constructor of the parent class is run with the subclass passed along, so the new object
    // has the size of Labelled and g_labelled as its class.
    return class_super_construct(g_labelled, text);
}

TEST_F(InlineText, ASubclassKeepsItsFieldsAndTheTextItsOwnBlock)
{
    // The class is made once and kept in the global, so running the test again in the same process
    // does not register the same name twice.
    if (!g_labelled) {
        g_labelled = class_new("stringtest_labelled", as_method(labelled_new), nullptr,
                               static_cast<long>(sizeof(Labelled)), nullptr, atomtype_cant, 0);
        // A string is created only to ask it for its class, which the subclass call needs as the
        // parent; it is freed as soon as the link is made.
        string *any = string_new(nullptr);
        ASSERT_EQ(class_subclass(object_class(any), g_labelled), 0);
        object_free(any);
    }
    auto *x = static_cast<Labelled *>(labelled_new("sub text"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), g_labelled);
    // The fields lie directly behind the string record, where a plain string could keep its text.
    // Filling them after construction would damage a text placed there, and the check after the
    // append would show a text written over them.
    for (long &v : x->own) v = -1;
    EXPECT_STREQ(string_getptr(&x->s), "sub text");
    EXPECT_EQ(string_append(&x->s, " and more"), 0);
    EXPECT_STREQ(string_getptr(&x->s), "sub text and more");
    for (long v : x->own) EXPECT_EQ(v, -1);
    object_free(x);
}

}  // namespace
