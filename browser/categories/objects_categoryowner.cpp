// The Objects category of the file browser: the object classes the file index knows,
// one filter tab per package with subcategories drawn from the classes' tags, a check
// box that shows or hides the mathematical operators, and a details line with a
// class's digest; beside it the export of the same object list as comma-separated
// lines. SQL, details and lines are built in growing strings, so no name, tag or
// digest is ever cut. Main thread only.
#include "browser/categories/objects_categoryowner.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "browser/categories/ownerbase.h"
#include "browser/db/sql_literal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

using ruv_db::like_body;
using ruv_db::sql_literal;

// Fills the category in two passes, then answers queries from what they gathered. Base query 0
// collects package names, base query n the tags of package n, and finalize turns both into the
// filter tabs; after that no base query is offered. Package order is the shared key: base query n,
// tab n and position n - 1 mean the same package. A chosen tab goes out as a dictionary with a
// category and a subcategory, which the query handler reads back to build its SQL. The check box
// changes one flag and asks the browser to query again.
constexpr size_t kMaxTagBytes = 255;

// Its place in the vector is fixed once made. The table fills while tag rows arrive; sorted stays
// empty until objects_finalize copies the table's keys into it.
struct Package {
    symbol *name;
    hashtab *subcategories;  // subcategory name -> the tag it came from
    std::vector<symbol *> sorted;
};

// Comes from object_alloc as a block of sizeof bytes, so no C++ constructor or destructor runs:
// members must be plain data or pointers, and the package list is therefore a pointer with its own
// new and delete. ob has to stay first, as objects_new returns its address as the object.
struct ObjectsOwner {
    object ob;
    atom_long rowheight;
    atom_long detailsheight;
    symbol *label;
    symbol *description;
    symbol *omnistring;
    symbol *prefix;
    // The class of the last entry given to objects_makedetails; help and ref open it and do
    // nothing while it is null.
    symbol *currentclass;
    symbol *kind;
    dictionary *filtertabs;
    std::vector<Package> *packages;
    hashtab *packageindex;  // package name -> position
    // Not owned. Stored at each layout so that objects_notify has somewhere to send the new query.
    object *browser;
    symbol *rolename;
    object *checkbox;
    object *checkboxlabel;
    object *patcher;
    char loaded;
    char operators;
    char multiselect;
};

ruvclass *g_class = nullptr;
// Package names of the first base query, until the tabs are built.
std::vector<symbol *> *g_collected = nullptr;
// The texts handed out: each valid until the next call of the same message.
std::string g_basesql, g_querysql, g_displayname, g_details;

// gensym yields one symbol per text, which is why is_all and objects_notify can compare by
// pointer.
symbol *S(const char *text)
{
    return gensym(text);
}

