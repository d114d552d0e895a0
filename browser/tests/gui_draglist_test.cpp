// The drag list in a windowless patcher view, shown by a box that owns it and records
// what the list and the grid tell it: the stacked views and the choice between them,
// the rows at their rounded height over the background and the row lines, the rows
// taking the mouse themselves with points in the row, drops, the grid's columns,
// cells and selection, and the components let go of when the view frees them.
// Pictures of a list and a grid go to pictures/ of the build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/tests/support/windowless_view.h"
#include "browser/views/listphotogrid.h"
#include "browser/views/playlist.h"
#include "editor/components/doubleholder.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/draglist.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename T>
method M(T fn)
{
    // Functions of many signatures go into one table in register_owner, so each is cast to the
    // common method type. The cast takes away the compiler's check: a function whose parameters
    // differ from what the list or the view passes still compiles, and then misreads its
    // arguments.
    return reinterpret_cast<method>(fn);
}

// ---- the recording owner ----------------------------------------------------------------------

struct Owner {
    // Must stay the first member. The tests cast the box object straight to Owner and jbox calls
    // take &x->b, so both pointers have to mean the same address.
    jbox b;
    object *list;
    double bgcolor[4];
    double elementcolor[4];
    // Exposed as an attribute by register_owner and written from outside this struct: after a row
    // is described for a drag, the tests expect the role that owner_getdragdescription gave to be
    // found here.
    symbol *dragrole;
};

// Holds both sides of the conversation: the log of what the owner was told, and the answers it is
// to give. Tests set the answers directly, and withgrid has to be set before the box is made
// because owner_new reads it during construction.
struct Recorded {
    std::vector<std::string> log;
    long count = 0;
    bool withgrid = false;
    bool wantsclick = false;
    bool wantsdrag = false;
    bool painted = false;  // answers "photomanagecontent" 1
    std::vector<std::string> sources;
    long dropanswer = 0;
};

// Global because the owner's methods are plain functions and a test must be able to set answers
// before any owner exists. SetUp and TearDown both replace it with a fresh value, so no log or
// answer passes from one test to the next.
Recorded g_rec;

void note(const std::string &s)
{
    g_rec.log.push_back(s);
}

std::string at(const pt *p)
{
    // Rounds down instead of cutting towards zero, so a point just outside a row stays visible in
    // the log: y = -0.5 is written as -1, where a plain cast would give 0 and look like a point
    // inside the row. A y of 3.9 is written as 3.
    return std::to_string(static_cast<int>(std::floor(p->x))) + " " +
           std::to_string(static_cast<int>(std::floor(p->y)));
}

long owner_count(Owner *)
{
    // Leaves no note in the log, so the expected logs never mention the list asking for its item
    // count.
    return g_rec.count;
}

void owner_paintitem(Owner *, object *view, long index, long, double width, double height)
{
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    // A band of the row's own colour, leaving the row's edges to the lines.
    const double shade = 0.3 + 0.1 * static_cast<double>(index % 5);
    // The shade repeats every five rows, from 0.3 for index 0 to 0.7 for index 4. The band starts
    // 6 pixels in and 5 down, which keeps column x = 2 free: the row test samples its lines and
    // background there.
    jgraphics_set_source_rgba(g, shade, 0.2, 1.0 - shade, 1.0);
    jgraphics_rectangle(g, 6, 5, width - 12, height - 10);
    jgraphics_fill(g);
}

void owner_paintphoto(Owner *, object *view, long index, long, double width, double height)
{
    // Noted before the graphics context is fetched, so the log shows that the owner was asked to
    // paint the cell even when there is nothing to draw into.
    note("paintphoto " + std::to_string(index));
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    jgraphics_set_source_rgba(g, 0.1, 0.5 + 0.05 * static_cast<double>(index), 0.3, 1.0);
    jgraphics_rectangle(g, 4, 4, width - 8, height - 8);
    jgraphics_fill(g);
}

long gesture(const char *name, long index, pt *p, double *, long *)
{
    note(std::string(name) + " " + std::to_string(index) + " " + at(p));
    return 0;
}

#define GESTURE(fn, name)                                      \
    long fn(Owner *, long index, pt *p, double *w, long *mods) \
    {                                                          \
        return gesture(name, index, p, w, mods);               \
    }
GESTURE(owner_itemclicked, "itemclicked")
GESTURE(owner_itemmousedown, "itemmousedown")
GESTURE(owner_itemmouseup, "itemmouseup")
GESTURE(owner_itemmousemove, "itemmousemove")
GESTURE(owner_itemmouseenter, "itemmouseenter")
GESTURE(owner_itemmouseexit, "itemmouseexit")
GESTURE(owner_photomousedown, "photomousedown")
GESTURE(owner_photomouseup, "photomouseup")
#undef GESTURE

