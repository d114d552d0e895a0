// Attribute settings from outside the attribute objects: "@" creation arguments
// with their console texts, attribute dictionaries applied and checked, changed
// flags and the dirty test, typed accessors, attributes of attributes, the
// convenience constructors and the frozen, disabled and invisible states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::as_method;
using ruvtest::asym;
using ruvtest::S;

struct Probe {
    object ob;
    void *obex;
    atom_long size[4];
    atom_long sizecount;
    atom_long width;
    atom_long locked;
    atom_long nodict;
    symbol *name;
    float level;
    atom_long color;
    // What the "color" method received.
    long colorcalls;
    long colorcount;
};

void probe_color(Probe *x, long ac, atom *)
{
    x->colorcalls++;
    x->colorcount = ac;
}

void add_offset(ruvclass *c, const char *name, const char *type, long flags, long offset)
{
    class_addattr(c, attr_offset_new(name, S(type), flags, nullptr, nullptr, offset));
}

ruvclass *probe_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("attrargs_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_obexoffset_set(k, offsetof(Probe, obex));
        class_addmethod(k, as_method(probe_color), "color", atomtype_cant, 0);
        class_addattr(k, attr_offset_array_new("size", S("long"), 4, 0, nullptr, nullptr,
                                               offsetof(Probe, sizecount), offsetof(Probe, size)));
        add_offset(k, "width", "long", 0, offsetof(Probe, width));
        add_offset(k, "locked", "long", ATTR_FLAG_USER_NOSET, offsetof(Probe, locked));
        add_offset(k, "nodict", "long", ATTR_FLAG_NODICTIONARY, offsetof(Probe, nodict));
        add_offset(k, "name", "symbol", 0, offsetof(Probe, name));
        add_offset(k, "level", "float32", 0, offsetof(Probe, level));
        add_offset(k, "color", "long", 0, offsetof(Probe, color));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

class AttrArgsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        x = static_cast<Probe *>(object_alloc(probe_class()));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override { object_free(x); }
    std::vector<atom_long> size() const { return {x->size, x->size + x->sizecount}; }
    Probe *x = nullptr;
};

// ---- "@" creation arguments ---------------------------------------------------------

TEST(AttrArgsOffset, IndexOfTheFirstSetting)
{
    struct Case {
        std::vector<atom> atoms;
        long expected;
    } cases[] = {
        {{}, 0},
        {{along(1), along(2)}, 2},
        {{asym("@a")}, 0},
        {{along(1), asym("x@"), asym("@"), along(2)}, 2},
        {{afloat(1), asym("@size"), along(3)}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(attr_args_offset(static_cast<short>(c.atoms.size()), const_cast<atom *>(c.atoms.data())),
                  c.expected);
    EXPECT_EQ(attr_args_offset(3, nullptr), 3);
}

TEST_F(AttrArgsTest, SettingsAreSentInOrderAndAFinalEmptyOneIsIgnored)
{
    atom args[] = {along(5), asym("@size"), along(3), along(4), asym("@color"), asym("@width")};
    EXPECT_EQ(attr_args_offset(6, args), 1);
    ConsoleCapture cap;
    attr_args_process(x, 6, args);
    EXPECT_TRUE(cap.rows().empty());
    EXPECT_EQ(size(), (std::vector<atom_long>{3, 4}));
    // The class's method of the attribute's name answers, with no values.
    EXPECT_EQ(x->colorcalls, 1);
    EXPECT_EQ(x->colorcount, 0);
    EXPECT_EQ(x->width, 0);
}

TEST_F(AttrArgsTest, ArgumentsWithoutSettingsChangeNothing)
{
    atom args[] = {along(5), asym("width"), along(7)};
    ConsoleCapture cap;
    attr_args_process(x, 3, args);
    EXPECT_TRUE(cap.rows().empty());
    EXPECT_EQ(x->width, 0);
    EXPECT_EQ(x->colorcalls, 0);
}

TEST_F(AttrArgsTest, SettingsUsersMayNotMakeAreReportedAndTheRestApplied)
{
    atom args[] = {asym("@locked"), along(5), asym("@nosuch"), along(1), asym("@width"), along(7)};
    ConsoleCapture cap;
    attr_args_process(x, 6, args);
    EXPECT_EQ(cap.texts(POST_KIND_ERROR),
              (std::vector<std::string>{"attrargs_probe: \"locked\" is not a valid attribute argument",
                                        "attrargs_probe: \"nosuch\" is not a valid attribute argument"}));
    EXPECT_EQ(x->locked, 0);
    EXPECT_EQ(x->width, 7);
}

TEST(AttrArgsDictionary, OneValueIsAnAtomSeveralAnArrayNoneNothing)
{
    atom args[] = {along(9), asym("@a"), along(1), asym("@b"), along(2), asym("x"), asym("@c"), asym("@d")};
    dictionary *d = dictionary_new();
    attr_args_dictionary(d, 8, args);
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    atom_long a = 0;
    EXPECT_EQ(dictionary_getlong(d, S("a"), &a), 0);
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(dictionary_entryisatomarray(d, S("a")));
    EXPECT_TRUE(dictionary_entryisatomarray(d, S("b")));
    long n = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, S("b"), &n, &av);
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(dictionary_hasentry(d, S("c")));
    EXPECT_FALSE(dictionary_hasentry(d, S("d")));
    object_free(d);
}

// ---- dictionaries --------------------------------------------------------------------

TEST_F(AttrArgsTest, DictionaryValuesAreConvertedAndUnfitEntriesSkipped)
{
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("name"), "from a string");
    atom sz[] = {along(1), along(2), along(3)};
    dictionary_appendatoms(d, S("size"), 3, sz);
    dictionary_appendlong(d, S("nodict"), 4);
    dictionary_appendlong(d, S("nosuch"), 4);
    dictionary_appendlong(d, S("width"), 11);
    dictionary_appendobject_flags(d, S("#P"), reinterpret_cast<object *>(x), ELEMENT_KEEP);
    ConsoleCapture cap;
    attr_dictionary_process(x, d);
    EXPECT_TRUE(cap.rows().empty());
    EXPECT_EQ(x->name, S("from a string"));
    EXPECT_EQ(size(), (std::vector<atom_long>{1, 2, 3}));
    EXPECT_EQ(x->nodict, 0);
    EXPECT_EQ(x->width, 11);
    // The document is not changed by being applied.
    EXPECT_TRUE(dictionary_entryisstring(d, S("name")));
    object_free(d);
}

