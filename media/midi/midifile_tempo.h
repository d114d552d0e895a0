// Times in seconds turned into ticks at 960 per quarter note over a tempo map: the
// ticks of a time are the integral of the tick rate from 0 to it, taken piece by
// piece between the tempo changes, so that a gap spanning a change is counted at each
// tempo for its own part and converting a whole track gives every event the same
// ticks whatever the events around it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ruv::midifile {

struct TempoChange {
    double time;      // seconds
    uint32_t micros;  // microseconds per quarter note; 0 is ignored
};

class TempoMap {
public:
    // 120 beats per minute until the first change.
    static constexpr double kDefaultMsPerTick = 60000.0 / 120.0 / 960.0;

    explicit TempoMap(std::vector<TempoChange> changes)
    {
        // In time order; changes at the same time keep their order, so the last wins.
        std::stable_sort(changes.begin(), changes.end(),
                         [](const TempoChange &a, const TempoChange &b) { return a.time < b.time; });
        for (const TempoChange &c : changes) {
            if (c.micros == 0) continue;
            const double next = double(c.micros) / 1000.0 / 960.0;
            if (c.time <= 0)
                start_ = next;
            else if (!segments_.empty() && segments_.back().time == c.time)
                segments_.back().ms_per_tick = next;
            else
                segments_.push_back({c.time, next});
        }
    }

    // The ticks from time 0 to the time (seconds); negative before 0.
    double ticks_at(double t) const
    {
        if (t <= 0) return t * 1000.0 / start_;
        double ticks = 0, from = 0, rate = start_;
        for (const Segment &s : segments_) {
            if (s.time >= t) break;
            ticks += (s.time - from) * 1000.0 / rate;
            from = s.time;
            rate = s.ms_per_tick;
        }
        return ticks + (t - from) * 1000.0 / rate;
    }

private:
    struct Segment {
        double time;
        double ms_per_tick;
    };
    double start_ = kDefaultMsPerTick;
    std::vector<Segment> segments_;
};

}  // namespace ruv::midifile
