// The font panel with two label boxes of an edited patcher and a client window: the
// application's font choices set on the targets (boxes in one undo step, none when
// nothing changes), the recent list, a view in a drag, a client window's commands,
// and the font files (written at shutdown, a broken one kept aside with one line).
#include "editor/components/fontpanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/shell/appobject.h"
#include "box_view_support.h"
#include "console_capture.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace editortest;
namespace fs = std::filesystem;

namespace {

// Equal strings give the same symbol, which is why the tests can compare font names by pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

// Copies the names out in the dictionary's own order, so the result stays valid after the key
// array is released and a test can check order as well as content.
std::vector<std::string> keys(dictionary *d)
{
    // The zero count and null array stand if the call fills in nothing: the loop then copies
    // nothing and the release is skipped.
    long n = 0;
    symbol **k = nullptr;
    dictionary_getkeys_ordered(d, &n, &k);
    std::vector<std::string> out;
    for (long i = 0; i < n; ++i) out.push_back(k[i]->name);
    if (k) dictionary_freekeys(d, n, k);
    return out;
}

// A view stand-in: it answers "fonttarget" with the atoms the test gives it.
struct TestView {
    // The object header has to come first, since a TestView is handed to the panel as a plain
    // object.
    object ob;
    long count;
    // Room for four targets; neither new_view nor the getter checks the count against it, so a
    // test must stay within four.
    atom targets[4];
    long reads;  // of "fonttarget"
};

// The getter behind "fonttarget". It counts its calls in reads, which is how the tests tell a
// fresh read from an answer the panel had kept.
ruv_err view_fonttarget(TestView *x, object *, long *ac, atom **av)
{
    ++x->reads;
    char alloc = 0;
    // A view without targets still asks for one atom, and the count handed back below is then set
    // to the true 0.
    if (ruv_err e = atom_alloc_array(x->count ? x->count : 1, ac, av, &alloc)) return e;
    for (long i = 0; i < x->count; ++i) (*av)[i] = x->targets[i];
    *ac = x->count;
    return RUV_ERR_NONE;
}

TestView *new_view(std::vector<object *> targets)
{
    // The class is made on the first call and shared by later ones, so its name is registered once
    // per process.
    static ruvclass *c = [] {
        ruvclass *k = class_new("fontpaneltest_view", nullptr, nullptr, sizeof(TestView), nullptr, 0);
        class_addattr(k, attribute_new("fonttarget", S("object"), 0,
                                       reinterpret_cast<method>(view_fonttarget), nullptr));
        class_addattr(k, attribute_new("fontpanel_isclientwindow", S("char"), 0, nullptr, nullptr));
        class_register(S("nobox"), k);
        return k;
    }();
    auto *v = static_cast<TestView *>(object_alloc(c));
    // Notifications travel from registered objects to those attached to them, so the view gets a
    // unique name before the panel is given it.
    object_register(S("nobox"), symbol_unique(), v);
    object_attr_setlong(v, S("fontpanel_isclientwindow"), 1);
    v->count = static_cast<long>(targets.size());
    v->reads = 0;
    // Fills just the first entries. A test that raises count later must set the further targets
    // itself before the panel reads them.
    for (size_t i = 0; i < targets.size(); ++i) atom_setobj(&v->targets[i], targets[i]);
    return v;
}

// The panel is one per process and reads its font files when it is made, and a test
// writes them: each test starts and ends with no panel and no font files, so that none
// sees the fonts another chose.
void forget_fontpanel()
{
    short folder = 0;
    if (preferences_path("", 0, &folder) == 0 && folder) {
        // The ".broken" name is on the list because a panel that meets an unreadable favourites
        // file leaves one behind, and a later check for it must not find an old copy.
        for (const char *name :
             {FONTPANEL_RECENTFILE, FONTPANEL_FAVORITEFILE, FONTPANEL_FAVORITEFILE ".broken"}) {
            char full[MAX_PATH_CHARS];
            std::error_code ec;
            // The form with an error code does not throw, so a file that was not there is passed
            // over.
            if (path_toabsolutesystempath(folder, name, full) == 0) fs::remove(full, ec);
        }
    }
    // With no panel alive this makes one just to free it. The files are removed first, so such a
    // panel finds nothing to read.
    object_free(fontpanel_getinstance());
}

// Sends the attribute object along as the data, which lets the receiver tell which attribute
// changed.
void notify_attr(object *sender, const char *name)
{
    object_notify(sender, S("attr_modified"), object_attr_get(sender, S(name)));
}

// Joins a fresh panel, the application object and two comment boxes whose changes land in one
// patcher's undo history. The panel is freed in TearDown, while the patcher and its boxes, members
// of the fixture, still exist.
class FontPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        editorboxes_initclass();
        appobject_init();
        app = appobject_get();
        ASSERT_NE(app, nullptr);
        forget_fontpanel();
        ASSERT_NE(fontpanel_getinstance(), nullptr);  // made at start-up, it hears the application
        // The sizes differ on purpose: choosing 14 must change this box and leave the other as it
        // was.
        a = shown.box("@ruvclass comment @fontname Arial @fontsize 12");
        b = shown.box("@ruvclass comment @fontname Arial @fontsize 14");
        ASSERT_TRUE(a && b);
        controller = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(shown.patcher()));
        ASSERT_NE(controller, nullptr);
    }
    // The platform panel reports a choice through the application object.
    void choose(const char *attribute, atom value)
    {
        // The value is set before the notice goes out, so a listener that reads the attribute on
        // hearing it gets the new choice.
        object_attr_setvalueof(app, S(attribute), 1, &value);
        notify_attr(app, attribute);
    }
    // The order matters to nobody but the panel's target list: a comes first, b second.
    void target_boxes()
    {
        atom t[2];
        atom_setobj(t, a);
        atom_setobj(t + 1, b);
        fontpanel_settarget(2, t);
    }
    void TearDown() override { forget_fontpanel(); }
    // The name may be null when there is no step to undo, and a std::string cannot be built from
    // null.
    std::string undo_name() { return jpatchercontroller_topundoname(controller) ?: ""; }

    ShownPatcher shown{false};
    object *app = nullptr, *a = nullptr, *b = nullptr;
    jpatchercontroller *controller = nullptr;
};

}  // namespace

