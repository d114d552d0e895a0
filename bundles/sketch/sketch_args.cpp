// The argument readers of the sketch's messages: numbers from atoms, a component past
// the end of the list reading 0.
#include <cmath>
#include <cstdlib>

#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "sketch.h"

float sketch_arg_float(long argc, atom *argv, long i)
{
    if (!argv || i < 0 || i >= argc) return 0;
    // A symbol reads as the number it spells; what is not finite reads 0, so that no
    // such number reaches GL.
    const float v = atom_gettype(argv + i) == atomtype_sym ? std::strtof(atom_getsym(argv + i)->name, nullptr)
                                                           : (float)atom_getfloat(argv + i);
    return std::isfinite(v) ? v : 0.f;
}

void sketch_arg_vector(long argc, atom *argv, long at, long n, float *out)
{
    for (long k = 0; k < n; ++k) out[k] = sketch_arg_float(argc, argv, at + k);
}
