// The parameter object's setter rules, the value scales, the class interface, and
// parameters of real boxes in a patcher: registration under unique names, parameter
// mode, orphans taken over, saving, the hub's order and numbers and what every value
// change tells it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

#include "parameter_fixture.h"

namespace paramtest {

namespace {

// A parameter object with no owner, as a class's tests of its rules need.
struct Bare {
    // The null argument stands where an owner would go, so the setter rules run with no box, class
    // or hub involved.
    object *p = static_cast<object *>(object_new(S("nobox"), S("param_object"), nullptr));
    ~Bare() { object_free(p); }
    // Takes the atoms by value, since the setter wants a non-const pointer. An empty vector
    // becomes a call with a count of 0.
    void set(const char *attr, std::vector<atom> v) { object_attr_setvalueof(p, S(attr), long(v.size()), v.data()); }
    // Reads any numeric attribute as doubles, so one table can compare single values and ranges
    // alike. When the getter gives nothing, n stays 0 and the result is empty.
    std::vector<double> get(const char *attr)
    {
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(p, S(attr), &n, &av);
        std::vector<double> out;
        for (long i = 0; i < n; ++i) out.push_back(atom_getfloat(av + i));
        // The getter was passed a null pointer and allocated the array itself, so it is freed
        // here.
        sysmem_freeptr(av);
        return out;
    }
};

// L, F and Y make an integer, a float and a symbol atom. The kind matters: the order setter, for
// example, takes an integer and ignores a float.
atom L(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom F(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom Y(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

}  // namespace

// One row: the steps run in order on a fresh parameter, then one attribute is read and compared.
struct SetterCase {
    const char *what;
    // Order counts here: the type is set first where a rule depends on it, and a later bound may
    // be limited by one set earlier.
    std::vector<std::pair<const char *, std::vector<atom>>> steps;
    const char *read;
    std::vector<double> expected;
};

TEST(ParamSetters, EachRuleAndEdge)
{
    // Types are limited to 0 to 4, so 7 stores 4 and -2 stores 0. An Int spans at most 255: max
    // 1000 above min 0 becomes 255, range 10 to 400 becomes 10 to 265, and with max 300 a min of
    // 10 becomes 300 - 255 = 45. Bounds given in the wrong order, such as 5 and 1, are stored as 1
    // and 5.
    const std::vector<SetterCase> cases = {
        {"type 7 stores File", {{"parameter_type", {L(7)}}}, "parameter_type", {4}},
        {"type -2 stores Float", {{"parameter_type", {L(-2)}}}, "parameter_type", {0}},
        {"Int max 1000 from 0", {{"parameter_type", {L(1)}}, {"parameter_mmax", {L(1000)}}}, "parameter_mmax", {255}},
        {"Int min follows max",
         {{"parameter_type", {L(1)}}, {"parameter_mmin", {L(100)}}, {"parameter_mmax", {L(300)}},
          {"parameter_mmin", {L(10)}}},
         "parameter_mmin",
         {45}},
        {"Enum max 3 makes items", {{"parameter_type", {L(2)}}, {"parameter_mmax", {L(3)}}}, "parameter_mmax", {3}},
        {"Int range 10 400", {{"parameter_type", {L(1)}}, {"parameter_range", {L(10), L(400)}}}, "parameter_range",
         {10, 265}},
        {"Int range 5 1", {{"parameter_type", {L(1)}}, {"parameter_range", {L(5), L(1)}}}, "parameter_range", {1, 5}},
        {"File visibility 0 stores 1", {{"parameter_type", {L(4)}}, {"parameter_invisible", {L(0)}}},
         "parameter_invisible",
         {1}},
        {"Int modmode 2 stores 0", {{"parameter_type", {L(1)}}, {"parameter_modmode", {L(2)}}}, "parameter_modmode",
         {0}},
        {"Int modmode 4 stores 4", {{"parameter_type", {L(1)}}, {"parameter_modmode", {L(4)}}}, "parameter_modmode",
         {4}},
        {"unit style 12 stores 10", {{"parameter_unitstyle", {L(12)}}}, "parameter_unitstyle", {10}},
        {"steps -3 stores 0", {{"parameter_steps", {L(-3)}}}, "parameter_steps", {0}},
        {"order ignores a float", {{"parameter_order", {L(3)}}, {"parameter_order", {F(9.5)}}}, "parameter_order", {3}},
        {"min ignores a symbol", {{"parameter_mmin", {L(4)}}, {"parameter_mmin", {Y("x")}}}, "parameter_mmin", {4}},
        {"no atoms change nothing", {{"parameter_mmax", {L(50)}}, {"parameter_mmax", {}}}, "parameter_mmax", {50}},
        {"modrange orders its bounds", {{"parameter_modrange", {F(9), F(-2)}}}, "parameter_modrange", {-2, 9}},
        {"modrange ignores symbols", {{"parameter_modrange", {Y("a"), F(1)}}}, "parameter_modrange", {0, 127}},
        {"Unipolar modulation starts at 1", {{"parameter_modmode", {L(1)}}}, "parameter_modulation_value", {1}},
    };
    for (const SetterCase &c : cases) {
        // A new parameter for each row, so no setting carries over from the row before.
        Bare b;
        for (auto &[attr, v] : c.steps) b.set(attr, v);
        // Exact comparison is right here: each expected number is one that a float holds without
        // rounding.
        EXPECT_EQ(b.get(c.read), c.expected) << c.what;
    }
}

// Setting an Enum's maximum makes its items, and changing the same parameter to Blob leaves it
// without a readable range.
TEST(ParamSetters, EnumItemsAndBlobRange)
{
    Bare b;
    b.set("parameter_type", {L(2)});
    b.set("parameter_mmax", {L(3)});
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(b.p, S("parameter_enum"), &n, &av);
    // Items run from the minimum to the maximum inclusive, so 0 to 3 makes four, each named by its
    // number.
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(atom_getsym(av + 2)->name, "2");
    sysmem_freeptr(av);
    b.set("parameter_type", {L(3)});
    // Both are reset before the next call, because the getter would take a non-null av as a buffer
    // to fill and the old one has been freed.
    n = 0;
    av = nullptr;
    EXPECT_EQ(object_attr_getvalueof(b.p, S("parameter_range"), &n, &av), -1);
    // A failed read must leave the count at 0, which Bare::get relies on to return an empty
    // vector.
    EXPECT_EQ(n, 0);
    sysmem_freeptr(av);
}

// One row: the setup runs on a fresh parameter, then the function chosen by fn turns in into out.
struct Conversion {
    const char *what;
    std::vector<std::pair<const char *, std::vector<atom>>> setup;
    char fn;  // r: real2linear, d: real2distance, D: distance2real, c: clip and step
    double in, out;
};

// Distance is the position from 0 to 1 along the control, real is the parameter's own value, and
// linear is the distance spread evenly over the range.
TEST(ParamValues, ConversionsBetweenScales)
{
    // With max 100 and exponent 2, distance 0.5 gives 100 * 0.5 * 0.5 = 25, and back again 25
    // gives distance 0.5 or linear 50. Int at 0.5 of 0 to 127 is 63.5, rounded to 64. Four Enum
    // items have indexes 0 to 3. Five steps over 0 to 1 lie 0.25 apart, so 0.3 goes to 0.25 and
    // 0.4 to 0.5. An empty range must not lead to a division by zero.
    const std::vector<Conversion> cases = {
        {"exp 2: real 25 is linear 50", {{"parameter_mmax", {L(100)}}, {"parameter_exponent", {F(2)}}}, 'r', 25, 50},
        {"exp 2: real 25 is distance .5", {{"parameter_mmax", {L(100)}}, {"parameter_exponent", {F(2)}}}, 'd', 25, 0.5},
        {"exp 2: distance .5 is real 25", {{"parameter_mmax", {L(100)}}, {"parameter_exponent", {F(2)}}}, 'D', 0.5, 25},
        {"Int distance .5 rounds away", {{"parameter_type", {L(1)}}}, 'D', 0.5, 64},
        {"Enum distance 1", {{"parameter_type", {L(2)}}, {"parameter_enum", {Y("a"), Y("b"), Y("c"), Y("d")}}}, 'D', 1,
         3},
        {"Enum clips 7", {{"parameter_type", {L(2)}}, {"parameter_enum", {Y("a"), Y("b"), Y("c"), Y("d")}}}, 'c', 7, 3},
        {"Enum clips -1", {{"parameter_type", {L(2)}}, {"parameter_enum", {Y("a"), Y("b"), Y("c"), Y("d")}}}, 'c', -1,
         0},
        {"steps 5: .3 to .25", {{"parameter_mmax", {L(1)}}, {"parameter_steps", {L(5)}}}, 'c', 0.3, 0.25},
        {"steps 5: .4 to .5", {{"parameter_mmax", {L(1)}}, {"parameter_steps", {L(5)}}}, 'c', 0.4, 0.5},
        {"NaN clamps to min", {}, 'c', std::nan(""), 0},
        {"min = max: distance 0", {{"parameter_mmin", {L(5)}}, {"parameter_mmax", {L(5)}}}, 'd', 5, 0},
        {"min = max: real is min", {{"parameter_mmin", {L(5)}}, {"parameter_mmax", {L(5)}}, {"parameter_exponent", {F(3)}}},
         'D', 0.7, 5},
    };
    for (const Conversion &c : cases) {
        Bare b;
        for (auto &[attr, v] : c.setup) b.set(attr, v);
        double got = 0;
        // The default arm is the 'c' rows, clip and step.
        switch (c.fn) {
        case 'r': got = param_object_real2linear(b.p, c.in); break;
        case 'd': got = param_object_real2distance(b.p, c.in); break;
        case 'D': got = param_object_distance2real(b.p, c.in); break;
        default: got = param_object_clip_and_step(b.p, c.in); break;
        }
        // Stated separately so that a NaN is reported as such and not just as a number out of
        // tolerance.
        EXPECT_FALSE(std::isnan(got)) << c.what;
        EXPECT_NEAR(got, c.out, 1e-9) << c.what;
    }
}

// Codes 0 to 39 each map to a name and back to the same code, except 19, which has none. A name
// that is not in the table gives -1.
TEST(ParamValues, InfoCodesBothWays)
{
    EXPECT_EQ(object_parameter_type2symbol(19), S(""));
    EXPECT_EQ(object_parameter_type2symbol(99), S(""));
    EXPECT_EQ(object_parameter_symbol2type(S("nothing")), -1);
    for (long code = 0; code < 40; ++code) {
        if (code == 19) continue;
        symbol *name = object_parameter_type2symbol(code);
        // Stops at a code without a name, since the line below would otherwise search for a name
        // that does not exist.
        ASSERT_NE(name, S("")) << code;
        EXPECT_EQ(object_parameter_symbol2type(name), code) << name->name;
    }
    // Two codes are pinned to their names: the round trip alone would still pass if two names
    // traded places.
    EXPECT_EQ(object_parameter_type2symbol(35), S("devicestatechanged"));
    EXPECT_EQ(object_parameter_type2symbol(39), S("parameter_range"));
}

// A class set up for parameters gets three attributes of its own and a "_parameter_" mirror for
// some of the parameter's attributes. The test fixes exactly which ones are mirrored.
TEST(ParamClass, ValueClassGetsModeMappableMirrorsAndAnnotation)
{
    ruvclass *c = valued_class();
    EXPECT_TRUE(c->flags & CLASS_FLAG_PARAMETER);
    for (const char *name : {"parameter_enable", "parameter_mappable", "annotation_name"})
        EXPECT_NE(class_attr_get(c, S(name)), nullptr) << name;
    const std::set<std::string> expected = {
        "_parameter_order",    "_parameter_linknames", "_parameter_longname",  "_parameter_shortname",
        "_parameter_type",     "_parameter_range",     "_parameter_enum_icons", "_parameter_modmode",
        "_parameter_modrange", "_parameter_initial_enable", "_parameter_initial", "_parameter_unitstyle",
        "_parameter_units",    "_parameter_exponent",  "_parameter_steps",     "_parameter_speedlim",
        "_parameter_defer",    "_parameter_invisible"};
    std::set<std::string> mirrors;
    // Includes names that must not have a mirror, such as "index", "path" and "mmax". A new
    // parameter attribute has to be added here, or an unwanted mirror of it would go unnoticed.
    const char *candidates[] = {"order", "linknames", "longname", "shortname", "index", "path", "type",
                                "type_enable", "mmin", "mmax", "maxval", "enum", "range", "enum_icons",
                                "lmin", "lmax", "vellval", "modmode", "modmin", "modmax", "modrange",
                                "initial_enable", "initial", "initial_editable", "unitstyle", "units",
                                "exponent", "steps", "speedlim", "defer", "info", "invisible",
                                "annotation_name", "scriptname", "mapping_index"};
    for (const char *c2 : candidates) {
        const std::string name = std::string("_parameter_") + c2;
        if (class_attr_get(c, S(name.c_str()))) mirrors.insert(name);
    }
    // Comparing whole sets catches a missing mirror and an extra one alike.
    EXPECT_EQ(mirrors, expected);
}

// Settings given to a class before any object exists are kept as defaults and can be read back by
// the same info codes: 1 for the type, 8 for the Enum items.
TEST(ParamClass, PrototypeDefaultsMakeEnumParameters)
{
    // A class of its own, so that its defaults reach no other test.
    static ruvclass *c = [] {
        // The constructor makes nothing because the test never creates a box of this class. The
        // unary plus turns the lambda into a function pointer, which the cast needs.
        ruvclass *k = class_new("ptenum", reinterpret_cast<method>(+[]() -> void * { return nullptr; }), nullptr,
                                sizeof(Valued), nullptr, 0, 0);
        class_obexoffset_set(k, offsetof(Valued, obex));
        class_register(S("box"), k);
        return k;
    }();
    // Type 2 is Enum, set before the items that belong to it.
    atom t = L(2);
    ASSERT_EQ(class_parameter_setinfo(c, 1, 1, &t), 0);
    atom items[3] = {Y("a"), Y("b"), Y("c")};
    ASSERT_EQ(class_parameter_setinfo(c, 8, 3, items), 0);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(class_parameter_getinfo(c, 8, &n, &av), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(atom_getsym(av + 1), S("b"));
    sysmem_freeptr(av);
    n = 0;
    av = nullptr;
    ASSERT_EQ(class_parameter_getinfo(c, 1, &n, &av), 0);
    EXPECT_EQ(atom_getlong(av), 2);
    sysmem_freeptr(av);
    // Code 19 has no setting behind it, so the read fails here just as it has no name in the code
    // table.
    EXPECT_EQ(class_parameter_getinfo(c, 19, &n, &av), -1);
}

// ---- boxes in a patcher ----

using ParamBoxes = ParamPatcher;

// Switching parameter mode off hides the parameter without destroying it; switching it on again
// brings the same object back with its settings.
TEST_F(ParamBoxes, ModeMakesAParameterAndOffKeepsIt)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    object *p = param(b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getlong(owner(b), S("parameter_enable")), 1);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_bogus")), 0);
    // While the mode is on, the mirror of the long name is shown to the user.
    EXPECT_EQ(object_attr_attr_getlong(owner(b), S("_parameter_longname"), S("invisible")), 0);

    atom off = L(0);
    object_attr_setvalueof(owner(b), S("parameter_enable"), 1, &off);
    // The same pointer as before: the object is kept and only marked, with parameter_bogus 1 for
    // switched off.
    EXPECT_EQ(param(b), p);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_bogus")), 1);
    long n = 0;
    atom *av = nullptr;
    // With the mode off, the mirror attributes refuse to be read, besides being hidden.
    EXPECT_EQ(object_attr_getvalueof(owner(b), S("_parameter_longname"), &n, &av), -1);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_attr_getlong(owner(b), S("_parameter_longname"), S("invisible")), 1);
    EXPECT_EQ(object_attr_attr_getlong(owner(b), S("annotation_name"), S("invisible")), 1);

    atom on = L(1);
    object_attr_setvalueof(owner(b), S("parameter_enable"), 1, &on);
    EXPECT_EQ(param(b), p);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_bogus")), 0);
}

// The first parameter to ask for a name gets it plain, and later ones get the next free number in
// brackets. The order of the renames decides who gets which.
TEST_F(ParamBoxes, NamesAreMadeUnique)
{
    object *a = box("@parameter_enable 1"), *b = box("@parameter_enable 1"), *c = box("@parameter_enable 1");
    ASSERT_TRUE(a && b && c);
    rename(a, "gain");
    rename(b, "gain");
    rename(c, "gain");
    EXPECT_EQ(longname(a), "gain");
    EXPECT_EQ(longname(b), "gain[1]");
    EXPECT_EQ(longname(c), "gain[2]");
    object *d = box("@parameter_enable 1");
    // "gain[1]" is taken. The number is not stacked into "gain[1][1]": the search goes on from the
    // base name, where plain, 1 and 2 are in use, and arrives at 3.
    rename(d, "gain[1]");
    EXPECT_EQ(longname(d), "gain[3]");
}

// A parameter that links its name follows the box's scripting name when that is set
// later; one that does not link keeps its own.
TEST_F(ParamBoxes, LinkedNameFollowsTheScriptingName)
{
    object *linked = box("@parameter_enable 1"), *own = box("@parameter_enable 1");
    ASSERT_TRUE(linked && own);
    rename(linked, "level");
    rename(own, "pan");
    // Linking is set explicitly on both boxes, so the test does not depend on the default.
    object_attr_setlong(owner(linked), S("_parameter_linknames"), 1);
    object_attr_setlong(owner(own), S("_parameter_linknames"), 0);
    // The scripting name belongs to the box, while the parameter belongs to the box's object. The
    // change has to travel from one to the other.
    object_attr_setsym(linked, S("varname"), S("drum"));
    object_attr_setsym(own, S("varname"), S("bass"));
    EXPECT_EQ(longname(linked), "drum");
    EXPECT_EQ(longname(own), "pan");
}

// One parameter to make. The rows are listed out of their final order on purpose, so that creation
// order cannot pass for sorting.
struct OrderCase {
    const char *name;
    long order;
    // 0 is Float, 1 Int and 3 Blob; a Blob is never numbered.
    long type;
    // 0 is visible, 1 stored only and 2 hidden; of these, just 0 gets a number.
    long visibility;
};

// The hub sorts by the order setting first and by name within equal orders, then numbers from 0
// those parameters that are visible and not Blobs.
TEST_F(ParamBoxes, HubOrdersAndNumbersItsParameters)
{
    const std::vector<OrderCase> made = {
        {"b", 0, 0, 0}, {"a", 0, 0, 0}, {"B", 0, 0, 0}, {"ab", 0, 0, 0}, {"z", -1, 0, 0},
        {"stored", 0, 0, 1}, {"hidden", 0, 0, 2}, {"blob", 0, 3, 0}, {"late", 5, 1, 0}};
    std::vector<object *> boxes;
    for (const OrderCase &m : made) {
        object *b = box("@parameter_enable 1");
        ASSERT_NE(b, nullptr);
        object_attr_setlong(param(b), S("parameter_type"), m.type);
        object_attr_setlong(param(b), S("parameter_order"), m.order);
        object_attr_setlong(param(b), S("parameter_invisible"), m.visibility);
        rename(b, m.name);
        boxes.push_back(b);
    }
    // Numbers are given out when the hub gathers its parameters and swaps the new list in, so they
    // are read after this call.
    gather_and_swap();
    long count = 0;
    object_method(hub(), S("getparamcount"), &count);
    // Nine parameters are made; "stored", "hidden" and "blob" do not count.
    EXPECT_EQ(count, 6);
    // z (order -1), then B a ab b by bytes, then the unnumbered, then late (order 5).
    const std::vector<std::pair<const char *, long>> expected = {
        {"z", 0}, {"B", 1}, {"a", 2}, {"ab", 3}, {"b", 4}, {"late", 5},
        {"stored", -1}, {"hidden", -1}, {"blob", -1}};
    for (auto &[name, index] : expected) {
        object *p = object_parameter_get_param_object(reinterpret_cast<object *>(patcher_), S(name));
        ASSERT_NE(p, nullptr) << name;
        long n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(p, S("parameter_index"), &n, &av);
        // The index is hidden from the user; read it through the hub's lookup instead.
        sysmem_freeptr(av);
        // -1 means that the parameter is registered but has no number, as the lookup above has
        // already found it by name.
        EXPECT_EQ(param_hub_get_param_index(hub(), S(name)), index) << name;
    }
    // A parameter switched off loses its number at the next swap and none shares one.
    atom off = L(0);
    // boxes follows the order of the made table, so boxes[1] is the one named "a".
    object_attr_setvalueof(owner(boxes[1]), S("parameter_enable"), 1, &off);
    gather_and_swap();
    EXPECT_EQ(param_hub_get_param_index(hub(), S("a")), -1);
    std::set<long> seen;
    for (const char *name : {"z", "B", "ab", "b", "late"}) {
        // The five that remain must each have a number and no two the same one. The exact numbers
        // are left open here.
        const long index = param_hub_get_param_index(hub(), S(name));
        EXPECT_GE(index, 0) << name;
        // insert reports false when the number is already in the set.
        EXPECT_TRUE(seen.insert(index).second) << name;
    }
}

// Every way of setting a value must tell the hub's clients once, by name at once and in general
// from the queue. Whether the owner also receives the value depends on the kind.
TEST_F(ParamBoxes, EveryAcceptedChangeReachesTheHubOnce)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    rename(b, "level");
    // A Float from 0 to 100 makes the numbers easy to follow: distance 0.5 is 50 and 0.25 is 25.
    object_attr_setlong(param(b), S("parameter_type"), 0);
    object_attr_setfloat(param(b), S("parameter_mmax"), 100.0);
    // Output at once rather than through the speed-limit clock, which this test does not run.
    object_attr_setfloat(param(b), S("parameter_speedlim"), 0.0);
    gather_and_swap();
    auto *rec = static_cast<Recorder *>(object_new(S("nobox"), S("precorder")));
    ASSERT_NE(rec, nullptr);
    object_attach_byptr(rec, hub());
    // Runs whatever the setup left in the queue, and the next line drops it, so the counts below
    // belong to the steps alone.
    sched_dequeue();
    rec->seen->clear();
    auto *v = reinterpret_cast<Valued *>(owner(b));
    struct Step {
        // Kinds 1 and 4 are given a real value, 0 and 3 a distance. Kinds 0 and 1 hand the value
        // to the owner; 3 and 4 leave the owner alone.
        long kind;
        double value;
        bool handed;  // the owner is handed the value
    };
    for (const Step s : {Step{1, 30, true}, Step{4, 40, false}, Step{0, 0.5, true}, Step{3, 0.25, false}}) {
        // Counted as a difference, because the setup may already have set the owner's value.
        const long before = v->sets;
        // Both arguments hold the same number, and the kind decides which of them is read.
        double distance = s.value, value = s.value;
        EXPECT_EQ(object_parameter_value_set(owner(b), s.kind, &distance, &value, 1), 0) << s.kind;
        // This message arrives during the call itself, before the queue has run.
        EXPECT_EQ(std::count(rec->seen->begin(), rec->seen->end(), "parameter_valuemodified level"), 1) << s.kind;
        EXPECT_EQ(v->sets - before, s.handed ? 1 : 0) << s.kind;
        // The general report comes from the low-priority queue, so it is not there until the queue
        // runs.
        sched_dequeue();
        EXPECT_EQ(std::count(rec->seen->begin(), rec->seen->end(), "param_valuechanged 1"), 1) << s.kind;
        rec->seen->clear();
    }
    double out = 0;
    // The last step did not go to the owner, so the result is read from the parameter: distance
    // 0.25 of 0 to 100 is 25.
    object_parameter_value_get(owner(b), 0, 2, &out);
    EXPECT_NEAR(out, 25, 1e-9);
    // The recorder is detached from the hub before it is freed, so the hub has no client that is
    // gone.
    object_detach_byptr(rec, hub());
    object_free(rec);
}

// The changes made before the low-priority queue runs are reported once, with 1 when
// any of them was of a visible parameter; each run is followed by a report of its own
// for the changes after it.
TEST_F(ParamBoxes, ValueChangesAreReportedOncePerQueueRun)
{
    object *shown = box("@parameter_enable 1"), *hidden = box("@parameter_enable 1");
    ASSERT_TRUE(shown && hidden);
    rename(shown, "shown");
    rename(hidden, "hidden");
    // As in the test above, a speed limit of 0 sends values out at once, so no clock is needed.
    for (object *b : {shown, hidden}) {
        object_attr_setlong(param(b), S("parameter_type"), 0);
        object_attr_setfloat(param(b), S("parameter_speedlim"), 0.0);
    }
    // Visibility 2 makes this the parameter whose changes alone are reported with 0.
    object_attr_setlong(param(hidden), S("parameter_invisible"), 2);
    gather_and_swap();
    RecorderOn rec(hub());
    ASSERT_NE(rec.rec, nullptr);
    sched_dequeue();
    struct Round {
        std::vector<object *> changed;
        const char *report;  // null: none
    };
    // The mixed round has hidden changes before and after the visible one, so neither the first
    // nor the last change can decide the report. The last round shows that the 1 does not carry
    // over from an earlier one.
    const Round rounds[] = {
        {{hidden}, "param_valuechanged 0"},
        {{shown, shown, shown}, "param_valuechanged 1"},
        {{hidden, shown, hidden}, "param_valuechanged 1"},
        {{}, nullptr},
        {{hidden, hidden}, "param_valuechanged 0"},
    };
    // Counts up over all rounds, so each set brings a value that differs from the one before.
    double v = 0;
    for (const Round &r : rounds) {
        rec.rec->seen->clear();
        for (object *b : r.changed) {
            double value = ++v, distance = 0;
            object_parameter_value_set(owner(b), 1, &distance, &value, 1);
        }
        // Nothing may be reported while the changes are being made.
        EXPECT_EQ(rec.heard("param_valuechanged 0") + rec.heard("param_valuechanged 1"), 0);
        sched_dequeue();
        // A second run of the queue shows that a report is not repeated when no change has come in
        // between.
        sched_dequeue();
        // Both reports are added up, so a round that sent one of each would fail.
        const long reports = rec.heard("param_valuechanged 0") + rec.heard("param_valuechanged 1");
        EXPECT_EQ(reports, r.report ? 1 : 0) << r.changed.size();
        if (r.report) {
            EXPECT_EQ(rec.heard(r.report), 1) << r.report;
        }
    }
}

namespace {

// "ptvalext<n>": "ptval" again, in a class of its own for each run of the test,
// which the test gives a method.
ruvclass *g_ext_class = nullptr;
// Kept apart from the object's own sets count, so a test can tell which of the methods took a
// value.
long g_ext_sets = 0;
// The last extra argument received; the test compares it with the parameter.
void *g_ext_with = nullptr;

// Allocates from the class registered last, so a box must be made before ext_class is called for
// the next one.
void *ext_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Valued *>(object_alloc(g_ext_class));
    // Applies the attributes written in the box text, such as "@parameter_enable 1", which is what
    // makes the parameter.
    if (x) attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

// The parameter is released along with its owner.
void ext_free(Valued *x)
{
    object_parameter_free(reinterpret_cast<object *>(x));
}

// Gives the value as one float. The array is the caller's, or is allocated when the caller passes
// none, in which case the caller frees it.
long ext_getvalueof(Valued *x, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
    atom_setfloat(*av, x->value);
    return 0;
}

// The class's first value method. It counts every call, even one without atoms, in the object
// itself.
long ext_setvalueof(Valued *x, long ac, atom *av)
{
    if (ac > 0 && av) x->value = atom_getfloat(av);
    ++x->sets;
    return 0;
}

// The form with an extra argument. A class has it only once a test adds it, and it then takes
// values in place of the plain one.
long ext_setvalueof_ext(Valued *x, long ac, atom *av, void *ext)
{
    if (ac > 0 && av) x->value = atom_getfloat(av);
    ++g_ext_sets;
    g_ext_with = ext;
    return 0;
}

// Counts the calls of the replacement method below, again apart from the object's own count.
long g_other_sets = 0;
long ext_setvalueof_other(Valued *x, long ac, atom *av)
{
    if (ac > 0 && av) x->value = atom_getfloat(av);
    ++g_other_sets;
    return 0;
}

// Passes the notification on to the parameter code, which may fill the record with a copy of the
// new value. This class has no use for it, so the atoms are freed straight away.
void ext_notify(Valued *x, symbol *s, symbol *msg, void *sender, void *data)
{
    param_notify_record r{};
    object_parameter_notify(reinterpret_cast<object *>(x), s, msg, sender, data, &r);
    sysmem_freeptr(r.atoms);
}

// Registers a class under the given name and makes it the one ext_new allocates from. It is
// registered without "setvalueof_ext", so that a test can add that later.
ruvclass *ext_class(const char *name)
{
    ruvclass *c = class_new(name, reinterpret_cast<method>(ext_new), reinterpret_cast<method>(ext_free),
                            sizeof(Valued), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Valued, obex));
    class_addmethod(c, reinterpret_cast<method>(ext_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(ext_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(ext_notify), "notify", atomtype_cant, 0);
    class_register(S("box"), c);
    g_ext_class = c;
    return c;
}

}  // namespace

// Boxes of a class of their own, made anew for each box (a later method of that class
// then reaches only that box), their parameters the "level" Float.
class ParamOwnClassBoxes : public ParamPatcher {
protected:
    // Makes a box of a newly registered class and hands the class back through c, so the test can
    // change its methods afterwards. Returns null when the box could not be made.
    object *own_class_box(const char *prefix, ruvclass **c)
    {
        // Numbers the classes across all tests and repeats, because a class that already has an
        // added method must not be used again.
        static int made = 0;
        const std::string name = prefix + std::to_string(++made);
        *c = ext_class(name.c_str());
        object *b = box_in(patcher_, (name + " @parameter_enable 1").c_str(), "obj-own");
        // Gives the parameter the settings of the "level" Float, skipped when there is no box to
        // set up.
        if (b) make_level(b);
        return b;
    }
};

// Whether the owner takes "setvalueof_ext" is kept between values: a method its
// class gains after the first value takes the next one, with the parameter.
TEST_F(ParamOwnClassBoxes, AValueMethodTheOwnerGainsLaterTakesTheNextValue)
{
    ruvclass *c = nullptr;
    object *b = own_class_box("ptvalext", &c);
    ASSERT_NE(b, nullptr);
    auto *v = reinterpret_cast<Valued *>(owner(b));
    auto set = [&](double x) {
        double distance = x, value = x;
        EXPECT_EQ(object_parameter_value_set(owner(b), 1, &distance, &value, 1), 0);
    };
    // The counter is global and outlives a test, so each test that reads it starts it from 0.
    g_ext_sets = 0;
    set(30);
    // The first value goes to the plain method. This is when the answer that there is no other
    // method could be remembered.
    EXPECT_EQ(v->sets, 1);
    EXPECT_EQ(g_ext_sets, 0);

    // The method arrives between two values on a class that already has a live object, so a
    // remembered answer has to be dropped.
    class_addmethod(c, reinterpret_cast<method>(ext_setvalueof_ext), "setvalueof_ext", atomtype_cant, 0);
    set(40);
    // Still 1: the value goes to one method, not to both.
    EXPECT_EQ(v->sets, 1);
    EXPECT_EQ(g_ext_sets, 1);
    EXPECT_EQ(g_ext_with, param(b));
    EXPECT_DOUBLE_EQ(v->value, 40);
}

// The owner's value method is kept between values too: a method its class puts in
// its place takes the next value, and the owner still tells its clients once.
TEST_F(ParamOwnClassBoxes, AValueMethodTheOwnerReplacesTakesTheNextValue)
{
    ruvclass *c = nullptr;
    object *b = own_class_box("ptvalrep", &c);
    ASSERT_NE(b, nullptr);
    auto *v = reinterpret_cast<Valued *>(owner(b));
    // Listens to the owner and not to the hub, since the point is what the owner's own clients
    // hear.
    RecorderOn heard(owner(b));
    ASSERT_NE(heard.rec, nullptr);
    auto set = [&](double x) {
        heard.rec->seen->clear();
        double distance = x, value = x;
        EXPECT_EQ(object_parameter_value_set(owner(b), 1, &distance, &value, 1), 0);
        // Each value must reach the clients once as a value message and once as an attribute
        // change, whichever method took it.
        EXPECT_EQ(heard.heard("setvalueof"), 1) << x;
        EXPECT_EQ(heard.heard("attr_modified"), 1) << x;
    };
    g_other_sets = 0;
    set(30);
    set(35);
    // Two values go through the first method, so it is well in use before it is replaced.
    EXPECT_EQ(v->sets, 2);

    // Added under the name that the class already has, so it takes the place of the first method.
    class_addmethod(c, reinterpret_cast<method>(ext_setvalueof_other), "setvalueof", atomtype_cant, 0);
    set(40);
    EXPECT_EQ(v->sets, 2);
    EXPECT_EQ(g_other_sets, 1);
    EXPECT_DOUBLE_EQ(v->value, 40);
}

// A value set reaches the owner through the value attribute it has now: one made
// again after the parameter mode was switched off and on takes the values, and the
// owner's clients hear each value once.
TEST_F(ParamBoxes, ValuesGoThroughTheValueAttributeMadeAgain)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    make_level(b);
    auto *v = reinterpret_cast<Valued *>(owner(b));
    RecorderOn heard(owner(b));
    ASSERT_NE(heard.rec, nullptr);
    auto set = [&](double x) {
        heard.rec->seen->clear();
        // The object is the same throughout and its count runs on, hence the difference.
        const long before = v->sets;
        double distance = x, value = x;
        EXPECT_EQ(object_parameter_value_set(owner(b), 1, &distance, &value, 1), 0);
        EXPECT_EQ(v->sets - before, 1) << x;
        EXPECT_DOUBLE_EQ(v->value, x);
        EXPECT_EQ(heard.heard("attr_modified"), 1) << x;
    };
    set(20);
    // Makes sure the value attribute exists at first, so that its absence further down means
    // something.
    object *first = object_attr_get(owner(b), S("valueof"));
    ASSERT_NE(first, nullptr);

