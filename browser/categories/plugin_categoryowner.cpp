// The plug-in category owner: audio plug-ins of the index, a tab per plug-in type
// description, the plug-in's type in its details.
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/categories/mediaowner_categories.h"
#include "browser/categories/mediaowner_common.h"
#include "browser/db/sql_literal.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace {

using namespace ruv_owners;

// What one owner keeps between calls. The strings sql and details back the char pointers handed to
// the browser, so a text given out holds until the next call that rewrites the same string;
// plugin_basequery and plugin_query share sql.
struct PluginState {
    std::unordered_map<symbol *, symbol *> type_of;  // type description -> first type seen
    std::vector<symbol *> categories;                // the descriptions, sorted
    bool done = false;
    std::string sql, details;
};

// The base has to stay the first member: plugin_new casts the OwnerBase pointer it gets to this
// type and hands out the object at its head.
struct PluginOwner {
    ruv_owner::OwnerBase base;
    PluginState *st;
};

ruvclass *g_class = nullptr;

// Gives a query for n = 0 and null for other n, and null again once plugin_finalize has set done,
// so an owner gathers its descriptions once. The column order is the one plugin_baseresult
// indexes.
void plugin_basequery(PluginOwner *x, long n, char **sql)
{
    *sql = nullptr;
    if (x->st->done || n != 0) return;
    x->st->sql =
        "SELECT _filename, _kind, _type, _typedesc FROM _things WHERE (_kind IS 'audioplugin' OR _kind IS "
        "'ruvforvell') AND _status = '' ";
    *sql = x->st->sql.data();
}

void plugin_baseresult(PluginOwner *x, long, long, long fieldcount, char **fields)
{
    // A row without a type description cannot name a tab and is left out; a missing type is kept
    // as the empty symbol.
    if (fieldcount < 4 || !fields[3]) return;
    // Symbols are unique, so pointer keys compare as their texts do. emplace does not overwrite:
    // rows with one description and the types "a" and then "b" leave that description mapped to
    // "a".
    x->st->type_of.emplace(gensym(fields[3]), gensym(fields[2] ? fields[2] : ""));
}

void plugin_finalize(PluginOwner *x)
{
    PluginState &st = *x->st;
    // Cleared first, so that a repeated call rebuilds the list instead of doubling it.
    st.categories.clear();
    for (const auto &[description, type] : st.type_of) st.categories.push_back(description);
    // The map has no order of its own. This sort fixes the order that both the tabs and the tab
    // lookup in plugin_ouc rely on.
    symbolarray_sort(static_cast<long>(st.categories.size()), st.categories.data());
    st.done = true;
}

// The description at an index, or null outside the list: with three descriptions 0 to 2 answer,
// and -1 or 3 give null.
symbol *category_at(PluginOwner *x, long i)
{
    const auto &c = x->st->categories;
    return i >= 0 && i < static_cast<long>(c.size()) ? c[static_cast<size_t>(i)] : nullptr;
}

void plugin_filtertab(PluginOwner *x, dictionary **tabs)
{
    // "All" takes tab 0, which puts the description with index i on tab i + 1.
    std::vector<symbol *> labels{gensym_tr("All")};
    labels.insert(labels.end(), x->st->categories.begin(), x->st->categories.end());
    *tabs = ruv_owner::tabs_dictionary(labels);
}

// Undoes the shift of plugin_filtertab: tab 2 gives the description with index 1. Tab 0 and tabs
// past the end give null and so an empty dictionary, which plugin_query takes as no restriction.
void plugin_ouc(PluginOwner *x, long tab, long, dictionary **extra)
{
    *extra = ruv_owner::category_extra(tab > 0 ? category_at(x, tab - 1) : nullptr);
}

