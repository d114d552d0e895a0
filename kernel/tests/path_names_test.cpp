// Tests of path names: the start-up root option and the special folders, conversion
// between styles and types, the volume forms, names that try to leave their folder,
// splitting and URLs, and ids the table does not know.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/path.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::scratch_folder;
using ruvtest::touch;

// Every special folder rooted in a scratch folder, as "-ruvroot=<dir>" does.
class RootedPaths : public ::testing::Test {
protected:
    // Sets the root through the command line instead of calling the setter, so each test also goes
    // through the option parsing. The expected folders are put together here by hand and not asked
    // from the path layer.
    void SetUp() override
    {
        root_ = scratch_folder("ruv-pathnames");
        ASSERT_FALSE(root_.empty());
        std::string option = "-ruvroot=" + root_.string();
        char program[] = "Ruv";
        char document[] = "song.ruvpat";
        // The option's own characters are passed, since argv needs writable strings. The string
        // must live until the call returns.
        char *argv[] = {program, option.data(), document};
        ASSERT_EQ(path_startup_options(3, argv), 1) << "only the root option is taken";
        res_ = root_ / "share" / "ruv";
        home_ = root_ / "home";
        prefs_ = home_ / ".config" / "Ruv";
    }

    void TearDown() override { fs::remove_all(root_); }

    // Converts one name and returns the text left in the buffer. The buffer starts as "junk", so a
    // call that fails without clearing its output is noticed; the result code is handed over only
    // if asked for.
    std::string conform(const std::string &src, long style, long type, short *rc = nullptr)
    {
        char out[MAX_PATH_CHARS] = "junk";
        short r = path_nameconform(src.c_str(), out, style, type);
        if (rc) *rc = r;
        return out;
    }

    // Outlives SetUp and TearDown, being built and destroyed with the fixture object itself.
    const ruvtest::RootKept kept_;
    fs::path root_, res_, home_, prefs_;
};

TEST_F(RootedPaths, StandardFoldersLieInsideTheRoot)
{
    struct Case {
        long which;
        fs::path folder;
    };
    // The folders for plug-in information lie inside the preferences folder, which lies inside
    // home, so moving the root moves them all. None of them has been created by SetUp: the names
    // are answered without the folders being there.
    const Case cases[] = {
        {PATH_FOLDER_APPLICATION, root_ / "bin"},
        {PATH_FOLDER_RESOURCES, res_},
        {PATH_FOLDER_HOME, home_},
        {PATH_FOLDER_PREFERENCES, prefs_},
        {PATH_FOLDER_USERPRODUCT, home_ / "Documents" / "Ruv"},
        {PATH_FOLDER_DOCUMENTS, home_ / "Documents"},
        {PATH_FOLDER_DESKTOP, home_ / "Desktop"},
        {PATH_FOLDER_SHARED, root_ / "usr" / "local" / "share" / "Ruv"},
        {PATH_FOLDER_TEMPORARY, root_ / "tmp" / ("Ruv-" + std::to_string(getuid()))},
        {PATH_FOLDER_CACHE, home_ / ".cache" / "Ruv"},
        {PATH_FOLDER_VSTINFO, prefs_ / "VSTs"},
        {PATH_FOLDER_VST3INFO, prefs_ / "VST3s"},
        {PATH_FOLDER_AUINFO, prefs_ / "AudioUnits"},
    };
    for (const Case &c : cases) {
        char out[MAX_PATH_CHARS];
        ASSERT_EQ(path_standardfolder(c.which, out), 0) << c.which;
        EXPECT_EQ(out, c.folder.string()) << c.which;
    }
    // An unknown folder number must fail and also empty the buffer, so that a caller who ignores
    // the result does not go on with an old path.
    char out[MAX_PATH_CHARS] = "junk";
    EXPECT_NE(path_standardfolder(999, out), 0);
    EXPECT_STREQ(out, "");
    char root[MAX_PATH_CHARS];
    path_getruvroot(root);
    EXPECT_EQ(root, root_.string());
}

TEST_F(RootedPaths, ABadRootIsRefusedAndLeavesTheRootAlone)
{
    ConsoleCapture cap;
    char option[] = "-ruvroot=relative/folder";
    char other[] = "-nosplash";
    // The option stands first here, where a program name usually is, and is still examined. The
    // result 0 says that no option was taken; the other one is passed over without a message.
    char *argv[] = {option, other};
    EXPECT_EQ(path_startup_options(2, argv), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"-ruvroot: relative/folder is not an absolute folder"});
    char root[MAX_PATH_CHARS];
    path_getruvroot(root);
    // Still the folder from SetUp: the refused value has not replaced it or cleared it.
    EXPECT_EQ(root, root_.string());
}

