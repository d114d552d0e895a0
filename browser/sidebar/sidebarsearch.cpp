// The side bar's search: the page object with its hidden patcher (a web view showing
// the search page, and the handler that carries out the page's requests), and the one
// server object of the process with its hidden patcher (the script box and the
// handler of what the script reports). The page hears the server's port and hands it
// to its web view, which stays hidden until the page has loaded. Everything runs on
// the main thread, but the server's searches, which run on its own thread.
#include "browser/sidebar/sidebarsearch.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/drawer/drawercontroller.h"
#include "platform/nodescript/nodescript.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/proxy.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

namespace {

// Builds the search page and the search server as two objects, each around a hidden patcher, and
// ties them together with notifications. sidebarsearch_create_and_make_view registers the classes
// on first use and makes a page; page_new attaches itself to the shared server and then has the
// script started. A port the script reports becomes the server's port attribute, and page_notify
// hears that change and passes it to the web view. Requests from the web page travel the other
// way, through the handler's messages into handler_command. A page ends with its patcher: the
// "free" notification makes it free itself.
symbol *S(const char *s)
{
    return gensym(s);
}

// Turns a function of any signature into the untyped method pointer the class calls take; the step
// through void (*)(void) keeps compilers from warning about the cast. The signature is lost on the
// way, so the argument types given at registration must match the function.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// For pointers to objects that others may free: null and whatever object_isnogood rejects both
// count as gone.
bool alive(void *o)
{
    return o && !object_isnogood(static_cast<object *>(o));
}

// newobject_sprintf gives the box, while messages and attachments here go to the object inside it.
// Null when the box is gone.
object *inner(object *box)
{
    return alive(box) ? jbox_get_object(box) : nullptr;
}

object *app_object()
{
    object *app = static_cast<object *>(S("ruv")->thing);
    return alive(app) ? app : nullptr;
}

// ---- the server -------------------------------------------------------------------------

struct t_sidebarsearchserver {
    // Must stay the first member, because a pointer to the struct is also used as a pointer to its
    // object.
    object ob;
    // Owned: server_free frees it. The script box lives inside it and is not freed by itself.
    object *patcher;
    object *scriptbox;
    // Starts as the port to ask for and is overwritten by the port the script reports.
    long port;
    long status;
};

struct t_searchserverhandler {
    object ob;
    // Set by server_new once the handler exists; null until then, which serverhandler_anything
    // checks.
    t_sidebarsearchserver *server;
    void *proxy;
    // Written by the proxy; read back through proxy_getinlet.
    long inlet;
};

ruvclass *s_serverclass = nullptr;
ruvclass *s_serverhandlerclass = nullptr;
t_sidebarsearchserver *s_sidebarsearchserver_instance = nullptr;

void *server_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_sidebarsearchserver *>(object_alloc(s_serverclass));
    if (!x) return nullptr;
    x->port = 8080;
    dictionary *d = dictionary_sprintf("@noedit 1 @presentation 0 @toolbarid \"\"");
    // From here on a failure still returns the object, with patcher or scriptbox null;
    // sidebarsearchserver_start then finds no script and does nothing.
    if (!d) return x;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    if (!x->patcher) return x;
    x->scriptbox =
        newobject_sprintf(x->patcher, "@ruvclass newobj @text \"node.script q31search.server.js\"");
    object *handlerbox = newobject_sprintf(x->patcher, "@ruvclass newobj @text searchserverhandler");
    if (auto *handler = reinterpret_cast<t_searchserverhandler *>(inner(handlerbox))) {
        // Set before the connections are made, so a message from the script finds the server in
        // place.
        handler->server = x;
        if (alive(x->scriptbox)) {
            // Outlet 0 goes to inlet 0 and outlet 1 to inlet 1, which lets the handler tell the
            // two apart by inlet number.
            jpatcher_connectobj(reinterpret_cast<jpatcher *>(x->patcher), x->scriptbox, 0, handlerbox, 0, 0,
                                0, 0);
            jpatcher_connectobj(reinterpret_cast<jpatcher *>(x->patcher), x->scriptbox, 1, handlerbox, 1, 0,
                                0, 0);
        }
    }
    return x;
}

void server_free(t_sidebarsearchserver *x)
{
    // Lets the next sidebarsearchserver_getinstance make a new server instead of returning a freed
    // one.
    if (s_sidebarsearchserver_instance == x) s_sidebarsearchserver_instance = nullptr;
    object *patcher = x->patcher;
    // Cleared before the patcher is freed, so code that runs during the teardown finds null and
    // not a dying object.
    x->patcher = x->scriptbox = nullptr;
    if (alive(patcher)) object_free(patcher);
}

