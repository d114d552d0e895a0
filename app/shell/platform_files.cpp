// File panels and folder operations of the platform layer. The panels are the
// toolkit's file browser in a modal window of our own, so that they behave the same
// on every desktop (never an outside dialog program): the name field has the focus,
// Return confirms (a typed path goes to its folder first), Escape cancels. The
// application's document types are read from share/ruv/documenttypes.json.
#include "app/shell/platform_files.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/shell/platform.h"
#include "editor/dialogs/dialog_panels.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dialogs.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace fs = std::filesystem;

namespace {

// The first letter goes into the highest byte, so "TEXT" gives 0x54455854. Going through unsigned
// char keeps a letter above 127 from being sign-extended over the bytes before it.
constexpr long type_code(char a, char b, char c, char d)
{
    return (long)(((unsigned long)(unsigned char)a << 24) | ((unsigned long)(unsigned char)b << 16) |
                  ((unsigned long)(unsigned char)c << 8) | (unsigned long)(unsigned char)d);
}
constexpr long TYPE_TEXT = type_code('T', 'E', 'X', 'T');
constexpr long TYPE_FOLDER = type_code('f', 'o', 'l', 'd');

// ---- document types --------------------------------------------------------------------

struct DocumentType {
    std::string name;
    // The first code is the one answered when a single code is wanted for the type.
    std::vector<long> ostypes;
    // Written without the dot, since the save panel compares them with the text after a name's
    // last dot. The first is the one given to new names.
    std::vector<std::string> extensions;
};

std::string resources_folder()
{
    char folder[MAX_PATH_CHARS];
    // Empty if the kernel has no path for the support folder.
    if (path_topathname(path_getsupportpath(), "", folder) != 0) return {};
    return folder;
}

std::vector<DocumentType> read_document_types(const std::string &file)
{
    std::vector<DocumentType> types;
    juce::var root;
    const juce::Result parsed =
        juce::JSON::parse(juce::File(juce::String::fromUTF8(file.c_str())).loadFileAsString(), root);
    // A file that can't be read as a JSON array is reported and counts as having no types. Single
    // bad entries are skipped further down without a message.
    if (parsed.failed() || !root.isArray()) {
        post_deliver_text(nullptr, POST_KIND_ERROR,
                          ("documenttypes: " + file + ": not a list of document types").c_str());
        return types;
    }
    for (const juce::var &entry : *root.getArray()) {
        // The name is the key for later lookups, so an entry without one is left out. Codes and
        // extensions may be missing: getArray() then gives null and the list stays empty.
        if (!entry.isObject() || !entry["name"].isString()) continue;
        DocumentType t;
        t.name = entry["name"].toString().toStdString();
        if (const auto *codes = entry["ostypes"].getArray())
            for (const juce::var &code : *codes)
                if (code.isString())
                    t.ostypes.push_back(cocoa_utils_string_to_ostype(code.toString().toRawUTF8()));
        if (const auto *suffixes = entry["extensions"].getArray())
            for (const juce::var &suffix : *suffixes)
                if (suffix.isString()) t.extensions.push_back(suffix.toString().toStdString());
        types.push_back(std::move(t));
    }
    return types;
}

// Read once per resources folder (a private root in tests has its own).
const std::vector<DocumentType> &document_types()
{
    // Keyed by the full file path. A std::map doesn't move its elements when others are added, so
    // the references and DocumentType pointers handed out stay valid. The cache isn't refreshed: a
    // file edited after its first use is not read again.
    static std::map<std::string, std::vector<DocumentType>> cache;
    const std::string file = resources_folder() + "/documenttypes.json";
    auto found = cache.find(file);
    if (found == cache.end()) {
        // A missing file is not an error: it is cached as an empty list, and only a file that
        // exists can raise the message in read_document_types.
        struct stat st;
        found = cache
                    .emplace(file, stat(file.c_str(), &st) == 0 ? read_document_types(file)
                                                                : std::vector<DocumentType>())
                    .first;
    }
    return found->second;
}

const DocumentType *document_type_named(const char *name)
{
    if (!name) return nullptr;
    // The comparison is exact, with letter case, and the first entry of that name wins. The
    // pointer refers into the cache, so the caller must not free it.
    for (const DocumentType &t : document_types())
        if (t.name == name) return &t;
    return nullptr;
}

std::string ostype_text(long type)
{
    std::string text(4, ' ');
    // The reverse of type_code: shifts of 24, 16, 8 and 0 bring out the letters from the highest
    // byte down.
    for (int i = 0; i < 4; ++i) text[(size_t)i] = (char)((unsigned long)type >> (24 - 8 * i));
    return text;
}

std::vector<std::string> bundle_type_names(long type)
{
    std::vector<std::string> names;
    for (const DocumentType &t : document_types())
        for (long code : t.ostypes)
            if (code == type) {
                names.push_back(t.name);
                // Leaves only the loop over the codes, so a type that lists the same code twice is
                // still named once.
                break;
            }
    // The result has at least one name: a code that no document type lists is shown as its own
    // four letters.
    if (names.empty()) names.push_back(ostype_text(type));
    return names;
}

std::string first_extension(const std::string &name)
{
    const DocumentType *t = document_type_named(name.c_str());
    // Empty for an unknown name as well as for a type without extensions; type_chosen then leaves
    // the file name alone.
    return t && !t->extensions.empty() ? t->extensions.front() : std::string();
}

// ---- patterns --------------------------------------------------------------------------

std::string patterns_text(const long *types, long count)
{
    std::string text;
    for (long i = 0; types && i < count; ++i) {
        symbol *suffixes[64];
        // Room for 64 suffixes going in, the number found coming out. It has to be set again for
        // each type because the call overwrites it.
        short found = 64;
        if (fileformat_typetosuffix(types[i], suffixes, &found) != 0) continue;
        for (short k = 0; k < found; ++k) {
            if (!text.empty()) text += ',';
            // Only the star is added, so the suffix must bring its own dot: ".a" and ".b" become
            // "*.a,*.b".
            text += '*';
            text += suffixes[k]->name;
        }
    }
    return text;
}

// The patterns as the open panel filters by them: separators "," ":" ";" all split.
juce::StringArray pattern_list(const long *types, long count)
{
    juce::String text = juce::String::fromUTF8(patterns_text(types, count).c_str());
    // Each separator is replaced by one semicolon, so "*.a,*.b:*.c" splits into three patterns.
    // Without types the list ends up empty, which PatternFilter takes as no restriction.
    text = text.replaceCharacters(",:", ";;");
    juce::StringArray list;
    list.addTokens(text, ";", "");
    list.trim();
    list.removeEmptyStrings();
    return list;
}

// A folder that the file table knows as a document (a device or a bundle) is a
// package: it is offered as one item unless the panel browses packages.
bool is_package(const juce::File &folder)
{
    long type = 0;
    // The extension is tested first, so a folder with a plain name is not a package whatever the
    // table says.
    return folder.getFileExtension().isNotEmpty() &&
           fileformat_type(folder.getFileName().toRawUTF8(), &type) == 0 && type != 0;
}

class PatternFilter final : public juce::FileFilter {
public:
    explicit PatternFilter(juce::StringArray patterns)
        : juce::FileFilter("types"), patterns_(std::move(patterns))
    {
    }

