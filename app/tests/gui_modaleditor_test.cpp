// The modal text editor window: its place beside its component and inside the display,
// its layout, following the component, and how Return, Escape and the buttons end it.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/modaleditorwindow.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/jmouse.h"

namespace {

// Holds a small component standing on the desktop for the editor window to attach to, and the
// answer of the modal run. A test builds its window as a local, so the window goes before the
// component and before the `result` that its callback writes.
class GuiModalEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        related.setSize(20, 20);
        // On the desktop itself, so the positions the tests give it are screen positions.
        related.addToDesktop(0);
        related.setVisible(true);
    }
    // Runs the window modally without waiting; the answer arrives in `result`.
    void run(ModalEditorWindow &w)
    {
        w.setVisible(true);
        // The false leaves keyboard focus alone; the tests hand their keys straight to the editor.
        // The callback comes through the message loop, so `result` changes only while the loop
        // runs.
        w.enterModalState(false, juce::ModalCallbackFunction::create([this](int r) { result = r; }));
    }
    bool ends_with(int expected)
    {
        return ruvtest::run_loop_until([&] { return result == expected; });
    }

    juce::Component related;
    // -1 means not ended yet. A test that runs several windows must set it back, or an earlier
    // answer could pass for the next one.
    int result = -1;
};

TEST_F(GuiModalEditor, SitsBesideItsComponentPulledInsideTheDisplay)
{
    rect area{};
    jmonitor_getdisplayrect_forpoint(1, &area, 10, 10);
    // The expected places come from the display's real edges, so no screen size is assumed.
    const int right = int(area.x + area.width), bottom = int(area.y + area.height);
    ASSERT_GT(right, 600);
    struct Case {
        const char *what;
        juce::Point<int> component, window;
    } cases[] = {
        {"room enough", {100, 80}, {125, 105}},
        {"near the right edge", {right - 100, 80}, {right - 418, 105}},
        {"near the bottom-right corner", {right - 30, bottom - 20}, {right - 418, bottom - 260}},
    };
    // With room, the window starts 5 past the component's bottom-right corner: 100 + 20 + 5 = 125
    // and 80 + 20 + 5 = 105. At right - 100 it would end at right + 343, so x becomes right - 418
    // while y stays 105; in the corner both are pulled in.
    for (const Case &c : cases) {
        related.setTopLeftPosition(c.component);
        ModalEditorWindow w(&related, "text", "Prompt", true);
        EXPECT_EQ(w.getBounds(), juce::Rectangle<int>(c.window.x, c.window.y, 418, 260)) << c.what;
    }

    // It follows the component when that moves.
    related.setTopLeftPosition(200, 150);
    ModalEditorWindow w(&related, "text", "Prompt", true);
    related.setTopLeftPosition(260, 190);
    EXPECT_EQ(w.getPosition(), juce::Point<int>(285, 215));
}

TEST_F(GuiModalEditor, LaysOutThePromptTheEditorAndTheButtons)
{
    related.setTopLeftPosition(40, 40);
    ModalEditorWindow w(&related, "some text", "Edit the script", false);
    w.setVisible(true);
    juce::Component *content = w.getContentComponent();
    ASSERT_NE(content, nullptr);
    // Measured on the content component, so the expected numbers leave out any window border.
    const int W = content->getWidth(), H = content->getHeight();
    EXPECT_EQ(w.editor().getBounds(), juce::Rectangle<int>(21, 44, W - 43, H - 91));
    EXPECT_EQ(w.okButton().getBounds(), juce::Rectangle<int>(W - 74, H - 36, 51, 18));
    // Cancel ends at W - 82, 8 left of OK, in the same row.
    EXPECT_EQ(w.cancelButton().getBounds(), juce::Rectangle<int>(W - 133, H - 36, 51, 18));
    EXPECT_EQ(w.promptLabel().getPosition(), juce::Point<int>(21, 17));
    EXPECT_EQ(w.promptLabel().getText(), "Edit the script");
    EXPECT_EQ(w.editor().getText(), "some text");
    EXPECT_TRUE(w.editor().isMultiLine());
    EXPECT_EQ(w.okButton().getName(), "OK");
    EXPECT_EQ(w.cancelButton().getName(), "Cancel");
    ruvtest::run_loop(50);
    ruvtest::write_component_picture(w, "modal_editor_window.png");
}

TEST_F(GuiModalEditor, ReturnConfirmsOnlyWhenAskedAndEscapeCancels)
{
    {
        ModalEditorWindow w(&related, "abc", "", true);
        run(w);
        w.editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_TRUE(ends_with(1));
        juce::String text;
        w.getEditorText(text);
        EXPECT_EQ(text, "abc");
    }
    {
        result = -1;
        ModalEditorWindow w(&related, "abc", "", false);
        run(w);
        // Return inserts at the caret, so the caret must be at the end for the text to become
        // "abc\n".
        w.editor().moveCaretToEnd();
        w.editor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // Gives an unwanted callback time to arrive, so that -1 afterwards really means the window
        // is still running.
        ruvtest::run_loop(50);
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(w.isCurrentlyModal(false));
        juce::String text;
        w.getEditorText(text);
        EXPECT_EQ(text, "abc\n");
        w.okButton().triggerClick();
        EXPECT_TRUE(ends_with(1));
    }
    {
        result = -1;
        ModalEditorWindow w(&related, "abc", "", true);
        run(w);
        w.editor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_TRUE(ends_with(0));
    }
    {
        // Escape just left 0 here, which would satisfy the wait below before Cancel had done
        // anything.
        result = -1;
        ModalEditorWindow w(&related, "abc", "", true);
        run(w);
        w.cancelButton().triggerClick();
        EXPECT_TRUE(ends_with(0));
    }
}

TEST_F(GuiModalEditor, DraggingTheBackgroundMovesTheWindow)
{
    related.setTopLeftPosition(100, 100);
    ModalEditorWindow w(&related, "", "", true);
    w.setVisible(true);
    juce::Component *content = w.getContentComponent();
    const juce::Point<int> start = w.getPosition();
    const juce::Point<float> press(5.0f, 5.0f);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent down(source, press, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                content, content, now, press, now, 1, false);
    content->mouseDown(down);
    const juce::Point<float> moved = press + juce::Point<float>(30.0f, 12.0f);
    // Positions are relative to the content, and the window has not moved since the press, so
    // going from (5, 5) to (35, 17) asks for a move of exactly (30, 12).
    const juce::MouseEvent drag(source, moved, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0,
                                content, content, now, press, now, 1, false);
    content->mouseDrag(drag);
    EXPECT_EQ(w.getPosition(), start + juce::Point<int>(30, 12));
}

}  // namespace
