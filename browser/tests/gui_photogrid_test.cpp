// The photo grid in a windowless patcher view, with a controller that records what it
// is asked: the fill (one result per queue pass, bad answers skipped), the cell cache
// (one cell per full path, bounded, least recently shown dropped), the layout, the
// selection with the platform's modifier keys, the cells' scaling, play button, fade
// and drag image, and the box letting go of its grid when the view frees it. A
// picture of a grid goes to pictures/ of the build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "browser/tests/support/windowless_view.h"
#include "browser/views/photogrid.h"
#include "console_capture.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "gui_display.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

// Symbols are interned, so two calls with the same text give the same pointer. rec_notify relies
// on this when it compares messages with ==.
symbol *S(const char *s)
{
    return gensym(s);
}

// ---- the recording controller ---------------------------------------------------------------

struct Recorder {
    // The header is the only member and must stay first, because the object functions work on this
    // struct through an object pointer. The recorder keeps its state in g_rec, not here.
    object ob;
};

// The script the controller answers from and the log of what it was asked. A test fills in the
// answers, clears the log just before the step it checks, and then compares the whole log, so an
// extra call fails a test as surely as an absent one.
struct Recorded {
    std::vector<std::string> log;
    // The dictionaries belong to the test, not to the grid. TearDown frees whatever is still
    // listed, so an entry freed earlier has to be set to null or taken out of the vector first.
    std::vector<dictionary *> results;  // null entries answer null
    // Deliberately independent of results.size(), so that a test can announce a negative count, or
    // more results than there are.
    atom_long count = 0;
    // Title and second line by cell index. An index without an entry gets no answer at all from
    // rec_getitem.
    std::map<long, std::pair<std::string, std::string>> texts;
    std::vector<long> draggable;
};

// Global because the controller's methods are plain functions that get nothing but the stateless
// Recorder. SetUp and TearDown both reset it, so one test's answers don't leak into the next.
Recorded g_rec;

void note(const std::string &s)
{
    g_rec.log.push_back(s);
}

void rec_count(Recorder *, atom_long *count)
{
    note("results_count");
    *count = g_rec.count;
}

void *rec_getnthresult(Recorder *, long index)
{
    // Logged before the range check, so a request past the end shows up in the log even though it
    // is answered with null.
    note("getnthresult " + std::to_string(index));
    return index >= 0 && static_cast<size_t>(index) < g_rec.results.size()
               ? g_rec.results[static_cast<size_t>(index)]
               : nullptr;
}

void rec_itemselected(Recorder *, long index)
{
    note("results_itemselected " + std::to_string(index));
}

void rec_itemdblclick(Recorder *, long index)
{
    note("results_itemdblclick " + std::to_string(index));
}

void rec_displayinfo(Recorder *, long index)
{
    note("results_displayinfo " + std::to_string(index));
}

// Hands out freshly allocated copies and sets release to 1 along with them. It logs nothing, which
// is why the title lines case expects an empty log even though it calls this method.
void rec_getitem(Recorder *, long index, long, char **title, char **, char **second, char *release)
{
    auto found = g_rec.texts.find(index);
    // Returning here leaves the output pointers and release as the caller set them, so the
    // caller's own initial values decide what is shown.
    if (found == g_rec.texts.end()) return;
    *title = static_cast<char *>(sysmem_newptr(static_cast<long>(found->second.first.size() + 1)));
    // The buffer was sized with one byte more than the text, which strcpy needs for the
    // terminating zero.
    std::strcpy(*title, found->second.first.c_str());
    // An empty second line is answered by leaving the pointer untouched, not by an allocated empty
    // string.
    if (!found->second.second.empty()) {
        *second = static_cast<char *>(sysmem_newptr(static_cast<long>(found->second.second.size() + 1)));
        std::strcpy(*second, found->second.second.c_str());
    }
    *release = 1;
}

// Every request is logged, but out is written only for an index in draggable. The object handed
// out is the controller itself, so there is nothing extra to free afterwards.
void rec_getdrag(Recorder *x, long index, object **out)
{
    note("results_getdrag " + std::to_string(index));
    for (long d : g_rec.draggable)
        if (d == index) *out = &x->ob;
}

void rec_getcontextmenu(Recorder *, long index, long *count, symbol ***items)
{
    note("results_getcontextmenu " + std::to_string(index));
    // Static because the caller receives a pointer to this array and reads it after the method has
    // returned.
    static symbol *menu[2];
    menu[0] = S("Reveal");
    menu[1] = S("Open");
    *count = 2;
    *items = menu;
}

void rec_contextmenu(Recorder *, long index, long item)
{
    note("results_contextmenu " + std::to_string(index) + " " + std::to_string(item));
}

void rec_enableclickscreen(Recorder *, long on)
{
    note("enableclickscreen " + std::to_string(on));
}

// Receives the box's notifications, because make_box attaches the controller to the box. Only
// results_refreshed is logged; recording other messages would break the tests that compare the log
// exactly.
ruv_err rec_notify(Recorder *, symbol *, symbol *msg, void *, void *)
{
    if (msg == S("results_refreshed")) note("results_refreshed");
    return RUV_ERR_NONE;
}

// The image supplier's "playpreview" and "imagedimensions".
void rec_playpreview(Recorder *, object *, long index, const char *name, long, long start)
{
    // The last number is 1 when a preview starts and 0 when it stops, as the play button test
    // expects. The two unnamed arguments are not recorded.
    note("playpreview " + std::to_string(index) + " " + name + " " + std::to_string(start));
}

void rec_imagedimensions(Recorder *, long w, long h)
{
    note("imagedimensions " + std::to_string(w) + " " + std::to_string(h));
}