    // Changed by the panel's check box. The browser must be refreshed afterwards, since the filter
    // is asked when a folder is listed.
    bool browse_packages = false;

    bool matches(const juce::File &f) const
    {
        if (patterns_.isEmpty()) return true;
        // Letter case is ignored, so "PIC.PNG" fits "*.png".
        for (const juce::String &p : patterns_)
            if (f.getFileName().matchesWildcard(p, true)) return true;
        return false;
    }
    bool isFileSuitable(const juce::File &f) const override
    {
        // A link is judged by its target: one to a folder can be entered, and one to a file is
        // shown if the target's name fits, whatever the link itself is called.
        if (f.isSymbolicLink()) {
            const juce::File target = f.getLinkedTarget();
            if (target.isDirectory()) return true;
            return matches(target);
        }
        return matches(f);
    }
    bool isDirectorySuitable(const juce::File &f) const override
    {
        if (f.isSymbolicLink() && f.getLinkedTarget().isDirectory()) return true;
        // Plain folders pass so that the user can move through them. A package passes only if its
        // name fits the patterns or packages are being browsed.
        return browse_packages || !is_package(f) || matches(f);
    }

private:
    juce::StringArray patterns_;
};

// ---- the panel -------------------------------------------------------------------------

juce::File folder_of(short path)
{
    // Path id 0 and an id without a path both give an empty File, which start_of replaces with the
    // working directory.
    if (path == 0) return {};
    char text[MAX_PATH_CHARS];
    if (path_topathname(path, "", text) != 0) return {};
    return juce::File(juce::String::fromUTF8(text));
}

// What one FilePanel is asked to do. The panel keeps its own copy. The title is not read by the
// panel; the function that runs it puts it on the window.
struct PanelSetup {
    bool save = false;
    bool files = true;
    bool folders = false;
    bool multiple = false;
    juce::String title;
    juce::File folder;
    juce::String name;
    juce::StringArray patterns;
    std::vector<std::string> type_names;  // save panel: the type list (empty: none)
};

// The panel is the content of a modal window. Buttons, keys and double clicks all lead to
// finish(), which fills chosen and ends with 1, or to an exit with 0, after which chosen is empty.
class FilePanel final : public juce::Component, private juce::FileBrowserListener {
public:
    explicit FilePanel(const PanelSetup &setup)
        : setup_(setup),
          filter_(setup.patterns),
          browser_(flags_of(setup), start_of(setup), &filter_, nullptr)
    {
        addAndMakeVisible(browser_);
        browser_.addListener(this);
        ok_.setButtonText(juce::String::fromUTF8(str_tr(setup.save ? "Save" : "Open")));
        cancel_.setButtonText(juce::String::fromUTF8(str_tr("Cancel")));
        ok_.onClick = [this] { confirm(); };
        cancel_.onClick = [this] { exitModalState(0); };
        addAndMakeVisible(ok_);
        addAndMakeVisible(cancel_);
        if (!setup.type_names.empty()) {
            // Ids start at 1 because a combo box uses 0 for no selection. chosen_type holds the
            // index instead, which is one less.
            int id = 1;
            for (const std::string &n : setup.type_names)
                types_.addItem(juce::String::fromUTF8(n.c_str()), id++);
            // Without notification, so type_chosen() doesn't run and the proposed name keeps its
            // own extension until the user picks a type.
            types_.setSelectedId(1, juce::dontSendNotification);
            types_.onChange = [this] { type_chosen(); };
            addAndMakeVisible(types_);
        }
        if (setup.patterns.contains("*.vrvd", true)) {
            packages_.setButtonText(juce::String::fromUTF8(str_tr("Show Package Contents")));
            packages_.onClick = [this] {
                filter_.browse_packages = packages_.getToggleState();
                browser_.refresh();
            };
            addAndMakeVisible(packages_);
        }
        if ((editor_ = name_field())) {
            // The browser makes the field read-only when several items may be chosen;
            // a name can always be typed here.
            editor_->setReadOnly(false);
            // With the focus in the name field, Return and Escape arrive through these callbacks.
            // keyPressed() does the same for keys that reach the panel itself.
            editor_->onReturnKey = [this] { confirm(); };
            editor_->onEscapeKey = [this] { exitModalState(0); };
        }
        setWantsKeyboardFocus(true);
        // Calls resized(), which gives room only to controls that are visible, so the type list
        // and the check box must have been added before.
        setSize(560, 420);
    }

