// Time bases: clocks scheduled on a setclock fire as its time passes their due time,
// in the order they were scheduled when due together; the modes move the time from
// numbers, by scaling a scheduler the test drives, or not at all; shadows share the
// name's time and inherit the name; freed clients and freed setclocks leave nothing
// that could fire.
#include "builtins_support.h"
#include "ruv/msgobjects.h"
#include "ruv/post.h"

namespace {

using namespace builtins_test;

object *make_setclock(std::vector<atom> args)
{
    return from_creator("setclock", std::move(args));
}

// A client: a kernel object owning one clock, logging "tag@time" (the setclock's time
// while its callback runs) each time the clock fires.
struct Client {
    object ob;
    ruv_clock *clock;
    void *base;
    char tag[16];
};

void client_fire(Client *x)
{
    Log::get().add(std::string(x->tag) + "@" + float_text(setclock_fgettime(x->base)));
}

ruvclass *client_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("setclock_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

Client *client_new(const char *tag, void *base)
{
    auto *x = static_cast<Client *>(object_alloc(client_class()));
    x->clock = clock_new(x, as_method(client_fire));
    x->base = base;
    std::snprintf(x->tag, sizeof x->tag, "%s", tag);
    return x;
}

void client_free(Client *x)
{
    clock_free(x->clock);
    object_free(x);
}

// A scheduler the test drives, current on the test's thread while it lives; its time
// is what the test set, never an estimate from the timer.
struct DrivenScheduler {
    scheduler *s = [] {
        scheduler *made = scheduler_new();
        if (made) scheduler_is_run_by_pluginterface(made);
        return made;
    }();
    scheduler *before = scheduler_set(s);
    double now = 0;
    // Runs the scheduler up to t in steps of 5, as its own timer would.
    void advance(double t)
    {
        scheduler_run(s, now);
        while (now + 5 <= t) {
            now += 5;
            scheduler_run(s, now);
        }
    }
    ~DrivenScheduler()
    {
        scheduler_set(before == scheduler_getglobal() ? nullptr : before);
        object_free(s);
    }
};

class Setclock : public BuiltinsTest {};

TEST_F(Setclock, PassFiresAtTheDueTime)
{
    Box sc(make_setclock({A("sc_pass"), A("pass")}));
    ASSERT_TRUE(sc);
    Client *a = client_new("a", sc.obj());
    Client *b = client_new("b", sc.obj());
    Client *c = client_new("c", sc.obj());
    setclock_fdelay(sc.obj(), a->clock, 100);
    setclock_delay(sc.obj(), b->clock, 50);
    setclock_fdelay(sc.obj(), c->clock, 100);
    sc.send(0, 99.0);
    EXPECT_EQ(log(), (Texts{"b@50"}));
    sc.send(0, 100);
    // Equal due times fire in the order they were scheduled.
    EXPECT_EQ(log(), (Texts{"b@50", "a@100", "c@100"}));
    EXPECT_FALSE(clock_isset(a->clock));
    sc.bang();
    EXPECT_EQ(log().back(), "o0 float 100");
    for (Client *x : {a, b, c}) client_free(x);
}

TEST_F(Setclock, ModesMoveTheTime)
{
    struct ModeCase {
        const char *mode;
        std::vector<std::pair<const char *, double>> messages;
        double time;
    };
    const std::vector<ModeCase> cases = {
        {"add", {{"float", 10}, {"float", 10}, {"float", 10}}, 30},
        {"add", {{"float", 10}, {"set", 3}, {"float", 1}}, 4},
        {"pass", {{"float", 10}, {"set", 3}}, 3},
        {"bogus", {{"float", 10}}, -1},  // no mode: no output
        {"pass", {{"float", 10}, {"float", NAN}, {"set", INFINITY}}, 10},
    };
    for (const ModeCase &c : cases) {
        std::string name = std::string("sc_modes_") + c.mode;
        ConsoleCapture cap;
        Box sc(make_setclock({A(name.c_str()), A(c.mode)}));
        ASSERT_TRUE(sc) << c.mode;
        for (const auto &[sel, value] : c.messages) {
            if (std::string(sel) == "float")
                sc.send(0, value);
            else
                sc.direct(sel, {A(value)});
        }
        Log::get().clear();
        sc.bang();
        if (c.time < 0) {
            EXPECT_EQ(log(), Texts{}) << c.mode;
            EXPECT_EQ(cap.texts(1), (Texts{"setclock: no mode bogus"}));
        } else {
            EXPECT_EQ(log(), (Texts{"o0 float " + float_text(c.time)})) << c.mode;
        }
    }
}

TEST_F(Setclock, MulScalesTheSchedulersTime)
{
    DrivenScheduler driven;
    ASSERT_NE(driven.s, nullptr);
    Box sc(make_setclock({A("sc_mul"), A("mul"), A(2)}));
    ASSERT_TRUE(sc);
    auto time_at = [&](double t) {
        driven.advance(t);
        return setclock_fgettime(sc.obj());
    };
    // Each tick of the interval 5 adds 2.5: half the scheduler's speed.
    EXPECT_DOUBLE_EQ(time_at(0), 2.5);
    EXPECT_DOUBLE_EQ(time_at(5), 5);
    EXPECT_DOUBLE_EQ(time_at(20), 12.5);
    Client *a = client_new("a", sc.obj());
    setclock_fdelay(sc.obj(), a->clock, 5);  // due at 17.5
    EXPECT_DOUBLE_EQ(time_at(25), 15);
    EXPECT_EQ(log(), Texts{});
    EXPECT_DOUBLE_EQ(time_at(30), 17.5);
    EXPECT_EQ(log(), (Texts{"a@17.5"}));
    // A factor of 4 restarts the ticking at once, at a quarter speed.
    sc.send(0, 4);
    EXPECT_DOUBLE_EQ(time_at(30), 18.75);
    EXPECT_DOUBLE_EQ(time_at(40), 21.25);
    client_free(a);
}

TEST_F(Setclock, IntervalIsKeptInRange)
{
    const struct {
        double interval;
        double step;  // one tick's advance at factor 1
    } cases[] = {{0, 0.001}, {100000, 50000}, {NAN, 5}, {INFINITY, 5}, {7, 7}};
    int i = 0;
    for (const auto &c : cases) {
        DrivenScheduler driven;
        std::string name = "sc_interval_" + std::to_string(i++);
        Box sc(make_setclock({A(name.c_str()), A("mul"), A(1)}));
        ASSERT_TRUE(sc);
        scheduler_run(driven.s, 0);  // the first tick: 5 on
        EXPECT_DOUBLE_EQ(setclock_fgettime(sc.obj()), 5);
        sc.send(1, c.interval);
        scheduler_run(driven.s, 5);  // the tick set with the old interval
        EXPECT_DOUBLE_EQ(setclock_fgettime(sc.obj()), 5 + c.step) << c.interval;
    }
}

TEST_F(Setclock, ShadowsShareTheNameAndInheritIt)
{
    ConsoleCapture cap;
    auto *primary = make_setclock({A("sc_shared"), A("add")});
    Box shadow(make_setclock({A("sc_shared"), A("pass")}));
    ASSERT_TRUE(primary && shadow);
    EXPECT_EQ(gensym("sc_shared")->thing, primary);
    Client *a = client_new("a", primary);
    setclock_fdelay(primary, a->clock, 15);
    shadow.send(0, 10);  // moves the primary's time
    shadow.send(0, 10);
    EXPECT_EQ(log(), (Texts{"a@15"}));
    Log::get().clear();
    shadow.bang();
    EXPECT_EQ(log(), (Texts{"o0 float 20"}));
    setclock_fdelay(primary, a->clock, 1);
    object_free(primary);
    // The pending clock was dropped with its setclock; the shadow holds the name now,
    // in its own mode.
    EXPECT_FALSE(clock_isset(a->clock));
    EXPECT_EQ(gensym("sc_shared")->thing, shadow.obj());
    Log::get().clear();
    a->base = shadow.obj();
    setclock_fdelay(shadow.obj(), a->clock, 7);
    shadow.send(0, 7);
    EXPECT_EQ(log(), (Texts{"a@7"}));
    client_free(a);
    EXPECT_EQ(cap.texts(1), Texts{});
}

TEST_F(Setclock, FreedClientsNeverFire)
{
    Box sc(make_setclock({A("sc_freed"), A("pass")}));
    ASSERT_TRUE(sc);
    Client *freed_clock = client_new("freedclock", sc.obj());
    Client *freed_owner = client_new("freedowner", sc.obj());
    Client *kept = client_new("kept", sc.obj());
    Client *unset = client_new("unset", sc.obj());
    for (Client *x : {freed_clock, freed_owner, kept, unset}) setclock_fdelay(sc.obj(), x->clock, 10);
    clock_free(freed_clock->clock);
    object_free(freed_clock);
    // The owner goes without freeing its clock: the clock is purged with it.
    ruv_clock *orphan = freed_owner->clock;
    object_free(freed_owner);
    setclock_unset(sc.obj(), unset->clock);
    sc.send(0, 10);
    EXPECT_EQ(log(), (Texts{"kept@10"}));
    clock_free(orphan);
    client_free(kept);
    client_free(unset);
}

TEST_F(Setclock, ManyPendingClocksFireInOrder)
{
    Box sc(make_setclock({A("sc_many"), A("pass")}));
    ASSERT_TRUE(sc);
    std::vector<Client *> clients;
    for (int i = 0; i < 2000; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%d", i);
        clients.push_back(client_new(tag, sc.obj()));
        setclock_fdelay(sc.obj(), clients.back()->clock, (i * 7919) % 1000);
    }
    sc.send(0, 1000);
    Texts got = log();
    ASSERT_EQ(got.size(), 2000u);
    double last = -1;
    for (const std::string &t : got) {
        double due = std::stod(t.substr(t.find('@') + 1));
        EXPECT_LE(last, due);
        last = due;
    }
    for (Client *x : clients) client_free(x);
}

TEST_F(Setclock, ErrorsAndFallbacks)
{
    ConsoleCapture cap;
    EXPECT_EQ(make_setclock({A(3)}), nullptr);
    EXPECT_EQ(make_setclock({}), nullptr);
    Box taken_by("gate");
    gensym("sc_taken")->thing = taken_by.obj();
    Box taken(make_setclock({A("sc_taken")}));
    ASSERT_TRUE(taken);
    taken.bang();
    taken.send(0, 5);
    Box sc(make_setclock({A("sc_errors")}));
    sc.direct("clock", {A("sc_taken")});
    EXPECT_EQ(cap.texts(1), (Texts{"setclock: bad arguments", "setclock: bad arguments", "sc_taken in use",
                                   "sc_taken not a setclock"}));
    EXPECT_EQ(log(), Texts{});
    gensym("sc_taken")->thing = nullptr;
    // Given no setclock the calls are the scheduler's own.
    Client *a = client_new("a", nullptr);
    setclock_fdelay(nullptr, a->clock, 5);
    EXPECT_TRUE(clock_isset(a->clock));
    setclock_unset(nullptr, a->clock);
    EXPECT_FALSE(clock_isset(a->clock));
    double now = 0;
    clock_getftime(&now);
    double got = -1;
    setclock_getftime(nullptr, &got);
    EXPECT_GE(got, now);
    client_free(a);
}

TEST_F(Setclock, ExternalTimeJumpsKeepTheDistance)
{
    const struct {
        double jump;
        bool fires;
        double due;
    } cases[] = {{-1000, false, 1100}, {-400, false, 100}, {1000, true, 0}};
    int i = 0;
    for (const auto &c : cases) {
        DrivenScheduler driven;
        std::string name = "sc_ext_" + std::to_string(i++);
        Box sc(make_setclock({A(name.c_str()), A("ext")}));
        ASSERT_TRUE(sc);
        scheduler_run(driven.s, 0);
        Client *a = client_new("a", sc.obj());
        setclock_fdelay(sc.obj(), a->clock, 100);
        Log::get().clear();
        // "set" moves the time; the tick that follows brings it back to the outside
        // time 0, and a jump of more than 500 carries the pending clocks along.
        sc.direct("set", {A(c.jump)});
        EXPECT_DOUBLE_EQ(setclock_fgettime(sc.obj()), 0);
        EXPECT_EQ(log(), c.fires ? Texts{"a@0"} : Texts{}) << c.jump;
        if (!c.fires) {
            EXPECT_DOUBLE_EQ(clock_getduetime(a->clock), c.due) << c.jump;
        }
        client_free(a);
    }
}

}  // namespace
