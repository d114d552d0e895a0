// Scripting names, name paths, box paths and monikers: one nested document resolved
// through a table of paths (subpatchers, "parent", global patchers, poly~ instances,
// attributes, names holding the separator), the naming rule for taken names, the
// limits on paths and names, and monikers that outlive the cord they name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// ---- a poly~ stand-in: a box holding up to four instance patchers ----

struct Poly {
    // The jbox has to stay the first member, because a pointer to the object is also used as a
    // pointer to its box. A slot without a patcher is null: poly_free skips it and poly_subpatcher
    // hands it out as null.
    jbox b;
    jpatcher *instances[4];
};

ruvclass *g_poly = nullptr;

void *poly_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Poly *>(object_alloc(g_poly));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        if (x) object_free(x);
        return nullptr;
    }
    dictionary *d = object_dictionaryarg(argc, argv);
    long ac = 0;
    atom *av = nullptr;
    // "#B" stands for x while the instance patchers are built. The earlier value is saved and put
    // back, so a box built inside another box's patcher leaves the outer binding as it found it.
    void *savedB = S("#B")->thing;
    S("#B")->thing = x;
    // A dictionary without "patchers" gives a box with no instances, and entries past the fourth
    // are ignored because there are four slots.
    if (d && dictionary_getatoms(d, S("patchers"), &ac, &av) == RUV_ERR_NONE)
        for (long i = 0; i < ac && i < 4; ++i) {
            atom a = av[i];
            x->instances[i] = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
            // The instance has to know the box that holds it, or there would be no way up from it
            // to the patcher around the box.
            if (x->instances[i]) object_attr_setobj(x->instances[i], S("box"), x);
        }
    S("#B")->thing = savedB;
    jbox_ready(&x->b);
    return x;
}

// The instances belong to this box, so they are freed with it, after the jbox part has been taken
// down.
void poly_free(Poly *x)
{
    jbox_free(&x->b);
    for (jpatcher *&p : x->instances)
        if (p) object_free(p);
}

// Indexes start at 0, so the instance written "poly.3" in a path is index 2 here. An index outside
// the four slots gives null instead of reading past the array.
void *poly_subpatcher(Poly *x, long index, void *)
{
    return index >= 0 && index < 4 ? x->instances[index] : nullptr;
}

// ---- a plain object with one inlet and one outlet, for cords ----

struct Node {
    object ob;
};
ruvclass *g_node = nullptr;

void *node_new(symbol *, long, atom *)
{
    auto *x = static_cast<Node *>(object_alloc(g_node));
    if (x) outlet_new(x, nullptr);
    return x;
}

void node_bang(Node *) {}

// Runs before each test, while classes last as long as the process. The pointer checks keep the
// two test classes from being made twice. The flag, the box setup and the methods are added before
// class_register makes a class known.
void register_classes()
{
    if (!g_poly) {
        g_poly = class_new("poly~", as_method(poly_new), as_method(poly_free), sizeof(Poly), nullptr,
                           atomtype_gimme, 0);
        g_poly->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(g_poly, 0);
        class_addmethod(g_poly, as_method(poly_subpatcher), "subpatcher", atomtype_cant, 0);
        class_register(S("box"), g_poly);
    }
    jbogus_initclass();
    jnewobj_initclass();
    if (!g_node) {
        g_node = class_new("namestest_node", as_method(node_new), nullptr, sizeof(Node), nullptr,
                           atomtype_gimme, 0);
        class_addmethod(g_node, as_method(node_bang), "bang", 0);
        class_register(S("box"), g_node);
    }
}

object *obj_of(object *box)
{
    return jbox_getobject(reinterpret_cast<jbox *>(box));
}