long owner_wantsmouseclick(Owner *, long index, pt *p, double *w, long *mods)
{
    // The helper's own result is dropped; the answer comes from g_rec. With 1 the press goes on to
    // the owner as itemmousedown and itemmouseup and the row is not selected, with 0 the row is
    // selected and the owner hears itemclicked.
    gesture("wantsmouseclick", index, p, w, mods);
    return g_rec.wantsclick ? 1 : 0;
}

long owner_wantsmousedrag(Owner *, long index, pt *p, double *w, long *mods)
{
    gesture("wantsmousedrag", index, p, w, mods);
    return g_rec.wantsdrag ? 1 : 0;
}

long owner_itemdragged(Owner *, long index, pt *p, double *w, long *mods)
{
    return gesture("itemdragged", index, p, w, mods);
}

// Odd items drag, as "item<i>" in the role "sound".
long owner_getdragdescription(Owner *, long index, symbol **name, symbol **role)
{
    note("getdragdescription " + std::to_string(index));
    // Returns before touching name or role, so for an even row both outputs stay as the caller set
    // them and only the 0 says that there is no drag. Row 3 gives "item3" in the role "sound" and
    // returns 1.
    if (index % 2 == 0) return 0;
    *name = S(("item" + std::to_string(index)).c_str());
    *role = S("sound");
    return 1;
}

void owner_setname(Owner *, symbol *name)
{
    note(std::string("setname ") + name->name);
}

void owner_getitemhint(Owner *, long index, const char **text)
{
    // Static because the caller receives a pointer into this string and reads it after the
    // function has returned. The next call overwrites it, so a hint has to be used or copied
    // before another is asked for. For index 2 the caller's pointer is left alone, which the hint
    // test expects to show as an empty tooltip.
    static std::string hint;
    hint = "hint " + std::to_string(index);
    if (index != 2) *text = hint.c_str();
}

long owner_acceptsdrag(Owner *, long, long, jdrag *drag)
{
    note("item_acceptsdrag");
    return drag != nullptr;
}

long owner_dragdrop(Owner *, long onitem, long position, jdrag *)
{
    // The row flag comes before the position here, while dropfiles takes the position first. The
    // two logs therefore list the same facts in opposite order.
    note("item_dragdrop " + std::to_string(onitem) + " " + std::to_string(position));
    return g_rec.dropanswer;
}

void owner_itemselected(Owner *, long index)
{
    note("itemselected " + std::to_string(index));
}

void owner_getcontextualmenu(Owner *, long index, long *count, symbol ***)
{
    note("getcontextualmenu " + std::to_string(index));
    *count = 0;
}

long owner_candropfiles(Owner *, long index, long count, atom *)
{
    note("candropfiles " + std::to_string(index) + " " + std::to_string(count));
    return 1;
}

long owner_dropfiles(Owner *, long position, long onitem, long count, atom *files)
{
    // Only the first path is logged, beside the full count, and the count is checked before the
    // first atom is read, so an empty drop would not read past the array. The returned dropanswer
    // decides whether the list rebuilds its rows.
    note("dropfiles " + std::to_string(position) + " " + std::to_string(onitem) + " " +
         std::to_string(count) + " " + (count > 0 ? atom_getsym(files)->name : ""));
    return g_rec.dropanswer;
}

symbol *owner_source(Owner *, long index)
{
    note("getitem_source " + std::to_string(index));
    return index >= 0 && static_cast<size_t>(index) < g_rec.sources.size()
               ? S(g_rec.sources[static_cast<size_t>(index)].c_str())
               : S("");
}

long owner_managecontent(Owner *)
{
    // Answering 1 makes the grid leave the cells' pictures to owner_paintphoto; with 0 each cell
    // reads the file named by owner_source.
    return g_rec.painted ? 1 : 0;
}

void owner_newpatcherview(Owner *x, object *view)
{
    // The list is not a box, so its owner passes views on to it. x->list is used without a check
    // here and in owner_freepatcherview, which sets the order of steps in owner_new and
    // owner_free.
    object_method(x->list, S("newpatcherview"), view);
}

void owner_freepatcherview(Owner *x, object *view)
{
    object_method(x->list, S("freepatcherview"), view);
}

void owner_nothing(Owner *, object *) {}

ruvclass *g_owner = nullptr;

