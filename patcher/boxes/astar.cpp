// A* path search over a grid of cells, owned by an object that may supply its own
// movement and heuristic costs ("movementcost", "heuristiccost"). The open set is a
// heap ordered by total cost, the newest first among equals; nodes live in the
// search and are found by cell through a table of the cells seen.
#include "ruv/astar.h"

#include <chrono>
#include <cstdlib>
#include <queue>
#include <unordered_map>
#include <vector>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

struct _astar {
    object ob;
    object *owner;
    int64_t startx, starty, goalx, goaly;
    long orthogonal;
    int64_t budget;
    std::vector<astarnode> *nodes;
    std::unordered_map<int64_t, int32_t> *cells;
    int32_t goalnode;
};

namespace {

ruvclass *s_astar_class = nullptr;

constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

int64_t cell_key(int64_t x, int64_t y)
{
    return (y << 16) | (x & 0xffff);
}

void astar_free_fn(astar *s)
{
    delete s->nodes;
    delete s->cells;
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

astar *astar_new(object *owner, int64_t budget)
{
    if (!s_astar_class) {
        ruvclass *c =
            class_new("astar", nullptr, reinterpret_cast<method>(astar_free_fn), sizeof(astar), nullptr, 0);
        if (!c) return nullptr;
        class_register(gensym("nobox"), c);
        s_astar_class = c;
    }
    auto *s = static_cast<astar *>(object_alloc(s_astar_class));
    if (!s) return nullptr;
    s->owner = owner;
    s->budget = budget;
    s->nodes = new std::vector<astarnode>();
    s->cells = new std::unordered_map<int64_t, int32_t>();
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
    std::priority_queue<Open, std::vector<Open>, Later> open;
    uint64_t seq = 0;
    s->nodes->push_back(astarnode{-1, 0, sx, sy, 0, 0, 0, 1, seq});
    (*s->cells)[cell_key(sx, sy)] = 0;
    open.push(Open{0, seq++, 0});
    const int *order = nullptr;
    static const int orth[4] = {1, 3, 5, 7};
    static const int all[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    order = s->orthogonal ? orth : all;
    const int steps = s->orthogonal ? 4 : 8;
    while (true) {
        if (open.empty()) return -1;
        const Open best = open.top();
        open.pop();
        astarnode &n0 = (*s->nodes)[static_cast<size_t>(best.node)];
        if (n0.state != 1 || n0.seq != best.seq) continue;  // replaced by a cheaper way in
        if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count() > s->budget)
            return -1;
        n0.state = 2;
        const int32_t current = best.node;
        if (n0.x == gx && n0.y == gy) {
            s->goalnode = current;
            return 0;
        }
        for (int k = 0; k < steps; ++k) {
            const int d = order[k];
            const astarnode n = (*s->nodes)[static_cast<size_t>(current)];
            const int64_t x = n.x + kDx[d], y = n.y + kDy[d];
            auto found = s->cells->find(cell_key(x, y));
            if (found != s->cells->end() && (*s->nodes)[static_cast<size_t>(found->second)].state == 2)
                continue;
            astarnode from = n;
            const bool goal = x == gx && y == gy;
            const int64_t step = goal   ? 0
                                 : move ? move(s->owner, s, &from, x, y, d)
                                        : astar_movementcost(s, &from, x, y, d);
            const int64_t g = n.g + step;
            int32_t index;
            if (found != s->cells->end()) {
                if (g >= (*s->nodes)[static_cast<size_t>(found->second)].g) continue;
                index = found->second;
            } else {
                index = static_cast<int32_t>(s->nodes->size());
                s->nodes->push_back(astarnode{});
                (*s->cells)[cell_key(x, y)] = index;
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