    atom off = L(0), on = L(1);
    object_attr_setvalueof(owner(b), S("parameter_enable"), 1, &off);
    // Switching the mode off alone would keep the parameter; freeing it is what takes the value
    // attribute away and forces a new one to be made.
    object_parameter_free(owner(b));
    EXPECT_EQ(object_attr_get(owner(b), S("valueof")), nullptr);
    object_attr_setvalueof(owner(b), S("parameter_enable"), 1, &on);
    // The new parameter starts from the defaults and not as a Float, so type and maximum are set
    // again. Without the type it would be a Blob.
    make_number(b, PARAM_TYPE_FLOAT);
    object_attr_setfloat(param(b), S("parameter_mmax"), 100.0);
    gather_and_swap();
    ASSERT_NE(object_attr_get(owner(b), S("valueof")), nullptr);
    set(60);
    set(70);
}

// The first box dictionary of a patcher dictionary.
dictionary *first_box(dictionary *patcherdict)
{
    object *pd = nullptr;
    if (dictionary_getdictionary(patcherdict, S("patcher"), &pd) == 0 && pd)
        patcherdict = reinterpret_cast<dictionary *>(pd);
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(patcherdict, S("boxes"), &n, &av) != 0 || n < 1) return nullptr;
    object *b = nullptr;
    dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(av)), S("box"), &b);
    return reinterpret_cast<dictionary *>(b);
}