void *owner_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Owner *>(object_alloc(g_owner));
    // On failure the half-made box is released through object_free and null is returned;
    // owner_free allows for this by testing the list before freeing it.
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    const double bg[4] = {0.95, 0.93, 0.8, 1}, element[4] = {0.1, 0.1, 0.6, 1};
    std::copy(bg, bg + 4, x->bgcolor);
    std::copy(element, element + 4, x->elementcolor);
    // The list is made before jbox_ready declares the box finished, so that a view announced from
    // then on finds x->list already set.
    x->list = draglist_new(&x->b.ob, g_rec.withgrid ? 1 : 0);
    jbox_ready(&x->b);
    return x;
}

void owner_free(Owner *x)
{
    // The box part goes first, while the list still exists: a view that left during this call
    // would reach owner_freepatcherview, which needs the list. The owner made the list in
    // owner_new, so it also frees it.
    jbox_free(&x->b);
    if (x->list) object_free(x->list);
    x->list = nullptr;
}

void register_owner()
{
    // The class is registered once per process although SetUp calls this for each test. g_owner is
    // both the guard against a second registration and the class that owner_new allocates from, so
    // it must be set before the first box is made.
    if (g_owner) return;
    ruvclass *c = class_new("draglisttest_owner", M(owner_new), M(owner_free), sizeof(Owner), nullptr,
                            atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    const std::pair<const char *, method> methods[] = {
        {"getnumitems", M(owner_count)},
        {"paintitem", M(owner_paintitem)},
        {"paintphoto", M(owner_paintphoto)},
        {"itemclicked", M(owner_itemclicked)},
        {"itemmousedown", M(owner_itemmousedown)},
        {"itemmouseup", M(owner_itemmouseup)},
        {"itemmousemove", M(owner_itemmousemove)},
        {"itemmouseenter", M(owner_itemmouseenter)},
        {"itemmouseexit", M(owner_itemmouseexit)},
        {"wantsmouseclick", M(owner_wantsmouseclick)},
        {"itemselected", M(owner_itemselected)},
        {"wantsmousedrag", M(owner_wantsmousedrag)},
        {"itemdragged", M(owner_itemdragged)},
        {"getdragdescription", M(owner_getdragdescription)},
        {"setname", M(owner_setname)},
        {"getitemhint", M(owner_getitemhint)},
        {"item_acceptsdrag", M(owner_acceptsdrag)},
        {"item_dragdrop", M(owner_dragdrop)},
        {"getcontextualmenu", M(owner_getcontextualmenu)},
        {"candropfiles", M(owner_candropfiles)},
        {"dropfiles", M(owner_dropfiles)},
        {"getitem_source", M(owner_source)},
        {"photomanagecontent", M(owner_managecontent)},
        {"photomousedown", M(owner_photomousedown)},
        {"photomouseup", M(owner_photomouseup)},
        {"newpatcherview", M(owner_newpatcherview)},
        {"freepatcherview", M(owner_freepatcherview)},
        {"patcherview_vis", M(owner_nothing)},
        {"patcherview_invis", M(owner_nothing)},
    };
    for (const auto &[name, fn] : methods) class_addmethod(c, fn, name, atomtype_cant, 0);
    // Each colour is stored as four doubles at its offset in Owner, so the count of 4 and the type
    // float64 must match the arrays there. The row test expects the list's background and its
    // lines in exactly these two colours.
    for (const char *name : {"bgcolor", "elementcolor"}) {
        const long offset = std::string(name) == "bgcolor" ? static_cast<long>(offsetof(Owner, bgcolor))
                                                           : static_cast<long>(offsetof(Owner, elementcolor));
        class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr, nullptr, 0, offset));
    }
    class_addattr(c, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(Owner, dragrole))));
    class_register(S("box"), c);
    g_owner = c;
}

juce::MouseEvent event_at(juce::Component *c, float x, float y,
                          int mods = juce::ModifierKeys::leftButtonModifier)
{
    // The point is local to c, which stands as both the event's component and its originator.
    // Press position and press time equal the current ones, with one click and no drag, so the
    // same event can serve for a mouseDown and the mouseUp after it.
    const juce::Point<float> p(x, y);
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(mods), 0,
                            0, 0, 0, 0, c, c, now, p, now, 1, false);
}

fs::path files_root()
{
    // The process id keeps test processes that run at the same time out of each other's directory;
    // TearDown deletes the whole directory.
    return fs::temp_directory_path() / ("draglist_test_" + std::to_string(::getpid()));
}

