// Tests of the path layer: path ids and path names, folder walks and their types,
// type lists and suffixes, locating files along the default and search paths, and
// the object-name table.
#include "ruv/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ruv/symbol.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::scratch_folder;
using ruvtest::touch;

// The empty name is what shows that the whole path resolved to a folder; a file would leave its
// own name there. The checks are EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value, so a failed lookup still returns whatever id was written.
short folder_id(const fs::path &folder)
{
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    EXPECT_EQ(path_frompathname(folder.c_str(), &id, name), 0) << folder;
    EXPECT_STREQ(name, "");
    return id;
}

// A scratch tree:
//   a.txt  b.ruvpat  c.unknownext  .hidden  thing.rvq/inside/insidefile.txt
//   sub/deep.json  sub/inner/leaf.txt
class PathTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-path-test");
        // An empty root would turn the paths below into relative ones, and the files would land in
        // the current folder, so setup stops here.
        ASSERT_FALSE(root_.empty());
        touch(root_ / "a.txt");
        touch(root_ / "b.ruvpat");
        touch(root_ / "c.unknownext");
        touch(root_ / ".hidden");
        touch(root_ / "thing.rvq" / "inside" / "insidefile.txt");
        touch(root_ / "sub" / "deep.json");
        touch(root_ / "sub" / "inner" / "leaf.txt");
        // The id is asked for last because path_frompathname refuses a path that does not exist.
        rootId_ = folder_id(root_);
    }

    void TearDown() override
    {
        // The search path outlives the fixture object, so the root must come off it before the
        // folder is deleted. The last argument 1 takes along the subfolders that a recursive add
        // put there.
        path_remove(PATH_LIST_SEARCH, rootId_, 1);
        fs::remove_all(root_);
    }

    fs::path root_;
    short rootId_ = 0;
};

TEST_F(PathTree, IdsAndPathNamesConvertBothWays)
{
    // Ids of real folders are negative, which keeps them apart from PATH_NONE and from the
    // positive numbers tried in the next test.
    EXPECT_LT(rootId_, 0);
    EXPECT_EQ(folder_id(root_), rootId_) << "a folder keeps its id";

    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(rootId_, "", full), 0);
    EXPECT_EQ(full, root_.string());
    ASSERT_EQ(path_topathname(rootId_, "a.txt", full), 0);
    EXPECT_EQ(full, (root_ / "a.txt").string());

    // A file and a bundle folder both come back as a folder id and a file name.
    for (const char *leaf : {"a.txt", "thing.rvq"}) {
        // "thing.rvq" is a folder on disk, yet it must come back as a name inside the root and not
        // as a folder id of its own. Compare folder_id, which expects an empty name for a plain
        // folder.
        short id = 0;
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname((root_ / leaf).c_str(), &id, name), 0) << leaf;
        EXPECT_EQ(id, rootId_);
        EXPECT_STREQ(name, leaf);
    }

    short subId = folder_id(root_ / "sub");
    EXPECT_NE(subId, rootId_);
    ASSERT_EQ(path_topathname(subId, "deep.json", full), 0);
    EXPECT_EQ(full, (root_ / "sub" / "deep.json").string());

    // Names that do not resolve.
    for (std::string bad :
         {(root_ / "missing.txt").string(), std::string("relative/a.txt"), std::string("")}) {
        // Both outputs start with leftovers so that the checks below prove a failed call resets
        // them, to 0 and to the empty text.
        short id = 123;
        char name[MAX_FILENAME_CHARS] = "junk";
        EXPECT_NE(path_frompathname(bad.c_str(), &id, name), 0) << bad;
        EXPECT_EQ(id, 0);
        EXPECT_STREQ(name, "");
    }
}

TEST_F(PathTree, UnknownIdsFailEverywhere)
{
    // The ids cover the reserved value, a negative number that no folder here was given, and two
    // positive ones. Each call must report failure in its own way: nonzero codes, a null folder
    // handle, or 0 from path_insearchpath.
    for (short id : {(short)PATH_NONE, (short)-32000, (short)1, (short)200}) {
        char full[MAX_PATH_CHARS] = "junk";
        EXPECT_NE(path_topathname(id, "a.txt", full), 0) << id;
        EXPECT_STREQ(full, "");
        EXPECT_EQ(path_openfolder(id), nullptr) << id;
        EXPECT_NE(path_addpath(id, 0, 0), 0) << id;
        EXPECT_NE(path_setdefault(id, 0), 0) << id;
        EXPECT_EQ(path_insearchpath(id), 0) << id;
        EXPECT_NE(path_remove(PATH_LIST_SEARCH, id, 0), 0) << id;
    }
}