void plugin_query(PluginOwner *x, symbol *text, dictionary *extra, char **sql)
{
    string *condition = string_new("");
    categoryowner_setfiltercondition(condition, gensym("_filename"), text ? text : gensym(""), 0);
    std::string category;
    // The description becomes an SQL literal before it joins the statement. Without a category the
    // second placeholder is filled with nothing.
    if (symbol *c = extra_category(extra)) category = "AND _typedesc IS " + ruv_db::sql_literal(c->name);
    x->st->sql = fill(
        "SELECT _filename, _name, _kind, _typedesc FROM _things WHERE (_kind IS 'audioplugin' OR "
        "_kind IS 'ruvforvell') %s %s AND _status = '' ORDER BY _name",
        {string_getptr(condition), category});
    // Freed only after fill has read the condition's text into the new statement.
    object_free(condition);
    *sql = x->st->sql.data();
}

// Reads the columns by their place in plugin_query's SELECT: 1 is the name shown, 2 the kind, 3
// the type description. A change to that list has to be made here too.
void plugin_filter(PluginOwner *, long, long fieldcount, char **fields, dictionary *, char **displayname,
                   char *skip, dictionary **metadata, symbol **kind)
{
    if (fieldcount < 4) {
        *skip = 1;
        return;
    }
    *displayname = fields[1] ? fields[1] : const_cast<char *>("");
    *kind = gensym(fields[2] ? fields[2] : "");
    // A new dictionary for each row kept. plugin_makedetails reads its "category" back from the
    // entry's "metadata".
    dictionary *meta = dictionary_new();
    dictionary_appendsym(meta, gensym("category"), gensym(fields[3] ? fields[3] : ""));
    *metadata = meta;
}

// The text with "&", "<" and ">" written as numeric character references, as the
// plug-in details are.
std::string numeric_escaped(const char *text)
{
    std::string out;
    // One pass into a new string, so the "&" of a reference just written is not escaped again. "<"
    // has the code 60 and comes out as "&#", 60 and ";".
    for (const char *p = text; *p; ++p) {
        if (*p == '&' || *p == '<' || *p == '>')
            out += "&#" + std::to_string(static_cast<int>(*p)) + ";";
        else
            out += *p;
    }
    return out;
}

// Name and description may both be missing and then show as empty text. The result lives in the
// state, which is why mustfree is 0.
void plugin_makedetails(PluginOwner *x, dictionary *entry, char **text, char *mustfree)
{
    symbol *name = nullptr, *category = nullptr;
    dictionary_getsym(entry, gensym("displayname"), &name);
    object *meta = nullptr;
    if (dictionary_getdictionary(entry, gensym("metadata"), &meta) == 0 && meta)
        dictionary_getsym(reinterpret_cast<dictionary *>(meta), gensym("category"), &category);
    x->st->details = "<b>" + numeric_escaped(name ? name->name : "") + "</b><br />" +
                     numeric_escaped(category ? category->name : "");
    *text = x->st->details.data();
    *mustfree = 0;
}

void plugin_nopreview(PluginOwner *, object *, void **out)
{
    *out = nullptr;
}

// The state is made after the owner itself, so a failed allocation returns null with nothing left
// to release. The look sets a row height of 20 and a details height of 40.
object *plugin_new(symbol *, symbol *)
{
    auto *x = reinterpret_cast<PluginOwner *>(
        ruv_owner::owner_new(g_class, {20, 40, "Plug-ins", "Plug-in files", "kind:audioplugin", "", "", 0}));
    if (!x) return nullptr;
    x->st = new PluginState;
    return &x->base.ob;
}

}  // namespace

void plugin_categoryowner_initclass()
{
    // The class is made once; later calls return here and neither add the methods nor register the
    // owner a second time.
    if (g_class) return;
    g_class = ruv_owner::owner_class("plugin_categoryowner", sizeof(PluginOwner), false);
    ruv_owner::owner_methods(g_class, {{as_method(plugin_basequery), "basequery"},
                                       {as_method(plugin_baseresult), "baseresult"},
                                       {as_method(plugin_finalize), "finalize"},
                                       {as_method(plugin_filtertab), "filtertab"},
                                       {as_method(plugin_ouc), "ouc_dictionary"},
                                       {as_method(plugin_query), "query"},
                                       {as_method(plugin_filter), "filter"},
                                       {as_method(plugin_makedetails), "makedetails"},
                                       {as_method(plugin_nopreview), "createpreviewcomponent"}});
    register_owner("browser_plugin", as_method(plugin_new));
}
