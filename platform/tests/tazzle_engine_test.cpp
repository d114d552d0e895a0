// The video-matrix engine through its C interface: classes with methods, attributes and
// interface objects; registration, attachment and notification; matrices made from
// info records, read back, copied with scaling, plane maps, ranges and type conversion;
// bad info making no matrix; and the kernel reaching engine objects through the
// engine's bound object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"

namespace {

// Drops the function's signature so that any handler can be handed to the engine. Nothing checks
// the parameters after that, so the method type or attribute slot given at registration has to
// match what the function really takes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(fn);
}

symbol *S(const char *s)
{
    return gensym(s);
}

// A class of the tests: a long, a float, a symbol, a long array with its count, and an
// interface object that answers what the class lacks.
struct Thing {
    // Has to stay the first member: the same address is used as a Thing and, in the console test,
    // as a plain object.
    object ob;
    long number;
    float level;
    symbol *label;
    // How many entries of values are in use. The values attribute is given this field's offset and
    // updates it: writing three numbers sets it to 3.
    long count;
    long values[4];
    // Made in thing_new and released in thing_free. The engine reads the pointer through the
    // offset given to tzl_class_addinterface.
    void *inner;
    // Serves two ends: level_set counts its calls here, and the mainvalue attribute uses the same
    // field as its storage, so a test can see when a write from another thread lands.
    long setter_calls;
    long ramp_count;
    float ramp[40];
    // Borrowed, not freed by thing_free. A client has to point it at a live vector before it is
    // notified, because thing_notify writes through it directly.
    std::vector<std::string> *heard;
};

// Also the marker that the classes exist: make_classes returns early once it is set.
t_tzl_class *g_thing = nullptr;
t_tzl_class *g_inner = nullptr;

// The symbol argument is optional, so null arrives when the caller gives none and the label
// becomes "none". The inner class has to be registered by now, since each Thing makes an inner
// object of its own.
void *thing_new(symbol *label)
{
    auto *x = static_cast<Thing *>(tzl_object_alloc(g_thing));
    x->label = label ? label : S("none");
    x->inner = tzl_object_new(S("tazzle_test_inner"));
    return x;
}

// Releases only what thing_new made besides the record; the record itself comes from
// tzl_object_alloc and is not freed here.
void thing_free(Thing *x)
{
    if (x->inner) tzl_object_free(x->inner);
}

// Gets its argument untyped and answers a number in the pointer's bits. With number 3 and argument
// 5 the result is 5 * 2 + 3 = 13.
void *thing_twice(Thing *x, long v)
{
    return reinterpret_cast<void *>(v * 2 + x->number);
}

// Folds the first atom and the count into one number so that a single check covers both: atoms 7
// and 8 give 7 * 10 + 2 = 72. No atoms give -1.
void *thing_atoms(Thing *x, symbol *, long argc, atom *argv)
{
    x->number = argc > 0 ? atom_getlong(argv) * 10 + argc : -1;
    return nullptr;
}

// The answer leaves through rv, not through the returned pointer. Adding number shows that the
// call reached this very object.
void *thing_answer(Thing *x, symbol *, long argc, atom *, atom *rv)
{
    atom_setlong(rv, argc + x->number);
    return nullptr;
}

// Records each deferred call: its selector and first atom.
std::vector<std::string> g_deferred_calls;

// One body stands behind later, latest and soon, so the recorded selector is what tells the three
// apart. A call without atoms is recorded with -1.
void *thing_later(Thing *, symbol *s, long argc, atom *argv)
{
    g_deferred_calls.push_back(std::string(s->name) + " " + std::to_string(argc ? atom_getlong(argv) : -1));
    return nullptr;
}

// The sender symbol is the name the sender is registered under, not its class. The data pointer is
// read as a C string, so a notifier has to pass one.
void *thing_notify(Thing *x, symbol *sender, symbol *msg, void *, void *data)
{
    x->heard->push_back(std::string(sender->name) + ":" + msg->name + ":" + static_cast<const char *>(data));
    return nullptr;
}

// Counts the call before checking it, so refused writes are counted too. The error code it returns
// is what the writer gets back from tzl_attr_setfloat.
ruv_err level_set(Thing *x, void *, long ac, atom *av)
{
    ++x->setter_calls;
    if (ac < 1) return TZL_ERR_GENERIC;
    const double v = atom_getfloat(av);
    if (v < 0) return TZL_ERR_GENERIC;  // refused: the value stays
    x->level = (float)v;
    return 0;
}

// A getter that answers three atoms of its own, whatever room it is given.
ruv_err squares_get(Thing *x, void *, long *ac, atom **av)
{
    *av = static_cast<atom *>(tzl_getbytes(3 * (long)sizeof(atom)));
    // Squares times number: with number 2 the three atoms are 2, 8 and 18, which a reader can tell
    // apart by position.
    for (long i = 0; i < 3; ++i) atom_setlong(*av + i, (i + 1) * (i + 1) * x->number);
    *ac = 3;
    return 0;
}

void *inner_new()
{
    return tzl_object_alloc(g_inner);
}

// Adds 1000 so that an answer from the inner object cannot be mistaken for one from thing_twice.
void *inner_secret(void *, long v)
{
    return reinterpret_cast<void *>(v + 1000);
}

// The record behind Thing's inner pointer. Tests read depth directly to prove that an attribute
// written on the outer object landed here.
struct InnerRecord {
    object ob;
    long depth;
};

