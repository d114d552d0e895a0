// The resolve-conflicts window over a collective the test writes, with files of the
// same names on the search path: which entries are conflicts, the rows' texts, colours
// and menus, the merge action a menu choice sets, the console lines of
// "listconflicts", rows of a collective changed since the last update, and the window
// object and its place kept for the patcher.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "editor/tableview/jdataview.h"
#include "ruv/atom.h"
#include "ruv/collective.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/resolveconflicts.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Seconds between the start of 1904 and the start of 1970: 66 years with 17 leap days are 24107
// days, times 86400 is 2082844800.
constexpr int64_t kEpoch1904 = 2082844800;

// Gives a file's modification date as whole seconds counted from 1904, the form in which SetUp
// hands a date to xpcoll_addbytes. The file clock has its own epoch, so the time goes through the
// system clock first. A file changed 10 s after the start of 1970 gives 2082844810.
int64_t disk_date(const fs::path &p)
{
    const auto t = fs::last_write_time(p);
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count() + kEpoch1904;
}

class GuiResolveConflicts : public testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        root_ = ruvtest::scratch_folder("ruv-resolveconflicts-test");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "disk");
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(root_.c_str(), &rootid_, name), 0);
        ASSERT_EQ(path_frompathname((root_ / "disk").c_str(), &disk_, name), 0);
        // These three start as the same five bytes on both sides, because the collective takes
        // them from this folder. What makes two of them differ is done to the disk files further
        // down.
        for (const char *n : {"same.txt", "newer.txt", "bigger.txt"}) write(root_ / "disk" / n, "12345");
        for (const char *n : {"k1023.txt", "k1024.txt", "m1.txt", "plug.ext"}) write(root_ / "disk" / n, "x");
        xpcwriter *w = xpcoll_beginwrite("device.rvf", rootid_);
        ASSERT_NE(w, nullptr);
        for (const char *n : {"same.txt", "newer.txt", "bigger.txt"})
            ASSERT_EQ(xpcoll_addfile(w, n, disk_, 0), 0);
        const std::string big(1048576, 'b');
        // The sizes sit on the borders of the size text: 1023 is the last one shown in bytes, 1024
        // the first in KB, and 1048576 is exactly 1 MB.
        ASSERT_EQ(xpcoll_addbytes(w, "k1023.txt", FILETYPE_TEXT, big.data(), 1023, 5), 0);
        ASSERT_EQ(xpcoll_addbytes(w, "k1024.txt", FILETYPE_TEXT, big.data(), 1024, 5), 0);
        ASSERT_EQ(xpcoll_addbytes(w, "m1.txt", FILETYPE_TEXT, big.data(), 1048576, 5), 0);
        ASSERT_EQ(xpcoll_addbytes(w, "nodisk.txt", FILETYPE_TEXT, "x", 1, 5), 0);
        // An external of the disk file's date is no conflict, whatever its size.
        ASSERT_EQ(xpcoll_addbytes(w, "plug.ext", RUV_FOURCC('i', 'L', 'a', 'X'), "abc", 3,
                                  disk_date(root_ / "disk" / "plug.ext")),
                  0);
        // The collective has to be finished before the disk files are altered below. Otherwise it
        // would take in the altered files and there would be no difference left to find.
        ASSERT_EQ(xpcoll_endwrite(w), 0);
        coll_ = xpcoll_open("device.rvf", rootid_);
        ASSERT_NE(coll_, nullptr);
        ASSERT_EQ(path_addpath(disk_, 0, 0), 0);
        // The disk's versions: one older, one of the same date but bigger.
        const fs::path newer = root_ / "disk" / "newer.txt";
        // Puts the disk file two hours back, so the collective holds the newer version and the
        // menu of row 1 says so.
        fs::last_write_time(newer, fs::last_write_time(newer) - std::chrono::hours(2));
        const fs::path bigger = root_ / "disk" / "bigger.txt";
        // The date is kept from before the rewrite, since writing the file gives it a new one.
        // Putting it back leaves a file of 7 bytes against 5 in the collective, with equal dates.
        const auto date = fs::last_write_time(bigger);
        write(bigger, "1234567");
        fs::last_write_time(bigger, date);
        // The files were changed behind the collective's back, so it is told that what it knows of
        // them is out of date.
        xpcoll_setstale(coll_);

        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        // The window's title is made from this name, which the last test reads back as "device.rvf
        // Conflicts".
        object_attr_setsym(patcher_, S("name"), S("device.rvf"));
        object_method(patcher_, S("setcoll"), coll_);
    }
    void TearDown() override
    {
        // The patcher gives its reference back only when told to.
        if (patcher_) object_method(patcher_, S("setcoll"), nullptr);
        // Comes after the reference is given back and before the collective is closed, so the
        // patcher does not outlive a collective it still points to. The checks for null matter
        // because gtest runs TearDown even when an assertion in SetUp stopped it halfway.
        if (patcher_) object_free(patcher_);
        path_remove(PATH_LIST_SEARCH, disk_, 0);
        if (coll_) xpcoll_close(coll_);
        fs::remove_all(root_);
    }
    // The stream is a temporary, so the file is closed when the statement ends. SetUp relies on
    // that: a date set on the next line is not overwritten by a late flush.
    static void write(const fs::path &p, const std::string &bytes)
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Looks the data view up afresh on each call instead of keeping it, because the window can be
    // closed and made again within a test. Null means that there is no viewer.
    jdataview *view()
    {
        object *v = resolveconflicts_viewer(patcher_);
        return v ? static_cast<jdataview *>(object_attr_getobj(v, S("dv"))) : nullptr;
    }
    object *window()
    {
        // Starts as null, so a lookup that finds nothing reads as "no window", which the last test
        // expects after closing it.
        object *w = nullptr;
        object_obex_lookup(patcher_, S("resolveconflicts_editor"), &w);
        return w;
    }
    // A row's id is its number, counted from 1 and carried in a pointer: row(3) is the third
    // conflict, k1023.txt.
    static void *row(long n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }
    std::string cell(const char *col, long r)
    {
        // Starts empty, so a row that answers nothing comes out as an empty string.
        char text[512] = "";
        jdataview_getcelltext(view(), S(col), row(r), text, sizeof text);
        return text;
    }
    std::vector<std::string> menu(long r)
    {
        // Goes in as the room in items and comes back as the number of entries: 3 for a conflict,
        // 0 for a row whose conflict is gone.
        long n = 8;
        atom items[8];
        char *enabled = nullptr;
        long current = 0;
        jdataview_getcellmenu(view(), S("action"), row(r), &n, items, &enabled, &current);
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i) out.push_back(atom_getsym(items + i)->name);
        // The array of enabled flags is handed over to the caller, who frees it.
        if (enabled) sysmem_freeptr(enabled);
        return out;
    }
    // Does what picking a menu entry does: the entry's index, counted from 0, is set as the value
    // of the action cell.
    void choose(long r, long index)
    {
        atom a;
        atom_setlong(&a, index);
        jdataview_setcellvalue(view(), S("action"), row(r), 1, &a);
    }
    long command(const char *name)
    {
        atom result;
        // What the tests compare is the return value of the command, not the atom it may fill.
        return object_handlecommand(window(), S(name), 0, nullptr, &result);
    }

    fs::path root_;
    short rootid_ = 0, disk_ = 0;
    xpcoll *coll_ = nullptr;
    object *patcher_ = nullptr;
};

