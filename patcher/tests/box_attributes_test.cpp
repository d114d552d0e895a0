// The attributes and messages every box shares, as a table of settings and what
// reads back, with the legacy colour message, the naming of boxes, the ports seen as
// attributes and the saved form's keys in their order with defaults left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;

namespace {

using ruvtest::as_method;
using ruvtest::S;

// A box with the colour, font and legacy colour flags and two outlets, one typed.
struct AttrBox {
    jbox b;
};
ruvclass *g_attrbox = nullptr;

// A box of class c made with the creation flags, with the two outlets when asked for.
void *new_box_of(ruvclass *c, bool outlets, long argc, atom *argv, long flags = 0)
{
    auto *x = static_cast<AttrBox *>(object_alloc(c));
    if (!x || jbox_new(&x->b, flags, argc, argv) != RUV_ERR_NONE) {
        if (x) object_free(x);
        return nullptr;
    }
    if (outlets) {
        outlet_new(x, "signal");
        outlet_new(x, nullptr);
    }
    jbox_ready(&x->b);
    return x;
}

void *attrbox_new(symbol *, long argc, atom *argv)
{
    return new_box_of(g_attrbox, true, argc, argv);
}

void attrbox_free(AttrBox *x)
{
    jbox_free(&x->b);
}

// A box class of its own, so that a test may add to it: a new one each time it is asked
// for (the class a box is made of is the latest), since what a test adds stays.
ruvclass *g_focusbox = nullptr;

void *focusbox_new(symbol *, long argc, atom *argv)
{
    return new_box_of(g_focusbox, false, argc, argv);
}

ruvclass *focusbox_class(const std::string &name)
{
    g_focusbox = class_new(name.c_str(), as_method(focusbox_new), as_method(attrbox_free), sizeof(AttrBox),
                           nullptr, atomtype_gimme, 0);
    g_focusbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_focusbox, 0);
    class_register(S("box"), g_focusbox);
    return g_focusbox;
}

void register_attrbox()
{
    if (g_attrbox) return;
    g_attrbox = class_new("attrtest_box", as_method(attrbox_new), as_method(attrbox_free), sizeof(AttrBox),
                          nullptr, atomtype_gimme, 0);
    g_attrbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_attrbox,
                   boxflag_color | boxflag_fontattrs | boxflag_legacycolor | boxflag_textjustification);
    class_register(S("box"), g_attrbox);
}

// A box class whose boxes are made with the creation flags of g_flagbox_flags.
ruvclass *g_flagbox = nullptr;
long g_flagbox_flags = 0;

void *flagbox_new(symbol *, long argc, atom *argv)
{
    return new_box_of(g_flagbox, false, argc, argv, g_flagbox_flags);
}

void register_flagbox()
{
    if (g_flagbox) return;
    g_flagbox = class_new("attrtest_flagbox", as_method(flagbox_new), as_method(attrbox_free),
                          sizeof(AttrBox), nullptr, atomtype_gimme, 0);
    g_flagbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_flagbox, 0);
    class_register(S("box"), g_flagbox);
}

std::vector<atom> parse(const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    std::vector<atom> out(av, av + ac);
    if (av) sysmem_freeptr(av);
    return out;
}

std::string value_of(object *o, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(o, S(name), &ac, &av) != RUV_ERR_NONE) return "error";
    std::string out;
    for (long i = 0; i < ac; ++i) {
        char text[64];
        if (av[i].type == atomtype_float)
            std::snprintf(text, sizeof text, "%.4g", av[i].value.v_float);
        else
            std::snprintf(text, sizeof text, "%s", atom_string(av + i));
        out += (i ? " " : "") + std::string(text);
    }
    if (av) sysmem_freeptr(av);
    return out;
}

struct AttrCase {
    const char *attribute;
    const char *set;  // atoms as text
    bool accepted;
    const char *read;  // attribute to read back
    const char *expect;
};

