// The wrapper over WebKitGTK: signals of the page mapped to the box's reports, the
// navigation policy of the page bridge, the context menu filter, find and editing.
#include "patcher/view/webkit/ruvweb.h"

#include <webkit2/webkit2.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "ruv/post.h"
#include "ruv/sysmem.h"

// Turns the signals of one WebKitGTK view into calls of the callbacks the owner sets, all given
// the same context pointer. NewRuvWebInstance connects the handlers with the wrapper as their
// data; FreeRuvWebInstance disconnects them from the view before deleting it. A load resets the
// flags and counts when it starts, then reports a title, an address or an error, and on a finish
// without failure hands over the port and calls the load-end callback. Links of the bridge's two
// schemes leave that path in the policy handler and arrive as decoded payloads. Searches share one
// counter across wrappers, while editing states are answered from the last reply kept.
struct _RuvWeb {
    // Set first when the wrapper is being freed; handlers that find it set leave without calling
    // back.
    int freeing = 0;
    WebKitWebView *webView = nullptr;
    ruvweb_titlefn titleCallback = nullptr;
    ruvweb_resourcefn resourceCallback = nullptr;
    ruvweb_historyfn historyCallback = nullptr;
    ruvweb_errorfn errorCallback = nullptr;
    ruvweb_urlfn ruvUrlCallback = nullptr;
    ruvweb_loadendfn loadEndCallback = nullptr;
    void *callbackContext = nullptr;
    // Counts for the current load, put back to zero when the next one starts.
    int resourceCount = 0, resourceCompletedCount = 0, resourceFailedCount = 0;
    // Set once a title that is not empty was reported for this load, so that finish_load does not
    // report the address in its place.
    int gotTitle = 0;
    // The load failed and was reported: it finishes without a title or an address.
    int failed = 0;
    // What the page last answered for cut, copy and paste; shared with the questions
    // still out, which may come back after the wrapper is gone.
    std::shared_ptr<std::array<long, 3>> can = std::make_shared<std::array<long, 3>>();
    // The text of the search now running in the find controller; find compares with it to choose
    // between a new search and a step.
    std::string lastSearch;
    long port = 0;
    std::string token;
    // Tells a port that was set from the initial 0; once set it stays, so later local pages get
    // the port too.
    int hasPort = 0;
    // Handler ids of the signals connected to the view; a slot left at 0 was never connected and
    // is skipped when freeing.
    gulong handlers[8] = {};
};

