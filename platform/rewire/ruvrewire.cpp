// Our stand-in for the ReWire system library: the system counts as installed when its
// folder exists for the user or system-wide, the device side always opens, and the
// bit-field helpers and event casts are plain functions over the records of the header.
#include "platform/rewire/ruvrewire.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kSystemSubfolder = "Propellerhead Software/ReWire";

// stat follows symbolic links, so a link to a folder counts too; a missing or unreadable path
// answers false.
bool is_folder(const char *path)
{
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int32_t RWPSystemFolder(int32_t index, char *path, size_t size)
{
    if (!path || size == 0) return -1;
    // Stays -1 for an index other than 0 or 1, or when neither variable gives a base, so the check
    // at the end covers these cases too.
    int n = -1;
    if (index == 0) {
        const char *data = std::getenv("XDG_DATA_HOME");
        const char *home = std::getenv("HOME");
        // An empty variable counts as unset; otherwise the path would start at the root.
        if (data && *data)
            n = std::snprintf(path, size, "%s/%s", data, kSystemSubfolder);
        else if (home && *home)
            n = std::snprintf(path, size, "%s/.local/share/%s", home, kSystemSubfolder);
    } else if (index == 1) {
        n = std::snprintf(path, size, "/usr/local/share/%s", kSystemSubfolder);
    }
    // snprintf returns the length needed without the terminator, so n equal to size is already a
    // cut-off path: index 1 needs 46 characters and thus 47 bytes.
    if (n < 0 || size_t(n) >= size) {
        path[0] = 0;
        return -1;
    }
    return 0;
}

int32_t RWPOpen(void)
{
    char path[4096];
    // A candidate that cannot be formed is skipped, so the system-wide folder is still tried
    // without a home.
    for (int32_t i = 0; i < 2; ++i)
        if (RWPSystemFolder(i, path, sizeof path) == 0 && is_folder(path)) return kReWireOK;
    return kReWireNotInstalled;
}

void RWPClose(void) {}

int32_t RWDOpen(void)
{
    return kReWireOK;
}

void RWDClose(void) {}

void ReWireSetBitInBitField(uint32_t *field, uint32_t bit)
{
    // Bit 37 is bit 5 of word 1; the caller's array must reach that word, as no length is passed.
    field[bit / 32] |= uint32_t(1) << (bit % 32);
}

void ReWireClearBitInBitField(uint32_t *field, uint32_t bit)
{
    field[bit / 32] &= ~(uint32_t(1) << (bit % 32));
}

int32_t ReWireIsBitInBitFieldSet(const uint32_t *field, uint32_t bit)
{
    return (field[bit / 32] >> (bit % 32)) & 1;
}

void ReWireClearBitField(uint32_t *field, uint32_t bitCount)
{
    // Rounds up to whole words: 33 bits clear 8 bytes, including the unused bits of the last word.
    std::memset(field, 0, (size_t(bitCount) + 31) / 32 * sizeof(uint32_t));
}

void ReWireSetBitRangeInBitField(uint32_t *field, uint32_t first, uint32_t last)
{
    for (uint32_t bit = first; bit <= last; ++bit) ReWireSetBitInBitField(field, bit);
}

// The result points into the same record and the type is not checked, so callers must test it
// first.
ReWireMIDIEvent *ReWireCastToMIDIEvent(ReWireEvent *event)
{
    return reinterpret_cast<ReWireMIDIEvent *>(event);
}

ReWireRequestRepositionEvent *ReWireCastToRequestRepositionEvent(ReWireEvent *event)
{
    return reinterpret_cast<ReWireRequestRepositionEvent *>(event);
}

ReWireRequestSignatureEvent *ReWireCastToRequestSignatureEvent(ReWireEvent *event)
{
    return reinterpret_cast<ReWireRequestSignatureEvent *>(event);
}

ReWireRequestTempoEvent *ReWireCastToRequestTempoEvent(ReWireEvent *event)
{
    return reinterpret_cast<ReWireRequestTempoEvent *>(event);
}

ReWireRequestLoopEvent *ReWireCastToRequestLoopEvent(ReWireEvent *event)
{
    return reinterpret_cast<ReWireRequestLoopEvent *>(event);
}

// The target sits at byte 4 here but at byte 8 in a MIDI event, so the two views are not
// interchangeable.
ReWireRevealEventTargetEvent *ReWireCastToRevealEventTargetEvent(ReWireEvent *event)
{
    return reinterpret_cast<ReWireRevealEventTargetEvent *>(event);
}
