// The scope's DC blocker, low-pass and zero-crossing detector.
#include "scope_blocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kCorner = 12000.0;

}  // namespace

void dcblock_clear(t_dcblock *p)
{
    p->y = 0;
    p->prev = 0;
}

double dcblock_push(t_dcblock *p, double x)
{
    p->y = scope::kDcPole * p->y + (x - p->prev);
    p->prev = x;
    return p->y;
}

void lowpass_clear(t_lowpass *p, double f)
{
    const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * f);
    p->a = std::clamp(a, 0.00001, 0.99999);
    p->b = 1.0 - p->a;
    p->y = 0;
}

double lowpass_push(t_lowpass *p, double x)
{
    p->y = p->a * x + p->b * p->y;
    return p->y;
}

void zerocross_clear(t_zerocross *p, double sr)
{
    // No rate: the corner lies past every signal (the clamp keeps the filter stable).
    const double f = sr > 0 ? kCorner / sr : 1.0;
    for (t_lowpass &stage : p->stages) lowpass_clear(&stage, f);
    dcblock_clear(&p->dc);
    p->armed = 1;
}

long zerocross_push_sample(t_zerocross *p, double x, double *filtered)
{
    return scope::zerocross_step(p, x, filtered);
}
