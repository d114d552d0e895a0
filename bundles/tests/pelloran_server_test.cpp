// The browser backend's servers, seen from a page: who may connect, how replies and
// pushes are framed, which connection hears them, and what control frames, fragments
// and oversized messages do.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"
#include "pelloran_communicator.h"
#include "pelloran_test_support.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_json.h"

namespace {

using ruvtest::WebSocketClient;
using ruvtest::WebSocketFrame;
using namespace pelloran_test;

class PelloranServer : public PelloranTest {};

// A runtime loads the bundle and gets no class, no instance and no server.
RUV_TEST_PEER(pelloran_in_a_runtime)
{
    object *app = static_cast<object *>(gensym("ruv")->thing);
    if (!app) return 2;
    object_attr_setlong(app, gensym("isruntime"), 1);
    char name[MAX_FILENAME_CHARS];
    short bundles = 0;
    if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0) return 3;
    if (external_load("pelloran.rvq", bundles, nullptr) != 0) return 4;
    if (class_findbyname(gensym("nobox"), gensym("pelloran"))) return 5;
    for (const char *b : {"##pelloran##", "##pelloran_docs##", "##pelloran_file##", "##pelloran_pman##"})
        if (gensym(b)->thing) return 6;
    return 0;
}

TEST(PelloranRuntime, ARuntimeRunsNoBrowserBackend)
{
    ruvtest::PeerProcess peer("pelloran_in_a_runtime", {}, 30000);
    EXPECT_EQ(peer.wait(), 0);
}

// The bundle's three servers, started beside the loading thread, with the first two base
// ports taken by another program (or by any other program already): each instance
// walks on past them and past the port the one before it chose, and each port lets in
// its own instance's pages only.
RUV_TEST_PEER(pelloran_with_its_base_ports_taken)
{
    const int a = listen_on(17474), b = listen_on(17476);
    std::filesystem::create_directories(ruvtest::standard_folder(PATH_FOLDER_APPLICATION));
    char name[MAX_FILENAME_CHARS];
    short bundles = 0;
    if (path_frompathname(RUV_BUNDLES_DIR, &bundles, name) != 0) return 2;
    if (external_load("pelloran.rvq", bundles, nullptr) != 0) return 3;
    std::vector<long> ports;
    std::vector<std::string> tokens;
    for (const char *binding : {"##pelloran_docs##", "##pelloran_file##", "##pelloran_pman##"}) {
        object *x = instance(binding);
        if (!x) return 4;
        ports.push_back(port_of(x));
        tokens.push_back(object_attr_getsym(x, gensym("token"))->name);
    }
    // A base port that another test's servers held a moment ago could not be taken
    // here, and may be free again by now: only the ports held here are known taken,
    // and a port freed by another program while the instances chose may go to a later
    // instance, so the three need not rise in the order made; they differ.
    if (ports[0] == ports[1] || ports[1] == ports[2] || ports[0] == ports[2]) return 5;
    for (long port : ports) {
        if (port % 2) return 6;
        if ((a >= 0 && port == 17474) || (b >= 0 && port == 17476)) return 7;
    }
    for (size_t i = 0; i < ports.size(); ++i)
        for (size_t j = 0; j < tokens.size(); ++j) {
            WebSocketClient ws(ports[i], "/?token=" + tokens[j]);
            if (ws.open() != (i == j)) return static_cast<int>(10 + 3 * i + j);
        }
    if (a >= 0) close(a);
    if (b >= 0) close(b);
    return 0;
}

TEST(PelloranStart, TheBundlesServersWalkPastTakenPortsAndOneAnother)
{
    ruvtest::PeerProcess peer("pelloran_with_its_base_ports_taken", {}, 30000);
    EXPECT_EQ(peer.wait(), 0);
}

