// The program's version number and the host edition's idle entry. The number packs
// major, minor and patch into 4 bits each above the major's byte, so a component
// above 15 does not fit and the whole string counts as unreadable.
#include <cstdio>

#include "ruv/loader.h"
#include "ruv/qelem.h"

#ifndef RUV_VERSION_STRING
#define RUV_VERSION_STRING ""
#endif

namespace {

// What a missing or unreadable version string gives: 8.0.3.
constexpr long kFallbackVersion = 0x803;
// Set for builds marked as such (none so far).
constexpr long kBuildFlag = 0x4000;
constexpr bool kFlaggedBuild = false;

short g_version = 0;

}  // namespace

long ruvversion_fromstring(const char *text)
{
    if (!text) return -1;
    int major = 0, minor = 0, patch = 0, used = 0;
    if (sscanf(text, "%d.%d.%d%n", &major, &minor, &patch, &used) != 3 || text[used] != '\0') return -1;
    if (major < 0 || major > 15 || minor < 0 || minor > 15 || patch < 0 || patch > 15) return -1;
    return major * 256 + minor * 16 + patch;
}

short get_ruvversion(void)
{
    long version = ruvversion_fromstring(RUV_VERSION_STRING);
    if (version < 0) version = kFallbackVersion;
    if (kFlaggedBuild) version |= kBuildFlag;
    // Kept as the 16-bit value callers have always read, sign and all.
    g_version = (short)version;
    return g_version;
}

short ruvversion(void)
{
    if (!g_version) get_ruvversion();
    return g_version;
}

void qzv_idle(void)
{
    sched_dequeue();
}
