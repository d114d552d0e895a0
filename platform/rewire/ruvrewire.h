// The ReWire system as this program sees it: our own stand-in for the system library
// (panel and device-side functions, bit-field helpers, event casts), the layouts of the
// records a mixer and a device exchange, and the device entry points a mixer calls.
// No mixer exists on this platform; the project's stand-in mixer is the only caller.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define RUVREWIRE_BEGIN_C extern "C" {
#define RUVREWIRE_END_C }
#else
#define RUVREWIRE_BEGIN_C
#define RUVREWIRE_END_C
#endif

#define RUVREWIRE_API __attribute__((visibility("default")))

RUVREWIRE_BEGIN_C

// Answers of the panel and device-side open calls.
enum {
    kReWireOK = 1,
    kReWireLibraryMissing = 9,
    kReWireNotInstalled = 100,
    kReWireTooOld = 101,
    kReWireAlreadyRegistered = 105,
    kReWirePanelNotRunning = 106,
    kReWireOpenFailed = 5
};

enum {
    kReWireMaxChannels = 256,
    kReWireMaxBuses = 16,
    kReWireChannelsPerBus = 16,
    kReWireNameSize = 256,
    kReWireChannelNameSize = 64,
    kReWireTargetNameSize = 32,
    kReWireTicksPerQuarter = 15360
};

// Event types.
enum {
    kReWireMIDIEvent = 10,
    kReWireRequestRepositionEvent = 11,
    kReWireRequestSignatureEvent = 12,
    kReWireRequestTempoEvent = 13,
    kReWireRequestLoopEvent = 14,
    kReWireRequestPlayEvent = 15,
    kReWireRequestStopEvent = 16,
    kReWireRevealEventTargetEvent = 100,
    kReWireEventTargetChangedEvent = 101
};

typedef struct ReWireEventTarget {
    uint16_t bus;
    uint16_t channel;
} ReWireEventTarget;

// Every event is 24 bytes: its type, then what the type carries.
typedef struct ReWireEvent {
    uint16_t type;
    uint16_t reserved;
    uint32_t data[5];
} ReWireEvent;

typedef struct ReWireMIDIEvent {
    uint16_t type;
    uint16_t reserved;
    int32_t offset;  // frames into the block
    ReWireEventTarget target;
    uint16_t status;
    uint16_t data1;
    uint16_t data2;
    uint16_t pad[3];
} ReWireMIDIEvent;

typedef struct ReWireRequestRepositionEvent {
    uint16_t type;
    uint16_t reserved;
    int32_t position;  // ticks
    uint32_t pad[4];
} ReWireRequestRepositionEvent;

typedef struct ReWireRequestSignatureEvent {
    uint16_t type;
    uint16_t reserved;
    int32_t numerator;
    int32_t denominator;
    uint32_t pad[3];
} ReWireRequestSignatureEvent;

typedef struct ReWireRequestTempoEvent {
    uint16_t type;
    uint16_t reserved;
    int32_t tempo;  // quarter notes per minute × 1000
    uint32_t pad[4];
} ReWireRequestTempoEvent;

typedef struct ReWireRequestLoopEvent {
    uint16_t type;
    uint16_t reserved;
    int32_t loopOn;
    int32_t loopStart;  // ticks
    int32_t loopEnd;    // ticks
    uint32_t pad[2];
} ReWireRequestLoopEvent;

typedef struct ReWireRevealEventTargetEvent {
    uint16_t type;
    uint16_t reserved;
    ReWireEventTarget target;
    uint32_t pad[4];
} ReWireRevealEventTargetEvent;

typedef struct ReWireEventBuffer {
    uint32_t count;       // events in use
    uint32_t bufferSize;  // room for this many
    ReWireEvent *events;
} ReWireEventBuffer;

typedef struct ReWireDeviceInfo {
    int32_t structSize;
    char name[kReWireNameSize];
    int32_t version;
    int32_t channelCount;
    char channelNames[kReWireMaxChannels][kReWireChannelNameSize];
    uint32_t suggestedChannels[kReWireMaxChannels / 32];
    uint32_t stereoPairs[kReWireMaxChannels / 32];
    int32_t maxEventOutputBufferSize;
} ReWireDeviceInfo;

typedef struct ReWireOpenInfo {
    int32_t structSize;
    int32_t sampleRate;
    int32_t maxBlockSize;
} ReWireOpenInfo;

typedef struct ReWireAudioInfo {
    int32_t structSize;
    int32_t sampleRate;
    int32_t maxBlockSize;
} ReWireAudioInfo;

// One block as the mixer asks for it. The mixer's buffers receive the device's audio.
typedef struct ReWireDriveAudioInputParams {
    int32_t structSize;
    ReWireEventBuffer eventsIn;
    uint32_t requestedChannels[kReWireMaxChannels / 32];
    float *audioBuffers[kReWireMaxChannels];
    int32_t framesToRender;
    int32_t playing;   // 1 while the mixer's transport runs
    int32_t tempo;     // quarter notes per minute × 1000
    int32_t position;  // ticks
    int32_t signatureNumerator;
    int32_t signatureDenominator;
    int32_t loopOn;
    int32_t loopStart;  // ticks
    int32_t loopEnd;    // ticks
} ReWireDriveAudioInputParams;

typedef struct ReWireDriveAudioOutputParams {
    int32_t structSize;
    ReWireEventBuffer eventsOut;
    uint32_t servedChannels[kReWireMaxChannels / 32];  // channels that carry audio
} ReWireDriveAudioOutputParams;

