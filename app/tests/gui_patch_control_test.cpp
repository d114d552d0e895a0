// Patch objects that act on windows, under the launcher's private X server: pcontrol
// opens and closes the window of the subpatcher its cord reaches (and sends nothing to
// an ordinary object), and each active object (10 and 11 from the document's, 20 and
// 21 from the subpatcher's) follows its own patcher's window as the
// windows take turns in front.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>

#include "app/jucewind.h"
#include "app/toplevelwindow.h"
#include "console_capture.h"
#include "graphics/jgraphics/plain_x11.h"
#include "gui_display.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWait = 20000;

symbol *S(const char *s)
{
    return gensym(s);
}

class GuiPatchControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        static const bool read = ruvtest::read_shipped_interface();
        ASSERT_TRUE(read);
        jpatcher_api_init();
        jnewobj_initclass();
        internals_initclass();
    }

    object *open_document()
    {
        const fs::path copy = fs::path(std::getenv("HOME")) / "patch_control.ruvpat";
        fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "patch_control.ruvpat", copy,
                      fs::copy_options::overwrite_existing);
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(copy.c_str(), &path, name) != 0) return nullptr;
        return static_cast<object *>(fileload(name, path));
    }

    static object *inner_box(object *patcher, const char *varname)
    {
        return jpatcher_getnamedbox(reinterpret_cast<jpatcher *>(patcher), S(varname));
    }

    static object *inner(object *patcher, const char *varname)
    {
        object *box = inner_box(patcher, varname);
        return box ? jbox_get_object(box) : nullptr;
    }

    // Whether a view of the patcher shows in a window.
    static bool window_shown(jpatcher *p)
    {
        for (long i = 0; i < jpatcher_getviewcount(p); ++i) {
            object *wind = nullptr;
            object_method(jpatcher_getnthview(p, i), S("getwind"), &wind);
            RuvTopLevelWindow *w = wind ? jwind_gettoplevel(wind) : nullptr;
            if (w && w->isVisible()) return true;
        }
        return false;
    }

    static void bring_to_front(object *view)
    {
        object *wind = nullptr;
        object_method(view, S("getwind"), &wind);
        RuvTopLevelWindow *w = wind ? jwind_gettoplevel(wind) : nullptr;
        ASSERT_NE(w, nullptr);
        w->toFront(true);
        ASSERT_TRUE(ruvtest::run_loop_until(
            [&] {
                juce::ComponentPeer *peer = w->getPeer();
                return peer && plainx_take_focus(*peer) && object_attr_getchar(view, S("active")) != 0;
            },
            kWait));
    }
};

}  // namespace

TEST_F(GuiPatchControl, PcontrolOpensAndClosesTheSubpatcherItReaches)
{
    ConsoleCapture cap;
    object *patcher = open_document();
    ASSERT_NE(patcher, nullptr);
    auto *sub =
        reinterpret_cast<jpatcher *>(object_method(inner_box(patcher, "sub"), S("subpatcher"), 0L, nullptr));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(jpatcher_getviewcount(sub), 0);

    typedmess(inner(patcher, "control"), S("open"), 0, nullptr);
    typedmess(inner(patcher, "other"), S("open"), 0, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return window_shown(sub); }, kWait));

    typedmess(inner(patcher, "control"), S("close"), 0, nullptr);
    typedmess(inner(patcher, "other"), S("close"), 0, nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !window_shown(sub); }, kWait));
    // The print box its cord reaches heard nothing of either.
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{});
    object_free(patcher);
}

TEST_F(GuiPatchControl, ActiveFollowsItsOwnPatchersWindow)
{
    object *patcher = open_document();
    ASSERT_NE(patcher, nullptr);
    object *top = jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher), 0);
    ASSERT_NE(top, nullptr);
    bring_to_front(top);
    ConsoleCapture cap;
    typedmess(inner(patcher, "control"), S("open"), 0, nullptr);
    auto *sub =
        reinterpret_cast<jpatcher *>(object_method(inner_box(patcher, "sub"), S("subpatcher"), 0L, nullptr));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return jpatcher_getviewcount(sub) == 1; }, kWait));
    object *subview = jpatcher_getnthview(sub, 0);
    bring_to_front(subview);
    ASSERT_TRUE(ruvtest::run_loop_until(
        [&] { return object_attr_getchar(top, S("active")) == 0 && cap.texts().size() >= 2; }, kWait));
    bring_to_front(top);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return cap.texts().size() >= 4; }, kWait));
    // The subpatcher's active object hears its own window, the top one the document's.
    // Which window hears first is the window system's business; each object's own
    // order is not.
    std::vector<std::string> document, subpatcher;
    for (const std::string &t : cap.texts()) (t[0] == '1' ? document : subpatcher).push_back(t);
    EXPECT_EQ(document, (std::vector<std::string>{"10", "11"}));
    EXPECT_EQ(subpatcher, (std::vector<std::string>{"21", "20"}));
    object_free(patcher);
}
