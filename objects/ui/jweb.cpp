// The web view box "jweb": a page per patcher view showing the box, loaded by URL or
// file, with its title, address, load errors and resource counts sent out of the
// outlet, a history to step back and forward along, find and clipboard requests of the
// view passed to the page, and the page's own links to the patch (the page bridge).
// While the patcher is unlocked the box paints a grey placeholder with the address.
#include "ruv/jweb.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/jweb_internal.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;
using ruv::internals::empty_symbol;

symbol *S(const char *s)
{
    return gensym(s);
}

// Limit in bytes, ending zero included, for titles, error texts and links that come from a page.
constexpr size_t kTextBytes = 1024;
constexpr size_t kUrlBytes = 2048;

// Also kept in the box's pending field while apply runs, so kIdle means that no action is under
// way.
enum Action { kIdle, kNavigate, kReload, kHide, kFindNext, kFindPrev };

// One per patcher view showing the box. The component is not stored directly: watch is asked for
// it at each use, and the answer can be null, so callers test it.
struct WebPart {
    object *view;
    void *watch;
};

ruvclass *g_class = nullptr;
// The box class's own notify method, saved before jweb's replaces it, so that jweb_notify can pass
// notifications on.
method g_box_notify = nullptr;

// The list is made in jweb_new and deleted in jweb_free; between the two, components is not null.
std::vector<WebPart> &parts(t_jweb *x)
{
    return *static_cast<std::vector<WebPart> *>(x->components);
}

// The table of functions that work the web component. Entries may be null, which is why many
// callers test one before using it.
const UiBoxFaces &faces()
{
    return ui_box_faces();
}

void *part_component(const WebPart &p)
{
    return ui_box_component(p.watch);
}

// Null when the view has no part here or its component is gone.
void *component_of(t_jweb *x, object *view)
{
    for (const WebPart &p : parts(x))
        if (p.view == view) return part_component(p);
    return nullptr;
}

// The lock is read from the top view, not from the view passed in. With no view or no top view the
// answer is unlocked.
bool view_locked(object *view)
{
    object *top = view ? patcherview_get_topview(view) : nullptr;
    return top && patcherview_get_locked(top);
}

// Applies the action to every component, marking it the one running meanwhile.
void apply(t_jweb *x, Action action)
{
    // Set for the length of the loop and put back to kIdle at the end, so code reached from the
    // calls below can tell which action caused them.
    x->pending = static_cast<char>(action);
    for (const WebPart &p : parts(x)) {
        void *c = part_component(p);
        if (!c) continue;
        switch (action) {
            case kNavigate:
                if (faces().web_navigate) faces().web_navigate(c, x->url ? x->url->name : "");
                break;
            case kReload:
                if (faces().web_reload) faces().web_reload(c);
                break;
            case kHide:
                if (faces().web_show) faces().web_show(c, 0);
                break;
            case kFindNext:
            // Both directions share one call: the last argument is true for the next match and
            // false for the previous one. Without a search text nothing is asked.
            case kFindPrev:
                if (faces().web_search && x->findtext)
                    faces().web_search(c, x->findtext, action == kFindNext);
                break;
            default:
                break;
        }
    }
    x->pending = kIdle;
}

// ---- loading ------------------------------------------------------------------------------

void do_read(t_jweb *x, symbol *, long argc, atom *argv)
{
    // Expects the two atoms packed by read_url: the address, then 1 if it comes from stepping
    // through the history. An address that isn't a symbol counts as empty.
    symbol *url = argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : empty_symbol();
    const bool history_step = argc > 1 && atom_getlong(argv + 1) != 0;
    if (url != empty_symbol()) {
        // A step along the history turns recording off; a fresh address turns it on.
        x->record = history_step ? 0 : 1;
        // Kept so that jweb_errorcallback can put the old address and title back. An empty address
        // skips this, so the pair saved earlier stays.
        x->prev_url = x->url;
        x->prev_title = x->title;
    }
    x->url = url;
    x->title = empty_symbol();
    // With no view there is no page to load into. The address waits in deferred_url until jweb_vis
    // takes it up.
    if (parts(x).empty()) {
        x->deferred_url = url;
        return;
    }
    apply(x, kNavigate);
}

