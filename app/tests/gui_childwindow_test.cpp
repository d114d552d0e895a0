// Windows that belong to other windows: a view kept over a plain X window standing in
// for a host program's window as the host moves and the view changes bounds and hides,
// and pop-up windows made transients of our own windows.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui_display.h"
#include "pictures.h"
#include "ruv/childwindow.h"

// Last: the X headers define macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class GuiChildWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
    }
    void TearDown() override
    {
        if (host) XDestroyWindow(d, host);
        if (d) XCloseDisplay(d);
    }
    void make_host(int x, int y)
    {
        host = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 400, 300, 0, 0, 0xffffff);
        XMapWindow(d, host);
        XSync(d, False);
    }
    static Window window_of(juce::Component &c)
    {
        juce::ComponentPeer *peer = c.getPeer();
        return peer ? static_cast<Window>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())) : 0;
    }
    // Where the server shows the window that holds the component: "x y w h".
    std::string server_bounds(juce::Component &c)
    {
        const Window w = window_of(c);
        if (!w) return "none";
        XWindowAttributes a{};
        Window child = 0;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
            return "gone";
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(a.width) + " " +
               std::to_string(a.height);
    }
    Window transient_for(Window w)
    {
        Window parent = 0;
        return w && XGetTransientForHint(d, w, &parent) ? parent : Window(0);
    }
    bool settles_at(juce::Component &c, const std::string &expected)
    {
        return ruvtest::run_loop_until([&] { return server_bounds(c) == expected; });
    }

    Display *d = nullptr;
    Window host = 0;
};

// A coloured stand-in for a patcher view.
struct ViewStandIn : juce::Component {
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::orange); }
};

TEST_F(GuiChildWindow, TheViewIsKeptAtItsOffsetOverTheHostWindow)
{
    make_host(50, 60);
    ViewStandIn view;
    view.setBounds(10, 20, 300, 200);
    AddAsChildWindow(&view, host);
    juce::Component *holder = view.getParentComponent();
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->isOnDesktop());
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
    EXPECT_TRUE(settles_at(view, "60 80 300 200")) << server_bounds(view);
    EXPECT_EQ(transient_for(window_of(view)), host);
    ruvtest::write_component_picture(*holder, "childwindow_over_host.png");

    // The host moves: the holder follows.
    XMoveWindow(d, host, 150, 90);
    XSync(d, False);
    EXPECT_TRUE(settles_at(view, "160 110 300 200")) << server_bounds(view);

    // The host gives the view new bounds: the holder moves by the difference and takes
    // the new size, the view staying at the holder's top-left.
    view.setBounds(40, 20, 320, 200);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
    EXPECT_TRUE(settles_at(view, "190 110 320 200")) << server_bounds(view);

    // Hiding the view takes the holder away, and nothing follows the host any more.
    const Window held = window_of(view);
    view.setVisible(false);
    EXPECT_EQ(view.getParentComponent(), nullptr);
    EXPECT_FALSE(view.isOnDesktop());
    EXPECT_NE(held, 0u);
    XMoveWindow(d, host, 0, 0);
    XSync(d, False);
    ruvtest::run_loop(50);
}

TEST_F(GuiChildWindow, AViewDeletedWhileHeldTakesItsHolderAlong)
{
    make_host(0, 0);
    juce::Component::SafePointer<juce::Component> holder;
    {
        ViewStandIn view;
        view.setBounds(5, 5, 100, 80);
        AddAsChildWindow(&view, host);
        holder = view.getParentComponent();
        ASSERT_NE(holder.getComponent(), nullptr);
    }
    EXPECT_EQ(holder.getComponent(), nullptr);
    // A host move afterwards reaches nothing that is gone.
    XMoveWindow(d, host, 30, 30);
    XSync(d, False);
    ruvtest::run_loop(50);
}

TEST_F(GuiChildWindow, APopupBelongsToItsParentUntilDisassociated)
{
    ViewStandIn parent, popup, loose;
    parent.setBounds(20, 20, 200, 150);
    popup.setBounds(60, 60, 80, 60);
    loose.setBounds(0, 0, 10, 10);
    parent.addToDesktop(0);
    parent.setVisible(true);
    popup.addToDesktop(0);
    popup.setVisible(true);

    // A component without a window of its own is left alone.
    AssociateWithParent(&loose, &parent);
    AssociateWithParent(&popup, &loose);
    XSync(d, False);
    EXPECT_EQ(transient_for(window_of(popup)), 0u);

    AssociateWithParent(&popup, &parent);
    XSync(d, False);
    EXPECT_EQ(transient_for(window_of(popup)), window_of(parent));

    // The parent is given the keyboard focus.
    MakeParentKeyWindow(&popup);
    EXPECT_TRUE(ruvtest::run_loop_until([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        return focus == window_of(parent);
    }));

    DisassociateFromParent(&popup);
    XSync(d, False);
    EXPECT_EQ(transient_for(window_of(popup)), 0u);
    DisassociateFromParent(&popup);  // twice: nothing more
    DisassociateFromParent(nullptr);
    MakeParentKeyWindow(&loose);
}

}  // namespace
