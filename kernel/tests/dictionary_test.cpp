// Tests of dictionaries through their C API and methods: key order, typed getters
// with their conversions, string values turning into symbols, key paths, copies,
// merges and clones with their ownership rules, removal and clearing, change
// notification to attached clients, dumps, argument replacement, the transaction
// lock and large dictionaries.
#include "ruv/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_atoms.h"
#include "support/test_json.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::as_method;
using ruvtest::asym;
using ruvtest::S;

// ---- objects whose freeing and cloning the tests watch

struct Tracked {
    // Stays the first member, so a Tracked and its object header share one address. The tests
    // store &t->ob in a dictionary and cast the object pointer they get back to Tracked to read
    // the id.
    object ob;
    // tracked_free writes this into g_freed, so the id is how a test recognises an object after
    // its memory is gone. The tests keep the ids of originals below 1000, since clones are
    // numbered from there.
    long id;
};
// Filled in once by SetUpTestSuite and shared by the tests after that. tracked_new needs it set.
ruvclass *g_tracked = nullptr;
// Has the size and free method of g_tracked but gets no "object_clone" method, which is what makes
// its objects fail to clone.
ruvclass *g_unclonable = nullptr;
// Ids in the order of freeing, with duplicates kept, so its size also counts frees when several
// objects share an id. SetUp empties it before each test.
std::vector<long> g_freed;

// The caller owns the new object until it hands it to a dictionary or an atom array that takes
// ownership. With a keep or plain flag it stays the caller's to free.
Tracked *tracked_new(long id)
{
    auto *t = static_cast<Tracked *>(object_alloc(g_tracked));
    t->id = id;
    return t;
}
Tracked *unclonable_new(long id)
{
    auto *t = static_cast<Tracked *>(object_alloc(g_unclonable));
    t->id = id;
    return t;
}
// The free method of both tracked classes. It just notes the id; the object is still readable at
// this point.
void *tracked_free(Tracked *t)
{
    g_freed.push_back(t->id);
    return nullptr;
}
// A clone carries the id plus 1000, so tests can tell clones from originals.
void *tracked_clone(Tracked *t)
{
    // Cloning an object with id 2 gives one with id 1002, so freed(1002) and freed(2) tell the
    // fate of the clone from that of the original.
    return tracked_new(t->id + 1000);
}

// Tells whether at least one object with this id was freed. It can't tell one free from two, so
// tests that care about the number look at the size of g_freed.
bool freed(long id)
{
    for (long f : g_freed)
        if (f == id) return true;
    return false;
}

// ---- a client that records notifications

struct Heard {
    // The text of the message is copied, so records compare by content and can be written as plain
    // literals in the expected list.
    std::string message;
    void *data;
    // The data is compared by address. That works for keys because the same text gives the same
    // symbol: S("a") in an expected list is the pointer that the notification carried.
    bool operator==(const Heard &o) const { return message == o.message && data == o.data; }
};
std::vector<Heard> g_heard;
ruvclass *g_client = nullptr;

// Keeps the message and its data and ignores the other arguments, so the records say what was
// announced and for which key, but not who sent it.
void *client_notify(void *, symbol *, symbol *message, void *, void *data)
{
    g_heard.push_back({message->name, data});
    return nullptr;
}

class Dictionaries : public ::testing::Test {
protected:
    // GoogleTest runs this once per fixture class, and KeyPaths inherits it, so it can run twice
    // in one process. The test for g_tracked at the top keeps the classes from being made and
    // registered a second time.
    static void SetUpTestSuite()
    {
        if (g_tracked) return;
        g_tracked =
            class_new("valuestest_tracked", nullptr, as_method(tracked_free), sizeof(Tracked), nullptr, 0);
        // This method is the one difference between the two tracked classes: dictionary_clone and
        // its relatives can clone g_tracked objects and must report the others.
        class_addmethod(g_tracked, as_method(tracked_clone), "object_clone", atomtype_cant, 0);
        class_register(S("nobox"), g_tracked);
        g_unclonable =
            class_new("valuestest_unclonable", nullptr, as_method(tracked_free), sizeof(Tracked), nullptr, 0);
        class_register(S("nobox"), g_unclonable);
        // Needs no fields of its own, since client_notify writes to the global g_heard. That also
        // means records of several clients would land in one list.
        g_client = class_new("valuestest_client", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(g_client, as_method(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), g_client);
    }
    // The two record lists are globals that outlive a test, so they are emptied here. A derived
    // fixture that adds content has to call this first, because it makes d_.
    void SetUp() override
    {
        g_freed.clear();
        g_heard.clear();
        d_ = dictionary_new();
        ASSERT_NE(d_, nullptr);
    }
    // Tests that free the dictionary themselves to look at the outcome set d_ to null afterwards,
    // which keeps it from being freed twice here.
    void TearDown() override
    {
        if (d_) object_free(d_);
    }

    // Reads the keys in order and copies their names into strings, so the result outlives the key
    // array, which goes back through dictionary_freekeys.
    std::vector<std::string> keys(dictionary *d)
    {
        long n = 0;
        symbol **k = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. With n still 0 after a failure the loop runs zero times and the caller
        // gets an empty list.
        EXPECT_EQ(dictionary_getkeys_ordered(d, &n, &k), 0);
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i) out.push_back(k[i]->name);
        dictionary_freekeys(d, n, k);
        return out;
    }

    dictionary *d_ = nullptr;
};

using Keys = std::vector<std::string>;

// ---- order and replacement -------------------------------------------------------

TEST_F(Dictionaries, ReplacingAKeyKeepsItsPlaceAndFreesTheOwnedValue)
{
    // The dictionary becomes the owner of this object and no pointer to it is kept here. The later
    // append of 4 under the same key must free it, while "a" stays in first place although it was
    // written last.
    dictionary_appendobject(d_, S("a"), &tracked_new(1)->ob);
    dictionary_appendlong(d_, S("b"), 2);
    dictionary_appendlong(d_, S("c"), 3);
    dictionary_appendlong(d_, S("a"), 4);
    EXPECT_EQ(keys(d_), (Keys{"a", "b", "c"}));
    EXPECT_TRUE(freed(1));
    atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(d_, S("a"), &v), 0);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(dictionary_getentrycount(d_), 3);
}

// Replacing a value frees the old one, so storing the object that is already there must notice
// that old and new are the same; otherwise the entry would be left pointing at a freed object.
TEST_F(Dictionaries, StoringTheSameObjectAgainKeepsItAlive)
{
    Tracked *t = tracked_new(1);
    dictionary_appendobject(d_, S("a"), &t->ob);
    dictionary_appendobject(d_, S("a"), &t->ob);
    EXPECT_FALSE(freed(1));
    EXPECT_FALSE(object_isnogood(t));
    object *o = nullptr;
    EXPECT_EQ(dictionary_getobject(d_, S("a"), &o), 0);
    EXPECT_EQ(o, &t->ob);
}

// One object per way of leaving: freed with its entry, kept by its flag, plain, and taken out
// without being freed. The ids 1 to 4 follow the order of the declarations.
TEST_F(Dictionaries, ValuesAreFreedByTheirFlags)
{
    Tracked *owned = tracked_new(1), *kept = tracked_new(2), *plain = tracked_new(3),
            *chucked = tracked_new(4);
    dictionary_appendobject(d_, S("owned"), &owned->ob);
    dictionary_appendobject_flags(d_, S("kept"), &kept->ob, ELEMENT_KEEP);
    dictionary_appendobject_flags(d_, S("plain"), &plain->ob, ELEMENT_PLAIN);
    dictionary_appendobject(d_, S("chucked"), &chucked->ob);
    // This is a raw memory block and no object; the cast merely fits the parameter type.
    // ELEMENT_MEMORY marks the value as memory to be released as a pointer instead of being freed
    // as an object.
    dictionary_appendobject_flags(d_, S("memory"), static_cast<object *>(sysmem_newptr(64)), ELEMENT_MEMORY);

    // Chucking takes the entry out but leaves its value alive, so ownership returns to the test.
    // Deleting, a few lines below, frees the value as well.
    EXPECT_EQ(dictionary_chuckentry(d_, S("chucked")), 0);
    EXPECT_FALSE(freed(4));
    EXPECT_EQ(dictionary_hasentry(d_, S("chucked")), 0);
    EXPECT_EQ(dictionary_deleteentry(d_, S("owned")), 0);
    EXPECT_TRUE(freed(1));
    // The key is gone by now, so a second deletion reports -1 and must not free the value again.
    EXPECT_EQ(dictionary_deleteentry(d_, S("owned")), -1);

    object_free(d_);  // the memory block goes with it (LeakSanitizer would tell)
    d_ = nullptr;
    EXPECT_FALSE(freed(2));
    EXPECT_FALSE(freed(3));
    // These three outlived the dictionary and belong to the test, which has to free them itself.
    object_free(kept);
    object_free(plain);
    object_free(chucked);
}