// Registers the class on the first call only and reuses it for later tests, since the static
// pointer lives as long as the process. The caller owns the returned object; the fixture frees it
// in TearDown.
object *new_recorder()
{
    static ruvclass *c = nullptr;
    if (!c) {
        // No constructor or destructor is given, so instances are made straight from object_alloc
        // below, and freeing one runs no code of this file.
        c = class_new("photogridtest_controller", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        const std::pair<const char *, method> methods[] = {
            {"results_count", reinterpret_cast<method>(rec_count)},
            {"getnthresult", reinterpret_cast<method>(rec_getnthresult)},
            {"results_itemselected", reinterpret_cast<method>(rec_itemselected)},
            {"results_itemdblclick", reinterpret_cast<method>(rec_itemdblclick)},
            {"results_displayinfo", reinterpret_cast<method>(rec_displayinfo)},
            {"results_getitem", reinterpret_cast<method>(rec_getitem)},
            {"results_getdrag", reinterpret_cast<method>(rec_getdrag)},
            {"results_getcontextmenu", reinterpret_cast<method>(rec_getcontextmenu)},
            {"results_contextmenu", reinterpret_cast<method>(rec_contextmenu)},
            {"enableclickscreen", reinterpret_cast<method>(rec_enableclickscreen)},
            {"notify", reinterpret_cast<method>(rec_notify)},
            {"playpreview", reinterpret_cast<method>(rec_playpreview)},
            {"imagedimensions", reinterpret_cast<method>(rec_imagedimensions)},
        };
        // These functions take raw C arguments such as pointers to pointers, so they are
        // registered as atomtype_cant rather than with a typed argument list. Nothing checks the
        // signatures: each function above must match what the grid passes.
        for (const auto &[name, fn] : methods) class_addmethod(c, fn, name, atomtype_cant, 0);
        class_register(S("nobox"), c);
    }
    return static_cast<object *>(object_alloc(c));
}

// ---- files and results ----------------------------------------------------------------------

fs::path files_root()
{
    // The process id keeps test processes that run at the same time out of each other's files, and
    // lets TearDown delete the whole folder.
    return fs::temp_directory_path() / ("photogrid_test_" + std::to_string(::getpid()));
}

// An empty file (or a PNG of one colour) at root/folder/name.
fs::path make_file(const std::string &folder, const std::string &name, juce::Colour colour = {}, int w = 0,
                   int h = 0)
{
    const fs::path dir = files_root() / folder;
    fs::create_directories(dir);
    const fs::path file = dir / name;
    // The width alone chooses the kind of file. Without one a single byte is written, which is no
    // picture even when the name ends in .png; that is enough for tests that only need the file to
    // exist.
    if (w > 0) {
        juce::Image image(juce::Image::ARGB, w, h, true);
        image.clear(image.getBounds(), colour);
        juce::File out(file.string());
        // A juce::FileOutputStream on an existing file starts writing at its end, so a leftover
        // file would keep its old bytes in front of the new PNG.
        out.deleteFile();
        juce::FileOutputStream stream(out);
        juce::PNGImageFormat().writeImageToStream(image, stream);
    } else {
        std::ofstream(file.string()) << "x";
    }
    return file;
}

// Builds a result in the shape the grid reads: a filename, and a metadata dictionary whose path is
// the folder and not the full path. The file itself is not made here, so a result can point to one
// that does not exist.
dictionary *result(const std::string &folder, const std::string &name)
{
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("filename"), S(name.c_str()));
    dictionary *meta = dictionary_new();
    dictionary_appendsym(meta, S("path"), S((files_root() / folder).string().c_str()));
    // From here the inner dictionary goes with the outer one; the tests free only the dictionary
    // returned here.
    dictionary_appenddictionary(d, S("metadata"), reinterpret_cast<object *>(meta));
    return d;
}

// ---- the grid in a view ---------------------------------------------------------------------

class GuiPhotoGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp still runs TearDown, with every pointer of the fixture null. That is one
        // reason for the null checks there.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ruvtest::prepare_display();
        jpatcher_api_init();
        photogrid2_initclass();
        g_rec = Recorded{};
        controller = new_recorder();
        // Binds the controller to the name that make_box passes as controllername, so it has to
        // happen before a box is created.
        S("photogridtest_controller")->thing = controller;
        patcher = ruvtest::locked_patcher();
        ASSERT_NE(patcher, nullptr);
        view = ruvtest::windowless_view(patcher);
        ASSERT_NE(view, nullptr);
    }
    // Frees from the outside in: the view with its components, then the patcher with the box still
    // in it, and the controller last, because the box refers to it until then. The box is not
    // freed here, as it belongs to the patcher.
    void TearDown() override
    {
        if (view) object_free(view);
        if (patcher) object_free(patcher);
        // Unbound before the controller is freed, so that the symbol doesn't keep a pointer to a
        // dead object into the next test.
        S("photogridtest_controller")->thing = nullptr;
        if (controller) object_free(controller);
        for (dictionary *d : g_rec.results)
            if (d) object_free(d);
        g_rec = Recorded{};
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(files_root(), ec);
    }

    // Creates a box in the patcher and looks up the grid the view made for it. The box can come
    // back while grid stays null, so tests assert both. Calling it again overwrites box and grid,
    // so a test that makes several boxes frees the old one first.
    object *make_box(const std::string &attrs, int w = 300, int h = 300)
    {
        // The attributes go in through %s, so a percent sign in them is not taken for a format.
        box = newobject_sprintf(patcher,
                                "@ruvclass photogrid @controllername photogridtest_controller "
                                "@patching_rect 0. 0. %d. %d. %s",
                                w, h, attrs.c_str());
        if (!box) return nullptr;
        // Attaches the controller to the box so that results_refreshed reaches rec_notify.
        object_attach_byptr_register(controller, box, S("nobox"));
        grid = shown_grid();
        // Sets the size directly, so the width the columns are worked out from is the requested
        // one.
        if (grid) grid->setSize(w, h);
        return box;
    }
    // Null when the view holds no component for the box, or one of another type.
    PhotoGrid2Component *shown_grid()
    {
        return dynamic_cast<PhotoGrid2Component *>(ruvtest::contained_component(view, box));
    }
    // Dereferences grid without a check, so a test must have asserted it first. After the view is
    // freed it must not be called.
    PhotoGrid2ContentComponent &content() { return grid->content(); }
    // Reads the box as its own struct, which lets the tests watch the queue element that drives
    // the fill.
    t_photogrid *record() { return reinterpret_cast<t_photogrid *>(box); }

    // Results of n empty files named f<i> in one folder.
    void empty_results(int n, const std::string &folder = "many", int from = 0)
    {
        // The count is set but the results are appended. Index i answers the file f<i> only if the
        // vector was empty and from is 0, so tests that call this again clear the vector first.
        g_rec.count = n;
        for (int i = from; i < from + n; ++i) {
            const std::string name = "f" + std::to_string(i);
            make_file(folder, name);
            g_rec.results.push_back(result(folder, name));
        }
    }
    // A refresh and every queue pass it asks for.
    void fill()
    {
        object_method(box, S("refresh"));
        // Each pass handles one result and a last pass ends the fill, so 2,005 results need 2,006
        // passes. The guard of 10,000 leaves room for that and still ends the loop if the queue
        // element stays set forever.
        for (int guard = 0; guard < 10000 && qelem_isset(record()->fill); ++guard) sched_dequeue();
    }

    object *controller = nullptr;
    object *patcher = nullptr;
    object *view = nullptr;
    object *box = nullptr;
    // Owned by the view, which deletes it. The pointer goes stale when the view or the box is
    // freed.
    PhotoGrid2Component *grid = nullptr;
};

