// The sound file "jsoundfile" ("nobox"): opens a file through the toolkit's audio
// formats (WAV, AIFF, FLAC, Ogg Vorbis, and the headerless raw format last), reads its
// samples as floats, writes float samples into a new file, reports its properties with
// the AIFF instrument and marker data, and plays it through a resampling transport
// whose blocks the caller pulls. Driven with plain arguments.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
// (after the events module, whose change broadcaster it is)
#include <juce_audio_devices/sources/juce_AudioTransportSource.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/audio/q31_raw_format.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/sndfile.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"

namespace {

// Named messages of one class act on the object's single current file. jsoundfile_open builds a
// chain of reader, reader source, transport and resampler; jsoundfile_playsamples pulls blocks
// from its far end, and jsoundfile_close takes it down from there. A block size of 0 at open
// leaves out the playback half, while reading floats still works. Writing takes its target, format
// and rate from the object, and a successful open overwrites the format, so the caller sets that
// between the open and the write. The end of play is noticed inside the pull, which then calls the
// owner's callback.
constexpr uint32_t kFormatFlac = RUV_FOURCC('F', 'L', 'A', 'C');
constexpr uint32_t kFormatWave = RUV_FOURCC('W', 'A', 'V', 'E');
constexpr uint32_t kFormatAiff = RUV_FOURCC('A', 'I', 'F', 'F');
constexpr uint32_t kFormatRaw = RUV_FOURCC('D', 'A', 'T', 'A');
constexpr uint32_t kFormatUnknown = RUV_FOURCC('?', '?', '?', '?');

using callback_fn = void (*)(object *owner);

// State shared by all the messages. build_playback sets the playback pointers together and
// jsoundfile_close nulls them, so the playback messages test them first.
struct t_jsoundfile {
    object ob;
    object *callbackowner;
    callback_fn callback;
    juce::File *file;
    juce::MemoryInputStream *stream;
    char *contents;
    juce::AudioFormatReader *reader;
    juce::AudioFormatReaderSource *readersource;
    juce::ResamplingAudioSource *resampler;
    juce::AudioTransportSource *transport;
    juce::AudioBuffer<float> *playbuffer;
    juce::AudioSourceChannelInfo *channelinfo;
    // Serves two ends: the rate make_writer gives a new file, and the playback rate remembered for
    // the next open. jsoundfile_getsr reports the reader's rate instead.
    int32_t sr;
    int32_t blocksize;
    uint32_t format;
    int32_t sustainloopmode, sustainloopstart, sustainloopend;
    int32_t releaseloopmode, releaseloopstart, releaseloopend;
    int32_t basepitch, detune, lowpitch, highpitch, lowvelocity, highvelocity, gain;
    char started;
    const char *markers;
    // Nonzero makes jsoundfile_readfloats take words as float bit patterns even if the reader
    // reports integers, as the raw reader does for a file written with float samples.
    char forcefloat;
    char opened;
    std::vector<int> *scratch;
};

ruvclass *s_jsoundfile_class = nullptr;

// Drops the function's type so that unlike signatures fit one table. The compiler checks no
// arguments after this: a caller must pass exactly what the function behind the name takes.
template <typename F>
method as_method(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

int16_t host16(const unsigned char *at)
{
    int16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// Compares the names the readers report, so the strings must match them exactly. The raw name
// repeats kFormatName in q31_raw_format.cpp; if the two differed, jsoundfile_open would not set
// the raw reader's length and the file would seem empty.
uint32_t format_code(const juce::String &name)
{
    if (name == "FLAC file") return kFormatFlac;
    if (name == "WAV file") return kFormatWave;
    if (name == "AIFF file") return kFormatAiff;
    if (name == "Q31 Raw file") return kFormatRaw;
    return kFormatUnknown;
}

// Offsets follow the AIFF instrument chunk with its 8-byte ID and size in front: base note at 8,
// gain at 14, loops from 16. A loop's start and end are marker IDs, not frames;
// jsoundfile_searchmarkers turns them into positions.
void take_instrument(t_jsoundfile *x)
{
    const auto *inst = static_cast<const unsigned char *>(x->reader->getInstrumentData());
    if (!inst) return;
    x->sustainloopmode = host16(inst + 16);
    x->sustainloopstart = host16(inst + 18);
    x->sustainloopend = host16(inst + 20);
    x->releaseloopmode = host16(inst + 22);
    x->releaseloopstart = host16(inst + 24);
    x->releaseloopend = host16(inst + 26);
    x->basepitch = inst[8];
    // Detune is signed: byte 0xCE means -50 cents.
    x->detune = int8_t(inst[9]);
    x->lowpitch = inst[10];
    x->highpitch = inst[11];
    x->lowvelocity = inst[12];
    x->highvelocity = inst[13];
    x->gain = host16(inst + 14);
}

// Links the chain from the reader outwards. No link owns the one it reads from, which is what the
// false arguments say, so jsoundfile_close does the deleting. A negative channel count asks for
// the file's own.
void build_playback(t_jsoundfile *x, long channels, long blocksize)
{
    x->readersource = new juce::AudioFormatReaderSource(x->reader, false);
    x->transport = new juce::AudioTransportSource();
    // No read-ahead: the toolkit buffers ahead only on a thread of its own, and the
    // caller pulls the blocks on its audio thread.
    x->transport->setSource(x->readersource, 0, nullptr, 0, 2);
    // The transport was given no source rate to correct for, so differing rates are bridged
    // through jsoundfile_speed: a 44100 Hz file played at 48000 Hz keeps its pitch at a ratio of
    // 44100 / 48000 = 0.91875.
    x->resampler = new juce::ResamplingAudioSource(x->transport, false, 2);
    const int buffered = channels < 0 ? int(x->reader->numChannels) : int(channels);
    x->playbuffer = new juce::AudioBuffer<float>(std::max(buffered, 1), int(blocksize));
    x->channelinfo = new juce::AudioSourceChannelInfo(x->playbuffer, 0, int(blocksize));
    x->transport->setPosition(0);
    if (x->blocksize) x->resampler->prepareToPlay(x->blocksize, x->sr);
}

// ---- messages ---------------------------------------------------------------------

void jsoundfile_close(t_jsoundfile *x)
{
    // Taken down from the pulling end, because each link holds a bare pointer to the one it reads
    // from. The transport lets go of its source before that source is deleted, and the contents
    // are freed last since the memory stream reads them in place. Every pointer is nulled, so a
    // second call finds nothing to do.
    delete x->resampler;
    x->resampler = nullptr;
    if (x->transport) x->transport->setSource(nullptr);
    delete x->transport;
    x->transport = nullptr;
    delete x->readersource;
    x->readersource = nullptr;
    delete x->reader;  // and the memory stream it reads
    x->reader = nullptr;
    x->stream = nullptr;
    delete x->file;
    x->file = nullptr;
    delete x->playbuffer;
    x->playbuffer = nullptr;
    delete x->channelinfo;
    x->channelinfo = nullptr;
    x->markers = nullptr;
    if (x->contents) sysmem_freeptr(x->contents);
    x->contents = nullptr;
}

// Closes the current file, then opens the new one; returns 0, the status of a failed
// path_opensysfile, or -1. A null name just closes. With a negative path the name is resolved to
// an absolute system path; otherwise the file is read whole into memory. channels sizes the play
// buffer and does not limit jsoundfile_readfloats.
long jsoundfile_open(t_jsoundfile *x, short path, const char *name, int32_t channels, int32_t blocksize)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Must stay last: formats are tried in order, and the raw reader accepts any stream. Content
    // in memory that no other format knows is therefore opened as raw; for a file on disk the
    // extension has to match as well. The manager owns the format object.
    formats.registerFormat(new Q31RawAudioFormat(), false);
    // jsoundfile_playsamples reports the end of play only while this is set, so replacing a
    // playing file does not count as its end.
    x->opened = 0;
    if (x->transport) x->transport->stop();
    jsoundfile_close(x);
    if (!name) return -1;

    int64_t bytes = 0;
    if (path < 0) {
        char full[MAX_PATH_CHARS] = "";
        if (path_toabsolutesystempath(path, name, full) != 0 || !juce::File::isAbsolutePath(full)) return -1;
        x->file = new juce::File(juce::String::fromUTF8(full));
        x->reader = formats.createReaderFor(*x->file);
        bytes = x->file->getSize();
    } else {
        sysfile *f = nullptr;
        short status = path_opensysfile(name, path, &f, READ_PERM);
        if (status != 0) return status;
        sysfile_offset size = 0;
        sysfile_geteof(f, &size);
        x->contents = static_cast<char *>(sysmem_newptr(long(std::max<sysfile_offset>(size, 1))));
        sysfile_offset got = size;
        // An error with bytes missing leaves the stream empty; a short read without an error keeps
        // the bytes it brought.
        if (!x->contents || (size > 0 && sysfile_read(f, &got, x->contents) != 0 && got != size)) got = 0;
        sysfile_close(f);
        if (!x->contents) return -1;
        bytes = got;
        auto in = std::make_unique<juce::MemoryInputStream>(x->contents, size_t(got), false);
        x->stream = in.get();
        x->reader = formats.createReaderFor(std::move(in));
        if (!x->reader) x->stream = nullptr;
    }
    // A system path that does not exist yet also ends here, but with x->file set, and that is all
    // jsoundfile_writefloats needs: a new file is written after this -1.
    if (!x->reader) return -1;

    x->format = format_code(x->reader->getFormatName());
    // The raw reader has no header to learn its length from and gives silence past it, so this
    // must precede any read. 4002 bytes give 1000 samples; the last 2 bytes are left out.
    if (x->format == kFormatRaw) x->reader->lengthInSamples = bytes / 4;
    if (blocksize != 0) build_playback(x, channels, blocksize);
    if (x->format == kFormatAiff) {
        take_instrument(x);
        x->markers = static_cast<const char *>(x->reader->getMarkerData());
    }
    x->opened = 1;
    return 0;
}

// One 32-bit word read as a float: the word is the float's bit pattern, or an integer
// scaled by 2^-31. Scaling by a power of two commutes with rounding, so the float
// product equals the one through double.
template <bool IsFloat>
inline float word_to_float(int word)
{
    if constexpr (IsFloat) {
        float v;
        std::memcpy(&v, &word, sizeof v);
        return v;
    } else {
        return float(word) * (1.0f / 2147483648.0f);
    }
}

// The channel rows of a block, converted and laid out as the caller asked in one pass:
// interleaved, or one channel of their mean.
template <bool IsFloat>
void rows_to_floats(const int *const *rows, int reading, uint32_t frames, bool mixdown, float *dest)
{
    // Summed in double and rounded to float once at the end; dividing by the channel count keeps
    // the mean of integer samples within -1 to 1.
    if (mixdown) {
        for (uint32_t j = 0; j < frames; ++j) {
            double sum = 0;
            for (int c = 0; c < reading; ++c) sum += word_to_float<IsFloat>(rows[c][j]);
            dest[j] = float(sum / reading);
        }
        return;
    }
    if (reading == 1) {
        for (uint32_t j = 0; j < frames; ++j) dest[j] = word_to_float<IsFloat>(rows[0][j]);
        return;
    }
    if (reading == 2) {
        const int *left = rows[0];
        const int *right = rows[1];
        uint32_t j = 0;
#if defined(__SSE2__)
        // Four frames at a time: the same products, lane by lane.
        const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
        for (; j + 4 <= frames; j += 4) {
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i *>(left + j));
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(right + j));
            __m128 lf, rf;
            if constexpr (IsFloat) {
                lf = _mm_castsi128_ps(l);
                rf = _mm_castsi128_ps(r);
            } else {
                lf = _mm_mul_ps(_mm_cvtepi32_ps(l), scale);
                rf = _mm_mul_ps(_mm_cvtepi32_ps(r), scale);
            }
            // The low unpack gives L0 R0 L1 R1 and the high one L2 R2 L3 R3, so four frames fill
            // eight floats from 2 * j on.
            _mm_storeu_ps(dest + 2 * size_t(j), _mm_unpacklo_ps(lf, rf));
            _mm_storeu_ps(dest + 2 * size_t(j) + 4, _mm_unpackhi_ps(lf, rf));
        }
#endif
        // Takes the frames left over: of 10, the loop above does 8 and this one 2. Without SSE2 it
        // does them all.
        for (; j < frames; ++j) {
            dest[2 * size_t(j)] = word_to_float<IsFloat>(left[j]);
            dest[2 * size_t(j) + 1] = word_to_float<IsFloat>(right[j]);
        }
        return;
    }
    for (int c = 0; c < reading; ++c) {
        const int *row = rows[c];
        float *to = dest + c;
        for (uint32_t j = 0; j < frames; ++j)
            to[size_t(j) * size_t(reading)] = word_to_float<IsFloat>(row[j]);
    }
}

