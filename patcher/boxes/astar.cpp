// A* path search over a grid of cells, owned by an object that may supply its own
// movement and heuristic costs ("movementcost", "heuristiccost"). The open set is a
// heap ordered by total cost, the newest first among equals; nodes live in the
// search and are found by cell through an open-addressing table of the cells seen.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <queue>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "patcher/boxes/astar_internal.h"
#include "patcher/boxes/records_firstuse.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// Cell -> node index and closed flag (index x 2 + closed), linear probing over a
// power-of-two table kept at most half full; a search touches every cell it sees
// several times, so this is its hot path.
class CellTable {
public:
    // Cells inside the region are found by position, the rest through the table.
    void setregion(int64_t x0, int64_t y0, int64_t w, int64_t h)
    {
        const bool usable =
            w > 0 && h > 0 && w <= kMaxRegionSide && h <= kMaxRegionSide && w * h <= kMaxRegionCells;
        rx_ = x0;
        ry_ = y0;
        rw_ = usable ? w : 0;
        rh_ = usable ? h : 0;
    }
    void clear()
    {
        keys_.assign(kInitial, 0);
        nodes_.assign(kInitial, -1);
        count_ = 0;
        region_.assign(static_cast<size_t>(rw_ * rh_), -1);
    }
    // The cell's entry, or null when the cell has no node; valid until the next insert.
    int32_t *find(int64_t x, int64_t y)
    {
        if (int32_t *r = in_region(x, y)) return *r < 0 ? nullptr : r;
        return find_key(key_of(x, y));
    }
    void insert(int64_t x, int64_t y, int32_t node)
    {
        if (int32_t *r = in_region(x, y)) {
            *r = node;
            return;
        }
        insert_key(key_of(x, y), node);
    }

private:
    static constexpr int64_t kMaxRegionSide = 1 << 20;
    static constexpr int64_t kMaxRegionCells = 1 << 24;
    // Exact for cells within 32 bits each way.
    static int64_t key_of(int64_t x, int64_t y)
    {
        return static_cast<int64_t>((static_cast<uint64_t>(y) << 32) | static_cast<uint32_t>(x));
    }
    const int32_t *in_region(int64_t x, int64_t y) const
    {
        const int64_t dx = x - rx_, dy = y - ry_;
        if (dx < 0 || dy < 0 || dx >= rw_ || dy >= rh_) return nullptr;
        return &region_[static_cast<size_t>(dy * rw_ + dx)];
    }
    int32_t *in_region(int64_t x, int64_t y)
    {
        return const_cast<int32_t *>(static_cast<const CellTable *>(this)->in_region(x, y));
    }
    int32_t *find_key(int64_t key)
    {
        for (size_t i = slot(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (nodes_[i] < 0) return nullptr;
            if (keys_[i] == key) return &nodes_[i];
        }
    }
    void insert_key(int64_t key, int32_t node)
    {
        if (2 * (count_ + 1) > keys_.size()) grow();
        put(key, node);
        ++count_;
    }
    static constexpr size_t kInitial = 1024;
    size_t slot(int64_t key) const
    {
        const uint64_t h = static_cast<uint64_t>(key) * 0x9e3779b97f4a7c15ull;
        return static_cast<size_t>(h >> 32) & (keys_.size() - 1);
    }
    void put(int64_t key, int32_t node)
    {
        size_t i = slot(key);
        while (nodes_[i] >= 0 && keys_[i] != key) i = (i + 1) & (keys_.size() - 1);
        keys_[i] = key;
        nodes_[i] = node;
    }
    void grow()
    {
        std::vector<int64_t> keys(keys_.size() * 2, 0);
        std::vector<int32_t> nodes(keys_.size() * 2, -1);
        keys.swap(keys_);
        nodes.swap(nodes_);
        for (size_t i = 0; i < keys.size(); ++i)
            if (nodes[i] >= 0) put(keys[i], nodes[i]);
    }
    std::vector<int64_t> keys_ = std::vector<int64_t>(kInitial, 0);
    std::vector<int32_t> nodes_ = std::vector<int32_t>(kInitial, -1);
    size_t count_ = 0;
    int64_t rx_ = 0, ry_ = 0, rw_ = 0, rh_ = 0;
    std::vector<int32_t> region_;
};

}  // namespace

