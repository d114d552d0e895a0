// The MIDI Setup window under the launcher's private X server: opened through the MIDI
// system's set-up hook, its table lists the ports of both directions, answers the
// cells the table view asks for, writes every change into the port record, follows
// the manager's notices, and keeps its rectangle for the run.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmidi.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The window's patcher, found among the registered patchers by its title.
object *window()
{
    long count = 0;
    symbol **names = nullptr;
    if (object_register_getnames(S("nobox"), &count, &names) != 0 || !names) return nullptr;
    object *found = nullptr;
    for (long i = 0; i < count && !found; ++i) {
        auto *o = static_cast<object *>(object_findregistered(S("nobox"), names[i]));
        if (o && object_classname(o) == S("jpatcher") && object_attr_getsym(o, S("title")) == S("MIDI Setup"))
            found = o;
    }
    sysmem_freeptr(names);
    return found;
}

object *viewer()
{
    object *w = window();
    object *box = w ? jpatcher_get_firstobject(w) : nullptr;
    return box ? jbox_get_object(box) : nullptr;
}

jdataview *view()
{
    object *v = viewer();
    return v ? static_cast<jdataview *>(object_attr_getobj(v, S("dv"))) : nullptr;
}

// The section of that name, or null.
void *section(const char *name)
{
    jdataview *dv = view();
    for (long i = 0, n = dv ? jdataview_numsections(dv) : 0; i < n; ++i)
        if (jdataview_section_getname(dv, jdataview_getnthsection(dv, i)) == S(name))
            return jdataview_getnthsection(dv, i);
    return nullptr;
}

std::vector<void *> rows(const char *name)
{
    jdataview *dv = view();
    void *s = section(name);
    if (!dv || !s) return {};
    long n = 0;
    void **all = jdataview_section_getallrows(dv, s, &n);
    std::vector<void *> out(all, all + n);
    if (all) sysmem_freeptr(all);
    return out;
}

std::string text(const char *col, void *row)
{
    char t[256] = "";
    jdataview_getcelltext(view(), S(col), row, t, sizeof t);
    return t;
}

// The row of the named port in its section, or null.
void *row_of(const char *name, bool input)
{
    for (void *r : rows(input ? "Inputs" : "Outputs"))
        if (text("name", r) == name) return r;
    return nullptr;
}

// The window comes to the front from the main thread's queue.
void settle()
{
    for (int i = 0; i < 5; ++i) sched_dequeue();
}

void set(const char *col, void *row, long value)
{
    atom a;
    atom_setlong(&a, value);
    jdataview_setcellvalue(view(), S(col), row, 1, &a);
}

class GuiMidiSetupWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        jpatcher_api_init();
        internals_initclass();
        sysmidi_init();
        keys_ = sysmidi_createport(sysmidi_uniqueid(), 0, S("Test Keys"), nullptr, 1, 5);
        pads_ = sysmidi_createport(sysmidi_uniqueid(), 0, S("Test Pads"), nullptr, 1, 5);
        synth_ = sysmidi_createport(sysmidi_uniqueid(), 0, S("Test Synth"), nullptr, 0, 5);
        keys_->data2 = 4;  // no device: italic
    }
    void TearDown() override
    {
        if (object *w = window()) object_free(w);
    }
    static midiportinfo *keys_, *pads_, *synth_;
};

midiportinfo *GuiMidiSetupWindow::keys_ = nullptr;
midiportinfo *GuiMidiSetupWindow::pads_ = nullptr;
midiportinfo *GuiMidiSetupWindow::synth_ = nullptr;

