// The console viewer box: a user-interface box that owns a console list model, makes
// one list component per patcher view, answers the model's colour questions from its
// colour attributes, follows the console's notifications, and carries out what the
// user does in the list (reveal, context menu, hover highlight, delete, copy).
#include "editor/console/ruvviewerbox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "editor/console/eventviewercomponent.h"
#include "editor/console/eventviewermodel.h"
#include "editor/console/ruvwindow.h"
#include "graphics/jgraphics/desktop.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

// The console window's controller, when it is in this build.
extern "C" void ruvwindowcontroller_filterbyobject(object *controller, object *obj) __attribute__((weak));
// Weak as well: the address is null when nothing defines the function, so tinge tests it before
// calling.
extern "C" object *ruvwindowcontroller_getactivepatcherview(object *controller) __attribute__((weak));

namespace {

// Erases a function's type so that it fits a method slot. The compiler no longer checks the
// signature, so whoever sends the message must pass exactly the arguments the function declares.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Equal names give the same symbol pointer, which is why names are compared with == throughout.
symbol *S(const char *s)
{
    return gensym(s);
}

// One entry per patcher view. The safe pointer turns null by itself when the view deletes the
// component, so a stale entry is noticed rather than followed.
struct ViewList {
    object *view;
    juce::Component::SafePointer<EventViewerComponent> component;
    // A component no view took: the box deletes it.
    std::unique_ptr<EventViewerComponent> owned;
};

struct t_ruvviewerbox;
void flush_list(t_ruvviewerbox *x);

// New rows come a drain pass at a time: the list takes them in one update once the
// passes already waiting have run, however many there were.
class ListRefresher final : public juce::AsyncUpdater {
public:
    explicit ListRefresher(t_ruvviewerbox *box) : box_(box) {}
    // A pending update would otherwise reach flush_list with a box that is being freed.
    ~ListRefresher() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { flush_list(box_); }

private:
    t_ruvviewerbox *box_;
};

// The jbox must stay first, because as_box casts an object pointer straight to this struct. The
// memory comes from object_alloc, which runs no C++ constructors, so members that need one are
// held by pointer and made in viewerbox_new.
struct t_ruvviewerbox {
    jbox b;
    jrgba bgcolor, stripe2, errorbg1, errorbg2, warntext, bugtext, warnbg1, warnbg2, selectionbg, posttext,
        postobject, hilitetext, errortext;
    RuvWindowEventViewerModel *model;
    EventViewerComponent *component;  // the current view's list
    ruvwindow *console;
    object *controller;
    // The object highlighted in the patcher now. It is compared with the next one, so that
    // hovering over the same object again does nothing.
    object *tinged;
    // What the view answered to "tinge"; it is handed back with "fadetinge" to end that highlight.
    object *tingetoken;
    char focused;
    char scrollpending;  // the coming list update scrolls to the end
    std::vector<ViewList> *views;
    ListRefresher *refresher;
};

ruvclass *g_class = nullptr;
// The notify method inherited from jbox, or null when there is none; viewerbox_notify passes on
// what it does not finish itself.
method g_base_notify = nullptr;

struct ColourAttr {
    const char *name;
    size_t offset;
    jrgba fallback;     // while the theme has no such colour
    const char *theme;  // the interface colour it follows
};

#define COLOUR(n, r, g, b, t)                             \
    {                                                     \
#n, offsetof(t_ruvviewerbox, n), {r, g, b, 1 }, t \
    }
// This one table drives the starting values, the theme links and the class attributes. A new
// colour needs a jrgba field in the box and a line here, with the field's name as the attribute's
// name.
const ColourAttr kColours[] = {
    COLOUR(bgcolor, 1, 1, 1, "inspector_background"),
    COLOUR(stripe2, 0.95, 0.95, 0.95, "refbar_stripe2"),
    COLOUR(errorbg1, 1, 0.88, 0.88, "ruvwindow_errorbackground"),
    COLOUR(errorbg2, 0.97, 0.82, 0.82, "ruvwindow_errorbackground2"),
    COLOUR(warntext, 0.55, 0.35, 0, "ruvwindow_warningtext"),
    COLOUR(bugtext, 0.45, 0, 0.55, "ruvwindow_bugtext"),
    COLOUR(warnbg1, 1, 0.97, 0.86, "ruvwindow_warningbackground1"),
    COLOUR(warnbg2, 0.97, 0.93, 0.8, "ruvwindow_warningbackground2"),
    COLOUR(selectionbg, 0.65, 0.78, 0.95, "ruvwindow_selection_background"),
    COLOUR(posttext, 0, 0, 0, "ruvwindow_posttext"),
    COLOUR(postobject, 0.25, 0.25, 0.25, "ruvwindow_postobject"),
    COLOUR(hilitetext, 0.1, 0.4, 0.9, "ruvwindow_postobject_hilite"),
    COLOUR(errortext, 0.6, 0, 0, "ruvwindow_errortext"),
};
#undef COLOUR

// Finds the field by its offset in the box. An unknown name yields bgcolor, so a misspelt name in
// a write would change the background.
jrgba &colour(t_ruvviewerbox *x, const char *name)
{
    for (const ColourAttr &c : kColours)
        if (std::strcmp(c.name, name) == 0)
            return *reinterpret_cast<jrgba *>(reinterpret_cast<char *>(x) + c.offset);
    return x->bgcolor;
}

bool live(object *o)
{
    return o && !object_isnogood(o);
}

// The hover row is an index, and after a change of content that index may belong to a different
// row, so it is cleared first.
void refresh_list(t_ruvviewerbox *x)
{
    if (!x->component) return;
    x->component->setHoverRow(-1);
    x->component->getList().updateContent();
}

void flush_list(t_ruvviewerbox *x)
{
    refresh_list(x);
    // Scrolling comes after the content update, since the list must know the new rows before it
    // can find its end.
    if (x->scrollpending && x->component) x->component->scrollToEnd(true);
    // Cleared even without a component, so an old request does not scroll a view made later.
    x->scrollpending = 0;
}

// Whatever asks the list about its rows sees every row added so far.
void sync_list(t_ruvviewerbox *x)
{
    // Runs the waiting update at once and cancels the queued one. JUCE requires the message thread
    // for this.
    if (x->refresher && x->refresher->isUpdatePending()) x->refresher->handleUpdateNowIfNeeded();
}

t_ruvviewerbox *as_box(object *box)
{
    // The class is checked before the cast, so null, a freed object or a box of another class
    // gives null. The public functions that take a box come through here and thus work on an
    // up-to-date list.
    if (!live(box) || object_classname(box) != S("ruvviewerbox")) return nullptr;
    auto *x = reinterpret_cast<t_ruvviewerbox *>(box);
    sync_list(x);
    return x;
}

// A row the model does not have counts as kind 0 and gets the plain colours.
long kind_of(t_ruvviewerbox *x, long row)
{
    Postrow *r = x->model ? x->model->getRow(static_cast<int>(row)) : nullptr;
    return r ? postrow_getkind(r) : 0;
}

// ---- life ----------------------------------------------------------------------------

void *viewerbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_ruvviewerbox *>(object_alloc(g_class));
    if (!x) return nullptr;
    // These are set before jbox_new because a failure there leads to object_free, and the free
    // method reads them.
    x->model = nullptr;
    x->component = nullptr;
    x->controller = x->tinged = x->tingetoken = nullptr;
    x->focused = 0;
    x->scrollpending = 0;
    x->views = new std::vector<ViewList>();
    x->refresher = new ListRefresher(x);
    if (jbox_new(&x->b, 322, argc, argv) != RUV_ERR_NONE) {
        // Deleted and nulled here, so that viewerbox_free finds nothing to delete a second time if
        // object_free runs it.
        delete x->views;
        x->views = nullptr;
        delete x->refresher;
        x->refresher = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // The order matters: the fallbacks go in first, then saved attributes from the dictionary
    // overwrite them, and last the names are linked to the theme colours.
    for (const ColourAttr &c : kColours) colour(x, c.name) = c.fallback;
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    for (const ColourAttr &c : kColours) jcolor_linkcolor(&x->b.ob, S(c.theme), S(c.name));
    x->console = ruvwindow_get();
    x->model = new RuvWindowEventViewerModel(x->console, &x->b.ob);
    // Attaching brings the console's messages to viewerbox_notify. It comes after the model is
    // made, because "add", "invalidate" and "clear" are ignored without one.
    if (x->console) object_attach_byptr(x, x->console);
    jbox_ready(&x->b);
    return x;
}

void viewerbox_free(t_ruvviewerbox *x)
{
    // The refresher goes first: its destructor cancels an update that would still use the
    // component and model.
    delete x->refresher;
    x->refresher = nullptr;
    if (x->views) {
        // Components the box owns are deleted before the model they were built on. Those a view
        // took are left to that view.
        for (ViewList &v : *x->views) v.owned.reset();
        delete x->views;
        x->views = nullptr;
    }
    x->component = nullptr;
    delete x->model;
    x->model = nullptr;
    jbox_free(&x->b);
    if (x->console) object_detach_byptr(x, x->console);
}

// ---- views ---------------------------------------------------------------------------

void current_from_views(t_ruvviewerbox *x)
{
    // The loop does not stop at a match, so the newest view whose component still exists wins.
    // With none left the list is null, which the callers test for.
    x->component = nullptr;
    for (ViewList &v : *x->views)
        if (v.component) x->component = v.component.getComponent();
}

void newpatcherview(t_ruvviewerbox *x, object *view)
{
    if (!x->model || !view) return;
    auto *c = new EventViewerComponent(x->model);
    // The component starts without an owner here. If the view lacks the method or answers zero,
    // ownership falls to this entry; otherwise it must stay empty, or the component would be
    // deleted twice.
    ViewList entry{view, c, nullptr};
    // A view that takes the component deletes it with the box's component there.
    if (!zgetfn(view, S("setcontainedcomponent")) || !object_method(view, S("setcontainedcomponent"), x, c))
        entry.owned.reset(c);
    x->views->push_back(std::move(entry));
    // The newest view becomes the current one, and selection and scrolling act on its list.
    x->component = c;
}

void patcherview_vis(t_ruvviewerbox *x, object *)
{
    // Queued rather than run inside the visibility change. The unary plus turns the lambda into a
    // plain function pointer, which M needs.
    defer_low(x, M(+[](t_ruvviewerbox *box, symbol *, long, atom *) { refresh_list(box); }), nullptr, 0,
              nullptr);
}

// The view deletes the component it took: the box only forgets it.
void freepatcherview(t_ruvviewerbox *x, object *view)
{
    auto &v = *x->views;
    // Erasing the entry also deletes a component the box owns, through its unique_ptr.
    v.erase(std::remove_if(v.begin(), v.end(), [view](const ViewList &e) { return e.view == view; }),
            v.end());
    // The current list may have been the one just dropped, so it is chosen again from the
    // remaining views.
    current_from_views(x);
}

// ---- what the list asks ----------------------------------------------------------------

void rowdoubleclicked(t_ruvviewerbox *x, long row)
{
    // The index comes from the list and is checked against the shown rows before the model is
    // asked.
    if (x->model && row >= 0 && row < x->model->getNumShown())
        postrow_reveal(x->model->getRow(static_cast<int>(row)));
}

void selectionchanged(t_ruvviewerbox *x)
{
    // The controller is not owned by the box, so it is tested before each use.
    if (live(x->controller)) object_method(x->controller, S("refreshcommands"));
}

void background(t_ruvviewerbox *x, long row, jrgba *out)
{
    if (!out) return;
    // Stripes follow the row number in the list, not the row itself, so they still alternate after
    // filtering. For kind 1, row 4 gets errorbg1 and row 5 gets errorbg2.
    const bool odd = row % 2 != 0;
    switch (kind_of(x, row)) {
        case 1:
            *out = odd ? x->errorbg2 : x->errorbg1;
            break;
        case 2:
        // Kinds 2 and 3 share a background and differ only in text colour, warntext against
        // bugtext.
        case 3:
            *out = odd ? x->warnbg2 : x->warnbg1;
            break;
        default:
            *out = odd ? x->stripe2 : x->bgcolor;
    }
}

// The name flag matters only for plain rows; in kinds 1 to 3 the object name takes the same colour
// as the text.
jrgba text_for(t_ruvviewerbox *x, long row, bool name)
{
    switch (kind_of(x, row)) {
        case 1:
            return x->errortext;
        case 2:
            return x->warntext;
        case 3:
            return x->bugtext;
        default:
            return name ? x->postobject : x->posttext;
    }
}

void textcolor(t_ruvviewerbox *x, long row, jrgba *out)
{
    if (out) *out = text_for(x, row, false);
}

void name_textcolor(t_ruvviewerbox *x, long row, jrgba *name, jrgba *hilite)
{
    // Either output may be null. The hover colour does not depend on the row's kind.
    if (name) *name = text_for(x, row, true);
    if (hilite) *hilite = x->hilitetext;
}

// ---- notifications -----------------------------------------------------------------------

void *viewerbox_notify(t_ruvviewerbox *x, symbol *s, symbol *message, void *sender, void *data)
{
    if (message == S("add") && x->model) {
        // The watermark is the store size up to which rows have been filtered. If it is 120 and
        // the console now holds 125, applyFilter gets 120 and 125 and the watermark becomes 125,
        // so rows already handled are not filtered again.
        const int count = static_cast<int>(ruvwindow_getsize(x->console));
        x->model->applyFilter(x->model->storeWatermark, count);
        x->model->storeWatermark = count;
        // The model has taken the rows by now; without a component there is just no list to
        // update.
        if (!x->component) return nullptr;
        // Only noted here, since the list does not have the rows yet. The flag stays set until
        // flush_list, however many passes come in between.
        if (live(x->controller) && object_attr_getlong(x->controller, S("now"))) x->scrollpending = 1;
        // Without a message manager a queued update would not be delivered, so the list is updated
        // directly.
        if (juce::MessageManager::getInstanceWithoutCreating())
            x->refresher->triggerAsyncUpdate();
        else
            flush_list(x);
        return nullptr;
    }
    if ((message == S("invalidate") || message == S("clear")) && x->model) {
        // Rows still waiting go to the list first, so no old update is left to run after the
        // refiltering.
        sync_list(x);
        x->model->filterChanged();
        // The selection is kept as row numbers, which mean nothing once the rows are gone.
        if (message == S("clear") && x->component) x->component->getList().deselectAllRows();
        refresh_list(x);
        return nullptr;
    }
    // Reacts to the box's own attributes only, not to those of other objects it may hear from.
    // There is no return here, so the inherited handler sees the change as well.
    if (message == S("attr_modified") && sender == x) {
        symbol *name = data ? attr_getname(static_cast<object *>(data)) : nullptr;
        if (name == S("fontname") || name == S("fontsize"))
            ruvviewerbox_setfont(&x->b.ob, object_attr_getsym(x, S("fontname")),
                                 object_attr_getfloat(x, S("fontsize")));
    }
    if (g_base_notify)
        return reinterpret_cast<void *(*)(t_ruvviewerbox *, symbol *, symbol *, void *, void *)>(
            g_base_notify)(x, s, message, sender, data);
    return nullptr;
}

// ---- filters -------------------------------------------------------------------------------

void showonlyerrors(t_ruvviewerbox *x, long flag)
{
    if (!x->model) return;
    // -1 stands for no filter by kind; 1 is the kind that background and text_for draw in the
    // error colours.
    const int kind = flag ? 1 : -1;
    // Repeating the same setting would refilter the whole store for nothing.
    if (x->model->kindFilter == kind) return;
    x->model->kindFilter = kind;
    x->model->filterChanged();
    refresh_list(x);
}

// Changes the list of classes but does not refilter. The effect on rows already shown comes with
// the next filterChanged, for example through "invalidate". A name together with clear replaces
// the list.
void classfilter(t_ruvviewerbox *x, symbol *name, long clear)
{
    if (!x->model) return;
    if (clear) x->model->classList.clear();
    if (name && name != S("")) x->model->classList.push_back(name);
}

// With current set, the single currentPatcher slot is written and the list is left alone, apart
// from clear. Adding does not look for duplicates and removing takes out one entry, so a patcher
// added twice must be removed twice.
void patcherfilter(t_ruvviewerbox *x, object *patcher, long add, long current, long clear)
{
    if (!x->model) return;
    auto &list = x->model->patcherList;
    if (clear) list.clear();
    if (!patcher) return;
    if (current) {
        x->model->currentPatcher = add ? patcher : nullptr;
    } else if (add) {
        list.push_back(patcher);
    } else if (auto it = std::find(list.begin(), list.end(), patcher); it != list.end()) {
        list.erase(it);
    }
}

void textfilter(t_ruvviewerbox *x, const char *text)
{
    if (x->model) x->model->setTextFilter(juce::String::fromUTF8(text ? text : ""));
}

// Answers 1 when the row passes the present filters, and 0 when it does not or when the model or
// row is missing.
long performfilter(t_ruvviewerbox *x, Postrow *row)
{
    return x->model && row && x->model->performFilter(row) ? 1 : 0;
}

void scrolltoend(t_ruvviewerbox *x)
{
    // Rows still waiting are taken in first, otherwise the scroll would stop at the old end.
    sync_list(x);
    if (x->component) x->component->scrollToEnd(true);
}

void focusgained(t_ruvviewerbox *x)
{
    x->focused = 1;
    jbox_redraw(&x->b);
}

void focuslost(t_ruvviewerbox *x)
{
    x->focused = 0;
    jbox_redraw(&x->b);
}

// ---- the user's actions --------------------------------------------------------------------

std::vector<Postrow *> shown_rows_of(t_ruvviewerbox *x, object *obj)
{
    std::vector<Postrow *> out;
    if (!x->model) return out;
    // Rows hidden by the filters are left out, so the menu's copy and delete act on what is
    // visible. They are gathered into a separate vector because deleting changes shownRows.
    for (Postrow *r : x->model->shownRows)
        if (postrow_getobject(r) == obj) out.push_back(r);
    return out;
}

void contextmenu(t_ruvviewerbox *x, Postrow *row, long sx, long sy)
{
    if (!row || !x->model) return;
    object *obj = postrow_getobject(row);
    // The menu is about the object, so a row without one, or whose object was freed, gets no menu.
    if (!live(obj) || !ruv_platform_hasdisplay()) return;
    juce::PopupMenu menu;
    const char *items[] = {"Show This Object", "Select This Object", "Filter By This Object",
                           "Copy All Output By This Object", "Delete All Output By This Object"};
    // Ids start at 1 because showMenu returns 0 when the menu is dismissed. Item i is therefore
    // case i + 1 below, and the two must be kept in step.
    for (int i = 0; i < 5; ++i) menu.addItem(i + 1, juce::String::fromUTF8(str_tr(items[i])));
    // A click at (200, 300) gives a 10 by 10 area at (200, 290), which the menu is placed against.
    const juce::Rectangle<int> area(static_cast<int>(sx), static_cast<int>(sy) - 10, 10, 10);
    const int chosen = menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea(area));
    if (!as_box(&x->b.ob) || !live(obj)) return;  // the menu's loop may have freed either
    switch (chosen) {
        case 1:
            postrow_reveal(row);
            break;
        case 2:
            postrow_select(row);
            break;
        case 3:
            if (live(x->controller) && ruvwindowcontroller_filterbyobject)
                ruvwindowcontroller_filterbyobject(x->controller, obj);
            break;
        case 4: {
            std::vector<Postrow *> rows = shown_rows_of(x, obj);
            char *text = ruvwindow_gettext(x->console, static_cast<long>(rows.size()), rows.data());
            if (text && *text) juce::SystemClipboard::copyTextToClipboard(juce::String::fromUTF8(text));
            // The text is a sysmem block that the caller must free, even when it is empty.
            if (text) sysmem_freeptr(text);
            break;
        }
        case 5: {
            std::vector<Postrow *> rows = shown_rows_of(x, obj);
            if (!rows.empty()) ruvwindow_delete(x->console, static_cast<long>(rows.size()), rows.data());
            break;
        }
        default:
            break;
    }
}

