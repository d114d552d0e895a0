// A patcher's explicit dependencies: documents read and written again as a table of
// cases, the "dependency" message's edits each one undoable step that undo and redo
// take back and bring again, and the texts of its two dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "kernel/tests/support/test_files.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_dependencies.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"
#include "test_json.h"

using patcher_test::PatcherTest;
using ruvtest::S;

namespace {

using patcher_test::test_clock;
// A reference, not a copy: an assignment to g_now writes to the object that
// patcher_test::test_now() returns.
double &g_now = patcher_test::test_now();

// The explicit entries as "name:type" words.
std::string listed(jpatcher *p)
{
    std::string out;
    // The count is taken once, so the loop relies on the list staying unchanged while it runs.
    for (long i = 0, n = jpatcher_getnumdependencies(p); i < n; ++i) {
        symbol *name = nullptr;
        long type = 0;
        EXPECT_EQ(jpatcher_getdependencyat(p, i, &name, &type), 0);
        // A blank goes before each entry but the first. An entry added without a type shows
        // nothing after the colon, so "add a.zzq" lists as "a.zzq:" while "addfolder media" lists
        // as "media:fold".
        out += (out.empty() ? "" : " ") + std::string(name->name) + ":" +
               jpatcher_dependency_typesym(type)->name;
    }
    return out;
}

// JSON text without its layout (the names compared hold no blanks).
std::string squeezed(std::string text)
{
    // Expected and written texts both go through here, so neither the spacing in the tables nor
    // the writer's line breaks can make a comparison fail.
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
    return text;
}

// The "dependencies" entry the patcher writes, as JSON without layout; "" when none
// is written.
std::string written(jpatcher *p)
{
    // d lies inside outer, so freeing outer is what releases it; d is never freed by itself.
    dictionary *outer = nullptr;
    dictionary *d = patcher_test::write_patcher(p, &outer);
    std::string text;
    // A missing key leaves the text empty, which keeps it apart from a written empty list: that
    // would come back as {"dependencies":[]}.
    if (d && dictionary_hasentry(d, S("dependencies"))) {
        // The one entry is copied into a dictionary of its own so that the text holds nothing else
        // of the patcher. The key array ends with a null.
        dictionary *only = dictionary_new();
        symbol *keys[] = {S("dependencies"), nullptr};
        dictionary_copyentries(d, only, keys);
        text = squeezed(ruvtest::json_text(only));
        object_free(only);
    }
    object_free(outer);
    return text;
}

// Patchers made by open() and fresh() go into the patchers vector and live until TearDown, so a
// test must not free them itself. A patcher obtained in another way has to be freed by the test.
// The edits go through message(), as the patcher would receive them, and undo and redo through the
// controller that ctl() returns.
class Dependencies : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jpatchercontroller_setclock(test_clock);
        // Each test starts from the same value; message() adds 1000 before it sends, so the first
        // message of a test is sent at 11000.
        g_now = 10000;
    }
    void TearDown() override
    {
        // gtest runs TearDown after a failed ASSERT in the test body too, so the patchers are
        // released on that path as well. They go while the test clock is still installed and
        // before the base class tears down.
        for (jpatcher *x : patchers) object_free(x);
        jpatchercontroller_setclock(nullptr);
        PatcherTest::TearDown();
    }
    jpatcher *open(const std::string &patcher_json)
    {
        // The argument is the patcher's own dictionary; the outer object with its "patcher" key is
        // added here. A null result is not recorded, so the caller has to check for it.
        jpatcher *x = patcher_test::open_document((R"({"patcher": )" + patcher_json + "}").c_str());
        if (x) patchers.push_back(x);
        return x;
    }
    jpatcher *fresh()
    {
        auto *x = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        patchers.push_back(x);
        return x;
    }
    static void message(jpatcher *x, const char *text)
    {
        // The clock moves before every message, so no two edits of a test happen at the same
        // value.
        g_now += 1000;
        long n = 0;
        atom *av = nullptr;
        // The text becomes the message's arguments: "removeat 2" is sent as "dependency" with the
        // symbol removeat and the number 2. The parsed array belongs to this function and is freed
        // once the message has returned.
        atom_setparse(&n, &av, text);
        typedmess(x, S("dependency"), n, av);
        if (av) sysmem_freeptr(av);
    }
    static jpatchercontroller *ctl(jpatcher *x)
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(x)));
    }
    // Owned by the fixture: whatever is in here is freed in TearDown, once per element.
    std::vector<jpatcher *> patchers;
};

