// WAVE headers: the chunk walk that fills the sound-file information record (the
// format chunk, plain or extensible, and where the data chunk's samples are), and the
// header writer in its plain form (up to two channels) and its extensible form.
#include <cstdint>
#include <cstring>

#include "media/audio/soundfile_headers.h"
#include "ruv/post.h"

using namespace ruv::sndfile;

namespace {

// Turns WAVE headers into sound-file information records and back. For reading, wave_getinfo
// resets the record and wave_parse steps through the file with wave_readchunk, which moves the
// shared position itself and passes the format chunk to read_fmt. The sample encoding comes from a
// 16-bit tag, or from a GUID that is mapped back to such a tag, so both forms end in
// set_compression. For writing, the whole header is built in a zeroed array and written in one
// call at the file's current position.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    unsigned char data4[8];
};

// The four subtypes differ only in the first field, which holds the same number as the plain
// format tag; the other 12 bytes are fixed.
#define RUV_WAVE_SUBTYPE(x)                                \
    {                                                      \
        x, 0x0000, 0x0010,                                 \
        {                                                  \
            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 \
        }                                                  \
    }
const Guid s_subtype_pcm = RUV_WAVE_SUBTYPE(0x00000001);
const Guid s_subtype_float = RUV_WAVE_SUBTYPE(0x00000003);
const Guid s_subtype_alaw = RUV_WAVE_SUBTYPE(0x00000006);
const Guid s_subtype_mulaw = RUV_WAVE_SUBTYPE(0x00000007);
#undef RUV_WAVE_SUBTYPE

enum : uint16_t {
    kFormatPcm = 1,
    kFormatFloat = 3,
    kFormatAlaw = 6,
    kFormatMulaw = 7,
    kFormatExtensible = 0xFFFE
};

bool sf_guid_equal(const Guid &a, const Guid &b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

// The tag an extensible subformat stands for; 0 when it is none of the four.
uint16_t subformat_tag(const Guid &g)
{
    if (sf_guid_equal(g, s_subtype_pcm)) return kFormatPcm;
    if (sf_guid_equal(g, s_subtype_float)) return kFormatFloat;
    if (sf_guid_equal(g, s_subtype_alaw)) return kFormatAlaw;
    if (sf_guid_equal(g, s_subtype_mulaw)) return kFormatMulaw;
    return 0;
}

// The shift is done in int, so the cast must drop the excess bits: 0x1234 gives 0x123412, then
// 0x3412.
uint16_t swap16(uint16_t v)
{
    return uint16_t((v >> 8) | (v << 8));
}

uint32_t swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Reads info->samplesize in bytes, so that field must be set first: PCM of 1 byte is unsigned, and
// float of 8 bytes is 64-bit. Tag 0, meaning no known subformat, ends as unknown.
void set_compression(uint16_t tag, _sndfileinfo *info)
{
    switch (tag) {
        case kFormatPcm:
            info->comptype = info->samplesize == 1 ? SNDFILE_COMP_UNSIGNED : SNDFILE_COMP_NONE;
            break;
        case kFormatFloat:
            info->comptype = info->samplesize == 8 ? SNDFILE_COMP_FLOAT64 : SNDFILE_COMP_FLOAT32;
            break;
        case kFormatAlaw:
            info->comptype = SNDFILE_COMP_ALAW;
            break;
        case kFormatMulaw:
            info->comptype = SNDFILE_COMP_ULAW;
            break;
        default:
            info->comptype = SNDFILE_COMP_UNKNOWN;
            break;
    }
}

ChunkStep read_fmt(const HeaderFile &f, int64_t body, uint32_t size, _sndfileinfo *info)
{
    // This limit keeps the read inside the array: at most 40 bytes land after the first 8 of 48.
    if (size > 40) return ChunkStep::fail;
    unsigned char c[48] = {};
    // The body goes in at offset 8, as if the chunk's id and size stood before it. A shorter
    // chunk, such as one of 16 bytes, leaves the rest zero.
    f.read_at(body, c + 8, size);
    uint16_t tag = le16(c + 8);
    info->channels = le16(c + 10);
    info->sr = int32_t(le32(c + 12));
    // Bits become whole bytes: 24 gives 3, while fewer than 8 give 0, which soundfile_info
    // refuses.
    info->samplesize = le16(c + 22) / 8;
    switch (tag) {
        case kFormatPcm:
        case kFormatFloat:
        case kFormatAlaw:
        case kFormatMulaw:
            set_compression(tag, info);
            break;
        case kFormatExtensible: {
            // The GUID takes body bytes 24 to 39, so a shorter chunk cannot hold all of it. The
            // encoding is then unknown, but the walk goes on.
            if (size < 40) {
                info->comptype = SNDFILE_COMP_UNKNOWN;
                break;
            }
            const unsigned char *g = c + 32;
            Guid sub{le32(g), le16(g + 4), le16(g + 6), {}};
            std::memcpy(sub.data4, g + 8, 8);
            uint16_t found = subformat_tag(sub);
            if (!found) {
                // A GUID stored with its first three fields big-endian.
                Guid swapped{swap32(sub.data1), swap16(sub.data2), swap16(sub.data3), {}};
                std::memcpy(swapped.data4, sub.data4, 8);
                found = subformat_tag(swapped);
            }
            set_compression(found, info);
            break;
        }
        default:
            error("wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat");
            info->comptype = SNDFILE_COMP_UNKNOWN;
            break;
    }
    return ChunkStep::next;
}

// Must advance pos before answering next, because walk_chunks calls again with the same variable
// and would otherwise loop for ever.
ChunkStep wave_readchunk(const HeaderFile &f, int64_t &pos, _sndfileinfo *info)
{
    if (pos >= f.eof) return ChunkStep::end;
    unsigned char header[8];
    // Fewer than 8 bytes left is a normal end, not a refusal, so stray bytes after the last chunk
    // do no harm.
    if (f.read_at(pos, header, 8) < 8) return ChunkStep::end;
    uint32_t size = le32(header + 4);
    int64_t body = pos + 8;
    // Computed in 64 bits, so a size near 4 GiB cannot wrap round. A size of 5 is padded to 6,
    // which puts the next chunk 14 bytes after this one.
    int64_t next = body + padded(size);
    if (is_id(header, "RIFF")) {
        unsigned char form[4] = {};
        f.read_at(body, form, 4);
        if (!is_id(form, "WAVE")) return ChunkStep::fail;
        // Steps only over the 12 bytes of id, size and form, so that the chunks inside RIFF are
        // walked next; its own size is not used.
        pos = body + 4;
        return ChunkStep::next;
    }
    if (is_id(header, "fmt ")) {
        if (read_fmt(f, body, size, info) == ChunkStep::fail) return ChunkStep::fail;
    } else if (is_id(header, "data")) {
        // Set before the test on next below, so a last data chunk without its padding byte is
        // still recorded.
        info->datasize = size;
        info->dataoffset = body;
    }
    // A chunk that claims more than the file holds ends the walk.
    if (next > f.eof) return ChunkStep::end;
    pos = next;
    return ChunkStep::next;
}

}  // namespace

