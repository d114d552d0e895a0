// The I/O callback's sample conversions: plain loops the compiler vectorises.
#include "bundles/drivers/ad_hostsound/hostsound_convert.h"

#include <cstring>

namespace hostsound {

void from_device(const float *in, double *out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = double(in[i]);
}

void to_device(double *in, float *out, int n)
{
    for (int i = 0; i < n; ++i) {
        double v = in[i];
        v = v < -1.0 ? -1.0 : v;
        v = v > 1.0 ? 1.0 : v;
        out[i] = float(v);
    }
    std::memset(in, 0, sizeof(double) * size_t(n > 0 ? n : 0));
}

}  // namespace hostsound