TEST_F(AttrArgsTest, AppliedDictionariesLeaveNothingDirty)
{
    object_attr_setlong(x, S("width"), 3);
    EXPECT_EQ(object_attr_getdirty(x, S("width")), 1);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("width"), 12);
    dictionary_appendsym(d, S("name"), S("n"));
    attr_dictionary_process(x, d);
    for (const char *name : {"width", "name", "size", "level"})
        EXPECT_EQ(object_attr_getdirty(x, S(name)), 0) << name;
    object_attr_setlong(x, S("width"), 4);
    EXPECT_EQ(object_attr_getdirty(x, S("width")), 1);
    EXPECT_EQ(object_attr_getdirty(x, S("nosuch")), 0);
    object_attr_cleanall(x);
    EXPECT_EQ(object_attr_getdirty(x, S("width")), 0);
    object_free(d);
}

TEST_F(AttrArgsTest, CheckReportsKeysThatAreNotSettableAttributes)
{
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("width"), 1);
    dictionary_appendlong(d, S("nosuch"), 1);
    dictionary_appendlong(d, S("nodict"), 1);
    dictionary_appendlong(d, S("#P"), 1);
    ConsoleCapture cap;
    attr_dictionary_check(x, d);
    EXPECT_EQ(cap.texts(POST_KIND_ERROR),
              (std::vector<std::string>{"invalid attribute nosuch", "invalid attribute nodict"}));
    object_free(d);
}

TEST(AtomIsDirty, DefaultsCompareByKind)
{
    atom unique;
    atom_setsym(&unique, symbol_unique());
    string *text = string_new("abc");
    atom str;
    atom_setobj(&str, text);
    struct Case {
        atom current, def;
        long dirty;
    } cases[] = {
        {afloat(0.5), afloat(0.50000001), 0},
        {afloat(0.5), afloat(0.5001), 1},
        {along(1), afloat(1.0), 0},
        {along(2), along(2), 0},
        {along(2), along(3), 1},
        {unique, asym("##uniqueid##"), 0},
        {asym("plain"), asym("##uniqueid##"), 1},
        {asym("abc"), str, 0},
        {asym("abd"), str, 1},
    };
    for (Case &c : cases) EXPECT_EQ(atom_isdirty(&c.current, &c.def), c.dirty);
    object_free(text);
}

// ---- typed accessors ----------------------------------------------------------------

