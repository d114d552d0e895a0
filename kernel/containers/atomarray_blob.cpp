// The JSON blob form of atom arrays: written by the JSON writer, read back by the
// reader with string objects turned into symbols.
#include "ruv/atomarray.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

ruv_err atomarray_serializeblob(atomarray *x, ruv_handle *out)
{
    if (!x || !out) return RUV_ERR_GENERIC;
    *out = nullptr;
    jsonwriter *writer = jsonwriter_new();
    if (!writer) return RUV_ERR_GENERIC;
    const ruv_err err = jsonwriter_writeatomarray(writer, x);
    jsonwriter_getoutput(writer, out);
    jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    return err;
}

ruv_err atomarray_deserializeblob(atomarray *x, long length, const char *text)
{
    if (!x || !text || length < 0) return RUV_ERR_GENERIC;
    jsonreader *reader = jsonreader_new();
    if (!reader) return RUV_ERR_GENERIC;
    atom result{};
    const ruv_err err = jsonreader_parse_len(reader, text, length, &result);
    object_free(reader);
    if (result.type != atomtype_obj || !result.value.v_obj) return err;
    void *o = result.value.v_obj;
    if (object_isnogood(o)) return err;
    atomarray *old = nullptr;
    if (object_classname(o) == gensym("atomarray")) {
        auto *parsed = static_cast<atomarray *>(o);
        // Ownership goes with the atoms: the old ones are freed only if x owned them,
        // and x owns the objects the text made (they would be lost otherwise). The
        // atoms are copied, not their blocks swapped: either array may hold its atoms
        // in its own memory block.
        if (x->flags & ATOMARRAY_FLAG_FREECHILDREN) {
            old = atomarray_new(static_cast<long>(x->ac), x->av);
            if (old) atomarray_flags(old, ATOMARRAY_FLAG_FREECHILDREN);
        }
        if (atomarray_setatoms(x, static_cast<long>(parsed->ac), parsed->av) == RUV_ERR_NONE) {
            x->flags =
                (x->flags & ~ATOMARRAY_FLAG_FREECHILDREN) | (parsed->flags & ATOMARRAY_FLAG_FREECHILDREN);
            atomarray_flags(parsed, 0);
            for (int64_t i = 0; i < x->ac; ++i) string_toatom(x->av + i);
        }
    }
    if (old) object_free(old);
    object_free(o);
    return err;
}
