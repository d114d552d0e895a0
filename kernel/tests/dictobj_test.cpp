// Tests of named dictionaries: registration under given and unique names, sharing by
// retain and release, clones, the output forms that send dictionaries by name and
// other objects as placeholders, atom safety,
// templates, and the key paths of the dict box messages.
#include "ruv/dictobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "outlet_test_support.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using namespace outlet_test;

namespace {

dictionary *dict_with(const char *key, atom_long value)
{
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym(key), value);
    return d;
}

atom_long long_of(dictionary *d, const char *key)
{
    atom_long v = -999;
    dictionary_getlong(d, gensym(key), &v);
    return v;
}

bool is_unique_name(symbol *s)
{
    const std::string t = s ? s->name : "";
    if (t.size() != 10 || t[0] != 'u') return false;
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

}  // namespace

TEST(NamedDictionary, RegisterFindAndName)
{
    symbol *name = gensym("dictobj_test_shared");
    dictionary *d = dict_with("k", 1);
    symbol *given = name;
    ASSERT_EQ(dictobj_register(d, &given), d);
    EXPECT_EQ(given, name);
    EXPECT_EQ(dictobj_namefromptr(d), name);

    dictionary *found = dictobj_findregistered_retain(name);
    EXPECT_EQ(found, d);
    dictobj_release(found);

    dictionary *copy = dictobj_findregistered_clone(name);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, d);
    EXPECT_EQ(long_of(copy, "k"), 1);
    EXPECT_EQ(dictobj_namefromptr(copy), nullptr);
    object_free(copy);

    // A second dictionary under a taken name gives the first one (the second is freed).
    dictionary *other = dict_with("k", 2);
    symbol *again = name;
    EXPECT_EQ(dictobj_register(other, &again), d);
    EXPECT_TRUE(object_isnogood(other));
    dictobj_release(d);  // the extra owner the second registration gave

    // Without a name (or with the empty one) a unique name is made.
    dictionary *anon = dictionary_new();
    symbol *made = nullptr;
    EXPECT_EQ(dictobj_register(anon, &made), anon);
    EXPECT_TRUE(is_unique_name(made)) << (made ? made->name : "(null)");
    EXPECT_EQ(dictobj_findregistered_retain(made), anon);
    dictobj_release(anon);
    symbol *empty = ps_;
    dictionary *anon2 = dictionary_new();
    EXPECT_EQ(dictobj_register(anon2, &empty), anon2);
    EXPECT_TRUE(is_unique_name(empty));
    EXPECT_NE(empty, made);

    object_free(anon);
    object_free(anon2);
    object_free(d);
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
    EXPECT_EQ(dictobj_findregistered_clone(gensym("dictobj_test_never_registered")), nullptr);
    EXPECT_EQ(dictobj_findregistered_retain(nullptr), nullptr);
}

TEST(NamedDictionary, OwnersShareOneDictionary)
{
    symbol *name = gensym("dictobj_test_owners");
    dictionary *d = dict_with("v", 7);
    symbol *n = name;
    ASSERT_EQ(dictobj_register(d, &n), d);

    // A second holder keeps it alive after the first lets go.
    dictionary *held = dictobj_findregistered_retain(name);
    ASSERT_EQ(held, d);
    dictobj_release(d);
    ASSERT_FALSE(object_isnogood(d));
    EXPECT_EQ(dictobj_findregistered_retain(name), d);
    dictobj_release(d);
    EXPECT_EQ(long_of(held, "v"), 7);

    // The last owner's release frees it and the name is free again.
    dictobj_release(held);
    EXPECT_TRUE(object_isnogood(d));
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);

    // A name registered by an object of another class is not a dictionary.
    atomarray *a = atomarray_new(0, nullptr);
    object_register(gensym("dictionary"), gensym("dictobj_test_not_a_dict"), a);
    EXPECT_EQ(dictobj_findregistered_retain(gensym("dictobj_test_not_a_dict")), nullptr);
    object_free(a);
}

