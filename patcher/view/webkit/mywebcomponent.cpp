// The web view box's component: a WebKitGTK view inside a GTK plug that the toolkit's
// XEmbed host shows in the patcher view, with the GTK main loop run from the toolkit's
// message loop. This library is opened when the first web view is made.
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <vector>

#include "objects/ui/uiface_boxes.h"
#include "patcher/view/loop_fdwatch.h"
#include "patcher/view/webkit/ruvweb.h"
#include "ruv/dispatch.h"
#include "ruv/jweb.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

// GTK's events, run from the toolkit's loop while any page lives. After each pass the
// descriptors GLib's default context waits on are watched on the toolkit's own poll and
// its next timeout becomes a toolkit timer, so a page's events (WebKit's replies, the
// plug's X connection, wake-ups from WebKit's threads) are handled as they arrive.
class GtkPump : private juce::Timer, private juce::AsyncUpdater {
public:
    static GtkPump &get()
    {
        static GtkPump pump;
        return pump;
    }
    void retain()
    {
        if (users_++ == 0) triggerAsyncUpdate();
    }
    void release()
    {
        if (--users_ > 0) return;
        stopTimer();
        cancelPendingUpdate();
        watch({});
    }
    static void run() { get().pass(); }

private:
    // A pass dispatches what is ready (bounded, so a busy page cannot starve the
    // toolkit), then asks GLib what to wait for. It may run inside a nested loop started
    // by a dispatched callback: GLib's iteration is safe to nest.
    void pass()
    {
        GMainContext *context = g_main_context_default();
        int rounds = 0;
        while (rounds < 100 && g_main_context_iteration(context, FALSE)) ++rounds;
        if (users_ <= 0) return;
        gint timeout = 1;
        std::vector<GPollFD> fds;
        if (g_main_context_acquire(context)) {
            gint priority = 0;
            const bool ready = g_main_context_prepare(context, &priority) != FALSE;
            fds.resize(8);
            gint n = 0;
            while ((n = g_main_context_query(context, priority, &timeout, fds.data(),
                                             static_cast<gint>(fds.size()))) > static_cast<gint>(fds.size()))
                fds.resize(static_cast<size_t>(n));
            fds.resize(static_cast<size_t>(n));
            g_main_context_release(context);
            if (ready || rounds == 100) timeout = 0;
        }
        watch(fds);
        if (timeout == 0) {
            triggerAsyncUpdate();
        } else if (timeout > 0) {
            startTimer(timeout);
        } else {
            stopTimer();
        }
    }

    void watch(const std::vector<GPollFD> &fds)
    {
        std::map<int, short> wanted;
        for (const GPollFD &p : fds) wanted[p.fd] |= static_cast<short>(p.events);
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (wanted.count(it->first)) {
                ++it;
            } else {
                ruv_loop_unwatchfd(it->first);
                it = watched_.erase(it);
            }
        }
        for (const auto &[fd, events] : wanted) {
            auto it = watched_.find(fd);
            if (it != watched_.end() && it->second == events) continue;
            watched_[fd] = events;
            ruv_loop_watchfd(
                fd, events, [](int, void *pump) { static_cast<GtkPump *>(pump)->pass(); }, this);
        }
    }

    void timerCallback() override
    {
        stopTimer();
        pass();
    }
    void handleAsyncUpdate() override { pass(); }

    int users_ = 0;
    std::map<int, short> watched_;
};

bool gtk_ready()
{
    static const bool ready = gtk_init_check(nullptr, nullptr) != FALSE;
    return ready;
}

struct Page {
    GtkWidget *plug;
    WebKitWebView *view;
};

Page make_page()
{
    GtkWidget *plug = gtk_plug_new(0);
    auto *view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(view));
    gtk_widget_show_all(plug);
    return {plug, view};
}

}  // namespace

class MyWebComponent : public juce::XEmbedComponent, public juce::ComponentMovementWatcher {
public:
    MyWebComponent(object *box, object *view, juce::Component *viewComponent, Page page)
        : juce::XEmbedComponent(gtk_plug_get_id(GTK_PLUG(page.plug)), true, false),
          juce::ComponentMovementWatcher(viewComponent),
          box_(box),
          view_(view),
          page_(page)
    {
        GtkPump::get().retain();
        web_ = NewRuvWebInstance(page_.view, box);
        if (!web_) object_error(box, "error loading instance of cocoa bundle");
        SetTitleCallback(web_, jweb_titlecallback);
        SetResourceCallback(web_, jweb_resourcecallback);
        SetHistoryCallback(web_, jweb_historycallback);
        SetErrorCallback(web_, jweb_errorcallback);
        SetRuvUrlCallback(web_, jweb_ruvurlcallback);
        SetLoadEndCallback(web_, jweb_loadendcallback);
        if (view_) object_attach_byptr_register(box_, view_, gensym("nobox"));
    }

