// Tests of atoms: getter conversions and their warnings, kind tests, argument helpers,
// allocation helpers, copying and cloning, text forms, comparison and argument replacement.
#include "ruv/atom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

namespace {

using ruvtest::adollsym;
using ruvtest::afloat;
using ruvtest::along;
using ruvtest::aobj;
using ruvtest::as_method;
using ruvtest::asym;

atom typed(short type, atom_long v = 0)
{
    atom a;
    a.type = type;
    a.value.v_long = v;
    return a;
}

// ---- small classes the tests make objects of

// A text holder answering "getptr", standing in for the kernel's string class when
// that class is not there.
struct test_string {
    object ob;
    char *text;
};

void *test_string_new(const char *text)
{
    static ruvclass *c = class_getifloaded(gensym("nobox"), gensym("string"));
    auto *x = static_cast<test_string *>(object_alloc(c));
    if (x) {
        const size_t n = std::strlen(text ? text : "");
        x->text = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
        std::memcpy(x->text, text ? text : "", n + 1);
    }
    return x;
}
void test_string_free(test_string *x)
{
    sysmem_freeptr(x->text);
}
void *test_string_getptr(test_string *x)
{
    return x->text;
}

// An object that clones itself, and one that cannot.
struct test_clonable {
    object ob;
    long value;
};
ruvclass *g_clonable_class;
ruvclass *g_plain_class;

void *test_clonable_new(long value)
{
    auto *x = static_cast<test_clonable *>(object_alloc(g_clonable_class));
    if (x) x->value = value;
    return x;
}
void *test_clonable_clone(test_clonable *x)
{
    return test_clonable_new(x->value + 1000);
}
void *test_plain_new(void)
{
    return object_alloc(g_plain_class);
}

// Creation by class name with one native argument (none when null), the rest padded.
void *make(const char *classname, void *arg = nullptr)
{
    return object_new_imp(gensym("nobox"), gensym(classname), arg, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
}

class AtomObjects : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        symbol *nobox = gensym("nobox");
        if (!class_getifloaded(nobox, gensym("string"))) {
            ruvclass *c = class_new("string", as_method(test_string_new), as_method(test_string_free),
                                    sizeof(test_string), nullptr, atomtype_cant, 0);
            class_addmethod(c, as_method(test_string_getptr), "getptr", atomtype_cant, 0);
            class_register(nobox, c);
        }
        if (!g_clonable_class) {
            g_clonable_class = class_new("atomtest_clonable", as_method(test_clonable_new), nullptr,
                                         sizeof(test_clonable), nullptr, atomtype_cant, 0);
            class_addmethod(g_clonable_class, as_method(test_clonable_clone), "object_clone", atomtype_cant,
                            0);
            class_register(nobox, g_clonable_class);
            g_plain_class =
                class_new("atomtest_plain", as_method(test_plain_new), nullptr, sizeof(object), nullptr, 0);
            class_register(nobox, g_plain_class);
        }
    }

    void *makeString(const char *text)
    {
        void *s = make("string", const_cast<char *>(text));
        if (s) made_.push_back(s);
        return s;
    }
    void *keep(void *o)
    {
        if (o) made_.push_back(o);
        return o;
    }
    void TearDown() override
    {
        for (void *o : made_) {
            if (!object_isnogood(o)) object_free(o);
        }
    }
    std::vector<void *> made_;
};

// ---- setters and getters

TEST(Atom, SettersRefuseANullAtom)
{
    EXPECT_EQ(atom_setlong(nullptr, 1), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setfloat(nullptr, 1), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setsym(nullptr, ps_bang), RUV_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setobj(nullptr, nullptr), RUV_ERR_INVALID_PTR);
    atom a;
    EXPECT_EQ(atom_setfloat(&a, -0.25), RUV_ERR_NONE);
    EXPECT_EQ(a.type, atomtype_float);
    EXPECT_EQ(a.value.v_float, -0.25);
}

