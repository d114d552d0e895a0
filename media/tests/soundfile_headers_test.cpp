// The sound-file header readers and writers through the kernel API: a table of AIFF,
// AIFF-C, AU and WAVE headers made byte by byte and what soundfile_info makes of them,
// headers that must be refused, the instrument and marker copies (also of chunks that
// claim more than the file holds), and the writers read back by the readers and by soxi.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "media_bytes.h"
#include "ruv/path.h"
#include "ruv/sndfile.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"

using mediatest::Bytes;
using mediatest::Scratch;

namespace {

constexpr uint32_t kNone = SNDFILE_COMP_NONE;

// The FORM size counts the four-byte form type and the chunks, but not the eight bytes of "FORM"
// and the size itself.
std::string aiff(const std::string &chunks, const char *form = "AIFF")
{
    return Bytes().id("FORM").be32(uint32_t(4 + chunks.size())).id(form).raw(chunks).s;
}

// The body is 2 + 4 + 2 bytes plus a 10-byte rate, 18 in all, so the whole chunk takes 26 bytes.
std::string comm(uint32_t channels, uint32_t frames, uint32_t bits)
{
    return Bytes().id("COMM").be32(18).be16(channels).be32(frames).be16(bits).rate44100().s;
}

// The frame count is fixed at 4 whatever sound data follows. The "sowt" case has 16 bytes of mono
// 16-bit data and expects 8 frames, so the reader has to count from the data and not from this
// field.
std::string comm_c(uint32_t channels, uint32_t bits, const char *compression)
{
    // channels, frames, bits, rate, compression type and an empty counted name (padded)
    return Bytes()
        .id("COMM")
        .be32(24)
        .be16(channels)
        .be32(4)
        .be16(bits)
        .rate44100()
        .id(compression)
        .u8(0)
        .u8(0)
        .s;
}

// The size includes the offset and block size fields, both zero here, so the samples start 16
// bytes into the chunk.
std::string ssnd(uint32_t bytes)
{
    return Bytes().id("SSND").be32(bytes + 8).be32(0).be32(0).zeros(bytes).s;
}

std::string fver()
{
    return Bytes().id("FVER").be32(4).be32(0xA2805140u).s;
}

// The counterpart of aiff() with a little-endian size, counted the same way.
std::string wave(const std::string &chunks, const char *form = "WAVE")
{
    return Bytes().id("RIFF").le32(uint32_t(4 + chunks.size())).id(form).raw(chunks).s;
}

// Two channels of 16 bits give an align of 4 bytes per frame, and the byte rate is the sample rate
// times that. The chunk takes 24 bytes with its header.
std::string fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits)
{
    const uint32_t align = channels * bits / 8;
    return Bytes()
        .id("fmt ")
        .le32(16)
        .le16(tag)
        .le16(channels)
        .le32(rate)
        .le32(rate * align)
        .le16(align)
        .le16(bits)
        .s;
}

// The extensible format chunk; `swapped` stores the subformat's first three fields big-endian.
std::string fmt_extensible(uint32_t channels, uint32_t bits, uint32_t subtype, bool swapped = false)
{
    const uint32_t align = channels * bits / 8;
    Bytes b;
    // The size of 40 is the 16 bytes of the plain format, a two-byte extension size and the 22
    // bytes of the extension.
    b.id("fmt ").le32(40).le16(0xFFFE).le16(channels).le32(48000).le32(48000 * align).le16(align).le16(bits);
    // The channel mask sets one low bit per channel: 2 channels give 3. The shift needs fewer than
    // 32 channels.
    b.le16(22).le16(bits).le32((1u << channels) - 1);
    if (swapped)
        b.be32(subtype).be16(0).be16(0x0010);
    else
        b.le32(subtype).le16(0).le16(0x0010);
    // The last eight bytes of the subformat GUID are single bytes with no byte order, so they are
    // the same in both variants.
    b.u8(0x80).u8(0).u8(0).u8(0xAA).u8(0).u8(0x38).u8(0x9B).u8(0x71);
    return b.s;
}

