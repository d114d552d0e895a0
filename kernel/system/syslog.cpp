// The system log (standard error on Linux) and the application switches that
// the kernel's posting and registration code read.
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "ruv/post.h"

char g_ruv_debug = 0;
char g_ruv_advise_nosave = 0;
char g_ruv_startupwind = 0;

namespace {
std::atomic<char> g_mirrortoconsole{0};

// One entry is one write, so entries from different threads never interleave
// inside a line; a missing line end is added so that entries stay lines.
void write_entry(const char *text)
{
    if (!text) return;
    size_t len = strlen(text);
    char newline = '\n';
    iovec parts[2] = {{const_cast<char *>(text), len}, {&newline, 1}};
    int count = (len > 0 && text[len - 1] == '\n') ? 1 : 2;
    size_t total = len + (count == 2 ? 1 : 0);
    size_t done = 0;
    while (done < total) {
        ssize_t n = writev(STDERR_FILENO, parts, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += (size_t)n;
        // Partial write: move the vector on past what went out.
        size_t skip = (size_t)n;
        int i = 0;
        while (i < count && skip >= parts[i].iov_len) skip -= parts[i++].iov_len;
        if (i == count) break;
        parts[i].iov_base = static_cast<char *>(parts[i].iov_base) + skip;
        parts[i].iov_len -= skip;
        for (int k = i; k < count; k++) parts[k - i] = parts[k];
        count -= i;
    }
}
}  // namespace

void cocoa_utils_outputdebugstring(const char *text)
{
    write_entry(text);
}

void hate(const char *text)
{
    write_entry(text);
}

void ruv_setmirrortoconsole(char on)
{
    g_mirrortoconsole.store(on ? 1 : 0, std::memory_order_relaxed);
}

char ruv_getmirrortoconsole(void)
{
    return g_mirrortoconsole.load(std::memory_order_relaxed);
}