TEST(Atom, GetterConversions)
{
    struct Case {
        const char *what;
        atom a;
        atom_long asLong;
        double asFloat;
        symbol *asSym;
        long charfix;
        long toint;
        double tofloat;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"int 7", along(7), 7, 7.0, ps_, 7, 7, 7.0, {}},
        {"int -5", along(-5), -5, -5.0, ps_, 0, -5, -5.0, {}},
        {"int 300", along(300), 300, 300.0, ps_, 255, 300, 300.0, {}},
        {"float -2.7", afloat(-2.7), -2, -2.7, ps_, 0, -2, -2.7, {}},
        {"float 0.5", afloat(0.5), 0, 0.5, ps_, 127, 0, 0.5, {}},
        {"float 2.0", afloat(2.0), 2, 2.0, ps_, 255, 2, 2.0, {}},
        {"float NaN", afloat(std::nan("")), 0, std::nan(""), ps_, 0, 0, std::nan(""), {}},
        {"float 1e300",
         afloat(1e300),
         std::numeric_limits<atom_long>::max(),
         1e300,
         ps_,
         255,
         static_cast<long>(std::numeric_limits<atom_long>::max()),
         1e300,
         {}},
        {"sym 12abc", asym("12abc"), 12, 12.0, gensym("12abc"), 0, 0, 0.0, {}},
        {"sym 0.1", asym("0.1"), 0, static_cast<double>(0.1f), gensym("0.1"), 0, 0, 0.0, {}},
        {"sym abc", asym("abc"), 0, 0.0, gensym("abc"), 0, 0, 0.0, {"abc: bad number", "abc: bad number"}},
        {"sym empty", asym(""), 0, 0.0, ps_, 0, 0, 0.0, {": bad number", ": bad number"}},
        {"sym -3", asym("-3"), -3, -3.0, gensym("-3"), 0, 0, 0.0, {}},
        {"obj null", aobj(nullptr), 0, 0.0, ps_, 0, 0, 0.0, {}},
        {"semicolon", typed(atomtype_semi), 0, 0.0, ps_, 0, 0, 0.0, {}},
        {"dollar 3", typed(atomtype_dollar, 3), 0, 0.0, ps_, 0, 0, 0.0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture cap;
        EXPECT_EQ(atom_getlong(&c.a), c.asLong);
        const double f = atom_getfloat(&c.a);
        if (std::isnan(c.asFloat)) {
            EXPECT_TRUE(std::isnan(f));
        } else {
            EXPECT_EQ(f, c.asFloat);
        }
        EXPECT_EQ(atom_getsym(&c.a), c.asSym);
        EXPECT_EQ(atom_getcharfix(&c.a), c.charfix);
        EXPECT_EQ(atom_toint(&c.a), c.toint);
        const double tf = atom_tofloat(&c.a);
        if (std::isnan(c.tofloat)) {
            EXPECT_TRUE(std::isnan(tf));
        } else {
            EXPECT_EQ(tf, c.tofloat);
        }
        EXPECT_EQ(atom_gettype(&c.a), c.a.type);
        EXPECT_EQ(cap.texts(2), c.warnings);
        EXPECT_EQ(cap.rows().size(), c.warnings.size()) << "warnings only";
    }
}

TEST(Atom, GettersOfANullAtom)
{
    ConsoleCapture cap;
    EXPECT_EQ(atom_getlong(nullptr), 0);
    EXPECT_EQ(atom_getfloat(nullptr), 0.0);
    EXPECT_EQ(atom_getsym(nullptr), ps_);
    EXPECT_EQ(atom_getobj(nullptr), nullptr);
    EXPECT_EQ(atom_gettype(nullptr), 0);
    EXPECT_EQ(atom_getcharfix(nullptr), 0);
    EXPECT_EQ(atom_toint(nullptr), 0);
    EXPECT_EQ(atom_tofloat(nullptr), 0.0);
    EXPECT_TRUE(cap.rows().empty());
}

TEST(Atom, FloatFromSymbolIsReadInSinglePrecision)
{
    atom a = asym("0.1");
    EXPECT_EQ(atom_getfloat(&a), static_cast<double>(0.1f));
    EXPECT_NE(atom_getfloat(&a), 0.1);
}

// ---- argument helpers

