// The patcher document opener of the loader: a JSON document file becomes a
// top-level patcher named after its file, its boxes and cords made as their entries
// are read from the file's text.

#include "kernel/text/json_reader_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/post.h"

namespace {

void *open_patcher_document(const char *name, short path, long, long, atom *, long flags)
{
    if (!name || !*name) return nullptr;
    jpatcher *x = jpatcher_readdocument(name, path);
    if (!x) return nullptr;
    if (x->boxes && x->boxes->size() >= kLargePatcherBoxes) jpatcher_give_back_memory();
    // Named as every patcher that gets a file: after the file, without its suffix.
    object_method(x, gensym("filename"), name, reinterpret_cast<void *>(static_cast<long>(path)));
    loader_addtoplevel(x, name, path);
    // Documents opened to be seen get their window; hidden loads stay unseen.
    if (!(flags & LOWLOAD_INVISIBLE)) jpatcher_vis(x);
    return x;
}

}  // namespace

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
    return jpatcher_new_frompassed(doc);
}

void jpatcher_register_opener(void)
{
    loader_registeropener(RUV_FOURCC('J', 'S', 'O', 'N'), open_patcher_document);
    loader_registeropener(RUV_FOURCC('T', 'E', 'X', 'T'), open_patcher_document);
    loader_registeropener(RUV_FOURCC('r', 'u', 'v', 'b'), open_patcher_document);
}
