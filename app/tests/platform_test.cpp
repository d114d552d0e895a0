// The platform layer against the system it runs on: process and system facts, the
// locale's first weekday, folders, alerts and prompts without a display, the window
// order its activations give, the menu copy a pop-up shows, and (under the private
// X server) key states from synthesized presses.
#include "app/shell/platform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"

namespace {

// Compares the platform layer's answers with what the system reports, and checks the state it
// keeps for windows, the menu bar and menus. Some tests run only without a display, where alerts
// and prompts must return at once, and others only with one, where key presses are synthesized and
// real windows are reordered. The window order and the menu bar flag are shared by the whole
// process, so tests that change them put them back at the end.
TEST(Platform, FactsComeFromTheSystem)
{
    EXPECT_EQ(cocoa_utils_get_pid(), (long)getpid());
    EXPECT_EQ(cocoa_utils_get_processorcount(), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_EQ(cocoa_utils_get_physicalmemory(), (int64_t)sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE));
    // The buffer starts zeroed and its last byte is held back, so the name stays terminated even
    // if it is cut.
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(cocoa_utils_get_hostname(), gensym(host));
    utsname u{};
    uname(&u);
    EXPECT_EQ(cocoa_utils_get_systemversion(), gensym(u.release));
    long major = -1, minor = -1, patch = -1;
    cocoa_utils_get_sysvers(&major, &minor, &patch);
    // Fields that the release text lacks stay 0, because sscanf stops at the first mismatch:
    // "6.8.0-45-generic" gives 6, 8, 0 and "6.1-rc2" gives 6, 1, 0.
    long m = 0, n = 0, p = 0;
    std::sscanf(u.release, "%ld.%ld.%ld", &m, &n, &p);
    EXPECT_EQ(major, m);
    EXPECT_EQ(minor, n);
    EXPECT_EQ(patch, p);
    // Two decimal digits per field, one digit per four bits: 6.1.0 reads 0x060100.
    auto bcd = [](long v) { return (std::min(v, 99L) / 10) * 16 + std::min(v, 99L) % 10; };
    // Each field is capped at 99 so that it fits in one byte: 5.15.167 becomes 0x051599.
    EXPECT_EQ(cocoa_utils_get_sysv(), (bcd(m) << 16) | (bcd(n) << 8) | bcd(p));
    EXPECT_EQ(cocoa_utils_runninglion(), 0);
    EXPECT_EQ(cocoa_utils_getscrollbarpreference(), 1);

    atomarray *args = cocoa_utils_get_arguments();
    ASSERT_NE(args, nullptr);
    EXPECT_GE(atomarray_getsize(args), 1);
    object_free(args);
    dictionary *env = cocoa_utils_get_environment();
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(dictionary_hasentry(env, gensym("HOME")));
    object_free(env);
}

TEST(Platform, LocaleAndFolders)
{
    // The kernel runs under en_US, whose week begins on Sunday.
    EXPECT_EQ(cocoa_utils_getfirstweekday(), 1);
    char *name = nullptr;
    cocoa_utils_getnameforlanguagecode("de", &name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "German");
    sysmem_freeptr(name);

    // The expected folder comes from the environment, so the test has to be started with
    // XDG_DATA_HOME set to a folder that resolves.
    const char *data = getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    short expected = 0;
    char file[MAX_PATH_CHARS];
    ASSERT_EQ(path_frompathname(data, &expected, file), 0);
    short path = 0;
    cocoa_utils_appsupportfolderpath(&path);
    EXPECT_EQ(path, expected);

    // The helper is not among the test root's resources.
    EXPECT_EQ(cocoa_utils_relaunchruv(), -1);
}

TEST(Platform, WithoutADisplayAlertsPostAndPromptsCancel)
{
    // With a display the alert would wait for an answer.
    if (ruvtest::has_display()) GTEST_SKIP() << "runs without a display";
    ConsoleCapture capture;
    EXPECT_EQ(cocoa_utils_advise(nullptr, "Save changes?", "", "Save", "Cancel", "Don't Save", 1, 1, 1), 1);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"Save changes?"});
    // Starts null and must stay so, since a cancelled prompt hands out no text to free.
    char *out = nullptr;
    EXPECT_EQ(cocoa_utils_textdialog("Name", "untitled", 0, &out), 0);
    EXPECT_EQ(out, nullptr);
    for (long code : {55L, 56L, 57L, 58L, 59L, 47L, 0L}) EXPECT_EQ(cocoa_utils_keydown(code), 0) << code;
    EXPECT_EQ(cocoa_utils_leftmousebuttondown(), 0);
    EXPECT_EQ(cocoa_utils_cmdperioddown(), 0);
    cocoa_utils_fontpanel_show(1);
    EXPECT_EQ(cocoa_utils_fontpanel_isvisible(), 0);
}

