// Orphans left by deleted boxes and what a box made again in the same place takes
// from them, inside and outside the edits that replace boxes; the rule that leaves one
// hub per hub holder; box paths through patchers that an object holds as numbered
// instances.
#include <memory>
#include <string>
#include <vector>

#include "parameter_fixture.h"
#include "ruv/eventcontext.h"
#include "ruv/fontmap.h"
#include "ruv/patcher_context.h"

namespace paramtest {

namespace {

// "ptmulti": a box class whose object holds two patchers as instances 1 and 2.
struct Multi {
    // The header must stay the first member: the tests cast the object that jbox_get_object
    // returns straight to Multi *, and multi_new hands the same pointer out as the object.
    object ob;
    // The slot for the object's attached data. multi_class gives the class its offset, so a change
    // of layout needs nothing more than the offsetof there.
    void *obex;
    // Made in multi_new and freed in multi_free. The array counts from 0, while box paths number
    // the same two patchers 1 and 2.
    jpatcher *subs[2];
};

// Null until multi_class has run. multi_new allocates from it, so a test must call multi_class
// before it makes a "ptmulti" box.
ruvclass *g_multi = nullptr;

// Makes both inner patchers along with the object, so a box of this class has two subpatchers as
// soon as it exists and the tests can put boxes in either one.
void *multi_new(symbol *, long, atom *)
{
    auto *x = static_cast<Multi *>(object_alloc(g_multi));
    if (!x) return nullptr;
    // The loop variable is a reference to the pointer, so that the assignment lands in x->subs and
    // not in a copy.
    for (jpatcher *&sub : x->subs) {
        sub = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        // Each patcher is told which object holds it before the object is returned, and so before
        // a box can be made in it.
        object_method(sub, S("setassoc"), x);
    }
    return x;
}

void multi_free(Multi *x)
{
    for (jpatcher *sub : x->subs) object_free(sub);
}

// Indexes count from 0: 0 gives the first patcher, 1 the second, and 2 or -1 gives null. Null
// therefore also ends a walk that counts upwards.
void *multi_subpatcher(Multi *x, long index, void *)
{
    return index >= 0 && index < 2 ? x->subs[index] : nullptr;
}

// Turns a patcher into its instance number by looking for its pointer. The second slot gives 2,
// which appears as the ".2" in the path "C.2::A".
long multi_getindex(Multi *x, jpatcher *p)
{
    for (long i = 0; i < 2; ++i)
        if (x->subs[i] == p) return i + 1;
    // Instance numbers begin at 1, which leaves 0 free to mean that the patcher is not one of this
    // object's.
    return 0;
}

// Reads the patcher that the object itself sits in, kept in its attached data under "#P".
void *multi_parentpatcher(Multi *x)
{
    // Starts as null so that the result is defined even when the lookup stores nothing.
    object *p = nullptr;
    object_obex_lookup(x, S("#P"), &p);
    return p;
}

// Registers the class on the first call and returns the same class afterwards. Every test that
// makes a "ptmulti" box can call it, so the tests run in any order or alone.
ruvclass *multi_class()
{
    if (g_multi) return g_multi;
    ruvclass *c = class_new("ptmulti", reinterpret_cast<method>(multi_new), reinterpret_cast<method>(multi_free),
                            sizeof(Multi), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Multi, obex));
    // These three take raw pointers and an index, not atoms, hence atomtype_cant: they are for
    // calls from code and not for typed messages.
    class_addmethod(c, reinterpret_cast<method>(multi_subpatcher), "subpatcher", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(multi_getindex), "getindex", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(multi_parentpatcher), "parentpatcher", atomtype_cant, 0);
    class_register(S("box"), c);
    g_multi = c;
    return c;
}

// Takes void * so that patchers and dictionaries alike can be passed where an object * is wanted,
// without a reinterpret_cast at each call.
object *O(void *p)
{
    return static_cast<object *>(p);
}

// A translation of a transaction name for the length of a test.
struct Translation {
    // The pointer is kept and the text is not copied, so it must outlive the object, because the
    // destructor reads it again. The callers pass string literals.
    const char *key;
    Translation(const char *k, const char *text) : key(k) { localize_addstring(S("transactions"), S(k), text); }
    // The entry is not taken out but mapped to its own key, so a later lookup gives the
    // untranslated name again.
    ~Translation() { localize_addstring(S("transactions"), S(key), key); }
};

}  // namespace