TEST_F(RootedPaths, FolderIdsExistOnlyForFoldersThatExist)
{
    // The scratch folder is still empty, so these folders have names but no ids, and 0 stands for
    // none.
    EXPECT_EQ(path_userdocfolder(), 0);
    EXPECT_EQ(path_desktopfolder(), 0);
    EXPECT_EQ(path_examplesfolder(), 0);
    {
        // The capture is limited to this block. The two calls must both answer 0 yet leave a
        // single message between them.
        ConsoleCapture cap;
        EXPECT_EQ(path_systemruvfolder(), 0);
        EXPECT_EQ(path_systemruvfolder(), 0);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"could not locate shared folder"}) << "reported once";
    }
    fs::create_directories(home_ / "Documents" / "Ruv");
    fs::create_directories(res_ / "examples");
    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(path_userruvfolder(), "", full), 0);
    EXPECT_EQ(full, (home_ / "Documents" / "Ruv").string());
    // This folder was asked for above and answered with 0. Finding it now shows that a failed
    // lookup is not remembered once the folder appears.
    ASSERT_EQ(path_topathname(path_examplesfolder(), "", full), 0);
    EXPECT_EQ(full, (res_ / "examples").string());

    // The temporary folder is made private to this user.
    short temp = path_tempfolder();
    ASSERT_NE(temp, 0);
    ASSERT_EQ(path_topathname(temp, "", full), 0);
    // Exactly read, write and search for the owner, 0700 in octal, with nothing for group or
    // others.
    EXPECT_EQ(fs::status(full).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(RootedPaths, TemporaryFolderThatIsALinkIsRefused)
{
    fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(root_ / "tmp");
    // The link takes the exact name the temporary folder would have and leads to a folder that
    // exists, so following it would seem to work.
    fs::create_directory_symlink(elsewhere, root_ / "tmp" / ("Ruv-" + std::to_string(getuid())));
    ConsoleCapture cap;
    EXPECT_EQ(path_tempfolder(), 0);
    ASSERT_EQ(cap.texts().size(), 1u);
    EXPECT_NE(cap.texts()[0].find("not a private folder of this user"), std::string::npos) << cap.texts()[0];
}

TEST_F(RootedPaths, NamesConformToEveryStyleAndType)
{
    const std::string res = res_.string(), home = home_.string(), prefs = prefs_.string(),
                      app = (root_ / "bin").string();
    struct Case {
        std::string src;
        long style, type;
        short rc;
        std::string out;
    };
    // An empty text with result 0 means the path is valid but lies outside the volume asked for,
    // as with a home path wanted as a resource. A result of -1 marks names that cannot be
    // converted: no known volume, a climb out of the volume, or an unknown style or type. In the
    // cleaning case, "~/a//b/../c" loses the doubled slash and b cancels with "..", leaving a/c
    // under home.
    const Case cases[] = {
        {"Q31:/patchers/a.ruvpat", PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE, 0, res + "/patchers/a.ruvpat"},
        {"Q31:/patchers/a.ruvpat", PATH_STYLE_NATIVE, PATH_TYPE_BOOT, 0, res + "/patchers/a.ruvpat"},
        {res + "/x.txt", PATH_STYLE_KERNEL, PATH_TYPE_RESOURCES, 0, "Q31:/x.txt"},
        {home + "/docs/y.txt", PATH_STYLE_SLASH, PATH_TYPE_TILDE, 0, "~/docs/y.txt"},
        {app + "/tool", PATH_STYLE_KERNEL, PATH_TYPE_RELATIVE, 0, "./tool"},
        {"./tool", PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE, 0, app + "/tool"},
        {"~/a//b/../c", PATH_STYLE_SLASH, PATH_TYPE_BOOT, 0, home + "/a/c"},
        {home + "/a", PATH_STYLE_KERNEL, PATH_TYPE_RESOURCES, 0, ""},
        {"/elsewhere/q", PATH_STYLE_KERNEL, PATH_TYPE_TILDE, 0, ""},
        {prefs + "/VSTs/p.vstinfo", PATH_STYLE_KERNEL, PATH_TYPE_PLUGIN, 0, "Q31_VST:/p.vstinfo"},
        {prefs + "/VST3s/k.vst3info", PATH_STYLE_KERNEL, PATH_TYPE_PLUGIN, 0, "Q31_VST3:/k.vst3info"},
        {"Q31_AU:/x.auinfo", PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE, 0, prefs + "/AudioUnits/x.auinfo"},
        {res + "/x", PATH_STYLE_KERNEL, PATH_TYPE_DATABASE, 0, "Q31:/x"},
        {home + "/z", PATH_STYLE_KERNEL, PATH_TYPE_DATABASE, 0, "~/z"},
        {app + "/z", PATH_STYLE_KERNEL, PATH_TYPE_DATABASE, 0, "./z"},
        {"/elsewhere/q", PATH_STYLE_KERNEL, PATH_TYPE_DATABASE, 0, "/elsewhere/q"},
        {prefs + "/VST3s/k.vst3info", PATH_STYLE_KERNEL, PATH_TYPE_DATABASE, 0, "Q31_VST3:/k.vst3info"},
        {"plain name", PATH_STYLE_KERNEL, PATH_TYPE_DATABASE, 0, "plain name"},
        {"Other:/x", PATH_STYLE_KERNEL, PATH_TYPE_DATABASE, 0, "Other:/x"},
        {"plain", PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE, -1, ""},
        {"Other:/x", PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE, -1, ""},
        {"Q31:/../../etc/passwd", PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE, -1, ""},
        {"/a", 7, PATH_TYPE_ABSOLUTE, -1, ""},
        {"/a", PATH_STYLE_KERNEL, 5, -1, ""},
    };
    for (const Case &c : cases) {
        // Starts at a value no row expects, so a result that was never stored would count as a
        // failure.
        short rc = 99;
        EXPECT_EQ(conform(c.src, c.style, c.type, &rc), c.out) << c.src << " " << c.style << "/" << c.type;
        // Only success or failure is compared, so the -1 in the table stands for any error code.
        EXPECT_EQ(rc == 0, c.rc == 0) << c.src << " " << c.style << "/" << c.type;
    }
    // Too long for the buffer: refused, never cut.
    short rc = 0;
    // The slash makes this one character longer than the whole buffer, even before the terminating
    // zero.
    EXPECT_EQ(conform("/" + std::string(MAX_PATH_CHARS, 'a'), PATH_STYLE_KERNEL, PATH_TYPE_ABSOLUTE, &rc),
              "");
    EXPECT_NE(rc, 0);
}

TEST_F(RootedPaths, VolumeFormsResolveToFolderIdsAndBack)
{
    touch(res_ / "patchers" / "a.ruvpat");
    touch(home_ / "notes.txt");
    fs::create_directories(prefs_ / "VSTs");

    struct Case {
        const char *text;
        fs::path folder;
        const char *name;
    };
    // A path to a folder gives that folder's id and an empty name, while a path to a file gives
    // the id of its parent and the file name. So "Q31:/patchers" ends in the same folder as the
    // file inside it, but with no name left over.
    const Case cases[] = {
        {"Q31:/patchers/a.ruvpat", res_ / "patchers", "a.ruvpat"},
        {"Q31:/patchers", res_ / "patchers", ""},
        {"~/notes.txt", home_, "notes.txt"},
        {"~", home_, ""},
        {"Q31_VST:/", prefs_ / "VSTs", ""},
    };
    for (const Case &c : cases) {
        short id = 0;
        char name[MAX_FILENAME_CHARS] = "junk";
        ASSERT_EQ(path_frompathname(c.text, &id, name), 0) << c.text;
        EXPECT_STREQ(name, c.name) << c.text;
        char full[MAX_PATH_CHARS];
        // Turning the id back into a full path compares folders by location, since the number of
        // an id says nothing by itself.
        ASSERT_EQ(path_topathname(id, "", full), 0);
        EXPECT_EQ(full, c.folder.string()) << c.text;
    }

    short id = 0;
    char name[MAX_FILENAME_CHARS];
    // The strict conversion needs the file itself to exist. The potential form needs only its
    // folder, which is how a file about to be created gets an id and a name.
    EXPECT_NE(path_frompathname("Q31:/patchers/new.ruvpat", &id, name), 0) << "does not exist";
    ASSERT_EQ(path_frompotentialpathname("Q31:/patchers/new.ruvpat", &id, name), 0);
    EXPECT_STREQ(name, "new.ruvpat");
    // The nonzero start shows that a failed conversion resets the id to 0.
    short none = 5;
    EXPECT_NE(path_frompotentialpathname("Q31:/nofolder/new.ruvpat", &none, name), 0);
    EXPECT_EQ(none, 0);

    char full[MAX_PATH_CHARS];
    EXPECT_EQ(path_topotentialname(id, "new.ruvpat", full, 0), 0);
    EXPECT_EQ(full, (res_ / "patchers" / "new.ruvpat").string());
    // The last argument decides whether the file has to exist: the same name passes with 0 and
    // fails with 1, and a.ruvpat passes with 1 because it was created above.
    EXPECT_NE(path_topotentialname(id, "new.ruvpat", full, 1), 0) << "checked: it does not exist";
    EXPECT_EQ(path_topotentialname(id, "a.ruvpat", full, 1), 0);

    // With id 0 the text is taken as a full name and its volume form is resolved. With a real id,
    // as in the next call, it is taken relative to that folder.
    ASSERT_EQ(path_toabsolutesystempath(0, "~/notes.txt", full), 0);
    EXPECT_EQ(full, (home_ / "notes.txt").string());
    ASSERT_EQ(path_toabsolutesystempath(id, "a.ruvpat", full), 0);
    EXPECT_EQ(full, (res_ / "patchers" / "a.ruvpat").string());

    short homeid = 0;
    ASSERT_EQ(path_frompathname(home_.c_str(), &homeid, name), 0);
    char rel[MAX_PATH_CHARS];
    // Neither target exists, so the answer is worked out from the names alone. A path below the
    // folder starts with "./", and one beside it climbs: from root_/home to root_/x is "../x".
    ASSERT_EQ(path_torelativepath(homeid, (home_ / "a" / "b.txt").c_str(), rel), 0);
    EXPECT_STREQ(rel, "./a/b.txt");
    ASSERT_EQ(path_torelativepath(homeid, (root_ / "x").c_str(), rel), 0);
    EXPECT_STREQ(rel, "../x");
    EXPECT_NE(path_torelativepath(homeid, "relative", rel), 0);
}

TEST_F(RootedPaths, NamesThatLeaveTheirFolderAreRefused)
{
    fs::create_directories(res_);
    // The resource folder is root_/share/ruv, so two steps up from it lead exactly to this file.
    // The names below would reach something real if they were followed.
    touch(root_ / "secret.txt");
    short res = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(res_.c_str(), &res, name), 0);

    ConsoleCapture cap;
    short id = 0;
    EXPECT_NE(path_frompathname("Q31:/../../secret.txt", &id, name), 0);
    // A refused path leaves no usable folder id behind.
    EXPECT_EQ(id, 0);
    char full[MAX_PATH_CHARS];
    EXPECT_NE(path_toabsolutesystempath(res, "../../secret.txt", full), 0);
    EXPECT_NE(path_getpath(res, "../..", &id), 0);
    EXPECT_NE(path_createfolder(res, "../made", &id), 0);
    EXPECT_NE(path_createfolder(res, "/tmp/made", &id), 0);
    // This is where "../made" would have ended up, so the refusal is checked on disk as well as by
    // its result.
    EXPECT_FALSE(fs::exists(root_ / "share" / "made"));
    // Each of the five calls gives one message, in call order. The wording tells a full path, a
    // name below a folder and a new folder apart.
    const std::vector<std::string> expected = {
        "Q31:/../../secret.txt: refusing a path that leaves its folder",
        "../../secret.txt: refusing a name that leaves the folder of a file of a folder",
        "../..: refusing a name that leaves the folder of a subfolder",
        "../made: not a plain name for a new folder",
        "/tmp/made: not a plain name for a new folder",
    };
    EXPECT_EQ(cap.texts(), expected);
}

