// Tests of the preference store: values surviving a restart through the file,
// setters run with restored values before the clients hear of the load, the flags
// that keep a preference out of the file or the window, the scheduler's own
// preferences, options held in the caller's byte, and what happens to a
// preference file that does not parse.
#include "ruv/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::asym;
using ruvtest::read_file;
using ruvtest::settings_folder;

fs::path prefs_file()
{
    return settings_folder() / PREFERENCES_FILENAME;
}

// What happens at quit and at the next start: the store is saved and forgotten,
// then a fresh one reads the file.
void restart()
{
    // The definitions go with the store. After a restart a test has only the values from the file
    // and must define a preference again to get its setter called.
    preferences_shutdown();
    preferences_load();
}

// Reads the file without going through the store, to see what was really written. Returns null if
// the folder or the file cannot be read; otherwise the caller frees the dictionary.
dictionary *read_prefs_dictionary()
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(settings_folder().c_str(), &path, name) != 0) return nullptr;
    dictionary *d = nullptr;
    if (dictionary_read(PREFERENCES_FILENAME, path, &d) != 0) return nullptr;
    return d;
}

// Copies the value and frees the array the store hands out. A preference without a value and a
// failed call both give an empty vector.
std::vector<atom> value_of(const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (preferences_getatoms(gensym(name), &ac, &av) == RUV_ERR_NONE && av) out.assign(av, av + ac);
    if (av) sysmem_freeptr(av);
    return out;
}

// Types must agree as well as values, so the integer 3 and the float 3.0 differ. Symbols are
// compared by pointer and floats exactly, which fits values such as 2.5 and -1.25 that are exact
// in binary. Atoms of other types are compared by type alone.
bool same_atoms(const std::vector<atom> &a, const std::vector<atom> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type) return false;
        if (a[i].type == atomtype_long && a[i].value.v_long != b[i].value.v_long) return false;
        if (a[i].type == atomtype_float && a[i].value.v_float != b[i].value.v_float) return false;
        if (a[i].type == atomtype_sym && a[i].value.v_sym != b[i].value.v_sym) return false;
    }
    return true;
}

// Records of what the setters and clients below saw, in order.
std::vector<std::string> g_events;
// Holds the value of the latest call only, while g_events counts the calls.
std::vector<atom> g_setter_value;

// Accepts every value and records both the call and what it was given.
ruv_err recording_setter(object *, object *, long ac, atom *av)
{
    g_events.push_back("setter");
    g_setter_value.assign(av, av + ac);
    return RUV_ERR_NONE;
}

// Refuses a single negative number and accepts anything else: 3 passes and -1 returns an error.
ruv_err refusing_setter(object *, object *, long ac, atom *av)
{
    return (ac == 1 && atom_getlong(av) < 0) ? RUV_ERR_GENERIC : RUV_ERR_NONE;
}

// Records the event as text, "client 1" for the load and "client 2" for the save in the tests
// below. The path is the id of the folder that holds the preference file.
void recording_client(long event, short path)
{
    g_events.push_back("client " + std::to_string(event));
    if (event == PREFERENCES_SAVED) {
        // Told after the file is written.
        char full[MAX_PATH_CHARS];
        ASSERT_EQ(path_topathname(path, PREFERENCES_FILENAME, full), 0);
        EXPECT_TRUE(fs::exists(full));
    }
}

// Starts each test with empty records. The store itself is shared and keeps its values from test
// to test, which is why each test uses preference names of its own.
class PreferenceStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        g_setter_value.clear();
    }
    // Taken out after every test, whether it was added or not, since a client left behind would
    // write into the records of later tests.
    void TearDown() override { preferences_removeclient(recording_client); }
};

struct RoundTripCase {
    const char *name;
    const char *type;
    std::vector<atom> value;
};