bool ends_with(const std::string &s, const std::string &tail)
{
    // The length is checked first, since the subtraction would wrap round for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(GuiResolveConflicts, RowsShowEachConflictAndTakeAMergeAction)
{
    typedmess(patcher_, S("resolveconflicts"), 0, nullptr);
    ASSERT_NE(view(), nullptr);
    // Rows come in the order in which the entries were added to the collective, with the three
    // that are no conflict left out.
    const std::vector<std::string> names = {"newer.txt", "bigger.txt", "k1023.txt", "k1024.txt", "m1.txt"};
    ASSERT_EQ(jdataview_getnumrows(view()), static_cast<long>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(cell("name", static_cast<long>(i + 1)), names[i]);
    EXPECT_TRUE(ends_with(cell("device", 3), " - 1023 bytes")) << cell("device", 3);
    EXPECT_TRUE(ends_with(cell("device", 4), " - 1 KB")) << cell("device", 4);
    EXPECT_TRUE(ends_with(cell("device", 5), " - 1 MB")) << cell("device", 5);
    EXPECT_TRUE(ends_with(cell("disk", 2), " - 7 bytes")) << cell("disk", 2);

    // Unresolved: a red, bold "Choose...".
    EXPECT_EQ(cell("action", 1), "Choose...");
    jrgba c{};
    long style = 0, second = 0;
    jdataview_getcelltextcolor(view(), S("action"), row(1), &c);
    jdataview_getcelltextstyle(view(), S("action"), row(1), &style, &second);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(style, 1);
    // The device version is the newer one; with equal dates both are older.
    EXPECT_EQ(menu(1), (std::vector<std::string>{"No Action", "\u2190 Use (Newer) Device Version",
                                                 "Use (Older) Disk Version \u2192"}));
    EXPECT_EQ(menu(2), (std::vector<std::string>{"No Action", "\u2190 Use (Older) Device Version",
                                                 "Use (Older) Disk Version \u2192"}));

    // The choices are made one after another on the same row, so each also replaces the one
    // before. Index 7 lies past the three menu entries and acts like 2. Index 0 comes last and
    // leaves the row unresolved again.
    const struct {
        long index, mergeaction;
        const char *text;
        long value;
    } choices[] = {{1, XPC_MERGE_USECOLLECTIVE, "\u2190 Use Device Version", 1},
                   {2, XPC_MERGE_USEDISK, "Use Disk Version \u2192", 2},
                   {7, XPC_MERGE_USEDISK, "Use Disk Version \u2192", 2},
                   {0, XPC_MERGE_NONE, "Choose...", 0}};
    for (const auto &k : choices) {
        SCOPED_TRACE(k.index);
        choose(1, k.index);
        // The choice is read back from the collective itself, which shows that it went into the
        // entry and not only into the window's text.
        EXPECT_EQ(xpcentry_mergeaction(xpcoll_findentry(coll_, "newer.txt", nullptr, 0)), k.mergeaction);
        EXPECT_EQ(cell("action", 1), k.text);
        long n = 1;
        atom v;
        jdataview_getcellvalue(view(), S("action"), row(1), &n, &v);
        EXPECT_EQ(atom_getlong(&v), k.value);
    }
    // Row 2 is now the one resolved row. The refresh below must still give five, although this
    // conflict has its answer.
    choose(2, 2);
    style = 0;
    jdataview_getcelltextstyle(view(), S("action"), row(2), &style, &second);
    EXPECT_EQ(style, 0) << "a chosen action is plain";
    // A chosen action keeps its row.
    EXPECT_EQ(command("refreshconflicts"), 1);
    EXPECT_EQ(jdataview_getnumrows(view()), 5);
}

TEST_F(GuiResolveConflicts, ListsConflictsAndLeavesStaleRowsEmpty)
{
    typedmess(patcher_, S("resolveconflicts"), 0, nullptr);
    ASSERT_NE(view(), nullptr);
    {
        // The capture lives in its own block, so it has ended before the files are removed and the
        // later commands run.
        ConsoleCapture cap;
        EXPECT_EQ(command("listconflicts"), 1);
        const std::vector<std::string> lines = cap.texts();
        ASSERT_EQ(lines.size(), 5u);
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the line begins with this text. The number in the line is the row's number.
        EXPECT_EQ(lines[0].rfind("conflict 1: newer.txt: device (", 0), 0u) << lines[0];
        EXPECT_EQ(lines[4].rfind("conflict 5: m1.txt: device (", 0), 0u) << lines[4];
        // The listing puts the texts of the two columns in brackets, so the end of the line can be
        // built from the disk cell of the same row.
        EXPECT_TRUE(ends_with(lines[4], " - 1 MB), disk (" + cell("disk", 5) + ")")) << lines[4];
    }
    // The disk files go: the rows answer nothing until the next update.
    for (const char *n : {"k1023.txt", "k1024.txt", "m1.txt"}) fs::remove(root_ / "disk" / n);
    xpcoll_setstale(coll_);
    // Asking for the count makes the collective work its conflicts out again while the window
    // still has its five rows. Row 5 then stands for a conflict that no longer exists.
    xpcoll_numconflicts(coll_);
    EXPECT_EQ(cell("name", 5), "");
    EXPECT_EQ(menu(5), std::vector<std::string>{});
    // Setting an action on such a row must do no harm. The refresh after it leaves newer.txt and
    // bigger.txt, 5 less the 3 removed files.
    choose(5, 1);
    EXPECT_EQ(command("refreshconflicts"), 1);
    EXPECT_EQ(jdataview_getnumrows(view()), 2);
    // Nothing selected: nothing to reveal, and the command is off.
    EXPECT_EQ(command("revealinfinder"), 1);
    // The command is reported as disabled, yet sending it anyway, as the line above does, still
    // returns 1.
    EXPECT_EQ(object_commandenabled(window(), S("revealinfinder")), 0);
    EXPECT_EQ(object_commandenabled(window(), S("listconflicts")), 1);
}

TEST_F(GuiResolveConflicts, ShowingAgainReusesTheWindowAndClosingKeepsItsPlace)
{
    typedmess(patcher_, S("resolveconflicts"), 0, nullptr);
    object *first = window();
    ASSERT_NE(first, nullptr);
    // The viewer is a box, and the patcher that contains it is the window's own, not patcher_.
    object *wp = static_cast<object *>(jbox_get_patcher(resolveconflicts_viewer(patcher_)));
    ASSERT_NE(wp, nullptr);
    EXPECT_EQ(object_attr_getsym(wp, S("title")), S("device.rvf Conflicts"));
    typedmess(patcher_, S("resolveconflicts"), 0, nullptr);
    // The same pointer shows that the second message found the open window instead of making
    // another.
    EXPECT_EQ(window(), first);
    rect moved{240, 130, 500, 300};
    jpatcher_set_rect(wp, &moved);
    object_free(wp);  // as the window's close box does
    // Freeing the window's patcher also removes the window object stored with patcher_, so the
    // next message has to make a new one.
    EXPECT_EQ(window(), nullptr);
    typedmess(patcher_, S("resolveconflicts"), 0, nullptr);
    ASSERT_NE(window(), nullptr);
    // The first window's patcher is gone and wp must not be used any more. The place is read from
    // the new one, which can only have it from what was kept at closing.
    object *again = static_cast<object *>(jbox_get_patcher(resolveconflicts_viewer(patcher_)));
    rect r{};
    jpatcher_get_rect(again, &r);
    EXPECT_EQ(r.x, 240);
    EXPECT_EQ(r.y, 130);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 300);
}
