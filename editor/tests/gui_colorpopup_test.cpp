// The colour chooser popup opened from a colour well in a patcher window, under the
// launcher's private X server: where it opens and how big it is, real clicks on its
// boxes (palette cells chosen and stored, the gradient buttons), the texts of its
// menus and what their items do, and the paste cases. Pictures go to the build tree.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "graphics/colour/colorpopup_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/popup_holder.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/colorpopup.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"
#include "test_json.h"
#include "x_input.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The swatch boxes the popup is made of come from their bundle, found beside the tests.
void load_swatches()
{
    // Runs once for the whole program and keeps the outcome, so a failed load isn't tried again
    // and is reported by each test that follows.
    static const bool loaded = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        // Splits the bundle folder's path into a folder number and a name. The number is what the
        // search path and the loader work with; 0 means success.
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0) return false;
        path_addpath(bundles, 0, 0);
        return external_load("swatchkit.rvq", bundles, nullptr) == 0;
    }();
    // The assertion leaves just this helper, not SetUp. gtest still sees the fatal failure and
    // doesn't run the test body.
    ASSERT_TRUE(loaded) << "the swatch bundle in " << RUV_BUNDLES_DIR;
}

// Starts from -1 in all four parts, so an attribute that can't be read shows up as "-1.000" and
// isn't mistaken for black.
jrgba colour_of(object *o, const char *name)
{
    jrgba c{-1, -1, -1, -1};
    object_attr_getjrgba(o, S(name), &c);
    return c;
}

std::string text(const jrgba &c)
{
    char t[96];
    std::snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f", c.red, c.green, c.blue, c.alpha);
    return t;
}

// What the well's clients hear, in order.
struct Listener {
    object ob;
};
// Shared by the listener's method and the tests. SetUp empties it, and a test may clear it again
// to look at a single action.
std::vector<std::string> g_heard;

// Keeps five notices by name and drops the rest, so that tests can compare whole sequences without
// attribute changes and the like getting in between.
void listener_notify(Listener *, symbol *, symbol *msg, void *, void *)
{
    const std::string m = msg->name;
    if (m == "colorchange" || m == "colorwell_begintransaction" || m == "colorwell_endtransaction" ||
        m == "popuphiding" || m == "popupshowing")
        g_heard.push_back(m);
}

