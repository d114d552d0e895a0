// Tests of file handles: memory handles and pointers, files opened and created through
// the path layer, windows inside files and memory, the positioning modes, positions
// past 4 GB, copying, text reading and writing with line endings and encodings, and
// the path layer's file operations (delete, overwrite, type records).
#include "ruv/sysfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The handle gets exactly as many bytes as the string, zero bytes included. The copy is skipped
// for an empty string, so a handle of size 0 is never written through. The result belongs to the
// caller, who frees it or passes it on with SYSFILE_OWNHANDLE.
ruv_handle handle_of(const std::string &bytes)
{
    ruv_handle h = sysmem_newhandle((long)bytes.size());
    if (h && !bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// The length comes from the handle, not from a terminator, so zero bytes and any spare allocation
// show up in the result. For a resizeable file, call this after sysfile_close: until then the
// handle may be larger than the text written to it.
std::string bytes_of(ruv_handle h)
{
    return std::string(*h, (size_t)sysmem_handlesize(h));
}

// The start value -1 keeps a failed call that leaves p untouched from passing as position 0.
sysfile_offset pos_of(sysfile *f)
{
    sysfile_offset p = -1;
    EXPECT_EQ(sysfile_getpos_64(f, &p), 0);
    return p;
}

// The count goes in as the bytes wanted and comes back as the bytes read, so the buffer is cut to
// what arrived. The string can hold data even when the status is an error, and a caller that
// passes no err does not see the status at all.
std::string read_n(sysfile *f, sysfile_offset n, ruv_err *err = nullptr)
{
    std::string buffer((size_t)n, '\0');
    sysfile_offset count = n;
    ruv_err e = sysfile_read(f, &count, buffer.data());
    if (err) *err = e;
    buffer.resize((size_t)count);
    return buffer;
}

// A scratch folder with a path id, removed afterwards.
class FileFolder : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body. The last check turns a
    // failure recorded inside folder_id into such a stop, so no test runs with an unusable path
    // id.
    void SetUp() override
    {
        root_ = ruvtest::scratch_folder("ruv-sysfile-test");
        ASSERT_FALSE(root_.empty());
        id_ = ruvtest::folder_id(root_);
        ASSERT_FALSE(HasFailure());
    }
    // The permissions come back first because a folder its owner cannot write to cannot be
    // emptied. Both calls take an error code instead of throwing, so a failed cleanup does not
    // fail the test.
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }

    void write_file(const std::string &name, const std::string &bytes)
    {
        ruvtest::write_file(root_ / name, bytes);
    }
    std::string file_bytes(const std::string &name) { return ruvtest::read_file(root_ / name); }
    // EXPECT_EQ records a failure but lets the test run on, so the result can be null and needs a
    // check before use. The caller closes the file.
    sysfile *open(const std::string &name, short perm = READ_PERM)
    {
        sysfile *f = nullptr;
        EXPECT_EQ(path_opensysfile(name.c_str(), id_, &f, perm), 0) << name;
        return f;
    }
    // As with open, a failure is recorded without ending the test. An existing file of that name
    // is emptied.
    sysfile *create(const std::string &name, long type = FILETYPE_TEXT)
    {
        sysfile *f = nullptr;
        EXPECT_EQ(path_createsysfile(name.c_str(), id_, type, &f), 0) << name;
        return f;
    }

    fs::path root_;
    short id_ = 0;
};

// ---------------------------------------------------------------------------
// Memory handles

TEST(SysfileMemory, ReadsStopAtTheEndWithStatusZero)
{
    ruv_handle h = handle_of("0123456789");
    sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &f), 0);
    // From position 4 of 10, a request for 100 bytes yields the 6 that are left. Memory reports
    // status 0 for this short read and for the empty one after it, where a file reports
    // SYSFILE_ERR_EOF.
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, 4), 0);
    ruv_err err = -99;
    EXPECT_EQ(read_n(f, 100, &err), "456789");
    EXPECT_EQ(err, 0);
    EXPECT_EQ(read_n(f, 100, &err), "");
    EXPECT_EQ(err, 0);
    EXPECT_EQ(sysfile_close(f), 0);
    // The caller's handle stays the caller's.
    EXPECT_EQ(bytes_of(h), "0123456789");
    sysmem_freehandle(h);
}

// One positioning step: the file is first set to from, counted from the start, then moved by mode
// and offset, and must end at expected.
struct SetposCase {
    sysfile_offset from;
    long mode;
    sysfile_offset offset;
    sysfile_offset expected;
};

