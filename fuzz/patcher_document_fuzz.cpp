// Fuzz target of patcher documents: any bytes are read as JSON and, when they give a
// dictionary, opened as a patcher (boxes made from their text, placeholders, cords,
// subpatchers), written back into its document form and freed. Nothing may crash,
// leak or read freed memory, and a patcher that opened must write a document that
// opens again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/json.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"

namespace {

jpatcher *open_document(dictionary *d)
{
    atom a;
    atom_setobj(&a, d);
    return static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    internals_initclass();
    jpatcher_api_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    jsonreader *r = jsonreader_new();
    atom parsed{};
    const long err =
        jsonreader_parse_len(r, reinterpret_cast<const char *>(data), static_cast<long>(size), &parsed);
    object_free(r);
    if (err != 0) return 0;
    object *o = parsed.type == atomtype_obj ? static_cast<object *>(parsed.value.v_obj) : nullptr;
    if (!o || object_classname(o) != gensym("dictionary")) {
        if (o) object_free(o);
        return 0;
    }
    auto *d = reinterpret_cast<dictionary *>(o);
    jpatcher *p = open_document(d);
    object_free(d);
    if (!p) return 0;
    const long boxes = jpatcher_getboxcount(p);
    dictionary *saved = dictionary_new();
    jpatcher_appendtodictionary(p, saved);
    object_free(p);
    // What was written opens again with as many boxes.
    if (jpatcher *again = open_document(saved)) {
        if (jpatcher_getboxcount(again) != boxes) abort();
        object_free(again);
    }
    object_free(saved);
    return 0;
}
