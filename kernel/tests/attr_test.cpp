// Attribute objects: element sizes and unknown types, values kept in their own
// storage (conversions by type, counts, caller arrays, retyping, resizing,
// cloning), per-thread values, fields and array fields of an owner, flags and
// method types, the clip and procedure filters with their helpers, dollar-argument
// formats, the value as text, and registration of an attribute.
#include "ruv/attr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// Short names keep the case tables below narrow.
constexpr auto &L = ruvtest::along;
constexpr auto &F = ruvtest::afloat;
constexpr auto &Y = ruvtest::asym;
constexpr auto &O = ruvtest::aobj;

// Atoms as comparable text: "l:3", "f:2.5", "s:abc", "o:0x..", "$2".
std::string show(const atom &a)
{
    // Both formatted cases print through snprintf with the buffer size, so a long number or
    // pointer would be cut rather than overrun the 64 bytes.
    char buf[64];
    switch (a.type) {
        case atomtype_long:
            return "l:" + std::to_string(a.value.v_long);
        case atomtype_float:
            // Nine significant digits let the text tell the storage width: 0.1 kept as a float
            // comes back as 0.100000001, while 0.1 kept as a double prints as 0.1.
            std::snprintf(buf, sizeof buf, "f:%.9g", a.value.v_float);
            return buf;
        case atomtype_sym:
            return std::string("s:") + (a.value.v_sym ? a.value.v_sym->name : "(null)");
        case atomtype_obj:
            std::snprintf(buf, sizeof buf, "o:%p", a.value.v_obj);
            return buf;
        case atomtype_dollar:
            return "$" + std::to_string(a.value.v_long);
        default:
            // A zeroed atom has type 0 and ends up here as "?0", which the tests use to tell an
            // untouched atom slot from a long holding 0 ("l:0").
            return "?" + std::to_string(a.type);
    }
}

std::vector<std::string> show(const std::vector<atom> &v)
{
    // Comparing lists of strings instead of atoms makes a failed expectation print readable
    // values, and it checks the count together with the contents.
    std::vector<std::string> out;
    for (const atom &a : v) out.push_back(show(a));
    return out;
}

// Reads through the attribute's "get" message into a fresh array.
std::vector<atom> get(object *a, void *owner = nullptr, long *status = nullptr)
{
    // A zero count and a null array ask the getter to allocate. If it fails and leaves both as
    // they are, the copy below is an empty vector.
    long ac = 0;
    atom *av = nullptr;
    // The message result is pointer-sized but carries an error code, so it goes through intptr_t
    // before it is narrowed to long.
    auto r = reinterpret_cast<intptr_t>(object_method(a, S("get"), owner, &ac, &av));
    if (status) *status = static_cast<long>(r);
    std::vector<atom> out(av, av + ac);
    // The array belongs to the caller once the getter returns it. It is released only after its
    // atoms have been copied into the result.
    if (av) sysmem_freeptr(av);
    return out;
}

// The vector is taken by value, so a filter or setter that changes the atoms in place works on
// this copy and not on the caller's list.
long set(object *a, std::vector<atom> v, void *owner = nullptr)
{
    // An empty list is sent as count 0 with a null array, which is how the tests below ask an
    // attribute to hold no values.
    return static_cast<long>(reinterpret_cast<intptr_t>(
        object_method(a, S("set"), owner, static_cast<long>(v.size()), v.empty() ? nullptr : v.data())));
}

// For messages that take no arguments and answer with an integer in the pointer-sized result, such
// as "getsize" or "canset".
long ask(object *a, const char *message)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(a, S(message))));
}

// ---- element sizes ---------------------------------------------------------------

TEST(AttributeSize, KnownTypesHaveTheirElementSize)
{
    // These sizes must agree with the fields of Owner further down: "filepath" is two bytes and is
    // therefore paired with an int16_t field, and "atom" takes sixteen.
    const std::pair<const char *, long> cases[] = {
        {"char", 1},   {"long", 8},   {"int32", 4},   {"atom_long", 8}, {"float32", 4}, {"float64", 8},
        {"symbol", 8}, {"object", 8}, {"pointer", 8}, {"atom", 16},     {"filepath", 2}};
    // The capture starts before the first lookup, so a report about any of the known types would
    // make the last expectation fail.
    ConsoleCapture cap;
    for (auto [type, size] : cases) EXPECT_EQ(attribute_sizeof(S(type)), size) << type;
    EXPECT_TRUE(cap.texts().empty());
}

TEST(AttributeSize, UnknownTypesAreReported)
{
    ConsoleCapture cap;
    EXPECT_EQ(attribute_sizeof(S("quaternion")), 0);
    // A null type is handled like an unknown one: the size is 0 and the report spells the name as
    // 'NULL'.
    EXPECT_EQ(attribute_sizeof(nullptr), 0);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"attribute: unknown type 'quaternion'",
                                                     "attribute: unknown type 'NULL'"}));
}

// ---- own storage -------------------------------------------------------------------

TEST(AttributeStorage, NewAttributeHoldsOneZeroOfItsType)
{
    object *f = attribute_new("gain", S("float64"), 0, nullptr, nullptr);
    object *n = attribute_new("name", S("symbol"), 0, nullptr, nullptr);
    object *u = attribute_new("any", nullptr, 0, nullptr, nullptr);
    ASSERT_TRUE(f && n && u);
    EXPECT_EQ(show(get(f)), (std::vector<std::string>{"f:0"}));
    // Symbols are compared by pointer here and throughout, which works because the same name must
    // give the same symbol.
    EXPECT_EQ(attr_gettype(u), S("atom")) << "a null type is atom";
    EXPECT_EQ(attr_getname(f), S("gain"));
    EXPECT_EQ(ask(f, "getsize"), 1);
    EXPECT_EQ(get(n).size(), 1u);
    object_free(f);
    object_free(n);
    object_free(u);
}

