// The project object: made from its document in a folder of the project's name, kept
// in the list of open projects, and freed writing its document back when it changed.
// It also answers which project the object handling the current event belongs to,
// and installs the kernel's project lookups and the document opener of projects.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "patcher/document/jpatcher_hooks.h"
#include "projects/project_export_internal.h"
#include "projects/project_internal.h"
#include "projects/project_messages.h"

using project_detail::M;
using project_detail::S;
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systime.h"
#include "ruv/typedcall.h"

namespace {

// Null until project_init has run. It is also how event_getproject tells a project from other
// objects.
ruvclass *g_class = nullptr;
// The projects project_load made, bound to "##currently_open_projects##" for the file
// browser's search, which marks their files.
linklist *g_open = nullptr;

// The symbol's thing points to g_open while that list exists; project_load sets it and
// project_unload clears it.
symbol *open_binding()
{
    return gensym("##currently_open_projects##");
}

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (char &c : text) c = (char)std::tolower((unsigned char)c);
    return text;
}

// Reads the name without a test, which holds because project_new refuses a project without one.
std::string document_name(project *x)
{
    return std::string(x->name->name) + ".ruvproj";
}

// Writing back happens here, once the burst of changes that set it is over.
void refresh_task(project *x)
{
    // A project being freed has already been written by project_free, and its parts may be gone.
    if (!x->freeing) project_writeback(x);
}

// Runs before the document is read, so a value the document does not set keeps its default.
void set_defaults(project *x)
{
    x->autoorganize = x->autoorganize_saved = 1;
    x->showdependencies = 1;
    x->viewrect[0] = x->viewrect[1] = 0;
    x->viewrect[2] = 300;
    x->viewrect[3] = 500;
    x->vrvdtype = 0x61616161;  // 'aaaa'
    x->browsertext = S("");
    x->devpath = S(".");
}

// A project folder that is the home folder, the desktop, or a volume's root holds far
// more than one piece of work: scanning it would pull in everything the user has.
bool misplaced(const char *full)
{
    // Slashes at the end are cut from both paths so that they compare equal however they were
    // written. The root itself stays "/", whose last part is empty, and is caught by that. A
    // folder called Desktop is refused by its name alone, wherever it lies.
    std::string text = full;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const char *home = getenv("HOME");
    std::string h = home ? home : "";
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    const std::string last = text.substr(text.find_last_of('/') + 1);
    return text == h || last.empty() || last == "Desktop";
}

void *project_opener(const char *name, short path, long, long, atom *, long)
{
    return project_load(name, path);
}

short lookup_hook(char *name, short *path, long *type, const long *types, short count)
{
    // Gives 1 when no project belongs to the current event, 0 when the project found the file and
    // -1 when it did not, so the caller can tell having no project from a failed search.
    project *x = event_getproject(nullptr);
    if (!x) return 1;
    return project_object_locatefile(x, name, path, type, types, count, 0) == 0 ? 0 : -1;
}

short searchpath_hook(long *count, short **paths)
{
    project *x = event_getproject(nullptr);
    if (!x) return -1;
    project_getsearchpath(x, count, paths);
    return 0;
}

// The comma expression installs both hooks while the library loads; the constant only gives it a
// place to run.
[[maybe_unused]] const bool g_hooks_installed =
    (locatefile_setprojecthook(lookup_hook), locatefile_setprojectsearchpathhook(searchpath_hook), true);

void project_free_method(project *x)
{
    project_free(x);
}

void *project_new_method(symbol *name, long path, long flags)
{
    return project_new(name, (short)path, flags);
}

void *serialize_method(project *x)
{
    return project_serialize(x);
}

void setvrvdtype_method(project *x, void *type)
{
    // The type arrives in a pointer-sized argument, of which the low 32 bits are kept.
    x->vrvdtype = (long)(uint32_t)(uintptr_t)type;
}

ruv_err devpathtype_set(project *x, void *, long ac, atom *av)
{
    // Goes through the function instead of storing the number, because a change of type also
    // switches automatic organizing and drops the cached folder.
    if (ac > 0 && av) project_set_devpathtype(x, (long)atom_getlong(av));
    return RUV_ERR_NONE;
}