TEST(Platform, WindowOrderFollowsActivation)
{
    juce::Component a, b, c;
    // Each activation puts its window at the front, so the order from the front is now c, b, a.
    for (juce::Component *w : {&a, &b, &c}) cocoa_utils_window_activated(w);
    EXPECT_EQ(cocoa_utils_topwindow(), &c);
    EXPECT_EQ(cocoa_utils_bottomwindow(), &a);
    EXPECT_EQ(cocoa_utils_nextwindow(&c), &b);
    EXPECT_EQ(cocoa_utils_nextwindow(&a), nullptr) << "nothing after the back-most";
    EXPECT_EQ(cocoa_utils_prevwindow(&b), &c);
    EXPECT_EQ(cocoa_utils_prevwindow(&c), &a) << "before the front-most comes the back-most";
    // Activating a known window moves it and does not add it twice: the order becomes a, c, b,
    // which leaves b at the back.
    cocoa_utils_window_activated(&a);
    EXPECT_EQ(cocoa_utils_topwindow(), &a);
    EXPECT_EQ(cocoa_utils_bottomwindow(), &b);
    juce::Component stranger;
    EXPECT_EQ(cocoa_utils_nextwindow(&stranger), nullptr);
    EXPECT_EQ(cocoa_utils_prevwindow(&stranger), nullptr);
    {
        // This window is destroyed without a call to cocoa_utils_window_removed, so the list must
        // notice by itself and not keep a dangling pointer at its front.
        auto gone = std::make_unique<juce::Component>();
        cocoa_utils_window_activated(gone.get());
    }
    EXPECT_EQ(cocoa_utils_topwindow(), &a) << "a deleted window leaves the list";
    // The windows are locals, so they are taken out by hand, which also leaves the list empty for
    // later tests.
    for (juce::Component *w : {&a, &b, &c}) cocoa_utils_window_removed(w);
    EXPECT_EQ(cocoa_utils_topwindow(), nullptr);

    cocoa_utils_showmenubar(0);
    EXPECT_EQ(cocoa_utils_menubarshown(), 0);
    cocoa_utils_showmenubar(1);
    EXPECT_EQ(cocoa_utils_menubarshown(), 1);
}

