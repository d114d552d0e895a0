// Stand-ins that the browser's list boxes talk to in tests: a patcher view that takes the
// box's component (the test then owns it, as a real view would), and a client that
// records the notifications a box sends.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace ruvtest {

struct RecordingView {
    object ob;
    juce::Component *component;
};

inline object *recording_view()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("resultlists_view", nullptr, nullptr, sizeof(RecordingView), nullptr, 0);
        class_addmethod(
            k,
            reinterpret_cast<method>(+[](RecordingView *x, object *, juce::Component *component) -> void * {
                x->component = component;
                return reinterpret_cast<void *>(1);
            }),
            "setcontainedcomponent", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<RecordingView *>(object_alloc(c));
    x->component = nullptr;
    return &x->ob;
}

// The component the view was handed, now owned by the caller.
inline std::unique_ptr<juce::Component> take_component(object *view)
{
    auto *x = reinterpret_cast<RecordingView *>(view);
    std::unique_ptr<juce::Component> c(x->component);
    x->component = nullptr;
    return c;
}

struct Notice {
    std::string message;
    void *data;
};

struct RecordingClient {
    object ob;
    std::vector<Notice> *notices;
};

// A client attached to the object, recording what it is told until it is freed.
inline RecordingClient *recording_client(object *of)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("resultlists_client", nullptr,
                                reinterpret_cast<method>(+[](RecordingClient *x) { delete x->notices; }),
                                sizeof(RecordingClient), nullptr, 0);
        class_addmethod(
            k, reinterpret_cast<method>(+[](RecordingClient *x, symbol *, symbol *msg, void *, void *data) {
                x->notices->push_back({msg ? msg->name : "", data});
                return 0L;
            }),
            "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<RecordingClient *>(object_alloc(c));
    x->notices = new std::vector<Notice>();
    object_attach_byptr_register(x, of, gensym("nobox"));
    return x;
}

inline void drop_client(RecordingClient *client, object *of)
{
    object_detach_byptr(client, of);
    object_free(client);
}

}  // namespace ruvtest
