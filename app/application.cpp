// The program's entry and the application class the toolkit drives: the kernel's
// early start-up before the toolkit asks anything of the application, the main
// start-up and the command line's documents in initialise, the toolkit's message
// loop until the application object quits it, and the kernel's shutdown after it.
// Without a display nothing is shown: console rows go to standard output. SIGINT or
// SIGTERM start the same orderly quit as the platform's quit request, one that asks
// nothing about unsaved changes.
#include "app/application.h"

#include <fcntl.h>
#include <malloc.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/jucewind.h"
#include "app/shell/appobject.h"
#include "app/shell/appquit.h"
#include "app/shell/platform_files.h"
#include "editor/console/console.h"
#include "editor/console/ruvwindowcontroller.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jmenu.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

char *g_ruvapp_commandline = nullptr;

namespace {

// ---- the quit signals ------------------------------------------------------------

// A signal only writes a byte into this pipe; the main thread's loop reads it and
// asks the application object to quit, as the platform's quit request does.
int g_signal_pipe[2] = {-1, -1};

extern "C" void on_quit_signal(int)
{
    const int saved = errno;
    const char byte = 'q';
    if (g_signal_pipe[1] >= 0) (void)!write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

void send_quit_to_application_object()
{
    if (object *app = (object *)gensym("ruv")->thing)
        typedmess(app, gensym("quit"), 0, nullptr);
    else
        juce::JUCEApplicationBase::quit();
}

void install_quit_signals()
{
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_signal_pipe[0] = g_signal_pipe[1] = -1;
        return;
    }
    juce::LinuxEventLoop::registerFdCallback(g_signal_pipe[0], [](int fd) {
        char buffer[16];
        bool got = false;
        while (read(fd, buffer, sizeof buffer) > 0) got = true;
        // Whoever sends a quit signal wants the program to end, and nobody may be at
        // the display to answer a question, also one already showing.
        if (got) wind_quit_unasked();
    });
    struct sigaction action = {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void remove_quit_signals()
{
    if (g_signal_pipe[0] < 0) return;
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback(g_signal_pipe[0]);
    close(g_signal_pipe[0]);
    close(g_signal_pipe[1]);
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

// ---- the command line --------------------------------------------------------------

// "qzv_" followed by a number (the host edition's marker).
bool is_host_marker(const juce::String &text)
{
    if (!text.startsWith("qzv_")) return false;
    juce::String rest = text.substring(4);
    if (rest.startsWithChar('-') || rest.startsWithChar('+')) rest = rest.substring(1);
    return rest.isNotEmpty() && rest.containsOnly("0123456789");
}

// True when a document was opened.
bool process_command_line(const juce::StringArray &parameters)
{
    bool opened = false;
    for (const juce::String &parameter : parameters) {
        juce::String text = parameter.trim().unquoted();
        // What follows belongs to the remote-object server or to the host edition.
        if (text == "/zqk" || is_host_marker(text)) break;
        if (text.startsWithChar('-')) continue;
        // A name from the shell is relative to the working folder; the kernel's own
        // volume forms ("Q31:/...") are left to the path layer.
        juce::String full = text;
        if (!text.startsWithChar('/') && !text.contains(":/"))
            full = juce::File::getCurrentWorkingDirectory().getChildFile(text).getFullPathName();
        const char *name = full.toRawUTF8();
        short path = 0;
        char filename[MAX_PATH_CHARS];
        filename[0] = 0;
        // A folder resolves to a path with no file name: it is no document either.
        if (path_frompathname(name, &path, filename) != 0 || !filename[0]) {
            cpost("Ruv: unable to open %s\n", text.toRawUTF8());
            continue;
        }
        if (dropload(filename, path)) {
            ruv_cancelwelcome();
            opened = true;
        }
    }
    return opened;
}

// ---- the application class ---------------------------------------------------------

// Only a process with a display may open an X connection: the toolkit's desktop
// (focus listeners, temporary windows) connects to the display when it is first asked.
bool has_display()
{
    const char *display = getenv("DISPLAY");
    return display && *display;
}

// Whether a shown window carries the menu bar (hint windows carry none).
bool menu_window_showing()
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto *w = dynamic_cast<juce::DocumentWindow *>(desktop.getComponent(i)))
            if (w->isShowing() && w->getMenuBarComponent()) return true;
    return false;
}

class RuvApplication final : public juce::JUCEApplication, public juce::FocusChangeListener {
public:
    const juce::String getApplicationName() override
    {
        sysinfo_getappname();
        const char *name = (const char *)gensym("appname")->thing;
        return name && *name ? juce::String::fromUTF8(name) : juce::String("Ruv");
    }
    const juce::String getApplicationVersion() override { return RUV_VERSION_STRING; }

    // The toolkit asks this once, before initialise: the hook for the early start-up.
    // No other running instance is looked for.
    bool moreThanOneInstanceAllowed() override
    {
        earlyInitialize();
        return true;
    }

    void initialise(const juce::String &) override
    {
        earlyInitialize();
        // From here on a quit signal waits in its pipe until the loop runs.
        install_quit_signals();
        const juce::StringArray parameters = getCommandLineParameterArray();
        if (has_display()) {
            juce::Desktop::getInstance().addFocusChangeListener(this);
            focusListening = true;
        }
        const juce::String joined = parameters.joinIntoString(" ");
        if (joined.isNotEmpty()) {
            const char *utf8 = joined.toRawUTF8();
            const size_t size = std::strlen(utf8) + 1;
            g_ruvapp_commandline = (char *)sysmem_newptr((long)size);
            if (g_ruvapp_commandline) std::memcpy(g_ruvapp_commandline, utf8, size);
        }

        std::printf("Ruv %s\n", RUV_VERSION_STRING);
        std::fflush(stdout);

        startupRan = true;
        if (ruv_startup() != 0) {
            setApplicationReturnValue(1);
            quit();
            return;
        }
        // Usually made at the end of the early start-up already; a second call only
        // primes the handler's queues.
        ruvapplication_init();
        // With a display the kernel's file dialogs are our panels.
        ruv_platform_install_file_panels();
        // Every window made from here on carries the menu bar.
        if (has_display()) jmenu_startup();
        const bool opened = process_command_line(parameters);
        ruv_startup_phase2();
        // The console and the clue window open where they were open at the last quit.
        post_mayshow();
        if (preferences_getlong(gensym("cluewindow_startup")))
            if (object *a = static_cast<object *>(gensym("ruv")->thing))
                typedmess(a, gensym("showclue"), 0, nullptr);
        // Here the menu bar lives in the windows: a start-up that opened no document and
        // showed no window would leave no menu to click, not even File > New, so the
        // console opens then. Asked once the loop runs, after what the start-up queued.
        if (has_display() && !opened)
            juce::MessageManager::callAsync([] {
                if (!menu_window_showing()) ruvwindowcontroller_showstandalone();
            });
    }

    void shutdown() override
    {
        remove_quit_signals();
        if (focusListening) juce::Desktop::getInstance().removeFocusChangeListener(this);
        focusListening = false;
        ruv_cef_shutdown();
        ruvapplication_free();
        // A failed main start-up is followed by the shutdown too: each step undoes
        // only what it started. The console writes out the rows still queued as it goes.
        if (startupRan) ruv_shutdown();
        std::fflush(stdout);
        if (g_ruvapp_commandline) sysmem_freeptr(g_ruvapp_commandline);
        g_ruvapp_commandline = nullptr;
    }

    void anotherInstanceStarted(const juce::String &commandLine) override
    {
        juce::StringArray tokens;
        tokens.addTokens(commandLine, true);
        tokens.removeEmptyStrings();
        process_command_line(tokens);
    }

    // Never quits by itself: the application object decides.
    void systemRequestedQuit() override { send_quit_to_application_object(); }

    void unhandledException(const std::exception *e, const juce::String &file, int line) override
    {
        juce::String text = "Ruv: unhandled exception";
        if (e) text << ": " << e->what();
        text << " (" << file << ":" << line << ")";
        hate(text.toRawUTF8());
    }

    // Each change between foreground and background is reported once.
    void globalFocusChanged(juce::Component *) override
    {
        const bool foreground = juce::Process::isForegroundProcess();
        if (foreground && processInactive) {
            processInactive = false;
            jwind_notifyprocessactive(1);
        } else if (!foreground && !processInactive) {
            processInactive = true;
            hideAllTemporaryWindows();
            jwind_notifyprocessactive(0);
        }
    }

    static void hideAllTemporaryWindows() { ruv_application_hidetemporarywindows(); }

private:
    void earlyInitialize()
    {
        if (earlyRan) return;
        earlyRan = true;
        ruv_early_startup();
        // No embedded browser in this system: its start-up is never asked for.
        if (ruv_cef_isavailable()) ruv_cef_startup();
    }

    bool earlyRan = false;
    bool startupRan = false;
    bool processInactive = false;
    bool focusListening = false;
};

juce::JUCEApplicationBase *create_application()
{
    return new RuvApplication();
}

}  // namespace

// Pop-up menus, tool tips and call-outs go when the application leaves the front.
void ruv_application_hidetemporarywindows(void)
{
    if (!has_display()) return;
    juce::Desktop &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        if (!c) continue;
        juce::ComponentPeer *peer = c->getPeer();
        if (peer && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary)) c->setVisible(false);
    }
}

void ruv_application_windowgone(object *owner)
{
    if (!has_display() || !juce::MessageManager::getInstanceWithoutCreating()) return;
    object *console = ruvwindowcontroller_getstandalone();
    if (console && owner && !object_isnogood(owner) && object_attr_getobj(owner, gensym("owner")) == console)
        return;
    // Asked once the window is gone and what its closing queued has run.
    juce::MessageManager::callAsync([] {
        object *app = static_cast<object *>(gensym("ruv")->thing);
        if (g_ruv_quit || (app && !object_isnogood(app) && object_attr_getchar(app, gensym("quitting"))))
            return;
        if (!menu_window_showing()) ruvwindowcontroller_showstandalone();
    });
}

int ruv_application_main(int argc, char **argv)
{
    // The allocator's threshold for giving a large block a mapping of its own stays
    // where it starts. Left to move, freeing a document's text (megabytes) would have
    // it keep every later block up to that size in its heap, and such blocks freed once
    // a document is open (the load passes' lists of its boxes) would keep their pages.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ruv_startup_setoptions(argc, argv);
    juce::JUCEApplicationBase::createInstance = &create_application;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char **>(argv));
}
