// Tests of message files: the binary form byte for byte (tags, sizes, symbol numbering),
// round trips of every atom kind, damaged binary files (each refused with its console
// line and the binbuf left as it was), the text form with its line feeds, the safe save
// that never clobbers a neighbouring file, the fast loads, and reading text whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "outlet_test_support.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace outlet_test;

namespace {

using ruvtest::adollar;
using ruvtest::adollsym;
using ruvtest::asep;
using ruvtest::binbuf_from_text;
using ruvtest::scratch_folder;

using Bytes = std::vector<unsigned char>;

// Nine significant digits are enough to tell any two single-precision floats apart, so a changed
// value cannot hide behind rounding.
std::string describe(const atom &a)
{
    return ruvtest::describe_atom(a, "%.9g");
}

// Turns the contents into strings such as "S:keep", "I:1" or ";", so that two binbufs can be
// compared and a mismatch can be read in the test output.
std::vector<std::string> described(binbuf *b)
{
    std::vector<std::string> out;
    // Both cursors start at zero and have to be kept between calls, since binbuf_getatom moves
    // them on; the loop ends at its first non-zero answer.
    long ti = 0, vc = 0;
    atom a{};
    while (binbuf_getatom(b, &ti, &vc, &a) == 0) out.push_back(describe(a));
    return out;
}

// The caller owns the binbuf and frees it with object_free.
binbuf *with_atoms(const std::vector<atom> &atoms)
{
    binbuf *b = binbuf_new();
    if (!atoms.empty()) binbuf_insq(b, static_cast<long>(atoms.size()), atoms.data(), 0, 0);
    return b;
}

// Gives each test a scratch folder of its own, known in two ways: root_ for direct access with the
// standard library, and path_ for the functions under test. Files can thus be made or checked
// without relying on the code being tested.
class MessageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-binbuf-file-test");
        ASSERT_FALSE(root_.empty());
        char name[MAX_FILENAME_CHARS];
        // Turns the folder's name into the id that the file functions take. The name buffer has to
        // be supplied, but its contents are not used.
        ASSERT_EQ(path_frompathname(root_.c_str(), &path_, name), 0);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not disturb the teardown.
        fs::remove_all(root_, ec);
    }

    void write_bytes(const std::string &name, const Bytes &bytes)
    {
        // Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
        // statement, so the file is complete before a test reads it.
        std::ofstream(root_ / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write_file(const std::string &name, const std::string &text) { std::ofstream(root_ / name) << text; }
    Bytes file_bytes(const std::string &name)
    {
        std::ifstream in(root_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> folder() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
        // A directory iterator has no fixed order, so the names are sorted to make the comparison
        // stable.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Saves the atoms in binary form and returns the raw bytes. The file name is always the same,
    // so a later call replaces the earlier file.
    Bytes written(const std::vector<atom> &atoms)
    {
        binbuf *b = with_atoms(atoms);
        // This has to be an EXPECT: the fatal ASSERT forms return without a value and do not
        // compile in a function that returns something.
        EXPECT_EQ(binbuf_write(b, "out.rvb", path_, 1), 0);
        object_free(b);
        return file_bytes("out.rvb");
    }

    fs::path root_;
    short path_ = 0;
};

// Puts the four header bytes of the binary form in front. Taking ints lets the tests write
// character and hex literals side by side without narrowing errors.
Bytes header_and(std::initializer_list<int> rest)
{
    Bytes b = {2, 0, 0, 0};
    for (int v : rest) b.push_back(static_cast<unsigned char>(v));
    return b;
}

}  // namespace

// An atom starts with a tag byte whose high half is the kind; the low half holds a small value or
// the number of bytes that follow. A symbol's text is stored at its first use and later uses give
// its index.
TEST_F(MessageFiles, BinaryFormByteForByte)
{
    const Bytes got = written(
        {asym("foo"), along(1), asym("foo"), along(300), along(-2), along(70000), asep(atomtype_semi)});
    // "foo" is stored with its text as symbol 0, so its second use is the bare 0x70. The integer 1
    // fits in its tag, 0x51. 300 is 0x012C and takes two bytes, low byte first; 70000 is
    // 0x00011170 and takes four.
    EXPECT_EQ(got, header_and({0x70, 'f', 'o', 'o', 0, 0x51, 0x70, 0x12, 0x2C, 0x01, 0x12, 0xFE, 0xFF, 0x14,
                               0x70, 0x11, 0x01, 0x00, 0xA0}));

    // Floats are stored at single precision: 0.1 is 0x3DCCCCCD, written low byte first after a tag
    // announcing four bytes.
    EXPECT_EQ(written({afloat(0.1)}), header_and({0x24, 0xCD, 0xCC, 0xCC, 0x3D}));
    // 255 fits in one byte because that form is unsigned. Negative numbers therefore take two
    // bytes or more, and -40000, being below -32768, takes four.
    EXPECT_EQ(written({asep(atomtype_comma), adollar(3), along(255), along(-40000)}),
              header_and({0xB0, 0xC3, 0x11, 0xFF, 0x14, 0xC0, 0x63, 0xFF, 0xFF}));
    // Dollar-symbols share the symbols' numbering.
    EXPECT_EQ(written({asym("a"), adollsym("1a"), adollsym("1a"), asym("a")}),
              header_and({0x70, 'a', 0, 0x91, '1', 'a', 0, 0x91, 0x70}));

    // The 17th distinct symbol takes one index byte, the 257th two.
    std::vector<atom> many;
    // Makes symbols with the indexes 0 to 256, which crosses both limits: 15 is the largest index
    // that fits in a tag, and 255 the largest that fits in one byte.
    for (int i = 0; i < 257; ++i) many.push_back(asym(("s" + std::to_string(i)).c_str()));
    const Bytes big = written(many);
    // Finds a symbol's text and returns the three bytes before it. The closing zero is part of the
    // search, so that "s1" would not match inside "s16". With a one-byte index the first of the
    // three belongs to the previous symbol, which is why s16 is checked from the second byte on.
    auto tag_of = [&](const std::string &text) {
        const std::string needle = text + std::string(1, '\0');
        auto it = std::search(big.begin(), big.end(), needle.begin(), needle.end());
        return Bytes(it - 3, it);
    };
    EXPECT_EQ(tag_of("s16")[1], 0x31);
    EXPECT_EQ(tag_of("s16")[2], 16);
    // Index 256 is 0x0100, stored low byte first after a tag announcing two bytes.
    EXPECT_EQ(tag_of("s256"), (Bytes{0x32, 0x00, 0x01}));
}

TEST_F(MessageFiles, BinaryRoundTrip)
{
    // The integers sit on both sides of the points where the stored size changes: 15 and 16, 255
    // and 256, 32767 and 32768, -32768 and -32769. The symbols include a repeated one, an empty
    // one, one with separators in its text and one outside ASCII.
    const std::vector<atom> atoms = {asym("hello"),
                                     along(0),
                                     along(15),
                                     along(16),
                                     along(255),
                                     along(256),
                                     along(32767),
                                     along(32768),
                                     along(-1),
                                     along(-32768),
                                     along(-32769),
                                     along(2147483647),
                                     afloat(2.5),
                                     afloat(-0.125),
                                     adollar(1),
                                     adollar(9),
                                     adollsym("2x"),
                                     asym("hello"),
                                     asym(""),
                                     asym("a b;c"),
                                     asep(atomtype_comma),
                                     asep(atomtype_semi),
                                     asym("\xc3\xa9t\xc3\xa9")};
    binbuf *b = with_atoms(atoms);
    const std::vector<std::string> want = described(b);
    ASSERT_EQ(binbuf_write(b, "round", path_, 1), 0);
    binbuf *back = binbuf_new();
    ASSERT_EQ(binbuf_read(back, "round", path_, 1), 0);
    EXPECT_EQ(described(back), want);

    // Floats come back at single precision; big integers as their low 32 bits.
    ConsoleCapture cap;
    // 2 to the power 31 is one more than a signed 32-bit integer can hold. Its low 32 bits read
    // back as a signed number give -2147483648.
    binbuf *odd = with_atoms({afloat(0.1), along(atom_long(1) << 31)});
    // The value that does not fit brings a warning, yet the save still counts as successful.
    ASSERT_EQ(binbuf_write(odd, "odd", path_, 1), 0);
    EXPECT_EQ(cap.texts(2), Texts{"bf_putatom: atom contains value too big for binbuf!"});
    // back still holds the atoms of the first round trip. Reading replaces them, so the first atom
    // fetched below is the float.
    ASSERT_EQ(binbuf_read(back, "odd", path_, 1), 0);
    long ti = 0, vc = 0;
    atom a{};
    ASSERT_EQ(binbuf_getatom(back, &ti, &vc, &a), 0);
    // Exact comparison is right here: widening 0.1f to double loses nothing, and the result
    // differs from the double 0.1.
    EXPECT_EQ(a.value.v_float, static_cast<double>(0.1f));
    ASSERT_EQ(binbuf_getatom(back, &ti, &vc, &a), 0);
    EXPECT_EQ(a.value.v_long, -(atom_long(1) << 31));
    for (binbuf *x : {b, back, odd}) object_free(x);
}

// Reading is all or nothing. Several cases have good atoms before the damage, and none of these
// may reach the binbuf, which keeps its old contents.
TEST_F(MessageFiles, DamagedBinaryFilesAreRefused)
{
    // The expected answer differs by case: -1 for a bad magic number and 1 for the rest. A leading
    // "!" marks an error line that comes without the file name in front.
    struct Case {
        const char *what;
        Bytes bytes;
        short result;
        std::string error;  // after "<file name>: " unless it starts with "!"
    };
    const std::vector<Case> cases = {
        {"older form", {0, 0, 0, 1, 5}, 1, "can't read old format files"},
        {"bad magic", {4, 0, 0, 0, 0x51}, -1, "bad magic number"},
        {"short header", {2, 0, 0}, 1, "error -39 reading file"},
        {"cut integer", header_and({0x51, 0x12, 0x2C}), 1, "file ends in the middle of an atom"},
        {"cut float", header_and({0x24, 0xCD, 0xCC}), 1, "file ends in the middle of an atom"},
        {"cut symbol text", header_and({0x70, 'f', 'o'}), 1, "file ends in the middle of an atom"},
        {"cut index", header_and({0x70, 'a', 0, 0x32, 0x01}), 1, "file ends in the middle of an atom"},
        {"index before any symbol", header_and({0x71}), 1,
         "symbol index 1 used before its symbol was stored"},
        {"index beyond the symbols", header_and({0x70, 'a', 0, 0x31, 0x05}), 1,
         "symbol index 5 used before its symbol was stored"},
        {"negative index", header_and({0x70, 'a', 0, 0x34, 0xFF, 0xFF, 0xFF, 0xFF}), 1,
         "symbol index -1 used before its symbol was stored"},
        {"unknown tag", header_and({0x51, 0x40}), 1, "!bad file byte 64"},
        {"bad size", header_and({0x13, 1, 2, 3}), 1, "!bf_getlong: data size error 3"},
        {"bad float size", header_and({0x22, 1, 2}), 1, "!unknown floating-point size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("damaged", c.bytes);
        // Starts with known contents, so that a partly applied read would be noticed.
        binbuf *b = binbuf_from_text("keep me;");
        ConsoleCapture cap;
        EXPECT_EQ(binbuf_read(b, "damaged", path_, 1), c.result);
        // Either drops the "!" marker or puts the file name in front, giving the full console
        // line.
        const std::string expected = c.error[0] == '!' ? c.error.substr(1) : "damaged: " + c.error;
        EXPECT_EQ(cap.texts(1), Texts{expected});
        EXPECT_EQ(described(b), (std::vector<std::string>{"S:keep", "S:me", ";"}));
        object_free(b);
    }

    ConsoleCapture cap;
    binbuf *b = binbuf_new();
    EXPECT_EQ(binbuf_read(b, "missing", path_, 1), 1);
    // The number depends on the platform, so it is taken from the global that the failed call set
    // and then looked for in the message.
    const long code = g_ruv_file_error;
    EXPECT_NE(code, 0);
    EXPECT_EQ(cap.texts(1), Texts{"missing: error " + std::to_string(code) + " opening file"});
    object_free(b);
}

// The size is checked before anything is loaded. The limit applies to both forms of binbuf_read,
// to readtohandle and to bf_fastload.
TEST_F(MessageFiles, OversizedFilesAreRefusedUnread)
{
    // A sparse file: large on paper, nothing on disk.
    std::ofstream(root_ / "huge").put('\x02');
    // One byte over the limit is the smallest size that has to be refused. Resizing extends the
    // file without writing its contents.
    fs::resize_file(root_ / "huge", static_cast<uintmax_t>(BINBUF_FILE_MAXSIZE) + 1);
    const std::string message =
        "huge: file too large (more than " + std::to_string(BINBUF_FILE_MAXSIZE) + " bytes)";
    binbuf *b = binbuf_from_text("keep;");
    for (short binary : {1, 0}) {
        ConsoleCapture cap;
        // The test asks just for a non-zero answer, as the failure code may differ between the
        // binary and the text form.
        EXPECT_NE(binbuf_read(b, "huge", path_, binary), 0);
        EXPECT_EQ(cap.texts(1), Texts{message});
        EXPECT_EQ(described(b), (std::vector<std::string>{"S:keep", ";"}));
    }
    ConsoleCapture cap;
    ruv_handle h = nullptr;
    long size = 0;
    EXPECT_EQ(readtohandle("huge", path_, &h, &size), 1);
    // bf_fastload words its message differently, so the last check expects two different lines for
    // the same file.
    EXPECT_EQ(bf_fastload("huge", path_, 1, 0, nullptr), nullptr);
    EXPECT_EQ(cap.texts(1), (Texts{message, "huge: can't read, file too large (more than " +
                                                std::to_string(BINBUF_FILE_MAXSIZE) + " bytes)"}));
    object_free(b);
}

// Saving as text ends the line after each semicolon, and reading it back gives the same atoms.
TEST_F(MessageFiles, TextForm)
{
    binbuf *b = binbuf_from_text("a b; c;");
    ASSERT_EQ(binbuf_write(b, "lines.txt", path_, 0), 0);
    const Bytes bytes = file_bytes("lines.txt");
    // The line feed takes the place of the space after the semicolon: "a b; c;" becomes two lines.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a b;\nc;\n");
    EXPECT_EQ(path_getfiletypecode("lines.txt", path_), static_cast<long>(FILETYPE_TEXT));

    binbuf *back = binbuf_from_text("old;");
    ASSERT_EQ(binbuf_read(back, "lines.txt", path_, 0), 0);
    EXPECT_EQ(described(back), described(b));

    // Carriage returns count as white space and leave no trace in the atoms. The quotes join two
    // words into one symbol and are not part of it.
    write_file("crlf.txt", "x 1;\r\ny \"two words\";\r\n");
    ASSERT_EQ(binbuf_read(back, "crlf.txt", path_, 0), 0);
    EXPECT_EQ(described(back), (std::vector<std::string>{"S:x", "I:1", ";", "S:y", "S:two words", ";"}));

    ConsoleCapture cap;
    EXPECT_EQ(binbuf_read(back, "absent.txt", path_, 0), -1);
    ASSERT_EQ(cap.texts(1).size(), 1u);
    // Only the start of the line is compared, because the error number after it depends on the
    // platform.
    EXPECT_EQ(cap.texts(1)[0].rfind("absent.txt: can't load, error ", 0), 0u) << cap.texts(1)[0];
    // The six atoms from crlf.txt are still there: a failed text read leaves the binbuf alone too.
    EXPECT_EQ(described(back).size(), 6u);
    object_free(b);
    object_free(back);
}

TEST_F(MessageFiles, SavingReplacesOnlyTheTargetFile)
{
    // Files that a temporary name could collide with stay as they were.
    write_file("data1", "neighbour one");
    write_file("data2", "neighbour two");
    write_file("data", "old contents");
    binbuf *b = binbuf_from_text("new contents;");
    // Both forms are saved over the same name, so the second round also replaces a file written by
    // the first.
    for (short binary : {1, 0}) {
        ASSERT_EQ(binbuf_write(b, "data", path_, binary), 0);
        // Listing the whole folder also shows that no temporary file is left behind after a save.
        EXPECT_EQ(folder(), (std::vector<std::string>{"data", "data1", "data2"}));
        const Bytes n1 = file_bytes("data1"), n2 = file_bytes("data2");
        EXPECT_EQ(std::string(n1.begin(), n1.end()), "neighbour one");
        EXPECT_EQ(std::string(n2.begin(), n2.end()), "neighbour two");
        binbuf *back = binbuf_new();
        ASSERT_EQ(binbuf_read(back, "data", path_, binary), 0);
        EXPECT_EQ(described(back), described(b));
        object_free(back);
    }
    object_free(b);

    // A folder that cannot be written leaves no file behind and says so.
    ConsoleCapture cap;
    binbuf *c = binbuf_from_text("x;");
    // The folder "sub" was never made, so the file cannot be created. The answer is 1, with a
    // single error line.
    EXPECT_EQ(binbuf_write(c, "sub/none", path_, 1), 1);
    EXPECT_EQ(cap.texts(1).size(), 1u);
    object_free(c);
}

// Fast loading runs a saved binary file as messages straight away. The same bytes are then run
// from memory, and both ways have to make the same calls.
TEST_F(MessageFiles, FastLoadsEvaluate)
{
    Objects objs;
    Rec *r = objs.make("binfile_rec", M_INT | M_LIST | M_ANYTHING, "r");
    symbol *bound = gensym("binfile_test_r");
    // The symbol is shared by the whole process, so its old value is kept and put back at the end
    // of the test.
    void *old = bound->thing;
    bound->thing = r;

    binbuf *b = binbuf_from_text("binfile_test_r hello $1; binfile_test_r 3;");
    ASSERT_EQ(binbuf_write(b, "fast", path_, 1), 0);
    object_free(b);
    // Element 0 is passed over, so $1 in the saved text becomes "there".
    const atom args[] = {along(0), asym("there")};
    bf_fastload("fast", path_, 1, 2, const_cast<atom *>(args));
    EXPECT_EQ(calls(), (Texts{"r anything hello there", "r int 3"}));

    calls().clear();
    const Bytes bytes = file_bytes("fast");
    ruv_handle h = sysmem_newhandle(static_cast<long>(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // The handle still belongs to the caller afterwards: it is used again below and then freed
    // here.
    bf_singlefast(h, static_cast<long>(bytes.size()), 2, const_cast<atom *>(args));
    EXPECT_EQ(calls(), (Texts{"r anything hello there", "r int 3"}));

    // Damaged input evaluates nothing.
    calls().clear();
    {
        ConsoleCapture cap;
        // Eight bytes cover the header, the first symbol's tag and three letters of its name, so
        // the block ends inside an atom. A block in memory has no file name, hence the "message
        // block" in the error line.
        EXPECT_EQ(bf_singlefast(h, 8, 2, const_cast<atom *>(args)), nullptr);
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(cap.texts(1), Texts{"message block: file ends in the middle of an atom"});
    }
    sysmem_freehandle(h);
    {
        ConsoleCapture cap;
        // The first header byte is wrong while the atom after it would be valid, so the refusal
        // has to come from the header.
        write_bytes("badhead", {9, 0, 0, 0, 0x51});
        EXPECT_EQ(bf_fastload("badhead", path_, 1, 0, nullptr), nullptr);
        EXPECT_EQ(cap.texts(1), Texts{"badhead: can't open, bad header."});
        cap.clear();
        EXPECT_EQ(bf_fastload("nothere", path_, 1, 0, nullptr), nullptr);
        EXPECT_EQ(cap.texts(1), Texts{"nothere: can't open, error " + std::to_string(g_ruv_file_error)});
    }
    EXPECT_TRUE(calls().empty());

    // Starts at a value that is neither answer, to show that the call really sets it.
    long isnew = -1;
    EXPECT_EQ(bf_newformat("fast", path_, &isnew), 0);
    EXPECT_EQ(isnew, 1);
    write_bytes("older", {0, 0, 0, 1});
    // An old file is not an error: the call answers 0 for both files and tells them apart through
    // isnew.
    EXPECT_EQ(bf_newformat("older", path_, &isnew), 0);
    EXPECT_EQ(isnew, 0);
    bound->thing = old;
}

// Line ends of the three usual kinds come out as single line feeds, and the size handed back is
// that of the converted text.
TEST_F(MessageFiles, ReadToHandle)
{
    write_file("text.txt", "one\r\ntwo\rthree\n");
    ruv_handle h = nullptr;
    long size = 0;
    ASSERT_EQ(readtohandle("text.txt", path_, &h, &size), 0);
    // The string is built from the returned size, 14 here, and does not rely on a closing zero in
    // the block.
    EXPECT_EQ(std::string(*h, static_cast<size_t>(size)), "one\ntwo\nthree\n");
    sysmem_freehandle(h);

    ConsoleCapture cap;
    // The handle of the first read was freed just above. After a failed read nothing is freed.
    EXPECT_EQ(readtohandle("none.txt", path_, &h, &size), 1);
    EXPECT_EQ(cap.texts(1), Texts{"none.txt: can't open"});
}
