// What the hub saves and restores: the "parameters" entry of a saved patcher and its
// reading back before the boxes are made, the values dictionary with its blob and
// file references, the blob a host keeps, JSON forms, remotes, and the restore
// bracket, including a restore begun while another one applies.
#include <algorithm>
#include <cstring>
#include <string>

#include "console_capture.h"
#include "parameter_host_doubles.h"
#include "ruv/eventcontext.h"
#include "ruv/hashtab.h"
#include "ruv/json.h"
#include "ruv/post.h"

namespace paramtest {

namespace {

// Gives null for a null dictionary as well as for a missing entry, so calls can be nested:
// inner(inner(d, "patcher"), "parameters") is null if either level is absent. The result still
// belongs to its parent, and the tests free only the outermost dictionary.
dictionary *inner(dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, S(key), &o) == 0 ? reinterpret_cast<dictionary *>(o) : nullptr;
}

// The names are copied into strings so that the key array can be released before returning. The
// dictionary's own order is kept, which the tests on the order of saved entries depend on. A
// failed look-up gives an empty list.
std::vector<std::string> keys_of(dictionary *d)
{
    std::vector<std::string> out;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != 0) return out;
    for (long i = 0; i < n; ++i) out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return out;
}

// A missing entry reads "(none)", which can't be confused with an entry whose text is empty. Only
// the text made by atom_gettext is freed here; the atoms are read in place.
std::string atoms_text(dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &n, &av) != 0) return "(none)";
    char *text = nullptr;
    long size = 0;
    atom_gettext(n, av, &size, &text, 0);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}

// The first number of an entry (a single value or a list).
double number_of(dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    // -999 lies outside the values these tests store, so a missing entry fails a comparison
    // instead of passing as a real 0.
    if (!d || dictionary_getatoms(d, S(key), &n, &av) != 0 || n < 1) return -999;
    return atom_getfloat(av);
}

// Only for boxes made by named(), whose object is a Valued. A "ptkeep" box has a different layout
// and must be read through K().
double value_of(object *b)
{
    return reinterpret_cast<Valued *>(jbox_get_object(b))->value;
}

// "ptkeep": holds whatever atoms it is given (a symbol for File parameters); its
// setvalueof can start a restore of the hub while one applies.
struct Keeper {
    // Must stay the first member, because a Keeper pointer is cast to object pointer and back.
    object ob;
    void *obex;
    // Room for four atoms; setvalueof cuts longer lists to this size, so the two limits have to
    // change together.
    atom value[4];
    long count;
    // Counts setvalueof calls. It shows that a value was applied even when the new value equals
    // the old one, which comparing values can't.
    long sets;
};
// Guards against registering the class twice, since the fixture asks for it before every test. The
// constructor lambda also needs it: converted to a plain function pointer it can't capture, so it
// reaches the class through this global.
ruvclass *g_keeper = nullptr;
object *g_reenter_hub = nullptr;  // when set, the next setvalueof begins a restore

ruvclass *keeper_class()
{
    if (g_keeper) return g_keeper;
    ruvclass *c = class_new(
        "ptkeep", reinterpret_cast<method>(+[](symbol *, long argc, atom *argv) -> void * {
            auto *x = static_cast<Keeper *>(object_alloc(g_keeper));
            // Applies the attributes typed in the box text, such as "@parameter_enable 1".
            if (x) attr_args_process(x, static_cast<short>(argc), argv);
            return x;
        }),
        reinterpret_cast<method>(+[](Keeper *x) { object_parameter_free(reinterpret_cast<object *>(x)); }),
        sizeof(Keeper), nullptr, atomtype_gimme, 0);
    // Tells the class where each instance keeps its obex pointer; the offset must follow the
    // struct if its members move.
    class_obexoffset_set(c, offsetof(Keeper, obex));
    class_addmethod(c, reinterpret_cast<method>(+[](Keeper *x, long *ac, atom **av) -> long {
                        char alloc = 0;
                        // With no value held yet there is nothing to report, so the call fails
                        // rather than returning an empty list.
                        if (x->count == 0 || atom_alloc_array(x->count, ac, av, &alloc) != 0) return -1;
                        for (long i = 0; i < x->count; ++i) (*av)[i] = x->value[i];
                        return 0;
                    }),
                    "getvalueof", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(+[](Keeper *x, long ac, atom *av) -> long {
                        x->count = std::min<long>(ac, 4);
                        for (long i = 0; i < x->count; ++i) x->value[i] = av[i];
                        // Counted before the re-entry below, so a restore begun from here already
                        // sees this call in the count.
                        ++x->sets;
                        if (object *hub = g_reenter_hub) {
                            // Cleared before the call, so only one setvalueof begins a restore;
                            // the remaining parameters of the same walk are set without starting
                            // another.
                            g_reenter_hub = nullptr;
                            object_method(hub, S("beginrestore"), nullptr);
                        }
                        return 0;
                    }),
                    "setvalueof", atomtype_cant, 0);
    class_register(S("box"), c);
    g_keeper = c;
    return c;
}

