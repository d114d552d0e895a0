// The MIDI packet ring: driver threads append time-stamped packets under the global
// scheduler's clock mutex and wake the timer thread; the scheduler poll takes them
// out one at a time, interleaved with due clocks. Also the few switches the rest of
// the MIDI system sets on it (open or closed, drivers loaded, port filter, the input
// dispatch of a drained packet).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _scheduler;
// A MIDI port record of the MIDI system. Opaque here.
typedef struct _midiportinfo midiportinfo;

// Header flag: stamp the packet with the receiver's scheduler time when it is taken.
#define SYSMIDI_FLAG_STAMPNOW 128
// Packets of at most this many bytes come back in the caller's buffer.
#define SYSMIDI_SMALLPACKET 16
// Bound of the ring in bytes: a packet that would grow it beyond is dropped.
#define SYSMIDI_RING_MAXSIZE ((long)16 << 20)
// Size of a new ring.
#define SYSMIDI_RING_INITIALSIZE 4096L

// The header of a packet in the ring (32 bytes) and as sysmidi_rcvpacket fills it.
typedef struct _sysmidi_packetheader {
    midiportinfo *port;
    long flags;   // SYSMIDI_FLAG_STAMPNOW or 0
    long length;  // data bytes that follow
    double time;  // milliseconds
} sysmidi_packetheader;

// Where sysmidi_rcvpacket puts the data: bytes of a small packet, or a block of a
// longer one (the caller frees it with sysmem_freeptr; null for small packets).
typedef struct _sysmidi_packetdata {
    unsigned char bytes[SYSMIDI_SMALLPACKET];
    unsigned char *block;
} sysmidi_packetdata;

// Driver threads: appends a packet (stamp-now flag nonzero: stamped when taken),
// growing the ring by doubling, and wakes the timer thread. Dropped while the ring is
// closed, when the port filter refuses the port, or when the ring would outgrow its
// bound; a negative length is refused (reported when debug output is on).
RUV_API void sysmidi_enqbigpacket(midiportinfo *port, const unsigned char *data, long length, long stampnow,
                                  double time);
// Whether a packet waits.
RUV_API long sysmidi_haspacket(void);
// Takes the oldest packet: 0, or -1 when none waits, the ring is closed or an
// argument is null.
RUV_API long sysmidi_rcvpacket(sysmidi_packetheader *header, sysmidi_packetdata *data);

// The MIDI system opens the ring when it starts and closes it (dropping what waits)
// when it stops. Closed at first.
RUV_API void sysmidi_ring_open(void);
RUV_API void sysmidi_ring_close(void);
RUV_API long sysmidi_ring_isopen(void);
// Bytes of ring storage now (0 before the first packet) and bytes held.
RUV_API long sysmidi_ring_size(void);
RUV_API long sysmidi_ring_used(void);

// Whether any MIDI driver is loaded: the poll drains the ring only then. The MIDI
// system reports its number of loaded drivers.
RUV_API long sysmidi_usingdriver(void);
RUV_API void sysmidi_setdrivercount(long count);

// Port filter: answers nonzero when the port accepts packets (null: every port).
typedef long (*sysmidi_portfilter)(midiportinfo *port);
RUV_API void sysmidi_setportfilter(sysmidi_portfilter fn);

// The input dispatch of a drained packet, called by sched_midipacket_scheduler on the
// polling thread after the scheduler's time was set to the packet's time. The MIDI
// input layer installs it (null: packets are drained and dropped).
typedef void (*sysmidi_inputfn)(midiportinfo *port, unsigned char *data, long length, struct _scheduler *s,
                                double time);
RUV_API void sysmidi_setinputdispatch(sysmidi_inputfn fn);
RUV_API sysmidi_inputfn sysmidi_getinputdispatch(void);

RUV_END_C

#ifdef __cplusplus
static_assert(sizeof(sysmidi_packetheader) == 32 && offsetof(sysmidi_packetheader, time) == 24,
              "MIDI packet header layout");
static_assert(offsetof(sysmidi_packetdata, block) == SYSMIDI_SMALLPACKET, "MIDI packet data layout");
#endif
