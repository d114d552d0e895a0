// The widget patcher fixture with every box class of the toggle, button, menu, drop
// area, arrows, line and toolbar files known by name, box mouse messages as the view
// sends them, and the bundle's exported routines by name.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/typedcall.h"
#include "vellwidgets_fixture.h"

namespace velltest {

inline void *vell_bundle_symbol(const char *name)
{
    void *handle = dlopen(RUV_BUNDLES_DIR "/vellwidgets.rvq/vellwidgets.so", RTLD_NOW | RTLD_NOLOAD);
    void *p = handle ? dlsym(handle, name) : nullptr;
    if (handle) dlclose(handle);
    return p;
}

template <typename F>
F vell_exported(const char *name)
{
    void *p = vell_bundle_symbol(name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
}

class VellBoxes : public VellPatcher {
protected:
    void SetUp() override
    {
        VellPatcher::SetUp();
        for (const char *name : {"vell.line", "vell.toggle", "vell.button", "vell.menu", "vell.drop",
                                 "vell.arrows", "vell.toolbar"})
            nametab_add(S(name), S("vellwidgets"), nullptr, 0);
    }
    // A box of the class with "@key value" text after its rectangle.
    object *make(const char *cls, const std::string &rect, const std::string &extra = "")
    {
        return newobject_sprintf(reinterpret_cast<object *>(patcher_), "@ruvclass %s @patching_rect %s %s", cls,
                                 rect.c_str(), extra.c_str());
    }
    // Recorders on every outlet of the box, which also take bangs.
    void record(object *box)
    {
        VellPatcher::record(box);
        if (recorders_.empty()) return;
        ruvclass *c = object_class(recorders_.front());
        if (!zgetfn(recorders_.front(), S("bang")))
            class_addmethod(c, vell_method(+[](Recorder *r) {
                                r->heard->add("o" + std::to_string(r->outlet) + " bang");
                                if (r->hook) r->hook(r, r->hook_arg);
                            }),
                            "bang", 0);
    }
    // A mouse message with a box point, as the view sends it.
    void mouse(object *box, const char *message, double x, double y, long modifiers = 0)
    {
        using mouse_fn = void (*)(object *, object *, double, double, long);
        auto fn = reinterpret_cast<mouse_fn>(zgetfn(box, S(message)));
        ASSERT_NE(fn, nullptr) << message;
        fn(box, reinterpret_cast<object *>(view()), x, y, modifiers);
    }
    // The patcher's scheduler taken off the global one, so that the test runs it
    // itself (as a plug interface does); its time starts at 0.
    scheduler *own_clock()
    {
        if (clock_) return clock_;
        clock_ = scheduler_fromobject(patcher_);
        if (!clock_ || clock_ == scheduler_getglobal()) return clock_ = nullptr;
        scheduler_chaintoglobal(clock_, 0);
        scheduler_is_run_by_pluginterface(clock_);
        scheduler_settime(clock_, 0);
        return clock_;
    }
    // Sends a message as the test's scheduler's event.
    void send_timed(object *box, const std::string &message)
    {
        scheduler *previous = scheduler_set(clock_);
        send(box, message);
        scheduler_set(previous);
    }
    long key(object *box, long code)
    {
        using key_fn = long (*)(object *, object *, long, long, long);
        auto fn = reinterpret_cast<key_fn>(zgetfn(box, S("key")));
        EXPECT_NE(fn, nullptr);
        return fn ? fn(box, reinterpret_cast<object *>(view()), code, 0, 0) : 0;
    }
    scheduler *clock_ = nullptr;
};

}  // namespace velltest

namespace velltest {

// A host's device object as a stand-in: of class "vellowner" (the host application's)
// or "ruvtilde_plugdevice" (a device-host box's), with the attribute "ready".
struct Device {
    object ob;
    char ready;
};

Device *device_new(const char *classname);
// Makes the device the patcher's device object, or none for null.
void set_device(object *patcher, Device *device);

}  // namespace velltest