// Saves a patcher, checks what was written for the parameter, adds a key that no setting has, and
// loads the result into a second patcher.
TEST_F(ParamBoxes, SavedSettingsComeBack)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    rename(b, "cutoff");
    object_attr_setlong(param(b), S("parameter_type"), 1);
    object_attr_setlong(param(b), S("parameter_mmax"), 90);
    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, d), 0);
    dictionary *bd = first_box(d);
    ASSERT_NE(bd, nullptr);
    object *saa = nullptr, *valueof = nullptr;
    // A parameter's settings are saved in the box's dictionary under "saved_attribute_attributes"
    // and there under "valueof", the attribute they belong to.
    ASSERT_EQ(dictionary_getdictionary(bd, S("saved_attribute_attributes"), &saa), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(saa), S("valueof"), &valueof), 0);
    auto *vd = reinterpret_cast<dictionary *>(valueof);
    symbol *name = nullptr;
    EXPECT_EQ(dictionary_getsym(vd, S("parameter_longname"), &name), 0);
    EXPECT_EQ(name, S("cutoff"));
    double mmax = 0;
    EXPECT_EQ(dictionary_getfloat(vd, S("parameter_mmax"), &mmax), 0);
    EXPECT_EQ(mmax, 90);
    // Settings at their defaults are not written; unknown keys do not stop a load.
    EXPECT_FALSE(dictionary_hasentry(vd, S("parameter_exponent")));
    // Written into the saved data itself, so the load below meets it.
    dictionary_appendlong(vd, S("parameter_nonsense"), 3);

    auto *again = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(again, nullptr);
    object *pd = nullptr;
    dictionary_getdictionary(d, S("patcher"), &pd);
    // Loads from the inner dictionary when the content is wrapped in "patcher" and from d itself
    // when it is not.
    jpatcher_fromdictionary(again, pd ? reinterpret_cast<dictionary *>(pd) : d);
    object *copy = jpatcher_get_firstobject(reinterpret_cast<object *>(again));
    ASSERT_NE(copy, nullptr);
    object *p2 = object_parameter_getparameter(jbox_get_object(copy));
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(object_attr_getsym(p2, S("parameter_longname")), S("cutoff"));
    EXPECT_EQ(object_attr_getlong(p2, S("parameter_type")), 1);
    EXPECT_EQ(object_attr_getfloat(p2, S("parameter_mmax")), 90);
    // The second patcher is not the fixture's, so the test frees it, and the dictionary after it.
    object_free(again);
    object_free(d);
}

