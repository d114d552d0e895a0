// What an object box answers a completion popup, asked through its messages: the names
// each query mode finds in the database, the name table and the typing history, and in
// a patcher domain; token modes; name replacement; class information records; and the
// name a box is reported by.
#include "ruv/newobj_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/userhistory.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;
using ruvtest::S;

namespace {

// Sends an object box the messages a completion popup would send, or makes the matching direct
// call, and compares the answers with tables of cases. The fixture registers its classes, table
// names and history once per process, then for each test makes a new patcher and box and installs
// test_info as the source of class information. Name lookups go through query(), which turns the
// returned arrays into strings and settles who frees what. Where other registered names could
// match as well, ours() filters the result. The closing test adds a second box class that hands
// its completions to another object.
const char *const kDomain = "infotest.dom";

// Class information for a few classes, as the documentation would give it.
dictionary *test_info(symbol *ns, symbol *name)
{
    const std::string n = name->name;
    if (ns == S(kDomain) && n == "bass") return patcher_test::parse(R"({"digest": "a bass line"})");
    // Only the target has a record, so a digest for infotest_alias shows that the name table entry
    // was followed from the alias to the target.
    if (ns == S("box") && n == "infotest_alias_target")
        return patcher_test::parse(R"({"digest": "the target"})");
    // The entries differ in how much they leave out: "interval" is full, "count" has only a type,
    // and "loose" and "odd" are not dictionaries at all. "fixed" carries "set": 0, which keeps it
    // out of the attribute list.
    if (ns == S("box") && n == "infotest_described")
        return patcher_test::parse(R"({
            "digest": "short", "description": "plain", "description_xml": "<p>marked</p>",
            "objargs": {"interval": {"fullname": "Interval", "type": "float", "digest": "how often",
                                     "description": "the time between", "optional": 0},
                        "count": {"type": "int"},
                        "loose": 5},
            "attributes": {"active": {"type": "int", "digest": "on", "description": "runs", "size": 1},
                           "fixed": {"type": "int", "set": 0},
                           "odd": "x"}})");
    // This class is registered with the UI flag, and the test for empty answers expects no
    // arguments from it although one is listed here.
    if (ns == S("box") && n == "infotest_ui") return patcher_test::parse(R"({"objargs": {"a": {}}})");
    // infotest_foo ends here as well: it is a real class without a record.
    return nullptr;
}

// Kept for foo_new, which is not told which class it is making.
ruvclass *g_foo = nullptr;

// Ignores its arguments, so a text such as "infotest_foo 1" makes the same object as the bare
// name.
void *foo_new(symbol *, long, atom *)
{
    return object_alloc(g_foo);
}

// Makes an unregistered class; the caller picks the namespace. Only infotest_foo gets a
// constructor, because it is the one class here whose objects the tests create. The others exist
// to be found by name.
ruvclass *plain_class(const char *name, long uiflag = 0)
{
    const bool foo = std::string(name) == "infotest_foo";
    ruvclass *c = class_new(name, foo ? reinterpret_cast<method>(foo_new) : nullptr, nullptr, sizeof(object),
                            nullptr, atomtype_gimme, 0);
    if (foo) g_foo = c;
    c->flags |= uiflag;
    return c;
}

// Classes, table names and history outlast a single fixture, so the static flag lets only the
// first SetUp add them.
void register_classes()
{
    static bool done = false;
    if (done) return;
    done = true;
    for (const char *n : {"abs", "cabs", "bass"}) class_register(S(kDomain), plain_class(n));
    // The names are chosen in near-miss pairs. infotest_axb would match "infotest_a_" if "_" stood
    // for any character, and a.infotest_fo holds "infotest_fo" without starting with it. The quote
    // and the @ in the third name would upset a query built by pasting text together.
    for (const char *n : {"infotest_foo", "a.infotest_fo", "q\"@infotest", "infotest_axb", "infotest_a_b",
                          "infotest_described"})
        class_register(S("box"), plain_class(n));
    class_register(S("box"), plain_class("infotest_ui", CLASS_FLAG_UI));
    // Names only the name table knows.
    nametab_add(S("infotest_tabonly"), S("infotest_tabonly"), nullptr, 0);
    // Holds "infotest_fo" inside but is no registered class, so it tells the modes that read the
    // name table from those that do not.
    nametab_add(S("xinfotest_fo"), S("xinfotest_fo"), nullptr, 0);
    nametab_add(S("infotest_alias"), S("infotest_alias_target"), nullptr, 0);
    // The order matters: the history test expects infotest_tabonly, added second, to have the
    // larger stamp.
    userhistory_add(S("newobj"), S("infotest_foo"), S("object"), S(""));
    userhistory_add(S("newobj"), S("infotest_tabonly"), S("object"), S(""));
}

