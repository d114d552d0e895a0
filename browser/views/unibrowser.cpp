// The browser window "unibrowser": a locked patcher window whose one web view box fills
// it and shows one kind's pages (documentation, file browser, package manager). The
// window hands the page the port and token of its kind's server, routes later requests to the
// running page through that server, keeps a window rectangle per kind as a preference,
// and answers the back, forward, home and find commands.
#include "ruv/unibrowser.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/views/unibrowser_internal.h"
#include "editor/toolwindows/toolwindow.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace unibrowser {

namespace {

using toolwindow::live;
using toolwindow::M;
using toolwindow::S;

// Opening a window goes through unibrowser_new, which either brings the kind's newest window
// forward or builds a patcher with its web box, links it to the server and the view, and then
// calls goto_url. From there notifications drive the window: a moved view resizes the web box, a
// finished load or a changed port or token sends the server's details to the page, and a freed
// patcher frees the window object. The rectangles live in s_rects, one row per kind: styles copy
// them, preferences read and write them, and a closing window writes its last place back.
// unibrowser_initclass must run first, because it makes the classes, the styles and the page
// addresses.
struct t_unistyle {
    object ob;
    symbol *kind;
    double rect[4];
    long zero;
    // Points at the kind's row of s_rects and is not owned; refresh_style copies from it into
    // rect.
    double *savedrect;
    double color[4];
};

// One open window. The patcher is freed with this object; view, web and server are borrowed, and
// are tested with live() before most uses because they can go away first.
struct t_unibrowser {
    object ob;
    object *patcher;  // owned
    object *view;
    object *web;
    object *server;
    // The last address asked for. goto_url reads it to learn whether one of the kind's pages is
    // already loaded, so it must never be null.
    symbol *url;
    symbol *kind;
    double rect[4];
};

ruvclass *s_class = nullptr;
ruvclass *s_styleclass = nullptr;
hashtab *s_styletab = nullptr;
// The "docs" style, used for a kind that has no entry in the table.
t_unistyle *s_defaultstyle = nullptr;
// Rows are indexed by Kind and hold x, y, width and height. The values here last until a
// preference or a closing window replaces them.
double s_rects[kKinds][4] = {{100, 100, 800, 600}, {100, 100, 800, 600}, {100, 100, 800, 600}};
double s_defcolor[4] = {1, 1, 1, 1};
// The open windows, oldest first: a request without the flag goes to the kind's newest.
std::vector<t_unibrowser *> s_open;

// These four tables are indexed by Kind, so their order must follow the enum.
const char *const kServers[kKinds] = {"##pelloran_docs##", "##pelloran_file##", "##pelloran_pman##"};
const char *const kTitles[kKinds] = {"Documentation", "File Browser", "Package Manager"};
const char *const kRectNames[kKinds] = {"unibrowser_docsrect", "unibrowser_filerect", "unibrowser_pmanrect"};
const char *const kOpenNames[kKinds] = {"unibrowser_docsopen", "unibrowser_fileopen", "unibrowser_pmanopen"};

// Looks the server up at each call through the symbol it is bound to, so a server that appears or
// goes away between calls is noticed. Null when none is live.
object *bound(Kind k)
{
    object *o = static_cast<object *>(S(kServers[k])->thing);
    return live(o) ? o : nullptr;
}

t_unistyle *style_of(Kind k)
{
    t_unistyle *style = nullptr;
    if (s_styletab &&
        hashtab_lookup(s_styletab, kind_symbol(k), reinterpret_cast<void **>(&style)) == RUV_ERR_NONE &&
        style)
        return style;
    return s_defaultstyle;
}

// A style's rect is a copy, and make_window opens windows from that copy. Code that changes
// s_rects must call this afterwards, or the next window opens at the old place.
void refresh_style(Kind k)
{
    if (t_unistyle *style = style_of(k); style && style->savedrect)
        std::memcpy(style->rect, style->savedrect, sizeof style->rect);
}

// Keeps the rect pointer as well as copying the numbers, so the array passed in must outlive the
// style; the rows of s_rects do. The color is only copied.
void *unistyle_new(symbol *kind, double *rect, double *color)
{
    auto *x = static_cast<t_unistyle *>(object_alloc(s_styleclass));
    if (!x) return nullptr;
    x->kind = kind;
    std::memcpy(x->rect, rect, sizeof x->rect);
    x->zero = 0;
    x->savedrect = rect;
    std::memcpy(x->color, color, sizeof x->color);
    hashtab_storeflags(s_styletab, kind, &x->ob, ELEMENT_KEEP);
    return x;
}

void unistyle_free(t_unistyle *x)
{
    if (s_styletab) hashtab_chuckkey(s_styletab, x->kind);
}

// ---- navigation -------------------------------------------------------------------------

bool begins_with(const char *text, const std::string &prefix)
{
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

void goto_url(t_unibrowser *x, const char *text)
{
    if (!text) text = "";
    const Kind k = kind_of(x->kind);
    object *server = bound(k);
    const std::string &base = base_url(k);
    // The whole text is kept, however long: a search cut short would search for
    // something else.
    std::string full, route;
    if (begins_with(text, base)) {
        full = text;
        route = text + base.size();
    } else {
        full = base + text;
        route = text;
    }
    // Must be worked out before x->url is replaced: the new address begins with the base in both
    // branches above, so testing it afterwards would be true even for the first request.
    const bool running = begins_with(x->url->name, base);
    x->url = S(full.c_str());
    if (server && running) {
        // The dictionary belongs to this function: it is freed once the server has handled the
        // message, so the server must not keep it.
        dictionary *d = dictionary_new();
        dictionary_appendstring(d, S("url"), route.c_str());
        atom a;
        atom_setobj(&a, d);
        typedmess(server, S("goto_url"), 1, &a);
        object_free(d);
    } else if (live(x->web)) {
        atom a;
        atom_setsym(&a, x->url);
        typedmess(x->web, S("read"), 1, &a);
    }
}

// Sends "port" with one or two arguments: the port, then the token when it is not empty. It is
// called again after each load and whenever either value changes, since a newly loaded page has
// been told nothing.
void updateport(t_unibrowser *x)
{
    if (!live(x->server) || !live(x->web)) return;
    // The server admits only pages that show its token.
    atom a[2];
    atom_setlong(a, object_attr_getlong(x->server, S("port")));
    symbol *token = object_attr_getsym(x->server, S("token"));
    long n = 1;
    if (token && *token->name) atom_setsym(a + n++, token);
    typedmess(x->web, S("port"), n, a);
}

// Records the view's rectangle, then gives the web box the same size at 0, 0, because the box is
// placed relative to the view and not to the screen.
void resize(t_unibrowser *x)
{
    if (!live(x->view) || !live(x->web)) return;
    rect r{};
    if (patcherview_get_rect(x->view, &r) != RUV_ERR_NONE) return;
    x->rect[0] = r.x, x->rect[1] = r.y, x->rect[2] = r.width, x->rect[3] = r.height;
    rect fill{0, 0, r.width, r.height};
    jbox_set_rect_for_view(x->web, x->view, &fill);
}

// Stores the view's rectangle as the kind's remembered one, so the next window of that kind opens
// there and the preference reports it. Fewer than four numbers change nothing, but the atoms are
// freed either way.
void updatestyle(t_unibrowser *x)
{
    if (!live(x->view)) return;
    const Kind k = kind_of(x->kind);
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x->view, S("rect"), &ac, &av) == RUV_ERR_NONE && av && ac >= 4)
        for (int i = 0; i < 4; ++i) s_rects[k][i] = atom_getfloat(av + i);
    if (av) sysmem_freeptr(av);
    refresh_style(k);
}

