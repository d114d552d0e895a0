// What the clients of a parameter's objects hear, in order and with what, while its
// value moves: a host's automation ramping through the hub's ticks, and one
// controller event onto several mapped parameters. The lists below are what every
// client is owed; making the value path cheaper must leave them as they are.
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "parameter_map_fixture.h"

namespace paramtest {

namespace {

// One log of everything the listeners hear, each line "HEARER: MESSAGE from SENDER
// DETAIL", with the value the listened-to parameters' owners hold at that moment.
struct Heard {
    std::vector<std::string> lines;
    std::map<void *, std::string> names;                   // the objects listened to and the senders, by name
    std::vector<std::pair<std::string, Valued *>> owners;  // whose values each line shows
};
Heard *g_heard = nullptr;

struct Listener {
    object ob;
    const char *hearer;
};

ruvclass *g_listener = nullptr;

std::string name_of(void *x)
{
    auto it = g_heard->names.find(x);
    return it == g_heard->names.end() ? "?" : it->second;
}

void listener_notify(Listener *l, symbol *, symbol *msg, void *sender, void *data)
{
    if (!g_heard) return;
    std::string line = std::string(l->hearer) + ": " + msg->name + " from " + name_of(sender);
    if (msg == S("attr_modified") && data)
        line += std::string(" ") + attr_getname(static_cast<object *>(data))->name;
    if (msg == S("parameter_valuemodified") && data)
        line += std::string(" ") + static_cast<symbol *>(data)->name;
    for (const auto &[name, owner] : g_heard->owners) {
        char v[48];
        std::snprintf(v, sizeof v, " %s=%g", name.c_str(), owner->value);
        line += v;
    }
    g_heard->lines.push_back(line);
}

ruvclass *listener_class()
{
    if (g_listener) return g_listener;
    ruvclass *c = class_new("pheardlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
    class_addmethod(c, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_listener = c;
    return g_listener;
}

// What the listeners hear of one parameter's value step, for each step in turn: its
// owner and its box hear the value, then that its value attribute changed, then the
// hub's listeners hear the parameter's name; `values` is what the owners hold by then.
struct Step {
    const char *param;
    const char *values;
};
std::vector<std::string> steps(std::initializer_list<Step> list)
{
    std::vector<std::string> out;
    for (const Step &s : list) {
        const std::string p = s.param, v = std::string(" ") + s.values;
        for (const char *message : {"setvalueof", "attr_modified"})
            for (const char *hearer : {".owner", ".box"}) {
                const std::string who = p + hearer;
                out.push_back(who + ": " + message + " from " + who +
                              (std::string(message) == "attr_modified" ? " valueof" : "") + v);
            }
        out.push_back("hub: parameter_valuemodified from hub " + p + v);
    }
    return out;
}

class ValuePathHeard : public MapPatcher {
protected:
    void SetUp() override
    {
        MapPatcher::SetUp();
        listener_class();
        g_heard = &heard_;
    }
    void TearDown() override
    {
        for (auto &[l, of] : listeners_) {
            object_detach_byptr(l, of);
            object_free(l);
        }
        listeners_.clear();
        g_heard = nullptr;
        MapPatcher::TearDown();
    }
    void known_as(object *x, const char *as) { heard_.names[x] = as; }
    // A listener on x, which it names hearer in the log.
    void listen(object *x, const char *hearer)
    {
        auto *l = static_cast<Listener *>(object_alloc(g_listener));
        ASSERT_NE(l, nullptr);
        l->hearer = hearer;
        ASSERT_EQ(object_attach_byptr_register(l, x, S("nobox")), RUV_ERR_NONE) << hearer;
        listeners_.push_back({l, x});
    }
    // Listeners on the owner, the box and the parameter of b, named after its parameter.
    void listen_all(object *b, const std::string &name)
    {
        const std::string o = name + ".owner", x = name + ".box", p = name + ".param";
        known_as(owner(b), keep(o));
        known_as(b, keep(x));
        known_as(param(b), keep(p));
        listen(owner(b), keep(o));
        listen(b, keep(x));
        listen(param(b), keep(p));
        heard_.owners.push_back({name, reinterpret_cast<Valued *>(owner(b))});
    }
    void listen_hub_and_patcher()
    {
        known_as(hub(), "hub");
        known_as(pat(), "patcher");
        listen(hub(), "hub");
        listen(pat(), "patcher");
    }
    const char *keep(const std::string &s) { return kept_.emplace_back(s).c_str(); }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(heard_.lines);
        return out;
    }
    template <class R, class... A>
    R hub_call(const char *selector, A... a)
    {
        method m = object_getmethod(hub(), S(selector));
        return reinterpret_cast<R (*)(object *, A...)>(m)(hub(), a...);
    }

    Heard heard_;
    std::vector<std::pair<Listener *, object *>> listeners_;
    std::deque<std::string> kept_;  // the names the listeners point at
};

}  // namespace

// Two parameters ramp from the host's automation; each tick moves both, and every
// listener hears each step once, after the owner took the new value, in one order.
TEST_F(ValuePathHeard, RampingParametersTellEveryClientInOrder)
{
    object *a = named("a"), *b = named("b");
    ASSERT_TRUE(a && b);
    listen_all(a, "a");
    listen_all(b, "b");
    listen_hub_and_patcher();
    const long ia = param_hub_get_param_index(hub(), S("a")), ib = param_hub_get_param_index(hub(), S("b"));
    ASSERT_GE(ia, 0);
    ASSERT_GE(ib, 0);
    scheduler_settime(sched_, 100);
    hub_call<long>("setautomationvalue", ia, 1.0, 100.0, 100.0, 0.0);
    hub_call<long>("setautomationvalue", ib, 0.5, 100.0, 50.0, 0.0);
    take();  // what a ramp's start tells is not the tick's
    for (double t : {110.0, 120.0}) {
        scheduler_settime(sched_, t);
        hub_call<long>("tick");
    }
    const std::vector<std::string> expected =
        steps({{"a", "a=0.1 b=0"}, {"b", "a=0.1 b=0.1"}, {"a", "a=0.2 b=0.1"}, {"b", "a=0.2 b=0.2"}});
    EXPECT_EQ(take(), expected);
}

// One controller event onto two mapped parameters: each is set in the mappings'
// order and its listeners hear it as from any other value set.
TEST_F(ValuePathHeard, ControllerEventOntoMappingsTellsEveryClientInOrder)
{
    object *a = named("a"), *b = named("b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "a"), 0);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "b", 0.5, 1), 0);
    listen_all(a, "a");
    listen_all(b, "b");
    listen_hub_and_patcher();
    midi(3, 7, 127);
    midi(3, 7, 0);
    const std::vector<std::string> expected =
        steps({{"a", "a=1 b=0"}, {"b", "a=1 b=1"}, {"a", "a=0 b=1"}, {"b", "a=0 b=0.5"}});
    EXPECT_EQ(take(), expected);
}

}  // namespace paramtest
