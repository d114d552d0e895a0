// The object category table: the entries of "obj-qlookup.json" (the application's
// file first, then the packages' files for classes it does not describe), each filed
// under its categories in name order, the filters over them, and the badges the
// application sets per category. A file that does not parse leaves one line and no
// table.
#include "ruv/objdata.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/containers/dictionary_internal.h"
#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace {

// Opened by this exact name in the interface folder; in package folders a file whose name merely
// contains it is read too.
constexpr const char *kFileName = "obj-qlookup.json";

// A category with the entries made for it (a filter's items of providers).
struct Record : objdata_category {
    // Freed with the record. An entry that belongs to the object list must not be put here, or it
    // would be freed twice.
    std::vector<dictionary *> owned;
};

using Categories = std::unordered_map<symbol *, Record *>;

// objlist owns the entry dictionaries and the category lists only point at them, so the two are
// always dropped together. The badges do not depend on either and survive a reload.
struct Table {
    dictionary *objlist = nullptr;
    Categories categories;
    hashtab *badges = nullptr;
};

// Kept until the process ends, as the classes it describes are.
Table &table()
{
    static Table *t = new Table;
    return *t;
}

symbol *S(const char *text)
{
    return gensym(text);
}

symbol *entry_name(dictionary *entry)
{
    static symbol *const s_name = S("name");
    symbol *name = nullptr;
    dictionary_getsym(entry, s_name, &name);
    // The result is never null, so callers can read its text directly; an entry without a name
    // sorts as empty text.
    return name ? name : S("");
}

// Nonzero only when a comes strictly before b, ignoring case; equal names give 0.
long name_before(void *a, void *b)
{
    return strcasecmp(entry_name(static_cast<dictionary *>(a))->name,
                      entry_name(static_cast<dictionary *>(b))->name) < 0;
}

// Looks a category up by symbol pointer. When it is absent, make decides between adding an empty
// one and returning null, so readers pass false and create nothing. The map it is given owns the
// new record until free_record.
Record *category_in(Categories &within, symbol *name, bool make)
{
    auto found = within.find(name);
    if (found != within.end()) return found->second;
    if (!make) return nullptr;
    auto *c = new Record;
    c->name = name;
    c->entries = linklist_new();
    within.emplace(name, c);
    return c;
}

void free_record(Record *c)
{
    // The list goes without its entries, most of which are only borrowed; the ones made for this
    // record are then freed from owned.
    linklist_chuck(c->entries);
    for (dictionary *d : c->owned) object_free(d);
    delete c;
}

void free_categories(Categories &categories)
{
    for (auto &[name, c] : categories) free_record(c);
    categories.clear();
}

// A category text of a list, or null for an element that is not one.
symbol *category_of(const atom *a)
{
    // The number or object in a badly written list thus counts as no category, and the callers
    // skip it.
    return atom_gettype(a) == atomtype_sym ? atom_getsym(a) : nullptr;
}

// The file's dictionary, or null; the parse says nothing of its own, so that the
// caller's one line is all that is told.
dictionary *read_quietly(const char *name, short path)
{
    sysfile *file = nullptr;
    if (path_opensysfile(name, path, &file, 1) != 0 || !file) return nullptr;
    char *text = nullptr;
    // The file is closed whether or not the read worked, before the result is looked at.
    const ruv_err read = sysfile_readtoptr(file, &text);
    sysfile_close(file);
    if (read != 0 || !text) {
        if (text) sysmem_freeptr(text);
        return nullptr;
    }
    jsonreader *reader = jsonreader_new();
    atom result{};
    const long err =
        reader ? jsonreader_parse_symbols(reader, text, static_cast<long>(sysmem_ptrsize(text)), &result)
               : -1;
    if (reader) object_free(reader);
    // The text buffer is released on success and failure alike; what is used from here on is the
    // parsed result.
    sysmem_freeptr(text);
    if (err != 0 || result.type != atomtype_obj || !result.value.v_obj) return nullptr;
    // Valid JSON need not be a dictionary at the top level, as with an array. Such an object is
    // freed here, since the caller only sees null.
    if (!atomisdictionary(&result)) {
        object_free(result.value.v_obj);
        return nullptr;
    }
    return static_cast<dictionary *>(result.value.v_obj);
}

