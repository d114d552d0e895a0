// Notifications and method look-ups while what they read changes: a look-up that has
// found a method's entry keeps a whole entry when the class replaces the method, and
// on several threads at once, with clients attached and detached, methods added to a
// class and methods of an object's own added and removed, every notification reaches
// every client that stays attached exactly once and every look-up finds the method
// that stays. Built into the kernel tests, and into the kernel's own program under the
// thread sanitizer (kernel_tsan_tests), which `make test` builds and runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "support/test_atoms.h"

namespace {

using ruvtest::as_method;

struct Listener {
    object ob;
    std::atomic<long> heard;
};

void *listener_notify(Listener *x, symbol *, symbol *, void *, void *)
{
    x->heard.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}
void listener_extra(Listener *, long) {}
void listener_other(Listener *, double) {}
void *no_new()
{
    return nullptr;
}

ruvclass *listener_class(const char *name)
{
    ruvclass *c = class_new(name, as_method(no_new), nullptr, sizeof(Listener), nullptr, 0);
    class_addmethod(c, as_method(listener_notify), "notify", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    return c;
}

Listener *make(ruvclass *c)
{
    auto *x = static_cast<Listener *>(object_alloc(c));
    x->heard.store(0);
    return x;
}

// A class of `methods` methods named m0, m1...; registered ones answer from their
// method objects, others by a walk of their list.
ruvclass *numbered_class(const char *name, int methods, bool registered)
{
    ruvclass *c = class_new(name, as_method(no_new), nullptr, sizeof(Listener), nullptr, 0);
    for (int i = 0; i < methods; i++)
        class_addmethod(c, as_method(listener_extra), ("m" + std::to_string(i)).c_str(), atomtype_long, 0);
    if (registered) class_register(gensym("nobox"), c);
    return c;
}

// Runs the workers until every notifier is done, then joins them.
class Crew {
public:
    void notifier(std::function<void()> f) { notifiers_.emplace_back(std::move(f)); }
    void worker(std::function<void()> f)
    {
        workers_.emplace_back([this, f = std::move(f)] {
            while (!done_.load(std::memory_order_acquire)) f();
        });
    }
    void join()
    {
        for (auto &t : notifiers_) t.join();
        done_.store(true, std::memory_order_release);
        for (auto &t : workers_) t.join();
    }

private:
    std::atomic<bool> done_{false};
    std::vector<std::thread> notifiers_, workers_;
};

}  // namespace

// A look-up on another thread may hold the entry it found while the method is
// replaced: that entry stays whole (the old function with the old types) until the
// class goes, and later look-ups find the new one.
TEST(ConcurrentLookup, AnEntryFoundStaysWholeWhenTheClassReplacesItsMethod)
{
    struct Case {
        const char *name;
        int methods;
        bool registered;
    };
    for (const Case &k :
         {Case{"concurrent_lookup_listed", 4, false}, Case{"concurrent_lookup_tabled", 40, true}}) {
        SCOPED_TRACE(k.name);
        ruvclass *c = numbered_class(k.name, k.methods, k.registered);
        symbol *sel = gensym("m1");
        messlist *found = class_mess(c, sel);
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->fn, as_method(listener_extra));
        class_addmethod(c, as_method(listener_other), "m1", atomtype_float, 0);
        EXPECT_EQ(found->sel, sel);
        EXPECT_EQ(found->fn, as_method(listener_extra));
        EXPECT_EQ(found->types[0], atomtype_long);
        messlist *now = class_mess(c, sel);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->fn, as_method(listener_other));
        EXPECT_EQ(now->types[0], atomtype_float);
        Listener *x = make(c);
        EXPECT_EQ(zgetfn(x, sel), as_method(listener_other));
        EXPECT_EQ(object_getmethod(x, sel), as_method(listener_other));
        object_free(x);
        class_free(c);
    }
}

