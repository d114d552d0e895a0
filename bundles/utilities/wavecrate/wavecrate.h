// What the parts of the buffer collection bundle share: the collection and item
// records, the window's entry points, and the bundle's exported lookups.
#pragma once

#include <cstddef>

#include "ruv/core.h"
#include "ruv/systhread.h"

#define WAVECRATE_EXPORT extern "C" __attribute__((visibility("default")))

namespace wavecrate {

constexpr size_t kPathChars = 2048;
constexpr size_t kFileChars = 512;

struct Item {
    object ob;
    long index;
    symbol *buffername;
    object *bufferbox;
    object *buffer;
    long channels;
    long size;
    long frames;
    double duration;
    double sr;
    char path[kPathChars];
    char filename[kFileChars];
    char hidden;
    char loading;
};

struct Crate {
    object ob;
    object *owner;
    symbol *name;
    object *patcher;
    linklist *items;
    long count;      // storage of the read-only attribute; its getter counts
    atom_long size;  // the same
    long visible;
    object *window;
    double rect[4];
    symbol *search;
    object *target;
    long pending;
    systhread_mutex lock;
};

// The object messages and warnings go out on behalf of: the owner when there is one.
object *voice(Crate *x);

// Classes of the window and its table (registered by ext_main after the collection's).
void window_initclass();
void table_initclass();
// The window of the collection, built at once.
object *window_new(Crate *x);
// Adds or removes one item's row in the window's table.
void window_addrow(object *window, Item *item);
void window_deleterow(object *window, Item *item);
// Redraws every row of the window's table.
void window_redraw(object *window);
// The window's drop hint, table and search field follow whether the collection is empty.
void window_dropvisibility(object *window, bool empty);

}  // namespace wavecrate

WAVECRATE_EXPORT long wavecrate_symbol_is_wavecrate(symbol *s);
WAVECRATE_EXPORT object *wavecrate_getobject(symbol *s);
