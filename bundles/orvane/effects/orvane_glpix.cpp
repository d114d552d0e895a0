// The generated-code pass "tzl_gl_pix": a slab fed by the code-generation interface, the
// slab's attributes and messages answered through it, and the slab shader's user
// parameters kept as attributes of the pass.
#include <cstddef>

#include "bundles/orvane/context/tzl_glattrs.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tzl_gldynamicparam.h"
#include "tzl_glpix.h"
#include "tzl_glslabhost.h"

namespace {

// Stays null until tzl_gl_pix_init has registered the class, so it serves both as the class to
// allocate from and as the sign that initialisation is done.
t_tzl_class *g_class = nullptr;

struct Names {
    symbol *empty = gensym("");
    symbol *tzs = gensym("TZS");
    symbol *pixel = gensym("pixel");
    symbol *float32 = gensym("float32");
    symbol *file = gensym("file");
};

// The symbols are made on the first call rather than when the program loads, and the same set is
// returned from then on.
Names &names()
{
    static Names n;
    return n;
}

using tzl_gl::as_method;

// Missing arguments, a null list or a first atom that is not a symbol all give the empty symbol
// rather than null, so callers can read the name without a check. A setter sent the number 5
// therefore hands the empty symbol to the interface.
symbol *first_symbol(long argc, atom *argv)
{
    return argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : names().empty;
}

long answer_symbol(symbol *s, long *ac, atom **av)
{
    return tzl_gl_attr_answer(&s, 1, ac, av);
}

// ---- attributes ----

long yaz_get(t_tzl_gl_pix *x, void *, long *ac, atom **av)
{
    return answer_symbol(tzl_yaz_interface_get_yaz(x->interface), ac, av);
}

long yaz_set(t_tzl_gl_pix *x, void *, long argc, atom *argv)
{
    tzl_yaz_interface_set_yaz(x->interface, first_symbol(argc, argv));
    return 0;
}

long title_get(t_tzl_gl_pix *x, void *, long *ac, atom **av)
{
    return answer_symbol(tzl_yaz_interface_get_title(x->interface), ac, av);
}

// Serves two attributes, "title" and "t", which both read and write the one title the interface
// holds.
long title_set(t_tzl_gl_pix *x, void *, long argc, atom *argv)
{
    tzl_yaz_interface_set_title(x->interface, first_symbol(argc, argv));
    return 0;
}

// The attribute is registered read-only and without a setter, so the flag is changed through the
// interface alone.
long dirty_get(t_tzl_gl_pix *x, void *, long *ac, atom **av)
{
    const long dirty = tzl_yaz_interface_get_dirty(x->interface);
    return tzl_gl_attr_answer(&dirty, 1, ac, av);
}

long exportfolder_get(t_tzl_gl_pix *x, void *, long *ac, atom **av)
{
    return answer_symbol(tzl_yaz_interface_get_exportfolder(x->interface), ac, av);
}

long exportfolder_set(t_tzl_gl_pix *x, void *, long argc, atom *argv)
{
    tzl_yaz_interface_set_exportfolder(x->interface, first_symbol(argc, argv));
    return 0;
}

// ---- private messages ----

long load(t_tzl_gl_pix *x, long argc, atom *argv)
{
    return tzl_yaz_interface_load(x->interface, argc, argv);
}

void *yaz_patcher(t_tzl_gl_pix *x)
{
    return tzl_yaz_interface_get_patcher(x->interface);
}

// The caller gets the pass's own pointer, not a copy. tzl_gl_pix_free frees the interface, so the
// pointer must not be used once the pass has gone.
void *yaz_interface(t_tzl_gl_pix *x)
{
    return x->interface;
}

// The names of the pass's parameter attributes, in a block the caller frees with
// sysmem_freeptr. They are taken from the shader as it is now rather than from the
// cache, which holds the names of before the last compile.
long getinstanceattrs(t_tzl_gl_pix *x, long *count, symbol ***names_out)
{
    if (!count || !names_out) return TZL_ERR_INVALID_PTR;
    *count = 0;
    *names_out = nullptr;
    hashtab *now = tzl_gl_slab_host_param_names(x->host.slab);
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(now, &n, &keys);
    // The kept names are moved to the front of the same array, which works because kept never
    // exceeds i. With keys a, b, c, where b is not an attribute of the pass, the array becomes a,
    // c, c and the count 2; entries past the count mean nothing.
    long kept = 0;
    for (long i = 0; i < n; ++i)
        if (object_attr_get_own(x, keys[i])) keys[kept++] = keys[i];
    *count = kept;
    *names_out = keys;
    // With nothing kept the array is freed here, because the caller is given a null array and
    // would have nothing to free.
    if (!kept && keys) {
        sysmem_freeptr(keys);
        *names_out = nullptr;
    }
    // The table is this call's to free; the key array is a separate block and outlives it.
    object_free(now);
    return 0;
}

// ---- deferred messages ----

long expr(t_tzl_gl_pix *x, symbol *, long argc, atom *argv)
{
    symbol *e = first_symbol(argc, argv);
    // An empty name, which first_symbol also gives for a wrong argument, is dropped here instead
    // of reaching the interface, and the message still returns 0.
    if (*e->name) tzl_yaz_interface_expr(x->interface, e);
    return 0;
}

long full_source_code(t_tzl_gl_pix *x, symbol *, long argc, atom *argv)
{
    return tzl_yaz_interface_fullcode(x->interface, argc, argv);
}

long exprcode(t_tzl_gl_pix *x, symbol *, long argc, atom *argv)
{
    return tzl_yaz_interface_exprcode(x->interface, argc, argv);
}

long compile(t_tzl_gl_pix *x, symbol *, long, atom *)
{
    return tzl_yaz_interface_compile(x->interface);
}

long exportcode(t_tzl_gl_pix *x, symbol *, long argc, atom *argv)
{
    return tzl_yaz_interface_exportcode(x->interface, argc, argv);
}

void *pix_new_atoms(long argc, atom *argv)
{
    return tzl_gl_pix_new(first_symbol(argc, argv));
}

}  // namespace