// Hands the load to do_read through defer, so url and title do not change until do_read runs. A
// null address is sent as the empty symbol.
void read_url(t_jweb *x, symbol *url, bool history_step)
{
    atom av[2];
    atom_setsym(av, url ? url : empty_symbol());
    atom_setlong(av + 1, history_step ? 1 : 0);
    defer(x, as_method(do_read), nullptr, 2, av);
}

void jweb_read(t_jweb *x, symbol *, long argc, atom *argv)
{
    read_url(x, argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : empty_symbol(), false);
}

// Starts a load and leaves the field alone; do_read stores the address. An empty or non-symbol
// value is ignored, whereas the read message with no address loads an empty one.
ruv_err url_set(t_jweb *x, object *, long argc, atom *argv)
{
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_sym && atom_getsym(argv) != empty_symbol())
        read_url(x, atom_getsym(argv), false);
    return RUV_ERR_NONE;
}

void do_readfile(t_jweb *x, symbol *, long argc, atom *argv)
{
    char name[MAX_PATH_CHARS] = "";
    char full[MAX_PATH_CHARS] = "";
    symbol *given = argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : empty_symbol();
    // An empty name asks the user. A nonzero result from the dialog or from the path conversion
    // ends the request and leaves the current page in place.
    if (given == empty_symbol()) {
        short path = 0;
        long type = 0;
        if (open_dialog(name, &path, &type, nullptr, 0)) return;
        if (path_topathname(path, name, full)) return;
    } else {
        std::snprintf(full, sizeof full, "%s", given->name);
    }
    char url[MAX_PATH_CHARS];
    // The file's path becomes an address here and then takes the same route as any other address,
    // as a fresh load and not a history step.
    if (path_tourl(full, url) != 0) return;
    read_url(x, gensym(url), false);
}

void readfile_later(t_jweb *x, symbol *name)
{
    atom a;
    atom_setsym(&a, name ? name : empty_symbol());
    defer(x, as_method(do_readfile), nullptr, 1, &a);
}

void jweb_readfile(t_jweb *x, symbol *, long argc, atom *argv)
{
    readfile_later(x, argc > 0 && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : empty_symbol());
}

// Moves one place along the history with the function given. The move runs inside the critical
// region and the load is requested after leaving it. A null result means there is nowhere to go,
// and nothing is loaded.
void step(t_jweb *x, symbol *(*move)(void *))
{
    critical_enter(nullptr);
    symbol *url = move(x);
    critical_exit(nullptr);
    if (url) read_url(x, url, true);
}

void jweb_back(t_jweb *x)
{
    step(x, jweb_history_back);
}

void jweb_forward(t_jweb *x)
{
    step(x, jweb_history_forward);
}

