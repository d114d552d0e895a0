// The "nobox" class picture: holds the raw data of a picture that an old-format patcher
// document carries as text. A new holder binds itself to "#K", so that the document's
// "replace" and "set" lines reach it; the words arrive most significant byte first and
// are turned into native order once the last one is in. Other code fetches them with
// "getpictdata".
#include <cstdint>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

#define PICTUREKEEP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The most words a picture may hold (16M): larger counts come only from broken text.
constexpr atom_long kMostWords = 16L * 1024 * 1024;

struct t_picture {
    object ob;
    char **data;  // N words of int64_t
    long count;
};

ruvclass *s_class = nullptr;

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *binding()
{
    return gensym("#K");
}

int64_t *words(t_picture *x)
{
    return x->data ? reinterpret_cast<int64_t *>(*x->data) : nullptr;
}

void release(t_picture *x)
{
    if (x->data) sysmem_freehandle(x->data);
    x->data = nullptr;
    x->count = 0;
}

// Each word becomes its low 32 bits with their bytes reversed, sign-extended.
void to_native(t_picture *x)
{
    int64_t *w = words(x);
    for (long i = 0; w && i < x->count; ++i)
        w[i] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(w[i])));
}

void picture_replace(t_picture *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return;
    const atom_long n = atom_getlong(argv);
    if (n < 0 || n > kMostWords) return;
    release(x);
    if (n == 0) return;
    x->data = sysmem_newhandleclear(static_cast<long>(n * static_cast<atom_long>(sizeof(int64_t))));
    if (x->data) x->count = static_cast<long>(n);
}

void picture_set(t_picture *x, symbol *, long argc, atom *argv)
{
    int64_t *w = words(x);
    if (!w || argc < 1 || !argv) return;
    const atom_long index = atom_getlong(argv);
    if (index < 0 || index >= x->count) return;
    const long values = argc - 1;
    for (long k = 0; k < values && index + k < x->count; ++k) w[index + k] = atom_getlong(argv + 1 + k);
    if (index + values >= x->count) to_native(x);
}

void picture_getpictdata(t_picture *x, char ***handle, long *count)
{
    if (handle) *handle = x->data;
    if (count) *count = x->count;
}

void picture_getpictsurface(t_picture *) {}

void *picture_new()
{
    auto *x = s_class ? static_cast<t_picture *>(object_alloc(s_class)) : nullptr;
    if (!x) return nullptr;
    x->data = nullptr;
    x->count = 0;
    binding()->thing = x;
    return x;
}

void picture_free(t_picture *x)
{
    release(x);
    if (binding()->thing == x) binding()->thing = nullptr;
}

}  // namespace

PICTUREKEEP_EXPORT void ext_main(void *)
{
    common_symbols_init();
    ruvclass *c =
        class_new("picture", as_method(picture_new), as_method(picture_free), sizeof(t_picture), nullptr, 0);
    if (!c) return;
    class_addmethod(c, as_method(picture_replace), "replace", atomtype_gimme, 0);
    class_addmethod(c, as_method(picture_set), "set", atomtype_gimme, 0);
    class_addmethod(c, as_method(picture_getpictdata), "getpictdata", atomtype_cant, 0);
    class_addmethod(c, as_method(picture_getpictsurface), "getpictsurface", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}