extern "C" {

t_tzl_gl_pix *tzl_gl_pix_new(symbol *dest)
{
    if (tzl_gl_pix_init()) return nullptr;
    auto *x = static_cast<t_tzl_gl_pix *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    // The interface is made before the host setup that can fail, so a pass given up below already
    // has one for tzl_gl_pix_free to release.
    x->interface = tzl_yaz_interface_new();
    tzl_yaz_interface_set_owner(x->interface, x);
    if (!tzl_gl_slab_host_setup(x, &x->host, dest)) {
        tzl_object_free(x);
        return nullptr;
    }
    tzl_yaz_interface_set_backend(x->interface, names().tzs, names().pixel);
    tzl_yaz_interface_update_domain(x->interface);
    tzl_yaz_interface_set_output(x->interface, 4, names().float32, 2);
    return x;
}

// Undoes tzl_gl_pix_new in reverse: the slab host goes first, then the interface. The memory of
// the pass itself is not released here, as this runs as the free method of the class.
void tzl_gl_pix_free(t_tzl_gl_pix *x)
{
    if (!x) return;
    tzl_gl_slab_host_release(x, &x->host);
    tzl_yaz_interface_free(x->interface);
    x->interface = nullptr;
}

long tzl_gl_pix_init(void)
{
    if (g_class) return 0;
    // The slab class has to exist first, because each pass sets up a slab through its host.
    if (tzl_gl_slab_init()) return TZL_ERR_GENERIC;
    t_tzl_class *c = tzl_class_new("tzl_gl_pix", as_method(pix_new_atoms), as_method(tzl_gl_pix_free),
                                   (long)sizeof(t_tzl_gl_pix), (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    const tzl_gl_method_entry privates[] = {
        {as_method(load), "load"},
        {as_method(yaz_patcher), "yaz_patcher"},
        {as_method(yaz_interface), "yaz_interface"},
    };
    tzl_gl_slab_host_methods<t_tzl_gl_pix>::add(c);
    const tzl_gl_method_entry deferred[] = {
        {as_method(expr), "expr"},
        {as_method(full_source_code), "full_source_code"},
        {as_method(exprcode), "exprcode"},
        {as_method(compile), "compile"},
        {as_method(exportcode), "exportcode"},
    };
    tzl_gl_add_methods(c, privates, TZL_METHOD_PRIVATE);
    tzl_gl_add_methods(c, deferred, TZL_METHOD_DEFER_LOW);
    tzl_class_addmethod(c, as_method(getinstanceattrs), "getinstanceattrs", (long)TZL_METHOD_PRIVATE);

    constexpr long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    constexpr long internal = TZL_ATTR_NO_USER_GET | TZL_ATTR_NO_USER_SET | TZL_ATTR_READONLY;
    const auto m = [](auto fn) { return as_method(fn); };
    const tzl_gl_attr_entry attrs[] = {
        {"yaz", "symbol", user, m(yaz_get), m(yaz_set), 0},
        {"title", "symbol", user, m(title_get), m(title_set), 0},
        {"t", "symbol", user, m(title_get), m(title_set), 0},
        {"dirty", "long", internal, m(dirty_get), nullptr, 0},
        {"exportfolder", "symbol", user, m(exportfolder_get), m(exportfolder_set), 0},
    };
    for (const auto &a : attrs) tzl_gl_add_offset_attr(c, a);
    const tzl_gl_attr_label labels[] = {
        {"yaz", "Yaz"},
        {"title", "Title"},
        {"dirty", "Dirty"},
        {"exportfolder", "Folder to export into", "filefolder"},
    };
    tzl_gl_add_attr_labels(c, labels);
    tzl_class_attr_addattr_parse(c, "exportfolder", "category", "Export");
    tzl_gl_slab_host_add_file_placeholder(c);
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    // Set last, so that a failed registration leaves it null and the next call tries again from
    // the start.
    g_class = c;
    return 0;
}

}  // extern "C"
