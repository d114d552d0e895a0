// The ReWire link between driver and device: system names, the configuration file,
// private named objects, the token that admits one driver, the hand-over of a block
// between two processes, the command queues and the event rings, with every count
// taken from the peer clamped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tandemlink_support.h"

using tandemtest::Child;
using tandemtest::link_name;
using tandemtest::system_path;
namespace fs = std::filesystem;

namespace {

class TandemLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tandemtest::driver_bundle()) << dlerror(); }
};

TEST_F(TandemLink, SystemNamesAreTheUsersAndRefuseEscapes)
{
    char out[512];
    ASSERT_EQ(LINK(rwlink_systemname)("~/Ruv 8c1", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "/ruv." + std::to_string(geteuid()) + ".Ruv 8c1");
    ASSERT_EQ(LINK(rwlink_basename)("Ruv 8", out, sizeof out), 0);
    EXPECT_STREQ(out, "~/Ruv 8");
    ASSERT_EQ(LINK(rwlink_basename)("~/Ruv 8", out, sizeof out), 0);
    EXPECT_STREQ(out, "~/Ruv 8");

    EXPECT_EQ(LINK(rwlink_basename)("", out, sizeof out), -1);
    const std::string longest(200, 'a');
    EXPECT_EQ(LINK(rwlink_basename)(longest.c_str(), out, sizeof out), 0);
    for (const std::string &bad :
         {std::string("a/b"), std::string(".."), std::string("x..y"), std::string(201, 'a')}) {
        EXPECT_EQ(LINK(rwlink_basename)(bad.c_str(), out, sizeof out), -1) << bad;
        EXPECT_EQ(LINK(rwlink_systemname)(("~/" + bad + "mc1").c_str(), out, sizeof out), -1) << bad;
        _connector c;
        EXPECT_EQ(LINK(connector_open)(&c, bad.c_str(), kConnectorDevice), -1) << bad;
    }
}

struct ConfigCase {
    const char *text;
    const char *name;
    int channels;
};

TEST_F(TandemLink, ConfigurationTextGivesNameAndChannels)
{
    const ConfigCase cases[] = {
        {"name=\"My Link\"\nchannels=8\n", "My Link", 8},
        {"name = plain channels = 2560", "plain", 256},
        {"channels=300", "before", 16},
        {"channels=0", "before", 16},
        {"channels=12abc", "before", 12},
        {"name=\"open ended\nchannels=4", "open ended\nchannels=4", 16},
        {"colour=red name=x=y", "x", 16},
        {"name=", "before", 16},
    };
    for (const ConfigCase &k : cases) {
        _gubrewireconfig config{};
        std::snprintf(config.name, sizeof config.name, "before");
        config.channels = 16;
        LINK(gubrewireconfig_parse)(k.text, std::strlen(k.text), &config);
        EXPECT_STREQ(config.name, k.name) << k.text;
        EXPECT_EQ(config.channels, k.channels) << k.text;
    }

    // A token over 255 bytes is cut there and its rest read as the next token.
    std::string text = "name=\"" + std::string(255, 'n') + "tail\" channels=3";
    _gubrewireconfig config{};
    LINK(gubrewireconfig_parse)(text.c_str(), text.size(), &config);
    EXPECT_EQ(std::string(config.name), std::string(255, 'n'));
    EXPECT_EQ(config.channels, 3);
}

TEST_F(TandemLink, ConfigurationFileIsWrittenOnceAndReadToItsLimit)
{
    const std::string path = "gub_rewire.config";
    _gubrewireconfig config{};
    std::snprintf(config.name, sizeof config.name, "Ruv 8");
    config.channels = 16;
    EXPECT_EQ(LINK(gubrewireconfig_read)(path.c_str(), &config), -1);
    ASSERT_EQ(LINK(gubrewireconfig_write)(path.c_str(), &config, 0), 0);
    {
        std::ifstream in(path);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all, "name=\"Ruv 8\"\nchannels=16\n");
    }
    _gubrewireconfig other = config;
    std::snprintf(other.name, sizeof other.name, "Other");
    EXPECT_EQ(LINK(gubrewireconfig_write)(path.c_str(), &other, 0), -2);
    _gubrewireconfig back{};
    ASSERT_EQ(LINK(gubrewireconfig_read)(path.c_str(), &back), 0);
    EXPECT_STREQ(back.name, "Ruv 8");
    EXPECT_EQ(back.channels, 16);

    // Only the first 2047 bytes count: an entry beyond them is not seen.
    {
        std::ofstream out(path, std::ios::trunc);
        out << "channels=4" << std::string(2047 - 10, ' ') << "channels=9\n";
    }
    ASSERT_EQ(LINK(gubrewireconfig_read)(path.c_str(), &back), 0);
    EXPECT_EQ(back.channels, 4);
}