// The positioning modes over memory of 3 bytes.
TEST(SysfileMemory, PositioningModes)
{
    // Results are held between 0 and the size, with status 0: from the end, 3 - 5 = -2 becomes 0,
    // and 7 past the end becomes 3. SYSFILE_ATMARK and the unknown mode 9 ignore the offset and
    // stay at 2. One row stands apart: a move by -1 from the mark at the end, 3, is expected to
    // stay at 3.
    const SetposCase cases[] = {
        {1, SYSFILE_FROMLEOF, -5, 0},
        {1, SYSFILE_FROMLEOF, -1, 2},
        {1, SYSFILE_FROMLEOF, 0, 3},
        {1, SYSFILE_FROMLEOF, 7, 3},
        {0, SYSFILE_FROMSTART, 100, 3},
        {2, SYSFILE_FROMSTART, -4, 0},
        {0, SYSFILE_FROMSTART, 2, 2},
        {1, SYSFILE_FROMMARK, 1, 2},
        {2, SYSFILE_FROMMARK, -5, 0},
        {1, SYSFILE_FROMMARK, 9, 3},
        {3, SYSFILE_FROMMARK, -1, 3},
        {2, SYSFILE_ATMARK, 1, 2},
        {2, 9, 1, 2},
    };
    char bytes[3] = {'a', 'b', 'c'};
    // Each case opens its own file over the same bytes, so no position carries over from the case
    // before.
    for (const SetposCase &c : cases) {
        sysfile *f = nullptr;
        ASSERT_EQ(sysfile_openptrsize(bytes, 3, 0, &f), 0);
        ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, c.from), 0);
        EXPECT_EQ(sysfile_setpos_64(f, c.mode, c.offset), 0);
        EXPECT_EQ(pos_of(f), c.expected) << "from " << c.from << " mode " << c.mode << " offset " << c.offset;
        sysfile_close(f);
    }
}

TEST(SysfileMemory, GrowingHandleDoublesItsAllocation)
{
    ruv_handle h = handle_of("wxyz");
    sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_WRITEABLE | SYSFILE_RESIZEABLE, &f), 0);
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, 2), 0);
    // Writing 10 bytes at position 2 of a 4-byte handle moves the end to 2 + 10 = 12. The
    // allocation is expected to be at least twice that, 24, so while the file is open the handle's
    // size is not the file's size; sysfile_geteof_64 gives the real one.
    sysfile_offset count = 10;
    ASSERT_EQ(sysfile_write(f, &count, "0123456789"), 0);
    EXPECT_EQ(count, 10);
    sysfile_offset size = 0;
    EXPECT_EQ(sysfile_geteof_64(f, &size), 0);
    EXPECT_EQ(size, 12);
    EXPECT_GE(sysmem_handlesize(h), 24);
    EXPECT_EQ(pos_of(f), 12);
    // Close cuts the handle to the bytes written, and leaves it to its owner.
    EXPECT_EQ(sysfile_close(f), 0);
    EXPECT_EQ(bytes_of(h), "wx0123456789");
    sysmem_freehandle(h);
}

TEST(SysfileMemory, WritesThatCannotGrowAreCutOrRefused)
{
    char bytes[4] = {'a', 'b', 'c', 'd'};
    sysfile *f = nullptr;
    // Without the write flag nothing is written.
    ASSERT_EQ(sysfile_openptrsize(bytes, 4, 0, &f), 0);
    sysfile_offset count = 2;
    EXPECT_EQ(sysfile_write(f, &count, "XY"), -1);
    sysfile_close(f);

    ASSERT_EQ(sysfile_openptrsize(bytes, 4, SYSFILE_WRITEABLE, &f), 0);
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, 2), 0);
    // Between position 2 and the end at 4 there is room for 2 of the 5 bytes. The write still
    // returns 0, so the cut shows only in count, and a caller that checks just the status would
    // miss it.
    count = 5;
    EXPECT_EQ(sysfile_write(f, &count, "12345"), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(bytes, 4), "ab12");
    // A size beyond the memory is refused; a smaller size pulls the position back.
    EXPECT_EQ(sysfile_seteof_64(f, 5), -1);
    EXPECT_EQ(sysfile_seteof_64(f, 1), 0);
    EXPECT_EQ(pos_of(f), 1);
    sysfile_close(f);

    // A plain pointer cannot grow.
    f = reinterpret_cast<sysfile *>(1);
    // The pointer holds a non-null marker beforehand, so finding null afterwards proves that the
    // failed open cleared it. The marker is never followed.
    EXPECT_EQ(sysfile_openptrsize(bytes, 4, SYSFILE_WRITEABLE | SYSFILE_RESIZEABLE, &f), -1);
    EXPECT_EQ(f, nullptr);
}

TEST(SysfileMemory, OwnedHandleIsFreedAndNoFreeLeavesItAlone)
{
    // Freed by close (LeakSanitizer reports it when not).
    sysfile *f = nullptr;
    // No variable keeps this handle, so close is the one place where it can be freed.
    ASSERT_EQ(sysfile_openhandle(handle_of("abc"), SYSFILE_OWNHANDLE, &f), 0);
    EXPECT_EQ(sysfile_close(f), 0);

    ruv_handle h = handle_of("abcdef");
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_WRITEABLE | SYSFILE_RESIZEABLE | SYSFILE_NOFREEMEM, &f), 0);
    // This changes the file's idea of its size to 2, not the handle. Without SYSFILE_NOFREEMEM,
    // closing a resizeable file would cut the handle to "ab"; with it, all 6 bytes remain.
    ASSERT_EQ(sysfile_seteof_64(f, 2), 0);
    EXPECT_EQ(sysfile_close(f), 0);
    EXPECT_EQ(bytes_of(h), "abcdef");  // not cut either
    sysmem_freehandle(h);
}

