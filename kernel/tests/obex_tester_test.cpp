// The demonstration classes driven as a patch would drive them: messages of every
// type through typedmess and object_method with their exact console lines, the
// dictionary constructor with "@" arguments and class defaults, sticky and method
// attributes, and the subclass with its super and this calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::asym;
using ruvtest::atoms_text;
using ruvtest::S;

// Reads an attribute through the generic getter and joins its atoms into one text, so that a
// single comparison covers the count, the values and their types. The getter's array belongs to
// the caller and is freed here.
std::string value_text(void *x, const char *name)
{
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(x, S(name), &n, &av);
    std::string out = atoms_text(n, av);
    if (av) sysmem_freeptr(av);
    return out;
}

std::string attr_attr_text(ruvclass *c, const char *name, const char *attrname)
{
    long n = 0;
    atom *av = nullptr;
    if (class_attr_attr_getvalueof(c, S(name), S(attrname), &n, &av) != 0) return "<none>";
    std::string out = atoms_text(n, av);
    if (av) sysmem_freeptr(av);
    return out;
}

// Creates the object from an atom list, as typed-in creation arguments would; with no list the
// count is 0.
void *make(const char *classname, std::vector<atom> args = {})
{
    return object_new_typed(S("nobox"), S(classname), static_cast<long>(args.size()), args.data());
}

TEST(ObexTester, AnswersEveryKindOfMessageOnTheConsole)
{
    void *x = make("obex_tester");
    ASSERT_NE(x, nullptr);
    // The capture starts after the object is made, so the list below holds only what the messages
    // print.
    ConsoleCapture cap;
    typedmess(x, S("bang"), 0, nullptr);
    atom five = along(5);
    typedmess(x, S("int"), 1, &five);
    atom half = afloat(2.5);
    typedmess(x, S("float"), 1, &half);
    atom foo = asym("foo");
    typedmess(x, S("symbol"), 1, &foo);
    atom three[] = {along(1), along(2), asym("c")};
    typedmess(x, S("gimme"), 3, three);
    // Only the first two of the three atoms are passed. This selector and "myhiddenmess" are both
    // answered by the "anything" line, which prints the selector and not the arguments.
    typedmess(x, S("whatever"), 2, three);
    typedmess(x, S("myhiddenmess"), 0, nullptr);
    // This and "notify" below go through the untyped call, which hands over plain C arguments in
    // place of atoms.
    object_method(x, S("cant"));
    atom seven = along(7);
    atom rv{};
    // The call's own result is the error code, while the method's answer comes back in rv: 7 gives
    // 49. Without arguments the method prints 0 as its value and answers -1.
    EXPECT_EQ(object_method_typed(x, S("gimmeback"), 1, &seven, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 49);
    object_method_typed(x, S("gimmeback"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
    // A made-up pointer value that is only expected back as text, "data=2a".
    void *data = reinterpret_cast<void *>(0x2a);
    object_method(x, S("notify"), S("source"), S("modified"), x, data);
    char notify[256];
    // The object's address changes from run to run, so the expected line is built here with the
    // real pointer.
    std::snprintf(notify, sizeof notify,
                  "obex tester NOTIFY: sender=source, msg=modified, class=obex_tester, obj=%p, data=2a", x);
    EXPECT_EQ(
        cap.texts(),
        (std::vector<std::string>{
            "obex tester bang", "obex tester int 5", "obex tester float 2.500000", "obex tester symbol foo",
            "obex tester gimme: ac 3", "obex tester anything: whatever", "obex tester anything: myhiddenmess",
            "obex tester CANT", "obex tester gimmeback av = 7", "obex tester gimmeback av = 0", notify}));
    // Emptied so that the next comparison sees the "complete" line alone.
    cap.clear();
    typedmess(x, S("complete"), 0, nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"obex tester backgroundtask COMPLETE"});
    // After "complete" the object no longer counts as valid, which is why this test does not end
    // with object_free as the others do.
    EXPECT_TRUE(object_isnogood(x));
}

TEST(ObexTester, StartsFromItsFieldsAndTheClassDefaults)
{
    void *x = make("obex_tester");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(value_text(x, "attrint"), "0");
    EXPECT_EQ(value_text(x, "attrsym"), "");
    // Three values are set at the start although the array can hold four, as the five-value
    // message further down shows.
    EXPECT_EQ(value_text(x, "attrintarray"), "10 20 30");
    EXPECT_EQ(value_text(x, "attrchar"), "5");
    EXPECT_EQ(value_text(x, "attrfloat"), "27.");
    EXPECT_EQ(value_text(x, "attratomarray"), "wacky 2 39. stuff");
    // Defaults that came with the object do not count as changes.
    EXPECT_EQ(object_attr_getdirty(x, S("attrchar")), 0);

    // Attribute messages, as a patch sends them.
    atom values[] = {along(300)};
    typedmess(x, S("attrchar"), 1, values);
    // The value is cut to a char: with 8 bits, 300 - 256 leaves 44. The cast makes the compiler
    // work out the same result.
    EXPECT_EQ(object_attr_getlong(x, S("attrchar")), static_cast<char>(300));
    // One value more than fits: the fifth is dropped and the length grows from three to four.
    atom ints[] = {along(1), along(2), along(3), along(4), along(5)};
    typedmess(x, S("attrintarray"), 5, ints);
    EXPECT_EQ(value_text(x, "attrintarray"), "1 2 3 4");
    object_free(x);
}

TEST(ObexTester, CreationArgumentsSetAttributes)
{
    ConsoleCapture cap;
    // Each "@" name takes the atom after it as its value. The capture is already running, so a
    // complaint about any of them would show up as a console row.
    void *x = make("obex_tester", {asym("@attrint"), along(7), asym("@attrsym"), asym("hello"),
                                   asym("@attrfloat"), afloat(0.5)});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, S("attrint")), 7);
    EXPECT_EQ(object_attr_getsym(x, S("attrsym")), S("hello"));
    EXPECT_DOUBLE_EQ(object_attr_getfloat(x, S("attrfloat")), 0.5);
    EXPECT_TRUE(cap.rows().empty());
    object_free(x);

    // The constructor itself makes nothing without a dictionary.
    ruvclass *c = class_findbyname(S("nobox"), S("obex_tester"));
    ASSERT_NE(c, nullptr);
    // The constructor is called directly, past the normal creation path, with a plain number in
    // place of the dictionary it needs.
    auto ctor = reinterpret_cast<void *(*)(symbol *, long, atom *)>(c->newentry->fn);
    atom one = along(1);
    EXPECT_EQ(ctor(S("obex_tester"), 1, &one), nullptr);
}