// A class and its aliases, none yet with method objects, first looked up on several
// threads at once: every thread finds the one method object of each selector.
TEST(ConcurrentLookup, AClassAndItsAliasesFirstLookedUpOnSeveralThreadsShareOneTable)
{
    for (int round = 0; round < 10; round++) {
        const std::string name = "concurrent_lookup_aliased" + std::to_string(round);
        ruvclass *c = numbered_class(name.c_str(), 40, true);
        std::vector<ruvclass *> classes{c};
        for (const char *suffix : {"_a", "_b"}) {
            symbol *alias = gensym((name + suffix).c_str());
            ASSERT_EQ(class_alias(c, alias), 0);
            classes.push_back(class_getifloaded(gensym("nobox"), alias));
            ASSERT_NE(classes.back(), nullptr);
        }
        std::vector<std::vector<object *>> found(6);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < found.size(); t++)
            threads.emplace_back([&, t] {
                ruvclass *k = classes[t % classes.size()];
                for (int i = 0; i < 40; i += 3)
                    found[t].push_back(class_getmethod_object(k, gensym(("m" + std::to_string(i)).c_str())));
                Listener *x = make(k);
                found[t].push_back(zgetfn(x, gensym("m4")) == as_method(listener_extra)
                                       ? class_getmethod_object(k, gensym("m4"))
                                       : nullptr);
                object_free(x);
            });
        for (auto &t : threads) t.join();
        for (size_t t = 0; t < found.size(); t++) {
            ASSERT_EQ(found[t].size(), found[0].size());
            for (size_t i = 0; i < found[t].size(); i++) {
                EXPECT_NE(found[t][i], nullptr);
                EXPECT_EQ(found[t][i], found[0][i]) << "thread " << t << ", look-up " << i;
            }
        }
        for (ruvclass *k : classes) EXPECT_EQ(k->methodobjects, c->methodobjects);
    }
}

TEST(ConcurrentLookup, ClientsAndMethodsChangeWhileOtherThreadsNotifyAndLookUp)
{
    constexpr int kNotifiers = 3, kRounds = 3000, kStaying = 8, kComing = 24, kGrown = 200;
    static ruvclass *stay_class = listener_class("concurrent_lookup_staying");
    static ruvclass *come_class = listener_class("concurrent_lookup_coming");
    static ruvclass *grown_class = listener_class("concurrent_lookup_grown");
    symbol *ns = gensym("concurrent_lookup"), *name = gensym("sender");
    symbol *message = gensym("changed"), *notify = gensym("notify"), *own = gensym("own_method");
    std::vector<symbol *> grown_names;
    for (int i = 0; i < kGrown; i++) grown_names.push_back(gensym(("grown_" + std::to_string(i)).c_str()));

    Listener *sender = make(stay_class);
    ASSERT_EQ(object_register(ns, name, sender), sender);
    std::vector<Listener *> staying, coming;
    for (int i = 0; i < kStaying; i++) {
        staying.push_back(make(stay_class));
        ASSERT_EQ(object_attach(ns, name, staying.back()), sender);
    }
    for (int i = 0; i < kComing; i++) coming.push_back(make(come_class));
    // An object that gains and loses a method of its own, and one whose class grows.
    Listener *owner = make(come_class);
    Listener *grown = make(grown_class);
    const method notify_fn = as_method(listener_notify);

    // Look-ups that found something else, by what was asked.
    enum Asked { kGrownAdded, kGrownGetmethod, kGrownZgetfn, kOwner, kStayingGetmethod, kAskedCount };
    std::atomic<long> wrong[kAskedCount] = {};
    Crew crew;
    for (int t = 0; t < kNotifiers; t++)
        crew.notifier([&] {
            for (int i = 0; i < kRounds; i++) object_notify(sender, message, nullptr);
        });
    crew.worker([&] {
        for (Listener *c : coming) object_attach(ns, name, c);
        for (Listener *c : coming) object_detach(ns, name, c);
    });
    crew.worker([&] {
        object_addmethod(owner, as_method(listener_extra), "own_method", atomtype_long, 0);
        object_attach(ns, name, owner);
        object_detach(ns, name, owner);
        object_deletemethod(owner, own);
    });
    std::atomic<int> grown_count{0};
    crew.worker([&] {
        const int i = grown_count.load(std::memory_order_relaxed);
        if (i < kGrown) {
            class_addmethod(grown_class, as_method(listener_extra), grown_names[i]->name, atomtype_long, 0);
            grown_count.store(i + 1, std::memory_order_release);
        } else {
            std::this_thread::yield();
        }
    });
    crew.worker([&] {
        // What a class gained is found once the adding is done; what it had stays.
        const int known = grown_count.load(std::memory_order_acquire);
        for (int i = 0; i < known; i++)
            if (zgetfn(grown, grown_names[i]) != as_method(listener_extra)) wrong[kGrownAdded]++;
        if (object_getmethod(grown, notify) != notify_fn) wrong[kGrownGetmethod]++;
        if (zgetfn(grown, notify) != notify_fn) wrong[kGrownZgetfn]++;
        if (object_getmethod(owner, notify) != notify_fn) wrong[kOwner]++;
        if (object_getmethod(staying[0], notify) != notify_fn) wrong[kStayingGetmethod]++;
    });
    crew.join();

    for (int k = 0; k < kAskedCount; k++) EXPECT_EQ(wrong[k].load(), 0) << "look-up " << k;
    for (Listener *c : staying) EXPECT_EQ(c->heard.load(), kNotifiers * kRounds);
    for (int i = 0; i < kGrown && i < grown_count.load(); i++)
        EXPECT_EQ(zgetfn(grown, grown_names[i]), as_method(listener_extra)) << grown_names[i]->name;

    // Once the changes are over, a notification reaches exactly the clients attached.
    for (Listener *c : staying) c->heard.store(0);
    for (Listener *c : coming) c->heard.store(0);
    object_attach(ns, name, coming[0]);
    object_notify(sender, message, nullptr);
    for (Listener *c : staying) EXPECT_EQ(c->heard.load(), 1);
    EXPECT_EQ(coming[0]->heard.load(), 1);
    for (int i = 1; i < kComing; i++) EXPECT_EQ(coming[i]->heard.load(), 0);

    object_free(sender);
    for (Listener *c : staying) object_free(c);
    for (Listener *c : coming) object_free(c);
    object_free(owner);
    object_free(grown);
}

