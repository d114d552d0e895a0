// A patcher's dependencies: the explicit list the user or a project adds (saved under
// "dependencies", edited through the controller so that each change can be undone),
// the computed list of every file the patcher and its boxes use, and the
// "dependency" message that edits, dumps and builds from them.
#include "ruv/jpatcher_dependencies.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/path.h"
#include "ruv/post.h"

// Keeps two lists for a patcher: the explicit entries in this struct, made on the first insert,
// and a computed dependencylist, made on the first request. The "dependency" message sends edits
// to the controller, while the insert, remove and clear functions change the entries and tell an
// open editor. Explicit entries reach the computed list through jpatcher_fileusage, which answers
// for the patcher. Saving writes the explicit entries, and restoring adds them back or hands them
// to the patcher's project. jpatcher_dependencies_free releases both lists.
struct jpatcher_dependencies {
    std::vector<jpatcher_dependency_entry> entries;
};

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// Null means either an invalid patcher or one with no list yet. Readers pass false for make, so
// that asking never allocates a list.
std::vector<jpatcher_dependency_entry> *entries_of(jpatcher *x, bool make)
{
    if (!jpatcher_valid(x)) return nullptr;
    if (!x->dependencies && make) x->dependencies = new jpatcher_dependencies;
    return x->dependencies ? &x->dependencies->entries : nullptr;
}

// The dependency list's folders are seconds from 1904; the dump shows them as local time.
constexpr int64_t kEpoch1904 = 2082844800;

std::string flag_names(long flags)
{
    std::string out;
    if (flags & DEPENDENCY_FLAG_EXPLICIT) out += "DEPENDENCY_FLAG_EXPLICIT";
    if (flags & DEPENDENCY_FLAG_FROMONLYFOLDER) out += ", DEPENDENCY_FLAG_FROMONLYFOLDER";
    return out;
}

void dump_explicit(jpatcher *x)
{
    post("patcher dependencies:");
    for (long i = 0, n = jpatcher_getnumdependencies(x); i < n; ++i) {
        symbol *name = nullptr;
        long type = 0;
        jpatcher_getdependencyat(x, i, &name, &type);
        post("  %s (%s)", name ? name->name : "", jpatcher_dependency_typesym(type)->name);
    }
}

void dump_computed(jpatcher *x)
{
    dependencylist *list = jpatcher_getdependencylist(x);
    const long n = dependencylist_getsize(list);
    post("dependencies: %d total\n", static_cast<int>(n));
    for (long i = 0; i < n; ++i) {
        const dependency_entry *e = dependencylist_getindex(list, i);
        if (!e) continue;
        post("  name=%s\n", e->name ? e->name->name : "");
        post("    type=%lld\n", static_cast<long long>(e->type));
        post("    flags=%s", flag_names(e->flags).c_str());
        // A date of 0 stays 0 instead of becoming a large negative time. Otherwise the offset is
        // taken away: 2082844800 + 86400 gives 86400, one day into the Unix clock.
        const std::time_t t = static_cast<std::time_t>(e->moddate ? e->moddate - kEpoch1904 : 0);
        std::tm local{};
        localtime_r(&t, &local);
        post("    diskfilemodtime=%.4d-%.2d-%.2d %.2d:%.2d:%.2d\n", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        post("    diskfilesize=%ld\n", static_cast<long>(e->size));
        post("    sources=[%s]\n", e->source ? e->source->name : "");
    }
}

// The file's own type: found along the search path, or else told by its suffix.
long type_of_file(const char *name)
{
    // The lookup works on a writable buffer, so it gets a copy: name belongs to a symbol, whose
    // text must not change.
    char found[MAX_PATH_CHARS];
    std::snprintf(found, sizeof found, "%s", name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) == 0 && type) return type;
    // Reset so that nothing a failed lookup left here passes for the file's type.
    type = 0;
    fileformat_type(name, &type);
    return type;
}