// No pad byte follows an odd count, so a chunk placed after this one needs an even count before
// it.
std::string data(uint32_t bytes)
{
    return Bytes().id("data").le32(bytes).zeros(bytes).s;
}

// What soundfile_info must report. The sample size is in bytes, not bits, and the data offset
// counts from the start of the file. The frame size is not listed because the test derives it from
// channels and sample size.
struct Expected {
    int32_t sr;
    int32_t channels;
    int64_t samplesize;
    uint32_t comptype;
    int32_t bigendian;
    int64_t datasize;
    int64_t dataoffset;
    int64_t frames;
};

// For a refused header only the result and the console errors count; `expected` then stays empty
// and is not looked at.
struct HeaderCase {
    const char *label;
    const char *name;  // its suffix gives the type
    std::string bytes;
    short result;
    Expected expected;
    std::vector<std::string> errors;
};

std::vector<HeaderCase> header_cases()
{
    // Five bytes of content need a pad byte that the size does not count. The chunk takes 14
    // bytes, and a reader that skips only 13 misses the COMM chunk after it.
    const std::string appl = Bytes().id("APPL").be32(5).raw("abcde").u8(0).s;
    // The header size of 28 leaves four extra bytes after the six fields. The data size is given
    // as unknown, so it must come from the file: 128 bytes less 28 is 100.
    const std::string au_text =
        Bytes().id(".snd").be32(28).be32(0xFFFFFFFFu).be32(1).be32(8000).be32(1).zeros(4).zeros(100).s;
    const std::string au_linear =
        Bytes().id(".snd").be32(24).be32(12).be32(3).be32(22050).be32(2).zeros(12).s;
    // Data offsets add up what precedes the samples: 12 + 26 + 16 = 54 for AIFF, 12 + 12 + 32 + 16
    // = 72 for AIFF-C, 12 + 24 + 8 = 44 for WAVE and 12 + 48 + 8 = 68 for the extensible format.
    // Frames are the data size over the frame size, and the data size is the claimed one even when
    // the file is shorter: 208 - 8 = 200 bytes make 100 frames in "short.aif".
    return {
        {"plain AIFF, COMM and SSND only",
         "plain.aif",
         aiff(comm(2, 44100, 16) + ssnd(176400)),
         0,
         {44100, 2, 2, kNone, 1, 176400, 54, 44100},
         {}},
        {"AIFF-C sowt is little-endian",
         "sowt.aif",
         aiff(fver() + comm_c(1, 16, "sowt") + ssnd(16), "AIFC"),
         0,
         {44100, 1, 2, kNone, 0, 16, 72, 8},
         {}},
        {"AIFF-C NONE at 24 bits",
         "none24.aif",
         aiff(fver() + comm_c(2, 24, "NONE") + ssnd(24), "AIFC"),
         0,
         {44100, 2, 3, kNone, 1, 24, 72, 4},
         {}},
        {"AIFF-C NONE at 32 bits",
         "none32.aif",
         aiff(fver() + comm_c(1, 32, "NONE") + ssnd(16), "AIFC"),
         0,
         {44100, 1, 4, kNone, 1, 16, 72, 4},
         {}},
        {"AIFF-C fl32",
         "fl32.aif",
         aiff(fver() + comm_c(1, 32, "fl32") + ssnd(16), "AIFC"),
         0,
         {44100, 1, 4, SNDFILE_COMP_FLOAT32, 1, 16, 72, 4},
         {}},
        {"AIFF with an odd-sized application chunk",
         "appl.aif",
         aiff(appl + comm(1, 2, 8) + ssnd(2)),
         0,
         {44100, 1, 1, kNone, 1, 2, 12 + 14 + 26 + 16, 2},
         {}},
        {"AIFF whose sound data claims more than the file holds",
         "short.aif",
         aiff(comm(1, 100, 16) + Bytes().id("SSND").be32(208).be32(0).be32(0).zeros(10).s),
         0,
         {44100, 1, 2, kNone, 1, 200, 54, 100},
         {}},
        {"AU with an unknown size",
         "open.au",
         au_text,
         0,
         {8000, 1, 1, SNDFILE_COMP_ULAW, 1, 100, 28, 100},
         {}},
        {"AU 16-bit linear", "linear.au", au_linear, 0, {22050, 2, 2, kNone, 1, 12, 24, 3}, {}},
        {"WAVE 8-bit PCM is unsigned",
         "u8.wav",
         wave(fmt(1, 1, 22050, 8) + data(10)),
         0,
         {22050, 1, 1, SNDFILE_COMP_UNSIGNED, 0, 10, 44, 10},
         {}},
        {"WAVE extensible 24-bit PCM",
         "ext24.wav",
         wave(fmt_extensible(2, 24, 1) + data(12)),
         0,
         {48000, 2, 3, kNone, 0, 12, 68, 2},
         {}},
        {"WAVE extensible GUID stored big-endian",
         "extbe.wav",
         wave(fmt_extensible(1, 32, 3, true) + data(8)),
         0,
         {48000, 1, 4, SNDFILE_COMP_FLOAT32, 0, 8, 68, 2},
         {}},
        {"WAVE extensible of another subformat",
         "extother.wav",
         wave(fmt_extensible(1, 16, 0x55) + data(4)),
         0,
         {48000, 1, 2, SNDFILE_COMP_UNKNOWN, 0, 4, 68, 2},
         {}},
        {"WAVE 64-bit float",
         "f64.wav",
         wave(fmt(3, 2, 44100, 64) + data(32)),
         0,
         {44100, 2, 8, SNDFILE_COMP_FLOAT64, 0, 32, 44, 2},
         {}},
        {"WAVE of an unknown tag",
         "tag.wav",
         wave(fmt(0x55, 2, 44100, 16) + data(8)),
         0,
         {44100, 2, 2, SNDFILE_COMP_UNKNOWN, 0, 8, 44, 2},
         {"wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat"}},
        // refused
        {"RIFF of another form", "avi.wav", wave(fmt(1, 1, 8000, 16) + data(2), "AVI "), -1, {}, {}},
        {"an over-long format chunk",
         "long.wav",
         wave(Bytes().id("fmt ").le32(42).le16(1).le16(1).zeros(38).s + data(2)),
         -1,
         {},
         {}},
        {"AU of another magic",
         "magic.au",
         Bytes().id(".snx").be32(24).be32(0).be32(3).be32(8000).be32(1).s,
         -1,
         {},
         {}},
        {"AU of an unknown encoding",
         "enc.au",
         Bytes().id(".snd").be32(24).be32(4).be32(99).be32(8000).be32(1).zeros(4).s,
         -1,
         {},
         {}},
        {"AIFF without channels", "nochan.aif", aiff(comm(0, 4, 16) + ssnd(8)), -1, {}, {}},
        {"AIFF without sample size", "nobits.aif", aiff(comm(1, 4, 4) + ssnd(8)), -1, {}, {}},
        {"AIFF-C of an unsupported compression",
         "ima4.aif",
         aiff(fver() + comm_c(1, 16, "ima4") + ssnd(8), "AIFC"),
         -1,
         {},
         {}},
        {"FORM of another type", "form.aif", aiff(comm(1, 4, 16) + ssnd(8), "8SVX"), -1, {}, {}},
        {"WAVE without a format chunk", "nofmt.wav", wave(data(8)), -1, {}, {}},
        {"an empty file", "empty.wav", "", -1, {}, {}},
    };
}