TEST_F(RootedPaths, FoldersByIdAnswerNamesParentsAndAncestry)
{
    fs::create_directories(home_ / "a" / "b");
    touch(home_ / "a" / "thing.rvq" / "Contents" / "Info.json");
    short a = 0, b = 0, made = 0, again = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((home_ / "a").c_str(), &a, name), 0);
    ASSERT_EQ(path_getpath(a, "b", &b), 0);
    // The path exists and stays inside a, so it fails only because its last part is a file.
    EXPECT_NE(path_getpath(a, "thing.rvq/Contents/Info.json", &made), 0) << "a file, not a folder";
    short parent = 0;
    ASSERT_EQ(path_getname(b, name, &parent), 0);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(parent, a);
    // Asks whether the first folder lies in the second. A folder counts as lying in itself, but a
    // parent does not lie in its child.
    EXPECT_TRUE(path_inpath(b, a));
    EXPECT_TRUE(path_inpath(a, a));
    EXPECT_FALSE(path_inpath(a, b));
    EXPECT_TRUE(path_namesfolder(a, "thing.rvq", 0));
    // The same name is a folder with the last argument at 0 and not with 1, so callers choose
    // whether bundles are opened up or treated as single items.
    EXPECT_FALSE(path_namesfolder(a, "thing.rvq", 1)) << "a bundle is not a folder then";
    EXPECT_TRUE(path_exists(a, "thing.rvq"));
    EXPECT_FALSE(path_exists(a, "nothing"));

    ASSERT_EQ(path_createfolder(a, "made", &made), 0);
    // Creating a folder that exists succeeds and gives the same id, so callers need not check
    // first.
    ASSERT_EQ(path_createfolder(a, "made", &again), 0) << "an existing folder is found";
    EXPECT_EQ(made, again);
    EXPECT_TRUE(fs::is_directory(home_ / "a" / "made"));

    // The link leads to a real folder, so a check that followed links would take it for an
    // existing folder and accept it.
    fs::create_directory_symlink(home_ / "a" / "b", home_ / "a" / "linked");
    EXPECT_NE(path_createfolder(a, "linked", &made), 0) << "a link is not a folder made here";

    fsref ref;
    ASSERT_EQ(path_tofsref(a, "b", &ref), 0);
    // Going through the reference and back gives the same id for b, so the two forms can be used
    // for one another.
    EXPECT_EQ(path_fromfsref(&ref), b);
    EXPECT_NE(path_tofsref(a, "missing", &ref), 0);

    char resolved[MAX_PATH_CHARS] = "b";
    short where = 0;
    touch(home_ / "a" / "b" / "deep.txt");
    strcpy(resolved, "b/deep.txt");
    // The buffer is both input and output: "b/deep.txt" seen from a is cut down to "deep.txt", and
    // the folder that was part of the name comes back as the id of b.
    ASSERT_EQ(path_resolvefile(resolved, a, &where), 0);
    EXPECT_STREQ(resolved, "deep.txt");
    EXPECT_EQ(where, b);
}