typedef struct ReWireEventInfo {
    int32_t structSize;
    uint32_t usedBuses[kReWireMaxChannels / 32];
} ReWireEventInfo;

typedef struct ReWireEventBusInfo {
    int32_t structSize;
    uint8_t flags;
    uint8_t pad;
    uint16_t usedChannels;
} ReWireEventBusInfo;

typedef struct ReWireEventChannelInfo {
    int32_t structSize;
    uint32_t usedNotes[4];
    uint32_t usedControllers[8];
    char name[kReWireTargetNameSize];
} ReWireEventChannelInfo;

typedef struct ReWireEventControllerInfo {
    int32_t structSize;
    uint8_t valid;
    uint8_t pad;
    int16_t minValue;
    int16_t maxValue;
    char name[kReWireTargetNameSize];
} ReWireEventControllerInfo;

typedef struct ReWireEventNoteInfo {
    int32_t structSize;
    uint8_t valid;
    char name[kReWireTargetNameSize];
} ReWireEventNoteInfo;

// The panel side (the program): 1 when the ReWire system is there, else 100.
RUVREWIRE_API int32_t RWPOpen(void);
RUVREWIRE_API void RWPClose(void);
// The device side (inside the mixer's process).
RUVREWIRE_API int32_t RWDOpen(void);
RUVREWIRE_API void RWDClose(void);

// The folder whose presence says the ReWire system is installed, below $XDG_DATA_HOME
// (default ~/.local/share) or /usr/local/share. Fills `path` (`size` bytes) with the
// index-th candidate (0 the user's, 1 the system's) and answers 0, or -1 past the
// last one or when it does not fit.
RUVREWIRE_API int32_t RWPSystemFolder(int32_t index, char *path, size_t size);

// Bit fields of 32-bit words, bit 0 the lowest of word 0; a range includes both ends.
RUVREWIRE_API void ReWireSetBitInBitField(uint32_t *field, uint32_t bit);
RUVREWIRE_API void ReWireClearBitInBitField(uint32_t *field, uint32_t bit);
RUVREWIRE_API int32_t ReWireIsBitInBitFieldSet(const uint32_t *field, uint32_t bit);
RUVREWIRE_API void ReWireClearBitField(uint32_t *field, uint32_t bitCount);
RUVREWIRE_API void ReWireSetBitRangeInBitField(uint32_t *field, uint32_t first, uint32_t last);

// Typed views of an event.
RUVREWIRE_API ReWireMIDIEvent *ReWireCastToMIDIEvent(ReWireEvent *event);
RUVREWIRE_API ReWireRequestRepositionEvent *ReWireCastToRequestRepositionEvent(ReWireEvent *event);
RUVREWIRE_API ReWireRequestSignatureEvent *ReWireCastToRequestSignatureEvent(ReWireEvent *event);
RUVREWIRE_API ReWireRequestTempoEvent *ReWireCastToRequestTempoEvent(ReWireEvent *event);
RUVREWIRE_API ReWireRequestLoopEvent *ReWireCastToRequestLoopEvent(ReWireEvent *event);
RUVREWIRE_API ReWireRevealEventTargetEvent *ReWireCastToRevealEventTargetEvent(ReWireEvent *event);

// The entry points a device exports and a mixer calls, as function types.
typedef int32_t (*RWDEFGetDeviceNameAndVersionProc)(int32_t *version, char *name);
typedef int32_t (*RWDEFGetDeviceInfoProc)(ReWireDeviceInfo *info);
typedef int32_t (*RWDEFOpenDeviceProc)(const ReWireOpenInfo *info);
typedef int32_t (*RWDEFIsCloseOKProc)(void);
typedef void (*RWDEFCloseDeviceProc)(void);
typedef void (*RWDEFDriveAudioProc)(const ReWireDriveAudioInputParams *in, ReWireDriveAudioOutputParams *out);
typedef void (*RWDEFIdleProc)(void);
typedef void (*RWDEFSetAudioInfoProc)(const ReWireAudioInfo *info);
typedef int32_t (*RWDEFLaunchPanelAppProc)(void);
typedef int32_t (*RWDEFIsPanelAppLaunchedProc)(void);
typedef int32_t (*RWDEFQuitPanelAppProc)(void);
typedef int32_t (*RWDEFGetEventInfoProc)(ReWireEventInfo *info);
typedef int32_t (*RWDEFGetEventBusInfoProc)(uint16_t bus, ReWireEventBusInfo *info);
typedef int32_t (*RWDEFGetEventChannelInfoProc)(const ReWireEventTarget *target,
                                                ReWireEventChannelInfo *info);
typedef int32_t (*RWDEFGetEventControllerInfoProc)(const ReWireEventTarget *target, uint16_t controller,
                                                   ReWireEventControllerInfo *info);
typedef int32_t (*RWDEFGetEventNoteInfoProc)(const ReWireEventTarget *target, uint16_t note,
                                             ReWireEventNoteInfo *info);

RUVREWIRE_END_C

#ifdef __cplusplus
static_assert(sizeof(ReWireEvent) == 24 && sizeof(ReWireMIDIEvent) == 24 &&
                  sizeof(ReWireRequestRepositionEvent) == 24 && sizeof(ReWireRequestSignatureEvent) == 24 &&
                  sizeof(ReWireRequestTempoEvent) == 24 && sizeof(ReWireRequestLoopEvent) == 24 &&
                  sizeof(ReWireRevealEventTargetEvent) == 24,
              "every event is 24 bytes");
static_assert(offsetof(ReWireMIDIEvent, target) == 8 && offsetof(ReWireMIDIEvent, status) == 12,
              "MIDI event layout");
#endif
