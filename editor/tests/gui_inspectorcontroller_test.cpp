// The floating inspector window under the private X server: opened for a view's
// selection through the C API and the view's "inspector" message, its window patcher,
// tab bar, line and attribute list read back; the rules of when it rebuilds, its
// layout and title, following the patcher when nothing is selected, the search, the
// commands' enablers and check marks, the inspector's hidden preferences, the
// category menu that a drag onto the All tab pops up, and the forced selection check
// after an inspected object switches its parameter mode. The window is written as
// pictures/inspector_window.png.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "box_view_support.h"
#include "editor/inspector/inspector_records.h"
#include "editor/inspector/jinspector_internal.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/jcommand.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/objectlist.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "x_input.h"

namespace {

using namespace std::chrono_literals;

using editortest::ShownPatcher;

symbol *S(const char *s)
{
    return gensym(s);
}

object *obj_attr(object *x, const char *name)
{
    return x ? static_cast<object *>(object_attr_getobj(x, S(name))) : nullptr;
}

std::vector<atom> as_atoms(std::initializer_list<object *> objs)
{
    std::vector<atom> out;
    for (object *o : objs) {
        atom a;
        atom_setobj(&a, o);
        out.push_back(a);
    }
    return out;
}

void select(object *view, std::initializer_list<object *> boxes)
{
    std::vector<atom> a = as_atoms(boxes);
    object_attr_setvalueof(view, S("selectedboxes"), static_cast<long>(a.size()),
                           a.empty() ? nullptr : a.data());
}

// Boxes of the window patcher by class name.
object *box_of_class(object *patcher, const char *cls)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object *o = jbox_get_object(b); o && object_classname(o) == S(cls)) return b;
    return nullptr;
}

rect patching_rect(object *box)
{
    rect r{};
    if (box) jbox_get_patching_rect(box, &r);
    return r;
}

// Whether the shared inspector's window shows on the screen.
bool inspector_showing()
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component *c = desktop.getComponent(i); c && c->getName() == "inspector" && c->isVisible())
            return true;
    return false;
}

class GuiInspectorController : public testing::Test {
protected:
    void SetUp() override
    {
        showing_ = inspector_showing();
        jpatcher_api_init();
        internals_initclass();
        jdataview_initclass();
        jinspector_initclass();
        shown_ = std::make_unique<ShownPatcher>(false);
        a_ = shown_->box("@ruvclass newobj @text \"t i\" @patching_rect 40 10 60 22");
        b_ = shown_->box("@ruvclass newobj @text pack @patching_rect 40 60 60 22");
        ASSERT_NE(a_, nullptr);
        ASSERT_NE(b_, nullptr);
        ctl_ = inspectorcontroller_shared();
        ASSERT_NE(ctl_, nullptr);
    }
    void TearDown() override
    {
        shown_.reset();
        // The shared controller forgets a freed target and shows nothing.
        if (ctl_) {
            EXPECT_EQ(obj_attr(ctl_, "targetview"), nullptr);
        }
        // The shared inspector's window, shown by the test, is hidden again: left over the
        // screen, it would lie over the windows of later tests in the same process.
        if (!showing_ && ctl_)
            if (object *w = window(); w)
                if (object *v = jpatcher_get_firstview(w)) object_method(v, S("invis"));
    }
    bool showing_ = false;
    object *view() const { return shown_->view(); }
    object *list() const { return obj_attr(ctl_, "inspector"); }
    object *window() const { return obj_attr(ctl_, "patcher"); }
    // Lets the controller follow selection changes (it starts as if a drag were on).
    void endDrag() const { object_notify(view(), S("enddrag"), nullptr); }
    std::vector<object *> inspectees() const
    {
        std::vector<object *> out;
        if (!list()) return out;
        auto *x = reinterpret_cast<t_inspector *>(list());
        for (long i = 0; i < objectlist_count(x->inspectees); ++i)
            out.push_back(objectlist_objects(x->inspectees)[i]);
        return out;
    }

    std::unique_ptr<ShownPatcher> shown_;
    object *a_ = nullptr, *b_ = nullptr, *ctl_ = nullptr;
};

