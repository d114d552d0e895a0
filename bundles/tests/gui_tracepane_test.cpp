// The message debug window under the launcher's private X server, over frames pushed
// on this thread's message stack: shown through the function bound to
// "tracepane_show", it lists the frames with the newest in the special-row colour,
// enables its commands while a frame is selected, reveals a frame's sender on a double
// click in the Sender column, and keeps its place across a close as its preference
// reports. The window goes to the pictures.
#include <gtest/gtest.h>

#include <string>

#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/msgdebug.h"
#include "ruv/prefs.h"
#include "tablelens_support.h"

using namespace lens_test;

namespace {

using ShowFn = void (*)(long);

void load_tracepane()
{
    static bool done = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0) {
            path_addpath(bundles, 0, 0);
            external_load("tracepane.rvq", bundles, nullptr);
        }
        return true;
    }();
    (void)done;
}

ShowFn show_fn()
{
    return reinterpret_cast<ShowFn>(reinterpret_cast<void *>(S("tracepane_show")->thing));
}

std::string rect_pref()
{
    long ac = 0;
    atom *av = nullptr;
    if (preferences_getatoms(S("tracepane_rect"), &ac, &av) != 0) return "none";
    const std::string text = text_of(ac, av);
    if (av) sysmem_freeptr(av);
    return text;
}

// The registered window patcher whose view the instance owns.
object *owned_window(object *instance)
{
    object *found = nullptr;
    long n = 0;
    symbol **names = nullptr;
    object_register_getnames(S("nobox"), &n, &names);
    for (long i = 0; i < n && !found; ++i) {
        auto *o = static_cast<object *>(object_findregistered(S("nobox"), names[i]));
        object *view = o && object_classname(o) == S("jpatcher") ? jpatcher_get_firstview(o) : nullptr;
        if (view && object_attr_getobj(view, S("owner")) == instance) found = o;
    }
    if (names) sysmem_freeptr(names);
    return found;
}

std::string rect_text(const rect &r)
{
    atom a[4];
    atom_setfloat(a, r.x);
    atom_setfloat(a + 1, r.y);
    atom_setfloat(a + 2, r.width);
    atom_setfloat(a + 3, r.height);
    return text_of(4, a);
}

}  // namespace

class GuiTracePane : public LensTest {
protected:
    void SetUp() override
    {
        LensTest::SetUp();
        load_tracepane();
        stack_ = msg_stack_current();
        // The frames' objects: boxes of a patcher that has no window yet.
        for (const char *text : {"@ruvclass newobj @text \"t b\" @patching_rect 10 10 40 22",
                                 "@ruvclass newobj @text \"pack 0 0\" @patching_rect 10 60 60 22"}) {
            object *b = newobject_sprintf(patcher_, "%s", text);
            ASSERT_NE(b, nullptr) << text;
            objects_.push_back(jbox_get_object(b));
        }
        atom one;
        atom_setlong(&one, 7);
        for (const char *sel : {"bang", "int", "list"}) {
            t_msg_stack_node *n = msg_stack_push(stack_, objects_[1], S(sel), 1, &one);
            ASSERT_NE(n, nullptr);
            n->sender = objects_[0];
        }
    }
    void TearDown() override
    {
        if (object *w = window()) object_free(w);
        for (int i = 0; i < 3; ++i) msg_stack_pop(stack_);
        if (instance_) object_free(instance_);
        LensTest::TearDown();
    }
    object *window() const { return instance_ ? owned_window(instance_) : nullptr; }

    t_msg_stack *stack_ = nullptr;
    std::vector<object *> objects_;
    object *instance_ = nullptr;
};

TEST_F(GuiTracePane, ListsTheFramesAndKeepsItsPlace)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ShowFn show = show_fn();
    ASSERT_NE(show, nullptr) << "loading the bundle binds the show function";
    EXPECT_EQ(rect_pref(), "200.000 200.000 500.000 580.000");

    instance_ = static_cast<object *>(object_new_typed(S("nobox"), S("tracepane"), 0, nullptr));
    ASSERT_NE(instance_, nullptr);
    EXPECT_EQ(object_new_typed(S("nobox"), S("tracepane"), 0, nullptr), nullptr) << "one instance at most";
    show(1);
    // The window's view is owned by the instance; its one box is the table.
    object *patcher = owned_window(instance_);
    ASSERT_NE(patcher, nullptr) << "the window is owned by the instance";
    EXPECT_EQ(object_attr_getsym(patcher, S("title")), S("Debug Window"));
    object *box = jpatcher_get_firstobject(patcher);
    ASSERT_NE(box, nullptr);
    object *table = jbox_get_object(box);
    ASSERT_EQ(object_classname(table), S("tablelens"));
    jdataview *dv = view_of(table);
    EXPECT_EQ(jdataview_getnumrows(dv), 3);
    EXPECT_EQ(jdataview_getnumcolumns(dv), 7);

    // The newest frame is the special row.
    jrgba c{};
    using RowColour = void (*)(object *, void *, long, jrgba *);
    reinterpret_cast<RowColour>(zgetfn(table, S("getrowcolor")))(table, rowid(3), 1, &c);
    EXPECT_NEAR(c.red, 0.23, 1e-9);
    EXPECT_NEAR(c.green, 0.71, 1e-9);
    EXPECT_NEAR(c.blue, 0.6, 1e-9);
    char text[64];
    using CellText = void (*)(object *, symbol *, void *, char *, long);
    reinterpret_cast<CellText>(zgetfn(table, S("getcelltext")))(table, S("messagesym"), rowid(2), text,
                                                                sizeof text);
    EXPECT_STREQ(text, "int");

    // Commands follow the selection; a refresh drops it.
    for (const char *cmd : {"dialog_sender", "dialog_receiver", "reveal_sender", "reveal_receiver"})
        EXPECT_EQ(object_commandenabled(instance_, S(cmd)), 0) << cmd;
    EXPECT_EQ(object_handlecommand(instance_, S("reveal_sender"), 0, nullptr, nullptr), -1);
    call_selected(table, "selected", "messagesym", 2);
    for (const char *cmd : {"dialog_sender", "dialog_receiver", "reveal_sender", "reveal_receiver"})
        EXPECT_EQ(object_commandenabled(instance_, S(cmd)), 1) << cmd;
    show(1);
    EXPECT_EQ(object_commandenabled(instance_, S("reveal_sender")), 0);

    // A double click on a Message cell does nothing; on a Sender cell it reveals the sender.
    call_selected(table, "doubleclick", "messagesym", 1);
    EXPECT_EQ(jpatcher_get_firstview(patcher_), nullptr);
    call_selected(table, "doubleclick", "senderclasssym", 1);
    EXPECT_NE(jpatcher_get_firstview(patcher_), nullptr) << "the sender's patcher is shown";

    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); }));
    ruvtest::run_loop(150);
    ruvtest::write_component_picture(*canvas, "tracepane_window.png");

    // The preference reads the open window's place; a closed window comes back there.
    rect r{};
    ASSERT_EQ(object_attr_get_rect(view, S("rect"), &r), 0);
    EXPECT_EQ(rect_pref(), rect_text(r));
    object_free(patcher);
    EXPECT_EQ(rect_pref(), rect_text(r));
    show(0);
    object *again = owned_window(instance_);
    ASSERT_NE(again, nullptr);
    rect r2{};
    object_attr_get_rect(jpatcher_get_firstview(again), S("rect"), &r2);
    EXPECT_EQ(rect_text(r2), rect_text(r));
    table = jbox_get_object(jpatcher_get_firstobject(again));
    EXPECT_EQ(jdataview_getnumrows(view_of(table)), 3);
}