// ---- commands ---------------------------------------------------------------------------

long command(t_unibrowser *x, symbol *name, long argc, atom *argv, atom *result)
{
    // The answer is 0 for every command, whether or not it could be carried out.
    if (result) atom_setlong(result, 0);
    const bool web = live(x->web);
    if (name == S("browser_fwd")) {
        if (web) typedmess(x->web, S("forward"), 0, nullptr);
    } else if (name == S("browser_back")) {
        if (web) typedmess(x->web, S("back"), 0, nullptr);
    } else if (name == S("find")) {
        if (web && live(x->view) && zgetfn(x->view, S("rawfind")))
            typedmess(x->view, S("rawfind"), argc, argv);
    } else if (name == S("findnext")) {
        if (web) typedmess(x->web, S("findnextclicked"), 0, nullptr);
    } else if (name == S("findprev")) {
        if (web) typedmess(x->web, S("findprevclicked"), 0, nullptr);
    } else if (name == S("browser_home")) {
        // The folders are searched again, so pages that arrived while the program runs are picked
        // up. If the base changes, the old address normally no longer begins with it, and goto_url
        // loads the new page instead of routing to it.
        unibrowser_getbasepaths();
        goto_url(x, "");
    }
    return 0;
}

// The page answers through the char, which stays 0 when the call does not set it, so an unanswered
// question disables the command.
long asks_page(t_unibrowser *x, const char *question)
{
    if (!live(x->web)) return 0;
    char answer = 0;
    object_method(x->web, S(question), &answer);
    return answer ? 1 : 0;
}

