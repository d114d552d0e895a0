// The material system: generator records, the one Lua state the material templates run
// in (with the system's methods for the scene questions the templates ask), the
// registry of definitions read from material documents, and the two generation stages.
// Material code is only ever parsed by the templates, never run.
#include <lauxlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ruvlua/ruvlua.h"
#include "platform/tazzle/tazzleapi.h"
#include "platform/tazzle/tzl_boxes.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/xmltree.h"
#include "tzl_gllua.h"
#include "tzl_glmaterial.h"
#include "tzl_glmaterialsystem.h"
#include "tzl_glscenegraph.h"
#include "tzl_glscriptlua.h"

namespace {

symbol *S(const char *text)
{
    return gensym(text);
}

bool empty(symbol *s)
{
    return !s || !s->name[0];
}

// ---- generator records ------------------------------------------------------------

// Finds or inserts the entry of a name at its sorted place; 1 when the entry was added
// or its flag changed.
long set_entry(tzl_gl_material_generator_entry *list, long *count, symbol *name, long flag)
{
    // Keeping the list sorted by name gives the same requests the same order, whatever order they
    // came in. With bump and normals stored, heightmap stops at place 1 and normals moves to 2.
    if (empty(name)) return 0;
    long at = 0;
    while (at < *count && std::strcmp(list[at].name->name, name->name) < 0) ++at;
    if (at < *count && list[at].name == name) {
        if (list[at].flag == (int32_t)(flag != 0)) return 0;
        list[at].flag = flag != 0;
        return 1;
    }
    // A full list refuses a new name and reports no change; entries already in it can still switch
    // their flag.
    if (*count >= TZL_GL_MATERIAL_GENERATOR_ENTRIES) return 0;
    for (long i = *count; i > at; --i) list[i] = list[i - 1];
    list[at] = {name, (int32_t)(flag != 0)};
    ++*count;
    return 1;
}

}  // namespace

tzl_gl_material_generator *tzl_gl_material_generator_create(void)
{
    auto *g = static_cast<tzl_gl_material_generator *>(sysmem_newptrclear(sizeof(tzl_gl_material_generator)));
    if (!g) return nullptr;
    g->name = S("default");
    g->diffuse = S("lambert");
    g->specular = S("blinn");
    g->heightmap_mode = S("");
    return g;
}

void tzl_gl_material_generator_destroy(tzl_gl_material_generator *g)
{
    if (g) sysmem_freeptr(g);
}

// The counts alone end the lists, so old entries needn't be wiped. name and both models keep their
// values.
void tzl_gl_material_generator_reset(tzl_gl_material_generator *g)
{
    if (!g) return;
    g->texture_count = g->option_count = 0;
    g->heightmap_mode = S("");
}

long tzl_gl_material_generator_set_model(tzl_gl_material_generator *g, symbol *kind, symbol *model)
{
    if (!g || empty(model)) return 0;
    symbol **slot = kind == S("diffuse") ? &g->diffuse : kind == S("specular") ? &g->specular : nullptr;
    if (!slot || *slot == model) return 0;
    *slot = model;
    return 1;
}

long tzl_gl_material_generator_texture(tzl_gl_material_generator *g, symbol *name, long flag)
{
    return g ? set_entry(g->textures, &g->texture_count, name, flag) : 0;
}

long tzl_gl_material_generator_option(tzl_gl_material_generator *g, symbol *name, long flag)
{
    return g ? set_entry(g->options, &g->option_count, name, flag) : 0;
}

// The model and heightmap_mode keys are the ones a material file import reads back. Texture names
// get a prefix: normals is written as tex_normals. The caller owns the dictionary.
dictionary *tzl_gl_material_generator_get_description(tzl_gl_material_generator *g)
{
    dictionary *d = dictionary_new();
    if (!d || !g) return d;
    dictionary_appendsym(d, S("diffuse_model"), g->diffuse);
    dictionary_appendsym(d, S("specular_model"), g->specular);
    for (long i = 0; i < g->texture_count; ++i) {
        char key[256];
        std::snprintf(key, sizeof key, "tex_%s", g->textures[i].name->name);
        dictionary_appendlong(d, S(key), 1);
    }
    for (long i = 0; i < g->option_count; ++i) dictionary_appendlong(d, g->options[i].name, 1);
    if (!empty(g->heightmap_mode)) dictionary_appendsym(d, S("heightmap_mode"), g->heightmap_mode);
    return d;
}

// ---- the material system ----------------------------------------------------------

