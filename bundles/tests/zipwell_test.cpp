// The zipwell object on temporary trees: where archives are written, what their
// headers hold (read back with the tests' own reader and checked by Debian's unzip),
// what unpacking restores (modes, links, times, user attributes), the entry list and
// one entry's data, and the hostile archives it refuses without writing outside.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"
#include "zipwell_support.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::read_file;
using ruvtest::write_file;

// Every SetUp calls this, but the bundle is loaded at most once per process, because the work sits
// in the initialiser of a function-local static.
void load_zipwell()
{
    // The lambda returns true whatever the path lookup or the load gives, so a failed attempt is
    // not repeated by later tests.
    static bool done = [] {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) == 0)
            external_load("zipwell.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

// Method results arrive as a pointer-sized value. Going through intptr_t keeps the sign, so a
// result of -1 held in the pointer comes out as the long -1.
long as_status(void *r)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

// Uses lstat, so a link reports its own mode and not its target's. The result includes the file
// type bits, so callers mask with 07777 when they want permissions alone; 0 means the path could
// not be examined.
mode_t file_mode(const fs::path &p)
{
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Also taken from the link itself. A path that cannot be examined gives 0, which differs from all
// the times these tests expect.
time_t file_mtime(const fs::path &p)
{
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Sets access and modification time to the same whole second. Without AT_SYMLINK_NOFOLLOW,
// stamping a link would stamp its target and leave the link's own time as it was.
void set_mtime(const fs::path &p, time_t when)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// The mask can only be read by setting it, so the second call puts the old value back; between the
// two calls the process runs with 022.
mode_t process_umask()
{
    mode_t m = umask(022);
    umask(m);
    return m;
}

std::string attribute(const fs::path &p, const char *name)
{
    char value[256];
    ssize_t n = lgetxattr(p.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
}

// Most significant byte first, the opposite of ziptest::put: 0x00051607 becomes the bytes 00 05 16
// 07.
std::string be32(uint32_t v)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
    return s;
}

// The pointer returned points into the caller's vector, so it holds only while that vector lives
// and is not changed. With duplicate names the first one wins.
const ziptest::Entry *find_entry(const std::vector<ziptest::Entry> &entries, const std::string &name)
{
    for (const auto &e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// Each test gets its own scratch folder and its own zipwell object. The helpers send messages to
// that object and turn its answers into plain status numbers, 0 for success and -1 for failure.
class Zipwell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bundle has to be loaded before the class is asked for by name below.
        load_zipwell();
        root_ = ruvtest::scratch_folder("zipwell");
        ASSERT_FALSE(root_.empty());
        zip_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("zipwell"), 0, nullptr));
        ASSERT_NE(zip_, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so zip_ can still be null
        // here.
        if (zip_) object_free(zip_);
        // The error_code overloads keep a failed cleanup from throwing out of TearDown. Each
        // folder gets its owner rights when the iterator reaches it, which is before the next
        // increment tries to open it.
        std::error_code ec;
        // Folders unpacked read-only must be writable again to be removed.
        for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // An empty dest is passed on as a null pointer, which leaves the choice of the archive's name
    // and place to the object.
    long zip(const fs::path &source, const std::string &dest = "")
    {
        return as_status(
            object_method(zip_, gensym("zip"), source.c_str(), dest.empty() ? nullptr : dest.c_str()));
    }
    long unzip(const fs::path &archive, const fs::path &dest)
    {
        // The trailing slash presents the destination as a folder, not as a file name.
        const std::string folder = dest.string() + "/";
        return as_status(object_method(zip_, gensym("unzip"), archive.c_str(), folder.c_str()));
    }
    // Unpacks as a user whom read-only folders bind (in a child process that gives up
    // the superuser's rights when the tests run as root), so that folder modes count.
    long unzip_unprivileged(const fs::path &archive, const fs::path &dest)
    {
        // Ordinary users are already bound by folder modes, so no child process is needed.
        if (geteuid() != 0) return unzip(archive, dest);
        constexpr uid_t nobody = 65534;
        std::error_code ec;
        // The child can only read the archive and write the output if it owns the tree. lchown
        // changes links themselves and leaves their targets alone.
        for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            EXPECT_EQ(lchown(it->path().c_str(), nobody, nobody), 0);
        // The iterator visits what is inside root_ but not root_ itself.
        EXPECT_EQ(lchown(root_.c_str(), nobody, nobody), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            // The user ID goes last: once it is given up, the process may no longer change its
            // groups. Exit code 3 marks a failure here, so it isn't mistaken for a failed unzip,
            // which exits with 1.
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
            // _exit ends the child at once, so it neither runs TearDown on the shared folder nor
            // goes on with the remaining tests.
            _exit(unzip(archive, dest) == 0 ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "cannot give up the superuser's rights";
        // Any nonzero exit code, or death by a signal, is reported as -1, the same value a direct
        // unzip gives on failure.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
    }
    // A crafted archive unpacked into a fresh folder "out".
    long unzip_crafted(const std::vector<ziptest::Entry> &entries, uint32_t count = 0)
    {
        write_file(root_ / "crafted.zip", ziptest::write_archive(entries, count));
        // A folder that already exists keeps its contents, so a test can plant links in "out"
        // before calling this. A count of 0 makes write_archive use the real number of entries.
        fs::create_directories(root_ / "out");
        return unzip(root_ / "crafted.zip", root_ / "out");
    }

    // proj/ holding a.png, b.txt (with a user attribute), link -> b.txt and sub/c.txt.
    void make_project()
    {
        // Long runs of one byte deflate to almost nothing, so the compressed size shows whether a
        // file was really compressed.
        write_file(root_ / "proj" / "a.png", std::string(20000, 'p'));
        write_file(root_ / "proj" / "b.txt", std::string(20000, 'b'));
        write_file(root_ / "proj" / "sub" / "c.txt", "c");
        fs::create_symlink("b.txt", root_ / "proj" / "link");
        // Needs a file system that accepts user attributes. The length 4 leaves the terminating
        // null out of the value.
        ASSERT_EQ(setxattr((root_ / "proj" / "b.txt").c_str(), "user.colour", "blue", 4, 0), 0);
        chmod((root_ / "proj" / "b.txt").c_str(), 0640);
        // Stamping waits until everything has been created, because adding an entry to a folder
        // renews that folder's modification time.
        for (const char *p : {"proj/a.png", "proj/b.txt", "proj/sub/c.txt", "proj/sub", "proj/link", "proj"})
            set_mtime(root_ / p, 1600000000);
    }

    fs::path root_;
    // Owned by the fixture and freed in TearDown.
    object *zip_ = nullptr;
};

// Without a destination the archive lands beside its source, with .zip added to the full name, so
// a.txt gives a.txt.zip and not a.zip.
TEST_F(Zipwell, ArchivesAreWrittenWhereTheirNameSays)
{
    write_file(root_ / "samples" / "s.txt", "s");
    write_file(root_ / "a.txt", "a");
    fs::create_directories(root_ / "out");
    EXPECT_EQ(zip(root_ / "samples"), 0);
    EXPECT_TRUE(fs::is_regular_file(root_ / "samples.zip"));
    EXPECT_EQ(zip(root_ / "a.txt"), 0);
    EXPECT_TRUE(fs::is_regular_file(root_ / "a.txt.zip"));

    // The suffix is added unless the name already ends in it. A .zip in the middle does not count,
    // so a.zip.bak becomes a.zip.bak.zip.
    struct Case {
        const char *dest, *written;
    } cases[] = {{"out/pack.zip", "out/pack.zip"},
                 {"out/pack", "out/pack.zip"},
                 {"out/a.zip.bak", "out/a.zip.bak.zip"}};
    for (const Case &c : cases) {
        EXPECT_EQ(zip(root_ / "samples", (root_ / c.dest).string()), 0) << c.dest;
        EXPECT_TRUE(fs::is_regular_file(root_ / c.written)) << c.dest;
    }
    EXPECT_FALSE(fs::exists(root_ / "out" / "pack.zip.zip"));

    // Capturing starts here so that only the messages of the failing call are looked at.
    ConsoleCapture cap;
    EXPECT_EQ(zip(root_ / "missing"), -1);
    const auto texts = cap.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string &t) { return t.find("zipwell: could not locate") == 0; }));
}

// Packs the sample project and checks the headers against the files on disk, first through
// read_central and then through an independent unzip program.
TEST_F(Zipwell, PackedEntriesCarryModesLinksTimesAndAttributes)
{
    make_project();
    ASSERT_EQ(zip(root_ / "proj"), 0);
    const std::string archive = read_file(root_ / "proj.zip");
    const auto entries = ziptest::read_central(archive);
    std::vector<std::string> names;
    for (const auto &e : entries) names.push_back(e.name);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "proj/");
    for (const char *n :
         {"proj/a.png", "proj/b.txt", "proj/link", "proj/sub/", "proj/sub/c.txt", "__MACOSX/proj/._b.txt"})
        EXPECT_NE(find_entry(entries, n), nullptr) << n;
    // Only the file with an attribute has an AppleDouble entry.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string &n) { return n.rfind("__MACOSX/", 0) == 0; }),
              1);

    for (const auto &e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.made_by, 0x0315);
        EXPECT_EQ(e.needed, 20);
        // The explicit length is needed because the literal contains a zero byte, at which an
        // ordinary conversion from a C string would stop.
        const std::string stamp = std::string("\x55\x54\x05\x00\x01", 5);
        // Five fixed bytes and a four-byte time make nine. The check is fatal because the reads
        // below go up to the last of them.
        ASSERT_EQ(e.central_extra.size(), 9u);
        EXPECT_EQ(e.central_extra.substr(0, 5), stamp);
        EXPECT_EQ(e.local_extra, e.central_extra);
        // Metadata entries have no file of that name in the tree, so there is no mode or set time
        // to compare them with.
        if (e.name.rfind("__MACOSX/", 0) != 0) {
            EXPECT_EQ(ziptest::le(e.central_extra, 5, 4), 1600000000u);
            // The upper 16 bits hold the whole st_mode, file type included, so the comparison is
            // made without a mask.
            EXPECT_EQ(e.external >> 16, file_mode(root_ / e.name));
        }
    }
    const auto *link = find_entry(entries, "proj/link");
    ASSERT_NE(link, nullptr);
    // A link is stored uncompressed, so its data can be compared directly with the target it
    // names.
    EXPECT_EQ(link->method, 0);
    EXPECT_EQ(link->data, "b.txt");
    EXPECT_EQ((link->external >> 16) & S_IFMT, static_cast<uint32_t>(S_IFLNK));
    const auto *png = find_entry(entries, "proj/a.png");
    const auto *txt = find_entry(entries, "proj/b.txt");
    ASSERT_TRUE(png && txt);
    EXPECT_EQ(png->method, 8);
    EXPECT_EQ(txt->method, 8);
    // The raw suffix is deflated at level 0: stored blocks, no smaller than the data.
    EXPECT_GE(png->compressed, png->uncompressed);
    // 20000 equal bytes must shrink to fewer than 2000, while a.png, with the same kind of
    // content, must not shrink at all.
    EXPECT_LT(txt->compressed, txt->uncompressed / 10);
    const auto *folder = find_entry(entries, "proj/");
    EXPECT_EQ(folder->method, 8);
    EXPECT_EQ(folder->uncompressed, 0u);
    const auto *meta = find_entry(entries, "__MACOSX/proj/._b.txt");
    ASSERT_NE(meta, nullptr);
    // Read back by Debian's unzip: an AppleDouble file holding the attribute.
    const fs::path ad = root_ / "b.ad";
    const std::string extract =
        "unzip -p '" + (root_ / "proj.zip").string() + "' __MACOSX/proj/._b.txt > '" + ad.string() + "'";
    // A result of 0 means that the shell ran and unzip itself reported success.
    ASSERT_EQ(std::system(extract.c_str()), 0);
    const std::string bytes = read_file(ad);
    EXPECT_EQ(bytes.substr(0, 8), be32(0x00051607) + be32(0x00020000));
    EXPECT_NE(bytes.find("user.colour"), std::string::npos);
    EXPECT_NE(bytes.find("blue"), std::string::npos);

    // Debian's unzip finds every entry intact.
    const std::string check = "unzip -tqq '" + (root_ / "proj.zip").string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// A round trip: what make_project set up must come back from the archive, apart from permission
