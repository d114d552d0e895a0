// Collections and collection lists: the objects, their dictionary forms, lookup of
// container members by their path ("Drums/More/Toms") and writing collection files.
#include <cstring>
#include <string>
#include <vector>

#include "browser/collections/collection_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Both stay null until collection_registerclasses has run; collection_new and collectionlist_new
// give null before that.
ruvclass *s_collection = nullptr;
ruvclass *s_list = nullptr;

symbol *S(const char *s)
{
    return gensym(s);
}

// Together with type_code this makes the type survive a trip through a dictionary. "unknown" needs
// no case there, because every other symbol, and null, reads as COLLECTION_TYPE_UNKNOWN.
const char *type_name(long type)
{
    switch (type) {
        case COLLECTION_TYPE_CONTAINER:
            return "container";
        case COLLECTION_TYPE_FILELIST:
            return "filelist";
        case COLLECTION_TYPE_QUERY:
            return "query";
        default:
            return "unknown";
    }
}

long type_code(symbol *s)
{
    if (s == S("container")) return COLLECTION_TYPE_CONTAINER;
    if (s == S("filelist")) return COLLECTION_TYPE_FILELIST;
    if (s == S("query")) return COLLECTION_TYPE_QUERY;
    return COLLECTION_TYPE_UNKNOWN;
}

bool is_collection(const atom &a)
{
    return atom_gettype(&a) == atomtype_obj && atom_getobj(&a) &&
           object_classname(atom_getobj(&a)) == S("collection");
}

// Copies the pointers, not the atoms, so changes through them reach the collection. A null list
// gives an empty vector, which spares callers the check.
std::vector<atom *> atoms_of(linklist *contents)
{
    std::vector<atom *> out;
    const long n = contents ? linklist_getsize(contents) : 0;
    for (long i = 0; i < n; ++i) out.push_back(static_cast<atom *>(linklist_getindex(contents, i)));
    return out;
}

// A copy of the atom fit for a collection of that type, or false when it is dropped.
bool take_atom(const atom &in, long type, atom &out)
{
    // Numbers and symbols are complete with this plain copy. Objects need one of their own,
    // because collection_free frees every object its atoms hold.
    out = in;
    if (atom_gettype(&in) != atomtype_obj)
        return atom_gettype(&in) == atomtype_long || atom_gettype(&in) == atomtype_float ||
               atom_gettype(&in) == atomtype_sym;
    if (atomisstring(&in)) {
        object *copy = object_clone(static_cast<object *>(atom_getobj(&in)));
        if (!copy) return false;
        atom_setobj(&out, copy);
        return true;
    }
    // Only containers may have members. This call leads back through collection_new to here, so
    // nested dictionaries are built to any depth, and a member that can't be built is dropped
    // alone.
    if (atomisdictionary(&in) && type == COLLECTION_TYPE_CONTAINER) {
        t_collection *member = collection_fromdictionary(static_cast<dictionary *>(atom_getobj(&in)));
        if (!member) return false;
        atom_setobj(&out, member);
        return true;
    }
    // Other objects are refused, ready-made collections among them: members have to arrive in
    // dictionary form.
    return false;
}

void *collection_alloc(symbol *name, long type)
{
    auto *x = static_cast<t_collection *>(object_alloc(s_collection));
    if (!x) return nullptr;
    x->name = name;
    // Null contents is a valid state and means an empty collection; the readers and
    // collection_free allow for it.
    x->contents = nullptr;
    x->type = static_cast<int32_t>(type);
    return x;
}

// The objects must go before the list, since the atoms pointing at them are stored in the list's
// own memory blocks. Freeing a container frees its members in the same way.
void collection_free(t_collection *x)
{
    for (atom *a : atoms_of(x->contents))
        if (atom_gettype(a) == atomtype_obj && atom_getobj(a)) object_free(atom_getobj(a));
    if (x->contents) object_free(x->contents);
}

