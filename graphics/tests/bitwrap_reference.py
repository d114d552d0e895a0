#!/usr/bin/env python3
# Reference values for the resampler test, from the written algorithm: the seven
# kernels at a few distances, and whole images rescaled with single-precision weights
# and sums (each product and sum rounded to a 32-bit float, as the resampler keeps
# them). Prints the C++ tables that bitwrap_test.cpp holds; run it again after
# changing the cases and paste its output there.
import math
import struct


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def box(x):
    return 1.0 if -0.5 < x <= 0.5 else 0.0


def triangle(x):
    x = abs(x)
    return 1.0 - x if x < 1 else 0.0


def smooth(x):
    x = abs(x)
    return (2 * x - 3) * x * x + 1 if x < 1 else 0.0


def bell(x):
    x = abs(x)
    if x < 0.5:
        return 0.75 - x * x
    if x < 1.5:
        return 0.5 * (x - 1.5) ** 2
    return 0.0


def bspline(x):
    x = abs(x)
    if x < 1:
        return 0.5 * x ** 3 - x * x + 2.0 / 3.0
    if x < 2:
        return (2 - x) ** 3 / 6.0
    return 0.0


def mitchell(x):
    x = abs(x)
    if x < 1:
        return (7 * x ** 3 - 12 * x * x + 16.0 / 3.0) / 6.0
    if x < 2:
        return (-(7.0 / 3.0) * x ** 3 + 12 * x * x - 20 * x + 32.0 / 3.0) / 6.0
    return 0.0


def sinc(t):
    if t == 0:
        return 1.0
    t *= math.pi
    return math.sin(t) / t


def lanczos3(x):
    return sinc(x) * sinc(x / 3.0) if abs(x) < 3 else 0.0


FILTERS = {'box': (box, 0.5), 'triangle': (triangle, 1.0), 'filter': (smooth, 1.0), 'bell': (bell, 1.5),
           'bspline': (bspline, 2.0), 'mitchell': (mitchell, 2.0), 'lanczos3': (lanczos3, 3.0)}


def axis_scale(dst, src):
    if src <= 1 or dst <= 1:
        return 1.0
    return (dst - 1) / (src - 1)


def mirror(j, size):
    if j < 0:
        j = -j
    if j >= size:
        j = 2 * size - j - 1
    return min(max(j, 0), size - 1)


def contributions(dst, src, f, support):
    s = axis_scale(dst, src)
    shrinking = s < 1
    half = support / s if shrinking else support
    out = []
    for i in range(dst):
        c = i / s
        taps = []
        for j in range(math.ceil(c - half), math.floor(c + half) + 1):
            d = c - j
            w = f(d * s) * s if shrinking else f(d)
            taps.append((mirror(j, src), f32(w)))
        out.append(taps)
    return out


def source_byte(x, y, c):
    return (x * 37 + y * 91 + c * 53 + 11) % 256


def resample(sw, sh, dw, dh, name):
    f, support = FILTERS[name]
    across = contributions(dw, sw, f, support)
    down = contributions(dh, sh, f, support)
    mid = [[[0.0] * 4 for _ in range(dw)] for _ in range(sh)]
    for y in range(sh):
        for i in range(dw):
            for c in range(4):
                acc = 0.0
                for j, w in across[i]:
                    acc = f32(acc + f32(source_byte(j, y, c) * w))
                mid[y][i][c] = acc
    out = []
    for y in range(dh):
        for i in range(dw):
            for c in range(4):
                acc = 0.0
                for j, w in down[y]:
                    acc = f32(acc + f32(mid[j][i][c] * w))
                v = f32(acc + 0.5)
                out.append(0 if not v > 0 else 255 if v >= 255 else int(v))
    return out


def main():
    print('// Kernel weights (from bitwrap_reference.py).')
    print('const KernelCase kKernelCases[] = {')
    for name, (f, _) in FILTERS.items():
        xs = [-0.5, 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.5]
        print('    {"%s", bitwrap_%s_filter, {%s}},' % (name, name, ', '.join(repr(f(x)) for x in xs)))
    print('};')
    print('// Rescaled images (from bitwrap_reference.py).')
    print('const ImageCase kImageCases[] = {')
    for sw, sh, dw, dh, name in [(5, 4, 5, 4, 'mitchell'), (4, 3, 7, 5, 'mitchell'), (6, 4, 3, 2, 'lanczos3'),
                                 (1, 3, 4, 3, 'bspline'), (5, 2, 1, 2, 'triangle'), (4, 4, 6, 6, 'box'),
                                 (3, 3, 5, 4, 'bell'), (6, 5, 4, 3, 'filter')]:
        data = resample(sw, sh, dw, dh, name)
        print('    {%d, %d, %d, %d, bitwrap_%s_filter, {%s}},' % (sw, sh, dw, dh, name, ', '.join(map(str, data))))
    print('};')


main()