const AttrCase kCases[] = {
    {"fontface", "bold_italic", true, "fontface", "3"},
    {"fontface", "bold italic", true, "fontface", "1"},
    {"fontface", "2", true, "fontface", "2"},
    {"fontsize", "-3", false, "fontsize", "12"},
    {"color", "20", true, "color", "1 1 1 1"},
    {"color", "3", true, "color", "0.8 0.549 0.549 1"},
    {"color", "0.1 0.2 0.3", true, "color", "0.1 0.2 0.3 1"},
    {"color", "0.1 0.2", false, "color", "1 1 1 1"},
    {"size", "100 20", true, "presentation_size", "100 20"},
    {"size", "100 20", true, "patching_size", "100 20"},
    {"size", "100", false, "patching_rect", "10 20 30 40"},
    {"patching_position", "5 6", true, "patching_rect", "5 6 30 40"},
    {"patching_rect", "1 2", true, "patching_rect", "1 2 30 40"},
    {"presentation_size", "7 8 9", false, "presentation_rect", "10 20 30 40"},
    {"hidden", "5", true, "hidden", "1"},
    {"hint", "7", false, "hint", ""},
    {"hint", "hello", true, "hint", "hello"},
    {"annotation", "3", false, "annotation", ""},
    {"textjustification", "center", true, "textjustification", "0"},
    {"textjustification", "2", true, "textjustification", "2"},
    {"background", "1", true, "background", "1"},
    {"jspainterfile", "paint.js", true, "jspainterfile", ""},  // no script painter class here
};

class BoxAttributes : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_attrbox();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    object *box()
    {
        return patcher_test::make_box(
            p, R"({"box": {"ruvclass": "attrtest_box", "patching_rect": [10, 20, 30, 40]}})");
    }
    jpatcher *p = nullptr;
};

TEST_F(BoxAttributes, SettingsReadBackAsTheBoxRulesSay)
{
    for (const AttrCase &c : kCases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.set);
        object *b = box();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(value_of(b, "presentation_rect"), "10 20 30 40") << "not a presentation member";
        std::vector<atom> av = parse(c.set);
        const ruv_err err =
            object_attr_setvalueof(b, S(c.attribute), static_cast<long>(av.size()), av.data());
        EXPECT_EQ(err == RUV_ERR_NONE, c.accepted);
        EXPECT_EQ(value_of(b, c.read), c.expect);
        jpatcher_deleteobj(p, b);
    }
}

TEST_F(BoxAttributes, TheLegacyColourMessageMapsToThePalette)
{
    const std::vector<std::pair<const char *, const char *>> cases{{"20", "1 0.5412 0.8431 1"},
                                                                   {"0", "1 1 1 1"},
                                                                   {"-4", "1 1 1 1"},
                                                                   {"1", "0.8 0.6118 0.3804 1"},
                                                                   {"255 128 0", "1 0.502 0 1"},
                                                                   {"0.5 0.5 0.5", "0.5 0.5 0.5 1"},
                                                                   {"0.5 0.5", "1 1 1 1"}};
    for (const auto &[args, expect] : cases) {
        object *b = box();
        std::vector<atom> av = parse(args);
        typedmess(b, S("color"), static_cast<long>(av.size()), av.data());
        EXPECT_EQ(value_of(b, "color"), expect) << args;
        jpatcher_deleteobj(p, b);
    }
}

TEST_F(BoxAttributes, PortsNamesAndMessagesOfTheBase)
{
    object *b = box();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(value_of(b, "numinlets"), "1");
    EXPECT_EQ(value_of(b, "numoutlets"), "2");
    EXPECT_EQ(value_of(b, "outlettype"), " signal")
        << "outlets are made right to left; the left one is untyped";
    EXPECT_EQ(value_of(b, "ruvclass"), "attrtest_box");
    EXPECT_EQ(jbox_getdescription(reinterpret_cast<jbox *>(b)), S("attrtest_box"));

    object *other = box();
    object_attr_setsym(b, S("varname"), S("osc"));
    object_attr_setsym(other, S("varname"), S("osc"));
    EXPECT_EQ(value_of(other, "varname"), "osc[1]");
    ConsoleCapture cap;
    object_method(b, S("boxdump"));
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"jbox: varname=[osc] ruvclass=[attrtest_box] background=[0]"});

    // Ignoring clicks disables the annotation in the inspector.
    object_attr_setlong(b, S("ignoreclick"), 1);
    EXPECT_EQ(object_attr_getdisabled(b, S("annotation")), 1);
    object_attr_setlong(b, S("ignoreclick"), 0);
    EXPECT_EQ(object_attr_getdisabled(b, S("annotation")), 0);
}

