// Projects leaving their folders and coming back, on temporary project folders: clones
// under a new name (and the names and places that must not become one), snapshots
// packed through the zip bundle with their proposed names, device documents exported
// and frozen, and packed projects unpacked again, hostile archives included.
#include "ruv/project_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "bundles/tests/zipwell_support.h"
#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/collective.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::folder_id;
using ruvtest::read_file;
using ruvtest::write_file;

// The static makes the load happen once per process, however many tests call this. Nothing is
// reported here when the bundle folder is not found; SetUp asserts that a zipwell object can be
// made.
void load_zipwell()
{
    static const bool done = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
            external_load("zipwell.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

// All four letters are the same, so the value matches the text iiii in a device file whichever
// byte order is used.
constexpr long kInstrument = RUV_FOURCC('i', 'i', 'i', 'i');

// Messages answer in a pointer. Going through intptr_t keeps the sign, so a status of -1 comes
// back as -1.
long as_status(void *r)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

// The save dialog, answered with the folder the test chose; the name it proposed and
// the types it offered are kept.
struct SaveAnswer {
    // Path id handed back as the place to save; SetUp points it at the scratch folder.
    short folder = 0;
    std::string proposed;
    std::string answer;  // empty: take the proposed name
    std::vector<long> types;
    // Counts the dialogs, so a test can also show that none was opened.
    int asked = 0;
};
// Global because the provider holds plain function pointers, which cannot carry a test's own
// state. SetUp resets it for every test.
SaveAnswer g_save;

// The name buffer is used both ways: it arrives with the proposal, which must be kept before an
// answer is written over it. Returning 0 accepts the dialog, with the first offered type as the
// chosen one.
short answer_save(const dialog_request *request, char *name, short *path, long *type)
{
    ++g_save.asked;
    g_save.proposed = name;
    // A count of zero or less gives an empty range, so the type pointer is not read.
    g_save.types.assign(request->types, request->types + (request->count > 0 ? request->count : 0));
    if (!g_save.answer.empty()) std::snprintf(name, MAX_FILENAME_CHARS, "%s", g_save.answer.c_str());
    *path = g_save.folder;
    *type = g_save.types.empty() ? 0 : g_save.types[0];
    return 0;
}

// Lists entry names as they are stored in the archive, folder part included, such as
// Shot/Shot.ruvproj. An archive that cannot be listed gives an empty vector.
std::vector<std::string> archive_names(object *zip, const fs::path &archive)
{
    std::vector<std::string> names;
    auto *list = static_cast<atomarray *>(object_method(zip, gensym("getfilelist"), archive.c_str()));
    if (!list) return names;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(list, &ac, &av);
    // The texts are copied here because their string objects are reached through the list, which
    // is freed next.
    for (long i = 0; i < ac; i++) names.push_back(string_getptr(static_cast<string *>(atom_getobj(av + i))));
    object_free(list);
    return names;
}

// Contents and search path are passed as bare members, without their outer braces. With both
// empty, Alpha becomes {"name": "Alpha", "version": 1, "readonly": 0, "contents": {},
// "searchpath": {}}.
std::string document(const std::string &name, const std::string &contents, const std::string &searchpath)
{
    return R"({"name": ")" + name + R"(", "version": 1, "readonly": 0, "contents": {)" + contents +
           R"(}, "searchpath": {)" + searchpath + "}}";
}

// Lays out one scratch folder: home holds the default projects folder, work holds the source
// project, and saved archives land at the top. Tests take their project from alpha, which also
// notes it for freeing.
class ProjectExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        project_init();
        jpatcher_api_init();
        // Has to run before the zipwell object is made below, since the bundle brings that class.
        load_zipwell();
        root_ = ruvtest::scratch_folder("ruv-export");
        fs::create_directories(root_ / "home");
        // This is the id of the Projects folder inside home, where clones and unpacked projects
        // are expected.
        projects_ = project_setdefaultpath(folder_id(root_ / "home"), 0);
        ASSERT_NE(projects_, 0);
        zip_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("zipwell"), 0, nullptr));
        ASSERT_NE(zip_, nullptr);
        // Static, because the provider is handed over by address and is used long after SetUp has
        // returned. Only the save dialog is answered.
        static const dialog_provider provider = {nullptr, answer_save, nullptr};
        dialog_setprovider(&provider);
        g_save = SaveAnswer{};
        g_save.folder = folder_id(root_);
    }
    void TearDown() override
    {
        dialog_setprovider(nullptr);
        // Projects are freed while their folders still exist. A test that frees one itself must
        // also clear opened_, or it would be freed twice here.
        for (project *p : opened_) object_free(p);
        if (zip_) object_free(zip_);
        fs::remove_all(root_);
    }

    // Alpha in work/Alpha, with two search folders and the given items.
    project *alpha(const std::string &contents = "")
    {
        fs::create_directories(root_ / "s0");
        fs::create_directories(root_ / "s1");
        // The keys "0" and "1" give the search folders their order; the clone test looks for them
        // by these names.
        const std::string searchpath = R"("0": {"path": ")" + (root_ / "s0").string() +
                                       R"(", "recursive": 0, "enabled": 1}, "1": {"path": ")" +
                                       (root_ / "s1").string() + R"(", "recursive": 0, "enabled": 1})";
        write_file(root_ / "work" / "Alpha" / "Alpha.ruvproj", document("Alpha", contents, searchpath));
        // The patcher is always written to disk, but it is an item of the project only when the
        // contents passed in name it.
        write_file(root_ / "work" / "Alpha" / "patchers" / "main.ruvpat",
                   R"({"patcher": {"boxes": [], "lines": []}})");
        project *p = project_load("Alpha.ruvproj", folder_id(root_ / "work" / "Alpha"));
        // A failed load is not noted, and the caller gets the null to assert on.
        if (p) opened_.push_back(p);
        return p;
    }

    fs::path projects_folder() const
    {
        char full[MAX_PATH_CHARS] = "";
        path_topathname(projects_, "", full);
        return full;
    }

    fs::path root_;
    short projects_ = 0;
    object *zip_ = nullptr;
    // Projects that TearDown still has to free.
    std::vector<project *> opened_;
};

