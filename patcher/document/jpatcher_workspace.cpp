// Crash recovery through the workspace: a top-level patcher describes itself as a
// dictionary (its file or the name it goes by, its windows, the editor log of it and of
// each subpatcher), and a patcher is brought back from such a dictionary: the document
// reopened, its windows restored, its unsaved edits replayed from the editor logs.
#include "ruv/jpatcher_workspace.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/loader.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"
#include "ruv/workspace.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// The dictionary being restored, so that subpatchers made during the restore find
// their entries; null outside a restore.
dictionary *g_current_restore = nullptr;

// Patchers restored in this run, by their ids (never reused), so that a second
// dictionary naming the same file opens another copy.
std::unordered_set<symbol *> &restored_ids()
{
    // Built at the first call and kept until the program ends, so ids add up over all the restores
    // of one run.
    static std::unordered_set<symbol *> ids;
    return ids;
}

jpatchercontroller *controller_of(jpatcher *p)
{
    return reinterpret_cast<jpatchercontroller *>(p->controller);
}

bool quitting()
{
    object *app = static_cast<object *>(S("ruv")->thing);
    // Without a live application object or its attribute the answer is false, and the editor logs
    // are then described as usual.
    if (!app || object_isnogood(app) || !object_attr_get(app, S("quitting"))) return false;
    return object_attr_getlong(app, S("quitting")) != 0;
}

// Only a bare editor log name ("stack-….log") is taken from a workspace dictionary:
// never a path, never another kind of file.
bool log_name_ok(const char *name)
{
    const size_t n = name ? std::strlen(name) : 0;
    // The prefix and the ending take 6 and 4 characters, so more than 10 demands at least one
    // between them: "stack-7.log" has 11 and passes, "stack-.log" has 10 and fails. The length
    // test comes first because name + n - 4 would otherwise point before a short name.
    return n > 10 && std::strncmp(name, "stack-", 6) == 0 && std::strcmp(name + n - 4, ".log") == 0 &&
           !std::strchr(name, '/') && !std::strstr(name, "..");
}

symbol *dict_sym(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    // A missing entry, a failed read and an empty symbol all become null, so callers need a single
    // test.
    if (dictionary_getsym(d, S(key), &s) != RUV_ERR_NONE || !s || !s->name[0]) return nullptr;
    return s;
}

bool view_in_window(object *view)
{
    static symbol *owns = S("viewownswindow");
    // A view whose top view is another one is nested inside it and has no window to describe.
    if (patcherview_get_topview(view) && patcherview_get_topview(view) != view) return false;
    // A view without the attribute counts as being in a window here, the reverse of
    // view_owns_window in jpatcher_views.cpp.
    return !object_attr_get(view, owns) || object_attr_getlong(view, owns);
}