bool hex_digits(const char *text)
{
    // The cast matters: isxdigit is undefined for negative values, which a plain char above 127
    // can have. An empty text passes, as the loop does not run.
    for (const char *p = text; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    return true;
}

const char *token_text(const t_jweb *x)
{
    return x->token ? x->token->name : "";
}

// The server port of a local page, and the server's token when one follows: kept for
// the pages of views made later. The token goes into the page's script, so it must be
// hex digits and nothing else.
void jweb_port(t_jweb *x, symbol *, long argc, atom *argv)
{
    // The checks come before anything is stored, so a wrong message leaves the earlier port and
    // token as they were.
    if (argc < 1 || !argv || (atom_gettype(argv) != atomtype_long && atom_gettype(argv) != atomtype_float)) {
        object_error(&x->b.ob, "port needs one number");
        return;
    }
    symbol *token = nullptr;
    if (argc > 1) {
        token = atom_gettype(argv + 1) == atomtype_sym ? atom_getsym(argv + 1) : nullptr;
        if (!token || !hex_digits(token->name)) {
            object_error(&x->b.ob, "port: the token must be hex digits");
            return;
        }
    }
    x->port = static_cast<long>(atom_getlong(argv));
    // The token is replaced even when the message has none, so a port sent alone drops the old
    // token.
    x->token = token;
    x->hasport = 1;
    // Pages already open are told at once. Views made later get the stored values from
    // jweb_newpatcherview, which looks at hasport.
    if (!faces().web_port) return;
    for (const WebPart &p : parts(x))
        if (void *c = part_component(p)) faces().web_port(c, x->port, token_text(x));
}

void jweb_reload(t_jweb *x)
{
    critical_enter(nullptr);
    apply(x, kReload);
    critical_exit(nullptr);
}

// ---- views --------------------------------------------------------------------------------

void autosize_part(t_jweb *x, object *view)
{
    // Does nothing while autosize is off, so callers need not test it.
    if (!x->autosize || !view) return;
    rect b{}, v{};
    jbox_get_rect_for_view(&x->b.ob, view, &b);
    if (!zgetfn(view, S("getvisiblecanvasrect"))) return;
    object_method(view, S("getvisiblecanvasrect"), &v);
    // Stretches the box to the right and bottom of the visible canvas, less the margins, with a
    // minimum of 80 by 60. With the canvas at 0 and 800 wide, the box at x = 100 and a margin of
    // 20, the width becomes 800 - 100 - 20 = 680.
    rect r{b.x, b.y, std::max(80.0, v.width - (b.x - v.x) - x->margins[0]),
           std::max(60.0, v.height - (b.y - v.y) - x->margins[1])};
    jbox_set_rect_for_view(&x->b.ob, view, &r);
}

void autosize_all(t_jweb *x)
{
    for (const WebPart &p : parts(x)) autosize_part(x, p.view);
}

ruv_err autosize_set(t_jweb *x, object *, long argc, atom *argv)
{
    x->autosize = argc > 0 && argv && atom_getlong(argv) ? 1 : 0;
    if (!x->autosize) return RUV_ERR_NONE;
    // Turning autosize on keeps the present gaps as margins: in a canvas 800 wide, a box at 100
    // and 680 wide gives 20. The margins belong to the box, not the view, so with several views
    // the last one measured counts.
    for (const WebPart &p : parts(x)) {
        rect b{}, v{};
        jbox_get_rect_for_view(&x->b.ob, p.view, &b);
        if (zgetfn(p.view, S("getvisiblecanvasrect"))) object_method(p.view, S("getvisiblecanvasrect"), &v);
        x->margins[0] = v.width - (b.x + b.width);
        x->margins[1] = v.height - (b.y + b.height);
    }
    return RUV_ERR_NONE;
}

void read_deferred(t_jweb *x, symbol *, long argc, atom *argv)
{
    if (argc > 0) read_url(x, atom_getsym(argv), false);
}

void jweb_vis(t_jweb *x, object *view)
{
    if (void *c = component_of(x, view); c && faces().web_show) faces().web_show(c, 1);
    if (x->deferred_url) {
        atom a;
        atom_setsym(&a, x->deferred_url);
        // Cleared before the load is scheduled, so a second view becoming visible doesn't ask for
        // the same address again.
        x->deferred_url = nullptr;
        schedule_delay(x, as_method(read_deferred), 500, nullptr, 1, &a);
    }
    // Makes this box the one that answers the view's find requests. The view is remembered because
    // the search text is fetched from it, and the latest view to become visible takes the place.
    if (x->enablefind) {
        object_attr_setobj(view, S("findmaster"), x);
        x->findview = view;
    }
}

void jweb_invis(t_jweb *x, object *view)
{
    if (void *c = component_of(x, view); c && faces().web_show) faces().web_show(c, 0);
}

void jweb_newpatcherview(t_jweb *x, object *view)
{
    if (!view || !faces().web_new) return;
    void *c = faces().web_new(&x->b.ob, view);
    void *watch = nullptr;
    // When the hand-over fails, no part is recorded, and the box has no page in this view.
    if (!ui_box_hand_over(&x->b.ob, view, c, &watch)) return;
    // Recorded before the calls below, since autosizing aside, jweb_vis finds the component by
    // searching this list.
    parts(x).push_back({view, watch});
    // Comes before jweb_vis, which may schedule the waiting address, so the page has its port and
    // token before that load.
    if (x->hasport && faces().web_port) faces().web_port(c, x->port, token_text(x));
    faces().web_show(c, view_locked(view) ? 1 : 0);
    autosize_part(x, view);
    jweb_vis(x, view);
}

void jweb_freepatcherview(t_jweb *x, object *view)
{
    auto &v = parts(x);
    for (auto it = v.begin(); it != v.end();)
        if (it->view == view) {
            // The watch is released before its entry is erased. Erase returns the next entry, so
            // the loop steps forward by hand only when nothing was removed.
            ui_box_forget(&it->watch);
            it = v.erase(it);
        } else {
            ++it;
        }
    // Drops the pointer to the view that is going away, because the find methods and jweb_free
    // would otherwise still call it.
    if (x->findview == view) x->findview = nullptr;
}

void paint_placeholder(t_jweb *x, object *view)
{
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(&x->b.ob, view, &r);
    const jrgba grey{0.8666667, 0.8666667, 0.8666667, 1};
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_set_source_jrgba(g, &grey);
    jgraphics_fill(g);
    t_jfont *font = jfont_create(preferences_getsystemfontname()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                                 JGRAPHICS_FONT_WEIGHT_NORMAL, 10);
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, &grey);
    const jrgba black{0, 0, 0, 1};
    jtextlayout_settextcolor(layout, &black);
    // Shows the address on the first line, or the box's name while there is none, and the title
    // below it.
    const char *line1 = x->url && *x->url->name ? x->url->name : "jweb";
    jtextlayout_set(layout, line1, font, 0, 10, r.width, 20, 36, 3);
    jtextlayout_draw(layout, g);
    jtextlayout_set(layout, x->title ? x->title->name : "", font, 0, 20, r.width, 30, 36, 3);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

void jweb_paint(t_jweb *x, object *view)
{
    void *c = component_of(x, view);
    // With the patcher locked, the live page covers the box and no placeholder is painted. A
    // visible page, or a hidden box, needs nothing more.
    if (view_locked(view) && c) {
        if (jbox_get_hidden(&x->b.ob) || faces().web_isvisible(c)) return;
        faces().web_show(c, 1);
        // shown_url is the address last loaded from here. If it has changed while the page was
        // hidden, the page goes to the new address before it is reloaded.
        if (x->url != x->shown_url) {
            faces().web_navigate(c, x->url ? x->url->name : "");
            x->shown_url = x->url;
        }
        faces().web_reload(c);
        return;
    }
    // Reached when the patcher is unlocked or the view has no component. The page is hidden first
    // so that the placeholder can be seen.
    if (c && faces().web_isvisible(c)) faces().web_show(c, 0);
    paint_placeholder(x, view);
}

void jweb_notify(t_jweb *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == S("attr_modified") && data) {
        symbol *name = static_cast<symbol *>(object_method(data, S("getname")));
        // The sender is compared because other objects have a hidden attribute too. Just hiding is
        // handled here; the page comes back when jweb_paint finds it not visible.
        if (name == S("hidden") && sender == x) {
            if (jbox_get_hidden(&x->b.ob)) apply(x, kHide);
        } else if (name == S("locked")) {
            // A change of lock can alter the room available and decides between page and
            // placeholder, so the box is both resized and redrawn.
            autosize_all(x);
            jbox_redraw(&x->b);
        } else if (name == S("visiblecanvasrect") && view_locked(static_cast<object *>(sender))) {
            autosize_all(x);
        }
    }
    // Runs for every message, handled above or not, because this method replaces the box class's
    // own.
    if (g_box_notify)
        reinterpret_cast<void (*)(t_jweb *, symbol *, symbol *, void *, void *)>(g_box_notify)(x, s, msg,
                                                                                               sender, data);
}