// Steps the queue by hand instead of calling fill(), so it can check the log after every pass. A
// count of 3 gives results_count and results_itemselected -1 at once, then three getnthresult
// passes, then one closing pass with results_refreshed.
TEST_F(GuiPhotoGrid, ARefreshAsksForOneResultPerQueuePassAndSkipsBadAnswers)
{
    struct Case {
        const char *what;
        atom_long count;
        std::vector<int> shape;  // per result: 0 good, 1 null, 2 no metadata, 3 metadata not a dictionary,
                                 // 4 no path in it, 5 no file name, 6 a file that is not there
        int cells;
        std::vector<std::string> console;
    };
    // Expected once per fill, not once per result: the case with two bad metadata entries lists a
    // single line.
    const std::string skipped = "results without a file name or a metadata path are skipped";
    const Case cases[] = {
        {"three good results", 3, {0, 0, 0}, 3, {}},
        {"a null answer among them", 3, {0, 1, 0}, 2, {}},
        {"a count below 0", -3, {0, 0, 0}, 0, {"the controller's count -3 is below 0: no results shown"}},
        {"no metadata", 2, {2, 0}, 1, {skipped}},
        {"metadata that is not a dictionary", 2, {3, 3}, 0, {skipped}},
        {"metadata without a path", 1, {4}, 0, {skipped}},
        {"no file name", 1, {5}, 0, {skipped}},
        {"a file that is not there", 2, {6, 0}, 1, {}},
        {"a count larger than the results", 4, {0, 0}, 2, {}},
    };
    ASSERT_NE(make_box(""), nullptr);
    ASSERT_NE(grid, nullptr);
    int n = 0;
    // One box serves all the cases, so each refresh also has to clear away the cells of the case
    // before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (dictionary *d : g_rec.results)
            if (d) object_free(d);
        g_rec.results.clear();
        g_rec.log.clear();
        g_rec.count = c.count;
        // A folder per case gives each file a new full path. Cells are cached by path, so reusing
        // a folder could let a case pass on cells an earlier one made.
        const std::string folder = "case" + std::to_string(n++);
        for (size_t i = 0; i < c.shape.size(); ++i) {
            const std::string name = "r" + std::to_string(i) + ".png";
            // Written for every shape, so that in cases 1 to 5 only the answer is at fault and not
            // the file. Shape 6 gets its own name that is not written.
            make_file(folder, name);
            dictionary *d = nullptr;
            switch (c.shape[i]) {
                case 0:
                    d = result(folder, name);
                    break;
                case 1:
                    break;
                case 2:
                    d = dictionary_new();
                    dictionary_appendsym(d, S("filename"), S(name.c_str()));
                    break;
                case 3:
                    d = dictionary_new();
                    dictionary_appendsym(d, S("filename"), S(name.c_str()));
                    // Same key and same text as a good path, but as a symbol where a dictionary is
                    // expected.
                    dictionary_appendsym(d, S("metadata"), S((files_root() / folder).string().c_str()));
                    break;
                case 4:
                    d = result(folder, name);
                    {
                        object *meta = nullptr;
                        // Gives the dictionary inside d, not a copy, so removing the path below
                        // changes the result itself. It stays owned by d and is not freed here.
                        dictionary_getdictionary(d, S("metadata"), &meta);
                        dictionary_deleteentry(reinterpret_cast<dictionary *>(meta), S("path"));
                    }
                    break;
                case 5:
                    d = result(folder, name);
                    dictionary_deleteentry(d, S("filename"));
                    break;
                case 6:
                    d = result(folder, "missing" + std::to_string(i));
                    break;
            }
            g_rec.results.push_back(d);
        }
        ConsoleCapture capture;
        object_method(box, S("refresh"));
        EXPECT_EQ(content().getNumCells(), 0) << "nothing is added before the queue runs";
        // The refresh asks for the count and clears the selection right away, which the controller
        // sees as index -1. Results are asked for only from the queue.
        std::vector<std::string> expected = {"results_count", "results_itemselected -1"};
        EXPECT_EQ(g_rec.log, expected);
        // The announced count sets the number of passes, not the results that exist: a count of 4
        // with two results still asks four times and gets null twice. A negative count is treated
        // as 0.
        const atom_long passes = c.count > 0 ? c.count : 0;
        for (atom_long i = 0; i < passes; ++i) {
            sched_dequeue();
            expected.push_back("getnthresult " + std::to_string(i));
            EXPECT_EQ(g_rec.log, expected) << "pass " << i << " asks for one result";
        }
        // The closing pass is needed even for a count of 0 or below, where it is the only one and
        // sends results_refreshed straight away.
        sched_dequeue();
        expected.push_back("results_refreshed");
        EXPECT_EQ(g_rec.log, expected);
        EXPECT_FALSE(qelem_isset(record()->fill));
        EXPECT_EQ(content().getNumCells(), c.cells);
        // Compared whole, so null answers and files that are not there must stay silent.
        EXPECT_EQ(capture.texts(1), c.console);
    }
}

TEST_F(GuiPhotoGrid, CellsAreKeptByFullPathAndTheLeastRecentlyShownGoFirst)
{
    ASSERT_NE(make_box(""), nullptr);
    ASSERT_NE(grid, nullptr);
    make_file("left", "same.png");
    make_file("right", "same.png");
    // The third entry names the same file as the first. It lies beyond the count of 2 and comes
    // into play only when the count is raised to 3.
    g_rec.results = {result("left", "same.png"), result("right", "same.png"), result("left", "same.png")};
    g_rec.count = 2;
    fill();
    ASSERT_EQ(content().getNumCells(), 2);
    Photo2Component *left = content().getCell(0), *right = content().getCell(1);
    EXPECT_NE(left, right) << "same-named files of two folders have cells of their own";
    EXPECT_EQ(right->getPath() != left->getPath(), true);
    fill();
    // Compares pointers: the refresh must bring back the very same component, not an equal new
    // one.
    EXPECT_EQ(content().getCell(0), left) << "a refresh shows the cached cells again";
    EXPECT_EQ(content().getCell(1), right);
    g_rec.count = 3;
    fill();
    ASSERT_EQ(content().getNumCells(), 3);
    // A component can have only one parent and one position, so the cached cell can't stand in two
    // places of the grid.
    EXPECT_NE(content().getCell(2), left) << "a file listed twice gets a second cell of its own";
    EXPECT_EQ(content().getCell(2)->getName(), "same.png");

    Photo2ComponentCache &cache = Photo2ComponentCache::instance();
    const std::string left_path = (files_root() / "left" / "same.png").string();
    const std::string first = (files_root() / "many" / "f0").string();
    const std::string second = (files_root() / "many" / "f1").string();
    for (dictionary *d : g_rec.results) object_free(d);
    // Cleared because empty_results appends; otherwise index 0 would still answer the freed entry
    // instead of f0.
    g_rec.results.clear();
    // 2,000 cells, then f0 once more (now the most recent), then one new file.
    empty_results(static_cast<int>(Photo2ComponentCache::kCapacity));
    fill();
    ASSERT_TRUE(cache.holds(first));
    // The fill brought in as many new paths as the cache holds, which leaves no room for the older
    // cells.
    EXPECT_FALSE(cache.holds(left_path)) << "the cells shown longest ago went";
    EXPECT_EQ(cache.size(), Photo2ComponentCache::kCapacity);
    // Keeps the pointers while g_rec.results is narrowed below. They must be put back before the
    // test ends, as TearDown frees only what is listed there.
    std::vector<dictionary *> all = g_rec.results;
    g_rec.results = {all[0]};
    g_rec.count = 1;
    // After the big fill f0 was the cell shown longest ago. Showing it alone makes it the most
    // recent and moves f1 to the front of the queue for dropping, so the next new file pushes out
    // f1.
    fill();
    make_file("many", "extra");
    dictionary *extra = result("many", "extra");
    g_rec.results = {extra};
    // The count is still 1 from the step before, so this fill shows only the extra file.
    fill();
    EXPECT_EQ(cache.size(), Photo2ComponentCache::kCapacity);
    EXPECT_TRUE(cache.holds(first)) << "shown again, f0 is kept";
    EXPECT_FALSE(cache.holds(second)) << "f1, shown least recently, made room";
    EXPECT_TRUE(cache.holds((files_root() / "many" / "extra").string()));
    // Hands every dictionary back for TearDown, with the extra one added since it was not part of
    // the first list.
    g_rec.results = all;
    g_rec.results.push_back(extra);
}