TEST(AttributeStorage, ANewAttributesZeroReadsTheSameSizedClonedAndAfterTheFirstWrite)
{
    // A new attribute's one zero, read as it stands, through a clone, after growing,
    // and next to the first value written to it or to its clone.
    struct Case {
        // Each case gives the type, the text of its unwritten zero, a value to write and the text
        // expected after writing. Only "atom" has "?0" as its zero, because a zeroed atom has no
        // type yet, while the numeric types read back as a typed 0.
        const char *type;
        const char *zero;
        atom value;
        const char *written;
    };
    for (const Case &c : {Case{"char", "l:0", L(7), "l:7"}, Case{"long", "l:0", L(-3), "l:-3"},
                          Case{"int32", "l:0", L(9), "l:9"}, Case{"float32", "f:0", F(0.5), "f:0.5"},
                          Case{"float64", "f:0", F(2.25), "f:2.25"}, Case{"atom", "?0", Y("z"), "s:z"}}) {
        SCOPED_TRACE(c.type);
        object *a = attribute_new("v", S(c.type), 0, nullptr, nullptr);
        ASSERT_TRUE(a);
        EXPECT_EQ(show(get(a)), (std::vector<std::string>{c.zero}));
        // The clone is taken before anything was written, so it has to read as one zero of its own
        // and not depend on a value the original has yet to receive.
        object *copy = object_clone(a);
        ASSERT_TRUE(copy);
        EXPECT_EQ(show(get(copy)), (std::vector<std::string>{c.zero}));
        set(copy, {c.value});
        EXPECT_EQ(show(get(copy)), (std::vector<std::string>{c.written}));
        EXPECT_EQ(show(get(a)), (std::vector<std::string>{c.zero})) << "the clone's write stays its own";
        // Growing happens while the original is still unwritten. The first zero is kept and two
        // more are added, so three equal zeros must come back.
        object_method(a, S("size"), 3L);
        EXPECT_EQ(show(get(a)), (std::vector<std::string>{c.zero, c.zero, c.zero}));
        // This attribute is made after the clone was written and the original resized, and its
        // first access is a write. Reading the clone again afterwards shows that the new write did
        // not reach it.
        object *fresh = attribute_new("w", S(c.type), 0, nullptr, nullptr);
        ASSERT_TRUE(fresh);
        set(fresh, {c.value});
        EXPECT_EQ(show(get(fresh)), (std::vector<std::string>{c.written}));
        EXPECT_EQ(show(get(copy)), (std::vector<std::string>{c.written}));
        object_free(fresh);
        object_free(copy);
        object_free(a);
    }
}

// One row of the conversion table: values written to an attribute of this type, and the text of
// what is read back from it.
struct Conversion {
    const char *type;
    std::vector<atom> in;
    std::vector<std::string> out;
};

TEST(AttributeStorage, ValuesAreStoredByType)
{
    // Only the address of this variable matters. It stands for an object pointer and is compared
    // as text, formatted with the same "%p" that show uses.
    int marker = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "o:%p", static_cast<void *>(&marker));
    // Floats are truncated toward zero, so 3.7 gives 3. An int32 keeps the low 32 bits: 2^33 + 5
    // gives 5. A char is stored as one byte and read unsigned: 300 - 256 is 44 and -1 reads as
    // 255. A symbol written to a number gives 0, and a number written to a symbol gives the empty
    // symbol.
    const Conversion cases[] = {
        {"long", {F(3.7), L(-2), Y("x")}, {"l:3", "l:-2", "l:0"}},
        {"atom_long", {L(int64_t{1} << 40)}, {"l:1099511627776"}},
        {"int32", {L((int64_t{1} << 33) + 5), L(-7)}, {"l:5", "l:-7"}},
        {"char", {L(300), L(-1), F(65.9)}, {"l:44", "l:255", "l:65"}},
        {"float32", {F(0.1), L(3)}, {"f:0.100000001", "f:3"}},
        {"float64", {F(0.1), L(2)}, {"f:0.1", "f:2"}},
        {"symbol", {Y("abc"), L(4)}, {"s:abc", "s:"}},
        {"atom", {Y("abc"), L(4), F(1.5)}, {"s:abc", "l:4", "f:1.5"}},
        {"object", {O(&marker)}, {buf}},
        {"pointer", {O(&marker)}, {buf}},
    };
    for (const Conversion &c : cases) {
        object *a = attribute_new("v", S(c.type), 0, nullptr, nullptr);
        ASSERT_TRUE(a);
        EXPECT_EQ(set(a, c.in), 0) << c.type;
        EXPECT_EQ(show(get(a)), c.out) << c.type;
        // The count is taken from the values just written, replacing the single element a new
        // attribute starts with.
        EXPECT_EQ(ask(a, "getsize"), static_cast<long>(c.in.size())) << c.type;
        object_free(a);
    }
}

TEST(AttributeStorage, CountsFollowTheLastSetAndCallerArraysLimitReads)
{
    object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
    ASSERT_TRUE(a);
    set(a, {L(1), L(2), L(3)});
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:1", "l:2", "l:3"}));
    set(a, {L(1), L(2), L(3), L(4), L(5)});
    atom two[2] = {};
    // On input the count is the capacity of the array passed in, and on return it is the number of
    // atoms written. Five values are stored here, so only the first two are delivered.
    long ac = 2;
    atom *av = two;
    EXPECT_EQ(object_method(a, S("get"), nullptr, &ac, &av), nullptr);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, two) << "the caller's array is used";
    EXPECT_EQ(show(std::vector<atom>(two, two + 2)), (std::vector<std::string>{"l:1", "l:2"}));
    set(a, {});
    // Setting nothing leaves the attribute really empty, unlike a new attribute, which holds one
    // zero.
    EXPECT_TRUE(get(a).empty());
    EXPECT_EQ(ask(a, "getsize"), 0);
    object_free(a);
}

TEST(AttributeStorage, UnknownTypeIsReportedWhenSizedAndReadsAsZero)
{
    // The report comes while the attribute is being created, so the capture has to exist before
    // that call.
    ConsoleCapture cap;
    object *a = attribute_new("v", S("matrix"), 0, nullptr, nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"attribute: unknown type 'matrix'"}));
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:0"}));
    set(a, {F(2.5), F(3.5)});
    // The count still follows the set, two values in and two out, but with no known element type
    // every value reads as a long 0.
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:0", "l:0"}));
    object_free(a);
}

TEST(AttributeStorage, RetypedValuesStartFromZeroInsteadOfBeingMisread)
{
    object *a = attribute_new("v", S("char"), 0, nullptr, nullptr);
    ASSERT_TRUE(a);
    set(a, {L(7), L(8)});
    // Two one-byte elements must never be read as two atoms of sixteen bytes.
    EXPECT_EQ(object_method(a, S("settype"), S("atom")), nullptr);
    // Changing the type keeps the count of two and discards the contents, so the storage matches
    // the new sixteen-byte elements.
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"?0", "?0"})) << "zeroed atoms";
    set(a, {Y("z")});
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"s:z"}));
    object_method(a, S("settype"), S(""));
    EXPECT_EQ(attr_gettype(a), S("atom")) << "an empty type is atom";
    object_free(a);
}

