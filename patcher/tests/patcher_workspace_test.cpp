// Crash recovery through the workspace dictionary: a patcher edited after its save
// describes itself, "crashes" (is freed with its editor log kept), and is restored from
// the dictionary with its edits replayed from the real log; the console texts of the
// restores that cannot go on; the patcher found open by its title taking the restored
// state; and the clean-up that deletes only editor logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_dependencies.h"
#include "ruv/jpatcher_workspace.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/sysmem.h"
#include "ruv/workspace.h"
#include "test_atoms.h"
#include "test_files.h"
#include "test_json.h"

using patcher_test::PatcherTest;
using ruvtest::S;

namespace {

using patcher_test::test_clock;
// This is a reference, not a copy, so a write here changes the variable in the shared test
// support. SetUp puts it back to 10000 and send moves it on by 1000 for each edit.
double &g_now = patcher_test::test_now();

// The editor logs' location is a folder id. Joining it to an empty file name gives the path of the
// folder itself, to which the tests add a log's name.
std::filesystem::path logs_folder()
{
    char full[MAX_PATH_CHARS];
    path_topathname(jpatchercontroller_geteditorlogspath(), "", full);
    return full;
}

jpatchercontroller *ctl(jpatcher *p)
{
    return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
}

// A folder id still at 0 after the call is read as "no log". The name buffer starts uninitialised,
// so it is used only when the id is set.
std::string log_name(jpatcher *p)
{
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    jpatchercontroller_getlogfilepath(ctl(p), &path, name);
    return path ? name : "";
}

// Counts the patchers without a parent, through a pointer to n, because a lambda used as a C
// callback cannot capture. Tests compare two counts, before and after a restore, so patchers
// already open do not matter.
long count_toplevel()
{
    long n = 0;
    jpatcher_eachpatcher(
        [](jpatcher *p, void *data) {
            if (!jpatcher_getparentpatcher(p)) ++*static_cast<long *>(data);
        },
        &n);
    return n;
}

// Gives each test its own scratch folder, the folder's id for fileload, a saved document with one
// box "A", and a clock under the test's control. Patchers a test leaves open go into owned and are
// freed in TearDown. One that a test frees itself must stay out, or it would be freed twice.
class Workspace : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jpatchercontroller_setclock(test_clock);
        g_now = 10000;
        folder = ruvtest::scratch_folder("ruv-workspace");
        vol = ruvtest::folder_id(folder);
        // The stream is a temporary, so it closes at the end of this statement and the document is
        // complete on disk before a test loads it.
        std::ofstream(folder / "doc.ruvpat") << R"({"patcher": {"boxes": [
            {"box": {"ruvclass": "testbox", "id": "obj-1", "varname": "A", "patching_rect": [10, 20, 40, 20]}}],
            "lines": []}})";
    }
    void TearDown() override
    {
        // The patchers go first, while the test clock is still set and their files still exist.
        for (object *o : owned) object_free(o);
        jpatchercontroller_setclock(nullptr);
        // With an error code, remove_all reports a failure instead of throwing, so the base
        // class's TearDown still runs.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        PatcherTest::TearDown();
    }
    // Sends an edit to the patcher's controller, not to the patcher. The clock moves first, so two
    // edits sent this way carry different times. The text is parsed into atoms: "A" becomes a
    // one-atom argument list.
    static void send(jpatcher *p, const char *message, const char *text)
    {
        g_now += 1000;
        long n = 0;
        // Starting from a null pointer leaves it to the parser to allocate the array, which is
        // then freed here once the message has returned.
        atom *av = nullptr;
        atom_setparse(&n, &av, text);
        typedmess(ctl(p), S(message), n, av);
        if (av) sysmem_freeptr(av);
    }
    std::filesystem::path folder;
    short vol = 0;
    std::vector<object *> owned;
};

