// Many notifications sent one after another as one walk of the kept client lists.
#pragma once

namespace ruv_registry {

// While a NotifyBatch lives on a thread, the notifications that thread sends walk
// the kept client lists as one walk: the walk counts itself among the walkers once,
// at the start, instead of at every notification, and lists retired meanwhile are
// freed when it ends (or later, when other walks are still under way). For a
// caller that notifies for many objects in a row, such as a tick of many
// parameters. What the clients hear and when is as without it.
class NotifyBatch {
public:
    NotifyBatch();
    ~NotifyBatch();
    NotifyBatch(const NotifyBatch &) = delete;
    NotifyBatch &operator=(const NotifyBatch &) = delete;
};

}  // namespace ruv_registry