// Builds from a list of its own, so freeing it at the end leaves the patcher's cached
// dependencylist alone. The patcher's name is offered as the file name, and a dialog that does not
// return 0 skips the build but still reaches the free.
void build_collective(jpatcher *x)
{
    dependencylist *list = dependencylist_new(reinterpret_cast<object *>(x));
    if (!list) return;
    char name[MAX_FILENAME_CHARS] = "";
    if (x->name && x->name->name) std::snprintf(name, sizeof name, "%s", x->name->name);
    short path = 0;
    long type = FILETYPE_COLLECTIVE;
    long types[] = {FILETYPE_COLLECTIVE};
    dialog_setkey(RUV_FOURCC('c', 'b', 'l', 'd'));
    saveas_autoextension(1);
    if (saveasdialog_extended(name, &path, &type, types, 1) == 0)
        dependencylist_buildcollective(list, name, path);
    dependencylist_free(list);
}

// The patcher's answer to a dependency list: its explicit entries, then the objects in
// its boxes (a subpatcher among them answers for its own boxes).
void jpatcher_fileusage(jpatcher *x, void *usage)
{
    for (long i = 0, n = jpatcher_getnumdependencies(x); i < n; ++i) {
        symbol *name = nullptr;
        long type = 0;
        jpatcher_getdependencyat(x, i, &name, &type);
        if (name) fileusage_addfile(usage, DEPENDENCY_FLAG_EXPLICIT, name->name, 0);
    }
    static symbol *subpatcher = S("subpatcher");
    for (object *box : newest_first(x->boxes)) {
        object *o = jbox_get_object(box);
        // Only the object is dropped here; its box can still answer for subpatchers below.
        if (o && object_isnogood(o)) o = nullptr;
        if (o) dependencylist_addobject(usage, o);
        // A box that holds subpatchers itself answers for them; else its object does.
        object *holder = zgetfn(box, subpatcher) ? box : o;
        long index = 0;
        // The index is passed by address so that object_subpatcher can keep its place between
        // calls, and a null result ends the loop. With no holder the loop does not run at all.
        while (jpatcher *sub = holder ? object_subpatcher(holder, &index, nullptr) : nullptr)
            dependencylist_addobject(usage, reinterpret_cast<object *>(sub));
    }
}

void jpatcher_updatedependencies_method(jpatcher *x)
{
    jpatcher_updatedependencies(x);
}

void *jpatcher_getdependencylist_method(jpatcher *x)
{
    return jpatcher_getdependencylist(x);
}

jpatchercontroller *controller_of(jpatcher *x)
{
    return reinterpret_cast<jpatchercontroller *>(x->controller);
}

}  // namespace

// Unpacks the four bytes, highest first: 0x666f6c64 gives 0x66, 0x6f, 0x6c, 0x64, which is "fold".
// Type 0 gives the empty symbol.
symbol *jpatcher_dependency_typesym(long type)
{
    if (!type) return gensym("");
    const char text[5] = {static_cast<char>((type >> 24) & 0xff), static_cast<char>((type >> 16) & 0xff),
                          static_cast<char>((type >> 8) & 0xff), static_cast<char>(type & 0xff), 0};
    return gensym(text);
}