    ~FilePanel() override { browser_.removeListener(this); }

    // The chosen items once the panel ended with 1.
    juce::Array<juce::File> chosen;
    int chosen_type = 0;  // index into the type list

    void focus_name()
    {
        // Null when the browser has no text field; the panel then works from the selected items
        // alone.
        if (!editor_) return;
        editor_->grabKeyboardFocus();
        editor_->selectAll();
    }

    void resized() override
    {
        // At 560 by 420 the margins leave 544 by 404. The button strip takes 28 and a gap 8, so
        // the browser is 368 high. In the strip the two buttons and the gap between them use 188,
        // leaving 356 for the type list or the check box.
        auto area = getLocalBounds().reduced(8);
        auto buttons = area.removeFromBottom(28);
        cancel_.setBounds(buttons.removeFromRight(90));
        buttons.removeFromRight(8);
        ok_.setBounds(buttons.removeFromRight(90));
        if (types_.isVisible()) types_.setBounds(buttons.removeFromLeft(220));
        if (packages_.isVisible()) packages_.setBounds(buttons.removeFromLeft(200));
        area.removeFromBottom(8);
        browser_.setBounds(area);
    }

    bool keyPressed(const juce::KeyPress &key) override
    {
        if (key == juce::KeyPress::escapeKey) {
            exitModalState(0);
            return true;
        }
        if (key == juce::KeyPress::returnKey) {
            confirm();
            return true;
        }
        return false;
    }

private:
    // Static, like start_of, because both run while the members are still being constructed and
    // may use only the setup they are given.
    static int flags_of(const PanelSetup &s)
    {
        int f = s.save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode;
        if (s.files) f |= juce::FileBrowserComponent::canSelectFiles;
        if (s.folders) f |= juce::FileBrowserComponent::canSelectDirectories;
        if (s.multiple) f |= juce::FileBrowserComponent::canSelectMultipleItems;
        // Keeps the name in the field while the user moves to another folder, as saving under a
        // proposed name needs.
        return f | juce::FileBrowserComponent::doNotClearFileNameOnRootChange;
    }
    static juce::File start_of(const PanelSetup &s)
    {
        juce::File folder = s.folder.isDirectory() ? s.folder : juce::File::getCurrentWorkingDirectory();
        // Given a path that is not a folder, the browser opens its parent and puts the last part
        // in the name field.
        return s.name.isNotEmpty() ? folder.getChildFile(s.name) : folder;
    }