void append_views(jpatcher *p, dictionary *d)
{
    if (!p->views || p->views->empty()) return;
    std::vector<atom> items;
    // A patcher shown inside its own box has no windows of its own.
    const bool inside_box = p->box && zgetfn(p->box, S("displaycontainingview")) &&
                            object_method(p->box, S("displaycontainingview"));
    // For a patcher shown inside its box the loop runs over an empty list, so "views" is passed on
    // with no items. Otherwise it walks a copy of the view list.
    for (object *view : inside_box ? ObjectList() : *p->views) {
        if (!view || object_isnogood(view) || !view_in_window(view)) continue;
        dictionary *v = dictionary_new();
        if (!v) continue;
        dictionary_appendlong(v, S("visible"), patcherview_get_visible(view));
        double r[4] = {0, 0, 0, 0};
        // A view that cannot give all four numbers is described by the patcher's own rectangle.
        // The copy takes four doubles, so p->rect must hold at least that many.
        if (object_attr_getdouble_array(view, S("rect"), 4, r) != 4) std::memcpy(r, p->rect, sizeof r);
        atom ra[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(ra + i, r[i]);
        dictionary_appendatoms(v, S("rect"), 4, ra);
        dictionary_appendlong(v, S("presentation"), patcherview_get_presentation(view));
        dictionary_appendlong(v, S("locked"), patcherview_get_locked(view));
        symbol *title = object_attr_get(view, S("title")) ? object_attr_getsym(view, S("title")) : nullptr;
        dictionary_appendsym(v, S("title"), title ? title : jp_syms().empty);
        atom a;
        atom_setobj(&a, v);
        items.push_back(a);
    }
    jpatcher_appendobjectarray(d, S("views"), items);
}

// Carries the state of one traversal to write_one: the patcher whose entry is d itself, the
// dictionary being filled, and whether the application is quitting.
struct WriteWalk {
    jpatcher *top;
    dictionary *d;
    bool quitting;
};

long write_one(jpatcher *p, void *data)
{
    auto &w = *static_cast<WriteWalk *>(data);
    jpatchercontroller *c = controller_of(p);
    // A patcher without a controller is left out entirely, its title and windows included.
    if (!c) return 0;
    dictionary *into = w.d;
    if (p != w.top) {
        symbol *boxpath = jpatcher_get_boxpath(p);
        // The box path is the key under which jpatcher_restorefromruvworkspace_initsubpatcher
        // looks the entry up, so a subpatcher without one could not be found again.
        if (!boxpath || !boxpath->name[0]) return 0;
        object *subs = nullptr;
        // Subpatchers at all depths go into this one flat dictionary of the top patcher, keyed by
        // box path. It is made when the first of them is met, so a patcher without any writes no
        // "subpatchers" entry.
        if (dictionary_getdictionary(w.d, S("subpatchers"), &subs) != RUV_ERR_NONE || !subs) {
            subs = reinterpret_cast<object *>(dictionary_new());
            dictionary_appenddictionary(w.d, S("subpatchers"), subs);
        }
        // The entry is added while still empty; the lines below go on filling it through this
        // pointer.
        into = dictionary_new();
        dictionary_appenddictionary(reinterpret_cast<dictionary *>(subs), boxpath,
                                    reinterpret_cast<object *>(into));
    }
    // On quitting, the log name and the saved serial number are left out, while windows and titles
    // are still written.
    if (!w.quitting) {
        char name[MAX_FILENAME_CHARS] = "";
        short path = 0;
        jpatchercontroller_getlogfilepath(c, &path, name);
        if (name[0]) dictionary_appendsym(into, S("logfilename"), gensym(name));
        dictionary_appendlong(into, S("savedserialnumber"), jpatcher_getsavedserial(p));
    }
    // The restore tests whether this entry exists, not its value, so it must be absent when the
    // abstraction was not edited.
    if (p->editedabstraction) dictionary_appendlong(into, S("allowmod"), 1);
    if (p->title && p->title->name[0]) dictionary_appendsym(into, S("title"), p->title);
    append_views(p, into);
    return 0;
}

// The views of the dictionary: the first to the patcher's first view, each later one
// to a new view; then the patcher is shown unless a view says it is hidden.
void restore_views(jpatcher *p, dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S("views"), &ac, &av) != RUV_ERR_NONE || !av) return;
    for (long i = 0; i < ac; ++i) {
        auto *v = static_cast<object *>(atom_getobj(av + i));
        // An item that is not a dictionary is skipped but still uses up its index: if item 0 is
        // unusable, item 1 gets a new view rather than the first one.
        if (!v || object_isnogood(v) || object_classname(v) != jp_syms().dictionary) continue;
        auto *vd = reinterpret_cast<dictionary *>(v);
        object *view = i == 0 ? jpatcher_get_firstview(reinterpret_cast<object *>(p)) : nullptr;
        if (!view && i > 0) {
            atom pa;
            atom_setobj(&pa, p);
            view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 1, &pa));
        }
        if (view) {
            long rc = 0;
            atom *rv = nullptr;
            // Exactly four values are accepted; otherwise the view keeps the rectangle it has.
            if (dictionary_getatoms(vd, S("rect"), &rc, &rv) == RUV_ERR_NONE && rc == 4)
                object_attr_setvalueof(view, S("rect"), rc, rv);
            for (const char *key : {"presentation", "locked"}) {
                atom_long value = 0;
                if (dictionary_getlong(vd, S(key), &value) == RUV_ERR_NONE)
                    object_attr_setlong(view, S(key), value);
            }
        }
        atom_long visible = 1;
        // An entry that does not say counts as visible. Showing comes after the rectangle and the
        // modes are set, so the view has its restored state by then.
        dictionary_getdeflong(vd, S("visible"), &visible, 1);
        if (visible) jpatcher_vis_imp(p, 1);
    }
}