TEST_F(PreferenceStore, ValuesSurviveARestartAndReachTheSetterAtDefinition)
{
    const RoundTripCase cases[] = {
        {"prefstest_rt_long", "long", {along(42)}},
        {"prefstest_rt_float", "float64", {afloat(2.5)}},
        {"prefstest_rt_symbol", "symbol", {asym("hello world")}},
        {"prefstest_rt_rect", "atom", {afloat(10), afloat(20.5), afloat(300), afloat(400)}},
        {"prefstest_rt_mixed", "atom", {asym("a"), along(3), afloat(-1.25)}},
    };
    // The first round defines and sets all the values in one store, so that a single restart has
    // to bring them all back.
    for (const auto &c : cases) {
        ASSERT_EQ(preferences_define(c.name, c.type, "Label", nullptr, "Tests", 0, nullptr, nullptr, 0), 0)
            << c.name;
        ASSERT_EQ(preferences_setatoms(gensym(c.name), static_cast<long>(c.value.size()),
                                       const_cast<atom *>(c.value.data())),
                  0)
            << c.name;
    }
    restart();
    EXPECT_TRUE(fs::exists(prefs_file()));
    // The save leaves no temporary file beside the finished one.
    EXPECT_FALSE(fs::exists(settings_folder() / (std::string(PREFERENCES_FILENAME) + ".tmp")));
    for (const auto &c : cases) {
        // Not defined yet in this run: the value read from the file is there.
        EXPECT_TRUE(same_atoms(value_of(c.name), c.value)) << c.name;
        g_setter_value.clear();
        g_events.clear();
        ASSERT_EQ(preferences_define(c.name, c.type, "Label", nullptr, "Tests", 0, nullptr,
                                     reinterpret_cast<method>(recording_setter), 0),
                  0);
        // Defining a preference whose value is already known calls the setter exactly once, with
        // the value read from the file.
        EXPECT_EQ(g_events, std::vector<std::string>{"setter"}) << c.name;
        EXPECT_TRUE(same_atoms(g_setter_value, c.value)) << c.name;
    }
}

TEST_F(PreferenceStore, ValuesOfPreferencesNobodyDefinesAreWrittenBack)
{
    // A value can be set for a name that has no definition; the store keeps it under the name
    // alone.
    preferences_setlong(gensym("prefstest_orphan"), 17);
    restart();  // kept for the name, never defined
    restart();  // and written back again by a store that never defined it
    EXPECT_EQ(preferences_getlong(gensym("prefstest_orphan")), 17);
}

TEST_F(PreferenceStore, SettersRunWithRestoredValuesBeforeClientsAreToldOfTheLoad)
{
    preferences_define("prefstest_order", "long", "Order", nullptr, "Tests", 0, nullptr, nullptr, 0);
    preferences_setlong(gensym("prefstest_order"), 5);
    restart();
    // Added after the load and before preferences_restore, the client hears nothing yet; restore
    // is what tells it. The definition in between runs its setter first, which gives the order
    // expected below.
    preferences_addclient(recording_client);
    preferences_define("prefstest_order", "long", "Order", nullptr, "Tests", 0, nullptr,
                       reinterpret_cast<method>(recording_setter), 0);
    preferences_restore();
    preferences_restore();  // told once
    EXPECT_EQ(g_events, (std::vector<std::string>{"setter", "client 1"}));

    g_events.clear();
    ASSERT_EQ(preferences_savenow(), 0);
    EXPECT_EQ(g_events, std::vector<std::string>{"client 2"});
}

TEST_F(PreferenceStore, AClientAddedAfterTheLoadIsToldAtOnce)
{
    preferences_restore();
    preferences_addclient(recording_client);
    // The load is already over, so the event comes from within preferences_addclient itself.
    EXPECT_EQ(g_events, std::vector<std::string>{"client 1"});
}