namespace {

// How far the current search has gone, for every box.
long g_match_counter = 0;

// The page's script object: a frozen object whose exec answers a fixed text, and
// nothing else.
const char kRuvScript[] =
    "Object.defineProperty(window, 'RuvScript', {value: Object.freeze({"
    "exec: function() { return 'A String\\n'; }}), writable: false, configurable: false});";

// The value of one hex digit in either case, or -1. The terminating zero gives -1 as well, which
// ruvweb_linkpayload relies on to stop at the end of its text.
int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void update_resource_status(RuvWeb *w)
{
    if (w->freeing || !w->resourceCallback) return;
    w->resourceCallback(w->callbackContext, w->resourceCount, w->resourceCompletedCount,
                        w->resourceFailedCount);
}

void report_history(RuvWeb *w, const char *uri)
{
    if (uri && w->historyCallback) w->historyCallback(w->callbackContext, uri);
}

// The fallback for a page that never gave a title: its address serves as the title, and "Untitled"
// when there is no address either. The title goes out before the history entry, the same order as
// in on_title.
void finish_load(RuvWeb *w)
{
    if (w->gotTitle || w->failed) return;
    const char *uri = webkit_web_view_get_uri(w->webView);
    if (w->titleCallback) w->titleCallback(w->callbackContext, uri ? uri : "Untitled");
    report_history(w, uri);
}

// A null text matches nothing, so callers may pass the view's address without checking that it has
// one.
bool starts_with(const char *s, const char *prefix)
{
    return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A "ruv:" link commands the application: only the main frame of a local page may.
bool may_command(RuvWeb *w, WebKitNavigationAction *action)
{
    const char *page = webkit_web_view_get_uri(w->webView);
    return starts_with(page, "file://") && !webkit_navigation_action_get_frame_name(action);
}

// Returning TRUE tells WebKit the decision was made here; FALSE leaves it to the default handling.
// New-window requests pass the same test as plain navigations, so a bridge link is caught there
// too.
gboolean on_decide_policy(WebKitWebView *, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                          RuvWeb *w)
{
    if (w->freeing) return FALSE;
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto *nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    const char *uri = webkit_uri_request_get_uri(request);
    gchar *scheme = uri ? g_uri_parse_scheme(uri) : nullptr;
    // A missing address or one without a scheme gives an empty string, which is neither bridge
    // scheme, so the navigation goes ahead.
    const std::string s = scheme ? scheme : "";
    g_free(scheme);
    if (s != "ruv" && s != "ruvmessage") {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The bridge's links are reported, never loaded.
    webkit_policy_decision_ignore(decision);
    // Only kind 0 has to pass may_command; a "ruvmessage:" link is reported from whichever page it
    // comes.
    const int kind = s == "ruvmessage" ? 1 : 0;
    if (kind == 0 && !may_command(w, action)) {
        const char *page = webkit_web_view_get_uri(w->webView);
        error("jweb: a ruv: link from %s is refused: only a local page's own links command the application",
              page ? page : "a page");
        return TRUE;
    }
    char *payload = ruvweb_linkpayload(uri, s.c_str());
    // A link with a broken escape has no payload and is dropped without a report; it was already
    // ignored above.
    if (!payload) return TRUE;
    // The callback takes over the payload and frees it; with no callback set it has to be freed
    // here.
    if (w->ruvUrlCallback)
        w->ruvUrlCallback(w->callbackContext, kind, payload);
    else
        sysmem_freeptr(payload);
    return TRUE;
}

// The port is the key to the local server: the page's scheme is asked at the moment
// the script is run, so a page that went elsewhere meanwhile does not get it.
void hand_port(RuvWeb *w)
{
    if (!w->hasPort || w->failed || !starts_with(webkit_web_view_get_uri(w->webView), "file://")) return;
    // The token is hex digits (the box refuses anything else), so it stands in quotes as it is.
    const std::string script =
        "window.ruvport = " + std::to_string(w->port) + "; window.ruvtoken = '" + w->token +
        "'; window.dispatchEvent(new CustomEvent('ruvport', {detail: window.ruvport}));";
    webkit_web_view_evaluate_javascript(w->webView, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

// The states between start and finish are not used. On a good finish the order is title and
// history, then the port, then the load-end callback, so the page has been sent its port script
// before the owner hears of the end.
void on_load_changed(WebKitWebView *, WebKitLoadEvent event, RuvWeb *w)
{
    if (w->freeing) return;
    if (event == WEBKIT_LOAD_STARTED) {
        w->gotTitle = 0;
        w->failed = 0;
        w->resourceCount = w->resourceCompletedCount = w->resourceFailedCount = 0;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        finish_load(w);
        if (w->failed) return;
        hand_port(w);
        if (w->loadEndCallback) w->loadEndCallback(w->callbackContext);
    }
}

// Runs at each change of the title, so a page that renames itself while shown is reported again,
// with its address. An empty title is passed over and leaves gotTitle as it was, which keeps the
// fallback of finish_load open.
void on_title(WebKitWebView *view, GParamSpec *, RuvWeb *w)
{
    if (w->freeing) return;
    const char *title = webkit_web_view_get_title(view);
    if (!title || !*title) return;
    if (w->titleCallback) w->titleCallback(w->callbackContext, title);
    report_history(w, webkit_web_view_get_uri(view));
    w->gotTitle = 1;
}

gboolean on_load_failed(WebKitWebView *, WebKitLoadEvent, gchar *, GError *error, RuvWeb *w)
{
    if (w->freeing || !error) return FALSE;
    // A cancelled load, such as one replaced by another navigation, is no error to show: it is
    // neither reported nor marked as failed.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
    // The content is taken over by a media handler rather than having failed, so the load is
    // reported as finished instead of as an error.
    if (g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD)) {
        finish_load(w);
        return FALSE;
    }
    if (w->errorCallback) w->errorCallback(w->callbackContext, error->message);
    // Reported and handled: the box goes back to the page it showed, so neither the
    // finished load nor an error page of the view's own may report the failed address
    // as the page now shown.
    w->failed = 1;
    return TRUE;
}

void on_resource_finished(WebKitWebResource *, RuvWeb *w)
{
    ++w->resourceCompletedCount;
    update_resource_status(w);
}

void on_resource_failed(WebKitWebResource *, GError *, RuvWeb *w)
{
    ++w->resourceFailedCount;
    update_resource_status(w);
}

// The view announces the start of each resource, but its end is signalled by the resource itself,
// so the two ending handlers are connected here, one pair per resource.
void on_resource_started(WebKitWebView *, WebKitWebResource *resource, WebKitURIRequest *, RuvWeb *w)
{
    if (w->freeing) return;
    ++w->resourceCount;
    g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), w);
    g_signal_connect(resource, "failed", G_CALLBACK(on_resource_failed), w);
    update_resource_status(w);
}

gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *menu, GdkEvent *, WebKitHitTestResult *,
                         RuvWeb *)
{
    static const WebKitContextMenuAction dropped[] = {
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
        WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
        WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
    };
    // Goes from the last item to the first, because removing an item shifts down those after it;
    // counting upwards would skip the one that moved into its place. Separators carry the
    // NO_ACTION value and go too.
    for (int i = static_cast<int>(webkit_context_menu_get_n_items(menu)) - 1; i >= 0; --i) {
        WebKitContextMenuItem *item = webkit_context_menu_get_item_at_position(menu, static_cast<guint>(i));
        const WebKitContextMenuAction a = webkit_context_menu_item_get_stock_action(item);
        // The action was read before the loop, so nothing is asked of the item after its removal,
        // and as no action is listed twice it is removed at most once.
        for (WebKitContextMenuAction d : dropped)
            if (a == d) webkit_context_menu_remove(menu, item);
    }
    // No item left: no menu.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

GtkWidget *on_create(WebKitWebView *view, WebKitNavigationAction *action, RuvWeb *w)
{
    // A page that opens a window loads in place.
    if (!w->freeing) webkit_web_view_load_request(view, webkit_navigation_action_get_request(action));
    // Null means no new view is made; the request has been loaded in the existing one.
    return nullptr;
}

// Starts a search when the text differs from the last one, otherwise steps to the next or previous
// match. The options, wrapping included, are passed only when a search starts; the two stepping
// calls take none.
void find(RuvWeb *w, const char *text, bool wrap, bool forward)
{
    WebKitFindController *fc = webkit_web_view_get_find_controller(w->webView);
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    if (wrap) options |= WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!forward) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    if (w->lastSearch != text) {
        w->lastSearch = text;
        webkit_find_controller_search(fc, text, options, G_MAXUINT);
    } else if (forward) {
        webkit_find_controller_search_next(fc);
    } else {
        webkit_find_controller_search_previous(fc);
    }
}

// The editing states are asked of the page and kept for the next question.
struct CanQuery {
    std::shared_ptr<std::array<long, 3>> states;
    int which;
};

// Stores the reply in the shared array and frees the query. A failed question counts as 0, since
// the finish call then returns false.
void can_answered(GObject *view, GAsyncResult *result, gpointer data)
{
    auto *q = static_cast<CanQuery *>(data);
    (*q->states)[q->which] =
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, nullptr) ? 1 : 0;
    delete q;
}