TEST_F(ProjectExport, ACloneIsTheFolderUnderItsNewNameWithItsDocumentRenamedAndItsFirstSearchFolderDropped)
{
    project *p = alpha();
    ASSERT_NE(p, nullptr);
    // Through the message, as the duplicate bar sends it, into the default folder.
    auto *copy = static_cast<object *>(object_method(p, gensym("clone"), "Beta", nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(object_attr_getsym(copy, gensym("name")), gensym("Beta"));
    object_free(copy);
    const fs::path beta = projects_folder() / "Beta";
    EXPECT_TRUE(fs::is_regular_file(beta / "Beta.ruvproj"));
    // The document is renamed within the copy, so the old name must not remain beside the new one.
    EXPECT_FALSE(fs::exists(beta / "Alpha.ruvproj"));
    EXPECT_TRUE(fs::is_regular_file(beta / "patchers" / "main.ruvpat"));
    dictionary *d = nullptr;
    // Read again from disk, so that the name and search path are checked as saved and not as held
    // by the freed copy.
    ASSERT_EQ(dictionary_read("Beta.ruvproj", folder_id(beta), &d), 0);
    symbol *name = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("name"), &name), RUV_ERR_NONE);
    EXPECT_EQ(name, gensym("Beta"));
    object *searchpath = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("searchpath"), &searchpath), RUV_ERR_NONE);
    // Only the first folder goes, and the second keeps its key "1" without being renumbered.
    EXPECT_FALSE(dictionary_hasentry(reinterpret_cast<dictionary *>(searchpath), gensym("0")));
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(searchpath), gensym("1")));
    object_free(d);
    // The source stays as it was.
    EXPECT_TRUE(fs::is_regular_file(root_ / "work" / "Alpha" / "Alpha.ruvproj"));
}

