// The Mappings window under the launcher's private X server: the tab it opens on and
// how the tab and learn mode follow each other, the cells of each column for MIDI and
// key mappings (texts, values, menus, which cells can be edited), edits through the
// mapping table's undoable operations with bad texts refused, undo and redo only for
// mapping steps, deleting selected or all rows as one step, and rows that stay
// readable while the table has already dropped their mappings.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "gui_display.h"
#include "ruv/internals.h"
#include "parameter_map_fixture.h"
#include "ruv/jcolor.h"
#include "ruv/linklist.h"
#include "ruv/undomanager.h"

namespace paramtest {

namespace {

class GuiParameterMapWindow : public MapPatcher {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        MapPatcher::SetUp();
        set_up_ = true;
        jdataview_initclass();
        internals_initclass();  // the selector is a "tab" box
        paramwindows_initclass();
        for (const char *name : {"level", "fine", "gain"})
            ASSERT_NE(named(name, PARAM_TYPE_FLOAT, 0, 100), nullptr);
    }
    void TearDown() override
    {
        if (!set_up_) return;
        MapPatcher::TearDown();
        ruvtest::run_loop(20);
    }
    // A mapping made as a learned one is, with its source's flags.
    long add(const char *srctype, const char *srcname, const char *dst, long flags)
    {
        _parameter_mapinfo m;
        parameter_mapinfo_init(&m);
        m.srctype = S(srctype);
        m.srcname = S(srcname);
        m.dstname = S(dst);
        m.max = 100;
        m.flags = static_cast<_parameter_map_flags>(flags);
        dictionary *d = parameter_mapinfo_todictionary(&m, 1);
        const long r = jpatchercontroller_mapping_create(controller(), d, 1);
        object_free(d);
        later();
        return r;
    }
    // Opens the window and finds its table.
    void open()
    {
        window_ = parameter_map_showmappings(pat());
        ASSERT_NE(window_, nullptr);
        view_ =
            static_cast<object *>(object_method(window_, S("makepatcherview"), reinterpret_cast<void *>(0)));
        ASSERT_NE(view_, nullptr);
        object_method(view_, S("vis"));
        object *box = nullptr;
        object_method(window_, S("getviewer"), &box);
        ASSERT_NE(box, nullptr);
        dv_ = static_cast<jdataview *>(object_attr_getobj(box, S("dv")));
        ASSERT_NE(dv_, nullptr);
        tab_ = find_tab();
        ASSERT_NE(tab_, nullptr);
        settle();
    }
    object *find_tab()
    {
        object *wp = patcherview_get_patcher(view_);
        for (object *b = jpatcher_get_firstobject(wp); b; b = jbox_get_nextobject(b))
            if (jbox_get_ruvclass(b) == S("tab")) return b;
        return nullptr;
    }
    // The table is refilled on the low-priority queue.
    static void settle() { ruvtest::run_loop(40); }
    std::vector<void *> rows()
    {
        std::vector<void *> out;
        void **all = jdataview_getallrows(dv_);
        const long n = jdataview_getnumrows(dv_);
        for (long i = 0; all && i < n; ++i) out.push_back(all[i]);
        if (all) sysmem_freeptr(all);
        return out;
    }
    void *row(const char *dst)
    {
        for (void *r : rows())
            if (text("parameter", r) == dst) return r;
        return nullptr;
    }
    // Each row as "source parameter", in text order.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        for (void *r : rows()) out.push_back(text("source", r) + " " + text("parameter", r));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string text(const char *col, void *r)
    {
        char buf[256] = "?";
        jdataview_getcelltext(dv_, S(col), r, buf, sizeof buf);
        return buf;
    }
    void set(const char *col, void *r, atom a)
    {
        later();
        jdataview_setcellvalue(dv_, S(col), r, 1, &a);
        settle();
    }
    void set_text(const char *col, void *r, const char *value)
    {
        atom a;
        atom_setsym(&a, S(value));
        set(col, r, a);
    }
    void set_number(const char *col, void *r, double value)
    {
        atom a;
        atom_setfloat(&a, value);
        set(col, r, a);
    }
    void command(const char *name)
    {
        later();
        atom result{};
        object_handlecommand(window_, S(name), 0, nullptr, &result);
        settle();
    }
    bool enabled(const char *name) { return object_commandenabled(window_, S(name)) != 0; }
    std::string activetab() { return object_attr_getsym(tab_, S("activetabname"))->name; }
    std::string learning()
    {
        symbol *type = nullptr;
        return parameter_map_ismapping(pat(), &type, nullptr) && type ? type->name : "";
    }
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(controller())); }

    bool set_up_ = false;
    object *window_ = nullptr;
    object *view_ = nullptr;
    object *tab_ = nullptr;
    jdataview *dv_ = nullptr;
};

}  // namespace

