// The duplicate-project owner of a patcher window's save-by-name overlay, shown in a
// real frame: the first free "<name> Copy" it proposes, the copy made on return and
// the result text (also for a copy that could not be made), no copy when the field
// merely loses the focus, and the one-second rule after an overlay disappeared.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/components/savebyname.h"
#include "gui_display.h"
#include "kernel/tests/support/console_capture.h"
#include "patcher/view/patcher_frame.h"
#include "pictures.h"
#include "projects/projectsave.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::folder_id;
using ruvtest::write_file;

// Lets the next overlay open at once, as if the last one went a while ago.
void forget_last_disappearance(object *client)
{
    // The message carries the time of the last disappearance in milliseconds, passed as a pointer
    // value, so a null pointer stands for time zero, far more than a second ago. The time is
    // shared: a client made later is held to what was set through this one.
    object_method(client, gensym("disappeartime"), nullptr);
}

// A bottom toolbar whose one item is the duplicate command's, which the overlay sits beside.
class DupeToolbar : public juce::Component, public PatcherFrameToolbar {
public:
    DupeToolbar()
    {
        item_.setBounds(40, 0, 30, kThickness);
        addAndMakeVisible(item_);
    }
    juce::Component &getComponent() override { return *this; }
    bool hasItems() const override { return true; }
    juce::Component *getToolbarItemComponent(symbol *command) override
    {
        // Symbols from gensym are unique per text, so comparing pointers compares names. For
        // another command the overlay gets no item to sit beside.
        return command == gensym("dupeproject") ? &item_ : nullptr;
    }
    juce::Component item_;
};

// Whether the overlay's text column, as painted in the frame's picture, holds text:
// pixels much darker than the overlay's own background.
bool text_painted(const juce::Image &picture, const juce::Rectangle<int> &overlay)
{
    // The sample is taken two pixels inside the top right corner, away from the text column
    // scanned below.
    const juce::Colour background = picture.getPixelAt(overlay.getRight() - 2, overlay.getY() + 2);
    // The scan covers x from 18 to a third of the overlay's width and stops at the first hit. With
    // a background of 0.9, a pixel of 0.45 counts (difference 0.45) and one of 0.55 does not
    // (0.35).
    for (int y = overlay.getY(); y < overlay.getBottom(); y++)
        for (int x = overlay.getX() + 18; x < overlay.getX() + overlay.getWidth() / 3; x++)
            if (background.getBrightness() - picture.getPixelAt(x, y).getBrightness() > 0.4f) return true;
    return false;
}

// Gives each test a fresh scratch folder, a loaded project named Song and an empty patcher window
// with the duplicate command's toolbar item showing. The objects depend on one another, so
// TearDown releases them in the reverse order of use.
class GuiProjectSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, but gtest still runs TearDown, which is why the pointers
        // start as null and are checked there.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jpatcher_api_init();
        project_init();
        root_ = ruvtest::scratch_folder("ruv-projectsave");
        fs::create_directories(root_ / "home");
        // Copies are made in the default projects folder, so it is pointed at the scratch folder
        // before a project is loaded.
        const short projects = project_setdefaultpath(folder_id(root_ / "home"), 0);
        ASSERT_NE(projects, 0);
        char full[MAX_PATH_CHARS] = "";
        // An empty file name gives the folder's own path, which the tests then use to look for
        // copies.
        path_topathname(projects, "", full);
        projects_ = full;
        write_file(root_ / "work" / "Song" / "Song.ruvproj",
                   R"({"name": "Song", "version": 1, "readonly": 0})");
        song_ = project_load("Song.ruvproj", folder_id(root_ / "work" / "Song"));
        ASSERT_NE(song_, nullptr);
        patcher_ = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        object_method(view_, gensym("getframecomponent"), &frame_);
        ASSERT_NE(frame_, nullptr);
        auto toolbar = std::make_unique<DupeToolbar>();
        // The frame takes ownership in setToolbar below, so the plain pointer has to be taken
        // before the move and is valid as long as the frame keeps the toolbar.
        toolbar_ = toolbar.get();
        frame_->setToolbar(PatcherFrameToolbar::bottom, std::move(toolbar));
        frame_->setSize(500, 300);
        // The overlay is placed beside the toolbar item, so both the frame and the item must be on
        // screen before a bar is opened.
        ASSERT_TRUE(
            ruvtest::run_loop_until([&] { return frame_->isShowing() && toolbar_->item_.isShowing(); }));
    }
    void TearDown() override
    {
        // An overlay that still has an owner is closed first, while the view and the project that
        // owner was made with still exist.
        if (frame_ && overlay().getOwner()) overlay().fade();
        if (patcher_) object_free(patcher_);
        if (song_) object_free(song_);
        fs::remove_all(root_);
    }
    SaveByNameComponent &overlay()
    {
        // The reference is taken without a check, so frame_ must be set before this is called.
        return *dynamic_cast<SaveByNameComponent *>(frame_->getSaveByNameComponent());
    }
    object *open_bar() { return projectsave_new(view_, frame_, gensym("dupeproject"), song_); }
    // Types the name and presses return.
    void enter(const char *name)
    {
        // The false keeps the editor from sending a change message. The return handler is then
        // called directly, without a real key event.
        overlay().getNameField().getEditor().setText(name, false);
        overlay().textEditorReturnKeyPressed(overlay().getNameField().getEditor());
    }

    fs::path root_, projects_;
    project *song_ = nullptr;
    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    PatcherFrameComponent *frame_ = nullptr;
    DupeToolbar *toolbar_ = nullptr;
};