// Builds a patcher from JSON text, or returns null when the text does not parse. The dictionary is
// freed here in either outcome of the build, and the caller owns the patcher.
jpatcher *from_json(const char *json)
{
    dictionary *d = patcher_test::parse(json);
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

// Two documents are loaded: top from the fixture file, and a separate patcher known by the global
// name "gx". The sub, deep and instance pointers lead into top's tree and are borrowed, so
// TearDown frees top and global alone.
class NamesTest : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_classes();
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(RUV_FIXTURES_DIR "/names.json", &path, name), 0);
        top = static_cast<jpatcher *>(fileload(name, path));
        ASSERT_NE(top, nullptr);
        global = from_json(R"({"patcher": {"globalpatchername": "gx",
            "boxes": [{"box": {"ruvclass": "testbox", "id": "obj-1", "varname": "y"}}]}})");
        ASSERT_NE(global, nullptr);
        sub = jpatcher_subpatcherfrombox_withindex(jpatcher_getnamedbox(top, S("sub")), 0);
        ASSERT_NE(sub, nullptr);
        deep = jpatcher_subpatcherfrombox_withindex(jpatcher_getnamedbox(sub, S("deep")), 0);
        ASSERT_NE(deep, nullptr);
        object *poly = jpatcher_getnamedbox(top, S("poly"));
        ASSERT_NE(poly, nullptr) << jpatcher_getboxcount(top);
        ASSERT_NE(obj_of(poly), nullptr);
        for (long i = 0; i < 3; ++i) {
            // The index is passed by address and the callee may change it, so it gets a copy and
            // the loop counter stays intact.
            long index = i;
            instance[i] = object_subpatcher(obj_of(poly), &index, nullptr);
            ASSERT_NE(instance[i], nullptr);
        }
    }

    void TearDown() override
    {
        // An ASSERT can end SetUp before these two are made, and TearDown still runs after that,
        // hence the null checks.
        if (top) object_free(top);
        if (global) object_free(global);
        PatcherTest::TearDown();
    }

    // Turns the labels of the path table into patchers. An unknown label gives null, and so does
    // "", which is how the table says that no patcher is found.
    jpatcher *patcher_named(const std::string &label)
    {
        if (label == "top") return top;
        if (label == "sub") return sub;
        if (label == "deep") return deep;
        if (label == "global") return global;
        if (label == "poly1") return instance[0];
        if (label == "poly3") return instance[2];
        return nullptr;
    }

    jpatcher *top = nullptr, *global = nullptr, *sub = nullptr, *deep = nullptr;
    jpatcher *instance[3] = {};
};

struct PathCase {
    const char *from;  // the patcher the path is resolved in
    const char *path;
    const char *boxin;     // the patcher of the box found, or "" for none
    const char *varname;   // its scripting name
    const char *attrname;  // "" when none is given out
    const char *found;     // the patcher found, or "" for none
};

// Read a row as start, path and result. "parent" finds a patcher but no box. In "a::hidden" the
// box a holds no patcher, so the last element is taken as an attribute and handed back as a name.
// "x::y" is found as one whole name although it contains the separator.
const PathCase kPaths[] = {
    {"top", "a", "top", "a", "", "top"},
    {"top", "sub::foo", "sub", "foo", "", "sub"},
    {"top", "sub:::foo", "sub", "foo", "", "sub"},
    {"top", "sub::deep::leaf", "deep", "leaf", "", "deep"},
    {"top", "poly.3::osc", "poly3", "osc", "", "poly3"},
    {"top", "poly.1::osc", "poly1", "osc", "", "poly1"},
    {"top", "poly.3", "top", "poly", "", "poly3"},
    {"top", "poly.9::osc", "poly1", "osc", "", "poly1"},  // no such instance: the first
    {"sub", "parent::foo", "top", "foo", "", "top"},
    {"deep", "parent::parent::a", "top", "a", "", "top"},
    {"sub", "parent", "", "", "", "top"},
    {"top", "a::hidden", "top", "a", "hidden", "top"},
    {"top", "a::nosuchattribute", "", "", "", ""},
    {"top", "::gx::y", "global", "y", "", "global"},
    {"deep", "::gx::y", "global", "y", "", "global"},
    {"top", "::gx", "", "", "", "global"},
    {"top", "::nosuchpatcher::y", "", "", "", ""},
    {"top", "x::y", "top", "x::y", "", "top"},
    {"top", "sub::missing", "", "", "", ""},
    {"top", "nosuch::foo", "", "", "", ""},
    {"top", "", "", "", "", ""},
};

TEST_F(NamesTest, NamePathsResolveThroughSubpatchersParentsGlobalsInstancesAndAttributes)
{
    for (const PathCase &c : kPaths) {
        SCOPED_TRACE(std::string(c.from) + " " + c.path);
        // Both outputs start at values that no row expects, so a path that finds nothing passes
        // when the call has really set them to null.
        symbol *attr = S("unset");
        jpatcher *found = reinterpret_cast<jpatcher *>(1);
        object *box = jpatcher_resolvebox_ex(patcher_named(c.from), S(c.path), &attr, &found);
        if (!*c.boxin) {
            EXPECT_EQ(box, nullptr);
        } else {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box, jpatcher_getnamedbox(patcher_named(c.boxin), S(c.varname)));
        }
        EXPECT_EQ(attr, *c.attrname ? S(c.attrname) : nullptr);
        EXPECT_EQ(found, patcher_named(c.found));
        // The object lookup must agree with the box lookup: it gives the object inside the box
        // found, or null where there is no box. For "a::hidden" that is the object inside a.
        EXPECT_EQ(jpatcher_resolveobj(patcher_named(c.from), S(c.path), nullptr),
                  box ? obj_of(box) : nullptr);
    }
}

