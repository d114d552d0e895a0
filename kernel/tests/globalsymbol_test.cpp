// Rendezvous by name through the C API: named connections with clients that record
// what their server sends (arrival and departure of servers, sends, removal from the
// chain, clients of another class), and global symbols with referencing clients that
// record their notifications (binding, replacing, unbinding, broadcasts, collisions
// of keys between classes, long names, brokers freed with their last reference).
#include "ruv/globalsymbol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "support/console_capture.h"
#include "support/test_atoms.h"

namespace {

using ruvtest::as_method;
using ruvtest::S;

// One line for each notification in the order of arrival, so comparing the whole list checks the
// order and the absence of extra messages too.
std::vector<std::string> g_log;

// Symbols and what is bound to them last as long as the program, so each test takes a name of its
// own, such as "gst_conn_1". Whatever one test leaves bound cannot be met by another.
std::string fresh(const char *base)
{
    static std::atomic<int> n{0};
    return std::string("gst_") + base + "_" + std::to_string(++n);
}

// ---- named connections --------------------------------------------------------

struct Client {
    // Has to be the first field, because the same pointer is used both as an object and as a
    // Client.
    object ob;
    // Not copied; the tests pass string literals, which outlive the object.
    const char *tag;
    // The next client in the connection's chain. The chain runs through the clients themselves,
    // and the connection changes this field by way of client_next.
    Client *link;
};

void *no_new()
{
    return nullptr;
}

// Tells the connection how to walk a chain of this struct. It returns the next client and also
// hands out the address of the link field, so the connection can write a new successor there when
// a client joins or leaves.
void *client_next(void *client, void ***link)
{
    auto *c = static_cast<Client *>(client);
    *link = reinterpret_cast<void **>(&c->link);
    return c->link;
}

std::string tag_of(void *x)
{
    return x ? static_cast<Client *>(x)->tag : "-";
}

void client_newserver(Client *x, void *server, void *)
{
    g_log.push_back(std::string(x->tag) + " newserver " + tag_of(server));
}

void client_freeserver(Client *x, void *server, void *)
{
    g_log.push_back(std::string(x->tag) + " freeserver " + tag_of(server));
}

// The argument is whatever pointer the server gave to connection_send. It is read as text here, so
// the tests must send a zero-terminated string.
void client_hello(Client *x, void *server, void *argument)
{
    g_log.push_back(std::string(x->tag) + " hello " + tag_of(server) + " " +
                    static_cast<const char *>(argument));
}

// The methods are optional because servers only send, and because one test needs a client that
// does not understand the messages.
ruvclass *make_class(const char *name, bool with_methods)
{
    ruvclass *c = class_new(name, as_method(no_new), nullptr, sizeof(Client), nullptr, 0);
    if (with_methods) {
        class_addmethod(c, as_method(client_newserver), "newserver", atomtype_cant, 0);
        class_addmethod(c, as_method(client_freeserver), "freeserver", atomtype_cant, 0);
        class_addmethod(c, as_method(client_hello), "hello", atomtype_cant, 0);
    }
    class_register(S("nobox"), c);
    return c;
}

// The static makes and registers the class once, on first use; all the tests then share it.
ruvclass *client_class()
{
    static ruvclass *c = make_class("gst_client", true);
    return c;
}

ruvclass *server_class()
{
    static ruvclass *c = make_class("gst_server", false);
    return c;
}

// Has no methods at all. A client of this class can join, but "hello" fails on it.
ruvclass *mute_class()
{
    static ruvclass *c = make_class("gst_mute", false);
    return c;
}

// object_alloc does not set these fields, so they are filled in here. The null link marks the end
// of a chain until the connection writes to it.
Client *make(const char *tag, ruvclass *c)
{
    auto *x = static_cast<Client *>(object_alloc(c));
    x->tag = tag;
    x->link = nullptr;
    return x;
}

class NamedConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        name = fresh("conn");
    }
    void TearDown() override
    {
        // The tests delete their connections before this point, since a chain still in use would
        // run through the freed objects.
        for (Client *c : made) object_free(c);
    }
    // Serves for servers and mute clients too, when a class is given. The fixture frees whatever
    // it makes.
    Client *client(const char *tag, ruvclass *c = nullptr)
    {
        made.push_back(make(tag, c ? c : client_class()));
        return made.back();
    }
    // Returns the server's address as a long, 0 when no server is there yet, or -1 when the client
    // is refused.
    long join(Client *c) { return connection_client(c, name.c_str(), "gst_server", client_next); }

    std::string name;
    std::vector<Client *> made;
};

}  // namespace

