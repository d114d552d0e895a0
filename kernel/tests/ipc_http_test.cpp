// HTTP requests and the message wrapper against servers of the test on loopback:
// the request a dictionary makes (parameters, POST bodies and their type), blocking
// and delivered answers with their real status and headers, a busy request
// object, a receiver freed while its request runs, and message connections that
// carry text both ways or drop it when nobody listens.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ipc_test_support.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/ipc.h"
#include "ruv/mainthread.h"

namespace {

using namespace ruvtest;
using Clock = std::chrono::steady_clock;

// A loopback HTTP server: records each request and answers with the status and
// body it is given, once the gate is open.
class HttpServer {
public:
    // The constructor returns with the socket already listening, so a client may connect at once;
    // the connection waits in the backlog until serve() accepts it.
    explicit HttpServer(int status = 200, std::string body = "hello")
        : status_(status), body_(std::move(body))
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The zeroed address leaves sin_port at 0, so bind lets the system pick a free port.
        // getsockname then reads the chosen one back for url().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &size);
        port_ = ntohs(a.sin_port);
        listen(fd_, 16);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: serve() may be waiting at the gate, so the gate opens before the join,
    // and fd_ is closed after the thread has stopped using it. An idle thread notices stop_ within
    // one poll of 20 ms.
    ~HttpServer()
    {
        open_gate();
        stop_ = true;
        thread_.join();
        close(fd_);
    }

    std::string url(const std::string &path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Closes the gate for requests still to come. They are read and recorded as usual, but their
    // answers wait for open_gate().
    void hold() { gate_ = false; }
    // The flag changes under the mutex so that the notification cannot fall between the test of
    // the gate and the start of the wait in serve().
    void open_gate()
    {
        std::lock_guard lock(mutex_);
        gate_ = true;
        cond_.notify_all();
    }
    // Returns a copy made under the lock, because the server thread may append while a test looks.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Serves one connection after another on a single thread: read the request, record it, wait
    // for the gate, answer, close. A closed gate therefore holds up later connections too.
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buffer[4096];
            size_t body_at = std::string::npos;
            size_t length = 0;
            // Reads until the blank line is found and the announced body has arrived. With a
            // Content-Length of 7 the loop ends once the request holds body_at + 7 bytes; without
            // that field the length stays 0 and the end of the headers is enough.
            while (body_at == std::string::npos || request.size() < body_at + length) {
                const ssize_t n = read(c, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, (size_t)n);
                if (body_at == std::string::npos &&
                    (body_at = request.find("\r\n\r\n")) != std::string::npos) {
                    body_at += 4;
                    // Header names may come in any case, so the search runs on a lower-case copy.
                    // The copy has the same length, so its offsets also hold for the request
                    // itself.
                    std::string lower = request;
                    for (char &ch : lower) ch = (char)std::tolower((unsigned char)ch);
                    const size_t field = lower.find("content-length: ");
                    // A match inside the body does not count as a header. The 16 skips
                    // "content-length: " with its blank, and stoul stops at the line end.
                    if (field != std::string::npos && field < body_at)
                        length = std::stoul(request.substr(field + 16));
                }
            }
            {
                // Recording comes before the wait, so a test can see that a request has arrived
                // while its answer is still held back. The wait gives up the mutex, which lets
                // requests() and open_gate() in.
                std::unique_lock lock(mutex_);
                requests_.push_back(request);
                cond_.wait(lock, [this] { return gate_.load(); });
            }
            // The reason phrase is arbitrary, as the tests check the number alone. X-Test is the
            // header that hear() looks up.
            const std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                                       " Whatever\r\nContent-Length: " + std::to_string(body_.size()) +
                                       "\r\nX-Test: yes\r\nConnection: close\r\n\r\n" + body_;
            [[maybe_unused]] ssize_t sent = write(c, answer.data(), answer.size());
            close(c);
        }
    }

    int status_;
    std::string body_;
    int fd_ = -1;
    long port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> gate_{true};
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<std::string> requests_;
};

// What a receiver heard.
struct Heard {
    std::string method;
    object *jurl = nullptr;
    std::string body;
    std::string header;
    // Starts at -1 to stay apart from 0, which the receiver gets when no server answered.
    long status = -1;
};