std::string picture_file(const std::string &name, juce::Colour colour)
{
    fs::create_directories(files_root());
    const fs::path file = files_root() / name;
    // The width of 40 is what the grid test later reads back through getSourceWidth to prove that
    // a cell loaded its file.
    juce::Image image(juce::Image::ARGB, 40, 30, true);
    image.clear(image.getBounds(), colour);
    juce::File out(file.string());
    // A JUCE FileOutputStream continues at the end of an existing file. Without the delete, a
    // second picture of the same name would be written after the first one's bytes.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return file.string();
}

// ---- the list in a view -----------------------------------------------------------------------

class GuiDragList : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ruvtest::prepare_display();
        jpatcher_api_init();
        register_owner();
        g_rec = Recorded{};
        patcher = ruvtest::locked_patcher();
        ASSERT_NE(patcher, nullptr);
        view = ruvtest::windowless_view(patcher);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // Runs after a skipped or failed SetUp as well, when either pointer may still be null. The
        // view goes before the patcher it shows.
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        g_rec = Recorded{};
        std::error_code ec;
        // The error_code form does not throw when the directory was never made, as in the tests
        // that write no picture files.
        fs::remove_all(files_root(), ec);
    }

    // The owner box and what its view shows for it, sized w x h.
    juce::Component *make_box(bool withgrid, int w = 240, int h = 200)
    {
        // Must precede the next line: owner_new runs inside newobject_sprintf and reads this flag
        // to decide whether its list gets a grid.
        g_rec.withgrid = withgrid;
        box = newobject_sprintf(patcher, "@ruvclass draglisttest_owner @patching_rect 0. 0. %d. %d.", w, h);
        if (!box) return nullptr;
        juce::Component *shown = ruvtest::contained_component(view, box);
        if (shown) shown->setSize(w, h);
        return shown;
    }
    object *list() const { return reinterpret_cast<Owner *>(box)->list; }
    PlaylistComponent *tree_of(juce::Component *shown) const
    {
        // With a grid the list is the first half of the holder, without one it is the shown
        // component itself. Anything else, a null included, comes out as null, which the callers
        // assert against.
        if (auto *holder = dynamic_cast<DoubleHolderComponent *>(shown))
            return dynamic_cast<PlaylistComponent *>(holder->getFirst());
        return dynamic_cast<PlaylistComponent *>(shown);
    }
    // The component over row `row` that takes its mouse, once the tree has laid it out.
    juce::Component *row_component(PlaylistComponent *tree, int row)
    {
        juce::Component *content = tree->getTree()->getViewport()->getViewedComponent();
        juce::TreeViewItem *item = tree->getTree()->getItemOnRow(row);
        if (!content || !item) return nullptr;
        // With false the position is measured in the tree's whole content, not in its visible
        // part. That matches content, the viewport's viewed component, in which the point is
        // looked up next.
        const juce::Point<int> inside = item->getItemPosition(false).getCentre();
        juce::Component *found = nullptr;
        // Row components appear only once the message loop has run. Until then the lookup yields
        // content itself or a component that still has children, so the wait goes on until a
        // childless component lies under the point: the one that takes the row's mouse.
        ruvtest::run_loop_until([&] {
            found = content->getComponentAt(inside);
            return found && found != content && found->getNumChildComponents() == 0;
        });
        return found;
    }

    object *patcher = nullptr;
    object *view = nullptr;
    object *box = nullptr;
};

TEST_F(GuiDragList, EachViewStacksTheListOverTheHiddenGridAndShowViewChoosesOne)
{
    juce::Component *shown = make_box(true, 300, 200);
    auto *holder = dynamic_cast<DoubleHolderComponent *>(shown);
    ASSERT_NE(holder, nullptr) << "with a grid the view holds both in one component";
    auto *tree = dynamic_cast<PlaylistComponent *>(holder->getFirst());
    auto *grid = dynamic_cast<PhotoGridComponent *>(holder->getSecond());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(grid, nullptr);
    for (juce::Component *c : {static_cast<juce::Component *>(tree), static_cast<juce::Component *>(grid)})
        EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(0, 0, 300, 200))
            << "both fill the holder, shown or not";
    struct Step {
        long showview;
        bool tree, grid;
    };
    // The -1 stands for sending no message and checks the state a new view starts in. The 5 checks
    // that a value other than 0 and 1 also chooses the grid.
    const Step steps[] = {{-1, true, false}, {1, false, true}, {0, true, false}, {5, false, true}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.showview);
        if (s.showview >= 0) object_method_long(list(), S("showview"), s.showview, nullptr);
        EXPECT_EQ(tree->isVisible(), s.tree);
        EXPECT_EQ(grid->isVisible(), s.grid);
    }

    // Made by hand with the existing box as its owner, so the test has to free it; the box keeps
    // the list it made for itself.
    object *byname = static_cast<object *>(object_new(S("nobox"), S("draglist"), box, nullptr));
    ASSERT_NE(byname, nullptr) << "a drag list is also made by its class name";
    EXPECT_EQ(object_classname(byname), S("draglist"));
    object_free(byname);

    // From here box, and with it list(), means the second owner. The tree and grid pointers above
    // belong to the first box and are not used again.
    shown = make_box(false);
    auto *alone = dynamic_cast<PlaylistComponent *>(shown);
    ASSERT_NE(alone, nullptr) << "without a grid the view holds the list itself";
    object_method_long(list(), S("showview"), 1, nullptr);
    EXPECT_TRUE(alone->isVisible()) << "a list without a grid has nothing else to show";
}