void tinge(t_ruvviewerbox *x, object *obj)
{
    // Passing null while something is highlighted gets past this test, fades the highlight and
    // stops further down.
    if (!live(x->controller) || obj == x->tinged) return;
    if (!object_attr_getobj(x->controller, S("rootpatcherview"))) return;
    object *view = ruvwindowcontroller_getactivepatcherview
                       ? ruvwindowcontroller_getactivepatcherview(x->controller)
                       : nullptr;
    // The old highlight is faded before a new one starts, since there is room for one token. Going
    // from object A to object B, A's token is used up here and B's is stored below.
    if (view && x->tingetoken) {
        object_method(view, S("fadetinge"), x->tingetoken, reinterpret_cast<void *>(-1L));
        x->tingetoken = nullptr;
    }
    // Reset before the remaining tests, so that if they fail, hovering over the same object later
    // tries again.
    x->tinged = nullptr;
    if (!view || !live(obj)) return;
    object *patcher = static_cast<object *>(object_attr_getobj(view, S("patcher")));
    // Only an object in the patcher of the active view can be highlighted there.
    if (!patcher || object_patcher(obj) != patcher) return;
    atom a;
    atom_setobj(&a, obj);
    // One object, no data; highlight without scrolling and answer a token.
    x->tingetoken =
        static_cast<object *>(object_method(view, S("tinge"), reinterpret_cast<void *>(1L), &a, nullptr,
                                            nullptr, nullptr, reinterpret_cast<void *>(1L)));
    x->tinged = obj;
}

