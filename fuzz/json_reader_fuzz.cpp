// Fuzz target of the JSON reader: any bytes are parsed; a parse that fails must leave a
// readable error text and hand nothing out, one that succeeds must write back into text
// that reads again, and the writer's text settles into a fixed point of the pair. Text
// of ASCII bytes is also read with a skipped control character after every byte, which
// keeps the reader off its quick ways through strings and numbers: the outcome, and
// what the error says, must be the same. The reading that makes strings symbols at
// once must give the same outcome and error text, and what the ordinary reading gives
// once its strings are made the symbols a getter makes of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/tests/support/test_json.h"
#include "kernel/text/json_reader_internal.h"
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

long parse(const char *text, size_t size, atom *result, std::string *error = nullptr,
           ruvtest::ParseEntry entry = jsonreader_parse_len)
{
    jsonreader *r = jsonreader_new();
    const long err = entry(r, text, static_cast<long>(size), result);
    char message[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, text, message);
    if (strnlen(message, sizeof message) == sizeof message) abort();  // always terminated
    if (err != 0 && std::strncmp(message, "error: none", 11) == 0) abort();
    if (error) *error = message;
    object_free(r);
    return err;
}

// The error text before its line and character numbers (the inserted characters move
// the character, and one between a carriage return and a line feed adds a line).
std::string what_of(const std::string &error)
{
    const size_t at = error.find(": line=");
    return at == std::string::npos ? error : error.substr(0, at);
}

// The same text read the long way: a character the reader skips follows every byte.
void compare_with_skipped_characters(const char *text, size_t size)
{
    const size_t length = strnlen(text, size);  // the reader stops at a zero byte
    std::string spread;
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return;  // would split UTF-8 characters
        spread += text[i];
        spread += '\x01';
    }
    atom quick{}, slow{};
    std::string quick_error, slow_error;
    const long a = parse(text, length, &quick, &quick_error);
    const long b = parse(spread.data(), spread.size(), &slow, &slow_error);
    if (a != b) abort();
    if (a != 0) {
        if (what_of(quick_error) != what_of(slow_error)) abort();
        return;
    }
    const bool same = written(quick) == written(slow);
    object_free(quick.value.v_obj);
    object_free(slow.value.v_obj);
    if (!same) abort();
}

// The same text read with its strings made symbols at once.
void compare_with_symbols(const char *text, size_t size)
{
    atom plain{}, symbols{};
    std::string plain_error, symbols_error;
    const long a = parse(text, size, &plain, &plain_error);
    const long b = parse(text, size, &symbols, &symbols_error, jsonreader_parse_symbols);
    if (a != b || plain_error != symbols_error) abort();
    if (a != 0) {
        if (symbols.type != atomtype_none) abort();
        return;
    }
    ruvtest::symbolise(plain);
    const bool same = ruvtest::tree(plain) == ruvtest::tree(symbols);
    object_free(plain.value.v_obj);
    object_free(symbols.value.v_obj);
    if (!same) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    // The kernel frees what it holds at exit, so the leak check then sees only leaks.
    std::atexit(ruv_shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(data);
    compare_with_skipped_characters(text, size);
    compare_with_symbols(text, size);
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