// Registers both classes once for the whole process, the inner one first because a Thing cannot be
// built without it.
void make_classes()
{
    if (g_thing) return;
    // No free method is given because an InnerRecord owns nothing beyond its own memory.
    g_inner = tzl_class_new("tazzle_test_inner", M(inner_new), nullptr, sizeof(InnerRecord), 0);
    // The private type hands over the arguments as they were passed, without atoms or conversion,
    // which is what a handler taking a bare long needs.
    tzl_class_addmethod(g_inner, M(inner_secret), "secret", (long)TZL_METHOD_PRIVATE);
    // The values after the class name are the attribute's name, type, flags, getter, setter and
    // offset. Integers are written as long, with 0L or a cast, because this call takes arguments
    // of varying number and type, where a plain int could be read at the wrong width.
    tzl_class_addattr(g_inner, tzl_object_new(S("tzl_attr_offset"), S("depth"), S("long"), 0L, nullptr,
                                              nullptr, (long)offsetof(InnerRecord, depth)));
    ASSERT_EQ(tzl_class_register(g_inner), 0);

    g_thing = tzl_class_new("tazzle_test_thing", M(thing_new), M(thing_free), sizeof(Thing),
                            (long)TZL_NEW_OPTIONAL_SYMBOL);
    // The three types here match three signatures: raw arguments, a selector with atoms, and a
    // selector with atoms plus a place for the answer. Changing a type without its handler would
    // misread the arguments.
    tzl_class_addmethod(g_thing, M(thing_twice), "twice", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(g_thing, M(thing_atoms), "atoms", (long)TZL_METHOD_ATOMS);
    tzl_class_addmethod(g_thing, M(thing_answer), "answer", (long)TZL_METHOD_TYPED_ANSWER);
    tzl_class_addmethod(g_thing, M(thing_notify), "notify", (long)TZL_METHOD_PRIVATE);
    // The three deferring types share one handler: later keeps each call, latest lets a new call
    // replace the waiting one, and soon uses the plain deferral.
    tzl_class_addmethod(g_thing, M(thing_later), "later", (long)TZL_METHOD_DEFER_LOW);
    tzl_class_addmethod(g_thing, M(thing_later), "latest", (long)TZL_METHOD_DEFER_LOW_REPLACE);
    tzl_class_addmethod(g_thing, M(thing_later), "soon", (long)TZL_METHOD_DEFER);
    // Both flags move access from other threads to the main thread. With no getter or setter of
    // its own, the write goes straight into setter_calls.
    tzl_class_addattr(g_thing, tzl_object_new(S("tzl_attr_offset"), S("mainvalue"), S("long"),
                                              (long)(TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET), nullptr,
                                              nullptr, (long)offsetof(Thing, setter_calls)));
    tzl_class_addattr(g_thing, tzl_object_new(S("tzl_attr_offset"), S("number"), S("long"), 0L, nullptr,
                                              nullptr, (long)offsetof(Thing, number)));
    // Only a setter is given, so reads come straight from the field while writes can be refused.
    tzl_class_addattr(g_thing, tzl_object_new(S("tzl_attr_offset"), S("level"), S("float32"), 0L, nullptr,
                                              M(level_set), (long)offsetof(Thing, level)));
    tzl_class_addattr(g_thing,
                      tzl_object_new(S("tzl_attr_offset"), S("label"), S("symbol"), (long)TZL_ATTR_READONLY,
                                     nullptr, nullptr, (long)offsetof(Thing, label)));
    // Array attributes take a maximum before the flags and end with two offsets, first the count
    // field and then the data.
    tzl_class_addattr(
        g_thing, tzl_object_new(S("tzl_attr_offset_array"), S("values"), S("long"), 4L, 0L, nullptr, nullptr,
                                (long)offsetof(Thing, count), (long)offsetof(Thing, values)));
    tzl_class_addattr(
        g_thing, tzl_object_new(S("tzl_attr_offset_array"), S("ramp"), S("float32"), 40L, 0L, nullptr,
                                nullptr, (long)offsetof(Thing, ramp_count), (long)offsetof(Thing, ramp)));
    // The getter answers the count along with the atoms, so 0 stands where the other arrays give
    // the offset of a count field.
    tzl_class_addattr(g_thing, tzl_object_new(S("tzl_attr_offset_array"), S("squares"), S("long"), 3L, 0L,
                                              M(squares_get), nullptr, 0L, (long)offsetof(Thing, number)));
    // Passes the offset of the pointer, not an object, so each Thing forwards to its own inner
    // object.
    tzl_class_addinterface(g_thing, g_inner, (long)offsetof(Thing, inner), 0);
    ASSERT_EQ(tzl_class_register(g_thing), 0);
}

class TazzleEngine : public ::testing::Test {
protected:
    // Runs before each test of the fixture; after the first one make_classes returns at once.
    void SetUp() override { make_classes(); }
};

// The steps build on one another: number goes from 3 to 72 through atoms, is added to by answer,
// and ends at 7 through its attribute.
TEST_F(TazzleEngine, ObjectsAnswerTheirMethodsAndTheirInterfaceObjects)
{
    auto *x = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), S("first")));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(tzl_object_classname(x), S("tazzle_test_thing"));
    EXPECT_EQ(x->label, S("first"));
    x->number = 3;
    EXPECT_EQ(tzl_object_method(x, S("twice"), 5L), reinterpret_cast<void *>(13));
    // The interface object answers what the class lacks, on its own record.
    EXPECT_EQ(tzl_object_method(x, S("secret"), 1L), reinterpret_cast<void *>(1001));
    // A call to a missing method answers null, yet looking that method up gives a function. A
    // non-null lookup is therefore no proof that the class has the method.
    EXPECT_EQ(tzl_object_method(x, S("missing"), 1L), nullptr);
    EXPECT_NE(tzl_object_getmethod(x, S("missing")), nullptr);
    EXPECT_EQ(tzl_object_getmethod(x, S("twice")), M(thing_twice));
    // Direct calls: only the class's own methods the engine calls with their arguments.
    EXPECT_EQ(tzl_object_getmethod_direct(x, S("twice")), M(thing_twice));
    // Each name falls out for its own reason: two take atoms, later is deferred, secret belongs to
    // the interface object and missing is nobody's.
    for (const char *other : {"atoms", "answer", "later", "secret", "missing"})
        EXPECT_EQ(tzl_object_getmethod_direct(x, S(other)), nullptr) << other;

    atom args[2];
    atom_setlong(&args[0], 7);
    atom_setlong(&args[1], 8);
    EXPECT_EQ(tzl_object_method_typed(x, S("atoms"), 2, args, nullptr), 0);
    EXPECT_EQ(x->number, 72);
    atom rv;
    EXPECT_EQ(tzl_object_method_typed(x, S("answer"), 2, args, &rv), 0);
    // Two atoms plus the 72 left by the call before.
    EXPECT_EQ(atom_getlong(&rv), 74);
    EXPECT_NE(tzl_object_method_typed(x, S("nothing_here"), 0, nullptr, nullptr), 0);
    // The attribute of a typed message's name is set.
    EXPECT_EQ(tzl_object_method_typed(x, S("number"), 1, args, nullptr), 0);
    EXPECT_EQ(x->number, 7);

    EXPECT_EQ(tzl_object_new(S("tazzle_test_no_such_class")), nullptr);
    tzl_object_free(x);
}

