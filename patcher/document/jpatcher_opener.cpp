// The patcher document opener of the loader: a JSON document file becomes a
// top-level patcher named after its file, its boxes and cords made as their entries
// are read from the file's text.

#include "kernel/text/json_reader_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/patcher_args.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"

namespace {

thread_local const PatcherArgsScope *t_args = nullptr;

// A document that says which version made it lets the application warn when that
// version is newer than this one.
void warn_if_newer(dictionary *patcher)
{
    object *version = nullptr;
    atom_long major = 0;
    if (dictionary_getdictionary(patcher, jp_syms().appversion, &version) != RUV_ERR_NONE || !version ||
        dictionary_getlong(reinterpret_cast<dictionary *>(version), jp_syms().major, &major) != RUV_ERR_NONE)
        return;
    auto *app = static_cast<object *>(gensym("ruv")->thing);
    if (app && !object_isnogood(app) && zgetfn(app, gensym("checkpatcherversion")))
        object_method(app, gensym("checkpatcherversion"), reinterpret_cast<void *>(static_cast<long>(major)));
}

void *open_patcher_document(const char *name, short path, long type, long argc, atom *argv, long flags)
{
    if (!name || !*name) return nullptr;
    const bool abstraction = (flags & LOWLOAD_ABSTRACTION) != 0;
    jpatcher *x = nullptr;
    {
        PatcherArgsScope args(abstraction ? argc : 0, abstraction ? argv : nullptr);
        // The boxes are made before the patcher takes its file's name: the document's
        // folder is where they look first (for an abstraction beside it, among others).
        const short saved = path_getdefault();
        path_setdefault(path, 0);
        x = jpatcher_readdocument(name, path);
        path_setdefault(saved, 0);
    }
    if (!x) {
        // A document asked for by name that did not load may still be one a patch
        // handles itself.
        if (!abstraction) loader_unopened(name, path, type);
        return nullptr;
    }
    if (x->boxes && x->boxes->size() >= kLargePatcherBoxes) jpatcher_give_back_memory();
    // Named as every patcher that gets a file: after the file, without its suffix.
    object_method(x, gensym("filename"), name, reinterpret_cast<void *>(static_cast<long>(path)));
    // An abstraction belongs to the box that holds it: no window, not a document.
    if (abstraction) {
        object_method(x, gensym("setclass"));
        return x;
    }
    loader_addtoplevel(x, name, path);
    // Documents opened to be seen get their window; hidden loads stay unseen.
    if (!(flags & LOWLOAD_INVISIBLE)) jpatcher_vis(x);
    return x;
}

// A patcher document held in memory (the patcher inside a device document): the
// patcher is made under the given name and left for the caller to show.
void *open_patcher_data(const char *name, const char *data, long size, long)
{
    if (!data || size <= 0) return nullptr;
    jsonreader *reader = jsonreader_new();
    if (!reader) return nullptr;
    atom result{};
    const long err = jsonreader_parse_len(reader, data, size, &result);
    object_free(reader);
    dictionary *d = err == 0 && atomisdictionary(&result) ? static_cast<dictionary *>(atom_getobj(&result)) : nullptr;
    if (!d) {
        if (err == 0 && result.type == atomtype_obj && atom_getobj(&result)) object_free(atom_getobj(&result));
        error("%s: not a patcher document", name ? name : "");
        return nullptr;
    }
    object *patcherdict = nullptr;
    if (dictionary_getdictionary(d, jp_syms().patcher, &patcherdict) != RUV_ERR_NONE || !patcherdict) {
        object_free(d);
        error("%s: not a patcher document", name ? name : "");
        return nullptr;
    }
    warn_if_newer(reinterpret_cast<dictionary *>(patcherdict));
    jpatcher *x = jpatcher_new_fromdocument(d);
    if (x && name && *name) object_attr_setsym(x, gensym("name"), gensym(name));
    return x;
}

}  // namespace

PatcherArgsScope::PatcherArgsScope(long ac, const atom *av) : outer(t_args), argc(0)
{
    for (long i = 0; i < 10 && av && i < ac; ++i) argv[argc++] = av[i];
    t_args = this;
}

PatcherArgsScope::~PatcherArgsScope()
{
    t_args = outer;
}

void patcher_args_replace(long ac, atom *av)
{
    const PatcherArgsScope *args = t_args;
    if (!args || !args->argc || !av) return;
    for (long i = 0; i < ac; ++i) {
        atom &a = av[i];
        if (a.type != atomtype_sym || !a.value.v_sym) continue;
        const char *t = a.value.v_sym->name;
        if (t[0] != '#' || t[1] < '0' || t[1] > '9' || t[2]) continue;
        const long n = t[1] - '0';
        if (n < args->argc) a = args->argv[n];
    }
}

bool patcher_args_bound()
{
    return t_args && t_args->argc > 0;
}

namespace {
thread_local const dictionary *t_plain_entry = nullptr;
}

PlainEntryScope::PlainEntryScope(const dictionary *entry) : outer_(t_plain_entry)
{
    t_plain_entry = entry;
}

PlainEntryScope::~PlainEntryScope()
{
    t_plain_entry = outer_;
}

bool patcher_entry_plain(const dictionary *entry)
{
    return entry && t_plain_entry == entry;
}

jpatcher *jpatcher_readdocument(const char *name, short path)
{
    if (!name) return nullptr;
    ruv::json::PassedDocument doc;
    if (dictionary_read_passing(name, path, &doc) != 0 || !doc.d) {
        error("%s: cannot read patcher document", name);
        return nullptr;
    }
    object *patcherdict = nullptr;
    if (dictionary_getdictionary(doc.d, jp_syms().patcher, &patcherdict) != RUV_ERR_NONE || !patcherdict) {
        error("%s: not a patcher document", name);
        return nullptr;
    }
    warn_if_newer(reinterpret_cast<dictionary *>(patcherdict));
    return jpatcher_new_frompassed(doc);
}

void jpatcher_register_opener(void)
{
    loader_registeropener(RUV_FOURCC('J', 'S', 'O', 'N'), open_patcher_document);
    loader_registeropener(RUV_FOURCC('T', 'E', 'X', 'T'), open_patcher_document);
    loader_registeropener(RUV_FOURCC('r', 'u', 'v', 'b'), open_patcher_document);
    loader_registerdataopener(RUV_FOURCC('J', 'S', 'O', 'N'), open_patcher_data);
}
