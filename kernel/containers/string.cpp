// String objects: the text buffer with its growth rule, substitution, the blob form,
// the conversion of string atoms to symbols and the "string" class.
//
// A string made with a text keeps that text in its own memory block, right after the
// record (most strings are made once and never changed). Such an inline buffer is
// never freed or resized on its own: whatever replaces or grows it takes an ordinary
// block, and the inline bytes stay unused until the object is freed.
#include "ruv/string.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "kernel/containers/string_internal.h"
#include "kernel/objects/object_internal.h"
#include "kernel/objects/object_pool.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/strutils.h"
#include "ruv/symbol.h"

namespace {

ruvclass *s_class = nullptr;
std::once_flag s_once;
std::atomic<bool> s_registered{false};

// Extra room given whenever an append reaches the capacity.
constexpr long kAppendSlack = 512;

char *inline_text(string *x)
{
    return reinterpret_cast<char *>(x + 1);
}

// The buffer is a block of its own, to be freed or resized with it.
bool owns_block(string *x)
{
    return x->text && x->text != inline_text(x);
}

void release_buffer(string *x)
{
    if (owns_block(x)) sysmem_freeptr(x->text);
}

long text_length(const string *x)
{
    return x->text ? static_cast<long>(std::strlen(x->text)) : 0;
}

// Replaces the buffer by a copy of n bytes of text, zero-terminated; capacity n + 1.
ruv_err adopt_copy(string *x, const char *text, long n)
{
    auto *block = static_cast<char *>(sysmem_newptr(n + 1));
    if (!block) return RUV_ERR_GENERIC;
    if (n > 0) std::memcpy(block, text, static_cast<size_t>(n));
    block[n] = '\0';
    release_buffer(x);
    x->text = block;
    x->capacity = n + 1;
    return RUV_ERR_NONE;
}

// Resizes the buffer to size bytes (size > 0), keeping the text; a new buffer is empty.
ruv_err resize_buffer(string *x, long size)
{
    if (!x->text) {
        auto *block = static_cast<char *>(sysmem_newptr(size));
        if (!block) return RUV_ERR_GENERIC;
        block[0] = '\0';
        x->text = block;
        x->capacity = size;
        return RUV_ERR_NONE;
    }
    char *block;
    if (owns_block(x)) {
        block = static_cast<char *>(sysmem_resizeptr(x->text, size));
    } else {
        // The inline buffer cannot grow: its bytes move to a block of their own.
        block = static_cast<char *>(sysmem_newptr(size));
        if (block) std::memcpy(block, x->text, static_cast<size_t>(x->capacity < size ? x->capacity : size));
    }
    if (!block) return RUV_ERR_GENERIC;
    x->text = block;
    x->capacity = size;
    return RUV_ERR_NONE;
}

}  // namespace

// ===========================================================================
// Creation and disposal

string *string_new(const char *text)
{
    if (text) return string_new_text(text, static_cast<long>(std::strlen(text)));
    string_initclass();
    if (!s_class) return nullptr;
    auto *x = static_cast<string *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->text = nullptr;
    x->capacity = 0;
    return x;
}

string *string_new_text(const char *text, long n)
{
    string_initclass();
    if (!s_class || n < 0 || n >= SYSMEM_MAXSIZE) return nullptr;
    char *tail = nullptr;
    auto *x = static_cast<string *>(object_alloc_extra(s_class, n + 1, &tail));
    if (!x) return nullptr;
    x->text = nullptr;
    x->capacity = 0;
    if (tail != inline_text(x)) {
        // A subclass's record lies between: the text takes a block of its own.
        if (adopt_copy(x, text, n) != RUV_ERR_NONE) {
            object_free(x);
            return nullptr;
        }
        return x;
    }
    std::memcpy(tail, text, static_cast<size_t>(n));
    tail[n] = '\0';
    x->text = tail;
    x->capacity = n + 1;
    return x;
}

void string_free(string *x)
{
    if (!x) return;
    release_buffer(x);
    x->text = nullptr;
    x->capacity = 0;
}

string *string_clone(string *x)
{
    if (!x) return nullptr;
    return string_new(x->text);
}

// ===========================================================================
// Text

const char *string_getptr(string *x)
{
    return x ? x->text : nullptr;
}

long string_length(string *x)
{
    return x ? text_length(x) : 0;
}

ruv_err string_reserve(string *x, long size)
{
    if (!x || size < 0 || size > SYSMEM_MAXSIZE) return RUV_ERR_GENERIC;
    if (size <= x->capacity) return RUV_ERR_NONE;
    return resize_buffer(x, size);
}

