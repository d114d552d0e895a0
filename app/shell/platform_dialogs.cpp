// The platform layer's dialogs: window-modal alerts and the text prompt, our own font
// and colour panels, and pop-up menus shown and waited for. Without a display an
// alert posts its text and answers its first button, a prompt is cancelled, the
// panels stay hidden and a pop-up chooses nothing.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "app/shell/platform.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// A null C string becomes an empty one, so the optional texts of the calls below can be passed
// through without a test.
juce::String utf8(const char *text)
{
    return text ? juce::String::fromUTF8(text) : juce::String();
}

// Buttons are found by the text they show, so the caller must pass exactly the string it gave to
// addButton. Buttons that share a text are switched together, and the last call for that text
// decides.
void enable_button(juce::AlertWindow &w, const juce::String &name, bool on)
{
    for (int i = 0; i < w.getNumChildComponents(); ++i)
        if (auto *b = dynamic_cast<juce::Button *>(w.getChildComponent(i)))
            if (b->getButtonText() == name) b->setEnabled(on);
}

object *application_object()
{
    // The application object is whatever the symbol "ruv" is bound to. It can be null, which
    // report_font tests before setting attributes.
    return (object *)gensym("ruv")->thing;
}

// ---- the font panel ----------------------------------------------------------------

struct FontSelection {
    juce::String name = "Arial";
    double size = 12;
    // Red, green, blue, alpha from 0 to 1; the default is opaque black.
    double rgba[4] = {0, 0, 0, 1};
    bool fixedwidthonly = false;
};
// The current selection, kept apart from the panel so that it can be set while no panel exists.
// cocoa_utils_fontpanel_setselection and FontPanel::chosen both write it.
FontSelection g_font;

bool fixed_pitch(const juce::Font &f)
{
    // In a fixed-width font four narrow letters are as wide as four wide ones. With 7.2 per letter
    // both strings measure 28.8 and the difference is 0; with 3 for "i" and 11 for "W" it is 32,
    // so the font is proportional. The tolerance absorbs float rounding.
    return std::abs(f.getStringWidthFloat("iiii") - f.getStringWidthFloat("WWWW")) < 0.01f;
}