// The first two cases differ only in the second type: a repeated name and type collapse into one
// entry, while the same name with another type stays a second one. The third mixes in a bare
// number and an entry without a name; both are dropped and the valid entries around them keep
// their order.
TEST_F(Dependencies, DocumentsReadAndWrittenKeepOneEntryPerNameAndType)
{
    const struct {
        const char *dependencies;  // the document's "dependencies" value, or null for none
        const char *listed;
        // Empty means that the key is not written at all, which is expected both for an empty
        // array and for a document without the key.
        const char *written;
    } cases[] = {
        {R"([{"name": "a.zzq", "type": "TEXT"}, {"name": "a.zzq", "type": "TEXT"}])", "a.zzq:TEXT",
         R"({"dependencies": [{"name": "a.zzq", "type": "TEXT"}]})"},
        {R"([{"name": "a.zzq", "type": "TEXT"}, {"name": "a.zzq", "type": "JSON"}])", "a.zzq:TEXT a.zzq:JSON",
         R"({"dependencies": [{"name": "a.zzq", "type": "TEXT"}, {"name": "a.zzq", "type": "JSON"}]})"},
        {R"([{"name": "media", "type": "fold"}, 3, {"type": "TEXT"}, {"name": "b.json", "type": "JSON"}])",
         "media:fold b.json:JSON",
         R"({"dependencies": [{"name": "media", "type": "fold"}, {"name": "b.json", "type": "JSON"}]})"},
        {R"([])", "", ""},
        {nullptr, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dependencies ? c.dependencies : "(none)");
        // The document is left open here so that the optional key can be appended; the closing
        // brace is added in the call to open().
        std::string doc = R"({"boxes": [], "lines": [])";
        if (c.dependencies) doc += std::string(R"(, "dependencies": )") + c.dependencies;
        jpatcher *p = open(doc + "}");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(listed(p), c.listed);
        EXPECT_EQ(written(p), squeezed(c.written));
    }
}

TEST_F(Dependencies, AReadDocumentWithoutTheKeyDropsTheEntriesThePatcherHad)
{
    jpatcher *p = fresh();
    // Without an entry to begin with, the count of 0 at the end would prove nothing.
    ASSERT_EQ(jpatcher_adddependency(p, S("a.zzq"), RUV_FOURCC('T', 'E', 'X', 'T')), 0);
    dictionary *d = ruvtest::dictionary_from_json(R"({"boxes": [], "lines": []})");
    // This reads into a patcher that already exists, so the absent key has to empty the list
    // rather than leave it as it was.
    jpatcher_fromdictionary(p, d);
    object_free(d);
    EXPECT_EQ(jpatcher_getnumdependencies(p), 0);
}