TEST_F(ProjectExport, AFailedCloneSaysSoAndTouchesNoOtherFolder)
{
    project *p = alpha();
    ASSERT_NE(p, nullptr);
    write_file(projects_folder() / "Taken" / "keep.txt", "mine");
    // From home/Projects, the name ../Escaped would lead to home/Escaped, and sub/Inner would need
    // a new folder sub. Both places are checked after the loop.
    struct Case {
        const char *what;
        const char *name;
    } const cases[] = {
        {"a folder of that name exists", "Taken"},
        {"a name that climbs out", "../Escaped"},
        {"a name with a folder in it", "sub/Inner"},
        {"no name", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture cap;
        EXPECT_EQ(project_clone(p, c.name, 0), nullptr);
        // The whole console is compared, so each refusal must print exactly this one line,
        // whatever the reason was.
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"could not duplicate project Alpha"});
    }
    EXPECT_EQ(read_file(projects_folder() / "Taken" / "keep.txt"), "mine");
    // An existing folder must be neither overwritten nor added to.
    EXPECT_FALSE(fs::exists(projects_folder() / "Taken" / "Taken.ruvproj"));
    EXPECT_FALSE(fs::exists(root_ / "home" / "Escaped"));
    EXPECT_FALSE(fs::exists(projects_folder() / "sub"));
}

TEST_F(ProjectExport, SnapshotNamesCarryTheDateAndTheKindsSuffix)
{
    // A fixed time makes the names exact: 2 March 2021, 9:05:07 is written with leading zeros as
    // 20210302_090507.
    const t_datetime when{2021, 3, 2, 9, 5, 7, 0};
    // For a device the .vrvd ending moves behind the date and .zip follows, so Bass.vrvd gives
    // Bass_20210302_090507.vrvd.zip. Without the device flag the same ending is just part of the
    // name and stays in front of the date.
    struct Case {
        const char *name;
        long device;
        const char *proposed;
    } const cases[] = {
        {"Alpha", 0, "Alpha_20210302_090507.ruvzip"},
        {"Bass.vrvd", 1, "Bass_20210302_090507.vrvd.zip"},
        {"Alpha.vrvd", 0, "Alpha.vrvd_20210302_090507.ruvzip"},
    };
    for (const Case &c : cases) {
        char out[MAX_FILENAME_CHARS];
        project_snapshot_defaultname(c.name, c.device, &when, out);
        EXPECT_STREQ(out, c.proposed);
    }
}

