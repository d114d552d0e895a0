// Tests of projects: a small project folder per behaviour (round trip, a document in
// the wrong folder, the order of file lookups, the search-path slots, writing back),
// damaged documents, search folders that must not be scanned, and start-up actions
// refused without a display.
#include "ruv/project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_workspace.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

bool contains(const std::vector<std::string> &texts, const std::string &part)
{
    for (const std::string &t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// A patcher read from an empty document in the folder that stands for a device's
// (its device record is any object), with a project made from the dictionary given.
struct Device {
    jpatcher *patcher = nullptr;
    dictionary *record = nullptr;
    project *p = nullptr;

    Device(const fs::path &folder, dictionary *given)
    {
        jpatcher_api_init();
        write_file(folder / "plain.ruvpat", R"({"patcher": {"boxes": [], "lines": []}})");
        patcher = static_cast<jpatcher *>(fileload("plain.ruvpat", ruvtest::folder_id(folder)));
        if (!patcher) return;
        record = dictionary_new();
        object_obex_store(patcher, gensym("##vrvd##"), reinterpret_cast<object *>(record));
        object_obex_storesym(patcher, gensym("##devicename##"), gensym("Bass.vrvd"));
        p = project_newfrompatcherdictionary(reinterpret_cast<object *>(patcher), given);
    }
    ~Device()
    {
        if (patcher) {
            object_obex_chuck(patcher, gensym("##vrvd##"));
            object_free(patcher);
        }
        if (record) object_free(record);
    }
};

class Projects : public ::testing::Test {
protected:
    void SetUp() override
    {
        project_init();
        root_ = ruvtest::scratch_folder("ruv-projects");
        song_ = root_ / "Song";
        fs::create_directories(song_ / "media");
    }
    void TearDown() override { fs::remove_all(root_); }

    project *load(const fs::path &folder, const char *file = "Song.ruvproj")
    {
        return project_load(file, ruvtest::folder_id(folder));
    }

    // The folder a lookup by the project's objects answers, 0 when none.
    short lookup(project *p, const char *name, std::string *found = nullptr)
    {
        EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, reinterpret_cast<object *>(p));
        char buffer[MAX_PATH_CHARS];
        std::snprintf(buffer, sizeof buffer, "%s", name);
        short path = 0;
        long type = 0;
        if (locatefile_extended(buffer, &path, &type, nullptr, 0) != 0) return 0;
        if (found) *found = buffer;
        return path;
    }

    fs::path root_, song_;
};

TEST_F(Projects, ADocumentReadsBackAsItWasWrittenAndClosingUnchangedKeepsItsBytes)
{
    write_file(song_ / "media" / "loop.wav", "x");
    fs::create_directories(root_ / "extra");
    const std::string doc =
        R"({"name": "Song", "version": 1, "contents": {"media": {"loop.wav": {"kind": "audiofile",)"
        R"( "local": 1, "singleton": {"projectrelativepath": "./media"}}}},)"
        R"( "searchpath": {"0": {"projectrelativepath": "../extra", "label": "more",)"
        R"( "recursive": 1, "enabled": 1, "includeincollective": 0}}, "readonly": 0})";
    write_file(song_ / "Song.ruvproj", doc);
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(load(song_), p) << "a second load answers the open project";
    dictionary *d = project_serialize(p);
    ASSERT_NE(d, nullptr);
    object *contents = nullptr, *media = nullptr, *item = nullptr, *single = nullptr, *paths = nullptr,
           *first = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("contents"), &contents), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(contents), gensym("media"), &media), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(media), gensym("loop.wav"), &item), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(item), gensym("singleton"), &single),
              0);
    symbol *rel = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(single), gensym("projectrelativepath"), &rel);
    ASSERT_NE(rel, nullptr);
    EXPECT_STREQ(rel->name, "./media");
    ASSERT_EQ(dictionary_getdictionary(d, gensym("searchpath"), &paths), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(paths), gensym("0"), &first), 0);
    dictionary_getsym(reinterpret_cast<dictionary *>(first), gensym("projectrelativepath"), &rel);
    EXPECT_STREQ(rel->name, "../extra");
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<dictionary *>(paths), gensym("1")))
        << "self entry not written";
    object_free(d);
    object_free(p);
    EXPECT_EQ(read_file(song_ / "Song.ruvproj"), doc);
}

