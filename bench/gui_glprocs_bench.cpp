// Speed of a call through the GL entry-point table: glActiveTextureARB through the
// table of the current context record, which selects the table (one comparison with
// GLX's current context) and calls the resolved slot, against the driver's own pointer
// called directly. The goal: at most 30 ns a call more than the driver pointer.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include "bundles/orvane/context/tests/orvane_test_context.h"

namespace {

void BM_ActiveTextureThroughTable(benchmark::State &state)
{
    TestContext current;
    if (!current.current()) {
        state.SkipWithError("no GL context");
        return;
    }
    _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE0);  // resolves the slot
    for (auto _ : state) _tzl_gl_get_proctable()->ActiveTextureARB(GL_TEXTURE0);
}

void BM_ActiveTextureDriverPointer(benchmark::State &state)
{
    TestContext current;
    auto driver = reinterpret_cast<tzl_glproc_ActiveTextureARB>(
        dlsym(dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL), "glActiveTextureARB"));
    if (!current.current() || !driver) {
        state.SkipWithError("no GL context");
        return;
    }
    tzl_glproc_ActiveTextureARB volatile call = driver;
    for (auto _ : state) call(GL_TEXTURE0);
}

BENCHMARK(BM_ActiveTextureThroughTable)->Iterations(10000000);
BENCHMARK(BM_ActiveTextureDriverPointer)->Iterations(10000000);

}  // namespace
