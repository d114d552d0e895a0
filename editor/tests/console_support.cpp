// The console tests' source class, notification listener, queue runner and the
// closing of the standalone console.
#include "console_support.h"

#include <gtest/gtest.h>

#include "editor/console/ruvwindowcontroller.h"
#include "gui_display.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace consoletest {

namespace {

// Builds the objects that the console tests post from and listen with, and runs the scheduler for
// them. make_classes registers both classes once per process, so new_source and Listener call it
// before they allocate. run_pass and run_all move queued posts into the store, which store_texts
// then reads.
ruvclass *s_source = nullptr;
ruvclass *s_listener = nullptr;

void *plain_new()
{
    return nullptr;
}

// Writes only the fields that are set, so the caller's own defaults stand for the others.
void source_info(Source *x, object **referent, long *badge)
{
    if (x->referent) *referent = x->referent;
    if (x->badge) *badge = x->badge;
}

struct ListenerObject {
    // Must stay the first member, because the code casts between object * and ListenerObject *.
    object ob;
    // Held by pointer because object_alloc works from the size given to class_new and would not
    // construct a vector member.
    std::vector<Heard> *heard;
};

void listener_notify(ListenerObject *x, symbol *, symbol *msg, void *, void *data)
{
    x->heard->push_back({msg->name, static_cast<long>(reinterpret_cast<intptr_t>(data))});
}

void make_classes()
{
    if (s_source) return;
    s_source = class_new("consoletestsource", reinterpret_cast<method>(plain_new), nullptr, sizeof(Source),
                         nullptr, 0, 0);
    class_addmethod(s_source, reinterpret_cast<method>(source_info), "info", atomtype_cant, 0);
    class_register(gensym("nobox"), s_source);
    s_listener = class_new("consoletestlistener", reinterpret_cast<method>(plain_new), nullptr,
                           sizeof(ListenerObject), nullptr, 0, 0);
    class_addmethod(s_listener, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
    class_register(gensym("nobox"), s_listener);
}

}  // namespace

Source *new_source()
{
    make_classes();
    return static_cast<Source *>(object_alloc(s_source));
}

Listener::Listener()
{
    make_classes();
    auto *x = static_cast<ListenerObject *>(object_alloc(s_listener));
    // Has to be in place before the attach, since listener_notify writes through it.
    x->heard = new std::vector<Heard>;
    obj_ = &x->ob;
    object_attach_byptr(obj_, ruvwindow_get());
}

Listener::~Listener()
{
    // Detached first, so that no notification arrives once the vector is gone.
    object_detach_byptr(obj_, ruvwindow_get());
    delete reinterpret_cast<ListenerObject *>(obj_)->heard;
    object_free(obj_);
}

std::vector<Heard> Listener::heard() const
{
    return *reinterpret_cast<ListenerObject *>(obj_)->heard;
}

long Listener::count(const std::string &message) const
{
    long n = 0;
    for (const Heard &h : heard())
        if (h.message == message) ++n;
    return n;
}

void Listener::clear()
{
    reinterpret_cast<ListenerObject *>(obj_)->heard->clear();
}

long run_pass()
{
    const long before = ruvwindow_getsize(ruvwindow_get());
    sched_dequeue();
    return ruvwindow_getsize(ruvwindow_get()) - before;
}

std::string run_all()
{
    // Google Test allows one capture of standard output at a time, so callers must have ended
    // their own before this.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 100000 && sched_queuecount() > 0; ++i) sched_dequeue();
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> store_texts(long from)
{
    std::vector<std::string> out;
    ruvwindow *x = ruvwindow_get();
    for (long i = from; i < ruvwindow_getsize(x); ++i)
        out.emplace_back(postrow_gettext(ruvwindow_getrow(x, i)));
    return out;
}

void close_standalone()
{
    // A window closed just now opens the console once the loop runs.
    ruvtest::run_loop(50);
    object *console = ruvwindowcontroller_getstandalone();
    object *view = console ? ruvwindowcontroller_getview(console) : nullptr;
    // Stays null when the console has no view or the view no window; the console is then freed
    // directly.
    object *wind = nullptr;
    if (view) object_method(view, gensym("getwind"), &wind);
    if (wind)
        object_method(wind, gensym("close"));
    else if (console)
        object_free(console);  // its window already gone
    // The console may go only as the loop runs, so returning at once could leave it to the next
    // test.
    ruvtest::run_loop_until([] { return ruvwindowcontroller_getstandalone() == nullptr; });
}

}  // namespace consoletest
