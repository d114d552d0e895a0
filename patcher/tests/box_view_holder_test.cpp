// The view holder of boxes whose class can show a patcher view, without a display:
// the holder's class is known by name once box classes are registered, a box that
// can show a view gets its holder and its eight view attributes when it is ready even
// when its saved form named none of them (and saves them in their order), and a box
// that cannot show one gets neither. An embedded patcher box describes the eight, and
// what one such box is given stays with it, also once saved and opened again.
#include <string>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jboxview.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// A box class with the view messages whose boxes can show a view when their saved
// form says "can" 1; it makes no holder itself.
struct ViewBox {
    jbox b;
    long can;
};

ruvclass *g_viewbox = nullptr;

void *viewbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<ViewBox *>(object_alloc(g_viewbox));
    if (!x) return nullptr;
    if (jbox_new(&x->b, boxflag_boxview, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    atom_long can = 0;
    dictionary_getdeflong(object_dictionaryarg(argc, argv), S("can"), &can, 0);
    x->can = static_cast<long>(can);
    jbox_ready(&x->b);
    return x;
}

void viewbox_free(ViewBox *x)
{
    jbox_free(&x->b);
}

long viewbox_candisplayview(ViewBox *x)
{
    return x->can;
}

void register_viewbox()
{
    if (g_viewbox) return;
    g_viewbox =
        class_new("viewholdingbox", reinterpret_cast<method>(viewbox_new),
                  reinterpret_cast<method>(viewbox_free), sizeof(ViewBox), nullptr, atomtype_gimme, 0);
    g_viewbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_viewbox, boxflag_boxview);
    class_addmethod(g_viewbox, reinterpret_cast<method>(viewbox_candisplayview), "candisplayview",
                    atomtype_cant, 0);
    class_register(S("box"), g_viewbox);
}

const std::vector<std::string> kEight{"viewvisibility", "offset",        "lockeddragscroll", "clickthrough",
                                      "enablehscroll",  "enablevscroll", "bgmode",           "border"};

class BoxViewHolder : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        register_viewbox();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    jpatcher *p = nullptr;
};

}  // namespace

TEST_F(BoxViewHolder, TheHolderClassIsKnownByNameOnceBoxClassesAreRegistered)
{
    ruvclass *c = class_findbyname(S("nobox"), S("jboxview"));
    ASSERT_NE(c, nullptr) << "no holder was made yet, and a look-up finds the class";
    EXPECT_NE(class_findbyname(S("nobox"), S("jboxview")), nullptr);
}

TEST_F(BoxViewHolder, AFreshBoxThatCanShowAViewHasItsHolderAndViewAttributesWhenReady)
{
    struct Case {
        long can;
        bool holder;
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.can);
        const std::string json =
            R"({"ruvclass": "viewholdingbox", "patching_rect": [10, 10, 80, 40], "can": )" +
            std::to_string(c.can) + "}";
        object *box = make_box(p, json.c_str());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(jbox_get_jboxview(box) != nullptr, c.holder);
        for (const std::string &name : kEight)
            EXPECT_EQ(object_attr_get(box, S(name.c_str())) != nullptr, c.holder) << name;
        EXPECT_EQ(jboxview_display_containingview(box), 0) << "no default visibility: the view is hidden";
        if (!c.holder) continue;
        EXPECT_EQ(object_attr_getlong(box, S("border")), 0);
        object_attr_setlong(box, S("border"), 1);
        dictionary *outer = nullptr;
        dictionary *entry = saved_box(p, 0, &outer);
        ASSERT_NE(entry, nullptr);
        std::vector<std::string> found;
        for (const std::string &k : keys_of(entry))
            for (const std::string &name : kEight)
                if (k == name) found.push_back(k);
        EXPECT_EQ(found, kEight) << "the eight are saved in their order";
        atom_long border = 0;
        dictionary_getlong(entry, S("border"), &border);
        EXPECT_EQ(border, 1);
        object_free(outer);
        object_free(box);
    }
}

namespace {

// The text of an attribute of one of a box's attributes, "(none)" when it has none.
std::string attrattr_text(object *box, const char *name, const char *which)
{
    long n = 0;
    atom *av = nullptr;
    if (!object_attr_attr_get(box, S(name), S(which)) ||
        object_attr_attr_getvalueof(box, S(name), S(which), &n, &av) != RUV_ERR_NONE)
        return "(none)";
    std::string t = ruvtest::atoms_text(n, av);
    sysmem_freeptr(av);
    return t;
}

}  // namespace