ruv_err devpath_set(project *x, void *, long ac, atom *av)
{
    if (ac > 0 && av) project_set_devpath(x, atom_getsym(av), 1);
    return RUV_ERR_NONE;
}

}  // namespace

void project_init(void)
{
    // Can be called again freely: project_new and project_load both call it, and only the first
    // call registers the class and the opener.
    if (g_class) return;
    ruvclass *c = class_new("project", M(project_new_method), M(project_free_method), sizeof(project),
                            nullptr, atomtype_sym, atomtype_long, atomtype_long, 0);
    class_addmethod(c, M(serialize_method), "serialize", atomtype_cant, 0);
    class_addmethod(c, M(project_deserialize), "deserialize", atomtype_cant, 0);
    class_addmethod(c, M(setvrvdtype_method), "setvrvdtype", atomtype_cant, 0);
    class_addmethod(c, M(project_getsearchpath), "getsearchpath", atomtype_cant, 0);
    class_addmethod(c, M(project_writeback), "writeback", 0);
    project_searchpath_addmethods(c);
    project_items_addmethods(c);
    project_export_addmethods(c);
    project_messages_addmethods(c);
    class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(project, name)));
    class_addattr(c,
                  attr_offset_new("pluginvol", S("long"), 0, nullptr, nullptr, offsetof(project, pluginvol)));
    class_addattr(c, attr_offset_new("devpathtype", S("long"), 0, nullptr, M(devpathtype_set),
                                     offsetof(project, devpathtype)));
    class_addattr(
        c, attr_offset_new("devpath", S("symbol"), 0, nullptr, M(devpath_set), offsetof(project, devpath)));
    class_addattr(c,
                  attr_offset_new("readonly", S("char"), 0, nullptr, nullptr, offsetof(project, readonly)));
    class_register(S("nobox"), c);
    g_class = c;
    loader_registeropener(RUV_FOURCC('r', 'P', 'r', 'j'), project_opener);
}

void project_shutdown(void)
{
    // Freeing a project takes it off the list through project_unload, which also drops the list
    // with its last entry. That is why g_open is tested at each turn, and why a project must leave
    // the list when freed for this loop to end.
    while (g_open && linklist_getsize(g_open) > 0)
        object_free(linklist_getindex(g_open, linklist_getsize(g_open) - 1));
    project_clean_defaultpath(0);
    project_clean_defaultpath(1);
}

// Makes a project and, when it has a folder, fills it from the document there. Null comes back for
// a missing name, an unsuitable folder or a failed allocation.
project *project_new(symbol *name, short path, long flags)
{
    project_init();
    // Only a real folder is checked; path 0 and the device path name none.
    if (path != 0 && path != PROJECT_DEVICE_PATH) {
        char full[MAX_PATH_CHARS];
        if (path_topathname(path, "", full) != 0) return nullptr;
        if (misplaced(full) || project_folder_is_root(path)) {
            const char *n = name ? name->name : "";
            object_error(nullptr,
                         "The project '%s' appears to have been moved to an inappropriate location (%s).", n,
                         full);
            object_error(
                nullptr,
                "Please put the %s.ruvproj file back in its original enclosing folder and try again.", n);
            return nullptr;
        }
    }
    if (!name || !*name->name) {
        object_warn(nullptr, "a project without a name is like a day without sunshine. fatal.");
        return nullptr;
    }
    auto *x = static_cast<project *>(object_alloc(g_class));
    if (!x) return nullptr;
    // For the rest of the construction the project is the source of the current event, so a file
    // lookup made while it loads finds this project through event_getproject.
    EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, EVENTCONTEXT_VARIANT_CONSTRUCTION, nullptr,
                            &x->ob);
    x->path = path;
    x->name = name;
    project_setup_itemdict(x);
    // Held by pointer because object_alloc gives raw memory and runs no constructors; project_free
    // deletes the three again.
    x->searchpath = new std::vector<project_searchpath_entry *>;
    x->scanned = new std::vector<short>;
    x->written = new std::string;
    set_defaults(x);
    x->noautoopen = (flags & PROJECT_FLAG_NOAUTOOPEN) ? 1 : 0;
    x->nodatabase = (flags & PROJECT_FLAG_NODATABASE) ? 1 : 0;
    x->creationdate = x->modificationdate = systime_seconds();
    x->refresh = qelem_new(x, M(refresh_task));
    object_register_unique(S("nobox"), symbol_unique(), x);
    // The project's own folder joins the search path before the document is read.
    if (path != PROJECT_DEVICE_PATH) {
        project_searchpath_addself(x);
        project_initload(x);
    }
    // A device project reads no document here, and a load may have left no cache; in both cases it
    // is built now.
    if (path == PROJECT_DEVICE_PATH || !x->cache) project_pathcache_rebuild(x);
    x->searchpathchanged = 0;
    // What the document says now is the base from which a change is told.
    *x->written = project_document_text(x);
    return x;
}

