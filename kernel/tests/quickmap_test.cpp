// Tests of quick maps through their C API and methods: lookups both ways, dropping
// pairs, and values that are never freed or sent messages.
#include "ruv/quickmap.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// Converts a method result back to an integer. object_method answers with a pointer-sized value,
// so status codes such as 0 and -1 come back through this cast.
intptr_t R(void *w)
{
    return reinterpret_cast<intptr_t>(w);
}

// Passes a plain number where a map expects a pointer. The map must only compare such values: 17
// and 42 are not addresses, so following one would crash.
void *W(intptr_t v)
{
    return reinterpret_cast<void *>(v);
}

TEST(QuickMaps, PairsAreFoundFromEitherSide)
{
    quickmap *m = quickmap_new();
    symbol *a = gensym("qa"), *b = gensym("qb");
    EXPECT_EQ(quickmap_add(m, a, b), 0);
    quickmap_add(m, W(17), W(42));
    void *out = nullptr;
    EXPECT_EQ(quickmap_lookup_key2(m, b, &out), 0);
    EXPECT_EQ(out, a);
    EXPECT_EQ(quickmap_lookup_key1(m, a, &out), 0);
    EXPECT_EQ(out, b);
    EXPECT_EQ(quickmap_lookup_key1(m, W(17), &out), 0);
    EXPECT_EQ(out, W(42));
    EXPECT_EQ(quickmap_lookup_key1(m, b, &out), -1);  // b is only a second key

    EXPECT_EQ(quickmap_drop(m, a, b), 0);
    EXPECT_EQ(quickmap_lookup_key1(m, a, &out), -1);
    EXPECT_EQ(quickmap_lookup_key2(m, b, &out), -1);
    EXPECT_EQ(quickmap_drop(m, a, b), -1);
    // Dropping one pair must leave the other in place, so 42 still leads back to 17.
    EXPECT_EQ(quickmap_lookup_key2(m, W(42), &out), 0);
    object_free(m);
}

TEST(QuickMaps, MethodsReachTheFunctions)
{
    auto *m = static_cast<quickmap *>(object_new(gensym("nobox"), gensym("quickmap")));
    ASSERT_NE(m, nullptr);
    object_method(m, gensym("add"), W(1), W(2));
    void *out = nullptr;
    EXPECT_EQ(R(object_method(m, gensym("lookup_key2"), W(2), &out)), 0);
    EXPECT_EQ(out, W(1));
    object_method(m, gensym("drop"), W(1), W(2));
    EXPECT_EQ(R(object_method(m, gensym("lookup_key1"), W(1), &out)), -1);
    // The read-only mark does not stop quickmap_add: the pair 3, 4 added after it is found.
    quickmap_readonly(m, 1);
    quickmap_add(m, W(3), W(4));
    EXPECT_EQ(quickmap_lookup_key1(m, W(3), &out), 0);
    object_free(m);
}

TEST(QuickMaps, ObjectsMappedAreNeverFreedByTheMap)
{
    ruvclass *c = class_getifloaded(gensym("nobox"), gensym("quickmap"));
    ASSERT_NE(c, nullptr);
    // Two live objects on both sides of a pair.
    quickmap *inner1 = quickmap_new();
    quickmap *inner2 = quickmap_new();
    quickmap *m = quickmap_new();
    quickmap_add(m, inner1, inner2);
    // The map goes first while both objects are alive. They stay the test's to free, which would
    // be a double free if the map had released them.
    object_free(m);
    EXPECT_FALSE(object_isnogood(inner1));
    EXPECT_FALSE(object_isnogood(inner2));
    object_free(inner1);
    object_free(inner2);
}

}  // namespace