TEST_F(PreferenceStore, RedefiningKeepsTheValueAndCallsTheNewSetterOnce)
{
    preferences_define("prefstest_redef", "long", "Old", nullptr, "Tests", 0, nullptr, nullptr, 0);
    preferences_setlong(gensym("prefstest_redef"), 9);
    // The type is the same, so the 9 stays and goes to the new setter, which the old definition
    // did not have. The label and the category are replaced.
    preferences_define("prefstest_redef", "long", "New", "onoff", "Other", 0, nullptr,
                       reinterpret_cast<method>(recording_setter), 0);
    EXPECT_EQ(g_events, std::vector<std::string>{"setter"});
    EXPECT_TRUE(same_atoms(g_setter_value, {along(9)}));
    symbol *label = nullptr;
    symbol *category = nullptr;
    // Null stands for the details that are not wanted.
    ASSERT_EQ(preferences_getinfo(gensym("prefstest_redef"), nullptr, &label, nullptr, &category, nullptr),
              0);
    EXPECT_EQ(label, gensym("New"));
    EXPECT_EQ(category, gensym("Other"));
}

// The label, style, category and hidden mark are attributes of the preference's
// attribute, on the store and on a class given to it, and a definition again changes
// them, whether they were read in between or not.
TEST_F(PreferenceStore, APreferencesAttributeDescribesItAndARedefinitionChangesThat)
{
    ruvclass *c = class_new("prefstest_describedclass", nullptr, nullptr, sizeof(object), nullptr, 0);
    ASSERT_NE(c, nullptr);
    // The class is given to the store before the preferences below exist, so it has to receive
    // them as they are defined.
    preferences_ruvclass(c);
    // Reads one attribute of an attribute as text: a symbol gives its name and a number its
    // digits. "-" stands for an error or for anything but a single value.
    const auto attr_attr = [](object *attribute, const char *name) -> std::string {
        long n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(attribute, gensym(name), &n, &v) != RUV_ERR_NONE || n != 1 || !v)
            return "-";
        std::string out = v->type == atomtype_sym ? atom_getsym(v)->name : std::to_string(atom_getlong(v));
        sysmem_freeptr(v);
        return out;
    };
    // Joins label, style, category and hidden mark as found on the store's class and then on the
    // class given to it. One string compares both, and a class without the attribute gives "no
    // attribute".
    const auto description = [&](const char *pref) {
        std::string out;
        for (object *a :
             {class_attr_get(preferences_class(), gensym(pref)), class_attr_get(c, gensym(pref))}) {
            if (!a) return std::string("no attribute");
            for (const char *name : {"label", "style", "category", "invisible"})
                out += attr_attr(a, name) + " ";
            out += "| ";
        }
        return out;
    };
    for (const bool read_between : {false, true}) {
        SCOPED_TRACE(read_between ? "read in between" : "not read in between");
        // Each round has its own name, since a name from the first round would already be defined
        // when the second begins.
        const char *pref = read_between ? "prefstest_described_read" : "prefstest_described";
        preferences_define(pref, "long", "Old", "onoff", "Tests", 0, nullptr, nullptr,
                           PREFERENCE_FLAG_HIDDEN);
        if (read_between) {
            EXPECT_EQ(description(pref), "Old onoff Tests 1 | Old onoff Tests 1 | ");
        }
        preferences_define(pref, "long", "New", "text", "Other", 0, nullptr, nullptr, 0);
        EXPECT_EQ(description(pref), "New text Other 0 | New text Other 0 | ");
    }
}

TEST_F(PreferenceStore, ARefusedValueIsNotKept)
{
    preferences_define("prefstest_refuse", "long", "Refuse", nullptr, "Tests", 0, nullptr,
                       reinterpret_cast<method>(refusing_setter), 0);
    ASSERT_EQ(preferences_setlong(gensym("prefstest_refuse"), 3), 0);
    EXPECT_NE(preferences_setlong(gensym("prefstest_refuse"), -1), 0);
    // The error of the setter is returned to the caller, and the 3 set before stays.
    EXPECT_EQ(preferences_getlong(gensym("prefstest_refuse")), 3);
}

