// The MIDI system as drivers and objects see it: the port record and the driver
// header (shared with the driver bundles, so their layouts are fixed), the manager's
// operations (ports, lookups, sending, menus, notices), and the packet ring: driver
// threads append time-stamped packets under the global scheduler's clock mutex and
// wake the timer thread; the scheduler poll takes them out one at a time, interleaved
// with due clocks.
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _scheduler;

// One MIDI port, made by its driver and owned by the manager.
typedef struct _midiportinfo {
    symbol *name;     // display name
    object *driver;   // the driver that sends and receives for it
    int64_t refnum;   // the driver's; only printed
    int64_t id;       // the driver's identifier; objects remember ports by it
    int16_t abbrev;   // letter 1..26 for "a".."z", 0 none
    int16_t offset;   // added to the port's 16 channels in the common numbering
    char enabled;     // packets of a disabled port are dropped on arrival
    char created;     // creation flag bit 1
    char saved;       // creation flag bit 2: written to the driver's preferences
    char deletemark;  // removed by sysmidi_deletemarked
    int64_t data1;    // three words of the driver's own
    int64_t data2;    // bit 2 (4): shown in italics by the setup window
    int64_t data3;
    // Receive state: written by the packet dispatcher only.
    int64_t msgclass;  // running message class, status bits 4 to 6
    int64_t channel;   // status channel plus offset
    int64_t insysex;   // a system-exclusive message is in progress
    int64_t length;    // bytes of the packet being dispatched
    unsigned char *bytes;
    char mappingenable;  // channel messages are reported to the parameter mappings
} midiportinfo;

// Creation flags of sysmidi_createport.
enum { SYSMIDI_PORT_ENABLED = 1, SYSMIDI_PORT_CREATED = 2, SYSMIDI_PORT_SAVED = 4 };

// The send function of a driver: (driver, port, count, b1, b2, b3); its result is
// handed back to the sender unchanged.
typedef long (*mididriver_sendfn)(object *driver, midiportinfo *port, long count, long b1, long b2, long b3);

// The head of every MIDI driver object.
typedef struct _mididriver {
    object ob;
    symbol *name;                 // matched without regard to case
    char valid;                   // set non-zero by "mididriverinfo", else the driver is dropped
    char flag2;                   // set to 1 by drivers; not read
    mididriver_sendfn sendbytes;  // set by "setup"
    method second;                // the driver's own
} mididriver;

// The notice every box object with a method of that name gets when a port changes.
typedef struct _sysmidiupdate {
    midiportinfo *port;
    int64_t isinput;
    object *manager;
    symbol *message;  // "inportupdate", "outportupdate", "inportdeleted", "outportdeleted"
} sysmidiupdate;

// The report of one received channel message to the event notifier ("midi"); valid
// only during the notification.
typedef struct _midi_eventnotification {
    unsigned char type;  // 0 note-off, 1 note-on, 3 control change, 6 pitch bend
    unsigned char data1;
    unsigned char data2;
    int64_t channel;  // status channel 0..15 plus the port's offset
    symbol *portname;
    int16_t portabbrev;
} midi_eventnotification;

// ---- the manager's interface to the drivers ------------------------------------------

RUV_API midiportinfo *sysmidi_createport(long id, long refnum, symbol *name, object *driver, long isinput,
                                         long flags);
RUV_API void sysmidi_deletemarked(long isinput);
typedef void (*sysmidi_iteratefn)(midiportinfo *port, void *arg);
RUV_API void sysmidi_iterate(sysmidi_iteratefn fn, void *arg, long isinput);
RUV_API long sysmidi_uniqueid(void);
RUV_API midiportinfo *sysmidi_data1toport(long value, long isinput);
RUV_API midiportinfo *sysmidi_idtoport(long id, long isinput);
RUV_API midiportinfo *sysmidi_nametoport(symbol *name, long isinput);
RUV_API symbol *sysmidi_indextoname(long index, long isinput);
// 1 when there is no manager.
RUV_API long sysmidi_numinports(void);
RUV_API long sysmidi_numoutports(void);
RUV_API object *sysmidi_getinstance(void);

// ---- the rest of the program ------------------------------------------------------------