TEST_F(GuiParameterMapWindow, OpensOnTheTabOfItsMappingsAndFollowsLearnMode)
{
    ASSERT_EQ(add("key", "0.modifiers.97.code.key", "level", 1), 0);
    open();
    symbol *name = object_attr_getsym(pat(), S("name"));
    EXPECT_EQ(std::string(object_attr_getsym(patcherview_get_patcher(view_), S("title"))->name),
              std::string("Mappings in ") + (name ? name->name : ""));
    EXPECT_EQ(object_attr_getsym(patcherview_get_patcher(view_), S("toolbarid")), S("mappings_notitle"));
    // Only key mappings: the window opens on them.
    EXPECT_EQ(activetab(), "Keyboard");
    EXPECT_EQ(shown(), (std::vector<std::string>{"a level"}));
    // A second request answers the same window.
    EXPECT_EQ(parameter_map_showmappings(pat()), window_);

    // Learning MIDI switches the tab; changing the tab switches what is learned.
    ASSERT_EQ(add("midi", "7.ctrl.0.chan.midi", "fine", 2), 0);
    settle();
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 1), 0);
    settle();
    EXPECT_EQ(activetab(), "MIDI");
    EXPECT_EQ(shown(), (std::vector<std::string>{"CC#7/1 fine"}));
    object_attr_setlong(tab_, S("activetab"), 1);
    settle();
    EXPECT_EQ(learning(), "key");
    EXPECT_EQ(shown(), (std::vector<std::string>{"a level"}));
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 0), 0);
    // Off, a change of tab only filters.
    object_attr_setlong(tab_, S("activetab"), 0);
    settle();
    EXPECT_EQ(learning(), "");
    EXPECT_EQ(shown(), (std::vector<std::string>{"CC#7/1 fine"}));

    // Selecting a row gives its parameter the learning focus (seen by a canvas).
    atom av[2];
    atom_setobj(av, patcher_);
    atom_setsym(av + 1, S(""));
    object *canvasview = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(canvasview, nullptr);
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 1), 0);
    settle();
    jdataview_selectedrow(dv_, row("fine"));
    object *focus = static_cast<object *>(object_method(canvasview, S("getlearningfocusbox")));
    EXPECT_EQ(focus, parameter_api_box_fromparamname(pat(), S("fine")));
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 0), 0);
    object_free(canvasview);
}

