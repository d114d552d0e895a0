// Mappable classes: what a class's description makes of its parameter (toggles
// become Enum, fixed Int ranges), and the parameter's range and the object's own
// range attributes (minimum and maximum, or a size) following each other.
#include <string>
#include <vector>

#include "parameter_fixture.h"
#include "ruv/eventcontext.h"

namespace paramtest {

namespace {

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// A value-holding box class with range attributes of its own.
struct Ranged {
    // The object header has to stay the first member: the tests and ranged_free cast between
    // object and Ranged pointers, which works only while both share one address.
    object ob;
    void *obex;
    double value;
    double lo, hi;
    long size;
    // Written by learn_sethasrange and not by ranged_new. It is a char, so the setter takes a char
    // while the getter widens it to long.
    char hasrange;
};

// One slot for each K. Null means the class is not built yet; ranged_class fills the slot and
// ranged_new reads it to know what to allocate.
ruvclass *g_ranged[5] = {};

// The constructor receives only a symbol and atoms, nothing that points to its class, so K binds
// each instantiation to its own slot at compile time.
template <int K>
void *ranged_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Ranged *>(object_alloc(g_ranged[K]));
    if (!x) return nullptr;
    // Defaults go in before attr_args_process, so an @lo, @hi or @size typed in the box text
    // overrides them. The tests count on these numbers: ptmrange starts with the range 0 to 100.
    x->lo = 0;
    x->hi = 100;
    x->size = 8;
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}
void ranged_free(Ranged *x)
{
    object_parameter_free(reinterpret_cast<object *>(x));
}
long ranged_getvalueof(Ranged *x, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
    atom_setfloat(*av, x->value);
    return 0;
}
long ranged_setvalueof(Ranged *x, long ac, atom *av)
{
    // A message without atoms leaves the value as it was.
    if (ac > 0 && av) x->value = atom_getfloat(av);
    return 0;
}

template <int K>
ruvclass *ranged_class(const char *name, parameter_mappable_info info)
{
    // SetUp runs make_classes before every test, but a class can be registered and described only
    // once, so later calls return the class already built.
    if (g_ranged[K]) return g_ranged[K];
    ruvclass *c =
        class_new(name, M(ranged_new<K>), M(ranged_free), sizeof(Ranged), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Ranged, obex));
    class_addmethod(c, M(ranged_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, M(ranged_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("lo", S("float64"), 0, nullptr, nullptr, offsetof(Ranged, lo)));
    class_addattr(c, attr_offset_new("hi", S("float64"), 0, nullptr, nullptr, offsetof(Ranged, hi)));
    class_addattr(c, attr_offset_new("size", S("long"), 0, nullptr, nullptr, offsetof(Ranged, size)));
    class_register(S("box"), c);
    // The description comes after the value methods and the attributes, since a class that holds
    // no value is refused with -1 and the description may name "lo", "hi" or "size".
    EXPECT_EQ(class_parameter_mappable(c, &info), 0);
    g_ranged[K] = c;
    return c;
}

// What first and second mean depends on source: the names of the minimum and maximum attributes,
// the name of a size attribute, or a function that reports the range. The function pointers not
// set here stay null through the empty initializer.
parameter_mappable_info described(intptr_t flags, intptr_t source, void *first, void *second)
{
    parameter_mappable_info info{};
    info.flags = flags;
    info.source = source;
    info.first = first;
    info.second = second;
    return info;
}

long learn_hasrange(Ranged *x)
{
    return x->hasrange;
}
void learn_sethasrange(Ranged *x, char on)
{
    x->hasrange = on;
}
// Range getter for PARAM_RANGE_FUNCTIONS. It reports the object's current lo and hi, so a learned
// parameter starts from the defaults 0 and 100.
long learn_range(Ranged *x, double *lo, double *hi)
{
    *lo = x->lo;
    *hi = x->hi;
    return 0;
}

void make_classes()
{
    ranged_class<0>("ptmtoggle", described(PARAM_MAPPABLE_TOGGLE_OFFON, 0, nullptr, nullptr));
    ranged_class<1>("ptmbyte", described(PARAM_MAPPABLE_INT_255, 0, nullptr, nullptr));
    ranged_class<2>("ptmrange", described(PARAM_MAPPABLE_INT_RANGE | PARAM_MAPPABLE_HAS_SOURCE,
                                          PARAM_RANGE_MINMAX, S("lo"), S("hi")));
    ranged_class<3>("ptmsize", described(PARAM_MAPPABLE_ENUM, PARAM_RANGE_SIZE, S("size"), nullptr));
    parameter_mappable_info learn = described(PARAM_MAPPABLE_HAS_SOURCE, PARAM_RANGE_FUNCTIONS,
                                              reinterpret_cast<void *>(learn_range), nullptr);
    learn.hasrange_get = M(learn_hasrange);
    learn.hasrange_set = M(learn_sethasrange);
    ranged_class<4>("ptmlearn", learn);
}

// Converts atom by atom, so that each item becomes a string of its own: a range of 0 and 255 gives
// "0" and "255", not "0 255". Both the text of each atom and the array are freed here, and an
// attribute that yields nothing gives an empty vector.
std::vector<std::string> texts(object *x, const char *attr)
{
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(x, S(attr), &n, &av);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) {
        char *t = nullptr;
        long size = 0;
        atom_gettext(1, av + i, &size, &t, 0);
        out.push_back(t ? t : "");
        sysmem_freeptr(t);
    }
    sysmem_freeptr(av);
    return out;
}

std::vector<double> numbers(object *x, const char *attr)
{
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(x, S(attr), &n, &av);
    std::vector<double> out;
    for (long i = 0; i < n; ++i) out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

// Takes the vector by value because the attribute setter wants a pointer to atoms it could modify,
// and so callers can pass a braced list.
void set_range(object *p, std::vector<atom> range)
{
    object_attr_setvalueof(p, S("parameter_range"), static_cast<long>(range.size()), range.data());
}

atom Fl(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

using Strings = std::vector<std::string>;

}  // namespace

class ParamMappable : public ParamPatcher {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the classes must exist before made() can put a box
        // of one in the patcher.
        ParamPatcher::SetUp();
        make_classes();
    }
    object *made(const char *cls)
    {
        const std::string text = std::string(cls) + " @parameter_enable 1";
        // Each box gets a fresh id, so one test can make several boxes in the same patcher.
        const std::string id = "obj-" + std::to_string(next_id_++);
        return box_in(patcher_, text.c_str(), id.c_str());
    }
};

TEST_F(ParamMappable, DescriptionsGiveTypesAndFixedRanges)
{
    object *toggle = made("ptmtoggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(object_attr_getlong(param(toggle), S("parameter_type")), PARAM_TYPE_ENUM);
    EXPECT_EQ(texts(param(toggle), "parameter_enum"), (Strings{"off", "on"}));
    // For an enum the range reads back as the item texts, not as a pair of numbers.
    EXPECT_EQ(texts(param(toggle), "parameter_range"), (Strings{"off", "on"}));
    EXPECT_EQ(object_attr_getlong(owner(toggle), S("##parameter_hasminmax##")), 1);
    EXPECT_EQ(object_attr_attr_getlong(owner(toggle), S("##parameter_minmax##"), S("invisible")), 1);

    object *byte = made("ptmbyte");
    ASSERT_NE(byte, nullptr);
    object *p = param(byte);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), PARAM_TYPE_INT);
    EXPECT_EQ(texts(p, "parameter_range"), (Strings{"0", "255"}));
    // The range is fixed: a new one from the parameter side reads the owner's back.
    set_range(p, {Fl(10), Fl(40)});
    EXPECT_EQ(texts(p, "parameter_range"), (Strings{"0", "255"}));
    EXPECT_EQ(object_attr_attr_getlong(owner(byte), S("##parameter_minmax##"), S("readonly")), 1);

