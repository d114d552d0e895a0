// A thousand object boxes of one class read into a patcher: none of them, nor the
// objects they hold, has an extension store of its own until something is stored in
// it, and what one box or object is given (its attributes, its stored values) reaches
// no other, in the patcher and in the patcher saved and opened again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patcher/boxes/jbox_internal.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

using patcher_test::document_text;
using patcher_test::PatcherTest;

namespace {

using ruvtest::S;

constexpr long kBoxes = 1000;
constexpr long kChanged = 500;  // the box given values of its own

std::string document()
{
    std::string json = R"({"patcher": {"fileversion": 1, "boxes": [)";
    for (long i = 0; i < kBoxes; ++i)
        json +=
            std::string(i ? "," : "") + R"({"box": {"id": "obj-)" + std::to_string(i + 1) +
            R"(", "ruvclass": "newobj", "text": "+ 1", "numinlets": 2, "numoutlets": 1, "patching_rect": [)" +
            std::to_string((i % 100) * 50) + ", " + std::to_string((i / 100) * 30) + ", 40.0, 22.0]}}";
    json += R"(], "lines": [)";
    for (long i = 0; i + 1 < kBoxes; i += 2)
        json += std::string(i ? "," : "") + R"({"patchline": {"source": ["obj-)" + std::to_string(i + 1) +
                R"(", 0], "destination": ["obj-)" + std::to_string(i + 2) + R"(", 0]}})";
    return json + "]}}";
}

// What the box's attributes read, one after the other.
const char *const kAttributes[] = {
    "hint",   "varname",    "presentation", "presentation_rect", "fontsize", "fontname",  "fontface",
    "hidden", "background", "ignoreclick",  "patching_rect",     "bgcolor",  "annotation"};

std::string values_of(object *b)
{
    std::string out;
    for (const char *name : kAttributes) {
        long ac = 0;
        atom *av = nullptr;
        out += std::string(name) + "=";
        if (object_attr_getvalueof(b, S(name), &ac, &av) != RUV_ERR_NONE) {
            out += "error;";
            continue;
        }
        for (long i = 0; i < ac; ++i) out += std::string(i ? " " : "") + atom_string(av + i);
        if (av) sysmem_freeptr(av);
        out += ";";
    }
    return out;
}

std::vector<object *> boxes_of(jpatcher *p)
{
    std::vector<object *> boxes;
    for (object *b = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); b; b = jbox_get_nextobject(b))
        boxes.push_back(b);
    return boxes;
}

void set(object *b, const char *name, const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    atom_setparse(&ac, &av, text);
    EXPECT_EQ(object_attr_setvalueof(b, S(name), ac, av), RUV_ERR_NONE) << name;
    if (av) sysmem_freeptr(av);
}

class BoxSharing : public PatcherTest {};

}  // namespace

TEST_F(BoxSharing, NoBoxOrObjectOfAPatcherReadInHasAStoreOfItsOwn)
{
    jpatcher *p = patcher_test::open_document(document().c_str());
    ASSERT_NE(p, nullptr);
    const std::vector<object *> boxes = boxes_of(p);
    ASSERT_EQ(boxes.size(), static_cast<size_t>(kBoxes));
    long boxstores = 0, objectstores = 0;
    for (object *b : boxes) {
        if (object_obex_get(b)) ++boxstores;
        if (object_obex_get(jbox_get_object(b))) ++objectstores;
        // What they would have held in one, they answer.
        object *patcher = nullptr, *box = nullptr, *inner_patcher = nullptr;
        object_obex_lookup(b, S("#P"), &patcher);
        object_obex_lookup(b, S("#B"), &box);
        object_obex_lookup(jbox_get_object(b), S("#P"), &inner_patcher);
        EXPECT_EQ(patcher, reinterpret_cast<object *>(p));
        EXPECT_EQ(box, b);
        EXPECT_EQ(inner_patcher, reinterpret_cast<object *>(p));
        object *inner_box = nullptr;
        object_obex_lookup(jbox_get_object(b), S("#B"), &inner_box);
        EXPECT_EQ(inner_box, b);
    }
    EXPECT_EQ(boxstores, 0);
    EXPECT_EQ(objectstores, 0);
    object_free(p);
}

