// XTEST input and screen reads over the X libraries opened at run time (the X
// headers' macros would take the toolkit's names, so the few types are spelled out
// here), and the menu window watch.
#include "x_input.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui_display.h"

namespace ruvtest {

namespace {

using Display = struct _XDisplay;
using Window = unsigned long;
using KeyCode = unsigned char;

// All bits set, so that XGetImage leaves out no bit of a pixel.
constexpr unsigned long kAllPlanes = ~0UL;
constexpr int kZPixmap = 2;

}  // namespace

// Returns at once; the keys are pressed later from the message loop, so call it before the call
// that opens the menu and blocks. While nothing is modal it schedules itself again every 50 ms,
// with no limit on the tries. The lambda holds its own copy of the keys because this call has long
// returned by then.
void press_in_menu(std::vector<int> keys)
{
    juce::Timer::callAfterDelay(50, [keys] {
        juce::Component *menu = juce::Component::getCurrentlyModalComponent();
        if (!menu) {
            press_in_menu(keys);
            return;
        }
        for (int key : keys) menu->keyPressed(juce::KeyPress(key));
    });
}

// The 20 s limit counts from here, not from the moment the menu opens.
MenuWindowWatch::MenuWindowWatch() : started_(juce::Time::getMillisecondCounter())
{
    startTimer(5);
}

// A menu that had to be dismissed fails the test here, when the watch goes out of scope.
MenuWindowWatch::~MenuWindowWatch()
{
    stopTimer();
    EXPECT_FALSE(timedOut_) << "the menu was still open after 20 s";
}

juce::Rectangle<int> MenuWindowWatch::bounds() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bounds_;
}