void *serverhandler_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_searchserverhandler *>(object_alloc(s_serverhandlerclass));
    if (!x) return nullptr;
    // Gives the handler its second inlet, number 1, for the script's second outlet.
    x->proxy = proxy_new(x, 1, &x->inlet);
    return x;
}

void serverhandler_free(t_searchserverhandler *x)
{
    if (x->proxy) object_free(x->proxy);
    x->proxy = nullptr;
}

// Whatever the script's second outlet says is not the system's business.
void serverhandler_dumpin(t_searchserverhandler *, symbol *, long, atom *) {}

void serverhandler_anything(t_searchserverhandler *x, symbol *s, long argc, atom *argv)
{
    if (proxy_getinlet(&x->ob) == 1) {
        serverhandler_dumpin(x, s, argc, argv);
        return;
    }
    if (s != S("port") || argc < 1 || !x->server) return;
    // A port given as a symbol or other type is dropped; a float is cut to a whole number.
    if (atom_gettype(argv) != atomtype_long && atom_gettype(argv) != atomtype_float) return;
    // Set through the attribute and not by writing the field, because the attribute change is what
    // notifies the attached pages.
    object_attr_setlong(&x->server->ob, S("port"), atom_getlong(argv));
}

// ---- the page's search handler ----------------------------------------------------------

struct t_searchhandler {
    object ob;
};

ruvclass *s_handlerclass = nullptr;

void *handler_new(symbol *, long, atom *)
{
    return object_alloc(s_handlerclass);
}

// Gives argument i as a symbol and never null, so callers may read its name unchecked: a missing
// argument or one of another type becomes the empty symbol, and the number 42 becomes "42".
symbol *arg_sym(long argc, atom *argv, long i)
{
    if (i >= argc || !argv) return S("");
    if (atom_gettype(argv + i) == atomtype_sym) return atom_getsym(argv + i);
    // A name the page gave as a number is still a name.
    char text[64] = "";
    if (atom_gettype(argv + i) == atomtype_long)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(atom_getlong(argv + i)));
    else if (atom_gettype(argv + i) == atomtype_float)
        std::snprintf(text, sizeof text, "%g", atom_getfloat(argv + i));
    return S(text);
}

void send_app(const char *selector, symbol *value)
{
    object *app = app_object();
    // Without an application object the request is dropped silently.
    if (!app) return;
    atom a;
    atom_setsym(&a, value);
    typedmess(app, S(selector), 1, &a);
}

bool web_address(const char *text)
{
    std::string scheme;
    for (const char *p = text; *p && *p != ':'; ++p) scheme += static_cast<char>(std::tolower(*p));
    const size_t n = scheme.size();
    return text[n] == ':' && (scheme == "http" || scheme == "https") &&
           std::strncmp(text + n, "://", 3) == 0 && text[n + 3] != '\0';
}

// Opens a file by its bare name. An empty name, or one with a slash, a backslash, a colon or a
// leading "~", is refused with an error; a name that is not found is passed over silently.
void open_file(const char *name)
{
    cpost("searchhandler_openfile: [%s]\n", name);
    // Only a name the search path finds: a path of its own would reach any file.
    if (!*name || std::strchr(name, '/') || std::strchr(name, '\\') || name[0] == '~' ||
        std::strchr(name, ':')) {
        error("searchhandler: openfile opens only files found on the search path, not %s", name);
        return;
    }
    char found[MAX_PATH_CHARS];
    std::snprintf(found, 512, "%s", name);
    long types[TYPELIST_SIZE];
    short count = 0;
    // Limits the search to patchers, collectives, devices and snippets, so a file of another type
    // is not found even if its name matches.
    typelist_make(types, TYPELIST_PATCHERS | TYPELIST_COLLECTIVES | TYPELIST_DEVICES | TYPELIST_SNIPPETS,
                  &count);
    short path = 0;
    long type = 0;
    if (locatefile_extended(found, &path, &type, types, count) != 0) return;
    recent_openfile(found, path, type);
}

