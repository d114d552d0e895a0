// The collections as the search sees them: the condition of a "collection:" term (a
// file list's names, or a stored search built as a nested query), the collection-name
// completion and the listing of every collection for the collection panel.
#include <cstring>
#include <string>
#include <vector>

#include "browser/collections/collection_internal.h"
#include "browser/search/searchterm_token.h"
#include "browser/search/unibrowser_search_query.h"
#include "browser/search/unibrowser_search_text.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/collection.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

namespace {

// Looks collections up in the user's folder, the factory folder and the package folders, for three
// uses: conditions for a search, name completion and the full listing. A condition comes from the
// first place whose collection yields one, and a stored query is parsed into a nested query on the
// way. Completion and listing keep the three sources apart under their own keys in the caller's
// dictionary. Arrays fetched from the collection calls are freed here once their content has been
// used or copied.
constexpr const char *kFactoryList = "factory_content.json";
// Stored searches may name other collections; a chain this deep is a loop.
constexpr int kMaxNesting = 8;
// Counted per thread, so searches running on different threads do not add to each other's depth.
thread_local int t_nesting = 0;

symbol *S(const char *s)
{
    return gensym(s);
}

// String objects are read directly; other atoms are turned into text without quotes around
// symbols, since the names are quoted later for the SQL. The buffer atom_gettext allocates is
// freed here.
std::string atom_text(const atom &a)
{
    if (atomisstring(&a)) return string_getptr(static_cast<string *>(atom_getobj(&a)));
    long size = 0;
    char *text = nullptr;
    atom copy = a;
    if (atom_gettext(1, &copy, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) != RUV_ERR_NONE || !text) return {};
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

// Empty when the folder has no such collection, when its type is neither "filelist" nor "query",
// or when a stored query builds nothing; the caller then tries the next place. A file list gives a
// condition even when it holds no names, which ends the caller's search.
std::string contents_condition(const char *file, short folder, const char *name, t_unibrowser_queryinfo &q)
{
    t_collection *c = collection_getnamedinvol(file, folder, name);
    if (!c) return {};
    auto *type = static_cast<symbol *>(object_method(c, S("gettype")));
    auto *contents = static_cast<atomarray *>(object_method(c, S("getcontents")));
    long ac = 0;
    atom *av = nullptr;
    if (contents) atomarray_getatoms(contents, &ac, &av);
    std::string condition;
    if (type == S("filelist")) {
        std::vector<std::string> names;
        for (long i = 0; i < ac; ++i) names.push_back(atom_text(av[i]));
        condition = " (_filename IN (" + unibrowser_search_quote_filelist(names) + ")) ";
    } else if (type == S("query")) {
        long size = 0;
        char *text = nullptr;
        // The stored query may be spread over several atoms, so all of them are joined into one
        // text before it is read as a search.
        if (ac && atom_gettext(ac, av, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) == RUV_ERR_NONE && text) {
            linklist *tokens = unibrowser_search_searchstring_to_tokenlist(text);
            t_unibrowser_queryinfo nested(tokens, true);
            unibrowser_search_parse(nested, nullptr);
            nested.passto(q);
            const std::string built = nested.querystring();
            if (!built.empty()) condition = " (" + built + ") ";
            object_free(tokens);
            sysmem_freeptr(text);
        }
    }
    // The atoms in av belong to contents, so it can be released only now that the condition is
    // built.
    if (contents) object_free(contents);
    object_free(c);
    return condition;
}

}  // namespace

// "drums@user" looks for "drums" in the user's folder only; "drums" alone tries the user's folder,
// then the factory's, then each package, so a user collection wins over a factory one of the same
// name.
std::string unibrowser_search_collection_contents_to_string(const char *value, t_unibrowser_queryinfo &q)
{
    if (!value) return {};
    // The outermost call sees 0 and each nested one sees one more, so eight levels are opened and
    // the ninth reports the loop and adds no condition.
    if (t_nesting >= kMaxNesting) {
        error("browser error: the collection %s names itself through other collections", value);
        return {};
    }
    std::string name = value, owner;
    searchtext::unquote(name);
    if (const size_t at = name.find('@'); at != std::string::npos) {
        owner = name.substr(at + 1);
        name.resize(at);
    }
    struct Place {
        const char *file;
        short folder;
    };
    std::vector<Place> places;
    const bool any = owner.empty();
    // A folder of 0 means there is none, and the place is left out.
    if (any || owner == "user")
        if (short user = collection_userfolder(0)) places.push_back({nullptr, user});
    if (any || owner == "ostrel")
        if (short factory = collection_factoryfolder()) places.push_back({kFactoryList, factory});
    if (owner != "user" && owner != "ostrel")
        for (const CollectionPackage &p : collection_packagefolders())
            if (any || p.name == owner) places.push_back({nullptr, p.folder});
    // The count must come back down on every path, so nothing between here and the decrement may
    // return.
    ++t_nesting;
    std::string condition;
    for (const Place &p : places)
        if (!(condition = contents_condition(p.file, p.folder, name.c_str(), q)).empty()) break;
    --t_nesting;
    return condition;
}

// partial must already be in lower case, since only the names are lowered here. Without a match
// the answer is null, not an empty array.
atomarray *unibrowser_search_searchcollectionnames(atomarray *names, const char *partial)
{
    long ac = 0;
    atom *av = nullptr;
    if (names) atomarray_getatoms(names, &ac, &av);
    const std::string p = partial ? partial : "";
    atomarray *out = nullptr;
    for (long i = 0; i < ac; ++i) {
        symbol *s = atom_getsym(av + i);
        if (!s || s == S("")) continue;
        std::string lower = s->name;
        searchtext::tolower(lower);
        // The start of the name or of a later word after a space must match: "dr" finds "Drum Kit"
        // and "My Drums" but not "Hydra". An empty partial lets every name through.
        if (!p.empty() && lower.rfind(p, 0) != 0 && lower.find(" " + p) == std::string::npos) continue;
        if (!out) out = atomarray_new(0, nullptr);
        atomarray_appendatom(out, av + i);
    }
    return out;
}

atomarray *unibrowser_search_do_autocomplete_collections(const char *partial, long flags)
{
    atomarray *names = nullptr;
    if (collection_getallnames(&names, flags) != 0 || !names) return nullptr;
    atomarray *found = unibrowser_search_searchcollectionnames(names, partial);
    object_free(names);
    return found;
}

// The first two keys appear only when a name matched, but "packages" is there whenever a package
// folder exists, even with an empty list.
long unibrowser_search_autocomplete_collections(const char *partial, dictionary *result)
{
    std::string p = partial ? partial : "";
    searchtext::tolower(p);
    // What follows "@" names the owner, so "Drums@us" still completes as "drums".
    if (const size_t at = p.find('@'); at != std::string::npos) p.resize(at);
    dictionary *answer = dictionary_new();
    if (atomarray *mine = unibrowser_search_do_autocomplete_collections(p.c_str(), COLLECTION_USER))
        dictionary_appendatomarray(answer, S("collections"), reinterpret_cast<object *>(mine));
    if (atomarray *factory = unibrowser_search_do_autocomplete_collections(p.c_str(), COLLECTION_FACTORY))
        dictionary_appendatomarray(answer, S("ostrel"), reinterpret_cast<object *>(factory));
    const std::vector<CollectionPackage> packages = collection_packagefolders();
    if (!packages.empty()) {
        atomarray *list = atomarray_new(0, nullptr);
        // The flag makes the list free the dictionaries put into it, so nobody else may free them.
        atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
        for (const CollectionPackage &pkg : packages) {
            long n = 0;
            symbol **names = nullptr;
            if (collection_getnamesinvol(nullptr, pkg.folder, &n, &names) != 0) continue;
            // The names are wrapped in a temporary array so that the same filter serves packages
            // too. Only the pointer array is freed; the symbols stay.
            std::vector<atom> av(static_cast<size_t>(n));
            for (long i = 0; i < n; ++i) atom_setsym(&av[static_cast<size_t>(i)], names[i]);
            if (names) sysmem_freeptr(names);
            atomarray *all = atomarray_new(n, av.data());
            atomarray *found = unibrowser_search_searchcollectionnames(all, p.c_str());
            object_free(all);
            if (!found) continue;
            dictionary *one = dictionary_new();
            dictionary_appendatomarray(one, S(pkg.name.c_str()), reinterpret_cast<object *>(found));
            atom a;
            atom_setobj(&a, one);
            atomarray_appendatom(list, &a);
        }
        dictionary_appendatomarray(answer, S("packages"), reinterpret_cast<object *>(list));
    }
    dictionary_appenddictionary(result, S("sqlresult"), reinterpret_cast<object *>(answer));
    return 1;
}

void unibrowser_search_collection_append_to_atomarray(const char *file, short folder, atomarray *array)
{
    atomarray *found = collection_getatomarrayforvol(file, folder);
    if (!found || !array) {
        if (found) object_free(found);
        return;
    }
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(found, &ac, &av);
    for (long i = 0; i < ac; ++i) {
        if (!atomisdictionary(av + i)) continue;
        atom copy;
        // found and its dictionaries are freed below, so the caller's array gets clones. It must
        // own them, as the flag on contents in unibrowser_search_collection_getall provides.
        atom_setobj(&copy, dictionary_clone(static_cast<dictionary *>(atom_getobj(av + i))));
        atomarray_appendatom(array, &copy);
    }
    object_free(found);
}

// Each package with collections becomes a dictionary of "name", "type" set to "container" and
// "contents", so the panel can show it as a folder around its collections.
void unibrowser_search_collection_getall(dictionary *result)
{
    atomarray *factory = nullptr, *mine = nullptr;
    collection_getall(&factory, COLLECTION_FACTORY);
    collection_getall(&mine, COLLECTION_USER);
    dictionary_appendatomarray(result, S("factory"), reinterpret_cast<object *>(factory));
    dictionary_appendatomarray(result, S("collections"), reinterpret_cast<object *>(mine));
    atomarray *packages = atomarray_new(0, nullptr);
    atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
    for (const CollectionPackage &pkg : collection_packagefolders()) {
        atomarray *contents = atomarray_new(0, nullptr);
        atomarray_flags(contents, ATOMARRAY_FLAG_FREECHILDREN);
        unibrowser_search_collection_append_to_atomarray(nullptr, pkg.folder, contents);
        // A package without collections is left out, and its array is freed here because no
        // dictionary takes it.
        if (atomarray_getsize(contents) == 0) {
            object_free(contents);
            continue;
        }
        dictionary *one = dictionary_new();
        dictionary_appendstring(one, S("name"), pkg.name.c_str());
        dictionary_appendstring(one, S("type"), "container");
        dictionary_appendatomarray(one, S("contents"), reinterpret_cast<object *>(contents));
        atom a;
        atom_setobj(&a, one);
        atomarray_appendatom(packages, &a);
    }
    dictionary_appendatomarray(result, S("packages"), reinterpret_cast<object *>(packages));
}
