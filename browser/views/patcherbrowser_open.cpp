// Opening the in-patcher browser: the category commands of the patcher views (one
// per category owner's registration name, ticked while its browser is open), the
// browser's own patcher with its boxes, and the slide-out that carries the browser's
// view in over the left edge of the target's canvas behind a click screen.
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>
#include <utility>

#include "browser/views/patcherbrowser.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// A menu command reaches patcherbrowser_toggle, which closes what is open and has open_browser
// build the next browser: the record, its patcher and boxes, the filter tabs, the results and then
// the view. The slide-out puts that view's canvas in a clipping holder over the target's canvas;
// layout, click screen and first query follow in that order. open_one holds the single open
// browser across the views, so opening one in a window closes the one in another. Views and owners
// are tested with live before they are asked for something, since they can go away first.
symbol *S(const char *s)
{
    return gensym(s);
}

// The cast goes through void (*)(void), the neutral function type compilers accept without a
// warning, so handlers of differing signatures can be stored as a method. The signature is lost on
// the way: a caller has to pass exactly the arguments the handler declares.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

bool live(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// The categories the patcher windows offer, by their owners' registration names.
constexpr const char *kCategories[] = {"browser_objects", "browser_audio",   "browser_images",
                                       "browser_video",   "browser_snippet", "browsecollections",
                                       "browser_plugin"};

constexpr int kSlideMs = 150;

// Clips the browser's view while it moves in from the left.
class SlideOutHolder : public juce::Component {
public:
    // The holder itself lets clicks through while its children still get them, so during the move
    // the strip the view has not reached yet does not block what lies below.
    SlideOutHolder() { setInterceptsMouseClicks(false, true); }
};

juce::Component *canvas_of(object *view)
{
    // Preset to null, so a view that is gone or does not fill in the answer gives null, which the
    // callers test.
    PatcherComponent *canvas = nullptr;
    if (live(view)) object_method(view, S("patchercomponent"), &canvas);
    return canvas;
}

PatcherFrameComponent *frame_of(object *view)
{
    PatcherFrameComponent *frame = nullptr;
    if (live(view)) object_method(view, S("getframecomponent"), &frame);
    return frame;
}

// Where the target's canvas shows, in the component the browser is put in.
std::pair<juce::Component *, juce::Rectangle<int>> slide_area(object *target)
{
    juce::Component *canvas = canvas_of(target);
    // A null parent tells open_browser and patcherbrowser_slideout that there is nowhere to put
    // the browser.
    if (!canvas) return {nullptr, {}};
    PatcherFrameComponent *frame = frame_of(target);
    // Without a frame around the canvas the browser goes into the canvas itself, in the canvas's
    // own coordinates, starting at 0, 0.
    if (!frame || !frame->isParentOf(canvas)) return {canvas, canvas->getLocalBounds()};
    // getBounds is relative to the canvas's parent, so the parent is the source of the conversion.
    // A canvas at 0, 40 in a parent that sits at 0, 30 in the frame gives an area at 0, 70.
    return {frame, frame->getLocalArea(canvas->getParentComponent(), canvas->getBounds())};
}

object *box(object *patcher, const char *text)
{
    // The text goes in as an argument and not as the format, so a percent sign in a label or font
    // name stays a plain character.
    return newobject_sprintf(patcher, "%s", text);
}

object *inner(object *b)
{
    return patcherbrowser_inner(b);
}

// Wraps a text for a box specification and puts a backslash before quotes and backslashes, so
// neither can end the value early: 5" disk becomes "5\" disk".
std::string quoted(const char *text)
{
    std::string out = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

object *label(object *patcher, const char *text)
{
    // The font name and the text are quoted because both may hold spaces, or an @ that would
    // otherwise read as the start of the next attribute.
    const std::string spec =
        std::string("@ruvclass comment @patching_rect 0 0 10 10 @fontsize 11 @fontname ") +
        quoted(patcherbrowser_font()->name) + " @text " + quoted(text);
    object *b = box(patcher, spec.c_str());
    if (b) jcolor_linkcolor(inner(b), S("patcherbrowser_results_textcolor"), S("textcolor"));
    return b;
}

object *clickarea(t_patcherbrowser *x)
{
    object *b = box(x->patcher, "@ruvclass clickscreen @patching_rect 0 0 10 10");
    if (b) object_attr_setobj(inner(b), S("listener"), &x->ob);
    return b;
}

// The view control is offered for owners whose results can show as a grid.
bool wants_viewcontrol(object *owner)
{
    // Tests that the owner has the attribute at all, whatever its value; the value is read in
    // show_viewcontrol_state.
    return live(owner) && object_attr_get(owner, S("results_classname"));
}

// Builds the browser's patcher at the slide-out's width and the given height, then the boxes in
// it. On failure x->patcher stays null, which is how open_browser learns of it, as nothing is
// returned.
void make_boxes(t_patcherbrowser *x, double height)
{
    dictionary *d =
        dictionary_sprintf("@defrect 0 0 %d %.0f @toolbarvisible 0 @enablehscroll 0 @enablevscroll 0",
                           PATCHERBROWSER_WIDTH, height);
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    // The dictionary was needed for the creation call alone and is freed here whether or not a
    // patcher came of it.
    object_free(d);
    if (!x->patcher) return;
    object_attach_byptr_register(x, x->patcher, S("nobox"));
    object_attr_setlong(x->patcher, S("locked"), 1);
    jcolor_linkcolor(x->patcher, S("browser_background"), S("locked_bgcolor"));
    jcolor_linkcolor(x->patcher, S("browser_background"), S("editing_bgcolor"));
    x->labelbox = label(x->patcher, "");
    x->searchfield = box(x->patcher, "@ruvclass searchentry @patching_rect 94 3 100 22 @has_history_popup 0");
    if (x->searchfield) object_attach_byptr_register(x, inner(x->searchfield), S("box"));
    x->separator = box(x->patcher, "@ruvclass panel @border 0 @rounded 0 @patching_rect 0 0 1 1");
    if (x->separator) jcolor_linkcolor(inner(x->separator), S("toolbar_divider_active"), S("bgcolor"));
    const std::string details = std::string("@ruvclass markup @fontsize 11 @border 4 @fontname ") +
                                quoted(patcherbrowser_font()->name) + " @patching_rect 0 0 1 1";
    x->detailsbox = box(x->patcher, details.c_str());
    if (object *m = inner(x->detailsbox)) {
        // Owners' details are document text: their links come only to the browser.
        object_method(m, S("datamarkup"), reinterpret_cast<void *>(1));
        jcolor_linkcolor(m, S("patcherbrowser_results_textcolor"), S("textcolor"));
        object_attr_setobj(m, S("listener"), &x->ob);
        object_attr_setsym(m, S("listenermessage"), S("detailsaction"));
    }
    // Past this point come the view control's boxes. For other owners they stay unset, and
    // show_viewcontrol_state goes by gridicon to tell the two cases apart.
    if (!wants_viewcontrol(x->owner)) return;
    x->gridlabel = label(x->patcher, str_tr("Grid"));
    x->listlabel = label(x->patcher, str_tr("List"));
    x->gridicon = box(x->patcher, "@ruvclass toggle @patching_rect 0 0 12 12");
    x->listicon = box(x->patcher, "@ruvclass toggle @patching_rect 0 0 12 12");
    x->gridclick = clickarea(x);
    x->listclick = clickarea(x);
    x->viewcontrolshown = 1;
}

void show_viewcontrol_state(t_patcherbrowser *x)
{
    if (!x->gridicon) return;
    // Anything but "photogrid" counts as a list, an owner that is gone included.
    const bool list =
        !(live(x->owner) && object_attr_getsym(x->owner, S("results_classname")) == S("photogrid"));
    atom a;
    // The two toggles get opposite values, so one of them is on: a photogrid sends 1 to the grid
    // icon and 0 to the list icon, and the labels' colours follow the same choice.
    atom_setlong(&a, list ? 0 : 1);
    object_method_typed(inner(x->gridicon), S("int"), 1, &a, nullptr);
    atom_setlong(&a, list ? 1 : 0);
    object_method_typed(inner(x->listicon), S("int"), 1, &a, nullptr);
    // Opaque black stands in when a colour lookup leaves its value untouched.
    jrgba on{0, 0, 0, 1}, off{0, 0, 0, 1};
    jcolor_getcolor(S("toolbar_active_unique"), &on, nullptr);
    jcolor_getcolor(S("ruvwindow_posttext"), &off, nullptr);
    object_attr_setjrgba(inner(x->gridlabel), S("textcolor"), list ? &off : &on);
    object_attr_setjrgba(inner(x->listlabel), S("textcolor"), list ? &on : &off);
}

// Owners whose filters rely on what their base queries gather run them once per
// category and class namespace, before their first query.
void run_basequeries(symbol *category, symbol *classnamespace)
{
    // Kept for the life of the program and shared by the views. insert reports false for a pair
    // seen before, so a category queried under "box" runs again just for a different namespace.
    static std::set<std::pair<symbol *, symbol *>> done;
    if (!done.insert({category, classnamespace}).second) return;
    object_method(browsermodel_get(), S("basequery"), category, classnamespace);
}

symbol *classnamespace_of(object *view)
{
    object *patcher = live(view) ? patcherview_get_patcher(view) : nullptr;
    symbol *ns = patcher ? object_attr_getsym(patcher, S("classnamespace")) : nullptr;
    // A patcher that is gone, or names no class namespace, is treated as a patcher of boxes.
    return ns && *ns->name ? ns : S("box");
}

// Whether the view's window is the application's window in front, which has the keys.
bool in_front(object *view)
{
    auto *app = static_cast<object *>(S("ruv")->thing);
    object *wind = nullptr;
    if (live(view)) object_method(view, S("getwind"), &wind);
    // wind has to be non-null first, or a view without a window would match an application without
    // an active one.
    return wind && live(app) && object_attr_getobj(app, S("activewindow")) == wind;
}

bool open_browser(object *view, symbol *category)
{
    symbol *ns = classnamespace_of(view);
    object *owner = categoryowner_lookup(category, ns, nullptr);
    if (!owner) {
        object_error(nullptr, "no browser for %s", category->name);
        return false;
    }
    // Settled before the record is made, so a view without a canvas returns with nothing to free.
    const auto [parent, area] = slide_area(view);
    if (!parent) return false;
    run_basequeries(category, ns);
    t_patcherbrowser *x = patcherbrowser_new();
    if (!x) return false;
    x->target = view;
    object_attach_byptr(x, view);
    x->owner = owner;
    x->category = category;
    x->classnamespace = ns;
    make_boxes(x, area.getHeight());
    if (!x->patcher) {
        // Frees the record too, along with its attachment to the target view, so a failed opening
        // leaves no half-built browser behind.
        object_free(x);
        return false;
    }
    show_viewcontrol_state(x);
    patcherbrowser_initfiltertabs(x);
    patcherbrowser_constructresults(x);
    atom av[2];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S(""));
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    if (x->view) object_attach_byptr(x, x->view);
    patcherbrowser_enter(x);
    patcherbrowser_slideout(x);
    // Comes after the slide-out, which gives the canvas its bounds: patcherbrowser_viewsize reads
    // the size from there.
    patcherbrowser_layout(x);
    jmenu_command_setstate(category, 1);
    // Needs the holder in place, because patcherbrowser_clickscreen raises it above the new
    // screen.
    object_method(&x->ob, S("enableclickscreen"), reinterpret_cast<void *>(1));
    patcherbrowser_initquery(x);
    // The browser is opened to look something up: what is typed next is the search. The
    // keys are taken in the window in front only: taking them in another would bring that
    // one forward, and the browser closes when the window in front changes.
    if (object *field = inner(x->searchfield); field && zgetfn(field, S("select")) && in_front(view))
        object_method(field, S("select"));
    return true;
}

// The one open browser, whatever view it belongs to.
t_patcherbrowser *&open_one()
{
    // Returned by reference, so that callers can replace or clear the pointer itself.
    static t_patcherbrowser *one = nullptr;
    return one;
}

long command_browser(object *view, symbol *s, long, atom *, atom *result)
{
    if (result) atom_setlong(result, 1);
    patcherbrowser_toggle(view, s);
    return 1;
}

// The command stays enabled; what is worked out here is its tick, on just when this view's browser
// shows this category.
long command_browser_enabled(object *view, symbol *s)
{
    t_patcherbrowser *x = patcherbrowser_visiblefortarget(view);
    jmenu_command_setstate(s, x && x->category == s ? 1 : 0);
    return 1;
}

}  // namespace