// Carries out one request: argument 0 is the command and argument 1 its one operand. A command
// that matches none of the branches does nothing.
void handler_command(t_searchhandler *x, long argc, atom *argv)
{
    symbol *command = arg_sym(argc, argv, 0);
    symbol *first = arg_sym(argc, argv, 1);
    // Comparing pointers is enough, because gensym gives the same symbol for the same text.
    if (command == S("opendoc")) {
        send_app("showdoc", first);
    } else if (command == S("openref")) {
        classname_openrefpage(first->name);
    } else if (command == S("openhelp")) {
        classname_openhelp(first->name);
    } else if (command == S("opengenref")) {
        // The reference pages of the code generators' operators are their namespace's.
        const char *kind = first->name;
        if (first == S("yazobject_dsp"))
            kind = "dsp.yaz";
        else if (first == S("yazobject_tzl"))
            kind = "tzl.yaz";
        // Other kinds go through unchanged as the name of the page.
        classname_openrefpage(kind);
    } else if (command == S("openfile")) {
        open_file(first->name);
    } else if (command == S("openurl")) {
        if (web_address(first->name))
            send_app("launchbrowser", first);
        else
            error("searchhandler: openurl opens http and https addresses only, not %s", first->name);
    } else if (command == S("showpackage")) {
        send_app("packagebrowser", first);
    } else if (command == S("closesidebar")) {
        object *patcher = nullptr;
        // The patcher that contains this handler is the page's hidden one, so its first view is
        // the page's view and the view's owner is the page, as page_new set it.
        object_obex_lookup(x, S("#P"), &patcher);
        object *view = alive(patcher) ? jpatcher_get_firstview(patcher) : nullptr;
        object *owner = alive(view) ? static_cast<object *>(object_attr_getobj(view, S("owner"))) : nullptr;
        // The view is asked first if it has the method; otherwise the page gets the message and
        // closes the drawer through its host.
        if (alive(view) && zgetfn(view, S("closesidebar")))
            object_method(view, S("closesidebar"));
        else if (alive(owner))
            object_method(owner, S("closesidebar"));
    }
}

void handler_list(t_searchhandler *x, symbol *, long argc, atom *argv)
{
    // A list has no selector to strip, so its first item is taken as the command.
    handler_command(x, argc, argv);
}

// The web view sends the page's requests as "ruvmessage <command> ..." and may report
// the end of a load as "onloadend".
void handler_anything(t_searchhandler *x, symbol *s, long argc, atom *argv)
{
    if (s == S("onloadend"))
        object_notify(x, S("onloadend"), nullptr);
    else if (s == S("ruvmessage"))
        handler_command(x, argc, argv);
    else if (s == S("closesidebar"))
        handler_command(x, 1, nullptr);
}

void handler_closesidebar(t_searchhandler *x)
{
    atom a;
    // The command is built as an argument so that this message takes the same route as a request
    // from the page.
    atom_setsym(&a, S("closesidebar"));
    handler_command(x, 1, &a);
}

// ---- the page ---------------------------------------------------------------------------

struct t_sidebarsearch {
    object ob;
    // Owned by the page, but it may also be freed first; page_notify handles that case.
    object *patcher;
    object *view;
    object *webbox;
    // The object inside the handler's box, not the box.
    object *handler;
    // Shared with other pages: the page attaches to it but does not free it.
    object *server;
    object *host;  // the patcher whose drawer last showed the view
};

ruvclass *s_pageclass = nullptr;

void tell_port(t_sidebarsearch *x)
{
    object *web = inner(x->webbox);
    if (!web || !alive(x->server)) return;
    atom a;
    // Read afresh on each call. Since this runs both after a load and on a port change, the two
    // may come in either order and the web page still gets the current port.
    atom_setlong(&a, object_attr_getlong(x->server, S("port")));
    typedmess(web, S("port"), 1, &a);
}

void page_loaded(t_sidebarsearch *x, symbol *, long, atom *)
{
    // The call was deferred, so the web view may have gone in the meantime.
    if (!alive(x->webbox)) return;
    // Sent before the web view is shown, so the page has its port when it first appears.
    tell_port(x);
    jbox_set_hidden(x->webbox, 0);
}

void page_resize(t_sidebarsearch *x)
{
    if (!alive(x->webbox) || !alive(x->view)) return;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->view, S("rect"), 4, r);
    // The box fills the view from its own origin: a view rect of 40, 60, 300, 500 gives the box 0,
    // 0, 300, 500.
    rect inside{0, 0, r[2], r[3]};
    jbox_set_rect_for_view(x->webbox, x->view, &inside);
}