TEST(SysfileMemory, ReadToHandleAndPointerTakeTheRest)
{
    char bytes[] = "hello world";
    sysfile *f = nullptr;
    // The array is 12 bytes long with its terminator. Passing 11 keeps the zero byte out of the
    // file, so the results below are compared without one.
    ASSERT_EQ(sysfile_openptrsize(bytes, 11, 0, &f), 0);
    ruv_handle h = nullptr;
    ASSERT_EQ(sysfile_readtohandle(f, &h), 0);
    EXPECT_EQ(bytes_of(h), "hello world");
    sysmem_freehandle(h);
    // The read to a handle left the position at the end, so it has to be set again. From 6, the
    // remaining 11 - 6 = 5 bytes are "world". The block's size is the exact count with no
    // terminator, and the caller frees both results.
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, 6), 0);
    char *p = nullptr;
    ASSERT_EQ(sysfile_readtoptr(f, &p), 0);
    EXPECT_EQ(std::string(p, (size_t)sysmem_ptrsize(p)), "world");
    sysmem_freeptr(p);
    sysfile_close(f);
}

TEST(SysfileMemory, WindowInsideMemory)
{
    char bytes[] = "0123456789";
    sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(bytes, 10, SYSFILE_WRITEABLE, &f), 0);
    // 8 + 5 = 13 exceeds the 10 bytes, so the window is refused. The file stays usable, as the
    // next call sets a valid window on it.
    EXPECT_EQ(sysfile_subfile(f, 8, 5), -1);  // would reach past the memory
    ASSERT_EQ(sysfile_subfile(f, 3, 4), 0);
    // The window covers bytes 3 to 6, so a request for 10 stops after 4. The raw position counts
    // from the start of the memory: 3 + 4 = 7. One back from the window's end is its position 3,
    // which holds "6".
    EXPECT_EQ(read_n(f, 10), "3456");
    sysfile_offset raw = 0;
    EXPECT_EQ(sysfile_getrawpos(f, &raw), 0);
    EXPECT_EQ(raw, 7);
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMLEOF, -1), 0);
    EXPECT_EQ(read_n(f, 10), "6");
    // The file was opened with SYSFILE_WRITEABLE, so these refusals come from the window and not
    // from the open flags.
    sysfile_offset count = 1;
    EXPECT_EQ(sysfile_write(f, &count, "X"), -1);
    EXPECT_EQ(sysfile_seteof_64(f, 2), -1);
    sysfile_close(f);
}

// ---------------------------------------------------------------------------
// Files through the path layer

TEST_F(FileFolder, CreateWriteReopenAndReadPastTheEnd)
{
    sysfile *f = create("data.bin");
    ASSERT_NE(f, nullptr);
    sysfile_offset count = 5;
    ASSERT_EQ(sysfile_write(f, &count, "abcde"), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(sysfile_close(f), 0);

    f = open("data.bin");
    ASSERT_NE(f, nullptr);
    sysfile_offset size = 0;
    EXPECT_EQ(sysfile_geteof(f, &size), 0);
    EXPECT_EQ(size, 5);
    ruv_err err = 0;
    EXPECT_EQ(read_n(f, 3, &err), "abc");
    EXPECT_EQ(err, 0);
    // Two bytes are left, and they are delivered together with SYSFILE_ERR_EOF. The error
    // therefore does not mean that nothing was read; the count must be looked at as well.
    EXPECT_EQ(read_n(f, 10, &err), "de");
    EXPECT_EQ(err, SYSFILE_ERR_EOF);
    EXPECT_EQ(read_n(f, 10, &err), "");
    EXPECT_EQ(err, SYSFILE_ERR_EOF);
    sysfile_close(f);

    // Creating again empties the file.
    f = create("data.bin");
    // Nothing is written before this close, so the empty file checked next is the work of the
    // create call alone.
    sysfile_close(f);
    EXPECT_EQ(file_bytes("data.bin"), "");
}

TEST_F(FileFolder, FilePositioningModes)
{
    write_file("p.bin", "0123456789");
    // Write access is needed for the size change at the end of the test; the positioning itself
    // would do without it.
    sysfile *f = open("p.bin", RW_PERM);
    ASSERT_NE(f, nullptr);
    // The starts are chosen so that every result lies inside the 10 bytes: 2 + 3 = 5, 9 - 4 = 5
    // and 10 - 2 = 8, while SYSFILE_ATMARK stays at 4 whatever the offset.
    const SetposCase cases[] = {
        {0, SYSFILE_FROMSTART, 7, 7}, {2, SYSFILE_FROMMARK, 3, 5}, {9, SYSFILE_FROMMARK, -4, 5},
        {1, SYSFILE_FROMLEOF, -2, 8}, {4, SYSFILE_ATMARK, 3, 4},
    };
    for (const SetposCase &c : cases) {
        ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, c.from), 0);
        EXPECT_EQ(sysfile_setpos_64(f, c.mode, c.offset), 0);
        EXPECT_EQ(pos_of(f), c.expected) << "mode " << c.mode << " offset " << c.offset;
    }
    // The system's own refusal passes through unchanged.
    EXPECT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, -1), EINVAL);
    // Cutting 10 bytes to 4 keeps the front of the file, which the read after the close confirms.
    EXPECT_EQ(sysfile_seteof_64(f, 4), 0);
    sysfile_close(f);
    EXPECT_EQ(file_bytes("p.bin"), "0123");
}

