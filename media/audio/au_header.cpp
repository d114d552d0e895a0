// AU (".snd") headers: the fixed 24-byte header read into the sound-file information
// record, and its writer.
#include <algorithm>
#include <cstdint>

#include "media/audio/soundfile_headers.h"

using namespace ruv::sndfile;

// Turns an AU header into the fields of an information record and back, as an ID followed by
// big-endian 32-bit words. The parser fills a record that au_getinfo has reset, and a wrong ID
// gives -1. Both directions share the encoding codes, in which linear PCM is the bytes per sample
// plus one.
short au_parse(const HeaderFile &f, _sndfileinfo *info)
{
    // Zeroed first, so bytes that a short read leaves alone stay 0.
    unsigned char h[24] = {};
    f.read_at(0, h, sizeof h);
    if (!is_id(h, ".snd")) return -1;
    info->dataoffset = be32(h + 4);
    uint32_t size = be32(h + 8);
    // An unknown size: what follows the data offset.
    info->datasize = size == 0xFFFFFFFFu ? std::max<int64_t>(0, f.eof - info->dataoffset) : int64_t(size);
    switch (be32(h + 12)) {
        case 1:
            info->comptype = SNDFILE_COMP_ULAW;
            info->samplesize = 1;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            info->comptype = SNDFILE_COMP_NONE;
            // Codes 2 to 5 mean 1 to 4 bytes per sample: code 3, 16-bit, gives 3 - 1 = 2.
            info->samplesize = int64_t(be32(h + 12)) - 1;
            break;
        case 6:
            info->comptype = SNDFILE_COMP_FLOAT32;
            info->samplesize = 4;
            break;
        case 7:
            info->comptype = SNDFILE_COMP_FLOAT64;
            info->samplesize = 8;
            break;
        default:
            info->samplesize = 0;
            break;
    }
    info->sr = int32_t(be32(h + 16));
    info->channels = int32_t(be32(h + 20));
    return 0;
}

short au_getinfo(const HeaderFile &f, _sndfileinfo *info)
{
    reset_fields(info, 1);
    return au_parse(f, info);
}

short sf_au_writeheader(sysfile *file, int64_t datasize, long channels, long samplesize, long sr,
                        long comptype)
{
    uint32_t encoding;
    switch (uint32_t(comptype)) {
        case SNDFILE_COMP_FLOAT32:
            encoding = 6;
            break;
        case SNDFILE_COMP_FLOAT64:
            encoding = 7;
            break;
        case SNDFILE_COMP_ULAW:
            encoding = 1;
            break;
        default:
            // Integer samples of 1 to 4 bytes become codes 2 to 5, matching au_parse; other sizes
            // are written as code 3.
            encoding = samplesize >= 1 && samplesize <= 4 ? uint32_t(samplesize + 1) : 3;
            break;
    }
    unsigned char h[24];
    put_id(h, ".snd");
    // The data offset equals the header's own size: the samples follow at once.
    put_be32(h + 4, 24);
    put_be32(h + 8, uint32_t(datasize));
    put_be32(h + 12, encoding);
    put_be32(h + 16, uint32_t(sr));
    put_be32(h + 20, uint32_t(channels));
    return write_bytes(file, h, sizeof h);
}
