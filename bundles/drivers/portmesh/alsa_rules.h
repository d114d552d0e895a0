// How the ALSA sequencer's ports look to the system MIDI driver: which ports are
// sources and destinations, their display names and unique ids, and the conversion
// of sequencer events into MIDI bytes. Needs no sequencer, so the tests run them here.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace portmesh::alsa {

// Others' ports that send (READ + SUBS_READ) or receive (WRITE + SUBS_WRITE); never
// the system client 0 nor Ruv's own client.
inline bool is_endpoint(int client, int own_client, unsigned caps, bool sources)
{
    if (client == 0 || client == own_client) return false;
    unsigned need = sources ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                            : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    return (caps & need) == need && !(caps & SND_SEQ_PORT_CAP_NO_EXPORT);
}

// The port's name, after the client's name and a blank unless it starts with it.
inline std::string display_name(const std::string &client, const std::string &port)
{
    if (client.empty() || port.compare(0, client.size(), client) == 0) return port;
    return client + " " + port;
}

inline long long unique_id(int client, int port)
{
    return static_cast<long long>(client) * 256 + port;
}

inline bool is_physical(unsigned type)
{
    return (type & SND_SEQ_PORT_TYPE_HARDWARE) != 0;
}

// The MIDI bytes of one sequencer event through a decoder, at most `room`; 0 for an
// event that is no MIDI (port and client announcements, queue control...).
inline long event_bytes(snd_midi_event_t *decoder, const snd_seq_event_t *ev, unsigned char *out, long room)
{
    if (snd_seq_ev_is_variable(ev) && ev->type == SND_SEQ_EVENT_SYSEX) {
        long n = static_cast<long>(ev->data.ext.len);
        if (n > room) n = room;
        memcpy(out, ev->data.ext.ptr, static_cast<size_t>(n));
        return n;
    }
    long n = snd_midi_event_decode(decoder, out, room, ev);
    return n > 0 ? n : 0;
}

}  // namespace portmesh::alsa
