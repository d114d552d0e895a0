// The browser backend bundle: class "pelloran" and its three instances (documentation,
// file browser, package manager), each with its own server on the loopback address
// and its own token; the methods through which the application pushes notices to a
// page; the selector table; and the helpers the selectors share.
#include "bundles/pelloran/pelloran.h"

#include <sys/random.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <shared_mutex>
#include <string>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"
#include "ruv/typedcall.h"

namespace pelloran {

void (*poll_free)(Poll *poll) = nullptr;
// Set by the package manager's selectors: adds their methods to the class.
void packagemanager_init(ruvclass *c);

namespace {

ruvclass *s_class = nullptr;

struct SelectorTable {
    std::shared_mutex lock;
    std::map<std::string, SelectorFn, std::less<>> fns;
};

SelectorTable &table()
{
    static SelectorTable t;
    return t;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// 128 random bits as 32 lower-case hex digits; empty when the system gives none.
std::string make_token()
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return {};
        got += static_cast<size_t>(n);
    }
    std::string hex;
    for (unsigned char b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

void *pelloran_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<t_pelloran *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->lock = new std::mutex;
    const std::string token = make_token();
    if (token.empty()) {
        // Without a token no page could be told apart from any other program.
        error("pelloran: no random token, the server is not started");
        x->token = S("");
        return x;
    }
    x->token = S(token.c_str());
    start_server(x, argc > 0 && argv ? static_cast<long>(atom_getlong(argv)) : 7474);
    return x;
}

// The port the server listens on, once a start on the starting thread has walked past
// any port lost on the way.
ruv_err get_port(t_pelloran *x, void *, long *ac, atom **av)
{
    wait_for_server_starts();
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_GENERIC;
    atom_setlong(*av, x->port);
    return RUV_ERR_NONE;
}

// The token is the instance's own: nothing outside may choose it.
ruv_err refuse_token(t_pelloran *, void *, long, atom *)
{
    return RUV_ERR_GENERIC;
}

void free_poll(Poll *&p)
{
    if (p && poll_free) poll_free(p);
    p = nullptr;
}

void pelloran_free(t_pelloran *x)
{
    stop_server(x);
    free_poll(x->filepoll);
    free_poll(x->folderpoll);
    delete x->lock;
    x->lock = nullptr;
}

// ---- pushes from the application ----------------------------------------------------

void snippet_callback(t_pelloran *x, symbol *name, dictionary *d)
{
    if (d && name) push(x, name->name, d);
}

void goto_url(t_pelloran *x, dictionary *d)
{
    if (d) push(x, "goto_url", d);
}

void opened_files(t_pelloran *x, dictionary *d)
{
    push(x, "open_files", d);
}
void removed_files(t_pelloran *x, dictionary *d)
{
    push(x, "files_removed", d);
}
void tagged_files(t_pelloran *x, dictionary *d)
{
    push(x, "tag_files", d);
}

void update(t_pelloran *x, atom_long *percent)
{
    if (x->filepoll || x->folderpoll) return;
    dictionary *d = dictionary_new();
    if (percent)
        dictionary_appendlong(d, S("percent"), *percent);
    else
        dictionary_appendstring(d, S("update"), "done");
    push(x, "update", d);
    object_free(d);
}

// A deferred call owns the objects among its atoms.
void free_objects_of(long argc, atom *argv)
{
    for (long i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) == atomtype_obj && atom_getobj(argv + i))
            object_free(atom_getobj(argv + i));
}

// The main-thread half of a deferred page request.
void deferred(t_pelloran *, symbol *selector, long argc, atom *argv)
{
    if (object *c = communicator()) typedmess(c, selector, argc, argv);
    free_objects_of(argc, argv);
}

t_pelloran *make_instance(long base)
{
    atom a;
    atom_setlong(&a, base);
    return static_cast<t_pelloran *>(object_new_typed(S("nobox"), S("pelloran"), 1, &a));
}

}  // namespace

void add_selector(const char *name, SelectorFn fn)
{
    std::unique_lock guard(table().lock);
    table().fns[name] = fn;
}

