// Tests of object defaults: the registration table, the lookup through an object's
// own, its patcher's and the global defaults, comparisons, change notifications and
// update transactions, applying changes to objects, and the ".ruvdefaults" files.
#include "ruv/defaults.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::along;
using ruvtest::settings_folder;

// A class with one attribute registered as an object default ("thickness") and one
// that is not ("width").
struct Box {
    // The header must stay the first member: the tests cast an object pointer straight to Box to
    // read and write the fields.
    object ob;
    atom_long thickness;
    atom_long width;
};
// Both class pointers are set once by SetUpTestSuite and kept for the rest of the process. The
// constructors below read them, so no box can be made before that.
ruvclass *g_box_class = nullptr;
ruvclass *g_other_class = nullptr;

// A constructor is not told which class it is making, so each of the two classes needs its own
// function although both share the Box layout. The global is read when an object is made, so it
// may still be null while the class is being built.
void *box_new()
{
    return object_alloc(g_box_class);
}
void *other_new()
{
    return object_alloc(g_other_class);
}

// Both test classes get the same two attributes at the same offsets and differ only in name and
// constructor. Only thickness is handed to defaults_register, which leaves width as the
// counterexample for the registration and apply tests.
ruvclass *make_box_class(const char *name, method mnew)
{
    ruvclass *c = class_new(name, mnew, nullptr, sizeof(Box), nullptr, 0);
    object *thickness =
        attr_offset_new("thickness", gensym("long"), 0, nullptr, nullptr, offsetof(Box, thickness));
    object *width = attr_offset_new("width", gensym("long"), 0, nullptr, nullptr, offsetof(Box, width));
    class_addattr(c, thickness);
    class_addattr(c, width);
    class_register(gensym("nobox"), c);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(defaults_register(c, thickness), 0);
    return c;
}

// A client of a defaults object that records what it is told.
struct Listener {
    object ob;
};
ruvclass *g_listener_class = nullptr;
// What the listeners were told, oldest first. SetUp empties it, and a test clears it again where
// it wants to check a later step alone.
std::vector<std::string> g_heard;

// Writes a change as class, two colons, attribute and then the values, such as
// "prefstest_box::thickness 3". A change without atoms gives the name alone.
std::string change_text(const defaults_change &c)
{
    std::string t = std::string(c.classname->name) + "::" + c.attrname->name;
    for (long i = 0; i < c.count; ++i) t += " " + std::to_string(atom_getlong(&c.atoms[i]));
    return t;
}

// The message decides what data points to: a single change, or a transaction holding an array of
// them. A transaction becomes one line with each change in brackets, so a test can tell one
// grouped notice from several single ones. Other messages are ignored.
void listener_notify(Listener *, symbol *, symbol *message, object *, void *data)
{
    if (message == gensym("defaultvaluechanged")) {
        g_heard.push_back("changed " + change_text(*static_cast<defaults_change *>(data)));
    } else if (message == gensym("defaultupdatetransaction")) {
        auto *t = static_cast<defaults_transaction *>(data);
        std::string line = "transaction";
        for (long i = 0; i < t->count; ++i) line += " [" + change_text(t->changes[i]) + "]";
        g_heard.push_back(line);
    }
}

void *listener_new()
{
    return object_alloc(g_listener_class);
}

// Makes a defaults object separate from the global one. The caller owns it and frees it, after
// taking it out of any object it was stored in.
object *new_defaults()
{
    atom arg{};
    atom_setsym(&arg, gensym("defaults"));
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("defaults"), 1, &arg));
}

// Gives the thickness default that applies to x, -1 when the lookup fails and -2 when it succeeds
// without atoms. The tests therefore store only positive values. The atoms are expected to belong
// to the caller, so they are freed here once the value has been read.
long lookup(object *x)
{
    long ac = 0;
    atom *av = nullptr;
    char owned = 0;
    if (defaults_attr_getvalueof(x, gensym("thickness"), &ac, &av, &owned) != 0) return -1;
    long v = ac ? static_cast<long>(atom_getlong(av)) : -2;
    EXPECT_EQ(owned, 1);
    if (owned) sysmem_freeptr(av);
    return v;
}