TEST_F(BoxAttributes, TheSavedFormWritesItsKeysInOrderAndLeavesDefaultsOut)
{
    object *b = box();
    ASSERT_NE(b, nullptr);
    dictionary *d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(b), d);
    // The font and colour follow the patcher's defaults until they are given.
    EXPECT_EQ(patcher_test::keys_of(d), (std::vector<std::string>{"ruvclass", "patching_rect", "id",
                                                                  "numinlets", "numoutlets", "outlettype"}));
    EXPECT_EQ(jbox_isdefaultattribute(b, S("fontsize")), 1);
    object_free(d);

    object_attr_setsym(b, S("varname"), S("named"));
    object_attr_setsym(b, S("hint"), S(""));
    object_attr_setlong(b, S("presentation"), 1);
    object_attr_setlong(b, S("hidden"), 1);
    object_attr_setfloat(b, S("fontsize"), object_attr_getfloat(p, S("fontsize")));
    d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(b), d);
    EXPECT_EQ(patcher_test::keys_of(d),
              (std::vector<std::string>{"ruvclass", "hint", "varname", "presentation_rect", "patching_rect",
                                        "hidden", "fontsize", "id", "presentation", "numinlets", "numoutlets",
                                        "outlettype"}))
        << "a font size given is written even when it is the patcher's";
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("outlettype"), &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    object_free(d);
    EXPECT_EQ(jbox_isdefaultattribute(b, S("background")), 1);
    EXPECT_EQ(jbox_isdefaultattribute(b, S("hidden")), 0);
    EXPECT_EQ(jbox_isdefaultattribute(b, S("patching_rect")), 0) << "no default: always written";
}

// A patcher that imprints (its own "imprint" attribute on) writes every saved attribute
// of its boxes, defaults included.
TEST_F(BoxAttributes, AnImprintingPatcherWritesEverySavedAttribute)
{
    object *b = box();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(object_addattr_parse(p, "imprint", S("long"), 0, "1"), RUV_ERR_NONE);
    dictionary *d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(b), d);
    const std::vector<std::string> keys = patcher_test::keys_of(d);
    for (const char *key : {"hidden", "background", "ignoreclick", "presentation"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key << " at its default";
    object_free(d);
}

}  // namespace

namespace {

TEST_F(BoxAttributes, FrozenAndInstanceAttributesSurviveASaveAndAReload)
{
    object *b =
        patcher_test::make_box(p, R"({"box": {"ruvclass": "attrtest_box", "patching_rect": [1, 2, 3, 4],
        "hidden": 0, "frozen_box_attributes": ["hidden"], "instance_attributes": {"mood": "calm"}}})");
    ASSERT_NE(b, nullptr);
    object_attr_setlong(b, S("hidden"), 1);
    EXPECT_EQ(value_of(b, "hidden"), "1");
    EXPECT_EQ(value_of(b, "mood"), "calm");
    dictionary *d = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(b), d);
    atom_long hidden = -1;
    ASSERT_EQ(dictionary_getlong(d, S("hidden"), &hidden), 0) << "frozen: written even at its default";
    EXPECT_EQ(hidden, 0) << "with its frozen value";
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("frozen_box_attributes"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("hidden"));
    object *inst = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("instance_attributes"), &inst), 0);
    symbol *mood = nullptr;
    ASSERT_EQ(dictionary_getsym(reinterpret_cast<dictionary *>(inst), S("mood"), &mood), 0);
    EXPECT_EQ(mood, S("calm"));

    // Made again from what it saved, the box saves the same keys again.
    dictionary *entry = dictionary_new();
    dictionary_appenddictionary(entry, S("box"), reinterpret_cast<object *>(dictionary_clone(d)));
    atom a, result{};
    atom_setobj(&a, entry);
    ASSERT_EQ(jpatcher_newobject(p, nullptr, 1, &a, &result), 0);
    object_free(entry);
    auto *again = static_cast<object *>(atom_getobj(&result));
    dictionary *d2 = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(again), d2);
    std::vector<std::string> k1 = patcher_test::keys_of(d), k2 = patcher_test::keys_of(d2);
    k1.erase(std::remove(k1.begin(), k1.end(), "id"), k1.end());
    k2.erase(std::remove(k2.begin(), k2.end(), "id"), k2.end());
    EXPECT_EQ(k1, k2);
    EXPECT_EQ(object_attr_attr_getlong(again, S("hidden"), S("frozen")), 1) << "frozen again after reloading";
    object_free(d);
    object_free(d2);
}