struct _astar {
    object ob;
    object *owner;
    int64_t startx, starty, goalx, goaly;
    long orthogonal;
    int64_t budget;
    std::vector<astarnode> *nodes;
    CellTable *cells;
    int32_t goalnode;
};

namespace {

ruvclass *s_astar_class = nullptr;

constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// The clock is read once per this many expansions.
constexpr uint64_t kBudgetCheckEvery = 128;

// One search's storage kept for the next search on the same thread: routing makes a
// search per cord, and growing these again each time is most of a short search.
struct Spare {
    std::unique_ptr<std::vector<astarnode>> nodes;
    std::unique_ptr<CellTable> cells;
};
thread_local Spare t_spare;

void astar_free_fn(astar *s)
{
    if (s->nodes && !t_spare.nodes) {
        s->nodes->clear();
        t_spare.nodes.reset(s->nodes);
    } else {
        delete s->nodes;
    }
    if (s->cells && !t_spare.cells) {
        s->cells->setregion(0, 0, 0, 0);
        t_spare.cells.reset(s->cells);
    } else {
        delete s->cells;
    }
    s->nodes = nullptr;
    s->cells = nullptr;
}

struct Open {
    int64_t f;
    uint64_t seq;
    int32_t node;
};

struct Later {
    bool operator()(const Open &a, const Open &b) const
    {
        if (a.f != b.f) return a.f > b.f;
        return a.seq < b.seq;  // the newest first among equal totals
    }
};

// The open set: lowest total first, the newest among equals. Totals of the usual
// size go into one stack per total (constant time for each push and pop); others,
// from owners' own costs, into a heap. Both give the same order.
class OpenSet {
public:
    void push(const Open &o)
    {
        if (o.f >= 0 && o.f < kMaxBucket) {
            const size_t k = static_cast<size_t>(o.f);
            if (k >= buckets_.size()) buckets_.resize(std::max(k + 1, buckets_.size() * 2));
            buckets_[k].push_back(o);
            if (k < cursor_) cursor_ = k;
            ++inbuckets_;
        } else {
            heap_.push(o);
        }
    }
    bool pop(Open *out)
    {
        const Open *b = bucket_top();
        if (!b && heap_.empty()) return false;
        if (b && (heap_.empty() || !Later{}(*b, heap_.top()))) {
            *out = *b;
            buckets_[cursor_].pop_back();
            --inbuckets_;
        } else {
            *out = heap_.top();
            heap_.pop();
        }
        return true;
    }

private:
    static constexpr int64_t kMaxBucket = 1 << 20;
    const Open *bucket_top()
    {
        if (!inbuckets_) return nullptr;
        while (buckets_[cursor_].empty()) ++cursor_;
        return &buckets_[cursor_].back();
    }
    std::vector<std::vector<Open>> buckets_;
    size_t cursor_ = 0;
    size_t inbuckets_ = 0;
    std::priority_queue<Open, std::vector<Open>, Later> heap_;
};

}  // namespace

int64_t astar_movementcost(astar *, astarnode *from, int64_t x, int64_t y, long)
{
    const int64_t ax = std::llabs(from->x - x), ay = std::llabs(from->y - y);
    return ax == ay ? 14 * ax : 10 * (ax + ay);
}

int64_t astar_heuristiccost(astar *s, int64_t x, int64_t y)
{
    return 10 * (std::llabs(x - s->goalx) + std::llabs(y - s->goaly));
}

void astar_makeclass(void)
{
    DeferredMaker making(astar_makeclass);
    if (!making.first() || s_astar_class) return;
    ruvclass *c =
        class_new("astar", nullptr, reinterpret_cast<method>(astar_free_fn), sizeof(astar), nullptr, 0);
    if (!c) return;
    class_register(gensym("nobox"), c);
    s_astar_class = c;
}

astar *astar_new(object *owner, int64_t budget)
{
    if (!s_astar_class) astar_makeclass();
    if (!s_astar_class) return nullptr;
    auto *s = static_cast<astar *>(object_alloc(s_astar_class));
    if (!s) return nullptr;
    s->owner = owner;
    s->budget = budget;
    s->nodes = t_spare.nodes ? t_spare.nodes.release() : new std::vector<astarnode>();
    s->cells = t_spare.cells ? t_spare.cells.release() : new CellTable();
    s->goalnode = -1;
    return s;
}

void astar_free(astar *s)
{
    if (s) object_free(s);
}

