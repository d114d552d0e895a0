// Named dictionaries in messages: sending atom lists whose dictionaries travel by name,
// sending atom arrays, matching a dictionary against a template, and resolving the key
// paths ("a::b[1]::c") that the dict box object's messages address.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

// Turns dictionaries into messages and walks key paths through nested ones. The senders funnel
// into outlet_atoms_prefix, except that a lone dictionary goes through send_dictionary, which puts
// out its registered name instead of a pointer. Path resolution reduces the key atom to text, cuts
// it at "::" and lets select step down one level per name, leaving the caller with the dictionary
// that holds the last name and that name as a symbol. The flag below is the only state kept
// between calls; it is per thread, so silencing the missing-dictionary error on one thread leaves
// the others reporting it.
thread_local long t_key_parse_quiet = 0;

symbol *sym_dictionary()
{
    static symbol *s = gensym("dictionary");
    return s;
}

// The null and object_isnogood tests come first, so the class name is asked only of a pointer that
// passed both. The match is on the exact class name.
bool is_dictionary(void *x)
{
    return x && !object_isnogood(x) && object_classname(x) == sym_dictionary();
}

// Both null and ps_ count as no selector, so callers may pass either.
bool has_selector(symbol *s)
{
    return s && s != ps_;
}

void send_dictionary(outlet *x, symbol *selector, dictionary *d)
{
    // This reference holds the dictionary while the outlet call runs whatever is connected to it;
    // the release at the end balances it.
    object_retain(d);
    symbol *name = dictobj_namefromptr(d);
    // A dictionary that already has a name goes out under it; only an unnamed one is registered
    // here.
    if (!name) {
        name = nullptr;
        d = dictobj_register(d, &name);
    }
    if (d && name) {
        // With selector foo and name u1 the message is "foo dictionary u1"; without a selector it
        // is "dictionary u1", the first atom then serving as the selector.
        atom out[2];
        atom_setsym(out, sym_dictionary());
        atom_setsym(out + 1, name);
        if (has_selector(selector))
            outlet_anything(x, selector, 2, out);
        else
            outlet_anything(x, sym_dictionary(), 1, out + 1);
    }
    if (d) object_release(d);
}

// The text of a key argument: a symbol's name, an integer's digits, a string's text.
bool key_text(const atom *a, std::string &text)
{
    // Integer 12 gives "12", the same key as the symbol 12. Floats and the remaining atom types
    // are refused, while a string object without text gives an empty key.
    switch (a->type) {
        case atomtype_sym:
            if (!a->value.v_sym) return false;
            text = a->value.v_sym->name;
            return true;
        case atomtype_long:
            text = std::to_string(a->value.v_long);
            return true;
        case atomtype_obj: {
            void *o = a->value.v_obj;
            if (!o || object_isnogood(o) || object_classname(o) != gensym("string")) return false;
            const char *p = string_getptr(static_cast<string *>(o));
            text = p ? p : "";
            return true;
        }
        default:
            return false;
    }
}

// "key[n]" with n >= 0: the key and n.
bool indexed_name(const std::string &name, std::string &key, long &n)
{
    if (name.empty() || name.back() != ']') return false;
    const size_t open = name.find('[');
    if (open == std::string::npos) return false;
    char *end = nullptr;
    // "b[1]" gives key b and n 1. "b[]" is refused because no digits are consumed, and "b[-1]"
    // because n is negative; the upper bound is left to the caller, who knows the array's length.
    const long v = std::strtol(name.c_str() + open + 1, &end, 10);
    if (end == name.c_str() + open + 1 || v < 0) return false;
    key = name.substr(0, open);
    n = v;
    return true;
}

// The sub-dictionary a path name selects in current, or null; sets stay when the name
// holds a value that is not a dictionary (the walk then goes on in current).
dictionary *select(dictionary *current, const std::string &name, bool &stay)
{
    stay = false;
    object *o = nullptr;
    symbol *key = gensym(name.c_str());
    // The whole name is tried as a key first, so a sub-dictionary stored under the literal key
    // "b[1]" wins over element 1 of b.
    if (dictionary_getdictionary(current, key, &o) == RUV_ERR_NONE && is_dictionary(o))
        return reinterpret_cast<dictionary *>(o);
    std::string base;
    long n = 0;
    if (!indexed_name(name, base, n)) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(current, gensym(base.c_str()), &ac, &av) != RUV_ERR_NONE || n >= ac)
        return nullptr;
    if (av[n].type == atomtype_obj && is_dictionary(av[n].value.v_obj))
        return static_cast<dictionary *>(av[n].value.v_obj);
    stay = true;
    return nullptr;
}

// Compares type and raw bits, so integer 1 does not match float 1.0, and objects match only when
// they are the same pointer.
bool same_value(const atom &a, const atom &b)
{
    return a.type == b.type && std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

}  // namespace

void *outlet_atoms_prefix(outlet *x, symbol *selector, long argc, atom *argv)
{
    if (has_selector(selector)) return outlet_anything(x, selector, argc, argv);
    return outlet_atoms(x, argc, argv);
}

void *outlet_atomarray(outlet *x, atomarray *array)
{
    if (!array) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    // Works on a copy, so a receiver that changes the array during the send does not disturb the
    // atoms being sent. The copy is freed here after the outlet call returns.
    if (atomarray_copyatoms(array, &ac, &av) != RUV_ERR_NONE) return nullptr;
    void *result;
    // An array holding foo 1 2 goes out as message foo with arguments 1 2; one holding 1 2, or
    // nothing, goes out as a list.
    if (ac == 0 || av[0].type != atomtype_sym || !av[0].value.v_sym)
        result = outlet_list(x, ps_list, ac, av);
    else
        result = outlet_anything(x, av[0].value.v_sym, ac - 1, av + 1);
    if (av) sysmem_freeptr(av);
    return result;
}