// The fourth case has a gap: with just "Song Copy 1" present, the plain "Song Copy" is still free
// and wins over a higher number.
TEST_F(GuiProjectSave, TheProposedNameIsTheFirstCopyNameNoFolderHas)
{
    struct Case {
        std::vector<const char *> present;
        const char *proposed;
    } const cases[] = {
        {{}, "Song Copy"},
        {{"Song Copy"}, "Song Copy 1"},
        {{"Song Copy", "Song Copy 1"}, "Song Copy 2"},
        {{"Song Copy 1"}, "Song Copy"},
    };
    // Without a frame no bar is needed: the client is made just to be asked for its proposal, and
    // "cleanup" ends it.
    object *client = projectsave_new(view_, nullptr, gensym("dupeproject"), song_);
    ASSERT_NE(client, nullptr);
    for (const Case &c : cases) {
        for (const char *folder : c.present) fs::create_directories(projects_ / folder);
        char *text = nullptr;
        object_method(client, gensym("gettext"), &text);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.proposed);
        // The folders go again after each case, so the next one starts with no copies present.
        for (const char *folder : c.present) fs::remove_all(projects_ / folder);
    }
    object_method(client, gensym("cleanup"));
}

TEST_F(GuiProjectSave, ALongNameGivesUpItsEndButNeverItsCopySuffix)
{
    std::string longname;
    for (int i = 0; i < 150; i++) longname += "\xc3\xa9";  // 300 bytes of two-byte characters
    object_attr_setsym(song_, gensym("name"), gensym(longname.c_str()));
    object *client = projectsave_new(view_, nullptr, gensym("dupeproject"), song_);
    ASSERT_NE(client, nullptr);
    std::vector<std::string> proposed;
    for (int round = 0; round < 3; round++) {
        char *text = nullptr;
        object_method(client, gensym("gettext"), &text);
        ASSERT_NE(text, nullptr);
        proposed.push_back(text);
        const std::string t = text;
        // The whole name, suffix included, has to fit in 255 bytes. " Copy" takes 5, which leaves
        // at most 250 bytes, or 125 of the two-byte characters.
        EXPECT_LE(t.size(), 255u);
        // Searching from the end finds the suffix; everything before it must be an unbroken start
        // of the long name.
        const size_t copy = t.rfind(" Copy");
        ASSERT_NE(copy, std::string::npos) << t;
        EXPECT_EQ(t.compare(0, copy, longname, 0, copy), 0) << "the name's start, whole characters";
        EXPECT_EQ(copy % 2, 0u) << "cut inside a character";
        // Taking the proposed name pushes the next round on to the next suffix.
        fs::create_directories(projects_ / t);
    }
    EXPECT_EQ(proposed[0].substr(proposed[0].rfind(" Copy")), " Copy");
    EXPECT_EQ(proposed[1].substr(proposed[1].rfind(" Copy")), " Copy 1");
    EXPECT_EQ(proposed[2].substr(proposed[2].rfind(" Copy")), " Copy 2");
    object_method(client, gensym("cleanup"));
    object_attr_setsym(song_, gensym("name"), gensym("Song"));
}

