// Tests of atom arrays through their C API and methods: setting, reading and
// copying atoms, appending and removing, ownership of the objects held, duplicates
// and clones, the JSON blob form, and the atoms kept in the array's own block
// through every change of count.
#include "ruv/atomarray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "support/object_block.h"
#include "test_atoms.h"

namespace {

using ruvtest::along;
using ruvtest::aobj;
using ruvtest::as_method;

struct Item {
    object ob;
    long id;
};
ruvclass *g_item = nullptr;
ruvclass *g_fixed = nullptr;  // cannot be cloned
std::vector<long> g_freed;

Item *item_new(ruvclass *c, long id)
{
    auto *x = static_cast<Item *>(object_alloc(c));
    x->id = id;
    return x;
}
void *item_free(Item *x)
{
    g_freed.push_back(x->id);
    return nullptr;
}
void *item_clone(Item *x)
{
    return item_new(g_item, x->id + 100);
}

std::vector<atom_long> longs(atomarray *x)
{
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(x, &ac, &av);
    std::vector<atom_long> out;
    for (long i = 0; i < ac; ++i) out.push_back(av[i].value.v_long);
    return out;
}

class AtomArrays : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (g_item) return;
        g_item = class_new("valuestest_item", nullptr, as_method(item_free), sizeof(Item), nullptr, 0);
        class_addmethod(g_item, as_method(item_clone), "object_clone", atomtype_cant, 0);
        class_register(gensym("nobox"), g_item);
        g_fixed = class_new("valuestest_fixed", nullptr, as_method(item_free), sizeof(Item), nullptr, 0);
        class_register(gensym("nobox"), g_fixed);
    }
    void SetUp() override { g_freed.clear(); }
};

using Longs = std::vector<atom_long>;

TEST_F(AtomArrays, AnEmptyArrayHasNoBlock)
{
    atomarray *x = atomarray_new(0, nullptr);
    long ac = 5;
    atom *av = reinterpret_cast<atom *>(&ac);
    ASSERT_EQ(atomarray_getatoms(x, &ac, &av), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(atomarray_getatoms(x, nullptr, &av), -1);
    EXPECT_EQ(atomarray_getflags(x), 0);
    object_free(x);
}

TEST_F(AtomArrays, SettingTheSameCountCopiesInPlace)
{
    atom three[3] = {along(1), along(2), along(3)};
    atomarray *x = atomarray_new(3, three);
    atom *block = x->av;
    atom other[3] = {along(7), along(8), along(9)};
    EXPECT_EQ(atomarray_setatoms(x, 3, other), 0);
    EXPECT_EQ(x->av, block);
    EXPECT_EQ(longs(x), (Longs{7, 8, 9}));
    EXPECT_EQ(atomarray_setatoms(x, 2, three), 0);
    EXPECT_EQ(longs(x), (Longs{1, 2}));
    EXPECT_EQ(atomarray_setatoms(x, 0, nullptr), 0);
    EXPECT_EQ(x->av, nullptr);
    object_free(x);
}

TEST_F(AtomArrays, IndexesOutsideTheArrayAreRefused)
{
    atom three[3] = {along(1), along(2), along(3)};
    atomarray *x = atomarray_new(3, three);
    for (long index : {-1L, 3L, 50L}) {
        atom a = along(-5);
        EXPECT_EQ(atomarray_getindex(x, index, &a), -1) << index;
        EXPECT_EQ(a.value.v_long, -5);
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("setindex"), index, &a)), -1) << index;
    }
    atom a;
    EXPECT_EQ(atomarray_getindex(x, 2, &a), 0);
    EXPECT_EQ(a.value.v_long, 3);
    atom nine = along(9);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("setindex"), 0, &nine)), 0);
    EXPECT_EQ(longs(x), (Longs{9, 2, 3}));
    object_free(x);
}

