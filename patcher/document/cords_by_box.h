// The cords of a patcher by the box each came from when it was listed: finding a cord
// looks at the few leaving its box rather than at every cord. Nearly every box has one
// cord or none leaving it, so one cord is held in its slot of the table and only a box
// with more has a list of its own; the table is one array (no node per box).
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/containers/pointer_map.h"
#include "ruv/core.h"

// Takes o out of list, the newest match first; false when it is not there.
bool remove_newest(std::vector<object *> &list, object *o);

class CordsByBox {
public:
    CordsByBox() = default;
    CordsByBox(const CordsByBox &) = delete;
    CordsByBox &operator=(const CordsByBox &) = delete;
    ~CordsByBox();

    // Lists line, the newest, under box (null: a cord begun at its inlet end); false
    // when memory runs out.
    bool add(object *box, object *line);
    // Takes line out of the list of box; false when it is not there.
    bool remove(object *box, object *line);
    // Takes line out of whichever list holds it; false when none does.
    bool remove_anywhere(object *line);
    // The newest cord under box that match answers true for, or null.
    template <typename Fn>
    object *newest(object *box, Fn match) const
    {
        if (!box) return newest_in(unboxed_, match);
        const uintptr_t *held = by_box_.find(box);
        if (!held) return nullptr;
        if (const std::vector<object *> *list = list_of(*held)) return newest_in(*list, match);
        object *one = reinterpret_cast<object *>(*held);
        return match(one) ? one : nullptr;
    }

private:
    // A slot holds the one cord, or its list with the lowest bit set.
    static std::vector<object *> *list_of(uintptr_t held)
    {
        return held & 1 ? reinterpret_cast<std::vector<object *> *>(held & ~uintptr_t{1}) : nullptr;
    }
    template <typename Fn>
    static object *newest_in(const std::vector<object *> &list, Fn match)
    {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (match(*it)) return *it;
        return nullptr;
    }

    ruv_containers::PointerMap<object *, uintptr_t> by_box_;
    std::vector<object *> unboxed_;
};