TEST_F(GuiPhotoGrid, ADroppedCellStaysWithTheGridThatShowsIt)
{
    ASSERT_NE(make_box(""), nullptr);
    ASSERT_NE(grid, nullptr);
    // Five more than the cache holds, so during one fill the cache drops f0 to f4 while the grid
    // is still showing them.
    empty_results(static_cast<int>(Photo2ComponentCache::kCapacity) + 5);
    fill();
    ASSERT_EQ(content().getNumCells(), static_cast<int>(Photo2ComponentCache::kCapacity) + 5);
    // The indices sit on both sides of the drop: 0 and 4 are the first and last dropped cells, 5
    // is the oldest one kept, and 2004 is the last cell.
    for (int i : {0, 4, 5, 2004}) {
        Photo2Component *cell = content().getCell(i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getParentComponent(), &content()) << i;
        EXPECT_EQ(cell->getName().toStdString(), "f" + std::to_string(i));
    }
    fill();  // the dropped ones go with the clear; the kept ones come back
    EXPECT_EQ(content().getNumCells(), static_cast<int>(Photo2ComponentCache::kCapacity) + 5);
}

TEST_F(GuiPhotoGrid, TheGridLaysOutColumnsFromTheViewportsWidth)
{
    // For width 300 and item size 80, 300 / 80 gives 3 columns of side 100. Seven cells take three
    // rows, so the height is 300 and cell 6 sits at 0, 200. The other rows cover the limits: at
    // least two columns (150 wide with 200), an item size of 0 that gives six columns at 500, one
    // of 30 that gives only two at 90, and a height of at least 100 (one cell of side 75, or
    // none).
    struct Case {
        int width;
        long itemsize;
        int cells;
        int columns;
        int height;
        juce::Rectangle<int> last;  // the last cell's bounds
    };
    const Case cases[] = {
        {100, 80, 3, 2, 100, {0, 50, 50, 50}},
        {300, 80, 7, 3, 300, {0, 200, 100, 100}},
        {500, 0, 7, 6, 166, {0, 83, 83, 83}},
        {150, 200, 1, 2, 100, {0, 0, 75, 75}},
        {300, 80, 0, 3, 100, {}},
        {90, 30, 5, 2, 135, {0, 90, 45, 45}},
        {400, 120, 4, 3, 266, {0, 133, 133, 133}},
    };
    ASSERT_NE(make_box(""), nullptr);
    ASSERT_NE(grid, nullptr);
    // Seven files are made once; the count of each case then decides how many of them are shown.
    empty_results(7);
    for (const Case &c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " itemsize " + std::to_string(c.itemsize));
        object_attr_setlong(box, S("itemsize"), c.itemsize);
        g_rec.count = c.cells;
        fill();
        // The first fill ran at the previous case's width, so this resize has to move existing
        // cells. The second fill below then places new cells at the final width; the two paths
        // must agree. The content heights stay within these 300.
        grid->setSize(c.width, 300);
        EXPECT_EQ(content().getColumns(), c.columns);
        EXPECT_EQ(content().getWidth(), c.width);
        EXPECT_EQ(content().getHeight(), c.height);
        ASSERT_EQ(content().getNumCells(), c.cells);
        // With no cells the index would be -1.
        if (c.cells) {
            EXPECT_EQ(content().getCell(c.cells - 1)->getBounds(), c.last);
        }
        // Filling at this width places each new cell where a full layout would.
        fill();
        if (c.cells) {
            EXPECT_EQ(content().getCell(c.cells - 1)->getBounds(), c.last);
        }
        for (int i = 0; i < c.cells; ++i) {
            // Integer division, so pixels can be left over at the right: 500 over 6 columns gives
            // a side of 83 and leaves 2.
            const int side = c.width / c.columns;
            EXPECT_EQ(content().getCell(i)->getBounds(),
                      juce::Rectangle<int>((i % c.columns) * side, (i / c.columns) * side, side, side))
                << i;
        }
    }
}

TEST_F(GuiPhotoGrid, AFillKeepsRoomForTheResultsToComeAndEndsAtTheRowsOfItsCells)
{
    ASSERT_NE(make_box("@itemsize 100"), nullptr);
    ASSERT_NE(grid, nullptr);
    empty_results(7);
    // Leaves good answers at 0, 2 and 4. Each dictionary is freed before its entry is overwritten,
    // since nothing else would point to it.
    for (int i : {1, 3, 5, 6}) {
        object_free(g_rec.results[static_cast<size_t>(i)]);
        g_rec.results[static_cast<size_t>(i)] = nullptr;
    }
    object_method(box, S("refresh"));
    // 300 wide with items of 100 gives three columns, and seven results need three rows.
    EXPECT_EQ(content().getHeight(), 300) << "room for seven results in rows of three";
    std::vector<int> heights;
    while (qelem_isset(record()->fill)) {
        sched_dequeue();
        heights.push_back(content().getHeight());
    }
    // The room needed is the cells so far plus the results still to come. After the third answer
    // that is 2 + 4 = 6, so the height falls from three rows to two. The null answer before it
    // would already allow two rows, yet the height stays at 300 there. Only the closing pass trims
    // to the one row the three cells need.
    EXPECT_EQ(heights, (std::vector<int>{300, 300, 200, 200, 200, 200, 200, 100}));
    EXPECT_EQ(content().getNumCells(), 3);
}