// bits the umask takes away.
TEST_F(Zipwell, UnpackingRestoresTreeLinksTimesModesAndAttributes)
{
    make_project();
    chmod((root_ / "proj" / "sub").c_str(), 0555);
    set_mtime(root_ / "proj" / "sub", 1600000000);
    ASSERT_EQ(zip(root_ / "proj"), 0);
    fs::create_directories(root_ / "out");
    // The superuser may write into a 0555 folder, which would hide a mode set too early. Run
    // unprivileged, c.txt can only be created while "sub" is still writable.
    ASSERT_EQ(unzip_unprivileged(root_ / "proj.zip", root_ / "out"), 0);

    const fs::path out = root_ / "out" / "proj";
    EXPECT_EQ(read_file(out / "b.txt"), std::string(20000, 'b'));
    EXPECT_EQ(read_file(out / "sub" / "c.txt"), "c");
    EXPECT_TRUE(fs::is_symlink(out / "link"));
    EXPECT_EQ(fs::read_symlink(out / "link"), "b.txt");
    // With a umask of 022 the file keeps 0640; with 077 it would be 0600.
    EXPECT_EQ(file_mode(out / "b.txt") & 07777, 0640 & ~process_umask());
    // A read-only folder is read-only only after its files are in it.
    EXPECT_EQ(file_mode(out / "sub") & 07777, 0555 & ~process_umask());
    // "." is proj itself. Folder times only match if they are set after the contents are written,
    // since each new file renews them.
    for (const char *p : {"b.txt", "a.png", "sub/c.txt", "sub", "link", "."})
        EXPECT_EQ(file_mtime(out / p), 1600000000) << p;
    EXPECT_EQ(attribute(out / "b.txt", "user.colour"), "blue");
    EXPECT_EQ(attribute(out / "a.png", "user.colour"), "<none>");
    // The metadata entry is turned back into the attribute of b.txt and leaves no folder of its
    // own.
    EXPECT_FALSE(fs::exists(root_ / "out" / "__MACOSX"));
}