t_collection *collection_clone(t_collection *x)
{
    // Containers and unknown types can't be cloned. collection_linklist_toatomarray therefore has
    // to treat collections before it tries object_clone.
    if (x->type != COLLECTION_TYPE_FILELIST && x->type != COLLECTION_TYPE_QUERY) return nullptr;
    // Goes through a temporary atom array because collection_new takes atoms. It copies what it
    // keeps, so the array can be freed straight after.
    atomarray *contents = x->contents ? collection_linklist_toatomarray(x->contents) : nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (contents) atomarray_getatoms(contents, &ac, &av);
    t_collection *copy = collection_new(x->name, x->type, ac, av);
    if (contents) object_free(contents);
    return copy;
}

void *list_alloc()
{
    auto *x = static_cast<t_collectionlist *>(object_alloc(s_list));
    if (x) x->collections = linklist_new();
    return x;
}

void list_free(t_collectionlist *x)
{
    if (x->collections) object_free(x->collections);
}

// A container adds the paths of its members but not its own name: "Drums" holding "Kick" gives
// "Drums/Kick", and an empty container gives nothing.
void list_names(t_collectionlist *x, linklist *names)
{
    for (long i = 0; i < collectionlist_getsize(x); ++i) {
        t_collection *c = collectionlist_getindex(x, i);
        if (c->type == COLLECTION_TYPE_CONTAINER)
            collection_getnames(c, names, c->name->name);
        else
            linklist_append(names, c->name);
    }
}

// A null or empty prefix leaves the bare name, without a leading slash.
std::string member_name(const char *prefix, symbol *name)
{
    return prefix && *prefix ? std::string(prefix) + "/" + name->name : std::string(name->name);
}

}  // namespace

ruvclass *collection_class(void)
{
    return s_collection;
}

void collection_registerclasses(void)
{
    // Makes repeated calls harmless to the classes already registered.
    if (s_collection) return;
    ruvclass *c = class_new("collection", reinterpret_cast<method>(collection_alloc),
                            reinterpret_cast<method>(collection_free), sizeof(t_collection), nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(collection_getname), "getname", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(collection_getcontents), "getcontents", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(collection_gettype), "gettype", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(collection_clone), "object_clone", atomtype_cant, 0);
    class_register(S("nobox"), c);
    s_collection = c;
    ruvclass *l = class_new("collectionlist", reinterpret_cast<method>(list_alloc),
                            reinterpret_cast<method>(list_free), sizeof(t_collectionlist), nullptr, 0);
    class_addmethod(l, reinterpret_cast<method>(collectionlist_getsize), "getsize", atomtype_cant, 0);
    class_addmethod(l, reinterpret_cast<method>(collectionlist_getindex), "getindex", atomtype_cant, 0);
    class_addmethod(l, reinterpret_cast<method>(collectionlist_getnamed), "getnamed", atomtype_cant, 0);
    class_addmethod(l, reinterpret_cast<method>(collectionlist_write), "write", atomtype_cant, 0);
    class_addmethod(l, reinterpret_cast<method>(collectionlist_todictionary), "todictionary", atomtype_cant,
                    0);
    class_addmethod(l, reinterpret_cast<method>(collectionlist_getnames), "getnames", atomtype_cant, 0);
    class_register(S("nobox"), l);
    s_list = l;
}

// Gives null for a null or empty name. Atoms that take_atom refuses are skipped without an error,
// so a file list given a number, a dictionary and a symbol ends up with two entries.
t_collection *collection_new(symbol *name, long type, long argc, atom *argv)
{
    if (!name || name == S("") || !s_collection) return nullptr;
    auto *x = static_cast<t_collection *>(collection_alloc(name, type));
    // Without atoms the collection is returned as it is, with contents still null.
    if (!x || argc <= 0 || !argv) return x;
    x->contents = linklist_new();
    // The list owns the atom blocks allocated below, while the objects inside the atoms are left
    // to collection_free.
    linklist_flags(x->contents, ELEMENT_MEMORY);
    for (long i = 0; i < argc; ++i) {
        atom copy;
        if (!take_atom(argv[i], type, copy)) continue;
        auto *block = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!block) continue;
        *block = copy;
        linklist_append(x->contents, block);
    }
    // Locked only after the last append. From here on the contents are fixed, and a change means
    // building a new collection.
    linklist_readonly(x->contents, 1);
    return x;
}