TEST_F(GuiPhotoGrid, ClicksSelectWithTheModifierKeysAndReachTheController)
{
    using MK = juce::ModifierKeys;
    const MK plain(MK::leftButtonModifier), cmd(MK::leftButtonModifier | MK::commandModifier),
        shift(MK::leftButtonModifier | MK::shiftModifier), right(MK::rightButtonModifier);
    struct Click {
        int index;
        MK mods;
        // Press count of the mouse-down; the matching mouse-up below is sent with 0.
        int clicks = 1;
    };
    struct Case {
        const char *what;
        // std::to_string promotes a char to int, so the box gets the digit 0 or 1 and not a
        // control character.
        char multiselect;
        std::vector<Click> clicks;
        std::vector<int> selected;
        // The last cell selected, which need not be the last one clicked: when a command click
        // takes 3 out of {3, 5}, the answer stays 5. It is -1 when nothing is selected.
        int last;
    };
    const Case cases[] = {
        {"shift extends from the last click", 1, {{3, plain}, {7, shift}}, {3, 4, 5, 6, 7}, 7},
        {"shift backwards", 1, {{7, plain}, {3, shift}}, {3, 4, 5, 6, 7}, 3},
        {"command adds and flips", 1, {{3, plain}, {5, cmd}, {3, cmd}}, {5}, 5},
        {"a plain click starts over", 1, {{3, plain}, {5, cmd}, {8, plain}}, {8}, 8},
        {"a plain click on a selected cell keeps the others",
         1,
         {{3, plain}, {5, cmd}, {5, plain}},
         {3, 5},
         5},
        {"a right click on a selected cell keeps them", 1, {{2, plain}, {4, cmd}, {4, right}}, {2, 4}, 4},
        {"a right click elsewhere selects that cell alone", 1, {{2, plain}, {4, cmd}, {6, right}}, {6}, 6},
        {"without multiselect shift is a plain click", 0, {{3, plain}, {7, shift}}, {7}, 7},
        {"without multiselect command is a plain click", 0, {{3, plain}, {5, cmd}}, {5}, 5},
        {"without multiselect a selected cell stays alone", 0, {{3, plain}, {3, cmd}}, {3}, 3},
        {"a click past the last cell selects nothing", 1, {{3, plain}, {42, plain}}, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing is lost by the reset, as each round frees its results at the end.
        g_rec = Recorded{};
        // A new box per case starts with an empty selection, so the clicks of one case don't act
        // on the selection of another.
        ASSERT_NE(make_box("@multiselect " + std::to_string(c.multiselect)), nullptr);
        ASSERT_NE(grid, nullptr);
        empty_results(10);
        fill();
        g_rec.log.clear();
        std::vector<std::string> expected;
        for (const Click &k : c.clicks) {
            // The selection and the message come from the down half of the click. Sending the up
            // half as well checks that it adds nothing, as the log must hold one entry per click.
            content().handleMouse(k.index, k.clicks, k.mods, true);
            content().handleMouse(k.index, 0, k.mods, false);
            // The clicked index is reported whatever the click does to the selection: also when a
            // command click removes the cell, and for 42, which lies past the last cell.
            expected.push_back("results_itemselected " + std::to_string(k.index));
        }
        EXPECT_EQ(g_rec.log, expected);
        std::vector<int> got;
        // Asks for the nth selected cell until a negative answer marks the end. The order is
        // ascending by index, so shift from 7 back to 3 also reads 3 to 7.
        for (int n = 0; content().getSelectedItem(n) >= 0; ++n) got.push_back(content().getSelectedItem(n));
        EXPECT_EQ(got, c.selected);
        EXPECT_EQ(content().getLastSelected(), c.last);
        long ac = 0;
        atom *av = nullptr;
        // Starting from a null pointer and a count of 0, the call allocates the atoms and the
        // caller has to free them, as done below.
        ASSERT_EQ(object_attr_getvalueof(box, S("selected"), &ac, &av), RUV_ERR_NONE);
        std::vector<int> attr;
        for (long i = 0; i < ac; ++i) attr.push_back(static_cast<int>(atom_getlong(av + i)));
        if (av) sysmem_freeptr(av);
        EXPECT_EQ(attr, c.selected) << "the selected attribute answers the grid's selection";
        // Takes the box's grid with it, so grid is stale until make_box sets it again at the top
        // of the loop.
        object_free(box);
        box = nullptr;
        for (dictionary *d : g_rec.results) object_free(d);
        g_rec.results.clear();
    }
}

TEST_F(GuiPhotoGrid, MessagesOfTheGridReachTheController)
{
    ASSERT_NE(make_box(""), nullptr);
    ASSERT_NE(grid, nullptr);
    empty_results(6);
    fill();
    // Cell 1 is left out on purpose: the drag cases select it to see what happens when the
    // controller has nothing to give.
    g_rec.draggable = {2, 4};
    g_rec.texts[1] = {"kick", "0:01"};
    struct Case {
        const char *what;
        std::function<void()> act;
        std::vector<std::string> log;
    };
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // Shared by both lookups in the title lines case, which capture them by reference.
    juce::String title, second;
    const Case cases[] = {
        {"a double click", [&] { content().handleMouse(3, 2, left, true); }, {"results_itemdblclick 3"}},
        {"a mouse-up tells nothing", [&] { content().handleMouse(3, 0, left, false); }, {}},
        {"the pointer entering", [&] { content().handleMouseTrack(4); }, {"results_displayinfo 4"}},
        {"the drag of two selected cells",
         [&] {
             atom a[3];
             atom_setlong(a, 1);
             atom_setlong(a + 1, 2);
             atom_setlong(a + 2, 4);
             // Setting the attribute changes the selection without telling the controller, as the
             // expected log holds only the drag requests. Every selected cell is asked, also 1,
             // which answers nothing; the answers for 2 and 4 are enough for a drag.
             object_attr_setvalueof(box, S("selected"), 3, a);
             EXPECT_FALSE(content().getDragDescriptionForSelectedItems().isEmpty());
         },
         {"results_getdrag 1", "results_getdrag 2", "results_getdrag 4"}},
        {"no drag when nothing comes back",
         [&] {
             atom a;
             atom_setlong(&a, 1);
             object_attr_setvalueof(box, S("selected"), 1, &a);
             // An empty description is how the grid says there is nothing to drag.
             EXPECT_TRUE(content().getDragDescriptionForSelectedItems().isEmpty());
         },
         {"results_getdrag 1"}},
        {"the context menu",
         [&] {
             juce::PopupMenu menu;
             content().getContextMenu(5, menu);
             EXPECT_EQ(menu.getNumItems(), 2);
             // The message passes its arguments untyped, so the cell index 5 and the menu item 1
             // travel as pointer-sized values.
             object_method(box, S("contextmenu"), reinterpret_cast<void *>(5), reinterpret_cast<void *>(1));
         },
         {"results_getcontextmenu 5", "results_contextmenu 5 1"}},
        {"drag start and end",
         [&] {
             object_method(box, S("dragstart"));
             object_method(box, S("dragend"));
         },
         {"enableclickscreen 0", "enableclickscreen 1"}},
        {"title lines",
         [&] {
             content().getInfoText(1, title, second);
             EXPECT_EQ(title, "kick");
             EXPECT_EQ(second, "0:01");
             // The strings still hold the texts of cell 1 here. Cell 2 has none, so finding them
             // empty shows that they are reset and not just left alone.
             content().getInfoText(2, title, second);
             EXPECT_EQ(title, "");
             EXPECT_EQ(second, "");
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_rec.log.clear();
        c.act();
        EXPECT_EQ(g_rec.log, c.log);
    }
    // Setting the selection: values past the last cell (and below the first) are dropped.
    atom a[4];
    // Six cells allow 0 to 5. Of 2, 5, 99 and -4 the first two remain; 5 checks that the last
    // valid index is not cut off.
    atom_setlong(a, 2);
    atom_setlong(a + 1, 5);
    atom_setlong(a + 2, 99);
    atom_setlong(a + 3, -4);
    object_attr_setvalueof(box, S("selected"), 4, a);
    std::vector<int> got;
    for (int n = 0; content().getSelectedItem(n) >= 0; ++n) got.push_back(content().getSelectedItem(n));
    EXPECT_EQ(got, (std::vector<int>{2, 5}));
}

TEST_F(GuiPhotoGrid, TheBoxLetsGoOfTheGridItsViewFrees)
{
    ASSERT_NE(make_box(""), nullptr);
    ASSERT_NE(grid, nullptr);
    empty_results(4);
    fill();
    atom a;
    atom_setlong(&a, 1);
    object_attr_setvalueof(box, S("selected"), 1, &a);
    // Done while the box is still alive, the reverse of a box being freed before its view. The
    // pointers are cleared below so that TearDown doesn't free the view twice and nothing reaches
    // the deleted grid.
    object_free(view);  // the view deletes the grid it was handed
    view = nullptr;
    grid = nullptr;
    g_rec.log.clear();
    object_method(box, S("refresh"));
    // Without a grid the refresh must not even ask the controller for its count.
    EXPECT_EQ(g_rec.log, std::vector<std::string>{}) << "no grid: nothing to fill";
    object_attr_setvalueof(box, S("selected"), 1, &a);
    // Starts at 5 so that the 0 expected below must have been written by the getter.
    long ac = 5;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(box, S("selected"), &ac, &av), RUV_ERR_NONE);
    EXPECT_EQ(ac, 0);
    if (av) sysmem_freeptr(av);
    // These two have no expectation to check: they only have to return with no grid to work on.
    object_method(box, S("refreshpreview"));
    object_method(box, S("additem"), S("nothing_here.png"));
}

// ---- cells ------------------------------------------------------------------------------------

// Four vertical stripes (red, green, blue, yellow) or, tall, four horizontal ones.
juce::Image stripes(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    // The green is spelled out because juce::Colours::green is the darker 0, 128, 0.
    const juce::Colour colours[] = {juce::Colours::red, juce::Colour(0, 255, 0), juce::Colours::blue,
                                    juce::Colours::yellow};
    juce::Graphics g(image);
    for (int i = 0; i < 4; ++i) {
        g.setColour(colours[i]);
        // A square picture counts as wide and gets vertical stripes.
        if (w >= h)
            g.fillRect(i * w / 4, 0, w / 4, h);
        else
            g.fillRect(0, i * h / 4, w, h / 4);
    }
    return image;
}

TEST_F(GuiPhotoGrid, PicturesAreCroppedOrFittedIntoTheCell)
{
    const juce::Colour red = juce::Colours::red, green(0, 255, 0), blue = juce::Colours::blue,
                       yellow = juce::Colours::yellow, bg(255, 0, 255);
    // The points keep away from the seams, such as x = 50 when a 400 x 200 picture is cropped,
    // where scaling may blend two stripes.
    struct Probe {
        int x, y;
        juce::Colour colour;
    };
    struct Case {
        const char *what;
        char scaling, centering;
        int iw, ih;
        std::vector<Probe> probes;
        // Repeats a fit and a crop with a fully transparent background. Only points inside the
        // picture are checked, to see that its colours don't depend on what is behind it.
        bool clearBackground = false;
    };
    // Cropping 400 x 200 to 100 x 100 halves it to 200 x 100 and keeps 100 columns. Centred, those
    // are source columns 100 to 300, green and blue; from the left they are 0 to 200, red and
    // green. Fitting shrinks the same picture to 100 x 50 at the top and leaves the rest as
    // background. A picture of 48 x 28 is not enlarged and sits in the top left corner, even with
    // centring on.
    const Case cases[] = {
        {"crop, centred: the middle half",
         0,
         1,
         400,
         200,
         {{10, 50, green}, {40, 5, green}, {60, 95, blue}, {90, 50, blue}}},
        {"crop from the left",
         0,
         0,
         400,
         200,
         {{10, 50, red}, {40, 50, red}, {60, 50, green}, {90, 50, green}}},
        {"crop, centred, tall",
         0,
         1,
         200,
         400,
         {{50, 10, green}, {50, 40, green}, {50, 60, blue}, {50, 90, blue}}},
        {"crop from the top, tall", 0, 0, 200, 400, {{50, 10, red}, {50, 60, green}}},
        {"fit: a small picture keeps its size",
         1,
         1,
         48,
         28,
         {{2, 2, red}, {46, 26, yellow}, {60, 10, bg}, {10, 40, bg}}},
        {"fit: wide is shrunk to the width", 1, 1, 400, 200, {{5, 5, red}, {95, 45, yellow}, {50, 60, bg}}},
        {"fit: tall is shrunk to the height", 1, 0, 200, 400, {{5, 5, red}, {45, 95, yellow}, {60, 50, bg}}},
        {"fit over a clear background", 1, 1, 48, 28, {{2, 2, red}, {46, 26, yellow}}, true},
        {"crop over a clear background", 0, 1, 400, 200, {{10, 50, green}, {90, 50, blue}}, true},
    };
    ASSERT_NE(make_box("@imagebgcolor 1. 0. 1. 1."), nullptr);
    ASSERT_NE(grid, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_attr_setlong(box, S("scalingmode"), c.scaling);
        object_attr_setlong(box, S("centeringmode"), c.centering);
        atom bg[4];
        // Gives either transparent black or opaque magenta, 1 0 1 1. Magenta is in none of the
        // stripes, so uncovered background can't be mistaken for picture.
        for (int i = 0; i < 4; ++i) atom_setfloat(bg + i, c.clearBackground ? 0. : (i == 1 ? 0. : 1.));
        object_attr_setvalueof(box, S("imagebgcolor"), 4, bg);
        // Called directly, without a file or a cell; the box supplies only the two modes and the
        // background colour.
        const juce::Image scaled = content().rescaleImagePreservingSquareness(stripes(c.iw, c.ih), 100, 100);
        ASSERT_EQ(scaled.getWidth(), 100);
        ASSERT_EQ(scaled.getHeight(), 100);
        for (const Probe &p : c.probes)
            EXPECT_EQ(scaled.getPixelAt(p.x, p.y).toString(), p.colour.toString()) << p.x << "," << p.y;
    }
}

TEST_F(GuiPhotoGrid, ThePlayButtonTogglesThePreviewAndTheRestSelects)
{
    ASSERT_NE(make_box("@playpreview 1 @itemsize 80"), nullptr);
    ASSERT_NE(grid, nullptr);
    // The recorder doubles as image supplier, so preview requests and controller messages land in
    // one log and their order can be checked.
    object_attr_setobj(box, S("imagesupplier"), controller);
    empty_results(3);
    grid->setSize(160, 200);  // two columns of 80
    fill();
    Photo2Component *cell = content().getCell(1);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->getWidth(), 80);
    const juce::Time now = juce::Time::getCurrentTime();
    // Calls the component's mouse methods directly with a position in the cell's own coordinates,
    // so no real pointer or window is involved. Down and up happen at the same point, which keeps
    // it a click and not a drag.
    auto press = [&](Photo2Component *on, int x, int y) {
        const juce::Point<float> p(static_cast<float>(x), static_cast<float>(y));
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0,
                                 on, on, now, p, now, 1, false);
        on->mouseDown(e);
        on->mouseUp(e.withNewPosition(p));
    };
    struct Step {
        int x, y;
        std::vector<std::string> log;
        bool playing;
        std::vector<int> selected;
    };
    // The steps build on each other: start, stop, start again, and then three presses beside the
    // button that leave the preview running. In a cell 80 wide the button takes x from 28 to 51,
    // as 27 and 52 already select; 20 and 43 are still inside it vertically and 50 is below it.
    // Each press ends with enableclickscreen 1.
    const Step steps[] = {
        {39, 30, {"playpreview 1 f1 1", "enableclickscreen 1"}, true, {}},
        {28, 20, {"playpreview 1 f1 0", "enableclickscreen 1"}, false, {}},
        {51, 43, {"playpreview 1 f1 1", "enableclickscreen 1"}, true, {}},
        {39, 50, {"results_itemselected 1", "enableclickscreen 1"}, true, {1}},
        {52, 30, {"results_itemselected 1", "enableclickscreen 1"}, true, {1}},
        {27, 30, {"results_itemselected 1", "enableclickscreen 1"}, true, {1}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        g_rec.log.clear();
        press(cell, s.x, s.y);
        EXPECT_EQ(g_rec.log, s.log);
        EXPECT_EQ(cell->isPlaying(), s.playing);
        std::vector<int> got;
        for (int n = 0; content().getSelectedItem(n) >= 0; ++n) got.push_back(content().getSelectedItem(n));
        // Empty for the first three steps: a press on the button must not select the cell.
        EXPECT_EQ(got, s.selected);
    }
    EXPECT_EQ(content().getPreview(), 1);
    // Starting another cell's preview ends this one's.
    g_rec.log.clear();
    press(content().getCell(0), 39, 30);
    // Just one request, for the new cell. The cell that was playing loses its state without a stop
    // message of its own.
    EXPECT_EQ(g_rec.log, (std::vector<std::string>{"playpreview 0 f0 1", "enableclickscreen 1"}));
    EXPECT_FALSE(cell->isPlaying());
    EXPECT_FALSE(cell->isPreviewCurrent());
    EXPECT_EQ(content().getPreview(), 0);
}

TEST_F(GuiPhotoGrid, TheHoverFadesInAndOutInSteps)
{
    ASSERT_NE(make_box(""), nullptr);
    ASSERT_NE(grid, nullptr);
    empty_results(1);
    fill();
    Photo2Component *cell = content().getCell(0);
    ASSERT_NE(cell, nullptr);
    const juce::Time now = juce::Time::getCurrentTime();
    // One event serves both entering and leaving, as the fade depends on which method is called.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {10, 10},
                             juce::ModifierKeys(), 0, 0, 0, 0, 0, cell, cell, now, {10, 10}, now, 0, false);
    struct Step {
        const char *what;
        std::function<void()> act;
        float alpha;
    };
    // The test calls fadeTick itself, so no timer has to run. Entering jumps to 0.2 at once, each
    // tick adds 0.2 up to 0.4, leaving only turns the direction, and each tick then takes 0.2 off
    // down to 0. The last three steps check that leaving early fades from the level reached and
    // not from full.
    const Step steps[] = {
        {"entering", [&] { cell->mouseEnter(e); }, 0.2f},
        {"first tick", [&] { cell->fadeTick(); }, 0.4f},
        {"full", [&] { cell->fadeTick(); }, 0.4f},
        {"leaving", [&] { cell->mouseExit(e); }, 0.4f},
        {"out one", [&] { cell->fadeTick(); }, 0.2f},
        {"out two", [&] { cell->fadeTick(); }, 0.0f},
        {"gone", [&] { cell->fadeTick(); }, 0.0f},
        {"entering again", [&] { cell->mouseEnter(e); }, 0.2f},
        {"leaving half way", [&] { cell->mouseExit(e); }, 0.2f},
        {"out from there", [&] { cell->fadeTick(); }, 0.0f},
    };
    for (const Step &s : steps) {
        s.act();
        // Compared with a tolerance because steps of 0.2 are not exact in floating point.
        EXPECT_NEAR(cell->getOverlayAlpha(), s.alpha, 1e-6) << s.what;
    }
}

