// The kernel's early start-up as one ordered table of steps, and the shutdown that
// undoes, in reverse, what the steps that ran can undo. Steps of layers that do not
// exist yet are added to the table where they belong as those layers arrive.
#include "ruv/startup.h"

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "ruv/charset.h"
#include "ruv/defer.h"
#include "ruv/eventcontext.h"
#include "ruv/fontinfo.h"
#include "ruv/json.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/proxy.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

// The locale the kernel's text handling assumes; C.UTF-8 keeps UTF-8 when it is missing.
constexpr const char *kLocale = "en_US.UTF-8";
constexpr const char *kFallbackLocale = "C.UTF-8";

struct SavedLocale {
    std::string locale;
    std::optional<std::string> lang;
};
SavedLocale g_saved_locale;

void locale_start()
{
    if (const char *previous = setlocale(LC_ALL, nullptr)) g_saved_locale.locale = previous;
    if (const char *lang = getenv("LANG")) g_saved_locale.lang = lang;
    unsetenv("LANG");
    if (setlocale(LC_ALL, kLocale)) return;
    hate("locale en_US.UTF-8 is not installed; using C.UTF-8");
    if (!setlocale(LC_ALL, kFallbackLocale)) hate("locale C.UTF-8 is not installed either");
}

void locale_stop()
{
    if (g_saved_locale.lang) setenv("LANG", g_saved_locale.lang->c_str(), 1);
    if (!g_saved_locale.locale.empty()) setlocale(LC_ALL, g_saved_locale.locale.c_str());
}

void objects_start()
{
    if (obex_init() != RUV_ERR_NONE) hate("kernel start-up: the object layer did not start");
}

void charset_start()
{
    charset_init();
}

struct StartupStep {
    const char *name;
    void (*start)();
    void (*stop)();  // null when the step leaves nothing that can be undone
    bool ran;
};

// In start order. Later steps rely on the earlier ones: threads before anything that
// locks, the symbol table before anything interns a name, the object layer before
// any class is made.
StartupStep g_steps[] = {
    {"locale", locale_start, locale_stop, false},
    {"systhread_init", systhread_init, systhread_shutdown, false},
    // The toolkit's message manager, whose message thread is this (the main) thread.
    {"mainthread_init", mainthread_init, mainthread_shutdown, false},
    {"mess_init", mess_init, nullptr, false},
    {"utils_init", utils_init, nullptr, false},
    {"defer_init", defer_init, nullptr, false},
    {"obex_init", objects_start, obex_shutdown, false},
    {"charset_init", charset_start, nullptr, false},
    {"jsonreader_initclass", jsonreader_initclass, nullptr, false},
    {"jsonwriter_initclass", jsonwriter_initclass, nullptr, false},
    {"fileformat_init", fileformat_init, nullptr, false},
    {"path_init", path_init, path_shutdown, false},
    {"m_obj_init", m_obj_init, m_obj_shutdown, false},
    // Everything from here on runs inside the start-up event context.
    {"eventcontext_startup",
     [] {
         eventcontext_startup();
         eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
     },
     [] {
         if (eventcontext_get() && eventcontext_get()->type == EVENTCONTEXT_CLASS_STARTUP) eventcontext_end();
     },
     false},
    // The application's event handler: after the main start-up once there is one.
    {"ruvapplication_init", ruvapplication_init, ruvapplication_free, false},
};

enum class KernelState { idle, starting, running, stopped };
KernelState g_state = KernelState::idle;

// The main start-up, in start order, after the early one. Steps of later layers go
// between the scheduler's: the timer thread starts near the end, once everything it
// may call into exists.
StartupStep g_main_steps[] = {
    {"fontinfo_init", fontinfo_init, nullptr, false},
    {"sched_init", sched_init, sched_close, false},
    {"sched_midiinit", sched_midiinit, nullptr, false},
    {"proxy_initclass", proxy_initclass, nullptr, false},
    {"sched_start", sched_start, nullptr, false},
    // Start-up is over: what runs from here on names its own event context.
    {"eventcontext_end",
     [] {
         if (eventcontext_get() && eventcontext_get()->type == EVENTCONTEXT_CLASS_STARTUP) eventcontext_end();
     },
     nullptr, false},
};
bool g_main_started = false;

}  // namespace

void ruv_early_startup(void)
{
    // Once per process: a second call (or a call from inside a step) returns at once.
    if (g_state != KernelState::idle) return;
    g_state = KernelState::starting;
    for (StartupStep &step : g_steps) {
        step.start();
        step.ran = true;
    }
    g_state = KernelState::running;
}

long ruv_startup(void)
{
    if (g_state != KernelState::running || g_main_started) return 0;
    g_main_started = true;
    for (StartupStep &step : g_main_steps) {
        step.start();
        step.ran = true;
    }
    return 0;
}

void ruv_shutdown_kernel(void)
{
    if (g_state != KernelState::running) return;
    for (auto it = std::rbegin(g_main_steps); it != std::rend(g_main_steps); ++it) {
        if (it->ran && it->stop) it->stop();
        it->ran = false;
    }
    for (auto it = std::rbegin(g_steps); it != std::rend(g_steps); ++it) {
        if (it->ran && it->stop) it->stop();
        it->ran = false;
    }
    g_state = KernelState::stopped;
}

short ruv_kernel_started(void)
{
    return g_state == KernelState::running ? 1 : 0;
}
