// The software-synthesiser driver: its port plays a General MIDI synthesiser whose
// sound reaches a JACK peer, and its messages. The synthesiser's libraries are opened
// by its first note, not by the driver's loading.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <chrono>
#include <string>
#include <thread>

#include "console_capture.h"
#include "portmesh_jack_world.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmidi.h"

namespace {

midiportinfo *synth_port()
{
    return jackworld::port("AU DLS Synth 1", false);
}

// Connects every audio output of the synthesiser's JACK client to the peer's ears.
bool listen(jackworld::Peer &peer, const std::string &left, const std::string &right)
{
    const char **ports = jack_get_ports(peer.client(), "^AU DLS Synth 1:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    if (!ports) return false;
    int n = 0;
    for (const char **p = ports; *p; ++p, ++n) jack_connect(peer.client(), *p, (n % 2 ? right : left).c_str());
    jack_free(ports);
    return n > 0;
}


TEST(DlsbridgeJack, TheSynthesiserLibraryIsOpenedByTheFirstNoteOnly)
{
    ASSERT_TRUE(jackworld::ready());
    midiportinfo *port = synth_port();
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(jackworld::mapped_at_setup("libfluidsynth")) << "opened with the driver";
    sysmidi_sendbytes(port, 3, 0x90, 60, 0);  // a note off: starts the synthesiser
    EXPECT_TRUE(jackworld::mapped_now("libfluidsynth"));
}

TEST(DlsbridgeJack, ANoteSoundsThroughTheSynthesiser)
{
    ASSERT_TRUE(jackworld::ready());
    midiportinfo *port = synth_port();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(gensym("#AU")->thing, port->driver);
    jackworld::Peer peer("ears");
    std::string left = peer.add_audio_in("left"), right = peer.add_audio_in("right");

    // General MIDI on, byte by byte: the collector is ready for the note after it.
    for (long b : {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}) sysmidi_sendbytes(port, 1, b, 0, 0);
    for (long b : {0x90, 60, 110}) sysmidi_sendbytes(port, 1, b, 0, 0);
    ASSERT_TRUE(jackworld::pump_until([&] { return listen(peer, left, right); }, 5000));
    peer.clear();
    sysmidi_sendbytes(port, 3, 0x90, 64, 110);
    // Above -60 dBFS.
    EXPECT_TRUE(jackworld::pump_until([&] { return peer.peak() > 0.001f; }, 3000)) << peer.peak();
    sysmidi_sendbytes(port, 3, 0xB0, 123, 0);  // all notes off

    // Nothing sounds from a disabled port.
    sysmidi_doportenable(port, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    peer.clear();
    sysmidi_sendbytes(port, 3, 0x90, 67, 110);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(peer.peak(), 0.001f);
    sysmidi_doportenable(port, 1);
}

TEST(DlsbridgeJack, MessagesAndTheirErrors)
{
    ASSERT_TRUE(jackworld::ready());
    auto *driver = static_cast<object *>(gensym("#AU")->thing);
    ASSERT_NE(driver, nullptr);
    object *manager = sysmidi_getinstance();
    ConsoleCapture console;
    atom a[2];

    atom_setsym(a, gensym("Synth B"));
    atom_setsym(a + 1, gensym("dlsbridge"));
    typedmess(manager, gensym("createoutport"), 2, a);
    midiportinfo *b = jackworld::port("Synth B", false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->driver, driver);

    atom_setlong(a, 1);
    atom_setsym(a + 1, gensym("Synth B"));
    typedmess(driver, gensym("reverb"), 2, a);
    typedmess(driver, gensym("reverb"), 1, a);
    typedmess(driver, gensym("loadbank"), 1, a);  // 1: nothing
    atom_setsym(a, gensym("no such bank.sf2"));
    typedmess(driver, gensym("loadbank"), 1, a);  // not found: nothing, and silently

    atom_setsym(a, gensym("loud"));
    typedmess(driver, gensym("reverb"), 1, a);
    atom_setlong(a, 1);
    atom_setlong(a + 1, 2);
    typedmess(driver, gensym("reverb"), 2, a);
    atom_setfloat(a, 1.5);
    typedmess(driver, gensym("loadbank"), 1, a);
    atom_setlong(a, 4);
    typedmess(driver, gensym("createoutport"), 1, a);
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{
                                    "dlsbridge: reverb: bad or missing arguments",
                                    "dlsbridge: reverb: bad or missing arguments",
                                    "dlsbridge: loadbanks missing argument",
                                    "dlsbridge: createoutport: missing arguments",
                                }));

    atom_setsym(a, gensym("Synth B"));
    typedmess(manager, gensym("deleteoutport"), 1, a);
    EXPECT_EQ(jackworld::port("Synth B", false), nullptr);
}

}  // namespace
