// Post and error listeners: objects that receive every posted text (or every
// error) as a "list" message, led by "name:" of the posting object; and the error
// subscribers, which receive every posted error as the message "error".
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/sched/postsink.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"

namespace {

// Texts longer than this reach listeners cut (the atom count of a message is a short).
constexpr size_t kMaxListenerText = 16383;

struct Listeners {
    std::mutex mutex;
    std::vector<object *> objects;
    std::atomic<size_t> count{0};
};

Listeners &post_listeners()
{
    static Listeners *l = new Listeners;
    return *l;
}

Listeners &error_listeners()
{
    static Listeners *l = new Listeners;
    return *l;
}

// A listener that posts in turn must not start another round on the same thread.
thread_local int t_dispatching = 0;
thread_local int t_subscribers_busy = 0;

// Error subscribers hear at most this many atoms, the source's name included.
constexpr short kMaxSubscriberAtoms = 256;

Listeners &error_subscribers()
{
    static Listeners *l = new Listeners;
    return *l;
}

// The listeners as they are now, so that one may come or go while the others hear.
std::vector<object *> snapshot(Listeners &l)
{
    std::lock_guard lock(l.mutex);
    return l.objects;
}

// The text listeners get: at most kMaxListenerText bytes of it.
std::string clipped(const char *text)
{
    std::string body(text ? text : "");
    if (body.size() > kMaxListenerText) body.resize(kMaxListenerText);
    return body;
}

// Subscribers hear the source under the name the console shows for it.
void dispatch_to_subscribers(object *obj, const char *text)
{
    Listeners &l = error_subscribers();
    if (l.count.load(std::memory_order_acquire) == 0 || t_subscribers_busy) return;
    const std::vector<object *> targets = snapshot(l);
    if (targets.empty()) return;

    const std::string body = clipped(text);
    // Room for every word the conversion could make; only the first ones are kept.
    std::vector<atom> words(body.size() + 2);
    short count = 0;
    text_toatoms(body.c_str(), &count, words.data());
    std::vector<atom> av;
    av.reserve(kMaxSubscriberAtoms);
    if (obj) {
        char prefix[512];
        std::snprintf(prefix, sizeof prefix, "%s:", postsink_sourcename(obj)->name);
        atom a;
        atom_setsym(&a, gensym(prefix));
        av.push_back(a);
    }
    for (short i = 0; i < count && av.size() < static_cast<size_t>(kMaxSubscriberAtoms); ++i)
        av.push_back(words[i]);

    ++t_subscribers_busy;
    symbol *error_sym = gensym("error");
    for (object *listener : targets)
        if (!object_isnogood(listener))
            object_method_typed(listener, error_sym, static_cast<long>(av.size()), av.data(), nullptr);
    --t_subscribers_busy;
}

void add(Listeners &l, object *o)
{
    if (!o) return;
    std::lock_guard lock(l.mutex);
    for (object *x : l.objects)
        if (x == o) return;
    l.objects.push_back(o);
    l.count.store(l.objects.size(), std::memory_order_release);
}

void remove(Listeners &l, object *o)
{
    std::lock_guard lock(l.mutex);
    for (auto it = l.objects.begin(); it != l.objects.end(); ++it)
        if (*it == o) {
            l.objects.erase(it);
            break;
        }
    l.count.store(l.objects.size(), std::memory_order_release);
}

void dispatch(Listeners &l, object *obj, const char *text)
{
    if (l.count.load(std::memory_order_acquire) == 0 || t_dispatching) return;
    const std::vector<object *> targets = snapshot(l);
    if (targets.empty()) return;

    const std::string body = clipped(text);
    std::vector<atom> av(body.size() + 2);
    long offset = 0;
    if (obj) {
        symbol *name = object_isnogood(obj) ? nullptr : object_classname(obj);
        std::string prefix = std::string(name && name->name ? name->name : "") + ":";
        atom_setsym(&av[0], gensym(prefix.c_str()));
        offset = 1;
    }
    short count = 0;
    text_toatoms(body.c_str(), &count, av.data() + offset);
    long ac = offset + count;
    if (ac == 0) return;

    ++t_dispatching;
    for (object *listener : targets)
        if (!object_isnogood(listener)) object_method_typed(listener, gensym("list"), ac, av.data(), nullptr);
    --t_dispatching;
}

}  // namespace

void post_addlistener(object *listener)
{
    add(post_listeners(), listener);
}
void post_removelistener(object *listener)
{
    remove(post_listeners(), listener);
}
void error_addlistener(object *listener)
{
    add(error_listeners(), listener);
}
void error_removelistener(object *listener)
{
    remove(error_listeners(), listener);
}

void post_dispatch(object *obj, const char *text)
{
    dispatch(post_listeners(), obj, text);
}
void error_dispatch(object *obj, const char *text)
{
    dispatch(error_listeners(), obj, text);
    dispatch_to_subscribers(obj, text);
}

void error_subscribe(object *x)
{
    add(error_subscribers(), x);
}

void error_unsubscribe(object *x)
{
    remove(error_subscribers(), x);
}