// The application object learns the panel's choice.
void report_font(const FontSelection &s)
{
    object *app = application_object();
    if (!app) return;
    object_attr_setsym(app, gensym("fontpanelfontname"), gensym(s.name.toRawUTF8()));
    object_attr_setfloat(app, gensym("fontpanelfontsize"), s.size);
    // The colour travels as one attribute of four float atoms. The panel has no control for it, so
    // this repeats what the last setselection stored.
    atom colour[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(colour + i, s.rgba[i]);
    object_attr_setvalueof(app, gensym("fontpanelfontcolor"), 4, colour);
}

// A row number of the list is also the index into names_, which is read once when the panel is
// made. A new row and a new size both go through chosen(), so each report carries the two
// together.
class FontPanel final : public juce::DocumentWindow, private juce::ListBoxModel {
public:
    FontPanel() : juce::DocumentWindow("Fonts", juce::Colours::lightgrey, juce::DocumentWindow::closeButton)
    {
        names_ = juce::Font::findAllTypefaceNames();
        // names_ must be filled before this, because the list asks the model for its row count.
        list_.setModel(this);
        size_.setRange(6, 96, 1);
        size_.setSliderStyle(juce::Slider::IncDecButtons);
        // A new size is applied to the selected row again. With no row selected the row is -1 and
        // chosen() ignores it.
        size_.onValueChange = [this] { chosen(list_.getSelectedRow()); };
        content_.addAndMakeVisible(list_);
        content_.addAndMakeVisible(size_);
        content_.setSize(260, 320);
        // content_ is a member, so the window must not delete it. The second argument makes the
        // window follow the content's size.
        setContentNonOwned(&content_, true);
        setUsingNativeTitleBar(true);
        content_.resized();
        list_.setBounds(0, 0, 260, 290);
        size_.setBounds(0, 292, 260, 26);
    }
    // Closing only hides the window. The panel object stays in g_fontpanel and can be shown again.
    void closeButtonPressed() override { setVisible(false); }

    void select(const FontSelection &s)
    {
        const int row = names_.indexOf(s.name, true);
        list_.selectRow(row, false, true);
        size_.setValue(s.size, juce::dontSendNotification);
    }

private:
    int getNumRows() override { return names_.size(); }
    void paintListBoxItem(int row, juce::Graphics &g, int w, int h, bool selected) override
    {
        if (selected) g.fillAll(juce::Colours::lightblue);
        g.setColour(juce::Colours::black);
        g.drawText(names_[row], 4, 0, w - 8, h, juce::Justification::centredLeft);
    }
    void selectedRowsChanged(int row) override { chosen(row); }

    void chosen(int row)
    {
        // This also catches -1, which the list gives when nothing is selected.
        if (row < 0 || row >= names_.size()) return;
        const juce::Font font(names_[row], (float)size_.getValue(), juce::Font::plain);
        // A fixed-width choice keeps its font: the panel shows it again.
        if (g_font.fixedwidthonly && !fixed_pitch(font)) {
            // This can run inside the list's own selection callback, so going back to the stored
            // font is posted and happens after that change is finished. g_font has not been
            // touched yet and still holds the accepted font.
            juce::MessageManager::callAsync([this] { select(g_font); });
            return;
        }
        g_font.name = names_[row];
        g_font.size = size_.getValue();
        report_font(g_font);
    }

    juce::Component content_;
    juce::ListBox list_;
    juce::Slider size_;
    juce::StringArray names_;
};

std::unique_ptr<FontPanel> g_fontpanel;
// Kept apart from the pointer: after the shutdown hook has reset the panel this is still true, so
// a late init call doesn't build a new window.
bool g_fontpanel_initialised = false;

// ---- the colour panel --------------------------------------------------------------

object *g_colour_receiver = nullptr;
bool g_colour_reporting = false;  // a change being reported or set is not reported back

// Red, green, blue and alpha sliders over a swatch of the colour.
class ColourEditor final : public juce::Component {
public:
    // Called without arguments after a slider moves; the listener reads the colour with get(). It
    // may be empty.
    std::function<void()> onChange;

    ColourEditor()
    {
        // Channels 0 to 3 are red, green, blue and alpha, the same order as the rgba arrays that
        // set() and get() use.
        for (int i = 0; i < 4; ++i) {
            auto &s = channels_[i];
            s.setRange(0.0, 1.0, 0.001);
            s.setSliderStyle(juce::Slider::LinearHorizontal);
            s.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
            s.onValueChange = [this] {
                repaint();
                if (onChange) onChange();
            };
            addAndMakeVisible(s);
        }
        // Setting the size calls resized(), which lays out the sliders, so it comes after they are
        // added.
        setSize(300, 200);
    }
    void set(const double *rgba)
    {
        // Without notification neither onChange nor the sliders' own repaint runs, hence the
        // repaint below. The slider range applies to the values: 1.5 becomes 1, and 0.1234 snaps
        // to 0.123. The array must hold four doubles; ColourPanel::set stops a null before it gets
        // here.
        for (int i = 0; i < 4; ++i) channels_[i].setValue(rgba[i], juce::dontSendNotification);
        repaint();
    }
    void get(double *rgba) const
    {
        for (int i = 0; i < 4; ++i) rgba[i] = channels_[i].getValue();
    }
    // A hidden alpha slider keeps its value, and get() and the swatch go on using it.
    void showAlpha(bool on) { channels_[3].setVisible(on); }

    void paint(juce::Graphics &g) override
    {
        double c[4];
        get(c);
        // With alpha below 1 the window's background shows through the swatch.
        g.setColour(juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], (float)c[3]));
        g.fillRect(0, 0, getWidth(), 60);
    }
    void resized() override
    {
        // Sliders start below the 60 pixel swatch, 32 apart. The last begins at 70 + 3 * 32 = 166
        // and ends at 194, within the height of 200.
        for (int i = 0; i < 4; ++i) channels_[i].setBounds(0, 70 + i * 32, getWidth(), 28);
    }

private:
    juce::Slider channels_[4];
};

// A colour moves two ways here. A slider moved by the user goes through the editor's onChange to
// changed() and on to the receiver; a colour from the program goes through set() and isn't sent
// back. g_colour_reporting keeps the two apart.
class ColourPanel final : public juce::DocumentWindow {
public:
    ColourPanel()
        : juce::DocumentWindow("Colors", juce::Colours::lightgrey, juce::DocumentWindow::closeButton)
    {
        editor_.onChange = [this] { changed(); };
        setContentNonOwned(&editor_, true);
        setUsingNativeTitleBar(true);
    }

