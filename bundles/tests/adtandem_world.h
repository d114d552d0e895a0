// What the tandem audio driver's tests share: a world of their own per test (the driver
// bundle and the device bundle copied into a scratch folder, so that the configuration
// file beside them is the test's; a ReWire folder in a private data folder; the MIDI
// system with the tandem MIDI driver), the driver made as the engine makes it, and
// the console.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio_driver_world.h"
#include "bundles/drivers/tandemlink/tandemlink.h"
#include "rewire_mixer_client.h"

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

// The world's copy of the device bundle, for the stand-in mixer to load.
std::string device();

// Opens the mixer's device at `rate` and runs blocks of `frames` until the driver has
// linked with it; false when it did not within a few seconds.
bool link(tandemtest::Mixer &mixer, long rate, long frames);

// The mixer closes its device (which takes the link down) and ends.
void close_mixer(tandemtest::Mixer &mixer);

}  // namespace adtandemtest