// Built and registered on first use, then reused, because the class outlives the single test that
// asked for it.
ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("colorpopuptest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Each test opens a window with one well, opens the popup from it, by a click or with "showpopup",
// and then looks at the popup through its state and its boxes' role names.
class GuiColourPopup : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        jpatcher_api_init();
        editorboxes_initclass();
        internals_initclass();
        load_swatches();
        // The stored palettes are deleted before the palettes are set up, so cells saved by an
        // earlier test or run can't be read back in.
        dictionary_deleteentry(simpleprefs_dictionary(), S("userpalettes"));
        colorpopup_initpalettes();
        colorpopup_setcurrentpaletteindex(0);
        g_heard.clear();
    }
    void TearDown() override
    {
        // The popup goes before the patcher whose well it belongs to. The pointers are null when
        // SetUp skipped or open_well stopped early.
        if (object *p = colorpopup_current()) object_free(p);
        if (listener_) object_free(listener_);
        if (patcher_) object_free(patcher_);
        // Lets pending work finish before the preferences are cleaned. The deletion must come
        // after the popup is freed, since a popup that stored a cell writes the palettes as it
        // goes.
        ruvtest::run_loop(50);
        dictionary_deleteentry(simpleprefs_dictionary(), S("userpalettes"));
        colorpopup_initpalettes();
        colorpopup_setcurrentpaletteindex(0);
    }

    // A window with one well at (x, y), 24 by 24.
    void open_well(double x, double y, const char *extra = "")
    {
        char json[1024];
        std::snprintf(json, sizeof json,
                      R"({"patcher": {"rect": [60, 60, 360, 300], "boxes": [
                        {"box": {"id": "well", "ruvclass": "colorwell", "patching_rect": [%g, %g, 24, 24],
                                 "color": [1, 0, 0, 1], "captiontext": "Text Color",
                                 "colorattrname": "textcolor" %s}}]}})",
                      x, y, extra);
        dictionary *d = ruvtest::dictionary_from_json(json);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
        well_ = jbox_get_object(jpatcher_getboxfromid(patcher_, S("well")));
        ASSERT_NE(well_, nullptr);
        listener_ = static_cast<object *>(object_alloc(listener_class()));
        // Attached before any popup is opened, so that "popupshowing" is heard too.
        object_attach_byptr_register(listener_, well_, S("nobox"));
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        // In a locked view a click works the well; in an unlocked one it would edit the patcher.
        object_attr_setlong(view_, S("locked"), 1);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // Screen positions and real clicks need a window that is up, so the helper waits for the
        // peer and then lets the loop run a little longer.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas_->isShowing() && canvas_->getPeer(); }));
        ruvtest::run_loop(100);
    }
    // Gives the component inside the box if there is one, otherwise the box's own. It is null if
    // the canvas has none for the well.
    juce::Component *well_component()
    {
        BoxComponent *b = canvas_->boxComponentFromBox(well_);
        return b && b->getContainedComponent() ? b->getContainedComponent() : b;
    }
    object *popup() const { return colorpopup_current(); }
    // Reads a fresh copy on each call. Without a popup it records a failure and gives a zeroed
    // state, so code that waits for a popup to appear should test popup() first.
    ColorPopupState state() const
    {
        ColorPopupState s{};
        EXPECT_TRUE(colorpopup_getstate(popup(), &s));
        return s;
    }
    // Gives null while the popup has no view or holder yet, which lets the waits below poll it.
    JPopupHolderComponent *holder() const
    {
        object *h = nullptr;
        object *v = state().view;
        if (v) object_method(v, S("getholder"), &h);
        return h ? jpopupholder_getcomponent(h) : nullptr;
    }
    // The middle of a box of the popup on the screen.
    juce::Point<int> on_screen(const char *role)
    {
        // Boxes are found by role name. If the role is missing the failure is recorded and the
        // point falls on the view's origin.
        object *box = colorpopup_getbox(popup(), role);
        EXPECT_NE(box, nullptr) << role;
        rect r{};
        long sx = 0, sy = 0;
        if (box) jbox_get_rect_for_view(box, state().view, &r);
        patcherview_canvas_to_screen(state().view, r.x + r.width / 2, r.y + r.height / 2, &sx, &sy);
        return {static_cast<int>(sx), static_cast<int>(sy)};
    }
    // Sends a real button press through the X server, then runs the loop so that the event arrives
    // and is handled before the caller checks anything.
    void click(juce::Point<int> p)
    {
        input_.clicks(p.x, p.y, 1);
        ruvtest::run_loop(150);
    }
    // Answers false for a role that has no box as well as for a visible one.
    bool hidden(const char *role)
    {
        object *b = colorpopup_getbox(popup(), role);
        return b && object_attr_getchar(b, S("hidden"));
    }

    ruvtest::XInput input_;
    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    object *well_ = nullptr;
    object *listener_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
};