void dictobj_outlet_atoms(outlet *x, long argc, atom *argv)
{
    dictobj_outlet_atoms_prefix(x, nullptr, argc, argv);
}

void dictobj_outlet_atoms_prefix(outlet *x, symbol *selector, long argc, atom *argv)
{
    if (argc < 0 || (argc > 0 && !argv)) return;
    // Only the first atom decides: a list that starts with anything but an object goes out
    // unchanged, even if objects follow.
    if (argc >= 1 && argv[0].type == atomtype_obj) {
        if (argc == 1) {
            if (is_dictionary(argv[0].value.v_obj)) {
                send_dictionary(x, selector, static_cast<dictionary *>(argv[0].value.v_obj));
            } else {
                // The flags are set on a copy, here and for longer lists below, so the caller's
                // atoms stay as they were.
                atom a = argv[0];
                dictobj_atom_safety_flags(&a, 0);
                outlet_atoms_prefix(x, selector, 1, &a);
            }
            return;
        }
        std::vector<atom> copy(argv, argv + argc);
        for (atom &a : copy)
            if (a.type == atomtype_obj) dictobj_atom_safety_flags(&a, 1);
        outlet_atoms_prefix(x, selector, argc, copy.data());
        return;
    }
    outlet_atoms_prefix(x, selector, argc, argv);
}

// Returns 1 when each key of templ is in d with at least one atom and its values match from the
// start. Template "1 2" accepts "1 2 3" but not "1". Keys found only in d are ignored, and an
// empty template accepts any dictionary.
long dictobj_validate(dictionary *templ, dictionary *d)
{
    if (!templ || !d) return 0;
    long nkeys = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(templ, &nkeys, &keys) != RUV_ERR_NONE) return 0;
    long ok = 1;
    for (long k = 0; k < nkeys && ok; ++k) {
        long tc = 0, dc = 0;
        atom *tv = nullptr, *dv = nullptr;
        if (dictionary_getatoms(d, keys[k], &dc, &dv) != RUV_ERR_NONE || dc < 1) {
            ok = 0;
            break;
        }
        if (dictionary_getatoms(templ, keys[k], &tc, &tv) != RUV_ERR_NONE) {
            ok = 0;
            break;
        }
        // A leading * accepts any value, but the key must still be present, as checked above.
        if (tc >= 1 && tv[0].type == atomtype_sym && tv[0].value.v_sym == gensym("*")) continue;
        for (long i = 0; i < tc; ++i)
            if (i >= dc || !same_value(tv[i], dv[i])) {
                ok = 0;
                break;
            }
    }
    if (keys) dictionary_freekeys(templ, nkeys, keys);
    return ok;
}

// Hands back the previous setting so that a caller can restore it afterwards, which lets quiet
// sections nest.
long dictobj_key_parse_quiet(long on)
{
    const long previous = t_key_parse_quiet;
    t_key_parse_quiet = on;
    return previous;
}

ruv_err dictobj_key_parse(object *x, dictionary *d, const atom *keyatom, long create, dictionary **target,
                          symbol **targetkey, long *index)
{
    if (!d || !keyatom || !target || !targetkey) return RUV_ERR_GENERIC;
    std::string text;
    if (!key_text(keyatom, text)) return RUV_ERR_GENERIC;

    dictionary *current = d;
    std::string last = text;
    if (text.find("::") != std::string::npos) {
        // The length limit applies only to text containing "::", and its error is reported even in
        // quiet mode.
        if (text.size() > DICTOBJ_KEYPATH_MAX) {
            object_error(x, "key path longer than %d bytes, cannot access values", DICTOBJ_KEYPATH_MAX);
            return RUV_ERR_GENERIC;
        }
        std::vector<std::string> parts;
        // "a::b[1]::c" becomes a, b[1] and c. The last piece is the key to return, so only the
        // ones before it are walked.
        for (size_t from = 0;;) {
            const size_t at = text.find("::", from);
            parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos) break;
            from = at + 2;
        }
        last = parts.back();
        parts.pop_back();
        for (const std::string &name : parts) {
            bool stay = false;
            dictionary *next = select(current, name, stay);
            if (next) {
                current = next;
                continue;
            }
            if (stay) continue;
            if (!create) {
                if (!t_key_parse_quiet)
                    object_error(x, "no dictionary named %s, cannot access values", name.c_str());
                return RUV_ERR_GENERIC;
            }
            dictionary *made = dictionary_new();
            if (!made) return RUV_ERR_GENERIC;
            // Once appended, the new dictionary is reached through its parent, so it is freed here
            // only when the append fails. Levels created earlier in the walk remain if a later one
            // fails.
            if (dictionary_appenddictionary(current, gensym(name.c_str()),
                                            reinterpret_cast<object *>(made)) != RUV_ERR_NONE) {
                object_free(made);
                return RUV_ERR_GENERIC;
            }
            current = made;
        }
    }
    // For "c[2]" the key becomes c and *index 2. Without a readable number *index is not written,
    // so the caller must preset it; with a null index the brackets stay part of the key.
    if (index && !last.empty() && last.back() == ']') {
        const size_t open = last.find('[');
        if (open != std::string::npos) {
            int n = 0;
            if (std::sscanf(last.c_str() + open + 1, "%i", &n) == 1) *index = n;
            last = last.substr(0, open);
        }
    }
    *target = current;
    *targetkey = gensym(last.c_str());
    return RUV_ERR_NONE;
}
