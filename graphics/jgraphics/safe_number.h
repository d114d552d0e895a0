// Numbers from messages and older box code made safe for the drawing core: a value
// that is not finite, of magnitude 2^1023 or more, or non-zero below 2^-1021 becomes
// 0 before it reaches the toolkit, whose geometry would overflow or divide by it.
#pragma once

#include <cmath>

namespace ruv_jgraphics {

inline double safe_number(double v)
{
    const double m = std::fabs(v);
    if (!std::isfinite(v) || m >= 0x1p1023 || (v != 0.0 && m < 0x1p-1021)) return 0.0;
    return v;
}

}  // namespace ruv_jgraphics