jpatcher *find_by_title(symbol *title)
{
    struct Search {
        symbol *title;
        jpatcher *found;
    } search{title, nullptr};
    jpatcher_eachpatcher(
        [](jpatcher *p, void *data) {
            auto &s = *static_cast<Search *>(data);
            // Titles are symbols and compare by pointer. The first match is kept, and subpatchers
            // and patchers marked as freed are passed over. The callback captures nothing, so the
            // title and the result travel through data.
            if (!s.found && !p->parentpatcher && !p->freed && p->title == s.title) s.found = p;
        },
        &search);
    return search.found;
}

void delete_log(dictionary *d, short folder)
{
    symbol *name = dict_sym(d, "logfilename");
    // The name comes from a dictionary, so it must pass log_name_ok before it may choose a file to
    // delete.
    if (name && log_name_ok(name->name)) path_deletefile(name->name, folder);
}

// A device document names its file in the volume it was loaded from, as text; any
// other document (or a device whose volume cannot name it) by its file path symbol.
void append_filepath(jpatcher *x, dictionary *d, symbol *filepath)
{
    atom_long vol = 0;
    if (jpatcher_filetype(x) == RUV_FOURCC('v', 'r', 'v', 'd') && x->filename && x->filename->name[0] &&
        object_obex_lookuplong(x, S("###pluginvol###"), &vol) == RUV_ERR_NONE) {
        char full[MAX_PATH_CHARS];
        if (path_topathname(static_cast<short>(vol), x->filename->name, full) == 0 && full[0]) {
            dictionary_appendstring(d, S("filepath"), full);
            return;
        }
    }
    dictionary_appendsym(d, S("filepath"), filepath);
}

}  // namespace

void jpatcher_getruvworkspacedata(jpatcher *x, dictionary *d)
{
    // A patcher without views or with assoc set adds nothing, and d stays as it came.
    if (!jpatcher_valid(x) || !d || !x->views || x->views->empty() || x->assoc) return;
    object *view = x->views->front();
    auto *owner = static_cast<object *>(
        object_attr_get(view, jp_syms().owner) ? object_attr_getobj(view, jp_syms().owner) : nullptr);
    if (owner && !object_isnogood(owner)) {
        // Starts at 0, so an owner that does not answer keeps its patcher out of the workspace.
        long allow = 0;
        object_method(owner, S("allowsavetoruvworkspace"), &allow);
        if (!allow) return;
    }
    const bool isquitting = quitting();
    symbol *filepath = jpatcher_get_filepath(reinterpret_cast<object *>(x));
    if (filepath && filepath->name[0]) {
        append_filepath(x, d, filepath);
    } else {
        symbol *templ = nullptr;
        if (object_obex_lookupsym(x, S("##template_file_pathname##"), &templ) == RUV_ERR_NONE && templ)
            dictionary_appendsym(d, S("template_file_pathname"), templ);
        // A patcher without a file is worth describing only for its unsaved edits. When it has
        // none, or the application is quitting, d gets at most the template path, with no name,
        // windows or logs.
        if (isquitting || !jpatcher_getdirty(x)) return;
        if (x->name && x->name->name[0]) dictionary_appendsym(d, S("name"), x->name);
    }
    if (x->project && object_attr_get(x->project, S("filepath"))) {
        symbol *projectpath = object_attr_getsym(x->project, S("filepath"));
        if (projectpath && projectpath->name[0]) dictionary_appendsym(d, S("projectfilepath"), projectpath);
    }
    // The traversal visits x itself too, and write_one recognises it by w.top and writes into d
    // directly. w lives on the stack and serves this one call.
    WriteWalk w{x, d, isquitting};
    long result = 0;
    jpatcher_traverse_flags(x, write_one, &w, &result, 0);
}