// The reverse of jpatcher_dependency_typesym: "fold" gives 0x666f6c64. A null symbol, or a name
// that is not four bytes long, gives 0, which a search then takes as any type.
long jpatcher_dependency_typefromsym(symbol *s)
{
    if (!s || !s->name || std::strlen(s->name) != 4) return 0;
    // Read as unsigned, because a byte above 0x7f would otherwise be sign-extended and spoil the
    // bytes above it.
    const auto *c = reinterpret_cast<const unsigned char *>(s->name);
    return static_cast<long>((uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | c[3]);
}

// Type 0 is a wildcard in the query only: a query with a type does not match an entry whose own
// type is 0.
long jpatcher_finddependency(const jpatcher_dependency_entry *entry, const jpatcher_dependency_entry *query)
{
    if (!entry || !query) return 0;
    return entry->name == query->name && (query->type == 0 || query->type == entry->type);
}

// Gives the first match, counted from 0, or -1 when there is none.
long jpatcher_dependencyindex(jpatcher *x, symbol *name, long type)
{
    std::vector<jpatcher_dependency_entry> *list = entries_of(x, false);
    if (!list || !name) return -1;
    const jpatcher_dependency_entry query{name, type};
    for (size_t i = 0; i < list->size(); ++i)
        if (jpatcher_finddependency(&(*list)[i], &query)) return static_cast<long>(i);
    return -1;
}

// Puts the entry before the one at index; a negative index, or one at or past the end, appends. In
// a list of three, 1 makes it the second entry, while -1 and 3 both make it the last.
long jpatcher_insertdependency(jpatcher *x, long index, symbol *name, long type)
{
    // Tested before the list is made, so a refused insert leaves nothing behind. With type 0, an
    // entry of the same name is a duplicate whatever its type.
    if (!name || jpatcher_dependencyindex(x, name, type) >= 0) return -1;
    std::vector<jpatcher_dependency_entry> *list = entries_of(x, true);
    if (!list) return -1;
    const jpatcher_dependency_entry e{name, type};
    if (index < 0 || index >= static_cast<long>(list->size()))
        list->push_back(e);
    else
        list->insert(list->begin() + index, e);
    jpatcher_updatedependencies(x);
    return 0;
}

long jpatcher_adddependency(jpatcher *x, symbol *name, long type)
{
    return jpatcher_insertdependency(x, -1, name, type);
}

long jpatcher_getnumdependencies(jpatcher *x)
{
    std::vector<jpatcher_dependency_entry> *list = entries_of(x, false);
    return list ? static_cast<long>(list->size()) : 0;
}

// Both outputs are set even on failure, to null and 0, so callers that pass over the result still
// read defined values.
long jpatcher_getdependencyat(jpatcher *x, long index, symbol **name, long *type)
{
    std::vector<jpatcher_dependency_entry> *list = entries_of(x, false);
    const bool have = list && index >= 0 && index < static_cast<long>(list->size());
    if (name) *name = have ? (*list)[static_cast<size_t>(index)].name : nullptr;
    if (type) *type = have ? (*list)[static_cast<size_t>(index)].type : 0;
    return have ? 0 : -1;
}

long jpatcher_removedependencyat(jpatcher *x, long index)
{
    std::vector<jpatcher_dependency_entry> *list = entries_of(x, false);
    if (!list || index < 0 || index >= static_cast<long>(list->size())) return -1;
    list->erase(list->begin() + index);
    jpatcher_updatedependencies(x);
    return 0;
}

// The pointer is set to null so that the next insert makes a new list. A patcher without a list
// returns early and does not notify the editor.
void jpatcher_cleardependencies(jpatcher *x)
{
    if (!jpatcher_valid(x) || !x->dependencies) return;
    delete x->dependencies;
    x->dependencies = nullptr;
    jpatcher_updatedependencies(x);
}

// The list stays the patcher's: callers must not free it, nor hold it across
// jpatcher_freedependencylist. After the first request it is refreshed only while the patcher is
// dirty; otherwise the cached list is returned as it stands.
dependencylist *jpatcher_getdependencylist(jpatcher *x)
{
    if (!jpatcher_valid(x)) return nullptr;
    if (!x->dependencylist)
        x->dependencylist = dependencylist_new(reinterpret_cast<object *>(x));
    else if (jpatcher_getdirty(x))
        dependencylist_refresh(x->dependencylist);
    return x->dependencylist;
}

void jpatcher_freedependencylist(jpatcher *x)
{
    if (!jpatcher_valid(x) || !x->dependencylist) return;
    dependencylist_free(x->dependencylist);
    x->dependencylist = nullptr;
}

// Looks the editor up in the obex on each call, so a patcher without one, or with one no longer
// good, simply has nobody to tell.
void jpatcher_updatedependencies(jpatcher *x)
{
    object *editor = nullptr;
    if (object_obex_lookup(x, S("dependencies_editor"), &editor) == RUV_ERR_NONE && editor &&
        !object_isnogood(editor))
        object_method(editor, S("updatedependencies"));
}

// Writes nothing for a patcher with a project, matching the restore, which gives such entries to
// the project instead of the patcher's list.
void jpatcher_savedependencies(jpatcher *x, dictionary *d)
{
    if (!jpatcher_valid(x) || !d || x->project || !jpatcher_getnumdependencies(x)) return;
    std::vector<atom> items;
    // The nonzero count tested above guarantees that x->dependencies is there.
    for (const jpatcher_dependency_entry &e : x->dependencies->entries) {
        dictionary *entry = dictionary_new();
        if (!entry) continue;
        dictionary_appendsym(entry, S("name"), e.name);
        dictionary_appendsym(entry, S("type"), jpatcher_dependency_typesym(e.type));
        atom a;
        atom_setobj(&a, entry);
        items.push_back(a);
    }
    // The entry dictionaries pass to the array, which frees them with itself; if the array cannot
    // be made, they are freed at once.
    jpatcher_appendobjectarray(d, S("dependencies"), items);
}

// A dictionary without the key clears the explicit list. One with the key adds to what is already
// there, and the insert refuses duplicates. Entries go in directly and not through the controller.
void jpatcher_restoredependencies(jpatcher *x, dictionary *d)
{
    if (!jpatcher_valid(x) || !d) return;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S("dependencies"), &ac, &av) != RUV_ERR_NONE || !av) {
        jpatcher_cleardependencies(x);
        return;
    }
    bool handed = false;
    for (long i = 0; i < ac; ++i) {
        auto *o = static_cast<object *>(atom_getobj(av + i));
        // Anything in the array that is not a good dictionary is skipped, and the rest are still
        // read.
        if (!o || object_isnogood(o) || object_classname(o) != jp_syms().dictionary) continue;
        auto *entry = reinterpret_cast<dictionary *>(o);
        symbol *name = nullptr, *type = nullptr;
        dictionary_getsym(entry, S("name"), &name);
        dictionary_getsym(entry, S("type"), &type);
        if (!name || name == jp_syms().empty) continue;
        if (!x->project) {
            // An entry without a usable type is added with type 0.
            jpatcher_adddependency(x, name, jpatcher_dependency_typefromsym(type));
            continue;
        }
        // A project keeps its own files: folders by their place on the search path,
        // files by their place on disk.
        handed = true;
        char found[MAX_PATH_CHARS];
        std::snprintf(found, sizeof found, "%s", name->name);
        short path = 0;
        long ftype = 0;
        if (type == S("fold")) {
            const long folder[] = {FILETYPE_FOLDER};
            if (locatefile_extended(found, &path, &ftype, folder, 1) == 0) {
                short inside = 0;
                char full[MAX_PATH_CHARS];
                // The lookup gives the place and the name apart. Joining them into a full path and
                // asking for that path's own id gives the folder itself; if either step fails, the
                // place found first is used.
                if (path_topathname(path, found, full) == 0 && path_frompathname(full, &inside, nullptr) == 0)
                    path = inside;
                // Widened through intptr_t so that the short id, negative ones included, fits a
                // pointer-sized argument.
                object_method(x->project, S("addfolder"),
                              reinterpret_cast<void *>(static_cast<intptr_t>(path)));
            }
        } else if (locatefile_extended(found, &path, &ftype, nullptr, 0) == 0) {
            object_method(x->project, S("add"), found, reinterpret_cast<void *>(static_cast<intptr_t>(path)));
        }
    }
    // Sent once after the whole loop instead of once per file. An entry that was not found still
    // counts, since handed is set before the lookup.
    if (handed) object_method(x->project, S("update"));
}

