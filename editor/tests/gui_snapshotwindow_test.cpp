// The snapshot window and its list view under the private X server, over a snapshot
// object that records every message it gets (and whether it came inside the list's
// edit context): the rows and the "New..." row, the commands as a table of (state,
// enabled), the exact messages of the commands and gestures, renaming in place, moving
// rows, the selection never resting on "New...", a freed snapshot object, and the
// window following the patcher window in front. The list is written as
// pictures/snapshot_window.png.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/toolwindows/snapshotlistview.h"
#include "editor/toolwindows/snapshotwindow.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// gensym interns a name, so one spelling gives one symbol pointer; that is why the tests can
// compare titles and names with EXPECT_EQ on the pointers.
symbol *S(const char *s)
{
    return gensym(s);
}

// The signature is erased on the way to the method type, so the compiler no longer checks a
// handler against the message it is registered for. Parameters and registered argument types have
// to be matched by hand.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The object header must stay the first field: the memory from object_alloc is used as a Recorder
// and &ob is handed out as the object. The vectors are held by pointer because object_alloc runs
// no C++ constructors; new_recorder makes them and r_free deletes them.
struct Recorder {
    object ob;
    std::vector<std::string> *names;
    std::vector<std::string> *log;
    long current;
    // The "snapshotvalid" attribute reads this field by its offset, so a test changes what the
    // window sees by plain assignment.
    long valid;
    // One flag per row, sized once from the names at creation. It does not follow later changes to
    // the names, which is why r_getembed checks its row against this vector's own size.
    std::vector<char> *embedded;
};

ruvclass *s_recorder = nullptr;

// The source is compared too, so a context opened for some other object leaves the line unmarked.
std::string context_mark(Recorder *x)
{
    eventcontext *c = eventcontext_get();
    return c && c->type == 2 && c->variant == 772 && c->source == &x->ob ? " [edit]" : "";
}

// The context is looked up while the message is being handled, so the mark tells whether the edit
// context was open around that very call.
void note(Recorder *x, const std::string &line)
{
    x->log->push_back(line + context_mark(x));
}

// Each atom brings its own leading space, so the result can be appended straight to a message
// name: 4 and proposed give " 4 proposed", and no atoms give an empty string.
std::string args(long ac, atom *av)
{
    std::string out;
    for (long i = 0; i < ac; ++i) {
        out += ' ';
        out += atom_gettype(av + i) == atomtype_sym ? atom_getsym(av + i)->name
                                                    : std::to_string(atom_getlong(av + i));
    }
    return out;
}

// The count travels back inside a pointer, as the result of an untyped method does; the receiver
// casts it back to a long.
void *r_num(Recorder *x)
{
    return reinterpret_cast<void *>(static_cast<long>(x->names->size()));
}
// A row outside the list, such as 4 with four names or any negative one, gives the empty symbol
// instead of reading past the vector.
void *r_name(Recorder *x, long row)
{
    return row >= 0 && row < static_cast<long>(x->names->size()) ? gensym((*x->names)[size_t(row)].c_str())
                                                                 : S("");
}
void *r_current(Recorder *x)
{
    return reinterpret_cast<void *>(x->current);
}
// Unlike the embed, move and rename handlers, this one also changes the state it reports, so a
// later "getcurrentsnapshot" answers with the new row.
void *r_setcurrent(Recorder *x, long row)
{
    note(x, "setcurrentsnapshot " + std::to_string(row));
    x->current = row;
    return nullptr;
}
void *r_getembed(Recorder *x, long row)
{
    return reinterpret_cast<void *>(static_cast<long>(
        row >= 0 && row < static_cast<long>(x->embedded->size()) && (*x->embedded)[size_t(row)]));
}
// Only the log changes. The flag in embedded stays 0, so a toggle after this one asks for "on"
// again.
void r_setembed(Recorder *x, long row, long on)
{
    note(x, "setembedsnapshot " + std::to_string(row) + " " + std::to_string(on));
}
// The names keep their order, so several moves in a row can be tested against the same four rows.
void r_move(Recorder *x, long from, long to)
{
    note(x, "movesnapshot " + std::to_string(from) + " " + std::to_string(to));
}
void r_setname(Recorder *x, long row, symbol *name)
{
    note(x, "setsnapshotname " + std::to_string(row) + " " + name->name);
}
void *r_can(Recorder *)
{
    return reinterpret_cast<void *>(1);
}
// The fixed answer makes the proposal traceable: it has to turn up again as the name in the
// "addsnapshot" line.
void *r_propose(Recorder *x, long row)
{
    note(x, "proposename " + std::to_string(row));
    return S("proposed");
}
// One handler serves several messages, because a gimme method receives the name it was called by;
// that name starts the log line.
void r_typed(Recorder *x, symbol *s, long ac, atom *av)
{
    note(x, s->name + args(ac, av));
}
void r_helpname(Recorder *, char *out)
{
    std::strcpy(out, "rec");
}
// The log goes with the object, so takeLog must not be called once the recorder has been freed.
void r_free(Recorder *x)
{
    delete x->names;
    delete x->log;
    delete x->embedded;
}