TEST_F(FontPanel, ChoicesReachTheBoxesInOneUndoStepAndOnlyWhenTheyChange)
{
    target_boxes();
    atom v;
    atom_setfloat(&v, 14);
    choose("fontpanelfontsize", v);
    EXPECT_EQ(object_attr_getfloat(a, S("fontsize")), 14);
    EXPECT_EQ(object_attr_getfloat(b, S("fontsize")), 14);
    EXPECT_EQ(undo_name(), "changefont");
    jpatchercontroller_undo(controller);
    EXPECT_EQ(object_attr_getfloat(a, S("fontsize")), 12) << "one step undoes the change";
    EXPECT_EQ(object_attr_getfloat(b, S("fontsize")), 14) << "the box that had the size was left alone";
    // Puts both boxes back at 14, which the check for a choice without effect starts from.
    jpatchercontroller_redo(controller);

    // A size every box already has makes no step.
    const int64_t serial = jpatchercontroller_topserialnumber(controller);
    choose("fontpanelfontsize", v);
    EXPECT_EQ(jpatchercontroller_topserialnumber(controller), serial);

    atom_setsym(&v, S("Courier"));
    choose("fontpanelfontname", v);
    EXPECT_EQ(object_attr_getsym(b, S("fontname")), S("Courier"));
    atom_setlong(&v, 2);
    choose("fontpanelfontface", v);
    EXPECT_EQ(object_attr_getlong(a, S("fontface")), 2);
}