// Fills dest with frames * channels floats from frame first on. One channel asked of a file with
// more gives the mean; otherwise a smaller count gives the file's first channels, and a larger one
// repeats its last. On unusable arguments or a failed read dest stays as it was.
void jsoundfile_readfloats(t_jsoundfile *x, float *dest, uint32_t first, uint32_t frames, int32_t channels)
{
    if (!x->reader || !dest || frames == 0 || channels < 1) return;
    const bool isfloat = x->reader->usesFloatingPointData || x->forcefloat;
    const int filechannels = int(x->reader->numChannels);
    const bool mixdown = channels == 1 && filechannels >= 2;
    const int reading = mixdown ? filechannels : int(channels);
    // The block's words are kept between calls: a file is read in many calls of one size.
    if (!x->scratch) x->scratch = new std::vector<int>();
    std::vector<int> &block = *x->scratch;
    const size_t words = size_t(reading) * frames;
    // Grows but never shrinks, and belongs to the object, so two reads on one object must not
    // overlap. Two rows of 512 frames take 1024 words, the second starting at word 512.
    if (block.size() < words) block.resize(words);
    std::vector<int *> rows(static_cast<size_t>(reading));
    for (int c = 0; c < reading; ++c) rows[size_t(c)] = block.data() + size_t(c) * frames;
    if (!x->reader->read(rows.data(), reading, first, int(frames), true)) {
        cpost("jsoundfile fail\n");
        return;
    }
    if (isfloat)
        rows_to_floats<true>(rows.data(), reading, frames, mixdown, dest);
    else
        rows_to_floats<false>(rows.data(), reading, frames, mixdown, dest);
}