void patcherbrowser_addcommands(void)
{
    static ruvclass *added = nullptr;
    ruvclass *view = class_findbyname(S("nobox"), S("patcherview"));
    // While the view class is missing nothing is marked as done, so a later call can still add the
    // commands. The pointer then keeps the same class from getting them twice.
    if (!view || view == added) return;
    for (const char *name : kCategories)
        class_addcommand(view, M(command_browser), M(command_browser_enabled), nullptr, name);
    added = view;
}

long patcherbrowser_toggle(object *view, symbol *category)
{
    if (!live(view) || !category) return 0;
    t_patcherbrowser *shown = patcherbrowser_visiblefortarget(view);
    // Read before shown is freed, and from this view alone: the same category open in another
    // window does not count as a toggle off. With browser_audio open here, asking for
    // browser_images swaps the two and gives 1, and asking for browser_audio closes it and gives
    // 0.
    const bool same = shown && shown->category == category;
    if (shown) object_free(shown);
    t_patcherbrowser *&one = open_one();
    if (one && live(one) && one != shown) object_free(one);
    one = nullptr;
    if (same) return 0;
    if (!open_browser(view, category)) return 0;
    // Looked up afresh, so the result and the kept pointer reflect the browser that is really
    // shown.
    one = patcherbrowser_visiblefortarget(view);
    return one ? 1 : 0;
}

