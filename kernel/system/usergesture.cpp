// User gestures: one per thread at most, with the functions to call when it ends.
#include "ruv/usergesture.h"

#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace {

struct Subscriber {
    usergesture_fn fn;
    void *arg;
};

thread_local t_usergesture *t_gesture = nullptr;

void free_gesture(t_usergesture *g)
{
    if (!g) return;
    if (g->subscribers) object_free(g->subscribers);
    sysmem_freeptr(g);
}

}  // namespace

t_usergesture *usergesture_begin(void *id)
{
    // Cleared memory leaves subscribers null, which means no list yet; the first subscriber makes
    // it.
    auto *g = static_cast<t_usergesture *>(sysmem_newptrclear(sizeof(t_usergesture)));
    if (!g) return nullptr;
    g->id = id;
    t_gesture = g;
    return g;
}

void usergesture_end(void)
{
    t_usergesture *g = t_gesture;
    if (!g) return;
    // Cleared before the functions run: inside them no gesture is open, so a subscriber cannot add
    // to the list being walked unless it sets a gesture itself.
    t_gesture = nullptr;
    if (g->subscribers) {
        for (long i = 0, n = linklist_getsize(g->subscribers); i < n; ++i) {
            auto *s = static_cast<Subscriber *>(linklist_getindex(g->subscribers, i));
            if (s && s->fn) s->fn(s->arg);
        }
    }
    free_gesture(g);
}

t_usergesture *usergesture_get(void)
{
    return t_gesture;
}

void usergesture_set(t_usergesture *gesture)
{
    t_gesture = gesture;
}

long usergesture_isopen(void *id)
{
    return t_gesture && t_gesture->id == id ? 1 : 0;
}

// Returns 1 only when the pair was added. The same function with another argument counts as a
// second subscriber, while an exact repeat gives 0 and is called once.
long usergesture_add_vell_undo_subscriber(usergesture_fn fn, void *arg)
{
    t_usergesture *g = t_gesture;
    if (!g) return 0;
    if (!g->subscribers) {
        g->subscribers = linklist_new();
        if (!g->subscribers) return 0;
        // The subscribers are plain sysmem blocks and not objects, so the list is told so before
        // the first one goes in.
        linklist_flags(g->subscribers, ELEMENT_MEMORY);
    }
    for (long i = 0, n = linklist_getsize(g->subscribers); i < n; ++i) {
        auto *s = static_cast<Subscriber *>(linklist_getindex(g->subscribers, i));
        if (s->fn == fn && s->arg == arg) return 0;
    }
    auto *s = static_cast<Subscriber *>(sysmem_newptr(sizeof(Subscriber)));
    if (!s) return 0;
    s->fn = fn;
    s->arg = arg;
    linklist_append(g->subscribers, s);
    return 1;
}
