// The basis-function generator "tzl_gl_bfg": a slab host with the `basis` choice.
#include "bundles/orvane/context/tzl_glattrs.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "tzl_glbfg.h"

namespace {

// Null until tzl_gl_bfg_init has registered the class, so it doubles as the flag that set-up is
// done.
t_tzl_class *g_class = nullptr;

// The box layer acts on the choice; the generator keeps nothing of it.
long basis_set(t_tzl_gl_bfg *, void *, long, atom *)
{
    return 0;
}

// The class is made with TZL_NEW_ATOMS, so the constructor receives a count and atoms. With no
// atoms, or a first atom that is not a symbol, the generator is made with a null destination.
void *bfg_new_atoms(long argc, atom *argv)
{
    return tzl_gl_bfg_new(argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv)
                                                                                 : nullptr);
}

}  // namespace

extern "C" {

t_tzl_gl_bfg *tzl_gl_bfg_new(symbol *dest)
{
    // Registers the class on first use, so a caller need not run tzl_gl_bfg_init beforehand.
    if (tzl_gl_bfg_init()) return nullptr;
    auto *x = static_cast<t_tzl_gl_bfg *>(tzl_object_alloc(g_class));
    if (!x) return nullptr;
    x->basis = gensym("");
    if (!tzl_gl_slab_host_setup(x, &x->host, dest)) {
        // Freeing runs tzl_gl_bfg_free, so tzl_gl_slab_host_release also has to cope with a host
        // whose set-up stopped halfway.
        tzl_object_free(x);
        return nullptr;
    }
    return x;
}

void tzl_gl_bfg_free(t_tzl_gl_bfg *x)
{
    if (x) tzl_gl_slab_host_release(x, &x->host);
}

hashtab *tzl_gl_bfg_params_to_hashtab(t_tzl_gl_bfg *x)
{
    return x ? tzl_gl_slab_host_param_names(x->host.slab) : nullptr;
}

void tzl_gl_bfg_compare_params(t_tzl_gl_bfg *x)
{
    if (x) tzl_gl_slab_host_compare_params(x, &x->host);
}

void tzl_gl_bfg_set_dim_param(t_tzl_gl_bfg *x)
{
    if (x) tzl_gl_slab_host_set_dim_param(x->host.slab);
}

long tzl_gl_bfg_init(void)
{
    if (g_class) return 0;
    // The slab class has to be there first, because the host inside each generator works through a
    // slab.
    if (tzl_gl_slab_init()) return TZL_ERR_GENERIC;
    t_tzl_class *c = tzl_class_new("tzl_gl_bfg", reinterpret_cast<method>(bfg_new_atoms),
                                   reinterpret_cast<method>(tzl_gl_bfg_free), (long)sizeof(t_tzl_gl_bfg),
                                   (long)TZL_NEW_ATOMS, 0L);
    if (!c) return TZL_ERR_GENERIC;
    tzl_gl_slab_host_methods<t_tzl_gl_bfg>::add(c);
    constexpr long user = TZL_ATTR_DEFER_GET | TZL_ATTR_DEFER_SET;
    const auto m = [](auto fn) { return reinterpret_cast<method>(fn); };
    tzl_gl_add_offset_attr(
        c, {"basis", "symbol", user, nullptr, m(basis_set), (long)offsetof(t_tzl_gl_bfg, basis)});
    const tzl_gl_attr_label labels[] = {
        {"basis", "Basis", "enum",
         "noise.cell noise.checker noise.distorted noise.gradient noise.simplex noise.voronoi fractal.mono "
         "fractal.hetero fractal.multi fractal.multi.hybrid fractal.multi.ridged fractal.turbulence",
         true},
    };
    tzl_gl_add_attr_labels(c, labels);
    // `file` is kept out of the inspector and does nothing here.
    tzl_gl_slab_host_add_file_placeholder(c);
    // g_class is stored only after registration succeeds, so a failed attempt leaves it null and
    // the next tzl_gl_bfg_new tries again.
    if (tzl_class_register(c)) return TZL_ERR_GENERIC;
    g_class = c;
    return 0;
}

}  // extern "C"
