// The console viewer box in a patcher: row colours by kind and position, the console's
// notifications reaching its list, the kind filter, the calls on selected rows with
// and without a list, and a view that goes taking its list with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_support.h"
#include "editor/console/eventviewercomponent.h"
#include "editor/console/postrow.h"
#include "editor/console/ruvviewerbox.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using namespace consoletest;

namespace {

// One text yields one symbol pointer, so the tests can compare class names with a plain equality
// check.
symbol *S(const char *s)
{
    return gensym(s);
}

// A view stand-in that takes no component: the box keeps the list itself.
object *plain_view()
{
    // The static initialiser registers the class once per run of the program; each later call only
    // allocates another object of it.
    static ruvclass *c = [] {
        ruvclass *k = class_new("viewerboxtest_view", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

std::string rgb(const jrgba &c)
{
    // Two decimals per channel and no alpha: colours that differ by less than that print alike and
    // compare equal.
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.2f %.2f", c.red, c.green, c.blue);
    return b;
}

// Reads a colour attribute in the same text form as rgb(). The getter allocates the atoms, which
// are freed here; a missing attribute or one with fewer than four atoms reads as "(none)".
std::string attr_rgb(object *box, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(box, S(name), &ac, &av) != RUV_ERR_NONE || ac < 4) return "(none)";
    jrgba c{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    return rgb(c);
}

// Each test starts with five console rows: 0 error, 1 warning, 2 post, 3 bug, 4 error. All but the
// post come from source, so counts of 5, 4 and 1 in the tests follow from this order.
class ViewerBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        ruvviewerbox_initclass();
        run_all();
        object_method(ruvwindow_get(), S("clear"));
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        box = newobject_sprintf(patcher, "@ruvclass ruvviewerbox @patching_rect 0. 0. 300. 200.");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(object_classname(box), S("ruvviewerbox"));
        source = new_source();
        object_error(&source->ob, "an error");
        object_warn(&source->ob, "a warning");
        post("a post");
        object_bug(&source->ob, "a bug");
        object_error(&source->ob, "another error");
        run_all();
    }
    void TearDown() override
    {
        // The view is freed before the patcher. The box is not freed here because it lives in the
        // patcher and goes with it.
        if (view) object_free(view);
        object_free(patcher);
        object_free(source);
    }

    // Until this runs the box has no view and therefore no list, and the selection calls answer
    // zero or null.
    void show()
    {
        view = plain_view();
        object_method(box, S("newpatcherview"), view);
    }

    // The row index travels by value inside a pointer argument, not as an address. The highlight
    // colour is checked for every row on the way, since it does not depend on the kind.
    std::string colours(long row)
    {
        jrgba bg{}, text{}, name{}, hilite{};
        object_method(box, S("background"), reinterpret_cast<void *>(row), &bg);
        object_method(box, S("textcolor"), reinterpret_cast<void *>(row), &text);
        object_method(box, S("name_textcolor"), reinterpret_cast<void *>(row), &name, &hilite);
        EXPECT_EQ(rgb(hilite), attr_rgb(box, "hilitetext"));
        return rgb(bg) + " / " + rgb(text) + " / " + rgb(name);
    }

    object *patcher = nullptr;
    object *box = nullptr;
    object *view = nullptr;
    Source *source = nullptr;
};

TEST_F(ViewerBox, RowsTakeTheColoursOfTheirKindAndPosition)
{
    struct Case {
        long row;
        const char *bg, *text, *name;
    };
    // Even indexes take the first background of a kind and odd ones the second: row 0 gives
    // errorbg1, row 1 warnbg2. Plain posts alternate between bgcolor and stripe2. A bug shares the
    // warning background but has its own text colour.
    const Case cases[] = {
        {0, "errorbg1", "errortext", "errortext"},  // an error at an even index
        {1, "warnbg2", "warntext", "warntext"},     // a warning at an odd one
        {2, "bgcolor", "posttext", "postobject"},
        {3, "warnbg2", "bugtext", "bugtext"},
        {4, "errorbg1", "errortext", "errortext"},
        {5, "stripe2", "posttext", "postobject"},  // past the last row: kind 0
        {6, "bgcolor", "posttext", "postobject"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colours(c.row),
                  attr_rgb(box, c.bg) + " / " + attr_rgb(box, c.text) + " / " + attr_rgb(box, c.name))
            << "row " << c.row;
    // If these two were equal, or both "(none)", the table above could pass without telling an
    // error row from a post.
    EXPECT_NE(attr_rgb(box, "errorbg1"), attr_rgb(box, "bgcolor")) << "the colours differ";
}

TEST_F(ViewerBox, TheKindFilterShowsOnlyErrorsAndNewRowsArriveFiltered)
{
    EXPECT_EQ(object_method(box, S("performfilter"), nullptr), nullptr);
    object_method(box, S("showonlyerrors"), reinterpret_cast<void *>(1L));
    jrgba bg{};
    object_method(box, S("background"), reinterpret_cast<void *>(1L), &bg);
    // The second error is console row 4, which unfiltered would be even and take errorbg1. Among
    // the shown rows it is index 1, so the stripe follows the shown position.
    EXPECT_EQ(rgb(bg), attr_rgb(box, "errorbg2")) << "the second shown row is the second error";
    post("a later post");
    object_error(&source->ob, "a later error");
    run_all();
    // Shown are now "an error", "another error" and "a later error" at 0 to 2. Had the post been
    // let through, it would sit at index 2 with bgcolor.
    object_method(box, S("background"), reinterpret_cast<void *>(2L), &bg);
    EXPECT_EQ(rgb(bg), attr_rgb(box, "errorbg1")) << "only the new error joined";
    object_method(box, S("background"), reinterpret_cast<void *>(3L), &bg);
    EXPECT_EQ(rgb(bg), attr_rgb(box, "stripe2")) << "nothing after it";
    object_method(box, S("showonlyerrors"), reinterpret_cast<void *>(0L));
    object_method(box, S("background"), reinterpret_cast<void *>(2L), &bg);
    EXPECT_EQ(rgb(bg), attr_rgb(box, "bgcolor")) << "the post is back at index 2";
}

TEST_F(ViewerBox, SelectedRowsNeedAListAndAreCopiedAndDeletedInOrder)
{
    // No view yet: every call is empty.
    ruvviewerbox_selectallrows(box);
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 0);
    EXPECT_EQ(ruvviewerbox_firstselected(box), nullptr);
    EXPECT_EQ(ruvviewerbox_getselectedtext(box), nullptr);
    Postrow **rows = nullptr;
    EXPECT_EQ(ruvviewerbox_makeselectedarray(box, &rows), 0);

    show();
    ruvviewerbox_selectallrows(box);
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 5);
    ASSERT_NE(ruvviewerbox_firstselected(box), nullptr);
    EXPECT_STREQ(postrow_gettext(ruvviewerbox_firstselected(box)), "an error");
    // The call allocates the array and the caller frees it. Only the array is freed, as the rows
    // still belong to the console.
    ASSERT_EQ(ruvviewerbox_makeselectedarray(box, &rows), 5);
    EXPECT_STREQ(postrow_gettext(rows[4]), "another error");
    sysmem_freeptr(rows);