// Adds package entries to the application's list. Classes already present are kept, so the
// application's file wins over packages, and a package folder visited earlier wins over a later
// one.
void merge_package_files(dictionary *objlist)
{
    linklist *folders = packages_createsubpathlist("interfaces", 0);
    if (!folders) return;
    for (long i = 0, n = linklist_getsize(folders); i < n; ++i) {
        // The list holds path ids stored directly in the pointer slots, not pointers to anything.
        const short path = static_cast<short>(reinterpret_cast<intptr_t>(linklist_getindex(folders, i)));
        void *walk = path_openfolder(path);
        if (!walk) continue;
        char name[MAX_PATH_CHARS];
        long type = 0;
        while (path_foldernextfile(walk, &type, name, 0)) {
            if (!std::strstr(name, kFileName)) continue;
            dictionary *d = read_quietly(name, path);
            if (!d) {
                // One unreadable package file costs only its own entries; the walk goes on with
                // the next.
                error("objdata_init: error reading dictionary %s", name);
                continue;
            }
            dictionary_copyunique(objlist, d);
            object_free(d);
        }
        path_closefolder(walk);
    }
    object_free(folders);
}

// Used for single additions to a list that is already in name order; bulk filing goes through
// Filing.
void insert_entry(Record *c, dictionary *entry)
{
    linklist_insert_sorted(c->entries, entry, name_before);
}

// Entries filed while a whole table is built, per category in filing order: each
// category's list is sorted once at the end rather than searched for every entry.
class Filing {
public:
    // Only notes the pair. The record's list stays as it was until finish, and the entry must have
    // its "name" by then, because finish sorts by it.
    void add(Record *c, dictionary *entry) { pending_[c].push_back(entry); }

    // The same lists as inserting each entry in filing order would make: in name order
    // without case, entries of equal names in the order they were filed.
    void finish()
    {
        std::vector<std::pair<const char *, dictionary *>> named;
        for (auto &[c, entries] : pending_) {
            // A list that already has entries cannot simply be appended to without breaking its
            // order, so these go in one at a time.
            if (linklist_getsize(c->entries) != 0) {
                for (dictionary *entry : entries) insert_entry(c, entry);
                continue;
            }
            named.clear();
            // The name is looked up once per entry here rather than twice in every comparison of
            // the sort.
            for (dictionary *entry : entries) named.emplace_back(entry_name(entry)->name, entry);
            // Stability is what keeps entries with equal names, such as "Foo" and "foo", in filing
            // order.
            std::stable_sort(named.begin(), named.end(),
                             [](const auto &a, const auto &b) { return strcasecmp(a.first, b.first) < 0; });
            for (const auto &[name, entry] : named) linklist_append(c->entries, entry);
        }
        pending_.clear();
    }

private:
    std::unordered_map<Record *, std::vector<dictionary *>> pending_;
};

// Files the entry under each category of the list until one says "Unlisted".
long add_to_categories(Filing &filing, dictionary *entry, symbol *classname, long ac, atom *av, long flags)
{
    for (long i = 0; i < ac; ++i) {
        symbol *category = category_of(av + i);
        if (!category || !*category->name) {
            cpost("%s has an empty category\n", classname->name);
            continue;
        }
        const std::string_view text = category->name;
        // The flags come from parts of the category text, and the result covers the categories
        // seen up to the stop. The list "Audio", "Unlisted", "Tazzle" files the entry under
        // "Audio" only and sets just the audio flag.
        if (text.find("Gub") != std::string_view::npos || text.find("Audio") != std::string_view::npos)
            flags |= OBJDATA_FLAG_AUDIO;
        if (text.find("Tazzle") != std::string_view::npos) flags |= OBJDATA_FLAG_VIDEO;
        if (text.find("Unlisted") != std::string_view::npos) break;
        filing.add(category_in(table().categories, category, true), entry);
    }
    return flags;
}