TEST(AttributeStorage, SizeKeepsTheFirstValuesAndZeroesNewOnes)
{
    object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
    ASSERT_TRUE(a);
    set(a, {L(4), L(5)});
    // Growing from two to four keeps 4 and 5 in front and fills the new places with zeros.
    // Shrinking to one afterwards keeps only the 4.
    object_method(a, S("size"), 4L);
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:4", "l:5", "l:0", "l:0"}));
    object_method(a, S("size"), 1L);
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:4"}));
    object_free(a);
}

TEST(AttributeStorage, CloneHasItsOwnStorageAndFilters)
{
    // The flag value is not the default, so the later comparison shows that cloning carries the
    // flags over.
    object *a = attribute_new("v", S("long"), 0x200, nullptr, nullptr);
    ASSERT_TRUE(a);
    set(a, {L(1), L(2)});
    ASSERT_EQ(attr_addfilterset_clip(a, 0, 10, 1, 1), 0);
    // Values and filter are in place before cloning, so the clone must copy both. The writes to
    // the original that follow must not show in it.
    object *b = object_clone(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(attr_getname(b), S("v"));
    EXPECT_EQ(attr_getflags(b), 0x200);
    EXPECT_EQ(show(get(b)), (std::vector<std::string>{"l:1", "l:2"}));
    set(a, {L(9)});
    EXPECT_EQ(show(get(b)), (std::vector<std::string>{"l:1", "l:2"}));
    auto *fa = static_cast<object *>(object_method(a, S("get_filterset")));
    auto *fb = static_cast<object *>(object_method(b, S("get_filterset")));
    ASSERT_TRUE(fa && fb);
    EXPECT_NE(fa, fb);
    // The original goes first on purpose: if the two shared one filter, it would be freed here and
    // the clone's next set would use a dead object.
    object_free(a);
    EXPECT_FALSE(object_isnogood(fb)) << "the clone's filter outlives the original";
    set(b, {L(50)});
    // Writing 50 and reading 10 shows that the copied filter also carries its bounds of 0 and 10.
    EXPECT_EQ(show(get(b)), (std::vector<std::string>{"l:10"}));
    object_free(b);
}

TEST(AttributeStorage, ThreadSpecificValuesBelongToEachThread)
{
    object *a = attribute_threadspecific_new("stack", S("long"), 0, nullptr, nullptr);
    ASSERT_TRUE(a);
    set(a, {L(42)});
    std::vector<std::string> seen;
    // The new thread starts with its own zero although the main thread has stored 42, and its 7
    // must not replace that 42.
    std::thread t([&] {
        seen = show(get(a));
        set(a, {L(7)});
    });
    // The join comes before the vector is read, because the other thread writes it through the
    // captured reference.
    t.join();
    EXPECT_EQ(seen, (std::vector<std::string>{"l:0"}));
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:42"}));
    EXPECT_EQ(ask(a, "getsize"), 1);
    set(a, {});
    // Setting nothing here gives one zero again and not an empty list, unlike an attribute with
    // ordinary storage.
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:0"}));
    object *b = object_clone(a);
    ASSERT_TRUE(b);
    set(a, {L(3)});
    // The original read 0 when it was cloned. The 3 written to it afterwards would show up here if
    // both used the same per-thread slot.
    EXPECT_EQ(show(get(b)), (std::vector<std::string>{"l:0"})) << "values are not shared with a clone";
    object_free(a);
    object_free(b);
}

// ---- fields of an owner ---------------------------------------------------------------------

struct Owner {
    // The object header has to come first, because the memory from object_alloc is used both as an
    // object and as an Owner. Field offsets inside this header are refused by the attributes.
    object ob;
    char c;
    // Sixteen bits wide to match the two-byte element size of "filepath".
    int16_t path;
    int32_t i32;
    float f32;
    double f64;
    atom_long l;
    symbol *s;
    void *o;
    atom a;
    atom_long arr[4];
    // Holds the number of used elements when an array attribute is given this field's offset as
    // its count. It also directly follows arr, so writing past the end of arr would land here.
    atom_long arrcount;
    float farr[4];
    atom aarr[4];
    unsigned char carr[4];
};

// The static local builds and registers the class on the first call only, so all tests share one
// class however often they allocate an owner.
ruvclass *owner_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("attr_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Each test gets a fresh owner, so values written to its fields by one test cannot be seen by
// another.
struct OwnerFixture : ::testing::Test {
    void SetUp() override { x = static_cast<Owner *>(object_alloc(owner_class())); }
    void TearDown() override { object_free(x); }
    Owner *x = nullptr;
};

// Like Conversion, with the offset of the field that the attribute is to read and write.
struct FieldCase {
    const char *type;
    size_t offset;
    std::vector<atom> in;
    std::vector<std::string> out;
};

TEST_F(OwnerFixture, OffsetAttributesReadAndWriteTheFieldByType)
{
    // Each row pairs a type with a field of the same width. A char keeps one byte, so 258 becomes
    // 2, and -9.9 is truncated to -9. The float64 row passes two values, of which only the first
    // is stored because a field holds one element.
    const FieldCase cases[] = {
        {"char", offsetof(Owner, c), {L(258)}, {"l:2"}},
        {"filepath", offsetof(Owner, path), {L(-3)}, {"l:-3"}},
        {"int32", offsetof(Owner, i32), {F(-9.9)}, {"l:-9"}},
        {"float32", offsetof(Owner, f32), {L(2)}, {"f:2"}},
        {"float64", offsetof(Owner, f64), {F(0.25), F(9)}, {"f:0.25"}},
        {"long", offsetof(Owner, l), {L(-5)}, {"l:-5"}},
        {"symbol", offsetof(Owner, s), {Y("q")}, {"s:q"}},
        {"atom", offsetof(Owner, a), {F(1.5)}, {"f:1.5"}},
    };
    for (const FieldCase &c : cases) {
        // The attribute stores the offset and no owner. The owner is passed with each get and set,
        // so one attribute can serve many objects of the class.
        object *a = attr_offset_new("f", S(c.type), 0, nullptr, nullptr, static_cast<long>(c.offset));
        ASSERT_TRUE(a);
        EXPECT_EQ(set(a, c.in, x), 0) << c.type;
        EXPECT_EQ(show(get(a, x)), c.out) << c.type;
        EXPECT_EQ(ask(a, "getsize"), 1);
        object_free(a);
    }
    // Reading the fields directly catches a wrong offset, which would go unnoticed if set and get
    // both used it.
    EXPECT_EQ(x->path, -3);
    EXPECT_EQ(x->l, -5);
}

TEST_F(OwnerFixture, OffsetAttributesRefuseMissingValuesAndFieldsOutsideTheOwner)
{
    object *a = attr_offset_new("f", S("long"), 0, nullptr, nullptr, offsetof(Owner, l));
    ASSERT_TRUE(a);
    // A single field cannot be made empty, so a set without values is an error and not a change of
    // count. A missing owner is refused with the same code.
    EXPECT_EQ(set(a, {}, x), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(set(a, {L(1)}, nullptr), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(ask(a, "getoffset"), static_cast<long>(offsetof(Owner, l)));

    ConsoleCapture cap;
    // The owner's size is the offset of the first byte behind it, so a long stored there would lie
    // completely outside the object.
    object_method(a, S("offset"), static_cast<long>(sizeof(Owner)));
    EXPECT_EQ(set(a, {L(1)}, x), RUV_ERR_GENERIC);
    // Offset 8 is inside the allocation but still within the header at the start of the owner. The
    // range check therefore needs a lower limit too, and reading has to apply it as well as
    // writing.
    object_method(a, S("offset"), 8L);
    long status = 0;
    EXPECT_TRUE(get(a, x, &status).empty());
    EXPECT_EQ(status, RUV_ERR_GENERIC) << "the object header is not a field";
    const std::string where = std::to_string(sizeof(Owner));
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"attribute f: field at offset " + where + " is outside the object",
                                        "attribute f: field at offset 8 is outside the object"}));
    object_free(a);
}

TEST_F(OwnerFixture, ArraysWithoutCountClearTheUnusedSlots)
{
    // The offset before the last is that of the count field, and 0 means there is none. It cannot
    // be a real field, since the header is there.
    object *a = attr_offset_array_new("arr", S("long"), 4, 0, nullptr, nullptr, 0, offsetof(Owner, arr));
    ASSERT_TRUE(a);
    set(a, {L(1), L(2), L(3), L(4)}, x);
    set(a, {L(7), L(8)}, x);
    // Without a count, reads return all four slots. The 3 and 4 of the longer write would still
    // appear if the shorter one did not clear what lies behind its two values.
    EXPECT_EQ(show(get(a, x)), (std::vector<std::string>{"l:7", "l:8", "l:0", "l:0"}));
    set(a, {L(1), L(2), L(3), L(4), L(5), L(6)}, x);
    // Values 5 and 6 are dropped. Written past arr they would overwrite arrcount and the start of
    // farr.
    EXPECT_EQ(show(get(a, x)), (std::vector<std::string>{"l:1", "l:2", "l:3", "l:4"}))
        << "at most size elements";
    EXPECT_EQ(ask(a, "getsize"), 4);
    object_free(a);

    // The same shortening is repeated with four-byte floats and then one-byte chars, so that the
    // clearing is checked for elements of other widths.
    object *f = attr_offset_array_new("farr", S("float32"), 4, 0, nullptr, nullptr, 0, offsetof(Owner, farr));
    set(f, {F(1), F(2), F(3)}, x);
    set(f, {F(0.5)}, x);
    EXPECT_EQ(show(get(f, x)), (std::vector<std::string>{"f:0.5", "f:0", "f:0", "f:0"}));
    object_free(f);

    object *c = attr_offset_array_new("carr", S("char"), 4, 0, nullptr, nullptr, 0, offsetof(Owner, carr));
    set(c, {L(9), L(9), L(9)}, x);
    set(c, {L(1)}, x);
    EXPECT_EQ(show(get(c, x)), (std::vector<std::string>{"l:1", "l:0", "l:0", "l:0"}));
    object_free(c);

    object *t = attr_offset_array_new("aarr", S("atom"), 4, 0, nullptr, nullptr, 0, offsetof(Owner, aarr));
    set(t, {Y("a"), Y("b")}, x);
    set(t, {L(1)}, x);
    // Atom arrays differ from the numeric ones: slot 0 becomes 1, slot 1 keeps the "b" of the
    // earlier write, and the last two are still as the allocation left them.
    EXPECT_EQ(show(get(t, x)), (std::vector<std::string>{"l:1", "s:b", "?0", "?0"})) << "atom slots are kept";
    object_free(t);
}

TEST_F(OwnerFixture, ArraysWithACountFieldReadWhatWasSet)
{
    object *a = attr_offset_array_new("arr", S("long"), 4, 0, nullptr, nullptr, offsetof(Owner, arrcount),
                                      offsetof(Owner, arr));
    ASSERT_TRUE(a);
    set(a, {L(5), L(6)}, x);
    // The setter writes the number of values into the owner, and the getter uses that number and
    // not the array size of four to decide how many to return.
    EXPECT_EQ(x->arrcount, 2);
    EXPECT_EQ(show(get(a, x)), (std::vector<std::string>{"l:5", "l:6"}));
    atom one[1];
    long ac = 1;
    atom *av = one;
    object_method(a, S("get"), x, &ac, &av);
    // Two limits apply, the stored count of two and the caller's capacity of one, and the smaller
    // one wins.
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(show(one[0]), "l:5");
    // A count the owner corrupted stays within the array.
    x->arrcount = 1000;
    // Anything can write the count field, so the getter limits it on each read: 1000 is cut to the
    // four elements of the array and -3 gives none.
    EXPECT_EQ(get(a, x).size(), 4u);
    x->arrcount = -3;
    EXPECT_TRUE(get(a, x).empty());
    set(a, {}, x);
    // With a count field an empty set is meaningful: it stores 0.
    EXPECT_EQ(x->arrcount, 0);
    EXPECT_EQ(ask(a, "getoffsetcount"), static_cast<long>(offsetof(Owner, arrcount)));
    object_free(a);
}

// ---- flags and methods ---------------------------------------------------------------------------

TEST(AttributeFlags, QuestionsAnswerFromTheFlags)
{
    struct Case {
        long flags;
        long canget, canset, usercanget, usercanset;
    };
    // Each question depends on one bit: 0x1 turns off canget, 0x2 canset, 0x100 usercanget and
    // 0x200 usercanset. The bits are independent, so 0x2 alone stops canset but leaves usercanset
    // at 1, and 0x101 stops both get questions and neither set question.
    const Case cases[] = {{0, 1, 1, 1, 1},     {0x2, 1, 0, 1, 1},   {0x200, 1, 1, 1, 0}, {0x202, 1, 0, 1, 0},
                          {0x300, 1, 1, 0, 0}, {0x302, 1, 0, 0, 0}, {0x303, 0, 0, 0, 0}, {0x101, 0, 1, 0, 1}};
    for (const Case &c : cases) {
        object *a = attribute_new("v", S("long"), c.flags, nullptr, nullptr);
        ASSERT_TRUE(a);
        EXPECT_EQ(ask(a, "canget"), c.canget) << std::hex << c.flags;
        EXPECT_EQ(ask(a, "canset"), c.canset) << std::hex << c.flags;
        EXPECT_EQ(ask(a, "usercanget"), c.usercanget) << std::hex << c.flags;
        EXPECT_EQ(ask(a, "usercanset"), c.usercanset) << std::hex << c.flags;
        EXPECT_EQ(attr_usercanset(a), c.usercanset);
        object_free(a);
    }
}

TEST(AttributeFlags, MethodTypesFollowTheKindBits)
{
    struct Case {
        long flags;
        long get, set;
    };
    // The bits for set are those for get shifted left by eight, so 0x10000 gives 65 for get and
    // 0x1000000 gives 65 for set. Without a kind bit the answer is 8. Where bits are combined,
    // 0x80000 outranks 0x20000, which outranks 0x40000; the last turns the 65 of 0x10000 into 67.
    const Case cases[] = {{0, 8, 8},
                          {0x10000, 65, 8},
                          {0x40000 | 0x10000, 67, 8},
                          {0x20000 | 0x40000, 66, 8},
                          {0x80000 | 0x20000, 68, 8},
                          {0x1000000, 8, 65},
                          {0x4000000 | 0x1000000, 8, 67},
                          {0x2000000 | 0x4000000, 8, 66},
                          {0x8000000 | 0x10000, 65, 68}};
    for (const Case &c : cases) {
        object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
        // The flags are set after creation, so the method types must be worked out from the
        // current flags and not fixed by the constructor.
        object_method(a, S("setflags"), c.flags);
        EXPECT_EQ(ask(a, "getflags"), c.flags);
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(a, S("getmethodtype"), S("get"))), c.get)
            << std::hex << c.flags;
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(a, S("getmethodtype"), S("set"))), c.set)
            << std::hex << c.flags;
        object_free(a);
    }
}

