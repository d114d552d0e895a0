// Text label and menu cells of a table view shown by a box, driven with the toolkit's
// mouse and key events: what each option bit makes a label send when its text is
// committed, the digit steps of a dragged float, integer drags with the pointer hidden,
// recentred and put back, the unit and choices menus, the buttons (dialogs through the
// dialogs' provider, the modal editor through the desktop's hook), and the menu cell's
// plain, index and font menus with the ids their choices map to. Menus are answered by
// a runner the test installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "editor/components/fontpanel.h"
#include "editor/tableview/boxylabel.h"
#include "editor/tableview/dataviewcells.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "editor/tableview/labelcell.h"
#include "editor/tableview/menucell.h"
#include "graphics/jgraphics/desktop.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tableview_support.h"

namespace {

using editortest::ShownPatcher;

symbol *S(const char *s)
{
    return gensym(s);
}

// Turns a handler of any signature into the method type. The cast goes through void (*)(void), the
// neutral function pointer type, and the caller of the method has to supply the arguments that the
// handler really takes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A row: the text and value of its "cell" cell, the kind and options of the cell, and
// what the client answers for it.
struct Row {
    // The tests fill rows by position in braces, so the order of these members is part of how each
    // table reads. A new member belongs at the end, with a default.
    std::string text;
    std::string value;  // parsed into the cell's atoms
    long kind = JCOLUMN_COMPONENT_TEXTLABEL, options = 0;
    std::vector<std::string> units = {};
    std::vector<std::string> menu = {};
    // When this is empty the client hands over no enabled array at all. Otherwise it holds one
    // flag per menu item, with 0 for a disabled one.
    std::vector<char> enabled = {};
    // Counts menu items from 0, with -1 for none. The items in the recorded menus are numbered
    // from 1, so a 1 here ticks the item shown as "2:".
    long ticked = -1;
    std::vector<uint32_t> types = {};
    std::string filter = {};
    bool editable = true;
};

// Answers the table for each cell and logs the changes it is told about. The log is a heap vector
// because object_alloc runs no C++ constructor, and the object header comes first so that
// &client->ob is also the address of the client.
struct Client {
    object ob;
    std::vector<std::string> *calls;
};

ruvclass *g_client = nullptr;

// A row id in these tests is the address of a Row inside the fixture's vector. It stays valid as
// long as that vector does not grow or get replaced.
Row &row_of(void *rowid)
{
    return *static_cast<Row *>(rowid);
}

void note(Client *x, const std::string &s)
{
    x->calls->push_back(s);
}

// Writes atoms as text with their type visible: a string object gets "string:", a symbol gets
// "sym:" and numbers stand bare. The atoms 20 and ms give "20 sym:ms", so a number sent by mistake
// as a symbol would show.
std::string atoms_text(long argc, atom *argv)
{
    std::string out;
    for (long i = 0; i < argc; ++i) {
        if (i) out += " ";
        if (atom_gettype(argv + i) == atomtype_obj && object_classname(atom_getobj(argv + i)) == S("string"))
            out += std::string("string:") + string_getptr(static_cast<string *>(atom_getobj(argv + i)));
        else if (atom_gettype(argv + i) == atomtype_float) {
            char number[32];
            // %g keeps six significant digits, which hides the rounding noise of added steps:
            // 12.345 plus two steps of 0.05 is written as 12.445.
            std::snprintf(number, sizeof number, "%g", atom_getfloat(argv + i));
            out += number;
        } else if (atom_gettype(argv + i) == atomtype_sym)
            out += std::string("sym:") + atom_getsym(argv + i)->name;
        else
            out += atom_string(argv + i);
    }
    return out;
}

void c_text(Client *, symbol *, void *rowid, char *text, long maxlen)
{
    std::snprintf(text, static_cast<size_t>(maxlen), "%s", row_of(rowid).text.c_str());
}

// On entry argc holds the room in argv and on return the number of atoms written. The stored text
// is parsed on each request, so a test changes a cell's value by changing a string.
void c_value(Client *, symbol *, void *rowid, long *argc, atom *argv)
{
    long count = 0;
    atom *parsed = nullptr;
    atom_setparse(&count, &parsed, row_of(rowid).value.c_str());
    const long n = std::min(count, *argc);
    for (long i = 0; i < n; ++i) argv[i] = parsed[i];
    *argc = n;
    // The parser allocated this array and its atoms have been copied out by now.
    if (parsed) sysmem_freeptr(parsed);
}

// Logs the write first and then keeps it, so that later requests see the new value. A write with
// no atoms or with an object is logged but leaves the row's value as it was.
void c_setvalue(Client *x, symbol *, void *rowid, long argc, atom *argv)
{
    note(x, "set " + atoms_text(argc, argv));
    // The client keeps numbers as the view would show them.
    char *text = nullptr;
    long size = 0;
    if (argc && atom_gettype(argv) != atomtype_obj && atom_gettext(argc, argv, &size, &text, 0) == 0 &&
        text) {
        // Stored as plain text such as "20 ms", which c_value parses back into a number and a
        // symbol at the next request.
        row_of(rowid).value = text;
        sysmem_freeptr(text);
    }
}

void c_begin(Client *x, symbol *, void *)
{
    note(x, "begin");
}

void c_end(Client *x, symbol *, void *)
{
    note(x, "end");
}

void c_rowcomp(Client *, symbol *, void *rowid, long *kind, long *options, symbol **)
{
    *kind = row_of(rowid).kind;
    *options = row_of(rowid).options;
}

// Hands over a newly allocated array that is not freed here, so it passes to the caller. A row
// without units gives a count of 0 and a null pointer, and the loop then writes nothing.
void c_units(Client *, symbol *, void *rowid, long *argc, atom **argv)
{
    const Row &r = row_of(rowid);
    *argc = static_cast<long>(r.units.size());
    *argv = r.units.empty()
                ? nullptr
                : static_cast<atom *>(sysmem_newptr(static_cast<long>(r.units.size() * sizeof(atom))));
    for (size_t i = 0; i < r.units.size(); ++i) atom_setsym(*argv + i, S(r.units[i].c_str()));
}

// Writes no more names than there is room for but may report more than it wrote. With room for 512
// and a row of 600 it fills in 512 and still reports 600, which leaves the cutting to the cell.
void c_menu(Client *, symbol *, void *rowid, long *argc, atom *argv, char **enabled, long *current)
{
    const Row &r = row_of(rowid);
    const long n = std::min(*argc, static_cast<long>(r.menu.size()));
    for (long i = 0; i < n; ++i) atom_setsym(argv + i, S(r.menu[static_cast<size_t>(i)].c_str()));
    // A client that claims more items than it was given room for is cut by the cell.
    *argc = static_cast<long>(r.menu.size()) > *argc ? static_cast<long>(r.menu.size()) : n;
    if (!r.enabled.empty()) {
        *enabled = static_cast<char *>(sysmem_newptr(static_cast<long>(r.enabled.size())));
        // The flags are a separate allocation for the caller. When the row has none, the enabled
        // pointer is left as it came in.
        std::memcpy(*enabled, r.enabled.data(), r.enabled.size());
    }
    *current = r.ticked;
}

// Unlike the unit symbols, these types are not copied: the pointer leads into the row's own vector
// and must not be freed by the receiver.
void c_types(Client *, symbol *, void *rowid, long *count, uint32_t **types, char *flag)
{
    Row &r = row_of(rowid);
    *count = static_cast<long>(r.types.size());
    *types = r.types.data();
    *flag = 0;
}

symbol *c_filter(Client *, symbol *, void *rowid)
{
    // An empty filter is answered as null and not as an empty symbol, so the cell can tell that
    // there is nothing to refuse.
    const Row &r = row_of(rowid);
    return r.filter.empty() ? nullptr : S(r.filter.c_str());
}

void c_description(Client *, symbol *, void *rowid, char *text)
{
    std::snprintf(text, 64, "about %s", row_of(rowid).text.c_str());
}

long c_editable(Client *, symbol *, void *rowid)
{
    return row_of(rowid).editable ? 1 : 0;
}

// Runs as the free routine of the class when object_free is called. It deletes the log alone, as
// the memory of the object is not its own to release.
void c_free(Client *x)
{
    delete x->calls;
}

Client *client_new()
{
    if (!g_client) {
        g_client = class_new("tvlabelclient", nullptr, M(c_free), sizeof(Client), nullptr, 0);
        const std::pair<const char *, method> methods[] = {
            {"getcelltext", M(c_text)},
            {"getcellvalue", M(c_value)},
            {"setvalue", M(c_setvalue)},
            {"beginchange", M(c_begin)},
            {"endchange", M(c_end)},
            {"rowcomp", M(c_rowcomp)},
            {"getcellunitsyms", M(c_units)},
            {"getcellmenu", M(c_menu)},
            {"getcellfiletypes", M(c_types)},
            {"getcellfilterval", M(c_filter)},
            {"getcelldescription", M(c_description)},
            {"getcelleditable", M(c_editable)},
        };
        // Registered as atomtype_cant because the handlers take C arguments such as pointers and
        // buffers and not a checked list of atoms.
        for (const auto &[name, fn] : methods) class_addmethod(g_client, fn, name, atomtype_cant, 0);
        class_register(S("nobox"), g_client);
    }
    auto *x = static_cast<Client *>(object_alloc(g_client));
    x->calls = new std::vector<std::string>;
    return x;
}

// The menus the cells show, as "id:text" items ("-" a separator, "*" ticked, "!"
// disabled, "#" a header), and the id the user picks.
std::vector<std::vector<std::string>> g_menus;
// The id handed back for each menu. 0 is what a popup menu returns when it is dismissed without a
// choice.
int g_answer = 0;

// Takes the place of showing a menu: it records the items and returns the chosen id at once, so no
// window opens and nothing blocks. Submenus are not entered, as the iterator is not recursive.
int answer_menu(const juce::PopupMenu &menu, const juce::PopupMenu::Options &)
{
    std::vector<std::string> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item &i = it.getItem();
        if (i.isSeparator) {
            items.push_back("-");
            continue;
        }
        // An item with id 3 and text "two" that is ticked becomes "3:two*", and a disabled one
        // ends in "!". Both marks may follow each other.
        std::string s = i.isSectionHeader ? "#" : std::to_string(i.itemID) + ":";
        s += i.text.toStdString();
        if (i.isTicked) s += "*";
        if (!i.isEnabled) s += "!";
        items.push_back(s);
    }
    g_menus.push_back(items);
    return g_answer;
}