void forget_host(t_sidebarsearch *x)
{
    // Detaching needs a living host, but the pointer is cleared in either case.
    if (alive(x->host)) object_detach_byptr(x, x->host);
    x->host = nullptr;
}

void page_closesidebar(t_sidebarsearch *x)
{
    object *view = alive(x->host) ? jpatcher_get_firstview(x->host) : nullptr;
    if (!alive(view)) return;
    object *root = nullptr;
    if (zgetfn(view, S("rootpatcherview"))) object_method(view, S("rootpatcherview"), &root);
    // The drawer is closed on the root view when the host's view can name one, otherwise on the
    // host's view itself.
    patcherview_closepatcherdrawer(alive(root) ? root : view);
}

void page_notify(t_sidebarsearch *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = static_cast<object *>(sender);
    if (msg == S("free")) {
        if (from == x->patcher) {
            if (alive(x->view)) object_detach_byptr(x, x->view);
            object_detach_byptr(x, x->patcher);
            // Cleared before object_free, which runs page_free: with patcher null it does not free
            // the patcher a second time. The server and the host stay set, so page_free can still
            // detach from them.
            x->patcher = x->view = x->webbox = x->handler = nullptr;
            object_free(x);
        } else if (from == x->server) {
            object_detach_byptr(x, x->server);
            // The page lives on without a server; tell_port does nothing while this is null.
            x->server = nullptr;
        } else if (from == x->host) {
            x->host = nullptr;
        } else if (from == x->view) {
            x->view = nullptr;
        }
        return;
    }
    // Comes from the web view or from the handler, and the sender is not checked. A second notice
    // does no harm: it sends the port again and shows a box that is already visible.
    if (msg == S("onloadend")) {
        defer(x, M(page_loaded), nullptr, 0, nullptr);
        return;
    }
    if (msg == S("indrawer") && from == x->view) {
        auto *host = static_cast<object *>(data);
        // The same host again needs no work, and returning here avoids attaching to it twice.
        if (host == x->host) return;
        // The old host is dropped first, so the page is attached to one host at a time; a null
        // host leaves it with none.
        forget_host(x);
        if (alive(host)) {
            x->host = host;
            object_attach_byptr(x, host);
        }
        return;
    }
    if (msg != S("attr_modified") || !data) return;
    // The data of this notification is the attribute object, so its name has to be asked for.
    auto *attr = static_cast<symbol *>(object_method(static_cast<object *>(data), S("getname")));
    if (from == x->view) {
        if (attr == S("rect")) page_resize(x);
    } else if (from == x->server && attr == S("port")) {
        tell_port(x);
    }
}

long page_updatecommand(t_sidebarsearch *, symbol *command, long *handled)
{
    // The editing commands go on to the web view; the page has none of its own.
    for (const char *editing : {"selectall", "cut", "copy", "paste", "clr", "undo", "redo"})
        if (command == S(editing)) return 0;
    // The result is 0 for both kinds of command; this flag is what marks the other commands as
    // dealt with.
    if (handled) *handled = 1;
    return 0;
}

void make_page_patcher(t_sidebarsearch *x)
{
    // A dark grey to begin with, so the colour has a value before the lookup of the theme colour.
    jrgba c{0.2, 0.2, 0.2, 1.0};
    jcolor_getcolor(S("toolbar_background_active"), &c, nullptr);
    dictionary *d =
        dictionary_sprintf("@noedit 1 @presentation 0 @toolbarid \"\" @locked_bgcolor %f %f %f %f", c.red,
                           c.green, c.blue, c.alpha);
    if (!d) return;
    atom a;
    atom_setobj(&a, d);
    x->patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    if (!x->patcher) return;
    // Without this attachment the page would not hear that its patcher is freed and would outlive
    // it with dangling pointers.
    object_attach_byptr_register(x, x->patcher, S("nobox"));
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    x->webbox = newobject_sprintf(x->patcher, "@ruvclass jweb @scrollbars 0 @rendermode 1 @hidden 1");
    // Not fatal: the patcher stays and page_new, which tests only the patcher, still returns a
    // page, just without a web view.
    if (!alive(x->webbox)) {
        x->webbox = nullptr;
        return;
    }
    // The web view tells its clients when a page has loaded.
    object_attach_byptr_register(x, inner(x->webbox), S("box"));
    atom page;
    atom_setsym(&page, S("q31search.client.html"));
    // Sent after the page has attached itself to the web view, so the end of this load cannot be
    // missed.
    typedmess(inner(x->webbox), S("readfile"), 1, &page);
    object *handlerbox = newobject_sprintf(
        x->patcher, "@ruvclass newobj @text searchhandler @hidden 1 @patching_position 100 100");
    x->handler = inner(handlerbox);
    if (!alive(x->handler)) {
        x->handler = nullptr;
        return;
    }
    // Needed for the "onloadend" that handler_anything passes on.
    object_attach_byptr_register(x, x->handler, S("box"));
    jpatcher_connectobj(reinterpret_cast<jpatcher *>(x->patcher), x->webbox, 0, handlerbox, 0, 0, 0, 1);
}

