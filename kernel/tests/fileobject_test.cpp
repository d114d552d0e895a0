// The file object: typed writes and reads in each byte order (a table of values and
// the bytes they make), lines with any line break, short reads at the end of a file,
// the attributes' accepted values, and a file that cannot be opened.
#include "ruv/fileobject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_files.h"

namespace {

using ruvtest::parse_atoms;

// The tests work on the object from outside, through its registered name, its messages and its
// attributes. The fixture owns the objects it opens and the folder their files are in.
class FileObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::path(getenv("HOME")) / "obfile";
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // Objects go first, so that no file of the folder is still open when the folder is
        // removed.
        for (object *o : made_) object_free(o);
        std::filesystem::remove_all(folder_);
    }

    std::string file(const char *name) { return (folder_ / name).string(); }

    // The text is parsed into atoms: the path, then optionally the access, then file types.
    // Without an access the file is opened for reading. The object goes into made_, so a test need
    // not free it.
    object *open(const std::string &args)
    {
        std::vector<atom> atoms = parse_atoms(args);
        auto *x = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("obfile"),
                                                         static_cast<long>(atoms.size()), atoms.data()));
        EXPECT_NE(x, nullptr);
        if (x) made_.push_back(x);
        return x;
    }

    // Freeing the object closes its file, which a test needs before it looks at the written bytes.
    // The pointer leaves made_ too, or TearDown would free it again.
    void close(object *x)
    {
        object_free(x);
        made_.erase(std::remove(made_.begin(), made_.end(), x), made_.end());
    }

    // Sends the message; the result atom (type 0 when there was none).
    atom call(object *x, const std::string &message)
    {
        // The first atom is the message name and the rest are its arguments, hence the size less
        // one and the pointer moved on by one.
        std::vector<atom> atoms = parse_atoms(message);
        // Zeroed first, so a method that sets no result leaves type 0 and not a stray value.
        atom rv{};
        object_method_typed(x, atom_getsym(&atoms[0]), static_cast<long>(atoms.size()) - 1, atoms.data() + 1,
                            &rv);
        return rv;
    }

    // The atoms of an atom-array result as text (and frees the array).
    std::string items(atom rv)
    {
        // Keeps "no result" apart from an empty array, which gives an empty string. The read at
        // the end of a file depends on that difference.
        if (!atomisatomarray(&rv)) return "<none>";
        auto *a = static_cast<atomarray *>(atom_getobj(&rv));
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(a, &ac, &av);
        std::string s;
        for (long i = 0; i < ac; i++) s += (i ? " " : "") + std::string(atom_string(av + i));
        // Freed only after its atoms have been turned into text, since av points into the array.
        object_free(a);
        return s;
    }

    std::string bytes(const char *name)
    {
        std::string raw = ruvtest::read_file(folder_ / name), hex;
        char b[4];
        // The unsigned type matters: a signed 0xff would be widened to a negative int and print as
        // ffffffff instead of ff.
        for (unsigned char c : raw) {
            snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
        return hex;
    }

    void put(const char *name, const std::string &content) { ruvtest::write_file(folder_ / name, content); }

    std::filesystem::path folder_;
    std::vector<object *> made_;
};