class ParamOrphans : public ParamPatcher {
protected:
    // Transactions are opened on a controller, and each patcher has its own; the cases choose
    // between the box's patcher and the enclosing one.
    jpatchercontroller *controller_of(jpatcher *p)
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(O(p)));
    }
    // A named parameter whose settings differ from the defaults in type, range, short
    // name, order and value.
    object *volume(jpatcher *p, const char *id)
    {
        object *b = box_in(p, "ptval @parameter_enable 1", id);
        if (!b) return nullptr;
        rename(b, "volume");
        // Type 1 is Int, where a fresh "ptval" has type 3, Blob. That difference is how the tests
        // tell copied settings from settings left alone.
        object_attr_setlong(param(b), S("parameter_type"), 1);
        object_attr_setlong(param(b), S("parameter_mmax"), 90);
        object_attr_setsym(param(b), S("parameter_shortname"), S("vol"));
        object_attr_setlong(param(b), S("parameter_order"), 7);
        atom v;
        atom_setfloat(&v, 33);
        // The value goes in through the owner, as a patcher message would bring it, so the owner
        // holds 33 before the box is deleted.
        object_setvalueof(owner(b), 1, &v);
        return b;
    }
    // The second argument 0 looks a hub up without making one, so asking does not disturb what the
    // test is checking. The tests pass 1 where they want a hub made.
    object *hub_of(jpatcher *p) { return parameter_get_hub_for_patcher(O(p), 0); }
};

