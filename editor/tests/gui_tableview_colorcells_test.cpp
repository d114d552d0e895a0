// Colour cells of a table view shown by a box, driven with the toolkit's mouse events:
// what the swatch shows for three or four numbers and for a fill, the colour popup a
// click opens on a hidden colour well (kept out of the document), the begin-change,
// value and end-change reports of a pick and of a drag in the popup, the click on the
// table that closes it, and colours dropped on the cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "editor/tableview/colorcell.h"
#include "editor/tableview/dataviewcomponent.h"
#include "editor/tableview/jdataview_internal.h"
#include "graphics/colour/colorpopup_internal.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/colorpopup.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "tableview_support.h"

namespace {

using editortest::ShownPatcher;

symbol *S(const char *s)
{
    return gensym(s);
}

// The swatch boxes the popup is made of come from their bundle, found beside the tests.
void load_swatches()
{
    // The static runs the lambda once per process, so the bundle is loaded a single time. A
    // failure is remembered too, and the assertion below then reports it again in every test that
    // comes here.
    static const bool loaded = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0) return false;
        path_addpath(bundles, 0, 0);
        return external_load("swatchkit.rvq", bundles, nullptr) == 0;
    }();
    ASSERT_TRUE(loaded) << "the swatch bundle in " << RUV_BUNDLES_DIR;
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A row: its name and the atoms of its colour cell (a dictionary atom for a fill).
struct Row {
    std::string text;
    std::vector<atom> value;
};

// The object behind the table's client. The header `ob` stays the first member because the toolkit
// allocates and addresses the struct as an object. The log is held by pointer because object_alloc
// runs no C++ constructors: client_new makes it and c_free deletes it.
struct Client {
    object ob;
    std::vector<std::string> *calls;
};

ruvclass *g_client = nullptr;

// A row id is the address of an element of the fixture's `rows`, as passed to jdataview_addrow, so
// that vector must not be resized while the view can still ask about its rows.
Row &row_of(void *rowid)
{
    return *static_cast<Row *>(rowid);
}

void c_text(Client *, symbol *, void *rowid, char *text, long maxlen)
{
    std::snprintf(text, static_cast<size_t>(maxlen), "%s", row_of(rowid).text.c_str());
}

// On entry `argc` is the room in `argv`, on return the number of atoms written. A longer value is
// cut to the room given, and an empty one gives 0.
void c_value(Client *, symbol *, void *rowid, long *argc, atom *argv)
{
    const std::vector<atom> &v = row_of(rowid).value;
    const long n = std::min(*argc, static_cast<long>(v.size()));
    for (long i = 0; i < n; ++i) argv[i] = v[static_cast<size_t>(i)];
    *argc = n;
}

std::string values_text(long argc, atom *argv)
{
    std::string out;
    for (long i = 0; i < argc; ++i) {
        char n[32];
        if (atom_gettype(argv + i) == atomtype_obj) {
            auto *d = static_cast<dictionary *>(atom_getobj(argv + i));
            t_fillspec f{};
            fillspec_fromdictionary(d, &f);
            std::snprintf(n, sizeof n, " fill %.2f %.2f %.2f", f.color.red, f.color.green, f.color.blue);
        } else {
            std::snprintf(n, sizeof n, " %.2f", atom_getfloat(argv + i));
        }
        out += n;
    }
    return out;
}

// A fill comes as a new dictionary, which the client takes.
void c_setvalue(Client *x, symbol *, void *rowid, long argc, atom *argv)
{
    // The text is made first, as the loop below frees the dictionaries it is read from. The row
    // itself isn't updated, so c_value goes on answering with the value the test gave.
    x->calls->push_back("setvalue " + row_of(rowid).text + values_text(argc, argv));
    for (long i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) == atomtype_obj) object_free(atom_getobj(argv + i));
}

void c_begin(Client *x, symbol *, void *rowid)
{
    x->calls->push_back("beginchange " + row_of(rowid).text);
}

void c_end(Client *x, symbol *, void *rowid)
{
    x->calls->push_back("endchange " + row_of(rowid).text);
}