TEST(NamedDictionary, OutputSendsDictionariesByName)
{
    Objects objs;
    Rec *src = objs.sender("src", nullptr);
    Rec *dst = objs.make("dictobj_test_receiver", M_LIST | M_ANYTHING | M_INT, "dst");
    ASSERT_EQ(outlet_add(src->out, dst), 0);

    // An unregistered dictionary gets a unique name; it lives as long as its owner.
    dictionary *d = dict_with("a", 1);
    atom one;
    atom_setobj(&one, d);
    dictobj_outlet_atoms(src->out, 1, &one);
    symbol *name = dictobj_namefromptr(d);
    ASSERT_TRUE(is_unique_name(name));
    EXPECT_EQ(calls(), Texts{std::string("dst anything dictionary ") + name->name});
    ASSERT_FALSE(object_isnogood(d));

    // A registered one keeps its name.
    calls().clear();
    dictobj_outlet_atoms(src->out, 1, &one);
    EXPECT_EQ(calls(), Texts{std::string("dst anything dictionary ") + name->name});

    // One other object travels as its placeholder.
    calls().clear();
    string *s = string_new("text");
    atomarray *arr = atomarray_new(0, nullptr);
    atom other;
    atom_setobj(&other, s);
    dictobj_outlet_atoms(src->out, 1, &other);
    atom_setobj(&other, arr);
    dictobj_outlet_atoms(src->out, 1, &other);
    EXPECT_EQ(calls(), (Texts{"dst anything <string-object>", "dst anything <atomarray-object>"}));

    // In a list led by an object, every object becomes a symbol; the dictionaries
    // named this way stay registered.
    calls().clear();
    dictionary *inner = dict_with("b", 2);
    atom list[4];
    atom_setobj(list, inner);
    atom_setlong(list + 1, 5);
    atom_setobj(list + 2, s);
    atom_setobj(list + 3, d);
    dictobj_outlet_atoms(src->out, 4, list);
    symbol *inner_name = dictobj_namefromptr(inner);
    ASSERT_NE(inner_name, nullptr);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], std::string("dst anything obj:dictionary:") + inner_name->name +
                              " 5 <string-object> " + "obj:dictionary:" + name->name);

    // Lists of plain atoms go as they are.
    calls().clear();
    atom plain[2];
    atom_setlong(plain, 1);
    atom_setlong(plain + 1, 2);
    dictobj_outlet_atoms(src->out, 2, plain);
    EXPECT_EQ(calls(), Texts{"dst list 1 2"});

    // The extra owners of the list output are the caller's to give back.
    dictobj_release(inner);
    dictobj_release(d);
    object_free(inner);
    object_free(d);
    object_free(s);
    object_free(arr);
}

TEST(NamedDictionary, AtomSafetyAndResolution)
{
    dictionary *d = dict_with("x", 3);
    atom a;
    atom_setobj(&a, d);
    EXPECT_EQ(dictobj_atom_safety(&a), 1);
    EXPECT_EQ(a.type, atomtype_sym);
    EXPECT_STREQ(a.value.v_sym->name, DICTOBJ_PLACEHOLDER_DICTIONARY);
    EXPECT_EQ(dictobj_namefromptr(d), nullptr);

    atom_setobj(&a, d);
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 1);
    symbol *name = dictobj_namefromptr(d);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(a.value.v_sym, gensym((std::string("obj:dictionary:") + name->name).c_str()));

    atom num;
    atom_setlong(&num, 4);
    EXPECT_EQ(dictobj_atom_safety(&num), 0);
    EXPECT_EQ(num.type, atomtype_long);

    // A registered dictionary made safe with retain gains an owner, which the
    // receiver gives back with dictobj_atom_release.
    atom_setobj(&a, d);
    EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 1);
    EXPECT_EQ(a.value.v_sym, gensym((std::string("obj:dictionary:") + name->name).c_str()));
    atom_setobj(&a, d);
    dictobj_atom_release(&a);
    EXPECT_FALSE(object_isnogood(d));

    string *s = string_new("words");
    atomarray *arr = atomarray_new(0, nullptr);
    struct Case {
        object *x;
        const char *placeholder;
    };
    for (const Case &c : {Case{reinterpret_cast<object *>(s), DICTOBJ_PLACEHOLDER_STRING},
                          Case{reinterpret_cast<object *>(arr), DICTOBJ_PLACEHOLDER_ATOMARRAY}}) {
        atom_setobj(&a, c.x);
        EXPECT_EQ(dictobj_atom_safety_flags(&a, 1), 1);
        EXPECT_STREQ(a.value.v_sym->name, c.placeholder);
    }
    object_free(s);
    object_free(arr);

    object_free(d);
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
}

