// The link between the ReWire audio driver (in the program) and the ReWire device
// bundle (in the mixer's process): the configuration file both read, the named
// semaphores and shared-memory blocks with their layouts, the connector that opens and
// closes them, the command queues and the event rings. Both bundles build these sources
// and export the functions with C linkage; the role picks the side: 0 the device (it
// makes the objects), 1 the driver (it opens them).
#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TANDEMLINK_BEGIN_C extern "C" {
#define TANDEMLINK_END_C }
#else
#define TANDEMLINK_BEGIN_C
#define TANDEMLINK_END_C
#endif

#define TANDEMLINK_API __attribute__((visibility("default")))

TANDEMLINK_BEGIN_C

enum {
    kConnectorDevice = 0,
    kConnectorDriver = 1,
    kLinkNameMax = 200,  // bytes of a link name that may become a system name
    kLinkNameSize = 256,
    kLinkChannels = 256,
    kLinkMinVector = 16,
    kLinkQueueWords = 256,
    kLinkQueueCapacity = 255,
    kLinkRingCapacity = 2048,
    kLinkTargets = 256,
    kLinkTargetNameSize = 32,
    kLinkIdleTimeoutMs = 4000,
    kLinkTicksPerQuarter = 15360
};

// Link states.
enum { kLinkClosed = 0, kLinkWaiting = 1, kLinkUp = 2 };

// Parameters states of either side.
enum { kParamsNone = 0, kParamsOwn = 1, kParamsBoth = 2, kParamsAudio = 3 };

// Commands, device → driver and driver → device.
enum {
    kCmdDeviceParamsOpen = 0,
    kCmdDriverParamsOpen = 1,
    kCmdAudioStarted = 2,
    kCmdProcess = 3,
    kCmdProcessed = 4,
    kCmdEvents = 6,
    kCmdSync = 7,
    kCmdAudioStopped = 8,
    kCmdReset = 9
};

// Event kinds of the rings.
enum {
    kLinkEventMIDI = 0,
    kLinkEventReposition = 1,
    kLinkEventSignature = 2,
    kLinkEventTempo = 3,
    kLinkEventLoop = 4,
    kLinkEventPlay = 5,
    kLinkEventStop = 6,
    kLinkEventReveal = 7,
    kLinkEventTargetsChanged = 8
};

// Sizes of the blocks with a fixed size.
enum {
    kStampsBytes = 8,
    kQueueBytes = 1024,
    kDriverParamsBytes = 11276,
    kDeviceParamsBytes = 112,
    kRingBytes = 49168
};

typedef struct _gubrewireconfig {
    char name[kLinkNameSize];
    int32_t channels;
} _gubrewireconfig;

typedef struct _rwsem {
    sem_t *sem;
    char name[kLinkNameSize];
} _rwsem;

typedef struct _rwshmem {
    int64_t size;
    void *addr;
    int32_t readonly;
    int32_t fd;
    char name[kLinkNameSize];
} _rwshmem;

typedef struct _connector {
    int32_t role;
    char base[kLinkNameSize];
    int32_t state;
    int64_t waitstart;     // milliseconds
    int32_t holder;        // this side holds the link token
    _rwsem token;          // "c1"
    _rwsem todriver;       // "c2"
    _rwsem todevice;       // "c3"
    _rwshmem stampblock;   // "c4"
    _rwshmem devicequeue;  // "c5", device → driver
    _rwshmem driverqueue;  // "c6", driver → device
    int32_t *stamps;
    int32_t *devicecodes;
    int32_t *drivercodes;
} _connector;

// "mc1": what the driver tells the device.
typedef struct _linktarget {
    int32_t inuse;
    char name[kLinkTargetNameSize];
} _linktarget;

typedef struct _linkdriverparams {
    int32_t vs;
    int32_t numinputs;
    int32_t numoutputs;
    int32_t inused[kLinkChannels];
    int32_t outused[kLinkChannels];
    _linktarget targets[kLinkTargets];
} _linkdriverparams;

// The mixer's synchronisation as the driver follows it.
typedef struct _linksync {
    double samples;
    double unused1;
    double unused2;
    double quarters;
    int32_t numerator;
    int32_t denominator;
    int32_t beat;
    int32_t bar;
    double fraction;
    double samplesperquarter;
    int32_t playing;
    int32_t loopon;
    double loopstart;
    double loopend;
    int32_t flags;
    int32_t pad;
} _linksync;