ruv_err string_append(string *x, const char *text)
{
    if (!x || !text) return RUV_ERR_GENERIC;
    const long length = text_length(x);
    const long added = static_cast<long>(std::strlen(text));
    if (added == 0) return RUV_ERR_NONE;
    // The text may be part of this very buffer, which is about to move.
    const bool inside = x->text && text >= x->text && text < x->text + x->capacity;
    const long offset = inside ? static_cast<long>(text - x->text) : 0;
    if (length + added >= x->capacity) {
        if (x->capacity > SYSMEM_MAXSIZE - added - kAppendSlack) return RUV_ERR_GENERIC;
        if (resize_buffer(x, x->capacity + added + kAppendSlack) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
        if (inside) text = x->text + offset;
    }
    // Never beyond the capacity, whatever the buffer holds.
    long n = added;
    if (length + n + 1 > x->capacity) n = x->capacity - length - 1;
    if (n > 0) std::memmove(x->text + length, text, static_cast<size_t>(n));
    x->text[length + (n > 0 ? n : 0)] = '\0';
    return RUV_ERR_NONE;
}

ruv_err string_clear(string *x)
{
    if (!x) return RUV_ERR_GENERIC;
    if (x->text) x->text[0] = '\0';
    return RUV_ERR_NONE;
}

ruv_err string_replace(string *x, const char *text)
{
    if (!x || !text) return RUV_ERR_GENERIC;
    // text may be this string's own buffer: copy it before the buffer is emptied.
    if (x->text && text >= x->text && text < x->text + x->capacity)
        return adopt_copy(x, text, static_cast<long>(std::strlen(text)));
    string_clear(x);
    return string_append(x, text);
}

ruv_err string_substitute(string *x, const char *find, const char *replace, long ignore_case)
{
    if (!x || !find || !replace) return RUV_ERR_GENERIC;
    if (!x->text) return RUV_ERR_NONE;
    char *result = stringutils_substitute(x->text, find, replace, ignore_case);
    if (!result) return RUV_ERR_GENERIC;
    return string_setptr(x, result);
}

long string_chop(string *x, long n)
{
    if (!x) return 0;
    const long length = text_length(x);
    if (n < 0) n = 0;
    if (x->text) x->text[n >= length ? 0 : length - n] = '\0';
    return length - n;
}

ruv_err string_setptr(string *x, char *block)
{
    if (!x) return RUV_ERR_GENERIC;
    if (block == x->text) return RUV_ERR_NONE;
    release_buffer(x);
    x->text = block;
    // The block's own size is the capacity; appends stay within it.
    x->capacity = block ? sysmem_ptrsize(block) : 0;
    if (block && x->capacity <= 0) x->capacity = static_cast<long>(std::strlen(block)) + 1;
    return RUV_ERR_NONE;
}

ruv_err string_setvaluetext(string *x, const char *text)
{
    if (!x) return RUV_ERR_GENERIC;
    if (!text) text = "";
    return adopt_copy(x, text, static_cast<long>(std::strlen(text)));
}

ruv_err string_getvaluetext(string *x, long *size, char **buffer)
{
    if (!x || !size || !buffer) return RUV_ERR_GENERIC;
    const char *text = x->text ? x->text : "";
    const long length = text_length(x);
    if (*size > 0 && *buffer) {
        const long n = length < *size - 1 ? length : *size - 1;
        std::memcpy(*buffer, text, static_cast<size_t>(n));
        (*buffer)[n] = '\0';
        return RUV_ERR_NONE;
    }
    auto *block = static_cast<char *>(sysmem_newptr(length + 1));
    if (!block) return RUV_ERR_GENERIC;
    std::memcpy(block, text, static_cast<size_t>(length) + 1);
    *buffer = block;
    *size = length + 1;
    return RUV_ERR_NONE;
}

// ===========================================================================
// Blob form

ruv_err string_serializeblob(string *x, ruv_handle *out)
{
    if (!x || !out) return RUV_ERR_GENERIC;
    const long length = text_length(x);
    ruv_handle h = sysmem_newhandle(length + 1);
    if (!h) return RUV_ERR_GENERIC;
    std::memcpy(*h, x->text ? x->text : "", static_cast<size_t>(length) + 1);
    *out = h;
    return RUV_ERR_NONE;
}

ruv_err string_deserializeblob(string *x, long length, const char *data)
{
    if (!x || length < 0 || (length > 0 && !data)) return RUV_ERR_GENERIC;
    // A block of the given length, holding the data cut to fit and terminated.
    auto *block = static_cast<char *>(sysmem_newptr(length > 0 ? length : 1));
    release_buffer(x);
    x->text = nullptr;
    x->capacity = 0;
    if (!block) return RUV_ERR_GENERIC;
    long n = length > 0 ? length - 1 : 0;
    if (n > 0) {
        const void *zero = std::memchr(data, '\0', static_cast<size_t>(n));
        if (zero) n = static_cast<long>(static_cast<const char *>(zero) - data);
        std::memcpy(block, data, static_cast<size_t>(n));
    }
    block[n] = '\0';
    x->text = block;
    x->capacity = length > 0 ? length : 1;
    return RUV_ERR_NONE;
}

long string_toatom(atom *a)
{
    if (!a || a->type != atomtype_obj || !a->value.v_obj) return 0;
    void *o = a->value.v_obj;
    const char *text = nullptr;
    if (s_class && !object_isnogood(o) && object_class(o) == s_class)
        text = static_cast<string *>(o)->text;
    else if (atomisstring(a))
        text = static_cast<const char *>(object_method(o, gensym("getptr")));
    else
        return 0;
    symbol *s = gensym(text ? text : "");
    a->type = atomtype_sym;
    a->value.v_sym = s ? s : ps_;
    object_free(o);
    return 1;
}

// ===========================================================================
// The class. Methods take and return words, as object_method passes them.

namespace {

using W = void *;
string *S(W x)
{
    return static_cast<string *>(x);
}
long L(W w)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(w));
}
W R(long v)
{
    return reinterpret_cast<W>(static_cast<intptr_t>(v));
}
const char *C(W w)
{
    return static_cast<const char *>(w);
}