// A freed object, or memory that never held one, is no engine object: asking about it
// answers nothing and reads none of it.
TEST_F(TazzleEngine, AFreedObjectIsNoObjectAnyMore)
{
    auto *x = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), S("gone")));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(tzl_object_is(x), 1);
    tzl_object_free(x);
    EXPECT_EQ(tzl_object_is(x), 0);
    EXPECT_EQ(tzl_object_classname(x), S(""));
    EXPECT_EQ(tzl_object_method(x, S("twice"), 5L), nullptr);
    // A second free reports an error instead of 0, so the result can be checked.
    EXPECT_NE(tzl_object_free(x), 0);
    long plain[8] = {};
    EXPECT_EQ(tzl_object_is(plain), 0);
    EXPECT_EQ(tzl_object_is(nullptr), 0);
}

// Checks after each write both the return code and the field itself, so that a refused write is
// seen to leave the old value.
TEST_F(TazzleEngine, AttributesReadAndWriteThroughGettersAndSetters)
{
    auto *x = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(tzl_attr_setlong(x, S("number"), 42), 0);
    EXPECT_EQ(x->number, 42);
    EXPECT_EQ(tzl_attr_getlong(x, S("number")), 42);

    EXPECT_EQ(tzl_attr_setfloat(x, S("level"), 0.5), 0);
    EXPECT_FLOAT_EQ(x->level, 0.5f);
    EXPECT_EQ(tzl_attr_setfloat(x, S("level"), -1), TZL_ERR_GENERIC);  // the setter's answer
    EXPECT_FLOAT_EQ((float)tzl_attr_getfloat(x, S("level")), 0.5f);
    // The accepted 0.5 and the refused -1 both went through the setter; reading the attribute did
    // not.
    EXPECT_EQ(x->setter_calls, 2);

    EXPECT_EQ(tzl_attr_getsym(x, S("label")), S("none"));
    EXPECT_NE(tzl_attr_setsym(x, S("label"), S("other")), 0);  // read-only
    EXPECT_EQ(x->label, S("none"));

    const long in[] = {4, 5, 6};
    EXPECT_EQ(tzl_attr_setlong_array(x, S("values"), 3, in), 0);
    EXPECT_EQ(x->count, 3);
    long out[4] = {};
    EXPECT_EQ(tzl_attr_getlong_array(x, S("values"), 4, out), 3);
    EXPECT_EQ(std::vector<long>(out, out + 3), (std::vector<long>{4, 5, 6}));
    // Six values for an attribute that holds four: the write still answers 0 and the surplus is
    // dropped, so success does not mean that everything was stored.
    const long many[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(tzl_attr_setlong_array(x, S("values"), 6, many), 0);
    EXPECT_EQ(tzl_attr_getlong_array(x, S("values"), 2, out), 2);  // at most max read
    EXPECT_EQ(tzl_attr_getlong_array(x, S("values"), 4, out), 4);  // the attribute's maximum kept

    // The interface object's attribute; a missing one reads 0.
    EXPECT_EQ(tzl_attr_setlong(x, S("depth"), 9), 0);
    EXPECT_EQ(static_cast<InnerRecord *>(x->inner)->depth, 9);
    // A missing attribute reads like a stored 0. To tell the two apart, look the attribute up with
    // tzl_class_attr_get, as below.
    EXPECT_EQ(tzl_attr_getlong(x, S("nothing")), 0);
    EXPECT_EQ(tzl_attr_getsym(x, S("nothing")), S(""));
    EXPECT_NE(tzl_class_attr_get(g_thing, S("values")), nullptr);
    EXPECT_EQ(tzl_class_attr_get(g_thing, S("nothing")), nullptr);
    tzl_object_free(x);
}

// Arrays longer than a reader keeps on its stack, and a getter answering atoms of its own,
// read whole or cut at the count asked for.
TEST_F(TazzleEngine, ArrayReadsOfAnyLengthAndFromGettersWithAtomsOfTheirOwn)
{
    auto *x = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    ASSERT_NE(x, nullptr);
    std::vector<float> ramp(40);
    // Steps of a half are exact in a float, so the reads below can be compared for equality.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = (float)i * 0.5f;
    ASSERT_EQ(tzl_attr_setfloat_array(x, S("ramp"), 40, ramp.data()), 0);
    x->number = 2;
    struct Case {
        const char *attr;
        // The room offered and the count expected back, which is the smaller of that room and the
        // attribute's own length.
        long max, read;
        std::vector<float> first;  // the first values read
    };
    // Ramp is read at its full length, cut at 33, and with room for 60 where only 40 exist;
    // squares is read the same three ways around its length of 3.
    const Case cases[] = {{"ramp", 40, 40, {0, 0.5f}},   {"ramp", 33, 33, {0, 0.5f}}, {"ramp", 60, 40, {0}},
                          {"squares", 3, 3, {2, 8, 18}}, {"squares", 2, 2, {2, 8}},   {"squares", 8, 3, {2}}};
    for (const Case &c : cases) {
        // Filled with -1, a value neither attribute holds, so a write past the last value read
        // would show.
        std::vector<float> out((size_t)c.max, -1);
        EXPECT_EQ(tzl_attr_getfloat_array(x, S(c.attr), c.max, out.data()), c.read) << c.attr << " " << c.max;
        EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + (long)c.first.size()), c.first) << c.attr;
        // Without this condition the index would lie past the end of out when the read fills it.
        if (c.read < c.max) {
            EXPECT_EQ(out[(size_t)c.read], -1) << c.attr << ": nothing past what was read";
        }
        std::vector<atom> atoms((size_t)c.max);
        EXPECT_EQ(tzl_attr_getatoms(x, S(c.attr), c.max, atoms.data()), c.read) << c.attr;
        // Checks the last atom read, where a wrong cut would show. For squares with number 2 that
        // is 2 * 3 * 3 = 18 after three values and 2 * 2 * 2 = 8 after two.
        EXPECT_FLOAT_EQ(
            (float)atom_getfloat(&atoms[(size_t)c.read - 1]),
            std::string(c.attr) == "ramp" ? ramp[(size_t)c.read - 1] : 2.0f * (float)(c.read * c.read))
            << c.attr;
    }
    // Reading an array attribute as a single long gives its first value, 1 * 1 * 2.
    EXPECT_EQ(tzl_attr_getlong(x, S("squares")), 2);
    tzl_object_free(x);
}