// A deleted box leaves its parameter behind under the box's id. A box made with the same id takes
// over name, short name, order and value.
TEST_F(ParamBoxes, RecreatedBoxTakesOverItsOrphan)
{
    object *b = box("@parameter_enable 1", "obj-keep");
    ASSERT_NE(b, nullptr);
    rename(b, "volume");
    object_attr_setsym(param(b), S("parameter_shortname"), S("vol"));
    object_attr_setlong(param(b), S("parameter_order"), 7);
    double v = 33;
    // Kind 1 reads the real value, so the distance can be null.
    object_parameter_value_set(owner(b), 1, nullptr, &v, 1);
    gather_and_swap();
    // Kept because the box is about to go while its parameter stays for a successor.
    object *old = param(b);
    jpatcher_deleteobj(patcher_, b);
    // State 2 is the orphan of a plain deletion; 1 would mean parameter mode switched off.
    EXPECT_EQ(object_attr_getlong(old, S("parameter_bogus")), 2);
    object *c = box("@parameter_enable 1", "obj-keep");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(longname(c), "volume");
    EXPECT_EQ(object_attr_getsym(param(c), S("parameter_shortname")), S("vol"));
    EXPECT_EQ(object_attr_getlong(param(c), S("parameter_order")), 7);
    // The value is handed to the new owner itself and not just kept in the parameter.
    EXPECT_NEAR(reinterpret_cast<Valued *>(owner(c))->value, 33, 1e-9);
}

}  // namespace paramtest

