// The link's larger blocks: the parameter and event blocks by name, and the audio
// blocks with one slice of at least 16 frames for each channel in use, which the
// driver makes at audio start and the device opens after it.
#include <cstdio>
#include <cstring>

#include "bundles/drivers/tandemlink/tandemlink.h"

namespace {

int64_t count_used(int64_t channels, const int32_t *inuse)
{
    int64_t used = 0;
    for (int64_t i = 0; i < channels; ++i) used += inuse && inuse[i] ? 1 : 0;
    return used;
}

int32_t open_audio_block(_gubconnector *g, _rwshmem *block, const char *suffix, int64_t bytes, int32_t create)
{
    if (bytes == 0) return 0;  // no channel in use: no block
    return rwlink_openblock(g, block, suffix, bytes, create, 0);
}

// Slices are packed: a used channel takes the next one, an unused channel none. With marks 1, 0, 1
// and slices of 64 doubles, channel 0 starts at 0, channel 1 is null and channel 2 starts at 64.
// Both sides therefore need the same marks and vector size to meet at the same samples.
void point_slices(double *block, int64_t channels, const int32_t *inuse, int64_t vs, double **bufs)
{
    int64_t slice = rwlink_slicebytes(vs) / int64_t(sizeof(double));
    int64_t at = 0;
    for (int64_t i = 0; i < kLinkChannels; ++i) {
        bufs[i] = nullptr;
        if (i < channels && inuse && inuse[i]) bufs[i] = block + slice * at++;
    }
}

}  // namespace

int32_t rwlink_openblock(_gubconnector *g, _rwshmem *block, const char *suffix, int64_t size, int32_t create,
                         int32_t readonly)
{
    // Size 0 is refused because rwshmem_open would take it as a request to open an existing block.
    if (!g || !block || !suffix || size <= 0) return -1;
    char name[kLinkNameSize + 8];
    std::snprintf(name, sizeof name, "%s%s", g->base, suffix);
    int32_t e =
        create ? rwshmem_open(block, name, size, 0) : rwshmem_openchecked(block, name, size, readonly);
    return e == 0 ? 0 : -1;
}

void rwlink_unlinkblock(_gubconnector *g, const char *suffix)
{
    // With an empty base the suffix alone would still make a valid system name, and an object
    // outside this link could be removed.
    if (!g || !suffix || !g->base[0]) return;
    char name[kLinkNameSize + 8];
    std::snprintf(name, sizeof name, "%s%s", g->base, suffix);
    rwshmem_unlink(name);
}

int32_t rwlink_openaudio(_gubconnector *g, int32_t create, int64_t vs, int64_t maxvs, int64_t inputs,
                         const int32_t *inused, int64_t outputs, const int32_t *outused)
{
    if (!g || vs < 1 || vs > maxvs || inputs < 0 || inputs > kLinkChannels || outputs < 0 ||
        outputs > kLinkChannels)
        return -1;
    // Comes after the checks, so refused arguments leave the current blocks open. It also leaves
    // both addresses null, which is what a direction without channels in use keeps. The record
    // must start out zeroed, or a stray address would be unmapped here.
    rwlink_closeaudio(g);
    int64_t usedin = count_used(inputs, inused);
    int64_t usedout = count_used(outputs, outused);
    if (open_audio_block(g, &g->mc3, "mc3", rwlink_audiobytes(usedin, vs), create) != 0 ||
        open_audio_block(g, &g->mc4, "mc4", rwlink_audiobytes(usedout, vs), create) != 0) {
        rwlink_closeaudio(g);
        return -1;
    }
    g->audioin = static_cast<double *>(g->mc3.addr);
    g->audioout = static_cast<double *>(g->mc4.addr);
    if (create) {
        if (g->audioin) std::memset(g->audioin, 0, size_t(g->mc3.size));
        if (g->audioout) std::memset(g->audioout, 0, size_t(g->mc4.size));
    }
    point_slices(g->audioin, inputs, inused, vs, g->inbufs);
    point_slices(g->audioout, outputs, outused, vs, g->outbufs);
    g->numinputs = int32_t(usedin);
    g->numoutputs = int32_t(usedout);
    g->vs = vs;
    return 0;
}

// The slices point into the mappings, so no thread may still use them when this runs. The names
// stay until rwlink_unlinkblock removes them.
void rwlink_closeaudio(_gubconnector *g)
{
    if (!g) return;
    if (g->mc3.addr) rwshmem_close(&g->mc3);
    if (g->mc4.addr) rwshmem_close(&g->mc4);
    g->audioin = g->audioout = nullptr;
    for (int i = 0; i < kLinkChannels; ++i) g->inbufs[i] = g->outbufs[i] = nullptr;
    g->numinputs = g->numoutputs = 0;
    g->vs = 0;
}