TEST_F(Dictionaries, ADictionaryNestedFarDeeperThanTheStackAllowsIsFreedWhole)
{
    // Freeing one level inside the next would need a stack frame per level.
    dictionary *inner = dictionary_new();
    // Sits at the very bottom of the chain, so freed(7) at the end proves that the freeing went
    // through all the levels.
    Tracked *leaf = tracked_new(7);
    dictionary_appendobject(inner, S("leaf"), &leaf->ob);
    // Each round wraps the chain so far in a new dictionary, which becomes its owner. After 200000
    // rounds one pointer, inner, stands for the whole chain, and it is then handed to d_.
    for (int level = 0; level < 200000; ++level) {
        dictionary *outer = dictionary_new();
        dictionary_appendlong(outer, S("level"), level);
        dictionary_appenddictionary(outer, S("inner"), reinterpret_cast<object *>(inner));
        inner = outer;
    }
    dictionary_appenddictionary(d_, S("deep"), reinterpret_cast<object *>(inner));
    object_free(d_);
    d_ = nullptr;
    EXPECT_TRUE(freed(7));  // and every level with it (LeakSanitizer would tell)
}

// A dictionary owning itself would be freed by its own freeing. The append answers -1 and must
// leave no entry behind under the refused key.
TEST_F(Dictionaries, ADictionaryCannotHoldItself)
{
    EXPECT_EQ(dictionary_appenddictionary(d_, S("me"), reinterpret_cast<object *>(d_)), -1);
    EXPECT_EQ(dictionary_hasentry(d_, S("me")), 0);
}

TEST_F(Dictionaries, NullArgumentsAreRefused)
{
    atom a;
    atom_setlong(&a, 1);
    // Preset to 7 so that the check after the refused calls shows that they wrote nothing to the
    // output.
    atom_long n = 7;
    EXPECT_EQ(dictionary_appendatom(nullptr, S("a"), &a), -1);
    EXPECT_EQ(dictionary_appendatom(d_, nullptr, &a), -1);
    EXPECT_EQ(dictionary_appendatom(d_, S("a"), nullptr), -1);
    EXPECT_EQ(dictionary_getlong(nullptr, S("a"), &n), -1);
    EXPECT_EQ(dictionary_getlong(d_, S("a"), nullptr), -1);
    EXPECT_EQ(n, 7);
    // The count has no error value: a null dictionary counts as empty. Cloning null answers null
    // in the same way.
    EXPECT_EQ(dictionary_getentrycount(nullptr), 0);
    EXPECT_EQ(dictionary_clone(nullptr), nullptr);
}

// ---- getters ---------------------------------------------------------------------

struct GetterCase {
    const char *name;
    atom value;
    ruv_err longerr;
    // Compared just for the long and float rows. For the other types the test looks at the return
    // code of dictionary_getlong and not at the number.
    atom_long longval;
    ruv_err symerr;
    const char *symtext;
    const char *stringtext;
};

// Builds an atom from a bare type and value word, for the types that the test helpers have no
// function for, such as semicolons, commas and dollar arguments.
atom T(short type, atom_word w)
{
    atom a;
    a.type = type;
    a.value = w;
    return a;
}

TEST_F(Dictionaries, GettersConvertOrRefuseByType)
{
    // The braces zero the words first, so a row that needs no value, like the semicolon, still
    // holds a defined one.
    atom_word three{}, big{}, dsym{}, zero{};
    three.v_long = 3;
    big.v_long = 12;
    dsym.v_sym = S("1x");
    // Needs a name because its row takes its address: the expected integer comes from atom_getlong
    // itself, so the dictionary getter is held to the same conversion as the atom functions.
    const atom float_value = afloat(2.7);
    const GetterCase cases[] = {
        {"long", along(5), 0, 5, -1, "", ""},
        {"float", float_value, 0, atom_getlong(&float_value), -1, "", ""},
        {"sym", asym("hi"), 0, 0, 0, "hi", "hi"},
        {"semi", T(atomtype_semi, zero), 0, 0, -1, "", ";"},
        {"comma", T(atomtype_comma, zero), 0, 0, -1, "", ","},
        {"dollar", T(atomtype_dollar, three), 0, 3, -1, "", "$3"},
        {"bigdollar", T(atomtype_dollar, big), 0, 12, -1, "", "$0"},
        {"dollsym", T(atomtype_dollsym, dsym), 0, 0, -1, "", "$1x"},
    };
    for (const GetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The name of a case doubles as its key. The cases share one dictionary but have different
        // names, so no row replaces another.
        dictionary_appendatom(d_, S(c.name), &c.value);
        atom_long n = -99;
        EXPECT_EQ(dictionary_getlong(d_, S(c.name), &n), c.longerr);
        // The other types can answer success without a meaningful number, so n is compared for
        // numeric atoms alone.
        if (c.value.type == atomtype_long || c.value.type == atomtype_float) {
            EXPECT_EQ(n, c.longval);
        }
        symbol *s = nullptr;
        EXPECT_EQ(dictionary_getsym(d_, S(c.name), &s), c.symerr);
        // Read after failures too, so dictionary_getsym has to store a usable symbol when the key
        // exists but holds another type. That differs from a missing key, which leaves the output
        // as it was.
        EXPECT_STREQ(s->name, c.symtext);
        const char *text = nullptr;
        EXPECT_EQ(dictionary_getstring(d_, S(c.name), &text), 0);
        EXPECT_STREQ(text, c.stringtext);
    }
}

// The outputs start with recognisable values, so a getter that writes before it has found the key
// is caught.
TEST_F(Dictionaries, MissingKeysLeaveTheOutputsAlone)
{
    atom_long n = 7;
    double f = 1.5;
    symbol *s = S("untouched");
    // Just some non-null address, never followed. It makes the difference visible between an
    // output left alone and one set to null.
    object *o = reinterpret_cast<object *>(&n);
    EXPECT_EQ(dictionary_getlong(d_, S("none"), &n), -1);
    EXPECT_EQ(dictionary_getfloat(d_, S("none"), &f), -1);
    EXPECT_EQ(dictionary_getsym(d_, S("none"), &s), -1);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(f, 1.5);
    EXPECT_EQ(s, S("untouched"));
    EXPECT_EQ(dictionary_getobject(d_, S("none"), &o), -1);
    EXPECT_EQ(o, nullptr);  // the object getter clears its output
}

// A default is stored together with the error -1, so the return code still tells a found value
// from a fallback. A value of the wrong type counts as a failure like a missing key: "n" holds 4
// and is no symbol.
TEST_F(Dictionaries, DefaultGettersStoreTheDefaultOnFailure)
{
    dictionary_appendlong(d_, S("n"), 4);
    atom_long n = 0;
    EXPECT_EQ(dictionary_getdeflong(d_, S("n"), &n, 9), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(dictionary_getdeflong(d_, S("m"), &n, 9), -1);
    EXPECT_EQ(n, 9);
    symbol *s = nullptr;
    EXPECT_EQ(dictionary_getdefsym(d_, S("n"), &s, S("def")), -1);  // an integer is not a symbol
    EXPECT_EQ(s, S("def"));
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getdefstring(d_, S("m"), &text, "fallback"), -1);
    EXPECT_STREQ(text, "fallback");
    atom def = asym("d");
    // Starts at 42 to show that the count is not written with the default. A caller that loops
    // over the atoms has to set the count for its default before the call.
    long ac = 42;
    atom *av = nullptr;
    EXPECT_EQ(dictionary_getdefatoms(d_, S("m"), &ac, &av, &def), -1);
    EXPECT_EQ(av, &def);
    EXPECT_EQ(ac, 42);  // only the pointer is set
}

// A string value is held as a string object. dictionary_getsym swaps it for a symbol inside the
// entry, so a read changes what is stored: dictionary_entryisstring answers 1 before and 0 after,
// while the text stays the same.
TEST_F(Dictionaries, AStringReadAsASymbolBecomesASymbolForGood)
{
    dictionary_appendstring(d_, S("s"), "hello world");
    EXPECT_EQ(dictionary_entryisstring(d_, S("s")), 1);
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getstring(d_, S("s"), &text), 0);  // reading the text changes nothing
    EXPECT_STREQ(text, "hello world");
    EXPECT_EQ(dictionary_entryisstring(d_, S("s")), 1);

    symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(d_, S("s"), &s), 0);
    EXPECT_EQ(s, S("hello world"));
    EXPECT_EQ(dictionary_entryisstring(d_, S("s")), 0);
    EXPECT_EQ(dictionary_getstring(d_, S("s"), &text), 0);
    EXPECT_STREQ(text, "hello world");
}

