// Tests of compressed JSON text: round trips of both forms, the printable encoding
// (checked against an encoder written here), the layout of the full form, pasted text
// with other line endings, and damaged, truncated and endlessly inflating input.
#include "ruv/compression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/sysmem.h"

namespace {

// Owns one sysmem handle for a test's output and frees it when the scope ends. Copying is deleted
// because two owners would free the same handle twice.
struct Handle {
    ruv_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    long size() const { return sysmem_handlesize(h); }
    // The library ends its output with a zero byte that the handle's size counts, so the text is
    // one byte shorter than the handle. A handle of size zero gives an empty string instead of a
    // negative length.
    std::string text() const { return std::string(*h, static_cast<size_t>(size() > 0 ? size() - 1 : 0)); }
};

// The encoding written independently: count, ".", six bits per character taken from
// the lowest bit of the first byte upward.
std::string encode_reference(const std::vector<unsigned char> &bytes)
{
    // The position in this string is the six-bit value: "." is 0, A is 1, a is 27, 0 is 53 and +
    // is 63. The single byte 0x78 encodes as "1.3A": its low six bits are 56, which is 3, and the
    // two left over make 1, which is A.
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string out = std::to_string(bytes.size()) + ".";
    const size_t bits = bytes.size() * 8;
    for (size_t at = 0; at < bits; at += 6) {
        unsigned v = 0;
        // In the last group the bits past the end of the data stay zero, so the final character is
        // fully determined and texts can be compared exactly.
        for (unsigned b = 0; b < 6 && at + b < bits; ++b)
            if (bytes[(at + b) / 8] >> ((at + b) % 8) & 1) v |= 1u << b;
        out += alphabet[v];
    }
    return out;
}

// Inverse of encode_reference, for unbroken headless text that begins with a decimal count;
// std::stoul throws if there is none. The first "." is the separator, while later ones are data of
// value 0. Padding bits beyond the counted bytes are dropped.
std::vector<unsigned char> decode_reference(const std::string &text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const size_t dot = text.find('.');
    const size_t n = std::stoul(text.substr(0, dot));
    std::vector<unsigned char> out(n, 0);
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size(); ++i) {
        const size_t v = alphabet.find(text[i]);
        for (unsigned b = 0; b < 6; ++b, ++bit)
            if (bit < n * 8 && (v >> b & 1)) out[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
    }
    return out;
}

std::string headless(const std::string &data)
{
    Handle h;
    // EXPECT and not ASSERT, since gtest's fatal assertions return without a value and can't be
    // used in a function that returns one.
    EXPECT_EQ(compression_compressjson_headless(data.data(), static_cast<long>(data.size()), h.h), 0);
    return h.text();
}

std::string full(const std::string &data)
{
    Handle h;
    EXPECT_EQ(compression_compressjson(data.data(), static_cast<long>(data.size()), h.h), 0);
    return h.text();
}

// The fixed seed makes the same bytes on every run. Every seventh byte, the first included, is
// zero, so code that took the data for a C string would cut it short; the others hardly compress.
std::string binary_sample()
{
    std::string s;
    unsigned x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>(i % 7 == 0 ? 0 : (x >> 16) & 0xff);
    }
    return s;
}

}  // namespace

TEST(Compression, BothFormsGiveBackTheBytes)
{
    const std::vector<std::string> inputs = {"", "x", "{\n\t\"patcher\" : {\n\t\t\"boxes\" : [ ]\n\t}\n}\n",
                                             std::string(100000, 'a'), binary_sample()};
    for (const std::string &in : inputs) {
        SCOPED_TRACE(in.size());
        const std::string h = headless(in), f = full(in);
        Handle out1, out2;
        ASSERT_EQ(compression_decompressjson_headless(h.c_str(), static_cast<long>(h.size()), out1.h), 0);
        ASSERT_EQ(compression_decompressjson(f.c_str(), static_cast<long>(f.size()), out2.h), 0);
        for (Handle *o : {&out1, &out2}) {
            // One more than the input for the terminator: 100000 bytes come back as a handle of
            // 100001, and empty input as a handle of 1.
            ASSERT_EQ(o->size(), static_cast<long>(in.size()) + 1);
            EXPECT_EQ(std::memcmp(*o->h, in.data(), in.size()), 0);
            EXPECT_EQ((*o->h)[in.size()], 0);
        }
    }
}