// Picks the writer by x->format, with raw for any code not listed. On null the stream still
// belongs to the caller. FLAC and WAV are not told isfloat, so the caller must ask the finished
// writer which kind of sample it takes.
juce::AudioFormatWriter *make_writer(t_jsoundfile *x, juce::OutputStream *stream, int32_t channels,
                                     int32_t bits, bool isfloat)
{
    const juce::StringPairArray none;
    switch (x->format) {
        case kFormatAiff:
            return juce::AiffAudioFormat().createWriterForFloat(stream, x->sr, unsigned(channels), bits, none,
                                                                0, isfloat);
        case kFormatFlac:
            return juce::FlacAudioFormat().createWriterFor(stream, x->sr, unsigned(channels), bits, none, 0);
        case kFormatWave:
            return juce::WavAudioFormat().createWriterFor(stream, x->sr, unsigned(channels), bits, none, 0);
        default:
            return Q31RawAudioFormat().createWriterForFloat(stream, x->sr, unsigned(channels), bits, none, 0,
                                                            isfloat);
    }
}

// Maps -1 to 1 onto -2147483647 to 2147483647 and clamps the rest; 0.5 becomes 1073741823, the
// fraction cut off. The product is taken in double because a float would round 2147483647 up to
// 2147483648, too large for the result.
int32_t integer_sample(float v)
{
    if (!(v > -1.0f)) return -2147483647;  // also not a number
    return int32_t(double(std::min(v, 1.0f)) * 2147483647.0);
}

