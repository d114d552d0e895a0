// What the audio-device wrapper asks of the JACK client library beside the toolkit's
// JACK device type: the library's own messages kept off standard error, whether a scan
// of the type reached a server, and which clients are the process's own.
#pragma once

#include <set>
#include <string>

namespace ruv::jack {

// Outcome of one scan of the toolkit's JACK devices.
enum class Reach { answered, no_server, no_library };

// The names of the JACK clients that this process has open (the toolkit's devices',
// the MIDI driver's), so that a list of devices shows only other programs.
std::set<std::string> own_clients();

// Loads the library and silences it; false when it cannot be loaded.
bool silence();
// Clears and reads whether the library has spoken since the last call.
bool spoke();

// Runs scan() with the client library's messages silenced, and tells whether a server
// answered it: the library speaks only when a client cannot be had.
template <typename Scan>
Reach quiet_scan(Scan scan)
{
    if (!silence()) {
        scan();
        return Reach::no_library;
    }
    spoke();
    scan();
    return spoke() ? Reach::no_server : Reach::answered;
}

}  // namespace ruv::jack