// The colours of six one-colour pictures.
const juce::Colour kPictureColours[] = {juce::Colour(200, 40, 40),  juce::Colour(40, 160, 60),
                                        juce::Colour(40, 80, 200),  juce::Colour(220, 180, 40),
                                        juce::Colour(120, 60, 160), juce::Colour(30, 160, 160)};

TEST_F(GuiPhotoGrid, APictureOfAGridWithAHoveredAndASelectedCell)
{
    const auto &colours = kPictureColours;
    // Six cells of 100 fill the 300 x 200 box as two rows of three, so cell i covers x from (i %
    // 3) * 100 and y from (i / 3) * 100. The pixel checks below rely on this.
    g_rec.count = 6;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        make_file("pictures", name, colours[i], 120, 90);
        g_rec.results.push_back(result("pictures", name));
        // Only the odd cells get a second line, so the picture shows both kinds of title.
        g_rec.texts[i] = {"picture " + std::to_string(i), i % 2 ? "120 x 90" : ""};
    }
    ASSERT_NE(make_box("@kind imagefile @bgcolor 0.15 0.15 0.15 1. @itemsize 100", 300, 200), nullptr);
    ASSERT_NE(grid, nullptr);
    fill();
    atom a;
    atom_setlong(&a, 4);
    object_attr_setvalueof(box, S("selected"), 1, &a);
    Photo2Component *hovered = content().getCell(1);
    const juce::Time now = juce::Time::getCurrentTime();
    hovered->mouseEnter(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10, 10},
                                         juce::ModifierKeys(), 0, 0, 0, 0, 0, hovered, hovered, now, {10, 10},
                                         now, 0, false));
    // Entering gave 0.2 and this tick brings the overlay to its full 0.4 before the picture is
    // taken.
    hovered->fadeTick();
    const juce::Image image = ruvtest::write_component_picture(*grid, "photogrid.png");
    ASSERT_EQ(image.getWidth(), 300);
    // Unhovered, unselected cells show their picture edge to edge but for one pixel.
    EXPECT_EQ(image.getPixelAt(50, 50).toString(), colours[0].toString());
    EXPECT_EQ(image.getPixelAt(250, 150).toString(), colours[5].toString());
    // Two pixels from the top edge: the 120 x 90 picture is cropped to the square, not fitted with
    // a band of background.
    EXPECT_EQ(image.getPixelAt(250, 2).toString(), colours[2].toString());
    // The hovered cell is darkened.
    const juce::Colour dark = image.getPixelAt(110, 90);
    // Only darker, not an exact colour, since the result depends on how the overlay is blended.
    EXPECT_LT(dark.getBrightness(), colours[1].getBrightness());
    // The selected cell has a frame three pixels wide in the selection colour.
    juce::Colour frame(51, 102, 230);
    jcolor_getjucecolor(S("patcher_box_selection"), frame);
    // Cell 4 starts at x = 100, so 101 lies inside the frame and 150, 150 is the middle of the
    // picture. The alpha is forced to 1 because the pixel read back is opaque.
    EXPECT_EQ(image.getPixelAt(101, 150).toString(), frame.withAlpha(1.0f).toString());
    EXPECT_EQ(image.getPixelAt(150, 150).toString(), colours[4].toString());
    // The drag image of the selected cell shows neither frame nor title.
    const juce::Image drag = content().getCell(4)->getDragImage();
    ruvtest::write_picture(drag, "photogrid_drag.png");
    // At x = 1 the cell in the grid shows its frame, so the picture's colour here proves that the
    // frame was left out.
    EXPECT_EQ(drag.getPixelAt(1, 50).toString(), colours[4].toString());
    EXPECT_EQ(drag.getPixelAt(1, 1).toString(), colours[4].toString()) << "no frame";
}

