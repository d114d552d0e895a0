// Remote objects ("remoteobject"): proxies of objects that live in the other
// process. Every call opens one connection to the other side's address, writes one
// request, reads its answer within the client's time limit and closes; freeing a
// proxy frees its object over there.
#include <cstring>
#include <mutex>
#include <vector>

#include "kernel/ipc/ipc_internal.h"
#include "kernel/ipc/remote_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

using ruvipc::as_method;

namespace {

struct t_remoteobject {
    object ob;
    symbol *address;
    atom_long remoteid;
};

ruvclass *g_class = nullptr;

// One answer of the other side.
struct Answer {
    symbol *selector = nullptr;
    long argc = 0;
    atom *argv = nullptr;
    long content_length = 0;
    char *content = nullptr;
    ~Answer()
    {
        if (argv) sysmem_freeptr(argv);
        if (content) sysmem_freeptr(content);
    }
};

object *open_connection(symbol *address)
{
    const RemoteSyms &s = remote_syms();
    object *c = static_cast<object *>(object_new_typed(s.nobox, s.tcpconnection, 0, nullptr));
    if (!c) return nullptr;
    ruvremote_cpost(0, "remoteobject_createconnection: calling connect\n");
    if ((long)(intptr_t)object_method(c, s.connect, address) != 0) {
        object_free(c);
        return nullptr;
    }
    return c;
}

// Sends one request and reads its answer; 0 when an answer with the expected
// selector and at least `least` atoms came, else the error.
long call(symbol *address, symbol *request, symbol *reply, long least, std::vector<atom> &args, long flags,
          long content_length, const char *content, Answer &answer)
{
    object *connection = open_connection(address);
    if (!connection) return -1;
    long err = ruvremote_sendmessage(connection, request, (long)args.size(), args.data(), flags,
                                     content_length, content);
    if (err == 0) {
        // An answer that does not come in time is given up on.
        tcpconnection_setreadtimeout(connection, RUVSERVER_CLIENT_TIMEOUT_MS);
        err = ruvremote_readmessage(connection, &answer.selector, &answer.argc, &answer.argv, nullptr,
                                    &answer.content_length, &answer.content);
    }
    object_free(connection);
    if (err != 0) return err;
    if (answer.selector != reply || answer.argc < least) return -1;
    return 0;
}

void *remoteobject_new(symbol *, long, atom *)
{
    remoteobject_initclass();
    return object_alloc(g_class);
}

void remoteobject_free(t_remoteobject *x)
{
    if (!x->remoteid || !x->address) return;
    const RemoteSyms &s = remote_syms();
    std::vector<atom> args(1);
    atom_setlong(args.data(), x->remoteid);
    Answer answer;
    call(x->address, s.object_free, s.object_free_response, 1, args, 0, 0, nullptr, answer);
    x->remoteid = 0;
}

t_remoteobject *as_remote(object *remote)
{
    if (!remote || object_isnogood(remote) || object_classname(remote) != gensym("remoteobject"))
        return nullptr;
    return reinterpret_cast<t_remoteobject *>(remote);
}

object *make_remote(const char *address, symbol *request, symbol *reply, std::vector<atom> &args, long flags,
                    long content_length, const char *content)
{
    if (!address || !*address) return nullptr;
    ruvremote_init();
    auto *x = static_cast<t_remoteobject *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->address = gensym(address);
    Answer answer;
    long err = call(x->address, request, reply, 2, args, flags, content_length, content, answer);
    if (err == 0 && atom_getlong(answer.argv) != 0) err = -1;
    if (err != 0) {
        object_free(x);
        return nullptr;
    }
    x->remoteid = atom_getlong(answer.argv + 1);
    return reinterpret_cast<object *>(x);
}

// [remote id, name, argv...]
std::vector<atom> id_args(t_remoteobject *x, symbol *name, long argc, const atom *argv)
{
    std::vector<atom> args(2);
    atom_setlong(&args[0], x->remoteid);
    atom_setsym(&args[1], name);
    for (long i = 0; argv && i < argc; ++i) args.push_back(argv[i]);
    return args;
}

// The transport of the path synchronisation.
const char *pathsync_url()
{
    symbol *url = ruvserver_getremoteurl();
    return url ? url->name : nullptr;
}

void *pathsync_get(const char *address, symbol *name)
{
    return remote_object_get(address, name, 0, nullptr);
}

long pathsync_method(void *remote, symbol *message, long argc, atom *argv, atom *result)
{
    return remote_object_method_typed(static_cast<object *>(remote), message, argc, argv, result, 0, nullptr);
}

}  // namespace

void remoteobject_initclass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ruvclass *c = class_new("remoteobject", as_method(remoteobject_new), as_method(remoteobject_free),
                                (long)sizeof(t_remoteobject), nullptr, atomtype_gimme, 0);
        class_register(gensym("nobox"), c);
        g_class = c;
        static const pathsync_transport transport = {pathsync_url, pathsync_get, pathsync_method};
        remoteruvpathsync_settransport(&transport);
    });
}

