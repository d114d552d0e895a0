// The console's text forms: rows as plain lines ("name: text"), the whole store into
// a handle, and a dictionary as indented "key: value" lines, which is also how a
// dictionary is posted.
#include <cstring>
#include <string>

#include "editor/console/console.h"
#include "editor/console/ruvwindow.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

char *copy_out(const std::string &text)
{
    auto *out = static_cast<char *>(sysmem_newptr(static_cast<long>(text.size()) + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return out;
}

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

char *ruvwindow_rowstext(Postrow *const *rows, long count)
{
    std::string out;
    out.reserve(2048);
    for (long i = 0; i < count; ++i) {
        Postrow *row = rows[i];
        if (!row) continue;
        if (row->refname && row->refname->name[0]) {
            out += row->refname->name;
            out += ": ";
        }
        out += row->text;
        out += '\n';
    }
    return copy_out(out);
}

char *ruvwindow_gettext(ruvwindow *, long count, Postrow **rows)
{
    return ruvwindow_rowstext(rows, rows ? count : 0);
}

long ruvwindow_getalltext(ruvwindow *x, char **handle)
{
    if (!handle) return RUV_ERR_INVALID_PTR;
    char *text = x ? ruvwindow_rowstext(x->store->data(), static_cast<long>(x->store->size())) : copy_out("");
    if (!text) return RUV_ERR_OUT_OF_MEMORY;
    const long size = static_cast<long>(std::strlen(text)) + 1;
    long err = sysmem_resizehandle(handle, size);
    if (err == RUV_ERR_NONE) std::memcpy(*handle, text, static_cast<size_t>(size));
    sysmem_freeptr(text);
    return err;
}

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
    *text = copy_out(out);
    return *text ? RUV_ERR_NONE : RUV_ERR_OUT_OF_MEMORY;
}

void object_postdictionary(object *obj, dictionary *d)
{
    char *text = nullptr;
    if (dictionary_stringify(d, &text) == 0 && text && text[0]) {
        object_poststring(obj, POST_KIND_POST, POST_FLAGS_DICTIONARY, text);
        post_dispatch(obj, text);
    }
    sysmem_freeptr(text);
}