TEST_F(GuiProjectSave, ReturnDuplicatesTheProjectUnderTheTypedNameAndSaysSo)
{
    fs::create_directories(projects_ / "Song Copy");
    fs::create_directories(projects_ / "Song Copy 1");
    ASSERT_NE(open_bar(), nullptr);
    EXPECT_EQ(overlay().getNameField().getEditor().getText(), "Song Copy 2");
    EXPECT_EQ(overlay().getPhaseText(), "Duplicate Project");
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_EQ(overlay().getWidth(), SaveByNameComponent::kWidth);
    EXPECT_TRUE(text_painted(ruvtest::write_component_picture(*frame_, "projectsave_asking.png"),
                             overlay().getBounds()));
    enter("Song Two");
    // Both the folder and the project document inside it take the typed name, not the proposed
    // one.
    EXPECT_TRUE(fs::is_regular_file(projects_ / "Song Two" / "Song Two.ruvproj"));
    EXPECT_EQ(overlay().getPhaseText(), "Project Duplicated!");
    EXPECT_TRUE(text_painted(ruvtest::write_component_picture(*frame_, "projectsave_duplicated.png"),
                             overlay().getBounds()));
}

TEST_F(GuiProjectSave, ACopyThatCannotBeMadeIsNotReportedAsDuplicated)
{
    // The target folder already exists and holds a foreign file, which makes the duplication fail.
    write_file(projects_ / "Taken" / "keep.txt", "mine");
    ASSERT_NE(open_bar(), nullptr);
    // Capturing starts after the bar is open, so the list holds just what pressing return posts.
    // The message names the source project, Song, and not the typed name.
    ConsoleCapture cap;
    enter("Taken");
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"could not duplicate project Song"});
    EXPECT_NE(overlay().getPhaseText(), "Project Duplicated!");
    EXPECT_EQ(overlay().getPhaseText(), "Not duplicated");
    EXPECT_FALSE(fs::exists(projects_ / "Taken" / "Taken.ruvproj"));
    ruvtest::write_component_picture(*frame_, "projectsave_failed.png");
}

TEST_F(GuiProjectSave, LeavingTheFieldMakesNoCopy)
{
    ASSERT_NE(open_bar(), nullptr);
    overlay().getNameField().getEditor().setText("Song Elsewhere", false);
    overlay().textEditorFocusLost(overlay().getNameField().getEditor());
    EXPECT_TRUE(overlay().wasCancelled());
    EXPECT_FALSE(fs::exists(projects_ / "Song Elsewhere"));
}

TEST_F(GuiProjectSave, NoBarOpensWithinASecondOfTheLastOneDisappearing)
{
    object *client = open_bar();
    ASSERT_NE(client, nullptr);
    overlay().textEditorFocusLost(overlay().getNameField().getEditor());  // it reports its disappearance
    EXPECT_EQ(projectsave_new(view_, nullptr, gensym("dupeproject"), song_), nullptr);
    // 1001 milliseconds is just past the one-second limit, so the same request that was refused
    // above now succeeds.
    const auto long_ago = static_cast<intptr_t>(juce::Time::currentTimeMillis() - 1001);
    object_method(client, gensym("disappeartime"), reinterpret_cast<void *>(long_ago));
    object *next = projectsave_new(view_, nullptr, gensym("dupeproject"), song_);
    EXPECT_NE(next, nullptr);
    if (next) object_method(next, gensym("cleanup"));
    // Puts the shared time back to zero, so the disappearance set here does not hold back a bar
    // opened later in the same process.
    forget_last_disappearance(client);
}

}  // namespace