TEST_F(PreferenceStore, ValuesAreBroughtToTheirTypeOrRefused)
{
    ConsoleCapture cap;
    preferences_define("prefstest_type_long", "long", "T", nullptr, "Tests", 0, nullptr, nullptr, 0);
    preferences_define("prefstest_type_sym", "symbol", "T", nullptr, "Tests", 0, nullptr, nullptr, 0);
    // A float set on an integer preference is cut, not rounded: 7.9 becomes 7, and no message is
    // posted.
    EXPECT_EQ(preferences_setfloat(gensym("prefstest_type_long"), 7.9), 0);
    EXPECT_TRUE(same_atoms(value_of("prefstest_type_long"), {along(7)}));
    // A number is not turned into a symbol. The call fails with one console message, the only one
    // so far, so the float above was taken silently.
    EXPECT_NE(preferences_setlong(gensym("prefstest_type_sym"), 1), 0);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"preferences: prefstest_type_sym: value does not fit type symbol"});
    // An unknown type is refused at the definition, before there is any value to check.
    EXPECT_NE(preferences_define("prefstest_badtype", "pixel", "T", nullptr, "Tests", 0, nullptr, nullptr, 0),
              0);
    EXPECT_EQ(cap.texts().back(), "preferences: prefstest_badtype: unknown type pixel");
}

TEST_F(PreferenceStore, FlagsKeepAPreferenceOutOfTheFileOrTheWindow)
{
    preferences_define("prefstest_hidden", "long", "Hidden", nullptr, "Tests", 0, nullptr, nullptr,
                       PREFERENCE_FLAG_HIDDEN);
    preferences_define("prefstest_nosave", "long", "No Save", nullptr, "Tests", 0, nullptr, nullptr,
                       PREFERENCE_FLAG_NOSAVE);
    preferences_define("prefstest_plain", "long", "Plain", nullptr, "Tests", 0, nullptr, nullptr, 0);
    preferences_setlong(gensym("prefstest_hidden"), 1);
    preferences_setlong(gensym("prefstest_nosave"), 2);
    preferences_setlong(gensym("prefstest_plain"), 3);

    // Returns the names the store lists, without the hidden ones if visible is 1. The array
    // belongs to the caller and is freed after the copy.
    auto listed = [](long visible) {
        long n = 0;
        symbol **names = nullptr;
        std::vector<symbol *> out;
        EXPECT_EQ(preferences_getnames(visible, &n, &names), 0);
        if (names) out.assign(names, names + n);
        sysmem_freeptr(names);
        return out;
    };
    auto has = [](const std::vector<symbol *> &v, const char *n) {
        return std::find(v.begin(), v.end(), gensym(n)) != v.end();
    };
    std::vector<symbol *> window = listed(1);
    std::vector<symbol *> all = listed(0);
    EXPECT_FALSE(has(window, "prefstest_hidden"));
    EXPECT_TRUE(has(window, "prefstest_nosave"));
    EXPECT_TRUE(has(window, "prefstest_plain"));
    EXPECT_TRUE(has(all, "prefstest_hidden"));

    ASSERT_EQ(preferences_savenow(), 0);
    dictionary *d = read_prefs_dictionary();
    ASSERT_NE(d, nullptr);
    // The two flags are independent: a hidden preference is saved although the window does not
    // list it, and one that is not saved is still listed.
    EXPECT_TRUE(dictionary_hasentry(d, gensym("prefstest_hidden")));
    EXPECT_FALSE(dictionary_hasentry(d, gensym("prefstest_nosave")));
    EXPECT_TRUE(dictionary_hasentry(d, gensym("prefstest_plain")));
    object_free(d);

    restart();
    preferences_define("prefstest_nosave", "long", "No Save", nullptr, "Tests", 0, nullptr, nullptr,
                       PREFERENCE_FLAG_NOSAVE);
    // The 2 set before the restart is gone, and defining the preference again does not bring it
    // back. The hidden value returns from the file without being defined.
    EXPECT_TRUE(value_of("prefstest_nosave").empty());
    EXPECT_EQ(preferences_getlong(gensym("prefstest_hidden")), 1);
}