// The interleaved floats as one 32-bit array per channel, in the form the writer takes:
// the floats' bit patterns for a writer of float samples, integers for the others.
std::vector<std::vector<int>> split_channels(const float *source, uint32_t frames, int32_t channels,
                                             bool floats)
{
    std::vector<std::vector<int>> out(static_cast<size_t>(channels), std::vector<int>(frames));
    for (uint32_t j = 0; j < frames; ++j)
        for (int32_t c = 0; c < channels; ++c) {
            const float v = source[size_t(j) * size_t(channels) + size_t(c)];
            int32_t word;
            if (floats)
                std::memcpy(&word, &v, sizeof word);
            else
                word = integer_sample(v);
            out[size_t(c)][j] = word;
        }
    return out;
}

long jsoundfile_writefloats(t_jsoundfile *x, const float *source, uint32_t frames, int32_t channels,
                            int32_t bits, char isfloat)
{
    // Kept in 64 bits because the product can pass 32. A channel count of 0 or less makes it 0 and
    // is refused. It also sizes the stream's buffer: 8000 bytes for 1000 stereo frames, 1 MiB at
    // most.
    const int64_t bytes = int64_t(frames) * 4 * std::max<int32_t>(channels, 0);
    if (bytes == 0 || !source) return -1;
    if (!x->file) return -1;
    // Written beside the target and renamed over it once complete, so that a failure
    // leaves the file that was there.
    juce::TemporaryFile temporary(*x->file, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile(),
                                                           size_t(std::min<int64_t>(bytes, 1 << 20)));
    if (!stream->openedOk()) {
        error(
            "jsoundfile_writefloats: could not create output stream. check permissions of output directory.");
        return -1;
    }
    if (bits == 0) bits = 24;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        make_writer(x, stream.get(), channels, bits, isfloat != 0));
    if (!writer) {
        error("jsoundfile_writefloats: bogus format specified");
        return -1;
    }
    // Released only now: had no writer been made, the unique_ptr would still have to delete the
    // stream.
    stream.release();  // the writer owns it now
    // Comes after the writer exists, since isfloat alone does not settle the form of the words.
    auto rows = split_channels(source, frames, channels, writer->isFloatingPoint());
    std::vector<const int *> pointers;
    for (const auto &row : rows) pointers.push_back(row.data());
    const bool written = writer->write(pointers.data(), int(frames));
    // This also closes the temporary file, which has to happen before it is renamed.
    writer.reset();  // finishes the file
    if (!written) {
        error("jsoundfile_writefloats: not enough memory for file, try running in 64-bits");
        return -1;
    }
    if (!temporary.overwriteTargetFileWithTemporary()) {
        error(
            "jsoundfile_writefloats: could not create output stream. check permissions of output directory.");
        return -1;
    }
    return 0;
}

