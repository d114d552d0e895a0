// Fuzz target of the sound-file header readers: any bytes are read through
// soundfile_info as a memory file, as WAVE, AIFF and AU in turn (the first byte
// chooses which first). What comes out must be consistent: a positive channel count
// and sample size, frames that fit the data size, and chunk copies that can be freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ruv/path.h"
#include "ruv/sndfile.h"
#include "ruv/startup.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"

namespace {

const uint8_t *g_data = nullptr;
size_t g_size = 0;

// The one volume of this target: every name opens the current input from memory.
short open_input(short, const char *, sysfile **file)
{
    return short(sysfile_openptrsize(reinterpret_cast<char *>(const_cast<uint8_t *>(g_data)),
                                     sysfile_offset(g_size), 0, file));
}

short no_copy(short, const char *, char *)
{
    return -1;
}

const path_volumehandler kMemory = {open_input, no_copy};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    std::atexit(ruv_shutdown);
    path_setvolumehandler(&kMemory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_data = size ? data : reinterpret_cast<const uint8_t *>("");
    g_size = size;
    static const long types[] = {SNDFILE_TYPE_WAVE, SNDFILE_TYPE_AIFF, SNDFILE_TYPE_NEXT};
    const size_t first = size ? data[0] % 3 : 0;
    for (size_t k = 0; k < 3; ++k) {
        _sndfileinfo info{};
        if (soundfile_info("input", 1, types[(first + k) % 3], &info) != 0) {
            if (info.inst || info.marker) abort();  // a refused header keeps no copies
            continue;
        }
        if (info.channels < 1 || info.samplesize < 1) abort();
        if (info.framesize != int64_t(info.channels) * info.samplesize) abort();
        if (info.datasize >= 0 && info.frames * info.framesize > info.datasize) abort();
        if (info.inst) {
            uint32_t copied = 0;
            __builtin_memcpy(&copied, info.inst + 4, 4);
            if (sysmem_ptrsize(info.inst) < long(copied) + 8) abort();
            sysmem_freeptr(info.inst);
        }
        if (info.marker) {
            uint32_t copied = 0;
            __builtin_memcpy(&copied, info.marker + 4, 4);
            if (sysmem_ptrsize(info.marker) < long(copied) + 8) abort();
            sysmem_freeptr(info.marker);
        }
    }
    return 0;
}
