// Named interface colours: the colour records and their table, lookups, changes
// announced to the table's clients, and the listeners that keep an object's linked
// colour attributes in step with their colours.
#include "ruv/jcolor.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "graphics/colour/jcolor_internal.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "kernel/containers/entry_atoms.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace {

// Keeps a record for each named colour in one table, made on first need, and pushes changes out to
// objects that asked to follow a colour. A change runs from a setter through announce, which
// notifies the table's clients, to listener_notify, which sets the linked attributes on the owning
// object. These three pointers are the shared state: the classes are made once and kept, while
// s_table goes back to null at shutdown, and the code tests it before using the table.
ruvclass *s_color_class = nullptr;
ruvclass *s_listener_class = nullptr;
hashtab *s_table = nullptr;

// The cast goes through void (*)(void), which GCC's cast-function-type warning accepts as matching
// every function type.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

}  // namespace

void jcolor_makeclass(void)
{
    DeferredMaker making(jcolor_makeclass);
    if (!making.first() || s_color_class) return;
    s_color_class = class_new("jcolor", nullptr, nullptr, (long)sizeof(t_jcolor), nullptr, 0);
    class_register(S("nobox"), s_color_class);
}

namespace {

void register_color_class()
{
    if (!s_color_class) jcolor_makeclass();
}

void free_at_quit(void *)
{
    jcolor_shutdown();
}

// The colours painting needs told apart before any theme is read (a cold inlet would
// look hot): themes give them other values but never take them away.
struct DefaultColour {
    const char *name;
    jrgba on;
    const char *label;
    const char *category;
};
constexpr DefaultColour kDefaults[] = {
    {"patcher_cool_inlet", {0.153, 0.459, 0.788, 1}, "Cold Inlet", "Patcher"},
};

// Compares pointers, not text, because gensym gives one symbol per spelling.
bool has_default(symbol *name)
{
    for (const DefaultColour &d : kDefaults)
        if (name == S(d.name)) return true;
    return false;
}

void define_defaults()
{
    for (const DefaultColour &d : kDefaults)
        jcolor_new(S(d.name), &d.on, nullptr, JCOLOR_FLAG_NOOFFCOLOR, d.label, d.category);
}

hashtab *table()
{
    // s_table must be set before define_defaults runs: jcolor_new looks each name up, which calls
    // table() again, and with the pointer still null that would recurse without end.
    if (!s_table) {
        s_table = hashtab_new(0);
        // Clients attach to the table by pointer: it needs a registered name.
        object_register(S("nobox"), symbol_unique(), s_table);
        quittask_install(free_at_quit, nullptr);
        define_defaults();
    }
    return s_table;
}

void announce(symbol *name)
{
    // The message is null and the colour's name travels as the data; listener_notify recognises a
    // colour change by exactly this form. Without a table there are no clients to tell.
    if (s_table) object_notify(s_table, nullptr, name);
}

void set_rgba(double out[4], const jrgba *c)
{
    out[0] = c->red;
    out[1] = c->green;
    out[2] = c->blue;
    out[3] = c->alpha;
}

jrgba rgba(const double v[4])
{
    return jrgba{v[0], v[1], v[2], v[3]};
}

// ---- the listener of an object's linked attributes ------------------------------

struct ColorListener {
    object ob;
    object *owner;
    // Colour name to the attributes that follow it; the set makes a repeated link harmless. The
    // listener owns the map, and listener_free deletes it.
    std::unordered_map<symbol *, std::set<symbol *>> *links;
};

void listener_free(ColorListener *x)
{
    // A null s_table means the table is already gone or going, so there is nothing to detach from.
    if (s_table) object_detach_byptr(x, s_table);
    delete x->links;
}

void listener_notify(ColorListener *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Lets through only the form announce sends. During shutdown s_table is null, so notices from
    // the dying table stop here too.
    if (msg || sender != s_table || !data) return;
    auto *name = static_cast<symbol *>(data);
    auto it = x->links->find(name);
    if (it == x->links->end()) return;
    t_jcolor *c = jcolor_lookup(name);
    if (!c) return;
    jrgba value = rgba(c->oncolor);
    // A copy: setting an attribute may link or unlink others.
    const std::set<symbol *> attributes = it->second;
    for (symbol *attribute : attributes)
        if (!object_isnogood(x->owner)) object_attr_setcolor(x->owner, attribute, &value);
}

}  // namespace

void jcolorlistener_makeclass(void)
{
    DeferredMaker making(jcolorlistener_makeclass);
    if (!making.first() || s_listener_class) return;
    s_listener_class =
        class_new("jcolorlistener", nullptr, M(listener_free), (long)sizeof(ColorListener), nullptr, 0);
    class_addmethod(s_listener_class, M(listener_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), s_listener_class);
}

