// The cords of a patcher by each box they touch, at either end: freeing a box, or
// moving one, then deals with the few cords of that box rather than reading every
// cord of the patcher, which made deleting or moving many boxes of a large patcher
// cost the square of its cords. A box's cords are kept in the order the patcher lists
// them (each carries the number it was listed with), so that they are met in the same
// order as a walk over the patcher's list meets them.
//
// The index is made only when a patcher with many cords is asked for the cords of a
// box, and lets its memory go again when the patcher keeps few cords, or when a
// document's load is over: a patcher that is played and not edited pays nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/containers/pointer_map.h"
#include "ruv/core.h"

class RUV_API CordsAtBox {
public:
    CordsAtBox() = default;
    CordsAtBox(const CordsAtBox &) = delete;
    CordsAtBox &operator=(const CordsAtBox &) = delete;
    ~CordsAtBox() { sleep(); }

    // Below this many cords a walk over all of them is as cheap as the index.
    static constexpr size_t kWakeAt = 64;
    static constexpr size_t kSleepBelow = 16;

    bool awake() const { return awake_; }
    // Lists every cord of lines (the patcher's list, oldest first); false when memory
    // runs out, and the index then stays asleep.
    bool wake(const std::vector<object *> &lines);
    // Lets every list go; nothing is listed or looked up until the next wake.
    void sleep();

    // Lists a cord the patcher has just listed, the newest, under the ends it has.
    // While asleep it does nothing; when memory runs out the index goes to sleep.
    void add(object *line);
    // A listed cord was given box at one end, where `was` stood (or nothing): it is
    // listed under box in its place in the patcher's order, and no longer under was.
    void end_given(object *line, object *was, object *box);
    // Takes a cord out from under the ends it has.
    void remove(object *line);
    // The cords listed under box, oldest first, into out (emptied first).
    void cords_of(const object *box, std::vector<object *> &out) const;

private:
    struct Entry {
        object *line;
        uint64_t number;
    };
    // A box's cords: the oldest in the slot, the others (rare) in a list of their own.
    struct Slot {
        Entry first;
        std::vector<Entry> *more;
    };

    bool list_under(object *box, Entry e);
    void unlist_under(object *box, object *line);
    // The number a cord was listed with under box, or false.
    bool number_under(object *box, object *line, uint64_t &number) const;

    ruv_containers::PointerMap<object *, Slot> byBox_;
    uint64_t next_ = 0;
    bool awake_ = false;
};
