// What the browser backend's tests share: the bundle loaded once, its instances by
// binding, a page (a web-socket client that shows the instance's token) and the
// envelopes the server writes, made with the kernel's JSON writer.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"
#include "websocket_client.h"

#ifndef RUV_BUNDLES_DIR
#error "RUV_BUNDLES_DIR must name the folder of the built bundles"
#endif

namespace pelloran_test {

inline object *instance(const char *binding)
{
    return static_cast<object *>(gensym(binding)->thing);
}
inline long port_of(object *x)
{
    return static_cast<long>(object_attr_getlong(x, gensym("port")));
}
inline std::string instance_token(const char *binding)
{
    return object_attr_getsym(instance(binding), gensym("token"))->name;
}

// A page of the instance: connected with its token.
struct Page {
    explicit Page(object *x, int receive_buffer = 0)
        : ws(port_of(x), "/?token=" + std::string(object_attr_getsym(x, gensym("token"))->name), "", 20000,
             receive_buffer)
    {
        EXPECT_TRUE(ws.open()) << "the page is let in";
    }
    // Every frame before a ping has been handled once its pong is back.
    void sync()
    {
        ws.send_frame(0x9, "sync");
        ruvtest::WebSocketFrame f = ws.read_frame();
        EXPECT_EQ(f.opcode, 0xA);
        EXPECT_EQ(f.payload, "sync");
    }
    void listen(const std::string &text = "listener")
    {
        ws.send_text(text);
        sync();
    }
    ruvtest::WebSocketClient ws;
};

// The dictionary's keys in their order.
inline std::vector<std::string> keys_of(dictionary *d)
{
    std::vector<std::string> names;
    long n = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &n, &keys) != 0) return names;
    for (long i = 0; i < n; ++i) names.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    return names;
}

// {"id": id, "data": data}; data stays the caller's.
inline std::string envelope(const char *id, dictionary *data)
{
    dictionary *e = dictionary_new();
    dictionary_appendstring(e, gensym("id"), id);
    dictionary_appenddictionary(e, gensym("data"), reinterpret_cast<object *>(data));
    std::string text = ruvtest::json_text(e);
    dictionary_chuckentry(e, gensym("data"));
    object_free(e);
    return text;
}

inline std::string envelope(const char *id, const char *key, const std::string &value)
{
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym(key), value.c_str());
    std::string text = envelope(id, d);
    object_free(d);
    return text;
}

// A text of letters that makes the envelope {"id": id, "data": {"url": text}} exactly
// `length` bytes long.
inline std::string url_for_envelope_length(const char *id, size_t length)
{
    const size_t bare = envelope(id, "url", "").size();
    return length > bare ? std::string(length - bare, 'u') : std::string();
}

inline void push_url(object *x, const std::string &url)
{
    dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("url"), url.c_str());
    object_method(x, gensym("goto_url"), d);
    object_free(d);
}

// A listening socket on 127.0.0.1:port, or -1.
inline int listen_on(long port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The first port of `count` consecutive ones that nothing listens on, from ports below
// the range the system hands out to connecting sockets: there the client ends of the
// probes' connections, waiting out their close by the ten thousand when many servers
// start and stop on the machine, can neither take every port nor sit inside the run.
// Each process starts at a place of its own; 0 when none was found.
inline long free_run_of_ports(int count)
{
    constexpr long kLow = 20000, kSpan = 12000;
    const long start = (static_cast<long>(getpid()) * 7919) % kSpan;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const long base = kLow + ((start + attempt * 241L) % kSpan) / 2 * 2;
        bool free = true;
        for (int i = 0; i < count && free; ++i) {
            const int t = listen_on(base + i);
            free = t >= 0;
            if (t >= 0) close(t);
        }
        if (free) return base;
    }
    return 0;
}

class PelloranTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[MAX_FILENAME_CHARS];
        short bundles = 0;
        ASSERT_EQ(path_frompathname(RUV_BUNDLES_DIR, &bundles, name), 0);
        static const bool loaded = [&] {
            // The servers start only where the application's folder is.
            std::filesystem::create_directories(ruvtest::standard_folder(PATH_FOLDER_APPLICATION));
            return external_load("pelloran.rvq", bundles, nullptr) == 0;
        }();
        ASSERT_TRUE(loaded);
        ASSERT_NE(class_findbyname(gensym("nobox"), gensym("pelloran")), nullptr);
        ASSERT_NE(instance("##pelloran_docs##"), nullptr);
    }
};

}  // namespace pelloran_test
