// The plug-in editor window and the embeddable editor view under the private X server:
// opening, raising and closing the window, its close button telling the wrapper's
// clients before anything goes, and the view's scroll bars and offsets.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>

#include "gui_display.h"
#include "media/midi/direct_call.h"
#include "media/plugins/plugin_host.h"
#include "plugin_world.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace {

// A client of the wrapper that records the notifications it gets.
struct Client {
    // Must stay first, since the runtime's object pointer is cast straight to Client.
    object ob;
    long closing;
    long windowgone;  // the window was already gone when "windowclosing" came
    object *wrapper;
};

ruvclass *g_client_class = nullptr;

void client_notify(Client *x, symbol *, symbol *message, object *, void *)
{
    // Other notifications from the wrapper are ignored, so the count covers the closing message
    // alone.
    if (message != gensym("windowclosing")) return;
    ++x->closing;
    juce::Component *editor = nullptr;
    // Asks the wrapper for its component from inside the notification, so the wrapper has to cope
    // with being called back while it closes. The answer itself is not checked.
    ruv::direct_call_void(x->wrapper, gensym("getcomponent"), &editor);
    // The window still stands while its clients hear of it.
    if (juce::TopLevelWindow::getNumTopLevelWindows() == 0) ++x->windowgone;
}

Client *new_client(object *wrapper)
{
    // The class is registered once per process and shared by later clients.
    if (!g_client_class) {
        ruvclass *c = class_new("plugintest_client", nullptr, nullptr, sizeof(Client), nullptr, 0, 0);
        class_addmethod(c, reinterpret_cast<method>(client_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_client_class = c;
    }
    auto *x = static_cast<Client *>(object_alloc(g_client_class));
    x->wrapper = wrapper;
    // Attaching is what brings the wrapper's notifications to client_notify. The test must detach
    // before it frees the client.
    object_attach_byptr(x, wrapper);
    return x;
}

class GuiPluginEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // checks wrapper_ before freeing it.
        ASSERT_TRUE(ruvtest::has_display());
        owner_ = plugintest::new_owner();
        wrapper_ = plugintest::new_wrapper("VST3", "RuvTestPlugin.vst3",
                                           ruvtest::folder_id(plugintest::installed_plugins()), owner_);
        ASSERT_TRUE(wrapper_);
    }
    void TearDown() override
    {
        // The wrapper goes before the owner it was created with.
        if (wrapper_) object_free(wrapper_);
        plugintest::free_owner(owner_);
    }
    juce::Component *component()
    {
        // Starts from a pointer that is neither null nor real, so a null result proves that the
        // wrapper wrote it. Starting from null, a message that did nothing would pass for "no
        // editor".
        juce::Component *c = reinterpret_cast<juce::Component *>(1);
        ruv::direct_call_void(wrapper_, gensym("getcomponent"), &c);
        return c;
    }

    plugintest::Owner *owner_ = nullptr;
    object *wrapper_ = nullptr;
};