Keeper *K(object *box)
{
    return reinterpret_cast<Keeper *>(jbox_get_object(box));
}

// The system log is standard error.
struct SystemLog {
    // Capture starts with construction and ends in text(), so an instance covers the span between
    // the two and text() can be called just once.
    SystemLog() { ::testing::internal::CaptureStderr(); }
    std::string text() { return ::testing::internal::GetCapturedStderr(); }
};

}  // namespace

// Adds two kinds of parameter box to the base patcher: named() for float parameters on Valued
// objects, and keeper() for a chosen type and visibility on Keeper objects. The "ptkeep" class has
// to exist before a test makes such a box, hence its registration in SetUp.
class ParamHubState : public ParamPatcher {
protected:
    void SetUp() override
    {
        ParamPatcher::SetUp();
        keeper_class();
    }
    object *named(const char *name)
    {
        object *b = box("@parameter_enable 1");
        if (!b) return nullptr;
        rename(b, name);
        make_number(b, PARAM_TYPE_FLOAT);
        return b;
    }
    // Type and visibility are raw numbers. In the tests below type 1 takes whole numbers, type 2
    // has an enum list and type 4 a file path; visibility 1 puts the value in the blob instead of
    // among the plain values.
    object *keeper(const char *name, long type, long visibility)
    {
        char id[32];
        // The running number keeps box ids distinct within a patcher, where boxes are looked up by
        // id.
        snprintf(id, sizeof id, "keep-%d", next_id_++);
        object *b = box_in(patcher_, "ptkeep @parameter_enable 1", id);
        if (!b) return nullptr;
        rename(b, name);
        make_number(b, type, visibility);
        return b;
    }
    // The value is in the parameter's own units: 64 for pan, or the item index for an enum, so 1
    // picks the second item.
    void set_value(object *b, double v) { object_parameter_value_set(owner(b), 1, nullptr, &v, 1); }
};