namespace paramtest {

// The parameter's type decides which of the owner's mirrors can be edited: number formatting and
// modulation for an Int, icons for an Enum.
TEST_F(ParamBoxes, TypeEnablesAndDisablesAttributes)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    object *o = owner(b);
    object_attr_setlong(param(b), S("parameter_type"), 1);
    EXPECT_EQ(object_attr_getdisabled(o, S("_parameter_unitstyle")), 0);
    EXPECT_EQ(object_attr_getdisabled(o, S("_parameter_enum_icons")), 1);
    // The change is made on a live parameter, so the mirrors must follow a new type and not just
    // the first one.
    object_attr_setlong(param(b), S("parameter_type"), 2);
    for (const char *name : {"_parameter_units", "_parameter_unitstyle", "_parameter_modmode"})
        EXPECT_EQ(object_attr_getdisabled(o, S(name)), 1) << name;
    EXPECT_EQ(object_attr_getdisabled(o, S("_parameter_enum_icons")), 0);
}

// The info codes are a second way to the parameter's settings, through the owner. Some codes can
// be read but not written, and a change comes back to the owner as a code with its value.
TEST_F(ParamBoxes, InfoCodesReadAndWriteTheParameter)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    object *o = owner(b);
    long n = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_parameter_getinfo(o, 19, &n, &av), -1);
    atom focus = L(1);
    // The call succeeds for this code, yet the parameter's focus stays 0.
    EXPECT_EQ(object_parameter_setinfo(o, 22, 1, &focus), 0);
    EXPECT_EQ(object_attr_getlong(param(b), S("parameter_focus")), 0);
    // Code 35 is a notification and not a setting: it reads as one value but refuses to be
    // written.
    EXPECT_EQ(object_parameter_setinfo(o, 35, 1, &focus), -1);
    EXPECT_EQ(object_parameter_getinfo(o, 35, &n, &av), 0);
    EXPECT_EQ(n, 1);
    sysmem_freeptr(av);

    // The owner hears the change as an info code with the new value.
    atom shortname = Y("sn");
    object_attr_setvalueof(param(b), S("parameter_shortname"), 1, &shortname);
    param_notify_record r{};
    // Returns 1 when the message comes from the owner's own parameter and names an attribute that
    // has a code. The record then holds code 5, the short name, and a copy of the value.
    EXPECT_EQ(object_parameter_notify(o, S("x"), S("attr_modified"), param(b),
                                      object_attr_get(param(b), S("parameter_shortname")), &r),
              1);
    EXPECT_EQ(r.code, 5);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(atom_getsym(r.atoms), S("sn"));
    // The record's atoms are the caller's to free, and this is done before the record is used
    // again below.
    sysmem_freeptr(r.atoms);
    // Here the sender is the owner itself, so the message is not about the parameter: the result
    // is 0 and the code is set back to -1.
    EXPECT_EQ(object_parameter_notify(o, S("x"), S("attr_modified"), o, nullptr, &r), 0);
    EXPECT_EQ(r.code, -1);
}