    juce::TextEditor *name_field()
    {
        // The browser has no call that returns its name field, so it is looked for among its child
        // components.
        for (int i = 0; i < browser_.getNumChildComponents(); ++i)
            if (auto *e = dynamic_cast<juce::TextEditor *>(browser_.getChildComponent(i))) return e;
        return nullptr;
    }

    // Typed text first: a folder is chosen by a folder panel and entered by the
    // others; a file (by name or whole path) is chosen. Without text the selected
    // items are the choice.
    void confirm()
    {
        const juce::String text = editor_ ? editor_->getText().trim() : juce::String();
        if (text.isNotEmpty()) {
            // A relative text counts from the folder on show: with /home/u open, "a/b.txt" means
            // /home/u/a/b.txt.
            const juce::File typed =
                juce::File::isAbsolutePath(text) ? juce::File(text) : browser_.getRoot().getChildFile(text);
            if (typed.isDirectory()) {
                if (setup_.folders && !setup_.save) {
                    finish({typed});
                } else {
                    browser_.setRoot(typed);
                    // The browser is told to keep the name when its root changes, so the field is
                    // cleared here. Otherwise a second Return would look for the same folder name
                    // inside the new folder.
                    editor_->setText({}, false);
                }
                return;
            }
            if (setup_.save) {
                if (!typed.getParentDirectory().isDirectory()) {
                    no_such_folder(typed.getParentDirectory());
                    return;
                }
                // Refusing the replacement leaves the panel open with the name still in the field.
                if (typed.existsAsFile() && !replace_asked(typed)) return;
                finish({typed});
                return;
            }
            if (typed.existsAsFile() && setup_.files) {
                finish({typed});
                return;
            }
            // Otherwise the field lists the selected items (several of them, quoted).
        }
        // A save panel needs a typed name: the selected items are not used, and Return on an empty
        // field does nothing.
        if (setup_.save) return;
        juce::Array<juce::File> items;
        for (int i = 0; i < browser_.getNumSelectedFiles(); ++i) items.add(browser_.getSelectedFile(i));
        // A folder panel with nothing selected chooses the folder on show. If the choice is still
        // empty, no finish() happens and the panel stays open.
        if (items.isEmpty() && setup_.folders) items.add(browser_.getRoot());
        if (!items.isEmpty()) finish(items);
    }

    bool replace_asked(const juce::File &file)
    {
        // The name is put in by text replacement and not by a format call, so percent signs in it
        // do no harm.
        const juce::String question =
            juce::String::fromUTF8(str_tr("\"%s\" already exists. Do you want to replace it?"))
                .replace("%s", file.getFileName());
        // With a null callback the box runs modally and returns true only for the first button.
        return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, question, {},
                                                  juce::String::fromUTF8(str_tr("Replace")),
                                                  juce::String::fromUTF8(str_tr("Cancel")), this, nullptr);
    }

    // The panel stays up with the typed name, so that the user can mend it.
    void no_such_folder(const juce::File &folder)
    {
        const juce::String text = juce::String::fromUTF8(str_tr("The folder \"%s\" does not exist."))
                                      .replace("%s", folder.getFullPathName());
        // The text is passed as an argument and not as the format, since a folder name may contain
        // percent signs.
        error("%s", text.toRawUTF8());
        juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, text, {},
                                          juce::String::fromUTF8(str_tr("OK")), this);
        if (editor_) editor_->grabKeyboardFocus();
    }

    void finish(const juce::Array<juce::File> &items)
    {
        // Without multiple choice only the first item is kept. The result is stored before the
        // modal state ends, because the caller reads it as soon as the loop returns.
        chosen = setup_.multiple ? items : juce::Array<juce::File>{items.getFirst()};
        exitModalState(1);
    }

    // Choosing a type in the save panel gives the name that type's extension.
    void type_chosen()
    {
        chosen_type = types_.getSelectedItemIndex();
        // The index is -1 when nothing is selected in the list.
        if (!editor_ || chosen_type < 0) return;
        const std::string ext = first_extension(setup_.type_names[(size_t)chosen_type]);
        if (ext.empty()) return;
        const juce::String name = editor_->getText();
        if (name.isEmpty()) return;
        // File works on absolute paths, so the bare name gets a "/" for the moment: "take.txt"
        // becomes "/take.txt", with the extension "wav" then "/take.wav", and getFileName()
        // returns "take.wav". The last argument sets the text without a change message.
        editor_->setText(juce::File::createFileWithoutCheckingPath("/" + name)
                             .withFileExtension(juce::String::fromUTF8(ext.c_str()))
                             .getFileName(),
                         false);
    }

    void selectionChanged() override {}
    void fileClicked(const juce::File &, const juce::MouseEvent &) override {}
    void fileDoubleClicked(const juce::File &file) override
    {
        // A folder is a choice only where folders may be chosen.
        if (file.isDirectory() && !setup_.folders) return;
        if (setup_.save && file.existsAsFile() && !replace_asked(file)) return;
        finish({file});
    }
    void browserRootChanged(const juce::File &) override {}

    PanelSetup setup_;
    // Must stand before browser_, which is constructed with a pointer to it and, being destroyed
    // first, doesn't outlive it.
    PatternFilter filter_;
    juce::FileBrowserComponent browser_;
    juce::TextButton ok_, cancel_;
    juce::ComboBox types_;
    juce::ToggleButton packages_;
    // Belongs to browser_; this is only a borrowed pointer and may be null.
    juce::TextEditor *editor_ = nullptr;
};