symbol *collection_getname(t_collection *x)
{
    return x ? x->name : nullptr;
}

symbol *collection_gettype(t_collection *x)
{
    return S(type_name(x ? x->type : 0));
}

// The reverse of take_atom: collections become dictionaries and other objects become clones, so
// the result shares no object with the list. A null list gives an empty array, not null.
atomarray *collection_linklist_toatomarray(linklist *contents)
{
    atomarray *out = atomarray_new(0, nullptr);
    // The array frees the dictionaries and clones it holds, which is why none of the originals may
    // be put into it.
    atomarray_flags(out, ATOMARRAY_FLAG_FREECHILDREN);
    for (atom *a : atoms_of(contents)) {
        atom copy = *a;
        // Has to come before the general object case, because cloning a container gives null and
        // the member would be lost. The call comes back here for the member's own contents.
        if (is_collection(*a)) {
            atom_setobj(&copy, collection_todictionary(static_cast<t_collection *>(atom_getobj(a))));
        } else if (atom_gettype(a) == atomtype_obj) {
            object *clone = atom_getobj(a) ? object_clone(static_cast<object *>(atom_getobj(a))) : nullptr;
            // An object that can't be cloned is left out, and the rest are still copied.
            if (!clone) continue;
            atom_setobj(&copy, clone);
        }
        atomarray_appendatom(out, &copy);
    }
    return out;
}

atomarray *collection_getcontents(t_collection *x)
{
    return collection_linklist_toatomarray(x ? x->contents : nullptr);
}

// Converts members of any depth through collection_getcontents. The caller owns the dictionary and
// frees it, as collection_write does.
dictionary *collection_todictionary(t_collection *x)
{
    if (!x) return nullptr;
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("name"), x->name);
    dictionary_appendsym(d, S("type"), collection_gettype(x));
    dictionary_appendatomarray(d, S("contents"), reinterpret_cast<object *>(collection_getcontents(x)));
    return d;
}

// name and contents are required, but type isn't: a type that isn't recognised still gives a
// collection, of unknown type.
t_collection *collection_fromdictionary(dictionary *d)
{
    if (!d || !dictionary_hasentry(d, S("name")) || !dictionary_hasentry(d, S("contents"))) return nullptr;
    atom name;
    if (dictionary_getatom(d, S("name"), &name) != RUV_ERR_NONE) return nullptr;
    // The name may be stored as a symbol or as a string object. Anything else leaves n null, which
    // collection_new answers with null.
    symbol *n = atom_gettype(&name) == atomtype_sym ? atom_getsym(&name) : nullptr;
    if (!n && atomisstring(&name)) n = S(string_getptr(static_cast<string *>(atom_getobj(&name))));
    symbol *type = nullptr;
    dictionary_getsym(d, S("type"), &type);
    long ac = 0;
    atom *av = nullptr;
    dictionary_getatoms(d, S("contents"), &ac, &av);
    return collection_new(n, type_code(type), ac, av);
}