class BoxInfo : public PatcherTest {
protected:
    // The box comes last because its text needs both the newobj class and infotest_foo to be
    // registered before it can make its object.
    void SetUp() override
    {
        PatcherTest::SetUp();
        jnewobj_initclass();
        register_classes();
        previous = object_refpage_setclassinfoprovider(test_info);
        p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        box = box_with_text("infotest_foo");
    }
    // Puts back the provider that SetUp replaced, so later tests do not get these records. Only
    // the patcher is freed; the boxes made in it are not freed one by one.
    void TearDown() override
    {
        object_refpage_setclassinfoprovider(previous);
        object_free(p);
        PatcherTest::TearDown();
    }
    // The text is pasted into the JSON without escaping, so it must hold no quote or backslash.
    object *box_with_text(const char *text)
    {
        const std::string json = std::string(R"({"box": {"ruvclass": "newobj", "text": ")") + text + "\"}}";
        return patcher_test::make_box(reinterpret_cast<jpatcher *>(p), json.c_str());
    }
    // The names a query gives, as "name" or "name:kind" for kinds other than "object".
    std::vector<std::string> query(const char *text, long mode, hashtab **history = nullptr)
    {
        // Starting at -1 means that a message nobody answers yields an empty list, since the loop
        // below does not run.
        long count = -1;
        symbol **names = nullptr, **kinds = nullptr;
        hashtab *h = nullptr;
        // The mode travels as a pointer-sized value, as the untyped message call expects; the
        // results come back through the four addresses.
        object_method(box, S("autocompletion_query"), text, reinterpret_cast<void *>(mode), &count, &names,
                      &kinds, &h);
        std::vector<std::string> out;
        for (long i = 0; i < count; ++i)
            out.push_back(std::string(names[i]->name) +
                          (kinds[i] == S("object") ? "" : std::string(":") + kinds[i]->name));
        // The two arrays belong to the caller and are freed here. The symbols in them are shared
        // and are left alone.
        if (names) sysmem_freeptr(names);
        if (kinds) sysmem_freeptr(kinds);
        // A caller that passes a place for the history must free the table itself; otherwise it is
        // freed here. It may be null, when nothing typed matches.
        if (history)
            *history = h;
        else if (h)
            object_free(h);
        return out;
    }
    // Only the names of this test's own classes and table entries.
    std::vector<std::string> ours(const std::vector<std::string> &all)
    {
        // The class database also holds names that these tests did not register, and those would
        // make exact comparisons fail.
        std::vector<std::string> out;
        for (const std::string &n : all)
            if (n.find("infotest") != std::string::npos) out.push_back(n);
        return out;
    }

    classinfo_provider previous = nullptr;
    object *p = nullptr;
    object *box = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(BoxInfo, EachModeTakesItsNamesFromTheDatabaseAndTheNameTable)
{
    struct Case {
        const char *text;
        long mode;
        Names want;
    } cases[] = {
        // Database rows first (in name order), then the name table's own names.
        {"infotest_",
         0,
         {"infotest_a_b", "infotest_axb", "infotest_described", "infotest_foo", "infotest_ui",
          "infotest_tabonly", "infotest_alias"}},
        // "_" typed is that character, not any one character.
        {"infotest_a_", 0, {"infotest_a_b"}},
        // Names that start with the text are shown by mode 0 only.
        {"infotest_fo", 1, {"a.infotest_fo", "xinfotest_fo"}},
        {"infotest_fo", 2, {"a.infotest_fo"}},
        {"infotest_fo", 3, {"a.infotest_fo"}},
        // Text that would be keys in a query's text is only ever a name here.
        {"q\"@info", 0, {"q\"@infotest"}},
        {"q\"@info", 3, {}},
        {"nothing matches this", 0, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.text) + " mode " + std::to_string(k.mode));
        EXPECT_EQ(ours(query(k.text, k.mode)), k.want);
    }
}

TEST_F(BoxInfo, OneCharacterFindsNoNameTableNamesAndTwoFindEveryOne)
{
    // Holds "infotest" so that ours() keeps it, while its first two letters are unlike those of
    // the other test names.
    nametab_add(S("mzinfotest"), S("mzinfotest"), nullptr, 0);
    EXPECT_EQ(ours(query("m", 0)), Names{});
    EXPECT_EQ(ours(query("mz", 0)), Names{"mzinfotest"});
}