TEST_F(PreferenceStore, OptionsLiveInTheCallersByte)
{
    // The store works on this byte through its address, which stays in use after the test returns;
    // a local variable would be gone by then.
    static char option = 1;
    // The initialiser runs only once in a process, so the value is set again for a repeated run.
    option = 1;
    ASSERT_EQ(preferences_defineoption("prefstest_option", "Option", "Tests", &option, nullptr, 0), 0);
    EXPECT_EQ(preferences_getlong(gensym("prefstest_option")), 1);
    // Setting the preference writes the caller's byte directly.
    preferences_setlong(gensym("prefstest_option"), 0);
    EXPECT_EQ(option, 0);
    restart();
    option = 1;  // the next run starts with the built-in value ...
    preferences_defineoption("prefstest_option", "Option", "Tests", &option, nullptr, 0);
    EXPECT_EQ(option, 0);  // ... and the saved choice replaces it
}

TEST_F(PreferenceStore, TheSchedulerPreferencesDriveTheScheduler)
{
    // A throttle of -1 and a slop of -1.0 read the current value and change nothing. The old
    // values are kept so that the scheduler can be put back at the end.
    int64_t oldPoll = sched_setpollthrottle(-1, nullptr);
    int64_t oldQueue = sched_setqueuethrottle(-1, nullptr);
    double oldSlop = 0;
    sched_setslop(&oldSlop, -1.0);

    EXPECT_EQ(preferences_setlong(gensym("pollthrottle"), 7), 0);
    EXPECT_EQ(sched_setpollthrottle(-1, nullptr), 7);
    EXPECT_NE(preferences_setlong(gensym("pollthrottle"), 0), 0);  // would stop the poll
    EXPECT_EQ(sched_setpollthrottle(-1, nullptr), 7);
    // A slop of 0.5 is refused while 12.0 is taken, so this preference has a lower limit as well.
    EXPECT_NE(preferences_setfloat(gensym("slop"), 0.5), 0);
    EXPECT_EQ(preferences_setfloat(gensym("slop"), 12.0), 0);
    EXPECT_EQ(preferences_setlong(gensym("queuethrottle"), 33), 0);

    // Changed behind the store's back, read back through the getter.
    sched_setpollthrottle(9, nullptr);
    EXPECT_EQ(preferences_getlong(gensym("pollthrottle")), 9);

    preferences_shutdown();  // saves 9 / 12.0 / 33
    // The scheduler goes back to its old values between saving and loading. What is seen after the
    // load can then come only from the file and not from settings left in place.
    sched_setpollthrottle(oldPoll, nullptr);
    sched_setqueuethrottle(oldQueue, nullptr);
    sched_setslop(nullptr, oldSlop);
    preferences_load();  // the next start: the setters run with the file's values
    EXPECT_EQ(sched_setpollthrottle(-1, nullptr), 9);
    EXPECT_EQ(sched_setqueuethrottle(-1, nullptr), 33);
    double slop = 0;
    sched_setslop(&slop, -1.0);
    EXPECT_EQ(slop, 12.0);

    // Set through the store, so that the scheduler and the saved preferences both return to the
    // old values.
    preferences_setlong(gensym("pollthrottle"), oldPoll);
    preferences_setlong(gensym("queuethrottle"), oldQueue);
    preferences_setfloat(gensym("slop"), oldSlop);
}