// Decides whether a name can serve as a file name inside a folder. "My Kit 2" passes; ".kit",
// "a..b", "Drums/Toms" and a name with a tab in it don't.
long collection_nameisvalid(const char *name)
{
    if (!name || !*name || name[0] == '.') return 0;
    if (std::strstr(name, "..") || std::strpbrk(name, "/\\")) return 0;
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from being negative where char is
    // signed and so being taken for control characters.
    for (const char *p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return 0;
    return 1;
}

long collection_write(t_collection *x, short folder)
{
    // Containers, unknown types and null count as nothing to do and return 0. A return of -1 means
    // a bad name or a failed write.
    if (!x || (x->type != COLLECTION_TYPE_FILELIST && x->type != COLLECTION_TYPE_QUERY)) return 0;
    if (!collection_nameisvalid(x->name->name)) {
        error("collection: the name %s can't be a file name", x->name->name);
        return -1;
    }
    dictionary *d = collection_todictionary(x);
    const long status = dictionary_write(d, (std::string(x->name->name) + ".ruvcoll").c_str(), folder);
    object_free(d);
    // Sent only when the file has been written, so listeners aren't told of a change that didn't
    // happen.
    if (status == 0) collection_notify("modified", x->name);
    return status == 0 ? 0 : -1;
}

// prefix is the path of the container itself, so callers pass the container's name along. With
// prefix "Drums", a member container "More" holding "Toms" adds "Drums/More/Toms". Entries that
// aren't collections are skipped.
void collection_getnames(t_collection *container, linklist *names, const char *prefix)
{
    for (atom *a : atoms_of(container->contents)) {
        if (!is_collection(*a)) continue;
        auto *member = static_cast<t_collection *>(atom_getobj(a));
        const std::string full = member_name(prefix, member->name);
        if (member->type == COLLECTION_TYPE_CONTAINER)
            collection_getnames(member, names, full.c_str());
        else
            linklist_append(names, S(full.c_str()));
    }
}

// Searches depth first and returns the first match. Containers are only searched, never returned,
// even when the path is exactly theirs.
t_collection *collection_findbyname(t_collection *container, symbol *name, const char *prefix)
{
    for (atom *a : atoms_of(container->contents)) {
        if (!is_collection(*a)) continue;
        auto *member = static_cast<t_collection *>(atom_getobj(a));
        const std::string full = member_name(prefix, member->name);
        if (member->type == COLLECTION_TYPE_CONTAINER) {
            // Matches by text, since the path is put together here and has no symbol yet.
            if (t_collection *found = collection_findbyname(member, name, full.c_str())) return found;
        } else if (full == name->name) {
            return member;
        }
    }
    return nullptr;
}

// ---- lists ------------------------------------------------------------------------------

t_collectionlist *collectionlist_new(void)
{
    return s_list ? static_cast<t_collectionlist *>(list_alloc()) : nullptr;
}

void collectionlist_free(t_collectionlist *x)
{
    if (x) object_free(x);
}

// The list keeps the pointer itself, not a copy, and doesn't look for duplicates.
// collectionlist_fromdictionary relies on the refusal of null to skip members that couldn't be
// built.
long collectionlist_append(t_collectionlist *x, t_collection *c)
{
    if (!x || !c) return -1;
    linklist_append(x->collections, c);
    return 0;
}

// A null list counts as empty, so loops over this size need no check of their own.
long collectionlist_getsize(t_collectionlist *x)
{
    return x ? linklist_getsize(x->collections) : 0;
}

t_collection *collectionlist_getindex(t_collectionlist *x, long index)
{
    if (!x || index < 0 || index >= collectionlist_getsize(x)) return nullptr;
    return static_cast<t_collection *>(linklist_getindex(x->collections, index));
}

// Top-level collections match by symbol, members of containers by full path such as "Drums/Kick".
// The first match in list order wins, and a container's own name finds nothing.
t_collection *collectionlist_findbyname(t_collectionlist *x, symbol *name)
{
    if (!name) return nullptr;
    for (long i = 0; i < collectionlist_getsize(x); ++i) {
        t_collection *c = collectionlist_getindex(x, i);
        if (c->type == COLLECTION_TYPE_CONTAINER) {
            if (t_collection *found = collection_findbyname(c, name, c->name->name)) return found;
        } else if (c->name == name) {
            return c;
        }
    }
    return nullptr;
}

t_collection *collectionlist_getnamed(t_collectionlist *x, symbol *name)
{
    return collectionlist_findbyname(x, name);
}

dictionary *collectionlist_todictionary(t_collectionlist *x)
{
    // An empty list has no dictionary form, so collectionlist_write returns -1 for it and writes
    // no file.
    if (collectionlist_getsize(x) == 0) return nullptr;
    atomarray *all = atomarray_new(0, nullptr);
    atomarray_flags(all, ATOMARRAY_FLAG_FREECHILDREN);
    for (long i = 0; i < collectionlist_getsize(x); ++i) {
        atom a;
        atom_setobj(&a, collection_todictionary(collectionlist_getindex(x, i)));
        atomarray_appendatom(all, &a);
    }
    dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, S("collections"), reinterpret_cast<object *>(all));
    return d;
}

