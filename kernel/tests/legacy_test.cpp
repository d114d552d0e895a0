// Tests of the legacy class API: install records and their method lists, inlet
// methods out of range, kernel classes made once on first use, refused
// definitions, and the new-object table made at start-up.
#include "ruv/legacy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace {

using ruvtest::as_method;

symbol *box()
{
    return gensym("box");
}
symbol *nobox()
{
    return gensym("nobox");
}

void noop(void *) {}
void *menu_fn(void *)
{
    return nullptr;
}
void *newfn()
{
    return nullptr;
}

// Class names are registered for good: a test run again in the same process
// (--gtest_repeat) defines fresh ones.
symbol *unique(const char *stem)
{
    // One counter serves every stem, so no two calls in a process give the same name:
    // "legacytest_inlet" may yield legacytest_inlet_0 and the next stem then gets a suffix of _1.
    static int serial = 0;
    char name[96];
    // snprintf cuts the text at 95 characters, so a stem has to leave room for its number; a lost
    // suffix would make names repeat.
    snprintf(name, sizeof name, "%s_%d", stem, serial++);
    return gensym(name);
}

// Entry 0 of a list is a header whose selector slot holds the class pointer instead of a symbol,
// so the cast is right for that entry alone. A null list gives null, which lets a test assert on
// the result.
ruvclass *class_of(messlist *list)
{
    return list ? (ruvclass *)list[0].sel : nullptr;
}

// The selectors of a legacy method list after its header.
std::vector<std::string> selectors(messlist *list)
{
    std::vector<std::string> out;
    // Entry 0 is skipped because its slot is no symbol, and the first entry with a null selector
    // ends the list. The list must be non-null.
    for (messlist *e = list + 1; e->sel; e++) out.push_back(e->sel->name);
    return out;
}

TEST(LegacyInstall, InletMethodsOutOfRangeFallBackToTheFirstInlet)
{
    struct Case {
        bool floats;
        short n;
        const char *selector;
        bool error;
    };
    // Inlets 1 to 9 keep their own selector, as 9 gives in9 and 4 gives ft4. Anything outside,
    // above or below, falls back to in1 or ft1 and posts an error.
    const Case cases[] = {
        {false, 12, "in1", true}, {false, 0, "in1", true}, {false, 9, "in9", false},
        {true, 10, "ft1", true},  {true, -3, "ft1", true}, {true, 4, "ft4", false},
    };
    for (const Case &c : cases) {
        const char *name = unique("legacytest_inlet")->name;
        // A new capture for each row keeps an error posted by one row from being counted in the
        // next.
        ConsoleCapture capture;
        messlist *cls = nullptr;
        c_setup(nullptr, nullptr, 0, nullptr);
        c_new(gensym(name), nullptr, (long)sizeof(object), 0, 0);
        if (c.floats)
            addftx(as_method(noop), c.n);
        else
            addinx(as_method(noop), c.n);
        // The class variable is handed over only here, so it stays null until the pending method
        // has been turned into a list.
        c_install(&cls);

        std::vector<std::string> errors;
        if (c.error) errors.push_back("inlet method out of range");
        // A row without an error compares against an empty vector, so a needless complaint fails
        // it too.
        EXPECT_EQ(capture.texts(1), errors) << name;
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(selectors(cls), std::vector<std::string>{c.selector}) << name;
        EXPECT_EQ(cls[1].types[0], c.floats ? atomtype_float : atomtype_long);
        // The 0 after the first code ends the argument types: an inlet method takes exactly one
        // argument.
        EXPECT_EQ(cls[1].types[1], 0);
    }
    // Each c_setup must be matched by a c_install that drops its record, or later definitions in
    // this process would start with a leftover one.
    EXPECT_EQ(install_current(), nullptr);
}