// ---- drops, clipboard, find -------------------------------------------------------------

long jweb_candropfiles(t_jweb *, object *, void *, long, atom *)
{
    return 1;
}

long jweb_dropfiles(t_jweb *x, object *, void *, long argc, atom *argv)
{
    // Takes exactly one file. Zero tells the caller that the drop was not used.
    if (argc != 1 || !argv || atom_gettype(argv) != atomtype_sym) return 0;
    readfile_later(x, atom_getsym(argv));
    return 1;
}

long jweb_acceptsdrag(t_jweb *x, object *, jdrag *drag)
{
    // Drags in these roles are refused by returning 0 before any action is added.
    for (const char *role : {"patcher", "helpfile", "object", "prototype", "clipping"})
        if (jdrag_matchdragrole(drag, S(role), 0)) return 0;
    char text[kUrlBytes];
    const char *item = jdrag_getitemstring(drag, 0, 0, 0);
    std::snprintf(text, sizeof text, str_tr("Load %s in web browser"), item ? item : "");
    // Names drag_drag as the message for this choice, which brings the drop to jweb_drag_drag. The
    // text is the label, with the first item's name put in.
    jdrag_add(drag, &x->b.ob, S("drag_drag"), text, nullptr);
    return 1;
}

void jweb_drag_drag(t_jweb *x, jdrag *drag, long index)
{
    const char *item = jdrag_getitemstring(drag, index, 0, 0);
    char name[kUrlBytes];
    // Tutorials and vignettes are dragged by bare name, so the ending is added here: a tutorial
    // item "intro" becomes "intro.ruvtut.xml". Other items keep their name.
    const char *suffix = jdrag_matchdragrole(drag, S("tutorial"), 0)   ? ".ruvtut.xml"
                         : jdrag_matchdragrole(drag, S("vignette"), 0) ? ".ruvvig.xml"
                                                                       : "";
    // snprintf returns the length the whole text needs, so a result as large as the buffer means
    // it was cut. Such a name is dropped, not read in part.
    if (std::snprintf(name, sizeof name, "%s%s", item ? item : "", suffix) >= int(sizeof name)) return;
    readfile_later(x, gensym(name));
}

