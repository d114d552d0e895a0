// File dialogs through the provider the editor installs, the settings that apply to
// the next dialog only, the folders remembered per dialog key (by their full path,
// since path ids do not outlive a run) and their file "ruvdialogpaths.txt".
#include "ruv/dialogs.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kernel/prefs/prefs_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/fontmap.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace {

// Settings for one dialog only: the setters below fill them in beforehand, and take_next swaps
// them for a fresh set. hasStartpath is kept apart from startpath because 0 is also a value a
// caller may set.
struct NextDialog {
    std::string prompt;
    char autoextension = 0;
    long selectedtype = 0;
    short startpath = 0;
    bool hasStartpath = false;
    long key = 0;
};

// The lock guards the members below it. followDocument and folders last from dialog to dialog,
// while next is used up by each one. fileRead is the permission fileutils_shutdown needs before it
// replaces the file.
struct Dialogs {
    std::mutex lock;
    dialog_provider provider{};
    NextDialog next;
    std::map<long, std::string> folders;  // key -> full folder path
    long followDocument = 1;
    bool fileRead = false;
};

Dialogs &dialogs()
{
    // Allocated once and not deleted, so code that still runs while static objects are being
    // destroyed finds the mutex and the map intact.
    static Dialogs *d = new Dialogs;
    return *d;
}

std::atomic<long> g_suppress{0};

// Copy and reset happen under one hold of the lock, so two dialogs cannot take the same settings.
// The dialog functions call this before their checks: a dialog that is refused or suppressed uses
// up its settings too, and they do not leak into a later one.
NextDialog take_next(Dialogs &d)
{
    std::lock_guard<std::mutex> hold(d.lock);
    NextDialog n = d.next;
    d.next = NextDialog{};
    return n;
}

// A key without a folder, or with one that no longer resolves, gives path 0 here instead of an
// error.
short remembered(long key)
{
    short path = 0;
    return fileutils_getdialogpath(key, &path) == 0 ? path : 0;
}

void remember(long key, short path)
{
    if (path != 0) fileutils_setdialogpath(key, path);
}

// The provider is called without the lock held: a dialog runs a nested loop in
// which anything, another dialog included, may happen.
template <typename Fn>
short run_modal(Fn &&call)
{
    sched_ignorecancel(1);
    short result = call();
    sched_ignorecancel(0);
    return result;
}

// Gives the key as it is written in the file, high byte first: 0x54455354 has the bytes 54 45 53
// 54 and becomes "TEST". Key 0 is written as "default", whose seven letters cannot be mistaken for
// a four-character key.
symbol *key_symbol(long key)
{
    if (key == 0) return gensym("default");
    char text[5] = {static_cast<char>((key >> 24) & 0xff), static_cast<char>((key >> 16) & 0xff),
                    static_cast<char>((key >> 8) & 0xff), static_cast<char>(key & 0xff), 0};
    return gensym(text);
}

// The way back from key_symbol. When it returns false, *key is untouched and must not be used.
bool key_from_symbol(symbol *s, long *key)
{
    if (!s) return false;
    if (s == gensym("default")) {
        *key = 0;
        return true;
    }
    if (strlen(s->name) != 4) return false;
    // Plain char may be signed; reading the bytes as unsigned keeps values from 0x80 up from
    // spreading sign bits over the others when they are combined.
    const auto *t = reinterpret_cast<const unsigned char *>(s->name);
    *key = static_cast<long>(RUV_FOURCC(t[0], t[1], t[2], t[3]));
    return true;
}

// "setdialogpath" key folder: what the dialog-paths file says at start-up.
void setdialogpath_message(object *, symbol *key, symbol *folder)
{
    fileutils_setdialogpath_named(key, folder);
}

void testing_dialogsuppress_message(object *, long value)
{
    dialog_setsuppress(value);
}

void setdlgtofilepath_message(object *, long flag)
{
    fileutils_setdlgtofilepath(flag);
}

void fontmap_message(object *, symbol *from, symbol *to)
{
    fontmap_add(from, to);
}
void genericfontmap_message(object *, symbol *from, symbol *to)
{
    fontmap_addgeneric(from, to);
}
void savefontmap_message(object *, symbol *from, symbol *to)
{
    fontmap_addsave(from, to);
}
void genericsavefontmap_message(object *, symbol *from, symbol *to)
{
    fontmap_addsavegeneric(from, to);
}