TEST(LegacyInstall, MethodListHasAHeaderThePendingEntriesAndATerminator)
{
    symbol *name = unique("legacytest_list");
    messlist *cls = nullptr;
    c_setup(nullptr, nullptr, 0, nullptr);
    c_new(name, nullptr, (long)sizeof(object), 0, 0);
    addbang(as_method(noop));
    addint(as_method(noop));
    addfloat(as_method(noop));
    // Eight codes: the entry keeps seven and its terminating 0.
    addmess(as_method(noop), "many", 1, 1, 1, 1, 1, 1, 1, 1, 0);
    c_install(&cls);

    ASSERT_NE(cls, nullptr);
    ruvclass *c = class_of(cls);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, name);
    EXPECT_EQ(cls[0].fn, nullptr);
    // The explicit length compares all eight type bytes; a plain C string comparison would stop at
    // the first 0.
    EXPECT_EQ(std::string(cls[0].types, 8), std::string(8, '\0')) << "legacy lists carry kind 0";
    EXPECT_EQ(selectors(cls), (std::vector<std::string>{"bang", "int", "float", "many"}));
    // The count takes in the header and the terminator: 1 + 4 methods + 1 = 6.
    EXPECT_EQ(c->messcount, 6);
    EXPECT_EQ(c->mlist, cls);
    EXPECT_EQ(std::string(cls[4].types, 8), std::string("\1\1\1\1\1\1\1\0", 8));
    EXPECT_EQ(class_getifloaded(nobox(), name), c) << "kernel classes go to nobox";
    EXPECT_EQ(class_getifloaded(box(), name), nullptr);
}

// Neither the count nor the class variables are reset, so on a repeated run the class is still
// there, the definer is not called again and the count stays at 1.
int g_definer_calls = 0;
messlist *g_once_class = nullptr;
messlist *g_box_class = nullptr;

// A definer only names the class and adds methods. It calls neither c_setup nor c_install, since
// obj_new opens the record before it and installs the class after it.
void define_once()
{
    g_definer_calls++;
    c_new(gensym("legacytest_once"), nullptr, (long)sizeof(object), 0, 0);
    addbang(as_method(noop));
}

void define_boxed()
{
    c_new(gensym("legacytest_boxed"), nullptr, (long)sizeof(object), 0, 0);
}

TEST(LegacyInstall, ObjNewDefinesItsClassOnceAndThenOnlyAllocates)
{
    // The first call finds a null class variable and runs the definer; the second finds the list
    // there and goes straight to allocation.
    auto *a = (object *)obj_new(&g_once_class, as_method(define_once));
    auto *b = (object *)obj_new(&g_once_class, as_method(define_once));
    EXPECT_EQ(g_definer_calls, 1) << "once for the life of the class variable";
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->mlist, g_once_class + 1) << "objects point at entry 1 of their list";
    EXPECT_EQ(b->mlist, g_once_class + 1);
    EXPECT_EQ(object_class(a), class_of(g_once_class));
    EXPECT_EQ(install_current(), nullptr);
    object_free(a);
    object_free(b);

    auto *boxed = (object *)box_obj_new(&g_box_class, as_method(define_boxed));
    ASSERT_NE(boxed, nullptr);
    ruvclass *c = class_of(g_box_class);
    // define_boxed adds no method and sets no flag. The box flag, the place in the box namespace
    // and the sendbox method all come from using box_obj_new instead of obj_new.
    EXPECT_TRUE(c->flags & CLASS_FLAG_BOX);
    EXPECT_EQ(class_getifloaded(box(), gensym("legacytest_boxed")), c);
    EXPECT_NE(getml(boxed, gensym("sendbox")), nullptr) << "box classes answer sendbox";
    object_free(boxed);
}

