// A* path search over a grid of cells (64-bit cell coordinates). The owner may
// supply "movementcost" (owner, search, parent node, x, y, direction) and
// "heuristiccost" (owner, search, x, y); the defaults are 10 per orthogonal step,
// 14 per diagonal one, and 10 per cell of Manhattan distance to the goal.
// Directions: 0 up-left, 1 up, 2 up-right, 3 right, 4 down-right, 5 down,
// 6 down-left, 7 left.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef struct _astar astar;

typedef struct _astarnode {
    int32_t parent;  // index of the node it was reached from; -1 for the start
    long direction;  // the move that reached it; 0 for the start
    int64_t x;
    int64_t y;
    int64_t f;     // total cost
    int64_t g;     // cost so far
    int64_t h;     // heuristic
    long state;    // 1 open, 2 closed
    uint64_t seq;  // insertion order
} astarnode;

typedef int64_t (*astar_movementcost_fn)(object *owner, astar *s, astarnode *from, int64_t x, int64_t y,
                                         long direction);
typedef int64_t (*astar_heuristic_fn)(object *owner, astar *s, int64_t x, int64_t y);

// A search with a time budget in milliseconds, checked before each node is expanded.
RUV_API astar *astar_new(object *owner, int64_t budget);
RUV_API void astar_free(astar *s);
// 1: only the four orthogonal moves (up, right, down, left, in that order).
RUV_API void astar_setorthogonal(astar *s, long on);
// 0 when the goal was reached; -1 when the open set ran empty or the budget ran out.
RUV_API long astar_process(astar *s, int64_t startx, int64_t starty, int64_t goalx, int64_t goaly);
// After success: count (x, y) pairs from the start to the goal in a new block
// (sysmem_freeptr).
RUV_API long astar_getpath(astar *s, long *count, int64_t **cells);
RUV_API int64_t astar_movementcost(astar *s, astarnode *from, int64_t x, int64_t y, long direction);
RUV_API int64_t astar_heuristiccost(astar *s, int64_t x, int64_t y);

RUV_END_C