namespace {

// Owns its defaults list. code is a copy of the verified text, so it doesn't depend on the XML
// document it came from. textures holds whole texture elements as interned text.
struct Definition {
    symbol *name = nullptr;
    std::string code;
    tzl_gl_material_param_list *defaults = nullptr;
    std::vector<symbol *> textures;
};

using Registry = std::map<symbol *, Definition *>;

}  // namespace

// Each registry owns its definitions, keyed by name symbol. L is borrowed from the lua object and
// is valid only with it.
struct _tzl_gl_material_system {
    Registry lights;
    Registry materials;
    Registry volumes;
    void *lua = nullptr;
    lua_State *L = nullptr;
    bool use_oren_nayer_lut = false;
};

namespace {

const char *kSystemClass = "tzl_gl_material_system";

void free_definition(Definition *d)
{
    if (!d) return;
    tzl_gl_material_param_list_free(d->defaults);
    delete d;
}

void clearstack(tzl_gl_material_system *s)
{
    object_method(s->lua, S("clearstack"));
}

// A scene graph's light by index, or none.
void *light_of(symbol *destination, long index)
{
    // Only an existing scene graph is asked, so a template's question never creates one. The index
    // runs from 0 to one below the light count.
    void *sg = tzl_gl_scenegraph_getscenegraph_if_exists(destination);
    if (!sg || index < 0 || index >= tzl_gl_scenegraph_nlights(sg)) return nullptr;
    return tzl_gl_scenegraph_get_light(sg, index);
}

void raise_for(lua_State *L, const char *method, const char *fault)
{
    char text[256];
    std::snprintf(text, sizeof text, "tzl_gl_material_system.%s: %s", method, fault);
    tzl_lua_raise(L, text);
}

// The arguments every light question takes: the system, a destination and an index.
void *checked_light(lua_State *L, const char *method)
{
    // The callers use the answer without a null test, so every refusal has to end in a raise.
    // lua_isstring also accepts numbers, which lua_tostring then converts.
    if (!tzl_lua_checkto(L, 1, kSystemClass) || !lua_isstring(L, 2) || !lua_isnumber(L, 3))
        raise_for(L, method, "invalid arguments");
    void *light = light_of(S(lua_tostring(L, 2)), (long)lua_tonumber(L, 3));
    if (!light) raise_for(L, method, "invalid light index");
    return light;
}

// A destination without a scene graph counts 0 lights and is no error, so a template can ask
// before anything is drawn there.
int lua_nlights(lua_State *L)
{
    if (!tzl_lua_checkto(L, 1, kSystemClass) || !lua_isstring(L, 2))
        return tzl_lua_raise(L, "tzl_gl_material_system.nlights: invalid arguments");
    void *sg = tzl_gl_scenegraph_getscenegraph_if_exists(S(lua_tostring(L, 2)));
    lua_pushnumber(L, sg ? (lua_Number)tzl_gl_scenegraph_nlights(sg) : 0);
    return 1;
}

// Gives the light's type, not an individual name: the same symbol that lightcode uses to find the
// definition.
int lua_lightname(lua_State *L)
{
    void *light = checked_light(L, "lightname");
    symbol *type = tzl_attr_getsym(light, S("type"));
    lua_pushstring(L, type ? type->name : "");
    return 1;
}

int lua_lightcode(lua_State *L)
{
    void *light = checked_light(L, "lightcode");
    const char *code = tzl_gl_material_system_get_light_code(tzl_attr_getsym(light, S("type")));
    if (code)
        lua_pushstring(L, code);
    else
        lua_pushnil(L);
    return 1;
}

int lua_lightshadows(lua_State *L)
{
    void *light = checked_light(L, "lightshadows");
    lua_pushnumber(L, (lua_Number)tzl_attr_getlong(light, S("shadows")));
    return 1;
}

// Called back by a template to fill the list it was given as light userdata. Arguments 3 to 5 are
// name, type and alias, and the list files the parameter under its alias. The optional number 6
// becomes the unit of a sampler, or the first component of other types: 0.5 on a vec3 gives 0.5,
// 0, 0.
int lua_create_param(lua_State *L)
{
    auto *list = static_cast<tzl_gl_material_param_list *>(lua_touserdata(L, 2));
    if (!tzl_lua_checkto(L, 1, kSystemClass) || !list || !lua_islightuserdata(L, 2) || !lua_isstring(L, 3) ||
        !lua_isstring(L, 4) || !lua_isstring(L, 5))
        return tzl_lua_raise(L, "tzl_gl_material_system.create_param: invalid arguments");
    tzl_gl_material_param *p =
        tzl_gl_material_param_new(S(lua_tostring(L, 3)), S(lua_tostring(L, 5)), S(lua_tostring(L, 4)));
    if (!p) return 0;
    if (lua_isnumber(L, 6)) {
        const lua_Number v = lua_tonumber(L, 6);
        if (tzl_gl_material_param_is_sampler(p)) {
            p->unit = (long)v;
            p->values[0] = p->default_values[0] = (float)p->unit;
        } else {
            p->values[0] = p->default_values[0] = (float)v;
        }
    }
    tzl_gl_material_param_list_add_alias(list, p);
    return 0;
}

// Leaves one new table on the stack. Lua arrays start at 1, so values[0] goes to index 1;
// lua_rawseti pops the number, which keeps the table on top for the next round.
void push_values(lua_State *L, const tzl_gl_material_param *p)
{
    lua_createtable(L, (int)p->count, 0);
    for (long i = 0; i < p->count; ++i) {
        lua_pushnumber(L, p->values[i]);
        lua_rawseti(L, -2, (int)i + 1);
    }
}

// Argument 2 is a light type here, not a destination. Each default of that type is sent back to
// the script as setlight_param(index, name, type, values); a type without a definition sends
// nothing.
int lua_set_lightparams(lua_State *L)
{
    if (!tzl_lua_checkto(L, 1, kSystemClass) || !lua_isstring(L, 2) || !lua_isnumber(L, 3))
        return tzl_lua_raise(L, "tzl_gl_material_system.set_lightparams: invalid arguments");
    tzl_gl_material_param_list *defaults = tzl_gl_material_system_get_light_defaults(S(lua_tostring(L, 2)));
    const lua_Number index = lua_tonumber(L, 3);
    struct Ctx {
        lua_State *L;
        lua_Number index;
    } ctx{L, index};
    tzl_gl_material_param_list_funall(
        defaults,
        [](tzl_gl_material_param *p, void *arg) {
            auto *c = static_cast<Ctx *>(arg);
            lua_getfield(c->L, LUA_GLOBALSINDEX, "setlight_param");
            lua_pushnumber(c->L, c->index);
            lua_pushstring(c->L, p->name->name);
            lua_pushstring(c->L, p->type->name);
            push_values(c->L, p);
            lua_call(c->L, 4, 0);
        },
        &ctx);
    return 0;
}

const luaL_Reg kMethods[] = {
    {"nlights", lua_nlights},
    {"lightname", lua_lightname},
    {"lightcode", lua_lightcode},
    {"lightshadows", lua_lightshadows},
    {"create_param", lua_create_param},
    {"set_lightparams", lua_set_lightparams},
    {nullptr, nullptr},
};

tzl_gl_material_system *g_system = nullptr;

// A protected call of the function and arguments already pushed; an error is printed
// with the format and the call answers false.
bool pcall(lua_State *L, int nargs, int nresults, const char *format)
{
    // format must contain exactly one %s, for the error text; null keeps a failure quiet. Flushing
    // shows the message at once even when stdout is buffered.
    symbol *error = nullptr;
    if (lua_ruv_pcall(L, nargs, nresults, &error) == 0) return true;
    if (format) {
        std::printf(format, error ? error->name : "<null>");
        std::printf("\n");
        std::fflush(stdout);
    }
    return false;
}

// Calls material(function, ...) with the arguments pushed by `push`, keeping nresults.
template <typename Push>
bool call_material(lua_State *L, const char *function, int nresults, Push push)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "material");
    lua_pushstring(L, function);
    // push answers how many values it pushed. The function name is an argument of material too,
    // hence n + 1: material_type with a kind and a model makes 3.
    const int n = push(L);
    return pcall(L, n + 1, nresults, "error generating material: %s");
}