TEST_F(FontPanel, TheRecentListKeepsFirstUseAndTheFixedWidthCopyIsFresh)
{
    atom v;
    // The second "Arial" neither moves the name to the end nor lists it twice.
    for (const char *name : {"Arial", "Courier", "Arial", ""}) {
        atom_setsym(&v, S(name));
        choose("fontpanelfontname", v);
    }
    EXPECT_EQ(keys(fontpanel_getrecent(0)), (std::vector<std::string>{"Arial", "Courier"}));
    // The argument 1 asks for fixed-width fonts, so "Arial" drops out and "Courier" stays.
    dictionary *fixed = fontpanel_getrecent(1);
    EXPECT_EQ(keys(fixed), std::vector<std::string>{"Courier"});
    EXPECT_NE(fontpanel_getrecent(1), nullptr);
    // Asked for again, the filtered list is the same, neither emptied nor grown by the earlier
    // calls.
    EXPECT_EQ(keys(fontpanel_getrecent(1)), std::vector<std::string>{"Courier"});
    EXPECT_EQ(keys(fontpanel_getrecent(0)).size(), 2u) << "the unfiltered list is unchanged";
    fontpanel_addfavorite(S("Courier"));
    fontpanel_addfavorite(S("Courier"));
    EXPECT_EQ(keys(fontpanel_getfavorites()), std::vector<std::string>{"Courier"});
    EXPECT_EQ(fontpanel_enforce_fixedwidth(S("Courier")), S("Courier"));
    // A proportional font is swapped for some other one; which one is left open here.
    EXPECT_TRUE(fontpanel_enforce_fixedwidth(S("Arial")) != S("Arial"));

    // Written at shutdown, as JSON dictionaries in the settings folder.
    fontpanel_shutdown();
    short folder = 0;
    ASSERT_EQ(preferences_path("", 0, &folder), 0);
    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(folder, FONTPANEL_RECENTFILE, full), 0);
    std::ifstream in(full);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Looks for the quoted name alone, so the check does not depend on how the JSON is laid out.
    EXPECT_NE(text.find("\"Courier\""), std::string::npos) << text;
}

TEST_F(FontPanel, ARunOfSelectionChangesIsReadOnceAndTheTargetsAreTheLast)
{
    TestView *view = new_view({a});
    // Giving the panel a view reads its targets at once, the one read that is not put off.
    fontpanel_setview(&view->ob, 1);
    EXPECT_EQ(view->reads, 1);
    object **t = nullptr;
    struct Step {
        long count;       // targets the view has now
        int notices;      // that they changed
        bool byQueue;     // the queue reads them, else asking for them does
    };
    // The four steps alternate between two targets and one, so each run has a new answer, and they
    // cover both ways the pending read is done. In the first, five notices cause no read, the
    // request for targets causes one, and the queue run afterwards adds none.
    for (const Step &k : {Step{2, 5, false}, Step{1, 3, true}, Step{2, 1, true}, Step{1, 1, false}}) {
        view->count = k.count;
        // With one target it is b and with two the first is a, so a list kept from the step before
        // would show in the first entry too.
        atom_setobj(&view->targets[0], k.count == 1 ? b : a);
        atom_setobj(&view->targets[1], b);
        const long before = view->reads;
        for (int i = 0; i < k.notices; ++i) notify_attr(&view->ob, "fonttarget");
        EXPECT_EQ(view->reads, before) << "nothing is read while the changes come";
        if (k.byQueue) sched_dequeue();
        ASSERT_EQ(fontpanel_gettargets(&t), k.count);
        EXPECT_EQ(t[0], k.count == 1 ? b : a);
        if (k.count == 2) EXPECT_EQ(t[1], b);
        EXPECT_EQ(view->reads, before + 1) << "read once for the whole run";
        // The notices may have left work in the queue. Running it shows that a read already made
        // on request is not made a second time.
        sched_dequeue();
        EXPECT_EQ(view->reads, before + 1) << "and not again";
    }
    // A change still unread when the panel goes to another view is read first.
    notify_attr(&view->ob, "fonttarget");
    view->count = 1;
    const long before = view->reads;
    TestView *other = new_view({a, b});
    fontpanel_setview(&other->ob, 0);
    EXPECT_EQ(view->reads, before + 1);
    object_free(other);
    object_free(view);
}

TEST_F(FontPanel, AViewInADragKeepsItsTargetsUntilTheDragEnds)
{
    TestView *view = new_view({a});
    fontpanel_setview(&view->ob, 1);
    object **t = nullptr;
    ASSERT_EQ(fontpanel_gettargets(&t), 1);
    EXPECT_EQ(t[0], a);

    object_notify(view, S("startdrag"), nullptr);
    view->count = 2;
    // The second target is filled in before the notice, since from then on the panel is free to
    // read both.
    atom_setobj(&view->targets[1], b);
    notify_attr(&view->ob, "fonttarget");
    EXPECT_EQ(fontpanel_gettargets(&t), 1) << "selection changes in a drag are ignored";
    object_notify(view, S("enddrag"), nullptr);
    // No new notice was sent after the drag, so the panel must have caught up by itself with the
    // change it ignored.
    EXPECT_EQ(fontpanel_gettargets(&t), 2);

    object_free(view);
    EXPECT_EQ(fontpanel_gettargets(&t), 0) << "a freed view takes its targets with it";
    EXPECT_EQ(fontpanel_getview(), nullptr);
}