std::vector<juce::Point<int>> g_pointerMoves;
// Records where the pointer was asked to go without moving it. After such a request a test has to
// deliver its next mouse event from the new position itself.
void record_pointer(juce::Point<int> p)
{
    g_pointerMoves.push_back(p);
}

// Dialog answers.
std::vector<std::string> g_dialogs;
short g_dialogFolder = 0;
bool g_dialogCancels = false;

// Logs the number of file types before deciding on the answer, so a test can wait for the log
// entry even when the dialog is cancelled. A nonzero result means cancelled and leaves name and
// path untouched.
short dlg_open(const dialog_request *request, char *name, short *path, long *type)
{
    g_dialogs.push_back("open " + std::to_string(request->count));
    if (g_dialogCancels) return 1;
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", "picked.txt");
    *path = g_dialogFolder;
    *type = 0;
    return 0;
}

short dlg_folder(const dialog_request *, short *path)
{
    g_dialogs.push_back("folder");
    if (g_dialogCancels) return 1;
    *path = g_dialogFolder;
    return 0;
}

std::string g_editCaption;
long g_editAnswer = 0;
long fake_modal_edit(void *, const char *text, const char *prompt, long, char **out)
{
    // Joins prompt and text so that one comparison covers both, and is set before the answer is
    // looked at. A cancelled edit can therefore be waited for as well.
    g_editCaption = std::string(prompt) + "|" + text;
    if (!g_editAnswer) return 0;
    *out = static_cast<char *>(sysmem_newptr(16));
    std::snprintf(*out, 16, "%s", "from editor");
    return 1;
}

// No font panel and no font files: the font menu sees only the fonts a test chose.
void forget_fontpanel()
{
    short folder = 0;
    if (preferences_path("", 0, &folder) == 0 && folder) {
        for (const char *file : {FONTPANEL_RECENTFILE, FONTPANEL_FAVORITEFILE}) {
            char full[MAX_PATH_CHARS];
            std::error_code ec;
            // The error code overload of remove does not throw, so a file that was never written
            // is no trouble.
            if (path_toabsolutesystempath(folder, file, full) == 0) std::filesystem::remove(full, ec);
        }
    }
    // The files are deleted before the panel is freed, so a panel made later finds no stored fonts
    // to load.
    object_free(fontpanel_getinstance());
}

class GuiTableLabelCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp still lets TearDown run. The box is null then, and TearDown returns at
        // once on that.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        tableviewtest::register_box();
        box = shown.box("@ruvclass tvtestbox @patching_rect 10. 10. 300. 200.");
        ASSERT_NE(box, nullptr);
        view = tableviewtest::box_view(box);
        client = client_new();
        jdataview_setclient(view, &client->ob);
        name = jdataview_addcolumn(view, S("name"), nullptr);
        jcolumn_setwidth(name, 60);
        cellColumn = jdataview_addcolumn(view, S("cell"), nullptr);
        jcolumn_setwidth(cellColumn, 200);
        // Asks the client for kind and options row by row, which lets one table hold labels, menus
        // and check boxes together.
        jcolumn_setrowcomponentmsg(cellColumn, S("rowcomp"));
        // The three messages are the write itself and the two that bracket it. They appear in the
        // log as "begin", "set ..." and "end".
        jcolumn_setvaluemsg(cellColumn, S("setvalue"), S("beginchange"), S("endchange"));
        BoxComponent *bc = shown.component(box);
        ASSERT_NE(bc, nullptr);
        component = dynamic_cast<DataViewComponent *>(bc->getContainedComponent());
        ASSERT_NE(component, nullptr);
        component->setSize(300, 200);
        // The message fills in the pointer to the patcher's component, which is then moved into a
        // host window of the test's own.
        object_method(shown.view(), S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(0, 0, 400, 300);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        // Gives the host a native peer. The mouse helper feeds its events to that peer, so they
        // pass through the toolkit's own hit testing, hover and capture before they reach a cell.
        host.addToDesktop(0);
        host.setVisible(true);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host.isShowing(); }));
        DataTableComponent::setMenuRunner(&answer_menu);
        BoxyLabel::setPointerMover(&record_pointer);
        g_menus.clear();
        g_answer = 0;
        g_pointerMoves.clear();
        // The modal editor hook is shared by the whole process, so it is kept here and put back in
        // TearDown.
        savedEdit = desktop_hooks().modal_text_edit;
    }
    void TearDown() override
    {
        if (!box) return;
        DataTableComponent::setMenuRunner(nullptr);
        BoxyLabel::setPointerMover(nullptr);
        desktop_hooks().modal_text_edit = savedEdit;
        dialog_setprovider(nullptr);
        // The mouse helper writes this static value. A test that stopped between press and release
        // would otherwise leave the button down for the next one.
        juce::ModifierKeys::currentModifiers = {};
        // The canvas belongs to the patcher view, so it is taken out of the host before the host
        // goes.
        host.removeChildComponent(canvas);
        host.removeFromDesktop();
        // The view lets go of the client before the client is freed, since the patcher and its
        // view outlive this function.
        jdataview_setclient(view, nullptr);
        object_free(client);
    }
    HierarchicalTableListBox &table() { return *component->getTable(); }
    // The vector is stored first and the addresses of its elements are then used as row ids.
    // Moving or growing it after this loop would leave the view with dangling ids.
    void fill(std::vector<Row> given)
    {
        rows = std::move(given);
        for (Row &r : rows) jdataview_addrow(view, &r);
        table().updateContent();
        // Pending updates settle, and a cell ignores presses in its first moments.
        ruvtest::run_loop(80);
        // The result is not needed. The call refreshes the cached counter that the toolkit's
        // approximate millisecond clock reads.
        juce::Time::getMillisecondCounter();
    }
    // Finds the component of a row in the "cell" column and gives null when it is of another type,
    // so a test can also use it to check the kind. Fetch it again after updateContent has replaced
    // a cell, because the old pointer is dead then.
    template <typename T>
    T *cellOf(int row)
    {
        return dynamic_cast<T *>(table().getCellComponent(static_cast<int>(jcolumn_getid(cellColumn)), row));
    }
    juce::Point<float> inHost(juce::Component &c, juce::Point<int> local)
    {
        return host.getLocalPoint(&c, local).toFloat();
    }
    // Sends one mouse event through the peer, with the test's own clock moved on by gap
    // milliseconds. The toolkit judges double clicks by these event times, so a test decides by
    // the gap whether two presses belong together, without waiting.
    void mouse(juce::Point<float> at, bool down, int gap = 20)
    {
        using Mods = juce::ModifierKeys;
        time += gap;
        const Mods mods = down ? Mods(Mods::leftButtonModifier) : Mods();
        // Code that reads the current modifiers directly must see the same button state as the
        // event carries.
        Mods::currentModifiers = mods;
        host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods, 0.0f, 0.0f,
                                         time);
    }
    void click(juce::Point<float> at)
    {
        // A move comes first so that the component under the pointer is entered before the press.
        // The two gaps of 500 put a full second between this press and the last event, too long
        // for a double click.
        mouse(at, false, 500);
        mouse(at, true, 500);
        mouse(at, false);
    }
    // Commits the text typed into the label's editor with Return.
    void typeAndReturn(LabelCustomComponent *c, const juce::String &text)
    {
        // An assertion that fails in here ends the helper and not the test that called it.
        ASSERT_TRUE(c->returnKeyPressed());
        juce::TextEditor *ed = c->getBoxyLabel()->getCurrentTextEditor();
        ASSERT_NE(ed, nullptr);
        ed->setText(text, true);
        ed->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The editor hands Return on through a message.
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return !c->isEditing(); }, 1000));
    }
    // Hands over the log and leaves it empty, so a bare calls() is used to drop what came before.
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        out.swap(*client->calls);
        return out;
    }

    ShownPatcher shown;
    juce::Component host;
    PatcherComponent *canvas = nullptr;
    object *box = nullptr;
    jdataview *view = nullptr;
    Client *client = nullptr;
    jcolumn *name = nullptr, *cellColumn = nullptr;
    DataViewComponent *component = nullptr;
    std::vector<Row> rows;
    // Starts at the present and is moved on by the mouse helper alone, so event times do not
    // depend on how fast the test runs.
    juce::int64 time = juce::Time::currentTimeMillis();
    decltype(DesktopHooks::modal_text_edit) savedEdit = nullptr;
};

using Calls = std::vector<std::string>;