// An object box's entry given to "newobject": the box is made in the patcher asked,
// whatever "#P" the entry holds, and the entry comes back without one.
TEST_F(BoxAttributes, AnObjectBoxIsMadeInThePatcherAskedAndItsEntryKeepsNoPatcherKey)
{
    auto *other = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(other, nullptr);
    enum class Held { None, String, OtherPatcher };
    for (Held held : {Held::None, Held::String, Held::OtherPatcher}) {
        SCOPED_TRACE(static_cast<int>(held));
        dictionary *entry = patcher_test::parse(
            R"({"box": {"ruvclass": "newobj", "text": "+ 1", "patching_rect": [5, 6, 40, 22]}})");
        ASSERT_NE(entry, nullptr);
        object *boxd = nullptr;
        ASSERT_EQ(dictionary_getdictionary(entry, S("box"), &boxd), 0);
        auto *d = reinterpret_cast<dictionary *>(boxd);
        if (held == Held::String) dictionary_appendsym(d, S("#P"), S("elsewhere"));
        if (held == Held::OtherPatcher)
            dictionary_appendobject(d, S("#P"), reinterpret_cast<object *>(other));
        atom a, result{};
        atom_setobj(&a, entry);
        ASSERT_EQ(jpatcher_newobject(p, nullptr, 1, &a, &result), 0);
        auto *b = static_cast<jbox *>(atom_getobj(&result));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->patcher, p);
        EXPECT_FALSE(dictionary_hasentry(d, S("#P")));
        EXPECT_EQ(value_of(reinterpret_cast<object *>(b), "patching_rect"), "5 6 40 22");
        object_free(entry);
    }
    EXPECT_EQ(jpatcher_getboxcount(other), 0);
    object_free(other);
}

// An object box takes its saved rectangle as the attribute layer would: a value that
// is no rectangle is refused, and the attribute counts as changed either way.
TEST_F(BoxAttributes, AnObjectBoxTakesItsSavedRectangleAsTheAttributeWould)
{
    const struct {
        const char *rect;
        const char *expect;
    } cases[] = {
        {"[5, 6, 40, 22]", "5 6 40 22"},
        // Then the size rules: a box given no width takes its text's, on one line.
        {"[5, 6]", "5 6 26 22"},
        {"[\"five\", 6, 40, 22]", "0 0 26 22"},
    };
    object *first = patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "+ 1"}})");
    ASSERT_NE(first, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rect);
        object_attr_cleanall(first);
        ASSERT_EQ(attr_getflags(object_attr_get(first, S("patching_rect"))) & ATTR_FLAG_CHANGED, 0);
        const std::string json =
            std::string(R"({"box": {"ruvclass": "newobj", "text": "+ 1", "patching_rect": )") + c.rect + "}}";
        object *b = patcher_test::make_box(p, json.c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(value_of(b, "patching_rect"), c.expect);
        EXPECT_NE(attr_getflags(object_attr_get(b, S("patching_rect"))) & ATTR_FLAG_CHANGED, 0);
    }
}