void make_class()
{
    ruvclass *c = class_new("ruvviewerbox", M(viewerbox_new), M(viewerbox_free), sizeof(t_ruvviewerbox),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x142000);
    class_set_ui(c, 1);
    // Looked up after jbox_initclass has added the inherited method and before the table below
    // adds the box's own. Any later, viewerbox_notify would find itself and call itself without
    // end.
    g_base_notify = class_method(c, S("notify"));
    // A lookup can answer method_false in place of a real handler; treating that as none lets
    // viewerbox_notify test for null.
    if (g_base_notify == reinterpret_cast<method>(method_false)) g_base_notify = nullptr;
    struct Method {
        const char *name;
        method fn;
    } methods[] = {
        {"newpatcherview", M(newpatcherview)},
        {"patcherview_vis", M(patcherview_vis)},
        {"freepatcherview", M(freepatcherview)},
        {"rowdoubleclicked", M(rowdoubleclicked)},
        {"selectionchanged", M(selectionchanged)},
        {"background", M(background)},
        {"textcolor", M(textcolor)},
        {"name_textcolor", M(name_textcolor)},
        {"notify", M(viewerbox_notify)},
        {"showonlyerrors", M(showonlyerrors)},
        {"classfilter", M(classfilter)},
        {"patcherfilter", M(patcherfilter)},
        {"textfilter", M(textfilter)},
        {"contextmenu", M(contextmenu)},
        {"tinge", M(tinge)},
        {"performfilter", M(performfilter)},
        {"scrolltoend", M(scrolltoend)},
        {"focusgained", M(focusgained)},
        {"focuslost", M(focuslost)},
    };
    // atomtype_cant passes arguments through unconverted, which is what the raw pointers and longs
    // in these handlers rely on.
    for (const Method &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    symbol *f64 = S("float64");
    // A colour is exposed as four float64 values lying directly in its jrgba field, so setting the
    // attribute writes the field that background and text_for read.
    for (const ColourAttr &a : kColours) {
        class_addattr(
            c, attr_offset_array_new(a.name, f64, 4, 0, nullptr, nullptr, 0, static_cast<long>(a.offset)));
        class_attr_addattr_parse(c, a.name, "style", S("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, a.name, "paint", S("long"), 0, "1");
    }
    class_addattr(
        c, attr_offset_new("focused", S("char"), 0, nullptr, nullptr, offsetof(t_ruvviewerbox, focused)));
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 200. 200.");
    class_attr_addattr_parse(c, "fontname", "default", S("symbol"), 0, "Arial");
    class_attr_addattr_parse(c, "fontsize", "default", S("float64"), 0, "10.");
    for (const char *name : {"fontname", "fontsize"}) {
        class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
        class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
    }
    class_register(S("box"), c);
    // viewerbox_new allocates from this pointer, so it is set once the class is complete.
    g_class = c;
}

// The shown rows at the selected indices, in index order.
std::vector<Postrow *> selected_rows(t_ruvviewerbox *x)
{
    std::vector<Postrow *> out;
    // A null box is accepted, so callers can pass the result of as_box without testing it.
    if (!x || !x->component || !x->model) return out;
    const juce::SparseSet<int> set = x->component->getList().getSelectedRows();
    for (int i = 0; i < set.size(); ++i)
        if (Postrow *r = x->model->getRow(set[i])) out.push_back(r);
    return out;
}

}  // namespace

void ruvviewerbox_initclass(void)
{
    DeferredMaker making(ruvviewerbox_initclass);
    if (!making.first()) return;
    make_class();
}

Postrow *ruvviewerbox_firstselected(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    if (!x || !x->component || !x->model) return nullptr;
    const juce::SparseSet<int> set = x->component->getList().getSelectedRows();
    // The set is kept in ascending order, so this is the topmost selected row, not the one clicked
    // first.
    return set.isEmpty() ? nullptr : x->model->getRow(set[0]);
}

long ruvviewerbox_numselectedrows(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    if (!x || !x->component) return 0;
    const juce::SparseSet<int> set = x->component->getList().getSelectedRows();
    long n = 0;
    // The selection is stored as ranges: rows 2 to 4 and row 7 give 3 + 1 = 4.
    for (int i = 0; i < set.getNumRanges(); ++i) n += set.getRange(i).getLength();
    return n;
}

void ruvviewerbox_reveal(object *box)
{
    if (Postrow *r = ruvviewerbox_firstselected(box)) postrow_reveal(r);
}

long ruvviewerbox_makeselectedarray(object *box, Postrow ***rows)
{
    // Set to null first, so the caller has a defined value on the paths that return 0. On success
    // the caller owns the array and frees it with sysmem_freeptr; the rows in it are not copies.
    if (rows) *rows = nullptr;
    std::vector<Postrow *> sel = selected_rows(as_box(box));
    if (sel.empty() || !rows) return 0;
    *rows = static_cast<Postrow **>(sysmem_newptr(static_cast<long>(sizeof(Postrow *) * sel.size())));
    if (!*rows) return 0;
    std::copy(sel.begin(), sel.end(), *rows);
    return static_cast<long>(sel.size());
}

char *ruvviewerbox_getselectedtext(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    std::vector<Postrow *> sel = selected_rows(x);
    // A null box gives an empty selection, so this test also guards the use of x->console below.
    // The returned text is the caller's to free.
    if (sel.empty()) return nullptr;
    return ruvwindow_gettext(x->console, static_cast<long>(sel.size()), sel.data());
}

void ruvviewerbox_deleteselectedrows(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    std::vector<Postrow *> sel = selected_rows(x);
    // The row pointers were collected beforehand, so the deletion does not depend on indices that
    // shift while rows go away.
    if (!sel.empty()) ruvwindow_delete(x->console, static_cast<long>(sel.size()), sel.data());
}

void ruvviewerbox_selectallrows(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    if (!x || !x->component || !x->model) return;
    const int n = x->model->getNumShown();
    // Both ends are included: five rows are selected as 0 to 4. With no rows the end would be -1,
    // hence the test.
    if (n > 0) x->component->getList().selectRangeOfRows(0, n - 1);
}

// Replaces the selection with the shown rows of the object. A null object matches rows that have
// none, including those whose object was freed.
void ruvviewerbox_selectbyreferent(object *box, object *obj)
{
    t_ruvviewerbox *x = as_box(box);
    if (!x || !x->component || !x->model) return;
    juce::IrregularListBox &list = x->component->getList();
    list.deselectAllRows();
    for (int i = 0; i < x->model->getNumShown(); ++i)
        if (postrow_getobject(x->model->getRow(i)) == obj) list.selectRow(i, true, false);
}

void ruvviewerbox_setfont(object *box, symbol *name, double size)
{
    t_ruvviewerbox *x = as_box(box);
    if (!x || !x->model) return;
    // The model gets the font even without a component, so a view made later starts with it.
    x->model->setFont(juce::Font(juce::String::fromUTF8(name ? name->name : "Arial"),
                                 static_cast<float>(size), juce::Font::plain));
    if (!x->component) return;
    // The line height is worked out from the model's new font, so this must follow setFont. The
    // refresh then lays the rows out again.
    x->component->getList().setLineHeight(x->component->getLineHeightForFontHeight());
    refresh_list(x);
    x->component->repaint();
}

void ruvviewerbox_refresh(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    if (x) refresh_list(x);
}

RuvWindowEventViewerModel *ruvviewerbox_getmodel(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    return x ? x->model : nullptr;
}

EventViewerComponent *ruvviewerbox_getcomponent(object *box)
{
    t_ruvviewerbox *x = as_box(box);
    return x ? x->component : nullptr;
}

// Stores the pointer without taking ownership; the places that use it test it with live first.
void ruvviewerbox_setcontroller(object *box, object *controller)
{
    if (t_ruvviewerbox *x = as_box(box)) x->controller = controller;
}