long enabler(t_unibrowser *x, symbol *name)
{
    if (name == S("browser_fwd")) return asks_page(x, "canforward");
    if (name == S("browser_back")) return asks_page(x, "canback");
    if (name == S("find")) return 1;
    // Stepping through matches is offered only while the view reports an active find, whereas
    // "find" itself is always enabled.
    if (name == S("findnext") || name == S("findprev"))
        return live(x->view) ? reinterpret_cast<intptr_t>(object_method(x->view, S("find_active"))) != 0 : 0;
    if (name == S("browser_home")) return live(x->web) ? 1 : 0;
    return 0;
}

// *decided becomes 0 for the seven names in the table and 1 for any other command; the return
// value is what object_commandenabled gives in both cases.
long updatecommand(t_unibrowser *x, symbol *cmd, long *decided)
{
    // Editing belongs to what has the focus in the page.
    static const char *const passed[] = {"cut", "copy", "paste", "selectall", "undo", "redo", "clr"};
    bool pass = false;
    for (const char *p : passed) pass = pass || cmd == S(p);
    if (decided) *decided = pass ? 0 : 1;
    return object_commandenabled(x, cmd);
}

// ---- life -------------------------------------------------------------------------------

void *notify(t_unibrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free") && sender == x->patcher && x->patcher) {
        object_detach_byptr(x, x->patcher);
        if (live(x->view)) object_detach_byptr(x, x->view);
        // Cleared before object_free so that unibrowser_free does not free a patcher that is
        // already going away. x->view is kept, because unibrowser_free still reads the window's
        // last rectangle from it.
        x->patcher = nullptr;
        object_free(x);
    } else if (msg == S("free") && sender == x->server) {
        x->server = nullptr;
    } else if (msg == S("attr_modified") && data) {
        auto *name = static_cast<symbol *>(object_method(data, S("getname")));
        if (sender == x->view && name == S("rect"))
            resize(x);
        else if (sender != x->view && (name == S("port") || name == S("token")))
            updateport(x);
    } else if (msg == S("onloadend")) {
        updateport(x);
        if (live(x->view)) typedmess(x->view, S("select"), 0, nullptr);
    }
    return nullptr;
}

// Leaves s_open first, so newest_of cannot hand out a window that is being freed. Also runs for a
// window whose patcher could not be made, which was never in the list.
void unibrowser_free(t_unibrowser *x)
{
    std::erase(s_open, x);
    if (live(x->server)) object_detach_byptr(x, x->server);
    x->server = nullptr;
    if (live(x->web)) object_detach_byptr(x, x->web);
    // Must come before the patcher is freed, since the rectangle is read from its view.
    updatestyle(x);
    if (object *p = x->patcher; live(p)) {
        // Detaching first keeps the patcher's "free" notification from coming back to notify,
        // which would free this object a second time.
        object_detach_byptr(x, p);
        if (live(x->view)) object_detach_byptr(x, x->view);
        x->patcher = nullptr;
        x->view = nullptr;
        object_free(p);
    }
}

// Walks from the back because s_open has the oldest first, and passes over windows that have no
// live patcher.
t_unibrowser *newest_of(symbol *kind)
{
    for (auto it = s_open.rbegin(); it != s_open.rend(); ++it)
        if ((*it)->kind == kind && live((*it)->patcher)) return *it;
    return nullptr;
}

symbol *arg_symbol(long argc, atom *argv, long i)
{
    return argc > i && atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i) : nullptr;
}

