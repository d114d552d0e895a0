// The browser backend under a steady load: three pages of the package manager's server
// each send 100 requests a second for 10 s; every reply must come back (budget: none
// lost, 99 % within 20 ms of their request).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pelloran_instance.h"
#include "ruv/attr.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "websocket_client.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 3;
constexpr int kPerSecond = 100;
constexpr int kSeconds = 10;

object *package_manager()
{
    return pelloran_instance("##pelloran_pman##");
}

// One page: its requests paced at kPerSecond, each reply's delay in milliseconds.
void page_load(ruvtest::WebSocketClient *ws, std::vector<double> *delays, std::atomic<int> *lost)
{
    const auto start = Clock::now();
    for (int i = 0; i < kPerSecond * kSeconds; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000 / kPerSecond));
        const auto sent = Clock::now();
        const std::string id = std::to_string(i);
        ws->send_text("packagemanager_gestalt " + id);
        const std::string reply = ws->read_text();
        if (reply.find("\"id\" : \"" + id + "\"") == std::string::npos) {
            lost->fetch_add(1);
            continue;
        }
        delays->push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
}

void BM_ThreePagesAHundredRequestsASecond(benchmark::State &state)
{
    object *x = package_manager();
    if (!x) {
        state.SkipWithError("the browser backend does not load");
        return;
    }
    const long port = static_cast<long>(object_attr_getlong(x, gensym("port")));
    const std::string token = object_attr_getsym(x, gensym("token"))->name;
    for (auto _ : state) {
        std::vector<std::unique_ptr<ruvtest::WebSocketClient>> clients;
        for (int p = 0; p < kPages; ++p)
            clients.push_back(std::make_unique<ruvtest::WebSocketClient>(port, "/?token=" + token));
        // The listener first: without one no reply is written. Its pong says it is set.
        clients[0]->send_text("listener");
        clients[0]->send_frame(0x9, "");
        if (clients[0]->read_frame().opcode != 0xA) {
            state.SkipWithError("no page gets in");
            return;
        }
        std::vector<std::vector<double>> delays(kPages);
        std::atomic<int> lost{0};
        std::vector<std::thread> pages;
        for (int p = 0; p < kPages; ++p) pages.emplace_back(page_load, clients[p].get(), &delays[p], &lost);
        for (std::thread &t : pages) t.join();
        std::vector<double> all;
        for (const auto &d : delays) all.insert(all.end(), d.begin(), d.end());
        std::sort(all.begin(), all.end());
        const double p99 = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
        state.counters["p99_ms"] = p99;
        state.counters["lost"] = lost.load();
        state.counters["replies"] = static_cast<double>(all.size());
        if (lost.load() > 0) state.SkipWithError("replies were lost");
    }
}
BENCHMARK(BM_ThreePagesAHundredRequestsASecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