SelectorFn find_selector(const char *name)
{
    std::shared_lock guard(table().lock);
    auto it = table().fns.find(std::string_view(name));
    return it == table().fns.end() ? nullptr : it->second;
}

RequestId parse_request_id(const char *payload)
{
    RequestId r;
    if (!payload) return r;
    const char *p = payload;
    while (*p && is_space(*p)) ++p;
    if (!*p) {
        r.remainder = payload;
        return r;
    }
    const char *word = p;
    while (*p && !is_space(*p)) ++p;
    r.id.assign(word, p);
    const char *end = std::strchr(p, '\n');
    r.remainder.assign(p, end ? end : p + std::strlen(p));
    return r;
}

Json parse_json(const char *text)
{
    Json j;
    auto *reader = static_cast<jsonreader *>(object_new(S("nobox"), S("jsonreader")));
    if (!reader) return j;
    j.reader = true;
    atom result{};
    j.status = jsonreader_parse(reader, text ? text : "", &result);
    if (j.status == 0 && atom_gettype(&result) == atomtype_obj)
        j.value = static_cast<object *>(atom_getobj(&result));
    object_free(reader);
    return j;
}

bool is_class(object *o, const char *classname)
{
    return o && object_classname(o) == S(classname);
}

object *communicator()
{
    auto *o = static_cast<object *>(S("unibrowser_communicator")->thing);
    return o && !object_isnogood(o) ? o : nullptr;
}

t_pelloran *bound_instance(const char *binding)
{
    return reinterpret_cast<t_pelloran *>(S(binding)->thing);
}

const char *browsertype(t_pelloran *x)
{
    if (x && x == bound_instance("##pelloran_file##")) return "file";
    if (x && x == bound_instance("##pelloran_pman##")) return "pman";
    return "docs";
}

void defer_to_communicator(t_pelloran *owner, symbol *selector, long argc, atom *argv)
{
    if (!defer_low(owner, M(deferred), selector, argc, argv)) free_objects_of(argc, argv);
}

}  // namespace pelloran

using namespace pelloran;

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    if (object *app = static_cast<object *>(S("ruv")->thing); app && object_attr_getlong(app, S("isruntime")))
        return;
    if (s_class) return;
    ruvclass *c = class_new("pelloran", M(pelloran_new), M(pelloran_free), sizeof(t_pelloran), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, M(snippet_callback), "snippet_callback", atomtype_cant, 0);
    class_addmethod(c, M(goto_url), "goto_url", atomtype_cant, 0);
    class_addmethod(c, M(opened_files), "opened_files", atomtype_cant, 0);
    class_addmethod(c, M(removed_files), "removed_files", atomtype_cant, 0);
    class_addmethod(c, M(tagged_files), "tagged_files", atomtype_cant, 0);
    class_addmethod(c, M(update), "update", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("port", S("long"), 0, M(get_port), nullptr,
                                     static_cast<long>(offsetof(t_pelloran, port))));
    class_addattr(c, attr_offset_new("token", S("symbol"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     M(refuse_token), static_cast<long>(offsetof(t_pelloran, token))));
    packagemanager_init(c);
    if (class_register(S("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    s_class = c;
    // Nothing can talk to the servers before the main loop runs: their sockets and
    // threads are made beside the rest of the start-up instead of holding it up.
    hold_server_starts();
    t_pelloran *docs = make_instance(17474);
    t_pelloran *file = make_instance(17476);
    t_pelloran *pman = make_instance(17478);
    start_held_servers();
    S("##pelloran##")->thing = &docs->ob;
    S("##pelloran_docs##")->thing = &docs->ob;
    S("##pelloran_file##")->thing = &file->ob;
    S("##pelloran_pman##")->thing = &pman->ob;
    for (t_pelloran *x : {docs, file, pman})
        quittask_install(
            [](void *p) {
                auto *x = static_cast<t_pelloran *>(p);
                for (const char *b :
                     {"##pelloran##", "##pelloran_docs##", "##pelloran_file##", "##pelloran_pman##"})
                    if (S(b)->thing == &x->ob) S(b)->thing = nullptr;
                object_free(x);
            },
            x);
}