// Each case deletes a box inside some edit and makes one with the same id in its place. The
// orphan's parameter_bogus then reads 2 or 3. In both states the successor takes the name, short
// name, order and value; in state 2 it takes type and range as well.
TEST_F(ParamOrphans, EditsThatReplaceBoxesLeaveOrphansWhoseSettingsAreNotCopied)
{
    struct Case {
        const char *what;
        const char *transaction;  // opened around the deletion; null: none
        bool on_parent;           // the transaction is the enclosing patcher's
        bool in_subpatcher;       // the box sits in a subpatcher
        // The translation is installed for this case alone; a null key installs none.
        const char *key, *translation;
        long expected_state;
    };
    // Edits are recognised by their translated name. With "Encapsulate" translated to
    // "Einkapseln", a transaction called "Einkapseln" gives 3 and one called "Encapsulate" gives
    // 2. De-encapsulating counts when it is the enclosing patcher's edit and the box sits in the
    // subpatcher; opened on the box's own patcher it gives 2.
    const std::vector<Case> cases = {
        {"no edit", nullptr, false, false, nullptr, nullptr, 2},
        {"another edit", "move", false, false, nullptr, nullptr, 2},
        {"replace", "replace", false, false, nullptr, nullptr, 3},
        {"paste replacing", "pastereplace", false, false, nullptr, nullptr, 3},
        {"prototype", "Apply Prototype", false, false, nullptr, nullptr, 3},
        {"encapsulate", "Encapsulate", false, false, nullptr, nullptr, 3},
        {"translated encapsulate", "Einkapseln", false, false, "Encapsulate", "Einkapseln", 3},
        {"untranslated name under a translation", "Encapsulate", false, false, "Encapsulate", "Einkapseln", 2},
        {"de-encapsulate is not encapsulate", "De-encapsulate", false, false, nullptr, nullptr, 2},
        {"de-encapsulate in the enclosing patcher", "De-encapsulate", true, true, nullptr, nullptr, 3},
        {"translated de-encapsulate", "Auskapseln", true, true, "De-encapsulate", "Auskapseln", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // gtest sets the fixture up once per test, not once per case. Without a new patcher, the
        // orphans and names of one case would be found by the next, since they all use "obj-keep"
        // and "volume".
        TearDown();
        SetUp();
        // Held by pointer because most cases have no translation; it ends with the iteration,
        // which puts the name back before the next case.
        std::unique_ptr<Translation> tr;
        if (c.key) tr = std::make_unique<Translation>(c.key, c.translation);
        jpatcher *where = patcher_;
        if (c.in_subpatcher) {
            object *holder = box_in(patcher_, "p inner", "B");
            ASSERT_NE(holder, nullptr);
            where = jpatcher_subpatcherfrombox_withindex(holder, 0);
            ASSERT_NE(where, nullptr);
        }
        object *b = volume(where, "obj-keep");
        ASSERT_NE(b, nullptr);
        gather_and_swap();
        // The parameter outlives its box as an orphan, so this pointer is still read after the
        // deletion.
        object *old = param(b);
        // The transaction may belong to a different patcher from the one that loses the box, as in
        // the two cases with on_parent set.
        jpatchercontroller *ctl = controller_of(c.on_parent ? patcher_ : where);
        ASSERT_NE(ctl, nullptr);
        if (c.transaction) jpatchercontroller_begintransaction(ctl, c.transaction);
        jpatcher_deleteobj(where, b);
        EXPECT_EQ(object_attr_getlong(old, S("parameter_bogus")), c.expected_state);
        // Made again in the same place, inside the same edit.
        object *again = box_in(where, "ptval @parameter_enable 1", "obj-keep");
        // The edit is closed before the assertion on the new box, since a failing ASSERT returns
        // from the test and would leave the transaction open.
        if (c.transaction) jpatchercontroller_endtransaction(ctl);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(longname(again), "volume");
        EXPECT_EQ(object_attr_getsym(param(again), S("parameter_shortname")), S("vol"));
        EXPECT_EQ(object_attr_getlong(param(again), S("parameter_order")), 7);
        EXPECT_NEAR(reinterpret_cast<Valued *>(owner(again))->value, 33, 1e-9);
        // The successor is an ordinary parameter: it does not inherit the orphan's state.
        EXPECT_EQ(object_attr_getlong(param(again), S("parameter_bogus")), 0);
        const bool copied = c.expected_state == 2;
        // 1 is the Int that volume() set; 3 is the Blob that a new "ptval" starts with.
        EXPECT_EQ(object_attr_getlong(param(again), S("parameter_type")), copied ? 1 : 3);
        if (copied) {
            EXPECT_EQ(object_attr_getfloat(param(again), S("parameter_mmax")), 90);
        }
        // One parameter of that name, the successor.
        gather_and_swap();
        EXPECT_EQ(object_parameter_get_param_object(O(patcher_), S("volume")), param(again));
    }
}

// Goes through the controller's own replace call where the test above opens a transaction by name.
// It shows that the call's edit is recognised both with and without a translation of its name.
TEST_F(ParamOrphans, TheReplaceEditHandsTheNameOverUnderATranslationToo)
{
    for (bool translated : {false, true}) {
        SCOPED_TRACE(translated ? "translated" : "untranslated");
        TearDown();
        SetUp();
        // The untranslated round maps the name to itself, which is also what the destructor leaves
        // behind.
        Translation tr("replace", translated ? "ersetzen" : "replace");
        object *b = volume(patcher_, "obj-keep");
        ASSERT_NE(b, nullptr);
        gather_and_swap();
        // The dictionaries nest as in a saved patcher: d holds "boxes", an array with one entry,
        // and that entry holds the box's own dictionary under "box".
        dictionary *tb = dictionary_new();
        dictionary_appendsym(tb, S("ruvclass"), S("newobj"));
        dictionary_appendsym(tb, S("text"), S("ptval @parameter_enable 1"));
        atom rect[4];
        // Gives the rectangle 20, 40, 60, 80.
        for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, 20.0 * (i + 1));
        dictionary_appendatoms(tb, S("patching_rect"), 4, rect);
        dictionary *entry = dictionary_new();
        dictionary_appenddictionary(entry, S("box"), O(tb));
        atom e;
        atom_setobj(&e, entry);
        dictionary *d = dictionary_new();
        dictionary_appendatoms(d, S("boxes"), 1, &e);
        atom which;
        atom_setobj(&which, b);
        ASSERT_EQ(jpatchercontroller_replaceboxes(controller_of(patcher_), d, 1, &which, 0), 0);
        // The inner dictionaries belong to the one that holds them, so freeing the outermost
        // releases all three.
        object_free(d);
        // The replaced box was the patcher's only one, so the first object is now its replacement.
        object *now = jpatcher_get_firstobject(O(patcher_));
        ASSERT_NE(now, nullptr);
        ASSERT_NE(param(now), nullptr);
        EXPECT_EQ(longname(now), "volume");
        EXPECT_EQ(object_attr_getlong(param(now), S("parameter_order")), 7);
        // The replacement keeps its own settings: the old box's type is not copied.
        EXPECT_EQ(object_attr_getlong(param(now), S("parameter_type")), 3);
    }
}