// Answers one long, always 2, whatever the attribute holds, so a read shows at once which getter
// ran. The array comes from atom_alloc because the caller releases it with sysmem_freeptr.
ruv_err twice_get(void *, void *, long *ac, atom **av)
{
    if (atom_alloc(ac, av, nullptr) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, 2);
    return RUV_ERR_NONE;
}

TEST(AttributeMethods, SetmethodReplacesAndRestoresTheDefaults)
{
    object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
    ASSERT_TRUE(a);
    // Remembered before anything is replaced, so the later comparison can show that a null method
    // brings back this very default.
    method original = reinterpret_cast<method>(object_method(a, S("getmethod"), S("get")));
    EXPECT_EQ(original, reinterpret_cast<method>(object_method(a, S("get_default"))));
    object_method(a, S("setmethod"), S("get"), as_method(twice_get));
    EXPECT_EQ(reinterpret_cast<method>(object_method(a, S("getmethod"), S("get"))), as_method(twice_get));
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:2"}));
    object_method(a, S("setmethod"), S("get"), nullptr);
    EXPECT_EQ(reinterpret_cast<method>(object_method(a, S("getmethod"), S("get"))), original);
    // Only "get" and "set" name methods of an attribute in these tests. Another name yields null
    // and no fallback.
    EXPECT_EQ(object_method(a, S("getmethod"), S("other")), nullptr);
    // A get filter puts a wrapper in front of the getter.
    attr_addfilterget_clip(a, 0, 1, 1, 1);
    // Code that compares the getter with the default must expect a different pointer once a get
    // filter is installed, although no setmethod call was made.
    EXPECT_NE(reinterpret_cast<method>(object_method(a, S("getmethod"), S("get"))), original);
    object_method(a, S("setname"), nullptr);
    // A null name is stored as the empty symbol, so the name stays readable as a symbol.
    EXPECT_EQ(attr_getname(a), S(""));
    EXPECT_EQ(ask(a, "class_attribute"), 1);
    object_free(a);
}