TEST(LegacyInstall, SetupWithAMenuFunctionIsRefusedAndLeavesNothing)
{
    symbol *name = gensym("legacytest_menu");
    messlist newmess{};
    newmess.sel = name;
    messlist *cls = nullptr;
    // The test compares with the record found at the start, so it shows that the refused
    // definition took away its own record and nothing else.
    installrecord *before = install_current();
    {
        ConsoleCapture capture;
        c_setup(&newmess, name, 0, gensym("legacytest_menu.rvq"));
        // The non-null menu function is what gets refused; the test of a successful load passes
        // null in that place.
        setup(&cls, as_method(newfn), nullptr, (long)sizeof(object), as_method(menu_fn), 0);
        // A bundle's set-up code goes on after a refusal, so a later addbang and c_install have to
        // be tolerated and still make no class.
        addbang(as_method(noop));
        EXPECT_EQ(c_install(nullptr), nullptr);
        EXPECT_EQ(capture.texts(1),
                  std::vector<std::string>{"legacytest_menu: old user interface objects not supported"});
    }
    EXPECT_EQ(install_current(), before);
    EXPECT_EQ(cls, nullptr);
    EXPECT_EQ(class_getifloaded(box(), name), nullptr);
    EXPECT_EQ(class_getifloaded(nobox(), name), nullptr);
}

TEST(LegacyInstall, SetupOutsideABundleLoadIsAnInternalError)
{
    symbol *name = gensym("legacytest_nonewmess");
    messlist *cls = nullptr;
    {
        ConsoleCapture capture;
        // The null first argument means that no bundle is being loaded. c_new accepts that for
        // kernel classes, but setup needs the message entry and makes no class without it.
        c_setup(nullptr, name, 0, nullptr);
        setup(&cls, as_method(newfn), nullptr, (long)sizeof(object), nullptr, 0);
        c_install(nullptr);
        // Texts are picked with 3 here and with 1 for the refused menu function, so the kind of
        // the message is tested along with its wording.
        EXPECT_EQ(capture.texts(3), std::vector<std::string>{"extern class install: no newmess defined"});
    }
    EXPECT_EQ(install_current(), nullptr);
    EXPECT_EQ(cls, nullptr);
    EXPECT_EQ(class_getifloaded(box(), name), nullptr);
}

TEST(LegacyInstall, SetupDuringALoadMakesABoxClassWithItsFileAsAlias)
{
    symbol *name = unique("legacytest_loaded");
    std::string file = std::string(name->name) + "file";
    // The suffix belongs to the file symbol only: legacytest_loaded_4file.rvq is later expected as
    // legacytest_loaded_4file, both in the class's filename and as the alias.
    symbol *filename = gensym((file + ".rvq").c_str());
    messlist newmess{};
    newmess.sel = name;
    messlist *cls = nullptr;
    c_setup(&newmess, name, 0, filename);
    // The file name can be read from c_setup until c_install, which puts it back to null.
    EXPECT_EQ(install_loadingfilename(), filename);
    setup(&cls, as_method(newfn), nullptr, (long)sizeof(object), nullptr, atomtype_deflong, atomtype_defsym,
          0);
    addint(as_method(noop));
    check_alias(filename, name);
    c_install(nullptr);
    EXPECT_EQ(install_loadingfilename(), nullptr);

    ruvclass *c = class_getifloaded(box(), name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cls, c->mlist);
    // Equality, not a bit test, so an extra flag on a loaded class would fail here.
    EXPECT_EQ(c->flags, CLASS_FLAG_BOX | CLASS_FLAG_NOATTRIBUTES);
    EXPECT_EQ(c->filename, gensym(file.c_str()));
    ASSERT_NE(c->newentry, nullptr);
    EXPECT_EQ(c->newentry->sel, name);
    EXPECT_EQ(c->newentry->fn, as_method(newfn));
    const std::string types = {(char)atomtype_deflong, (char)atomtype_defsym};
    EXPECT_EQ(std::string(c->newentry->types), types);
    // sendbox is added behind the methods that the bundle named itself.
    EXPECT_EQ(selectors(cls), (std::vector<std::string>{"int", "sendbox"}));

    ruvclass *alias_class = class_getifloaded(box(), gensym(file.c_str()));
    ASSERT_NE(alias_class, nullptr);
    // The alias is a class record of its own but points at the very same method list, so both
    // names answer the same messages.
    EXPECT_NE(alias_class, c);
    EXPECT_TRUE(alias_class->flags & CLASS_FLAG_ALIAS);
    EXPECT_EQ(alias_class->mlist, c->mlist);
}

