// Deferred calls: a receiver, a selector, a function and a copy of the atoms,
// carried to the main thread by a queue element (or a redraw element) and run
// there unless the receiver was freed first.
#include "ruv/defer.h"

#include <cstring>

#include "kernel/sched/queue_links.h"
#include "ruv/class.h"
#include "ruv/eventcontext.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace {

// A small-header record: its validity is its membership of the live-object registry.
struct DeferRecord {
    messlist *mlist;
    long magic;
    void *receiver;
    symbol *selector;
    method fn;
    short argc;
    atom *argv;
    void *element;  // qelem *, or the redraw element of a defer_sys_low call
    char redraw;
};

void defer_record_free(DeferRecord *r)
{
    if (r->argv) sysmem_freeptr(r->argv);
    r->argv = nullptr;
    if (r->redraw) {
        if (r->element) object_free(r->element);
    } else {
        qelem_free(static_cast<qelem *>(r->element));
    }
    r->element = nullptr;
}

ruvclass *defer_class()
{
    static ruvclass *c = queue_recordclass(reinterpret_cast<method>(defer_record_free), sizeof(DeferRecord));
    return c;
}

void call_record(void *receiver, method fn, symbol *selector, long argc, atom *argv)
{
    reinterpret_cast<defer_fn>(fn)(receiver, selector, argc, argv);
}

// The element's callback: the call runs in the queue's event context, whose source
// becomes the receiver rather than the record that carried it.
void defer_run(DeferRecord *r)
{
    if (r->fn && (!r->receiver || !object_isnogood(r->receiver))) {
        eventcontext *ctx = eventcontext_get();
        if (ctx && ctx->source == reinterpret_cast<object *>(r))
            ctx->source = static_cast<object *>(r->receiver);
        call_record(r->receiver, r->fn, r->selector, r->argc, r->argv);
    }
    object_free(r);
}

// The redraw element's function gets (argument, element).
void defer_run_redraw(DeferRecord *r, object *)
{
    defer_run(r);
}

DeferRecord *make_record(const char *caller, void *receiver, method fn, symbol *selector, long argc,
                         atom *argv)
{
    ruvclass *c = defer_class();
    if (!c) return nullptr;
    return queue_callrecord<DeferRecord>(caller, c, receiver, fn, selector, argc, argv);
}

// Every pending call of a receiver is removed when it is freed (also idle calls and
// redraw-queue calls): a check of the receiver at run time alone would accept a new
// object made at the freed one's address.
void mark_receiver(void *receiver)
{
    if (receiver && !object_isnogood(receiver)) object_obex_needsqueuepurge_set(receiver, 1);
}

void *queue_call(const char *caller, void *receiver, method fn, symbol *selector, long argc, atom *argv,
                 bool front)
{
    DeferRecord *r = make_record(caller, receiver, fn, selector, argc, argv);
    if (!r) return nullptr;
    qelem *q = qelem_new(r, reinterpret_cast<method>(defer_run));
    if (!q) {
        object_free(r);
        return nullptr;
    }
    r->element = q;
    if (receiver && !object_isnogood(receiver)) qelem_setowner(q, static_cast<object *>(receiver));
    if (front)
        qelem_front(q);
    else
        qelem_set(q);
    return r;
}

bool redraw_call_of(method fn, void *owner, void *arg)
{
    return fn == reinterpret_cast<method>(defer_run_redraw) && queue_isrecord(owner, defer_class()) &&
           static_cast<DeferRecord *>(owner)->receiver == arg;
}

}  // namespace

// ---- shared by the queue files ----------------------------------------------------

ruvclass *queue_recordclass(method freefn, long size)
{
    ruvclass *c = class_new("", nullptr, freefn, size, nullptr, 0);
    if (c) c->smallheader = 1;
    return c;
}

bool queue_copyatoms(const char *caller, long argc, const atom *argv, short *count, atom **out)
{
    *count = 0;
    *out = nullptr;
    if (argc <= 0) return true;
    if (!argv) {
        error("%s: %ld atoms but no atom list", caller, argc);
        return false;
    }
    if (argc > DEFER_MAXATOMS) {
        error("%s: %ld atoms is more than %d", caller, argc, DEFER_MAXATOMS);
        return false;
    }
    auto *copy = static_cast<atom *>(sysmem_newptr((long)sizeof(atom) * argc));
    if (!copy) return false;
    std::memcpy(copy, argv, sizeof(atom) * (size_t)argc);
    *count = (short)argc;
    *out = copy;
    return true;
}

bool queue_isrecord(void *obj, ruvclass *c)
{
    return obj && c && !object_isnogood(obj) && object_class(obj) == c;
}

bool queue_record_purge(void *owner)
{
    if (queue_isrecord(owner, defer_class())) {
        object_free(owner);
        return true;
    }
    return spawn_record_purge(owner);
}

void defer_purge_redrawcalls(object *obj)
{
    std::vector<void *> owners;
    sysqelem_unset_matching(redraw_call_of, obj, owners);
    for (void *owner : owners) object_free(owner);
}

// ---- the calls -----------------------------------------------------------------------

void *defer(void *receiver, method fn, symbol *selector, long argc, atom *argv)
{
    if (!systhread_ismainthread()) return defer_low(receiver, fn, selector, argc, argv);
    if (fn) call_record(receiver, fn, selector, argc, argv);
    return nullptr;
}

void *defer_medium(void *receiver, method fn, symbol *selector, long argc, atom *argv)
{
    return defer(receiver, fn, selector, argc, argv);
}

void *defer_low(void *receiver, method fn, symbol *selector, long argc, atom *argv)
{
    return queue_call("defer_low", receiver, fn, selector, argc, argv, false);
}

void *defer_front(void *receiver, method fn, symbol *selector, long argc, atom *argv)
{
    return queue_call("defer_front", receiver, fn, selector, argc, argv, true);
}

void *defer_sys_low(void *receiver, method fn, symbol *selector, long argc, atom *argv)
{
    DeferRecord *r = make_record("defer_sys_low", receiver, fn, selector, argc, argv);
    if (!r) return nullptr;
    r->redraw = 1;
    object *element = sysqelem_new(r, reinterpret_cast<method>(defer_run_redraw), nullptr, nullptr);
    if (!element) {
        object_free(r);
        return nullptr;
    }
    r->element = element;
    mark_receiver(receiver);
    sysqelem_set(element);
    return r;
}