    void show(const double *rgba, bool alpha)
    {
        set(rgba);
        editor_.showAlpha(alpha);
        setVisible(true);
        toFront(true);
    }
    void set(const double *rgba)
    {
        // Null leaves the sliders as they are, so show() can open the panel with its former
        // colour.
        if (!rgba) return;
        g_colour_reporting = true;
        editor_.set(rgba);
        g_colour_reporting = false;
    }
    void closeButtonPressed() override
    {
        setVisible(false);
        // The window is hidden before the receiver hears of it, so a visibility test made in its
        // handler already sees a closed panel.
        if (g_colour_receiver) object_method(g_colour_receiver, gensym("panelclosing"));
    }

private:
    void changed()
    {
        if (g_colour_reporting || !g_colour_receiver) return;
        double rgba[4];
        editor_.get(rgba);
        g_colour_reporting = true;
        // The receiver gets a pointer to a local array that is gone when changed() returns, so it
        // must copy the four values during the call. The flag is up meanwhile, and a colour it
        // sets in answer is dropped.
        object_method(g_colour_receiver, gensym("colorchanged"), rgba);
        g_colour_reporting = false;
    }

    ColourEditor editor_;
};

std::unique_ptr<ColourPanel> g_colourpanel;

// The panels go before the toolkit does.
struct PanelsAtShutdown : juce::DeletedAtShutdown {
    ~PanelsAtShutdown() override
    {
        // Resetting here destroys the windows while the toolkit still runs. The pointers are then
        // null, so their own destructors at program exit have nothing left to delete.
        g_fontpanel.reset();
        g_colourpanel.reset();
    }
};

void ensure_shutdown_hook()
{
    static bool made = false;
    // The bare new is not lost: DeletedAtShutdown registers the object and the toolkit deletes it.
    // The static flag keeps it to one hook for both panels.
    if (!made) new PanelsAtShutdown();
    made = true;
}

// ---- menus -----------------------------------------------------------------------------

juce::String shown_text(const juce::String &text)
{
    // Text from the marker on is cut, in any letter case: "Copy<END>xyz" shows as "Copy". Text
    // without the marker is returned unchanged.
    const int end = text.indexOfIgnoreCase("<end>");
    return end < 0 ? text : text.substring(0, end);
}

}  // namespace

// ---- alerts and prompts ----------------------------------------------------------------

// Callers hand the native window ("getsyswind"): the toolkit window shown in it, or
// none for a handle no window of ours has.
static juce::Component *component_of_native(void *view)
{
    if (!view) return nullptr;
    // The handle is only compared with those of the open windows and isn't dereferenced, so an
    // unknown one simply finds nothing. The component returned still belongs to its owner.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (juce::ComponentPeer *peer = juce::ComponentPeer::getPeer(i);
            peer && peer->getNativeHandle() == view)
            return &peer->getComponent();
    return nullptr;
}

// Answers 1 for button1, 3 for button2 and 2 for button3, so the codes don't follow the order of
// the arguments. The call blocks until the alert is dismissed.
long cocoa_utils_advise(void *view, const char *message, const char *informative, const char *button1,
                        const char *button2, const char *button3, long enable1, long enable2, long enable3)
{
    const bool third = button3 && *button3;
    if (!ruv_platform_hasdisplay() || !juce::MessageManager::getInstanceWithoutCreating()) {
        post_deliver_text(nullptr, POST_KIND_POST, message ? message : "");
        return 1;
    }
    juce::AlertWindow w(utf8(message), utf8(informative), juce::MessageBoxIconType::NoIcon,
                        component_of_native(view));
    // Kept in a variable because enable_button has to look the button up by the same text,
    // including the "OK" that stands in for a missing one.
    const juce::String b1 = button1 && *button1 ? utf8(button1) : juce::String("OK");
    w.addButton(b1, 1);
    if (button2 && *button2) w.addButton(utf8(button2), 3);
    if (third) w.addButton(utf8(button3), 2);
    enable_button(w, b1, enable1 != 0);
    if (button2 && *button2) enable_button(w, utf8(button2), enable2 != 0);
    if (third) enable_button(w, utf8(button3), enable3 != 0);
    const int result = w.runModalLoop();
    // Result 0 means that the alert ended without a button. It counts as the first button if
    // button2 is null and as the second otherwise.
    return result == 1 || result == 2 ? result : (result == 0 && !button2 ? 1 : 3);
}