TEST_F(FileFolder, WindowInsideAFile)
{
    std::string bytes(2000, '\0');
    // The letters repeat every 26 bytes, and 1000 is not a multiple of 26: byte 1000 is 'm' (1000
    // % 26 = 12). A window that wrongly read from the start of the file would give 'a' and fail
    // the comparison.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)('a' + i % 26);
    write_file("collective", bytes);
    sysfile *f = open("collective");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sysfile_subfile(f, 1000, 50), 0);
    EXPECT_EQ(pos_of(f), 0);
    ruv_err err = -99;
    // The window ends after 50 bytes, so 80 requested give 50 with status 0. The next read, at the
    // window's end, gives nothing and SYSFILE_ERR_EOF. A whole file differs: there the short read
    // itself already reports the end.
    EXPECT_EQ(read_n(f, 80, &err), bytes.substr(1000, 50));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(read_n(f, 80, &err), "");
    EXPECT_EQ(err, SYSFILE_ERR_EOF);
    EXPECT_EQ(pos_of(f), 50);
    sysfile_offset size = 0, raw = 0;
    EXPECT_EQ(sysfile_geteof_64(f, &size), 0);
    EXPECT_EQ(size, 50);
    EXPECT_EQ(sysfile_getrawpos(f, &raw), 0);
    EXPECT_EQ(raw, 1050);

    // Positions are the window's; modes clamp to it.
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMLEOF, -10), 0);
    EXPECT_EQ(pos_of(f), 40);
    EXPECT_EQ(read_n(f, 3), bytes.substr(1040, 3));
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMMARK, -100), 0);
    EXPECT_EQ(pos_of(f), 0);
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, 500), 0);
    EXPECT_EQ(pos_of(f), 50);
    // size still holds 50 from the query above and serves as the count here. The position was just
    // clamped to the window's end, so the uncached read must report the end of the file too.
    EXPECT_EQ(sysfile_readnocache(f, &size, bytes.data()), SYSFILE_ERR_EOF);

    // A window is read-only.
    sysfile_offset count = 1;
    EXPECT_EQ(sysfile_write(f, &count, "x"), -1);
    EXPECT_EQ(sysfile_seteof_64(f, 10), -1);
    sysfile_close(f);
}

// Positions and sizes past 4 GB, in a sparse file.
TEST_F(FileFolder, PositionsPastFourGigabytes)
{
    // The cast comes before the shift because 5 << 30 does not fit a 32-bit int. Cut to 32 bits, 5
    // GB would turn into 1 GB, so an offset that loses its upper half anywhere gives a visibly
    // wrong position or size.
    const sysfile_offset far = (sysfile_offset)5 << 30;  // 5 GB
    sysfile *f = nullptr;
    ASSERT_EQ(path_createsysfile("sparse.bin", id_, 0, &f), 0);
    // Unlike memory, a file accepts a position past its end. The write then leaves a hole of 5 GB
    // that reads as zero bytes and takes little or no disk space where sparse files are supported.
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, far), 0);
    sysfile_offset count = 4;
    ASSERT_EQ(sysfile_write(f, &count, "tail"), 0);
    EXPECT_EQ(pos_of(f), far + 4);
    sysfile_offset size = 0;
    EXPECT_EQ(sysfile_geteof_64(f, &size), 0);
    EXPECT_EQ(size, far + 4);
    sysfile_close(f);

    f = open("sparse.bin");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMLEOF, -4), 0);
    EXPECT_EQ(pos_of(f), far);
    EXPECT_EQ(read_n(f, 4), "tail");
    // A window that starts past 4 GB.
    ASSERT_EQ(sysfile_subfile(f, far - 2, 6), 0);
    // The window starts 2 bytes before the text, so two zero bytes of the hole come first. The
    // length 6 must be given, as the literal begins with a zero byte and would otherwise make an
    // empty string.
    EXPECT_EQ(read_n(f, 100), std::string("\0\0tail", 6));
    // Position 3 in a window that starts at far - 2 is far + 1 in the file.
    ASSERT_EQ(sysfile_setpos_64(f, SYSFILE_FROMSTART, 3), 0);
    sysfile_offset raw = 0;
    EXPECT_EQ(sysfile_getrawpos(f, &raw), 0);
    EXPECT_EQ(raw, far + 1);
    sysfile_close(f);
}

TEST_F(FileFolder, SpoolCopyBetweenMemoryAndFiles)
{
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)(i * 7);
    // The destination is twice as long as the source, so a copy that did not cut it would leave
    // 10000 'z' bytes behind the new data.
    write_file("dest.bin", std::string(20000, 'z'));

    sysfile *src = nullptr;
    ASSERT_EQ(sysfile_openptrsize(bytes.data(), (sysfile_offset)bytes.size(), 0, &src), 0);
    sysfile *dst = open("dest.bin", WRITE_PERM);
    ASSERT_NE(dst, nullptr);
    // Count 0: the whole source; the longer destination is cut after the copy.
    EXPECT_EQ(sysfile_spoolcopy_64(src, dst, 0), 0);
    sysfile_close(dst);
    sysfile_close(src);
    EXPECT_EQ(file_bytes("dest.bin"), bytes);

    // From the file into a growing handle, part of it.
    src = open("dest.bin");
    ruv_handle h = sysmem_newhandle(0);
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_WRITEABLE | SYSFILE_RESIZEABLE, &dst), 0);
    // The first copy takes bytes 5000 to 9499. Then 500 are left, so the request for 4096 copies
    // those 500 and returns SYSFILE_ERR_EOF. Together they make the 5000 bytes compared below,
    // once closing dst has cut the handle to size.
    ASSERT_EQ(sysfile_setpos_64(src, SYSFILE_FROMSTART, 5000), 0);
    EXPECT_EQ(sysfile_spoolcopy_64(src, dst, 4500), 0);
    // Asking for more than is left copies the rest and reports the end of the file.
    EXPECT_EQ(sysfile_spoolcopy_64(src, dst, 4096), SYSFILE_ERR_EOF);
    sysfile_close(dst);
    sysfile_close(src);
    EXPECT_EQ(bytes_of(h), bytes.substr(5000));
    sysmem_freehandle(h);
}