// The first atom names the command and must be a symbol; an unknown command does nothing. Edits go
// to the controller, while the dumps, "cleardependencylist" and "build" work on the patcher
// directly.
void jpatcher_dependency(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 1 || !argv || argv[0].type != atomtype_sym) return;
    symbol *cmd = argv[0].value.v_sym;
    jpatchercontroller *c = controller_of(x);
    const bool has_arg = argc > 1;
    symbol *arg = has_arg ? atom_getsym(argv + 1) : nullptr;
    if (cmd == S("add")) {
        if (has_arg && arg && arg != jp_syms().empty)
            jpatchercontroller_adddependency(c, arg, jpatcher_dependency_typesym(type_of_file(arg->name)));
    } else if (cmd == S("addfolder")) {
        if (has_arg && arg && arg != jp_syms().empty) jpatchercontroller_adddependency(c, arg, S("fold"));
    } else if (cmd == S("remove")) {
        if (!has_arg || !arg) return;
        // Type 0 matches by name alone, so the first entry with this name goes, whatever its type.
        const long index = jpatcher_dependencyindex(x, arg, 0);
        if (index >= 0) jpatchercontroller_removedependencyat(c, index);
    } else if (cmd == S("removeat")) {
        // The index counts from 0, as in the "remove" case, so "removeat 0" takes the first entry.
        if (has_arg) jpatchercontroller_removedependencyat(c, static_cast<long>(atom_getlong(argv + 1)));
    } else if (cmd == S("clear")) {
        jpatchercontroller_cleardependencies(c);
    } else if (cmd == S("dump")) {
        dump_explicit(x);
    } else if (cmd == S("dumpall")) {
        dump_computed(x);
    } else if (cmd == S("cleardependencylist")) {
        // Drops only the computed list, and the next request builds it anew; the explicit entries
        // stay.
        jpatcher_freedependencylist(x);
    } else if (cmd == S("build")) {
        build_collective(x);
    }
}

