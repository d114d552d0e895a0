// Where collections live and the lookups across those places (the user's folder, the
// factory list, the packages' folders, always in that order), the edits of the user's
// collections and the collection manager that tells its clients of each change.
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "browser/collections/collection_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

// Each lookup over several places turns its flags into an ordered list of places and hands each
// one, as a list file name plus a folder id, to a function that reads a single place. A null list
// file name means a folder with one file per collection, and folder 0 means the user's folder.
// Deleting and renaming touch the user's folder alone, and a deletion is reported through the
// manager object once the file is gone. That object is made by collection_initclass, which must
// run before changes can reach any client.
void collection_registerclasses(void);

namespace {

constexpr long kCollectionType = RUV_FOURCC('r', 'Q', 'u', 'r');
constexpr const char *kFactoryList = "factory_content.json";
constexpr const char *kSuffix = ".ruvcoll";

// Null until collection_initclass has made the manager; collection_notify drops messages until
// then.
object *s_manager = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

// One place that holds collections: a list file in a folder, or a folder of files.
struct Place {
    const char *listfile;  // null for a folder of collection files
    short folder;
};

// The order of the blocks is the search order, so collection_findnamed lets a user's collection
// hide a factory one of the same name. A place whose folder is 0 is left out, because the
// functions that read a place take 0 to mean the user's folder: a missing factory folder would
// otherwise be looked for there.
std::vector<Place> places(long flags)
{
    std::vector<Place> out;
    if (flags & COLLECTION_USER)
        if (short user = collection_userfolder(0)) out.push_back({nullptr, user});
    if (flags & COLLECTION_FACTORY)
        if (short factory = collection_factoryfolder()) out.push_back({kFactoryList, factory});
    if (flags & COLLECTION_PACKAGES)
        for (const CollectionPackage &p : collection_packagefolders()) out.push_back({nullptr, p.folder});
    return out;
}

// The names of the collection files of a folder, in folder order.
std::vector<std::string> collection_files(short folder)
{
    // The names stay as the folder gives them: collection_getatomarrayforvol opens the files by
    // them, and collection_getnamesinvol cuts off the suffix.
    std::vector<std::string> out;
    void *it = path_openfolder(folder);
    if (!it) return out;
    char name[MAX_PATH_CHARS];
    long type = 0;
    while (path_foldernextfile(it, &type, name, 0))
        if (type == kCollectionType) out.emplace_back(name);
    path_closefolder(it);
    return out;
}

// Takes the bare collection name and adds the suffix itself, so "Drums" looks for "Drums.ruvcoll".
bool user_file_exists(short folder, const std::string &name)
{
    return path_exists(folder, (name + kSuffix).c_str()) != 0;
}

// True means the name is unusable and the error has already been posted, so callers just return.
// They ask before the name becomes part of a file name.
bool refuse_name(const char *name)
{
    if (collection_nameisvalid(name)) return false;
    error("collection: the name %s can't be a file name", name ? name : "");
    return true;
}

}  // namespace

std::vector<CollectionPackage> collection_packagefolders()
{
    std::vector<CollectionPackage> out;
    linklist *list = packages_createsubpathlist("collections", 0);
    if (!list) return out;
    const long n = linklist_getsize(list);
    for (long i = 0; i < n; ++i) {
        // The list's items are folder ids stored in the pointer slots, not objects, hence the cast
        // back to a number.
        const auto folder = static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(list, i)));
        char name[MAX_PATH_CHARS] = "", package[MAX_PATH_CHARS] = "";
        short parent = 0, above = 0;
        // The first call yields the parent of the "collections" folder, the second the parent's
        // name: for Synths/collections the package is "Synths". A folder whose parent can't be
        // found or named is left out.
        if (path_getname(folder, name, &parent) == 0 && parent && path_getname(parent, package, &above) == 0)
            out.push_back({package, folder});
    }
    object_free(list);
    return out;
}

void collection_notify(const char *message, symbol *name)
{
    if (s_manager) object_notify(s_manager, S(message), name);
}

