// What a patcher answers about where it runs and the messages other parts reach it
// through: hub holder and plug device, containing boxes and descriptions, DSP chain
// search, neighbours, the inspector's questions, the error messages, the transform to
// an embedded patcher box, and the legacy lines that colour cords, set the locked
// background and scale boxes.
#include "ruv/patcher_context.h"

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// A plain object of a given class name in "nobox": a plug device, an associated
// object or a DSP chain that records what it is told.
struct Plain {
    // The object header comes first, so a pointer to a Plain is also a valid object pointer.
    object ob;
    // A pointer and not a vector, because object_alloc runs no C++ constructor. plain_new creates
    // the vector and plain_free deletes it.
    std::vector<std::string> *heard;
};

void plain_ref(Plain *x, object *)
{
    x->heard->push_back("refpatcher");
}

void plain_deref(Plain *x, object *)
{
    x->heard->push_back("derefpatcher");
}

// Runs when the object is freed, so a test has to read the record before it calls object_free.
void plain_free(Plain *x)
{
    delete x->heard;
}

Plain *plain_new(const char *classname)
{
    // A class is registered once and found by name from then on. Objects made here differ in
    // nothing but their class name, so a test that treats two of them differently is testing that
    // name.
    ruvclass *c = class_findbyname(S("nobox"), S(classname));
    if (!c) {
        c = class_new(classname, nullptr, as_method(plain_free), sizeof(Plain), nullptr, 0);
        class_addmethod(c, as_method(plain_ref), "refpatcher", atomtype_cant, 0);
        class_addmethod(c, as_method(plain_deref), "derefpatcher", atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    auto *x = static_cast<Plain *>(object_alloc(c));
    x->heard = new std::vector<std::string>;
    return x;
}

symbol *sym_of(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    dictionary_getsym(d, S(key), &s);
    return s;
}

atom_long long_of(dictionary *d, const char *key)
{
    // The tests expect 0 or 1 from this, so an entry that the lookup does not fill cannot pass for
    // a stored 0.
    atom_long v = -1;
    dictionary_getlong(d, S(key), &v);
    return v;
}

// Looks up the method behind a message and calls it through a function pointer built from the
// argument types. Nothing converts the arguments, so their types must be those the method really
// takes: hence 0L and not 0, and a cast on each null pointer. A missing method fails the test and
// gives an empty R instead of a call through null; R() is valid for void as well.
template <typename R, typename... A>
R call(void *x, const char *message, A... args)
{
    method m = zgetfn(x, S(message));
    EXPECT_NE(m, nullptr) << message;
    if (!m) return R();
    return reinterpret_cast<R (*)(void *, A...)>(m)(x, args...);
}

// A top patcher holding a testsub box ("outer") whose patcher holds an object box
// "p sub" whose patcher holds an object box "p" alone.
class PatcherContext : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        // Nests four patchers, one in a box of the next. The asserts that follow stop at the first
        // level that did not load, since each lookup needs the patcher found before it.
        top = patcher_test::open_document(R"({"patcher": {"boxes": [{"box": {"ruvclass": "testsub",
            "id": "outer", "patchers": [{"patcher": {"boxes": [{"box": {"ruvclass": "newobj", "id": "p1",
            "text": "p sub", "patcher": {"boxes": [{"box": {"ruvclass": "newobj", "id": "p2",
            "text": "p", "patcher": {"boxes": []}}}]}}}]}}]}}]}})");
        ASSERT_NE(top, nullptr);
        // The id path "outer.1" names the patcher inside the box "outer", and the lookup hands it
        // back through the last argument.
        jpatcher_getboxfromid_ex(top, S("outer.1"), &mid);
        ASSERT_NE(mid, nullptr);
        inner = jpatcher_subpatcherfrombox_withindex(jpatcher_getboxfromid(mid, S("p1")), 0);
        ASSERT_NE(inner, nullptr);
        deep = jpatcher_subpatcherfrombox_withindex(jpatcher_getboxfromid(inner, S("p2")), 0);
        ASSERT_NE(deep, nullptr);
    }
    void TearDown() override
    {
        // mid, inner and deep were only looked up inside top's boxes, so top is the one patcher
        // freed here.
        object_free(top);
        PatcherTest::TearDown();
    }
    jpatcher *top = nullptr, *mid = nullptr, *inner = nullptr, *deep = nullptr;
};

