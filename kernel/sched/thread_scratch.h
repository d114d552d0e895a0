// Per-thread scratch tables made on a thread's first use of them rather than when the
// thread starts: every thread the program starts (timers, workers, file readers) had
// to clear the large ones, though most never format text or paint.
#pragma once

#include <cstddef>

namespace ruv_thread {

// N value-initialised items of T for the calling thread, the same ones on each call;
// Tag tells apart two tables of the same shape. The pointer itself has no destructor,
// so a destructor that runs late in the thread's exit still finds the table; the
// cleaner frees it when the thread ends.
template <typename Tag, typename T, std::size_t N>
T *scratch()
{
    thread_local T *items = nullptr;
    if (items) return items;
    struct Cleaner {
        ~Cleaner()
        {
            delete[] items;
            items = nullptr;
        }
    };
    items = new T[N]();
    thread_local Cleaner cleaner;
    (void)cleaner;
    return items;
}

}  // namespace ruv_thread