// "mc2": what the device tells the driver.
typedef struct _linkdeviceparams {
    double sr;
    char unused[8];
    _linksync sync;
} _linkdeviceparams;

typedef struct _linkevent {
    int32_t kind;
    int32_t value;   // MIDI: frame offset; reposition: position; tempo: tempo × 1000; loop: start
    int32_t value2;  // loop: end
    int16_t bus;     // loop: the on flag in its first byte
    int16_t channel;
    int16_t status;
    int16_t data1;
    int16_t data2;
    int16_t pad;
} _linkevent;

typedef struct _linkring {
    int32_t start;
    int32_t published;
    int32_t pending;
    int32_t capacity;
    _linkevent events[kLinkRingCapacity];
} _linkring;

struct _gubserver;

// One side's link record: the connector, the parameter, audio and event blocks with
// their addresses, and the audio slices of the channels in use. The driver's server
// state hangs off `server`; the device has none.
typedef struct _gubconnector {
    _connector connector;
    char base[kLinkNameSize];
    int32_t paramsstate;
    _rwshmem mc1, mc2, mc3, mc4, mc5, mc6;
    _linkdriverparams *driverparams;  // "mc1"
    _linkdeviceparams *deviceparams;  // "mc2"
    double *audioin;                  // "mc3"
    double *audioout;                 // "mc4"
    _linkring *devicering;            // "mc5"
    _linkring *driverring;            // "mc6"
    int32_t numinputs;                // channels in use
    int32_t numoutputs;
    int64_t vs;  // of the audio blocks
    double *inbufs[kLinkChannels];
    double *outbufs[kLinkChannels];
    struct _gubserver *server;
} _gubconnector;

// Configuration file.
TANDEMLINK_API int32_t gubrewireconfig_read(const char *path, _gubrewireconfig *config);
TANDEMLINK_API int32_t gubrewireconfig_write(const char *path, const _gubrewireconfig *config,
                                             int32_t overwrite);
// The configuration read from text (at most 2047 bytes of it are looked at).
TANDEMLINK_API void gubrewireconfig_parse(const char *text, size_t length, _gubrewireconfig *config);

// The system name of a link object ("~/" + link name + suffix): "/ruv.<uid>." + the
// rest. -1 when the rest holds "/" or "..", is empty, or does not fit.
TANDEMLINK_API int32_t rwlink_systemname(const char *name, char *out, size_t size);
// The base name of a link: "~/" in front of the link name unless it is there; -1 when
// the link name is empty, longer than 200 bytes or holds "/" or "..".
TANDEMLINK_API int32_t rwlink_basename(const char *linkname, char *out, size_t size);

// Semaphores and shared memory: 0 or the system's error number (-1 when it has none).
TANDEMLINK_API int32_t rwsem_open(_rwsem *sem, const char *name, int32_t create, uint32_t initial);
TANDEMLINK_API int32_t rwsem_close(_rwsem *sem);
TANDEMLINK_API int32_t rwsem_unlink(const char *name);
TANDEMLINK_API int32_t rwsem_wait(_rwsem *sem);
TANDEMLINK_API int32_t rwsem_trywait(_rwsem *sem);
TANDEMLINK_API int32_t rwsem_post(_rwsem *sem);
// `size` > 0 makes the block afresh (read-write), 0 opens an existing one with its size.
TANDEMLINK_API int32_t rwshmem_open(_rwshmem *block, const char *name, int64_t size, int32_t readonly);
// Opens an existing block and refuses (EINVAL) one smaller than `expected` bytes
// before mapping it; maps `expected` bytes.
TANDEMLINK_API int32_t rwshmem_openchecked(_rwshmem *block, const char *name, int64_t expected,
                                           int32_t readonly);
TANDEMLINK_API int32_t rwshmem_close(_rwshmem *block);
TANDEMLINK_API int32_t rwshmem_unlink(const char *name);

// Thread policy of the link's threads.
TANDEMLINK_API int32_t machthread_setrealtime(pthread_t thread, uint64_t period_ns);
TANDEMLINK_API int32_t machthread_clearrealtime(pthread_t thread, int32_t timeshare);
TANDEMLINK_API pthread_t machthread_self(void);

