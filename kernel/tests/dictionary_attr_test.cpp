// Dictionaries and attributes: attribute values stored into and set from
// dictionaries, class prototypes and the defaults of new objects, the dictionary a
// dictionary constructor receives, pasting one attribute, and dictionaries made
// from attribute text and box text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_json.h"

namespace {

using ruvtest::along;
using ruvtest::as_method;
using ruvtest::asym;
using ruvtest::atoms_text;
using ruvtest::S;

// Gives each value its own string, in order, so one atom and a list compare alike. A missing key
// gives an empty vector.
std::vector<std::string> texts_of(dictionary *d, symbol *key)
{
    long n = 0;
    atom *av = nullptr;
    std::vector<std::string> out;
    if (dictionary_getatoms(d, key, &n, &av) != 0) return out;
    for (long i = 0; i < n; ++i) out.push_back(atoms_text(1, av + i));
    return out;
}

// The fields are reached through offsetof in boxy_class, so their types must agree with the
// attribute types given there. one takes its number of values from onecount, while pair and colour
// have a fixed size.
struct Boxy {
    object ob;
    void *obex;
    atom_long width;
    atom_long pair[2];
    atom_long one[1];
    atom_long onecount;
    atom_long toggle;
    double colour[4];
    symbol *label;
};

// What the dictionary constructor and its "stdargs" saw.
std::vector<std::string> g_stdargs;
std::vector<std::string> g_keys;

// object_new_typed hands over a dictionary because the class carries CLASS_FLAG_NEWDICTIONARY. The
// keys are noted in order first, then attr_dictionary_process sets the attributes from the
// entries. The dictionary is not freed here, and the test still uses a given one after the
// constructor.
void *boxy_new(symbol *, long ac, atom *av)
{
    // Looked up once, at the first construction, so the class has to be registered before that;
    // the test calls boxy_class for this reason.
    static ruvclass *c = class_findbyname(S("nobox"), S("dictattr_boxy"));
    dictionary *d = object_dictionaryarg(ac, av);
    if (!d) return nullptr;
    g_keys.clear();
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; ++i) g_keys.emplace_back(keys[i]->name);
    if (keys) sysmem_freeptr(keys);
    auto *x = static_cast<Boxy *>(object_alloc(c));
    attr_dictionary_process(x, d);
    return x;
}

// Receives the arguments before the first @ setting, ahead of the constructor reading the
// dictionary. The first of them is stored as width, which is how a leading 3 beats the default 64.
void boxy_stdargs(dictionary *d, symbol *, long ac, atom *av)
{
    g_stdargs.clear();
    for (long i = 0; i < ac; ++i) g_stdargs.emplace_back(atom_string(av + i));
    if (ac > 0) dictionary_appendatom(d, S("width"), av);
}

ruvclass *boxy_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("dictattr_boxy", as_method(boxy_new), nullptr, sizeof(Boxy), nullptr,
                                atomtype_gimme, 0);
        class_obexoffset_set(k, offsetof(Boxy, obex));
        // With this flag the constructor gets a dictionary built from the arguments and the
        // defaults instead of the bare arguments.
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
        class_addmethod(k, as_method(boxy_stdargs), "stdargs", atomtype_cant, 0);
        class_addattr(k, attr_offset_new("width", S("long"), 0, nullptr, nullptr, offsetof(Boxy, width)));
        class_addattr(
            k, attr_offset_array_new("pair", S("long"), 2, 0, nullptr, nullptr, 0, offsetof(Boxy, pair)));
        // Unlike pair, this one names a count field, so the number of values can go from 1 down to
        // 0 at run time.
        class_addattr(k, attr_offset_array_new("one", S("long"), 1, 0, nullptr, nullptr,
                                               offsetof(Boxy, onecount), offsetof(Boxy, one)));
        class_addattr(k, attr_offset_new("toggle", S("long"), 0, nullptr, nullptr, offsetof(Boxy, toggle)));
        class_addattr(k, attr_offset_array_new("colour", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Boxy, colour)));
        class_addattr(k, attr_offset_new("label", S("symbol"), 0, nullptr, nullptr, offsetof(Boxy, label)));
        class_attr_addattr_parse(k, "width", "default", S("long"), 0, "64");
        class_attr_addattr_parse(k, "label", "default", S("symbol"), 0, "untitled");
        class_attr_addattr_parse(k, "toggle", "style", S("symbol"), 0, "onoff");
        class_attr_addattr_parse(k, "colour", "style", S("symbol"), 0, "rgba");
        // colour has a named default but no value, toggle only a style; neither gets an entry in
        // the prototype.
        class_attr_addattr_parse(k, "colour", "defaultname", S("symbol"), 0, "dictattr_colour");
        class_register(S("nobox"), k);
        // The defaults have to be given before this point, since the prototype is put together
        // from them.
        class_buildprototype(k);
        return k;
    }();
    return c;
}

class DictionaryAttrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Allocated directly, so boxy_new does not run and no defaults are applied; a test sets
        // the fields it needs.
        x = static_cast<Boxy *>(object_alloc(boxy_class()));
        d = dictionary_new();
    }
    void TearDown() override
    {
        object_free(d);
        object_free(x);
    }
    Boxy *x = nullptr;
    dictionary *d = nullptr;
};

TEST_F(DictionaryAttrTest, AttributeValuesAreStoredAsAtomsOrArrays)
{
    x->width = 7;
    x->pair[0] = 1;
    x->pair[1] = 2;
    x->one[0] = 5;
    x->onecount = 1;
    // The key and the attribute's name are separate arguments, so width can be stored under w.
    EXPECT_EQ(dictionary_appendattribute(d, S("w"), S("width"), x), 0);
    EXPECT_EQ(dictionary_appendattribute(d, S("pair"), S("pair"), x), 0);
    EXPECT_EQ(dictionary_appendattribute(d, S("one"), S("one"), x), 0);
    // An unknown attribute is an error and leaves no entry. An array attribute with a count of 0
    // leaves none either.
    EXPECT_EQ(dictionary_appendattribute(d, S("none"), S("nosuch"), x), -1);
    x->onecount = 0;
    dictionary_appendattribute(d, S("empty"), S("one"), x);
    EXPECT_FALSE(dictionary_entryisatomarray(d, S("w")));
    EXPECT_EQ(texts_of(d, S("w")), (std::vector<std::string>{"7"}));
    EXPECT_TRUE(dictionary_entryisatomarray(d, S("pair")));
    // One value of an array attribute is still an array.
    EXPECT_TRUE(dictionary_entryisatomarray(d, S("one")));
    EXPECT_FALSE(dictionary_hasentry(d, S("none")));
    EXPECT_FALSE(dictionary_hasentry(d, S("empty")));
}

TEST_F(DictionaryAttrTest, GettingAnAttributeFallsBackOnTheClassPrototype)
{
    // The dictionary's own entry comes before the prototype's, so width is 3 and not 64.
    dictionary_appendlong(d, S("width"), 3);
    EXPECT_EQ(dictionary_getattribute(d, S("width"), S("width"), x), 0);
    EXPECT_EQ(x->width, 3);
    // d has no label, so the value comes from the prototype. With a null dictionary the same
    // happens for width, which goes from 3 to 64.
    EXPECT_EQ(dictionary_getattribute(d, S("label"), S("label"), x), 0);
    EXPECT_EQ(x->label, S("untitled"));
    EXPECT_EQ(dictionary_getattribute(nullptr, S("width"), S("width"), x), 0);
    EXPECT_EQ(x->width, 64);
    // The prototype is searched by the key, not by the attribute's name: width has a default
    // there, but nosuchkey has not, so nothing is found.
    EXPECT_EQ(dictionary_getattribute(d, S("nosuchkey"), S("width"), x), -1);
}