Recorder *new_recorder(std::vector<std::string> names)
{
    // The class is registered once per process and shared by the recorders of later tests.
    if (!s_recorder) {
        ruvclass *c = class_new("insptestrecorder", nullptr, M(r_free), sizeof(Recorder), nullptr, 0, 0);
        // These are untyped methods, called with raw C arguments. The ones registered below with
        // argument types can also be reached by messages that carry atoms.
        const std::pair<const char *, method> cant[] = {
            {"getnumsnapshots", M(r_num)},        {"getsnapshotname", M(r_name)},
            {"getcurrentsnapshot", M(r_current)}, {"setcurrentsnapshot", M(r_setcurrent)},
            {"getembedsnapshot", M(r_getembed)},  {"cansnapshot", M(r_can)},
            {"proposename", M(r_propose)},        {"helpname", M(r_helpname)},
        };
        for (const auto &[n, fn] : cant) class_addmethod(c, fn, n, atomtype_cant, 0);
        class_addmethod(c, M(r_setembed), "setembedsnapshot", atomtype_long, atomtype_long, 0);
        class_addmethod(c, M(r_move), "movesnapshot", atomtype_long, atomtype_long, 0);
        class_addmethod(c, M(r_setname), "setsnapshotname", atomtype_long, atomtype_sym, 0);
        for (const char *n : {"restore", "snapshot", "addsnapshot", "deletesnapshot", "exportsnapshot",
                              "exportallsnapshots", "importsnapshots"})
            class_addmethod(c, M(r_typed), n, atomtype_gimme, 0);
        class_addattr(
            c, attr_offset_new("snapshotvalid", S("long"), 0, nullptr, nullptr, offsetof(Recorder, valid)));
        class_register(S("nobox"), c);
        s_recorder = c;
    }
    auto *x = static_cast<Recorder *>(object_alloc(s_recorder));
    x->names = new std::vector<std::string>(std::move(names));
    x->log = new std::vector<std::string>;
    // The size comes from x->names because the parameter has already been moved from.
    x->embedded = new std::vector<char>(x->names->size(), 0);
    x->current = 0;
    x->valid = 1;
    return x;
}