TEST_F(GuiDragList, TheListHasARowPerItemAtTheRoundedRowHeightOverItsLines)
{
    struct Case {
        const char *what;
        long count;
        double size;
        int height;  // of each row and between lines
    };
    // Sizes go to the nearest whole pixel: 30.4 gives 30 and 44.6 gives 45. All cases use one
    // list, whose row count changes from 0 to 3 to 4, so each refresh also has to replace the rows
    // of the case before.
    const Case cases[] = {
        {"no items: the background and the lines", 0, 30, 30},
        {"three rows of 30.4", 3, 30.4, 30},
        {"four rows of 44.6", 4, 44.6, 45},
    };
    juce::Component *shown = make_box(false, 240, 240);
    PlaylistComponent *tree = tree_of(shown);
    ASSERT_NE(tree, nullptr);
    const juce::Colour background = juce::Colour::fromFloatRGBA(0.95f, 0.93f, 0.8f, 1.0f);
    const juce::Colour line = juce::Colour::fromFloatRGBA(0.1f, 0.1f, 0.6f, 1.0f);
    // A colour passes through floating point and 8-bit channels on its way to the image, so a
    // difference of up to 2 of 255 per channel counts as equal.
    auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
               std::abs(a.getBlue() - b.getBlue()) <= 2;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_rec.count = c.count;
        object_method_double(list(), S("size"), c.size, nullptr);
        object_method(list(), S("refresh"));
        object_method(list(), S("refresh"));
        juce::TreeViewItem *root = tree->getRoot();
        ASSERT_EQ(root->getNumSubItems(), c.count) << "two refreshes leave one row per item";
        // The tree places its rows when its loop comes round.
        ruvtest::run_loop_until([&] {
            // The empty case is tested first, since it has no last row to ask for. Otherwise the
            // last row's place shows that the layout is done: with four rows of 45 it must reach y
            // = 3 * 45 = 135.
            return c.count == 0 ||
                   root->getSubItem(static_cast<int>(c.count) - 1)->getItemPosition(false).getY() ==
                       (c.count - 1) * c.height;
        });
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(root->getSubItem(i)->getItemHeight(), c.height);
            EXPECT_EQ(root->getSubItem(i)->getItemPosition(false).getY(), i * c.height);
        }
        const juce::Image image =
            ruvtest::write_component_picture(*shown, "draglist_rows_" + std::to_string(c.count) + ".png");
        // Lines run down the full 240 pixels whatever the number of rows. At height 45, k goes
        // from 0 to 5 and the lines lie at 0, 45, 90, 135, 180 and 225.
        for (int k = 0; k * c.height < 240; ++k) {
            const int y = k * c.height;
            EXPECT_TRUE(near(image.getPixelAt(2, y), line)) << "a line at y " << y;
            EXPECT_TRUE(near(image.getPixelAt(2, y + 2), background)) << "the background below it";
        }
        if (c.count > 0) {
            // The owner paints a band inside each row.
            EXPECT_FALSE(near(image.getPixelAt(100, c.height / 2), background));
            // Sampled midway between two lines so that neither is hit: for four rows of 45 at y =
            // 180 + 22 = 202, between the lines at 180 and 225.
            EXPECT_TRUE(near(image.getPixelAt(100, c.height * c.count + c.height / 2), background))
                << "no row below the last";
        }
    }
}