// Clipboard requests go to one page, the first part that still has a component. If that one has no
// wrapper the result is null, and later parts are not tried.
void *first_component(t_jweb *x)
{
    for (const WebPart &p : parts(x))
        if (void *c = part_component(p)) return faces().web_haswrapper(c) ? c : nullptr;
    return nullptr;
}

// Asks whether an action is possible: a last argument of 1 asks, where edit passes 0 to carry it
// out. The numbers are 0 cut, 1 copy, 2 paste and 3 select all, and must match those used with
// edit. Without a page the answer is 0.
void can(t_jweb *x, char *answer, long action)
{
    if (!answer) return;
    *answer = 0;
    if (void *c = first_component(x)) *answer = faces().web_edit(c, action, 1) ? 1 : 0;
}

void jweb_cancut(t_jweb *x, char *a)
{
    can(x, a, 0);
}
void jweb_cancopy(t_jweb *x, char *a)
{
    can(x, a, 1);
}
void jweb_canpaste(t_jweb *x, char *a)
{
    can(x, a, 2);
}
void jweb_canselectall(t_jweb *x, char *a)
{
    can(x, a, 3);
}

void edit(t_jweb *x, long action)
{
    if (void *c = first_component(x)) faces().web_edit(c, action, 0);
}

void jweb_bcut(t_jweb *x)
{
    edit(x, 0);
}
void jweb_bcopy(t_jweb *x)
{
    edit(x, 1);
}
void jweb_bpaste(t_jweb *x)
{
    edit(x, 2);
}
void jweb_selectall(t_jweb *x)
{
    edit(x, 3);
}

// The box owns this text. Clearing the pointer lets the function run again, as it does from
// jweb_free, without freeing twice.
void forget_findtext(t_jweb *x)
{
    if (x->findtext) sysmem_freeptr(x->findtext);
    x->findtext = nullptr;
}

// Besides answering, this drops the old search text, so next and previous do nothing until
// jweb_findtextchanged brings a new one.
void jweb_showfind(t_jweb *x, long *answer)
{
    if (answer) *answer = x->enablefind;
    forget_findtext(x);
}

void jweb_findtextchanged(t_jweb *x)
{
    if (!x->findview) return;
    char *text = nullptr;
    object_method(x->findview, S("getfindtext"), &text);
    // The old text is kept when the view gives none. Otherwise it is replaced by the box's own
    // copy, ending zero included.
    if (!text) return;
    forget_findtext(x);
    const long n = static_cast<long>(std::strlen(text));
    x->findtext = static_cast<char *>(sysmem_newptr(n + 1));
    if (x->findtext) std::memcpy(x->findtext, text, static_cast<size_t>(n) + 1);
}

void jweb_findnext(t_jweb *x)
{
    if (x->findtext) apply(x, kFindNext);
}

void jweb_findprev(t_jweb *x)
{
    if (x->findtext) apply(x, kFindPrev);
}

void jweb_finddone(t_jweb *x)
{
    if (x->findview) object_method(x->findview, S("finddoneclicked"));
}

long jweb_find_enableselectall(t_jweb *)
{
    return 0;
}

void jweb_canback(t_jweb *x, char *out)
{
    jweb_history_canback(x, out);
}

void jweb_canforward(t_jweb *x, char *out)
{
    jweb_history_canforward(x, out);
}