// Makes two edits, a hidden box and an added dependency, and follows them through log, crash,
// restore and undo. The first patcher is freed in the middle of the test as the crash, so it never
// enters owned.
TEST_F(Workspace, ARestoreReopensTheFileAndReplaysTheEditsOfItsLog)
{
    auto *p = static_cast<jpatcher *>(fileload("doc.ruvpat", vol));
    ASSERT_NE(p, nullptr);
    // The view is needed: a patcher that no window shows writes nothing into the workspace
    // dictionary.
    object *view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, view);
    send(p, "hide", "A");
    // The next edit goes to the patcher itself and so cannot use send, which is why the clock is
    // moved by hand.
    g_now += 1000;
    typedmess(p, S("dependency"), 2,
              std::vector<atom>{ruvtest::asym("add"), ruvtest::asym("extra.zzq")}.data());
    sched_dequeue();  // the editor log is written when the main thread is next idle
    const std::string log = log_name(p);
    ASSERT_NE(log, "");

    // This dictionary and the log file are all that outlives the patcher; the restore works from
    // these two.
    dictionary *d = dictionary_new();
    jpatcher_getruvworkspacedata(p, d);
    symbol *filepath = nullptr;
    ASSERT_EQ(dictionary_getsym(d, S("filepath"), &filepath), 0);
    EXPECT_EQ(std::filesystem::path(filepath->name), folder / "doc.ruvpat");
    symbol *logged = nullptr;
    ASSERT_EQ(dictionary_getsym(d, S("logfilename"), &logged), 0);
    EXPECT_EQ(logged->name, log);
    // Starting at -1 tells a missing entry from a stored 0. The expected 0 puts both edits after
    // the saved state, so both have to be replayed.
    atom_long saved = -1;
    EXPECT_EQ(dictionary_getlong(d, S("savedserialnumber"), &saved), 0);
    EXPECT_EQ(saved, 0);
    long nviews = 0;
    atom *views = nullptr;
    EXPECT_EQ(dictionary_getatoms(d, S("views"), &nviews, &views), 0);
    // Each view of the patcher: the test's, and its window where windows can be shown.
    EXPECT_EQ(nviews, jpatcher_getviewcount(p));
    EXPECT_GE(nviews, 1);

    // The crash: the patcher goes, its log would go with it; the log on disk stays.
    const std::string text = ruvtest::read_file(logs_folder() / log);
    ASSERT_FALSE(text.empty());
    jpatcher_unlinkview(p, view);
    object_free(view);
    object_free(p);
    // The log goes back under its old name because the dictionary's logfilename entry refers to it
    // by that name.
    std::ofstream(logs_folder() / log) << text;

    // Counted after the crash, so the freed patcher is not in the number and the restored one adds
    // exactly 1.
    const long before = count_toplevel();
    // The last argument chooses the action: 1 restores, while 0, as the clean-up test uses it,
    // deletes the named logs and opens nothing.
    jpatcher_restorefromruvworkspace(d, 1);
    EXPECT_EQ(count_toplevel(), before + 1);
    auto *r = static_cast<jpatcher *>(loader_findtoplevelwindow("doc.ruvpat", vol));
    ASSERT_NE(r, nullptr);
    owned.push_back(reinterpret_cast<object *>(r));
    object *a = jpatcher_getboxfromvarname(r, S("A"));
    ASSERT_NE(a, nullptr);
    // The hidden box is the first edit and the dependency the second. The file on disk holds
    // neither, so both can only come from the log.
    EXPECT_EQ(object_attr_getlong(a, S("hidden")), 1);
    EXPECT_EQ(jpatcher_getnumdependencies(r), 1);
    EXPECT_EQ(jpatcher_getdirty(r), 1);
    EXPECT_EQ(log_name(r), log);
    // The replayed edits are the document's undo steps, as they were before the crash.
    jpatchercontroller_undo(ctl(r));
    EXPECT_EQ(jpatcher_getnumdependencies(r), 0);
    // Undo takes the newest edit first: the call above removed the dependency, this one shows the
    // box again. With both edits undone the patcher matches its file, so it is no longer dirty.
    jpatchercontroller_undo(ctl(r));
    EXPECT_EQ(object_attr_getlong(a, S("hidden")), 0);
    EXPECT_EQ(jpatcher_getdirty(r), 0);

    // A second restore of the same dictionary opens another copy.
    jpatcher_restorefromruvworkspace(d, 1);
    EXPECT_EQ(count_toplevel(), before + 2);
    // The second copy has the same file name and folder as the first, so it is found by walking
    // all patchers. The walk skips the front of owned, which must therefore already hold the first
    // copy, and adds the other for TearDown.
    jpatcher_eachpatcher(
        [](jpatcher *q, void *data) {
            auto &list = *static_cast<std::vector<object *> *>(data);
            if (!jpatcher_getparentpatcher(q) && q != reinterpret_cast<jpatcher *>(list.front()) &&
                jpatcher_get_filename(reinterpret_cast<object *>(q)) == gensym("doc.ruvpat"))
                list.push_back(reinterpret_cast<object *>(q));
        },
        &owned);
    object_free(d);
}