TEST_F(GuiColourPopup, AClickOnTheWellOpensThePopupUnderItAndTheNextClickClosesIt)
{
    ASSERT_TRUE(input_.ok());
    open_well(40, 40);
    juce::Component *face = well_component();
    ASSERT_NE(face, nullptr);
    // Read before the click, as the popup's place is worked out from it further down.
    const juce::Rectangle<int> well = face->getScreenBounds();
    ruvtest::click_middle(input_, *face);
    // popup() is tested first because holder() reads the state, which would record a failure while
    // no popup is there.
    ASSERT_TRUE(
        ruvtest::run_loop_until([&] { return popup() != nullptr && holder() && holder()->isShowing(); }));
    EXPECT_EQ(state().flags, 3) << "a plain colour: the caption row, no gradient editing";
    const juce::Rectangle<int> shown = holder()->getBounds();
    EXPECT_EQ(shown.getWidth(), 204);
    EXPECT_EQ(shown.getHeight(), 286);
    // Centred under the well: half of the width of 204 is 102. The top lies 4 pixels below the
    // well's bottom edge.
    EXPECT_EQ(shown.getX(), well.getCentreX() - 102);
    EXPECT_EQ(shown.getY(), well.getBottom() + 4);
    // Compares the whole list, so opening must send this one notice and no colour change.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"popupshowing"}));
    EXPECT_EQ(text(state().color), "1.000 0.000 0.000 1.000");
    object *caption = colorpopup_getbox(popup(), "caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(object_attr_getsym(caption, S("text")), S("Text Color"));
    EXPECT_EQ(object_attr_getchar(caption, S("textjustification")), 1) << "the caption is centred";
    // The slider's text, with its lone "@", gives a clear track and a grey knob.
    object *slider = colorpopup_getbox(popup(), "opacity");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(text(colour_of(slider, "knobcolor")), "0.600 0.600 0.600 1.000");
    EXPECT_EQ(text(colour_of(slider, "bgcolor")), "0.000 0.000 0.000 0.000");
    EXPECT_EQ(object_attr_getlong(slider, S("size")), 101);
    EXPECT_EQ(colorpopup_getbox(popup(), "attrcaption"), nullptr) << "no style map name: no second caption";
    ruvtest::run_loop(200);
    ruvtest::write_component_picture(*holder(), "colorpopup_plain.png");

    ruvtest::click_middle(input_, *face);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return popup() == nullptr; }));
    EXPECT_EQ(g_heard.back(), "popuphiding");
    // The click right after the one that closed it does not open it again.
    ruvtest::click_middle(input_, *face);
    ruvtest::run_loop(150);
    EXPECT_EQ(popup(), nullptr);
}

// A well in an ordinary patcher has no caption view: the popup follows the window the
// well is in.
TEST_F(GuiColourPopup, ThePopupMovesWithThePatcherWindow)
{
    open_well(40, 40);
    // Opens the popup by message, without input, since this test is about the window's moves and
    // not about clicks.
    object_method(well_, S("showpopup"));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return holder() && holder()->isShowing(); }));
    juce::Component *window = canvas_->getTopLevelComponent();
    // Both places are recorded before the first move, and each later check measures from them.
    const juce::Rectangle<int> shown = holder()->getBounds();
    const juce::Point<int> from = window->getPosition();
    for (const juce::Point<int> by : {juce::Point<int>(40, 30), juce::Point<int>(-25, 10)}) {
        SCOPED_TRACE(by.toString());
        window->setTopLeftPosition(window->getPosition() + by);
        ruvtest::run_loop(50);
        // Uses the window's actual position and not the requested step, so the check still holds
        // if the window ends up somewhere other than asked. The second step starts from where the
        // first one ended.
        EXPECT_EQ(holder()->getBounds(), shown + (window->getPosition() - from))
            << "the popup keeps its place under the well";
    }
}

