// The server side of the ReWire link in the audio driver: a thread that keeps trying to
// link with the device bundle, answers its commands, runs the engine for each block,
// starts and stops the audio blocks when the engine asks, and carries MIDI and
// transport events both ways; an idle thread releases a wait that hangs. The MIDI port
// tables map event bus × 16 + channel to the MIDI system's ports.
#pragma once

#include <pthread.h>

#include "bundles/drivers/tandemlink/tandemlink.h"
#include "platform/audioengine/ruvaudioapi.h"
#include "ruv/sysmidi.h"
#include "ruv/systhread.h"

RUV_BEGIN_C

// Runs the engine for one block: -1 when the engine's processing is off.
typedef long (*gubconnector_processfn)(_adobj *driver);

typedef struct _gubserver {
    _adobj *driver;
    critical lock;  // the outgoing event ring
    int32_t inused[kLinkChannels];
    int32_t outused[kLinkChannels];
    int32_t priority;
    pthread_t serverthread;
    pthread_t idlethread;
    int32_t idlestarted;
    double blocktime;     // logical milliseconds
    double blockendtime;  // blocktime + vs × mspersample
    double mspersample;
    gubconnector_processfn process;
    volatile int32_t startrequest;
    volatile int32_t stoprequest;
    volatile int32_t quit;
    midiportinfo *inports[kLinkTargets];
    midiportinfo *outports[kLinkTargets];
    volatile int32_t targetschanged;
} _gubserver;

RUV_API int32_t gubconnector_openserver(_gubconnector *g, const char *name, _adobj *driver,
                                        gubconnector_processfn process);
RUV_API void gubconnector_closeserver(_gubconnector *g);
RUV_API int32_t gubconnector_startaudio(_gubconnector *g);
RUV_API void gubconnector_stopaudio(_gubconnector *g);
RUV_API int32_t gubconnector_pushevent(_gubconnector *g, const _linkevent *event);
RUV_API int32_t gubconnector_attachmidiinput(_gubconnector *g, midiportinfo *port);
RUV_API int32_t gubconnector_detachmidiinput(_gubconnector *g, midiportinfo *port);
RUV_API int32_t gubconnector_attachmidioutput(_gubconnector *g, midiportinfo *port);
RUV_API int32_t gubconnector_detachmidioutput(_gubconnector *g, midiportinfo *port);
RUV_API int32_t gubconnector_nummidiports(_gubconnector *g);
RUV_API int32_t gubconnector_sendbytes(_gubconnector *g, midiportinfo *port, long count, long b1, long b2,
                                       long b3, double time);
RUV_API void gubconnector_reset(_gubconnector *g);
// Whether the link to the device is up (its parameters are open).
RUV_API int32_t gubconnector_islinked(_gubconnector *g);

// The mixer's synchronisation as the driver follows it, bound to "##hostsync_struct##"
// while the server thread runs.
RUV_API _linksync *gubconnector_hostsync(void);

RUV_END_C