TEST_F(GuiParameterMapWindow, CellsShowEachColumnAndGreyWhatCannotBeEdited)
{
    ASSERT_EQ(add("midi", "7.ctrl.0.chan.midi", "level", 2), 0);
    ASSERT_EQ(add("midi", "60.note.1.chan.2.port.midi", "fine", 3), 0);
    ASSERT_EQ(add("key", "3.modifiers.97.code.key", "gain", 1), 0);
    open();
    ASSERT_EQ(rows().size(), 2u);
    struct Cell {
        const char *dst, *col, *text;
        bool editable;
    };
    const Cell cells[] = {
        {"level", "active", "1", true},
        {"level", "type", "midi", false},
        {"level", "source", "CC#7/1", true},
        {"level", "parameter", "level", true},
        {"level", "min", "0.000", true},
        {"level", "max", "100.000", true},
        {"level", "exponent", "1.000", true},
        {"level", "steps", "0", true},
        {"level", "relative", "Off", true},
        {"level", "trigger", "Toggle", true},
        {"level", "pickup", "Off", true},
        // A note is a trigger: no curve and no steps.
        {"fine", "source", "NOTE#60/2/b", true},
        {"fine", "exponent", "1.000", false},
        {"fine", "steps", "0", false},
        {"fine", "relative", "Off", true},
        {"gain", "source", "Cmd+Shift+a", true},
        {"gain", "steps", "0", false},
        // Keys are not 7-bit sources: no relative mode.
        {"gain", "relative", "Off", false},
        {"gain", "trigger", "Toggle", true},
    };
    // Two colours of the theme told apart.
    const jrgba plain{0.1, 0.2, 0.3, 1}, grey{0.6, 0.6, 0.6, 1};
    for (const auto &[name, colour] : {std::pair{"ruvwindow_posttext", plain}, {"inspector_disabled_text", grey}}) {
        if (!jcolor_lookup(S(name))) jcolor_new(S(name), &colour, nullptr, JCOLOR_FLAG_NOOFFCOLOR, nullptr, nullptr);
        jcolor_setcolor(S(name), &colour, nullptr);
    }
    for (const Cell &c : cells) {
        if (c.dst == std::string("gain")) {
            object_attr_setlong(tab_, S("activetab"), 1);
            settle();
        }
        SCOPED_TRACE(std::string(c.dst) + " " + c.col);
        void *r = row(c.dst);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(text(c.col, r), c.text);
        EXPECT_EQ(jdataview_getcelleditable(dv_, S(c.col), r) != 0, c.editable);
        jrgba colour{};
        jdataview_getcelltextcolor(dv_, S(c.col), r, &colour);
        const jrgba &want = c.editable ? plain : grey;
        EXPECT_NEAR(colour.red, want.red, 1e-6);
        EXPECT_NEAR(colour.green, want.green, 1e-6);
    }

    // Values: numbers where the column is numeric, the texts otherwise.
    object_attr_setlong(tab_, S("activetab"), 0);
    settle();
    void *level = row("level");
    ASSERT_NE(level, nullptr);
    struct Value {
        const char *col;
        long type;
        double number;
        const char *sym;
    };
    const Value values[] = {
        {"active", atomtype_long, 1, nullptr},    {"steps", atomtype_long, 0, nullptr},
        {"trigger", atomtype_long, 0, nullptr},   {"max", atomtype_float, 100, nullptr},
        {"exponent", atomtype_float, 1, nullptr}, {"type", atomtype_sym, 0, "midi"},
        {"source", atomtype_sym, 0, "CC#7/1"},    {"parameter", atomtype_sym, 0, "level"},
    };
    for (const Value &v : values) {
        SCOPED_TRACE(v.col);
        atom a[4];
        long n = 4;
        jdataview_getcellvalue(dv_, S(v.col), level, &n, a);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(atom_gettype(a), v.type);
        if (v.sym)
            EXPECT_STREQ(atom_getsym(a)->name, v.sym);
        else
            EXPECT_DOUBLE_EQ(atom_getfloat(a), v.number);
    }
    // The mode menus, item index = mode.
    struct Menu {
        const char *col;
        std::vector<std::string> items;
    };
    const Menu menus[] = {
        {"relative", {"Off", "Tavik User / Arturia REL 2", "Arturia REL 1", "Arturia REL 3"}},
        {"trigger", {"Toggle", "Momentary Switch", "Cycle", "Retrigger"}},
        {"pickup", {"Off", "Pickup", "Scale"}},
    };
    for (const Menu &m : menus) {
        SCOPED_TRACE(m.col);
        atom items[16];
        long n = 16;
        char *on = nullptr;
        long current = -1;
        jdataview_getcellmenu(dv_, S(m.col), level, &n, items, &on, &current);
        std::vector<std::string> got;
        for (long i = 0; i < n; ++i) got.push_back(atom_getsym(items + i)->name);
        EXPECT_EQ(got, m.items);
        if (on) sysmem_freeptr(on);
        long options = 0;
        EXPECT_EQ(jdataview_getcellcomponent(dv_, S(m.col), level, &options, nullptr),
                  JCOLUMN_COMPONENT_MENU);
        EXPECT_EQ(options & 1, 1) << "the menu hands back the chosen index";
    }
    long options = 0;
    EXPECT_EQ(jdataview_getcellcomponent(dv_, S("active"), level, &options, nullptr),
              JCOLUMN_COMPONENT_CHECKBOX);
    EXPECT_EQ(jdataview_getcellcomponent(dv_, S("min"), level, &options, nullptr),
              JCOLUMN_COMPONENT_TEXTLABEL);
    // The columns: labels, widths and the hidden "Type".
    const std::pair<const char *, const char *> labels[] = {
        {"active", "On"}, {"type", "Type"}, {"max", "Vod."}, {"relative", "Relative Mode"}};
    for (const auto &[col, label] : labels) {
        jcolumn *c = jdataview_getnamedcolumn(dv_, S(col));
        ASSERT_NE(c, nullptr) << col;
        EXPECT_STREQ(jcolumn_getlabel(c)->name, label);
    }
    EXPECT_EQ(jdataview_getnumcolumns(dv_), 11);
    EXPECT_FALSE(jcolumn_getvisible(jdataview_getnamedcolumn(dv_, S("type"))));
    EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(dv_, S("trigger"))), 70);
}

