// The one global parameter object that holds the host palette as the host application
// last set it, and the class attributes registered against palette names, which follow
// every palette change through the object defaults (or a style of their own).
#include "graphics/colour/host_palette.h"
#include "params/param_internal.h"
#include "ruv/atom.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/defaults.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

// One class attribute tied to one palette name. The record is plain memory owned by the
// registrations table; the symbols in it are not owned.
struct Registration {
    symbol *classname;
    symbol *attrname;
    symbol *colorname;
    atom_long flags;
};
constexpr atom_long kStyleRegistration = 1;

// The object header must stay the first member, because the code casts between Global and object
// pointers.
struct Global {
    object ob;
    hashtab *current;        // colour name -> jrgba (records freed at shutdown)
    hashtab *registrations;  // defaults symbol -> Registration (owned memory)
    object *defaults;
    object *style;  // the style override, made by the first style registration
};

ruvclass *g_class = nullptr;
Global *g_global = nullptr;

// This symbol and the next publish the global object and its colour table through their thing
// pointers, so code that knows the names can find them.
symbol *instance_sym()
{
    return gensym("param_global_instance");
}
symbol *current_sym()
{
    return gensym("vell_current_colors");
}

object *defaults_of(Global *g)
{
    // Fetched on first need and kept. If none is available yet the field stays null and the next
    // call tries again, so callers test the result.
    if (!g->defaults) g->defaults = defaults_getinstance();
    return g->defaults;
}

// Made on first use, with "global" as its parent style. If creation fails, the next call tries
// again.
object *style_override(Global *g)
{
    if (!g->style) {
        g->style =
            static_cast<object *>(object_new(syms().nobox, gensym("style"), gensym("param_global_style")));
        if (g->style) object_attr_setsym(g->style, gensym("parentstyle"), gensym("global"));
    }
    return g->style;
}

void four_floats(const jrgba &c, atom out[4])
{
    atom_setfloat(out, c.red);
    atom_setfloat(out + 1, c.green);
    atom_setfloat(out + 2, c.blue);
    atom_setfloat(out + 3, c.alpha);
}

void apply_style(Global *g, symbol *attrname, const jrgba &c)
{
    object *style = style_override(g);
    if (!style) return;
    atom av[4];
    four_floats(c, av);
    style_setvalueof(reinterpret_cast<t_style *>(style), attrname, gensym("default"), 4, av);
    object_attr_setinherited(style, attrname, 0, 1);
}

void apply_default(Global *g, const Registration &r, symbol *key, const jrgba &c)
{
    object *d = defaults_of(g);
    if (!d) return;
    // The named default is set up before its value is written below. The key has to be the
    // defaults symbol of the same class and attribute.
    object_method(d, gensym("initnameddefault"), r.classname, r.attrname);
    double values[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(d, key, 4, values);
}

// Answers only from colours received so far. If it returns false, out is untouched, so callers can
// tell a colour not yet received from black.
bool current_color(Global *g, symbol *name, jrgba *out)
{
    void *record = nullptr;
    if (!g || !g->current || hashtab_lookup(g->current, name, &record) != RUV_ERR_NONE || !record)
        return false;
    *out = *static_cast<jrgba *>(record);
    return true;
}

void *global_new()
{
    auto *g = static_cast<Global *>(object_alloc(g_class));
    if (!g) return nullptr;
    g->current = hashtab_new(0);
    // The two tables differ in ownership: this one keeps its hands off the records, which
    // free_current must release, while the registrations table frees its own memory.
    hashtab_flags(g->current, ELEMENT_KEEP);
    g->registrations = hashtab_new(0);
    hashtab_flags(g->registrations, ELEMENT_MEMORY);
    for (long i = 0; i < host_palette_count(); ++i) host_palette_text(i);
    return g;
}

void free_current(hashtab *t)
{
    long n = 0;
    symbol **keys = nullptr;
    // The records go first, while the table can still find them. The key array is a separate
    // allocation and is freed as well.
    if (hashtab_getkeys(t, &n, &keys) == RUV_ERR_NONE && keys) {
        for (long i = 0; i < n; ++i) {
            void *record = nullptr;
            if (hashtab_lookup(t, keys[i], &record) == RUV_ERR_NONE) sysmem_freeptr(record);
        }
        sysmem_freeptr(keys);
    }
    object_free(t);
}

void global_free(Global *g)
{
    if (g->registrations) object_free(g->registrations);
    g->registrations = nullptr;
    if (g->current) free_current(g->current);
    g->current = nullptr;
    if (g->style && !object_isnogood(g->style)) object_free(g->style);
    g->style = nullptr;
}

void m_colors_changed(Global *g, dictionary *d)
{
    param_global_colors_changed(O(g), d);
}
symbol *m_index_to_colorname(Global *g, long index)
{
    return param_global_index_to_colorname(O(g), index);
}
long m_colorname_to_index(Global *g, symbol *name)
{
    return param_global_colorname_to_index(O(g), name);
}
object *m_getdefaults(Global *g)
{
    return defaults_of(g);
}
object *m_getstyleoverride(Global *g)
{
    // Returns the field as it is and creates nothing, so it is null until a style colour has been
    // applied.
    return g->style;
}

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

}  // namespace

