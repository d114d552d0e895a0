// What the plug-in hosting tests share: the test plug-in "RuvTestPlugin" (built in the
// tree) installed into the private ~/.vst3, the known-plugin cache of the run, an owner
// object that records what a wrapper tells it, and a wrapper made by name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ruv/object.h"
#include "ruv/symbol.h"

namespace plugintest {

// The built test plug-in's bundle folder.
std::filesystem::path built_plugin();
// ~/.vst3 of the test run, with the test plug-in copied in.
std::filesystem::path installed_plugins();
// The VST3 cache file in the preferences folder.
std::filesystem::path cache_path();

// The owner a wrapper reports to: parameter changes, processor changes, and the
// transport record it hands out on "timeupdate" (none while `transport` is null).
struct Owner {
    object ob;
    std::vector<std::pair<long, float>> *changes;
    long processorchanged;
    const char *transport;
    long timeupdates;
};

Owner *new_owner();
void free_owner(Owner *owner);

// A wrapper of the format made by name with the plug-in's name in a folder, or with
// a file or identifier text.
object *new_wrapper(const char *format, const char *name, short folder, Owner *owner, const char *text = "",
                    long uniqueid = 0);

}  // namespace plugintest