TEST_F(AttrArgsTest, TypedAccessorsConvertAndArraysReportTheirLength)
{
    EXPECT_EQ(object_attr_setlong(x, S("width"), 42), 0);
    EXPECT_EQ(object_attr_getlong(x, S("width")), 42);
    EXPECT_EQ(object_attr_setfloat(x, S("level"), 0.25), 0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("level")), 0.25);
    EXPECT_EQ(object_attr_setsym(x, S("name"), S("nm")), 0);
    EXPECT_EQ(object_attr_getsym(x, S("name")), S("nm"));
    object_attr_setlong(x, S("width"), 0x141);
    EXPECT_EQ(object_attr_getchar(x, S("width")), 0x41);
    EXPECT_EQ(object_attr_getlong(x, S("nosuch")), 0);
    EXPECT_EQ(object_attr_getsym(x, S("nosuch")), nullptr);
    EXPECT_EQ(object_attr_setlong(nullptr, S("width"), 1), -1);
    EXPECT_EQ(object_attr_setlong(x, nullptr, 1), -1);

    atom_long four[] = {5, 6, 7, 8};
    EXPECT_EQ(object_attr_setlong_array(x, S("size"), 4, four), 0);
    atom_long two[2] = {};
    EXPECT_EQ(object_attr_getlong_array(x, S("size"), 2, two), 4);
    EXPECT_EQ(two[1], 6);
    double d[4] = {};
    EXPECT_EQ(object_attr_getdouble_array(x, S("size"), 4, d), 4);
    EXPECT_DOUBLE_EQ(d[3], 8.0);
    EXPECT_EQ(object_attr_setlong_array(x, S("size"), 2, nullptr), -1);
    EXPECT_EQ(object_attr_getlong_array(x, S("nosuch"), 2, two), 0);

    EXPECT_EQ(object_attr_setparse(x, S("size"), "9 10"), 0);
    EXPECT_EQ(size(), (std::vector<atom_long>{9, 10}));
    EXPECT_EQ(object_attr_setformat(x, S("size"), "ll", 1, 2), 0);
    EXPECT_EQ(size(), (std::vector<atom_long>{1, 2}));
    EXPECT_EQ(object_attr_setattrval(x, S("width"), S("size"), x), 0);
    EXPECT_EQ(x->width, 1);
}

// ---- attributes of attributes and constructors ---------------------------------------

TEST(AttributeNewAtoms, InitialValues)
{
    object *s = attribute_new_atoms("a", S("symbol"), 0, 0, nullptr);
    ASSERT_NE(s, nullptr);
    long count = 0;
    atom *values = nullptr;
    object_method(s, S("get"), nullptr, &count, &values);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getsym(values), S(""));
    sysmem_freeptr(values);
    object_free(s);

    object *l = attribute_new_atoms("b", S("long"), 0, 0, nullptr);
    count = 0;
    values = nullptr;
    object_method(l, S("get"), nullptr, &count, &values);
    EXPECT_EQ(count, 0);
    if (values) sysmem_freeptr(values);
    object_free(l);

    object *p = attribute_new_parse("c", S("atom"), 0, "1 two 3.");
    count = 0;
    values = nullptr;
    object_method(p, S("get"), nullptr, &count, &values);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getsym(values + 1), S("two"));
    sysmem_freeptr(values);
    object_free(p);
}

TEST_F(AttrArgsTest, ObjectsGetTheirOwnCopyForAttributesOfAttributes)
{
    symbol *label = S("label");
    EXPECT_EQ(object_attr_addattr_parse(x, "width", "label", S("symbol"), 0, "mine"), 0);
    EXPECT_NE(object_attr_get_own(x, S("width")), nullptr);
    EXPECT_EQ(object_attr_getsym(object_attr_get(x, S("width")), label), S("mine"));
    // The class attribute and other objects are untouched.
    EXPECT_EQ(class_attr_attr_get(probe_class(), S("width"), label), nullptr);
    auto *y = static_cast<Probe *>(object_alloc(probe_class()));
    EXPECT_EQ(object_attr_attr_get(y, S("width"), label), nullptr);
    object_free(y);
    // The own copy still reaches this object's field.
    object_attr_setlong(x, S("width"), 8);
    EXPECT_EQ(x->width, 8);

    ConsoleCapture cap;
    EXPECT_EQ(object_attr_enforcelocal(x, S("nosuch")), -1);
    EXPECT_EQ(
        cap.texts(POST_KIND_ERROR),
        (std::vector<std::string>{"object_attr_enforcelocal: could not enforce nosuch in attrargs_probe"}));
    EXPECT_EQ(object_attr_addattr_parse(x, "nosuch", "label", S("symbol"), 0, "z"), -1);
}

