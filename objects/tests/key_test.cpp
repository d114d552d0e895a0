// The key objects and the global event notifier: what key and keyup send and in
// which order, auto-repeated and function keys, several objects at once, their
// assistance texts, and listeners of the notifier hearing every event, also those no
// key object sends.
#include "builtins_support.h"
#include "ruv/msgobjects.h"
#include "ruv/registry.h"

namespace {

using namespace builtins_test;

// A listener of the notifier: logs "notify <message> <four values>".
struct Listener {
    object ob;
};

void listener_notify(Listener *, symbol *, symbol *msg, void *, void *data)
{
    const auto *v = static_cast<const int64_t *>(data);
    Log::get().add("notify " + std::string(msg->name) + " " + std::to_string(v[0]) + " " +
                   std::to_string(v[1]) + " " + std::to_string(v[2]) + " " + std::to_string(v[3]));
}

ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("key_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(r, as_method(listener_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

class KeyObjects : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        ASSERT_EQ(global_eventnotifier_init(), 1);
        notifier_ = static_cast<object *>(gensym("##eventnotifier##")->thing);
        ASSERT_NE(notifier_, nullptr);
        listener_ = static_cast<object *>(object_alloc(listener_class()));
        ASSERT_EQ(object_attach_byptr_register(listener_, notifier_, gensym("nobox")), RUV_ERR_NONE);
    }
    void TearDown() override
    {
        object_detach_byptr(listener_, notifier_);
        object_free(listener_);
        BuiltinsTest::TearDown();
    }
    object *notifier_ = nullptr;
    object *listener_ = nullptr;
};

TEST_F(KeyObjects, KeysGoOutRightToLeftAndListenersHearThemAll)
{
    // The notifier is one object: a second set-up keeps it.
    EXPECT_EQ(global_eventnotifier_init(), 1);
    EXPECT_EQ(gensym("##eventnotifier##")->thing, notifier_);
    {
        Box key("key");
        ASSERT_TRUE(key);
        EXPECT_EQ(key.outlets(), 4);
        EXPECT_EQ(key.inlets(), 0);

        // Shift (2) and caps lock (256): the modifier mask goes before the character.
        EXPECT_EQ(ruv_unicodekeydown(65, 38, 2 | 256, 97), 1);
        // A function key: no character.
        EXPECT_EQ(ruv_unicodekeydown(0, 71, 1 | 4 | 8, -21), 1);
        // No platform code.
        EXPECT_EQ(ruv_unicodekeydown(97, -1, 0, 97), 1);
        // Auto-repeated: listeners only.
        EXPECT_EQ(ruv_unicodekeydown(97, 38, 512, 97), 1);
        // Key mapping being edited: listeners only.
        EXPECT_EQ(ruv_unicodekeydown_flags(98, 56, 0, 98, 1), 1);
        EXPECT_EQ(log(), (Texts{"notify key 65 38 258 97", "o3 int 97", "o2 int 1536", "o1 int 38",
                                "o0 int 65", "notify key 0 71 13 -21", "o3 int -21", "o2 int 6400",
                                "o1 int 71", "notify key 97 -1 0 97", "o3 int 97", "o2 int 0", "o0 int 97",
                                "notify key 97 38 512 97", "notify key 98 56 0 98"}));
        Log::get().clear();

        // Two objects both send every key; keyup objects do not hear presses.
        Box other("key");
        Box up("keyup");
        EXPECT_EQ(ruv_unicodekeydown(49, 10, 0, 49), 1);
        EXPECT_EQ(log(), (Texts{"notify key 49 10 0 49", "o3 int 49", "o3 int 49", "o2 int 0", "o2 int 0",
                                "o1 int 10", "o1 int 10", "o0 int 49", "o0 int 49"}));
        Log::get().clear();
        EXPECT_EQ(ruv_unicodekeyup(49, 10, 0, 49), 1);
        EXPECT_EQ(log(),
                  (Texts{"notify keyup 49 10 0 49", "o3 int 49", "o2 int 0", "o1 int 10", "o0 int 49"}));
        Log::get().clear();
    }
    // Freed objects are no longer fed.
    EXPECT_EQ(ruv_unicodekeydown(50, 11, 0, 50), 1);
    EXPECT_EQ(log(), (Texts{"notify key 50 11 0 50"}));
}

TEST_F(KeyObjects, AssistanceTexts)
{
    Box key("key");
    Box up("keyup");
    const char *what[] = {"ASCII Code of Key", "Platform-Specific Keyboard Code of Key",
                          "Modifier Keys of Key", "Platform-Independent Keyboard Code of Key"};
    for (long i = 0; i < 4; ++i) {
        EXPECT_EQ(key.assist(ASSIST_OUTLET, i), std::string(what[i]) + " Pressed");
        EXPECT_EQ(up.assist(ASSIST_OUTLET, i), std::string(what[i]) + " Released");
    }
    EXPECT_EQ(key.assist(ASSIST_INLET, 0), "");
    EXPECT_EQ(key.assist(ASSIST_OUTLET, 4), "");
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(object_class(key.obj()), gensym("(keyboard)")),
                                  gensym("documentable")),
              1);
}

}  // namespace