TEST_F(GuiInspectorController, OpensTheSelectionWithTabBarListAndTitle)
{
    select(view(), {a_, b_});
    object *own = inspectorcontroller_open(view(), 0, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(obj_attr(own, "owner"), ctl_);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(jpatcher_get_firstview(window()), own);
    EXPECT_EQ(inspectees(), (std::vector<object *>{a_, b_}));
    EXPECT_EQ(object_attr_getsym(window(), S("title")), S("multiple objects inspector"));
    EXPECT_EQ(object_attr_getsym(window(), S("toolbarid")), S("inspectorwindow"));
    object *tab = obj_attr(ctl_, "tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(object_classname(tab), S("tab"));
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(tab, S("tabs"), &ac, &av), RUV_ERR_NONE);
    std::vector<std::string> names;
    for (long i = 0; i < ac; ++i) names.push_back(atom_getsym(av + i)->name);
    sysmem_freeptr(av);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "Basic");
    EXPECT_EQ(names[1], "Layout");
    EXPECT_EQ(names[2], "Recent");
    EXPECT_EQ(names[3].rfind("All", 0), 0u);
    EXPECT_EQ(object_attr_getobj(list(), S("controller")), ctl_);
    EXPECT_EQ(object_attr_getsym(list(), S("varname")), S("insp"));
    EXPECT_EQ(object_attr_getlong(list(), S("boxtarget")), 1);

    // The view's own "inspector" message with one box.
    atom one = as_atoms({a_})[0], result;
    object_method_typed(view(), S("inspector"), 1, &one, &result);
    EXPECT_EQ(inspectees(), (std::vector<object *>{a_}));
    const std::string cls = object_classname(jbox_get_object(a_))->name;
    EXPECT_EQ(object_attr_getsym(window(), S("title")), S((cls + " inspector").c_str()));

    object *canvas = nullptr;
    object_method(own, S("getcomponent"), &canvas);
    if (auto *c = reinterpret_cast<juce::Component *>(canvas))
        ruvtest::write_component_picture(*c, "inspector_window.png");
}

TEST_F(GuiInspectorController, RebuildsOnlyForOtherObjectsOrOrder)
{
    std::vector<atom> ab = as_atoms({a_, b_}), ba = as_atoms({b_, a_});
    ASSERT_EQ(inspectorcontroller_setup(view(), 2, ab.data(), 0), ctl_);
    object *first = list();
    ASSERT_NE(first, nullptr);
    inspectorcontroller_setup(view(), 2, ab.data(), 0);
    EXPECT_EQ(list(), first) << "the same objects in the same order keep the list";
    long matched = reinterpret_cast<intptr_t>(object_method(
        ctl_, S("matchinspectees"), reinterpret_cast<void *>(2L), std::vector<object *>{b_, a_}.data()));
    EXPECT_EQ(matched, 1) << "matching ignores the order";
    inspectorcontroller_setup(view(), 2, ba.data(), 0);
    EXPECT_NE(list(), nullptr);
    EXPECT_EQ(inspectees(), (std::vector<object *>{b_, a_}));

    // Following the view: a change inside a transaction rebuilds once, at its end.
    inspectorcontroller_vis(ctl_, 0);
    select(view(), {b_, a_});
    endDrag();
    EXPECT_EQ(inspectees(), (std::vector<object *>{b_, a_}));
    object_notify(view(), S("begintransaction"), nullptr);
    select(view(), {a_});
    EXPECT_EQ(inspectees(), (std::vector<object *>{b_, a_})) << "nothing changes inside the transaction";
    object_notify(view(), S("endtransaction"), nullptr);
    EXPECT_EQ(inspectees(), (std::vector<object *>{a_}));
    // Dragging boxes holds the list until the drag ends.
    object_notify(view(), S("startdrag"), nullptr);
    select(view(), {b_});
    EXPECT_EQ(inspectees(), (std::vector<object *>{a_}));
    endDrag();
    EXPECT_EQ(inspectees(), (std::vector<object *>{b_}));
}