TEST_F(Projects, ADocumentOutsideAFolderOfItsNameIsNotLoaded)
{
    fs::create_directories(root_ / "Songs");
    write_file(root_ / "Songs" / "Song.ruvproj", R"({"name": "Song"})");
    write_file(root_ / "So" / "Song.ruvproj", R"({"name": "Song"})");
    ConsoleCapture cap;
    EXPECT_EQ(load(root_ / "Songs"), nullptr);
    EXPECT_EQ(cap.texts(1),
              (std::vector<std::string>{
                  "project 'Song.ruvproj' is probably not in its project folder (which should have "
                  "the same name)",
                  "to avoid unwanted side effects, project 'Song.ruvproj' will not be loaded."}));
    project *p = load(root_ / "So");
    EXPECT_NE(p, nullptr);
    object_free(p);
}

TEST_F(Projects, ItsObjectsFindTheProjectsFilesBeforeTheSearchPathsAndOthersDoNot)
{
    write_file(song_ / "media" / "dup.txt", "project");
    write_file(root_ / "global" / "dup.txt", "global");
    write_file(root_ / "global" / "onlyglobal.txt", "global");
    const short global = ruvtest::folder_id(root_ / "global");
    ASSERT_EQ(path_addpath(global, 0, 0), 0);
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(lookup(p, "dup.txt"), ruvtest::folder_id(song_ / "media"));
    EXPECT_EQ(lookup(p, "onlyglobal.txt"), global) << "the global search path stays behind the project";
    write_file(song_ / "media" / "tune.ruvpat", "{}");
    {
        EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, reinterpret_cast<object *>(p));
        char name[MAX_PATH_CHARS] = "tune.pat";
        short where = 0;
        long type = 0;
        long types[] = {RUV_FOURCC('J', 'S', 'O', 'N')};
        project_pathcache_rebuild(p);
        ASSERT_EQ(project_object_locatefile(p, name, &where, &type, types, 1, 0), 0);
        EXPECT_STREQ(name, "tune.ruvpat") << "the older suffix finds the newer file";
        EXPECT_EQ(where, ruvtest::folder_id(song_ / "media"));
    }
    EXPECT_EQ(lookup(nullptr, "dup.txt"), global) << "outside the project's events";
    object_free(p);
    EXPECT_EQ(lookup(nullptr, "dup.txt"), global);
    path_remove(PATH_LIST_SEARCH, global, 0);
}

