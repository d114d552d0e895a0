// The font map (names documents ask for -> fonts shown or names saved) and the
// tables of localised texts.
#include "ruv/fontmap.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "ruv/symbol.h"

namespace {

// Null gives an empty string. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which bytes above 0x7f have where char is signed.
std::string lowered(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// exact compares symbol pointers, so it tells "Arial" from "arial"; generic matches a name
// whatever its case.
struct Map {
    std::map<symbol *, symbol *> exact;
    std::map<std::string, symbol *> generic;  // keyed by the lowered name
};

// One lock covers both maps. saved starts empty, so names are saved unchanged until a save mapping
// is added.
struct Fonts {
    std::mutex lock;
    Map shown;
    Map saved;
    Fonts()
    {
        // The fonts documents name most, as this system has them.
        shown.exact[gensym("Arial")] = gensym("Liberation Sans");
        shown.exact[gensym("Courier")] = gensym("Liberation Mono");
    }
};

Fonts &fonts()
{
    static Fonts *f = new Fonts;
    return *f;
}

// Tries the exact map, then the generic one, then gives the name back unchanged. The result is not
// looked up again, so mappings do not chain. With only the built-in entries, "Arial" gives
// "Liberation Sans" with *found 1, while "arial" comes back as it is with *found 0.
symbol *lookup(Map &m, symbol *name, long *found)
{
    if (found) *found = 0;
    if (!name) return name;
    auto e = m.exact.find(name);
    if (e != m.exact.end()) {
        if (found) *found = 1;
        return e->second;
    }
    auto g = m.generic.find(lowered(name->name));
    if (g != m.generic.end()) {
        if (found) *found = 1;
        return g->second;
    }
    return name;
}

void add(Map &m, symbol *from, symbol *to, bool generic)
{
    if (!from || from == ps_) return;
    // Mapping a name to null, to the empty symbol or to itself removes its entry. Removing an
    // exact entry lets a generic one for the same name take effect again.
    bool remove = !to || to == ps_ || to == from;
    if (generic) {
        std::string key = lowered(from->name);
        if (remove)
            m.generic.erase(key);
        else
            m.generic[key] = to;
    } else if (remove) {
        m.exact.erase(from);
    } else {
        m.exact[from] = to;
    }
}

struct Texts {
    std::mutex lock;
    // Table symbol first, then key symbol; both are compared by pointer, so case matters.
    std::map<symbol *, std::map<symbol *, std::string>> tables;
    Texts()
    {
        // The built-in tables, so that lookups work before (and without) any
        // translation being loaded.
        static const struct {
            const char *table, *key, *text;
        } builtin[] = {
            {"things", "box", "box"},
            {"things", "boxes", "boxes"},
            {"transactions", "replace", "replace"},
            {"transactions", "Prototype", "Prototype"},
            {"transactions", "Encapsulate", "Encapsulate"},
            {"transactions", "De-encapsulate", "De-encapsulate"},
        };
        for (const auto &b : builtin) tables[gensym(b.table)][gensym(b.key)] = b.text;
    }
};

Texts &texts()
{
    static Texts *t = new Texts;
    return *t;
}

}  // namespace

symbol *fontmap_getmapping(symbol *name, long *found)
{
    Fonts &f = fonts();
    std::lock_guard<std::mutex> hold(f.lock);
    return lookup(f.shown, name, found);
}

symbol *fontmap_getsavemapping(symbol *name, long *found)
{
    Fonts &f = fonts();
    std::lock_guard<std::mutex> hold(f.lock);
    return lookup(f.saved, name, found);
}

void fontmap_add(symbol *from, symbol *to)
{
    Fonts &f = fonts();
    std::lock_guard<std::mutex> hold(f.lock);
    add(f.shown, from, to, false);
}

void fontmap_addgeneric(symbol *from, symbol *to)
{
    Fonts &f = fonts();
    std::lock_guard<std::mutex> hold(f.lock);
    add(f.shown, from, to, true);
}

void fontmap_addsave(symbol *from, symbol *to)
{
    Fonts &f = fonts();
    std::lock_guard<std::mutex> hold(f.lock);
    add(f.saved, from, to, false);
}

void fontmap_addsavegeneric(symbol *from, symbol *to)
{
    Fonts &f = fonts();
    std::lock_guard<std::mutex> hold(f.lock);
    add(f.saved, from, to, true);
}

// Returns 0 for a translated text and -1 otherwise. *text is set in both cases, so a caller that
// only wants something to show can ignore the result.
long localize_lookupstring(symbol *table, symbol *key, const char **text)
{
    if (!key) {
        if (text) *text = "";
        return -1;
    }
    Texts &t = texts();
    std::lock_guard<std::mutex> hold(t.lock);
    auto tab = t.tables.find(table);
    if (tab != t.tables.end()) {
        auto e = tab->second.find(key);
        if (e != tab->second.end()) {
            // Entries are never erased, only replaced: keep every text ever handed out.
            if (text) *text = gensym(e->second.c_str())->name;
            return 0;
        }
    }
    if (text) *text = key->name;
    return -1;
}

// Creates the table on first use and replaces an existing text, built-in ones included. An empty
// text is accepted; a null one is ignored.
void localize_addstring(symbol *table, symbol *key, const char *text)
{
    if (!table || !key || !text) return;
    Texts &t = texts();
    std::lock_guard<std::mutex> hold(t.lock);
    t.tables[table][key] = text;
}

void localize_init(void)
{
    // Constructs the static object now, which fills in the built-in tables before the first
    // lookup.
    texts();
}