void project_initload(project *x)
{
    if (!x || !project_has_path(x)) return;
    dictionary *d = nullptr;
    const std::string file = document_name(x);
    // A document that does not read (missing, or damaged: the reader says where) leaves
    // the project empty and its file as it is.
    if (dictionary_read(file.c_str(), x->path, &d) != 0 || !d) return;
    project_deserialize(x, d);
    object_free(d);
    // Left until later so the actions run on a project whose construction has finished.
    defer_low(x, M(project_openactions_read), nullptr, 0, nullptr);
}

project *project_load(const char *filename, short path)
{
    project_init();
    if (!filename || !*filename) return nullptr;
    // A project already open from the same folder is shown and returned, not loaded twice, so two
    // objects never write one document through this path.
    if (g_open) {
        for (long i = 0, n = linklist_getsize(g_open); i < n; i++) {
            auto *x = static_cast<project *>(linklist_getindex(g_open, i));
            if (document_name(x) == filename && project_getprojectfolder(x) == path) {
                object_method(x, S("vis"));
                return x;
            }
        }
    } else {
        // The list is made at the first load and bound to its symbol, where others can find it.
        g_open = linklist_new();
        open_binding()->thing = g_open;
    }
    std::string base = filename;
    const size_t cut = base.find(".ruvproj");
    if (cut != std::string::npos) base.resize(cut);
    char folder[MAX_FILENAME_CHARS];
    if (path_getname(path, folder, nullptr) == 0 && folder[0]) {
        const std::string f = lower(folder);
        // The folder's name must begin the document's name, without regard to case: a folder Synth
        // accepts synth 2.ruvproj but refuses drums.ruvproj. A folder whose name cannot be read is
        // not checked.
        if (lower(base).compare(0, f.size(), f) != 0) {
            object_error(
                nullptr,
                "project '%s' is probably not in its project folder (which should have the same name)",
                filename);
            object_error(nullptr, "to avoid unwanted side effects, project '%s' will not be loaded.",
                         filename);
            return nullptr;
        }
    }
    project *x = project_new(S(base.c_str()), path, 0);
    // Only projects loaded here join the list; device projects come straight from project_new and
    // stay off it.
    if (x) linklist_append(g_open, x);
    if (x && !x->hideprojectwindow) object_method(x, S("vis"));
    return x;
}

void project_unload(project *x)
{
    if (!g_open) return;
    // Takes the project off the list without freeing it, as project_free calls this while it is
    // freeing the project itself.
    linklist_chuckobject(g_open, x);
    if (linklist_getsize(g_open) == 0) {
        // The binding is cleared before the list goes, so the symbol never points to a freed list.
        open_binding()->thing = nullptr;
        linklist_chuck(g_open);
        g_open = nullptr;
    }
}

void project_free(project *x)
{
    // The flag turns away a second call made while the first is still taking the project apart.
    if (!x || x->freeing) return;
    // The last chance to keep what changed since the document was written.
    project_writeback(x);
    // Set after the write and before anything is taken apart, so that project_touch and
    // refresh_task do nothing from here on.
    x->freeing = 1;
    project_window_free(x);
    project_unload(x);
    if (x->refresh) qelem_free(x->refresh);
    x->refresh = nullptr;
    project_filewatchers_free(x);
    project_freeitems(x);
    if (x->itemdict) object_free(x->itemdict);
    x->itemdict = nullptr;
    project_pathcache_free(x);
    project_searchpath_clear(x);
    delete x->searchpath;
    delete x->scanned;
    delete x->written;
    object_unregister(x);
}