TEST_F(Projects, SlotsKeepTheirPlaceAndAnIncludedEntryStaysNotRecursive)
{
    for (const char *f : {"a", "b", "c", "d"}) fs::create_directories(root_ / f);
    write_file(song_ / "Song.ruvproj", R"({"name": "Song"})");
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    auto add = [&](long slot, const char *folder, long flags) {
        object_method(p, gensym("pathslot_addslot"), (void *)slot, gensym((root_ / folder).c_str()),
                      (void *)flags, gensym(""));
    };
    add(2, "a", 0);
    add(3, "b", 256);
    add(4, "c", 1);
    long flags = -1;
    object_method(p, gensym("pathslot_getflags"), (void *)3L, &flags);
    EXPECT_EQ(flags, 256);
    object_method(p, gensym("pathslot_setflags"), (void *)3L, (void *)flags);
    object_method(p, gensym("pathslot_getflags"), (void *)3L, &flags);
    EXPECT_EQ(flags, 256) << "read and written back, the entry did not become recursive";
    object_method(p, gensym("pathslot_getflags"), (void *)4L, &flags);
    EXPECT_EQ(flags, 1);
    object_method(p, gensym("pathslot_getflags"), (void *)1L, &flags);
    EXPECT_EQ(flags, 1) << "the project folder itself";
    object_method(p, gensym("pathslot_setpath"), (void *)3L, gensym((root_ / "d").c_str()));
    symbol *at = nullptr;
    object_method(p, gensym("pathslot_getpath"), (void *)3L, &at);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(fs::path(at->name), root_ / "d");
    object_method(p, gensym("pathslot_getflags"), (void *)3L, &flags);
    EXPECT_EQ(flags, 256) << "a new folder keeps the slot's flags";
    symbol *name = nullptr;
    object_method(p, gensym("pathslot_getname"), (void *)1L, &name);
    EXPECT_STREQ(name->name, "project default");
    object_method(p, gensym("pathslot_getname"), (void *)2L, &name);
    EXPECT_STREQ(name->name, "project_searchpath_1");
    object_free(p);
}

TEST_F(Projects, AChangedProjectWritesItsDocumentBackAndItReadsAgain)
{
    fs::create_directories(root_ / "extra");
    write_file(root_ / "extra" / "far.txt", "x");
    write_file(song_ / "Song.ruvproj", R"({"name": "Song", "readonly": 0})");
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    object_method(p, gensym("pathslot_addslot"), (void *)2L, gensym((root_ / "extra").c_str()), (void *)0L,
                  gensym("far"));
    object_free(p);
    const std::string written = read_file(song_ / "Song.ruvproj");
    EXPECT_NE(written.find("\"../extra\""), std::string::npos) << written;
    for (const auto &e : fs::directory_iterator(song_))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file left";

    project *again = load(song_);
    ASSERT_NE(again, nullptr);
    project_pathcache_rebuild(again);
    EXPECT_EQ(lookup(again, "far.txt"), ruvtest::folder_id(root_ / "extra"));
    object_free(again);
    EXPECT_EQ(read_file(song_ / "Song.ruvproj"), written) << "reopened and closed unchanged";

    const std::string readonly = R"({"name": "Song"})";
    write_file(song_ / "Song.ruvproj", readonly);
    project *kept = load(song_);
    ASSERT_NE(kept, nullptr);
    object_method(kept, gensym("pathslot_addslot"), (void *)2L, gensym((root_ / "extra").c_str()), (void *)0L,
                  gensym("far"));
    object_free(kept);
    EXPECT_EQ(read_file(song_ / "Song.ruvproj"), readonly) << "a document without \"readonly\" is read-only";
}

TEST_F(Projects, ADamagedDocumentLeavesAnEmptyProjectAndItsFileAlone)
{
    const std::string bad = R"({"name": "Song", "contents": )";
    write_file(song_ / "Song.ruvproj", bad);
    ConsoleCapture cap;
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cap.texts(1).size(), 1u) << "one line says what is wrong";
    object_free(p);
    EXPECT_EQ(read_file(song_ / "Song.ruvproj"), bad);
}

TEST_F(Projects, ManyItemsLoadAndALinkLoopIsWalkedOnce)
{
    // Kept as it is: organising would flatten the nested folder into "data".
    std::string doc = R"({"name": "Song", "autoorganize": 0, "contents": {"data": {)";
    for (int i = 0; i < 10000; i++)
        doc += (i ? ", " : "") + ("\"f" + std::to_string(i) + ".txt\": {\"kind\": \"textfile\"}");
    doc += "}}}";
    write_file(song_ / "Song.ruvproj", doc);
    fs::create_directories(song_ / "data" / "inner");
    fs::create_directory_symlink(song_ / "data", song_ / "data" / "inner" / "loop");
    write_file(song_ / "data" / "inner" / "deep.txt", "x");
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    dictionary *contents = project_serialize_contents(p, 0);
    object *data = nullptr;
    ASSERT_EQ(dictionary_getdictionary(contents, gensym("data"), &data), 0);
    EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<dictionary *>(data)), 10000);
    object_free(contents);
    EXPECT_EQ(lookup(p, "deep.txt"), ruvtest::folder_id(song_ / "data" / "inner"));
    ruv_handle listed = static_cast<ruv_handle>(object_method(p, gensym("pathslot_listpaths")));
    ASSERT_NE(listed, nullptr);
    const std::string text = *listed;
    sysmem_freehandle(listed);
    EXPECT_EQ(text.find("loop"), std::string::npos) << text;
    object_free(p);
}