void jpatcher_restorefromruvworkspace_initpatcher_withdictionary(jpatcher *p, dictionary *d)
{
    if (!jpatcher_valid(p) || !d) return;
    jpatchercontroller *c = controller_of(p);
    symbol *log = dict_sym(d, "logfilename");
    // The log name must be in place before jpatchercontroller_restorependingchanges below, which
    // replays the edits.
    if (c && log && log_name_ok(log->name)) jpatchercontroller_setlogfilename(c, log->name);
    atom_long serial = 0;
    if (dictionary_getlong(d, S("savedserialnumber"), &serial) == RUV_ERR_NONE) p->savedserial = serial;
    if (dictionary_hasentry(d, S("allowmod"))) object_method(p, S("allowmod"));
    // The windows come before the replay, because the controller is given the patcher's first view
    // to work with while it replays. A patcher without a controller still gets its windows back.
    restore_views(p, d);
    if (c) {
        jpatchercontroller_setpatcherview(c, jpatcher_get_firstview(reinterpret_cast<object *>(p)));
        jpatchercontroller_restorependingchanges(c);
        // The view was lent for the replay only; the controller must not hold on to it afterwards.
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    // Comes last of the state changes, once the saved serial number and the replayed edits are
    // both in place.
    jpatcher_updatedirty(p);
    object_notify(p, S("restorefromworkspace"), nullptr);
}

void jpatcher_restorefromruvworkspace_initpatcher(jpatcher *p, dictionary *d)
{
    if (!jpatcher_valid(p) || !d) return;
    // Recorded before anything else, so a later dictionary for the same file sees this copy as
    // taken.
    restored_ids().insert(p->patcherid);
    if (symbol *name = dict_sym(d, "name")) object_attr_setsym(p, S("name"), name);
    jpatcher_restorefromruvworkspace_initpatcher_withdictionary(p, d);
    // The subpatchers read with the document find their entries too, whether or not
    // their boxes ask as they load.
    long result = 0;
    jpatcher_traverse_flags(
        p,
        [](jpatcher *sub, void *top) {
            // The traversal passes p as well, which was restored above, so it is left out. The
            // subpatcher call finds its entry through g_current_restore and does nothing outside a
            // restore.
            if (sub != top) jpatcher_restorefromruvworkspace_initsubpatcher(sub);
            return 0L;
        },
        p, &result, 0);
}

void jpatcher_dorestorefromruvworkspace(dictionary *d)
{
    if (!d) return;
    if (symbol *project = dict_sym(d, "projectfilepath")) {
        char file[MAX_FILENAME_CHARS] = "";
        short folder = 0;
        auto load = patcher_hooks().project_load;
        // A project that cannot be loaded, or a missing load hook, is reported, but the patcher is
        // restored all the same.
        if (!load || path_frompathname(project->name, &folder, file) != 0 || !load(file, folder))
            post("crash recovery: unable to load project from path [%s]", project->name);
    }
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    symbol *filepath = dict_sym(d, "filepath");  // a symbol, or text for a device document
    // name stays empty when the dictionary has no file path, and the code below tests name[0] for
    // that. A path that cannot be resolved ends the restore here.
    if (filepath && path_frompathname(filepath->name, &path, name) != 0) {
        post("crash recovery: patcher no longer exists at path [%s]", filepath->name);
        return;
    }
    jpatcher *p = nullptr;
    atom_long vellowner = 0;
    dictionary_getdeflong(d, S("vellowner"), &vellowner, 0);
    if (vellowner == 1) {
        // For such a device only a patcher already open is used, found by file when there is one
        // and by title otherwise.
        symbol *title = dict_sym(d, "title");
        if (name[0])
            p = static_cast<jpatcher *>(loader_findtoplevelwindow(name, path));
        else if (title)
            p = find_by_title(title);
        if (p && !jpatcher_valid(p)) p = nullptr;
        if (!p) {
            symbol *key = filepath ? filepath : title;
            if (!key) return;
            // No patcher is open, so the data is parked in the workspace under the file path, or
            // the title if there is none. A clone is handed over because d remains the caller's.
            ruvworkspace_adddata(ruvworkspace_getglobal(), key, dictionary_clone(d));
            post("Edits to QZV device will be recovered when edited (device is at %s)", key->name);
            return;
        }
    }
    // A patcher found open takes the restored state itself; otherwise it is opened.
    if (!p && name[0]) {
        // Suppose two dictionaries name the same file. The first takes the patcher returned here
        // and its id is recorded; the second gets the same patcher back, finds the id, and loads a
        // separate copy, so its edits do not land in the first.
        p = static_cast<jpatcher *>(fileload_unique(name, path, 0, 1));
        if (p && jpatcher_valid(p) && restored_ids().count(p->patcherid))
            p = static_cast<jpatcher *>(fileload(name, path));
    } else if (!p) {
        // An untitled patcher made from a template starts from that template again.
        symbol *templ = dict_sym(d, "template_file_pathname");
        char file[MAX_PATH_CHARS] = "";
        short folder = 0;
        auto load = patcher_hooks().templates_load;
        if (load && templ && *templ->name && path_frompathname(templ->name, &folder, file) == 0)
            p = reinterpret_cast<jpatcher *>(load(file, folder));
        // Without a template, or when it fails to load, the state goes into a new empty patcher.
        if (!p) p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    }
    if (!p || !jpatcher_valid(p)) return;
    jpatcher_restorefromruvworkspace_initpatcher(p, d);
    // Sent after the windows, logs and subpatchers have been handled, so listeners see the
    // restored patcher.
    if (jpatchercontroller *c = controller_of(p)) jpatchercontroller_notifyloadfinished(c);
}

void jpatcher_cleanupoldworkspace(dictionary *d)
{
    const short folder = jpatchercontroller_geteditorlogspath();
    // Without a logs folder nothing is deleted.
    if (!d || !folder) return;
    delete_log(d, folder);
    object *subs = nullptr;
    if (dictionary_getdictionary(d, S("subpatchers"), &subs) != RUV_ERR_NONE || !subs) return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(reinterpret_cast<dictionary *>(subs), &n, &keys);
    // Subpatcher entries lie flat in one dictionary, as write_one stores them, so one pass without
    // recursion reaches all of their logs.
    for (long i = 0; i < n; ++i) {
        object *entry = nullptr;
        if (dictionary_getdictionary(reinterpret_cast<dictionary *>(subs), keys[i], &entry) == RUV_ERR_NONE &&
            entry)
            delete_log(reinterpret_cast<dictionary *>(entry), folder);
    }
    if (keys) dictionary_freekeys(reinterpret_cast<dictionary *>(subs), n, keys);
}

void jpatcher_restorefromruvworkspace(dictionary *d, long flag)
{
    if (!d || !dictionary_getentrycount(d)) return;
    // A zero flag means the old state is not wanted: its logs are deleted and nothing is opened.
    // An empty dictionary has returned before this, whatever the flag.
    if (!flag) {
        jpatcher_cleanupoldworkspace(d);
        return;
    }
    t_ruvworkspace *ws = ruvworkspace_getglobal();
    // Loading a document may start another restore. Putting the previous dictionary back lets the
    // outer one go on finding its own subpatcher entries.
    dictionary *previous = g_current_restore;
    g_current_restore = d;
    ruvworkspace_set_inside_restore(ws, 1);
    jpatcher_dorestorefromruvworkspace(d);
    ruvworkspace_set_inside_restore(ws, 0);
    g_current_restore = previous;
}

void jpatcher_restorefromruvworkspace_initsubpatcher(jpatcher *p)
{
    // Boxes may call this during an ordinary load; with no restore under way it does nothing.
    if (!jpatcher_valid(p) || !g_current_restore) return;
    object *subs = nullptr;
    if (dictionary_getdictionary(g_current_restore, S("subpatchers"), &subs) != RUV_ERR_NONE || !subs) return;
    symbol *boxpath = jpatcher_get_boxpath(p);
    object *entry = nullptr;
    // The path must equal the one write_one used as key. A subpatcher without a matching entry
    // keeps the state it was loaded with.
    if (!boxpath ||
        dictionary_getdictionary(reinterpret_cast<dictionary *>(subs), boxpath, &entry) != RUV_ERR_NONE ||
        !entry)
        return;
    jpatcher_restorefromruvworkspace_initpatcher_withdictionary(p, reinterpret_cast<dictionary *>(entry));
}

void jpatcher_notifyruvworkspacechange(jpatcher *p)
{
    if (!jpatcher_valid(p)) return;
    t_ruvworkspace *ws = ruvworkspace_getglobal();
    // Subpatchers are described inside their top patcher's dictionary, so that patcher is the one
    // looked up as a client. A change in a patcher tree outside the workspace is not reported.
    if (ws && ruvworkspace_hasclient(ws, reinterpret_cast<object *>(jpatcher_gettoppatcher(p))))
        ruvworkspace_notifychange(ws);
}

namespace {

// The message form: the patcher that receives it only carries the message.
void restore_method(jpatcher *, dictionary *d, long flag)
{
    jpatcher_restorefromruvworkspace(d, flag);
}

}  // namespace

void jpatcher_register_workspace_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_getruvworkspacedata), "getruvworkspacedata",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(restore_method), "restorefromruvworkspace", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_restorefromruvworkspace_initsubpatcher),
                    "restorefromruvworkspace_initsubpatcher", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_notifyruvworkspacechange),
                    "notifyruvworkspacechange", atomtype_cant, 0);
}