TEST_F(Zipwell, ModesAreCutToPermissionsAndTheUmaskAndDosHostsKeepTheirs)
{
    // The set-user-ID bit must be dropped: under a umask of 022, 04777 comes out as 0755.
    auto setuid = ziptest::stored("tool", "x", S_IFREG | 04777);
    auto dos = ziptest::stored("dos.txt", "d", 0);
    // The high byte of made_by names the host. With 0 there, the upper half of external is no Unix
    // mode, so the file is expected to get 0666 less the umask.
    dos.made_by = 0x0014;  // MS-DOS host
    dos.external = 0x20;   // archive bit
    ASSERT_EQ(unzip_crafted({setuid, dos}), 0);
    EXPECT_EQ(file_mode(root_ / "out" / "tool") & 07777, 0777 & ~process_umask());
    EXPECT_EQ(file_mode(root_ / "out" / "dos.txt") & 07777, 0666 & ~process_umask());
}

// Each entry carries its time in one place only, so a wrong result points to the source that was
// misread.
TEST_F(Zipwell, TimesComeFromTheFirstExtraBlockOrTheDosDate)
{
    // Little-endian, as zip fields are. ziptest::put takes 32 bits, so an eight-byte value is
    // written as its low half followed by its high half.
    auto le = [](uint64_t v, int bytes) {
        std::string s;
        ziptest::put(s, static_cast<uint32_t>(v), std::min(bytes, 4));
        if (bytes == 8) ziptest::put(s, static_cast<uint32_t>(v >> 32), 4);
        return s;
    };
    // NTFS counts units of 100 ns from 1601; 11644473600 is the number of seconds from then to
    // 1970.
    const uint64_t ntfs = (1500000000ULL + 11644473600ULL) * 10000000ULL;
    // Blocks with several times show which one counts: the first of two in flags3, the second in
    // unix (the first is 1), and the first of three in ntfs, where the others are 0.
    struct Case {
        const char *name;
        std::string extra;
        time_t expected;
    } cases[] = {
        {"flags3", std::string("\x55\x54\x09\x00\x03", 5) + le(1500000001, 4) + le(1700000000, 4),
         1500000001},
        {"access", std::string("\x55\x54\x05\x00\x02", 5) + le(1500000002, 4), 1500000002},
        {"unix", std::string("\x55\x58\x08\x00", 4) + le(1, 4) + le(1500000003, 4), 1500000003},
        {"ntfs",
         std::string("\x0a\x00\x20\x00", 4) + le(0, 4) + std::string("\x01\x00\x18\x00", 4) + le(ntfs, 8) +
             le(0, 8) + le(0, 8),
         1500000000},
    };
    std::vector<ziptest::Entry> entries;
    for (const Case &c : cases) {
        auto e = ziptest::stored(c.name, "t", S_IFREG | 0644);
        // The local extra field stays empty, so the time has to come from the central directory.
        e.central_extra = c.extra;
        entries.push_back(e);
    }
    // No extra field anywhere: the MS-DOS date, in local time.
    auto plain = ziptest::stored("dos", "t", S_IFREG | 0644);
    // Years count from 1980 in the bits from 9 up, the month starts at bit 5 and the day at bit 0,
    // so this is 15 June 2020.
    plain.dos_date = static_cast<uint16_t>(((2020 - 1980) << 9) | (6 << 5) | 15);
    // Seconds are stored in steps of two, so the 10 here means 20 and the whole is 12:30:20, as in
    // the tm below.
    plain.dos_time = static_cast<uint16_t>((12 << 11) | (30 << 5) | 10);
    entries.push_back(plain);
    // Only a local extra field.
    auto local = ziptest::stored("local", "t", S_IFREG | 0644);
    local.local_extra = std::string("\x55\x54\x05\x00\x01", 5) + le(1500000004, 4);
    entries.push_back(local);
    ASSERT_EQ(unzip_crafted(entries), 0);
    for (const Case &c : cases) EXPECT_EQ(file_mtime(root_ / "out" / c.name), c.expected) << c.name;
    struct tm t {};
    // tm counts years from 1900 and months from 0, so 120 and 5 are June 2020. The -1 lets mktime
    // work out whether summer time applies.
    t.tm_year = 120, t.tm_mon = 5, t.tm_mday = 15, t.tm_hour = 12, t.tm_min = 30, t.tm_sec = 20,
    t.tm_isdst = -1;
    EXPECT_EQ(file_mtime(root_ / "out" / "dos"), mktime(&t));
    EXPECT_EQ(file_mtime(root_ / "out" / "local"), 1500000004);
}