TEST_F(Projects, ASearchFolderThatIsHomeIsKeptButNotScanned)
{
    const char *home = getenv("HOME");
    ASSERT_NE(home, nullptr);
    write_file(fs::path(home) / "athome.txt", "x");
    write_file(song_ / "Song.ruvproj", std::string(R"({"name": "Song", "searchpath": {"0": {"bootpath": ")") +
                                           home + R"(", "enabled": 1}}})");
    ConsoleCapture cap;
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(contains(cap.texts(2), "not scanned")) << "warned";
    EXPECT_EQ(lookup(p, "athome.txt"), 0);
    dictionary *paths = project_serialize_searchpath(p);
    EXPECT_TRUE(dictionary_hasentry(paths, gensym("0"))) << "kept in the document";
    object_free(paths);
    object_free(p);
    fs::remove(fs::path(home) / "athome.txt");
}

// The console lines of one reading of the project's start-up actions.
std::vector<std::string> read_actions(project *p)
{
    ConsoleCapture cap;
    project_openactions_read(p);
    return cap.texts();
}

TEST_F(Projects, StartUpActionsRunOnlyWhereThisContentWasAllowed)
{
    ASSERT_EQ(getenv("DISPLAY"), nullptr) << "this suite runs without a display";
    const std::string actions = "projecttest_marker 1;\n";
    write_file(song_ / "Song.ruvproj", R"({"name": "Song"})");
    write_file(song_ / "openactions.txt", actions);
    project *p = load(song_);
    ASSERT_NE(p, nullptr);

    const std::vector<std::string> refused = read_actions(p);
    ASSERT_EQ(refused.size(), 1u) << "one line, and nothing ran";
    EXPECT_NE(refused[0].find("openactions.txt"), std::string::npos) << refused[0];

    // Allowed before for this folder and this content (its SHA-256).
    char prefs[MAX_PATH_CHARS];
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_PREFERENCES, prefs), 0);
    char folder[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(ruvtest::folder_id(song_), "", folder), 0);
    write_file(fs::path(prefs) / "projectopenactions.json",
               std::string("{\"") + folder +
                   "\": \"22714ea904515a18979092ca1efca0ff992783081bdbc69a8f9b9c72fe714bf0\"}");
    const std::vector<std::string> ran = read_actions(p);
    EXPECT_FALSE(contains(ran, "openactions.txt")) << "not refused";
    EXPECT_TRUE(contains(ran, "projecttest_marker")) << "the text ran: its receiver is missing";

    write_file(song_ / "openactions.txt", actions + "projecttest_marker 2;\n");
    EXPECT_EQ(read_actions(p), refused) << "changed content is asked for again";
    object_free(p);
    fs::remove(fs::path(prefs) / "projectopenactions.json");
}

