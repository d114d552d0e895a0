// The known-plugin list file that the host's plug-in cache and the scanner program
// share: one per format in the preferences folder, in the toolkit's known-plugin list
// form. Readers read the file afresh; a writer holds the file's lock while it reads,
// changes and replaces it, so that neither side's update is lost to the other's, and
// the file is replaced by renaming a finished copy over it, so that no reader ever
// sees half a file.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "ruv/core.h"

namespace knownplugins {

// `list` made again from the file; a missing file, or anything but a known-plugin list
// (a broken file included), leaves it as it was.
RUV_API void read(const juce::File &file, juce::KnownPluginList &list);

// Under the file's lock: reads the list, hands it to `change`, and writes the result
// over the file (with the old file's permissions). False when the lock could not be
// had or the file could not be written; the old file is then left as it was.
RUV_API bool update(const juce::File &file, const std::function<void(juce::KnownPluginList &)> &change);

}  // namespace knownplugins