TEST(PathNames, SplittingSeparatorsAndUrls)
{
    struct Split {
        const char *text, *folder, *name;
    };
    // The separator between folder and name is dropped, except where it is all that marks the top:
    // "/c.txt" keeps "/" and "Q31:/c.txt" keeps "Q31:/". A backslash separates as well, and a name
    // without separators gives an empty folder.
    const Split splits[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"}, {"/c.txt", "/", "c.txt"}, {"Q31:/c.txt", "Q31:/", "c.txt"},
        {"plain", "", "plain"},          {"a\\b\\c", "a\\b", "c"},
    };
    for (const Split &s : splits) {
        char folder[MAX_PATH_CHARS], name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_splitnames(s.text, folder, name), 0) << s.text;
        EXPECT_STREQ(folder, s.folder) << s.text;
        EXPECT_STREQ(name, s.name) << s.text;
    }
    struct Sep {
        const char *name;
        short has;
    };
    // A colon counts too, even at the start of a name, while a dot alone does not.
    const Sep seps[] = {{"plain.txt", 0}, {"a/b", 1},    {"./x", 1}, {".\\x", 1},
                        {":old", 1},      {"Q31:/x", 1}, {"", 0}};
    for (const Sep &s : seps) {
        // The answer comes back twice, as the result and through the pointer. Starting at 7 shows
        // that the pointer is written for a plain name as well.
        short flag = 7;
        EXPECT_EQ(path_namehasseparators(s.name, &flag), s.has) << s.name;
        EXPECT_EQ(flag, s.has) << s.name;
    }
    EXPECT_TRUE(path_isplainname("a.txt"));
    // The empty name and the two dot names hold no separator but still do not name an entry of the
    // folder, so they are refused too.
    for (const char *bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(path_isplainname(bad)) << bad;

    // These tests have no fixture, so the folder is made and removed here.
    fs::path root = scratch_folder("ruv-url");
    ASSERT_FALSE(root.empty());
    touch(root / "with space.txt");
    char url[MAX_PATH_CHARS];
    // Everything from the number sign on is a place within the document: the file is looked up
    // without it, and the sign stays unescaped in the URL while the space becomes %20.
    ASSERT_EQ(path_tourl((root / "with space.txt#part").c_str(), url), 0);
    EXPECT_EQ(url, "file://" + root.string() + "/with%20space.txt#part");
    EXPECT_NE(path_tourl((root / "missing.txt").c_str(), url), 0);
    // The buffer held the URL of the successful call, so the empty string shows that a failure
    // clears it.
    EXPECT_STREQ(url, "");
    fs::remove_all(root);
}

