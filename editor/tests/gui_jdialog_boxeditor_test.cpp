// The box editor dialogue: refused while dialogs are suppressed and for a box without
// a component, and answering the edited text when confirmed, nothing when cancelled.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>

#include "app/modaleditorwindow.h"
#include "box_view_support.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "ruv/dialogs.h"
#include "ruv/jdialog.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace {

// Acts on the editor window once it runs.
class Answer : private juce::Timer {
public:
    // The timer starts here, before the dialog call that blocks until it is answered, so an Answer
    // must be made first and outlive that call.
    explicit Answer(std::function<void(ModalEditorWindow &)> act) : act_(std::move(act)) { startTimer(10); }
    ~Answer() override { stopTimer(); }
    bool seen = false;

private:
    // Ticks every 10 ms from inside the dialog's own message loop. While no modal component, or
    // one of another kind, or one not yet showing is found, it returns and leaves the timer
    // running for the next try.
    void timerCallback() override
    {
        auto *w = dynamic_cast<ModalEditorWindow *>(juce::Component::getCurrentlyModalComponent());
        if (!w || !w->isShowing()) return;
        // Stopped before acting, so the window is answered once even if the act lets further timer
        // messages through.
        stopTimer();
        seen = true;
        act_(*w);
    }
    std::function<void(ModalEditorWindow &)> act_;
};

// Counts the editor windows still on the desktop, so the tests can tell that a finished or refused
// dialog left none behind.
int editor_windows()
{
    int n = 0;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<ModalEditorWindow *>(desktop.getComponent(i))) ++n;
    return n;
}

class GuiBoxEditorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        editorboxes_initclass();
    }
};

TEST_F(GuiBoxEditorDialog, ConfirmedGivesACopyOfTheEditedText)
{
    editortest::ShownPatcher shown;
    object *box = shown.box("@ruvclass comment @patching_rect 10 10 100 20");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(shown.component(box), nullptr);
    Answer answer([](ModalEditorWindow &w) {
        EXPECT_EQ(w.promptLabel().getText(), "script");
        EXPECT_EQ(w.editor().getText(), "first");
        w.editor().setText("second line", false);
        w.okButton().triggerClick();
    });
    char *out = nullptr;
    // No view is passed here, while the cancelled case below passes one; both open a window.
    EXPECT_EQ(jdialog_boxeditorwindow(box, nullptr, "script", "first", 1, &out), 0);
    EXPECT_TRUE(answer.seen);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "second line");
    // The text handed out is the caller's to free.
    sysmem_freeptr(out);
    EXPECT_EQ(editor_windows(), 0);
}

TEST_F(GuiBoxEditorDialog, CancelledOrRefusedGivesMinusOneAndNoText)
{
    editortest::ShownPatcher shown;
    object *box = shown.box("@ruvclass comment @patching_rect 10 10 100 20");
    ASSERT_NE(box, nullptr);
    {
        Answer answer([](ModalEditorWindow &w) { w.editor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); });
        char *out = nullptr;
        EXPECT_EQ(jdialog_boxeditorwindow(box, shown.view(), "script", "first", 0, &out), -1);
        EXPECT_TRUE(answer.seen);
        EXPECT_EQ(out, nullptr);
    }
    // Suppressed: no window at all.
    dialog_setsuppress(1);
    // One pointer serves all the refused calls below, so the last null check covers each of them.
    char *out = nullptr;
    EXPECT_EQ(jdialog_boxeditorwindow(box, nullptr, "script", "first", 0, &out), -1);
    // Turned off right after the call, so that the refusals below come from their own cause and
    // later tests can open dialogs.
    dialog_setsuppress(0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(editor_windows(), 0);
    // No box, or a box whose patcher has no view.
    EXPECT_EQ(jdialog_boxeditorwindow(nullptr, nullptr, "script", "first", 0, &out), -1);
    // The box outlives its view but has no component any more, which alone makes the next call
    // answer -1.
    shown.closeView();
    EXPECT_EQ(jdialog_boxeditorwindow(box, nullptr, "script", "first", 0, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(editor_windows(), 0);
}

}  // namespace