TEST_F(Zipwell, AnAppleDoubleEntryWithoutItsFileMakesItWithTheAttributes)
{
    // The header (magic, version, filler, one entry), the entry's descriptor, then its
    // count and name/value pairs, every number big-endian.
    std::string body = be32(1) + be32(11) + "user.colour" + be32(3) + "red";
    // 38 is the offset at which the body starts: 4 + 4 + 16 + 2 bytes of header and 12 of
    // descriptor. In the body, 11 and 3 are the lengths of "user.colour" and "red".
    std::string ad = be32(0x00051607) + be32(0x00020000) + std::string(16, '\0') +
                     std::string("\x00\x01", 2) + be32(0x52757641) + be32(38) +
                     be32(static_cast<uint32_t>(body.size())) + body;
    // The archive has no entry for sub/new.txt itself, so both the folder and the empty file have
    // to be created from the metadata entry's name.
    ASSERT_EQ(unzip_crafted({ziptest::stored("__MACOSX/sub/._new.txt", ad, S_IFREG | 0644)}), 0);
    EXPECT_TRUE(fs::is_regular_file(root_ / "out" / "sub" / "new.txt"));
    EXPECT_EQ(fs::file_size(root_ / "out" / "sub" / "new.txt"), 0u);
    EXPECT_EQ(attribute(root_ / "out" / "sub" / "new.txt", "user.colour"), "red");
    EXPECT_FALSE(fs::exists(root_ / "out" / "__MACOSX"));
}

