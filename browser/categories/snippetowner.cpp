// The owner of the Snippets category: the snippet files of the index that suit the
// class namespace of the patcher the browser serves, "All" and one filter tab per
// collection holding one of them, and a context-menu item that removes a snippet file.
// Only the user's own snippets can be removed, and only once the user says OK: a file
// elsewhere (built-in or a package's) gets the item disabled and is never deleted.
#include <cstdio>
#include <string>
#include <vector>

#include "browser/categories/listowners.h"
#include "browser/categories/ownerbase.h"
#include "ruv/atom.h"
#include "ruv/categoryowner.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/snippet.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using namespace ruv_owner;

namespace {

// The limit counts the "All" tab, so at most 499 collections get a tab.
constexpr size_t kMaxTabs = 500;
// The preference under which snippet_close stores the results class and stored_results_class finds
// it for the next owner.
const char *const kResultsClassKey = "snippet_categoryowner_resultsclass";

// The namespace condition is set once in snippet_new and goes into both queries. The other strings
// back texts handed out as char pointers or made into symbols, and each is overwritten by the next
// call that uses it.
struct SnippetState {
    std::string namespace_condition;
    std::string sql, display, details, item;
};

// The base stays first, because the owner is cast to and from it. loaded says that the collection
// list has been gathered, closed that snippet_close has run since then, and dirty that a
// collection changed while the browser was open, so that the list must be dropped at the next
// close.
struct SnippetOwner {
    OwnerBase base;
    char loaded, closed, dirty;
    linklist *collections;  // names of the collections holding a listed snippet
    SnippetState *state;
};

ruvclass *g_class = nullptr;

// Snippets of a code-generator or scripting patcher name its type in their `_meta`;
// a standard patcher's have none.
std::string namespace_condition(symbol *classnamespace)
{
    // For "dsp.yaz" the condition looks for a colon, a space and the quoted word "yazaudio"
    // anywhere in the _meta text.
    struct Typed {
        const char *classnamespace, *type;
    } const kTyped[] = {{"dsp.yaz", "yazaudio"}, {"tzl.yaz", "yaztazzle"}, {"kesta", "kesta"}};
    // Symbols are unique, so comparing pointers compares the names.
    for (const Typed &t : kTyped)
        if (classnamespace == gensym(t.classnamespace))
            return std::string("AND (_meta LIKE '%: \"") + t.type + "\"%') ";
    // Any namespace outside the table, a null one included, is treated as a standard patcher.
    return "AND (_meta IS NULL) ";
}

// A text of the metadata, stored as a symbol or a string.
const char *meta_text(dictionary *meta, const char *key)
{
    symbol *s = nullptr;
    if (!meta) return nullptr;
    // The symbol form is tried first and the string form second; null means that the key holds
    // neither, or that there is no metadata.
    if (dictionary_getsym(meta, gensym(key), &s) == 0 && s) return s->name;
    const char *text = nullptr;
    if (dictionary_getstring(meta, gensym(key), &text) == 0) return text;
    return nullptr;
}

// The full path text of a result entry's file ("path/filename"), or empty.
std::string entry_file(dictionary *entry)
{
    // The folder is the "path" that snippet_filter stored in the row's metadata. The folder
    // "C:/snips" and the file name "a.txt" give "C:/snips/a.txt"; without a folder the result is
    // empty, which callers take as no file.
    const char *folder = meta_text(entry_metadata(entry), "path");
    if (!folder) return std::string();
    return std::string(folder) + "/" + sym_or_empty(entry, "filename")->name;
}

dictionary *browser_row(object *browser, long row)
{
    // Without a browser there is no row to ask for. The row number travels as a pointer-sized
    // argument of the untyped call.
    if (!browser) return nullptr;
    return static_cast<dictionary *>(
        object_method(browser, gensym("getnthresult"), reinterpret_cast<void *>(row)));
}

// True when the row's file resolves into the user's snippet folder, so that it may
// be removed; its folder and name are written then.
bool removable(dictionary *entry, short *folder, char *name)
{
    const std::string full = entry_file(entry);
    // The folder and name may be unwritten when this returns false, so callers must not use them
    // then.
    if (full.empty() || path_frompathname(full.c_str(), folder, name) != 0) return false;
    // The folder decides, not the file: a folder that is not read-only lets its snippets be
    // removed.
    return snippet_pathisreadonly(*folder) == 0;
}

// Forgets the gathered collections. With loaded cleared, the next snippet_basequery hands out its
// query again; the new empty list keeps the pointer usable for the tabs until then.
void teardown(SnippetOwner *x)
{
    if (!x->loaded) return;
    linklist_chuck(x->collections);
    x->collections = linklist_new();
    x->loaded = 0;
}

void snippet_basequery(SnippetOwner *x, long n, char **sql)
{
    // One query per gathering: null for other n, and null while the list from an earlier run still
    // stands.
    if (n != 0 || x->loaded) {
        *sql = nullptr;
        return;
    }
    SnippetState &s = *x->state;
    // The conditions match those of snippet_query, so that the tabs come from the same set of
    // snippets as the rows. Change both together.
    s.sql =
        "SELECT _filename, _path, _text FROM _things WHERE (_status = '' AND _kind IS 'snippetfile' AND "
        "_path NOT LIKE 'Q31:/snippets/%'  " +
        s.namespace_condition + ") ";
    *sql = s.sql.data();
}

void snippet_baseresult(SnippetOwner *x, long, long, long fieldcount, char **fields)
{
    if (fieldcount < 2 || !fields[0] || !fields[1]) return;
    short folder = 0;
    char name[MAX_PATH_CHARS];
    const std::string full = std::string(fields[1]) + "/" + fields[0];
    // The lookup serves as a test here, its folder and name being unused: an index row whose file
    // cannot be found adds no collection.
    if (path_frompathname(full.c_str(), &folder, name) != 0) return;
    categoryowner_testcollectionmembership(&x->base.ob, gensym(fields[0]), x->collections);
}

// Ends a gathering. The list is sorted before it counts as loaded, and clearing closed makes
// snippet_notify put off any reset until the browser closes.
void snippet_finalize(SnippetOwner *x)
{
    categoryowner_sortcollectionlist(x->collections);
    x->loaded = 1;
    x->closed = 0;
}

void snippet_filtertab(SnippetOwner *x, dictionary **tabs)
{
    std::vector<symbol *> labels{gensym_tr("All")};
    // labels already holds "All", so the collection with list index i lands on tab i + 1.
    for (long i = 0, n = linklist_getsize(x->collections); i < n && labels.size() < kMaxTabs; ++i)
        labels.push_back(static_cast<symbol *>(linklist_getindex(x->collections, i)));
    *tabs = tabs_dictionary(labels);
}

void snippet_ouc_dictionary(SnippetOwner *x, long tab, long, dictionary **extra)
{
    // The reverse of snippet_filtertab: tab 1 is list index 0. "All" and tabs beyond the list pass
    // null and get an empty dictionary.
    const bool collection = tab >= 1 && tab <= linklist_getsize(x->collections);
    *extra = category_extra(collection ? static_cast<symbol *>(linklist_getindex(x->collections, tab - 1))
                                       : nullptr);
}

void snippet_query(SnippetOwner *x, symbol *text, dictionary *, char **sql)
{
    string *condition = string_new("");
    categoryowner_setfiltercondition(condition, gensym("_filename"), text, 0);
    SnippetState &s = *x->state;
    // snippet_filter reads these columns by position: 0 the file name, 1 the folder, 2 the
    // description.
    s.sql = std::string(
                "SELECT _filename, _path, _desc, _text FROM _things WHERE (_status = '' AND _kind IS "
                "'snippetfile' ") +
            string_getptr(condition) + " AND _status = '' AND _path NOT LIKE 'Q31:/snippets/%'  " +
            s.namespace_condition + ") ORDER BY _filename";
    // The statement holds its own copy of the condition's text by now.
    object_free(condition);
    *sql = s.sql.data();
}

void snippet_filter(SnippetOwner *x, long, long fieldcount, char **fields, dictionary *extra,
                    char **displayname, char *skip, dictionary **metadata, symbol **kind)
{
    const char *filename = fieldcount > 0 && fields[0] ? fields[0] : "";
    symbol *category = sym_or_empty(extra, "category");
    // On the "All" tab the category is the empty symbol and the test is passed over. A row outside
    // the chosen collection is skipped before its metadata dictionary is made, so none is left
    // behind.
    if (*category->name && !categoryowner_isfileincollection(gensym(filename), category)) {
        *skip = 1;
        return;
    }
    // "kick.v2.txt" is shown as "kick.v2". The name points into the state and is overwritten by
    // the next row.
    x->state->display = before_last_dot(filename);
    *displayname = x->state->display.data();
    *kind = gensym("snippetfile");
    *metadata = dictionary_new();
    // entry_file later joins this folder to the file name, so opening, the menu item and removal
    // all depend on this key.
    dictionary_appendsym(*metadata, gensym("path"), gensym(fieldcount > 1 && fields[1] ? fields[1] : ""));
    dictionary_appendsym(*metadata, gensym("description"),
                         gensym(fieldcount > 2 && fields[2] ? fields[2] : ""));
}

void snippet_makedetails(SnippetOwner *x, dictionary *entry, char **text, char *mustfree)
{
    std::string &d = x->state->details;
    d = "<b>" + markup_escaped(sym_or_empty(entry, "filename")->name) + "</b> ";
    if (dictionary *meta = entry_metadata(entry)) {
        long ac = 0;
        atom *av = nullptr;
        // One number is enough: 640 and 480 give "(640 x 480)", while 640 alone gives "(640 x 0)".
        if (dictionary_getatoms(meta, gensym("dimensions"), &ac, &av) == 0 && ac >= 1) {
            // Two 64-bit numbers take at most 20 characters each and the rest 5, so 46 with the
            // terminator fit.
            char size[64];
            std::snprintf(size, sizeof size, "(%lld x %lld)", static_cast<long long>(atom_getlong(av)),
                          static_cast<long long>(ac > 1 ? atom_getlong(av + 1) : 0));
            d += size;
        }
        // The folder is escaped like the name, since the details text is markup.
        if (const char *path = meta_text(meta, "path")) d += "<br />" + markup_escaped(path);
    }
    *text = d.data();
    *mustfree = 0;
}

void snippet_results_customize(SnippetOwner *, object *view)
{
    if (!view) return;
    object_attr_setlong(view, gensym("itemsize"), 120);
    object_attr_setlong(view, gensym("centeringmode"), 0);
    object_attr_setlong(view, gensym("scalingmode"), 1);
    // Four components of 1 make an opaque white behind the images.
    double white[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(view, gensym("imagebgcolor"), 4, white);
}

void snippet_getname(SnippetOwner *, object *browser, long row, symbol *name, symbol **out)
{
    // A row with a folder is named by its full path, which tells apart files of one name in
    // different folders; otherwise the name passed in is returned unchanged.
    const std::string full = entry_file(browser_row(browser, row));
    *out = full.empty() ? name : gensym(full.c_str());
}

void snippet_getresultinfo(SnippetOwner *, long, dictionary *, char **info)
{
    *info = nullptr;
}

void snippet_viewcontrol(SnippetOwner *, symbol **first, symbol **second)
{
    *first = gensym_tr("View by Preview");
    *second = gensym_tr("View by Name");
}

// One item, "Remove <name>"; written with a leading "(" (a disabled item) when the
// row's file is not one of the user's snippets.
void snippet_getcontextmenu(SnippetOwner *x, object *browser, long row, long *count, symbol ***items)
{
    dictionary *entry = browser_row(browser, row);
    char label[MAX_PATH_CHARS + 64];
    // The 64 extra characters leave room for the translated words around the name; snprintf cuts
    // off anything longer.
    std::snprintf(label, sizeof label, str_tr("Remove %s"), sym_or_empty(entry, "displayname")->name);
    short folder = 0;
    char name[MAX_PATH_CHARS];
    // A removable "kick" reads "Remove kick" and any other "(Remove kick". The folder and name
    // that removable writes are not needed here.
    x->state->item = (removable(entry, &folder, name) ? "" : "(") + std::string(label);
    *items = static_cast<symbol **>(sysmem_newptr(sizeof(symbol *)));
    (*items)[0] = gensym(x->state->item.c_str());
    *count = 1;
}

void snippet_contextmenu(SnippetOwner *, object *browser, long row, long)
{
    dictionary *entry = browser_row(browser, row);
    short folder = 0;
    char name[MAX_PATH_CHARS];
    // Tested again rather than relying on the disabled item, because this method can be called
    // whatever the menu showed.
    if (!removable(entry, &folder, name)) return;
    char question[MAX_PATH_CHARS + 64];
    std::snprintf(question, sizeof question, str_tr("Remove %s"), sym_or_empty(entry, "displayname")->name);
    const std::string full = entry_file(entry);
    // The question shows the full path, so the user sees which file is meant. Any answer other
    // than 1, the OK button, leaves the file alone.
    if (advise_explain(question, full.c_str(), str_tr("OK"), str_tr("Cancel"), nullptr) != 1) return;
    // Deletes by the folder and name that removable resolved, not by the label, which lacks the
    // file's ending.
    path_deletefile(name, folder);
}

void snippet_notify(SnippetOwner *x, symbol *, symbol *message, object *sender, void *data)
{
    // The shared helper decides whether the notice concerns this owner's collections; anything
    // else is dropped here.
    if (!categoryowner_handlecollectionnotify(&x->base.ob, sender, message, data)) return;
    // After a close nobody is using the tabs and the list can go at once. While the browser is
    // open the tab numbers must keep their meaning for snippet_ouc_dictionary, so the change is
    // just noted.
    if (x->closed)
        teardown(x);
    else
        x->dirty = 1;
}

void snippet_close(SnippetOwner *x)
{
    x->closed = 1;
    // Carries out the reset that snippet_notify put off while the browser was open.
    if (x->dirty) {
        teardown(x);
        x->dirty = 0;
    }
    if (dictionary *prefs = simpleprefs_dictionary()) {
        symbol *key = gensym(kResultsClassKey);
        // The old entry is removed first, so that the key holds just the class in use at this
        // close.
        if (dictionary_hasentry(prefs, key)) dictionary_deleteentry(prefs, key);
        dictionary_appendsym(prefs, key, x->base.results_classname);
        simpleprefs_changed();
    }
}

void no_preview(SnippetOwner *, object *, void **component)
{
    *component = nullptr;
}

symbol *stored_results_class()
{
    symbol *s = nullptr;
    dictionary *prefs = simpleprefs_dictionary();
    // No preferences, no entry and an empty name all lead to the photo grid.
    if (prefs && dictionary_getsym(prefs, gensym(kResultsClassKey), &s) == 0 && s && *s->name) return s;
    return gensym("photogrid");
}

object *snippet_new(symbol *, symbol *classnamespace)
{
    static const OwnerLook kLook = {
        20, 60, "Snippets", "snippets", "kind:snippet factory:true", "", "snippetfile", 0};
    auto *x = reinterpret_cast<SnippetOwner *>(owner_new(g_class, kLook));
    if (!x) return nullptr;
    // Replaces whatever owner_new set, so the view the user last closed with comes back.
    x->base.results_classname = stored_results_class();
    x->collections = linklist_new();
    x->state = new SnippetState;
    x->state->namespace_condition = namespace_condition(classnamespace);
    // Comes last, so that a notice finds the list and the state in place.
    owner_follow_collections(x);
    return &x->base.ob;
}

}  // namespace

void snippet_categoryowner_initclass()
{
    if (g_class) return;
    g_class = owner_class("snippet_categoryowner", sizeof(SnippetOwner), true);
    // Without a class the category is not registered, so snippet_new is not offered with a null
    // class.
    if (!g_class) return;
    owner_methods(g_class, {
                               {reinterpret_cast<method>(no_preview), "createpreviewcomponent"},
                               {reinterpret_cast<method>(snippet_makedetails), "makedetails"},
                               {reinterpret_cast<method>(snippet_filtertab), "filtertab"},
                               {reinterpret_cast<method>(snippet_ouc_dictionary), "ouc_dictionary"},
                               {reinterpret_cast<method>(snippet_basequery), "basequery"},
                               {reinterpret_cast<method>(snippet_baseresult), "baseresult"},
                               {reinterpret_cast<method>(snippet_finalize), "finalize"},
                               {reinterpret_cast<method>(snippet_query), "query"},
                               {reinterpret_cast<method>(snippet_filter), "filter"},
                               {reinterpret_cast<method>(snippet_results_customize), "results_customize"},
                               {reinterpret_cast<method>(snippet_getname), "getname"},
                               {reinterpret_cast<method>(snippet_getresultinfo), "getresultinfo"},
                               {reinterpret_cast<method>(snippet_viewcontrol), "viewcontrol"},
                               {reinterpret_cast<method>(snippet_getcontextmenu), "getcontextmenu"},
                               {reinterpret_cast<method>(snippet_contextmenu), "contextmenu"},
                               {reinterpret_cast<method>(snippet_notify), "notify"},
                               {reinterpret_cast<method>(snippet_close), "close"},
                           });
    categoryowner_register(gensym("browser_snippet"), reinterpret_cast<method>(snippet_new));
}