TEST_F(GuiParameterMapWindow, EditsAreUndoableAndBadTextIsRefused)
{
    ASSERT_EQ(add("midi", "7.ctrl.0.chan.midi", "level", 2), 0);
    ASSERT_EQ(add("midi", "61.note.0.chan.midi", "fine", 3), 0);
    open();

    // The source, typed in its readable form.
    set_text("source", row("level"), "CC#10/2");
    EXPECT_EQ(srcname("midi", "level"), "10.ctrl.1.chan.midi");
    EXPECT_EQ(text("source", row("level")), "CC#10/2");
    set_text("source", row("level"), "no such source");
    EXPECT_EQ(srcname("midi", "level"), "10.ctrl.1.chan.midi");
    EXPECT_EQ(text("source", row("level")), "CC#10/2");

    // The parameter: another one moves the mapping, an unknown name is refused.
    set_text("parameter", row("level"), "gain");
    EXPECT_FALSE(mapped("midi", "level"));
    EXPECT_EQ(srcname("midi", "gain"), "10.ctrl.1.chan.midi");
    set_text("parameter", row("gain"), "nothing");
    EXPECT_TRUE(mapped("midi", "gain"));
    ASSERT_NE(row("gain"), nullptr);

    // Settings: numbers, menus by index, the check box.
    set_number("min", row("gain"), 5);
    EXPECT_DOUBLE_EQ(mapping("midi", "gain").min, 5);
    set_text("max", row("gain"), "not a number");
    EXPECT_DOUBLE_EQ(mapping("midi", "gain").max, 100);
    atom index;
    atom_setlong(&index, 2);
    set("relative", row("gain"), index);
    EXPECT_EQ(mapping("midi", "gain").relative, 2);
    EXPECT_EQ(text("relative", row("gain")), "Arturia REL 1");
    atom_setlong(&index, 7);
    set("pickup", row("gain"), index);
    EXPECT_EQ(mapping("midi", "gain").pickup, 0) << "an index past the menu changes nothing";
    atom off;
    atom_setlong(&off, 0);
    set("active", row("gain"), off);
    EXPECT_EQ(mapping("midi", "gain").active, 0);
    // A trigger's exponent cannot be edited.
    set_number("exponent", row("fine"), 3);
    EXPECT_DOUBLE_EQ(mapping("midi", "fine").exponent, 1);

    // Undo steps back through the mapping edits (switching a mapping off is no step).
    ASSERT_TRUE(enabled("undo"));
    command("undo");
    EXPECT_EQ(mapping("midi", "gain").relative, 0);
    command("undo");
    EXPECT_DOUBLE_EQ(mapping("midi", "gain").min, 0);
    command("undo");
    EXPECT_TRUE(mapped("midi", "level"));
    EXPECT_FALSE(mapped("midi", "gain"));
    ASSERT_TRUE(enabled("redo"));
    command("redo");
    EXPECT_TRUE(mapped("midi", "gain"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"CC#10/2 gain", "NOTE#61/1 fine"}));

    // With a newer step that is no mapping edit, undo is off here.
    atom target, where[4];
    atom_setobj(&target, parameter_api_box_fromparamname(pat(), S("fine")));
    for (int i = 0; i < 4; ++i) atom_setfloat(where + i, 50.0 + i);
    later();
    ASSERT_EQ(jpatchercontroller_setattr(controller(), 1, &target, S("patching_rect"), -1, 4, where), 0);
    EXPECT_FALSE(enabled("undo"));
}

