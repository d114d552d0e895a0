// The watchpoints window under the launcher's private X server: opened by
// tapcontroller_show (also found by name), it lists every watchpoint, its view's owner
// is the controller, hiding it saves the column widths to "tapwindow.ruvpref" and a
// window made again restores them; watchpoints made or freed while it is closed
// still add and remove their rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/wiretap.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

class GuiWatchpointsWindow : public testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        internals_initclass();
        wiretap_initclass();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        for (const char *b : {"@ruvclass newobj @text \"t i\" @varname A @patching_rect 10 20 40 22",
                              "@ruvclass newobj @text \"pack 0 0 0\" @varname P @patching_rect 10 90 60 22"})
            ASSERT_NE(newobject_sprintf(patcher_, "%s", b), nullptr) << b;
        auto *p = reinterpret_cast<jpatcher *>(patcher_);
        for (long in = 0; in < 3; ++in)
            cords_[in] = jpatcher_doconnectobj(p, jpatcher_getboxfromvarname(p, S("A")), 0,
                                               jpatcher_getboxfromvarname(p, S("P")), in);
    }
    void TearDown() override
    {
        if (object *w = window()) object_free(w);
        if (patcher_) object_free(patcher_);
    }
    void watch(int i, long flags)
    {
        atom a[2];
        atom_setlong(a, 0);
        atom_setlong(a + 1, flags);
        object_attr_setvalueof(cords_[i], S("wiretap_info"), 2, a);
    }
    static object *window() { return tapviewer_get() ? jbox_get_patcher(tapviewer_get()) : nullptr; }
    static jdataview *view()
    {
        return static_cast<jdataview *>(object_attr_getobj(tapviewer_get(), S("dv")));
    }

    object *patcher_ = nullptr;
    object *cords_[3] = {};
};

}  // namespace

TEST_F(GuiWatchpointsWindow, OpensWithEveryWatchpointAndKeepsItsColumnWidths)
{
    watch(0, 1);
    watch(1, 3);
    // Found by name as well.
    auto show = reinterpret_cast<void (*)(void)>(reinterpret_cast<void *>(S("tapcontroller_show")->thing));
    ASSERT_EQ(show, &tapcontroller_show);
    show();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(object_attr_getsym(window(), S("title")), S("Watchpoints"));
    EXPECT_EQ(tapviewer_rowcount(), 2);
    object *pv = jpatcher_get_firstview(window());
    ASSERT_NE(pv, nullptr);
    object *controller = static_cast<object *>(object_attr_getobj(pv, S("owner")));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(object_classname(controller), S("tapcontroller"));
    watch(2, 5);
    EXPECT_EQ(tapviewer_rowcount(), 3);
    tapcontroller_redraw();
    wiretap_redraw();

    // Hidden: the widths go to the preference file, a hidden column with width 0.
    jcolumn_setwidth(jdataview_getnamedcolumn(view(), S("count")), 90);
    object_method(controller, S("patcherview_invis"), pv);
    dictionary *saved = nullptr;
    ASSERT_EQ(preferences_readdictionary("tapwindow.ruvpref", &saved), 0);
    ASSERT_NE(saved, nullptr);
    object_free(saved);

    // The window closed: rows still follow their watchpoints.
    object_free(window());
    EXPECT_EQ(tapviewer_get(), nullptr);
    atom off[2];
    atom_setlong(off, 0);
    atom_setlong(off + 1, 0);
    object_attr_setvalueof(cords_[0], S("wiretap_info"), 2, off);
    tapcontroller_show();
    ASSERT_NE(tapviewer_get(), nullptr);
    EXPECT_EQ(tapviewer_rowcount(), 2);
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(view(), S("count"))), 90);
    // Shown again while open: the same window.
    object *same = window();
    tapcontroller_show();
    EXPECT_EQ(window(), same);
    for (int i = 1; i < 3; ++i) object_attr_setvalueof(cords_[i], S("wiretap_info"), 2, off);
    EXPECT_EQ(tapviewer_rowcount(), 0);
}
