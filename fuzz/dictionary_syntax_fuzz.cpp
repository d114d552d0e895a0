// Fuzz target of the dictionary-syntax parser: any text is translated to JSON text,
// which must always be read by the JSON reader when it is not empty; the dictionary it
// gives is written back as atoms and read again; the same text also goes through the
// forms of the "parse" messages (one token, compressed text, atoms).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/console/console.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Refused input posts a console line; the rows are dropped, not queued.
long drop_row(void *, const console_row *)
{
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    std::atexit(ruv_shutdown);
    console_sethook(drop_row, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);  // ends at a zero byte
    const char *c = text.c_str();

    long length = -1;
    char *json = nullptr;
    if (dictobj_jsonfromstring(&length, &json, c) != 0 || !json || length < 0) abort();
    if (length > 0) {
        jsonreader *r = jsonreader_new();
        atom result{};
        // What the translation writes is always JSON the reader takes (nesting within
        // its bound).
        if (jsonreader_parse_len(r, json, length, &result) != 0) abort();
        if (result.type == atomtype_obj) object_free(result.value.v_obj);
        object_free(r);
    }
    sysmem_freeptr(json);

    dictionary *d = nullptr;
    if (dictobj_dictionaryfromstring(&d, c, 0, nullptr) == 0) {
        if (!d) abort();
        long n = 0;
        atom *av = nullptr;
        if (dictobj_dictionarytoatoms(d, &n, &av) == 0) {
            dictionary *again = nullptr;
            dictobj_dictionaryfromatoms(&again, n, av);
            if (again) object_free(again);
            sysmem_freeptr(av);
        }
        object_free(d);
    } else if (d) {
        abort();
    }

    // Every symbol stays in the table: only short texts become one.
    if (text.size() > 256) return 0;
    atom one;
    atom_setsym(&one, gensym(c));
    dictionary *parsed = nullptr;
    dictobj_dictionaryfromatoms_extended(&parsed, nullptr, 1, &one);
    if (parsed) object_free(parsed);
    return 0;
}