// ---------------------------------------------------------------------------
// Text

struct TextCase {
    const char *name;
    long flags;
    std::string expected;
};

TEST(SysfileText, ReadingConvertsLineEndings)
{
    // All three line endings occur once. CR LF counts as a single ending, so the text has three
    // lines in each converted form.
    const std::string input = "a\r\nb\rc\n";
    // The native case expects LF, so it holds on systems whose own ending is LF. A requested
    // terminator is part of the handle's size: the 6 bytes of the LF form become 7.
    const TextCase cases[] = {
        {"to CR LF", TEXT_LB_PC, "a\r\nb\r\nc\r\n"},
        {"to LF", TEXT_LB_UNIX, "a\nb\nc\n"},
        {"to CR", TEXT_LB_MAC, "a\rb\rc\r"},
        {"native", TEXT_LB_NATIVE, "a\nb\nc\n"},
        {"lowest bit wins", TEXT_LB_MAC | TEXT_LB_PC, "a\rb\rc\r"},
        {"kept", 0, input},
        {"terminated", TEXT_LB_UNIX | TEXT_NULL_TERMINATE, std::string("a\nb\nc\n\0", 7)},
        {"kept, terminated", TEXT_NULL_TERMINATE, input + std::string(1, '\0')},
    };
    // A text with no "\r" in it, its lines already ending in "\n".
    const std::string plain = "a\nb\n\nc";
    const TextCase plain_cases[] = {
        {"plain to LF", TEXT_LB_UNIX, plain},
        {"plain to CR LF", TEXT_LB_PC, "a\r\nb\r\n\r\nc"},
        {"plain to CR", TEXT_LB_MAC, "a\rb\r\rc"},
        {"plain to LF, terminated", TEXT_LB_UNIX | TEXT_NULL_TERMINATE, plain + std::string(1, '\0')},
    };
    // The text is copied because the file is opened over a writable pointer. ASSERT_EQ inside the
    // lambda leaves just the lambda, so one case that cannot open does not stop the others.
    auto read_as = [](const std::string &text, const TextCase &c) {
        std::string bytes = text;
        sysfile *f = nullptr;
        ASSERT_EQ(sysfile_openptrsize(bytes.data(), (sysfile_offset)bytes.size(), 0, &f), 0);
        ruv_handle h = sysmem_newhandle(0);
        EXPECT_EQ(sysfile_readtextfile(f, h, 0, c.flags), 0) << c.name;
        EXPECT_EQ(bytes_of(h), c.expected) << c.name;
        sysmem_freehandle(h);
        sysfile_close(f);
    };
    for (const TextCase &c : cases) read_as(input, c);
    for (const TextCase &c : plain_cases) read_as(plain, c);
}

TEST(SysfileText, WritingConvertsLineEndings)
{
    const std::string text = "a\r\nb\rc\n";
    // Just a flags value of 0 leaves the endings alone. Any other value converts, and without an
    // ending bit the result is LF, as the TEXT_NULL_TERMINATE case shows.
    const TextCase cases[] = {
        {"to CR", TEXT_LB_MAC, "a\rb\rc\r"},
        {"to CR LF", TEXT_LB_PC, "a\r\nb\r\nc\r\n"},
        {"to LF", TEXT_LB_UNIX, "a\nb\nc\n"},
        {"flags without an ending bit", TEXT_NULL_TERMINATE, "a\nb\nc\n"},
        {"as it is", 0, text},
    };
    for (const TextCase &c : cases) {
        // The handle ends in a zero byte, which is not written.
        ruv_handle source = handle_of(text + std::string(1, '\0'));
        // The old content is 25 bytes and the longest result 9, so each case also checks that
        // writing a text cuts away what was there.
        ruv_handle out = handle_of("a much longer old content");
        sysfile *f = nullptr;
        ASSERT_EQ(sysfile_openhandle(out, SYSFILE_WRITEABLE | SYSFILE_RESIZEABLE, &f), 0);
        EXPECT_EQ(sysfile_writetextfile(f, source, c.flags), 0) << c.name;
        // The size is taken before the close, which shows that sysfile_writetextfile itself set
        // the new end and not the trimming done by close.
        sysfile_offset size = 0;
        sysfile_geteof_64(f, &size);
        EXPECT_EQ(size, (sysfile_offset)c.expected.size()) << c.name;
        sysfile_close(f);
        EXPECT_EQ(bytes_of(out), c.expected) << c.name;
        sysmem_freehandle(out);
        sysmem_freehandle(source);
    }
}

