// Small helpers the built-in message objects share: method casts, the empty symbol,
// sending a bare selector, a float-to-integer conversion that never traps, and the
// receiver named by a "send" message.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "ruv/core.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace ruv::internals {

template <typename F>
inline method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

inline symbol *empty_symbol()
{
    static symbol *s = gensym("");
    return s;
}

inline symbol *bang_symbol()
{
    static symbol *s = gensym("bang");
    return s;
}

// A message made of the selector alone; "bang" goes out as a bang.
inline void send_selector(outlet *out, symbol *s)
{
    if (s == bang_symbol())
        outlet_bang(out);
    else
        outlet_anything(out, s ? s : empty_symbol(), 0, nullptr);
}

// Truncation toward zero; NaN gives 0 and values beyond the 64-bit range saturate.
inline atom_long truncate_long(double f)
{
    if (std::isnan(f)) return 0;
    if (f >= 9223372036854775808.0) return std::numeric_limits<atom_long>::max();
    if (f <= -9223372036854775808.0) return std::numeric_limits<atom_long>::min();
    return static_cast<atom_long>(f);
}

// What is bound to the name that starts a "send" message (null when nothing is); a
// message that does not start with a name gets a console error and null.
inline object *send_target(object *x, long argc, atom *argv)
{
    if (argc < 1 || !argv || argv[0].type != atomtype_sym || !argv[0].value.v_sym) {
        object_error(x, "missing or incorrect arguments to send");
        return nullptr;
    }
    return static_cast<object *>(argv[0].value.v_sym->thing);
}

}  // namespace ruv::internals