class ObjectDefaults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // gtest calls this again when the tests are repeated in one process. The classes are still
        // there then and must not be built and registered twice.
        if (g_box_class) return;
        g_box_class = make_box_class("prefstest_box", reinterpret_cast<method>(box_new));
        g_other_class = make_box_class("prefstest_otherbox", reinterpret_cast<method>(other_new));
        g_listener_class = class_new("prefstest_listener", reinterpret_cast<method>(listener_new), nullptr,
                                     sizeof(Listener), nullptr, 0);
        class_addmethod(g_listener_class, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant,
                        0);
        class_register(gensym("nobox"), g_listener_class);
    }
    // The box and the list of notices are new for each test, but the defaults instance is shared,
    // so whatever a test stores there has to be removed again.
    void SetUp() override
    {
        global_ = defaults_getinstance();
        ASSERT_NE(global_, nullptr);
        box_ = static_cast<object *>(object_new(gensym("nobox"), gensym("prefstest_box")));
        ASSERT_NE(box_, nullptr);
        g_heard.clear();
    }
    void TearDown() override
    {
        // Storing no atoms removes the default. Left in place, it would be found by the next
        // test's lookup, which may count on there being none. Only the box class is covered here:
        // a test that stores a default for prefstest_otherbox in the global defaults removes it
        // itself.
        defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 0, nullptr);
        object_free(box_);
    }
    object *global_ = nullptr;
    object *box_ = nullptr;
};

TEST_F(ObjectDefaults, RegistrationIsRecordedOnceAndReplaced)
{
    long before = defaults_registered_count();
    EXPECT_EQ(defaults_isregistered(gensym("prefstest_box"), gensym("thickness")), 1);
    EXPECT_EQ(defaults_isregistered(gensym("prefstest_box"), gensym("width")), 0);
    object *thickness = class_attr_get(g_box_class, gensym("thickness"));
    // make_box_class has already registered this pair, so a second registration must leave the
    // count as it was and the table pointing at the attribute given.
    EXPECT_EQ(defaults_register(g_box_class, thickness), 0);
    EXPECT_EQ(defaults_registered_count(), before);
    EXPECT_EQ(defaults_registered_attribute(gensym("prefstest_box"), gensym("thickness")), thickness);
    EXPECT_NE(defaults_register(g_box_class, nullptr), 0);
    // The joined name is also the name of the attribute on the defaults object, as a later test
    // uses it.
    EXPECT_EQ(defaults_sym(gensym("prefstest_box"), gensym("thickness")), gensym("prefstest_box::thickness"));
}

TEST_F(ObjectDefaults, LookupGoesFromTheObjectToItsPatcherToTheGlobalDefaults)
{
    object *own = new_defaults();
    object *patchers = new_defaults();
    object *patcher = static_cast<object *>(object_new(gensym("nobox"), gensym("prefstest_otherbox")));
    // The lookup reaches the patcher through the box's "#P" entry, and each object's own defaults
    // through its "defaults" entry. An object of the other class serves as the patcher here.
    ASSERT_EQ(object_obex_store(patcher, gensym("defaults"), patchers), 0);
    ASSERT_EQ(object_obex_store(box_, gensym("#P"), patcher), 0);
    ASSERT_EQ(object_obex_store(box_, gensym("defaults"), own), 0);

    // All three levels are in place but hold nothing for this class, so the lookup fails instead
    // of giving a value.
    EXPECT_EQ(lookup(box_), -1);
    atom one = along(1), two = along(2), three = along(3);
    // The values go in from the farthest level to the nearest, so each step must hide the one
    // before: 1 from the global defaults, 2 from the patcher's, 3 from the object's own.
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 1, &one);
    EXPECT_EQ(lookup(box_), 1);
    defaults_setvalue(patchers, gensym("prefstest_box"), gensym("thickness"), 1, &two);
    EXPECT_EQ(lookup(box_), 2);
    defaults_setvalue(own, gensym("prefstest_box"), gensym("thickness"), 1, &three);
    EXPECT_EQ(lookup(box_), 3);
    // Another class's default is not this class's.
    defaults_setvalue(own, gensym("prefstest_otherbox"), gensym("thickness"), 1, &one);
    EXPECT_EQ(lookup(box_), 3);
    // Removing the nearest value uncovers the patcher's 2 again. An empty entry does not stop the
    // search.
    defaults_setvalue(own, gensym("prefstest_box"), gensym("thickness"), 0, nullptr);
    EXPECT_EQ(lookup(box_), 2);

    // The entries are taken out before their objects are freed, because box_ lives on until
    // TearDown and would otherwise keep pointers to freed objects.
    object_obex_chuck(box_, gensym("defaults"));
    object_obex_chuck(box_, gensym("#P"));
    object_obex_chuck(patcher, gensym("defaults"));
    object_free(own);
    object_free(patchers);
    object_free(patcher);
}