bool can_show_panels()
{
    // A display alone is not enough: if the toolkit's message manager doesn't exist there is no
    // event loop to run a panel in. It is only asked for here, not created.
    return ruv_platform_hasdisplay() && juce::MessageManager::getInstanceWithoutCreating();
}

// Runs the panel modally (window-modal for the view's window when there is one);
// 1 when the user confirmed.
int run_panel(FilePanel &panel, const juce::String &title, void *view)
{
    // The panel belongs to the caller and outlives this window, so it is attached without
    // ownership and detached again before the window is destroyed.
    juce::DialogWindow window(title, juce::Colours::lightgrey, true, true);
    window.setUsingNativeTitleBar(true);
    window.setContentNonOwned(&panel, true);
    // A view that isn't null must be a juce::Component pointer. Without one the window is centred
    // on the screen.
    if (auto *owner = static_cast<juce::Component *>(view))
        window.centreAroundComponent(owner->getTopLevelComponent(), window.getWidth(), window.getHeight());
    else
        window.centreWithSize(window.getWidth(), window.getHeight());
    window.setVisible(true);
    // Entering the modal state takes the focus: the name field gets it afterwards.
    panel.enterModalState(true);
    panel.focus_name();
    const int result = panel.runModalLoop();
    window.setVisible(false);
    window.clearContentComponent();
    return result;
}

// The chosen item as the kernel names it: a folder's id and a file name (empty for
// a folder).
bool kernel_name_of(const juce::File &file, char *name, short *path)
{
    const juce::String full = file.getFullPathName();
    // The byte count leaves out the terminator, so a path of exactly MAX_PATH_CHARS bytes is
    // already too long.
    if (full.getNumBytesAsUTF8() >= MAX_PATH_CHARS) return false;
    char filename[MAX_FILENAME_CHARS];
    short folder = 0;
    if (path_frompotentialpathname(full.toRawUTF8(), &folder, filename) != 0) return false;
    // Outputs are written only once the path is resolved, so a failure leaves them alone. The name
    // buffer must hold MAX_FILENAME_CHARS.
    if (name) std::strcpy(name, filename);
    if (path) *path = folder;
    return true;
}

// ---- folders ---------------------------------------------------------------------------

bool folder_name_usable(const char *name)
{
    // Accepts just one path component: null, an empty name, "a/b", "." and ".." are refused.
    return name && *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

bool excluded_by(const std::string &destination, const std::vector<std::string> &names)
{
    // Matches any part of the path text, not whole folder names: "tmp" also excludes
    // "/a/tmpfiles/x". An empty name would be found in every path, so it is ignored.
    for (const std::string &n : names)
        if (!n.empty() && destination.find(n) != std::string::npos) return true;
    return false;
}

// Copies source into target (which does not exist yet), skipping items whose path
// below final_path (where they end up) contains an excluded name.
std::error_code copy_tree(const fs::path &source, const fs::path &target, const fs::path &final_path,
                          const std::vector<std::string> &excluded)
{
    std::error_code ec;
    // Passing the source makes the new folder take over its attributes.
    fs::create_directory(target, source, ec);
    if (ec) return ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(source, ec)) {
        const fs::path name = entry.path().filename();
        // Tested against the final path, since the temporary folder's name would give other
        // matches. A folder that is skipped takes its whole contents with it.
        if (excluded_by((final_path / name).string(), excluded)) continue;
        // The status of the link itself, not of its target: links are copied as links and not
        // followed, so a link to a parent folder can't cause endless recursion.
        const fs::file_status st = entry.symlink_status(ec);
        if (ec) return ec;
        if (fs::is_symlink(st))
            fs::copy_symlink(entry.path(), target / name, ec);
        else if (fs::is_directory(st))
            ec = copy_tree(entry.path(), target / name, final_path / name, excluded);
        else
            fs::copy_file(entry.path(), target / name, ec);
        // The first error ends the copy at every level. What was copied so far stays behind, and
        // the caller removes it.
        if (ec) return ec;
    }
    return ec;
}