using Entries = std::vector<std::pair<std::string, long>>;

// Collects entries until path_foldernextfile returns 0, then asks once more to check that an
// exhausted walk does not start over. The descend flag goes with each step, not with the opening,
// so it must stay the same throughout. The handle has to be closed by whoever opened it.
Entries walk(short id, short descend)
{
    Entries out;
    void *folder = path_openfolder(id);
    EXPECT_NE(folder, nullptr);
    long type = -1;
    char name[MAX_FILENAME_CHARS];
    while (path_foldernextfile(folder, &type, name, descend)) out.emplace_back(name, type);
    EXPECT_EQ(path_foldernextfile(folder, &type, name, descend), 0) << "the end stays the end";
    path_closefolder(folder);
    return out;
}

TEST_F(PathTree, FolderWalkReportsTypesAndBundlesAsFiles)
{
    // Vectors compare element by element, so these lists fix the order of the walk, by name, as
    // well as its contents. ".hidden" is in the tree but must not be reported, while an unknown
    // suffix is reported with type 0.
    const Entries flat = {
        {"a.txt", FILETYPE_TEXT}, {"b.ruvpat", FILETYPE_JSON},    {"c.unknownext", 0},
        {"sub", FILETYPE_FOLDER}, {"thing.rvq", FILETYPE_BUNDLE},
    };
    EXPECT_EQ(walk(rootId_, 0), flat);

    // A folder is listed just before its contents, and deeper names are relative to the folder
    // opened, as in "sub/inner/leaf.txt".
    const Entries deep = {
        {"a.txt", FILETYPE_TEXT},
        {"b.ruvpat", FILETYPE_JSON},
        {"c.unknownext", 0},
        {"sub", FILETYPE_FOLDER},
        {"sub/deep.json", FILETYPE_JSON},
        {"sub/inner", FILETYPE_FOLDER},
        {"sub/inner/leaf.txt", FILETYPE_TEXT},
        {"thing.rvq", FILETYPE_BUNDLE},
    };
    EXPECT_EQ(walk(rootId_, 1), deep) << "a bundle is never walked into";
}

// Links are the system's aliases: a walk types them by what they point at, skips one
// that points nowhere, and never descends through one to a folder.
TEST_F(PathTree, FolderWalkFollowsLinksButNeverDescendsThroughThem)
{
    const fs::path links = root_ / "links";
    // "real" is the control: "real/in.txt" appears in the result, so descending is on, and the
    // absence of "folder/deep.json" can only come from "folder" being a link.
    touch(links / "real" / "in.txt");
    fs::create_symlink(root_ / "a.txt", links / "file.txt");
    fs::create_directory_symlink(root_ / "sub", links / "folder");
    fs::create_directory_symlink(root_ / "thing.rvq", links / "other.rvq");
    fs::create_symlink(root_ / "nothing.txt", links / "dangling.txt");
    const Entries deep = {
        {"file.txt", FILETYPE_TEXT}, {"folder", FILETYPE_FOLDER},    {"other.rvq", FILETYPE_BUNDLE},
        {"real", FILETYPE_FOLDER},   {"real/in.txt", FILETYPE_TEXT},
    };
    EXPECT_EQ(walk(folder_id(links), 1), deep);
}

TEST(PathTypes, TypelistMakeGivesTheKindsAsked)
{
    struct Case {
        long kinds;
        short count;
        std::vector<long> present;
        std::vector<long> absent;
    };
    const long rvs = RUV_FOURCC('r', 'v', '@', 's');
    // Kinds are flags that combine, and their counts add up: 8 types for patchers plus 1 for
    // externals gives 9. No flags give an empty list, which the lookups further down use to mean
    // any type.
    const Case cases[] = {
        {TYPELIST_EXTERNALS, 1, {FILETYPE_BUNDLE}, {FILETYPE_JSON, FILETYPE_TEXT}},
        {TYPELIST_PATCHERS, 8, {FILETYPE_JSON, FILETYPE_TEXT, FILETYPE_MESSAGES}, {FILETYPE_BUNDLE}},
        {TYPELIST_PATCHERS | TYPELIST_EXTERNALS, 9, {FILETYPE_BUNDLE, FILETYPE_JSON}, {FILETYPE_COLLECTIVE}},
        {TYPELIST_COLLECTIVES, 1, {FILETYPE_COLLECTIVE}, {FILETYPE_BUNDLE}},
        {TYPELIST_DEVICES, 1, {FILETYPE_DEVICE}, {FILETYPE_JSON}},
        {TYPELIST_SNAPSHOTS, 1, {rvs}, {FILETYPE_DEVICE}},
        {0, 0, {}, {}},
    };
    for (const Case &c : cases) {
        long types[TYPELIST_SIZE];
        // Starting at -1 makes the case without kinds meaningful, since its 0 must then be written
        // by the call.
        short count = -1;
        typelist_make(types, c.kinds, &count);
        EXPECT_EQ(count, c.count) << c.kinds;
        for (long t : c.present) EXPECT_TRUE(typelist_included(t, types, count)) << c.kinds << " " << t;
        for (long t : c.absent) EXPECT_FALSE(typelist_included(t, types, count)) << c.kinds << " " << t;
    }
}