TEST_F(GuiInspectorController, NothingSelectedShowsThePatcherInTheWindow)
{
    select(view(), {});
    inspectorcontroller_open(view(), 0, 0);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(inspectees(), (std::vector<object *>{shown_->patcher()}));
    EXPECT_EQ(object_attr_getlong(list(), S("boxtarget")), 0);
    object *patcherlist = list();
    inspectorcontroller_checkselection(ctl_, 0);
    EXPECT_EQ(list(), patcherlist) << "the inspected patcher is not rebuilt";
    // "performsearch" filters the rows of the All tab by name or label, ignoring case.
    atom all;
    atom_setlong(&all, 3);
    typedmess(obj_attr(ctl_, "tab"), S("int"), 1, &all);
    atom text;
    atom_setsym(&text, S("RECT"));
    typedmess(ctl_, S("performsearch"), 1, &text);
    auto *x = reinterpret_cast<t_inspector *>(list());
    long shown = 0;
    for (t_attreditor *e : *x->rows) {
        if (!e->shown) continue;
        ++shown;
        symbol *label = object_attr_getlabel(shown_->patcher(), e->name);
        const juce::String words = juce::String(e->name->name) + " " + (label ? label->name : "");
        EXPECT_TRUE(words.containsIgnoreCase("rect")) << e->name->name;
    }
    EXPECT_GT(shown, 0);
}

TEST_F(GuiInspectorController, LaysOutTabBarLineAndList)
{
    select(view(), {a_});
    object *own = inspectorcontroller_open(view(), 0, 0);
    ASSERT_NE(own, nullptr);
    rect r{};
    ASSERT_EQ(object_attr_get_rect(own, S("rect"), &r), RUV_ERR_NONE);
    r.width = 400;
    r.height = 300;
    object_attr_set_rect(own, S("rect"), &r);
    ASSERT_EQ(object_attr_get_rect(own, S("rect"), &r), RUV_ERR_NONE);
    ASSERT_EQ(r.width, 400);
    ASSERT_EQ(r.height, 300);
    inspector_resized(window(), list(), obj_attr(ctl_, "tab"), 30, box_of_class(window(), "vell.line"));
    const rect tab = patching_rect(obj_attr(ctl_, "tab")), lst = patching_rect(list());
    EXPECT_EQ((std::vector<double>{tab.x, tab.y, tab.width, tab.height}),
              (std::vector<double>{0, 0, 400, 30}));
    EXPECT_EQ((std::vector<double>{lst.x, lst.y, lst.width, lst.height}),
              (std::vector<double>{0, 30, 400, 270}));
    // The line, where its class exists (once a test before this one in the same process
    // has loaded the widgets), runs along its box's top, across the tab bar's foot; the
    // widgets' line box is never less than 5 high.
    if (object *line = box_of_class(window(), "vell.line")) {
        const rect l = patching_rect(line);
        EXPECT_EQ((std::vector<double>{l.x, l.y, l.width}), (std::vector<double>{0, 29, 400}));
        EXPECT_GE(l.height, 2);
        EXPECT_LE(l.height, 5);
    }
}

long enabled(object *ctl, const char *command)
{
    return object_commandenabled(ctl, S(command));
}

// The commands whose check marks the tests read, made when no interface file did.
void define_commands()
{
    for (const char *c : {"showheader", "sidebarpatcherinspector", "showattrs", "titleenabler"})
        if (!jcommand_lookup(S(c)))
            jcommand_new(S(c), S(c), S("owner"), S(""), S(""), S(""), S(""), S(""), 1, 0, S(""), S(""), S(""),
                         S(""), S(""), S(""), 0, nullptr);
}

long state(const char *command)
{
    long s = -1;
    jmenu_command_getstate(S(command), &s);
    return s;
}

