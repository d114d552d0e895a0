// The I/O callback's sample conversions, four samples at a time with SSE2 where the
// processor has it (every x86-64 does), one at a time otherwise and for the rest.
#include "bundles/drivers/ad_hostsound/hostsound_convert.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hostsound {

void from_device(const float *__restrict in, double *__restrict out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128 v = _mm_loadu_ps(in + i);
        _mm_storeu_pd(out + i, _mm_cvtps_pd(v));
        _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
#endif
    for (; i < n; ++i) out[i] = double(in[i]);
}

void to_device(double *__restrict in, float *__restrict out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d low = _mm_set1_pd(-1.0), high = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4) {
        __m128d a = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(in + i), low), high);
        __m128d b = _mm_min_pd(_mm_max_pd(_mm_loadu_pd(in + i + 2), low), high);
        _mm_storeu_ps(out + i, _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b)));
        _mm_storeu_pd(in + i, zero);
        _mm_storeu_pd(in + i + 2, zero);
    }
#endif
    for (; i < n; ++i) {
        out[i] = float(std::min(std::max(in[i], -1.0), 1.0));
        in[i] = 0.0;
    }
}

}  // namespace hostsound