TEST(PathTypes, StripSuffixRemovesOnlySuffixesOfTheTypes)
{
    const long bundle = FILETYPE_BUNDLE;
    struct Case {
        const char *in;
        const long *types;
        short count;
        const char *out;
    };
    // A null list with count 0 stands for any known suffix: "notes.txt" loses its suffix, but
    // "odd.unknownext" keeps it. Matching ignores case, only the last suffix goes ("a.b.rvq"
    // becomes "a.b"), and ".rvq" stays whole because nothing would be left of the name.
    const Case cases[] = {
        {"ruvprobe.rvq", &bundle, 1, "ruvprobe"},
        {"Probe.RVQ", &bundle, 1, "Probe"},
        {"notes.txt", &bundle, 1, "notes.txt"},
        {"notes.txt", nullptr, 0, "notes"},
        {"odd.unknownext", nullptr, 0, "odd.unknownext"},
        {".rvq", &bundle, 1, ".rvq"},
        {"plain", nullptr, 0, "plain"},
        {"a.b.rvq", &bundle, 1, "a.b"},
    };
    for (const Case &c : cases) {
        // The suffix is cut in place, so each literal is copied into a writable buffer first. A
        // new case must fit in 64 characters with its terminator.
        char buffer[64];
        strcpy(buffer, c.in);
        short removed = fileformat_stripsuffix(buffer, c.types, c.count);
        EXPECT_STREQ(buffer, c.out) << c.in;
        // The return value must be nonzero exactly when the text changed, so a caller can rely on
        // it without comparing names.
        EXPECT_EQ(removed != 0, strcmp(c.in, c.out) != 0) << c.in;
    }
}

// What a successful lookup gives: the file name with any suffix that was added, the id of the
// folder holding it, and its type.
struct Lookup {
    std::string found;
    short path;
    long type;
};

// Wraps locatefile_extended, which uses one buffer both for the name asked and for the name found;
// the copy keeps the caller's text intact. With kinds 0 the types array stays unset, which is fine
// as long as count is 0. A failed lookup becomes an empty optional.
std::optional<Lookup> locate(const char *name, long kinds)
{
    long types[TYPELIST_SIZE];
    short count = 0;
    if (kinds) typelist_make(types, kinds, &count);
    char buffer[MAX_PATH_CHARS];
    strcpy(buffer, name);
    // 99 is neither a folder id nor an expected type, so the zeros checked after a failure must
    // have been written by the call.
    short path = 99;
    long type = 99;
    if (locatefile_extended(buffer, &path, &type, types, count) != 0) {
        EXPECT_EQ(path, 0);
        EXPECT_EQ(type, 0);
        return std::nullopt;
    }
    return Lookup{buffer, path, type};
}

TEST_F(PathTree, LocateFileFiltersByTypeAndAddsSuffixes)
{
    EXPECT_FALSE(locate("a.txt", 0)) << "not on the search path yet";
    ASSERT_EQ(path_addpath(rootId_, 0, 0), 0);
    EXPECT_TRUE(path_insearchpath(rootId_));

    // The name carries no suffix, so the lookup has to try those of the listed types: "thing"
    // becomes "thing.rvq" through the externals, and "b" below becomes "b.ruvpat" through the
    // patchers.
    auto bundle = locate("thing", TYPELIST_EXTERNALS | TYPELIST_PATCHERS);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->found, "thing.rvq");
    EXPECT_EQ(bundle->path, rootId_);
    EXPECT_EQ(bundle->type, (long)FILETYPE_BUNDLE);

    auto patcher = locate("b", TYPELIST_EXTERNALS | TYPELIST_PATCHERS);
    ASSERT_TRUE(patcher);
    EXPECT_EQ(patcher->found, "b.ruvpat");
    EXPECT_EQ(patcher->type, (long)FILETYPE_JSON);

    EXPECT_FALSE(locate("a.txt", TYPELIST_EXTERNALS)) << "wrong type";
    EXPECT_FALSE(locate("b", 0)) << "any type takes the name as it is";
    EXPECT_FALSE(locate("missing", TYPELIST_PATCHERS));
    EXPECT_FALSE(locate("../a.txt", 0));

    // An empty type list filters nothing, so a file of unknown type is still found, and its type 0
    // is then a valid answer rather than a sign of failure.
    auto any = locate("c.unknownext", 0);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->type, 0);

    // Only the root was added, without its subfolders, so "sub" is not searched. The full name
    // must be split into a file name and the id of its folder.
    auto full = locate((root_ / "sub" / "deep.json").c_str(), TYPELIST_PATCHERS);
    ASSERT_TRUE(full) << "a full path name resolves without the search path";
    EXPECT_EQ(full->found, "deep.json");
    EXPECT_EQ(full->path, folder_id(root_ / "sub"));
}

