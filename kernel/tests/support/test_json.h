// JSON helpers the kernel tests share: a dictionary as the JSON writer writes it,
// and a dictionary read from JSON text.
#pragma once

#include <string>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"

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

}  // namespace ruvtest
