// Sound-file headers: the information record read from the header of an AIFF,
// AIFF-C, WAVE or AU file (where the samples start, how they are encoded, how many
// frames there are), and the header writers for a file whose samples the caller writes
// itself. Externals and the outside audio engine call these for their sample buffers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ruv/core.h"
#include "ruv/sysfile.h"

RUV_BEGIN_C

// Compression codes of the record.
#define SNDFILE_COMP_NONE RUV_FOURCC('N', 'O', 'N', 'E')      // linear signed integers
#define SNDFILE_COMP_UNSIGNED RUV_FOURCC('U', 'N', 'S', 'N')  // linear unsigned 8-bit (WAVE)
#define SNDFILE_COMP_FLOAT32 RUV_FOURCC('F', 'L', '3', '2')
#define SNDFILE_COMP_FLOAT64 RUV_FOURCC('F', 'L', '6', '4')
#define SNDFILE_COMP_ULAW RUV_FOURCC('U', 'L', 'A', 'W')
#define SNDFILE_COMP_ALAW RUV_FOURCC('A', 'L', 'A', 'W')
#define SNDFILE_COMP_UNKNOWN RUV_FOURCC('?', '?', '?', '?')  // a WAVE format not known here

// File types the readers and writers take.
#define SNDFILE_TYPE_AIFF RUV_FOURCC('A', 'I', 'F', 'F')
#define SNDFILE_TYPE_AIFC RUV_FOURCC('A', 'I', 'F', 'C')
#define SNDFILE_TYPE_WAVE RUV_FOURCC('W', 'A', 'V', 'E')
#define SNDFILE_TYPE_WAV RUV_FOURCC('.', 'W', 'A', 'V')
#define SNDFILE_TYPE_ULAW RUV_FOURCC('U', 'L', 'A', 'W')
#define SNDFILE_TYPE_NEXT RUV_FOURCC('N', 'x', 'T', 'S')

// Smallest sizes of the instrument and marker copies.
#define SNDFILE_INST_MINSIZE 28
#define SNDFILE_MARK_MINSIZE 272

// What a header says. The instrument and marker copies (AIFF only) are the whole
// "INST" and "MARK" chunks with their 8-byte headers, sizes and numbers in host byte
// order; they are memory blocks (sysmem_freeptr) that belong to the caller.
typedef struct _sndfileinfo {
    int32_t sr;          // sample rate, Hz
    int64_t datasize;    // bytes of sample data
    int64_t samplesize;  // bytes per sample of one channel
    uint32_t filetype;   // the type the file was read as
    uint32_t comptype;   // SNDFILE_COMP_*
    uint32_t reserved;   // left untouched
    char name[128];      // the name passed in
    int32_t bigendian;   // 1 when the samples are stored big-endian
    int32_t channels;
    int64_t frames;      // datasize / (channels * samplesize)
    char *inst;          // copy of the "INST" chunk, or null
    char *marker;        // copy of the "MARK" chunk, or null
    int64_t framesize;   // channels * samplesize
    int64_t dataoffset;  // position of the first sample byte
} _sndfileinfo;

// Reads the header of the file `name` in the folder `path`. A type of 0 is taken from
// the file. 0; the path system's status when the type cannot be found or the file
// cannot be opened; -1 for a type without a reader or a header that cannot be used
// (the record is then only partly filled).
RUV_API short soundfile_info(const char *name, short path, long type, _sndfileinfo *info);
// The same call under its older name.
RUV_API short sndfile_info(const char *name, short path, long type, _sndfileinfo *info);
// Writes the header of a file of `type` ('AIFF', 'WAVE' or 'ULAW' for AU) at the file's
// current position. 0, or -1 for any other type.
RUV_API short sndfile_writeheader(sysfile *file, long type, int64_t datasize, long channels, long samplesize,
                                  long sr, long comptype);

// Registers the sound-file class "jsoundfile" in "nobox" (with the patcher classes).
RUV_API void jsoundfile_initclass(void);

RUV_END_C

#ifdef __cplusplus
static_assert(offsetof(_sndfileinfo, datasize) == 8 && offsetof(_sndfileinfo, filetype) == 24 &&
                  offsetof(_sndfileinfo, reserved) == 32 && offsetof(_sndfileinfo, name) == 36 &&
                  offsetof(_sndfileinfo, bigendian) == 164 && offsetof(_sndfileinfo, channels) == 168 &&
                  offsetof(_sndfileinfo, frames) == 176 && offsetof(_sndfileinfo, inst) == 184 &&
                  offsetof(_sndfileinfo, marker) == 192 && offsetof(_sndfileinfo, framesize) == 200 &&
                  offsetof(_sndfileinfo, dataoffset) == 208 && sizeof(_sndfileinfo) == 216,
              "sound-file information layout");
#endif
