// The inspector box over a fixture box class with one attribute of each editor style:
// which rows it lists and how they analyse as basic, the editor type, component and
// options each attribute gets, the cell texts with frozen values, menus, the value
// change as one undo step on the patcher's controller, renaming an instance attribute,
// and what it does with bad inspectees and freed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/components/fontpanel.h"
#include "editor/inspector/inspector_records.h"
#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/objectlist_attrs.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace {

// Interns the text, so equal names give the same pointer. The tests lean on this when they compare
// symbols with EXPECT_EQ or == instead of comparing strings.
symbol *S(const char *s)
{
    return gensym(s);
}

// A box with one attribute of each kind the inspector tells apart.
struct t_inspfix {
    // Has to stay the first member: fixture_free takes the object as a jbox pointer, and
    // fixture_new hands the start of the allocation on as the object.
    jbox b;
    atom_long num;
    double flo;
    symbol *word;
    // Registered as one attribute of three elements. That makes it non-numeric for
    // object_attr_numeric although its type is long.
    atom_long trio[3];
    symbol *mode;
    atom_long idx;
    atom_long toggle;
    double col[4];
    symbol *fnt;
    // Gets the style "enum" below, yet the tests expect the editor type "fontsize" for it, so the
    // attribute's name matters here and not just its style.
    double default_fontsize;
    symbol *doc;
    symbol *docclear;
    symbol *folder;
    symbol *big;
    symbol *when;
    symbol *onesym;
    // Registered like the others but marked invisible, so the object has the attribute while the
    // inspector must not list it.
    symbol *gone;
};

// A box with only three attributes of its own.
struct t_inspsmall {
    jbox b;
    // Shared by two classes: "inspsmall" registers all three fields, "insptwo" just a and c, which
    // leaves d as unused storage there.
    atom_long a, c, d;
};

// Set once by register_fixtures and kept for the whole process. The constructors allocate from
// these pointers, so no fixture box can be made before registration has run.
ruvclass *s_fix = nullptr;
ruvclass *s_small = nullptr;
ruvclass *s_two = nullptr;