TEST_F(FileObjectTest, ByteOrderTable)
{
    // One row is a round trip: write the message in the given order, compare the file's bytes,
    // read them back in the same order. 258 is 0x0102, so big gives 0102 and little 0201; 16909060
    // is 0x01020304, so little gives 04030201.
    const struct {
        const char *order;
        const char *write;
        const char *hex;
        const char *read;
        const char *back;
    } cases[] = {
        {"big", "writeint16 258", "0102", "readint16 1", "258"},
        {"little", "writeint16 258", "0201", "readint16 1", "258"},
        {"big", "writeint16 -2", "fffe", "readint16 1", "-2"},
        {"big", "writeint32 1 -1", "00000001ffffffff", "readint32 2", "1 -1"},
        {"little", "writeint32 16909060", "04030201", "readint32 1", "16909060"},
        {"big", "writefloat32 1.", "3f800000", "readfloat32 1", "1.00"},
        {"little", "writefloat32 1.", "0000803f", "readfloat32 1", "1.00"},
        {"big", "writefloat64 -2.", "c000000000000000", "readfloat64 1", "-2.00"},
        {"little", "writefloat64 0.5", "000000000000e03f", "readfloat64 1", "0.50"},
    };
    for (const auto &c : cases) {
        std::string name = "order.bin";
        // The rows share one file name and differ in length, so the old file is removed to keep
        // bytes of a longer row from showing up in a shorter one.
        std::remove(file("order.bin").c_str());
        object *w = open(file("order.bin") + " write");
        ASSERT_EQ(object_attr_getlong(w, gensym("isopen")), 1) << c.write;
        // The order is set after the file is opened and holds for the writes that follow.
        object_attr_setsym(w, gensym("byteorder"), gensym(c.order));
        call(w, c.write);
        close(w);
        EXPECT_EQ(bytes("order.bin"), c.hex) << c.order << " " << c.write;
        // A new object that knows nothing of the order used for writing, so it has to be told
        // again.
        object *r = open(file("order.bin"));
        object_attr_setsym(r, gensym("byteorder"), gensym(c.order));
        EXPECT_EQ(items(call(r, c.read)), c.back) << c.order << " " << c.read;
        close(r);
    }
}

TEST_F(FileObjectTest, ReadlineEndsAtAnyLineBreak)
{
    put("lines.txt", "ab\r\ncd\ref\n\ngh");
    object *x = open(file("lines.txt"));
    std::vector<std::string> got;
    // Eight tries for five lines: the loop normally ends at the first result that is not a symbol,
    // and the limit stops it if readline never runs out.
    for (int i = 0; i < 8; i++) {
        atom rv = call(x, "readline");
        if (atom_gettype(&rv) != atomtype_sym) break;
        got.push_back(atom_getsym(&rv)->name);
    }
    // "\r\n" counts as one break, or an empty line would follow "ab". The two "\n" in a row do
    // give an empty line, and "gh" needs no break at its end.
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "cd", "ef", "", "gh"}));

    // A maximum shorter than the line gives that much, and the rest follows.
    put("long.txt", "abcdef\nx");
    object *y = open(file("long.txt"));
    EXPECT_EQ(std::string(atom_getsym(&(const atom &)call(y, "readline 4"))->name), "abcd");
    // The second read stops at the line break after two characters, though four were allowed.
    EXPECT_EQ(std::string(atom_getsym(&(const atom &)call(y, "readline 4"))->name), "ef");
    atom none = call(y, "readline 0");
    EXPECT_EQ(atom_gettype(&none), atomtype_none);
}

TEST_F(FileObjectTest, ShortReadsAndCharacters)
{
    // The length is given because the last byte is zero and would otherwise be lost.
    put("four.bin", std::string("\x01\x02\x41\x00", 4));
    object *x = open(file("four.bin"));
    EXPECT_EQ(items(call(x, "readbytes 10")), "1 2 65 0");
    // Moves back to the third byte, so two bytes are left for the five characters asked for next.
    object_attr_setlong(x, gensym("position"), 2);
    EXPECT_EQ(object_attr_getlong(x, gensym("position")), 2);
    atom chars = call(x, "readchars 5");
    ASSERT_TRUE(atomisatomarray(&chars));
    auto *a = static_cast<atomarray *>(atom_getobj(&chars));
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(a, &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av), gensym("A"));
    EXPECT_EQ(atom_getsym(av + 1), ps_) << "the zero byte is the empty symbol";
    object_free(a);
    // The attribute gives the length of the file in bytes, not a flag for having reached the end.
    EXPECT_EQ(object_attr_getlong(x, gensym("eof")), 4);
    // At the end of an open file the result is an empty array, while a closed file gives no result
    // at all.
    EXPECT_EQ(items(call(x, "readint32 3")), "") << "nothing left";
    object_attr_setlong(x, gensym("position"), 0);
    object_attr_setsym(x, gensym("byteorder"), gensym("little"));
    // In little order 01 02 is 0x0201, or 513, and 41 00 is 0x0041, or 65. The third value has no
    // bytes left and is left out.
    EXPECT_EQ(items(call(x, "readint16 3")), "513 65");
}