// Only client gets a heard vector, because it is the only object ever attached.
TEST_F(TazzleEngine, RegisteredObjectsTellTheirAttachedClients)
{
    std::vector<std::string> heard;
    auto *sender = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    auto *client = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    auto *other = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    client->heard = &heard;
    // Attaching before the name is registered still reaches the object registered later.
    EXPECT_EQ(tzl_object_attach(S("tazzle_test_source"), client), nullptr);
    EXPECT_EQ(tzl_object_register(sender, S("tazzle_test_source")), sender);
    // A name already held is refused with null and its holder stays. That leaves other without a
    // name, so its notification below reaches no one.
    EXPECT_EQ(tzl_object_register(other, S("tazzle_test_source")), nullptr);  // taken
    EXPECT_EQ(tzl_object_findregistered(S("tazzle_test_source")), sender);
    tzl_object_notify(sender, S("changed"), const_cast<char *>("one"));
    tzl_object_notify(other, S("changed"), const_cast<char *>("unregistered"));
    EXPECT_EQ(tzl_object_detach(S("tazzle_test_source"), client), 0);
    tzl_object_notify(sender, S("changed"), const_cast<char *>("two"));
    // One entry proves three things at once: the early attachment worked, the unregistered sender
    // was silent, and nothing arrived after the detach.
    EXPECT_EQ(heard, (std::vector<std::string>{"tazzle_test_source:changed:one"}));
    tzl_object_free(sender);
    // Freeing a registered object also gives up its name, so no lookup can find the dead sender.
    EXPECT_EQ(tzl_object_findregistered(S("tazzle_test_source")), nullptr);
    tzl_object_free(client);
    tzl_object_free(other);
}

// Starts from the engine's defaults, then sets the parts a test cares about; whatever is not set
// here keeps its default.
t_tzl_matrix_info info_of(const char *type, long planes, std::vector<long> dims)
{
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    info.type = S(type);
    info.planecount = planes;
    info.dimcount = (long)dims.size();
    // Copies at most 32 sizes to stay inside dim, while dimcount keeps the real length. A list of
    // 33 therefore yields an info that claims 33 dimensions without writing past the array.
    for (size_t i = 0; i < dims.size() && i < 32; ++i) info.dim[i] = dims[i];
    return info;
}

// Answers null when the engine refuses the info. The caller owns the matrix and frees it with
// tzl_object_free.
void *make_matrix(const t_tzl_matrix_info &info)
{
    return tzl_object_new(S("tzl_matrix"), &info);
}

// The matrix writes the address into p. The block belongs to the matrix, so the pointer is good
// only while the matrix lives.
char *data_of(void *m)
{
    char *p = nullptr;
    tzl_object_method(m, S("getdata"), &p);
    return p;
}