namespace {

// Has no font fields of its own; the font attributes and panel commands come from
// fontpanel_clientwindow_initclass.
struct ClientWindow {
    object ob;
};

ruvclass *client_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("fontpaneltest_window", nullptr, nullptr, sizeof(ClientWindow), nullptr, 0);
        // Run before the class is registered, so the class is complete by the time it can be found
        // by name.
        fontpanel_clientwindow_initclass(k);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST_F(FontPanel, AClientWindowTakesTheFontItIsGiven)
{
    auto *w = static_cast<object *>(object_alloc(client_class()));
    object_register(S("nobox"), symbol_unique(), w);
    // The setter takes the face before the size, whereas the getter used below gives the size
    // before the face: here the face is 1 and the size 11.
    fontpanel_clientwindow_setfontinfo(w, S("Arial"), 1, 11);
    EXPECT_EQ(object_attr_getlong(w, S("fontpanel_isclientwindow")), 1);

    atom result;
    object_method_typed(w, S("showfontpanel"), 0, nullptr, &result);
    EXPECT_EQ(fontpanel_getview(), w);
    object **t = nullptr;
    ASSERT_EQ(fontpanel_gettargets(&t), 1);
    EXPECT_EQ(t[0], w) << "the window is its own font target";

    // The undo history of the patcher is watched although its boxes are not targets, to show that
    // a window's font change leaves it alone.
    const int64_t serial = jpatchercontroller_topserialnumber(controller);
    atom v;
    atom_setfloat(&v, 18);
    choose("fontpanelfontsize", v);
    symbol *name = nullptr;
    double size = 0;
    // Starts at a value the window was not given, so a getter that left it untouched would fail
    // the check for 1.
    long face = -1;
    fontpanel_clientwindow_getfontinfo(w, &name, &size, &face);
    EXPECT_EQ(name, S("Arial"));
    EXPECT_EQ(size, 18);
    EXPECT_EQ(face, 1);
    EXPECT_EQ(jpatchercontroller_topserialnumber(controller), serial) << "windows are set directly";
    // The panel the window showed goes again: left on screen it would lie over the
    // windows of later tests in this process.
    object_method_typed(w, S("hidefontpanel"), 0, nullptr, &result);
    object_free(w);
}

namespace {

// Unlike FontPanel it leaves no panel behind after SetUp, so a test can write the font files
// before the panel that reads them is made.
class FontPanelFiles : public ::testing::Test {
protected:
    void SetUp() override { forget_fontpanel(); }
    void TearDown() override { forget_fontpanel(); }
};

}  // namespace

TEST_F(FontPanelFiles, ABrokenFontFileIsKeptAsideWithOneLine)
{
    short folder = 0;
    ASSERT_EQ(preferences_path("", 1, &folder), 0);
    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_toabsolutesystempath(folder, FONTPANEL_FAVORITEFILE, full), 0);
    // Well-formed JSON of the wrong kind, an array where a dictionary is expected. The unnamed
    // stream closes at the end of the statement, so the file is complete before the panel reads
    // it.
    std::ofstream(full) << "[\"not\", \"a dictionary\"]";
    ASSERT_EQ(path_toabsolutesystempath(folder, FONTPANEL_RECENTFILE, full), 0);
    std::ofstream(full) << R"({"Courier": "", "Arial": ""})";
    // Capturing starts before the panel is made, because the line about the broken file is written
    // while the panel reads it.
    ConsoleCapture capture;
    fontpanel_getinstance();
    // The sound file beside the broken one is still loaded, with its order kept.
    EXPECT_EQ(keys(fontpanel_getrecent(0)), (std::vector<std::string>{"Courier", "Arial"}));
    EXPECT_TRUE(keys(fontpanel_getfavorites()).empty());
    EXPECT_EQ(capture.texts().size(), 1u);
    // By now full holds the path of the recent file, so its folder is cut out at the last slash
    // and the kept copy's name added.
    EXPECT_TRUE(fs::exists(std::string(full).substr(0, std::string(full).rfind('/')) + "/" +
                           FONTPANEL_FAVORITEFILE ".broken"));
}