TEST_F(Dependencies, AddingFindsTakenNamesWithTypeZeroMatchingAny)
{
    jpatcher *p = fresh();
    EXPECT_EQ(jpatcher_adddependency(p, S("a.zzq"), RUV_FOURCC('T', 'E', 'X', 'T')), 0);
    EXPECT_EQ(jpatcher_adddependency(p, S("a.zzq"), RUV_FOURCC('T', 'E', 'X', 'T')), -1);
    // Type 0 matches the stored TEXT entry, so the add is refused; with JSON, the next line, the
    // name is free again because the types differ.
    EXPECT_EQ(jpatcher_adddependency(p, S("a.zzq"), 0), -1);
    EXPECT_EQ(jpatcher_adddependency(p, S("a.zzq"), RUV_FOURCC('J', 'S', 'O', 'N')), 0);
    // The list holds two entries, at 0 and 1, so index 2 is the first one past the end. Both
    // outputs start with values other than null and 0, which shows that the failing call resets
    // them.
    symbol *name = S("left");
    long type = 7;
    EXPECT_EQ(jpatcher_getdependencyat(p, 2, &name, &type), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(type, 0);
}

// The texts compared are ordered, so undoing a removal has to put the entry back at its old
// position: after "remove media" the start text "a.zzq: media:fold b.zzq:" must return with media
// in the middle. One undo and one redo must do for the whole edit, even for "clear", which drops
// two entries at once.
TEST_F(Dependencies, EachEditIsOneStepThatUndoAndRedoTakeBackAndBringAgain)
{
    const struct {
        const char *before;  // edits made first, one message each, ";" between
        const char *edit;
        const char *after;
    } cases[] = {
        {"", "add a.zzq", "a.zzq:"},
        {"", "addfolder media", "media:fold"},
        {"add a.zzq; addfolder media; add b.zzq", "remove media", "a.zzq: b.zzq:"},
        {"add a.zzq; addfolder media; add b.zzq", "removeat 0", "media:fold b.zzq:"},
        {"add a.zzq; addfolder media; add b.zzq", "removeat 2", "a.zzq: media:fold"},
        {"add a.zzq; addfolder media", "clear", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        jpatcher *p = fresh();
        std::string before = c.before;
        // Sends the edits one by one. In "add a.zzq; addfolder media" the first ";" is at 9, so
        // characters 0 to 8 are sent and the next edit starts at 11, past the ";" and its blank.
        // The table therefore needs exactly one blank after each ";". The last edit has no ";" and
        // ends the loop; an empty string never enters it.
        for (size_t at = 0; !before.empty();) {
            const size_t end = before.find(';', at);
            message(p, before.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
            if (end == std::string::npos) break;
            at = end + 2;
        }
        // Read from the patcher rather than spelled out in the table, so undo is held to the state
        // just before the edit.
        const std::string start = listed(p);
        message(p, c.edit);
        EXPECT_EQ(listed(p), c.after);
        EXPECT_TRUE(jpatcher_getdirty(p));
        jpatchercontroller_undo(ctl(p));
        EXPECT_EQ(listed(p), start);
        jpatchercontroller_redo(ctl(p));
        EXPECT_EQ(listed(p), c.after);
    }
}

TEST_F(Dependencies, EditsThatFindNothingLeaveTheListAndNoStep)
{
    // Each edit gets an empty patcher of its own: indexes outside the list, names not in it,
    // commands lacking their argument, a clear with nothing to clear, and an unknown word.
    for (const char *edit : {"removeat 5", "removeat -1", "remove nothere", "remove", "add", "addfolder",
                             "clear", "nonsense a"}) {
        SCOPED_TRACE(edit);
        jpatcher *p = fresh();
        message(p, edit);
        EXPECT_EQ(listed(p), "");
        EXPECT_FALSE(jpatchercontroller_canundo(ctl(p)));
    }
    jpatcher *p = fresh();
    message(p, "add a.zzq");
    // Refused as a duplicate. The single undo below empties the list and leaves nothing more to
    // undo, which shows that this second message made no step.
    message(p, "add a.zzq");  // taken
    EXPECT_EQ(listed(p), "a.zzq:");
    jpatchercontroller_undo(ctl(p));
    EXPECT_EQ(listed(p), "");
    EXPECT_FALSE(jpatchercontroller_canundo(ctl(p)));
}

TEST_F(Dependencies, DumpPostsTheExplicitEntriesWithTheirTypes)
{
    jpatcher *p = fresh();
    message(p, "addfolder media");
    // Added by a direct call because the "add" message gives an entry without a type, and the dump
    // is to show a named one.
    jpatcher_adddependency(p, S("b.json"), RUV_FOURCC('J', 'S', 'O', 'N'));
    // Capturing starts after the edits, so the texts compared are those of the dump alone.
    ConsoleCapture cap;
    message(p, "dump");
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"patcher dependencies:", "  media (fold)", "  b.json (JSON)"}));
}

// An object that says it reads a file only from its folder.
struct Reader {
    object ob;
};

// Where the reader says its second file lies (0: it names none).
short g_reader_folder = 0;
// Read at each file usage request, not when a reader is made, so changing it or g_reader_folder
// alters what readers already in a patcher report. Tests that change them put them back at their
// end, since the other tests rely on true and 0.
bool g_reader_notes = true;  // also names a file found nowhere

void reader_fileusage(Reader *, void *usage)
{
    // Reported with folder 0, while data.zzq below carries the folder it lies in and no flags.
    if (g_reader_notes) fileusage_addfile(usage, DEPENDENCY_FLAG_FROMONLYFOLDER, "notes-for-dump.txt", 0);
    if (g_reader_folder) fileusage_addfile(usage, 0, "data.zzq", g_reader_folder);
}

void *reader_new()
{
    // The class is made and registered on the first call and only then. A test therefore calls
    // reader_new() once and throws the object away before it makes a box whose text is
    // "deptest_reader".
    static ruvclass *c = [] {
        ruvclass *k = class_new("deptest_reader", reinterpret_cast<method>(reader_new), nullptr,
                                sizeof(Reader), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(reader_fileusage), "fileusage", atomtype_cant, 0);
        class_register(S("box"), k);
        return k;
    }();
    return object_alloc(c);
}