// An edit inside a subpatcher is logged under the subpatcher's own controller, while the
// dictionary is asked for and restored through the top-level patcher alone.
TEST_F(Workspace, ASubpatchersEditsComeBackFromItsOwnLog)
{
    std::ofstream(folder / "nest.ruvpat") << R"({"patcher": {"boxes": [
        {"box": {"ruvclass": "testsub", "id": "holder", "patchers": [
            {"patcher": {"boxes": [{"box": {"ruvclass": "testbox", "id": "obj-1", "varname": "B"}}]}}]}}],
        "lines": []}})";
    // Index 0 asks the "holder" box for its first subpatcher. The lookup starts from the patcher
    // given, so it serves both the original and the restored copy.
    auto inner_of = [](jpatcher *p) {
        long index = 0;
        return object_subpatcher(jpatcher_getboxfromid(p, S("holder")), &index, nullptr);
    };
    auto *p = static_cast<jpatcher *>(fileload("nest.ruvpat", vol));
    ASSERT_NE(p, nullptr);
    object *view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, view);
    jpatcher *sub = inner_of(p);
    ASSERT_NE(sub, nullptr);
    send(sub, "hide", "B");
    sched_dequeue();
    // The name is taken from the subpatcher's controller, since the edit went there and not to the
    // parent.
    const std::string log = log_name(sub);
    ASSERT_NE(log, "");
    dictionary *d = dictionary_new();
    jpatcher_getruvworkspacedata(p, d);
    const std::string text = ruvtest::read_file(logs_folder() / log);
    jpatcher_unlinkview(p, view);
    object_free(view);
    // Freeing the parent takes the subpatcher and its box along, so sub must not be used after
    // this. The log's text was read above for that reason.
    object_free(p);
    std::ofstream(logs_folder() / log) << text;

    jpatcher_restorefromruvworkspace(d, 1);
    auto *r = static_cast<jpatcher *>(loader_findtoplevelwindow("nest.ruvpat", vol));
    ASSERT_NE(r, nullptr);
    owned.push_back(reinterpret_cast<object *>(r));
    jpatcher *rsub = inner_of(r);
    ASSERT_NE(rsub, nullptr);
    // The saved document has no hidden attribute on "B", so a 1 here shows that the subpatcher's
    // log was found and replayed.
    EXPECT_EQ(object_attr_getlong(jpatcher_getboxfromvarname(rsub, S("B")), S("hidden")), 1);
    // The restored subpatcher carries on in the same log instead of starting another.
    EXPECT_EQ(log_name(rsub), log);
    object_free(d);
}

