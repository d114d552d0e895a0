// Rendezvous by name: the "connection" record that a named connection's symbol is
// bound to (server, chain of clients, the clients' link function) with the messages
// it sends, and the "globalsymbol" brokers that hold the object bound under a name
// and class name and pass notifications to the objects that reference it.
#include "ruv/globalsymbol.h"

#include <cstring>
#include <string>

#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/legacy.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

// Connections and global symbols run on separate machinery. A connection hangs a record on an
// interned "<name>.connect" symbol, and servers and clients that use the same name meet there in
// either order, the record walking its clients through a function the client side supplies. A
// global symbol goes through a hash table of brokers, created by the first reference or bind and
// freed once neither references nor a bound object remain. globalsymbol_initclass has to run
// before the global symbol calls have any effect, and one critical region guards their lookups and
// changes.
symbol *globalsymbol_binding = nullptr;
symbol *globalsymbol_unbinding = nullptr;

namespace {

// ---- named connections --------------------------------------------------------

// Longest name kept before ".connect" is appended.
constexpr size_t kConnectionNameMax = 246;

struct ConnectionRecord {
    messlist *mlist;  // the reduced header
    long magic;
    symbol *name;
    object *server;
    // Head of the client chain. The links live inside the clients themselves, so the record
    // reaches the rest through next.
    void *first;
    // Given a client, returns the one after it and reports the address of that client's link
    // field. One function serves the whole chain, so clients sharing a name must be linked the
    // same way.
    connection_nextfn next;
};

messlist *g_connection_class = nullptr;

// Clears the symbol when it still points at this record, so a later connection_find does not
// follow a dangling pointer; a symbol since bound to something else is left as it is.
void connection_record_free(ConnectionRecord *r)
{
    if (r->name && r->name->thing == r) r->name->thing = nullptr;
}

void define_connection_class()
{
    c_new(gensym("connection"), reinterpret_cast<method>(connection_record_free),
          static_cast<long>(sizeof(ConnectionRecord)), 1, 0);
}

symbol *connection_symbol(const char *name)
{
    std::string text(name ? name : "");
    // With ".connect" added, the longest text is 246 + 8 = 254 characters. Names that differ only
    // past character 246 share one connection.
    if (text.size() > kConnectionNameMax) text.resize(kConnectionNameMax);
    text += ".connect";
    return gensym(text.c_str());
}

// The record the name is bound to, or null when it is bound to anything else.
ConnectionRecord *connection_find(symbol *s)
{
    void *thing = s->thing;
    // The class slot is null until the first record has been made, so no symbol can match before
    // then.
    if (!thing || !g_connection_class || object_isnogood(thing)) return nullptr;
    if (object_class(thing) != reinterpret_cast<ruvclass *>(g_connection_class[0].sel)) return nullptr;
    return static_cast<ConnectionRecord *>(thing);
}

ConnectionRecord *connection_make(symbol *s)
{
    auto *r = static_cast<ConnectionRecord *>(
        obj_new(&g_connection_class, reinterpret_cast<method>(define_connection_class)));
    if (!r) return nullptr;
    r->name = s;
    r->server = nullptr;
    r->first = nullptr;
    r->next = nullptr;
    // This is what lets connection_find see the record; it replaces whatever the symbol held.
    s->thing = r;
    return r;
}

// Clients without a method for the selector are skipped. The link function is asked for the next
// client after the handler returns, so a handler must leave its own client's link readable.
void connection_tell(ConnectionRecord *r, symbol *selector, void *argument)
{
    if (!r->next) return;
    void **link = nullptr;
    for (void *client = r->first; client; client = r->next(client, &link)) {
        method fn = getfn(client, selector);
        if (fn) fn(client, r->server, argument);
    }
}

// ---- global symbols -------------------------------------------------------------

struct Broker {
    object ob;
    symbol *name;
    symbol *classname;
    // Counts references, not the binding: a broker with a bound object and no clients stands at 0
    // and stays alive through bound.
    int64_t refcount;
    int64_t reserved;
    // Null while clients have referenced the name but no object is bound to it.
    object *bound;
    // The joined text the table is indexed by, kept so that broker_free can remove the entry.
    symbol *key;
};

ruvclass *g_broker_class = nullptr;
hashtab *g_brokers = nullptr;
critical g_region = nullptr;

symbol *broker_getname(Broker *b)
{
    return b->name;
}

void broker_free(Broker *b)
{
    // Takes the entry out as the broker goes, so a later lookup makes a new broker instead of
    // finding a freed one.
    if (g_brokers && b->key) hashtab_chuckkey(g_brokers, b->key);
}

// Keys join name and class name with "_"; the whole text is kept, however long.
symbol *broker_key(const char *name, const char *classname)
{
    std::string key(name);
    key += '_';
    key += classname;
    return gensym(key.c_str());
}

Broker *broker_find(symbol *key)
{
    void *value = nullptr;
    if (hashtab_lookup(g_brokers, key, &value) != RUV_ERR_NONE) return nullptr;
    return static_cast<Broker *>(value);
}

Broker *broker_make(symbol *key, const char *name, symbol *classname, object *bound)
{
    auto *b = static_cast<Broker *>(object_alloc(g_broker_class));
    if (!b) return nullptr;
    b->name = gensym(name);
    b->classname = classname;
    b->refcount = 0;
    b->reserved = 0;
    b->bound = bound;
    b->key = key;
    object_register_unique(gensym("nobox"), symbol_unique(), b);
    hashtab_store(g_brokers, key, b);
    return b;
}

bool empty(const char *name)
{
    return !name || !*name;
}

// Holds the critical region for a scope, so early returns release it too. Construct it after
// testing g_broker_class, since the region is created in globalsymbol_initclass.
class Region {
public:
    Region() { critical_enter(g_region); }
    ~Region() { critical_exit(g_region); }
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
};

}  // namespace