void parameter_colors_free()
{
    if (g_global) {
        // The published pointers are cleared before the object goes, and only if they still point
        // to this one. The class stays registered, so param_global_new can make a new object
        // afterwards.
        if (instance_sym()->thing == g_global) instance_sym()->thing = nullptr;
        if (current_sym()->thing == g_global->current) current_sym()->thing = nullptr;
        object_free(g_global);
    }
    g_global = nullptr;
}

}  // namespace params

using namespace params;

void param_global_init()
{
    // The class is registered once, however often this is called. g_class must be set before the
    // object is made, since global_new allocates from it.
    if (!g_class) {
        ruvclass *c = class_new("param_global", M(global_new), M(global_free), sizeof(Global), nullptr, 0, 0);
        class_addmethod(c, M(m_colors_changed), "colors_changed", atomtype_cant, 0);
        class_addmethod(c, M(m_index_to_colorname), "index_to_colorname", atomtype_cant, 0);
        class_addmethod(c, M(m_colorname_to_index), "colorname_to_index", atomtype_cant, 0);
        class_addmethod(c, M(m_getdefaults), "getdefaults", atomtype_cant, 0);
        class_addmethod(c, M(m_getstyleoverride), "getstyleoverride", atomtype_cant, 0);
        class_register(syms().nobox, c);
        g_class = c;
    }
    param_global_new();
}

object *param_global_new()
{
    // Safe to call repeatedly: the existing object is returned. Before param_global_init has run
    // there is no class, and the result is null.
    if (g_global) return O(g_global);
    if (!g_class) return nullptr;
    g_global = static_cast<Global *>(object_new(syms().nobox, gensym("param_global")));
    if (!g_global) return nullptr;
    instance_sym()->thing = g_global;
    current_sym()->thing = g_global->current;
    return O(g_global);
}

long object_parameter_color_get(object *, symbol *name, jrgba *result)
{
    if (!result) return -1;
    // The colour last received wins over the built-in palette, so the call also works before any
    // colours have arrived.
    if (current_color(g_global, name, result)) return 0;
    // Set before the name is checked, so an unknown name returns -1 with alpha at 1 and the other
    // components as the caller left them.
    result->alpha = 1.0;
    param_global_new();
    const long i = host_palette_index(name);
    if (i < 0) return -1;
    *result = host_palette_rgba(i);
    return 0;
}

long class_parameter_register_default_color(ruvclass *c, symbol *attrname, symbol *colorname)
{
    class_parameter_register_default_color_flags(c, attrname, colorname, 0);
    return 0;
}

long class_parameter_register_default_color_flags(ruvclass *c, symbol *attrname, symbol *colorname,
                                                  long flags)
{
    auto *g = reinterpret_cast<Global *>(param_global_new());
    if (!g || !c || !attrname || !colorname) return 0;
    symbol *classname = c->name ? c->name : gensym("");
    // The key joins class and attribute, and it serves both as the table key and as the attribute
    // name on the defaults object.
    symbol *key = defaults_sym(classname, attrname);
    auto *r = static_cast<Registration *>(sysmem_newptrclear(sizeof(Registration)));
    if (!r) return 0;
    *r = {classname, attrname, colorname, flags};
    // From here on the table owns the record; r is still used below to apply the colour.
    hashtab_store(g->registrations, key, r);
    jrgba colour{};
    if (flags & kStyleRegistration) {
        // A style registration is applied at once, with the built-in colour if none has arrived.
        // The result is not checked: an unknown name gives opaque black, since colour starts at
        // zero and the lookup sets alpha to 1.
        object_parameter_color_get(nullptr, colorname, &colour);
        apply_style(g, attrname, colour);
    } else {
        if (object *d = defaults_of(g)) object_method(d, gensym("initnameddefault"), classname, attrname);
        // An ordinary registration takes a colour only if one has been received. Otherwise just
        // the named default is set up, and param_global_colors_changed fills it in later.
        if (current_color(g, colorname, &colour)) apply_default(g, *r, key, colour);
    }
    return 0;
}

