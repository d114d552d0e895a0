// The project record and what the projects layer's files share about it: its items by
// category, its search-path entries, and the helpers that read and change them.
#pragma once

#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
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

// One item: a file of the project.
struct project_item {
    symbol *name = nullptr;
    std::string kind;
    long toplevel = 0;
    long explicit_ = 1;
    long local = 0;
    long missing = 0;
    short path = 0;  // 0: looked up through the project each time
};

// The six categories, in the order a file's kind is matched against them.
constexpr int kProjectCategories = 6;
extern const char *const kProjectCategoryNames[kProjectCategories];
// The category that takes a file of that kind ("other" takes what no other claims).
int project_category_of(const std::string &kind);

struct _project {
    object ob;
    symbol *name;
    short path;
    uint64_t creationdate;  // system seconds
    uint64_t modificationdate;
    std::vector<project_searchpath_entry *> *searchpath;
    struct _pathcache_fast *cache;
    char searchpathchanged;
    std::vector<project_item *> *items;  // by category, in display order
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

// The item of that name in any category (exact, else ignoring case), or null.
project_item *project_finditem(project *x, const char *name, int *category = nullptr);
// Adds the item to the category of its kind; false when none takes it.
bool project_additem(project *x, project_item *item);
void project_freeitems(project *x);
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
// Installs the class's slot messages.
void project_searchpath_addmethods(struct ruvclass *c);
