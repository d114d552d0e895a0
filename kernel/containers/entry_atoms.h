// How the menu and toolbar records read their description entries: symbols that may
// arrive as string objects, plain symbol keys of a dictionary, and the keys an entry
// holds, found once so that only present keys are asked for.
#pragma once

#include <string>
#include <vector>

#include "kernel/containers/dictionary_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace ruv_entry {

// The symbol an atom stands for (a string object gives its text), or null.
inline symbol *symbol_of(const atom *a)
{
    if (a->type == atomtype_sym) return atom_getsym(a);
    if (a->type == atomtype_obj) {
        static symbol *const string_class = gensym("string"), *const getptr = gensym("getptr");
        object *o = static_cast<object *>(atom_getobj(a));
        if (o && object_classname(o) == string_class)
            if (auto *text = static_cast<const char *>(object_method(o, getptr))) return gensym(text);
    }
    return nullptr;
}

// A list of an entry as symbols (string objects become symbols; other atoms stay).
inline std::vector<atom> symbols_of(object *array)
{
    std::vector<atom> out;
    if (!array) return out;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &ac, &av);
    for (long i = 0; i < ac; ++i) {
        atom a = av[i];
        if (symbol *s = symbol_of(av + i)) atom_setsym(&a, s);
        out.push_back(a);
    }
    return out;
}

// The key's value when it is a symbol, else null.
inline symbol *plain_sym(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (!d || !dictionary_hasentry(d, gensym(key)) || dictionary_getsym(d, gensym(key), &s) != RUV_ERR_NONE)
        return nullptr;
    return s;
}

// A key's symbol and that of its "_mac" variant, made once by the reader that names
// the key.
struct PlatformKey {
    symbol *plain;
    symbol *mac;
};

inline PlatformKey platform_key(const char *key)
{
    std::string mac = key;
    mac += "_mac";
    return {gensym(key), gensym(mac.c_str())};
}

// The keys of one entry, read in a single walk. Most keys a reader knows are absent
// from most entries: asking this first spares a look-up (and the key's symbol) for
// each of them. An entry with more keys than fit, or with defaults it lends, asks the
// dictionary for the rest.
class EntryKeys {
public:
    explicit EntryKeys(dictionary *d) : d_(d)
    {
        if (!d) return;
        const long all = dictionary_own_keys(d, keys_, k_most);
        count_ = all < k_most ? all : k_most;
        rest_ = all > k_most || d->lent;
    }
    EntryKeys(const EntryKeys &) = delete;
    EntryKeys &operator=(const EntryKeys &) = delete;

    bool has(symbol *key) const
    {
        if (!d_ || !key) return false;
        for (long i = 0; i < count_; ++i)
            if (keys_[i] == key) return true;
        return rest_ && dictionary_hasentry(d_, key);
    }
    dictionary *entry() const { return d_; }

private:
    static constexpr long k_most = 32;
    dictionary *d_;
    symbol *keys_[k_most];
    long count_ = 0;
    bool rest_ = false;
};

// The key's value when present and a symbol, else null (as plain_sym).
inline symbol *plain_sym(const EntryKeys &keys, symbol *key)
{
    symbol *s = nullptr;
    if (!keys.has(key) || dictionary_getsym(keys.entry(), key, &s) != RUV_ERR_NONE) return nullptr;
    return s;
}

// The platform symbol rule over known keys: the plain key's symbol, else the "_mac"
// key's, else the empty symbol.
inline symbol *platform_sym(const EntryKeys &keys, const PlatformKey &key)
{
    symbol *s = nullptr;
    for (symbol *k : {key.plain, key.mac})
        if (keys.has(k) && dictionary_getsym(keys.entry(), k, &s) == RUV_ERR_NONE && s) return s;
    return gensym("");
}

// The platform integer rule over known keys (0 when neither key is there).
inline atom_long platform_long(const EntryKeys &keys, const PlatformKey &key)
{
    atom_long v = 0;
    for (symbol *k : {key.plain, key.mac})
        if (keys.has(k) && dictionary_getlong(keys.entry(), k, &v) == RUV_ERR_NONE) return v;
    return 0;
}

