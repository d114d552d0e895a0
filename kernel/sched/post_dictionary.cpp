// A dictionary as indented "key: value" lines, which is also how a dictionary is
// posted: as one console row of the dictionary kind, handed to the console through its
// sink and to the post listeners.
#include "kernel/sched/post_dictionary.h"

#include <cstring>
#include <string>

#include "kernel/sched/postsink.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

bool is_class(const atom &a, const char *name)
{
    return a.type == atomtype_obj && a.value.v_obj && !object_isnogood(a.value.v_obj) &&
           object_classname(a.value.v_obj) == gensym(name);
}

void append_atom_text(std::string &out, atom *a)
{
    if (is_class(*a, "string")) {
        if (const char *s = string_getptr(reinterpret_cast<string *>(a->value.v_obj))) out += s;
        return;
    }
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(1, a, &size, &text, 0) == RUV_ERR_NONE && text) out += text;
    sysmem_freeptr(text);
}

// Lines end with CR while the text is built, as values may carry line ends of their
// own; the caller turns every CR into a line feed at the end.
void dostringify(dictionary *d, std::string &out, long depth)
{
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) return;
    for (long k = 0; k < count; ++k) {
        for (long i = 0; i < depth; ++i) out += "   ";
        out += keys[k]->name;
        out += ": ";
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, keys[k], &ac, &av) != RUV_ERR_NONE || ac <= 0 || !av) {
            out += '\r';
            continue;
        }
        bool lastwasdict = false;
        for (long i = 0; i < ac; ++i) {
            lastwasdict = is_class(av[i], "dictionary");
            if (lastwasdict) {
                out += '\r';
                dostringify(reinterpret_cast<dictionary *>(av[i].value.v_obj), out, depth + 1);
                continue;
            }
            append_atom_text(out, &av[i]);
            if (i + 1 < ac) out += ' ';
        }
        if (!lastwasdict) out += '\r';
    }
    dictionary_freekeys(d, count, keys);
}

}  // namespace

long dictionary_stringify(dictionary *d, char **text)
{
    if (!text) return RUV_ERR_INVALID_PTR;
    *text = nullptr;
    if (!d) return RUV_ERR_INVALID_PTR;
    std::string out;
    out.reserve(2048);
    dostringify(d, out, 0);
    for (char &c : out)
        if (c == '\r') c = '\n';
    while (!out.empty() && out.back() == '\n') out.pop_back();
    *text = static_cast<char *>(sysmem_newptr(static_cast<long>(out.size()) + 1));
    if (!*text) return RUV_ERR_OUT_OF_MEMORY;
    std::memcpy(*text, out.c_str(), out.size() + 1);
    return RUV_ERR_NONE;
}

void object_postdictionary(object *obj, dictionary *d)
{
    char *text = nullptr;
    if (dictionary_stringify(d, &text) == 0 && text && text[0]) {
        postsink_string(obj, POST_KIND_POST, POST_FLAGS_DICTIONARY, text);
        post_dispatch(obj, text);
    }
    sysmem_freeptr(text);
}
