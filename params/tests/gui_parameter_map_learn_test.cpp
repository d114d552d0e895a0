// Learning mappings with a patcher view: the box with the learning focus takes the
// next source of the learning type, another source replaces it in one undo step, the
// same source drives it, Backspace deletes, and the toolbar and Escape switch learn
// mode.
#include <thread>

#include "gui_display.h"
#include "parameter_map_fixture.h"
#include "patcher/view/patcher_component.h"
#include "ruv/undomanager.h"

namespace paramtest {

namespace {

class GuiParameterMapLearn : public MapPatcher {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        MapPatcher::SetUp();
        atom av[2];
        atom_setobj(av, patcher_);
        atom_setsym(av + 1, S(""));
        view_ = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(view_, nullptr);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override
    {
        if (view_) object_free(view_);
        view_ = nullptr;
        MapPatcher::TearDown();
    }
    long mode() { return object_attr_getlong(view_, S("ismappingenabled")); }
    object *focus() { return static_cast<object *>(object_method(view_, S("getlearningfocusbox"))); }
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(controller())); }
    void command(const char *name)
    {
        later();
        atom rv{};
        object_method_typed(view_, S(name), 0, nullptr, &rv);
    }

    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
};

}  // namespace

TEST_F(GuiParameterMapLearn, MidiSourcesAreLearnedReplacedAndDeleted)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 127), *fine = named("fine", PARAM_TYPE_FLOAT, 0, 1);
    ASSERT_TRUE(level && fine);
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 1), 0);
    EXPECT_EQ(mode(), 1);
    EXPECT_EQ(midi_record().calls, (std::vector<std::string>{"open"}));
    parameter_map_setlearning_forparameter(pat(), S("level"));
    EXPECT_EQ(focus(), level);

    // The first controller is assigned, with the parameter's range; it sets no value.
    midi(3, 7, 10);
    EXPECT_EQ(srcname("midi", "level"), "7.ctrl.0.chan.midi");
    EXPECT_EQ(mapping("midi", "level").max, 127);
    EXPECT_DOUBLE_EQ(value(level), 0);
    later();
    const long before = undos();
    // Another controller replaces it in one step.
    midi(3, 8, 10);
    EXPECT_EQ(srcname("midi", "level"), "8.ctrl.0.chan.midi");
    EXPECT_EQ(undos(), before + 1);
    later();
    jpatchercontroller_undo(controller());
    EXPECT_EQ(srcname("midi", "level"), "7.ctrl.0.chan.midi");
    // The same controller again drives the parameter.
    midi(3, 7, 64);
    EXPECT_DOUBLE_EQ(value(level), 64);
    EXPECT_EQ(srcname("midi", "level"), "7.ctrl.0.chan.midi");

    // Learned on another thread (the scheduler's, in overdrive), the mapping changes at
    // once and its undo step is recorded on the main thread afterwards.
    later();
    const long main_steps = undos();
    std::thread([] { midi(3, 9, 1); }).join();
    EXPECT_EQ(srcname("midi", "level"), "9.ctrl.0.chan.midi");
    EXPECT_EQ(undos(), main_steps);
    sched_dequeue();
    EXPECT_EQ(undos(), main_steps + 1);
    later();
    jpatchercontroller_undo(controller());
    EXPECT_EQ(srcname("midi", "level"), "7.ctrl.0.chan.midi");

    // A 14-bit mapping is kept when its most significant part comes as a 7-bit event.
    ASSERT_EQ(create("midi", "7.ctrl14.0.chan.midi", "fine"), 0);
    parameter_map_setlearning_forparameter(pat(), S("fine"));
    EXPECT_EQ(focus(), fine);
    midi(3, 7, 100);
    EXPECT_EQ(srcname("midi", "fine"), "7.ctrl14.0.chan.midi");

    // Keys are no source while MIDI is learned, but Backspace alone deletes.
    key('a', 0);
    EXPECT_FALSE(mapped("key", "fine"));
    key(-7, 2);
    EXPECT_TRUE(mapped("midi", "fine")) << "with a modifier Backspace is an ordinary key";
    key(-7, 0);
    EXPECT_FALSE(mapped("midi", "fine"));
    EXPECT_TRUE(mapped("midi", "level"));

    // Off: events drive mappings again and the focus goes.
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 0), 0);
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(focus(), nullptr);
    midi(3, 7, 127);
    EXPECT_DOUBLE_EQ(value(level), 127);
}

TEST_F(GuiParameterMapLearn, KeysAreLearnedAndEscapeEndsLearning)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 1);
    ASSERT_TRUE(level);
    command("keymap");
    EXPECT_EQ(mode(), 2);
    symbol *type = nullptr;
    EXPECT_TRUE(parameter_map_ismapping(pat(), &type, nullptr));
    EXPECT_EQ(type, S("key"));
    parameter_map_setlearning_forparameter(pat(), S("level"));
    key(-7, 2);
    EXPECT_EQ(srcname("key", "level"), "2.modifiers.-7.code.key");
    midi(3, 7, 10);
    EXPECT_FALSE(mapped("midi", "level"));
    later();
    key('q', 8);
    EXPECT_EQ(srcname("key", "level"), "8.modifiers.113.code.key");
    later();
    key(-7, 0);
    EXPECT_FALSE(mapped("key", "level"));
    later();
    jpatchercontroller_undo(controller());
    EXPECT_EQ(srcname("key", "level"), "8.modifiers.113.code.key");

    // Escape on the canvas ends learning; the toolbar button switches it back and off.
    EXPECT_TRUE(canvas_->keyPressedFromContentComponent(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(mode(), 0);
    EXPECT_FALSE(parameter_map_ismapping(pat(), &type, nullptr));
    command("midimap");
    EXPECT_EQ(mode(), 1);
    command("midimap");
    EXPECT_EQ(mode(), 0);
    key('q', 8);
    EXPECT_DOUBLE_EQ(value(level), 1) << "the key now toggles its parameter";
}

}  // namespace paramtest