TEST(SysfileText, LongTextCrossesBlockBoundaries)
{
    std::string text;
    // 3000 lines of 6 bytes make 18000 bytes, and 15000 once each CR LF has become LF, so both
    // directions need more than a small buffer.
    for (int i = 0; i < 3000; i++) text += "line\r\n";
    std::string expected;
    for (int i = 0; i < 3000; i++) expected += "line\n";
    sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(text.data(), (sysfile_offset)text.size(), 0, &f), 0);
    ruv_handle h = sysmem_newhandle(0);
    ASSERT_EQ(sysfile_readtextfile(f, h, 10, TEXT_LB_UNIX), 0);  // the maximum does not cut converted text
    EXPECT_EQ(bytes_of(h), expected);
    sysfile_close(f);

    ruv_handle out = sysmem_newhandle(0);
    // Writing the LF text back with CR LF must restore the original input exactly. The handle was
    // read without TEXT_NULL_TERMINATE, so it has no zero byte at its end here.
    ASSERT_EQ(sysfile_openhandle(out, SYSFILE_WRITEABLE | SYSFILE_RESIZEABLE, &f), 0);
    ASSERT_EQ(sysfile_writetextfile(f, h, TEXT_LB_PC), 0);
    sysfile_close(f);
    EXPECT_EQ(bytes_of(out), text);
    sysmem_freehandle(out);
    sysmem_freehandle(h);
}

TEST(SysfileText, MaximumLimitsUnconvertedText)
{
    std::string text = "abcdefgh";
    sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(text.data(), 8, 0, &f), 0);
    ruv_handle h = sysmem_newhandle(0);
    // With no conversion asked for, the maximum 5 applies. It counts text only: the terminator
    // comes on top, so the handle holds 6 bytes.
    ASSERT_EQ(sysfile_readtextfile(f, h, 5, TEXT_NULL_TERMINATE), 0);
    EXPECT_EQ(bytes_of(h), std::string("abcde\0", 6));
    sysmem_freehandle(h);
    sysfile_close(f);
}

// expected is compared only when status is 0; for a refused text the handle's contents are left
// unchecked.
struct EncodingCase {
    const char *name;
    std::string bytes;
    long flags;
    ruv_err status;
    std::string expected;
};

TEST(SysfileText, ReadingBringsEncodingsToUtf8)
{
    // U+00E9 is the test character: C3 A9 in UTF-8, E9 in UTF-16 and 8E in Mac Roman. Byte order
    // marks are dropped unless TEXT_ENCODING_USE_FILE is given. Strings with zero bytes carry
    // explicit lengths. The mark before "a" is a separate literal because a hex escape would
    // otherwise take that letter as another digit.
    const EncodingCase cases[] = {
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBFh\xC3\xA9", 0, 0, "h\xC3\xA9"},
        {"byte order mark kept as it is", "\xEF\xBB\xBFhi", TEXT_ENCODING_USE_FILE, 0, "\xEF\xBB\xBFhi"},
        {"UTF-16LE", std::string("\xFF\xFEh\0\xE9\0", 6), 0, 0, "h\xC3\xA9"},
        {"UTF-16BE", std::string("\xFE\xFF\0h\0\xE9", 6), 0, 0, "h\xC3\xA9"},
        // Line endings of a two-byte encoding are converted as characters.
        {"UTF-16LE lines",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0\r\0",
                     12),
         TEXT_LB_UNIX, 0, "a\nb\n"},
        {"Mac Roman", "caf\x8E", 0, 0, "caf\xC3\xA9"},
        {"Mac Roman after a long plain run", "a plain line, then caf\x8E", TEXT_NULL_TERMINATE, 0,
         std::string("a plain line, then caf\xC3\xA9\0", 25)},
        {"binary", std::string("ab\0\0cd", 6), 0, -1, ""},
    };
    for (const EncodingCase &c : cases) {
        std::string bytes = c.bytes;
        sysfile *f = nullptr;
        ASSERT_EQ(sysfile_openptrsize(bytes.data(), (sysfile_offset)bytes.size(), 0, &f), 0);
        ruv_handle h = sysmem_newhandle(0);
        EXPECT_EQ(sysfile_readtextfile(f, h, 0, c.flags), c.status) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(bytes_of(h), c.expected) << c.name;
        }
        sysmem_freehandle(h);
        sysfile_close(f);
    }
}

TEST_F(FileFolder, TextFileRoundTripAndCut)
{
    // The old text is 23 bytes and the new one 8, so leftovers would show if the file were not
    // cut.
    write_file("doc.txt", "old old old old old old");
    sysfile *f = open("doc.txt", WRITE_PERM);
    ASSERT_NE(f, nullptr);
    ruv_handle h = handle_of(std::string("one\ntwo\n\0", 9));
    EXPECT_EQ(sysfile_writetextfile(f, h, 0), 0);
    sysfile_close(f);
    sysmem_freehandle(h);
    EXPECT_EQ(file_bytes("doc.txt"), "one\ntwo\n");

    f = open("doc.txt");
    h = sysmem_newhandle(0);
    // The 8 bytes read gain two CRs and a terminator, which gives 11.
    EXPECT_EQ(sysfile_readtextfile(f, h, 0, TEXT_LB_PC | TEXT_NULL_TERMINATE), 0);
    EXPECT_EQ(bytes_of(h), std::string("one\r\ntwo\r\n\0", 11));
    sysmem_freehandle(h);
    sysfile_close(f);
}

