// Object transforms: registering a transform and its describing attributes, the
// default transform from its text, and the standard transform that writes changed
// attributes into the box text (user-settable only, blacklisted bounds, rotations
// consolidated, quoting, empty values, and the bound on the new text).
#include "ruv/transform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Builds a small class whose attributes map straight onto struct fields by offset, sets some of
// them through the attribute calls, and compares the text the standard transform returns with an
// expected string. The class is made on first use and shared by the tests, so change marks left on
// its attributes pass from one test to the next; a test that needs a clean start clears them
// before it sets anything. The fixture records each object it allocates and frees them after the
// test, while the dictionary a transform returns is read and freed in the helper.
struct Thing {
    object ob;
    atom_long size;
    symbol *label;
    double rotate[3];
    int64_t rotatecount;
    double rotatexyz[3];
    int64_t rotatexyzcount;
    double bounds[2];
    int64_t boundscount;
    atom_long hidden;
};

ruvclass *thing_class()
{
    // The static initializer runs once, so the class is built and registered a single time and
    // later calls return the same pointer.
    static ruvclass *c = [] {
        ruvclass *k = class_new("transform_test_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        symbol *f64 = gensym("float64");
        class_addattr(k, attr_offset_new("size", gensym("long"), 0, nullptr, nullptr, offsetof(Thing, size)));
        class_addattr(
            k, attr_offset_new("label", gensym("symbol"), 0, nullptr, nullptr, offsetof(Thing, label)));
        // An array attribute takes two offsets, first the count's and then the data's. Setting
        // three values therefore fills rotatecount as well as rotate.
        class_addattr(k, attr_offset_array_new("rotate", f64, 3, 0, nullptr, nullptr,
                                               offsetof(Thing, rotatecount), offsetof(Thing, rotate)));
        class_addattr(k, attr_offset_array_new("rotatexyz", f64, 3, 0, nullptr, nullptr,
                                               offsetof(Thing, rotatexyzcount), offsetof(Thing, rotatexyz)));
        class_addattr(k, attr_offset_array_new("bounds", f64, 2, 0, nullptr, nullptr,
                                               offsetof(Thing, boundscount), offsetof(Thing, bounds)));
        class_addattr(k, attr_offset_new("hidden", gensym("long"), ATTR_FLAG_USER_NOSET, nullptr, nullptr,
                                         offsetof(Thing, hidden)));
        // The transform has no function of its own (the null argument), so its result comes from
        // the last text. Parsing "to_message" below gives a dictionary whose ruvclass is message.
        class_addtransform(k, nullptr, "to_message", "can_message", "Make Message",
                           "@ruvclass message @text \"a b\"");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class TransformTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Freeing here also covers a test that returns early from a failed ASSERT.
        for (object *o : made_) object_free(o);
    }
    Thing *thing()
    {
        auto *t = static_cast<Thing *>(object_alloc(thing_class()));
        // Written straight to the field instead of through an attribute setter, so the label is a
        // valid symbol before a test touches it.
        t->label = ps_;
        made_.push_back(&t->ob);
        return t;
    }
    // The new text of the standard transform, or "<none>".
    std::string transformed(Thing *t, const std::string &text, long *status = nullptr)
    {
        dictionary *d = nullptr;
        long s = object_transform_changedattrs_fortext(&t->ob, text.c_str(), &d);
        if (status) *status = s;
        if (!d) return "<none>";
        symbol *cls = nullptr;
        dictionary_getsym(d, gensym("ruvclass"), &cls);
        EXPECT_EQ(cls, gensym("newobj"));
        const char *out = nullptr;
        dictionary_getstring(d, gensym("text"), &out);
        // Copied into a string before the dictionary is freed, because out may point into the
        // dictionary's own storage.
        std::string r = out ? out : "<no text>";
        object_free(d);
        return r;
    }
    std::vector<object *> made_;
};

TEST_F(TransformTest, UnchangedBoxesKeepTheirText)
{
    Thing *t = thing();
    object_attr_cleanall(t);
    EXPECT_EQ(transformed(t, "thing 1 2"), "thing 1 2");
}

TEST_F(TransformTest, ChangedAttributesBecomeArguments)
{
    Thing *t = thing();
    object_attr_setlong(t, gensym("size"), 3);
    // The old "@size 2" is taken out and the new pair is added at the end, which leaves two spaces
    // between "thing" and "@size 3".
    EXPECT_EQ(transformed(t, "thing @size 2"), "thing  @size 3");

    // Changed marks are kept on the class's attributes: start each case clean.
    object_attr_cleanall(t);
    Thing *u = thing();
    object_attr_setsym(u, gensym("label"), gensym("hello world"));
    object_attr_setlong(u, gensym("hidden"), 5);  // users may not set it: never an argument
    EXPECT_EQ(transformed(u, "thing"), "thing @label \"hello world\"");

    object_attr_cleanall(u);
    Thing *v = thing();
    object_attr_setsym(v, gensym("label"), ps_);
    EXPECT_EQ(transformed(v, "thing"), "thing") << "an empty value is left out";
}

TEST_F(TransformTest, GraphicsBoxesKeepBoundsAndConsolidateRotations)
{
    Thing *t = thing();
    object_attr_cleanall(t);
    atom b[2], r[3];
    // The object holds 9 9 while the box text says 1 2, so the output shows which of the two was
    // kept.
    atom_setfloat(&b[0], 9);
    atom_setfloat(&b[1], 9);
    object_attr_setvalueof(t, gensym("bounds"), 2, b);
    for (int i = 0; i < 3; i++) atom_setfloat(&r[i], 10.0 * (i + 1));
    object_attr_setvalueof(t, gensym("rotate"), 3, r);
    object_attr_setvalueof(t, gensym("rotatexyz"), 3, r);
    std::string out = transformed(t, "tzl.gl.thing @bounds 1 2");
    // A search for the last match limited to position 0 is a starts-with test: the graphics box
    // keeps 1 2 from its text.
    EXPECT_EQ(out.rfind("tzl.gl.thing  @bounds 1 2", 0), 0u) << out;
    EXPECT_NE(out.find("@rotatexyz"), std::string::npos) << out;
    // The space after "@rotate" matters, since without it the search would also match
    // "@rotatexyz".
    EXPECT_EQ(out.find("@rotate "), std::string::npos) << out;
    // Outside graphics the same bounds are an ordinary attribute.
    EXPECT_NE(transformed(t, "thing @bounds 1 2").find("@bounds 9"), std::string::npos);
}

TEST_F(TransformTest, TooLongATextIsRefused)
{
    Thing *t = thing();
    // The 2100 characters of the label alone exceed the limit of 2047 bytes, whatever the rest of
    // the text adds.
    object_attr_setsym(t, gensym("label"), gensym(std::string(2100, 'x').c_str()));
    ConsoleCapture cap;
    long status = 0;
    EXPECT_EQ(transformed(t, "thing", &status), "<none>");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(cap.texts(1),
              std::vector<std::string>{"transform: the new box text would be longer than 2047 bytes"});
}

TEST_F(TransformTest, RegisteredTransformsCarryTheirDescription)
{
    Thing *t = thing();
    object *mo = class_getmethod_object(thing_class(), gensym("to_message"));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(object_attr_getsym(mo, gensym("transformlabel")), gensym("Make Message"));
    EXPECT_EQ(object_attr_getsym(mo, gensym("transformenabler")), gensym("can_message"));
    dictionary *d = nullptr;
    EXPECT_NE(object_transform_parse(&t->ob, gensym("to_message"), &d), 0);
    ASSERT_NE(d, nullptr);
    symbol *cls = nullptr;
    dictionary_getsym(d, gensym("ruvclass"), &cls);
    EXPECT_EQ(cls, gensym("message"));
    object_free(d);
    // The variable d still holds the freed pointer from above, so the null check that follows
    // shows that a failed lookup resets it.
    EXPECT_EQ(object_transform_parse(&t->ob, gensym("no_such"), &d), 0);
    EXPECT_EQ(d, nullptr);
}

TEST(TransformNames, Kinds)
{
    // The longer prefix decides: "tzl.gl." gives 2, another "tzl." name gives 1 and a name without
    // the prefix gives 0.
    EXPECT_EQ(get_object_name_class("tzl.gl.render"), 2);
    EXPECT_EQ(get_object_name_class("tzl.matrix"), 1);
    EXPECT_EQ(get_object_name_class("metro 100"), 0);
    EXPECT_TRUE(object_attr_isblacklisted(nullptr, gensym("boundcalc"), 2));
    EXPECT_FALSE(object_attr_isblacklisted(nullptr, gensym("bounds"), 1));
}

}  // namespace
