// The console's post queue: rows made on any thread go through a bounded
// lock-free queue to the main thread, which drains them into the console window
// or, without one, onto standard output.
#include "editor/console/console.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// Short texts travel inside the queue slot, so most posts allocate nothing.
constexpr size_t kInlineText = 232;

struct Row {
    object *obj;
    const char *source;  // a symbol's name: symbols are never freed
    long kind;
    long flags;
    char *heaptext;  // the text when it does not fit inline, else null
    char inlinetext[kInlineText];

    const char *text() const { return heaptext ? heaptext : inlinetext; }
};

struct Slot {
    std::atomic<size_t> sequence;
    Row row;
};

// Bounded multi-producer multi-consumer queue (sequence numbers per slot): a push
// claims a position, fills the slot and publishes it; nobody waits on anybody.
class RowQueue {
public:
    RowQueue()
    {
        for (size_t i = 0; i < kSize; i++) slots_[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool push(const Row &row)
    {
        size_t pos = tail_.load(std::memory_order_relaxed);
        Slot *slot;
        for (;;) {
            slot = &slots_[pos & kMask];
            size_t seq = slot->sequence.load(std::memory_order_acquire);
            auto diff = (intptr_t)seq - (intptr_t)pos;
            if (diff == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (diff < 0) {
                return false;  // full
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
        slot->row = row;
        slot->sequence.store(pos + 1, std::memory_order_release);
        return true;
    }

    bool pop(Row &row)
    {
        size_t pos = head_.load(std::memory_order_relaxed);
        Slot *slot;
        for (;;) {
            slot = &slots_[pos & kMask];
            size_t seq = slot->sequence.load(std::memory_order_acquire);
            auto diff = (intptr_t)seq - (intptr_t)(pos + 1);
            if (diff == 0) {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (diff < 0) {
                return false;  // empty
            } else {
                pos = head_.load(std::memory_order_relaxed);
            }
        }
        row = slot->row;
        slot->sequence.store(pos + kMask + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr size_t kSize = CONSOLE_QUEUE_SIZE;
    static constexpr size_t kMask = kSize - 1;
    static_assert((kSize & kMask) == 0, "the queue size is a power of two");

    alignas(64) std::atomic<size_t> tail_{0};
    alignas(64) std::atomic<size_t> head_{0};
    Slot slots_[kSize];
};

RowQueue &queue()
{
    static RowQueue *q = new RowQueue;  // never destroyed: threads may post during exit
    return *q;
}

std::atomic<long> g_lost{0};
std::atomic<int64_t> g_counts[4];

std::shared_mutex g_hookmutex;  // posters share it; installing a hook waits for them
std::atomic<bool> g_hookset{false};
console_hook g_hookfn = nullptr;
void *g_hookarg = nullptr;

std::mutex g_drainmutex;  // one drain at a time; also guards the sink
console_sink g_sinkfn = nullptr;
void *g_sinkarg = nullptr;



const char *source_of(object *obj);

// Without a console window each row is one line of standard output.
void write_row(const console_row &row)
{
    if (row.source && row.source[0]) {
        fputs(row.source, stdout);
        fputs(": ", stdout);
    }
    size_t len = strlen(row.text);
    fwrite(row.text, 1, len, stdout);
    if (len == 0 || row.text[len - 1] != '\n') fputc('\n', stdout);
}

void hand_on(const console_row &row)
{
    if (g_sinkfn)
        g_sinkfn(g_sinkarg, &row);
    else
        write_row(row);
}

bool run_hook(const console_row &row)
{
    if (!g_hookset.load(std::memory_order_acquire)) return false;
    std::shared_lock lock(g_hookmutex);
    return g_hookfn && g_hookfn(g_hookarg, &row) != 0;
}

}  // namespace

void object_poststring(object *obj, long kind, long flags, const char *text)
{
    if (!text) text = "";
    if (kind < POST_KIND_POST || kind > POST_KIND_BUG) kind = POST_KIND_POST;
    if (kind != POST_KIND_POST) g_counts[kind].fetch_add(1, std::memory_order_relaxed);

    console_row view{obj, source_of(obj), kind, flags, text};
    if (ruv_getmirrortoconsole()) cpost("%s\n", text);
    if (run_hook(view)) return;

    Row row;
    row.obj = obj;
    row.source = view.source;
    row.kind = kind;
    row.flags = flags;
    row.heaptext = nullptr;
    size_t len = strlen(text);
    if (len < kInlineText) {
        memcpy(row.inlinetext, text, len + 1);
    } else {
        row.heaptext = static_cast<char *>(malloc(len + 1));
        if (row.heaptext) {
            memcpy(row.heaptext, text, len + 1);
        } else {  // keep what fits rather than lose the row
            memcpy(row.inlinetext, text, kInlineText - 1);
            row.inlinetext[kInlineText - 1] = 0;
        }
    }
    if (!queue().push(row)) {
        free(row.heaptext);
        g_lost.fetch_add(1, std::memory_order_relaxed);
    }
}

void console_sethook(console_hook fn, void *arg)
{
    std::unique_lock lock(g_hookmutex);
    g_hookfn = fn;
    g_hookarg = arg;
    g_hookset.store(fn != nullptr, std::memory_order_release);
}

void console_gethook(console_hook *fn, void **arg)
{
    std::shared_lock lock(g_hookmutex);
    if (fn) *fn = g_hookfn;
    if (arg) *arg = g_hookarg;
}

void console_setsink(console_sink fn, void *arg)
{
    std::lock_guard lock(g_drainmutex);
    g_sinkfn = fn;
    g_sinkarg = arg;
}

long console_drain(void)
{
    std::lock_guard lock(g_drainmutex);
    long taken = 0;
    Row row;
    // Bounded, so that threads that keep posting cannot hold the main thread here.
    while (taken < CONSOLE_QUEUE_SIZE && queue().pop(row)) {
        hand_on(console_row{row.obj, row.source, row.kind, row.flags, row.text()});
        free(row.heaptext);
        taken++;
    }
    if (long lost = g_lost.exchange(0, std::memory_order_relaxed)) {
        char text[64];
        snprintf(text, sizeof text, "%ld rows were lost", lost);
        hand_on(console_row{nullptr, "console", POST_KIND_WARNING, POST_FLAGS_TEXT, text});
    }
    if (!g_sinkfn) fflush(stdout);
    return taken;
}

int64_t console_rowcount(long kind)
{
    if (kind < POST_KIND_ERROR || kind > POST_KIND_BUG) return 0;
    return g_counts[kind].load(std::memory_order_relaxed);
}

void ruvwindowcontroller_showstandalone(void) {}

void object_consolepurge(object *) {}

symbol *console_sourcename(object *obj)
{
    static symbol *s_empty = gensym("");
    if (!obj || object_isnogood(obj)) return s_empty;
    static symbol *s_postname = gensym("postname");
    if (method m = zgetfn(obj, s_postname)) {
        symbol *name = nullptr;
        reinterpret_cast<void (*)(object *, symbol **)>(m)(obj, &name);
        if (name && name->name && name->name[0]) return name;
    }
    symbol *cls = object_classname(obj);
    return (cls && cls->name) ? cls : s_empty;
}

namespace {
const char *source_of(object *obj)
{
    return console_sourcename(obj)->name;
}
}  // namespace