TEST_F(GuiMidiSetupWindow, ListsThePortsAndWritesEveryChangeIntoThem)
{
    sysmidi_setup();  // the manager's "open" and the application's "midisetup" come here
    settle();
    ASSERT_NE(window(), nullptr);
    ASSERT_NE(jpatcher_get_firstview(window()), nullptr);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(object_classname(viewer()), S("deviceviewer"));
    EXPECT_NE(section("Inputs"), nullptr);
    EXPECT_NE(section("Outputs"), nullptr);
    void *keys = row_of("Test Keys", true), *pads = row_of("Test Pads", true), *synth = row_of("Test Synth", false);
    ASSERT_TRUE(keys && pads && synth);
    EXPECT_EQ(row_of("Test Synth", true), nullptr);

    // Components of the cells.
    long options = -1;
    EXPECT_EQ(jdataview_getcellcomponent(view(), S("enable"), keys, &options, nullptr), JCOLUMN_COMPONENT_CHECKBOX);
    EXPECT_EQ(jdataview_getcellcomponent(view(), S("mappingenable"), keys, &options, nullptr),
              JCOLUMN_COMPONENT_CHECKBOX);
    EXPECT_EQ(jdataview_getcellcomponent(view(), S("abbrev"), keys, &options, nullptr), JCOLUMN_COMPONENT_MENU);
    EXPECT_EQ(options, 9);
    EXPECT_EQ(jdataview_getcellcomponent(view(), S("offset"), keys, &options, nullptr), JCOLUMN_COMPONENT_MENU);

    // Letters: a letter another input holds, and the row's own, are disabled.
    set("abbrev", keys, 2);
    pads_->abbrev = 3;
    EXPECT_EQ(keys_->abbrev, 2);
    EXPECT_EQ(text("abbrev", keys), "b");
    atom items[40];
    long n = 40, current = -1;
    char *enabled = nullptr;
    jdataview_getcellmenu(view(), S("abbrev"), keys, &n, items, &enabled, &current);
    ASSERT_EQ(n, 27);
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(atom_getsym(items), S("_"));
    EXPECT_EQ(atom_getsym(items + 26), S("z"));
    EXPECT_EQ(current, 2);
    EXPECT_EQ(std::string(enabled, enabled + 5), std::string("\1\1\0\0\1", 5));
    sysmem_freeptr(enabled);
    set("abbrev", keys, 3);  // held by the other input: refused
    EXPECT_EQ(keys_->abbrev, 2);
    set("abbrev", keys, 0);
    EXPECT_EQ(text("abbrev", keys), "-");

    // Offsets: item 2 stores 32, shown as the text 32 and the menu's third item.
    set("offset", synth, 2);
    EXPECT_EQ(synth_->offset, 32);
    EXPECT_EQ(text("offset", synth), "32");
    n = 40;
    enabled = nullptr;
    jdataview_getcellmenu(view(), S("offset"), synth, &n, items, &enabled, &current);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(atom_getsym(items + 19), S("304"));
    EXPECT_EQ(current, 2);
    if (enabled) sysmem_freeptr(enabled);

    // Switches.
    set("enable", pads, 0);
    EXPECT_EQ(pads_->enabled, 0);
    set("mappingenable", pads, 1);
    EXPECT_EQ(pads_->mappingenable, 1);
    set("enable", pads, 1);
    long count = 0;
    atom value;
    jdataview_getcellvalue(view(), S("enable"), pads, &count, &value);
    EXPECT_EQ(atom_getlong(&value), 1);

    // Italics for ports of no device.
    long style = 0, second = 0;
    jdataview_getcelltextstyle(view(), S("name"), keys, &style, &second);
    EXPECT_EQ(style, 2);
    style = 0;
    jdataview_getcelltextstyle(view(), S("name"), pads, &style, &second);
    EXPECT_EQ(style, 0);

    // For a person to look at: the window as it stands.
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component *c = desktop.getComponent(i); c && c->getName() == "MIDI Setup")
            ruvtest::write_component_picture(*c, "midisetup_window.png");
}

TEST_F(GuiMidiSetupWindow, FollowsTheManagerAndKeepsItsPlace)
{
    midisetup_show();
    settle();
    object *first = window();
    ASSERT_NE(first, nullptr);
    midisetup_show();
    EXPECT_EQ(window(), first) << "one window only";

    // A port the system adds shows up when a driver reports the change.
    midiportinfo *extra = sysmidi_createport(sysmidi_uniqueid(), 0, S("Test Extra"), nullptr, 1, 5);
    EXPECT_EQ(row_of("Test Extra", true), nullptr);
    object_notify(sysmidi_getinstance(), S("sysmidi_changed"), nullptr);
    EXPECT_NE(row_of("Test Extra", true), nullptr);
    // And goes when its driver deletes it.
    extra->deletemark = 1;
    sysmidi_deletemarked(1);
    EXPECT_EQ(row_of("Test Extra", true), nullptr);
    EXPECT_NE(row_of("Test Keys", true), nullptr);

    // "autosetup" redraws through the bound function.
    EXPECT_EQ(S("midisetup_invalidate")->thing, reinterpret_cast<object *>(reinterpret_cast<void *>(&midisetup_invalidate)));
    midisetup_invalidate();

    // Moved, closed and opened again: where it was.
    object *pv = jpatcher_get_firstview(first);
    ASSERT_NE(pv, nullptr);
    rect moved{340, 160, 420, 380};
    object_attr_set_rect(pv, S("rect"), &moved);
    rect now{};
    object_attr_get_rect(pv, S("rect"), &now);
    object_free(first);
    EXPECT_EQ(window(), nullptr);
    midisetup_show();
    ASSERT_NE(window(), nullptr);
    settle();
    ASSERT_NE(jpatcher_get_firstview(window()), nullptr);
    rect again{};
    object_attr_get_rect(jpatcher_get_firstview(window()), S("rect"), &again);
    EXPECT_DOUBLE_EQ(again.x, now.x);
    EXPECT_DOUBLE_EQ(again.y, now.y);
    EXPECT_DOUBLE_EQ(again.width, now.width);
    EXPECT_DOUBLE_EQ(again.height, now.height);
}

}  // namespace