TEST_F(AtomArrays, AppendingAndChuckingGrowAndShrinkTheBlock)
{
    atomarray *x = atomarray_new(0, nullptr);
    atom one = along(1);
    EXPECT_EQ(atomarray_appendatom(x, &one), 0);
    atom more[2] = {along(2), along(3)};
    EXPECT_EQ(atomarray_appendatoms(x, 2, more), 0);
    // Appending the array's own atoms to itself survives the move of the block.
    EXPECT_EQ(atomarray_appendatoms(x, 3, x->av), 0);
    EXPECT_EQ(longs(x), (Longs{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(sysmem_ptrsize(x->av), static_cast<long>(6 * sizeof(atom)));
    EXPECT_EQ(atomarray_chuckindex(x, 1), 0);
    EXPECT_EQ(longs(x), (Longs{1, 3, 1, 2, 3}));
    EXPECT_EQ(sysmem_ptrsize(x->av), static_cast<long>(5 * sizeof(atom)));
    EXPECT_EQ(atomarray_chuckindex(x, 5), -1);
    EXPECT_EQ(atomarray_getsize(x), 5);
    object_method(x, gensym("append"), &one);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("getsize"))), 6);
    object_free(x);
}

TEST_F(AtomArrays, OnlyAnOwningArrayFreesItsObjectsAndOnlyWhenFreed)
{
    atom two[2] = {aobj(item_new(g_item, 1)), aobj(item_new(g_item, 2))};
    atomarray *owner = atomarray_new(2, two);
    atomarray_flags(owner, ATOMARRAY_FLAG_FREECHILDREN);
    object_free(owner);
    EXPECT_EQ(g_freed, (std::vector<long>{1, 2}));

    g_freed.clear();
    Item *a = item_new(g_item, 3), *b = item_new(g_item, 4);
    atom pair[2] = {aobj(a), aobj(b)};
    atomarray *cleared = atomarray_new(2, pair);
    atomarray_flags(cleared, ATOMARRAY_FLAG_FREECHILDREN);
    atomarray_chuckindex(cleared, 0);
    atomarray_clear(cleared);
    object_free(cleared);
    atomarray *plain = atomarray_new(2, pair);
    object_free(plain);
    EXPECT_TRUE(g_freed.empty());
    object_free(a);
    object_free(b);
}

TEST_F(AtomArrays, DuplicatesShareObjectsAndClonesCopyThem)
{
    Item *a = item_new(g_item, 1);
    atom one[2] = {aobj(a), along(5)};
    atomarray *x = atomarray_new(2, one);
    atomarray_flags(x, ATOMARRAY_FLAG_FREECHILDREN);

    atomarray *dup = atomarray_duplicate(x);
    EXPECT_EQ(atomarray_getflags(dup), 0);
    EXPECT_EQ(dup->av[0].value.v_obj, a);

    auto *clone = static_cast<atomarray *>(object_method(x, gensym("object_clone")));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(atomarray_getflags(clone), ATOMARRAY_FLAG_FREECHILDREN);
    EXPECT_EQ(static_cast<Item *>(clone->av[0].value.v_obj)->id, 101);
    EXPECT_EQ(clone->av[1].value.v_long, 5);

    object_free(dup);
    object_free(clone);
    EXPECT_EQ(g_freed, std::vector<long>{101});
    object_free(x);
}

TEST_F(AtomArrays, AnObjectThatCannotBeClonedLeavesANullAtom)
{
    Item *f = item_new(g_fixed, 1);
    atom one = aobj(f);
    atomarray *x = atomarray_new(1, &one);
    testing::internal::CaptureStderr();
    atomarray *clone = atomarray_clone(x);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("atomarray_clone: non-clonable entity; class is valuestest_fixed\n"),
              std::string::npos);
    EXPECT_EQ(clone->av[0].type, atomtype_obj);
    EXPECT_EQ(clone->av[0].value.v_obj, nullptr);
    object_free(clone);
    object_free(x);
    object_free(f);
}

TEST_F(AtomArrays, CopiesGoIntoTheCallersArrayOrANewBlock)
{
    atom three[3] = {along(1), along(2), along(3)};
    atomarray *x = atomarray_new(3, three);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(atomarray_copyatoms(x, &ac, &av), 0);
    EXPECT_EQ(ac, 3);
    EXPECT_NE(av, x->av);
    sysmem_freeptr(av);
    atom two[2];
    ac = 2;
    av = two;
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("getvalueof"), &ac, &av)), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(two[1].value.v_long, 2);
    object_free(x);
}

long add_cb(atom *a, void *arg)
{
    *static_cast<atom_long *>(arg) += a->value.v_long;
    a->value.v_long *= 10;
    return 0;
}