TEST_F(GuiInspectorController, CommandsEnableAndTick)
{
    define_commands();
    select(view(), {a_});
    inspectorcontroller_open(view(), 0, 0);
    ASSERT_NE(list(), nullptr);
    auto *x = reinterpret_cast<t_inspector *>(list());
    // Without a selected row only the list-wide commands are enabled.
    const struct {
        const char *command;
        long enabled;
    } norow[] = {{"addattr", 1},
                 {"attr_reveal", 1},
                 {"showattrs", 1},
                 {"showheader", 1},
                 {"removeattr", 0},
                 {"copy", 0},
                 {"paste", 0},
                 {"revert", 0},
                 {"freeze", 0},
                 {"attr_ref", 0},
                 {"makeselectedattr", 0},
                 {"closesidebar", 0},
                 {"sidebarpatcherinspector", 1},
                 {"titleenabler", 1}};
    for (const auto &c : norow) EXPECT_EQ(enabled(ctl_, c.command), c.enabled) << c.command;

    // Adding an attribute is a new instance row that may be removed again.
    atom result;
    object_method_typed(ctl_, S("addattr"), 0, nullptr, &result);
    EXPECT_EQ(atom_getlong(&result), 1);
    t_attreditor *added = x->rows->empty() ? nullptr : x->rows->back();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(std::string(added->name->name).rfind("untitled_attr_", 0), 0u);
    jdataview_selectrow(x->dv, added, 1);
    EXPECT_EQ(enabled(ctl_, "removeattr"), 1);
    EXPECT_EQ(enabled(ctl_, "copy"), 1);
    EXPECT_EQ(enabled(ctl_, "attr_ref"), 1);
    EXPECT_EQ(enabled(ctl_, "makeselectedattr"), 1);
    symbol *name = added->name;
    object_method_typed(ctl_, S("removeattr"), 0, nullptr, &result);
    EXPECT_EQ(atom_getlong(&result), 1);
    EXPECT_EQ(object_attr_get(a_, name), nullptr);

    // Check marks follow the settings they show.
    const long header = jdataview_getcolumnheaderheight(x->dv) != 0;
    EXPECT_EQ(enabled(ctl_, "showheader"), 1);
    EXPECT_EQ(state("showheader"), header);
    object_method_typed(ctl_, S("showheader"), 0, nullptr, &result);
    EXPECT_EQ(jdataview_getcolumnheaderheight(x->dv) != 0, !header);
    enabled(ctl_, "showheader");
    EXPECT_EQ(state("showheader"), !header);
    object_method_typed(ctl_, S("showheader"), 0, nullptr, &result);

    enabled(ctl_, "sidebarpatcherinspector");
    const long shown = state("sidebarpatcherinspector");
    object_method_typed(ctl_, S("sidebarpatcherinspector"), 0, nullptr, &result);
    enabled(ctl_, "sidebarpatcherinspector");
    EXPECT_EQ(state("sidebarpatcherinspector"), shown ? 0 : 1);
    object_method_typed(ctl_, S("sidebarpatcherinspector"), 0, nullptr, &result);

    // "undo" and "redo" go to the live target view; a freed one answers -1.
    EXPECT_EQ(enabled(ctl_, "undo"), object_commandenabled(view(), S("undo")));
    shown_->closeView();
    EXPECT_EQ(enabled(ctl_, "undo"), 0);
    EXPECT_EQ(object_method_typed(ctl_, S("undo"), 0, nullptr, &result), -1);
}

// Runs the low-priority queue until it is empty.
void drain()
{
    for (int i = 0; i < 1000 && sched_queuecount() > 0; ++i) sched_dequeue();
}

// Drives the tab bar's mouse methods as its view does (box coordinates).
long tab_mouse(object *tab, const char *what, object *view, double x, double y)
{
    using Fn = long (*)(object *, object *, double, double, long);
    method fn = zgetfn(tab, S(what));
    EXPECT_NE(fn, nullptr) << what;
    return fn ? reinterpret_cast<Fn>(fn)(tab, view, x, y, 0) : 0;
}

// The menu items highlighted so far, in order, each once.
struct Highlighted {
    std::mutex mutex;
    std::vector<std::string> texts;
    std::string last;
};

