// The engine's matrix wrapper "tzl_matrix_wrapper": an object that owns one matrix,
// registered under a name of its own, and imports image files into it; and the image
// readers through which files and image surfaces reach matrices.
#include <atomic>
#include <cstddef>

#include "platform/tazzle/tazzle_internal.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

using tazzle_internal::as_method;

// The object header stands first because the engine finds an object's class through it; allocation
// zeroes the record, so `matrix` is null until wrapper_new fills it.
struct Wrapper {
    object ob;
    void *matrix;
    symbol *name;
};

t_tzl_class *g_wrapper_class = nullptr;
std::atomic<tzl_image_file_reader> g_file_reader{nullptr};
std::atomic<tzl_image_surface_reader> g_surface_reader{nullptr};

void *wrapper_new()
{
    auto *x = static_cast<Wrapper *>(tzl_object_alloc(g_wrapper_class));
    if (!x) return nullptr;
    t_tzl_matrix_info info;
    tzl_matrix_info_default(&info);
    x->matrix = tzl_object_new(gensym("tzl_matrix"), &info);
    x->name = symbol_unique();
    // Registering answers null when the name already belongs to another object, so that counts as
    // a failed construction too.
    if (!x->matrix || !tzl_object_register(x->matrix, x->name)) {
        if (x->matrix) tzl_object_free(x->matrix);
        // Cleared before the wrapper is freed: tzl_object_free runs wrapper_free, which would
        // otherwise free the same matrix a second time.
        x->matrix = nullptr;
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

// Runs from tzl_object_free while the record still exists; freeing the matrix also takes its
// registered name away.
void wrapper_free(Wrapper *x)
{
    if (x->matrix) tzl_object_free(x->matrix);
    x->matrix = nullptr;
}

void *wrapper_getmatrix(Wrapper *x)
{
    return x->matrix;
}

// "importmovie" (file name, ...): answers the reader's status as a long atom.
void *wrapper_importmovie(Wrapper *x, symbol *, long argc, atom *argv, atom *rv)
{
    long status = TZL_ERR_GENERIC;
    symbol *name = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces the reader in between.
    tzl_image_file_reader reader = g_file_reader.load();
    if (name && name->name && *name->name && reader) status = reader(name->name, x->matrix);
    if (rv) atom_setlong(rv, status);
    return nullptr;
}

}  // namespace

namespace tazzle_internal {

void init_wrapper_class()
{
    t_tzl_class *c = tzl_class_new("tzl_matrix_wrapper", as_method(wrapper_new), as_method(wrapper_free),
                                   sizeof(Wrapper), 0);
    tzl_class_addmethod(c, as_method(wrapper_getmatrix), "getmatrix", (long)TZL_METHOD_PRIVATE);
    tzl_class_addmethod(c, as_method(wrapper_importmovie), "importmovie", (long)TZL_METHOD_TYPED_ANSWER);
    // Read-only, as the matrix is registered under this symbol and a write here would not
    // re-register it.
    tzl_class_addattr(c, offset_attr_new(gensym("name"), gensym("symbol"), (long)TZL_ATTR_READONLY, nullptr,
                                         nullptr, (long)offsetof(Wrapper, name)));
    tzl_class_register(c);
    g_wrapper_class = c;
}

void *matrix_from_image_surface(void *matrix, void *surface)
{
    tzl_image_surface_reader reader = g_surface_reader.load();
    const long status = surface && reader ? reader(surface, matrix) : TZL_ERR_GENERIC;
    // The status travels as the pointer's value, so a status of 0 comes back as null; the result
    // must not be dereferenced.
    return reinterpret_cast<void *>(status);
}

}  // namespace tazzle_internal

extern "C" void tzl_engine_set_image_readers(tzl_image_file_reader file, tzl_image_surface_reader surface)
{
    // A null reader turns its kind of import off, which then answers TZL_ERR_GENERIC.
    g_file_reader.store(file);
    g_surface_reader.store(surface);
}