TEST_F(Dictionaries, StringsInsideAnAtomArrayBecomeSymbolsWhenTheAtomsAreRead)
{
    // One string, and more strings than are set aside without a block of their own.
    for (const long strings : {1L, 7L}) {
        // Filled with pairs of a string and its number, so 7 strings make 14 atoms. The numbers
        // between show that the conversion passes over atoms that are not strings.
        std::vector<atom> parts;
        std::vector<void *> objects;
        for (long i = 0; i < strings; ++i) {
            atom a;
            atom_setobj(&a, string_new(("word" + std::to_string(i)).c_str()));
            // The addresses are noted before the array takes the strings over. Later they are
            // given to object_isnogood alone, to learn whether the strings are gone.
            objects.push_back(a.value.v_obj);
            parts.push_back(a);
            atom_setlong(&a, i);
            parts.push_back(a);
        }
        // The second round stores under the same key and so replaces the list of the first.
        dictionary_appendatoms(d_, S("list"), static_cast<long>(parts.size()), parts.data());
        long ac = 0;
        atom *av = nullptr;
        // This read does the conversion: the strings in the stored array are replaced by symbols
        // in place and then freed, because the array owned them.
        ASSERT_EQ(dictionary_getatoms(d_, S("list"), &ac, &av), 0);
        const bool all_freed =
            std::all_of(objects.begin(), objects.end(), [](void *o) { return object_isnogood(o); });
        EXPECT_TRUE(all_freed) << strings << " strings: the array owned them";
        ASSERT_EQ(ac, 2 * strings);
        for (long i = 0; i < strings; ++i) {
            // Strings stand at even places and numbers at odd ones: for i = 3, av[6] is the symbol
            // word3 and av[7] is the number 3.
            EXPECT_EQ(av[2 * i].type, atomtype_sym);
            EXPECT_EQ(av[2 * i].value.v_sym, S(("word" + std::to_string(i)).c_str()));
            EXPECT_EQ(av[2 * i + 1].value.v_long, i);
        }
    }
}

// The append function decides the form, not the count: one atom given to dictionary_appendatoms is
// stored as an atom array. A plain value can still be read through dictionary_getatoms, which then
// answers a count of 1 and a pointer to that value.
TEST_F(Dictionaries, OneAtomAppendedAsAtomsIsAnArrayOfOne)
{
    atom one = along(8);
    dictionary_appendatoms(d_, S("k"), 1, &one);
    EXPECT_EQ(dictionary_entryisatomarray(d_, S("k")), 1);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d_, S("k"), &ac, &av), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av[0].value.v_long, 8);

    dictionary_appendlong(d_, S("plain"), 5);
    ASSERT_EQ(dictionary_getatoms(d_, S("plain"), &ac, &av), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av->value.v_long, 5);
}

// Ownership of an array reaches the objects in its atoms: freeing the dictionary frees the array,
// and that frees object 1. ELEMENT_KEEP holds this back for object 2, which the test frees at the
// end.
TEST_F(Dictionaries, AppendedAtomsOwnTheirObjectsUnlessKept)
{
    atom owned, kept;
    atom_setobj(&owned, tracked_new(1));
    Tracked *k = tracked_new(2);
    atom_setobj(&kept, k);
    dictionary_appendatoms(d_, S("owned"), 1, &owned);
    dictionary_appendatoms_flags(d_, S("kept"), 1, &kept, ELEMENT_KEEP);
    object_free(d_);
    d_ = nullptr;
    EXPECT_TRUE(freed(1));
    EXPECT_FALSE(freed(2));
    object_free(k);
}

