// Input for window tests under the test launcher's private X server, synthesized
// through XTEST on a connection of its own (usable from a second thread while the
// main thread runs a modal loop), pixels read back from the screen, and where an open
// popup menu's window is.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace ruvtest {

// Where the open menu's window is (the topmost modal component), read on the main
// thread while the menu runs; any thread may ask. A menu still open after 20 s is
// closed, so that a menu that misses its click fails the test rather than hanging it.
class MenuWindowWatch : private juce::Timer {
public:
    MenuWindowWatch();
    ~MenuWindowWatch() override;
    MenuWindowWatch(const MenuWindowWatch &) = delete;
    MenuWindowWatch &operator=(const MenuWindowWatch &) = delete;
    juce::Rectangle<int> bounds() const;
    // Waits (on another thread) until the window is known; empty after 10 s.
    juce::Rectangle<int> wait() const;

private:
    void timerCallback() override;
    mutable std::mutex mutex_;
    juce::Rectangle<int> bounds_;
    const juce::uint32 started_;
    bool timedOut_ = false;
};

// Presses the keys in the open menu once it shows (its window is the modal component),
// so that a menu shown on the main thread is answered and never waits for a person.
void press_in_menu(std::vector<int> keys);

// X key symbols the tests hold.
constexpr unsigned long kShiftL = 0xffe1, kControlL = 0xffe3, kAltL = 0xffe9, kSuperL = 0xffeb;

class XInput {
public:
    XInput();
    ~XInput();
    XInput(const XInput &) = delete;
    XInput &operator=(const XInput &) = delete;

    // False without a display or without XTEST.
    bool ok() const { return display_ != nullptr; }
    void key(unsigned long keysym, bool down);
    void move(int x, int y);
    void button(int number, bool down);
    // Moves to the screen point and clicks the button `count` times there, the key held
    // meanwhile (none when 0). The steps reach the server in one write and are stamped
    // together, so a client or server that stalls cannot pull a double click apart into
    // single clicks.
    void clicks(int x, int y, int count, unsigned long heldKey = 0, int number = 1);
    // Moves to the screen point and presses the button there in one write, so that no
    // window shown meanwhile (a hint over the point, say) takes the press.
    void pressAt(int x, int y, int number = 1);
    // The colour on the screen at the point, as 0xRRGGBB.
    uint32_t pixel(int x, int y);
    // The screen's pixels in the area, read at once (what windows of other clients show
    // in the toolkit's windows too); a null image when they cannot be read.
    juce::Image screen(juce::Rectangle<int> area);

private:
    struct Calls;
    Calls *calls_ = nullptr;
    void *display_ = nullptr;
};

// A click through the X server at the middle of the component, with the main loop run
// between the steps so that the toolkit sees the move, the press and the release.
void click_middle(XInput &input, juce::Component &c, int button = 1);
// Presses button 1 at `from` and moves to `to` in six steps with the loop run between
// them, so that a drag starts and hovers there; the button stays down.
void press_and_move(XInput &input, juce::Point<int> from, juce::Point<int> to);

}  // namespace ruvtest
