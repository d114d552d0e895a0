// The headerless raw audio format: big-endian samples, frames interleaved by channel.
// Registered after the toolkit's formats, it takes any stream, so it is tried last.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Plugs a raw sample layout into JUCE's audio format framework: the format object answers which
// rates, depths and channel layouts it offers, and makes the reader or writer for a stream. Reader
// and writer then work on that stream through their JUCE base classes, which own it and delete it
// when they are destroyed. Whether samples are floats is passed to the writer's constructor and
// can be asked of the writer afterwards.
class Q31RawAudioFormat : public juce::AudioFormat {
public:
    Q31RawAudioFormat();
    ~Q31RawAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    // By JUCE's contract the caller owns the returned reader. When the result is null, the flag
    // decides whether the stream has been deleted or is still the caller's.
    juce::AudioFormatReader *createReaderFor(juce::InputStream *sourceStream,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter *createWriterFor(juce::OutputStream *streamToWriteTo, double sampleRateToUse,
                                             unsigned int numberOfChannels, int bitsPerSample,
                                             const juce::StringPairArray &metadataValues,
                                             int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;

    // With isFloat, 32-bit samples are handed over as the bit patterns of floats.
    juce::AudioFormatWriter *createWriterForFloat(juce::OutputStream *streamToWriteTo, double sampleRateToUse,
                                                  unsigned int numberOfChannels, int bitsPerSample,
                                                  const juce::StringPairArray &metadataValues,
                                                  int qualityOptionIndex, bool isFloat);
};

class Q31RawAudioFormatReader : public juce::AudioFormatReader {
public:
    explicit Q31RawAudioFormatReader(juce::InputStream *in);
    // JUCE may pass null entries in destChannels for channels nobody wants. The start offset
    // counts samples, not bytes.
    bool readSamples(int *const *destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
};

class Q31RawAudioFormatWriter : public juce::AudioFormatWriter {
public:
    Q31RawAudioFormatWriter(juce::OutputStream *out, double rate, unsigned int channels, unsigned int bits,
                            bool isFloat);
    bool write(const int **samplesToWrite, int numSamples) override;
    bool writesFloats() const { return isFloat; }

private:
    juce::MemoryBlock scratch;
    bool isFloat;
};
