// AIFF and AIFF-C headers: the chunk walk that fills the sound-file information record
// (format, sample rate and size, where the samples are, copies of the instrument and
// marker chunks), the 80-bit extended sample rate, and the header writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "media/audio/soundfile_headers.h"
#include "ruv/byteorder.h"
#include "ruv/sysmem.h"

using namespace ruv::sndfile;

namespace {

int32_t whole_rate(double rate)
{
    if (!(rate == rate)) return 0;  // not a number
    if (rate >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (rate <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(rate);
}

// The compression types of AIFF-C and what they mean for the record; false for a type
// not read here.
bool aifc_compression(const unsigned char *type, int64_t bits, _sndfileinfo *info)
{
    struct Kind {
        const char *names[2];
        uint32_t code;
        int64_t samplesize;  // 0: from the bits
        int32_t bigendian;
    };
    static const Kind kinds[] = {
        {{"NONE", "NONE"}, SNDFILE_COMP_NONE, 0, 1},    {{"sowt", "sowt"}, SNDFILE_COMP_NONE, 2, 0},
        {{"IN24", "in24"}, SNDFILE_COMP_NONE, 3, 1},    {{"IN32", "in32"}, SNDFILE_COMP_NONE, 4, 1},
        {{"FL32", "fl32"}, SNDFILE_COMP_FLOAT32, 4, 1}, {{"FL64", "fl64"}, SNDFILE_COMP_FLOAT64, 8, 1},
        {{"ALAW", "alaw"}, SNDFILE_COMP_ALAW, 1, 1},    {{"ULAW", "ulaw"}, SNDFILE_COMP_ULAW, 1, 1},
    };
    for (const Kind &k : kinds) {
        if (!is_id(type, k.names[0]) && !is_id(type, k.names[1])) continue;
        info->comptype = k.code;
        info->bigendian = k.bigendian;
        if (k.samplesize) {
            info->samplesize = k.samplesize;
        } else {
            // Uncompressed samples of 1 to 4 bytes are as wide as the bits say.
            int64_t bytes = bits / 8;
            info->samplesize = bytes >= 1 && bytes <= 4 ? bytes : 2;
        }
        return true;
    }
    return false;
}

void read_comm(const HeaderFile &f, int64_t body, uint32_t size, _sndfileinfo *info, bool &failed)
{
    // The chunk from its start, header included, up to its first 32 bytes.
    unsigned char c[32] = {};
    int64_t want = std::min<int64_t>(int64_t(size) + 8, sizeof c) - 8;
    f.read_at(body, c + 8, want);
    info->channels = int16_t(be16(c + 8));
    int64_t bits = be16(c + 14);
    info->samplesize = bits / 8;
    info->sr = whole_rate(aiff_extended80ToDouble(c + 16));
    if (size <= 18) {
        info->comptype = SNDFILE_COMP_NONE;
        return;
    }
    if (!aifc_compression(c + 26, bits, info)) failed = true;
}

// A copy of the whole chunk with its header, at least `minimum` bytes, of which only
// what the chunk and the file hold comes from the file: its size field says how many
// bytes that was (the chunk's size, unless the file ends first).
unsigned char *copy_chunk(const HeaderFile &f, const unsigned char *header, int64_t body, uint32_t size,
                          int64_t minimum, int64_t *copied_end)
{
    int64_t inside = std::max<int64_t>(0, std::min<int64_t>(int64_t(size), f.eof - body));
    int64_t total = std::max<int64_t>(inside + 8, minimum);
    auto *block = static_cast<unsigned char *>(sysmem_newptrclear(long(total)));
    if (!block) return nullptr;
    std::memcpy(block, header, 4);
    auto copied = uint32_t(f.read_at(body, block + 8, inside));
    std::memcpy(block + 4, &copied, 4);
    *copied_end = 8 + int64_t(copied);
    return block;
}

void to_host16(unsigned char *at)
{
    uint16_t v = be16(at);
    std::memcpy(at, &v, 2);
}

void to_host32(unsigned char *at)
{
    uint32_t v = be32(at);
    std::memcpy(at, &v, 4);
}

void read_inst(const HeaderFile &f, const unsigned char *header, int64_t body, uint32_t size,
               _sndfileinfo *info)
{
    int64_t end = 0;
    unsigned char *block = copy_chunk(f, header, body, size, SNDFILE_INST_MINSIZE, &end);
    if (!block) return;
    for (int offset = 14; offset <= 26; offset += 2) to_host16(block + offset);
    if (info->inst) sysmem_freeptr(info->inst);
    info->inst = reinterpret_cast<char *>(block);
}

void read_mark(const HeaderFile &f, const unsigned char *header, int64_t body, uint32_t size,
               _sndfileinfo *info)
{
    int64_t end = 0;
    unsigned char *block = copy_chunk(f, header, body, size, SNDFILE_MARK_MINSIZE, &end);
    if (!block) return;
    uint16_t count = be16(block + 8);
    to_host16(block + 8);
    // Marker by marker, never past what was copied of the chunk.
    int64_t offset = 10;
    for (uint16_t i = 0; i < count && offset + 7 <= end; ++i) {
        to_host16(block + offset);
        to_host32(block + offset + 2);
        offset += padded(7 + block[offset + 6]);
    }
    if (info->marker) sysmem_freeptr(info->marker);
    info->marker = reinterpret_cast<char *>(block);
}

ChunkStep aiff_readchunk(const HeaderFile &f, int64_t &pos, _sndfileinfo *info)
{
    if (pos >= f.eof) return ChunkStep::end;
    unsigned char header[8];
    if (f.read_at(pos, header, 8) < 8) return ChunkStep::end;
    uint32_t size = be32(header + 4);
    int64_t body = pos + 8;
    int64_t next = body + padded(size);
    if (is_id(header, "FORM")) {
        unsigned char form[4] = {};
        f.read_at(body, form, 4);
        if (!is_id(form, "AIFF") && !is_id(form, "AIFC")) return ChunkStep::fail;
        pos = body + 4;
        return ChunkStep::next;
    }
    if (is_id(header, "COMM")) {
        bool failed = false;
        read_comm(f, body, size, info, failed);
        if (failed) return ChunkStep::fail;
    } else if (is_id(header, "SSND")) {
        info->datasize = std::max<int64_t>(0, int64_t(size) - 8);
        info->dataoffset = body + 8;
    } else if (is_id(header, "INST")) {
        read_inst(f, header, body, size, info);
    } else if (is_id(header, "MARK")) {
        read_mark(f, header, body, size, info);
    }
    // A chunk that claims more than the file holds ends the walk.
    if (next > f.eof) return ChunkStep::end;
    pos = next;
    return ChunkStep::next;
}

// The COMM chunk's header and common fields; the sample size field holds the bits of
// the samples the caller announces, for every form (32 for 'FL32', 64 for 'FL64').
void put_comm(unsigned char *at, uint32_t size, long channels, int32_t frames, long samplesize,
              const char *rate)
{
    put_id(at, "COMM");
    put_be32(at + 4, size);
    put_be16(at + 8, uint32_t(channels));
    put_be32(at + 10, uint32_t(frames));
    put_be16(at + 14, uint32_t(samplesize * 8));
    std::memcpy(at + 16, rate, 10);
}

}  // namespace

double aiff_extended80ToDouble(const unsigned char *b)
{
    bool negative = (b[0] & 0x80) != 0;
    int exponent = ((b[0] & 0x7f) << 8) | b[1];
    uint32_t high = be32(b + 2), low = be32(b + 6);
    double v;
    if (exponent == 0 && high == 0 && low == 0)
        v = 0.0;
    else if (exponent == 0x7fff)
        v = 1.0;
    else
        v = std::ldexp(double(high), exponent - 16383 - 31) + std::ldexp(double(low), exponent - 16383 - 63);
    return negative ? -v : v;
}

short aiff_parse(const HeaderFile &f, _sndfileinfo *info)
{
    return walk_chunks(f, info, aiff_readchunk);
}

short aiff_getinfo(const HeaderFile &f, _sndfileinfo *info)
{
    reset_fields(info, 1);
    info->inst = nullptr;
    info->marker = nullptr;
    return aiff_parse(f, info);
}

short sf_aiff_writeheader(sysfile *file, int64_t datasize, long channels, long samplesize, long sr,
                          long comptype)
{
    unsigned char h[72] = {};
    const int32_t frames = header_frames(datasize, channels, samplesize);
    char rate[10];
    double_to_ieee_80(rate, double(sr));
    if (uint32_t(comptype) == SNDFILE_COMP_NONE) {
        put_id(h, "FORM");
        put_be32(h + 4, uint32_t(datasize + 46));
        put_id(h + 8, "AIFF");
        put_comm(h + 12, 18, channels, frames, samplesize, rate);
        put_id(h + 38, "SSND");
        put_be32(h + 42, uint32_t(datasize + 8));
        return write_bytes(file, h, 54);
    }
    put_id(h, "FORM");
    put_be32(h + 4, uint32_t(datasize + 64));
    put_id(h + 8, "AIFC");
    put_id(h + 12, "FVER");
    put_be32(h + 16, 4);
    put_be32(h + 20, 0xA2805140u);
    put_comm(h + 24, 24, channels, frames, samplesize, rate);
    switch (uint32_t(comptype)) {
        case SNDFILE_COMP_FLOAT32:
            put_id(h + 50, "fl32");
            break;
        case SNDFILE_COMP_FLOAT64:
            put_id(h + 50, "fl64");
            break;
        case SNDFILE_COMP_ULAW:
            put_id(h + 50, "ulaw");
            break;
        case SNDFILE_COMP_ALAW:
            put_id(h + 50, "alaw");
            break;
        default:
            put_be32(h + 50, uint32_t(comptype));
            break;
    }
    put_id(h + 56, "SSND");
    put_be32(h + 60, uint32_t(datasize + 8));
    return write_bytes(file, h, 72);
}