TEST(Platform, MenuCopiesShowTextUpToTheEndMark)
{
    juce::PopupMenu sub;
    sub.addItem(7, "Deep<END>secret", false, true);
    juce::PopupMenu menu;
    menu.addSectionHeader("Head");
    menu.addItem(1, "Open<end> the hidden part");
    menu.addSeparator();
    menu.addSubMenu("More<end>x", sub, true, nullptr, false, 5);
    // The caller owns the converted menu.
    std::unique_ptr<juce::PopupMenu> copy(cocoa_utils_convert_juce_to_nsmenu(menu));
    std::vector<std::string> seen;
    // The iterator goes into submenus, so "Deep" comes right after its parent "More". Separators
    // and headers are written without an id.
    for (juce::PopupMenu::MenuItemIterator it(*copy, true); it.next();) {
        const auto &item = it.getItem();
        std::string line = item.isSeparator ? "-" : item.text.toStdString();
        if (!item.isSeparator && !item.isSectionHeader) line += " " + std::to_string(item.itemID);
        if (!item.isEnabled) line += " disabled";
        if (item.isTicked) line += " ticked";
        seen.push_back(line);
    }
    // The end mark counts in either case: "<END>" and "<end>" both cut the text, along with all
    // that follows.
    EXPECT_EQ(seen, (std::vector<std::string>{"Head", "Open 1", "-", "More 5", "Deep 7 disabled ticked"}));
    // With a display the menu would wait for a choice.
    if (ruvtest::has_display()) return;
    // Starting from -1 shows that the zeros below were written by the call.
    long position = -1, command = -1;
    cocoa_utils_popup(copy.get(), nullptr, 0, 0, &position, &command, 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(command, 0) << "nothing is chosen without a display";
}

// ---- under the private X server ----------------------------------------------------------

// The X library and its test extension, opened here as the program does.
struct XTest {
    using Display = void;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
    Display *display = nullptr;
    unsigned char (*keycode)(Display *, unsigned long) = nullptr;
    int (*fake)(Display *, unsigned, int, unsigned long) = nullptr;
    int (*sync)(Display *, int) = nullptr;
    int (*close)(Display *) = nullptr;

    XTest()
    {
        if (!x11 || !xtst) return;
        auto open = reinterpret_cast<Display *(*)(const char *)>(dlsym(x11, "XOpenDisplay"));
        keycode = reinterpret_cast<decltype(keycode)>(dlsym(x11, "XKeysymToKeycode"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(x11, "XSync"));
        close = reinterpret_cast<decltype(close)>(dlsym(x11, "XCloseDisplay"));
        fake = reinterpret_cast<decltype(fake)>(dlsym(xtst, "XTestFakeKeyEvent"));
        // The display is opened only when every function was found, so a non-null display means
        // that key and the destructor may call them all.
        if (open && keycode && sync && close && fake) display = open(nullptr);
    }
    ~XTest()
    {
        if (display) close(display);
    }
    void key(unsigned long sym, bool down)
    {
        fake(display, keycode(display, sym), down ? 1 : 0, 0);
        // Waits until the server has handled the event, so that a key state asked for right
        // afterwards already includes it.
        sync(display, 0);
    }
};

// Key symbols of X.
constexpr unsigned long kShiftL = 0xffe1, kControlL = 0xffe3, kAltL = 0xffe9, kSuperL = 0xffeb,
                        kPeriod = 0x2e;

TEST(GuiPlatform, KeyStatesFollowSynthesizedPresses)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    XTest x;
    ASSERT_NE(x.display, nullptr) << "the launcher's X server and the XTest extension";
    const struct {
        unsigned long sym;
        long (*down)(void);
        const char *role;
    } keys[] = {
        {kControlL, cocoa_utils_cmddown, "Ctrl plays command"},
        {kAltL, cocoa_utils_optiondown, "Alt plays option"},
        {kSuperL, cocoa_utils_ctrldown, "Super plays control"},
        {kShiftL, cocoa_utils_shiftdown, "shift"},
    };
    // Each key is released before the next is pressed, since a modifier still held in the server
    // would show up in later checks.
    for (const auto &k : keys) {
        SCOPED_TRACE(k.role);
        EXPECT_EQ(k.down(), 0);
        x.key(k.sym, true);
        EXPECT_EQ(k.down(), 1);
        x.key(k.sym, false);
        EXPECT_EQ(k.down(), 0);
    }
    x.key(kPeriod, true);
    EXPECT_EQ(cocoa_utils_keydown(47), 1);
    x.key(kPeriod, false);
    EXPECT_EQ(cocoa_utils_keydown(47), 0);
}

// Our windows come before another program's, each keeping its place among ours,
// minimised ones restored and the front-most active.
TEST(GuiPlatform, BringingAllToFrontKeepsOurOrderAboveOthers)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
    struct Window : juce::Component {
        // The windows are 120 wide and start 140 apart, so they do not overlap: the first ends at
        // 130 and the second begins at 150.
        Window(int x) { setBounds(x, 40, 120, 90); }
    } a(10), b(150), c(290), other(430);
    for (Window *w : {&a, &b, &c, &other}) {
        w->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        w->setVisible(true);
    }
    // Ours in the order c, b, a from the front; the other program's window above them.
    for (Window *w : {&a, &b, &c}) cocoa_utils_window_activated(w);
    // With one of ours minimised and the foreign window in front, the call has to both restore and
    // reorder.
    b.getPeer()->setMinimised(true);
    other.toFront(true);
    // Window changes arrive as events, so the message loop runs for a while before the order is
    // relied on.
    ruvtest::run_loop(100);

    cocoa_utils_bringalltofront();
    ruvtest::run_loop(100);
    // The desktop lists its components from back to front, so a larger index is nearer the front;
    // -1 means not on the desktop.
    auto place = [](juce::Component *w) {
        auto &desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent(i) == w) return i;
        return -1;
    };
    EXPECT_LT(place(&other), place(&a));
    EXPECT_LT(place(&a), place(&b)) << "the back-most of ours stays behind the others";
    EXPECT_LT(place(&b), place(&c));
    EXPECT_FALSE(b.getPeer()->isMinimised());
    // Focus is granted asynchronously, so this waits for it and does not check just once.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return c.getPeer()->isFocused(); }))
        << "the front-most is active";
    for (Window *w : {&a, &b, &c}) cocoa_utils_window_removed(w);
}

}  // namespace
