// Attributes standing for shader parameters on a host whose compiler is a slab: reads and
// writes reaching the shader, the clamping filters, the attribute following a shader read
// anew (a new size, kept user values, new defaults), reset to the default, and the
// notification under the attribute's own (aliased) name; writes from other threads
// wait for the main thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bundles/orvane/shader/tests/orvane_shader_test_support.h"
#include "bundles/orvane/textures/tests/orvane_textures_test_context.h"
#include "orvane_effects_test_shaders.h"
#include "ruv/attr.h"
#include "ruv/mainthread.h"
#include "ruv/qelem.h"
#include "ruv/typedcall.h"
#include "tzl_gldynamicparam.h"
#include "tzl_glslab.h"

using effectstest::description;
using shadertest::num;
using shadertest::sym;

namespace {

// Puts attributes on a small host object and checks that they act on the parameters of a shader
// owned by a slab. The host class answers two messages: one turns an attribute name into a
// parameter name, the other returns the slab, so a write travels from host attribute to shader,
// where value reads it back. A listener attached to the host's registered name records
// notifications in a log that outlives the fixture, so it is cleared before the writes whose
// notifications are checked. Tests create the attributes they need with add, after SetUp has read
// the parameters.
symbol *S(const char *s)
{
    return gensym(s);
}

// Covers each mix of limits: amount has both, floor a minimum alone, ceiling a maximum alone, tint
// and big none. The mat4 has sixteen defaults, more than the four a reset writes, and they all
// differ so that a misplaced one shows.
const char *kParams = R"(<param name="amount" type="float" default="0.5" min="0" max="1"/>
  <param name="floor" type="float" default="2" min="1"/>
  <param name="ceiling" type="float" default="2" max="3"/>
  <param name="tint" type="vec4" default="0.1 0.2 0.3 0.4"/>
  <param name="big" type="mat4" default="1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"/>)";

// A host: attributes named after parameters, or aliases ending in "_1"; the slab is its
// compiler; notifications it hears go to a log.
struct Host {
    // The object header stays first, since a Host is allocated and passed around as an object.
    object ob;
    // Not owned: the fixture frees the slab itself. It may be null, which the reset test uses to
    // take the shader away.
    void *compiler;
};

// A function-local static, because the notify handler below is a lambda without captures and has
// no other place to put what it hears.
std::vector<std::string> &heard()
{
    static std::vector<std::string> log;
    return log;
}