dictionary *sub_dictionary(dictionary *d, symbol *key)
{
    // Null stands for both a missing key and a value that is not a dictionary, so callers need one
    // test.
    object *o = nullptr;
    if (dictionary_getdictionary(d, key, &o) != 0) return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

dictionary *palette_of(dictionary *entry)
{
    static symbol *const s_palette = S("palette");
    return sub_dictionary(entry, s_palette);
}

// Completes one entry and files it. If it has a palette, the categories, action, caption and
// picture come from there and are copied up into the entry; otherwise the entry's own category
// list is used.
void init_entry(Filing &filing, symbol *classname, dictionary *entry)
{
    static symbol *const s_name = S("name"), *const s_flags = S("flags"), *const s_category = S("category"),
                         *const s_action = S("action"), *const s_palette_action = S("palette_action"),
                         *const s_caption = S("caption"), *const s_palette_caption = S("palette_caption"),
                         *const s_pic = S("pic");
    long flags = 0;
    long ac = 0;
    atom *av = nullptr;
    dictionary *palette = palette_of(entry);
    symbol *action = nullptr, *caption = nullptr, *pic = nullptr;
    if (palette) {
        dictionary_getsym(palette, s_action, &action);
        dictionary_getsym(palette, s_caption, &caption);
        dictionary_getsym(palette, s_pic, &pic);
    }
    // The keys added below, room for them at once: an entry is read at its exact size,
    // and growing it key by key would take a chunk and an index, then a larger index.
    const long added = 2 + (palette ? 1 + (action ? 1 : 0) + (pic ? 1 : 0) : 0);
    dictionary_reserve(entry, static_cast<long>(dictionary_getentrycount(entry)) + added);
    dictionary_appendsym(entry, s_name, classname);
    if (palette) {
        flags = OBJDATA_FLAG_PALETTE;
        if (dictionary_getatoms(palette, s_category, &ac, &av) == 0)
            flags = add_to_categories(filing, entry, classname, ac, av, flags);
        if (action) dictionary_appendsym(entry, s_palette_action, action);
        // The class name stands in for a missing caption, so a palette entry always has one.
        dictionary_appendsym(entry, s_palette_caption, caption ? caption : classname);
        if (pic) dictionary_appendsym(entry, s_pic, pic);
    } else if (dictionary_getatoms(entry, s_category, &ac, &av) == 0) {
        flags = add_to_categories(filing, entry, classname, ac, av, flags);
    }
    // Written last because filing the entry under its categories is what settles the audio and
    // video flags.
    dictionary_appendlong(entry, s_flags, flags);
}

// The category lists go first, since they point at entries that objlist owns. Filter results
// borrow the same entries, so they must not be used after this.
void clear_table()
{
    Table &t = table();
    free_categories(t.categories);
    if (t.objlist) object_free(t.objlist);
    t.objlist = nullptr;
}

// Returns the entry's flags and finds its category atoms, in the palette when the palette flag is
// set, else in the entry, as init_entry did. With no categories *ac is 0, so a loop over them does
// nothing. The atoms are still the dictionary's and are not freed by the caller.
long category_count(dictionary *entry, dictionary **arrays_of, long *ac, atom **av)
{
    long flags = 0;
    atom_long f = 0;
    if (dictionary_getlong(entry, S("flags"), &f) == 0) flags = static_cast<long>(f);
    dictionary *from = (flags & OBJDATA_FLAG_PALETTE) ? palette_of(entry) : entry;
    *arrays_of = from;
    if (!from || dictionary_getatoms(from, S("category"), ac, av) != 0) *ac = 0;
    return flags;
}

// Asks one provider for its items and adds those the test accepts to the category named by its
// label. An equal label shares the category with other providers or with ordinary objects.
void filter_provider(Categories &result, objdata_testfn test, void *context, object *provider)
{
    long count = 0;
    symbol **names = nullptr, **roles = nullptr;
    // The provider fills in two parallel arrays, which are freed at the end of this method; roles
    // may be missing or hold null, and then the role is empty text.
    object_method(provider, S("execute"), &count, &names, &roles);
    symbol *label = nullptr;
    object_method(provider, S("getlabel"), &label);
    Record *record = nullptr;
    for (long i = 0; i < count && names; ++i) {
        symbol *role = roles && roles[i] ? roles[i] : S("");
        if (!names[i] || !test(context, names[i], nullptr, OBJDATA_FLAG_PROVIDED, role)) continue;
        // Made at the first accepted item, so a provider with no match leaves no empty category
        // behind.
        if (!record) record = category_in(result, label ? label : S(""), true);
        dictionary *item = dictionary_new();
        dictionary_appendsym(item, S("name"), names[i]);
        dictionary_appendlong(item, S("flags"), OBJDATA_FLAG_PROVIDED);
        dictionary_appendsym(item, S("rolename"), role);
        insert_entry(record, item);
        // The item belongs to no object list, so the record takes it over and free_record releases
        // it.
        record->owned.push_back(item);
    }
    if (names) sysmem_freeptr(names);
    if (roles) sysmem_freeptr(roles);
}

}  // namespace