int push_nothing(lua_State *)
{
    return 0;
}

// The class methods are registered before the main script runs, and the globals called later, such
// as material, verify, setmaterial and generate, have to exist after it. Answers null when the lua
// object can't be made.
tzl_gl_material_system *system_new()
{
    auto *s = new tzl_gl_material_system;
    tzl_gl_script_lua_init();
    s->lua = object_new(S("nobox"), S("lua"));
    if (!s->lua) {
        delete s;
        return nullptr;
    }
    s->L = static_cast<lua_State *>(object_method(s->lua, S("getstate")));
    tzl_lua_class_register(s->L, kSystemClass, kMethods);
    tzl_gl_material_lua_register(s->L);
    object_method(s->lua, S("dolisting"), tzl_gl_script_lua_lines("material_main"), "material_main");
    char name[512] = "oren-nayer.lut.exr";
    short path = 0;
    long type = 0;
    // Only the presence of the file on the search path is noted; it decides whether generate swaps
    // oren_nayer for oren_nayer_lut.
    s->use_oren_nayer_lut = locatefile_extended(name, &path, &type, nullptr, 0) == 0;
    return s;
}

// ---- definition documents ---------------------------------------------------------

using Element = t_xmltree_element;

// Copies the element pointers out and disposes of the list, so callers can loop without cleaning
// up. The elements are still the document's and end with it. A null list gives an empty vector.
std::vector<Element *> tagged(linklist *found)
{
    std::vector<Element *> out;
    if (!found) return out;
    for (long i = 0, n = linklist_getsize(found); i < n; ++i)
        out.push_back(static_cast<Element *>(linklist_getindex(found, i)));
    linklist_chuck(found);
    return out;
}