// Does not reset the record: fields whose chunk is absent keep what they held, and the result can
// still be 0.
short wave_parse(const HeaderFile &f, _sndfileinfo *info)
{
    return walk_chunks(f, info, wave_readchunk);
}

short wave_getinfo(const HeaderFile &f, _sndfileinfo *info)
{
    // Zero marks the samples as little-endian. Without a format chunk, channels stays 0 and
    // soundfile_info refuses the file.
    reset_fields(info, 0);
    return wave_parse(f, info);
}

short sf_wave_writeheader(sysfile *file, int64_t datasize, long channels, long samplesize, long sr,
                          long comptype)
{
    uint16_t tag = kFormatPcm;
    switch (uint32_t(comptype)) {
        case SNDFILE_COMP_FLOAT32:
        case SNDFILE_COMP_FLOAT64:
            tag = kFormatFloat;
            break;
        case SNDFILE_COMP_ALAW:
            tag = kFormatAlaw;
            break;
        case SNDFILE_COMP_ULAW:
            tag = kFormatMulaw;
            break;
        default:
            break;
    }
    const bool extensible = channels >= 3;
    unsigned char h[68] = {};
    put_id(h, "RIFF");
    // Counts everything after the first 8 bytes: 46 - 8 = 38 or 68 - 8 = 60, plus the samples. A
    // plain header for 1000 data bytes stores 1038.
    put_le32(h + 4, uint32_t(datasize + (extensible ? 60 : 38)));
    put_id(h + 8, "WAVE");
    put_id(h + 12, "fmt ");
    put_le32(h + 16, extensible ? 40 : 18);
    put_le16(h + 20, extensible ? uint16_t(kFormatExtensible) : tag);
    put_le16(h + 22, uint32_t(channels));
    put_le32(h + 24, uint32_t(sr));
    // Bytes per second: 44100 Hz with 2 channels of 2 bytes gives 176400.
    put_le32(h + 28, uint32_t(sr * channels * samplesize));
    put_le16(h + 32, uint32_t(channels * samplesize));
    put_le16(h + 34, uint32_t(samplesize * 8));
    if (!extensible) {
        put_le16(h + 36, 0);
        put_id(h + 38, "data");
        put_le32(h + 42, uint32_t(datasize));
        return write_bytes(file, h, 46);
    }
    // The extension's length after this field: 2 bytes of valid bits, 4 of channel mask and 16 of
    // GUID.
    put_le16(h + 36, 22);
    put_le16(h + 38, uint32_t(samplesize * 8));
    // One bit per channel; from 32 channels on every bit of the mask.
    put_le32(h + 40, channels >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << channels) - 1);
    // The tag, the two fields after it and the tail form the same GUID as the subtype constants,
    // so read_fmt maps it back to this tag.
    put_le32(h + 44, tag);
    put_le16(h + 48, 0);
    put_le16(h + 50, 0x0010);
    static const unsigned char tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::memcpy(h + 52, tail, 8);
    put_id(h + 60, "data");
    put_le32(h + 64, uint32_t(datasize));
    return write_bytes(file, h, 68);
}
