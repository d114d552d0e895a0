// The argument readers of the sketch's messages: numbers from atoms, a component past
// the end of the list reading 0.
#include <cstdlib>

#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "sketch.h"

float sketch_arg_float(long argc, atom *argv, long i)
{
    if (!argv || i < 0 || i >= argc) return 0;
    // A symbol reads as the number it spells.
    if (atom_gettype(argv + i) == atomtype_sym) return std::strtof(atom_getsym(argv + i)->name, nullptr);
    return (float)atom_getfloat(argv + i);
}

void sketch_arg_vector(long argc, atom *argv, long at, long n, float *out)
{
    for (long k = 0; k < n; ++k) out[k] = sketch_arg_float(argc, argv, at + k);
}