TEST_F(BoxInfo, TheHistoryStampsTheTypedNamesThatHoldTheText)
{
    hashtab *h = nullptr;
    query("infotest", 0, &h);
    ASSERT_NE(h, nullptr);
    atom_long foo = 0, tabonly = 0;
    EXPECT_EQ(hashtab_lookuplong(h, S("infotest_foo"), &foo), RUV_ERR_NONE);
    EXPECT_EQ(hashtab_lookuplong(h, S("infotest_tabonly"), &tabonly), RUV_ERR_NONE);
    EXPECT_GT(tabonly, foo) << "the later entry has the larger stamp";
    EXPECT_EQ(hashtab_getsize(h), 2);
    object_free(h);
    // "infotest_tab" is held by infotest_tabonly but not by infotest_foo, so one entry is left of
    // the two.
    query("infotest_tab", 0, &h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(hashtab_getsize(h), 1);
    object_free(h);
    query("not typed ever", 0, &h);
    EXPECT_EQ(h, nullptr);
}

TEST_F(BoxInfo, TypedFirstWordsJoinTheHistory)
{
    object *b = box_with_text("print");
    // Retyping may give back a different box, so the result replaces the old pointer. The lookup
    // below uses the first word alone, without "1 2".
    b = jnewobj_settext(b, "typedword_zz 1 2");
    ASSERT_NE(b, nullptr);
    hashtab *h = nullptr;
    jnewobj_searchhistory("typedword_zz", nullptr, nullptr, &h);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(hashtab_getsize(h), 1);
    atom_long stamp = 0;
    EXPECT_EQ(hashtab_lookuplong(h, S("typedword_zz"), &stamp), RUV_ERR_NONE);
    object_free(h);
}

TEST_F(BoxInfo, APatcherDomainOffersItsOwnClasses)
{
    // The attribute is set on the patcher, not on the box, and the box's answers follow it.
    object_attr_setsym(p, S("classnamespace"), S(kDomain));
    EXPECT_EQ(jnewobj_classnamespace(box), S(kDomain));
    struct Case {
        const char *text;
        long mode;
        // With abs, bass and cabs in the domain, "ab" starts abs (mode 0) and lies inside cabs
        // (mode 1). "line" is in no name but is in the digest "a bass line", so mode 2 finds bass.
        // "a" in mode 1 finds nothing, although all three names contain it.
        Names want;
    } cases[] = {
        {"ab", 0, {"abs"}}, {"ab", 1, {"cabs"}}, {"ab", 2, {}}, {"line", 2, {"bass"}},
        {"line", 0, {}},    {"line", 1, {}},     {"a", 1, {}},  {"", 0, {"abs", "bass", "cabs"}},
        {"ab", 3, {}},      {"zz", 0, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.text) + " mode " + std::to_string(k.mode));
        hashtab *h = nullptr;
        Names got = query(k.text, k.mode, &h);
        // No filter is needed, since the domain holds only the three classes registered above.
        EXPECT_EQ(got, k.want);
        EXPECT_EQ(h, nullptr) << "a domain has no history";
    }
}

TEST_F(BoxInfo, TheNamespaceIsTheBoxesOneUnlessThePatcherNamesAnother)
{
    EXPECT_EQ(jnewobj_classnamespace(nullptr), S("box"));
    EXPECT_EQ(jnewobj_classnamespace(box), S("box"));
    object_attr_setsym(p, S("classnamespace"), S(""));
    EXPECT_EQ(jnewobj_classnamespace(box), S("box"));
}

TEST_F(BoxInfo, TokenModeSaysWhatTheCaretIsTyping)
{
    // Mode 0 is the name, 1 an argument and 2 an attribute. An @ later in the text decides between
    // the last two: caret 7 in "metro 100" gives 1, but the same caret in "metro 100 @active 1"
    // gives 2. A caret past the end, such as 500, is accepted. The last column is the number of
    // leading spaces skipped, 2 for "  metro".
    struct Case {
        const char *text;
        long caret;
        long want;
        long after;  // offset handed back
    } cases[] = {
        {"metro", 2, 0, 0},
        {"metro 100", 3, 0, 0},
        {"metro 100", 7, 1, 0},
        {"metro 100 @active 1", 7, 2, 0},
        {"metro 100 @active 1", 2, 0, 0},
        {"  metro", 4, 0, 2},
        {"  metro 100", 9, 1, 2},
        {"metro   @a", 6, 2, 0},
        {"metro ", 6, 1, 0},
        {"metro 1", 500, 1, 0},
        {"", 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.text) + " caret " + std::to_string(k.caret));
        const char *after = nullptr;
        const long mode = reinterpret_cast<intptr_t>(
            object_method(box, S("tokenmode"), k.text, reinterpret_cast<void *>(k.caret), &after));
        EXPECT_EQ(mode, k.want);
        // The pointer handed back lies inside the text passed in, so the difference is an offset
        // into it.
        EXPECT_EQ(after - k.text, k.after);
    }
}

