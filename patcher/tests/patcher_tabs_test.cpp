// Patcher tabs: which subpatchers a document lists as tabs and in what order, how
// edits add, remove and re-sort them, the tab names, the look-ups by name and index,
// and a saved document that reads back with the same tabs.
#include <functional>
#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patchertabs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

using Names = std::vector<std::string>;

// The id is looked up in the patcher given. The last test has an "obj-1" both in the document and
// in its subpatcher, so which patcher is passed decides the box.
object *box(jpatcher *p, const char *id)
{
    return jpatcher_getboxfromid(p, S(id));
}

// Goes from the box to the object inside it, which for the boxes used here is the subpatcher.
// Flags and titles belong to that object, while positions belong to the box.
object *sub(jpatcher *p, const char *id)
{
    return jbox_get_object(box(p, id));
}

// Reads the tabs by index from 0 up to the count, so the result keeps the patcher's own order and
// is empty when there are no tabs.
Names tab_names(jpatcher *p)
{
    Names out;
    for (long i = 0; i < jpatcher_gettabcount(p); ++i)
        out.push_back(object_attr_getsym(jpatcher_gettab(p, i), S("tabname"))->name);
    return out;
}

// Sets the whole rectangle, so the box also takes the fixed size 60 by 22. Just x and y matter to
// the tab order.
void move(jpatcher *p, const char *id, double x, double y)
{
    double r[4] = {x, y, 60, 22};
    object_attr_setdouble_array(box(p, id), S("patching_rect"), 4, r);
}

void showontab(jpatcher *p, const char *id, long on)
{
    object_attr_setlong(sub(p, id), S("showontab"), on);
}

// Saves p and builds a second, separate patcher from the result. The caller frees the returned
// patcher; the dictionary in between is freed here.
jpatcher *reopen(jpatcher *p)
{
    dictionary *outer = nullptr;
    EXPECT_NE(write_patcher(p, &outer), nullptr);
    atom a;
    atom_setobj(&a, outer);
    // The constructor gets the outer dictionary, the one holding the "patcher" key, not the inner
    // one that write_patcher returns.
    auto *again = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(outer);
    return again;
}

// The value starts as missing, which comes back when the key gives no number. Callers pass -1 to
// tell an absent flag from a saved 0 or 1.
long saved_long(dictionary *d, const char *key, long missing)
{
    atom_long v = missing;
    dictionary_getlong(d, S(key), &v);
    return static_cast<long>(v);
}