TEST_F(NamesTest, ResolvingPatchersGivesSubpatchersInstancesAndNamedPatchers)
{
    EXPECT_EQ(jpatcher_resolvepatcher(top, S("sub")), sub);
    EXPECT_EQ(jpatcher_resolvepatcher(top, S("sub::deep")), deep);
    EXPECT_EQ(jpatcher_resolvepatcher(top, S("poly.3")), instance[2]);
    EXPECT_EQ(jpatcher_resolvepatcher(deep, S("parent")), sub);
    EXPECT_EQ(jpatcher_resolvepatcher(top, S("::gx")), global);
    // This lookup wants a patcher that the path itself names. The table above gets top as the
    // patcher for "a", because there it means the patcher in which the box was found.
    EXPECT_EQ(jpatcher_resolvepatcher(top, S("a")), nullptr) << "a box without a subpatcher";
    EXPECT_EQ(jpatcher_resolvepatcher(top, S("nosuch")), nullptr);
}

TEST_F(NamesTest, BoxPathsRoundTripForEveryBoxOfTheTree)
{
    // The boxes lie at different depths, but their paths are all resolved from top, which shows
    // that a path is counted from the top patcher and not from the box's own.
    const std::vector<std::pair<jpatcher *, const char *>> boxes{
        {top, "a"}, {top, "x::y"}, {sub, "foo"}, {deep, "leaf"}, {instance[0], "osc"}};
    for (const auto &[p, name] : boxes) {
        object *box = jpatcher_getnamedbox(p, S(name));
        ASSERT_NE(box, nullptr) << name;
        symbol *path = jbox_get_boxpath(reinterpret_cast<jbox *>(box));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(jpatcher_resolvebox_boxpath(top, path), box) << path->name;
        EXPECT_EQ(jpatcher_resolveobj_boxpath(top, path), obj_of(box));
    }
    // Box paths are made of ids, from the outside in: obj-4 is the box holding sub, obj-2 the one
    // holding deep, and obj-1 is leaf itself. That is why the box named "x::y" makes the round
    // trip without trouble.
    EXPECT_STREQ(jbox_get_boxpath(reinterpret_cast<jbox *>(jpatcher_getnamedbox(deep, S("leaf"))))->name,
                 "obj-4::obj-2::obj-1");
    EXPECT_STREQ(jpatcher_get_boxpath(deep)->name, "obj-4::obj-2");
    EXPECT_EQ(jpatcher_get_boxpath(top), S(""));
    // The ".3" after an id picks the third instance, as it does in a name path.
    EXPECT_EQ(jpatcher_resolvebox_boxpath(top, S("obj-5.3::obj-1")),
              jpatcher_getnamedbox(instance[2], S("osc")));
    EXPECT_EQ(jpatcher_resolvebox_boxpath(top, S("obj-1::obj-1")), nullptr) << "obj-1 holds no patcher";
    EXPECT_EQ(jpatcher_resolvebox_boxpath(top, S("obj-4::obj-9")), nullptr);
}