// Common constructor body. T must have its jbox as a member named b. The steps run in a fixed
// order: find the dictionary, allocate, set up the box, apply the attributes from the dictionary,
// then declare the box ready. Arguments without a dictionary give nullptr before anything is
// allocated.
template <typename T>
void *fixture_new(ruvclass *c, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<T *>(object_alloc(c));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    // The box acts as its own inner object, so the attributes of the fixture class sit on the box
    // itself. The object boxes made from "inspinner3" and "inspinner2" are the opposite case, with
    // a separate inner object.
    x->b.inner_object = &x->b.ob;
    // Runs before jbox_ready so that values from the creation text, such as "@num 4", are already
    // in the fields when the box becomes ready.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// Each box class needs a constructor of its own because the callback gets no class pointer; this
// one supplies s_fix and the matching struct to the shared template.
void *inspfix_new(symbol *, long argc, atom *argv)
{
    return fixture_new<t_inspfix>(s_fix, argc, argv);
}

void *inspsmall_new(symbol *, long argc, atom *argv)
{
    return fixture_new<t_inspsmall>(s_small, argc, argv);
}

// Uses the struct of the small fixture with the class that exposes two of its fields.
void *insptwo_new(symbol *, long argc, atom *argv)
{
    return fixture_new<t_inspsmall>(s_two, argc, argv);
}

// An object without a box of its own, with up to three attributes of its own.
struct t_inspinner {
    object ob;
    // Element i backs the i-th name in register_fixtures, so "a", "c" and "d" map to v[0], v[1]
    // and v[2].
    atom_long v[3];
};

// Finds the class through the name it is called with, which lets one constructor serve both inner
// classes. The lookup has to use the same "box" namespace they are registered in.
void *inspinner_new(symbol *s, long, atom *)
{
    return object_alloc(class_findbyname(S("box"), s));
}

// The box part is all there is to release: the fixture fields are plain numbers and interned
// symbols, and the instance owns no further memory.
void fixture_free(jbox *b)
{
    jbox_free(b);
}

// Adds one attribute stored at the given offset. A size of 0 means a single value; another size
// makes an array attribute, as with 3 for "trio" and 4 for "col".
void add(ruvclass *c, const char *name, const char *type, long offset, long size = 0)
{
    class_addattr(c, size ? attr_offset_array_new(name, S(type), size, 0, nullptr, nullptr, 0, offset)
                          : attr_offset_new(name, S(type), 0, nullptr, nullptr, offset));
    // Marks every fixture attribute as saved, which QueriesOnOneObject checks through
    // object_attr_saveable.
    class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
}

// Attaches the "style" text that selects the cell editor. The attribute must have been added to
// the class first, so each call follows the add() for the same name.
void style(ruvclass *c, const char *name, const char *st)
{
    class_attr_addattr_parse(c, name, "style", S("symbol"), 0, st);
}

void register_fixtures()
{
    // SetUp calls this before each test, but the classes live as long as the process. The first
    // call registers everything and later calls return here.
    if (s_fix) return;
    ruvclass *c =
        class_new("inspfix", reinterpret_cast<method>(inspfix_new), reinterpret_cast<method>(fixture_free),
                  sizeof(t_inspfix), nullptr, atomtype_gimme, 0);
    // The constructors read their arguments through object_dictionaryarg and fail without a
    // dictionary, so each box fixture class carries this flag.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    add(c, "num", "long", offsetof(t_inspfix, num));
    add(c, "flo", "float64", offsetof(t_inspfix, flo));
    add(c, "word", "symbol", offsetof(t_inspfix, word));
    add(c, "trio", "long", offsetof(t_inspfix, trio), 3);
    add(c, "mode", "symbol", offsetof(t_inspfix, mode));
    style(c, "mode", "enum");
    // The position in this list is the menu index: low is 0, mid is 1, high is 2. The menu test
    // makes a box with "@mode mid" and expects 1 as the current item.
    class_attr_addattr_parse(c, "mode", "enumvals", S("atom"), 0, "low mid high");
    class_attr_addattr_parse(c, "mode", "category", S("symbol"), 0, "Behavior");
    add(c, "idx", "long", offsetof(t_inspfix, idx));
    style(c, "idx", "enumindex");
    // Here the attribute stores the index itself and not the word, so "@idx 2" stands for the
    // third entry, "two".
    class_attr_addattr_parse(c, "idx", "enumvals", S("atom"), 0, "zero one two");
    add(c, "toggle", "long", offsetof(t_inspfix, toggle));
    style(c, "toggle", "onoff");
    add(c, "col", "float64", offsetof(t_inspfix, col), 4);
    style(c, "col", "rgba");
    class_attr_addattr_parse(c, "col", "category", S("symbol"), 0, "Color");
    add(c, "fnt", "symbol", offsetof(t_inspfix, fnt));
    style(c, "fnt", "font");
    class_attr_addattr_parse(c, "fnt", "nofontpanel", S("long"), 0, "1");
    add(c, "default_fontsize", "float64", offsetof(t_inspfix, default_fontsize));
    style(c, "default_fontsize", "enum");
    // The list has no 11. The menu test sets that size on purpose to get a current item of -1.
    class_attr_addattr_parse(c, "default_fontsize", "enumvals", S("atom"), 0, "9 10 12");
    add(c, "doc", "symbol", offsetof(t_inspfix, doc));
    style(c, "doc", "file");
    add(c, "docclear", "symbol", offsetof(t_inspfix, docclear));
    style(c, "docclear", "fileclear");
    add(c, "folder", "symbol", offsetof(t_inspfix, folder));
    style(c, "folder", "filefolder");
    add(c, "big", "symbol", offsetof(t_inspfix, big));
    style(c, "big", "text_large");
    add(c, "when", "symbol", offsetof(t_inspfix, when));
    style(c, "when", "time");
    add(c, "onesym", "symbol", offsetof(t_inspfix, onesym));
    style(c, "onesym", "text_onesymbol");
    add(c, "gone", "symbol", offsetof(t_inspfix, gone));
    class_attr_addattr_parse(c, "gone", "invisible", S("long"), 0, "1");
    class_register(S("box"), c);
    s_fix = c;

    // Exactly three own attributes, the count at which the basic analysis treats the own rows as
    // exclusive.
    ruvclass *k =
        class_new("inspsmall", reinterpret_cast<method>(inspsmall_new),
                  reinterpret_cast<method>(fixture_free), sizeof(t_inspsmall), nullptr, atomtype_gimme, 0);
    k->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(k, 0);
    add(k, "a", "long", offsetof(t_inspsmall, a));
    add(k, "c", "long", offsetof(t_inspsmall, c));
    add(k, "d", "long", offsetof(t_inspsmall, d));
    class_register(S("box"), k);
    s_small = k;

    // One own attribute fewer than "inspsmall", which puts this class on the other side of that
    // limit, where some box attributes become basic too.
    ruvclass *t =
        class_new("insptwo", reinterpret_cast<method>(insptwo_new), reinterpret_cast<method>(fixture_free),
                  sizeof(t_inspsmall), nullptr, atomtype_gimme, 0);
    t->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(t, 0);
    add(t, "a", "long", offsetof(t_inspsmall, a));
    add(t, "c", "long", offsetof(t_inspsmall, c));
    class_register(S("box"), t);
    s_two = t;

    // Inner objects for "newobj" boxes. They are no boxes, so jbox_initclass is not called for
    // them, and they need no free method because they hold nothing but numbers. The count cuts the
    // name list: 3 registers a, c and d, 2 registers a and c.
    for (const auto &[name, count] : {std::pair{"inspinner3", 3}, std::pair{"inspinner2", 2}}) {
        ruvclass *k = class_new(name, reinterpret_cast<method>(inspinner_new), nullptr, sizeof(t_inspinner),
                                nullptr, atomtype_gimme, 0);
        const char *names[] = {"a", "c", "d"};
        for (int i = 0; i < count; ++i)
            add(k, names[i], "long", static_cast<long>(offsetof(t_inspinner, v) + sizeof(atom_long) * i));
        class_register(S("box"), k);
    }
}

// Turns atoms into one string for comparing. A size of 0 and a null pointer let atom_gettext
// allocate the buffer, which is freed once copied; no buffer gives an empty string. The flag
// leaves quotes off symbols, so a name like odd "@x comes back exactly as written.
std::string text_of(long n, atom *av)
{
    long size = 0;
    char *t = nullptr;
    atom_gettext(n, av, &size, &t, ATOM_GETTEXT_SYM_NO_QUOTE);
    std::string out = t ? t : "";
    if (t) sysmem_freeptr(t);
    return out;
}

// The names the recent file of the folder holds under the key, newest first ("<none>"
// without the file or the key).
std::string saved_recent(short path, const char *key)
{
    dictionary *d = nullptr;
    // A failed read and a read that yields no dictionary count the same, so a test can check for a
    // store that was not written without handling errors.
    if (dictionary_read("inspector_recent.ruvpref", path, &d) != 0 || !d) return "<none>";
    long n = 0;
    atom *av = nullptr;
    // The text is built before the dictionary is freed, since the atoms are read from the
    // dictionary and must not be used after that.
    const std::string text =
        dictionary_getatoms(d, S(key), &n, &av) == RUV_ERR_NONE ? text_of(n, av) : std::string("<none>");
    object_free(d);
    return text;
}

class Inspector : public testing::Test {
protected:
    // Runs before each test and gives it a patcher of its own, so undo history and boxes do not
    // carry over. The recent stores do outlast a test, as they belong to the inspector and not to
    // a patcher.
    void SetUp() override
    {
        jpatcher_api_init();
        jdataview_initclass();
        jinspector_initclass();
        internals_initclass();
        // Comes after the library's own initialisers, because the fixtures build on
        // jbox_initclass.
        register_fixtures();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed, so the pointer can still be null.
        // The tests leave the boxes they make to the patcher instead of freeing them one by one.
        if (patcher_) object_free(patcher_);
    }
    object *box(const char *text)
    {
        // The text goes through "%s" so that a percent sign in it would not be taken as a format.
        object *b = newobject_sprintf(patcher_, "%s", text);
        // EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a function that
        // returns a value. A null box is therefore reported here and still returned.
        EXPECT_NE(b, nullptr) << text;
        return b;
    }
    // An inspector box in the patcher made from a box dictionary with these inspectees.
    object *inspector(std::vector<object *> objects, bool boxtarget = true)
    {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, S("ruvclass"), S("inspector"));
        // The flag is 1 when the inspectees are boxes. PatcherAttributeChange passes false because
        // it inspects the patcher itself.
        dictionary_appendlong(d, S("boxtarget"), boxtarget ? 1 : 0);
        // Object pointers travel in the dictionary as plain integers, one atom per inspectee and
        // in the order given. That order matters: the frozen text is taken from the first object.
        std::vector<atom> ints(objects.size());
        for (size_t i = 0; i < objects.size(); ++i)
            atom_setlong(&ints[i], static_cast<atom_long>(reinterpret_cast<intptr_t>(objects[i])));
        dictionary_appendatoms(d, S("inspectees"), static_cast<long>(ints.size()), ints.data());
        object *b = newobject_fromdictionary(patcher_, d);
        // The dictionary belongs to this helper and goes once the box has been built from it. The
        // result is not checked here, so callers assert on it.
        object_free(d);
        return b;
    }
    // The table is the inspector's "dv" attribute. The helpers ask for it on each use instead of
    // holding a pointer.
    static jdataview *view(object *insp)
    {
        return static_cast<jdataview *>(object_attr_getobj(insp, S("dv")));
    }
    // A row is itself an object that answers "getname" by writing through the out-parameter. The
    // result stays null if nothing is written.
    static symbol *name_of(void *row)
    {
        symbol *s = nullptr;
        object_method(row, S("getname"), &s);
        return s;
    }
    // Walks the sections and their rows, including the first, default section, and collects
    // attribute names in display order.
    static std::vector<std::string> row_names(object *insp)
    {
        std::vector<std::string> out;
        jdataview *dv = view(insp);
        const long n = jdataview_getnumrows(dv);
        for (long s = 0; s < jdataview_numsections(dv); ++s) {
            void *section = jdataview_getnthsection(dv, s);
            for (long i = 0; i < jdataview_section_getnumrows(dv, section); ++i)
                out.push_back(name_of(jdataview_id2row(dv, section, i))->name);
        }
        // The rows counted section by section must add up to the table's own total, so a row
        // outside all sections or counted twice shows up in any test that calls this.
        EXPECT_EQ(static_cast<long>(out.size()), n);
        return out;
    }
    // Returns the first row with this name, or nullptr without one. Names are compared as interned
    // pointers. Look the row up again after a step that may rebuild the table, as the renaming
    // test does.
    static void *row(object *insp, const char *name)
    {
        jdataview *dv = view(insp);
        for (long s = 0; s < jdataview_numsections(dv); ++s) {
            void *section = jdataview_getnthsection(dv, s);
            for (long i = 0; i < jdataview_section_getnumrows(dv, section); ++i)
                if (void *r = jdataview_id2row(dv, section, i); name_of(r) == S(name)) return r;
        }
        return nullptr;
    }
    static std::string cell(object *insp, const char *col, const char *name)
    {
        // Starts empty, so a call that writes nothing reads as an empty cell and not as leftover
        // stack bytes.
        char text[512] = "";
        jdataview_getcelltext(view(insp), S(col), row(insp, name), text, sizeof text);
        return text;
    }
    static bool has_row(object *insp, const char *name) { return row(insp, name) != nullptr; }
    // The null default is what lets TearDown tell a failed SetUp from a finished one.
    object *patcher_ = nullptr;
};

