// The program's start-up as one ordered table of steps, from the kernel's up to the
// editor's, and the shutdown that undoes, in reverse, what the steps that ran can undo.
// It sits at the top because it names every layer; steps of layers that do not exist
// yet are added to the table where they belong as those layers arrive.
#include "ruv/startup.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/app_firstuse.h"
#include "editor/components/fontpanel.h"
#include "editor/components/savebyname.h"
#include "editor/components/toolbarcontrol.h"
#include "editor/console/console.h"
#include "editor/console/ruvviewerbox.h"
#include "editor/console/ruvwindowcontroller.h"
#include "editor/drawer/drawercontroller.h"
#include "editor/tableview/jdatatest.h"
#include "editor/tableview/jdataview.h"
#include "editor/texteditor/jed.h"
#include "kernel/objects/class_internal.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/clue.h"
#include "platform/browsercommunicator/browsercommunicator.h"
#include "platform/mixer/mixer_standins.h"
#include "platform/zirerare/zirerare_standins.h"
#include "projects/projectsave.h"
#include "ruv/bitwrap.h"
#include "ruv/boxcolor.h"
#include "ruv/calendar.h"
#include "ruv/charset.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/coloreditor.h"
#include "ruv/db.h"
#include "ruv/defaults.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/eventcontext.h"
#include "ruv/fontinfo.h"
#include "ruv/globalsymbol.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/ipc.h"
#include "ruv/itm.h"
#include "ruv/jfont.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/msgdebug.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/project.h"
#include "ruv/prototype.h"
#include "ruv/proxy.h"
#include "ruv/recentfiles.h"
#include "ruv/ruvdb.h"
#include "ruv/ruvpcre.h"
#include "ruv/saveastemplatewindow.h"
#include "ruv/sched.h"
#include "ruv/sketch_image.h"
#include "ruv/snippet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysmenu.h"
#include "ruv/sysmidi.h"
#include "ruv/sysservices.h"
#include "ruv/systhread.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "ruv/userhistory.h"
#include "ruv/wiretap.h"
#include "ruv/workspace.h"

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
    // The image buffer class belongs to the graphics layer, which the kernel cannot name.
    sketch_image_init();
}

void charset_start()
{
    charset_init();
}

// Box classes a patch seldom names are made when one first does (or the box classes
// are listed), not at start-up.
void defer_box(const char *name, void (*make)(void))
{
    class_register_deferred(gensym("box"), gensym(name), make);
}

// One step of the start-up: its name (what the trace prints), the subsystem that
// owns it, what starts it and what undoes it (null when the step leaves nothing that
// can be undone). `ran` is set once the step has started, so that a shutdown after a
// partial start-up undoes only what started.
struct StartupStep {
    const char *name;
    const char *owner;
    void (*start)();
    void (*stop)();
    bool ran = false;
};