TEST_F(Workspace, WhatAPatcherWritesFollowsItsFileItsEditsAndItsSubpatchers)
{
    // Each call fills a new dictionary, so keys from an earlier state cannot linger in a later
    // answer.
    auto keys = [](jpatcher *p) {
        dictionary *d = dictionary_new();
        jpatcher_getruvworkspacedata(p, d);
        std::vector<std::string> k = patcher_test::keys_of(d);
        object_free(d);
        return k;
    };
    // Made directly and not loaded, so it has no file; its dictionary can identify it only by
    // name.
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    owned.push_back(reinterpret_cast<object *>(p));
    object_attr_setsym(p, S("name"), S("Untitled 7"));
    EXPECT_EQ(keys(p), std::vector<std::string>{}) << "no window: nothing";
    object *view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, view);
    EXPECT_EQ(keys(p), std::vector<std::string>{}) << "a clean untitled patcher: nothing";
    patcher_test::make_box(p, R"({"ruvclass": "testbox", "varname": "A"})");
    send(p, "hide", "A");
    sched_dequeue();
    // The edit makes the untitled patcher worth keeping, and running the queue gave it a log.
    // Without a file, name stands where a saved patcher has filepath.
    EXPECT_EQ(keys(p), (std::vector<std::string>{"name", "logfilename", "savedserialnumber", "views"}));

    // A subpatcher writes under its box path.
    auto *f = static_cast<jpatcher *>(fileload("doc.ruvpat", vol));
    ASSERT_NE(f, nullptr);
    owned.push_back(reinterpret_cast<object *>(f));
    object *fview = patcher_test::recordingview_new(1);
    jpatcher_linkview(f, fview);
    object *holder = patcher_test::make_box(
        f, R"({"ruvclass": "testsub", "id": "holder", "patchers": [{"patcher": {"boxes": []}}]})");
    ASSERT_NE(holder, nullptr);
    dictionary *d = dictionary_new();
    jpatcher_getruvworkspacedata(f, d);
    // A patcher with a file is written even without logged edits: filepath replaces name, and
    // there is no logfilename because no log has been written.
    EXPECT_EQ(patcher_test::keys_of(d),
              (std::vector<std::string>{"filepath", "savedserialnumber", "views", "subpatchers"}));
    object *subs = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("subpatchers"), &subs), 0);
    long index = 0;
    jpatcher *sub = object_subpatcher(holder, &index, nullptr);
    ASSERT_NE(sub, nullptr);
    // The key is the subpatcher's box path, which lets a restore find the same box again in the
    // reopened document.
    EXPECT_EQ(patcher_test::keys_of(reinterpret_cast<dictionary *>(subs)),
              std::vector<std::string>{jpatcher_get_boxpath(sub)->name});
    object_free(d);
    jpatcher_unlinkview(f, fview);
    jpatcher_unlinkview(p, view);
    object_free(fview);
    object_free(view);
}