TEST(Compression, EncodingIsTheSixBitAlphabetOfAZlibStream)
{
    const std::string text = headless("hello hello hello");
    const std::vector<unsigned char> bytes = decode_reference(text);
    ASSERT_GE(bytes.size(), 6u);
    // zlib header of level 9 with the default window.
    EXPECT_EQ(bytes[0], 0x78);
    // The two header bytes read as one number must be a multiple of 31: 0x78DA is 30938, or 31
    // times 998.
    EXPECT_EQ(bytes[1], 0xDA);
    // Encoding the decoded bytes again also catches stray characters and nonzero padding bits,
    // which decode_reference ignores.
    EXPECT_EQ(encode_reference(bytes), text);

    const std::string empty = headless("");
    EXPECT_EQ(empty.substr(0, empty.find('.') + 1), std::to_string(decode_reference(empty).size()) + ".");
}

TEST(Compression, FullFormLayout)
{
    const std::string in = binary_sample().substr(0, 300);
    const std::string f = full(in);
    EXPECT_EQ(f.find('\n'), std::string::npos);
    std::vector<std::string> lines;
    for (size_t from = 0; from < f.size();) {
        const size_t cr = f.find('\r', from);
        // Must be fatal: npos + 1 wraps to 0, and the loop would start over without end.
        ASSERT_NE(cr, std::string::npos) << "every line ends in a carriage return";
        lines.push_back(f.substr(from, cr - from));
        from = cr + 1;
    }
    // Two tags, two markers and at least one line of data; the fixed indexes below rely on it.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "<pre><code>");
    EXPECT_EQ(lines[1], COMPRESSION_BEGIN_MARKER);
    EXPECT_EQ(lines[lines.size() - 2], COMPRESSION_END_MARKER);
    EXPECT_EQ(lines.back(), "</code></pre>");
    std::string joined;
    // Data runs from index 2 to the third line from the end, and only its last line may be shorter
    // than 60. With 9 lines, 2 to 6 are data and 2 to 5 must be full.
    for (size_t i = 2; i + 2 < lines.size(); ++i) {
        if (i + 3 < lines.size()) {
            EXPECT_EQ(lines[i].size(), 60u);
        }
        EXPECT_LE(lines[i].size(), 60u);
        EXPECT_FALSE(lines[i].empty());
        joined += lines[i];
    }
    EXPECT_EQ(joined, headless(in));

    EXPECT_EQ(compression_istextcompressedjson(f.c_str(), static_cast<long>(f.size())), 1);
    const std::string h = headless(in);
    EXPECT_EQ(compression_istextcompressedjson(h.c_str(), static_cast<long>(h.size())), 0);
    EXPECT_EQ(compression_istextcompressedjson(nullptr, 100), 0);
    // The marker must start below length - 38.
    const std::string bare = COMPRESSION_BEGIN_MARKER;
    EXPECT_EQ(compression_istextcompressedjson(bare.c_str(), static_cast<long>(bare.size())), 0);
}

TEST(Compression, PastedWithOtherLineEndingsAndBlanks)
{
    const std::string in = "{ \"a\" : 1 }";
    const std::string f = full(in);
    std::string lf, crlf, blanks = "some text before\n";
    for (char c : f) {
        lf += c == '\r' ? '\n' : c;
        crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
        // Leaves blanks both at the end of each line and at the start of the next, so the reader
        // has to skip them within the data as well as the text before the marker.
        blanks += c == '\r' ? std::string("  \n\t ") : std::string(1, c);
    }
    for (const std::string *t : {&lf, &crlf, &blanks}) {
        Handle out;
        ASSERT_EQ(compression_decompressjson(t->c_str(), static_cast<long>(t->size()), out.h), 0);
        EXPECT_EQ(out.text(), in);
    }
}