// Answers 1 and stores a new sysmem block in *out, which then belongs to the caller. It answers 0
// when cancelled, without a display or without memory, and *out is left alone.
long cocoa_utils_textdialog(const char *message, const char *initial, long, char **out)
{
    if (!out || !ruv_platform_hasdisplay() || !juce::MessageManager::getInstanceWithoutCreating()) return 0;
    juce::AlertWindow w(utf8(message), "", juce::MessageBoxIconType::NoIcon);
    w.addTextEditor("text", utf8(initial));
    w.addButton(utf8(str_tr("OK")), 1, juce::KeyPress(juce::KeyPress::returnKey));
    w.addButton(utf8(str_tr("Cancel")), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::TextEditor *editor = w.getTextEditor("text");
    if (editor) editor->setSize(200, 24);
    // Entering the modal state takes the focus: the field gets it afterwards, with its
    // text selected so that typing replaces it.
    w.setVisible(true);
    w.enterModalState(true);
    if (editor) {
        editor->grabKeyboardFocus();
        editor->selectAll();
    }
    // The window is modal already, so this only runs the loop until a button ends it.
    if (w.runModalLoop() != 1) return 0;
    const juce::String text = w.getTextEditorContents("text");
    const char *bytes = text.toRawUTF8();
    // Counted in bytes with the terminator, not in characters: a single "é" takes two bytes in
    // UTF-8, so the size is 3.
    const size_t size = std::strlen(bytes) + 1;
    char *block = (char *)sysmem_newptr((long)size);
    if (!block) return 0;
    std::memcpy(block, bytes, size);
    *out = block;
    return 1;
}

// ---- font panel ------------------------------------------------------------------------

void cocoa_utils_fontpanel_init(void)
{
    // Without a display the flag stays false, so a later call can still make the panel.
    if (g_fontpanel_initialised || !ruv_platform_hasdisplay()) return;
    g_fontpanel_initialised = true;
    ensure_shutdown_hook();
    g_fontpanel = std::make_unique<FontPanel>();
}

void cocoa_utils_fontpanel_show(long show)
{
    cocoa_utils_fontpanel_init();
    if (!g_fontpanel) return;
    g_fontpanel->setVisible(show != 0);
    if (show) {
        g_fontpanel->select(g_font);
        g_fontpanel->toFront(true);
    }
}

long cocoa_utils_fontpanel_isvisible(void)
{
    return g_fontpanel && g_fontpanel->isVisible() ? 1 : 0;
}

void cocoa_utils_fontpanel_setselection(const char *fontname, const double *rgba, long fixedwidthonly, long,
                                        double size)
{
    juce::String name = utf8(fontname);
    // A name no font has falls back to the preferences' default font, then Arial.
    if (ruv_platform_hasdisplay()) {
        const juce::StringArray names = juce::Font::findAllTypefaceNames();
        // Letter case is ignored. If "Foo" is not installed and the preference names "Courier",
        // which is, the name becomes "Courier"; if that is missing too, it becomes "Arial" without
        // a further check.
        if (!names.contains(name, true)) {
            symbol *fallback = preferences_getsym(gensym("default_fontname"));
            name = fallback && fallback->name[0] && names.contains(utf8(fallback->name), true)
                       ? utf8(fallback->name)
                       : juce::String("Arial");
        }
    } else if (name.isEmpty()) {
        // Without a display the installed fonts are not consulted, so a name is taken as given and
        // only an empty one is replaced.
        name = "Arial";
    }
    g_font.name = name;
    g_font.size = size > 0 ? size : 12;
    // A null colour keeps the one set before.
    if (rgba)
        for (int i = 0; i < 4; ++i) g_font.rgba[i] = rgba[i];
    // Must be stored before the panel selects a row, because that runs chosen(), which tests it.
    g_font.fixedwidthonly = fixedwidthonly != 0;
    if (g_fontpanel) g_fontpanel->select(g_font);
}

// ---- colour panel ----------------------------------------------------------------------

void cocoa_utils_colorpanel_init(object *receiver)
{
    if (!g_colourpanel && ruv_platform_hasdisplay()) {
        ensure_shutdown_hook();
        g_colourpanel = std::make_unique<ColourPanel>();
    }
    // Stored even when no panel could be made, and replaced by each call. A null receiver makes
    // show and setcolor do nothing. The object isn't retained here.
    g_colour_receiver = receiver;
}

void cocoa_utils_colorpanel_show(const double *rgba, long showsalpha)
{
    if (!g_colourpanel || !g_colour_receiver) return;
    g_colourpanel->show(rgba, showsalpha != 0);
}

void cocoa_utils_colorpanel_setcolor(const double *rgba)
{
    // While a change is being reported this returns at once, so a receiver that sets the colour
    // from its "colorchanged" handler can't start a loop.
    if (!g_colourpanel || !g_colour_receiver || g_colour_reporting) return;
    g_colourpanel->set(rgba);
}

// ---- menus -------------------------------------------------------------------------------

juce::PopupMenu *cocoa_utils_convert_juce_to_nsmenu(const juce::PopupMenu &menu)
{
    // The new menu belongs to the caller. It is built item by item, and submenus are converted by
    // the same function.
    auto *out = new juce::PopupMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (item.isSeparator) {
            out->addSeparator();
        } else if (item.isSectionHeader) {
            out->addSectionHeader(shown_text(item.text));
        } else if (item.subMenu) {
            // addSubMenu takes the menu by value, so the converted one is only temporary and is
            // freed at the end of the branch.
            std::unique_ptr<juce::PopupMenu> sub(cocoa_utils_convert_juce_to_nsmenu(*item.subMenu));
            out->addSubMenu(shown_text(item.text), *sub, item.isEnabled, nullptr, item.isTicked, item.itemID);
        } else {
            // Only the text, id, enabled state and tick are carried over. Other properties of the
            // item, such as an image or a custom component, are left out.
            juce::PopupMenu::Item copy(shown_text(item.text));
            copy.itemID = item.itemID;
            copy.isEnabled = item.isEnabled;
            copy.isTicked = item.isTicked;
            out->addItem(copy);
        }
    }
    return out;
}