    // A class described twice, or a class that holds no value, is left alone.
    parameter_mappable_info again = described(PARAM_MAPPABLE_INT_127, 0, nullptr, nullptr);
    EXPECT_EQ(class_parameter_mappable(g_ranged[1], &again), -1);
    EXPECT_EQ(class_parameter_mappable(recorder_class(), &again), -1);
}

TEST_F(ParamMappable, MinimumAndMaximumAttributesFollowTheParameterRange)
{
    object *b = made("ptmrange");
    ASSERT_NE(b, nullptr);
    object *p = param(b), *o = owner(b);
    auto *x = reinterpret_cast<Ranged *>(o);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), PARAM_TYPE_INT);
    EXPECT_EQ(texts(p, "parameter_range"), (Strings{"0", "100"}));
    EXPECT_EQ(object_attr_attr_getlong(o, S("##parameter_minmax##"), S("readonly")), 0);

    // Set through the attribute, not by writing x->hi, because the parameter follows attribute
    // changes.
    object_attr_setfloat(o, S("hi"), 50);
    EXPECT_EQ(x->hi, 50);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 50);

    // Given in reverse on purpose: 40 and 10 must arrive sorted, as lo 10 and hi 40, on the object
    // and on the parameter alike.
    set_range(p, {Fl(40), Fl(10)});
    EXPECT_EQ(x->lo, 10);
    EXPECT_EQ(x->hi, 40);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), 10);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 40);
    EXPECT_EQ(numbers(o, "##parameter_minmax##"), (std::vector<double>{10, 40}));

    // The owner sets its own range through the hidden attribute as well.
    atom range[2] = {Fl(5), Fl(20)};
    object_attr_setvalueof(o, S("##parameter_minmax##"), 2, range);
    EXPECT_EQ(x->lo, 5);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), 5);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 20);
}