// The same name reaches the list twice, once from jpatcher_adddependency and once from the
// reader's file usage. The expected dump has a single entry that carries both flags.
TEST_F(Dependencies, DumpallNamesBothFlagsOfAFileThatIsExplicitAndFromItsFolderOnly)
{
    object_free(reader_new());  // registers the class
    jpatcher *p = fresh();
    patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "deptest_reader"}})");
    jpatcher_adddependency(p, S("notes-for-dump.txt"), RUV_FOURCC('T', 'E', 'X', 'T'));
    ConsoleCapture cap;
    message(p, "dumpall");
    std::tm local{};
    // The file is not found, so its time is printed as 0 in local time. The expected text is
    // worked out here because it depends on the time zone: in UTC it would read 1970-01-01
    // 00:00:00. The tm fields count years from 1900 and months from 0.
    const std::time_t zero = 0;
    localtime_r(&zero, &local);
    char date[64];
    std::snprintf(date, sizeof date, "    diskfilemodtime=%.4d-%.2d-%.2d %.2d:%.2d:%.2d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec);
    EXPECT_EQ(cap.texts(),
              (std::vector<std::string>{"dependencies: 1 total", "  name=notes-for-dump.txt", "    type=0",
                                        "    flags=DEPENDENCY_FLAG_EXPLICIT, DEPENDENCY_FLAG_FROMONLYFOLDER",
                                        date, "    diskfilesize=0", "    sources=[jpatcher]"}));
    // The list is kept until it is cleared; a new one is made on the next request.
    dependencylist *first = jpatcher_getdependencylist(p);
    EXPECT_EQ(jpatcher_getdependencylist(p), first);
    // The pointer in first belongs to the list being cleared, so it is not used after this
    // message.
    message(p, "cleardependencylist");
    EXPECT_EQ(dependencylist_getsize(jpatcher_getdependencylist(p)), 1);
}

TEST_F(Dependencies, TheDependencyCacheListsTheFilesFoundOnDisk)
{
    object_free(reader_new());
    const std::filesystem::path folder = ruvtest::scratch_folder("depcache");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the patcher looks for it.
    std::ofstream(folder / "data.zzq") << "x";
    g_reader_folder = ruvtest::folder_id(folder);
    jpatcher *p = fresh();
    patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "deptest_reader"}})");
    // Three names are now in play: this one and the reader's notes file exist nowhere, and
    // data.zzq does. That is why the cache must hold exactly one entry.
    jpatcher_adddependency(p, S("missing.zzq"), 0);
    dictionary *outer = nullptr;
    dictionary *d = patcher_test::write_patcher(p, &outer);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("dependency_cache"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    auto *entry = static_cast<dictionary *>(atom_getobj(av));
    // Keys are compared in order. The entry is marked implicit because only the reader names the
    // file, and it has no "patcherrelativepath" since the patcher is written here without being
    // saved into a folder.
    EXPECT_EQ(patcher_test::keys_of(entry),
              (std::vector<std::string>{"name", "bootpath", "type", "implicit"}));
    symbol *bootpath = nullptr;
    dictionary_getsym(entry, S("bootpath"), &bootpath);
    EXPECT_EQ(std::filesystem::path(bootpath->name), folder);
    // The entry and its atoms live inside outer, so this has to wait until the checks above are
    // done.
    object_free(outer);
    g_reader_folder = 0;
    std::filesystem::remove_all(folder);
}

// The "patcherrelativepath" of the one cache entry of a patcher dictionary: "none"
// without one, "no cache" unless there is exactly one entry.
std::string relative_in(dictionary *patcher)
{
    long ac = 0;
    atom *av = nullptr;
    // The tests run left to right, so av is read below only when the lookup succeeded and gave
    // exactly one atom.
    if (!patcher || dictionary_getatoms(patcher, S("dependency_cache"), &ac, &av) != 0 || ac != 1) return "no cache";
    symbol *rel = nullptr;
    auto *entry = static_cast<dictionary *>(atom_getobj(av));
    return dictionary_getsym(entry, S("patcherrelativepath"), &rel) == 0 ? rel->name : "none";
}