// The connector.
TANDEMLINK_API int32_t connector_open(_connector *c, const char *name, int32_t role);
TANDEMLINK_API int32_t connector_close(_connector *c);
TANDEMLINK_API int32_t connector_checkconnect(_connector *c);
TANDEMLINK_API int32_t connector_wait(_connector *c);
TANDEMLINK_API int32_t connector_trywait(_connector *c);
TANDEMLINK_API int32_t connector_signal(_connector *c);
TANDEMLINK_API int32_t connector_idlecheck(_connector *c);
TANDEMLINK_API int32_t connector_pushcommand(_connector *c, int32_t code);
TANDEMLINK_API int32_t connector_getcommand(_connector *c, int32_t *code, int32_t index);
// Codes waiting in the queue this side reads, the peer's count clamped to 0 .. 255.
TANDEMLINK_API int32_t connector_commandcount(_connector *c);
TANDEMLINK_API void connector_clearcommands(_connector *c);
TANDEMLINK_API int64_t connector_gettickcount(void);

// Event rings. A ring read from the peer whose header is out of range counts as empty.
TANDEMLINK_API void rwring_init(_linkring *ring);
TANDEMLINK_API int32_t rwring_push(_linkring *ring, const _linkevent *event);
TANDEMLINK_API void rwring_publish(_linkring *ring);
// The published events of a peer's ring: the start index and count, 0 .. 2048 each.
TANDEMLINK_API int32_t rwring_published(const _linkring *ring, int32_t *start);

// The audio blocks "mc3" and "mc4" of `inputs` and `outputs` channels (the in-use
// marks pick the channels that get a slice, in channel order): made by the driver
// (`create`), opened by the device, which refuses blocks smaller than their channels
// need. A vector size beyond `maxvs` or counts beyond 256 fail. 0 or -1.
TANDEMLINK_API int32_t rwlink_openaudio(_gubconnector *g, int32_t create, int64_t vs, int64_t maxvs,
                                        int64_t inputs, const int32_t *inused, int64_t outputs,
                                        const int32_t *outused);
TANDEMLINK_API void rwlink_closeaudio(_gubconnector *g);
// Removes the name of one of the blocks "mc1" to "mc6" (its maker does, as it closes it).
TANDEMLINK_API void rwlink_unlinkblock(_gubconnector *g, const char *suffix);
// Opens or makes one of the named blocks "mc1" to "mc6" of the link by its suffix.
TANDEMLINK_API int32_t rwlink_openblock(_gubconnector *g, _rwshmem *block, const char *suffix, int64_t size,
                                        int32_t create, int32_t readonly);

// Audio blocks: bytes of one channel's slice and the size of a block of `channels`.
TANDEMLINK_API int64_t rwlink_slicebytes(int64_t vs);
TANDEMLINK_API int64_t rwlink_audiobytes(int64_t channels, int64_t vs);

TANDEMLINK_END_C

#ifdef __cplusplus
static_assert(sizeof(_linkdriverparams) == kDriverParamsBytes && offsetof(_linkdriverparams, inused) == 12 &&
                  offsetof(_linkdriverparams, outused) == 1036 &&
                  offsetof(_linkdriverparams, targets) == 2060 && sizeof(_linktarget) == 36,
              "driver parameters layout");
static_assert(sizeof(_linksync) == 96 && offsetof(_linksync, quarters) == 24 &&
                  offsetof(_linksync, numerator) == 32 && offsetof(_linksync, beat) == 40 &&
                  offsetof(_linksync, fraction) == 48 && offsetof(_linksync, samplesperquarter) == 56 &&
                  offsetof(_linksync, playing) == 64 && offsetof(_linksync, loopon) == 68 &&
                  offsetof(_linksync, loopstart) == 72 && offsetof(_linksync, loopend) == 80 &&
                  offsetof(_linksync, flags) == 88,
              "synchronisation record layout");
static_assert(sizeof(_linkdeviceparams) == kDeviceParamsBytes && offsetof(_linkdeviceparams, sync) == 16,
              "device parameters layout");
static_assert(sizeof(_linkevent) == 24 && offsetof(_linkevent, bus) == 12 &&
                  offsetof(_linkevent, channel) == 14 && offsetof(_linkevent, status) == 16 &&
                  offsetof(_linkevent, data1) == 18 && offsetof(_linkevent, data2) == 20,
              "link event layout");
static_assert(sizeof(_linkring) == kRingBytes, "event ring layout");
#endif
