// The parameter system's pre-made symbols and the table of info codes: the number
// each parameter attribute is reached by through the class interface.
#include <array>
#include <charconv>
#include <mutex>

#include "params/param_internal.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace params {

// Makes the parameter code's symbols once and publishes the finished table through g_syms, then
// keeps two hash tables that translate between info codes and attribute names. The two look-up
// functions at the end build those tables on first use through code_names(), and g_names_made
// makes sure that happens at most once, whichever thread asks first. parameter_symtab_free() uses
// up the same flag, so look-ups made after it find null tables and give their not-found answers
// instead of building new ones. A code is its name's index in kCodes, and both directions are
// filled from that one array.
std::atomic<const Syms *> g_syms{nullptr};

const Syms &syms_made()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // its address holds until the program ends. That is why a bare pointer to it can be handed out
    // and kept.
    static const Syms s = [] {
        Syms y{};
        y.empty = gensym("");
        y.nobox = gensym("nobox");
        y.box = gensym("box");
        y.valueof = gensym("valueof");
        y.param_object = gensym("param_object");
        y.param_hub = gensym("param_hub");
        y.attr_param = gensym("attr_param");
        // The double quotes are part of this symbol's text. Symbols are matched by their whole
        // name, so a look-up without the quotes finds a different symbol.
        y.parameter_ns = gensym("\"parameter\"");
        y._parameter = gensym("_parameter");
        y._parameter_hub = gensym("_parameter_hub");
        y._parameter_hash = gensym("_parameter_hash");
        y._parameter_initinfo = gensym("_parameter_initinfo");
        y.old_longname = gensym("old_longname");
        // Here the field name and the symbol's text differ, because # cannot stand in a C++
        // identifier. The string is what counts when a message or attribute is matched.
        y.pS = gensym("#S");
        y.pP = gensym("#P");
        y.pB = gensym("#B");
        y.pD = gensym("#D");
        y.saved_attribute_attributes = gensym("saved_attribute_attributes");
        y.saved_object_attributes = gensym("saved_object_attributes");
        y.parameter_prototype = gensym("##parameter_prototype##");
        y.parameter_minmax = gensym("##parameter_minmax##");
        y.parameter_hasminmax = gensym("##parameter_hasminmax##");
        y.attr_modified = gensym("attr_modified");
        y.free = gensym("free");
        y.modified = gensym("modified");
        y.setvalueof = gensym("setvalueof");
        y.setvalueof_ext = gensym("setvalueof_ext");
        y.loadbang_parameter = gensym("loadbang_parameter");
        y.loadbang_start = gensym("loadbang_start");
        y.getname = gensym("getname");
        y.varname = gensym("varname");
        y.rename = gensym("rename");
        y.hashtab_entry_new = gensym("hashtab_entry_new");
        y.hashtab_entry_free = gensym("hashtab_entry_free");
        y.pupdate = gensym("pupdate");
        y.param_add = gensym("param_add");
        y.param_remove = gensym("param_remove");
        y.param_modify = gensym("param_modify");
        y.param_valuechanged = gensym("param_valuechanged");
        y.parameter_valuemodified = gensym("parameter_valuemodified");
        y.devicestatechanged = gensym("devicestatechanged");
        y.getdevicestate = gensym("getdevicestate");
        y.getscheduler = gensym("getscheduler");
        y.getcachedvalsforboxpath = gensym("getcachedvalsforboxpath");
        y.substitute_curdata = gensym("substitute_curdata");
        y.has_gathered = gensym("has_gathered");
        y.getplugdevice = gensym("getplugdevice");
        y.automappingindexexists = gensym("automappingindexexists");
        y.wantsfocus = gensym("wantsfocus");
        y.parameter_attr_override = gensym("parameter_attr_override");
        y.param_automate = gensym("param_automate");
        y.param_modulate = gensym("param_modulate");
        y.vellowner = gensym("vellowner");
        y.qzv_device = gensym("qzv_device");
        y.ruvtilde_plugdevice = gensym("ruvtilde_plugdevice");
        y.plugdevice = gensym("##plugdevice##");
        y.pluginterface = gensym("##pluginterface##");
        y.plugcontext = gensym("plugcontext");
        y.gethub = gensym("gethub");
        y.getparameterstate = gensym("getparameterstate");
        y.parameter_mappable = gensym("parameter_mappable");
        y.parameter_enable = gensym("parameter_enable");
        y.annotation_name = gensym("annotation_name");
        y.readonly = gensym("readonly");
        y.inspector = gensym("inspector");
        y.invisible = gensym("invisible");
        y.disabled = gensym("disabled");
        y.enumenabled = gensym("enumenabled");
        y.enumvals = gensym("enumvals");
        y.showforblob = gensym("showforblob");
        y.showforfile = gensym("showforfile");
        y.showonlyinVell9 = gensym("showonlyinVell9");
        y.category = gensym("category");
        y.label = gensym("label");
        y.save = gensym("save");
        y.methods = gensym("methods");
        y.real_method = gensym("real_method");
        y.pre_method = gensym("pre_method");
        y.post_method = gensym("post_method");
        y.traverse = gensym("traverse");
        y.parameters = gensym("parameters");
        y.parameterbanks = gensym("parameterbanks");
        y.filepath = gensym("filepath");
        y.id = gensym("id");
        y.getindex = gensym("getindex");
        y.getassoc = gensym("getassoc");
        y.helpname = gensym("helpname");
        y.newobj = gensym("newobj");
        y.list = gensym("list");
        y.transactions = gensym("transactions");
        y.lastindex = gensym("lastindex");
        y.hubholder = gensym("hubholder");
        return y;
    }();
    // The release store comes after the table is filled, so a thread that loads the pointer with
    // acquire order and finds it set also sees every field. Later calls store the same address
    // again, which changes nothing.
    g_syms.store(&s, std::memory_order_release);
    return s;
}

