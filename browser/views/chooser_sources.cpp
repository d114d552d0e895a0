// Where a chooser's items can come from: a folder (with subfolders down to a depth),
// a file collection or a file kind of the file index, narrowed by type codes, a text
// filter and the dot-file switch. The attributes that choose a source keep the three
// exclusive and, with autopopulate on, refill the list on every change.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/views/chooser_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/collection.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "ruv/unibrowser_search.h"

namespace {

symbol *empty()
{
    return gensym("");
}

// The number of names at the last rewrite of each enum menu. The refresh functions compare against
// it and rewrite the menu only when the number differs. Both belong to the class, so all choosers
// share them.
long s_chooser_filekindcount = 0;
long s_chooser_collectioncount = 0;
// Set by chooser_addsourceattrs. While it is null the refresh functions fetch the names but leave
// the menus alone.
ruvclass *s_class = nullptr;

// Used in two places: to recognise subfolders during the scan, and to limit the prefix lookup to
// folders.
constexpr long kFolderType = 0x666f6c64;  // 'fold'

// A missing argument counts as off, so an attribute message without a value clears the flag.
bool arg_flag(long argc, atom *argv)
{
    return argc > 0 && argv && atom_getlong(argv) != 0;
}

// ---- tests on names ---------------------------------------------------------------------

bool filefilter(const t_chooser *x, const char *name)
{
    const char *filter = x->filtertext->name;
    // A one-character filter matches only the start of a name: "b" lists "bass.wav" but not
    // "tabla.wav". Longer filters match anywhere and respect case, so "bla" finds "tabla.wav".
    // Callers check that a filter is set before asking.
    if (std::strlen(filter) < 2) return name[0] == filter[0];
    return std::strstr(name, filter) != nullptr;
}

// Gives false for an empty type list, so callers must treat typecount 0 as "no restriction" before
// calling.
bool type_listed(const t_chooser *x, long code)
{
    for (long i = 0; i < x->typecount; ++i)
        if (x->types[i] == code) return true;
    return false;
}

// Four characters of a text (spaces padding it) as a type code, first in the top byte.
long code_of(const char *text)
{
    char c[4] = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && text[i]; ++i) c[i] = text[i];
    // Each character goes through unsigned char so that a byte of 0x80 or more is not
    // sign-extended over its neighbours, and through uint32_t so that the shift into the top bit
    // is well defined. "abc" gives 0x61626320, the last byte being the padding space.
    return static_cast<long>((static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
                             (static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
                             (static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
                             static_cast<uint32_t>(static_cast<unsigned char>(c[3])));
}

// The index delivers types as text while the chooser stores codes, so the text is converted first.
// Only its first four characters count.
bool matchfiletype(const t_chooser *x, const char *text)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    return type_listed(x, code_of(buffer));
}

// ---- the folder scan ----------------------------------------------------------------------

std::string real_path(const std::string &path)
{
    // Given a null buffer, realpath allocates the result, which is why it is freed here. An empty
    // return means that the path could not be resolved.
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// A subfolder reached through a link is walked only when the link stays inside the
// prefix folder: a link out of it would list (and name) files the prefix never held.
bool inside_prefix(const std::string &subfolder, const std::string &root)
{
    // The trailing separator has to go, because lstat on "link/" follows the link and would report
    // the folder behind it. A lone "/" is kept.
    std::string trimmed = subfolder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    struct stat st {};
    // A subfolder that cannot be examined is not walked.
    if (lstat(trimmed.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return true;
    const std::string target = real_path(trimmed);
    if (target.empty() || root.empty()) return false;
    // The comparison includes a separator after the root, so with root "/music" the target
    // "/music/live" passes while "/music2/live" does not.
    return target == root || target.compare(0, root.size() + 1, root + "/") == 0;
}

// What stays the same through the whole recursion. The prefix text is for shortening item names,
// while the resolved root serves only the link test.
struct Scan {
    t_chooser *x;
    std::string prefix;  // the prefix text: item texts below it are relative to it
    std::string root;    // the prefix folder's real path
};

// Lists one folder, then calls itself for the subfolders, and returns how many items were added at
// this level and below. folder is the text of the place and path its id; both must name the same
// folder. Level 0 is the prefix folder, so a depth of 1 lists it and its direct subfolders, and
// the call for level 2 returns at once.
long pathpopulate(const Scan &scan, const std::string &folder, long level, short path)
{
    t_chooser *x = scan.x;
    if (x->depth < level) return 0;
    void *walk = path_openfolder(path);
    if (!walk) {
        object_error(&x->b.ob, "no folder");
        return 0;
    }
    long count = 0;
    char name[MAX_FILENAME_CHARS];
    long type = 0;
    while (path_foldernextfile(walk, &type, name, 0)) {
        if (x->showdotfiles || name[0] != '.') {
            bool listed;
            // In the folder scan a text filter decides alone; the type codes are consulted only
            // when no filter is set.
            if (*x->filtertext->name) {
                listed = filefilter(x, name);
            } else if (x->typecount == 0) {
                listed = true;
            } else {
                // When the walk reports no type, the file's extended info is asked for one. If
                // that fails too, the code stays 0, which is never in the list because code_of
                // pads short texts with spaces, so the file is left out.
                long code = type;
                if (code == 0) {
                    fileinfo info{};
                    if (path_extendedfileinfo(name, path, &info, x->types, static_cast<short>(x->typecount),
                                              0) == 0)
                        code = info.type;
                }
                listed = type_listed(x, code);
            }
            if (listed) {
                if (level == 0) {
                    chooser_appendtext(x, name);
                } else {
                    // Items below the top level carry their path relative to the prefix. With
                    // prefix "/m/" and folder "/m/a/", the file "x.wav" becomes "a/x.wav". The min
                    // keeps substr from throwing if the folder text were ever shorter than the
                    // prefix.
                    const std::string relative = folder.substr(std::min(folder.size(), scan.prefix.size()));
                    chooser_appendtext(x, (relative + name).c_str());
                }
                ++count;
            }
        }
        // This test stands apart from the listing test, so a folder that was not listed, for
        // example because of its type, is still searched for files.
        if (type == kFolderType && x->depth > 0) {
            const char sep = path_getseparator(folder.c_str());
            std::string sub = folder;
            // Avoids a doubled separator, and the one added after the name keeps the rule that
            // folder texts end with one, which the relative names above depend on.
            if (sub.empty() || sub.back() != sep) sub += sep;
            sub += name;
            sub += sep;
            short subpath = 0;
            char file[MAX_FILENAME_CHARS];
            // The link test comes first, so a link leading out of the prefix folder is never
            // opened.
            if (inside_prefix(sub, scan.root) && path_frompathname(sub.c_str(), &subpath, file) == 0)
                count += pathpopulate(scan, sub, level + 1, subpath);
        }
    }
    // Each level has its own walk, which stays open while its subfolders are scanned and is closed
    // here.
    path_closefolder(walk);
    return count;
}

// ---- the database fill ----------------------------------------------------------------------

std::string query_text(const t_chooser *x)
{
    // The collection wins if both names are set. The caller makes sure that at least one is.
    const bool bycollection = *x->collection->name != 0;
    const char *field = bycollection ? "collection" : "kind";
    const char *value = bycollection ? x->collection->name : x->filekind->name;
    // A value with a space is quoted so that the search takes it as one term. Kind "drum loops"
    // with factory content on becomes kind:"drum loops" factory:true.
    const char *quote = std::strchr(value, ' ') ? "\"" : "";
    char text[2048];
    std::snprintf(text, sizeof text, "%s:%s%s%s%s", field, quote, value, quote,
                  x->factorycontent ? " factory:true" : "");
    return text;
}

// Runs the search, then keeps the rows that pass the dot-file, type and text tests, all of which
// must hold. Returns the number of items added.
long dbpopulate(t_chooser *x)
{
    dictionary *result = dictionary_new();
    unibrowser_search_dosearch(query_text(x).c_str(), result);
    object *rows = nullptr;
    if (!dictionary_hasentry(result, chooser_sym("sqlresult")) ||
        dictionary_getatomarray(result, chooser_sym("sqlresult"), &rows) != RUV_ERR_NONE)
        rows = nullptr;
    // Clearing waits until the search has finished, so the old items stay in place while it runs.
    // A search without rows still empties the list.
    chooser_clearitems(x);
    long count = 0;
    long ac = 0;
    atom *av = nullptr;
    if (rows) atomarray_getatoms(reinterpret_cast<atomarray *>(rows), &ac, &av);
    for (long i = 0; i < ac; ++i) {
        if (atom_gettype(av + i) != atomtype_obj) continue;
        auto *row = static_cast<dictionary *>(atom_getobj(av + i));
        // An atom can hold any kind of object, so the class is checked before the pointer is used
        // as a dictionary.
        if (!row || object_classname(row) != chooser_sym("dictionary")) continue;
        const char *filename = nullptr, *folder = nullptr, *type = nullptr;
        // A row is used only if it has a file name, a folder and a type; otherwise it is skipped
        // and not counted.
        if (dictionary_getstring(row, chooser_sym("_filename"), &filename) != RUV_ERR_NONE ||
            dictionary_getstring(row, chooser_sym("_path"), &folder) != RUV_ERR_NONE ||
            dictionary_getstring(row, chooser_sym("_type"), &type) != RUV_ERR_NONE || !filename || !folder ||
            !type)
            continue;
        if (!x->showdotfiles && filename[0] == '.') continue;
        if (x->typecount && !matchfiletype(x, type)) continue;
        if (*x->filtertext->name && !filefilter(x, filename)) continue;
        chooser_appendtext(x, filename);
        ++count;
    }
    // Freed only after the loop, since the rows and the strings read from them come out of this
    // dictionary.
    object_free(result);
    return count;
}

// ---- enumerations ---------------------------------------------------------------------------

void refreshfilekinds()
{
    long count = 0;
    symbol **names = nullptr;
    if (filekind_getnames(&count, &names) != 0) return;
    if (count != s_chooser_filekindcount && s_class) {
        s_chooser_filekindcount = count;
        // One slot more than there are names: slot 0 is the empty choice and the names follow from
        // slot 1, so three kinds give four menu entries.
        std::vector<atom> values(static_cast<size_t>(count + 1));
        atom_setsym(values.data(), empty());
        for (long i = 0; i < count; ++i) atom_setsym(&values[static_cast<size_t>(i + 1)], names[i]);
        class_attr_attr_setvalueof(s_class, chooser_sym("filekind"), chooser_sym("enumvals"), count + 1,
                                   values.data());
    }
    // Only the array is released here. The symbols in it remain in use by the menu.
    if (names) sysmem_freeptr(names);
}

void refreshcollections()
{
    atomarray *names = nullptr;
    if (collection_getallnames(&names, 5) != 0 || !names) return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(names, &ac, &av);
    if (ac != s_chooser_collectioncount && s_class) {
        s_chooser_collectioncount = ac;
        // The empty choice goes in before sorting and is sorted together with the names.
        std::vector<symbol *> sorted{empty()};
        for (long i = 0; i < ac; ++i) sorted.push_back(atom_getsym(av + i));
        symbolarray_sort(static_cast<long>(sorted.size()), sorted.data());
        std::vector<atom> values(sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i) atom_setsym(&values[i], sorted[i]);
        class_attr_attr_setvalueof(s_class, chooser_sym("collection"), chooser_sym("enumvals"),
                                   static_cast<long>(values.size()), values.data());
    }
    // Reached whether or not the menu was rewritten, so the fetched array is released either way.
    object_free(names);
}

// ---- setters --------------------------------------------------------------------------------

void clear_prefix(t_chooser *x)
{
    // Text and path id are cleared together. A zero prefixpath is what chooser_dopopulate takes to
    // mean that there is no folder to scan.
    x->prefix = empty();
    x->prefixpath = 0;
}

// Switching on fills the list at once, while switching off leaves the present items. Setting the
// same value again does nothing.
ruv_err setattr_autopopulate(t_chooser *x, void *, long argc, atom *argv)
{
    const char v = arg_flag(argc, argv) ? 1 : 0;
    if (v == x->autopopulate) return RUV_ERR_NONE;
    x->autopopulate = v;
    if (v) chooser_dopopulate(x);
    return RUV_ERR_NONE;
}

// The folder the prefix text names, which then ends with its separator; false
// (and the text kept as typed) when it names none.
bool pathfromprefix(t_chooser *x)
{
    short path = 0;
    char file[MAX_FILENAME_CHARS];
    if (path_frompathname(x->prefix->name, &path, file) != 0) return false;
    x->prefixpath = path;
    const char sep = path_getseparator(x->prefix->name);
    const size_t n = std::strlen(x->prefix->name);
    // The scan cuts the prefix off by its length, so the text must end with the separator or
    // relative names would begin with one.
    if (n == 0 || x->prefix->name[n - 1] != sep)
        x->prefix = chooser_sym((std::string(x->prefix->name) + sep).c_str());
    return true;
}

ruv_err setattr_prefix(t_chooser *x, void *, long argc, atom *argv)
{
    // Clearing first means that every early return below leaves no folder set, so the scan cannot
    // use the previous one with a new text.
    clear_prefix(x);
    if (argc <= 0 || !argv) return RUV_ERR_NONE;
    symbol *text = atom_getsym(argv);
    if (!text || !*text->name) return RUV_ERR_NONE;
    // The lookup works on a copy because it writes to the name, and the characters of a symbol are
    // shared by all its users.
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", text->name);
    short found = 0;
    long type = 0;
    const long folder = kFolderType;
    char full[MAX_PATH_CHARS];
    // A folder found by its short name is stored as its full path. Otherwise the text is kept as
    // given and pathfromprefix decides whether it names a folder.
    if (locatefile_extended(name, &found, &type, &folder, 1) == 0 && path_topathname(found, name, full) == 0)
        x->prefix = chooser_sym(full);
    else
        x->prefix = text;
    if (!pathfromprefix(x)) return RUV_ERR_NONE;
    // Collection and file kind must both be empty before the refill, because chooser_dopopulate
    // scans the folder only then. The fields are cleared directly and not through their setters,
    // and the touch reports each change.
    if (*x->collection->name) {
        x->collection = empty();
        object_attr_touch(x, chooser_sym("collection"));
    }
    if (*x->filekind->name) {
        x->filekind = empty();
        object_attr_touch(x, chooser_sym("filekind"));
    }
    chooser_refill(x);
    return RUV_ERR_NONE;
}

ruv_err setattr_prefix_mode(t_chooser *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return RUV_ERR_NONE;
    const long v = static_cast<long>(atom_getlong(argv));
    // Prepending is refused while multiple selection is on, and the previous mode stays in force.
    if (v == CHOOSER_PREFIX_PREPEND && x->multiselect) {
        object_error(&x->b.ob, "cannot use prefix mode 1 with multiple selection");
        return RUV_ERR_GENERIC;
    }
    // Out-of-range values are clamped to the three modes: -3 becomes 0 and 7 becomes 2.
    x->prefix_mode = v <= 0 ? 0 : v > 2 ? 2 : v;
    return RUV_ERR_NONE;
}

// Goes through the attribute, so setattr_prefix does the clearing. With an empty text it returns
// before it touches the other sources or refills, so the setters that call this are not undone and
// the list is not filled twice.
void set_prefix_empty(t_chooser *x)
{
    atom a;
    atom_setsym(&a, empty());
    object_attr_setvalueof(x, chooser_sym("prefix"), 1, &a);
}

ruv_err getattr_collection(t_chooser *x, void *, long *argc, atom **argv)
{
    // Reading the attribute is the moment at which the menu of names is brought up to date.
    refreshcollections();
    char alloc = 0;
    if (ruv_err e = atom_alloc(argc, argv, &alloc)) return e;
    atom_setsym(*argv, x->collection);
    *argc = 1;
    return RUV_ERR_NONE;
}

ruv_err setattr_collection(t_chooser *x, void *, long argc, atom *argv)
{
    symbol *value = empty();
    if (argc > 0 && argv) {
        long size = 0;
        char *text = nullptr;
        // All the atoms are joined into one text, so a collection name with spaces arrives whole
        // even when it is sent as several words.
        if (atom_gettext(argc, argv, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) == RUV_ERR_NONE && text)
            value = chooser_sym(text);
        if (text) sysmem_freeptr(text);
    }
    if (value == x->collection) return RUV_ERR_NONE;
    // Only a non-empty name displaces the other sources. They are cleared before the refill below,
    // so that the list is built from the collection alone.
    if (*value->name && x->prefixpath) set_prefix_empty(x);
    if (*value->name && *x->filekind->name) {
        x->filekind = empty();
        object_attr_touch(x, chooser_sym("filekind"));
    }
    x->collection = value;
    chooser_refill(x);
    return RUV_ERR_NONE;
}

ruv_err setattr_filekind(t_chooser *x, void *, long argc, atom *argv)
{
    refreshfilekinds();
    x->filekind = empty();
    symbol *value = argc > 0 && argv ? atom_getsym(argv) : empty();
    if (!value || !*value->name) return RUV_ERR_NONE;
    x->filekind = value;
    // As with the collection, the competing sources are cleared before the refill. Otherwise
    // query_text would still prefer the collection over the new kind.
    if (*x->collection->name) {
        x->collection = empty();
        object_attr_touch(x, chooser_sym("collection"));
    }
    if (x->prefixpath) set_prefix_empty(x);
    chooser_refill(x);
    return RUV_ERR_NONE;
}

ruv_err getattr_types(t_chooser *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    const long n = x->typecount;
    // Room for at least one atom is requested even when there are no types, while the count
    // reported at the end is then 0.
    if (ruv_err e = atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc)) return e;
    for (long i = 0; i < n; ++i) {
        const auto code = static_cast<uint32_t>(x->types[i]);
        // The reverse of code_of, top byte first: 0x666f6c64 becomes "fold". Padding spaces stay
        // in the text.
        const char text[5] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                              static_cast<char>(code >> 8), static_cast<char>(code), 0};
        atom_setsym(*argv + i, chooser_sym(text));
    }
    *argc = n;
    return RUV_ERR_NONE;
}

ruv_err setattr_types(t_chooser *x, void *, long argc, atom *argv)
{
    x->typecount = 0;
    // Arguments beyond kChooserMaxTypes are ignored, which keeps the writes inside the types
    // array.
    const long n = argv ? std::min(argc, kChooserMaxTypes) : 0;
    for (long i = 0; i < n; ++i)
        if (atom_gettype(argv + i) == atomtype_sym)
            x->types[x->typecount++] = code_of(atom_getsym(argv + i)->name);
    chooser_refill(x);
    return RUV_ERR_NONE;
}

ruv_err setattr_depth(t_chooser *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return RUV_ERR_NONE;
    const long v = static_cast<long>(atom_getlong(argv));
    // A negative depth is ignored, not clamped, and an unchanged one does not cause a new scan.
    if (v < 0 || v == x->depth) return RUV_ERR_NONE;
    x->depth = v;
    chooser_refill(x);
    return RUV_ERR_NONE;
}

// Shared by the on/off attributes that affect which items are listed. field points into x, and the
// list is refilled only when the value really changes.
void set_flag(t_chooser *x, char *field, long argc, atom *argv)
{
    const char v = arg_flag(argc, argv) ? 1 : 0;
    if (v == *field) return;
    *field = v;
    chooser_refill(x);
}

ruv_err setattr_showdotfiles(t_chooser *x, void *, long argc, atom *argv)
{
    set_flag(x, &x->showdotfiles, argc, argv);
    return RUV_ERR_NONE;
}

ruv_err setattr_factorycontent(t_chooser *x, void *, long argc, atom *argv)
{
    set_flag(x, &x->factorycontent, argc, argv);
    return RUV_ERR_NONE;
}

ruv_err setattr_filtertext(t_chooser *x, void *, long argc, atom *argv)
{
    symbol *value = argc > 0 && argv ? atom_getsym(argv) : empty();
    // Symbols are unique for each text, so comparing pointers is enough to detect an unchanged
    // filter.
    if (value == x->filtertext) return RUV_ERR_NONE;
    x->filtertext = value;
    chooser_refill(x);
    return RUV_ERR_NONE;
}

// One row of the attribute table. A negative offset marks an attribute with no field of its own,
// which lives entirely through its getter and setter. A null style leaves the style unset.
struct SourceAttr {
    const char *name, *type;
    long offset;
    method get, set;
    const char *label, *style;
};

void add(ruvclass *c, const SourceAttr &a)
{
    // Most entries map to a field of t_chooser. The types attribute cannot, because its atoms are
    // made from the stored codes on each read.
    object *attr = a.offset >= 0 ? attr_offset_new(a.name, chooser_sym(a.type), 0, a.get, a.set, a.offset)
                                 : attribute_new(a.name, chooser_sym(a.type), 0, a.get, a.set);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        // A rejected attribute is freed here. The properties below are set by name on the class,
        // so they need the attribute to have been added first.
        if (attr) object_free(attr);
        return;
    }
    class_attr_addattr_parse(c, a.name, "save", chooser_sym("long"), 0, "1");
    class_attr_addattr_format(c, a.name, "category", chooser_sym("symbol"), 0, "s", chooser_sym("Files"));
    class_attr_addattr_format(c, a.name, "label", chooser_sym("symbol"), 0, "s", chooser_sym(a.label));
    if (a.style) class_attr_addattr_parse(c, a.name, "style", chooser_sym("symbol"), 0, a.style);
}

}  // namespace

// Setters call this after storing their value, so that the refill sees the new state. With
// autopopulate off the list simply stays as it is.
void chooser_refill(t_chooser *x)
{
    if (x->autopopulate) chooser_dopopulate(x);
}

// Fills the list regardless of autopopulate, which only chooser_refill checks. A collection or
// file kind sends it to the search; otherwise the prefix folder is scanned.
void chooser_dopopulate(t_chooser *x)
{
    long count = 0;
    if (!*x->collection->name && !*x->filekind->name) {
        chooser_clearitems(x);
        // With no folder to scan the list ends up empty, and no "populate" message is sent.
        if (!x->prefixpath) return;
        // The root is resolved once for the whole scan, not at every subfolder.
        const Scan scan{x, x->prefix->name, real_path(x->prefix->name)};
        count = pathpopulate(scan, x->prefix->name, 0, x->prefixpath);
    } else {
        count = dbpopulate(x);
    }
    atom a;
    atom_setlong(&a, count);
    // Sent after the items are in place, so a receiver that reacts to the count finds the finished
    // list.
    outlet_anything(static_cast<outlet *>(x->dumpout), chooser_sym("populate"), 1, &a);
}

#define FIELD(f) static_cast<long>(offsetof(t_chooser, f))

void chooser_addsourceattrs(ruvclass *c)
{
    // Must be set before the menus are refreshed, since the refresh functions write their values
    // to this class.
    s_class = c;
    const SourceAttr attrs[] = {
        {"autopopulate", "char", FIELD(autopopulate), nullptr, chooser_method(setattr_autopopulate),
         " Auto-Populate", "onoff"},
        {"prefix_mode", "long", FIELD(prefix_mode), nullptr, chooser_method(setattr_prefix_mode),
         "Prefix Mode", "enumindex"},
        {"prefix", "symbol", FIELD(prefix), nullptr, chooser_method(setattr_prefix), "Prefix or Folder",
         "filefolder"},
        {"collection", "symbol", FIELD(collection), chooser_method(getattr_collection),
         chooser_method(setattr_collection), "Collection Name", "enum"},
        {"types", "atom", -1, chooser_method(getattr_types), chooser_method(setattr_types), "File Types",
         "text_large"},
        {"filekind", "symbol", FIELD(filekind), nullptr, chooser_method(setattr_filekind), "File Kind",
         "enum"},
        {"depth", "long", FIELD(depth), nullptr, chooser_method(setattr_depth), "Folder Depth", nullptr},
        {"showdotfiles", "char", FIELD(showdotfiles), nullptr, chooser_method(setattr_showdotfiles),
         "Show Dot Files", "onoff"},
        {"factorycontent", "char", FIELD(factorycontent), nullptr, chooser_method(setattr_factorycontent),
         "Include Factory Content", "onoff"},
        {"filtertext", "symbol", FIELD(filtertext), nullptr, chooser_method(setattr_filtertext),
         "Filter Text", "text_onesymbol"},
    };
    for (const SourceAttr &a : attrs) add(c, a);
    // The order of the names must match the mode numbers: 0 Concatenate, 1 Prepend, 2 Ignore.
    class_attr_addattr_parse(c, "prefix_mode", "enumvals", chooser_sym("atom"), 0,
                             "Concatenate Prepend Ignore");
    for (const char *name : {"autopopulate", "showdotfiles", "factorycontent"})
        class_attr_addattr_parse(c, name, "default", chooser_sym("char"), 0, "0");
    for (const char *name : {"prefix_mode", "depth"})
        class_attr_addattr_parse(c, name, "default", chooser_sym("long"), 0, "0");
}

#undef FIELD