void project_touch(project *x)
{
    // Only marks that something changed; the write itself happens in refresh_task, so callers can
    // touch the project after each small change.
    if (x && !x->freeing && x->refresh) qelem_set(x->refresh);
}

long project_writeback(project *x)
{
    // A read-only project keeps its document as it is, whatever changed in memory.
    if (!x || x->readonly || !project_has_path(x) || project_is_device(x)) return 0;
    std::string now = project_document_text(x);
    // The text is compared with the one last written, so calling this without a change costs no
    // write and leaves the file's date alone.
    if (now == *x->written) return 0;
    // The date is moved only after a difference is found, so it cannot be the cause of one.
    x->modificationdate = systime_seconds();
    dictionary *d = project_serialize(x);
    if (!d) return -1;
    const std::string file = document_name(x);
    const long err = dictionary_write(d, file.c_str(), x->path);
    object_free(d);
    // A failed write leaves the remembered text as it was, so the next call sees the difference
    // and tries again.
    if (err != 0) return -1;
    *x->written = project_document_text(x);
    return 0;
}

// True for a project with a folder of its own. Path 0 and the device path do not count, and a
// project without a name is reported and treated as having none.
long project_has_path(project *x)
{
    if (!x) return 0;
    if (!x->name || !*x->name->name) {
        object_post(nullptr, "project has invalid name (project_has_path()): what went wrong?");
        return 0;
    }
    return x->path != 0 && x->path != PROJECT_DEVICE_PATH;
}

long project_is_device(project *x)
{
    // A device is told by a mark on its owner patcher, so this gives 0 until project_setowner has
    // been called.
    if (!x || !x->owner) return 0;
    object *entry = nullptr;
    return object_obex_lookup(x->owner, S("##vrvd##"), &entry) == RUV_ERR_NONE ? 1 : 0;
}

short project_getprojectfolder(project *x)
{
    if (!x) return 0;
    if (!x->name || !*x->name->name) {
        object_post(nullptr, "project has invalid name (project_getprojectfolder()): what went wrong?");
        return 0;
    }
    if (x->path != 0 && x->path != PROJECT_DEVICE_PATH) return x->path;
    // A device has no folder stored as its own: it is looked up in the development folder, or in
    // the default one when that is not set.
    const short dev = project_get_devpath(x);
    const short fallback = project_get_defaultpath(x);
    short candidate = dev ? dev : fallback;
    char name[MAX_PATH_CHARS] = "";
    project_getprojectfoldername(x, name);
    if (candidate && name[0]) {
        char full[MAX_PATH_CHARS] = "";
        short inside = 0;
        char file[MAX_PATH_CHARS] = "";
        std::error_code ec;
        // The subfolder must already exist as a folder. For a device Echo.vrvd with the default
        // folder D this tries D/Echo Project and gives 0 if that is missing. Text left over in
        // file would mean the path did not resolve to a folder.
        candidate = path_topathname(candidate, name, full) == 0 && std::filesystem::is_directory(full, ec) &&
                            path_frompathname(full, &inside, file) == 0 && !file[0]
                        ? inside
                        : 0;
    }
    // The default folder is shared between projects, so it is never given out as the folder of
    // one.
    return candidate == fallback ? 0 : candidate;
}

void project_getprojectfoldername(project *x, char *out)
{
    if (!out) return;
    out[0] = 0;
    if (!x || !x->name) return;
    // An empty name tells project_getprojectfolder to use the development folder itself, not a
    // subfolder in it.
    if (x->devpathtype > 0 && project_is_device(x) && project_get_devpath(x)) return;
    std::string name = x->name->name;
    if (project_is_device(x)) {
        // Echo.vrvd becomes Echo Project; a name without that ending only gains the word.
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.compare(dot, 5, ".vrvd") == 0) name.erase(dot);
        name += " Project";
    }
    std::strncpy(out, name.c_str(), MAX_PATH_CHARS - 1);
    // strncpy leaves a text that fills the space unterminated, so the last byte is set by hand.
    // The buffer must hold MAX_PATH_CHARS.
    out[MAX_PATH_CHARS - 1] = 0;
}