// Two boxes share the id "A" but sit in different instances of one holder. The instance number in
// the path is all that keeps them, and later their orphans, apart.
TEST_F(ParamOrphans, NumberedInstancesHaveTheirOwnPathsAndOrphans)
{
    multi_class();
    object *holder = box_in(patcher_, "ptmulti", "C");
    ASSERT_NE(holder, nullptr);
    auto *m = reinterpret_cast<Multi *>(jbox_get_object(holder));
    ASSERT_NE(m, nullptr);
    object *a1 = box_in(m->subs[0], "ptval @parameter_enable 1", "A");
    object *a2 = box_in(m->subs[1], "ptval @parameter_enable 1", "A");
    ASSERT_TRUE(a1 && a2);
    rename(a1, "gain");
    rename(a2, "gain");
    EXPECT_EQ(longname(a1), "gain");
    EXPECT_EQ(longname(a2), "gain[1]") << "both instances register with the top patcher's hub";
    // The path is the holder's id, a dot, the number from multi_getindex, then "::" and the inner
    // box's id. The parameter's attribute and the box must give the same path.
    for (auto [b, path] : {std::pair{a1, "C.1::A"}, std::pair{a2, "C.2::A"}}) {
        object *va = object_attr_get_own(owner(b), S("valueof"));
        ASSERT_NE(va, nullptr);
        EXPECT_EQ(object_attr_getsym(va, S("parameter_path")), S(path));
        EXPECT_EQ(jbox_get_boxpath(reinterpret_cast<jbox *>(b)), S(path));
    }
    gather_and_swap();
    // Both boxes go; each instance's new box takes the name of its own instance's.
    jpatcher_deleteobj(m->subs[0], a1);
    // Both boxes are deleted before either is made again, so two orphans wait at once and a match
    // on the id "A" alone could hand b1 the wrong name.
    jpatcher_deleteobj(m->subs[1], a2);
    object *b1 = box_in(m->subs[0], "ptval @parameter_enable 1", "A");
    object *b2 = box_in(m->subs[1], "ptval @parameter_enable 1", "A");
    ASSERT_TRUE(b1 && b2);
    EXPECT_EQ(longname(b1), "gain");
    EXPECT_EQ(longname(b2), "gain[1]");
}

// A hub stays where its patcher is its own hub holder, as the top patcher and a nested device are,
// and goes from the patchers below them. The test makes a hub in each, lets the rule run once, and
// looks at which remain.
TEST_F(ParamOrphans, OneHubPerHubHolder)
{
    // A plain subpatcher, a nested device with a plain subpatcher of its own, and the
    // second instance of a numbered holder, each with a hub made for it.
    multi_class();
    object *pbox = box_in(patcher_, "p plain", "B");
    object *dbox = box_in(patcher_, "p device", "D");
    object *mbox = box_in(patcher_, "ptmulti", "C");
    ASSERT_TRUE(pbox && dbox && mbox);
    jpatcher *plain = jpatcher_subpatcherfrombox_withindex(pbox, 0);
    jpatcher *device = jpatcher_subpatcherfrombox_withindex(dbox, 0);
    ASSERT_TRUE(plain && device);
    auto *marker = static_cast<object *>(object_new(S("nobox"), S("precorder")));
    // An object stored under this key makes the patcher a nested device. The box inside it is made
    // afterwards, so its patcher has the device above it as hub holder.
    object_obex_store(device, S("##plugdevice##"), marker);
    object *ibox = box_in(device, "p insidedevice", "E");
    ASSERT_NE(ibox, nullptr);
    jpatcher *insidedevice = jpatcher_subpatcherfrombox_withindex(ibox, 0);
    jpatcher *first = reinterpret_cast<Multi *>(jbox_get_object(mbox))->subs[0];
    jpatcher *second = reinterpret_cast<Multi *>(jbox_get_object(mbox))->subs[1];
    // The hub made for the second instance below counts as a stray because its hub holder is the
    // top patcher.
    ASSERT_EQ(jpatcher_get_hubholder(second), patcher_);
    long index = 0;
    EXPECT_EQ(object_subpatcher(mbox, &index, nullptr), first) << "the box hands out its object's patchers";

    const std::vector<std::pair<const char *, jpatcher *>> strays = {
        {"plain subpatcher", plain}, {"inside the device", insidedevice}, {"first instance", first}, {"second instance", second}};
    // The argument 1 makes the hub when there is none, in a place where normal registration would
    // not put one.
    for (auto &[what, p] : strays) ASSERT_NE(parameter_get_hub_for_patcher(O(p), 1), nullptr) << what;
    ASSERT_NE(parameter_get_hub_for_patcher(O(device), 1), nullptr);
    ASSERT_NE(parameter_get_hub_for_patcher(O(patcher_), 1), nullptr);

    // Made outside a load: the rule runs once, from the low-priority queue.
    for (auto &[what, p] : strays) EXPECT_NE(hub_of(p), nullptr) << what << ": not yet";
    sched_dequeue();
    for (auto &[what, p] : strays) {
        EXPECT_EQ(hub_of(p), nullptr) << what;
        object *table = nullptr;
        // A nonzero result means that nothing is stored under the key, so the registry went
        // together with the hub.
        EXPECT_NE(object_obex_lookup(p, S("_parameter_hash"), &table), 0) << what << ": its registry goes too";
    }
    EXPECT_NE(hub_of(device), nullptr) << "a nested device keeps its hub";
    EXPECT_NE(hub_of(patcher_), nullptr);

    // Decided once: a later start of loadbangs leaves a new stray hub alone.
    ASSERT_NE(parameter_get_hub_for_patcher(O(plain), 1), nullptr);
    object_notify(patcher_, S("loadbang_start"), nullptr);
    sched_dequeue();
    EXPECT_NE(hub_of(plain), nullptr);
}

