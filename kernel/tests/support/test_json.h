// JSON helpers the kernel tests share: a dictionary as the JSON writer writes it,
// a dictionary read from JSON text, what the reader makes of a whole text (by any of
// its parse entries), what the getters leave of its strings, and a compact
// description of a parsed value.
#pragma once

#include <cstdio>
#include <string>

#include "ruv/atomarray.h"

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace ruvtest {

// The JSON writer's text for the dictionary; "" when it gives none.
inline std::string json_text(dictionary *d)
{
    jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text = h && *h ? *h : "";
    object_free(w);
    return text;
}

// The dictionary the JSON reader makes of the text (the caller frees it), or null
// when the text does not parse or is not an object.
inline dictionary *dictionary_from_json(const char *text)
{
    jsonreader *r = jsonreader_new();
    atom result{};
    dictionary *d = nullptr;
    if (jsonreader_parse(r, text, &result) == 0 && atomisdictionary(&result))
        d = static_cast<dictionary *>(atom_getobj(&result));
    object_free(r);
    return d;
}

// What the JSON reader makes of a whole text: its answer, the value (an object in it
// is the caller's to free) and its error text ("error: none" after success).
struct Parsed {
    long result = 0;
    atom value{};
    std::string error;
};

// The reader's parse entry to read with (jsonreader_parse_len or one of its kin).
using ParseEntry = long (*)(jsonreader *, const char *, long, atom *);

inline Parsed parse(const std::string &text, ParseEntry entry = jsonreader_parse_len)
{
    Parsed p;
    jsonreader *r = jsonreader_new();
    p.result = entry(r, text.data(), static_cast<long>(text.size()), &p.value);
    char buf[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, text.data(), buf);
    p.error = buf;
    object_free(r);
    return p;
}

// What a getter leaves of a reading's string objects, all through the tree: each is
// made the symbol of its text, but a local name ("---..."), whose symbol depends on
// the context it is read in.
inline void symbolise(atom &a)
{
    if (a.type != atomtype_obj) return;
    if (atomisstring(&a)) {
        const char *held = string_getptr(static_cast<string *>(a.value.v_obj));
        const std::string text = held ? held : "";
        if (text.rfind("---", 0) == 0) return;
        object_free(a.value.v_obj);
        atom_setsym(&a, gensym(text.c_str()));
    } else if (atomisdictionary(&a)) {
        dictionary_funall(static_cast<dictionary *>(a.value.v_obj), [](dictionary_entry *e, void *) -> long {
            symbolise(e->value);
            return 0;
        }, nullptr);
    } else if (atomisatomarray(&a)) {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(static_cast<atomarray *>(a.value.v_obj), &ac, &av);
        for (long i = 0; i < ac; ++i) symbolise(av[i]);
    }
}

// A compact description of a parsed value: I1 F2.5 S"x" (string object) Y"x" (symbol)
// ; , D1 DS"1x" N (none) [..] {k:v,..}.
inline std::string tree(const atom &a);

inline std::string tree_dict(dictionary *d)
{
    // The stored atoms as they are (the getters would turn strings into symbols).
    struct Walk {
        std::string s;
        bool first = true;
    } walk;
    dictionary_funall(d, [](dictionary_entry *e, void *arg) -> long {
        auto *w = static_cast<Walk *>(arg);
        if (!w->first) w->s += ",";
        w->first = false;
        w->s += e->key->name;
        w->s += ":" + tree(e->value);
        return 0;
    }, &walk);
    return "{" + walk.s + "}";
}

inline std::string tree(const atom &a)
{
    char buf[64];
    switch (a.type) {
        case atomtype_none:
            return "N";
        case atomtype_long:
            return "I" + std::to_string(a.value.v_long);
        case atomtype_float:
            std::snprintf(buf, sizeof buf, "F%.17g", a.value.v_float);
            return buf;
        case atomtype_sym:
            return std::string("Y\"") + a.value.v_sym->name + "\"";
        case atomtype_semi:
            return ";";
        case atomtype_comma:
            return ",";
        case atomtype_dollar:
            return "D" + std::to_string(a.value.v_long);
        case atomtype_dollsym:
            return std::string("DS\"") + a.value.v_sym->name + "\"";
        case atomtype_obj: {
            if (atomisstring(&a)) return std::string("S\"") + string_getptr(static_cast<string *>(a.value.v_obj)) + "\"";
            if (atomisdictionary(&a)) return tree_dict(static_cast<dictionary *>(a.value.v_obj));
            if (atomisatomarray(&a)) {
                long ac = 0;
                atom *av = nullptr;
                atomarray_getatoms(static_cast<atomarray *>(a.value.v_obj), &ac, &av);
                std::string s = "[";
                for (long i = 0; i < ac; ++i) s += (i ? " " : "") + tree(av[i]);
                return s + "]";
            }
            return "O";
        }
        default:
            return "?";
    }
}

}  // namespace ruvtest
