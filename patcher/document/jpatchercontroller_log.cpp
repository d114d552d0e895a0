// The controller's editor log: the file in the per-user editor-logs folder that keeps
// a patcher's unsaved commands, named after the moment it was made, adopted again
// after a crash and replayed onto the document read from its last save.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/sysfile.h"
#include "ruv/translation.h"
#include "ruv/workspace.h"

namespace {

bool file_exists(short path, const char *name)
{
    char full[MAX_PATH_CHARS];
    struct stat st {};
    return path_topathname(path, name, full) == 0 && lstat(full, &st) == 0;
}

// The first free name for this second: the plain one, then "[1]", "[2]"... before ".log".
bool free_name(short folder, char *name)
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "stack-%d-%.2d-%.2d_%.2d-%.2d-%.2d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::snprintf(name, MAX_FILENAME_CHARS, "%s.log", stamp);
    for (long n = 1; file_exists(folder, name); ++n) {
        if (n > 100000) return false;
        std::snprintf(name, MAX_FILENAME_CHARS, "%s[%ld].log", stamp, n);
    }
    return true;
}

void notify_workspace(jpatchercontroller *c)
{
    static symbol *change = gensym("notifyruvworkspacechange");
    object *p = reinterpret_cast<object *>(jpatchercontroller_getpatcher(c));
    if (p && !object_isnogood(p) && zgetfn(p, change)) object_method(p, change);
}

bool recovery_off()
{
    return preferences_getsym(gensym("crashrecovery")) == gensym("never");
}

}  // namespace

short jpatchercontroller_geteditorlogspath(void)
{
    short path = 0;
    return preferences_path("Editor Logs", 1, &path) == 0 ? path : 0;
}

void jpatchercontroller_createlogfile(jpatchercontroller *c)
{
    EditorLogFile *log = jpatchercontroller_logfile(c);
    if (!log || log->path) return;
    const short folder = jpatchercontroller_geteditorlogspath();
    char name[MAX_FILENAME_CHARS];
    if (!folder || !free_name(folder, name)) return;
    sysfile *f = nullptr;
    if (path_createsysfile(name, folder, FILETYPE_JSON, &f) != 0 || !f) {
        object_error(nullptr, "can't create editor log %s", name);
        return;
    }
    sysfile_close(f);
    log->path = folder;
    std::snprintf(log->name, sizeof log->name, "%s", name);
    notify_workspace(c);
}

void jpatchercontroller_getlogfilepath(jpatchercontroller *c, short *path, char *name)
{
    EditorLogFile *log = jpatchercontroller_logfile(c);
    if (path) *path = log ? log->path : 0;
    if (name) std::snprintf(name, MAX_FILENAME_CHARS, "%s", log && log->path ? log->name : "");
}

void jpatchercontroller_setlogfilename(jpatchercontroller *c, const char *name)
{
    EditorLogFile *log = jpatchercontroller_logfile(c);
    if (!log || !name || !*name) return;
    char cut[MAX_FILENAME_CHARS];
    std::snprintf(cut, sizeof cut, "%s", name);
    // A plain name of that folder only: a name from a workspace file never reaches
    // another folder.
    if (std::strchr(cut, '/') || !std::strcmp(cut, ".") || !std::strcmp(cut, "..")) return;
    const short folder = jpatchercontroller_geteditorlogspath();
    if (!folder || !file_exists(folder, cut)) return;
    log->path = folder;
    std::memcpy(log->name, cut, sizeof cut);
}

void jpatchercontroller_deletelogfile(jpatchercontroller *c, char notify)
{
    EditorLogFile *log = jpatchercontroller_logfile(c);
    if (!log || !log->path) return;
    path_deletefile(log->name, log->path);
    log->path = 0;
    log->name[0] = 0;
    if (notify) notify_workspace(c);
}

void jpatchercontroller_restorependingchanges(jpatchercontroller *c)
{
    EditorLogFile *log = jpatchercontroller_logfile(c);
    undomanager *m = jpatchercontroller_getundomanager(c);
    if (!log || !log->path || !m || recovery_off()) return;
    if (undomanager_canundo(m) || undomanager_canredo(m)) return;
    undomanager_loadfromlogfile(m);
    jpatcher *p = jpatchercontroller_getpatcher(c);
    if (p && jpatcher_valid(p)) jpatcher_updatedirty(p);
}

namespace {

// A patcher whose edits came back from its log is shown, with a word on how to take
// them back.
long show_restored(jpatcher *p, void *)
{
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    if (!c || jpatchercontroller_topserialnumber(c) == jpatcher_getsavedserial(p)) return 0;
    if (!ruvworkspace_inside_restore(ruvworkspace_getglobal(), nullptr)) return 0;
    // Showing the patcher makes its first view when it has none.
    object *view = jpatcher_get_firstview(reinterpret_cast<object *>(p));
    if (!view || !patcherview_get_visible(view)) object_method(p, gensym("vis"));
    object_error_obtrusive(reinterpret_cast<object *>(p), "%s",
                           str_tr("Unsaved changes were restored! Revert or undo to rollback."));
    return 0;
}

}  // namespace

void jpatchercontroller_notifyloadfinished(jpatchercontroller *c)
{
    jpatcher *p = c ? jpatchercontroller_getpatcher(c) : nullptr;
    if (!p || !jpatcher_valid(p)) return;
    long result = 0;
    jpatcher_traverse(p, show_restored, nullptr, &result);
}