TEST_F(Dictionaries, CopiedAtomsAreTheCallersToFree)
{
    atom three[3] = {along(1), along(2), along(3)};
    dictionary_appendatoms(d_, S("k"), 3, three);
    // A null pointer asks dictionary_copyatoms to allocate the array. The caller then owns it and
    // gives it back with sysmem_freeptr.
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_copyatoms(d_, S("k"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    long stored_ac = 0;
    atom *stored = nullptr;
    dictionary_getatoms(d_, S("k"), &stored_ac, &stored);
    // A different address shows that this is a copy. dictionary_getatoms hands out the stored
    // atoms themselves, which must not be freed by the caller.
    EXPECT_NE(av, stored);
    EXPECT_EQ(av[2].value.v_long, 3);
    sysmem_freeptr(av);

    atom two[2];
    // Here the count says how many atoms the caller's array holds. Three are stored and there is
    // room for two, so the copy stops after the values 1 and 2 and the count stays 2.
    ac = 2;
    av = two;
    ASSERT_EQ(dictionary_copyatoms(d_, S("k"), &ac, &av), 0);  // into the caller's array
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(two[1].value.v_long, 2);
}

// The dictionary getter and the array getter both answer -1 for a value of the wrong class but
// still hand the object out. The caller therefore has to go by the return code and not by the
// pointer.
TEST_F(Dictionaries, ObjectGettersCheckTheClass)
{
    dictionary *sub = dictionary_new();
    atomarray *array = atomarray_new(0, nullptr);
    Tracked *t = tracked_new(1);
    dictionary_appenddictionary(d_, S("d"), reinterpret_cast<object *>(sub));
    dictionary_appendatomarray(d_, S("a"), reinterpret_cast<object *>(array));
    dictionary_appendobject(d_, S("t"), &t->ob);
    dictionary_appendlong(d_, S("n"), 1);
    // A refused append takes no ownership. The object still belongs to its entry "t", and sub,
    // refused on the next line, to its entry "d"; both are read again below.
    EXPECT_EQ(dictionary_appenddictionary(d_, S("x"), &t->ob), -1);
    EXPECT_EQ(dictionary_appendatomarray(d_, S("x"), reinterpret_cast<object *>(sub)), -1);

    object *o = nullptr;
    EXPECT_EQ(dictionary_getdictionary(d_, S("d"), &o), 0);
    EXPECT_EQ(o, reinterpret_cast<object *>(sub));
    EXPECT_EQ(dictionary_getdictionary(d_, S("t"), &o), -1);
    EXPECT_EQ(o, &t->ob);  // an object of another class is still handed out
    o = reinterpret_cast<object *>(sub);
    EXPECT_EQ(dictionary_getdictionary(d_, S("n"), &o), -1);
    EXPECT_EQ(o, reinterpret_cast<object *>(sub));  // a non-object leaves it alone
    EXPECT_EQ(dictionary_getatomarray(d_, S("a"), &o), 0);
    EXPECT_EQ(o, reinterpret_cast<object *>(array));
    // For a value that is no object at all the array getter sets the output to null, while the
    // dictionary getter above leaves it untouched.
    EXPECT_EQ(dictionary_getatomarray(d_, S("n"), &o), -1);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(dictionary_getatomarray(d_, S("d"), &o), -1);
    EXPECT_EQ(o, reinterpret_cast<object *>(sub));
    EXPECT_EQ(dictionary_entryisdictionary(d_, S("d")), 1);
    EXPECT_EQ(dictionary_entryisdictionary(d_, S("a")), 0);
}

// ---- key paths -----------------------------------------------------------------

class KeyPaths : public Dictionaries {
protected:
    // a = { b = [ 1, { c = 7 8 9 }, "x" ] }
    void SetUp() override
    {
        // Has to come first: it makes the dictionary that the nested content is hung into.
        Dictionaries::SetUp();
        dictionary *inner = dictionary_new();
        atom c[3] = {along(7), along(8), along(9)};
        dictionary_appendatoms(inner, S("c"), 3, c);
        atom b[3];
        atom_setlong(b, 1);
        // The array takes ownership of inner, the dictionary a owns the array, and d_ owns a.
        // Freeing d_ in TearDown therefore frees the whole tree.
        atom_setobj(b + 1, inner);
        atom_setsym(b + 2, S("x"));
        dictionary *a = dictionary_new();
        dictionary_appendatoms(a, S("b"), 3, b);
        dictionary_appenddictionary(d_, S("a"), reinterpret_cast<object *>(a));
    }
};

TEST_F(KeyPaths, PathsReachIntoArraysOfDictionaries)
{
    long ac = 0;
    atom *av = nullptr;
    // Holds the longest path plus 64 characters for the words of a message around it, since the
    // call is not told the size of the buffer.
    char err[DICTIONARY_PATH_MAX + 64] = "";
    // The path goes step by step: "a" is a dictionary, item 1 of its array "b" is the inner
    // dictionary, and "c" there holds 7, 8 and 9. Indexes count from 0, so c[2] below is 9.
    ASSERT_EQ(dictionary_get_ex(d_, S("a::b[1]::c"), &ac, &av, err), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[0].value.v_long, 7);
    ASSERT_EQ(dictionary_get_ex(d_, S("a::b[1]::c[2]"), &ac, &av, err), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av->value.v_long, 9);
    // An index past the end at the last step is no error: the call succeeds with a count of 0 and
    // a null pointer and writes no message. The same mistake further up the path fails.
    ASSERT_EQ(dictionary_get_ex(d_, S("a::b[1]::c[5]"), &ac, &av, err), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    EXPECT_STREQ(err, "");
}

// Success doesn't mean that something was found. With the last key missing both outputs keep what
// they held, so a caller has to preset them to notice it. The null last argument shows that the
// message buffer may be left out.
TEST_F(KeyPaths, AMissingLastKeyAnswersNothingAndSucceeds)
{
    long ac = 5;
    atom marker;
    atom *av = &marker;
    EXPECT_EQ(dictionary_get_ex(d_, S("a::nothing"), &ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 5);
    EXPECT_EQ(av, &marker);
}

// Errors come from steps before the last one, where the path has to go on into a dictionary.
// "a::b::c" fails because "b" is an array and is named without an index, and b[3] is just past its
// three items.
TEST_F(KeyPaths, PathErrorsAreWrittenForTheCaller)
{
    struct Case {
        const char *path;
        const char *error;
    } cases[] = {
        {"zz::c", "no dictionary named zz, cannot get value"},
        {"a::b::c", "no dictionary named b, cannot get value"},
        {"a::b[3]::c", "index 3 out of range for dictionary named b"},
        {"a::b[2]::c", "index 2 for dictionary named b is not itself a dictionary"},
        {"a::b[0]::c", "index 0 for dictionary named b is not itself a dictionary"},
    };
    // The buffer is emptied for each case, so a message can't be left over from the one before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        long ac = 0;
        atom *av = nullptr;
        char err[DICTIONARY_PATH_MAX + 64] = "";
        EXPECT_EQ(dictionary_get_ex(d_, S(c.path), &ac, &av, err), -1);
        EXPECT_STREQ(err, c.error);
    }
}

// ---- copies, merges, clones ---------------------------------------------------

TEST_F(Dictionaries, CloneCopiesOwnedValuesDeeplyAndSharesKeptOnes)
{
    // Stays the test's own throughout: both dictionaries will point at this one object and neither
    // frees it.
    Tracked *kept = tracked_new(1);
    dictionary *sub = dictionary_new();
    dictionary_appendlong(sub, S("inner"), 5);
    dictionary_appenddictionary(d_, S("sub"), reinterpret_cast<object *>(sub));
    dictionary_appendobject_flags(d_, S("kept"), &kept->ob, ELEMENT_KEEP);
    dictionary_appendobject(d_, S("owned"), &tracked_new(2)->ob);
    dictionary_appendstring(d_, S("text"), "words");
    dictionary_appendfloat(d_, S("f"), 0.5);

    dictionary *c = dictionary_clone(d_);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(keys(c), (Keys{"sub", "kept", "owned", "text", "f"}));
    object *o = nullptr;
    ASSERT_EQ(dictionary_getdictionary(c, S("sub"), &o), 0);
    // The nested dictionary must be a clone with its own entries; a shared one would be owned, and
    // freed, by both dictionaries.
    EXPECT_NE(o, reinterpret_cast<object *>(sub));
    atom_long inner = 0;
    EXPECT_EQ(dictionary_getlong(reinterpret_cast<dictionary *>(o), S("inner"), &inner), 0);
    EXPECT_EQ(inner, 5);
    EXPECT_EQ(dictionary_getobject(c, S("kept"), &o), 0);
    EXPECT_EQ(o, &kept->ob);
    EXPECT_EQ(dictionary_getobject(c, S("owned"), &o), 0);
    // The original has id 2, so 1002 shows that the value went through tracked_clone once.
    EXPECT_EQ(reinterpret_cast<Tracked *>(o)->id, 1002);
    const char *text = nullptr;
    dictionary_getstring(c, S("text"), &text);
    const char *original = nullptr;
    dictionary_getstring(d_, S("text"), &original);
    EXPECT_STREQ(text, "words");
    // Same words at another address: the string was copied too, so each dictionary can free or
    // convert its own.
    EXPECT_NE(text, original);

    // Freeing the copy shows who owns what: the clone 1002 goes, while the original 2, the shared
    // object 1 and the first nested dictionary stay.
    object_free(c);
    EXPECT_TRUE(freed(1002));
    EXPECT_FALSE(freed(2));
    EXPECT_FALSE(freed(1));
    EXPECT_FALSE(object_isnogood(sub));
    object_free(kept);
}

// One value that can't be cloned doesn't stop the cloning. Its key is kept in the copy with an
// object atom that holds null, so whoever reads a clone has to expect a null object.
TEST_F(Dictionaries, AValueThatCannotBeClonedIsLoggedAndLeftEmpty)
{
    dictionary_appendobject(d_, S("u"), &unclonable_new(1)->ob);
    testing::internal::CaptureStderr();
    dictionary *c = dictionary_clone(d_);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        log.find("dictionary_clone_cb: non-clonable entity for key u; class is valuestest_unclonable\n"),
        std::string::npos);
    atom a;
    ASSERT_EQ(dictionary_getatom(c, S("u"), &a), 0);
    EXPECT_EQ(a.type, atomtype_obj);
    EXPECT_EQ(a.value.v_obj, nullptr);
    object_free(c);
}

// The call replaces the whole content of its target, so with source and target the same it would
// empty what it is about to copy. It is refused, and "a" is still there afterwards.
TEST_F(Dictionaries, CloneToItselfIsRefused)
{
    dictionary_appendlong(d_, S("a"), 1);
    EXPECT_EQ(dictionary_clone_to_existing(d_, d_), -1);
    EXPECT_EQ(dictionary_clone_to_existing(nullptr, d_), -1);
    EXPECT_EQ(keys(d_), (Keys{"a"}));
}

// Nothing of the target survives, not even keys that the source lacks: "old" disappears and its
// object is freed. A merge differs in that it leaves other keys in place.
TEST_F(Dictionaries, CloneToExistingReplacesTheWholeContent)
{
    dictionary *dst = dictionary_new();
    dictionary_appendobject(dst, S("old"), &tracked_new(1)->ob);
    dictionary_appendlong(d_, S("new"), 2);
    EXPECT_EQ(dictionary_clone_to_existing(d_, dst), 0);
    EXPECT_EQ(keys(dst), (Keys{"new"}));
    EXPECT_TRUE(freed(1));
    object_free(dst);
}

// Both put new keys at the end and differ on keys that exist already. For "b",
// dictionary_copyunique leaves the target's 2 and the merge writes the source's 20, in the same
// place in the order. The arguments run opposite ways too: dictionary_copyunique takes the target
// first, the merge the source.
TEST_F(Dictionaries, MergeReplacesInPlaceAndCopyUniqueOnlyAdds)
{
    dictionary *src = dictionary_new();
    dictionary_appendlong(src, S("b"), 20);
    dictionary_appendlong(src, S("z"), 26);
    dictionary_appendlong(d_, S("a"), 1);
    dictionary_appendlong(d_, S("b"), 2);

    dictionary *unique = dictionary_clone(d_);
    EXPECT_EQ(dictionary_copyunique(unique, src), 0);
    EXPECT_EQ(keys(unique), (Keys{"a", "b", "z"}));
    atom_long b = 0;
    dictionary_getlong(unique, S("b"), &b);
    EXPECT_EQ(b, 2);

    EXPECT_EQ(dictionary_merge_to_existing(src, d_), 0);
    EXPECT_EQ(keys(d_), (Keys{"a", "b", "z"}));
    dictionary_getlong(d_, S("b"), &b);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(dictionary_merge_to_existing(d_, d_), -1);

    // The list ends with a null pointer. A key that the source lacks is passed over without an
    // error, so just "z" arrives.
    symbol *wanted[] = {S("z"), S("missing"), nullptr};
    dictionary *some = dictionary_new();
    EXPECT_EQ(dictionary_copyentries(src, some, wanted), 0);
    EXPECT_EQ(keys(some), (Keys{"z"}));
    object_free(some);
    object_free(unique);
    object_free(src);
}

// The values that are taken over are clones, so src keeps its own and can be freed while d_ lives
// on: the object in d_ has id 1001.
TEST_F(Dictionaries, CopyUniqueClonesWhatItTakes)
{
    dictionary *src = dictionary_new();
    dictionary_appendobject(src, S("t"), &tracked_new(1)->ob);
    dictionary_appendobject(src, S("u"), &unclonable_new(2)->ob);
    testing::internal::CaptureStderr();
    dictionary_copyunique(d_, src);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        log.find("dictionary_copyunique_cb: non-clonable entity for key u; class is valuestest_unclonable\n"),
        std::string::npos);
    object *o = nullptr;
    ASSERT_EQ(dictionary_getobject(d_, S("t"), &o), 0);
    EXPECT_EQ(reinterpret_cast<Tracked *>(o)->id, 1001);
    object_free(src);
}

// With this flag the caller's object is not handed over. Object 1 is cloned to 1001, which the
// dictionary owns and frees, and the test frees the original itself.
TEST_F(Dictionaries, AppendingWithTheCloneFlagStoresAClone)
{
    Tracked *t = tracked_new(1);
    dictionary_appendobject_flags(d_, S("c"), &t->ob, DICTIONARY_CLONE);
    object *o = nullptr;
    dictionary_getobject(d_, S("c"), &o);
    EXPECT_EQ(reinterpret_cast<Tracked *>(o)->id, 1001);

    Tracked *u = unclonable_new(2);
    testing::internal::CaptureStderr();
    // There is no clone to store here, so the object itself goes in, after a line in the log.
    // Caller code has to keep such an object alive for as long as the entry may be read.
    dictionary_appendobject_flags(d_, S("u"), &u->ob, DICTIONARY_CLONE);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("dictionary_appendatom_flags: non-clonable object; class is valuestest_unclonable\n"),
              std::string::npos);
    dictionary_getobject(d_, S("u"), &o);
    EXPECT_EQ(o, &u->ob);  // stored itself, and kept: the caller still owns it
    object_free(d_);
    d_ = nullptr;
    EXPECT_TRUE(freed(1001));
    EXPECT_FALSE(freed(2));
    object_free(t);
    object_free(u);
}

// ---- clearing, walking -----------------------------------------------------------