TEST_F(PreferenceStore, KernelPreferencesHaveTheirStartingValues)
{
    EXPECT_EQ(preferences_getlong(gensym("wiggletime")), 350);
    EXPECT_EQ(preferences_getdefaultfontname(), gensym("Arial"));
    EXPECT_EQ(preferences_getdefaultfontsize(), 12.0);
    // Compared with the variable behind the preference and not with a fixed number.
    EXPECT_EQ(preferences_getlong(gensym("startuptour")), g_ruv_startuptour);
    // The typed getters answer an undefined name with ps_ or 0, which could also be real values.
    // Only the error of preferences_getatomforkey tells that there is none.
    EXPECT_EQ(preferences_getsym(gensym("prefstest_never_defined")), ps_);
    EXPECT_EQ(preferences_getlong(gensym("prefstest_never_defined")), 0);
    atom a{};
    EXPECT_NE(preferences_getatomforkey(gensym("prefstest_never_defined"), &a), 0);
}

TEST_F(PreferenceStore, OtherThreadsReadValuesAndTheirWritesArriveOnTheMainThread)
{
    preferences_define("prefstest_thread", "long", "Thread", nullptr, "Tests", 0, nullptr, nullptr, 0);
    preferences_setlong(gensym("prefstest_thread"), 11);
    std::atomic<long> seen{0};
    // The thread reads at once, but its write is only queued. The join makes sure that the write
    // has been asked for before the old value 11 is checked, and sched_dequeue then applies the
    // 12.
    std::thread reader([&] {
        seen = static_cast<long>(preferences_getlong(gensym("prefstest_thread")));
        preferences_setlong(gensym("prefstest_thread"), 12);
    });
    reader.join();
    EXPECT_EQ(seen.load(), 11);
    EXPECT_EQ(preferences_getlong(gensym("prefstest_thread")), 11);  // not yet: the main thread applies it
    sched_dequeue();
    EXPECT_EQ(preferences_getlong(gensym("prefstest_thread")), 12);
}

// The attribute name seen by the latest call of naming_getter.
symbol *g_getter_attribute_name = nullptr;

// Always reports 64, whatever the store holds, so a 64 proves that the getter was asked. It
// allocates the atom, and the caller frees it.
ruv_err naming_getter(object *, object *attribute, long *ac, atom **av)
{
    g_getter_attribute_name = attr_getname(attribute);
    *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
    atom_setlong(*av, 64);
    *ac = 1;
    return RUV_ERR_NONE;
}