TEST_F(PatcherContext, TheHubHolderIsTheOutermostPatcherSharingTheFirstPlugDeviceFound)
{
    EXPECT_EQ(jpatcher_get_hubholder(deep), top) << "an ordinary document answers its top patcher";
    // Starts as a real object, so the null checked below shows that the call clears it when no
    // device is found.
    object *place = reinterpret_cast<object *>(top);
    EXPECT_EQ(jpatcher_get_plugdevice(deep, &place), nullptr);
    EXPECT_EQ(place, nullptr);

    // A device document below the top: mid and inner share one plug device.
    Plain *device = plain_new("vellowner");
    Plain *other = plain_new("ruvtilde_plugdevice");
    // One device is stored in two patchers and freed by the test itself, so neither entry may own
    // it.
    object_obex_storeflags(mid, S("##plugdevice##"), &device->ob, ELEMENT_KEEP);
    object_obex_storeflags(inner, S("##plugdevice##"), &device->ob, ELEMENT_KEEP);
    // The search from deep meets the device first on inner, goes on to mid, which has the same
    // one, and stops before top, which has none. So mid is the holder, and top, above the device,
    // answers itself.
    EXPECT_EQ(jpatcher_get_hubholder(deep), mid);
    EXPECT_EQ(jpatcher_get_hubholder(inner), mid);
    EXPECT_EQ(jpatcher_get_hubholder(top), top);
    EXPECT_EQ(jpatcher_get_plugdevice(deep, &place), &device->ob);
    EXPECT_EQ(place, &device->ob);
    // The message form accepts a null place when the caller wants only the device. The cast gives
    // the null its exact pointer type.
    EXPECT_EQ(call<object *>(deep, "getplugdevice", static_cast<object **>(nullptr)), &device->ob);
    EXPECT_EQ(jpatcher_is_in_vell(deep), 1);
    EXPECT_EQ(jpatcher_is_in_ruvtilde(deep), 0);
    EXPECT_EQ(jpatcher_is_in_vell(top), 0);

    // Another device on inner breaks the run: inner holds its own hub.
    object_obex_storeflags(inner, S("##plugdevice##"), &other->ob, ELEMENT_KEEP);
    EXPECT_EQ(jpatcher_get_hubholder(deep), inner);
    // The nearest device decides. mid still holds the first one, yet deep no longer counts as
    // inside it.
    EXPECT_EQ(call<long>(deep, "isinruvtilde"), 1);
    EXPECT_EQ(call<long>(deep, "isinvell"), 0);

    // The entries are taken out before the devices are freed, so that no patcher is left with a
    // pointer to a freed object at teardown.
    object_obex_chuck(mid, S("##plugdevice##"));
    object_obex_chuck(inner, S("##plugdevice##"));
    object_free(device);
    object_free(other);
}