object *remote_object_new_typed(const char *address, symbol *name_space, symbol *classname, long argc,
                                atom *argv, long content_length, const char *content)
{
    return remote_object_new_typed_flags(address, name_space, classname, argc, argv, 0, content_length,
                                         content);
}

object *remote_object_new_typed_flags(const char *address, symbol *name_space, symbol *classname, long argc,
                                      atom *argv, long flags, long content_length, const char *content)
{
    if (!name_space || !classname) return nullptr;
    std::vector<atom> args(2);
    atom_setsym(&args[0], name_space);
    atom_setsym(&args[1], classname);
    for (long i = 0; argv && i < argc; ++i) args.push_back(argv[i]);
    const RemoteSyms &s = remote_syms();
    return make_remote(address, s.object_new_typed, s.object_new_typed_response, args, flags, content_length,
                       content);
}

object *remote_object_get(const char *address, symbol *name, long content_length, const char *content)
{
    return remote_object_get_flags(address, name, 0, content_length, content);
}

object *remote_object_get_flags(const char *address, symbol *name, long flags, long content_length,
                                const char *content)
{
    if (!name) return nullptr;
    std::vector<atom> args(1);
    atom_setsym(&args[0], name);
    const RemoteSyms &s = remote_syms();
    return make_remote(address, s.object_get, s.object_get_response, args, flags, content_length, content);
}

long remote_object_method_typed(object *remote, symbol *selector, long argc, atom *argv, atom *result,
                                long content_length, const char *content)
{
    return remote_object_method_typed_flags(remote, selector, argc, argv, result, 0, content_length, content);
}

long remote_object_method_typed_flags(object *remote, symbol *selector, long argc, atom *argv, atom *result,
                                      long flags, long content_length, const char *content)
{
    if (result) {
        result->type = atomtype_none;
        result->value.v_long = 0;
    }
    t_remoteobject *x = as_remote(remote);
    if (!x || !x->remoteid || !selector) return -1;
    const RemoteSyms &s = remote_syms();
    std::vector<atom> args = id_args(x, selector, argc, argv);
    Answer answer;
    long err = call(x->address, s.object_method_typed, s.object_method_typed_response, 1, args, flags,
                    content_length, content, answer);
    if (err != 0) return err;
    err = (long)atom_getlong(answer.argv);
    if (answer.argc < 2 || !result) return err;
    if (answer.content_length > 0 && answer.content) {
        symbol *classname = atom_getsym(answer.argv + 1);
        if (classname->name[0]) {
            object *made = static_cast<object *>(object_new_typed(s.nobox, classname, 0, nullptr));
            if (!made) return -1;
            const long r =
                (long)(intptr_t)object_method(made, s.deserializeblob, answer.content_length, answer.content);
            if (r != 0) {
                object_free(made);
                return r;
            }
            atom_setobj(result, made);
        }
    } else {
        *result = answer.argv[1];
    }
    return err;
}

long remote_object_attr_setvalueof(object *remote, symbol *attrname, long argc, atom *argv,
                                   long content_length, const char *content)
{
    return remote_object_attr_setvalueof_flags(remote, attrname, argc, argv, 0, content_length, content);
}

long remote_object_attr_setvalueof_flags(object *remote, symbol *attrname, long argc, atom *argv, long flags,
                                         long content_length, const char *content)
{
    t_remoteobject *x = as_remote(remote);
    if (!x || !x->remoteid || !attrname) return -1;
    const RemoteSyms &s = remote_syms();
    std::vector<atom> args = id_args(x, attrname, argc, argv);
    Answer answer;
    const long err = call(x->address, s.object_attr_setvalueof, s.object_attr_setvalueof_response, 1, args,
                          flags, content_length, content, answer);
    return err != 0 ? err : (long)atom_getlong(answer.argv);
}

long remote_object_attr_getvalueof(object *remote, symbol *attrname, long *argc, atom **argv,
                                   long content_length, const char *content)
{
    return remote_object_attr_getvalueof_flags(remote, attrname, argc, argv, 0, content_length, content);
}

long remote_object_attr_getvalueof_flags(object *remote, symbol *attrname, long *argc, atom **argv,
                                         long flags, long content_length, const char *content)
{
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    t_remoteobject *x = as_remote(remote);
    if (!x || !x->remoteid || !attrname) return -1;
    const RemoteSyms &s = remote_syms();
    std::vector<atom> args = id_args(x, attrname, 0, nullptr);
    Answer answer;
    const long err = call(x->address, s.object_attr_getvalueof, s.object_attr_getvalueof_response, 1, args,
                          flags, content_length, content, answer);
    if (err != 0) return err;
    const long result = (long)atom_getlong(answer.argv);
    if (argc && argv && answer.argc > 1) {
        const long n = answer.argc - 1;
        atom *copy = static_cast<atom *>(sysmem_newptr(n * (long)sizeof(atom)));
        if (!copy) return -1;
        std::memcpy(copy, answer.argv + 1, (size_t)n * sizeof(atom));
        *argc = n;
        *argv = copy;
    }
    return result;
}

atom_long remote_object_getid(object *remote)
{
    t_remoteobject *x = as_remote(remote);
    return x ? x->remoteid : 0;
}