// Every test starts with a fresh recorder of four rows, row 0 current and nothing embedded, and a
// window made over it. Selections and commands go in as attributes and messages, and what comes
// out is read from the recorder's log.
class GuiSnapshotWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The patcher API and the window class have to be set up before object_new_typed can make
        // a window by name.
        jpatcher_api_init();
        snapshotwindow_initclass();
        // The row icons the program ships, among this test's resources.
        char resources[MAX_PATH_CHARS];
        ASSERT_EQ(path_standardfolder(PATH_FOLDER_RESOURCES, resources), 0);
        const std::filesystem::path icons = std::filesystem::path(resources) / "icons";
        std::filesystem::create_directories(icons);
        // SetUp runs for each test, so the icons are usually there already; without
        // overwrite_existing copy_file would throw on the second run.
        for (const char *n : {"cp_triangle_fill.svg", "filledcircle.svg", "circle.svg"})
            std::filesystem::copy_file(std::filesystem::path(RUV_SOURCE_DIR) / "app/resources/icons" / n,
                                       icons / n, std::filesystem::copy_options::overwrite_existing);
        // The triangles' colours, as a theme gives them.
        const std::pair<const char *, jrgba> colours[] = {
            {"ruvwindow_posttext", {0.1, 0.1, 0.1, 1}},
            {"toolbar_enabled_modified", {0.9, 0.5, 0.1, 1}},
            {"toolbar_disabled_inactive", {0.6, 0.6, 0.6, 1}},
            {"inspector_background", {0.96, 0.96, 0.96, 1}},
            {"refbar_stripe2", {1, 1, 1, 1}},
            {"inspector_header_background", {0.86, 0.87, 0.88, 1}},
            {"inspector_headerline", {0.7, 0.7, 0.7, 1}},
            {"inspector_selectedrow", {0.6, 0.75, 0.9, 1}}};
        // A colour already known by its name is left alone, so repeated runs do not register it
        // again.
        for (const auto &[name, c] : colours)
            if (!jcolor_lookup(S(name))) jcolor_new(S(name), &c, nullptr, 0, nullptr, nullptr);
        rec_ = new_recorder({"one", "two", "three", "four"});
        atom av[2];
        atom_setobj(av, &rec_->ob);
        atom_setobj(av + 1, nullptr);
        win_ = static_cast<object *>(object_new_typed(S("nobox"), S("snapshotwindow"), 2, av));
        ASSERT_NE(win_, nullptr);
        box_ = static_cast<object *>(object_attr_getobj(win_, S("listbox")));
        ASSERT_NE(box_, nullptr);
        comp_ = snapshotlistview_component(box_);
        ASSERT_NE(comp_, nullptr);
    }
    // This also runs when an assertion in SetUp failed, hence the null checks. The window's
    // patcher is freed before the recorder, so the object being shown outlives its window here.
    void TearDown() override
    {
        if (win_ && !object_isnogood(win_)) {
            object *p = static_cast<object *>(object_attr_getobj(win_, S("patcher")));
            if (p) object_free(p);
        }
        if (rec_ && !object_isnogood(&rec_->ob)) object_free(&rec_->ob);
    }
    long enabled(const char *command) const { return object_commandenabled(win_, S(command)); }
    void run(const char *command) const
    {
        atom result;
        object_method_typed(win_, S(command), 0, nullptr, &result);
    }
    void selectRow(long row) const { object_attr_setlong(box_, S("selectedsnapshot"), row); }
    long selected() const { return static_cast<long>(object_attr_getlong(box_, S("selectedsnapshot"))); }
    // Swapping empties the recorder's log, so each check sees only the messages since the last
    // take. rec_ must still be alive.
    std::vector<std::string> takeLog() const
    {
        std::vector<std::string> out;
        out.swap(*rec_->log);
        return out;
    }

    Recorder *rec_ = nullptr;
    object *win_ = nullptr, *box_ = nullptr;
    SnapshotListViewComponent *comp_ = nullptr;
};

TEST_F(GuiSnapshotWindow, ListsTheSnapshotsWithANewRowUnderItsTitle)
{
    object *patcher = static_cast<object *>(object_attr_getobj(win_, S("patcher")));
    EXPECT_EQ(object_attr_getsym(patcher, S("title")), S("rec snapshots"));
    // The header takes list row 0, so snapshot r is list row r + 1, while the model's section rows
    // count from 0. That makes section row 4 the "New..." row.
    EXPECT_EQ(comp_->list->getNumRows(), 1 + 4 + 1) << "header, four snapshots and New...";
    juce::Image icon, second;
    juce::String text, detail;
    comp_->model->getSectionItem(nullptr, 4, icon, &second, text, detail);
    EXPECT_EQ(text, "New...");
    EXPECT_FALSE(icon.isValid());
    // A snapshot puts its name in the detail and leaves the text empty; "New..." uses the text.
    comp_->model->getSectionItem(nullptr, 1, icon, &second, text, detail);
    EXPECT_EQ(detail, "two");
    EXPECT_TRUE(text.isEmpty());
    // Row 0 is current: its triangle changes with "snapshotvalid".
    comp_->model->getSectionItem(nullptr, 0, icon, &second, text, detail);
    EXPECT_TRUE(icon.isValid());
    const juce::Colour valid = icon.getPixelAt(12, 8);
    // No refresh is needed after the assignment: the model reads the attribute again when it is
    // asked for the item. The same pixel is then compared in both states.
    rec_->valid = 0;
    comp_->model->getSectionItem(nullptr, 0, icon, &second, text, detail);
    EXPECT_NE(icon.getPixelAt(12, 8), valid);
    rec_->valid = 1;
    EXPECT_TRUE(second.isValid()) << "the embed circle shows when all its icons load";
    comp_->setSize(250, 200);
    ruvtest::write_component_picture(*comp_, "snapshot_window.png");
}