void *page_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_sidebarsearch *>(object_alloc(s_pageclass));
    if (!x) return nullptr;
    make_page_patcher(x);
    if (!x->patcher) {
        // Runs page_free, which copes with the fields that are still null.
        object_free(x);
        return nullptr;
    }
    atom av[2];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S(""));
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    if (alive(x->view)) {
        object_attach_byptr_register(x, x->view, S("nobox"));
        // The way back from the view to the page, which handler_command uses to close the side
        // bar.
        object_attr_setobj(x->view, S("owner"), &x->ob);
        // Done once by hand, because notifications tell only of later changes to the rect.
        page_resize(x);
    }
    x->server = sidebarsearchserver_getinstance();
    // Attached before the script is started, so that the first port it reports is heard.
    if (alive(x->server)) object_attach_byptr_register(x, x->server, S("nobox"));
    sidebarsearchserver_start();
    return x;
}

void page_free(t_sidebarsearch *x)
{
    // The page detaches from everything before it frees anything, or the "free" notifications of
    // its own view and patcher would come back to a page already being freed.
    forget_host(x);
    if (alive(x->server)) object_detach_byptr(x, x->server);
    x->server = nullptr;
    if (alive(x->handler)) object_detach_byptr(x, x->handler);
    if (object *web = inner(x->webbox)) object_detach_byptr(x, web);
    if (alive(x->view)) object_detach_byptr(x, x->view);
    // Null when page_notify began the teardown because the patcher was going; view and patcher are
    // then left alone.
    if (object *p = x->patcher; alive(p)) {
        object_detach_byptr(x, p);
        x->patcher = nullptr;
        // The view goes before the patcher it shows.
        if (alive(x->view)) object_free(x->view);
        x->view = nullptr;
        object_free(p);
    }
}

// ---- registration -----------------------------------------------------------------------

