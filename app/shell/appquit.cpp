// The quit attempt: the message debugger's stop refuses it; otherwise the workspace
// hears that the application might quit, every window is asked to close (and may
// ask to save), and a cancel by any of them keeps the application running. Only a
// quit that goes ahead ends the main loop, through the application's loop object.
// A quit that asks nothing dismisses the dialogues showing and outlasts their cancel;
// it aborts a stop of the message debugger and waits until the stop has unwound.
#include "app/shell/appquit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/shell/appobject.h"
#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "ruv/workspace.h"

char g_ruv_quit = 0;

namespace {

char g_quit_running = 0;
char g_quit_unasked = 0;  // a quit that asks nothing is on its way

// How often a quit that waits for an aborted stop looks whether it has unwound.
constexpr int kStopUnwindWaitMs = 10;

AppObject *application()
{
    object *o = (object *)gensym("ruv")->thing;
    return o && !object_isnogood(o) ? reinterpret_cast<AppObject *>(o) : nullptr;
}

// A function of the window class ("closeall", "iterate"), null while it is missing.
method window_function(const char *name)
{
    ruvclass *c = class_findbyname(gensym("nobox"), gensym("jwind"));
    return c ? class_method(c, gensym(name)) : nullptr;
}

// Asks every window to close: non-zero when one of them cancelled.
long close_all_windows()
{
    method closeall = window_function("closeall");
    if (!closeall) return 0;
    return reinterpret_cast<long (*)(void *)>(closeall)(nullptr);
}

long clean_one(object *, void *, object *window)
{
    wind_clean(window);
    return 0;
}

}  // namespace

long wind_quit(void)
{
    // The attempt that runs decides; one asked for during its dialogs does nothing.
    if (g_quit_running) return 0;
    g_quit_running = 1;
    AppObject *app = application();
    t_ruvworkspace *workspace = ruvworkspace_getglobal();
    if (msg_debug_canstep()) {
        cocoa_utils_advise(nullptr, str_tr("Quitting is not possible now"),
                           str_tr("Before you can quit, you need to finish debugging"), str_tr("OK"), nullptr,
                           nullptr, 1, 0, 0);
    } else {
        if (app) app->quitting = 1;
        ruvworkspace_notifymightquit(workspace);
        long cancelled = close_all_windows();
        // A quit that asks nothing came while a window's question showed and dismissed
        // it as cancelled: the windows, all clean now, are asked once more.
        if (cancelled && g_quit_unasked) {
            wind_allclean();
            cancelled = close_all_windows();
        }
        if (cancelled) {
            if (app) app->quitting = 0;
        } else {
            g_ruv_quit = 1;
            ruvworkspace_notifywillquit(workspace);
            object *loop = (object *)gensym("ruvapplication")->thing;
            // A private call: the loop object's "quit" is no message a patch can send.
            if (loop && !object_isnogood(loop)) object_method(loop, gensym("quit"), (void *)1);
        }
    }
    if (!g_ruv_quit) ruvworkspace_notifyquitcancelled(workspace);
    g_quit_running = 0;
    g_quit_unasked = 0;
    return g_ruv_quit ? 1 : 0;
}

void wind_quit_unasked(void)
{
    g_quit_unasked = 1;
    wind_allclean();
    // A modal loop waits for its answer before anything queued behind it runs.
    juce::PopupMenu::dismissAllActiveMenus();
    if (auto *modal = juce::ModalComponentManager::getInstanceWithoutCreating())
        modal->cancelAllModalComponents();
    // A stop holds a delivery on the stack, under the nested loop this runs in: the
    // windows may close only once the aborted chain has returned. Asked again while a
    // stop is held, also an outer one that the aborted stop returns to.
    if (msg_debug_canstep()) {
        msg_debug_abort();
        juce::Timer::callAfterDelay(kStopUnwindWaitMs, wind_quit_unasked);
        return;
    }
    // The attempt in its dialogues sees the flag as they return.
    if (g_quit_running) return;
    if (AppObject *app = application())
        typedmess(&app->ob, gensym("quit"), 0, nullptr);
    else
        juce::JUCEApplicationBase::quit();
}

void wind_allclean(void)
{
    method iterate = window_function("iterate");
    if (!iterate) return;
    using IterateFn = long (*)(object *, void *, object *);
    reinterpret_cast<void (*)(void *, IterateFn, void *)>(iterate)(nullptr, clean_one, nullptr);
}

void wind_clean(object *window)
{
    if (!window || object_isnogood(window)) return;
    object *patcher = (object *)object_attr_getobj(window, gensym("patcher"));
    if (!patcher) {
        // A window stands for its owner, a patcher view, which knows its patcher.
        object *owner = (object *)object_attr_getobj(window, gensym("assoc"));
        if (owner && !object_isnogood(owner)) patcher = patcherview_get_patcher(owner);
    }
    if (patcher && !object_isnogood(patcher)) object_attr_setchar(patcher, gensym("dirty"), 0);
}