TEST_F(AttrArgsTest, FreezingKeepsTheValueOfThatMoment)
{
    symbol *width = S("width");
    EXPECT_EQ(object_attr_freeze(x, width, 0), -1);
    EXPECT_EQ(object_attr_freeze(x, S("nosuch"), 1), -1);
    object_attr_setlong(x, width, 5);
    EXPECT_EQ(object_attr_freeze(x, width, 1), 0);
    object_attr_setlong(x, width, 6);
    long n = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_attr_getvalueof_frozen(x, width, 1, &n, &av), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(av), 5);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getdirty(x, width), 1);
    // Unfrozen: the frozen-only read refuses, the other gives the current value.
    EXPECT_EQ(object_attr_freeze(x, width, 0), 0);
    n = 0;
    av = nullptr;
    EXPECT_EQ(object_attr_getvalueof_frozen(x, width, 1, &n, &av), -1);
    EXPECT_EQ(object_attr_getvalueof_frozen(x, width, 0, &n, &av), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(av), 6);
    sysmem_freeptr(av);
}

TEST_F(AttrArgsTest, DisabledAndInvisibleStatesArePerObject)
{
    symbol *width = S("width");
    EXPECT_EQ(object_attr_setdisabled(x, S("nosuch"), 1), -1);
    EXPECT_EQ(object_attr_getdisabled(x, width), 0);
    EXPECT_EQ(object_attr_setdisabled(x, width, 1), 0);
    EXPECT_EQ(object_attr_getdisabled(x, width), 1);
    EXPECT_EQ(object_attr_getdisabled(x, S("name")), 0);
    EXPECT_EQ(object_attr_setdisabled(x, width, 0), 0);
    EXPECT_EQ(object_attr_getdisabled(x, width), 0);

    EXPECT_EQ(object_attr_setinvisible(x, width, 1), 0);
    EXPECT_EQ(object_attr_attr_getlong(x, width, S("invisible")), 1);
    EXPECT_EQ(object_attr_setinvisible(x, width, 0), 0);
    EXPECT_EQ(object_attr_attr_getlong(x, width, S("invisible")), 0);
    EXPECT_EQ(class_attr_attr_get(probe_class(), width, S("invisible")), nullptr);
}

}  // namespace

// ---- attributes of class attributes ------------------------------------------------------

// A class of its own for each case, with two attributes and the attributes of their
// attributes added the ways a class set-up adds them.
struct KeptAttrs {
    ruvclass *c = nullptr;
    object *width = nullptr, *name = nullptr;
    explicit KeptAttrs(const char *classname)
    {
        c = class_new(classname, nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_obexoffset_set(c, offsetof(Probe, obex));
        add_offset(c, "width", "long", ATTR_FLAG_USER_NOSET, offsetof(Probe, width));
        add_offset(c, "name", "symbol", 0, offsetof(Probe, name));
        width = class_attr_get(c, S("width"));
        name = class_attr_get(c, S("name"));
        class_attr_addattr_parse(c, "width", "label", S("symbol"), 0, "first label");
        class_attr_addattr_format(c, "width", "label", S("symbol"), 0, "s", S("Width of the box"));
        class_attr_addattr_parse(c, "width", "default", S("long"), 0, "64");
        class_attr_addattr_parse(c, "width", "order", S("long"), 0, "7.9");
        class_attr_addattr_parse(c, "width", "range", S("float64"), 0, "0 1000");
        atom choices[3];
        atom_setsym(choices, S("narrow"));
        atom_setlong(choices + 1, 2);
        atom_setfloat(choices + 2, 0.5);
        class_attr_addattr_atoms(c, "width", "enumvals", S("atom"), 0, 3, choices);
        class_attr_addattr_parse(c, "name", "default", S("atom"), 0, "plain 3");
        class_attr_addattr_parse(c, "name", "style", S("symbol"), 0, "text");
        // Texts on either side of the room an entry keeps in place.
        class_attr_addattr_parse(c, "name", "category", S("atom"), 0, "exactly fifteen");
        class_attr_addattr_parse(c, "name", "description", S("atom"), 0, "one sixteen more");
    }
    ~KeptAttrs() { class_free(c); }
    static std::string text(object *attribute, const char *which)
    {
        long n = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(attribute, S(which), &n, &av) != RUV_ERR_NONE) return "(none)";
        std::string t = ruvtest::atoms_text(n, av);
        sysmem_freeptr(av);
        return t;
    }
};

