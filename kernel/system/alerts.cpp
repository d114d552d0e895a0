// Modal alerts through the platform glue, shown on the main thread only; a warning
// from another thread waits in one buffer for the main thread. Without the glue (no
// display) an alert posts its text and answers its first button.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"
#include "ruv/systhread.h"
#include "ruv/translation.h"

extern "C" {
// Weak, so the program still links when nothing defines this function; its address is then null,
// which show() tests before it calls.
__attribute__((weak)) long cocoa_utils_advise(void *window, const char *message, const char *informative,
                                              const char *button1, const char *button2, const char *button3,
                                              long enable1, long enable2, long enable3);
}

char g_ruv_advise_nocancel = 0;

namespace {

// Both limits count characters without the closing zero, so 255 here goes with a 256-byte buffer.
constexpr size_t kAlertChars = 255;
constexpr size_t kSheetChars = 2047;

// Formats the translated text and cuts it at limit bytes. The arguments are read by the translated
// format, so a translation must keep the same conversions in the same order. A null format gives
// an empty string.
std::string format_bounded(size_t limit, const char *format, va_list ap)
{
    std::string out(limit + 1, '\0');
    if (!format) return std::string();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::vsnprintf(out.data(), out.size(), str_tr(format), ap);
#pragma GCC diagnostic pop
    // vsnprintf returns the length the whole text would have had, not what it wrote. With a limit
    // of 255 and a 300-character text, n is 300 and the string is cut to 255; a negative n, a
    // formatting error, gives an empty string.
    out.resize(n < 0 ? 0 : std::min(static_cast<size_t>(n), limit));
    return out;
}

short show(void *window, const char *message, const char *informative, const char *b1, const char *b2,
           const char *b3, bool e1, bool e2, bool e3)
{
    if (cocoa_utils_advise)
        return static_cast<short>(
            cocoa_utils_advise(window, message, informative ? informative : "", b1, b2, b3, e1, e2, e3));
    // Only the message is posted here; the informative text and the button names are dropped.
    post_deliver_text(nullptr, POST_KIND_POST, message);
    return 1;
}

// The warning that waits for the main thread.
std::mutex g_deferred_lock;
// An empty first byte means the slot is free. ouchstring fills it and show_deferred empties it,
// both under g_deferred_lock.
char g_deferred[kAlertChars + 1] = "";

void show_deferred(void *, symbol *, long, atom *)
{
    // A private copy lets the lock go before the modal alert opens; otherwise another thread
    // calling ouchstring would block until the user answered.
    char text[kAlertChars + 1];
    {
        std::lock_guard<std::mutex> hold(g_deferred_lock);
        std::memcpy(text, g_deferred, sizeof text);
    }
    // The text is shown as it is: never read as a format again.
    ouchstring("%s", text);
    // The slot is freed only after the alert has closed, so warnings sent from other threads while
    // it is up are dropped rather than queued behind it.
    std::lock_guard<std::mutex> hold(g_deferred_lock);
    g_deferred[0] = 0;
}

}  // namespace

void ouchstring(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::string message = format_bounded(kAlertChars, format, ap);
    va_end(ap);
    // The main thread shows its alert at once and never touches the slot, which is why
    // show_deferred can call back into this function.
    if (systhread_ismainthread()) {
        show(nullptr, message.c_str(), "", str_tr("OK"), nullptr, nullptr, true, false, false);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_deferred_lock);
        // A full slot means a show_deferred call is already on its way or running, so this warning
        // is dropped and no second call is queued.
        if (g_deferred[0]) return;
        // An empty message is stored as one space, because an empty string would mark the slot as
        // free.
        std::snprintf(g_deferred, sizeof g_deferred, "%s", message.empty() ? " " : message.c_str());
    }
    defer(nullptr, reinterpret_cast<method>(show_deferred), nullptr, 0, nullptr);
}

short advise(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::string message = format_bounded(kAlertChars, format, ap);
    va_end(ap);
    return show(nullptr, message.c_str(), "", str_tr("Yes"), str_tr("No"), str_tr("Cancel"), true, true,
                true);
}

short advise_explain(const char *message, const char *informative, const char *b1, const char *b2,
                     const char *b3)
{
    // 0 tells the caller that nothing was shown; it differs from 1, the answer given without the
    // glue.
    if (!message) return 0;
    return show(nullptr, message, informative, b1, b2, b3, true, true, true);
}

namespace {

// Asks the window object for its system window; a null object gives null, and the alert then
// belongs to no window.
void *system_window(object *window)
{
    return window ? object_method(window, gensym("getsyswind")) : nullptr;
}

}  // namespace

short wind_advise(object *window, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::string message = format_bounded(kSheetChars, format, ap);
    va_end(ap);
    return show(system_window(window), message.c_str(), "", str_tr("Save"), str_tr("Cancel"),
                str_tr("Don't Save"), !g_ruv_advise_nosave, true, true);
}

short wind_advise_explain(object *window, const char *message, const char *informative, const char *b1,
                          const char *b2, const char *b3)
{
    if (!message) return 0;
    return show(system_window(window), message, informative, b1, b2, b3, true, true, true);
}

void wind_nocancel(void)
{
    g_ruv_advise_nocancel = 1;
}

// After this call wind_advise passes its Save button as disabled, while Cancel and Don't Save stay
// enabled.
void wind_nosave(void)
{
    g_ruv_advise_nosave = 1;
}

void memouch(void)
{
    ouchstring("Out of memory");
}

void readerror(const char *name)
{
    error("%s: read failed", name ? name : "");
}