// A client of the hub hears when a parameter joins, changes a setting or is dropped. The removal
// is told when the orphan is pruned, not when the box is deleted.
TEST_F(ParamBoxes, HubTellsItsClientsOfAddsAndRemoves)
{
    object *a = box("@parameter_enable 1");
    ASSERT_NE(a, nullptr);
    // Attached after the first box was made, so that box's messages are not in the record.
    auto *rec = static_cast<Recorder *>(object_new(S("nobox"), S("precorder")));
    object_attach_byptr_register(rec, hub(), S("nobox"));
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    EXPECT_GE(std::count(rec->seen->begin(), rec->seen->end(), "param_add"), 1);
    rec->seen->clear();
    object_attr_setlong(param(b), S("parameter_order"), 4);
    // One changed setting gives exactly one message.
    EXPECT_EQ(std::count(rec->seen->begin(), rec->seen->end(), "param_modify"), 1);
    rec->seen->clear();
    jpatcher_deleteobj(patcher_, b);
    gather_and_swap();  // prunes the orphan
    EXPECT_EQ(std::count(rec->seen->begin(), rec->seen->end(), "param_remove"), 1);
    long count = 0;
    object_method(hub(), S("getparamcount"), &count);
    // The first box is still there, so the hub has a parameter left after the other was removed.
    EXPECT_EQ(object_method(hub(), S("hasparameters")) != nullptr, true);
    object_detach_byptr(rec, hub());
    object_free(rec);
}