// ---- the slide-out -------------------------------------------------------------------------------

void patcherbrowser_viewsize(t_patcherbrowser *x, double *w, double *h)
{
    juce::Component *canvas = canvas_of(x->view);
    *w = canvas && canvas->getWidth() > 1 ? canvas->getWidth() : PATCHERBROWSER_WIDTH;
    *h = canvas ? canvas->getHeight() : 0;
    // A canvas without a height yet falls back on the patcher's defrect, where make_boxes stored
    // the height of the slide area.
    if (*h <= 0) {
        double r[4] = {0, 0, PATCHERBROWSER_WIDTH, 0};
        if (live(x->patcher)) object_attr_getdouble_array(x->patcher, S("defrect"), 4, r);
        *h = r[3];
    }
}

void patcherbrowser_slideout(t_patcherbrowser *x)
{
    juce::Component *canvas = canvas_of(x->view);
    const auto [parent, area] = slide_area(x->target);
    if (!canvas || !parent) return;
    auto *holder = new SlideOutHolder();
    x->holder = holder;
    holder->setBounds(area.getX(), area.getY(), PATCHERBROWSER_WIDTH, area.getHeight());
    parent->addAndMakeVisible(holder);
    holder->toFront(false);
    // The canvas starts one full width to the left of the holder, at x -240, where the holder
    // clips it entirely, and the animation below brings it to x 0. The holder does not move.
    canvas->setBounds(-PATCHERBROWSER_WIDTH, 0, PATCHERBROWSER_WIDTH, area.getHeight());
    holder->addAndMakeVisible(canvas);
    const juce::Rectangle<int> shown(0, 0, PATCHERBROWSER_WIDTH, area.getHeight());
    // No proxy image is used, so the real canvas moves and can be laid out on the way. The speeds
    // 1.0 and 0.0 make it start fast and slow to a stop.
    juce::Desktop::getInstance().getAnimator().animateComponent(canvas, shown, 1.0f, kSlideMs, false, 1.0,
                                                                0.0);
}

