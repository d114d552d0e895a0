// The registry of category owners (creators by registration name, owners by category
// and class namespace) and the functions every owner shares. SQL and descriptions are
// built in growing strings, so a search text of any length is never cut.
#include "ruv/categoryowner.h"

#include <cstring>
#include <string>
#include <string_view>

#include "browser/db/sql_literal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/collection.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using ruv_db::like_body;

// Keeps one process-wide Registry behind the functions: a creator is registered under a category
// name, and the first lookup of a category and namespace calls it and keeps the owner for later
// lookups. The same Registry holds a test dictionary per collection, built by a lookup if not
// there yet and rebuilt when the collection manager sends a notice; the membership functions read
// these and do not build them. The remaining functions write SQL conditions into a caller's
// string, pull a description out of a text or sort names.
struct Registry {
    hashtab *creators = nullptr;
    hashtab *instances = nullptr;
    hashtab *testers = nullptr;  // collection name -> test dictionary
    bool testers_built = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

void set_text(string *buffer, const std::string &text)
{
    if (!buffer) return;
    const char *now = string_getptr(buffer);
    if (now) string_chop(buffer, static_cast<long>(std::strlen(now)));
    string_append(buffer, text.c_str());
}

std::string like(symbol *column, const std::string &pattern)
{
    return std::string(column->name) + " LIKE " + ruv_db::sql_literal(pattern) + " ESCAPE '\\'";
}

long drop_tester(hashtab_entry *entry, void *)
{
    if (entry->value) object_free(entry->value);
    entry->value = nullptr;
    return 0;
}

void free_testers()
{
    Registry &r = registry();
    if (r.testers) {
        hashtab_funall(r.testers, drop_tester, nullptr);
        hashtab_chuck(r.testers);
    }
    r.testers = nullptr;
    // Must be cleared with the table, or categoryowner_setupcollections would return early and
    // leave no testers.
    r.testers_built = false;
}

dictionary *tester(symbol *collection)
{
    Registry &r = registry();
    void *d = nullptr;
    if (!r.testers || !collection || hashtab_lookup(r.testers, collection, &d) != 0) return nullptr;
    return static_cast<dictionary *>(d);
}

}  // namespace

long categoryowner_register(symbol *name, method creator)
{
    Registry &r = registry();
    if (!r.creators) {
        r.creators = hashtab_new(0);
        r.instances = hashtab_new(0);
    }
    if (!name || !creator) return -1;
    return hashtab_store(r.creators, name, reinterpret_cast<void *>(creator));
}

// The pair is joined into one key: browser_audio and box give "browser_audio_box". A creator that
// returns null leaves nothing stored, so the next lookup tries again; *owner is null whenever the
// return value is.
object *categoryowner_lookup(symbol *category, symbol *classnamespace, object **owner)
{
    if (owner) *owner = nullptr;
    Registry &r = registry();
    if (!category || !classnamespace || !r.creators) return nullptr;
    // Done before a creator runs, so the testers have been set up by the time a new owner is made.
    if (!r.testers_built) categoryowner_setupcollections();
    symbol *key = gensym((std::string(category->name) + "_" + classnamespace->name).c_str());
    void *found = nullptr;
    if (hashtab_lookup(r.instances, key, &found) != 0 || !found) {
        void *creator = nullptr;
        if (hashtab_lookup(r.creators, category, &creator) != 0 || !creator) return nullptr;
        found = reinterpret_cast<categoryowner_creator>(creator)(category, classnamespace);
        if (!found) return nullptr;
        hashtab_store(r.instances, key, found);
    }
    if (owner) *owner = static_cast<object *>(found);
    return static_cast<object *>(found);
}

// An empty text or a null column clears the condition. Otherwise ki matches values starting with
// ki, and with flag bit 1 also those with .ki in them, while kick, at three or more, matches
// anywhere. The count is in bytes after quotes are doubled, so a' counts as 3 and is searched for
// anywhere too.
void categoryowner_setfiltercondition(string *buffer, symbol *column, symbol *text, long flags)
{
    if (!text || !*text->name || !column) {
        set_text(buffer, "");
        return;
    }
    const std::string body = like_body(text->name);
    // The length that decides is the text's once its quotes are doubled.
    const size_t escaped = ruv_db::sql_literal(text->name).size() - 2;
    std::string sql;
    if (escaped >= 3)
        sql = "AND ( " + like(column, body + "%") + " OR " + like(column, "%" + body + "%") + " )";
    else if (flags & 1)
        sql = "AND ( " + like(column, body + "%") + " OR " + like(column, "%." + body + "%") + " )";
    else
        sql = "AND " + like(column, body + "%");
    set_text(buffer, sql);
}