TEST_F(TazzleEngine, MatricesKeepTheirInfoAndData)
{
    void *m = make_matrix(info_of("float32", 3, {5, 4}));
    ASSERT_NE(m, nullptr);
    t_tzl_matrix_info got{};
    tzl_object_method(m, S("getinfo"), &got);
    EXPECT_EQ(got.type, S("float32"));
    EXPECT_EQ(got.dimcount, 2);
    EXPECT_EQ(got.dim[0], 5);
    EXPECT_EQ(got.dim[1], 4);
    EXPECT_EQ(got.planecount, 3);
    // Strides are in bytes: 3 planes of 4-byte floats make a 12-byte cell, 5 cells a 60-byte row
    // and 4 rows 240 bytes, which is also 60 floats.
    EXPECT_EQ(got.dimstride[0], 12);
    EXPECT_EQ(got.dimstride[1], 60);
    EXPECT_EQ(got.size, 240);
    char *data = data_of(m);
    ASSERT_NE(data, nullptr);
    for (long i = 0; i < 60; ++i) EXPECT_EQ(reinterpret_cast<float *>(data)[i], 0.f);  // made clear

    // One more dimension but fewer bytes: 4-byte cells, 8-byte rows, 16 bytes per 2 by 2 slice and
    // 32 in total.
    t_tzl_matrix_info bigger = info_of("char", 4, {2, 2, 2});
    EXPECT_EQ(tzl_object_method(m, S("setinfo"), &bigger), nullptr);
    tzl_object_method(m, S("getinfo"), &got);
    EXPECT_EQ(got.size, 32);
    EXPECT_EQ(got.dimstride[2], 16);
    // Each lock call answers the state before it: null for unlocked at first, then 1 when the lock
    // is taken off.
    EXPECT_EQ(tzl_object_method(m, S("lock"), 1L), nullptr);
    EXPECT_EQ(tzl_object_method(m, S("lock"), 0L), reinterpret_cast<void *>(1));
    EXPECT_EQ(tzl_object_method(m, S("register"), S("tazzle_test_matrix")), m);
    EXPECT_EQ(tzl_object_findregistered(S("tazzle_test_matrix")), m);
    tzl_object_free(m);
}

TEST_F(TazzleEngine, BadInfoMakesNoMatrix)
{
    // Each entry breaks one rule and keeps the rest ordinary, so a refusal can be traced to the
    // rule that what names.
    struct Case {
        const char *what;
        t_tzl_matrix_info info;
    };
    // Sizes of 1 keep the total at a single cell, so only the number of dimensions can be the
    // reason for refusal.
    std::vector<long> many(33, 1);
    const Case cases[] = {
        {"33 dimensions", info_of("char", 4, many)},
        {"no dimensions", info_of("char", 4, {})},
        {"33 planes", info_of("char", 33, {2, 2})},
        {"no planes", info_of("char", 0, {2, 2})},
        {"negative size", info_of("char", 4, {2, -3})},
        {"unknown type", info_of("float16", 4, {2, 2})},
        {"too large", info_of("float64", 32, {1L << 20, 1L << 20, 1L << 20})},
    };
    for (const Case &c : cases) {
        t_tzl_matrix_info info = c.info;
        if (std::string(c.what) == "33 dimensions") info.dimcount = 33;
        EXPECT_EQ(make_matrix(info), nullptr) << c.what;
    }
    void *m = make_matrix(info_of("char", 1, {2}));
    ASSERT_NE(m, nullptr);
    t_tzl_matrix_info bad = info_of("char", 4, {2, -1});
    // On a living matrix, bad info is answered with something other than null, and the old shape
    // stays: the checks below still find one dimension of 2 and one plane.
    EXPECT_NE(tzl_object_method(m, S("setinfo"), &bad), nullptr);
    t_tzl_matrix_info got{};
    tzl_object_method(m, S("getinfo"), &got);
    EXPECT_EQ(got.dim[0], 2);
    EXPECT_EQ(got.planecount, 1);
    tzl_object_free(m);
}

TEST_F(TazzleEngine, FromMatrixScalesNearestAndLinear)
{
    // One plane of char, 2 by 1: 0 and 200, copied to 4 by 1.
    void *src = make_matrix(info_of("char", 1, {2, 1}));
    // With one char plane a cell is one byte, so index 1 is the second cell. The first is 0
    // because new matrices are clear.
    reinterpret_cast<unsigned char *>(data_of(src))[1] = 200;
    void *dst = make_matrix(info_of("char", 1, {4, 1}));
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    tzl_object_method(dst, S("frommatrix"), src, &conv);
    const auto *d = reinterpret_cast<unsigned char *>(data_of(dst));
    // Twice as many cells, so each source cell fills two neighbours.
    EXPECT_EQ(std::vector<int>(d, d + 4), (std::vector<int>{0, 0, 200, 200}));
    conv.flags = TZL_COPY_INTERP;
    tzl_object_method(dst, S("frommatrix"), src, &conv);
    // Cell centres are what is matched: the four targets sit at -0.25, 0.25, 0.75 and 1.25 in the
    // source. The outer two are held to the edge, giving 0 and 200, and the inner two give a
    // quarter and three quarters of 200.
    EXPECT_EQ(std::vector<int>(d, d + 4), (std::vector<int>{0, 50, 150, 200}));
    tzl_object_free(src);
    tzl_object_free(dst);
}