bool contains(const std::vector<std::string> &v, const char *s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(Inspector, ColumnsAndRowsOfOneBox)
{
    object *a = box("@ruvclass inspfix @patching_rect 30 40 100 22");
    object *insp = inspector({a});
    ASSERT_NE(insp, nullptr);
    jdataview *dv = view(insp);
    ASSERT_NE(dv, nullptr);
    // The column header shows only once the user asks for it.
    EXPECT_EQ(jdataview_getcolumnheaderheight(dv), 0);
    const struct {
        const char *name, *label;
        long width, visible;
    } cols[] = {{"attrname", "Attribute", 120, 0}, {"name", "Setting", 160, 1}, {"value", "Value", 180, 1}};
    // "attrname" exists but starts hidden and can be toggled by the user, while "name" and "value"
    // are visible from the start.
    for (const auto &c : cols) {
        jcolumn *col = jdataview_getnamedcolumn(dv, S(c.name));
        ASSERT_NE(col, nullptr) << c.name;
        EXPECT_STREQ(jcolumn_getlabel(col)->name, c.label);
        EXPECT_EQ(jcolumn_getwidth(col), c.width) << c.name;
        EXPECT_EQ(jcolumn_getvisible(col), c.visible) << c.name;
    }
    EXPECT_EQ(jcolumn_gethideable(jdataview_getnamedcolumn(dv, S("attrname"))), 1);
    std::vector<std::string> names = row_names(insp);
    // Mixes names from the fixture class with names that jbox_initclass added, so both sources
    // must reach the table.
    for (const char *n : {"num", "flo", "mode", "col", "patching_rect", "varname", "hidden"})
        EXPECT_TRUE(contains(names, n)) << n;
    EXPECT_FALSE(contains(names, "gone")) << "an invisible attribute has no row";
    // The "name" column shows the label, the "attrname" column the raw attribute name. They differ
    // here because the box attribute has a label of its own.
    EXPECT_EQ(cell(insp, "name", "patching_rect"), "Patching Rectangle");
    EXPECT_EQ(cell(insp, "attrname", "num"), "num");
    EXPECT_EQ(cell(insp, "value", "num"), "0");
    EXPECT_EQ(jdataview_getcellindent(dv, S("name"), row(insp, "num")), 20) << "one level of 20 pixels";
    EXPECT_EQ(jdataview_getcellindent(dv, S("value"), row(insp, "num")), 0);
    // The row id and the row object are the same pointer. Other tests depend on this when they
    // cast a row to object or t_attreditor.
    EXPECT_EQ(jdataview_getrowobject(dv, row(insp, "num")), row(insp, "num"));
    EXPECT_EQ(object_attr_getsym(row(insp, "num"), S("dragrole")), S("attribute"));
    // Categories: the attribute's own, else the class name of one object.
    EXPECT_EQ(attreditor_category(static_cast<object *>(row(insp, "mode"))), S("Behavior"));
    EXPECT_EQ(attreditor_category(static_cast<object *>(row(insp, "num"))), S("inspfix"));
}

TEST_F(Inspector, EditorTypesComponentsAndOptions)
{
    object *a = box("@ruvclass inspfix");
    object *insp = inspector({a});
    ASSERT_NE(insp, nullptr);
    // Done after the inspector was made, so the options of the "flo" row must reflect the present
    // state of the attribute and not the state at creation.
    object_attr_setdisabled(a, S("flo"), 1);
    // The kind and the options are compared exactly, so an extra flag fails as much as a missing
    // one. For "fnt" the expected options are 10 | 0x10, which is 0x1a.
    const struct {
        const char *name, *type;
        long kind, options;
    } cases[] = {
        {"num", "number", 2, 0x200},
        {"flo", "flonum", 2, 0x1100},  // disabled
        {"word", "text", 2, 0},
        {"trio", "text", 2, 0},
        {"mode", "enum", 5, 8},
        {"idx", "enumindex", 5, 9},
        {"toggle", "onoff", 1, 0},
        {"col", "rgba", 4, 0},
        {"fnt", "font", 5, 10 | 0x10},
        {"default_fontsize", "fontsize", 2, 0x800},
        {"doc", "file", 2, 0x19},
        {"docclear", "fileclear", 2, 0x10009},
        {"folder", "filefolder", 2, 0x19},
        {"big", "text_large", 2, 0x48},
        {"when", "time", 2, 0x80},
        {"onesym", "text_onesymbol", 2, 0x1},
    };
    jdataview *dv = view(insp);
    for (const auto &c : cases) {
        EXPECT_EQ(object_attr_geteditortype(a, S(c.name)), S(c.type)) << c.name;
        // Fatal, because the row is passed on to the component query below.
        ASSERT_NE(row(insp, c.name), nullptr) << c.name;
        // Starts at a value no case expects, so an out-parameter that is not written fails the
        // comparison, even in the cases that expect 0.
        long options = -1;
        symbol *label = nullptr;
        EXPECT_EQ(jdataview_getcellcomponent(dv, S("value"), row(insp, c.name), &options, &label), c.kind)
            << c.name;
        EXPECT_EQ(options, c.options) << c.name;
        // None of the fixture attributes has a label of its own, so the label falls back to the
        // attribute name.
        EXPECT_EQ(label, S(c.name));
    }
    // Read-only attributes get plain text.
    long options = 0;
    // The name of a class attribute can't be edited, hence kind 0. For an instance attribute the
    // same cell is an editor of kind 2, as the renaming test shows. The label out-parameter may be
    // null.
    EXPECT_EQ(jdataview_getcellcomponent(dv, S("name"), row(insp, "num"), &options, nullptr), 0);
    // The folder style gives the folder type, restricted.
    long count = 0;
    // The array is allocated by the query and freed by the caller. The count is asserted before
    // the first element is read.
    uint32_t *types = nullptr;
    char flag = 0;
    jdataview_getcellfiletypes(dv, S("value"), row(insp, "folder"), &count, &types, &flag);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(types[0], static_cast<uint32_t>(RUV_FOURCC('f', 'o', 'l', 'd')));
    EXPECT_EQ(flag, 1);
    sysmem_freeptr(types);
}

TEST_F(Inspector, QueriesOnOneObject)
{
    object *a = box("@ruvclass inspfix");
    // object_attr_numeric has three answers: 0 for not numeric or absent, 1 for an integer, 2 for
    // a float. All calls run while the table is being built, so no row may depend on the check of
    // an earlier one.
    const struct {
        const char *what;
        long got, expected;
    } cases[] = {
        {"long is integer", object_attr_numeric(a, S("num")), 1},
        {"float64 is float", object_attr_numeric(a, S("flo")), 2},
        {"three elements are not numeric", object_attr_numeric(a, S("trio")), 0},
        {"no attribute", object_attr_numeric(a, S("nothing")), 0},
        {"box attribute", object_attr_jboxattr(a, S("patching_rect")), 1},
        {"own attribute", object_attr_jboxattr(a, S("num")), 0},
        {"saved", object_attr_saveable(a, S("num")), 1},
        {"not frozen", object_attr_frozen(a, S("num")), 0},
        {"not a parameter", object_attr_isparam(a, S("num")), 0},
        {"invisible", object_attr_inspectable(a, S("gone")), 0},
    };
    for (const auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(object_attr_getlabel(a, S("num")), S("num"));
    EXPECT_EQ(object_attr_getlabel(a, S("patching_rect")), S("Patching Rectangle"));
    long n = 0;
    char *text = nullptr;
    // An unknown attribute still yields an allocated, empty text of length 0, so a caller can
    // print and free it without a special case.
    object_attr_gettext(a, S("nothing"), &n, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(n, 0);
    sysmem_freeptr(text);
}

TEST_F(Inspector, FrozenNameTextAndColour)
{
    object *a = box("@ruvclass inspfix @patching_rect 30 40 100 22");
    object *b = box("@ruvclass inspfix @patching_rect 50 80 100 22");
    object *c = box("@ruvclass inspfix @patching_rect 70 90 100 22");
    // Freezes one box of the three. Its values are the ones expected inside the braces when it
    // comes first.
    object_attr_freeze(a, S("patching_rect"), 1);
    object *first = inspector({a, b, c});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cell(first, "name", "patching_rect"), "Patching Rectangle {30.00 40.00 100.00 22.00}");
    long length = 0;
    jdataview_getcelltextlength(view(first), S("name"), row(first, "patching_rect"), &length);
    // The length is that of the composed text without a terminator: 18 characters of label, a
    // blank and 26 for the braces and numbers, 45 in all.
    EXPECT_EQ(length, static_cast<long>(std::strlen("Patching Rectangle {30.00 40.00 100.00 22.00}")));
    // Same boxes, but one without a frozen value comes first. The braces still appear because
    // another inspected box is frozen, yet they are empty, since the text comes from the first
    // object alone.
    object *other = inspector({b, a, c});
    EXPECT_EQ(cell(other, "name", "patching_rect"), "Patching Rectangle {}");
    // 1 means the current value still equals the frozen one; nothing has moved the box since it
    // was frozen.
    EXPECT_EQ(frozen_comparevalue(a, S("patching_rect")), 1);
}

TEST_F(Inspector, MenusOfEnumeratedValues)
{
    object *a = box("@ruvclass inspfix @mode mid @idx 2 @default_fontsize 11");
    object *insp = inspector({a});
    ASSERT_NE(insp, nullptr);
    // A current item of -1 covers two cases: 11 is not among the sizes 9, 10 and 12, and "num" has
    // no menu at all.
    const struct {
        const char *name;
        long items, current;
    } cases[] = {{"mode", 3, 1}, {"idx", 3, 2}, {"default_fontsize", 3, -1}, {"num", 0, -1}};
    for (const auto &c : cases) {
        atom items[16];
        // count goes in as the room in items and comes out as the number of entries. 99 is no
        // valid answer, so it exposes a current index that was left unwritten.
        long count = 16, current = 99;
        char *enabled = nullptr;
        jdataview_getcellmenu(view(insp), S("value"), row(insp, c.name), &count, items, &enabled, &current);
        EXPECT_EQ(count, c.items) << c.name;
        EXPECT_EQ(current, c.current) << c.name;
        // The enabled array is required just when there are entries; for "num" it may stay null.
        if (count) {
            ASSERT_NE(enabled, nullptr);
        }
        for (long i = 0; i < count; ++i) EXPECT_EQ(enabled[i], 1);
        if (enabled) sysmem_freeptr(enabled);
    }
}

TEST_F(Inspector, BasicAnalysis)
{
    // Reads the flag straight from the row's struct. A missing row gives -1, which fails both the
    // checks for 1 and those for 0, so absence can't pass for "not basic".
    auto basic = [](object *insp, const char *name) {
        auto *e = static_cast<object *>(row(insp, name));
        return e ? static_cast<long>(reinterpret_cast<t_attreditor *>(e)->basic) : -1;
    };
    // Three own attributes: they become basic; the box attributes other than
    // "varname" do not, since three rows are exclusive.
    object *small = box("@ruvclass inspsmall");
    object *three = inspector({small});
    ASSERT_NE(three, nullptr);
    for (const char *n : {"a", "c", "d", "varname"}) EXPECT_EQ(basic(three, n), 1) << n;
    for (const char *n : {"hidden", "annotation", "patching_rect"}) EXPECT_EQ(basic(three, n), 0) << n;
    // Two own attributes: "hidden", "varname", "annotation" and "color" too.
    object *two = inspector({box("@ruvclass insptwo")});
    ASSERT_NE(two, nullptr);
    for (const char *n : {"a", "c", "varname", "hidden", "annotation"}) EXPECT_EQ(basic(two, n), 1) << n;
    EXPECT_EQ(basic(two, "patching_rect"), 0);
    // Many own attributes: the first four by name ("varname" counts as the fifth).
    object *many = inspector({box("@ruvclass inspfix")});
    // Sorted, the own names begin big, col, default_fontsize, doc, docclear, flo. Four are taken
    // and "varname" fills the fifth place, so "docclear" is the first to miss out.
    for (const char *n : {"big", "col", "default_fontsize", "doc"}) EXPECT_EQ(basic(many, n), 1) << n;
    for (const char *n : {"docclear", "flo", "num", "hidden"}) EXPECT_EQ(basic(many, n), 0) << n;
}

// An object box: its object's own attributes are the exclusive ones, not the attributes
// the object box class adds to every box of its own ("bgcolor", "style").
TEST_F(Inspector, BasicAnalysisOfAnObjectBox)
{
    // Same rule as in the test before: -1 stands for a missing row, so even the attributes
    // expected not to be basic must have a row.
    auto basic = [](object *insp, const char *name) {
        auto *e = static_cast<object *>(row(insp, name));
        return e ? static_cast<long>(reinterpret_cast<t_attreditor *>(e)->basic) : -1;
    };
    // With three inner attributes the box rows other than "varname" drop out; with two they come
    // in. "bgcolor" and "style" stay out in both cases, which shows they are not counted as the
    // object's own.
    const struct {
        const char *object;
        std::vector<const char *> basic, not_basic;
    } cases[] = {
        {"inspinner3", {"a", "c", "d", "varname"}, {"hidden", "annotation", "color", "bgcolor", "style"}},
        {"inspinner2", {"a", "c", "varname", "hidden", "annotation", "color"}, {"bgcolor", "style"}},
    };
    for (const auto &c : cases) {
        // The messages below name just the attribute; the trace adds which inner class the failing
        // case used.
        SCOPED_TRACE(c.object);
        object *insp = inspector({box((std::string("@ruvclass newobj @text ") + c.object).c_str())});
        ASSERT_NE(insp, nullptr);
        for (const char *n : c.basic) EXPECT_EQ(basic(insp, n), 1) << n;
        for (const char *n : c.not_basic) EXPECT_EQ(basic(insp, n), 0) << n;
    }
}

TEST_F(Inspector, ValueChangeIsOneUndoStep)
{
    object *a = box("@ruvclass inspfix @num 1");
    object *b = box("@ruvclass inspfix @num 2");
    // The two boxes start with different values, so the undo has to restore each box's own number
    // and not one value for both.
    object *insp = inspector({a, b});
    ASSERT_NE(insp, nullptr);
    auto *ctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    ASSERT_NE(ctl, nullptr);
    jdataview *dv = view(insp);
    void *r = row(insp, "num");
    // Opens the group that the matching endcellchange closes. The ten values set in between, 3 to
    // 12, act like a drag in the cell and must not leave ten undo steps.
    jdataview_begincellchange(dv, S("value"), r);
    for (long v = 3; v <= 12; ++v) {
        atom av;
        atom_setlong(&av, v);
        jdataview_setcellvalue(dv, S("value"), r, 1, &av);
    }
    jdataview_endcellchange(dv, S("value"), r);
    EXPECT_EQ(object_attr_getlong(a, S("num")), 12);
    EXPECT_EQ(object_attr_getlong(b, S("num")), 12);
    ASSERT_NE(jpatchercontroller_topundoname(ctl), nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "attrchange");
    // One undo skips all values from 3 to 11 and lands on the originals. Nothing is left to undo
    // afterwards, so making the boxes and the inspector recorded no step either.
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(object_attr_getlong(a, S("num")), 1);
    EXPECT_EQ(object_attr_getlong(b, S("num")), 2);
    EXPECT_FALSE(jpatchercontroller_canundo(ctl));
}

TEST_F(Inspector, PatcherAttributeChange)
{
    object *insp = inspector({patcher_}, false);
    ASSERT_NE(insp, nullptr);
    auto *ctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    void *r = row(insp, "gridsize");
    ASSERT_NE(r, nullptr);
    jdataview *dv = view(insp);
    // "gridsize" takes two values, so both are set in one call within a single begin and end pair.
    atom av[2];
    atom_setfloat(av, 20);
    atom_setfloat(av + 1, 25);
    jdataview_begincellchange(dv, S("value"), r);
    jdataview_setcellvalue(dv, S("value"), r, 2, av);
    jdataview_endcellchange(dv, S("value"), r);
    ASSERT_NE(jpatchercontroller_topundoname(ctl), nullptr);
    // A change to the patcher itself goes on the same undo stack as box changes but under a
    // different step name.
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "patcherattrchange");
}

TEST_F(Inspector, RenamingAnInstanceAttribute)
{
    object *a = box("@ruvclass inspfix");
    atom v;
    atom_setlong(&v, 7);
    // The list is used just to add the attribute and is freed at once. This happens before the
    // inspector is made, so the row is there from the start and no "attr_added" message is needed.
    objectlist *l = objectlist_new(1, &a);
    objectlist_addattr(l, S("untitled1"), S("atom"), 0, 1, &v);
    objectlist_free(l);
    object *insp = inspector({a});
    ASSERT_NE(row(insp, "untitled1"), nullptr);
    jdataview *dv = view(insp);
    long options = 0;
    // The name cell of an instance attribute is editable, unlike the name cell of a class
    // attribute, which gives kind 0.
    EXPECT_EQ(jdataview_getcellcomponent(dv, S("name"), row(insp, "untitled1"), &options, nullptr), 2);
    EXPECT_EQ(options, 1);
    // A name the object already has would shadow it: nothing changes.
    atom to;
    atom_setsym(&to, S("num"));
    // The refused rename must leave the row in place, and "num" must keep its 0 instead of taking
    // over the 7.
    jdataview_setcellvalue(dv, S("name"), row(insp, "untitled1"), 1, &to);
    EXPECT_NE(row(insp, "untitled1"), nullptr);
    EXPECT_EQ(object_attr_getlong(a, S("num")), 0);
    atom_setsym(&to, S("speed"));
    // The row is looked up again for each call instead of kept. After the rename the old name is
    // gone and the value 7 has moved to the new one.
    jdataview_setcellvalue(dv, S("name"), row(insp, "untitled1"), 1, &to);
    EXPECT_EQ(object_attr_get(a, S("untitled1")), nullptr);
    ASSERT_NE(object_attr_get(a, S("speed")), nullptr);
    EXPECT_EQ(object_attr_getlong(a, S("speed")), 7);
    EXPECT_NE(row(insp, "speed"), nullptr);
}

TEST_F(Inspector, BadAndFreedInspectees)
{
    // No "inspectees": no inspector.
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("ruvclass"), S("inspector"));
    object *none = newobject_fromdictionary(patcher_, d);
    // Either outcome is accepted: no box at all, or a box whose inner object is something other
    // than an inspector.
    EXPECT_TRUE(!none || object_classname(jbox_get_object(none)) != S("inspector"));
    object_free(d);
    // Integers that are no live object are skipped, never read.
    object *a = box("@ruvclass inspfix");
    // The made-up address comes first, so the live box behind it must still be reached and
    // inspected.
    object *insp = inspector({reinterpret_cast<object *>(intptr_t{0x1234560}), a});
    ASSERT_NE(insp, nullptr);
    EXPECT_TRUE(has_row(insp, "num"));
    long n = 0;
    atom *av = nullptr;
    // The attribute reports one inspectee, not two: the bad integer is dropped from the stored
    // list and not just passed over while rows are made.
    object_attr_getvalueof(insp, S("inspectees"), &n, &av);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(av), static_cast<atom_long>(reinterpret_cast<intptr_t>(a)));
    sysmem_freeptr(av);
    // "getselected" without a selection leaves the out-parameter alone.
    void *selected = reinterpret_cast<void *>(intptr_t{5});
    // The value 5 is a marker that no real selection could produce, so the check after the call
    // shows whether the out-parameter was touched. The result is -1 when nothing is selected.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(insp, S("getselected"), &selected)), -1);
    EXPECT_EQ(selected, reinterpret_cast<void *>(intptr_t{5}));
    // Names without a row have to be tolerated by both messages. No result is checked, only that
    // the inspector still works for the steps below.
    object_method(insp, S("editattr"), S("nosuchattr"));
    object_method(insp, S("attr_deleted"), S("nosuchattr"));
    // A freed inspectee empties the table.
    object_free(a);
    // The inspector has to learn of the freed box without being asked, since nothing between the
    // free and this count tells it to refresh.
    EXPECT_EQ(jdataview_getnumrows(view(insp)), 0);
}