    // This replaces the selection instead of adding to it: the count falls from 5 to 4 because the
    // plain post has no source object.
    ruvviewerbox_selectbyreferent(box, &source->ob);
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 4) << "every row but the plain post";
    char *text = ruvviewerbox_getselectedtext(box);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("a warning"), std::string::npos);
    EXPECT_EQ(std::string(text).find("a post"), std::string::npos);
    sysmem_freeptr(text);

    const long before = ruvwindow_getsize(ruvwindow_get());
    ruvviewerbox_deleteselectedrows(box);
    // Deleting through the box removes the rows from the console itself, not just from this list;
    // only the plain post remains.
    EXPECT_EQ(ruvwindow_getsize(ruvwindow_get()), before - 4);
    ruvviewerbox_selectallrows(box);
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 1) << "the list follows the console's clear";
}

TEST_F(ViewerBox, AViewThatGoesTakesItsListAlong)
{
    show();
    ruvviewerbox_selectallrows(box);
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 5);
    // Only the box is told that the view goes. The object itself stays alive, so it can be handed
    // in again below and freed in TearDown.
    object_method(box, S("freepatcherview"), view);
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 0) << "no list is left to ask";
    // With no list these three calls have nothing to act on, and the test passes if they simply
    // return.
    ruvviewerbox_refresh(box);
    ruvviewerbox_setfont(box, S("Arial"), 14);
    object_method(box, S("scrolltoend"));
    // A second view gets a fresh list.
    object_method(box, S("newpatcherview"), view);
    ruvviewerbox_selectallrows(box);
    EXPECT_EQ(ruvviewerbox_numselectedrows(box), 5);
}

TEST_F(ViewerBox, GesturesOnRowsOfFreedObjectsDoNothing)
{
    show();
    Postrow *row = ruvwindow_getrow(ruvwindow_get(), 0);
    ASSERT_NE(row, nullptr);
    // Row 0 was posted by this object and now outlives it. A new source takes its place so that
    // TearDown still has one to free.
    object_free(source);
    source = new_source();
    object_method(box, S("contextmenu"), row, reinterpret_cast<void *>(10L), reinterpret_cast<void *>(10L));
    object_method(box, S("rowdoubleclicked"), reinterpret_cast<void *>(0L));
    // Index 99 lies far past the five rows and must be ignored like the row of the freed object.
    object_method(box, S("rowdoubleclicked"), reinterpret_cast<void *>(99L));
    object_method(box, S("tinge"), nullptr);
    EXPECT_EQ(ruvwindow_getsize(ruvwindow_get()), 5);
}

}  // namespace
