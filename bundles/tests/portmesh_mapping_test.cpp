// A controller reaches a parameter mapping over real MIDI: the program runs a document
// whose dial is mapped to controller 7 on channel 1, on a JACK server of the test's
// own. A note played into the program makes its "ctlout" send the controller, with the
// note's velocity, to the program's own source, which a JACK connection loops back to
// its first destination; the mapping then moves the dial, whose value is printed.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio_devices.h"
#include "portmesh_jack_world.h"
#include "program_run.h"

namespace {

TEST(PortmeshMapping, AControllerLoopedBackOverJackMovesTheMappedDial)
{
    ruvtest::JackServer server(48000, 256);
    ASSERT_TRUE(server.running()) << server.why();
    const char *home = std::getenv("RUV_TEST_HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path out = std::filesystem::path(home) / "mapped_dial.txt";
    const pid_t pid =
        ruvtest::start_program({RUV_PROGRAM, std::string(RUV_FIXTURES_DIR) + "/mapped_dial.ruvpat"}, out);
    ASSERT_GT(pid, 0);

    jackworld::Peer peer("mapper" + std::to_string(getpid()));
    jack_client_t *c = peer.client();
    ASSERT_NE(c, nullptr);
    const std::string own_source = "Ruv:from Ruv 1", own_loop = "Ruv:to Ruv 1", own_keys = "Ruv:to Ruv 2";
    const bool ports = ruvtest::wait_for([&] {
        return jack_port_by_name(c, own_source.c_str()) && jack_port_by_name(c, own_loop.c_str()) &&
               jack_port_by_name(c, own_keys.c_str());
    });
    std::string keys = peer.add_midi("keys", true);
    EXPECT_EQ(jack_connect(c, own_source.c_str(), own_loop.c_str()), 0);
    EXPECT_EQ(jack_connect(c, keys.c_str(), own_keys.c_str()), 0);

    // A connection carries events from the first period the server's graph has it in:
    // the note is played again until the dial moved.
    const bool moved = ports && ruvtest::wait_for([&] {
                           if (ruvtest::read_text_file(out).find("dial: ") != std::string::npos) return true;
                           peer.send("keys", {0x90, 60, 100});
                           return false;
                       });
    kill(pid, SIGTERM);
    EXPECT_EQ(ruvtest::finish_program(pid), 0);
    const std::string text = ruvtest::read_text_file(out);
    EXPECT_TRUE(ports) << text;
    EXPECT_TRUE(moved) << text;
    EXPECT_NE(text.find("dial: 100.000000\n"), std::string::npos) << text;
    EXPECT_EQ(ruvtest::count_of(text, "no such object"), 0u) << text;
}

}  // namespace