TEST_F(TazzleEngine, FromMatrixConvertsTypesMapsPlanesAndKeepsToRanges)
{
    // 4-plane char cells: alpha, red, green, blue.
    void *src = make_matrix(info_of("char", 4, {2, 2}));
    auto *s = reinterpret_cast<unsigned char *>(data_of(src));
    // The values run from 0 to 150, so they fit a byte and each names its own place: cell n, plane
    // p holds (4 * n + p) * 10.
    for (int i = 0; i < 16; ++i) s[i] = (unsigned char)(i * 10);
    void *f = make_matrix(info_of("float32", 4, {2, 2}));
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    // The index is the destination plane and the value the source plane, so this map reverses the
    // four planes.
    conv.planemap[0] = 3, conv.planemap[1] = 2, conv.planemap[2] = 1, conv.planemap[3] = 0;
    tzl_object_method(f, S("frommatrix"), src, &conv);
    const auto *fv = reinterpret_cast<float *>(data_of(f));
    // Plane 0 comes from source plane 3, which holds 30; char values turn into floats by division
    // by 255.
    EXPECT_FLOAT_EQ(fv[0], 30 / 255.f);
    EXPECT_FLOAT_EQ(fv[3], 0.f);
    EXPECT_FLOAT_EQ(fv[4 * 3 + 1], 140 / 255.f);  // cell (1, 1), plane 1 from plane 2

    // Back to char: by 255, clipped.
    fv = reinterpret_cast<float *>(data_of(f));
    // Twice the top of the float range: 2 * 255 would be 510, which does not fit a char and has to
    // come out as 255 rather than wrap.
    const_cast<float *>(fv)[0] = 2.f;
    void *c = make_matrix(info_of("char", 4, {2, 2}));
    tzl_matrix_conv_info_default(&conv);
    tzl_object_method(c, S("frommatrix"), f, &conv);
    const auto *cv = reinterpret_cast<unsigned char *>(data_of(c));
    EXPECT_EQ(cv[0], 255);
    EXPECT_EQ(cv[4 * 3 + 1], 140);

    // Source cell (1, 0) into the destination's cell (0, 1) only.
    void *r = make_matrix(info_of("char", 4, {2, 2}));
    tzl_matrix_conv_info_default(&conv);
    conv.flags = TZL_COPY_SRCDIM | TZL_COPY_DSTDIM;
    // Ends are exclusive: 1 to 2 means column 1 alone. Both flags are needed, one for each side's
    // range.
    conv.srcdimstart[0] = 1, conv.srcdimend[0] = 2, conv.srcdimstart[1] = 0, conv.srcdimend[1] = 1;
    conv.dstdimstart[0] = 0, conv.dstdimend[0] = 1, conv.dstdimstart[1] = 1, conv.dstdimend[1] = 2;
    tzl_object_method(r, S("frommatrix"), src, &conv);
    const auto *rv = reinterpret_cast<unsigned char *>(data_of(r));
    // Source cell (1, 0) is bytes 4 to 7, holding 40 to 70. Destination cell (0, 1) starts at byte
    // 8, since a row is 2 cells of 4 bytes; the other cells stay clear.
    EXPECT_EQ(std::vector<int>(rv, rv + 16),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 40, 50, 60, 70, 0, 0, 0, 0}));
    for (void *m : {src, f, c, r}) tzl_object_free(m);
}