TEST_F(ParamHubState, SavedParametersComeBackBeforeTheBoxesAreMade)
{
    object *gain = named("gain"), *pan = named("pan");
    ASSERT_TRUE(gain && pan);
    // The order numbers run against the order of creation (gain 2, pan 1), so a saved entry that
    // took its number from the box's position would show up.
    object_attr_setsym(param(gain), S("parameter_shortname"), S("g"));
    object_attr_setlong(param(gain), S("parameter_order"), 2);
    object_attr_setlong(param(pan), S("parameter_order"), 1);
    object_attr_setsym(param(pan), S("parameter_shortname"), S("p"));

    gather_and_swap();
    // Set only so that the check after saving can see the save clear it.
    object_attr_setlong(param(gain), S("parameter_dirty"), 1);
    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, d), 0);
    EXPECT_EQ(object_attr_getlong(param(gain), S("parameter_dirty")), 0);
    dictionary *pd = inner(d, "patcher");
    // This is a part of d, not a copy, so the edits made to it further down change the document
    // that the second patcher reads.
    dictionary *saved = inner(pd, "parameters");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(atoms_text(saved, "obj-1"), "gain g 2");
    EXPECT_EQ(atoms_text(saved, "obj-2"), "pan p 1");
    // The banks entry follows all the box entries and is present even when there are no banks.
    ASSERT_EQ(keys_of(saved).back(), "parameterbanks");
    EXPECT_EQ(dictionary_getentrycount(inner(saved, "parameterbanks")), 0);

    // What "parameters" holds wins over what the box itself saved, and a malformed
    // entry is skipped with a console error.
    atom names[3];
    atom_setsym(names, S("level"));
    atom_setsym(names + 1, S("lvl"));
    atom_setlong(names + 2, 9);
    // The box's own saved state still says "gain g 2", so finding "level lvl 9" after loading
    // proves which of the two sources was used.
    dictionary_deleteentry(saved, S("obj-1"));
    dictionary_appendatoms(saved, S("obj-1"), 3, names);
    dictionary_deleteentry(saved, S("obj-2"));
    // Two atoms instead of three: without the order number the entry is malformed.
    dictionary_appendatoms(saved, S("obj-2"), 2, names);
    auto *again = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(again, nullptr);
    {
        // Read as a document is: registration waits for the load-time bang.
        ConsoleCapture cap;
        eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, reinterpret_cast<object *>(again));
        // Boxes claim their entries from "parameters" while they are being made, so that
        // dictionary has to be read by the hub before them.
        jpatcher_fromdictionary(again, pd);
        eventcontext_end();
        jpatcher_loadbang(again);
        EXPECT_EQ(cap.texts(1),
                  std::vector<std::string>{
                      "parameters: the entry of obj-2 is not [long name, short name, order]: skipped"});
    }
    object *first = jpatcher_getboxfromid(again, S("obj-1"));
    ASSERT_NE(first, nullptr);
    object *p = object_parameter_getparameter(jbox_get_object(first));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getsym(p, S("parameter_longname")), S("level"));
    EXPECT_EQ(object_attr_getsym(p, S("parameter_shortname")), S("lvl"));
    EXPECT_EQ(object_attr_getlong(p, S("parameter_order")), 9);
    // Claimed entries are gone: a second box of the same path gets nothing from them.
    object *hub2 = parameter_get_hub_for_patcher(reinterpret_cast<object *>(again), 0);
    ASSERT_NE(hub2, nullptr);
    EXPECT_EQ(object_method(hub2, S("getcachedvalsforboxpath"), S("obj-1")), nullptr);

    // Saving the loaded patcher writes the same entries again.
    dictionary *d2 = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(again, d2), 0);
    dictionary *saved2 = inner(inner(d2, "patcher"), "parameters");
    ASSERT_NE(saved2, nullptr);
    EXPECT_EQ(atoms_text(saved2, "obj-1"), "level lvl 9");
    // With its malformed entry skipped, obj-2 falls back on what the box itself saved, so the
    // edited names "level lvl" do not appear here.
    EXPECT_EQ(atoms_text(saved2, "obj-2"), "pan p 1");
    object_free(d2);
    object_free(again);
    object_free(d);
}

// The entries come out in byte order of the box paths whatever order the hub's table
// holds them in, so that the same document saved twice gives the same bytes.
TEST_F(ParamHubState, SavedParametersAreInByteOrderOfTheirBoxes)
{
    // Twelve boxes are enough to separate byte order from number order: obj-10, obj-11 and obj-12
    // sort before obj-2, so entries written in order of creation would fail the check.
    for (int i = 0; i < 12; ++i) ASSERT_NE(named(("p" + std::to_string(i)).c_str()), nullptr);
    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, d), 0);
    dictionary *saved = inner(inner(d, "patcher"), "parameters");
    ASSERT_NE(saved, nullptr);
    std::vector<std::string> keys = keys_of(saved);
    ASSERT_EQ(keys.back(), "parameterbanks");
    // Dropped so that the count covers box entries alone.
    keys.pop_back();
    EXPECT_EQ(keys.size(), 12u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << ::testing::PrintToString(keys);
    object_free(d);
}