TEST_F(AtomArrays, FunallVisitsEveryAtomInPlace)
{
    atom three[3] = {along(1), along(2), along(3)};
    atomarray *x = atomarray_new(3, three);
    atom_long sum = 0;
    EXPECT_EQ(atomarray_funall(x, add_cb, &sum), 0);
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(longs(x), (Longs{10, 20, 30}));
    object_free(x);
}

TEST_F(AtomArrays, TheBlobFormRoundTripsWithStringsAsSymbols)
{
    atom values[3];
    atom_setlong(values, 1);
    atom_setfloat(values + 1, 2.5);
    atom_setsym(values + 2, gensym("some text"));
    atomarray *x = atomarray_new(3, values);
    ruv_handle blob = nullptr;
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("serializeblob"), &blob)), 0);
    ASSERT_NE(blob, nullptr);

    atomarray *y = atomarray_new(0, nullptr);
    const long length = static_cast<long>(std::strlen(*blob)) + 1;
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(y, gensym("deserializeblob"), length, *blob)), 0);
    sysmem_freehandle(blob);
    ASSERT_EQ(atomarray_getsize(y), 3);
    EXPECT_EQ(y->av[0].value.v_long, 1);
    EXPECT_EQ(y->av[1].value.v_float, 2.5);
    EXPECT_EQ(y->av[2].type, atomtype_sym);
    EXPECT_EQ(y->av[2].value.v_sym, gensym("some text"));
    object_free(y);
    object_free(x);
}

// ---- the atoms in the array's own block ------------------------------------------------

TEST_F(AtomArrays, AnArrayMadeWithItsAtomsIsOneBlock)
{
    atom three[3] = {along(1), along(2), along(3)};
    const long one_block = static_cast<long>(sizeof(atomarray) + 3 * sizeof(atom));
    atomarray *x = atomarray_new(3, three);
    EXPECT_EQ(ruvtest::block_bytes(x, one_block), one_block);
    EXPECT_TRUE(reinterpret_cast<char *>(x->av) > reinterpret_cast<char *>(x) &&
                reinterpret_cast<char *>(x->av) < reinterpret_cast<char *>(x) + one_block);
    atomarray *dup = atomarray_duplicate(x);
    atomarray *clone = atomarray_clone(x);
    EXPECT_EQ(ruvtest::block_bytes(dup, one_block), one_block);
    EXPECT_EQ(ruvtest::block_bytes(clone, one_block), one_block);
    EXPECT_EQ(longs(clone), (Longs{1, 2, 3}));
    atomarray *empty = atomarray_new(0, three);
    EXPECT_EQ(ruvtest::block_bytes(empty, sizeof(atomarray)), static_cast<long>(sizeof(atomarray)));
    for (atomarray *a : {x, dup, clone, empty}) object_free(a);
}

// Atoms wrongly freed or resized as a block of their own show as a "bad ptr" line on
// stderr, or under the address checker as a bad free, which ends the run (its report
// then lies in the captured stream, so the last test started is the one at fault).
class InlineAtoms : public AtomArrays {
protected:
    void SetUp() override
    {
        AtomArrays::SetUp();
        testing::internal::CaptureStderr();
    }
    void TearDown() override { EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); }
};

