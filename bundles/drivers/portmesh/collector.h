// The system MIDI driver's byte handling, free of any MIDI service: the per-port byte
// collector that assembles single bytes sent by the MIDI system into complete
// messages and cuts system-exclusive data into packets, and the splitter that cuts a
// received packet into the entries of the MIDI system's packet queue. Header-only so
// that the tests exercise exactly what the driver runs.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace portmesh {

// Data bytes still expected while a system-exclusive message is in progress.
constexpr int16_t kInSysex = -47;
constexpr int64_t kCollectorSize = 256;

struct ByteCollector {
    uint8_t buffer[kCollectorSize] = {};
    uint8_t running = 0;  // upper four bits of the last channel status; 0xF0 after a system status
    uint8_t status = 0;   // the whole last channel status byte (its channel too), 0 for none
    int64_t position = 0;
    int16_t needed = 0;
    double stamp = 0;  // host time of the message being assembled

    void reset()
    {
        position = 0;
        needed = 0;
    }
};

// What a collector hands on. `Out` provides:
//   void packet(const uint8_t *bytes, long n, double stamp)  one complete message
//   void sysex(const uint8_t *bytes, long n)                  system-exclusive data, sent at once
//   void overflow()                                           a message longer than the buffer
//
// A message made only of data bytes (running status) goes out with its status byte in
// front: every service this driver talks to takes whole messages only.
template <typename Out>
void collect(ByteCollector &c, uint8_t byte, double time, Out &out);

namespace detail {

template <typename Out>
void send_message(ByteCollector &c, double stamp, Out &out)
{
    if (c.position > 0 && c.buffer[0] < 0x80 && c.status) {
        uint8_t message[kCollectorSize + 1];
        message[0] = c.status;
        for (int64_t i = 0; i < c.position; ++i) message[i + 1] = c.buffer[i];
        out.packet(message, static_cast<long>(c.position + 1), stamp);
    } else if (c.position > 0 && c.buffer[0] == 0xF0) {
        out.sysex(c.buffer, static_cast<long>(c.position));
    } else if (c.position > 0) {
        out.packet(c.buffer, static_cast<long>(c.position), stamp);
    }
    c.reset();
}

}  // namespace detail

template <typename Out>
void collect(ByteCollector &c, uint8_t byte, double time, Out &out)
{
    if (byte >= 0xF8) {  // real-time bytes never enter a message
        out.packet(&byte, 1, time);
        return;
    }
    if (c.position >= kCollectorSize) {
        if (c.needed == kInSysex) {
            out.sysex(c.buffer, static_cast<long>(kCollectorSize));
            c.position = 0;
        } else {
            out.overflow();
            c.reset();
            return;
        }
    }
    c.buffer[c.position++] = byte;

    if (c.needed == kInSysex) {
        if (byte == 0xF7) {
            detail::send_message(c, c.stamp, out);
        } else if (byte >= 0x80) {
            // A status byte ends the message and starts the next one.
            c.buffer[c.position - 1] = 0xF7;
            double stamp = c.stamp;
            detail::send_message(c, stamp, out);
            collect(c, byte, stamp, out);
        }
        return;
    }

    c.stamp = time;
    if (c.position == 1) {
        if (byte >= 0xF0) {
            c.running = 0xF0;
            c.status = 0;
            switch (byte) {
            case 0xF0: c.needed = kInSysex; return;
            case 0xF1:
            case 0xF3: c.needed = 1; return;
            case 0xF2: c.needed = 2; return;
            case 0xF7: c.reset(); return;
            default:  // 0xF4, 0xF5, 0xF6: alone
                detail::send_message(c, time, out);
                return;
            }
        }
        if (byte >= 0x80) {
            c.running = byte & 0xF0;
            c.status = byte;
            c.needed = (c.running == 0xC0 || c.running == 0xD0) ? 1 : 2;
            return;
        }
        // A data byte first: it continues the last channel message's status; with
        // none to continue it has no meaning and is dropped.
        if (!c.status) {
            c.reset();
            return;
        }
        c.needed = (c.running == 0xC0 || c.running == 0xD0) ? 1 : 2;
    } else if (byte >= 0x80) {
        // A status byte inside an unfinished message starts over with it.
        c.reset();
        collect(c, byte, time, out);
        return;
    }
    if (--c.needed <= 0) detail::send_message(c, time, out);
}

// Cuts a received packet into queue entries, calling `emit(bytes, n)` for each: a data
// byte or a system byte (0xF0 and above) makes the rest of the packet one entry; a
// channel status makes an entry of 2 bytes for 0xC0 to 0xDF and 3 bytes otherwise,
// never past the packet's end. An empty packet gives nothing.
template <typename Emit>
void split_packet(const uint8_t *bytes, long n, Emit &&emit)
{
    long i = 0;
    while (i < n) {
        uint8_t b = bytes[i];
        if (b < 0x80 || b >= 0xF0) {
            emit(bytes + i, n - i);
            return;
        }
        long length = (b >= 0xC0 && b <= 0xDF) ? 2 : 3;
        if (length > n - i) length = n - i;
        emit(bytes + i, length);
        i += length;
    }
}

// The arrival time of a received packet in the scheduler's clock: its distance from
// now (taken as 0 outside -1000 to 1000 ms) added to the scheduler's time.
inline double arrival_time(double stamp_ms, double host_now_ms, double scheduler_now_ms)
{
    double ahead = stamp_ms - host_now_ms;
    if (ahead < -1000 || ahead > 1000) ahead = 0;
    return scheduler_now_ms + ahead;
}

}  // namespace portmesh