long collectionlist_write(t_collectionlist *x, const char *filename, short folder)
{
    dictionary *d = collectionlist_todictionary(x);
    if (!d) return -1;
    const long status = dictionary_write(d, filename, folder);
    object_free(d);
    return status;
}

// On return *names is a new block from sysmem_newptr that this code doesn't keep, or null when
// *count is 0. The names have the same path form that collectionlist_findbyname accepts.
long collectionlist_getnames(t_collectionlist *x, long *count, symbol ***names)
{
    if (!count || !names) return 0;
    linklist *all = linklist_new();
    // Marks the entries as plain pointers, so freeing the list below leaves the symbols alone.
    linklist_flags(all, ELEMENT_PLAIN);
    list_names(x, all);
    *count = linklist_getsize(all);
    *names = *count ? static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *)) * *count))
                    : nullptr;
    for (long i = 0; i < *count; ++i) (*names)[i] = static_cast<symbol *>(linklist_getindex(all, i));
    object_free(all);
    return 0;
}

t_collectionlist *collectionlist_fromdictionary(dictionary *d)
{
    long ac = 0;
    atom *av = nullptr;
    if (!d || dictionary_getatoms(d, S("collections"), &ac, &av) != RUV_ERR_NONE || ac <= 0) return nullptr;
    t_collectionlist *x = collectionlist_new();
    // Entries that aren't dictionaries are passed over, and so are those that
    // collection_fromdictionary turns down, so one bad entry doesn't spoil the others.
    for (long i = 0; x && i < ac; ++i)
        if (atomisdictionary(av + i))
            collectionlist_append(x,
                                  collection_fromdictionary(static_cast<dictionary *>(atom_getobj(av + i))));
    // Also covers a list that couldn't be made, as both calls accept null. Callers therefore get a
    // list with at least one collection, or null.
    if (collectionlist_getsize(x) == 0) {
        collectionlist_free(x);
        return nullptr;
    }
    return x;
}

// Returns 0 only with a non-empty list in *out. A file that can't be read and a file without
// usable collections both give -1 and null.
long collectionlist_read(const char *filename, short folder, t_collectionlist **out)
{
    if (!out) return -1;
    *out = nullptr;
    dictionary *d = nullptr;
    if (!filename || dictionary_read(filename, folder, &d) != 0 || !d) return -1;
    *out = collectionlist_fromdictionary(d);
    // The collections made their own copies of what they keep, so they outlive the dictionary.
    object_free(d);
    return *out ? 0 : -1;
}

void collectionlist_writeindividual(t_collectionlist *x, short folder)
{
    // Folder 0 stands for the user's collection folder. If that gives 0 as well, nothing is
    // written.
    if (!folder) folder = collection_userfolder(1);
    if (!folder) return;
    // The result of each write is ignored, so a collection with an unusable name doesn't stop the
    // ones after it. Containers pass through without a file.
    for (long i = 0; i < collectionlist_getsize(x); ++i)
        collection_write(collectionlist_getindex(x, i), folder);
}
