// The mapping table's lookup cache under the thread sanitizer: a MIDI thread looks
// sources up under the table's read lock (and so writes the cache) while the main
// thread reads the same table, and inserts and removes mappings under the write lock.
// No lookup may race on the cache, nor answer destinations a removal has dropped.
#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "params/mappings/map_lookup_cache.h"

namespace {

struct Name {
    std::string text;
};

using Destinations = std::vector<Name *>;
using Cache = params::mappings::LookupCache<Name, Destinations>;

// A table reduced to what the cache sits on: the index by source name and its lock.
struct Table {
    std::shared_mutex lock;
    std::unordered_map<Name *, Destinations> index;
    Cache cache;

    size_t lookup(Name *type, Name *source)
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        Destinations *d = cache.lookup(type, source, [&]() -> Destinations * {
            auto it = index.find(source);
            return it == index.end() ? nullptr : &it->second;
        });
        return d ? d->size() : 0;
    }
    void insert(Name *type, Name *source, Name *dst)
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        Destinations &d = index[source];
        d.push_back(dst);
        cache.set(type, source, &d);
    }
    void remove(Name *source)
    {
        std::unique_lock<std::shared_mutex> writing(lock);
        index.erase(source);
        cache.clear(source);
    }
};

TEST(MapLookupCacheTsan, MidiThreadLookupsAgainstMainThreadEdits)
{
    Table t;
    Name midi{"midi"};
    std::vector<Name> sources(8), dsts(8);
    for (size_t i = 0; i < sources.size(); ++i) {
        sources[i].text = std::to_string(i) + ".ctrl.0.chan.midi";
        t.insert(&midi, &sources[i], &dsts[i]);
    }
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0}, lookups{0};
    // The MIDI thread: mostly one control, now and then another.
    std::thread midithread([&] {
        for (long i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            Name *s = &sources[(i % 16 == 0) ? (i / 16) % sources.size() : 0];
            seen.fetch_add(static_cast<long>(t.lookup(&midi, s)), std::memory_order_relaxed);
            lookups.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The main thread: lookups of its own (key events, feedback) and edits.
    for (int round = 0; round < 2000; ++round) {
        Name *s = &sources[1 + round % (sources.size() - 1)];
        t.lookup(&midi, s);
        t.remove(s);
        EXPECT_EQ(t.lookup(&midi, s), 0u) << "a removed source has no destinations";
        t.insert(&midi, s, &dsts[0]);
        t.lookup(&midi, &sources[0]);
    }
    // On a busy machine the MIDI thread may have had no turn during the edits: it runs
    // a while with no edit in between, when its repeated control must be found cached.
    const long before = lookups.load();
    while (lookups.load() < before + 64) std::this_thread::yield();
    stop = true;
    midithread.join();
    EXPECT_GT(t.cache.hits(), 0u);
    EXPECT_GT(seen.load(), 0);
}

}  // namespace