TEST_F(FileObjectTest, WritesOfTextAndLineBreaks)
{
    object *x = open(file("text.txt") + " write");
    object_attr_setsym(x, gensym("linebreak"), gensym("dos"));
    atom n = call(x, "writeline hello");
    // The count covers the text alone, not the two bytes of the line break.
    EXPECT_EQ(atom_getlong(&n), 5);
    object_attr_setsym(x, gensym("linebreak"), gensym("mac"));
    call(x, "writeline a");
    object_attr_setsym(x, gensym("linebreak"), gensym("whatever"));
    // A word that is not accepted falls back to native, so the earlier mac setting does not stay
    // in force.
    EXPECT_EQ(object_attr_getsym(x, gensym("linebreak")), gensym("native"));
    call(x, "writeline b");
    call(x, "writestring xyz");
    atom c = call(x, "writechars q r 5");
    // Three items are written. The number 5 is among them and goes out as a zero byte, the last 00
    // below.
    EXPECT_EQ(atom_getlong(&c), 3);
    close(x);
    // "hello" with 0d0a, "a" with 0d, "b" with 0a for native, then "xyz" without a break, and q, r
    // and the zero byte.
    EXPECT_EQ(bytes("text.txt"), "68656c6c6f0d0a610d620a78797a717200");

    object *r = open(file("text.txt"));
    // Consumes "hello", so the text read next starts at the dos break.
    call(r, "readstring 5");
    atom text = call(r, "readtext");
    ASSERT_TRUE(atomisstring(&text));
    // Reading as text turns each of the three kinds of break into "\n". The comparison takes a C
    // string, so it ends before the zero byte.
    EXPECT_EQ(std::string(string_getptr(static_cast<string *>(atom_getobj(&text)))), "\na\nb\nxyzqr");
    object_free(atom_getobj(&text));
}

TEST_F(FileObjectTest, SettingsAndRefusals)
{
    object *x = open(file("absent.bin"));
    // The object is made even when its file is missing; only isopen tells the difference.
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 0);
    atom rv = call(x, "readbytes 4");
    EXPECT_EQ(atom_gettype(&rv), atomtype_none) << "a closed file gives no result";
    EXPECT_EQ(object_attr_getlong(x, gensym("eof")), 0);
    const struct {
        const char *attr, *given, *stored;
    } cases[] = {
        {"access", "banana", "read"},      {"access", "readwrite", "readwrite"},
        {"access", "write", "write"},      {"byteorder", "middle", "native"},
        {"byteorder", "little", "little"}, {"linebreak", "unix", "unix"},
    };
    // The attributes take values although this object's file is not open. Unknown words become the
    // default: read for the access, native for the byte order.
    for (const auto &c : cases) {
        object_attr_setsym(x, gensym(c.attr), gensym(c.given));
        EXPECT_EQ(object_attr_getsym(x, gensym(c.attr)), gensym(c.stored)) << c.attr << " " << c.given;
    }
    // Types after the access: the first is the file type.
    object *y = open(file("typed.dat") + " write TEXT JSON");
    EXPECT_EQ(object_attr_getsym(y, gensym("access")), gensym("write"));
    uint32_t codes[OBFILE_MAXTYPES];
    // Both types are converted, and the return value is their number. The first also appears as
    // the filetype attribute.
    ASSERT_EQ(obfile_typelistconvert(y, codes), 2);
    EXPECT_EQ(codes[1], RUV_FOURCC('J', 'S', 'O', 'N'));
    EXPECT_EQ(object_attr_getsym(y, gensym("filetype")), gensym("TEXT"));
}

}  // namespace