TEST(SoundfileHeaders, HeadersMadeByteByByte)
{
    Scratch scratch;
    for (const HeaderCase &c : header_cases()) {
        const std::string file = scratch.file(c.name, c.bytes);
        _sndfileinfo info;
        std::memset(&info, 0, sizeof info);
        // A marker value that must survive the call, whether the header is read or refused.
        info.reserved = 0x5a5a5a5a;
        // Made anew for each case, so an error text counts only against the header that caused it.
        ConsoleCapture capture;
        EXPECT_EQ(soundfile_info(file.c_str(), 0, 0, &info), c.result) << c.label;
        EXPECT_EQ(capture.texts(1), c.errors) << c.label;
        EXPECT_EQ(info.reserved, 0x5a5a5a5au) << c.label;
        // A refused file must leave no copies behind, as nobody would free them.
        if (c.result != 0) {
            EXPECT_EQ(info.inst, nullptr) << c.label;
            EXPECT_EQ(info.marker, nullptr) << c.label;
            continue;
        }
        const Expected &e = c.expected;
        EXPECT_EQ(info.sr, e.sr) << c.label;
        EXPECT_EQ(info.channels, e.channels) << c.label;
        EXPECT_EQ(info.samplesize, e.samplesize) << c.label;
        EXPECT_EQ(info.comptype, e.comptype) << c.label;
        EXPECT_EQ(info.bigendian, e.bigendian) << c.label;
        EXPECT_EQ(info.datasize, e.datasize) << c.label;
        EXPECT_EQ(info.dataoffset, e.dataoffset) << c.label;
        EXPECT_EQ(info.frames, e.frames) << c.label;
        EXPECT_EQ(info.framesize, int64_t(e.channels) * e.samplesize) << c.label;
        EXPECT_STREQ(info.name, file.c_str()) << c.label;
        // The caller owns the instrument and marker copies and frees them.
        if (info.inst) sysmem_freeptr(info.inst);
        if (info.marker) sysmem_freeptr(info.marker);
    }
}