TEST_F(DictionaryAttrTest, PrototypesHoldDefaultsAndNamedDefaultsAreRegistered)
{
    // Borrowed from the class, so it is not freed.
    dictionary *proto = dictionary_prototypefromclass(boxy_class());
    EXPECT_EQ(texts_of(proto, S("width")), (std::vector<std::string>{"64"}));
    EXPECT_FALSE(dictionary_hasentry(proto, S("colour")));
    EXPECT_FALSE(dictionary_hasentry(proto, S("toggle")));
    EXPECT_EQ(defaults_isregistered(S("dictattr_boxy"), S("colour")), 1);
    EXPECT_EQ(defaults_isregistered(S("dictattr_boxy"), S("width")), 0);
}

TEST(DictionaryConstructor, LeadingArgumentsGoToStdargsAndSettingsIntoTheDictionary)
{
    boxy_class();
    // The 3 stands before the first @ and goes to stdargs. label takes one value and pair the two
    // that follow it, 8 and 9.
    atom args[] = {along(3), asym("@label"), asym("named"), asym("@pair"), along(8), along(9)};
    auto *x = static_cast<Boxy *>(object_new_typed(S("nobox"), S("dictattr_boxy"), 6, args));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_stdargs, (std::vector<std::string>{"3"}));
    EXPECT_EQ(x->width, 3);
    EXPECT_EQ(x->label, S("named"));
    EXPECT_EQ(x->pair[1], 9);
    object_free(x);

    // Without arguments the prototype's defaults arrive.
    x = static_cast<Boxy *>(object_new_typed(S("nobox"), S("dictattr_boxy"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->width, 64);
    EXPECT_EQ(x->label, S("untitled"));
    object_free(x);

    // A given dictionary is completed with the defaults it lacks and stays the caller's.
    dictionary *given = dictionary_new();
    dictionary_appendlong(given, S("width"), 5);
    atom da;
    atom_setobj(&da, given);
    x = static_cast<Boxy *>(object_new_typed(S("nobox"), S("dictattr_boxy"), 1, &da));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->width, 5);
    EXPECT_EQ(x->label, S("untitled"));
    // The caller's key comes first and the missing default is added after it; width is not
    // replaced by 64 nor listed twice.
    EXPECT_EQ(g_keys, (std::vector<std::string>{"width", "label"}));
    EXPECT_FALSE(object_isnogood(given));
    object_free(given);
    object_free(x);
}

// A class with a number, a symbol and an array among its defaults, whose
// constructor reads its dictionary key by key.
struct Lender {
    object ob;
    void *obex;
    atom_long size;
    symbol *name;
    atom_long span[2];
};

// Reads through three kinds of lookup instead of attr_dictionary_process, so a default the caller
// did not give has to be found by getlong, getsym and getatoms alike. span is taken only if it has
// exactly two values.
void *lender_new(symbol *, long ac, atom *av)
{
    static ruvclass *c = class_findbyname(S("nobox"), S("dictattr_lender"));
    dictionary *d = object_dictionaryarg(ac, av);
    if (!d) return nullptr;
    auto *x = static_cast<Lender *>(object_alloc(c));
    dictionary_getlong(d, S("size"), &x->size);
    dictionary_getsym(d, S("name"), &x->name);
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, S("span"), &n, &v) == 0 && n == 2)
        for (long i = 0; i < 2; ++i) x->span[i] = atom_getlong(v + i);
    return x;
}

ruvclass *lender_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("dictattr_lender", as_method(lender_new), nullptr, sizeof(Lender), nullptr,
                                atomtype_gimme, 0);
        class_obexoffset_set(k, offsetof(Lender, obex));
        k->flags |= CLASS_FLAG_NEWDICTIONARY;
        class_addattr(k, attr_offset_new("size", S("long"), 0, nullptr, nullptr, offsetof(Lender, size)));
        class_addattr(k, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(Lender, name)));
        class_addattr(
            k, attr_offset_array_new("span", S("long"), 2, 0, nullptr, nullptr, 0, offsetof(Lender, span)));
        class_attr_addattr_parse(k, "size", "default", S("long"), 0, "3");
        class_attr_addattr_parse(k, "name", "default", S("symbol"), 0, "plain");
        // Parsed as atoms, so the text becomes two values, 4 and 5, rather than one symbol.
        class_attr_addattr_parse(k, "span", "default", S("atom"), 0, "4 5");
        class_register(S("nobox"), k);
        class_buildprototype(k);
        return k;
    }();
    return c;
}