TEST_F(InlineAtoms, EveryChangeOfCountLeavesTheArraysBlockAlone)
{
    struct Case {
        const char *name;
        std::function<ruv_err(atomarray *)> change;
        Longs after;
    } cases[] = {
        {"append one",
         [](atomarray *x) {
             atom a = along(4);
             return atomarray_appendatom(x, &a);
         },
         {1, 2, 3, 4}},
        {"append itself",
         [](atomarray *x) { return atomarray_appendatoms(x, 3, x->av); },
         {1, 2, 3, 1, 2, 3}},
        {"set the same count",
         [](atomarray *x) {
             atom a[3] = {along(7), along(8), along(9)};
             return atomarray_setatoms(x, 3, a);
         },
         {7, 8, 9}},
        {"set fewer",
         [](atomarray *x) {
             atom a[2] = {along(7), along(8)};
             return atomarray_setatoms(x, 2, a);
         },
         {7, 8}},
        {"set more",
         [](atomarray *x) {
             atom a[5] = {along(5), along(6), along(7), along(8), along(9)};
             return atomarray_setatoms(x, 5, a);
         },
         {5, 6, 7, 8, 9}},
        {"set its own tail", [](atomarray *x) { return atomarray_setatoms(x, 2, x->av + 1); }, {2, 3}},
        {"chuck", [](atomarray *x) { return atomarray_chuckindex(x, 0); }, {2, 3}},
        {"chuck all",
         [](atomarray *x) {
             for (int i = 0; i < 3; ++i)
                 if (atomarray_chuckindex(x, 0) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
             return RUV_ERR_NONE;
         },
         {}},
        {"clear", [](atomarray *x) { return atomarray_clear(x); }, {}},
        {"deserializeblob",
         [](atomarray *x) {
             return static_cast<ruv_err>(
                 reinterpret_cast<intptr_t>(object_method(x, gensym("deserializeblob"), 6, "[4,5]")));
         },
         {4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        atom three[3] = {along(1), along(2), along(3)};
        atomarray *x = atomarray_new(3, three);
        ASSERT_EQ(c.change(x), 0);
        EXPECT_EQ(longs(x), c.after);
        // Wherever the atoms went, they grow again on their own terms.
        atom a = along(99);
        EXPECT_EQ(atomarray_appendatom(x, &a), 0);
        Longs grown = c.after;
        grown.push_back(99);
        EXPECT_EQ(longs(x), grown);
        EXPECT_EQ(sysmem_ptrsize(x->av), static_cast<long>(grown.size() * sizeof(atom)));
        object_free(x);
    }
}

// The same count set from the array's own atoms, once they sit in a block of their own.
TEST_F(InlineAtoms, SettingFromItsOwnGrownBlockCopiesBeforeTheBlockGoes)
{
    atomarray *x = atomarray_new(0, nullptr);
    atom four[4] = {along(1), along(2), along(3), along(4)};
    ASSERT_EQ(atomarray_appendatoms(x, 4, four), 0);
    EXPECT_EQ(atomarray_setatoms(x, 2, x->av + 2), 0);
    EXPECT_EQ(longs(x), (Longs{3, 4}));
    object_free(x);
}

TEST_F(InlineAtoms, AnOwningArrayReadFromTextFreesItsOldObjectsOnce)
{
    atom two[2] = {aobj(item_new(g_item, 1)), aobj(item_new(g_item, 2))};
    atomarray *x = atomarray_new(2, two);
    atomarray_flags(x, ATOMARRAY_FLAG_FREECHILDREN);
    ASSERT_EQ(reinterpret_cast<intptr_t>(object_method(x, gensym("deserializeblob"), 10, "[7,\"s\",8]")), 0);
    EXPECT_EQ(g_freed, (std::vector<long>{1, 2}));
    ASSERT_EQ(atomarray_getsize(x), 3);
    EXPECT_EQ(x->av[1].type, atomtype_sym);
    EXPECT_EQ(x->av[1].value.v_sym, gensym("s"));
    object_free(x);
    EXPECT_EQ(g_freed, (std::vector<long>{1, 2}));
}

// A subclass whose own fields follow the array record.
struct Tagged {
    atomarray a;
    long own[4];
};
ruvclass *g_tagged = nullptr;

void *tagged_new(long ac, atom *av)
{
    return class_super_construct(g_tagged, ac, av);
}

TEST_F(InlineAtoms, ASubclassKeepsItsFieldsAndTheAtomsTheirOwnBlock)
{
    if (!g_tagged) {
        g_tagged = class_new("atomarraytest_tagged", as_method(tagged_new), nullptr,
                             static_cast<long>(sizeof(Tagged)), nullptr, atomtype_cant, 0);
        atomarray *any = atomarray_new(0, nullptr);
        ASSERT_EQ(class_subclass(object_class(any), g_tagged), 0);
        object_free(any);
    }
    atom three[3] = {along(1), along(2), along(3)};
    auto *x = static_cast<Tagged *>(tagged_new(3, three));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), g_tagged);
    for (long &v : x->own) v = -1;
    EXPECT_EQ(longs(&x->a), (Longs{1, 2, 3}));
    atom a = along(4);
    EXPECT_EQ(atomarray_appendatom(&x->a, &a), 0);
    EXPECT_EQ(longs(&x->a), (Longs{1, 2, 3, 4}));
    for (long v : x->own) EXPECT_EQ(v, -1);
    object_free(x);
}

}  // namespace