namespace {

void register_listener_class()
{
    if (!s_listener_class) jcolorlistener_makeclass();
}

// The object's store refuses a null key: the listener is kept under its class name.
symbol *listener_key()
{
    return S("jcolorlistener");
}

// Finds the listener stored on the object, or with make creates one, so an object has a single
// listener however many colours it follows.
ColorListener *listener_of(object *x, bool make)
{
    object *found = nullptr;
    if (object_obex_lookup(x, listener_key(), &found) == RUV_ERR_NONE && found && !object_isnogood(found))
        return reinterpret_cast<ColorListener *>(found);
    if (!make) return nullptr;
    register_listener_class();
    auto *l = static_cast<ColorListener *>(object_alloc(s_listener_class));
    if (!l) return nullptr;
    l->owner = x;
    // The map exists before the store is tried, because a failed store frees the listener and
    // listener_free deletes links.
    l->links = new std::unordered_map<symbol *, std::set<symbol *>>();
    if (object_obex_store(x, listener_key(), &l->ob) != RUV_ERR_NONE) {
        object_free(l);
        return nullptr;
    }
    // Calling table() here makes the table if need be, so a link made before any colour is defined
    // still hears later announcements.
    object_attach_byptr(l, table());
    return l;
}

}  // namespace

hashtab *jcolor_table(void)
{
    return table();
}

namespace {

// Creates the record or overwrites the existing one in place, so a pointer from an earlier lookup
// sees the new values. A missing colour becomes opaque black, and a null label or category
// replaces the old one. Nothing is announced here; that is left to the caller.
t_jcolor *make_colour(symbol *name, const jrgba *on, const jrgba *off, long flags, symbol *label,
                      symbol *category)
{
    if (!name) return nullptr;
    register_color_class();
    const jrgba black{0, 0, 0, 1};
    // For a name with a default, this lookup first builds the table with its default record, which
    // is then overwritten instead of a second record being stored under the same name.
    t_jcolor *x = jcolor_lookup(name);
    if (!x) {
        x = static_cast<t_jcolor *>(object_alloc(s_color_class));
        if (!x) return nullptr;
        x->id = name;
        if (hashtab_store(table(), name, x) != RUV_ERR_NONE) {
            object_free(x);
            return nullptr;
        }
    }
    set_rgba(x->oncolor, on ? on : &black);
    set_rgba(x->offcolor, off ? off : &black);
    x->flags = flags;
    x->label = label;
    x->category = category;
    return x;
}

// An entry's text as a symbol, as its text read from the entry would give it: a
// symbol the entry holds itself is taken as it is, without looking it up again.
symbol *text_symbol(const ruv_entry::PeekedEntry &e, long slot)
{
    if (!e.has(slot)) return nullptr;
    if (symbol *s = e.held_sym(slot)) return s;
    const char *text = nullptr;
    return dictionary_getstring(e.entry(), e.key(slot), &text) == RUV_ERR_NONE && text ? S(text) : nullptr;
}

}  // namespace

t_jcolor *jcolor_new(symbol *name, const jrgba *on, const jrgba *off, long flags, const char *label,
                     const char *category)
{
    return make_colour(name, on, off, flags, label ? S(label) : nullptr, category ? S(category) : nullptr);
}

t_jcolor *jcolor_lookup(symbol *name)
{
    void *value = nullptr;
    // Only a colour with a default is worth making the table for.
    if (!name || (!s_table && !has_default(name))) return nullptr;
    if (hashtab_lookup(table(), name, &value) != RUV_ERR_NONE) return nullptr;
    return static_cast<t_jcolor *>(value);
}

// Each atom is read by its own type: integers count in 255ths, floats are taken as they are,
// anything else is 0. So 255 0.5 0 gives red 1.0, green 0.5, blue 0 and, with no fourth atom,
// alpha 1. An integer 1 is therefore about 0.004, not full strength. Fewer than three atoms give
// opaque black, atoms past the fourth are ignored, and nothing is clamped.
void jcolor_atoms2color(long argc, const atom *argv, jrgba *out)
{
    if (!out) return;
    if (argc < 3 || !argv) {
        *out = jrgba{0, 0, 0, 1};
        return;
    }
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < std::min(argc, 4L); ++i) {
        if (argv[i].type == atomtype_long)
            v[i] = (double)atom_getlong(argv + i) * 0.00392156862745098;
        else if (argv[i].type == atomtype_float)
            v[i] = atom_getfloat(argv + i);
        else
            v[i] = 0;
    }
    *out = jrgba{v[0], v[1], v[2], v[3]};
}