TEST_F(Projects, ADevicePatcherCarriesItsProjectInItsDocument)
{
    jpatcher_api_init();
    write_file(root_ / "doc.ruvpat", R"({"patcher": {"boxes": [], "lines": [], "project": {"version": 1}}})");
    ConsoleCapture cap;
    object *read = static_cast<object *>(fileload("doc.ruvpat", ruvtest::folder_id(root_)));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(cap.texts(2), std::vector<std::string>{"device project: device patcher has no name!"})
        << "the reader handed the project on";
    object_free(read);

    dictionary *given = dictionary_new();
    dictionary_appendlong(given, gensym("sortmode"), 2);
    Device device(root_, given);
    object_free(given);
    project *p = device.p;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getobj(device.patcher, gensym("project")), p);
    dictionary *saved = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(device.patcher, saved), 0);
    object *patcher = nullptr, *written = nullptr;
    ASSERT_EQ(dictionary_getdictionary(saved, gensym("patcher"), &patcher), 0);
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(patcher), gensym("project"), &written),
              0);
    atom_long sortmode = 0;
    dictionary_getlong(reinterpret_cast<dictionary *>(written), gensym("sortmode"), &sortmode);
    EXPECT_EQ(sortmode, 2);
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<dictionary *>(written), gensym("name")));
    object_free(saved);
}

TEST_F(Projects, ADeviceWithoutAProjectGetsOneEmbeddedInItsPatcher)
{
    Device device(root_, nullptr);  // no project dictionary: none made from it
    ASSERT_NE(device.patcher, nullptr);
    EXPECT_EQ(device.p, nullptr);
    auto *patcher = reinterpret_cast<object *>(device.patcher);
    object_obex_storelong(patcher, gensym("vol"), 3);
    project *p = project_newfromdevicepatcher(gensym("Bass.vrvd"), patcher);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), p);
    EXPECT_EQ(project_is_device(p), 1);
    object *collective = reinterpret_cast<object *>(1);
    EXPECT_EQ(project_is_frozendevice(p, &collective), 0) << "the patcher came from no collective";
    EXPECT_EQ(collective, nullptr);
    char name[MAX_PATH_CHARS] = "";
    project_getprojectfoldername(p, name);
    EXPECT_STREQ(name, "Bass Project");

    // A second project embedded in the same patcher replaces the first.
    project *again = project_newfromdevicepatcher(gensym("Bass.vrvd"), patcher);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), again);
    EXPECT_EQ(project_newfromdevicepatcher(gensym(""), patcher), nullptr);
}

// How many projects are open, as the file browser's search sees them.
long open_projects()
{
    auto *list = static_cast<linklist *>(gensym("##currently_open_projects##")->thing);
    return list ? linklist_getsize(list) : 0;
}

TEST_F(Projects, TheDocumentLoaderRecentProjectsAndCrashRecoveryOpenProjects)
{
    jpatcher_api_init();
    write_file(song_ / "Song.ruvproj", R"({"name": "Song"})");
    const short folder = ruvtest::folder_id(song_);
    auto *opened = static_cast<project *>(fileload("Song.ruvproj", folder));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(project_load("Song.ruvproj", folder), opened);
    EXPECT_EQ(open_projects(), 1);

    recent_clear();
    ASSERT_EQ(recent_add("Song.ruvproj", folder, RUV_FOURCC('r', 'P', 'r', 'j'), 0), 0);
    object_free(opened);
    EXPECT_EQ(open_projects(), 0);
    // Opened at once, as after start-up, rather than kept for the end of it.
    loader_setready(1);
    EXPECT_NE(recent_project_fromcmd(0), 0);
    loader_setready(0);
    EXPECT_EQ(open_projects(), 1);
    object_free(project_load("Song.ruvproj", folder));
    recent_clear();

    write_file(root_ / "plain.ruvpat", R"({"patcher": {"boxes": [], "lines": []}})");
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("projectfilepath"), gensym((song_ / "Song.ruvproj").c_str()));
    dictionary_appendsym(d, gensym("filepath"), gensym((root_ / "plain.ruvpat").c_str()));
    ConsoleCapture cap;
    jpatcher_dorestorefromruvworkspace(d);
    object_free(d);
    EXPECT_FALSE(contains(cap.texts(), "unable to load project"));
    EXPECT_EQ(open_projects(), 1);
    object_free(project_load("Song.ruvproj", folder));
    object_free(loader_findtoplevelwindow("plain.ruvpat", ruvtest::folder_id(root_)));
}