// The provider a dialog asks now: none while dialogs are suppressed.
dialog_provider provider_now(Dialogs &d)
{
    if (g_suppress.load()) return dialog_provider{};
    // Returning a copy lets the dialog run without the lock, and a provider replaced in the
    // meantime affects later dialogs only.
    std::lock_guard<std::mutex> hold(d.lock);
    return d.provider;
}

// The application object's messages that reach these settings ("ruv" lines of the
// dialog-paths file and of start-up files), given to it unless it has its own.
void teach_application(object *app)
{
    const struct {
        const char *name;
        method fn;
        short a, b;
    } messages[] = {
        {"setdialogpath", reinterpret_cast<method>(setdialogpath_message), atomtype_sym, atomtype_sym},
        {"testing_dialogsuppress", reinterpret_cast<method>(testing_dialogsuppress_message), atomtype_long,
         0},
        {"setdlgtofilepath", reinterpret_cast<method>(setdlgtofilepath_message), atomtype_long, 0},
        {"fontmap", reinterpret_cast<method>(fontmap_message), atomtype_sym, atomtype_sym},
        {"genericfontmap", reinterpret_cast<method>(genericfontmap_message), atomtype_sym, atomtype_sym},
        {"savefontmap", reinterpret_cast<method>(savefontmap_message), atomtype_sym, atomtype_sym},
        {"genericsavefontmap", reinterpret_cast<method>(genericsavefontmap_message), atomtype_sym,
         atomtype_sym},
    };
    for (const auto &m : messages) {
        if (zgetfn(app, gensym(m.name))) continue;
        // The argument types form a variadic list closed by 0; a b of 0 in the table marks a
        // message with one argument.
        if (m.b)
            object_addmethod(app, m.fn, m.name, m.a, m.b, 0);
        else
            object_addmethod(app, m.fn, m.name, m.a, 0);
    }
}

}  // namespace

void dialog_setprovider(const dialog_provider *provider)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.provider = provider ? *provider : dialog_provider{};
}

// Returns 0 when the provider did, 1 when there is no provider to ask or nowhere to put the
// answer, and otherwise the provider's own nonzero result. *type is written and the folder
// remembered only on 0.
short open_dialog(char *name, short *path, long *type, long *types, short count)
{
    Dialogs &d = dialogs();
    NextDialog next = take_next(d);
    if (!name || !path) return 1;
    const dialog_provider provider = provider_now(d);
    if (!provider.openfile) return 1;
    // The request points into next.prompt, so next has to live until the provider returns. Of the
    // pending settings only key and prompt count here; a selected type, extension flag or start
    // path is dropped along with next.
    dialog_request request{
        remembered(next.key), next.prompt.c_str(), types, count < 0 ? short(0) : count, 0, 0};
    long chosenType = 0;
    short result = run_modal([&] { return provider.openfile(&request, name, path, &chosenType); });
    if (result != 0) return result;
    if (type) *type = chosenType;
    remember(next.key, *path);
    return 0;
}

short saveasdialog_extended(char *name, short *path, long *type, long *types, short count)
{
    Dialogs &d = dialogs();
    NextDialog next = take_next(d);
    if (!name || !path) return 1;
    const dialog_provider provider = provider_now(d);
    if (!provider.savefile) return 1;
    // An explicit start path beats the remembered folder, even when it is 0. If the key's folder
    // resolves to path 7 and saveasdialog_pathset(3, 1) was called, this dialog starts in 3.
    short start = next.hasStartpath ? next.startpath : remembered(next.key);
    dialog_request request{start,
                           next.prompt.c_str(),
                           types,
                           count < 0 ? short(0) : count,
                           next.selectedtype,
                           next.autoextension};
    long chosenType = 0;
    short result = run_modal([&] { return provider.savefile(&request, name, path, &chosenType); });
    if (result != 0) return result;
    if (type) *type = chosenType;
    remember(next.key, *path);
    return 0;
}

short getfolder(short *path)
{
    Dialogs &d = dialogs();
    NextDialog next = take_next(d);
    if (!path) return 1;
    const dialog_provider provider = provider_now(d);
    if (!provider.choosefolder) return 1;
    dialog_request request{remembered(next.key), next.prompt.c_str(), nullptr, 0, 0, 0};
    short result = run_modal([&] { return provider.choosefolder(&request, path); });
    if (result != 0) return result;
    remember(next.key, *path);
    return 0;
}

