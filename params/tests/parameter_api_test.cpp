// Queries about parameters by long name through a patcher's hub and by box, as the
// mappings and the canvas make them.
#include "parameter_fixture.h"

namespace paramtest {

namespace {

// "ptrange": a value-holding class with a usable range, mappable with parameter mode
// off, and one with "Visible to Mapping" switched off.
ruvclass *range_class()
{
    // The pointer is kept for the whole process, so the class is built and registered on the first
    // call and later calls return the same one.
    static ruvclass *c = nullptr;
    if (c) return c;
    c = class_new(
        "ptrange", reinterpret_cast<method>(+[](symbol *, long argc, atom *argv) -> void * {
            // The constructor finds its class by the registered name, so it depends on
            // class_register at the end of this function having run before the first object is
            // made.
            auto *x = static_cast<Valued *>(object_alloc(class_findbyname(S("box"), S("ptrange"))));
            if (x) attr_args_process(x, static_cast<short>(argc), argv);
            return x;
        }),
        reinterpret_cast<method>(+[](Valued *x) { object_parameter_free(reinterpret_cast<object *>(x)); }),
        sizeof(Valued), nullptr, atomtype_gimme, 0);
    // Valued keeps its obex pointer as a plain field, so the class has to be told its offset in
    // the struct.
    class_obexoffset_set(c, offsetof(Valued, obex));
    class_addmethod(c, reinterpret_cast<method>(+[](Valued *x, long *ac, atom **av) -> long {
                        char alloc = 0;
                        if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
                        atom_setfloat(*av, x->value);
                        return 0;
                    }),
                    "getvalueof", atomtype_cant, 0);
    // Unlike the setter of "ptval", this one keeps no count of its calls. An empty list leaves the
    // value as it was.
    class_addmethod(c, reinterpret_cast<method>(+[](Valued *x, long ac, atom *av) -> long {
                        if (ac > 0) x->value = atom_getfloat(av);
                        return 0;
                    }),
                    "setvalueof", atomtype_cant, 0);
    // The attribute has a getter that answers 1, no setter and no field behind it. With it, ByBox
    // can expect a box of this class to be mappable when ranges count, although its parameter mode
    // is off.
    class_addattr(c,
                  attribute_new("##parameter_hasminmax##", S("long"), 0,
                                reinterpret_cast<method>(+[](Valued *, void *, long *ac, atom **av) -> long {
                                    char alloc = 0;
                                    if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
                                    atom_setlong(*av, 1);
                                    return 0;
                                }),
                                nullptr));
    class_register(S("box"), c);
    return c;
}

}  // namespace

using ParamApi = ParamPatcher;

TEST_F(ParamApi, ByNameThroughTheHub)
{
    object *pat = reinterpret_cast<object *>(patcher_);
    // Without a hub every name query fails and nothing is made.
    atom one;
    atom_setfloat(&one, 1);
    EXPECT_EQ(parameter_api_setvalue(pat, S("level"), 1, &one), -1);
    EXPECT_EQ(parameter_api_verify_paramname(pat, S("level")), 0);
    // hub() passes 0 and gets null here, which shows that the two queries above did not make a hub
    // as a side effect.
    EXPECT_EQ(hub(), nullptr);

    object *level = box("@parameter_enable 1");
    object *data = box("@parameter_enable 1");
    ASSERT_TRUE(level && data);
    rename(level, "level");
    rename(data, "data");
    // A new parameter is a Blob, which name queries pass over, so "level" needs a number type to
    // be found. Its minimum is left alone and is expected to be 0 below.
    make_number(level, PARAM_TYPE_INT);
    object_attr_setfloat(param(level), S("parameter_mmax"), 10);
    object_attr_setsym(param(level), S("parameter_shortname"), S("lvl"));
    object_attr_setlong(param(data), S("parameter_type"), PARAM_TYPE_BLOB);

    // The test has asked for no gather at this point, so the queries must see the new names and
    // types without one.
    EXPECT_EQ(parameter_api_verify_paramname(pat, S("level")), 1);
    EXPECT_EQ(parameter_api_verify_paramname(pat, S("data")), 0);
    EXPECT_EQ(parameter_api_box_fromparamname(pat, S("level")), level);
    EXPECT_EQ(parameter_api_box_fromparamname(pat, S("data")), nullptr);
    parameter_info info{};
    ASSERT_EQ(parameter_api_getinfo(pat, S("level"), &info), 0);
    EXPECT_EQ(info.owner, owner(level));
    EXPECT_EQ(info.longname, S("level"));
    EXPECT_EQ(info.shortname, S("lvl"));
    EXPECT_EQ(info.type, PARAM_TYPE_INT);
    EXPECT_EQ(info.min, 0);
    EXPECT_EQ(info.max, 10);
    EXPECT_EQ(parameter_api_getinfo(pat, S("nosuch"), &info), -1);

    atom five;
    atom_setlong(&five, 5);
    EXPECT_EQ(parameter_api_setvalue(pat, S("level"), 1, &five), 0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(parameter_api_getvalue(pat, S("level"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 5);
    // The value 5 in the range 0 to 10 normalizes to (5 - 0) / (10 - 0) = 0.5. The call is handed
    // the ac and av of the query before it, and one release follows for both.
    ASSERT_EQ(parameter_api_getnormalizedvalue(pat, S("level"), &ac, &av), 0);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 0.5);
    sysmem_freeptr(av);
    EXPECT_EQ(parameter_api_getvalue(pat, S("data"), &ac, &av), -1);
}

// A name finds the parameter that has it now: renames, types that do not count, a
// parameter mode switched off and a deleted box are followed, and a name taken over
// by another parameter finds that one.
TEST_F(ParamApi, ByNameFollowsTheParametersThatHaveTheName)
{
    object *pat = reinterpret_cast<object *>(patcher_);
    object *a = box("@parameter_enable 1"), *b = box("@parameter_enable 1");
    ASSERT_TRUE(a && b);
    rename(a, "first");
    rename(b, "second");
    make_number(a, PARAM_TYPE_FLOAT);
    make_number(b, PARAM_TYPE_FLOAT);
    // This is the only explicit gather in the test. The changes further down have to show in
    // lookups without another one.
    gather_and_swap();
    auto box_named = [&](const char *name) { return parameter_api_box_fromparamname(pat, S(name)); };
    EXPECT_EQ(box_named("first"), a);
    EXPECT_EQ(box_named("second"), b);

    // Here a gives up "first" before b takes it, so for a moment the name has no holder and the
    // lookup must answer null, not the earlier box.
    rename(a, "third");
    EXPECT_EQ(box_named("first"), nullptr);
    EXPECT_EQ(box_named("third"), a);
    rename(b, "first");
    EXPECT_EQ(box_named("first"), b);
    EXPECT_EQ(box_named("second"), nullptr);

    // Turning the parameter into a Blob hides its name, and a number type brings it back. The type
    // returned to is Int where it was Float before, so either number type counts.
    object_attr_setlong(param(b), S("parameter_type"), PARAM_TYPE_BLOB);
    EXPECT_EQ(box_named("first"), nullptr);
    object_attr_setlong(param(b), S("parameter_type"), PARAM_TYPE_INT);
    EXPECT_EQ(box_named("first"), b);
    // The mode is switched on the owner, while the type is set on the parameter object. The name
    // survives the round trip: it is found again with no second rename.
    object_attr_setlong(owner(b), S("parameter_enable"), 0);
    EXPECT_EQ(box_named("first"), nullptr);
    object_attr_setlong(owner(b), S("parameter_enable"), 1);
    EXPECT_EQ(box_named("first"), b);

    atom v;
    atom_setfloat(&v, 7);
    // From here on b is a dead pointer and is not used again. Both the lookup and the write by
    // name have to fail, not reach the deleted box.
    jpatcher_deleteobj(patcher_, b);
    EXPECT_EQ(box_named("first"), nullptr);
    EXPECT_EQ(parameter_api_setvalue(pat, S("first"), 1, &v), -1);
    object *c = box("@parameter_enable 1");
    ASSERT_NE(c, nullptr);
    rename(c, "first");
    make_number(c, PARAM_TYPE_FLOAT);
    EXPECT_EQ(box_named("first"), c);
    EXPECT_EQ(parameter_api_setvalue(pat, S("first"), 1, &v), 0);
    // Reading the field of the owner shows that the write by name arrived in the new object.
    // make_number set the speed limit to 0, so the value is there at once.
    EXPECT_DOUBLE_EQ(reinterpret_cast<Valued *>(owner(c))->value, 7);
    EXPECT_EQ(box_named("third"), a);
}

TEST_F(ParamApi, ByBox)
{
    // The class must be registered before box_in makes a box from the text "ptrange".
    range_class();
    object *param_box = box("@parameter_enable 1");
    object *plain = box_in(patcher_, "ptrange", "range-1");
    object *hidden = box("@parameter_enable 1");
    object *blob = box("@parameter_enable 1");
    ASSERT_TRUE(param_box && plain && hidden && blob);
    rename(param_box, "level");
    make_number(param_box, PARAM_TYPE_FLOAT);
    // The hidden box gets a number type as well, so that its mappable flag is what sets it apart
    // from param_box.
    make_number(hidden, PARAM_TYPE_FLOAT);
    object_attr_setlong(param(blob), S("parameter_type"), PARAM_TYPE_BLOB);
    // The flag is stored in the obex of the owner under its name, not set through an attribute
    // call.
    object_obex_storelong(owner(hidden), S("parameter_mappable"), 0);
    object *asker = reinterpret_cast<object *>(patcher_);

    // The box and the object inside it lead to the same parameter, but a null asker gets null even
    // for a valid box.
    EXPECT_EQ(parameter_api_getparameter(asker, param_box), param(param_box));
    EXPECT_EQ(parameter_api_getparameter(asker, owner(param_box)), param(param_box));
    EXPECT_EQ(parameter_api_getparameter(nullptr, param_box), nullptr);
    EXPECT_EQ(parameter_api_getparamname(asker, param_box), S("level"));
    EXPECT_EQ(parameter_api_getparamname(asker, blob), nullptr);

    // One row holds the expected answers for one box. mappable_with_range belongs to a last
    // argument of 1 in parameter_api_objectismappable, mappable to 0. The plain range box shows
    // the difference: 1 with ranges counted, 0 without.
    struct Case {
        const char *what;
        object *box;
        long isparameter, mappable_with_range, mappable, state;
    };
    const Case cases[] = {
        {"parameter", param_box, 1, 1, 1, 3},
        {"range, mode off", plain, 0, 1, 0, 2},
        {"not visible to mapping", hidden, 1, 0, 0, 3},
        {"blob", blob, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parameter_api_objectisparameter(asker, c.box), c.isparameter) << c.what;
        EXPECT_EQ(parameter_api_objectismappable(asker, c.box, 1), c.mappable_with_range) << c.what;
        EXPECT_EQ(parameter_api_objectismappable(asker, c.box, 0), c.mappable) << c.what;
        EXPECT_EQ(parameter_api_getparameterenablestate(asker, c.box), c.state) << c.what;
    }
    // Parameter mode switched off: neither a parameter nor named.
    atom off;
    atom_setlong(&off, 0);
    // This box answered 1 in the first row of the table, so the change comes from the switch
    // alone. It has to come after the loop, which needs the mode on.
    object_attr_setvalueof(owner(param_box), S("parameter_enable"), 1, &off);
    EXPECT_EQ(parameter_api_objectisparameter(asker, param_box), 0);
    EXPECT_EQ(parameter_api_getparamname(asker, param_box), nullptr);
}

}  // namespace paramtest