TEST_F(Projects, TheRefreshQueueWritesAChangeBackBeforeTheProjectCloses)
{
    fs::create_directories(root_ / "extra");
    write_file(song_ / "Song.ruvproj", R"({"name": "Song", "readonly": 0})");
    project *p = load(song_);
    ASSERT_NE(p, nullptr);
    const std::string before = read_file(song_ / "Song.ruvproj");
    object_method(p, gensym("pathslot_addslot"), (void *)2L, gensym((root_ / "extra").c_str()), (void *)0L,
                  gensym(""));
    EXPECT_EQ(read_file(song_ / "Song.ruvproj"), before) << "written once the change is over, not at once";
    sched_dequeue();
    EXPECT_NE(read_file(song_ / "Song.ruvproj").find("\"../extra\""), std::string::npos);
    object_free(p);
}

TEST_F(Projects, ADevelopmentFolderMustStayInsideTheDevicesFolder)
{
    // Deep enough that a name climbing out of the device's folder still lands in the
    // scratch folder, should the refusal fail.
    const fs::path devices = root_ / "deep" / "er" / "devices";
    dictionary *given = dictionary_new();
    Device device(devices, given);
    object_free(given);
    project *p = device.p;
    ASSERT_NE(p, nullptr);
    object_attr_setlong(p, gensym("pluginvol"), ruvtest::folder_id(devices));
    project_set_devpathtype(p, 1);
    const struct {
        const char *devpath;
        fs::path made;  // empty: refused
    } cases[] = {
        {"./dev/one", devices / "dev" / "one"},
        {"../outside", {}},
        {"./a/../../../escape", {}},
        {"./a/b/../c", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.devpath);
        ConsoleCapture cap;
        project_set_devpath(p, gensym(c.devpath), 0);
        const short folder = project_get_devpath(p);
        if (c.made.empty()) {
            EXPECT_EQ(folder, 0);
            EXPECT_EQ(cap.texts(2).size(), 1u) << "warned";
        } else {
            EXPECT_EQ(folder, ruvtest::folder_id(c.made));
        }
    }
    EXPECT_FALSE(fs::exists(root_ / "deep" / "er" / "outside"));
    EXPECT_FALSE(fs::exists(root_ / "escape"));
    EXPECT_FALSE(fs::exists(devices / "a"));
    EXPECT_FALSE(fs::exists(root_ / "deep" / "er" / "c"));
}

TEST_F(Projects, ScansLeaveOutHiddenDiscardedAndIgnoredFolders)
{
    const fs::path top = root_ / "top";
    for (const char *f :
         {"plain", ".git", "CVS", "_DeletedItems", "discarded-1", "duplicates of x", "pkg", "other"})
        fs::create_directories(top / f);
    write_file(top / "pkg" / "package.json", R"({"name": "p", "version": "1.0"})");
    write_file(root_ / "ignored" / ".ruvignore", "");
    fs::create_directories(root_ / "ignored" / "inner");
    const short t = ruvtest::folder_id(top);
    const struct {
        short parent;
        const char *name;
        long deep;
        long skipped;
    } cases[] = {
        {t, "plain", 1, 0},
        {t, ".git", 0, 1},
        {t, "CVS", 0, 1},
        {t, "_DeletedItems", 0, 1},
        {t, "discarded-1", 0, 1},
        {t, "duplicates of x", 0, 1},
        {t, "pkg", 0, 0},
        {t, "pkg", 1, 1},
        {ruvtest::folder_id(root_ / "ignored"), "inner", 0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(project_folder_filtered_impl(nullptr, c.parent, c.name, c.deep), c.skipped)
            << c.name << " deep " << c.deep;
}

}  // namespace
