// The stand-in ReWire mixer: no ReWire mixer exists on this platform, so this program
// loads a device bundle and drives it as a mixer would, one command per line of its
// standard input, one answer line each on its standard output:
//   open RATE | close | name | info | rate RATE | idle | launch | launched
//   play 0|1 | tempo BPMx1000 | position TICKS | signature NUM DEN | loop ON START END
//   channels CH... (the channels asked for) | follow 0|1 (obey the device's transport
//   requests, on by default)
//   midi BUS CHANNEL STATUS DATA1 DATA2 OFFSET | event TYPE [VALUE] (for the next block)
//   block FRAMES -> "block SERVED-WORD EVENTS" then " e TYPE fields..." for each event
//                   and " c CHANNEL samples..." for each channel asked for
//   blocks COUNT FRAMES (silent, answers the last block's served word)
//   time COUNT FRAMES -> "time MEAN P99 MAX" in microseconds per block
//   ping NAME COUNT -> the same for a bare round trip: post the semaphore
//                   "/ruv.<uid>.NAMEa", wait on "/ruv.<uid>.NAMEb" (the caller echoes)
//   eventinfo | businfo BUS | channelinfo BUS CHANNEL | controllerinfo BUS CHANNEL N |
//   noteinfo BUS CHANNEL N
//   quit
#include <dlfcn.h>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rewire/ruvrewire.h"

namespace {

// The device bundle's entry points, filled by load(). The Mixer calls through these pointers
// without testing them, so an Entries may be handed to it only after load() has returned true.
struct Entries {
    RWDEFGetDeviceNameAndVersionProc nameandversion = nullptr;
    RWDEFGetDeviceInfoProc info = nullptr;
    RWDEFOpenDeviceProc open = nullptr;
    RWDEFCloseDeviceProc close = nullptr;
    RWDEFDriveAudioProc drive = nullptr;
    RWDEFIdleProc idle = nullptr;
    RWDEFSetAudioInfoProc setaudioinfo = nullptr;
    RWDEFLaunchPanelAppProc launch = nullptr;
    RWDEFIsPanelAppLaunchedProc launched = nullptr;
    RWDEFGetEventInfoProc eventinfo = nullptr;
    RWDEFGetEventBusInfoProc businfo = nullptr;
    RWDEFGetEventChannelInfoProc channelinfo = nullptr;
    RWDEFGetEventControllerInfoProc controllerinfo = nullptr;
    RWDEFGetEventNoteInfoProc noteinfo = nullptr;
};

// Looks one symbol up and stores it in the slot. F is deduced from the Entries member passed in,
// so the cast takes that member's procedure type; nothing checks that the function in the device
// really has that signature. A missing symbol leaves the slot null and is named on standard error.
template <typename F>
bool find(void *handle, const char *name, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (!slot) std::fprintf(stderr, "rewire_mixer: the device has no %s\n", name);
    return slot != nullptr;
}

// Opens the device bundle and fills every slot, or returns false after saying why on standard
// error, which keeps standard output for answers alone.
bool load(const char *path, Entries &e)
{
    // RTLD_NOW resolves the bundle's undefined symbols here, so a device that lacks a library
    // function fails at load rather than in the middle of a block. The handle is not kept: the
    // pointers in Entries need the bundle to stay loaded until the program ends.
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "rewire_mixer: %s\n", dlerror());
        return false;
    }
    // The chain stops at the first symbol that is missing, so only that one is reported and the
    // slots after it stay null. An entry point added to Entries needs its own find() here.
    return find(h, "RWDEFGetDeviceNameAndVersion", e.nameandversion) &&
           find(h, "RWDEFGetDeviceInfo", e.info) && find(h, "RWDEFOpenDevice", e.open) &&
           find(h, "RWDEFCloseDevice", e.close) && find(h, "RWDEFDriveAudio", e.drive) &&
           find(h, "RWDEFIdle", e.idle) && find(h, "RWDEFSetAudioInfo", e.setaudioinfo) &&
           find(h, "RWDEFLaunchPanelApp", e.launch) && find(h, "RWDEFIsPanelAppLaunched", e.launched) &&
           find(h, "RWDEFGetEventInfo", e.eventinfo) && find(h, "RWDEFGetEventBusInfo", e.businfo) &&
           find(h, "RWDEFGetEventChannelInfo", e.channelinfo) &&
           find(h, "RWDEFGetEventControllerInfo", e.controllerinfo) &&
           find(h, "RWDEFGetEventNoteInfo", e.noteinfo);
}