// The same, of the patcher as saved into `into`.
std::string saved_entry(jpatcher *p, const std::filesystem::path &into)
{
    EXPECT_EQ(jpatcher_saveto(p, nullptr, "saved.ruvpat", ruvtest::folder_id(into), 0), 0);
    // The entry is taken from the file on disk, so the check covers what a later load would find
    // and not just the dictionary in memory.
    dictionary *doc = ruvtest::dictionary_from_json(ruvtest::read_file(into / "saved.ruvpat").c_str());
    if (!doc) return "unreadable";
    object *patcher = nullptr;
    dictionary_getdictionary(doc, S("patcher"), &patcher);
    // The patcher dictionary is part of doc, so the answer is copied into a string before doc is
    // freed. If the lookup failed, patcher is still null and the answer is "no cache".
    std::string out = relative_in(reinterpret_cast<dictionary *>(patcher));
    object_free(doc);
    return out;
}

// One patcher is saved into three folders in turn, and the path must follow the target each time.
// With the file in top/media/loops, saving into top/docs goes up one level and down again,
// "../media/loops"; into top/media it is "./loops"; into the file's own folder it is ".". The path
// names the folder, not the file.
TEST_F(Dependencies, TheSavedCacheNamesEachFileRelativeToTheFolderSavedInto)
{
    object_free(reader_new());
    const std::filesystem::path top = ruvtest::scratch_folder("depcache-rel");
    const std::filesystem::path data = top / "media" / "loops";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(top / "docs");
    std::ofstream(data / "data.zzq") << "x";
    g_reader_folder = ruvtest::folder_id(data);
    jpatcher *p = fresh();
    patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "deptest_reader"}})");
    const struct {
        std::filesystem::path into;
        std::string relative;
    } cases[] = {
        {top / "docs", "../media/loops"},
        {top / "media", "./loops"},
        {data, "."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.into.string());
        EXPECT_EQ(saved_entry(p, c.into), c.relative);
    }
    // Opened from where it was saved and saved there again, it names the same place;
    // written without a save (to the clipboard, say) it names none.
    auto *reopened = static_cast<jpatcher *>(fileload("saved.ruvpat", ruvtest::folder_id(top / "docs")));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(saved_entry(reopened, top / "docs"), "../media/loops");
    dictionary *outer = nullptr;
    EXPECT_EQ(relative_in(patcher_test::write_patcher(reopened, &outer)), "none");
    object_free(outer);
    // This patcher came from fileload and is not in the fixture's vector, so it is freed here.
    object_free(reinterpret_cast<object *>(reopened));
    g_reader_folder = 0;
    std::filesystem::remove_all(top);
}

// A save dialog that answers with a scripted choice and keeps what it was asked.
struct SaveAnswer {
    // choose and folder are set by the test before the build; the other three members are filled
    // in by scripted_save for the test to check.
    bool choose = false;
    short folder = 0;
    std::string proposed;
    std::vector<long> types;
    bool autoextension = false;
};
SaveAnswer g_save;

short scripted_save(const dialog_request *request, char *name, short *path, long *type)
{
    // On entry name holds the proposed file name; on success it is overwritten with the chosen
    // one. The request is recorded before the cancel return, so the cancelled case can check it
    // too.
    g_save.proposed = name;
    // A negative count is taken as 0; otherwise the end of the range would lie before its start.
    g_save.types.assign(request->types, request->types + std::max<short>(request->count, 0));
    g_save.autoextension = request->autoextension != 0;
    // A result of 1 stands for a cancelled dialog and 0 for a choice made.
    if (!g_save.choose) return 1;
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", "built.rvf");
    *path = g_save.folder;
    if (type) *type = FILETYPE_COLLECTIVE;
    return 0;
}