// Leaves x->patcher null on failure, and the caller must check it. A missing web box, server or
// view does not stop the window from being made.
void make_window(t_unibrowser *x, Kind k)
{
    const t_unistyle *style = style_of(k);
    const double *r = style ? style->rect : s_rects[k];
    x->patcher = toolwindow::make_patcher(&x->ob, r, str_tr(kTitles[k]), "unibrowser");
    if (!x->patcher) return;
    // The box starts at the size of the stored rectangle: 800 by 600 gives "@patching_rect 0. 0.
    // 800.000000 600.000000". resize corrects it once a view exists.
    x->web = newobject_sprintf(
        x->patcher, "@ruvclass jweb @patching_rect 0. 0. %.6f %.6f @scrollbars 1 @enablefind 1", r[2], r[3]);
    if (live(x->web))
        object_attach_byptr(x, x->web);
    else
        x->web = nullptr;
    if (object *server = bound(k)) {
        x->server = server;
        object_attach_byptr_register(x, server, S("nobox"));
    }
    // The patcher is shown before its first view is asked for; without a view the window gets no
    // owner attribute and no first resize.
    typedmess(x->patcher, S("vis"), 0, nullptr);
    if (object *view = jpatcher_get_firstview(x->patcher)) {
        x->view = view;
        object_attach_byptr_register(x, view, S("nobox"));
        object_attr_setobj(view, S("owner"), &x->ob);
        resize(x);
    }
}

