// The audio owner's play buttons: each row's button is a play circle bound to the
// owner, starting another row's file puts the previous row's button back to idle, and
// a closed browser's button is forgotten. Without the audio engine the owner's preview
// patcher holds placeholders, so nothing sounds, but the buttons follow all the same.
#include <gtest/gtest.h>

#include <memory>

#include "editor/components/playcircle_component.h"
#include "gui_display.h"
#include "ruv/categoryowner.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

class GuiAudioPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        browsercategories_initclass();
        owner_ = categoryowner_lookup(S("browser_audio"), S("guiaudiopreview"), nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    std::unique_ptr<PlayCircleComponent> button()
    {
        void *made = nullptr;
        object_method(owner_, S("createpreviewcomponent"), nullptr, &made);
        auto *preview = static_cast<PreviewComponent *>(made);
        EXPECT_NE(preview, nullptr);
        auto *circle = dynamic_cast<PlayCircleComponent *>(preview);
        EXPECT_NE(circle, nullptr);
        return std::unique_ptr<PlayCircleComponent>(circle);
    }
    // What the button tells the owner when pressed while stopped.
    void press(PlayCircleComponent *b, const char *file)
    {
        b->setState(1);
        object_method(owner_, S("resume"), S(file), b);
    }
    object *owner_ = nullptr;
};

TEST_F(GuiAudioPreview, AnotherRowsFileResetsTheFirstButtonAndACloseForgetsTheButton)
{
    auto kick = button();
    auto snare = button();
    ASSERT_TRUE(kick && snare);

    press(kick.get(), "kick.wav");
    kick->setProgress(0.4);
    EXPECT_EQ(kick->getState(), 1);
    press(kick.get(), "kick.wav");  // the same file again: resumed, the button untouched
    EXPECT_EQ(kick->getState(), 1);
    EXPECT_EQ(kick->getProgress(), 0.4);

    press(snare.get(), "snare.wav");
    EXPECT_EQ(kick->getState(), 0) << "the first row's button is back to idle";
    EXPECT_EQ(kick->getProgress(), 0);
    EXPECT_EQ(snare->getState(), 1);
    object_method(owner_, S("pause"));
    EXPECT_EQ(snare->getState(), 1) << "pausing is the button's own doing";

    object_method(owner_, S("close"));
    press(kick.get(), "kick.wav");
    EXPECT_EQ(snare->getState(), 1) << "after a close the owner no longer holds the old button";
    EXPECT_EQ(kick->getState(), 1);
    object_method(owner_, S("close"));
}

}  // namespace