TEST_F(Dictionaries, ClearFreesEverythingAndTheDictionaryGoesOn)
{
    // The object gives clearing something to free; the plain number beside it has nothing that
    // needs freeing.
    dictionary_appendobject(d_, S("a"), &tracked_new(1)->ob);
    dictionary_appendlong(d_, S("b"), 2);
    EXPECT_EQ(dictionary_clear(d_), 0);
    EXPECT_TRUE(freed(1));
    EXPECT_EQ(dictionary_getentrycount(d_), 0);
    EXPECT_EQ(dictionary_hasentry(d_, S("a")), 0);
    EXPECT_EQ(keys(d_), Keys{});
    // Order starts anew after clearing, and nothing of the earlier keys is left in the lookup or
    // in the key list.
    dictionary_appendlong(d_, S("c"), 3);
    EXPECT_EQ(keys(d_), (Keys{"c"}));
}

// A walk callback gets the entry and one untyped pointer, so this carries the dictionary to change
// and the list of visited keys together.
struct WalkArgs {
    dictionary *d;
    std::vector<std::string> seen;
};

long delete_next_cb(dictionary_entry *e, void *arg)
{
    auto *w = static_cast<WalkArgs *>(arg);
    w->seen.push_back(e->key->name);
    // Visiting "a" deletes itself and "c": "c" is never visited.
    if (e->key == gensym("a")) {
        // The entry being visited deletes itself here. Its key was read before, and e is not
        // touched again after this line.
        dictionary_deleteentry(w->d, gensym("a"));
        dictionary_deleteentry(w->d, gensym("c"));
    }
    return 0;
}

// The walk must find its way on from an entry that is gone: after "a" it comes to "b", passes over
// the deleted "c" and ends with "d".
TEST_F(Dictionaries, AWalkSurvivesDeletionsByItsCallback)
{
    for (const char *k : {"a", "b", "c", "d"}) dictionary_appendlong(d_, S(k), 1);
    WalkArgs w{d_, {}};
    dictionary_funall(d_, delete_next_cb, &w);
    EXPECT_EQ(w.seen, (Keys{"a", "b", "d"}));
    EXPECT_EQ(keys(d_), (Keys{"b", "d"}));
}

// Notes the key and then empties the dictionary it is being called from. The name has to be read
// first, as the entry is gone after the clear.
long clear_cb(dictionary_entry *e, void *arg)
{
    auto *w = static_cast<WalkArgs *>(arg);
    w->seen.push_back(e->key->name);
    dictionary_clear(w->d);
    return 0;
}

TEST_F(Dictionaries, ClearingInsideAWalkEndsTheWalk)
{
    for (const char *k : {"a", "b", "c"}) dictionary_appendobject(d_, S(k), &tracked_new(1)->ob);
    WalkArgs w{d_, {}};
    dictionary_funall(d_, clear_cb, &w);
    EXPECT_EQ(w.seen, (Keys{"a"}));
    // The three objects share the id 1, so the count is what shows that each was freed once,
    // although the clearing happened in the middle of a walk.
    EXPECT_EQ(g_freed.size(), 3u);
}

long grow_cb(dictionary_entry *e, void *arg)
{
    auto *w = static_cast<WalkArgs *>(arg);
    w->seen.push_back(e->key->name);
    // The first visit appends forty keys (several new chunks) and removes every
    // other original key: the walk goes on into the new keys and skips the removed.
    if (e->key == gensym("k0")) {
        for (int i = 0; i < 40; ++i)
            dictionary_appendlong(w->d, gensym(("n" + std::to_string(i)).c_str()), i);
        // Removes k1, k3 and k5, which the walk has not reached yet. It stands at k0, so k2, k4
        // and then the forty new keys are left to visit.
        for (int i = 1; i < 6; i += 2)
            dictionary_deleteentry(w->d, gensym(("k" + std::to_string(i)).c_str()));
    }
    return 0;
}

// The walk ends with 43 entries: k0, k2, k4 and n0 to n39. The second half then removes 36 of them
// to have the remaining ones moved together.
TEST_F(Dictionaries, AWalkMeetsWhatItsCallbackAppendsAndTheOrderSurvivesCompaction)
{
    for (int i = 0; i < 6; ++i) dictionary_appendlong(d_, S(("k" + std::to_string(i)).c_str()), i);
    WalkArgs w{d_, {}};
    dictionary_funall(d_, grow_cb, &w);
    Keys expected{"k0", "k2", "k4"};
    for (int i = 0; i < 40; ++i) expected.push_back("n" + std::to_string(i));
    EXPECT_EQ(w.seen, expected);
    EXPECT_EQ(keys(d_), expected);

    // Removing most keys compacts the entries: order, values and lookups stay.
    for (int i = 0; i < 40; ++i) {
        // Spares n0, n10, n20 and n30, which leaves seven entries together with the three k keys.
        if (i % 10 != 0) {
            ASSERT_EQ(dictionary_deleteentry(d_, S(("n" + std::to_string(i)).c_str())), 0);
        }
    }
    EXPECT_EQ(keys(d_), (Keys{"k0", "k2", "k4", "n0", "n10", "n20", "n30"}));
    atom_long v = -1;
    EXPECT_EQ(dictionary_getlong(d_, S("n30"), &v), 0);
    EXPECT_EQ(v, 30);
    EXPECT_EQ(dictionary_hasentry(d_, S("n31")), 0);
    dictionary_appendlong(d_, S("k2"), 7);  // replaced in place
    dictionary_appendlong(d_, S("z"), 1);
    EXPECT_EQ(keys(d_), (Keys{"k0", "k2", "k4", "n0", "n10", "n20", "n30", "z"}));
    EXPECT_EQ(dictionary_getentrycount(d_), 8);
    // The moved entries are still objects of the entry class.
    std::vector<dictionary_entry *> entries;
    dictionary_funall(
        d_,
        [](dictionary_entry *e, void *arg) -> long {
            static_cast<std::vector<dictionary_entry *> *>(arg)->push_back(e);
            return 0;
        },
        &entries);
    ASSERT_EQ(entries.size(), 8u);
    // Compaction puts entries at new addresses, so this checks that the moved ones were set up as
    // proper objects, which still answer a method call with their own key.
    for (dictionary_entry *e : entries) {
        EXPECT_EQ(object_isnogood(e), 0);
        EXPECT_EQ(object_method(e, S("getkey")), e->key);
    }
}