// Before the point the step is 1. From the point on it is 0.1 divided by the place of the decimal:
// 0.1 for the 3, 0.05 for the 4 and 1/30 for the 5, with the point itself counting as the first
// place.
TEST(BoxyLabelSteps, TheDigitPressedSetsTheFloatStep)
{
    const juce::Font font(14.0f);
    const juce::String text = "12.345";
    float x = 3.0f;  // the borders
    std::vector<double> steps;
    for (int i = 0; i < text.length(); ++i) {
        const float w = font.getStringWidthFloat(juce::String::charToString(text[i]));
        // Probes the middle of each character, so small differences in measured width do not push
        // the position into a neighbour.
        steps.push_back(BoxyLabel::incrementFor(text, font, 3, x + w / 2));
        x += w;
    }
    const std::vector<double> expected = {1, 1, 0.1, 0.1, 0.05, 1.0 / 30};
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_DOUBLE_EQ(steps[i], expected[i]) << "character " << i;
    EXPECT_DOUBLE_EQ(BoxyLabel::incrementFor(text, font, 3, x + 5), 0.01) << "past the text";
    EXPECT_DOUBLE_EQ(BoxyLabel::incrementFor(text, font, 3, 1.0f), 1.0) << "on the border";
    // Text without a point does not get a step of 1: the press at 5 pixels is over the first digit
    // and still gives 0.01.
    EXPECT_DOUBLE_EQ(BoxyLabel::incrementFor("12", font, 3, 5.0f), 0.01) << "no point";
}

TEST(BoxyLabelParts, TheFilterRefusesItsCharactersAndTheButtonFontFollowsItsHeight)
{
    BoxyLabel::DisallowedCharactersInputFilter filter("/:");
    juce::TextEditor ed;
    EXPECT_EQ(filter.filterNewText(ed, "a/b:c"), "abc");
    // An empty set of characters refuses nothing, so the slash and the colon pass.
    BoxyLabel::DisallowedCharactersInputFilter none("");
    EXPECT_EQ(none.filterNewText(ed, "a/b:c"), "a/b:c");

    BoxyTextButton::BoxyTextButtonLookAndFeel look;
    BoxyTextButton button("choose", "");
    // A height of 20 gives 12 points while 40 gives 15 and not 24, so the size stops growing with
    // the height.
    for (const auto &[height, font] : {std::pair{20, 12.0f}, std::pair{40, 15.0f}}) {
        button.setSize(60, height);
        const juce::Font f = look.getTextButtonFont(button, height);
        EXPECT_NEAR(jfont_size_of(f), font, 1e-3) << height;
        EXPECT_TRUE(f.isBold());
    }
}

TEST_F(GuiTableLabelCells, ReturnSendsTheTextAsEachOptionAsks)
{
    // One row per option pattern. With 0 or 0x1 the whole typed text becomes one symbol, and
    // 0x4000 added to 0x1 makes it a string object. With 0x80 or 0x8000 the typed numbers are
    // followed by the unit of the old value, so "20" over "10 ms" sends 20 and ms. Empty text
    // there gives a begin and an end with no write between them.
    struct Case {
        long options;
        std::string value, typed;
        Calls sent;
    } cases[] = {
        {0, "x", "a 1 2.5", {"begin", "set sym:a 1 2.5", "end"}},
        {0x1, "x", "a b", {"begin", "set sym:a b", "end"}},
        {0x4000 | 0x1, "x", "a b", {"begin", "set string:a b", "end"}},
        {0x80, "10 ms", "20", {"begin", "set 20 sym:ms", "end"}},
        {0x8000, "10 ms", "1 2", {"begin", "set 1 2 sym:ms", "end"}},
        {0x80, "10 ms", "", {"begin", "end"}},
    };
    std::vector<Row> given;
    // Rows are added in the order of the cases, so the index of a case is also its row.
    for (const Case &c : cases) given.push_back({"t", c.value, JCOLUMN_COMPONENT_TEXTLABEL, c.options});
    fill(given);
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto *cell = cellOf<LabelCustomComponent>(static_cast<int>(i));
        ASSERT_NE(cell, nullptr) << i;
        calls();
        typeAndReturn(cell, cases[i].typed);
        EXPECT_EQ(calls(), cases[i].sent) << "options " << cases[i].options;
        EXPECT_FALSE(cell->isEditing());
    }
    auto *unit = cellOf<LabelCustomComponent>(3);
    // Reads the cell again from the client, which kept "20 ms" when the write arrived.
    unit->setState();
    EXPECT_EQ(unit->getBoxyLabel()->getText(), "20") << "the label shows the number, the unit beside it";
}

TEST_F(GuiTableLabelCells, AUnitValueKeepsFifteenTypedAtomsAndTheUnitWithAWarning)
{
    fill({{"t", "1 ms", JCOLUMN_COMPONENT_TEXTLABEL, 0x80}});
    ConsoleCapture capture;
    juce::String typed;
    // Twenty numbers are typed, five more than fit beside the unit.
    for (int i = 1; i <= 20; ++i) typed << i << " ";
    typeAndReturn(cellOf<LabelCustomComponent>(0), typed);
    const Calls sent = calls();
    ASSERT_EQ(sent.size(), 3u);
    // The unit is kept at the cost of the typed atoms: 15 numbers and one symbol make 16, and the
    // numbers 16 to 20 are gone.
    EXPECT_EQ(sent[1], "set 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 sym:ms");
    ASSERT_EQ(capture.texts().size(), 1u);
    EXPECT_NE(capture.texts()[0].find("cut to 15"), std::string::npos) << capture.texts()[0];
}

TEST_F(GuiTableLabelCells, DoubleClickEditsUnlessRefusedOrNotEditable)
{
    // Three reasons in turn: a plain label that opens, one whose 0x400 option refuses the double
    // click, and one whose client says it is not editable.
    fill({{"a", "a", JCOLUMN_COMPONENT_TEXTLABEL, 0},
          {"b", "b", JCOLUMN_COMPONENT_TEXTLABEL, 0x400},
          {"c", "c", JCOLUMN_COMPONENT_TEXTLABEL, 0, {}, {}, {}, -1, {}, {}, false}});
    const bool expected[] = {true, false, false};
    for (int r = 0; r < 3; ++r) {
        auto *cell = cellOf<LabelCustomComponent>(r);
        ASSERT_NE(cell, nullptr);
        const juce::Point<float> at =
            inHost(*cell->getBoxyLabel(), cell->getBoxyLabel()->getLocalBounds().getCentre());
        mouse(at, false, 600);
        mouse(at, true, 600);
        mouse(at, false);
        // The second press comes 50 milliseconds after the release, close enough for a double
        // click. The 600 before the first press keeps it apart from the row before.
        mouse(at, true, 50);
        mouse(at, false);
        EXPECT_EQ(cell->isEditing(), expected[r]) << "row " << r;
        // Passing true throws away the editor's content, so nothing is sent and the next row
        // starts with no open editor.
        if (expected[r]) cell->getBoxyLabel()->hideEditor(true);
    }
}