void patcherbrowser_clickscreen(t_patcherbrowser *x, bool on)
{
    PatcherFrameComponent *frame = frame_of(x->target);
    if (!frame) return;
    if (!on) {
        if (frame->getClickScreen()) frame->removeClickScreen();
        return;
    }
    frame->addClickScreen(&x->ob, juce::BorderSize<int>(0, 1, 0, 0));
    // The browser stays above the screen that closes it.
    if (x->holder && x->holder->getParentComponent() == frame) x->holder->toFront(false);
}

void patcherbrowser_setwidth(t_patcherbrowser *x, int width)
{
    juce::Component *canvas = canvas_of(x->view);
    // A slide still running would go on setting the bounds it was started with and undo the new
    // width. The false stops it where it is instead of jumping to its end.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(canvas, false);
    if (canvas) canvas->setBounds(0, 0, width, canvas->getHeight());
    if (x->holder) x->holder->setSize(width, x->holder->getHeight());
}

void patcherbrowser_forgetslideout(t_patcherbrowser *x)
{
    if (open_one() == x) open_one() = nullptr;
    // A JUCE component does not delete its children, so the canvas outlives the holder and stays
    // with its view. Deleting null does nothing, so this also serves a browser that never slid
    // out.
    delete x->holder;
    x->holder = nullptr;
}