// Entries handed out by a walk are objects of the entry class for as long as their
// dictionary holds them where they are, however they leave.
TEST_F(Dictionaries, HandedOutEntriesAreObjectsUntilTheyLeave)
{
    // Collects the entry pointers of one walk. The inner lambda is passed as a plain function
    // pointer and so can't capture anything; the list reaches it through the untyped argument.
    auto handed_out = [](dictionary *d) {
        std::vector<dictionary_entry *> out;
        dictionary_funall(
            d,
            [](dictionary_entry *e, void *arg) -> long {
                static_cast<std::vector<dictionary_entry *> *>(arg)->push_back(e);
                return 0;
            },
            &out);
        return out;
    };
    // Each case is one way for the entry "a" to leave its address, written as a function without
    // captures so that it fits in a plain table.
    struct Case {
        const char *what;
        void (*leave)(dictionary *d);
    } cases[] = {
        {"deleted", [](dictionary *d) { dictionary_deleteentry(d, S("a")); }},
        {"taken out", [](dictionary *d) { dictionary_chuckentry(d, S("a")); }},
        {"cleared", [](dictionary *d) { dictionary_clear(d); }},
        {"moved by a compaction",
         [](dictionary *d) {
             // Twenty keys come and go again while "a" stays. In this case the key is still in the
             // dictionary at the end, but its entry has moved to another address.
             for (int i = 0; i < 20; ++i) dictionary_appendlong(d, S(("m" + std::to_string(i)).c_str()), i);
             for (int i = 0; i < 20; ++i) dictionary_deleteentry(d, S(("m" + std::to_string(i)).c_str()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dictionary *d = dictionary_new();
        dictionary_appendlong(d, S("a"), 1);
        // Read by key only, an entry is no object anyone holds.
        atom_long v = 0;
        ASSERT_EQ(dictionary_getlong(d, S("a"), &v), 0);
        const std::vector<dictionary_entry *> entries = handed_out(d);
        ASSERT_EQ(entries.size(), 1u);
        dictionary_entry *a = entries[0];
        EXPECT_EQ(object_isnogood(a), 0);
        EXPECT_EQ(object_method(a, S("getkey")), S("a"));
        c.leave(d);
        // The old address must no longer pass for an object. After the compaction the walk below
        // finds "a" again through its new entry; in the other three cases the dictionary is empty
        // and the loop does nothing.
        EXPECT_NE(object_isnogood(a), 0);
        for (dictionary_entry *e : handed_out(d)) {
            EXPECT_EQ(object_isnogood(e), 0);
            EXPECT_EQ(object_method(e, S("getkey")), e->key);
        }
        object_free(d);
    }
}

// An entry can be asked through methods as well as functions. "getvalue" fills an atom given by
// the caller, while "getvalues" answers a count and a pointer, with a count of 1 for a plain
// value.
TEST_F(Dictionaries, EntriesAnswerTheirMethods)
{
    dictionary_appendlong(d_, S("k"), 9);
    // Carries the entry out of the callback, which can't capture it. It starts as null so that a
    // walk without a visit is noticed before the entry is used.
    struct Found {
        dictionary_entry *e = nullptr;
    } found;
    dictionary_funall(
        d_,
        [](dictionary_entry *e, void *arg) -> long {
            static_cast<Found *>(arg)->e = e;
            return 0;
        },
        &found);
    ASSERT_NE(found.e, nullptr);
    EXPECT_EQ(object_method(found.e, S("getkey")), S("k"));
    atom a{};
    object_method(found.e, S("getvalue"), &a);
    EXPECT_EQ(a.value.v_long, 9);
    long ac = 0;
    atom *av = nullptr;
    object_method(found.e, S("getvalues"), &ac, &av);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av->value.v_long, 9);
}

TEST_F(Dictionaries, MethodsReachTheFunctions)
{
    EXPECT_EQ(object_method(d_, S("appendlong"), S("n"), 12), nullptr);
    double f = 2.5;
    // The float is passed by its address, while the integer above goes by value.
    object_method(d_, S("appendfloat"), S("f"), &f);
    atom_long n = 0;
    // Method calls answer with a pointer, so a number such as an error code or a count has to be
    // turned back into an integer before it is compared.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(d_, S("getlong"), S("n"), &n)), 0);
    EXPECT_EQ(n, 12);
    double g = 0;
    object_method(d_, S("getfloat"), S("f"), &g);
    EXPECT_EQ(g, 2.5);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(d_, S("getentrycount"))), 2);
    auto *c = static_cast<dictionary *>(object_method(d_, S("object_clone")));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(keys(c), (Keys{"n", "f"}));
    object_free(c);
    // Made through the class registry by namespace and class name, which shows that the dictionary
    // class is registered there and not just reachable through dictionary_new.
    auto *made = static_cast<dictionary *>(object_new(S("nobox"), S("dictionary")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), S("dictionary"));
    object_free(made);
}

// ---- notification ------------------------------------------------------------------

TEST_F(Dictionaries, AttachedClientsHearOfEveryChange)
{
    // Four messages are expected from five changes. The replacement of "a" is announced as a new
    // entry again, the append with ELEMENT_QUIET sends nothing, and the clear sends a single
    // message without a key instead of one per entry.
    object *client = static_cast<object *>(object_alloc(g_client));
    ASSERT_EQ(object_attach_byptr_register(client, d_, S("valuestest")), 0);
    dictionary_appendlong(d_, S("a"), 1);
    dictionary_appendlong(d_, S("a"), 2);
    Tracked *quiet = tracked_new(1);
    dictionary_appendobject_flags(d_, S("q"), &quiet->ob, ELEMENT_QUIET);
    dictionary_deleteentry(d_, S("a"));
    dictionary_clear(d_);
    const std::vector<Heard> expected = {
        {"hashtab_entry_new", S("a")},
        {"hashtab_entry_new", S("a")},
        {"hashtab_entry_free", S("a")},
        {"hashtab_free", nullptr},
    };
    EXPECT_EQ(g_heard, expected);
    // Detached while both still exist: the client is freed on the next line, but d_ lives until
    // TearDown.
    object_detach_byptr(client, d_);
    object_free(client);
}

// ---- dump --------------------------------------------------------------------

TEST_F(Dictionaries, DumpWritesOneLinePerEntryAndOpensNestedValues)
{
    // Gives the dump one nested dictionary directly and one inside an atom array, the two places
    // where it has to open values.
    dictionary *sub = dictionary_new();
    dictionary_appendsym(sub, S("x"), S("y"));
    atom list[2];
    atom_setlong(list, 4);
    dictionary *item = dictionary_new();
    dictionary_appendlong(item, S("i"), 1);
    atom_setobj(list + 1, item);
    dictionary_appendlong(d_, S("n"), 3);
    dictionary_appendstring(d_, S("s"), "text here");
    dictionary_appenddictionary(d_, S("sub"), reinterpret_cast<object *>(sub));
    dictionary_appendatoms(d_, S("list"), 2, list);
    {
        // Each capture has a block of its own, so the lines of one dump are not counted with those
        // of the next.
        ConsoleCapture cap;
        // The second argument opens nested values. Strings, dictionaries and arrays are all
        // objects, hence type 4 for each, and the value column shows a string's text but just the
        // class name of the others.
        dictionary_dump(d_, 1, 0);
        const std::vector<std::string> expected = {
            "key: n, type 1, value 3",
            "key: s, type 4, value text here",
            "key: sub, type 4, value dictionary",
            "--begin--",
            "key: x, type 3, value y",
            "--end--",
            "key: list, type 4, value atomarray",
            "-> atomarray (2 items)",
            "0: 4",
            "1: dictionary",
            "--begin--",
            "key: i, type 1, value 1",
            "--end--",
        };
        EXPECT_EQ(cap.texts(), expected);
    }
    {
        ConsoleCapture cap;
        dictionary_dump(d_, 0, 0);
        // Without opening nested values there is one line for each of the four keys of d_ itself.
        EXPECT_EQ(cap.texts().size(), 4u);
    }
    ConsoleCapture cap;
    testing::internal::CaptureStderr();
    // The last argument sends the dump to the log instead of the console, so the capture stays
    // empty and the text appears on standard error.
    dictionary_dump(d_, 0, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(cap.texts().empty());
    EXPECT_NE(log.find("key: n, type 1, value 3\n"), std::string::npos);
}

// ---- JSON blobs and binbufs ------------------------------------------------------

TEST_F(Dictionaries, TheBlobFormReplacesTheContentOfAnExistingDictionary)
{
    // A nested dictionary and a string with a space in it make the blob show that structure and
    // text both come through.
    dictionary *sub = dictionary_new();
    dictionary_appendlong(sub, S("inner"), 3);
    dictionary_appenddictionary(d_, S("sub"), reinterpret_cast<object *>(sub));
    dictionary_appendstring(d_, S("name"), "a b");
    ruv_handle blob = nullptr;
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(d_, S("serializeblob"), &blob)), 0);
    ASSERT_NE(blob, nullptr);

    dictionary *other = dictionary_new();
    dictionary_appendobject(other, S("old"), &tracked_new(1)->ob);
    // The length counts the closing zero byte, as sizeof does for the char arrays in the later
    // tests.
    const long length = static_cast<long>(std::strlen(*blob)) + 1;
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(other, S("deserializeblob"), length, *blob)), 0);
    // Freed before the new content is looked at, so the checks that follow also show that the
    // dictionary doesn't depend on the blob's memory.
    sysmem_freehandle(blob);
    EXPECT_TRUE(freed(1));
    EXPECT_EQ(keys(other), (Keys{"sub", "name"}));
    // The count is checked beside the key list, because the exchange has to bring the number of
    // entries along with the entries themselves.
    EXPECT_EQ(dictionary_getentrycount(other), 2);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_get_ex(other, S("sub::inner"), &ac, &av, nullptr), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av->value.v_long, 3);
    // The exchanged entries are the dictionary's own now: removal and appends work.
    EXPECT_EQ(dictionary_deleteentry(other, S("sub")), 0);
    dictionary_appendlong(other, S("more"), 1);
    EXPECT_EQ(keys(other), (Keys{"name", "more"}));
    object_free(other);
}

TEST_F(Dictionaries, ADictionaryReadFromTextChangesLikeAnyOther)
{
    // A dictionary read from text holds its entries in its own block: removing most of
    // them moves the rest to a block of their own, and its content can be exchanged
    // for a blob's while it still holds them in its own block.
    dictionary *read = ruvtest::dictionary_from_json(
        "{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7,"
        "\"h\":8,\"i\":9,\"j\":10}");
    ASSERT_NE(read, nullptr);
    // Nine of ten entries go, which is enough to have the last one moved. "k" is then appended
    // after the move, and both must show up in order.
    for (const char *k : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
        EXPECT_EQ(dictionary_deleteentry(read, S(k)), 0);
    dictionary_appendlong(read, S("k"), 11);
    EXPECT_EQ(keys(read), (Keys{"j", "k"}));
    object_free(read);

    read = ruvtest::dictionary_from_json("{\"old\": \"text\", \"n\": [1, 2]}");
    ASSERT_NE(read, nullptr);
    const char text[] = "{\"x\": [1, \"y\"], \"z\": {\"w\": 2}}";
    // This dictionary has had no deletions, so its entries still lie in the block they were read
    // into when the blob's content takes their place.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(read, S("deserializeblob"), sizeof text, text)), 0);
    dictionary_appendlong(read, S("v"), 3);
    EXPECT_EQ(keys(read), (Keys{"x", "z", "v"}));
    EXPECT_EQ(dictionary_deleteentry(read, S("x")), 0);
    EXPECT_EQ(keys(read), (Keys{"z", "v"}));
    object_free(read);
}

// What a dictionary answers for the keys a script below may use: its keys in order,
// then each key's value or "-" where it is missing.
std::string answers(dictionary *d)
{
    // The form is keys, values for a to p, count. A dictionary holding just a = 1 gives "a |",
    // then " 1", fifteen times " -" and " | 1". Keys outside a to p, such as the "x" from a blob,
    // still show in the key list and in the count.
    std::string out;
    long n = 0;
    symbol **k = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &k) == 0) {
        for (long i = 0; i < n; ++i) out += std::string(k[i]->name) + " ";
        dictionary_freekeys(d, n, k);
    }
    out += "|";
    for (char c = 'a'; c <= 'p'; ++c) {
        const char name[] = {c, '\0'};
        atom_long v = 0;
        out += dictionary_getlong(d, gensym(name), &v) == 0 ? " " + std::to_string(v) : " -";
        // Compares two lookups with each other: the last character is "-" exactly when the value
        // was missing, as a number ends in a digit. A disagreement puts "!" into the answer, which
        // then differs from that of a correct dictionary.
        if (dictionary_hasentry(d, gensym(name)) != (out.back() != '-')) out += "!";
    }
    return out + " | " + std::to_string(dictionary_getentrycount(d));
}