TEST_F(Dependencies, BuildWritesTheFilesOfTheListIntoTheCollectiveChosenInTheSaveDialog)
{
    object_free(reader_new());
    const std::filesystem::path folder = ruvtest::scratch_folder("depbuild");
    std::ofstream(folder / "data.zzq") << "payload";
    g_reader_folder = ruvtest::folder_id(folder);
    // The provider is a local whose address is installed, so it has to be uninstalled before this
    // test returns.
    dialog_provider provider{nullptr, scripted_save, nullptr};
    dialog_setprovider(&provider);
    const struct {
        const char *what;
        bool choose;
        bool notes;  // a file the list names is found nowhere
        bool built;
        std::vector<std::string> console;
    } cases[] = {
        {"chosen", true, false, true, {}},
        {"cancelled", false, false, false, {}},
        {"a file is missing", true, true, false, {"notes-for-dump.txt: can't find file for the collective"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what an earlier case built, so the existence check further down speaks for this
        // case alone.
        std::filesystem::remove(folder / "built.rvf");
        g_save = SaveAnswer{};
        g_save.choose = c.choose;
        g_save.folder = g_reader_folder;
        g_reader_notes = c.notes;
        jpatcher *p = fresh();
        object_attr_setsym(p, S("name"), S("Song"));
        patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "deptest_reader"}})");
        {
            ConsoleCapture cap;
            message(p, "build");
            EXPECT_EQ(cap.texts(), c.console);
        }
        // Checked in all three cases: the dialog is asked even when a missing file then keeps the
        // collective from being written.
        EXPECT_EQ(g_save.proposed, "Song");
        EXPECT_EQ(g_save.types, std::vector<long>{FILETYPE_COLLECTIVE});
        EXPECT_TRUE(g_save.autoextension);
        EXPECT_EQ(std::filesystem::exists(folder / "built.rvf"), c.built);
        if (!c.built) continue;
        // A successful build also leaves the chosen folder as the remembered dialog path under
        // this code.
        short remembered = 0;
        EXPECT_EQ(fileutils_getdialogpath(RUV_FOURCC('c', 'b', 'l', 'd'), &remembered), 0);
        EXPECT_EQ(remembered, g_reader_folder);
        xpcoll *coll = xpcoll_open("built.rvf", g_reader_folder);
        ASSERT_NE(coll, nullptr);
        // The collective holds the one file that the reader named, and its size of 7 is the length
        // of "payload". The size is asserted first so that entry 0 is known to exist.
        ASSERT_EQ(xpcoll_getsize(coll), 1);
        EXPECT_STREQ(xpcoll_getentry(coll, 0)->name, "data.zzq");
        EXPECT_EQ(xpcoll_getentry(coll, 0)->size, 7);
        xpcoll_close(coll);
    }
    dialog_setprovider(nullptr);
    g_reader_notes = true;
    g_reader_folder = 0;
    std::filesystem::remove_all(folder);
}

// A project that records what the patcher hands it.
struct Project {
    object ob;
};
// Filled by the three methods below in the order in which they are called; the test clears it just
// before the document is read.
std::vector<std::string> g_project_heard;

void project_add(Project *, const char *name, long path)
{
    char full[MAX_PATH_CHARS];
    path_topathname(static_cast<short>(path), name, full);
    g_project_heard.push_back(std::string("add ") + full);
}

void project_addfolder(Project *, long path)
{
    char full[MAX_PATH_CHARS];
    // An empty name yields the path of the folder itself.
    path_topathname(static_cast<short>(path), "", full);
    g_project_heard.push_back(std::string("addfolder ") + full);
}

void project_update(Project *)
{
    g_project_heard.push_back("update");
}

TEST_F(Dependencies, APatcherWithAProjectHandsItsDependenciesToTheProjectAndWritesNone)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("deptest_project", nullptr, nullptr, sizeof(Project), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(project_add), "add", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(project_addfolder), "addfolder", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(project_update), "update", atomtype_cant, 0);
        return k;
    }();
    const std::filesystem::path folder = ruvtest::scratch_folder("depproject");
    std::filesystem::create_directories(folder / "media");
    std::ofstream(folder / "clip.zzq") << "x";
    const short vol = ruvtest::folder_id(folder);
    // The document gives bare names, so the folder has to be on the search list for media and
    // clip.zzq to be found.
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, folder.c_str(), 1, 0), 0);
    auto *project = static_cast<object *>(object_alloc(c));
    jpatcher *p = fresh();
    // Set before the document is read, because the reading is what hands the entries over.
    p->project = project;
    g_project_heard.clear();
    dictionary *d = ruvtest::dictionary_from_json(
        R"({"boxes": [], "dependencies": [{"name": "media", "type": "fold"}, {"name": "clip.zzq", "type": "TEXT"},
            {"name": "nowhere.zzq", "type": "TEXT"}]})");
    jpatcher_fromdictionary(p, d);
    object_free(d);
    // The calls follow the document's order, with a folder and a file going to different methods
    // and "update" sent once at the end. nowhere.zzq cannot be found and causes no call.
    EXPECT_EQ(g_project_heard, (std::vector<std::string>{"addfolder " + (folder / "media").string(),
                                                         "add " + (folder / "clip.zzq").string(), "update"}));
    EXPECT_EQ(jpatcher_getnumdependencies(p), 0);
    jpatcher_adddependency(p, S("kept.zzq"), 0);
    EXPECT_EQ(written(p), "") << "the project keeps the files";
    // The patcher outlives this test body and is freed in TearDown, so it must let go of the
    // project before the project is freed.
    p->project = nullptr;
    object_free(project);
    path_remove(PATH_LIST_SEARCH, vol, 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