TEST_F(Zipwell, HostileArchivesAreRefusedAndWriteNothingOutside)
{
    // Lies next to "out" under root_, so ../outside/victim leads here from the destination. The
    // file victim is never created by the test, so finding it means that something was written
    // through.
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside);
    const std::string victim = (outside / "victim").string();
    struct Case {
        const char *what;
        std::vector<ziptest::Entry> entries;
        uint32_t count;
    };
    // As in a packed archive, the data of a link entry is its target and the mode's type bits make
    // it a link.
    auto link = [](const std::string &name, const std::string &target) {
        return ziptest::stored(name, target, S_IFLNK | 0777);
    };
    // Only the header claims one byte more than 1 GiB; the stored data is a single byte.
    auto huge = ziptest::stored("huge", "x", S_IFREG | 0644);
    huge.uncompressed = (1u << 30) + 1;
    // The later-link case defeats a check of the text alone: y/../outside/victim seems to stay in
    // "out", but once y points to ".", y/.. is the parent of "out" and x leads to the victim. The
    // count of 100001 exceeds 65,535, so that archive also gets the 64-bit end records.
    std::vector<Case> cases = {
        {"absolute name", {ziptest::stored(victim, "evil", S_IFREG | 0644)}, 0},
        {"dot-dot", {ziptest::stored("../outside/victim", "evil", S_IFREG | 0644)}, 0},
        {"inner dot-dot", {ziptest::stored("a/../../outside/victim", "evil", S_IFREG | 0644)}, 0},
        {"link to an absolute path outside", {link("l", victim)}, 0},
        {"link up and out", {link("d/l", "../../outside/victim")}, 0},
        {"link through a later link", {link("x", "y/../outside/victim"), link("y", ".")}, 0},
        {"entry through a link in the destination",
         {ziptest::stored("escape/victim", "evil", S_IFREG | 0644)},
         0},
        {"entry onto a link in the destination", {ziptest::stored("trap", "evil", S_IFREG | 0644)}, 0},
        {"attributes through a link in the destination",
         {ziptest::stored("__MACOSX/escape/._victim", "x", S_IFREG | 0644)},
         0},
        {"entry over 1 GiB", {huge}, 0},
        {"name over 1024 bytes", {ziptest::stored(std::string(1100, 'n'), "x", S_IFREG | 0644)}, 0},
        {"too many entries", {ziptest::stored("one", "x", S_IFREG | 0644)}, 100001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the tree deletes the planted links without following them, and each case starts
        // from the same destination.
        fs::remove_all(root_ / "out");
        fs::create_directories(root_ / "out");
        fs::create_directory_symlink(outside, root_ / "out" / "escape");
        // The target does not exist, so a plain open for writing through "trap" would create it
        // outside.
        fs::create_symlink(outside / "victim", root_ / "out" / "trap");
        ConsoleCapture cap;
        EXPECT_EQ(unzip_crafted(c.entries, c.count), -1);
        // symlink_status does not follow links, so even a dangling link left at victim would be
        // noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "victim"))) << "written outside";
        // One line tells the whole refusal.
        const auto texts = cap.texts();
        // Fatal, because texts[0] is read next.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].find("zipwell: could not decompress " + (root_ / "crafted.zip").string() + ": "),
                  0u)
            << texts[0];
        if (c.what != std::string("link through a later link")) continue;
        // Whichever link was made first, none that leads out is left.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "out" / "x")));
    }
    // A link that stays inside is made.
    fs::remove_all(root_ / "out");
    // The planted links are gone by now. From out/d the target ../d/f resolves to out/d/f, so a
    // target containing ".." is accepted as long as it ends inside.
    EXPECT_EQ(unzip_crafted({ziptest::stored("d/f", "f", S_IFREG | 0644), link("d/l", "../d/f")}), 0);
    EXPECT_EQ(read_file(root_ / "out" / "d" / "l"), "f");
}

