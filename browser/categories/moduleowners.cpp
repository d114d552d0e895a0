// The owners of the two module packages' categories: the package's clippings, with one
// filter tab per folder the base query found. The synthesis package shows only its
// "dv." modules, without that prefix; the video package shows every clipping.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "browser/categories/listowners.h"
#include "browser/categories/ownerbase.h"
#include "browser/db/sql_literal.h"
#include "ruv/atom.h"
#include "ruv/categoryowner.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

using namespace ruv_owner;

namespace {

// Serves two clipping packages from one implementation: a ModuleKind constant holds a package's
// labels and SQL, and the module functions read it through the object's state. The base query
// gathers folder names, module_finalize sorts them, and both the tabs and the category in the
// extra are taken from that list by position. module_query adds the category and the search text
// to the SQL, module_filter trims the names of the rows, and module_makedetails writes the
// details. Folders are gathered once per object and stay fixed afterwards.
constexpr size_t kMaxTabs = 100;

struct ModuleKind {
    const char *classname;
    const char *registration;
    OwnerLook look;
    const char *basequery;
    const char *query_head;  // up to the search conditions
    const char *query_tail;  // after them
    bool drov;               // "dv." modules only, shown without the prefix
};

// Only the base query asks for the "dv." names; the listing query also returns the package's other
// clippings, and module_filter skips those.
const ModuleKind kDrov = {
    "drov_categoryowner",
    "browsedrov",
    {20, 60, "DROV", "DROV files", "package:drov", ".dv", "patcher", 1},
    "SELECT _path FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = 'DROV' AND "
    "_filename LIKE 'dv.%'",
    "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = 'DROV' ",
    " ORDER BY _filename ASC",
    true,
};

const ModuleKind kGlimmo = {
    "glimmo_categoryowner",
    "browseglimmo",
    {20, 60, "Glimmo", "glimmo", "package:glimmo", "", "patcher", 1},
    "SELECT _path FROM _things WHERE _status = '' AND  _kind IS 'clipping' AND _package = 'glimmo'",
    "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = "
    "'glimmo' ",
    " ORDER BY _filename",
    false,
};

struct ModuleState {
    const ModuleKind *kind = nullptr;
    std::vector<symbol *> folders;  // sorted once the base query is done
    bool done = false;
    // module_query, module_filter and module_makedetails hand out pointers into these, so a text
    // lasts until the same function runs again.
    std::string sql, display, details;
};

struct ModuleOwner {
    OwnerBase base;
    ModuleState *state;
};

ruvclass *g_drov = nullptr;
ruvclass *g_glimmo = nullptr;

// There is only query 0; a null answers higher numbers, and query 0 too once done is set.
void module_basequery(ModuleOwner *x, long n, char **sql)
{
    *sql = n == 0 && !x->state->done ? const_cast<char *>(x->state->kind->basequery) : nullptr;
}

void module_baseresult(ModuleOwner *x, long, long, long fieldcount, char **fields)
{
    if (fieldcount < 1 || !fields[0]) return;
    // Keeps the last part of the path: "/a/osc" and "/b/osc" both give the one folder "osc", and a
    // path without a slash adds none.
    const char *slash = std::strrchr(fields[0], '/');
    if (!slash) return;
    symbol *folder = gensym(slash + 1);
    std::vector<symbol *> &folders = x->state->folders;
    // gensym returns one pointer per text, so comparing pointers is enough to find a duplicate.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

void module_finalize(ModuleOwner *x)
{
    std::vector<symbol *> &folders = x->state->folders;
    if (!folders.empty()) symbolarray_sort(static_cast<long>(folders.size()), folders.data());
    x->state->done = true;
}

void module_filtertab(ModuleOwner *x, dictionary **tabs)
{
    std::vector<symbol *> labels{gensym_tr("All")};
    for (symbol *folder : x->state->folders) {
        // All counts too, so at most 99 folders get a tab.
        if (labels.size() >= kMaxTabs) break;
        labels.push_back(folder);
    }
    *tabs = tabs_dictionary(labels);
}

void module_ouc_dictionary(ModuleOwner *x, long tab, long, dictionary **extra)
{
    const std::vector<symbol *> &folders = x->state->folders;
    // Tab 1 is folders[0]; tab 0 or a tab beyond the list passes null. Testing tab >= 1 first
    // keeps a negative number from turning into a huge size_t.
    const bool folder = tab >= 1 && static_cast<size_t>(tab) <= folders.size();
    *extra = category_extra(folder ? folders[static_cast<size_t>(tab - 1)] : nullptr);
}

void module_query(ModuleOwner *x, symbol *text, dictionary *extra, char **sql)
{
    string *condition = string_new("");
    categoryowner_setfiltercondition(condition, gensym("_filename"), text, 0);
    std::string folder;
    if (symbol *category = sym_or_empty(extra, "category"); *category->name) {
        const std::string body = ruv_db::sql_literal(category->name);
        // Cuts off the literal's outer quotes so that the % signs can go inside new ones: category
        // osc gives _path LIKE 'osc%' OR _path LIKE '%osc%'.
        const std::string inner = body.substr(1, body.size() - 2);
        folder = "AND (_path LIKE '" + inner + "%' OR _path LIKE '%" + inner + "%')";
    }
    ModuleState &s = *x->state;
    // query_head ends inside the WHERE clause and query_tail opens with ORDER BY, so the
    // conditions must stand between them, and the search condition has to bring its own AND.
    s.sql = std::string(s.kind->query_head) + string_getptr(condition) + " " + folder + s.kind->query_tail;
    object_free(condition);
    *sql = s.sql.data();
}

void module_filter(ModuleOwner *x, long, long fieldcount, char **fields, dictionary *, char **displayname,
                   char *skip, dictionary **metadata, symbol **kind)
{
    ModuleState &s = *x->state;
    // A row without a name is treated as an empty one: DROV skips it, Glimmo lists it with an
    // empty display name.
    const std::string_view name = fieldcount > 0 && fields[0] ? fields[0] : "";
    if (s.kind->drov && name.find("dv.") == std::string_view::npos) {
        *skip = 1;
        return;
    }
    // For DROV, "dv.lfo.ruvpat" loses its first three characters, giving "lfo.ruvpat", and the
    // suffix cut below leaves "lfo".
    std::string_view shown = s.kind->drov ? name.substr(std::min<size_t>(3, name.size())) : name;
    if (const size_t suffix = shown.find(".ruvpat"); suffix != std::string_view::npos)
        shown = shown.substr(0, suffix);
    // shown is only a view into the row's text, so the state keeps a copy for the pointer handed
    // out.
    s.display = std::string(shown);
    *displayname = s.display.data();
    *kind = gensym("clipping");
    *metadata = dictionary_new();
    categoryowner_append_description(fieldcount > 1 ? fields[1] : nullptr, *metadata);
}

const char *metadata_description(dictionary *entry)
{
    // Stays null when the entry has no metadata or no description, which module_makedetails tests
    // for.
    const char *description = nullptr;
    dictionary *meta = entry_metadata(entry);
    if (meta) dictionary_getstring(meta, gensym("description"), &description);
    return description;
}

void module_makedetails(ModuleOwner *x, dictionary *entry, char **text, char *mustfree)
{
    ModuleState &s = *x->state;
    const char *description = metadata_description(entry);
    const std::string name = markup_escaped(sym_or_empty(entry, "filename")->name);
    // DROV shows the description in place of the name, and the name only when there is none.
    // Glimmo shows the name and adds any description after a dash.
    if (s.kind->drov) {
        s.details = description ? std::string(description) : "<b>" + name + "</b><br />";
    } else {
        // The suffix is stripped in place on a C string, hence the writable copy with its own
        // terminator.
        std::vector<char> bare(name.begin(), name.end());
        bare.push_back('\0');
        const long json = RUV_FOURCC('J', 'S', 'O', 'N');
        fileformat_stripsuffix(bare.data(), &json, 1);
        s.details = std::string("<b>") + bare.data() + "</b>";
        if (description) s.details += std::string(" - ") + description;
    }
    *text = s.details.data();
    *mustfree = 0;
}

void no_preview(ModuleOwner *, object *, void **component)
{
    *component = nullptr;
}

object *module_new(ruvclass *c, const ModuleKind &kind)
{
    auto *x = reinterpret_cast<ModuleOwner *>(owner_new(c, kind.look));
    if (!x) return nullptr;
    x->state = new ModuleState;
    // Only a pointer is kept, so the kind must outlive the object, as the file's constants do.
    x->state->kind = &kind;
    return &x->base.ob;
}

// A creator is not told which package it serves, so each package has its own, pairing its class
// with its constant.
object *drov_new(symbol *, symbol *)
{
    return module_new(g_drov, kDrov);
}

object *glimmo_new(symbol *, symbol *)
{
    return module_new(g_glimmo, kGlimmo);
}

ruvclass *module_class(const ModuleKind &kind, method creator)
{
    ruvclass *c = owner_class(kind.classname, sizeof(ModuleOwner), false);
    if (!c) return nullptr;
    owner_methods(c, {
                         {reinterpret_cast<method>(module_basequery), "basequery"},
                         {reinterpret_cast<method>(module_baseresult), "baseresult"},
                         {reinterpret_cast<method>(module_finalize), "finalize"},
                         {reinterpret_cast<method>(module_filtertab), "filtertab"},
                         {reinterpret_cast<method>(module_ouc_dictionary), "ouc_dictionary"},
                         {reinterpret_cast<method>(module_query), "query"},
                         {reinterpret_cast<method>(module_filter), "filter"},
                         {reinterpret_cast<method>(module_makedetails), "makedetails"},
                         {reinterpret_cast<method>(no_preview), "createpreviewcomponent"},
                     });
    // This comes before the caller stores the class in g_drov or g_glimmo, which the creators
    // read, so no creator may run until module_class has returned.
    categoryowner_register(gensym(kind.registration), creator);
    return c;
}

}  // namespace

void drov_categoryowner_initclass()
{
    // If the class could not be made the global stays null and a later call tries again; after a
    // success, further calls do nothing.
    if (!g_drov) g_drov = module_class(kDrov, reinterpret_cast<method>(drov_new));
}

void glimmo_categoryowner_initclass()
{
    if (!g_glimmo) g_glimmo = module_class(kGlimmo, reinterpret_cast<method>(glimmo_new));
}