symbol *attribute_sym(Element *el, const char *name, const char *fallback)
{
    if (!xmltree_element_getattributenode(el, S(name))) return fallback ? S(fallback) : nullptr;
    symbol *s = xmltree_element_getattribute_sym(el, S(name));
    return s ? s : (fallback ? S(fallback) : nullptr);
}

const char *first_cdata(Element *el)
{
    for (t_xmltree_node *c = el->firstchild; c; c = c->nextsibling)
        if (c->nodetype && !std::strcmp(c->nodetype->name, "cdata"))
            return reinterpret_cast<t_xmltree_charnode *>(c)->data;
    return nullptr;
}

// A value as XML attribute text: & < > and " escaped.
std::string escaped(const char *text)
{
    std::string out;
    for (const char *c = text; *c; ++c) {
        switch (*c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += *c;
        }
    }
    return out;
}

// The text of a texture element: "<texture ", every attribute as name="value", "/>".
symbol *texture_text(Element *el)
{
    std::string text = "<texture ";
    if (el->attributes) {
        for (long i = 0, n = linklist_getsize(el->attributes); i < n; ++i) {
            auto *a = static_cast<t_xmltree_node *>(linklist_getindex(el->attributes, i));
            long size = 0;
            char *value = nullptr;
            xmltree_node_getnodevalasstring(a, &size, &value);
            char piece[128];
            std::snprintf(piece, sizeof piece, "%s=\"%s\" ", a->nodename ? a->nodename->name : "",
                          escaped(value ? value : "").c_str());
            if (value) sysmem_freeptr(value);
            // The extra 2 leave room for the closing mark. Once a piece would take the text past
            // 2047 characters, it and all later attributes are dropped, and the mark still fits.
            if (text.size() + std::strlen(piece) + 2 > 2047) break;
            text += piece;
        }
    }
    text += "/>";
    return S(text.c_str());
}

// Verifies the code through the main script's `verify`; the verified text, or false.
bool verify(tzl_gl_material_system *s, std::string &code)
{
    lua_State *L = s->L;
    lua_getfield(L, LUA_GLOBALSINDEX, "verify");
    tzl_lua_pushobject(L, kSystemClass, s);
    lua_pushstring(L, code.c_str());
    symbol *error = nullptr;
    if (lua_ruv_pcall(L, 2, 2, &error) != 0) {
        std::printf("error verifying shader: %s\n", error ? error->name : "<null>");
        std::fflush(stdout);
        // Empties the whole stack, so verify must not be called while a caller still needs values
        // on it; generate has popped its own result by then.
        clearstack(s);
        return false;
    }
    // Two results were asked for: the verdict at -2, the text at -1. The text is copied into code
    // before the pop, after which Lua may collect it. If no text comes back, code stays as passed.
    const bool ok = lua_toboolean(L, -2) != 0;
    if (ok && lua_isstring(L, -1)) code = lua_tostring(L, -1);
    lua_pop(L, 2);
    return ok;
}