// Works in two passes: the first stores the colours from the dictionary, the second applies the
// stored colours to every registration. A name missing from the dictionary keeps its earlier
// colour, so a partial update works.
void param_global_colors_changed(object *global, dictionary *d)
{
    auto *g = reinterpret_cast<Global *>(global);
    if (!g || !d || !g->current) return;
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(d, &n, &keys) == RUV_ERR_NONE && keys) {
        const jrgba fallback{0, 0, 0, 1};
        for (long i = 0; i < n; ++i) {
            jrgba c{};
            if (dictionary_getdefjrgba(d, keys[i], &c, &fallback) != RUV_ERR_NONE) continue;
            void *record = nullptr;
            // A known name has its record overwritten in place and only a new name allocates one,
            // so pointers to existing records stay valid.
            if (hashtab_lookup(g->current, keys[i], &record) != RUV_ERR_NONE || !record) {
                record = sysmem_newptrclear(sizeof(jrgba));
                if (!record) continue;
                hashtab_store(g->current, keys[i], record);
            }
            *static_cast<jrgba *>(record) = c;
        }
        dictionary_freekeys(d, n, keys);
    }
    // The colours are already stored by now, so attributes registered later still find them.
    if (hashtab_getsize(g->registrations) == 0) return;
    object *defaults = defaults_of(g);
    // Groups all the default changes into one update. It must be matched by the end call below, so
    // nothing in between may return early.
    if (defaults) defaults_update_transaction_begin(defaults);
    long m = 0;
    symbol **rkeys = nullptr;
    if (hashtab_getkeys(g->registrations, &m, &rkeys) == RUV_ERR_NONE && rkeys) {
        for (long i = 0; i < m; ++i) {
            void *value = nullptr;
            if (hashtab_lookup(g->registrations, rkeys[i], &value) != RUV_ERR_NONE || !value) continue;
            const Registration &r = *static_cast<Registration *>(value);
            // A name outside the palette is skipped silently. One that belongs to the palette but
            // has no stored colour is posted and then skipped, and the other registrations carry
            // on.
            if (host_palette_index(r.colorname) < 0) continue;
            jrgba c{};
            if (!current_color(g, r.colorname, &c)) {
                cpost("missing colorname in ColorsChanged(): %s\n", r.colorname->name);
                continue;
            }
            if (r.flags & kStyleRegistration)
                apply_style(g, r.attrname, c);
            else
                apply_default(g, r, rkeys[i], c);
        }
        sysmem_freeptr(rkeys);
    }
    if (defaults) defaults_update_transaction_end(defaults);
}

// Sends the built-in palette down the same path as a change from the host, so afterwards the
// palette names have stored colours and the registrations are up to date. The colours are copied,
// so the dictionary can be freed at once.
void param_global_initializecolors()
{
    object *g = param_global_new();
    if (!g) return;
    dictionary *d = dictionary_new();
    for (long i = 0; i < host_palette_count(); ++i) {
        const jrgba c = host_palette_rgba(i);
        dictionary_appendjrgba(d, gensym(host_palette_name(i)), &c);
    }
    param_global_colors_changed(g, d);
    object_free(d);
}

// An index outside the palette gives null rather than a symbol. The object argument is not used.
symbol *param_global_index_to_colorname(object *, long index)
{
    return index >= 0 && index < host_palette_count() ? gensym(host_palette_name(index)) : nullptr;
}

// A negative result means the name is not in the palette, which is how the functions above read
// it.
long param_global_colorname_to_index(object *, symbol *name)
{
    return host_palette_index(name);
}