TEST_F(GuiTableLabelCells, ALabelReplacedWhileEditingSendsNothingAndLeavesNoEditingCell)
{
    fill({{"t", "x", JCOLUMN_COMPONENT_TEXTLABEL, 0}});
    auto *cell = cellOf<LabelCustomComponent>(0);
    cell->edit();
    ASSERT_TRUE(cell->isEditing());
    // Leaves uncommitted text in the editor, so a label that committed on being removed would show
    // up in the log.
    cell->getBoxyLabel()->getCurrentTextEditor()->setText("typed", false);
    calls();
    // The client now answers another kind for the row, and the update below swaps the label for a
    // check box. The cell pointer must not be used after that.
    rows[0].kind = JCOLUMN_COMPONENT_CHECKBOX;
    table().updateContent();
    EXPECT_NE(cellOf<CheckBoxCustomComponent>(0), nullptr);
    EXPECT_EQ(component->getCellTextEditor(), nullptr);
    EXPECT_TRUE(calls().empty());
}

TEST_F(GuiTableLabelCells, TheEditorRefusesTheViewsCharacters)
{
    // Both rows have a client that names the same characters, but the second lacks option 0x2000.
    // It keeps "a/b:c", which shows that the option and not the answer turns the filter on.
    fill({{"t", "x", JCOLUMN_COMPONENT_TEXTLABEL, 0x2000, {}, {}, {}, -1, {}, "/:"},
          {"u", "x", JCOLUMN_COMPONENT_TEXTLABEL, 0, {}, {}, {}, -1, {}, "/:"}});
    for (const auto &[row, expected] : {std::pair{0, "abc"}, std::pair{1, "a/b:c"}}) {
        auto *cell = cellOf<LabelCustomComponent>(row);
        cell->edit();
        juce::TextEditor *ed = cell->getBoxyLabel()->getCurrentTextEditor();
        ASSERT_NE(ed, nullptr);
        ed->setText("");
        // Inserted at the caret and not set as a whole, because the editor runs its input filter
        // on inserted text and setText goes round it.
        ed->insertTextAtCaret("a/b:c");
        EXPECT_EQ(ed->getText(), expected);
        cell->getBoxyLabel()->hideEditor(true);
    }
}

// Both drag options are set here and the steps are whole numbers, so 0x200 wins over 0x100.
TEST_F(GuiTableLabelCells, AnIntegerDragStepsOnePerPixelWithThePointerHiddenAndPutBack)
{
    fill({{"t", "5", JCOLUMN_COMPONENT_TEXTLABEL, 0x200 | 0x100}});
    auto *cell = cellOf<LabelCustomComponent>(0);
    BoxyLabel *label = cell->getBoxyLabel();
    const juce::Point<float> start = inHost(*label, label->getLocalBounds().getCentre());
    mouse(start, false, 600);
    mouse(start, true, 600);
    EXPECT_TRUE(label->isDragging());
    EXPECT_EQ(label->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NoCursor));
    // Each event moves one pixel up and raises the value by 1, so the writes run from 6 to 35.
    for (int i = 1; i <= 30; ++i) mouse(start.translated(0, static_cast<float>(-i)), true);
    mouse(start.translated(0, -30), false);
    const Calls sent = calls();
    // One begin, 30 writes and one end: the whole drag is a single change, and the release adds no
    // write.
    ASSERT_EQ(sent.size(), 32u);
    EXPECT_EQ(sent.front(), "begin");
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(sent[static_cast<size_t>(i)], "set " + std::to_string(5 + i));
    EXPECT_EQ(sent.back(), "end");
    ASSERT_FALSE(g_pointerMoves.empty());
    // Compared in screen coordinates, as those are what the pointer mover receives.
    EXPECT_EQ(g_pointerMoves.back(), host.localPointToGlobal(start.toInt())) << "back where it was pressed";
    EXPECT_NE(label->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NoCursor));
}

TEST_F(GuiTableLabelCells, ADragNearTheScreensEdgeRecentresThePointerWithoutAJump)
{
    fill({{"t", "0", JCOLUMN_COMPONENT_TEXTLABEL, 0x200}});
    BoxyLabel *label = cellOf<LabelCustomComponent>(0)->getBoxyLabel();
    const juce::Point<float> start = inHost(*label, label->getLocalBounds().getCentre());
    const juce::Point<int> screenStart = host.localPointToGlobal(start.toInt());
    const juce::Rectangle<int> user =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(screenStart)->userArea;
    // The middle of the display's user area after 10 pixels are taken off each side. A pointer
    // that enters this border is sent back to the centre.
    const juce::Point<int> centre(user.getX() + 10 + (user.getWidth() - 20) / 2,
                                  user.getY() + 10 + (user.getHeight() - 20) / 2);
    mouse(start, false, 600);
    mouse(start, true, 600);
    // Up to 5 pixels below the top of the screen: within the margin.
    const float up = static_cast<float>(screenStart.y - user.getY() - 5);
    // One large move that ends 5 pixels below the top of the user area, inside the 10 pixel
    // border.
    mouse(start.translated(0, -up), true);
    ASSERT_EQ(g_pointerMoves.size(), 1u);
    EXPECT_EQ(g_pointerMoves[0], centre);
    // The next move is measured from the centre.
    mouse(host.getLocalPoint(nullptr, centre.translated(0, -2)).toFloat(), true);
    mouse(host.getLocalPoint(nullptr, centre.translated(0, -2)).toFloat(), false);
    const Calls sent = calls();
    EXPECT_EQ(sent, (Calls{"begin", "set " + std::to_string(static_cast<int>(up)),
                           "set " + std::to_string(static_cast<int>(up) + 2), "end"}));
}