// The destination's parent is missing as well, and the call must fail instead of choosing another
// place.
TEST_F(Zipwell, ADestinationThatIsNotThereIsNotTradedForTheArchivesFolder)
{
    write_file(root_ / "folder" / "f.txt", "f");
    ASSERT_EQ(zip(root_ / "folder", (root_ / "packed").string()), 0);
    // With the source gone, a folder that appears beside the archive can only have come from
    // unpacking.
    fs::remove_all(root_ / "folder");
    ConsoleCapture cap;
    EXPECT_EQ(unzip(root_ / "packed.zip", root_ / "missing" / "deeper"), -1);
    EXPECT_FALSE(fs::exists(root_ / "folder")) << "unpacked beside the archive";
    ASSERT_EQ(cap.texts().size(), 1u);
    EXPECT_EQ(cap.texts()[0].rfind("zipwell: could not decompress", 0), 0u);
}

TEST_F(Zipwell, UnreadableArchivesAnswerMinusOne)
{
    write_file(root_ / "junk.zip", "this is no archive");
    fs::create_directories(root_ / "out");
    ConsoleCapture cap;
    EXPECT_EQ(unzip(root_ / "junk.zip", root_ / "out"), -1);
    EXPECT_EQ(cap.texts().size(), 1u);
    EXPECT_EQ(cap.texts().at(0).rfind("zipwell: could not decompress", 0), 0u);
    // For an unreadable archive the list is an empty array, not null, and the caller still has to
    // free it.
    auto *list =
        static_cast<atomarray *>(object_method(zip_, gensym("getfilelist"), (root_ / "junk.zip").c_str()));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(atomarray_getsize(list), 0);
    object_free(list);
}