TEST_F(BoxSharing, WhatOneOfAThousandBoxesIsGivenReachesNoOther)
{
    jpatcher *p = patcher_test::open_document(document().c_str());
    ASSERT_NE(p, nullptr);
    std::vector<object *> boxes = boxes_of(p);
    ASSERT_EQ(boxes.size(), static_cast<size_t>(kBoxes));
    std::vector<std::string> before;
    for (object *b : boxes) before.push_back(values_of(b));

    object *changed = boxes[kChanged];
    set(changed, "hint", "only me");
    set(changed, "varname", "solo");
    set(changed, "presentation", "1");
    set(changed, "presentation_rect", "1 2 60 22");
    set(changed, "fontsize", "17");
    set(changed, "fontname", "Courier");
    set(changed, "fontface", "1");
    set(changed, "hidden", "1");
    set(changed, "ignoreclick", "1");
    set(changed, "bgcolor", "0.5 0.25 0.125 1");
    set(changed, "annotation", "mine");
    ASSERT_EQ(object_obex_storelong(changed, S("thing"), 1), RUV_ERR_NONE);
    ASSERT_EQ(object_obex_storelong(jbox_get_object(changed), S("thing"), 2), RUV_ERR_NONE);
    const std::string mine = values_of(changed);
    EXPECT_NE(mine, before[kChanged]);

    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i == kChanged) continue;
        EXPECT_EQ(values_of(boxes[i]), before[i]) << "box " << i;
        atom_long n = 0;
        EXPECT_EQ(object_obex_lookuplong(boxes[i], S("thing"), &n), RUV_ERR_GENERIC) << "box " << i;
        EXPECT_EQ(object_obex_lookuplong(jbox_get_object(boxes[i]), S("thing"), &n), RUV_ERR_GENERIC)
            << "object " << i;
        EXPECT_EQ(n, 0);
    }

    // Saved and opened again, the patcher holds the one changed box among the others.
    const std::string text = document_text(p);
    object_free(p);
    ASSERT_FALSE(text.empty());
    jpatcher *again = patcher_test::open_document(text.c_str());
    ASSERT_NE(again, nullptr);
    boxes = boxes_of(again);
    ASSERT_EQ(boxes.size(), static_cast<size_t>(kBoxes));
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(values_of(boxes[i]), i == kChanged ? mine : before[i]) << "box " << i << " reopened";
    EXPECT_EQ(document_text(again), text) << "it saves as it was saved";
    object_free(again);
}

// A box's text field and its edit marks are kept beside the box (the marks of the
// first levels in it): one box's reach no other box, and they go with the box.
TEST_F(BoxSharing, OneBoxsFieldAndMarksAreItsOwnAndGoWithIt)
{
    jpatcher *p = patcher_test::open_document(document().c_str());
    ASSERT_NE(p, nullptr);
    const std::vector<object *> boxes = boxes_of(p);
    ASSERT_EQ(boxes.size(), static_cast<size_t>(kBoxes));
    object *changed = boxes[kChanged];
    object *field = jbox_get_textfield(changed);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(textfield_get_owner(field), changed);
    EXPECT_EQ(jbox_get_textfield(changed), field) << "asked again, the same field";
    auto box = [](object *b) { return reinterpret_cast<jbox *>(b); };
    const size_t farmarked = jbox_farmarked_count();
    // Marks of six levels: the first ones in the box, the deeper ones beside it.
    for (int level = 0; level < 6; ++level) {
        jpatcher_box_pushtemp(p);
        jpatcher_box_settemp(p, box(changed), 1);
    }
    jpatcher_box_settemp(p, box(boxes[kChanged + 1]), 1);
    EXPECT_EQ(jbox_farmarked_count(), farmarked + 2);
    for (int level = 5; level >= 0; --level) {
        EXPECT_NE(jpatcher_box_checktemp(p, box(changed)), 0u) << "level " << level;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (i == kChanged || (level == 5 && i == kChanged + 1)) continue;
            EXPECT_EQ(jpatcher_box_checktemp(p, box(boxes[i])), 0u) << "box " << i << " level " << level;
        }
        jpatcher_box_poptemp(p);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        if (i != kChanged) EXPECT_EQ(jbox_heldfield(box(boxes[i])), nullptr) << "box " << i;
    // The marked boxes go: nothing is left marked beside them, to be read for a box
    // made later in the same place.
    jpatcher_deleteobj(p, changed);
    jpatcher_deleteobj(p, boxes[kChanged + 1]);
    EXPECT_EQ(jbox_farmarked_count(), farmarked);
    object_free(p);
}
