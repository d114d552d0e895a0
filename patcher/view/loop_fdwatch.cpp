// File-descriptor watches on the toolkit's message loop, exported for the libraries the
// program opens at run time.
#include "patcher/view/loop_fdwatch.h"

#include <juce_events/juce_events.h>

#include <unordered_set>

namespace {

// The toolkit asserts on a descriptor registered twice or removed unregistered.
std::unordered_set<int> &watched()
{
    static std::unordered_set<int> fds;
    return fds;
}

}  // namespace

void ruv_loop_watchfd(int fd, short events, void (*ready)(int fd, void *context), void *context)
{
    if (fd < 0 || !ready) return;
    if (!watched().insert(fd).second) juce::LinuxEventLoop::unregisterFdCallback(fd);
    juce::LinuxEventLoop::registerFdCallback(
        fd, [ready, context](int f) { ready(f, context); }, events);
}

void ruv_loop_unwatchfd(int fd)
{
    if (watched().erase(fd) == 0) return;
    juce::LinuxEventLoop::unregisterFdCallback(fd);
}