// ---- named connections --------------------------------------------------------

void connection_server(void *server, const char *name)
{
    symbol *s = connection_symbol(name);
    if (ConnectionRecord *r = connection_find(s)) {
        // The old server is still in the record here, so clients receive it as the one leaving;
        // the "newserver" call below passes its replacement.
        if (r->server) connection_tell(r, gensym("freeserver"), nullptr);
        r->server = static_cast<object *>(server);
        connection_tell(r, gensym("newserver"), nullptr);
        return;
    }
    if (ConnectionRecord *r = connection_make(s)) r->server = static_cast<object *>(server);
}

// Returns the server as a long, 0 when there is none yet or no record could be made, and -1 when
// the present server's class is not the one asked for. A refused client leaves the record
// unchanged.
long connection_client(void *client, const char *name, const char *classname, connection_nextfn next)
{
    symbol *s = connection_symbol(name);
    ConnectionRecord *r = connection_find(s);
    if (r && r->server && std::strcmp(object_classname(r->server)->name, classname ? classname : "") != 0)
        return -1;
    if (!r) r = connection_make(s);
    if (!r) return 0;
    r->next = next;
    if (!r->first) {
        r->first = client;
    } else if (r->next) {
        void *last = r->first;
        void **link = nullptr;
        // Walks to the end of the chain. With A then B, the call on B returns null but sets link
        // to B's link field, where the new client is stored; the function must therefore report
        // the link for the last client too.
        for (void *after; (after = r->next(last, &link)) != nullptr;) last = after;
        if (link) *link = client;
    }
    return reinterpret_cast<long>(r->server);
}

void connection_send(void *server, const char *name, symbol *selector, void *argument)
{
    ConnectionRecord *r = connection_find(connection_symbol(name));
    // A server that has been replaced under this name can no longer send through it.
    if (!r || !server || r->server != server) return;
    connection_tell(r, selector, argument);
}