// Holds the transport, the channels asked for and the queued events between commands. Most
// commands only change this state or query the device; block, blocks and time pass it to the
// device through block(), and what the device asks for in return may change the transport for the
// block after.
class Mixer {
public:
    explicit Mixer(const Entries &e) : e_(e), in_events_(kMaxEvents), out_events_(kMaxEvents)
    {
        // in_ has no initialiser of its own, so this is what makes it start stopped, at position
        // 0, with the loop off and null audio buffers. It has to come before the fields set below.
        std::memset(&in_, 0, sizeof in_);
        in_.structSize = sizeof in_;
        // Tempo is in thousandths of a BPM, so this is 120 BPM, in 4/4.
        in_.tempo = 120000;
        in_.signatureNumerator = 4;
        in_.signatureDenominator = 4;
        ask_channels({0, 1});
    }

    // Carries out one command line and returns its answer line, which begins with the command word
    // itself. Numbers missing at the end of the line leave their variables as they were: a bare
    // "play" keeps the current state, and "event 5" sends the value 0.
    std::string run(const std::string &line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::ostringstream answer;
        answer << command;
        if (command == "open") {
            // 8192 is the same bound that block() holds its frame count to; the rate command
            // repeats it, so the three have to change together.
            ReWireOpenInfo info{int32_t(sizeof(ReWireOpenInfo)), 0, 8192};
            words >> info.sampleRate;
            answer << ' ' << e_.open(&info);
        } else if (command == "close") {
            e_.close();
        } else if (command == "name") {
            int32_t version = 0;
            char name[kReWireNameSize] = {};
            e_.nameandversion(&version, name);
            answer << ' ' << version << '|' << name;
        } else if (command == "info") {
            // make_unique zeroes the structure, so fields that the device does not fill print as 0
            // or as empty names.
            auto info = std::make_unique<ReWireDeviceInfo>();
            info->structSize = sizeof(ReWireDeviceInfo);
            e_.info(info.get());
            answer << ' ' << info->channelCount << ' ' << info->version << ' ' << info->suggestedChannels[0]
                   << ' ' << info->stereoPairs[0] << ' ' << info->maxEventOutputBufferSize << '|'
                   << info->name << '|' << info->channelNames[0] << '|' << info->channelNames[1];
        } else if (command == "rate") {
            ReWireAudioInfo info{int32_t(sizeof(ReWireAudioInfo)), 0, 8192};
            words >> info.sampleRate;
            e_.setaudioinfo(&info);
        } else if (command == "idle") {
            e_.idle();
        } else if (command == "launch") {
            answer << ' ' << e_.launch();
        } else if (command == "launched") {
            answer << ' ' << e_.launched();
        } else if (command == "play") {
            words >> in_.playing;
        } else if (command == "tempo") {
            words >> in_.tempo;
        } else if (command == "position") {
            words >> in_.position;
        } else if (command == "signature") {
            words >> in_.signatureNumerator >> in_.signatureDenominator;
        } else if (command == "loop") {
            words >> in_.loopOn >> in_.loopStart >> in_.loopEnd;
        } else if (command == "follow") {
            words >> follow_;
        } else if (command == "channels") {
            std::vector<int> channels;
            for (int ch; words >> ch;) channels.push_back(ch);
            ask_channels(channels);
        } else if (command == "midi") {
            // The event comes zeroed from next_event(), so values left off the line are sent as 0.
            ReWireMIDIEvent *m = ReWireCastToMIDIEvent(next_event(kReWireMIDIEvent));
            words >> m->target.bus >> m->target.channel >> m->status >> m->data1 >> m->data2 >> m->offset;
        } else if (command == "event") {
            int type = 0;
            int32_t value = 0;
            words >> type >> value;
            // The type is cut to 16 bits, and a negative value travels as its 32-bit pattern: -1
            // is stored as 4294967295.
            ReWireEvent *e = next_event(uint16_t(type));
            e->data[0] = uint32_t(value);
        } else if (command == "block") {
            int32_t frames = 0;
            words >> frames;
            block(frames, answer, true);
        } else if (command == "blocks") {
            int count = 0;
            int32_t frames = 0;
            words >> count >> frames;
            // Queued events reach the first of these blocks only, since block() empties the queue
            // each time. With a count of 0 nothing runs, and the answer is the served word of
            // whatever block came before, or 0 if there was none.
            for (int i = 0; i < count; ++i) block(frames, answer, false);
            answer << ' ' << out_.servedChannels[0];
        } else if (command == "time") {
            int count = 0;
            int32_t frames = 0;
            words >> count >> frames;
            std::vector<double> us;
            for (int i = 0; i < count; ++i) {
                // The time taken covers all of block(), so filling the buffers and obeying the
                // device's requests count along with the device's own work. The steady clock keeps
                // changes to the system time out of the figures.
                auto began = std::chrono::steady_clock::now();
                block(frames, answer, false);
                us.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                        .count());
            }
            report(us, answer);
        } else if (command == "ping") {
            std::string name;
            int count = 0;
            words >> name >> count;
            // The effective user id is part of the name, so both sides must run as the same user.
            // For user 1000 and the name "x" the pair is "/ruv.1000.xa" and "/ruv.1000.xb".
            std::string base = "/ruv." + std::to_string(geteuid()) + "." + name;
            // Without O_CREAT the semaphores are only opened, so the caller must have created both
            // beforehand. If either is missing the loop below does not run and the answer is "ping
            // 0 0 0".
            sem_t *a = sem_open((base + "a").c_str(), 0);
            sem_t *b = sem_open((base + "b").c_str(), 0);
            std::vector<double> us;
            for (int i = 0; a != SEM_FAILED && b != SEM_FAILED && i < count; ++i) {
                auto began = std::chrono::steady_clock::now();
                sem_post(a);
                // A wait interrupted by a signal is begun again. The caller has to post "b" once
                // for each post of "a", or the round trip does not end.
                while (sem_wait(b) != 0) {
                }
                us.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                        .count());
            }
            if (a != SEM_FAILED) sem_close(a);
            if (b != SEM_FAILED) sem_close(b);
            report(us, answer);
        } else if (command == "eventinfo") {
            ReWireEventInfo info{};
            answer << ' ' << e_.eventinfo(&info) << ' ' << info.usedBuses[0];
        } else if (command == "businfo") {
            uint16_t bus = 0;
            words >> bus;
            ReWireEventBusInfo info{};
            answer << ' ' << e_.businfo(bus, &info) << ' ' << info.usedChannels;
        } else if (command == "channelinfo") {
            ReWireEventTarget t{};
            words >> t.bus >> t.channel;
            ReWireEventChannelInfo info{};
            // Called in a statement of its own, so that info is filled before its fields are read
            // for the answer.
            int32_t r = e_.channelinfo(&t, &info);
            answer << ' ' << r << ' ' << info.usedNotes[3] << ' ' << info.usedControllers[4] << '|'
                   << info.name;
        } else if (command == "controllerinfo" || command == "noteinfo") {
            ReWireEventTarget t{};
            uint16_t n = 0;
            words >> t.bus >> t.channel >> n;
            if (command == "noteinfo") {
                ReWireEventNoteInfo info{};
                answer << ' ' << e_.noteinfo(&t, n, &info) << ' ' << int(info.valid);
            } else {
                ReWireEventControllerInfo info{};
                int32_t r = e_.controllerinfo(&t, n, &info);
                answer << ' ' << r << ' ' << int(info.valid) << ' ' << info.minValue << ' ' << info.maxValue
                       << '|' << info.name;
            }
        } else {
            // An empty line ends up here as well and is answered " unknown", so each line read
            // still gets one answer line.
            answer << " unknown";
        }
        return answer.str();
    }