TEST(Compression, DamagedOrTruncatedStreamsAreRefused)
{
    const std::string in =
        "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ 1, 2, 3, 4, 5, 6, 7, 8 ] } }";
    const std::string h = headless(in);

    struct Case {
        const char *what;
        std::string text;
    };
    std::string flipped = h;
    // The replacement differs from the old character but stays in the alphabet, so the damage
    // shows in the stream and not as an unreadable character.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const std::vector<Case> cases = {
        {"truncated", h.substr(0, h.size() - 6)},
        {"one character changed", flipped},
        {"no count", h.substr(h.find('.') + 1)},
        {"not compressed at all", "123 is a number"},
        {"empty", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture cap;
        Handle out;
        EXPECT_EQ(
            compression_decompressjson_headless(c.text.c_str(), static_cast<long>(c.text.size()), out.h), -1);
        // A refusal leaves an empty string, just the terminator, and no partly inflated text.
        EXPECT_EQ(out.size(), 1);
        EXPECT_EQ((*out.h)[0], 0);
        EXPECT_TRUE(cap.texts().empty()) << "the headless form is only tried";
    }

    // The full form is pasted on purpose: its damage is reported.
    std::string f = full(in);
    // Lands beyond the marker, inside the encoded data, so the marker is still found and the
    // failure is one of damage.
    const size_t at = f.find(COMPRESSION_BEGIN_MARKER) + 38 + 20;
    f[at] = f[at] == 'A' ? 'B' : 'A';
    ConsoleCapture cap;
    Handle out;
    EXPECT_EQ(compression_decompressjson(f.c_str(), static_cast<long>(f.size()), out.h), -1);
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"compressed text is damaged: not read"});

    ConsoleCapture quiet;
    // Text without a marker fails with the same -1 as damage, but silently.
    EXPECT_EQ(compression_decompressjson("no marker here at all, just some text to scan", 46, out.h), -1);
    EXPECT_TRUE(quiet.texts().empty());
}

TEST(Compression, EndlessInflationStopsAtTheBound)
{
    // A fixed-code deflate block: one literal 0, then copies of 258 bytes at distance 1
    // (13 bits each) with no end of block: it would inflate without end.
    std::vector<unsigned char> bytes = {0x78, 0x01};
    unsigned long acc = 0;
    int nbits = 0;
    // Deflate fills each byte from its lowest bit. Whole bytes leave the accumulator at once, so
    // at most 7 bits wait between calls; v must have no bits above its low n. The three puts
    // before the copies give 0x63 as the first byte, with three zero bits waiting.
    auto put = [&](unsigned long v, int n) {  // v's low n bits, lowest first
        acc |= v << nbits;
        nbits += n;
        while (nbits >= 8) {
            bytes.push_back(static_cast<unsigned char>(acc & 0xff));
            acc >>= 8;
            nbits -= 8;
        }
    };
    auto put_code = [&](unsigned long code, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) put(code >> i & 1, 1);
    };
    put(1, 1);          // final block
    put(1, 2);          // fixed codes
    // A copy at distance 1 repeats the previous byte, so one byte must exist before the first
    // copy.
    put_code(0x30, 8);  // literal 0
    // The copies alone pass the bound by about 1000 times 258 bytes, while 13 bits of input yield
    // 258 bytes, so the input stays small beside the bound.
    const long copies = COMPRESSION_MAX_INFLATED / 258 + 1000;
    for (long i = 0; i < copies; ++i) {
        put_code(0xC5, 8);  // length 258 (code 285)
        put_code(0, 5);     // distance 1
    }
    // Pushes out the last partial byte; if none is waiting, the seven zeros stay behind and
    // nothing is lost.
    put(0, 7);
    const std::string text = encode_reference(bytes);

    ConsoleCapture cap;
    Handle out;
    EXPECT_EQ(compression_decompressjson_headless(text.c_str(), static_cast<long>(text.size()), out.h), -1);
    EXPECT_EQ(out.size(), 1);
    char expected[128];
    std::snprintf(expected, sizeof expected, "compressed text inflates beyond %ld bytes: not read",
                  static_cast<long>(COMPRESSION_MAX_INFLATED));
    // Passing the bound is reported even by the headless form, which stays silent about damage.
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{expected});
}