short project_get_devpath(project *x)
{
    if (!x || !project_is_device(x) || x->devpathtype <= 0 || !x->devpath || !*x->devpath->name) return 0;
    // The folder found earlier is reused; project_set_devpathtype and project_set_devpath reset it
    // to 0 when the answer may change.
    if (x->devpathfolder) return x->devpathfolder;
    const char *text = x->devpath->name;
    char name[MAX_FILENAME_CHARS];
    short found = 0;
    if (path_isrelativepath(text) && x->pluginvol) {
        // A relative development folder must stay inside the device's own folder: one
        // that climbs out of it could make folders anywhere the user can write. Every
        // up marker of a relative name climbs from the device's folder itself.
        const std::string t = text;
        if (t == ".." || t.find("../") != std::string::npos || t.find("..\\") != std::string::npos) {
            object_warn(&x->ob, "development path %s leaves the device's folder: not used", text);
            return 0;
        }
        // Text left in name means the path did not end in a folder, which counts as not found. A
        // failure is not kept, so the next call looks again.
        if (path_fromrelativepath((short)x->pluginvol, text, name, &found, 1) != 0 || name[0]) return 0;
    } else if (path_frompathname(text, &found, name) != 0 || name[0]) {
        return 0;
    }
    x->devpathfolder = found;
    return found;
}

void project_set_devpathtype(project *x, long type)
{
    if (!x) return;
    // Types run from 0 to 2; others, and any type on a project that is not a device, become 0,
    // which means no development folder.
    if (type < 0 || type >= 3 || !project_is_device(x)) type = 0;
    // The organizing setting is saved only on the way from 0 to another type. A change from 1 to 2
    // must not save again, or the 0 set here would replace the user's own choice.
    if (type && !x->devpathtype) {
        x->autoorganize_saved = x->autoorganize;
        x->autoorganize = 0;
    } else if (!type && x->devpathtype) {
        x->autoorganize = x->autoorganize_saved;
    }
    x->devpathtype = type;
    x->devpathfolder = 0;
    project_organize_setup(x, 0);
}

void project_set_devpath(project *x, symbol *path, long rebuild)
{
    if (!x) return;
    if (!project_is_device(x) || !path || !*path->name) path = S(".");
    x->devpath = path;
    x->devpathfolder = 0;
    // The path moves to the folder found now and stays as it was when there is none.
    if (project_is_device(x)) x->path = project_getprojectfolder(x) ? project_getprojectfolder(x) : x->path;
    if (rebuild) {
        project_searchpath_addself(x);
        project_pathcache_rebuild(x);
    }
}

void project_setowner(project *x, object *patcher)
{
    if (!x) return;
    // Must come before the calls that ask project_is_device, since that looks for its mark on this
    // owner.
    x->owner = patcher;
    atom_long vol = 0;
    if (patcher) object_obex_lookuplong(patcher, S("vol"), &vol);
    x->ownervol = static_cast<short>(vol);
}

void project_embed_in_existing_patcher(project *x, object *patcher)
{
    if (!x || !patcher) return;
    // A patcher holds one project: another live one is freed before this one takes its place,
    // while the same one is left alone.
    auto *existing = static_cast<object *>(object_attr_getobj(patcher, S("project")));
    if (existing && existing != &x->ob && !object_isnogood(existing)) {
        cpost(
            "existing project found while embedding project in patcher. freeing, but this should be "
            "investigated.\n");
        object_free(existing);
    }
    object_method(patcher, S("embedproject"), x);
    // The device's own patcher is an item held inside that patcher, open while it is.
    dataspec *own = nullptr;
    // An answer of 0 means an item already has this name, so the patcher is not added a second
    // time.
    if (project_itemname_is_unique(x, x->name->name, &own) == 0) return;
    if (dataspec *spec = project_create_dataspec_forjpatcher(x, patcher)) {
        // On success the project keeps the item and counts it as open; otherwise it still belongs
        // to this function and is deleted.
        if (project_add_dataspec(x, spec) == 0)
            x->openitems++;
        else
            delete spec;
    }
}