void jweb_gethistory(t_jweb *x)
{
    jweb_history_get(x);
}

void jweb_writehistory(t_jweb *x, symbol *s, long argc, atom *argv)
{
    jweb_history_write(x, s, argc, argv);
}

// ---- life ---------------------------------------------------------------------------------

void *jweb_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_jweb *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->url = empty_symbol();
    x->title = empty_symbol();
    x->patcher_title_prefix = empty_symbol();
    // Must exist before the attributes are processed below, because setters such as autosize_set
    // go through the list.
    x->components = new std::vector<WebPart>();
    const ruv_err err = jbox_new(&x->b, 323, argc, argv);
    x->b.inner_object = &x->b.ob;
    x->outlet = outlet_new(x, nullptr);
    x->record = 1;
    // The box attaches to itself so that its own attribute changes reach jweb_notify, where a
    // hidden change is accepted from the box alone.
    object_attach_byptr_register(x, x, S("box"));
    // Comes after the defaults so that saved values win over them. A saved address passes through
    // url_set and so starts the first load, which waits in deferred_url if there is no view yet.
    attr_dictionary_process(x, d);
    if (err == RUV_ERR_NONE) jbox_ready(&x->b);
    return x;
}

void jweb_free(t_jweb *x)
{
    // Detached first, so that the box stops listening to itself before its parts are taken down.
    object_detach_byptr(x, x);
    for (WebPart &p : parts(x)) {
        // The component is closed before its watch is forgotten, since the watch is the way to
        // reach it.
        if (void *c = part_component(p); c && faces().web_close) faces().web_close(c);
        ui_box_forget(&p.watch);
    }
    delete static_cast<std::vector<WebPart> *>(x->components);
    x->components = nullptr;
    if (x->history) object_free(x->history);
    if (x->stack) object_free(x->stack);
    // The view still names this box as its find master and would keep a pointer to freed memory.
    if (x->findview) object_attr_setobj(x->findview, S("findmaster"), nullptr);
    forget_findtext(x);
    jbox_free(&x->b);
}

// Adds one on/off attribute stored in a char field. A null setter leaves storing to the attribute
// itself, and a null label leaves out the switch style and the label.
void char_attr(ruvclass *c, const char *name, long offset, method set, const char *label, bool saved,
               bool basic, bool invisible)
{
    symbol *sym = S("symbol"), *lng = S("long");
    class_addattr(c, attr_offset_new(name, S("char"), 0, nullptr, set, offset));
    if (label) {
        class_attr_addattr_parse(c, name, "style", sym, 0, "onoff");
        class_attr_addattr_parse(c, name, "label", sym, 0, label);
    }
    class_attr_addattr_parse(c, name, "category", sym, 0, "Appearance");
    if (saved) class_attr_addattr_parse(c, name, "save", lng, 0, "1");
    if (basic) class_attr_addattr_parse(c, name, "basic", lng, 0, "1");
    if (invisible) class_attr_addattr_parse(c, name, "invisible", lng, 0, "1");
}