TEST_F(ObjectDefaults, ComparisonsNeedEqualCountsAndAtoms)
{
    // The field is written directly, so the comparison has a current value to read without any
    // default being involved.
    reinterpret_cast<Box *>(box_)->thickness = 4;
    EXPECT_EQ(defaults_comparevalue(box_, gensym("thickness")), 0);  // no default stored
    atom four = along(4);
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 1, &four);
    EXPECT_EQ(defaults_comparevalue(box_, gensym("thickness")), 1);
    reinterpret_cast<Box *>(box_)->thickness = 5;
    EXPECT_EQ(defaults_comparevalue(box_, gensym("thickness")), 0);
    // The box holds a single 5 and the default is 5 5. The first atoms agree, so only the
    // differing counts can make the comparison answer 0.
    atom two[] = {along(5), along(5)};
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 2, two);
    EXPECT_EQ(defaults_comparevalue(box_, gensym("thickness")), 0);

    atom rgba[4];
    // Gives 0, 0.25, 0.5 and 0.75. Quarters are exact in binary, so the equal case does not hang
    // on rounding. The last component alone differs in the other color.
    for (int i = 0; i < 4; ++i) atom_setfloat(&rgba[i], i * 0.25);
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 4, rgba);
    const double same[4] = {0, 0.25, 0.5, 0.75};
    const double other[4] = {0, 0.25, 0.5, 1.0};
    EXPECT_EQ(defaults_comparecolor(box_, gensym("thickness"), same), 1);
    EXPECT_EQ(defaults_comparecolor(box_, gensym("thickness"), other), 0);
}

TEST_F(ObjectDefaults, ChangesAreToldOneByOneOrAsOneTransaction)
{
    object *listener = static_cast<object *>(object_new(gensym("nobox"), gensym("prefstest_listener")));
    // Attaching makes the listener a client of the global defaults, which is what brings their
    // notices to listener_notify.
    ASSERT_EQ(object_attach_byptr(listener, global_), 0);
    atom v1 = along(1), v2 = along(2), v3 = along(3);
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 1, &v1);
    EXPECT_EQ(g_heard, std::vector<std::string>{"changed prefstest_box::thickness 1"});

    g_heard.clear();
    defaults_update_transaction_begin(global_);
    // Transactions nest. With two begun, the first end only goes back one level and the second one
    // sends the notice.
    defaults_update_transaction_begin(global_);
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 1, &v2);
    defaults_setvalue(global_, gensym("prefstest_otherbox"), gensym("thickness"), 1, &v1);
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 1, &v3);
    defaults_update_transaction_end(global_);
    EXPECT_TRUE(g_heard.empty()) << "only the outermost end tells";
    defaults_update_transaction_end(global_);
    // The box was set to 2, then the other box to 1, then the box to 3. A later change of the same
    // default replaces the earlier one and moves to the end, so the 2 is never told and the other
    // box comes first.
    EXPECT_EQ(g_heard, std::vector<std::string>{
                           "transaction [prefstest_otherbox::thickness 1] [prefstest_box::thickness 3]"});
    defaults_update_transaction_end(global_);  // unbalanced: nothing
    EXPECT_EQ(g_heard.size(), 1u);

    // TearDown removes only the box's default, so this one has to go here or it would still be
    // there for the tests that follow.
    defaults_setvalue(global_, gensym("prefstest_otherbox"), gensym("thickness"), 0, nullptr);
    object_detach_byptr(listener, global_);
    object_free(listener);
}