TEST_F(PatcherContext, ContainmentAndDescriptionsFollowTheBoxesAround)
{
    struct Containment {
        jpatcher *patcher;
        const char *cls;
        long flag;
        long answer;
    };
    // With flag 1 only the box directly around the patcher counts; with 0 any box further up will
    // do. inner sits in a "newobj" box inside a "testsub" one, so for "testsub" it answers 0 with
    // flag 1 and 1 with flag 0. top sits in no box and answers 0 both ways.
    const Containment containment[] = {
        {top, "testsub", 0, 0},   {top, "newobj", 1, 0},    {mid, "testsub", 1, 1},  {inner, "newobj", 1, 1},
        {inner, "testsub", 1, 0}, {inner, "testsub", 0, 1}, {deep, "testsub", 0, 1}, {deep, "bpatcher", 0, 0},
    };
    for (const Containment &c : containment) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.flag));
        EXPECT_EQ(jpatcher_containedwithin(c.patcher, S(c.cls), c.flag), c.answer);
    }

    struct Description {
        jpatcher *patcher;
        long size;
        const char *text;
    };
    // The size includes the closing zero: 5 leaves room for "subp" and 1 for nothing but the
    // terminator. Where there is no name to add, the space after the first word remains, as in
    // "testsub ".
    const Description descriptions[] = {
        {top, 64, ""},      {mid, 64, "testsub "}, {inner, 64, "subpatcher sub"}, {deep, 64, "subpatcher "},
        {inner, 5, "subp"}, {inner, 1, ""},
    };
    for (const Description &d : descriptions) {
        // One byte more than the largest size in the table, so buffer[d.size] can be read in each
        // row. The fill of x shows whether that byte was touched.
        char buffer[65];
        std::memset(buffer, 'x', sizeof buffer);
        jpatcher_getdescription(d.patcher, buffer, d.size);
        EXPECT_STREQ(buffer, d.text);
        EXPECT_EQ(buffer[d.size], 'x') << "nothing written past the size";
    }

    // With a file of its own, a patcher in an object box is an abstraction, and one
    // in another box names its file after the class.
    call<void>(inner, "filename", "voice.ruvpat", 0L);
    call<void>(mid, "filename", "panel.ruvpat", 0L);
    char buffer[64];
    jpatcher_getdescription(inner, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abstraction voice.ruvpat");
    jpatcher_getdescription(mid, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "testsub panel.ruvpat");
}

TEST_F(PatcherContext, TheDspChainIsFoundUpThroughTheBoxesAndCountsItsPatchers)
{
    Plain *chain = plain_new("dspchain");
    // Preset to a real object, so that the null below is known to come from the call.
    object *place = reinterpret_cast<object *>(top);
    EXPECT_EQ(call<object *>(deep, "getdspchain", &place), nullptr);
    EXPECT_EQ(place, nullptr);

    call<void>(top, "setdspchain", &chain->ob);
    call<void>(top, "setdspchain", &chain->ob);
    EXPECT_EQ(*chain->heard, std::vector<std::string>{"refpatcher"})
        << "the same chain twice is one reference";
    EXPECT_EQ(call<object *>(deep, "getdspchain", &place), &chain->ob);
    EXPECT_EQ(place, &chain->ob);

    // Setting null lets go of the chain, and the record shows one "derefpatcher" to match the one
    // "refpatcher".
    call<void>(top, "setdspchain", static_cast<object *>(nullptr));
    EXPECT_EQ(*chain->heard, (std::vector<std::string>{"refpatcher", "derefpatcher"}));

    // A top patcher without a chain goes on with the patcher that was being built
    // when it was made, unless it is being loaded into a voice container.
    jpatcher *builder = jpatcher_new(nullptr, 0, nullptr);
    // The builder takes its own reference to the chain. It is released when the builder is freed
    // further down.
    call<void>(builder, "setdspchain", &chain->ob);
    // The symbol is global, so it is set just for the making of one patcher and cleared at once;
    // otherwise later patchers would pick up the builder too.
    S("#P")->thing = builder;
    jpatcher *loaded = jpatcher_new(nullptr, 0, nullptr);
    S("#P")->thing = nullptr;
    ASSERT_NE(loaded, nullptr);
    // "#P" is already empty here, so the new patcher must have kept hold of the builder when it
    // was made.
    EXPECT_EQ(call<object *>(loaded, "getdspchain", &place), &chain->ob);
    // The same patcher now answers null, so this symbol is looked at during the search and not
    // when the patcher is made. It is global as well and must be cleared again.
    S("__poly~__")->thing = builder;
    EXPECT_EQ(call<object *>(loaded, "getdspchain", &place), nullptr);
    S("__poly~__")->thing = nullptr;
    // The patcher that looks to the builder for its chain goes before the builder. The chain goes
    // last of all, because freeing the builder still sends it "derefpatcher".
    object_free(loaded);
    object_free(builder);
    EXPECT_EQ(chain->heard->back(), "derefpatcher") << "a freed patcher lets go of its chain";
    object_free(chain);
}