TEST_F(GuiSnapshotWindow, CommandsFollowTheSelectionAndSendExactMessages)
{
    // (state, command, enabled)
    const struct {
        // A row of -1 means that nothing is selected.
        long row;
        const char *command;
        long enabled;
    } table[] = {
        {-1, "snapshotwindowrestore", 0},
        {-1, "snapshotwindowdeletesnapshot", 0},
        {-1, "snapshotwindowaddsnapshot", 1},
        {-1, "exportallsnapshots", 1},
        {-1, "importsnapshots", 1},
        {-1, "closesidebar", 1},
        {-1, "undo", 0},
        {1, "snapshotwindowrestore", 1},
        {1, "snapshotwindowsnapshot", 1},
        {1, "exportsnapshot", 1},
        {1, "snapshotwindoweditsnapshot", 1},
    };
    for (const auto &c : table) {
        selectRow(c.row);
        EXPECT_EQ(enabled(c.command), c.enabled) << c.command << " with row " << c.row;
    }
    selectRow(1);
    // Whatever the selections above logged is dropped, so the comparison below starts from an
    // empty log.
    takeLog();
    run("snapshotwindowrestore");
    run("snapshotwindowsnapshot");
    run("snapshotwindowtoggleembedsnapshot");
    run("snapshotwindowdeletesnapshot");
    run("exportsnapshot");
    run("exportallsnapshots");
    run("importsnapshots");
    // The order and the marks both count. Restoring, toggling embed and the two exports run
    // outside the edit context; taking, deleting and importing run inside it.
    // "snapshotwindowsnapshot" is the one command here that sends two messages.
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"restore 1", "snapshot 1 [edit]", "setcurrentsnapshot 1 [edit]",
                                        "setembedsnapshot 1 1", "deletesnapshot 1 [edit]", "exportsnapshot 1",
                                        "exportallsnapshots", "importsnapshots [edit]"}));
    selectRow(2);
    run("snapshotwindowaddsnapshot");
    // The name is proposed for the selected row 2, but the snapshot is added at 4, the first index
    // after the four existing rows.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"proposename 2", "addsnapshot 4 proposed [edit]"}));
    // current is 1 here, set by the "setcurrentsnapshot 1" above; "addsnapshot" is only logged and
    // does not change it. So the selection has to move from 2 to 1.
    EXPECT_EQ(selected(), rec_->current) << "the list selects the object's current snapshot";
    // A double click on a row restores through the window.
    selectRow(3);
    object_method(box_, S("doubleclicked"));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"restore 3"}));
}

TEST_F(GuiSnapshotWindow, SelectionNeverRestsOnTheNewRow)
{
    selectRow(4);
    EXPECT_EQ(selected(), 3) << "New... moves the selection to the last snapshot";
    EXPECT_EQ(object_attr_getlong(box_, S("lastselectedrow")), 3) << "New... is never the last selected row";
    selectRow(3);
    comp_->list->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(selected(), 3) << "down arrow stops at the last snapshot";
    // The vector is changed behind the list's back, so the list has to be refreshed by hand. The
    // two rows left are the header and "New...".
    rec_->names->clear();
    snapshotlistview_refresh(box_);
    EXPECT_EQ(comp_->list->getNumRows(), 2);
    // Row 0 is now "New..." itself, and there is no last snapshot to fall back to.
    selectRow(0);
    EXPECT_EQ(selected(), -1) << "with only New... nothing stays selected";
}