long jsoundfile_sr(t_jsoundfile *x, double rate)
{
    // Clamped first, as converting an out-of-range double to int32_t is undefined; infinities and
    // NaN give 0.
    x->sr = std::isfinite(rate) ? int32_t(std::clamp(rate, -2147483648.0, 2147483647.0)) : 0;
    return x->sr;
}

long jsoundfile_getsr(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->sampleRate) : 0;
}

long jsoundfile_format(t_jsoundfile *x, uint32_t code)
{
    x->format = code;
    return long(code);
}

long jsoundfile_getformat(t_jsoundfile *x)
{
    return long(x->format);
}

long jsoundfile_getchannelcount(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->numChannels) : 0;
}

long jsoundfile_getlength(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->lengthInSamples) : 0;
}

long jsoundfile_getbitspersample(t_jsoundfile *x)
{
    return x->reader ? long(x->reader->bitsPerSample) : 0;
}

long jsoundfile_getisfloatdata(t_jsoundfile *x)
{
    return x->reader && x->reader->usesFloatingPointData ? 1 : 0;
}

#define RUV_SOUNDFILE_FIELD(field)              \
    long jsoundfile_get##field(t_jsoundfile *x) \
    {                                           \
        return x->field;                        \
    }
RUV_SOUNDFILE_FIELD(sustainloopmode)
RUV_SOUNDFILE_FIELD(sustainloopstart)
RUV_SOUNDFILE_FIELD(sustainloopend)
RUV_SOUNDFILE_FIELD(releaseloopmode)
RUV_SOUNDFILE_FIELD(releaseloopstart)
RUV_SOUNDFILE_FIELD(releaseloopend)
RUV_SOUNDFILE_FIELD(detune)
RUV_SOUNDFILE_FIELD(lowvelocity)
RUV_SOUNDFILE_FIELD(highvelocity)
RUV_SOUNDFILE_FIELD(gain)
#undef RUV_SOUNDFILE_FIELD

long jsoundfile_getbasepitch(t_jsoundfile *x)
{
    return x->basepitch;
}

long jsoundfile_getlowpitch(t_jsoundfile *x)
{
    return x->lowpitch;
}

long jsoundfile_gethighpitch(t_jsoundfile *x)
{
    return x->highpitch;
}