// A file read in blocks to its end: one byte under, at and over a block, and many.
TEST_F(FileFolder, TextFileReadWholeAcrossBlocks)
{
    for (size_t size : {4095u, 4096u, 4097u, 15000u}) {
        std::string text, expected;
        for (size_t i = 0; text.size() < size; ++i)
            text += i % 3 == 0 ? "c\r\n" : i % 3 == 1 ? "ab\r" : "d\n";
        // The loop stops at or past the wanted size, so this call cuts and does not pad. For 4095,
        // the text reaches 4096 and loses its last LF, ending in "d".
        text.resize(size, 'x');
        // The expected text is worked out independently: a CR followed by LF is skipped so that
        // the LF alone stands for the pair, and a lone CR becomes LF.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            expected += text[i] == '\r' ? '\n' : text[i];
        }
        write_file("long.txt", text);
        sysfile *f = open("long.txt");
        ASSERT_NE(f, nullptr);
        ruv_handle h = sysmem_newhandle(0);
        EXPECT_EQ(sysfile_readtextfile(f, h, 0, TEXT_LB_UNIX), 0) << size;
        EXPECT_EQ(bytes_of(h), expected) << size;
        sysmem_freehandle(h);
        sysfile_close(f);
    }
}

// ---------------------------------------------------------------------------
// Closing tells the attached object

std::vector<sysfile *> g_fclosed;

// Called with the attached object and the file being closed. It notes the pointer and does nothing
// with the file.
void *watcher_fclose(object *, sysfile *file)
{
    g_fclosed.push_back(file);
    return nullptr;
}