TEST_F(GuiTableLabelCells, WhichOptionsDragAndHow)
{
    // 0x100 and 0x80 each turn on a float drag, 0x200 an integer one that also wins over 0x80, and
    // 0x8000 alone gives a unit without dragging.
    const struct {
        long options;
        bool drags, asFloat;
    } cases[] = {
        {0, false, false},      {0x100, true, true},  {0x80, true, true},
        {0x8000, false, false}, {0x200, true, false}, {0x200 | 0x80, true, false},
    };
    std::vector<Row> given;
    for (const auto &c : cases) given.push_back({"t", "1 ms", JCOLUMN_COMPONENT_TEXTLABEL, c.options});
    fill(given);
    for (size_t i = 0; i < std::size(cases); ++i) {
        BoxyLabel *label = cellOf<LabelCustomComponent>(static_cast<int>(i))->getBoxyLabel();
        EXPECT_EQ(label->dragEnabled, cases[i].drags) << "options " << cases[i].options;
        // The float flag is looked at just for labels that drag, as it has no part to play in the
        // others.
        if (cases[i].drags) {
            EXPECT_EQ(label->dragFloat, cases[i].asFloat) << "options " << cases[i].options;
        }
    }
}

TEST_F(GuiTableLabelCells, AFloatDragStepsByTheDigitPressed)
{
    fill({{"12.345", "12.345", JCOLUMN_COMPONENT_TEXTLABEL, 0x100}});
    BoxyLabel *label = cellOf<LabelCustomComponent>(0)->getBoxyLabel();
    const juce::Font font = label->getLookAndFeel().getLabelFont(*label);
    const juce::BorderSize<int> border = label->getBorderSize();
    // The middle of the 4.
    float x = static_cast<float>(border.getLeft() + border.getRight());
    for (juce::juce_wchar c : {'1', '2', '.', '3'})
        x += font.getStringWidthFloat(juce::String::charToString(c));
    x += font.getStringWidthFloat("4") / 2;
    const juce::Point<float> start = inHost(*label, {juce::roundToInt(x), label->getHeight() / 2});
    mouse(start, false, 600);
    mouse(start, true, 600);
    // Two pixels in one event with a step of 0.05 add 0.1 to 12.345. One event makes one write,
    // hence three notes in all.
    mouse(start.translated(0, -2), true);
    mouse(start.translated(0, -2), false);
    const Calls sent = calls();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "set 12.445");
}

TEST_F(GuiTableLabelCells, TheUnitMenuTicksTheUnitAndSendsTheChoice)
{
    // Both rows show a unit, but only the first has a client that offers symbols to choose from.
    fill({{"t", "10 ms", JCOLUMN_COMPONENT_TEXTLABEL, 0x8000, {"ms", "s"}},
          {"u", "10 ms", JCOLUMN_COMPONENT_TEXTLABEL, 0x8000}});
    auto *cell = cellOf<LabelCustomComponent>(0);
    EXPECT_EQ(cell->getBoxyLabel()->getText(), "10");
    g_answer = 2;
    // Ten pixels from the right edge is over the unit beside the label and not over the number.
    click(inHost(*cell, {cell->getWidth() - 10, cell->getHeight() / 2}));
    ASSERT_EQ(g_menus.size(), 1u);
    EXPECT_EQ(g_menus[0], (std::vector<std::string>{"1:ms*", "2:s"}));
    Calls sent = calls();
    ASSERT_GE(sent.size(), 3u);
    // The chosen unit is sent together with the present number, as the value is the pair. Earlier
    // notes from the click are allowed, so the last three are compared.
    EXPECT_EQ(Calls(sent.end() - 3, sent.end()), (Calls{"begin", "set 10 sym:s", "end"}));

    auto *bare = cellOf<LabelCustomComponent>(1);
    click(inHost(*bare, {bare->getWidth() - 10, bare->getHeight() / 2}));
    EXPECT_EQ(g_menus.size(), 1u) << "no unit symbols, no menu";
    sent = calls();
    // The answer is still 2, so a menu opened by mistake would have led to a write. Other notes
    // are accepted.
    for (const std::string &s : sent) EXPECT_EQ(s.rfind("set", 0), std::string::npos) << s;
}

TEST_F(GuiTableLabelCells, ChoicesEndWithOtherWhichEditsAndLongMenusAreCut)
{
    std::vector<std::string> many;
    for (int i = 0; i < 600; ++i) many.push_back("c" + std::to_string(i));
    // The first row ticks nothing, which moves the tick to "Other...". The second ticks index 1,
    // which is "b". The third offers more items than the cell takes.
    fill({{"t", "b", JCOLUMN_COMPONENT_TEXTLABEL, 0x800, {}, {"a", "b"}},
          {"u", "b", JCOLUMN_COMPONENT_TEXTLABEL, 0x800, {}, {"a", "b"}, {}, 1},
          {"v", "b", JCOLUMN_COMPONENT_TEXTLABEL, 0x800, {}, many}});
    auto *cell = cellOf<LabelCustomComponent>(0);
    const juce::Point<float> outside = inHost(*cell, {cell->getWidth() - 5, cell->getHeight() / 2});
    // With two choices, "Other..." has the id 3. It opens the editor and is not sent as a value.
    g_answer = 3;
    click(outside);
    ASSERT_EQ(g_menus.size(), 1u);
    EXPECT_EQ(g_menus[0], (std::vector<std::string>{"1:a", "2:b", "3:Other...*"}));
    EXPECT_TRUE(cell->isEditing()) << "Other... opens the editor";
    cell->getBoxyLabel()->hideEditor(true);

    g_answer = 1;
    auto *ticked = cellOf<LabelCustomComponent>(1);
    click(inHost(*ticked, {ticked->getWidth() - 5, ticked->getHeight() / 2}));
    ASSERT_EQ(g_menus.size(), 2u);
    EXPECT_EQ(g_menus[1], (std::vector<std::string>{"1:a", "2:b*", "3:Other..."}));
    Calls sent = calls();
    EXPECT_EQ(Calls(sent.end() - 3, sent.end()), (Calls{"begin", "set sym:a", "end"}));

    // Dismisses the menus from here on, so only their contents matter.
    g_answer = 0;
    auto *longer = cellOf<LabelCustomComponent>(2);
    click(inHost(*longer, {longer->getWidth() - 5, longer->getHeight() / 2}));
    ASSERT_EQ(g_menus.size(), 3u);
    EXPECT_EQ(g_menus[2].size(), 513u) << "512 items and Other...";

    // A press held on the label opens the menu too.
    BoxyLabel *held = cell->getBoxyLabel();
    const juce::Point<float> onLabel = inHost(*held, held->getLocalBounds().getCentre());
    mouse(onLabel, false, 600);
    mouse(onLabel, true, 600);
    // The button is down and no further event comes, so the menu depends on the message loop
    // running while the press is held.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return g_menus.size() == 4u; }, 1000));
    mouse(onLabel, false);
    ASSERT_EQ(g_menus.size(), 4u);
    // The row still has its old value, since "Other..." was cancelled, so the menu equals the
    // first one with the tick on the same item.
    EXPECT_EQ(g_menus[3], g_menus[0]);

    // A press just after a click elsewhere closed the editor opens nothing.
    cell->edit();
    // This is the call a modal editor gets when the user clicks outside it. It closes the editor,
    // and the click that follows must not count as a request for the menu.
    cell->getBoxyLabel()->inputAttemptWhenModal();
    click(outside);
    EXPECT_EQ(g_menus.size(), 4u);
}