// Returns the answer to an earlier question while sending a new one, because WebKit replies
// asynchronously. The first call thus gives 0, and a change in the page shows at the earliest in
// the call after the reply. The slots are 0 for cut, 1 for copy and 2 for paste.
long ask(RuvWeb *w, const char *command, int which)
{
    if (!w || !w->webView) return 0;
    // Keeps the view alive until the reply, even if the wrapper drops its own reference meanwhile.
    // The lambda releases it last, after can_answered has used the view.
    g_object_ref(w->webView);
    webkit_web_view_can_execute_editing_command(
        w->webView, command, nullptr,
        [](GObject *v, GAsyncResult *r, gpointer d) {
            can_answered(v, r, d);
            g_object_unref(v);
        },
        new CanQuery{w->can, which});
    return (*w->can)[which];
}

void execute(RuvWeb *w, const char *command)
{
    if (w && w->webView) webkit_web_view_execute_editing_command(w->webView, command);
}

}  // namespace

// Copies the text after the colon, decoding escapes: "ruv:a%20b%2Fc" gives "a b%2Fc". The result
// comes from sysmem_newptr and belongs to the caller, who frees it with sysmem_freeptr. A link
// with nothing after the colon gives an empty payload, not null.
char *ruvweb_linkpayload(const char *url, const char *scheme)
{
    if (!url || !scheme) return nullptr;
    const std::string prefix = std::string(scheme) + ":";
    if (!starts_with(url, prefix.c_str())) return nullptr;
    const char *p = url + prefix.size();
    std::string out;
    for (; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // The second digit is read only when the first is valid, so an address that ends in "%" or
        // "%4" is refused without reading past its end.
        const int hi = hex_value(p[1]), lo = hi >= 0 ? hex_value(p[2]) : -1;
        if (hi < 0 || lo < 0) return nullptr;
        // For example "%2F" gives 2 * 16 + 15 = 47, the slash, whose three characters are then
        // copied as they were written. A decoded zero is refused, because it would cut the payload
        // short for a reader of C strings.
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '/')
            out.append(p, 3);
        else if (c == '\0')
            return nullptr;
        else
            out += c;
        // Skips the two digits; the loop's own step then passes the percent sign.
        p += 2;
    }
    auto *payload = static_cast<char *>(sysmem_newptr(static_cast<long>(out.size() + 1)));
    if (payload) std::memcpy(payload, out.c_str(), out.size() + 1);
    return payload;
}

