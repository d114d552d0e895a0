// The toolkit's transport source, compiled alone from the audio devices module (the
// sound files' playback uses nothing else of it). Compiled with the toolkit's own
// settings as part of the toolkit's object library.
#include <juce_audio_devices/juce_audio_devices.h>

#include <juce_audio_devices/sources/juce_AudioTransportSource.cpp>
