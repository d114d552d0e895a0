// File panels and folder operations: the patterns of file types, the application's
// document types, copying and deleting folders, the panels answering cancelled
// without a display, and (under the private X server) the panels driven by keys in
// their name field, directly and as the kernel's dialog provider.
#include "app/shell/platform_files.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dialogs.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Tests the file type helpers, the folder operations and the file panels against real files in
// scratch folders. Type codes are written as four characters packed with the first in the highest
// byte, so T('J', 'S', 'O', 'N') is 0x4A534F4E. A panel call blocks until its panel closes, so a
// timer object made just before the call plays the user from inside the modal loop. Most panel
// tests need a display and the shipped document types, which their fixture puts in place.
constexpr long T(char a, char b, char c, char d)
{
    return (long)(((unsigned long)(unsigned char)a << 24) | ((unsigned long)(unsigned char)b << 16) |
                  ((unsigned long)(unsigned char)c << 8) | (unsigned long)(unsigned char)d);
}

std::string patterns(std::vector<long> types)
{
    char *text = nullptr;
    cocoa_utils_typestopatterns(types.data(), (long)types.size(), &text);
    std::string s = text ? text : "<null>";
    sysmem_freeptr(text);
    return s;
}

TEST(FileTypes, PatternsListEverySuffixWithACommaBetween)
{
    const struct {
        std::vector<long> types;
        const char *expected;
    } cases[] = {
        {{T('i', 'L', 'a', 'X')}, "*.rvq"},
        {{T('M', 'i', 'd', 'i')}, "*.mid,*.midi"},
        // The second type's first suffix is separated from the first type's last.
        {{T('i', 'L', 'a', 'X'), T('M', 'i', 'd', 'i'), T('v', 'r', 'v', 'd')}, "*.rvq,*.mid,*.midi,*.vrvd"},
        {{T('n', 'o', 'n', 'e')}, ""},
        {{}, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(patterns(c.types), c.expected);
}

// The test run has a root of its own: its resources get the shipped document types.
void ship_document_types()
{
    char resources[MAX_PATH_CHARS];
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_RESOURCES, resources), 0);
    fs::create_directories(resources);
    // Several tests call this in one run, so a copy left by an earlier call is overwritten instead
    // of raising an error.
    fs::copy_file(fs::path(RUV_SOURCE_DIR) / "app/resources/documenttypes.json",
                  fs::path(resources) / "documenttypes.json", fs::copy_options::overwrite_existing);
}

TEST(FileTypes, DocumentTypesMapFourCharacterCodes)
{
    ship_document_types();
    symbol **names = nullptr;
    long count = 0;
    cocoa_utils_ostype_to_cfbundletypes(T('J', 'S', 'O', 'N'), &names, &count);
    // Fatal, because the next lines index the array up to 2.
    ASSERT_EQ(count, 3) << "the shipped documenttypes.json";
    EXPECT_EQ(names[0], gensym("Ruv Patcher"));
    EXPECT_EQ(names[1], gensym("Ruv Help"));
    EXPECT_EQ(names[2], gensym("JSON"));
    // The array belongs to the caller and is freed here. Its entries are symbols, which can be
    // compared by pointer because gensym gives the same symbol for the same text.
    sysmem_freeptr(names);

    cocoa_utils_ostype_to_cfbundletypes(T('z', 'z', 'q', '1'), &names, &count);
    ASSERT_EQ(count, 1) << "a code no type lists stands for itself";
    EXPECT_EQ(names[0], gensym("zzq1"));
    sysmem_freeptr(names);

    EXPECT_EQ(cocoa_utils_cfbundletype_extension(gensym("MIDI File")), gensym("mid"));
    EXPECT_EQ(cocoa_utils_cfbundletype_extension(gensym("No Such Type")), gensym(""));
    EXPECT_EQ(cocoa_utils_cfbundletype_to_ostype(gensym("Ruv Patcher")), T('J', 'S', 'O', 'N'));
    EXPECT_EQ(cocoa_utils_cfbundletype_to_ostype(gensym("No Such Type")), 0);

    // Text is brought to exactly four characters: "svg" gains a space and becomes 0x73766720, and
    // "TEXTS" loses its last letter. An empty string therefore gives four spaces, 0x20202020,
    // while a null pointer gives 0.
    const struct {
        const char *text;
        long code;
    } codes[] = {{"JSON", T('J', 'S', 'O', 'N')},
                 {"svg", T('s', 'v', 'g', ' ')},
                 {"TEXTS", T('T', 'E', 'X', 'T')},
                 {"", T(' ', ' ', ' ', ' ')}};
    for (const auto &c : codes) EXPECT_EQ(cocoa_utils_string_to_ostype(c.text), c.code) << c.text;
    EXPECT_EQ(cocoa_utils_string_to_ostype(nullptr), 0);
}