// Finds a marker by ID and returns its frame position. 0 can mean no marker data, no such ID, or a
// marker at frame 0. The data is laid out as an AIFF marker chunk with its numbers in machine
// order: size at 4, count at 8, then records of a 2-byte ID, a 4-byte position and a
// length-prefixed name.
long jsoundfile_searchmarkers(t_jsoundfile *x, long id)
{
    if (!x->markers) return 0;
    const auto *m = reinterpret_cast<const unsigned char *>(x->markers);
    uint32_t chunk = 0;
    std::memcpy(&chunk, m + 4, 4);
    uint16_t count = 0;
    std::memcpy(&count, m + 8, 2);
    // The size field says how much of the chunk the copy holds: the walk stays inside.
    const int64_t end = int64_t(chunk) + 8;
    int64_t offset = 10;
    for (uint16_t i = 0; i < count && offset + 7 <= end; ++i) {
        int16_t marker;
        uint32_t position;
        std::memcpy(&marker, m + offset, 2);
        std::memcpy(&position, m + offset + 2, 4);
        if (marker == id) return long(position);
        const int64_t length = 7 + m[offset + 6];
        // Records are padded to an even length: a 4-letter name makes 7 + 4 = 11, so the step is
        // 12, while 5 letters make 12 already.
        offset += length + (length & 1);
    }
    return 0;
}

// Plays from the top and arms the end callback; jsoundfile_resume goes on from where the transport
// stands and arms nothing.
void jsoundfile_start(t_jsoundfile *x)
{
    if (!x->transport) return;
    x->transport->setPosition(0);
    x->transport->start();
    x->started = 1;
}

// Serves both "stop" and "pause": the position is not reset here.
void jsoundfile_stop(t_jsoundfile *x)
{
    if (x->transport) x->transport->stop();
}

void jsoundfile_resume(t_jsoundfile *x)
{
    if (x->transport) x->transport->start();
}

void jsoundfile_loop(t_jsoundfile *x, int32_t on)
{
    if (!x->transport) return;
    x->transport->setLooping(on != 0);
    // The reader source is what wraps the read position at the end of the file, so it needs the
    // setting too.
    if (x->readersource) x->readersource->setLooping(on != 0);
}

// The ratio is input samples per output sample: 2 plays twice as fast and an octave up. The test
// is written as a negated >= so that NaN is refused as well.
void jsoundfile_speed(t_jsoundfile *x, double *ratio)
{
    if (!x->resampler || !ratio || !(*ratio >= 0)) return;
    x->resampler->setResamplingRatio(*ratio);
}

// Gives the position as a fraction of the length: 3 s into 12 s is 0.25. A length of 0 leaves the
// result at 0 and avoids the division.
void jsoundfile_getposition(t_jsoundfile *x, double *out)
{
    if (!out) return;
    *out = 0;
    if (!x->transport) return;
    const double length = x->transport->getLengthInSeconds();
    if (length > 0) *out = x->transport->getCurrentPosition() / length;
}

// Block size and rate are stored as well as applied, so this may come before or after the open:
// build_playback prepares a later file with them. A null rate counts as 0.
void jsoundfile_preparetoplay(t_jsoundfile *x, uint32_t blocksize, double *rate)
{
    x->blocksize = int32_t(std::min<uint32_t>(blocksize, INT32_MAX));
    const double r = rate ? *rate : 0;
    x->sr = std::isfinite(r) ? int32_t(std::clamp(r, -2147483648.0, 2147483647.0)) : 0;
    if (x->resampler) x->resampler->prepareToPlay(x->blocksize, r);
}

void jsoundfile_playsamples(t_jsoundfile *x, uint32_t channels, uint32_t frames, double **outputs)
{
    if (!outputs) return;
    if (!x->resampler || !x->playbuffer || !x->channelinfo) {
        for (uint32_t c = 0; c < channels; ++c)
            if (outputs[c]) std::fill(outputs[c], outputs[c] + frames, 0.0);
        return;
    }
    const int buffersize = x->playbuffer->getNumSamples();
    const int copied = std::min(int(channels), x->playbuffer->getNumChannels());
    // In pieces that fit the play buffer from its current start sample.
    uint32_t done = 0;
    while (done < frames && buffersize > 0) {
        const int start = x->channelinfo->startSample;
        // startSample carries over between calls, so a request is cut where the buffer ends. With
        // a 512-frame buffer, 700 frames from 0 become pieces of 512 and 188, and the next call
        // starts at 188.
        const int piece = int(std::min<uint32_t>(frames - done, uint32_t(buffersize - start)));
        x->channelinfo->numSamples = piece;
        x->resampler->getNextAudioBlock(*x->channelinfo);
        for (int c = 0; c < copied; ++c) {
            const float *from = x->playbuffer->getReadPointer(c, start);
            if (outputs[c]) std::copy(from, from + piece, outputs[c] + done);
        }
        x->channelinfo->startSample =
            start + piece >= buffersize ? start + piece - buffersize : start + piece;
        done += uint32_t(piece);
    }
    if (x->transport && !x->transport->isPlaying() && x->started && x->opened) {
        // Cleared before the call, so a callback that starts playback again does not have its new
        // flag wiped. The callback runs inside this pull, on the thread that asked for the block.
        x->started = 0;
        if (x->callback) x->callback(x->callbackowner);
    }
}