TEST(ClassAttributeAttributes, AnswerWhatTheyWereGivenWhereverTheyAreFirstAskedFor)
{
    const struct {
        const char *attribute, *which, *text;
    } rows[] = {
        {"width", "label", "\"Width of the box\""},  // the later add replaces the earlier
        {"width", "default", "64"},
        {"width", "order", "7"},  // a long holds what the text's number rounds to
        {"width", "range", "0. 1000."},
        {"width", "enumvals", "narrow 2 0.5"},
        {"name", "default", "plain 3"},
        {"name", "style", "text"},
        {"name", "category", "exactly fifteen"},
        {"name", "description", "one sixteen more"},
        {"name", "label", "(none)"},
    };
    // Registration reads the defaults and the styles; reading them before or after it,
    // and reading one attribute's before the other's, answers the same.
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered first" : "read first");
        KeptAttrs k(registered ? "kept_attrs_registered" : "kept_attrs_read");
        if (registered) {
            ASSERT_EQ(class_register(S("nobox"), k.c), RUV_ERR_NONE);
            dictionary *proto = dictionary_prototypefromclass(k.c);
            ASSERT_NE(proto, nullptr);
            atom_long width = 0;
            EXPECT_EQ(dictionary_getlong(proto, S("width"), &width), RUV_ERR_NONE);
            EXPECT_EQ(width, 64);
            long n = 0;
            atom *av = nullptr;
            ASSERT_EQ(dictionary_getatoms(proto, S("name"), &n, &av), RUV_ERR_NONE);
            EXPECT_EQ(ruvtest::atoms_text(n, av), "plain 3");
        }
        for (const auto &row : rows)
            EXPECT_EQ(KeptAttrs::text(class_attr_get(k.c, S(row.attribute)), row.which), row.text)
                << row.attribute << " " << row.which;
        long count = 0;
        symbol **names = nullptr;
        ASSERT_EQ(object_attr_getnames(k.width, &count, &names), RUV_ERR_NONE);
        std::vector<std::string> got;
        for (long i = 0; i < count; ++i) got.push_back(names[i]->name);
        sysmem_freeptr(names);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"default", "enumvals", "label", "order", "range"}));
        // The attribute's flags are those it was made with.
        EXPECT_EQ(attr_getflags(k.width), ATTR_FLAG_USER_NOSET);
    }
}

TEST(ClassAttributeAttributes, LaterAddsAndObjectCopiesKeepTheOrderOfTheAdds)
{
    KeptAttrs k("kept_attrs_order");
    // One made and added at once after the kept ones replaces the kept one of its name.
    ASSERT_EQ(class_attr_addattr(k.c, S("width"), attribute_new_parse("label", S("symbol"), 0, "added")),
              RUV_ERR_NONE);
    EXPECT_EQ(KeptAttrs::text(k.width, "label"), "added");
    EXPECT_EQ(KeptAttrs::text(k.width, "default"), "64");
    // An object's own copy of a class attribute whose attributes are still kept has them.
    auto *x = static_cast<Probe *>(object_alloc(k.c));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_addattr_parse(x, "name", "label", S("symbol"), 0, "mine"), RUV_ERR_NONE);
    object *own = object_attr_get_own(x, S("name"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(KeptAttrs::text(own, "label"), "mine");
    EXPECT_EQ(KeptAttrs::text(own, "style"), "text");
    EXPECT_EQ(KeptAttrs::text(k.name, "label"), "(none)");
    object_free(x);
    // Flags set meanwhile are those read back, and the kept attributes stay.
    KeptAttrs fresh("kept_attrs_flags");
    ASSERT_EQ(attr_setflags(fresh.name, ATTR_FLAG_NOSET), RUV_ERR_NONE);
    EXPECT_EQ(attr_getflags(fresh.name), ATTR_FLAG_NOSET);
    EXPECT_EQ(KeptAttrs::text(fresh.name, "style"), "text");
}

// A class attribute that already says whether it is shown: hiding it on one object
// leaves it shown on every other object of the class, and on the class itself.
TEST(ClassAttributeAttributes, HidingOneObjectsAttributeLeavesTheOthersShown)
{
    KeptAttrs k("kept_attrs_invisible");
    ASSERT_EQ(class_attr_addattr_parse(k.c, "name", "invisible", S("char"), 0, "0"), RUV_ERR_NONE);
    auto *x = static_cast<Probe *>(object_alloc(k.c));
    auto *y = static_cast<Probe *>(object_alloc(k.c));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_attr_setinvisible(x, S("name"), 1), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(x, S("name"), S("invisible")), 1);
    EXPECT_EQ(object_attr_attr_getlong(y, S("name"), S("invisible")), 0);
    EXPECT_EQ(KeptAttrs::text(k.name, "invisible"), "0");
    // The object's own copy keeps the class's other attributes of the attribute.
    EXPECT_EQ(KeptAttrs::text(object_attr_get(x, S("name")), "style"), "text");
    EXPECT_EQ(object_attr_setinvisible(x, S("name"), 0), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(x, S("name"), S("invisible")), 0);
    object_free(x);
    object_free(y);
}