TEST_F(PelloranServer, InstancesAreBoundWithTheirOwnPortsAndTokens)
{
    std::vector<std::string> tokens;
    std::vector<long> ports;
    for (const char *b : {"##pelloran_docs##", "##pelloran_file##", "##pelloran_pman##"}) {
        object *x = instance(b);
        ASSERT_NE(x, nullptr) << b;
        const std::string token = object_attr_getsym(x, gensym("token"))->name;
        EXPECT_EQ(token.size(), 32u) << b;
        for (char c : token) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << token;
        tokens.push_back(token);
        ports.push_back(static_cast<long>(object_attr_getlong(x, gensym("port"))));
        // A page cannot be handed a token of its own making.
        object_attr_setsym(x, gensym("token"), gensym("00000000000000000000000000000000"));
        EXPECT_EQ(object_attr_getsym(x, gensym("token"))->name, token);
    }
    EXPECT_EQ(instance("##pelloran##"), instance("##pelloran_docs##"));
    EXPECT_NE(tokens[0], tokens[1]);
    EXPECT_NE(tokens[1], tokens[2]);
    // Each listens from its base up (other test programs may hold the base ports).
    EXPECT_GE(ports[0], 17474);
    EXPECT_GE(ports[1], 17476);
    EXPECT_GE(ports[2], 17478);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ports[i] % 2, 0);
        WebSocketClient ws(ports[i], "/?token=" + tokens[i]);
        EXPECT_TRUE(ws.open()) << ports[i];
    }
}

// Only our own pages: the instance's token, and an Origin that is absent or a local file's.
TEST_F(PelloranServer, HandshakeNeedsTheTokenAndALocalOrigin)
{
    object *x = instance("##pelloran_docs##");
    const std::string token = object_attr_getsym(x, gensym("token"))->name;
    const long port = port_of(x);
    const struct {
        std::string path, origin;
        int status;
    } cases[] = {
        {"/?token=" + token, "", 101},
        {"/?token=" + token, "null", 101},
        {"/?token=" + token, "file://", 101},
        {"/?token=" + token, "http://example.com", 403},
        {"/?token=" + token, "file://evil", 403},
        {"/", "", 403},
        {"/?token=", "", 403},
        {"/?token=" + token.substr(1) + "0", "", 403},
        {"/?token=" + instance_token("##pelloran_file##"), "", 403},
    };
    for (const auto &c : cases) {
        WebSocketClient ws(port, c.path, c.origin);
        EXPECT_EQ(ws.status(), c.status) << c.path << " origin " << c.origin;
    }
}

TEST_F(PelloranServer, BusyBasePortsMoveEachInstanceUpByTwo)
{
    // Two ports taken by another program: the three servers skip past them in turn.
    const long base = free_run_of_ports(12);
    ASSERT_GT(base, 0);
    const int a = listen_on(base), b = listen_on(base + 2);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    std::vector<object *> made;
    for (long start : {base, base + 2, base + 4}) {
        atom arg;
        atom_setlong(&arg, start);
        made.push_back(static_cast<object *>(object_new_typed(gensym("nobox"), gensym("pelloran"), 1, &arg)));
        ASSERT_NE(made.back(), nullptr);
    }
    EXPECT_EQ(port_of(made[0]), base + 4);
    EXPECT_EQ(port_of(made[1]), base + 6);
    EXPECT_EQ(port_of(made[2]), base + 8);
    WebSocketClient ws(base + 6,
                       "/?token=" + std::string(object_attr_getsym(made[1], gensym("token"))->name));
    EXPECT_TRUE(ws.open());
    for (object *o : made) object_free(o);
    close(a);
    close(b);
}