project *project_newfromdevicepatcher(symbol *name, object *patcher)
{
    if (!name || !*name->name || !patcher) return nullptr;
    project *x = project_new(name, PROJECT_DEVICE_PATH, PROJECT_FLAG_NOAUTOOPEN);
    if (!x) return nullptr;
    x->hideprojectwindow = 1;
    // The owner is set before embedding, as the checks for a device depend on it.
    project_setowner(x, patcher);
    project_embed_in_existing_patcher(x, patcher);
    *x->written = project_document_text(x);
    return x;
}

project *project_newfrompatcherdictionary(object *patcher, dictionary *d)
{
    if (!patcher || !d) return nullptr;
    symbol *name = nullptr;
    // The name comes from the patcher, not the dictionary, and without it no project can be made.
    if (object_obex_lookupsym(patcher, S("##devicename##"), &name) != RUV_ERR_NONE || !name || !*name->name) {
        object_warn(nullptr, "device project: device patcher has no name!");
        return nullptr;
    }
    project *x = project_new(name, PROJECT_DEVICE_PATH, PROJECT_FLAG_NOAUTOOPEN);
    if (!x) return nullptr;
    project_setowner(x, patcher);
    project_embed_in_existing_patcher(x, patcher);
    // Read last, once owner and patcher are in place, so the contents are applied to a project
    // already known as a device.
    project_deserialize(x, d);
    *x->written = project_document_text(x);
    return x;
}

long project_is_frozendevice(project *x, object **collective)
{
    if (collective) *collective = nullptr;
    // Frozen means that the owner patcher came out of a collective, which is handed back too when
    // asked for. The device test comes first and also guarantees an owner.
    if (!project_is_device(x)) return 0;
    object *c = jpatcher_get_collective(x->owner);
    if (collective) *collective = c;
    return c ? 1 : 0;
}

void project_getplugdevice(project *x, object **out)
{
    if (!out) return;
    *out = nullptr;
    if (x && x->owner) object_obex_lookup(x->owner, S("##plugdevice##"), out);
}

project *event_getproject(object **patcher)
{
    if (patcher) *patcher = nullptr;
    if (!g_class) return nullptr;
    // Walks from the innermost event outwards and stops at the first one that leads to a project:
    // the source is a project itself, or its top patcher holds one. A patcher inside another
    // event's work is thus matched before the outer one.
    for (eventcontext *c = eventcontext_get(); c; c = c->enclosing) {
        object *source = c->source;
        if (!source || object_isnogood(source)) continue;
        if (object_class(source) == g_class) return reinterpret_cast<project *>(source);
        object *top = object_top_patcher(source);
        if (!top) continue;
        // Set for each patcher looked at, so after a null result it can still name the outermost
        // one reached.
        if (patcher) *patcher = top;
        auto *found = static_cast<object *>(object_attr_getobj(top, S("project")));
        // The attribute is asked first, then the entry stored on the patcher. Either could hold
        // something else, so the class is checked before the cast.
        if (!found) object_obex_lookup(top, S("project"), &found);
        if (found && !object_isnogood(found) && object_class(found) == g_class)
            return reinterpret_cast<project *>(found);
    }
    return nullptr;
}

namespace {

// Matches the hook's signature, which knows only objects; the cast back is the same pointer.
object *load_for_patcher(const char *filename, short path)
{
    return reinterpret_cast<object *>(project_load(filename, path));
}

object *from_patcher_dictionary(object *patcher, dictionary *d)
{
    return reinterpret_cast<object *>(project_newfrompatcherdictionary(patcher, d));
}

// Installed while the library loads, like the lookup hooks above, so patcher code can load
// projects without calling this file by name.
[[maybe_unused]] const bool g_patcher_hooks_installed =
    (patcher_hooks().project_load = load_for_patcher,
     patcher_hooks().project_frompatcherdictionary = from_patcher_dictionary, true);

}  // namespace
