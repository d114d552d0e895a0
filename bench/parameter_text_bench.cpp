// Speed of parameter text: milliseconds to write 100,000 values as text (a Float
// parameter in hertz, the values spread over every form of the style), and
// milliseconds to read 10,000 texts with their units back as values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Makes one hertz parameter and times its conversion between numbers and text in both directions.
// Each benchmark builds its own Hertz before the loop, so making the parameter and setting its
// range and unit style are not timed, and the destructor frees it when the benchmark returns.
struct Hertz {
    object *p = static_cast<object *>(object_new(gensym("nobox"), gensym("param_object"), nullptr));
    Hertz()
    {
        atom a[2];
        atom_setfloat(a, 0);
        atom_setfloat(a + 1, 20000);
        object_attr_setvalueof(p, gensym("parameter_range"), 2, a);
        atom_setlong(a, 3);
        object_attr_setvalueof(p, gensym("parameter_unitstyle"), 1, a);
    }
    ~Hertz() { object_free(p); }
};

void BM_ValuesToText(benchmark::State &state)
{
    Hertz h;
    const long n = state.range(0);
    char buffer[256];
    for (auto _ : state) {
        for (long i = 0; i < n; ++i) {
            // The values run from 0.25 to 19999.25 and so stay inside the range of 0 to 20000;
            // with 100,000 calls each is written five times per iteration.
            param_object_parameter_valuetostring(h.p, buffer, sizeof buffer,
                                                 static_cast<double>(i % 20000) + 0.25);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.counters["values"] = static_cast<double>(n);
}
BENCHMARK(BM_ValuesToText)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TextsWithUnitsToValues(benchmark::State &state)
{
    Hertz h;
    const long n = state.range(0);
    std::vector<std::string> texts;
    const char *const units[] = {"Hz", "kHz", "hz", "KHZ", ""};
    for (long i = 0; i < n; ++i) {
        char t[64];
        // Number and unit cycle at different lengths, 997 and 5, so each number meets each unit: i
        // = 6 gives "2.22 kHz", and i = 4 gives "1.48 " with a trailing space and no unit.
        std::snprintf(t, sizeof t, "%.2f %s", (i % 997) * 0.37, units[i % 5]);
        texts.emplace_back(t);
    }
    for (auto _ : state) {
        double sum = 0;
        for (const std::string &t : texts) {
            double v = 0;
            param_object_parameter_stringtovalue(h.p, &v, t.c_str());
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["texts"] = static_cast<double>(n);
}
BENCHMARK(BM_TextsWithUnitsToValues)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