namespace {

// The chosen id's index within its own menu.
bool find_index(const juce::PopupMenu &menu, int id, long *position)
{
    // Separators, headers and submenus count as positions too. In a menu of item 5, a separator, a
    // submenu with items 8 and 9, and item 10, the id 10 gives position 3 and the id 9 gives 1,
    // its place inside the submenu.
    long index = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next(); ++index) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (item.subMenu && find_index(*item.subMenu, id, position)) return true;
        // An entry that opens a submenu is not matched by its own id. When an id occurs twice, the
        // first one found wins.
        if (!item.subMenu && item.itemID == id) {
            *position = index;
            return true;
        }
    }
    return false;
}

}  // namespace

// Shown at the mouse, like a context menu of the view under it.
void cocoa_utils_popup(juce::PopupMenu *menu, void *, long, long, long *position, long *command, long)
{
    // Cleared first, so a dismissed menu reads as 0 and 0. The first item also has position 0, so
    // only the command tells the two cases apart.
    if (position) *position = 0;
    if (command) *command = 0;
    if (!menu || !ruv_platform_hasdisplay()) return;
    const int id = menu->showMenu(juce::PopupMenu::Options().withMousePosition());
    if (id == 0) return;
    long index = 0;
    if (find_index(*menu, id, &index) && position) *position = index;
    if (command) *command = id;
}

namespace {

// The editor's font panel object and the colour panel object drive these panels
// through the desktop.
[[maybe_unused]] const bool g_desktop_installed = [] {
    // Runs during static initialisation and stores function addresses only. No window is made
    // until one of the init or show functions is called.
    DesktopHooks &hooks = desktop_hooks();
    hooks.fontpanel_show = cocoa_utils_fontpanel_show;
    hooks.fontpanel_isvisible = cocoa_utils_fontpanel_isvisible;
    hooks.fontpanel_setselection = cocoa_utils_fontpanel_setselection;
    hooks.colorpanel_init = cocoa_utils_colorpanel_init;
    hooks.colorpanel_show = cocoa_utils_colorpanel_show;
    hooks.colorpanel_setcolor = cocoa_utils_colorpanel_setcolor;
    return true;
}();

}  // namespace