void astar_setorthogonal(astar *s, long on)
{
    if (s) s->orthogonal = on ? 1 : 0;
}

void astar_setregion(astar *s, int64_t x0, int64_t y0, int64_t width, int64_t height)
{
    if (s) s->cells->setregion(x0, y0, width, height);
}

long astar_process(astar *s, int64_t sx, int64_t sy, int64_t gx, int64_t gy)
{
    if (!s) return -1;
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto move = reinterpret_cast<astar_movementcost_fn>(s->owner ? zgetfn(s->owner, gensym("movementcost"))
                                                                 : nullptr);
    auto heur =
        reinterpret_cast<astar_heuristic_fn>(s->owner ? zgetfn(s->owner, gensym("heuristiccost")) : nullptr);
    s->startx = sx;
    s->starty = sy;
    s->goalx = gx;
    s->goaly = gy;
    s->goalnode = -1;
    s->nodes->clear();
    s->cells->clear();
    OpenSet open;
    uint64_t seq = 0;
    s->nodes->push_back(astarnode{-1, 0, sx, sy, 0, 0, 0, 1, seq});
    s->cells->insert(sx, sy, 0);  // node 0, open
    open.push(Open{0, seq++, 0});
    const int *order = nullptr;
    static const int orth[4] = {1, 3, 5, 7};
    static const int all[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    order = s->orthogonal ? orth : all;
    const int steps = s->orthogonal ? 4 : 8;
    uint64_t expanded = 0;
    while (true) {
        Open best{};
        if (!open.pop(&best)) return -1;
        astarnode &n0 = (*s->nodes)[static_cast<size_t>(best.node)];
        if (n0.state != 1 || n0.seq != best.seq) continue;  // replaced by a cheaper way in
        if (++expanded % kBudgetCheckEvery == 0 &&
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count() > s->budget)
            return -1;
        n0.state = 2;
        if (int32_t *entry = s->cells->find(n0.x, n0.y)) *entry |= 1;
        const int32_t current = best.node;
        if (n0.x == gx && n0.y == gy) {
            s->goalnode = current;
            return 0;
        }
        const astarnode n = n0;
        for (int k = 0; k < steps; ++k) {
            const int d = order[k];
            const int64_t x = n.x + kDx[d], y = n.y + kDy[d];
            const int32_t *entry = s->cells->find(x, y);
            if (entry && (*entry & 1)) continue;  // closed
            const int32_t found = entry ? *entry >> 1 : -1;
            astarnode from = n;
            const bool goal = x == gx && y == gy;
            const int64_t step = goal   ? 0
                                 : move ? move(s->owner, s, &from, x, y, d)
                                        : astar_movementcost(s, &from, x, y, d);
            const int64_t g = n.g + step;
            int32_t index;
            if (found >= 0) {
                if (g >= (*s->nodes)[static_cast<size_t>(found)].g) continue;
                index = found;
            } else {
                index = static_cast<int32_t>(s->nodes->size());
                s->nodes->push_back(astarnode{});
                s->cells->insert(x, y, index << 1);
            }
            astarnode &m = (*s->nodes)[static_cast<size_t>(index)];
            m.parent = current;
            m.direction = d;
            m.x = x;
            m.y = y;
            m.g = g;
            m.h = heur ? heur(s->owner, s, x, y) : astar_heuristiccost(s, x, y);
            m.f = g + m.h;
            m.state = 1;
            m.seq = seq;
            open.push(Open{m.f, seq++, index});
        }
    }
}

long astar_getpath(astar *s, long *count, int64_t **cells)
{
    if (!s || !count || !cells) return -1;
    *count = 0;
    *cells = nullptr;
    if (s->goalnode < 0) return -1;
    long n = 0;
    for (int32_t k = s->goalnode; k >= 0; k = (*s->nodes)[static_cast<size_t>(k)].parent) ++n;
    auto *out = static_cast<int64_t *>(sysmem_newptr(static_cast<long>(sizeof(int64_t)) * 2 * n));
    if (!out) return -1;
    long i = n - 1;
    for (int32_t k = s->goalnode; k >= 0; k = (*s->nodes)[static_cast<size_t>(k)].parent, --i) {
        out[2 * i] = (*s->nodes)[static_cast<size_t>(k)].x;
        out[2 * i + 1] = (*s->nodes)[static_cast<size_t>(k)].y;
    }
    *count = n;
    *cells = out;
    return 0;
}