namespace {

// The calls in the order they happened, so one comparison checks both which methods ran and their
// order.
std::vector<std::string> g_calls;

// Runs before the real method, and what it returns is what the real method receives. Adding 1
// makes that visible.
atom_long pre_int(object *, atom_long v)
{
    g_calls.push_back("pre");
    return v + 1;
}
void real_int(object *, atom_long v)
{
    g_calls.push_back("real " + std::to_string(v));
}
void post_int(object *, atom_long)
{
    g_calls.push_back("post");
}

}  // namespace

// A message can be wrapped by a method before it and one after it. The wrapping applies to objects
// in parameter mode; without it the real method is called directly.
TEST_F(ParamBoxes, WrappedMessagesRunPreAndPostInParameterMode)
{
    ruvclass *c = valued_class();
    // Added to the class that other tests share, and before the boxes are made.
    ASSERT_EQ(class_parameter_addmethod(c, reinterpret_cast<method>(real_int), "int", 3,
                                        reinterpret_cast<method>(pre_int), reinterpret_cast<method>(post_int),
                                        atomtype_long, 0),
              0);
    object *on = box("@parameter_enable 1"), *off = box();
    ASSERT_TRUE(on && off);
    atom four = L(4);
    g_calls.clear();
    object_method_typed(owner(on), S("int"), 1, &four, nullptr);
    // The 4 that was sent arrives as 5, so the real method got the first method's result.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pre", "real 5", "post"}));
    g_calls.clear();
    object_method_typed(owner(off), S("int"), 1, &four, nullptr);
    // The same class and message without parameter mode: the 4 arrives unchanged and nothing runs
    // around it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"real 4"}));
}

}  // namespace paramtest