TEST_F(PatcherContext, PlainLinksAnswerThePatchersOwnState)
{
    // "p2" is the box that holds deep, and inner is the patcher that box lies in. The two calls
    // below answer exactly these, while top, which has no box, has no such parent.
    object *box = jpatcher_getboxfromid(inner, S("p2"));
    EXPECT_EQ(call<object *>(deep, "getvnewobj"), box);
    EXPECT_EQ(call<object *>(deep, "getvnewobjparent"), reinterpret_cast<object *>(inner));
    EXPECT_EQ(call<object *>(top, "getvnewobjparent"), nullptr);
    // This is not the enclosing patcher: deep lies inside inner and still answers null.
    EXPECT_EQ(call<void *>(deep, "getparent"), nullptr);
    EXPECT_EQ(call<long>(deep, "getlocked"), 0);
    EXPECT_EQ(call<long>(deep, "getfreed"), 0);
    // Index 0 is the patcher itself, and there is nothing at index 1.
    EXPECT_EQ(call<void *>(deep, "subpatcher", 0L, static_cast<void *>(nullptr)), deep);
    EXPECT_EQ(call<void *>(deep, "subpatcher", 1L, static_cast<void *>(nullptr)), nullptr);
    // Any value but 0 is kept as 1, so the 5 does not come back.
    call<void>(deep, "setcompiledflag", 5L);
    EXPECT_EQ(call<long>(deep, "getcompiledflag"), 1);
    call<void>(deep, "setcompiledflag", 0L);
    EXPECT_EQ(call<long>(deep, "getcompiledflag"), 0);
    EXPECT_EQ(call<object *>(deep, "gethub", 0L), nullptr) << "no hub until one is asked for";
    // The argument decides between looking and making: with 0 the call above found nothing, and
    // with 1 it creates the hub. Asking top with 0 afterwards finds the same hub, so it was not
    // stored in deep.
    object *hub = call<object *>(deep, "gethub", 1L);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(object_classname(hub), S("param_hub"));
    EXPECT_EQ(call<object *>(top, "gethub", 0L), hub) << "the hub sits with the hub holder, the top patcher";
    EXPECT_EQ(jpatcher_gethub(deep), hub);

    call<void>(deep, "setdontshowsubpatcher", 1L);
    EXPECT_EQ(call<long>(top, "getdontshowsubpatcher"), 1) << "one flag for every patcher";
    // The flag is shared by all patchers, so leaving it set would carry over into other tests.
    call<void>(deep, "setdontshowsubpatcher", 0L);
}

TEST_F(PatcherContext, TheInspectorIsToldHowToPresentAPatcher)
{
    double x = 0, y = 0, w = 0, h = 0;
    // The inspector's questions return nothing and write their answers through the pointers given,
    // here in the order x, y, width, height.
    call<void>(top, "inspector_rect", &x, &y, &w, &h);
    EXPECT_EQ((std::vector<double>{x, y, w, h}), (std::vector<double>{100, 100, 560, 500}));
    jrgba c{};
    call<void>(top, "inspector_color", &c);
    EXPECT_DOUBLE_EQ(c.red, 243 / 255.0);
    EXPECT_DOUBLE_EQ(c.green, 237 / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, 235 / 255.0);
    EXPECT_DOUBLE_EQ(c.alpha, 1.0);
    // The title is put together from the patcher's name, so the name has to be set before the
    // question is asked.
    call<void>(top, "setname", S("mixer"));
    symbol *title = nullptr, *toolbar = nullptr;
    call<void>(top, "inspector_title", &title);
    EXPECT_STREQ(title->name, "mixer inspector");
    call<void>(top, "inspector_toolbarid", &toolbar);
    EXPECT_EQ(toolbar, S("patcherinspector"));
    symbol *fonts[3] = {};
    // Three places for the names of the attributes that hold the font, its size and its face, in
    // that order.
    call<void>(top, "inspector_fontattr", fonts, fonts + 1, fonts + 2);
    EXPECT_EQ(fonts[0], S("default_fontname"));
    EXPECT_EQ(fonts[1], S("default_fontsize"));
    EXPECT_EQ(fonts[2], S("default_fontface"));
}

