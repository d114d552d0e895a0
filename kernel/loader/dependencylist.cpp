// Dependency lists: the files a document needs, gathered by asking its objects. Each
// object that uses files answers "fileusage" with the collection being built (the list
// object itself, which answers "addfile") and reports every file (fileusage_addfile)
// and every object whose files count too (dependencylist_addobject: a patcher reports
// its boxes). The list then builds a collective of those files.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/loader/loader_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

struct DependencyState {
    object *root = nullptr;
    std::vector<dependency_entry> entries;
    // While the objects are asked: who is asking, who is still to ask, who was asked.
    object *asking = nullptr;
    std::vector<object *> pending;
    std::set<object *> asked;
};

constexpr int64_t kEpoch1904 = 2082844800;

}  // namespace

// The list is the collector the objects report to: an object answering "addfile".
struct _dependencylist {
    object ob;
    DependencyState *state;
};

namespace {

ruvclass *g_list_class = nullptr;
ruvclass *g_entry_class = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

dependencylist *as_list(void *usage)
{
    if (!usage || object_isnogood(usage) || object_classname(usage) != gensym("dependencylist")) return nullptr;
    return static_cast<dependencylist *>(usage);
}

void add_entry(dependencylist *list, long flags, const char *name, short path)
{
    DependencyState &st = *list->state;
    if (!name || !*name) return;
    char found[MAX_PATH_CHARS];
    snprintf(found, sizeof found, "%s", name);
    long type = 0;
    // A file named without its folder is looked for like any document.
    if (path == 0 && !strchr(name, '/')) {
        short where = 0;
        if (locatefile_extended_flags_internal(found, &where, &type, nullptr, 0,
                                               LOCATEFILE_INTERNAL_SKIP_COLLECTIVES) == 0)
            path = where;
    }
    char full[MAX_PATH_CHARS];
    struct stat info;
    int64_t date = 0, size = 0;
    if (path_topathname(path, found, full) == 0 && stat(full, &info) == 0) {
        date = (int64_t)info.st_mtime + kEpoch1904;
        size = S_ISDIR(info.st_mode) ? 0 : (int64_t)info.st_size;
        if (!type) type = ruv_loader::document_type(full, 0);
    } else {
        path = 0;
    }
    symbol *s = gensym(found);
    for (dependency_entry &e : st.entries)
        if (e.name == s) {
            e.flags |= flags;
            return;
        }
    dependency_entry e{};
    e.name = s;
    e.type = type;
    e.flags = flags;
    e.path = path;
    e.moddate = date;
    e.size = size;
    e.source = st.asking ? object_classname(st.asking) : nullptr;
    st.entries.push_back(e);
}

// "addfile" flags name path, as fileusage_addfile sends it.
void *list_addfile(dependencylist *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv) return nullptr;
    long flags = (long)atom_getlong(&argv[0]);
    symbol *name = atom_getsym(&argv[1]);
    short path = argc > 2 ? (short)atom_getlong(&argv[2]) : 0;
    add_entry(x, flags, name ? name->name : nullptr, path);
    return nullptr;
}

void *list_addfilename(dependencylist *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv) return nullptr;
    symbol *name = atom_getsym(&argv[1]);
    add_entry(x, (long)atom_getlong(&argv[0]), name ? name->name : nullptr, 0);
    return nullptr;
}

void list_free(dependencylist *x)
{
    delete x->state;
    x->state = nullptr;
}

void ask(dependencylist *list, object *x)
{
    DependencyState &st = *list->state;
    if (!x || object_isnogood(x) || st.asked.count(x)) return;
    st.asked.insert(x);
    if (!zgetfn(x, gensym("fileusage"))) return;
    object *previous = st.asking;
    st.asking = x;
    object_method(x, gensym("fileusage"), list);
    st.asking = previous;
}

}  // namespace

void dependencylist_initclass(void)
{
    if (g_list_class) return;
    ruvclass *c = class_new("dependencylist", nullptr, as_method(list_free), (long)sizeof(dependencylist), nullptr, 0);
    class_addmethod(c, as_method(list_addfile), "addfile", atomtype_gimme, 0);
    class_addmethod(c, as_method(list_addfilename), "addfilename", atomtype_gimme, 0);
    class_register(gensym("nobox"), c);
    g_list_class = c;
}

void dependency_initclass(void)
{
    if (g_entry_class) return;
    // One dependency as an object, for the windows that list them.
    ruvclass *c = class_new("dependency", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_entry_class = c;
}

void dependencylist_addobject(void *usage, object *x)
{
    if (dependencylist *list = as_list(usage)) list->state->pending.push_back(x);
}

dependencylist *dependencylist_new(object *root)
{
    dependencylist_initclass();
    auto *x = static_cast<dependencylist *>(object_alloc(g_list_class));
    if (!x) return nullptr;
    x->state = new DependencyState;
    x->state->root = root;
    dependencylist_refresh(x);
    return x;
}

void dependencylist_free(dependencylist *x)
{
    if (x) object_free(x);
}

long dependencylist_refresh(dependencylist *x)
{
    if (!x || !x->state) return 0;
    DependencyState &st = *x->state;
    st.entries.clear();
    st.asked.clear();
    st.pending.assign(1, st.root);
    while (!st.pending.empty()) {
        object *next = st.pending.front();
        st.pending.erase(st.pending.begin());
        ask(x, next);
    }
    return 0;
}

long dependencylist_getsize(dependencylist *x)
{
    return x && x->state ? (long)x->state->entries.size() : 0;
}

const dependency_entry *dependencylist_getindex(dependencylist *x, long index)
{
    if (!x || !x->state || index < 0 || index >= (long)x->state->entries.size()) return nullptr;
    return &x->state->entries[(size_t)index];
}

long dependencylist_buildcollective(dependencylist *x, const char *name, short path)
{
    if (!x || !x->state) return -1;
    xpcwriter *w = xpcoll_beginwrite(name, path);
    if (!w) return -1;
    for (const dependency_entry &e : x->state->entries) {
        if (e.path == 0 && !e.moddate) {
            error("%s: can't find file for the collective", e.name->name);
            xpcoll_abortwrite(w);
            return -1;
        }
        if (xpcoll_addfile(w, e.name->name, e.path, e.type) != 0) {
            xpcoll_abortwrite(w);
            return -1;
        }
    }
    return xpcoll_endwrite(w);
}