TEST_F(NamedConnection, ClientsBeforeTheServerHearItArriveAndAreReplacedInOrder)
{
    Client *a = client("a"), *b = client("b"), *c = client("c");
    for (Client *x : {a, b, c}) EXPECT_EQ(join(x), 0);
    // Joining alone tells a client nothing; it hears from the connection only when a server
    // arrives.
    EXPECT_TRUE(g_log.empty());

    Client *s1 = client("s1", server_class());
    connection_server(s1, name.c_str());
    EXPECT_EQ(g_log, (std::vector<std::string>{"a newserver s1", "b newserver s1", "c newserver s1"}));

    g_log.clear();
    Client *s2 = client("s2", server_class());
    connection_server(s2, name.c_str());
    // The old server's departure goes to the whole chain before the first client hears of the new
    // one, so the clients never hold different servers at the same moment of the arrival round. In
    // each round they are told in the order they joined.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a freeserver s1", "b freeserver s1", "c freeserver s1",
                                               "a newserver s2", "b newserver s2", "c newserver s2"}));

    // A client that arrives now is given the server at once.
    Client *d = client("d");
    // The late client learns of the server from the return value, so a caller that drops it would
    // have to wait for the next server.
    EXPECT_EQ(join(d), reinterpret_cast<long>(s2));
    connection_delete(s2, name.c_str());
    connection_delete(a, name.c_str());
    connection_delete(b, name.c_str());
    connection_delete(c, name.c_str());
    connection_delete(d, name.c_str());
}

TEST_F(NamedConnection, OnlyTheServerSendsAndRemovedClientsLeaveTheChain)
{
    Client *s = client("s", server_class());
    connection_server(s, name.c_str());
    Client *a = client("a"), *b = client("b"), *c = client("c");
    for (Client *x : {a, b, c}) EXPECT_EQ(join(x), reinterpret_cast<long>(s));

    // An array and not a literal, because connection_send takes a pointer that is not const.
    char word[] = "there";
    // The sender is compared with the server: a is a member of the connection, but its send
    // reaches nobody.
    connection_send(a, name.c_str(), S("hello"), word);
    EXPECT_TRUE(g_log.empty());
    connection_send(s, name.c_str(), S("hello"), word);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a hello s there", "b hello s there", "c hello s there"}));

    // Middle, then first: the chain closes over each.
    g_log.clear();
    // With b gone, a's link has to lead on to c. The next removal takes the head of the chain,
    // which leaves c alone.
    connection_delete(b, name.c_str());
    connection_send(s, name.c_str(), S("hello"), word);
    connection_delete(a, name.c_str());
    connection_send(s, name.c_str(), S("hello"), word);
    // The first two lines come from the send after b left, the third from the send after a left as
    // well.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a hello s there", "c hello s there", "c hello s there"}));

    connection_delete(s, name.c_str());
    connection_delete(c, name.c_str());
}