TEST_F(PatcherContext, ErrorMessagesPostTheirTextWhileNoPatcherShowsThem)
{
    // Has to exist before the messages are sent, since it collects what they post.
    ConsoleCapture cap;
    atom av[4];
    atom_setsym(av, S("no"));
    atom_setsym(av + 1, S("device"));
    atom_setlong(av + 2, 3);
    atom_setsym(av + 3, S("ruv:openaudio"));
    typedmess(top, S("error"), 3, av);
    // The last atom is the link and stays out of the text, so four atoms give the same "no device
    // 3" as the three above.
    typedmess(top, S("errorwithlink"), 4, av);
    // Without atoms nothing is posted, which is why two rows are expected from three messages.
    typedmess(top, S("errorwithlink"), 0, nullptr);
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"no device 3", "no device 3"}));
    ASSERT_EQ(cap.rows().size(), 2u);
    EXPECT_EQ(cap.rows()[0].obj, reinterpret_cast<object *>(top));
}

TEST_F(PatcherContext, TheTransformShowsTheFileByNameOrEmbedsTheContents)
{
    dictionary *d = nullptr;
    // deep has no file yet, so its contents go into the new box's description under "patcher" with
    // "embed" set to 1. The call creates the dictionary and the caller frees it.
    EXPECT_NE(call<long>(deep, "transform_tobpatcher", S("transform_tobpatcher"), &d), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sym_of(d, "ruvclass"), S("bpatcher"));
    EXPECT_EQ(long_of(d, "embed"), 1);
    EXPECT_TRUE(dictionary_hasentry(d, S("patcher")));
    object_free(d);

    // With a file name the description refers to the file instead. The name loses its extension,
    // "voice.ruvpat" becoming "voice", and the exact list of keys shows that neither "embed" nor
    // "patcher" is written.
    call<void>(deep, "filename", "voice.ruvpat", 3L);
    d = nullptr;
    call<long>(deep, "transform_tobpatcher", S("transform_tobpatcher"), &d);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(patcher_test::keys_of(d), (std::vector<std::string>{"ruvclass", "name"}));
    EXPECT_EQ(sym_of(d, "name"), S("voice"));
    object_free(d);
}

TEST_F(PatcherContext, ObjectsAskForTheLatencyAttributeAndItSavesAsZero)
{
    Plain *asker = plain_new("latencyasker");
    // The message goes to the patcher, but the attribute is added to the object passed along with
    // it.
    call<void>(top, "defineattributes", &asker->ob);
    ASSERT_NE(object_attr_get(&asker->ob, S("latency")), nullptr);
    // Setting is accepted without effect: 64 goes in and 0 is read back.
    object_attr_setlong(&asker->ob, S("latency"), 64);
    EXPECT_EQ(object_attr_getlong(&asker->ob, S("latency")), 0);
    dictionary *d = dictionary_new();
    call<void>(top, "saveattributes", &asker->ob, d);
    EXPECT_EQ(long_of(d, "latency"), 0);
    // The entry must be there even though its value is 0; it is not left out as a default would
    // be.
    EXPECT_TRUE(dictionary_hasentry(d, S("latency")));
    object_free(d);
    object_free(asker);
}