symbol *A(const char *name)
{
    return gensym(name);
}

namespace {

// The position is the code: parameter_maxval is 0, parameter_mmin is 6 and parameter_range is 39.
// Inserting or removing an entry in the middle renumbers all that follow, so new names belong at
// the end, with the array size raised to match. A size larger than the list would leave null
// pointers, which make_code_names() would pass to gensym().
constexpr std::array<const char *, 40> kCodes = {
    "parameter_maxval",
    "parameter_type",
    "parameter_type_enable",
    "parameter_order",
    "parameter_longname",
    "parameter_shortname",
    "parameter_mmin",
    "parameter_mmax",
    "parameter_enum",
    "parameter_modmode",
    "parameter_modmin",
    "parameter_modmax",
    "parameter_initial_enable",
    "parameter_initial",
    "parameter_initial_editable",
    "parameter_unitstyle",
    "parameter_exponent",
    "parameter_steps",
    "parameter_speedlim",
    "",
    "parameter_units",
    "parameter_info",
    "parameter_focus",
    "parameter_invisible",
    "parameter_automation_value",
    "parameter_automation_state",
    "parameter_modulation_value",
    "parameter_dirty",
    "parameter_assignment_text_midi",
    "parameter_assignment_text_key",
    "parameter_assignment_text_macro",
    "parameter_learning_mode",
    "parameter_fileref_path",
    "parameter_fileref_displaypath",
    "parameter_fileref_displayname",
    "devicestatechanged",
    "parameter_defer",
    "parameter_mapping_index",
    "parameter_noblobcache",
    "parameter_range",
};

// The info codes' names both ways. Only the class interface's look-ups ask for them,
// so they are made at the first one; once freed, no name or code is found.
hashtab *g_code2name = nullptr;
hashtab *g_name2code = nullptr;
// Guards making and freeing alike, so whichever comes first decides whether the tables ever exist.
std::once_flag g_names_made;

// The key an info code is stored under: its number as text.
symbol *code_key(long code)
{
    // std::to_chars writes no terminator, so it is given one byte less than the buffer and the
    // zero goes where it stopped. A 64-bit number needs at most 20 characters with its sign, so 32
    // is ample. Code 12 is stored under the symbol "12", code -1 under "-1".
    char key[32];
    *std::to_chars(key, key + sizeof key - 1, code).ptr = 0;
    return gensym(key);
}

void parameter_symtab_entry(long code, symbol *name)
{
    hashtab_storesym(g_code2name, code_key(code), name);
    // The empty symbol goes into the code table but not into the name table. Otherwise looking up
    // the empty name would give the last code entered with it, not -1.
    if (name != syms().empty) hashtab_storelong(g_name2code, name, code);
}

void make_code_names()
{
    g_code2name = hashtab_new(0);
    g_name2code = hashtab_new(0);
    // Code -1 is entered as the empty symbol, in step with object_parameter_symbol2type(), which
    // gives -1 for a name it does not know.
    parameter_symtab_entry(-1, syms().empty);
    for (size_t i = 0; i < kCodes.size(); ++i) parameter_symtab_entry(static_cast<long>(i), gensym(kCodes[i]));
}

void code_names()
{
    // Threads that arrive while the tables are being filled wait here until they are complete, so
    // none looks into a half-made table.
    std::call_once(g_names_made, make_code_names);
}

}  // namespace

void parameter_symtab_free()
{
    // Runs an empty function if no look-up has come yet, which marks the flag as done and keeps a
    // later look-up from making tables that nothing would free. If the tables are being made at
    // this moment, it waits for them, so they are freed below.
    std::call_once(g_names_made, [] {});
    if (g_code2name) object_free(g_code2name);
    if (g_name2code) object_free(g_name2code);
    // Cleared so that the look-ups see null and a second call frees nothing twice.
    g_code2name = g_name2code = nullptr;
}

}  // namespace params

using namespace params;

symbol *object_parameter_type2symbol(long code)
{
    code_names();
    // The table is null once it has been freed. That case, an unknown code and a null entry all
    // give the empty symbol, so callers get no null back.
    if (!g_code2name) return syms().empty;
    symbol *name = nullptr;
    if (hashtab_lookupsym(g_code2name, code_key(code), &name) != RUV_ERR_NONE || !name) return syms().empty;
    return name;
}

long object_parameter_symbol2type(symbol *name)
{
    code_names();
    // Codes start at 0, so -1 can stand for a null name, an unknown name and freed tables alike.
    atom_long code = -1;
    if (!g_name2code || !name || hashtab_lookuplong(g_name2code, name, &code) != RUV_ERR_NONE) return -1;
    return static_cast<long>(code);
}