// Classes set up on several threads at once, each thread also looking up the methods
// and attribute labels of the classes the others have finished: every class keeps
// its methods in the order added, each with its object, and each attribute the label
// it was given.
TEST(ConcurrentLookup, ClassesSetUpOnSeveralThreadsAtOnceKeepTheirMethodsAndAttributes)
{
    constexpr int kThreads = 4, kClasses = 12, kMethods = 40, kAttrs = 3;
    std::vector<symbol *> selectors;
    for (int i = 0; i < kMethods; i++) selectors.push_back(gensym(("m" + std::to_string(i)).c_str()));
    std::vector<std::atomic<ruvclass *>> made(kThreads * kClasses);
    std::atomic<long> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kClasses; i++) {
                const std::string name = "concurrent_setup_" + std::to_string(t) + "_" + std::to_string(i);
                ruvclass *c = numbered_class(name.c_str(), kMethods, false);
                for (int a = 0; a < kAttrs; a++) {
                    const std::string attr = "a" + std::to_string(a);
                    class_addattr(c, attr_offset_new(attr.c_str(), gensym("long"), 0, nullptr, nullptr,
                                                     static_cast<long>(offsetof(Listener, heard))));
                    class_attr_addattr_parse(c, attr.c_str(), "label", gensym("symbol"), 0, (name + attr).c_str());
                }
                class_register(gensym("nobox"), c);
                made[static_cast<size_t>(t * kClasses + i)].store(c, std::memory_order_release);
                // The latest class of the next thread, looked up while it may be setting up others.
                for (int j = kClasses - 1; j >= 0; j--) {
                    ruvclass *other = made[static_cast<size_t>((t + 1) % kThreads * kClasses + j)].load(
                        std::memory_order_acquire);
                    if (!other) continue;
                    for (int m = 0; m < kMethods; m += 7)
                        if (!class_getmethod_object(other, selectors[static_cast<size_t>(m)])) wrong++;
                    if (!class_attr_attr_get(other, gensym("a1"), gensym("label"))) wrong++;
                    break;
                }
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int k = 0; k < kThreads * kClasses; k++) {
        ruvclass *c = made[static_cast<size_t>(k)].load();
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->name->name);
        std::vector<symbol *> listed;
        for (messlist *m = c->mlist + 1; m->sel; m++)
            if (std::find(selectors.begin(), selectors.end(), m->sel) != selectors.end()) listed.push_back(m->sel);
        EXPECT_EQ(listed, selectors);
        for (symbol *sel : selectors) EXPECT_NE(class_getmethod_object(c, sel), nullptr) << sel->name;
        for (int a = 0; a < kAttrs; a++) {
            const std::string attr = "a" + std::to_string(a);
            long count = 0;
            atom *values = nullptr;
            ASSERT_EQ(class_attr_attr_getvalueof(c, gensym(attr.c_str()), gensym("label"), &count, &values), 0);
            ASSERT_EQ(count, 1);
            EXPECT_STREQ(atom_getsym(values)->name, (std::string(c->name->name) + attr).c_str());
            sysmem_freeptr(values);
        }
        class_free(c);
    }
}