// The creation flags a box keeps read back through their attributes, each on its own:
// a flag set does not show in its neighbours, and one left out reads 0.
TEST_F(BoxAttributes, CreationFlagsReadBackOneByOne)
{
    register_flagbox();
    const char *const names[] = {"drawfirstin", "growy",     "growboth",      "nogrow",
                                 "drawinlast",  "canhilite", "mousedragdelta"};
    struct Case {
        long flags;
        const char *expect;  // the attributes of names, in order
    };
    const Case cases[] = {
        {0, "0 0 0 0 0 0 0"},
        {boxflag_drawfirstin | boxflag_growy | boxflag_canhilite, "1 1 0 0 0 1 0"},
        {boxflag_growboth | boxflag_nogrow | boxflag_drawinlast, "0 0 1 1 1 0 0"},
        {boxflag_mousedragdelta | boxflag_drawinlast, "0 0 0 0 1 0 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        g_flagbox_flags = c.flags;
        object *b = patcher_test::make_box(p, R"({"box": {"ruvclass": "attrtest_flagbox"}})");
        ASSERT_NE(b, nullptr);
        std::string read;
        for (const char *name : names) read += (read.empty() ? "" : " ") + value_of(b, name);
        EXPECT_EQ(read, c.expect);
        jpatcher_deleteobj(p, b);
    }
    g_flagbox_flags = 0;
}

// Code may write the flags (as a box that shows a view in itself makes it grow both
// ways), each on its own; an attribute with neither a field nor a setter refuses a value
// and the box is untouched.
TEST_F(BoxAttributes, CodeWritesTheFlagsAndAttributesWithoutAFieldRefuseValues)
{
    register_flagbox();
    g_flagbox_flags = 0;
    object *b = patcher_test::make_box(p, R"({"box": {"ruvclass": "attrtest_flagbox"}})");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_attr_setlong(b, S("growboth"), 1), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_setlong(b, S("drawinlast"), 5), RUV_ERR_NONE);
    EXPECT_EQ(value_of(b, "growboth") + " " + value_of(b, "drawinlast") + " " + value_of(b, "growy"),
              "1 1 0");
    EXPECT_EQ(object_attr_setlong(b, S("growboth"), 0), RUV_ERR_NONE);
    EXPECT_EQ(value_of(b, "growboth"), "0");
    for (const char *name : {"ruvclass", "object", "patcher", "numinlets", "id"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(object_attr_setlong(b, S(name), 7), RUV_ERR_NONE);
    }
    EXPECT_EQ(object_classname(b), S("attrtest_flagbox")) << "the record's start is untouched";
    EXPECT_EQ(value_of(b, "ruvclass"), "attrtest_flagbox");
    jpatcher_deleteobj(p, b);
}

// What a box asks of its class is asked again once the class has changed: a focus
// attribute added to the class, and a filter given to the rectangle attribute of the
// object box class, reach the next box.
TEST_F(BoxAttributes, ABoxMadeAfterItsClassChangedSeesTheChange)
{
    static int runs = 0;
    const std::string name = "attrtest_focusbox" + std::to_string(++runs);
    ruvclass *focusbox = focusbox_class(name);
    const std::string entry_of_class = R"({"box": {"ruvclass": ")" + name + R"("}})";
    auto *before = reinterpret_cast<jbox *>(patcher_test::make_box(p, entry_of_class.c_str()));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(int{before->canhilite}, 0);
    class_addattr(focusbox, attribute_new("nextfocus", S("long"), 0, nullptr, nullptr));
    auto *after = reinterpret_cast<jbox *>(patcher_test::make_box(p, entry_of_class.c_str()));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(int{after->canhilite}, 1);

    const char *const entry =
        R"({"box": {"ruvclass": "newobj", "text": "+ 1", "patching_rect": [5, 6, 40, 22]}})";
    object *plain = patcher_test::make_box(p, entry);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(value_of(plain, "patching_rect"), "5 6 40 22");
    auto *rect = reinterpret_cast<attr *>(object_attr_get(plain, S("patching_rect")));
    ASSERT_NE(rect, nullptr);
    ASSERT_EQ(rect->filterset, nullptr);
    ASSERT_EQ(attr_addfilterset_clip(reinterpret_cast<object *>(rect), 0, 10, 0, 1), 0);
    object *clipped = patcher_test::make_box(p, entry);
    // The class's attribute is put back as it was before anything can fail.
    object *filter = rect->filterset;
    rect->filterset = nullptr;
    object_free(filter);
    ASSERT_NE(clipped, nullptr);
    // Clipped to 10 by 10, then as wide as one character and as high as the two lines
    // its text takes there.
    EXPECT_EQ(value_of(clipped, "patching_rect"), "5 6 18 35");
}

// A change the box hears of an attribute it answers with "paint" set redraws it: the
// class's attribute of the name as the class is now, its setting as it is now, and an
// attribute of the box's own.
TEST_F(BoxAttributes, AChangedAttributeRedrawsTheBoxWhileItsPaintSettingIsOn)
{
    static int runs = 0;
    const std::string name = "attrtest_paintbox" + std::to_string(++runs);
    ruvclass *paintbox = focusbox_class(name);
    const std::string entry = R"({"box": {"ruvclass": ")" + name + R"("}})";
    auto *b = reinterpret_cast<jbox *>(patcher_test::make_box(p, entry.c_str()));
    ASSERT_NE(b, nullptr);
    object *glow = attribute_new("glow", S("long"), 0, nullptr, nullptr);
    auto redrawn = [&](object *attribute) {
        b->redraw_kind = 0;
        jbox_notify(b, nullptr, S("attr_modified"), b, attribute);
        return b->redraw_kind == JBOX_REDRAW_ALL;
    };
    EXPECT_FALSE(redrawn(glow)) << "the class has no such attribute yet";
    EXPECT_FALSE(redrawn(glow)) << "asked again";
    ASSERT_EQ(class_addattr(paintbox, glow), 0);
    EXPECT_FALSE(redrawn(glow)) << "added without a paint setting";
    ASSERT_EQ(class_attr_addattr_parse(paintbox, "glow", "paint", S("long"), 0, "1"), 0);
    EXPECT_TRUE(redrawn(glow)) << "the paint setting added";
    object_attr_setlong(glow, S("paint"), 0);
    EXPECT_FALSE(redrawn(glow)) << "the paint setting turned off";
    object_attr_setlong(glow, S("paint"), 1);
    EXPECT_TRUE(redrawn(glow)) << "and on again";

    object *shine = attribute_new("shine", S("long"), 0, nullptr, nullptr);
    EXPECT_FALSE(redrawn(shine));
    ASSERT_EQ(object_addattr(b, shine), 0);
    ASSERT_EQ(object_attr_addattr_parse(b, "shine", "paint", S("long"), 0, "1"), 0);
    EXPECT_TRUE(redrawn(shine)) << "an attribute of the box's own";
    EXPECT_TRUE(redrawn(glow)) << "the class's beside it";
}

// Which of the box attributes redraw a box when they change: those whose "paint" is on
// as the box finds them. A box's own copy of a class attribute answers for that box
// alone, and a "paint" given to a box attribute after its class was made counts.
TEST_F(BoxAttributes, ThePaintSettingTheBoxFindsDecidesWhichChangesRedrawIt)
{
    object *first = box(), *second = box();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto redrawn = [](object *x, const char *name) {
        auto *b = reinterpret_cast<jbox *>(x);
        object *attribute = object_attr_get(x, S(name));
        if (!attribute) return false;
        b->redraw_kind = 0;
        jbox_notify(b, nullptr, S("attr_modified"), b, attribute);
        return b->redraw_kind == JBOX_REDRAW_ALL;
    };
    const struct {
        const char *name;
        bool paints;
    } kPaints[] = {
        {"fontname", true},          {"fontsize", true},       {"fontface", true},    {"textcolor", true},
        {"textjustification", true}, {"color", false},         {"hidden", false},     {"hint", false},
        {"varname", false},          {"patching_rect", false}, {"background", false}, {"annotation", false}};
    for (const auto &c : kPaints) {
        EXPECT_EQ(redrawn(first, c.name), c.paints) << c.name;
        EXPECT_EQ(redrawn(first, c.name), c.paints) << c.name << ", asked again";
    }

    ASSERT_EQ(object_attr_enforcelocal(first, S("hint")), 0);
    ASSERT_EQ(object_attr_addattr_parse(first, "hint", "paint", S("long"), 0, "1"), 0);
    EXPECT_TRUE(redrawn(first, "hint")) << "its own copy given paint";
    EXPECT_FALSE(redrawn(second, "hint")) << "the class's, beside it";

    ASSERT_EQ(object_attr_enforcelocal(first, S("fontsize")), 0);
    ASSERT_NE(object_attr_get(first, S("fontsize")), class_attr_get(g_attrbox, S("fontsize")));
    EXPECT_TRUE(redrawn(first, "fontsize")) << "the copy keeps the class's paint";
    ASSERT_EQ(object_attr_setlong(object_attr_get(first, S("fontsize")), S("paint"), 0), 0);
    EXPECT_FALSE(redrawn(first, "fontsize")) << "its own copy's paint turned off";
    EXPECT_TRUE(redrawn(second, "fontsize")) << "the class's still on";

    static int runs = 0;
    const std::string name = "attrtest_latepaintbox" + std::to_string(++runs);
    ruvclass *late = focusbox_class(name);
    const std::string entry = R"({"box": {"ruvclass": ")" + name + R"("}})";
    object *third = patcher_test::make_box(p, entry.c_str());
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(redrawn(third, "hint"));
    ASSERT_EQ(class_attr_addattr_parse(late, "hint", "paint", S("long"), 0, "1"), 0);
    EXPECT_TRUE(redrawn(third, "hint")) << "paint given after the class was made";
    EXPECT_FALSE(redrawn(second, "hint")) << "another class's attribute of the name";
}

}  // namespace