// Uses the first element with the tag and answers null when there is none, when it has no cdata or
// when verification fails, which lets read_document try the next tag. The Definition is allocated
// only after verification, so a refusal leaves none to free.
Definition *read_definition(tzl_gl_material_system *s, Element *root, const char *tag)
{
    std::vector<Element *> found = tagged(xmltree_element_getelementsbytagname(root, S(tag)));
    if (found.empty()) return nullptr;
    Element *el = found.front();
    const char *data = first_cdata(el);
    if (!data || !*data) return nullptr;
    std::string code = data;
    if (!verify(s, code)) return nullptr;
    auto *d = new Definition;
    d->name = attribute_sym(el, "name", "");
    d->code = code;
    d->defaults = tzl_gl_material_param_list_new();
    for (Element *p : tagged(xmltree_element_getelementsbytagname(root, S("param")))) {
        symbol *name = attribute_sym(p, "name", "<NO NAME>");
        symbol *type = attribute_sym(p, "type", "float");
        // A parameter called vtf is always turned into the sampler heightmap, whatever type it
        // declares.
        if (name == S("vtf")) {
            name = S("heightmap");
            type = S("sampler2D");
        }
        // Name and alias are the same here, so these defaults can be matched with a list filed by
        // alias, as get_tzs does.
        tzl_gl_material_param *param = tzl_gl_material_param_new(name, name, type);
        if (!param) continue;
        long count = 0;
        atom *values = nullptr;
        // Without a default the values stay 0. default="1 0.5" on a vec3 gives 1, 0.5, 0; on a
        // sampler default="2" also sets unit to 2, while a sampler without one keeps -1.
        if (xmltree_element_getattributenode(p, S("default")) &&
            xmltree_element_getattribute(p, S("default"), &count, &values) == 0 && values) {
            for (long i = 0; i < count && i < 4 && i < param->count; ++i)
                param->values[i] = param->default_values[i] = (float)atom_getfloat(values + i);
            if (tzl_gl_material_param_is_sampler(param) && count > 0)
                param->unit = (long)atom_getfloat(values);
            sysmem_freeptr(values);
        }
        tzl_gl_material_param_list_add_name(d->defaults, param);
    }
    for (Element *t : tagged(xmltree_element_getelementsbytagname(root, S("texture"))))
        d->textures.push_back(texture_text(t));
    return d;
}

// A definition read again under the same name replaces the old one, which is freed, so code and
// list pointers fetched earlier are no longer valid. The announcement comes last, when a lookup
// already finds the new definition.
void register_definition(Registry &r, Definition *d, long (*announce)(symbol *))
{
    auto it = r.find(d->name);
    if (it != r.end()) {
        free_definition(it->second);
        it->second = d;
    } else {
        r[d->name] = d;
    }
    if (announce) announce(d->name);
}

long read_document(tzl_gl_material_system *s, t_xmltree_document *doc)
{
    std::vector<Element *> roots = tagged(xmltree_document_getelementsbytagname(doc, S("tazzlematerial")));
    if (roots.empty()) return 0;
    Element *root = roots.front();
    // The first tag that yields a definition ends the search, so one document registers at most
    // one, with light before material before volume.
    if (Definition *d = read_definition(s, root, "light")) {
        register_definition(s->lights, d, tzl_gl_scenegraph_update_light_definition);
    } else if (Definition *m = read_definition(s, root, "material")) {
        register_definition(s->materials, m, tzl_gl_scenegraph_update_material_definition);
    } else if (Definition *v = read_definition(s, root, "volume")) {
        register_definition(s->volumes, v, tzl_gl_scenegraph_update_volume_definition);
    }
    return 0;
}

Definition *find(const Registry &r, symbol *name)
{
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

}  // namespace

// Registers only the holder and parameter classes; the Lua state waits for the first
// tzl_gl_material_system_get.
long tzl_gl_material_system_init(void)
{
    return tzl_gl_material_shader_init();
}

// Creates the system on first use and shares it from then on. After a failed creation g_system is
// still null, so the next call tries again.
tzl_gl_material_system *tzl_gl_material_system_get(void)
{
    if (!g_system) g_system = system_new();
    return g_system;
}

lua_State *tzl_gl_material_system_lua_state(void)
{
    tzl_gl_material_system *s = tzl_gl_material_system_get();
    return s ? s->L : nullptr;
}

long tzl_gl_material_system_uses_oren_nayer_lut(void)
{
    tzl_gl_material_system *s = tzl_gl_material_system_get();
    return s && s->use_oren_nayer_lut;
}

