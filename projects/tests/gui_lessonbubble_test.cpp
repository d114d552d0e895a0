// The lesson browser's bubble: a rest of the pointer on a lesson's square shows the
// lesson's bubble below the square, a square without a lesson or the pointer leaving
// the squares takes it away, and freeing the browser takes it too.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The bubble on the desktop, or null: the only bubble these tests make.
juce::Component *bubble_on_desktop()
{
    juce::Desktop &d = juce::Desktop::getInstance();
    for (int i = 0; i < d.getNumComponents(); ++i)
        if (auto *b = dynamic_cast<juce::BubbleComponent *>(d.getComponent(i))) return b;
    return nullptr;
}

class GuiLessonBubble : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        root_ = ruvtest::standard_folder(PATH_FOLDER_RESOURCES) / "packages";
        ruvtest::write_file(root_ / "Kit" / "lessons" / "a.ruvlesson",
                            R"({"metadata": {"title": "A Lesson With A Long Enough Title", "sequence": 1,)"
                            R"( "level": "advanced", "estimated_time": 15}})");
        packages_prefdict_update(dictionary_new());
        packages_startup();
        jpatcher_api_init();
        internals_initclass();
        comment_initclass();
        rectbar_initclass();
        packages_path_build();
        lessonbrowserglobal_harvest();
    }
    void TearDown() override
    {
        lessonbrowserglobal_cleanup();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(GuiLessonBubble, ARestOnALessonsSquareShowsItsBubbleUntilThePointerLeaves)
{
    auto *browser = static_cast<object *>(object_new_typed(S("nobox"), S("lessonbrowser"), 0, nullptr));
    ASSERT_NE(browser, nullptr);
    object *view = static_cast<object *>(object_method(browser, S("makepatcherview"), S("")));
    ASSERT_NE(view, nullptr);
    typedmess(browser, S("refresh"), 0, nullptr);
    object *patcher = patcherview_get_patcher(view);
    // The bar of the third level (the lesson's), the last made: the first in the list.
    object *bar = nullptr;
    for (object *b = jpatcher_get_firstobject(patcher); b && !bar; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == S("rectbar")) bar = jbox_get_object(b);
    ASSERT_NE(bar, nullptr);
    auto track = [&](long index) {
        object_attr_setlong(bar, S("mouseover"), index);
        object_notify(bar, S("rectbar_track"), view);
    };
    track(0);
    juce::Component *bubble = bubble_on_desktop();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(bubble->isOnDesktop());
    // As wide as the bold title needs, at least 130, and as tall as its three lines.
    EXPECT_GE(bubble->getWidth(),
              juce::Font(14.0f, juce::Font::bold).getStringWidth("A Lesson With A Long Enough Title") + 15);
    EXPECT_GE(bubble->getHeight(), 78);
    ruvtest::write_component_picture(*bubble, "lesson_bubble.png");

    struct Case {
        long index;
        bool shown;
    } cases[] = {{1, false}, {0, true}, {-1, false}};
    for (const Case &c : cases) {
        track(c.index);
        EXPECT_EQ(bubble_on_desktop() != nullptr, c.shown) << c.index;
    }
    track(0);
    object_free(browser);
    EXPECT_EQ(bubble_on_desktop(), nullptr);
}

}  // namespace