// ---- filters -------------------------------------------------------------------------------------

TEST(AttributeFilter, ClipBoundsAndScalesByType)
{
    // One row holds the filter's settings, the values written and the text read back. The two use
    // fields switch each bound on or off, and a bound that is off is ignored whatever its number.
    struct Case {
        const char *type;
        double scale;
        bool usescale;
        double min, max;
        long usemin, usemax;
        std::vector<atom> in;
        std::vector<std::string> out;
    };
    // The lower bound is applied before the upper: with 5 and 2, an input of 0 rises to 5 and then
    // falls to 2. Scaling comes before both: 4 * 2 is 8, cut to 5. A char is clipped before it
    // becomes a byte, so -1 gives 0 and not 255. Results for long are truncated, so 7 * 0.5 gives
    // 3. Symbol and atom values pass unchanged.
    const Case cases[] = {
        {"long", 1, false, 0, 10, 1, 1, {F(12.7), L(-3), F(4.9)}, {"l:10", "l:0", "l:4"}},
        {"long", 1, false, 5, 2, 1, 1, {L(0), L(3), L(9)}, {"l:2", "l:2", "l:2"}},
        {"int32", 1, false, 0, 10, 0, 1, {L(-30), L(30)}, {"l:-30", "l:10"}},
        {"char", 1, false, 0, 100, 1, 0, {L(-1), L(200)}, {"l:0", "l:200"}},
        {"float64", 1, false, -1, 1, 1, 1, {F(-1.5), F(0.25), L(3)}, {"f:-1", "f:0.25", "f:1"}},
        {"float64", 2, true, 0, 5, 0, 1, {F(1.25), F(4)}, {"f:2.5", "f:5"}},
        {"long", 0.5, true, 0, 0, 0, 0, {L(7), L(-7)}, {"l:3", "l:-3"}},
        {"symbol", 1, false, 0, 1, 1, 1, {Y("x")}, {"s:x"}},
        {"atom", 1, false, 0, 1, 1, 1, {L(9)}, {"l:9"}},
    };
    for (const Case &c : cases) {
        object *a = attribute_new("v", S(c.type), 0, nullptr, nullptr);
        ASSERT_TRUE(a);
        // The filter has to be installed before the set below, because it works on the values on
        // their way into the storage.
        ruv_err err = c.usescale ? attr_addfilterset_clip_scale(a, c.scale, c.min, c.max, c.usemin, c.usemax)
                                 : attr_addfilterset_clip(a, c.min, c.max, c.usemin, c.usemax);
        EXPECT_EQ(err, 0);
        set(a, c.in);
        EXPECT_EQ(show(get(a)), c.out) << c.type << " " << c.min << ".." << c.max;
        object_free(a);
    }
}