void collection_initclass(void)
{
    collection_registerclasses();
    // A repeated call stops here, so there is one manager and clients attached to it stay
    // attached.
    if (s_manager) return;
    ruvclass *c = class_new("collectionmanager", nullptr, nullptr, sizeof(object), nullptr, 0);
    if (!c) return;
    class_register(S("nobox"), c);
    s_manager = static_cast<object *>(object_alloc(c));
    if (!s_manager) return;
    // Clients attach to a registered object, so the manager needs a name; a unique one can't clash
    // with another object. The pointer that registration returns replaces the allocated one.
    s_manager = static_cast<object *>(object_register(S("nobox"), symbol_unique(), s_manager));
    // Binding the object to a fixed symbol lets other code find the manager without this file's
    // static pointer.
    S("##collectionmanager##")->thing = s_manager;
}

// With make 0 this only looks, and returns 0 when a folder is missing. With make set it creates
// the missing levels, first the user's product folder and then "collections" inside it.
short collection_userfolder(long make)
{
    short user = path_userruvfolder();
    if (!user && make) {
        char folder[MAX_PATH_CHARS];
        if (path_standardfolder(PATH_FOLDER_USERPRODUCT, folder) != 0) return 0;
        // The error code keeps create_directories from throwing on a file system error. It isn't
        // read, since asking for the folder again shows whether it now exists.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        user = path_userruvfolder();
    }
    if (!user) return 0;
    short folder = 0;
    if (path_getpath(user, "collections", &folder) == 0 && folder) return folder;
    if (make && path_createfolder(user, "collections", &folder) == 0) return folder;
    return 0;
}

// Returns 0 when the "interfaces" folder isn't found, which makes places() skip the factory list.
short collection_factoryfolder(void)
{
    short folder = 0;
    return path_sysnameinpath("interfaces", &folder) == 0 ? folder : 0;
}

// The caller owns the collection returned, whichever kind of place it came from. Null stands for
// every failure: no folder, no name, an unreadable file or no such collection.
t_collection *collection_getnamedinvol(const char *listfile, short folder, const char *name)
{
    if (!folder) folder = collection_userfolder(0);
    if (!folder || !name) return nullptr;
    if (listfile) {
        t_collectionlist *list = nullptr;
        if (collectionlist_read(listfile, folder, &list) != 0) return nullptr;
        t_collection *found = collectionlist_findbyname(list, S(name));
        // The found member belongs to the list, which is freed on the next line, so the caller
        // gets a clone.
        t_collection *copy = found ? reinterpret_cast<t_collection *>(object_clone(&found->ob)) : nullptr;
        collectionlist_free(list);
        return copy;
    }
    // Checked after the list branch because a name inside a list file never becomes a file name.
    if (refuse_name(name)) return nullptr;
    dictionary *d = nullptr;
    if (dictionary_read((std::string(name) + kSuffix).c_str(), folder, &d) != 0 || !d) return nullptr;
    t_collection *c = collection_fromdictionary(d);
    object_free(d);
    return c;
}

// Gives the collections as dictionaries, in an array the caller must free. A folder without
// collection files gives an empty array, while a missing folder or an unreadable list gives null.
atomarray *collection_getatomarrayforvol(const char *listfile, short folder)
{
    if (!folder) folder = collection_userfolder(0);
    if (!folder) return nullptr;
    if (listfile) {
        t_collectionlist *list = nullptr;
        if (collectionlist_read(listfile, folder, &list) != 0) return nullptr;
        dictionary *d = collectionlist_todictionary(list);
        collectionlist_free(list);
        object *all = nullptr;
        // The entry is taken out of the dictionary without freeing its value; otherwise freeing
        // the dictionary below would take the returned array with it.
        if (d && dictionary_getatomarray(d, S("collections"), &all) == RUV_ERR_NONE)
            dictionary_chuckentry(d, S("collections"));
        if (d) object_free(d);
        return reinterpret_cast<atomarray *>(all);
    }
    atomarray *out = atomarray_new(0, nullptr);
    // Freeing the array is to free its dictionaries too, until collection_getall takes them over
    // and clears the flag.
    atomarray_flags(out, ATOMARRAY_FLAG_FREECHILDREN);
    for (const std::string &file : collection_files(folder)) {
        dictionary *d = nullptr;
        // A file that can't be read is passed over, so one bad file doesn't hide the others.
        if (dictionary_read(file.c_str(), folder, &d) != 0 || !d) continue;
        atom a;
        atom_setobj(&a, d);
        atomarray_appendatom(out, &a);
    }
    return out;
}