void heard_highlight(void *data, const char *text, long, long, long, long, void *)
{
    auto *h = static_cast<Highlighted *>(data);
    std::lock_guard<std::mutex> lock(h->mutex);
    h->last = text ? text : "";
    if (h->texts.empty() || h->texts.back() != h->last) h->texts.push_back(h->last);
}

TEST_F(GuiInspectorController, ADragOntoTheAllTabOpensTheChosenCategoryOnly)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok()) << "the launcher's X server and the XTEST extension";
    select(view(), {a_});
    object *own = inspectorcontroller_open(view(), 0, 0);
    ASSERT_NE(own, nullptr);
    object *tab = obj_attr(ctl_, "tab");
    ASSERT_NE(tab, nullptr);
    auto *x = reinterpret_cast<t_inspector *>(list());
    ASSERT_NE(x, nullptr);
    // The All tab's view shows a section per category.
    atom all;
    atom_setlong(&all, 3);
    typedmess(tab, S("int"), 1, &all);
    std::vector<symbol *> cats;
    for (auto &[name, _] : *x->categories) cats.push_back(name);
    std::sort(cats.begin(), cats.end(),
              [](symbol *p, symbol *q) { return std::strcmp(p->name, q->name) < 0; });
    ASSERT_GE(cats.size(), 2u);
    symbol *wanted = cats.back();
    ASSERT_NE((*x->categories)[wanted], nullptr) << "the chosen category has a section";

    Highlighted heard;
    jpopupmenu_setitemcallback(heard_highlight, &heard);
    input.move(5, 5);  // away from where the menu opens
    // What the earlier windows left for the loop (a closed window's focus change would
    // dismiss the menu at once) is handled first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    rect bar{};
    ASSERT_EQ(jbox_get_rect_for_view(tab, own, &bar), RUV_ERR_NONE);
    const double quarter = bar.width / 4;
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(own, bar.x + 3 * quarter, bar.y, &sx, &sy);
    juce::Rectangle<int> shown;
    {
        const ruvtest::MenuWindowWatch watch;
        std::thread driver([&] {
            // Down the middle of the menu, top to bottom, until the last category is
            // highlighted; then a click on it.
            const juce::Rectangle<int> m = watch.wait();
            for (int y = m.getY() + 2; y < m.getBottom(); y += 4) {
                for (int i = 0; i < 2; ++i) {
                    input.move(m.getCentreX() + i, y);
                    std::this_thread::sleep_for(25ms);
                }
                std::lock_guard<std::mutex> lock(heard.mutex);
                if (heard.last == wanted->name) break;
            }
            std::this_thread::sleep_for(300ms);  // no click is taken in a menu's first moments
            input.button(1, true);
            std::this_thread::sleep_for(60ms);
            input.button(1, false);
        });
        // A press on the All tab, then a move across it: the menu, until the click.
        tab_mouse(tab, "mousedown", own, 3 * quarter + 5, 5);
        tab_mouse(tab, "mousedrag", own, 3 * quarter + 8, 5);
        driver.join();
        shown = watch.bounds();
    }
    {
        // Off the tab and back onto it right after the menu closed: no menu.
        const ruvtest::MenuWindowWatch watch;
        tab_mouse(tab, "mousedrag", own, 2 * quarter + 5, 5);
        tab_mouse(tab, "mousedrag", own, 3 * quarter + 5, 5);
        EXPECT_TRUE(watch.bounds().isEmpty()) << "a second drag within a second opens none";
    }
    jpopupmenu_setitemcallback(nullptr, nullptr);
    // Below the dragged tab, from its left edge.
    EXPECT_EQ(shown.getX(), sx);
    EXPECT_EQ(shown.getY(), sy + static_cast<int>(bar.height));
    std::vector<std::string> names;
    for (symbol *c : cats) names.push_back(c->name);
    EXPECT_EQ(heard.texts, names) << "the categories in byte order, top to bottom";

    // The sections change on the low-priority queue.
    EXPECT_NE(jdataview_section_isopen(x->dv, (*x->categories)[cats.front()]), 0);
    drain();
    for (symbol *c : cats) {
        if (void *section = (*x->categories)[c]) {
            EXPECT_EQ(jdataview_section_isopen(x->dv, section) != 0, c == wanted) << c->name;
        }
    }

    tab_mouse(tab, "mouseup", own, 3 * quarter + 5, 5);
    EXPECT_EQ(x->tabpopuptime, 0u) << "the end of the drag forgets when the menu closed";
}

