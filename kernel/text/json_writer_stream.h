// Arrays whose elements the JSON writer asks for one at a time while it writes them,
// instead of finding them in the array: a document of many thousand elements is then
// written without holding every element at once. The text is the same as if the
// elements had been in the array.
#pragma once

#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

struct jsonwriter_stream {
    const void *placeholder;                   // the (empty) array written in its place
    symbol *key;                               // non-null: each element is written as {key: element}
    object *(*next)(void *arg);                // the next element, or null after the last
    void (*done)(void *arg, object *element);  // the element is written: free or keep it
    void *arg;
};

// From now on, each array of the table is written from its stream; count 0 ends it. The
// table stays the caller's and must outlive the writes that use it.
void jsonwriter_setstreams(jsonwriter *w, const jsonwriter_stream *streams, long count);
// Room for a text of this many bytes at once, so that a large document is not copied
// each time the output doubles. A hint only: the output still grows past it.
void jsonwriter_reserve(jsonwriter *w, long bytes);