TEST_F(Inspector, TwoClassesShareOnlyBoxAttributes)
{
    object *a = box("@ruvclass inspfix");
    object *b = box("@ruvclass inspsmall");
    object *insp = inspector({a, b});
    ASSERT_NE(insp, nullptr);
    std::vector<std::string> names = row_names(insp);
    EXPECT_TRUE(contains(names, "patching_rect"));
    EXPECT_FALSE(contains(names, "num"));
    EXPECT_FALSE(contains(names, "a"));
    // With one object the fallback category is its class name. Two classes give no single name, so
    // the row falls back to this text.
    EXPECT_EQ(attreditor_category(static_cast<object *>(row(insp, "varname"))), S("Uncategorized"));
}

// Names of the sections after the first, default one, and their rows.
std::vector<std::string> sections(object *insp)
{
    // Reads the table directly because the lookup helpers are protected members of the fixture and
    // out of reach for a free function. Each entry has the form "inspsmall: a c d".
    std::vector<std::string> out;
    jdataview *dv = static_cast<jdataview *>(object_attr_getobj(insp, S("dv")));
    // Starts at 1 to pass over the default section, so a table whose rows all sat there would give
    // an empty result.
    for (long s = 1; s < jdataview_numsections(dv); ++s) {
        void *section = jdataview_getnthsection(dv, s);
        std::string line = jdataview_section_getname(dv, section)->name;
        line += ":";
        for (long i = 0; i < jdataview_section_getnumrows(dv, section); ++i) {
            symbol *n = nullptr;
            object_method(jdataview_id2row(dv, section, i), S("getname"), &n);
            line += std::string(" ") + n->name;
        }
        out.push_back(line);
    }
    return out;
}