TEST_F(GuiColourPopup, AtTheDisplaysRightEdgeThePopupMovesLeftButNeverUp)
{
    rect display{};
    jmonitor_getdisplayrect_forpoint(0, &display, 10, 10);
    ASSERT_GT(display.width, 300);
    struct Case {
        const char *where;
        rect owner;
        long flags, offset;
        rect want;
    };
    const double right = display.x + display.width, bottom = display.y + display.height;
    // In the middle: 200 + 12 - 102 = 110 across and 100 + 24 + 4 = 128 down. At the right edge
    // the centred popup would end 84 past the display, so it is pulled back to right - 204. At the
    // left edge it stops at the display's x. At the bottom it stays below the well, even off the
    // display. Heights: 247 with no flags, 39 more for flags 3 and 26 more for 8, so 11 gives 312.
    const Case cases[] = {
        {"in the middle", {200, 100, 24, 24}, 3, 4, {110, 128, 204, 286}},
        {"at the right edge", {right - 30, 100, 24, 24}, 0, 4, {right - 204, 128, 204, 247}},
        {"at the left edge", {display.x + 2, 100, 24, 24}, 11, 0, {display.x, 124, 204, 312}},
        {"at the bottom edge", {200, bottom - 24, 24, 24}, 8, 4, {110, bottom + 4, 204, 273}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        rect got{};
        // Works from the numbers passed in, so no well or popup has to be open here.
        colorpopup_windowrect(c.flags, c.offset, &c.owner, &got);
        EXPECT_DOUBLE_EQ(got.x, c.want.x);
        EXPECT_DOUBLE_EQ(got.y, c.want.y);
        EXPECT_DOUBLE_EQ(got.width, c.want.width);
        EXPECT_DOUBLE_EQ(got.height, c.want.height);
    }
}

TEST_F(GuiColourPopup, PastedTextSetsTheWellsColourOnlyWhenItReadsAsAColour)
{
    open_well(40, 40);
    object_method(well_, S("showpopup"));
    ASSERT_NE(popup(), nullptr);
    struct Case {
        const char *clipboard;
        const char *want;
    };
    const char *red = "1.000 0.000 0.000 1.000";
    // Three numbers get an alpha of 1, and parts outside 0 to 1 are clamped, so 2 becomes 1 and -1
    // becomes 0. In "ff8000" the 80 is 128/255, or 0.502. A "nan" part reads as 0. A null want
    // means that the text is refused and the red set before the paste stays.
    const Case cases[] = {
        {"1 0 0", red},
        {"0.5 2 -1 0.5", "0.500 1.000 0.000 0.500"},
        {"ff8000", "1.000 0.502 0.000 1.000"},
        {"hello", nullptr},
        {"   ", nullptr},
        {"0.2 0.4", nullptr},
        {"nan 0 0", "0.000 0.000 0.000 1.000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clipboard);
        const jrgba start{1, 0, 0, 1};
        // Each case starts again from red, so a refused text can't be confused with the colour
        // left by the case before.
        object_attr_setjrgba(well_, S("color"), &start);
        // Announces the reset, because the popup's own state is checked as well as the well's
        // attribute.
        object_notify(well_, S("colorchanged"), nullptr);
        systemclip_puttext(c.clipboard, static_cast<long>(std::strlen(c.clipboard)));
        // Item 3 is "Paste": the separator before it takes no number.
        colorpopup_choose(popup(), ColorPopupMenu::Hex, 3);
        EXPECT_EQ(text(colour_of(well_, "color")), c.want ? c.want : red);
        EXPECT_EQ(text(state().color), c.want ? c.want : red);
    }
}

TEST_F(GuiColourPopup, TheHexMenuCopiesTheColourAndOffersPasteForTextOnly)
{
    open_well(40, 40);
    object_method(well_, S("showpopup"));
    ASSERT_NE(popup(), nullptr);
    // Puts text on the clipboard before the menu is built, since whether "Paste" is enabled
    // depends on it.
    systemclip_puttext("1 1 1", 5);
    t_jpopupmenu *menu = jpopupmenu_create();
    ASSERT_TRUE(colorpopup_buildmenu(popup(), ColorPopupMenu::Hex, menu));
    std::vector<std::string> texts;
    std::vector<bool> enabled;
    juce::PopupMenu::MenuItemIterator it(*jpopupmenu_getjucemenu(menu));
    while (it.next()) {
        // Separators have no text of their own, so they are written as "-" to keep their place in
        // the list.
        texts.push_back(it.getItem().isSeparator ? "-" : it.getItem().text.toStdString());
        enabled.push_back(it.getItem().isEnabled);
    }
    // The iterator walks the menu's own items, so the menu is destroyed after the texts have been
    // copied out.
    jpopupmenu_destroy(menu);
    EXPECT_EQ(texts, (std::vector<std::string>{"Copy Hex Value (FF0000)",
                                               "Copy Float Values (1.000 0.000 0.000 1.000)", "-", "Paste"}));
    EXPECT_TRUE(enabled.back());
    colorpopup_choose(popup(), ColorPopupMenu::Hex, 1);
    // Starts empty and is filled by each systemclip_gettext call. The same handle serves both
    // reads and is freed once at the end.
    ruv_handle h = sysmem_newhandle(0);
    long length = 0;
    ASSERT_EQ(systemclip_gettext(&length, h), 0);
    EXPECT_EQ(std::string(*h), "FF0000");
    colorpopup_choose(popup(), ColorPopupMenu::Hex, 2);
    ASSERT_EQ(systemclip_gettext(&length, h), 0);
    EXPECT_EQ(std::string(*h), "1.000 0.000 0.000 1.000");
    sysmem_freehandle(h);

    // The variation menu lists the selector's transforms with the current one ticked.
    menu = jpopupmenu_create();
    ASSERT_TRUE(colorpopup_buildmenu(popup(), ColorPopupMenu::Variation, menu));
    juce::PopupMenu::MenuItemIterator v(*jpopupmenu_getjucemenu(menu));
    ASSERT_TRUE(v.next());
    EXPECT_EQ(v.getItem().text, "mix with black");
    EXPECT_TRUE(v.getItem().isTicked);
    jpopupmenu_destroy(menu);
    // Choosing an item must also change the label next to the variations, which is what the user
    // sees of the choice.
    colorpopup_choose(popup(), ColorPopupMenu::Variation, 2);
    EXPECT_EQ(object_attr_getsym(colorpopup_getbox(popup(), "variationlabel"), S("text")),
              S("mix with white   \xe2\x96\xbe"));
}

TEST_F(GuiColourPopup, AClickOnAPaletteCellChoosesItsColourAndOneOnAnEmptyUserCellStoresIt)
{
    ASSERT_TRUE(input_.ok());
    open_well(40, 40);
    colorpopup_setcurrentpaletteindex(3);  // "Vell Colors 1"
    object_method(well_, S("showpopup"));
    ASSERT_NE(popup(), nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return holder() && holder()->isShowing(); }));
    ruvtest::run_loop(200);
    EXPECT_EQ(object_attr_getsym(colorpopup_getbox(popup(), "palettelabel"), S("text")),
              S("Vell Colors 1  \xe2\x96\xbe"));
    // The grid is 3 rows of 10 cells in 198 by 58: the first cell's middle.
    object *chooser = colorpopup_getbox(popup(), "chooser");
    rect r{};
    jbox_get_rect_for_view(chooser, state().view, &r);
    long sx = 0, sy = 0;
    // A cell is a tenth of the width and a third of the height, so its middle lies at a twentieth
    // and a sixth: about 9.9 across and 9.7 down in 198 by 58.
    patcherview_canvas_to_screen(state().view, r.x + r.width / 20, r.y + r.height / 6, &sx, &sy);
    // Drops the notice sent on opening, so the list holds just what the click causes.
    g_heard.clear();
    click({static_cast<int>(sx), static_cast<int>(sy)});
    jrgba first{};
    vell_default_color_rgba(&first, 0);
    EXPECT_EQ(text(colour_of(well_, "color")), text(first));
    // One pick is one transaction, whatever the swatch boxes pass round within it.
    ASSERT_GE(g_heard.size(), 3u);
    EXPECT_EQ(g_heard.front(), "colorwell_begintransaction");
    EXPECT_EQ(g_heard.back(), "colorwell_endtransaction");
    for (size_t i = 1; i + 1 < g_heard.size(); ++i) EXPECT_EQ(g_heard[i], "colorchange") << i;
    ruvtest::write_component_picture(*holder(), "colorpopup_palette.png");

    // To the first user palette with the previous area, then store into its first cell.
    for (int i = 0; i < 3; ++i) click(on_screen("prevarea"));
    EXPECT_EQ(colorpopup_currentpaletteindex(), 0);
    click(on_screen("prevarea"));
    EXPECT_EQ(colorpopup_currentpaletteindex(), 0) << "the first palette has none before it";
    // The same screen point as before, now over the first cell of a user palette. That cell is
    // empty, so the click stores the current colour and doesn't pick one.
    click({static_cast<int>(sx), static_cast<int>(sy)});
    dictionary *cell = colorpopup_usercell(colorpopup_getpalette(0), 0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(cell, S("colorinfo"), &ac, &av), RUV_ERR_NONE);
    // The length is asserted first because the red part is then read at index 4.
    ASSERT_EQ(ac, 11);
    EXPECT_NEAR(atom_getfloat(av + 4), first.red, 1.5 / 255) << "the chosen colour, to a step of 8 bits";
    // Freed here and not in TearDown, since freeing is what triggers the save. SetUp deleted the
    // entry, so finding it now shows that this popup wrote it.
    object_free(popup());
    object *saved = nullptr;
    EXPECT_EQ(dictionary_getdictionary(simpleprefs_dictionary(), S("userpalettes"), &saved), RUV_ERR_NONE)
        << "a popup that stored a cell saves the user palettes as it goes";
}