void connection_delete(void *x, const char *name)
{
    ConnectionRecord *r = connection_find(connection_symbol(name));
    if (!r || !x) return;
    if (r->server == x) {
        // With no clients the record goes too, and freeing it unbinds the symbol. Otherwise it
        // stays, so waiting clients hear of the next server.
        if (!r->first) {
            object_free(r);
            return;
        }
        connection_tell(r, gensym("freeserver"), nullptr);
        r->server = nullptr;
        return;
    }
    if (!r->next) {
        if (r->first == x) r->first = nullptr;
        return;
    }
    // Removing B from A, B, C: after is C and previous_link is the address of A's link, so A then
    // points to C.
    void **previous_link = nullptr;  // null while at the first client
    for (void *client = r->first; client;) {
        void **link = nullptr;
        void *after = r->next(client, &link);
        if (client == x) {
            if (previous_link)
                *previous_link = after;
            else
                r->first = after;
            return;
        }
        previous_link = link;
        client = after;
    }
}

// ---- global symbols -------------------------------------------------------------

void globalsymbol_initclass(void)
{
    if (g_broker_class) return;
    critical_new(&g_region);
    g_brokers = hashtab_new(0);
    hashtab_flags(g_brokers, ELEMENT_KEEP);
    ruvclass *c = class_new("globalsymbol", nullptr, reinterpret_cast<method>(broker_free),
                            static_cast<long>(sizeof(Broker)), nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(broker_getname), "getname", atomtype_cant, 0);
    // Set after the region and the table exist, because the other functions take a non-null class
    // as proof that both are ready.
    g_broker_class = c;
    globalsymbol_binding = gensym("globalsymbol_binding");
    globalsymbol_unbinding = gensym("globalsymbol_unbinding");
}

// A name nobody has bound still gets a broker, so the client is attached and hears of a later
// bind. Null is returned in that case as well as on failure.
void *globalsymbol_reference(object *client, const char *name, const char *classname)
{
    if (empty(name) || !g_broker_class) return nullptr;
    Region region;
    symbol *key = broker_key(name, classname ? classname : "");
    Broker *b = broker_find(key);
    if (!b) b = broker_make(key, name, gensym(classname ? classname : ""), nullptr);
    if (!b) return nullptr;
    b->refcount++;
    object_attach_byptr(client, b);
    return b->bound;
}

void globalsymbol_dereference(object *client, const char *name, const char *classname)
{
    if (empty(name) || !g_broker_class) return;
    Region region;
    Broker *b = broker_find(broker_key(name, classname ? classname : ""));
    if (!b || b->classname != gensym(classname ? classname : "")) return;
    object_detach_byptr(client, b);
    // The count drops without checking that client held a reference, so each call must pair with
    // one globalsymbol_reference.
    b->refcount--;
    if (b->refcount <= 0 && !b->bound) object_free(b);
}

long globalsymbol_bind(object *x, const char *name)
{
    if (empty(name) || !x || !g_broker_class) return -1;
    Region region;
    symbol *classname = object_classname(x);
    symbol *key = broker_key(name, classname->name);
    Broker *b = broker_find(key);
    // A new broker has no attached clients, so there is nobody to notify.
    if (!b) return broker_make(key, name, classname, x) ? 0 : -1;
    if (b->classname != classname) {
        object_error(x, "%s: already bound to a %s", name, b->classname->name);
        return -1;
    }
    // A later object of the same class takes over the name. It is stored before the notification,
    // so the broker already holds it when clients are told.
    b->bound = x;
    object_notify(b, globalsymbol_binding, x);
    return 0;
}

void globalsymbol_unbind(object *x, const char *name)
{
    if (empty(name) || !x || !g_broker_class) return;
    Region region;
    symbol *classname = object_classname(x);
    Broker *b = broker_find(broker_key(name, classname->name));
    // An object replaced by a later bind must not clear the binding that replaced it.
    if (!b || b->classname != classname || b->bound != x) return;
    // Sent before bound is cleared, so the broker still holds the departing object while clients
    // react.
    object_notify(b, globalsymbol_unbinding, x);
    b->bound = nullptr;
    if (b->refcount <= 0) object_free(b);
}

// The class of x selects the broker, and x need not be the object bound there. Without a broker
// for that name and class, nothing is sent.
void globalsymbol_notify(object *x, const char *name, symbol *message, void *data)
{
    if (empty(name) || !x || !g_broker_class) return;
    Broker *b = nullptr;
    {
        Region region;
        b = broker_find(broker_key(name, object_classname(x)->name));
    }
    if (b) object_notify(b, message, data);
}
