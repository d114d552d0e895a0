// A patch's own menus in the windows, under the launcher's private X server: while a
// menubar object shows its menus every patcher window's menu bar holds them
// (pictures/menubar_object_window.png), and the application's menus come back when it
// stops; the box editor edits its script, which OK replaces and Cancel leaves alone.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/jucewind.h"
#include "app/toplevelwindow.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jmenu.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "shipped_interface.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWait = 20000;

symbol *S(const char *s)
{
    return gensym(s);
}

class GuiMenubarObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        // A function-local static is initialised once per process, so the interface is read for
        // the first test only and later ones check the remembered result.
        static const bool read = ruvtest::read_shipped_interface();
        ASSERT_TRUE(read);
        jpatcher_api_init();
        jnewobj_initclass();
        internals_initclass();
        jmenu_startup();
        const fs::path copy = fs::path(std::getenv("HOME")) / "menubar_box.ruvpat";
        fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "menubar_box.ruvpat", copy,
                      fs::copy_options::overwrite_existing);
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(copy.c_str(), &path, name), 0);
        patcher_ = static_cast<object *>(fileload(name, path));
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_getnthview(reinterpret_cast<jpatcher *>(patcher_), 0);
        ASSERT_NE(view_, nullptr);
        object *wind = nullptr;
        object_method(view_, S("getwind"), &wind);
        // `wind` stays null if the view does not fill it in; the lookup is then left out and the
        // assertion below reports it.
        window_ = wind ? jwind_gettoplevel(wind) : nullptr;
        ASSERT_NE(window_, nullptr);
        // "mb" names the box in the fixture; jbox_get_object goes from the box to the object
        // inside it, which is the one that takes "int", "dblclick" and "save".
        menubar_ = jbox_get_object(jpatcher_getnamedbox(reinterpret_cast<jpatcher *>(patcher_), S("mb")));
        ASSERT_NE(menubar_, nullptr);
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
    }

    // Asks the bar's model for the names. A window without a bar or model gives an empty list, so
    // the waiting conditions can call this at any moment, also while the bar is being exchanged.
    juce::StringArray bar_names() const
    {
        auto *bar = dynamic_cast<juce::MenuBarComponent *>(window_->getMenuBarComponent());
        return bar && bar->getModel() ? bar->getModel()->getMenuBarNames() : juce::StringArray();
    }

    // Has the object save itself into a binbuf and turns that into text. The string is built from
    // the reported size and copied before the handle is freed.
    std::string script() const
    {
        binbuf *b = binbuf_new();
        object_method(menubar_, S("save"), b);
        ruv_handle h = sysmem_newhandle(0);
        long size = 0;
        binbuf_totext(b, h, &size);
        std::string text(*h, static_cast<size_t>(size));
        sysmem_freehandle(h);
        object_free(b);
        return text;
    }

    // Once the box editor shows, does `what` with its text editor and presses the button.
    static void answer_editor(std::function<void(juce::TextEditor &)> what, const char *button,
                              int tries = 2000)
    {
        // Queued on the message loop, so it must be called before the "dblclick" that opens the
        // editor. The captures are copies because the callback runs after this function has
        // returned.
        juce::MessageManager::callAsync([what, button, tries] {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i) {
                auto *dialog =
                    dynamic_cast<juce::ResizableWindow *>(juce::Desktop::getInstance().getComponent(i));
                if (!dialog || !dialog->isShowing()) continue;
                juce::TextEditor *editor = nullptr;
                juce::TextButton *press = nullptr;
                // A std::function, since the search calls itself for each child. The whole tree is
                // walked, and a later match replaces an earlier one.
                std::function<void(juce::Component &)> find = [&](juce::Component &c) {
                    if (auto *e = dynamic_cast<juce::TextEditor *>(&c)) editor = e;
                    if (auto *b = dynamic_cast<juce::TextButton *>(&c); b && b->getButtonText() == button)
                        press = b;
                    for (auto *child : c.getChildren()) find(*child);
                };
                find(*dialog);
                if (editor && press) {
                    what(*editor);
                    // triggerClick only posts the click, so the button acts after this callback
                    // has ended, with the new text already in place.
                    press->triggerClick();
                    return;
                }
            }
            // Each miss queues one more look, leaving the loop free to bring up the dialog in
            // between. Starting from 2000 that makes at most 2001 looks, after which it gives up.
            if (tries > 0) answer_editor(what, button, tries - 1);
        });
    }

    object *patcher_ = nullptr;
    object *view_ = nullptr;
    object *menubar_ = nullptr;
    RuvTopLevelWindow *window_ = nullptr;
};

}  // namespace

TEST_F(GuiMenubarObject, WindowsShowThePatchMenusUntilTheyStop)
{
    // The names to return to at the end; they must not be empty, or a window without a bar would
    // pass the last comparison.
    const juce::StringArray shipped = bar_names();
    ASSERT_FALSE(shipped.isEmpty());
    atom on;
    atom_setlong(&on, 1);
    typedmess(menubar_, S("int"), 1, &on);
    ASSERT_TRUE(ruvtest::run_loop_until(
        [&] {
            return bar_names() == juce::StringArray({"File", "Edit", "Tools", "Window", "Help"});
        },
        kWait))
        << bar_names().joinIntoString(",");
    // Lets the loop run on, so the new bar can be laid out before the picture is taken.
    ruvtest::run_loop(200);
    ruvtest::write_picture(window_->createComponentSnapshot(window_->getLocalBounds()),
                           "menubar_object_window.png");
    atom off;
    atom_setlong(&off, 0);
    typedmess(menubar_, S("int"), 1, &off);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return bar_names() == shipped; }, kWait))
        << bar_names().joinIntoString(",");
}

TEST_F(GuiMenubarObject, TheBoxEditorEditsTheScript)
{
    const std::string loaded = script();
    EXPECT_EQ(loaded,
              "#N menubar 6 0;\r#X about My App;\r#X closeitem;\r#X file 1 Export/E;\r#X menutitle 5 Tools;\r"
              "#X item 5 1 (Reset;\r#X end;\r");
    // Cancel leaves the script as it was, whatever was typed.
    answer_editor([](juce::TextEditor &e) { e.setText("about Lost; end;"); }, "Cancel");
    // Returns only after the queued answer has closed the editor, which is why the script can be
    // compared on the next line.
    object_method(menubar_, S("dblclick"));
    EXPECT_EQ(script(), loaded);
    // The editor shows the script without its first line; OK reads the edited text.
    std::string shown;
    answer_editor(
        [&shown](juce::TextEditor &e) {
            shown = e.getText().toStdString();
            e.setText("#X about Edited; #X menutitle 5 More; #X item 5 2 Thing; #X end;");
        },
        "OK");
    object_method(menubar_, S("dblclick"));
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // the about line and not with "#N menubar".
    EXPECT_EQ(shown.rfind("#X about My App;", 0), 0u) << shown;
    // The typed text had neither the "#N menubar 6 0" line nor "closeitem", yet both are in the
    // saved script, while "file 1 Export/E", also left out, is gone.
    EXPECT_EQ(script(),
              "#N menubar 6 0;\r#X about Edited;\r#X closeitem;\r#X menutitle 5 More;\r#X item 5 2 Thing;\r"
              "#X end;\r");
    // Lines starting with #X go to whatever that symbol is bound to, so no binding may remain once
    // the script has been read.
    EXPECT_EQ(S("#X")->thing, nullptr);
}