TEST_F(BoxInfo, ReplacingTheNameKeepsTheRestOfTheText)
{
    // Spaces before the old name are dropped, while those after it stay: "metro  1 2 @a 3" keeps
    // its double space when line takes over.
    struct Case {
        const char *name;
        const char *text;
        const char *want;
    } cases[] = {
        {"metro", "  met 100", "metro 100"},
        {"metro", "met", "metro"},
        {"print", "", "print"},
        {"line", "metro  1 2 @a 3", "line  1 2 @a 3"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        char *out = nullptr;
        long start = -1, end = -1;
        const long n = reinterpret_cast<intptr_t>(object_method(
            box, S("replacenametext"), S(k.name), k.text, reinterpret_cast<void *>(1), &out, &start, &end));
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, k.want);
        // The result, the start and the end all equal the length of the new name: for metro each
        // is 5, an empty selection just behind it.
        EXPECT_EQ(n, static_cast<long>(strlen(k.name)));
        EXPECT_EQ(start, n);
        EXPECT_EQ(end, n);
        sysmem_freeptr(out);
    }
    // Starts as a non-null value, so the check below proves that a call without a name clears it.
    char *out = reinterpret_cast<char *>(1);
    EXPECT_EQ(jnewobj_replacenametext(box, nullptr, "x", 0, &out, nullptr, nullptr), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(BoxInfo, ClassInformationGivesArgumentsAttributesAndTexts)
{
    long n = -1;
    t_jnewobj_arginfo *args = nullptr;
    object_method(box, S("getargumentinfo"), S("infotest_described"), &n, &args);
    ASSERT_EQ(n, 3);
    ASSERT_NE(args, nullptr);
    // A missing "optional" counts as 1, and missing texts come back as empty strings, not null.
    // "loose" has no record to read but still keeps its place.
    struct Arg {
        const char *name, *fullname, *type, *digest, *description;
        long optional;
    } want[] = {{"interval", "Interval", "float", "how often", "the time between", 0},
                {"count", "", "int", "", "", 1},
                {"loose", "", "", "", "", 1}};
    for (long i = 0; i < n; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(args[i].name, S(want[i].name));
        EXPECT_STREQ(args[i].fullname, want[i].fullname);
        EXPECT_STREQ(args[i].type, want[i].type);
        EXPECT_STREQ(args[i].digest, want[i].digest);
        EXPECT_STREQ(args[i].description, want[i].description);
        EXPECT_EQ(args[i].optional, want[i].optional);
    }
    // One free releases the records, so their strings are compared before it.
    sysmem_freeptr(args);

    t_jnewobj_attrinfo *attrs = nullptr;
    object_method(box, S("getattributeinfo"), S("infotest_described"), &n, &attrs);
    ASSERT_EQ(n, 2) << "an attribute that cannot be set is left out";
    EXPECT_EQ(attrs[0].name, S("active"));
    EXPECT_STREQ(attrs[0].type, "int");
    EXPECT_STREQ(attrs[0].description, "runs");
    EXPECT_STREQ(attrs[0].digest, "on");
    EXPECT_EQ(attrs[0].size, 1);
    EXPECT_EQ(attrs[0].mark, 0);
    EXPECT_EQ(attrs[1].name, S("odd"));
    EXPECT_STREQ(attrs[1].type, "");
    EXPECT_EQ(attrs[1].size, 0);
    sysmem_freeptr(attrs);

    char *text = nullptr;
    object_method(box, S("getdescription"), S("infotest_described"), nullptr, &text);
    ASSERT_NE(text, nullptr);
    // The marked-up description is preferred to the plain one, which the record also has.
    EXPECT_STREQ(text, "<p>marked</p>");
    sysmem_freeptr(text);

    struct Digest {
        const char *name;
        const char *want;  // null: none
    } digests[] = {
        {"infotest_described", "short"}, {"infotest_alias", "the target"}, {"infotest_foo", nullptr}};
    for (const Digest &k : digests) {
        SCOPED_TRACE(k.name);
        void *icon = reinterpret_cast<void *>(1);
        object_method(box, S("getnametextandicon"), S(k.name), S("object"), &text, &icon);
        if (k.want) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, k.want);
            sysmem_freeptr(text);
        } else {
            // The previous round freed this pointer without clearing it, so null here means the
            // call itself wrote it.
            EXPECT_EQ(text, nullptr);
        }
    }
}