TEST_F(PreferenceStore, PreferencesAreAttributesOfTheStoreAndOfTheClassesGivenIt)
{
    object *store = preferences_object();
    ASSERT_NE(store, nullptr);
    preferences_define("prefstest_attr", "long", "Attribute Label", "onoff", "Tests", 0,
                       reinterpret_cast<method>(naming_getter), reinterpret_cast<method>(recording_setter),
                       0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(store, gensym("prefstest_attr"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 64);
    sysmem_freeptr(av);
    // The getter learns which preference it serves from the attribute it is given.
    EXPECT_EQ(g_getter_attribute_name, gensym("prefstest_attr"));

    atom v = along(5);
    // Setting the attribute on the store object takes the same way as setting the preference: the
    // setter runs with the 5.
    ASSERT_EQ(object_attr_setvalueof(store, gensym("prefstest_attr"), 1, &v), 0);
    EXPECT_TRUE(same_atoms(g_setter_value, {along(5)}));

    long lc = 0;
    atom *lv = nullptr;
    // Reads an attribute of the attribute, here the label given at the definition.
    ASSERT_EQ(object_attr_attr_getvalueof(store, gensym("prefstest_attr"), gensym("label"), &lc, &lv), 0);
    ASSERT_EQ(lc, 1);
    EXPECT_EQ(atom_getsym(lv), gensym("Attribute Label"));
    sysmem_freeptr(lv);

    // A class given to the store answers every preference, earlier and later ones.
    ruvclass *c = class_new("prefstest_appclass", nullptr, nullptr, sizeof(object), nullptr, 0);
    ASSERT_NE(c, nullptr);
    // At this point prefstest_attr exists and prefstest_later does not, so the checks below cover
    // preferences made before and after the class is given to the store.
    preferences_ruvclass(c);
    preferences_define("prefstest_later", "long", "Later", nullptr, "Tests", 0, nullptr, nullptr, 0);
    EXPECT_NE(class_attr_get(c, gensym("prefstest_attr")), nullptr);
    EXPECT_NE(class_attr_get(c, gensym("prefstest_later")), nullptr);
    EXPECT_NE(class_attr_get(c, gensym("wiggletime")), nullptr);
    EXPECT_NE(class_attr_get(preferences_class(), gensym("prefstest_attr")), nullptr);

    // At the next start the same attributes serve the new store.
    restart();
    preferences_define("prefstest_attr", "long", "Attribute Label", "onoff", "Tests", 0,
                       reinterpret_cast<method>(naming_getter), reinterpret_cast<method>(recording_setter),
                       0);
    // Cleared so that the name checked at the end can come only from a call made after the
    // restart.
    g_getter_attribute_name = nullptr;
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(preferences_object(), gensym("prefstest_attr"), &ac, &av), 0);
    sysmem_freeptr(av);
    EXPECT_EQ(g_getter_attribute_name, gensym("prefstest_attr"));
}

// Runs each test with the store shut down, so that the test can write the preference file and load
// it itself. TearDown loads the store again, because the other tests expect a working one.
class BrokenPreferenceFile : public PreferenceStore {
protected:
    void SetUp() override
    {
        PreferenceStore::SetUp();
        // Comes before the test writes its file, because shutting down saves: done later it would
        // replace the test's text.
        preferences_shutdown();
        fs::create_directories(settings_folder());
        // The name given to a file kept aside depends on those already there, so the ones left by
        // an earlier run are removed first.
        for (const char *suffix : {".broken", ".broken-2"})
            fs::remove(settings_folder() / (std::string(PREFERENCES_FILENAME) + suffix));
    }
    void TearDown() override
    {
        preferences_load();
        PreferenceStore::TearDown();
    }
    // Replaces the whole file with exactly this text. The stream is closed at the end of the
    // statement, before anything loads the file.
    static void write_garbage(const std::string &text)
    {
        std::ofstream(prefs_file(), std::ios::binary) << text;
    }
};

TEST_F(BrokenPreferenceFile, IsKeptAsideReportedOnceAndTheDefaultsAreUsed)
{
    // The first entry is complete and the text breaks only after it. Nothing of such a file is
    // used, so even this entry must be missing below.
    const std::string garbage = "{\"prefstest_broken\": 5, oops";
    write_garbage(garbage);
    {
        ConsoleCapture cap;
        preferences_load();
        EXPECT_EQ(cap.texts(),
                  std::vector<std::string>{"preferences: ruvpreferences.ruvpref could not be read: kept as "
                                           "ruvpreferences.ruvpref.broken, defaults used"});
    }
    fs::path aside = settings_folder() / "ruvpreferences.ruvpref.broken";
    EXPECT_EQ(read_file(aside), garbage);
    EXPECT_EQ(preferences_getlong(gensym("wiggletime")), 350);
    EXPECT_TRUE(value_of("prefstest_broken").empty());

    // Saving makes a good file again and leaves the kept one alone.
    preferences_setlong(gensym("prefstest_after_broken"), 1);
    ASSERT_EQ(preferences_savenow(), 0);
    EXPECT_EQ(read_file(aside), garbage);
    dictionary *d = read_prefs_dictionary();
    ASSERT_NE(d, nullptr);
    object_free(d);

    // A second broken file does not replace the first one kept.
    preferences_shutdown();
    // Text that parses but is not a dictionary is treated in the same way. The first name is taken
    // by now, so this file is kept with "-2" at its end.
    write_garbage("[1, 2, 3]");  // JSON, but not a dictionary of preferences
    {
        ConsoleCapture cap;
        preferences_load();
        EXPECT_EQ(cap.texts(),
                  std::vector<std::string>{"preferences: ruvpreferences.ruvpref could not be read: kept as "
                                           "ruvpreferences.ruvpref.broken-2, defaults used"});
    }
    EXPECT_EQ(read_file(aside), garbage);
    EXPECT_EQ(read_file(settings_folder() / "ruvpreferences.ruvpref.broken-2"), "[1, 2, 3]");
    preferences_shutdown();
}

TEST_F(BrokenPreferenceFile, NothingIsWrittenBeforeTheFileWasRead)
{
    const std::string before = "{\"prefstest_untouched\": 1}";
    write_garbage(before);
    ConsoleCapture cap;
    // SetUp has shut the store down and nothing has loaded the file yet. A save at this point
    // would replace it with a store that knows none of its values, so the call fails and the text
    // stays as it was.
    EXPECT_NE(preferences_savenow(), 0);
    EXPECT_EQ(read_file(prefs_file()), before);
}

}  // namespace