// Gives the same answer for every row, whatever its value. Whether a cell works with a plain
// colour or a fill therefore depends on the atoms c_value returns, not on this reply.
void c_rowcomp(Client *, symbol *, void *, long *kind, long *options, symbol **label)
{
    *kind = JCOLUMN_COMPONENT_COLOR;
    *options = 0;
    *label = S("bgcolor");
}

void c_selected(Client *x, symbol *, void *rowid)
{
    x->calls->push_back("selected " + row_of(rowid).text);
}

void c_free(Client *x)
{
    delete x->calls;
}

// Registers the class on the first call and reuses it from then on, as it outlives the single
// test. The names in the table are the messages the view sends, and those set on the column in
// SetUp must be spelled the same. Each returned client is freed by TearDown.
Client *client_new()
{
    if (!g_client) {
        g_client = class_new("tvcolorcellclient", nullptr, M(c_free), sizeof(Client), nullptr, 0);
        const std::pair<const char *, method> methods[] = {
            {"getcelltext", M(c_text)},  {"getcellvalue", M(c_value)}, {"setvalue", M(c_setvalue)},
            {"beginchange", M(c_begin)}, {"endchange", M(c_end)},      {"rowcomp", M(c_rowcomp)},
            {"selected", M(c_selected)},
        };
        for (const auto &[name, fn] : methods) class_addmethod(g_client, fn, name, atomtype_cant, 0);
        class_register(S("nobox"), g_client);
    }
    auto *x = static_cast<Client *>(object_alloc(g_client));
    x->calls = new std::vector<std::string>;
    return x;
}

std::vector<atom> floats(std::initializer_list<double> v)
{
    std::vector<atom> out;
    for (double d : v) {
        atom a;
        atom_setfloat(&a, d);
        out.push_back(a);
    }
    return out;
}

class GuiTableColourCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp still leads to TearDown, which recognises this
        // early exit by `view` being null.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        jpatcher_api_init();
        editorboxes_initclass();
        internals_initclass();
        load_swatches();
        tableviewtest::register_box();
        box = shown.box("@ruvclass tvtestbox @patching_rect 10. 10. 300. 200.");
        ASSERT_NE(box, nullptr);
        view = tableviewtest::box_view(box);
        client = client_new();
        jdataview_setclient(view, &client->ob);
        text = jdataview_addcolumn(view, S("text"), nullptr);
        jcolumn_setwidth(text, 120);
        cells = jdataview_addcolumn(view, S("cells"), nullptr);
        jcolumn_setwidth(cells, 120);
        // This names the message that asks which component a cell gets. The three names on the
        // next call are, in order, the ones for a new value, the start of a change and its end.
        jcolumn_setrowcomponentmsg(cells, S("rowcomp"));
        jcolumn_setvaluemsg(cells, S("setvalue"), S("beginchange"), S("endchange"));
        BoxComponent *bc = shown.component(box);
        ASSERT_NE(bc, nullptr);
        component = dynamic_cast<DataViewComponent *>(bc->getContainedComponent());
        ASSERT_NE(component, nullptr);
        component->setSize(300, 200);
        // The view answers by writing its component through the pointer passed here.
        object_method(shown.view(), S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(60, 60, 400, 300);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        // Being on the desktop gives `host` the native peer that press() feeds with events. It has
        // to be there, and showing, before any test clicks.
        host.addToDesktop(0);
        host.setVisible(true);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host.isShowing(); }));
        // Counted once the table's own box is in the patcher, so a later difference can only come
        // from something the popup added.
        boxesBefore = jpatcher_get_count(shown.patcher());
    }
    void TearDown() override
    {
        if (!view) return;
        // press() writes this static, which the whole process shares, so it is cleared for the
        // next test.
        juce::ModifierKeys::currentModifiers = {};
        host.removeChildComponent(canvas);
        host.removeFromDesktop();
        // The view lets go of the client before the client is freed. The loop then runs briefly to
        // deliver what is still pending, and only after that are the dictionaries in the rows
        // freed. Those belong to the test, unlike the new ones passed to c_setvalue.
        jdataview_setclient(view, nullptr);
        object_free(client);
        ruvtest::run_loop(50);
        for (Row &r : rows)
            for (atom &a : r.value)
                if (atom_gettype(&a) == atomtype_obj) object_free(atom_getobj(&a));
    }
    HierarchicalTableListBox &table() { return *component->getTable(); }
    // Moves the rows into the fixture before handing out their addresses, since the view keeps
    // these as row ids. Call it once per test: a second call would replace the storage the first
    // ids point into.
    void fill(std::vector<Row> given)
    {
        rows = std::move(given);
        for (Row &r : rows) jdataview_addrow(view, &r);
        table().updateContent();
        ruvtest::run_loop(50);
    }
    // Gives null when the cell has no component or one of another type, which is why the tests
    // assert on the result before using it.
    ColorCustomComponent *cellOf(int row)
    {
        return dynamic_cast<ColorCustomComponent *>(
            table().getCellComponent(static_cast<int>(jcolumn_getid(cells)), row));
    }
    juce::Point<float> centreOf(jcolumn *c, int row)
    {
        const juce::Rectangle<int> r = table().getCellPosition(static_cast<int>(jcolumn_getid(c)), row, true);
        return host.getLocalPoint(&table(), r.getCentre()).toFloat();
    }
    // Aims 20 pixels in from the cell's left edge at half its height, in the coordinates of
    // `host`. The swatch starts 4 pixels in and is at most 100 wide, so the point lies on it.
    juce::Point<float> swatchOf(int row)
    {
        const juce::Rectangle<int> r =
            table().getCellPosition(static_cast<int>(jcolumn_getid(cells)), row, true);
        return host.getLocalPoint(&table(), r.getTopLeft().translated(20, r.getHeight() / 2)).toFloat();
    }
    // Sends one mouse event through the peer with an invented time. A press comes 500 ms after the
    // event before it and a release or move 20 ms after, so successive clicks are 540 ms apart and
    // aren't joined into a double click, however fast the test runs.
    void press(juce::Point<float> at, bool down)
    {
        using Mods = juce::ModifierKeys;
        time += down ? 500 : 20;
        const Mods mods = down ? Mods(Mods::leftButtonModifier) : Mods();
        Mods::currentModifiers = mods;
        host.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods, 0.0f, 0.0f,
                                         time);
    }
    void click(juce::Point<float> at)
    {
        // The first event has no button down and only moves the mouse there, so the component
        // below already has the mouse when the press arrives.
        press(at, false);
        press(at, true);
        press(at, false);
        ruvtest::run_loop(50);
    }
    // Hands over the log and leaves it empty, so each check sees only what was reported since the
    // last call. Calling it without using the result discards earlier reports.
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        out.swap(*client->calls);
        return out;
    }
    // Sets the colour of the open popup from text through its Hex menu, so a popup must be open.
    // It overwrites the system clipboard.
    void paste(const char *colour)
    {
        systemclip_puttext(colour, static_cast<long>(std::strlen(colour)));
        colorpopup_choose(colorpopup_current(), ColorPopupMenu::Hex, 3);
    }

    ShownPatcher shown;
    juce::Component host;
    PatcherComponent *canvas = nullptr;
    object *box = nullptr;
    jdataview *view = nullptr;
    Client *client = nullptr;
    jcolumn *text = nullptr, *cells = nullptr;
    DataViewComponent *component = nullptr;
    std::vector<Row> rows;
    long boxesBefore = 0;
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST_F(GuiTableColourCells, ThreeNumbersShowOpaqueAndFourAHalfTransparentSplitAlongTheRisingDiagonal)
{
    fill({{"red", floats({1, 0, 0})}, {"half", floats({1, 0, 0, 0.5})}, {"two", floats({0, 1})}});
    ASSERT_NE(cellOf(0), nullptr);
    EXPECT_EQ(cellOf(0)->getColour(), juce::Colour(255, 0, 0));
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(cellOf(1)->getColour().getAlpha(), 128);
    EXPECT_EQ(cellOf(2)->getColour(), juce::Colours::transparentBlack)
        << "two numbers leave the swatch as it was";
    ColorCustomComponent &half = *cellOf(1);
    const juce::Image image = half.createComponentSnapshot(half.getLocalBounds());
    ruvtest::write_picture(image, "tableview_colorcell_half.png");
    // Size of the swatch inside its margins. In a cell 120 by 20, w is min(112, 100) = 100 and h
    // is 14, which puts the centre at (54, 10) and the two samples at (50, 6) and (58, 14). Both
    // lie h / 3 from the centre towards opposite corners, so they fall on either side of the
    // rising diagonal.
    const int w = std::min(half.getWidth() - 8, 100), h = half.getHeight() - 6;
    const juce::Colour upperLeft = image.getPixelAt(4 + w / 2 - h / 3, 3 + h / 2 - h / 3);
    const juce::Colour lowerRight = image.getPixelAt(4 + w / 2 + h / 3, 3 + h / 2 + h / 3);
    // Half transparent red over black is (0.5, 0, 0) and over white (1, 0.5, 0.5). The tolerance
    // also covers alpha being 128 / 255 and not exactly 0.5.
    EXPECT_NEAR(upperLeft.getFloatRed(), 0.5f, 0.05f) << "red over black above the diagonal";
    EXPECT_NEAR(upperLeft.getFloatGreen(), 0.0f, 0.05f);
    EXPECT_NEAR(lowerRight.getFloatRed(), 1.0f, 0.05f) << "red over white below it";
    EXPECT_NEAR(lowerRight.getFloatGreen(), 0.5f, 0.05f);
}