TEST_F(ParamHubState, APatcherWithoutParametersWritesNoEntry)
{
    // A box without parameter_enable has no parameter. The whole "parameters" entry is then left
    // out, not written with an empty bank list.
    ASSERT_NE(box(""), nullptr);
    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, d), 0);
    EXPECT_FALSE(dictionary_hasentry(inner(d, "patcher"), S("parameters")));
    object_free(d);
}

// Plain values sit directly under "parameter_values" by long name, while parameters with
// visibility 1 go into its nested "blob". The restore has to read both places to bring all four
// parameters back.
TEST_F(ParamHubState, ValuesDictionaryRoundTrip)
{
    object *gain = named("gain"), *pan = named("pan");
    object *stored = keeper("memory", 0, 1), *mode = keeper("mode", 2, 1);
    ASSERT_TRUE(gain && pan && stored && mode);
    atom items[3];
    for (int i = 0; i < 3; ++i) atom_setsym(items + i, S(i == 0 ? "a" : i == 1 ? "b" : "c"));
    // Three items give the indices 0 to 2. The blob holds the index, so "mode" is saved as the
    // number 1 and not as the symbol "b".
    object_attr_setvalueof(param(mode), S("parameter_enum"), 3, items);
    set_value(gain, 20);
    set_value(pan, 64);
    set_value(stored, 7.5);
    set_value(mode, 1);

    dictionary *d = dictionary_new();
    ASSERT_EQ(call<long>(hub(), "getvaluedictionary", d), 0);
    dictionary *values = inner(d, "parameter_values");
    ASSERT_NE(values, nullptr);
    EXPECT_DOUBLE_EQ(number_of(values, "gain"), 20);
    EXPECT_DOUBLE_EQ(number_of(values, "pan"), 64);
    EXPECT_FALSE(dictionary_hasentry(values, S("memory")));
    dictionary *blob = inner(values, "blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_DOUBLE_EQ(number_of(blob, "memory"), 7.5);
    EXPECT_DOUBLE_EQ(number_of(blob, "mode"), 1);
    EXPECT_FALSE(dictionary_hasentry(values, S("fileref")));

    // Every parameter is moved away from its saved value, so one that the restore missed would be
    // noticed.
    set_value(gain, 1);
    set_value(pan, 2);
    set_value(stored, 3);
    set_value(mode, 2);
    ASSERT_EQ(call<long>(hub(), "setvaluedictionary", d), 0);
    EXPECT_DOUBLE_EQ(value_of(gain), 20);
    EXPECT_DOUBLE_EQ(value_of(pan), 64);
    EXPECT_DOUBLE_EQ(atom_getfloat(K(stored)->value), 7.5);
    EXPECT_EQ(atom_getlong(K(mode)->value), 1);

    dictionary *none = dictionary_new();
    // A dictionary lacking "parameter_values" is refused, and so is a null one; neither counts as
    // a restore of nothing.
    EXPECT_EQ(call<long>(hub(), "setvaluedictionary", none), -1);
    EXPECT_EQ(call<long>(hub(), "setvaluedictionary", static_cast<dictionary *>(nullptr)), -1);
    object_free(none);
    object_free(d);
}

TEST_F(ParamHubState, JsonFormsAndTextThatHoldsNoDictionary)
{
    object *gain = named("gain");
    ASSERT_NE(gain, nullptr);
    set_value(gain, 42);
    // The handle must start out null: the hub fills it, and the second call below is refused
    // because it already holds text. The caller frees it.
    ruv_handle text = nullptr;
    ASSERT_EQ(call<long>(hub(), "saveparamstojson", &text), 0);
    ASSERT_NE(text, nullptr);
    const std::string json = *text;
    EXPECT_NE(json.find("\"gain\""), std::string::npos) << json;
    EXPECT_EQ(call<long>(hub(), "saveparamstojson", &text), -1);  // the handle is not empty
    sysmem_freehandle(text);

    // Moved off 42 so that the restore has something to do.
    set_value(gain, 5);
    EXPECT_EQ(call<long>(hub(), "restoreparamsfromjson", json.c_str()), 0);
    EXPECT_DOUBLE_EQ(value_of(gain), 42);
    // In turn: an array, plain words, no text at all and a cut-off object. Each is refused, and
    // gain keeps 42.
    for (const char *bad : {"[1, 2]", "not json", "", "{\"gain\": "})
        EXPECT_EQ(call<long>(hub(), "restoreparamsfromjson", bad), -1) << bad;
    EXPECT_EQ(call<long>(hub(), "restoreparamsfromjson", static_cast<const char *>(nullptr)), -1);
    EXPECT_DOUBLE_EQ(value_of(gain), 42);
}

TEST_F(ParamHubState, BlobRoundsIntegersAndReturnsTheRestoredBytes)
{
    object *steps = keeper("steps", 1, 1), *mode = keeper("mode", 2, 1);
    ASSERT_TRUE(steps && mode);
    // The range has to include -3, the lowest result expected below.
    object_attr_setfloat(param(steps), S("parameter_mmin"), -10);
    object_attr_setfloat(param(steps), S("parameter_mmax"), 10);
    atom items[4];
    // Four items make index 3 valid, which 2.5 rounds to.
    for (int i = 0; i < 4; ++i) atom_setlong(items + i, i);
    object_attr_setvalueof(param(mode), S("parameter_enum"), 4, items);
    gather_and_swap();

    struct Case {
        const char *json;
        atom_long steps, mode;
    };
    // Halves round away from zero: -2.5 gives -3, 2.5 gives 3 and 0.5 gives 1. Rounding halves to
    // even would give -2, 2 and 0, and adding 0.5 then flooring would give -2 for the first.
    // 2.4999 stays below the half and gives 2.
    for (const Case &c : {Case{"{\"steps\": [-2.5], \"mode\": [2.5]}", -3, 3},
                          Case{"{\"steps\": [2.4999], \"mode\": [0.5]}", 2, 1}}) {
        ASSERT_EQ(call<long>(hub(), "setblob", c.json, static_cast<long>(std::strlen(c.json) + 1)), 0);
        EXPECT_EQ(atom_getlong(K(steps)->value), c.steps) << c.json;
        EXPECT_EQ(atom_getlong(K(mode)->value), c.mode) << c.json;
    }
    // Bytes that are no dictionary change nothing.
    for (const char *bad : {"\x01\x02\x03", "[1,2,3]", "{\"steps\": "})
        call<long>(hub(), "setblob", bad, static_cast<long>(std::strlen(bad)));
    EXPECT_EQ(atom_getlong(K(steps)->value), 2);

    char *out = nullptr;
    long length = 0;
    ASSERT_EQ(call<long>(hub(), "getblob", &out, &length), 0);
    // The blob is a counted run of bytes, so it is copied by its length and not up to a
    // terminating zero. The test does not free the buffer.
    const std::string blob(out, static_cast<size_t>(length));
    EXPECT_NE(blob.find("\"steps\""), std::string::npos) << blob;

    // During a restore, the blob is exactly the bytes the restore was given.
    const char given[] = "{\"mode\": [1]}";
    object_method(hub(), S("beginrestore"), nullptr);
    call<long>(hub(), "setblob", given, static_cast<long>(sizeof given));
    ASSERT_EQ(call<long>(hub(), "getblob", &out, &length), 0);
    // The comparison includes the closing zero, since sizeof counts it: 13 characters plus one. A
    // blob written afresh from the current state would also contain "steps".
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), std::string(given, sizeof given));
    object_method(hub(), S("endrestore"));
    EXPECT_EQ(atom_getlong(K(mode)->value), 1);
    // The restored blob names only "mode", so steps keeps the 2 from the second rounding case.
    EXPECT_EQ(atom_getlong(K(steps)->value), 2);

    // "blobtest" writes the current state back through a restore: nothing changes.
    object_method(hub(), S("blobtest"), nullptr);
    EXPECT_EQ(atom_getlong(K(mode)->value), 1);
    EXPECT_EQ(atom_getlong(K(steps)->value), 2);
}

