// The hub as a host sees it, against recording stand-ins for the host device and the
// plug-in interface: queries by index and name, the automation records written for
// the user's changes (and none for restored values), gestures, ramps on a scheduler
// time the test sets, device state, focus, box clicks and mapping-learn mode.
#include <cmath>
#include <string>

#include "console_capture.h"
#include "parameter_host_doubles.h"
#include "ruv/sched.h"

namespace paramtest {

namespace {

// "ptlearn": a box class with the "learning" attribute that mapping-learn mode sets.
struct Learner {
    object ob;
    void *obex;
    long learning;
};
ruvclass *g_learner = nullptr;
ruvclass *learner_class()
{
    if (g_learner) return g_learner;
    ruvclass *k = class_new(
        "ptlearn", reinterpret_cast<method>(+[](symbol *, long, atom *) { return object_alloc(g_learner); }),
        nullptr, sizeof(Learner), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(k, offsetof(Learner, obex));
    class_addattr(k,
                  attr_offset_new("learning", S("long"), 0, nullptr, nullptr, offsetof(Learner, learning)));
    class_register(S("box"), k);
    g_learner = k;
    return k;
}

// "ptheard": a value-holding class that keeps the device states its parameter
// passes on as info code 35.
struct Heard {
    object ob;
    void *obex;
    double value;
    std::vector<atom_long> *states;
};
ruvclass *g_heard = nullptr;
ruvclass *heard_class()
{
    if (g_heard) return g_heard;
    ruvclass *k =
        class_new("ptheard", reinterpret_cast<method>(+[](symbol *, long argc, atom *argv) -> void * {
                      auto *x = static_cast<Heard *>(object_alloc(g_heard));
                      if (!x) return nullptr;
                      x->states = new std::vector<atom_long>();
                      attr_args_process(x, static_cast<short>(argc), argv);
                      return x;
                  }),
                  reinterpret_cast<method>(+[](Heard *x) {
                      object_parameter_free(reinterpret_cast<object *>(x));
                      delete x->states;
                  }),
                  sizeof(Heard), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(k, offsetof(Heard, obex));
    class_addmethod(k, reinterpret_cast<method>(+[](Heard *x, long *ac, atom **av) -> long {
                        char alloc = 0;
                        if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
                        atom_setfloat(*av, x->value);
                        return 0;
                    }),
                    "getvalueof", atomtype_cant, 0);
    class_addmethod(k, reinterpret_cast<method>(+[](Heard *x, long ac, atom *av) -> long {
                        if (ac > 0) x->value = atom_getfloat(av);
                        return 0;
                    }),
                    "setvalueof", atomtype_cant, 0);
    class_addmethod(k,
                    reinterpret_cast<method>(+[](Heard *x, symbol *s, symbol *msg, void *sender, void *data) {
                        param_notify_record r{};
                        object_parameter_notify(reinterpret_cast<object *>(x), s, msg, sender, data, &r);
                        if (r.code == 35 && r.count == 1) x->states->push_back(atom_getlong(r.atoms));
                        sysmem_freeptr(r.atoms);
                    }),
                    "notify", atomtype_cant, 0);
    class_register(S("box"), k);
    g_heard = k;
    return k;
}

}  // namespace

class ParamHost : public HostedPatcher {
protected:
    void SetUp() override
    {
        HostedPatcher::SetUp();
        clock_ = scheduler_new();
        scheduler_is_run_by_pluginterface(clock_);
        object_obex_storeflags(patcher_, S("#S"), reinterpret_cast<object *>(clock_), ELEMENT_PLAIN);
    }
    void TearDown() override
    {
        HostedPatcher::TearDown();
        object_free(clock_);
    }
    object *named(const char *name, long type = 0, double lo = 0, double hi = 1)
    {
        object *b = box("@parameter_enable 1");
        if (!b) return nullptr;
        rename(b, name);
        make_number(b, type);
        if (type != PARAM_TYPE_ENUM) {
            object_attr_setfloat(param(b), S("parameter_mmin"), lo);
            object_attr_setfloat(param(b), S("parameter_mmax"), hi);
        }
        return b;
    }
    // "level", a Float of 0 to 100 with a speed limit of 50 ms, gathered.
    object *limited_level()
    {
        object *b = named("level", 0, 0, 100);
        if (!b) return nullptr;
        object_attr_setfloat(param(b), S("parameter_speedlim"), 50.0);
        gather_and_swap();
        return b;
    }
    long index_of(const char *name) { return param_hub_get_param_index(hub(), S(name)); }
    void at(double ms) { scheduler_settime(clock_, ms); }
    double value(object *b) { return reinterpret_cast<Valued *>(owner(b))->value; }
    scheduler *clock_ = nullptr;
};

TEST_F(ParamHost, QueriesByIndex)
{
    object *gain = named("gain", 0, -10, 10), *mode = named("mode", 2), *blob = named("data", 3);
    ASSERT_TRUE(gain && mode && blob);
    atom items[3];
    for (int i = 0; i < 3; ++i) atom_setsym(items + i, S(i == 0 ? "low" : i == 1 ? "mid" : "high"));
    object_attr_setvalueof(param(mode), S("parameter_enum"), 3, items);
    object_attr_setsym(param(gain), S("parameter_shortname"), S("g"));

    // Registered but never gathered: no count yet.
    long count = -7;
    EXPECT_EQ(call<long>(hub(), "getparamcount", &count), 0);
    EXPECT_EQ(count, -1);
    gather_and_swap();
    EXPECT_EQ(call<long>(hub(), "getparamcount", &count), 0);
    EXPECT_EQ(count, 2);
    const long g = index_of("gain"), m = index_of("mode");
    ASSERT_GE(g, 0);
    ASSERT_GE(m, 0);
    EXPECT_EQ(index_of("data"), -1);

    const char *text = nullptr;
    EXPECT_EQ(call<long>(hub(), "getparamname", g, &text), 0);
    EXPECT_STREQ(text, "gain");
    EXPECT_EQ(call<long>(hub(), "getparamshortname", g, &text), 0);
    EXPECT_STREQ(text, "g");
    long type = -1;
    EXPECT_EQ(call<long>(hub(), "getparamtype", m, &type), 0);
    EXPECT_EQ(type, PARAM_TYPE_ENUM);
    float lo = 0, hi = 0;
    call<long>(hub(), "getparamvaluerange", g, &lo, &hi);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 10);
    call<long>(hub(), "getparamvaluerange", m, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    const char **names = nullptr;
    long n = 0;
    ASSERT_EQ(call<long>(hub(), "getparamenumnames", m, &names, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(names[0], "low");
    EXPECT_STREQ(names[2], "high");
    EXPECT_EQ(call<long>(hub(), "getparamenumnames", g, &names, &n), -1);
    // An Enum has no modulation; a Float tells its mode.
    object_attr_setlong(param(gain), S("parameter_modmode"), 3);
    long modmode = -1;
    call<long>(hub(), "getparammodmode", g, &modmode);
    EXPECT_EQ(modmode, 3);
    call<long>(hub(), "getparammodmode", m, &modmode);
    EXPECT_EQ(modmode, 0);

    // Every index outside the numbered set fails and resets its outputs.
    for (long bad : {-1L, 2L, 99L}) {
        type = 5;
        EXPECT_EQ(call<long>(hub(), "getparamtype", bad, &type), -1) << bad;
        EXPECT_EQ(type, -1) << bad;
        EXPECT_EQ(call<long>(hub(), "getparamname", bad, &text), -1) << bad;
        EXPECT_STREQ(text, "") << bad;
    }

    // By name, in real units.
    EXPECT_EQ(call<long>(hub(), "setparamvaluebyname", S("gain"), 2.5), 0);
    double real = 0;
    EXPECT_EQ(call<long>(hub(), "getparamvaluebyname", S("gain"), &real), 0);
    EXPECT_DOUBLE_EQ(real, 2.5);
    EXPECT_EQ(call<long>(hub(), "setparamvaluebyname", S("nosuch"), 1.0), -1);
    long ac = 0;
    atom *av = nullptr;
    call<long>(hub(), "getparaminfobyname", S("gain"), &ac, &av);
    ASSERT_EQ(ac, 6);
    EXPECT_EQ(atom_getsym(av), S("min"));
    EXPECT_EQ(atom_getfloat(av + 1), -10);
    EXPECT_EQ(atom_getsym(av + 2), S("max"));
    EXPECT_EQ(atom_getfloat(av + 3), 10);
    EXPECT_EQ(atom_getsym(av + 4), S("units"));
    sysmem_freeptr(av);
}

TEST_F(ParamHost, UserChangesAreWrittenAsAutomationAndRestoredValuesAreNot)
{
    object *gain = named("gain", 0, 0, 10), *pan = named("pan", 0, 0, 10);
    ASSERT_TRUE(gain && pan);
    gather_and_swap();
    host->buffer->time = 123456789012LL;
    host->output->records->clear();
    double v = 4.5;
    object_parameter_value_set(owner(pan), PARAM_VALUE_SET_REAL, nullptr, &v, 1);
    auto written = host->written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].time, 123456789012LL);
    EXPECT_EQ(written[0].index, index_of("pan"));
    EXPECT_EQ(written[0].value, 4.5f);
    EXPECT_TRUE(written[0].zeros);

    dictionary *d = dictionary_new();
    ASSERT_EQ(call<long>(hub(), "getvaluedictionary", d), 0);
    v = 1;
    object_parameter_value_set(owner(pan), PARAM_VALUE_SET_REAL, nullptr, &v, 1);
    host->output->records->clear();
    ASSERT_EQ(call<long>(hub(), "setvaluedictionary", d), 0);
    EXPECT_DOUBLE_EQ(value(pan), 4.5);
    EXPECT_TRUE(host->written().empty());
    object_free(d);

    // Gestures, and a full buffer reported in the system log only.
    object_method(hub(), S("begingesture"));
    object_method(hub(), S("endgesture"));
    written = host->written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].index, 999999);
    EXPECT_EQ(written[0].value, 1.0f);
    EXPECT_EQ(written[1].index, 999999);
    EXPECT_EQ(written[1].value, 0.0f);
    host->output->full = 1;
    ::testing::internal::CaptureStderr();
    v = 8;
    object_parameter_value_set(owner(gain), PARAM_VALUE_SET_REAL, nullptr, &v, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "create_param_automation: parambuffer is full!\n");
    EXPECT_DOUBLE_EQ(value(gain), 8);
}

TEST_F(ParamHost, RampsAdvanceWithTheSchedulerTime)
{
    object *level = named("level", 0, 0, 1);
    ASSERT_NE(level, nullptr);
    gather_and_swap();
    const long i = index_of("level");
    at(1000);
    call<long>(hub(), "setautomationvalue", i, 1.0, 1000.0, 100.0, 0.0);
    call<long>(hub(), "setautomationvalue", i, 1.0, 1000.0, 100.0, 0.0);  // still one touched entry
    for (double t : {1010.0, 1050.0, 1100.0, 1200.0}) {
        at(t);
        call<long>(hub(), "tick");
        const double expected = std::min(1.0, (t - 1000) / 100);
        EXPECT_NEAR(value(level), expected, 1e-9) << t;
    }
    // A value with no ramp at a time not earlier than now applies at once; an earlier
    // one waits for the next tick.
    call<long>(hub(), "setautomationvalue", i, 0.25, 1200.0, 0.0, 0.0);
    EXPECT_NEAR(value(level), 0.25, 1e-9);
    call<long>(hub(), "setautomationvalue", i, 0.75, 1100.0, 0.0, 0.0);
    EXPECT_NEAR(value(level), 0.25, 1e-9);
    at(1201);
    call<long>(hub(), "tick");
    EXPECT_NEAR(value(level), 0.75, 1e-9);
    // Modulation during a restore is dropped, automation is kept for its end.
    object_method(hub(), S("beginrestore"), nullptr);
    call<long>(hub(), "setautomationvalue", i, 0.5, 1201.0, 0.0, 0.0);
    call<long>(hub(), "setmodulationvalue", i, 0.5, 1201.0, 0.0, 0.0);
    EXPECT_NEAR(value(level), 0.75, 1e-9);
    object_method(hub(), S("endrestore"));
    EXPECT_NEAR(value(level), 0.5, 1e-9);
}

// The speed limit holds a ramp's output back until its interval has passed, then the
// timer finishes it with the latest value; a tick that finishes at once takes the
// waiting timer back, so that nothing is output a second time when its time comes.
TEST_F(ParamHost, SpeedLimitOutputsOncePerInterval)
{
    object *level = limited_level();
    ASSERT_NE(level, nullptr);
    const long i = index_of("level");
    auto *owner_of = reinterpret_cast<Valued *>(owner(level));
    auto run_to = [&](double t) { scheduler_run(clock_, t); };
    at(1000);
    call<long>(hub(), "setautomationvalue", i, 10.0, 1000.0, 0.0, 0.0);
    EXPECT_NEAR(value(level), 10, 1e-9);
    const long first = owner_of->sets;

    // Ticks 5 ms apart along a ramp: nothing goes out until 50 ms after the last
    // output, and then once, with the value the ramp has reached by then.
    call<long>(hub(), "setautomationvalue", i, 100.0, 1000.0, 90.0, 0.0);
    for (double t = 1005; t < 1050; t += 5) {
        at(t);
        call<long>(hub(), "tick");
        EXPECT_EQ(owner_of->sets, first) << t;
    }
    run_to(1049);
    EXPECT_EQ(owner_of->sets, first);
    run_to(1050);
    EXPECT_EQ(owner_of->sets, first + 1);
    EXPECT_NEAR(value(level), 55, 1e-9);

    // A tick held back arms the timer; a later tick past the interval finishes at
    // once and unsets it, and running the timer's time outputs nothing more.
    at(1060);
    call<long>(hub(), "tick");
    EXPECT_EQ(owner_of->sets, first + 1);
    at(1120);
    call<long>(hub(), "tick");
    EXPECT_EQ(owner_of->sets, first + 2);
    EXPECT_NEAR(value(level), 100, 1e-9);
    run_to(1200);
    EXPECT_EQ(owner_of->sets, first + 2);

    // After an output at once, the next tick held back arms the timer again.
    call<long>(hub(), "setautomationvalue", i, 50.0, 1200.0, 0.0, 0.0);
    EXPECT_EQ(owner_of->sets, first + 3);
    call<long>(hub(), "setautomationvalue", i, 0.0, 1200.0, 100.0, 0.0);
    at(1210);
    call<long>(hub(), "tick");
    EXPECT_EQ(owner_of->sets, first + 3);
    run_to(1300);
    EXPECT_EQ(owner_of->sets, first + 4);
    EXPECT_NEAR(value(level), 45, 1e-9);
}

// A parameter that has not output yet has no interval to wait out: its first value
// goes out at once even while the scheduler's time is still under the speed limit,
// and only the next one is held back.
TEST_F(ParamHost, TheFirstOutputIsNotHeldBack)
{
    object *level = limited_level();
    ASSERT_NE(level, nullptr);
    const long i = index_of("level");
    auto *owner_of = reinterpret_cast<Valued *>(owner(level));
    const long before = owner_of->sets;
    at(20);
    call<long>(hub(), "setautomationvalue", i, 10.0, 20.0, 0.0, 0.0);
    EXPECT_EQ(owner_of->sets, before + 1);
    EXPECT_NEAR(value(level), 10, 1e-9);
    at(30);
    call<long>(hub(), "setautomationvalue", i, 40.0, 30.0, 0.0, 0.0);
    EXPECT_EQ(owner_of->sets, before + 1);
    scheduler_run(clock_, 70);
    EXPECT_EQ(owner_of->sets, before + 2);
    EXPECT_NEAR(value(level), 40, 1e-9);
}

TEST_F(ParamHost, DeviceStateFocusAndClicks)
{
    heard_class();
    object *gain = named("gain"), *stored = named("stored"),
           *listener = box_in(patcher_, "ptheard @parameter_enable 1", "heard-1");
    ASSERT_TRUE(gain && stored && listener);
    object_attr_setlong(param(stored), S("parameter_invisible"), 1);
    gather_and_swap();
    sched_dequeue();  // the automation states asked of the device after the swap
    EXPECT_EQ(object_attr_getlong(param(gain), S("parameter_automation_state")), index_of("gain") * 10 + 1);

    EXPECT_EQ(call<long>(hub(), "devicestate", 4L, 1L), 0);
    EXPECT_EQ(call<long>(hub(), "devicestate", 1L, 1L), 0);
    EXPECT_EQ(call<long>(hub(), "devicestate", 1L, 1L), 0);  // no change: no notice
    EXPECT_EQ(call<long>(hub(), "devicestate", 4L, 0L), 0);
    EXPECT_EQ(*reinterpret_cast<Heard *>(jbox_get_object(listener))->states,
              (std::vector<atom_long>{4, 5, 1}));
    host->device->state = 9;
    EXPECT_EQ(call<long>(hub(), "getdevicestate"), 9);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_parameter_getinfo(owner(gain), 35, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 9);
    sysmem_freeptr(av);

    host->seen().clear();
    object_method(hub(), S("wantsfocus"), param(gain));
    EXPECT_EQ(object_attr_getlong(param(gain), S("parameter_focus")), 1);
    object_method(hub(), S("wantsfocus"), param(stored));
    EXPECT_EQ(object_attr_getlong(param(gain), S("parameter_focus")), 0);
    object_method(hub(), S("unselectdevice"));
    EXPECT_EQ(object_attr_getlong(param(stored), S("parameter_focus")), 0);
    object_method(hub(), S("boxclicked"), gain);
    object_method(hub(), S("boxclicked"), nullptr);
    EXPECT_EQ(host->seen(), (std::vector<std::string>{"focus " + std::to_string(index_of("gain")),
                                                      "deviceselected", "deviceselected", "deviceselected"}));
}

TEST_F(ParamHost, BlobAndFileChangesReachTheDevice)
{
    object *memory = box("@parameter_enable 1"), *sample = box("@parameter_enable 1");
    ASSERT_TRUE(memory && sample);
    rename(memory, "memory");
    rename(sample, "sample");
    make_number(memory, PARAM_TYPE_FLOAT, 1);
    object_attr_setlong(param(sample), S("parameter_type"), PARAM_TYPE_FILE);
    gather_and_swap();
    sched_dequeue();
    host->seen().clear();

    double v = 3;
    object_parameter_value_set(owner(memory), PARAM_VALUE_SET_REAL, nullptr, &v, 1);
    EXPECT_TRUE(host->seen().empty()) << "told later, on the main thread";
    sched_dequeue();
    EXPECT_EQ(host->seen(), std::vector<std::string>{"blob_changed"});
    // Values a restore sets are not the user's.
    host->seen().clear();
    object_method(hub(), S("blobtest"), nullptr);
    sched_dequeue();
    EXPECT_TRUE(host->seen().empty());

    object_attr_setsym(param(sample), S("parameter_fileref_path"), S("/tmp/snare.wav"));
    EXPECT_EQ(host->seen(), std::vector<std::string>{"fileref_changed sample /tmp/snare.wav"});
}

TEST_F(ParamHost, EnableMappingSetsLearningOnEveryBox)
{
    learner_class();
    object *a = box_in(patcher_, "ptlearn", "learn-1"), *b = box_in(patcher_, "ptlearn", "learn-2");
    ASSERT_TRUE(a && b && named("gain"));
    object_method(hub(), S("enablemapping"), 1L);
    EXPECT_EQ(object_attr_getlong(jbox_get_object(a), S("learning")), 1);
    EXPECT_EQ(object_attr_getlong(jbox_get_object(b), S("learning")), 1);
    object_method(hub(), S("enablemapping"), 0L);
    EXPECT_EQ(object_attr_getlong(jbox_get_object(a), S("learning")), 0);
}

// Inside the device-host object the hub has a plug-in interface but is not inside
// the host application: gestures write nothing.
class ParamHostRuvTilde : public ParamHost {
protected:
    bool inside_vell() const override { return false; }
};

TEST_F(ParamHostRuvTilde, GesturesWriteNothingOutsideTheHostApplication)
{
    ASSERT_NE(named("gain"), nullptr);
    gather_and_swap();
    object_method(hub(), S("begingesture"));
    object_method(hub(), S("endgesture"));
    EXPECT_TRUE(host->written().empty());
}

}  // namespace paramtest