// First stage: turns the generator's choices into a material definition. The script is reset, told
// the models, textures and options, then asked for a name and an XML text, which read_source
// registers. g->name receives the name the script gave, or the empty symbol without one. A failed
// script call is printed and the later steps still run.
long tzl_gl_material_system_generate(tzl_gl_material_generator *g)
{
    tzl_gl_material_system *s = tzl_gl_material_system_get();
    if (!s || !g) return TZL_ERR_GENERIC;
    lua_State *L = s->L;
    ++tzl_gl_material_counting().generations;
    call_material(L, "reset", 0, push_nothing);
    symbol *diffuse = g->diffuse;
    // The variant with the lookup file is chosen for this run only; g->diffuse keeps the name that
    // was asked for.
    if (diffuse == S("oren_nayer") && s->use_oren_nayer_lut) diffuse = S("oren_nayer_lut");
    const auto model = [&](const char *kind, symbol *name) {
        call_material(L, "material_type", 0, [&](lua_State *l) {
            lua_pushstring(l, kind);
            lua_pushstring(l, name->name);
            return 2;
        });
    };
    model("diffuse", diffuse);
    model("specular", g->specular);
    const auto request = [&](const char *function, symbol *name, bool on) {
        call_material(L, function, 0, [&](lua_State *l) {
            lua_pushstring(l, name->name);
            lua_pushboolean(l, on);
            return 2;
        });
    };
    // Held back from the loop because its use depends on heightmap_mode and on whether normals are
    // among the textures, which is known only after all entries were seen.
    const tzl_gl_material_generator_entry *heightmap = nullptr;
    bool normals = false;
    for (long i = 0; i < g->texture_count; ++i) {
        const tzl_gl_material_generator_entry &e = g->textures[i];
        if (e.name == S("normals")) normals = true;
        if (e.name == S("heightmap"))
            heightmap = &e;
        else
            request("enable_texture", e.name, e.flag != 0);
    }
    for (long i = 0; i < g->option_count; ++i)
        request("set_option", g->options[i].name, g->options[i].flag != 0);
    if (!normals && g->heightmap_mode == S("parallax")) {
        object_warn(nullptr,
                    "tzl.gl.material: heightmap_mode parallax requires a normals texture, ignoring heightmap "
                    "texture.");
    } else if (heightmap && !empty(g->heightmap_mode)) {
        request("enable_texture", S("heightmap"), heightmap->flag != 0);
        if (normals && g->heightmap_mode == S("vtf_normals")) {
            object_warn(nullptr,
                        "tzl.gl.material: heightmap_mode vtf_normals not compatible with normal map, using "
                        "heightmap_mode vtf.");
            // Written back to the generator, so the change outlasts this run and a description
            // taken later says vtf.
            g->heightmap_mode = S("vtf");
        }
        request("set_option", g->heightmap_mode, true);
    }
    symbol *answer = S("");
    if (call_material(L, "get_name", 1, push_nothing)) {
        if (lua_isstring(L, -1)) answer = S(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    if (call_material(L, "get_material", 1, push_nothing)) {
        // Only text is a definition: a number would read as one too.
        if (lua_type(L, -1) == LUA_TSTRING) {
            // Copied before the pop, since the Lua string is only guaranteed while it is on the
            // stack. The pop must come before read_source, because verify uses the same stack and
            // may clear it.
            std::string text = lua_tostring(L, -1);
            lua_pop(L, 1);
            tzl_gl_material_system_read_source(text.c_str());
        } else {
            lua_pop(L, 1);
            object_error(nullptr, "ERROR GENERATING MATERIAL");
        }
    }
    clearstack(s);
    g->name = answer;
    return 0;
}

// Answers an error only when there is no system, text or document; whether a definition was
// registered shows in a lookup, not in the result.
long tzl_gl_material_system_read_source(const char *text)
{
    tzl_gl_material_system *s = tzl_gl_material_system_get();
    if (!s || !text) return TZL_ERR_GENERIC;
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) return TZL_ERR_GENERIC;
    if (xmltree_document_read_frombuffer(doc, text, (long)std::strlen(text)) == 0) read_document(s, doc);
    object_free(doc);
    return 0;
}

// A null name opens a dialog, and closing it without a file answers 0. An empty name is looked for
// as <null>, so the error message has something to print.
long tzl_gl_material_system_read(symbol *name)
{
    tzl_gl_material_system *s = tzl_gl_material_system_get();
    if (!s) return TZL_ERR_GENERIC;
    char file[2048] = "";
    short path = 0;
    long type = 0;
    if (name) {
        std::snprintf(file, sizeof file, "%s", empty(name) ? "<null>" : name->name);
        if (locatefile_extended(file, &path, &type, nullptr, 0)) {
            object_error(nullptr, "tzl.gl.material.system: can't find file %s", file);
            return TZL_ERR_GENERIC;
        }
    } else if (open_dialog(file, &path, &type, nullptr, 0)) {
        return 0;
    }
    t_xmltree_document *doc = nullptr;
    if (xmltree_document_readfile(file, path, &doc) || !doc) {
        char full[2048] = "";
        path_toabsolutesystempath(path, file, full);
        object_error(nullptr, "tzl.gl.material.system: error reading material xml file '%s'", full);
        if (doc) object_free(doc);
        return TZL_ERR_GENERIC;
    }
    read_document(s, doc);
    object_free(doc);
    return 0;
}

namespace {

// Goes to g_system directly, so a lookup before the system exists answers nothing and creates
// nothing.
Definition *light_definition(symbol *name)
{
    return g_system ? find(g_system->lights, name) : nullptr;
}

Definition *material_definition(symbol *name)
{
    return g_system ? find(g_system->materials, name) : nullptr;
}

// The pointer lies inside the definition's own string: it lasts until the definition is registered
// anew. Null says that there is no such definition.
const char *code_of(const Definition *d)
{
    return d ? d->code.c_str() : nullptr;
}

tzl_gl_material_param_list *defaults_of(const Definition *d)
{
    return d ? d->defaults : nullptr;
}

}  // namespace

const char *tzl_gl_material_system_get_light_code(symbol *name)
{
    return code_of(light_definition(name));
}

tzl_gl_material_param_list *tzl_gl_material_system_get_light_defaults(symbol *name)
{
    return defaults_of(light_definition(name));
}

const char *tzl_gl_material_system_get_material_code(symbol *name)
{
    return code_of(material_definition(name));
}

tzl_gl_material_param_list *tzl_gl_material_system_get_material_defaults(symbol *name)
{
    return defaults_of(material_definition(name));
}

long tzl_gl_material_system_get_material_texture_count(symbol *name)
{
    Definition *d = material_definition(name);
    return d ? (long)d->textures.size() : 0;
}

// Valid indexes run from 0 to the texture count less one; any other, or an unknown name, answers
// null.
symbol *tzl_gl_material_system_get_material_texture(symbol *name, long index)
{
    Definition *d = material_definition(name);
    return d && index >= 0 && index < (long)d->textures.size() ? d->textures[(size_t)index] : nullptr;
}

long tzl_gl_material_system_has_volume(symbol *name)
{
    return g_system && find(g_system->volumes, name) != nullptr;
}

// ---- shader descriptions ----------------------------------------------------------

namespace {

// Loads the script with one material: its name and code, then each default, then each texture. A
// type that isn't registered sends the single argument default instead. Calls that fail are
// printed and passed over, and the stack is emptied at the end.
void prepare_material(tzl_gl_material_system *s, symbol *type)
{
    lua_State *L = s->L;
    Definition *d = find(s->materials, type);
    lua_getfield(L, LUA_GLOBALSINDEX, "setmaterial");
    if (d) {
        lua_pushstring(L, type->name);
        lua_pushstring(L, d->code.c_str());
        pcall(L, 2, 0, "error generating material: %s");
        tzl_gl_material_param_list_funall(
            d->defaults,
            [](tzl_gl_material_param *p, void *arg) {
                auto *l = static_cast<lua_State *>(arg);
                lua_getfield(l, LUA_GLOBALSINDEX, "setmaterial_param");
                lua_pushstring(l, p->name->name);
                lua_pushstring(l, p->type->name);
                push_values(l, p);
                pcall(l, 3, 0, "error generating material: %s");
            },
            L);
        for (symbol *t : d->textures) {
            lua_getfield(L, LUA_GLOBALSINDEX, "setmaterial_texture");
            lua_pushstring(L, t->name);
            pcall(L, 1, 0, "error generating material: %s");
        }
    } else {
        lua_pushstring(L, "default");
        pcall(L, 1, 0, "error generating material: %s");
    }
    clearstack(s);
}

void set_number(lua_State *L, const char *global, lua_Number v, const char *format)
{
    lua_getfield(L, LUA_GLOBALSINDEX, global);
    lua_pushnumber(L, v);
    pcall(L, 1, 0, format);
}

// Also stores every parameter of a list in the uniform list under its name.
void add_to_uniforms(tzl_gl_material_param_list *from, tzl_gl_material_param_list *uniforms)
{
    // Each store adds a reference, so the parameters outlive from when it is freed. Filing by name
    // keeps two parameters apart that share an alias but not a name.
    tzl_gl_material_param_list_funall(
        from,
        [](tzl_gl_material_param *p, void *arg) {
            tzl_gl_material_param_list_add_name(static_cast<tzl_gl_material_param_list *>(arg), p);
        },
        uniforms);
}

}  // namespace

// Second stage: produces the shader text for one material and the lights at its destination, then
// the parameter lists that go with it. It needs a scene graph that already exists. text may be
// null, and is written only when the script call succeeds with a string.
long tzl_gl_material_system_get_tzs(void *material, symbol *type, void *text, long units)
{
    tzl_gl_material_system *s = tzl_gl_material_system_get();
    if (!s || !material) return TZL_ERR_GENERIC;
    symbol *destination = tzl_attr_getsym(material, S("drawto"));
    if (!destination) destination = S("");
    void *sg = empty(destination) ? nullptr : tzl_gl_scenegraph_getscenegraph_if_exists(destination);
    if (!sg) return TZL_ERR_GENERIC;
    lua_State *L = s->L;
    ++tzl_gl_material_counting().descriptions;
    const long n = tzl_gl_scenegraph_nlights(sg);
    // Must run before generate, which is passed only the system and the destination and so relies
    // on the material, units, targets and fog set up here.
    prepare_material(s, type);
    set_number(L, "set_texunits", (lua_Number)units, "error generating material: %s");
    auto *m = static_cast<t_tzl_gl_material *>(material);
    set_number(L, "set_targets", (lua_Number)m->targets, "error generating material: %s");
    lua_getfield(L, LUA_GLOBALSINDEX, "set_fog_type");
    symbol *fog = m->fog;
    lua_pushstring(L, fog ? fog->name : "none");
    pcall(L, 1, 0, nullptr);

    lua_getfield(L, LUA_GLOBALSINDEX, "generate");
    tzl_lua_pushobject(L, kSystemClass, s);
    lua_pushstring(L, destination->name);
    if (pcall(L, 2, 1, "error generating material: %s")) {
        if (lua_isstring(L, -1) && text) *static_cast<tzl_gl_material_text *>(text) = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    clearstack(s);

    tzl_gl_material_param_list *uniforms = tzl_gl_material_param_list_new();
    for (long i = 0; i < n; ++i) {
        if (!tzl_gl_scenegraph_get_light(sg, i)) continue;
        // Each light gets a list of its own, so that only its parameters are sent to it. i is the
        // same index from 0 that checked_light accepts.
        tzl_gl_material_param_list *list = tzl_gl_material_param_list_new();
        lua_getfield(L, LUA_GLOBALSINDEX, "light_params");
        tzl_lua_pushobject(L, kSystemClass, s);
        lua_pushlightuserdata(L, list);
        lua_pushnumber(L, (lua_Number)i);
        pcall(L, 3, 0, "error setting light parameters: %s");
        add_to_uniforms(list, uniforms);
        // The light keeps a parameter list of its own kind, filled through its "param"
        // message; the uniform list holds these for the material's binding.
        tzl_gl_material_param_list_funall(
            list,
            [](tzl_gl_material_param *p, void *light) {
                atom args[5];
                atom_setsym(args, p->name);
                for (long k = 0; k < p->count && k < 4; ++k) atom_setfloat(args + 1 + k, p->values[k]);
                tzl_object_method_typed(light, S("param"), 1 + std::min(p->count, 4L), args, nullptr);
            },
            tzl_gl_scenegraph_get_light(sg, i));
        tzl_gl_material_param_list_free(list);
    }
    tzl_gl_material_param_list *list = tzl_gl_material_param_list_new();
    lua_getfield(L, LUA_GLOBALSINDEX, "mtl_params");
    tzl_lua_pushobject(L, kSystemClass, s);
    lua_pushlightuserdata(L, list);
    pcall(L, 2, 0, "error setting material parameters: %s");
    add_to_uniforms(list, uniforms);

    tzl_gl_material_param_list *defaults = tzl_gl_material_system_get_material_defaults(type);
    tzl_gl_material_param_list *current = nullptr;
    // Fetched before set_params below: the holder's set_params frees the list it replaces, and
    // these values are still needed for the merge.
    tzl_object_method(material, S("get_params"), &current);
    // Defaults go in first and the current values second, so a value set earlier wins over a
    // default. With gain 1 in defaults and 0.3 in current, list ends at 0.3.
    tzl_gl_material_param_list_merge(defaults, list);
    tzl_gl_material_param_list_merge(current, list);
    tzl_gl_material_param_list_funall(
        list,
        [](tzl_gl_material_param *p, void *arg) {
            auto *d = static_cast<tzl_gl_material_param_list *>(arg);
            // The merge with the current list also brought over its units. They are put back from
            // the definition, found by alias because the defaults are filed under that name.
            if (tzl_gl_material_param *q = tzl_gl_material_param_list_get_param(d, p->alias))
                p->unit = q->unit;
        },
        defaults);
    // Both lists are handed over and not freed here. uniforms holds the very parameters of list,
    // not copies, so the merged values reach it although it was filled before the merge.
    tzl_object_method(material, S("set_params"), list);
    tzl_object_method(material, S("set_uniforms"), uniforms);
    clearstack(s);
    return 0;
}
