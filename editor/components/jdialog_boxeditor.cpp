// The modal editor of a box's text: a small resizable window placed beside the box's
// component, with a caption, a multi-line text editor and the buttons "OK" and
// "Cancel". The caller waits in its modal loop for the answer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

#include "patcher/view/patcher_component.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jdialog.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

constexpr int kWidth = 418;
constexpr int kHeight = 260;
constexpr int kOffset = 25;

class BoxEditorContent : public juce::Component {
public:
    BoxEditorContent(const juce::String &text, const juce::String &caption, bool returnConfirms)
    {
        caption_.setText(caption, juce::dontSendNotification);
        addAndMakeVisible(caption_);
        editor_.setMultiLine(true, true);
        editor_.setReturnKeyStartsNewLine(!returnConfirms);
        editor_.setText(text, false);
        editor_.onReturnKey = [this] { finish(1); };
        editor_.onEscapeKey = [this] { finish(0); };
        addAndMakeVisible(editor_);
        ok_.onClick = [this] { finish(1); };
        cancel_.onClick = [this] { finish(0); };
        addAndMakeVisible(ok_);
        addAndMakeVisible(cancel_);
        setSize(kWidth, kHeight);
    }

    juce::String text() const { return editor_.getText(); }

    void resized() override
    {
        auto area = getLocalBounds().reduced(8);
        caption_.setBounds(area.removeFromTop(20));
        auto buttons = area.removeFromBottom(26);
        cancel_.setBounds(buttons.removeFromRight(80));
        buttons.removeFromRight(8);
        ok_.setBounds(buttons.removeFromRight(80));
        area.removeFromBottom(8);
        editor_.setBounds(area);
    }

    void focusEditor() { editor_.grabKeyboardFocus(); }

private:
    void finish(int result)
    {
        if (auto *window = findParentComponentOfClass<juce::DialogWindow>()) window->exitModalState(result);
    }

    juce::Label caption_;
    juce::TextEditor editor_;
    juce::TextButton ok_{"OK"};
    juce::TextButton cancel_{"Cancel"};
};

class BoxEditorWindow : public juce::DialogWindow {
public:
    BoxEditorWindow(juce::Component &over, BoxEditorContent &content)
        : juce::DialogWindow(juce::String(), juce::Colours::white, true, true)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&content, true);
        setResizable(true, true);
        // Beside the box, kept on its display.
        const auto origin = over.getScreenPosition() + juce::Point<int>(kOffset, kOffset);
        juce::Rectangle<int> bounds(origin.x, origin.y, getWidth(), getHeight());
        if (const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(bounds))
            bounds = bounds.constrainedWithin(display->userArea);
        setBounds(bounds);
    }

    void closeButtonPressed() override { exitModalState(0); }
};

juce::Component *box_component(object *box, object *view)
{
    if (!view) {
        object *patcher = jbox_get_patcher(box);
        view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    }
    if (!view || object_isnogood(view)) return nullptr;
    PatcherComponent *canvas = nullptr;
    object_method(view, gensym("patchercomponent"), &canvas);
    return canvas ? canvas->boxComponentFromBox(box) : nullptr;
}

}  // namespace

long jdialog_boxeditorwindow(object *box, object *view, const char *label, const char *text, long flags,
                             char **out)
{
    if (dialog_getsuppress()) return -1;
    if (!box || object_isnogood(box) || !juce::MessageManager::getInstanceWithoutCreating()) return -1;
    juce::Component *over = box_component(box, view);
    if (!over) return -1;
    BoxEditorContent content(juce::String::fromUTF8(text ? text : ""),
                             juce::String::fromUTF8(label ? label : ""), (flags & 1) != 0);
    BoxEditorWindow window(*over, content);
    window.setVisible(true);
    content.focusEditor();
    const int result = window.runModalLoop();
    if (!result) return -1;
    if (out) {
        const juce::String edited = content.text();
        const char *bytes = edited.toRawUTF8();
        const size_t size = std::strlen(bytes) + 1;
        *out = static_cast<char *>(sysmem_newptr(static_cast<long>(size)));
        if (!*out) return -1;
        std::memcpy(*out, bytes, size);
    }
    return 0;
}