TEST_F(NamedConnection, DeletingTheServerKeepsTheClientsForTheNextOne)
{
    Client *s = client("s", server_class());
    connection_server(s, name.c_str());
    Client *a = client("a");
    join(a);
    connection_delete(s, name.c_str());
    EXPECT_EQ(g_log, (std::vector<std::string>{"a freeserver s"}));
    // The connection is held in the thing field of the symbol "<name>.connect". The remaining
    // client keeps it there although the server has gone.
    EXPECT_NE(S((name + ".connect").c_str())->thing, nullptr);

    g_log.clear();
    Client *t = client("t", server_class());
    connection_server(t, name.c_str());
    // The client did not join again: it was still in the chain when the new server came.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a newserver t"}));

    // With no client left, deleting the server unbinds the name.
    connection_delete(a, name.c_str());
    connection_delete(t, name.c_str());
    // The connection goes with its last member, whichever kind that is, and the symbol is empty
    // again.
    EXPECT_EQ(S((name + ".connect").c_str())->thing, nullptr);
}

TEST_F(NamedConnection, BadClientsAreRefusedOrReportedWithoutBreakingTheChain)
{
    Client *s = client("s", server_class());
    connection_server(s, name.c_str());
    Client *a = client("a");
    // The client asks for a server class that is not the class of the server in place, so it is
    // refused with -1. The send below shows that it was not put in the chain either.
    EXPECT_EQ(connection_client(a, name.c_str(), "gst_other", client_next), -1);
    char word[] = "x";
    connection_send(s, name.c_str(), S("hello"), word);
    EXPECT_TRUE(g_log.empty());

    Client *m = client("m", mute_class());
    join(m);
    join(a);
    ConsoleCapture cap;
    connection_send(s, name.c_str(), S("hello"), word);
    // One error for m, and the send carries on to a, which joined after it.
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"doesn't understand \"hello\""}));
    EXPECT_EQ(g_log, (std::vector<std::string>{"a hello s x"}));
    connection_delete(m, name.c_str());
    connection_delete(a, name.c_str());
    connection_delete(s, name.c_str());
}

TEST_F(NamedConnection, LongNamesAreCutBeforeTheSuffix)
{
    // The added 300 letters push the name well past the cut at 246 characters, wherever the fresh
    // part ends.
    std::string base = name + std::string(300, 'n');
    Client *s = client("s", server_class());
    connection_server(s, base.c_str());
    // 246 characters and the 8 of ".connect" make a symbol of 254.
    EXPECT_NE(S((base.substr(0, 246) + ".connect").c_str())->thing, nullptr);
    Client *a = client("a");
    // A name that differs only past the cut meets the same server.
    EXPECT_EQ(connection_client(a, (base + "tail").c_str(), "gst_server", client_next),
              reinterpret_cast<long>(s));
    // The client joined under a longer name, but both are cut to the same 246 characters, so this
    // finds its connection.
    connection_delete(a, base.c_str());
    connection_delete(s, base.c_str());
    EXPECT_EQ(S((base.substr(0, 246) + ".connect").c_str())->thing, nullptr);
}

// ---- global symbols -------------------------------------------------------------