TEST_F(Inspector, ViewsSectionsAndTextFilter)
{
    object *a = box("@ruvclass inspsmall");
    object *insp = inspector({a});
    ASSERT_NE(insp, nullptr);
    jinspector_selectview(insp, 0);
    // These are the same four rows that BasicAnalysis finds basic for a box with three own
    // attributes.
    EXPECT_EQ(sections(insp), (std::vector<std::string>{"Name: varname", "inspsmall: a c d"}));
    // "Color" lists the colour rows.
    object *f = inspector({box("@ruvclass inspfix")});
    jinspector_selectcategory(f, S("Color"));
    std::vector<std::string> colours = sections(f);
    ASSERT_FALSE(colours.empty());
    // "mode" has the category "Behavior" and is no colour, so it must not appear in any section of
    // this view.
    for (const std::string &line : colours) EXPECT_EQ(line.find("mode"), std::string::npos) << line;
    EXPECT_NE(colours.back().find(" col"), std::string::npos);
    // The category itself.
    jinspector_selectcategory(f, S("Behavior"));
    std::vector<std::string> behavior = sections(f);
    // "mode" is the one attribute with this category, which leaves a single section.
    ASSERT_EQ(behavior.size(), 1u);
    EXPECT_NE(behavior[0].find("mode"), std::string::npos);
    // The text filter ignores case and reads labels too.
    reinterpret_cast<t_inspector *>(f)->search = S("RECT");
    // The filter is written straight into the struct, so the view has to be selected again to
    // rebuild the rows with it.
    jinspector_selectview(f, 3);
    std::vector<std::string> found = sections(f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("patching_rect"), std::string::npos);
    EXPECT_NE(found[0].find("presentation_rect"), std::string::npos);
    // The blank makes this match the label "Patching Rectangle" and not the name "patching_rect",
    // so the row can be found through its label alone.
    reinterpret_cast<t_inspector *>(f)->search = S("Patching Rect");
    jinspector_selectview(f, 3);
    found = sections(f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("patching_rect"), std::string::npos);
    // A view that accepts nothing leaves no rows and no sections.
    reinterpret_cast<t_inspector *>(f)->search = S("no such words");
    // After a filter without matches, the section list and the row count must both be empty;
    // leftover sections without rows would count as a failure.
    jinspector_selectview(f, 3);
    EXPECT_TRUE(sections(f).empty());
    EXPECT_EQ(jdataview_getnumrows(view(f)), 0);
    EXPECT_EQ(jinspector_viewname(f, 4), S(""));
    EXPECT_STREQ(jinspector_viewname(f, 3)->name, "All \u25be");
}