// Counts the window's title changes: a rebuild sets it to the plain "inspector" first.
struct TitleWatch {
    object ob;
    long rebuilds;
};

ruvclass *s_titlewatch = nullptr;

void *titlewatch_notify(TitleWatch *w, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("attr_modified") && data && attr_getname(static_cast<object *>(data)) == S("title") &&
        object_attr_getsym(sender, S("title")) == S("inspector"))
        ++w->rebuilds;
    return nullptr;
}

TitleWatch *new_titlewatch()
{
    if (!s_titlewatch) {
        s_titlewatch = class_new("insptitlewatch", nullptr, nullptr, sizeof(TitleWatch), nullptr, 0, 0);
        class_addmethod(s_titlewatch, reinterpret_cast<method>(titlewatch_notify), "notify", atomtype_cant,
                        0);
        class_register(S("nobox"), s_titlewatch);
    }
    auto *w = static_cast<TitleWatch *>(object_alloc(s_titlewatch));
    w->rebuilds = 0;
    return w;
}

bool lists_attribute(object *insp, const char *name)
{
    auto *x = reinterpret_cast<t_inspector *>(insp);
    for (t_attreditor *e : *x->rows)
        if (e->shown && e->name == S(name)) return true;
    return false;
}

TEST_F(GuiInspectorController, ParameterModeChangesRecheckTheSelectionOnceLater)
{
    object *toggle = shown_->box("@ruvclass toggle @patching_rect 40 110 20 20");
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(object_attr_get(toggle, S("parameter_enable")), nullptr) << "a parameter class";
    select(view(), {toggle});
    inspectorcontroller_open(view(), 0, 0);
    ASSERT_NE(list(), nullptr);
    atom all;
    atom_setlong(&all, 3);
    typedmess(obj_attr(ctl_, "tab"), S("int"), 1, &all);
    EXPECT_FALSE(lists_attribute(list(), "_parameter_longname")) << "hidden while not a parameter";
    drain();

    TitleWatch *w = new_titlewatch();
    ASSERT_EQ(object_attach_byptr(w, window()), RUV_ERR_NONE);
    object *before = list();
    for (long on : {1, 0, 1}) object_attr_setlong(toggle, S("parameter_enable"), on);
    EXPECT_EQ(list(), before) << "nothing is rebuilt at once";
    EXPECT_EQ(w->rebuilds, 0);
    drain();
    EXPECT_EQ(w->rebuilds, 1) << "three changes in one turn: one forced check";
    EXPECT_NE(list(), before);
    EXPECT_EQ(inspectees(), (std::vector<object *>{toggle}));
    EXPECT_TRUE(lists_attribute(list(), "_parameter_longname")) << "the parameter attributes appear";
    object_detach_byptr(w, window());
    object_free(w);
}

TEST(GuiInspectorSideBar, NoRecheckAfterTheControllerIsFreed)
{
    jpatcher_api_init();
    internals_initclass();
    jdataview_initclass();
    jinspector_initclass();
    auto shown = std::make_unique<ShownPatcher>(false);
    object *toggle = shown->box("@ruvclass toggle @patching_rect 40 110 20 20");
    ASSERT_NE(toggle, nullptr);
    select(shown->view(), {toggle});
    std::vector<atom> one = as_atoms({toggle});
    object *ctl = inspectorcontroller_setup(shown->view(), 1, one.data(), 1);
    ASSERT_NE(ctl, nullptr);
    ASSERT_NE(ctl, inspectorcontroller_shared());
    object_attr_setlong(toggle, S("parameter_enable"), 1);
    object_attr_setlong(toggle, S("parameter_enable"), 0);
    // The target view goes first: the side-bar controller frees itself with it.
    shown->closeView();
    EXPECT_TRUE(object_isnogood(ctl));
    drain();  // nothing left runs on the freed controller
    shown.reset();
}

