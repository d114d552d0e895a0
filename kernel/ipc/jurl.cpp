// HTTP requests ("jurl"): one request described by a dictionary, made on the
// toolkit's URL streams, either blocking with the body as text, or on a worker
// thread whose answer (body, headers and the real status) reaches a receiver
// object on the main thread. Also the headers' table form.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "kernel/ipc/ipc_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using ruvipc::as_method;

namespace {

struct t_jurl;

// What a request is made of, read from its dictionary.
struct Request {
    juce::URL url;
    bool post = false;
    juce::String mime;
};

std::unique_ptr<juce::InputStream> open_stream(const Request &r, juce::StringPairArray *headers, int *status)
{
    const auto options =
        juce::URL::InputStreamOptions(r.post ? juce::URL::ParameterHandling::inPostData
                                             : juce::URL::ParameterHandling::inAddress)
            .withExtraHeaders(r.mime.isNotEmpty() ? "Content-Type: " + r.mime + "\r\n" : juce::String())
            .withResponseHeaders(headers)
            .withStatusCode(status)
            .withNumRedirectsToFollow(5);
    return r.url.createInputStream(options);
}

struct Response : juce::Message {
    juce::MemoryBlock body;
    juce::StringPairArray headers;
    int status = 0;
};

// The worker of one asynchronous request: a toolkit thread that only opens the
// stream and reads; the answer is delivered on the message thread.
class Worker : public juce::Thread, public juce::MessageListener {
public:
    Worker(Request request, t_jurl *owner, object *receiver, juce::String method)
        : juce::Thread("url"),
          request_(std::move(request)),
          owner_(owner),
          receiver_(receiver),
          method_(method.isEmpty() ? juce::String("response") : method)
    {
    }
    ~Worker() override;

    void run() override
    {
        auto *response = new Response;
        int status = 0;
        if (auto stream = open_stream(request_, &response->headers, &status)) {
            stream->readIntoMemoryBlock(response->body);
            response->status = status;
        } else {
            response->headers.clear();
            response->status = status;
        }
        postMessage(response);
    }

    void handleMessage(const juce::Message &message) override;

    object *receiver() const { return receiver_.load(std::memory_order_acquire); }
    void forget_receiver() { receiver_.store(nullptr, std::memory_order_release); }

private:
    Request request_;
    t_jurl *owner_;
    std::atomic<object *> receiver_;
    juce::String method_;
};

struct t_jurl {
    object ob;
    Worker *worker;
};

ruvclass *g_jurl_class = nullptr;

Worker::~Worker()
{
    stopThread(5000);
    if (object *r = receiver()) object_detach_byptr(owner_, r);
}

void Worker::handleMessage(const juce::Message &message)
{
    const auto &response = static_cast<const Response &>(message);
    object *r = receiver();
    // The receiver was freed during the request: the answer has nobody to go to,
    // and the request object stays its owner's to free.
    if (!r) return;
    hashtab *table = hashtab_fromstringpair(response.headers);
    const juce::String text = juce::String::fromUTF8(static_cast<const char *>(response.body.getData()),
                                                     (int)response.body.getSize());
    object_method(r, gensym(method_.toRawUTF8()), owner_, const_cast<char *>(text.toRawUTF8()), table,
                  (void *)(intptr_t)response.status);
    if (table) object_free(table);
}

void *jurl_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_jurl *>(object_alloc(g_jurl_class));
    if (!x) return nullptr;
    // Registered, so that receivers can tell it when they go.
    object_register(gensym("nobox"), symbol_unique(), x);
    return x;
}

void jurl_free(t_jurl *x)
{
    delete x->worker;
    x->worker = nullptr;
    object_unregister(x);
}

// The text of a string or symbol entry; false when there is none.
bool text_entry(dictionary *d, const char *key, juce::String &out)
{
    symbol *k = gensym(key);
    if (!dictionary_hasentry(d, k)) return false;
    const char *text = nullptr;
    if (dictionary_getstring(d, k, &text) != 0 || !text) return false;
    out = juce::String::fromUTF8(text);
    return true;
}

}  // namespace