TEST(ObexTester, StickyAndMethodAttributes)
{
    ruvclass *c = class_findbyname(S("nobox"), S("obex_tester"));
    ASSERT_NE(c, nullptr);
    // Each row gives the expected category and "anotherthing" of one attribute. The two are
    // independent: "attrintarray" has no category but still carries the other, and "attratomarray"
    // has neither. The quotes are part of the expected text.
    struct Case {
        const char *attribute, *category, *anotherthing;
    } cases[] = {
        {"attrchar", "group1", "\"so damn sticky\""},  {"attrint", "group2", "\"so damn sticky\""},
        {"attrfloat", "group2", "\"so damn sticky\""}, {"attrintarray", "<none>", "\"so damn sticky\""},
        {"attratomarray", "<none>", "<none>"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(attr_attr_text(c, k.attribute, "category"), k.category) << k.attribute;
        EXPECT_EQ(attr_attr_text(c, k.attribute, "anotherthing"), k.anotherthing) << k.attribute;
    }
    EXPECT_EQ(attr_attr_text(c, "attrchar", "save"), "1");
    // The text keeps the atom types apart: floats show a trailing point, as in "5." style numbers,
    // while the integer 6 has none.
    EXPECT_EQ(attr_attr_text(c, "attratomarray", "squigglestuff"), "1. 2. 3. 4. five 6 seven 8.");

    // Flags of a message are read from its method object; "bang" is the unmarked one for
    // comparison and gives 0.
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, S("myhiddenmess")), S("undocumented")), 1);
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, S("myhiddenmess")), S("obsolete")), 1);
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, S("cant")), S("documentable")), 1);
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(c, S("bang")), S("undocumented")), 0);
}

TEST(ObexTesterSubclass, CallsItsSuperclassAndItself)
{
    void *x = make("obex_tester_subclass");
    ASSERT_NE(x, nullptr);
    // The first value belongs to the subclass, the second is the default it inherits.
    EXPECT_EQ(object_attr_getlong(x, S("anotherattrint")), 93);
    EXPECT_EQ(value_text(x, "attrintarray"), "10 20 30");
    ConsoleCapture cap;
    // The 5 goes as a plain argument here, not as an atom.
    object_method(x, S("int"), 5);
    typedmess(x, S("bang"), 0, nullptr);
    // The first three lines come from "int": the subclass prints, announces the super call, and
    // the superclass prints the same 5. The single "bang" gives the other three, with the
    // superclass's line appearing twice.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"SUBCLASS int 5", "SUBCLASS calling super int",
                                                     "obex tester int 5", "SUBCLASS calling fakebang",
                                                     "obex tester bang", "obex tester bang"}));
    object_free(x);
}

}  // namespace