TEST_F(PathTree, RecursiveAddReachesSubfoldersButNotBundles)
{
    // The plain add comes first to show that "leaf.txt", two levels down, is out of reach. Adding
    // the same folder again with the recursive flag must then bring the subfolders in, although
    // the root is already listed.
    ASSERT_EQ(path_addpath(rootId_, 0, 0), 0);
    EXPECT_FALSE(locate("leaf.txt", 0));

    ASSERT_EQ(path_addpath(rootId_, 1, 0), 0);
    auto leaf = locate("leaf", TYPELIST_PATCHERS);
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->found, "leaf.txt");
    EXPECT_EQ(leaf->path, folder_id(root_ / "sub" / "inner"));
    EXPECT_FALSE(locate("insidefile.txt", 0)) << "the inside of a bundle is not a search folder";

    short inner = 0;
    // nameinpath looks up a folder by its bare name and gives its id, as the file lookups do for
    // files.
    ASSERT_EQ(nameinpath("inner", &inner), 0);
    EXPECT_EQ(inner, folder_id(root_ / "sub" / "inner"));

    char found[MAX_FILENAME_CHARS];
    short path = 0;
    ASSERT_EQ(locateanyfile("deep.json", found, &path), 0);
    EXPECT_STREQ(found, "deep.json");
    EXPECT_EQ(path, folder_id(root_ / "sub"));

    // Removing the folder with its children takes the subfolders off too.
    ASSERT_EQ(path_remove(PATH_LIST_SEARCH, rootId_, 1), 0);
    EXPECT_FALSE(locate("leaf.txt", 0));
    EXPECT_NE(nameinpath("inner", &inner), 0);
}

TEST_F(PathTree, DefaultPathComesBeforeTheSearchPath)
{
    // Both folders hold a "same.txt", so the returned folder id is what tells which one won. The
    // inner folder is not on the search path and can only be reached through the default.
    fs::path other = root_ / "sub" / "inner";
    touch(root_ / "same.txt");
    touch(other / "same.txt");
    ASSERT_EQ(path_addpath(rootId_, 0, 0), 0);
    auto before = locate("same.txt", 0);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->path, rootId_);

    ASSERT_EQ(path_setdefault(folder_id(other), 0), 0);
    auto after = locate("same.txt", 0);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->path, folder_id(other));

    char full[MAX_PATH_CHARS];
    ASSERT_EQ(path_topathname(path_getdefault(), "", full), 0);
    EXPECT_EQ(full, other.string());
}