bool inside(const fs::path &candidate, const fs::path &folder)
{
    auto c = candidate.begin(), f = folder.begin();
    // Compares component by component, so "/a/bc" is not inside "/a/b" as it would be by text. A
    // folder counts as inside itself.
    for (; f != folder.end(); ++f, ++c)
        if (c == candidate.end() || *c != *f) return false;
    return true;
}

}  // namespace

// ---- panels ----------------------------------------------------------------------------

short cocoa_utils_savedialog(void *view, char *name, short *path, long *type, const long *types, long count,
                             short initialfolder, const char *suggested)
{
    // Answers 0 when a file was chosen and -1 otherwise. name is read as the proposal when
    // suggested is null or empty, so it must hold a terminated string on entry and have room for
    // MAX_FILENAME_CHARS.
    if (!can_show_panels() || !name) return -1;
    std::vector<std::string> names;
    // No type list is offered when the first type is 0 or when plain text is the only one.
    const bool with_types = count > 0 && types && types[0] != 0 && !(count == 1 && types[0] == TYPE_TEXT);
    if (with_types)
        for (long i = 0; i < count; ++i)
            for (std::string &n : bundle_type_names(types[i])) names.push_back(std::move(n));
    const std::string proposal = suggested && *suggested ? suggested : name;
    const std::string::size_type dot = proposal.rfind('.');
    // A dot at the start marks a hidden file, not an extension, so ".wav" is not taken as one.
    // With fewer than two names there is nothing to reorder.
    if (dot != std::string::npos && dot > 0 && names.size() > 1) {
        const std::string ext = proposal.substr(dot + 1);
        for (size_t i = 0; i < names.size(); ++i)
            if (first_extension(names[i]) == ext) {
                // The panel preselects the first entry, so the type that fits the proposal is
                // moved there. For "x.wav" and types with the extensions "txt" and "wav", the
                // second changes places with the first.
                std::swap(names[0], names[i]);
                break;
            }
    }
    PanelSetup setup;
    setup.save = true;
    setup.folder = folder_of(initialfolder);
    setup.name = juce::String::fromUTF8(proposal.c_str());
    setup.type_names = names;
    FilePanel panel(setup);
    if (run_panel(panel, juce::String::fromUTF8(str_tr("Save")), view) != 1 || panel.chosen.isEmpty())
        return -1;
    char chosen_name[MAX_FILENAME_CHARS];
    short folder = 0;
    if (!kernel_name_of(panel.chosen.getFirst(), chosen_name, &folder)) return -1;
    std::strcpy(name, chosen_name);
    if (path) *path = folder;
    if (type) {
        // When no type list was shown, the first requested type is answered; with no types at all
        // *type stays as it was.
        if (!names.empty()) {
            const DocumentType *t = document_type_named(names[(size_t)panel.chosen_type].c_str());
            *type = t && !t->ostypes.empty() ? t->ostypes.front()
                                             : cocoa_utils_string_to_ostype(names[0].c_str());
        } else if (count > 0 && types) {
            *type = types[0];
        }
    }
    return 0;
}

namespace {

// Both open panels: the chosen items, or an empty list when cancelled.
juce::Array<juce::File> run_open_panel(const char *title, short initialfolder, const long *types, long count,
                                       long flags)
{
    if (!can_show_panels()) return {};
    PanelSetup setup;
    // Bit 1 allows files, 2 folders and 4 several items, so flags of 5 let the user choose several
    // files.
    setup.files = (flags & 1) != 0;
    setup.folders = (flags & 2) != 0;
    setup.multiple = (flags & 4) != 0;
    setup.title = juce::String::fromUTF8(title ? title : "");
    setup.folder = folder_of(initialfolder);
    setup.patterns = pattern_list(types, count);
    FilePanel panel(setup);
    const juce::String shown =
        setup.title.isNotEmpty() ? setup.title : juce::String::fromUTF8(str_tr("Open"));
    // Cancelling and having no display both give an empty list, which the two callers answer with
    // 1.
    if (run_panel(panel, shown, nullptr) != 1) return {};
    return panel.chosen;
}

long type_of(const juce::File &file)
{
    // Tested before the file table, so a package chosen as one item is answered as a folder and
    // not by its document type.
    if (file.isDirectory()) return TYPE_FOLDER;
    long type = 0;
    fileformat_type(file.getFileName().toRawUTF8(), &type);
    return type;
}

}  // namespace