    ~MyWebComponent() override { killItAll(); }

    void killItAll()
    {
        if (dead_) return;
        dead_ = true;
        if (view_) object_detach_byptr(box_, view_);
        view_ = nullptr;
        if (web_) FreeRuvWebInstance(web_);
        web_ = nullptr;
        if (page_.plug) gtk_widget_destroy(page_.plug);
        page_ = {};
        GtkPump::get().release();
    }

    void *getNativeView() const { return page_.view; }
    RuvWeb *wrapper() const { return web_; }

    void navigate(const char *url)
    {
        if (url && page_.view) webkit_web_view_load_uri(page_.view, url);
    }
    void refresh()
    {
        if (page_.view) webkit_web_view_reload(page_.view);
    }
    void search(const char *text, bool forward)
    {
        if (!text || !web_) return;
        const bool fresh = last_ != text;
        if (forward)
            SearchForward(web_, text, fresh);
        else
            SearchBackward(web_, text, fresh);
        if (fresh) last_ = text;
    }
    void setView(object *view)
    {
        if (view_) object_detach_byptr(box_, view_);
        view_ = view;
        if (view_) object_attach_byptr_register(box_, view_, gensym("nobox"));
    }

    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}

private:
    object *box_;
    object *view_;
    Page page_;
    RuvWeb *web_ = nullptr;
    std::string last_;
    bool dead_ = false;
};

namespace {

MyWebComponent *web(void *c)
{
    return dynamic_cast<MyWebComponent *>(static_cast<juce::Component *>(c));
}

void *make_component(object *box, object *view)
{
    if (!gtk_ready()) return nullptr;
    juce::Component *viewComponent = nullptr;
    if (view) object_method(view, gensym("getcomponent"), &viewComponent);
    return new MyWebComponent(box, view, viewComponent, make_page());
}

}  // namespace

RUV_BEGIN_C

// Fills in the web view's part of the component table; called once by the loader.
RUV_API void ruvwebkit_install(void)
{
    UiBoxFaces &faces = ui_box_faces();
    faces.web_new = make_component;
    faces.web_close = [](void *c) {
        if (MyWebComponent *w = web(c)) w->killItAll();
    };
    faces.web_navigate = [](void *c, const char *url) {
        if (MyWebComponent *w = web(c)) w->navigate(url);
    };
    faces.web_reload = [](void *c) {
        if (MyWebComponent *w = web(c)) w->refresh();
    };
    faces.web_show = [](void *c, long visible) {
        if (MyWebComponent *w = web(c)) w->setVisible(visible != 0);
    };
    faces.web_isvisible = [](void *c) -> long {
        MyWebComponent *w = web(c);
        return w && w->isVisible();
    };
    faces.web_haswrapper = [](void *c) -> long {
        MyWebComponent *w = web(c);
        return w && w->wrapper();
    };
    faces.web_port = [](void *c, long port, const char *token) {
        if (MyWebComponent *w = web(c)) SetPagePort(w->wrapper(), port, token);
    };
    faces.web_search = [](void *c, const char *text, long forward) {
        if (MyWebComponent *w = web(c)) w->search(text, forward != 0);
    };
    faces.web_edit = [](void *c, long action, long asked) -> long {
        MyWebComponent *w = web(c);
        RuvWeb *r = w ? w->wrapper() : nullptr;
        if (!r) return 0;
        if (asked) {
            switch (action) {
                case 0:
                    return CanCut(r);
                case 1:
                    return CanCopy(r);
                case 2:
                    return CanPaste(r);
                default:
                    return CanSelectAll(r);
            }
        }
        switch (action) {
            case 0:
                CutSelected(r);
                break;
            case 1:
                CopySelected(r);
                break;
            case 2:
                PasteSelected(r);
                break;
            default:
                SelectAll(r);
                break;
        }
        return 1;
    };
}

// The platform's web view behind a web component (a WebKitWebView), or none.
RUV_API void *ruvwebkit_nativeview(void *component)
{
    MyWebComponent *w = web(component);
    return w ? w->getNativeView() : nullptr;
}

// Runs GTK's pending events once (tests that wait for a page run the loop).
RUV_API void ruvwebkit_pump(void)
{
    GtkPump::run();
}

RUV_END_C