TEST_F(TazzleEngine, FromMatrixOfTheSameShapeCopiesEachCell)
{
    // Two planes of char, 3 by 2: cell bytes 0, 1, 2, ...
    void *src = make_matrix(info_of("char", 2, {3, 2}));
    auto *s = reinterpret_cast<unsigned char *>(data_of(src));
    // Starts at 1 so that no source byte is 0, and a 0 in a result can only mean that nothing came
    // from the source.
    for (int i = 0; i < 12; ++i) s[i] = (unsigned char)(i + 1);
    struct Case {
        const char *name;
        long map0, map1;
        std::vector<int> expected;
    } cases[] = {
        {"planes in order", 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"planes swapped", 1, 0, {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11}},
        {"a plane the source lacks", 1, 5, {2, 0, 4, 0, 6, 0, 8, 0, 10, 0, 12, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new, clear matrix per case, so bytes left by the case before cannot pass for copied
        // ones.
        void *dst = make_matrix(info_of("char", 2, {3, 2}));
        t_tzl_matrix_conv_info conv;
        tzl_matrix_conv_info_default(&conv);
        conv.planemap[0] = c.map0, conv.planemap[1] = c.map1;
        tzl_object_method(dst, S("frommatrix"), src, &conv);
        const auto *d = reinterpret_cast<unsigned char *>(data_of(dst));
        EXPECT_EQ(std::vector<int>(d, d + 12), c.expected);
        tzl_object_free(dst);
    }
    // Ranges of one extent: source column 2 into destination column 0, both rows.
    void *dst = make_matrix(info_of("char", 2, {3, 2}));
    t_tzl_matrix_conv_info conv;
    tzl_matrix_conv_info_default(&conv);
    conv.flags = TZL_COPY_SRCDIM | TZL_COPY_DSTDIM;
    conv.srcdimstart[0] = 2, conv.srcdimend[0] = 3, conv.srcdimstart[1] = 0, conv.srcdimend[1] = 2;
    conv.dstdimstart[0] = 0, conv.dstdimend[0] = 1, conv.dstdimstart[1] = 0, conv.dstdimend[1] = 2;
    tzl_object_method(dst, S("frommatrix"), src, &conv);
    const auto *d = reinterpret_cast<unsigned char *>(data_of(dst));
    // Column 2 holds bytes 5, 6 in the first row and 11, 12 in the second. They land at the start
    // of each 6-byte row, offsets 0 and 6.
    EXPECT_EQ(std::vector<int>(d, d + 12), (std::vector<int>{5, 6, 0, 0, 0, 0, 11, 12, 0, 0, 0, 0}));
    tzl_object_free(dst);
    tzl_object_free(src);
}

// Runs what waits for the main thread. The limit of 1000 rounds ends the loop even if scheduled
// work keeps adding more, and the queue elements are served after the scheduler.
void drain_main_queues()
{
    for (int i = 0; i < 1000 && sched_queuecount() > 0; ++i) sched_dequeue();
    sysqelem_dequeue();
}

TEST_F(TazzleEngine, CallsFromOtherThreadsRunOnTheMainThread)
{
    // Work left by earlier tests is run off first, or it could add entries to the list checked
    // here.
    drain_main_queues();
    g_deferred_calls.clear();
    auto *x = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    // The atom lives on this lambda's stack and is gone when it returns. The values checked later
    // come out right only because a deferred call keeps its own copy.
    auto call = [x](const char *name, long v) {
        atom a;
        atom_setlong(&a, v);
        tzl_object_method_typed(x, S(name), 1, &a, nullptr);
    };
    std::thread other([&] {
        call("later", 1);
        call("latest", 2);
        call("latest", 3);  // replaces the waiting 2
        call("soon", 4);
        tzl_attr_setlong(x, S("mainvalue"), 77);
    });
    // Joining first means the checks below see the state after every call was made, and the two
    // threads do not touch the list at once.
    other.join();
    EXPECT_TRUE(g_deferred_calls.empty());
    EXPECT_EQ(x->setter_calls, 0);
    drain_main_queues();
    // Sorted because the calls wait in different ways and their order among each other is not what
    // is tested.
    std::sort(g_deferred_calls.begin(), g_deferred_calls.end());
    EXPECT_EQ(g_deferred_calls, (std::vector<std::string>{"later 1", "latest 3", "soon 4"}));
    EXPECT_EQ(x->setter_calls, 77);
    // On the main thread each runs at once.
    g_deferred_calls.clear();
    call("latest", 5);
    tzl_attr_setlong(x, S("mainvalue"), 78);
    EXPECT_EQ(g_deferred_calls, (std::vector<std::string>{"latest 5"}));
    EXPECT_EQ(x->setter_calls, 78);
    tzl_object_free(x);
}

int g_gl_inits = 0;

// Takes no arguments and counts in a global, since it is reached through a bare pointer stored in
// a symbol.
void count_gl_init()
{
    ++g_gl_inits;
}

TEST_F(TazzleEngine, AnUnknownClassNameStartsGlOnce)
{
    ruvclass *status = class_new("orvanestatus", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
    ASSERT_EQ(class_register(gensym("nobox"), status), 0);
    // The engine finds the start function by this symbol's name, so storing the pointer here is
    // all the hooking there is.
    gensym("orvanestatus_initgl")->thing = reinterpret_cast<void *>(count_gl_init);
    // Starting happens once per process, and earlier tests already asked for unknown classes.
    // Without the reset the count below could stay at 0.
    tzl_gl_start_reset();
    g_gl_inits = 0;
    EXPECT_EQ(tzl_object_new(S("tazzle_test_unknown_one")), nullptr);
    EXPECT_EQ(g_gl_inits, 1);
    EXPECT_EQ(tzl_object_new(S("tazzle_test_unknown_two")), nullptr);
    const t_tzl_matrix_info info = info_of("char", 4, {1, 1});
    void *known = make_matrix(info);  // a class the engine knows starts nothing
    EXPECT_NE(known, nullptr);
    tzl_object_free(known);
    EXPECT_EQ(g_gl_inits, 1);
    // Unhooks the counter so that later tests do not reach it through the symbol.
    gensym("orvanestatus_initgl")->thing = nullptr;
}

// Both names have to lead to the same engine object, and a message sent by the kernel's own
// object_method has to arrive at an engine object.
TEST_F(TazzleEngine, TheKernelReachesEngineObjectsThroughTheBoundEngine)
{
    object *engine = tzl_engine_bind();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(S("tazzle")->thing, engine);
    EXPECT_EQ(S("tzl")->thing, engine);
    EXPECT_EQ(obex_tzl_init(), 1);
    auto *x = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    x->number = 1;
    // The number travels in a pointer-sized argument and arrives as the long of thing_twice: 20 *
    // 2 + 1 = 41.
    EXPECT_EQ(object_method(x, S("twice"), reinterpret_cast<void *>(20)), reinterpret_cast<void *>(41));
    tzl_object_free(x);
}

TEST_F(TazzleEngine, SmallServicesCopyDrawFreshNamesAndPostInTheObjectsName)
{
    // Copies, overlapping ones included; a null block or no bytes copy nothing.
    char buf[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The source comes first, unlike in memcpy. Here abcd moves two places up over itself; a plain
    // byte-by-byte copy from the front would give ababab instead of ababcd.
    tzl_copy_bytes(buf, buf + 2, 4);
    EXPECT_EQ(std::string(buf, 8), "ababcdgh");
    tzl_copy_bytes(buf + 2, buf, 4);
    EXPECT_EQ(std::string(buf, 8), "abcdcdgh");
    tzl_copy_bytes(nullptr, buf, 4);
    tzl_copy_bytes(buf, nullptr, 4);
    tzl_copy_bytes(buf + 4, buf, 0);
    tzl_copy_bytes(buf + 4, buf, -3);
    EXPECT_EQ(std::string(buf, 8), "abcdcdgh");
    // Random values stay in the generator's range and do not repeat one value.
    std::vector<long> drawn;
    for (int i = 0; i < 64; ++i) drawn.push_back(tzl_rand());
    for (long v : drawn) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 2147483646);
    }
    // One value different from the first is enough, so this tells a working generator from a stuck
    // one and says nothing of its quality.
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [&](long v) { return v != drawn[0]; }), 0);
    // Fresh names differ and name nothing yet.
    symbol *a = tzl_symbol_unique(), *b = tzl_symbol_unique();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(tzl_object_findregistered(a), nullptr);
    // Console rows of both kinds, formatted, in the object's name.
    auto *x = static_cast<Thing *>(tzl_object_new(S("tazzle_test_thing"), nullptr));
    ConsoleCapture cap;
    tzl_object_post(x, "%s has %d", "thing", 3);
    // A null object is allowed: the row is still written, as kind 1, with no object attached.
    tzl_object_error(nullptr, "no %s", "object");
    const std::vector<CapturedRow> rows = cap.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, 0);
    EXPECT_EQ(rows[0].text, "thing has 3");
    EXPECT_EQ(rows[0].obj, reinterpret_cast<object *>(x));
    EXPECT_EQ(rows[1].kind, 1);
    EXPECT_EQ(rows[1].text, "no object");
    EXPECT_EQ(rows[1].obj, nullptr);
    tzl_object_free(x);
}