// Kept for later as numbers and symbols are: a "pointer" (a class's own function, as a
// style attribute keeps the accessor it replaced), beside entries of one atom and of
// several; objects of other types are added at once. Each answers what it was given.
TEST(ClassAttributeAttributes, APointerAndAtomsAnswerWhatTheyWereGiven)
{
    static int runs = 0;
    const std::string classname = "kept_attrs_pointer" + std::to_string(++runs);
    KeptAttrs k(classname.c_str());
    auto *fn = reinterpret_cast<void *>(&probe_color);
    atom given[3];
    atom_setobj(given, fn);
    ASSERT_EQ(class_attr_addattr_atoms(k.c, "width", "getter", S("pointer"), 0, 1, given), RUV_ERR_NONE);
    atom_setobj(given, &k);
    ASSERT_EQ(class_attr_addattr_atoms(k.c, "name", "owner", S("object"), 0, 1, given), RUV_ERR_NONE);
    atom_setlong(given, 4);
    atom_setsym(given + 1, S("four"));
    atom_setfloat(given + 2, 4.5);
    ASSERT_EQ(class_attr_addattr_atoms(k.c, "width", "choices", S("atom"), 0, 3, given), RUV_ERR_NONE);
    ASSERT_EQ(class_attr_addattr_atoms(k.c, "width", "one", S("atom"), 0, 1, given + 1), RUV_ERR_NONE);
    ASSERT_EQ(class_register(S("nobox"), k.c), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_getobj(k.width, S("getter")), fn);
    EXPECT_EQ(object_attr_getobj(k.name, S("owner")), static_cast<void *>(&k));
    EXPECT_EQ(KeptAttrs::text(k.width, "choices"), "4 four 4.5");
    EXPECT_EQ(KeptAttrs::text(k.width, "one"), "four");
    EXPECT_EQ(KeptAttrs::text(k.width, "label"), "\"Width of the box\"");
    EXPECT_EQ(KeptAttrs::text(k.name, "style"), "text");
}

TEST(ClassAttributeAttributes, ThreadsAskingAtOnceEachSeeThemWhole)
{
    constexpr int kAttributes = 40, kThreads = 8;
    ruvclass *c = class_new("kept_attrs_threads", nullptr, nullptr, sizeof(Probe), nullptr, 0);
    for (int i = 0; i < kAttributes; ++i) {
        const std::string name = "a" + std::to_string(i);
        add_offset(c, name.c_str(), "long", 0, offsetof(Probe, width));
        for (const char *which : {"label", "category", "order", "save", "paint", "basic"})
            class_attr_addattr_parse(c, name.c_str(), which, S("long"), 0, std::to_string(i).c_str());
    }
    ASSERT_EQ(class_register(S("nobox"), c), RUV_ERR_NONE);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kAttributes; ++i) {
                // Each thread starts at another attribute, so that some are being made
                // by one thread while another asks.
                const int k = (i + t * 5) % kAttributes;
                object *a = class_attr_get(c, S(("a" + std::to_string(k)).c_str()));
                long count = 0;
                symbol **names = nullptr;
                object_attr_getnames(a, &count, &names);
                sysmem_freeptr(names);
                if (count != 6 || object_attr_getlong(a, S("basic")) != k) wrong[t]++;
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    class_free(c);
}

TEST(ClassAttributeAttributes, AClassFreedBeforeAnyoneAskedFreesThemToo)
{
    // Run under the address sanitizer, which reports what is left behind.
    for (int round = 0; round < 3; ++round) {
        KeptAttrs k(("kept_attrs_unasked_" + std::to_string(round)).c_str());
        if (round == 1) {
            EXPECT_EQ(KeptAttrs::text(k.name, "style"), "text");
        }
    }
}