// In start order. Later steps rely on the earlier ones: threads before anything that
// locks, the symbol table before anything interns a name, the object layer before
// any class is made.
StartupStep g_steps[] = {
    {"locale", "startup", locale_start, locale_stop},
    // The outside API framework, before anything else can call into it.
    {"machoglue_init", "loader", machoglue_init, machoglue_release},
    {"systhread_init", "threads", systhread_init, systhread_shutdown},
    // The toolkit's message manager, whose message thread is this (the main) thread.
    {"mainthread_init", "main thread", mainthread_init, mainthread_shutdown},
    // Quit tasks run near the very end of the shutdown, before the threads go.
    {"quittasks", "system services", [] {}, quittask_exec},
    {"mess_init", "symbols", mess_init, nullptr},
    {"utils_init", "memory", utils_init, nullptr},
    {"defer_init", "queues", defer_init, nullptr},
    {"obex_init", "objects", objects_start, obex_shutdown},
    {"charset_init", "character sets", charset_start, nullptr},
    // The console, so that every post from here on has its queue.
    {"ruvwindow_initclass", "console", ruvwindow_initclass, ruvwindow_shutdown},
    {"jsonreader_initclass", "JSON", jsonreader_initclass, nullptr},
    {"jsonwriter_initclass", "JSON", jsonwriter_initclass, nullptr},
    // The message debugger's stacks, before any object sends.
    {"msg_stack_init", "messaging", msg_stack_init, nullptr},
    // The old-style operator classes, long before the other built-in classes.
    {"obj2_init", "built-in objects", obj2_init, nullptr},
    {"fileformat_init", "paths", fileformat_init, fileformat_shutdown},
    {"path_init", "paths", path_init, path_shutdown},
    // The chosen language's tables, before the texts that go through them.
    {"translation_init", "translations", translation_init, translation_shutdown},
    {"m_obj_init", "application", m_obj_init, m_obj_shutdown},
    {"global_eventnotifier_init", "event notification", [] { global_eventnotifier_init(); }, nullptr},
    // The preference file, before most preferences are defined: each takes its value
    // as it is defined.
    {"preferences_load", "preferences", preferences_load, preferences_shutdown},
    // Everything from here on runs inside the start-up event context.
    {"eventcontext_startup", "event contexts",
     [] {
         eventcontext_startup();
         eventcontext_begin(EVENTCONTEXT_CLASS_STARTUP, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
     },
     [] {
         if (eventcontext_get() && eventcontext_get()->type == EVENTCONTEXT_CLASS_STARTUP) eventcontext_end();
     }},
    {"simpleprefs_init", "preferences", simpleprefs_init, simpleprefs_shutdown},
    // The language preference, and the translated folders on the search path.
    {"translation_initpaths", "translations",
     [] {
         translation_initpreferences();
         translation_initpaths();
     },
     nullptr},
    // The package table, once the translated packages are known, so that the main
    // start-up finds every enabled package's "init" and "extensions" folders.
    {"packages_path_build", "packages", packages_path_build, nullptr},
    // The application's event handler: after the main start-up once there is one.
    {"ruvapplication_init", "application", ruvapplication_init, ruvapplication_free},
};

enum class KernelState { idle, starting, running, stopping, stopped };
KernelState g_state = KernelState::idle;

// The main start-up, in start order, after the early one. Steps of later layers go
// between the scheduler's: the timer thread starts near the end, once everything it
// may call into exists.
StartupStep g_main_steps[] = {
    // Collectives opened on the command line or at start, and their temporary copies.
    {"xpcoll_startup", "loader",
     [] {
         // Files inside collectives (positive path ids) open through the collectives.
         static const path_volumehandler collectives = {xpcoll_opensysfile, xpcoll_copytotempfile};
         path_setvolumehandler(&collectives);
         xpcoll_startup();
     },
     [] {
         xpcoll_shutdown();
         path_setvolumehandler(nullptr);
     }},
    {"fontinfo_init", "string utilities", fontinfo_init, nullptr},
    {"ruvpcre_init", "regular expressions", ruvpcre_init, nullptr},
    // The application's own fonts, before anything draws text.
    {"ruvprivatefonts_init", "fonts", ruvprivatefonts_init, nullptr},
    {"sched_init", "scheduler", sched_init, sched_close},
    {"syscrypto_init", "system services", [] { syscrypto_init(); }, nullptr},
    // The classes of dependency lists (collectives and the files documents use).
    {"dependencylist_initclass", "loader",
     [] {
         dependencylist_initclass();
         dependency_initclass();
     },
     nullptr},
    // The patcher layer: its symbols, classes and document opener.
    {"jpatcher_api_init", "patcher", jpatcher_api_init, jpatcher_quittask},
    // Projects: their class and document opener; at quit the open ones write back what
    // changed.
    {"project_init", "projects", project_init, project_shutdown},
    // The activity calendar's class; at quit it writes what changed.
    {"calendar_init", "calendar", calendar_init, calendar_shutdown},
    // The names of the classes made at their first use, found by name before it.
    {"firstuse_classes_register", "classes", firstuse_classes_register, nullptr},
    // The MIDI drivers' bundles opened on a thread of their own while the editor's classes
    // are registered, so that the MIDI step below finds them opened (its loading, console
    // lines and ports stay where they were); let go of when the start-up stops before.
    // After the patcher layer: the thread holds the dynamic loader's lock, which the
    // first use of many thread-local objects there waits for.
    {"sysmidi_preloaddrivers", "MIDI", sysmidi_preloaddrivers, external_preload_finish},
    // Started by the patcher layer's registrations; here for its place in the shutdown.
    {"patcherview_initjuce", "patcher view", patcherview_initjuce, patcherview_uninitjuce},
    // The marker class of documents opened once.
    {"onecopy_init", "patcher", onecopy_init, nullptr},
    // The box that shows the console list inside a patcher.
    {"ruvviewerbox_initclass", "console", [] { defer_box("ruvviewerbox", ruvviewerbox_initclass); }, nullptr},
    // The table view and its columns, which tables of the editor and bundles build on.
    {"jdataview_initclass", "table view", jdataview_initclass, nullptr},
    // The attribute inspector's windows and their preferences; the inspector box and
    // its rows, over the table view, are made when first asked for.
    {"jinspector_initclass", "inspector", inspectorcontroller_initclass, nullptr},
    // The two boxes that drive a table view from a patcher.
    {"jdatatest_initclass", "table view",
     [] {
         defer_box("jdatatest", jdatatest_initclass);
         defer_box("fcb", jdatatest_initclass);
     },
     nullptr},
    // The small boxes the editor builds its own windows from (labels, panels, icons).
    {"editorboxes_initclass", "editor boxes", editorboxes_initclass, nullptr},
    // The console window's controller, its preferences and the font panel it follows.
    {"ruvwindowcontroller_initclass", "console",
     [] {
         ruvwindowcontroller_initclass();
         drawercontroller_initclass();
         fontpanel_getinstance();
         // The platform panel shows the targets' font once the main loop runs.
         defer_low(nullptr,
                   reinterpret_cast<method>(+[](void *, symbol *, long, atom *) { fontpanel_refresh(); }),
                   nullptr, 0, nullptr);
     },
     nullptr},
    // The text editor window's class and its font preferences.
    {"jed_initclass", "text editor", jed_initclass, nullptr},
    // Watchpoints on patch cords and their window, after the table view and the text editor.
    {"wiretap_initclass", "watchpoints", wiretap_initclass, nullptr},
    // The parameter tool windows, on the table view.
    {"paramwindows_initclass", "parameters", paramwindows_initclass, nullptr},
    // The snippet owner of the patcher windows' save-by-name overlay.
    {"favoritesave_initclass", "editor components", favoritesave_initclass, nullptr},
    // The project owner of the same overlay, which duplicates a project.
    {"projectsave_initclass", "projects", projectsave_initclass, nullptr},
    // The controls patcher toolbars show, and the snapshot menu box.
    {"toolbarcontrols_initclass", "editor components", toolbarcontrols_initclass, nullptr},
    // File utilities: the folders the dialogs remember ("ruvdialogpaths.txt").
    {"fileutils_init", "preferences", fileutils_init, fileutils_shutdown},
    // Preferences restored: setters have run; the clients hear of the load.
    {"preferences_restore", "preferences", preferences_restore, nullptr},
    // The legacy box colours the user saved ("ruvboxcolors.txt").
    {"boxcolor_init", "colours", boxcolor_init, nullptr},
    {"bitwrap_init", "resampler", bitwrap_init, bitwrap_quit},
    // The user's search path ("ruvsearchpaths.ruvpref"), saved again at shutdown.
    {"path_loadsearchpath", "paths", [] { path_loadsearchpath(); }, [] { path_savesearchpath(); }},
    {"recent_init", "preferences", recent_init, recent_shutdown},
    // The user history is read on first use and saved with the other files.
    {"userhistory", "system services", [] {},
     [] {
         userhistory_save();
         userhistory_shutdown();
     }},
    // Transports and time values, with the global transport, once preferences are restored.
    {"itm_initclass", "transport", itm_initclass, itm_shutdown},
    // The interface definitions and colour themes, before the "init" files that may
    // change them.
    {"interface_init", "interface", interface_init, interface_shutdown},
    // The clue window's class and preferences, after the themes give its colours.
    {"jclue_initclass", "clue window", jclue_initclass, nullptr},
    // The interface colour editor, whose attributes are the colours defined by now.
    {"coloreditor_initclass", "interface colours", coloreditor_initclass, nullptr},
    // The application's "init" folder: message files to their receivers, patchers hidden.
    {"startup_loadinit", "startup", startup_loadinit, nullptr},
    {"sched_midiinit", "scheduler control", sched_midiinit, nullptr},
    // The outside audio engine, which loads the audio drivers.
    {"audioengine_load", "loader", [] { audioengine_load(); }, audioengine_unload},
    {"proxy_initclass", "messaging", proxy_initclass, nullptr},
    // Every file of the search path by name, so that lookups need no disk access.
    {"path_buildcache", "paths", path_buildcache, path_dropcache},
    // The package removals and installs that waited for this start, before the
    // "extensions" folders load code from the packages.
    {"packages_startup", "packages", packages_startup, nullptr},
    // The application's "extensions" folder: its bundles.
    {"startup_loadextensions", "startup", startup_loadextensions, nullptr},
    // The file database: the SQL API's entry points, then the index of the search path,
    // read on its own worker, once the extensions have registered their classes.
    {"db_init", "file database", db_init, nullptr},
    {"ruvdb_new", "file database", ruvdb_new, ruvdb_free},
    // What the browser backend's pages ask of the application, unless a communicator of
    // its own was bound by now.
    {"browsercommunicator_init", "browser communicator", browsercommunicator_init, browsercommunicator_free},
    // The browser backend: the servers of the documentation, file-browser and package
    // manager pages, which answer from the file database and so come after it.
    {"pelloran_load", "browser backend",
     [] {
         if (object_attr_getlong(gensym("ruv")->thing, gensym("isruntime"))) return;
         if (class_load(gensym("pelloran")) != 0) error("pelloran: bundle not found");
     },
     nullptr},
    // The message debug window's bundle, which binds "tracepane_show" for whoever wants
    // the window (the debugger's "showdebugger" to the application stays empty).
    {"tracepane_load", "message debugger",
     [] {
         if (!class_findbyname(gensym("nobox"), gensym("tracepane"))) error("tracepane: bundle not found");
     },
     nullptr},
    // The plug-in info store and scan link: binds the scan and progress functions the
    // application object calls, and the "vstscan" box class.
    {"scanwright_load", "plug-in scan",
     [] {
         if (class_load(gensym("scanwright")) != 0) error("scanwright: bundle not found");
     },
     nullptr},
    // What the output meter talks to, once the bundles had their chance to bring an
    // audio engine's mixer classes.
    {"mixer_standins_initclass", "mixer stand-ins", mixer_standins_initclass, nullptr},
    // The note sequencer's event list, which the piano-roll box makes by name.
    {"zirerare_initclass", "note sequencer stand-ins", zirerare_initclass, zirerare_freelists},
    {"sysmenu_init", "system menus", sysmenu_init, nullptr},
    // The object prototypes of the application and the enabled packages.
    {"prototype_init5", "object prototypes", prototype_init5, nullptr},
    // File > Save As Template's window, once the calendar has its class.
    {"saveastemplatewindow_initclass", "templates", saveastemplatewindow_initclass, nullptr},
    // The snippet code, before the defaults.
    {"snippet_init", "snippets", snippet_init, nullptr},
    // Object defaults: the ".ruvdefaults" files of the preferences folder.
    {"defaults_init", "preferences", defaults_init, defaults_shutdown},
    // Remote objects: the path synchronisation learns how to reach the other process;
    // the server (when one was started) goes at shutdown.
    {"ruvremote_init", "remote objects", ruvremote_init, ruvremote_shutdown},
    {"sched_start", "scheduler", sched_start, nullptr},
    {"internals_initclass", "built-in objects", internals_initclass, nullptr},
    {"globalsymbol_initclass", "messaging", globalsymbol_initclass, nullptr},
    // Start-up is over: what runs from here on names its own event context.
    {"eventcontext_end", "event contexts",
     [] {
         if (eventcontext_get() && eventcontext_get()->type == EVENTCONTEXT_CLASS_STARTUP) eventcontext_end();
     },
     nullptr},
};
bool g_main_started = false;

// The order of the shutdown, by the names of the steps whose work it undoes: the
// console first (what is still queued is written out), the kernel's workers, then
// what is saved (preferences, dialog folders, search paths, recent files), the
// scheduler, the temporary files, the threads; the toolkit and the registries last. Steps not named here are
// undone after these, in the reverse of their start order.
constexpr const char *kShutdownOrder[] = {
    "ruvwindow_initclass",   // rows still queued are written first; later posts go straight out
    "ruvapplication_init",   // the application's loop object, before the kernel goes
    "patcherview_initjuce",  // the toolkit side, once the console is closed
    "ruvremote_init",        // the remote-object server, while the objects it serves exist
    "itm_initclass",         // the transports' scheduler clocks, before the scheduler goes
    "obex_init",             // background workers, parameters, reference pages, projects
    "preferences_load",      // the preference file written, clients told
    "simpleprefs_init",
    "defaults_init",        // the user's object defaults
    "fileutils_init",       // "ruvdialogpaths.txt"
    "recent_init",          // "ruvrecent.ruvpref"
    "path_loadsearchpath",  // "ruvsearchpaths.ruvpref"
    "userhistory",          // "userhistory.ruvpref"
    "sched_init",           // sched_close
    "xpcoll_startup",       // open collectives and their copies, before the temporary folder goes
    "path_init",            // temporary files and copies
    "m_obj_init",
    "eventcontext_startup",
};

std::vector<std::string> g_trace;
bool g_trace_print = false;

void trace(const char *what, const StartupStep &step)
{
    // One line made in place: every step is traced twice at most (start, stop).
    if (g_trace.capacity() == 0) g_trace.reserve(2 * (std::size(g_steps) + std::size(g_main_steps)));
    std::string line;
    const size_t what_len = std::strlen(what), name_len = std::strlen(step.name), owner_len = std::strlen(step.owner);
    line.reserve(what_len + name_len + owner_len + 4);
    line.append(what, what_len).append(1, ' ').append(step.name, name_len).append(" (", 2);
    line.append(step.owner, owner_len).append(1, ')');
    if (g_trace_print) {
        std::fprintf(stdout, "startup: %s\n", line.c_str());
        std::fflush(stdout);
    }
    g_trace.push_back(std::move(line));
}

// The step after which the start-up stops as if it had failed ("" for none): how a
// partial start-up and the shutdown that follows it are traced and checked.
std::string g_fail_after;
bool g_failed = false;

void run_steps(StartupStep *begin, StartupStep *end)
{
    for (StartupStep *step = begin; step != end && !g_failed; ++step) {
        trace("start", *step);
        step->start();
        step->ran = true;
        if (!g_fail_after.empty() && g_fail_after == step->name) {
            g_failed = true;
            hate((std::string("Ruv: start-up stopped after ") + step->name).c_str());
        }
    }
}

void undo(StartupStep &step)
{
    if (!step.ran) return;
    step.ran = false;
    if (!step.stop) return;
    trace("stop", step);
    step.stop();
}

StartupStep *find_step(const char *name)
{
    for (StartupStep &step : g_steps)
        if (!std::strcmp(step.name, name)) return &step;
    for (StartupStep &step : g_main_steps)
        if (!std::strcmp(step.name, name)) return &step;
    return nullptr;
}

}  // namespace