void register_classes()
{
    // s_pageclass is set at the very end, so it stands for the whole registration having run;
    // later calls return here.
    if (s_pageclass) return;
    nodescript_initclass();
    // Gives the script host the function that answers its searches. According to the note at the
    // top, these run on the server's thread, so that function must not count on the main thread.
    nodescript_setsearch(unibrowser_search_dosearch);

    s_serverclass = class_new("sidebarsearchserver", M(server_new), M(server_free),
                              sizeof(t_sidebarsearchserver), nullptr, atomtype_gimme, 0);
    // An attribute and not just a field: its change notification is what carries the port to the
    // pages.
    class_addattr(s_serverclass, attr_offset_new("port", S("long"), 0, nullptr, nullptr,
                                                 static_cast<long>(offsetof(t_sidebarsearchserver, port))));
    class_addattr(s_serverclass,
                  attr_offset_new("patcher", S("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                  nullptr, static_cast<long>(offsetof(t_sidebarsearchserver, patcher))));
    class_addattr(s_serverclass, attr_offset_new("status", S("long"), 0, nullptr, nullptr,
                                                 static_cast<long>(offsetof(t_sidebarsearchserver, status))));
    class_register(S("nobox"), s_serverclass);

    // Registered as a box class under this name, because server_new creates it from the text
    // "searchserverhandler" in a patcher. The registration must therefore come before the first
    // server is made.
    s_serverhandlerclass = class_new("searchserverhandler", M(serverhandler_new), M(serverhandler_free),
                                     sizeof(t_searchserverhandler), nullptr, atomtype_gimme, 0);
    class_addmethod(s_serverhandlerclass, M(serverhandler_anything), "anything", atomtype_gimme, 0);
    class_addmethod(s_serverhandlerclass, M(serverhandler_dumpin), "dumpin", atomtype_gimme, 0);
    class_register(S("box"), s_serverhandlerclass);

    s_handlerclass = class_new("searchhandler", M(handler_new), nullptr, sizeof(t_searchhandler), nullptr,
                               atomtype_gimme, 0);
    class_addmethod(s_handlerclass, M(handler_list), "list", atomtype_gimme, 0);
    class_addmethod(s_handlerclass, M(handler_anything), "anything", atomtype_gimme, 0);
    class_addmethod(s_handlerclass, M(handler_closesidebar), "closesidebar", 0);
    class_register(S("box"), s_handlerclass);

    ruvclass *c = class_new("sidebarsearch", M(page_new), M(page_free), sizeof(t_sidebarsearch), nullptr,
                            atomtype_gimme, 0);
    // atomtype_cant marks a method with a C signature that is called from code and cannot be sent
    // as a message from a patcher.
    class_addmethod(c, M(page_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(page_updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(c, M(page_closesidebar), "closesidebar", 0);
    class_register(S("nobox"), c);
    s_pageclass = c;
}

void free_server(void *)
{
    // server_free clears the pointer too, so calling this again finds null and does nothing.
    if (alive(s_sidebarsearchserver_instance)) object_free(s_sidebarsearchserver_instance);
    s_sidebarsearchserver_instance = nullptr;
}

object *make_search_view()
{
    return sidebarsearch_create_and_make_view();
}

void open_search_tab(object *controller, void *)
{
    // The title must be the same translated text that view_showsidebarsearch passes, as both name
    // the same tab.
    drawercontroller_clicked(controller, gensym_tr("Search"));
}

long view_showsidebarsearch(object *view, symbol *, long, atom *, atom *result)
{
    if (result) atom_setlong(result, 1);
    patcherview_togglesidebar(view, open_search_tab, nullptr, gensym_tr("Search"), 0);
    return 1;
}

long view_showsidebarsearch_enabled(object *, symbol *)
{
    return 1;
}

}  // namespace

void sidebarsearch_install(void)
{
    drawercontroller_setsearchmaker(make_search_view);
    static ruvclass *added = nullptr;
    ruvclass *view = class_findbyname(S("nobox"), S("patcherview"));
    // If the view class is not registered yet, nothing is remembered and a later call can still
    // add the command; once added, further calls leave the class alone.
    if (!view || view == added) return;
    class_addcommand(view, M(view_showsidebarsearch), M(view_showsidebarsearch_enabled), nullptr,
                     "showsidebarsearch");
    added = view;
}

object *sidebarsearch_create_and_make_view(void)
{
    register_classes();
    auto *x = static_cast<t_sidebarsearch *>(object_new_typed(S("nobox"), S("sidebarsearch"), 0, nullptr));
    // The caller gets the view and not the page; the page can be reached through the view's owner
    // attribute.
    return x ? x->view : nullptr;
}

object *sidebarsearchserver_getinstance(void)
{
    // The server may be asked for before any page exists, so the classes are registered here as
    // well.
    register_classes();
    if (!s_sidebarsearchserver_instance) {
        s_sidebarsearchserver_instance = static_cast<t_sidebarsearchserver *>(
            object_new_typed(S("nobox"), S("sidebarsearchserver"), 0, nullptr));
        // Installed only when a server was really made, so that it is freed when the program
        // quits.
        if (s_sidebarsearchserver_instance) quittask_install(free_server, nullptr);
    }
    return s_sidebarsearchserver_instance ? &s_sidebarsearchserver_instance->ob : nullptr;
}

void sidebarsearchserver_start(void)
{
    auto *x = reinterpret_cast<t_sidebarsearchserver *>(sidebarsearchserver_getinstance());
    object *script = x ? inner(x->scriptbox) : nullptr;
    // A running script is left alone, which lets each new page call this.
    if (!alive(script) || object_attr_getlong(script, S("running"))) return;
    symbol *db = ruvdb_getpath();
    char native[MAX_PATH_CHARS] = "";
    // With no database path native stays empty, and the script still gets an argument in that
    // place, so the ones after it do not shift.
    if (db && db->name && *db->name) path_nameconform(db->name, native, 1, 3);
    atom av[5];
    atom_setsym(av, S("start"));
    atom_setsym(av + 1, S(native));
    // 8080 at the first start; later the last port the script reported, so a restart asks for the
    // same one.
    atom_setlong(av + 2, x->port);
    atom_setsym(av + 3, S("--from-ruv"));
    atom_setsym(av + 4, S(""));
    typedmess(script, S("script"), 5, av);
}