// A class's defaults come out in the order of their names, whatever the addresses of
// the names' symbols: a new box's saved keys must not move from one run to the next.
// The names are made here last to first, so that their addresses run against it.
TEST(ClassPrototype, DefaultsAreKeptInTheOrderOfTheirNames)
{
    static const char *names[] = {"proto_order_h", "proto_order_g", "proto_order_f", "proto_order_e",
                                  "proto_order_d", "proto_order_c", "proto_order_b", "proto_order_a"};
    // S interns a name the first time it is seen, so this loop fixes the order in which the
    // symbols are made before any attribute uses them.
    for (const char *name : names) S(name);
    ruvclass *k = class_new("dictattr_proto_order", as_method(lender_new), nullptr, sizeof(Lender), nullptr,
                            atomtype_gimme, 0);
    class_obexoffset_set(k, offsetof(Lender, obex));
    for (const char *name : names) {
        // The attributes share one offset, as no object of this class is made and only names and
        // defaults count.
        class_addattr(k, attr_offset_new(name, S("long"), 0, nullptr, nullptr, offsetof(Lender, size)));
        class_attr_addattr_parse(k, name, "default", S("long"), 0, "1");
    }
    class_register(S("nobox"), k);
    class_buildprototype(k);
    dictionary *proto = dictionary_prototypefromclass(k);
    ASSERT_NE(proto, nullptr);
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(proto, &n, &keys);
    std::vector<std::string> got;
    for (long i = 0; i < n; ++i) got.emplace_back(keys[i]->name);
    if (keys) sysmem_freeptr(keys);
    std::vector<std::string> want(std::rbegin(names), std::rend(names));
    EXPECT_EQ(got, want);
}

// The prototype holds the valued defaults of a class's attributes, whether the
// attributes' own attributes were still kept for later when the class was registered,
// had been made, or were never given, and with or without a named default beside.
TEST(ClassPrototype, HoldsTheValuedDefaultsWhetherTheAttributesAttributesWereMadeOrKept)
{
    ruvclass *k = class_new("dictattr_proto_kinds", as_method(lender_new), nullptr, sizeof(Lender), nullptr,
                            atomtype_gimme, 0);
    class_obexoffset_set(k, offsetof(Lender, obex));
    // value and named vary independently, and each combination comes once kept and once made: 2 x
    // 2 x 2 = 8 rows.
    struct Case {
        const char *name;
        const char *value;  // its "default", or null
        const char *named;  // its "defaultname", or null
        bool made_first;    // its attributes read (and so made) before registration
    } cases[] = {
        {"kinds_plain", nullptr, nullptr, false},
        {"kinds_valued", "1", nullptr, false},
        {"kinds_named", nullptr, "dictattr_kinds_named", false},
        {"kinds_both", "2", "dictattr_kinds_both", false},
        {"kinds_both_made", "3", "dictattr_kinds_both_made", true},
        {"kinds_valued_made", "4", nullptr, true},
        {"kinds_named_made", nullptr, "dictattr_kinds_named_made", true},
        {"kinds_plain_made", nullptr, nullptr, true},
    };
    for (const Case &c : cases) {
        class_addattr(k, attr_offset_new(c.name, S("long"), 0, nullptr, nullptr, offsetof(Lender, size)));
        if (c.value) class_attr_addattr_parse(k, c.name, "default", S("long"), 0, c.value);
        if (c.named) class_attr_addattr_parse(k, c.name, "defaultname", S("symbol"), 0, c.named);
        // Each attribute gets a label, so even the plain ones have something to keep or to make.
        class_attr_addattr_parse(k, c.name, "label", S("symbol"), 0, "label");
    }
    for (const Case &c : cases) {
        object *attribute = class_attr_get(k, S(c.name));
        ASSERT_NE(attribute, nullptr) << c.name;
        if (c.made_first) {
            // Reading one attribute of the attribute forces its own attributes to be made; the
            // other rows are only fetched from the class and stay as they were.
            EXPECT_NE(object_attr_get(attribute, S("label")), nullptr) << c.name;
        }
    }
    class_register(S("nobox"), k);
    class_buildprototype(k);
    dictionary *proto = dictionary_prototypefromclass(k);
    ASSERT_NE(proto, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only a value decides: a row with nothing but a defaultname stays out of the prototype.
        EXPECT_EQ(dictionary_hasentry(proto, S(c.name)) != 0, c.value != nullptr);
        if (c.value) {
            EXPECT_EQ(texts_of(proto, S(c.name)), (std::vector<std::string>{c.value}));
        }
    }
}

