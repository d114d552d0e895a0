// Console rows and their weak references to objects. A row never keeps its object
// alive and never holds its bare address: it holds a poster record that the object
// layer clears when the object is freed, so that a later object at the same address
// never takes the row over.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/console/console.h"

// One record per live object that has rows; rows and the registry share it.
struct Poster {
    std::atomic<object *> obj;
    std::atomic<long> refs;  // rows holding it, plus one while the registry holds it
};

struct _postrow {
    Poster *poster;   // null for a row without an object
    symbol *refname;  // the empty symbol when there is no valid object
    char *text;       // owned, NUL-terminated, no trailing CR or LF
    object *second;   // the console's "loop" object at post time
    int8_t kind;
    uint8_t flags;
    uint8_t shown;
    uint8_t heaptext;  // the text has its own block (it grew); else it follows the row
    int64_t badge;
    double time;
    symbol *classname;  // null when the object was not valid at post time
};

// The registry's record for obj with one more reference (made when missing); null
// when obj is null or memory runs out. Any thread.
Poster *poster_acquire(object *obj);
Poster *poster_retain(Poster *p);
void poster_release(Poster *p);
// The object while it lives, else null.
object *poster_object(const Poster *p);

// Makes a row of the text: the text is copied and the copy stripped of trailing line
// ends; the text itself is never written. Null when memory runs out.
Postrow *postrow_new(object *obj, long kind, long flags, const char *text, object *second, int64_t badge);
void postrow_free(Postrow *row);
// Appends the text to the row's text, with one blank between when the row's is not
// empty. False when memory runs out (the row keeps its text).
bool postrow_appendtext(Postrow *row, const char *text);
// The reference name rows of the object are shown with ("jpatcher" shows as "patcher").
symbol *postrow_refname(object *obj);

// Objects freed since the console last looked; the drain forgets them in its tables.
// Swaps the list out (main thread).
void poster_takefreed(void (*fn)(void *arg, object *obj), void *arg);