// Removes entries with odd values from inside the walk, the visited one included. The value and
// the key are both read before the deletion.
long delete_odd_cb(dictionary_entry *e, void *arg)
{
    atom value{};
    dictionary_entry_getvalue(e, &value);
    if (atom_getlong(&value) % 2)
        dictionary_deleteentry(static_cast<dictionary *>(arg), dictionary_entry_getkey(e));
    return 0;
}

// The same step done to both dictionaries.
void step(dictionary *d, const std::string &op, long value)
{
    // The first character is the operation and the rest its argument: "+h" gives the key h and
    // "k12" the number 12. For c, w and b the rest is not used.
    const char *key = op.c_str() + 1;
    switch (op[0]) {
        case '+':
            dictionary_appendlong(d, gensym(key), value);
            break;
        case '-':
            dictionary_deleteentry(d, gensym(key));
            break;
        case 'k': {
            // Takes a copy of a dictionary of the first N keys, which first reserves
            // room for them.
            dictionary *from = dictionary_new();
            for (long i = 0; i < std::atol(key); ++i) {
                // The keys run backwards from p, so k4 makes p, o, n and m. Counts up to 16 stay
                // within the letters that answers looks up; k12 ends at e.
                const char name[] = {static_cast<char>('p' - i), '\0'};
                dictionary_appendlong(from, gensym(name), value + i);
            }
            // Replaces all that the dictionary held, so after this step it has just these N keys,
            // with the values counting up from value.
            dictionary_clone_to_existing(from, d);
            object_free(from);
            break;
        }
        case 'c':
            dictionary_clear(d);
            break;
        case 'w':
            dictionary_funall(d, delete_odd_cb, d);
            break;
        case 'b': {
            // Brings "a", which the scripts use elsewhere, and "x", which shows in the key list
            // alone.
            const char text[] = "{\"x\": 1, \"a\": 2}";
            object_method(d, gensym("deserializeblob"), sizeof text, text);
            break;
        }
    }
}

TEST_F(Dictionaries, AReadDictionaryOfFewKeysAnswersAsOneMadeByAppending)
{
    // A read dictionary of few keys looks its keys up without an index until it takes
    // more of them: each script is run on the dictionary read from each text and on
    // one with the same keys appended in turn, and both must answer alike after every
    // step and write the same text.
    const char *texts[] = {
        "{}",
        "{\"a\": 1}",
        "{\"a\": 1, \"b\": 2, \"a\": 3}",
        "{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4, \"e\": 5, \"f\": 6, \"g\": 7}",
        "{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4, \"e\": 5, \"f\": 6, \"g\": 7, \"h\": 8}",
        "{\"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4, \"e\": 5, \"f\": 6, \"g\": 7, \"h\": 8, \"i\": 9}",
    };
    // +k appends (or replaces) k, -k removes it, kN takes a copy of N keys, c clears, w removes the odd
    // values from inside a walk, b takes a blob's entries.
    const char *scripts[] = {
        "+h +i +j +k +l +m -a -p +a +b",
        "-a -b -c -d -e -f -g -h -i +i +a +b +c +d +e +f +g +h +j",
        "k4 +k +l k12 +m -k +n",
        "-b +b -b +b -g -a +o +p +i",
        "c +a +b c +c",
        "w +k +l w -b +m",
        "+c b +k -x +l +m +n +o +p",
        "-a -c -e -g -i -k -m -o +a +c +e +g +i +k +m +o +p",
    };
    // Runs all pairs of the six texts and eight scripts, each on a fresh pair of dictionaries, so
    // no script sees what another left behind.
    for (const char *text : texts) {
        for (const char *script : scripts) {
            SCOPED_TRACE(std::string(text) + " with " + script);
            dictionary *read = ruvtest::dictionary_from_json(text);
            ASSERT_NE(read, nullptr);
            dictionary *made = dictionary_new();
            long n = 0;
            symbol **k = nullptr;
            ASSERT_EQ(dictionary_getkeys_ordered(read, &n, &k), 0);
            // The second dictionary is filled from what the first one answers and not from the
            // text, so a key that the text gives twice has been settled by the reader before the
            // comparison starts.
            for (long i = 0; i < n; ++i) {
                atom_long v = 0;
                dictionary_getlong(read, k[i], &v);
                dictionary_appendlong(made, k[i], v);
            }
            dictionary_freekeys(read, n, k);
            ASSERT_EQ(answers(read), answers(made));
            long value = 100;
            std::string ops = script;
            for (size_t at = 0; at < ops.size();) {
                // The last word has no space after it: find then answers npos and the minimum
                // gives the end of the text. For "-b +b" the words end at 2 and 5; at then becomes
                // 6, which is past the size of 5 and ends the loop.
                const size_t end = std::min(ops.find(' ', at), ops.size());
                const std::string op = ops.substr(at, end - at);
                at = end + 1;
                step(read, op, value);
                step(made, op, value);
                // An odd step makes the values alternate between even and odd (100, 103, 106), so
                // that the w operation finds some entries to remove and some to leave.
                value += 3;
                ASSERT_EQ(answers(read), answers(made)) << "after " << op;
            }
            // Looks at the written form as well, since the two could answer lookups alike and
            // still be written differently.
            EXPECT_EQ(ruvtest::json_text(read), ruvtest::json_text(made));
            object_free(read);
            object_free(made);
        }
    }
}

// Replaces the content on the visit to "a" alone. The new content has no key "a", so the
// replacement happens once and the walk can end.
long replace_cb(dictionary_entry *e, void *arg)
{
    auto *w = static_cast<WalkArgs *>(arg);
    w->seen.push_back(e->key->name);
    if (e->key == gensym("a")) {
        const char text[] = R"({"x": 1, "y": {"z": 2}})";
        EXPECT_EQ(
            reinterpret_cast<intptr_t>(object_method(w->d, gensym("deserializeblob"), sizeof text, text)), 0);
    }
    return 0;
}

// A blob's content replacing a dictionary's inside a walk over it: the walk goes on
// over the new entries, as over appended ones, and the earlier values are freed. The
// same for a dictionary read from text, which holds its entries in its own block.
TEST_F(Dictionaries, ReplacingTheContentInsideAWalkGoesOnOverTheNewEntries)
{
    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "read from text" : "made by appending");
        // The rounds share one test and so one SetUp; without this the three frees of the first
        // round would be counted in the second.
        g_freed.clear();
        dictionary *d =
            read ? ruvtest::dictionary_from_json(R"({"a": 1, "b": 2, "c": 3})") : dictionary_new();
        ASSERT_NE(d, nullptr);
        if (!read)
            for (const char *k : {"a", "b", "c"}) dictionary_appendobject(d, S(k), &tracked_new(1)->ob);
        WalkArgs w{d, {}};
        dictionary_funall(d, replace_cb, &w);
        // "b" and "c" were replaced before the walk reached them, so they are not visited; it goes
        // on with "x" and "y" instead.
        EXPECT_EQ(w.seen, (Keys{"a", "x", "y"}));
        // The dictionary read from text holds plain numbers and frees no tracked object. The other
        // holds three, and all of them must be gone.
        EXPECT_EQ(g_freed.size(), read ? 0u : 3u);
        EXPECT_EQ(keys(d), (Keys{"x", "y"}));
        EXPECT_EQ(dictionary_getentrycount(d), 2);
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(dictionary_get_ex(d, S("y::z"), &ac, &av, nullptr), 0);
        EXPECT_EQ(av->value.v_long, 2);
        // The new entries are the dictionary's own: removal and appends work.
        EXPECT_EQ(dictionary_deleteentry(d, S("x")), 0);
        dictionary_appendlong(d, S("v"), 3);
        EXPECT_EQ(keys(d), (Keys{"y", "v"}));
        object_free(d);
    }
}