namespace {

struct Watcher {
    object ob;
    const char *tag;
};

// Turns a notification into "tag message data". The data is shown by its tag when it is another
// watcher of the same class, as "data" when it is something else and as "-" when it is null.
void *watcher_notify(Watcher *x, symbol *, symbol *message, void *sender, void *data)
{
    // The order of the tests matters: data may be null or no object at all, so its class is asked
    // for only after the first two, and its tag is read only when the class matches.
    std::string what = data && !object_isnogood(data) && object_class(data) == object_class(x)
                           ? static_cast<Watcher *>(data)->tag
                           : (data ? "data" : "-");
    symbol *ns = nullptr, *nm = nullptr;
    // The sender must be an object registered in "nobox". If not, the line gets a suffix and the
    // expected lists no longer match, so each of them checks the sender as well.
    bool registered = object_findregisteredbyptr(&ns, &nm, sender) == 0 && ns == S("nobox");
    g_log.push_back(std::string(x->tag) + " " + message->name + " " + what +
                    (registered ? "" : " unregistered"));
    return nullptr;
}

ruvclass *watcher_class(const char *name)
{
    ruvclass *c = class_new(name, as_method(no_new), nullptr, sizeof(Watcher), nullptr, 0);
    class_addmethod(c, as_method(watcher_notify), "notify", atomtype_cant, 0);
    class_register(S("nobox"), c);
    return c;
}

// Bound objects and their referencing clients share one class here, so that the
// notification data can be told apart by tag.
ruvclass *buffer_class()
{
    static ruvclass *c = watcher_class("gst_buffer");
    return c;
}

ruvclass *joined_class()
{
    // The class name takes part in the key, and this one is chosen so that the collision test can
    // split the same key in another place.
    static ruvclass *c = watcher_class("gst_b");
    return c;
}

class GlobalSymbol : public ::testing::Test {
protected:
    // The main start-up makes the broker class; the tests run after the early one only.
    static void SetUpTestSuite() { globalsymbol_initclass(); }
    void SetUp() override
    {
        g_log.clear();
        name = fresh("sym");
    }
    void TearDown() override
    {
        // The tests unbind and dereference first, so no broker is left to notify a freed watcher.
        for (Watcher *w : made) object_free(w);
    }
    Watcher *watcher(const char *tag, ruvclass *c = nullptr)
    {
        auto *w = static_cast<Watcher *>(object_alloc(c ? c : buffer_class()));
        w->tag = tag;
        made.push_back(w);
        return w;
    }
    // The functions take an object pointer, which is the address of the first field.
    object *ob(Watcher *w) { return &w->ob; }

    std::string name;
    std::vector<Watcher *> made;
};

}  // namespace

TEST_F(GlobalSymbol, ReferencesHearBindingsReplacementsAndBroadcasts)
{
    const char *n = name.c_str();
    Watcher *client = watcher("client"), *one = watcher("one"), *two = watcher("two");
    // Null only says that nothing is bound yet. The reference itself counts, as the notifications
    // below show, and has to be given back.
    EXPECT_EQ(globalsymbol_reference(ob(client), n, "gst_buffer"), nullptr);

    EXPECT_EQ(globalsymbol_bind(ob(one), n), 0);
    // Binding a second object replaces the first. The clients hear just the new binding, with no
    // unbinding for the old one.
    EXPECT_EQ(globalsymbol_bind(ob(two), n), 0);
    EXPECT_EQ(globalsymbol_reference(ob(client), n, "gst_buffer"), two);
    globalsymbol_notify(ob(two), n, S("changed"), nullptr);
    // The client holds two references by the time of the broadcast and still gets one "changed".
    // The "-" is the null data.
    EXPECT_EQ(g_log, (std::vector<std::string>{"client globalsymbol_binding one",
                                               "client globalsymbol_binding two", "client changed -"}));

    // Two dereferences, one for each of the two reference calls, including the one that returned
    // null.
    globalsymbol_dereference(ob(client), n, "gst_buffer");
    globalsymbol_dereference(ob(client), n, "gst_buffer");
    globalsymbol_unbind(ob(two), n);
}

TEST_F(GlobalSymbol, OnlyTheBoundObjectUnbinds)
{
    const char *n = name.c_str();
    Watcher *client = watcher("client"), *old = watcher("old"), *now = watcher("now");
    globalsymbol_reference(ob(client), n, "gst_buffer");
    globalsymbol_bind(ob(old), n);
    globalsymbol_bind(ob(now), n);
    // Drops the two binding lines, so what follows shows the effect of the unbinding alone.
    g_log.clear();

    // The replaced object unbinding (as its free function does) changes nothing.
    globalsymbol_unbind(ob(old), n);
    EXPECT_TRUE(g_log.empty());
    // Asking takes another reference each time. With the first one and the one after the unbinding
    // that makes three, which the loop at the end gives back.
    EXPECT_EQ(globalsymbol_reference(ob(client), n, "gst_buffer"), now);

    globalsymbol_unbind(ob(now), n);
    EXPECT_EQ(g_log, (std::vector<std::string>{"client globalsymbol_unbinding now"}));
    EXPECT_EQ(globalsymbol_reference(ob(client), n, "gst_buffer"), nullptr);
    for (int i = 0; i < 3; ++i) globalsymbol_dereference(ob(client), n, "gst_buffer");
}