// An empty folder is a success with count 0 and null names; -1 means the place couldn't be read.
// The caller frees the names array with sysmem_freeptr, but not the symbols in it.
long collection_getnamesinvol(const char *listfile, short folder, long *count, symbol ***names)
{
    if (!count || !names) return -1;
    *count = 0;
    *names = nullptr;
    if (!folder) folder = collection_userfolder(0);
    if (!folder) return -1;
    if (listfile) {
        t_collectionlist *list = nullptr;
        if (collectionlist_read(listfile, folder, &list) != 0) return -1;
        collectionlist_getnames(list, count, names);
        collectionlist_free(list);
        return 0;
    }
    std::vector<symbol *> found;
    for (const std::string &file : collection_files(folder)) {
        // For "Drums.ruvcoll" the suffix is found at 5, which leaves "Drums". Without a suffix,
        // find gives npos and substr keeps the whole name.
        const size_t at = file.find(kSuffix);
        found.push_back(S(file.substr(0, at).c_str()));
    }
    *count = static_cast<long>(found.size());
    if (*count) {
        *names = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *)) * *count));
        for (long i = 0; i < *count; ++i) (*names)[i] = found[static_cast<size_t>(i)];
    }
    return 0;
}

// Names are not merged: one that exists both in the user's folder and in the factory list appears
// twice. The caller frees the array.
long collection_getallnames(atomarray **out, long flags)
{
    if (!out) return -1;
    *out = nullptr;
    for (const Place &p : places(flags)) {
        long n = 0;
        symbol **names = nullptr;
        if (collection_getnamesinvol(p.listfile, p.folder, &n, &names) != 0) continue;
        for (long i = 0; i < n; ++i) {
            // Made at the first name, so when no place has any, the result stays null and the
            // function returns -1.
            if (!*out) *out = atomarray_new(0, nullptr);
            atom a;
            atom_setsym(&a, names[i]);
            atomarray_appendatom(*out, &a);
        }
        if (names) sysmem_freeptr(names);
    }
    return *out ? 0 : -1;
}

t_collection *collection_findnamed(symbol *name, long flags)
{
    if (!name) return nullptr;
    for (const Place &p : places(flags)) {
        long n = 0;
        symbol **names = nullptr;
        if (collection_getnamesinvol(p.listfile, p.folder, &n, &names) != 0) continue;
        bool found = false;
        // Comparing pointers is enough, since gensym gives the same symbol for the same text.
        for (long i = 0; i < n && !found; ++i) found = names[i] == name;
        if (names) sysmem_freeptr(names);
        // The first place that lists the name decides: if reading the collection fails there,
        // later places aren't tried.
        if (found) return collection_getnamedinvol(p.listfile, p.folder, name->name);
    }
    return nullptr;
}

// Unlike collection_getallnames, this gives an array even when nothing is found, and returns 0
// then too.
long collection_getall(atomarray **out, long flags)
{
    if (!out) return 0;
    *out = atomarray_new(0, nullptr);
    atomarray_flags(*out, ATOMARRAY_FLAG_FREECHILDREN);
    for (const Place &p : places(flags)) {
        atomarray *one = collection_getatomarrayforvol(p.listfile, p.folder);
        if (!one) continue;
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(one, &ac, &av);
        // This copies the atoms, not the dictionaries, so for a moment both arrays point to the
        // same objects.
        atomarray_appendatoms(*out, ac, av);
        // The dictionaries now belong to the result.
        atomarray_flags(one, 0);
        object_free(one);
    }
    return 0;
}