TEST(Atom, ArgumentHelpersReadOnlyWhatIsThere)
{
    atom args[3] = {along(4), afloat(2.5), asym("x")};
    atom_long l = -1;
    float f = -1;
    double d = -1;
    symbol *s = nullptr;
    EXPECT_EQ(atom_arg_getlong(&l, 1, 3, args), 0);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(atom_arg_getfloat(&f, 0, 3, args), 0);
    EXPECT_EQ(f, 4.0f);
    EXPECT_EQ(atom_arg_getdouble(&d, 1, 3, args), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(atom_arg_getsym(&s, 2, 3, args), 0);
    EXPECT_EQ(s, gensym("x"));

    atom tenth = afloat(0.1);
    EXPECT_EQ(atom_arg_getfloat(&f, 0, 1, &tenth), 0);
    EXPECT_EQ(f, 0.1f) << "narrowed to single precision";

    struct Refusal {
        long k, argc;
        const atom *argv;
    };
    const Refusal refusals[] = {{3, 3, args}, {0, 0, args}, {0, 3, nullptr}, {-1, 3, args}};
    for (const Refusal &r : refusals) {
        l = 99;
        f = 99;
        d = 99;
        s = ps_bang;
        EXPECT_EQ(atom_arg_getlong(&l, r.k, r.argc, r.argv), -1);
        EXPECT_EQ(atom_arg_getfloat(&f, r.k, r.argc, r.argv), -1);
        EXPECT_EQ(atom_arg_getdouble(&d, r.k, r.argc, r.argv), -1);
        EXPECT_EQ(atom_arg_getsym(&s, r.k, r.argc, r.argv), -1);
        EXPECT_EQ(l, 99);
        EXPECT_EQ(f, 99.0f);
        EXPECT_EQ(d, 99.0);
        EXPECT_EQ(s, ps_bang);
    }
    EXPECT_EQ(atom_arg_getlong(nullptr, 0, 3, args), -1);
}

// ---- allocation helpers

TEST(Atom, AllocAllocatesOnlyWithoutACallerArray)
{
    long ac = 0;
    atom *av = nullptr;
    char alloc = 0;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    EXPECT_EQ(ac, 1);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(alloc, 1);
    sysmem_freeptr(av);

    atom mine[2];
    ac = 2;
    av = mine;
    alloc = 1;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(alloc, 0);

    ac = 0;
    av = mine;
    EXPECT_EQ(atom_alloc(&ac, &av, nullptr), 0) << "a zero count means no array";
    EXPECT_NE(av, mine);
    EXPECT_EQ(ac, 1);
    sysmem_freeptr(av);
}

TEST(Atom, AllocArray)
{
    atom mine[2];
    long ac = 2;
    atom *av = mine;
    char alloc = 1;
    EXPECT_EQ(atom_alloc_array(4, &ac, &av, &alloc), -1);
    EXPECT_EQ(alloc, 0);
    EXPECT_EQ(av, mine);

    ac = 2;
    EXPECT_EQ(atom_alloc_array(1, &ac, &av, &alloc), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av, mine);

    ac = 0;
    av = nullptr;
    alloc = 0;
    EXPECT_EQ(atom_alloc_array(5, &ac, &av, &alloc), 0);
    EXPECT_EQ(ac, 5);
    EXPECT_EQ(alloc, 1);
    ASSERT_NE(av, nullptr);
    for (int i = 0; i < 5; ++i) atom_setlong(av + i, i);  // the whole array is usable
    sysmem_freeptr(av);
}

TEST(Atom, DynamicStartUsesTheLocalArrayWhenItIsBigEnough)
{
    atom local[4] = {};
    EXPECT_EQ(atom_dynamic_start(local, 4, 4), local);
    EXPECT_EQ(atom_dynamic_start(local, 4, 0), local);
    EXPECT_EQ(atom_dynamic_start(local, 4, -3), local);
    atom *big = atom_dynamic_start(local, 4, 100);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(big, local);
    for (int i = 0; i < 100; ++i) atom_setlong(big + i, i);
    atom_dynamic_end(local, big);
    atom_dynamic_end(local, local);  // leaves the local array alone
}

// ---- copying and cloning

TEST(Atom, CopyAtomsIntoCallerArrayOrNewOne)
{
    atom src[3] = {along(1), afloat(2.5), asym("three")};
    atom two[2] = {along(0), along(0)};
    long ac = 2;
    atom *av = two;
    EXPECT_EQ(copyatoms(3, src, &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, two);
    EXPECT_TRUE(atom_equal(&two[0], &src[0]));
    EXPECT_TRUE(atom_equal(&two[1], &src[1]));

    ac = 0;
    av = nullptr;
    EXPECT_EQ(copyatoms(3, src, &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(std::memcmp(av, src, sizeof src), 0);
    sysmem_freeptr(av);
}

TEST_F(AtomObjects, CloneAtomsClonesObjectsAndLogsTheOnesThatCannot)
{
    void *clonable = keep(make("atomtest_clonable", reinterpret_cast<void *>(7L)));
    void *plain = keep(make("atomtest_plain"));
    ASSERT_NE(clonable, nullptr);
    ASSERT_NE(plain, nullptr);
    atom src[4] = {along(1), aobj(clonable), aobj(plain), asym("s")};
    long ac = 0;
    atom *av = nullptr;
    ConsoleCapture cap;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cloneatoms(4, src, &ac, &av), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(av[0].value.v_long, 1);
    ASSERT_EQ(av[1].type, atomtype_obj);
    EXPECT_NE(av[1].value.v_obj, clonable);
    keep(av[1].value.v_obj);
    EXPECT_EQ(static_cast<test_clonable *>(av[1].value.v_obj)->value, 1007);
    EXPECT_EQ(av[2].value.v_obj, plain) << "a non-clonable object is shared";
    EXPECT_EQ(av[3].value.v_sym, gensym("s"));
    EXPECT_NE(log.find("cloneatoms: non-clonable object; class is atomtest_plain"), std::string::npos) << log;
    for (const auto &t : cap.texts())
        EXPECT_EQ(t.find("cloneatoms"), std::string::npos) << "the console does not get it";
    sysmem_freeptr(av);
}

// ---- text forms

TEST(Atom, TextForms)
{
    struct Case {
        atom a;
        const char *string;  // atom_string
        const char *attostr;
        const char *append;  // appendatom onto an empty buffer
    };
    const Case cases[] = {
        {along(-42), "-42", "-42", "-42 "},
        {afloat(2.5), "2.50", "?", "2.500000 "},
        {afloat(-0.125), "-0.12", "?", "-0.125000 "},
        {asym("a b"), "a b", "a b", "a b "},
        {asym(""), "", "", " "},
        {aobj(nullptr), "NULL", "NULL", "NULL "},
        {typed(atomtype_semi), ";", ";", ""},
        {typed(atomtype_comma), ",", ",", ""},
        {typed(atomtype_dollar, 3), "$3", "$3", "$3 "},
        {adollsym("1-x"), "$1-x", "$1-x", "$1-x "},
        {typed(atomtype_none), "(end)", "(end)", ""},
        {typed(atomtype_gimme), "?", "?", ""},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(atom_string(&c.a), c.string);
        EXPECT_STREQ(attostr(c.a.type, &c.a.value), c.attostr);
        char buffer[64] = "";
        appendatom(&c.a, buffer);
        EXPECT_STREQ(buffer, c.append);
    }
}

TEST_F(AtomObjects, TextFormOfAnObjectIsItsClassName)
{
    void *plain = keep(make("atomtest_plain"));
    ASSERT_NE(plain, nullptr);
    atom a = aobj(plain);
    EXPECT_STREQ(atom_string(&a), "atomtest_plain");
    EXPECT_STREQ(attostr(a.type, &a.value), "atomtest_plain");
    char buffer[64] = "";
    appendatom(&a, buffer);
    EXPECT_STREQ(buffer, "atomtest_plain ");
}

TEST(Atom, TextBuffersAreThreadOwned)
{
    atom one = along(1);
    atom two = along(2);
    const char *first = atom_string(&one);
    EXPECT_STREQ(first, "1");
    const char *second = atom_string(&two);
    EXPECT_EQ(first, second) << "one buffer per thread, overwritten by the next call";
    EXPECT_STREQ(first, "2");
    const char *other = nullptr;
    std::string otherText;
    std::thread([&] {
        atom three = along(3);
        other = atom_string(&three);
        otherText = other;
    }).join();
    EXPECT_NE(other, first);
    EXPECT_EQ(otherText, "3");
    EXPECT_STREQ(first, "2");
}

// A thread's two text buffers are its own from its first call on: the text of an atom
// and the text of a typed value stay apart, also on a thread that starts after others
// have ended.
TEST(Atom, TextOfAnAtomAndOfAValueKeepApartOnAFreshThread)
{
    for (int round = 0; round < 2; ++round) {
        std::string texts[2];
        bool apart = false;
        std::thread([&] {
            atom one = along(41);
            atom two = along(42);
            const char *atom_text = atom_string(&one);
            const char *value_text = attostr(atomtype_long, &two.value);
            apart = atom_text != value_text;
            texts[0] = atom_text;
            texts[1] = value_text;
        }).join();
        EXPECT_TRUE(apart);
        EXPECT_EQ(texts[0], "41");
        EXPECT_EQ(texts[1], "42");
    }
}

TEST(Atom, LongSymbolTextsAreCutInAppendAtom)
{
    const std::string text(40000, 'k');
    atom a = asym(text.c_str());  // interned as 32,767 characters already
    std::vector<char> buffer(40000, '\0');
    appendatom(&a, buffer.data());
    EXPECT_EQ(std::strlen(buffer.data()), 32768u);
}

TEST(Atom, AtomsToText)
{
    atom list[3] = {along(1), afloat(2.5), asym("x")};
    char buffer[128];
    atoms_totext(buffer, 3, list);
    EXPECT_STREQ(buffer, "1 2.500000 x");
    atoms_totext(buffer, 0, list);
    EXPECT_STREQ(buffer, "");
    atom withsemi[3] = {asym("a"), typed(atomtype_semi), asym("b")};
    atoms_totext(buffer, 3, withsemi);
    EXPECT_STREQ(buffer, "a b");
    atom endsemi[2] = {asym("a"), typed(atomtype_semi)};
    atoms_totext(buffer, 2, endsemi);
    EXPECT_STREQ(buffer, "a");
}

// ---- comparison

TEST_F(AtomObjects, AtomEqual)
{
    void *plain = keep(make("atomtest_plain"));
    const double nan = std::nan("");
    struct Case {
        atom a, b;
        bool equal;
    };
    const Case cases[] = {
        {along(3), along(3), true},
        {along(3), along(4), false},
        {afloat(1.5), afloat(1.5), true},
        {afloat(nan), afloat(nan), false},
        {along(3), afloat(3.0005), true},
        {afloat(3.0005), along(3), true},
        {along(3), afloat(2.9995), false},
        {along(-2), afloat(-2.0005), true},
        {along(-2), afloat(-1.9995), false},
        {along(3), afloat(3.002), false},
        {along(0), afloat(nan), false},
        {along(0), afloat(-0.0), true},
        {along(std::numeric_limits<atom_long>::max()), afloat(1e300), false},
        {asym("a"), asym("a"), true},
        {asym("a"), asym("b"), false},
        {asym("1"), along(1), false},
        {aobj(plain), aobj(plain), false},
        {typed(atomtype_semi), typed(atomtype_semi), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(atom_equal(&c.a, &c.b) != 0, c.equal)
            << atom_string(&c.a) << " vs " << attostr(c.b.type, &c.b.value);
    }
    atom a = along(1);
    EXPECT_FALSE(atom_equal(&a, nullptr));
    EXPECT_FALSE(atom_equal(nullptr, &a));
}

// ---- argument replacement

TEST(Atom, ReplaceArgTable)
{
    const atom args[3] = {along(0), along(7), asym("foo")};
    struct Case {
        const char *what;
        atom in;
        char mark;
        long argc;
        long keep;
        bool replaced;
        atom out;
    };
    const Case cases[] = {
        {"#1 exact", asym("#1"), '#', 3, 0, true, along(7)},
        {"#2 exact", asym("#2"), '#', 3, 0, true, asym("foo")},
        {"#2 missing kept", asym("#2"), '#', 2, 1, true, asym("#2")},
        {"#2 missing", asym("#2"), '#', 2, 0, true, along(0)},
        {"#1 with rest", asym("#1-x"), '#', 3, 0, true, asym("7-x")},
        {"#5 rest kept", asym("#5-x"), '#', 3, 1, true, asym("#5-x")},
        {"#5 rest", asym("#5-x"), '#', 3, 0, true, asym("0-x")},
        {"#a", asym("#a"), '#', 3, 0, false, asym("#a")},
        {"x#1", asym("x#1"), '#', 3, 0, false, asym("x#1")},
        {"#", asym("#"), '#', 3, 0, false, asym("#")},
        {"$1 sym", asym("$1"), '$', 3, 0, true, along(7)},
        {"int", along(5), '#', 3, 0, false, along(5)},
        {"dollar 2", typed(atomtype_dollar, 2), '$', 3, 0, true, asym("foo")},
        {"dollar 4", typed(atomtype_dollar, 4), '$', 3, 0, true, along(0)},
        {"dollar 4 kept", typed(atomtype_dollar, 4), '$', 3, 1, true, asym("#4")},
        {"dollar with #", typed(atomtype_dollar, 1), '#', 3, 0, false, typed(atomtype_dollar, 1)},
        {"dollsym", adollsym("1-y"), '$', 3, 0, true, asym("7-y")},
        {"dollsym missing", adollsym("6z"), '$', 3, 0, true, asym("0z")},
        {"dollsym kept", adollsym("6z"), '$', 3, 1, true, asym("#6z")},
        {"no arguments", asym("#0"), '#', 0, 0, true, along(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        atom a = c.in;
        EXPECT_EQ(atom_replacearg(&a, c.argc, args, c.mark, c.keep, 0) != 0, c.replaced);
        EXPECT_EQ(a.type, c.out.type);
        if (a.type == c.out.type && (a.type == atomtype_sym || a.type == atomtype_dollsym)) {
            EXPECT_STREQ(a.value.v_sym->name, c.out.value.v_sym->name);
        } else {
            EXPECT_EQ(a.value.v_long, c.out.value.v_long);
        }
    }
    EXPECT_FALSE(atom_replacearg(nullptr, 3, args, '#', 0, 0));
}

TEST(Atom, ReplaceArgCutsTheJoinedText)
{
    const std::string rest(40000, 'r');
    const atom args[2] = {along(0), asym(("long" + rest).c_str())};
    atom a = asym("#1x");
    EXPECT_TRUE(atom_replacearg(&a, 2, args, '#', 0, 0));
    ASSERT_EQ(a.type, atomtype_sym);
    EXPECT_EQ(std::strlen(a.value.v_sym->name), 32767u);
}

TEST_F(AtomObjects, StringObjects)
{
    void *str = makeString("hello");
    ASSERT_NE(str, nullptr);
    void *plain = keep(make("atomtest_plain"));
    atom s = aobj(str);
    atom p = aobj(plain);
    atom none = aobj(nullptr);
    atom sym = asym("string");
    EXPECT_TRUE(atomisstring(&s));
    EXPECT_FALSE(atomisstring(&p));
    EXPECT_FALSE(atomisstring(&none));
    EXPECT_FALSE(atomisstring(&sym));
    EXPECT_FALSE(atomisatomarray(&s));
    EXPECT_FALSE(atomisdictionary(&s));
    EXPECT_FALSE(atomisdictionary(&none));
    EXPECT_EQ(atom_getsym(&s), gensym("hello"));
    EXPECT_EQ(atom_getsym(&p), ps_);
    EXPECT_EQ(atom_getobj(&s), str);
}

TEST_F(AtomObjects, ReplaceArgInAStringObject)
{
    const atom args[2] = {along(0), along(7)};
    void *str = makeString("#1-x");
    ASSERT_NE(str, nullptr);
    atom a = aobj(str);
    EXPECT_TRUE(atom_replacearg(&a, 2, args, '#', 0, 1));  // keepstring: we still own str
    ASSERT_TRUE(atomisstring(&a)) << "a string atom stays a string atom";
    EXPECT_NE(a.value.v_obj, str);
    keep(a.value.v_obj);
    EXPECT_EQ(atom_getsym(&a), gensym("7-x"));
    EXPECT_FALSE(object_isnogood(str));

    void *owned = make("string", const_cast<char *>("#1"));
    ASSERT_NE(owned, nullptr);
    atom b = aobj(owned);
    EXPECT_TRUE(atom_replacearg(&b, 2, args, '#', 0, 0));
    EXPECT_EQ(b.type, atomtype_long);
    EXPECT_EQ(b.value.v_long, 7);
    EXPECT_TRUE(object_isnogood(owned)) << "the replaced string object is freed";

    void *plainText = makeString("nothing to do");
    atom c = aobj(plainText);
    EXPECT_FALSE(atom_replacearg(&c, 2, args, '#', 0, 0));
    EXPECT_EQ(c.value.v_obj, plainText);
}

TEST(Atom, TextToAtomsIsTheLexerOverAWholeText)
{
    atom atoms[8];
    short count = 0;
    text_toatoms("a \"b c\" 3 4.5 $1 ;", &count, atoms);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(atoms[1].value.v_sym, gensym("b c"));
    EXPECT_EQ(atoms[2].type, atomtype_long);
    EXPECT_EQ(atoms[3].type, atomtype_float);
    EXPECT_EQ(atoms[4].type, atomtype_dollar);
    EXPECT_EQ(atoms[5].type, atomtype_semi);
}

}  // namespace