TEST_F(GuiSnapshotWindow, RenamesInPlaceAndMovesRows)
{
    selectRow(1);
    run("snapshotwindoweditsnapshot");
    EXPECT_EQ(object_attr_getlong(box_, S("rowtoedit")), 1);
    EXPECT_EQ(comp_->model->editRow, 1);
    // List row 2 is snapshot 1, one further down because of the header.
    auto *label = dynamic_cast<SnapshotLabel *>(comp_->list->getComponentForRowNumber(2));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), "two");
    // The text is changed without a notification, so the rename below comes from ending the edit
    // and not from the label's own change callback.
    label->setText("renamed", juce::dontSendNotification);
    takeLog();
    object_attr_setlong(box_, S("rowtoedit"), -1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"setsnapshotname 1 renamed [edit]"}));
    EXPECT_EQ(comp_->model->editRow, -1);

    // (dragged row, insertion row) -> the move the object is sent.
    const struct {
        // The insertion row counts the gaps while the dragged row is still in place, so a move
        // down loses one: row 1 dropped at gap 3 ends at 2, and row 0 at gap 4 ends at 3. A move
        // up, 3 to gap 1, keeps its number.
        long from, insertion;
        const char *move;
    } drops[] = {{1, 3, "movesnapshot 1 2 [edit]"},
                 {3, 1, "movesnapshot 3 1 [edit]"},
                 {0, 4, "movesnapshot 0 3 [edit]"}};
    for (const auto &d : drops) {
        snapshotlistview_drop(box_, d.from, d.insertion);
        EXPECT_EQ(takeLog(), (std::vector<std::string>{d.move}));
    }
}

TEST_F(GuiSnapshotWindow, EmbedColumnClickTogglesAtOnceAndFreedObjectIsForgotten)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // The event is built by hand and given straight to the model. Its position matters, as the
    // click has to fall in the embed column.
    const juce::MouseEvent click(source, {48.0f, 12.0f}, juce::ModifierKeys(), 0, 0, 0, 0, 0, comp_->list,
                                 comp_->list, now, {48.0f, 12.0f}, now, 1, false);
    takeLog();
    comp_->model->sectionItemClicked(nullptr, 2, click);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"setembedsnapshot 2 1"})) << "outside any edit context";

    object_free(&rec_->ob);
    // Cleared so that TearDown does not free the recorder a second time.
    rec_ = nullptr;
    EXPECT_EQ(object_attr_getobj(win_, S("snapshotobject")), nullptr);
    EXPECT_EQ(object_attr_getobj(box_, S("refobject")), nullptr);
    EXPECT_EQ(comp_->list->getNumRows(), 1) << "no snapshot object: not even the New... row";
    EXPECT_EQ(enabled("snapshotwindowaddsnapshot"), 0);
    EXPECT_EQ(enabled("importsnapshots"), 0);
    object *patcher = static_cast<object *>(object_attr_getobj(win_, S("patcher")));
    EXPECT_EQ(object_attr_getsym(patcher, S("title")), S("snapshots"));
}

void *patcher_can_snapshot(object *)
{
    return reinterpret_cast<void *>(1);
}

object *window_of(object *view)
{
    // The view writes its window through this pointer; it stays null when the message sets
    // nothing, and bring_forward then reports failure.
    object *wind = nullptr;
    object_method(view, S("getwind"), &wind);
    return wind;
}

// The view's window in front, as the application records it.
bool bring_forward(object *view)
{
    object *wind = window_of(view);
    if (!wind) return false;
    object_method(wind, S("bringtofront"));
    // Activation arrives through the event loop, so the loop has to run until both the
    // application's record and the view's own "active" state agree.
    return ruvtest::run_loop_until([&] {
        return object_attr_getobj(static_cast<object *>(S("ruv")->thing), S("activewindow")) == wind &&
               object_attr_getchar(view, S("active"));
    });
}

// With nothing selected the window shows the snapshots of the patcher whose window is
// in front, and turns to the other patcher when its window comes forward.
TEST_F(GuiSnapshotWindow, FollowsThePatcherWindowInFront)
{
    // bring_forward reads attributes of this object without checking it.
    ASSERT_NE(S("ruv")->thing, nullptr);
    object *patchers[2] = {};
    object *views[2] = {};
    for (int i = 0; i < 2; ++i) {
        patchers[i] = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patchers[i], nullptr);
        views[i] = jpatcher_vis(reinterpret_cast<jpatcher *>(patchers[i]));
        ASSERT_NE(views[i], nullptr);
    }
    // Patchers answer "cansnapshot" once they keep a snapshot list; these two answer yes.
    class_addmethod(object_class(patchers[0]), M(patcher_can_snapshot), "cansnapshot", atomtype_cant, 0);
    // Going back to patcher 0 at the end shows that the window also returns to a patcher it has
    // shown before.
    for (int i : {0, 1, 0}) {
        ASSERT_TRUE(bring_forward(views[i])) << i;
        EXPECT_EQ(object_attr_getobj(win_, S("snapshotobject")), patchers[i])
            << "patcher " << i << " in front";
    }
    for (object *p : patchers) object_free(p);
}

}  // namespace