// Without a view the result is still a wrapper that must be freed, but its view pointer stays
// null, and the other calls test for that. With one, the wrapper holds its own reference to the
// view until it is freed.
RuvWeb *NewRuvWebInstance(void *webview, void *context)
{
    auto *w = new _RuvWeb;
    if (!webview) return w;  // inert
    w->webView = WEBKIT_WEB_VIEW(webview);
    g_object_ref(w->webView);
    w->callbackContext = context;
    WebKitSettings *settings = webkit_web_view_get_settings(w->webView);
    webkit_settings_set_user_agent_with_application_details(settings, "Safari", nullptr);
    WebKitUserContentManager *content = webkit_web_view_get_user_content_manager(w->webView);
    // Injected at document start, so the object exists before the page's own scripts run, and in
    // the top frame only.
    WebKitUserScript *script =
        webkit_user_script_new(kRuvScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The content manager holds its own reference, so this one can be released.
    webkit_user_script_unref(script);
    gulong *h = w->handlers;
    h[0] = g_signal_connect(w->webView, "decide-policy", G_CALLBACK(on_decide_policy), w);
    h[1] = g_signal_connect(w->webView, "load-changed", G_CALLBACK(on_load_changed), w);
    h[2] = g_signal_connect(w->webView, "notify::title", G_CALLBACK(on_title), w);
    h[3] = g_signal_connect(w->webView, "load-failed", G_CALLBACK(on_load_failed), w);
    h[4] = g_signal_connect(w->webView, "resource-load-started", G_CALLBACK(on_resource_started), w);
    h[5] = g_signal_connect(w->webView, "context-menu", G_CALLBACK(on_context_menu), w);
    h[6] = g_signal_connect(w->webView, "create", G_CALLBACK(on_create), w);
    return w;
}

// The order matters: the handlers are disconnected before loading is stopped, since stopping emits
// signals of the view that would otherwise reach a wrapper about to be deleted.
void FreeRuvWebInstance(RuvWeb *w)
{
    if (!w) return;
    w->freeing = 1;
    if (w->webView) {
        for (gulong h : w->handlers)
            if (h) g_signal_handler_disconnect(w->webView, h);
        webkit_web_view_stop_loading(w->webView);
        g_object_unref(w->webView);
    }
    delete w;
}

void SetTitleCallback(RuvWeb *w, ruvweb_titlefn fn)
{
    if (w) w->titleCallback = fn;
}
void SetResourceCallback(RuvWeb *w, ruvweb_resourcefn fn)
{
    if (w) w->resourceCallback = fn;
}
void SetHistoryCallback(RuvWeb *w, ruvweb_historyfn fn)
{
    if (w) w->historyCallback = fn;
}
void SetErrorCallback(RuvWeb *w, ruvweb_errorfn fn)
{
    if (w) w->errorCallback = fn;
}
void SetRuvUrlCallback(RuvWeb *w, ruvweb_urlfn fn)
{
    if (w) w->ruvUrlCallback = fn;
}

void SetLoadEndCallback(RuvWeb *w, ruvweb_loadendfn fn)
{
    if (w) w->loadEndCallback = fn;
}

// Keeps the pair for later pages as well as handing it to the present one. A null token is stored
// as an empty string, and a later call replaces both values.
void SetPagePort(RuvWeb *w, long port, const char *token)
{
    if (!w || !w->webView) return;
    w->port = port;
    w->token = token ? token : "";
    w->hasPort = 1;
    // A page still loading gets it when it has finished.
    if (!webkit_web_view_is_loading(w->webView)) hand_port(w);
}

void SearchForward(RuvWeb *w, const char *text, long isnew)
{
    if (!w || !w->webView || !text) return;
    // Clearing the last text makes find start a fresh search even when the same word is asked for
    // again.
    if (isnew) {
        g_match_counter = 1;
        w->lastSearch.clear();
    }
    find(w, text, true, true);
    // After a new search the counter is 2, and each further step forward adds one; SearchBackward
    // reads it to decide on wrapping.
    ++g_match_counter;
}

void SearchBackward(RuvWeb *w, const char *text, long isnew)
{
    if (!w || !w->webView || !text) return;
    if (isnew) {
        g_match_counter = 1;
        w->lastSearch.clear();
    }
    const long old = g_match_counter;
    // Counts down but not below 0. After one new forward search the counter is 2, so the first
    // step back leaves 1 and asks for wrapping; the next leaves 0 and does not. A new backward
    // search starts at 1 and so does not wrap.
    g_match_counter = old < 2 ? 0 : old - 1;
    // Before the first match the search goes back without wrapping.
    find(w, text, old >= 2, false);
}

void CopySelected(RuvWeb *w)
{
    execute(w, WEBKIT_EDITING_COMMAND_COPY);
}
void CutSelected(RuvWeb *w)
{
    execute(w, WEBKIT_EDITING_COMMAND_CUT);
}
void PasteSelected(RuvWeb *w)
{
    execute(w, WEBKIT_EDITING_COMMAND_PASTE);
}
void SelectAll(RuvWeb *w)
{
    execute(w, WEBKIT_EDITING_COMMAND_SELECT_ALL);
}
long CanCopy(RuvWeb *w)
{
    return w ? ask(w, WEBKIT_EDITING_COMMAND_COPY, 1) : 0;
}
long CanCut(RuvWeb *w)
{
    return w ? ask(w, WEBKIT_EDITING_COMMAND_CUT, 0) : 0;
}
long CanPaste(RuvWeb *w)
{
    return w ? ask(w, WEBKIT_EDITING_COMMAND_PASTE, 2) : 0;
}
// Answers 1 without asking the page, whatever wrapper is passed.
long CanSelectAll(RuvWeb *)
{
    return 1;
}
