// Console posting: formats into a bounded buffer on the caller's stack and hands
// the finished text to the console and, for posts and errors, to the listeners.
#include "ruv/post.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "kernel/sched/postsink.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace {

std::atomic<int64_t> g_errorcount{0};
std::atomic<post_obtrusive_fn> g_obtrusive{nullptr};
constinit std::atomic<const PostSink *> g_sink{nullptr};

// POST_BUFSIZE bytes for the formatter plus one that is always 0.
struct PostBuffer {
    char text[POST_BUFSIZE + 1];
};

void format(PostBuffer &buf, const char *fmt, va_list ap)
{
    buf.text[POST_BUFSIZE] = 0;
    if (!fmt) {
        buf.text[0] = 0;
        return;
    }
    // Posted texts are translated as formats; a translated format asks for the same
    // arguments as the English one, and the form stays bounded.
    if (vsnprintf(buf.text, POST_BUFSIZE, str_tr(fmt), ap) < 0) buf.text[POST_BUFSIZE - 1] = 0;
}

// Trailing line ends are not part of a row; taking them off the formatter's own
// buffer lets the console, the listeners and the mirror see the same text.
void strip_line_ends(char *text)
{
    size_t len = strlen(text);
    while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n')) text[--len] = 0;
}

// The formatted text is finished: it goes on as text and is never a format again.
// Its line ends are already off.
void deliver(object *obj, long kind, const char *text)
{
    postsink_string(obj, kind, POST_FLAGS_TEXT, text);
    switch (kind) {
        case POST_KIND_POST:
            post_dispatch(obj, text);
            break;
        case POST_KIND_ERROR:
            error_dispatch(obj, text);
            g_errorcount.fetch_add(1, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

}  // namespace

void post_deliver_text(object *obj, long kind, const char *text)
{
    if (!text) return;
    // The caller's text is never written: a text with line ends to take off goes
    // on as a copy.
    size_t len = strlen(text);
    if (len == 0 || (text[len - 1] != '\r' && text[len - 1] != '\n')) {
        deliver(obj, kind, text);
        return;
    }
    std::unique_ptr<char[]> copy(new (std::nothrow) char[len + 1]);
    if (!copy) return;
    memcpy(copy.get(), text, len + 1);
    strip_line_ends(copy.get());
    deliver(obj, kind, copy.get());
}

#define RUV_FORMAT_AND(fmt, action) \
    do {                            \
        PostBuffer buf_;            \
        va_list ap_;                \
        va_start(ap_, fmt);         \
        format(buf_, fmt, ap_);     \
        va_end(ap_);                \
        action(buf_.text);          \
    } while (0)

void post(const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [](char *t) {
        strip_line_ends(t);
        deliver(nullptr, POST_KIND_POST, t);
    });
}

void error(const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [](char *t) {
        strip_line_ends(t);
        deliver(nullptr, POST_KIND_ERROR, t);
    });
}

void warn(const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [](char *t) {
        strip_line_ends(t);
        deliver(nullptr, POST_KIND_WARNING, t);
    });
}

void bug(const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [](char *t) {
        strip_line_ends(t);
        deliver(nullptr, POST_KIND_BUG, t);
    });
}

void object_post(object *obj, const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [obj](char *t) {
        strip_line_ends(t);
        deliver(obj, POST_KIND_POST, t);
    });
}

void object_error(object *obj, const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [obj](char *t) {
        strip_line_ends(t);
        deliver(obj, POST_KIND_ERROR, t);
    });
}

void object_warn(object *obj, const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [obj](char *t) {
        strip_line_ends(t);
        deliver(obj, POST_KIND_WARNING, t);
    });
}

void object_bug(object *obj, const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [obj](char *t) {
        strip_line_ends(t);
        deliver(obj, POST_KIND_BUG, t);
    });
}

void object_error_obtrusive(object *obj, const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, [obj](char *t) {
        strip_line_ends(t);
        post_obtrusive_fn shown = g_obtrusive.load(std::memory_order_acquire);
        if (!(obj && shown && shown(obj, t))) deliver(obj, POST_KIND_ERROR, t);
    });
}

void post_setobtrusivehandler(post_obtrusive_fn fn)
{
    g_obtrusive.store(fn, std::memory_order_release);
}

void cpost(const char *fmt, ...)
{
    RUV_FORMAT_AND(fmt, cocoa_utils_outputdebugstring);
}

void poststring(const char *s)
{
    if (s) post("%s", s);
}

void postatom(const atom *a)
{
    if (!a) return;
    // One atom's text may run to 32,767 characters (plus its blank and the zero);
    // postatom is no real-time path, so the room comes from the heap.
    constexpr size_t kRoom = 32767 + 8;
    std::unique_ptr<char[]> text(new (std::nothrow) char[kRoom]);
    if (!text) return;
    text[0] = 0;
    appendatom(a, text.get());
    // The atom's text ends with the blank that separates atoms; the row does not.
    size_t len = strlen(text.get());
    if (len > 0 && text[len - 1] == ' ') text[--len] = 0;
    if (len > 0) post("%s", text.get());
}

void xsetpost(void)
{
    post("\n");
}

void post_displayrecent(void)
{
    bug("post_displayrecent: deprecated and no longer supported");
}

void post_init(void) {}

void post_getpos(short *x, short *y)
{
    if (x) *x = 0;
    if (y) *y = 0;
}

void post_mayshow(void)
{
    if (g_ruv_startupwind) postsink_showstandalone();
}

void postsink_set(const PostSink *sink)
{
    g_sink.store(sink, std::memory_order_release);
}

void postsink_string(object *obj, long kind, long flags, const char *text)
{
    if (const PostSink *sink = g_sink.load(std::memory_order_acquire)) {
        sink->poststring(obj, kind, flags, text);
        return;
    }
    std::fprintf(stdout, "%s\n", text ? text : "");
    std::fflush(stdout);
}

void postsink_purge(object *obj)
{
    if (const PostSink *sink = g_sink.load(std::memory_order_acquire)) sink->purge(obj);
}

void postsink_showstandalone()
{
    if (const PostSink *sink = g_sink.load(std::memory_order_acquire)) sink->showstandalone();
}

void postsink_showoutput(object *obj)
{
    if (const PostSink *sink = g_sink.load(std::memory_order_acquire)) sink->showoutput(obj);
}

symbol *postsink_sourcename(object *obj)
{
    if (const PostSink *sink = g_sink.load(std::memory_order_acquire)) return sink->sourcename(obj);
    return gensym("");
}

int64_t errorcount_get(void)
{
    return g_errorcount.load(std::memory_order_relaxed);
}

void errorcount_set(int64_t n)
{
    g_errorcount.store(n, std::memory_order_relaxed);
}