// Call it from a thread other than the message thread: the bounds come from `timerCallback`, which
// runs on the message loop and could not run while this sleeps. Gives an empty rectangle after 10
// s without a menu.
juce::Rectangle<int> MenuWindowWatch::wait() const
{
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < until;) {
        if (const juce::Rectangle<int> b = bounds(); !b.isEmpty()) return b;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

void MenuWindowWatch::timerCallback()
{
    auto *modal = juce::ModalComponentManager::getInstance();
    // With nothing modal the time limit is not looked at, so a watch that outlives 20 s without an
    // open menu does not count as timed out.
    if (modal->getNumModalComponents() == 0) return;
    if (juce::Time::getMillisecondCounter() - started_ > 20000) {
        timedOut_ = true;
        // Closing the menus lets a test blocked in a menu's modal loop go on and report the
        // failure.
        juce::PopupMenu::dismissAllActiveMenus();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first non-empty bounds are kept, so a submenu opened later does not replace them.
    // The lock pairs with the one in `bounds`, which another thread may be calling.
    if (bounds_.isEmpty()) bounds_ = modal->getModalComponent(0)->getScreenBounds();
}

struct XInput::Calls {
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    Display *(*open)(const char *) = nullptr;
    int (*close)(Display *) = nullptr;
    int (*sync)(Display *, int) = nullptr;
    KeyCode (*keycode)(Display *, unsigned long) = nullptr;
    Window (*root)(Display *) = nullptr;
    void *(*getImage)(Display *, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*getPixel)(void *, int, int) = nullptr;
    int (*destroyImage)(void *) = nullptr;
    int (*fakeKey)(Display *, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion)(Display *, int, int, int, unsigned long) = nullptr;
    int (*fakeButton)(Display *, unsigned, int, unsigned long) = nullptr;

    // True only when both libraries opened and each name was found; the chain stops at the first
    // one missing and leaves the later pointers null.
    bool load()
    {
        if (!x11 || !xtst) return false;
        // The cast takes its type from the member passed in, so the signatures declared above must
        // match the libraries' own; neither compiler nor `dlsym` checks them.
        auto get = [](void *lib, auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        return get(x11, open, "XOpenDisplay") && get(x11, close, "XCloseDisplay") &&
               get(x11, sync, "XSync") && get(x11, keycode, "XKeysymToKeycode") &&
               get(x11, root, "XDefaultRootWindow") && get(x11, getImage, "XGetImage") &&
               get(x11, getPixel, "XGetPixel") && get(x11, destroyImage, "XDestroyImage") &&
               get(xtst, fakeKey, "XTestFakeKeyEvent") && get(xtst, fakeMotion, "XTestFakeMotionEvent") &&
               get(xtst, fakeButton, "XTestFakeButtonEvent");
    }
};

XInput::XInput() : calls_(new Calls)
{
    // A null name makes XOpenDisplay use the DISPLAY variable. This connection is separate from
    // the toolkit's, so its input reaches the windows through the server, as a user's would.
    if (calls_->load()) display_ = calls_->open(nullptr);
}

XInput::~XInput()
{
    // Closed before `calls_` is deleted, since the close function is reached through it.
    if (display_) calls_->close(static_cast<Display *>(display_));
    delete calls_;
}

void XInput::key(unsigned long keysym, bool down)
{
    auto *d = static_cast<Display *>(display_);
    // XTEST takes the code of a physical key, so the keysym is looked up in the server's current
    // keyboard mapping. The last 0 asks for no delay.
    calls_->fakeKey(d, calls_->keycode(d, keysym), down, 0);
    // Waits until the server has handled the request; the 0 keeps events already queued on this
    // connection.
    calls_->sync(d, 0);
}

void XInput::move(int x, int y)
{
    auto *d = static_cast<Display *>(display_);
    // Screen -1 means the one the pointer is on.
    calls_->fakeMotion(d, -1, x, y, 0);
    calls_->sync(d, 0);
}

void XInput::button(int number, bool down)
{
    auto *d = static_cast<Display *>(display_);
    calls_->fakeButton(d, static_cast<unsigned>(number), down, 0);
    calls_->sync(d, 0);
}

// The held key goes down after the move and comes up after the last click, so each click carries
// the modifier. The single sync at the end lets the clicks go out as one burst, close enough
// together to count as a multiple click.
void XInput::clicks(int x, int y, int count, unsigned long heldKey, int number)
{
    auto *d = static_cast<Display *>(display_);
    const auto button = static_cast<unsigned>(number);
    calls_->fakeMotion(d, -1, x, y, 0);
    if (heldKey) calls_->fakeKey(d, calls_->keycode(d, heldKey), true, 0);
    for (int k = 0; k < count; ++k) {
        calls_->fakeButton(d, button, true, 0);
        calls_->fakeButton(d, button, false, 0);
    }
    if (heldKey) calls_->fakeKey(d, calls_->keycode(d, heldKey), false, 0);
    calls_->sync(d, 0);
}

// Leaves the button down; the caller releases it with `button(number, false)`.
void XInput::pressAt(int x, int y, int number)
{
    auto *d = static_cast<Display *>(display_);
    calls_->fakeMotion(d, -1, x, y, 0);
    calls_->fakeButton(d, static_cast<unsigned>(number), true, 0);
    calls_->sync(d, 0);
}

uint32_t XInput::pixel(int x, int y)
{
    auto *d = static_cast<Display *>(display_);
    void *image = calls_->getImage(d, calls_->root(d), x, y, 1, 1, kAllPlanes, kZPixmap);
    // 0 is also what a black pixel gives, so a test for black cannot tell the two apart.
    if (!image) return 0;
    const unsigned long value = calls_->getPixel(image, 0, 0);
    calls_->destroyImage(image);
    // Keeps the low 24 bits and drops whatever the server has above them.
    return static_cast<uint32_t>(value & 0xffffff);
}

juce::Image XInput::screen(juce::Rectangle<int> area)
{
    auto *d = static_cast<Display *>(display_);
    if (!d || area.isEmpty()) return {};
    void *image =
        calls_->getImage(d, calls_->root(d), area.getX(), area.getY(), static_cast<unsigned>(area.getWidth()),
                         static_cast<unsigned>(area.getHeight()), kAllPlanes, kZPixmap);
    if (!image) return {};
    juce::Image out(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    // Pixels are copied one by one with the alpha set to opaque: 0x336699 becomes 0xff336699.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            out.setPixelAt(x, y,
                           juce::Colour(static_cast<juce::uint32>(
                               0xff000000 | (calls_->getPixel(image, x, y) & 0xffffff))));
    calls_->destroyImage(image);
    return out;
}

void click_middle(XInput &input, juce::Component &c, int button)
{
    const juce::Point<int> at = c.getScreenBounds().getCentre();
    input.move(at.x, at.y);
    // The loop runs between the steps so that the toolkit handles the move before the press, and
    // the press before the release.
    run_loop(60);
    input.button(button, true);
    run_loop(30);
    input.button(button, false);
    run_loop(100);
}

void press_and_move(XInput &input, juce::Point<int> from, juce::Point<int> to)
{
    input.move(from.x, from.y);
    run_loop(60);
    input.button(1, true);
    run_loop(30);
    // Six steps make the toolkit see a drag, not one jump. Multiplying before dividing makes the
    // last step land exactly on `to`: a distance of 10 gives 1, 3, 5, 6, 8, 10. The button stays
    // down for the caller to release.
    for (int step = 1; step <= 6; ++step) {
        input.move(from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6);
        run_loop(40);
    }
}

}  // namespace ruvtest