// Answers 0 when an item was chosen and 1 otherwise, where the save dialog uses -1. Each output
// may be null, and they are left untouched on failure.
short cocoa_utils_openfiledialog(const char *title, short initialfolder, char *name, short *path, long *type,
                                 const long *types, long count, long choosefolder)
{
    const juce::Array<juce::File> chosen =
        run_open_panel(title, initialfolder, types, count, choosefolder ? 2 : 1);
    if (chosen.isEmpty()) return 1;
    char chosen_name[MAX_FILENAME_CHARS];
    short folder = 0;
    if (!kernel_name_of(chosen.getFirst(), chosen_name, &folder)) return 1;
    if (name) std::strcpy(name, chosen_name);
    if (path) *path = folder;
    if (type) *type = type_of(chosen.getFirst());
    return 0;
}

short cocoa_utils_openmultiplefiledialog(const char *title, short initialfolder, linklist **list, long,
                                         const long *types, long count, long flags)
{
    // Cleared first, so the caller finds null here after a cancelled panel.
    if (list) *list = nullptr;
    const juce::Array<juce::File> chosen = run_open_panel(title, initialfolder, types, count, flags);
    if (chosen.isEmpty() || !list) return 1;
    linklist *items = linklist_new_readonly(1);
    if (!items) return 1;
    linklist_flags(items, ELEMENT_MEMORY);
    for (const juce::File &file : chosen) {
        auto *item = (cocoa_utils_fileitem *)sysmem_newptrclear(sizeof(cocoa_utils_fileitem));
        if (!item) continue;
        // An item whose path can't be turned into a kernel name is dropped and its block freed;
        // the others are still returned.
        if (!kernel_name_of(file, item->name, &item->path)) {
            sysmem_freeptr(item);
            continue;
        }
        item->type = type_of(file);
        linklist_append(items, item);
    }
    *list = items;
    return 0;
}

void cocoa_utils_typestopatterns(const long *types, long count, char **out)
{
    if (!out) return;
    const std::string text = patterns_text(types, count);
    // One byte more for the terminator. No patterns still give a block holding an empty string,
    // while *out becomes null if memory runs out. The block goes to the caller.
    char *block = (char *)sysmem_newptr((long)text.size() + 1);
    if (block) std::memcpy(block, text.c_str(), text.size() + 1);
    *out = block;
}

// ---- document types ---------------------------------------------------------------

void cocoa_utils_ostype_to_cfbundletypes(long type, symbol ***names, long *count)
{
    if (names) *names = nullptr;
    if (count) *count = 0;
    // Both outputs are needed, since an array without its length is of no use; with only one
    // given, it is just cleared.
    if (!names || !count) return;
    const std::vector<std::string> found = bundle_type_names(type);
    // The caller receives this block. The symbols in it belong to the symbol table and must not be
    // freed. There is at least one, because bundle_type_names falls back to the code's letters.
    auto **array = (symbol **)sysmem_newptr((long)(found.size() * sizeof(symbol *)));
    if (!array) return;
    for (size_t i = 0; i < found.size(); ++i) array[i] = gensym(found[i].c_str());
    *names = array;
    *count = (long)found.size();
}

symbol *cocoa_utils_cfbundletype_extension(symbol *name)
{
    const DocumentType *t = document_type_named(name ? name->name : nullptr);
    // An unknown name, a null one and a type without extensions all give the empty symbol rather
    // than null.
    return gensym(t && !t->extensions.empty() ? t->extensions.front().c_str() : "");
}

long cocoa_utils_cfbundletype_to_ostype(symbol *name)
{
    const DocumentType *t = document_type_named(name ? name->name : nullptr);
    // 0 stands for an unknown name or a type without codes.
    return t && !t->ostypes.empty() ? t->ostypes.front() : 0;
}

long cocoa_utils_string_to_ostype(const char *text)
{
    if (!text) return 0;
    char c[4] = {' ', ' ', ' ', ' '};
    // Short text is padded with spaces and long text cut after four bytes: "ab" gives 0x61622020
    // and "abcdef" the same code as "abcd". The loop stops at the terminator, so nothing behind it
    // is read.
    for (int i = 0; i < 4 && text[i]; ++i) c[i] = text[i];
    return type_code(c[0], c[1], c[2], c[3]);
}

// ---- folders --------------------------------------------------------------------------