TEST_F(Dictionaries, StringsOfAReadDictionaryTurnIntoSymbolsInPlaceAndWriteAsBefore)
{
    // A box's entry as a document holds it: its strings read as symbols become symbols
    // where they stand, read as text again they give the same text, and the
    // dictionary still writes the text it was read from, before and after it grows.
    const char text[] =
        "{\"id\": \"obj-1\", \"ruvclass\": \"newobj\", \"text\": \"+ 1\", "
        "\"rect\": [1.5, \"two\", 3]}";
    dictionary *read = ruvtest::dictionary_from_json(text);
    ASSERT_NE(read, nullptr);
    // Taken before the first read of a value, to be compared with the text written after strings
    // have become symbols.
    const std::string written = ruvtest::json_text(read);
    symbol *s = nullptr;
    ASSERT_EQ(dictionary_getsym(read, S("ruvclass"), &s), 0);
    EXPECT_EQ(s, S("newobj"));
    EXPECT_EQ(dictionary_entryisstring(read, S("ruvclass")), 0);
    // The conversion is confined to the entry that was asked for: "id" was not read as a symbol
    // and is still a string.
    EXPECT_EQ(dictionary_entryisstring(read, S("id")), 1);
    const char *t = nullptr;
    ASSERT_EQ(dictionary_getstring(read, S("ruvclass"), &t), 0);
    EXPECT_STREQ(t, "newobj");
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(read, S("rect"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[1].type, atomtype_sym);
    EXPECT_EQ(av[1].value.v_sym, S("two"));
    // Symbols and strings are written the same way, so the converted entry and the converted item
    // in "rect" leave no trace in the text.
    EXPECT_EQ(ruvtest::json_text(read), written);
    // Past the keys it can look up without an index.
    for (const char *k : {"k1", "k2", "k3", "k4", "k5"}) dictionary_appendlong(read, S(k), 1);
    ASSERT_EQ(dictionary_getsym(read, S("text"), &s), 0);
    EXPECT_EQ(s, S("+ 1"));
    // With the added keys gone, the four original ones must remain in their order for the text to
    // match once more.
    for (const char *k : {"k1", "k2", "k3", "k4", "k5"}) dictionary_deleteentry(read, S(k));
    EXPECT_EQ(ruvtest::json_text(read), written);
    object_free(read);
}

// The text breaks off after the colon. Parsing has to succeed before the old content is touched,
// so the call answers -1 and "a" is still there.
TEST_F(Dictionaries, BadBlobTextLeavesTheDictionaryAlone)
{
    dictionary_appendlong(d_, S("a"), 1);
    const char text[] = "{ \"b\" : ";
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(d_, S("deserializeblob"), sizeof text, text)), -1);
    EXPECT_EQ(keys(d_), (Keys{"a"}));
}

TEST_F(Dictionaries, BinbufAtomsAreAppendedAsAnArray)
{
    binbuf *b = binbuf_new();
    atom three[3] = {along(1), asym("two"), afloat(3.5)};
    binbuf_append(b, nullptr, 3, three);
    EXPECT_EQ(dictionary_appendbinbuf(d_, S("b"), b), 0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d_, S("b"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[1].value.v_sym, S("two"));
    EXPECT_EQ(av[2].value.v_float, 3.5);
    // Without atoms there is nothing to make an array from. The append then fails with -1 and
    // creates no entry, not even an empty one.
    binbuf_clear(b);
    EXPECT_EQ(dictionary_appendbinbuf(d_, S("empty"), b), -1);
    EXPECT_EQ(dictionary_hasentry(d_, S("empty")), 0);
    object_free(b);
}

// A patcher stand-in whose "newobject" answers a new object made from the description.
void *patcher_newobject(object *, symbol *, long argc, atom *argv, atom *result)
{
    // Stands for a refusal: anything but a single dictionary as argument answers -1 in the
    // returned pointer. On success the return is null and the new object travels in the result
    // atom.
    if (argc != 1 || !atomisdictionary(argv)) return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    atom_long id = 0;
    dictionary_getlong(static_cast<dictionary *>(argv->value.v_obj), gensym("id"), &id);
    atom_setobj(result, tracked_new(id));
    return nullptr;
}

TEST_F(Dictionaries, NewObjectsAreMadeByThePatcherFromADescription)
{
    ruvclass *c = class_new("valuestest_patcher", nullptr, nullptr, sizeof(object), nullptr, 0);
    // With this argument type the method gets its arguments as a list plus a result atom to fill,
    // which matches the parameters of patcher_newobject.
    class_addmethod(c, as_method(patcher_newobject), "newobject", atomtype_gimmeback, 0);
    class_register(S("nobox"), c);
    object *patcher = static_cast<object *>(object_alloc(c));
    dictionary_appendlong(d_, S("id"), 77);
    // The id goes from the description through the method into the new object, so 77 proves that
    // the whole path was taken. The object belongs to the caller, who frees it below.
    object *made = newobject_fromdictionary(patcher, d_);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(reinterpret_cast<Tracked *>(made)->id, 77);
    EXPECT_EQ(newobject_fromdictionary(nullptr, d_), nullptr);
    object_free(made);
    object_free(patcher);
}

// The first request makes an empty dictionary and later ones answer the same pointer, which can
// also be looked up in the class under "prototype". It stays with the class, so the test doesn't
// free it.
TEST_F(Dictionaries, AClassHasOnePrototype)
{
    dictionary *p = dictionary_prototypefromclass(g_tracked);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dictionary_prototypefromclass(g_tracked), p);
    EXPECT_EQ(class_extra_lookup(g_tracked, S("prototype")), p);
    EXPECT_EQ(dictionary_getentrycount(p), 0);
    EXPECT_EQ(dictionary_prototypefromclass(nullptr), nullptr);
}

TEST_F(Dictionaries, AnEmptyDictionaryHasNoKeys)
{
    long n = 5;
    // Some non-null address that is not followed, there to show that the call sets the pointer to
    // null for an empty dictionary.
    symbol **k = reinterpret_cast<symbol **>(&n);
    EXPECT_EQ(dictionary_getkeys(d_, &n, &k), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(dictionary_getkeys(d_, nullptr, &k), -1);
}

// ---- transaction lock ---------------------------------------------------------

TEST_F(Dictionaries, TheTransactionLockIsRecursiveAndKeepsOtherThreadsOut)
{
    // Taken twice by one thread, which would hang here if the lock were not recursive. It then
    // needs two unlocks before another thread gets in.
    dictionary_transaction_lock(d_);
    dictionary_transaction_lock(d_);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        dictionary_transaction_lock(d_);
        entered = true;
        dictionary_transaction_unlock(d_);
    });
    // Gives the other thread time to reach the lock. If it starts late, the flag is still false,
    // so a slow machine can't make this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    dictionary_transaction_unlock(d_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One of two unlocks is done, so the lock is still held and the other thread must still be
    // waiting.
    EXPECT_FALSE(entered.load());
    dictionary_transaction_unlock(d_);
    // Waiting for the thread makes the last check certain without another pause: by then it has
    // passed the lock and set the flag.
    other.join();
    EXPECT_TRUE(entered.load());
}

// ---- size ---------------------------------------------------------------------

TEST_F(Dictionaries, ManyKeysKeepTheirOrderThroughDeletions)
{
    constexpr int kKeys = 20000;
    std::vector<symbol *> names;
    // The symbols are made once and used again for the appends, deletions and lookups.
    for (int i = 0; i < kKeys; ++i) names.push_back(S(("key" + std::to_string(i)).c_str()));
    for (int i = 0; i < kKeys; ++i) dictionary_appendlong(d_, names[i], i);
    // Removes the even numbers, so 10000 keys are left, running from key1 to key19999.
    for (int i = 0; i < kKeys; i += 2) ASSERT_EQ(dictionary_deleteentry(d_, names[i]), 0);
    EXPECT_EQ(dictionary_getentrycount(d_), kKeys / 2);
    // Looks up deleted keys as well as remaining ones, because a lookup may go wrong either way
    // after so many removals.
    for (int i = 0; i < kKeys; ++i) {
        atom_long v = -1;
        const ruv_err err = dictionary_getlong(d_, names[i], &v);
        if (i % 2) {
            // Stops at the first wrong key; with 20000 of them, a broken lookup would otherwise
            // fill the output.
            ASSERT_EQ(err, 0) << i;
            ASSERT_EQ(v, i);
        } else {
            ASSERT_EQ(err, -1) << i;
        }
    }
    const Keys left = keys(d_);
    ASSERT_EQ(left.size(), static_cast<size_t>(kKeys / 2));
    EXPECT_EQ(left.front(), "key1");
    EXPECT_EQ(left.back(), "key" + std::to_string(kKeys - 1));
}

// Each thread appends 2000 keys of its own, named like t0_0, and keeps rewriting one common key.
// That makes 4 * 2000 + 1 = 8001 entries.
TEST_F(Dictionaries, ThreadsAppendingAtOnceLoseNothing)
{
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                dictionary_appendlong(d_, gensym(("t" + std::to_string(t) + "_" + std::to_string(i)).c_str()),
                                      i);
                // All threads fight over this key, which must end up as a single entry. Its final
                // value depends on which thread comes last, so the test doesn't look at it.
                dictionary_appendlong(d_, gensym("shared"), i);
            }
        });
    }
    // All threads must have finished before the count and the key list are compared, and before
    // the vector with their handles goes away.
    for (auto &th : threads) th.join();
    EXPECT_EQ(dictionary_getentrycount(d_), kThreads * kEach + 1);
    EXPECT_EQ(keys(d_).size(), static_cast<size_t>(kThreads * kEach + 1));
}

}  // namespace
