// The resampler's filter kernels, their sampled tables and the two-pass separable
// rescale. Weights come from calling the filter; they are not normalised, so a
// kernel whose weights do not sum to one at a tap spacing changes brightness.
#include "ruv/bitwrap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct KnownFilter {
    bitwrap_filter filter;
    double support;
    double *table;
};

KnownFilter g_filters[] = {
    {bitwrap_box_filter, 0.5, nullptr},      {bitwrap_triangle_filter, 1.0, nullptr},
    {bitwrap_filter_filter, 1.0, nullptr},   {bitwrap_bell_filter, 1.5, nullptr},
    {bitwrap_bspline_filter, 2.0, nullptr},  {bitwrap_mitchell_filter, 2.0, nullptr},
    {bitwrap_lanczos3_filter, 3.0, nullptr},
};

// The tables are there from bitwrap_init to bitwrap_quit; each is sampled when it is
// first asked for, so that a program that never rescales an image never samples one
// (the seven take 1.4 MB and most of the start-up's arithmetic).
std::mutex g_tables_lock;
bool g_tables_on = false;

KnownFilter *known(bitwrap_filter f)
{
    for (KnownFilter &k : g_filters)
        if (k.filter == f) return &k;
    return nullptr;
}

double sinc(double t)
{
    if (t == 0.0) return 1.0;
    t *= kPi;
    return std::sin(t) / t;
}

// One destination column's (or row's) taps: the first weight's index into the
// shared weight list, their count, and the source index of each tap.
struct Taps {
    size_t first;
    int count;
};

// Four channels side by side, weighed together.
typedef float Pixel4 __attribute__((vector_size(16)));

struct Contributions {
    std::vector<Taps> taps;
    std::vector<long> source;
    std::vector<float> weight;
};

// A source index outside 0..size−1 is mirrored at the edge; an index the mirror still
// leaves outside (tiny images under wide kernels) takes the nearest edge.
long mirrored(long j, long size)
{
    if (j < 0) j = -j;
    if (j >= size) j = 2 * size - j - 1;
    return std::clamp(j, 0L, size - 1);
}

// The corners of both images line up. A side of one pixel has no spacing to scale,
// so that axis is taken at scale 1.
double axis_scale(long dst, long src)
{
    if (src <= 1 || dst <= 1) return 1.0;
    return static_cast<double>(dst - 1) / static_cast<double>(src - 1);
}