TEST_F(BoxAttributes, NeighboursFollowTheListWhileItChangesUnderAWalk)
{
    // Newest first: each box's "nextobject" is the one made before it. A walk that
    // stops halfway while boxes are added and removed must go on from where the box
    // it holds now sits.
    std::vector<object *> made;
    for (int i = 0; i < 5; ++i) made.push_back(box());
    auto next = [](object *b) { return static_cast<object *>(object_attr_getobj(b, S("nextobject"))); };
    auto prev = [](object *b) { return static_cast<object *>(object_attr_getobj(b, S("prevobject"))); };
    std::vector<object *> walked;
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); b; b = next(b))
        walked.push_back(b);
    EXPECT_EQ(walked, std::vector<object *>(made.rbegin(), made.rend()));

    EXPECT_EQ(next(made[3]), made[2]);
    object *newest = box();
    EXPECT_EQ(next(made[2]), made[1]) << "a box added at the other end moves every index";
    EXPECT_EQ(prev(made[2]), made[3]);
    EXPECT_EQ(next(made[1]), made[0]);
    jpatcher_deleteobj(p, made[1]);
    EXPECT_EQ(next(made[2]), made[0]) << "the box removed after it is skipped";
    EXPECT_EQ(next(made[0]), nullptr);
    EXPECT_EQ(prev(newest), nullptr);
    EXPECT_EQ(next(newest), made[4]);
}

