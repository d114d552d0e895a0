// The bundle tazzle.rvq: loading it binds the engine's object to "tazzle" and "tzl",
// and adds the box classes "tzl.matrix", "tzl.scanwrap" (whose boxes only make sure
// the engine's resampler class is there), "tzl.pwindow", "tzl.world" and those of the GL
// classes. A box holds one engine matrix made from its
// arguments, [name] [planecount [type [dim ...]]], registered under the name (a unique
// one when none is given); "bang" sends "tzl_matrix" with that name out of its outlet.
#include <cmath>
#include <cstdint>

#include "platform/tazzle/tazzleapi.h"
#include "platform/tazzle/tzl_boxes.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace {

struct TzlMatrixBox {
    object ob;
    void *matrix;  // the engine's, owned
    symbol *name;
    outlet *out;
};

ruvclass *g_box_class = nullptr;

bool is_cell_type(symbol *s)
{
    return s == gensym("char") || s == gensym("long") || s == gensym("float32") || s == gensym("float64");
}

// The whole number an atom holds (a float without fraction counts), or false.
bool whole_number(const atom *a, long *out)
{
    if (atom_gettype(a) == atomtype_long) {
        *out = static_cast<long>(atom_getlong(a));
        return true;
    }
    if (atom_gettype(a) == atomtype_float) {
        const double v = atom_getfloat(a);
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e18) {
            *out = static_cast<long>(v);
            return true;
        }
    }
    return false;
}

// The box's arguments read into *info and *name: false after a console error when
// they make no matrix. The engine's default (4 planes of char, 1 by 1) fills in what
// is not given.
bool read_arguments(long argc, atom *argv, t_tzl_matrix_info *info, symbol **name)
{
    tzl_matrix_info_default(info);
    *name = nullptr;
    for (long k = 0; k < argc; ++k)
        if (atom_gettype(argv + k) == atomtype_sym && atom_getsym(argv + k)->name[0] == '@') {
            error("tzl.matrix: the box has no attributes to set (%s)", atom_getsym(argv + k)->name);
            return false;
        }
    long i = 0;
    if (i < argc && atom_gettype(argv) == atomtype_sym && !is_cell_type(atom_getsym(argv))) {
        *name = atom_getsym(argv);
        if (!*(*name)->name) {
            error("tzl.matrix: the matrix name is empty");
            return false;
        }
        ++i;
    }
    if (i < argc) {
        long planes = 0;
        if (!whole_number(argv + i, &planes) || planes < 1 || planes > TZL_MATRIX_MAX_PLANECOUNT) {
            error("tzl.matrix: the plane count must be a whole number from 1 to %d, not %s",
                  TZL_MATRIX_MAX_PLANECOUNT, atom_string(argv + i));
            return false;
        }
        info->planecount = planes;
        ++i;
    }
    if (i < argc) {
        if (atom_gettype(argv + i) != atomtype_sym || !is_cell_type(atom_getsym(argv + i))) {
            error("tzl.matrix: the cell type must be char, long, float32 or float64, not %s",
                  atom_string(argv + i));
            return false;
        }
        info->type = atom_getsym(argv + i);
        ++i;
    }
    if (i < argc) {
        const long dims = argc - i;
        if (dims > TZL_MATRIX_MAX_DIMCOUNT) {
            error("tzl.matrix: at most %d dimensions, not %ld", TZL_MATRIX_MAX_DIMCOUNT, dims);
            return false;
        }
        info->dimcount = dims;
        for (long d = 0; d < dims; ++d, ++i) {
            long size = 0;
            if (!whole_number(argv + i, &size) || size < 1) {
                error("tzl.matrix: dimension %ld must be a whole number of at least 1, not %s", d,
                      atom_string(argv + i));
                return false;
            }
            info->dim[d] = size;
        }
    }
    return true;
}

void *box_new(symbol *, long argc, atom *argv)
{
    // A box made while something else stands under the engine's names takes them back.
    tzl_engine_bind();
    t_tzl_matrix_info info;
    symbol *name = nullptr;
    if (!read_arguments(argc, argv, &info, &name)) return nullptr;
    void *matrix = tzl_object_new(gensym("tzl_matrix"), &info);
    if (!matrix) {
        error("tzl.matrix: could not make the matrix");
        return nullptr;
    }
    if (!name) name = symbol_unique();
    if (tzl_object_register(matrix, name) != matrix) {
        error("tzl.matrix: the name %s belongs to another object", name->name);
        tzl_object_free(matrix);
        return nullptr;
    }
    auto *x = static_cast<TzlMatrixBox *>(object_alloc(g_box_class));
    if (!x) {
        tzl_object_free(matrix);
        return nullptr;
    }
    x->matrix = matrix;
    x->name = name;
    x->out = outlet_new(x, nullptr);
    return x;
}

void box_free(TzlMatrixBox *x)
{
    if (x->matrix) tzl_object_free(x->matrix);
    x->matrix = nullptr;
}

void box_bang(TzlMatrixBox *x)
{
    atom a;
    atom_setsym(&a, x->name);
    outlet_anything(x->out, gensym("tzl_matrix"), 1, &a);
}

ruvclass *g_scanwrap_box_class = nullptr;

void *scanwrap_box_new(symbol *, long, atom *)
{
    tzl_engine_bind();
    if (!tzl_class_findbyname(gensym("tzl_scanwrap"))) {
        error("tzl.scanwrap: the engine has no resampler class");
        return nullptr;
    }
    return object_alloc(g_scanwrap_box_class);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    tzl_engine_bind();
    tzl_pwindow_box_register();
    tzl_world_box_register();
    tzl_gl_boxes_register();
    if (g_box_class) return;
    ruvclass *c = class_new("tzl.matrix", tzl_box_method(box_new), tzl_box_method(box_free), (long)sizeof(TzlMatrixBox),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_addmethod(c, tzl_box_method(box_bang), "bang", 0);
    class_register(gensym("box"), c);
    g_box_class = c;
    ruvclass *w = class_new("tzl.scanwrap", tzl_box_method(scanwrap_box_new), nullptr, (long)sizeof(object),
                            nullptr, atomtype_gimme, 0);
    if (!w) return;
    class_register(gensym("box"), w);
    g_scanwrap_box_class = w;
}