// The bytes of text that fit in at most `limit` bytes without splitting a character.
size_t utf8_prefix(std::string_view text, size_t limit)
{
    if (text.size() <= limit) return text.size();
    // Reading text[n] stays in range because the text is longer than limit here. With limit 255
    // and a two-byte character at bytes 254 and 255, byte 255 is a continuation byte, so n steps
    // back to 254 and the character is left out whole.
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::string capitalised(std::string text)
{
    // Only ASCII a to z change; a name that starts with a digit or a multi-byte character is kept
    // as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string like(const char *column, const std::string &pattern, bool negated = false)
{
    // The C++ literal yields a single backslash in the SQL, so a backslash before a percent sign
    // or underscore in the pattern makes that sign literal. sql_literal does the quoting, so
    // callers pass the bare pattern.
    return std::string(column) + (negated ? " NOT LIKE " : " LIKE ") + sql_literal(pattern) + " ESCAPE '\\'";
}

// The rows that count as object classes: no status, kind object, a class file or none.
constexpr const char *kObjectRows = "_kind = 'object' AND (_type IS NULL OR _type = 'iLaX') AND _status = ''";

// A missing dictionary and a missing key both give null, which is_all then reads as no
// restriction.
symbol *extra_sym(dictionary *extra, const char *key)
{
    symbol *s = nullptr;
    if (!extra || dictionary_getsym(extra, S(key), &s) != 0) return nullptr;
    return s;
}

bool is_all(symbol *s)
{
    return !s || s == gensym_tr("All");
}

// ---- packages and subcategories --------------------------------------------------

void make_packages(ObjectsOwner *x)
{
    // Runs once per owner, on the first tag row or in objects_finalize, and freezes the names
    // gathered so far, so the rows of base query 0 must all be in by then. With no names the
    // vector and index are still made, empty, for the code that follows.
    if (x->packages) return;
    x->packages = new std::vector<Package>;
    x->packageindex = hashtab_new(0);
    if (!g_collected) return;
    for (symbol *name : *g_collected) {
        // The size is read before push_back, so it is the position the package is about to take: 0
        // for the first.
        hashtab_storelong(x->packageindex, name, static_cast<atom_long>(x->packages->size()));
        x->packages->push_back({name, hashtab_new(0), {}});
    }
}

void collect_package(const char *name)
{
    // Skipped names take no number: base query n counts the entries of g_collected, not the rows
    // of base query 0.
    if (!name || !*name || !std::strcmp(name, "testpackage")) return;
    if (!g_collected) g_collected = new std::vector<symbol *>;
    g_collected->push_back(S(name));
}

bool holds(std::string_view text, const char *word)
{
    return text.find(word) != std::string_view::npos;
}

void collect_tag(Package &p, std::string_view tag)
{
    const std::string_view package = p.name->name;
    // A tag that only repeats the package name says nothing new and is dropped, as is a tag
    // holding one of the three words below inside any other package: "Gub mixing" is skipped under
    // "Ruv" but kept under "Gub". The match is case-sensitive and finds the word anywhere in the
    // tag.
    if (package == "Ruv for Vell" || tag == package) return;
    if ((holds(tag, "Gub") && package != "Gub") || (holds(tag, "Ruv") && package != "Ruv") ||
        (holds(tag, "Tazzle") && package != "Tazzle"))
        return;
    std::string name;
    // The label is what follows the package name, without leading spaces: under "Ruv", the tag
    // "Ruv filters" becomes "Filters". A tag without the package name is only capitalised, so
    // "filters" gives the same label.
    const size_t at = tag.find(package);
    if (at != std::string_view::npos) {
        std::string_view rest = tag.substr(at + package.size());
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        name = capitalised(std::string(rest));
    } else {
        name = capitalised(std::string(tag));
    }
    symbol *key = S(name.c_str());
    void *known = nullptr;
    // The first tag to produce a label keeps it. The table stores the tag as read, not the label,
    // because objects_query has to search _tags for the original text.
    if (hashtab_lookup(p.subcategories, key, &known) != 0)
        hashtab_storesym(p.subcategories, key, S(std::string(tag).c_str()));
}

void collect_tags(ObjectsOwner *x, long n, const char *tags)
{
    make_packages(x);
    // n is 1-based here, as 0 is the package query; a number outside the package list or a null
    // tag field adds nothing.
    if (n < 1 || n > static_cast<long>(x->packages->size()) || !tags) return;
    Package &p = (*x->packages)[static_cast<size_t>(n - 1)];
    std::string_view all(tags);
    // Splits at commas without copying the list. "a,,b" gives "a" and "b", the empty piece being
    // skipped; the last piece has no comma after it and ends the loop.
    while (!all.empty()) {
        const size_t comma = all.find(',');
        std::string_view tag = all.substr(0, comma);
        // A cut tag still finds its rows, because objects_query matches tags by their beginning.
        tag = tag.substr(0, utf8_prefix(tag, kMaxTagBytes));
        if (!tag.empty()) collect_tag(p, tag);
        if (comma == std::string_view::npos) break;
        all.remove_prefix(comma + 1);
    }
}

dictionary *tab_of(symbol *label, const std::vector<symbol *> *subcategories)
{
    dictionary *tab = dictionary_new();
    dictionary_appendsym(tab, S("label"), label);
    if (subcategories) {
        // One slot more than the subcategories: "All" sits at index 0 and subcategory i at i + 1,
        // the numbering objects_ouc_dictionary undoes.
        std::vector<atom> av(subcategories->size() + 1);
        atom_setsym(&av[0], gensym_tr("All"));
        for (size_t i = 0; i < subcategories->size(); ++i) atom_setsym(&av[i + 1], (*subcategories)[i]);
        dictionary_appendatoms(tab, S("subcategories"), static_cast<long>(av.size()), av.data());
    }
    return tab;
}

void objects_finalize(ObjectsOwner *x)
{
    if (x->loaded) return;
    // Needed when no tag row ever arrived; otherwise the packages exist already and this returns
    // at once.
    make_packages(x);
    atomarray *tabs = atomarray_new(0, nullptr);
    // Makes the array free the tab dictionaries along with itself, as nothing else here keeps a
    // pointer to them.
    atomarray_flags(tabs, ATOMARRAY_FLAG_FREECHILDREN);
    atom a;
    atom_setobj(&a, tab_of(gensym_tr("All"), nullptr));
    atomarray_appendatom(tabs, &a);
    for (Package &p : *x->packages) {
        long count = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(p.subcategories, &count, &keys);
        // The keys are copied first because the array from hashtab_getkeys is ours to free. An
        // empty table leaves keys null and sorted empty.
        p.sorted.assign(keys, keys + count);
        if (keys) sysmem_freeptr(keys);
        if (!p.sorted.empty()) symbolarray_sort(static_cast<long>(p.sorted.size()), p.sorted.data());
        // Packages keep the order in which they were collected; only their subcategories are
        // sorted. Sorting the packages here would break the positions in packageindex.
        atom_setobj(&a, tab_of(p.name, &p.sorted));
        atomarray_appendatom(tabs, &a);
    }
    x->filtertabs = dictionary_new();
    dictionary_appendatomarray(x->filtertabs, S("tabs"), reinterpret_cast<object *>(tabs));
    dictionary_appendlong(x->filtertabs, S("defaultvalue"), 0);
    // The packages hold these symbols by now. Clearing the pointer lets another owner start its
    // own collection from nothing.
    delete g_collected;
    g_collected = nullptr;
    x->loaded = 1;
}

// ---- the owner's messages --------------------------------------------------------

void objects_basequery(ObjectsOwner *x, long n, char **sql)
{
    *sql = nullptr;
    // *sql stays null once the tabs are built, and also for an n past the last collected package.
    if (x->loaded) return;
    if (n == 0) {
        g_basesql =
            "SELECT DISTINCT _package FROM _things WHERE _status = '' AND _kind = 'object' AND (_type IS "
            "NULL OR  "
            "_type = 'iLaX') GROUP BY LOWER(_package)";
    } else if (g_collected && n <= static_cast<long>(g_collected->size())) {
        // The name from row n - 1 goes through sql_literal, so a quote in a package name does not
        // end the SQL string.
        g_basesql =
            "SELECT _tags FROM _things WHERE _status = '' AND _kind = 'object' AND (_type IS NULL OR "
            "_type = 'iLaX') AND _package = " +
            sql_literal((*g_collected)[static_cast<size_t>(n - 1)]->name);
    } else {
        return;
    }
    *sql = g_basesql.data();
}

void objects_baseresult(ObjectsOwner *x, long n, long, long fieldcount, char **fields)
{
    const char *first = fieldcount > 0 && fields ? fields[0] : nullptr;
    if (n == 0)
        collect_package(first);
    else
        collect_tags(x, n, first);
}

void objects_query(ObjectsOwner *x, symbol *text, dictionary *extra, char **sql)
{
    std::string package, subcategory, operators;
    symbol *category = extra_sym(extra, "category");
    // Each condition brings its own leading AND and stays empty when it does not apply, so the
    // pieces can be joined in one fixed line below.
    if (!is_all(category)) package = "AND _package = " + sql_literal(category->name);

    string *filter = string_new("");
    categoryowner_setfiltercondition(filter, S("_name"), text, 1);

    symbol *sub = extra_sym(extra, "subcategory");
    void *where = nullptr;
    if (!is_all(sub) && !is_all(category) && x->packageindex &&
        hashtab_lookup(x->packageindex, category, &where) == 0) {
        // The stored position comes back in the pointer itself. Position 0 looks like a null
        // pointer, so only the return code of the lookup tells whether the package was found.
        const Package &p = (*x->packages)[static_cast<size_t>(reinterpret_cast<atom_long>(where))];
        symbol *tag = nullptr;
        // Goes from the label back to the tag. For "Filters" stored with "Ruv filters", the
        // condition looks for "Ruv filters" at the start of _tags or right after a comma, the two
        // places where a tag can begin in the list.
        if (hashtab_lookupsym(p.subcategories, sub, &tag) == 0 && tag) {
            const std::string body = like_body(tag->name);
            subcategory =
                "AND (" + like("_tags", body + "%") + " OR " + like("_tags", "%," + body + "%") + ")";
        }
    }
    // With the flag off, rows whose tag begins with Operator or Math drop out: "Filters,Math" is
    // excluded, while "Filters,Audio Math" stays because no tag in it starts with either word.
    if (!x->operators)
        operators =
            "AND (_tags NOT LIKE 'Operator%' AND _tags NOT LIKE '%,Operator%' AND _tags NOT LIKE "
            "'Math%' AND _tags NOT LIKE '%,Math%')";
    g_querysql = std::string("SELECT _name FROM _things WHERE ") + kObjectRows + " " + package + " " +
                 string_getptr(filter) + " " + subcategory + " " + operators + " ORDER BY _name";
    // Freed only after its text has been copied into g_querysql.
    object_free(filter);
    *sql = g_querysql.data();
}

void objects_filter(ObjectsOwner *, long, long, char **fields, dictionary *, char **displayname, char *,
                    dictionary **, symbol **kind)
{
    g_displayname = fields && fields[0] ? fields[0] : "";
    *displayname = g_displayname.data();
    *kind = S("object");
}

// Hands out the owner's own dictionary, which objects_free releases; null until objects_finalize
// has run.
void objects_filtertab(ObjectsOwner *x, dictionary **tabs)
{
    *tabs = x->filtertabs;
}

void objects_ouc_dictionary(ObjectsOwner *x, long tab, long subtab, dictionary **out)
{
    dictionary *d = dictionary_new();
    const long count = x->packages ? static_cast<long>(x->packages->size()) : 0;
    // Tab 2 with subtab 3 means packages[1] and sorted[2]. The keys written are the ones
    // objects_query reads from its extra dictionary. A tab out of range gives an empty dictionary,
    // a subtab out of range only the category.
    if (tab >= 1 && tab <= count) {
        const Package &p = (*x->packages)[static_cast<size_t>(tab - 1)];
        dictionary_appendsym(d, S("category"), p.name);
        if (subtab == 0)
            dictionary_appendsym(d, S("subcategory"), gensym_tr("All"));
        else if (subtab >= 1 && subtab <= static_cast<long>(p.sorted.size()))
            dictionary_appendsym(d, S("subcategory"), p.sorted[static_cast<size_t>(subtab - 1)]);
    } else if (tab == 0) {
        dictionary_appendsym(d, S("category"), gensym_tr("All"));
    }
    *out = d;
}

// The leading "All" that tab_of adds is not counted: three sorted subcategories give 3. The first
// tab and any number out of range give 0.
void objects_submenucount(ObjectsOwner *x, long tab, long *count)
{
    const long packages = x->packages ? static_cast<long>(x->packages->size()) : 0;
    *count = tab >= 1 && tab <= packages
                 ? static_cast<long>((*x->packages)[static_cast<size_t>(tab - 1)].sorted.size())
                 : 0;
}

// The class's digest from its reference page, empty without one; reffile likewise.
void class_info(symbol *name, std::string *digest, std::string *reffile)
{
    // Both strings are copied before the dictionary is freed, and are left untouched when the page
    // or key is missing. Pass null for the one not wanted.
    dictionary *info = object_refpage_get_class_info_fromclassname_ex(S("box"), name);
    if (!info) return;
    symbol *s = nullptr;
    if (digest && dictionary_getsym(info, S("digest"), &s) == 0 && s) *digest = s->name;
    if (reffile && dictionary_getsym(info, S("reffile"), &s) == 0 && s) *reffile = s->name;
    object_free(info);
}

void objects_makedetails(ObjectsOwner *x, dictionary *entry, char **text, char *mustfree)
{
    *mustfree = 0;
    // The text stays in this buffer, hence mustfree 0. An entry without a filename gives an empty
    // text and leaves currentclass as it was.
    g_details.clear();
    symbol *name = nullptr;
    if (entry && dictionary_getsym(entry, S("filename"), &name) == 0 && name) {
        x->currentclass = name;
        std::string digest;
        class_info(name, &digest, nullptr);
        g_details = "<b>" + ruv_owner::markup_escaped(name->name) + "</b> - " + digest;
    }
    *text = g_details.data();
}

void objects_help(ObjectsOwner *x, symbol *, long, atom *)
{
    if (x->currentclass) classname_openhelp(x->currentclass->name);
}

void objects_ref(ObjectsOwner *x, symbol *, long, atom *)
{
    if (x->currentclass) classname_openrefpage(x->currentclass->name);
}

void objects_createpreviewcomponent(ObjectsOwner *, object *, void **component)
{
    *component = nullptr;
}

// ---- the operator check box ------------------------------------------------------

void set_checkbox(ObjectsOwner *x)
{
    object_method_long(x->checkbox, S("set"), x->operators ? 1 : 0, nullptr);
}

void objects_option_layout(ObjectsOwner *x, object *browser, object *patcher, object *, rect *area)
{
    x->browser = browser;
    // Layout can run again while the box exists; then only its state is brought up to date and no
    // second box is made.
    if (x->checkbox) {
        set_checkbox(x);
        return;
    }
    if (!patcher || !area) return;
    // A radiogroup of one item with itemtype 1 acts as a single check box. For an area at 100, 10
    // the box lands at 105, 12 and its label at 123, 12.
    x->checkbox =
        newobject_sprintf(patcher,
                          "@ruvclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f %.2f %.2f %.2f "
                          "@bgcolor 0 0 0 0",
                          area->x + 5, area->y + 2, 24.0, 24.0);
    if (!x->checkbox) return;
    x->patcher = patcher;
    jcolor_linkcolor(x->checkbox, S("toolbar_enabled_off"), S("activecolor"));
    symbol *font = preferences_getsystemfontname();
    // The arguments are parsed from one string, so a font name or translated label with spaces has
    // to pass through mayquote to remain one value.
    x->checkboxlabel = newobject_sprintf(
        patcher, "@ruvclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 @fontname %s @text %s",
        area->x + 23, area->y + 2, 115.0, 24.0, mayquote(font ? font->name : "Arial"),
        mayquote(str_tr("Show Math Operators")));
    if (x->checkboxlabel) jcolor_linkcolor(x->checkboxlabel, S("toolbar_enabled_off"), S("textcolor"));
    set_checkbox(x);
    // Attached after the first set, so that setting the initial state does not come back as a
    // "modified" notice and start a query.
    object_attach_byptr_register(x, x->checkbox, S("box"));
}

void forget_checkbox(ObjectsOwner *x)
{
    if (x->checkbox) {
        // Detached before deletion, so the box's own "free" notice does not reach objects_notify
        // while it is being removed.
        object_detach_byptr(x, x->checkbox);
        jpatcher_deleteobj(reinterpret_cast<jpatcher *>(x->patcher), x->checkbox);
    }
    // The label goes with its box, so that the next layout does not stack a second one.
    if (x->checkboxlabel) jpatcher_deleteobj(reinterpret_cast<jpatcher *>(x->patcher), x->checkboxlabel);
    // Clearing all three makes a repeated call do nothing, which matters because both close and
    // free come through here.
    x->checkbox = x->checkboxlabel = x->patcher = nullptr;
}

void objects_notify(ObjectsOwner *x, symbol *, symbol *message, object *sender, void *)
{
    if (!x->checkbox || sender != x->checkbox) return;
    if (message == S("free")) {
        // The box is going away by itself; keeping the pointer would make forget_checkbox detach
        // and delete a dead object.
        x->checkbox = nullptr;
        return;
    }
    if (message != S("modified")) return;
    long ac = 0;
    atom *av = nullptr;
    object_getvalueof(x->checkbox, &ac, &av);
    // The box reports its state as a list with one value per item; an empty list counts as off.
    // The flag is set before "sendquery", as objects_query reads it while building the SQL.
    x->operators = ac > 0 && atom_getlong(av) != 0;
    if (av) sysmem_freeptr(av);
    if (x->browser) object_method(x->browser, S("sendquery"));
}

void objects_close(ObjectsOwner *x)
{
    forget_checkbox(x);
}

// ---- life ------------------------------------------------------------------------

object *objects_new(symbol *, symbol *)
{
    auto *x = static_cast<ObjectsOwner *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->rowheight = 22;
    x->detailsheight = 60;
    x->label = gensym_tr("Objects");
    x->description = gensym_tr("objects");
    x->omnistring = S("kind:object factory:true");
    x->prefix = S("");
    x->currentclass = nullptr;
    x->kind = S("object");
    x->filtertabs = nullptr;
    x->packages = nullptr;
    x->packageindex = nullptr;
    x->browser = nullptr;
    x->rolename = S("object");
    x->checkbox = x->checkboxlabel = x->patcher = nullptr;
    x->loaded = 0;
    // Operators start hidden, and set_checkbox shows the box unticked to match.
    x->operators = 0;
    x->multiselect = 0;
    return &x->ob;
}

void objects_free(ObjectsOwner *x)
{
    cpost("objects_categoryowner_free\n");
    forget_checkbox(x);
    // The subcategory tables are reachable only through the vector, so they are freed before it is
    // deleted.
    if (x->packages)
        for (Package &p : *x->packages) object_free(p.subcategories);
    delete x->packages;
    if (x->packageindex) object_free(x->packageindex);
    if (x->filtertabs) object_free(x->filtertabs);
}

template <typename F>
method M(F fn)
{
    // The cast drops the signature, so the compiler cannot check a handler against its message:
    // each handler's parameters must match what the sender passes.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

void add_attr(ruvclass *c, const char *name, const char *type, long offset)
{
    // Without accessor functions the attribute works on the field at this offset, so the type name
    // must fit the field: long for atom_long, symbol for a symbol pointer, char for char.
    class_addattr(c, attr_offset_new(name, S(type), 0, nullptr, nullptr, offset));
}

// ---- export ------------------------------------------------------------------------

// The digest as one comma-separated field: quotes escaped, the whole quoted when it
// holds a separator.
std::string export_field(std::string_view digest)
{
    std::string out;
    for (char c : digest) {
        if (c == '"') out += '\\';
        out += c;
    }
    // Tested on the original digest and wrapped after escaping, so the outer quotes are not
    // escaped: Add "x", then y becomes "Add \"x\", then y".
    if (digest.find_first_of(",;") != std::string_view::npos) out = '"' + out + '"';
    return out;
}

}  // namespace

void objects_categoryowner_initclass(void)
{
    if (g_class) return;
    ruvclass *c =
        class_new("objects_categoryowner", M(objects_new), M(objects_free), sizeof(ObjectsOwner), nullptr, 0);
    class_addmethod(c, M(objects_createpreviewcomponent), "createpreviewcomponent", atomtype_cant, 0);
    class_addmethod(c, M(objects_makedetails), "makedetails", atomtype_cant, 0);
    class_addmethod(c, M(objects_filtertab), "filtertab", atomtype_cant, 0);
    class_addmethod(c, M(objects_ouc_dictionary), "ouc_dictionary", atomtype_cant, 0);
    class_addmethod(c, M(objects_submenucount), "submenucount", atomtype_cant, 0);
    class_addmethod(c, M(objects_help), "help", atomtype_gimme, 0);
    class_addmethod(c, M(objects_ref), "ref", atomtype_gimme, 0);
    class_addmethod(c, M(objects_basequery), "basequery", atomtype_cant, 0);
    class_addmethod(c, M(objects_baseresult), "baseresult", atomtype_cant, 0);
    class_addmethod(c, M(objects_finalize), "finalize", atomtype_cant, 0);
    class_addmethod(c, M(objects_option_layout), "option_layout", atomtype_cant, 0);
    class_addmethod(c, M(objects_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(objects_close), "close", atomtype_cant, 0);
    class_addmethod(c, M(objects_query), "query", atomtype_cant, 0);
    class_addmethod(c, M(objects_filter), "filter", atomtype_cant, 0);
    add_attr(c, "rowheight", "long", offsetof(ObjectsOwner, rowheight));
    add_attr(c, "detailsheight", "long", offsetof(ObjectsOwner, detailsheight));
    add_attr(c, "label", "symbol", offsetof(ObjectsOwner, label));
    add_attr(c, "description", "symbol", offsetof(ObjectsOwner, description));
    add_attr(c, "omnistring", "symbol", offsetof(ObjectsOwner, omnistring));
    add_attr(c, "kind", "symbol", offsetof(ObjectsOwner, kind));
    add_attr(c, "rolename", "symbol", offsetof(ObjectsOwner, rolename));
    add_attr(c, "operators", "char", offsetof(ObjectsOwner, operators));
    class_attr_addattr_format(c, "operators", "label", S("symbol"), 0, "s", gensym_tr("Show Math Operators"));
    add_attr(c, "multiselect", "char", offsetof(ObjectsOwner, multiselect));
    class_register(S("nobox"), c);
    // Set before the creator is registered, because objects_new allocates from g_class.
    g_class = c;
    categoryowner_register(S("browser_objects"), M(objects_new));
}

void ruv_exportobjects(symbol *filename)
{
    t_database *db = ruvdb_getdb();
    if (!db) return;
    sysfile *file = nullptr;
    if (filename && *filename->name) {
        // A file that cannot be created ends the export with an error; it does not fall back to
        // posting the lines.
        if (path_createsysfile(filename->name, path_getdefault(), RUV_FOURCC('T', 'E', 'X', 'T'), &file) !=
            0) {
            error("exportobjects: can't create %s", filename->name);
            return;
        }
    }
    t_db_result *result = nullptr;
    db_query_direct(db, &result,
                    "SELECT _name, _package, _tags FROM _things WHERE _kind = 'object' AND (_type IS NULL OR "
                    "_type = 'iLaX') AND _status = '' ORDER BY _name");
    // A failed query leaves result null and the loop does not run. Null columns become empty
    // fields, so the line keeps its order.
    while (char **record = result ? db_result_nextrecord(result) : nullptr) {
        const char *name = record[0] ? record[0] : "";
        std::string digest, reffile;
        class_info(S(name), &digest, &reffile);
        const std::string line = std::string(name) + "," + reffile + "," + export_field(digest) + "," +
                                 (record[1] ? record[1] : "") + "," + (record[2] ? record[2] : "") + "\n";
        if (file) {
            sysfile_offset count = static_cast<sysfile_offset>(line.size());
            sysfile_write(file, &count, line.data());
        } else {
            // Passed as an argument and not as the format, since a digest or tag may contain a
            // percent sign.
            post("%s", line.c_str());
        }
    }
    if (result) object_free(result);
    if (file) sysfile_close(file);
}
