// The time-ordered clock list of a scheduler: a skip list keyed by due time and set
// number, so that setting a clock costs O(log n) for any pattern of delays while
// clocks due at the same time keep the order they were set in.
#include <atomic>
#include <cstddef>
#include <cstring>

#include "kernel/sched/scheduler_internal.h"

namespace {

// a stands before b.
inline bool before(const ruv_clock *a, const ruv_clock *b)
{
    return a->due < b->due || (a->due == b->due && a->setnumber < b->setnumber);
}

// Level of a new link: each further level with probability 1/4.
int random_levels(clocklist *l)
{
    uint64_t x = l->random;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    l->random = x;
    int levels = 1;
    while (levels < kClockLevels && (x & 3) == 0) {
        ++levels;
        x >>= 2;
    }
    return levels;
}

// The clock whose links these are.
inline ruv_clock *clock_of(clocklinks *links)
{
    return reinterpret_cast<ruv_clock *>(reinterpret_cast<char *>(links) - offsetof(ruv_clock, links));
}

// The links that precede c at every level in use.
void find_predecessors(clocklist *l, const ruv_clock *c, clocklinks **update)
{
    clocklinks *x = &l->head;
    for (int i = l->levels - 1; i >= 0; --i) {
        while (ruv_clock *n = x->next[i]) {
            if (!before(n, c)) break;
            x = &n->links;
        }
        update[i] = x;
    }
}

// Written under the clock mutex; clock_unset reads it without the mutex to leave an
// unset clock at once.
inline void set_list(ruv_clock *c, clocklist *l)
{
    std::atomic_ref<clocklist *>(c->list).store(l, std::memory_order_release);
}

}  // namespace

void clocklist_init(clocklist *l)
{
    std::memset(l, 0, sizeof *l);
    l->levels = 1;
    l->random = 0x9e3779b97f4a7c15ull ^ reinterpret_cast<uintptr_t>(l);
    if (!l->random) l->random = 1;
}

void clocklist_insert(clocklist *l, ruv_clock *c)
{
    c->setnumber = ++l->setcount;
    clocklinks *update[kClockLevels];
    if (!l->tail[0] || !before(c, l->tail[0])) {
        // Due at or after every clock in the list: it follows each level's last link.
        for (int i = 0; i < l->levels; ++i) update[i] = l->tail[i] ? &l->tail[i]->links : &l->head;
    } else {
        find_predecessors(l, c, update);
    }
    int levels = random_levels(l);
    for (int i = l->levels; i < levels; ++i) update[i] = &l->head;
    if (levels > l->levels) l->levels = levels;
    for (int i = 0; i < levels; ++i) {
        c->links.next[i] = update[i]->next[i];
        update[i]->next[i] = c;
        if (!c->links.next[i]) l->tail[i] = c;
    }
    for (int i = levels; i < kClockLevels; ++i) c->links.next[i] = nullptr;
    c->levels = levels;
    set_list(c, l);
    ++l->count;
}

void clocklist_remove(clocklist *l, ruv_clock *c)
{
    clocklinks *update[kClockLevels];
    find_predecessors(l, c, update);
    for (int i = 0; i < c->levels && i < l->levels; ++i) {
        if (update[i]->next[i] != c) continue;
        update[i]->next[i] = c->links.next[i];
        if (l->tail[i] == c) l->tail[i] = update[i] == &l->head ? nullptr : clock_of(update[i]);
    }
    while (l->levels > 1 && !l->head.next[l->levels - 1]) --l->levels;
    set_list(c, nullptr);
    --l->count;
}

ruv_clock *clocklist_pop(clocklist *l)
{
    ruv_clock *c = l->head.next[0];
    if (!c) return nullptr;
    // The first clock is first on every level it is linked on.
    for (int i = 0; i < c->levels; ++i) {
        l->head.next[i] = c->links.next[i];
        if (l->tail[i] == c) l->tail[i] = nullptr;
    }
    while (l->levels > 1 && !l->head.next[l->levels - 1]) --l->levels;
    set_list(c, nullptr);
    --l->count;
    return c;
}

std::vector<ruv_clock *> clocklist_drain(clocklist *l)
{
    std::vector<ruv_clock *> out;
    out.reserve(static_cast<size_t>(l->count));
    for (ruv_clock *c = l->head.next[0]; c; c = c->links.next[0]) {
        set_list(c, nullptr);
        out.push_back(c);
    }
    uint64_t setcount = l->setcount, random = l->random;
    std::memset(&l->head, 0, sizeof l->head);
    std::memset(l->tail, 0, sizeof l->tail);
    l->levels = 1;
    l->count = 0;
    l->setcount = setcount;
    l->random = random;
    return out;
}