void make_class()
{
    ruvclass *c = class_new("jweb", as_method(jweb_new), as_method(jweb_free), sizeof(t_jweb), nullptr,
                            atomtype_gimme, 0);
    // Asks for objects to be made from a dictionary; jweb_new gives up without one.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x102800);
    // Has to come after jbox_initclass, which supplies the box's notify, and before the table
    // below puts jweb's own under the same name.
    g_box_notify = class_method(c, S("notify"));
    const struct {
        const char *name;
        method m;
    } cant[] = {
        {"notify", as_method(jweb_notify)},
        {"patcherview_vis", as_method(jweb_vis)},
        {"patcherview_invis", as_method(jweb_invis)},
        {"newpatcherview", as_method(jweb_newpatcherview)},
        {"freepatcherview", as_method(jweb_freepatcherview)},
        {"paint", as_method(jweb_paint)},
        {"candropfiles", as_method(jweb_candropfiles)},
        {"dropfiles", as_method(jweb_dropfiles)},
        {"acceptsdrag_locked", as_method(jweb_acceptsdrag)},
        {"acceptsdrag_unlocked", as_method(jweb_acceptsdrag)},
        {"drag_drag", as_method(jweb_drag_drag)},
        {"canback", as_method(jweb_canback)},
        {"canforward", as_method(jweb_canforward)},
        {"cancut", as_method(jweb_cancut)},
        {"cancopy", as_method(jweb_cancopy)},
        {"canpaste", as_method(jweb_canpaste)},
        {"canselectall", as_method(jweb_canselectall)},
        {"showfind", as_method(jweb_showfind)},
        {"find_enableselectall", as_method(jweb_find_enableselectall)},
    };
    for (const auto &m : cant) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
    class_addmethod(c, as_method(jweb_read), "read", atomtype_gimme, 0);
    class_addmethod(c, as_method(jweb_readfile), "readfile", atomtype_gimme, 0);
    class_addmethod(c, as_method(jweb_port), "port", atomtype_gimme, 0);
    const struct {
        const char *name;
        method m;
    } plain[] = {
        {"back", as_method(jweb_back)},
        {"forward", as_method(jweb_forward)},
        {"reload", as_method(jweb_reload)},
        {"gethistory", as_method(jweb_gethistory)},
        {"bcut", as_method(jweb_bcut)},
        {"bcopy", as_method(jweb_bcopy)},
        {"bpaste", as_method(jweb_bpaste)},
        {"selectall", as_method(jweb_selectall)},
        {"findnextclicked", as_method(jweb_findnext)},
        {"findprevclicked", as_method(jweb_findprev)},
        {"findtextchanged", as_method(jweb_findtextchanged)},
        {"findreturnkeypressed", as_method(jweb_findnext)},
        {"finddoneclicked", as_method(jweb_finddone)},
    };
    // Messages without arguments. The return key in the find field shares the method of the next
    // button.
    for (const auto &m : plain) class_addmethod(c, m.m, m.name, 0);
    class_addmethod(c, as_method(jweb_writehistory), "writehistory", atomtype_gimme, 0);

    char_attr(c, "autosize", offsetof(t_jweb, autosize), as_method(autosize_set),
              "Autosize to Containing View", true, true, false);
    char_attr(c, "scrollbars", offsetof(t_jweb, scrollbars), nullptr, "Enable Scrollbars", true, true, false);
    char_attr(c, "patcher_title", offsetof(t_jweb, patcher_title), nullptr, nullptr, false, false, true);
    class_addattr(c, attr_offset_new("patcher_title_prefix", S("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_jweb, patcher_title_prefix)));
    class_attr_addattr_parse(c, "patcher_title_prefix", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "patcher_title_prefix", "category", S("symbol"), 0, "Appearance");
    char_attr(c, "res_report", offsetof(t_jweb, res_report), nullptr, "Report Resource Loading", true, false,
              false);
    char_attr(c, "enablefind", offsetof(t_jweb, enablefind), nullptr, nullptr, false, false, true);
    // Reads come straight from the field, but writes go through url_set, so setting this attribute
    // loads a page.
    class_addattr(c,
                  attr_offset_new("url", S("symbol"), 0, nullptr, as_method(url_set), offsetof(t_jweb, url)));
    class_attr_addattr_parse(c, "url", "label", S("symbol"), 0, "Current URL");
    class_attr_addattr_parse(c, "url", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "url", "basic", S("long"), 0, "1");
    class_attr_addattr_parse(c, "ignoreclick", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 320. 240.");
    class_register(S("box"), c);
    // jweb_new allocates from this pointer, so it must be set before the first box is made.
    g_class = c;
    jweb_history_init();
}

// True when the text and its ending zero fit in the given bytes: with 1024, a text of 1023
// characters fits and one of 1024 does not. strnlen stops at the limit, so a longer text is not
// read to its end. Null does not fit.
bool fits(const char *text, size_t bytes)
{
    return text && strnlen(text, bytes) < bytes;
}

}  // namespace

// ---- the wrapper's reports ----------------------------------------------------------------

RUV_BEGIN_C

RUV_API void jweb_titlecallback(void *box, const char *title)
{
    auto *x = static_cast<t_jweb *>(box);
    if (!x || !fits(title, kTextBytes)) return;
    x->title = gensym(title);
    atom a;
    atom_setsym(&a, x->title);
    outlet_anything(static_cast<outlet *>(x->outlet), S("title"), 1, &a);
    object *patcher = nullptr;
    object_obex_lookup(x, S("#P"), &patcher);
    // The title has gone out of the outlet by now. The patcher's window is renamed only if the box
    // asks for it and sits in a patcher that has a view.
    if (!x->patcher_title || !patcher) return;
    object *view = jpatcher_get_firstview(patcher);
    if (!view) return;
    // With the prefix "Docs" and the title "Home" the window reads "Docs: Home". An empty prefix
    // leaves out the colon as well.
    std::string text = x->patcher_title_prefix && *x->patcher_title_prefix->name
                           ? std::string(x->patcher_title_prefix->name) + ": "
                           : std::string();
    text += x->title->name;
    jpatcher_set_title(patcher, gensym(text.c_str()));
    object_attr_setsym(view, S("title"), gensym(text.c_str()));
}

RUV_API void jweb_resourcecallback(void *box, int count, int completed, int failed)
{
    auto *x = static_cast<t_jweb *>(box);
    // The counts are dropped unless resource reports are switched on.
    if (!x || !x->res_report) return;
    atom av[3];
    atom_setlong(av, count);
    atom_setlong(av + 1, completed);
    atom_setlong(av + 2, failed);
    outlet_anything(static_cast<outlet *>(x->outlet), S("resource"), 3, av);
}

RUV_API void jweb_historycallback(void *box, const char *url)
{
    auto *x = static_cast<t_jweb *>(box);
    // One byte less than the full limit, so an address may have up to 2046 characters. A longer
    // one is ignored and the box keeps its address.
    if (!x || !fits(url, kUrlBytes - 1)) return;
    char buf[kUrlBytes + 1];
    std::snprintf(buf, sizeof buf, "%s", url);
    // Entered with the title the box holds at this moment, which may still be empty because
    // do_read clears it before loading.
    jweb_history_add(x, buf, x->title);
    // The address the page reports replaces the one asked for, so the attribute, the outlet and
    // the placeholder show where the page really is.
    x->url = gensym(buf);
    atom a;
    atom_setsym(&a, x->url);
    outlet_anything(static_cast<outlet *>(x->outlet), S("url"), 1, &a);
    jbox_redraw(&x->b);
}

RUV_API void jweb_errorcallback(void *box, const char *description)
{
    auto *x = static_cast<t_jweb *>(box);
    if (!x || !fits(description, kTextBytes)) return;
    // Goes back to what do_read saved before the failed load. The page itself is not sent back to
    // that address here.
    x->url = x->prev_url ? x->prev_url : empty_symbol();
    x->title = x->prev_title ? x->prev_title : empty_symbol();
    jbox_redraw(&x->b);
    atom a;
    atom_setsym(&a, gensym(description));
    outlet_anything(static_cast<outlet *>(x->outlet), S("error"), 1, &a);
}

RUV_API void jweb_ruvurlcallback(void *box, int kind, char *payload)
{
    auto *x = static_cast<t_jweb *>(box);
    if (!payload) return;
    std::string text = fits(payload, kTextBytes) ? payload : std::string();
    const bool too_long = !fits(payload, kTextBytes);
    // The payload belongs to this function, so it is copied and measured first and then freed
    // before the remaining returns. The text must not be read through payload after this.
    sysmem_freeptr(payload);
    if (!x) return;
    if (too_long) {
        object_error(&x->b.ob, "a page's link of more than %zu bytes is ignored", kTextBytes - 1);
        return;
    }
    // Kind 1 goes to the patch as "ruvmessage" whatever it contains. Other links go as "ruv",
    // unless they contain the reference search call, which is handled apart together with the
    // page's address.
    if (kind == 1 || text.find("db.refwindowsearch") == std::string::npos)
        jweb_doruvmessage(x->outlet, kind == 1 ? "ruvmessage" : "ruv", text.c_str());
    else
        jweb_dorefwindowsearch(x, x->url ? x->url->name : "", text.c_str());
}

RUV_API void jweb_loadendcallback(void *box)
{
    // Tells the objects attached to this box that loading has ended; nothing is sent from the
    // outlet.
    if (auto *x = static_cast<t_jweb *>(box)) object_notify(x, S("onloadend"), nullptr);
}

RUV_END_C

void jweb_initclass(void)
{
    DeferredMaker making(jweb_initclass);
    // The class is built only when first() agrees, so calling this function again need not
    // register it twice.
    if (making.first()) make_class();
}