// Setting the default folder to the one it already holds, or to the default itself,
// leaves that folder alone in the list, whatever the list held before: its subfolders
// or other folders go.
TEST_F(PathTree, SettingTheDefaultFolderLeavesItAloneInTheList)
{
    const short sub = folder_id(root_ / "sub"), inner = folder_id(root_ / "sub" / "inner");
    const std::string added_text = (root_ / "sub" / "inner").string();
    // Reads the current default list as a vector, in list order. A negative count is taken as 0,
    // because it would otherwise make an invalid iterator range.
    auto list = [] {
        short ids[16] = {};
        const long n = path_getlist(PATH_LIST_DEFAULT, ids, 16);
        return std::vector<short>(ids, ids + std::max(n, 0L));
    };
    // Setting PATH_DEFAULT means keeping the first folder of the list. In "the default, with
    // another folder" the list is the root and then the inner folder, and setting the default must
    // leave only the root.
    const struct {
        const char *what;
        short first;      // the default set first, recursive
        short recursive;  // with its subfolders
        short added;      // then a second folder (the inner one), or 0
        short set;        // the folder set then, without subfolders
        std::vector<short> expect;
    } cases[] = {
        {"the same folder, alone", rootId_, 0, 0, rootId_, {rootId_}},
        {"the same folder, with subfolders", rootId_, 1, 0, rootId_, {rootId_}},
        {"the default, with subfolders", rootId_, 1, 0, PATH_DEFAULT, {rootId_}},
        {"the default, with another folder", rootId_, 0, inner, PATH_DEFAULT, {rootId_}},
        {"another folder", rootId_, 0, 0, sub, {sub}},
        {"the default, alone", sub, 0, 0, PATH_DEFAULT, {sub}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(path_setdefault(c.first, c.recursive), 0);
        if (c.added) {
            ASSERT_EQ(path_addnamed(PATH_LIST_DEFAULT, added_text.c_str(), 0, 0), 0);
        }
        // The second round starts from a list that already holds just the wanted folder, so
        // setting it again must change nothing and, above all, not empty the list.
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(path_setdefault(c.set, 0), 0);
            EXPECT_EQ(list(), c.expect);
        }
    }
    // A default list that is empty has no default to set.
    ASSERT_EQ(path_remove(PATH_LIST_DEFAULT, sub, 1), 0);
    // The last case left "sub" alone in the list, so removing it emptied the list. PATH_DEFAULT
    // then names no folder and must be refused, whereas a real folder id is accepted even from
    // that state.
    EXPECT_NE(path_setdefault(PATH_DEFAULT, 0), 0);
    ASSERT_EQ(path_setdefault(rootId_, 0), 0);
}

// A caller saving the default and setting it back later gets the same folder back,
// even when the list meanwhile holds another folder first.
TEST_F(PathTree, TheDefaultAnswersItsFirstFolderSoItCanBeRestored)
{
    const short sub = folder_id(root_ / "sub"), inner = folder_id(root_ / "sub" / "inner");
    ASSERT_EQ(path_setdefault(sub, 0), 0);
    // The saved value must be the folder's own id. Were it PATH_DEFAULT, setting it back after the
    // switch to "inner" would just keep "inner".
    const short saved = path_getdefault();
    EXPECT_EQ(saved, sub);
    ASSERT_EQ(path_setdefault(inner, 0), 0);
    EXPECT_EQ(path_getdefault(), inner);
    ASSERT_EQ(path_setdefault(saved, 0), 0);
    EXPECT_EQ(path_getdefault(), sub);
    ASSERT_EQ(path_remove(PATH_LIST_DEFAULT, sub, 1), 0);
    // With no folder left to name, the getter falls back to PATH_DEFAULT itself.
    EXPECT_EQ(path_getdefault(), PATH_DEFAULT);
}

TEST(NameTable, MapsObjectNamesToFiles)
{
    // Two objects share "nt_file" on purpose, and the order of these calls matters: the reverse
    // lookup below must give the one added first. The "nt_" prefix keeps the entries apart from
    // other names in the table.
    nametab_add(gensym("nt_object"), gensym("nt_file"), nullptr, 0);
    nametab_add(gensym("nt_second"), gensym("nt_file"), nullptr, 0);
    nametab_add(gensym("nt_same"), gensym("nt_same"), nullptr, 0);

    char out[MAX_FILENAME_CHARS];
    // The return value tells whether a mapping applied, but the buffer is filled either way:
    // without a mapping the object's own name comes back as the file name.
    EXPECT_EQ(nametab_filename(out, gensym("nt_object")), 1);
    EXPECT_STREQ(out, "nt_file");
    EXPECT_EQ(nametab_filename(out, gensym("nt_same")), 0) << "a file named like its object is no mapping";
    EXPECT_STREQ(out, "nt_same");
    EXPECT_EQ(nametab_filename(out, gensym("nt_unknown")), 0);
    EXPECT_STREQ(out, "nt_unknown");

    symbol *name = nullptr;
    // The suffix is dropped before the lookup, so "nt_file.rvq" matches the entry "nt_file". An
    // unlisted file returns 0 and yields a symbol of its name without the suffix. Comparing
    // pointers works because gensym gives the same symbol for the same text.
    EXPECT_EQ(nametab_objectname("nt_file.rvq", &name), 1);
    EXPECT_EQ(name, gensym("nt_object")) << "the first object listed for the file";
    EXPECT_EQ(nametab_objectname("nt_nofile.rvq", &name), 0);
    EXPECT_EQ(name, gensym("nt_nofile"));
}

}  // namespace