// ---- folders ---------------------------------------------------------------------------

class Folders : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = ruvtest::scratch_folder("ruv-folders");
        // The source holds a file at the top, one in a subfolder, and a build folder for the
        // exclusion test; out starts empty, so whatever appears there comes from the copy.
        ruvtest::write_file(root_ / "src/a.txt", "alpha");
        ruvtest::write_file(root_ / "src/inner/b.txt", "beta");
        ruvtest::write_file(root_ / "src/build/skip.o", "object");
        fs::create_directories(root_ / "out");
    }
    void TearDown() override { fs::remove_all(root_); }

    long copy(const char *name, short *newpath = nullptr, atomarray *excluded = nullptr)
    {
        return cocoa_utils_path_copyfolder(ruvtest::folder_id(root_ / "src"),
                                           ruvtest::folder_id(root_ / "out"), name, newpath, excluded);
    }

    fs::path root_;
};

TEST_F(Folders, CopyReplacesTheDestinationAndSkipsExcludedNames)
{
    // A file that the source lacks is put in the destination first. It would survive a merge, so
    // its absence afterwards shows that the folder was replaced.
    ruvtest::write_file(root_ / "out/copy/old.txt", "stale");
    atom names[1];
    atom_setsym(names, gensym("build"));
    atomarray *excluded = atomarray_new(1, names);
    short newpath = 0;
    ASSERT_EQ(copy("copy", &newpath, excluded), 0);
    object_free((object *)excluded);
    EXPECT_EQ(ruvtest::read_file(root_ / "out/copy/a.txt"), "alpha");
    EXPECT_EQ(ruvtest::read_file(root_ / "out/copy/inner/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(root_ / "out/copy/build")) << "an excluded name is skipped";
    EXPECT_FALSE(fs::exists(root_ / "out/copy/old.txt")) << "the old destination is replaced";
    EXPECT_EQ(newpath, ruvtest::folder_id(root_ / "out/copy"));
    // Only "copy" may be in out, so a working folder left under another name would fail here.
    for (const auto &entry : fs::directory_iterator(root_ / "out"))
        EXPECT_EQ(entry.path().filename(), "copy") << "no temporary folder is left behind";
}

TEST_F(Folders, NothingIsCopiedWhenTheDestinationItselfIsExcluded)
{
    atom names[1];
    // The excluded text is "cop" while the destination is "copy", so a partial match is enough to
    // rule the destination out. The call still answers 0, as for a finished copy.
    atom_setsym(names, gensym("cop"));
    atomarray *excluded = atomarray_new(1, names);
    EXPECT_EQ(copy("copy", nullptr, excluded), 0);
    object_free((object *)excluded);
    EXPECT_FALSE(fs::exists(root_ / "out/copy"));
}

// A copy replaces its destination, so copying src onto itself would remove the files it is about
// to read. Both such calls must answer 1 and leave the tree as it was.
TEST_F(Folders, ACopyNeverDestroysItsSource)
{
    // Into the source itself, and into a folder inside it.
    EXPECT_EQ(cocoa_utils_path_copyfolder(ruvtest::folder_id(root_), ruvtest::folder_id(root_), "src",
                                          nullptr, nullptr),
              1);
    EXPECT_EQ(cocoa_utils_path_copyfolder(ruvtest::folder_id(root_ / "src"),
                                          ruvtest::folder_id(root_ / "src/inner"), "again", nullptr, nullptr),
              1);
    EXPECT_EQ(ruvtest::read_file(root_ / "src/a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(root_ / "src/inner/again"));
    // The new name has to be a single folder name: ".." would lead out of the destination folder,
    // and "a/b" is a path.
    EXPECT_EQ(copy(".."), 1);
    EXPECT_EQ(copy("a/b"), 1);
}

TEST_F(Folders, DeleteRemovesOnlyAFolderInTheGivenOne)
{
    // The names are taken relative to src. Besides a missing folder and a plain file, the refused
    // ones are those that resolve to src itself ("." and "") or climb above it (".." and
    // "inner/../.."); accepting one of these would delete the whole fixture.
    const short src = ruvtest::folder_id(root_ / "src");
    const struct {
        const char *name;
        long result;
    } refused[] = {{"missing", 1}, {"a.txt", 1}, {"..", 1}, {".", 1}, {"inner/../..", 1}, {"", 1}};
    for (const auto &c : refused) EXPECT_EQ(cocoa_utils_path_deletefolder(src, c.name), c.result) << c.name;
    EXPECT_TRUE(fs::exists(root_ / "src/a.txt"));
    EXPECT_EQ(cocoa_utils_path_deletefolder(src, "inner"), 0);
    EXPECT_FALSE(fs::exists(root_ / "src/inner"));
    EXPECT_TRUE(fs::exists(root_ / "src/build/skip.o"));
}

// ---- panels ----------------------------------------------------------------------------

TEST(FilePanels, WithoutADisplayEveryPanelIsCancelled)
{
    // With a display the panels would open and wait for a user.
    if (std::getenv("DISPLAY")) GTEST_SKIP() << "a display is there";
    // The name, 7 and 9 are arbitrary marks; finding them unchanged at the end shows that a
    // cancelled panel writes none of its results.
    char name[MAX_FILENAME_CHARS] = "keep.ruvpat";
    short path = 7;
    long type = 9;
    const long types[] = {T('J', 'S', 'O', 'N')};
    // The cancel codes differ: the save panel answers -1, the open panels 1.
    EXPECT_EQ(cocoa_utils_savedialog(nullptr, name, &path, &type, types, 1, 0, "x.ruvpat"), -1);
    EXPECT_EQ(cocoa_utils_openfiledialog("Open", 0, name, &path, &type, types, 1, 0), 1);
    // An invalid non-null pointer, never followed, so that the null found afterwards must have
    // been written by the call.
    linklist *list = (linklist *)1;
    EXPECT_EQ(cocoa_utils_openmultiplefiledialog("Open", 0, &list, 0, types, 1, 5), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_STREQ(name, "keep.ruvpat");
    EXPECT_EQ(path, 7);
    EXPECT_EQ(type, 9);
}

// Acts on the panel once its name field has the focus, from a timer inside the
// panel's modal loop. What the name field showed then is kept.
class PanelScript : private juce::Timer {
public:
    explicit PanelScript(std::function<void(juce::TextEditor &)> act) : act_(std::move(act))
    {
        // A tick every 20 ms makes the limit of 250 tries about five seconds. The script has to
        // exist before the panel call, since that call does not return until the panel is gone.
        startTimer(20);
    }
    ~PanelScript() override { stopTimer(); }

    bool acted = false;
    juce::String shown, selected;

private:
    void timerCallback() override
    {
        // Once the keys are sent, the timer stays on as a watchdog for a panel that did not close.
        if (acted) {
            // A panel still up long after the keys: cancelled, so the test fails, not hangs.
            if (++tries_ > 250) {
                stopTimer();
                if (auto *modal = juce::Component::getCurrentlyModalComponent()) modal->exitModalState(0);
            }
            return;
        }
        // Both are needed before acting: the cast gives null while the focus is elsewhere, and
        // without a modal component the panel is not up yet.
        auto *editor = dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
        auto *modal = juce::Component::getCurrentlyModalComponent();
        if (!editor || !modal) {
            // Never a hang: a panel that never focused its name field is cancelled.
            if (++tries_ > 250) {
                stopTimer();
                if (modal) modal->exitModalState(0);
            }
            return;
        }
        // The count starts afresh, so the wait after the keys gets its own 250 ticks, whatever the
        // wait for the focus used up.
        tries_ = 0;
        picture_of(*editor->getTopLevelComponent());
        // The field is read before act_ runs, because the keys may change its text or close the
        // panel. Setting acted first means that a tick arriving while the keys are still being
        // handled goes to the watchdog branch and does not press them again.
        shown = editor->getText();
        selected = editor->getHighlightedText();
        acted = true;
        act_(*editor);
    }

    // The panel as it showed, for a person to look at: pictures/ in the build tree.
    static void picture_of(juce::Component &window)
    {
        ruvtest::write_picture(window.createComponentSnapshot(window.getLocalBounds()), "file_panel.png");
    }

    std::function<void(juce::TextEditor &)> act_;
    int tries_ = 0;
};

// Text into the focused field, then a key through the window, which hands it to the
// focused component and on up its parents as a real key press goes.
void type_and_press(juce::TextEditor &editor, const juce::String &text, int key)
{
    // Empty text leaves the field as it is, which the Escape scripts rely on; it does not clear
    // the field.
    if (text.isNotEmpty()) editor.setText(text);
    if (auto *peer = editor.getPeer()) peer->handleKeyPress(juce::KeyPress(key));
}

class GuiFilePanels : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ship_document_types();
        // Creates the message manager if there is none yet; the panels and the script timers both
        // depend on it.
        juce::MessageManager::getInstance();
        root_ = ruvtest::scratch_folder("ruv-panels");
        ruvtest::write_file(root_ / "a.ruvpat", "{}");
        ruvtest::write_file(root_ / "b.txt", "text");
        fs::create_directories(root_ / "sub");
    }
    void TearDown() override
    {
        // A skip leaves SetUp before root_ is set, and TearDown still runs, so the path may be
        // empty here.
        if (!root_.empty()) fs::remove_all(root_);
    }

    fs::path root_;
};

TEST_F(GuiFilePanels, SaveOffersTheProposedNameAndTakesATypedPath)
{
    const long types[] = {T('J', 'S', 'O', 'N')};
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    // An absolute path is typed while the panel starts in root_, so the answer has to split it:
    // "new.json" as the name and the id of sub as the folder.
    const std::string target = (root_ / "sub/new.json").string();
    PanelScript script([&](juce::TextEditor &e) { type_and_press(e, target, juce::KeyPress::returnKey); });
    ASSERT_EQ(cocoa_utils_savedialog(nullptr, name, &path, &type, types, 1, ruvtest::folder_id(root_),
                                     "Untitled.json"),
              0);
    ASSERT_TRUE(script.acted) << "the name field never had the focus";
    EXPECT_EQ(script.shown, "Untitled.json");
    EXPECT_EQ(script.selected, "Untitled.json") << "the proposed name is selected";
    EXPECT_STREQ(name, "new.json");
    EXPECT_EQ(path, ruvtest::folder_id(root_ / "sub"));
    EXPECT_EQ(type, T('J', 'S', 'O', 'N'));
}

// Dismisses the alert a panel shows over itself, keeping its title, then presses
// Escape in the panel's name field, keeping what the field showed.
class AlertThenEscape : private juce::Timer {
public:
    AlertThenEscape() { startTimer(20); }
    ~AlertThenEscape() override { stopTimer(); }

    juce::String message, field;
    bool escaped = false;

private:
    void timerCallback() override
    {
        auto *modal = juce::Component::getCurrentlyModalComponent();
        // An empty message marks the first phase, waiting for the alert. Storing its title moves
        // on to the second phase, so the title must not be empty.
        if (auto *alert = dynamic_cast<juce::AlertWindow *>(modal); alert && message.isEmpty()) {
            ruvtest::write_picture(alert->createComponentSnapshot(alert->getLocalBounds()),
                                   "file_panel_alert.png");
            message = alert->getName();  // the alert's title
            alert->exitModalState(0);
            return;
        }
        auto *editor = dynamic_cast<juce::TextEditor *>(juce::Component::getCurrentlyFocusedComponent());
        // The second phase waits until the alert is gone and the panel is modal again with its
        // name field focused. Escape sent earlier could reach the alert instead.
        if (message.isNotEmpty() && editor && modal && !dynamic_cast<juce::AlertWindow *>(modal)) {
            // Stopped before the key goes out, so that Escape is pressed only once.
            stopTimer();
            field = editor->getText();
            escaped = true;
            type_and_press(*editor, "", juce::KeyPress::escapeKey);
            return;
        }
        // Never a hang: whatever is up long after the keys is cancelled.
        if (++tries_ > 250 && modal) {
            stopTimer();
            modal->exitModalState(0);
        }
    }

    int tries_ = 0;
};

// A name in a folder that does not exist is not taken: the panel says why, on the
// console as well, and stays up with the typed name, so that the user can mend it.
TEST_F(GuiFilePanels, SaveIntoAFolderThatDoesNotExistSaysWhyAndStaysUp)
{
    const long types[] = {T('J', 'S', 'O', 'N')};
    char name[MAX_FILENAME_CHARS] = "before.json";
    short path = 3;
    long type = 4;
    // The first folder is absent and the second is an ordinary file used as if it were a folder;
    // both must be refused with the same wording.
    for (const fs::path &missing : {root_ / "nosuch", root_ / "a.ruvpat"}) {
        SCOPED_TRACE(missing.string());
        const std::string target = (missing / "new.json").string();
        const std::string why = "The folder \"" + missing.string() + "\" does not exist.";
        // Made anew in each round, so that the console holds only this round's message when it is
        // compared. The two timers work in turn on one panel: script types the path and presses
        // Return, then alert dismisses the message and presses Escape.
        ConsoleCapture console;
        AlertThenEscape alert;
        PanelScript script(
            [&](juce::TextEditor &e) { type_and_press(e, target, juce::KeyPress::returnKey); });
        EXPECT_EQ(cocoa_utils_savedialog(nullptr, name, &path, &type, types, 1, ruvtest::folder_id(root_),
                                         "Untitled.json"),
                  -1);
        ASSERT_TRUE(script.acted) << "the name field never had the focus";
        EXPECT_EQ(alert.message, juce::String(why));
        EXPECT_TRUE(alert.escaped) << "the panel did not stay up";
        EXPECT_EQ(alert.field, juce::String(target));
        EXPECT_EQ(console.texts(1), std::vector<std::string>{why});
    }
    // Checked after both rounds: neither refusal may have changed the caller's values or created
    // the folder.
    EXPECT_STREQ(name, "before.json");
    EXPECT_EQ(path, 3);
    EXPECT_EQ(type, 4);
    EXPECT_FALSE(fs::exists(root_ / "nosuch"));
}

TEST_F(GuiFilePanels, EscapeCancelsAndLeavesTheAnswersAlone)
{
    const long types[] = {T('J', 'S', 'O', 'N')};
    char name[MAX_FILENAME_CHARS] = "before.ruvpat";
    short path = 3;
    long type = 4;
    {
        // The inner scope ends this script before the next panel opens; left alive, its watchdog
        // could cancel that panel.
        PanelScript script([](juce::TextEditor &e) { type_and_press(e, "", juce::KeyPress::escapeKey); });
        EXPECT_EQ(
            cocoa_utils_savedialog(nullptr, name, &path, &type, types, 1, ruvtest::folder_id(root_), ""), -1);
        EXPECT_TRUE(script.acted);
    }
    {
        PanelScript script([](juce::TextEditor &e) { type_and_press(e, "", juce::KeyPress::escapeKey); });
        EXPECT_EQ(
            cocoa_utils_openfiledialog("Open", ruvtest::folder_id(root_), name, &path, &type, types, 1, 0),
            1);
        EXPECT_TRUE(script.acted);
    }
    EXPECT_STREQ(name, "before.ruvpat");
    EXPECT_EQ(path, 3);
    EXPECT_EQ(type, 4);
}

TEST_F(GuiFilePanels, OpenChoosesFilesAndFoldersByName)
{
    const long types[] = {T('J', 'S', 'O', 'N')};
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    {
        // A bare name is looked up in the folder the panel was opened on, so the path answered is
        // the id of root_.
        PanelScript script(
            [](juce::TextEditor &e) { type_and_press(e, "a.ruvpat", juce::KeyPress::returnKey); });
        ASSERT_EQ(
            cocoa_utils_openfiledialog("Open", ruvtest::folder_id(root_), name, &path, &type, types, 1, 0),
            0);
        EXPECT_STREQ(name, "a.ruvpat");
        EXPECT_EQ(path, ruvtest::folder_id(root_));
        EXPECT_EQ(type, T('J', 'S', 'O', 'N'));
    }
    {
        PanelScript script([](juce::TextEditor &e) { type_and_press(e, "sub", juce::KeyPress::returnKey); });
        // The last argument, 1, asks for a folder. The type result and the list of types may then
        // be null.
        ASSERT_EQ(cocoa_utils_openfiledialog("Folder", ruvtest::folder_id(root_), name, &path, nullptr,
                                             nullptr, 0, 1),
                  0);
        EXPECT_STREQ(name, "") << "a folder is named by its id alone";
        EXPECT_EQ(path, ruvtest::folder_id(root_ / "sub"));
    }
    {
        PanelScript script(
            [](juce::TextEditor &e) { type_and_press(e, "b.txt", juce::KeyPress::returnKey); });
        linklist *list = nullptr;
        ASSERT_EQ(
            cocoa_utils_openmultiplefiledialog("Open", ruvtest::folder_id(root_), &list, 0, nullptr, 0, 5),
            0);
        ASSERT_NE(list, nullptr);
        // Fatal, because the item at index 0 is read next.
        ASSERT_EQ(linklist_getsize(list), 1);
        auto *item = (cocoa_utils_fileitem *)linklist_getindex(list, 0);
        EXPECT_STREQ(item->name, "b.txt");
        EXPECT_EQ(item->path, ruvtest::folder_id(root_));
        // No types were asked for, so this code is worked out from the file itself, here one
        // ending in .txt.
        EXPECT_EQ(item->type, T('T', 'E', 'X', 'T'));
        // The list belongs to the caller, and its items are read before it is freed.
        object_free((object *)list);
    }
}

TEST_F(GuiFilePanels, TheKernelsDialogsRunThePanels)
{
    ruv_platform_install_file_panels();
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    long types[] = {T('J', 'S', 'O', 'N')};
    {
        PanelScript script([&](juce::TextEditor &e) {
            type_and_press(e, juce::String((root_ / "a.ruvpat").string()), juce::KeyPress::returnKey);
        });
        EXPECT_EQ(open_dialog(name, &path, &type, types, 1), 0);
        EXPECT_STREQ(name, "a.ruvpat");
        EXPECT_EQ(path, ruvtest::folder_id(root_));
    }
    // The provider is global, so taking it out also keeps the panels from answering dialogs in
    // later tests.
    dialog_setprovider(nullptr);
    EXPECT_NE(open_dialog(name, &path, &type, types, 1), 0) << "no provider: cancelled";
}

}  // namespace