// Appends one dictionary per file to items, and whoever takes items must take ownership of them.
// The writer hands them to an array that frees its children.
void jpatcher_dependencycache_entries(jpatcher *x, std::vector<atom> &items)
{
    dependencylist *list = jpatcher_getdependencylist(x);
    for (long i = 0, n = dependencylist_getsize(list); i < n; ++i) {
        const dependency_entry *e = dependencylist_getindex(list, i);
        // Files found on disk only; compiled externals are listed apart, by class.
        if (!e || !e->path || !e->name) continue;
        // A bundle is kept only if it was added explicitly. The others are left to the dictionary
        // writer, which lists classes it finds in the boxes, so they are not listed twice.
        if (!(e->flags & DEPENDENCY_FLAG_EXPLICIT) && e->type == FILETYPE_BUNDLE) continue;
        dictionary *entry = dictionary_new();
        if (!entry) continue;
        dictionary_appendsym(entry, S("name"), e->name);
        char folder[MAX_PATH_CHARS];
        // Without a folder the entry is still written, with its name and type alone.
        if (e->path < 0 && path_topathname(e->path, "", folder) == 0 && folder[0]) {
            dictionary_appendsym(entry, S("bootpath"), gensym(folder));
            // Where the file sits seen from the folder the document is saved into, so the
            // pair can move together; never for the application's own folder.
            char relative[MAX_PATH_CHARS];
            if (x->savepath && std::strncmp(folder, "Q31:/", 5) != 0 && std::strncmp(folder, "q31:/", 5) != 0 &&
                path_torelativepath(x->savepath, folder, relative) == 0)
                dictionary_appendsym(entry, S("patcherrelativepath"), gensym(relative));
        }
        dictionary_appendsym(entry, S("type"), jpatcher_dependency_typesym(e->type));
        // A file that came in only through use has neither flag and is marked: flags of 0 write
        // "implicit" 1, while an explicit file gets no such key.
        if (!(e->flags & (DEPENDENCY_FLAG_EXPLICIT | DEPENDENCY_FLAG_FROMONLYFOLDER)))
            dictionary_appendlong(entry, S("implicit"), 1);
        atom a;
        atom_setobj(&a, entry);
        items.push_back(a);
    }
}

// Unlike the clear and free functions above, this neither tests the patcher for validity nor tells
// an editor. Both pointers end as null, so a second call finds nothing to free.
void jpatcher_dependencies_free(jpatcher *x)
{
    delete x->dependencies;
    x->dependencies = nullptr;
    if (x->dependencylist) dependencylist_free(x->dependencylist);
    x->dependencylist = nullptr;
}

// "dependency" takes any list of atoms, which is why jpatcher_dependency checks the count and
// types itself.
void jpatcher_register_dependency_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_dependency), "dependency", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_updatedependencies_method), "updatedependencies", 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_getdependencylist_method), "getdependencylist",
                    atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_fileusage), "fileusage", atomtype_cant, 0);
}