TEST(NamedDictionary, TemplatesValidate)
{
    dictionary *any = dictionary_new();
    dictionary_appendsym(any, gensym("k"), gensym("*"));
    dictionary *one = dict_with("k", 1);
    dictionary *two = dict_with("k", 2);
    dictionary *none = dict_with("other", 1);

    EXPECT_EQ(dictobj_validate(any, two), 1);
    EXPECT_EQ(dictobj_validate(any, none), 0);
    EXPECT_EQ(dictobj_validate(one, one), 1);
    EXPECT_EQ(dictobj_validate(one, two), 0);
    EXPECT_EQ(dictobj_validate(one, none), 0);
    EXPECT_EQ(dictobj_validate(nullptr, one), 0);
    EXPECT_EQ(dictobj_validate(one, nullptr), 0);

    // Every value of the template counts, in order.
    const atom three[] = {outlet_test::along(1), outlet_test::along(2), outlet_test::along(3)};
    dictionary *longer = dictionary_new();
    dictionary_appendatoms(longer, gensym("k"), 3, three);
    dictionary *shorter = dictionary_new();
    dictionary_appendatoms(shorter, gensym("k"), 2, three);
    EXPECT_EQ(dictobj_validate(shorter, longer), 1);
    EXPECT_EQ(dictobj_validate(longer, shorter), 0);

    for (dictionary *d : {any, one, two, none, longer, shorter}) object_free(d);
}

TEST(NamedDictionary, KeyPaths)
{
    dictionary *root = dictionary_new();
    dictionary *a = dictionary_new();
    dictionary *b = dict_with("leaf", 1);
    dictionary_appenddictionary(a, gensym("b"), reinterpret_cast<object *>(b));
    dictionary_appenddictionary(root, gensym("a"), reinterpret_cast<object *>(a));
    dictionary *inlist = dict_with("deep", 2);
    atom items[2];
    atom_setlong(items, 10);
    atom_setobj(items + 1, inlist);
    dictionary_appendatoms(root, gensym("arr"), 2, items);

    struct Case {
        const char *path;
        dictionary *target;
        const char *key;
        long index;  // -1: left unchanged
    };
    const std::vector<Case> cases = {
        {"plain", root, "plain", -1},         {"a::b::leaf", b, "leaf", -1},  {"a::x", a, "x", -1},
        {"arr[1]::deep", inlist, "deep", -1}, {"arr[0]::k", root, "k", -1},  // a value that is not a
                                                                             // dictionary: the walk stays
        {"a::b::list[3]", b, "list", 3},      {"plain[2]", root, "plain", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        atom key;
        atom_setsym(&key, gensym(c.path));
        dictionary *target = nullptr;
        symbol *k = nullptr;
        long index = -1;
        ASSERT_EQ(dictobj_key_parse(nullptr, root, &key, 0, &target, &k, &index), 0);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(k, gensym(c.key));
        EXPECT_EQ(index, c.index);
    }

    // An integer key is its digits.
    atom key;
    atom_setlong(&key, 42);
    dictionary *target = nullptr;
    symbol *k = nullptr;
    ASSERT_EQ(dictobj_key_parse(nullptr, root, &key, 0, &target, &k, nullptr), 0);
    EXPECT_EQ(k, gensym("42"));

    // A missing sub-dictionary: an error, or made with create.
    {
        ConsoleCapture cap;
        atom_setsym(&key, gensym("missing::value"));
        EXPECT_EQ(dictobj_key_parse(nullptr, root, &key, 0, &target, &k, nullptr), -1);
        EXPECT_EQ(cap.texts(1), Texts{"no dictionary named missing, cannot access values"});
        cap.clear();
        const long before = dictobj_key_parse_quiet(1);
        EXPECT_EQ(dictobj_key_parse(nullptr, root, &key, 0, &target, &k, nullptr), -1);
        dictobj_key_parse_quiet(before);
        EXPECT_TRUE(cap.texts().empty());
    }
    atom_setsym(&key, gensym("made::inner::value"));
    ASSERT_EQ(dictobj_key_parse(nullptr, root, &key, 1, &target, &k, nullptr), 0);
    EXPECT_EQ(k, gensym("value"));
    object *made = nullptr;
    ASSERT_EQ(dictionary_getdictionary(root, gensym("made"), &made), 0);
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(made), gensym("inner"), &inner), 0);
    EXPECT_EQ(target, reinterpret_cast<dictionary *>(inner));

    // Keys that cannot be texts, and paths beyond the bound.
    atom_setfloat(&key, 1.5);
    EXPECT_EQ(dictobj_key_parse(nullptr, root, &key, 0, &target, &k, nullptr), -1);
    {
        ConsoleCapture cap;
        std::string longpath = "a";
        while (longpath.size() <= DICTOBJ_KEYPATH_MAX) longpath += "::a";
        atom_setsym(&key, gensym(longpath.c_str()));
        EXPECT_EQ(dictobj_key_parse(nullptr, root, &key, 0, &target, &k, nullptr), -1);
        EXPECT_EQ(cap.texts(1), Texts{"key path longer than 2048 bytes, cannot access values"});
    }
    object_free(root);
}