TEST_F(GuiDragList, RowsTakeTheMouseThemselvesAndTellTheOwnerPointsInTheRow)
{
    juce::Component *shown = make_box(false, 240, 300);
    PlaylistComponent *tree = tree_of(shown);
    ASSERT_NE(tree, nullptr);
    g_rec.count = 8;
    // Rows 30 high: a row height that is not whole must not shift the points.
    object_method_double(list(), S("size"), 30.4, nullptr);
    object_method(list(), S("refresh"));
    struct Case {
        int row;
        bool wantsclick;
        std::vector<std::string> expected;
    };
    // Row 7 shows an offset best: it starts at y = 210, but 7 * 30.4 is 212.8, so a point at y = 3
    // would be reported as 0 if the unrounded size were used. The cases share one selection, so
    // their order matters: row 2 is the first row selected and sends one itemselected, while row 6
    // follows it and gets an "itemselected 0" ahead of its own.
    const Case cases[] = {
        {0, true, {"wantsmouseclick 0 7 3", "itemmousedown 0 7 3", "itemmouseup 0 7 3"}},
        {7, true, {"wantsmouseclick 7 7 3", "itemmousedown 7 7 3", "itemmouseup 7 7 3"}},
        {2, false, {"wantsmouseclick 2 7 3", "itemselected 2", "itemclicked 2 7 3"}},
        {6, false, {"wantsmouseclick 6 7 3", "itemselected 0", "itemselected 6", "itemclicked 6 7 3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        juce::Component *row = row_component(tree, c.row);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->getHeight(), 30);
        g_rec.wantsclick = c.wantsclick;
        g_rec.log.clear();
        const juce::MouseEvent e = event_at(row, 7, 3);
        row->mouseDown(e);
        row->mouseUp(e);
        EXPECT_EQ(g_rec.log, c.expected);
        EXPECT_EQ(tree->getRoot()->getSubItem(c.row)->isSelected(), !c.wantsclick)
            << "a row that takes the click is not selected";
        // Entering, moving and leaving reach the owner directly, with no question asked first. The
        // y of 29 is the last pixel of a row 30 high.
        g_rec.log.clear();
        row->mouseEnter(event_at(row, 1, 29));
        row->mouseMove(event_at(row, 5, 12));
        row->mouseExit(event_at(row, 9, 29));
        const std::string i = std::to_string(c.row);
        EXPECT_EQ(g_rec.log,
                  (std::vector<std::string>{"itemmouseenter " + i + " 1 29", "itemmousemove " + i + " 5 12",
                                            "itemmouseexit " + i + " 9 29"}));
    }
    {
        juce::Component *row = row_component(tree, 4);
        ASSERT_NE(row, nullptr);
        // A yes to wantsmousedrag sends the movement to the owner as itemdragged. No press is
        // needed first, so the log holds just the question and the drag.
        g_rec.wantsdrag = true;
        g_rec.log.clear();
        row->mouseDrag(event_at(row, 20, 8));
        EXPECT_EQ(g_rec.log, (std::vector<std::string>{"wantsmousedrag 4 20 8", "itemdragged 4 20 8"}));
        g_rec.wantsdrag = false;
    }
    g_rec.log.clear();
    juce::Component *row = row_component(tree, 3);
    ASSERT_NE(row, nullptr);
    g_rec.wantsclick = false;
    // Row 6 is still selected from the last case, so "itemselected 0" again comes before the new
    // row's own message. owner_getcontextualmenu sets a count of 0, which ends the exchange there.
    row->mouseDown(event_at(row, 4, 4, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(g_rec.log, (std::vector<std::string>{"wantsmouseclick 3 4 4", "itemselected 0",
                                                   "itemselected 3", "getcontextualmenu 3"}))
        << "a contextual click with no menu from the owner sends nothing more";
}

TEST_F(GuiDragList, DropsReachTheOwnerWithWhereTheyLanded)
{
    juce::Component *shown = make_box(false);
    PlaylistComponent *tree = tree_of(shown);
    ASSERT_NE(tree, nullptr);
    g_rec.count = 4;
    object_method(list(), S("refresh"));
    auto *root = tree->getRoot();
    const juce::StringArray files{"/tmp/a.wav", "/tmp/b.wav"};
    // Row 1 is used because owner_getdragdescription describes odd rows only. The description is a
    // string, so it stays usable after a drop has rebuilt the rows it came from.
    const juce::var description = root->getSubItem(1)->getDragSourceDescription();
    const juce::DragAndDropTarget::SourceDetails drag(description, tree, {0, 0});
    const juce::DragAndDropTarget::SourceDetails unknown(juce::var("not a drag"), tree, {0, 0});
    struct Case {
        const char *what;
        bool files;  // else one of the system's drags
        int on;      // the row, -1 for between rows
        int insert;
        long answer;
        std::vector<std::string> expected;
        long rowsafter;
    };
    // Between rows the position is the insert index and the row flag is 0; on a row the position
    // is that row's own index, the flag is 1 and insert has no effect. So a drop on row 3 with
    // insert 0 gives "dropfiles 3 1".
    const Case cases[] = {
        {"files between rows", true, -1, 2, 0, {"candropfiles -1 2", "dropfiles 2 0 2 /tmp/a.wav"}, 4},
        {"files on a row", true, 1, 0, 0, {"candropfiles 1 2", "dropfiles 1 1 2 /tmp/a.wav"}, 4},
        {"files the owner takes rebuild",
         true,
         3,
         0,
         1,
         {"candropfiles 3 2", "dropfiles 3 1 2 /tmp/a.wav"},
         6},
        {"a drag between rows", false, -1, 1, 0, {"item_acceptsdrag", "item_dragdrop 0 1"}, 4},
        {"a drag on a row, taken", false, 2, 0, 1, {"item_acceptsdrag", "item_dragdrop 1 2"}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Looked up afresh: a drop the owner takes rebuilds the rows.
        auto *item = dynamic_cast<PlaylistItem *>(c.on < 0 ? root : root->getSubItem(c.on));
        ASSERT_NE(item, nullptr);
        g_rec.log.clear();
        g_rec.dropanswer = c.answer;
        const long before = root->getNumSubItems();
        // Changed before the drop, so that a rebuild shows in the number of rows. The fourth case
        // relies on this: the count falls to 4 while the tree still has 6 rows from the case
        // before, and 6 must remain because the owner answers 0.
        g_rec.count = c.rowsafter;
        if (c.files) {
            EXPECT_TRUE(item->isInterestedInFileDrag(files));
            item->filesDropped(files, c.insert);
        } else {
            // The log was cleared before this call and is expected to hold a single
            // item_acceptsdrag, so the unknown description has to be refused without asking the
            // owner.
            EXPECT_FALSE(item->isInterestedInDragSource(unknown)) << "a description that names no drag";
            EXPECT_TRUE(item->isInterestedInDragSource(drag));
            item->itemDropped(drag, c.insert);
        }
        EXPECT_EQ(g_rec.log, c.expected);
        EXPECT_EQ(root->getNumSubItems(), c.answer ? c.rowsafter : before);
    }
}

TEST_F(GuiDragList, RowsDragAsTheOwnerDescribesThemAndShowItsHints)
{
    juce::Component *shown = make_box(false);
    PlaylistComponent *tree = tree_of(shown);
    ASSERT_NE(tree, nullptr);
    g_rec.count = 4;
    object_method(list(), S("refresh"));
    juce::TreeViewItem *root = tree->getRoot();
    struct Case {
        int row;
        bool drags;
        const char *hint;
    };
    const Case cases[] = {{1, true, "hint 1"}, {2, false, ""}, {3, true, "hint 3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        g_rec.log.clear();
        Owner *owner = reinterpret_cast<Owner *>(box);
        // Set back for each row, so that a "sound" left by the previous row cannot pass for one
        // set now, and so that row 2 can show that an undescribed row leaves the attribute alone.
        owner->dragrole = S("none");
        const juce::var description = root->getSubItem(c.row)->getDragSourceDescription();
        EXPECT_EQ(root->getSubItem(c.row)->getTooltip(), c.hint);
        if (!c.drags) {
            EXPECT_TRUE(description.toString().isEmpty()) << "no drag for a row the owner does not describe";
            EXPECT_EQ(g_rec.log, std::vector<std::string>{"getdragdescription 2"});
            EXPECT_EQ(owner->dragrole, S("none"));
            continue;
        }
        jdrag *drag = jdrag_fromstring(description.toString().toRawUTF8());
        ASSERT_NE(drag, nullptr) << "the description names the system's drag";
        EXPECT_EQ(jdrag_getobject(drag, 0), box) << "the owner is the drag's source";
        EXPECT_EQ(owner->dragrole, S("sound"));
        // The order is part of the check: the owner is first asked to describe the row, and only
        // then is it given the name from that description.
        EXPECT_EQ(g_rec.log, (std::vector<std::string>{"getdragdescription " + std::to_string(c.row),
                                                       "setname item" + std::to_string(c.row)}));
    }
}

TEST_F(GuiDragList, TheGridShowsACellPerItemInColumnsAndFramesTheSelectedOne)
{
    juce::Component *shown = make_box(true, 260, 300);
    auto *holder = dynamic_cast<DoubleHolderComponent *>(shown);
    ASSERT_NE(holder, nullptr);
    auto *grid = dynamic_cast<PhotoGridComponent *>(holder->getSecond());
    ASSERT_NE(grid, nullptr);
    object_method_long(list(), S("showview"), 1, nullptr);
    const juce::Colour colours[] = {juce::Colours::red,    juce::Colours::green,  juce::Colours::blue,
                                    juce::Colours::yellow, juce::Colours::orange, juce::Colours::purple,
                                    juce::Colours::cyan};
    // Count and sources have to be in place before the refresh, which builds one cell per item and
    // reads the pictures.
    g_rec.count = 7;
    for (int i = 0; i < 7; ++i)
        g_rec.sources.push_back(picture_file("p" + std::to_string(i) + ".png", colours[i]));
    object_method(list(), S("refresh"));
    object_method(list(), S("refresh"));
    PhotoGridContentComponent &content = grid->content();
    ASSERT_EQ(content.getNumCells(), 7) << "two refreshes leave one cell per item";
    EXPECT_EQ(content.getColumns(), 3);
    // Seven cells in 3 columns need 3 rows. The height comes from the unrounded side, 260 / 3 =
    // 86.67, times 3, while each cell below is cut to 86 pixels; three cut cells would make only
    // 258.
    EXPECT_EQ(content.getHeight(), 260) << "3 rows of 86.67";
    for (int i = 0; i < 7; ++i) {
        PhotoComponent *cell = content.getCell(i);
        EXPECT_EQ(cell->getBounds(), juce::Rectangle<int>((i % 3) * 86, (i / 3) * 86, 86, 86));
        EXPECT_EQ(cell->getSourceWidth(), 40) << "read from its file";
    }
    juce::Image before = ruvtest::write_component_picture(*grid, "draglist_grid.png");
    EXPECT_EQ(before.getPixelAt(86 + 43, 43), juce::Colours::green) << "the picture of item 1";
    g_rec.log.clear();
    // Index 4 counted from 0: column 4 % 3 = 1 and row 4 / 3 = 1, so its top left corner is at
    // (86, 86).
    PhotoComponent *fourth = content.getCell(4);
    fourth->mouseDown(event_at(fourth, 10, 20));
    fourth->mouseUp(event_at(fourth, 10, 20));
    EXPECT_EQ(g_rec.log, (std::vector<std::string>{"photomousedown 4 10 20", "photomouseup 4 10 20"}));
    EXPECT_EQ(content.getSelected(), 4);
    const juce::Image framed = ruvtest::write_component_picture(*grid, "draglist_grid_selected.png");
    // One pixel inside the cell's left edge has to change, while its centre, checked next, keeps
    // its colour: the frame is drawn round the picture and not over it.
    EXPECT_NE(framed.getPixelAt(86 + 1, 86 + 43), before.getPixelAt(86 + 1, 86 + 43)) << "cell 4 framed";
    EXPECT_EQ(framed.getPixelAt(86 + 43, 86 + 43), before.getPixelAt(86 + 43, 86 + 43));

    g_rec.painted = true;
    g_rec.log.clear();
    object_method(list(), S("refresh"));
    ASSERT_EQ(content.getNumCells(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(content.getCell(i)->getSourceWidth(), 0) << "no file read";
    ruvtest::write_component_picture(*grid, "draglist_grid_painted.png");
    // The log is searched and not compared whole, so the order of painting, repeated paints and
    // other messages from the refresh do not matter.
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(std::find(g_rec.log.begin(), g_rec.log.end(), "paintphoto " + std::to_string(i)),
                  g_rec.log.end())
            << "the owner paints cell " << i;
}

TEST_F(GuiDragList, TheListLetsGoOfTheComponentsItsViewFrees)
{
    juce::Component *shown = make_box(true);
    ASSERT_NE(dynamic_cast<DoubleHolderComponent *>(shown), nullptr);
    g_rec.count = 3;
    object_method(list(), S("refresh"));
    object_free(view);  // the view deletes the components it was handed
    // Cleared so that TearDown does not free the view a second time. The component in shown is
    // gone as well and must not be used below.
    view = nullptr;
    g_rec.log.clear();
    // Each of these messages would act on the list's components if a view existed. A pointer kept
    // from the freed view would be used here, so owner_freepatcherview must have made the list
    // drop them.
    object_method(list(), S("refresh"));
    object_method_double(list(), S("size"), 40, nullptr);
    object_method_long(list(), S("showview"), 1, nullptr);
    jrgba colour{1, 0, 0, 1};
    object_method(list(), S("bgcolor"), &colour);
    EXPECT_EQ(g_rec.log, std::vector<std::string>{}) << "no view: nothing asks the owner";
}

}  // namespace