t_tzl_class *host_class()
{
    // The initializer runs once per process, so the class is registered a single time however many
    // fixtures ask for it.
    static t_tzl_class *c = [] {
        t_tzl_class *k = tzl_class_new("dynparam_test_host", nullptr, nullptr, (long)sizeof(Host),
                                       (long)TZL_NEW_POINTERS, 0L);
        // The unary plus turns the lambda into a plain function pointer, which reinterpret_cast
        // needs.
        tzl_class_addmethod(k, reinterpret_cast<method>(+[](Host *, symbol *alias) -> void * {
                                std::string n = alias->name;
                                // "amount_1" has 8 characters, its last two match, and it is cut
                                // to 6, giving "amount"; "tint" comes back unchanged. The length
                                // test keeps size() - 2 from wrapping around and leaves a bare
                                // "_1" as it is.
                                if (n.size() > 2 && n.compare(n.size() - 2, 2, "_1") == 0)
                                    n.resize(n.size() - 2);
                                return gensym(n.c_str());
                            }),
                            "palias_to_pname", (long)TZL_METHOD_PRIVATE, 0L);
        // The alias is ignored: one slab serves all attributes of the host.
        tzl_class_addmethod(
            k, reinterpret_cast<method>(+[](Host *x, symbol *) -> void * { return x->compiler; }), "compiler",
            (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(k);
        return k;
    }();
    return c;
}

t_tzl_class *listener_class()
{
    static t_tzl_class *c = [] {
        t_tzl_class *k = tzl_class_new("dynparam_test_listener", nullptr, nullptr, (long)sizeof(object),
                                       (long)TZL_NEW_POINTERS, 0L);
        // Keeps the message name alone; the sender's name is dropped, so a test that adds a second
        // sender could not tell the two apart.
        tzl_class_addmethod(k, reinterpret_cast<method>(+[](object *, symbol *, symbol *msg) -> void * {
                                heard().push_back(msg->name);
                                return nullptr;
                            }),
                            "notify", (long)TZL_METHOD_PRIVATE, 0L);
        tzl_class_register(k);
        return k;
    }();
    return c;
}

struct GuiDynamicParam : ::testing::Test {
    RootContext root;
    t_tzl_gl_slab *slab = nullptr;
    Host *host = nullptr;
    object *listener = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(tzl_gl_shader_init(), 0);
        slab = tzl_gl_slab_new(S("dynctx"));
        ASSERT_NE(slab, nullptr);
        ASSERT_EQ(tzl_gl_shader_read_buffer(shader(), description(kParams).c_str()), 0);
        host = static_cast<Host *>(tzl_object_alloc(host_class()));
        ASSERT_NE(host, nullptr);
        // Set before any attribute is added, as the attributes reach the shader through this
        // pointer.
        host->compiler = slab;
        tzl_object_register(host, S("dynparam_host"));
        listener = static_cast<object *>(tzl_object_alloc(listener_class()));
        // Attaching goes by name, so the host has to be registered first.
        tzl_object_attach(S("dynparam_host"), listener);
        heard().clear();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of dependence: the listener detaches while the host
        // still exists, and the host goes before the slab it points to.
        if (listener) {
            tzl_object_detach(S("dynparam_host"), listener);
            tzl_object_free(listener);
        }
        if (host) tzl_object_free(host);
        if (slab) tzl_object_free(slab);
    }
    tzl_gl_shader *shader() { return static_cast<tzl_gl_shader *>(slab->shader); }
    // Looks the parameter up on each call, so no pointer is kept across a description being read
    // anew.
    tzl_gl_shader_param *param(const char *name) { return tzl_gl_shader_getshaderparam(shader(), S(name)); }
    // A failed assertion here returns from add alone, not from the test that called it. The
    // attribute takes its size from the parameter name, not from the alias.
    void add(const char *alias, const char *name)
    {
        tzl_gl_shader_param *p = param(name);
        ASSERT_NE(p, nullptr) << name;
        tzl_gl_dynamic_param_addattr(host, S(alias), tzl_gl_dynamic_param_param_getsize(slab, S(name)), p);
    }
    std::vector<float> value(const char *name) { return shadertest::floats(param(name)); }
};

TEST_F(GuiDynamicParam, AttributesReadAndWriteTheShaderClampedToItsLimits)
{
    for (const char *n : {"amount", "floor", "ceiling", "tint"}) add(n, n);
    EXPECT_EQ(object_attr_attr_getlong(host, S("amount"), S("dynamicattr")), 1);
    EXPECT_FLOAT_EQ(tzl_attr_getfloat(host, S("amount")), 0.5f);
    float tint[4] = {};
    EXPECT_EQ(tzl_attr_getfloat_array(host, S("tint"), 4, tint), 4);
    EXPECT_FLOAT_EQ(tint[3], 0.4f);
    EXPECT_EQ(tzl_gl_dynamic_param_attr_getsize(host, S("tint")), 4);
    EXPECT_EQ(tzl_gl_dynamic_param_attr_getsize(host, S("amount")), 1);

    struct Case {
        const char *attr;
        float given, stored;
        long uses_min, uses_max;
    };
    // Each limit is tried from both sides: amount takes 1.5 to 1 and -2 to 0 and leaves 0.25
    // alone; floor lifts -4 to 1 but lets 40 through; ceiling cuts 9 to 3 but lets -9 through. The
    // stored values are exact in binary, so comparing vectors with == is sound.
    for (const Case &c :
         {Case{"amount", 1.5f, 1, 1, 1}, Case{"amount", -2, 0, 1, 1}, Case{"amount", 0.25f, 0.25f, 1, 1},
          Case{"floor", -4, 1, 1, 0}, Case{"floor", 40, 40, 1, 0}, Case{"ceiling", 9, 3, 0, 1},
          Case{"ceiling", -9, -9, 0, 1}}) {
        SCOPED_TRACE(std::string(c.attr) + " " + std::to_string(c.given));
        heard().clear();
        tzl_attr_setfloat(host, S(c.attr), c.given);
        EXPECT_EQ(value(c.attr), (std::vector<float>{c.stored}));
        EXPECT_FLOAT_EQ(tzl_attr_getfloat(host, S(c.attr)), c.stored);
        // One write gives one notification, also when the value was clamped on the way.
        EXPECT_EQ(heard(), (std::vector<std::string>{c.attr}));
        EXPECT_EQ(tzl_gl_dynamic_param_attr_uses_min(host, S(c.attr)), c.uses_min);
        EXPECT_EQ(tzl_gl_dynamic_param_attr_uses_max(host, S(c.attr)), c.uses_max);
    }
    // The filters clamp the atoms themselves, before the shader sees them.
    object *attr = object_attr_get_own(host, S("amount"));
    // The atom is changed in place: 7 goes in and the maximum of 1 comes out, with no write to the
    // shader involved.
    atom a[1] = {num(7)};
    tzl_gl_dynamic_param_attr_filter_minmax(host, attr, 1, a);
    EXPECT_FLOAT_EQ(atom_getfloat(a), 1);
    EXPECT_EQ(tzl_gl_dynamic_param_attr_uses_min(host, S("tint")), 0);

    tzl_gl_dynamic_param_deleteattr(host, S("amount"));
    EXPECT_EQ(object_attr_get_own(host, S("amount")), nullptr);
}

TEST_F(GuiDynamicParam, WritesFromOtherThreadsWaitForTheMainThread)
{
    // Runs what the scheduler and the queue hold. The limit of 1000 rounds ends the loop even if
    // an event keeps scheduling itself again.
    const auto drain = [] {
        for (int i = 0; i < 1000 && sched_queuecount() > 0; ++i) sched_dequeue();
        sysqelem_dequeue();
    };
    // Empties the queues of anything left from before, so that the later drain runs what this test
    // put there.
    drain();
    add("amount", "amount");
    add("floor", "floor");
    EXPECT_EQ(attr_getflags(object_attr_get_own(host, S("amount"))), 0x8040000);
    heard().clear();
    std::thread other([this] {
        tzl_attr_setfloat(host, S("amount"), 0.25f);
        tzl_attr_setfloat(host, S("floor"), 5);
    });
    // Once joined, both setter calls have returned. The shader still holding 0.5 therefore shows
    // that the writes are waiting, not that the thread was slow.
    other.join();
    EXPECT_EQ(value("amount"), (std::vector<float>{0.5f}));
    EXPECT_TRUE(heard().empty());
    // An attribute removed before its write comes to run is not written.
    tzl_gl_dynamic_param_deleteattr(host, S("floor"));
    drain();
    EXPECT_EQ(value("amount"), (std::vector<float>{0.25f}));
    // The 5 was queued but its attribute is gone, so floor keeps its default of 2 and the log
    // below holds amount alone.
    EXPECT_EQ(value("floor"), (std::vector<float>{2}));
    EXPECT_EQ(heard(), (std::vector<std::string>{"amount"}));
}

TEST_F(GuiDynamicParam, AnAliasNotifiesUnderItsOwnName)
{
    // The host maps amount_1 to amount, so the value lands in that parameter while the listener
    // hears the name that was written.
    add("amount_1", "amount");
    tzl_attr_setfloat(host, S("amount_1"), 0.75f);
    EXPECT_EQ(value("amount"), (std::vector<float>{0.75f}));
    EXPECT_EQ(heard(), (std::vector<std::string>{"amount_1"}));
}

TEST_F(GuiDynamicParam, AShaderReadAnewKeepsUserValuesAndTakesNewDefaults)
{
    add("amount", "amount");
    add("floor", "floor");
    add("tint", "tint");
    // The one value set by hand. It differs from the default of 0.5, so it can be told from a
    // parameter that merely fell back.
    tzl_attr_setfloat(host, S("amount"), 0.8f);
    // Has to come before the read, which replaces the parameters whose values are to be kept.
    tzl_gl_shader_cache_params(shader());
    const std::string anew = description(R"(<param name="amount" type="float" default="0.5" min="0" max="1"/>
      <param name="floor" type="float" default="3" min="1"/>
      <param name="tint" type="vec3" default="0 0 0"/>)");
    ASSERT_EQ(tzl_gl_shader_read_buffer(shader(), anew.c_str()), 0);
    // The write to amount above was logged too; without this it would be counted among the
    // updates.
    heard().clear();
    for (const char *n : {"amount", "floor", "tint"})
        tzl_gl_dynamic_param_update_param(host, slab, S(n), param(n));
    // amount keeps the 0.8 set by hand, while floor, never set, moves from the old default of 2 to
    // the new 3. tint shrinks from four values to three and is missing from the notifications.
    EXPECT_EQ(value("amount"), (std::vector<float>{0.8f}));
    EXPECT_EQ(value("floor"), (std::vector<float>{3}));
    EXPECT_EQ(tzl_gl_dynamic_param_attr_getsize(host, S("tint")), 3);
    EXPECT_EQ(heard(), (std::vector<std::string>{"amount", "floor"}));
    // A minimum dropped: the attribute is made again without one.
    const std::string unbounded = description(R"(<param name="floor" type="float" default="3"/>)");
    ASSERT_EQ(tzl_gl_shader_read_buffer(shader(), unbounded.c_str()), 0);
    tzl_gl_dynamic_param_update_param(host, slab, S("floor"), param("floor"));
    EXPECT_EQ(tzl_gl_dynamic_param_attr_uses_min(host, S("floor")), 0);
    // With the old minimum of 1 still in force this would be stored as 1.
    tzl_attr_setfloat(host, S("floor"), -5);
    EXPECT_EQ(value("floor"), (std::vector<float>{-5}));
}

TEST_F(GuiDynamicParam, ResetTakesAtMostFourDefaults)
{
    add("big", "big");
    add("amount", "amount");
    ASSERT_EQ(tzl_gl_dynamic_param_attr_getsize(host, S("big")), 16);
    // One atom for the parameter's name and sixteen for its values. Zeroing the matrix first makes
    // it visible which entries the reset writes.
    std::vector<atom> zeros(17, num(0));
    zeros[0] = sym("big");
    shader()->verbose = 0;
    tzl_gl_shader_setparam(shader(), nullptr, 17, zeros.data());
    tzl_attr_setfloat(host, S("amount"), 0.1f);
    tzl_gl_dynamic_param_reset_param(host, S("big"));
    tzl_gl_dynamic_param_reset_param(host, S("amount"));
    const std::vector<float> big = value("big");
    ASSERT_EQ(big.size(), 16u);
    EXPECT_EQ(std::vector<float>(big.begin(), big.begin() + 4), (std::vector<float>{1, 2, 3, 4}));
    // The default here is 5, so the 0 shows that the reset stopped after four values.
    EXPECT_EQ(big[4], 0);
    EXPECT_EQ(value("amount"), (std::vector<float>{0.5f}));
    // Without a shader behind it nothing happens.
    host->compiler = nullptr;
    // Passes by returning at all: the host now answers null for its compiler. The size asked of a
    // null slab falls back to 1.
    tzl_gl_dynamic_param_reset_param(host, S("amount"));
    EXPECT_EQ(tzl_gl_dynamic_param_param_getsize(nullptr, S("amount")), 1);
}

}  // namespace