TEST(SoundfileHeaders, TypeIsGivenOrTakenFromTheFile)
{
    Scratch scratch;
    // The name has no suffix, so the type can come only from the argument. Eight bytes at four per
    // frame give the 2 frames below.
    const std::string file = scratch.file("noext", wave(fmt(1, 2, 44100, 16) + data(8)));
    _sndfileinfo info{};
    EXPECT_EQ(soundfile_info(file.c_str(), 0, SNDFILE_TYPE_WAV, &info), 0);
    // The type comes back as it was passed in, so the WAV and WAVE constants are each reported as
    // given.
    EXPECT_EQ(info.filetype, SNDFILE_TYPE_WAV);
    EXPECT_EQ(info.frames, 2);
    EXPECT_EQ(sndfile_info(file.c_str(), 0, SNDFILE_TYPE_WAVE, &info), 0);
    EXPECT_EQ(info.filetype, SNDFILE_TYPE_WAVE);
    // A type without a reader, and a file that is not there.
    EXPECT_EQ(soundfile_info(file.c_str(), 0, long(FILETYPE_TEXT), &info), -1);
    // Any non-zero result will do for a missing file, while the type without a reader must give
    // exactly -1.
    EXPECT_NE(soundfile_info(scratch.path("missing.wav").c_str(), 0, SNDFILE_TYPE_WAVE, &info), 0);
}

// ---- instrument and marker copies ---------------------------------------------------