private:
    // Sizes both event arrays and is the capacity told to the device, so it also bounds the loops
    // that read the device's events back.
    static constexpr uint32_t kMaxEvents = 512;

    // Appends mean, 99th percentile and maximum, sorting the caller's samples in place. The
    // percentile is the element at size * 99 / 100: index 198 of 200 samples, the second largest,
    // while with 100 samples or fewer it is the maximum itself. No samples give three zeros, which
    // avoids dividing by zero.
    static void report(std::vector<double> &us, std::ostringstream &answer)
    {
        if (us.empty()) {
            answer << " 0 0 0";
            return;
        }
        double sum = 0;
        for (double v : us) sum += v;
        std::sort(us.begin(), us.end());
        answer << ' ' << sum / double(us.size()) << ' ' << us[us.size() * 99 / 100] << ' ' << us.back();
    }

    void ask_channels(const std::vector<int> &channels)
    {
        // The new list replaces the old one. Buffer pointers of channels dropped here stay in
        // in_.audioBuffers, so it is the bit field that tells which channels are asked for.
        ReWireClearBitField(in_.requestedChannels, kReWireMaxChannels);
        for (int ch : channels)
            if (ch >= 0 && ch < kReWireMaxChannels)
                ReWireSetBitInBitField(in_.requestedChannels, uint32_t(ch));
        channels_ = channels;
    }

    // Hands out the next free slot of the input queue, zeroed and with its type set. When all 512
    // are taken, the last slot is used again, so each further event replaces the one before it and
    // the count stays at 512.
    ReWireEvent *next_event(uint16_t type)
    {
        ReWireEvent *e = &in_events_[pending_ < kMaxEvents ? pending_++ : kMaxEvents - 1];
        std::memset(e, 0, sizeof *e);
        e->type = type;
        return e;
    }

    // Runs the device for one block: fills in the input, clears the output, drives, then prints
    // and obeys as asked. Inside this function "report" is the flag, not the member function of
    // that name, and answer is touched only when it is set.
    void block(int32_t frames, std::ostringstream &answer, bool report)
    {
        // A frame count out of range becomes an empty block rather than being cut to the limit:
        // 9000 renders 0 frames, not 8192.
        if (frames < 0 || frames > 8192) frames = 0;
        for (int ch : channels_) {
            // assign() may move the samples when the size grows, so the pointer is set afresh for
            // each block. A channel the device leaves alone shows up in the answer as a run of
            // -99.
            buffers_[ch].assign(size_t(frames), -99.0f);  // what the device must overwrite
            in_.audioBuffers[ch] = buffers_[ch].data();
        }
        in_.framesToRender = frames;
        in_.eventsIn = ReWireEventBuffer{pending_, kMaxEvents, in_events_.data()};
        // Cleared for each block, so that served bits and event counts of the last block cannot
        // pass for this one's.
        std::memset(&out_, 0, sizeof out_);
        out_.structSize = sizeof out_;
        out_.eventsOut = ReWireEventBuffer{0, kMaxEvents, out_events_.data()};
        e_.drive(&in_, &out_);
        // The events have been delivered; the next one queued starts again at the first slot.
        pending_ = 0;
        if (report) {
            // The count is printed as the device gave it, while at most 512 events are described:
            // the array holds no more, whatever the count says.
            answer << ' ' << out_.servedChannels[0] << ' ' << out_.eventsOut.count;
            for (uint32_t i = 0; i < out_.eventsOut.count && i < kMaxEvents; ++i)
                describe(out_events_[i], answer);
            for (int ch : channels_) {
                answer << " c " << ch;
                for (float v : buffers_[ch]) answer << ' ' << v;
            }
        }
        // Comes after the printing and applies to silent blocks too; what is changed here reaches
        // the device with the next block.
        if (follow_) obey();
    }

    // Prints one event as its type number and the fields of that type. Types without a case of
    // their own, play and stop requests among them, print the number alone.
    void describe(ReWireEvent &e, std::ostringstream &answer)
    {
        answer << " e " << e.type;
        switch (e.type) {
            case kReWireMIDIEvent: {
                ReWireMIDIEvent *m = ReWireCastToMIDIEvent(&e);
                answer << ' ' << m->offset << ' ' << m->target.bus << ' ' << m->target.channel << ' '
                       << m->status << ' ' << m->data1 << ' ' << m->data2;
                break;
            }
            case kReWireRequestRepositionEvent:
                answer << ' ' << ReWireCastToRequestRepositionEvent(&e)->position;
                break;
            case kReWireRequestSignatureEvent:
                answer << ' ' << ReWireCastToRequestSignatureEvent(&e)->numerator << ' '
                       << ReWireCastToRequestSignatureEvent(&e)->denominator;
                break;
            case kReWireRequestTempoEvent:
                answer << ' ' << ReWireCastToRequestTempoEvent(&e)->tempo;
                break;
            case kReWireRequestLoopEvent: {
                ReWireRequestLoopEvent *l = ReWireCastToRequestLoopEvent(&e);
                answer << ' ' << l->loopOn << ' ' << l->loopStart << ' ' << l->loopEnd;
                break;
            }
            case kReWireRevealEventTargetEvent: {
                ReWireRevealEventTargetEvent *r = ReWireCastToRevealEventTargetEvent(&e);
                answer << ' ' << r->target.bus << ' ' << r->target.channel;
                break;
            }
            default:
                break;
        }
    }

    // A mixer carries out the device's transport requests.
    void obey()
    {
        // Requests are taken in the order the device wrote them, so a play followed by a stop in
        // one block leaves the transport stopped. Tempo, signature and loop requests are printed
        // by describe() but change nothing here. Nor does the mixer move the position on by
        // itself: it changes through a reposition request or the position command.
        for (uint32_t i = 0; i < out_.eventsOut.count && i < kMaxEvents; ++i) {
            ReWireEvent &e = out_events_[i];
            if (e.type == kReWireRequestPlayEvent) in_.playing = 1;
            if (e.type == kReWireRequestStopEvent) in_.playing = 0;
            if (e.type == kReWireRequestRepositionEvent)
                in_.position = ReWireCastToRequestRepositionEvent(&e)->position;
        }
    }

    // A reference, so the Entries must outlive the mixer; main() declares it first.
    const Entries &e_;
    ReWireDriveAudioInputParams in_;
    ReWireDriveAudioOutputParams out_{};
    // Both event arrays get their size in the constructor and are never resized, so pointers into
    // them stay good.
    std::vector<ReWireEvent> in_events_;
    std::vector<ReWireEvent> out_events_;
    uint32_t pending_ = 0;
    // Kept in the order asked for, which is the order block() prints them in.
    std::vector<int> channels_;
    // Owns the samples that in_.audioBuffers points to.
    std::vector<float> buffers_[kReWireMaxChannels];
    int follow_ = 1;
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rewire_mixer DEVICE.so\n");
        return 2;
    }
    Entries entries;
    if (!load(argv[1], entries)) return 1;
    Mixer mixer(entries);
    std::string line;
    while (std::getline(std::cin, line)) {
        // Only the exact line "quit" ends the loop, as the end of the input does; with a trailing
        // space it goes to run() and is answered "quit unknown".
        if (line == "quit") break;
        // endl flushes, which a caller at the other end of a pipe relies on when it waits for each
        // answer before sending the next command.
        std::cout << mixer.run(line) << std::endl;
    }
    return 0;
}
