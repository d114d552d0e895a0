// The legacy patcher helpers that need the patcher layer: the old constructor with
// its corners or the bound patcher, and a box's scripting name.
#include <gtest/gtest.h>

#include "patcher_test_support.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/legacyhelpers.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

using patcher_test::PatcherTest;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

class LegacyPatcher : public PatcherTest {};

TEST_F(LegacyPatcher, TheOldPatcherConstructorTakesCornersOrTheBoundPatcher)
{
    object *p = vpatcher_new(10, 20, 110, 220);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ispatcher(p), 1);
    rect r = {};
    ASSERT_EQ(jpatcher_get_rect(p, &r), RUV_ERR_NONE);
    EXPECT_DOUBLE_EQ(r.x, 10.0);
    EXPECT_DOUBLE_EQ(r.y, 20.0);
    EXPECT_DOUBLE_EQ(r.width, 100.0);
    EXPECT_DOUBLE_EQ(r.height, 200.0);

    // A box's scripting name, and the errors of missing arguments.
    object *box = newobject_sprintf(p, "@ruvclass testbox @varname pal");
    ASSERT_NE(box, nullptr);
    symbol *name = nullptr;
    EXPECT_EQ(patcher_boxname(nullptr, box, &name), 0);
    EXPECT_EQ(name, S("pal"));
    EXPECT_EQ(patcher_boxname(p, nullptr, &name), -1);
    EXPECT_EQ(patcher_boxname(p, box, nullptr), -1);

    S("#PO")->thing = p;
    EXPECT_EQ(vpatcher_new(0, 0, 1, 1), p);
    EXPECT_EQ(S("#PO")->thing, nullptr) << "the binding is taken";
    object_free(p);
}

}  // namespace