TEST_F(GuiTableColourCells, APickSendsOneChangeAndADragInThePopupOneBeginManyValuesOneEnd)
{
    fill({{"a", floats({1, 0, 0, 1})}});
    ColorCustomComponent *cell = cellOf(0);
    ASSERT_NE(cell, nullptr);
    click(swatchOf(0));
    ASSERT_NE(colorpopup_current(), nullptr);
    EXPECT_TRUE(cell->isPopupOpen());
    EXPECT_EQ(cell->getColourPopup(), colorpopup_current());
    EXPECT_EQ(component->popupCell, cell);
    ASSERT_NE(component->getClickScreen(), nullptr);
    ASSERT_NE(cell->getColourWell(), nullptr);
    EXPECT_NE(jbox_get_patcher(cell->getColourWell()), shown.patcher());
    EXPECT_EQ(jpatcher_get_count(shown.patcher()), boxesBefore)
        << "the hidden well is no box of the document";
    ColorPopupState s{};
    ASSERT_TRUE(colorpopup_getstate(colorpopup_current(), &s));
    EXPECT_EQ(s.flags, 0);
    EXPECT_NEAR(s.color.red, 1.0, 1e-9);
    // Drops whatever the opening click itself logged.
    calls();

    // A pick outside a transaction gets its own begin and end. The three numbers carry no alpha,
    // and the value is sent with alpha 1.
    paste("0 1 0");
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"beginchange a", "setvalue a 0.00 1.00 0.00 1.00", "endchange a"}));

    object *well = cell->getColourWell();
    // Stands in for the drag by sending the hidden well the notifications that frame one. Between
    // them each new colour is sent as a bare value, so two colours give two setvalue calls inside
    // a single begin and end.
    object_method(well, S("colornotify"), S("colorwell_begintransaction"));
    paste("0 0 1");
    paste("0 0 0.5");
    object_method(well, S("colornotify"), S("colorwell_endtransaction"));
    EXPECT_EQ(calls(), (std::vector<std::string>{"beginchange a", "setvalue a 0.00 0.00 1.00 1.00",
                                                 "setvalue a 0.00 0.00 0.50 1.00", "endchange a"}));
}

