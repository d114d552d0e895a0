// What the three signal visualisers share: the engine's visualiser list, the gate that
// keeps a reallocation away from the audio thread and from painting, the latest-copy
// hand-over from the audio thread to painting, and the rows and labels of the history
// and the meter.
#pragma once

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "ruv/class.h"
#include "ruv/core.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/linklist.h"

namespace probes {

// ---- the visualiser class --------------------------------------------------------

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The untyped calls every visualiser answers.
struct VisualizerMethods {
    method make, free, prepare, perform, paintchannels, getname, stop;
};

// A "nobox" class of the given name and record size with the visualiser's calls; the
// caller adds what is its own, then registers it.
ruvclass *visualizer_class(const char *name, long size, const VisualizerMethods &m);

// ---- the visualiser list --------------------------------------------------------

// The list the engine keeps in the binding slot of "__visualizers_list__", or null.
linklist *visualizer_list();
void add_visualizer(void *x);
void remove_visualizer(void *x);

// ---- the gate ------------------------------------------------------------------

// Users (perform, painting) pass through without locking; close() waits until none is
// inside, so that what it guards can be reallocated, and open() lets them in again.
// A user that finds the gate closed does nothing for that call.
class Gate {
public:
    bool enter()
    {
        users_.fetch_add(1, std::memory_order_seq_cst);
        if (open_.load(std::memory_order_seq_cst)) return true;
        users_.fetch_sub(1, std::memory_order_seq_cst);
        return false;
    }
    void leave() { users_.fetch_sub(1, std::memory_order_seq_cst); }
    void close()
    {
        open_.store(false, std::memory_order_seq_cst);
        while (users_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    }
    void open() { open_.store(true, std::memory_order_seq_cst); }

private:
    std::atomic<int> users_{0};
    std::atomic<bool> open_{true};
};

class GateUse {
public:
    explicit GateUse(Gate &g) : gate_(g), in_(g.enter()) {}
    ~GateUse()
    {
        if (in_) gate_.leave();
    }
    explicit operator bool() const { return in_; }
    GateUse(const GateUse &) = delete;
    GateUse &operator=(const GateUse &) = delete;

private:
    Gate &gate_;
    bool in_;
};

// ---- the latest copy -------------------------------------------------------------

// Three copies of T: the writer fills its own and publishes it, the reader takes the
// newest published one; neither waits and neither sees a copy the other is writing.
template <typename T>
class Latest {
public:
    T &back() { return slots_[write_]; }
    void publish()
    {
        const int was = state_.exchange(write_ | kFresh, std::memory_order_acq_rel);
        write_ = was & kIndex;
    }
    // The newest published copy (the one read before when nothing new came).
    const T &front()
    {
        if (state_.load(std::memory_order_acquire) & kFresh) {
            const int was = state_.exchange(read_, std::memory_order_acq_rel);
            read_ = was & kIndex;
        }
        return slots_[read_];
    }
    // Only while neither side runs (behind a closed gate).
    std::array<T, 3> &all() { return slots_; }

private:
    static constexpr int kFresh = 4, kIndex = 3;
    std::array<T, 3> slots_{};
    int write_ = 0, read_ = 1;
    std::atomic<int> state_{2};
};

// ---- rows and labels of the history and the meter ------------------------------------

// Even rows are painted in the signal colour, odd rows in it at alpha 0.8.
jrgba row_colour(const jrgba &signal, long row);

// The font of the value labels and the size of "-00.00" in it; the shown values and the
// refresh counter. The current values are written by perform.
struct Labels {
    t_jfont *font = nullptr;
    double textwidth = 0, textheight = 0;
    long refresh = 0;
    std::vector<double> shown;

    void create_font();
    void destroy_font();
    // Every fourth paint the shown values of the painted channels catch up with the
    // current ones; then each row gets its value at the right.
    void draw(t_jgraphics *g, const std::atomic<double> *current, long channels, long first, long count,
              const jrgba &text, long width, long chanheight);
};

// Channel indexes first ... first + count - 1 clipped to the prepared count.
inline bool channel_ok(long c, long channels)
{
    return c >= 0 && c < channels;
}

}  // namespace probes
