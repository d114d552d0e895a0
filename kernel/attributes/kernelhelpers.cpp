// Small kernel helpers: the 80-bit extended float of sound-file headers, posting a
// dictionary as JSON text, and the "symobject" class (a symbol with a flags word and
// a data word, for lists of named items).
#include <cmath>
#include <cstring>
#include <mutex>

#include "kernel/sched/postsink.h"
#include "ruv/byteorder.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

void put_be(char *bytes, int offset, uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; i--) {
        bytes[offset + i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
}

ruvclass *g_symobject_class = nullptr;
std::once_flag g_symobject_once;

void *symobject_construct(symbol *s)
{
    auto *x = static_cast<t_symobject *>(object_alloc(g_symobject_class));
    if (!x) return nullptr;
    x->sym = s ? s : ps_;
    x->flags = 0;
    x->data = nullptr;
    return x;
}

void make_symobject_class()
{
    ruvclass *c = class_new("symobject", reinterpret_cast<method>(symobject_construct), nullptr,
                            static_cast<long>(sizeof(t_symobject)), nullptr, atomtype_defsym, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    g_symobject_class = c;
}

}  // namespace

void double_to_ieee_80(char *bytes, double value)
{
    if (!bytes) return;
    std::memset(bytes, 0, 10);
    uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    if (value == 0.0) {
        put_be(bytes, 0, sign, 2);
        return;
    }
    if (std::isnan(value)) {
        put_be(bytes, 0, 0x7fff, 2);
        put_be(bytes, 2, 0xc000000000000000ull, 8);
        return;
    }
    if (std::isinf(value)) {
        put_be(bytes, 0, sign | 0x7fff, 2);
        put_be(bytes, 2, 0x8000000000000000ull, 8);
        return;
    }
    // |value| = m * 2^exp with m in [0.5, 1): the mantissa is m * 2^64 (its leading
    // bit explicit) and the biased exponent exp - 1 + 16383. Every double fits.
    int exp = 0;
    double m = std::frexp(std::fabs(value), &exp);
    auto mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    put_be(bytes, 0, sign | static_cast<uint16_t>(exp - 1 + 16383), 2);
    put_be(bytes, 2, mantissa, 8);
}

void postdictionary(dictionary *d)
{
    if (!d || object_isnogood(d)) return;
    jsonwriter *w = jsonwriter_new();
    if (!w) return;
    jsonwriter_writedictionary(w, d);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    // One row however long the text, so it goes to the console directly rather
    // than through the bounded formatter.
    if (h && *h) {
        // Rows hold no trailing line ends; the listeners get the same text.
        size_t len = std::strlen(*h);
        while (len > 0 && ((*h)[len - 1] == '\n' || (*h)[len - 1] == '\r')) (*h)[--len] = 0;
        postsink_string(nullptr, POST_KIND_POST, POST_FLAGS_TEXT, *h);
        post_dispatch(nullptr, *h);
    }
    object_free(w);
}

void symobject_initclass(void)
{
    std::call_once(g_symobject_once, make_symobject_class);
}

t_symobject *symobject_new(symbol *s)
{
    symobject_initclass();
    if (!g_symobject_class) return nullptr;
    return static_cast<t_symobject *>(symobject_construct(s));
}

long symobject_linklist_match(void *x, void *s)
{
    if (!x || object_isnogood(x) || object_class(x) != g_symobject_class) return 0;
    return static_cast<t_symobject *>(x)->sym == static_cast<symbol *>(s) ? 1 : 0;
}