TEST_F(PatcherContext, PastingFromAnotherPatcherAddsItsBoxesAndCords)
{
    jpatcher *other = patcher_test::open_document(R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "testbox", "id": "a", "patching_rect": [0, 0, 20, 20]}},
        {"box": {"ruvclass": "testbox", "id": "b", "patching_rect": [0, 50, 20, 20]}}]}})");
    ASSERT_NE(other, nullptr);
    // Counted first so that the check depends on the two added boxes and not on what deep held
    // before.
    const long before = jpatcher_getboxcount(deep);
    call<void>(deep, "pastefrompatcher", other);
    EXPECT_EQ(jpatcher_getboxcount(deep), before + 2);
    // The source still has its two boxes, so pasting copies them. The two patchers can then be
    // freed independently.
    EXPECT_EQ(jpatcher_getboxcount(other), 2);
    object_free(other);
}

// ---- neighbours ----

class Neighbours : public patcher_test::PatcherTest {
protected:
    object *box(jpatcher *p, const char *cls, double x, double y)
    {
        char json[200];
        // The text must fit in 200 bytes. snprintf would cut a longer one short, and the box would
        // then be made from broken JSON.
        std::snprintf(json, sizeof json, R"({"ruvclass": "%s", "patching_rect": [%g, %g, 20, 20]})", cls, x,
                      y);
        return patcher_test::make_box(p, json);
    }
};

TEST_F(Neighbours, TheNearestBelowAreKeptInTheOrderFoundAndNothingIsAllocatedForNone)
{
    jpatcher *p = jpatcher_new(nullptr, 0, nullptr);
    // The reference point is the middle of the box's lower edge: 100 + 20 / 2 and 100 + 20.
    object *given = box(p, "testbox", 100, 100);  // reference point 110, 120
    // The distance is the gap down from that point to the top of the other box plus the sideways
    // gap to its nearer edge. For this box it is 130 - 120 = 10 and 150 - 110 = 40. The sideways
    // gap is 0 where the point lies between the box's left and right edges, as it does for near.
    object *far = box(p, "testbox", 150, 130);    // 10 + 40 = 50
    object *near = box(p, "testbox", 100, 130);   // 10
    object *third = box(p, "testbox", 120, 140);  // 20 + 10 = 30
    object *fourth = box(p, "testbox", 80, 140);  // 20 + 10 = 30
    object *other = box(p, "testsub", 100, 121);  // 1, but excluded by class
    ASSERT_TRUE(given && far && near && third && fourth && other);
    (void)far;
    // The excluded box is the closest of all at distance 1, so it would be sure to appear in the
    // result if the class were not filtered out.
    symbol *excluded[] = {S("testsub"), S("")};
    long count = -1;
    atom *found = nullptr;
    // Asks for at most two. The answer is in the order of the places and not sorted by distance:
    // fourth takes the first place and third the second, then near takes over the first.
    call<long>(p, "getneighbors", given, 1L, 2L, excluded, &count, &found);
    ASSERT_EQ(count, 2);
    ASSERT_NE(found, nullptr);
    // Newest first: fourth and third are taken, near replaces fourth (the first of
    // two equally far), and far replaces nothing.
    EXPECT_EQ(atom_getobj(found), near);
    EXPECT_EQ(atom_getobj(found + 1), third);
    sysmem_freeptr(found);

    struct Refused {
        long n;
        long flags;
    };
    // A maximum of 0 or less finds nothing, and so do flags of 0 whatever the maximum. Both
    // results are preset to wrong values, and nothing is freed afterwards because nothing was
    // allocated.
    for (const Refused r : {Refused{0, 1}, Refused{-3, 1}, Refused{0, 0}}) {
        SCOPED_TRACE(r.n);
        count = -1;
        found = reinterpret_cast<atom *>(p);
        call<long>(p, "getneighbors", given, r.flags, r.n, excluded, &count, &found);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(found, nullptr);
    }
    object_free(p);
}

