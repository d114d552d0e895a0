// What the sound-file header readers and writers share: bounded reads from the file
// being walked (a header comes from outside and may claim any size), the byte-order
// helpers of the formats, and the routines of each format.
#pragma once

#include <cstdint>
#include <cstring>

#include "ruv/sndfile.h"
#include "ruv/sysfile.h"

namespace ruv::sndfile {

// The file a reader walks, with its size taken once.
struct HeaderFile {
    sysfile *file = nullptr;
    int64_t eof = 0;

    // Up to n bytes from pos into out; what the file does not hold is zero. The number
    // of bytes the file gave.
    int64_t read_at(int64_t pos, void *out, int64_t n) const;
};

inline uint32_t be32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t be16(const unsigned char *p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t le32(const unsigned char *p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}
inline uint16_t le16(const unsigned char *p)
{
    return uint16_t((p[1] << 8) | p[0]);
}
inline void put_be32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
inline void put_be16(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
}
inline void put_le32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
inline void put_le16(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}
inline void put_id(unsigned char *p, const char *id)
{
    std::memcpy(p, id, 4);
}
inline bool is_id(const unsigned char *p, const char *id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Chunks are padded to an even length.
inline int64_t padded(int64_t size)
{
    return size + (size & 1);
}

// What one step of a chunk walk found: go on, the end of the walk, or a refusal.
enum class ChunkStep { next, end, fail };

// Walks the file chunk by chunk from its start: 0 at the end, -1 when a chunk is refused.
template <typename ReadChunk>
short walk_chunks(const HeaderFile &f, _sndfileinfo *info, ReadChunk readchunk)
{
    int64_t pos = 0;
    for (;;) {
        switch (readchunk(f, pos, info)) {
            case ChunkStep::next:
                continue;
            case ChunkStep::end:
                return 0;
            case ChunkStep::fail:
                return -1;
        }
    }
}

// What every reader sets before it walks: no rate, channels, sizes or data yet,
// linear samples in the byte order of the format.
inline void reset_fields(_sndfileinfo *info, int32_t bigendian)
{
    info->sr = 0;
    info->channels = 0;
    info->samplesize = 0;
    info->datasize = 0;
    info->dataoffset = 0;
    info->comptype = SNDFILE_COMP_NONE;
    info->bigendian = bigendian;
}

// The whole bytes of the header written at the file's current position; 0 or -1.
short write_bytes(sysfile *file, const unsigned char *bytes, int64_t n);

// frames = data size / (channels * sample size) as a signed 32-bit division; 0 when
// either is 0, where the writers would otherwise divide by zero.
int32_t header_frames(int64_t datasize, long channels, long samplesize);

}  // namespace ruv::sndfile

// The readers: each resets the fields it fills, walks the file and answers 0 or -1.
short aiff_getinfo(const ruv::sndfile::HeaderFile &file, _sndfileinfo *info);
short aiff_parse(const ruv::sndfile::HeaderFile &file, _sndfileinfo *info);
double aiff_extended80ToDouble(const unsigned char *bytes);
short au_getinfo(const ruv::sndfile::HeaderFile &file, _sndfileinfo *info);
short au_parse(const ruv::sndfile::HeaderFile &file, _sndfileinfo *info);
short wave_getinfo(const ruv::sndfile::HeaderFile &file, _sndfileinfo *info);
short wave_parse(const ruv::sndfile::HeaderFile &file, _sndfileinfo *info);

// The writers.
short sf_aiff_writeheader(sysfile *file, int64_t datasize, long channels, long samplesize, long sr,
                          long comptype);
short sf_au_writeheader(sysfile *file, int64_t datasize, long channels, long samplesize, long sr,
                        long comptype);
short sf_wave_writeheader(sysfile *file, int64_t datasize, long channels, long samplesize, long sr,
                          long comptype);