// The object header comes first, so one pointer serves both as the object and as the Receiver.
struct Receiver {
    object ob;
};
// Filled by hear(). Tests clear it before each request, so entry 0 belongs to the request just
// made.
std::vector<Heard> g_heard;

// A null body is stored as "", so tests cannot tell a missing body from an empty one. A missing
// table or a missing X-Test likewise leaves the header empty.
void hear(const char *method, object *jurl, const char *body, hashtab *headers, long status)
{
    Heard h{method, jurl, body ? body : "", "", status};
    symbol *value = nullptr;
    if (headers && hashtab_lookupsym(headers, gensym("X-Test"), &value) == 0 && value) h.header = value->name;
    g_heard.push_back(h);
}

// The class is built and registered on the first call and reused afterwards. Its two methods
// differ in nothing but the name they note, which shows which message the request object sent.
object *new_receiver()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("ipctest_receiver", nullptr, nullptr, (long)sizeof(Receiver), nullptr, 0, 0);
        class_addmethod(k, as_method(+[](Receiver *, object *j, const char *b, hashtab *t, long s) {
                            hear("response", j, b, t, s);
                        }),
                        "response", atomtype_cant, 0);
        class_addmethod(k, as_method(+[](Receiver *, object *j, const char *b, hashtab *t, long s) {
                            hear("other", j, b, t, s);
                        }),
                        "other", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

object *new_jurl()
{
    jipcwrapper_initclass();
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jurl"), 0, nullptr));
}

// Holds nothing but the url; each test adds the parameters, post data or receiver it needs. The
// caller frees the dictionary.
dictionary *request_for(const std::string &url)
{
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("url"), gensym(url.c_str()));
    return d;
}

// Runs the application's loop in short slices until the condition holds or the time is up. The
// condition is asked once more at the end, so one that came true in the last slice still counts.
bool run_until(const std::function<bool()> &done, int ms = 10000)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done() && Clock::now() < until) ruvapplication_runfor(2);
    return done();
}

// A place for the text makes the call wait: the body comes back through the pointer and no
// receiver is involved.
TEST(HttpRequest, BlockingRequestsCarryParametersAndBodies)
{
    HttpServer server(200, "hello");
    object *jurl = new_jurl();
    ASSERT_NE(jurl, nullptr);

    dictionary *get = request_for(server.url("/search"));
    dictionary *params = dictionary_new();
    // The entries become the query in the order they were added, with the blank escaped and the
    // number written as text: ?q=two%20words&n=3.
    dictionary_appendsym(params, gensym("q"), gensym("two words"));
    dictionary_appendlong(params, gensym("n"), 3);
    // From here on params belongs to get, so there is no separate free for it below.
    dictionary_appenddictionary(get, gensym("params"), reinterpret_cast<object *>(params));
    char *text = nullptr;
    EXPECT_EQ(jurl_dictionary(jurl, get, &text), 0);
    EXPECT_EQ(text ? std::string(text) : "", "hello");
    sysmem_freeptr(text);
    ASSERT_EQ(server.requests().size(), 1u);
    // rfind from position 0 can match at the very start alone, so this checks how the request
    // begins without searching the rest.
    EXPECT_EQ(server.requests()[0].rfind("GET /search?q=two%20words&n=3 HTTP/1.1\r\n", 0), 0u)
        << server.requests()[0];
    object_free(get);

    // A null type leaves the key out and "" stores an empty one; both are expected to fall back to
    // JSON.
    struct Case {
        const char *mime;
        std::string header;
    } cases[] = {{nullptr, "Content-Type: application/json\r\n"},
                 {"", "Content-Type: application/json\r\n"},
                 {"text/plain", "Content-Type: text/plain\r\n"}};
    for (const Case &c : cases) {
        dictionary *post = request_for(server.url("/post"));
        // The presence of postdata is what turns the request into a POST; no method is named
        // anywhere.
        dictionary_appendstring(post, gensym("postdata"), "{\"a\":1}");
        if (c.mime) dictionary_appendstring(post, gensym("postdatamimetype"), c.mime);
        EXPECT_EQ(jurl_dictionary(jurl, post, &text), 0);
        sysmem_freeptr(text);
        const std::string request = server.requests().back();
        EXPECT_EQ(request.rfind("POST /post HTTP/1.1\r\n", 0), 0u);
        EXPECT_NE(request.find(c.header), std::string::npos) << request;
        // The JSON text is 7 characters long, so the last 7 of the request must be exactly the
        // body, with nothing added after it.
        EXPECT_EQ(request.substr(request.size() - 7), "{\"a\":1}") << request;
        object_free(post);
    }

    ConsoleCapture console;
    dictionary *empty = dictionary_new();
    // text still holds the pointer freed in the loop above, so the null checked next must have
    // been written by the failing call.
    EXPECT_EQ(jurl_dictionary(jurl, empty, &text), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"dictionary: no url"});
    object_free(empty);
    object_free(jurl);
}