TEST_F(TandemLink, ObjectsArePrivateAndOpenersRefuseOthers)
{
    const std::string base = "~/" + link_name("priv");
    const std::string block = base + "mc2";
    const std::string path = system_path(link_name("priv"), "mc2", false);
    char systemname[512];
    ASSERT_EQ(LINK(rwlink_systemname)(block.c_str(), systemname, sizeof systemname), 0);

    // Someone left an open object of that name: the maker replaces it by its own.
    int stale = shm_open(systemname, O_RDWR | O_CREAT, 0666);
    ASSERT_GE(stale, 0);
    ASSERT_EQ(fchmod(stale, 0666), 0);
    ASSERT_EQ(ftruncate(stale, 4096), 0);
    close(stale);

    _rwshmem made;
    ASSERT_EQ(LINK(rwshmem_open)(&made, block.c_str(), kDeviceParamsBytes, 0), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, kDeviceParamsBytes);

    _rwshmem opened;
    EXPECT_EQ(LINK(rwshmem_openchecked)(&opened, block.c_str(), kDeviceParamsBytes, 1), 0);
    EXPECT_EQ(opened.size, kDeviceParamsBytes);
    EXPECT_EQ(LINK(rwshmem_close)(&opened), 0);
    // A block smaller than its layout is refused before it is mapped.
    EXPECT_EQ(LINK(rwshmem_openchecked)(&opened, block.c_str(), kDeviceParamsBytes + 1, 1), EINVAL);
    EXPECT_EQ(opened.addr, nullptr);

    // A block others may read is refused.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(LINK(rwshmem_openchecked)(&opened, block.c_str(), kDeviceParamsBytes, 1), EACCES);
    EXPECT_EQ(LINK(rwshmem_open)(&opened, block.c_str(), 0, 1), EACCES);
    EXPECT_EQ(LINK(rwshmem_close)(&made), 0);
    EXPECT_EQ(LINK(rwshmem_unlink)(block.c_str()), 0);

    // Semaphores alike.
    const std::string semname = base + "c2";
    const std::string sempath = system_path(link_name("priv"), "c2", true);
    _rwsem sem;
    ASSERT_EQ(LINK(rwsem_open)(&sem, semname.c_str(), 1, 0), 0);
    ASSERT_EQ(stat(sempath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    _rwsem peer;
    EXPECT_EQ(LINK(rwsem_open)(&peer, semname.c_str(), 0, 0), 0);
    EXPECT_EQ(LINK(rwsem_close)(&peer), 0);
    ASSERT_EQ(chmod(sempath.c_str(), 0666), 0);
    EXPECT_EQ(LINK(rwsem_open)(&peer, semname.c_str(), 0, 0), EACCES);
    EXPECT_EQ(LINK(rwsem_close)(&sem), 0);
    EXPECT_EQ(LINK(rwsem_unlink)(semname.c_str()), 0);
}

// The device side in a child: opens the link, answers what the test asks for, closes.
int device_side(int in, int out, const std::string &name)
{
    _connector c;
    if (LINK(connector_open)(&c, name.c_str(), kConnectorDevice) != 0) return 1;
    tandemtest::child_send(out, 'o');
    for (char ask = tandemtest::child_receive(in); ask; ask = tandemtest::child_receive(in)) {
        if (ask == 'b') {
            // One block: ask for processing, hand over, take the driver's answer.
            LINK(connector_pushcommand)(&c, kCmdProcess);
            if (LINK(connector_signal)(&c) != 0 || LINK(connector_wait)(&c) != 0) return 2;
            int32_t code = -1;
            bool answered =
                LINK(connector_commandcount)(&c) == 1 && LINK(connector_getcommand)(&c, &code, 0) == 0;
            LINK(connector_clearcommands)(&c);
            tandemtest::child_send(out, answered && code == kCmdProcessed ? 'p' : 'x');
        } else if (ask == 'c') {
            break;
        }
    }
    return LINK(connector_close)(&c) == 0 ? 0 : 3;
}

TEST_F(TandemLink, OneDriverLinksAndTheyHandOverBlocks)
{
    const std::string name = link_name("hand");
    Child device([&](int in, int out) { return device_side(in, out, name); });
    ASSERT_TRUE(device.started());
    ASSERT_EQ(device.receive(), 'o');

    _connector driver;
    ASSERT_EQ(LINK(connector_open)(&driver, name.c_str(), kConnectorDriver), 0);
    EXPECT_EQ(driver.state, kLinkUp);
    EXPECT_EQ(driver.holder, 1);
    EXPECT_EQ(LINK(connector_checkconnect)(&driver), 0);
    // A second driver cannot take the token while the first holds it.
    _connector second;
    EXPECT_EQ(LINK(connector_open)(&second, name.c_str(), kConnectorDriver), -1);

    for (int block = 0; block < 3; ++block) {
        device.send('b');
        ASSERT_EQ(LINK(connector_wait)(&driver), 0);
        int32_t code = -1;
        ASSERT_EQ(LINK(connector_commandcount)(&driver), 1);
        ASSERT_EQ(LINK(connector_getcommand)(&driver, &code, 0), 0);
        EXPECT_EQ(code, kCmdProcess);
        EXPECT_EQ(LINK(connector_getcommand)(&driver, &code, 1), -1);
        LINK(connector_clearcommands)(&driver);
        ASSERT_EQ(LINK(connector_pushcommand)(&driver, kCmdProcessed), 0);
        ASSERT_EQ(LINK(connector_signal)(&driver), 0);
        EXPECT_EQ(device.receive(), 'p');
    }

    // The device closes while the driver waits: the wait returns and the link is down.
    std::thread waiter([&] { LINK(connector_wait)(&driver); });
    device.send('c');
    waiter.join();
    EXPECT_EQ(device.finish(), 0);
    EXPECT_EQ(LINK(connector_checkconnect)(&driver), -1);
    EXPECT_EQ(LINK(connector_wait)(&driver), -1);
    EXPECT_EQ(LINK(connector_close)(&driver), 0);
}

TEST_F(TandemLink, DriverTokenReturnsAtCloseAndIdleCheckReleasesAWait)
{
    const std::string name = link_name("token");
    _connector device, driver, again;
    ASSERT_EQ(LINK(connector_open)(&device, name.c_str(), kConnectorDevice), 0);
    EXPECT_EQ(device.state, kLinkWaiting);
    EXPECT_EQ(LINK(connector_checkconnect)(&device), -1);  // no driver yet
    ASSERT_EQ(LINK(connector_open)(&driver, name.c_str(), kConnectorDriver), 0);
    EXPECT_EQ(LINK(connector_checkconnect)(&device), 0);
    EXPECT_EQ(device.state, kLinkUp);
    EXPECT_EQ(LINK(connector_close)(&driver), 0);
    EXPECT_EQ(LINK(connector_checkconnect)(&device), -1);
    ASSERT_EQ(LINK(connector_open)(&again, name.c_str(), kConnectorDriver), 0);
    EXPECT_EQ(LINK(connector_checkconnect)(&device), 0);
    // A link that has just opened, before its first wait, is not idle.
    LINK(connector_idlecheck)(&again);
    EXPECT_EQ(again.state, kLinkUp);
    EXPECT_EQ(LINK(rwsem_trywait)(&again.todriver), EAGAIN);

    // A wait that began over 4 s ago is given up: the state drops and the side's own
    // semaphore is posted, so a blocked wait returns.
    again.waitstart = LINK(connector_gettickcount)() - 100;
    LINK(connector_idlecheck)(&again);
    EXPECT_EQ(again.state, kLinkUp);
    again.waitstart = LINK(connector_gettickcount)() - kLinkIdleTimeoutMs - 1;
    EXPECT_EQ(LINK(connector_idlecheck)(&again), 0);
    EXPECT_EQ(again.state, kLinkClosed);
    EXPECT_EQ(LINK(rwsem_trywait)(&again.todriver), 0);
    EXPECT_EQ(LINK(connector_checkconnect)(&again), -1);
    EXPECT_EQ(LINK(connector_close)(&again), 0);
    EXPECT_EQ(LINK(connector_close)(&device), 0);
}

TEST_F(TandemLink, CommandQueuesHoldAtMost255AndClampThePeersCount)
{
    const std::string name = link_name("queue");
    _connector device, driver;
    ASSERT_EQ(LINK(connector_open)(&device, name.c_str(), kConnectorDevice), 0);
    ASSERT_EQ(LINK(connector_open)(&driver, name.c_str(), kConnectorDriver), 0);
    for (int32_t i = 0; i < kLinkQueueCapacity; ++i)
        ASSERT_EQ(LINK(connector_pushcommand)(&device, i), 0) << i;
    EXPECT_EQ(LINK(connector_pushcommand)(&device, 7), -1);
    EXPECT_EQ(LINK(connector_commandcount)(&driver), kLinkQueueCapacity);
    int32_t code = -1;
    ASSERT_EQ(LINK(connector_getcommand)(&driver, &code, 254), 0);
    EXPECT_EQ(code, 254);

    // A peer that writes a wild count is read as far as the queue goes, never past.
    for (int32_t wild : {1000, 256, INT32_MAX}) {
        device.devicecodes[kLinkQueueWords - 1] = wild;
        EXPECT_EQ(LINK(connector_commandcount)(&driver), kLinkQueueCapacity) << wild;
        EXPECT_EQ(LINK(connector_getcommand)(&driver, &code, 255), -1) << wild;
        EXPECT_EQ(LINK(connector_pushcommand)(&device, 1), -1) << wild;
    }
    device.devicecodes[kLinkQueueWords - 1] = -5;
    EXPECT_EQ(LINK(connector_commandcount)(&driver), 0);
    EXPECT_EQ(LINK(connector_getcommand)(&driver, &code, 0), -1);
    EXPECT_EQ(LINK(connector_pushcommand)(&device, 1), -1);
    LINK(connector_clearcommands)(&driver);
    EXPECT_EQ(LINK(connector_pushcommand)(&device, 9), 0);
    ASSERT_EQ(LINK(connector_getcommand)(&driver, &code, 0), 0);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(LINK(connector_close)(&driver), 0);
    EXPECT_EQ(LINK(connector_close)(&device), 0);
}

TEST_F(TandemLink, EventRingsPublishOncePerBlockAndRejectWildHeaders)
{
    auto ring = std::make_unique<_linkring>();
    LINK(rwring_init)(ring.get());
    EXPECT_EQ(ring->capacity, kLinkRingCapacity);
    _linkevent e{};
    for (int32_t i = 0; i < 3; ++i) {
        e.value = i;
        ASSERT_EQ(LINK(rwring_push)(ring.get(), &e), 0);
    }
    int32_t start = -1;
    EXPECT_EQ(LINK(rwring_published)(ring.get(), &start), 0);  // pending until published
    LINK(rwring_publish)(ring.get());
    EXPECT_EQ(LINK(rwring_published)(ring.get(), &start), 3);
    EXPECT_EQ(start, 0);
    e.value = 3;
    ASSERT_EQ(LINK(rwring_push)(ring.get(), &e), 0);
    LINK(rwring_publish)(ring.get());  // the three were taken
    EXPECT_EQ(LINK(rwring_published)(ring.get(), &start), 1);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(ring->events[3].value, 3);

    // Full at 2048 events, published and pending together; writing wraps.
    int32_t pushed = 0;
    while (LINK(rwring_push)(ring.get(), &e) == 0) ++pushed;
    EXPECT_EQ(pushed, kLinkRingCapacity - 1);

    struct Header {
        int32_t start, published;
    };
    for (Header h :
         {Header{-1, 1}, Header{2049, 1}, Header{0, -1}, Header{0, 2049}, Header{INT32_MIN, INT32_MAX}}) {
        ring->start = h.start;
        ring->published = h.published;
        EXPECT_EQ(LINK(rwring_published)(ring.get(), &start), 0) << h.start << " " << h.published;
        EXPECT_EQ(start, 0);
    }
    ring->start = 2047;
    ring->published = 2048;
    EXPECT_EQ(LINK(rwring_published)(ring.get(), &start), 2048);
    EXPECT_EQ(start, 2047);
}

TEST_F(TandemLink, AudioBlocksGiveEachUsedChannelASliceAndRefuseWildParameters)
{
    EXPECT_EQ(LINK(rwlink_slicebytes)(8), 16 * 8);
    EXPECT_EQ(LINK(rwlink_audiobytes)(3, 64), 3 * 64 * 8);

    auto driver = std::make_unique<_gubconnector>();
    auto device = std::make_unique<_gubconnector>();
    ASSERT_EQ(LINK(rwlink_basename)(link_name("audio").c_str(), driver->base, sizeof driver->base), 0);
    std::memcpy(device->base, driver->base, sizeof device->base);
    int32_t used[kLinkChannels] = {1, 0, 1};
    ASSERT_EQ(LINK(rwlink_openaudio)(driver.get(), 1, 64, 8192, 0, nullptr, 3, used), 0);
    EXPECT_EQ(driver->numoutputs, 2);
    EXPECT_EQ(driver->mc3.addr, nullptr) << "no input in use, no input block";
    EXPECT_EQ(driver->mc4.size, 2 * 64 * 8);
    EXPECT_EQ(driver->outbufs[0], driver->audioout);
    EXPECT_EQ(driver->outbufs[1], nullptr);
    EXPECT_EQ(driver->outbufs[2], driver->audioout + 64);
    driver->outbufs[2][5] = 0.5;

    ASSERT_EQ(LINK(rwlink_openaudio)(device.get(), 0, 64, 8192, 0, nullptr, 3, used), 0);
    EXPECT_EQ(device->outbufs[2][5], 0.5);
    // Parameters the block cannot hold, or out of range, are refused.
    int32_t more[kLinkChannels] = {1, 1, 1};
    struct Wild {
        int64_t vs, outputs;
        const int32_t *inuse;
    };
    for (Wild w : {Wild{64, 3, more}, Wild{128, 3, used}, Wild{9000, 3, used}, Wild{0, 3, used},
                   Wild{64, 300, used}, Wild{64, -1, used}}) {
        EXPECT_EQ(LINK(rwlink_openaudio)(device.get(), 0, w.vs, 8192, 0, nullptr, w.outputs, w.inuse), -1)
            << w.vs << " " << w.outputs;
        EXPECT_EQ(device->outbufs[0], nullptr);
    }
    LINK(rwlink_closeaudio)(device.get());
    LINK(rwlink_closeaudio)(driver.get());
    EXPECT_EQ(driver->audioout, nullptr);
}

}  // namespace

namespace {

TEST_F(TandemLink, StandInSystemIsInstalledByItsFolderAndItsBitFieldsCountFromZero)
{
    auto rwp_open = tandemtest::link_function<int32_t (*)()>("RWPOpen");
    auto rwd_open = tandemtest::link_function<int32_t (*)()>("RWDOpen");
    ASSERT_TRUE(rwp_open && rwd_open);
    const std::string data = (fs::current_path() / "data").string();
    const char *was = std::getenv("XDG_DATA_HOME");
    const std::string kept = was ? was : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    bool system_wide = fs::is_directory("/usr/local/share/Propellerhead Software/ReWire");
    EXPECT_EQ(rwp_open(), system_wide ? 1 : 100);
    fs::create_directories(data + "/Propellerhead Software/ReWire");
    EXPECT_EQ(rwp_open(), 1);
    EXPECT_EQ(rwd_open(), 1);
    if (was)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    auto set_range =
        tandemtest::link_function<void (*)(uint32_t *, uint32_t, uint32_t)>("ReWireSetBitRangeInBitField");
    auto clear = tandemtest::link_function<void (*)(uint32_t *, uint32_t)>("ReWireClearBitField");
    auto clear_bit = tandemtest::link_function<void (*)(uint32_t *, uint32_t)>("ReWireClearBitInBitField");
    auto is_set =
        tandemtest::link_function<int32_t (*)(const uint32_t *, uint32_t)>("ReWireIsBitInBitFieldSet");
    ASSERT_TRUE(set_range && clear && clear_bit && is_set);
    uint32_t field[8];
    std::memset(field, 0xFF, sizeof field);
    clear(field, 129);
    EXPECT_EQ(field[4], 0u);
    EXPECT_EQ(field[5], 0xFFFFFFFFu) << "only the words the bits need";
    set_range(field, 0, 128);
    EXPECT_EQ(field[0], 0xFFFFFFFFu);
    EXPECT_EQ(field[4], 1u) << "both ends count";
    clear_bit(field, 33);
    EXPECT_EQ(is_set(field, 33), 0);
    EXPECT_EQ(is_set(field, 32), 1);
}

}  // namespace