namespace {

// The preferences folder and its subfolders by path id: inside the test's root,
// made on demand, plain names only.
TEST(PreferencesFolder, FolderAndSubfoldersAreMadeOnDemand)
{
    char expected[MAX_PATH_CHARS];
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_PREFERENCES, expected), 0);
    short folder = 0;
    // An empty name stands for the preferences folder itself.
    ASSERT_EQ(preferences_path("", 1, &folder), 0);
    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(folder, "", full), 0);
    // Asks whether the path begins with the expected folder. Both are normalised first, so that
    // doubled slashes or "." parts make no difference.
    EXPECT_EQ(std::filesystem::path(full).lexically_normal().string().rfind(
                  std::filesystem::path(expected).lexically_normal().string(), 0),
              0u)
        << full << " is the settings folder " << expected;

    short sub = 0;
    EXPECT_NE(preferences_path("notyet", 0, &sub), 0) << "not made without create";
    EXPECT_EQ(sub, 0);
    ASSERT_EQ(preferences_path("notyet", 1, &sub), 0);
    EXPECT_NE(sub, 0);
    short again = 0;
    // Finding the subfolder needs no create flag once it exists, and it gives the same id through
    // either call.
    EXPECT_EQ(preferences_subpath("notyet", folder, 0, &again), 0);
    EXPECT_EQ(again, sub);
    short inner = 0;
    EXPECT_EQ(preferences_subpath("inner", sub, 1, &inner), 0);
    EXPECT_TRUE(std::filesystem::is_directory(std::string(expected) + "/notyet/inner"));

    // A parent folder, a way out through one, an absolute path and a nested path are all refused,
    // even with create set. The id starts at 1 to show that a refusal sets it to 0.
    for (const char *bad : {"..", "../escape", "/tmp", "a/b"}) {
        short p = 1;
        EXPECT_NE(preferences_subpath(bad, folder, 1, &p), 0) << bad;
        EXPECT_EQ(p, 0) << bad;
    }
    short p = 1;
    EXPECT_NE(preferences_path("../escape", 1, &p), 0);

    // Made or found, a subfolder has the id the path layer gives its name (a folder
    // named like a bundle is a file of its parent there).
    for (const char *name : {"plain", "kit.rvq"}) {
        short by_name = 0;
        const std::string path = std::string(expected) + "/" + name;
        // The order matters: the first round makes the folder and the second finds it there, and
        // both ids must equal the one path_frompathname gives for the same path.
        for (short create : {1, 0}) {
            short id = 0;
            ASSERT_EQ(preferences_path(name, create, &id), 0) << name << " create " << create;
            ASSERT_EQ(path_frompathname(path.c_str(), &by_name, nullptr), 0) << path;
            EXPECT_EQ(id, by_name) << name << " create " << create;
        }
    }
}

}  // namespace