TEST_F(ParamMappable, SizeAttributeGivesTheEnumItems)
{
    object *b = made("ptmsize");
    ASSERT_NE(b, nullptr);
    object *p = param(b), *o = owner(b);
    auto *x = reinterpret_cast<Ranged *>(o);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), PARAM_TYPE_ENUM);
    object_attr_setlong(o, S("size"), 8);
    EXPECT_EQ(texts(p, "parameter_enum"), (Strings{"0", "1", "2", "3", "4", "5", "6", "7"}));
    // A size of n gives the items 0 to n - 1, so 4 yields "0" to "3" and a minimum and maximum of
    // 0 and 3.
    object_attr_setlong(o, S("size"), 4);
    EXPECT_EQ(x->size, 4);
    EXPECT_EQ(texts(p, "parameter_enum"), (Strings{"0", "1", "2", "3"}));
    EXPECT_EQ(numbers(o, "##parameter_minmax##"), (std::vector<double>{0, 3}));

    // Items from the parameter side set the size.
    set_range(p, {Fl(0), Fl(1), Fl(2), Fl(3), Fl(4), Fl(5)});
    // The reverse direction counts the items: the six atoms 0 to 5 make the size 6.
    EXPECT_EQ(x->size, 6);
    EXPECT_EQ(texts(p, "parameter_enum").size(), 6u);
}

TEST_F(ParamMappable, AnObjectMadeWhileAMappingIsLearnedTakesItsOwnRange)
{
    object *plain = made("ptmlearn");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(reinterpret_cast<Ranged *>(owner(plain))->hasrange, 0);
    // With hasrange at 0 the class offers no range, and the parameter stays a blob instead of
    // becoming a float.
    EXPECT_EQ(object_attr_getlong(param(plain), S("parameter_type")), PARAM_TYPE_BLOB);

    EXPECT_EQ(object_parameter_enable_inmapping(), 0);
    // The box must be created between begin and end, since object_parameter_enable_inmapping
    // reports 1 only while the event context is open.
    eventcontext_begin(16, 4096, nullptr, nullptr);
    EXPECT_EQ(object_parameter_enable_inmapping(), 1);
    object *learned = made("ptmlearn");
    // Closed before the next ASSERT, which would otherwise return from the test with the context
    // still open.
    eventcontext_end();
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(reinterpret_cast<Ranged *>(owner(learned))->hasrange, 1);
    object *p = param(learned);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), PARAM_TYPE_FLOAT);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), 0);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 100);
    // Without a range setter the range is the object's alone.
    EXPECT_EQ(object_attr_attr_getlong(owner(learned), S("##parameter_minmax##"), S("readonly")), 1);
}

TEST(ParamMappableHelpers, ToggleItems)
{
    long n = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_parameter_enum_toggle_zeroone(nullptr, &n, &av), 0);
    // An ASSERT, because the lines after it read two atoms from the array.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getlong(av), 0);
    EXPECT_EQ(atom_getlong(av + 1), 1);
    sysmem_freeptr(av);
    // The first array has been freed, so the pointer and count are cleared before the next call
    // gets them.
    n = 0;
    av = nullptr;
    EXPECT_EQ(object_parameter_enum_toggle_offon(nullptr, &n, &av), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(atom_getsym(av)->name, "off");
    EXPECT_STREQ(atom_getsym(av + 1)->name, "on");
    sysmem_freeptr(av);
    EXPECT_EQ(object_parameter_enum_toggle_offon(nullptr, nullptr, nullptr), -1);
}

}  // namespace paramtest