// Every box class gets the box attributes from lists made once for all of them; each
// class still owns its attributes and their attributes, as the creation flags make them.
TEST_F(BoxAttributes, EachBoxClassOwnsTheAttributesOfItsBoxAttributes)
{
    static int runs = 0;
    const std::string suffix = std::to_string(++runs);
    auto make_class = [](const std::string &name, long flags) {
        ruvclass *c = class_new(name.c_str(), as_method(attrbox_new), as_method(attrbox_free),
                                sizeof(AttrBox), nullptr, atomtype_gimme, 0);
        c->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(c, flags);
        return c;
    };
    ruvclass *plain = focusbox_class("attrtest_plainbox" + suffix);  // flags 0, registered
    ruvclass *noclick = make_class("attrtest_noclickbox" + suffix, boxflag_ignoreclick | boxflag_fontattrs);
    auto text = [](ruvclass *c, const char *attribute, const char *which) -> std::string {
        long n = 0;
        atom *av = nullptr;
        if (class_attr_attr_getvalueof(c, S(attribute), S(which), &n, &av) != RUV_ERR_NONE) return "(none)";
        std::string t = ruvtest::atoms_text(n, av);
        sysmem_freeptr(av);
        return t;
    };
    struct Row {
        bool of_noclick;
        const char *attribute, *which, *expect;
    } const rows[] = {
        {false, "patching_rect", "label", "\"Patching Rectangle\""},
        {false, "patching_rect", "category", "Appearance"},
        {false, "patching_rect", "style", "rect"},
        {false, "patching_rect", "save", "1"},
        {false, "patching_rect", "jboxattr", "1"},
        {false, "patching_size", "min", "10. 10."},
        {false, "varname", "filterval", ".:"},
        {false, "varname", "unique", "1"},
        {false, "ignoreclick", "default", "0"},
        {false, "ignoreclick", "invisible", "(none)"},
        {true, "ignoreclick", "default", "1"},
        {true, "ignoreclick", "invisible", "1"},
        {true, "ignoreclick", "label", "\"Ignore Click\""},
        {false, "fontsize", "label", "(none)"},  // no such attribute without the font flags
        {true, "fontsize", "enumvals", "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72"},
        {true, "fontface", "enumvals", "regular bold italic \"bold italic\""},
        {true, "fontname", "paint", "1"},
        {true, "ruvclass", "invisible", "1"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(text(r.of_noclick ? noclick : plain, r.attribute, r.which), r.expect)
            << r.attribute << " " << r.which << (r.of_noclick ? " (ignoring clicks)" : "");
    EXPECT_EQ(attr_getflags(class_attr_get(noclick, S("ignoreclick"))) & ATTR_FLAG_NOSET, ATTR_FLAG_NOSET);
    EXPECT_EQ(attr_getflags(class_attr_get(plain, S("ignoreclick"))) & ATTR_FLAG_NOSET, 0);

    // A change to one class's attribute, made or added, shows in no other class, nor
    // in a class made after it; one added stands beside those the class was given.
    ASSERT_NE(class_attr_get(plain, S("hint")), class_attr_get(noclick, S("hint")));
    atom label;
    atom_setsym(&label, S("Tip"));
    ASSERT_EQ(class_attr_attr_setvalueof(plain, S("hint"), S("label"), 1, &label), RUV_ERR_NONE);
    ASSERT_EQ(class_attr_addattr_parse(noclick, "annotation", "category", S("symbol"), 0, "Notes"),
              RUV_ERR_NONE);
    ASSERT_EQ(class_attr_addattr_parse(noclick, "background", "order", S("long"), 0, "3"), RUV_ERR_NONE);
    ruvclass *later = make_class("attrtest_laterbox" + suffix, boxflag_ignoreclick);
    for (ruvclass *c : {plain, noclick, later}) {
        SCOPED_TRACE(class_nameget(c)->name);
        EXPECT_EQ(text(c, "hint", "label"), c == plain ? "Tip" : "Hint");
        EXPECT_EQ(text(c, "annotation", "category"), c == noclick ? "Notes" : "Description");
        EXPECT_EQ(text(c, "annotation", "label"), "Annotation");
        EXPECT_EQ(text(c, "background", "order"), c == noclick ? "3" : "(none)");
        EXPECT_EQ(text(c, "background", "default"), "0");
        EXPECT_EQ(text(c, "ignoreclick", "default"), c == plain ? "0" : "1");
    }
    // A box of a class answers its class's attributes.
    const std::string entry = R"({"box": {"ruvclass": "attrtest_plainbox)" + suffix + R"("}})";
    object *b = patcher_test::make_box(p, entry.c_str());
    ASSERT_NE(b, nullptr);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(b, S("hint"), S("label"), &n, &av), RUV_ERR_NONE);
    EXPECT_EQ(ruvtest::atoms_text(n, av), "Tip");
    sysmem_freeptr(av);
    jpatcher_deleteobj(p, b);
    class_free(noclick);
    class_free(later);
}

// What the inspector shows of an attribute is its label whole: one symbol, blanks and all.
TEST_F(BoxAttributes, LabelsAreOneSymbolEvenWithBlanks)
{
    object *b = patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "+ 1"}})");
    ASSERT_NE(b, nullptr);
    struct Case {
        object *of;
        const char *attribute;
        const char *label;
    } const cases[] = {
        {reinterpret_cast<object *>(p), "locked_bgcolor", "Locked Patcher Background Color"},
        {reinterpret_cast<object *>(p), "editing_bgcolor", "Unlocked Patcher Background Color"},
        {reinterpret_cast<object *>(p), "openinpresentation", "Open in Presentation"},
        {reinterpret_cast<object *>(p), "textjustification", "Text Justification"},
        {reinterpret_cast<object *>(p), "bgcolor", "Object Background Color"},
        {b, "parentstyle", "Parent Style"},
        {b, "textcolor", "Text Color"},
        {b, "bgcolor", "Background Color"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attribute);
        long argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(object_attr_attr_getvalueof(c.of, S(c.attribute), S("label"), &argc, &argv), RUV_ERR_NONE);
        ASSERT_EQ(argc, 1);
        EXPECT_EQ(atom_getsym(argv), S(c.label));
        sysmem_freeptr(argv);
    }
    // Lists of choices stay lists.
    for (const auto &[attribute, count] :
         {std::pair<const char *, long>{"fontface", 4}, {"textjustification", 3}}) {
        SCOPED_TRACE(attribute);
        long argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(object_attr_attr_getvalueof(b, S(attribute), S("enumvals"), &argc, &argv), RUV_ERR_NONE);
        EXPECT_EQ(argc, count);
        sysmem_freeptr(argv);
    }
    jpatcher_deleteobj(p, b);
}