long jurl_dictionary(object *jurl, dictionary *request, char **text)
{
    if (text) *text = nullptr;
    if (!jurl || object_classname(jurl) != gensym("jurl")) return -1;
    auto *x = reinterpret_cast<t_jurl *>(jurl);
    if (x->worker && x->worker->isThreadRunning()) {
        error("url is busy");
        return -1;
    }
    symbol *url = nullptr;
    if (!request || dictionary_getsym(request, gensym("url"), &url) != 0 || !url || !url->name[0]) {
        object_error(jurl, "dictionary: no url");
        return -1;
    }
    Request r;
    r.url = juce::URL(juce::String::fromUTF8(url->name));
    object *params = nullptr;
    if (dictionary_getdictionary(request, gensym("params"), &params) == 0 && params) {
        dictionary *p = reinterpret_cast<dictionary *>(params);
        long count = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(p, &count, &keys);
        for (long i = 0; i < count; ++i) {
            long argc = 0;
            atom *argv = nullptr;
            char *value = nullptr;
            long size = 0;
            if (dictionary_getatoms(p, keys[i], &argc, &argv) == 0 && argc > 0)
                atom_gettext(argc, argv, &size, &value, ATOM_GETTEXT_SYM_NO_QUOTE);
            r.url = r.url.withParameter(juce::String::fromUTF8(keys[i]->name),
                                        juce::String::fromUTF8(value ? value : ""));
            if (value) sysmem_freeptr(value);
        }
        if (keys) dictionary_freekeys(p, count, keys);
    }
    juce::String postdata;
    if (text_entry(request, "postdata", postdata)) {
        r.post = true;
        r.url = r.url.withPOSTData(postdata);
        if (!text_entry(request, "postdatamimetype", r.mime) || r.mime.isEmpty()) r.mime = "application/json";
    }

    object *receiver = nullptr;
    if (dictionary_getobject(request, gensym("receiver"), &receiver) == 0 && receiver) {
        juce::String method;
        text_entry(request, "receiver_method", method);
        delete x->worker;
        x->worker = new Worker(std::move(r), x, receiver, method);
        object_attach_byptr_register(x, receiver, gensym("nobox"));
        x->worker->startThread();
        return 0;
    }

    juce::StringPairArray headers;
    int status = 0;
    auto stream = open_stream(r, &headers, &status);
    if (!stream) return 0;
    const juce::String body = stream->readEntireStreamAsString();
    if (text && body.isNotEmpty()) {
        const size_t size = body.getNumBytesAsUTF8();
        char *copy = static_cast<char *>(sysmem_newptr((long)size + 1));
        if (copy) {
            std::memcpy(copy, body.toRawUTF8(), size + 1);
            *text = copy;
        }
    }
    return 0;
}

void jurl_notify(object *jurl, symbol *, symbol *message, void *sender, void *)
{
    if (!jurl || object_classname(jurl) != gensym("jurl")) return;
    auto *x = reinterpret_cast<t_jurl *>(jurl);
    if (message == gensym("free") && x->worker && sender == x->worker->receiver())
        x->worker->forget_receiver();
}

hashtab *hashtab_fromstringpair(const juce::StringPairArray &pairs)
{
    hashtab *table = hashtab_new(0);
    if (!table) return nullptr;
    const juce::StringArray &keys = pairs.getAllKeys();
    const juce::StringArray &values = pairs.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
        hashtab_storeflags(table, gensym(keys[i].toRawUTF8()), gensym(values[i].toRawUTF8()), 2);
    return table;
}

void jurl_initclass()
{
    ruvclass *c = class_new("jurl", as_method(jurl_new), as_method(jurl_free), (long)sizeof(t_jurl), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(jurl_dictionary), "dictionary", atomtype_cant, 0);
    class_addmethod(c, as_method(jurl_notify), "notify", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_jurl_class = c;
}