void jsoundfile_setcallback(t_jsoundfile *x, object *owner, callback_fn fn)
{
    x->callbackowner = owner;
    x->callback = fn;
}

void jsoundfile_free(t_jsoundfile *x)
{
    jsoundfile_close(x);
    delete x->scratch;
    x->scratch = nullptr;
}

void *jsoundfile_new(void)
{
    auto *x = static_cast<t_jsoundfile *>(object_alloc(s_jsoundfile_class));
    // The format a write uses until jsoundfile_format or a successful open changes it.
    if (x) x->format = kFormatFlac;
    return x;
}

}  // namespace

void jsoundfile_initclass(void)
{
    if (s_jsoundfile_class) return;
    ruvclass *c = class_new("jsoundfile", as_method(jsoundfile_new), as_method(jsoundfile_free),
                            long(sizeof(t_jsoundfile)), nullptr, 0);
    if (!c) return;
    struct Row {
        const char *name;
        method fn;
    } const rows[] = {
        {"open", as_method(jsoundfile_open)},
        {"close", as_method(jsoundfile_close)},
        {"readfloats", as_method(jsoundfile_readfloats)},
        {"writefloats", as_method(jsoundfile_writefloats)},
        {"sr", as_method(jsoundfile_sr)},
        {"getsr", as_method(jsoundfile_getsr)},
        {"format", as_method(jsoundfile_format)},
        {"getformat", as_method(jsoundfile_getformat)},
        {"getchannelcount", as_method(jsoundfile_getchannelcount)},
        {"getlength", as_method(jsoundfile_getlength)},
        {"getbitspersample", as_method(jsoundfile_getbitspersample)},
        {"getisfloatdata", as_method(jsoundfile_getisfloatdata)},
        {"getsustainloopmode", as_method(jsoundfile_getsustainloopmode)},
        {"getsustainloopstart", as_method(jsoundfile_getsustainloopstart)},
        {"getsustainloopend", as_method(jsoundfile_getsustainloopend)},
        {"getreleaseloopmode", as_method(jsoundfile_getreleaseloopmode)},
        {"getreleaseloopstart", as_method(jsoundfile_getreleaseloopstart)},
        {"getreleaseloopend", as_method(jsoundfile_getreleaseloopend)},
        {"getbasepitch", as_method(jsoundfile_getbasepitch)},
        {"getdetune", as_method(jsoundfile_getdetune)},
        {"getlowpitch", as_method(jsoundfile_getlowpitch)},
        {"gethighpitch", as_method(jsoundfile_gethighpitch)},
        {"getlowvelocity", as_method(jsoundfile_getlowvelocity)},
        {"gethighvelocity", as_method(jsoundfile_gethighvelocity)},
        {"getgain", as_method(jsoundfile_getgain)},
        {"searchmarkers", as_method(jsoundfile_searchmarkers)},
        {"start", as_method(jsoundfile_start)},
        {"stop", as_method(jsoundfile_stop)},
        {"pause", as_method(jsoundfile_stop)},
        {"resume", as_method(jsoundfile_resume)},
        {"loop", as_method(jsoundfile_loop)},
        {"speed", as_method(jsoundfile_speed)},
        {"getposition", as_method(jsoundfile_getposition)},
        {"preparetoplay", as_method(jsoundfile_preparetoplay)},
        {"playsamples", as_method(jsoundfile_playsamples)},
        {"setcallback", as_method(jsoundfile_setcallback)},
    };
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    // The attribute reaches the field by its offset and as a char, so the field's type and this
    // line must change together.
    class_addattr(c, attr_offset_new("forcefloat", gensym("char"), 0, nullptr, nullptr,
                                     long(offsetof(t_jsoundfile, forcefloat))));
    class_register(gensym("nobox"), c);
    s_jsoundfile_class = c;
}
