// The owners of the code-generator categories: the audio and video code-generator
// patcher files of the index, and the operators of the two code-generator class
// namespaces, which these owners list themselves from the registered classes and the
// operator dictionary bound to the namespace's name (its keys are the groups, each a
// dictionary whose keys are the group's operators).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "browser/categories/listowners.h"
#include "browser/categories/ownerbase.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

using namespace ruv_owner;

namespace {

// With "All" in front, the tab list made by operator_filtertab has at most 100 labels.
constexpr size_t kMaxGroups = 99;  // tabs after "All"

// ---- code-generator patchers ------------------------------------------------------

struct PatcherKind {
    const char *classname;
    const char *registration;
    OwnerLook look;
    // Used twice: patcher_query matches it against _kind, and patcher_filter gives every row its
    // symbol as kind.
    const char *filekind;
};

const PatcherKind kYazDsp = {"yazdsp_categoryowner",
                             "browseyazdsp",
                             {20, 40, "Yaz DSP", "Yaz DSP files", "kind:yazdsp", "", "", 0},
                             "yazdsp"};
const PatcherKind kYazTzl = {"yaztzl_categoryowner",
                             "browseyaztzl",
                             {20, 40, "Yaz Tazzle", "Yaz Tazzle files", "kind:yaztzl", "", "", 0},
                             "yaztzl"};

// What every owner of this file keeps between calls.
struct Texts {
    // query, filter and makedetails hand out pointers into these strings, so a returned text holds
    // only until the same string is assigned again.
    std::string sql, display, details;
};

// base has to stay first: patcher_new casts the result of owner_new to this type and returns the
// address of the object inside base.
struct PatcherOwner {
    OwnerBase base;
    const PatcherKind *kind;
    Texts *texts;
    char done;
};

// Null until the matching initclass function has made the class. The creators read these pointers,
// and a non-null value stops a second registration.
ruvclass *g_yazdsp = nullptr;
ruvclass *g_yaztzl = nullptr;

// All four classes answer a null base query and ignore base results. Their rows come from "query"
// or, for operators, from "results".
void no_basequery(object *, long, char **sql)
{
    *sql = nullptr;
}

void no_baseresult(object *, long, long, long, char **) {}

void no_preview(object *, object *, void **component)
{
    *component = nullptr;
}

// Patcher files have no groups, so "All" is their only tab. The operator classes install
// operator_filtertab instead.
void only_all(object *, dictionary **tabs)
{
    *tabs = tabs_dictionary({gensym_tr("All")});
}

void bold_name_details(Texts &texts, dictionary *entry, char **text, char *mustfree)
{
    // The file name is escaped before it goes between the tags, so characters in it that mean
    // something in markup are shown as text. The caller gets mustfree 0 because the buffer belongs
    // to texts.details.
    texts.details = "<b>" + markup_escaped(sym_or_empty(entry, "filename")->name) + "</b><br />";
    *text = texts.details.data();
    *mustfree = 0;
}

// Every row kept, shown up to its last ".", with an empty metadata dictionary.
void keep_row(Texts &texts, const char *name, symbol *kind, char **displayname, dictionary **metadata,
              symbol **out_kind)
{
    // A null name becomes an empty display name. "bass.v2.abc" is shown as "bass.v2", since only
    // the part after the last dot goes.
    texts.display = before_last_dot(name ? name : "");
    *displayname = texts.display.data();
    *out_kind = kind;
    *metadata = dictionary_new();
}

void patcher_finalize(PatcherOwner *x)
{
    // There is nothing to gather for patchers, because each query reads the index. Compare
    // operator_finalize, which collects its list before it sets the flag.
    x->done = 1;
}

// The tab number is ignored because the single tab "All" stands for no category.
void patcher_ouc_dictionary(PatcherOwner *, long, long, dictionary **extra)
{
    *extra = category_extra(nullptr);
}

// Selects one column, _filename, and patcher_filter relies on that when it reads fields[0]. For
// kYazDsp the statement tests _kind IS 'yazdsp', then continues with the condition built from the
// typed text.
void patcher_query(PatcherOwner *x, symbol *text, dictionary *, char **sql)
{
    string *condition = string_new("");
    categoryowner_setfiltercondition(condition, gensym("_filename"), text, 0);
    // filekind is pasted between single quotes as it stands, so a new PatcherKind must not have a
    // quote in it. The condition follows the kind test directly and has to be able to continue a
    // WHERE clause.
    x->texts->sql = std::string("SELECT _filename FROM _things WHERE _kind IS '") + x->kind->filekind + "' " +
                    string_getptr(condition) + " AND _status = '' ORDER BY _filename";
    // The characters of the condition were copied into texts->sql above, so the string object is
    // no longer needed.
    object_free(condition);
    *sql = x->texts->sql.data();
}

void patcher_filter(PatcherOwner *x, long, long fieldcount, char **fields, dictionary *, char **displayname,
                    char *, dictionary **metadata, symbol **kind)
{
    // A row without columns is still kept, with an empty display name.
    keep_row(*x->texts, fieldcount > 0 ? fields[0] : nullptr, gensym(x->kind->filekind), displayname,
             metadata, kind);
}

void patcher_makedetails(PatcherOwner *x, dictionary *entry, char **text, char *mustfree)
{
    bold_name_details(*x->texts, entry, text, mustfree);
}

// Keeps the address of kind, not a copy, so callers must pass an object that lives as long as the
// owner, as the constants above do. If owner_new gives null, nothing else has been allocated.
object *patcher_new(ruvclass *c, const PatcherKind &kind)
{
    auto *x = reinterpret_cast<PatcherOwner *>(owner_new(c, kind.look));
    if (!x) return nullptr;
    x->kind = &kind;
    x->texts = new Texts;
    return &x->base.ob;
}

// The creator signature has no room for a class or a kind, so each class needs its own small
// creator that supplies both.
object *yazdsp_new(symbol *, symbol *)
{
    return patcher_new(g_yazdsp, kYazDsp);
}

object *yaztzl_new(symbol *, symbol *)
{
    return patcher_new(g_yaztzl, kYazTzl);
}

void add_common(ruvclass *c)
{
    owner_methods(c, {
                         {reinterpret_cast<method>(no_basequery), "basequery"},
                         {reinterpret_cast<method>(no_baseresult), "baseresult"},
                         {reinterpret_cast<method>(no_preview), "createpreviewcomponent"},
                     });
}

// Gives null when the class can't be made. The global then stays null and the next initclass call
// tries again.
ruvclass *patcher_class(const PatcherKind &kind, method creator)
{
    // The size must be that of the struct patcher_new casts to, or the fields after base would lie
    // outside the object.
    ruvclass *c = owner_class(kind.classname, sizeof(PatcherOwner), false);
    if (!c) return nullptr;
    add_common(c);
    owner_methods(c, {
                         {reinterpret_cast<method>(patcher_finalize), "finalize"},
                         {reinterpret_cast<method>(only_all), "filtertab"},
                         {reinterpret_cast<method>(patcher_ouc_dictionary), "ouc_dictionary"},
                         {reinterpret_cast<method>(patcher_query), "query"},
                         {reinterpret_cast<method>(patcher_filter), "filter"},
                         {reinterpret_cast<method>(patcher_makedetails), "makedetails"},
                     });
    // Registered last, when the class already has its methods.
    categoryowner_register(gensym(kind.registration), creator);
    return c;
}

// ---- code-generator operators -----------------------------------------------------

struct OperatorKind {
    const char *classname;
    const char *registration;
    OwnerLook look;
    // Serves two lookups: the symbol's thing holds the operator dictionary, and
    // class_namespace_fromsym finds the table of registered classes by the same name.
    const char *classnamespace;
    const char *shortname;          // in the console's error
    // Tab numbers in operator_ouc_dictionary are positions in this list, so every owner of a class
    // works with the tabs that were listed last.
    std::vector<symbol *> *groups;  // of the last filter-tab list, shared by the class
};

std::vector<symbol *> g_dsp_groups, g_tzl_groups;

OperatorKind kOpDsp = {"yazop_dsp_categoryowner",
                       "browseyazop_dsp",
                       {20, 40, "Operators", "Yaz DSP Operators", "", "", "", 0},
                       "dsp.yaz",
                       "yazop_dsp",
                       &g_dsp_groups};
OperatorKind kOpTzl = {"yazop_tzl_categoryowner",
                       "browseyazop_tzl",
                       {20, 40, "Operators", "Yaz Tzler Operators", "", "", "", 0},
                       "tzl.yaz",
                       "yazop_tzl",
                       &g_tzl_groups};

// Filled in steps: finalize sets operators, query stores text and category, results turns these
// into rows, and nthresult reads the rows. It is made with new so that the initialisers here run.
struct OperatorState {
    symbol *text = nullptr;
    symbol *category = nullptr;
    std::vector<symbol *> operators;  // every class of the namespace, sorted
    bool done = false;
    std::vector<symbol *> rows;  // of the last "results"
    Texts texts;
};

struct OperatorOwner {
    OwnerBase base;
    const OperatorKind *kind;
    OperatorState *state;
};

ruvclass *g_opdsp = nullptr;
ruvclass *g_optzl = nullptr;

// The operator dictionary bound to the namespace's name; posts the error without one.
dictionary *operator_dictionary(const OperatorKind &kind)
{
    auto *bound = static_cast<object *>(gensym(kind.classnamespace)->thing);
    // Comparing pointers is enough, since gensym gives the same symbol for the same text.
    if (bound && object_classname(bound) == gensym("dictionary"))
        return reinterpret_cast<dictionary *>(bound);
    error("%s can't get operator dictionary", kind.shortname);
    return nullptr;
}

// Gives an empty list when the keys can't be read, so callers need no error path.
std::vector<symbol *> ordered_keys(dictionary *d)
{
    long count = 0;
    symbol **keys = nullptr;
    std::vector<symbol *> out;
    if (dictionary_getkeys_ordered(d, &count, &keys) == 0 && keys) {
        out.assign(keys, keys + count);
        // Only the key array is released. The symbols copied into out stay usable.
        dictionary_freekeys(d, count, keys);
    }
    return out;
}

// Takes a snapshot of the namespace's class names; classes registered later appear only after
// another finalize. An unknown namespace gives an empty list, and the owner still counts as done.
void operator_finalize(OperatorOwner *x)
{
    OperatorState &s = *x->state;
    s.operators.clear();
    if (hashtab *classes = class_namespace_fromsym(gensym(x->kind->classnamespace))) {
        long count = 0;
        symbol **keys = nullptr;
        if (hashtab_getkeys(classes, &count, &keys) == 0 && keys) {
            s.operators.assign(keys, keys + count);
            sysmem_freeptr(keys);
        }
    }
    // newobj is left out by moving the last name into its place and dropping the end: cycle,
    // newobj, phasor, add becomes cycle, add, phasor. This upsets the order, so it must come
    // before the sort.
    const auto newobj = std::find(s.operators.begin(), s.operators.end(), gensym("newobj"));
    if (newobj != s.operators.end()) {
        *newobj = s.operators.back();
        s.operators.pop_back();
    }
    if (!s.operators.empty()) symbolarray_sort(static_cast<long>(s.operators.size()), s.operators.data());
    s.done = true;
}

void operator_filtertab(OperatorOwner *x, dictionary **tabs)
{
    // Cleared first, so that without an operator dictionary only "All" remains and no old group
    // can be picked.
    std::vector<symbol *> &groups = *x->kind->groups;
    groups.clear();
    if (dictionary *ops = operator_dictionary(*x->kind)) {
        groups = ordered_keys(ops);
        // With 120 groups the first 99 get tabs. The operators of the others can still be reached
        // under "All".
        if (groups.size() > kMaxGroups) groups.resize(kMaxGroups);
    }
    std::vector<symbol *> labels{gensym_tr("All")};
    labels.insert(labels.end(), groups.begin(), groups.end());
    *tabs = tabs_dictionary(labels);
}

void operator_ouc_dictionary(OperatorOwner *x, long tab, long, dictionary **extra)
{
    const std::vector<symbol *> &groups = *x->kind->groups;
    // Tab 0 is "All", so tab 3 means groups[2]. A number past the end, for example after the
    // shared list became shorter, gives no category.
    const bool group = tab >= 1 && static_cast<size_t>(tab) <= groups.size();
    *extra = category_extra(group ? groups[static_cast<size_t>(tab - 1)] : nullptr);
}

void operator_query(OperatorOwner *x, symbol *text, dictionary *extra, char **sql)
{
    // Only remembers what was asked. The null SQL goes with rows that operator_results builds
    // itself.
    x->state->text = text ? text : gensym("");
    x->state->category = sym_or_empty(extra, "category");
    *sql = nullptr;
}

// Sets the counts before anything can return early, so a missing dictionary leaves a valid result
// of no rows.
void operator_results(OperatorOwner *x, long *count, long *fieldcount)
{
    OperatorState &s = *x->state;
    s.rows.clear();
    *count = 0;
    *fieldcount = 1;
    // Needed even for the "All" tab: without the dictionary no rows are listed, although
    // s.operators may be full.
    dictionary *ops = operator_dictionary(*x->kind);
    if (!ops) return;
    object *group = nullptr;
    // A category that isn't a dictionary inside ops falls back to the whole operator list.
    const bool grouped = s.category && dictionary_entryisdictionary(ops, s.category) &&
                         dictionary_getdictionary(ops, s.category, &group) == 0 && group;
    // Names from a group are taken as the dictionary has them, without a check that such a class
    // is registered.
    const std::vector<symbol *> candidates =
        grouped ? ordered_keys(reinterpret_cast<dictionary *>(group)) : s.operators;
    const std::string_view text = s.text ? s.text->name : "";
    for (symbol *name : candidates) {
        const std::string_view n = name->name;
        // Text matches at the start of a name at any length, but inside a name only from three
        // characters on: "cy" finds "cycle" but not "fancy", while "ncy" finds "fancy". Case
        // matters.
        if (text.empty() || n.substr(0, text.size()) == text ||
            (text.size() > 2 && n.find(text) != std::string_view::npos))
            s.rows.push_back(name);
    }
    *count = static_cast<long>(s.rows.size());
}

// Must follow operator_results, which fills the rows. The field points at the symbol's own name,
// so the cast must not be used to write to it; a row out of range gives null.
void operator_nthresult(OperatorOwner *x, long row, char **fields)
{
    const std::vector<symbol *> &rows = x->state->rows;
    fields[0] = row >= 0 && static_cast<size_t>(row) < rows.size()
                    ? const_cast<char *>(rows[static_cast<size_t>(row)]->name)
                    : nullptr;
}

void operator_filter(OperatorOwner *x, long, long fieldcount, char **fields, dictionary *, char **displayname,
                     char *, dictionary **metadata, symbol **kind)
{
    keep_row(x->state->texts, fieldcount > 0 ? fields[0] : nullptr, gensym("object"), displayname, metadata,
             kind);
}

void operator_makedetails(OperatorOwner *x, dictionary *entry, char **text, char *mustfree)
{
    bold_name_details(x->state->texts, entry, text, mustfree);
}

object *operator_new(ruvclass *c, const OperatorKind &kind)
{
    // As in patcher_new, this cast needs base to be the first member of OperatorOwner.
    auto *x = reinterpret_cast<OperatorOwner *>(owner_new(c, kind.look));
    if (!x) return nullptr;
    x->kind = &kind;
    x->state = new OperatorState;
    return &x->base.ob;
}

object *opdsp_new(symbol *, symbol *)
{
    return operator_new(g_opdsp, kOpDsp);
}

object *optzl_new(symbol *, symbol *)
{
    return operator_new(g_optzl, kOpTzl);
}

// Differs from patcher_class in adding "results" and "nthresult", which supply the rows that
// patchers get from SQL.
ruvclass *operator_class(const OperatorKind &kind, method creator)
{
    ruvclass *c = owner_class(kind.classname, sizeof(OperatorOwner), false);
    if (!c) return nullptr;
    add_common(c);
    owner_methods(c, {
                         {reinterpret_cast<method>(operator_finalize), "finalize"},
                         {reinterpret_cast<method>(operator_filtertab), "filtertab"},
                         {reinterpret_cast<method>(operator_ouc_dictionary), "ouc_dictionary"},
                         {reinterpret_cast<method>(operator_query), "query"},
                         {reinterpret_cast<method>(operator_results), "results"},
                         {reinterpret_cast<method>(operator_nthresult), "nthresult"},
                         {reinterpret_cast<method>(operator_filter), "filter"},
                         {reinterpret_cast<method>(operator_makedetails), "makedetails"},
                     });
    categoryowner_register(gensym(kind.registration), creator);
    return c;
}

}  // namespace

void yazdsp_categoryowner_initclass()
{
    // Calling this again once the class exists does nothing. The same goes for the three functions
    // below.
    if (!g_yazdsp) g_yazdsp = patcher_class(kYazDsp, reinterpret_cast<method>(yazdsp_new));
}

void yaztzl_categoryowner_initclass()
{
    if (!g_yaztzl) g_yaztzl = patcher_class(kYazTzl, reinterpret_cast<method>(yaztzl_new));
}

void yazop_dsp_categoryowner_initclass()
{
    if (!g_opdsp) g_opdsp = operator_class(kOpDsp, reinterpret_cast<method>(opdsp_new));
}

void yazop_tzl_categoryowner_initclass()
{
    if (!g_optzl) g_optzl = operator_class(kOpTzl, reinterpret_cast<method>(optzl_new));
}