TEST(AttributeFilter, GetFilterClipsWhatIsRead)
{
    object *a = attribute_new("v", S("float64"), 0, nullptr, nullptr);
    attr_addfilterget_clip(a, 0, 1, 1, 1);
    set(a, {F(5), F(-2), F(0.5)});
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"f:1", "f:0", "f:0.5"}));
    // The stored values are untouched: the default getter reads them as they are.
    long ac = 0;
    atom *av = nullptr;
    // Calling the default getter directly goes round the wrapper that the filter put in front of
    // it. The null owner is fine here, as the values are in the attribute itself.
    reinterpret_cast<attr_getter>(object_method(a, S("get_default")))(nullptr, a, &ac, &av);
    EXPECT_EQ(show(std::vector<atom>(av, av + ac)), (std::vector<std::string>{"f:5", "f:-2", "f:0.5"}));
    sysmem_freeptr(av);
    object_free(a);
}

TEST(AttributeFilter, ClipScaleStoresScaledAndReadsBack)
{
    object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
    // One call installs both directions: values are multiplied by 2 and clipped when set, and
    // divided by 2 when read. So 3 is stored as 6 and reads as 3, while 80 becomes 160, is stored
    // as 100 and reads as 50.
    ASSERT_EQ(attr_addfilter_clip_scale(a, 2, 0, 100, 1, 1), 0);
    set(a, {L(3), L(80)});
    long ac = 0;
    atom *av = nullptr;
    reinterpret_cast<attr_getter>(object_method(a, S("get_default")))(nullptr, a, &ac, &av);
    EXPECT_EQ(show(std::vector<atom>(av, av + ac)), (std::vector<std::string>{"l:6", "l:100"}));
    sysmem_freeptr(av);
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:3", "l:50"}));
    object_free(a);
}

TEST(AttributeFilter, SetFilterPassesAtMost256Values)
{
    object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
    // The upper bound lies above every value used, so clipping changes nothing and only the limit
    // on the count can show.
    attr_addfilterset_clip(a, 0, 1000, 1, 1);
    std::vector<atom> many;
    for (int i = 0; i < 300; i++) many.push_back(L(i));
    set(a, many);
    std::vector<atom> back = get(a);
    // This has to stop the test on failure, since taking the last element of an empty vector is
    // undefined. Each value equals its index, so a last value of 255 shows that the first 256 were
    // kept in order.
    ASSERT_EQ(back.size(), 256u);
    EXPECT_EQ(show(back.back()), "l:255");
    object_free(a);
}

struct ProcCall {
    void *owner;
    void *attribute;
    long ac;
};
// The filter procedure is a plain function and cannot carry state of its own, so its calls are
// recorded here. The list outlives a test and must be cleared before use.
std::vector<ProcCall> g_proc_calls;

// A filter procedure changes the atoms in place, and what it leaves in the array is what gets
// stored.
ruv_err negate(void *owner, void *attribute, long ac, atom *av)
{
    g_proc_calls.push_back({owner, attribute, ac});
    for (long i = 0; i < ac; i++) atom_setlong(av + i, -atom_getlong(av + i));
    return RUV_ERR_NONE;
}

TEST_F(OwnerFixture, ProcedureFiltersRunWithOwnerAndAttribute)
{
    g_proc_calls.clear();
    object *a = attr_offset_new("l", S("long"), 0, nullptr, nullptr, offsetof(Owner, l));
    ASSERT_EQ(attr_addfilterset_proc(a, as_method(negate)), 0);
    set(a, {L(4)}, x);
    // The 4 is negated before it reaches the field, which is read directly here so that no getter
    // is involved.
    EXPECT_EQ(x->l, -4);
    ASSERT_EQ(g_proc_calls.size(), 1u);
    EXPECT_EQ(g_proc_calls[0].owner, x);
    EXPECT_EQ(g_proc_calls[0].attribute, a);
    auto *f = static_cast<object *>(object_method(a, S("get_filterset")));
    EXPECT_EQ(reinterpret_cast<method>(object_method(f, S("getproc"))), as_method(negate));
    object_free(a);

    // Without an owner the procedure is not called.
    g_proc_calls.clear();
    object *b = attribute_new("v", S("long"), 0, nullptr, nullptr);
    attr_addfilterset_proc(b, as_method(negate));
    set(b, {L(4)});
    EXPECT_TRUE(g_proc_calls.empty());
    // The set itself still succeeds without an owner: the value is stored as given, not negated
    // and not lost.
    EXPECT_EQ(show(get(b)), (std::vector<std::string>{"l:4"}));
    object_free(b);
}

TEST(AttributeFilter, OnlyFiltersAreInstalledAndReplacedOnesAreFreed)
{
    object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
    object *not_a_filter = attribute_new("w", S("long"), 0, nullptr, nullptr);
    // A refused object does not change hands, so the test still has to free it. Accepted filters
    // are owned by the attribute, which is why the three below are never freed here.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(a, S("filterset"), not_a_filter)), RUV_ERR_GENERIC);
    EXPECT_EQ(object_method(a, S("get_filterset")), nullptr);
    object_free(not_a_filter);

    object *first = attr_filter_clip_new();
    object *second = attr_filter_clip_new();
    object *third = attr_filter_clip_new();
    EXPECT_EQ(object_method(a, S("filterset"), first), nullptr);
    EXPECT_EQ(object_method(a, S("filterset"), second), nullptr);
    // Installing the second filter frees the first, so a pointer to an earlier filter must not be
    // kept across a replacement.
    EXPECT_TRUE(object_isnogood(first));
    EXPECT_EQ(object_method(a, S("filterget"), third), nullptr);
    EXPECT_EQ(object_method(a, S("filterget"), nullptr), nullptr);
    EXPECT_TRUE(object_isnogood(third)) << "a replaced get filter is freed too";
    // A null filter removes the current one, and that frees it just as a replacement does.
    object_method(a, S("filterset"), nullptr);
    EXPECT_TRUE(object_isnogood(second));
    EXPECT_EQ(attr_addfilter_clip(nullptr, 0, 1, 1, 1), RUV_ERR_GENERIC);
    object_free(a);
}