long objdata_init(void)
{
    // The old table goes before anything is read, so a failed load leaves an empty table, not the
    // former one.
    clear_table();
    short path = 0;
    if (translation_getinterfacepath(kFileName, &path) != 0) return -1;
    dictionary *objlist = read_quietly(kFileName, path);
    if (!objlist) {
        cpost("no obj-qlookup.json in your interfaces folder\n");
        return -1;
    }
    merge_package_files(objlist);
    Table &t = table();
    // From here the table owns the list, and the next clear_table frees it.
    t.objlist = objlist;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(objlist, &count, &keys);
    Filing filing;
    for (long i = 0; i < count; ++i)
        if (dictionary *entry = sub_dictionary(objlist, keys[i])) init_entry(filing, keys[i], entry);
    // Until this runs the categories exist but their lists are empty.
    filing.finish();
    if (keys) sysmem_freeptr(keys);
    // Publishes the functions through their symbols, so code that knows only the name can reach
    // them.
    S("objdata_ismemberofcategory")->thing = reinterpret_cast<void *>(objdata_ismemberofcategory);
    S("objdata_getcategorybadge")->thing = reinterpret_cast<void *>(objdata_getcategorybadge);
    return 0;
}

long objdata_ismemberofcategory(symbol *classname, symbol *category)
{
    dictionary *entry = nullptr;
    // Turns the 0 for success into 1 for a member, and -1 into 0.
    return objdata_getobjectbynameincategory(category, classname, &entry) == 0;
}

symbol *objdata_getcategorybadge(symbol *category)
{
    Table &t = table();
    symbol *s = nullptr;
    // Null answers all of these alike: no badges set so far, no category given, or no badge for
    // this one.
    if (!t.badges || !category || hashtab_lookupsym(t.badges, category, &s) != 0) return nullptr;
    return s;
}

void objdata_setcategorybadge(symbol *category, symbol *badge)
{
    Table &t = table();
    if (!category) return;
    // The badge table is made at the first badge and is not touched by objdata_init.
    if (!t.badges) {
        t.badges = hashtab_new(0);
    }
    hashtab_storesym(t.badges, category, badge);
}

void objdata_addobjecttocategory(symbol *classname, symbol *category)
{
    Table &t = table();
    if (!t.objlist || !classname || !category) return;
    dictionary *entry = sub_dictionary(t.objlist, classname);
    // The category must exist already; an unknown one is not created and the call does nothing.
    Record *c = category_in(t.categories, category, false);
    if (!entry || !c) return;
    insert_entry(c, entry);
    dictionary *palette = palette_of(entry);
    object *array = nullptr;
    // The palette's own array is extended too, because objdata_performfilter reads categories from
    // the entry and not from the lists.
    if (palette && dictionary_getatomarray(palette, S("category"), &array) == 0 && array) {
        atom a;
        atom_setsym(&a, category);
        atomarray_appendatom(reinterpret_cast<atomarray *>(array), &a);
    }
}