// Open, save and folder dialogs share this one prompt: the last text set before the next dialog
// wins, whichever kind that dialog is. Null clears it.
void saveas_promptset(const char *prompt)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.next.prompt = prompt ? prompt : "";
}

void open_promptset(const char *prompt)
{
    saveas_promptset(prompt);
}

void saveas_autoextension(char flag)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.next.autoextension = flag ? 1 : 0;
}

void saveas_setselectedtype(long type)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.next.selectedtype = type;
}

void saveasdialog_pathset(short path, short flag)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    // With flag 0 the path counts only while followDocument is on; a nonzero flag sets it
    // regardless. An ignored call leaves an earlier pending start path in place.
    if (!flag && !d.followDocument) return;
    d.next.startpath = path;
    d.next.hasStartpath = true;
}

void dialog_setkey(long key)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.next.key = key;
}

// Stores the text without resolving it, so a folder that is absent at the moment stays in the map
// and is written back at shutdown. An unusable key or an empty folder name is ignored.
void fileutils_setdialogpath_named(symbol *key, symbol *folder)
{
    long k = 0;
    if (!key_from_symbol(key, &k) || !folder || !folder->name[0]) return;
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.folders[k] = folder->name;
}

void fileutils_setdialogpath(long key, short path)
{
    char full[MAX_PATH_CHARS];
    // The path id becomes text before the lock is taken; if that fails, the folder remembered
    // earlier stays.
    if (path_topathname(path, "", full) != 0) return;
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.folders[key] = full;
}

short fileutils_getdialogpath(long key, short *path)
{
    if (path) *path = 0;
    std::string folder;
    {
        Dialogs &d = dialogs();
        std::lock_guard<std::mutex> hold(d.lock);
        auto it = d.folders.find(key);
        if (it == d.folders.end()) return -1;
        // Copied out so that the lock is released before the path is resolved.
        folder = it->second;
    }
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    // A name left over means the last part of the path was not taken as a folder. The map entry is
    // kept even on failure, so the folder is found again if it comes back.
    if (path_frompathname(folder.c_str(), &id, name) != 0 || name[0])
        return -1;  // gone, or no longer a folder
    if (path) *path = id;
    return 0;
}

void fileutils_setdlgtofilepath(long flag)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    d.followDocument = flag ? 1 : 0;
}

long fileutils_getdlgtofilepath(void)
{
    Dialogs &d = dialogs();
    std::lock_guard<std::mutex> hold(d.lock);
    return d.followDocument;
}

void dialog_setsuppress(long value)
{
    g_suppress.store(value);
}

long dialog_getsuppress(void)
{
    return g_suppress.load();
}

void fileutils_init(void)
{
    Dialogs &d = dialogs();
    // The file's lines are messages to the application object.
    object *app = static_cast<object *>(gensym("ruv")->thing);
    if (object_isnogood(app))
        error("fileutils: no application object: the dialog folders are not restored");
    else
        teach_application(app);
    // The handlers must be in place before the lines are read. The lock must not be held yet,
    // because setdialogpath takes it and a std::mutex cannot be locked twice by one thread.
    ruv_prefs::ReadResult read = ruv_prefs::read_messages(DIALOGPATHS_FILENAME, 0);
    std::lock_guard<std::mutex> hold(d.lock);
    // A file that could be neither read nor kept aside is never written over.
    d.fileRead = read != ruv_prefs::ReadResult::stuck;
}

void fileutils_shutdown(void)
{
    Dialogs &d = dialogs();
    std::map<long, std::string> folders;
    {
        std::lock_guard<std::mutex> hold(d.lock);
        // Without reading the file first, writing it would lose what it holds.
        if (!d.fileRead) return;
        folders = d.folders;
        // Cleared together with the copy, so a second shutdown without a new fileutils_init writes
        // nothing.
        d.fileRead = false;
    }
    textpreferences *buf = textpreferences_open();
    if (!buf) return;
    // Each folder becomes one line that setdialogpath_message understands at the next start.
    for (const auto &f : folders)
        textpreferences_add(buf, "sss", gensym("setdialogpath"), key_symbol(f.first),
                            gensym(f.second.c_str()));
    textpreferences_close(buf, DIALOGPATHS_FILENAME, 0);
}