TEST(PathNames, UnknownIdsFailEverywhere)
{
    // Each of these ids is expected to lead to no folder, whether it is the reserved value,
    // negative or positive. The id is printed with every check, because one failing line runs for
    // all four.
    for (short id : {(short)PATH_NONE, (short)-32000, (short)1, (short)200}) {
        char buffer[MAX_PATH_CHARS] = "junk";
        short out = 5;
        EXPECT_NE(path_topotentialname(id, "a", buffer, 0), 0) << id;
        EXPECT_NE(path_toabsolutesystempath(id, "a", buffer), 0) << id;
        EXPECT_NE(path_torelativepath(id, "/tmp/a", buffer), 0) << id;
        EXPECT_NE(path_getname(id, buffer, &out), 0) << id;
        EXPECT_NE(path_getpath(id, "a", &out), 0) << id;
        // Set to 5 at the start of the round, so it must have been cleared by one of the failing
        // calls before this point.
        EXPECT_EQ(out, 0) << id;
        EXPECT_NE(path_createfolder(id, "a", &out), 0) << id;
        EXPECT_FALSE(path_inpath(id, id)) << id;
        EXPECT_FALSE(path_namesfolder(id, "a", 0)) << id;
        // An empty name asks about the folder itself, so the id alone decides the answer.
        EXPECT_FALSE(path_exists(id, "")) << id;
        fsref ref;
        EXPECT_NE(path_tofsref(id, "", &ref), 0) << id;
        // The buffer has served as output since it was filled, so it gets a known name again
        // before being used as input.
        strcpy(buffer, "a");
        EXPECT_NE(path_resolvefile(buffer, id, &out), 0) << id;
        fileinfo info;
        EXPECT_NE(path_fileinfo("a", id, &info), 0) << id;
        uint32_t date = 9;
        EXPECT_NE(path_getfilemoddate("a", id, &date), 0) << id;
        // The 9 put in beforehand must be gone, so no caller mistakes an old value for the file's
        // date.
        EXPECT_EQ(date, 0u) << id;
        EXPECT_NE(path_getmoddate(id, &date), 0) << id;
        int64_t size = 0;
        EXPECT_NE(path_getfilesize("a", id, &size), 0) << id;
        EXPECT_NE(path_deletefolder(id, "a"), 0) << id;
        // The same unknown id is both source and destination here and in the calls below.
        EXPECT_NE(path_copyfile(id, "a", id), 0) << id;
        EXPECT_NE(path_movefile(id, "a", id), 0) << id;
        EXPECT_NE(path_renamefile("a", id, "b"), 0) << id;
        EXPECT_NE(path_copyfolder(id, id, "x", 0, &out), 0) << id;
        EXPECT_NE(path_mergefolder(id, id, "x", 0), 0) << id;
        EXPECT_FALSE(path_folder_is_essentially_empty(id)) << id;
        EXPECT_NE(path_copytotempfile(id, "a", &out, buffer), 0) << id;
        long type = 0;
        EXPECT_NE(fileformat_filetype("a", id, &type, nullptr, 0, 0), 0) << id;
        symbol *kind = nullptr;
        EXPECT_NE(filekind_getname("a", id, &kind), 0) << id;
        EXPECT_NE(path_build(PATH_LIST_SEARCH, id, 0), 0) << id;
        // With no array and no room the call can only report how many entries there are. It must
        // still work after the failed attempt to build the list from an unknown id.
        EXPECT_EQ(path_getlist(PATH_LIST_SEARCH, nullptr, 0) >= 0, true);
    }
}

}  // namespace
