// The sound-file header entry points of the kernel API: soundfile_info (and its older
// name) opens the file through the path system and hands it to the reader of its type,
// then derives the frame count; sndfile_writeheader chooses the writer. Headers come
// from outside: every read is bounded by the file, and a header without channels or
// sample size is refused before anything is divided by them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/audio/soundfile_headers.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"

namespace ruv::sndfile {

int64_t HeaderFile::read_at(int64_t pos, void *out, int64_t n) const
{
    if (n <= 0) return 0;
    int64_t inside = pos >= 0 && pos < eof ? std::min(n, eof - pos) : 0;
    sysfile_offset got = 0;
    if (inside > 0 && sysfile_setpos(file, SYSFILE_FROMSTART, pos) == 0) {
        got = inside;
        if (sysfile_read(file, &got, out) != 0 && got <= 0) got = 0;
        got = std::clamp<sysfile_offset>(got, 0, inside);
    }
    std::memset(static_cast<char *>(out) + got, 0, size_t(n - got));
    return got;
}

short write_bytes(sysfile *file, const unsigned char *bytes, int64_t n)
{
    sysfile_offset count = n;
    return sysfile_write(file, &count, bytes) == 0 && count == n ? 0 : -1;
}

int32_t header_frames(int64_t datasize, long channels, long samplesize)
{
    int32_t unit = int32_t(channels) * int32_t(samplesize);
    return unit == 0 ? 0 : int32_t(datasize) / unit;
}

}  // namespace ruv::sndfile

namespace {

using ruv::sndfile::HeaderFile;

short read_header(sysfile *file, long type, _sndfileinfo *info)
{
    HeaderFile f{file, 0};
    sysfile_offset eof = 0;
    if (sysfile_geteof(file, &eof) != 0) return -1;
    f.eof = eof;
    switch (uint32_t(type)) {
        case SNDFILE_TYPE_WAVE:
        case SNDFILE_TYPE_WAV:
            return wave_getinfo(f, info);
        case SNDFILE_TYPE_AIFF:
        case SNDFILE_TYPE_AIFC:
            return aiff_getinfo(f, info);
        case SNDFILE_TYPE_ULAW:
        case SNDFILE_TYPE_NEXT:
            return au_getinfo(f, info);
        default:
            return -1;
    }
}

}  // namespace

short soundfile_info(const char *name, short path, long type, _sndfileinfo *info)
{
    if (!name || !info) return -1;
    if (type == 0) {
        short status = getfiletype(name, path, &type);
        if (status != 0) return status;
    }
    sysfile *file = nullptr;
    short status = path_opensysfile(name, path, &file, READ_PERM);
    if (status != 0) return status;
    info->filetype = uint32_t(type);
    short result = read_header(file, type, info);
    if (result == 0 && (info->samplesize < 1 || info->channels < 1)) result = -1;
    // The caller frees the chunk copies of a header it can use, never of one refused.
    const bool aiff = uint32_t(type) == SNDFILE_TYPE_AIFF || uint32_t(type) == SNDFILE_TYPE_AIFC;
    if (result != 0 && aiff) {
        if (info->inst) sysmem_freeptr(info->inst);
        if (info->marker) sysmem_freeptr(info->marker);
        info->inst = info->marker = nullptr;
    }
    if (result == 0) {
        info->framesize = int64_t(info->channels) * info->samplesize;
        info->frames = info->datasize / info->framesize;
        std::snprintf(info->name, sizeof info->name, "%s", name);
    }
    sysfile_close(file);
    return result;
}

short sndfile_info(const char *name, short path, long type, _sndfileinfo *info)
{
    return soundfile_info(name, path, type, info);
}

short sndfile_writeheader(sysfile *file, long type, int64_t datasize, long channels, long samplesize, long sr,
                          long comptype)
{
    if (!file) return -1;
    switch (uint32_t(type)) {
        case SNDFILE_TYPE_AIFF:
            return sf_aiff_writeheader(file, datasize, channels, samplesize, sr, comptype);
        case SNDFILE_TYPE_WAVE:
            return sf_wave_writeheader(file, datasize, channels, samplesize, sr, comptype);
        case SNDFILE_TYPE_ULAW:
            return sf_au_writeheader(file, datasize, channels, samplesize, sr, comptype);
        default:
            return -1;
    }
}