// Takes the address, the kind and a flag that asks for a further window. With "", "file" and 0
// while a file window is open, that window comes forward, goes to its base page, and the result is
// null. Null therefore means "no new object" and not necessarily a failure.
void *unibrowser_new(symbol *, long argc, atom *argv)
{
    symbol *url = arg_symbol(argc, argv, 0);
    if (!url) url = S("");
    const Kind k = kind_of(arg_symbol(argc, argv, 1));
    symbol *kind = kind_symbol(k);
    const bool another =
        argc > 2 && (atom_gettype(argv + 2) == atomtype_long || atom_gettype(argv + 2) == atomtype_float) &&
        atom_getlong(argv + 2) != 0;
    if (!another)
        if (t_unibrowser *open = newest_of(kind)) {
            typedmess(open->patcher, S("front"), 0, nullptr);
            goto_url(open, url->name);
            return nullptr;
        }
    auto *x = static_cast<t_unibrowser *>(object_alloc(s_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    // goto_url reads this symbol's name. An empty one cannot begin with a non-empty base, so the
    // first request is loaded with "read" and not sent as a route.
    x->url = S("");
    x->kind = kind;
    make_window(x, k);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    // Listed only once its patcher exists, so the failure path above has nothing to take out of
    // the list.
    s_open.push_back(x);
    goto_url(x, url->name);
    return x;
}

// ---- preferences ------------------------------------------------------------------------

int named(void *attribute, const char *const names[kKinds])
{
    // Lets one getter or setter serve all three kinds: the attribute's name is matched against the
    // table, and the index found is the Kind. Gives -1 for a null attribute or a name not in the
    // table.
    auto *name = attribute ? static_cast<symbol *>(object_method(attribute, S("getname"))) : nullptr;
    for (int k = 0; name && k < kKinds; ++k)
        if (name == S(names[k])) return k;
    return -1;
}

ruv_err attr_getrect(void *, void *attribute, long *ac, atom **av)
{
    const int k = named(attribute, kRectNames);
    if (k < 0) return RUV_ERR_GENERIC;
    char alloc = 0;
    if (ruv_err e = atom_alloc_array(4, ac, av, &alloc)) return e;
    *ac = 4;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, s_rects[k][i]);
    return RUV_ERR_NONE;
}

// Fewer than four numbers leave the rectangle as it is.
ruv_err attr_setrect(void *, void *attribute, long ac, atom *av)
{
    const int k = named(attribute, kRectNames);
    if (k < 0 || ac < 4 || !av) return RUV_ERR_NONE;
    for (int i = 0; i < 4; ++i) s_rects[k][i] = atom_getfloat(av + i);
    // Brings the style up to date for the next window; windows already open stay where they are.
    refresh_style(static_cast<Kind>(k));
    return RUV_ERR_NONE;
}

// A window is never saved as open: each run starts without them.
ruv_err attr_getopen(void *, void *attribute, long *ac, atom **av)
{
    if (named(attribute, kOpenNames) < 0) {
        if (ac) *ac = 0;
        return RUV_ERR_GENERIC;
    }
    char alloc = 0;
    if (ruv_err e = atom_alloc(ac, av, &alloc)) return e;
    atom_setlong(*av, 0);
    return RUV_ERR_NONE;
}

// Passes 0 as the flag, so an open window of the kind is reused. The result is not kept, because a
// window object frees itself when its patcher goes.
void newbrowser(object *, symbol *kind, long, atom *)
{
    atom args[3];
    atom_setsym(args, S(""));
    atom_setsym(args + 1, kind);
    atom_setlong(args + 2, 0);
    object_new_typed(S("nobox"), S("unibrowser"), 3, args);
}

ruv_err attr_setopen(void *owner, void *attribute, long ac, atom *av)
{
    if (ac < 1 || !av || atom_getlong(av) == 0) return RUV_ERR_NONE;
    const int k = named(attribute, kOpenNames);
    if (k < 0) return RUV_ERR_GENERIC;
    // The window is made later from the main queue and not inside the preference setter. The kind
    // travels as the message symbol, which newbrowser receives as its second argument.
    defer_low(owner, M(newbrowser), kind_symbol(static_cast<Kind>(k)), 0, nullptr);
    return RUV_ERR_NONE;
}

void define_preferences()
{
    const char *const rectlabels[kKinds] = {"Documents Browser Window Location",
                                            "File Browser Window Location",
                                            "Package Manager Window Location"};
    const char *const openlabels[kKinds] = {"Documents Browser Open State", "File Browser Open State",
                                            "Package Manager Open State"};
    for (int k = 0; k < kKinds; ++k) {
        preferences_define(kRectNames[k], "atom", rectlabels[k], "rect", "", 0, M(attr_getrect),
                           M(attr_setrect), PREFERENCE_FLAG_HIDDEN);
        preferences_define(kOpenNames[k], "long", openlabels[k], nullptr, "", 0, M(attr_getopen),
                           M(attr_setopen), PREFERENCE_FLAG_HIDDEN);
    }
}

void make_classes()
{
    ruvclass *c = class_new("unibrowser", M(unibrowser_new), M(unibrowser_free), sizeof(t_unibrowser),
                            nullptr, atomtype_gimme, 0);
    class_addmethod(c, M(notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(updatecommand), "updatecommand", atomtype_cant, 0);
    // All six commands share one handler and one enabler, which tell them apart by name; a new
    // name needs a branch in both.
    for (const char *name : {"browser_fwd", "browser_back", "find", "findnext", "findprev", "browser_home"})
        class_addcommand(c, M(command), M(enabler), nullptr, name);
    class_addattr(c, attr_offset_new("view", S("object"), 0, nullptr, nullptr, offsetof(t_unibrowser, view)));
    class_register(S("nobox"), c);
    s_class = c;

    s_styletab = hashtab_new(0);
    s_styleclass = class_new("unistyle", M(unistyle_new), M(unistyle_free), sizeof(t_unistyle), nullptr,
                             atomtype_cant, 0);
    // unistyle_new stores each style in s_styletab, so the table and the style class have to exist
    // by now. The preferences come after, so that their setters find styles to refresh.
    for (int k = 0; k < kKinds; ++k) {
        auto *style = static_cast<t_unistyle *>(
            unistyle_new(kind_symbol(static_cast<Kind>(k)), s_rects[k], s_defcolor));
        if (k == kDocs) s_defaultstyle = style;
    }
    define_preferences();
}

}  // namespace

// A null symbol also counts as "docs", which is how a missing kind argument is handled.
Kind kind_of(symbol *kind)
{
    if (kind == S("file")) return kFile;
    if (kind == S("pman")) return kPman;
    return kDocs;
}

// A value outside the kinds, such as kKinds itself, gives "docs", so the table is never read past
// its end.
symbol *kind_symbol(Kind k)
{
    static symbol *const kinds[kKinds] = {S("docs"), S("file"), S("pman")};
    return kinds[k < kKinds ? k : kDocs];
}

}  // namespace unibrowser

void unibrowser_initclass(void)
{
    if (unibrowser::s_class) return;
    unibrowser::make_classes();
    unibrowser_getbasepaths();
}

// The class is checked before the cast, so any other object, or one no longer live, is ignored.
void unibrowser_goto_url(object *window, const char *url)
{
    if (toolwindow::live(window) && object_class(window) == unibrowser::s_class)
        unibrowser::goto_url(reinterpret_cast<unibrowser::t_unibrowser *>(window), url);
}