// The stray hub exists before the top patcher's hub is made inside a loading context. The rule
// then waits for "loadbang_start" and is not put in the queue.
TEST_F(ParamOrphans, AHubMadeWhileLoadingWaitsForTheStartOfLoadbangs)
{
    object *pbox = box_in(patcher_, "p plain", "B");
    ASSERT_NE(pbox, nullptr);
    jpatcher *plain = jpatcher_subpatcherfrombox_withindex(pbox, 0);
    ASSERT_NE(parameter_get_hub_for_patcher(O(plain), 1), nullptr);
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, O(patcher_));
    ASSERT_NE(parameter_get_hub_for_patcher(O(patcher_), 1), nullptr);
    eventcontext_end();
    // Running the queue shows that the decision was not merely deferred to it.
    sched_dequeue();
    EXPECT_NE(hub_of(plain), nullptr) << "nothing deferred";
    object_notify(patcher_, S("loadbang_start"), nullptr);
    // Checked without running the queue: the notification itself applies the rule.
    EXPECT_EQ(hub_of(plain), nullptr);
    // Only the first start counts.
    ASSERT_NE(parameter_get_hub_for_patcher(O(plain), 1), nullptr);
    object_notify(patcher_, S("loadbang_start"), nullptr);
    EXPECT_NE(hub_of(plain), nullptr);
}

}  // namespace paramtest

namespace paramtest {

// A setter given atoms it cannot use must leave the stored value alone. Most still return 0; the
// mapping index returns -1.
TEST(ParamBadInput, SettersIgnoreMissingAndWronglyTypedAtoms)
{
    struct Case {
        const char *what;
        const char *attr;
        // Moves the attribute off its default, so that a reset to the default would show as well
        // as a wrong value.
        std::vector<atom> good;  // set first
        long count;              // then this many of bad (null pointer when empty)
        std::vector<atom> bad;
        long status;
    };
    atom a_sym, a_float, a_long;
    atom_setsym(&a_sym, S("x"));
    atom_setfloat(&a_float, 2.5);
    atom_setlong(&a_long, 5);
    const std::vector<Case> cases = {
        {"no atoms", "parameter_mmax", {a_long}, 0, {}, 0},
        {"a symbol for a number", "parameter_mmin", {a_long}, 1, {a_sym}, 0},
        {"a float for an order", "parameter_order", {a_long}, 1, {a_float}, 0},
        {"a symbol for a mapping index", "parameter_mapping_index", {a_long}, 1, {a_sym}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object *p = static_cast<object *>(object_new(S("nobox"), S("param_object"), nullptr));
        ASSERT_NE(p, nullptr);
        // Copied because the setter takes a non-const atom pointer and the table is const.
        std::vector<atom> good = c.good;
        object_attr_setvalueof(p, S(c.attr), static_cast<long>(good.size()), good.data());
        // Read back and not assumed to be 5, as a setter may adjust what it stores.
        const double before = object_attr_getfloat(p, S(c.attr));
        std::vector<atom> bad = c.bad;
        EXPECT_EQ(object_attr_setvalueof(p, S(c.attr), c.count, bad.empty() ? nullptr : bad.data()), c.status);
        EXPECT_EQ(object_attr_getfloat(p, S(c.attr)), before);
        object_free(p);
    }
    // The typed range of a Blob has no values.
    object *p = static_cast<object *>(object_new(S("nobox"), S("param_object"), nullptr));
    // Type 3 is Blob. Its range getter fails with -1, where a numeric type gives two values.
    atom blob;
    atom_setlong(&blob, 3);
    object_attr_setvalueof(p, S("parameter_type"), 1, &blob);
    long n = 0;
    atom *av = nullptr;
    EXPECT_EQ(object_attr_getvalueof(p, S("parameter_range"), &n, &av), -1);
    sysmem_freeptr(av);
    object_free(p);
}

}  // namespace paramtest