TEST_F(BoxInfo, WithoutClassInformationEveryAnswerIsEmpty)
{
    // Three ways to have nothing: a class without a record, a UI class whose listed argument is
    // not reported, and a name that is not registered.
    struct Case {
        const char *name;
    } cases[] = {{"infotest_foo"}, {"infotest_ui"}, {"no such class at all"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        long n = -1;
        // The outputs start as values that cannot be right, so a call that leaves them untouched
        // fails the test.
        t_jnewobj_arginfo *args = reinterpret_cast<t_jnewobj_arginfo *>(1);
        object_method(box, S("getargumentinfo"), S(k.name), &n, &args);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(args, nullptr);
        n = -1;
        t_jnewobj_attrinfo *attrs = reinterpret_cast<t_jnewobj_attrinfo *>(1);
        object_method(box, S("getattributeinfo"), S(k.name), &n, &attrs);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(attrs, nullptr);
        char *text = reinterpret_cast<char *>(1);
        EXPECT_EQ(object_method(box, S("getdescription"), S(k.name), nullptr, &text), nullptr);
        EXPECT_EQ(text, nullptr);
    }
}

TEST_F(BoxInfo, ABoxIsReportedByItsClassOrByTheFirstWordItFailedToMake)
{
    // The first text makes its object and gives the class name. The second makes none and gives
    // its first word without the arguments. The third begins with a number, which is no name, so
    // the answer is empty but not null.
    struct Case {
        const char *text;
        const char *want;
    } cases[] = {{"infotest_foo 1", "infotest_foo"},
                 {"no_such_infotest_class 1 2", "no_such_infotest_class"},
                 {"5 2", ""}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        object *b = box_with_text(k.text);
        ASSERT_NE(b, nullptr);
        symbol *name = nullptr;
        object_method(b, S("postname"), &name);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name->name), k.want);
    }
    object *self = nullptr;
    // An object box answers both ways at once, by return value and through the pointer. The box
    // class below uses the pointer alone.
    EXPECT_EQ(object_method(box, S("autocompletion"), &self), box);
    EXPECT_EQ(self, box);
}

namespace {

// A box whose completions are answered by another object: its "autocompletion"
// method puts that object where it is told and returns nothing.
struct CompletingBox {
    // Must stay the first member, because the same pointer is used as the object and as its box.
    jbox b;
};
// Also tells whether the class has been registered yet.
ruvclass *g_completing = nullptr;
object *g_completer = nullptr;

void *completing_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<CompletingBox *>(object_alloc(g_completing));
    // Both failures leave here, and only an object that was really allocated is freed.
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        if (x) object_free(x);
        return nullptr;
    }
    // The box acts as its own inner object. This is set before jbox_ready, which comes last, once
    // the box is complete.
    x->b.inner_object = reinterpret_cast<object *>(x);
    jbox_ready(&x->b);
    return x;
}

// Takes down only the box part; object_free deals with the memory of the object.
void completing_free(CompletingBox *x)
{
    jbox_free(&x->b);
}

void *completing_autocompletion(object *, object **out)
{
    if (out) *out = g_completer;
    return nullptr;
}

}  // namespace

TEST_F(BoxInfo, ABoxsCompletionObjectIsTheOneItsMethodPutsInThePlaceGiven)
{
    // Registered when this test runs and not with the other classes, so the name lists expected
    // earlier do not include it.
    if (!g_completing) {
        g_completing = class_new("infotest_completing", reinterpret_cast<method>(completing_new),
                                 reinterpret_cast<method>(completing_free), sizeof(CompletingBox), nullptr,
                                 atomtype_gimme, 0);
        g_completing->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(g_completing, 0);
        // The untyped signature lets the method take a raw pointer instead of atoms.
        class_addmethod(g_completing, reinterpret_cast<method>(completing_autocompletion), "autocompletion",
                        atomtype_cant, 0);
        class_register(S("box"), g_completing);
    }
    // Set on every run, because the fixture makes a new box for each test.
    g_completer = box;
    object *other = patcher_test::make_box(reinterpret_cast<jpatcher *>(p),
                                           R"({"box": {"ruvclass": "infotest_completing"}})");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(jbox_get_autocompletion(other), box);
    // An object box answers for itself; asking leaves the names it was asked by alone.
    EXPECT_EQ(jbox_get_autocompletion(box), box);
    EXPECT_STREQ(gensym("autocompletion")->name, "autocompletion");
    EXPECT_EQ(jbox_get_autocompletion(p), nullptr) << "a patcher is no box";
}