TEST(AttributeFilter, ClipFilterFieldsAreAttributes)
{
    object *f = attr_filter_clip_new();
    ASSERT_TRUE(f);
    struct Case {
        const char *name;
        std::string value;
    };
    // A new clip filter is active as it stands: it clips to 0..1 with both bounds in use, treats
    // values as float64 and does not scale.
    const Case cases[] = {{"type", "s:float64"}, {"scale", "f:1"},  {"min", "f:0"},   {"max", "f:1"},
                          {"usescale", "l:0"},   {"usemin", "l:1"}, {"usemax", "l:1"}};
    for (const Case &c : cases) {
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(f, S(c.name), &ac, &av), 0) << c.name;
        ASSERT_EQ(ac, 1);
        EXPECT_EQ(show(av[0]), c.value) << c.name;
        sysmem_freeptr(av);
    }
    // Changing the bound through the generic attribute call must take effect in the filter's next
    // run, without any further step.
    atom lo = F(-4);
    object_attr_setvalueof(f, S("min"), 1, &lo);
    atom in[1] = {F(-10)};
    // The function pointer is cast to the filter's full signature before the call, starting with
    // the object and the message name. The two trailing nulls mean no owner and no attribute,
    // which clipping does not need.
    reinterpret_cast<ruv_err (*)(object *, symbol *, long, atom *, void *, void *)>(zgetfn(f, S("filter")))(
        f, S("filter"), 1, in, nullptr, nullptr);
    // The input -10 is raised to the new lower bound of -4 in the caller's own array.
    EXPECT_EQ(show(in[0]), "f:-4");
    object_free(f);
}

// ---- formats, text and registration ---------------------------------------------------------------

TEST_F(OwnerFixture, FormatsGiveOneDollarArgumentPerValue)
{
    auto format = [](object *a, void *owner) {
        long ac = 0;
        // A null array makes the format allocate its own, which is copied and then freed, as in
        // get.
        atom *av = nullptr;
        object_method(a, S("getformat"), owner, &ac, &av);
        std::vector<atom> out(av, av + ac);
        sysmem_freeptr(av);
        return show(out);
    };
    object *off = attr_offset_new("l", S("long"), 0, nullptr, nullptr, offsetof(Owner, l));
    EXPECT_EQ(format(off, x), (std::vector<std::string>{"$1"}));
    object *own = attribute_new("v", S("long"), 0, nullptr, nullptr);
    // Twelve values give only nine arguments, because the format ends at "$9".
    std::vector<atom> twelve(12, L(1));
    set(own, twelve);
    EXPECT_EQ(format(own, nullptr),
              (std::vector<std::string>{"$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9"}));
    set(own, {L(1), L(2), L(3)});
    EXPECT_EQ(format(own, nullptr), (std::vector<std::string>{"$1", "$2", "$3"}));
    set(own, {});
    // Even an attribute without values asks for one argument, so that something can be typed in to
    // set it.
    EXPECT_EQ(format(own, nullptr), (std::vector<std::string>{"$1"}));
    // An array of more than four elements that holds two now.
    object *arr = attr_offset_array_new("farr", S("float32"), 6, 0, nullptr, nullptr,
                                        offsetof(Owner, arrcount), offsetof(Owner, farr));
    // The count is read from the owner at the time of the call, so the format follows what the
    // array holds now and not its declared size.
    x->arrcount = 2;
    EXPECT_EQ(format(arr, x), (std::vector<std::string>{"$1", "$2"}));
    // A caller's array too small for the format is refused, not overrun.
    atom one[1];
    long ac = 1;
    atom *av = one;
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(own, S("getformat"), nullptr, &ac, &av)), 0);
    set(own, {L(1), L(2)});
    // The count is both input and output, so it is set to the capacity again before the array is
    // reused. Two values now need two atoms and only one is there.
    ac = 1;
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(own, S("getformat"), nullptr, &ac, &av)),
              RUV_ERR_GENERIC);
    object_free(off);
    object_free(own);
    object_free(arr);
}

struct TextResult {
    long status;
    std::string text;
    long size;
};

// With a bufsize of 0 the attribute allocates the text; otherwise it writes into a local buffer
// and bufsize is its capacity, which must not exceed the 64 bytes of that buffer.
TextResult text_of(object *a, void *owner, long maxcount, long maxchars, long bufsize = 0)
{
    char local[64] = {};
    char *text = bufsize ? local : nullptr;
    // Like the atom count in "get", this is the capacity on the way in and the size of the result
    // on the way out.
    long size = bufsize;
    auto status = reinterpret_cast<intptr_t>(
        object_method(a, S("gettext"), owner, &size, &text, maxcount, maxchars, 0L));
    TextResult r{static_cast<long>(status), text ? text : "", size};
    // Only memory allocated by the attribute is released here. The text may also still be null,
    // which the result reports as an empty string.
    if (text && text != local) sysmem_freeptr(text);
    return r;
}