W m_new(W text)
{
    return string_new(C(text));
}
W m_free(W x)
{
    string_free(S(x));
    return nullptr;
}
W m_getptr(W x)
{
    return const_cast<char *>(string_getptr(S(x)));
}
W m_reserve(W x, W size)
{
    return R(string_reserve(S(x), L(size)));
}
W m_append(W x, W text)
{
    return R(string_append(S(x), C(text)));
}
W m_clear(W x)
{
    return R(string_clear(S(x)));
}
W m_replace(W x, W text)
{
    return R(string_replace(S(x), C(text)));
}
W m_substitute(W x, W find, W replace, W ignore_case)
{
    return R(string_substitute(S(x), C(find), C(replace), L(ignore_case)));
}
W m_chop(W x, W n)
{
    return R(string_chop(S(x), L(n)));
}
W m_getvaluetext(W x, W size, W buffer)
{
    return R(string_getvaluetext(S(x), static_cast<long *>(size), static_cast<char **>(buffer)));
}
W m_setvaluetext(W x, W text)
{
    return R(string_setvaluetext(S(x), C(text)));
}
W m_clone(W x)
{
    return string_clone(S(x));
}
W m_setptr(W x, W block)
{
    return R(string_setptr(S(x), static_cast<char *>(block)));
}
W m_serializeblob(W x, W out)
{
    return R(string_serializeblob(S(x), static_cast<ruv_handle *>(out)));
}
W m_deserializeblob(W x, W length, W data)
{
    return R(string_deserializeblob(S(x), L(length), C(data)));
}

void make_class()
{
    ruvclass *c = class_new("string", reinterpret_cast<method>(m_new), reinterpret_cast<method>(m_free),
                            static_cast<long>(sizeof(string)), nullptr, atomtype_cant, 0);
    if (!c) return;
    // Mostly short-lived (a document being read): kept apart from the pooled records.
    object_pool_keep_apart(c);
    const struct {
        const char *name;
        method fn;
    } methods[] = {
        {"getptr", reinterpret_cast<method>(m_getptr)},
        {"reserve", reinterpret_cast<method>(m_reserve)},
        {"append", reinterpret_cast<method>(m_append)},
        {"clear", reinterpret_cast<method>(m_clear)},
        {"replace", reinterpret_cast<method>(m_replace)},
        {"substitute", reinterpret_cast<method>(m_substitute)},
        {"chop", reinterpret_cast<method>(m_chop)},
        {"getvaluetext", reinterpret_cast<method>(m_getvaluetext)},
        {"setvaluetext", reinterpret_cast<method>(m_setvaluetext)},
        {"object_clone", reinterpret_cast<method>(m_clone)},
        {"setptr", reinterpret_cast<method>(m_setptr)},
        {"serializeblob", reinterpret_cast<method>(m_serializeblob)},
        {"deserializeblob", reinterpret_cast<method>(m_deserializeblob)},
    };
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    s_class = c;
}

}  // namespace

void string_initclass(void)
{
    // Registered: nothing is left to do (every new instance comes through here).
    if (s_registered.load(std::memory_order_acquire)) return;
    std::call_once(s_once, make_class);
    // Made before obex_init (by an early string_new), registered once the namespaces exist.
    if (s_class && obex_init_started() && !s_registered.exchange(true))
        class_register(gensym("nobox"), s_class);
}

ruvclass *string_getclass(void)
{
    return s_class;
}