void jcolor_fromdictionary(dictionary *entry)
{
    if (!entry) return;
    // The keys of a colour entry, made once for all entries (a theme has a hundred).
    static const PeekKeys k{"id", "oncolor", "offcolor", "flags", "label", "category"};
    // These are positions in k, so both lists must keep the same order.
    enum { id_key, oncolor, offcolor, flags_key, label_key, category_key };
    const ruv_entry::PeekedEntry e(entry, k);
    symbol *id = e.sym(id_key);
    // An entry without an id, or with an empty one, is dropped whole.
    if (!id || !*id->name) return;
    auto color_of = [&](long slot, jrgba *out) {
        long ac = 0;
        atom *av = nullptr;
        if (!e.atoms(slot, &ac, &av)) {
            *out = jrgba{0, 0, 0, 1};
            return false;
        }
        jcolor_atoms2color(ac, av, out);
        return true;
    };
    jrgba on, off{0, 0, 0, 1};
    color_of(oncolor, &on);
    long flags = 0;
    atom_long given = 0;
    if (e.number(flags_key, &given)) flags = (long)given;
    // An entry without an off colour gets the flag even if its own flags lack it, so later reads
    // and writes of the off colour are skipped.
    if (!color_of(offcolor, &off)) flags |= JCOLOR_FLAG_NOOFFCOLOR;
    symbol *label = text_symbol(e, label_key);
    symbol *category = text_symbol(e, category_key);
    // Announced for new colours as well, which is how attributes linked before the colour existed
    // receive their first value.
    if (make_colour(id, &on, &off, flags, label, category)) announce(id);
}

// Returns -1 for an unknown name. A colour flagged as having no off colour leaves *off untouched
// yet still returns 0, so the caller should preset it.
long jcolor_getcolor(symbol *name, jrgba *on, jrgba *off)
{
    t_jcolor *c = jcolor_lookup(name);
    if (!c) return -1;
    if (on) *on = rgba(c->oncolor);
    if (off && !(c->flags & JCOLOR_FLAG_NOOFFCOLOR)) *off = rgba(c->offcolor);
    return 0;
}

// Changes existing colours only; an unknown name is ignored, not created.
void jcolor_setcolor(symbol *name, const jrgba *on, const jrgba *off)
{
    t_jcolor *c = jcolor_lookup(name);
    if (!c) return;
    if (on) set_rgba(c->oncolor, on);
    if (off && !(c->flags & JCOLOR_FLAG_NOOFFCOLOR)) set_rgba(c->offcolor, off);
    announce(name);
}

void jcolor_getnames(long *count, symbol ***names)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    // Does not build the table: before its first use the answer is zero names, defaults included.
    if (!count || !names || !s_table) return;
    hashtab_getkeys(s_table, count, names);
}

// Records the link, then applies the current colour at once. An unknown colour is no error: the
// link stays and waits for an announcement. If setting the attribute fails, that error is returned
// but the link remains.
ruv_err jcolor_linkcolor(object *x, symbol *colorname, symbol *attrname)
{
    if (!x || object_isnogood(x) || !colorname || !attrname) return RUV_ERR_GENERIC;
    ColorListener *l = listener_of(x, true);
    if (!l) return RUV_ERR_GENERIC;
    (*l->links)[colorname].insert(attrname);
    t_jcolor *c = jcolor_lookup(colorname);
    if (!c) return RUV_ERR_NONE;
    jrgba value = rgba(c->oncolor);
    return object_attr_setcolor(x, attrname, &value);
}

bool jcolor_getjucecolor(symbol *name, juce::Colour &out)
{
    t_jcolor *c = jcolor_lookup(name);
    if (!c) return false;
    out = juce_color_from_doubles(c->oncolor[0], c->oncolor[1], c->oncolor[2], c->oncolor[3]);
    return true;
}

// As in jcolor_getcolor, true does not mean off was written.
bool jcolor_getjucecolors(symbol *name, juce::Colour &on, juce::Colour &off)
{
    t_jcolor *c = jcolor_lookup(name);
    if (!c) return false;
    on = juce_color_from_doubles(c->oncolor[0], c->oncolor[1], c->oncolor[2], c->oncolor[3]);
    if (!(c->flags & JCOLOR_FLAG_NOOFFCOLOR))
        off = juce_color_from_doubles(c->offcolor[0], c->offcolor[1], c->offcolor[2], c->offcolor[3]);
    return true;
}

juce::Colour jcolor_juce(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(S(name), c);
    return c;
}

void (*g_jcolor_themes_shutdown)() = nullptr;

void jcolor_shutdown(void)
{
    // The themes' hook runs while the table still exists, and even if none was ever made.
    if (g_jcolor_themes_shutdown) g_jcolor_themes_shutdown();
    if (!s_table) return;
    // Removed so that an early shutdown is not repeated at quit; a table made afterwards installs
    // the task again.
    quittask_remove(free_at_quit);
    hashtab *t = s_table;
    // Cleared before the free, so that announce, listener_notify and listener_free treat the table
    // as gone while it is being torn down.
    s_table = nullptr;
    object_unregister(t);
    object_free(t);
}
