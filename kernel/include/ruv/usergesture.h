// User gestures: a per-thread marker of one user action (a mouse press on a box),
// to which code subscribes functions that run when the gesture ends.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

typedef void (*usergesture_fn)(void *arg);
typedef struct _usergesture {
    void *id;
    linklist *subscribers;  // made on the first subscription; frees its records
} t_usergesture;

// A new gesture becomes the thread's (one already open is replaced, not ended).
RUV_API t_usergesture *usergesture_begin(void *id);
// Calls the subscribers in the order they came, frees the gesture and clears it.
RUV_API void usergesture_end(void);
RUV_API t_usergesture *usergesture_get(void);
RUV_API void usergesture_set(t_usergesture *gesture);
RUV_API long usergesture_isopen(void *id);
// 1 when the pair was added; 0 without a gesture or when it is subscribed already.
RUV_API long usergesture_add_vell_undo_subscriber(usergesture_fn fn, void *arg);

RUV_END_C