dictionary *objdata_findbyname(linklist *entries, symbol *classname)
{
    if (!entries || !classname) return nullptr;
    for (long i = 0, n = linklist_getsize(entries); i < n; ++i) {
        auto *entry = static_cast<dictionary *>(linklist_getindex(entries, i));
        // Symbols are compared by pointer, so the match is exact and case counts, unlike in the
        // sort order. That order is therefore no help, and the list is walked from the start.
        if (entry_name(entry) == classname) return entry;
    }
    return nullptr;
}

long objdata_getobjectbynameincategory(symbol *category, symbol *classname, dictionary **entry)
{
    // entry may be null when only the answer matters; otherwise it is set on every path, to null
    // when nothing is found.
    if (entry) *entry = nullptr;
    Record *c = category ? category_in(table().categories, category, false) : nullptr;
    dictionary *found = c ? objdata_findbyname(c->entries, classname) : nullptr;
    if (entry) *entry = found;
    return found ? 0 : -1;
}

// Builds a new set of categories holding only what the test accepts. Object entries are borrowed
// from the table, so the result is good until the next objdata_init and is released with
// objdata_freefilterresult. Null means no table or no test; no match gives an empty table.
hashtab *objdata_performfilter(objdata_testfn test, void *context, long flags, long count, object **providers)
{
    Table &t = table();
    if (!t.objlist || !test) return nullptr;
    Categories result;
    Filing filing;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(t.objlist, &n, &keys);
    for (long i = 0; i < n; ++i) {
        dictionary *entry = sub_dictionary(t.objlist, keys[i]);
        if (!entry) continue;
        dictionary *from = nullptr;
        long ac = 0;
        atom *av = nullptr;
        const long entryflags = category_count(entry, &from, &ac, &av);
        symbol *digest = nullptr;
        dictionary_getsym(entry, S("digest"), &digest);
        if (!test(context, keys[i], digest, entryflags, S("object"))) continue;
        for (long j = 0; j < ac; ++j) {
            symbol *category = category_of(av + j);
            if (!category || !*category->name || !std::strcmp(category->name, "Unlisted")) continue;
            filing.add(category_in(result, category, true), entry);
        }
    }
    // Done before the providers run, so that their items are inserted into lists already in order.
    filing.finish();
    if (keys) sysmem_freeptr(keys);
    if (flags & OBJDATA_FLAG_PROVIDED)
        for (long i = 0; i < count && providers; ++i)
            if (providers[i]) filter_provider(result, test, context, providers[i]);
    hashtab *out = hashtab_new(0);
    // Stored as objdata_category pointers, the type users see; the records now belong to the
    // returned table, since the local map frees nothing.
    for (auto &[name, c] : result) hashtab_store(out, name, static_cast<objdata_category *>(c));
    return out;
}

void objdata_freefilterresult(hashtab *result)
{
    if (!result) return;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(result, &n, &keys);
    for (long i = 0; i < n; ++i) {
        void *value = nullptr;
        // Casts back by the same two steps as it was stored: first to objdata_category, then down
        // to the Record that holds the owned items.
        if (hashtab_lookup(result, keys[i], &value) == 0 && value)
            free_record(static_cast<Record *>(static_cast<objdata_category *>(value)));
    }
    if (keys) sysmem_freeptr(keys);
    hashtab_chuck(result);
}

// Nonzero when a may stand before b. "Basic" comes ahead of everything: ("Basic", "Audio") gives 1
// and ("Audio", "Basic") gives 0. Other names go by strcmp, so capitals sort before small letters.
long objdata_categoryname_sort(symbol *a, symbol *b)
{
    if (!a || !b) return 0;
    if (!std::strcmp(a->name, "Basic")) return 1;
    if (!std::strcmp(b->name, "Basic")) return 0;
    return std::strcmp(a->name, b->name) <= 0;
}
