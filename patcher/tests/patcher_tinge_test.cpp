// Tinges: a selection in one view of a patcher tints the selected boxes in its other
// unlocked views of the other mode, not while a drag is under way, and the tint of a
// move lasts until the move ends.
#include <string>
#include <vector>

#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::S;

struct TingeView {
    object ob;
    void *obex;
    char locked;
    char presentation;
    long selected;  // how many boxes "selectedboxes" holds
    std::vector<std::string> *heard;
};

ruvclass *g_tingeview = nullptr;

ruv_err get_selected(TingeView *x, void *, long *ac, atom **av)
{
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(x->selected, ac, av, &alloc)) return e;
    // The entries are all the same symbol because only their number is checked: `selected` = 2
    // gives two atoms, and the other view logs "tinge 2".
    for (long k = 0; k < x->selected; ++k) atom_setsym(*av + k, S("obj-1"));
    *ac = x->selected;
    return RUV_ERR_NONE;
}

// The symbol returned here names the tint. The patcher hands it back through "fadetinge", which is
// how "fade tint-1" ends up in the log.
void *view_tinge(TingeView *x, long count, atom *, void *, void *, void *, long keep)
{
    x->heard->push_back("tinge " + std::to_string(count) + (keep ? " keep" : ""));
    return S("tint-1");
}

void view_fadetinge(TingeView *x, symbol *s)
{
    x->heard->push_back(std::string("fade ") + s->name);
}

void view_free(TingeView *x)
{
    // The list was made with new in tingeview_new, since object_alloc runs no C++ constructors, so
    // it has to be deleted by hand.
    delete x->heard;
}

object *tingeview_new(char locked, char presentation, long selected)
{
    // The class is registered on the first call and kept in a global; later calls only allocate
    // from it.
    if (!g_tingeview) {
        ruvclass *c = class_new("tingetestview", nullptr, reinterpret_cast<method>(view_free),
                                sizeof(TingeView), nullptr, 0);
        class_obexoffset_set(c, offsetof(TingeView, obex));
        class_addattr(c,
                      attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(TingeView, locked)));
        class_addattr(c, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr,
                                         offsetof(TingeView, presentation)));
        class_addattr(c, attr_offset_array_new("selectedboxes", S("atom"), 1024, 0,
                                               reinterpret_cast<method>(get_selected), nullptr, 0, 0));
        class_addmethod(c, reinterpret_cast<method>(view_tinge), "tinge", atomtype_cant, 0);
        class_addmethod(c, reinterpret_cast<method>(view_fadetinge), "fadetinge", atomtype_cant, 0);
        class_register(S("nobox"), c);
        g_tingeview = c;
    }
    auto *x = static_cast<TingeView *>(object_alloc(g_tingeview));
    x->locked = locked;
    x->presentation = presentation;
    x->selected = selected;
    x->heard = new std::vector<std::string>();
    return reinterpret_cast<object *>(x);
}

std::vector<std::string> &heard(object *v)
{
    return *reinterpret_cast<TingeView *>(v)->heard;
}

class PatcherTinge : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(p, nullptr);
        // The selecting view patches; the others: presenting, presenting but locked,
        // and patching like it.
        views = {tingeview_new(0, 0, 2), tingeview_new(0, 1, 0), tingeview_new(1, 1, 0),
                 tingeview_new(0, 0, 0)};
        for (object *v : views) jpatcher_linkview(p, v);
    }
    void TearDown() override
    {
        // Views are unlinked before they are freed, and both happen while the patcher still
        // exists.
        for (object *v : views) {
            jpatcher_unlinkview(p, v);
            object_free(v);
        }
        object_free(p);
        PatcherTest::TearDown();
    }
    void tell(symbol *msg, bool selection = false)
    {
        // Only the selection message carries the attribute object; the drag and move messages are
        // sent with null.
        object *data = selection ? object_attr_get(views[0], S("selectedboxes")) : nullptr;
        object_method(p, S("notify"), S("nobox"), msg, views[0], data);
    }
    jpatcher *p = nullptr;
    std::vector<object *> views;
};

TEST_F(PatcherTinge, ASelectionTintsOnlyUnlockedViewsOfTheOtherMode)
{
    tell(S("attr_modified"), true);
    EXPECT_EQ(heard(views[1]), std::vector<std::string>{"tinge 2"});
    EXPECT_TRUE(heard(views[2]).empty()) << "locked";
    EXPECT_TRUE(heard(views[3]).empty()) << "same mode";
    EXPECT_TRUE(heard(views[0]).empty()) << "the view itself";

    // Nothing while a drag lasts; its end tints.
    heard(views[1]).clear();
    tell(S("startdrag"));
    tell(S("attr_modified"), true);
    EXPECT_TRUE(heard(views[1]).empty());
    // This message carries no attribute, so the count of 2 can only come from the selection
    // views[0] still reports.
    tell(S("enddrag"));
    EXPECT_EQ(heard(views[1]), std::vector<std::string>{"tinge 2"});

    // An empty selection tints nothing.
    heard(views[1]).clear();
    // The field is changed directly; get_selected then reports zero boxes the next time the
    // attribute is read.
    reinterpret_cast<TingeView *>(views[0])->selected = 0;
    tell(S("attr_modified"), true);
    EXPECT_TRUE(heard(views[1]).empty());
}

TEST_F(PatcherTinge, AMoveKeepsItsTintUntilItEnds)
{
    tell(S("startmoveboxes"));
    EXPECT_EQ(heard(views[1]), std::vector<std::string>{"tinge 2 keep"});
    tell(S("endmoveboxes"));
    EXPECT_EQ(heard(views[1]), (std::vector<std::string>{"tinge 2 keep", "fade tint-1"}));
    // The first end used up the tint, so the list stays at two entries: one tinge and one fade.
    tell(S("endmoveboxes"));  // nothing left to fade
    EXPECT_EQ(heard(views[1]).size(), 2u);
}

}  // namespace