TEST_F(Zipwell, TheListLeavesOutMetadataAndEntriesReadIntoMemory)
{
    write_file(root_ / "proj" / "a.txt", "hello");
    write_file(root_ / "proj" / "empty.txt", "");
    // The attribute makes the archiver add a __MACOSX entry, which gives the list something to
    // leave out.
    ASSERT_EQ(setxattr((root_ / "proj" / "a.txt").c_str(), "user.k", "v", 1, 0), 0);
    ASSERT_EQ(zip(root_ / "proj"), 0);
    const std::string archive = (root_ / "proj.zip").string();

    auto *list = static_cast<atomarray *>(object_method(zip_, gensym("getfilelist"), archive.c_str()));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(list, &ac, &av);
    // The names are copied into std::string here, before the array that holds them is freed.
    for (long i = 0; i < ac; i++) names.push_back(string_getptr(static_cast<string *>(atom_getobj(av + i))));
    object_free(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"proj/", "proj/a.txt", "proj/empty.txt"}));

    // The odd starting values of data and size show whether the call really writes both outputs.
    char *data = reinterpret_cast<char *>(1);
    long size = 99;
    EXPECT_EQ(
        as_status(object_method(zip_, gensym("getfiledata"), archive.c_str(), "proj/a.txt", &data, &size)),
        0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(size)), "hello");
    // The buffer belongs to the caller, who releases it with sysmem_freeptr.
    sysmem_freeptr(data);

    // An empty entry is read, not an error.
    data = reinterpret_cast<char *>(1);
    size = 99;
    EXPECT_EQ(as_status(object_method(zip_, gensym("getfiledata"), archive.c_str(), "proj/empty.txt", &data,
                                      &size)),
              0);
    // A non-null pointer with size 0 tells an empty entry from a failed read, which sets data to
    // null.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    if (data) sysmem_freeptr(data);

    data = reinterpret_cast<char *>(1);
    size = 99;
    // This message is looked for on standard error, not through ConsoleCapture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        as_status(object_method(zip_, gensym("getfiledata"), archive.c_str(), "proj/nope", &data, &size)),
        -1);
    const std::string log = testing::internal::GetCapturedStderr();
    // A failure must clear both outputs, so that no stale pointer is left for the caller to free.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_NE(log.find("zipwell: could not locate file proj/nope in " + archive), std::string::npos) << log;
}