TEST_F(ObjectDefaults, DefaultsAreAttributesOfTheDefaultsObject)
{
    object *listener = static_cast<object *>(object_new(gensym("nobox"), gensym("prefstest_listener")));
    object_attach_byptr(listener, global_);
    // Puts an attribute named "prefstest_box::thickness" on the defaults object, so that the
    // general attribute calls below can reach the default by that name.
    ASSERT_EQ(defaults_initnameddefault(global_, gensym("prefstest_box"), gensym("thickness")), 0);
    symbol *key = defaults_sym(gensym("prefstest_box"), gensym("thickness"));
    atom seven = along(7);
    ASSERT_EQ(object_attr_setvalueof(global_, key, 1, &seven), 0);
    // The listener was attached before the attribute was made, so the exact match also shows that
    // making it sent no notice, while setting it sent one just as defaults_setvalue does.
    EXPECT_EQ(g_heard, std::vector<std::string>{"changed prefstest_box::thickness 7"});
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(global_, key, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 7);
    sysmem_freeptr(av);
    object_detach_byptr(listener, global_);
    object_free(listener);
}

TEST_F(ObjectDefaults, ANamedDefaultStartsFromTheClassAttributesDefaultName)
{
    // This changes the class, not an object, so the starting value of 3 stays with
    // prefstest_otherbox for the rest of the process.
    ASSERT_EQ(class_attr_addattr_parse(g_other_class, "thickness", "defaultname", gensym("long"), 0, "3"), 0);
    object *d = new_defaults();
    // Sent as a message rather than called, to cover the method of that name too. The zero result
    // arrives as a null pointer.
    ASSERT_EQ(object_method(d, gensym("initnameddefault"), gensym("prefstest_otherbox"), gensym("thickness")),
              nullptr);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(defaults_class_attr_get(d, gensym("prefstest_otherbox"), gensym("thickness"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 3);
    sysmem_freeptr(av);
    // A value already there is kept.
    atom five = along(5);
    defaults_setvalue(d, gensym("prefstest_otherbox"), gensym("thickness"), 1, &five);
    defaults_initnameddefault(d, gensym("prefstest_otherbox"), gensym("thickness"));
    ASSERT_EQ(defaults_class_attr_get(d, gensym("prefstest_otherbox"), gensym("thickness"), &ac, &av), 0);
    EXPECT_EQ(atom_getlong(av), 5);
    sysmem_freeptr(av);
    object_free(d);
}

TEST_F(ObjectDefaults, ChangesApplyToObjectsOfTheirClassAndRegisteredAttributesOnly)
{
    object *other = static_cast<object *>(object_new(gensym("nobox"), gensym("prefstest_otherbox")));
    atom nine = along(9);
    // Both changes point at the same atom, which has to outlive the transaction because a change
    // carries only a count and a pointer.
    defaults_change changes[] = {{gensym("prefstest_box"), gensym("thickness"), 1, &nine},
                                 {gensym("prefstest_box"), gensym("width"), 1, &nine}};
    defaults_transaction t{2, changes};
    // Two changes go in and one is applied: width belongs to the right class but was never
    // registered, so it is skipped and the field stays 0.
    EXPECT_EQ(defaults_update_transaction_object_apply(&t, box_), 1);
    EXPECT_EQ(reinterpret_cast<Box *>(box_)->thickness, 9);
    EXPECT_EQ(reinterpret_cast<Box *>(box_)->width, 0);
    // The change names prefstest_box, so an object of the other class refuses it with an error and
    // keeps its 0, although it has a registered thickness of its own.
    EXPECT_NE(defaults_setdefaultvalue(other, &changes[0]), 0);
    EXPECT_EQ(reinterpret_cast<Box *>(other)->thickness, 0);
    object_free(other);
}

TEST_F(ObjectDefaults, DefaultsFilesAreReadAtStartAndTheUsersChoicesWrittenBack)
{
    // SetUp has already started the defaults, and files are read at the start, so they are shut
    // down before the files are written.
    defaults_shutdown();
    fs::create_directories(settings_folder());
    // Each stream is a temporary that is closed at the end of its statement, so the contents are
    // on disk before defaults_init reads them.
    std::ofstream(settings_folder() / "installed.ruvdefaults") << R"({"prefstest_box": {"thickness": 4}})";
    std::ofstream(settings_folder() / "aaa.ruvdefaults") << R"({"prefstest_otherbox": {"thickness": 2}})";
    std::ofstream(settings_folder() / DEFAULTS_USERFILE) << R"({"prefstest_box": {"thickness": 6}})";
    defaults_init();
    // The instance is fetched again after each restart. The pointer from before the shutdown must
    // not be used any more, neither here nor in TearDown.
    global_ = defaults_getinstance();
    EXPECT_EQ(lookup(box_), 6) << "the user's file wins";

    atom eight = along(8);
    defaults_setvalue(global_, gensym("prefstest_box"), gensym("thickness"), 1, &eight);
    // Shutting down writes the changed 8 to the user's file, and the next start has to read it
    // back over the 4 in the installed one.
    defaults_shutdown();
    defaults_init();
    global_ = defaults_getinstance();
    EXPECT_EQ(lookup(box_), 8);
    object *other = static_cast<object *>(object_new(gensym("nobox"), gensym("prefstest_otherbox")));
    EXPECT_EQ(lookup(other), 2);
    object_free(other);

    dictionary *user = nullptr;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(settings_folder().c_str(), &path, name), 0);
    // Reading the installed file first shows that the folder and the reader work, so that the
    // missing entry checked below is a finding about the user's file.
    ASSERT_EQ(dictionary_read("installed.ruvdefaults", path, &user), 0);
    object_free(user);
    ASSERT_EQ(dictionary_read(DEFAULTS_USERFILE, path, &user), 0);
    object *sub = nullptr;
    EXPECT_EQ(dictionary_getdictionary(user, gensym("prefstest_otherbox"), &sub), -1)
        << "installed defaults are not copied into the user's file";
    object_free(user);

    for (const char *f : {"installed.ruvdefaults", "aaa.ruvdefaults", DEFAULTS_USERFILE})
        fs::remove(settings_folder() / f);
    defaults_shutdown();
    global_ = defaults_getinstance();
}

TEST_F(ObjectDefaults, ABrokenDefaultsFileIsKeptAside)
{
    defaults_shutdown();
    fs::create_directories(settings_folder());
    // A file kept by an earlier run would let the check at the end pass without anything being
    // kept in this one.
    fs::remove(settings_folder() / "bad.ruvdefaults.broken");
    std::ofstream(settings_folder() / "bad.ruvdefaults") << "{nope";
    {
        // The capture covers the start alone, and the match is with the whole list, so the broken
        // file must give this one message and nothing else.
        ConsoleCapture cap;
        defaults_init();
        EXPECT_EQ(cap.texts(),
                  std::vector<std::string>{
                      "defaults: bad.ruvdefaults could not be read: kept as bad.ruvdefaults.broken, "
                      "defaults used"});
    }
    global_ = defaults_getinstance();
    EXPECT_TRUE(fs::exists(settings_folder() / "bad.ruvdefaults.broken"));
    // The file is renamed, not copied, so the next start does not find it again.
    EXPECT_FALSE(fs::exists(settings_folder() / "bad.ruvdefaults"));
}

}  // namespace
