// Helpers of the number box and slider tests: parameter settings through the mirror
// attributes, and the size of "M" in the widgets' default font.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jfont.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace velltest {

// Each name followed by its numbers ("type 1 range 0 20000").
inline void configure(object *box, const std::string &settings)
{
    if (settings.empty()) return;
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(atom_setparse(&ac, &av, settings.c_str()), RUV_ERR_NONE);
    for (long i = 0; i < ac;) {
        const std::string name = std::string("_parameter_") + atom_getsym(av + i)->name;
        long n = 1;
        while (i + n < ac && av[i + n].type != atomtype_sym) ++n;
        object_attr_setvalueof(box, gensym(name.c_str()), n - 1, av + i + 1);
        i += n;
    }
    sysmem_freeptr(av);
}

// Width and height of "M" in "Varnbek Sans Medium" at 9.5 points.
inline std::pair<double, double> letter_size()
{
    t_jfont *f =
        jfont_create("Varnbek Sans Medium", JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 9.5);
    double w = 0, h = 0;
    jfont_text_measure(f, "M", &w, &h);
    jfont_destroy(f);
    return {w, h};
}

}  // namespace velltest