TEST_F(GuiPluginEditor, OpensRaisesAndCloses)
{
    EXPECT_EQ(component(), nullptr);
    // The expected 0 differs from the -1 passed in, so the check can't pass on that value alone.
    EXPECT_EQ(ruv::direct_call<long>(wrapper_, gensym("openeditor"), -1L, 0L, 0L, 0L), 0);
    juce::Component *editor = component();
    ASSERT_NE(editor, nullptr);
    auto *window = editor->getTopLevelComponent();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getName(), "RuvTestPlugin");
    // Gives the window time to settle on the display. A late move by the window system would
    // otherwise spoil the position comparison below.
    ruvtest::run_loop(100);
    juce::Point<int> at = window->getScreenPosition();
    // Opening again raises the same window, moving it only to a place given.
    ruv::direct_call<long>(wrapper_, gensym("openeditor"), -1L, 0L, 0L, 0L);
    EXPECT_EQ(component(), editor);
    EXPECT_EQ(window->getScreenPosition(), at);
    ruv::direct_call<long>(wrapper_, gensym("openeditor"), -1L, 0L, 220L, 180L);
    EXPECT_EQ(component(), editor);
    // The move reaches the window asynchronously, so the test polls for up to a second. It asks
    // for a changed position, not exactly 220, 180.
    ruvtest::run_loop_until([&] { return window->getScreenPosition() != at; }, 1000);
    EXPECT_NE(window->getScreenPosition(), at);
    std::vector<double> rect;
    long ac = 0;
    atom *av = nullptr;
    object_attr_getvalueof(wrapper_, gensym("windowrect"), &ac, &av);
    for (long i = 0; i < ac; ++i) rect.push_back(atom_getfloat(av + i));
    // The attribute call allocated the atoms and the caller frees them, after the values have been
    // copied to rect.
    sysmem_freeptr(av);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_GT(rect[2], 1);
    ruv::direct_call_void(wrapper_, gensym("closeeditor"));
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST_F(GuiPluginEditor, CloseButtonTellsTheClientsFirst)
{
    Client *client = new_client(wrapper_);
    ruv::direct_call<long>(wrapper_, gensym("openeditor"), -1L, 0L, 0L, 0L);
    juce::Component *editor = component();
    ASSERT_NE(editor, nullptr);
    auto *window = dynamic_cast<juce::DocumentWindow *>(editor->getTopLevelComponent());
    ASSERT_NE(window, nullptr);
    // Calls the button's handler directly. The window deletes itself inside this call and takes
    // the editor with it, so neither pointer may be used below; the checks go through the client
    // and the wrapper.
    window->closeButtonPressed();
    EXPECT_EQ(client->closing, 1);
    EXPECT_EQ(client->windowgone, 0);
    EXPECT_EQ(component(), nullptr);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    // Detach comes before the free, so that the wrapper, which lives until TearDown, has no dead
    // client to notify.
    object_detach_byptr(client, wrapper_);
    object_free(client);
}

TEST_F(GuiPluginEditor, EditorViewScrollBarsAndOffset)
{
    object *view = ruv::direct_call<object *>(wrapper_, gensym("geteditor"), nullptr);
    ASSERT_TRUE(view);
    juce::Component *c = nullptr;
    ruv::direct_call_void(view, gensym("patchercomponent"), &c);
    auto *viewport = dynamic_cast<juce::Viewport *>(c);
    ASSERT_NE(viewport, nullptr);
    // The flags read 0 although both bars are enabled: they hold the last value set, not the
    // viewport's state. Setting 0 below is therefore a visible change.
    EXPECT_EQ(object_attr_getlong(view, gensym("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(view, gensym("enablevscroll")), 0);
    EXPECT_TRUE(viewport->isVerticalScrollBarShown());
    EXPECT_TRUE(viewport->isHorizontalScrollBarShown());
    // "enablevscroll" governs the horizontal bar, "enablehscroll" the vertical one.
    object_attr_setlong(view, gensym("enablevscroll"), 0);
    EXPECT_FALSE(viewport->isHorizontalScrollBarShown());
    EXPECT_TRUE(viewport->isVerticalScrollBarShown());
    object_attr_setlong(view, gensym("enablehscroll"), 0);
    EXPECT_FALSE(viewport->isVerticalScrollBarShown());
    // A nonzero value is stored as 1, so 7 reads back as 1. The horizontal bar hidden earlier must
    // stay hidden while the vertical one returns.
    object_attr_setlong(view, gensym("enablehscroll"), 7);
    EXPECT_EQ(object_attr_getlong(view, gensym("enablehscroll")), 1);
    EXPECT_TRUE(viewport->isVerticalScrollBarShown());
    EXPECT_FALSE(viewport->isHorizontalScrollBarShown());
    // Offsets are truncated toward zero (the viewport keeps its content from moving
    // right of or below its own corner).
    viewport->setSize(40, 40);
    ruv::direct_call_void(view, gensym("updateoffset"), -10.9, -3.7);
    EXPECT_EQ(viewport->getViewedComponent()->getPosition(), juce::Point<int>(-10, -3));
    // A null result pointer must be accepted; the line passes by not crashing.
    ruv::direct_call_void(view, gensym("patchercomponent"), static_cast<juce::Component **>(nullptr));
    // The test owns the view that "geteditor" returned. Freeing it deletes the viewport and the
    // editor inside, so viewport and c are dead from here.
    object_free(view);
}

}  // namespace