TEST_F(ParamHubState, RestoreBracketEdges)
{
    object *memory = keeper("memory", 0, 1);
    ASSERT_NE(memory, nullptr);
    atom initial;
    atom_setfloat(&initial, 11);
    object_attr_setlong(param(memory), S("parameter_initial_enable"), 1);
    object_attr_setvalueof(param(memory), S("parameter_initial"), 1, &initial);
    // A current value of 4 against an initial value of 11 lets the first restore show which one it
    // uses.
    set_value(memory, 4);
    gather_and_swap();

    // The first restore applies the initial value, later ones the current value.
    object_method(hub(), S("beginrestore"), nullptr);
    object_method(hub(), S("endrestore"));
    EXPECT_DOUBLE_EQ(atom_getfloat(K(memory)->value), 11);
    // Were the initial value applied again, the next bracket would bring back 11 instead of
    // leaving 6.
    set_value(memory, 6);
    object_method(hub(), S("beginrestore"), nullptr);
    object_method(hub(), S("endrestore"));
    EXPECT_DOUBLE_EQ(atom_getfloat(K(memory)->value), 6);

    // The bracket's faults go to the system log; an abandoned restore applies nothing.
    SystemLog log;
    // No bracket is open here, which gives the first log line. The begin after it opens one
    // quietly, and the second begin gives the "recursive" line.
    object_method(hub(), S("endrestore"));
    object_method(hub(), S("beginrestore"), nullptr);
    object_method(hub(), S("beginrestore"), nullptr);
    // Counting calls matters here: applying the current value again would leave 6 in place and
    // look like nothing had happened.
    const long sets = K(memory)->sets;
    // Closes the bracket without applying it. The endrestore that follows therefore finds none
    // open and logs the third line.
    object_method(hub(), S("endrestorepreset_invalid"));
    object_method(hub(), S("endrestore"));
    EXPECT_EQ(K(memory)->sets, sets);
    EXPECT_EQ(log.text(),
              "param hub restore -- end restore called without begin: THIS IS BAD\n"
              "param hub restore -- recursive restore: THIS IS BAD\n"
              "param hub restore -- end restore called without begin: THIS IS BAD\n");
}

