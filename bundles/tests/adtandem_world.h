// What the tandem audio driver's tests share: a world of their own per test (the driver
// bundle and the device bundle copied into a scratch folder, so that the configuration
// file beside them is the test's; a ReWire folder in a private data folder; the MIDI
// system with the tandem MIDI driver), the driver made as the engine makes it, and
// the console.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "audio_driver_world.h"
#include "bundles/drivers/tandemlink/tandemlink.h"

namespace adtandemtest {

struct World {
    std::filesystem::path root;     // the scratch folder
    std::filesystem::path drivers;  // holds ad_tandem.rvq and GubReWireDevice.bundle
    std::filesystem::path rewire;   // the user's ReWire folder (made by install_rewire)
    std::string name;               // the application's name, which names the link
};

// Makes the world and loads the driver bundle from it. The application's name carries
// the test's pid, so the link's objects are the test's own.
World &world();

// The user's ReWire folder, which tells the stand-in ReWire system it is installed.
void install_rewire();

// "<ReWire folder>/<name> Rewire Device".
std::filesystem::path registration();

// The driver made with one argument, as the engine does; null when it makes none.
_adobj *make_driver();

// The bundle's record of the mixer's synchronisation.
_linksync *hostsync();

// The stand-in mixer in a child process, driving the world's device bundle one command
// line at a time; each command's answer line comes back.
class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer &) = delete;
    Mixer &operator=(const Mixer &) = delete;

    bool running() const { return pid_ > 0; }
    std::string ask(const std::string &command);
    // Opens the device at `rate` and runs blocks of `frames` until the driver has
    // linked with it; false when it did not within a few seconds.
    bool link(long rate, long frames);
    // Ends the mixer (its device closes the link).
    void quit();

private:
    int pid_ = -1;
    int in_ = -1;  // the mixer's standard input
    FILE *out_ = nullptr;
};

}  // namespace adtandemtest