// For a patcher marked as a device document, the file is looked up in the volume stored with it
// and written as a string. If that volume leads nowhere, the patcher's own path is written as a
// symbol.
TEST_F(Workspace, ADeviceDocumentNamesItsFileInItsVolumeAsText)
{
    // The second folder holds a copy with the same file name, so only the folder part of the
    // written path shows which file was chosen.
    const std::filesystem::path plugin = ruvtest::scratch_folder("ruv-workspace-vol");
    std::filesystem::copy_file(folder / "doc.ruvpat", plugin / "doc.ruvpat");
    auto *p = static_cast<jpatcher *>(fileload("doc.ruvpat", vol));
    ASSERT_NE(p, nullptr);
    owned.push_back(reinterpret_cast<object *>(p));
    object *view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, view);
    object_obex_store(p, S("##vrvd##"), nullptr);
    const struct {
        const char *what;
        short volume;
        bool text;
        std::filesystem::path named;
    } cases[] = {
        {"its volume names it", ruvtest::folder_id(plugin), true, plugin / "doc.ruvpat"},
        {"a volume that names nothing", 0x7ff1, false, folder / "doc.ruvpat"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Storing again under the same key replaces the volume, so one patcher serves both cases.
        object_obex_storelong(p, S("###pluginvol###"), c.volume);
        dictionary *d = dictionary_new();
        jpatcher_getruvworkspacedata(p, d);
        // The type of the entry is part of the result: a string in the first case, a symbol in the
        // second. The value has to be read with the matching getter.
        EXPECT_EQ(dictionary_entryisstring(d, S("filepath")) != 0, c.text);
        std::string named;
        if (dictionary_entryisstring(d, S("filepath"))) {
            const char *text = nullptr;
            dictionary_getstring(d, S("filepath"), &text);
            named = text ? text : "";
        } else {
            symbol *sym = nullptr;
            dictionary_getsym(d, S("filepath"), &sym);
            named = sym ? sym->name : "";
        }
        EXPECT_EQ(std::filesystem::path(named), c.named);
        if (c.text) {
            // The text form restores like the symbol form: the file in the volume opens.
            auto toplevel = [] {
                std::vector<jpatcher *> all;
                jpatcher_eachpatcher(
                    [](jpatcher *q, void *data) {
                        if (!jpatcher_getparentpatcher(q)) static_cast<std::vector<jpatcher *> *>(data)->push_back(q);
                    },
                    &all);
                return all;
            };
            // The open patcher and the restored one share a file name, so the new one is found by
            // comparing the lists from before and after the restore.
            const std::vector<jpatcher *> before = toplevel();
            jpatcher_restorefromruvworkspace(d, 1);
            jpatcher *opened = nullptr;
            for (jpatcher *q : toplevel())
                if (std::find(before.begin(), before.end(), q) == before.end()) opened = q;
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(std::filesystem::path(jpatcher_get_filepath(reinterpret_cast<object *>(opened))->name),
                      plugin / "doc.ruvpat");
            owned.push_back(reinterpret_cast<object *>(opened));
        }
        object_free(d);
    }
    // The marker is taken off again before TearDown frees the patcher.
    object_obex_chuck(p, S("##vrvd##"));
    jpatcher_unlinkview(p, view);
    object_free(view);
    std::error_code ec;
    // This folder lies outside the fixture's own, so TearDown would leave it behind.
    std::filesystem::remove_all(plugin, ec);
}