long cocoa_utils_path_deletefolder(short path, const char *name)
{
    // Only a folder inside the one given: a name that climbs out or names the folder
    // itself would remove more than was asked for.
    if (!folder_name_usable(name)) return 1;
    char folder[MAX_PATH_CHARS];
    if (path_topathname(path, name, folder) != 0) return 1;
    std::error_code ec;
    // The link itself is examined, so a link to a folder is refused with 1 and its target stays
    // untouched.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return 1;
    fs::remove_all(folder, ec);
    // 0 after removal, otherwise the system's error value; refusals before this point answer 1.
    return ec ? ec.value() : 0;
}

long cocoa_utils_path_copyfolder(short source, short destination, const char *name, short *newpath,
                                 atomarray *excluded)
{
    if (!folder_name_usable(name)) return 1;
    char from_text[MAX_PATH_CHARS], into_text[MAX_PATH_CHARS];
    if (path_topathname(source, "", from_text) != 0 || path_topathname(destination, name, into_text) != 0)
        return 1;
    std::error_code ec;
    // Links and ".." are resolved so that the two inside() tests compare real locations. The weak
    // form is needed for the destination, which need not exist yet.
    const fs::path from = fs::weakly_canonical(from_text, ec);
    if (ec || !fs::is_directory(from)) return 1;
    const fs::path into = fs::weakly_canonical(into_text, ec);
    if (ec) return 1;
    // Replacing the destination first would destroy a source that is, or holds, it.
    if (inside(into, from) || inside(from, into)) return 1;

    std::vector<std::string> names;
    if (excluded) {
        long ac = 0;
        atom *av = nullptr;
        // Only symbols in the array count as excluded names; other atoms are ignored.
        atomarray_getatoms(excluded, &ac, &av);
        for (long i = 0; i < ac; ++i)
            if (atom_gettype(av + i) == atomtype_sym) names.emplace_back(atom_getsym(av + i)->name);
    }
    // If the destination itself is excluded, nothing is copied. That counts as success, and
    // newpath is left as it was.
    if (excluded_by(into.string(), names)) return 0;

    // Into a temporary folder beside the destination, then into place: a failed copy
    // leaves the old destination as it was.
    const fs::path temporary =
        into.parent_path() / ("." + into.filename().string() + ".copy-" + std::to_string((long)getpid()));
    // For a destination "Foo" and process 123 the temporary folder is ".Foo.copy-123". It has the
    // same parent, so a rename can put it into place. A failed copy is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt starts from nothing, because copy_tree expects a target that doesn't exist.
        // An error here is overwritten by the result of the copy.
        fs::remove_all(temporary, ec);
        ec = copy_tree(from, temporary, into, names);
        if (!ec) break;
    }
    if (ec) {
        // A separate code for the clean-up, so that the error returned is the one that stopped the
        // copy.
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return ec.value();
    }
    // The old destination goes only after the copy is complete. It has to go, since a folder can't
    // be renamed onto one that has contents.
    fs::remove_all(into, ec);
    if (!ec) fs::rename(temporary, into, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        return ec.value();
    }
    if (newpath) {
        char rest[MAX_FILENAME_CHARS];
        // The ending slash marks the whole path as a folder, with no file name behind it. If the
        // kernel can't resolve it, newpath becomes 0 but the copy still counts as done.
        const std::string folder = into.string() + "/";
        if (path_frompathname(folder.c_str(), newpath, rest) != 0) *newpath = 0;
    }
    return 0;
}

void ruv_platform_install_file_panels(void)
{
    // Without a display the provider is not installed at all.
    if (!ruv_platform_hasdisplay()) return;
    jdialog_installprovider();
}

namespace {

// The editor's dialogs show these panels and the text prompt.
[[maybe_unused]] const bool g_panels_installed = [] {
    DialogPanels &p = dialog_panels();
    p.openfile = cocoa_utils_openfiledialog;
    // The slot has no place for the function's unnamed argument, so 0 is passed for it.
    p.openmultiple = [](const char *title, short folder, linklist **list, const long *types, long count,
                        long flags) { return cocoa_utils_openmultiplefiledialog(title, folder, list, 0, types, count, flags); };
    p.savefile = [](char *name, short *path, long *type, const long *types, long count, short folder,
                    const char *suggested) {
        // No view is handed on, so the save panel is centred on the screen.
        return cocoa_utils_savedialog(nullptr, name, path, type, types, count, folder, suggested);
    };
    p.textdialog = [](const char *message, const char *initial, char **out) {
        return cocoa_utils_textdialog(message, initial, 0, out);
    };
    return true;
}();

}  // namespace