TEST_F(GlobalSymbol, KeysJoinedFromOtherClassesCollideUntilTheBrokerGoes)
{
    // ("<n>_gst", "b") and ("<n>", "gst_b") join into the same key.
    std::string joined = name + "_gst";
    // With a name such as "gst_sym_3", the pairs ("gst_sym_3_gst", "b") and ("gst_sym_3", "gst_b")
    // both join to "gst_sym_3_gst_b".
    Watcher *client = watcher("client"), *x = watcher("x", joined_class());
    EXPECT_EQ(globalsymbol_reference(ob(client), joined.c_str(), "b"), nullptr);
    {
        ConsoleCapture cap;
        EXPECT_EQ(globalsymbol_bind(ob(x), name.c_str()), -1);
        // Nothing has been bound so far: a reference is enough to make a broker, and the message
        // names the class "b" that the reference gave.
        EXPECT_EQ(cap.texts(1), (std::vector<std::string>{name + ": already bound to a b"}));
    }
    // A dereference by another class name leaves the broker.
    globalsymbol_dereference(ob(client), joined.c_str(), "gst_b");
    {
        ConsoleCapture cap;
        // Still refused, which proves that the dereference above did not remove the broker.
        EXPECT_EQ(globalsymbol_bind(ob(x), name.c_str()), -1);
    }

    // The last reference of an unbound name frees its broker: the key is free again.
    globalsymbol_dereference(ob(client), joined.c_str(), "b");
    EXPECT_EQ(globalsymbol_bind(ob(x), name.c_str()), 0);
    globalsymbol_unbind(ob(x), name.c_str());
}

TEST_F(GlobalSymbol, LongNamesKeepTheirWholeKey)
{
    // Over 1100 characters in common, with the only difference in the last one. A key cut anywhere
    // before its end would make the two names one.
    std::string common = name + std::string(1100, 'k');
    std::string first = common + "1", second = common + "2";
    Watcher *one = watcher("one"), *two = watcher("two"), *client = watcher("client");
    EXPECT_EQ(globalsymbol_bind(ob(one), first.c_str()), 0);
    EXPECT_EQ(globalsymbol_bind(ob(two), second.c_str()), 0);
    EXPECT_EQ(globalsymbol_reference(ob(client), first.c_str(), "gst_buffer"), one);
    EXPECT_EQ(globalsymbol_reference(ob(client), second.c_str(), "gst_buffer"), two);
    // The client came after both bindings, so it got the objects as return values and was sent
    // nothing.
    EXPECT_TRUE(g_log.empty());
    globalsymbol_dereference(ob(client), first.c_str(), "gst_buffer");
    globalsymbol_dereference(ob(client), second.c_str(), "gst_buffer");
    globalsymbol_unbind(ob(one), first.c_str());
    globalsymbol_unbind(ob(two), second.c_str());
}

TEST_F(GlobalSymbol, EmptyNamesDoNothing)
{
    Watcher *x = watcher("x");
    // The cast gives both entries the type const char *, without which the loop's list would have
    // no common type.
    for (const char *n : {static_cast<const char *>(nullptr), ""}) {
        EXPECT_EQ(globalsymbol_reference(ob(x), n, "gst_buffer"), nullptr);
        EXPECT_EQ(globalsymbol_bind(ob(x), n), -1);
        // The last three calls return nothing to check; they only have to come back without
        // touching anything or sending a message.
        globalsymbol_unbind(ob(x), n);
        globalsymbol_notify(ob(x), n, S("changed"), nullptr);
        globalsymbol_dereference(ob(x), n, "gst_buffer");
    }
    EXPECT_TRUE(g_log.empty());
}