// Registration alone builds the prototype of a class with many attributes, added in
// no order: every valued default, in the order of the attributes' names.
TEST(ClassPrototype, RegistrationKeepsEveryDefaultOfAManyAttributeClassInNameOrder)
{
    ruvclass *k = class_new("dictattr_proto_many", as_method(lender_new), nullptr, sizeof(Lender), nullptr,
                            atomtype_gimme, 0);
    class_obexoffset_set(k, offsetof(Lender, obex));
    std::vector<std::string> want;
    // Eighty attributes, of which the 27 whose number divides by 3 get no default, leaving 53
    // names to expect.
    for (int i = 79; i >= 0; --i) {
        const std::string name = "many_" + std::to_string(i);
        class_addattr(k, attr_offset_new(name.c_str(), S("long"), 0, nullptr, nullptr, offsetof(Lender, size)));
        // Every third attribute has no default and stays out of the prototype.
        if (i % 3 == 0) continue;
        class_attr_addattr_parse(k, name.c_str(), "default", S("long"), 0, std::to_string(i).c_str());
        want.push_back(name);
    }
    // The order is that of text, not numbers: many_10 comes before many_2.
    std::sort(want.begin(), want.end());
    ASSERT_EQ(class_register(S("nobox"), k), RUV_ERR_NONE);
    dictionary *proto = dictionary_prototypefromclass(k);
    ASSERT_NE(proto, nullptr);
    long count = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(proto, &count, &keys), RUV_ERR_NONE);
    std::vector<std::string> got;
    for (long i = 0; i < count; ++i) got.push_back(keys[i]->name);
    sysmem_freeptr(keys);
    EXPECT_EQ(got, want);
    for (const std::string &name : want)
        EXPECT_EQ(texts_of(proto, S(name.c_str())), (std::vector<std::string>{name.substr(5)})) << name;
}