TEST_F(Zipwell, AnUnpackedProjectNamesItsDocument)
{
    write_file(root_ / "song" / "song.ruvproj", "{}");
    write_file(root_ / "song" / "patchers" / "main.ruvpat", "{}");
    // As with zip, a null destination puts the archive beside the folder, here as song.ruvzip.
    ASSERT_EQ(as_status(object_method(zip_, gensym("ruvzip"), (root_ / "song").c_str(), nullptr)), 0);
    ASSERT_TRUE(fs::is_regular_file(root_ / "song.ruvzip"));
    fs::create_directories(root_ / "out");
    // Preset to something other than the expected name, so an output left unwritten makes the
    // comparison fail.
    char name[MAX_PATH_CHARS] = "x";
    short path = 0;
    const std::string dest = (root_ / "out").string() + "/";
    ASSERT_EQ(as_status(object_method(zip_, gensym("unruvzip"), (root_ / "song.ruvzip").c_str(), dest.c_str(),
                                      name, &path)),
              0);
    EXPECT_STREQ(name, "song.ruvproj");
    char full[MAX_PATH_CHARS];
    // The call answers with a file name and a folder number; only the two together give the full
    // path.
    ASSERT_EQ(path_toabsolutesystempath(path, name, full), 0);
    EXPECT_EQ(fs::path(full), root_ / "out" / "song" / "song.ruvproj");
}

TEST_F(Zipwell, TheBoxPacksAndUnpacksFromMessages)
{
    // Created in the "box" namespace, unlike the fixture's object, and freed at the end of this
    // test.
    auto *box = static_cast<object *>(object_new_typed(gensym("box"), gensym("_zipper"), 0, nullptr));
    ASSERT_NE(box, nullptr);
    write_file(root_ / "folder" / "f.txt", "f");
    atom av[2];
    atom_setsym(av, gensym((root_ / "folder").c_str()));
    atom_setsym(av + 1, gensym((root_ / "packed").c_str()));
    // No result is asked for, so the archive on disk is the evidence that the message worked. As
    // before, "packed" gets its suffix added.
    object_method_typed(box, gensym("zip"), 2, av, nullptr);
    EXPECT_TRUE(fs::is_regular_file(root_ / "packed.zip"));
    fs::create_directories(root_ / "out");
    atom_setsym(av, gensym((root_ / "packed.zip").c_str()));
    atom_setsym(av + 1, gensym((root_ / "out").string().append("/").c_str()));
    object_method_typed(box, gensym("unzip"), 2, av, nullptr);
    EXPECT_EQ(read_file(root_ / "out" / "folder" / "f.txt"), "f");
    char help[ASSIST_BUFSIZE] = "";
    object_method(box, gensym("assist"), nullptr, 1L, 0L, help);
    EXPECT_STREQ(help, " zip/unzip (source) (target)");
    object_free(box);
}

}  // namespace