messlist *g_outer_class = nullptr;
messlist *g_inner_class = nullptr;

void define_inner()
{
    c_new(gensym("legacytest_inner"), nullptr, (long)sizeof(object), 0, 0);
}

void define_outer()
{
    c_new(gensym("legacytest_outer"), nullptr, (long)sizeof(object), 0, 0);
    // A definer may make another kernel class on first use: it gets a record of its own.
    if (void *inner = obj_new(&g_inner_class, as_method(define_inner))) object_free(inner);
    // This comes after the nested definition, so it reaches the outer class only if the inner
    // record has been closed and the outer one is current again. The selector lists in the test
    // below show where it went.
    addbang(as_method(noop));
}

TEST(LegacyInstall, DefinitionsNest)
{
    void *outer = obj_new(&g_outer_class, as_method(define_outer));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(class_of(g_outer_class)->name, gensym("legacytest_outer"));
    EXPECT_EQ(class_of(g_inner_class)->name, gensym("legacytest_inner"));
    EXPECT_EQ(selectors(g_outer_class), std::vector<std::string>{"bang"});
    // A class without methods still has a list: the header followed at once by the terminator.
    EXPECT_EQ(selectors(g_inner_class), std::vector<std::string>{});
    EXPECT_EQ(install_current(), nullptr);
    object_free(outer);
}

TEST(LegacyInstall, CallsWithoutARecordAreReportedNotFollowed)
{
    // No c_setup comes first. Each call must name itself in one message and return, without
    // following the null record.
    ConsoleCapture capture;
    addbang(as_method(noop));
    alias("legacytest_nowhere");
    EXPECT_EQ(c_install(nullptr), nullptr);
    EXPECT_EQ(capture.texts(3), (std::vector<std::string>{"addbang: no class is being defined",
                                                          "alias: no class is being defined",
                                                          "c_install: no class is being defined"}));
}

TEST(LegacyInstall, StaticMethodTablesMakeObjects)
{
    // The class and its table point at each other once an object is made, so both are static and
    // outlive the object.
    static ruvclass c{};
    c.name = gensym("legacytest_static");
    c.size = (long)sizeof(object);
    // The table is laid out by hand as c_install would build it: class pointer in the header, one
    // method, then an empty entry with a null selector.
    static messlist table[] = {{(symbol *)&c, nullptr, {0}}, {gensym("bang"), as_method(noop), {0}}, {}};
    auto *x = (object *)c_newobject(table);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->mlist, table + 1);
    // The class started with a null list; making the first object ties it to the table.
    EXPECT_EQ(c.mlist, table);
    object_free(x);
}

TEST(NewObjectTable, StartUpMakesTheTableAndBindsItsNames)
{
    ruv_early_startup();  // a second start-up changes nothing
    ASSERT_NE(g_ruv_qnewobj, nullptr);
    EXPECT_FALSE(object_isnogood(g_ruv_qnewobj));
    EXPECT_EQ(gensym("#N")->thing, g_ruv_qnewobj);
    EXPECT_EQ(gensym("g_ruv_newest")->thing, &g_ruv_newest);
    // An object points at entry 1 of its list, so one step back reaches the header with the class
    // pointer.
    messlist *list = g_ruv_qnewobj->mlist - 1;
    EXPECT_EQ(((ruvclass *)list[0].sel)->name, gensym("#N"));
    EXPECT_EQ(list[1].sel, gensym("anything")) << "the default row comes first";
    EXPECT_EQ(list[1].types[0], atomtype_gimme);

    auto *placeholder = (object *)gensym("tazzle")->thing;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(gensym("tzl")->thing, placeholder);
    EXPECT_EQ(object_classname(placeholder), gensym("tazzledummy"));
    ConsoleCapture capture;
    // The selector is one that no class here defines; the placeholder must swallow it, returning
    // null and posting nothing.
    EXPECT_EQ(typedmess(placeholder, gensym("exp_anything_at_all"), 0, nullptr), nullptr);
    EXPECT_TRUE(capture.texts().empty()) << "the placeholder answers every message";
}

}  // namespace