TEST_F(NamesTest, TakenNamesGetTheFirstFreeNumber)
{
    jpatcher *p = from_json(R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "testbox", "varname": "a"}},
        {"box": {"ruvclass": "testbox", "varname": "a[1]"}}]}})");
    ASSERT_NE(p, nullptr);
    // Both "a" and "a[1]" are taken, so the first free number is 2. A name nobody holds comes back
    // unchanged.
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("a")), S("a[2]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("b")), S("b"));

    object *osc = patcher_test::make_box(p, R"({"box": {"ruvclass": "testbox", "varname": "osc"}})");
    object *second = patcher_test::make_box(p, R"({"box": {"ruvclass": "testbox", "varname": "osc"}})");
    // The wanted name already ends in a number. Since "osc[1]" is taken, the count goes on from
    // the base name and gives "osc[2]", not "osc[1][1]".
    object *third = patcher_test::make_box(p, R"({"box": {"ruvclass": "testbox", "varname": "osc[1]"}})");
    EXPECT_EQ(jbox_get_varname(osc), S("osc"));
    EXPECT_EQ(jbox_get_varname(second), S("osc[1]"));
    EXPECT_EQ(jbox_get_varname(third), S("osc[2]"));
    EXPECT_EQ(jpatcher_getnamedbox(p, S("osc[2]")), third);

    // Forcing a name takes it from its holder; renaming frees the old name.
    jpatcher_forceboxname(p, third, S("osc"));
    // The former holder is left without a scripting name, and "osc[2]", which the new holder gave
    // up, finds nothing.
    EXPECT_EQ(jbox_get_varname(osc), S(""));
    EXPECT_EQ(jpatcher_getnamedbox(p, S("osc")), third);
    EXPECT_EQ(jpatcher_getnamedbox(p, S("osc[2]")), nullptr);
    jbox_set_varname(second, S("renamed"));
    EXPECT_EQ(jpatcher_getnamedbox(p, S("osc[1]")), nullptr);

    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(jpatcher_getboxnames(p, &count, &names), 0);
    std::vector<std::string> listed;
    for (long i = 0; i < count; ++i) listed.push_back(names[i]->name);
    sysmem_freeptr(names);
    // The newest box comes first, and the box that lost its name to the forced one is left out.
    // The caller frees the array of names, but not the symbols in it.
    EXPECT_EQ(listed, (std::vector<std::string>{"osc", "renamed", "a[1]", "a"}));

    // "objectname" names the newest box.
    object *newest = patcher_test::make_box(p, R"({"box": {"ruvclass": "testbox"}})");
    atom name;
    atom_setsym(&name, S("latest"));
    typedmess(reinterpret_cast<object *>(p), S("objectname"), 1, &name);
    EXPECT_EQ(jbox_get_varname(newest), S("latest"));

    // Global patcher names follow the same rule.
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(p, S("gx")), S("gx[1]"));
    // The patcher that asks does not count as a holder of the name: global keeps "gx" where
    // another patcher is offered "gx[1]".
    EXPECT_EQ(jpatcher_uniqueglobalpatchername(global, S("gx")), S("gx"));
    object_free(p);
}

TEST_F(NamesTest, LongPathsAndNamesAreRefusedWithAConsoleError)
{
    // Builds a path of equal elements joined by "::"; 2 elements of length 3 give "eee::eee".
    auto path_of = [](size_t elements, size_t length) {
        std::string path;
        for (size_t i = 0; i < elements; ++i) path += (i ? "::" : "") + std::string(length, 'e');
        return path;
    };
    symbol **elements = nullptr;
    ASSERT_EQ(jpatcher_namepath_symarray_new(S(path_of(255, 100).c_str()), &elements), 255);
    // The array has one entry more than the count, a null that ends it, so 255 elements can be
    // read up to index 255.
    EXPECT_EQ(elements[255], nullptr);
    sysmem_freeptr(elements);
    ASSERT_EQ(jpatcher_namepath_symarray_new(S(path_of(2, 511).c_str()), &elements), 2);
    EXPECT_EQ(std::strlen(elements[1]->name), 511u);
    sysmem_freeptr(elements);
    {
        ConsoleCapture cap;
        // One element or one character past the limit, 256 elements or 512 characters, refuses the
        // whole path: the result is -1 and no array is handed out. Resolving a box meets the same
        // limit, so the three calls leave three messages.
        EXPECT_EQ(jpatcher_namepath_symarray_new(S(path_of(256, 1).c_str()), &elements), -1);
        EXPECT_EQ(elements, nullptr);
        EXPECT_EQ(jpatcher_namepath_symarray_new(S(path_of(2, 512).c_str()), &elements), -1);
        EXPECT_EQ(jpatcher_resolvebox(top, S(("sub::" + std::string(600, 'f')).c_str()), nullptr), nullptr);
        EXPECT_EQ(cap.texts(), (std::vector<std::string>{"name path of more than 255 elements",
                                                         "name path element longer than 511 characters",
                                                         "name path element longer than 511 characters"}));
    }
    // A leading separator becomes the element "global", and the doubled one in the middle adds no
    // empty element, so this path has three: global, x and y.
    EXPECT_EQ(jpatcher_namepath_symarray_new(S("::x::::y"), &elements), 3);
    EXPECT_EQ(elements[0], S("global"));
    EXPECT_EQ(elements[1], S("x"));
    EXPECT_EQ(elements[2], S("y"));
    sysmem_freeptr(elements);

    object *a = jpatcher_getnamedbox(top, S("a"));
    ConsoleCapture cap;
    // A name of 512 characters is one too long. Setting it fails and the box keeps "a", while
    // asking for a free form of it gives null. The two calls leave one message between them.
    EXPECT_NE(jbox_set_varname(a, S(std::string(512, 'n').c_str())), 0);
    EXPECT_EQ(jbox_get_varname(a), S("a"));
    EXPECT_EQ(jpatcher_uniqueboxname(top, S(std::string(512, 'n').c_str())), nullptr);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"scripting name longer than 511 characters"}));
}