// A list key's four names in the order the platform list rule tries them: K+"_runtime",
// K+"_runtime"+"_mac", K, K+"_mac".
struct ListKey {
    PlatformKey runtime;
    PlatformKey plain;
};

inline ListKey list_key(const char *key)
{
    std::string runtime = key;
    runtime += "_runtime";
    return {platform_key(runtime.c_str()), platform_key(key)};
}

// The platform list rule over known keys: the first of the four names present that
// holds an atom array, else null.
inline object *platform_list(const EntryKeys &keys, const ListKey &key)
{
    for (symbol *k : {key.runtime.plain, key.runtime.mac, key.plain.plain, key.plain.mac}) {
        object *array = nullptr;
        if (keys.has(k) && dictionary_getatomarray(keys.entry(), k, &array) == RUV_ERR_NONE && array)
            return array;
    }
    return nullptr;
}

// One entry's values for a fixed set of keys, looked at in a single walk under one
// lock: a value the entry holds as plain atoms is read where it lies, a string or a
// list holding objects through the dictionary's getters, which convert it as they
// always do. Each read answers what the getter named beside it answers.
class PeekedEntry {
public:
    PeekedEntry(dictionary *d, const PeekKeys &keys) : d_(d), keys_(keys) { dictionary_peek_entries(d, keys, peek_); }
    PeekedEntry(const PeekedEntry &) = delete;
    PeekedEntry &operator=(const PeekedEntry &) = delete;

    bool has(long slot) const { return peek_[slot].kind != PeekKind::Missing; }
    dictionary *entry() const { return d_; }
    symbol *key(long slot) const { return keys_.key(slot); }

    // dictionary_getsym: the symbol, or null when the key is missing or holds none.
    symbol *sym(long slot) const
    {
        const DictionaryPeek &p = peek_[slot];
        if (p.kind == PeekKind::Missing) return nullptr;
        if (p.kind == PeekKind::Plain) {
            if (p.value->type != atomtype_sym) return nullptr;
            return p.value->value.v_sym ? p.value->value.v_sym : gensym("");
        }
        symbol *s = nullptr;
        return dictionary_getsym(d_, key(slot), &s) == RUV_ERR_NONE ? s : nullptr;
    }
    // The symbol the entry holds as a plain atom under the key, or null (nothing is
    // converted).
    symbol *held_sym(long slot) const
    {
        const DictionaryPeek &p = peek_[slot];
        return p.kind == PeekKind::Plain && p.value->type == atomtype_sym ? p.value->value.v_sym : nullptr;
    }
    // dictionary_getlong: false when the key is missing.
    bool number(long slot, atom_long *v) const
    {
        const DictionaryPeek &p = peek_[slot];
        if (p.kind == PeekKind::Missing) return false;
        if (p.kind == PeekKind::Plain) {
            *v = atom_getlong(p.value);
            return true;
        }
        return dictionary_getlong(d_, key(slot), v) == RUV_ERR_NONE;
    }
    // dictionary_getatoms: false when the key is missing.
    bool atoms(long slot, long *ac, atom **av) const
    {
        const DictionaryPeek &p = peek_[slot];
        if (p.kind == PeekKind::Missing) return false;
        if (p.kind == PeekKind::Plain) {
            *ac = p.ac;
            *av = p.av;
            return true;
        }
        return dictionary_getatoms(d_, key(slot), ac, av) == RUV_ERR_NONE;
    }
    // The platform symbol rule: the plain key's symbol, else the "_mac" key's, else
    // the empty symbol.
    symbol *platform_sym(long plain, long mac) const
    {
        if (symbol *s = sym(plain)) return s;
        if (symbol *s = sym(mac)) return s;
        return gensym("");
    }
    // The platform integer rule (0 when neither key is there).
    atom_long platform_long(long plain, long mac) const
    {
        atom_long v = 0;
        if (number(plain, &v) || number(mac, &v)) return v;
        return 0;
    }

private:
    dictionary *d_;
    const PeekKeys &keys_;
    DictionaryPeek peek_[PeekKeys::kMost];
};

}  // namespace ruv_entry