// After a dictionary constructor, the given dictionary reads, walks, changes and
// copies as one that got the class's missing defaults copied to its end, and the
// class's prototype stays as it was, whatever is done to the dictionary.
TEST(DictionaryConstructor, AGivenDictionaryActsAsIfTheDefaultsItLackedWereCopiedIn)
{
    dictionary *proto = dictionary_prototypefromclass(lender_class());
    // A snapshot to compare after each row, so a change that leaked from a given dictionary into
    // the class would be seen on the row that caused it.
    const std::string proto_text = ruvtest::json_text(proto);
    // Each act is run on the given dictionary and on one filled by copying, and the two must still
    // agree afterwards.
    struct Case {
        const char *what;
        void (*act)(dictionary *d);
    } cases[] = {
        {"nothing", [](dictionary *) {}},
        {"a key added", [](dictionary *d) { dictionary_appendlong(d, S("extra"), 1); }},
        {"a default replaced", [](dictionary *d) { dictionary_appendsym(d, S("name"), S("other")); }},
        {"a default removed", [](dictionary *d) { dictionary_deleteentry(d, S("span")); }},
        {"a given key over a default removed", [](dictionary *d) { dictionary_deleteentry(d, S("size")); }},
        {"a given key taken out", [](dictionary *d) { dictionary_chuckentry(d, S("given")); }},
        {"the array changed where it is",
         [](dictionary *d) {
             // The array is changed through its pointer, without a call on the dictionary. If the
             // prototype's own array were handed out here, the class default 4 5 would turn into 9
             // for later objects.
             object *array = nullptr;
             ASSERT_EQ(dictionary_getatomarray(d, S("span"), &array), 0);
             atom nine = along(9);
             atomarray_setatoms(reinterpret_cast<atomarray *>(array), 1, &nine);
         }},
        {"cleared", [](dictionary *d) { dictionary_clear(d); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // size hides the default 3, and given is a key the class has no attribute for. name and
        // span are the defaults that are lacking.
        const char *given_text = R"({"given": 1, "size": 7})";
        dictionary *given = ruvtest::dictionary_from_json(given_text);
        dictionary *expected = ruvtest::dictionary_from_json(given_text);
        ASSERT_NE(given, nullptr);
        ASSERT_NE(expected, nullptr);
        // Adds only the keys that are not there yet, so size stays 7 while name and span are
        // copied in.
        dictionary_copyunique(expected, proto);
        atom da;
        atom_setobj(&da, given);
        auto *x = static_cast<Lender *>(object_new_typed(S("nobox"), S("dictattr_lender"), 1, &da));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->size, 7);
        EXPECT_EQ(x->name, S("plain"));
        EXPECT_EQ(x->span[0], 4);
        EXPECT_EQ(x->span[1], 5);
        object_free(x);

        // Read key by key first, then acted on.
        EXPECT_EQ(texts_of(given, S("span")), texts_of(expected, S("span")));
        EXPECT_EQ(dictionary_hasentry(given, S("name")), 1);
        c.act(given);
        c.act(expected);
        EXPECT_EQ(dictionary_hasentry(given, S("span")), dictionary_hasentry(expected, S("span")));
        // Removing the given size must not let the default 3 show through from behind it.
        EXPECT_EQ(dictionary_hasentry(given, S("size")), dictionary_hasentry(expected, S("size")));
        EXPECT_EQ(texts_of(given, S("name")), texts_of(expected, S("name")));
        EXPECT_EQ(dictionary_getentrycount(given), dictionary_getentrycount(expected));
        EXPECT_EQ(ruvtest::json_text(given), ruvtest::json_text(expected));
        dictionary *copy = dictionary_clone(given);
        EXPECT_EQ(ruvtest::json_text(copy), ruvtest::json_text(expected));
        object_free(copy);
        object_free(given);
        object_free(expected);
        EXPECT_EQ(ruvtest::json_text(proto), proto_text);
    }
}

// The prototype that a patcher being built gives new objects in place of their
// class's own, and patcher classes that learn to give one only after they have
// made objects without it.
dictionary *g_override = nullptr;

// Answers only for the lender class and gives null for others. The dictionary stays with the test,
// which frees it at the end.
dictionary *give_override(object *, ruvclass *c)
{
    return c == lender_class() ? g_override : nullptr;
}

object *g_decorated_target = nullptr;

// Names the object that should answer in the decorated patcher's place: one of overriding_class,
// which has the method.
object *forward_to_target(object *, symbol *)
{
    return g_decorated_target;
}

// Made without getoverriddenprototype. Each call registers another class, so the callers pass a
// different name each time.
ruvclass *silent_patcher_class(const std::string &name)
{
    ruvclass *k = class_new(name.c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(S("nobox"), k);
    return k;
}

ruvclass *overriding_class()
{
    static ruvclass *k = [] {
        ruvclass *c = silent_patcher_class("dictattr_overriding");
        class_addmethod(c, as_method(give_override), "getoverriddenprototype", atomtype_cant, 0);
        return c;
    }();
    return k;
}

// The size a new lender gets inside patcher p, made from no arguments (a copy of a
// prototype) or from a dictionary of its own (the missing defaults added).
atom_long size_made_in(object *p, bool given)
{
    // The thing of #P is the patcher that a new object is made in. It is saved and put back as
    // soon as the object exists, so later tests do not build inside p.
    void *saved = S("#P")->thing;
    S("#P")->thing = p;
    dictionary *d = given ? ruvtest::dictionary_from_json(R"({"given": 1})") : nullptr;
    atom da;
    atom_setobj(&da, d);
    auto *x = static_cast<Lender *>(object_new_typed(S("nobox"), S("dictattr_lender"), d ? 1 : 0, &da));
    S("#P")->thing = saved;
    // -1 marks a failed creation; it matches neither 3, the class default, nor 11, the override.
    const atom_long size = x ? x->size : -1;
    if (x) object_free(x);
    if (d) object_free(d);
    return size;
}

TEST(DictionaryConstructor, APatcherThatLearnsToOverrideThePrototypeIsAskedOnTheNextObject)
{
    lender_class();
    g_override = ruvtest::dictionary_from_json(R"({"size": 11, "name": "over", "span": [1, 2]})");
    ASSERT_NE(g_override, nullptr);
    g_decorated_target = static_cast<object *>(object_alloc(overriding_class()));
    struct Case {
        const char *what;
        // Teaches the patcher p (of class k) the answer; the patcher to ask next.
        object *(*learn)(ruvclass *k, object *p);
    } cases[] = {
        {"its class gains the method",
         [](ruvclass *k, object *p) {
             class_addmethod(k, as_method(give_override), "getoverriddenprototype", atomtype_cant, 0);
             return p;
         }},
        {"the patcher itself gains the method",
         [](ruvclass *, object *p) {
             object_addmethod(p, as_method(give_override), "getoverriddenprototype", atomtype_cant, 0);
             return p;
         }},
        {"its class gains a decorator that answers",
         [](ruvclass *k, object *p) {
             // k itself still lacks the method; the answer comes from the object that the
             // decorator names.
             class_addmethod(k, as_method(forward_to_target), "decorator", atomtype_cant, 0);
             return p;
         }},
        {"another patcher of the class had the method of its own first",
         [](ruvclass *k, object *p) {
             // The first patcher is gone, and the one that learns is a different object of the
             // same class, so what was noted about the class must not hold for it.
             object_free(p);
             auto *other = static_cast<object *>(object_alloc(k));
             object_addmethod(other, as_method(give_override), "getoverriddenprototype", atomtype_cant, 0);
             return other;
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A class of its own for each row, because a method added to a class stays and would
        // answer in the next row.
        ruvclass *k = silent_patcher_class("dictattr_learner_" + std::to_string(n++));
        auto *p = static_cast<object *>(object_alloc(k));
        for (bool given : {false, true}) {
            // Made twice before learning, so the answer that there is no override has been used
            // again when the method appears. Both ways of making an object must then give 11 at
            // once.
            EXPECT_EQ(size_made_in(p, given), 3);
            EXPECT_EQ(size_made_in(p, given), 3);
        }
        // learn may hand back another object, having freed p, so only its result is used from
        // here.
        p = c.learn(k, p);
        for (bool given : {false, true}) EXPECT_EQ(size_made_in(p, given), 11);
        object_free(p);
    }
    // A patcher that is not silent to begin with gives its prototype each time.
    auto *p = static_cast<object *>(object_alloc(overriding_class()));
    EXPECT_EQ(size_made_in(p, false), 11);
    EXPECT_EQ(size_made_in(p, true), 11);
    object_free(p);
    // Freed after the last patcher, since the decorated one forwards to it.
    object_free(g_decorated_target);
    object_free(g_override);
}

// A patcher stand-in that answers "newobject" with the box dictionary it was given.
struct FakePatcher {
    object ob;
};
std::string g_boxclass, g_boxtext;
long g_newobjects = 0;

// newobject gets a dictionary whose box entry holds the class and text; the handler notes both. It
// answers with the patcher itself, so a test can recognise its own object as the result.
long fake_newobject(FakePatcher *x, symbol *, long ac, atom *av, atom *rv)
{
    ++g_newobjects;
    // Cleared first, so a request without these entries leaves empty strings and not the last
    // ones.
    g_boxclass = g_boxtext = "";
    object *box = nullptr;
    dictionary *wrapper = ac > 0 ? static_cast<dictionary *>(atom_getobj(av)) : nullptr;
    if (wrapper && dictionary_getdictionary(wrapper, S("box"), &box) == 0) {
        symbol *s = nullptr;
        if (dictionary_getsym(reinterpret_cast<dictionary *>(box), S("ruvclass"), &s) == 0)
            g_boxclass = s->name;
        if (dictionary_getsym(reinterpret_cast<dictionary *>(box), S("text"), &s) == 0) g_boxtext = s->name;
    }
    atom_setobj(rv, x);
    return 0;
}

object *fake_patcher()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("dictattr_fakepatcher", nullptr, nullptr, sizeof(FakePatcher), nullptr, 0);
        class_addmethod(k, as_method(fake_newobject), "newobject", atomtype_gimmeback, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

TEST(DictionaryFromText, AttributeTextMakesOneEntryPerSetting)
{
    // The text goes through %s, so it is not read as a format. Each @ starts an entry, with the
    // words up to the next @ as its values; @c has none and makes no entry.
    dictionary *d = dictionary_sprintf("%s", "@a 1 @b two 3 @c");
    EXPECT_EQ(texts_of(d, S("a")), (std::vector<std::string>{"1"}));
    EXPECT_EQ(texts_of(d, S("b")), (std::vector<std::string>{"two", "3"}));
    EXPECT_FALSE(dictionary_hasentry(d, S("c")));
    object_free(d);

    dictionary *f =
        dictionary_sprintf("@ruvclass comment @patching_rect %.2f %.2f @fontsize %d", 1.5, 2.0, 12);
    // 1.50 and 2.00 were parsed back into numbers, whose text is 1.5 and 2. with the point kept to
    // show a float.
    EXPECT_EQ(texts_of(f, S("patching_rect")), (std::vector<std::string>{"1.5", "2."}));
    EXPECT_EQ(texts_of(f, S("fontsize")), (std::vector<std::string>{"12"}));
    object_free(f);
}

TEST(DictionaryFromText, BoxTextBecomesAClassAndAText)
{
    object *patcher = fake_patcher();
    // Without @ settings the class is newobj and the text is kept whole, quotes included. When
    // text is given as a setting, its value alone becomes the box text.
    struct Case {
        const char *text;
        const char *ruvclass;
        const char *boxtext;
    } cases[] = {
        {"toggle", "newobj", "toggle"},
        {"metro 100", "newobj", "metro 100"},
        {"print \"a b\"", "newobj", "print \"a b\""},
        {"newobj @text hi", "newobj", "hi"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(newobject_fromboxtext(patcher, c.text), patcher) << c.text;
        EXPECT_EQ(g_boxclass, c.ruvclass) << c.text;
        EXPECT_EQ(g_boxtext, c.boxtext) << c.text;
    }

    // Long texts are cut, and the value still ends where it should.
    std::string long_text(5000, 'x');
    // Of 5000 letters, between 4001 and 4093 must arrive. The last check finds a stray character
    // at the cut, because nothing but x was sent.
    newobject_fromboxtext(patcher, long_text.c_str());
    EXPECT_LT(g_boxtext.size(), 4094u);
    EXPECT_GT(g_boxtext.size(), 4000u);
    EXPECT_EQ(g_boxtext.find_first_not_of('x'), std::string::npos);

    EXPECT_EQ(newobject_sprintf(patcher, "@ruvclass %s @text %s", "comment", "hello"), patcher);
    EXPECT_EQ(g_boxclass, "comment");
    EXPECT_EQ(g_boxtext, "hello");
    const long before = g_newobjects;
    // Without a patcher there is nowhere to send newobject, so the result is null and the counter
    // must not move.
    EXPECT_EQ(newobject_fromboxtext(nullptr, "toggle"), nullptr);
    EXPECT_EQ(g_newobjects, before);
    object_free(patcher);
}

}  // namespace