// ---- legacy lines ----

class LegacyLines : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = patcher_test::open_document(R"({"patcher": {"boxes": [
            {"box": {"ruvclass": "newobj", "id": "a", "text": "+ 0", "patching_rect": [10, 10, 40, 20]}},
            {"box": {"ruvclass": "newobj", "id": "b", "text": "+ 0", "patching_rect": [10, 60, 40, 20]}},
            {"box": {"ruvclass": "newobj", "id": "c", "text": "+ 0", "patching_rect": [10, 110, 40, 20]}}]}})");
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    void send(const char *selector, std::vector<atom> av)
    {
        typedmess(p, S(selector), static_cast<long>(av.size()), av.data());
    }
    std::vector<double> values(object *o, const char *attr)
    {
        long n = 0;
        atom *av = nullptr;
        std::vector<double> out;
        // A failed read gives an empty vector, just as an attribute without values does, so a test
        // that expects values should check the size first.
        if (object_attr_getvalueof(o, S(attr), &n, &av) == RUV_ERR_NONE)
            for (long k = 0; k < n; ++k) out.push_back(atom_getfloat(av + k));
        if (av) sysmem_freeptr(av);
        return out;
    }
    jpatcher *p = nullptr;
};

using ruvtest::afloat;
using ruvtest::along;

// Cord colours are kept in single precision.
void expect_colour(const std::vector<double> &got, const std::vector<double> &want)
{
    // Ends only this helper and not the calling test, but it keeps the loop from reading past the
    // shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << k;
}

TEST_F(LegacyLines, FastenConnectsAndTakesTheFollowingPairsAsBends)
{
    // Boxes count back from the newest: 2 is "a", 1 is "b", 0 is "c".
    send("fasten", {along(2), along(0), along(1), along(0), along(10), along(20), along(30)});
    // Cords also count from the newest, so index 0 is the one just made.
    object *line = jpatcher_getnthline(p, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(jpatchline_get_box1(line), jpatcher_getboxfromid(p, S("a")));
    // Of the three atoms after the connection, 10 and 20 make one bend, and 30 has no partner and
    // is dropped.
    EXPECT_EQ(values(line, "midpoints"), (std::vector<double>{10, 20}));

    send("fasten", {along(1), along(0), along(0), along(0), along(5)});
    ASSERT_EQ(jpatcher_getlinecount(p), 2);
    EXPECT_EQ(values(jpatcher_getnthline(p, 0), "midpoints"), std::vector<double>{}) << "one atom is no pair";

    // No cord results: the bends go nowhere, the last cord keeps its own.
    send("fasten", {along(2), along(0), along(1), along(0), along(70), along(80)});
    // The message asked again for the cord from "a" to "b", which exists already, so the count
    // stays at 2 and 70, 80 must not replace the bend at 10, 20.
    EXPECT_EQ(jpatcher_getlinecount(p), 2);
    EXPECT_EQ(values(line, "midpoints"), (std::vector<double>{10, 20}));
}

TEST_F(LegacyLines, LcolorColoursTheLastCordByIndexOrObjectDefault)
{
    send("lcolor", {along(1)});  // no cord yet: nothing
    send("connect", {along(2), along(0), along(1), along(0)});
    object *line = jpatcher_getnthline(p, 0);
    ASSERT_NE(line, nullptr);
    jrgba index5{};
    set_jrgba_from_boxcolor_index(5, &index5);
    const std::vector<double> grey{0.6667, 0.6667, 0.6667, 1.0};
    // Taken before any colour message, so the next check compares with the cord's own colour and
    // not with a fixed value.
    const std::vector<double> before = values(line, "patchlinecolor");

    send("lcolor", {along(0)});
    EXPECT_EQ(values(line, "patchlinecolor"), before)
        << "without an object default the cord keeps its colour";
    send("lcolor", {along(5)});
    expect_colour(values(line, "patchlinecolor"), {index5.red, index5.green, index5.blue, index5.alpha});

    atom fav[4] = {afloat(0.1), afloat(0.2), afloat(0.3), afloat(0.4)};
    // Index 0 or a negative one stands for the object default. Without a default the 0 above
    // changed nothing; with one set, -2 below gives the cord exactly these four components.
    defaults_setvalue(defaults_getinstance(), S("jpatcher"), S("default_plcolor"), 4, fav);
    send("lcolor", {along(-2)});
    expect_colour(values(line, "patchlinecolor"), {0.1, 0.2, 0.3, 0.4});
    send("lcolor", {along(1)});
    expect_colour(values(line, "patchlinecolor"), grey);  // whatever the defaults say
    // The defaults are one shared instance, so the value is taken out again; otherwise the "no
    // default" case would fail when the tests are repeated in one process.
    defaults_setvalue(defaults_getinstance(), S("jpatcher"), S("default_plcolor"), 0, nullptr);
}

TEST_F(LegacyLines, TheLockedBackgroundTakesClampedComponents)
{
    struct Case {
        const char *selector;
        std::vector<atom> av;
        std::vector<double> rgba;
    };
    // "brgb" takes components from 0 to 255, so 51 becomes 51 / 255 = 0.2, while 300 is held at 1
    // and -5 at 0. Components that are not given count as 0 and the alpha is 1. "brgba" takes its
    // four values as they are, from 0 to 1.
    const Case cases[] = {
        {"brgb", {along(255), along(0), along(51)}, {1, 0, 0.2, 1}},
        {"brgb", {along(300), along(-5)}, {1, 0, 0, 1}},
        {"brgb", {}, {0, 0, 0, 1}},
        {"brgba", {afloat(0.1), afloat(0.2), afloat(0.3), afloat(0.4)}, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector + std::to_string(c.av.size()));
        send(c.selector, c.av);
        const std::vector<double> got = values(reinterpret_cast<object *>(p), "locked_bgcolor");
        ASSERT_EQ(got.size(), 4u);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.rgba[k], 1e-9);
    }
}