void categoryowner_setfactorycontentcondition(string *buffer, long include)
{
    set_text(buffer, include ? ""
                             : "AND (_path NOT LIKE 'Q31:/%%' AND _path NOT LIKE './%%' AND _path NOT LIKE "
                               "'%%examples%%')");
}

// Takes the text between the first ## and the next one: "## Plays a file ## x" gives "Plays a
// file". An end written as " ##" wins even over an earlier bare "##", so "## a## b ##" gives "a##
// b". Without an end mark nothing is added, and at most 510 bytes are kept.
void categoryowner_append_description(const char *text, dictionary *d)
{
    if (!text || !d) return;
    const std::string_view all(text);
    size_t start = all.find("##");
    if (start == std::string_view::npos) return;
    start += 2;
    if (start < all.size() && all[start] == ' ') ++start;
    size_t end = all.find(" ##", start);
    if (end == std::string_view::npos) end = all.find("##", start);
    if (end == std::string_view::npos) return;
    const std::string description(all.substr(start, std::min<size_t>(end - start, 510)));
    dictionary_appendstring(d, gensym("description"), description.c_str());
}

void categoryowner_setupcollections(void)
{
    Registry &r = registry();
    if (r.testers_built) return;
    const long flags = COLLECTION_USER | COLLECTION_PACKAGES;
    r.testers = hashtab_new(0);
    atomarray *names = nullptr;
    if (collection_getallnames(&names, flags) == 0 && names) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(names, &ac, &av);
        for (long i = 0; i < ac; ++i) {
            t_collection *c = collection_findnamed(atom_getsym(av + i), flags);
            if (!c) continue;  // listed but not found: left out
            dictionary *test = nullptr;
            collection_maketestdictionary(c, &test);
            if (test) hashtab_store(r.testers, collection_getname(c), test);
            object_free(c);
        }
        object_free(names);
    }
    // Set even when no collection was found, so an empty set is not searched for again at every
    // lookup.
    r.testers_built = true;
}

void categoryowner_reinitializecollections(void)
{
    free_testers();
    categoryowner_setupcollections();
}

// Returns 1 only for a notice from the collection manager, after rebuilding the testers;
// collections_notify uses that to decide whether its own collections are stale. data must be the
// collection's name symbol.
long categoryowner_handlecollectionnotify(object *, object *sender, symbol *message, void *data)
{
    if (!sender || !data || object_classname(sender) != gensym("collectionmanager")) return 0;
    cpost("collections_categoryowner_notify: collection %s: %s\n", static_cast<symbol *>(data)->name,
          message ? message->name : "");
    categoryowner_reinitializecollections();
    return 1;
}

// Adds to list the names of the collections that have an entry for filename. Names already there
// are left alone, so one list can gather over several files without duplicates.
void categoryowner_testcollectionmembership(object *, symbol *filename, linklist *list)
{
    Registry &r = registry();
    if (!r.testers || !filename || !list) return;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(r.testers, &count, &keys);
    for (long i = 0; i < count; ++i) {
        dictionary *test = tester(keys[i]);
        if (!test || !dictionary_hasentry(test, filename)) continue;
        bool listed = false;
        for (long j = 0, n = linklist_getsize(list); j < n && !listed; ++j)
            listed = linklist_getindex(list, j) == keys[i];
        if (!listed) linklist_append(list, keys[i]);
    }
    if (keys) sysmem_freeptr(keys);
}

// Stricter than categoryowner_testcollectionmembership: the entry must also hold a nonzero number.
// Unknown files and collections give 0.
long categoryowner_isfileincollection(symbol *filename, symbol *collection)
{
    dictionary *test = tester(collection);
    atom_long value = 0;
    if (!test || !filename || dictionary_getlong(test, filename, &value) != 0) return 0;
    return value != 0;
}

long categoryowner_symsort(void *a, void *b)
{
    // Nonzero when a goes before b.
    return std::strcmp(static_cast<symbol *>(a)->name, static_cast<symbol *>(b)->name) <= 0;
}

// The list must hold symbols. Names compare by byte, so "Zoo" comes before "apple".
void categoryowner_sortcollectionlist(linklist *list)
{
    if (list) linklist_sort(list, categoryowner_symsort);
}