TEST_F(GuiColourPopup, InGradientModeTheSettingsButtonSwapsThePaletteAreaForTheFillEditor)
{
    ASSERT_TRUE(input_.ok());
    // "isfillattr" and "filltype" put the well in gradient mode. The two end colours, the angle
    // and the proportion are the values the checks below read back.
    open_well(40, 40,
              R"(, "isfillattr": 1, "filltype": 1, "color1": [1, 0, 0, 1], "color2": [0, 0, 1, 1],
                 "angle": 45, "proportion": 0.25)");
    object_method(well_, S("showpopup"));
    ASSERT_NE(popup(), nullptr);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return holder() && holder()->isShowing(); }));
    // The same height that colorpopup_windowrect gives for flags 11: the caption row and the
    // gradient row together.
    EXPECT_EQ(holder()->getHeight(), 312);
    EXPECT_EQ(object_attr_getsym(colorpopup_getbox(popup(), "modelabel"), S("text")),
              S("Gradient   \xe2\x96\xbe"));
    EXPECT_EQ(text(state().color1), "1.000 0.000 0.000 1.000");
    ruvtest::run_loop(200);
    click(on_screen("settings"));
    // The target says what is being edited: 2 for the fill settings and, after the click on
    // "color2" below, 1 for the second colour.
    EXPECT_EQ(state().target, 2);
    for (const char *role : {"hue", "sb", "variations", "chooser", "opacity", "hexlabel", "palettelabel"})
        EXPECT_TRUE(hidden(role)) << role;
    for (const char *role : {"filldemo", "anglelabel", "blendlabel"}) EXPECT_FALSE(hidden(role)) << role;
    EXPECT_EQ(object_attr_getsym(colorpopup_getbox(popup(), "anglelabel"), S("text")),
              S("Angle: 45.0\xc2\xb0"));
    // The proportion is a fraction and the label a percentage with one decimal, so 0.25 reads
    // "25.0%".
    EXPECT_EQ(object_attr_getsym(colorpopup_getbox(popup(), "blendlabel"), S("text")),
              S("Blend Point: 25.0%"));
    ruvtest::write_component_picture(*holder(), "colorpopup_gradient_settings.png");

    // Going from the settings to an end colour has to bring the palette area back and hide the
    // fill editor again.
    click(on_screen("color2"));
    EXPECT_EQ(state().target, 1);
    for (const char *role : {"hue", "chooser", "opacity"}) EXPECT_FALSE(hidden(role)) << role;
    EXPECT_TRUE(hidden("filldemo"));
    // A cell of "Vell Colors 1" now goes to the second colour.
    colorpopup_setcurrentpaletteindex(3);
    colorpopup_choose(popup(), ColorPopupMenu::Palette, 4);
    // The middle of a grid with ten columns falls on the border between two cells, so which one is
    // hit isn't fixed. The check below therefore asks just that the second colour is no longer
    // blue.
    click(on_screen("chooser"));
    jrgba chosen = colour_of(well_, "color2");
    EXPECT_NE(text(chosen), "0.000 0.000 1.000 1.000");
    // The first colour must stay as it was: a pick goes to the current target alone.
    EXPECT_EQ(text(colour_of(well_, "color1")), "1.000 0.000 0.000 1.000");
    EXPECT_EQ(text(state().color2), text(chosen));

    // The mode menu back to a plain colour hides the three buttons.
    colorpopup_choose(popup(), ColorPopupMenu::Mode, 1);
    EXPECT_EQ(object_attr_getchar(well_, S("filltype")), 0);
    for (const char *role : {"color1", "color2", "settings"}) EXPECT_TRUE(hidden(role)) << role;
}

}  // namespace