// The three length forms of a server frame, each exactly at its edge.
TEST_F(PelloranServer, PushFramesCarryTheEnvelopeWithTheThreeLengthForms)
{
    object *x = instance("##pelloran_docs##");
    Page page(x);
    ASSERT_TRUE(page.ws.open());
    page.listen();
    const struct {
        size_t length;
        std::string header;
    } cases[] = {
        {125, std::string("\x81\x7d", 2)},
        {126, std::string("\x81\x7e\x00\x7e", 4)},
        {65535, std::string("\x81\x7e\xff\xff", 4)},
        {65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
    };
    for (const auto &c : cases) {
        const std::string url = url_for_envelope_length("goto_url", c.length);
        dictionary *d = dictionary_new();
        dictionary_appendstring(d, gensym("url"), url.c_str());
        object_method(x, gensym("goto_url"), d);
        object_free(d);
        WebSocketFrame f = page.ws.read_frame();
        EXPECT_EQ(f.header, c.header) << c.length;
        EXPECT_EQ(f.payload.size(), c.length);
        EXPECT_EQ(f.payload, envelope("goto_url", "url", url));
    }
}

TEST_F(PelloranServer, PushesGoToTheLatestListenerOnly)
{
    object *x = instance("##pelloran_file##");
    Page first(x), second(x);
    first.listen();
    // "listener" with any text after it still declares the listener.
    second.listen("listener anything at all");
    push_url(x, "one");
    EXPECT_EQ(second.ws.read_text(), envelope("goto_url", "url", "one"));
    first.listen();
    push_url(x, "two");
    EXPECT_EQ(first.ws.read_text(), envelope("goto_url", "url", "two"));
}

// A listener that has gone is forgotten: a push then goes nowhere, and the server goes
// on serving the others.
TEST_F(PelloranServer, AClosedListenerIsForgotten)
{
    object *x = instance("##pelloran_docs##");
    auto gone = std::make_unique<Page>(x);
    Page second(x), third(x);
    gone->listen();
    gone->ws.send_frame(0x8, std::string("\x03\xe8", 2));
    EXPECT_TRUE(gone->ws.closed_by_server());
    gone.reset();
    // The server has three workers, all taken until the closed connection's worker has
    // finished with it: once this page is in, the close has been handled.
    Page fourth(x);
    ASSERT_TRUE(fourth.ws.open());
    push_url(x, "to nobody");
    fourth.listen();
    push_url(x, "to the fourth");
    EXPECT_EQ(fourth.ws.read_text(), envelope("goto_url", "url", "to the fourth"));
}

TEST_F(PelloranServer, ControlFramesAreAnsweredAndFragmentsMakeOneMessage)
{
    object *x = instance("##pelloran_pman##");
    Page page(x);
    page.ws.send_frame(0x9, "are you there");
    WebSocketFrame pong = page.ws.read_frame();
    EXPECT_EQ(pong.opcode, 0xA);
    EXPECT_TRUE(pong.fin);
    EXPECT_EQ(pong.payload, "are you there");
    // "listener" in three pieces, with a ping between them.
    page.ws.send_frame(0x1, "lis", false);
    page.ws.send_frame(0x0, "ten", false);
    page.ws.send_frame(0x9, "");
    EXPECT_EQ(page.ws.read_frame().opcode, 0xA);
    page.ws.send_frame(0x0, "er", true);
    page.sync();
    push_url(x, "whole");
    EXPECT_EQ(page.ws.read_text(), envelope("goto_url", "url", "whole"));
    page.ws.send_frame(0x8, std::string("\x03\xe8", 2));
    WebSocketFrame closing = page.ws.read_frame();
    EXPECT_EQ(closing.opcode, 0x8);
    EXPECT_TRUE(page.ws.closed_by_server());
}

TEST_F(PelloranServer, AMessageOverSixteenMebibytesClosesItsConnection)
{
    object *x = instance("##pelloran_docs##");
    {
        Page page(x);
        page.ws.send_frame(0x1, std::string((size_t(16) << 20) + 1, 'a'));
        EXPECT_TRUE(page.ws.closed_by_server());
    }
    {
        Page page(x);
        page.ws.send_frame(0x1, std::string(size_t(10) << 20, 'a'), false);
        page.ws.send_frame(0x0, std::string(size_t(7) << 20, 'a'), true);
        EXPECT_TRUE(page.ws.closed_by_server());
    }
    // A message at the limit is still one message.
    Page page(x);
    page.ws.send_frame(0x1, "listener " + std::string((size_t(16) << 20) - 9, 'a'));
    page.sync();
    push_url(x, "still here");
    EXPECT_EQ(page.ws.read_text(), envelope("goto_url", "url", "still here"));
}

// Replies written by the connection's worker and pushes written by another thread to
// the same connection arrive as whole frames, one after another.
TEST_F(PelloranServer, RepliesAndPushesToOneConnectionNeverInterleave)
{
    RecordingCommunicator communicator;
    recorded().packages = dictionary_new();
    dictionary *local = dictionary_new();
    for (int i = 0; i < 200; ++i) {
        dictionary *p = dictionary_new();
        dictionary_appendstring(p, gensym("description"),
                                std::string(30000, static_cast<char>('a' + i % 26)).c_str());
        dictionary_appenddictionary(local, gensym(("package" + std::to_string(i)).c_str()),
                                    reinterpret_cast<object *>(p));
    }
    dictionary_appenddictionary(recorded().packages, gensym("local"), reinterpret_cast<object *>(local));
    object *x = instance("##pelloran_pman##");
    // Frames larger than a socket's send buffer, and a small receive buffer, keep both
    // writers waiting part way through their frames.
    auto page = std::make_unique<Page>(x, 4096);
    page->listen();
    constexpr int kEach = 6;
    for (int i = 0; i < kEach; ++i) page->ws.send_text("get_package_list " + std::to_string(i));
    std::thread pusher([x] {
        for (int i = 0; i < kEach; ++i)
            push_url(x, std::string(size_t(6) << 20, static_cast<char>('A' + i % 26)));
    });
    int replies = 0, pushes = 0;
    std::string broken;
    for (int i = 0; i < 2 * kEach && broken.empty(); ++i) {
        ruvtest::WebSocketFrame f = page->ws.read_frame();
        dictionary *envelope = f.opcode == 0x1 ? ruvtest::dictionary_from_json(f.payload.c_str()) : nullptr;
        const char *id = nullptr;
        if (envelope) dictionary_getstring(envelope, gensym("id"), &id);
        const std::string name = id ? id : "";
        replies += name == "get_package_list";
        pushes += name == "goto_url";
        if (!envelope) broken = "frame " + std::to_string(i) + " is no whole envelope";
        if (envelope) object_free(envelope);
    }
    // Gone, so that a writer stuck on a broken stream ends too.
    page.reset();
    pusher.join();
    EXPECT_EQ(broken, "");
    EXPECT_EQ(replies, kEach);
    EXPECT_EQ(pushes, kEach);
}

// What the application calls to tell a page something, and the push each gives.
TEST_F(PelloranServer, TheApplicationsNoticesArePushedUnderTheirNames)
{
    object *x = instance("##pelloran_file##");
    Page page(x);
    page.listen();
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("url"), "u");
    object_method(x, gensym("snippet_callback"), gensym("snippet_edited"), d);
    object_method(x, gensym("opened_files"), d);
    object_method(x, gensym("removed_files"), d);
    object_method(x, gensym("tagged_files"), d);
    // Absent dictionaries give no push at all.
    object_method(x, gensym("goto_url"), nullptr);
    object_method(x, gensym("snippet_callback"), gensym("snippet_edited"), nullptr);
    for (const char *name : {"snippet_edited", "open_files", "files_removed", "tag_files"})
        EXPECT_EQ(page.ws.read_text(), envelope(name, d)) << name;
    object_free(d);
    atom_long percent = 40;
    object_method(x, gensym("update"), &percent);
    object_method(x, gensym("update"), nullptr);
    dictionary *progress = dictionary_new();
    dictionary_appendlong(progress, gensym("percent"), 40);
    EXPECT_EQ(page.ws.read_text(), envelope("update", progress));
    object_free(progress);
    EXPECT_EQ(page.ws.read_text(), envelope("update", "update", "done"));
}

}  // namespace