TEST_F(GuiTableLabelCells, ButtonsChooseFilesAndFoldersSetClearAndEdit)
{
    // With 0x10 the folder type alone brings up the folder chooser, and the folder type next to a
    // file type brings up the file dialog. With 0x10000 the folder type alone still leads to the
    // file dialog, as the third row shows.
    const uint32_t fold = RUV_FOURCC('f', 'o', 'l', 'd'), text = RUV_FOURCC('T', 'E', 'X', 'T');
    fill({{"a", "", JCOLUMN_COMPONENT_TEXTLABEL, 0x8 | 0x10, {}, {}, {}, -1, {fold}},
          {"b", "", JCOLUMN_COMPONENT_TEXTLABEL, 0x8 | 0x10, {}, {}, {}, -1, {fold, text}},
          {"", "", JCOLUMN_COMPONENT_TEXTLABEL, 0x8 | 0x10000, {}, {}, {}, -1, {fold}},
          {"d", "", JCOLUMN_COMPONENT_TEXTLABEL, 0x8 | 0x40},
          {"e", "", JCOLUMN_COMPONENT_TEXTLABEL, 0x8 | 0x20000}});
    // Zeroed first, so the entries that are not set below stay null.
    dialog_provider provider{};
    provider.openfile = &dlg_open;
    provider.choosefolder = &dlg_folder;
    dialog_setprovider(&provider);
    g_dialogs.clear();
    g_dialogFolder = path_tempfolder();
    ASSERT_NE(g_dialogFolder, 0);
    char folderName[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(g_dialogFolder, "", folderName), 0);
    char fileName[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(g_dialogFolder, "picked.txt", fileName), 0);

    const struct {
        int row;
        std::string caption, dialog;
        Calls sent;
    } cases[] = {
        {0, "choose", "folder", {"begin", std::string("set sym:") + folderName, "end"}},
        {1, "choose", "open 2", {"begin", std::string("set sym:") + fileName, "end"}},
        {2, "set", "open 1", {"begin", std::string("set sym:") + fileName, "end"}},
    };
    for (const auto &c : cases) {
        auto *cell = cellOf<LabelCustomComponent>(c.row);
        ASSERT_NE(cell->getButton(), nullptr);
        EXPECT_EQ(cell->getButton()->getButtonText().toStdString(), c.caption);
        EXPECT_EQ(cell->getButtonWidth(), 60);
        calls();
        // triggerClick posts a message and returns, so the dialog appears only once the loop runs.
        cell->getButton()->triggerClick();
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return !g_dialogs.empty(); }, 1000));
        EXPECT_EQ(g_dialogs.back(), c.dialog) << "row " << c.row;
        // Emptied in each round, because the wait above ends as soon as the log holds something.
        g_dialogs.clear();
        EXPECT_EQ(calls(), c.sent) << "row " << c.row;
    }
    // Once the cell shows a file, "set" reads "clear" and empties it; a cancelled
    // dialog sends nothing.
    rows[2].text = "somefile";
    auto *setClear = cellOf<LabelCustomComponent>(2);
    setClear->setState();
    EXPECT_EQ(setClear->getButton()->getButtonText(), "clear");
    setClear->getButton()->triggerClick();
    // Waits on the client's log this time, as clearing opens no dialog.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !client->calls->empty(); }, 1000));
    EXPECT_EQ(calls(), (Calls{"begin", "set ", "end"})) << "no atoms";
    g_dialogCancels = true;
    // Empties the label directly and without a notice, so the next click opens the dialog again
    // and does not clear.
    setClear->getBoxyLabel()->setText("", juce::dontSendNotification);
    setClear->getButton()->triggerClick();
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !g_dialogs.empty(); }, 1000));
    EXPECT_TRUE(calls().empty());
    // SetUp does not reset this global, so it has to be put back here.
    g_dialogCancels = false;

    desktop_hooks().modal_text_edit = &fake_modal_edit;
    auto *editCell = cellOf<LabelCustomComponent>(3);
    EXPECT_EQ(editCell->getButton()->getButtonText(), "edit");
    EXPECT_EQ(editCell->getButtonWidth(), 40);
    for (long answer : {0L, 1L}) {
        g_editAnswer = answer;
        // The hook fills this in on each call, so emptying it makes the wait below see the present
        // round and not the last one.
        g_editCaption.clear();
        editCell->getButton()->triggerClick();
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return !g_editCaption.empty(); }, 1000));
        // The prompt is the client's description of the cell and the text is what the cell shows,
        // which is "d" in both.
        EXPECT_EQ(g_editCaption, "about d|d");
        if (answer)
            EXPECT_EQ(calls(), (Calls{"begin", "set sym:from sym:editor", "end"}));
        else
            EXPECT_TRUE(calls().empty()) << "a cancelled editor changes nothing";
    }

    auto *scan = cellOf<LabelCustomComponent>(4);
    EXPECT_EQ(scan->getButton()->getButtonText(), "scan");
    scan->getButton()->triggerClick();
    ASSERT_TRUE(
        ruvtest::run_loop_until([&] { return scan->getBoxyLabel()->getText() == "scanning..."; }, 1000));
}

TEST_F(GuiTableLabelCells, ThePointerOverALabelCellIsNotReported)
{
    // The check box row is there for contrast: it shows that hovering is reported at all, so the
    // -1 for the label means something.
    fill({{"t", "x", JCOLUMN_COMPONENT_TEXTLABEL, 0}, {"u", "1", JCOLUMN_COMPONENT_CHECKBOX, 0}});
    for (int row : {0, 1}) {
        juce::Component *cell = table().getCellComponent(static_cast<int>(jcolumn_getid(cellColumn)), row);
        ASSERT_NE(cell, nullptr);
        mouse(inHost(*cell, cell->getLocalBounds().getCentre()), false);
        // Shifted by one pixel so that the second event is a real move and not a repeat of the
        // same position.
        mouse(inHost(*cell, cell->getLocalBounds().getCentre().translated(1, 0)), false);
        EXPECT_EQ(component->getHoverRow(), row == 0 ? -1 : 1) << "row " << row;
    }
}

