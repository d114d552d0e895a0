// The Save As Template window over a patcher window: it opens once per view behind a
// screen over the window, a press on Save writes the template under the name typed
// (and makes it the default when the toggle is on) and closes it, a click away closes it
// without saving; either way the screen goes.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>

#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/patcher_frame.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/saveastemplatewindow.h"
#include "ruv/symbol.h"
#include "ruv/templates.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

fs::path library()
{
    char folder[MAX_PATH_CHARS];
    path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
    return fs::path(folder) / "Templates";
}

class GuiSaveAsTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        internals_initclass();
        comment_initclass();
        saveastemplatewindow_initclass();
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher_));
        ASSERT_NE(view_, nullptr);
        ruvtest::run_loop(100);
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
        std::error_code ec;
        fs::remove_all(library(), ec);
        templates_setdefaultname(S(""), S("box"));
    }
    juce::Component *screen()
    {
        PatcherFrameComponent *frame = nullptr;
        object_method(view_, S("getframecomponent"), &frame);
        return frame ? frame->getClickScreen() : nullptr;
    }
    // The first box of that class in the window's own patcher.
    static object *box_of(object *window, const char *classname)
    {
        object *patcher = nullptr;
        object_method(window, S("getpatcher"), &patcher);
        for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S(classname)) return jbox_get_object(b);
        return nullptr;
    }
    // The window's field reports its text, the toggle its value, as they would when typed.
    static void fill(object *window, const char *name, long makedefault)
    {
        object_method(window, S("notify"), S("nobox"), S("searchtext"), nullptr, S(name));
        object *toggle = box_of(window, "toggle");
        ASSERT_NE(toggle, nullptr);
        atom a;
        atom_setlong(&a, makedefault);
        object_method_typed(toggle, S("int"), 1, &a, nullptr);
    }
    object *patcher_ = nullptr;
    object *view_ = nullptr;
};

TEST_F(GuiSaveAsTemplate, SaveWritesTheTemplateAndClosesTheWindow)
{
    object *window = saveastemplatewindow_open(view_);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(saveastemplatewindow_open(view_), window);  // one window a view
    ruvtest::run_loop(200);
    ASSERT_NE(screen(), nullptr);
    object *patcher = nullptr;
    object_method(window, S("getpatcher"), &patcher);
    ASSERT_NE(patcher, nullptr);
    object *popup = jpatcher_get_firstview(patcher);
    ASSERT_NE(popup, nullptr);
    juce::Component *c = nullptr;
    object_method(popup, S("getcomponent"), &c);
    if (c) ruvtest::write_component_picture(*c, "save_as_template_window.png");

    fill(window, "Sketch", 1);
    object *save = box_of(window, "textbutton");
    ASSERT_NE(save, nullptr);
    object_method(window, S("notify"), S("nobox"), S("mousedown"), save, nullptr);
    EXPECT_TRUE(fs::exists(library() / "Sketch.ruvpat"));
    EXPECT_EQ(templates_getdefaultname(S("box")), S("Sketch"));
    EXPECT_EQ(saveastemplatewindow_forview(view_), nullptr);
    EXPECT_EQ(screen(), nullptr);
    ruvtest::run_loop(50);  // the window's patcher goes once its click is over
}

TEST_F(GuiSaveAsTemplate, AClickAwayClosesWithoutSaving)
{
    struct Case {
        const char *how;
    } cases[] = {{"elsewhere on the window"}, {"outside it"}};
    for (const Case &k : cases) {
        object *window = saveastemplatewindow_open(view_);
        ASSERT_NE(window, nullptr);
        fill(window, "Unsaved", 0);
        if (std::string(k.how) == "outside it")
            object_method(window, S("clickinscreen"));
        else
            object_method(window, S("clickscreen_mouseup"), nullptr, view_, nullptr, nullptr);
        EXPECT_EQ(saveastemplatewindow_forview(view_), nullptr) << k.how;
        EXPECT_EQ(screen(), nullptr) << k.how;
        EXPECT_FALSE(fs::exists(library() / "Unsaved.ruvpat")) << k.how;
        ruvtest::run_loop(50);
    }
}

TEST_F(GuiSaveAsTemplate, TheWindowGoesWithItsView)
{
    ASSERT_NE(saveastemplatewindow_open(view_), nullptr);
    object *gone = view_;
    object_free(patcher_);
    patcher_ = nullptr;
    view_ = nullptr;
    ruvtest::run_loop(50);
    EXPECT_EQ(saveastemplatewindow_forview(gone), nullptr);
}

}  // namespace