TEST_F(GuiTableColourCells, AClickOnTheTableClosesThePopupWithoutSelectingAndOnlyALaterClickReopens)
{
    fill({{"a", floats({1, 0, 0, 1})}, {"b", floats({0, 0, 1, 1})}});
    ColorCustomComponent *cell = cellOf(0);
    ASSERT_NE(cell, nullptr);
    click(swatchOf(0));
    ASSERT_NE(colorpopup_current(), nullptr);
    calls();
    // The screen covers the whole table and takes the press meant for a row.
    juce::Component *screen = component->getClickScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getBounds(), component->getLocalBounds());
    const juce::Point<float> row = centreOf(text, 1);
    // Shows that the screen is what lies under the mouse over row 1. The press is then built by
    // hand and given to it directly, so this check is what ties the call to a real click there.
    EXPECT_EQ(host.getComponentAt(row.toInt()), screen);
    const juce::Point<float> local = screen->getLocalPoint(&host, row);
    const juce::MouseEvent pressOnScreen(juce::Desktop::getInstance().getMainMouseSource(), local,
                                         juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                         juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, screen, screen,
                                         juce::Time::getCurrentTime(), local, juce::Time::getCurrentTime(), 1,
                                         false);
    screen->mouseDown(pressOnScreen);
    EXPECT_EQ(colorpopup_current(), nullptr);
    EXPECT_FALSE(cell->isPopupOpen());
    EXPECT_EQ(component->getClickScreen(), nullptr);
    EXPECT_EQ(component->popupCell, nullptr);
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "the click went to the screen, not to the rows";
    // The popup is gone at once, but the well is only released later from the message loop, so
    // this has to wait.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return cell->getColourWell() == nullptr; }))
        << "the well goes with its popup";

    // This click has to arrive within half a second of the close, so slow steps must not be put
    // before it. The wait after it runs in real time and takes the test past that limit.
    click(swatchOf(0));
    EXPECT_EQ(colorpopup_current(), nullptr) << "within half a second of closing";
    ruvtest::run_loop(550);
    click(swatchOf(0));
    EXPECT_NE(colorpopup_current(), nullptr);
    cell->hidePopup();
    EXPECT_EQ(colorpopup_current(), nullptr);
}

TEST_F(GuiTableColourCells, AFillCellOpensTheGradientPopupAndSendsFillsBack)
{
    dictionary *d = dictionary_new();
    t_fillspec f{};
    // A plain colour and no gradient, yet the gradient's colours and proportion are filled in as
    // well, so the dictionary describes a complete fill.
    f.gradient = 0;
    f.color = {0, 1, 0, 1};
    f.color1 = {1, 1, 1, 1};
    f.color2 = {0, 0, 0, 1};
    f.proportion = 0.5;
    fillspec_setdictionary(&f, d);
    atom a;
    atom_setobj(&a, d);
    // The row now holds the dictionary, and TearDown frees it with the rows.
    fill({{"f", {a}}});
    ColorCustomComponent *cell = cellOf(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isFillMode());
    click(swatchOf(0));
    ASSERT_NE(colorpopup_current(), nullptr);
    ColorPopupState s{};
    ASSERT_TRUE(colorpopup_getstate(colorpopup_current(), &s));
    // The flags differ from the 0 that a cell of plain numbers gives its popup.
    EXPECT_EQ(s.flags, 8);
    calls();
    // The value comes back as a new dictionary, which c_setvalue logs and frees. The row's own
    // dictionary is a separate object.
    paste("1 0 1");
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"beginchange f", "setvalue f fill 1.00 0.00 1.00", "endchange f"}));
    ruvtest::write_component_picture(*cell, "tableview_colorcell_fill.png");
}

TEST_F(GuiTableColourCells, ADroppedColourIsSentFramedByBeginAndEnd)
{
    fill({{"a", floats({1, 0, 0, 1})}});
    ColorCustomComponent *cell = cellOf(0);
    ASSERT_NE(cell, nullptr);
    const char *description = jdrag_color_tostring(S("bgcolor"), 0, 0.5, 1, 1);
    ASSERT_NE(description, nullptr);
    const juce::DragAndDropTarget::SourceDetails colour(juce::String::fromUTF8(description), nullptr, {});
    ASSERT_TRUE(cell->isInterestedInDragSource(colour));
    // Enter comes before the drop, as in a real drag.
    cell->itemDragEnter(colour);
    cell->itemDropped(colour);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"beginchange a", "setvalue a 0.00 0.50 1.00 1.00", "endchange a"}));
    const juce::DragAndDropTarget::SourceDetails other(juce::String("not a drag"), nullptr, {});
    EXPECT_FALSE(cell->isInterestedInDragSource(other));
    // The drop is made although the cell has just declined the source, to show that itemDropped by
    // itself also reports nothing for text that isn't a colour.
    cell->itemDropped(other);
    EXPECT_EQ(calls(), std::vector<std::string>{});
}

}  // namespace