TEST_F(GuiParameterMapWindow, DeletingSelectedRowsIsOneStepAndRowsOutliveTheirMappings)
{
    ASSERT_EQ(add("midi", "1.ctrl.0.chan.midi", "level", 2), 0);
    ASSERT_EQ(add("midi", "2.ctrl.0.chan.midi", "fine", 2), 0);
    ASSERT_EQ(add("midi", "3.ctrl.0.chan.midi", "gain", 2), 0);
    ASSERT_EQ(add("key", "0.modifiers.98.code.key", "gain", 1), 0);
    open();
    ASSERT_EQ(rows().size(), 3u);
    for (void *r : rows()) jdataview_selectrow(dv_, r, 0);
    ASSERT_EQ(jdataview_selectedrowcount(dv_), 3);
    const std::vector<void *> before = rows();
    const long steps = undos();
    later();
    atom result{};
    object_handlecommand(window_, S("removemap"), 0, nullptr, &result);
    // The table dropped the mappings; the rows still read, until the refill.
    EXPECT_EQ(parameter_map_mapcount_forsource(pat(), S("midi")), 0);
    for (void *r : before) EXPECT_EQ(text("type", r), "midi");
    settle();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(undos(), steps + 1);
    command("undo");
    EXPECT_EQ(shown(), (std::vector<std::string>{"CC#1/1 level", "CC#2/1 fine", "CC#3/1 gain"}));

    // All mappings of every type, as one step.
    command("removeallmaps");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(parameter_map_mapcount_forsource(pat(), S("key")), 0);
    // With nothing left the tab shows no rows of the mappings gone.
    object_attr_setlong(tab_, S("activetab"), 1);
    settle();
    EXPECT_TRUE(rows().empty());
    command("undo");
    EXPECT_EQ(shown(), (std::vector<std::string>{"b gain"}));
    EXPECT_EQ(parameter_map_mapcount_forsource(pat(), S("midi")), 3);
}

TEST_F(GuiParameterMapWindow, TheSideBarFormReplacesTheWindowsView)
{
    ASSERT_EQ(add("midi", "7.ctrl.0.chan.midi", "level", 2), 0);
    open();
    object *side =
        static_cast<object *>(object_method(window_, S("makepatcherview"), reinterpret_cast<void *>(1)));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(object_method(window_, S("getpatcherview")), side);
    // The window's own view went; the table shows in the new one.
    std::vector<object *> views;
    for (object *v = jpatcher_get_firstview(patcherview_get_patcher(side)); v;
         v = patcherview_get_nextview(v))
        views.push_back(v);
    EXPECT_EQ(views, (std::vector<object *>{side}));
    tab_ = nullptr;
    view_ = side;
    tab_ = find_tab();
    ASSERT_NE(tab_, nullptr) << "one selector, made again";
    settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"CC#7/1 level"}));
}

}  // namespace paramtest
