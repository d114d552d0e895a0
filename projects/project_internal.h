// The project record and what the projects layer's files share about it: its items by
// category, its search-path entries, and the helpers that read and change them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace project_detail {

inline symbol *S(const char *text)
{
    return gensym(text);
}

// A function as a class's method.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A patcher of a window built in code, made from its attribute dictionary (which this
// frees), without scroll bars; none when either cannot be made.
inline object *code_patcher(dictionary *d)
{
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    if (!p) return nullptr;
    object_attr_setlong(p, S("enablehscroll"), 0);
    object_attr_setlong(p, S("enablevscroll"), 0);
    return p;
}

}  // namespace project_detail

struct _project_searchpath_entry {
    project *owner = nullptr;
    symbol *folder = nullptr;  // "<none>" for an empty entry
    short id = 0;              // 0 while the folder does not resolve
    char recursive = 0;
    char enabled = 1;
    char self = 0;
    char includeincollective = 0;
    symbol *label = nullptr;
    dictionary *stored = nullptr;  // kept while the folder does not resolve, for a retry
};

// One item: a file of the project, or a device's own patcher.
struct _dataspec {
    symbol *name = nullptr;         // the file name with its suffix, or the device's name
    symbol *kind = nullptr;         // the file kind name, "file" when none is registered
    int32_t toplevel = 0;           // opened when the project loads
    int32_t explicit_ = 1;          // added by the user; 0: only a dependency of others
    int32_t local = 0;              // found through the project's folders; 0: the global copy
    int32_t missing = 0;            // not found when it was made
    int32_t mismatch = 0;           // found in the other place than local said
    hashtab *dependents = nullptr;  // name to item, of the items that use this one
    object *patcher = nullptr;      // the patcher opened from this item
    char reopen = 0;                // closed by a consolidation, reopened after it
    int32_t parent = 0;             // shown as a parent of the selected item
    object *watcher = nullptr;      // a filewatcher on the item's file
    short path = 0;  // 0: looked up through the project each time; PROJECT_DEVICE_PATH: inside the device
    object *embedded = nullptr;  // the device patcher that holds this item
    char lowername[512] = {};
};

struct _project_catref {
    symbol *name;
    hashtab *inclusions;  // the kinds taken, or null for any
    hashtab *exclusions;  // the kinds refused, or null for none
};

// The six categories, in the order a file's kind is matched against them.
constexpr int kProjectCategories = 6;
extern const char *const kProjectCategoryNames[kProjectCategories];
// Made once, read only afterwards.
extern project_catref s_project_catrefs[kProjectCategories];
void project_catrefs_init();
// The index of a category, -1 for none.
int project_catref_index(const project_catref *cat);

// The project folder and its category folders but "externals".
constexpr int kProjectFolderWatchers = 6;

// Items by their lower-case name, for the lookups that ignore case.
struct project_itemindex {
    struct Entry {
        int category;
        dataspec *spec;
    };
    std::unordered_multimap<std::string, Entry> byname;
};

struct _project {
    object ob;
    symbol *name;
    short path;
    uint64_t creationdate;  // system seconds
    uint64_t modificationdate;
    std::vector<project_searchpath_entry *> *searchpath;
    struct _pathcache_fast *cache;
    char searchpathchanged;
    dictionary *itemdict;        // category name to category dictionary (item name to item, in display order)
    project_itemindex *lowered;  // the items of itemdict by lower-case name
    long openitems;              // item patchers this project opened that are still open
    object *folderwatchers[kProjectFolderWatchers];
    char organizing;  // the folder watchers stay stopped meanwhile
    char autoorganize;
    char autoorganize_saved;
    char hideprojectwindow;
    char showdependencies;
    char autolocalize;
    char noautoopen;
    char nodatabase;
    char detailsvisible;
    char readonly;
    char freeing;
    char viewmode;
    double viewrect[4];
    object *owner;
    short ownervol;
    long vrvdtype;
    symbol *browsertext;
    atom_long pluginvol;
    long devpathtype;
    symbol *devpath;
    short devpathfolder;  // cached development folder, 0 until resolved
    long sortmode;
    qelem *refresh;
    std::string *written;         // the document as last read or written, to tell a change
    std::vector<short> *scanned;  // the folders the cache holds, in the order added
};

// Frees every item.
void project_freeitems(project *x);
// As project_add_dataspec, into that category whatever the item's kind.
long project_add_dataspec_to(project *x, project_catref *cat, dataspec *spec);
// Appends the item to that category quietly (no watcher, nothing told): the category's
// dictionary, or none when there is no such category.
dictionary *project_attach_dataspec(project *x, project_catref *cat, dataspec *spec);
// Takes the item out of its category (dictionary and name index) without freeing it:
// the dictionary it left, or none when it was in no category.
dictionary *project_detach_dataspec(project *x, dataspec *spec);
// Renames an item that is in no category.
void project_dataspec_setname(dataspec *spec, const char *name);
// The path record handed with the item notifications.
struct project_pathrecord {
    char name[MAX_PATH_CHARS];
    long zero;
    short path;
};
void project_dataspec_topath(project *x, dataspec *spec, project_pathrecord *out);
// The key's text in composed Unicode form.
symbol *project_conformed_sym(const char *text);
// The project changed: its document is written back from the refresh queue element.
void project_touch(project *x);
// The document's text as it would be written now.
std::string project_document_text(project *x);
// The id's folder is "/", home, or the root of a mounted volume.
bool project_folder_is_root(short folder);
// Frees every search-path entry.
void project_searchpath_clear(project *x);
// Reads the stored properties of a search-path entry into the folder text they name.
symbol *project_searchpath_folderfromproperties(project *x, dictionary *d, long *recursive, long *enabled,
                                                long *include, symbol **label);
// Installs the messages of items, organising and file usage.
void project_items_addmethods(struct ruvclass *c);
// Installs the class's slot messages.
void project_searchpath_addmethods(struct ruvclass *c);

// What the project hears of its items' patchers: one that is freed is forgotten and
// lowers the count of open items (the project's "notify" passes every notice on here);
// true when the sender was an item's patcher.
bool project_items_heard(project *x, symbol *msg, void *sender);
// Closes the item's open patcher: false when it refused to close (it stays open).
bool project_close_itempatcher(project *x, dataspec *spec);
