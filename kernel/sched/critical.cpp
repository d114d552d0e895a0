// Critical regions: recursive mutexes, with one default region shared by the
// whole process (the global scheduler polls under it).
#include <pthread.h>

#include <mutex>
#include <new>

#include "ruv/systhread.h"

struct _critical {
    pthread_mutex_t m;
};

namespace {

_critical *g_default = nullptr;
std::once_flag g_default_once;

bool init_recursive(_critical *c)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int err = pthread_mutex_init(&c->m, &attr);
    pthread_mutexattr_destroy(&attr);
    return err == 0;
}

void make_default()
{
    // Lives until the end of the process: regions are entered until the very end.
    static _critical region;
    if (init_recursive(&region)) g_default = &region;
}

bool is_default_request(critical c)
{
    return c == nullptr || c == reinterpret_cast<critical>(-1);
}

_critical *resolve(critical c)
{
    return is_default_request(c) ? critical_getdefault() : c;
}

}  // namespace

critical critical_getdefault(void)
{
    std::call_once(g_default_once, make_default);
    return g_default;
}

void critical_new(critical *c)
{
    if (!c) return;
    auto *region = new (std::nothrow) _critical;
    if (region && !init_recursive(region)) {
        delete region;
        region = nullptr;
    }
    *c = region;
}

void critical_free(critical c)
{
    if (is_default_request(c) || c == critical_getdefault()) return;
    pthread_mutex_destroy(&c->m);
    delete c;
}

void critical_enter(critical c)
{
    if (_critical *r = resolve(c)) pthread_mutex_lock(&r->m);
}

void critical_exit(critical c)
{
    if (_critical *r = resolve(c)) pthread_mutex_unlock(&r->m);
}

short critical_tryenter(critical c)
{
    _critical *r = resolve(c);
    return r ? (short)pthread_mutex_trylock(&r->m) : (short)-1;
}
