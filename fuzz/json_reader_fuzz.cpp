// Fuzz target of the JSON reader: any bytes are parsed; a parse that fails must leave a
// readable error text and hand nothing out, one that succeeds must write back into text
// that reads again, and the writer's text settles into a fixed point of the pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/startup.h"
#include "ruv/sysmem.h"

namespace {

std::string written(const atom &value)
{
    jsonwriter *w = jsonwriter_new();
    jsonwriter_writeatom(w, &value);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text(*h);
    object_free(w);
    return text;
}

long parse(const char *text, size_t size, atom *result)
{
    jsonreader *r = jsonreader_new();
    const long err = jsonreader_parse_len(r, text, static_cast<long>(size), result);
    char message[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, text, message);
    if (strnlen(message, sizeof message) == sizeof message) abort();  // always terminated
    if (err != 0 && std::strncmp(message, "error: none", 11) == 0) abort();
    object_free(r);
    return err;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    // The kernel frees what it holds at exit, so the leak check then sees only leaks.
    std::atexit(ruv_shutdown_kernel);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);
    atom first{};
    if (parse(text, size, &first) != 0) {
        if (first.type != atomtype_none) abort();  // nothing may be handed out on failure
        return 0;
    }
    if (first.type != atomtype_obj || !first.value.v_obj) abort();
    const std::string once = written(first);
    object_free(first.value.v_obj);

    // The writer's text reads back; from the second writing on it no longer changes
    // (the first may still: infinities become 0, floats keep 15 decimals).
    atom second{};
    if (parse(once.data(), once.size(), &second) != 0) abort();
    const std::string twice = written(second);
    object_free(second.value.v_obj);
    atom third{};
    if (parse(twice.data(), twice.size(), &third) != 0) abort();
    const std::string thrice = written(third);
    object_free(third.value.v_obj);
    if (twice != thrice) abort();

    // The brace matcher over the same bytes, terminated.
    std::string terminated(text, size);
    json_skipobject(terminated.c_str());
    return 0;
}