template <typename T>
T host_at(const char *block, size_t offset)
{
    T v;
    // Copied and not read through a cast pointer, because the offset need not be aligned for T.
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

TEST(SoundfileHeaders, InstrumentAndMarkerChunksAreCopiedInHostOrder)
{
    Scratch scratch;
    const std::string file = scratch.file(
        "inst.aif", aiff(comm(1, 4, 16) + mediatest::inst_chunk(0) + mediatest::mark_chunk() + ssnd(8)));
    // Starts zeroed, so a copy pointer that is not null was set by the reader.
    _sndfileinfo info{};
    ASSERT_EQ(soundfile_info(file.c_str(), 0, 0, &info), 0);
    ASSERT_NE(info.inst, nullptr);
    ASSERT_NE(info.marker, nullptr);
    EXPECT_GE(sysmem_ptrsize(info.inst), SNDFILE_INST_MINSIZE);
    EXPECT_GE(sysmem_ptrsize(info.marker), SNDFILE_MARK_MINSIZE);
    EXPECT_EQ(std::string(info.inst, 4), "INST");
    // The copies keep the eight-byte chunk header, so a field lies 8 bytes further in than in the
    // chunk's body. Id and size come first, and the size too is in host order.
    EXPECT_EQ(host_at<uint32_t>(info.inst, 4), 20u);
    EXPECT_EQ(info.inst[8], 60);
    EXPECT_EQ(int8_t(info.inst[9]), -3);
    // The 16-bit fields are read in host order; a copy left in the file's big-endian order would
    // give -1281 here on a little-endian machine.
    EXPECT_EQ(host_at<int16_t>(info.inst, 14), -6);
    EXPECT_EQ(host_at<int16_t>(info.inst, 16), 1);
    EXPECT_EQ(host_at<int16_t>(info.inst, 20), 3);
    EXPECT_EQ(host_at<int16_t>(info.inst, 26), 5);
    EXPECT_EQ(std::string(info.marker, 4), "MARK");
    EXPECT_EQ(host_at<uint16_t>(info.marker, 8), 2);
    EXPECT_EQ(host_at<uint16_t>(info.marker, 10), 1);
    EXPECT_EQ(host_at<uint32_t>(info.marker, 12), 100u);
    // The first marker's id and position end at 16 and its counted name takes two bytes, so the
    // second marker starts at 18.
    EXPECT_EQ(host_at<uint16_t>(info.marker, 18), 2);
    EXPECT_EQ(host_at<uint32_t>(info.marker, 20), 2000u);
    sysmem_freeptr(info.inst);
    sysmem_freeptr(info.marker);
}

TEST(SoundfileHeaders, ChunkCopiesStayWithinTheFile)
{
    Scratch scratch;
    // A marker chunk that claims a megabyte and 1000 markers, at the end of a short file.
    Bytes mark;
    mark.id("MARK").be32(1u << 20).be16(1000);
    // Each marker takes 8 bytes, and its name claims 250 characters where one follows. With the
    // id, size and count the chunk is really 10 + 40 * 8 = 330 bytes long.
    for (int i = 0; i < 40; ++i) mark.be16(uint32_t(i)).be32(uint32_t(i * 10)).u8(250).raw("x");
    const std::string file = scratch.file("huge.aif", aiff(comm(1, 4, 16) + ssnd(8) + mark.s));
    _sndfileinfo info{};
    ASSERT_EQ(soundfile_info(file.c_str(), 0, 0, &info), 0);
    ASSERT_NE(info.marker, nullptr);
    // The size field says what the copy holds: the bytes the file had.
    const uint32_t copied = host_at<uint32_t>(info.marker, 4);
    // 330 bytes less the eight of the header: the copy says 322, not the claimed megabyte.
    EXPECT_EQ(copied, mark.size() - 8);
    EXPECT_GE(sysmem_ptrsize(info.marker), long(copied + 8));
    // The block must be sized by what the file holds; one sized by the claim would exceed a
    // million bytes.
    EXPECT_LT(sysmem_ptrsize(info.marker), 4096);
    EXPECT_EQ(info.datasize, 8);
    sysmem_freeptr(info.marker);
    EXPECT_EQ(info.inst, nullptr);
}

// ---- writers --------------------------------------------------------------------------

std::string write_header(const Scratch &scratch, const char *name, long type, int64_t datasize, long channels,
                         long samplesize, long sr, long comptype, short *result, bool with_samples = false)
{
    // Creates the file, writes the header and returns the whole file as bytes. If the file cannot
    // be created, *result is left alone, so callers preset it to a value that their check does not
    // accept.
    const std::string file = scratch.path(name);
    sysfile *f = nullptr;
    EXPECT_EQ(path_createsysfile(file.c_str(), 0, type, &f), 0) << name;
    if (!f) return {};
    *result = sndfile_writeheader(f, type, datasize, channels, samplesize, sr, comptype);
    if (with_samples) {
        // Zeros stand in for the samples, as many as the header promises, for the tests that read
        // the file back.
        std::string zeros(size_t(datasize), '\0');
        // The count is passed by address, so it needs a variable of its own.
        sysfile_offset n = datasize;
        sysfile_write(f, &n, zeros.data());
    }
    // Closed before the file is read back, so the bytes returned include all that was written.
    sysfile_close(f);
    return ruvtest::read_file(file);
}

// There is no range check: at + 4 must not pass the end of the string, so check the size first.
uint32_t be32_at(const std::string &s, size_t at)
{
    // Goes through uint8_t because char may be signed: a byte of 0xFE would otherwise widen to
    // 0xFFFFFFFE and spoil the higher bytes.
    auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

uint32_t le32_at(const std::string &s, size_t at)
{
    auto b = [&](size_t i) { return uint32_t(uint8_t(s[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

TEST(SoundfileHeaders, WaveHeaderOfSixChannelsIsExtensible)
{
    Scratch scratch;
    short result = -9;
    const std::string h =
        write_header(scratch, "six.wav", SNDFILE_TYPE_WAVE, 1200, 6, 2, 48000, kNone, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(h.size(), 68u);
    EXPECT_EQ(h.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first eight bytes: a 68-byte header adds 60 to the data.
    EXPECT_EQ(le32_at(h, 4), 1200u + 60);
    EXPECT_EQ(le32_at(h, 16), 40u);
    // The tag is 16 bits wide; the mask drops the channel count read along with it.
    EXPECT_EQ(le32_at(h, 20) & 0xFFFF, 0xFFFEu);
    EXPECT_EQ(le32_at(h, 40), 63u);  // the channel mask
    EXPECT_EQ(le32_at(h, 44), 1u);   // PCM
    EXPECT_EQ(h.substr(60, 4), "data");
    EXPECT_EQ(le32_at(h, 64), 1200u);
    const std::string plain =
        write_header(scratch, "two.wav", SNDFILE_TYPE_WAVE, 8, 2, 4, 44100, SNDFILE_COMP_FLOAT32, &result);
    // Two channels get the plain form with the float tag itself in the format chunk, in 46 bytes
    // instead of 68.
    ASSERT_EQ(plain.size(), 46u);
    EXPECT_EQ(le32_at(plain, 20) & 0xFFFF, 3u);
}

TEST(SoundfileHeaders, AiffcHeaderStatesTheSampleSizeInBits)
{
    struct Row {
        long comptype;
        long samplesize;
        const char *stored;
        uint32_t bits;
    } const rows[] = {{SNDFILE_COMP_FLOAT32, 4, "fl32", 32},
                      {SNDFILE_COMP_FLOAT64, 8, "fl64", 64},
                      {SNDFILE_COMP_ULAW, 1, "ulaw", 8}};
    Scratch scratch;
    for (const Row &r : rows) {
        short result = -9;
        const std::string name = std::string(r.stored) + ".aif";
        const std::string h = write_header(scratch, name.c_str(), SNDFILE_TYPE_AIFF, 64, 2, r.samplesize,
                                           44100, r.comptype, &result, true);
        EXPECT_EQ(result, 0) << r.stored;
        EXPECT_EQ(h.substr(8, 4), "AIFC") << r.stored;
        // FORM and FVER take 12 bytes each and COMM's header 8, so its fields start at 32:
        // channels, then frames at 34 and the sample size at 38. Reading at 36 and masking keeps
        // bytes 38 and 39.
        EXPECT_EQ(be32_at(h, 36) & 0xFFFF, r.bits) << r.stored;  // COMM's sample size field
        EXPECT_EQ(h.substr(50, 4), r.stored) << r.stored;
        // The reader takes it back as written.
        _sndfileinfo info{};
        ASSERT_EQ(soundfile_info(scratch.path(name).c_str(), 0, 0, &info), 0) << r.stored;
        EXPECT_EQ(info.samplesize, r.samplesize) << r.stored;
        // 64 bytes in two channels make 8 frames of fl32, 4 of fl64 and 32 of ulaw.
        EXPECT_EQ(info.frames, 64 / (2 * r.samplesize)) << r.stored;
        EXPECT_EQ(info.dataoffset, 72) << r.stored;
    }
}

TEST(SoundfileHeaders, WritersOfOtherTypesWriteNothing)
{
    Scratch scratch;
    // Starts at 0 so that the -1 below can only come from the writer.
    short result = 0;
    EXPECT_EQ(write_header(scratch, "x.aifc", SNDFILE_TYPE_AIFC, 8, 1, 2, 44100, kNone, &result), "");
    EXPECT_EQ(result, -1);
    // No channels: no frames, and no division by zero.
    const std::string h =
        write_header(scratch, "zero.aif", SNDFILE_TYPE_AIFF, 8, 0, 2, 44100, kNone, &result);
    EXPECT_EQ(result, 0);
    // A plain AIFF has no FVER chunk, so COMM's fields start at 20 and the frame count is at 22.
    EXPECT_EQ(be32_at(h, 22), 0u);
}

TEST(SoundfileHeaders, WrittenHeadersReadBackHereAndInSoxi)
{
    struct Row {
        const char *name;
        long type;
        long comptype;
        long samplesize;
        int64_t dataoffset;
    } const rows[] = {{"round.wav", SNDFILE_TYPE_WAVE, long(kNone), 2, 46},
                      {"round.aif", SNDFILE_TYPE_AIFF, long(kNone), 2, 54},
                      {"round.au", SNDFILE_TYPE_ULAW, long(kNone), 2, 24},
                      {"round24.wav", SNDFILE_TYPE_WAVE, long(kNone), 3, 46}};
    Scratch scratch;
    for (const Row &r : rows) {
        short result = -9;
        // Ten frames of two channels: 40 bytes at 16 bits, 60 at 24 bits.
        const int64_t bytes = 2 * r.samplesize * 10;
        write_header(scratch, r.name, r.type, bytes, 2, r.samplesize, 44100, r.comptype, &result, true);
        // Stops the test at a failed write, since the checks below would then only repeat that
        // failure.
        ASSERT_EQ(result, 0) << r.name;
        _sndfileinfo info{};
        ASSERT_EQ(soundfile_info(scratch.path(r.name).c_str(), 0, 0, &info), 0) << r.name;
        EXPECT_EQ(info.channels, 2) << r.name;
        EXPECT_EQ(info.sr, 44100) << r.name;
        EXPECT_EQ(info.samplesize, r.samplesize) << r.name;
        EXPECT_EQ(info.frames, 10) << r.name;
        EXPECT_EQ(info.dataoffset, r.dataoffset) << r.name;
        // Our reader could share a mistake with our writer, so soxi gives a second opinion on the
        // same file. Its answers are text, hence the string comparisons.
        EXPECT_EQ(mediatest::soxi("-c", scratch.path(r.name)), "2") << r.name;
        EXPECT_EQ(mediatest::soxi("-r", scratch.path(r.name)), "44100") << r.name;
        EXPECT_EQ(mediatest::soxi("-s", scratch.path(r.name)), "10") << r.name;
        // soxi counts bits where the row counts bytes: 2 becomes "16" and 3 becomes "24".
        EXPECT_EQ(mediatest::soxi("-b", scratch.path(r.name)), std::to_string(8 * r.samplesize)) << r.name;
    }
}

}  // namespace
