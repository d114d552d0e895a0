// Event contexts: each thread's chain of records naming the kind of event it
// serves and the object the event came from. Records come from a shared pool
// claimed without locks; past the pool they are allocated one by one.
#include "ruv/eventcontext.h"

#include <atomic>

#include "ruv/sysmem.h"

namespace {

eventcontext g_pool[EVENTCONTEXT_POOLSIZE];
// Where the next search of the pool starts, so that claims spread over the pool
// instead of all fighting for its first records.
std::atomic<unsigned> g_pool_hint{0};
std::atomic<int64_t> g_next_id{0};

thread_local eventcontext *t_current = nullptr;

// The pool flag of a record the caller owns, which ending never frees.
constexpr int32_t kCallersRecord = -1;

// Ids are handed to each thread in blocks, so that beginning a context does not
// contend for the shared count: the thread's next id and the end of its block.
constexpr int64_t kIdBlock = 1024;
thread_local int64_t t_next_id = 0, t_id_end = 0;

int64_t next_id()
{
    if (t_next_id == t_id_end) {
        t_next_id = g_next_id.fetch_add(kIdBlock, std::memory_order_relaxed) + 1;
        t_id_end = t_next_id + kIdBlock;
    }
    return t_next_id++;
}

void push(eventcontext *ctx, long type, long variant, void *data, object *source)
{
    ctx->type = type;
    ctx->variant = variant;
    ctx->data = data;
    ctx->source = source;
    ctx->id = next_id();
    ctx->enclosing = t_current;
    t_current = ctx;
}

bool in_pool(const eventcontext *ctx)
{
    return ctx >= g_pool && ctx < g_pool + EVENTCONTEXT_POOLSIZE;
}

eventcontext *claim_record()
{
    unsigned start = g_pool_hint.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < EVENTCONTEXT_POOLSIZE; ++i) {
        eventcontext *ctx = &g_pool[(start + i) % EVENTCONTEXT_POOLSIZE];
        int32_t expected = 0;
        if (__atomic_compare_exchange_n(&ctx->poolflag, &expected, 1, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED)) {
            g_pool_hint.store(start + i + 1, std::memory_order_relaxed);
            return ctx;
        }
    }
    return static_cast<eventcontext *>(sysmem_newptrclear((long)sizeof(eventcontext)));
}

void release_record(eventcontext *ctx)
{
    if (in_pool(ctx)) {
        ctx->source = nullptr;
        ctx->enclosing = nullptr;
        __atomic_store_n(&ctx->poolflag, 0, __ATOMIC_RELEASE);
    } else if (ctx->poolflag == kCallersRecord) {
        // Ended out of turn: its owner still has it.
    } else {
        sysmem_freeptr(ctx);
    }
}

}  // namespace

eventcontext *eventcontext_begin(long type, long variant, void *data, object *source)
{
    eventcontext *ctx = claim_record();
    if (!ctx) return nullptr;  // out of memory: the thread keeps its current context
    push(ctx, type, variant, data, source);
    return ctx;
}

void eventcontext_begin_record(eventcontext *record, long type, long variant, void *data, object *source)
{
    if (!record) return;
    record->poolflag = kCallersRecord;
    push(record, type, variant, data, source);
}

void eventcontext_end_record(eventcontext *record)
{
    eventcontext *ctx = t_current;
    while (ctx && ctx != record) ctx = ctx->enclosing;
    if (!ctx) return;
    // Contexts begun inside it and never ended go with it: none may outlive the record.
    while (t_current != record) eventcontext_end();
    t_current = record->enclosing;
}

void eventcontext_end(void)
{
    eventcontext *ctx = t_current;
    if (!ctx) return;
    t_current = ctx->enclosing;
    release_record(ctx);
}

eventcontext *eventcontext_get(void)
{
    return t_current;
}

eventcontext *eventcontext_set(eventcontext *ctx)
{
    eventcontext *previous = t_current;
    t_current = ctx;
    return previous;
}

eventcontext *eventcontext_findtype(long type)
{
    for (eventcontext *ctx = t_current; ctx; ctx = ctx->enclosing)
        if (ctx->type == type) return ctx;
    return nullptr;
}

void eventcontext_purge(object *obj)
{
    if (!obj) return;
    for (eventcontext *ctx = t_current; ctx; ctx = ctx->enclosing)
        if (ctx->source == obj) ctx->source = nullptr;
}

void eventcontext_startup(void)
{
    for (eventcontext &ctx : g_pool) {
        ctx = eventcontext{};
    }
    g_pool_hint.store(0, std::memory_order_relaxed);
}