TEST_F(NamesTest, MonikersNameBoxesInnerObjectsCordsAndPatchers)
{
    jpatcher *p = from_json(R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "newobj", "id": "obj-1", "text": "namestest_node"}},
        {"box": {"ruvclass": "newobj", "id": "obj-2", "text": "namestest_node"}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})");
    ASSERT_NE(p, nullptr);
    object *b1 = jpatcher_getboxfromid(p, S("obj-1")), *b2 = jpatcher_getboxfromid(p, S("obj-2"));
    object *cord = jpatcher_findpatchline(p, b1, 0, b2, 0);
    ASSERT_NE(cord, nullptr);

    // These monikers are dictionaries owned by the test, which frees them at the end.
    dictionary *mbox = jpatcher_monikerforobject(p, b1);
    dictionary *minner = jpatcher_monikerforobject(p, obj_of(b1));
    dictionary *mcord = jpatcher_monikerforobject(p, cord);
    dictionary *mpatcher = jpatcher_monikerforobject(p, reinterpret_cast<object *>(p));
    ASSERT_TRUE(mbox && minner && mcord && mpatcher);
    // A cord is described by the boxes and the outlet and inlet numbers at its two ends, not by
    // the cord itself. This is what lets the moniker match another cord drawn between the same
    // ends later.
    EXPECT_EQ(patcher_test::keys_of(mcord),
              (std::vector<std::string>{"type", "box1", "outletnum", "box2", "inletnum"}));
    EXPECT_EQ(patcher_test::keys_of(minner), (std::vector<std::string>{"type", "id", "isfirstin"}));
    EXPECT_EQ(jpatcher_objectformoniker(p, reinterpret_cast<object *>(mbox)), b1);
    EXPECT_EQ(jpatcher_objectformoniker(p, reinterpret_cast<object *>(minner)), obj_of(b1));
    EXPECT_EQ(jpatcher_objectformoniker(p, reinterpret_cast<object *>(mpatcher)),
              reinterpret_cast<object *>(p));
    EXPECT_EQ(jpatcher_objectformoniker(p, b2), b2) << "an object is its own moniker";
    // A box and the object inside it count as the same thing here, although their monikers lead to
    // different objects when resolved.
    EXPECT_TRUE(
        jpatcher_comparemonikers(p, reinterpret_cast<object *>(mbox), reinterpret_cast<object *>(minner)));
    EXPECT_FALSE(
        jpatcher_comparemonikers(p, reinterpret_cast<object *>(mbox), reinterpret_cast<object *>(mcord)));

    // The cord is deleted and made again between the same ends: the moniker finds the new one.
    EXPECT_EQ(jpatcher_objectformoniker(p, reinterpret_cast<object *>(mcord)), cord);
    // Once the cord is freed its pointer must not be used, but the moniker still can be: it
    // resolves to null until the two ends are joined again.
    object_free(cord);
    EXPECT_EQ(jpatcher_objectformoniker(p, reinterpret_cast<object *>(mcord)), nullptr);
    object *again = jpatcher_doconnectobj(p, b1, 0, b2, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(jpatcher_objectformoniker(p, reinterpret_cast<object *>(mcord)), again);
    dictionary *magain = jpatcher_monikerforobject(p, again);
    EXPECT_TRUE(
        jpatcher_comparemonikers(p, reinterpret_cast<object *>(mcord), reinterpret_cast<object *>(magain)));

    atom x, y;
    atom_setobj(&x, mbox);
    atom_setobj(&y, minner);
    EXPECT_TRUE(jpatcher_compareboxatoms(p, &x, &y));
    // Two atoms match when both hold monikers for the same box or both hold the same id. A moniker
    // beside an id does not match, even though both mean obj-1.
    atom_setsym(&y, S("obj-1"));
    EXPECT_FALSE(jpatcher_compareboxatoms(p, &x, &y)) << "a moniker and an id are different atoms";
    atom_setsym(&x, S("obj-1"));
    EXPECT_TRUE(jpatcher_compareboxatoms(p, &x, &y));

    // An object in no box has no moniker.
    object *loose = static_cast<object *>(object_new_typed(S("box"), S("namestest_node"), 0, nullptr));
    // The object was made directly and sits in no box of p, so there is nothing to describe it by
    // and the result is null.
    EXPECT_EQ(jpatcher_monikerforobject(p, loose), nullptr);
    object_free(loose);
    for (dictionary *d : {mbox, minner, mcord, mpatcher, magain}) object_free(d);
    object_free(p);
}

}  // namespace