class PatcherTabsTest : public PatcherTest {
protected:
    // The base class goes first because it registers the classes that loading a document may need.
    void SetUp() override
    {
        PatcherTest::SetUp();
        top = load_fixture("tabs.ruvpat");
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override
    {
        // The document is null when loading failed. It is freed before the base class clears the
        // log, so entries made while freeing do not stay behind.
        if (top) object_free(top);
        PatcherTest::TearDown();
    }
    jpatcher *top = nullptr;
};

// The fixture's tab subpatchers: alpha at x 200, beta at 50/40, gamma at 50/10; delta
// at x 300 is no tab until switched on.
TEST_F(PatcherTabsTest, EditsAddRemoveAndResortTheTabs)
{
    // Each case starts from a freshly read fixture, so edits do not add up from one case to the
    // next. The names are the complete expected list, in order.
    struct Case {
        const char *what;
        std::function<void(jpatcher *)> edit;
        Names names;
    } cases[] = {
        {"as read: the root first, then by x, then by y",
         [](jpatcher *) {},
         {"Main (root)", "gamma", "beta", "alpha"}},
        {"root tab off",
         [](jpatcher *p) { object_attr_setlong(p, S("showrootpatcherontab"), 0); },
         {"gamma", "beta", "alpha"}},
        {"root tab off and on again",
         [](jpatcher *p) {
             object_attr_setlong(p, S("showrootpatcherontab"), 0);
             object_attr_setlong(p, S("showrootpatcherontab"), 1);
         },
         {"Main (root)", "gamma", "beta", "alpha"}},
        {"one tab switched off",
         [](jpatcher *p) { showontab(p, "obj-1", 0); },
         {"Main (root)", "gamma", "beta"}},
        {"a subpatcher switched on",
         [](jpatcher *p) { showontab(p, "obj-4", 1); },
         {"Main (root)", "gamma", "beta", "alpha", "delta"}},
        {"moving a tab's box re-sorts",
         [](jpatcher *p) { move(p, "obj-1", 10, 20); },
         {"Main (root)", "alpha", "gamma", "beta"}},
        {"a tab added where another tab's box stands goes after it",
         [](jpatcher *p) {
             // The box moves while delta is still no tab, so the adding is what meets the tie with
             // beta at 50/40. Alpha, at x 200, stays last.
             move(p, "obj-4", 50, 40);
             showontab(p, "obj-4", 1);
         },
         {"Main (root)", "gamma", "beta", "delta", "alpha"}},
        {"retitling renames",
         [](jpatcher *p) { object_attr_setsym(sub(p, "obj-2"), S("title"), S("Bravo")); },
         {"Main (root)", "gamma", "Bravo", "alpha"}},
        {"no title and no name",
         [](jpatcher *p) { object_method(sub(p, "obj-3"), S("setname"), S("")); },
         {"Main (root)", "unnamed", "beta", "alpha"}},
        {"a tab's box freed",
         [](jpatcher *p) { object_free(box(p, "obj-1")); },
         {"Main (root)", "gamma", "beta"}},
        {"every tab off: no list, not even the root",
         [](jpatcher *p) {
             for (const char *id : {"obj-3", "obj-1", "obj-2"}) showontab(p, id, 0);
         },
         {}},
        {"every tab off with the root hidden",
         [](jpatcher *p) {
             object_attr_setlong(p, S("showrootpatcherontab"), 0);
             for (const char *id : {"obj-3", "obj-1", "obj-2"}) showontab(p, id, 0);
         },
         {}},
        {"the last tab back on brings the root back",
         [](jpatcher *p) {
             for (const char *id : {"obj-3", "obj-1", "obj-2"}) showontab(p, id, 0);
             // Nothing here touches showrootpatcherontab, so the root's return comes from the list
             // having a subpatcher in it again.
             showontab(p, "obj-2", 1);
         },
         {"Main (root)", "beta"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first pass frees the document from SetUp; the last case's document is left for
        // TearDown.
        if (top) object_free(top);
        top = load_fixture("tabs.ruvpat");
        ASSERT_NE(top, nullptr);
        c.edit(top);
        EXPECT_EQ(tab_names(top), c.names);
        EXPECT_EQ(jpatcher_gettabcount(top), static_cast<long>(c.names.size()));
    }
}

// With the fixture unedited the indexes are 0 root, 1 gamma, 2 beta and 3 alpha, so 4 is the first
// index past the end and -1 lies below the start.
TEST_F(PatcherTabsTest, TabPatchersAreFoundByNameAndIndex)
{
    EXPECT_EQ(jpatcher_gettabpatcherbyindex(top, 0), reinterpret_cast<object *>(top));
    EXPECT_EQ(jpatcher_gettabpatcherbyindex(top, 3), sub(top, "obj-1"));
    EXPECT_EQ(jpatcher_gettabpatcherbyindex(top, 4), nullptr);
    EXPECT_EQ(jpatcher_gettabpatcherbyindex(top, -1), nullptr);
    EXPECT_EQ(jpatcher_gettabpatcherbyname(top, S("beta")), sub(top, "obj-2"));
    EXPECT_EQ(jpatcher_gettabpatcherbyname(top, S("delta")), nullptr) << "delta is no tab";
    // The patcher messages that scripts reach them by.
    EXPECT_EQ(object_method(top, S("gettabpatcherbyname"), S("gamma")), sub(top, "obj-3"));
    EXPECT_EQ(object_method(top, S("gettabpatcherbyindex"), 1L), sub(top, "obj-3"));
    // Subpatchers answer their flag; the patcher showing the tabs cannot become one.
    EXPECT_EQ(object_attr_getlong(sub(top, "obj-2"), S("showontab")), 1);
    EXPECT_EQ(object_attr_getlong(sub(top, "obj-4"), S("showontab")), 0);
    EXPECT_EQ(object_attr_getdisabled(top, S("showontab")), 1);
}

TEST_F(PatcherTabsTest, TheWindowHearsOfChangedTabsOnceTheQueueRuns)
{
    object *view = recordingview_new(1);
    jpatcher_linkview(top, view);
    // Counts afresh at each call, because the view's list of notices grows while the queue runs.
    auto heard = [view] {
        long n = 0;
        for (const Notice &k : recordingview_notices(view)) n += k.what == "tabschanged";
        return n;
    };
    showontab(top, "obj-4", 1);
    EXPECT_EQ(heard(), 0) << "told from the queue, not inside the edit";
    // Stops at the first notice and gives up after 50 runs, so a notice that does not come fails
    // the test instead of hanging it.
    for (int i = 0; i < 50 && heard() == 0; ++i) ruvapplication_runfor(5);
    EXPECT_GE(heard(), 1);
    // The patcher lives on until TearDown, so the view is unlinked before it is freed.
    jpatcher_unlinkview(top, view);
    object_free(view);
}

TEST_F(PatcherTabsTest, ASavedDocumentReadsBackWithItsTabs)
{
    // Hiding the root, adding delta and dropping beta leaves gamma at x 50, alpha at 200 and delta
    // at 300. Both kinds of flag then differ from the fixture.
    object_attr_setlong(top, S("showrootpatcherontab"), 0);
    showontab(top, "obj-4", 1);
    showontab(top, "obj-2", 0);
    const Names before = tab_names(top);
    ASSERT_EQ(before, (Names{"gamma", "alpha", "delta"}));

    dictionary *outer = nullptr;
    dictionary *d = write_patcher(top, &outer);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(saved_long(d, "showrootpatcherontab", -1), 0);
    // Follows boxes[index], then "box", then "patcher", and gives null as soon as a step is
    // missing. The result belongs to outer, so it must not be used after outer is freed.
    auto saved_sub = [d](long index) {
        long n = 0;
        atom *av = nullptr;
        dictionary_getatoms(d, S("boxes"), &n, &av);
        dictionary *entry = index < n ? reinterpret_cast<dictionary *>(atom_getobj(av + index)) : nullptr;
        object *boxd = nullptr, *pd = nullptr;
        if (entry) dictionary_getdictionary(entry, S("box"), &boxd);
        if (boxd) dictionary_getdictionary(reinterpret_cast<dictionary *>(boxd), S("patcher"), &pd);
        return reinterpret_cast<dictionary *>(pd);
    };
    // Boxes are written oldest first: obj-1 to obj-4.
    const long expected[] = {1, 0, 1, 1};
    // The 0 stands for obj-2, beta, which was switched off. It must be written out as 0: a missing
    // key would read as -1 and fail.
    for (long i = 0; i < 4; ++i) {
        dictionary *pd = saved_sub(i);
        ASSERT_NE(pd, nullptr) << i;
        EXPECT_EQ(saved_long(pd, "showontab", -1), expected[i]) << "box " << i + 1;
    }
    object_free(outer);

    // This makes a second save of its own, so it does not depend on the dictionary checked above.
    jpatcher *again = reopen(top);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(tab_names(again), before);
    object_free(again);
}

// A subpatcher that shows tabs of its own lists itself as their root; saved and read
// back, it must not turn up among its parent's tabs.
TEST_F(PatcherTabsTest, ASubpatcherShowingTabsStaysOffItsParentsTabsWhenReadBack)
{
    const char *json = R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "p host", "patching_rect": [20, 20, 60, 22],
                 "patcher": {"boxes": [
                   {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "p child",
                            "patching_rect": [20, 20, 60, 22], "patcher": {"showontab": 1, "boxes": []}}}]}}}]}})";
    dictionary *d = parse(json);
    atom a;
    atom_setobj(&a, d);
    auto *doc = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    ASSERT_NE(doc, nullptr);
    auto *host = reinterpret_cast<jpatcher *>(sub(doc, "obj-1"));
    // The host's list holds itself as root and its child. The document's own count is still 0,
    // because the host has no showontab flag.
    EXPECT_EQ(tab_names(host), (Names{"host (root)", "child"}));
    EXPECT_EQ(jpatcher_gettabcount(doc), 0);

    jpatcher *again = reopen(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(jpatcher_gettabcount(again), 0);
    // Checks that the host kept its tabs as well, so the 0 above cannot come from tabs simply
    // being lost in the save.
    EXPECT_EQ(tab_names(reinterpret_cast<jpatcher *>(sub(again, "obj-1"))), (Names{"host (root)", "child"}));
    object_free(again);
    object_free(doc);
}

}  // namespace
