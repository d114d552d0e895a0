// Tests of the file-type registry: suffix rows and their queries, rows added at run
// time, how a file's type is found (suffix, then sniffers, then the recorded type),
// kinds and their types, and type codes as text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::scratch_folder;

// The cast gives the codes the type long, which the queries' out parameters also use, and
// constexpr lets the case tables below be built from them. Blanks count as characters, so a
// three-letter type is written with a trailing ' '.
constexpr long T(char a, char b, char c, char d)
{
    return (long)RUV_FOURCC(a, b, c, d);
}

TEST(FileFormats, BuiltInSuffixesAnswerTypesFlagsAndSuffixes)
{
    struct Case {
        const char *name;
        long type;
        long flags;
    };
    // Two rows differ only in case, since the suffix lookup must ignore it. Several suffixes may
    // share one type, as .ruvpat and .ruvhelp do here.
    const Case cases[] = {
        {"song.ruvpat", T('J', 'S', 'O', 'N'), 0},
        {"Song.RUVPAT", T('J', 'S', 'O', 'N'), 0},
        {"a.ruvhelp", T('J', 'S', 'O', 'N'), 0},
        {"notes.txt", T('T', 'E', 'X', 'T'), 0},
        {"probe.rvq", T('i', 'L', 'a', 'X'), 0},
        {"pack.rvf", T('r', 'v', '@', 'c'), 0},
        {"dev.vrvd", T('v', 'r', 'v', 'd'), 0},
        {"s.ruvsnap", T('r', 'v', '@', 's'), 0},
        {"p.vst3info", T('a', '3', 'i', 'n'), 0},
        {"m.mid", T('M', 'i', 'd', 'i'), 0},
        {"c.yml", T('Y', 'A', 'M', 'L'), 0},
        {"i.png", T('P', 'N', 'G', ' '), FILEFORMAT_FLAG_IMAGE},
        {"i.svg", T('s', 'v', 'g', ' '), FILEFORMAT_FLAG_IMAGE},
        {"w.wav", T('W', 'A', 'V', 'E'), 0},
    };
    // The type is cleared for each row, so a lookup that wrote nothing could not pass on the value
    // left by the row before.
    for (const Case &c : cases) {
        long type = 0;
        EXPECT_EQ(fileformat_type(c.name, &type), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(fileformat_getflags(c.name), c.flags) << c.name;
        EXPECT_TRUE(fileformat_suffixcouldmap(c.name, c.type)) << c.name;
    }
    // These names have no usable suffix for four different reasons: no dot, only a leading dot, a
    // suffix with no row, and a dot that belongs to the folder part. Starting at 5 shows that a
    // failed lookup still writes 0.
    for (const char *name : {"noext", ".ruvpat", "odd.unknownsuffix", "dir.txt/inner"}) {
        long type = 5;
        EXPECT_NE(fileformat_type(name, &type), 0) << name;
        EXPECT_EQ(type, 0) << name;
    }
    // A name without a suffix rules out no type, while a suffix registered for another type does.
    EXPECT_TRUE(fileformat_suffixcouldmap("noext", T('J', 'S', 'O', 'N')));
    EXPECT_FALSE(fileformat_suffixcouldmap("a.txt", T('J', 'S', 'O', 'N')));

    symbol *suffixes[64];
    // The count goes in as the room in the array and comes back as the number of suffixes written,
    // so it has to be set again before the next call.
    short count = 64;
    ASSERT_EQ(fileformat_typetosuffix(T('J', 'S', 'O', 'N'), suffixes, &count), 0);
    ASSERT_GE(count, 3);
    EXPECT_EQ(suffixes[0], gensym(".ruvpat"));
    EXPECT_EQ(fileformat_typetofirstsuffix(T('i', 'L', 'a', 'X')), gensym(".rvq"));
    // A type without suffixes answers with the empty symbol rather than null.
    EXPECT_EQ(fileformat_typetofirstsuffix(T('n', 'o', 'n', 'e')), gensym(""));
    count = 1;
    ASSERT_EQ(fileformat_typetosuffix(T('J', 'S', 'O', 'N'), suffixes, &count), 0);
    EXPECT_EQ(count, 1) << "never more than asked for";

    char suffix[MAX_FILENAME_CHARS], base[MAX_PATH_CHARS];
    // The split is at the last dot and the dot stays with the suffix, so "a.b.txt" gives ".txt"
    // and "a.b".
    EXPECT_EQ(fileformat_divide("a.b.txt", suffix, base), 1);
    EXPECT_STREQ(suffix, ".txt");
    EXPECT_STREQ(base, "a.b");
    EXPECT_EQ(fileformat_divide(".hidden", suffix, base), 0) << "a leading dot starts no suffix";
    EXPECT_STREQ(base, ".hidden");
    // The suffix comes back in the name's own case, although lookups ignore case.
    EXPECT_EQ(fileformat_suffix("x.RuvPat", suffix), 0);
    EXPECT_STREQ(suffix, ".RuvPat");

    long patchers[TYPELIST_SIZE];
    short n = 0;
    typelist_make(patchers, TYPELIST_PATCHERS, &n);
    // This succeeds only when the suffix's type is in the given list. For probe.rvq it fails and
    // must also empty the buffer, which still holds ".RuvPat" from the first call.
    EXPECT_EQ(fileformat_typesuffix("song.RuvPat", suffix, patchers, n), 0);
    EXPECT_STREQ(suffix, ".RuvPat");
    EXPECT_NE(fileformat_typesuffix("probe.rvq", suffix, patchers, n), 0);
    EXPECT_STREQ(suffix, "");
    EXPECT_TRUE(fileformat_subok(".rvq"));
    EXPECT_TRUE(fileformat_subok("rvq"));
    EXPECT_FALSE(fileformat_subok(".nothing"));

    char text[MAX_FILENAME_CHARS];
    ASSERT_EQ(fileformat_description(T('r', 'v', '@', 's'), text), 0);
    EXPECT_STREQ(text, "Ruv Snapshot");
}

TEST(FileFormats, RowsAddedAtRunTime)
{
    const char *kinds[] = {"testkind", "otherkind"};
    // The suffix is given without its dot and one row joins two kinds; the lookup below still
    // finds it as .FFONE.
    fileformat_addmulti("ffone", T('F', 'f', '1', ' '), 4, "Test One", 2, kinds);
    long type = 0;
    ASSERT_EQ(fileformat_type("x.FFONE", &type), 0);
    EXPECT_EQ(type, T('F', 'f', '1', ' '));
    EXPECT_EQ(fileformat_getflags("x.ffone"), 4);

    // The atoms are read by position: suffix, type, flags, description, then kind.
    atom av[5];
    av[0].type = atomtype_sym;
    av[0].value.v_sym = gensym(".fftwo");
    av[1].type = atomtype_sym;
    av[1].value.v_sym = gensym("Ff2");
    av[2].type = atomtype_long;
    av[2].value.v_long = 2;
    av[3].type = atomtype_sym;
    av[3].value.v_sym = gensym("Test Two");
    av[4].type = atomtype_sym;
    av[4].value.v_sym = gensym("testkind");
    ASSERT_EQ(fileformat_addatoms(5, av), 0);
    ASSERT_EQ(fileformat_type("y.fftwo", &type), 0);
    EXPECT_EQ(type, T('F', 'f', '2', ' ')) << "short type names are padded with blanks";
    EXPECT_EQ(fileformat_getflags("y.fftwo"), 2);

    long count = 0, *types = nullptr;
    char owned = 0;
    // Both rows named testkind, one through the call and one through atoms, so the kind lists
    // their two types in the order they were added.
    ASSERT_EQ(filekind_getfiletypes(gensym("testkind"), &count, &types, &owned), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(types[0], T('F', 'f', '1', ' '));
    EXPECT_EQ(types[1], T('F', 'f', '2', ' '));
    // The flag tells whether the caller has to free the list; without it the memory is not the
    // caller's to release.
    if (owned) sysmem_freeptr(types);
    EXPECT_NE(filekind_getfiletypes(gensym("nosuchkind"), &count, &types, &owned), 0);

    ConsoleCapture cap;
    // With a count of 1 only the suffix is passed, so the call must fail and print exactly one
    // message.
    EXPECT_NE(fileformat_addatoms(1, av), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"fileformat: expected a suffix and a type"});
}

// The suffixes of a type, and the type of a suffix, as rows come at run time: a new
// type, a suffix added to a built-in type after its own, a row given again (its values
// change, nothing moves) and a suffix a second type takes (the first row keeps it).
TEST(FileFormats, RowsAddedAtRunTimeJoinTheSuffixesOfTheirTypeInOrder)
{
    // Collects a type's suffixes in the order the registry reports them; a type that has none
    // gives an empty list.
    auto suffixes_of = [](long type) {
        symbol *found[64];
        short count = 64;
        std::vector<std::string> names;
        if (fileformat_typetosuffix(type, found, &count) == 0)
            for (short i = 0; i < count; i++) names.push_back(found[i]->name);
        return names;
    };
    const long json = T('J', 'S', 'O', 'N'), fresh = T('F', 'f', '3', ' '), other = T('F', 'f', '4', ' ');
    // The built-in suffixes are read before any row is added, so the later comparison proves that
    // .ffjson went to the end and moved nothing.
    std::vector<std::string> json_before = suffixes_of(json);
    ASSERT_FALSE(json_before.empty());

    fileformat_add("ffthree", fresh, 0, "Test Three", "");
    fileformat_add(".ffthreeb", fresh, 0, "Test Three B", "");
    fileformat_add(".ffjson", json, 0, "Test JSON", "");
    // Same suffix and type as the first row, so that row is updated: its flags go from 0 to 8 and
    // no second .ffthree appears in the list.
    fileformat_add(".ffthree", fresh, 8, "Test Three Again", "");
    fileformat_add(".ffthree", other, 0, "Test Four", "");

    EXPECT_EQ(suffixes_of(fresh), (std::vector<std::string>{".ffthree", ".ffthreeb"}));
    json_before.push_back(".ffjson");
    EXPECT_EQ(suffixes_of(json), json_before);
    // The later type does list .ffthree among its suffixes, even though looking up that suffix
    // still answers with the earlier type.
    EXPECT_EQ(suffixes_of(other), std::vector<std::string>{".ffthree"});
    long type = 0;
    ASSERT_EQ(fileformat_type("a.ffthree", &type), 0);
    EXPECT_EQ(type, fresh) << "the first row of a suffix answers for it";
    EXPECT_EQ(fileformat_getflags("a.ffthree"), 8) << "the row given again took the new values";
    ASSERT_EQ(fileformat_type("a.ffjson", &type), 0);
    EXPECT_EQ(type, json);
    EXPECT_EQ(fileformat_typetofirstsuffix(fresh), gensym(".ffthree"));
}

// The sniffer is a plain function without a context argument, so its calls are counted in a
// global.
long g_sniffed_calls = 0;

long sniff_magic(const char *, const unsigned char *head, long size)
{
    g_sniffed_calls++;
    // The size is tested first so that memcmp does not read beyond a short head. Returning 0 means
    // the content was not recognised.
    return size >= 4 && !memcmp(head, "MAGI", 4) ? T('M', 'a', 'g', 'i') : 0;
}

TEST(FileFormats, TypeOfAFileIsSuffixThenSniffersThenRecordedType)
{
    fs::path root = scratch_folder("ruv-formats");
    ASSERT_FALSE(root.empty());
    // Both magic files hold the same bytes, so only the suffix can make their types differ.
    std::ofstream(root / "magic.bin") << "MAGIC";
    std::ofstream(root / "magic.txt") << "MAGIC";
    std::ofstream(root / "plain.bin") << "plain";
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname(root.c_str(), &id, name), 0);
    sysfile *f = nullptr;
    ASSERT_EQ(path_createsysfile("recorded.bin", id, T('R', 'e', 'c', 'd'), &f), 0);
    sysfile_close(f);
    // Not every file system can store the recorded type. Where it reads back as 0, the table below
    // expects 0 for recorded.bin instead of failing.
    bool xattrs = path_getfiletypecode("recorded.bin", id) != 0;

    fileformat_definesniffer(sniff_magic);
    struct Case {
        const char *name;
        long type;
    };
    const Case cases[] = {
        {"magic.bin", T('M', 'a', 'g', 'i')},
        {"magic.txt", T('T', 'E', 'X', 'T')},  // the suffix wins
        {"plain.bin", 0},
        {"recorded.bin", xattrs ? T('R', 'e', 'c', 'd') : 0},
    };
    for (const Case &c : cases) {
        // Starting from 99 proves that a file of unknown type gets 0 written, with the call itself
        // still succeeding, as for plain.bin.
        long type = 99;
        ASSERT_EQ(fileformat_filetype(c.name, id, &type, nullptr, 0, 0), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    long before = g_sniffed_calls;
    long type = 0;
    fileformat_filetype("magic.txt", id, &type, nullptr, 0, 0);
    EXPECT_EQ(g_sniffed_calls, before) << "a registered suffix needs no sniffing";
    EXPECT_NE(fileformat_filetype("missing.bin", id, &type, nullptr, 0, 0), 0);

    // Walks report the same types.
    void *walk = path_openfolder(id);
    ASSERT_NE(walk, nullptr);
    // Stays 0 if the walk does not meet magic.bin, which fails the check after the loop.
    long walked = 0;
    while (path_foldernextfile(walk, &type, name, 0))
        if (!strcmp(name, "magic.bin")) walked = type;
    path_closefolder(walk);
    EXPECT_EQ(walked, T('M', 'a', 'g', 'i'));

    symbol *kind = nullptr;
    ASSERT_EQ(filekind_getname("magic.txt", id, &kind), 0);
    EXPECT_EQ(kind, gensym("textfile"));
    fs::create_directories(root / "sub");
    ASSERT_EQ(filekind_getname("sub", id, &kind), 0);
    EXPECT_EQ(kind, gensym("folder"));
    // The file exists but has neither a registered suffix, a sniffed type nor a recorded one, so
    // no kind can be found.
    EXPECT_NE(filekind_getname("plain.bin", id, &kind), 0);
    fileformat_shutdown();  // forgets the sniffer
    fs::remove_all(root);
}

TEST(FileFormats, KindsAndTypeCodesAsText)
{
    symbol *kind = nullptr;
    EXPECT_EQ(filekind_getname_fromfilename("a.ruvpat", 0, &kind), 0);
    EXPECT_EQ(kind, gensym("patcher"));
    // The suffix is unknown here, so the type passed in decides the kind. With type 0 as well, the
    // call fails but still sets the kind to "file".
    EXPECT_EQ(filekind_getname_fromfilename("a.unknown", T('W', 'A', 'V', 'E'), &kind), 0);
    EXPECT_EQ(kind, gensym("audiofile"));
    EXPECT_NE(filekind_getname_fromfilename("a.unknown", 0, &kind), 0);
    EXPECT_EQ(kind, gensym("file"));

    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(filekind_getnames(&count, &names), 0);
    ASSERT_GT(count, 3);
    // Strictly increasing order shows that the names are sorted and that none appears twice.
    for (long i = 1; i < count; i++) EXPECT_LT(strcmp(names[i - 1]->name, names[i]->name), 0);
    sysmem_freeptr(names);

    filekind_define("emptykind", 0, nullptr);
    long *types = nullptr;
    char owned = 0;
    // A kind defined without types is still known: the query succeeds with a count of 0, unlike
    // the query for an undefined kind, which fails.
    ASSERT_EQ(filekind_getfiletypes(gensym("emptykind"), &count, &types, &owned), 0);
    EXPECT_EQ(count, 0);

    long type = 0;
    // Names longer than four characters are cut to the first four, and shorter ones are padded
    // with blanks.
    fileformat_symtofiletype(gensym("TEXTfile"), &type);
    EXPECT_EQ(type, T('T', 'E', 'X', 'T'));
    fileformat_symtofiletype(gensym("ab"), &type);
    EXPECT_EQ(type, T('a', 'b', ' ', ' '));
    EXPECT_EQ(fileformat_filetypetosym(T('i', 'L', 'a', 'X')), gensym("iLaX"));
    // Five characters leave room for the four of the code and the terminating null.
    char text[5];
    fileformat_typetostring(T('r', 'v', '@', 'c'), text);
    EXPECT_STREQ(text, "rv@c");

    EXPECT_EQ(filekind_nametoicon(gensym("patcher")), nullptr) << "no drawing layer yet";
}

}  // namespace