TEST_F(Inspector, RecentStoresFollowChangesAndTheirFile)
{
    object *a = box("@ruvclass inspfix");
    object *insp = inspector({a});
    ASSERT_NE(insp, nullptr);
    object_attr_setobj(insp, S("controller"), patcher_);
    // Five touches go into a store that holds four, oldest first, so "hidden" is the one pushed
    // out.
    for (const char *n : {"hidden", "varname", "annotation", "hint", "patching_rect"}) {
        object_attr_touch(a, S(n));
    }
    // A full box store of four lets the oldest go.
    EXPECT_EQ(jinspector_isrecent(a, S("hidden"), 1), 0);
    // The last argument picks the store: 1 asks the one shared by box attributes, 0 the one of the
    // object's class. "num" is therefore recent with 0 and not with 1.
    EXPECT_EQ(jinspector_isrecent(a, S("patching_rect"), 1), 1);
    object_attr_touch(a, S("num"));
    object_attr_touch(a, S("flo"));
    EXPECT_EQ(jinspector_isrecent(a, S("num"), 0), 1);
    EXPECT_EQ(jinspector_isrecent(a, S("num"), 1), 0);
    jinspector_selectview(insp, 2);
    std::vector<std::string> recent = sections(insp);
    // The sections are joined into one string for searching. "patching_rect" is in the box store
    // yet must not be listed in this view, while "annotation" from the same store must be.
    std::string all;
    for (const std::string &l : recent) all += l + "|";
    EXPECT_EQ(all.find("patching_rect"), std::string::npos) << all;
    EXPECT_NE(all.find("num"), std::string::npos) << all;
    EXPECT_NE(all.find("annotation"), std::string::npos) << all;

    std::filesystem::path dir = ruvtest::scratch_folder("ruv-inspector-recent");
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(dir.c_str(), &path, name), 0);
    // The first argument selects the direction: 2 writes the stores to the folder, 1 reads them
    // back.
    jinspector_preferences(2, path);
    // Names are written newest first. The touches ran hidden, varname, annotation, hint,
    // patching_rect, so the file lists the last four in reverse, and "num" then "flo" become "flo
    // num".
    EXPECT_EQ(saved_recent(path, "jboxattr"), "patching_rect hint annotation varname");
    EXPECT_EQ(saved_recent(path, "inspfix"), "flo num");
    // Loaded back, the order stays; a key without symbols makes no store.
    {
        // The inner scope closes the stream, so the text is on disk before the load opens the
        // file.
        std::ofstream out(dir / "inspector_recent.ruvpref");
        out << R"({"jboxattr": ["hint", "hidden"], "inspsmall": ["c", "a"], "insptwo": [1, 2]})";
    }
    jinspector_preferences(1, path);
    // Made after the load. The stores are kept by class name, so they can be filled before a box
    // of that class exists.
    object *small = box("@ruvclass inspsmall");
    object *two = box("@ruvclass insptwo");
    EXPECT_EQ(jinspector_isrecent(small, S("c"), 0), 1);
    EXPECT_EQ(jinspector_isrecent(two, S("a"), 0), 0);
    EXPECT_EQ(jinspector_isrecent(a, S("hidden"), 1), 1);
    jinspector_preferences(2, path);
    // Loading merges with what is in memory. The file's hint and hidden go first, then the older
    // patching_rect and annotation follow without repeating hint, and varname falls off because
    // four is the limit.
    EXPECT_EQ(saved_recent(path, "jboxattr"), "hint hidden patching_rect annotation");
    EXPECT_EQ(saved_recent(path, "inspsmall"), "c a");
    // The integers under this key made no store, so the save has nothing to write for the class.
    EXPECT_EQ(saved_recent(path, "insptwo"), "<none>");
    // An unreadable file changes nothing.
    {
        // Broken JSON must leave the stores as they were instead of emptying them, which the check
        // for "c" confirms.
        std::ofstream out(dir / "inspector_recent.ruvpref");
        out << "{ not json";
    }
    jinspector_preferences(1, path);
    EXPECT_EQ(jinspector_isrecent(small, S("c"), 0), 1);
    std::filesystem::remove_all(dir);
}

