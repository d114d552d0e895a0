// The JSON forms of a dictionary: the blob written by the JSON writer, its reading
// back into an existing dictionary, and a dictionary made from JSON text.
#include <string>
#include <utility>

#include "dictionary_internal.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// The top-level object of a JSON text, or null (the parse result is returned too).
void *parse(const char *text, long length, ruv_err &err)
{
    err = RUV_ERR_GENERIC;
    jsonreader *reader = jsonreader_new();
    if (!reader) return nullptr;
    atom result{};
    err = jsonreader_parse_len(reader, text, length, &result);
    object_free(reader);
    if (result.type != atomtype_obj || !result.value.v_obj || object_isnogood(result.value.v_obj))
        return nullptr;
    return result.value.v_obj;
}

}  // namespace

ruv_err dictionary_serializeblob(dictionary *x, ruv_handle *out)
{
    if (!x || !out) return RUV_ERR_GENERIC;
    *out = nullptr;
    jsonwriter *writer = jsonwriter_new();
    if (!writer) return RUV_ERR_GENERIC;
    const ruv_err err = jsonwriter_writedictionary(writer, x);
    jsonwriter_getoutput(writer, out);
    jsonwriter_detachoutput(writer, 1);
    object_free(writer);
    return err;
}

ruv_err dictionary_deserializeblob(dictionary *x, long length, const char *text)
{
    if (!x || !text || length < 0) return RUV_ERR_GENERIC;
    ruv_err err = RUV_ERR_GENERIC;
    void *o = parse(text, length, err);
    if (!o) return err;
    if (object_classname(o) != gensym("dictionary")) {
        object_free(o);
        return err;
    }
    auto *parsed = static_cast<dictionary *>(o);
    const bool replaced = dictionary_replace_entries(x, parsed);
    object_free(parsed);  // with x's old content, or the new one when memory was short
    if (!replaced) return RUV_ERR_GENERIC;
    return err;
}

dictionary *dictionary_fromjson(const char *text)
{
    if (!text) return nullptr;
    ruv_err err = RUV_ERR_GENERIC;
    void *o = parse(text, static_cast<long>(std::char_traits<char>::length(text)), err);
    if (!o) return nullptr;
    if (err != RUV_ERR_NONE || object_classname(o) != gensym("dictionary")) {
        object_free(o);
        return nullptr;
    }
    return static_cast<dictionary *>(o);
}