TEST_F(OwnerFixture, TextOfValuesIsCutByCountAndCharacters)
{
    object *sym = attribute_new("name", S("symbol"), 0, nullptr, nullptr);
    set(sym, {Y("abcdef")});
    TextResult r = text_of(sym, x, 0, 3);
    EXPECT_EQ(r.text, "abc ...");
    // The size of 8 covers three letters, the four characters of " ..." and the terminator.
    EXPECT_EQ(r.size, 3 + 5);
    // A limit of 0 means no limit, for characters here and for values further down.
    EXPECT_EQ(text_of(sym, x, 0, 0).text, "abcdef");
    // Four bytes hold three letters and the terminator. With six bytes on the next line, the cut
    // mark gets the two bytes that remain.
    EXPECT_EQ(text_of(sym, x, 0, 0, 4).text, "abc") << "a caller's buffer is never overrun";
    EXPECT_EQ(text_of(sym, x, 0, 3, 6).text, "abc .") << "the mark is cut to the buffer too";
    // An owner is required for text even though this attribute keeps the value in its own storage.
    EXPECT_EQ(text_of(sym, nullptr, 0, 0).status, RUV_ERR_GENERIC);

    // Characters, not bytes, are counted.
    set(sym, {Y("\xc3\xa9t\xc3\xa9s")});
    // The accented letter takes two bytes, so two characters are three bytes here. A limit counted
    // in bytes would return only the first letter.
    EXPECT_EQ(text_of(sym, x, 0, 2).text, "\xc3\xa9t ...");

    object *nums = attribute_new("nums", S("long"), 0, nullptr, nullptr);
    set(nums, {L(1), L(2), L(3)});
    EXPECT_EQ(text_of(nums, x, 2, 0).text, "1 2 ...");
    EXPECT_EQ(text_of(nums, x, 0, 0).text, "1 2 3");

    object *obj = attribute_new("o", S("object"), 0, nullptr, nullptr);
    TextResult none = text_of(obj, x, 0, 0);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(none.size, 0) << "objects have no text";
    object_free(sym);
    object_free(nums);
    object_free(obj);
}

TEST(AttributeClasses, AllAreRegisteredAndMakeAttributesByName)
{
    for (const char *name : {"attribute", "attribute_threadspecific", "attr_offset", "attr_offset_array",
                             "attr_filter_clip", "attr_filter_proc"})
        EXPECT_NE(class_findbyname(S("nobox"), S(name)), nullptr) << name;
    // The arguments after the class name follow the order of attribute_new: name, type, flags,
    // getter and setter. The null methods select the defaults, which the set and get below rely
    // on.
    auto *a = static_cast<object *>(
        object_new(S("nobox"), S("attribute"), "byname", S("long"), 0L, nullptr, nullptr));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(attr_getname(a), S("byname"));
    set(a, {L(3)});
    EXPECT_EQ(show(get(a)), (std::vector<std::string>{"l:3"}));
    object_free(a);
}

// A further attribute class: its own fields after the common ones.
struct Tagged {
    // Must stay the first member: the shared attribute code sees this object as an attr, and the
    // getter and setter cast the same pointer to Tagged.
    attr a;
    long tag;
};

// The first argument is the owner and is ignored, since the value is kept in the attribute itself,
// which arrives as the second.
ruv_err tagged_get(void *, void *va, long *ac, atom **av)
{
    if (atom_alloc(ac, av, nullptr) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setlong(*av, static_cast<Tagged *>(va)->tag);
    return RUV_ERR_NONE;
}

ruv_err tagged_set(void *, void *va, long ac, atom *av)
{
    // An empty set stores 0, because the array must not be read when there are no atoms. Values
    // after the first are ignored.
    static_cast<Tagged *>(va)->tag = ac > 0 ? atom_getlong(av) : 0;
    return RUV_ERR_NONE;
}

TEST(AttributeClasses, FurtherClassesShareTheCommonMessages)
{
    static ruvclass *c = [] {
        // The instance size is that of Tagged, so object_alloc leaves room for the tag behind the
        // common fields.
        ruvclass *k = class_new("attr_test_tagged", nullptr, nullptr, sizeof(Tagged), nullptr, 0);
        // Adds the common messages such as "get", "set" and "usercanset" to the class, so that the
        // helpers above work on it.
        attr_setup_class(k);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *t = static_cast<object *>(object_alloc(c));
    // The class has no constructor, so the common fields are filled in here after allocation and
    // before any message is sent. Success is shown by the same pointer coming back.
    ASSERT_EQ(attr_object_setup(t, "tag", S("long"), 0x200, as_method(tagged_get), as_method(tagged_set)), t);
    EXPECT_EQ(attr_getname(t), S("tag"));
    EXPECT_EQ(ask(t, "usercanset"), 0);
    EXPECT_EQ(ask(t, "canset"), 1);
    set(t, {L(17)});
    EXPECT_EQ(show(get(t)), (std::vector<std::string>{"l:17"}));
    ASSERT_EQ(attr_addfilterset_clip(t, 0, 5, 1, 1), 0);
    set(t, {L(17)});
    // The filter belongs to the common part, so even a custom setter receives the clipped 5 and
    // not the 17 that was sent.
    EXPECT_EQ(reinterpret_cast<Tagged *>(t)->tag, 5);

    // Used as an object's own attribute, it is read, written and marked changed.
    auto *owner = static_cast<object *>(object_alloc(owner_class()));
    // This hands the attribute over to the owner. It must not be freed separately afterwards, as
    // freeing the owner frees it.
    ASSERT_EQ(object_addattr(owner, t), 0);
    atom v = L(2);
    // The value 2 lies within the clip range of 0 to 5 that is still installed, so it is stored
    // unchanged.
    EXPECT_EQ(object_attr_setvalueof(owner, S("tag"), 1, &v), 0);
    EXPECT_NE(attr_getflags(t) & ATTR_FLAG_CHANGED, 0);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_attr_getvalueof(owner, S("tag"), &ac, &av), 0);
    EXPECT_EQ(show(std::vector<atom>(av, av + ac)), (std::vector<std::string>{"l:2"}));
    sysmem_freeptr(av);
    object_free(owner);
    EXPECT_TRUE(object_isnogood(t)) << "the owner's table frees its attributes";
    // The pointer no longer names a live object, so the name comes back as null and setting flags
    // gives an error code.
    EXPECT_EQ(attr_getname(owner), nullptr);
    EXPECT_EQ(attr_setflags(owner, 1), RUV_ERR_INVALID_PTR);
}

TEST(AttributeRegister, RegistersTheAttributeUnderAName)
{
    object *a = attribute_new("v", S("long"), 0, nullptr, nullptr);
    void *r = object_method(a, S("register"), S("attr_test_ns"), S("the_attribute"));
    // Registering returns the same object and makes no copy, so the attribute is still freed
    // through the original pointer.
    EXPECT_EQ(r, a);
    EXPECT_EQ(object_findregistered(S("attr_test_ns"), S("the_attribute")), a);
    object_free(a);
    // Freeing also withdraws the registered name, so a later lookup finds nothing and not a stale
    // pointer.
    EXPECT_EQ(object_findregistered(S("attr_test_ns"), S("the_attribute")), nullptr);
}

}  // namespace