// Values given during the bracket wait for its end; a parameter given a value twice
// takes the last, one given none keeps its own, and a second restore starts empty.
TEST_F(ParamHubState, TheLastValueGivenInARestoreApplies)
{
    object *a = keeper("a", 0, 0), *b = keeper("b", 0, 0);
    ASSERT_TRUE(a && b);
    set_value(a, 0.1);
    set_value(b, 0.2);
    gather_and_swap();
    // Automation addresses parameters by index, so the index is looked up by name once the
    // parameters have been gathered.
    const long ia = param_hub_get_param_index(hub(), S("a"));
    ASSERT_GE(ia, 0);
    object_method(hub(), S("beginrestore"), nullptr);
    call<long>(hub(), "setautomationvalue", ia, 0.25, 0.0, 0.0, 0.0);
    call<long>(hub(), "setautomationvalue", ia, 0.75, 0.0, 0.0, 0.0);
    // Still the value from before the bracket: both 0.25 and 0.75 are only held so far.
    EXPECT_DOUBLE_EQ(atom_getfloat(K(a)->value), 0.1);
    object_method(hub(), S("endrestore"));
    EXPECT_DOUBLE_EQ(atom_getfloat(K(a)->value), 0.75);
    EXPECT_DOUBLE_EQ(atom_getfloat(K(b)->value), 0.2);

    // If the 0.75 from the first bracket were still held, the empty second bracket would bring it
    // back over this 0.5.
    set_value(a, 0.5);
    object_method(hub(), S("beginrestore"), nullptr);
    object_method(hub(), S("endrestore"));
    EXPECT_DOUBLE_EQ(atom_getfloat(K(a)->value), 0.5);
}

TEST_F(ParamHubState, EndRestoreWithAnEmptyTableAppliesNothing)
{
    object *gain = named("gain");
    ASSERT_NE(gain, nullptr);
    gather_and_swap();
    // The call count is compared because setting gain to its present value again would not show in
    // the value.
    const long sets = reinterpret_cast<Valued *>(owner(gain))->sets;
    object_method(hub(), S("beginrestore"), nullptr);
    object_method(hub(), S("endrestore"));
    EXPECT_EQ(reinterpret_cast<Valued *>(owner(gain))->sets, sets);
}