void ruv_startup_setoptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        if (!std::strcmp(argv[i], RUV_STARTUP_TRACE_OPTION)) g_trace_print = true;
        const size_t prefix = std::strlen(RUV_STARTUP_FAILAFTER_OPTION);
        if (!std::strncmp(argv[i], RUV_STARTUP_FAILAFTER_OPTION, prefix)) g_fail_after = argv[i] + prefix;
    }
    // The folders' test root ("-ruvroot=<dir>") and the path layer's other options.
    path_startup_options(argc, argv);
}

void ruv_startup_settrace(long print)
{
    g_trace_print = print != 0;
}

long ruv_startup_tracecount(void)
{
    return (long)g_trace.size();
}

const char *ruv_startup_traceline(long index)
{
    if (index < 0 || index >= (long)g_trace.size()) return nullptr;
    return g_trace[(size_t)index].c_str();
}

void ruv_early_startup(void)
{
    // Once per process: a second call (or a call from inside a step) returns at once.
    if (g_state != KernelState::idle) return;
    g_state = KernelState::starting;
    run_steps(std::begin(g_steps), std::end(g_steps));
    g_state = KernelState::running;
}

long ruv_startup(void)
{
    if (g_state != KernelState::running) return 0;
    if (!g_main_started) {
        g_main_started = true;
        run_steps(std::begin(g_main_steps), std::end(g_main_steps));
    }
    return g_failed ? -1 : 0;
}

void ruv_shutdown(void)
{
    if (g_state != KernelState::running) return;
    g_state = KernelState::stopping;
    for (const char *name : kShutdownOrder)
        if (StartupStep *step = find_step(name)) undo(*step);
    for (auto it = std::rbegin(g_main_steps); it != std::rend(g_main_steps); ++it) undo(*it);
    for (auto it = std::rbegin(g_steps); it != std::rend(g_steps); ++it) undo(*it);
    g_state = KernelState::stopped;
}

short ruv_kernel_started(void)
{
    return g_state == KernelState::running ? 1 : 0;
}