TEST_F(Inspector, OrderOfRows)
{
    object *a = box("@ruvclass inspfix");
    const struct {
        const char *name;
        const char *order;
    } orders[] = {{"num", "2"}, {"flo", "1"}, {"word", "-1"}, {"trio", "-3"}};
    // The order is set on this one box and not on the class, so it does not leak into other tests
    // that use "inspfix".
    for (const auto &o : orders) object_attr_addattr_parse(a, o.name, "order", S("long"), 0, o.order);
    object *insp = inspector({a});
    ASSERT_NE(insp, nullptr);
    jinspector_selectcategory(insp, S("inspfix"));
    // Sorted here as a shown table sorts itself (no view shows this one).
    jdataview_sort(view(insp), S("name"), 1);
    // Picks the line of the class's own section. The added blank lets the last name be found by
    // the same " name " pattern as the others.
    auto own = [&] {
        for (const std::string &l : sections(insp))
            if (l.rfind("inspfix:", 0) == 0) return l + " ";
        return std::string();
    };
    std::string line = own();
    // The blanks on both sides stop "doc" from matching inside "docclear". The returned positions
    // are compared to tell which row comes first.
    auto at = [&](const std::string &l, const char *n) { return l.find(std::string(" ") + n + " "); };
    ASSERT_NE(at(line, "trio"), std::string::npos) << line;
    // Ascending, positive orders lead from low to high, rows without an order follow by name, and
    // negative ones close the list with -1 before -3: flo, num, big to when, word, trio.
    EXPECT_LT(at(line, "flo"), at(line, "num")) << line;
    EXPECT_LT(at(line, "num"), at(line, "big")) << line;
    EXPECT_LT(at(line, "when"), at(line, "word")) << line;
    EXPECT_LT(at(line, "word"), at(line, "trio")) << line;
    // Descending is the full mirror image: the negative orders lead and the positive ones end the
    // list.
    jdataview_sort(view(insp), S("name"), 0);
    line = own();
    EXPECT_LT(at(line, "trio"), at(line, "word")) << line;
    EXPECT_LT(at(line, "big"), at(line, "num")) << line;
    EXPECT_LT(at(line, "num"), at(line, "flo")) << line;
}

TEST_F(Inspector, Tools)
{
    object *a = box("@ruvclass inspfix @num 4");
    object *insp = inspector({a});
    ASSERT_NE(insp, nullptr);
    auto *ctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    // This row pointer is used to the end of the test, so the tools and the added instance
    // attributes must not replace the row.
    auto *num = static_cast<object *>(row(insp, "num"));
    // Plays one complete user edit. Without the begin and end calls the change would not be
    // grouped as a single step.
    auto set = [&](long v) {
        atom av;
        atom_setlong(&av, v);
        jdataview *dv = view(insp);
        jdataview_begincellchange(dv, S("value"), num);
        jdataview_setcellvalue(dv, S("value"), num, 1, &av);
        jdataview_endcellchange(dv, S("value"), num);
    };
    // Revert returns to the value the row had when it was made, as one step.
    set(9);
    // The row was made while "num" was 4. Setting 9 marks it as changed, and the revert must clear
    // that mark as well as restore the value.
    EXPECT_EQ(attreditor_changed(num), 1);
    jinspector_tool_revert(insp, num);
    EXPECT_EQ(object_attr_getlong(a, S("num")), 4);
    EXPECT_EQ(attreditor_changed(num), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "attrchange");
    // Freeze, the frozen value, and freeze again to unfreeze.
    jinspector_tool_freeze(insp, num);
    EXPECT_EQ(object_attr_frozen(a, S("num")), 1);
    set(11);
    // The value was frozen at 4 and then changed to 11. The tool brings back the frozen number,
    // and the attribute stays frozen until the next call toggles it.
    jinspector_tool_settofrozenvalue(insp, num);
    EXPECT_EQ(object_attr_getlong(a, S("num")), 4);
    jinspector_tool_freeze(insp, num);
    EXPECT_EQ(object_attr_frozen(a, S("num")), 0);
    // Instance attributes take the counter; removing one leaves the counter alone.
    jinspector_tool_addinstance(insp, nullptr);
    // Two calls in a row must give two different names, with the numbers 1 and 2, and not collide
    // on one.
    jinspector_tool_addinstance(insp, nullptr);
    ASSERT_NE(object_attr_get(a, S("untitled_attr_1")), nullptr);
    ASSERT_NE(object_attr_get(a, S("untitled_attr_2")), nullptr);
    auto *first = static_cast<object *>(row(insp, "untitled_attr_1"));
    ASSERT_NE(first, nullptr);
    jinspector_tool_removeinstance(insp, first);
    EXPECT_EQ(object_attr_get(a, S("untitled_attr_1")), nullptr);
    EXPECT_EQ(row(insp, "untitled_attr_1"), nullptr);
    jinspector_tool_addinstance(insp, nullptr);
    // Number 1 is free again by now, but the counter goes on to 3, so a removed name is not handed
    // out a second time.
    EXPECT_NE(object_attr_get(a, S("untitled_attr_3")), nullptr);
    // A class attribute is no instance attribute: nothing is removed.
    jinspector_tool_removeinstance(insp, num);
    EXPECT_NE(object_attr_get(a, S("num")), nullptr);
}