TEST_F(LegacyLines, ScaleFactorsAreClampedKeptApartAndANonFiniteOneChangesNothing)
{
    object *b = jpatcher_getboxfromid(p, S("b"));
    // The parameter is a double so that call() passes whole numbers such as 20 in the type the
    // method takes.
    auto scale = [&](double f) { call<void>(p, "scale", f); };
    auto rect_of = [&] { return values(b, "patching_rect"); };
    // An object box's height follows its one line of text whatever the factor.
    scale(20);  // clamped to 10: ratio 10
    // The box started at 10, 60 with width 40, and each of these is multiplied by 10.
    EXPECT_EQ(rect_of(), (std::vector<double>{100, 600, 400, 22}));
    // The factor is absolute and the boxes change by new over old, here 5 / 10. So x goes from 100
    // to 50 and not to 500.
    scale(5);  // ratio 0.5
    EXPECT_EQ(rect_of(), (std::vector<double>{50, 300, 200, 22}));
    // An infinite factor is ignored and not clamped like the 20 above: held at 10 it would give a
    // ratio of 10 / 5 = 2 and move x to 100.
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        scale(bad);
        EXPECT_EQ(rect_of(), (std::vector<double>{50, 300, 200, 22}));
    }
    const double font = values(b, "fontsize").at(0);
    // The box factor stands at 5 by now. If fonts shared it, a factor of 2 would shrink the text
    // by 2 / 5 instead of doubling it.
    typedmess(p, S("scalefonts"), 1, std::vector<atom>{afloat(2)}.data());
    EXPECT_DOUBLE_EQ(values(b, "fontsize").at(0), font * 2) << "the font factor starts at 1 of its own";
    // Scaling the fonts leaves the box where it was; only the position is checked here.
    EXPECT_EQ(rect_of().at(0), 50);
    EXPECT_EQ(rect_of().at(1), 300);
}

}  // namespace