// Ending the restore walks the held values a, b and c. The first setvalueof of that walk begins a
// new restore on the same hub, yet the other two must still receive 20 and 30 from the old one.
TEST_F(ParamHubState, ARestoreBegunWhileAnotherAppliesFinishesTheWalkAndStartsAfresh)
{
    object *a = keeper("a", 0, 1), *b = keeper("b", 0, 1), *c = keeper("c", 0, 1);
    ASSERT_TRUE(a && b && c);
    set_value(a, 1);
    set_value(b, 2);
    set_value(c, 3);
    gather_and_swap();
    const char blob[] = "{\"a\": [10], \"b\": [20], \"c\": [30]}";
    object_method(hub(), S("beginrestore"), nullptr);
    call<long>(hub(), "setblob", blob, static_cast<long>(sizeof blob));
    SystemLog log;
    g_reenter_hub = hub();  // the first value set during the walk begins a restore
    object_method(hub(), S("endrestore"));
    // Normally cleared already by the first setvalueof. Clearing it here as well keeps a leftover
    // pointer to this hub from reaching a later test if no value was set.
    g_reenter_hub = nullptr;
    EXPECT_DOUBLE_EQ(atom_getfloat(K(a)->value), 10);
    EXPECT_DOUBLE_EQ(atom_getfloat(K(b)->value), 20);
    EXPECT_DOUBLE_EQ(atom_getfloat(K(c)->value), 30);
    // The restore begun inside is open and ends cleanly.
    object_method(hub(), S("endrestore"));
    EXPECT_EQ(log.text(), "param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
    // The inner restore was given no values, so ending it leaves the 10 from the outer one. The
    // single log line also shows that its end found an open bracket.
    EXPECT_DOUBLE_EQ(atom_getfloat(K(a)->value), 10);
}

TEST_F(ParamHubState, FileReferences)
{
    object *sample = keeper("sample", 4, 2);
    ASSERT_NE(sample, nullptr);
    // Starts at a value that is no valid count, so a call that wrote nothing would be seen.
    long count = -1;
    ASSERT_EQ(call<long>(hub(), "getfilerefcount", &count), 0);
    EXPECT_EQ(count, 1);
    const char *name = nullptr;
    call<long>(hub(), "getfilerefname", 0L, &name);
    EXPECT_STREQ(name, "sample");
    call<long>(hub(), "getfilerefname", 1L, &name);
    // An index past the end writes an empty string; the name from the previous call is not left
    // standing.
    EXPECT_STREQ(name, "");

    // The arguments are the parameter's long name, the display name, the display path and the full
    // path. The box's object receives the full path as its value.
    call<long>(hub(), "openfileref", "sample", "kick.wav", "Samples/kick.wav", "/tmp/kick.wav");
    object *p = param(sample);
    EXPECT_EQ(object_attr_getsym(p, S("parameter_fileref_path")), S("/tmp/kick.wav"));
    EXPECT_EQ(object_attr_getsym(p, S("parameter_fileref_displayname")), S("kick.wav"));
    EXPECT_EQ(object_attr_getsym(p, S("parameter_fileref_displaypath")), S("Samples/kick.wav"));
    EXPECT_EQ(atom_getsym(K(sample)->value), S("/tmp/kick.wav"));
    call<long>(hub(), "openfileref", "nosuch", "x", "y", "z");  // not found: nothing happens

    dictionary *d = dictionary_new();
    ASSERT_EQ(call<long>(hub(), "getvaluedictionary", d), 0);
    dictionary *files = inner(inner(d, "parameter_values"), "fileref");
    ASSERT_NE(files, nullptr);
    // Only the full path is saved, under the long name; the two display strings are not in the
    // entry.
    EXPECT_EQ(atoms_text(files, "sample"), "/tmp/kick.wav");

    call<long>(hub(), "clearfileref", "sample");
    // Clearing empties the path attribute, so the path seen after the restore must come from the
    // dictionary.
    EXPECT_EQ(object_attr_getsym(p, S("parameter_fileref_path")), S(""));
    // Restoring the values dictionary applies the path it holds.
    ASSERT_EQ(call<long>(hub(), "setvaluedictionary", d), 0);
    EXPECT_EQ(atom_getsym(K(sample)->value), S("/tmp/kick.wav"));
    object_free(d);
}

// Remotes are sorted by the index they last had and renumbered from 0 without gaps: last indices
// 1, 4 and -1 become 0, 1 and 2. Each remote is told its number by a message, which the test reads
// from the end of its record.
TEST_F(ParamHubState, RemotesAreNumberedByTheirLastIndex)
{
    remote_class();
    object *r1 = box_in(patcher_, "ptremote", "rem-1"), *r2 = box_in(patcher_, "ptremote", "rem-2"),
           *r3 = box_in(patcher_, "ptremote", "rem-3");
    ASSERT_TRUE(r1 && r2 && r3);
    auto *x1 = reinterpret_cast<Remote *>(jbox_get_object(r1));
    auto *x2 = reinterpret_cast<Remote *>(jbox_get_object(r2));
    auto *x3 = reinterpret_cast<Remote *>(jbox_get_object(r3));
    x1->lastindex = -1;
    x2->lastindex = 4;
    x3->lastindex = 1;
    hashtab *table = hashtab_new(0);
    hashtab_flags(table, ELEMENT_PLAIN);
    hashtab_store(table, S("rem-1"), x1);
    hashtab_store(table, S("rem-2"), x2);
    hashtab_store(table, S("rem-3"), x3);
    // The hub finds the remotes through this entry of the patcher, so the table must be filled and
    // stored before the gathering below.
    object_obex_storeflags(patcher_, S("_remote_hash"), reinterpret_cast<object *>(table), 0);
    ASSERT_NE(named("gain"), nullptr);
    gather_and_swap();

    long count = 0;
    call<long>(hub(), "getremotecount", &count);
    EXPECT_EQ(count, 3);
    // An unset index sorts after every set one.
    EXPECT_EQ(x3->seen->back(), "index 0");
    EXPECT_EQ(x2->seen->back(), "index 1");
    EXPECT_EQ(x1->seen->back(), "index 2");
    // Neither a real index nor the -1 given for an unknown remote, so each answer has to have been
    // written by its call.
    long index = -5;
    call<long>(hub(), "getremoteindex", S("rem-1"), &index);
    EXPECT_EQ(index, 2);
    call<long>(hub(), "getremoteindex", S("rem-9"), &index);
    EXPECT_EQ(index, -1);

    dictionary *d = dictionary_new();
    ASSERT_EQ(call<long>(hub(), "saveremotestodictionary", d), 0);
    // The number just assigned is saved, not the -1 that rem-1 started with.
    EXPECT_EQ(atoms_text(d, "rem-1"), "2");
    EXPECT_EQ(atoms_text(d, "rem-3"), "0");
    // Restored: rem-1 first, rem-3 second; rem-2 is not in the dictionary.
    dictionary *restore = dictionary_new();
    // rem-1 and rem-3 swap sides around rem-2, which is left out to show that a remote without a
    // saved index goes behind those that have one and gets 2.
    dictionary_appendlong(restore, S("rem-1"), 0);
    dictionary_appendlong(restore, S("rem-3"), 1);
    ASSERT_EQ(call<long>(hub(), "restoreremotesfromdictionary", restore), 0);
    EXPECT_EQ(x1->seen->back(), "index 0");
    EXPECT_EQ(x3->seen->back(), "index 1");
    EXPECT_EQ(x2->seen->back(), "index 2");
    // Valid JSON, but an array and not a dictionary, so it is refused.
    EXPECT_EQ(call<long>(hub(), "restoreremotesfromjson", "[]"), -1);
    object_method(hub(), S("resendremotes"));
    EXPECT_EQ(x2->seen->back(), "relink");
    object_free(restore);
    object_free(d);
}

}  // namespace paramtest