TEST_F(GuiPhotoGrid, DraggingCellsOfTwoRowsMakesOneImageOverTheirColumnsAndRows)
{
    const auto &colours = kPictureColours;
    g_rec.count = 6;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "d" + std::to_string(i) + ".png";
        make_file("drag", name, colours[i], 64, 64);
        g_rec.results.push_back(result("drag", name));
    }
    ASSERT_NE(make_box("@kind imagefile @itemsize 100", 300, 200), nullptr);
    ASSERT_NE(grid, nullptr);
    fill();
    ruvtest::write_component_picture(*grid, "photogrid_before_drag.png");  // the cells fetch their pictures
    const juce::Colour clear(0x00000000);
    struct Probe {
        int x, y;
        juce::Colour colour;
    };
    struct Case {
        const char *what;
        std::vector<int> selected;
        int clicked;
        int width, height;
        // Where the clicked cell's top left corner lies within the combined image.
        juce::Point<int> offset;
        std::vector<Probe> probes;
    };
    // With three columns, cells 1, 2 and 4 span columns 1 to 2 and rows 0 to 1, so the image is
    // 200 x 200. Cell 4 is at column 1, row 1, which gives the offset 0, 100; cell 2 gives 100, 0.
    // The point 150, 150 falls where cell 5 would be, which is not selected and must stay
    // transparent. Cells 0 and 3 share a column, so the image is only 100 wide.
    const Case cases[] = {
        {"one cell", {4}, 4, 100, 100, {0, 0}, {{50, 50, colours[4]}}},
        {"three cells of two rows, the lower clicked",
         {1, 2, 4},
         4,
         200,
         200,
         {0, 100},
         {{50, 50, colours[1]}, {150, 50, colours[2]}, {50, 150, colours[4]}, {150, 150, clear}}},
        {"the same, the right one clicked",
         {1, 2, 4},
         2,
         200,
         200,
         {100, 0},
         {{50, 50, colours[1]}, {150, 50, colours[2]}, {50, 150, colours[4]}, {150, 150, clear}}},
        {"two cells apart in one column",
         {0, 3},
         3,
         100,
         200,
         {0, 100},
         {{50, 50, colours[0]}, {50, 150, colours[3]}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<atom> a(c.selected.size());
        for (size_t i = 0; i < a.size(); ++i) atom_setlong(&a[i], c.selected[i]);
        object_attr_setvalueof(box, S("selected"), static_cast<long>(a.size()), a.data());
        // Starts at -1, -1 so that the expected 0, 0 of a single cell can't pass without being
        // written.
        juce::Point<int> offset{-1, -1};
        const juce::Image image = content().getDragImageForSelectedItems(c.clicked, offset);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(offset, c.offset);
        for (const Probe &p : c.probes)
            EXPECT_EQ(image.getPixelAt(p.x, p.y).toString(), p.colour.toString()) << p.x << "," << p.y;
    }
    atom three[3];
    const int picked[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) atom_setlong(three + i, picked[i]);
    object_attr_setvalueof(box, S("selected"), 3, three);
    juce::Point<int> offset;
    // Writes the combined image out for a person to look at; nothing is checked here.
    ruvtest::write_picture(content().getDragImageForSelectedItems(4, offset), "photogrid_drag_rows.png");
}

}  // namespace