// Start-up (the scheduler's MIDI step) and quit (preferences written, then "stop").
RUV_API void sysmidi_init(void);
// The driver bundles of the application's own "mididrivers" folder opened on a thread
// while the start-up goes on (external_preload), so that sysmidi_init, which loads
// them as before, finds them opened; sysmidi_init lets go of the rest.
RUV_API void sysmidi_preloaddrivers(void);
RUV_API void sysmidi_stop(void);
RUV_API long sysmidi_hasdriver(void);
// The port's driver's send function with the bytes; 0 without a manager.
RUV_API long sysmidi_sendbytes(midiportinfo *port, long count, long b1, long b2, long b3);
// Asks every driver once to open its ports (nothing for a hosted device's interface).
RUV_API void sysmidi_openports(object *host);
// A port argument of a MIDI object: exact name, else one letter; the port's id.
RUV_API long sysmidi_parseport(symbol *name, long isinput, long *abbrev, long *found);
RUV_API midiportinfo *sysmidi_abbrevtoport(long letter, long isinput);
RUV_API midiportinfo *sysmidi_offsettoport(long offset, long isinput);
RUV_API midiportinfo *sysmidi_nametoport_flags(symbol *name, long isinput, long substring);
RUV_API long sysmidi_idtooffset(long id, long isinput);
// Positions among the ports not marked for deletion.
RUV_API midiportinfo *sysmidi_indextoport(long index, long isinput);
RUV_API long sysmidi_porttoindex(midiportinfo *port, long isinput);
// 16 per port of that direction; 16 without a manager.
RUV_API long sysmidi_inchans(void);
RUV_API long sysmidi_outchans(void);
// The pop-up port menu: 1 with *choice set (null: "All Devices by Channel").
RUV_API long sysmidi_inputdialog(void *ignored, long portsonly, midiportinfo **choice);
RUV_API long sysmidi_outputdialog(void *ignored, long portsonly, midiportinfo **choice);
// The port items of a MIDI object's context menu (the caller frees the array).
RUV_API void sysmidi_listportitems(long portsonly, midiportinfo *current, long isinput, long *count,
                                   symbol ***items);
RUV_API symbol *sysmidi_getportname_decorated(midiportinfo *port);
RUV_API void sysmidi_listinfo(void);
RUV_API void sysmidi_updateobjects(midiportinfo *port, long isinput);
RUV_API void sysmidi_doportenable(midiportinfo *port, long enable);
RUV_API void sysmidi_domappingenable(midiportinfo *port, long enable);
// Opens the MIDI setup window, once a window layer installed its opener.
RUV_API void sysmidi_setup(void);
typedef void (*sysmidi_setupfn)(void);
RUV_API void sysmidi_setsetuphook(sysmidi_setupfn fn);
// The MIDI Setup window (of the editor layer): opened (or brought to the front), and
// its table redrawn when it is open.
RUV_API void midisetup_show(void);
RUV_API void midisetup_invalidate(void);

// ---- the packet ring ----------------------------------------------------------------------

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
// bound (counted by port; sysmidi_rcvpacket posts the counts, at most once a second);
// a negative length is refused (reported when debug output is on).
RUV_API void sysmidi_enqbigpacket(midiportinfo *port, const unsigned char *data, long length, long stampnow,
                                  double time);
// Driver threads: counts messages a driver dropped on a full queue of its own before
// they reached the ring; they are reported with the ring's own drops.
RUV_API void sysmidi_countdropped(midiportinfo *port, long count);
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
// Drops every waiting packet of the port (before the port is freed); the packets of
// other ports keep their order.
RUV_API void sysmidi_ring_purgeport(midiportinfo *port);

RUV_END_C

#ifdef __cplusplus
static_assert(sizeof(sysmidi_packetheader) == 32 && offsetof(sysmidi_packetheader, time) == 24,
              "MIDI packet header layout");
static_assert(offsetof(sysmidi_packetdata, block) == SYSMIDI_SMALLPACKET, "MIDI packet data layout");
// Shared with the driver bundles.
static_assert(offsetof(midiportinfo, name) == 0 && offsetof(midiportinfo, driver) == 8 &&
                  offsetof(midiportinfo, refnum) == 16 && offsetof(midiportinfo, id) == 24 &&
                  offsetof(midiportinfo, abbrev) == 32 && offsetof(midiportinfo, offset) == 34 &&
                  offsetof(midiportinfo, enabled) == 36 && offsetof(midiportinfo, created) == 37 &&
                  offsetof(midiportinfo, saved) == 38 && offsetof(midiportinfo, deletemark) == 39,
              "MIDI port record layout");
static_assert(offsetof(midiportinfo, data1) == 40 && offsetof(midiportinfo, data2) == 48 &&
                  offsetof(midiportinfo, data3) == 56 && offsetof(midiportinfo, msgclass) == 64 &&
                  offsetof(midiportinfo, channel) == 72 && offsetof(midiportinfo, insysex) == 80 &&
                  offsetof(midiportinfo, length) == 88 && offsetof(midiportinfo, bytes) == 96 &&
                  offsetof(midiportinfo, mappingenable) == 104 && sizeof(midiportinfo) == 112,
              "MIDI port record layout");
static_assert(offsetof(mididriver, name) == 32 && offsetof(mididriver, valid) == 40 &&
                  offsetof(mididriver, flag2) == 41 && offsetof(mididriver, sendbytes) == 48 &&
                  offsetof(mididriver, second) == 56,
              "MIDI driver header layout");
#endif