struct Filtered {
    object ob;
    long whole;
    float part;
    symbol *word;
    long count;
    long values[3];
};

// Changes the atoms in place and leaves the count alone. The engine stores what it finds in them
// afterwards.
ruv_err double_values(void *, void *, long ac, atom *av)
{
    for (long i = 0; i < ac; ++i) atom_setlong(av + i, atom_getlong(av + i) * 2);
    return 0;
}

// Builds its class on the first call and reuses it afterwards. The test calls it directly, because
// the class name means nothing to the engine until this has run once.
void *filtered_new()
{
    static t_tzl_class *c = nullptr;
    if (!c) {
        c = tzl_class_new("tazzle_test_filtered", M(filtered_new), nullptr, sizeof(Filtered), 0);
        tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("whole"), S("long"), 0L, nullptr, nullptr,
                                            (long)offsetof(Filtered, whole)));
        tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("part"), S("float32"), 0L, nullptr,
                                            nullptr, (long)offsetof(Filtered, part)));
        tzl_class_addattr(c, tzl_object_new(S("tzl_attr_offset"), S("word"), S("symbol"), 0L, nullptr,
                                            nullptr, (long)offsetof(Filtered, word)));
        tzl_class_addattr(
            c, tzl_object_new(S("tzl_attr_offset_array"), S("values"), S("long"), 3L, 0L, nullptr, nullptr,
                              (long)offsetof(Filtered, count), (long)offsetof(Filtered, values)));
        // The last two arguments switch the lower and the upper bound on. EXPECT is used since
        // ASSERT cannot return from a function that has a result.
        EXPECT_EQ(tzl_attr_addfilterset_clip(tzl_class_attr_get(c, S("whole")), 0, 10, 1, 1), 0);
        // Only the lower bound is on, so the upper value of 0 has no effect and 1e6 passes
        // unchanged.
        EXPECT_EQ(tzl_attr_addfilterset_clip(tzl_class_attr_get(c, S("part")), 0.5, 0, 1, 0), 0);
        EXPECT_EQ(tzl_attr_addfilterset_clip(tzl_class_attr_get(c, S("word")), 0, 1, 1, 1), 0);
        EXPECT_EQ(tzl_attr_addfilterset_proc(tzl_class_attr_get(c, S("values")), M(double_values)), 0);
        tzl_class_register(c);
    }
    return tzl_object_alloc(c);
}

TEST_F(TazzleEngine, FiltersKeepWrittenValuesInBoundsOrPassThemThroughAProcedure)
{
    auto *x = static_cast<Filtered *>(filtered_new());
    ASSERT_NE(x, nullptr);
    struct Case {
        const char *attr;
        // What is written and what should be read back: whole loses its fraction (7.9 reads 7) and
        // is held to 0 and 10, and the last case shrinks values from three entries to one.
        std::vector<double> given;
        std::vector<double> read;
    } cases[] = {
        {"whole", {-4}, {0}},    {"whole", {7.9}, {7}},  {"whole", {25}, {10}},
        {"part", {0.25}, {0.5}}, {"part", {1e6}, {1e6}}, {"values", {1, 2, 3}, {2, 4, 6}},
        {"values", {5}, {10}},
    };
    for (const Case &c : cases) {
        std::vector<atom> in(c.given.size());
        // Floats are sent to long attributes as well, so the cases cover conversion along with the
        // filter.
        for (size_t i = 0; i < in.size(); ++i) atom_setfloat(&in[i], c.given[i]);
        ASSERT_EQ(tzl_object_method_typed(x, S(c.attr), (long)in.size(), in.data(), nullptr), 0) << c.attr;
        atom out[3];
        const long n = tzl_attr_getatoms(x, S(c.attr), 3, out);
        ASSERT_EQ(n, (long)c.read.size()) << c.attr;
        for (long i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(atom_getfloat(out + i), c.read[(size_t)i]) << c.attr;
        // The caller's values are not changed by the filter.
        EXPECT_DOUBLE_EQ(atom_getfloat(in.data()), c.given[0]) << c.attr;
    }
    // Values that are no numbers pass a clip untouched; no attribute takes no filter.
    ASSERT_EQ(tzl_attr_setsym(x, S("word"), S("kept")), 0);
    EXPECT_EQ(x->word, S("kept"));
    EXPECT_EQ(tzl_attr_addfilterset_clip(nullptr, 0, 1, 1, 1), TZL_ERR_GENERIC);
    // A valid object that is not an attribute is refused the same way as null.
    EXPECT_EQ(tzl_attr_addfilterset_proc(x, M(double_values)), TZL_ERR_GENERIC);
    tzl_object_free(x);
}

}  // namespace