TEST_F(ProjectExport, ASnapshotPacksAConsolidatedCloneUnderTheChosenNameAndLeavesNoCloneBehind)
{
    // A file of the project that lives in one of its search folders.
    write_file(root_ / "s1" / "loop.txt", "loop");
    // The patcher is marked local and lies in the project's folder. The text file is not local and
    // is found only through the search folder s1.
    project *p = alpha(R"("patchers": {"main.ruvpat": {"kind": "patcher", "local": 1}},)"
                       R"( "data": {"loop.txt": {"kind": "textfile", "local": 0}})");
    ASSERT_NE(p, nullptr);
    g_save.answer = "Shot";  // the suffix is added, and the base is what the clone is called
    EXPECT_EQ(project_consolidate(p, 1, 1), 0);
    ASSERT_EQ(g_save.asked, 1);
    // The rest of the proposal holds the current time, so only its beginning is checked; rfind
    // from position 0 is a starts-with test.
    EXPECT_EQ(g_save.proposed.rfind("Alpha_", 0), 0u) << g_save.proposed;
    EXPECT_EQ(g_save.types, std::vector<long>{RUV_FOURCC('r', 'Z', 'i', 'p')});
    // The answer Shot has no suffix. It becomes Shot.ruvzip outside, and Shot is also the name of
    // the folder and the document inside.
    const fs::path archive = root_ / "Shot.ruvzip";
    ASSERT_TRUE(fs::is_regular_file(archive));
    const std::vector<std::string> names = archive_names(zip_, archive);
    EXPECT_NE(std::find(names.begin(), names.end(), "Shot/Shot.ruvproj"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Shot/patchers/main.ruvpat"), names.end());
    // The clone was consolidated before it was packed: the file came into its folder.
    EXPECT_NE(std::find(names.begin(), names.end(), "Shot/data/loop.txt"), names.end())
        << testing::PrintToString(names);
    EXPECT_TRUE(fs::is_regular_file(root_ / "s1" / "loop.txt")) << "the source project keeps its file";
    // The clone is built in the temporary folder and must be gone once it is packed.
    EXPECT_FALSE(path_exists(path_tempfolder(), "Shot"));
}

TEST_F(ProjectExport, APackedProjectOpensAsADocumentUnpackedIntoTheProjectsFolder)
{
    project *p = alpha();
    ASSERT_NE(p, nullptr);
    const std::string source = (root_ / "work" / "Alpha").string();
    // The target is given without a suffix, and the archive appears as Alpha.ruvzip.
    ASSERT_EQ(as_status(object_method(zip_, gensym("ruvzip"), source.c_str(), (root_ / "Alpha").c_str())), 0);
    ASSERT_TRUE(fs::is_regular_file(root_ / "Alpha.ruvzip"));
    object_free(p);
    // The project was freed just above, so it is also forgotten here and TearDown does not free it
    // again.
    opened_.clear();
    // With the source gone, an Alpha that turns up later can only come from the archive.
    fs::remove_all(root_ / "work");

    // The openruvzip setting is an attribute of the application object, which therefore has to
    // exist first.
    appobject_init();
    object *app = appobject_get();
    ASSERT_NE(app, nullptr);
    // Unpacked but not opened.
    object_attr_setlong(app, gensym("openruvzip"), 0);
    // Null is no failure here, as the setting says not to open. The unpacked document on disk is
    // the proof of success.
    EXPECT_EQ(project_unpack("Alpha.ruvzip", folder_id(root_)), nullptr);
    EXPECT_TRUE(fs::is_regular_file(projects_folder() / "Alpha" / "Alpha.ruvproj"));
    fs::remove_all(projects_folder() / "Alpha");
    // A project of that name in the projects folder is never written over.
    write_file(projects_folder() / "Alpha" / "Alpha.ruvproj", "mine");
    {
        ConsoleCapture cap;
        // This null is a refusal. It looks the same to the caller as the one above, so the console
        // line and the untouched file tell them apart.
        EXPECT_EQ(project_unpack("Alpha.ruvzip", folder_id(root_)), nullptr);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{
                                   "could not unpack Alpha.ruvzip: the projects folder already holds Alpha"});
        EXPECT_EQ(read_file(projects_folder() / "Alpha" / "Alpha.ruvproj"), "mine");
    }
    // The name must be free again, or the next unpacking would be refused as well.
    fs::remove_all(projects_folder() / "Alpha");
    // Opened through the document opener of its type.
    object_attr_setlong(app, gensym("openruvzip"), 1);
    auto *opened = static_cast<project *>(fileload("Alpha.ruvzip", folder_id(root_)));
    ASSERT_NE(opened, nullptr);
    opened_.push_back(opened);
    EXPECT_EQ(object_attr_getsym(opened, gensym("name")), gensym("Alpha"));
    EXPECT_EQ(project_getprojectfolder(opened), folder_id(projects_folder() / "Alpha"));
}

TEST_F(ProjectExport, AHostileOrTruncatedArchiveIsOneLineAndWritesNothingOutsideTheProjectsFolder)
{
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    // A zip archive stores a symbolic link as an entry whose contents are the target path and
    // whose mode carries the link type.
    auto link = [](const std::string &name, const std::string &target) {
        return ziptest::stored(name, target, S_IFLNK | 0777);
    };
    // Cut in half for the last row. A zip archive keeps its directory at the end, so the first
    // half has lost it.
    const std::string good =
        ziptest::write_archive({ziptest::stored("Alpha/Alpha.ruvproj", "{}", S_IFREG | 0644)});
    // The order of entries matters in the row with the link and the file: the link Alpha/out comes
    // first, so that Alpha/out/victim names a path leading through it.
    struct Case {
        const char *what;
        std::string bytes;
    } const cases[] = {
        {"dot-dot", ziptest::write_archive({ziptest::stored("../outside/victim", "evil", S_IFREG | 0644)})},
        {"absolute",
         ziptest::write_archive({ziptest::stored((outside / "victim").string(), "evil", S_IFREG | 0644)})},
        {"link out", ziptest::write_archive({link("Alpha/l", "../../outside/victim")})},
        {"link then a file through it",
         ziptest::write_archive({link("Alpha/out", outside.string()),
                                 ziptest::stored("Alpha/out/victim", "evil", S_IFREG | 0644)})},
        {"truncated", good.substr(0, good.size() / 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(root_ / "x.ruvzip", c.bytes);
        ConsoleCapture cap;
        EXPECT_EQ(project_unpack("x.ruvzip", folder_id(root_)), nullptr);
        // Looks at the path itself without following a link, so a dangling link left in that place
        // would count as existing too.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "victim")));
        const auto texts = cap.texts();
        // Asserted and not merely expected, because the next line reads the first text.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind("zipwell: could not decompress", 0), 0u) << texts[0];
        // The walk does not enter linked folders. A link may remain under home only if its target
        // does not mention the outside folder.
        for (const auto &e : fs::recursive_directory_iterator(root_ / "home"))
            EXPECT_FALSE(fs::is_symlink(e.symlink_status()) &&
                         fs::read_symlink(e.path()).string().find("outside") != std::string::npos)
                << e.path();
        // What a refused archive left stays inside the projects folder, for the user to see.
        fs::remove_all(projects_folder() / "Alpha");
    }
}

// The two conditions fail differently: a wrong number of top-level patchers answers 0, and a
// missing device type answers -1.
TEST_F(ProjectExport, ExportNeedsExactlyOneTopLevelPatcherAndADeviceType)
{
    const std::string one = R"("patchers": {"main.ruvpat": {"kind": "patcher", "local": 1, "toplevel": 1}})";
    const std::string two = R"("patchers": {"main.ruvpat": {"kind": "patcher", "local": 1, "toplevel": 1},)"
                            R"( "b.ruvpat": {"kind": "patcher", "local": 1, "toplevel": 1}})";
    struct Case {
        const char *what;
        std::string contents;
        long type;
        long answer;
        std::vector<std::string> console;
    } const cases[] = {
        {"none", "", kInstrument, 0, {"Project needs to have exactly one top-level patcher."}},
        {"two", two, kInstrument, 0, {"Project needs to have exactly one top-level patcher."}},
        {"no device type", one, 0, -1, {"Please define a Ruv for Vell device type in the Project Inspector"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written before each load, so that both patchers named by the second row exist on disk.
        write_file(root_ / "work" / "Alpha" / "patchers" / "b.ruvpat", R"({"patcher": {"boxes": []}})");
        project *p = alpha(c.contents);
        ASSERT_NE(p, nullptr);
        // The type travels as a pointer-sized number, and 0 leaves the project without a device
        // type.
        object_method(p, gensym("setvrvdtype"), reinterpret_cast<void *>(c.type));
        // Whether the command is enabled depends on the patcher count alone. The third row is
        // enabled with its single patcher, although its export then fails for want of a type.
        EXPECT_EQ(as_status(object_method(p, gensym("exportvrvdenable_internal"))),
                  c.contents == one ? 1 : 0);
        ConsoleCapture cap;
        EXPECT_EQ(as_status(object_method(p, gensym("exportvrvd_internal"))), c.answer);
        EXPECT_EQ(cap.texts(), c.console);
        // Both conditions are checked before the save dialog, so a refused export never asks for a
        // name.
        EXPECT_EQ(g_save.asked, 0);
        object_free(p);
        opened_.clear();
    }
}

TEST_F(ProjectExport, AnExportedDeviceDocumentHoldsItsKindAndItsPatcher)
{
    project *p = alpha(R"("patchers": {"main.ruvpat": {"kind": "patcher", "local": 1, "toplevel": 1}})");
    ASSERT_NE(p, nullptr);
    // Must come before the export, which refuses a project without a type.
    object_method(p, gensym("setvrvdtype"), reinterpret_cast<void *>(static_cast<long>(kInstrument)));
    EXPECT_EQ(project_do_exportvrvd(p), 0);
    ASSERT_EQ(g_save.asked, 1);
    // The default answer takes the proposal as it stands, so the file is read back under this name
    // from the scratch folder.
    EXPECT_EQ(g_save.proposed, "Alpha.vrvd");
    const std::string bytes = read_file(root_ / "Alpha.vrvd");
    vrvd_parts parts{};
    ASSERT_EQ(vrvd_parse(bytes.data(), static_cast<long>(bytes.size()), &parts), 0);
    EXPECT_EQ(parts.kind, static_cast<uint32_t>(kInstrument));
    // The patcher part comes as a pointer with a size, so the text is built from both and does not
    // count on a terminating zero.
    EXPECT_NE(std::string(parts.patcher, parts.patchersize).find("\"patcher\""), std::string::npos);
}

TEST_F(ProjectExport, AFrozenDeviceIsItsHeaderThenItsPatcherCollectiveZippedAsItsSnapshot)
{
    const fs::path device = root_ / "device";
    write_file(device / "plain.ruvpat", R"({"patcher": {"boxes": [], "lines": []}})");
    // Each chunk is a four-letter tag, a four-byte length with the low byte first, and the data.
    // The sizes 12 and 11 are given because the text holds zero bytes that would otherwise end it
    // early; the header is 23 bytes long.
    const std::string header = std::string("ampf\4\0\0\0iiii", 12) + std::string("anno\3\0\0\0hi\0", 11);
    // The patcher chunk here holds just {}, two bytes, so the collective put in by freezing is
    // easily told from it.
    write_file(device / "Bass.vrvd", header + std::string("ptch\2\0\0\0{}", 10));
    auto *patcher = static_cast<jpatcher *>(fileload("plain.ruvpat", folder_id(device)));
    ASSERT_NE(patcher, nullptr);
    dictionary *record = dictionary_new();
    // The record and the device name are attached before the project is made, so that it is made
    // from a patcher already marked as a device.
    object_obex_store(patcher, gensym("##vrvd##"), reinterpret_cast<object *>(record));
    object_obex_storesym(patcher, gensym("##devicename##"), gensym("Bass.vrvd"));
    dictionary *given = dictionary_new();
    project *p = project_newfrompatcherdictionary(reinterpret_cast<object *>(patcher), given);
    object_free(given);
    ASSERT_NE(p, nullptr);

    // The first name is that of the entry inside the archive, the second that of the archive
    // itself.
    EXPECT_EQ(project_freezedevice_and_ziptofile(p, "Bass_1.vrvd", folder_id(root_), "snap.zip"), 0);
    ASSERT_TRUE(fs::is_regular_file(root_ / "snap.zip"));
    char *data = nullptr;
    long size = 0;
    ASSERT_EQ(as_status(object_method(zip_, gensym("getfiledata"), (root_ / "snap.zip").c_str(),
                                      "Bass_1.vrvd", &data, &size)),
              0);
    const std::string bytes(data, static_cast<size_t>(size));
    // The data was filled in for the caller, who frees it; the bytes have been copied by then.
    sysmem_freeptr(data);
    // Tag and length take 8 bytes after the header. Requiring more than that keeps the substrings
    // below within range and shows that the chunk has contents.
    ASSERT_GT(bytes.size(), header.size() + 8);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(bytes.substr(header.size(), 4), "ptch");
    // The length must cover exactly what is left. After a 23-byte header the tag is at 23, the
    // length at 27 and the collective at 31, so it equals the total less 31.
    EXPECT_EQ(ziptest::le(bytes, header.size() + 4, 4), bytes.size() - header.size() - 8);
    // The collective is written out on its own because it is opened by file name and folder.
    write_file(root_ / "inner.rvf", bytes.substr(header.size() + 8));
    xpcoll *c = xpcoll_open("inner.rvf", folder_id(root_));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(xpcoll_findentry(c, "plain.ruvpat", nullptr, 0), nullptr);
    xpcoll_close(c);

    // The snapshot command of a device project asks for a ".zip" and packs the same.
    project_snapshot(p);
    // One dialog in all: freezing straight to a file asked nothing, so the count comes from the
    // snapshot alone.
    ASSERT_EQ(g_save.asked, 1);
    EXPECT_EQ(g_save.types, std::vector<long>{RUV_FOURCC('z', 'i', 'p', ' ')});
    const std::string proposed = g_save.proposed;
    ASSERT_EQ(proposed.rfind("Bass_", 0), 0u) << proposed;
    // The time in the name differs from run to run, so only its length is compared with that of a
    // sample.
    ASSERT_EQ(proposed.size(), std::string("Bass_20210302_090507.vrvd.zip").size()) << proposed;
    const std::vector<std::string> names = archive_names(zip_, root_ / proposed);
    // Cutting the four characters of .zip leaves the name of the single entry, such as
    // Bass_20210302_090507.vrvd.
    EXPECT_EQ(names, std::vector<std::string>{proposed.substr(0, proposed.size() - 4)});

    // The record is detached before the patcher is freed, because the test frees the record itself
    // afterwards.
    object_obex_chuck(patcher, gensym("##vrvd##"));
    object_free(patcher);
    object_free(record);
}

}  // namespace
