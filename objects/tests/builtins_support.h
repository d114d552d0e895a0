// Shared by the tests of the built-in objects: makes built-in objects by name in
// "box", connects a recording object to each of their outlets (every message it gets
// is logged as "o<outlet> <selector> <args>", with the thread and logical time it
// arrived at), and feeds their inlets through real connections.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"

namespace builtins_test {

using Texts = std::vector<std::string>;

using ruvtest::as_method;

inline atom A(atom_long n)
{
    return ruvtest::along(n);
}
inline atom A(int n)
{
    return A(static_cast<atom_long>(n));
}
inline atom A(double f)
{
    return ruvtest::afloat(f);
}
inline atom A(const char *s)
{
    return ruvtest::asym(s);
}

// The patcher's document text as it saves it; empty when it cannot be saved.
inline std::string saved_text(jpatcher *p)
{
    char **h = nullptr;
    if (jpatcher_savetohandle(p, &h) != 0 || !h) return {};
    std::string text(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
    sysmem_freehandle(h);
    return text;
}

inline std::string float_text(double f)
{
    if (std::isnan(f)) return "nan";
    char b[64];
    std::snprintf(b, sizeof b, "%.10g", f);
    return b;
}

inline std::string atom_text(const atom &a)
{
    switch (a.type) {
        case atomtype_long:
            return std::to_string(a.value.v_long);
        case atomtype_float: {
            // Floats in lists show their type: 2.0, not 2.
            std::string t = float_text(a.value.v_float);
            return t.find_first_of(".ein") == std::string::npos ? t + ".0" : t;
        }
        case atomtype_sym:
            return a.value.v_sym && *a.value.v_sym->name ? a.value.v_sym->name : "''";
        case atomtype_obj:
            return "<obj>";
        default:
            return "?";
    }
}

inline std::string atoms_text(long argc, const atom *argv)
{
    std::string s;
    for (long i = 0; i < argc; ++i) s += " " + atom_text(argv[i]);
    return s;
}

struct Event {
    std::string text;
    std::thread::id thread;
    double time;
};

class Log {
public:
    static Log &get()
    {
        static Log log;
        return log;
    }
    void add(const std::string &text)
    {
        double t = 0;
        clock_getftime(&t);
        std::lock_guard g(mutex_);
        events_.push_back({text, std::this_thread::get_id(), t});
    }
    Texts texts() const
    {
        std::lock_guard g(mutex_);
        Texts out;
        for (const Event &e : events_) out.push_back(e.text);
        return out;
    }
    std::vector<Event> events() const
    {
        std::lock_guard g(mutex_);
        return events_;
    }
    void clear()
    {
        std::lock_guard g(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// The recording object: one per outlet it listens to.
struct Recorder {
    object ob;
    char name[32];
    void *obex;
};

inline void rec_log(Recorder *x, const std::string &what)
{
    Log::get().add(std::string(x->name) + " " + what);
}
inline void rec_bang(Recorder *x)
{
    rec_log(x, "bang");
}
inline void rec_int(Recorder *x, atom_long n)
{
    rec_log(x, "int " + std::to_string(n));
}
inline void rec_float(Recorder *x, double f)
{
    rec_log(x, "float " + float_text(f));
}
inline void rec_list(Recorder *x, symbol *, long argc, atom *argv)
{
    rec_log(x, "list" + atoms_text(argc, argv));
}
inline void rec_anything(Recorder *x, symbol *s, long argc, atom *argv)
{
    rec_log(x, std::string(s && *s->name ? s->name : "''") + atoms_text(argc, argv));
}

// The messages a recording class logs.
inline void recorder_addmethods(ruvclass *r)
{
    class_addmethod(r, as_method(rec_bang), "bang", 0);
    class_addmethod(r, as_method(rec_int), "int", atomtype_long, 0);
    class_addmethod(r, as_method(rec_float), "float", atomtype_float, 0);
    class_addmethod(r, as_method(rec_list), "list", atomtype_gimme, 0);
    class_addmethod(r, as_method(rec_anything), "anything", atomtype_gimme, 0);
}

inline ruvclass *recorder_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("builtins_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        recorder_addmethods(r);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

// A recording box class, made by patchers from a box's text "name TAG" (ctor takes
// the tag). Its store is in the instance: one kept in the inlet list would hide the
// leftmost inlet.
inline ruvclass *register_box_recorder_class(const char *name, method ctor)
{
    ruvclass *r = class_new(name, ctor, nullptr, sizeof(Recorder), nullptr, atomtype_defsym, 0);
    class_obexoffset_set(r, offsetof(Recorder, obex));
    recorder_addmethods(r);
    class_register(gensym("box"), r);
    return r;
}

// An object with one untyped outlet per inlet of the object it feeds.
struct Feeder {
    object ob;
};

inline ruvclass *feeder_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("builtins_test_feeder", nullptr, nullptr, sizeof(Feeder), nullptr, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

// A built-in object made by name with its outlets recorded and its inlets fed.
class Box {
public:
    Box(const char *classname, std::vector<atom> args = {})
    {
        internals_initclass();
        obj_ = static_cast<object *>(
            object_new_typed(gensym("box"), gensym(classname), static_cast<long>(args.size()), args.data()));
        if (obj_) attach();
    }
    // Takes an object made elsewhere.
    explicit Box(object *made) : obj_(made)
    {
        if (obj_) attach();
    }
    ~Box()
    {
        if (obj_ && !object_isnogood(obj_)) object_free(obj_);
        for (Recorder *r : recorders_) object_free(r);
        if (feeder_) object_free(feeder_);
    }
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;

    object *obj() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }
    long outlets() const { return static_cast<long>(recorders_.size()); }
    long inlets() const { return static_cast<long>(feeds_.size()); }

    void bang(long in = 0) { outlet_bang(feed(in)); }
    void send(long in, atom_long n) { outlet_int(feed(in), n); }
    void send(long in, int n) { outlet_int(feed(in), n); }
    void send(long in, double f) { outlet_float(feed(in), f); }
    void list(long in, std::vector<atom> atoms)
    {
        outlet_list(feed(in), gensym("list"), static_cast<long>(atoms.size()), atoms.data());
    }
    void message(long in, const char *selector, std::vector<atom> atoms = {})
    {
        outlet_anything(feed(in), gensym(selector), static_cast<long>(atoms.size()), atoms.data());
    }
    // A message straight to the object, as a script would send it.
    void *direct(const char *selector, std::vector<atom> atoms = {})
    {
        return typedmess(obj_, gensym(selector), static_cast<long>(atoms.size()), atoms.data());
    }

    std::string assist(long kind, long index, const char *prefill = "")
    {
        char text[ASSIST_BUFSIZE];
        std::snprintf(text, sizeof text, "%s", prefill);
        object_method(obj_, gensym("assist"), nullptr, kind, index, text);
        return text;
    }
    bool cold(long index)
    {
        char flag = 0;
        object_method(obj_, gensym("inletinfo"), nullptr, index, &flag);
        return flag != 0;
    }

private:
    void attach()
    {
        long n = outlet_count(obj_);
        for (long i = 0; i < n; ++i) {
            auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
            std::snprintf(r->name, sizeof r->name, "o%ld", i);
            outlet_add(outlet_nth(obj_, i), r);
            recorders_.push_back(r);
        }
        feeder_ = static_cast<object *>(object_alloc(feeder_class()));
        long m = inlet_count(obj_);
        // Outlets are made at the head: make them last to first to keep them in order.
        std::vector<outlet *> made(static_cast<size_t>(m));
        for (long i = m - 1; i >= 0; --i) made[static_cast<size_t>(i)] = outlet_new(feeder_, nullptr);
        for (long i = 0; i < m; ++i) {
            void *target = inlet_nth(obj_, i);
            if (target) outlet_add(made[static_cast<size_t>(i)], target);
        }
        feeds_ = made;
    }
    outlet *feed(long in)
    {
        EXPECT_LT(in, inlets());
        return in < inlets() ? feeds_[static_cast<size_t>(in)] : nullptr;
    }

    object *obj_ = nullptr;
    object *feeder_ = nullptr;
    std::vector<Recorder *> recorders_;
    std::vector<outlet *> feeds_;
};

// A built-in object made through the legacy creator "#N", as a legacy patcher line
// makes it; null when the creator makes nothing.
inline object *from_creator(const char *name, std::vector<atom> args)
{
    auto *creator = static_cast<object *>(gensym("#N")->thing);
    if (!creator) return nullptr;
    return static_cast<object *>(
        typedmess(creator, gensym(name), static_cast<long>(args.size()), args.data()));
}

// One row of a table of messages into a built-in object and what its outlets send.
struct BoxCase {
    const char *label;
    const char *classname;
    std::vector<atom> args;
    long outlets;
    std::function<void(Box &)> drive;
    Texts expected;
};

// Drives the box made for the row and compares what its outlets sent.
inline void check_case(const BoxCase &c, Box &b)
{
    ASSERT_TRUE(b) << c.label;
    EXPECT_EQ(b.outlets(), c.outlets) << c.label;
    c.drive(b);
    EXPECT_EQ(Log::get().texts(), c.expected) << c.label;
}

// Clears the log before and after each test.
class BuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        internals_initclass();
        Log::get().clear();
    }
    void TearDown() override { Log::get().clear(); }
    static Texts log() { return Log::get().texts(); }
};

}  // namespace builtins_test