// Each collection of the list goes to a file of its own. -1 means that the dictionary gave no
// list.
long collection_updatefromdictionary(dictionary *d)
{
    t_collectionlist *list = collectionlist_fromdictionary(d);
    if (!list) return -1;
    collectionlist_writeindividual(list, 0);
    collectionlist_free(list);
    return 0;
}

// Looks in the user's folder only, so the name of a factory or package collection gives -1 unless
// the user has one of that name too.
long collection_deletenamed(const char *name)
{
    if (refuse_name(name)) return -1;
    const short folder = collection_userfolder(0);
    if (!folder || !user_file_exists(folder, name)) return -1;
    if (path_deletefile((std::string(name) + kSuffix).c_str(), folder) != 0) return -1;
    collection_notify("delete", S(name));
    return 0;
}

// The new file is written before the old one is deleted, so a failure on the way leaves the old
// collection in place.
long collection_renamenamed(const char *oldname, const char *newname)
{
    if (refuse_name(oldname) || refuse_name(newname)) return -1;
    const short folder = collection_userfolder(0);
    if (!folder || !user_file_exists(folder, oldname)) return -1;
    // Writing over itself and then deleting the old file would lose the collection.
    if (!std::strcmp(oldname, newname)) return 0;
    // A rename must not overwrite another collection.
    if (user_file_exists(folder, newname)) return -1;
    t_collection *c = collection_getnamedinvol(nullptr, folder, oldname);
    if (!c) return -1;
    // collection_write gets no separate name, so the record itself has to carry the new one.
    c->name = S(newname);
    const long written = collection_write(c, folder);
    object_free(c);
    // The new file must also be seen in the folder, because the next step removes the only other
    // copy.
    if (written != 0 || !user_file_exists(folder, newname)) return -1;
    // This also sends "delete" for the old name, and its status becomes the result of the rename.
    return collection_deletenamed(oldname);
}

// Makes a dictionary with file names as keys and 1 as each value. The caller gets a dictionary
// even when the collection is null, has no contents or is of another type, and must free it.
void collection_maketestdictionary(t_collection *x, dictionary **out)
{
    if (!out) return;
    *out = dictionary_new();
    if (!x) return;
    auto *type = static_cast<symbol *>(object_method(x, S("gettype")));
    auto *contents = static_cast<atomarray *>(object_method(x, S("getcontents")));
    if (!contents) return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(contents, &ac, &av);
    if (type == S("filelist")) {
        for (long i = 0; i < ac; ++i) {
            // A file name may come as a string object or as a symbol; atoms of other kinds give
            // null and are skipped.
            const char *name = atomisstring(av + i)
                                   ? string_getptr(static_cast<string *>(atom_getobj(av + i)))
                               : atom_gettype(av + i) == atomtype_sym ? atom_getsym(av + i)->name
                                                                      : nullptr;
            if (name) dictionary_appendlong(*out, S(name), 1);
        }
    } else if (type == S("query")) {
        long size = 0;
        char *text = nullptr;
        // The atoms are joined into one search text, with no quotes put around symbols. The text
        // is allocated for this function, which frees it below.
        if (atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) == RUV_ERR_NONE && text) {
            dictionary *result = dictionary_new();
            if (unibrowser_search_dosearch(text, result) == 0) {
                long rows = 0;
                atom *rv = nullptr;
                dictionary_getatoms(result, S("sqlresult"), &rows, &rv);
                for (long i = 0; i < rows; ++i) {
                    const char *file = nullptr;
                    if (atomisdictionary(rv + i) &&
                        dictionary_getstring(static_cast<dictionary *>(atom_getobj(rv + i)), S("_filename"),
                                             &file) == RUV_ERR_NONE &&
                        file)
                        dictionary_appendlong(*out, S(file), 1);
                }
            }
            object_free(result);
            sysmem_freeptr(text);
        }
    }
    object_free(contents);
}