namespace paramtest {

// A subpatcher gets no hub of its own: its parameters go to the hub of the patcher at the top,
// under a path that runs through the holder box.
TEST_F(ParamBoxes, SubpatcherParametersRegisterWithTheTopPatchersHub)
{
    object *holder = box_in(patcher_, "p inner", "B");
    ASSERT_NE(holder, nullptr);
    jpatcher *inner = jpatcher_subpatcherfrombox_withindex(holder, 0);
    ASSERT_NE(inner, nullptr);
    object *a = box_in(inner, "ptval @parameter_enable 1", "A");
    ASSERT_NE(a, nullptr);
    rename(a, "depth");
    object *va = object_attr_get_own(owner(a), S("valueof"));
    ASSERT_NE(va, nullptr);
    // The holder's id, then "::", then the inner box's id. A plain subpatcher has no instance
    // number in its path.
    EXPECT_EQ(object_attr_getsym(va, S("parameter_path")), S("B::A"));
    // Asked with 0, so the question itself does not make a hub.
    EXPECT_EQ(parameter_get_hub_for_patcher(reinterpret_cast<object *>(inner), 0), nullptr);
    // Found from either patcher: both reach the top patcher's hub.
    EXPECT_EQ(object_parameter_get_param_object(reinterpret_cast<object *>(inner), S("depth")), param(a));
    gather_and_swap();
    EXPECT_EQ(object_parameter_get_param_object(reinterpret_cast<object *>(patcher_), S("depth")), param(a));
    EXPECT_EQ(param_hub_get_param_index(hub(), S("depth")), -1) << "a Blob gets no number";
}

// Parameters are addressed by long name in controller edits, so the case that needs care is an
// edit of that very name.
TEST_F(ParamBoxes, ControllerSetsAParameterAttributeUndoably)
{
    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    rename(b, "volume");
    gather_and_swap();
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(patcher_)));
    ASSERT_NE(c, nullptr);
    atom v = L(12);
    EXPECT_EQ(jpatchercontroller_setparameterattr(c, S("volume"), S("parameter_order"), 1, &v), 0);
    EXPECT_EQ(object_attr_getlong(param(b), S("parameter_order")), 12);
    // The order goes back to 0, the value it had before the edit.
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getlong(param(b), S("parameter_order")), 0);
    // A name that no parameter has makes the call fail.
    EXPECT_EQ(jpatchercontroller_setparameterattr(c, S("nosuch"), S("parameter_order"), 1, &v), -1);

    // A Name edit changes the name the parameter is found by: its undo names the
    // parameter by its name after the edit, and its redo by its name after the undo.
    auto longname = [&] { return std::string(object_attr_getsym(param(b), S("parameter_longname"))->name); };
    atom loud;
    atom_setsym(&loud, S("loud"));
    EXPECT_EQ(jpatchercontroller_setparameterattr(c, S("volume"), S("parameter_longname"), 1, &loud), 0);
    EXPECT_EQ(longname(), "loud");
    // At this point the parameter is found as "loud", so the undo has to look for that name to set
    // "volume" again.
    jpatchercontroller_undo(c);
    EXPECT_EQ(longname(), "volume");
    jpatchercontroller_redo(c);
    EXPECT_EQ(longname(), "loud");
    // A second undo after the redo shows that the names stay right over a full round and not just
    // the first time.
    jpatchercontroller_undo(c);
    EXPECT_EQ(longname(), "volume");
}

}  // namespace paramtest