TEST_F(Workspace, RestoresThatCannotGoOnSayWhy)
{
    // Neither the file nor its folder "gone" is ever created, so the path cannot be opened.
    const std::string missing = (folder / "gone" / "nothere.ruvpat").string();
    // Four dead ends: a missing file posts its path and opens nothing; an empty dictionary is
    // passed over silently; a project that cannot be loaded is reported but its patcher is still
    // made; a device that is not open is reported and its edits are set aside.
    const struct {
        std::string json;
        std::vector<std::string> console;
        long made;  // top-level patchers the restore leaves
    } cases[] = {
        {R"({"filepath": ")" + missing + R"("})",
         {"crash recovery: patcher no longer exists at path [" + missing + "]"},
         0},
        {"{}", {}, 0},
        {R"({"projectfilepath": "/nowhere/p.rvproj", "name": "Untitled 4"})",
         {"crash recovery: unable to load project from path [/nowhere/p.rvproj]"},
         1},
        {R"({"vellowner": 1, "title": "Device Nobody Opened"})",
         {"Edits to QZV device will be recovered when edited (device is at Device Nobody Opened)"},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        dictionary *d = ruvtest::dictionary_from_json(c.json.c_str());
        ASSERT_NE(d, nullptr);
        const long before = count_toplevel();
        {
            // The capture lives in a block of its own, so it covers the restore and nothing the
            // checks below may print.
            ConsoleCapture cap;
            jpatcher_restorefromruvworkspace(d, 1);
            EXPECT_EQ(cap.texts(), c.console);
        }
        EXPECT_EQ(count_toplevel(), before + c.made);
        if (c.made) {
            jpatcher *made = nullptr;
            // The patcher made without its project has no file to search for, so it is found by
            // the name the dictionary gave it.
            jpatcher_eachpatcher(
                [](jpatcher *q, void *data) {
                    if (jpatcher_get_name(reinterpret_cast<object *>(q)) == gensym("Untitled 4"))
                        *static_cast<jpatcher **>(data) = q;
                },
                &made);
            ASSERT_NE(made, nullptr);
            owned.push_back(reinterpret_cast<object *>(made));
        }
        object_free(d);
    }
    // The device's edits wait in the workspace under its title.
    dictionary *kept = nullptr;
    EXPECT_EQ(ruvworkspace_getdata(ruvworkspace_getglobal(), S("Device Nobody Opened"), &kept), 0);
    EXPECT_NE(kept, nullptr);
    // The global workspace outlives this test, so the entry is removed to keep it from reaching a
    // device of that title later.
    ruvworkspace_removedata(ruvworkspace_getglobal(), S("Device Nobody Opened"));
}

// The title alone links the dictionary to the open patcher. An unchanged count shows that no
// second patcher was made, and the new name shows that the state went into the open one.
TEST_F(Workspace, ADevicePatcherFoundOpenByItsTitleTakesTheRestoredState)
{
    auto *q = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    owned.push_back(reinterpret_cast<object *>(q));
    object_attr_setsym(q, S("title"), S("Device Open Here"));
    dictionary *d = ruvtest::dictionary_from_json(
        R"({"vellowner": 1, "title": "Device Open Here", "name": "Restored Name", "savedserialnumber": 0})");
    const long before = count_toplevel();
    jpatcher_restorefromruvworkspace(d, 1);
    EXPECT_EQ(count_toplevel(), before);
    EXPECT_EQ(jpatcher_get_name(reinterpret_cast<object *>(q)), S("Restored Name"));
    object_free(d);
}

TEST_F(Workspace, CleanUpDeletesOnlyTheEditorLogsItNames)
{
    const std::filesystem::path logs = logs_folder();
    // Two names have the form of editor logs, one of them with a "[1]" suffix. The third is an
    // ordinary file that happens to lie in the same folder.
    for (const char *name :
         {"stack-2026-01-02_03-04-05.log", "stack-2026-01-02_03-04-06[1].log", "notes.txt"})
        std::ofstream(logs / name) << "{}";
    std::ofstream(folder / "stack-outside.log") << "{}";
    // This name ends like a log's but begins with "../", so it points out of the logs folder. Its
    // file must survive even though the dictionary names it.
    const std::string outside = "../" + folder.filename().string() + "/stack-outside.log";
    dictionary *d = ruvtest::dictionary_from_json((R"({"logfilename": "stack-2026-01-02_03-04-05.log",
        "subpatchers": {"obj-3": {"logfilename": "stack-2026-01-02_03-04-06[1].log"},
                        "obj-4": {"logfilename": "notes.txt"},
                        "obj-5": {"logfilename": ")" +
                                                   outside + R"("}}})")
                                                      .c_str());
    ASSERT_NE(d, nullptr);
    // With 0 the dictionary is only cleaned up after. The first log is named at the top level and
    // the second inside subpatchers, so both being gone shows that the clean-up goes into nested
    // entries too.
    jpatcher_restorefromruvworkspace(d, 0);
    EXPECT_FALSE(std::filesystem::exists(logs / "stack-2026-01-02_03-04-05.log"));
    EXPECT_FALSE(std::filesystem::exists(logs / "stack-2026-01-02_03-04-06[1].log"));
    EXPECT_TRUE(std::filesystem::exists(logs / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "stack-outside.log"));
    // This file lies in the real logs folder, which TearDown does not empty; the outside log goes
    // with the scratch folder.
    std::filesystem::remove(logs / "notes.txt");
    object_free(d);
}

}  // namespace