TEST(GuiInspectorControllerNames, TitleNamesOfObjectLists)
{
    jpatcher_api_init();
    internals_initclass();
    jinspector_initclass();
    ShownPatcher shown(false);
    object *t1 = shown.box("@ruvclass newobj @text \"t i\" @patching_rect 0 0 60 22");
    object *t2 = shown.box("@ruvclass newobj @text \"t b\" @patching_rect 0 40 60 22");
    object *p = shown.box("@ruvclass newobj @text pack @patching_rect 0 80 60 22");
    // Boxes are named by the class of the object inside.
    const char *t = object_classname(jbox_get_object(t1))->name;
    const struct {
        std::vector<object *> objs;
        long sidebar;
        const char *name;
    } cases[] = {
        {{t1}, 0, t},     {{t1, t2}, 0, t}, {{t1, t2}, 1, t}, {{t1, p}, 0, "multiple objects"},
        {{t1, p}, 1, ""}, {{}, 0, ""},
    };
    for (const auto &c : cases) {
        objectlist *l =
            objectlist_new(static_cast<long>(c.objs.size()), const_cast<object **>(c.objs.data()));
        EXPECT_EQ(objectlist_objectname(l, 1, c.sidebar), S(c.name)) << c.name;
        objectlist_free(l);
    }
}

TEST(GuiInspectorControllerPreferences, FourHiddenInspectorPreferences)
{
    jinspector_initclass();
    object *store = preferences_object();
    ASSERT_NE(store, nullptr);
    for (const char *name :
         {"inspectorwindow_rect", "inspector_tab", "inspector_showattrs", "inspector_showcolumnheader"}) {
        symbol *type = nullptr, *label = nullptr, *style = nullptr, *category = nullptr;
        long flags = 0;
        ASSERT_EQ(preferences_getinfo(S(name), &type, &label, &style, &category, &flags), RUV_ERR_NONE)
            << name;
        EXPECT_TRUE(flags & PREFERENCE_FLAG_HIDDEN) << name;
        EXPECT_EQ(category, S("Inspector")) << name;
        EXPECT_NE(object_attr_attr_getlong(store, S(name), S("invisible")), 0) << name;
    }
    // A preference defined without the flag stays visible, and one defined hidden is not.
    ASSERT_EQ(preferences_define("insptest_shown", "long", "Shown", nullptr, "Test", 0, nullptr, nullptr, 0),
              RUV_ERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(store, S("insptest_shown"), S("invisible")), 0);
    ASSERT_EQ(preferences_define("insptest_shown", "long", "Shown", nullptr, "Test", 0, nullptr, nullptr,
                                 PREFERENCE_FLAG_HIDDEN),
              RUV_ERR_NONE);
    EXPECT_EQ(object_attr_attr_getlong(store, S("insptest_shown"), S("invisible")), 1);
    // The window's place is given back afterwards: a later inspector opens where it
    // would have opened, not in a 30 by 40 window.
    long before_n = 0;
    atom *before = nullptr;
    ASSERT_EQ(preferences_getatoms(S("inspectorwindow_rect"), &before_n, &before), RUV_ERR_NONE);
    atom r[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(r + i, 10.0 * (i + 1));
    EXPECT_EQ(preferences_setatoms(S("inspectorwindow_rect"), 4, r), RUV_ERR_NONE);
    long ac = 0;
    atom *av = nullptr;
    EXPECT_EQ(preferences_getatoms(S("inspectorwindow_rect"), &ac, &av), RUV_ERR_NONE);
    EXPECT_EQ(ac, 4);
    if (ac >= 3) {
        EXPECT_EQ(atom_getfloat(av + 2), 30.0);
    }
    if (av) sysmem_freeptr(av);
    EXPECT_EQ(preferences_setatoms(S("inspectorwindow_rect"), before_n, before), RUV_ERR_NONE);
    if (before) sysmem_freeptr(before);
}

}  // namespace