// ---- menu cells ----------------------------------------------------------------------------------

TEST_F(GuiTableLabelCells, MenuCellsShowTheViewsItemsAndSendTheChoiceOrItsIndex)
{
    // The separator takes up an id although it shows none, so "two" is item 3. The ticked index 2
    // counts from 0 and includes the separator too, and the last flag disables "three".
    fill({{"a", "two", JCOLUMN_COMPONENT_MENU, 0, {}, {"one", "-", "two", "three"}, {1, 1, 1, 0}, 2},
          {"b", "1", JCOLUMN_COMPONENT_MENU, 0x1, {}, {"x", "y"}, {}, 1},
          {"c", "one", JCOLUMN_COMPONENT_MENU, 0, {}, {"one"}},
          {"d", "9", JCOLUMN_COMPONENT_MENU, 0x1 | 0x1000, {}, {"x", "y"}}});
    g_answer = 1;
    auto *plain = cellOf<MenuCustomComponent>(0);
    ASSERT_NE(plain, nullptr);
    click(inHost(*plain, plain->getLocalBounds().getCentre()));
    ASSERT_EQ(g_menus.size(), 1u);
    EXPECT_EQ(g_menus[0], (std::vector<std::string>{"1:one", "-", "3:two*", "4:three!"}));
    EXPECT_EQ(calls(), (Calls{"begin", "set sym:one", "end"}));

    // Option 0x1 sends the position counted from 0 and not the text, so menu id 2 goes out as 1.
    g_answer = 2;
    auto *index = cellOf<MenuCustomComponent>(1);
    EXPECT_TRUE(index->returnKeyPressed());
    EXPECT_EQ(g_menus.back(), (std::vector<std::string>{"1:x", "2:y*"}));
    EXPECT_EQ(calls(), (Calls{"begin", "set 1", "end"}));

    g_answer = 0;
    auto *single = cellOf<MenuCustomComponent>(2);
    single->returnKeyPressed();
    EXPECT_EQ(g_menus.size(), 2u) << "fewer than two items open nothing";
    auto *disabled = cellOf<MenuCustomComponent>(3);
    EXPECT_FALSE(disabled->isEnabled());
    // With 0x1000 the cell is disabled. It still reports the key as handled but opens no menu.
    EXPECT_TRUE(disabled->returnKeyPressed());
    EXPECT_EQ(g_menus.size(), 2u);
    g_answer = 0;
    index->returnKeyPressed();
    EXPECT_TRUE(calls().empty()) << "a dismissed menu sends nothing, not even begin-change";
}

TEST_F(GuiTableLabelCells, FontMenuIdsMapToTheRecentAndFavouriteFonts)
{
    fill({{"a", "Beta", JCOLUMN_COMPONENT_MENU, 0x2},
          {"b", "Beta", JCOLUMN_COMPONENT_MENU, 0x2 | 0x20 | 0x10}});
    forget_fontpanel();
    // A local guard, so the fonts are forgotten on leaving the test even when an assertion returns
    // early.
    struct Forget {
        ~Forget() { forget_fontpanel(); }
    } forget;
    // Added out of alphabetical order, so the sorted check below has something to prove.
    fontpanel_addrecent(S("Gamma"));
    fontpanel_addrecent(S("Alpha"));
    fontpanel_addfavorite(S("Delta"));
    auto *font = cellOf<MenuCustomComponent>(0);
    auto *clearing = cellOf<MenuCustomComponent>(1);
    juce::PopupMenu menu;
    int headers = -1;
    const int ticked = clearing->populateFontMenu(menu, S("Beta"), headers);
    const std::vector<symbol *> &recent = clearing->getRecentFonts();
    auto at = std::find(recent.begin(), recent.end(), S("Beta"));
    ASSERT_NE(at, recent.end()) << "the current font joins the recent ones";
    EXPECT_TRUE(std::is_sorted(recent.begin(), recent.end(),
                               [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; }));
    // With Alpha, Beta and Gamma as recent fonts, Beta is at index 1 and the result is 3 + 1 + 1 =
    // 5. Its menu id would be 4, so the returned position is one higher, matching the one header
    // counted below.
    EXPECT_EQ(ticked, 3 + static_cast<int>(at - recent.begin()) + 1);
    EXPECT_EQ(headers, 1);

    // Recent fonts start at id 2 in the plain cell and at 3 in the one with "Clear", which takes 2
    // for itself and sends an empty symbol. Favourites start at 1000 in either layout.
    struct Case {
        MenuCustomComponent *cell;
        int id;
        std::string sent;
    } cases[] = {
        {font, 2, "set sym:" + std::string(recent[0]->name)},
        {clearing, 3, "set sym:" + std::string(recent[0]->name)},
        {clearing, 2, "set sym:"},
        {font, 1000, "set sym:" + std::string(clearing->getFavoriteFonts()[0]->name)},
    };
    for (const Case &c : cases) {
        g_answer = c.id;
        c.cell->returnKeyPressed();
        const Calls expected = c.sent.empty() ? Calls{"begin", "end"} : Calls{"begin", c.sent, "end"};
        EXPECT_EQ(calls(), expected) << "id " << c.id;
    }
    // Gives the row a font that is not a favourite yet. Adding it changes the favourites and not
    // the cell, so the log has a begin and an end with no write.
    rows[0].value = "Epsilon";
    g_answer = MenuCustomComponent::kAddFavoriteId;
    font->returnKeyPressed();
    EXPECT_EQ(calls(), (Calls{"begin", "end"}));
    EXPECT_TRUE(dictionary_hasentry(fontpanel_getfavorites(), S("Epsilon"))) << "2000 adds the current font";

    // The menu as shown: "Show Fonts" disabled with 0x10, no "Add ... to Favorites" for a
    // favourite.
    g_menus.clear();
    // Dismissed at once, as this part is about the items shown and not about a choice.
    g_answer = 0;
    clearing->returnKeyPressed();
    ASSERT_EQ(g_menus.size(), 1u);
    const std::vector<std::string> &shown = g_menus[0];
    EXPECT_EQ(shown[0], "1:Show Fonts!");
    EXPECT_EQ(shown[1], "2:Clear");
    for (const std::string &item : shown) EXPECT_EQ(item.find("to Favorites"), std::string::npos) << item;
}

}  // namespace
