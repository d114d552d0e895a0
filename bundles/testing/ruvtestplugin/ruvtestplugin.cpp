// The test plug-in's processor: stereo in and out, "Gain" scales every sample, "Sleep"
// above 0.5 holds each block for 300 ms, MIDI passes through unchanged, and the state
// it saves and restores is the gain alone (one float).
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Audio and state both go through the two parameters, which the host can change while blocks are
// processed; the processor keeps no other data of its own.
class RuvTestProcessor final : public juce::AudioProcessor {
public:
    RuvTestProcessor()
        : AudioProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        // The defaults make a new instance transparent: gain 1 leaves samples as they are, and
        // sleep 0 keeps the delay off.
        gain_ = new juce::AudioParameterFloat(juce::ParameterID{"gain", 1}, "Gain",
                                              juce::NormalisableRange<float>(0.0f, 1.0f), 1.0f);
        sleep_ = new juce::AudioParameterFloat(juce::ParameterID{"sleep", 1}, "Sleep",
                                               juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f);
        // Hands ownership to the base class, which deletes the parameters; gain_ and sleep_ only
        // point at them.
        addParameter(gain_);
        addParameter(sleep_);
    }

    const juce::String getName() const override { return "RuvTestPlugin"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}

    // Accepts nothing but stereo on both sides; mono or a disabled bus is refused.
    bool isBusesLayoutSupported(const BusesLayout &layout) const override
    {
        return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
               layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void processBlock(juce::AudioBuffer<float> &buffer, juce::MidiBuffer &) override
    {
        // Blocks the calling thread far longer than a block lasts: 256 samples at 48000 Hz are
        // about 5.3 ms. Exactly 0.5 does not sleep.
        if (sleep_->get() > 0.5f) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The gain is read once, so one factor holds for the whole block: at 0.5 a sample of 0.8
        // becomes 0.4. The MIDI buffer is left untouched, which passes its events on.
        buffer.applyGain(gain_->get());
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor *createEditor() override
    {
        return new juce::GenericAudioProcessorEditor(*this);
    }
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String &) override {}

    void getStateInformation(juce::MemoryBlock &dest) override
    {
        float value = gain_->get();
        // Writes the float's raw bytes in the machine's own byte order, replacing what dest held.
        dest.replaceAll(&value, sizeof value);
    }

    void setStateInformation(const void *data, int size) override
    {
        // State of any other size is ignored and the current gain stays.
        if (!data || size != int(sizeof(float))) return;
        float value;
        // Copied rather than read through a cast, since data need not be aligned for a float. The
        // value is then limited to the range, so 1.5 becomes 1.
        std::memcpy(&value, data, sizeof value);
        *gain_ = juce::jlimit(0.0f, 1.0f, value);
    }

private:
    juce::AudioParameterFloat *gain_;
    juce::AudioParameterFloat *sleep_;
};

}  // namespace

juce::AudioProcessor *JUCE_CALLTYPE createPluginFilter()
{
    // The caller owns the new processor.
    return new RuvTestProcessor();
}