bool contributions(Contributions &out, long dst, long src, bitwrap_filter filter, double support)
{
    const double s = axis_scale(dst, src);
    const bool shrinking = s < 1.0;
    const double half = shrinking ? support / s : support;
    try {
        out.taps.resize(static_cast<size_t>(dst));
        for (long i = 0; i < dst; ++i) {
            const double c = static_cast<double>(i) / s;
            const long lo = static_cast<long>(std::ceil(c - half));
            const long hi = static_cast<long>(std::floor(c + half));
            Taps &t = out.taps[static_cast<size_t>(i)];
            t.first = out.weight.size();
            t.count = 0;
            for (long j = lo; j <= hi; ++j) {
                const double d = c - static_cast<double>(j);
                const double w = shrinking ? filter(d * s) * s : filter(d);
                out.source.push_back(mirrored(j, src));
                out.weight.push_back(static_cast<float>(w));
                ++t.count;
            }
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

unsigned char to_byte(float v)
{
    v += 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

}  // namespace

double bitwrap_box_filter(double x)
{
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}

double bitwrap_triangle_filter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double bitwrap_filter_filter(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

double bitwrap_bell_filter(double x)
{
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) {
        x -= 1.5;
        return 0.5 * x * x;
    }
    return 0.0;
}

double bitwrap_bspline_filter(double x)
{
    x = std::fabs(x);
    if (x < 1.0) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0) {
        x = 2.0 - x;
        return x * x * x / 6.0;
    }
    return 0.0;
}

double bitwrap_mitchell_filter(double x)
{
    x = std::fabs(x);
    const double x2 = x * x;
    if (x < 1.0) return (7.0 * x * x2 - 12.0 * x2 + 16.0 / 3.0) / 6.0;
    if (x < 2.0) return (-(7.0 / 3.0) * x * x2 + 12.0 * x2 - 20.0 * x + 32.0 / 3.0) / 6.0;
    return 0.0;
}

double bitwrap_lanczos3_filter(double x)
{
    if (std::fabs(x) >= 3.0) return 0.0;
    return sinc(x) * sinc(x / 3.0);
}

double *bitwrap_kernelgen(bitwrap_filter filter, double support)
{
    if (!filter || !(support >= 0.0) || support > 1e6) return nullptr;
    const long n = static_cast<long>(support * BITWRAP_TABLE_RESOLUTION);
    auto *table = static_cast<double *>(sysmem_newptr(static_cast<long>(sizeof(double)) * (n + 1)));
    if (!table) return nullptr;
    for (long i = 0; i <= n; ++i) table[i] = n ? filter(static_cast<double>(i) * support / n) : filter(0.0);
    return table;
}

void bitwrap_init(void)
{
    std::lock_guard<std::mutex> guard(g_tables_lock);
    g_tables_on = true;
}

void bitwrap_quit(void)
{
    std::lock_guard<std::mutex> guard(g_tables_lock);
    g_tables_on = false;
    for (KnownFilter &k : g_filters) {
        sysmem_freeptr(k.table);
        k.table = nullptr;
    }
}

bitwrap_filter bitwrap_filter_default(void *, void *)
{
    return bitwrap_mitchell_filter;
}

void bitwrap_filter_support(bitwrap_filter filter, double *support, double **table)
{
    if (KnownFilter *k = known(filter)) {
        if (support) *support = k->support;
        if (table) {
            std::lock_guard<std::mutex> guard(g_tables_lock);
            if (g_tables_on && !k->table) k->table = bitwrap_kernelgen(k->filter, k->support);
            *table = k->table;
        }
        return;
    }
    if (table) *table = support ? bitwrap_kernelgen(filter, *support) : nullptr;
}

long bitwrap_interp(const bitwrap_buffer *src, bitwrap_buffer *dst, bitwrap_filter filter, double support)
{
    if (!src || !dst || !filter || !src->data || !dst->data) return -1;
    if (src->planes != 4 || dst->planes != 4 || src->bitsperplane != dst->bitsperplane) return -1;
    if (src->width < 1 || src->height < 1 || dst->width < 1 || dst->height < 1) return -1;
    double *table = nullptr;
    bitwrap_filter_support(filter, &support, &table);
    if (!table) return -1;
    if (!known(filter)) sysmem_freeptr(table);  // only its existence was asked

    const long sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    Contributions across, down;
    if (!contributions(across, dw, sw, filter, support) || !contributions(down, dh, sh, filter, support))
        return -1;
    std::unique_ptr<float[]> mid(new (std::nothrow) float[static_cast<size_t>(dw) * sh * 4]);
    if (!mid) return -1;

    // Each source row is widened to floats once; a tap then weighs a whole pixel.
    std::unique_ptr<Pixel4[]> row(new (std::nothrow) Pixel4[static_cast<size_t>(sw)]);
    if (!row) return -1;
    for (long y = 0; y < sh; ++y) {
        const unsigned char *in = src->data + y * src->rowbytes;
        for (long j = 0; j < sw; ++j, in += 4)
            row[j] = Pixel4{float(in[0]), float(in[1]), float(in[2]), float(in[3])};
        float *out = mid.get() + static_cast<size_t>(y) * dw * 4;
        for (long i = 0; i < dw; ++i, out += 4) {
            const Taps &t = across.taps[static_cast<size_t>(i)];
            const long *source = across.source.data() + t.first;
            const float *weight = across.weight.data() + t.first;
            Pixel4 acc = {0, 0, 0, 0};
            for (int k = 0; k < t.count; ++k) acc += row[source[k]] * weight[k];
            std::memcpy(out, &acc, sizeof acc);
        }
    }

    // Row by row, so that each tap reads one intermediate row from start to end.
    const size_t rowfloats = static_cast<size_t>(dw) * 4;
    std::unique_ptr<float[]> acc(new (std::nothrow) float[rowfloats]);
    if (!acc) return -1;
    for (long y = 0; y < dh; ++y) {
        const Taps &t = down.taps[static_cast<size_t>(y)];
        std::fill(acc.get(), acc.get() + rowfloats, 0.0f);
        for (int k = 0; k < t.count; ++k) {
            const float *p = mid.get() + static_cast<size_t>(down.source[t.first + k]) * rowfloats;
            const float w = down.weight[t.first + k];
            for (size_t i = 0; i < rowfloats; ++i) acc[i] += p[i] * w;
        }
        unsigned char *out = dst->data + y * dst->rowbytes;
        for (size_t i = 0; i < rowfloats; ++i) out[i] = to_byte(acc[i]);
    }
    return 0;
}

long bitwrap_wrap_gworld(void *, void *, void *, void *, void *, void *)
{
    bug("bitwrap_wrap_gworld: not yet supported on x64");
    return -1;
}