TEST_F(Inspector, RevertOnTwoBoxesDoesNothing)
{
    object *a = box("@ruvclass inspfix @num 1");
    object *b = box("@ruvclass inspfix @num 2");
    object *insp = inspector({a, b});
    auto *ctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    // With several inspectees the call must have no effect: both boxes keep their numbers and no
    // empty step lands on the undo stack.
    jinspector_tool_revert(insp, static_cast<object *>(row(insp, "num")));
    EXPECT_FALSE(jpatchercontroller_canundo(ctl));
    EXPECT_EQ(object_attr_getlong(b, S("num")), 2);
}

TEST_F(Inspector, PasteOntoSeveralBoxesIsOneStep)
{
    object *a = box("@ruvclass inspfix @trio 1 2 3");
    // Made without "trio", so its elements start at 0, and that is what the undo has to bring
    // back.
    object *b = box("@ruvclass inspfix");
    object *c = box("@ruvclass inspfix");
    auto *ctl = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    // A value of another name but the same shape still sets the attribute.
    dictionary *attrs = dictionary_new();
    atom av[3];
    atom_setlong(av, 7);
    atom_setlong(av + 1, 8);
    atom_setlong(av + 2, 9);
    // The key differs from the target on purpose. The three integers have the type and count of
    // "trio", and that is enough for the value to be taken.
    dictionary_appendatoms(attrs, S("other"), 3, av);
    objectlist *l = objectlist_new(2, std::vector<object *>{b, c}.data());
    objectlist_apply(l, S("trio"), attrs);
    objectlist_free(l);
    object_free(attrs);
    // Both targets must have received all three elements. The value is fetched as an allocated
    // copy and freed for each box.
    for (object *o : {b, c}) {
        long n = 0;
        atom *v = nullptr;
        object_attr_getvalueof(o, S("trio"), &n, &v);
        EXPECT_EQ(text_of(n, v), "7 8 9");
        if (v) sysmem_freeptr(v);
    }
    ASSERT_NE(jpatchercontroller_topundoname(ctl), nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "pasteattr");
    // One undo covers the whole paste, not one box at a time. The first element of "trio" goes
    // from 7 back to 0.
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(object_attr_getlong(b, S("trio")), 0);
    (void)a;
}

TEST_F(Inspector, DroppedRowMakesAMessageBox)
{
    object *a = box("@ruvclass inspfix");
    object *insp = inspector({a});
    // A name with quotes, blanks and "@" stays one text.
    objectlist *l = objectlist_new(1, &a);
    // Added without any value, so the message box text has to come from the name alone.
    objectlist_addattr(l, S("odd \"@x"), S("atom"), 0, 0, nullptr);
    objectlist_free(l);
    // The inspector already existed when the attribute was added through the list, so it is told
    // about the new name before its row is looked up.
    object_method(insp, S("attr_added"), S("odd \"@x"));
    auto *e = static_cast<object *>(row(insp, "odd \"@x"));
    ASSERT_NE(e, nullptr);
    object *made = attreditor_makeobject(e, patcher_, a);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), S("message"));
    long n = 0;
    atom *t = nullptr;
    object_attr_getvalueof(made, S("text"), &n, &t);
    ASSERT_GT(n, 0);
    // The name stays as it was, and $1 stands for the argument that the message will fill in.
    EXPECT_EQ(text_of(n, t), "odd \"@x $1");
    if (t) sysmem_freeptr(t);
    // Joined to the box's left inlet.
    bool joined = false;
    // Walks the patcher's lines one by one, looking for one that runs from the new message box to
    // the inspected box and ends at inlet 0.
    for (object *line = jpatcher_get_firstline(patcher_); line; line = jpatchline_get_nextline(line))
        if (jpatchline_get_box1(line) == made && jpatchline_get_box2(line) == a &&
            jpatchline_get_inletnum(line) == 0)
            joined = true;
    EXPECT_TRUE(joined);
}

TEST_F(Inspector, TheFontPanelFollowsTheInspectedFont)
{
    object *a = box("@ruvclass newobj @text \"t i\"");
    object *b = box("@ruvclass newobj @text \"t i\"");
    object *insp = inspector({a, b});
    ASSERT_NE(insp, nullptr);
    // Empties the panel's targets first, so those found later can come from the font change alone.
    fontpanel_settarget(0, nullptr);
    ASSERT_NE(object_attr_get(a, S("fontsize")), nullptr);
    // The size changes on one box, yet both inspected boxes must become targets, in the order they
    // were given to the inspector.
    object_attr_setfloat(a, S("fontsize"), 15);
    object **targets = nullptr;
    const long n = fontpanel_gettargets(&targets);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(targets[0], a);
    EXPECT_EQ(targets[1], b);
}

// The recent stores are the preferences' from the start-up on, as the start-up leaves
// them: the inspector's windows and preferences made, no inspector box, so its class not
// yet made. What the file held is recent as the preferences are restored, and the
// preferences' save writes the stores back.
TEST(InspectorRecentFile, LoadsAndSavesWithThePreferencesBeforeAnyInspector)
{
    // A plain TEST without the fixture: no patcher is made, and jinspector_initclass is
    // deliberately not called here.
    inspectorcontroller_initclass();
    short path = 0;
    // The folder is needed in two forms: the short id for saved_recent and the text path for
    // writing and removing the file directly.
    ASSERT_EQ(preferences_path("", 1, &path), 0);
    char folder[MAX_PATH_CHARS] = "";
    ASSERT_EQ(path_topathname(path, "", folder), 0);
    {
        std::ofstream out(std::filesystem::path(folder) / "inspector_recent.ruvpref");
        out << R"({"jboxattr": ["hint", "hidden"]})";
    }
    // Box attributes are recent for any object.
    auto *anything = reinterpret_cast<object *>(dictionary_new());
    // A dictionary stands in as an arbitrary object. It has no box and no inspected class, so the
    // result can depend on the shared box store alone.
    ASSERT_NE(anything, nullptr);
    // Checked before the restore, so the later 1 must come from the file that was just written.
    EXPECT_EQ(jinspector_isrecent(anything, S("hint"), 1), 0);
    preferences_restore();
    EXPECT_EQ(jinspector_isrecent(anything, S("hint"), 1), 1);
    EXPECT_EQ(jinspector_isrecent(anything, S("hidden"), 1), 1);
    object_free(anything);
    // Removing the file first means the final check reads what the save wrote and not the text put
    // there above.
    std::filesystem::remove(std::filesystem::path(folder) / "inspector_recent.ruvpref");
    ASSERT_EQ(preferences_savenow(), RUV_ERR_NONE);
    // The order survives the round trip from file to store and back, with the newest name still in
    // front.
    EXPECT_EQ(saved_recent(path, "jboxattr"), "hint hidden");
}

}  // namespace
