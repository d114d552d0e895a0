// Helpers with which a test-running object builds a small patcher, fills and
// connects it, reports and throws it away. Each reports to the test object with the
// messages "log" (a C string) and "assert" (four values, passed on unchanged);
// failures show only there and as a null result, never on the console.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bundles/notelane/notelane.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

constexpr size_t kLogSize = 2048;

dictionary *dictionary_of_text(const char *text)
{
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, text) != RUV_ERR_NONE || !av) return nullptr;
    dictionary *d = dictionary_new();
    if (d) attr_args_dictionary(d, static_cast<short>(ac), av);
    sysmem_freeptr(av);
    return d;
}

// The box text as one quoted symbol, so that nothing in it reads as another attribute.
std::string quoted(const char *text)
{
    std::string out;
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out;
}

symbol *box_id(object *o)
{
    object *box = nullptr;
    if (!o || object_obex_lookup(o, gensym("#B"), &box) != RUV_ERR_NONE || !box) return nullptr;
    return object_attr_getsym(box, gensym("id"));
}

}  // namespace

void test_assert(object *test, void *a, int32_t b, void *c, void *d)
{
    if (test)
        object_method(test, gensym("assert"), a, reinterpret_cast<void *>(static_cast<intptr_t>(b)), c, d);
}

void test_log(object *test, const char *format, ...)
{
    if (!test || !format) return;
    char text[kLogSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[kLogSize - 1] = 0;
    object_method(test, gensym("log"), static_cast<void *>(text));
}

object *test_patcher_create(object *test)
{
    test_log(test, "Creating new test patcher");
    dictionary *d = dictionary_of_text("@defrect 0.0 0.0 600.0 600.0 @title TestPatcher @presentation 0");
    if (!d) return nullptr;
    atom arg;
    atom_setobj(&arg, d);
    auto *patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &arg));
    object_free(d);
    return patcher;
}

object *test_patcher_object_add(object *test, object *patcher, const char *text)
{
    test_log(test, "Adding object to patcher: %s", text ? text : "");
    object *box = patcher && text ? newobject_sprintf(patcher, "@ruvclass newobj @text \"%s\" @id %s",
                                                      quoted(text).c_str(), symbol_unique()->name)
                                  : nullptr;
    // A placeholder box keeps the text of a class that failed: it holds no object.
    object *inner = box && !jbox_get_bogus(reinterpret_cast<jbox *>(box)) ? jbox_get_object(box) : nullptr;
    if (!inner) test_log(test, "!!! Failed to create object in patcher.");
    return inner;
}

object *test_patcher_object_connect(object *test, object *patcher, object *source, long outlet,
                                    object *destination, long inlet)
{
    test_log(test, "Connecting objects in patcher");
    symbol *from = box_id(source), *to = box_id(destination);
    object *line = nullptr;
    if (patcher && from && to) {
        char text[512];
        std::snprintf(text, sizeof text, "@ruvclass jpatchline @source %s %i @destination %s %i @hidden 0",
                      from->name, static_cast<int>(outlet), to->name, static_cast<int>(inlet));
        dictionary *inner = dictionary_of_text(text);
        dictionary *outer = inner ? dictionary_new() : nullptr;
        if (outer) {
            dictionary_appenddictionary(outer, gensym("patchline"), reinterpret_cast<object *>(inner));
            atom arg, result;
            atom_setobj(&arg, outer);
            atom_setobj(&result, nullptr);
            if (object_method_typed(patcher, gensym("newpatchline"), 1, &arg, &result) == 0)
                line = static_cast<object *>(atom_getobj(&result));
            object_free(outer);
        } else if (inner) {
            object_free(inner);
        }
    }
    // A call that answers but makes no cord fails too.
    if (!line) test_log(test, "!!! Failed to connect objects in patcher");
    return line;
}

void test_patcher_destroy(object *test, object *patcher)
{
    test_log(test, "freeing patcher %p", static_cast<void *>(patcher));
    if (patcher) object_free(patcher);
}