TEST(SysfileOwner, CloseTellsTheAttachedObject)
{
    // The class is kept in a static so that repeated runs of this test in one process register it
    // once.
    static ruvclass *c = nullptr;
    if (!c) {
        c = class_new("sysfile_watcher", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
        class_addmethod(c, reinterpret_cast<method>(watcher_fclose), "fclose", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
    }
    auto *watcher = static_cast<object *>(object_alloc(c));
    ASSERT_NE(watcher, nullptr);
    char bytes[2] = {'a', 'b'};
    sysfile *f = nullptr;
    ASSERT_EQ(sysfile_openptrsize(bytes, 2, 0, &f), 0);
    ASSERT_EQ(sysfile_setobject(f, watcher), 0);
    // The list is global, so entries from an earlier run must go before the close that is being
    // counted.
    g_fclosed.clear();
    EXPECT_EQ(sysfile_close(f), 0);
    // Exactly one call is expected, with this file's pointer. The pointer is only compared here;
    // the file itself is already closed.
    EXPECT_EQ(g_fclosed, std::vector<sysfile *>{f});
    // The watcher is freed after the close, because until then the file still refers to it and
    // calls it.
    object_free(watcher);
}

// ---------------------------------------------------------------------------
// The path layer's file operations

TEST_F(FileFolder, OpenAndCreateErrors)
{
    // The marker value shows that a failed open sets the pointer to null. System failures come
    // back as errno values, also kept in g_ruv_file_error, while an unusable path id or an empty
    // name gives -1.
    sysfile *f = reinterpret_cast<sysfile *>(1);
    EXPECT_EQ(path_opensysfile("missing.txt", id_, &f, READ_PERM), ENOENT);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(g_ruv_file_error, ENOENT);
    EXPECT_EQ(path_opensysfile("x.txt", PATH_NONE, &f, READ_PERM), -1);
    EXPECT_EQ(path_opensysfile("", id_, &f, READ_PERM), -1);
    fs::create_directory(root_ / "folder");
    EXPECT_EQ(path_opensysfile("folder", id_, &f, READ_PERM), EISDIR);
    std::string missing = (root_ / "nofolder" / "x.txt").string();
    EXPECT_EQ(path_createsysfile(missing.c_str(), id_, FILETYPE_TEXT, &f), ENOENT);
    EXPECT_EQ(f, nullptr);
}

TEST_F(FileFolder, NamesWithFoldersAndAbsoluteNames)
{
    fs::create_directories(root_ / "sub");
    write_file("sub/inner.txt", "inside");
    // A relative name holding folders is taken inside the folder when opening...
    sysfile *f = open("sub/inner.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_n(f, 20), "inside");
    sysfile_close(f);
    // ...and from the default path when creating.
    char previous[MAX_PATH_CHARS] = "";
    // The default path is shared by the whole process, so the old one is noted here and put back
    // once the create has been checked.
    bool had_default = path_topathname(PATH_DEFAULT, "", previous) == 0;
    ASSERT_EQ(path_setdefault(id_, 0), 0);
    sysfile *g = nullptr;
    short other = 0;
    fs::create_directories(root_ / "elsewhere");
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((root_ / "elsewhere").c_str(), &other, name), 0);
    // The id passed is that of "elsewhere", yet the file must appear under root_, the default
    // path. This shows that the id plays no part when a relative name with folders is created.
    ASSERT_EQ(path_createsysfile("sub/made.txt", other, FILETYPE_TEXT, &g), 0);
    sysfile_close(g);
    EXPECT_TRUE(fs::exists(root_ / "sub" / "made.txt"));
    if (had_default) {
        short before = 0;
        path_frompathname(previous, &before, name);
        path_setdefault(before, 0);
    }
    // An absolute name stands as it is.
    std::string absolute = (root_ / "abs.txt").string();
    // PATH_NONE is accepted here because the absolute name needs no folder; with a bare name,
    // opening refuses it.
    ASSERT_EQ(path_createsysfile(absolute.c_str(), PATH_NONE, FILETYPE_TEXT, &g), 0);
    sysfile_close(g);
    EXPECT_TRUE(fs::exists(root_ / "abs.txt"));
}

TEST_F(FileFolder, CreatedFilesRecordTheirType)
{
    sysfile *f = create("doc.json", FILETYPE_JSON);
    sysfile_close(f);
    // A type of 0 means that no record was found. For a file created with a type, the test takes
    // this as a file system without user attributes and skips.
    long type = path_getfiletypecode("doc.json", id_);
    if (type == 0) GTEST_SKIP() << "the file system keeps no user attributes";
    EXPECT_EQ(type, (long)FILETYPE_JSON);
    // This global switch turns type records off. It is reset right after the create, before any
    // check, so that later tests record types again.
    g_ruv_notypeinfo = 1;
    f = create("plain.json", FILETYPE_JSON);
    g_ruv_notypeinfo = 0;
    sysfile_close(f);
    EXPECT_EQ(path_getfiletypecode("plain.json", id_), 0);
}

TEST_F(FileFolder, DeleteFile)
{
    write_file("gone.txt", "x");
    EXPECT_EQ(path_deletefile("gone.txt", id_), 0);
    EXPECT_FALSE(fs::exists(root_ / "gone.txt"));
    // A missing file gives -1 here, not the ENOENT that opening one returns.
    EXPECT_EQ(path_deletefile("gone.txt", id_), -1);
    EXPECT_EQ(path_deletefile("gone.txt", PATH_NONE), -1);
    fs::create_directory(root_ / "dir");
    // Even an empty folder is refused and must still exist afterwards.
    EXPECT_EQ(path_deletefile("dir", id_), -1);
    EXPECT_TRUE(fs::exists(root_ / "dir"));
}

TEST_F(FileFolder, OverwriteReplacesTheTarget)
{
    write_file("doc.txt", "old");
    // The target gets mode 0640, which a new file does not usually have, so the check below can
    // tell that the target's permissions were kept and not those of the temporary file.
    fs::permissions(root_ / "doc.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_file("doc.txt.tmp", "new");
    ConsoleCapture cap;
    EXPECT_EQ(path_overwritefile("doc.txt.tmp", id_, "doc.txt", FILETYPE_TEXT), 0);
    EXPECT_EQ(file_bytes("doc.txt"), "new");
    EXPECT_FALSE(fs::exists(root_ / "doc.txt.tmp"));
    EXPECT_EQ(fs::status(root_ / "doc.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Equal names do nothing; a missing target is made.
    EXPECT_EQ(path_overwritefile("doc.txt", id_, "doc.txt", FILETYPE_TEXT), 0);
    write_file("fresh.tmp", "fresh");
    EXPECT_EQ(path_overwritefile("fresh.tmp", id_, "fresh.txt", FILETYPE_TEXT), 0);
    EXPECT_EQ(file_bytes("fresh.txt"), "fresh");
    EXPECT_TRUE(cap.texts().empty());
}

TEST_F(FileFolder, OverwriteFailuresLeaveTheOldFileAndSaySo)
{
    ConsoleCapture cap;
    write_file("doc.txt", "old");
    // The two calls differ only in whether the target exists, and the message follows that:
    // "renaming" for doc.txt, "creating" for new.txt. Both report ENOENT, which is the 2 in the
    // texts.
    EXPECT_EQ(path_overwritefile("missing.tmp", id_, "doc.txt", FILETYPE_TEXT), ENOENT);
    EXPECT_EQ(path_overwritefile("missing.tmp", id_, "new.txt", FILETYPE_TEXT), ENOENT);
    EXPECT_EQ(file_bytes("doc.txt"), "old");
    // Root passes permission checks, so the read-only case runs for other users only, and the
    // expected list of messages is one shorter for root.
    if (geteuid() != 0) {
        write_file("locked.txt", "locked");
        write_file("locked.tmp", "new");
        fs::permissions(root_ / "locked.txt", fs::perms::owner_read);
        // A plain rename needs write access to the folder, not to the file it replaces, so the
        // system would allow this one. EACCES must therefore come from a check of the target's own
        // permissions.
        EXPECT_EQ(path_overwritefile("locked.tmp", id_, "locked.txt", FILETYPE_TEXT), EACCES);
        EXPECT_EQ(file_bytes("locked.txt"), "locked");
        EXPECT_EQ(cap.texts(POST_KIND_ERROR), (std::vector<std::string>{"doc.txt: error 2 renaming file",
                                                                        "new.txt: error 2 creating file",
                                                                        "locked.txt: file is read-only"}));
    } else {
        EXPECT_EQ(cap.texts(POST_KIND_ERROR), (std::vector<std::string>{"doc.txt: error 2 renaming file",
                                                                        "new.txt: error 2 creating file"}));
    }
}

TEST(PathExistingFile, RememberedUntilForgotten)
{
    char name[MAX_PATH_CHARS];
    short path = 0;
    path_setexistingfile("doc.ruvpat", -3);
    ASSERT_EQ(path_getexistingfile(name, &path), 0);
    EXPECT_STREQ(name, "doc.ruvpat");
    EXPECT_EQ(path, -3);
    // Storing an empty name forgets the file, and the next query answers -1.
    path_setexistingfile("", 0);
    EXPECT_EQ(path_getexistingfile(name, &path), -1);
}

}  // namespace