TEST_F(BoxViewHolder, AnEmbeddedPatcherBoxDescribesItsEightViewAttributes)
{
    const struct {
        const char *name, *label, *category, *style, *invisible;
    } rows[] = {
        {"viewvisibility", "\"Show View in Patcher\"", "Appearance", "onoff", "1"},
        {"offset", "Offset", "Appearance", "(none)", "(none)"},
        {"lockeddragscroll", "\"Enable Drag-Scrolling when Locked\"", "Behavior", "onoff", "(none)"},
        {"clickthrough", "Click-through", "Behavior", "onoff", "(none)"},
        {"enablehscroll", "\"Enable Horizontal Scrollbar\"", "Behavior", "onoff", "(none)"},
        {"enablevscroll", "\"Enable Vertical Scrollbar\"", "Behavior", "onoff", "(none)"},
        {"bgmode", "\"Background Mode\"", "Appearance", "enumindex", "(none)"},
        {"border", "Border", "Appearance", "onoff", "(none)"},
    };
    object *box = make_box(p, R"({"ruvclass": "bpatcher", "embed": 1, "patching_rect": [10, 10, 80, 40]})");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(jbox_get_jboxview(box), nullptr);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(attrattr_text(box, row.name, "label"), row.label);
        EXPECT_EQ(attrattr_text(box, row.name, "category"), row.category);
        EXPECT_EQ(attrattr_text(box, row.name, "style"), row.style);
        EXPECT_EQ(attrattr_text(box, row.name, "save"), "1");
        EXPECT_EQ(attrattr_text(box, row.name, "invisible"), row.invisible);
    }
    EXPECT_EQ(attrattr_text(box, "bgmode", "enumvals"),
              "Transparent \"Patcher Background Color\" \"Override Background Color\"");
    object_free(box);
}

// What one embedded patcher box is given (values, a disabled or hidden view attribute,
// a label of its own) stays with it: its neighbours keep theirs, also once saved and
// opened again.
TEST_F(BoxViewHolder, WhatOneEmbeddedPatcherBoxIsGivenStaysWithIt)
{
    std::vector<object *> boxes;
    for (int i = 0; i < 3; ++i) {
        const std::string json = R"({"ruvclass": "bpatcher", "embed": 1, "patching_rect": [)" +
                                 std::to_string(10 + 100 * i) + R"(, 10, 80, 40]})";
        boxes.push_back(make_box(p, json.c_str()));
        ASSERT_NE(boxes.back(), nullptr);
    }
    object *changed = boxes[1];
    object_attr_setlong(changed, S("border"), 1);
    atom offset[2];
    atom_setfloat(offset, 5);
    atom_setfloat(offset + 1, 7);
    object_attr_setvalueof(changed, S("offset"), 2, offset);
    object_attr_setlong(changed, S("bgmode"), 2);
    EXPECT_EQ(object_attr_setdisabled(changed, S("enablehscroll"), 1), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_setinvisible(changed, S("border"), 1), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_setinvisible(changed, S("viewvisibility"), 0), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_addattr_parse(changed, "offset", "label", S("symbol"), 0, "Mine"), RUV_ERR_NONE);
    EXPECT_EQ(attrattr_text(changed, "offset", "label"), "Mine");
    EXPECT_EQ(attrattr_text(changed, "border", "invisible"), "1");
    EXPECT_EQ(object_attr_getdisabled(changed, S("enablehscroll")), 1);
    for (object *box : {boxes[0], boxes[2]}) {
        EXPECT_EQ(object_attr_getlong(box, S("border")), 0);
        EXPECT_EQ(object_attr_getlong(box, S("bgmode")), 0);
        EXPECT_EQ(object_attr_getfloat(box, S("offset")), 0);
        EXPECT_EQ(object_attr_getdisabled(box, S("enablehscroll")), 0);
        EXPECT_EQ(attrattr_text(box, "border", "invisible"), "(none)");
        EXPECT_EQ(attrattr_text(box, "viewvisibility", "invisible"), "1");
        EXPECT_EQ(attrattr_text(box, "offset", "label"), "Offset");
    }
    // Saved and opened again, each box has its own values back, the eight in their order.
    dictionary *document = nullptr;
    ASSERT_NE(write_patcher(p, &document), nullptr);
    jpatcher *again = jpatcher_new_fromdocument(document);  // frees the document
    ASSERT_NE(again, nullptr);
    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        dictionary *box_outer = nullptr;
        dictionary *entry = saved_box(again, i, &box_outer);
        ASSERT_NE(entry, nullptr);
        std::vector<std::string> found;
        for (const std::string &k : keys_of(entry))
            for (const std::string &name : kEight)
                if (k == name) found.push_back(k);
        EXPECT_EQ(found, kEight);
        atom_long border = -1, bgmode = -1;
        dictionary_getlong(entry, S("border"), &border);
        dictionary_getlong(entry, S("bgmode"), &bgmode);
        long n = 0;
        atom *av = nullptr;
        ASSERT_EQ(dictionary_getatoms(entry, S("offset"), &n, &av), RUV_ERR_NONE);
        EXPECT_EQ(ruvtest::atoms_text(n, av), i == 1 ? "5. 7." : "0. 0.");
        EXPECT_EQ(border, i == 1 ? 1 : 0);
        EXPECT_EQ(bgmode, i == 1 ? 2 : 0);
        object_free(box_outer);
    }
    object_free(again);
    for (object *box : boxes) object_free(box);
}