TEST(HttpRequest, AnswersReachTheReceiverWithTheirRealStatus)
{
    // A missing and an empty method name both lead to "response", while a given name replaces it.
    // The 404 shows that an error status is delivered like any other answer, body included.
    struct Case {
        int status;
        const char *method;
        const char *heard_by;
    } cases[] = {{200, nullptr, "response"}, {404, "", "response"}, {201, "other", "other"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        HttpServer server(c.status, "body text");
        object *jurl = new_jurl();
        object *receiver = new_receiver();
        dictionary *d = request_for(server.url());
        // With flag 1 the dictionary refers to the receiver without owning it, which is why the
        // receiver is freed by itself after the dictionary.
        dictionary_appendobject_flags(d, gensym("receiver"), receiver, 1);
        if (c.method) dictionary_appendstring(d, gensym("receiver_method"), c.method);
        g_heard.clear();
        // Without a place for the text the call returns before the answer is there; the result
        // comes later through the receiver while run_until runs the loop.
        EXPECT_EQ(jurl_dictionary(jurl, d, nullptr), 0);
        ASSERT_TRUE(run_until([] { return !g_heard.empty(); }));
        EXPECT_EQ(g_heard[0].method, c.heard_by);
        EXPECT_EQ(g_heard[0].jurl, jurl);
        EXPECT_EQ(g_heard[0].body, "body text");
        EXPECT_EQ(g_heard[0].header, "yes");
        EXPECT_EQ(g_heard[0].status, c.status);
        object_free(d);
        object_free(jurl);
        object_free(receiver);
    }

    // Nobody answers: status 0 and no body.
    const ruvtest::RefusedPort refused;
    const long port = refused.port();
    ASSERT_GT(port, 0);
    object *jurl = new_jurl();
    object *receiver = new_receiver();
    dictionary *d = request_for("http://127.0.0.1:" + std::to_string(port) + "/");
    dictionary_appendobject_flags(d, gensym("receiver"), receiver, 1);
    g_heard.clear();
    // A failed connection is reported through the receiver too, so a caller waiting for its
    // message is not left hanging.
    jurl_dictionary(jurl, d, nullptr);
    ASSERT_TRUE(run_until([] { return !g_heard.empty(); }));
    EXPECT_EQ(g_heard[0].status, 0);
    EXPECT_EQ(g_heard[0].body, "");
    object_free(d);
    object_free(jurl);
    object_free(receiver);
}

TEST(HttpRequest, ABusyRequestAndAReceiverThatWent)
{
    HttpServer server;
    // The gate must close before the request goes out, or the answer could arrive before the
    // second call and find the object idle again.
    server.hold();
    object *jurl = new_jurl();
    object *receiver = new_receiver();
    dictionary *d = request_for(server.url());
    dictionary_appendobject_flags(d, gensym("receiver"), receiver, 1);
    g_heard.clear();
    EXPECT_EQ(jurl_dictionary(jurl, d, nullptr), 0);
    // Once the server has recorded the request it is certainly under way, and it stays so until
    // the gate opens.
    ASSERT_TRUE(run_until([&] { return !server.requests().empty(); }));
    {
        ConsoleCapture console;
        EXPECT_EQ(jurl_dictionary(jurl, d, nullptr), -1);
        EXPECT_EQ(console.texts(), std::vector<std::string>{"url is busy"});
    }
    // The receiver goes while the request runs: the answer is dropped and the
    // request object stays alive for its owner.
    object_free(receiver);
    // Opened after the receiver is gone, so the answer is bound to arrive with nobody to take it.
    server.open_gate();
    // The condition cannot come true, so the loop runs for the full 300 ms and gives a stray
    // delivery its chance to show up.
    run_until([] { return false; }, 300);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_FALSE(object_isnogood(jurl));
    object_free(d);
    object_free(jurl);
}

// The far end of a message connection: a toolkit server on a port of its own.
class MessageEnd : public juce::InterprocessConnection {
public:
    // True asks for callbacks on the message thread, so messages arrive while run_until runs the
    // loop. The magic number must equal the wrapper's, as JUCE checks it in front of every
    // message.
    MessageEnd() : juce::InterprocessConnection(true, RUV_IPCWRAPPER_MAGIC) {}
    // JUCE wants the derived class to disconnect in its own destructor, before the overridden
    // callbacks are gone.
    ~MessageEnd() override { disconnect(); }
    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived(const juce::MemoryBlock &m) override
    {
        // Built from pointer and size, so zero bytes inside or at the end of a message are kept.
        received.emplace_back(static_cast<const char *>(m.getData()), m.getSize());
    }
    std::vector<std::string> received;
};

class MessageServer : public juce::InterprocessConnectionServer {
public:
    // The server does not own the connections it asks for; they stay in ends until the destructor
    // deletes them.
    juce::InterprocessConnection *createConnectionObject() override
    {
        ends.push_back(new MessageEnd);
        return ends.back();
    }
    ~MessageServer() override
    {
        // Stopping first ends the listening thread, so no connection is added while the list is
        // being deleted.
        stop();
        for (MessageEnd *e : ends) delete e;
    }
    std::vector<MessageEnd *> ends;
};

struct Owner {
    object ob;
};
std::vector<std::string> g_owner_heard;

object *new_owner()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("ipctest_owner", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0, 0);
        // The text is taken by its size, since the bytes need not end with a zero.
        class_addmethod(k, as_method(+[](Owner *, object *, const char *bytes, long size) {
                            g_owner_heard.emplace_back(bytes, (size_t)size);
                        }),
                        "handlemessage", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

TEST(MessageWrapper, TextTravelsBothWaysOrIsDropped)
{
    const long port = free_port();
    MessageServer server;
    ASSERT_TRUE(server.beginWaitingForSocket((int)port, "127.0.0.1"));
    object *owner = new_owner();
    object *wrapper = ipcwrapper_new(owner, port);
    ASSERT_NE(wrapper, nullptr);
    // No connect is sent beforehand; the text is expected to arrive all the same.
    object_method(wrapper, gensym("sendmessage"), (void *)"hello");
    ASSERT_TRUE(run_until([&] { return !server.ends.empty() && !server.ends[0]->received.empty(); }));
    // Six bytes: the five letters and the terminating zero.
    EXPECT_EQ(server.ends[0]->received[0], std::string("hello", 6)) << "sent with its zero byte";

    g_owner_heard.clear();
    // Four bytes without a zero, so the owner must be told the right size to hear exactly "back".
    server.ends[0]->sendMessage(juce::MemoryBlock("back", 4));
    ASSERT_TRUE(run_until([] { return !g_owner_heard.empty(); }));
    EXPECT_EQ(g_owner_heard[0], "back");
    object_method(wrapper, gensym("disconnect"));
    object_free(wrapper);

    // Nobody listens: every text is dropped after one failed attempt.
    const ruvtest::RefusedPort refused;
    object *lonely = ipcwrapper_new(owner, refused.port());
    // The method's result travels as a pointer-sized value, hence the cast; 0 means that no
    // connection was made.
    EXPECT_EQ((long)(intptr_t)object_method(lonely, gensym("connect")), 0);
    const auto start = Clock::now();
    object_method(lonely, gensym("sendmessage"), (void *)"lost");
    object_method(lonely, gensym("sendmessage"), (void *)"lost");
    // Both sends together must stay below five seconds, which rules out long retries for a text
    // nobody takes.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
    object_free(lonely);
    // The owner goes last because both wrappers were made with it.
    object_free(owner);
}

}  // namespace
